// A sequence's values as a server hands them out: one call, one number,
// whatever column it feeds; a number once handed out never comes again,
// whatever became of the transaction that took it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "statements_fixture.h"
#include "tests/common/child_steps.h"

namespace {

using testing_odbc::AnswerOf;
using testing_odbc::RunFailure;
using testing_statements::Rows;
using testing_statements::Statements;

// The tables a sequence feeds: its value into a key that is SQLite's row
// number, into a plain column, and as the default of each.
struct TFed {
  const char* table;
  const char* definition;
  const char* insert;  // one row, taking one value
};
const TFed kFed[] = {
    {"KEYED", "ID INTEGER NOT NULL, N CHAR(1), PRIMARY KEY (ID)", "INSERT INTO SALES.KEYED VALUES (SALES.SQ.NEXTVAL, 'x')"},
    {"NAMED", "ID INTEGER NOT NULL, N CHAR(1), PRIMARY KEY (ID)",
     "INSERT INTO SALES.NAMED (N, ID) VALUES ('x', SALES.SQ.NEXTVAL)"},
    {"PLAIN", "ID INTEGER, N CHAR(1)", "INSERT INTO SALES.PLAIN VALUES (SALES.SQ.NEXTVAL, 'x')"},
    {"KEYDEF", "ID INTEGER DEFAULT SALES.SQ.NEXTVAL NOT NULL, N CHAR(1), PRIMARY KEY (ID)",
     "INSERT INTO SALES.KEYDEF (N) VALUES ('x')"},
    {"PLAINDEF", "ID INTEGER DEFAULT SALES.SQ.NEXTVAL, N CHAR(1)", "INSERT INTO SALES.PLAINDEF (N) VALUES ('x')"},
    {"SELECTED", "ID INTEGER NOT NULL, N CHAR(1), PRIMARY KEY (ID)",
     "INSERT INTO SALES.SELECTED SELECT SALES.SQ.NEXTVAL, 'x' FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"},
};

class SequenceValues : public Statements {
 protected:
  void SetUp() override {
    Statements::SetUp();
    ASSERT_EQ(RunFailure(*session_, "CREATE SEQUENCE SALES.SQ"), "");
    for (const TFed& fed : kFed)
      ASSERT_EQ(RunFailure(*session_, std::string("CREATE TABLE SALES.") + fed.table + " (" + fed.definition + ")"),
                "")
          << fed.table;
  }
  // The next value as a query takes it.
  std::string Next(platform::SqlSession& session) {
    const testing_odbc::TAnswer answer =
        AnswerOf(session, "SELECT SALES.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
    EXPECT_EQ(answer.error, "");
    return answer.rows.empty() ? std::string() : answer.rows.front().front();
  }
  Rows Ids(const char* table) {
    return AnswerOf(*session_, std::string("SELECT ID FROM SALES.") + table + " ORDER BY ID").rows;
  }
};

// Each form takes one number a row, in AutoCommit: the row keeps the very
// number the sequence gave, the next call the one after it.
TEST_F(SequenceValues, EachRowTakesOneNumberWhateverColumnItFeeds) {
  long long expected = 1;
  for (const TFed& fed : kFed) {
    SCOPED_TRACE(fed.table);
    for (int row = 0; row < 3; ++row) {
      ASSERT_EQ(RunFailure(*session_, fed.insert), "");
      ++expected;
    }
    const Rows ids = Ids(fed.table);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids, (Rows{{std::to_string(expected - 3)}, {std::to_string(expected - 2)}, {std::to_string(expected - 1)}}));
    EXPECT_EQ(Next(*session_), std::to_string(expected));
    ++expected;
  }
  // Rows of several values at once take one number each too.
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.KEYED VALUES (SALES.SQ.NEXTVAL, 'a'), (SALES.SQ.NEXTVAL, 'b')"),
            "");
  EXPECT_EQ(Next(*session_), std::to_string(expected + 2));
}

}  // namespace
