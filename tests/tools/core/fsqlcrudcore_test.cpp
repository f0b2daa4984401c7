// The table-access matrix's rules: literals made alike, the statement kind,
// the chosen tables and the matrix of tables against traced statements.
#include "tools/core/fsqlcrudcore.h"

#include <gtest/gtest.h>

namespace {

// Number literals become 0 and decimals 0.0. A string loses its contents but keeps its quotes, so
// 'IT''S' becomes ''''. An unclosed string, comments, double-quoted names and digits that belong
// to a name stay as they are.
TEST(AccessMatrixRules, NormalisesLiteralsButKeepsNamesCommentsAndQuotedNames) {
  struct Case {
    const char* sql;
    const char* normalised;
  };
  const Case cases[] = {
      {"WHERE ID = 123 AND NAME = 'ABC'", "WHERE ID = 0 AND NAME = ''"},
      {"T1.C2 = 45", "T1.C2 = 0"},
      {"X = 1.5", "X = 0.0"},
      {"X = 'IT''S'", "X = ''''"},
      // Digits after any name character belong to the name.
      {"FROM S.SALES_2024 WHERE A$1 = 7 AND B#2 = 8", "FROM S.SALES_2024 WHERE A$1 = 0 AND B#2 = 0"},
      {"FROM S.売上2024 WHERE Ｘ1 = 12", "FROM S.売上2024 WHERE Ｘ1 = 0"},
      // A wide blank is no name character; wide text in a string goes with it.
      {"X =　12 AND Y = '日本''語'", "X =　0 AND Y = ''''"},
      {"SELECT 1 -- 2 'A'\nFROM T WHERE C = 3", "SELECT 0 -- 2 'A'\nFROM T WHERE C = 0"},
      {"SELECT /* 1 'A' */ 2 FROM T", "SELECT /* 1 'A' */ 0 FROM T"},
      {"SELECT \"COL 1\", 2 FROM \"T'1\"", "SELECT \"COL 1\", 0 FROM \"T'1\""},
      {"WHERE A = 42", "WHERE A = 0"},
      {"WHERE A = 'OPEN", "WHERE A = 'OPEN"},
      {"", ""},
  };
  // The output starts with longer text, which shows the whole old content is replaced rather than
  // appended to or left as a tail.
  std::string out = "a longer text left by the statement before";
  for (const Case& c : cases) {
    NormaliseLiterals(c.sql, out);
    EXPECT_EQ(out, c.normalised) << c.sql;
  }
}

// The kind is the first word in upper case, ending at the first non-letter, as in "SELECT*FROM
// S.T". A leading blank gives no kind, and so does the bare "SELECT*FROM". Only the four access
// kinds map to a TAccessKind; CREATE and SELECTED do not.
TEST(AccessMatrixRules, TakesTheKindFromTheFirstWord) {
  struct Case {
    const char* sql;
    const char* kind;
    std::optional<TAccessKind> access;
  };
  const Case cases[] = {
      {"SELECT*FROM S.T", "SELECT", TAccessKind::Select},
      {"select * from s.t", "SELECT", TAccessKind::Select},
      {"INSERT INTO S.T VALUES(1)", "INSERT", TAccessKind::Insert},
      {"update S.T SET A = 1", "UPDATE", TAccessKind::Update},
      {"DELETE FROM S.T", "DELETE", TAccessKind::Delete},
      {" SELECT * FROM S.T", "", std::nullopt},
      {"SELECT*FROM", "", std::nullopt},
      {"CREATE TABLE S.T (A INT)", "CREATE", std::nullopt},
      {"SELECTED A FROM S.T", "SELECTED", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatementKind(c.sql), c.kind) << c.sql;
    EXPECT_EQ(AccessKindOf(c.sql), c.access) << c.sql;
  }
}

// A ticked "*" selects every other name, whatever its tick, trimmed and in upper case. Without it,
// only the ticked names are chosen.
TEST(AccessMatrixRules, ATickedStarChoosesEveryTable) {
  EXPECT_EQ(ChosenTables({{"*", true}, {" emp ", false}, {"DEPT", true}}), (std::vector<std::string>{"EMP", "DEPT"}));
  EXPECT_EQ(ChosenTables({{"*", false}, {"EMP", false}, {"DEPT", true}}), (std::vector<std::string>{"DEPT"}));
  EXPECT_TRUE(NoTableTicked({{"*", false}, {"EMP", false}}));
  EXPECT_FALSE(NoTableTicked({{"*", true}}));
}

// Each row holds the table, the marks for insert, select, update and delete, and the SQL. A read
// is marked "*" when the statement's index flag is set and "F" when it is not. A table needs the
// schema prefix, matches by substring, and a statement already seen adds no rows.
TEST(AccessMatrixRules, BuildsOneRowPerTableAndDistinctStatement) {
  const TAccessStatements statements = {
      {"SELECT * FROM EMP", false},                                  // no schema: no row
      {"SELECT * FROM S.EMPLOYEE WHERE A = 0", true},                // EMP matches by substring
      {"SELECT * FROM S.EMP, S.DEPT WHERE S.EMP.D = S.DEPT.D", false},  // two tables, two rows
      {"INSERT INTO S.EMP VALUES(0)", false},
      {"UPDATE S.EMP SET A = 0", false},
      {"DELETE FROM S.DEPT", false},
      {"INSERT INTO S.EMP VALUES(0)", false},  // seen already
      {"CREATE INDEX S.EMP_I ON S.EMP (A)", false},
  };
  const std::vector<TAccessRow> expected = {
      {"EMP", "", "*", "", "", "SELECT * FROM S.EMPLOYEE WHERE A = 0"},
      {"EMP", "", "F", "", "", "SELECT * FROM S.EMP, S.DEPT WHERE S.EMP.D = S.DEPT.D"},
      {"EMP", "*", "", "", "", "INSERT INTO S.EMP VALUES(0)"},
      {"EMP", "", "", "*", "", "UPDATE S.EMP SET A = 0"},
      {"DEPT", "", "F", "", "", "SELECT * FROM S.EMP, S.DEPT WHERE S.EMP.D = S.DEPT.D"},
      {"DEPT", "", "", "", "*", "DELETE FROM S.DEPT"},
  };
  EXPECT_EQ(BuildAccessMatrix("S", {"EMP", "DEPT"}, statements), expected);
  // When no statement names the schema, the matrix is empty.
  EXPECT_TRUE(BuildAccessMatrix("X", {"EMP"}, statements).empty());
}

// A writing statement marks its kind for the table it writes; the other
// tables it names are read, with the index mark of its record.
TEST(AccessMatrixRules, TablesAWritingStatementOnlyNamesAreRead) {
  // The double blanks in the second INSERT still find X as the written table. DELETE without FROM
  // still marks ORDERS as deleted.
  const TAccessStatements statements = {
      {"INSERT INTO SALES.X SELECT * FROM SALES.ORDERS", false},
      {"INSERT  INTO  SALES.X(A) SELECT A FROM SALES.ORDERS WHERE B = 0", true},
      {"UPDATE SALES.X SET A = (SELECT MAX(A) FROM SALES.ORDERS)", true},
      {"DELETE FROM SALES.X WHERE A IN (SELECT A FROM SALES.ORDERS)", false},
      {"DELETE SALES.ORDERS WHERE A = 0", false},
  };
  const std::vector<TAccessRow> expected = {
      {"X", "*", "", "", "", "INSERT INTO SALES.X SELECT * FROM SALES.ORDERS"},
      {"X", "*", "", "", "", "INSERT  INTO  SALES.X(A) SELECT A FROM SALES.ORDERS WHERE B = 0"},
      {"X", "", "", "*", "", "UPDATE SALES.X SET A = (SELECT MAX(A) FROM SALES.ORDERS)"},
      {"X", "", "", "", "*", "DELETE FROM SALES.X WHERE A IN (SELECT A FROM SALES.ORDERS)"},
      {"ORDERS", "", "F", "", "", "INSERT INTO SALES.X SELECT * FROM SALES.ORDERS"},
      {"ORDERS", "", "*", "", "", "INSERT  INTO  SALES.X(A) SELECT A FROM SALES.ORDERS WHERE B = 0"},
      {"ORDERS", "", "*", "", "", "UPDATE SALES.X SET A = (SELECT MAX(A) FROM SALES.ORDERS)"},
      {"ORDERS", "", "F", "", "", "DELETE FROM SALES.X WHERE A IN (SELECT A FROM SALES.ORDERS)"},
      {"ORDERS", "", "", "", "*", "DELETE SALES.ORDERS WHERE A = 0"},
  };
  EXPECT_EQ(BuildAccessMatrix("SALES", {"X", "ORDERS"}, statements), expected);
}

// A copy whose name begins with the table's is another table: the table it
// is filled from is only read.
TEST(AccessMatrixRules, ACopyNamedAfterTheTableItReadsDoesNotWriteIt) {
  // The table name ends at '_' or '$' only as part of a longer name; "SALES.BIG(A)" still names
  // BIG, because '(' ends the name.
  const TAccessStatements statements = {
      {"INSERT INTO SALES.BIG_1212130524 SELECT * FROM SALES.BIG", false},
      {"UPDATE SALES.BIG$2 SET A = (SELECT MAX(A) FROM SALES.BIG)", false},
      {"DELETE FROM SALES.BIG(A) WHERE A = 0", false},
  };
  const std::vector<TAccessRow> expected = {
      {"BIG", "", "F", "", "", "INSERT INTO SALES.BIG_1212130524 SELECT * FROM SALES.BIG"},
      {"BIG", "", "F", "", "", "UPDATE SALES.BIG$2 SET A = (SELECT MAX(A) FROM SALES.BIG)"},
      {"BIG", "", "", "", "*", "DELETE FROM SALES.BIG(A) WHERE A = 0"},
      {"BIG_1212130524", "*", "", "", "", "INSERT INTO SALES.BIG_1212130524 SELECT * FROM SALES.BIG"},
  };
  // BIG_1212130524 gets only the INSERT row, since no other statement contains its name.
  EXPECT_EQ(BuildAccessMatrix("SALES", {"BIG", "BIG_1212130524"}, statements), expected);
}

}  // namespace

namespace {

// Statements come out in upper case, literals included. An "index dso name" line sets the index
// flag only between a record's marker and its end. A record without an end line closes at the next
// marker, and a record with no time line is dropped.
TEST(AccessMatrixRules, ReadsTheRecordsTheMatrixShows) {
  const std::vector<std::string> lines = {
      "header",
      "  SQL statement :",  // an indented marker is found
      "select * from s.t ",
      "where a = 1",
      "Total Time   : 00:00:01(250)",
      "index dso name : T_IX",
      "SQL TRACE END",
      "SQL statement :",
      "CREATE TABLE S.X (A INT)",  // another kind: passed over
      "Total Time   : 00:00:00(001)",
      "SQL TRACE END",
      "SQL statement :",
      "SELECT A FROM S.T WHERE B = 'x'",
      "Total Time   : 00:00:00(002)",
      "SQL TRACE END",
      "index dso name : after the end",
      "SQL statement :",
      "UPDATE S.T SET A = 2",
      "Total Time   : 00:00:00(003)",
      "SQL TRACE END",
      "SQL statement :",
      "INSERT INTO S.X SELECT * FROM S.T",
      "Total Time   : 00:00:00(004)",
      "    index dso name T_IX",
      "SQL TRACE END",
      "SQL statement :",
      "INSERT INTO S.X VALUES (1)",  // its record ends at the next one
      "Total Time   : 00:00:00(005)",
      "SQL statement :",
      "select * from s.t where a = 1",  // read again: folded
      "Total Time   : 00:00:00(006)",
      "SQL TRACE END",
      "SQL statement :",
      "SELECT A FROM S.T WHERE B = 'y'",
      "Total Time   : 00:00:00(007)",
      "    index dso name T_IX",
      "SQL TRACE END",
      "SQL statement :",
      "DELETE FROM S.T",  // cut short: no Total Time
  };
  TAccessStatements plain;
  // Without normalising, only the exact repeat of the first SELECT folds, which leaves six
  // statements.
  ParseAccessRecords(lines, false, plain);
  ASSERT_EQ(plain.Size(), 6u);
  EXPECT_EQ(plain[0].SQL, "SELECT * FROM S.T WHERE A = 1");
  EXPECT_TRUE(plain[0].Index);
  EXPECT_EQ(plain[1].SQL, "SELECT A FROM S.T WHERE B = 'X'");
  EXPECT_FALSE(plain[1].Index);
  EXPECT_EQ(plain[2].SQL, "UPDATE S.T SET A = 2");
  EXPECT_EQ(plain[3].SQL, "INSERT INTO S.X SELECT * FROM S.T");
  EXPECT_TRUE(plain[3].Index);
  EXPECT_EQ(plain[4].SQL, "INSERT INTO S.X VALUES (1)");
  EXPECT_FALSE(plain[4].Index);
  EXPECT_EQ(plain[5].SQL, "SELECT A FROM S.T WHERE B = 'Y'");
  TAccessStatements normalised;
  ParseAccessRecords(lines, true, normalised);
  ASSERT_EQ(normalised.Size(), 5u) << "the two SELECTs on B differ only in their literal";
  EXPECT_EQ(normalised[0].SQL, "SELECT * FROM S.T WHERE A = 0");
  EXPECT_EQ(normalised[1].SQL, "SELECT A FROM S.T WHERE B = ''");
  // The 'x' record comes first and has no index line, so the merged statement has no mark, even
  // though the 'y' record has one.
  EXPECT_FALSE(normalised[1].Index) << "the first record of a text gives its mark";
}

}  // namespace
