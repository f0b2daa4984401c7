// rdbterm ends another program's session also while a statement of it
// runs or commits: the statement fails with the session's end and nothing
// of it stays. And the sessions folder is taken only as sessions write it:
// planted files there hang no logon nor monitor, and nothing outside the
// folder is touched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"
#include "tests/standin/odbc_fixture.h"
#include "tests/standin/session_script.h"
#include "tests/standin/tools_sample.h"

namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kEndedCode[] = "JYP5040E";
constexpr int kTableRows = 3000;
// How long a child or a planted file may keep a step from ending.
constexpr std::chrono::seconds kStepBound{10};
// Longer than the session's own pause between looks for a request.
constexpr std::chrono::milliseconds kPastLook{120};
constexpr std::chrono::milliseconds kPoll{10};

std::unique_ptr<platform::SqlSession> SampleSession() {
  return symfoware::OpenStandinSession(testing_tools::kSampleDataSource, testing_tools::kSampleUser,
                                       testing_tools::kSamplePassword);
}

// Whether a line has `word` as its word number `at`.
bool ListsWordAt(const Lines& lines, size_t at, const std::string& word) {
  for (const std::string& line : lines) {
    const QStringList words = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
    if (words.size() > static_cast<qsizetype>(at) && words[static_cast<qsizetype>(at)].toStdString() == word) return true;
  }
  return false;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A statement of the child's session that starts running tells the parent
// and waits for the administrator's request before it goes on: the request
// comes while it runs.
struct TRunningStatement {
  const TChildSteps* steps = nullptr;
  std::string prefix;  // of the statement's text; empty for the next one
  std::string request;
  bool armed = false;
  bool told = false;

  static int Started(unsigned, void* self, void*, void* text) {
    auto* running = static_cast<TRunningStatement*>(self);
    if (!running->armed || !std::string(static_cast<const char*>(text)).starts_with(running->prefix)) return 0;
    running->armed = false;
    running->told = running->steps->TellParent();
    const auto deadline = std::chrono::steady_clock::now() + kStepBound;
    while (!FileExists(running->request) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(kPoll);
    std::this_thread::sleep_for(kPastLook);
    return 0;
  }
};

class SessionEnd : public ::testing::Test {
 protected:
  SessionEnd() { TestApp(); }
  std::string Records() const { return sample.Folder() + "/" + symfoware::kSessionFolder; }
  testing_tools::SampleDataSource sample;
};

// A long UPDATE, a CREATE INDEX, an INSERT ... SELECT and a commit of the
// other program, each ended by rdbterm while it runs: the program is told
// its session ended, rdbterm says it is, and the table is as before.
TEST_F(SessionEnd, RdbtermRollsBackTheRunningStatementOrCommit) {
  struct EndCase {
    const char* name;
    const char* statement;
    const char* prefix;  // of the statement SQLite runs when it is ended
    bool atCommit;
  };
  const std::vector<EndCase> cases{
      {"a long UPDATE", "UPDATE SALES.ENDT SET V = V + K", "UPDATE", false},
      {"a CREATE INDEX", "CREATE INDEX SALES.ENDT_IX ON ENDT (V, K)", "CREATE INDEX", false},
      {"an INSERT ... SELECT", "INSERT INTO SALES.ENDT SELECT K + 100000, V FROM SALES.ENDT", "INSERT", false},
      {"a commit", "UPDATE SALES.ENDT SET V = 7", "", true},
  };
  auto owner = SampleSession();
  testing_odbc::RunDdl(*owner, "CREATE TABLE SALES.ENDT (K INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
  owner->StatementDone();
  testing_odbc::DirectQuery(*owner, "WITH RECURSIVE N(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < " +
                                        std::to_string(kTableRows) + ") INSERT INTO SALES.ENDT SELECT K, 0 FROM N");
  owner->StatementDone();
  const Rows before{{std::to_string(kTableRows), "0"}};
  const std::string contents = "SELECT COUNT(*), SUM(V) FROM SALES.ENDT";
  ASSERT_EQ(testing_odbc::DirectQuery(*owner, contents), before);
  owner->StatementDone();

  for (const EndCase& c : cases) {
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      std::string refusal;
      TRunningStatement running{&steps, c.prefix, "", !c.atCommit};
      try {
        auto session = SampleSession();
        const symfoware::TLiveSession self = symfoware::LiveSessions(sample.Folder()).back();
        running.request = Records() + "/" + std::to_string(self.Pid) + "." + std::to_string(self.Sid) + ".end";
        sqlite3_trace_v2(symfoware::SqliteHandle(session->Database()), SQLITE_TRACE_STMT, &TRunningStatement::Started,
                         &running);
        session->Database().transaction();
        testing_odbc::RunDdl(*session, c.statement);
        running.armed = true;
        session->Committing();
        if (!session->Database().commit())
          refusal = session->TransactionErrorText(session->Database().lastError(), "COMMIT");
      } catch (const std::exception& e) {
        refusal = e.what();
      }
      // A statement that never ran still lets the parent go on.
      if (!running.told) steps.TellParent();
      if (refusal.find(kEndedCode) == std::string::npos) std::fprintf(stderr, "%s: %s\n", c.name, refusal.c_str());
      ::_exit(refusal.find(kEndedCode) != std::string::npos ? 0 : 1);
    }
    bool reaped = false;
    const auto reap = qScopeGuard([&] {
      if (!reaped && ::kill(child, SIGKILL) == 0) ::waitpid(child, nullptr, 0);
    });
    ASSERT_TRUE(steps.AwaitChild()) << c.name;
    int exitCode = -1;
    const Lines answer = testing_tools::ToolLines("rdbterm", {"-p", QString::number(child)}, &exitCode);
    EXPECT_EQ(exitCode, 0) << c.name;
    ASSERT_FALSE(answer.empty()) << c.name;
    EXPECT_EQ(answer.front(), "qdg13294i:プロセス(" + std::to_string(child) + ")を切断しました") << c.name;
    reaped = true;
    EXPECT_TRUE(TChildSteps::EndedWell(child)) << c.name << ": the statement was not refused as ended";
    EXPECT_EQ(testing_odbc::DirectQuery(*owner, contents), before) << c.name;
    EXPECT_EQ(testing_odbc::DirectQuery(
                  *owner, "SELECT (SELECT COUNT(*) FROM SALES.sqlite_master WHERE name = 'ENDT_IX') + "
                          "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'ENDT_IX')"),
              (Rows{{"0"}}))
        << c.name;
    owner->StatementDone();
  }
}

// Files planted in the sessions folder, or the folder replaced by a link:
// a logon and rdbps finish, the planted record is neither listed nor ended,
// and nothing outside the folder, nor what no session wrote, is removed.
TEST_F(SessionEnd, PlantedSessionFilesAreTakenOnlyAsASessionWritesThem) {
  enum class TPlant { FifoLock, LinkedRecord, FifoRecord, ForeignPid, FolderLink };
  struct PlantCase {
    const char* name;
    TPlant plant;
  };
  const std::vector<PlantCase> cases{
      {"a FIFO as a session's lock", TPlant::FifoLock},
      {"a record linked to /dev/zero", TPlant::LinkedRecord},
      {"a FIFO as a record", TPlant::FifoRecord},
      {"a record naming process 1", TPlant::ForeignPid},
      {"the folder replaced by a link", TPlant::FolderLink},
  };
  const std::string records = Records();
  const std::string outside = sample.Path("outside");
  const std::string aside = sample.Path("sessions-aside");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(outside)));
  const auto write = [](const std::string& path, const std::string& text) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(text.data(), static_cast<qint64>(text.size())) ==
                                                  static_cast<qint64>(text.size());
  };
  const std::string record = "USER\tINTRUDER\nMODULE\tx/x\nLOGON\t0\n";
  // Files of the sessions' name shapes outside the folder, and a file no
  // session wrote inside it.
  const std::vector<std::string> kept{outside + "/5.5.lock", outside + "/5.5.session", outside + "/5.5.end",
                                      records + "/notes.txt", records + "/6.6.session"};
  const std::string ownPid = std::to_string(::getpid());
  (void)SampleSession();  // makes the folder
  for (const PlantCase& c : cases) {
    for (const std::string& path : kept) ASSERT_TRUE(write(path, path.ends_with(".session") ? "not a record" : ""));
    ASSERT_TRUE(write(records + "/6.6.lock", ""));  // a dead session's lock, swept
    std::vector<std::string> planted;
    int held = -1;
    const auto hold = [&](const std::string& name) {
      held = ::open((records + "/" + name).c_str(), O_RDWR | O_CREAT, 0600);
      return held >= 0 && ::flock(held, LOCK_EX) == 0;
    };
    switch (c.plant) {
      case TPlant::FifoLock:
        planted = {records + "/77.1.lock"};
        ASSERT_EQ(::mkfifo(planted[0].c_str(), 0600), 0);
        break;
      case TPlant::LinkedRecord:
        planted = {records + "/" + ownPid + ".901.lock", records + "/" + ownPid + ".901.session"};
        ASSERT_TRUE(hold(ownPid + ".901.lock"));
        ASSERT_EQ(::symlink("/dev/zero", planted[1].c_str()), 0);
        break;
      case TPlant::FifoRecord:
        planted = {records + "/" + ownPid + ".902.lock", records + "/" + ownPid + ".902.session"};
        ASSERT_TRUE(hold(ownPid + ".902.lock"));
        ASSERT_EQ(::mkfifo(planted[1].c_str(), 0600), 0);
        break;
      case TPlant::ForeignPid:
        planted = {records + "/1.1.lock", records + "/1.1.session"};
        ASSERT_TRUE(hold("1.1.lock"));
        ASSERT_TRUE(write(planted[1], record));
        break;
      case TPlant::FolderLink:
        ASSERT_EQ(::rename(records.c_str(), aside.c_str()), 0);
        ASSERT_EQ(::symlink(outside.c_str(), records.c_str()), 0);
        break;
    }
    // The logon in a child, so that a hang ends with the case.
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        (void)SampleSession();
        ::_exit(0);
      } catch (const std::exception&) {
        ::_exit(1);
      }
    }
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + kStepBound;
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(kPoll);
    if (::kill(child, 0) == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      ADD_FAILURE() << c.name << ": the logon hangs";
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
    int exitCode = -1;
    const Lines sessions = testing_tools::ToolLines("rdbps", {"-e"}, &exitCode);
    EXPECT_EQ(exitCode, 0) << c.name;
    EXPECT_FALSE(ListsWordAt(sessions, 0, "INTRUDER")) << c.name;
    EXPECT_FALSE(ListsWordAt(sessions, 1, "1")) << c.name;
    if (c.plant == TPlant::ForeignPid) {
      const Lines answer = testing_tools::ToolLines("rdbterm", {"-p", "1/1"}, &exitCode);
      ASSERT_FALSE(answer.empty());
      EXPECT_TRUE(answer.front().starts_with("qdg12345e:")) << answer.front();
      EXPECT_FALSE(FileExists(records + "/1.1.end"));
    }
    if (held >= 0) ::close(held);
    if (c.plant == TPlant::FolderLink) {
      ASSERT_EQ(::unlink(records.c_str()), 0);
      ASSERT_EQ(::rename(aside.c_str(), records.c_str()), 0);
    }
    for (const std::string& path : kept) EXPECT_TRUE(FileExists(path)) << c.name << ": " << path;
    if (c.plant != TPlant::FolderLink) {
      EXPECT_FALSE(FileExists(records + "/6.6.lock")) << c.name << ": a dead session's lock stays";
    }
    for (const std::string& path : planted) ::unlink(path.c_str());
  }
}

// The count the sessions look at before asking again whether they are
// asked to end: whatever stands in its file's place (nothing, a link out
// of the folder, a FIFO, a file shorter than the count), a request is seen
// at the session's very next statement, and nothing outside is written.
TEST_F(SessionEnd, AnEndRequestIsSeenAtTheNextStatementWhateverTheSignalsFileIs) {
  enum class TPlant { None, OutsideLink, Fifo, ShortFile };
  const struct {
    const char* name;
    TPlant plant;
  } cases[] = {{"as the sessions make it", TPlant::None},
               {"a link to a file outside", TPlant::OutsideLink},
               {"a FIFO", TPlant::Fifo},
               {"a file shorter than the count", TPlant::ShortFile}};
  const std::string board = Records() + "/SIGNALS";
  const std::string outside = sample.Path("outside-signals");
  const std::string outsideText = "not the sessions'";
  (void)SampleSession();  // makes the folder
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(board.c_str());
    QFile text(QString::fromStdString(outside));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    text.write(outsideText.data(), static_cast<qint64>(outsideText.size()));
    text.close();
    switch (c.plant) {
      case TPlant::None:
        break;
      case TPlant::OutsideLink:
        ASSERT_EQ(::symlink(outside.c_str(), board.c_str()), 0);
        break;
      case TPlant::Fifo:
        ASSERT_EQ(::mkfifo(board.c_str(), 0600), 0);
        break;
      case TPlant::ShortFile:
        ASSERT_TRUE(QFile(QString::fromStdString(board)).open(QIODevice::WriteOnly));
        ASSERT_EQ(::truncate(board.c_str(), 3), 0);
        break;
    }
    auto session = SampleSession();
    symfoware::TLiveSession self;
    for (const symfoware::TLiveSession& live : symfoware::LiveSessions(sample.Folder()))
      if (live.Pid == ::getpid() && live.Sid > self.Sid) self = live;
    // Its looks are made and trusted before the request comes.
    EXPECT_EQ(testing_odbc::RunFailure(*session, "SELECT 1 FROM RDBII_SYSTEM.RDBII_SCHEMA"), "");
    EXPECT_EQ(testing_odbc::RunFailure(*session, "SELECT 2 FROM RDBII_SYSTEM.RDBII_SCHEMA"), "");
    ASSERT_TRUE(symfoware::RequestEnd(sample.Folder(), self));
    EXPECT_NE(testing_odbc::RunFailure(*session, "SELECT 3 FROM RDBII_SYSTEM.RDBII_SCHEMA").find(kEndedCode),
              std::string::npos);
    QFile read(QString::fromStdString(outside));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll().toStdString(), outsideText);
  }
  ::unlink(board.c_str());
}

}  // namespace
