// Statements as programs and scripts send them: the catalogue follows every
// program's CREATE and DROP, whichever rows SQLite uses again; a statement
// is what it is past the comments before it; unquoted names are read in
// upper case as the server reads them; foreign keys and the CHECKs ALTER
// TABLE adds hold on every session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "odbc_fixture.h"
#include "statements_fixture.h"
#include "session_script.h"
#include "standin/symfoware/session/keptruns.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace {

using testing_statements::Rows;
using testing_statements::Statements;
using testing_odbc::DirectQuery;
using testing_odbc::RunFailure;
using testing_odbc::SqliteQuery;
using testing_odbc::RunDdl;

const char kForeignKeyRefused[] = "JYP5020E";
const char kCheckRefused[] = "JYP5019E";

// Program A makes T8X, program B drops it, A makes it again, in every
// order and with a second table made or dropped between: SQLite gives the
// new table a row a drop freed, and the catalogue lists it each time with
// A's columns.
TEST_F(Statements, EachProgramsCreateIsCataloguedWhateverAnotherDroppedBefore) {
  const char* const kCreateA = "CREATE TABLE SALES.T8X (A1 INTEGER, A2 CHAR(2))";
  struct Step {
    char who;  // 'A' the parent, 'B' the child
    const char* sql;
  };
  const std::vector<std::vector<Step>> cases = {
      {{'A', kCreateA}, {'B', "DROP TABLE SALES.T8X"}, {'A', kCreateA}},
      {{'A', kCreateA}, {'A', "CREATE TABLE SALES.SECOND (S INTEGER)"}, {'B', "DROP TABLE SALES.T8X"}, {'A', kCreateA}},
      {{'B', "CREATE TABLE SALES.SECOND (S INTEGER)"},
       {'A', kCreateA},
       {'B', "DROP TABLE SALES.SECOND"},
       {'B', "DROP TABLE SALES.T8X"},
       {'A', kCreateA}},
      {{'B', "CREATE TABLE SALES.T8X (B1 INTEGER)"},
       {'A', "DROP TABLE SALES.T8X"},
       {'B', "CREATE TABLE SALES.SECOND (S INTEGER)"},
       {'A', kCreateA}},
      {{'A', kCreateA},
       {'B', "DROP TABLE SALES.T8X"},
       {'B', "CREATE TABLE SALES.SECOND (S INTEGER)"},
       {'B', "DROP TABLE SALES.SECOND"},
       {'A', kCreateA},
       {'B', "DROP TABLE SALES.T8X"},
       {'A', kCreateA}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<Step>& steps = cases[n];
    TChildSteps turns;
    ASSERT_TRUE(turns.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      auto b = Open();
      for (const Step& step : steps) {
        if (step.who != 'B') continue;
        if (!turns.AwaitParent()) ::_exit(1);
        const bool ran = RunFailure(*b, step.sql).empty();
        if (!turns.TellParent() || !ran) ::_exit(2);
      }
      ::_exit(0);
    }
    for (const Step& step : steps) {
      if (step.who == 'A') {
        EXPECT_EQ(RunFailure(*session_, step.sql), "") << step.sql;
      } else {
        ASSERT_TRUE(turns.TellChild());
        ASSERT_TRUE(turns.AwaitChild());
      }
    }
    EXPECT_TRUE(TChildSteps::EndedWell(child));
    Rows expected{{"LISTED", "T8X", "A1,A2"}, {"SQLITE", "T8X", ""}};
    if (!DirectQuery(*session_, "SELECT 1 FROM SALES.sqlite_master WHERE name = 'SECOND'").empty())
      expected = {
          {"LISTED", "SECOND", "S"}, {"LISTED", "T8X", "A1,A2"}, {"SQLITE", "SECOND", ""}, {"SQLITE", "T8X", ""}};
    EXPECT_EQ(Tables(), expected);
    for (const char* table : {"T8X", "SECOND"})
      if (!DirectQuery(*session_, std::string("SELECT 1 FROM SALES.sqlite_master WHERE name = '") + table + "'")
               .empty())
        RunDdl(*session_, std::string("DROP TABLE SALES.") + table);
  }
}

// A script's statements each begin with a comment: every kind is still
// the statement it is, and a table's constraints are its own.
TEST_F(Statements, AStatementIsWhatItIsPastTheCommentsBeforeIt) {
  const char* const prefixes[] = {"/* block\n   comment */ ", "-- line comment\n", "-- one\n/* two */\n  "};
  for (size_t n = 0; n < std::size(prefixes); ++n) {
    const std::string schema = "K" + std::to_string(n + 1);
    SCOPED_TRACE(schema);
    RunDdl(*session_, "CREATE SCHEMA " + schema);
    for (const std::string& sql : {
             "CREATE TABLE " + schema + ".A8 (X INTEGER)",
             "CREATE TABLE " + schema + ".B8 (X INTEGER, CHECK (X > 0))",
             "CREATE TABLE " + schema + ".P8 (K INTEGER NOT NULL PRIMARY KEY)",
             "CREATE TABLE " + schema + ".C8 (K INTEGER REFERENCES " + schema + ".P8)",
             "GRANT SELECT ON TABLE " + schema + ".A8 TO PUBLIC",
             "CREATE SEQUENCE " + schema + ".SQ8 START WITH 5",
             "ALTER TABLE " + schema + ".A8 COMMENT 'note'",
             "CREATE VIEW " + schema + ".V8 AS SELECT X FROM " + schema + ".A8",
         })
      EXPECT_EQ(RunFailure(*session_, prefixes[n] + sql), "") << sql;
    const auto query = [&](std::string sql) {
      for (size_t at = sql.find('?'); at != std::string::npos; at = sql.find('?', at))
        sql.replace(at, 1, "'" + schema + "'");
      return DirectQuery(*session_, sql);
    };
    EXPECT_EQ(query("SELECT T.TABLE_NAME, IFNULL(K.CONSTRAINT_TYPE, '') FROM RDBII_SYSTEM.RDBII_TABLE T "
                    "LEFT JOIN RDBII_SYSTEM.RDBII_CONSTRAINT K ON K.TABLE_CODE = T.TABLE_CODE "
                    "WHERE T.SCHEMA_NAME = ? ORDER BY 1, 2"),
              (Rows{{"A8", ""}, {"B8", "CK"}, {"C8", "FK"}, {"P8", "PK"}, {"V8", ""}}));
    EXPECT_EQ(query("SELECT T.TABLE_NAME, P.GRANTEE || ' ' || P.PRIVILEGE_TYPE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P "
                    "JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = P.TABLE_CODE WHERE T.SCHEMA_NAME = ? "
                    "AND P.GRANTEE = 'PUBLIC' UNION ALL SELECT SEQUENCE_NAME, START_WITH_VAL FROM "
                    "RDBII_SYSTEM.RDBII_SEQUENCE WHERE SCHEMA_NAME = ? UNION ALL SELECT T.TABLE_NAME, C.COMMENT_VALUE "
                    "FROM RDBII_SYSTEM.RDBII_COMMENT C JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE "
                    "WHERE T.SCHEMA_NAME = ?"),
              (Rows{{"A8", "PUBLIC SELECT"}, {"SQ8", "5"}, {"A8", "note"}}));
    // The CHECK holds on its own table only.
    EXPECT_EQ(RunFailure(*session_, "INSERT INTO " + schema + ".A8 VALUES (-1)"), "");
    EXPECT_NE(RunFailure(*session_, "INSERT INTO " + schema + ".B8 VALUES (-1)"), "");
  }
}

// An unquoted name is read as its capitals, character by character (a
// titlecase letter, a small roman numeral in a Japanese name), a quoted one
// as written: CREATE, SELECT and DROP of one spelling reach one object.
TEST_F(Statements, UnquotedNamesAreReadInUpperCaseEverywhere) {
  struct Case {
    const char* written;
    const char* read;
  };
  const Case names[] = {{"ǅ表", "Ǆ表"}, {"売上ⅱ", "売上Ⅱ"}, {"PLAIN", "PLAIN"}, {"lower_t", "LOWER_T"}};
  for (const Case& c : names) {
    const std::string written = c.written, read = c.read;
    SCOPED_TRACE(written);
    EXPECT_EQ(RunFailure(*session_, "create table sales." + written + " (col_" + written + " integer)"), "");
    EXPECT_EQ(RunFailure(*session_, "insert into sales." + written + " (col_" + written + ") values (7)"), "");
    EXPECT_EQ(DirectQuery(*session_,
                          "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN "
                          "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE WHERE T.TABLE_NAME = '" +
                              read + "'"),
              (Rows{{"COL_" + read}}));
    EXPECT_EQ(DirectQuery(*session_, session_->Rewrite("SELECT col_" + written + " FROM sales." + written)),
              (Rows{{"7"}}));
    EXPECT_EQ(RunFailure(*session_, "DROP TABLE SALES." + written), "");
    EXPECT_EQ(Tables(), Rows{});
  }

  // Two tables whose names differ in case alone: the bare name reaches the
  // capitals, the quoted one itself.
  RunDdl(*session_, "CREATE TABLE SALES.\"売上ⅱ\" (A INTEGER)");
  RunDdl(*session_, "CREATE TABLE SALES.売上ⅱ (B INTEGER)");
  RunDdl(*session_, "INSERT INTO SALES.売上ⅱ VALUES (2)");
  EXPECT_EQ(DirectQuery(*session_, session_->Rewrite("SELECT COUNT(*) FROM SALES.\"売上ⅱ\"")), (Rows{{"0"}}));
  RunDdl(*session_, "DROP TABLE SALES.売上ⅱ");
  EXPECT_EQ(Tables(), (Rows{{"LISTED", "売上ⅱ", "A"}, {"SQLITE", "売上ⅱ", ""}}));

  // Keys, references and CHECK conditions written in lower case.
  for (const char* sql : {"create table sales.ctry (code char(2) not null primary key)",
                          "create table sales.j1 (job_code varchar(5) check (job_code > '99999'), country char(2), "
                          "constraint fk_c foreign key (country) references sales.ctry (code))"})
    EXPECT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_EQ(DirectQuery(*session_,
                        "SELECT R.CONSTRAINT_NAME, R.REF_TABLE_NAME, R.REF_COLUMN_NAME FROM "
                        "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R UNION ALL SELECT '', CK.CHECK_CONDITION, '' FROM "
                        "RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT CK"),
            (Rows{{"FK_C", "CTRY", "CODE"}, {"", "JOB_CODE > '99999'", ""}}));
  EXPECT_NE(RunFailure(*session_, "insert into sales.j1 (job_code) values ('00001')"), "");
  EXPECT_EQ(RunFailure(*session_, "insert into sales.j1 (job_code) values ('A0001')"), "");
  // The lower-case foreign key holds: a country the parent lacks is refused.
  EXPECT_EQ(RunFailure(*session_, "insert into sales.ctry values ('jp')"), "");
  EXPECT_EQ(RunFailure(*session_, "insert into sales.j1 values ('A0002', 'jp')"), "");
  EXPECT_NE(RunFailure(*session_, "insert into sales.j1 values ('A0003', 'xx')").find(kForeignKeyRefused),
            std::string::npos);
}

// GRANT ALL [PRIVILEGES] grants what the object takes, and REVOKE ALL
// takes back what is held; ALTER TABLE adds foreign keys, checks and
// unique keys to the catalogue, a unique key kept by SQLite too.
TEST_F(Statements, GrantAllAndConstraintsAddedByAlterTableAreCatalogued) {
  for (const char* sql :
       {"CREATE TABLE SALES.P (K INTEGER NOT NULL PRIMARY KEY, U CHAR(2))",
        "CREATE TABLE SALES.C (N INTEGER, PK INTEGER, Q INTEGER)", "CREATE VIEW SALES.V AS SELECT K FROM SALES.P",
        "GRANT ALL PRIVILEGES ON TABLE SALES.P TO PUBLIC", "GRANT ALL ON TABLE SALES.V TO PUBLIC",
        "GRANT ALL ON SALES.C TO PUBLIC", "REVOKE ALL PRIVILEGES ON TABLE SALES.C FROM PUBLIC",
        "ALTER TABLE SALES.C ADD CONSTRAINT FK_P FOREIGN KEY (PK) REFERENCES SALES.P (K)",
        "ALTER TABLE SALES.C ADD CHECK (Q >= 0)", "ALTER TABLE SALES.P ADD UNIQUE (U)",
        "ALTER TABLE SALES.C ADD CONSTRAINT UQ UNIQUE (N, Q)"})
    EXPECT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_EQ(
      DirectQuery(*session_,
                  "SELECT T.TABLE_NAME, GROUP_CONCAT(P.PRIVILEGE_TYPE, ',') FROM (SELECT * FROM "
                  "RDBII_SYSTEM.RDBII_PRIVILEGES WHERE GRANTEE = 'PUBLIC' ORDER BY PRIVILEGE_TYPE) P JOIN "
                  "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = P.TABLE_CODE GROUP BY T.TABLE_NAME ORDER BY 1"),
      (Rows{{"P", "ALTER,DELETE,DROP,INDEX,INSERT,SELECT,TRIGGER,UPDATE"}, {"V", "DELETE,INSERT,SELECT,UPDATE"}}));
  EXPECT_EQ(DirectQuery(*session_,
                        "SELECT T.TABLE_NAME || ' ' || K.CONSTRAINT_TYPE, (SELECT GROUP_CONCAT(COLUMN_NAME, ',') FROM "
                        "(SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE U JOIN RDBII_SYSTEM.RDBII_COLUMN C "
                        "ON C.TABLE_CODE = U.TABLE_CODE AND C.COLUMN_CODE = U.COLUMN_CODE WHERE U.OBJECT_CODE = "
                        "K.CONSTRAINT_CODE ORDER BY U.ORDINAL_POSITION)) FROM RDBII_SYSTEM.RDBII_CONSTRAINT K JOIN "
                        "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = K.TABLE_CODE ORDER BY K.CONSTRAINT_CODE"),
            (Rows{{"P PK", "K"}, {"C FK", "PK"}, {"C CK", "Q"}, {"P UK", "U"}, {"C UK", "N,Q"}}));
  EXPECT_EQ(DirectQuery(*session_,
                        "SELECT R.CONSTRAINT_NAME, R.REF_TABLE_NAME, R.REF_COLUMN_NAME FROM "
                        "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R UNION ALL SELECT '', CK.CHECK_CONDITION, '' FROM "
                        "RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT CK"),
            (Rows{{"FK_P", "P", "K"}, {"", "Q >= 0", ""}}));
  RunDdl(*session_, "INSERT INTO SALES.P VALUES (1, 'a')");
  EXPECT_NE(RunFailure(*session_, "INSERT INTO SALES.P VALUES (2, 'a')"), "");
  // What cannot be added is refused and adds nothing.
  for (const char* refused : {"ALTER TABLE SALES.C ADD FOREIGN KEY (NOPE) REFERENCES SALES.P",
                              "ALTER TABLE SALES.C ADD UNIQUE (NOPE)", "REVOKE ALL ON TABLE SALES.C FROM PUBLIC"})
    EXPECT_NE(RunFailure(*session_, refused), "") << refused;
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_CONSTRAINT"), (Rows{{"5"}}));
}

// A column of a table the session has written is dropped (the session's
// checks on the table give way and come back for what is left, on the
// other schema's table of that name too); a column a view reads, in its
// own schema or another, is not, and the catalogue keeps it.
TEST_F(Statements, AWrittenTablesColumnDropsUnlessAViewReadsIt) {
  for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE SALES.T (A INTEGER, B INTEGER, C CHAR(2))",
                          "CREATE TABLE S2.T (A INTEGER, B INTEGER, C CHAR(2))", "INSERT INTO SALES.T VALUES (1, 2, 'ab')",
                          "INSERT INTO S2.T VALUES (1, 2, 'ab')", "CREATE VIEW SALES.V AS SELECT A FROM SALES.T",
                          "CREATE VIEW S2.W AS SELECT C FROM SALES.T"})
    RunDdl(*session_, sql);
  const struct {
    const char* sql;
    const char* error;  // its start; none: taken
  } steps[] = {
      {"ALTER TABLE SALES.T DROP COLUMN B", nullptr},
      {"INSERT INTO SALES.T VALUES (1, 'abc')", "[Symfoware Stand-in] JYP5013E"},
      {"INSERT INTO S2.T VALUES (1, 2, 'abc')", "[Symfoware Stand-in] JYP5013E"},
      {"INSERT INTO SALES.T VALUES (2, 'cd')", nullptr},
      {"ALTER TABLE SALES.T DROP COLUMN A", "[Symfoware Stand-in] JYP9004E ビューから参照されているため削除できません: SALES.V"},
      {"ALTER TABLE SALES.T DROP COLUMN C", "[Symfoware Stand-in] JYP9004E ビューから参照されているため削除できません: S2.W"},
  };
  for (const auto& step : steps) {
    const std::string error = RunFailure(*session_, step.sql);
    if (step.error)
      EXPECT_EQ(error.rfind(step.error, 0), 0u) << step.sql << ": " << error;
    else
      EXPECT_EQ(error, "") << step.sql;
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T "
                                   "ON T.TABLE_CODE = C.TABLE_CODE WHERE T.SCHEMA_NAME = 'SALES' AND T.TABLE_NAME = 'T' "
                                   "ORDER BY C.ORDINAL_POSITION"),
            (Rows{{"A"}, {"C"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT * FROM SALES.T ORDER BY 1"), (Rows{{"1", "ab"}, {"2", "cd"}}));
}

// A column a constraint uses (a CHECK of its table or added later, a
// foreign key, a key another table references) is not dropped, and the
// catalogue keeps it; a free column is, and every rule holds after.
TEST_F(Statements, AColumnAConstraintUsesIsNotDropped) {
  for (const char* sql : {"CREATE TABLE SALES.P (K INTEGER NOT NULL PRIMARY KEY, R INTEGER NOT NULL, X INTEGER, UNIQUE (R))",
                          "INSERT INTO SALES.P VALUES (1, 1, 1)",
                          "CREATE TABLE SALES.C (K INTEGER REFERENCES SALES.P, R INTEGER REFERENCES SALES.P (R), "
                          "Y INTEGER, Z INTEGER CHECK (Z > 0), F INTEGER)",
                          "ALTER TABLE SALES.C ADD CHECK (Y > 0)", "INSERT INTO SALES.C VALUES (1, 1, 1, 1, 1)"})
    RunDdl(*session_, sql);
  for (const char* column : {"C.K", "C.R", "C.Y", "C.Z", "P.R"})
    EXPECT_EQ(RunFailure(*session_, "ALTER TABLE SALES." + std::string(column).replace(1, 1, " DROP COLUMN ")),
              "[Symfoware Stand-in] JYP9066E 制約で使われている列は削除できません: SALES." + std::string(column))
        << column;
  for (const char* sql : {"ALTER TABLE SALES.C DROP COLUMN F", "ALTER TABLE SALES.P DROP COLUMN X"})
    EXPECT_EQ(RunFailure(*session_, sql), "") << sql;
  const struct {
    const char* sql;
    const char* refusal;  // none: taken
  } after[] = {
      {"INSERT INTO SALES.C VALUES (1, 1, 2, 2)", nullptr},
      {"INSERT INTO SALES.C VALUES (2, 1, 2, 2)", "JYP5020E"},
      {"INSERT INTO SALES.C VALUES (1, 1, -1, 2)", "JYP5019E"},
      {"INSERT INTO SALES.C VALUES (1, 1, 2, -1)", "JYP5019E"},
      {"DELETE FROM SALES.P", "JYP5020E"},
  };
  for (const auto& step : after) {
    const std::string error = RunFailure(*session_, step.sql);
    if (step.refusal)
      EXPECT_NE(error.find(step.refusal), std::string::npos) << step.sql << ": " << error;
    else
      EXPECT_EQ(error, "") << step.sql;
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T "
                                   "ON T.TABLE_CODE = C.TABLE_CODE WHERE T.TABLE_NAME = 'C' ORDER BY C.ORDINAL_POSITION"),
            (Rows{{"K"}, {"R"}, {"Y"}, {"Z"}}));
}

// Each rule on a parent in HR whose child is in SALES, while HR holds a
// table of the child's name with the same keys: only SALES's rows change.
TEST_F(Statements, AParentsDeleteAndKeyUpdateDoWhatTheRuleSaysToItsOwnChildren) {
  RunDdl(*session_, "CREATE SCHEMA HR");
  struct Case {
    const char* rule;  // after REFERENCES ...
    const char* change;
    std::string refused;  // "" when it runs
    Rows children;        // SALES.child's rows after it
  };
  const std::vector<Case> cases{
      {"", "DELETE FROM HR.par WHERE k = 1", kForeignKeyRefused, {{"1", "10"}, {"2", "20"}, {"", "30"}}},
      {"ON DELETE NO ACTION", "DELETE FROM HR.par WHERE k = 1", kForeignKeyRefused, {{"1", "10"}, {"2", "20"}, {"", "30"}}},
      {"ON DELETE RESTRICT", "DELETE FROM HR.par WHERE k = 1", kForeignKeyRefused, {{"1", "10"}, {"2", "20"}, {"", "30"}}},
      {"ON DELETE CASCADE", "DELETE FROM HR.par WHERE k = 1", "", {{"2", "20"}, {"", "30"}}},
      {"ON DELETE SET NULL", "DELETE FROM HR.par WHERE k = 1", "", {{"", "10"}, {"2", "20"}, {"", "30"}}},
      {"ON UPDATE RESTRICT", "UPDATE HR.par SET k = 5 WHERE k = 2", kForeignKeyRefused,
       {{"1", "10"}, {"2", "20"}, {"", "30"}}},
      {"ON UPDATE CASCADE", "UPDATE HR.par SET k = 5 WHERE k = 2", "", {{"1", "10"}, {"5", "20"}, {"", "30"}}},
      {"ON UPDATE SET NULL", "UPDATE HR.par SET k = 5 WHERE k = 2", "", {{"1", "10"}, {"", "20"}, {"", "30"}}},
      // A key set to itself changes nothing for the children.
      {"ON UPDATE RESTRICT", "UPDATE HR.par SET k = 2 WHERE k = 2", "", {{"1", "10"}, {"2", "20"}, {"", "30"}}},
      // All rows at once: one refused row refuses the statement, cascades and all.
      {"ON DELETE CASCADE", "DELETE FROM HR.par", kForeignKeyRefused, {{"1", "10"}, {"2", "20"}, {"", "30"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + " / " + c.change);
    for (const std::string& sql :
         {std::string("create table hr.par (k integer not null primary key)"),
          std::string("create table hr.child (pk integer, n integer)"),
          "create table sales.child (pk integer references hr.par (k) " + std::string(c.rule) + ", n integer)",
          // Keeps the last case's parent row 3 from being deleted.
          std::string("create table sales.keep (pk integer references hr.par)"),
          std::string("insert into hr.par values (1)"), std::string("insert into hr.par values (2)"),
          std::string("insert into hr.par values (3)"), std::string("insert into sales.keep values (3)"),
          std::string("insert into sales.child values (1, 10)"), std::string("insert into sales.child values (2, 20)"),
          std::string("insert into sales.child values (null, 30)"), std::string("insert into hr.child values (1, 1)"),
          std::string("insert into hr.child values (2, 2)")})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
    const std::string refused = RunFailure(*session_, c.change);
    if (c.refused.empty()) {
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_NE(refused.find(c.refused), std::string::npos) << refused;
    }
    EXPECT_EQ(DirectQuery(*session_, "SELECT IFNULL(pk, ''), n FROM SALES.CHILD ORDER BY n"), c.children);
    EXPECT_EQ(DirectQuery(*session_, "SELECT pk, n FROM HR.CHILD ORDER BY n"), (Rows{{"1", "1"}, {"2", "2"}}));
    for (const char* sql : {"DROP TABLE SALES.CHILD", "DROP TABLE SALES.KEEP", "DROP TABLE HR.CHILD", "DROP TABLE HR.PAR"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }
}

// A child row needs a parent row of its key unless a column of it is NULL;
// a cascade goes on through a child that is a parent itself.
TEST_F(Statements, AChildRowNeedsItsParentAndCascadesGoDownTheLine) {
  for (const char* sql : {"CREATE TABLE SALES.P (A INTEGER NOT NULL, B CHAR(2) NOT NULL, PRIMARY KEY (A, B))",
                          "CREATE TABLE SALES.C (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, B CHAR(2), "
                          "FOREIGN KEY (A, B) REFERENCES SALES.P ON DELETE CASCADE ON UPDATE CASCADE)",
                          "CREATE TABLE SALES.G (CID INTEGER REFERENCES SALES.C (ID) ON DELETE CASCADE)",
                          "INSERT INTO SALES.P VALUES (1, 'x')", "INSERT INTO SALES.C VALUES (7, 1, 'x')",
                          "INSERT INTO SALES.G VALUES (7)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  struct Case {
    const char* sql;
    bool refused;
  };
  const Case cases[] = {
      {"INSERT INTO SALES.C VALUES (8, 1, 'y')", true},  {"INSERT INTO SALES.C VALUES (8, 2, 'x')", true},
      {"INSERT INTO SALES.C VALUES (8, NULL, 'y')", false}, {"INSERT INTO SALES.C VALUES (9, 1, 'x')", false},
      {"UPDATE SALES.C SET B = 'z' WHERE ID = 9", true},  {"UPDATE SALES.C SET A = NULL WHERE ID = 9", false},
      {"INSERT INTO SALES.G VALUES (99)", true},          {"UPDATE SALES.G SET CID = 8", false},
  };
  for (const Case& c : cases) {
    const std::string error = RunFailure(*session_, c.sql);
    EXPECT_EQ(error.find(kForeignKeyRefused) != std::string::npos, c.refused) << c.sql << ": " << error;
  }
  ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.P SET B = 'w'"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT ID, IFNULL(A, ''), B FROM SALES.C ORDER BY ID"),
            (Rows{{"7", "1", "w"}, {"8", "", "y"}, {"9", "", "x"}}));
  ASSERT_EQ(RunFailure(*session_, "DELETE FROM SALES.P"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT ID FROM SALES.C ORDER BY ID"), (Rows{{"8"}, {"9"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT CID FROM SALES.G"), (Rows{{"8"}}));
  // Dropping the parent with CASCADE takes the children's keys, as a
  // server does: a child row then needs no parent, and a table made again
  // under the parent's name binds none of them (its delete takes no child).
  for (const char* sql : {"DROP TABLE SALES.G", "INSERT INTO SALES.P VALUES (3, 'q')",
                          "INSERT INTO SALES.C VALUES (10, 3, 'q')", "DROP TABLE SALES.P CASCADE",
                          "INSERT INTO SALES.C VALUES (11, 4, 'q')",
                          "CREATE TABLE SALES.P (A INTEGER NOT NULL, B CHAR(2) NOT NULL, PRIMARY KEY (A, B))",
                          "INSERT INTO SALES.P VALUES (3, 'q')", "INSERT INTO SALES.C VALUES (12, 5, 'q')",
                          "DELETE FROM SALES.P"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.C"), (Rows{{"5"}}));
}

// The DDL of views, indexes, sequences and privileges leaves the foreign
// key's triggers as they are: after each, a child row still needs its
// parent and the parent's delete still takes its children.
TEST_F(Statements, AForeignKeyHoldsThroughTheDdlOfWhatItDoesNotRead) {
  for (const char* sql : {"CREATE TABLE SALES.P (A INTEGER NOT NULL PRIMARY KEY)",
                          "CREATE TABLE SALES.C (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER "
                          "REFERENCES SALES.P ON DELETE CASCADE)",
                          "INSERT INTO SALES.P VALUES (1)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const char* const ddl[] = {"CREATE VIEW SALES.V AS SELECT ID, A FROM SALES.C",
                             "CREATE INDEX SALES.I ON C (A)",
                             "CREATE SEQUENCE SALES.Q",
                             "GRANT SELECT ON SALES.C TO PUBLIC",
                             "REVOKE SELECT ON SALES.C FROM PUBLIC",
                             "DROP VIEW SALES.V",
                             "DROP DSO I",
                             "DROP SEQUENCE SALES.Q"};
  int id = 0;
  for (const char* sql : ddl) {
    SCOPED_TRACE(sql);
    ASSERT_EQ(RunFailure(*session_, sql), "");
    const std::string row = std::to_string(++id);
    EXPECT_NE(RunFailure(*session_, "INSERT INTO SALES.C VALUES (" + row + ", 2)").find(kForeignKeyRefused),
              std::string::npos);
    ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.C VALUES (" + row + ", 1)"), "");
  }
  ASSERT_EQ(RunFailure(*session_, "DELETE FROM SALES.P"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.C"), Rows{{"0"}});
}

// A table stays while another table's foreign key references it, from its
// schema or another: DROP TABLE without CASCADE is refused naming the
// child and takes nothing; with CASCADE (and DROP SCHEMA ... CASCADE) it
// goes with the children's keys to it, the children staying. A table
// referencing itself drops as any other.
TEST_F(Statements, AReferencedTableGoesOnlyWithCascade) {
  RunDdl(*session_, "CREATE SCHEMA OTHER");
  for (const char* sql : {"CREATE TABLE SALES.P (A INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO SALES.P VALUES (1)",
                          "CREATE TABLE SALES.C (A INTEGER REFERENCES SALES.P)",
                          "CREATE TABLE OTHER.D (A INTEGER REFERENCES SALES.P)",
                          "CREATE TABLE SALES.Q (K INTEGER NOT NULL PRIMARY KEY)",
                          "CREATE TABLE OTHER.E (A INTEGER, FOREIGN KEY (A) REFERENCES SALES.Q)",
                          "CREATE TABLE SALES.S (K INTEGER NOT NULL PRIMARY KEY, UP INTEGER REFERENCES SALES.S)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  // The tables the catalogue lists, then each reference as child>parent.
  const char kTables[] = "SELECT SCHEMA_NAME || '.' || TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE "
                         "WHERE SCHEMA_NAME IN ('SALES', 'OTHER') ORDER BY 1";
  // SQLite holds what the catalogue lists: a refused drop kept the table.
  const char kSqliteTables[] = "SELECT schema || '.' || name FROM pragma_table_list WHERE schema IN ('SALES', "
                               "'OTHER') AND type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY 1";
  const auto catalogued = [&] {
    Rows state = DirectQuery(*session_, kTables);
    EXPECT_EQ(SqliteQuery(*session_, kSqliteTables), state);
    for (Rows::value_type& row : DirectQuery(*session_,
                                             "SELECT DISTINCT T.SCHEMA_NAME || '.' || T.TABLE_NAME || '>' || "
                                             "R.REF_SCHEMA_NAME || '.' || R.REF_TABLE_NAME FROM "
                                             "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R JOIN RDBII_SYSTEM.RDBII_TABLE "
                                             "T ON T.TABLE_CODE = R.TABLE_CODE ORDER BY 1"))
      state.push_back(std::move(row));
    return state;
  };
  const char kReferenced[] = "JYP9078E 参照制約から参照されているため削除できません: ";
  struct Case {
    const char* sql;
    const char* child;  // the child a refusal names, or "" for a drop
    Rows after;
  };
  const Case cases[] = {
      {"DROP TABLE SALES.P", "OTHER.D",
       {{"OTHER.D"}, {"OTHER.E"}, {"SALES.C"}, {"SALES.P"}, {"SALES.Q"}, {"SALES.S"},
        {"OTHER.D>SALES.P"}, {"OTHER.E>SALES.Q"}, {"SALES.C>SALES.P"}, {"SALES.S>SALES.S"}}},
      {"DROP TABLE OTHER.D", "",
       {{"OTHER.E"}, {"SALES.C"}, {"SALES.P"}, {"SALES.Q"}, {"SALES.S"},
        {"OTHER.E>SALES.Q"}, {"SALES.C>SALES.P"}, {"SALES.S>SALES.S"}}},
      {"drop table sales.p", "SALES.C",
       {{"OTHER.E"}, {"SALES.C"}, {"SALES.P"}, {"SALES.Q"}, {"SALES.S"},
        {"OTHER.E>SALES.Q"}, {"SALES.C>SALES.P"}, {"SALES.S>SALES.S"}}},
      {"DROP TABLE SALES.S", "",
       {{"OTHER.E"}, {"SALES.C"}, {"SALES.P"}, {"SALES.Q"}, {"OTHER.E>SALES.Q"}, {"SALES.C>SALES.P"}}},
      {"DROP TABLE SALES.P CASCADE", "", {{"OTHER.E"}, {"SALES.C"}, {"SALES.Q"}, {"OTHER.E>SALES.Q"}}},
      {"DROP TABLE SALES.Q", "OTHER.E", {{"OTHER.E"}, {"SALES.C"}, {"SALES.Q"}, {"OTHER.E>SALES.Q"}}},
      {"DROP SCHEMA SALES CASCADE", "", {{"OTHER.E"}}},
  };
  for (const Case& c : cases) {
    const std::string error = RunFailure(*session_, c.sql);
    EXPECT_EQ(error.empty() ? std::string() : error.substr(error.find("JYP")),
              *c.child ? kReferenced + std::string(c.child) : std::string())
        << c.sql;
    EXPECT_EQ(catalogued(), c.after) << c.sql;
  }
  // A schema whose parent and child are both its own goes whole.
  for (const char* sql : {"CREATE SCHEMA SALES", "CREATE TABLE SALES.R (K INTEGER NOT NULL PRIMARY KEY)",
                          "CREATE TABLE SALES.K (A INTEGER REFERENCES SALES.R)", "DROP SCHEMA SALES CASCADE"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_EQ(catalogued(), (Rows{{"OTHER.E"}}));
}

// DROP TABLE ... CASCADE, in any of its forms, takes the other tables'
// foreign keys to the table, their catalogue rows whole, on every session:
// a child then takes rows no parent holds, a table made again under the
// name binds none of them, and the key's name is free to add it again,
// which the rows must then meet. The children's other constraints stay.
TEST_F(Statements, CascadeTakesTheOtherTablesKeysToTheTable) {
  const char* const kOrphanCount = "SELECT COUNT(*) FROM OTHER.D WHERE A = 9";
  // Keys to P left anywhere, constraint rows of no key, usage rows of no
  // constraint, CHECKs.
  const char* const kLeft =
      "SELECT (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT WHERE REF_TABLE_NAME = 'P'), "
      "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_CONSTRAINT K WHERE K.CONSTRAINT_TYPE = 'FK' AND NOT EXISTS (SELECT 1 "
      "FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R WHERE R.CONSTRAINT_CODE = K.CONSTRAINT_CODE)), "
      "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE U WHERE U.LIST_TYPE = 'F' AND NOT EXISTS (SELECT 1 FROM "
      "RDBII_SYSTEM.RDBII_CONSTRAINT K WHERE K.CONSTRAINT_CODE = U.OBJECT_CODE)), "
      "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT)";
  const char* const kAddAgain = "ALTER TABLE OTHER.D ADD CONSTRAINT FK_D FOREIGN KEY (A) REFERENCES SALES.P";
  struct Case {
    const char* drop;
    bool schemaGoes;
  };
  const Case cases[] = {
      {"DROP TABLE SALES.P CASCADE", false},
      {"drop /* parent */ table\n sales.p\tcascade", false},
      {"DROP SCHEMA SALES CASCADE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    for (const char* sql : {"CREATE SCHEMA OTHER",
                            "CREATE TABLE SALES.P (K INTEGER NOT NULL PRIMARY KEY, UP INTEGER REFERENCES SALES.P)",
                            "INSERT INTO SALES.P VALUES (1, NULL)",
                            "CREATE TABLE OTHER.D (A INTEGER CONSTRAINT FK_D REFERENCES SALES.P, "
                            "B INTEGER CHECK (B > 0))",
                            "CREATE TABLE SALES.C (A INTEGER, FOREIGN KEY (A) REFERENCES SALES.P ON DELETE CASCADE)",
                            "INSERT INTO OTHER.D VALUES (1, 1)"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
    EXPECT_NE(RunFailure(*session_, "INSERT INTO OTHER.D VALUES (9, 1)").find(kForeignKeyRefused), std::string::npos);
    const std::unique_ptr<platform::SqlSession> other = Open();
    ASSERT_EQ(RunFailure(*other, "INSERT INTO OTHER.D VALUES (1, 2)"), "");
    ASSERT_EQ(RunFailure(*session_, c.drop), "");
    EXPECT_EQ(DirectQuery(*session_, kLeft), (Rows{{"0", "0", "0", "1"}}));
    EXPECT_EQ(RunFailure(*other, "INSERT INTO OTHER.D VALUES (9, 1)"), "") << "no parent to need";
    EXPECT_NE(RunFailure(*other, "INSERT INTO OTHER.D VALUES (2, 0)").find(kCheckRefused), std::string::npos);
    if (c.schemaGoes) {
      ASSERT_EQ(RunFailure(*session_, "CREATE SCHEMA SALES"), "");
    }
    for (const char* sql : {"CREATE TABLE SALES.P (K INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO SALES.P VALUES (1)",
                            "INSERT INTO OTHER.D VALUES (9, 3)", "DELETE FROM SALES.P"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql << ": the new table binds no key";
    EXPECT_EQ(DirectQuery(*session_, kOrphanCount), (Rows{{"2"}}));
    EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM OTHER.D"), (Rows{{"4"}}));
    // Made again, the key holds the rows to it as any new key does.
    EXPECT_NE(RunFailure(*session_, kAddAgain).find(kForeignKeyRefused), std::string::npos);
    for (const char* sql : {"DELETE FROM OTHER.D WHERE A <> 1", "INSERT INTO SALES.P VALUES (1)", kAddAgain})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
    EXPECT_NE(RunFailure(*other, "INSERT INTO OTHER.D VALUES (9, 1)").find(kForeignKeyRefused), std::string::npos);
    for (const char* sql : {"DROP SCHEMA OTHER CASCADE", "DROP SCHEMA SALES CASCADE", "CREATE SCHEMA SALES"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }
}

// A query the server refuses is refused, not answered with a plausible
// value: a column neither grouped nor inside an aggregate beside one or a
// GROUP BY, in any query block; SQLite's LIMIT and its other query forms.
// What groups rightly, the option's LIMIT among it, runs.
TEST_F(Statements, QueriesTheServerRefusesAreRefused) {
  for (const char* sql : {"CREATE TABLE SALES.T (TYPE CHAR(2), NAME VARCHAR(10), N INTEGER)",
                          "INSERT INTO SALES.T VALUES ('a', 'x', 1)", "INSERT INTO SALES.T VALUES ('a', 'y', 2)",
                          "INSERT INTO SALES.T VALUES ('b', 'z', 3)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const std::string kUngrouped = "JYP9093E グループ化されていない列は集合関数の外には指定できません: ";
  const std::string kSyntax = "JYP9010E 構文に誤りがあります: ";
  const std::pair<const char*, std::string> cases[] = {
      {"SELECT TYPE, NAME, COUNT(*) FROM SALES.T", kUngrouped + "TYPE"},
      {"SELECT TYPE, NAME, COUNT(*) FROM SALES.T GROUP BY TYPE", kUngrouped + "NAME"},
      {"select type, t.name, count(*) from sales.t t group by type", kUngrouped + "T.NAME"},
      {"SELECT TYPE, /* c */ MAX(N) + N FROM SALES.T GROUP BY TYPE", kUngrouped + "N"},
      {"SELECT TYPE FROM SALES.T GROUP BY TYPE HAVING N > 1", kUngrouped + "N"},
      {"SELECT SUBSTRING(NAME, 1, 1), COUNT(*) FROM SALES.T GROUP BY SUBSTRING(NAME, 1, 2)", kUngrouped + "NAME"},
      {"SELECT * FROM (SELECT TYPE, NAME, COUNT(*) C FROM SALES.T GROUP BY TYPE) X", kUngrouped + "NAME"},
      {"SELECT TYPE FROM SALES.T WHERE N IN (SELECT U.N FROM SALES.T U GROUP BY U.TYPE)", kUngrouped + "U.N"},
      {"SELECT TYPE, COUNT(*) FROM SALES.T GROUP BY TYPE UNION SELECT NAME, SUM(N) FROM SALES.T", kUngrouped + "NAME"},
      {"CREATE VIEW SALES.V AS SELECT TYPE, NAME, COUNT(*) AS C FROM SALES.T GROUP BY TYPE", kUngrouped + "NAME"},
      {"INSERT INTO SALES.T (TYPE, N) SELECT TYPE, N FROM SALES.T GROUP BY TYPE", kUngrouped + "N"},
      // a correlated column of a grouped block, a column grouped through
      // another correlation name, a select item's name in GROUP BY
      {"SELECT T.TYPE, (SELECT MAX(U.N) + T.N FROM SALES.T U) FROM SALES.T T GROUP BY T.TYPE", kUngrouped + "T.N"},
      {"SELECT T.TYPE, (SELECT COUNT(*) FROM SALES.T U WHERE U.N > (SELECT T.N FROM SALES.T V)) FROM SALES.T T "
       "GROUP BY T.TYPE",
       kUngrouped + "T.N"},
      {"SELECT U.TYPE, COUNT(*) FROM SALES.T T, SALES.T U GROUP BY T.TYPE", kUngrouped + "U.TYPE"},
      {"SELECT T.NAME AS TYPE, COUNT(*) FROM SALES.T T GROUP BY TYPE", kUngrouped + "T.NAME"},
      {"SELECT T.TYPE AS N, COUNT(*) FROM SALES.T T GROUP BY T.TYPE HAVING T.N > 1", kUngrouped + "T.N"},
      {"SELECT NAME FROM SALES.T LIMIT 1", kSyntax + "LIMIT"},
      {"SELECT NAME FROM SALES.T ORDER BY NAME limit 1 offset 1", kSyntax + "LIMIT"},
      {"SELECT NAME FROM SALES.T LIMIT 2, 1", kSyntax + "LIMIT"},
      {"SELECT N FROM SALES.T WHERE N IN (SELECT N FROM SALES.T LIMIT 1)", kSyntax + "LIMIT"},
      {"SELECT NAME FROM SALES.T WHERE NAME GLOB 'x*'", kSyntax + "GLOB"},
      {"SELECT NAME FROM SALES.T WHERE NAME NOT REGEXP 'x'", kSyntax + "REGEXP"},
      {"SELECT NAME FROM SALES.T INDEXED BY I", kSyntax + "INDEXED"},
      {"SELECT NAME FROM SALES.T NOT INDEXED", kSyntax + "INDEXED"},
      {"SELECT NAME FROM SALES.T WHERE N == 1", kSyntax + "=="},
      {"SELECT `NAME` FROM SALES.T", kSyntax + "`"},
      {"SELECT TYPE, COUNT(*), SUM(N), MAX(NAME) FROM SALES.T GROUP BY TYPE ORDER BY TYPE", ""},
      {"SELECT T.TYPE, COUNT(*) FROM SALES.T T GROUP BY TYPE", ""},
      {"SELECT TRIM(TYPE) TYPE, COUNT(*) FROM SALES.T GROUP BY TYPE", ""},
      {"SELECT SUBSTRING(NAME, 1, 1), COUNT(*) FROM SALES.T GROUP BY SUBSTRING(NAME, 1, 1)", ""},
      {"SELECT TYPE AS K, COUNT(*) FROM SALES.T GROUP BY 1", ""},
      {"SELECT COUNT(*), CASE WHEN COUNT(*) > 1 THEN 'Y' ELSE 'N' END FROM SALES.T", ""},
      {"SELECT CAST(SUM(N) AS DECIMAL(10,2)), CAST(MAX(N) AS DOUBLE PRECISION) FROM SALES.T", ""},
      {"SELECT TYPE, (SELECT COUNT(*) FROM SALES.T U WHERE U.TYPE = T.TYPE) FROM SALES.T T", ""},
      {"SELECT TYPE, (SELECT MAX(U.N) + T.N FROM SALES.T U) FROM SALES.T T", ""},
      {"SELECT NAME FROM SALES.T WHERE N = (SELECT MAX(N) FROM SALES.T)", ""},
      {"SELECT T.TYPE, (SELECT MAX(U.N) FROM SALES.T U WHERE U.TYPE = T.TYPE) FROM SALES.T T GROUP BY T.TYPE", ""},
      {"SELECT T.TYPE, (SELECT MAX(T.N) FROM SALES.T T) FROM SALES.T T GROUP BY T.TYPE", ""},
      {"SELECT T.TYPE, SUM((SELECT COUNT(*) FROM SALES.T U WHERE U.N = T.N)) FROM SALES.T T GROUP BY T.TYPE", ""},
      {"SELECT T.TYPE, U.TYPE, COUNT(*) FROM SALES.T T, SALES.T U GROUP BY T.TYPE, U.TYPE", ""},
      {"SELECT TRIM(T.TYPE) AS TYPE, COUNT(*) FROM SALES.T T GROUP BY T.TYPE", ""},
      {"SELECT X.TYPE, X.C FROM (SELECT TYPE, COUNT(*) AS C FROM SALES.T GROUP BY TYPE) X", ""},
      {"SELECT TYPE, COUNT(*) FROM SALES.T WHERE NAME LIKE 'x%' GROUP BY TYPE HAVING COUNT(*) > 0 AND TYPE <> 'z'", ""},
      {"SELECT NAME, \"LIMIT\" FROM (SELECT NAME, N AS \"LIMIT\" FROM SALES.T) X WITH OPTION LIMIT(1)", ""},
  };
  for (const auto& [sql, refusal] : cases) {
    const std::string error = RunFailure(*session_, sql);
    if (refusal.empty()) {
      EXPECT_EQ(error, "") << sql;
    } else {
      EXPECT_NE(error.find(refusal), std::string::npos) << sql << ": " << error;
    }
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.T"), (Rows{{"3"}})) << "nothing written";
}

// The standard forms of the string and date functions answer as a server
// answers them, nested in each other too; a form the stand-in does not
// take is refused naming it, never as a missing table.
TEST_F(Statements, StandardFunctionFormsAnswerAsTheServer) {
  for (const char* sql : {"CREATE TABLE SALES.C (CUST_NAME VARCHAR(20), D DATE, TS TIMESTAMP)",
                          "INSERT INTO SALES.C VALUES ('  abcabc ', DATE '2024-03-05', "
                          "TIMESTAMP '2024-03-05 10:20:30.25')"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const std::string kSyntax = "JYP9010E 構文に誤りがあります: ";
  const struct {
    const char* expressions;
    Rows rows;
    std::string refusal;
  } cases[] = {
      {"POSITION('c' IN CUST_NAME), POSITION('z' IN CUST_NAME), POSITION('' IN CUST_NAME)", {{"5", "0", "1"}}, ""},
      {"SUBSTRING(CUST_NAME FROM 3 FOR 2), SUBSTRING(CUST_NAME FROM 8), SUBSTRING(CUST_NAME, 3, 1)",
       {{"ab", "c ", "a"}}, ""},
      {"TRIM(BOTH ' ' FROM CUST_NAME), TRIM(LEADING FROM CUST_NAME), TRIM(TRAILING ' ' FROM CUST_NAME), "
       "TRIM(FROM CUST_NAME), TRIM(CUST_NAME)",
       {{"abcabc", "abcabc ", "  abcabc", "abcabc", "abcabc"}}, ""},
      // TRIM takes off one character, not a set of them.
      {"TRIM(TRAILING 'c ' FROM CUST_NAME)", {}, "JYP5027E"},
      {"EXTRACT(YEAR FROM D), EXTRACT(MONTH FROM D), EXTRACT(DAY FROM TS), EXTRACT(HOUR FROM TS), "
       "EXTRACT(MINUTE FROM TS), EXTRACT(SECOND FROM TS)",
       {{"2024", "3", "5", "10", "20", "30.25"}}, ""},
      {"CHARACTER_LENGTH(CUST_NAME), CHAR_LENGTH(TRIM(CUST_NAME))", {{"9", "6"}}, ""},
      {"POSITION(SUBSTRING(CUST_NAME FROM 4 FOR 1) IN TRIM(BOTH FROM CUST_NAME))", {{"2"}}, ""},
      {"EXTRACT(WEEK FROM D)", {}, kSyntax + "WEEK"},
      {"EXTRACT(HOUR FROM D)", {}, "JYP9089E この日時または時間隔の演算と変換は指定できません: EXTRACT(HOUR FROM DATE)"},
      {"1 FROM SALES.C WHERE CUST_NAME IN SALES.C --", {}, kSyntax + "IN SALES"},
  };
  for (const auto& c : cases) {
    const std::string sql = std::string("SELECT ") + c.expressions + " FROM SALES.C";
    if (!c.refusal.empty()) {
      const std::string error = RunFailure(*session_, sql);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << sql << ": " << error;
      continue;
    }
    Rows rows;
    try {
      const std::string text = session_->Rewrite(sql);
      rows = DirectQuery(*session_, text);
    } catch (const platform::SqlError& e) {
      ADD_FAILURE() << sql << ": " << e.what();
    }
    EXPECT_EQ(rows, c.rows) << sql;
  }
  const std::string missing = RunFailure(*session_, "CREATE DSO D1 FROM SALES.NONE TYPE SEQUENTIAL(PAGESIZE(4))");
  EXPECT_NE(missing.find("JYP7202E"), std::string::npos) << missing;
  EXPECT_NE(missing.find("SALES.NONE"), std::string::npos) << missing;
}

// A foreign key's refusal names the key, the table whose row it refuses and
// the table it references, with their columns, whichever way the row came:
// a child's row written, a parent's row deleted or its key changed, a key
// added over rows that break it; a key made without a name is named by its
// words; a self-reference and a key across schemas alike.
TEST_F(Statements, AForeignKeysRefusalNamesTheKeyAndBothTables) {
  RunDdl(*session_, "CREATE SCHEMA HR");
  for (const char* sql :
       {"CREATE TABLE HR.DEPT (NO INTEGER NOT NULL, CO CHAR(2) NOT NULL, PRIMARY KEY (NO, CO))",
        "CREATE TABLE SALES.EMP (ID INTEGER NOT NULL PRIMARY KEY, DNO INTEGER, DCO CHAR(2), BOSS INTEGER, "
        "CONSTRAINT FK_DEPT FOREIGN KEY (DNO, DCO) REFERENCES HR.DEPT (NO, CO), "
        "CONSTRAINT FK_PARENT FOREIGN KEY (BOSS) REFERENCES SALES.EMP (ID))",
        "CREATE TABLE SALES.NOTE (EMP INTEGER REFERENCES SALES.EMP, T CHAR(4))",
        "INSERT INTO HR.DEPT VALUES (1, 'JP')", "INSERT INTO SALES.EMP VALUES (1, 1, 'JP', NULL)",
        "INSERT INTO SALES.NOTE VALUES (1, 'a')", "CREATE TABLE SALES.LOOSE (DNO INTEGER, DCO CHAR(2))",
        "INSERT INTO SALES.LOOSE VALUES (2, 'JP')"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const std::string kHead = "JYP5020E 参照制約に違反するため処理できません: 制約 ";
  const std::string kDept = "FK_DEPT 表 SALES.EMP(DNO, DCO) 参照表 HR.DEPT(NO, CO)";
  const std::string kParent = "FK_PARENT 表 SALES.EMP(BOSS) 参照表 SALES.EMP(ID)";
  const std::string kNote = "FOREIGN KEY 表 SALES.NOTE(EMP) 参照表 SALES.EMP(ID)";
  const struct Case {
    const char* sql;
    std::string names;
  } cases[] = {
      {"INSERT INTO SALES.EMP VALUES (2, 9, 'JP', NULL)", kDept},
      {"UPDATE SALES.EMP SET DCO = 'US'", kDept},
      {"DELETE FROM HR.DEPT", kDept},
      {"UPDATE HR.DEPT SET NO = 3", kDept},
      {"INSERT INTO SALES.EMP VALUES (3, NULL, NULL, 7)", kParent},
      {"INSERT INTO SALES.NOTE VALUES (5, 'b')", kNote},
      {"DELETE FROM SALES.EMP WHERE ID = 1", kNote},
      {"ALTER TABLE SALES.LOOSE ADD CONSTRAINT FK_LOOSE FOREIGN KEY (DNO, DCO) REFERENCES HR.DEPT",
       "FK_LOOSE 表 SALES.LOOSE(DNO, DCO) 参照表 HR.DEPT(NO, CO)"},
  };
  for (const Case& c : cases) {
    const std::string error = RunFailure(*session_, c.sql);
    EXPECT_NE(error.find(kHead + c.names), std::string::npos) << c.sql << ": " << error;
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.EMP UNION ALL SELECT COUNT(*) FROM HR.DEPT"),
            (Rows{{"1"}, {"1"}}));
}

// ALTER TABLE ADD FOREIGN KEY and ADD CHECK on rows that break them are
// refused with nothing catalogued; once the rows are mended they are
// added and hold, a CHECK failing only when its condition is false.
TEST_F(Statements, ConstraintsAddedByAlterTableAreRefusedOnBrokenRowsAndHoldOnceAdded) {
  for (const char* sql : {"create table sales.p (k integer not null primary key)", "insert into sales.p values (1)",
                          "create table sales.c (pk integer, \"q\" integer, note varchar(20))",
                          "insert into sales.c values (2, 5, 'q > 0')", "insert into sales.c values (1, -1, null)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const char* const kAddForeign = "alter table sales.c add constraint fk_p foreign key (pk) references sales.p";
  const char* const kAddCheck = "alter table sales.c add constraint ck_q check (\"q\" >= 0 and c.note <> 'x')";
  EXPECT_NE(RunFailure(*session_, kAddForeign).find(kForeignKeyRefused), std::string::npos);
  const std::string checkRefused = RunFailure(*session_, kAddCheck);
  EXPECT_NE(checkRefused.find(std::string(kCheckRefused) + " 検査制約に違反する値は格納できません: CK_Q"),
            std::string::npos)
      << checkRefused;
  const auto catalogued = [&] {
    return DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_CONSTRAINT UNION ALL SELECT COUNT(*) FROM "
                 "RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT UNION ALL SELECT COUNT(*) FROM "
                 "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT UNION ALL SELECT COUNT(*) FROM "
                 "RDBII_SYSTEM.RDBII_COLUMN_USAGE WHERE LIST_TYPE <> 'U'");
  };
  EXPECT_EQ(catalogued(), (Rows{{"1"}, {"0"}, {"0"}, {"0"}}));
  for (const char* sql : {"update sales.c set pk = null where pk = 2", "update sales.c set \"q\" = null where \"q\" < 0"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_EQ(RunFailure(*session_, kAddForeign), "");
  EXPECT_EQ(RunFailure(*session_, kAddCheck), "");
  EXPECT_EQ(catalogued(), (Rows{{"3"}, {"1"}, {"1"}, {"3"}}));
  struct Case {
    const char* sql;
    const char* refused;  // nullptr when it runs
  };
  const Case cases[] = {
      {"insert into sales.c values (1, 0, 'a')", nullptr},
      {"insert into sales.c values (1, null, null)", nullptr},
      {"insert into sales.c values (1, -5, 'a')", kCheckRefused},
      {"insert into sales.c values (1, 5, 'x')", kCheckRefused},
      {"insert into sales.c values (3, 5, 'a')", kForeignKeyRefused},
      {"update sales.c set \"q\" = -2 where \"q\" = 0", kCheckRefused},
      {"delete from sales.p", kForeignKeyRefused},
  };
  for (const Case& c : cases) {
    const std::string error = RunFailure(*session_, c.sql);
    if (!c.refused) {
      EXPECT_EQ(error, "") << c.sql;
    } else {
      EXPECT_NE(error.find(c.refused), std::string::npos) << c.sql << ": " << error;
    }
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.C"), (Rows{{"4"}}));
  // A dropped table takes what holds its CHECKs along.
  ASSERT_EQ(RunFailure(*session_, "DROP TABLE SALES.C"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.STANDIN_ADDED_CHECK UNION ALL SELECT COUNT(*) FROM "
                  "temp.sqlite_master WHERE type = 'trigger' AND name GLOB 'STANDIN_RULE.*'"),
            (Rows{{"0"}, {"0"}}));
}

// The function the parent's triggers call acts on catalogued foreign keys
// alone, and on those only once the parent's key is gone.
TEST_F(Statements, TheReferenceActionActsOnCataloguedForeignKeysAlone) {
  for (const char* sql : {"CREATE TABLE SALES.P (K INTEGER NOT NULL PRIMARY KEY)",
                          "CREATE TABLE SALES.C (PK INTEGER REFERENCES SALES.P ON DELETE CASCADE, Q INTEGER, "
                          "CHECK (Q > 0))",
                          "INSERT INTO SALES.P VALUES (1)", "INSERT INTO SALES.C VALUES (1, 1)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const Rows codes = DirectQuery(*session_, 
      "SELECT CONSTRAINT_CODE FROM RDBII_SYSTEM.RDBII_CONSTRAINT ORDER BY CONSTRAINT_TYPE = 'FK', CONSTRAINT_TYPE = 'CK'");
  ASSERT_EQ(codes.size(), 3u);  // the key, the check, the foreign key
  const std::string check = codes[1][0], foreign = codes[2][0];
  const std::string calls[] = {
      "SELECT STANDIN_REFERENCE_ACTION(" + check + ", 'DELETE', 1)",
      "SELECT STANDIN_REFERENCE_ACTION(0, 'DELETE', 1)",
      "SELECT STANDIN_REFERENCE_ACTION('" + foreign + " OR 1 = 1', 'DELETE', 1)",
      "SELECT STANDIN_REFERENCE_ACTION(" + foreign + ", 'DROP', 1)",
      "SELECT STANDIN_REFERENCE_ACTION(" + foreign + ", 'DELETE', 1, 2)",
  };
  // A user's statement may not call it at all; called as the stand-in's own
  // triggers call it, past the statements' checks, it refuses what no
  // trigger of a foreign key asks.
  for (const std::string& call : calls) EXPECT_NE(RunFailure(*session_, call).find("JYP3513E"), std::string::npos) << call;
  const symfoware::TOwnStatements own(symfoware::SqliteHandle(session_->Database()));
  for (const std::string& call : calls) EXPECT_THROW(DirectQuery(*session_, call), platform::SqlError) << call;
  // The parent still holds key 1: its child stays.
  EXPECT_NO_THROW(DirectQuery(*session_, "SELECT STANDIN_REFERENCE_ACTION(" + foreign + ", 'DELETE', 1)"));
  EXPECT_EQ(DirectQuery(*session_, "SELECT PK FROM SALES.C"), (Rows{{"1"}}));
}

// Program B, logged on before, is refused a row that breaks a constraint
// program A adds, at its next statement.
TEST_F(Statements, AnotherProgramIsRefusedARowOnceAConstraintIsAdded) {
  for (const char* sql : {"CREATE TABLE SALES.P (K INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO SALES.P VALUES (1)",
                          "CREATE TABLE SALES.C (PK INTEGER, Q INTEGER)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto b = Open();
    int wrong = 0;
    if (!RunFailure(*b, "INSERT INTO SALES.C VALUES (5, -1)").empty()) wrong = 2;
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    if (RunFailure(*b, "INSERT INTO SALES.C VALUES (5, 1)").find(kForeignKeyRefused) == std::string::npos) wrong = 3;
    if (RunFailure(*b, "INSERT INTO SALES.C VALUES (1, -1)").find(kCheckRefused) == std::string::npos) wrong = 4;
    if (!RunFailure(*b, "INSERT INTO SALES.C VALUES (1, 1)").empty()) wrong = 5;
    if (RunFailure(*b, "DELETE FROM SALES.P").find(kForeignKeyRefused) == std::string::npos) wrong = 6;
    ::_exit(wrong);
  }
  ASSERT_TRUE(steps.AwaitChild());
  for (const char* sql : {"DELETE FROM SALES.C", "ALTER TABLE SALES.C ADD FOREIGN KEY (PK) REFERENCES SALES.P",
                          "ALTER TABLE SALES.C ADD CHECK (Q > 0)"})
    EXPECT_EQ(RunFailure(*session_, sql), "") << sql;
  ASSERT_TRUE(steps.TellChild());
  EXPECT_TRUE(TChildSteps::EndedWell(child));
  EXPECT_EQ(DirectQuery(*session_, "SELECT PK, Q FROM SALES.C"), (Rows{{"1", "1"}}));
}

// A failure as its code alone ("" for none): two statements refused alike.
std::string CodeOf(const std::string& failure) {
  const size_t code = failure.find("JYP");
  return code == std::string::npos ? failure : failure.substr(code, std::strlen("JYP0000E"));
}

// A column's type is the one written, wherever blanks, comments and line
// breaks stand in it: catalogued so, and its values taken and refused as
// those of the same type written plainly.
TEST_F(Statements, ATypeIsReadAsWrittenWhereverCommentsAndLineBreaksStand) {
  const struct {
    const char* written;
    const char* plain;
    const char* listed;  // DATA_TYPE|CHAR_MAX_LENGTH|NUMERIC_PRECISION|NUMERIC_SCALE|NUMERIC_RADIX, "-" for NULL
  } cases[] = {
      {"DECIMAL /* c */ (5,2)", "DECIMAL(5,2)", "DE|-|5|2|-"},
      {"VARCHAR /* c */ (10)", "VARCHAR(10)", "CV|10|-|-|-"},
      {"NCHAR (/* c */ 3)", "NCHAR(3)", "CN|3|-|-|-"},
      {"DOUBLE /* c */ PRECISION", "DOUBLE PRECISION", "DP|-|-|-|-"},
      {"CHAR /* c */ VARYING(10)", "CHAR VARYING(10)", "CV|10|-|-|-"},
      {"DOUBLE  PRECISION", "DOUBLE PRECISION", "DP|-|-|-|-"},
      {"DOUBLE\r\nPRECISION", "DOUBLE PRECISION", "DP|-|-|-|-"},
      {"char\nvarying -- c\n (4)", "CHAR VARYING(4)", "CV|4|-|-|-"},
      {"NUMERIC (\n5 , 2 )", "NUMERIC(5,2)", "NU|-|5|2|-"},
      {"DECIMAL /* char */ (20, 3)", "DECIMAL(20,3)", "DE|-|20|3|-"},
      {"NATIONAL /* c */ CHARACTER VARYING (4)", "NCHAR VARYING(4)", "NV|4|-|-|-"},
      {"INTERVAL /* c */ DAY(3) TO\nSECOND", "INTERVAL DAY(3) TO SECOND", "IT|-|3|-|10"},
  };
  const char* const values[] = {"'not a number'", "'abcd'", "123.456", "'12'", "-0.005"};
  const auto listed = [&](const std::string& table) {
    const Rows rows = DirectQuery(
        *session_,
        "SELECT C.DATA_TYPE || '|' || COALESCE(C.CHAR_MAX_LENGTH, '-') || '|' || COALESCE(C.NUMERIC_PRECISION, '-') "
        "|| '|' || COALESCE(C.NUMERIC_SCALE, '-') || '|' || COALESCE(C.NUMERIC_RADIX, '-') FROM "
        "RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE WHERE "
        "T.SCHEMA_NAME = 'SALES' AND T.TABLE_NAME = '" + table + "' AND C.COLUMN_NAME = 'C'");
    return rows.size() == 1 ? rows[0][0] : "rows: " + std::to_string(rows.size());
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].written);
    const std::string written = "W" + std::to_string(n), plain = "P" + std::to_string(n);
    // ALTER TABLE ADD reads its columns alike.
    ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES." + written + " (C " + cases[n].written + ")"), "");
    ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES." + plain + " (K INTEGER)"), "");
    ASSERT_EQ(RunFailure(*session_, "ALTER TABLE SALES." + plain + " ADD COLUMN C " + cases[n].plain), "");
    EXPECT_EQ(listed(written), cases[n].listed);
    EXPECT_EQ(listed(plain), cases[n].listed);
    for (const char* value : values) {
      EXPECT_EQ(CodeOf(RunFailure(*session_, "INSERT INTO SALES." + written + " (C) VALUES (" + value + ")")),
                CodeOf(RunFailure(*session_, "INSERT INTO SALES." + plain + " (C) VALUES (" + value + ")")))
          << value;
    }
    EXPECT_EQ(DirectQuery(*session_, "SELECT C FROM SALES." + written + " ORDER BY ROWID"),
              DirectQuery(*session_, "SELECT C FROM SALES." + plain + " ORDER BY ROWID"));
  }
  // What the commented columns took and refused, as their types say.
  EXPECT_EQ(DirectQuery(*session_, "SELECT C FROM SALES.W0 ORDER BY ROWID"), (Rows{{"123.46"}, {"12"}, {"-0.01"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT C FROM SALES.W2 ORDER BY ROWID"), (Rows{{"12"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT C FROM SALES.W9 ORDER BY ROWID"),
            (Rows{{"123.456"}, {"12"}, {"-0.005"}}));
  // A type's first word alone is no type of the server's.
  for (const char* sql : {"CREATE TABLE SALES.X (A DOUBLE /* PRECISION */, B INTEGER)",
                          "ALTER TABLE SALES.P0 ADD (D NATIONAL VARYING(2))"})
    EXPECT_EQ(CodeOf(RunFailure(*session_, sql)), "JYP9073E") << sql;
}

// Where a server takes a comment the stand-in takes it: between DATE, TIME
// or TIMESTAMP and its literal, inside a CHECK that ALTER TABLE adds, which
// then holds as the same condition written plainly and keeps its text.
TEST_F(Statements, ACommentWhereAServerTakesOneChangesNothing) {
  for (const char* sql :
       {"CREATE TABLE SALES.D (K INTEGER, D DATE, T TIME, S TIMESTAMP)",
        "INSERT INTO SALES.D VALUES (1, DATE /* c */ '2026-01-02', TIME -- c\n '10:00:00', TIMESTAMP\n/* c */ "
        "'2026-01-02 10:00:00')",
        "INSERT INTO SALES.D VALUES (2, DATE '2026-01-02', TIME '10:00:00', TIMESTAMP '2026-01-02 10:00:00')",
        "CREATE TABLE SALES.K (A INTEGER)", "CREATE TABLE SALES.L (A INTEGER)",
        "ALTER TABLE SALES.K ADD CHECK (A /* c */ > 0 -- positive\n)", "ALTER TABLE SALES.L ADD CHECK (A > 0)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_EQ(DirectQuery(*session_, "SELECT D, T, S FROM SALES.D WHERE K = 1"),
            DirectQuery(*session_, "SELECT D, T, S FROM SALES.D WHERE K = 2"));
  EXPECT_EQ(RunFailure(*session_, "DELETE FROM SALES.D WHERE D = DATE -- c\n '2026-01-02' AND K = 2"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT K FROM SALES.D"), (Rows{{"1"}}));
  for (const char* value : {"1", "-1", "0"}) {
    const std::string k = RunFailure(*session_, std::string("INSERT INTO SALES.K VALUES (") + value + ")");
    EXPECT_EQ(CodeOf(k), CodeOf(RunFailure(*session_, std::string("INSERT INTO SALES.L VALUES (") + value + ")")))
        << value;
    EXPECT_EQ(CodeOf(k), std::string(value) == "1" ? "" : kCheckRefused) << value;
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT C.CHECK_CONDITION FROM RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT C JOIN "
                                   "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE ORDER BY T.TABLE_NAME"),
            (Rows{{"A /* c */ > 0 -- positive"}, {"A > 0"}}));
}

// The catalogue keeps no uniqueness for an index and the server's index
// statement has none: CREATE UNIQUE INDEX is refused before any name in it
// is looked up, saying to declare a UNIQUE constraint, and nothing is made.
TEST_F(Statements, AUniqueIndexIsRefusedForAUniqueConstraint) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.U (A INTEGER, B INTEGER)"), "");
  const std::string made =
      "SELECT (SELECT COUNT(*) FROM SALES.sqlite_master WHERE type = 'index'), "
      "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX)";
  const Rows before = DirectQuery(*session_, made);
  for (const char* sql : {"CREATE UNIQUE INDEX SALES.UX ON SALES.U (A)", "-- k\ncreate unique /* c */ index ux on u (a, b)",
                          "CREATE UNIQUE INDEX SALES.UX ON SALES.NOPE (A)"}) {
    const std::string failure = RunFailure(*session_, sql);
    EXPECT_EQ(CodeOf(failure), "JYP9098E") << sql << ": " << failure;
    EXPECT_NE(failure.find("UNIQUE 制約"), std::string::npos) << failure;
    EXPECT_EQ(DirectQuery(*session_, made), before) << sql;
  }
  // The constraint holds the key, as the catalogue says.
  for (const char* sql : {"ALTER TABLE SALES.U ADD UNIQUE (A)", "INSERT INTO SALES.U VALUES (1, 1)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_NE(RunFailure(*session_, "INSERT INTO SALES.U VALUES (1, 2)"), "");
}

// Every statement is journalled: one refused while it is read, before
// anything runs, with its refusal, as the program was told it.
TEST_F(Statements, AStatementRefusedWhileReadIsJournalledWithItsRefusal) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.J (A INTEGER)"), "");
  for (const char* sql : {"PRAGMA SALES.table_info(J)", "VACUUM", "-- x\nSELECT A FROM SALES.J ORDER BY A COLLATE NOCASE",
                          "CREATE TABLE SALES.R (A INTEGER, CONSTRAINT X CHECK (A > 0), CONSTRAINT X CHECK (A < 9))",
                          "CREATE TABLE SALES.R (A TEXT)", "CREATE UNIQUE INDEX SALES.JX ON SALES.J (A)"}) {
    symfoware::ClearStatementJournal();
    const std::string failure = RunFailure(*session_, sql);
    ASSERT_NE(failure, "") << sql;
    const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
    ASSERT_EQ(journal.size(), 1u) << sql;
    EXPECT_EQ(journal[0].Statement, sql);
    EXPECT_EQ(journal[0].Error, failure);
  }
}

// The journal keeps the latest statements, each as it ran: one that takes
// the room of an older refused one has no refusal of its own.
TEST_F(Statements, TheJournalKeepsTheLatestStatementsEachAsItRan) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.J (A INTEGER)"), "");
  symfoware::ClearStatementJournal();
  const auto insert = [](const char* table, size_t row) {
    return "INSERT INTO SALES." + std::string(table) + " VALUES (" + std::to_string(row) + ")";
  };
  for (size_t row = 0; row < symfoware::kJournalLimit; ++row)
    ASSERT_NE(RunFailure(*session_, insert("MISSING", row)), "");
  constexpr size_t kWritten = 3;
  for (size_t row = 0; row < kWritten; ++row) ASSERT_EQ(RunFailure(*session_, insert("J", row)), "");
  const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
  ASSERT_EQ(journal.size(), symfoware::kJournalLimit);
  EXPECT_EQ(journal.front().Statement, insert("MISSING", kWritten));
  EXPECT_NE(journal.front().Error, "");
  for (size_t row = 0; row < kWritten; ++row) {
    const symfoware::TJournalEntry& entry = journal[symfoware::kJournalLimit - kWritten + row];
    EXPECT_EQ(entry.Statement, insert("J", row));
    EXPECT_EQ(entry.Error, "");
    EXPECT_EQ(entry.RowsAffected, 1);
  }
}

}  // namespace
