// What the stand-in decided for a statement and keeps for its shape (its
// prepared INSERT, its rewrite, its privileges) serves only while what it
// was decided from stands: a REVOKE, a table made anew narrower or given a
// CHECK, committed by another session or program, holds for the very next
// statement, also for one that waited for the table meanwhile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace {

// Statements a writer tries once it knows the change has committed: each
// is refused.
constexpr int kTriesAfterChange = 20;
// A child's ends.
constexpr int kChildStored = 1;
constexpr int kChildLost = 2;

// OWNER owns S1 with T (a short text) and N (a number); WRITER may insert
// into T. No session is open between the tests' steps: a child process
// opens its own.
class KeptDecisions : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    auto admin = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    for (const char* sql : {"CREATE USER OWNER WITH DBMS PASSWORD 'pw1' FOR USER",
                            "CREATE USER WRITER WITH DBMS PASSWORD 'pw2' FOR USER"})
      testing_odbc::RunDdl(*admin, sql);
    auto owner = Owner();
    for (const char* sql : {"CREATE SCHEMA S1", "CREATE TABLE S1.T (C VARCHAR(10))", "CREATE TABLE S1.N (N INTEGER)",
                            "GRANT INSERT ON TABLE S1.T TO WRITER"})
      testing_odbc::RunDdl(*owner, sql);
  }
  static std::unique_ptr<platform::SqlSession> Owner() {
    return symfoware::OpenStandinSession("ORVTEST", "OWNER", "pw1");
  }
  static std::unique_ptr<platform::SqlSession> Writer() {
    return symfoware::OpenStandinSession("ORVTEST", "WRITER", "pw2");
  }
  // The statements in one transaction of `session`, committed.
  static void Commit(platform::SqlSession& session, const std::vector<std::string>& statements) {
    ASSERT_TRUE(session.Database().transaction());
    for (const std::string& sql : statements) ASSERT_EQ(testing_odbc::RunFailure(session, sql), "") << sql;
    session.Committing();
    ASSERT_TRUE(session.Database().commit());
  }
  static std::string Count(const std::string& where) {
    auto owner = Owner();
    return testing_odbc::DirectQuery(*owner, "SELECT COUNT(*) FROM S1." + where).at(0).at(0);
  }

  testing_odbc::OdbcFixture odbc_;
};

// A writer repeating one INSERT, its statement kept after the first, stores
// no row once the owner's REVOKE has committed: in this program or another.
TEST_F(KeptDecisions, ARevokeHoldsForTheNextRowOfAKeptInsert) {
  constexpr char kInsert[] = "INSERT INTO S1.T VALUES ('a')";
  constexpr char kRevoke[] = "REVOKE INSERT ON TABLE S1.T FROM WRITER";
  // The writer's statements once it knows of the REVOKE, and how many stored.
  const auto afterRevoke = [&](platform::SqlSession& writer) {
    int stored = 0;
    for (int i = 0; i < kTriesAfterChange; ++i) stored += testing_odbc::RunUnboundFailure(writer, kInsert).empty();
    return stored;
  };
  {
    SCOPED_TRACE("in one program");
    auto writer = Writer();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(testing_odbc::RunUnboundFailure(*writer, kInsert), "");
    auto owner = Owner();
    ASSERT_EQ(testing_odbc::RunFailure(*owner, kRevoke), "");
    EXPECT_EQ(afterRevoke(*writer), 0);
    EXPECT_EQ(Count("T"), "3");
    ASSERT_EQ(testing_odbc::RunFailure(*owner, "GRANT INSERT ON TABLE S1.T TO WRITER"), "");
    ASSERT_EQ(testing_odbc::RunFailure(*owner, "DELETE FROM S1.T"), "");
  }
  SCOPED_TRACE("in another program, inserting while the REVOKE commits");
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto writer = Writer();
    bool lost = !testing_odbc::RunUnboundFailure(*writer, kInsert).empty();
    if (lost || !steps.TellParent()) ::_exit(kChildLost);
    if (!steps.AwaitParentWhile([&] { testing_odbc::RunUnboundFailure(*writer, kInsert); })) ::_exit(kChildLost);
    ::_exit(afterRevoke(*writer) == 0 ? 0 : kChildStored);
  }
  ASSERT_TRUE(steps.AwaitChild());
  {
    auto owner = Owner();
    ASSERT_EQ(testing_odbc::RunFailure(*owner, kRevoke), "");
  }
  ASSERT_TRUE(steps.TellChild());
  EXPECT_TRUE(TChildSteps::EndedWell(child)) << "a row was stored after the REVOKE";
}

// A writer repeating an UPDATE or a DELETE with other values, run on the
// statement kept for its shape, changes no row once the owner's REVOKE has
// committed; a GRANT again lets it.
TEST_F(KeptDecisions, ARevokeHoldsForTheNextKeptUpdateOrDelete) {
  struct Case {
    const char* privilege;
    const char* statement;  // "#" takes the try's number
    const char* unchanged;  // the rows the statement would change
  };
  const Case cases[] = {
      {"UPDATE", "UPDATE S1.T SET C = 'u#'", "T WHERE C = 'a'"},
      {"DELETE", "DELETE FROM S1.T WHERE C <> 'k#'", "T"},
  };
  {
    auto owner = Owner();
    ASSERT_EQ(testing_odbc::RunFailure(*owner, "GRANT SELECT ON TABLE S1.T TO WRITER"), "");  // for the WHERE
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.privilege);
    const auto numbered = [&](int i) {
      std::string sql = c.statement;
      sql.replace(sql.find('#'), 1, std::to_string(i));
      return sql;
    };
    const std::string grant = std::string("GRANT ") + c.privilege + " ON TABLE S1.T TO WRITER";
    const std::string revoke = std::string("REVOKE ") + c.privilege + " ON TABLE S1.T FROM WRITER";
    auto owner = Owner();
    ASSERT_EQ(testing_odbc::RunFailure(*owner, grant), "");
    auto writer = Writer();
    int tried = 0;
    for (; tried < 3; ++tried) ASSERT_EQ(testing_odbc::RunUnboundFailure(*writer, numbered(tried)), "");
    for (const char* sql : {"DELETE FROM S1.T", "INSERT INTO S1.T VALUES ('a')"})
      ASSERT_EQ(testing_odbc::RunFailure(*owner, sql), "");
    ASSERT_EQ(testing_odbc::RunFailure(*owner, revoke), "");
    int changed = 0;
    for (int i = 0; i < kTriesAfterChange; ++i)
      changed += testing_odbc::RunUnboundFailure(*writer, numbered(tried++)).empty();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Count(c.unchanged), "1");
    ASSERT_EQ(testing_odbc::RunFailure(*owner, grant), "");
    EXPECT_EQ(testing_odbc::RunUnboundFailure(*writer, numbered(tried)), "");
    EXPECT_EQ(Count(c.unchanged), "0");
    ASSERT_EQ(testing_odbc::RunFailure(*owner, revoke), "");
  }
}

// A program repeats an INSERT the table's new definition refuses while
// another changes the table (made anew narrower, given a CHECK) in one
// transaction: once that has committed no row breaks the definition that
// stands, whether the INSERT was decided before, while it waited for the
// table, or after.
TEST_F(KeptDecisions, ATableChangedWhileAWriterRepeatsHoldsForItsNextRow) {
  struct Case {
    const char* name;
    const char* insert;
    std::vector<std::string> change;
    const char* broken;  // the rows that break the new definition
  };
  const std::vector<Case> cases = {
      {"made anew narrower", "INSERT INTO S1.T VALUES ('abc')",
       {"DROP TABLE S1.T", "CREATE TABLE S1.T (C VARCHAR(2))"}, "T WHERE LENGTH(C) > 2"},
      {"given a CHECK", "INSERT INTO S1.N VALUES (1)",
       {"DELETE FROM S1.N", "ALTER TABLE S1.N ADD CHECK (N > 5)"}, "N WHERE N <= 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      auto writer = Owner();
      if (!testing_odbc::RunUnboundFailure(*writer, c.insert).empty() || !steps.TellParent()) ::_exit(kChildLost);
      if (!steps.AwaitParentWhile([&] { testing_odbc::RunUnboundFailure(*writer, c.insert); })) ::_exit(kChildLost);
      int stored = 0;
      for (int i = 0; i < kTriesAfterChange; ++i) stored += testing_odbc::RunUnboundFailure(*writer, c.insert).empty();
      ::_exit(stored == 0 ? 0 : kChildStored);
    }
    ASSERT_TRUE(steps.AwaitChild());
    {
      auto changer = Owner();
      Commit(*changer, c.change);
    }
    ASSERT_TRUE(steps.TellChild());
    EXPECT_TRUE(TChildSteps::EndedWell(child)) << "a row was stored after the change";
    EXPECT_EQ(Count(c.broken), "0");
  }
}

// A table dropped and made again with other sizes in the transaction that
// wrote it is checked as made last, by the statements kept for the shapes
// written before as by new ones, each refusal naming the first column that
// refuses its row; its rollback takes the table and its checks with it,
// and the table made once more is checked as that one declares.
TEST_F(KeptDecisions, ATableMadeAgainInItsTransactionIsCheckedAsMadeLast) {
  const std::string tooLong = "JYP5013E 列の長さを超える値は格納できません: R.K";
  const std::string outOfRange = "JYP5016E 列のデータ型の範囲を超える値は格納できません: R.D";
  auto owner = Owner();
  // Each step's failure ("" when it ran) and, for a SELECT, its rows; a
  // write runs through the statement kept for its shape, as the program's
  // query runs one that binds nothing.
  struct Step {
    std::string sql;
    std::string failure;
    std::vector<std::vector<std::string>> rows = {};
  };
  const auto run = [&owner](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.sql);
      const bool reads = step.sql.starts_with("SELECT");
      const testing_odbc::TAnswer answer = testing_odbc::AnswerOf(
          *owner, step.sql, reads ? testing_odbc::TRunBy::AsWritten : testing_odbc::TRunBy::Unbound);
      EXPECT_NE(answer.error.find(step.failure), std::string::npos) << answer.error;
      EXPECT_EQ(answer.error.empty(), step.failure.empty()) << answer.error;
      EXPECT_EQ(answer.rows, step.rows);
    }
  };
  ASSERT_TRUE(owner->Database().transaction());
  run({
      {"CREATE TABLE S1.R (K CHAR(2), D DECIMAL(3,1))", ""},
      {"INSERT INTO S1.R VALUES ('AB', 1.25)", ""},
      {"INSERT INTO S1.R VALUES ('ABC', 1.5)", tooLong},
      {"INSERT INTO S1.R VALUES ('AB', 99.96)", outOfRange},
      {"INSERT INTO S1.R VALUES ('ABCD', 123.4)", tooLong},
      {"SELECT K, D FROM S1.R", "", {{"AB", "1.3"}}},
      {"DROP TABLE S1.R", ""},
      {"CREATE TABLE S1.R (K CHAR(4), D DECIMAL(5,3))", ""},
      {"INSERT INTO S1.R VALUES ('ABCD', 12.3456)", ""},
      {"INSERT INTO S1.R VALUES ('ABC', 1.5)", ""},
      {"INSERT INTO S1.R VALUES ('AB', 99.96)", ""},
      {"INSERT INTO S1.R VALUES ('ABCDE', 1)", tooLong},
      {"INSERT INTO S1.R VALUES ('A', 123.4)", outOfRange},
      {"INSERT INTO S1.R VALUES ('ABCDE', 123.4)", tooLong},
      {"UPDATE S1.R SET D = 99.9996 WHERE K = 'ABC'", outOfRange},
      {"UPDATE S1.R SET K = K || 'XY' WHERE K = 'ABC'", tooLong},
      {"UPDATE S1.R SET D = 1.0005 WHERE K = 'ABC'", ""},
      {"SELECT K, D FROM S1.R ORDER BY K", "", {{"AB", "99.96"}, {"ABC", "1.001"}, {"ABCD", "12.346"}}},
  });
  ASSERT_TRUE(owner->Database().rollback());
  run({
      {"INSERT INTO S1.R VALUES ('AB', 1.25)", "JYP7202E 表またはビューが存在しません: S1.R"},
      {"CREATE TABLE S1.R (K CHAR(3), D DECIMAL(2,1))", ""},
      {"INSERT INTO S1.R VALUES ('AB', 1.25)", ""},
      {"INSERT INTO S1.R VALUES ('ABC', 1.5)", ""},
      {"INSERT INTO S1.R VALUES ('ABCD', 1.5)", tooLong},
      {"INSERT INTO S1.R VALUES ('AB', 9.96)", outOfRange},
      {"SELECT K, D FROM S1.R ORDER BY K", "", {{"AB", "1.3"}, {"ABC", "1.5"}}},
  });
}

}  // namespace
