// A program's DDL behind another's uncommitted rows of its table waits as
// a server's does and then runs; what a waiting statement, a waiting
// commit and a writing transaction hold meanwhile, whatever else their
// processes do.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QScopeGuard>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session_locks_fixture.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace {

using session_locks::SessionLocks;

// A transaction that has written rows holds its schema's file to its end,
// whatever else its process opens of the data source meanwhile: the
// catalogue read beside the transaction for a statement new to it, another
// session's logon. Another program's write of the file is refused once
// its wait has run out, and the rows are the transaction's alone.
TEST_F(SessionLocks, AWritersFileStaysHeldWhileItsProcessOpensTheDataSourceAgain) {
  for (const char* sql : {"CREATE TABLE S1.M (A INTEGER)", "CREATE TABLE S1.N (A INTEGER)"})
    ASSERT_EQ(Run(*Open(), sql), "") << sql;
  for (const bool logon : {false, true}) {
    SCOPED_TRACE(logon ? "another session's logon" : "the catalogue read beside the transaction");
    // The other program starts before the writer's process holds anything.
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      if (!steps.AwaitParent()) ::_exit(2);
      auto session = Open();
      ::_exit(Run(*session, "INSERT INTO S1.M VALUES (1)").find("JYP5006E") != std::string::npos ? 0 : 1);
    }
    auto writer = Open();
    ASSERT_TRUE(writer->Database().transaction());
    EXPECT_EQ(Run(*writer, "INSERT INTO S1.L VALUES (2)"), "");
    std::unique_ptr<platform::SqlSession> other;
    if (logon) {
      other = Open();
    } else {
      EXPECT_EQ(Run(*writer, "INSERT INTO S1.N VALUES (1)"), "");
    }
    steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(child)) << "another program wrote the file";
    writer->Committing();
    EXPECT_TRUE(writer->Database().commit());
  }
  EXPECT_EQ(testing_odbc::DirectQuery(
                *Open(), "SELECT (SELECT COUNT(*) FROM S1.L), (SELECT COUNT(*) FROM S1.N), (SELECT COUNT(*) FROM S1.M)"),
            (std::vector<std::vector<std::string>>{{"3", "1", "0"}}));
}

// A COMMIT that waits for a reader of its schema's file holds the tables
// its transaction wrote until it is done: another program's DDL of one of
// them is refused meanwhile, naming it, and the commit goes through once
// the reader has let go.
TEST_F(SessionLocks, ACommitWaitingForAReaderOfItsFileKeepsItsTables) {
  constexpr int kShortWaitMillis = 300;
  // SQLite's byte a commit holds while it waits for the file's readers.
  constexpr unsigned long long kPendingByte = 0x40000000;
  const std::string file = symfoware::SchemaFilePath(odbc_.Path("ORVTEST"), "S1");
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t holder = Holder(steps, {"INSERT INTO S1.L VALUES (2)"}, TOnWait::CommitAtWord);
  ASSERT_TRUE(steps.AwaitChild());
  // A reader of the schema's file, in a transaction of its own.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const auto closed = qScopeGuard([reader] { sqlite3_close(reader); });
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM sqlite_schema", nullptr, nullptr, nullptr), SQLITE_OK);
  steps.TellChild();
  // The holder's commit waits for the reader, as the system's locks show.
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  const auto waits = [&] {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      std::istringstream fields(line);
      std::string number, kind, advisory, mode, pid, id, start;
      fields >> number >> kind >> advisory >> mode >> pid >> id >> start;
      if (pid == std::to_string(holder) && id.ends_with(':' + std::to_string(info.st_ino)) &&
          start == std::to_string(kPendingByte))
        return true;
    }
    return false;
  };
  EXPECT_TRUE(Eventually(waits)) << "the commit does not wait";
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  auto other = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  const char* const ddl = "ALTER TABLE S1.L ADD (B INTEGER)";
  const std::string refused = Run(*other, ddl);
  EXPECT_EQ(refused.rfind(symfoware::StandinMessage("JYP5006E"), 0), 0u) << refused;
  EXPECT_NE(refused.find("プロセスID " + std::to_string(holder) + ")"), std::string::npos) << refused;
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  EXPECT_TRUE(TChildSteps::EndedWell(holder)) << "the commit was refused";
  EXPECT_EQ(testing_odbc::DirectQuery(*other, "SELECT * FROM S1.L ORDER BY 1"),
            (std::vector<std::vector<std::string>>{{"1"}, {"2"}}));
}

}  // namespace
