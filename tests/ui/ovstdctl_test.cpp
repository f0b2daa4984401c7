/*
 * Sends real key clicks through QTest to check how the Tov edit controls walk the focus, filter
 * and recase text, and remember values. Each test builds a fresh ControlsForm, so a string edit, a
 * combo box and a number edit sit in that order in one shown, active dialog, and each has a
 * defined previous and next field. The last test reaches the controls through EditCommandsOf,
 * which gives edits, editable combos and list boxes one command interface.
 */
#include "ui/ovstdctl.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/oveditadapter.h"

namespace {

// Three fields in a shown window: first, middle, last.
struct ControlsForm {
  // Declared before the three controls so the dialog already exists when their initializers pass
  // it as parent; Qt then deletes them together with the dialog.
  QDialog window;
  TovStrEdit* first = new TovStrEdit(&window);
  TovComboBox* middle = new TovComboBox(&window);
  TovNumEdit* last = new TovNumEdit(&window);
  ControlsForm() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(middle);
    layout->addWidget(last);
    window.show();
    // setFocus only becomes real keyboard focus inside the active window, so every hasFocus check
    // below depends on show and setActiveWindow.
    QApplication::setActiveWindow(&window);
  }
};

}  // namespace

TEST(EditControls, EnterAndArrowsWalkTheFields) {
  ControlsForm f;
  f.first->setText("abc");
  f.first->setFocus();
  QTest::keyClick(f.first, Qt::Key_Return);
  EXPECT_TRUE(f.middle->hasFocus());
  QTest::keyClick(f.middle, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(f.last->hasFocus());
  QTest::keyClick(f.last, Qt::Key_Up);
  EXPECT_TRUE(f.middle->hasFocus());

  f.first->setFocus();
  f.first->setCursorPosition(1);
  QTest::keyClick(f.first, Qt::Key_Left);
  EXPECT_TRUE(f.first->hasFocus()) << "in the middle the caret moves";
  EXPECT_EQ(f.first->cursorPosition(), 0);
  f.first->setSelection(0, 2);
  f.first->setCursorPosition(0);
  // This selects the first two characters backwards and leaves the caret at 0, where Left would
  // otherwise leave the field; the selection alone keeps it there.
  f.first->setSelection(2, -2);
  QTest::keyClick(f.first, Qt::Key_Left);
  EXPECT_TRUE(f.first->hasFocus()) << "a selection keeps the focus";
  // end(false) puts the caret after the last character without selecting, the only place where
  // Right walks on to the next field.
  f.first->end(false);
  QTest::keyClick(f.first, Qt::Key_Right);
  EXPECT_TRUE(f.middle->hasFocus());

  // A non-editable combo has no caret, so Left walks to the previous field at once.
  f.middle->setEditable(false);
  f.middle->addItems({"A", "B"});
  f.middle->setFocus();
  QTest::keyClick(f.middle, Qt::Key_Left);
  EXPECT_TRUE(f.first->hasFocus()) << "a drop-down list walks on Left";
}

TEST(EditControls, WantReturnsOffAndWantTabsOn) {
  ControlsForm f;
  // With these two flags, neither Return nor Tab moves the focus out of the edit.
  f.first->WantReturns = false;
  f.first->WantTabs = true;
  f.first->setFocus();
  QTest::keyClick(f.first, Qt::Key_Return);
  QTest::keyClick(f.first, Qt::Key_Tab);
  EXPECT_TRUE(f.first->hasFocus());
}

TEST(EditControls, NumberEditFiltersTypedText) {
  ControlsForm f;
  struct Case {
    const char* typed;
    bool allowMinus;
    const char* shown;
  } cases[] = {{"1-2.3.4", false, "123.4"}, {"1-2.3.4", true, "-123.4"}, {"-", true, "-"}, {"-", false, ""}};
  for (const Case& c : cases) {
    // Each case starts from an empty edit, and the minus setting is changed before typing because
    // it decides which typed keys are kept.
    f.last->clear();
    f.last->SetAllowMinus(c.allowMinus);
    f.last->setFocus();
    // Traced: typing 1-2.3.4 keeps the digits and only the first point; the minus is dropped when
    // not allowed and placed in front when allowed, giving 123.4 or -123.4. A lone minus survives
    // only when allowed.
    QTest::keyClicks(f.last, c.typed);
    EXPECT_EQ(f.last->text().toStdString(), c.shown) << c.typed;
  }
  f.last->setText("x2.5");
  EXPECT_EQ(f.last->text(), "2.5") << "set text is filtered too";
  // AsInteger rounds a half to the even neighbour: 2.5 gives 2 and 3.5 gives 4. An empty edit
  // gives 0.
  EXPECT_EQ(f.last->AsInteger(), 2);
  f.last->setText("3.5");
  EXPECT_EQ(f.last->AsInteger(), 4);
  f.last->clear();
  EXPECT_EQ(f.last->AsInteger(), 0);
  // SetInteger(0) leaves an empty edit empty but writes 0 over any other text.
  f.last->SetInteger(0);
  EXPECT_EQ(f.last->text(), "");
  f.last->setText("5");
  f.last->SetInteger(0);
  EXPECT_EQ(f.last->text(), "0");
}

TEST(EditControls, CharCaseFollowsTypedAndSetText) {
  ControlsForm f;
  f.first->SetCharCase(ecUpperCase);
  f.first->setFocus();
  QTest::keyClicks(f.first, "abc");
  EXPECT_EQ(f.first->text(), "ABC");
  f.first->setText("xY");
  EXPECT_EQ(f.first->text(), "XY");
  // Changing the case setting recases the text already held, not only later input.
  f.first->SetCharCase(ecLowerCase);
  EXPECT_EQ(f.first->text(), "xy");
  f.middle->SetCharCase(ecUpperCase);
  f.middle->setFocus();
  QTest::keyClicks(f.middle, "db1");
  EXPECT_EQ(f.middle->currentText(), "DB1");
  f.middle->setEditText("dsn");
  EXPECT_EQ(f.middle->currentText(), "DSN");
  f.middle->SetCharCase(ecNormal);
  QTest::keyClicks(f.middle, "x");
  EXPECT_EQ(f.middle->currentText(), "DSNx");
}

TEST(EditControls, RememberedValues) {
  ControlsForm f;
  f.first->setText("  ");
  EXPECT_TRUE(f.first->IsEmpty());
  EXPECT_TRUE(f.first->Modified()) << "blanks against the empty remembered text";
  f.first->SaveText();
  EXPECT_FALSE(f.first->Modified());
  // With AutoSave, gaining focus remembers the current text, so Modified is false right after
  // setFocus even though 7 was set before it.
  f.last->AutoSave = true;
  f.last->setText("7");
  f.last->setFocus();
  EXPECT_FALSE(f.last->Modified());
  EXPECT_EQ(f.last->selectedText(), "7") << "entering a number edit selects it";

  TovCheckBox box("c", &f.window);
  // A partial check differs from the state remembered at construction, so Modified stays true
  // until SaveState takes it.
  box.setTristate(true);
  box.setCheckState(Qt::PartiallyChecked);
  EXPECT_TRUE(box.Modified());
  box.SaveState();
  EXPECT_FALSE(box.Modified());
  TovRadioButton radio("r", &f.window);
  radio.setChecked(true);
  EXPECT_TRUE(radio.Modified());
}

TEST(EditControls, GreyWhileDisabled) {
  ControlsForm f;
  const QColor face = f.first->palette().color(QPalette::Active, QPalette::Button);
  f.first->setEnabled(false);
  EXPECT_EQ(f.first->palette().color(QPalette::Disabled, QPalette::Base), face);
  // Only the string edit is disabled, yet the combo's disabled base already equals the active
  // button face, so the colour is in place before any disable.
  EXPECT_EQ(f.middle->palette().color(QPalette::Disabled, QPalette::Base), face);
}

TEST(EditCommands, QtEditsAndCombosAnswerThroughTheAdapter) {
  ControlsForm f;
  f.first->setText("hello");
  f.first->setSelection(0, 4);
  auto commands = EditCommandsOf(f.first);
  ASSERT_TRUE(commands);
  EXPECT_TRUE(commands->HasSelection());
  // With hell selected in hello, replacing the selection by j leaves jo.
  commands->ReplaceSelection("j");
  EXPECT_EQ(f.first->text(), "jo");
  EXPECT_TRUE(commands->CanUndo());
  commands->Undo(false);
  EXPECT_EQ(f.first->text(), "hello");
  commands->SelectAll();
  commands->CopyToClipboard();
  EXPECT_EQ(QApplication::clipboard()->text(), "hello");
  // ClearSelection deletes the selected text, here all of it, rather than only deselecting it.
  commands->ClearSelection();
  EXPECT_EQ(f.first->text(), "");
  f.middle->setEditText("db");
  EXPECT_FALSE(EditCommandsOf(f.middle)->ReadOnly());
  // A non-editable combo has no text to edit, so EditCommandsOf returns null for it.
  f.middle->setEditable(false);
  EXPECT_EQ(EditCommandsOf(f.middle), nullptr);

  TovListBox list(&f.window);
  list.addItems({"a", "b", "c"});
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto listCommands = EditCommandsOf(&list);
  ASSERT_TRUE(listCommands);
  EXPECT_TRUE(listCommands->ReadOnly());
  listCommands->SelectAll();
  EXPECT_EQ(list.selectedItems().size(), 3);
  list.clearSelection();
  // SelectAll selects every row only under ExtendedSelection; in single selection it selects
  // nothing.
  list.setSelectionMode(QAbstractItemView::SingleSelection);
  listCommands->SelectAll();
  EXPECT_EQ(list.selectedItems().size(), 0);
}
