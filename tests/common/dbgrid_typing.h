// A data grid typed into as a user does, with values its fields cannot
// take: typed over a cell, then left by a key or a click. Each such value
// is refused where it was typed: the field's message is shown, the editor
// keeps the text and the focus, the grid stays on its cell and record and
// nothing reaches the data set; Esc then brings the cell's value back (in
// a new record, it drops the record).
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "ui/ovdbgrid.h"

namespace testing_support {

// How the user leaves the cell typed into.
enum class TLeave { Tab, Return, ClickNextCell, ClickOutside, NextRecord, ClickOtherRecord };
struct TLeaveWay {
  const char* name;
  TLeave how;
};
inline const std::vector<TLeaveWay> kLeaveWays = {
    {"Tab", TLeave::Tab},
    {"Return", TLeave::Return},
    {"a click on the next cell", TLeave::ClickNextCell},
    {"a click outside the grid", TLeave::ClickOutside},
    {"the next record's key", TLeave::NextRecord},
    {"a click on another record", TLeave::ClickOtherRecord},
};

// Texts no INTEGER, DECIMAL or DATE field takes: a word, a Japanese name
// and a number longer than any of them holds.
inline const std::vector<std::string> kRefusedTexts = {"abc", "数量", "123456789012345678901"};

// The message a field shows for a text it refuses.
inline std::string RefusalMessage(const std::string& text, const std::string& field) {
  return "'" + text + "' は次のフィールドの値として正しくありません: " + field;
}

// A data grid on its data set, and a widget outside it that takes the
// focus on a click.
struct TDataGridUnderTest {
  TovDBGridBase& grid;
  bool transposed;
  QWidget& outside;
};

// Types the text into the widget: ASCII key by key, anything else as an
// input method commits it.
inline void TypeText(QWidget& widget, const std::string& text) {
  constexpr char16_t kFirstNonAscii = 0x80;
  const QString typed = QString::fromStdString(text);
  if (std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < kFirstNonAscii; })) {
    QTest::keyClicks(&widget, typed);
    return;
  }
  QInputMethodEvent commit;
  commit.setCommitString(typed);
  QApplication::sendEvent(&widget, &commit);
}

// The cell of a field in a record slot (0 the first record shown).
inline QRect DataCell(const TDataGridUnderTest& g, int field, int slot) {
  const int fieldLine = g.grid.DataToGridIndex(field), recordLine = g.grid.TitleOffset() + slot;
  return g.transposed ? g.grid.CellRect(recordLine, fieldLine) : g.grid.CellRect(fieldLine, recordLine);
}

inline int CurrentSlot(const TDataGridUnderTest& g) {
  return g.grid.DataSet()->RecNo() - 1 - static_cast<int>(g.grid.TopRecord());
}

// Types `text` over the current record's cell of `field` and leaves it as
// `way` says; `otherSlot` is a record slot other than the current one.
// Expects the refusal; then Esc, which shows the cell's value again.
inline void ExpectTypedTextRefused(const TDataGridUnderTest& g, platform::ScriptedDialogs& dialogs, int field,
                                   int otherSlot, const std::string& text, const TLeaveWay& way) {
  SCOPED_TRACE(way.name);
  SCOPED_TRACE(text);
  TovClientDataSet& data = *g.grid.DataSet();
  const int slot = CurrentSlot(g);
  QTest::mouseClick(&g.grid, Qt::LeftButton, {}, DataCell(g, field, slot).center());
  ASSERT_EQ(g.grid.CurrentDataIndex(), field);
  ASSERT_TRUE(g.grid.EditorShowing());
  const std::string before = data.FieldText(field);
  const int record = data.RecNo();
  const bool newRecord = data.State() == TDataSetState::dsInsert;
  QLineEdit& editor = *g.grid.Editor();
  ASSERT_EQ(editor.text().toStdString(), before);
  // Over the whole text, as a user selects it.
  QTest::keyClick(&editor, Qt::Key_End);
  QTest::keyClick(&editor, Qt::Key_Home, Qt::ShiftModifier);
  TypeText(editor, text);
  ASSERT_EQ(editor.text().toStdString(), text);
  const size_t shown = dialogs.messages.size();
  // Right in the transposed grid's editor moves its caret; a page of
  // records is a step all the same.
  const int recordKey = g.transposed ? Qt::Key_PageDown : Qt::Key_Down;
  switch (way.how) {
    case TLeave::Tab:
      QTest::keyClick(&editor, Qt::Key_Tab);
      break;
    case TLeave::Return:
      QTest::keyClick(&editor, Qt::Key_Return);
      break;
    case TLeave::ClickNextCell:
      QTest::mouseClick(&g.grid, Qt::LeftButton, {}, DataCell(g, field + 1, slot).center());
      break;
    case TLeave::ClickOutside:
      QTest::mouseClick(&g.outside, Qt::LeftButton, {}, g.outside.rect().center());
      break;
    case TLeave::NextRecord:
      QTest::keyClick(&editor, static_cast<Qt::Key>(recordKey));
      break;
    case TLeave::ClickOtherRecord:
      QTest::mouseClick(&g.grid, Qt::LeftButton, {}, DataCell(g, field, otherSlot).center());
      break;
  }
  ASSERT_EQ(dialogs.messages.size(), shown + 1) << "one message";
  const platform::MessageRequest& message = dialogs.messages.back();
  EXPECT_EQ(message.text, RefusalMessage(text, data.Fields()[static_cast<size_t>(field)].DisplayLabel));
  EXPECT_EQ(message.flags & platform::kMessageIconError, platform::kMessageIconError);
  EXPECT_EQ(editor.text().toStdString(), text) << "the editor keeps what was typed";
  EXPECT_TRUE(g.grid.EditorShowing());
  EXPECT_EQ(QApplication::focusWidget(), &editor);
  EXPECT_EQ(g.grid.CurrentDataIndex(), field) << "the cell stays";
  EXPECT_EQ(data.RecNo(), record) << "the record stays";
  EXPECT_EQ(data.FieldText(field), before) << "nothing is stored";
  // Esc takes the typed text back; in a new record it takes the record.
  QTest::keyClick(&editor, Qt::Key_Escape);
  EXPECT_EQ(editor.text().toStdString(), data.FieldText(field));
  if (newRecord) {
    EXPECT_NE(data.State(), TDataSetState::dsInsert);
  } else {
    EXPECT_EQ(editor.text().toStdString(), before);
  }
  EXPECT_EQ(dialogs.messages.size(), shown + 1);
}

// Every refused text in each of `fields`, left each of `ways`; `reach`
// brings the grid to the record typed into before each.
inline void ExpectEveryRefusal(const TDataGridUnderTest& g, platform::ScriptedDialogs& dialogs,
                               const std::vector<int>& fields, int otherSlot, const std::vector<TLeaveWay>& ways,
                               const std::function<void()>& reach) {
  for (int field : fields)
    for (const std::string& text : kRefusedTexts)
      for (const TLeaveWay& way : ways) {
        SCOPED_TRACE(g.grid.DataSet()->Fields()[static_cast<size_t>(field)].FieldName);
        reach();
        ExpectTypedTextRefused(g, dialogs, field, otherSlot, text, way);
      }
}

// The first record's cells of `fields`, then the same cells of a new
// record made as the user makes one: Down on the last record's key field.
inline void ExpectRefusalsInRecordAndNewRecord(const TDataGridUnderTest& g, platform::ScriptedDialogs& dialogs,
                                               const std::vector<int>& fields, int keyField) {
  TovClientDataSet& data = *g.grid.DataSet();
  const int lastSlot = data.RecordCount() - 1;
  ExpectEveryRefusal(g, dialogs, fields, lastSlot, kLeaveWays, [&] {
    if (data.RecNo() != 1) data.First();
  });
  ExpectEveryRefusal(g, dialogs, fields, 0, kLeaveWays, [&] {
    if (data.State() == TDataSetState::dsInsert) return;
    QTest::mouseClick(&g.grid, Qt::LeftButton, {}, DataCell(g, keyField, lastSlot).center());
    QTest::keyClick(g.grid.Editor(), Qt::Key_Down);
    ASSERT_EQ(data.State(), TDataSetState::dsInsert);
  });
}

}  // namespace testing_support
