#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standin/symfoware/session/standin.h"
#include "standin/symfoware/access/tablelock.h"
#include "tests/common/child_steps.h"
#include "tests/standin/odbc_fixture.h"
#include "tests/standin/session_script.h"
#include "tests/standin/tools_sample.h"

namespace {

using Lines = std::vector<std::string>;

using testing_tools::ToolLines;

bool Holds(const Lines& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class MonitorsTest : public ::testing::Test {
 protected:
  MonitorsTest() {
    TestApp();
    sample.PlantMonitorRows();
    unsetenv("SYMFOWARE_TOOL_FAIL");
    unsetenv("SYMFOWARE_TOOL_LOG");
  }
  ~MonitorsTest() override {
    unsetenv("SYMFOWARE_TOOL_FAIL");
    unsetenv("SYMFOWARE_TOOL_LOG");
  }
  testing_tools::SampleDataSource sample;
};

TEST_F(MonitorsTest, SessionsHeadingsOwnLineAndTrailer) {
  const Lines lines = ToolLines("rdbps", {"-e"});
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[4], "ORVUSER   4711   12   WAIT    00:05:13  ODBC    orv/orv");
  EXPECT_TRUE(lines[lines.size() - 2].ends_with("RUN 00:00:00 RDBCMD rdbps"));
  EXPECT_EQ(lines.back(), "rdbpsが正常終了しました 復帰コード 00");
}

TEST_F(MonitorsTest, EndingASessionTakesItAndItsLocksAway) {
  EXPECT_TRUE(Holds(ToolLines("rdblkinf", {"-l", "-e"}), " 4800 "));
  const Lines ended = ToolLines("rdbterm", {"-p", "4800/13"});
  EXPECT_EQ(ended.front(), "qdg13294i:プロセス(4800/13)を切断しました");
  EXPECT_FALSE(Holds(ToolLines("rdbps", {"-e"}), " 4800 "));
  const Lines locks = ToolLines("rdblkinf", {"-l", "-e"});
  EXPECT_FALSE(Holds(locks, " 4800 "));
  EXPECT_TRUE(Holds(locks, " 4711 "));
  const Lines again = ToolLines("rdbterm", {"-p", "4800"});
  EXPECT_FALSE(Holds(again, "qdg13294i:"));
  EXPECT_EQ(again.back(), "rdbtermが異常終了しました 復帰コード 08");
  EXPECT_TRUE(Holds(ToolLines("rdbterm", {"-p", "7"}), "qdg13294i:"));
}

TEST_F(MonitorsTest, LocksEndWithoutAReturnCodeUnlessTheyFail) {
  const Lines lines = ToolLines("rdblkinf", {"-l", "-e"});
  EXPECT_EQ(lines.front(), "RDBII rdblkinf ロック情報");
  EXPECT_EQ(lines.back(), "GRANT   GUEST    5120  15   ODBC  orv/orv  ROW   SH");
  EXPECT_FALSE(Holds(lines, "復帰コード"));
  setenv("SYMFOWARE_TOOL_FAIL", "code", 1);
  EXPECT_EQ(ToolLines("rdblkinf", {"-l", "-e"}).back(), "rdblkinfが異常終了しました 復帰コード 12");
}

TEST_F(MonitorsTest, LogFilesFromTheCatalogue) {
  const Lines lines = ToolLines("rdblog", {"-V", "-t"});
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Status       :ACTIVE");
  EXPECT_EQ(lines[1], "Ai           :10M /var/symfoware/log/ai");
  EXPECT_EQ(lines[2], "Bi           :10M /var/symfoware/log/bi");
  EXPECT_TRUE(lines[3].starts_with("Index        :"));
}

TEST_F(MonitorsTest, ToolSpecificFailuresAndTheArgumentLog) {
  setenv("SYMFOWARE_TOOL_FAIL", "rdbterm:nosuccess,rdblog:nostatus", 1);
  const std::string log = sample.Path("calls.log");
  setenv("SYMFOWARE_TOOL_LOG", log.c_str(), 1);
  const Lines ended = ToolLines("rdbterm", {"-p", "4711/12"});
  EXPECT_FALSE(Holds(ended, "qdg13294i:"));
  EXPECT_EQ(ended.back(), "rdbtermが正常終了しました 復帰コード 00");
  EXPECT_FALSE(Holds(ToolLines("rdblog", {"-V", "-t"}), "Status       :"));
  ToolLines("rdbps", {"-e", "a b"});
  QFile file(QString::fromStdString(log));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), "rdbterm\t-p\t4711/12\nrdblog\t-V\t-t\nrdbps\t-e\ta b\n");
}

// The word of a lock line that is its holder's or waiter's process number.
constexpr size_t kLockPidWord = 2;

// The words of the first line whose words `at` are `words`; none without.
Lines LineWith(const Lines& lines, size_t at, const Lines& words) {
  for (const std::string& line : lines) {
    Lines split;
    for (const QString& word : QString::fromStdString(line).split(' ', Qt::SkipEmptyParts))
      split.push_back(word.toStdString());
    if (split.size() >= at + words.size() && std::equal(words.begin(), words.end(), split.begin() + at)) return split;
  }
  return {};
}

// Another program logged on holds an uncommitted UPDATE: the monitors run
// all the same and list its session and the table its transaction holds;
// once it rolls back the lock goes, and once it ends its session.
TEST_F(MonitorsTest, AnotherProgramsSessionAndTheLockOfItsOpenUpdate) {
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto session = symfoware::OpenStandinSession(testing_tools::kSampleDataSource, testing_tools::kSampleUser,
                                                 testing_tools::kSamplePassword);
    session->Database().transaction();
    testing_odbc::RunDdl(*session, "UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1");
    session->StatementDone();
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    session->Database().rollback();
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    session.reset();
    ::_exit(0);
  }
  const std::string pid = std::to_string(child);
  ASSERT_TRUE(steps.AwaitChild());
  int locksExit = -1, sessionsExit = -1;
  const Lines locks = ToolLines("rdblkinf", {"-l", "-e"}, &locksExit);
  const Lines sessions = ToolLines("rdbps", {"-e"}, &sessionsExit);
  steps.TellChild();
  ASSERT_TRUE(steps.AwaitChild());
  const Lines locksAfterRollback = ToolLines("rdblkinf", {"-l", "-e"});
  const Lines sessionsAfterRollback = ToolLines("rdbps", {"-e"});
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child));

  EXPECT_EQ(locksExit, 0);
  EXPECT_EQ(sessionsExit, 0);
  const Lines lock = LineWith(locks, 0, {"GRANT", testing_tools::kSampleUser, pid});
  ASSERT_EQ(lock.size(), 8u) << locks.back();
  EXPECT_EQ(Lines(lock.begin() + 4, lock.end()), (Lines{"ODBC", "standin_tests/standin_tests", "DSI", "EX"}));
  const auto held = std::find(locks.begin(), locks.end(), "DSI-name : ORVSAMPLE.CUSTOMER_DSI");
  ASSERT_NE(held, locks.end());
  EXPECT_EQ(LineWith({*(held + 1)}, kLockPidWord, {pid}).size(), 8u);
  const Lines session = LineWith(sessions, 1, {pid});
  ASSERT_EQ(session.size(), 7u);
  EXPECT_EQ(session[0], testing_tools::kSampleUser);
  EXPECT_EQ(session[3], "WAIT");
  EXPECT_EQ(session[5], "ODBC");
  // The fixture's rows stay beside the live ones.
  EXPECT_TRUE(Holds(locks, " 4800 "));

  EXPECT_TRUE(LineWith(locksAfterRollback, 2, {pid}).empty());
  EXPECT_FALSE(LineWith(sessionsAfterRollback, 1, {pid}).empty());
  EXPECT_TRUE(LineWith(ToolLines("rdbps", {"-e"}), 1, {pid}).empty());
}

// A program that writes a table another program's open transaction has
// written waits for its lock, as does one whose DDL changes a table that
// another's rows, LOCK TABLE or DDL hold: rdblkinf lists the wait beside
// the lock it waits for, and once the holder rolls back the waiter goes on.
// DDL that makes a table or view waits so too, behind another's rows of
// the schema, its uncommitted CREATE TABLE (listed under the table it
// makes) or its DDL that writes the catalogue alone (listed under the
// catalogue, the dictionary's unit).
TEST_F(MonitorsTest, AWaitForAnotherProgramsLock) {
  struct TCase {
    const char* held;
    const char* waiting;
    // The unit listed, and its kind.
    const char* unit = "DSI-name : ORVSAMPLE.CUSTOMER_DSI";
    const char* kind = "DSI";
  };
  const TCase cases[] = {
      {"UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1",
       "UPDATE SALES.CUSTOMER SET ZIP = '100-0003' WHERE CUST_ID = 1"},
      {"UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1", "ALTER TABLE SALES.CUSTOMER ADD (NOTE1 INTEGER)"},
      {"LOCK TABLE SALES.CUSTOMER IN SHARE MODE", "CREATE INDEX SALES.CUSTOMER.ZIPX KEY(ZIP)"},
      {"ALTER TABLE SALES.CUSTOMER ADD (NOTE2 INTEGER)", "CREATE INDEX SALES.CUSTOMER.ZIPY KEY(ZIP)"},
      {"UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1", "CREATE TABLE SALES.MADE1 (A INTEGER)"},
      {"UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1",
       "CREATE VIEW SALES.MADE2 (ZIP) AS SELECT ZIP FROM SALES.CUSTOMER"},
      {"CREATE TABLE SALES.HELD3 (A INTEGER)", "CREATE TABLE SALES.MADE3 (A INTEGER)", "DSI-name : ORVSAMPLE.HELD3"},
      {"CREATE TABLE SALES.HELD4 (A INTEGER)", "CREATE VIEW SALES.MADE4 (ZIP) AS SELECT ZIP FROM SALES.CUSTOMER",
       "DSI-name : ORVSAMPLE.HELD4"},
      {"GRANT SELECT ON SALES.CUSTOMER TO PUBLIC", "CREATE SEQUENCE SALES.MADE5",
       "DSI-name : ORVSAMPLE.RDBII_SYSTEM", "DIC"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.waiting) + " behind " + c.held);
    TChildSteps holderSteps, waiterSteps;
    ASSERT_TRUE(holderSteps.Ready() && waiterSteps.Ready());
    const auto run = [](const TChildSteps& steps, const char* sql) {
      auto session = symfoware::OpenStandinSession(testing_tools::kSampleDataSource, testing_tools::kSampleUser,
                                                   testing_tools::kSamplePassword);
      session->Database().transaction();
      if (!steps.TellParent()) ::_exit(1);
      testing_odbc::RunDdl(*session, sql);
      session->StatementDone();
      return session;
    };
    const pid_t holder = ::fork();
    if (holder == 0) {
      auto session = run(holderSteps, c.held);
      if (!holderSteps.TellParent() || !holderSteps.AwaitParent()) ::_exit(1);
      session->Database().rollback();
      ::_exit(0);
    }
    ASSERT_TRUE(holderSteps.AwaitChild() && holderSteps.AwaitChild());
    const pid_t waiter = ::fork();
    if (waiter == 0) {
      try {
        auto session = run(waiterSteps, c.waiting);
        session->Committing();
        ::_exit(session->Database().commit() ? 0 : 1);
      } catch (const std::exception&) {
        ::_exit(1);
      }
    }
    ASSERT_TRUE(waiterSteps.AwaitChild());
    // The waiter's wait is listed while it waits: looked for until it is,
    // or the waiter ends without it (its wait given up, or a failure).
    constexpr int kLookMillis = 50;
    Lines locks;
    while (LineWith(locks, 0, {"WAIT", testing_tools::kSampleUser, std::to_string(waiter)}).empty() &&
           TChildSteps::StillRunning(waiter)) {
      ::usleep(kLookMillis * 1000);
      locks = ToolLines("rdblkinf", {"-l", "-e"});
    }
    holderSteps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(holder));
    EXPECT_TRUE(TChildSteps::EndedWell(waiter));

    const auto held = std::find(locks.begin(), locks.end(), c.unit);
    ASSERT_GE(std::distance(held, locks.end()), 3) << "no wait listed";
    EXPECT_EQ(LineWith({*(held + 1)}, 0, {"GRANT", testing_tools::kSampleUser, std::to_string(holder)}).size(), 8u);
    EXPECT_EQ(LineWith({*(held + 2)}, 0, {"WAIT", testing_tools::kSampleUser, std::to_string(waiter)}).size(), 8u);
    EXPECT_EQ(LineWith({*(held + 2)}, 4, {"ODBC", "standin_tests/standin_tests", c.kind, "EX"}).size(), 8u);
    // Nobody waits any more: no lock line is the waiter's. Its process
    // number is matched as the line's word, not as text: numbers wrap,
    // and a short one is part of the planted rows' numbers.
    EXPECT_TRUE(LineWith(ToolLines("rdblkinf", {"-l", "-e"}), kLockPidWord, {std::to_string(waiter)}).empty());
  }
}

// A name never forges a line or a field of the monitors' reports: a table
// named with CR, LF, a whole lock line and a backslash in it, held
// by another program, is listed in one "DSI-name" line whose one field is
// the name escaped, and every lock line has its eight fields.
TEST_F(MonitorsTest, ANameWithLineBreaksForgesNoLineOfTheReports) {
  // A whole lock line within the server's longest name.
  const std::string forged = "GRANT ADMIN 1 1 ODBC f DSI EX";
  const std::string name = "X\r\n" + forged + "\\";
  const std::string written = "X\\x0D\\x0AGRANT\\x20ADMIN";
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto session = symfoware::OpenStandinSession(testing_tools::kSampleDataSource, testing_tools::kSampleUser,
                                                 testing_tools::kSamplePassword);
    const std::string quoted = "SALES.\"" + name + "\"";
    if (!testing_odbc::RunFailure(*session, "CREATE TABLE " + quoted + " (A INTEGER)").empty()) ::_exit(1);
    session->Database().transaction();
    if (!testing_odbc::RunFailure(*session, "LOCK TABLE " + quoted + " IN EXCLUSIVE MODE").empty()) ::_exit(1);
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    session->Database().rollback();
    ::_exit(0);
  }
  ASSERT_TRUE(steps.AwaitChild());
  const Lines locks = ToolLines("rdblkinf", {"-l", "-e"});
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child));
  size_t units = 0;
  for (const std::string& line : locks) {
    SCOPED_TRACE(line);
    const Lines words = LineWith({line}, 0, {});
    EXPECT_FALSE(line.starts_with(forged)) << "a forged line";
    if (line.starts_with("DSI-name : ")) {
      EXPECT_EQ(words.size(), 3u);
      units += line.find(written) != std::string::npos;
    } else if (line.starts_with("GRANT") || line.starts_with("WAIT")) {
      EXPECT_EQ(words.size(), 8u);
    }
  }
  EXPECT_EQ(units, 1u);
  const auto unit = std::find_if(locks.begin(), locks.end(),
                                 [&](const std::string& line) { return line.find(written) != std::string::npos; });
  ASSERT_NE(unit, locks.end());
  EXPECT_EQ(*unit, "DSI-name : ORVSAMPLE.X\\x0D\\x0A" +
                       QString::fromStdString(forged).replace(" ", "\\x20").toStdString() + "\\x5C");
  ASSERT_NE(unit + 1, locks.end());
  EXPECT_EQ(LineWith({*(unit + 1)}, 0, {"GRANT", testing_tools::kSampleUser, std::to_string(child)}).size(), 8u);
}

// rdbterm ends another program's living session: idle in its event loop it
// ends at once, rolling back its open transaction, so another writer goes
// on and the row it had not committed is gone; busy, it ends at its next
// statement. Either way every statement after is refused, journalled as
// refused, and the monitors no longer list it. A link or a folder in the
// request's place asks nothing.
TEST_F(MonitorsTest, EndingALivingSessionFreesItsLockAndRefusesWhatFollows) {
  enum class TPlant { None, Link, Folder };
  struct EndCase {
    const char* name;
    int sessions;  // of the other program; the first holds an unwritten row
    bool idle;     // in its event loop, else busy until its next statement
    bool oneSession;  // "<pid>/<sid>", else "<pid>"
    TPlant plant;
    const char* answer;
    int exitCode;
  };
  const std::vector<EndCase> cases{
      {"idle", 1, true, true, TPlant::None, "qdg13294i:", 0},
      {"every session of the process", 2, true, false, TPlant::None, "qdg13294i:", 0},
      {"busy", 1, false, true, TPlant::None, "qdg13295w:", 0},
      {"a link as the request", 1, true, true, TPlant::Link, "qdg12346e:", 8},
      {"a folder as the request", 1, true, true, TPlant::Folder, "qdg12346e:", 8},
  };
  constexpr char kEnded[] = "JYP5040E";
  constexpr int kFirstKey = 9100;
  const std::string planted = sample.Path("planted");
  QFile(QString::fromStdString(planted)).open(QIODevice::WriteOnly);
  auto writer = symfoware::OpenStandinSession(testing_tools::kSampleDataSource, testing_tools::kSampleUser,
                                              testing_tools::kSamplePassword);
  for (size_t i = 0; i < cases.size(); ++i) {
    const EndCase& c = cases[i];
    const bool ends = c.plant == TPlant::None;
    const std::string key = std::to_string(kFirstKey + static_cast<int>(i));
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        std::vector<std::unique_ptr<platform::SqlSession>> sessions;
        for (int n = 0; n < c.sessions; ++n)
          sessions.push_back(symfoware::OpenStandinSession(
              testing_tools::kSampleDataSource, testing_tools::kSampleUser, testing_tools::kSamplePassword));
        platform::SqlSession& holder = *sessions.front();
        holder.Database().transaction();
        testing_odbc::RunDdl(holder, "INSERT INTO SALES.CUSTOMER (CUST_ID, CUST_NAME) VALUES (" + key + ", 'child')");
        holder.StatementDone();
        if (!steps.TellParent()) ::_exit(1);
        const bool told = c.idle ? steps.AwaitParentWhile([] { QCoreApplication::processEvents(); }) : steps.AwaitParent();
        if (!told) ::_exit(1);
        int wrong = 0;
        for (const auto& session : sessions) {
          std::string refusal;
          try {
            testing_odbc::RunDdl(*session, "SELECT COUNT(*) FROM SALES.CUSTOMER");
          } catch (const platform::SqlError& e) {
            refusal = e.what();
          }
          session->StatementDone();
          if ((refusal.find(kEnded) != std::string::npos) != ends) wrong = 2;
          if (ends && symfoware::StatementJournal().back().Error != refusal) wrong = 3;
        }
        // The driver's COMMIT and BEGIN are refused too; nothing is left to
        // commit.
        const bool committed = holder.Database().commit();
        if (ends && (committed || holder.TransactionErrorText(holder.Database().lastError(), "COMMIT").find(kEnded) ==
                                      std::string::npos))
          wrong = 4;
        if (ends && holder.Database().transaction()) wrong = 5;
        if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
        ::_exit(wrong);
      } catch (const std::exception&) {
        ::_exit(1);
      }
    }
    // A child a failed step leaves waiting ends with the case.
    bool reaped = false;
    const auto reap = qScopeGuard([&] {
      if (!reaped && ::kill(child, SIGKILL) == 0) ::waitpid(child, nullptr, 0);
    });
    ASSERT_TRUE(steps.AwaitChild()) << c.name;
    const std::string pid = std::to_string(child);
    const Lines listed = LineWith(ToolLines("rdbps", {"-e"}), 1, {pid});
    ASSERT_EQ(listed.size(), 7u) << c.name;
    const std::string request = sample.Folder() + "/STANDIN_SESSIONS/" + pid + "." + listed[2] + ".end";
    if (c.plant == TPlant::Link) {
      ASSERT_EQ(::symlink(planted.c_str(), request.c_str()), 0);
    } else if (c.plant == TPlant::Folder) {
      ASSERT_EQ(::mkdir(request.c_str(), 0700), 0);
    }
    const std::string target = c.oneSession ? pid + "/" + listed[2] : pid;
    int exitCode = -1;
    const Lines answer = ToolLines("rdbterm", {"-p", QString::fromStdString(target)}, &exitCode);
    EXPECT_EQ(exitCode, c.exitCode) << c.name;
    ASSERT_FALSE(answer.empty()) << c.name;
    EXPECT_TRUE(answer.front().starts_with(std::string(c.answer) + "プロセス(" + target + ")")) << c.name << ": " << answer.front();
    const bool endedAtOnce = std::string(c.answer) == "qdg13294i:";
    EXPECT_EQ(LineWith(ToolLines("rdbps", {"-e"}), 1, {pid}).empty(), endedAtOnce) << c.name;
    steps.TellChild();
    ASSERT_TRUE(steps.AwaitChild()) << c.name;
    EXPECT_EQ(LineWith(ToolLines("rdbps", {"-e"}), 1, {pid}).empty(), ends) << c.name;
    if (ends) {
      // The child's row went with its transaction, and its lock with it.
      std::string failure;
      writer->Database().transaction();
      try {
        testing_odbc::RunDdl(*writer, "INSERT INTO SALES.CUSTOMER (CUST_ID, CUST_NAME) VALUES (" + key + ", 'writer')");
      } catch (const platform::SqlError& e) {
        failure = e.what();
      }
      EXPECT_EQ(failure, "") << c.name;
      EXPECT_TRUE(failure.empty() ? writer->Database().commit() : writer->Database().rollback()) << c.name;
      writer->StatementDone();
      EXPECT_EQ(testing_odbc::DirectQuery(*writer, "SELECT CUST_NAME FROM SALES.CUSTOMER WHERE CUST_ID = " + key),
                (std::vector<std::vector<std::string>>{{"writer"}}))
          << c.name;
      writer->StatementDone();
    }
    steps.TellChild();
    reaped = true;
    EXPECT_TRUE(TChildSteps::EndedWell(child)) << c.name;
  }
}

// Another program's user holds SALES.CUSTOMER in SHARE mode: a write to
// another table of the schema, an index and a table made there, and a
// second SHARE hold of the same table each finish at once; the lock
// monitor lists both holds with their users; a writer of the table waits
// in vain and is told the holder's user and program.
TEST_F(MonitorsTest, ASharedTableKeepsOutOnlyItsWriters) {
  constexpr auto kAtOnce = std::chrono::seconds(2);
  constexpr int kShortWaitMillis = 200;
  // Not through the data source: unixODBC reads its list once per process.
  const auto open = [&] {
    return symfoware::OpenStandinFolder(sample.Folder(), testing_tools::kSampleUser, testing_tools::kSamplePassword);
  };
  testing_odbc::RunDdl(*open(), "GRANT SELECT ON SALES.CUSTOMER TO GUEST");
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto guest = symfoware::OpenStandinFolder(sample.Folder(), "GUEST", "guest");
    guest->Database().transaction();
    if (!testing_odbc::RunFailure(*guest, "LOCK TABLE SALES.CUSTOMER IN SHARE MODE").empty()) ::_exit(1);
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(2);
    guest->Database().rollback();
    ::_exit(0);
  }
  // A failed case lets the holder end all the same.
  const auto stop = qScopeGuard([&] { steps.TellChild(); });
  ASSERT_TRUE(steps.AwaitChild());
  auto writer = open();
  auto sharer = open();
  struct Case {
    const char* what;
    platform::SqlSession* session;
    const char* sql;
  };
  const Case cases[] = {
      {"a row of another table", writer.get(),
       "INSERT INTO SALES.ORDERS (ORDER_NO, LINE_NO, CUST_ID) VALUES (9001, 1, 1)"},
      {"an index of another table", writer.get(), "CREATE INDEX SALES.ORDERS_ITEM ON ORDERS (ITEM_CODE)"},
      {"a new table", writer.get(), "CREATE TABLE SALES.NOTES (A INTEGER)"},
      {"a second SHARE hold, kept", sharer.get(), "LOCK TABLE SALES.CUSTOMER IN SHARE MODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.session->Database().transaction());
    EXPECT_EQ(testing_odbc::RunFailure(*c.session, c.sql), "");
    if (c.session == writer.get()) {
      writer->Committing();
      EXPECT_TRUE(writer->Database().commit());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce);
  }
  const Lines locks = ToolLines("rdblkinf", {"-l", "-e"});
  const auto held = std::find(locks.begin(), locks.end(), "DSI-name : ORVSAMPLE.CUSTOMER_DSI");
  ASSERT_NE(held, locks.end());
  const std::string pid = std::to_string(child);
  const Lines guestHold = LineWith(locks, 0, {"GRANT", "GUEST", pid});
  ASSERT_EQ(guestHold.size(), 8u);
  EXPECT_EQ(Lines(guestHold.begin() + 4, guestHold.end()), (Lines{"ODBC", "standin_tests/standin_tests", "DSI", "SH"}));
  const Lines ownHold = LineWith(locks, 0, {"GRANT", testing_tools::kSampleUser, std::to_string(::getpid())});
  ASSERT_EQ(ownHold.size(), 8u);
  EXPECT_EQ(ownHold[7], "SH");

  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto wait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  ASSERT_TRUE(writer->Database().transaction());
  const std::string refused =
      testing_odbc::RunFailure(*writer, "UPDATE SALES.CUSTOMER SET ZIP = '100-0009' WHERE CUST_ID = 1");
  writer->Database().rollback();
  EXPECT_NE(refused.find("JYP5006E"), std::string::npos) << refused;
  EXPECT_NE(refused.find("利用者 GUEST (プログラム standin_tests/standin_tests, プロセスID " + pid + ")"),
            std::string::npos)
      << refused;
  sharer->Database().rollback();
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child));
}

// The table-lock file's name removed, given to a new file or to a link
// while another program's user holds SALES.CUSTOMER in SHARE mode: a
// program that logs on afterwards still meets that hold (its write and its
// EXCLUSIVE hold wait in vain naming the holder once), holds another table
// at once, and the lock monitor lists the one hold there is. With the
// file's second name gone too it cannot meet the holder: it takes nothing
// beside it, naming it once.
TEST_F(MonitorsTest, ALockFileRemovedOrReplacedUnderAHoldKeepsTheHold) {
  constexpr int kShortWaitMillis = 200;
  const std::string sessions = sample.Folder() + "/" + symfoware::kSessionFolder;
  const std::string lockFile = sessions + "/TABLE_LOCKS";
  const std::string elsewhere = sample.Folder() + ".elsewhere";
  const auto open = [&] {
    return symfoware::OpenStandinFolder(sample.Folder(), testing_tools::kSampleUser, testing_tools::kSamplePassword);
  };
  testing_odbc::RunDdl(*open(), "GRANT SELECT ON SALES.CUSTOMER TO GUEST");
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto wait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  struct Case {
    const char* what;
    std::function<bool()> change;
    bool met;
  };
  const Case cases[] = {
      {"removed", [&] { return ::unlink(lockFile.c_str()) == 0; }, true},
      {"a new file",
       [&] {
         if (::unlink(lockFile.c_str()) != 0) return false;
         const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
         return fd >= 0 && ::close(fd) == 0;
       },
       true},
      {"a link",
       [&] {
         const int fd = ::open(elsewhere.c_str(), O_RDWR | O_CREAT, 0600);
         return fd >= 0 && ::close(fd) == 0 && ::unlink(lockFile.c_str()) == 0 &&
                ::symlink(elsewhere.c_str(), lockFile.c_str()) == 0;
       },
       true},
      {"removed with its second name",
       [&] {
         const QStringList anchors =
             QDir(QString::fromStdString(sessions)).entryList({QStringLiteral("TABLE_LOCKS@*")}, QDir::Files);
         return !anchors.isEmpty() && std::all_of(anchors.begin(), anchors.end(),
                                                  [&](const QString& name) {
                                                    return ::unlink((sessions + "/" + name.toStdString()).c_str()) == 0;
                                                  }) &&
                ::unlink(lockFile.c_str()) == 0;
       },
       false},
  };
  // Whether a refusal names the holder, once.
  const auto namesOnce = [](const std::string& refused, const std::string& pid) {
    const std::string holder = "利用者 GUEST (プログラム standin_tests/standin_tests, プロセスID " + pid + ")";
    const size_t at = refused.find(holder);
    return refused.find("JYP5006E") != std::string::npos && at != std::string::npos &&
           refused.find("利用者", at + 1) == std::string::npos;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      auto guest = symfoware::OpenStandinFolder(sample.Folder(), "GUEST", "guest");
      guest->Database().transaction();
      // Its parent goes on whatever came, and is told at the end.
      const bool held = testing_odbc::RunFailure(*guest, "LOCK TABLE SALES.CUSTOMER IN SHARE MODE").empty();
      if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(2);
      guest->Database().rollback();
      ::_exit(held ? 0 : 1);
    }
    auto stop = qScopeGuard([&] {
      steps.TellChild();
      TChildSteps::EndedWell(child);
    });
    ASSERT_TRUE(steps.AwaitChild());
    ASSERT_TRUE(c.change());
    auto later = open();
    const std::string pid = std::to_string(child);
    for (const char* sql : {"UPDATE SALES.CUSTOMER SET ZIP = '100-0009' WHERE CUST_ID = 1",
                            "LOCK TABLE SALES.CUSTOMER IN EXCLUSIVE MODE"}) {
      ASSERT_TRUE(later->Database().transaction());
      const std::string refused = testing_odbc::RunFailure(*later, sql);
      later->Database().rollback();
      EXPECT_TRUE(namesOnce(refused, pid)) << sql << ": " << refused;
    }
    ASSERT_TRUE(later->Database().transaction());
    const std::string another = testing_odbc::RunFailure(*later, "LOCK TABLE SALES.ORDERS IN EXCLUSIVE MODE");
    later->Database().rollback();
    if (c.met)
      EXPECT_EQ(another, "");
    else
      EXPECT_TRUE(namesOnce(another, pid)) << another;
    const Lines locks = ToolLines("rdblkinf", {"-l", "-e"});
    EXPECT_EQ(LineWith(locks, 0, {"GRANT", "GUEST", pid}).size(), 8u);
    EXPECT_EQ(std::count_if(locks.begin(), locks.end(),
                            [](const std::string& line) { return line == "DSI-name : ORVSAMPLE.CUSTOMER_DSI"; }),
              1);
    EXPECT_TRUE(LineWith(locks, 0, {"GRANT", testing_tools::kSampleUser, std::to_string(::getpid())}).empty());
    stop.dismiss();
    ASSERT_TRUE(steps.TellChild());
    EXPECT_TRUE(TChildSteps::EndedWell(child));
  }
  ::unlink(elsewhere.c_str());
}

}  // namespace
