// The rules of foreign keys and of CHECKs that ALTER TABLE adds hold on
// every table a script makes, in a transaction or not, whatever tables it
// makes between them or has refused: a table made follows only the rules
// it takes part in, and these end as a new session reads them all.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "statements_fixture.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"

namespace {

using testing_odbc::RunFailure;
using testing_odbc::SqliteQuery;
using testing_statements::Rows;
using testing_statements::Statements;

const char kKeyRuleRefused[] = "JYP5020E";
const char kAddedCheckRefused[] = "JYP5019E";
const char kCheckRefusal[] = "JYP5019E 検査制約に違反する値は格納できません: ";
const char kMissingParentRefused[] = "JYP9062E";
// The session's TEMP triggers of the rules, as SQLite holds them.
const char kRuleTriggers[] =
    "SELECT name, sql FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE 'STANDIN_RULE.%' ORDER BY 1";

TEST_F(Statements, EveryKeyHoldsWhateverTablesAreMadeBetweenOrRefused) {
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction);
    const std::string n = inTransaction ? "2" : "1";
    if (inTransaction) {
      ASSERT_TRUE(session_->Database().transaction());
    }
    struct Step {
      std::string sql;
      const char* failure;  // what it is refused with, "" when it runs
    };
    const std::vector<Step> steps = {
        {"CREATE TABLE SALES.P" + n + " (K INTEGER NOT NULL PRIMARY KEY)", ""},
        {"INSERT INTO SALES.P" + n + " VALUES (1)", ""},
        {"CREATE TABLE SALES.C" + n + " (K INTEGER REFERENCES SALES.P" + n + ")", ""},
        {"CREATE TABLE SALES.X" + n + " (A INTEGER)", ""},
        {"ALTER TABLE SALES.X" + n + " ADD CONSTRAINT CK" + n + " CHECK (A > 0)", ""},
        {"CREATE TABLE SALES.E" + n + " (K INTEGER REFERENCES SALES.NOPE)", kMissingParentRefused},
        {"CREATE TABLE SALES.D" + n + " (K INTEGER, FOREIGN KEY (K) REFERENCES SALES.P" + n + ")", ""},
        {"CREATE TABLE SALES.Y" + n + " (A INTEGER)", ""},
        {"INSERT INTO SALES.C" + n + " VALUES (2)", kKeyRuleRefused},
        {"INSERT INTO SALES.D" + n + " VALUES (2)", kKeyRuleRefused},
        {"INSERT INTO SALES.X" + n + " VALUES (0)", kAddedCheckRefused},
        {"INSERT INTO SALES.C" + n + " VALUES (1)", ""},
        {"INSERT INTO SALES.X" + n + " VALUES (1)", ""},
        {"CREATE TABLE SALES.Z" + n + " (K INTEGER NOT NULL PRIMARY KEY)", ""},
        {"DELETE FROM SALES.P" + n, kKeyRuleRefused},
        {"UPDATE SALES.X" + n + " SET A = -1", kAddedCheckRefused},
    };
    for (const Step& step : steps) {
      const std::string failure = RunFailure(*session_, step.sql);
      if (*step.failure == '\0')
        EXPECT_EQ(failure, "") << step.sql;
      else
        EXPECT_NE(failure.find(step.failure), std::string::npos) << step.sql << ": " << failure;
    }
    if (inTransaction) {
      ASSERT_TRUE(session_->Database().commit());
    }
    // The rules follow before the statement after the last table made.
    ASSERT_EQ(RunFailure(*session_, "SELECT COUNT(*) FROM SALES.P" + n), "");
    const Rows held = SqliteQuery(*session_, kRuleTriggers);
    EXPECT_FALSE(held.empty());
    // A new session reads every rule of the catalogue.
    auto fresh = Open();
    ASSERT_EQ(RunFailure(*fresh, "SELECT COUNT(*) FROM SALES.P" + n), "");
    EXPECT_EQ(SqliteQuery(*fresh, kRuleTriggers), held);
  }
}

// A CHECK of each form the stand-in rewrites for SQLite: written so, each
// condition a row breaks and one it keeps.
struct CheckForm {
  const char* condition;  // as written
  const char* catalogued;  // as the catalogue keeps it: as written, unquoted words in upper case
  const char* kept;  // the values of a row (C, D, TS, N, I) the condition takes
  const char* broken;  // and of one it refuses
};
const CheckForm kCheckForms[] = {
    {"SUBSTRING(C FROM 1 FOR 1) <> 'z'", "SUBSTRING(C FROM 1 FOR 1) <> 'z'", "'abc', NULL, NULL, 1, NULL",
     "'zed', NULL, NULL, 1, NULL"},
    {"substring(c from 2) <> 'ed'", "SUBSTRING(C FROM 2) <> 'ed'", "'abc', NULL, NULL, 1, NULL", "'zed', NULL, NULL, 1, NULL"},
    {"D > DATE '2024-01-01'", "D > DATE '2024-01-01'", "NULL, DATE '2024-02-01', NULL, 1, NULL",
     "NULL, DATE '2023-12-31', NULL, 1, NULL"},
    {"TS < TIMESTAMP '2025-01-01 00:00:00'", "TS < TIMESTAMP '2025-01-01 00:00:00'",
     "NULL, NULL, TIMESTAMP '2024-06-01 10:00:00', 1, NULL", "NULL, NULL, TIMESTAMP '2025-06-01 10:00:00', 1, NULL"},
    {"I < INTERVAL '3' DAY", "I < INTERVAL '3' DAY", "NULL, NULL, NULL, 1, INTERVAL '2' DAY",
     "NULL, NULL, NULL, 1, INTERVAL '4' DAY"},
    {"EXTRACT(YEAR FROM D) = 2024", "EXTRACT(YEAR FROM D) = 2024", "NULL, DATE '2024-02-01', NULL, 1, NULL",
     "NULL, DATE '2023-02-01', NULL, 1, NULL"},
    {"TRIM(BOTH ' ' FROM C) <> 'ab'", "TRIM(BOTH ' ' FROM C) <> 'ab'", "' abc ', NULL, NULL, 1, NULL",
     "' ab  ', NULL, NULL, 1, NULL"},
    {"POSITION('x' IN C) = 0 AND CHARACTER_LENGTH(TRIM(C)) > 1",
     "POSITION('x' IN C) = 0 AND CHARACTER_LENGTH(TRIM(C)) > 1", "'abc', NULL, NULL, 1, NULL", "'axc', NULL, NULL, 1, NULL"},
    {"CAST(N AS VARCHAR(3)) <> '7'", "CAST(N AS VARCHAR(3)) <> '7'", "NULL, NULL, NULL, 8, NULL", "NULL, NULL, NULL, 7, NULL"},
    {"CASE WHEN N > 0 THEN 'p' ELSE 'n' END = 'p'", "CASE WHEN N > 0 THEN 'p' ELSE 'n' END = 'p'",
     "NULL, NULL, NULL, 8, NULL", "NULL, NULL, NULL, -7, NULL"},
    {"\"N\" /* a count */ <= 10.5", "\"N\" /* a count */ <= 10.5", "NULL, NULL, NULL, 8, NULL", "NULL, NULL, NULL, 11, NULL"},
    {"(D - DATE '2024-01-01') DAY(3) < INTERVAL '30' DAY", "(D - DATE '2024-01-01') DAY(3) < INTERVAL '30' DAY",
     "NULL, DATE '2024-01-15', NULL, 1, NULL", "NULL, DATE '2024-03-01', NULL, 1, NULL"},
    {"d + interval '1' day < date '2025-01-01'", "D + INTERVAL '1' DAY < DATE '2025-01-01'",
     "NULL, DATE '2024-02-01', NULL, 1, NULL", "NULL, DATE '2024-12-31', NULL, 1, NULL"},
    {"TS - INTERVAL '2' HOUR > TIMESTAMP '2024-01-01 00:00:00'", "TS - INTERVAL '2' HOUR > TIMESTAMP '2024-01-01 00:00:00'",
     "NULL, NULL, TIMESTAMP '2024-06-01 10:00:00', 1, NULL", "NULL, NULL, TIMESTAMP '2024-01-01 01:00:00', 1, NULL"},
    {"I + INTERVAL '1' DAY < INTERVAL '5' DAY AND I * 2 <= INTERVAL '6' DAY",
     "I + INTERVAL '1' DAY < INTERVAL '5' DAY AND I * 2 <= INTERVAL '6' DAY", "NULL, NULL, NULL, 1, INTERVAL '2' DAY",
     "NULL, NULL, NULL, 1, INTERVAL '4' DAY"},
};

// A table's CHECK of every rewritten form, made with the table or added by
// ALTER TABLE, named or not, in AutoCommit or in a transaction: the
// catalogue keeps the condition as written, and the condition keeps the
// rows it takes and refuses those it breaks, naming the constraint or the
// condition as written, there and in a new session.
TEST_F(Statements, ACheckOfEveryRewrittenFormIsCataloguedAsWrittenAndHolds) {
  const std::string kColumns = "C CHAR(6), D DATE, TS TIMESTAMP, N INTEGER, I INTERVAL DAY";
  int made = 0;
  for (const bool added : {false, true}) {
    for (const bool named : {false, true}) {
      for (const bool inTransaction : {false, true}) {
        for (const CheckForm& form : kCheckForms) {
          const std::string table = "SALES.K" + std::to_string(++made);
          const std::string constraint = named ? "KC" + std::to_string(made) : std::string();
          SCOPED_TRACE(table + (added ? " added " : " made ") + (inTransaction ? "in a transaction: " : ": ") +
                       form.condition);
          if (inTransaction) {
            ASSERT_TRUE(session_->Database().transaction());
          }
          const std::string check =
              (named ? "CONSTRAINT " + constraint + " " : std::string()) + "CHECK (" + form.condition + ")";
          if (added) {
            ASSERT_EQ(RunFailure(*session_, "CREATE TABLE " + table + " (" + kColumns + ")"), "");
            ASSERT_EQ(RunFailure(*session_, "ALTER TABLE " + table + " ADD " + check), "");
          } else {
            ASSERT_EQ(RunFailure(*session_, "CREATE TABLE " + table + " (" + kColumns + ", " + check + ")"), "");
          }
          const std::string refusal =
              symfoware::StandinMessage(kCheckRefusal + (named ? constraint : std::string(form.catalogued)));
          EXPECT_EQ(testing_odbc::DirectQuery(*session_,
                                              "SELECT K.CHECK_CONDITION FROM RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT K JOIN "
                                              "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = K.TABLE_CODE WHERE "
                                              "T.SCHEMA_NAME || '.' || T.TABLE_NAME = '" + table + "'"),
                    (Rows{{form.catalogued}}));
          EXPECT_EQ(RunFailure(*session_, "INSERT INTO " + table + " VALUES (" + form.kept + ")"), "");
          EXPECT_EQ(RunFailure(*session_, "INSERT INTO " + table + " VALUES (" + form.broken + ")"), refusal);
          if (inTransaction) {
            ASSERT_TRUE(session_->Database().commit());
          }
          auto fresh = Open();
          EXPECT_EQ(RunFailure(*fresh, "INSERT INTO " + table + " VALUES (" + form.kept + ")"), "");
          EXPECT_EQ(RunFailure(*fresh, "INSERT INTO " + table + " VALUES (" + form.broken + ")"), refusal);
          EXPECT_EQ(RunFailure(*fresh, "UPDATE " + table + " SET C = C"), "");
          EXPECT_EQ(testing_odbc::DirectQuery(*fresh, "SELECT COUNT(*) FROM " + table), (Rows{{"2"}}));
        }
      }
    }
  }
}

// A CHECK added by ALTER TABLE holds by the condition the stand-in runs,
// kept beside the catalogue: the catalogue's text as written is run by no
// one, whatever it holds; and a CHECK added by a version that kept the
// condition it ran in the catalogue alone holds in a new session still.
TEST_F(Statements, AnAddedCheckHoldsByItsOwnRunTextInNewAndEarlierFolders) {
  for (const char* sql : {"CREATE TABLE SALES.K (C CHAR(6), N INTEGER)",
                          "ALTER TABLE SALES.K ADD CONSTRAINT KC CHECK (SUBSTRING(C FROM 1 FOR 1) <> 'z')",
                          "CREATE TABLE SALES.L (N INTEGER)", "ALTER TABLE SALES.L ADD CONSTRAINT LN CHECK (N > 0)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const auto holds = [](platform::SqlSession& session) {
    EXPECT_EQ(RunFailure(session, "INSERT INTO SALES.K VALUES ('abc', 1)"), "");
    EXPECT_NE(RunFailure(session, "INSERT INTO SALES.K VALUES ('zed', 1)").find(kAddedCheckRefused),
              std::string::npos);
    EXPECT_EQ(RunFailure(session, "INSERT INTO SALES.L VALUES (1)"), "");
    EXPECT_NE(RunFailure(session, "INSERT INTO SALES.L VALUES (0)").find(kAddedCheckRefused), std::string::npos);
  };
  holds(*session_);
  // The catalogue's text changed: it names the condition, runs nothing.
  testing_odbc::WriteCatalogue(*session_, "UPDATE RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT SET CHECK_CONDITION = '1 = 1'");
  holds(*Open());
  // A folder of the earlier version: no run text beside the catalogue's,
  // which held the condition as the stand-in ran it.
  testing_odbc::WriteCatalogue(*session_,
                               "UPDATE RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT SET CHECK_CONDITION = (SELECT A.RUN_CONDITION "
                               "FROM RDBII_SYSTEM.STANDIN_ADDED_CHECK A WHERE A.CONSTRAINT_CODE = "
                               "RDBII_CHECK_CONSTRAINT.CONSTRAINT_CODE)");
  session_.reset();
  {
    sqlite3* raw = nullptr;
    const std::string file = symfoware::SchemaFilePath(odbc_.Path("ORVTEST"), symfoware::kCatalogueSchema);
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const int rc = sqlite3_exec(raw, "ALTER TABLE STANDIN_ADDED_CHECK DROP COLUMN RUN_CONDITION", nullptr, nullptr,
                                nullptr);
    sqlite3_close(raw);
    ASSERT_EQ(rc, SQLITE_OK);
  }
  session_ = Open();
  holds(*session_);
  holds(*Open());
}

}  // namespace
