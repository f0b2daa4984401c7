/*
 * Tests for the SQL builder's designer, run against the fixture's connection with EMP and DEPT in
 * the ADMIN schema. Build cases sit in one static table that two tests replay. One test compares
 * the built SQLText with the case's lines after formatting; the other parses that text in a second
 * designer and rebuilds it. The parse tests go from text to boxes, joins and grid rows, and check
 * that refused text leaves the designer empty with its text untouched. Tests that run queries
 * compare the rows found before and after a rebuild, so a rebuild must keep the statement's
 * meaning as well as its form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "app/core/ovformat.h"
#include "sqlwork/core/ovsqlbldmodel.h"
#include "sqlwork/core/ovsqlbld.h"
#include "tests/sqlwork/core/sqlbld_fixture.h"

namespace {

using testing_sqlbld::BuilderTest;
using Lines = std::vector<std::string>;
using Rows = std::vector<TBuildRow>;

// Expected statements are written as plain lines and passed through the same join-and-format step
// as the built text, so a change in the formatter's layout does not break every case.
std::string Formatted(const Lines& lines) { return FormatSQL(JoinSQLLines(lines)); }

// Sort words and positions typed into several rows before the statement is
// rewritten (each rewrite numbers the positions afresh).
struct SortCells {
  // Grid row of the cell; data rows start at 1, as DataRows shows by reading from row 1.
  int row;
  // An empty word or position leaves that cell as it is, so a row can get only a sort word or only
  // a position.
  std::string word, position;
};
// The braces matter: the busy guard's scope ends before BuildSQL runs, so all the typed positions
// are in the grid when the one rewrite numbers them. In the renumbering test, positions 10 and 2
// and a DESC with no position become SAL 1, ENO 2, DEPT 3. That is numeric order, with unnumbered
// sorts after them, and a row that has a position but no word gets kAscending.
void TypeSorts(TovSQLDesigner& d, const std::vector<SortCells>& cells) {
  {
    TBuildBusy busy(d.SQLDesign);
    for (const SortCells& c : cells) {
      if (!c.word.empty()) d.GridSetEditText(bcSort, c.row, c.word);
      if (!c.position.empty()) d.GridSetEditText(bcSortOrder, c.row, c.position);
    }
  }
  d.BuildSQL();
}

// A model as the user makes it, and the statement's lines before the
// formatter lays them out.
struct BuildCase {
  std::string name;
  // Takes the fixture as well as the designer, so a case can change connection state, as the
  // lower-case user case does.
  std::function<void(BuilderTest&, TovSQLDesigner&)> make;
  Lines lines;
};

class BuildTest : public BuilderTest {
 protected:
  // Each row is typed into whatever row is last at that moment, the empty row kept at the grid's
  // end (the trailing {} in the DataRows expectations).
  void Type(const Rows& rows) {
    for (const TBuildRow& row : rows) TypeRow(designer.RowCount() - 1, row);
  }
  static const std::vector<BuildCase>& Cases();
};

const std::vector<BuildCase>& BuildTest::Cases() {
  // Built once on first use and shared by both replaying tests; every case assumes an empty SELECT
  // builder and the ADMIN user.
  static const std::vector<BuildCase> cases = {
      {"grouped select",
       [](BuilderTest&, TovSQLDesigner& d) {
         d.InsertTable("EMP");
         d.AddColumns(*d.Tables()[0], {"ENO", "SAL", "DEPT"});
         // Grid rows 2 and 3 are SAL and DEPT, following the AddColumns order after ENO in row 1.
         d.GridSetEditText(bcGroup, 2, "SUM");
         d.GridSetEditText(bcAlias, 2, "TOTAL");
         // With show cleared and group by set, DEPT appears only in GROUP BY, not in the select
         // list.
         d.GridSetEditText(bcShow, 3, "");
         d.GridSetEditText(bcGroup, 3, kGroupBy);
       },
       {"SELECT", "  a.ENO,", "  SUM(a.SAL) TOTAL", "FROM", "  \"ADMIN\".EMP a", "GROUP BY a.DEPT"}},
      {"sort positions",
       [](BuilderTest&, TovSQLDesigner& d) {
         d.InsertTable("EMP");
         d.AddColumns(*d.Tables()[0], {"ENO", "SAL", "DEPT", "X"});
         // The alias makes ORDER BY name XX rather than a.X.
         d.GridSetEditText(bcAlias, 4, "XX");
         TypeSorts(d, {{1, "", "10"}, {2, "", "n2"}, {3, kDescending, ""}, {4, kAscending, ""}});
       },
       {"SELECT", "  a.ENO,", "  a.SAL,", "  a.DEPT,", "  a.X XX", "FROM", "  \"ADMIN\".EMP a",
        "ORDER BY a.SAL,a.ENO,a.DEPT DESC,XX"}},
      {"join with table 2 left",
       [](BuilderTest&, TovSQLDesigner& d) {
         TovSQLBuildTable& a = d.InsertTable("EMP");
         TovSQLBuildTable& b = d.InsertTable("DEPT");
         // Moving EMP to the right does not change the FROM order: the expected text still lists
         // EMP a before DEPT b.
         d.MoveTable(a, 400, 0);
         d.AddColumns(a, {"ENO"});
         d.GridSetEditText(bcCondition, 1, "> 10");
         // The expected a.DEPT = b.DNO shows that index 3 of EMP names DEPT and index 1 of DEPT
         // names DNO.
         d.DropJoin(a, 3, b, 1);
         // The operand order follows the call: b first gives b.X <= a.X. Join conditions are
         // written before the row conditions in WHERE.
         d.AddJoin(b, "X", a, "X", joLessEqual);
         d.BuildSQL();
       },
       {"SELECT", "  a.ENO", "FROM", "  \"ADMIN\".EMP a,", "  \"ADMIN\".DEPT b", "WHERE", "  a.DEPT = b.DNO AND ",
        "  b.X <= a.X AND ", "  a.ENO > 10"}},
      {"group by and having",
       [](BuilderTest&, TovSQLDesigner& d) {
         d.InsertTable("EMP");
         d.AddColumns(*d.Tables()[0], {"DEPT"});
         d.GridSetEditText(bcGroup, 1, kGroupBy);
         // A condition on a group-by row lands in HAVING, not WHERE, as the expected lines show.
         d.GridSetEditText(bcCondition, 1, "<> 'D9'");
         // Typing an expression into the empty row 2 makes a second data row with no table column.
         d.GridSetEditText(bcExpression, 2, "COUNT(a.ENO)");
         d.GridSetEditText(bcShow, 2, "");
         d.GridSetEditText(bcGroup, 2, kHaving);
         d.GridSetEditText(bcCondition, 2, "> 1");
       },
       {"SELECT", "  a.DEPT", "FROM", "  \"ADMIN\".EMP a", "GROUP BY a.DEPT", "HAVING", "  a.DEPT <> 'D9' AND ",
        "  COUNT(a.ENO) > 1"}},
      {"insert",
       [](BuilderTest&, TovSQLDesigner& d) {
         d.ChooseSQLType(sqlKindInsert);
         d.InsertTable("EMP");
         d.AddColumns(*d.Tables()[0], {"ENO", "SAL", "DEPT"});
         // In an INSERT the alias cell holds the value; DEPT has none and is left out of both the
         // column list and VALUES.
         d.GridSetEditText(bcAlias, 1, "1");
         d.GridSetEditText(bcAlias, 2, "100");
       },
       {"INSERT INTO \"ADMIN\".EMP", "  (ENO, SAL)", "  VALUES(1, 100)"}},
      {"update",
       [](BuilderTest&, TovSQLDesigner& d) {
         d.ChooseSQLType(sqlKindUpdate);
         d.InsertTable("EMP");
         d.AddColumns(*d.Tables()[0], {"SAL", "ENO"});
         // In an UPDATE the alias is the new value. ENO has only a condition, so it goes to WHERE
         // and not SET, and no table prefix is written.
         d.GridSetEditText(bcAlias, 1, "SAL * 2");
         d.GridSetEditText(bcCondition, 2, "= 1");
       },
       {"UPDATE \"ADMIN\".EMP SET", "  SAL = SAL * 2", "WHERE", "  ENO = 1"}},
      {"delete with an alias",
       [](BuilderTest&, TovSQLDesigner& d) {
         d.ChooseSQLType(sqlKindDelete);
         // A DELETE keeps a table alias the user set: e appears both after the table and in the
         // condition.
         d.SetAlias(d.InsertTable("EMP"), "e");
         d.AddColumns(*d.Tables()[0], {"DEPT"});
         d.GridSetEditText(bcCondition, 1, "IS NULL");
       },
       {"DELETE FROM \"ADMIN\".EMP e", "WHERE", "  e.DEPT IS NULL"}},
      {"derived table",
       [](BuilderTest&, TovSQLDesigner& d) {
         // Parenthesised text is taken as the table's caption as written, with no schema added.
         d.InsertTable("(SELECT DNO FROM ADMIN.DEPT)");
         d.AddColumns(*d.Tables()[0], {"DNO"});
       },
       {"SELECT", "  a.DNO", "FROM", "  (SELECT DNO FROM ADMIN.DEPT) a"}},
      {"view of a lower-case user",
       [](BuilderTest& t, TovSQLDesigner& d) {
         // The view's schema follows the login user's name as typed, lower case and quoted, while
         // the table keeps the ADMIN schema.
         t.connection.Module().Connection.UserName = "admin";
         d.InsertTable("DEPT");
         d.AddColumns(*d.Tables()[0], {"DNO"});
         // The type is chosen after the model is made; the model survives the change.
         d.ChooseSQLType(sqlKindCreateView, "V");
       },
       {"CREATE VIEW \"admin\".V AS ", "SELECT", "  a.DNO", "FROM", "  \"ADMIN\".DEPT a"}},
  };
  return cases;
}

TEST_F(BuildTest, WritesTheStatementOfEachKind) {
  for (const BuildCase& c : Cases()) {
    designer.ChooseSQLType(sqlKindInsert);  // empties the builder
    // Every case starts as SELECT; switching to insert first is what empties the builder.
    designer.ChooseSQLType(sqlKindSelect);
    // Restored on each pass because the view case changes the user name.
    connection.Module().Connection.UserName = testing_sqlbld::kUser;
    c.make(*this, designer);
    EXPECT_EQ(designer.SQLText, Formatted(c.lines)) << c.name;
    // Built text counts as unedited: LastSQL equals it and TextChanged is false.
    EXPECT_EQ(designer.LastSQL(), designer.SQLText) << c.name;
    EXPECT_FALSE(designer.TextChanged()) << c.name;
  }
}

TEST_F(BuildTest, SortPositionsAreRenumberedInStatementOrder) {
  designer.InsertTable("EMP");
  designer.AddColumns(*designer.Tables()[0], {"ENO", "SAL", "DEPT", "X"});
  TypeSorts(designer, {{1, "", "10"}, {2, "", "2"}, {3, kDescending, ""}});
  const Rows sorts = {{"a.ENO", "", "1", kAscending, "2", "", ""},
                      {"a.SAL", "", "1", kAscending, "1", "", ""},
                      {"a.DEPT", "", "1", kDescending, "3", "", ""},
                      {"a.X", "", "1", "", "", "", ""},
                      {}};
  EXPECT_EQ(DataRows(), sorts);
}

TEST_F(BuildTest, ParsedTextBuildsTheSameTextAgain) {
  for (const BuildCase& c : Cases()) {
    designer.ChooseSQLType(sqlKindInsert);
    designer.ChooseSQLType(sqlKindSelect);
    connection.Module().Connection.UserName = testing_sqlbld::kUser;
    c.make(*this, designer);
    const std::string built = designer.SQLText;
    // A fresh designer on the same connection, so nothing of the built model carries over into the
    // parse.
    TovSQLDesigner reader(&connection);
    reader.SQLText = built;
    ASSERT_EQ(reader.ParseSQL(), TParseResult::Parsed) << c.name;
    // The kind must survive the round trip too, for instance CREATE VIEW parses back as a view.
    EXPECT_EQ(reader.SQLType(), designer.SQLType()) << c.name;
    reader.BuildSQL();
    EXPECT_EQ(reader.SQLText, built) << c.name;
  }
}

struct ParseCase {
  std::string text;
  std::vector<std::string> tables;  // caption and alias
  std::vector<std::string> joins;   // Table1.Column1 label Table2.Column2
  Rows rows;                        // data rows without the empty last row
};

// Each join becomes "table.column label table.column"; in these cases GetName yields the alias
// letters, as in a.DEPT = b.DNO.
std::vector<std::string> Joins(const TovSQLDesigner& d) {
  std::vector<std::string> joins;
  for (const auto& j : d.Joins())
    joins.push_back(j->Table1->GetName() + "." + j->Column1 + " " + j->Label() + " " + j->Table2->GetName() + "." +
                    j->Column2);
  return joins;
}

std::vector<std::string> Boxes(const TovSQLDesigner& d) {
  std::vector<std::string> boxes;
  // Caption plus alias; an unqualified table in the text gets the login schema, so EMP a reads
  // back as "ADMIN.EMP a".
  for (const auto& b : d.Tables()) boxes.push_back(b->Caption() + " " + b->Alias);
  return boxes;
}

TEST_F(BuilderTest, ParseReadsSelectTextIntoBoxesJoinsAndRows) {
  // The cases cover these readings: the (+) marker is read as a plain join, and BETWEEN stays
  // whole. A condition naming the absent table b stays on the a.ENO row together with its OR.
  // ORDER BY N sorts the aliased COUNT row first. HAVING COUNT(*) gets its own row with an empty
  // expression.
  const ParseCase cases[] = {
      {"SELECT a.X FROM EMP a, DEPT b WHERE a.X = b.X (+) AND a.SAL BETWEEN 1 AND 5",
       {"ADMIN.EMP a", "ADMIN.DEPT b"},
       {"a.X = b.X"},
       {{"a.X", "", "1", "", "", "", ""}, {"a.SAL", "", "", "", "", "", "BETWEEN 1 AND 5"}}},
      {"SELECT COUNT(a.ENO), (a.SAL) FROM EMP a",
       {"ADMIN.EMP a"},
       {},
       {{"a.ENO", "", "1", "", "", "COUNT", ""}, {"a.SAL", "", "1", "", "", "", ""}}},
      {"SELECT a.DEPT, COUNT(*) N FROM EMP a WHERE a.SAL > 10 AND a.DEPT LIKE 'D%' AND a.ENO <> b.DNO OR 1 = 1 "
       "GROUP BY a.DEPT, a.X HAVING COUNT(*) > 1 AND a.DEPT <> 'D9' ORDER BY N DESC, a.DEPT, a.ENO",
       {"ADMIN.EMP a"},
       {},
       {{"a.DEPT", "", "1", kAscending, "2", kGroupBy, "LIKE 'D%'"},
        {"*", "N", "1", kDescending, "1", "COUNT", ""},
        {"a.X", "", "", "", "", kGroupBy, ""},
        {"a.SAL", "", "", "", "", "", "> 10"},
        {"a.ENO", "", "", kAscending, "3", "", "<> b.DNO OR 1 = 1"},
        {"", "", "", "", "", kHaving, "COUNT (*) > 1"},
        {"a.DEPT", "", "", "", "", kHaving, "<> 'D9'"}}},
      {"SELECT a.DNO FROM (SELECT DNO FROM ADMIN.DEPT) a, ADMIN.EMP b WHERE b.DEPT = a.DNO",
       {"(SELECT DNO FROM ADMIN.DEPT) a", "ADMIN.EMP b"},
       {"b.DEPT = a.DNO"},
       {{"a.DNO", "", "1", "", "", "", ""}}},
  };
  for (const ParseCase& c : cases) {
    designer.SQLText = c.text;
    ASSERT_EQ(designer.ParseSQL(), TParseResult::Parsed) << c.text;
    EXPECT_EQ(Boxes(designer), c.tables) << c.text;
    EXPECT_EQ(Joins(designer), c.joins) << c.text;
    Rows rows = c.rows;
    // The grid always ends with one empty row.
    rows.emplace_back();
    EXPECT_EQ(DataRows(), rows) << c.text;
    EXPECT_EQ(designer.SQLText, c.text);
    EXPECT_EQ(designer.LastSQL(), c.text);
    // Parsing the same text again returns Unchanged because it equals LastSQL.
    EXPECT_EQ(designer.ParseSQL(), TParseResult::Unchanged);
  }
}

TEST_F(BuilderTest, ParseTakesCreateViewWithItsName) {
  // Only the first statement is read: the trailing comment and the text after ";" are ignored.
  designer.SQLText = "CREATE VIEW V9 AS SELECT a.ENO FROM EMP a -- the staff\n; SELECT 1";
  ASSERT_EQ(designer.ParseSQL(), TParseResult::Parsed);
  EXPECT_EQ(designer.SQLType(), sqlKindCreateView);
  EXPECT_EQ(designer.ViewName, "V9");
  EXPECT_EQ(Boxes(designer), (std::vector<std::string>{"ADMIN.EMP a"}));
  EXPECT_EQ(designer.Cell(bcExpression, 1), "a.ENO");
}

TEST_F(BuilderTest, TextThatCannotBeShownLeavesTheBuilderEmpty) {
  // A text with only comments parses but yields nothing. The other two texts are malformed or not
  // a kind the builder has, and so are Unreadable.
  const std::string texts[] = {"-- only a note\n/* and a block */", "SELECT FROM WHERE (", "DROP TABLE EMP"};
  for (const std::string& text : texts) {
    designer.ChooseSQLType(sqlKindCreateView, "V");
    designer.InsertTable("EMP");
    designer.AddColumns(*designer.Tables()[0], {"ENO"});
    designer.SQLText = text;
    const bool commentOnly = text.starts_with("--");
    EXPECT_EQ(designer.ParseSQL(), commentOnly ? TParseResult::Parsed : TParseResult::Unreadable) << text;
    EXPECT_TRUE(designer.Tables().empty()) << text;
    // Two rows are the header and the empty data row, left by emptying the builder.
    EXPECT_EQ(designer.RowCount(), 2) << text;
    // The statement kind chosen before the parse is kept after the failure.
    EXPECT_EQ(designer.SQLType(), sqlKindCreateView) << text;
    EXPECT_EQ(designer.SQLText, text);
    EXPECT_FALSE(designer.TextChanged());
    EXPECT_FALSE(designer.SQLDesign);
  }
}

// Statements the builder would show as something else are refused as it
// refuses what it cannot read: the builder empty, the text untouched.
TEST_F(BuilderTest, JoinsDistinctAndRunTogetherKeywordsAreNotShown) {
  const std::string texts[] = {
      "SELECT a.ENO FROM ADMIN.EMP a LEFT OUTER JOIN ADMIN.DEPT b ON a.DEPT = b.DNO",
      "SELECT a.ENO FROM ADMIN.EMP a right join ADMIN.DEPT b ON a.DEPT = b.DNO",
      "SELECT a.ENO FROM ADMIN.EMP a FULL OUTER JOIN ADMIN.DEPT b ON a.DEPT = b.DNO",
      "SELECT a.ENO FROM ADMIN.EMP a INNER JOIN ADMIN.DEPT b ON a.DEPT = b.DNO",
      "SELECT a.ENO FROM ADMIN.EMP a CROSS JOIN ADMIN.DEPT b",
      "SELECT a.ENO FROM ADMIN.EMP a NATURAL JOIN ADMIN.DEPT b",
      "SELECT DISTINCT a.DEPT FROM ADMIN.EMP a",
      "SELECT ALL a.DEPT FROM ADMIN.EMP a",
      "CREATE VIEW V AS SELECT a.ENO AS N FROM ADMIN.EMP a",
      "SELECTBY FROM ADMIN.EMP",
  };
  for (const std::string& text : texts) {
    designer.SQLText = text;
    EXPECT_EQ(designer.ParseSQL(), TParseResult::Unreadable) << text;
    EXPECT_TRUE(designer.Tables().empty()) << text;
    EXPECT_EQ(designer.RowCount(), 2) << text;
    EXPECT_EQ(designer.SQLText, text);
  }
  // A join word inside a literal or a quoted name is no join; DISTINCT in a
  // function and AS inside parentheses are read as before.
  for (const std::string text : {"SELECT a.ENO FROM ADMIN.EMP a WHERE a.DEPT = 'LEFT JOIN'",
                                 "SELECT COUNT(DISTINCT a.DEPT) FROM ADMIN.EMP a",
                                 "CREATE VIEW V AS SELECT CAST(a.ENO AS CHAR(9)) FROM ADMIN.EMP a"}) {
    designer.SQLText = text;
    EXPECT_EQ(designer.ParseSQL(), TParseResult::Parsed) << text;
  }
}

TEST_F(BuilderTest, AsIsReadAsTheWordItIs) {
  // AS is optional and case-insensitive before both column and table aliases.
  designer.SQLText = "SELECT a.ENO AS N, a.SAL as S FROM ADMIN.EMP AS a";
  ASSERT_EQ(designer.ParseSQL(), TParseResult::Parsed);
  EXPECT_EQ(Boxes(designer), (std::vector<std::string>{"ADMIN.EMP a"}));
  EXPECT_EQ(DataRows(), (Rows{{"a.ENO", "N", "1", "", "", "", ""}, {"a.SAL", "S", "1", "", "", "", ""}, {}}));
}

// Rows of a query on the stand-in, each row's fields joined by "|".
std::vector<std::string> QueryRows(testing_sqlbld::RecordingConnection& connection, const std::string& sql) {
  // OpenSQL hands back the connection's one query object, closed and reopened per call, so its
  // rows must be read before the next OpenSQL.
  TovSQLQuery& q = connection.OpenSQL(sql);
  std::vector<std::string> rows;
  for (; !q.Eof(); q.Next()) {
    std::string row;
    for (size_t f = 0; f < q.Fields().size(); ++f) row += q.AsString(f) + "|";
    rows.push_back(row);
  }
  // Sorted so that differences in row order between the texts do not matter.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Literals with doubled quotes or over two lines come back exactly as
// written, and the rebuilt statement finds the same rows.
TEST_F(BuilderTest, LiteralsComeBackAsWrittenAndFindTheSameRows) {
  connection.Exec("CREATE TABLE ADMIN.NOTE (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20))");
  // Five distinct values; the HAVING case excludes one of them, which leaves the expected 4 rows.
  const char* notes[] = {"'it''s'", "''''", "'x\r\ny'", "'x y'", "'plain'"};
  for (size_t i = 0; i < std::size(notes); ++i)
    connection.Exec("INSERT INTO ADMIN.NOTE VALUES (" + std::to_string(i + 1) + ", " + notes[i] + ")");
  const struct {
    std::string text;
    std::vector<std::string> literals;
    size_t rows;
  } cases[] = {
      {"SELECT a.ID FROM ADMIN.NOTE a WHERE a.TXT = 'it''s'", {"'it''s'"}, 1},
      {"SELECT a.ID FROM ADMIN.NOTE a WHERE a.TXT = ''''", {"''''"}, 1},
      {"SELECT a.ID FROM ADMIN.NOTE a WHERE a.TXT = 'x\r\ny'", {"'x\r\ny'"}, 1},
      {"SELECT a.ID FROM ADMIN.NOTE a WHERE a.TXT IN ('it''s', 'x\r\ny')", {"'it''s'", "'x\r\ny'"}, 2},
      {"SELECT a.TXT FROM ADMIN.NOTE a GROUP BY a.TXT HAVING a.TXT <> 'it''s'", {"'it''s'"}, 4},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> before = QueryRows(connection, c.text);
    EXPECT_EQ(before.size(), c.rows) << c.text;
    designer.SQLText = c.text;
    ASSERT_EQ(designer.ParseSQL(), TParseResult::Parsed) << c.text;
    designer.BuildSQL();
    const std::string rebuilt = designer.SQLText;
    // Finding each literal byte for byte checks that doubled quotes and CR LF inside literals pass
    // through the parse and the rebuild unchanged.
    for (const std::string& literal : c.literals) EXPECT_NE(rebuilt.find(literal), std::string::npos) << rebuilt;
    EXPECT_EQ(QueryRows(connection, rebuilt), before) << rebuilt;
    // Read once more, the statement is built the same again.
    designer.SQLText = rebuilt + " ";
    ASSERT_EQ(designer.ParseSQL(), TParseResult::Parsed) << rebuilt;
    designer.BuildSQL();
    EXPECT_EQ(designer.SQLText, rebuilt);
  }
}

// A table name and its correlation name stay apart whatever quotes either
// has: the statement is built with both as written, finds the same rows,
// and reads back into the same boxes.
TEST_F(BuilderTest, QuotedTablesAndCorrelationNamesRoundTrip) {
  for (const char* row : {"1, 5, 'D1', 1", "2, 20, 'D2', 2"})
    connection.Exec(std::string("INSERT INTO ADMIN.EMP VALUES (") + row + ")");
  const struct {
    std::string text;
    std::vector<std::string> boxes;  // caption and alias
    std::string built;
  } cases[] = {
      {"SELECT a.ENO FROM \"ADMIN\".\"EMP\" \"a\"", {"\"ADMIN\".\"EMP\" \"a\""},
       "SELECT A.ENO\r\n  FROM \"ADMIN\".\"EMP\" \"a\""},
      {"SELECT a.ENO FROM \"ADMIN\".\"EMP\" a", {"\"ADMIN\".\"EMP\" a"}, "SELECT A.ENO\r\n  FROM \"ADMIN\".\"EMP\" A"},
      {"SELECT a.ENO FROM ADMIN.EMP \"a\"", {"ADMIN.EMP \"a\""}, "SELECT A.ENO\r\n  FROM \"ADMIN\".EMP \"a\""},
      {"SELECT a.ENO \"No\" FROM ADMIN.EMP a", {"ADMIN.EMP a"}, "SELECT A.ENO \"No\"\r\n  FROM \"ADMIN\".EMP A"},
      {"SELECT a.ENO, b.DNAME FROM \"ADMIN\".\"EMP\" \"a\", ADMIN.\"DEPT\" \"b\" WHERE a.DEPT = b.DNO",
       {"\"ADMIN\".\"EMP\" \"a\"", "ADMIN.\"DEPT\" \"b\""},
       "SELECT A.ENO\r\n      ,B.DNAME\r\n  FROM \"ADMIN\".\"EMP\" \"a\"\r\n      ,\"ADMIN\".\"DEPT\" \"b\"\r\n"
       " WHERE \"a\".DEPT = \"b\".DNO"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> before = QueryRows(connection, c.text);
    designer.SQLText = c.text;
    ASSERT_EQ(designer.ParseSQL(), TParseResult::Parsed) << c.text;
    EXPECT_EQ(Boxes(designer), c.boxes) << c.text;
    designer.BuildSQL();
    EXPECT_EQ(designer.SQLText, c.built);
    EXPECT_EQ(QueryRows(connection, designer.SQLText), before) << designer.SQLText;
    TovSQLDesigner reader(&connection);
    reader.SQLText = designer.SQLText;
    ASSERT_EQ(reader.ParseSQL(), TParseResult::Parsed) << designer.SQLText;
    // Only the box count is compared, because the rebuilt text quotes differently from the
    // original.
    EXPECT_EQ(Boxes(reader).size(), c.boxes.size());
    reader.BuildSQL();
    EXPECT_EQ(reader.SQLText, c.built);
  }
}

// A plain JOIN is the inner join it is: its table joins the FROM list, its
// ON condition the WHERE condition by AND, and the statement built from it
// finds the rows its text found. A JOIN the builder cannot write so, and a
// statement keyword inside a literal or a quoted name, are refused.
TEST_F(BuilderTest, PlainJoinsAreReadAsInnerJoinsAndFindTheSameRows) {
  // One employee has a NULL department and DEPT holds a D4 with no employees, so an inner join
  // visibly drops rows.
  for (const char* row : {"1, 5, 'D1', 1", "2, 20, 'D1', 2", "3, 95, 'D2', 3", "4, 120, 'D3', 4", "5, 40, NULL, 5"})
    connection.Exec(std::string("INSERT INTO ADMIN.EMP VALUES (") + row + ")");
  for (const char* row : {"'D1', 'one', 1", "'D2', 'two', 2", "'D4', 'four', 4"})
    connection.Exec(std::string("INSERT INTO ADMIN.DEPT VALUES (") + row + ")");
  const struct {
    std::string text;
    std::vector<std::string> boxes;
    std::vector<std::string> joins;
  } cases[] = {
      {"SELECT a.ENO, b.DNAME FROM ADMIN.EMP a JOIN ADMIN.DEPT b ON a.DEPT = b.DNO WHERE a.SAL > 10",
       {"ADMIN.EMP a", "ADMIN.DEPT b"},
       {"a.DEPT = b.DNO"}},
      {"SELECT a.ENO, c.ENO FROM ADMIN.EMP a join ADMIN.DEPT b on a.DEPT = b.DNO\r\njoin ADMIN.EMP c on c.DEPT = b.DNO "
       "and c.ENO <> a.ENO",
       {"ADMIN.EMP a", "ADMIN.DEPT b", "ADMIN.EMP c"},
       {"a.DEPT = b.DNO", "c.DEPT = b.DNO", "c.ENO <> a.ENO"}},
      {"SELECT a.ENO FROM ADMIN.EMP a JOIN ADMIN.DEPT b ON a.DEPT = b.DNO OR a.SAL > 100 "
       "WHERE a.SAL < 10 OR a.SAL > 90 ORDER BY a.ENO",
       {"ADMIN.EMP a", "ADMIN.DEPT b"},
       {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> before = QueryRows(connection, c.text);
    // An empty result would make the comparison of rows pass trivially.
    ASSERT_FALSE(before.empty()) << c.text;
    designer.SQLText = c.text;
    ASSERT_EQ(designer.ParseSQL(), TParseResult::Parsed) << c.text;
    EXPECT_EQ(Boxes(designer), c.boxes) << c.text;
    EXPECT_EQ(Joins(designer), c.joins) << c.text;
    designer.BuildSQL();
    const std::string rebuilt = designer.SQLText;
    // The rebuilt text has no JOIN word at all: every join has become a FROM entry and a WHERE
    // condition.
    EXPECT_EQ(UpperCase(rebuilt).find("JOIN"), std::string::npos) << rebuilt;
    EXPECT_EQ(QueryRows(connection, rebuilt), before) << c.text << "\n=>\n" << rebuilt;
  }
  // These are refused: USING, a JOIN inside a subquery, text opening with an unclosed literal, and
  // SELECT written as a quoted name.
  for (const std::string text : {"SELECT a.ENO FROM ADMIN.EMP a JOIN ADMIN.DEPT b USING (X)",
                                 "SELECT a.ENO FROM ADMIN.EMP a WHERE a.ENO IN (SELECT c.ENO FROM ADMIN.EMP c "
                                 "JOIN ADMIN.DEPT d ON c.DEPT = d.DNO)",
                                 "'SELECT/* a.ENO */ FROM ADMIN.EMP a", "\"SELECT\" a.ENO FROM ADMIN.EMP a"}) {
    designer.SQLText = text;
    EXPECT_EQ(designer.ParseSQL(), TParseResult::Unreadable) << text;
    EXPECT_TRUE(designer.Tables().empty()) << text;
    EXPECT_EQ(designer.SQLText, text);
  }
}

TEST_F(BuilderTest, AnUnknownTableEndsTheParseWithItsMessage) {
  designer.SQLText = "SELECT a.ENO FROM EMP a, NOSUCH b";
  // The unknown table throws a runtime_error carrying kUnknownObject instead of returning a
  // result.
  try {
    designer.ParseSQL();
    ADD_FAILURE() << "parsed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), kUnknownObject);
  }
  // Both boxes remain, the unknown one included, but no grid rows are filled and the text counts
  // as unedited.
  EXPECT_EQ(Boxes(designer), (std::vector<std::string>{"ADMIN.EMP a", "ADMIN.NOSUCH b"}));
  EXPECT_EQ(designer.RowCount(), 2);
  EXPECT_FALSE(designer.TextChanged());
  EXPECT_FALSE(designer.SQLDesign);
}

TEST_F(BuilderTest, NothingIsReadOrWrittenWithoutAConnection) {
  TovSQLDesigner unbound;
  unbound.SQLText = "SELECT 1 FROM EMP";
  // With no connection the parse reports Unchanged and BuildSQL leaves the text alone, so the text
  // stays marked as changed.
  EXPECT_EQ(unbound.ParseSQL(), TParseResult::Unchanged);
  unbound.BuildSQL();
  EXPECT_EQ(unbound.SQLText, "SELECT 1 FROM EMP");
  EXPECT_TRUE(unbound.TextChanged());
}

}  // namespace
