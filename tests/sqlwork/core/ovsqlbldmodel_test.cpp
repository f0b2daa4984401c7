#include "sqlwork/core/ovsqlbldmodel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/ovformat.h"
#include "app/core/zarur.h"
#include "standin/symfoware/session/standin.h"
#include "tests/sqlwork/core/sqlbld_fixture.h"

namespace {

using testing_sqlbld::BuilderTest;
using NameList = std::vector<std::string>;

// A parenthesised text that is not a query: a box without any read.
TovSQLBuildTable& AddBox(TovSQLDesigner& designer, const std::string& alias) { return designer.AddTable("(T)", alias); }

// Appends "+key" to key columns, so a box's whole item list, key marks included, compares in a
// single expectation.
NameList ItemNames(const TovSQLBuildTable& box) {
  NameList names;
  for (const TBuildColumn& item : box.Items) names.push_back(item.Name + (item.Key ? "+key" : ""));
  return names;
}

// Aliases run a..z, then aa..az, then aaa, and the first unused one is taken. An alias "A" does
// not count as using "a".
TEST_F(BuilderTest, NewAliasTakesTheFirstFreeNameOfTheSequence) {
  struct Case {
    NameList used;
    std::string alias;
  };
  // upToZ holds all 26 single letters; upToAz adds aa..az, so "aaa" is the first free alias after
  // them.
  NameList upToZ;
  for (char c = 'a'; c <= 'z'; ++c) upToZ.push_back(std::string(1, c));
  NameList upToAz = upToZ;
  for (char c = 'a'; c <= 'z'; ++c) upToAz.push_back(std::string("a") + c);
  const Case cases[] = {
      {{}, "a"}, {{"a", "b"}, "c"}, {{"b"}, "a"}, {{"A"}, "a"}, {upToZ, "aa"}, {upToAz, "aaa"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty designer so earlier boxes don't hold aliases.
    designer.ClearAll();
    for (const std::string& alias : c.used) AddBox(designer, alias);
    EXPECT_EQ(designer.NewAlias(), c.alias) << c.used.size() << " used";
  }
}

TEST_F(BuilderTest, BoxesArePlacedBesideEachOtherAndWrapBelowAtTheCanvasWidth) {
  designer.ClientWidth = 400;
  // Columns step by 150 (16, 166, 316). A fourth box at 466 would pass the 400-wide canvas, so it
  // wraps to a new row whose top is 16 + 176 = 192.
  const std::pair<int, int> places[] = {{16, 16}, {166, 16}, {316, 16}, {16, 192}, {166, 192}};
  for (const auto& [left, top] : places) {
    const TovSQLBuildTable& box = AddBox(designer, designer.NewAlias());
    EXPECT_EQ(box.Bounds.Left, left);
    EXPECT_EQ(box.Bounds.Top, top);
  }
  // A gap left by a removed box is taken again.
  designer.RemoveTable(*designer.Tables()[1]);
  // Removing the box at (166, 16) frees that slot, and the next box fills it rather than going
  // after the last box.
  EXPECT_EQ(AddBox(designer, "x").Bounds.Left, 166);
  EXPECT_EQ(designer.Tables().back()->Bounds.Top, 16);

  const TBuildMetrics& m = designer.Metrics;
  // The box height covers five item rows plus caption, alias and 8. ScrollRange reaches the
  // rightmost box's right edge (316 + 120) and the lowest box's bottom.
  EXPECT_EQ(designer.Tables().front()->Bounds.Height, m.ItemHeight * 5 + m.CaptionHeight + m.AliasHeight + 8);
  EXPECT_EQ(designer.ScrollRange(), (TBuildSize{316 + 120, 192 + designer.Tables().front()->Bounds.Height}));
}

TEST_F(BuilderTest, ABoxIsDraggedNoFurtherThanTheCanvasOrigin) {
  TovSQLBuildTable& box = AddBox(designer, "a");
  struct Case {
    int dx, dy, left, top;
  };
  // Moves add up and clamp at 0: (16, 16) + (30, 40) gives (46, 56); 46 - 100 clamps to 0; then +5
  // gives (5, 5).
  const Case cases[] = {{30, 40, 46, 56}, {-100, 0, 0, 56}, {0, -100, 0, 0}, {5, 5, 5, 5}};
  for (const Case& c : cases) {
    designer.MoveTable(box, c.dx, c.dy);
    EXPECT_EQ(box.Bounds.Left, c.left);
    EXPECT_EQ(box.Bounds.Top, c.top);
  }
}

TEST_F(BuilderTest, ABoxListsTheCatalogueColumnsWithTheirKeyMarks) {
  TovSQLBuildTable& emp = designer.InsertTable("emp");
  EXPECT_EQ(emp.Schema, "ADMIN");
  EXPECT_EQ(emp.Table, "EMP");
  EXPECT_EQ(emp.Alias, "a");
  EXPECT_EQ(emp.Caption(), "ADMIN.EMP");
  EXPECT_EQ(emp.Reference(), "\"ADMIN\".EMP a");
  // "emp" is resolved in the catalogue as ADMIN.EMP. The box lists "*" first, then the table's
  // columns, with only ENO marked as a key.
  EXPECT_EQ(ItemNames(emp), (NameList{"*", "ENO+key", "SAL", "DEPT", "X"}));

  // The lookups name the data source, the user's schema and the table.
  const auto& reads = connection.reads;
  ASSERT_GE(reads.size(), 3u);
  EXPECT_EQ(reads[1].Values, (NameList{"ORVTEST", "ADMIN"}));
  EXPECT_EQ(reads[2].Values, (NameList{"ORVTEST", "ADMIN", "EMP"}));

  // The kinds of one table list no "*" and get no alias.
  designer.ChooseSQLType(sqlKindUpdate);
  // In UPDATE the box gets no alias and no "*", and its columns need no prefix. In SELECT the
  // table name serves as the prefix.
  TovSQLBuildTable& dept = designer.InsertTable("ADMIN.DEPT");
  EXPECT_EQ(dept.Alias, "");
  EXPECT_EQ(ItemNames(dept), (NameList{"DNO+key", "DNAME", "X"}));
  EXPECT_EQ(dept.Reference(), "\"ADMIN\".DEPT");
  EXPECT_EQ(dept.ColumnPrefix(sqlKindUpdate), "");
  EXPECT_EQ(dept.ColumnPrefix(sqlKindSelect), "DEPT.");
}

TEST_F(BuilderTest, AQuotedNameIsLookedUpUnquotedAndWrittenAsTyped) {
  connection.Exec("CREATE TABLE ADMIN.\"low\" (K INTEGER)");
  connection.reads.clear();
  // The lookup passes "low" without quotes, while the reference keeps the text as typed. FindTable
  // then finds the box by its bare table name.
  TovSQLBuildTable& box = designer.AddTable("\"ADMIN\".\"low\"", "");
  EXPECT_EQ(connection.reads[2].Values, (NameList{"ORVTEST", "ADMIN", "low"}));
  EXPECT_EQ(ItemNames(box), (NameList{"*", "K"}));
  EXPECT_EQ(box.Reference(), "\"ADMIN\".\"low\"");
  EXPECT_EQ(designer.FindTable("low", "K"), &box);
}

TEST_F(BuilderTest, AnUnknownTableRaisesAndItsBoxKeepsOnlyItsStar) {
  // An unknown table or schema throws kUnknownObject, but the box has already been added and lists
  // only "*".
  for (const std::string name : {"NOSUCH", "NOSCHEMA.EMP"}) {
    try {
      designer.InsertTable(name);
      ADD_FAILURE() << name << " was found";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), kUnknownObject);
    }
    EXPECT_EQ(ItemNames(*designer.Tables().back()), (NameList{"*"})) << name;
  }
}

TEST_F(BuilderTest, FindTableTakesTheLastBoxOfTheNameHoldingTheColumn) {
  TovSQLBuildTable& a = designer.InsertTable("EMP");
  TovSQLBuildTable& b = designer.InsertTable("DEPT");
  struct Case {
    std::string name, column;
    TovSQLBuildTable* box;
  };
  // Names match the alias regardless of case, and column names do too. An empty name takes the
  // last box holding the column, so X, which both tables hold, gives b. Once a box has an alias,
  // its table name "EMP" matches nothing.
  const Case cases[] = {
      {"a", "ENO", &a},    {"A", "eno", &a},      {"", "DNO", &b},         {"", "X", &b},         {"a", "X", &a},
      {"c", "X", nullptr}, {"a", "DNO", nullptr}, {"EMP", "ENO", nullptr}, {"", "NONE", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(designer.FindTable(c.name, c.column), c.box) << c.name << "." << c.column;
}

TEST_F(BuilderTest, RenamingAnAliasReplacesWholeQualifiersOutsideQuotes) {
  TovSQLBuildTable& a = designer.InsertTable("EMP");
  struct Case {
    std::string before, after;
  };
  // Only a whole qualifier "a." outside quotes is renamed, case-insensitively. It is left alone
  // inside 'data.' or "a.b", as part of aa or ba, and after another qualifier as in S.a.X.
  const Case cases[] = {
      {"a.COL1", "x.COL1"},
      {"A.col", "x.col"},
      {"aa.X", "aa.X"},
      {"SUM(a.X)+a.Y", "SUM(x.X)+x.Y"},
      {"'data.' || a.X", "'data.' || x.X"},
      {"\"a.b\" || a.X", "\"a.b\" || x.X"},
      {"S.a.X", "S.a.X"},
      {"ba.X", "ba.X"},
  };
  int row = 1;
  // The expression goes in the first field and "= expression" in the seventh, the condition
  // column, so both columns are checked for renaming.
  for (const Case& c : cases) TypeRow(row++, {c.before, "", "1", "", "", "", "= " + c.before});
  designer.SetAlias(a, "x");
  row = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(designer.Cell(bcExpression, row), c.after) << c.before;
    EXPECT_EQ(designer.Cell(bcCondition, row), "= " + c.after) << c.before;
    ++row;
  }
  // The rebuilt statement uses the new qualifier too.
  EXPECT_NE(UpperCase(designer.SQLText).find("X.COL1"), std::string::npos);

  // A cleared alias leaves the table's name as the qualifier.
  designer.SetAlias(a, "");
  // With the alias cleared, the qualifier becomes the table name "EMP".
  EXPECT_EQ(designer.Cell(bcExpression, 1), "EMP.COL1");
  EXPECT_NE(designer.SQLText.find("FROM"), std::string::npos);
  EXPECT_EQ(a.Reference(), "\"ADMIN\".EMP");
}

TEST_F(BuilderTest, WhileBusyAliasChangesAndColumnDropsLeaveTheRowsAlone) {
  TovSQLBuildTable& a = designer.InsertTable("EMP");
  TypeRow(1, {"a.X", "", "1", "", "", "", ""});
  const std::string text = designer.SQLText;
  // While SQLDesign is set, the box's own alias still changes (GetName gives "x"), but the rows
  // are not renamed, AddColumns adds no rows and the statement is not rebuilt. RowCount 3 is
  // header, one data row and the empty last row.
  designer.SQLDesign = true;
  designer.SetAlias(a, "x");
  designer.AddColumns(a, {"ENO"});
  designer.SQLDesign = false;
  EXPECT_EQ(designer.Cell(bcExpression, 1), "a.X");
  EXPECT_EQ(designer.RowCount(), 3);
  EXPECT_EQ(designer.SQLText, text);
  EXPECT_EQ(a.GetName(), "x");
}

TEST_F(BuilderTest, RemovingABoxTakesItsJoinsAndRowsAndRewritesTheStatement) {
  TovSQLBuildTable& a = designer.InsertTable("EMP");
  TovSQLBuildTable& b = designer.InsertTable("DEPT");
  designer.AddJoin(a, "DEPT", b, "DNO");
  designer.AddColumns(a, {"ENO", "SAL"});
  designer.AddColumns(b, {"DNAME"});
  // The leading blank shows that a row still counts as belonging to box a when its expression
  // begins with spaces.
  TypeRow(4, {" a.X + 1", "", "1", "", "", "", ""});
  designer.SelectTable(&a);
  designer.RemoveTable(a);
  EXPECT_EQ(designer.SelectedTable(), nullptr);
  EXPECT_TRUE(designer.Joins().empty());
  ASSERT_EQ(designer.Tables().size(), 1u);
  // Only DEPT's column row survives, followed by the empty last row. The selection, the join and
  // every row of a are gone.
  EXPECT_EQ(DataRows(), (std::vector<TBuildRow>{{"b.DNAME", "", "1", "", "", "", ""}, {}}));
  EXPECT_EQ(designer.SQLText, FormatSQL("SELECT\r\n  b.DNAME\r\nFROM\r\n  \"ADMIN\".DEPT b"));
  EXPECT_EQ(designer.LastSQL(), designer.SQLText);
}

// Boxes at fixed places with the default metrics: list top 37, items 16
// high, so item i's middle lies at box top + 37 + 16 i + 8 + 4.
TEST_F(BuilderTest, JoinLinesRunBetweenTheColumnRowsAndMirrorWhenTable2LiesLeft) {
  TovSQLBuildTable& a = designer.InsertTable("EMP");
  TovSQLBuildTable& b = designer.InsertTable("DEPT");
  a.Bounds = {20, 10, 120, 133};
  b.Bounds = {300, 50, 120, 133};
  TovSQLBuildConnect& join = designer.AddJoin(a, "DEPT", b, "DNO", joGreater);
  designer.CalcPoints(join);
  // EMP's DEPT is item 3, so P0.Y is 10 + 37 + 48 + 12 = 107. The line leaves a's right edge at
  // 140, with a 16-pixel stub to 156. DEPT's DNO is item 1, giving 50 + 37 + 16 + 12 = 115, and it
  // ends at b's left edge 300, after a stub from 284.
  EXPECT_EQ(join.Points, (std::array<TBuildPoint, 4>{{{140, 10 + 37 + 48 + 12}, {156, 107}, {284, 115}, {300, 115}}}));
  EXPECT_EQ(join.Label(), ">");
  // The origin is the middle of the segment P1 to P2 less half the label size: 156 + 128/2 - 10/2
  // = 215 and 107 + 8/2 - 12/2 = 105.
  EXPECT_EQ(designer.LabelOrigin(join, 10, 12), (TBuildPoint{156 + 64 - 5, 107 + 4 - 6}));

  struct Case {
    int op;
    std::string label;
  };
  const Case mirrored[] = {{joEqual, "="}, {joGreater, "<"},    {joGreaterEqual, "<="},
                           {joLess, ">"},  {joLessEqual, ">="}, {joNotEqual, "<>"}};
  b.Bounds.Left = 0;
  designer.ScrollX = 5;
  designer.ScrollY = 7;
  designer.CalcPoints(join);
  // With b to the left, the line leaves a's left edge and ends at b's right edge (120). Every
  // point is shifted by the scroll, +5 in x and +7 in y: 20 + 5 = 25, 25 - 16 = 9, 120 + 5 = 125,
  // 125 + 16 = 141.
  EXPECT_EQ(join.Points, (std::array<TBuildPoint, 4>{{{25, 114}, {9, 114}, {141, 122}, {125, 122}}}));
  // When mirrored, the label reverses the comparison, so > becomes < and >= becomes <=. = and <>
  // are unchanged.
  for (const Case& c : mirrored) {
    join.Operator = c.op;
    EXPECT_EQ(join.Label(), c.label) << c.op;
  }

  // A scrolled list moves the line end; a row scrolled out sticks to the
  // list's edge; a column no longer listed keeps the former end.
  b.TopIndex = 1;
  designer.CalcPoints(join);
  // With TopIndex 1, DNO (item 1) is shown as the first visible row: i = 0, plus the 8 + 4 offset.
  EXPECT_EQ(join.Points[3].Y, 7 + 50 + 37 + 8 + 4);
  a.TopIndex = 4;
  designer.CalcPoints(join);
  // DEPT (item 3) lies above TopIndex 4, so the end sits on the list's top edge, 37 + 4 below the
  // box top, without the 8.
  EXPECT_EQ(join.Points[0].Y, 7 + 10 + 37 + 0 + 4);
  join.Column2 = "GONE";
  designer.CalcPoints(join);
  // Renaming Column2 to a name the box does not list leaves the end where it was.
  EXPECT_EQ(join.Points[3].Y, 7 + 50 + 37 + 8 + 4);
}

TEST_F(BuilderTest, AJoinIsHitNearTheLineThroughEachSegment) {
  TovSQLBuildTable& a = designer.InsertTable("EMP");
  TovSQLBuildTable& b = designer.InsertTable("DEPT");
  a.Bounds = {20, 10, 120, 133};
  b.Bounds = {300, 50, 120, 133};
  TovSQLBuildConnect& join = designer.AddJoin(a, "DEPT", b, "DNO");
  // P0 (140, 107), P1 (156, 107), P2 (284, 115), P3 (300, 115).
  struct Case {
    TBuildPoint point;
    bool hit;
  };
  const Case cases[] = {
      {{148, 107}, true},                       // on the first stub
      {{148, 108}, false},                      // a pixel beside it
      {{220, 111}, true},                       // the middle of the slanted segment
      {{220, 113}, false}, {{292, 115}, true},  // on the last stub
      {{600, 107}, true},                       // far out on the first stub's extension
      {{156, 300}, false},
  };
  designer.ScrollX = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(designer.JoinAt(c.point) == &join, c.hit) << c.point.X << "," << c.point.Y;
  }
  // Client points are shifted by the scroll positions.
  designer.ScrollX = 10;
  designer.ScrollY = 3;
  // The client point (138, 107) plus the scroll (10, 3) is (148, 110)... wait, the y-coordinate
  // 107 is already 104 + 3, so adding 10 to x gives canvas x 148, which lies on the first stub.
  EXPECT_EQ(designer.JoinAt({138, 104 + 3}), &join);
  // The distance is approximated in whole pixels: offsets -3 and 8 give 9, where the exact value
  // is about 8.54.
  EXPECT_EQ(ApproxDistance(-3, 8), 9);
}

TEST_F(BuilderTest, ADroppedColumnJoinsUnlessAStarOrNothingIsUnderTheMouse) {
  TovSQLBuildTable& a = designer.InsertTable("EMP");
  TovSQLBuildTable& b = designer.InsertTable("DEPT");
  struct Case {
    int sourceItem, targetItem;
    bool accepted;
  };
  // Source item 3 is EMP's DEPT and target item 1 is DEPT's DNO. Either side on "*" (0) is
  // refused, as are -1 (nothing under the mouse) and 9 (past DEPT's four items).
  const Case cases[] = {{3, 1, true}, {0, 1, false}, {3, 0, false}, {3, -1, false}, {-1, 1, false}, {3, 9, false}};
  for (const Case& c : cases) EXPECT_EQ(designer.CanDropJoin(a, c.sourceItem, b, c.targetItem), c.accepted);
  EXPECT_FALSE(designer.CanDropJoin(a, 3, a, 1));

  designer.DropJoin(a, 3, b, -1);
  EXPECT_EQ(designer.SQLText, "");  // nothing under the mouse: not even rewritten
  // A drop from "*" adds no join but still rebuilds the statement, unlike the drop onto nothing
  // just above.
  designer.DropJoin(a, 0, b, 1);
  EXPECT_TRUE(designer.Joins().empty());
  EXPECT_NE(designer.SQLText, "");
  designer.DropJoin(a, 3, b, 1);
  ASSERT_EQ(designer.Joins().size(), 1u);
  const TovSQLBuildConnect& join = *designer.Joins().front();
  EXPECT_EQ(join.Column1 + join.Column2 + join.Label(), "DEPTDNO=");
  EXPECT_NE(UpperCase(designer.SQLText).find("A.DEPT = B.DNO"), std::string::npos);
  EXPECT_THROW(designer.AddJoin(a, "X", b, "X", joCount), std::out_of_range);
  designer.Joins().front()->Operator = -1;  // as a join dialog without a choice would store it
  // After BuildSQL throws, SQLDesign is false again.
  EXPECT_THROW(designer.BuildSQL(), std::out_of_range);
  EXPECT_FALSE(designer.SQLDesign);

  // The join dialog's delete.
  designer.RemoveJoin(*designer.Joins().front());
  EXPECT_TRUE(designer.Joins().empty());
  designer.BuildSQL();
  EXPECT_EQ(UpperCase(designer.SQLText).find("WHERE"), std::string::npos);
}

TEST_F(BuilderTest, CellsAreActiveByKind) {
  // Columns 0..6 per kind: 1 active.
  const std::pair<int, std::string> cases[] = {
      {sqlKindSelect, "1111111"}, {sqlKindInsert, "1100000"},     {sqlKindUpdate, "1100001"},
      {sqlKindDelete, "1000001"}, {sqlKindCreateView, "1111111"},
  };
  for (const auto& [kind, active] : cases) {
    designer.ChooseSQLType(kind, "V");
    std::string got;
    // Builds one character per grid column, '1' where IsCellActive is true, for comparison with
    // the expected pattern.
    for (int col = 0; col < kBuildColumns; ++col) got += designer.IsCellActive(col) ? '1' : '0';
    EXPECT_EQ(got, active) << kind;
    // The header text of the alias column depends on the kind: one text for SELECT and CREATE
    // VIEW, another for all other kinds.
    EXPECT_EQ(designer.Cell(bcAlias, 0), kind == sqlKindSelect || kind == sqlKindCreateView ? "別名" : "値");
  }
}

TEST_F(BuilderTest, PickListsOfferQualifiedColumnsAndTheSortAndGroupWords) {
  designer.InsertTable("DEPT");
  EXPECT_EQ(designer.PickList(bcExpression), (NameList{"a.*", "a.DNO", "a.DNAME", "a.X"}));
  EXPECT_EQ(designer.PickList(bcSort), (NameList{"", "昇順", "降順"}));
  EXPECT_EQ(designer.PickList(bcGroup), (NameList{"", "GROUP BY", "HAVING", "AVG", "COUNT", "MAX", "MIN", "SUM"}));
  EXPECT_TRUE(designer.PickList(bcCondition).empty());
  designer.ChooseSQLType(sqlKindDelete);
  designer.InsertTable("DEPT");
  // In DELETE the expression list offers bare column names and no "*".
  EXPECT_EQ(designer.PickList(bcExpression), (NameList{"DNO", "DNAME", "X"}));
}

TEST_F(BuilderTest, TypingKeepsTheSortWordAndPositionTogetherAndAnEmptyLastRow) {
  designer.InsertTable("EMP");
  designer.GridSetEditText(bcExpression, 1, "a.ENO");
  EXPECT_EQ(DataRows(), (std::vector<TBuildRow>{{"a.ENO", "", "1", "", "", "", ""}, {}}));
  designer.GridSetEditText(bcSort, 1, kDescending);
  // Setting a sort word gives the row sort position 1 when the statement is rebuilt. Clearing the
  // word clears the position.
  EXPECT_EQ(designer.Cell(bcSortOrder, 1), "1");  // numbered by the rebuild
  designer.GridSetEditText(bcSort, 1, "");
  EXPECT_EQ(designer.Cell(bcSortOrder, 1), "");
  designer.GridSetEditText(bcSortOrder, 1, "3");
  // Typing a position fills in ascending when no sort word was set, and a blank position clears
  // the word again.
  EXPECT_EQ(designer.Cell(bcSort, 1), kAscending);
  designer.GridSetEditText(bcSortOrder, 1, " ");
  EXPECT_EQ(designer.Cell(bcSort, 1), "");

  // An alias typed into the last row makes it a shown data row.
  EXPECT_EQ(designer.RowCount(), 3);
  designer.GridSetEditText(bcAlias, 2, "N");
  // The alias typed into the empty last row turns it into a shown data row, and a new empty row
  // follows it (3 rows become 4).
  EXPECT_EQ(designer.RowCount(), 4);
  EXPECT_EQ(designer.Cell(bcShow, 2), kChecked);
  // An unchanged text changes nothing.
  designer.SQLText = "typed";
  designer.GridSetEditText(bcAlias, 2, "N");
  EXPECT_EQ(designer.SQLText, "typed");

  // Outside SELECT and CREATE VIEW a new row is not shown.
  designer.ChooseSQLType(sqlKindInsert);
  designer.GridSetEditText(bcExpression, 1, "ENO");
  // Outside SELECT and CREATE VIEW the third field stays empty, so the row is not shown.
  EXPECT_EQ(DataRows(), (std::vector<TBuildRow>{{"ENO", "", "", "", "", "", ""}, {}}));
}

TEST_F(BuilderTest, RowsAreInsertedDeletedAndMovedWithoutMovingTheEmptyLastRow) {
  designer.InsertTable("EMP");
  designer.AddColumns(*designer.Tables().front(), {"ENO", "SAL", "DEPT"});
  auto expressions = [&] {
    std::string list;
    for (const TBuildRow& row : DataRows()) list += row[bcExpression] + ";";
    return list;
  };
  EXPECT_EQ(expressions(), "a.ENO;a.SAL;a.DEPT;;");
  // Row 1 is the first data row, row 3 the last data row above the empty row, and row 4 the empty
  // row itself, so all three moves are refused.
  EXPECT_FALSE(designer.MoveRowUp(1));
  EXPECT_FALSE(designer.MoveRowDown(3));
  EXPECT_FALSE(designer.MoveRowUp(4));
  EXPECT_TRUE(designer.MoveRowDown(1));
  EXPECT_EQ(expressions(), "a.SAL;a.ENO;a.DEPT;;");
  EXPECT_TRUE(designer.MoveRowUp(3));
  EXPECT_EQ(expressions(), "a.SAL;a.DEPT;a.ENO;;");
  const std::string text = UpperCase(designer.SQLText);
  EXPECT_LT(text.find("A.SAL"), text.find("A.DEPT"));
  EXPECT_LT(text.find("A.DEPT"), text.find("A.ENO"));

  designer.InsertRow(2);
  EXPECT_EQ(expressions(), "a.SAL;;a.DEPT;a.ENO;;");
  designer.DeleteRow(2);
  designer.DeleteRow(1);
  EXPECT_EQ(expressions(), "a.DEPT;a.ENO;;");
  // Row 3 is now the empty last row, which cannot be deleted.
  designer.DeleteRow(3);  // the last row stays
  EXPECT_EQ(expressions(), "a.DEPT;a.ENO;;");
}

TEST_F(BuilderTest, SelectAndCreateViewKeepTheBuilderOtherKindsEmptyIt) {
  designer.InsertTable("EMP");
  designer.AddColumns(*designer.Tables().front(), {"ENO"});
  designer.ChooseSQLType(sqlKindCreateView, "V1");
  EXPECT_EQ(designer.Tables().size(), 1u);
  EXPECT_EQ(designer.SQLText, FormatSQL("CREATE VIEW \"ADMIN\".V1 AS \r\nSELECT\r\n  a.ENO\r\nFROM\r\n  \"ADMIN\".EMP a"));
  designer.ChooseSQLType(sqlKindSelect);
  EXPECT_EQ(designer.Tables().size(), 1u);
  EXPECT_EQ(designer.SQLText, FormatSQL("SELECT\r\n  a.ENO\r\nFROM\r\n  \"ADMIN\".EMP a"));

  designer.ChooseSQLType(sqlKindInsert);
  // Other kinds clear the boxes, leaving the header and the empty row (RowCount 2), and an empty
  // statement.
  EXPECT_TRUE(designer.Tables().empty());
  EXPECT_EQ(designer.RowCount(), 2);
  EXPECT_EQ(designer.SQLText, "");
  EXPECT_EQ(designer.LastSQL(), "");
  designer.ChooseSQLType(sqlKindCreateView, "V2");
  EXPECT_EQ(designer.SQLText, FormatSQL("CREATE VIEW \"ADMIN\".V2 AS "));

  // Held busy, a kind change keeps everything and nothing is rewritten.
  designer.InsertTable("DEPT");
  designer.SQLDesign = true;
  designer.SetSQLType(sqlKindDelete);
  designer.BuildSQL();
  designer.SQLDesign = false;
  EXPECT_EQ(designer.Tables().size(), 1u);
  EXPECT_EQ(designer.SQLText, FormatSQL("CREATE VIEW \"ADMIN\".V2 AS "));
}

TEST_F(BuilderTest, InsertingTablesTakesOnlyTheFirstInTheKindsOfOneTable) {
  // InsertTables returns how many tables it added. UPDATE takes only the first name, and after
  // that CanInsertTable turns false.
  EXPECT_EQ(designer.InsertTables({"EMP", "DEPT"}), 2);
  EXPECT_TRUE(designer.CanInsertTable());
  designer.ChooseSQLType(sqlKindUpdate);
  EXPECT_EQ(designer.InsertTables({"EMP", "DEPT", "EMP"}), 1);
  EXPECT_EQ(designer.Tables().size(), 1u);
  EXPECT_FALSE(designer.CanInsertTable());
  EXPECT_EQ(designer.InsertTables({"DEPT"}), 0);
  EXPECT_EQ(designer.SQLText, FormatSQL("UPDATE \"ADMIN\".EMP SET"));
}

// Derived tables run on the stand-in for their field names only.
TEST_F(BuilderTest, ADerivedTableOpensOnlyAQueryForItsColumnNames) {
  connection.Exec("INSERT INTO ADMIN.DEPT VALUES ('D1', 'ONE', 1)");
  struct Case {
    std::string text;
    NameList items;
  };
  // Items come from the query's field names, including a WITH query after a comment. When no query
  // runs or it fails, the box lists only "*".
  const Case cases[] = {
      {"(SELECT DNO, DNAME AS N FROM ADMIN.DEPT)", {"*", "DNO", "N"}},
      {"( -- note\n with W AS (SELECT X FROM ADMIN.DEPT) SELECT X FROM W )", {"*", "X"}},
      {"(DELETE FROM ADMIN.DEPT)", {"*"}},
      {"(SELECT X FROM ADMIN.DEPT; DELETE FROM ADMIN.DEPT)", {"*", "X"}},
      {"(SELECT NOSUCH FROM ADMIN.DEPT)", {"*"}},
      {"(SELECTED)", {"*"}},
  };
  symfoware::ClearStatementJournal();
  for (const Case& c : cases) {
    const TovSQLBuildTable& box = designer.InsertTable(c.text);
    EXPECT_EQ(ItemNames(box), c.items) << c.text;
    EXPECT_EQ(box.Schema, "");
    // The schema stays empty, and the reference is the trimmed text followed by the alias.
    EXPECT_EQ(box.Reference(), TrimBlanks(c.text) + " " + box.Alias);
  }
  // No DELETE ever reaches the journal, and DEPT still holds its one row, so nothing was run that
  // changes data.
  for (const symfoware::TJournalEntry& entry : symfoware::StatementJournal())
    EXPECT_EQ(UpperCase(entry.Statement).find("DELETE"), std::string::npos) << entry.Statement;
  TovSQLQuery rows(&connection.Module().Connection);
  rows.SetSQL("SELECT COUNT(*) FROM ADMIN.DEPT");
  rows.Open();
  EXPECT_EQ(rows.AsString(size_t{0}), "1");
}

}  // namespace
