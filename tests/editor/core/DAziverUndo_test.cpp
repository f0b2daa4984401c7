/*
 * Drives the undo history of a row list through TRecordingView. Edits go in through ReplaceRows,
 * then Undo and Redo run on the list. The tests check row text, undo counts, caret columns and
 * recorded change notices across the history limit, the redo chain, two views on one list, a
 * whole-text delete, a wrapped paragraph and an empty text.
 */
#include "editor/core/DAziverUndo.h"

#include <gtest/gtest.h>

#include "recordingview.h"
#include "wrap_rows.h"

namespace {

using testing_editor::kW;

// Types `text` at the end of row 0 as the editor does: the row replaced.
void TypeAtEnd(TEditorScreenStrings& list, const std::string& text) {
  // Row 0 is rebuilt from its text plus `text` and a line break in one ReplaceRows, which these
  // tests count as one undoable edit.
  list.ReplaceRows(0, 1, Cells(list.Get(0).Utf8() + text + "\r\n"));
}

}  // namespace

TEST(Undo, KeepsTheLastSixtyFourEdits) {
  TRecordingView view;
  view.Lines().SetTextStr("\r\n");
  TEditorScreenStrings& list = view.List();
  // With 70 edits against kDefaultUndoLimit, the oldest 70 minus limit edits drop out of the
  // history. Undoing the limit's worth of edits leaves that many x's, and one more Undo changes
  // nothing.
  constexpr int kEdits = 70;
  for (int i = 0; i < kEdits; ++i) TypeAtEnd(list, "x");
  EXPECT_EQ(list.UndoObj().UndoCount(), TEditorUndoObj::kDefaultUndoLimit);
  for (int i = 0; i < TEditorUndoObj::kDefaultUndoLimit; ++i) list.Undo();
  EXPECT_EQ(list.Get(0).Utf8(), std::string(kEdits - TEditorUndoObj::kDefaultUndoLimit, 'x'));
  EXPECT_FALSE(list.UndoObj().CanUndo());
  list.Undo();
  EXPECT_EQ(list.Get(0).Utf8(), std::string(kEdits - TEditorUndoObj::kDefaultUndoLimit, 'x'));
  for (int i = 0; i < TEditorUndoObj::kDefaultUndoLimit; ++i) list.Redo();
  EXPECT_EQ(list.Get(0).Utf8(), std::string(kEdits, 'x'));
}

TEST(Undo, TheLimitCanBeRaisedAndLowered) {
  TRecordingView view;
  view.Lines().SetTextStr("\r\n");
  TEditorScreenStrings& list = view.List();
  // Set before any edit, a limit of 3 keeps only the last three of the five edits.
  list.UndoObj().SetUndoLimit(3);
  for (int i = 0; i < 5; ++i) TypeAtEnd(list, "x");
  EXPECT_EQ(list.UndoObj().UndoLimit(), 3);
  EXPECT_EQ(list.UndoObj().UndoCount(), 3);
}

TEST(Undo, ANewEditEndsTheRedoChain) {
  TRecordingView view;
  view.Lines().SetTextStr("a\r\n");
  TEditorScreenStrings& list = view.List();
  TypeAtEnd(list, "b");
  TypeAtEnd(list, "c");
  list.Undo();
  EXPECT_TRUE(list.UndoObj().CanRedo());
  list.Redo();
  EXPECT_EQ(list.Get(0).Utf8(), "abc");
  list.Undo();
  // Typing after an Undo discards the undone "c", so the Redo that follows leaves "abd".
  TypeAtEnd(list, "d");
  EXPECT_FALSE(list.UndoObj().CanRedo());
  list.Redo();
  EXPECT_EQ(list.Get(0).Utf8(), "abd");
}

TEST(Undo, RestoresTheCaretInTheViewWithTheFocus) {
  TRecordingView view;
  TRecordingView other(&view.List());
  view.Lines().SetTextStr("line\r\n");
  view.SetRow(0);
  view.SetCol(4);
  view.HasFocus = true;
  TypeAtEnd(view.List(), "!");
  view.SetCol(5);
  view.HasFocus = false;
  other.HasFocus = true;
  other.SetCol(2);
  // Undo runs while other has the focus, so other's caret goes back to column 4, where the edit
  // began, and the unfocused view keeps column 5.
  view.List().Undo();
  EXPECT_EQ(view.List().Get(0).Utf8(), "line") << "an edit of one view undone from the other";
  EXPECT_EQ(other.Col(), 4);
  EXPECT_EQ(view.Col(), 5);
  EXPECT_EQ(other.CaretHides, 0);
  other.SetCol(1);
  // Redo puts other's caret at 2, where it stood when the Undo ran, not at 1, where it was moved
  // since.
  view.List().Redo();
  EXPECT_EQ(view.List().Get(0).Utf8(), "line!");
  EXPECT_EQ(other.Col(), 2) << "redo puts the caret where the undo found it";
}

TEST(Undo, DeletingTheWholeTextComesBackWithItsRowKinds) {
  TRecordingView view;
  view.Lines().SetTextStr("one\r\ntwo\r\nthree");
  TEditorScreenStrings& list = view.List();
  // RowDump keeps each row's text and kind, so the Undo must bring back the row kinds as well as
  // the text.
  const std::vector<std::string> before = RowDump(list);
  list.ReplaceRows(0, list.GetCount(), {});
  EXPECT_EQ(list.GetCount(), 0);
  list.Undo();
  EXPECT_EQ(RowDump(list), before);
  list.Redo();
  EXPECT_EQ(list.GetCount(), 0);
  list.Undo();
  EXPECT_EQ(view.Lines().GetTextStr(), "one\r\ntwo\r\nthree");
}

TEST(Undo, InsideAWrappedParagraphReWrapsOnlyIt) {
  TRecordingView view;
  TEditorScreenStrings& list = view.List();
  list.WrapOption().SetWrapByte(kW);
  list.SetWordWrap(true);
  const std::string para(3 * kW - 2, 'p');
  view.Lines().SetTextStr("before\r\n" + para + "\r\nafter\r\n");
  const std::vector<std::string> rows = RowDump(list);
  ASSERT_EQ(rows.size(), 5U);
  // A letter typed in the middle row of the paragraph.
  list.ReplaceRows(2, 1, Cells("X" + list.Get(2).Utf8()));
  EXPECT_EQ(view.Lines().Get(1), std::string(kW, 'p') + "X" + std::string(2 * kW - 2, 'p'));
  view.Changes.clear();
  view.Invalidated.clear();
  list.Undo();
  EXPECT_EQ(RowDump(list), rows);
  // At width kW the paragraph fills three rows both before and after the X. The one change from
  // Undo therefore starts at row 1 and swaps those three rows, leaving "before" and "after" alone.
  ASSERT_EQ(view.Changes.size(), 1U);
  EXPECT_EQ(view.Changes[0].Start, 1);
  EXPECT_EQ(view.Changes[0].Removed, 3);
  EXPECT_EQ(view.Changes[0].Inserted, 3);
}

TEST(Undo, InsertionIntoAnEmptyTextUndoesToEmpty) {
  TRecordingView view;
  TEditorScreenStrings& list = view.List();
  list.ReplaceRows(0, 0, Cells("a\r\nb"));
  // Row 1 is marked before the Undo, which empties both the rows and the used marks; the Redo dump
  // expects 2 after row b's bar.
  list.SetRowMarks(1, 2);
  list.IncludeMarks(2);
  list.Undo();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.UsedMarks(), 0);
  list.Redo();
  EXPECT_EQ(RowDump(list), (std::vector<std::string>{"a|0", "b|2"}));
}
