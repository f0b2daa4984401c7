// Statements as programs and scripts send them: the catalogue follows every
// program's CREATE and DROP, whichever rows SQLite uses again; a statement
// is what it is past the comments before it; unquoted names are read in
// upper case as the server reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/common/child_steps.h"
#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/standin.h"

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
      {{'B', "CREATE TABLE SALES.SECOND (S INTEGER)"}, {'A', kCreateA}, {'B', "DROP TABLE SALES.SECOND"},
       {'B', "DROP TABLE SALES.T8X"}, {'A', kCreateA}},
      {{'B', "CREATE TABLE SALES.T8X (B1 INTEGER)"}, {'A', "DROP TABLE SALES.T8X"},
       {'B', "CREATE TABLE SALES.SECOND (S INTEGER)"}, {'A', kCreateA}},
      {{'A', kCreateA}, {'B', "DROP TABLE SALES.T8X"}, {'B', "CREATE TABLE SALES.SECOND (S INTEGER)"},
       {'B', "DROP TABLE SALES.SECOND"}, {'A', kCreateA}, {'B', "DROP TABLE SALES.T8X"}, {'A', kCreateA}},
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
      expected = {{"LISTED", "SECOND", "S"}, {"LISTED", "T8X", "A1,A2"}, {"SQLITE", "SECOND", ""}, {"SQLITE", "T8X", ""}};
    EXPECT_EQ(Tables(), expected);
    for (const char* table : {"T8X", "SECOND"})
      if (!DirectQuery(*session_, std::string("SELECT 1 FROM SALES.sqlite_master WHERE name = '") + table + "'").empty())
        RunDdl(*session_, std::string("DROP TABLE SALES.") + table);
  }
}

}  // namespace
