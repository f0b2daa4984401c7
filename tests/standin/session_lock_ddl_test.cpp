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

}  // namespace
