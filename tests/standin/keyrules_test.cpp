// The rules of foreign keys and of CHECKs that ALTER TABLE adds hold on
// every table a script makes, in a transaction or not, whatever tables it
// makes between them or has refused: a table made follows only the rules
// it takes part in, and these end as a new session reads them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "statements_fixture.h"

namespace {

using testing_odbc::RunFailure;
using testing_odbc::SqliteQuery;
using testing_statements::Rows;
using testing_statements::Statements;

const char kKeyRuleRefused[] = "JYP5020E";
const char kAddedCheckRefused[] = "JYP5019E";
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

}  // namespace
