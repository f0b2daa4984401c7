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
#include <map>
#include <optional>
#include <set>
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
  EXPECT_EQ(
      testing_odbc::DirectQuery(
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

// Program H holds rows it wrote of a table, uncommitted, while program W
// runs DDL of that table, in a transaction new or one that has written rows
// of another schema: W waits for H as a server's session does, the
// monitors listing its wait, holding nothing others need meanwhile: a
// third program's rows and DDL of a table of another schema commit at
// once, and those of another table of H's schema wait for H alone (for
// its schema's file). Once H commits or rolls back, W's DDL runs and
// commits, and so does the third program's work. H holding on past the
// wait, W is refused naming H, and holds nothing after: its DDL then runs
// at once in another program.
TEST_F(SessionLocks, DdlBehindAnotherProgramsRowsOfItsTableWaitsThenRuns) {
  // W's wait where H ends it, longer than the test ever waits for a step.
  constexpr int kLongWaitMillis = 20000;
  constexpr int kShortWaitMillis = 300;
  // W's end: its DDL committed, or refused naming H as it should be.
  constexpr int kCommitted = 0;
  constexpr int kRefusedNamingHolder = 1;
  constexpr int kOtherwise = 2;
  const symfoware::TTableName table{"S1", "T"};
  for (const char* sql : {"CREATE SCHEMA S2", "CREATE SCHEMA S3", "CREATE TABLE S3.R (A INTEGER)"})
    ASSERT_EQ(Run(*Open(), sql), "") << sql;
  // W's rows before its DDL, and how many it has committed.
  constexpr const char* kOwnRows = "INSERT INTO S3.R VALUES (1)";
  int written = 0;
  struct TCase {
    const char* ddl;
    // What the catalogue lists of the table after it: columns ("C") and
    // indexes ("I").
    std::vector<std::vector<std::string>> listed;
    // The count of its rows; none once its file lists it no more.
    const char* rows;
  };
  const std::vector<TCase> cases = {
      {"ALTER TABLE S1.T ADD (C2 INTEGER)",
       {{"C", "A"}, {"C", "C2"}, {"I", "X0"}},
       "SELECT COUNT(*) FROM S1.T WHERE C2 IS NULL"},
      {"CREATE INDEX S1.T.X1 KEY(A)", {{"C", "A"}, {"I", "X0"}, {"I", "X1"}}, "SELECT COUNT(*) FROM S1.T"},
      {"DROP INDEX S1.T.X0", {{"C", "A"}}, "SELECT COUNT(*) FROM S1.T"},
      {"DROP TABLE S1.T", {}, nullptr}};
  const char* const listing =
      "SELECT 'C', C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T "
      "USING (SCHEMA_CODE, TABLE_CODE) WHERE T.SCHEMA_NAME = 'S1' AND T.TABLE_NAME = 'T' UNION ALL "
      "SELECT 'I', I.INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX I JOIN RDBII_SYSTEM.RDBII_TABLE T "
      "USING (SCHEMA_CODE, TABLE_CODE) WHERE T.SCHEMA_NAME = 'S1' AND T.TABLE_NAME = 'T' ORDER BY 1, 2";
  // Rows and then DDL of the schema's table U, each committed by a program
  // with the server's wait: what failed.
  const auto rowsAndDdl = [](const std::string& schema) {
    auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    std::string failures;
    for (const std::string& sql :
         {"INSERT INTO " + schema + ".U VALUES (1)", "CREATE INDEX " + schema + ".U.Y" + schema + " KEY(A)"})
      if (const std::string failure = RunCommitted(*session, sql); !failure.empty())
        failures += sql + ": " + failure + '\n';
    return failures;
  };
  const auto waitsForTable = [&](pid_t pid) {
    for (const symfoware::TLiveSession& session : symfoware::LiveSessions(odbc_.Path("ORVTEST")))
      if (session.Pid == pid) return session.LockWaits.contains(table);
    return false;
  };
  const auto endOf = [](pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  // How H's transaction ends: W's DDL waits for its commit or rollback, or
  // is refused while H holds on.
  enum class TEnd { Commit, RollBack, HoldOn };
  for (const TCase& c : cases) {
    for (const TEnd end : {TEnd::Commit, TEnd::RollBack, TEnd::HoldOn}) {
      for (const bool afterRows : {false, true}) {
        SCOPED_TRACE(std::string(c.ddl) +
                     (end == TEnd::Commit     ? ", H commits"
                      : end == TEnd::RollBack ? ", H rolls back"
                                              : ", H holds on") +
                     (afterRows ? ", W after rows of its own" : ""));
        {
          auto setup = Open();
          for (const char* sql : {"DROP TABLE S1.T", "DROP TABLE S1.U", "DROP TABLE S2.U"}) Run(*setup, sql);
          for (const char* sql :
               {"CREATE TABLE S1.T (A INTEGER)", "INSERT INTO S1.T VALUES (1)", "CREATE INDEX S1.T.X0 KEY(A)",
                "CREATE TABLE S1.U (A INTEGER)", "CREATE TABLE S2.U (A INTEGER)"})
            ASSERT_EQ(Run(*setup, sql), "") << sql;
        }
        const bool holdsOn = end == TEnd::HoldOn;
        symfoware::SetTableLockWaitForTests(holdsOn ? kShortWaitMillis : kLongWaitMillis);
        TChildSteps holding;
        ASSERT_TRUE(holding.Ready());
        const pid_t holder = Holder(holding, {"INSERT INTO S1.T VALUES (2)"},
                                    end == TEnd::Commit ? TOnWait::CommitAtWord : TOnWait::RollBackAtWord);
        ASSERT_TRUE(holding.AwaitChild());
        TChildSteps waiting;
        ASSERT_TRUE(waiting.Ready());
        const pid_t waiter = ::fork();
        if (waiter == 0) {
          auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
          session->Database().transaction();
          if (afterRows && !Run(*session, kOwnRows).empty()) ::_exit(kOtherwise);
          const std::string failure = Run(*session, c.ddl);
          const bool namesHolder =
              failure.rfind(symfoware::StandinMessage("JYP5006E"), 0) == 0 &&
              failure.find(
                  std::string("待っていた文: ") + c.ddl +
                  " / 占有しているセッション: 利用者 ADMIN (プログラム standin_tests/standin_tests, プロセスID " +
                  std::to_string(holder) + ")") != std::string::npos;
          if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
          // The session stays, its statement done, until the parent's word.
          if (!waiting.TellParent() || !waiting.AwaitParent()) ::_exit(kOtherwise);
          session->Committing();
          const bool committed = session->Database().commit();
          ::_exit(!committed        ? kOtherwise
                  : failure.empty() ? kCommitted
                  : namesHolder     ? kRefusedNamingHolder
                                    : kOtherwise);
        }
        written += afterRows ? 1 : 0;
        pid_t third = 0;
        if (!holdsOn) {
          EXPECT_TRUE(Eventually([&] { return waitsForTable(waiter); })) << "W's wait is not listed";
          EXPECT_EQ(rowsAndDdl("S2"), "");
          EXPECT_TRUE(waitsForTable(waiter)) << "W waits no more";
          third = ::fork();
          if (third == 0) {
            const std::string failures = rowsAndDdl("S1");
            if (!failures.empty()) std::fprintf(stderr, "%s", failures.c_str());
            ::_exit(failures.empty() ? 0 : 1);
          }
          EXPECT_TRUE(Eventually([&] { return Waiting(third).has_value(); })) << "the third program's wait";
          holding.TellChild();
          EXPECT_TRUE(TChildSteps::EndedWell(holder)) << "H's end failed";
          EXPECT_TRUE(waiting.AwaitChild());
          waiting.TellChild();
          EXPECT_EQ(endOf(waiter), kCommitted);
          EXPECT_TRUE(TChildSteps::EndedWell(third)) << "the third program's work failed";
        } else {
          // Refused; its session stays open.
          EXPECT_TRUE(waiting.AwaitChild());
          EXPECT_EQ(rowsAndDdl("S2"), "");
          holding.TellChild();
          EXPECT_TRUE(TChildSteps::EndedWell(holder)) << "H's rollback failed";
          auto other = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
          EXPECT_EQ(RunCommitted(*other, c.ddl), "");
          waiting.TellChild();
          EXPECT_EQ(endOf(waiter), kRefusedNamingHolder);
        }
        auto check = Open();
        EXPECT_EQ(testing_odbc::DirectQuery(*check, listing), c.listed);
        const std::string kept = end == TEnd::Commit ? "2" : "1";
        EXPECT_EQ(testing_odbc::DirectQuery(*check,
                                            c.rows ? c.rows : "SELECT COUNT(*) FROM S1.sqlite_schema WHERE name = 'T'"),
                  (std::vector<std::vector<std::string>>{{c.rows ? kept : "0"}}));
        const std::string thirds = third != 0 ? "1" : "0";
        EXPECT_EQ(testing_odbc::DirectQuery(*check,
                                            "SELECT (SELECT COUNT(*) FROM S1.U), (SELECT COUNT(*) FROM S2.U), "
                                            "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME IN "
                                            "('YS1', 'YS2'))"),
                  (std::vector<std::vector<std::string>>{{thirds, "1", third != 0 ? "2" : "1"}}));
        EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT COUNT(*) FROM S3.R"),
                  (std::vector<std::vector<std::string>>{{std::to_string(written)}}));
      }
    }
  }
}

// Program H holds uncommitted rows of one table of a schema while program
// W runs DDL that makes, changes or drops another object of that schema,
// with AutoCommit on and in a transaction: W waits for H as the other
// writes do, the monitors listing its wait, and its DDL runs once H
// commits; H holding on past the wait, W is refused only once the wait is
// over, naming H.
TEST_F(SessionLocks, EveryFormOfDdlBehindAnotherProgramsRowsOfItsSchemaWaitsItsTurn) {
  constexpr int kLongWaitMillis = 20000;
  constexpr int kShortWaitMillis = 300;
  // W's end: its DDL ran, or was refused after the wait naming H.
  constexpr int kRan = 0;
  constexpr int kRefusedAfterTheWait = 1;
  constexpr int kOtherwise = 2;
  for (const char* sql : {"CREATE TABLE S1.U (A INTEGER)", "INSERT INTO S1.U VALUES (1)"})
    ASSERT_EQ(Run(*Open(), sql), "") << sql;
  // Each form, with what the catalogue lists of its object once it ran.
  struct TCase {
    const char* setUp;
    const char* ddl;
    const char* listed;
    bool there;
  };
  const TCase cases[] = {
      {nullptr, "CREATE TABLE S1.N%1 (A INTEGER)", "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'N%1'",
       true},
      {nullptr, "CREATE TABLE S1.N%1 AS SELECT A FROM S1.U",
       "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'N%1'", true},
      {nullptr, "CREATE VIEW S1.N%1 (A) AS SELECT A FROM S1.U",
       "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'N%1'", true},
      {"CREATE VIEW S1.N%1 (A) AS SELECT A FROM S1.U", "DROP VIEW S1.N%1",
       "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'N%1'", false},
      {"CREATE TABLE S1.N%1 (A INTEGER)", "DROP TABLE S1.N%1",
       "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'N%1'", false},
      {nullptr, "CREATE INDEX S1.U.N%1 KEY(A)",
       "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'N%1'", true},
      {nullptr, "ALTER TABLE S1.U ADD (N%1 INTEGER)",
       "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE COLUMN_NAME = 'N%1'", true},
  };
  const auto endOf = [](pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  int made = 0;
  for (const TCase& c : cases) {
    for (const bool inTransaction : {false, true}) {
      for (const bool holdsOn : {false, true}) {
        const std::string number = std::to_string(++made);
        const auto numbered = [&](const char* text) { return QString(text).arg(number.c_str()).toStdString(); };
        const std::string ddl = numbered(c.ddl);
        SCOPED_TRACE(ddl + (inTransaction ? ", in a transaction" : ", AutoCommit") +
                     (holdsOn ? ", H holds on" : ", H commits"));
        if (c.setUp) {
          ASSERT_EQ(Run(*Open(), numbered(c.setUp)), "");
        }
        TChildSteps holding;
        ASSERT_TRUE(holding.Ready());
        const pid_t holder = Holder(holding, {"INSERT INTO S1.L VALUES (2)"},
                                    holdsOn ? TOnWait::RollBackAtWord : TOnWait::CommitAtWord);
        ASSERT_TRUE(holding.AwaitChild());
        const int waitMillis = holdsOn ? kShortWaitMillis : kLongWaitMillis;
        const pid_t waiter = ::fork();
        if (waiter == 0) {
          symfoware::SetTableLockWaitForTests(waitMillis);
          auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
          if (inTransaction) session->Database().transaction();
          const auto start = std::chrono::steady_clock::now();
          const std::string failure = Run(*session, ddl);
          const auto waited = std::chrono::steady_clock::now() - start;
          if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
          if (inTransaction) {
            session->Committing();
            if (!session->Database().commit()) ::_exit(kOtherwise);
          }
          const bool namesHolder =
              failure.rfind(symfoware::StandinMessage("JYP5006E"), 0) == 0 &&
              failure.find("待っていた文: " + ddl) != std::string::npos &&
              failure.find("プロセスID " + std::to_string(holder) + ")") != std::string::npos;
          ::_exit(failure.empty()                                                   ? kRan
                  : namesHolder && waited >= std::chrono::milliseconds(waitMillis) ? kRefusedAfterTheWait
                                                                                    : kOtherwise);
        }
        if (!holdsOn) {
          EXPECT_TRUE(Eventually([&] { return Waiting(waiter).has_value(); })) << "W's wait is not listed";
          const std::optional<symfoware::TLiveSession> listed = Waiting(waiter);
          EXPECT_TRUE(listed && listed->Waiting.contains("S1"));
          holding.TellChild();
          EXPECT_TRUE(TChildSteps::EndedWell(holder)) << "H's commit failed";
          EXPECT_EQ(endOf(waiter), kRan);
        } else {
          EXPECT_EQ(endOf(waiter), kRefusedAfterTheWait);
          holding.TellChild();
          EXPECT_TRUE(TChildSteps::EndedWell(holder)) << "H's rollback failed";
        }
        EXPECT_EQ(testing_odbc::DirectQuery(*Open(), numbered(c.listed)),
                  (std::vector<std::vector<std::string>>{{c.there != holdsOn ? "1" : "0"}}));
      }
    }
  }
}

// The monitors list every table a transaction's DDL holds (those it made,
// dropped or both), as EX, and every table it wrote, however many, until
// it ends. A table's name is listed as it
// is, whatever it holds, and never reads as another line of the record.
TEST_F(SessionLocks, TheMonitorsListEveryTableATransactionsDdlHoldsAndWritesUntilItEnds) {
  // More than the record holds before it is written whole again.
  constexpr int kTables = 300;
  auto session = Open();
  // The holds and written tables the monitors list for this process.
  const auto listed = [this] {
    symfoware::TLiveSession mine;
    for (const symfoware::TLiveSession& live : symfoware::LiveSessions(odbc_.Path("ORVTEST")))
      if (live.Pid == ::getpid()) {
        mine.Locks.insert(live.Locks.begin(), live.Locks.end());
        mine.Written.insert(live.Written.begin(), live.Written.end());
      }
    return mine;
  };
  const std::string oddName = "A\tB\nLOCK\tEX\tS1\tL";
  for (const int few : {kTables, 2}) {
    SCOPED_TRACE(std::to_string(few) + " tables");
    std::map<symfoware::TTableName, std::string> expected;
    std::set<symfoware::TTableName> expectedWritten;
    session->Database().transaction();
    for (int i = 0; i < few; ++i) {
      const std::string table = (i % 2 ? "M" : "N") + std::to_string(i);
      ASSERT_EQ(Run(*session, "CREATE TABLE S1." + table + " (A INTEGER)"), "");
      expected[{"S1", table}] = "EX";
      if (i % 2) {
        ASSERT_EQ(Run(*session, "DROP TABLE S1." + table), "");
      } else {
        ASSERT_EQ(Run(*session, "INSERT INTO S1." + table + " VALUES (1)"), "");
        expectedWritten.insert({"S1", table});
      }
    }
    for (const char* sql : {"CREATE TABLE S1.\"%s\" (A INTEGER)", "DROP TABLE S1.\"%s\""})
      ASSERT_EQ(Run(*session, QString::asprintf(sql, oddName.c_str()).toStdString()), "");
    expected[{"S1", oddName}] = "EX";
    const symfoware::TLiveSession during = listed();
    EXPECT_EQ(during.Locks, expected);
    EXPECT_EQ(during.Written, expectedWritten);
    session->Database().rollback();
    session->StatementDone();
    const symfoware::TLiveSession after = listed();
    EXPECT_EQ(after.Locks, (std::map<symfoware::TTableName, std::string>{}));
    EXPECT_EQ(after.Written, std::set<symfoware::TTableName>{});
  }
}

}  // namespace
