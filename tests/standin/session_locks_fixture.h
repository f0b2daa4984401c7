// The fixture of the tests of sessions' locks: a data source with a
// schema, a table of one row and a sequence; sessions opened as a program
// opens them; other programs as child processes that hold a transaction
// open and end it at a word or once they see their parent wait.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace session_locks {

class SessionLocks : public ::testing::Test {
 protected:
  // The server's wait, cut short for the test.
  static constexpr int kWaitMillis = 50;
  // How long a test waits for a step of another program at most, and how
  // often it looks meanwhile.
  static constexpr auto kGivenUp = std::chrono::seconds(10);
  static constexpr auto kLook = std::chrono::milliseconds(10);

  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    auto session = Open();
    for (const char* sql :
         {"CREATE SCHEMA S1", "CREATE TABLE S1.L (A INTEGER)", "INSERT INTO S1.L VALUES (1)", "CREATE SEQUENCE S1.Q"})
      testing_odbc::RunDdl(*session, sql);
  }
  static std::unique_ptr<platform::SqlSession> Open() {
    auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    sqlite3_busy_timeout(symfoware::SqliteHandle(session->Database()), kWaitMillis);
    return session;
  }
  // A statement as the program's query runs it, its rows all read.
  static std::string Run(platform::SqlSession& session, const std::string& sql) {
    std::string failure;
    try {
      testing_odbc::RunDdl(session, sql);
    } catch (const platform::SqlError& e) {
      failure = e.what();
    }
    session.StatementDone();
    return failure;
  }
  // A statement in a transaction of its own, committed: its failure or
  // its commit's, "" when both went through.
  static std::string RunCommitted(platform::SqlSession& session, const std::string& sql) {
    session.Database().transaction();
    std::string failure = Run(session, sql);
    session.Committing();
    if (failure.empty() && !session.Database().commit())
      failure = session.TransactionErrorText(session.Database().lastError(), "COMMIT");
    if (!failure.empty()) session.Database().rollback();
    return failure;
  }
  // Whether `holds` comes true before the test gives up on it.
  static bool Eventually(const std::function<bool()>& holds) {
    for (const auto end = std::chrono::steady_clock::now() + kGivenUp; !holds(); std::this_thread::sleep_for(kLook))
      if (std::chrono::steady_clock::now() > end) return false;
    return true;
  }
  // The catalogue's rows and the definitions of S1 and S2 as SQLite keeps them.
  static std::vector<std::vector<std::string>> Definitions(platform::SqlSession& session) {
    const symfoware::TOwnStatements own(symfoware::SqliteHandle(session.Database()));
    std::vector<std::vector<std::string>> all;
    for (const std::vector<std::string>& table : testing_odbc::DirectQuery(
             session, "SELECT name FROM RDBII_SYSTEM.sqlite_master WHERE type = 'table' ORDER BY name")) {
      all.push_back(table);
      for (std::vector<std::string>& row :
           testing_odbc::DirectQuery(session, "SELECT * FROM RDBII_SYSTEM.\"" + table.front() + '"'))
        all.push_back(std::move(row));
    }
    for (const char* schema : {"S1", "S2"})
      for (std::vector<std::string>& row : testing_odbc::DirectQuery(
               session, std::string("SELECT type, name, sql FROM ") + schema + ".sqlite_master ORDER BY name"))
        all.push_back(std::move(row));
    return all;
  }
  static int TransactionState(platform::SqlSession& session) {
    return sqlite3_txn_state(symfoware::SqliteHandle(session.Database()), nullptr);
  }
  // The session of process `pid` that waits for a lock, SQLite's or a
  // table's, as the monitors list it.
  std::optional<symfoware::TLiveSession> Waiting(pid_t pid) const {
    for (const symfoware::TLiveSession& session : symfoware::LiveSessions(odbc_.Path("ORVTEST")))
      if (session.Pid == pid && (!session.Waiting.empty() || !session.LockWaits.empty())) return session;
    return std::nullopt;
  }
  // What a holder does once it sees its parent wait, or at its parent's word.
  enum class TOnWait { Commit, EndWaiter, HoldOn, CommitAtWord, RollBackAtWord };
  // A child that holds `held` in one transaction with the server's wait
  // and, once it sees its parent wait, commits, or asks as an administrator
  // to end the waiting session: it ends with 0 when that went through. One
  // that holds on does so until its parent's word, and then commits or
  // rolls back when told to.
  pid_t Holder(const TChildSteps& steps, const std::vector<std::string>& held,
               TOnWait onWait = TOnWait::Commit) const {
    const pid_t child = ::fork();
    if (child == 0) HoldHere(steps, held, onWait, ::getppid());
    return child;
  }
  // The holder's part, which ends its process as a program's end leaves
  // its transaction; `parent` the process it watches and tells. Run in a
  // child of this process or of a TForkHelper.
  [[noreturn]] void HoldHere(const TChildSteps& steps, const std::vector<std::string>& held, TOnWait onWait,
                             pid_t parent) const {
    const bool acts = onWait == TOnWait::Commit || onWait == TOnWait::EndWaiter;
    auto holder = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    holder->Database().transaction();
    // The statements that should run, and those that should fail ("!" first).
    for (const std::string& sql : held)
      if (Run(*holder, sql.substr(sql.starts_with('!'))).empty() == sql.starts_with('!')) ::_exit(1);
    if (!steps.TellParent()) ::_exit(2);
    bool tried = false;
    std::string failure;
    const auto commit = [&] {
      holder->Committing();
      if (!holder->Database().commit())
        failure = holder->TransactionErrorText(holder->Database().lastError(), "COMMIT");
    };
    const bool heard = steps.AwaitParentWhile([&] {
      if (!acts || tried) return;
      const std::optional<symfoware::TLiveSession> waiting = Waiting(parent);
      if (!waiting) return;
      tried = true;
      if (onWait == TOnWait::EndWaiter) {
        if (!symfoware::RequestEnd(odbc_.Path("ORVTEST"), *waiting)) failure = "no end requested";
        return;
      }
      commit();
    });
    if (heard && onWait == TOnWait::CommitAtWord) commit();
    if (heard && onWait == TOnWait::RollBackAtWord && !holder->Database().rollback()) failure = "no rollback";
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    ::_exit(!heard ? 3 : (acts && !tried) ? 4 : failure.empty() ? 0 : 5);
  }

  testing_odbc::OdbcFixture odbc_;
};

}  // namespace session_locks
