// A program's open transaction meets a schema another program made or
// dropped meanwhile: it follows it inside the transaction, which stays the
// program's own to commit or roll back, its savepoints with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "session_locks_fixture.h"

namespace schema_follow {

using session_locks::SessionLocks;

class SchemaFollow : public SessionLocks {
 protected:
  // S1.L of one row, S2.T of one, and no S3 or S4, whatever a case left.
  static void Reset() {
    auto session = Open();
    for (const char* sql : {"DROP SCHEMA S4", "DROP SCHEMA S3 CASCADE", "DROP SCHEMA S2 CASCADE"}) Run(*session, sql);
    for (const char* sql : {"DELETE FROM S1.L WHERE A <> 1", "CREATE SCHEMA S2", "CREATE TABLE S2.T (A INTEGER)",
                            "INSERT INTO S2.T VALUES (7)"})
      ASSERT_EQ(Run(*session, sql), "") << sql;
  }
  // The rows of a query as the program runs it, or its failure.
  static std::string Answer(platform::SqlSession& session, const std::string& sql) {
    std::string answer;
    try {
      for (const std::vector<std::string>& row : testing_odbc::RewrittenQuery(session, sql))
        for (const std::string& value : row) answer += (answer.empty() ? "" : " ") + value;
    } catch (const platform::SqlError& e) {
      answer = e.what();
    }
    session.StatementDone();
    return answer;
  }
  // Another program runs `statements` in one transaction and commits it:
  // whether all of it went through before the test gave up on it (the
  // program is then ended).
  bool OtherCommits(const std::vector<std::string>& statements) const {
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        auto other = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
        other->Database().transaction();
        std::string failure;
        for (const std::string& sql : statements)
          if (failure.empty()) failure = Run(*other, sql);
        other->Committing();
        if (failure.empty() && !other->Database().commit())
          failure = other->TransactionErrorText(other->Database().lastError(), "COMMIT");
        if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
        ::_exit(failure.empty() ? 0 : 1);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "other program: %s\n", e.what());
        ::_exit(1);
      }
    }
    int status = 0;
    const bool ended = child > 0 && Eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (child > 0 && !ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// The program's transaction holds rows (or only a savepoint) when another
// program commits a new schema with a table, or drops one: its next
// statements find the new table and its row at once, and the dropped
// schema missing; its rollback still takes back all it wrote, its commit
// keeps it, and the session goes on with the schemas as they now are.
TEST_F(SchemaFollow, AnotherProgramsSchemaDdlIsFollowedInsideTheOpenTransaction) {
  // What a logon after the drop is told too.
  const std::string missing = symfoware::StandinMessage("JYP7202E");
  // A table and a view of another schema's table: the view is the
  // session's own to make.
  const std::vector<std::string> made = {"CREATE SCHEMA S3", "CREATE TABLE S3.N (A INTEGER)",
                                         "INSERT INTO S3.N VALUES (5)", "CREATE VIEW S3.V AS SELECT A FROM S2.T"};
  const std::string readMade = "SELECT N.A, V.A FROM S3.N N, S3.V V";
  struct Case {
    const char* what;
    std::vector<std::string> before;  // the program's, in its transaction
    std::vector<std::string> other;   // the other program's, committed
    std::string read;                 // the program's next query
    std::string answer;               // its rows, or the start of its failure
  };
  const Case cases[] = {
      {"made after a row", {"INSERT INTO S1.L VALUES (2)"}, made, readMade, "5 7"},
      {"dropped after a row", {"INSERT INTO S1.L VALUES (2)"}, {"DROP SCHEMA S2 CASCADE"}, "SELECT A FROM S2.T", missing},
      {"dropped and made again after a row",
       {"INSERT INTO S1.L VALUES (2)"},
       {"DROP SCHEMA S2 CASCADE", "CREATE SCHEMA S2", "CREATE TABLE S2.T (A INTEGER)", "INSERT INTO S2.T VALUES (8)"},
       "SELECT A FROM S2.T",
       "8"},
      {"made under a savepoint", {"SAVEPOINT SP1"}, made, readMade, "5 7"},
      {"dropped under a savepoint", {"SAVEPOINT SP1"}, {"DROP SCHEMA S2 CASCADE"}, "SELECT A FROM S2.T", missing},
  };
  for (const Case& c : cases) {
    for (const bool commit : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (commit ? ", committed" : ", rolled back"));
      Reset();
      if (HasFatalFailure()) return;
      auto session = Open();
      ASSERT_TRUE(session->Database().transaction());
      for (const std::string& sql : c.before) ASSERT_EQ(Run(*session, sql), "") << sql;
      ASSERT_TRUE(OtherCommits(c.other));
      const std::string answer = Answer(*session, c.read);
      EXPECT_TRUE(answer.starts_with(c.answer)) << answer;
      EXPECT_EQ(Run(*session, "INSERT INTO S1.L VALUES (3)"), "");
      const bool savepoint = c.before.front().starts_with("SAVEPOINT");
      if (savepoint) {
        // The savepoint is the program's still, and undoes what followed it.
        EXPECT_EQ(Run(*session, "ROLLBACK TO SAVEPOINT SP1"), "");
        EXPECT_EQ(Run(*session, "RELEASE SAVEPOINT SP1"), "");
        const std::string again = Answer(*session, c.read);
        EXPECT_TRUE(again.starts_with(c.answer)) << again;
        EXPECT_EQ(Run(*session, "INSERT INTO S1.L VALUES (4)"), "");
      } else {
        // Followed beside the rows, the catalogue is left free for more DDL.
        EXPECT_TRUE(OtherCommits({"CREATE SCHEMA S4"}));
      }
      if (commit) {
        session->Committing();
        ASSERT_TRUE(session->Database().commit());
      } else {
        ASSERT_TRUE(session->Database().rollback());
      }
      // The session goes on with the schemas as the other program left them.
      const std::string after = Answer(*session, c.read);
      EXPECT_TRUE(after.starts_with(c.answer)) << after;
      const std::string kept = savepoint ? (commit ? "1 4" : "1") : (commit ? "1 2 3" : "1");
      EXPECT_EQ(Answer(*session, "SELECT A FROM S1.L ORDER BY A"), kept);
      session.reset();
      auto check = Open();
      EXPECT_EQ(Answer(*check, "SELECT A FROM S1.L ORDER BY A"), kept);
      const std::string logon = Answer(*check, c.read);
      EXPECT_TRUE(logon.starts_with(c.answer)) << logon;
    }
  }
}

}  // namespace schema_follow
