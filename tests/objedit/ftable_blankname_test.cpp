// A table whose column names hold blanks, as the server takes them quoted:
// the table editor shows them, and every change compiles (altered or made
// again) with each name quoted and every row kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

#include "objedit/ftable.h"
#include "tests/objedit/objname_cases.h"
#include "tests/objedit/tablecompile_fixture.h"
#include "ui/ovgrid.h"

namespace testing_objedit {
namespace {

class BlankNameTest : public TableCompileTest {
 protected:
  // S1.T with the columns "ITEM NAME" and "数　量" after its own, filled.
  static void AddBlankNames(TfrmObject& window) {
    for (const char* sql : {"ALTER TABLE S1.T\r\nADD(\"ITEM NAME\" VARCHAR(20))",
                            "ALTER TABLE S1.T\r\nADD(\"数　量\" INTEGER)",
                            "UPDATE S1.T SET \"ITEM NAME\" = 'x ' || C1, \"数　量\" = C3"})
      window.ExecSQL(sql);
    symfoware::ClearStatementJournal();
  }
  static Lines Rows(TfrmObject& window) {
    return Column(window, "SELECT C1 || '|' || COALESCE(\"ITEM NAME\", '-') || '|' || "
                          "COALESCE(CAST(\"数　量\" AS VARCHAR(20)), '-') FROM S1.T ORDER BY 1");
  }
  // Types into a cell of the column grid as a user does.
  static void TypeCell(TfrmTable& editor, int col, int row, const QString& text) {
    TovStringGrid& grid = *editor.grdColumn;
    QApplication::setActiveWindow(grid.window());
    grid.setFocus();
    grid.FocusCell(col, row);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    grid.InplaceEditor()->selectAll();
    testing_objname::TypeName(*grid.InplaceEditor(), text);
    grid.FocusCell(kColName, 1);
  }
};

TEST_F(BlankNameTest, ATableWithBlanksInItsColumnNamesIsChangedAndCompiledWithItsRows) {
  struct Case {
    const char* what;
    std::function<void(TfrmTable&)> change;
    bool rebuild;
    Lines columns;
  };
  const Lines kept{"C1 CH NO NULL", "C2 IN YES 0", "C3 IN YES NULL", "ITEM NAME CV YES NULL", "数　量 IN YES NULL"};
  const std::vector<Case> cases{
      {"a comment on a column with a blank",
       [](TfrmTable& e) { TypeCell(e, kColComment, 4, QString::fromUtf8("品名")); }, false, kept},
      {"a column typed with a blank in its name",
       [](TfrmTable& e) {
         TypeCell(e, kColName, 6, "NEW COL");
         e.grdColumn->SetEditText(kColType, 6, "INTEGER");
       },
       false,
       [&] {
         Lines columns = kept;
         columns.push_back("NEW COL IN YES NULL");
         return columns;
       }()},
      {"a column with a blank moved up",
       [](TfrmTable& e) {
         e.grdColumn->FocusCell(kColName, 5);
         QTest::mouseClick(e.ToolBar1->widgetForAction(e.actColUp), Qt::LeftButton);
       },
       true,
       {"C1 CH NO NULL", "C2 IN YES 0", "C3 IN YES NULL", "数　量 IN YES NULL", "ITEM NAME CV YES NULL"}},
  };
  TfrmObject* window = LogonWithTable();
  AddBlankNames(*window);
  const Lines rows = Rows(*window);
  ASSERT_EQ(rows, (Lines{"A|x A|10", "B|x B|-", "C|x C|30"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->grdColumn->Cells(kColName, 4), "ITEM NAME");
    EXPECT_EQ(editor->grdColumn->Cells(kColName, 5), "数　量");
    env.Dialogs().messages.clear();
    c.change(*editor);
    EXPECT_EQ(editor->NeedsRebuild(), c.rebuild);
    if (c.rebuild) AcceptLosingTheView();
    Compile(*editor);
    EXPECT_EQ(Boxes(), Lines{}) << "nothing refused";
    EXPECT_FALSE(editor->Changed);
    const TTableState after = State(*window);
    EXPECT_EQ(after.Columns, c.columns);
    EXPECT_EQ(Rows(*window), rows);
    EXPECT_EQ(after.Copies, Lines{});
    editor->Discard();
    // The next case starts from the table as it was.
    window->ExecSQL("DROP TABLE S1.T CASCADE");
    MakeTable(*window);
    AddBlankNames(*window);
  }
}

}  // namespace
}  // namespace testing_objedit
