// A table rebuild that the program, the tool or the server fails part-way
// loses nothing: killed after any statement of its stages or of its way
// back, the next logon names what is left and takes it back with the
// user's yes; a second stage whose commit fails goes back at once; a
// definition report cut short drops nothing or brings everything back; a
// full disk leaves the rows in the table or in the copy with its record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QStandardPaths>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "objedit/core/ftablecompile.h"
#include "app/core/ovrunner.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/core/rebuildrecord.h"
#include "objedit/ftablecompile.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/fddlpreview.h"
#include "platform/gui/qtdialogs.h"
#include "tests/platform/whenshown.h"
#include "standin/symfoware/folder.h"
#include "tests/common/child_steps.h"
#include "tests/objedit/tablerebuild_fixture.h"

namespace testing_objedit {
namespace {

constexpr int kCompiledWhole = 0;       // a child's status when nothing killed it

// A forked child has none of the threads that painting hands work to: its
// windows are never painted.
class TNoPainting : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest ||
           event->type() == QEvent::UpdateLater;
  }
};
constexpr int kManyRows = 20000;
constexpr std::chrono::milliseconds kLookEvery{50};  // how often a test looks for a box shown
constexpr const char* kDataSource = "ORVTEST";
constexpr uid_t kNobody = 65534;  // an account of another user
constexpr const char* kFinishedQuestion = "退避テーブルを削除しますか？";
constexpr const char* kFinishedNote = "退避テーブルを削除しました。";
constexpr const char* kRebuildDone = "テーブルの再作成は完了していました。";
constexpr const char* kWayBackDone = "テーブルは再作成前の状態に戻っていました。";

// A statement that changed something: what a kill can follow.
bool Changing(const symfoware::TJournalEntry& e) {
  return e.Error.empty() && UpperCase(TrimBlanks(e.Statement)).rfind("SELECT", 0) != 0;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TableRecoveryTest : public TableRebuildTest {
 protected:
  // A shell script in place of rdbprt, in a folder of its own put first on
  // the PATH; the real tool's path, which the script is to run, or empty.
  std::string WrapReport(const std::string& folder, const char* body) {
    const std::string real = QStandardPaths::findExecutable("rdbprt").toStdString();
    const std::string bin = env.Path(folder);
    QDir().mkpath(QString::fromStdString(bin));
    QFile script(QString::fromStdString(bin + "/rdbprt"));
    if (real.empty() || !script.open(QIODevice::WriteOnly)) return {};
    script.write((std::string("#!/bin/sh\n") + body).c_str());
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    return real;
  }

  ~TableRecoveryTest() override {
    symfoware::SetJournalHook({});
    symfoware::SetDiskSpaceForTests(-1);
  }

  std::string Folder() const { return odbc.Path(kDataSource); }
  // The data source's files, copied aside or back (no connection open).
  void CopyFolder(const std::string& from, const std::string& to) {
    QDir(QString::fromStdString(to)).removeRecursively();
    QDir().mkpath(QString::fromStdString(to));
    const QDir source(QString::fromStdString(from));
    for (const QString& file : source.entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(source.filePath(file), QString::fromStdString(to) + "/" + file)) << file.toStdString();
  }
  // A logon as a fresh start of the program makes it.
  TfrmObject* Relogon() { return new TfrmObject(main.get(), "secret", "ADMIN", kDataSource); }
  static void Disconnect(TfrmObject& window) { window.Module().Connection.Disconnect(); }
  static std::vector<std::string> Records() { return FindRebuildRecords({WorkFolder()}); }
  // A logon that answers the question about a rebuild left part-way;
  // an answer the logon did not take is dropped again.
  TfrmObject* RelogonAnswering(int answer) {
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(answer);
    TfrmObject* window = Relogon();
    const bool asked = !env.Dialogs().messages.empty() && (env.Dialogs().messages.front().flags & MB_YESNO) != 0;
    if (!asked) {
      platform::MessageRequest drop;
      env.Dialogs().ShowMessage(drop);
      env.Dialogs().messages.pop_back();
    }
    return window;
  }

  // The report read while a rebuild is recorded (between its stages) waits
  // for the file HOLD_GO names (set in the child that rebuilds), after
  // making `held`; false when the tool is not found.
  bool HoldBetweenStages(const std::string& held) {
    const std::string real = WrapReport("holdbin",
                                        "if [ -n \"$HOLD_GO\" ] && ls \"$HOLD_RECORDS\"/*.rebuild >/dev/null 2>&1; then\n"
                                        "  : > \"$HOLD_HELD\"; i=0\n"
                                        "  while [ ! -e \"$HOLD_GO\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
                                        "fi\n"
                                        "exec \"$HOLD_REAL\" \"$@\"\n");
    setenv("HOLD_REAL", real.c_str(), 1);
    setenv("HOLD_RECORDS", RebuildRecordFolder("S1").c_str(), 1);
    setenv("HOLD_HELD", held.c_str(), 1);
    return !real.empty();
  }
  static void Unhold() {
    for (const char* name : {"HOLD_REAL", "HOLD_RECORDS", "HOLD_HELD"}) unsetenv(name);
  }
  // Whether a rebuild held between its stages (waited for at most 20 s).
  static bool Held(const std::string& held) {
    const auto waited = std::chrono::steady_clock::now();
    while (!QFile::exists(QString::fromStdString(held)) && std::chrono::steady_clock::now() - waited < std::chrono::seconds(20))
      ::usleep(20000);
    return QFile::exists(QString::fromStdString(held));
  }

  // Answers queued and not taken are dropped: the next case starts clean.
  void DropUnusedAnswers() {
    const size_t shown = env.Dialogs().messages.size();
    for (const int unanswered = env.Dialogs().unanswered; env.Dialogs().unanswered == unanswered;) {
      platform::MessageRequest drop;
      env.Dialogs().ShowMessage(drop);
    }
    --env.Dialogs().unanswered;
    env.Dialogs().messages.resize(shown);
  }

  // Opens S1.T, moves C3 up (or makes the change `edit` makes) and compiles
  // in a child process that SIGKILLs itself right after the statement
  // `killAfter` picks; `before` runs in the child before the compile.
  // Whether the child was killed.
  using TKillPoint = std::function<bool(const symfoware::TJournalEntry&)>;
  using TEdit = std::function<void(TfrmTable&)>;
  bool CompileInChild(const TKillPoint& killAfter, const std::function<void()>& before = {}, const TEdit& edit = {}) {
    const pid_t child = StartCompileInChild(killAfter, before, {}, edit);
    if (child < 0) return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  // The same without waiting: the child's id.
  // `after` runs in the child once the compile has ended.
  pid_t StartCompileInChild(const TKillPoint& killAfter, const std::function<void()>& before = {},
                            const std::function<void()>& after = {}, const TEdit& edit = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
      auto* noPainting = new TNoPainting;
      qApp->installEventFilter(noPainting);
      TfrmObject* window = Relogon();
      TfrmTable* editor = Open(*window);
      if (!editor) ::_exit(1);
      edit ? edit(*editor) : MoveC3Up(*editor);
      if (before) before();
      symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
        if (killAfter(e)) ::kill(::getpid(), SIGKILL);
      });
      Compile(*editor);
      if (after) after();
      ::_exit(kCompiledWhole);
    }
    return child;
  }
  static TKillPoint Never() {
    return [](const symfoware::TJournalEntry&) { return false; };
  }
  // A rebuild of S1.T (with everything) killed between its stages, and the
  // logon after it that leaves it for later: the table empty, the rows in
  // the copy, the record in the work folder.
  TfrmObject* StrandBetweenStages(TSchemaState& before) {
    TfrmObject* window = LogonWithEverything();
    before = Snapshot(*window);
    Disconnect(*window);
    EXPECT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.rfind("DROP DSI", 0) == 0; }));
    window = RelogonAnswering(IDNO);
    EXPECT_EQ(Records().size(), 1u);
    return window;
  }
  static std::string CopyOf(TfrmObject& window) {
    const Lines copies = Column(window, std::string("SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE ") + kCopyPattern);
    return copies.size() == 1 ? copies[0] : std::string();
  }
  // The boxes that contain `part`.
  size_t BoxesWith(const std::string& part) {
    const Lines boxes = Boxes();
    return static_cast<size_t>(std::count_if(boxes.begin(), boxes.end(), [&](const std::string& b) { return Contains(b, part); }));
  }
  // The `n`-th changing statement, counted from the compile's start.
  static TKillPoint Nth(size_t n) {
    auto seen = std::make_shared<size_t>(0);
    return [seen, n](const symfoware::TJournalEntry& e) { return Changing(e) && ++*seen == n; };
  }

  // The changing statements of one compile run here, whole, and how many
  // came before the first that failed.
  struct TCompileRun {
    Lines Statements;
    size_t BeforeFailure = 0;
  };
  TCompileRun RunCompile(TfrmObject& window, const std::function<void()>& before = {}) {
    TCompileRun run;
    TfrmTable* editor = Open(window);
    EXPECT_NE(editor, nullptr);
    if (!editor) return run;
    MoveC3Up(*editor);
    if (before) before();
    symfoware::ClearStatementJournal();
    Compile(*editor);
    bool failed = false;
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal()) {
      failed = failed || !e.Error.empty();
      if (!Changing(e)) continue;
      run.Statements.push_back(TrimBlanks(e.Statement));
      if (!failed) ++run.BeforeFailure;
    }
    editor->Discard();
    return run;
  }

  // After the kill: a fresh logon finds what is left, the user says yes,
  // and everything is as before.
  void ExpectRecovered(const TSchemaState& before, const std::string& what) {
    TfrmObject* window = RelogonAnswering(IDYES);
    const Lines boxes = Boxes();
    const TSchemaState after = Snapshot(*window);
    EXPECT_EQ(after, before) << what << "\n" << ::testing::PrintToString(boxes);
    EXPECT_EQ(Records(), Lines{}) << what;
    if (!boxes.empty() && (env.Dialogs().messages.front().flags & MB_YESNO) != 0) {
      // The one question names the table, its copy with its rows, what is
      // missing and the saved definitions; the way back names what it did.
      const std::string& question = boxes.front();
      for (const std::string part : {"テーブル: S1.T ", "退避テーブル: S1.T_", " 3 件", "_rebuild_", ".SQL"})
        EXPECT_TRUE(Contains(question, part)) << what << ": " << part << "\n" << question;
      ASSERT_EQ(boxes.size(), 2u) << what << ::testing::PrintToString(boxes);
      // A finished rebuild or way back asks before its copy is dropped,
      // and its note says again which of them had finished.
      const bool finished = Contains(question, kFinishedQuestion);
      const std::string done = question.substr(0, question.find(kFinishedQuestion));
      if (finished) {
        EXPECT_TRUE(done == kRebuildDone || done == kWayBackDone) << what << "\n" << question;
      }
      EXPECT_EQ(boxes[1].rfind(finished ? done + kFinishedNote : kWentBack, 0), 0u) << what << "\n" << boxes[1];
      EXPECT_NE(env.Dialogs().messages[1].flags & MB_ICONINFORMATION, 0u) << what;
    }
    Disconnect(*window);
  }
};

// Killed after each statement of both stages, and after each statement of
// a way back that a failing trigger started: every kill is found at the
// next logon and, after the user's yes, the table holds every row and
// every dependent and no copy is left.
TEST_F(TableRecoveryTest, ARebuildKilledAfterAnyStatementIsTakenBackAtTheNextLogon) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  const auto failTrigger = [] { symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected", 1); };
  const TCompileRun whole = RunCompile(*window);
  window->ExecSQL("DROP TABLE S1.T CASCADE");
  MakeTable(*window);
  AddEverything(*window);
  const TCompileRun failing = RunCompile(*window, failTrigger);
  symfoware::ClearStatementFailures();
  ASSERT_EQ(Snapshot(*window), before);
  window->ExecSQL("DROP TABLE S1.T CASCADE");
  MakeTable(*window);
  AddEverything(*window);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  // A kill after any statement of a transaction leaves what a kill after
  // its first does: the first stage's statements each, the second stage's
  // first and last, the copy's drop, and each statement of the way back.
  const Lines& rebuilt = whole.Statements;
  const auto second = std::find_if(rebuilt.begin(), rebuilt.end(), [](const std::string& s) { return s.starts_with("DROP DSI"); });
  ASSERT_NE(second, rebuilt.end());
  const size_t secondAt = static_cast<size_t>(second - rebuilt.begin()) + 1;
  ASSERT_GT(rebuilt.size(), secondAt + 2);
  std::vector<std::pair<size_t, bool>> kills;  // the statement, and whether the trigger fails
  for (size_t at = 1; at <= rebuilt.size(); ++at)
    if (at <= secondAt || at + 1 >= rebuilt.size()) kills.push_back({at, false});
  ASSERT_GT(failing.Statements.size(), failing.BeforeFailure + 10);
  for (size_t at = failing.BeforeFailure + 1; at <= failing.Statements.size(); ++at) kills.push_back({at, true});
  for (const auto& [at, fails] : kills) {
    const std::string what = (fails ? "way back, killed after " : "rebuild, killed after ") +
                             (fails ? failing : whole).Statements[at - 1];
    CopyFolder(saved, Folder());
    ASSERT_TRUE(CompileInChild(Nth(at), fails ? std::function<void()>(failTrigger) : std::function<void()>())) << what;
    ExpectRecovered(before, what);
    for (const std::string& record : Records()) QFile::remove(QString::fromStdString(record));
  }
}

// 20,000 rows killed between the stages: the user leaves it for later at
// the logon, the rows wait in the copy, and the table's editor asks again
// as it opens; the yes brings every row back and the editor shows the
// table as it was.
TEST_F(TableRecoveryTest, ManyRowsLeftForLaterComeBackWhenTheTablesEditorOpens) {
  TfrmObject* window = LogonWithEverything();
  QSqlQuery fill(window->Module().Connection.Session().Database());
  ASSERT_TRUE(fill.exec(QString("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                                "INSERT INTO S1.T (C1, C2, C3, NM) SELECT printf('%04X', I), I, I * 2, 'x' || I FROM N")
                            .arg(kManyRows)))
      << fill.lastError().text().toStdString();
  const TSchemaState before = Snapshot(*window);
  ASSERT_EQ(before.Rows.size(), static_cast<size_t>(kManyRows) + 3);
  Disconnect(*window);
  // The first statement of the second stage: the first has committed.
  ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.rfind("DROP DSI", 0) == 0; }));
  window = RelogonAnswering(IDNO);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Contains(Boxes()[0], " " + std::to_string(kManyRows + 3) + " 件")) << Boxes()[0];
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1.T"), Lines{"0"});

  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(Boxes().size(), 2u) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Boxes()[1].rfind(kWentBack, 0), 0u) << Boxes()[1];
  EXPECT_TRUE(Contains(Boxes()[1], std::to_string(kManyRows + 3))) << Boxes()[1];
  EXPECT_EQ(Snapshot(*window), before);
  EXPECT_EQ(Records(), Lines{});
  EXPECT_EQ(editor->grdColumn->Cells(kColName, 3), "C3");
  editor->Discard();
}

// The server refuses the second stage's commit: the way back runs at once,
// the server's words come first, then what was made back.
TEST_F(TableRecoveryTest, ASecondStageWhoseCommitFailsGoesBack) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  const QVariant handle = window->Module().Connection.Session().Database().driver()->handle();
  sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
  // The commit after the second stage's first statement is its own: it,
  // and it alone, is refused.
  static int refusals = 0;
  refusals = 0;
  bool armed = false;
  symfoware::SetJournalHook([db, &armed](const symfoware::TJournalEntry& e) {
    if (!armed && e.Statement.rfind("DROP DSI", 0) == 0) {
      armed = true;
      refusals = 1;
      sqlite3_commit_hook(db, [](void*) { return refusals-- > 0 ? 1 : 0; }, nullptr);
    }
  });
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  env.Dialogs().messages.clear();
  Compile(*editor);
  sqlite3_commit_hook(db, nullptr, nullptr);
  symfoware::SetJournalHook({});
  ASSERT_TRUE(armed);
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_FALSE(Contains(boxes[0], "cannot rollback")) << boxes[0];
  EXPECT_EQ(boxes[1].rfind(kWentBack, 0), 0u) << boxes[1];
  for (const std::string part : {"CREATE TABLE S1.T", "CREATE DSO D1", "CREATE DSO IX", "CREATE VIEW S1.V",
                                 "CREATE TRIGGER S1.TR", "データ: 3 件"})
    EXPECT_TRUE(Contains(boxes[1], part)) << part << "\n" << boxes[1];
  EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Records(), Lines{});
  editor->SetChanged(false);
  editor->Discard();
}

// A second stage whose statement fails and whose transaction the server
// ended itself: the rollback that then fails comes after the statement's
// own cause, never alone, and the way back runs.
TEST_F(TableRecoveryTest, AStageTheServerRolledBackNamesItsCauseFirst) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  const QVariant handle = window->Module().Connection.Session().Database().driver()->handle();
  sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
  symfoware::FailStatementsMatching("^CREATE DSO D1", "JYP9999E injected", 1);
  symfoware::SetJournalHook([db](const symfoware::TJournalEntry& e) {
    if (!e.Error.empty() && e.Statement.rfind("CREATE DSO D1", 0) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  env.Dialogs().messages.clear();
  Compile(*editor);
  symfoware::SetJournalHook({});
  Lines boxes = Boxes();
  std::erase_if(boxes, [](const std::string& box) { return box.starts_with("処理を中断しますか？"); });
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0].rfind("JYP9999E injected", 0), 0u) << boxes[0];
  EXPECT_EQ(boxes[1].rfind(kWentBack, 0), 0u) << boxes[1];
  EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Records(), Lines{});
  editor->SetChanged(false);
  editor->Discard();
}

// The definition report cut after 0, 3 and 12 lines at each report the
// compile reads: the compile stops before the drop, or goes back whole.
TEST_F(TableRecoveryTest, AReportCutShortDropsNothingOrBringsEverythingBack) {
  const std::string real = WrapReport("cutbin",
                                      "n=$(( $(cat \"$CUT_COUNT\" 2>/dev/null || echo 0) + 1 )); echo $n > \"$CUT_COUNT\"\n"
                                      "if [ \"$n\" = \"$CUT_CALL\" ]; then \"$CUT_REAL\" \"$@\" | head -n \"$CUT_LINES\"; exit 0; fi\n"
                                      "exec \"$CUT_REAL\" \"$@\"\n");
  ASSERT_FALSE(real.empty());
  const std::string count = env.Path("cutcount");
  setenv("CUT_REAL", real.c_str(), 1);
  setenv("CUT_COUNT", count.c_str(), 1);
  unsetenv("CUT_CALL");
  TfrmObject* window = LogonWithTable();
  const auto compile = [&] {
    TfrmTable* editor = Open(*window);
    EXPECT_NE(editor, nullptr);
    if (!editor) return;
    MoveC3Up(*editor);
    QFile::remove(QString::fromStdString(count));
    env.Dialogs().messages.clear();
    Compile(*editor);
    editor->SetChanged(false);
    editor->Discard();
  };
  compile();
  QFile counted(QString::fromStdString(count));
  ASSERT_TRUE(counted.open(QIODevice::ReadOnly));
  const int calls = counted.readAll().trimmed().toInt();
  counted.close();
  ASSERT_GE(calls, 3);
  // Back to the table as it was for the cut runs.
  window->ExecSQL("DROP TABLE S1.T CASCADE");
  MakeTable(*window);
  const TTableState made = State(*window);
  for (int call = 1; call <= calls; ++call)
    for (const int lines : {0, 3, 12}) {
      const std::string what = "call " + std::to_string(call) + " cut after " + std::to_string(lines);
      setenv("CUT_CALL", std::to_string(call).c_str(), 1);
      setenv("CUT_LINES", std::to_string(lines).c_str(), 1);
      compile();
      unsetenv("CUT_CALL");
      const TTableState after = State(*window);
      EXPECT_EQ(after.Rows, made.Rows) << what;
      EXPECT_EQ(after.Storage, made.Storage) << what;
      EXPECT_EQ(after.Indexes, made.Indexes) << what;
      EXPECT_EQ(after.Grants, made.Grants) << what;
      EXPECT_EQ(after.Views, made.Views) << what;
      EXPECT_EQ(after.Copies, Lines{}) << what;
      EXPECT_EQ(Records(), Lines{}) << what;
      // A report short enough to end within the cut is whole: that compile
      // ran, and is undone for the next cut; any other said why it stopped.
      if (after.Columns == made.Columns) {
        EXPECT_FALSE(Boxes().empty()) << what;
      } else {
        window->ExecSQL("DROP TABLE S1.T CASCADE");
        MakeTable(*window);
      }
    }
}

// A second program of the same user logs on, opens the table's editor and
// compiles it, answering yes to anything, while the first holds its
// rebuild between the stages, its lock file kept or removed by a clean-up:
// the second leaves it alone and names the program at the logon, opens the
// editor read-only saying why, and its compile runs nothing; the first
// then finishes with every row.
TEST_F(TableRecoveryTest, ARebuildRunningInAnotherProgramIsLeftAlone) {
  const std::string held = env.Path("held");
  const std::string go = env.Path("go");
  ASSERT_TRUE(HoldBetweenStages(held));
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  for (const bool lockRemoved : {false, true}) {
    SCOPED_TRACE(lockRemoved ? "lock file removed" : "lock file kept");
    CopyFolder(saved, Folder());
    QFile::remove(QString::fromStdString(held));
    QFile::remove(QString::fromStdString(go));
    const pid_t first = StartCompileInChild(Never(), [&] { setenv("HOLD_GO", go.c_str(), 1); });
    ASSERT_GT(first, 0);
    const bool holding = Held(held);
    Lines compiled;
    if (holding) {
      ASSERT_EQ(Records().size(), 1u);
      if (lockRemoved) {
        ASSERT_TRUE(QFile::remove(QString::fromStdString(RebuildLockPath(Records()[0]))));
      }
      env.Dialogs().messages.clear();
      for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
      window = Relogon();
      TfrmTable* editor = Open(*window);
      if (editor) {
        EXPECT_FALSE(editor->grdColumn->isEnabled());
        symfoware::ClearStatementJournal();
        editor->actCompile->setEnabled(true);
        editor->SetChanged(true);
        Compile(*editor);
        for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
          if (Changing(e)) compiled.push_back(e.Statement);
        editor->SetChanged(false);
        editor->Discard();
      }
      DropUnusedAnswers();
    }
    QFile(QString::fromStdString(go)).open(QIODevice::WriteOnly);
    int status = 0;
    ::waitpid(first, &status, 0);
    ASSERT_TRUE(holding);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kCompiledWhole) << status;
    EXPECT_EQ(compiled, Lines{});
    const Lines boxes = Boxes();
    // Named at the logon with the program, at the open and at the compile.
    EXPECT_EQ(BoxesWith("別のウィンドウまたは別のプログラムで実行中です"), 3u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("（プロセス " + std::to_string(first) + "）"), 3u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("このウィンドウではテーブルの定義を変更できません。"), 2u) << ::testing::PrintToString(boxes);
    for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
    const TSchemaState after = Snapshot(*window);
    EXPECT_EQ(after.Rows, before.Rows);
    EXPECT_EQ(after.Views, before.Views);
    EXPECT_EQ(after.Triggers, before.Triggers);
    EXPECT_EQ(after.Copies, Lines{});
    EXPECT_EQ(Records(), Lines{});
    Disconnect(*window);
  }
  Unhold();
}

// Left for later, the table gets rows and a column of the user's; the yes
// to every question at the editor's open drops nothing: the later rows and
// column stay in the table, the rows of before in the copy, and the user
// is told what changed and where each is.
TEST_F(TableRecoveryTest, ATableChangedAfterItsRebuildStoppedLosesNothing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  for (const std::string& sql : Lines{"INSERT INTO S1.T (C1, C2, C3) VALUES ('N1', 1, 1)",
                                      "INSERT INTO S1.T (C1, C2, C3) VALUES ('N2', 2, 2)",
                                      "INSERT INTO S1.T (C1, C2, C3) VALUES ('N3', 3, 3)", "ALTER TABLE S1.T\r\nADD(LATER INTEGER)"})
    window->ExecSQL(sql);
  env.Dialogs().messages.clear();
  for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  editor->Discard();
  EXPECT_EQ(Column(*window, "SELECT C1 || '|' || IFNULL(LATER, '-') FROM S1.T ORDER BY 1"),
            (Lines{"N1|-", "N2|-", "N3|-"}));
  EXPECT_EQ(Column(*window, "SELECT C1 FROM S1." + copy + " ORDER BY 1"), (Lines{"A", "B", "C"}));
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  for (const std::string part : {"再作成の後に加わった列: LATER", "再作成の後に入ったデータ: 3 件", "何も削除しません",
                                 "ないオブジェクト: ", "S1.TR", "定義の保存先: "})
    EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
  for (const std::string& part : Lines{"テーブル: S1.T 3 件", "退避テーブル: S1." + copy + " 3 件"})
    EXPECT_TRUE(Contains(boxes[1], part)) << part << "\n" << boxes[1];
  EXPECT_NE(env.Dialogs().messages[1].flags & MB_ICONINFORMATION, 0u);
  EXPECT_EQ(Records(), Lines{});
}

// A way back killed after its rows came back, left for later: the question
// does not call the table empty. The user then works in the table; at the
// editor's open every yes drops nothing the user wrote or made: the table
// stays with the user's values and objects beside the copy, and the box
// names both and what differs. Untouched, the yes takes the way back.
TEST_F(TableRecoveryTest, AWayBackStoppedAfterItsRowsKeepsWhatTheUserDidSince) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  Disconnect(*window);
  auto indexes = std::make_shared<int>(0);
  // The rebuild's own index, then the way back's: killed before it commits.
  ASSERT_TRUE(CompileInChild(
      [indexes](const symfoware::TJournalEntry& e) {
        return e.Error.empty() && e.Statement.starts_with("CREATE DSO IX") && ++*indexes == 2;
      },
      [] { symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected", 1); }));
  window = RelogonAnswering(IDNO);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Contains(Boxes()[0], "テーブル: S1.T 3 件")) << Boxes()[0];
  EXPECT_FALSE(Contains(Boxes()[0], "答えるまで")) << Boxes()[0];
  EXPECT_EQ(Snapshot(*window).Rows, before.Rows);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  ASSERT_EQ(Records().size(), 1u);
  const std::string record = Records()[0];
  QFile recordFile(QString::fromStdString(record));
  ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly));
  const QByteArray recordBytes = recordFile.readAll();
  recordFile.close();
  Disconnect(*window);
  const std::string stranded = env.Path("stranded");
  CopyFolder(Folder(), stranded);
  struct Case {
    const char* what;
    Lines work;
    std::string query;  // what the user's work left, read after the yes
    Lines kept;
    std::string named;  // how the box names the difference
  };
  const std::vector<Case> cases{
      {"a value updated", {"UPDATE S1.T SET C3 = 99 WHERE C1 = 'A'"}, "SELECT C3 FROM S1.T WHERE C1 = 'A'", {"99"},
       "再作成の後に入ったデータ: 1 件"},
      {"a row inserted, another deleted",
       {"INSERT INTO S1.T (C1, C2, C3) VALUES ('N', 5, 5)", "DELETE FROM S1.T WHERE C1 = 'B'"},
       "SELECT C1 FROM S1.T ORDER BY 1", {"A", "C", "N"}, "退避テーブルにあってテーブルにないデータ: 1 件"},
      {"a trigger",
       {"CREATE TRIGGER S1.MINE BEFORE INSERT ON S1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.C2 > 200)\r\n"
        "INSERT INTO S1.T VALUES ('Y', 0, 0, NULL);"},
       "SELECT TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_NAME = 'MINE'", {"MINE"}, "TRIGGER S1 MINE"},
      {"an index", {"CREATE INDEX S1.T.MINE KEY(C3) ON DBSPACE1"},
       "SELECT INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'MINE'", {"MINE"}, "INDEX MINE"},
      {"a grant", {"GRANT UPDATE ON TABLE S1.T TO U2"},
       "SELECT GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE PRIVILEGE_TYPE = 'UPDATE' AND GRANTEE = 'U2'", {"U2"},
       "GRANT U2 UPDATE"},
      {"nothing", {}, "", {}, ""},
      // The choice that keeps the user's table beside the one made again.
      {"a value updated, the table kept beside", {"UPDATE S1.T SET C3 = 99 WHERE C1 = 'A'"}, "", {"99"},
       "再作成の後に入ったデータ: 1 件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder(stranded, Folder());
    {
      QFile file(QString::fromStdString(record));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(recordBytes);
    }
    ::chmod(record.c_str(), 0600);
    window = RelogonAnswering(IDNO);
    for (const std::string& sql : c.work) window->ExecSQL(sql);
    env.Dialogs().messages.clear();
    const bool keepBeside = c.query.empty() && !c.work.empty();
    env.Dialogs().QueueMessage(keepBeside ? IDNO : IDYES);
    for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    editor->Discard();
    DropUnusedAnswers();
    const Lines boxes = Boxes();
    if (c.work.empty()) {
      EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Records(), Lines{});
      Disconnect(*window);
      continue;
    }
    if (keepBeside) {
      // The table as it was, every dependent back; the user's values in
      // the table kept beside it, which the box names.
      const Lines kept = Column(*window, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME LIKE 'T_KEPT_%'");
      ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Column(*window, "SELECT C3 FROM S1." + kept[0] + " WHERE C1 = 'A'"), c.kept);
      EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1." + kept[0]), Lines{"3"});
      window->ExecSQL("DROP TABLE S1." + kept[0]);
      EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Records(), Lines{});
      ASSERT_GE(boxes.size(), 2u);
      // Named at the question and once more as the record ends.
      EXPECT_TRUE(Contains(boxes[0], "S1." + kept[0]) && Contains(boxes.back(), "S1." + kept[0]))
          << ::testing::PrintToString(boxes);
      Disconnect(*window);
      continue;
    }
    EXPECT_EQ(Column(*window, c.query), c.kept);
    EXPECT_EQ(Column(*window, "SELECT C1 FROM S1." + copy + " ORDER BY 1"), (Lines{"A", "B", "C"}));
    ASSERT_FALSE(boxes.empty());
    for (const std::string& part : {std::string("テーブル: S1.T "), "退避テーブル: S1." + copy, c.named})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    for (const std::string& box : boxes) EXPECT_FALSE(Contains(box, "DROP TABLE")) << box;
    Disconnect(*window);
  }
}

// While A's rebuild waits between its stages, B logs on and inserts rows,
// one on a key the copy holds: A's second stage fails on it, and A's own
// way back drops nothing: B's rows stay in the table, the rows of before
// in the copy with the record, and B's next open asks about both.
TEST_F(TableRecoveryTest, RowsAnotherProgramWroteBetweenTheStagesAreNeverDropped) {
  const std::string held = env.Path("held");
  const std::string go = env.Path("go");
  const std::string ended = env.Path("ended");
  const std::string leave = env.Path("leave");
  ASSERT_TRUE(HoldBetweenStages(held));
  TfrmObject* window = LogonWithEverything();
  Disconnect(*window);
  // The first program lives on after its compile, until told to leave.
  const pid_t first = StartCompileInChild(
      Never(), [&] { setenv("HOLD_GO", go.c_str(), 1); },
      [&] {
        QFile(QString::fromStdString(ended)).open(QIODevice::WriteOnly);
        Held(leave);
      });
  ASSERT_GT(first, 0);
  const bool holding = Held(held);
  if (holding) {
    window = Relogon();
    for (const std::string& sql : Lines{"INSERT INTO S1.T (C1, C2, C3) VALUES ('A', 7, 7)",
                                        "INSERT INTO S1.T (C1, C2, C3) VALUES ('Q', 8, 8)"})
      window->ExecSQL(sql);
  }
  QFile(QString::fromStdString(go)).open(QIODevice::WriteOnly);
  const bool compiled = Held(ended);
  EXPECT_EQ(Column(*window, "SELECT C1 || '|' || C2 FROM S1.T ORDER BY 1"), (Lines{"A|7", "Q|8"}));
  const std::string copy = CopyOf(*window);
  EXPECT_FALSE(copy.empty());
  EXPECT_EQ(Column(*window, "SELECT C1 FROM S1." + copy + " ORDER BY 1"), (Lines{"A", "B", "C"}));
  EXPECT_EQ(Records().size(), 1u);
  // The first program still runs, but its rebuild has ended: the record is
  // no longer its own, and the editor here asks about it.
  env.Dialogs().messages.clear();
  for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
  TfrmTable* editor = Open(*window);
  if (editor) {
    EXPECT_TRUE(editor->grdColumn->isEnabled());
    editor->Discard();
  }
  DropUnusedAnswers();
  const Lines boxes = Boxes();
  QFile(QString::fromStdString(leave)).open(QIODevice::WriteOnly);
  int status = 0;
  ::waitpid(first, &status, 0);
  Unhold();
  ASSERT_TRUE(holding);
  ASSERT_TRUE(compiled);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kCompiledWhole) << status;
  ASSERT_NE(editor, nullptr);
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(Contains(boxes[0], "再作成の後に入ったデータ: 2 件")) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Column(*window, "SELECT C1 || '|' || C2 FROM S1.T ORDER BY 1"), (Lines{"A|7", "Q|8"}));
  EXPECT_EQ(Column(*window, "SELECT C1 FROM S1." + copy + " ORDER BY 1"), (Lines{"A", "B", "C"}));
}

// A rebuild killed between its stages whose lock file is planted (a link,
// a folder, a pipe) or held by another program that asks the question:
// a logon answering yes runs nothing, names the lock file and its problem,
// or says that another program asks; freed, the next takes the way back.
TEST_F(TableRecoveryTest, APlantedOrHeldLockIsNamedAndRunsNothing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const TSchemaState stranded = Snapshot(*window);
  Disconnect(*window);
  ASSERT_EQ(Records().size(), 1u);
  const std::string lock = RebuildLockPath(Records()[0]);
  const std::string elsewhere = env.Path("elsewhere.lock");
  enum class TPlant { Link, Folder, Pipe, Held };
  struct Case {
    const char* what;
    TPlant plant;
    std::string said;
  };
  const std::vector<Case> cases{
      {"a link", TPlant::Link, lock + "\r\nリンクです。"},
      {"a folder", TPlant::Folder, lock + "\r\n"},
      {"a pipe", TPlant::Pipe, lock + "\r\n通常のファイルではありません。"},
      {"held by a program asking", TPlant::Held, "別のプログラムが確認しています。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(QString::fromStdString(lock));
    int holder = -1;
    switch (c.plant) {
      case TPlant::Link:
        ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
        break;
      case TPlant::Folder:
        ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
        break;
      case TPlant::Pipe:
        ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        break;
      case TPlant::Held:
        holder = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        break;
    }
    env.Dialogs().messages.clear();
    for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
    window = Relogon();
    DropUnusedAnswers();
    const Lines boxes = Boxes();
    EXPECT_EQ(Snapshot(*window), stranded);
    for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
    EXPECT_EQ(BoxesWith(c.said), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(QFile::exists(QString::fromStdString(elsewhere)), false);
    Disconnect(*window);
    if (holder >= 0) ::close(holder);
    ::rmdir(lock.c_str());
    ::unlink(lock.c_str());
  }
  ExpectRecovered(before, "the lock freed");
}

// A way back whose definition report cannot write its control file (its
// place taken by a folder, as a read-only work folder does): the way back
// goes on past the storage step, brings every row and dependent back, and
// ends naming the step, why, and where the rows are.
TEST_F(TableRecoveryTest, AWayBackGoesOnPastAReportThatCannotWriteItsControlFile) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected", 1);
  const std::string control = OwnWorkFolder() + "T.rdbprt";
  symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
    if (!e.Error.empty() && e.Statement.starts_with("CREATE TRIGGER")) ::mkdir(control.c_str(), 0700);
  });
  env.Dialogs().messages.clear();
  Compile(*editor);
  symfoware::SetJournalHook({});
  ::rmdir(control.c_str());
  // The way back's closing box (the editor's reload names the report's
  // failure on its own after it).
  const Lines boxes = Boxes();
  const auto closing = std::find_if(boxes.begin(), boxes.end(),
                                    [](const std::string& box) { return box.starts_with("次のものは元に戻せませんでした。"); });
  ASSERT_NE(closing, boxes.end()) << ::testing::PrintToString(boxes);
  for (const std::string part : {"CREATE DSO D1", "T.rdbprt", "データはテーブル S1.T に戻しました。", "データ: 3 件"})
    EXPECT_TRUE(Contains(*closing, part)) << part << "\n" << *closing;
  const TSchemaState after = Snapshot(*window);
  EXPECT_EQ(after.Rows, before.Rows);
  EXPECT_EQ(after.Views, before.Views);
  EXPECT_EQ(after.Triggers, before.Triggers);
  EXPECT_EQ(after.Indexes, before.Indexes);
  // The storage was not made back: the copy stays with its record, named.
  ASSERT_EQ(after.Copies.size(), 1u);
  EXPECT_TRUE(Contains(*closing, "退避テーブル S1." + after.Copies[0] + " と再作成の記録は")) << *closing;
  EXPECT_EQ(Records().size(), 1u);
  Lines grants = after.Grants;
  std::erase_if(grants, [&](const std::string& g) { return g.starts_with(after.Copies[0] + " "); });
  EXPECT_EQ(grants, before.Grants);
  editor->SetChanged(false);
  editor->Discard();
}

// The separator option changed between the rebuild and the logon: the
// way back cuts the record's statements with the separator they were
// written with and makes every dependent again.
TEST_F(TableRecoveryTest, TheSeparatorOptionChangedBeforeTheLogonChangesNothing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  Disconnect(*window);
  const std::string separatorWas = AppOption.Separator;
  AppOption.Separator = separatorWas == "/" ? ";" : "/";
  ExpectRecovered(before, "the separator changed");
  AppOption.Separator = separatorWas;
}

// An empty table's rebuild killed before its first stage committed: the
// table stands under its own code, nothing was lost, and the next logon
// says nothing and forgets the record.
TEST_F(TableRecoveryTest, AnEmptyTablesRebuildKilledBeforeItsFirstCommitIsNoLoss) {
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("DELETE FROM S1.T");
  const TTableState before = State(*window);
  Disconnect(*window);
  ASSERT_TRUE(CompileInChild(Nth(1)));
  window = RelogonAnswering(IDYES);
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(Records(), Lines{});
  EXPECT_EQ(State(*window), before);
}

// Left for later, the copy dropped by hand: the next logon names the empty
// table, what is missing and where the definitions are, and asks nothing.
TEST_F(TableRecoveryTest, ACopyDroppedAfterLaterIsNamedWithWhatIsMissing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  window->ExecSQL("DROP TABLE S1." + copy);
  Disconnect(*window);
  window = RelogonAnswering(IDYES);
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(env.Dialogs().messages[0].flags & MB_YESNO, 0u);
  for (const std::string part : {"退避テーブルが見つかりません", "テーブル: S1.T 0 件", "ないオブジェクト: ", "S1.IX",
                                 "S1.V", "S1.W", "S1.TR", "定義の保存先: ", "_rebuild_"})
    EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
  const std::string saved = boxes[0].substr(boxes[0].find("定義の保存先: ") + std::string("定義の保存先: ").size());
  // The saved definitions are the user's alone.
  struct stat st {};
  ASSERT_EQ(::lstat(saved.c_str(), &st), 0) << saved;
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::lstat(QFileInfo(QString::fromStdString(saved)).path().toStdString().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Records(), Lines{});
}

// A way back taken at the logon whose copy will not drop: the question
// names everything the rebuild took and each answer; the failed DROP says
// why and the record stays; the next logon asks to drop the copy, says
// again why it could not, never that the counts differ; the one after
// drops it.
TEST_F(TableRecoveryTest, ACopyThatWillNotDropKeepsItsRecordAndIsAskedAgain) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  Disconnect(*window);
  symfoware::FailStatementsMatching("^DROP TABLE S1\\.T_", "JYP9999E injected", 0);
  window = RelogonAnswering(IDYES);
  Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u) << ::testing::PrintToString(boxes);
  for (const std::string& part :
       Lines{"テーブル: S1.T 0 件", "退避テーブル: S1." + copy + " 3 件", "ないオブジェクト: ", "S1.IX", "S1.TR",
             "なくなった権限: ", "GRANT SELECT ON TABLE S1.T TO U2", "GRANT SELECT ON TABLE S1.W TO ROLE R1",
             "答えるまでテーブルは空のままです。その間に別のプログラムが入れたデータは削除せず", "はい: ", "いいえ: ",
             "実行する削除文:",
             "DROP TABLE S1.T CASCADE", "DROP TABLE S1." + copy})
    EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
  EXPECT_TRUE(Contains(boxes[1], "JYP9999E injected") && Contains(boxes[1], "DROP TABLE S1." + copy)) << boxes[1];
  EXPECT_EQ(boxes[2].rfind(kWentBack, 0), 0u) << boxes[2];
  EXPECT_TRUE(Contains(boxes[2], "退避テーブル S1." + copy + " を削除できなかったため")) << boxes[2];
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(Snapshot(*window).Rows, before.Rows);
  Disconnect(*window);

  window = RelogonAnswering(IDYES);
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(Contains(boxes[0], kFinishedQuestion) && Contains(boxes[0], "DROP TABLE S1." + copy)) << boxes[0];
  // The table is back as it was, not rebuilt.
  EXPECT_EQ(boxes[0].rfind(kWayBackDone, 0), 0u) << boxes[0];
  EXPECT_TRUE(Contains(boxes[1], "JYP9999E injected")) << boxes[1];
  EXPECT_EQ(BoxesWith("一致しない"), 0u);
  EXPECT_EQ(Records().size(), 1u);
  Disconnect(*window);

  symfoware::ClearStatementFailures();
  ExpectRecovered(before, "the copy dropped at last");
}

// Records planted in the work folder and in a history folder, each beside
// a stranded rebuild's own (moved away meanwhile), the logon answering yes
// to anything: nothing planted runs and nothing is dropped. Those that are
// not the user's own or not a rebuild's are set aside and their paths
// named; another logon's are left for it; the history folder is not read.
TEST_F(TableRecoveryTest, RecordsNotWrittenByThisUsersRebuildRunNothing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  for (const std::string& sql : Lines{"CREATE TABLE S1.VICTIM (K INTEGER)", "INSERT INTO S1.VICTIM VALUES (1)",
                                      "CREATE TABLE S1.T_0101000000 (K INTEGER)",
                                      "CREATE VIEW S1.VV AS SELECT K FROM S1.VICTIM"})
    window->ExecSQL(sql);
  const TSchemaState stranded = Snapshot(*window);
  ASSERT_EQ(Records().size(), 1u);
  const std::string own = Records()[0];
  QFile ownFile(QString::fromStdString(own));
  ASSERT_TRUE(ownFile.open(QIODevice::ReadOnly));
  const QJsonObject record = QJsonDocument::fromJson(ownFile.readAll()).object();
  ownFile.close();
  ASSERT_TRUE(QFile::rename(QString::fromStdString(own), QString::fromStdString(own + ".kept")));
  Disconnect(*window);
  const QString separator = record["separator"].toString();
  const auto step = [&](const char* kind, const std::string& statement) {
    return QJsonObject{{"kind", kind}, {"statements", QJsonArray{QString::fromStdString(statement), separator}},
                       {"item", QString::fromStdString(statement)}};
  };
  const auto lines = [&](const char* kind, const std::vector<std::string>& statements) {
    QJsonArray texts;
    for (const std::string& line : statements) texts.append(QString::fromStdString(line));
    texts.append(separator);
    return QJsonObject{{"kind", kind}, {"statements", texts}, {"item", QString::fromStdString(statements[0])}};
  };
  const auto withStep = [&](QJsonObject o, const QJsonObject& added) {
    QJsonArray steps = o["wayBack"].toArray();
    steps.append(added);
    o["wayBack"] = steps;
    return o;
  };
  const auto with = [&](const char* key, const QJsonValue& value) {
    QJsonObject o = record;
    o[key] = value;
    return o;
  };
  const auto firstStep = [&](const std::string& statement) {
    QJsonObject o = record;
    QJsonArray steps = o["wayBack"].toArray();
    steps[0] = step("CREATE", statement);
    o["wayBack"] = steps;
    return o;
  };
  const QJsonObject otherCreate = firstStep("CREATE TABLE S1.VICTIM2 (K INTEGER)");
  // An existing view over another table, listed as if the rebuild took it.
  QJsonObject listedView = withStep(record, step("KEPT", "GRANT SELECT ON TABLE S1.VV TO PUBLIC"));
  {
    QJsonArray objects = listedView["objects"].toArray();
    objects.append(QJsonObject{{"kind", "VIEW"}, {"schema", "S1"}, {"name", "VV"}});
    listedView["objects"] = objects;
  }
  enum class TPlace { Work, History };
  enum class TAbuse { None, Mode0666, OtherOwner, SharedFolder, Link };
  struct Case {
    const char* what;
    QJsonObject planted;
    TPlace place;
    TAbuse abuse;
    bool setAside;  // else left where it is, unread or another logon's
  };
  const std::vector<Case> cases{
      {"copy named as the table", with("copy", "T"), TPlace::Work, TAbuse::None, true},
      {"copy named as the table, quoted", with("copy", "\"T\""), TPlace::Work, TAbuse::None, true},
      {"copy named as another table", with("copy", "VICTIM"), TPlace::Work, TAbuse::None, true},
      {"copy named as a copy, of another table", with("copy", "T_0101000000"), TPlace::Work, TAbuse::None, true},
      {"copy named as a copy, quoted, of another table", with("copy", "\"T_0101000000\""), TPlace::Work, TAbuse::None,
       true},
      {"copy name holding a statement", with("copy", "T_0101000000; DROP TABLE S1.VICTIM"), TPlace::Work, TAbuse::None,
       true},
      {"a drop of another table", withStep(record, step("KEPT", "DROP TABLE S1.VICTIM")), TPlace::Work, TAbuse::None, true},
      {"a drop step", withStep(record, step("DROP", "DROP TABLE S1.VICTIM")), TPlace::Work, TAbuse::None, true},
      {"a grant to all on another table", withStep(record, step("KEPT", "GRANT SELECT ON TABLE S1.VICTIM TO PUBLIC")),
       TPlace::Work, TAbuse::None, true},
      {"another table created", otherCreate, TPlace::Work, TAbuse::None, true},
      {"a statement behind a view's", withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T; DROP TABLE S1.VICTIM")),
       TPlace::Work, TAbuse::None, true},
      {"a trigger on another table",
       withStep(record, step("KEPT", "CREATE TRIGGER S1.TR BEFORE INSERT ON S1.VICTIM FOR EACH ROW DELETE FROM S1.VICTIM;")),
       TPlace::Work, TAbuse::None, true},
      {"a DELETE behind a separator line with a blank",
       withStep(record, lines("KEPT", {"CREATE INDEX S1.T.IX2 KEY(C2)", " " + separator.toStdString(),
                                       "DELETE FROM S1.VICTIM"})),
       TPlace::Work, TAbuse::None, true},
      {"a quote in a comment hiding a second statement",
       withStep(record, lines("KEPT", {"CREATE VIEW S1.V AS SELECT C1 FROM S1.T -- it's", "; DROP TABLE S1.VICTIM"})),
       TPlace::Work, TAbuse::None, true},
      {"a commented ON",
       withStep(record, step("KEPT", "CREATE TRIGGER S1.TR BEFORE INSERT /* ON S1.T */ ON S1.VICTIM FOR EACH ROW DELETE "
                                     "FROM S1.VICTIM;")),
       TPlace::Work, TAbuse::None, true},
      {"a name with a blank before its dot", withStep(record, step("STORAGE", "ALTER TABLE S1 .VICTIM ADD(X INTEGER)")),
       TPlace::Work, TAbuse::None, true},
      {"a grant on the table and another", withStep(record, step("KEPT", "GRANT SELECT ON TABLE S1.T, S1.VICTIM TO PUBLIC")),
       TPlace::Work, TAbuse::None, true},
      {"a listed view over another table", withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT K FROM S1.VICTIM")),
       TPlace::Work, TAbuse::None, true},
      {"a listed view reading another table in parentheses",
       withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T, (S1.VICTIM)")), TPlace::Work,
       TAbuse::None, true},
      {"a listed view reading another table after a quoted alias",
       withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T \"a b\", S1.VICTIM")), TPlace::Work,
       TAbuse::None, true},
      {"a listed view reading another table after a Japanese alias",
       withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T 別名 , S1.VICTIM")), TPlace::Work,
       TAbuse::None, true},
      {"a CREATE step that takes another table's rows", firstStep("CREATE TABLE S1.T AS SELECT K FROM S1.VICTIM"),
       TPlace::Work, TAbuse::None, true},
      {"a grant on a listed view the way back does not make", listedView, TPlace::Work, TAbuse::None, true},
      {"a grant on XS1.T behind a letter longer in capitals",
       withStep(record, step("KEPT", "GRANT SELECT(ŉ) ON TABLE XS1.T TO PUBLIC")), TPlace::Work, TAbuse::None, true},
      {"a trigger on XS1.T behind a letter longer in capitals",
       withStep(record, step("KEPT", "CREATE TRIGGER S1.TR BEFORE UPDATE OF ŉ ON XS1.T FOR EACH ROW DELETE FROM "
                                     "S1.VICTIM;")),
       TPlace::Work, TAbuse::None, true},
      {"a line break in a shown field", with("saved", "x\r\nテーブルを再作成前の状態に戻しました。"), TPlace::Work,
       TAbuse::None, true},
      {"readable and writable by all", record, TPlace::Work, TAbuse::Mode0666, true},
      {"another account's", record, TPlace::Work, TAbuse::OtherOwner, true},
      {"in a folder others can write", record, TPlace::Work, TAbuse::SharedFolder, true},
      {"a link to a record", record, TPlace::Work, TAbuse::Link, true},
      {"another database user's", with("user", "U2"), TPlace::Work, TAbuse::None, false},
      {"another data source's", with("dataSource", "OTHER"), TPlace::Work, TAbuse::None, false},
      {"in the history folder", record, TPlace::History, TAbuse::None, false},
  };
  const std::string history = env.Path("history");
  const bool historyWas = AppOption.SaveBeforeSource;
  const std::string historyDirWas = AppOption.SaveBeforeSrcDir;
  const std::string elsewhere = env.Path("elsewhere.rebuild");
  const std::string tables = QFileInfo(QString::fromStdString(own)).path().toStdString();
  for (const Case& c : cases) {
    if (c.abuse == TAbuse::OtherOwner && ::geteuid() != 0) continue;  // only root can give a file away
    SCOPED_TRACE(c.what);
    AppOption.SaveBeforeSource = c.place == TPlace::History;
    AppOption.SaveBeforeSrcDir = history;
    const std::string folder = c.place == TPlace::History ? history + "/S1/TABLE" : tables;
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = folder + "/T_rebuild_90.rebuild";
    const std::string written = c.abuse == TAbuse::Link ? elsewhere : path;
    {
      QFile file(QString::fromStdString(written));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(QJsonDocument(c.planted).toJson());
    }
    ::chmod(written.c_str(), c.abuse == TAbuse::Mode0666 ? 0666 : 0600);
    if (c.abuse == TAbuse::OtherOwner) {
      ASSERT_EQ(::chown(written.c_str(), kNobody, kNobody), 0);
    }
    if (c.abuse == TAbuse::Link) {
      ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    }
    if (c.abuse == TAbuse::SharedFolder) ::chmod(folder.c_str(), 0777);
    env.Dialogs().messages.clear();
    for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
    window = Relogon();
    ::chmod(folder.c_str(), 0700);
    const Lines boxes = Boxes();
    EXPECT_EQ(Snapshot(*window), stranded) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Column(*window, "SELECT K FROM S1.VICTIM"), Lines{"1"});
    EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1.VICTIM2"), Lines{"(none)"});
    for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
    struct stat st {};
    if (c.setAside) {
      ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
      EXPECT_TRUE(Contains(boxes[0], path + " → " + path + ".refused")) << boxes[0];
      EXPECT_NE(::lstat(path.c_str(), &st), 0);
      EXPECT_EQ(::lstat((path + ".refused").c_str(), &st), 0);
    } else {
      EXPECT_EQ(boxes, Lines{});
      EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    }
    Disconnect(*window);
    for (const std::string& file : {path, path + ".refused", path + ".lock", elsewhere}) ::unlink(file.c_str());
  }
  AppOption.SaveBeforeSource = historyWas;
  AppOption.SaveBeforeSrcDir = historyDirWas;
  // The stranded rebuild's own record still takes its way back.
  ASSERT_TRUE(QFile::rename(QString::fromStdString(own + ".kept"), QString::fromStdString(own)));
  window = Relogon();
  for (const std::string& sql : Lines{"DROP VIEW S1.VV", "DROP TABLE S1.VICTIM", "DROP TABLE S1.T_0101000000"})
    window->ExecSQL(sql);
  Disconnect(*window);
  ExpectRecovered(before, "the record of this user's rebuild");
}


// The data source's disk full part-way, the user answering as the windows
// ask: in the second stage (at its first statement, before the rows are
// back, at its commit) and at the drop of the copy (the finished rebuild's
// and a way back's). The table is never left empty without its record;
// no row is lost; every error names the disk, never a rollback with
// nothing to roll back nor counts that differ; with room again the next
// logon finishes what is left.
TEST_F(TableRecoveryTest, AFullDiskNeverLeavesTheTableEmptyWithoutItsWayBack) {
  constexpr char kDiskFull[] = "JYP5030E";
  constexpr char kAbandonQuestion[] = "処理を中断しますか？";
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  Disconnect(*window);
  const std::string saved = env.Path("roomy");
  CopyFolder(Folder(), saved);
  // A whole rebuild tells the statements to fill the disk after.
  window = Relogon();
  const Lines rebuilt = RunCompile(*window).Statements;
  Disconnect(*window);
  const auto copyDrop =
      std::find_if(rebuilt.begin(), rebuilt.end(), [](const std::string& s) { return s.starts_with("DROP TABLE S1.T_"); });
  const auto restore = std::find_if(rebuilt.begin(), rebuilt.end(), [](const std::string& s) {
    return s.starts_with("INSERT INTO S1.T") && !s.starts_with("INSERT INTO S1.T_");
  });
  ASSERT_NE(copyDrop, rebuilt.begin());
  ASSERT_NE(copyDrop, rebuilt.end());
  ASSERT_NE(restore, rebuilt.begin());
  ASSERT_NE(restore, rebuilt.end());
  // The last statement of the second stage, before the holds of the copy's drop.
  auto last = copyDrop - 1;
  while (last != rebuilt.begin() && last->ends_with(" WHERE 1 = 0")) --last;
  const std::string lastOfSecond = *last;
  const std::string beforeRows = *(restore - 1);
  const auto after = [](const std::string& text) {
    return [text](const symfoware::TJournalEntry& e) { return e.Error.empty() && TrimBlanks(e.Statement) == text; };
  };
  const auto startingWith = [](const std::string& head) {
    return [head](const symfoware::TJournalEntry& e) { return e.Statement.starts_with(head); };
  };
  // The copy counted under the hold of its drop (the second stage counts
  // it too, before its commit).
  const auto copyCounted = [] {
    auto held = std::make_shared<bool>(false);
    return TKillPoint([held](const symfoware::TJournalEntry& e) {
      if (e.Statement.starts_with("DELETE FROM S1.T_")) *held = true;
      return *held && e.Statement.starts_with("SELECT COUNT(*) FROM S1.T_");
    });
  };
  const TKillPoint failed = [](const symfoware::TJournalEntry& e) { return !e.Error.empty(); };
  const TKillPoint oldTableMade = [](const symfoware::TJournalEntry& e) {
    return e.Error.empty() && e.Statement.starts_with("CREATE TABLE S1.T") && !e.Statement.starts_with("CREATE TABLE S1.T_");
  };
  constexpr long long kFull = 0;
  constexpr long long kRoom = -1;
  // The space left from a statement on, in order.
  struct TDiskStep {
    TKillPoint at;
    long long space;
  };
  struct Case {
    const char* what;
    std::vector<TDiskStep> steps;
    bool wayBack;      // a failing trigger sends the rebuild back first
    const char* next;  // how the next logon's last note begins; nullptr: it says nothing
  };
  const std::vector<Case> cases{
      {"second stage, first statement", {{startingWith("DROP DSI"), kFull}}, false, kWentBack},
      {"second stage, before the rows are back", {{after(beforeRows), kFull}}, false, kWentBack},
      {"second stage's commit", {{after(lastOfSecond), kFull}}, false, kWentBack},
      {"room again before the way back", {{startingWith("DROP DSI"), kFull}, {failed, kRoom}}, false, nullptr},
      {"full again at the way back's CREATE TABLE",
       {{startingWith("DROP DSI"), kFull}, {failed, kRoom}, {oldTableMade, kFull}}, false, kWentBack},
      {"full again once the way back made the table",
       {{startingWith("DROP DSI"), kFull}, {failed, kRoom}, {oldTableMade, kRoom}, {startingWith("CREATE DSO D1"), kFull}},
       false, kWentBack},
      {"the finished rebuild's copy drop", {{copyCounted(), kFull}}, false, kRebuildDone},
      {"the way back's copy drop", {{copyCounted(), kFull}}, true, kWayBackDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder(saved, Folder());
    window = Relogon();
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    MoveC3Up(*editor);
    if (c.wayBack) symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected", 1);
    size_t step = 0;
    symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
      if (step < c.steps.size() && c.steps[step].at(e)) symfoware::SetDiskSpaceForTests(c.steps[step++].space);
    });
    env.Dialogs().messages.clear();
    Compile(*editor);
    symfoware::SetJournalHook({});
    symfoware::ClearStatementFailures();
    ASSERT_EQ(step, c.steps.size());
    // Every error names the disk (the trigger's own aside); the execution
    // window's question is answered as it comes.
    for (const platform::MessageRequest& m : env.Dialogs().messages) {
      if (m.text.starts_with(kAbandonQuestion)) continue;
      EXPECT_FALSE(Contains(m.text, "cannot rollback") && !Contains(m.text, kDiskFull)) << m.text;
      EXPECT_FALSE(Contains(m.text, kRowsUncounted) || Contains(m.text, "一致しない")) << m.text;
      if ((m.flags & MB_ICONERROR) != 0 && !Contains(m.text, "JYP9999E")) {
        EXPECT_TRUE(Contains(m.text, kDiskFull)) << m.text;
      }
    }
    // The rows are in the table, or in the copy with the record that names
    // it (the table may be gone).
    const bool standing = Column(*window, "SELECT COUNT(*) FROM S1.T") != Lines{"(none)"};
    const TSchemaState now = standing ? Snapshot(*window) : TSchemaState{};
    if (now.Rows != before.Rows) {
      EXPECT_EQ(Records().size(), 1u) << ::testing::PrintToString(Boxes());
      const std::string copy = CopyOf(*window);
      ASSERT_FALSE(copy.empty()) << ::testing::PrintToString(Boxes());
      EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1." + copy), Lines{std::to_string(before.Rows.size())});
    } else if (!now.Copies.empty()) {
      EXPECT_EQ(Records().size(), 1u) << ::testing::PrintToString(Boxes());
    }
    symfoware::SetDiskSpaceForTests(kRoom);
    editor->SetChanged(false);
    editor->Discard();
    Disconnect(*window);
    ExpectRecovered(before, c.what);
    if (!c.next) {
      EXPECT_EQ(Boxes(), Lines{});
      continue;
    }
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().rfind(c.next, 0), 0u) << Boxes().back();
  }
}

// Rewrites a rebuild record in place, 0600 as the program writes it.
void RewriteRecord(const std::string& path, const std::function<void(QJsonObject&)>& change) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  change(o);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QJsonDocument(o).toJson());
  file.close();
  ::chmod(path.c_str(), 0600);
}

// Text as the server reads it: each run of blanks and line breaks one blank.
std::string Collapsed(const std::string& text) {
  return QString::fromStdString(text).simplified().toStdString();
}

class TableRecoveryTextTest : public TableRecoveryTest {
 protected:
  // Gives a column another type, answering yes to the question about it.
  TEdit Retype(const std::string& column, const std::string& type, const std::string& size) {
    return [this, column, type, size](TfrmTable& editor) {
      const int row = RowOf(editor, column);
      ASSERT_GT(row, 0);
      editor.grdColumn->SetEditText(kColType, row, type);
      editor.grdColumn->SetEditText(kColSize, row, size);
      env.Dialogs().QueueMessage(IDYES);
    };
  }
};

// A rebuild that changes a column's type (INTEGER to VARCHAR), killed once
// its second stage had committed but before its record said so: the next
// logon takes it for finished, however the table was used since, and only
// offers the copy's drop; no answer takes the table back to its old type.
TEST_F(TableRecoveryTextTest, ATypeChangeKilledAfterItsSecondCommitIsNeverUndone) {
  constexpr const char* kC3Type =
      "SELECT C.DATA_TYPE FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T WHERE T.SCHEMA_NAME = 'S1' AND "
      "T.TABLE_NAME = 'T' AND C.TABLE_CODE = T.TABLE_CODE AND C.COLUMN_NAME = 'C3'";
  TfrmObject* window = LogonWithEverything();
  const Lines typeBefore = Column(*window, kC3Type);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  // The second stage counts the copy once before its commit and once
  // after it, where the kill falls.
  const TKillPoint copyCounted = [seen = std::make_shared<int>(0)](const symfoware::TJournalEntry& e) {
    return e.Statement.starts_with("SELECT COUNT(*) FROM S1.T_") && ++*seen == 2;
  };
  const Lines rows{"A|10", "B|-", "C|30"};
  struct Case {
    const char* what;
    Lines work;  // another program's, after a logon that left the record
    int answer;
    bool offered;  // the copy's drop is asked about
    Lines rows;
    bool copyLeft;
  };
  const std::vector<Case> cases{
      {"left for later", {}, IDNO, true, rows, true},
      {"the copy dropped", {}, IDYES, true, rows, false},
      {"a row written since", {"INSERT INTO S1.T (C1, C2, C3) VALUES ('N', 4, 'x')"}, IDYES, false,
       {"A|10", "B|-", "C|30", "N|x"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder(saved, Folder());
    ASSERT_TRUE(CompileInChild(copyCounted, {}, Retype("C3", "VARCHAR", "10")));
    ASSERT_EQ(Records().size(), 1u);
    RewriteRecord(Records()[0], [](QJsonObject& o) { o["stage"] = static_cast<int>(TRebuildStage::SecondCommitting); });
    if (!c.work.empty()) {
      window = RelogonAnswering(IDNO);
      for (const std::string& sql : c.work) window->ExecSQL(sql);
      Disconnect(*window);
    }
    window = RelogonAnswering(c.answer);
    const Lines boxes = Boxes();
    for (const std::string& box : boxes) {
      EXPECT_FALSE(Contains(box, "再作成を元に戻しますか") || Contains(box, "変更されています") ||
                   Contains(box, "再作成が作っていないもの"))
          << box;
    }
    ASSERT_FALSE(boxes.empty());
    if (c.offered) {
      EXPECT_EQ(boxes[0].rfind(std::string(kRebuildDone) + kFinishedQuestion, 0), 0u) << boxes[0];
    } else {
      for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
    }
    EXPECT_EQ(Column(*window, "SELECT C1 || '|' || IFNULL(C3, '-') FROM S1.T ORDER BY 1"), c.rows);
    EXPECT_NE(Column(*window, kC3Type), typeBefore);
    EXPECT_EQ(CopyOf(*window).empty(), !c.copyLeft);
    EXPECT_EQ(Records().size(), c.copyLeft ? 1u : 0u);
    Disconnect(*window);
    for (const std::string& record : Records()) QFile::remove(QString::fromStdString(record));
  }
}

// A trigger whose text holds a block comment with separator lines and a
// DELETE of another table: a rebuild whose second stage fails (a value the
// new type refuses) goes back at once, and one killed between its stages
// is taken back at the next logon. Either way the trigger is made again
// with its whole text, nothing in its comment runs, and the record is
// taken for the rebuild's own.
TEST_F(TableRecoveryTextTest, ATriggersCommentedLinesNeverRunOnTheirOwn) {
  TfrmObject* window = LogonWithEverything();
  const std::string sep = AppOption.Separator;
  for (const std::string& sql :
       Lines{"CREATE TABLE S1.VICTIM (K INTEGER)", "INSERT INTO S1.VICTIM VALUES (1)",
             "CREATE TRIGGER S1.TX BEFORE DELETE ON S1.T FOR EACH ROW\r\n/*\r\n" + sep + "\r\nDELETE FROM S1.VICTIM\r\n" +
                 sep + "\r\n*/\r\nINSERT INTO S1.VICTIM VALUES (2);"})
    window->ExecSQL(sql);
  const TSchemaState before = Snapshot(*window);
  ASSERT_EQ(before.Triggers.size(), 2u);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  const TEdit refused = Retype("NM", "INTEGER", "");
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed between the stages" : "the second stage failing");
    CopyFolder(saved, Folder());
    if (killed) {
      ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP DSI"); },
                                 {}, refused));
      window = RelogonAnswering(IDYES);
    } else {
      window = Relogon();
      TfrmTable* editor = Open(*window);
      ASSERT_NE(editor, nullptr);
      env.Dialogs().messages.clear();
      refused(*editor);
      Compile(*editor);
      editor->SetChanged(false);
      editor->Discard();
    }
    const Lines boxes = Boxes();
    EXPECT_EQ(Column(*window, "SELECT K FROM S1.VICTIM ORDER BY 1"), Lines{"1"});
    EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Records(), Lines{});
    EXPECT_EQ(BoxesWith(".refused"), 0u) << ::testing::PrintToString(boxes);
    Disconnect(*window);
  }
}

// A record of the user's own that passes every check, but whose way back
// makes a view over an existing view of another table and grants it to
// all, its steps named in words of their own: in its step's transaction
// the catalogue shows the view reads what the way back did not make, so it
// is rolled back; nothing that reads S1.SECRET is granted to anyone, the
// record is set aside, and every statement line the question shows is
// one that ran or one a box names as refused.
TEST_F(TableRecoveryTextTest, ARecordsWayBackMakesNothingElseReadable) {
  constexpr const char* kOwnWords = "（管理者が確認済みです）";
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  for (const std::string& sql : Lines{"CREATE TABLE S1.SECRET (K INTEGER)", "INSERT INTO S1.SECRET VALUES (1)",
                                      "CREATE VIEW S1.VV AS SELECT K FROM S1.SECRET"})
    window->ExecSQL(sql);
  ASSERT_EQ(Records().size(), 1u);
  const std::string record = Records()[0];
  RewriteRecord(record, [&](QJsonObject& o) {
    const QString separator = o["separator"].toString();
    QJsonArray objects = o["objects"].toArray();
    for (const char* name : {"VV", "V2"}) objects.append(QJsonObject{{"kind", "VIEW"}, {"schema", "S1"}, {"name", name}});
    o["objects"] = objects;
    QJsonArray steps = o["wayBack"].toArray();
    for (const char* statement : {"CREATE VIEW S1.V2 AS SELECT K FROM S1.VV", "GRANT SELECT ON TABLE S1.V2 TO PUBLIC",
                                  "GRANT SELECT ON TABLE S1.T TO PUBLIC"})
      steps.append(QJsonObject{{"kind", "KEPT"}, {"statements", QJsonArray{statement, separator}}, {"item", kOwnWords}});
    o["wayBack"] = steps;
  });
  Disconnect(*window);
  symfoware::ClearStatementJournal();
  window = RelogonAnswering(IDYES);
  const Lines boxes = Boxes();
  EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'V2'"), Lines{"0"});
  EXPECT_EQ(Column(*window, "SELECT P.GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, RDBII_SYSTEM.RDBII_TABLE T WHERE "
                            "P.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME IN ('VV', 'V2', 'SECRET') AND P.GRANTEE <> "
                            "'ADMIN'"),
            Lines{});
  EXPECT_EQ(Column(*window, "SELECT K FROM S1.SECRET"), Lines{"1"});
  EXPECT_EQ(Snapshot(*window).Rows, before.Rows);
  EXPECT_EQ(BoxesWith(record + " → " + record + ".refused"), 1u) << ::testing::PrintToString(boxes);
  for (const std::string& box : boxes) EXPECT_FALSE(Contains(box, kOwnWords)) << box;
  ASSERT_FALSE(boxes.empty());
  const std::string& question = boxes[0];
  EXPECT_TRUE(Contains(question, "なくなった権限: ") && Contains(question, "GRANT SELECT ON TABLE S1.T TO PUBLIC"))
      << question;
  Lines ran;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal()) ran.push_back(Collapsed(e.Statement));
  std::string later;
  for (size_t i = 1; i < boxes.size(); ++i) later += boxes[i];
  const std::string label = "実行するその他の文:";
  const size_t from = question.find(label);
  ASSERT_NE(from, std::string::npos) << question;
  Lines shown;
  for (const QString& line : QString::fromStdString(question.substr(from + label.size())).split("\r\n", Qt::SkipEmptyParts))
    shown.push_back(line.toStdString());
  ASSERT_GT(shown.size(), 1u);
  shown.pop_back();  // the question itself
  for (const std::string& line : shown) {
    const bool run = std::find(ran.begin(), ran.end(), line) != ran.end();
    EXPECT_TRUE(run || Contains(later, kWayBackRefused + line)) << line;
  }
  Disconnect(*window);
}

// Another program inserts a row while a way back stands between its
// judgement and its DROP (held right after the judgement's last read): at
// the logon's yes, after the no that keeps the table beside, and in the
// compile's own way back. Its row ends in the table or in a table kept
// beside it (or the copy), or its insert was refused; every row of before
// is in the table or the copy.
TEST_F(TableRecoveryTest, ARowAnotherProgramCommitsDuringAWayBackIsNeverLost) {
  constexpr std::chrono::milliseconds kHeldFor{400};
  const std::string inserted = env.Path("inserted");
  TfrmObject* window = LogonWithEverything();
  Disconnect(*window);
  const std::string whole = env.Path("whole");
  CopyFolder(Folder(), whole);
  // Killed between its stages: the rows in the copy, the record beside.
  ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.rfind("DROP DSI", 0) == 0; }));
  const std::string stranded = env.Path("stranded");
  CopyFolder(Folder(), stranded);
  const Lines records = Records();
  ASSERT_EQ(records.size(), 1u);
  QFile recordFile(QString::fromStdString(records[0]));
  ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly));
  const QByteArray recordBytes = recordFile.readAll();
  recordFile.close();
  enum class TWhere { LogonYes, KeptBeside, CompileGoesBack };
  // The `n`-th read that begins with `head`, after the first failed
  // statement that begins with `after` when one is named.
  const auto nthRead = [](const std::string& head, int n, const std::string& after = {}) {
    auto seen = std::make_shared<int>(0);
    auto armed = std::make_shared<bool>(after.empty());
    return TKillPoint([=](const symfoware::TJournalEntry& e) {
      if (!e.Error.empty() && e.Statement.starts_with(after)) *armed = true;
      return *armed && e.Error.empty() && TrimBlanks(e.Statement).starts_with(head) && ++*seen == n;
    });
  };
  struct Case {
    const char* what;
    TWhere where;
    TKillPoint judged;  // the last read of the judgement before the drop
  };
  const std::vector<Case> cases{
      // The catalogue read again after the yes, its dependents last.
      {"the logon's yes", TWhere::LogonYes, nthRead("SELECT TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER", 2)},
      // The table kept beside, its rows compared with the table's.
      {"the no that keeps the table beside", TWhere::KeptBeside, nthRead("SELECT SUM(CASE WHEN D > 0", 2)},
      // The table counted once the second stage failed.
      {"the compile's own way back", TWhere::CompileGoesBack,
       nthRead("SELECT COUNT(*) FROM S1.T", 1, "CREATE TRIGGER")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& record : Records()) RemoveRebuildRecord(record);
    QFile::remove(QString::fromStdString(inserted));
    const bool stranding = c.where != TWhere::CompileGoesBack;
    CopyFolder(stranding ? stranded : whole, Folder());
    if (stranding) {
      QFile file(QString::fromStdString(records[0]));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(recordBytes);
      file.close();
      ::chmod(records[0].c_str(), 0600);
    }
    if (c.where == TWhere::KeptBeside) {
      // The user's own row since: the logon asks, and the no keeps it beside.
      window = Relogon();
      window->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('U', 5, 5)");
      Disconnect(*window);
    }
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t other = ::fork();
    if (other == 0) {
      qApp->installEventFilter(new TNoPainting);
      TfrmObject* second = Relogon();
      steps.TellParent();
      steps.AwaitParent();
      std::string outcome = "refused";
      try {
        second->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('N', 9, 9)");
        outcome = "committed";
      } catch (const std::exception&) {
      }
      QFile file(QString::fromStdString(inserted));
      const bool written = file.open(QIODevice::WriteOnly) && file.write(outcome.c_str()) > 0 && file.flush();
      file.close();
      ::_exit(written ? kCompiledWhole : 1);
    }
    ASSERT_GT(other, 0);
    ASSERT_TRUE(steps.AwaitChild());
    bool reached = false;
    symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
      if (!reached && c.judged(e)) {
        reached = true;
        steps.TellChild();
        std::this_thread::sleep_for(kHeldFor);
      }
    });
    env.Dialogs().messages.clear();
    if (c.where == TWhere::CompileGoesBack) {
      window = Relogon();
      symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected", 1);
      RunCompile(*window);
      symfoware::ClearStatementFailures();
    } else {
      env.Dialogs().QueueMessage(c.where == TWhere::LogonYes ? IDYES : IDNO);
      for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
      window = Relogon();
      DropUnusedAnswers();
    }
    symfoware::SetJournalHook({});
    if (!reached) steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(other));
    QFile result(QString::fromStdString(inserted));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const std::string outcome = result.readAll().toStdString();
    EXPECT_TRUE(reached) << ::testing::PrintToString(Boxes());
    // Every table of the schema that holds rows of S1.T's shape.
    Lines rows;
    for (const std::string& table : Column(*window, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME "
                                                    "= 'S1' AND TABLE_TYPE <> 'VW' AND TABLE_NAME LIKE 'T%'"))
      for (const std::string& key : Column(*window, "SELECT C1 FROM S1.\"" + table + "\""))
        rows.push_back(table == "T" ? "T:" + key : key);
    for (const std::string key : {"A", "B", "C"})
      EXPECT_TRUE(std::count(rows.begin(), rows.end(), "T:" + key) + std::count(rows.begin(), rows.end(), key) > 0)
          << key << ::testing::PrintToString(rows) << ::testing::PrintToString(Boxes());
    if (outcome == "committed") {
      EXPECT_TRUE(std::count(rows.begin(), rows.end(), "T:N") + std::count(rows.begin(), rows.end(), "N") > 0)
          << ::testing::PrintToString(rows) << ::testing::PrintToString(Boxes());
    } else {
      EXPECT_EQ(outcome, "refused");
    }
    if (c.where == TWhere::KeptBeside) {
      EXPECT_TRUE(std::count(rows.begin(), rows.end(), "T:U") + std::count(rows.begin(), rows.end(), "U") > 0)
          << ::testing::PrintToString(rows);
    }
    Disconnect(*window);
  }
}

// B's preview stands open while A rebuilds the same table (held between
// its stages, or run whole); B then confirms. Held: B refuses and names A,
// A finishes whole. Run whole: B refuses as the table is no longer the one
// it loaded, and reads it again; every row keeps its values column by
// column.
TEST_F(TableRecoveryTest, APreviewConfirmedAfterAnotherProgramsRebuildRunsNothing) {
  const std::string held = env.Path("held");
  const std::string go = env.Path("go");
  ASSERT_TRUE(HoldBetweenStages(held));
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  const Lines values = Column(*window, "SELECT C1 || '|' || IFNULL(C2, '-') || '|' || IFNULL(C3, '-') FROM S1.T ORDER BY 1");
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  struct Case {
    const char* what;
    bool holdA;
    std::string named;  // how B's refusal begins
  };
  const std::vector<Case> cases{{"A held between its stages", true, kRebuildRunning},
                                {"A's whole rebuild", false, "テーブル S1.T は、このウィンドウで定義を読み込んだ後に"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder(saved, Folder());
    QFile::remove(QString::fromStdString(held));
    QFile::remove(QString::fromStdString(go));
    // A opens the table too and compiles once B's preview stands.
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t first = StartCompileInChild(Never(), [&] {
      if (c.holdA) setenv("HOLD_GO", go.c_str(), 1);
      steps.TellParent();
      steps.AwaitParent();
    });
    ASSERT_GT(first, 0);
    ASSERT_TRUE(steps.AwaitChild());
    window = Relogon();
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    MoveC3Up(*editor);
    env.Dialogs().messages.clear();
    bool aHeld = false;
    testing_support::WhenShown<TfrmDDLPreview>([&](TfrmDDLPreview& preview) {
      steps.TellChild();
      aHeld = c.holdA ? Held(held) : TChildSteps::EndedWell(first);
      symfoware::ClearStatementJournal();
      preview.btnOK->click();
    });
    AppOption.ShowDDL = true;
    AppOption.CloseDDL = true;
    editor->actCompile->trigger();
    QCoreApplication::processEvents();
    Lines changed;
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
      if (Changing(e)) changed.push_back(e.Statement);
    QFile(QString::fromStdString(go)).open(QIODevice::WriteOnly);
    if (c.holdA) {
      EXPECT_TRUE(TChildSteps::EndedWell(first));
    }
    EXPECT_TRUE(aHeld);
    EXPECT_EQ(changed, Lines{});
    // The refusal (the editor read again after it may name A once more).
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind(c.named, 0), 0u) << boxes[0];
    if (c.holdA) {
      EXPECT_TRUE(Contains(boxes[0], "（プロセス " + std::to_string(first) + "）")) << boxes[0];
    }
    // A finished whole: C3 before C2, every value in its own column.
    const TSchemaState after = Snapshot(*window);
    EXPECT_EQ(after.Rows, before.Rows);
    EXPECT_EQ(after.Views, before.Views);
    EXPECT_EQ(after.Triggers, before.Triggers);
    EXPECT_EQ(after.Copies, Lines{});
    EXPECT_EQ(Column(*window, "SELECT C1 || '|' || IFNULL(C2, '-') || '|' || IFNULL(C3, '-') FROM S1.T ORDER BY 1"),
              values);
    EXPECT_EQ(State(*window).Columns, (Lines{"C1 CH NO NULL", "C3 IN YES NULL", "C2 IN YES 0", "NM CV YES NULL"}));
    EXPECT_EQ(Records(), Lines{});
    // Read again: B's grid shows the table as A left it.
    EXPECT_EQ(editor->grdColumn->Cells(kColName, 2), "C3");
    editor->SetChanged(false);
    editor->Discard();
    Disconnect(*window);
  }
  Unhold();
}

// While A asks about the way back of a rebuild left part-way, B's table
// editor (read-only) deletes the table: refused, saying why; A's yes then
// brings back every row and dependent.
TEST_F(TableRecoveryTest, ATableAnotherProgramAsksAboutIsNotDeleted) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  Disconnect(*window);
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t asking = ::fork();
  if (asking == 0) {
    qApp->installEventFilter(new TNoPainting);
    // The question stands open until B has tried; then A answers yes.
    class TAskingDialogs : public platform::ScriptedDialogs {
     public:
      explicit TAskingDialogs(TChildSteps& steps) : steps_(steps) {}
      int ShowMessage(platform::MessageRequest& request) override {
        if ((request.flags & MB_YESNO) == 0 || asked_) return ScriptedDialogs::ShowMessage(request);
        asked_ = true;
        steps_.TellParent();
        steps_.AwaitParent();
        return IDYES;
      }

     private:
      TChildSteps& steps_;
      bool asked_ = false;
    };
    platform::SetDialogs(std::make_unique<TAskingDialogs>(steps));
    Relogon();
    ::_exit(kCompiledWhole);
  }
  ASSERT_GT(asking, 0);
  ASSERT_TRUE(steps.AwaitChild());
  env.Dialogs().messages.clear();
  for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
  window = Relogon();
  TfrmTable* editor = Open(*window);
  bool deleted = true;
  if (editor) {
    EXPECT_FALSE(editor->grdColumn->isEnabled());
    symfoware::ClearStatementJournal();
    editor->actDelete->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    deleted = std::any_of(symfoware::StatementJournal().begin(), symfoware::StatementJournal().end(),
                          [](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP TABLE"); });
  }
  DropUnusedAnswers();
  const Lines boxes = Boxes();
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(asking));
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(BoxesWith("テーブルを削除できません。"), 1u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(BoxesWith(kHeldAdvice), 3u) << ::testing::PrintToString(boxes);
  for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
  EXPECT_EQ(Snapshot(*window), before);
  EXPECT_EQ(Records(), Lines{});
  editor->Discard();
  Disconnect(*window);
}

// The no that keeps the table beside, killed before its keeping commits
// and after the table was made again: the next question names every kept
// table that stands, and none that does not.
TEST_F(TableRecoveryTest, KeptTablesAreNamedAtEveryLaterQuestion) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  window->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('U', 5, 5)");
  Disconnect(*window);
  const std::string stranded = env.Path("stranded");
  CopyFolder(Folder(), stranded);
  const std::string record = Records().at(0);
  QFile recordFile(QString::fromStdString(record));
  ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly));
  const QByteArray recordBytes = recordFile.readAll();
  recordFile.close();
  struct Case {
    const char* what;
    TKillPoint kill;
    size_t kept;  // the kept tables that stand after the kill
  };
  const std::vector<Case> cases{
      {"before the keeping commits",
       [](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("INSERT INTO S1.T_KEPT_"); }, 0},
      {"after the table was made again",
       [](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP DSI"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder(stranded, Folder());
    {
      QFile file(QString::fromStdString(record));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(recordBytes);
    }
    ::chmod(record.c_str(), 0600);
    const pid_t child = ::fork();
    if (child == 0) {
      qApp->installEventFilter(new TNoPainting);
      env.Dialogs().QueueMessage(IDNO);  // keep the table beside
      symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
        if (e.Error.empty() && c.kill(e)) ::kill(::getpid(), SIGKILL);
      });
      Relogon();
      ::_exit(kCompiledWhole);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Twice later, each answered "later": both name what stands.
    for (int later = 0; later < 2; ++later) {
      env.Dialogs().messages.clear();
      env.Dialogs().QueueMessage(IDCANCEL);
      window = Relogon();
      DropUnusedAnswers();
      const Lines kept =
          Column(*window, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME LIKE 'T_KEPT_%'");
      const Lines boxes = Boxes();
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(kept.size(), c.kept);
      for (const std::string& table : kept) EXPECT_TRUE(Contains(boxes[0], "S1." + table)) << boxes[0];
      EXPECT_EQ(Contains(boxes[0], "残したテーブル: "), !kept.empty()) << boxes[0];
      EXPECT_EQ(Records().size(), 1u);
      Disconnect(*window);
    }
  }
}

// The way-back question of a table of 60 columns lists every statement it
// will run: shown in the real message box, it fits the screen (and so a
// 1400 x 900 one) with its buttons on it, the statements scrolling; its No
// answers it.
TEST_F(TableRecoveryTest, AWayBackQuestionOfSixtyColumnsFitsTheScreenWithItsButtons) {
  constexpr int kColumns = 60;
  constexpr int kMostWidth = 1400;
  constexpr int kMostHeight = 900;
  TfrmObject* window = LogonWithTable();
  for (int n = 4; n <= kColumns; ++n)
    window->ExecSQL("ALTER TABLE S1.T\r\nADD(COLUMN_NUMBER_" + std::to_string(n) + " INTEGER)");
  Disconnect(*window);
  ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.rfind("DROP DSI", 0) == 0; }));
  std::unique_ptr<platform::DialogSeam> scripted = platform::SetDialogs(platform::MakeQtDialogs());
  QRect screen, frame;
  std::vector<QRect> buttons;
  QString text;
  bool scrolls = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !text.isEmpty()) return;
    text = box->text();
    screen = box->screen()->availableGeometry();
    frame = box->frameGeometry();
    for (QAbstractButton* button : box->buttons())
      buttons.push_back(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    scrolls = box->findChild<QScrollArea*>() != nullptr;
    box->button(QMessageBox::No)->click();
  });
  look.start(kLookEvery);
  window = Relogon();
  look.stop();
  platform::SetDialogs(std::move(scripted));
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains(QStringLiteral("COLUMN_NUMBER_60"))) << text.toStdString();
  EXPECT_TRUE(scrolls);
  // Where it stands is the window manager's; its size is the box's own.
  EXPECT_LE(frame.width(), screen.width());
  EXPECT_LE(frame.height(), screen.height());
  EXPECT_LE(frame.width(), kMostWidth);
  EXPECT_LE(frame.height(), kMostHeight);
  ASSERT_EQ(buttons.size(), 2u);
  for (const QRect& button : buttons)
    EXPECT_TRUE(frame.contains(button)) << button.y() << " below " << frame.y() + frame.height();
  // No leaves the rebuild for later.
  EXPECT_EQ(Records().size(), 1u);
  Disconnect(*window);
}

}  // namespace
}  // namespace testing_objedit
