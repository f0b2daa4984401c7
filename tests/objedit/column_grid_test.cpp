// The table editor's column grid typed into and clicked as a user does:
// each cell's editor opens with that cell's own text, Esc gives the text
// back, a click on a box ticks it, and the compile then finds the change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "objedit/fview.h"
#include "objedit/rwhere.h"
#include "objedit/core/ftabledatacore.h"
#include "tests/common/grid_typing.h"
#include "tests/common/qt_warnings.h"
#include "tests/objedit/tablecompile_fixture.h"

namespace testing_objedit {
namespace {

class ColumnGridTest : public TableCompileTest {
 protected:
  // Where keys go: the cell editor while one is open.
  static QWidget& Focused(TovStringGrid& grid) {
    QWidget* focused = QApplication::focusWidget();
    return focused ? *focused : grid;
  }
  static void Key(TovStringGrid& grid, int key) { QTest::keyClick(&Focused(grid), Qt::Key(key)); }
  static void Type(TovStringGrid& grid, const std::string& text) {
    QTest::keyClicks(&Focused(grid), QString::fromStdString(text));
  }
  static void Click(TovStringGrid& grid, int col, int row) {
    const QModelIndex cell = grid.model()->index(row - grid.FixedRows(), col - grid.FixedCols());
    grid.scrollTo(cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
  }
  // The editor's window given room and the activity, as a user's click on it does.
  void Show(QWidget& editor) {
    editor.parentWidget()->showMaximized();
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main.get())) ADD_FAILURE() << "the main window is not active";
    QApplication::processEvents();
  }
  static std::string EditorText(const TovStringGrid& grid) {
    return grid.Editing() ? grid.InplaceEditor()->text().toStdString() : "(no editor)";
  }
};

TEST_F(ColumnGridTest, TypedTextsStayInTheirCellsAndTheCompileAddsTheColumn) {
  testing_support::QtWarnings warnings;
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  Show(*editor);
  TovStringGrid& grid = *editor->grdColumn;
  const int entry = grid.RowCount() - 1;

  Click(grid, kColName, entry);
  Type(grid, "priority");
  Key(grid, Qt::Key_Tab);
  EXPECT_EQ(grid.Cells(kColName, entry), "PRIORITY");
  EXPECT_EQ(grid.Col(), kColType);
  EXPECT_EQ(grid.Cells(kColType, entry), "");
  EXPECT_EQ(EditorText(grid), "");
  Type(grid, "SMALLINT");
  Key(grid, Qt::Key_Tab);
  Key(grid, Qt::Key_Tab);
  EXPECT_EQ(grid.Col(), kColNotNull);
  EXPECT_EQ(grid.Cells(kColType, entry), "SMALLINT");
  EXPECT_EQ(grid.Cells(kColSize, entry), "");

  // A click on C2's name, then on its type: the type keeps its text, and
  // Esc takes back what was typed there.
  Click(grid, kColName, 2);
  EXPECT_EQ(EditorText(grid), "C2");
  Click(grid, kColType, 2);
  EXPECT_EQ(grid.Cells(kColType, 2), "INTEGER");
  EXPECT_EQ(EditorText(grid), "INTEGER");
  Key(grid, Qt::Key_End);
  Type(grid, "X");
  EXPECT_EQ(grid.Cells(kColType, 2), "INTEGERX");
  Key(grid, Qt::Key_Escape);
  EXPECT_EQ(grid.Cells(kColType, 2), "INTEGER");
  EXPECT_EQ(grid.Cells(kColName, 2), "C2");
  EXPECT_EQ(warnings.Texts(), Lines{});

  Compile(*editor);
  EXPECT_EQ(Boxes(), Lines{});
  TTableState after = State(*window);
  EXPECT_EQ(after.Columns.back(), "PRIORITY SI YES NULL");
  after.Columns.pop_back();
  EXPECT_EQ(after, before);
}

TEST_F(ColumnGridTest, AClickOnABoxTicksItAndTheCompileFindsTheChange) {
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("UPDATE S1.T SET C3 = 20 WHERE C3 IS NULL");
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  Show(*editor);
  TovStringGrid& grid = *editor->grdColumn;
  Click(grid, kColName, 1);
  // Each click comes from the name cell, whose editor is open, as a user's
  // clicks come.
  struct Step {
    const char* how;
    int key;  // 0: a click on the box
    std::string ticked;
  } steps[] = {{"click", 0, "1"}, {"click again", 0, ""}, {"click once more", 0, "1"},
               {"Space", Qt::Key_Space, ""}, {"Space again", Qt::Key_Space, "1"}};
  for (const Step& step : steps) {
    if (step.key == 0) {
      Click(grid, kColName, 3);
      Click(grid, kColNotNull, 3);
    } else {
      Key(grid, step.key);
    }
    EXPECT_EQ(grid.Cells(kColName, 3), "C3") << step.how;
    EXPECT_EQ(grid.Cells(kColNotNull, 3), step.ticked) << step.how;
  }
  EXPECT_TRUE(editor->Changed);

  Compile(*editor);
  EXPECT_EQ(Boxes(), Lines{});
  const TTableState after = State(*window);
  EXPECT_EQ(after.Columns, (Lines{"C1 CH NO NULL", "C2 IN YES 0", "C3 IN NO NULL"}));
  EXPECT_EQ(after.Rows, before.Rows);
  EXPECT_EQ(after.Indexes, before.Indexes);
}

// The other grids of the object editors: the view's column grid, where
// only comments are typed, and the condition grid of the data page.
TEST_F(ColumnGridTest, TheEditorsOtherGridsKeepEachCellsText) {
  using testing_support::TGridMove;
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("CREATE VIEW S1.W AS SELECT C1, C2 FROM S1.T");
  const TOpenArgs view{"S1", "W", kViewKind, 0, 0, ""};
  auto* viewEditor = qobject_cast<TfrmView*>(TovObjectEditor::CreateEditor<TfrmView>(*window, view));
  ASSERT_NE(viewEditor, nullptr);
  Show(*viewEditor);
  TovStringGrid& comments = *viewEditor->grdColumn;
  const int comment = comments.ColCount() - 1;
  comments.SetCells(comment, 2, "件数");
  for (const TGridMove& move : {TGridMove{"view comments, click", comment, 1, comment, 2},
                                TGridMove{"view comments, back", comment, 2, comment, 1}})
    testing_support::ExpectMoveKeepsEachCellsText(comments, move);
  viewEditor->Discard();

  constexpr uint8_t kDataPage = 2;
  const TOpenArgs data{"S1", "T", kTableKind, kDataPage, 0, ""};
  auto* tableEditor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, data));
  ASSERT_NE(tableEditor, nullptr);
  Show(*tableEditor);
  TovStringGrid& where = *tableEditor->pnlWhere->grdWhere;
  where.SetCells(kWhereEqual, 1, "'A'");
  where.SetCells(kWhereLower, 2, "1");
  for (const TGridMove& move : {TGridMove{"conditions, click", kWhereEqual, 1, kWhereLower, 2},
                                TGridMove{"conditions, Tab", kWhereLower, 2, kWhereUpper, 2, false},
                                TGridMove{"conditions, click back", kWhereUpper, 2, kWhereEqual, 1}})
    testing_support::ExpectMoveKeepsEachCellsText(where, move);
  tableEditor->Discard();
}

}  // namespace
}  // namespace testing_objedit
