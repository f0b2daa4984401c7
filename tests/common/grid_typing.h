// A string grid typed into as a user does: a click on a cell, keys typed at
// the end of its text, and a move to another cell by a key or a click.
#pragma once

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/qt_warnings.h"
#include "ui/ovgrid.h"

namespace testing_support {

// A move from one cell to another: by Tab, or by a click when `click`.
struct TGridMove {
  const char* name;
  int col, row;
  int toCol, toRow;
  bool click = true;
};

inline QWidget& GridFocus(TovStringGrid& grid) {
  QWidget* focused = QApplication::focusWidget();
  return focused ? *focused : grid;
}

inline void ClickCell(TovStringGrid& grid, int col, int row) {
  const QModelIndex cell = grid.model()->index(row - grid.FixedRows(), col - grid.FixedCols());
  grid.scrollTo(cell);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
}

inline std::string GridEditorText(const TovStringGrid& grid) {
  return grid.Editing() ? grid.InplaceEditor()->text().toStdString() : "(no editor)";
}

// Types into the first cell and moves to the second: the first keeps what
// was typed, the second its own text, which its editor shows; what is typed
// there Esc takes back. Qt has nothing to warn of.
inline void ExpectMoveKeepsEachCellsText(TovStringGrid& grid, const TGridMove& move) {
  SCOPED_TRACE(move.name);
  const QtWarnings warnings;
  const std::string from = grid.Cells(move.col, move.row);
  const std::string to = grid.Cells(move.toCol, move.toRow);
  ClickCell(grid, move.col, move.row);
  // A click on the current cell opens no editor at once; F2 does.
  if (!grid.Editing()) QTest::keyClick(&grid, Qt::Key_F2);
  ASSERT_TRUE(grid.Editing());
  QTest::keyClick(&GridFocus(grid), Qt::Key_End);
  QTest::keyClicks(&GridFocus(grid), "7");
  if (move.click)
    ClickCell(grid, move.toCol, move.toRow);
  else
    QTest::keyClick(&GridFocus(grid), Qt::Key_Tab);
  EXPECT_EQ(grid.Col(), move.toCol);
  EXPECT_EQ(grid.Row(), move.toRow);
  EXPECT_EQ(grid.Cells(move.col, move.row), from + "7");
  EXPECT_EQ(grid.Cells(move.toCol, move.toRow), to);
  EXPECT_EQ(GridEditorText(grid), to);
  QTest::keyClick(&GridFocus(grid), Qt::Key_End);
  QTest::keyClicks(&GridFocus(grid), "8");
  QTest::keyClick(&GridFocus(grid), Qt::Key_Escape);
  EXPECT_EQ(grid.Cells(move.toCol, move.toRow), to);
  EXPECT_EQ(warnings.Texts(), std::vector<std::string>{});
}

}  // namespace testing_support
