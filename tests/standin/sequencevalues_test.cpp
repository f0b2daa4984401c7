// A sequence's values as a server hands them out: one call, one number,
// whatever column it feeds; a number once handed out never comes again,
// whatever became of the transaction that took it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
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
  // The sequence's current value as the catalogue lists it.
  static Rows Current(platform::SqlSession& session) {
    return AnswerOf(session, "SELECT SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ").rows;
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

// A transaction that took numbers and rolled back gives none of them back,
// over a key, a plain column, a default and a query: the next call goes on
// after the last number handed out, and the catalogue's current value
// with it once a value is taken again.
TEST_F(SequenceValues, ARollbackGivesNoNumberBack) {
  long long handed = 0;
  for (const TFed& fed : kFed) {
    SCOPED_TRACE(fed.table);
    ASSERT_TRUE(session_->Database().transaction());
    for (int row = 0; row < 2; ++row) ASSERT_EQ(RunFailure(*session_, fed.insert), "");
    handed += 2;
    ASSERT_TRUE(session_->Database().rollback());
    EXPECT_EQ(Ids(fed.table), Rows{});
    EXPECT_EQ(Next(*session_), std::to_string(++handed));
    EXPECT_EQ(AnswerOf(*session_, "SELECT SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ").rows,
              (Rows{{std::to_string(handed)}}));
  }
}

// Another program that took numbers in a transaction and ended without
// its commit (killed): its numbers stay handed out, and a program that
// opens the data source afterwards goes on after them.
TEST_F(SequenceValues, NumbersOfAProgramKilledInItsTransactionStayHandedOut) {
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto other = Open();
    other->Database().transaction();
    for (const TFed& fed : kFed)
      if (!RunFailure(*other, fed.insert).empty()) ::_exit(1);
    // Killed where it stands: no rollback, no commit.
    if (!steps.TellParent()) ::_exit(2);
    steps.AwaitParent();
    ::_exit(0);
  }
  ASSERT_TRUE(steps.AwaitChild());
  // Another program sees the numbers handed out while they are, and after.
  EXPECT_EQ(Current(*session_), (Rows{{std::to_string(std::size(kFed))}}));
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(Current(*session_), (Rows{{std::to_string(std::size(kFed))}}));
  auto later = Open();
  EXPECT_EQ(Current(*later), (Rows{{std::to_string(std::size(kFed))}}));
  for (const TFed& fed : kFed) EXPECT_EQ(Ids(fed.table), Rows{}) << fed.table;
  EXPECT_EQ(Next(*later), std::to_string(std::size(kFed) + 1));
  EXPECT_EQ(Next(*session_), std::to_string(std::size(kFed) + 2));
}

// The catalogue's current value is the last number handed out, at once,
// to the program that took it and to another: in AutoCommit, in a
// transaction still open and after it rolled back, before any number is
// taken again; the sequence editor's and the object list's read (a join,
// the column qualified) alike. A sequence no number was taken of has none.
TEST_F(SequenceValues, TheCatalogueShowsTheLastNumberHandedOutAtOnce) {
  auto other = Open();
  EXPECT_EQ(Current(*other), Rows{});
  long long handed = 0;
  for (const TFed& fed : kFed) {
    SCOPED_TRACE(fed.table);
    ASSERT_EQ(RunFailure(*session_, fed.insert), "");
    const Rows autoCommitted{{std::to_string(++handed)}};
    EXPECT_EQ(Current(*session_), autoCommitted);
    EXPECT_EQ(Current(*other), autoCommitted);
    ASSERT_TRUE(session_->Database().transaction());
    ASSERT_EQ(RunFailure(*session_, fed.insert), "");
    const Rows taken{{std::to_string(++handed)}};
    EXPECT_EQ(Current(*session_), taken);
    EXPECT_EQ(Current(*other), taken);
    ASSERT_TRUE(session_->Database().rollback());
    EXPECT_EQ(Current(*session_), taken);
    EXPECT_EQ(Current(*other), taken);
  }
  const std::string listed =
      "SELECT A.SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ A, RDBII_SYSTEM.RDBII_SEQUENCE B WHERE A.DB_CODE = "
      "B.DB_CODE AND A.SEQ_CODE = B.SEQUENCE_CODE AND B.SCHEMA_NAME = 'SALES' AND B.SEQUENCE_NAME = 'SQ'";
  EXPECT_EQ(AnswerOf(*other, listed).rows, (Rows{{std::to_string(handed)}}));
  EXPECT_EQ(AnswerOf(*other, "SELECT RDBII_SYSTEM.RDBII_OBJECT_SEQ.SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ").rows,
            (Rows{{std::to_string(handed)}}));
  EXPECT_EQ(Next(*other), std::to_string(handed + 1));
  ASSERT_EQ(RunFailure(*session_, "CREATE SEQUENCE SALES.UNTAKEN"), "");
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ").rows, (Rows{{"1"}}));
}

}  // namespace
