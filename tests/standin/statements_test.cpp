// Statements as programs and scripts send them: the catalogue follows every
// program's CREATE and DROP, whichever rows SQLite uses again; a statement
// is what it is past the comments before it; unquoted names are read in
// upper case as the server reads them; foreign keys and the CHECKs ALTER
// TABLE adds hold on every session.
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

const char kForeignKeyRefused[] = "JYP5020E";
const char kCheckRefused[] = "JYP5019E";

// The statement's failure, "" when it ran; the session ends it as the
// program's statement ends.
std::string ErrorOf(platform::SqlSession& session, const std::string& sql) {
  std::string text;
  try {
    RunDdl(session, sql);
  } catch (const platform::SqlError& e) {
    text = e.what();
  }
  session.StatementDone();
  return text;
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
  // The lower-case foreign key holds: a country the parent lacks is refused.
  EXPECT_EQ(ErrorOf(*session_, "insert into sales.ctry values ('jp')"), "");
  EXPECT_EQ(ErrorOf(*session_, "insert into sales.j1 values ('A0002', 'jp')"), "");
  EXPECT_NE(ErrorOf(*session_, "insert into sales.j1 values ('A0003', 'xx')").find(kForeignKeyRefused),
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
    EXPECT_EQ(ErrorOf(*session_, "ALTER TABLE SALES." + std::string(column).replace(1, 1, " DROP COLUMN ")),
              "[Symfoware Stand-in] JYP9066E 制約で使われている列は削除できません: SALES." + std::string(column))
        << column;
  for (const char* sql : {"ALTER TABLE SALES.C DROP COLUMN F", "ALTER TABLE SALES.P DROP COLUMN X"})
    EXPECT_EQ(ErrorOf(*session_, sql), "") << sql;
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
    const std::string error = ErrorOf(*session_, step.sql);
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
      ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
    const std::string refused = ErrorOf(*session_, c.change);
    if (c.refused.empty()) {
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_NE(refused.find(c.refused), std::string::npos) << refused;
    }
    EXPECT_EQ(DirectQuery(*session_, "SELECT IFNULL(pk, ''), n FROM SALES.CHILD ORDER BY n"), c.children);
    EXPECT_EQ(DirectQuery(*session_, "SELECT pk, n FROM HR.CHILD ORDER BY n"), (Rows{{"1", "1"}, {"2", "2"}}));
    for (const char* sql : {"DROP TABLE SALES.CHILD", "DROP TABLE SALES.KEEP", "DROP TABLE HR.CHILD", "DROP TABLE HR.PAR"})
      ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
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
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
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
    const std::string error = ErrorOf(*session_, c.sql);
    EXPECT_EQ(error.find(kForeignKeyRefused) != std::string::npos, c.refused) << c.sql << ": " << error;
  }
  ASSERT_EQ(ErrorOf(*session_, "UPDATE SALES.P SET B = 'w'"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT ID, IFNULL(A, ''), B FROM SALES.C ORDER BY ID"),
            (Rows{{"7", "1", "w"}, {"8", "", "y"}, {"9", "", "x"}}));
  ASSERT_EQ(ErrorOf(*session_, "DELETE FROM SALES.P"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT ID FROM SALES.C ORDER BY ID"), (Rows{{"8"}, {"9"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT CID FROM SALES.G"), (Rows{{"8"}}));
  // Dropping and making the parent again, as the table editor does, keeps
  // the children and holds them again once it is back.
  for (const char* sql : {"DROP TABLE SALES.G", "INSERT INTO SALES.P VALUES (3, 'q')",
                          "INSERT INTO SALES.C VALUES (10, 3, 'q')", "DROP TABLE SALES.P CASCADE",
                          "INSERT INTO SALES.C VALUES (11, 4, 'q')", "DELETE FROM SALES.C WHERE ID = 11",
                          "CREATE TABLE SALES.P (A INTEGER NOT NULL, B CHAR(2) NOT NULL, PRIMARY KEY (A, B))",
                          "INSERT INTO SALES.P VALUES (3, 'q')"})
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
  EXPECT_NE(ErrorOf(*session_, "INSERT INTO SALES.C VALUES (12, 4, 'q')").find(kForeignKeyRefused), std::string::npos);
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.C"), (Rows{{"3"}}));
}

// A table stays while another table's foreign key references it, from its
// schema or another: DROP TABLE without CASCADE is refused naming the
// child and takes nothing; with CASCADE (and DROP SCHEMA ... CASCADE) it
// goes and the children keep their constraints. A table referencing
// itself drops as any other.
TEST_F(Statements, AReferencedTableGoesOnlyWithCascade) {
  RunDdl(*session_, "CREATE SCHEMA OTHER");
  for (const char* sql : {"CREATE TABLE SALES.P (A INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO SALES.P VALUES (1)",
                          "CREATE TABLE SALES.C (A INTEGER REFERENCES SALES.P)",
                          "CREATE TABLE OTHER.D (A INTEGER REFERENCES SALES.P)",
                          "CREATE TABLE SALES.Q (K INTEGER NOT NULL PRIMARY KEY)",
                          "CREATE TABLE OTHER.E (A INTEGER, FOREIGN KEY (A) REFERENCES SALES.Q)",
                          "CREATE TABLE SALES.S (K INTEGER NOT NULL PRIMARY KEY, UP INTEGER REFERENCES SALES.S)"})
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
  // The tables the catalogue lists, then each reference as child>parent.
  const char kTables[] = "SELECT SCHEMA_NAME || '.' || TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE "
                         "WHERE SCHEMA_NAME IN ('SALES', 'OTHER') ORDER BY 1";
  // SQLite holds what the catalogue lists: a refused drop kept the table.
  const char kSqliteTables[] = "SELECT schema || '.' || name FROM pragma_table_list WHERE schema IN ('SALES', "
                               "'OTHER') AND type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY 1";
  const auto catalogued = [&] {
    Rows state = DirectQuery(*session_, kTables);
    EXPECT_EQ(DirectQuery(*session_, kSqliteTables), state);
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
      {"DROP TABLE SALES.P CASCADE", "",
       {{"OTHER.E"}, {"SALES.C"}, {"SALES.Q"}, {"OTHER.E>SALES.Q"}, {"SALES.C>SALES.P"}}},
      {"DROP TABLE SALES.Q", "OTHER.E",
       {{"OTHER.E"}, {"SALES.C"}, {"SALES.Q"}, {"OTHER.E>SALES.Q"}, {"SALES.C>SALES.P"}}},
      {"DROP SCHEMA SALES CASCADE", "", {{"OTHER.E"}, {"OTHER.E>SALES.Q"}}},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(*session_, c.sql);
    EXPECT_EQ(error.empty() ? std::string() : error.substr(error.find("JYP")),
              *c.child ? kReferenced + std::string(c.child) : std::string())
        << c.sql;
    EXPECT_EQ(catalogued(), c.after) << c.sql;
  }
  // A schema whose parent and child are both its own goes whole.
  for (const char* sql : {"CREATE SCHEMA SALES", "CREATE TABLE SALES.R (K INTEGER NOT NULL PRIMARY KEY)",
                          "CREATE TABLE SALES.K (A INTEGER REFERENCES SALES.R)", "DROP SCHEMA SALES CASCADE"})
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
  EXPECT_EQ(catalogued(), (Rows{{"OTHER.E"}, {"OTHER.E>SALES.Q"}}));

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
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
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
    const std::string error = ErrorOf(*session_, c.sql);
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
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
  const char* const kAddForeign = "alter table sales.c add constraint fk_p foreign key (pk) references sales.p";
  const char* const kAddCheck = "alter table sales.c add constraint ck_q check (\"q\" >= 0 and c.note <> 'x')";
  EXPECT_NE(ErrorOf(*session_, kAddForeign).find(kForeignKeyRefused), std::string::npos);
  const std::string checkRefused = ErrorOf(*session_, kAddCheck);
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
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
  EXPECT_EQ(ErrorOf(*session_, kAddForeign), "");
  EXPECT_EQ(ErrorOf(*session_, kAddCheck), "");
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
    const std::string error = ErrorOf(*session_, c.sql);
    if (!c.refused) {
      EXPECT_EQ(error, "") << c.sql;
    } else {
      EXPECT_NE(error.find(c.refused), std::string::npos) << c.sql << ": " << error;
    }
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.C"), (Rows{{"4"}}));
  // A dropped table takes what holds its CHECKs along.
  ASSERT_EQ(ErrorOf(*session_, "DROP TABLE SALES.C"), "");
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
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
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
  // Called as the stand-in's own triggers call it: a user's statement may
  // not call it at all.
  const symfoware::TOwnStatements own(symfoware::SqliteHandle(session_->Database()));
  for (const std::string& call : calls) EXPECT_NE(ErrorOf(*session_, call), "") << call;
  // The parent still holds key 1: its child stays.
  EXPECT_EQ(ErrorOf(*session_, "SELECT STANDIN_REFERENCE_ACTION(" + foreign + ", 'DELETE', 1)"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT PK FROM SALES.C"), (Rows{{"1"}}));
}

// Program B, logged on before, is refused a row that breaks a constraint
// program A adds, at its next statement.
TEST_F(Statements, AnotherProgramIsRefusedARowOnceAConstraintIsAdded) {
  for (const char* sql : {"CREATE TABLE SALES.P (K INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO SALES.P VALUES (1)",
                          "CREATE TABLE SALES.C (PK INTEGER, Q INTEGER)"})
    ASSERT_EQ(ErrorOf(*session_, sql), "") << sql;
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto b = Open();
    int wrong = 0;
    if (!ErrorOf(*b, "INSERT INTO SALES.C VALUES (5, -1)").empty()) wrong = 2;
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    if (ErrorOf(*b, "INSERT INTO SALES.C VALUES (5, 1)").find(kForeignKeyRefused) == std::string::npos) wrong = 3;
    if (ErrorOf(*b, "INSERT INTO SALES.C VALUES (1, -1)").find(kCheckRefused) == std::string::npos) wrong = 4;
    if (!ErrorOf(*b, "INSERT INTO SALES.C VALUES (1, 1)").empty()) wrong = 5;
    if (ErrorOf(*b, "DELETE FROM SALES.P").find(kForeignKeyRefused) == std::string::npos) wrong = 6;
    ::_exit(wrong);
  }
  ASSERT_TRUE(steps.AwaitChild());
  for (const char* sql : {"DELETE FROM SALES.C", "ALTER TABLE SALES.C ADD FOREIGN KEY (PK) REFERENCES SALES.P",
                          "ALTER TABLE SALES.C ADD CHECK (Q > 0)"})
    EXPECT_EQ(ErrorOf(*session_, sql), "") << sql;
  ASSERT_TRUE(steps.TellChild());
  EXPECT_TRUE(TChildSteps::EndedWell(child));
  EXPECT_EQ(DirectQuery(*session_, "SELECT PK, Q FROM SALES.C"), (Rows{{"1", "1"}}));
}

}  // namespace
