/*
 * Exercises the field-list chooser that ShowFieldList opens for table S1.T1, whose columns are A,
 * B and C. Choose registers the test's steps with WhenShown, which runs them once the modal
 * TfrmFieldList appears. It then calls ShowFieldList with a copy of the caller's list and returns
 * that list as the dialog left it. The tests check which columns start on each side, the order in
 * which choices come back, which ways of leaving keep the caller's list, how a failed catalogue
 * read is reported, and how stored window bounds are restored from the registry.
 */
#include "objedit/ffldlist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "app/core/ovreg.h"
#include "tests/objedit/objedit_fixture.h"
#include "tests/platform/whenshown.h"

namespace testing_objedit {
namespace {

using testing_support::WhenShown;

// Texts of a list widget's rows, in display order.
Lines Items(const QListWidget* list) {
  Lines items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
  return items;
}

// Leaves exactly one row selected; front() requires the name to be present in the list.
void Select(QListWidget* list, const std::string& name) {
  list->clearSelection();
  list->findItems(QString::fromStdString(name), Qt::MatchExactly).front()->setSelected(true);
}

class FieldListTest : public ObjEditTest {
 protected:
  TfrmObject* LogonWithTable() {
    TfrmObject* connection = Logon();
    connection->ExecSQL("CREATE TABLE S1.T1 (A INTEGER, B INTEGER, C INTEGER)");
    return connection;
  }
  // The caller's list after a session of the dialog with `steps`.
  Lines Choose(TfrmObject& connection, Lines list, std::function<void(TfrmFieldList&)> steps) {
    // Registered before the call because ShowFieldList blocks in the modal dialog.
    WhenShown<TfrmFieldList>(steps);
    // list is a by-value copy, so the caller's own Lines never changes through this helper.
    ShowFieldList(connection, "S1", "T1", list);
    return list;
  }
};

TEST_F(FieldListTest, ChoicesComeBackInTheOrderTheyWereAdded) {
  TfrmObject* connection = LogonWithTable();
  std::string caption;
  Lines selected, available;
  // The caller's lowercase "b" matches column B, which opens on the selected side, while A and C
  // open as available.
  const Lines chosen = Choose(*connection, {"b"}, [&](TfrmFieldList& form) {
    caption = form.windowTitle().toStdString();
    selected = Items(form.lstSelect);
    available = Items(form.lstAll);
    Select(form.lstSelect, "B");
    // Delete moves B back out of the selection.
    QTest::keyClick(form.lstSelect, Qt::Key_Delete);
    Select(form.lstAll, "C");
    form.btnIns->click();
    Select(form.lstAll, "A");
    // Return on the available list adds A, just as the add button added C.
    QTest::keyClick(form.lstAll, Qt::Key_Return);
    form.btnSelect->click();
  });
  EXPECT_EQ(caption, "項目一覧 - S1.T1 @ ORVTEST");
  EXPECT_EQ(selected, Lines{"B"});
  EXPECT_EQ(available, (Lines{"A", "C"}));
  // The choices come back as C then A: the order of adding, not the table's column order.
  EXPECT_EQ(chosen, (Lines{"C", "A"}));
}

TEST_F(FieldListTest, NothingChosenCancelAndAllChosenLeaveTheCallersList) {
  TfrmObject* connection = LogonWithTable();
  // A quoted name and an unknown column show that the caller's entries come back exactly as given.
  const Lines callers{"\"B\"", "NOSUCH"};
  struct Case {
    const char* name;
    std::function<void(TfrmFieldList&)> steps;
  };
  const Case cases[] = {
      {"all moved back", [](TfrmFieldList& form) {
         // Emptying the selection and confirming counts as nothing chosen, which keeps the
         // caller's list.
         form.btnDelAll->click();
         form.btnSelect->click();
       }},
      {"cancel", [](TfrmFieldList& form) {
         // Leaving with the exit button discards even a full selection.
         form.btnInsAll->click();
         form.btnExit->click();
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(Choose(*connection, callers, c.steps), callers) << c.name;
  // Every column chosen opens as none chosen.
  Lines selected;
  // When every column is chosen the dialog opens with none chosen and all three available.
  Choose(*connection, {"A", "B", "C"}, [&](TfrmFieldList& form) {
    selected = Items(form.lstSelect);
    EXPECT_EQ(Items(form.lstAll), (Lines{"A", "B", "C"}));
    form.btnExit->click();
  });
  EXPECT_TRUE(selected.empty());
}

TEST_F(FieldListTest, AFailingCatalogueReadShowsItsMessageAndNoDialog) {
  TfrmObject* connection = LogonWithTable();
  // Renaming the column catalogue table makes the chooser's catalogue read fail.
  testing_odbc::WriteCatalogue(*connection, "ALTER TABLE RDBII_SYSTEM.RDBII_COLUMN RENAME TO RDBII_COLUMN_AWAY");
  Lines list{"A"};
  ShowFieldList(*connection, "S1", "T1", list);
  EXPECT_EQ(list, Lines{"A"});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("RDBII_COLUMN"), std::string::npos) << Boxes()[0];
  // No modal widget remains because the dialog was never shown.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FieldListTest, AStoredMinimisedStateOpensNormalWithTheStoredSize) {
  TfrmObject* connection = LogonWithTable();
  // The stored state is minimised, yet the dialog must open in the normal state with the stored
  // width and height.
  constexpr int kWidth = 500, kHeight = 360, kMinimised = 1;
  {
    platform::KeyScope scope(AppRegistry);
    ASSERT_TRUE(AppRegistry.OpenKey(GuiKey("FIELDLIST"), true));
    AppRegistry.WriteInteger("WindowState", kMinimised);
    AppRegistry.WriteInteger("Width", kWidth);
    AppRegistry.WriteInteger("Height", kHeight);
  }
  QSize size;
  bool normal = false;
  Choose(*connection, {}, [&](TfrmFieldList& form) {
    size = form.size();
    normal = form.windowState() == Qt::WindowNoState;
    form.btnExit->click();
  });
  EXPECT_TRUE(normal);
  EXPECT_EQ(size, QSize(kWidth, kHeight));
}

}  // namespace
}  // namespace testing_objedit
