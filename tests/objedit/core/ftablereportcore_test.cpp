/*
 * Checks that TableReportLayout fills a table's header items and lays its columns, constraints and
 * indexes out as records of body rows. Blank records separate those groups, and the body block is
 * copied down for records beyond the first block. It also checks that ReportTreeText indents tree
 * text. Table() gives the shared data: three columns, a key list of B then A, two constraints and
 * one index.
 */
#include "objedit/core/ftablereportcore.h"

#include <gtest/gtest.h>

#include "app/core/ovconst.h"
#include "tests/objedit/core/report_cells.h"

namespace {

using testing_objedit::At;
using testing_objedit::Column;

TTableReportData Table() {
  return TTableReportData{"S", "T", "表", "", "", "",
                          {Column("A", "DECIMAL", "10,2", true, "=A1"), Column("B", "CHAR", "5", false),
                           Column("C", "INTEGER", "", false)},
                          {"B", "A"},
                          {{kReportConstraintImage, "", "(A)"},
                           {kReportConstraintImage, "", "(B, C)"},
                           {kReportIndexImage, "IX1", "C"}}};
}

using Cells = std::vector<std::optional<std::string>>;

TEST(TableReportLayout, ColumnsThenBlankSeparatedConstraintGroups) {
  TReportDefinition def;
  def.BodyTop = 5;
  def.BodyCount = 2;
  def.Header = {At(1, 2, "SCHEMA"), At(2, 2, "TABLENAME"), At(3, 2, "COMMENT"), At(1, 9, "SEQ")};
  def.Body = {At(1, 1, "SEQ"), At(1, 2, "COLUMNNAME"), At(1, 3, "LENGTH"), At(1, 4, "SCALE"), At(1, 5, "NOTNULL"),
              At(1, 6, "PK"), At(2, 2, "COMMENT")};
  def.Body2 = {At(1, 1, "SEQ"), At(1, 2, "CONSTNAME"), At(1, 3, "CONSTVALUE")};
  const TReportLayout layout = TableReportLayout(def, Table());
  // A SEQ in the header fills nothing there.
  EXPECT_EQ(layout.Header, (std::vector<TReportCell>{{1, 2, "S"}, {2, 2, "T"}, {3, 2, "表"}}));
  // 3 columns + blank + 2 constraints + blank + 1 index = 8 records of 2 rows.
  ASSERT_EQ(layout.Values.size(), 16u);
  // Rows are 9 cells wide, so first() compares only the leading n cells of a row.
  ASSERT_EQ(layout.Values[0].size(), 9u);
  const auto first = [&](size_t row, size_t n) { return Cells(layout.Values[row].begin(), layout.Values[row].begin() + n); };
  // A's size "10,2" splits into LENGTH 10 and SCALE 2, and its PK cell is 2 because A is second in
  // the key list.
  EXPECT_EQ(first(0, 6), (Cells{"1", "A", "10", "2", "Y", "2"}));
  // The record's second row has no SEQ cell, and a comment starting with "=" is given a leading
  // apostrophe.
  EXPECT_EQ(first(1, 2), (Cells{std::nullopt, "'=A1"}));
  EXPECT_EQ(first(2, 6), (Cells{"2", "B", "5", "", "", "1"}));
  // C is in no key, so its PK cell is empty rather than "".
  EXPECT_EQ(first(4, 6), (Cells{"3", "C", "", "", "", std::nullopt}));
  // Cells(3) is three empty cells: the blank record between groups.
  EXPECT_EQ(first(6, 3), (Cells(3)));
  EXPECT_EQ(first(8, 3), (Cells{"1", "", "(A)"}));
  EXPECT_EQ(first(10, 3), (Cells{"2", "", "(B, C)"}));
  EXPECT_EQ(first(12, 3), (Cells(3)));
  // The index takes SEQ 3, counting on from the two constraints across the blank record.
  EXPECT_EQ(first(14, 3), (Cells{"3", "IX1", "C"}));
  // 8 records, 2 a block: the block of rows 5-8 is copied three times.
  EXPECT_EQ(layout.BlockBottom, 8);
  // Each copy starts one block of 4 rows below the one before it: 9, 13, 17.
  EXPECT_EQ(layout.BlockCopies, (std::vector<int32_t>{9, 13, 17}));
}

// With no body placements no rows are made, even though the table has columns.
TEST(TableReportLayout, WithoutBodiesNothingIsRecorded) {
  TReportDefinition def;
  def.Header = {At(1, 1, "TABLENAME")};
  const TReportLayout layout = TableReportLayout(def, Table());
  EXPECT_TRUE(layout.Values.empty());
  EXPECT_TRUE(layout.BlockCopies.empty());
}

TEST(TableReportLayout, TreeText) {
  // Each level deepens the indent by one full-width space, and lines are joined by "\n" with none
  // after the last.
  EXPECT_EQ(ReportTreeText({{0, "参照"}, {1, "S.V"}, {2, "S.W"}}), "参照\n　S.V\n　　S.W");
}

}  // namespace
