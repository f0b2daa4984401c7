// Statements as programs and scripts send them: the catalogue follows every
// program's CREATE and DROP, whichever rows SQLite uses again; a statement
// is what it is past the comments before it; unquoted names are read in
// upper case as the server reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/standin.h"
#include "tests/common/child_steps.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using testing_odbc::DirectQuery;
using testing_odbc::RunDdl;

std::string ErrorOf(platform::SqlSession& session, const std::string& sql) {
  try {
    RunDdl(session, sql);
  } catch (const platform::SqlError& e) {
    return e.what();
  }
  return "";
}

class Statements : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    session_ = Open();
    RunDdl(*session_, "CREATE SCHEMA SALES");
  }
  static std::unique_ptr<platform::SqlSession> Open() {
    return symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  }

  // The tables of SALES as SQLite holds them and as the catalogue lists
  // them, with the columns the catalogue gives each.
  Rows Tables() {
    return DirectQuery(*session_,
                       "SELECT 'SQLITE', name, '' FROM SALES.sqlite_master WHERE type = 'table' "
                       "UNION ALL SELECT 'LISTED', T.TABLE_NAME, (SELECT GROUP_CONCAT(COLUMN_NAME, ',') FROM "
                       "(SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C WHERE C.TABLE_CODE = T.TABLE_CODE "
                       "ORDER BY C.ORDINAL_POSITION)) FROM RDBII_SYSTEM.RDBII_TABLE T WHERE T.SCHEMA_NAME = 'SALES' "
                       "ORDER BY 1, 2");
  }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> session_;
};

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
        const bool ran = ErrorOf(*b, step.sql).empty();
        if (!turns.TellParent() || !ran) ::_exit(2);
      }
      ::_exit(0);
    }
    for (const Step& step : steps) {
      if (step.who == 'A') {
        EXPECT_EQ(ErrorOf(*session_, step.sql), "") << step.sql;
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
      EXPECT_EQ(ErrorOf(*session_, prefixes[n] + sql), "") << sql;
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
    EXPECT_EQ(ErrorOf(*session_, "INSERT INTO " + schema + ".A8 VALUES (-1)"), "");
    EXPECT_NE(ErrorOf(*session_, "INSERT INTO " + schema + ".B8 VALUES (-1)"), "");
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
    EXPECT_EQ(ErrorOf(*session_, "create table sales." + written + " (col_" + written + " integer)"), "");
    EXPECT_EQ(ErrorOf(*session_, "insert into sales." + written + " (col_" + written + ") values (7)"), "");
    EXPECT_EQ(DirectQuery(*session_,
                          "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN "
                          "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE WHERE T.TABLE_NAME = '" +
                              read + "'"),
              (Rows{{"COL_" + read}}));
    EXPECT_EQ(DirectQuery(*session_, session_->Rewrite("SELECT col_" + written + " FROM sales." + written)),
              (Rows{{"7"}}));
    EXPECT_EQ(ErrorOf(*session_, "DROP TABLE SALES." + written), "");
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
    EXPECT_EQ(ErrorOf(*session_, sql), "") << sql;
  EXPECT_EQ(DirectQuery(*session_,
                        "SELECT R.CONSTRAINT_NAME, R.REF_TABLE_NAME, R.REF_COLUMN_NAME FROM "
                        "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R UNION ALL SELECT '', CK.CHECK_CONDITION, '' FROM "
                        "RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT CK"),
            (Rows{{"FK_C", "CTRY", "CODE"}, {"", "JOB_CODE > '99999'", ""}}));
  EXPECT_NE(ErrorOf(*session_, "insert into sales.j1 (job_code) values ('00001')"), "");
  EXPECT_EQ(ErrorOf(*session_, "insert into sales.j1 (job_code) values ('A0001')"), "");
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
    EXPECT_EQ(ErrorOf(*session_, sql), "") << sql;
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
  EXPECT_NE(ErrorOf(*session_, "INSERT INTO SALES.P VALUES (2, 'a')"), "");
  // What cannot be added is refused and adds nothing.
  for (const char* refused : {"ALTER TABLE SALES.C ADD FOREIGN KEY (NOPE) REFERENCES SALES.P",
                              "ALTER TABLE SALES.C ADD UNIQUE (NOPE)", "REVOKE ALL ON TABLE SALES.C FROM PUBLIC"})
    EXPECT_NE(ErrorOf(*session_, refused), "") << refused;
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
    const std::string error = ErrorOf(*session_, step.sql);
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

}  // namespace
