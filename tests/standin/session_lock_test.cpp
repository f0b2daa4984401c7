// The stand-in's sessions lock as a server's do: a transaction that has
// only read holds nothing once its statement is done, so an idle session
// blocks nobody's DDL; what has been written stays the transaction's until
// its commit or rollback; and a writer that waits in vain behind another
// process's writer is told which process holds the lock.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include <string>

#include "session_locks_fixture.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/session/keptruns.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"
#include "tests/common/fork_helper.h"

namespace {

using session_locks::SessionLocks;

TEST_F(SessionLocks, AReadingTransactionHoldsNothingOnceItsStatementIsDone) {
  auto idle = Open();
  auto other = Open();
  ASSERT_TRUE(idle->Database().transaction());
  for (const char* read : {"SELECT COUNT(*) FROM S1.L", "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE"}) {
    EXPECT_EQ(Run(*idle, read), "");
    EXPECT_EQ(TransactionState(*idle), SQLITE_TXN_NONE) << read;
  }
  // Another session's DDL and rows commit meanwhile.
  ASSERT_TRUE(other->Database().transaction());
  for (const char* sql : {"CREATE TABLE S1.N (A INTEGER)", "ALTER TABLE S1.N ADD(B INTEGER)", "INSERT INTO S1.L VALUES (2)"})
    EXPECT_EQ(Run(*other, sql), "") << sql;
  other->Committing();
  EXPECT_TRUE(other->Database().commit()) << other->Database().lastError().text().toStdString();

  // The idle session's transaction goes on: what it writes stays its own
  // until it ends, the reads after the write included, and is undone by
  // its rollback.
  EXPECT_EQ(Run(*idle, "INSERT INTO S1.L VALUES (3)"), "");
  EXPECT_EQ(Run(*idle, "SELECT COUNT(*) FROM S1.L"), "");
  EXPECT_EQ(TransactionState(*idle), SQLITE_TXN_WRITE);
  EXPECT_EQ(testing_odbc::DirectQuery(*other, "SELECT COUNT(*) FROM S1.L").at(0).at(0), "2");
  EXPECT_TRUE(idle->Database().rollback());
  EXPECT_EQ(testing_odbc::DirectQuery(*other, "SELECT COUNT(*) FROM S1.L").at(0).at(0), "2");
}

// A writer behind another process's writer, DDL or a GRANT behind
// another process's open DDL, and DDL or a writer behind the table's rows,
// LOCK TABLE or DDL: the lock waited for in vain names the holding
// process's user and program.
TEST_F(SessionLocks, AWriterBehindAnotherProcesssWriterIsToldItsProcess) {
  // The holder holds until told: any wait ends refused.
  symfoware::SetTableLockWaitForTests(kWaitMillis);
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  struct Case {
    const char* held;  // the other process's, uncommitted
    const char* waiting;
  };
  for (const Case& c : {Case{"INSERT INTO S1.L VALUES (5)", "INSERT INTO S1.L VALUES (6)"},
                        Case{"CREATE TABLE S1.H (A INTEGER)", "CREATE INDEX S1.L.WX KEY(A)"},
                        Case{"CREATE TABLE S1.H (A INTEGER)", "CREATE TABLE S1.K (A INTEGER)"},
                        Case{"CREATE TABLE S1.H (A INTEGER)", "GRANT SELECT ON TABLE S1.L TO PUBLIC"},
                        Case{"CREATE TABLE S1.H (A INTEGER)", "INSERT INTO S1.L VALUES (S1.Q.NEXTVAL)"},
                        Case{"INSERT INTO S1.L VALUES (5)", "ALTER TABLE S1.L ADD (C INTEGER)"},
                        Case{"LOCK TABLE S1.L IN SHARE MODE", "CREATE INDEX S1.L.WY KEY(A)"},
                        Case{"ALTER TABLE S1.L ADD (B INTEGER)", "CREATE INDEX S1.L.WY KEY(A)"},
                        Case{"ALTER TABLE S1.L ADD (B INTEGER)", "INSERT INTO S1.L VALUES (6)"}}) {
    SCOPED_TRACE(c.waiting);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      auto holder = Open();
      holder->Database().transaction();
      if (!Run(*holder, c.held).empty() || !steps.TellParent()) ::_exit(1);
      ::_exit(steps.AwaitParent() ? 0 : 2);
    }
    ASSERT_TRUE(steps.AwaitChild());
    auto waiter = Open();
    const std::string refused = Run(*waiter, c.waiting);
    steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(child));
    EXPECT_NE(refused.find("JYP5006E"), std::string::npos) << refused;
    EXPECT_EQ(refused.find(symfoware::StandinMessage(""), 1), std::string::npos) << "worded once: " << refused;
    EXPECT_NE(refused.find(std::string("待っていた文: ") + c.waiting +
                           " / 占有しているセッション: 利用者 ADMIN (プログラム standin_tests/standin_tests, プロセスID " +
                           std::to_string(child) + ")"),
              std::string::npos)
        << refused;
  }
}

// A program waits in LOCK TABLE for a table another holds: it holds
// nothing the holder's commit needs meanwhile, whatever the holder's
// transaction holds (DDL, a failed statement, a write of the catalogue's
// or of the table's file), and once the holder has committed the lock is
// decided from what was committed.
TEST_F(SessionLocks, AHolderCommitsWhileAnotherProgramWaitsInLockTable) {
  // Rows of a result the waiter shows, more than the grid's first.
  constexpr int kRows = 1000;
  constexpr int kShown = 100;
  auto setup = Open();
  ASSERT_EQ(Run(*setup, "CREATE TABLE S1.M (A INTEGER)"), "");
  ASSERT_EQ(Run(*setup, "CREATE TABLE S1.BIG (A INTEGER)"), "");
  testing_odbc::DirectQuery(*setup, "WITH RECURSIVE N(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < " +
                                        std::to_string(kRows) + ") INSERT INTO S1.BIG SELECT K FROM N");
  setup.reset();
  struct Case {
    std::vector<std::string> held;  // "!" before a statement that fails
    const char* waiting;
    const char* refusal;  // the waiter's, "" when it takes the lock
    bool openResult = false;  // whether the waiter shows rows of its schema meanwhile
  };
  const std::vector<Case> cases = {
      {{"LOCK TABLE S1.L IN EXCLUSIVE MODE", "CREATE TABLE S1.H (A INTEGER)", "!INSERT INTO S1.NONE VALUES (1)"},
       "LOCK TABLE S1.L IN SHARE MODE", ""},
      {{"LOCK TABLE S1.L IN SHARE MODE", "!INSERT INTO S1.M VALUES ('x')", "ALTER TABLE S1.M ADD (B INTEGER)"},
       "LOCK TABLE S1.L IN EXCLUSIVE MODE", ""},
      {{"INSERT INTO S1.L VALUES (2)", "!CREATE TABLE S1.L (A INTEGER)", "LOCK TABLE S1.L IN SHARE MODE"},
       "LOCK TABLE S1.L IN EXCLUSIVE MODE", ""},
      {{"ALTER TABLE S1.L ADD (B INTEGER)", "!DROP TABLE S1.NONE"}, "LOCK TABLE S1.L IN SHARE MODE", ""},
      {{"LOCK TABLE S1.M IN EXCLUSIVE MODE", "!INSERT INTO S1.NONE VALUES (1)", "DROP TABLE S1.M"},
       "LOCK TABLE S1.M IN SHARE MODE", "JYP7202E"},
      {{"LOCK TABLE S1.L IN EXCLUSIVE MODE", "CREATE TABLE S1.H3 (A INTEGER)", "!INSERT INTO S1.NONE VALUES (1)"},
       "LOCK TABLE S1.L IN SHARE MODE", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held.back());
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = Holder(steps, c.held);
    ASSERT_TRUE(steps.AwaitChild());
    auto waiter = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    ASSERT_TRUE(waiter->Database().transaction());
    std::unique_ptr<platform::SqlRowCursor> cursor;
    std::vector<platform::SqlTextValue> row;
    int read = 0;
    if (c.openResult) {
      QSqlQuery query(waiter->Database());
      query.setForwardOnly(true);
      ASSERT_TRUE(query.exec(QString::fromStdString(waiter->Rewrite("SELECT A FROM S1.BIG ORDER BY A"))));
      waiter->DescribeFields(query);
      cursor = waiter->OpenCursor(std::move(query));
      while (read < kShown && cursor->Next(row)) ++read;
    }
    const std::string failure = Run(*waiter, c.waiting);
    steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(child)) << "the holder's commit failed";
    if (cursor) {
      while (cursor->Next(row)) ++read;
      EXPECT_EQ(read, kRows);
      cursor.reset();
    }
    if (*c.refusal) {
      EXPECT_NE(failure.find(c.refusal), std::string::npos) << failure;
    } else {
      EXPECT_EQ(failure, "");
    }
    waiter->Committing();
    EXPECT_TRUE(waiter->Database().commit());
  }
  auto check = Open();
  EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE "
                                              "WHERE SCHEMA_NAME = 'S1' AND TABLE_NAME IN ('H', 'M')"),
            (std::vector<std::vector<std::string>>{{"1"}}));
}

// A program's writes and DDL of a table it has read in its transaction, or
// holds EXCLUSIVE, behind another program's uncommitted write of another
// table of the schema (which the hold kept out of nothing): each waits its
// turn and goes through once that program commits; refused after the
// server's wait, it names that program in the server's words. The
// EXCLUSIVE holder's first read of its table waits alike, and its hold
// still keeps the table's readers and writers out. After a read under an
// open savepoint (which the stand-in keeps, so the read stays) the write is
// refused in the same words; once the savepoint is gone and that program's
// write with it, it goes through.
TEST_F(SessionLocks, WritesAndDdlAfterAReadWaitTheirTurnBehindAnotherTablesWriter) {
  const std::vector<std::string> writes = {"INSERT INTO S1.M VALUES (2)",     "UPDATE S1.M SET A = 2",
                                           "DELETE FROM S1.M",                "CREATE INDEX S1.M.MX KEY(A)",
                                           "ALTER TABLE S1.M ADD (B INTEGER)", "DROP TABLE S1.M"};
  const std::vector<std::string> other = {"INSERT INTO S1.L VALUES (5)"};
  constexpr const char* kRead = "SELECT COUNT(*) FROM S1.M";
  constexpr const char* kExclusive = "LOCK TABLE S1.M IN EXCLUSIVE MODE";
  const auto openWith = [](const char* opening) {
    auto setup = Open();
    Run(*setup, "DROP TABLE S1.M");
    for (const char* sql : {"CREATE TABLE S1.M (A INTEGER)", "INSERT INTO S1.M VALUES (1)", "DELETE FROM S1.L"})
      EXPECT_EQ(Run(*setup, sql), "") << sql;
    auto holder = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    EXPECT_TRUE(holder->Database().transaction());
    EXPECT_EQ(Run(*holder, opening), "");
    return holder;
  };
  const auto otherNamed = [](const std::string& refused, const std::string& sql, pid_t child) {
    EXPECT_EQ(refused.rfind(symfoware::StandinMessage("JYP5006E"), 0), 0u) << refused;
    EXPECT_NE(refused.find(std::string("待っていた文: ") + sql +
                           " / 占有しているセッション: 利用者 ADMIN (プログラム standin_tests/standin_tests, プロセスID " +
                           std::to_string(child) + ")"),
              std::string::npos)
        << refused;
  };
  for (const char* opening : {kRead, kExclusive}) {
    const bool exclusive = opening == kExclusive;
    std::vector<std::string> statements = writes;
    if (exclusive) statements.insert(statements.begin(), kRead);
    for (const bool commits : {true, false}) {
      // The holder holds until told: any wait ends refused.
      symfoware::SetTableLockWaitForTests(commits ? -1 : kWaitMillis);
      const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
      for (const std::string& sql : statements) {
        SCOPED_TRACE(std::string(opening) + " / " + sql + (commits ? ", the other program commits" : ", refused"));
        auto holder = openWith(opening);
        TChildSteps steps;
        ASSERT_TRUE(steps.Ready());
        // The other program's write goes on beside the hold.
        const pid_t child = Holder(steps, other, commits ? TOnWait::Commit : TOnWait::HoldOn);
        ASSERT_TRUE(steps.AwaitChild());
        const std::string failure = Run(*holder, sql);
        if (commits) {
          EXPECT_EQ(failure, "");
        } else {
          otherNamed(failure, sql, child);
        }
        if (exclusive && !commits) {
          auto reader = Open();
          for (const char* kept : {"SELECT A FROM S1.M", "INSERT INTO S1.M VALUES (9)"})
            EXPECT_NE(Run(*reader, kept).find("JYP5006E"), std::string::npos) << "the hold stands: " << kept;
        }
        steps.TellChild();
        EXPECT_TRUE(TChildSteps::EndedWell(child));
        holder->Committing();
        EXPECT_TRUE(holder->Database().commit());
        auto check = Open();
        EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT COUNT(*) FROM S1.L"),
                  (std::vector<std::vector<std::string>>{{commits ? "1" : "0"}}));
      }
    }
  }
  SCOPED_TRACE("under a savepoint");
  symfoware::SetTableLockWaitForTests(kWaitMillis);
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  auto holder = openWith(kRead);
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  for (const char* sql : {"SAVEPOINT SP1", "SELECT COUNT(*) FROM S1.M"}) EXPECT_EQ(Run(*holder, sql), "") << sql;
  const pid_t child = Holder(steps, other, TOnWait::HoldOn);
  ASSERT_TRUE(steps.AwaitChild());
  const char* const write = "INSERT INTO S1.M VALUES (3)";
  otherNamed(Run(*holder, write), write, child);
  for (const char* sql : {"ROLLBACK TO SAVEPOINT SP1", "RELEASE SAVEPOINT SP1"}) EXPECT_EQ(Run(*holder, sql), "") << sql;
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child));
  EXPECT_EQ(Run(*holder, write), "");
  holder->Committing();
  EXPECT_TRUE(holder->Database().commit());
  auto check = Open();
  EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT (SELECT SUM(A) FROM S1.M), (SELECT COUNT(*) FROM S1.L)"),
            (std::vector<std::vector<std::string>>{{"4", "0"}}));
}

// DDL, a GRANT and NEXTVAL behind another program's open DDL (of a table,
// or of the catalogue alone) wait for it as a row write does, without a
// transaction, in one and in one that has already written rows, and go
// through once it commits, the rows written before kept; refused after the
// server's wait, they name the holder's user and program in the server's
// words, never SQLite's.
TEST_F(SessionLocks, DdlGrantAndNextvalWaitForAnotherProgramsDdl) {
  {
    auto setup = Open();
    for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE S2.R (A INTEGER)", "CREATE TABLE S2.T (A INTEGER)"})
      ASSERT_EQ(Run(*setup, sql), "") << sql;
  }
  const std::vector<std::vector<std::string>> holders = {
      {"CREATE TABLE S1.H (A INTEGER)", "!INSERT INTO S1.NONE VALUES (1)"},
      {"CREATE SEQUENCE S1.Q2", "!INSERT INTO S1.NONE VALUES (1)"}};
  const std::vector<const char*> waiting = {
      "CREATE TABLE S1.K (A INTEGER)", "CREATE INDEX S1.L.WX KEY(A)", "GRANT SELECT ON TABLE S1.L TO PUBLIC",
      "INSERT INTO S1.L VALUES (S1.Q.NEXTVAL)", "ALTER TABLE S1.L ADD (B INTEGER)"};
  // The waiter's transaction: none, open, or open and holding rows it
  // wrote (of a schema the holders leave alone), then rows of a statement
  // new to it, decided from the catalogue read beside the transaction, or
  // a read of the catalogue after them, which it keeps to its end.
  enum class TWaiter { Alone, InTransaction, AfterRows, AfterRowsAndANewStatement, AfterRowsAndARead };
  const auto name = [](TWaiter w) {
    return w == TWaiter::Alone                       ? " without a transaction"
           : w == TWaiter::InTransaction             ? " in a transaction"
           : w == TWaiter::AfterRows                 ? " after rows it wrote"
           : w == TWaiter::AfterRowsAndANewStatement ? " after rows and a statement new to it"
                                                     : " after rows and a read of the catalogue";
  };
  const auto wroteRows = [](TWaiter w) {
    return w == TWaiter::AfterRows || w == TWaiter::AfterRowsAndANewStatement || w == TWaiter::AfterRowsAndARead;
  };
  const char kCatalogueRead[] = "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE";
  const char kRows[] = "INSERT INTO S2.R VALUES (1)";
  const char kNewStatement[] = "INSERT INTO S2.T VALUES (1)";
  const auto rowsKept = [](platform::SqlSession& session) {
    return testing_odbc::DirectQuery(session, "SELECT COUNT(*) FROM S2.R").at(0).at(0);
  };
  // Every holder in turn speaks over the same pipes, made before the
  // helpers its holders are forked from: holder `n` holds holders[n].
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t test = ::getpid();
  const auto holding = [&](TOnWait onWait) {
    return [&, onWait](int n) -> int { HoldHere(steps, holders.at(static_cast<size_t>(n)), onWait, test); };
  };
  const TForkHelper committing(holding(TOnWait::Commit));
  ASSERT_TRUE(committing.Ready());
  int written = 0;
  for (size_t h = 0; h < holders.size(); ++h) {
    const std::vector<std::string>& held = holders[h];
    for (const TWaiter w :
         {TWaiter::Alone, TWaiter::InTransaction, TWaiter::AfterRows, TWaiter::AfterRowsAndANewStatement}) {
      for (const char* sql : waiting) {
        SCOPED_TRACE(std::string(sql) + name(w) + " behind " + held.front());
        const pid_t child = committing.Start(static_cast<int>(h));
        ASSERT_GT(child, 0);
        ASSERT_TRUE(steps.AwaitChild());
        auto waiter = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
        if (w != TWaiter::Alone) {
          ASSERT_TRUE(waiter->Database().transaction());
        }
        // A read of the catalogue first, as a program's window makes.
        EXPECT_EQ(Run(*waiter, kCatalogueRead), "");
        if (wroteRows(w)) {
          EXPECT_EQ(Run(*waiter, kRows), "");
          ++written;
        }
        if (w == TWaiter::AfterRowsAndANewStatement) {
          EXPECT_EQ(Run(*waiter, kNewStatement), "");
        }
        EXPECT_EQ(Run(*waiter, sql), "");
        steps.TellChild();
        EXPECT_TRUE(TChildSteps::ExitedWell(committing.Wait(child))) << "the holder's commit failed";
        if (w != TWaiter::Alone) {
          waiter->Committing();
          EXPECT_TRUE(waiter->Database().commit());
        }
        auto undo = Open();
        EXPECT_EQ(rowsKept(*undo), std::to_string(written));
        for (const char* again : {"DROP TABLE S1.H", "DROP SEQUENCE S1.Q2", "DROP TABLE S1.K", "DROP INDEX S1.L.WX",
                                  "REVOKE SELECT ON TABLE S1.L FROM PUBLIC", "ALTER TABLE S1.L DROP (B)"})
          Run(*undo, again);
      }
    }
  }
  SCOPED_TRACE("refused");
  // The holder holds until told: any wait ends refused.
  symfoware::SetTableLockWaitForTests(kWaitMillis);
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  const TForkHelper holdingOn(holding(TOnWait::HoldOn));
  ASSERT_TRUE(holdingOn.Ready());
  // Without a transaction for the first holder (with the server's wait and
  // with SQLite's own, the test's); in one, and after rows, for the second.
  // A transaction that read the catalogue after its rows is refused at
  // once: the holder could not commit while it waited.
  struct TRefusal {
    const std::vector<std::string>* held;
    TWaiter waiter;
    bool sqliteWait = false;
  };
  const std::vector<TRefusal> refusals = {{&holders.front(), TWaiter::Alone},
                                          {&holders.front(), TWaiter::Alone, true},
                                          {&holders.back(), TWaiter::InTransaction},
                                          {&holders.back(), TWaiter::AfterRows},
                                          {&holders.back(), TWaiter::AfterRowsAndANewStatement},
                                          {&holders.back(), TWaiter::AfterRowsAndARead}};
  // Each statement refused, and what undoes it once it went through: those
  // waited for above, then DDL of S2, whose file the holders leave free.
  struct TRefused {
    const char* sql;
    const char* undo;
  };
  const std::vector<TRefused> refused = {
      {waiting[0], "DROP TABLE S1.K"},
      {waiting[1], "DROP INDEX S1.L.WX"},
      {waiting[2], "REVOKE SELECT ON TABLE S1.L FROM PUBLIC"},
      {waiting[3], nullptr},
      {waiting[4], "ALTER TABLE S1.L DROP (B)"},
      {"CREATE TABLE S2.K (A INTEGER)", "DROP TABLE S2.K"},
      {"CREATE TABLE S2.KC (A INTEGER COMMENT 'k')", "DROP TABLE S2.KC"},
      {"CREATE VIEW S2.V AS SELECT A FROM S2.R", "DROP VIEW S2.V"},
      {"CREATE VIEW S2.VL AS SELECT A FROM S1.L", "DROP VIEW S2.VL"},
      {"CREATE INDEX S2.R.RX KEY(A)", "DROP INDEX S2.R.RX"},
      {"CREATE INDEX S2.RY ON R (A)", "DROP INDEX S2.R.RY"},
      {"ALTER TABLE S2.R ADD (B INTEGER)", "ALTER TABLE S2.R DROP (B)"},
      {"DROP TABLE S2.T", "CREATE TABLE S2.T (A INTEGER)"},
      {"CREATE SEQUENCE S2.Q", "DROP SEQUENCE S2.Q"}};
  ASSERT_EQ(waiting.size(), 5u);
  for (const TRefusal& r : refusals) {
    const TWaiter w = r.waiter;
    for (const TRefused& ddl : refused) {
      const char* sql = ddl.sql;
      SCOPED_TRACE(std::string(sql) + name(w) + " behind " + r.held->front() + (r.sqliteWait ? ", SQLite's wait" : ""));
      const std::vector<std::vector<std::string>> before = Definitions(*Open());
      const pid_t child = holdingOn.Start(static_cast<int>(r.held - holders.data()));
      ASSERT_GT(child, 0);
      ASSERT_TRUE(steps.AwaitChild());
      auto waiter = r.sqliteWait ? Open() : symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
      if (w != TWaiter::Alone) {
        ASSERT_TRUE(waiter->Database().transaction());
      }
      if (wroteRows(w)) {
        EXPECT_EQ(Run(*waiter, kRows), "");
      }
      if (w == TWaiter::AfterRowsAndANewStatement) {
        EXPECT_EQ(Run(*waiter, kNewStatement), "");
      }
      if (w == TWaiter::AfterRowsAndARead) {
        EXPECT_EQ(Run(*waiter, kCatalogueRead), "");
      }
      const std::string refusal = Run(*waiter, sql);
      steps.TellChild();
      EXPECT_TRUE(TChildSteps::ExitedWell(holdingOn.Wait(child)));
      EXPECT_EQ(refusal.rfind(symfoware::StandinMessage("JYP5006E"), 0), 0u) << refusal;
      EXPECT_EQ(refusal.find(symfoware::StandinMessage(""), 1), std::string::npos) << "worded once: " << refusal;
      EXPECT_EQ(refusal.find(symfoware::kSqliteLockText), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("利用者 ADMIN (プログラム standin_tests/standin_tests, プロセスID " + std::to_string(child) + ")"),
                std::string::npos)
          << refusal;
      // The rows written before stay the transaction's, to its end; its
      // commit keeps nothing of the refused statement.
      if (wroteRows(w)) {
        EXPECT_EQ(TransactionState(*waiter), SQLITE_TXN_WRITE);
      }
      if (w != TWaiter::Alone) {
        waiter->Committing();
        EXPECT_TRUE(waiter->Database().commit());
      }
      waiter.reset();
      auto after = Open();
      EXPECT_EQ(Definitions(*after), before);
      // The statement goes through once the holder is gone, and is undone.
      EXPECT_EQ(Run(*after, sql), "");
      if (ddl.undo) {
        EXPECT_EQ(Run(*after, ddl.undo), "");
      }
    }
  }
}

// DDL without a transaction whose commit another program's open result
// of the catalogue keeps waiting is refused after the server's wait in the
// server's words, and leaves the schema's file and the catalogue as they
// were; the program's next statement runs without a transaction as before,
// and its DDL is kept.
TEST_F(SessionLocks, DdlRefusedAtItsCommitLeavesNothing) {
  {
    auto setup = Open();
    for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE S2.R (A INTEGER)", "CREATE TABLE S2.T (A INTEGER)"})
      ASSERT_EQ(Run(*setup, sql), "") << sql;
  }
  constexpr int kShortWaitMillis = 300;
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  // More rows than the one read, so that the result stays open.
  const char kOpenRead[] = "SELECT A.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN A, RDBII_SYSTEM.RDBII_COLUMN B";
  struct TCase {
    const char* ddl;
    const char* undo;
  };
  const std::vector<TCase> cases = {{"CREATE TABLE S2.K (A INTEGER)", "DROP TABLE S2.K"},
                                    {"CREATE SEQUENCE S2.Q", "DROP SEQUENCE S2.Q"},
                                    {"CREATE INDEX S2.R.RX KEY(A)", "DROP INDEX S2.R.RX"},
                                    {"ALTER TABLE S2.R ADD (B INTEGER)", "ALTER TABLE S2.R DROP (B)"},
                                    {"DROP TABLE S2.T", "CREATE TABLE S2.T (A INTEGER)"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ddl);
    const std::vector<std::vector<std::string>> before = Definitions(*Open());
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      auto reader = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
      QSqlQuery query(reader->Database());
      query.setForwardOnly(true);
      const bool read = query.exec(QString::fromStdString(reader->Rewrite(kOpenRead)));
      std::unique_ptr<platform::SqlRowCursor> cursor;
      std::vector<platform::SqlTextValue> row;
      if (read) {
        reader->DescribeFields(query);
        cursor = reader->OpenCursor(std::move(query));
      }
      // Told either way: the parent goes on, and learns of a failure at the end.
      const bool open = cursor && cursor->Next(row);
      if (!steps.TellParent()) ::_exit(2);
      const bool heard = steps.AwaitParent();
      ::_exit(!open ? 1 : heard ? 0 : 3);
    }
    ASSERT_TRUE(steps.AwaitChild());
    auto waiter = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    const std::string refused = Run(*waiter, c.ddl);
    steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(child));
    EXPECT_EQ(refused.rfind(symfoware::StandinMessage("JYP5006E"), 0), 0u) << refused;
    EXPECT_EQ(refused.find(symfoware::kSqliteLockText), std::string::npos) << refused;
    EXPECT_NE(refused.find("利用者 ADMIN (プログラム standin_tests/standin_tests, プロセスID " + std::to_string(child) + ")"),
              std::string::npos)
        << refused;
    EXPECT_EQ(TransactionState(*waiter), SQLITE_TXN_NONE);
    EXPECT_EQ(Definitions(*Open()), before);
    EXPECT_EQ(Run(*waiter, c.ddl), "");
    EXPECT_EQ(TransactionState(*waiter), SQLITE_TXN_NONE);
    EXPECT_NE(Definitions(*Open()), before);
    EXPECT_EQ(Run(*waiter, c.undo), "");
  }
}

// DDL, a GRANT and NEXTVAL waiting behind another program's DDL stop
// waiting at an administrator's request, as a row write does, not at the
// wait's end: the program is told its session ended.
TEST_F(SessionLocks, AWaitBehindAnotherProgramsDdlEndsAtAnAdministratorsRequest) {
  const std::vector<std::string> held = {"CREATE SEQUENCE S1.Q2"};
  for (const char* sql : {"CREATE TABLE S1.K (A INTEGER)", "GRANT SELECT ON TABLE S1.L TO PUBLIC",
                          "INSERT INTO S1.L VALUES (S1.Q.NEXTVAL)"}) {
    SCOPED_TRACE(sql);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = Holder(steps, held, TOnWait::EndWaiter);
    ASSERT_TRUE(steps.AwaitChild());
    auto waiter = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    ASSERT_TRUE(waiter->Database().transaction());
    const auto start = std::chrono::steady_clock::now();
    const std::string refused = Run(*waiter, sql);
    const auto waited = std::chrono::steady_clock::now() - start;
    steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(child));
    EXPECT_NE(refused.find("JYP5040E"), std::string::npos) << refused;
    EXPECT_LT(waited, std::chrono::milliseconds(symfoware::kLockWaitMillis)) << "waited to the end";
  }
}

// A statement refused in a transaction that had written nothing leaves
// no lock behind: another process writes at once. One refused after the
// transaction's own writes keeps them, still its own. So for DDL, and for
// row statements run as the program runs them, each repeated with other
// values, so the later ones are refused for the shape the first were: a
// table that is not there, a fault of syntax, a value the column refuses
// (of another type, too long). The lock monitor lists the written table
// only after the transaction's own writes.
TEST_F(SessionLocks, ARefusedStatementLeavesNoLockUnlessItsTransactionHadWritten) {
  constexpr int kRepeats = 3;
  auto session = Open();
  testing_odbc::RunDdl(*session, "ALTER TABLE S1.L ADD (B VARCHAR(3))");
  testing_odbc::RunDdl(*session, "CREATE VIEW S1.V (A) AS SELECT A FROM S1.L");
  struct Case {
    const char* refused;  // "#" takes the try's number
    const char* code;
  };
  const Case cases[] = {{"DROP TABLE S1.L", "JYP9004E"},
                        {"INSERT INTO S1.NOSUCH VALUES (#)", "JYP"},
                        {"INSERT INTO S1.L VALUES (#, 'a' 'b')", "JYP"},
                        {"INSERT INTO S1.L (A) VALUES ('#x')", "JYP5017E"},
                        {"INSERT INTO S1.L (A, B) VALUES (#, 'long')", "JYP5013E"}};
  // The tables the monitors list this process's session as writing.
  const auto monitored = [this] {
    std::set<symfoware::TTableName> written;
    for (const symfoware::TLiveSession& live : symfoware::LiveSessions(odbc_.Path("ORVTEST")))
      if (live.Pid == ::getpid()) written.insert(live.Written.begin(), live.Written.end());
    return written;
  };
  std::vector<std::vector<std::string>> kept{{"1"}};
  for (const Case& c : cases) {
    for (const char* before : {static_cast<const char*>(nullptr), "INSERT INTO S1.L (A) VALUES (7)"}) {
      SCOPED_TRACE(std::string(c.refused) + (before ? " after a write" : ""));
      ASSERT_TRUE(session->Database().transaction());
      if (before) {
        EXPECT_EQ(Run(*session, before), "");
        kept.push_back({"7"});
      }
      for (int i = 0; i < kRepeats; ++i) {
        std::string sql = c.refused;
        if (const size_t at = sql.find('#'); at != std::string::npos) sql.replace(at, 1, std::to_string(i));
        const std::string refused = testing_odbc::RunUnboundFailure(*session, sql);
        EXPECT_NE(refused.find(c.code), std::string::npos) << refused;
        EXPECT_EQ(TransactionState(*session) == SQLITE_TXN_WRITE, before != nullptr) << refused;
        const std::set<symfoware::TTableName> written = monitored();
        EXPECT_EQ(written.contains({"S1", "L"}), before != nullptr) << refused;
        EXPECT_EQ(written.size(), before ? 1u : 0u) << refused;
      }
      const pid_t child = ::fork();
      if (child == 0) {
        auto other = Open();
        ::_exit(Run(*other, "INSERT INTO S1.L (A) VALUES (8)").empty() ? 0 : 1);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      const bool othersWrite = before == nullptr;
      EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 0, othersWrite);
      if (othersWrite) kept.push_back({"8"});
      session->Committing();
      EXPECT_TRUE(session->Database().commit());
    }
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(testing_odbc::DirectQuery(*session, "SELECT A FROM S1.V ORDER BY A"), kept);
}

// A row its shape's check refuses is refused without taking its table
// only while no other session holds the table: behind another's SHARE,
// EXCLUSIVE or DDL it waits its turn as any write of the table does, and
// is refused for the lock; beside another's writer it is refused for its
// value. Either way it leaves the table to others, and writes nothing.
TEST_F(SessionLocks, ARowRefusedForItsValueWaitsForAnothersHoldOfItsTable) {
  constexpr int kShortWaitMillis = 100;
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  constexpr char kHolderMark[] = " / 占有しているセッション: ";
  auto writer = Open();
  auto other = Open();
  testing_odbc::RunDdl(*writer, "ALTER TABLE S1.L ADD (B SMALLINT DEFAULT 0 NOT NULL)");
  int key = 0;
  // A NULL its column refuses is its row's to check (a literal its column
  // cannot hold is refused as read).
  const auto nullRow = [&key] { return "INSERT INTO S1.L (A, B) VALUES (" + std::to_string(++key) + ", NULL)"; };
  ASSERT_TRUE(writer->Database().transaction());
  // The first refusal makes the shape check its rows before its table is taken.
  const std::string refusal = testing_odbc::RunUnboundFailure(*writer, nullRow());
  ASSERT_NE(refusal.find("JYP5012E"), std::string::npos) << refusal;
  const symfoware::TKeptRunCounts first = symfoware::KeptRunCounts();
  EXPECT_EQ(testing_odbc::RunUnboundFailure(*writer, nullRow()), refusal);
  EXPECT_EQ(symfoware::KeptRunCounts().refusedBeforeWrite, first.refusedBeforeWrite + 1);
  struct Case {
    const char* held;
    bool keepsWritersOut;
  };
  const Case cases[] = {{"LOCK TABLE S1.L IN SHARE MODE", true},
                        {"LOCK TABLE S1.L IN EXCLUSIVE MODE", true},
                        {"CREATE INDEX S1.L.LX KEY(A)", true},
                        {"INSERT INTO S1.L (A) VALUES (9)", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    ASSERT_TRUE(other->Database().transaction());
    ASSERT_EQ(Run(*other, c.held), "");
    const std::string refused = testing_odbc::RunUnboundFailure(*writer, nullRow());
    if (c.keepsWritersOut) {
      // Told the lock's holder as a row it would take is.
      const std::string fine = testing_odbc::RunUnboundFailure(*writer, "INSERT INTO S1.L (A, B) VALUES (5, 1)");
      ASSERT_NE(fine.find("JYP5006E"), std::string::npos) << fine;
      ASSERT_NE(refused.find("JYP5006E"), std::string::npos) << refused;
      EXPECT_EQ(refused.substr(refused.rfind(kHolderMark)), fine.substr(fine.rfind(kHolderMark)));
    } else {
      EXPECT_EQ(refused, refusal);
    }
    EXPECT_TRUE(other->Database().rollback());
    // The writer's refused rows hold nothing: the other takes the table whole at once.
    ASSERT_TRUE(other->Database().transaction());
    EXPECT_EQ(Run(*other, "LOCK TABLE S1.L IN EXCLUSIVE MODE"), "") << c.keepsWritersOut;
    EXPECT_TRUE(other->Database().rollback());
  }
  EXPECT_EQ(testing_odbc::RunUnboundFailure(*writer, nullRow()), refusal);
  EXPECT_TRUE(writer->Database().rollback());
  EXPECT_EQ(testing_odbc::DirectQuery(*writer, "SELECT A FROM S1.L"), (std::vector<std::vector<std::string>>{{"1"}}));
}

// A session sees the schemas other sessions made or dropped once they are
// committed, inside the transaction it keeps open as the program does; a
// schema no session made is refused in the server's words.
TEST_F(SessionLocks, ASessionSeesSchemasOthersMadeAfterItLoggedOn) {
  auto first = Open();
  auto second = Open();
  ASSERT_TRUE(first->Database().transaction());
  EXPECT_EQ(Run(*first, "SELECT COUNT(*) FROM S1.L"), "");
  EXPECT_EQ(Run(*second, "CREATE SCHEMA W8"), "");
  EXPECT_EQ(Run(*first, "CREATE TABLE W8.T (A INTEGER)"), "");
  EXPECT_EQ(Run(*first, "INSERT INTO W8.T VALUES (1)"), "");
  first->Committing();
  ASSERT_TRUE(first->Database().commit());
  EXPECT_EQ(testing_odbc::DirectQuery(*second, "SELECT SCHEMA_NAME, TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE "
                                               "WHERE SCHEMA_NAME = 'W8'"),
            (std::vector<std::vector<std::string>>{{"W8", "T"}}));
  EXPECT_EQ(Run(*first, "CREATE TABLE W9.T (A INTEGER)"), "[Symfoware Stand-in] JYP9020E スキーマが存在しません: W9");
  // A view of it may read a table of another schema.
  EXPECT_EQ(Run(*first, "CREATE VIEW W8.V AS SELECT A FROM S1.L"), "");
  // A schema another session dropped is gone for this one too.
  EXPECT_EQ(Run(*second, "DROP SCHEMA W8 CASCADE"), "");
  EXPECT_NE(Run(*first, "SELECT COUNT(*) FROM W8.T").find("JYP"), std::string::npos);
}

// Program A shows a result of more than a grid's first rows, its cursor
// open, and has read the catalogue meanwhile; program B's CREATE INDEX on a
// table of another schema and on another table of A's schema commit within
// the wait, and A still reads every row of its result, in order.
TEST_F(SessionLocks, AnOpenResultKeepsNoOtherProgramsDdlOut) {
  constexpr int kRows = 1000;
  constexpr int kShown = 100;
  constexpr auto kAtOnce = std::chrono::milliseconds(2000);
  constexpr auto kAbandoned = std::chrono::seconds(30);
  auto setup = Open();
  for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE S2.T (A INTEGER)", "CREATE TABLE S1.M (A INTEGER)",
                          "CREATE TABLE S1.BIG (A INTEGER)"})
    ASSERT_EQ(Run(*setup, sql), "") << sql;
  testing_odbc::DirectQuery(*setup, "WITH RECURSIVE N(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < " +
                                        std::to_string(kRows) + ") INSERT INTO S1.BIG SELECT K FROM N");
  setup.reset();
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto reader = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    reader->Database().transaction();
    QSqlQuery query(reader->Database());
    query.setForwardOnly(true);
    if (!query.exec(QString::fromStdString(reader->Rewrite("SELECT A FROM S1.BIG ORDER BY A")))) ::_exit(1);
    reader->DescribeFields(query);
    auto cursor = reader->OpenCursor(std::move(query));
    std::vector<platform::SqlTextValue> row;
    int read = 0;
    while (read < kShown && cursor->Next(row)) ++read;
    if (!Run(*reader, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE").empty()) ::_exit(2);
    // Idle in its event loop until the parent's word, or a failed parent's
    // case's end.
    const auto deadline = std::chrono::steady_clock::now() + kAbandoned;
    const auto idle = [&] {
      QCoreApplication::processEvents();
      if (std::chrono::steady_clock::now() > deadline) ::_exit(6);
    };
    if (!steps.TellParent() || !steps.AwaitParentWhile(idle)) ::_exit(3);
    while (cursor->Next(row)) {
      ++read;
      if (!row.at(0) || *row.at(0) != std::to_string(read)) ::_exit(4);
    }
    ::_exit(read == kRows ? 0 : 5);
  }
  ASSERT_TRUE(steps.AwaitChild());
  // The server's own wait, as a program has it.
  auto writer = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  for (const char* ddl : {"CREATE INDEX S2.TI ON T (A)", "CREATE INDEX S1.MI ON M (A)"}) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(writer->Database().transaction());
    EXPECT_EQ(Run(*writer, ddl), "") << ddl;
    writer->Committing();
    EXPECT_TRUE(writer->Database().commit()) << ddl << ": "
                                             << writer->TransactionErrorText(writer->Database().lastError(), "COMMIT");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce) << ddl;
  }
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child));
  EXPECT_EQ(testing_odbc::DirectQuery(*writer, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX "
                                               "WHERE INDEX_DSO_NAME IN ('TI', 'MI')"),
            (std::vector<std::vector<std::string>>{{"2"}}));
}

// Program A holds a way back open (DDL and rows of a new table of the
// schema, uncommitted) while program B inserts into another table of the
// schema every 40 ms: B waits for A's commit, A's commit waits for nothing
// of B's, and both finish.
TEST_F(SessionLocks, AWayBackAndAWriterOfAnotherTableOfItsSchemaBothFinish) {
  constexpr auto kHeld = std::chrono::milliseconds(600);
  constexpr auto kEvery = std::chrono::milliseconds(40);
  constexpr auto kWriting = std::chrono::milliseconds(1200);
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto wayBack = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    wayBack->Database().transaction();
    for (const char* sql : {"CREATE TABLE S1.W (A INTEGER)", "INSERT INTO S1.W VALUES (1)", "ALTER TABLE S1.W ADD (B INTEGER)"})
      if (!Run(*wayBack, sql).empty()) ::_exit(1);
    if (!steps.TellParent()) ::_exit(2);
    std::this_thread::sleep_for(kHeld);
    wayBack->Committing();
    ::_exit(wayBack->Database().commit() ? 0 : 3);
  }
  ASSERT_TRUE(steps.AwaitChild());
  auto writer = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  std::vector<std::string> failures;
  int written = 0;
  for (const auto end = std::chrono::steady_clock::now() + kWriting; std::chrono::steady_clock::now() < end;) {
    writer->Database().transaction();
    const std::string failure = Run(*writer, "INSERT INTO S1.L VALUES (" + std::to_string(100 + written) + ")");
    writer->Committing();
    const bool committed = writer->Database().commit();
    if (!failure.empty() || !committed) {
      failures.push_back(failure.empty() ? writer->TransactionErrorText(writer->Database().lastError(), "COMMIT") : failure);
      writer->Database().rollback();
    } else {
      ++written;
    }
    std::this_thread::sleep_for(kEvery);
  }
  EXPECT_TRUE(TChildSteps::EndedWell(child)) << "the way back did not commit";
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(testing_odbc::DirectQuery(*writer, "SELECT COUNT(*) FROM S1.L WHERE A >= 100"),
            (std::vector<std::vector<std::string>>{{std::to_string(written)}}));
  EXPECT_EQ(testing_odbc::DirectQuery(*writer, "SELECT COUNT(*) FROM S1.W"), (std::vector<std::vector<std::string>>{{"1"}}));
}

// Two programs run DDL at the same time, each on a schema of its own, each
// statement committed as the program commits it: each waits its turn for
// the catalogue, and neither is refused.
TEST_F(SessionLocks, DdlOfTwoProgramsAtOnceWaitsItsTurnAndBothFinish) {
  constexpr int kRounds = 12;
  auto setup = Open();
  ASSERT_EQ(Run(*setup, "CREATE SCHEMA S2"), "");
  setup.reset();
  // Each round makes a table, indexes, alters and drops it (index names are
  // the database's): the failures of one program, as it met them.
  const auto rounds = [](const std::string& schema) {
    auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    std::vector<std::string> failures;
    for (int round = 0; round < kRounds; ++round) {
      const std::string table = schema + ".R" + std::to_string(round);
      for (const std::string& sql :
           {"CREATE TABLE " + table + " (A INTEGER)", "CREATE INDEX " + table + ".X" + schema + " KEY(A)",
            "ALTER TABLE " + table + " ADD (B INTEGER)", "DROP TABLE " + table}) {
        session->Database().transaction();
        std::string failure = Run(*session, sql);
        session->Committing();
        if (failure.empty() && !session->Database().commit())
          failure = session->TransactionErrorText(session->Database().lastError(), "COMMIT");
        if (!failure.empty()) {
          failures.push_back(sql + ": " + failure);
          session->Database().rollback();
        }
      }
    }
    return failures;
  };
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(2);
    const std::vector<std::string> failures = rounds("S2");
    if (!failures.empty()) std::fprintf(stderr, "%s\n", failures.front().c_str());
    ::_exit(failures.empty() ? 0 : 1);
  }
  ASSERT_TRUE(steps.AwaitChild());
  steps.TellChild();
  const std::vector<std::string> failures = rounds("S1");
  EXPECT_TRUE(TChildSteps::EndedWell(child)) << "the other program's DDL failed";
  EXPECT_TRUE(failures.empty()) << failures.front();
  auto check = Open();
  EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE "
                                              "WHERE SCHEMA_NAME IN ('S1', 'S2') AND TABLE_NAME <> 'L'"),
            (std::vector<std::vector<std::string>>{{"0"}}));
}

}  // namespace
