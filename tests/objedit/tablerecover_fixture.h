// The fixture of the rebuild recovery tests: a rebuild killed, failed or
// stopped at any step, the next logon's question, and records written
// by hand.
#pragma once

#include <gtest/gtest.h>

#include <optional>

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

#include "app/core/ovrunner.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/core/rebuildrecord.h"
#include "objedit/fddlpreview.h"
#include "objedit/ftablecompile.h"
#include "platform/gui/qtdialogs.h"
#include "standin/symfoware/files/folder.h"
#include "tests/common/child_steps.h"
#include "tests/common/fork_helper.h"
#include "tests/objedit/tablerebuild_fixture.h"
#include "tests/platform/whenshown.h"

namespace testing_objedit {

inline constexpr int kCompiledWhole = 0;       // a child's status when nothing killed it

// A forked child has none of the threads that painting hands work to: its
// windows are never painted.
class TNoPainting : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest ||
           event->type() == QEvent::UpdateLater;
  }
};
inline constexpr int kManyRows = 20000;
inline constexpr std::chrono::milliseconds kLookEvery{50};  // how often a test looks for a box shown
inline constexpr const char* kDataSource = "ORVTEST";
inline constexpr uid_t kNobody = 65534;  // an account of another user
inline constexpr const char* kFinishedQuestion = "退避テーブルを削除しますか？";
inline constexpr const char* kFinishedNote = "退避テーブルを削除しました。";
inline constexpr const char* kRebuildDone = "テーブルの再作成は完了していました。";
inline constexpr const char* kWayBackDone = "テーブルは再作成前の状態に戻っていました。";

// A statement that changed something: what a kill can follow.
inline bool Changing(const symfoware::TJournalEntry& e) {
  return e.Error.empty() && UpperCase(TrimBlanks(e.Statement)).rfind("SELECT", 0) != 0 &&
         !TableHold(e.Statement);
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A rebuild record's mode, as the program writes it: the user's alone.
constexpr mode_t kRecordFileMode = 0600;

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
  // B (`window`), having settled A's rebuild without its definitions, was
  // told, as it asked and as it ended, that A's next start asks to make the
  // rest again; with `trigger` B makes the trigger again by hand. Then A,
  // of the work folder `own`, returns answering yes.
  TfrmObject* ReturnAfterASettleWithoutDefinitions(TfrmObject* window, const std::string& own, bool trigger) {
    EXPECT_EQ(BoxesWith("そのプログラムが次に起動した時に、記録から作り直すかどうかを確認します。"), 2u)
        << ::testing::PrintToString(Boxes());
    if (trigger) window->ExecSQL(kTriggerOnT);
    Disconnect(*window);
    AppOption.TempDir = own;
    return RelogonAnswering(IDYES);
  }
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
  // The stage hold made ready (held at `held`, let go by `go`), S1.T made
  // with everything, and the work folder kept under `saved` for each case
  // to start from; `before` the schema then.
  struct THoldReady {
    std::string held, go, saved;
    TSchemaState before;
  };
  bool ReadyHold(THoldReady& ready) {
    ready = {env.Path("held"), env.Path("go"), env.Path("saved"), {}};
    if (!HoldBetweenStages(ready.held)) return false;
    TfrmObject* window = LogonWithEverything();
    ready.before = Snapshot(*window);
    Disconnect(*window);
    CopyFolder(Folder(), ready.saved);
    return true;
  }
  // A case starts from the kept folder, no rebuild held yet.
  void StartFrom(const THoldReady& ready) {
    CopyFolder(ready.saved, Folder());
    QFile::remove(QString::fromStdString(ready.held));
    QFile::remove(QString::fromStdString(ready.go));
  }
  // The work folder kept as it stands, with its one record's bytes, which
  // a copy does not keep with their mode.
  struct TKeptFolder {
    std::string copy, record;
    QByteArray recordBytes;
  };
  TKeptFolder KeepFolder(const char* name) {
    TKeptFolder kept{env.Path(name), Records().at(0), {}};
    CopyFolder(Folder(), kept.copy);
    QFile file(QString::fromStdString(kept.record));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    kept.recordBytes = file.readAll();
    return kept;
  }
  // Puts the kept folder back, its record as the program wrote it.
  void PutBack(const TKeptFolder& kept) {
    CopyFolder(kept.copy, Folder());
    QFile file(QString::fromStdString(kept.record));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kept.recordBytes);
    file.close();
    ::chmod(kept.record.c_str(), kRecordFileMode);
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

  // S1.T opened as the user does, answering `answer` to its opening's
  // question when there is one, and closed again: whether it opened, and
  // editable, and the boxes the opening showed.
  struct TOpening {
    bool opened = false;
    bool editable = false;
    Lines boxes;
  };
  TOpening OpenAnswering(TfrmObject& window, std::optional<int> answer) {
    env.Dialogs().messages.clear();
    if (answer) env.Dialogs().QueueMessage(*answer);
    TfrmTable* editor = Open(window);
    if (answer) DropUnusedAnswers();
    TOpening opening{editor != nullptr, editor != nullptr && editor->grdColumn->isEnabled(), Boxes()};
    if (editor) editor->Discard();
    return opening;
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
    return Killed(status);
  }
  // The same without waiting: the child's id.
  // `after` runs in the child once the compile has ended.
  pid_t StartCompileInChild(const TKillPoint& killAfter, const std::function<void()>& before = {},
                            const std::function<void()>& after = {}, const TEdit& edit = {}) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(CompileHere(killAfter, before, after, edit));
    return child;
  }
  // The child's part of the two above: its exit status.
  int CompileHere(const TKillPoint& killAfter, const std::function<void()>& before = {},
                  const std::function<void()>& after = {}, const TEdit& edit = {}) {
    auto* noPainting = new TNoPainting;
    qApp->installEventFilter(noPainting);
    TfrmObject* window = Relogon();
    TfrmTable* editor = Open(*window);
    if (!editor) return 1;
    edit ? edit(*editor) : MoveC3Up(*editor);
    if (before) before();
    symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
      if (killAfter(e)) ::kill(::getpid(), SIGKILL);
    });
    Compile(*editor);
    if (after) after();
    return kCompiledWhole;
  }
  static bool Killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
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
  // The same, then a logon whose way back makes everything but cannot drop
  // the copy (its DROP keeps failing until the caller clears it).
  TfrmObject* WentBackButForTheCopy(TSchemaState& before, std::string& copy) {
    TfrmObject* window = StrandBetweenStages(before);
    copy = CopyOf(*window);
    EXPECT_FALSE(copy.empty());
    Disconnect(*window);
    symfoware::FailStatementsMatching("^DROP TABLE S1\\.T_", "JYP9999E injected", 0);
    return RelogonAnswering(IDYES);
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
  // Whether a DROP TABLE was run (failed or not) since the journal was cleared.
  static bool DropTableRan() {
    const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
    return std::any_of(journal.begin(), journal.end(),
                       [](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP TABLE"); });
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
    CloseWindow(*window);
  }
  // Closes a connection window as the user does, gone at once: the windows
  // of earlier kills do not pile up in every later child.
  static void CloseWindow(TfrmObject& window) {
    QWidget* frame = window.parentWidget() ? window.parentWidget() : &window;
    ASSERT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// Rewrites a rebuild record in place, with the program's mode.
inline void RewriteRecord(const std::string& path, const std::function<void(QJsonObject&)>& change) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  change(o);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QJsonDocument(o).toJson());
  file.close();
  ::chmod(path.c_str(), kRecordFileMode);
}

// Text as the server reads it: each run of blanks and line breaks one blank.
inline std::string Collapsed(const std::string& text) {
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

}  // namespace testing_objedit
