/*
 * Tests TMatrixModel, a cross-reference grid. The first two rows hold each object column's schema
 * and name, the first two columns hold each row's labels, and Mark writes a mark text into a cell.
 * Callers add rows, columns and marks, then call Finish, which sorts and lays out the grid, and
 * only then read RowCount, ColCount, Filled and the kinds. The Cells and ColumnKeys helpers
 * rebuild the visible grid from those accessors. The file also covers SQL type text, page-copy
 * counts for printing, and page titles and queries.
 */
#include "admin/core/fmatrixcore.h"

#include <gtest/gtest.h>

#include "app/core/ovkinds.h"

namespace {

using Grid = std::vector<std::vector<std::string>>;

// The whole grid as the window lays it out: the filled cells on empty ones.
Grid Cells(const TMatrixModel& m) {
  // Unfilled cells stay empty strings. at() throws if Filled reports a cell outside RowCount by
  // ColCount, so a bad layout fails the test.
  Grid grid(static_cast<size_t>(m.RowCount()), std::vector<std::string>(static_cast<size_t>(m.ColCount())));
  for (const TMatrixModel::TFilledCell& cell : m.Filled())
    grid.at(static_cast<size_t>(cell.Row)).at(static_cast<size_t>(cell.Col)) = cell.Text;
  return grid;
}

// A column's object as the header rows show it.
std::vector<std::string> ColumnKeys(const TMatrixModel& m) {
  const Grid grid = Cells(m);
  std::vector<std::string> keys;
  // Starts past the label columns. Each key is "schema.name/kind" with the kind printed as an
  // integer, which is why a table and a view with one name stay distinct.
  for (size_t c = kMatrixFixed; c < grid.front().size(); ++c)
    keys.push_back(grid[0][c] + "." + grid[1][c] + "/" + std::to_string(m.ColKind(static_cast<int>(c))));
  return keys;
}

// Shows that one object referenced from several rows gets a single column, that columns sort
// byte-wise by schema and then name, and that a different kind makes a separate column.
TEST(TMatrixModel, ObjectColumnsSortedSharedAndSplitByKind) {
  struct Ref {
    std::string Schema, Name;
    int Kind;
  };
  struct Case {
    const char* name;
    // Each inner vector holds the objects that one selected object's row refers to.
    std::vector<std::vector<Ref>> rows;  // per selected object, its result rows
    std::vector<std::string> columns;
    Grid marks;  // rows from 2, columns from 2
  } cases[] = {
      {"two views sharing one table",
       {{{"SALES", "ORDERS", okTable}}, {{"SALES", "ORDERS", okTable}, {"HR", "EMP", okTable}}},
       {"HR.EMP/45", "SALES.ORDERS/45"},
       {{"", "○"}, {"○", "○"}}},
      {"a table and a view with one name stand side by side",
       {{{"S", "X", okTable}, {"S", "X", okView}, {"S", "A", okTable}}},
       {"S.A/45", "S.X/47", "S.X/45"},
       {{"○", "○", "○"}}},
      {"byte-wise order: upper case before lower, schema before name",
       {{{"b", "A", okTable}, {"B", "z", okTable}, {"B", "Z", okTable}}},
       {"B.Z/45", "B.z/45", "b.A/45"},
       {{"○", "○", "○"}}},
  };
  for (const Case& c : cases) {
    TMatrixModel m;
    for (const std::vector<Ref>& refs : c.rows) {
      // ObjectColumn returns the index of an existing column for a known schema, name and kind, or
      // adds one. Marks are placed before Finish reorders the columns, so they must move with
      // their column.
      const int row = m.AddObjectRow("OBJ", "S", okView);
      for (const Ref& r : refs) m.Mark(row, m.ObjectColumn(r.Schema, r.Name, r.Kind), kMatrixCross);
    }
    // Without Finish the grid is not sorted or laid out yet.
    m.Finish();
    EXPECT_EQ(ColumnKeys(m), c.columns) << c.name;
    const Grid grid = Cells(m);
    Grid marks;
    // Strips the header rows and label columns, leaving only the marks.
    for (size_t r = kMatrixFixed; r < grid.size(); ++r) marks.emplace_back(grid[r].begin() + kMatrixFixed, grid[r].end());
    EXPECT_EQ(marks, c.marks) << c.name;
  }
}

// Field rows sort by name and then by type text, so "ID CHAR(4)" comes before "ID INT". One name
// with one type shares a row across objects. Columns added with AddObjectColumn stay in the order
// they were added, EMP before DEPT.
TEST(TMatrixModel, FieldRowsSortedByNameAndType) {
  TMatrixModel m;
  const int emp = m.AddObjectColumn("HR", "EMP", okTable);
  m.Mark(m.FieldRow("ID", "INT"), emp, kMatrixKey);
  m.Mark(m.FieldRow("NAME", "CHAR(10)"), emp, kMatrixCross);
  const int dept = m.AddObjectColumn("HR", "DEPT", okTable);
  m.Mark(m.FieldRow("NAME", "CHAR(10)"), dept, kMatrixCross);
  m.Mark(m.FieldRow("ID", "CHAR(4)"), dept, kMatrixKey);
  m.Finish();
  EXPECT_EQ(Cells(m), (Grid{{"", "", "HR", "HR"},
                             {"", "", "EMP", "DEPT"},
                             {"ID", "CHAR(4)", "", "◎"},
                             {"ID", "INT", "◎", ""},
                             {"NAME", "CHAR(10)", "○", "○"}}));
  // Object columns carry the kind they were added with, while a field row reports kind 0.
  EXPECT_EQ(m.ColKind(2), okTable);
  EXPECT_EQ(m.RowKind(2), 0);
}

// Even with nothing found, Finish leaves the two header rows and two label columns plus one empty
// data row and column. An object row without references still shows its label at [2][0].
TEST(TMatrixModel, NothingFoundIsThreeByThree) {
  TMatrixModel m;
  m.Finish();
  EXPECT_EQ(m.RowCount(), 3);
  EXPECT_EQ(m.ColCount(), 3);
  TMatrixModel one;
  one.AddObjectRow("V", "S", okView);
  one.Finish();
  EXPECT_EQ(one.RowCount(), 3);
  EXPECT_EQ(one.ColCount(), 3);
  EXPECT_EQ(Cells(one)[2][0], "V");
}

// The fields are the type code, an interval qualifier code, a length, a precision and a scale. The
// interval cases show qualifier 10 printing "TO SECOND(2)" only when a scale is given. An unknown
// qualifier gives bare "INTERVAL", while an unknown type code gives nullopt.
TEST(MatrixTypeText, TypesSizesAndIntervals) {
  struct Case {
    TMatrixColumnType column;
    std::optional<std::string> text;
  } cases[] = {
      {{"IN", {}, {}, {}, {}}, "INT"},
      {{"CH", {}, 10, {}, {}}, "CHAR(10)"},
      {{"DE", {}, {}, 11, 2}, "DECIMAL(11,2)"},
      {{"IT", 1, {}, 2, {}}, "INTERVAL YEAR(2)"},
      {{"IT", 8, {}, 3, {}}, "INTERVAL DAY(3) TO HOUR"},
      {{"IT", 10, {}, 2, {}}, "INTERVAL DAY(2) TO SECOND"},
      {{"IT", 10, {}, 3, 2}, "INTERVAL DAY(3) TO SECOND(2)"},
      {{"IT", 6, {}, 3, 2}, "INTERVAL SECOND(3,2)"},
      {{"IT", 99, {}, 3, {}}, "INTERVAL"},
      {{"ZZ", {}, {}, {}, {}}, std::nullopt},
  };
  // The type code is streamed to name the failing case.
  for (const Case& c : cases) EXPECT_EQ(MatrixTypeText(c.column), c.text) << c.column.DataType;
}

// Counts the extra page blocks needed below and to the right. The expected numbers fit ceil((n −
// 2) / page) − 1, so the two fixed rows and columns never count. For example, 92 columns leave 90
// data columns, three pages of 30, which is two extra blocks to the right.
TEST(MatrixBlockCopies, PagesDownAndRight) {
  struct Case {
    int rows, cols, pageRows, pageCols, down, right;
  } cases[] = {
      {3, 3, 60, 30, 0, 0},    {62, 32, 60, 30, 0, 0}, {63, 33, 60, 30, 1, 1},
      {122, 92, 60, 30, 1, 2}, {5, 5, 2, 2, 1, 1},     {6, 6, 2, 2, 1, 1},
  };
  for (const Case& c : cases) {
    // Reports a failure per axis, with the row or column count as its label.
    const TMatrixBlockCopies copies = MatrixBlockCopies(c.rows, c.cols, c.pageRows, c.pageCols);
    EXPECT_EQ(copies.Down, c.down) << c.rows;
    EXPECT_EQ(copies.Right, c.right) << c.cols;
  }
}

// The referencing and referenced object queries must name their own view. Only the index column
// query binds :INDEX_DSO_NAME.
TEST(MatrixPages, TitlesAndQueries) {
  EXPECT_STREQ(MatrixPageTitle(TMatrixPage::Referencing), "OBJECT＼参照");
  EXPECT_NE(std::string(MatrixObjectSql(TMatrixPage::Referencing)).find("REFERENCING_OBJ"), std::string::npos);
  EXPECT_NE(std::string(MatrixObjectSql(TMatrixPage::Referenced)).find("REFERENCED_OBJ"), std::string::npos);
  EXPECT_EQ(std::string(MatrixColumnSql(okIndex)).find(":INDEX_DSO_NAME") == std::string::npos, false);
  EXPECT_EQ(std::string(MatrixColumnSql(okTable)).find(":INDEX_DSO_NAME"), std::string::npos);
}

}  // namespace
