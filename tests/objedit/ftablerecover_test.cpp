// A table rebuild that the program, the tool or the server fails part-way
// loses nothing: killed after any statement of its stages or of its way
// back, the next logon names what is left and takes it back with the
// user's yes; a second stage whose commit fails goes back at once; a
// definition report cut short drops nothing or brings everything back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QStandardPaths>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "objedit/core/ftablecompile.h"
#include "app/core/ovrunner.h"
#include "objedit/core/rebuildrecord.h"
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
constexpr const char* kDataSource = "ORVTEST";
constexpr const char* kFinishedQuestion = "退避テーブルを削除しますか？";
constexpr const char* kFinishedNote = "テーブルの再作成は完了していました。退避テーブルを削除しました。";

// A statement that changed something: what a kill can follow.
bool Changing(const symfoware::TJournalEntry& e) {
  return e.Error.empty() && UpperCase(TrimBlanks(e.Statement)).rfind("SELECT", 0) != 0;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TableRecoveryTest : public TableRebuildTest {
 protected:
  ~TableRecoveryTest() override { symfoware::SetJournalHook({}); }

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

  // Opens S1.T, moves C3 up and compiles in a child process that SIGKILLs
  // itself right after the statement `killAfter` picks; `before` runs in
  // the child before the compile. Whether the child was killed.
  using TKillPoint = std::function<bool(const symfoware::TJournalEntry&)>;
  bool CompileInChild(const TKillPoint& killAfter, const std::function<void()>& before = {}) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
      auto* noPainting = new TNoPainting;
      qApp->installEventFilter(noPainting);
      TfrmObject* window = Relogon();
      TfrmTable* editor = Open(*window);
      if (!editor) ::_exit(1);
      MoveC3Up(*editor);
      if (before) before();
      symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
        if (killAfter(e)) ::kill(::getpid(), SIGKILL);
      });
      Compile(*editor);
      ::_exit(kCompiledWhole);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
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
      // A finished rebuild asks before its copy is dropped.
      const bool finished = Contains(question, kFinishedQuestion);
      EXPECT_EQ(boxes[1].rfind(finished ? kFinishedNote : kWentBack, 0), 0u) << what << "\n" << boxes[1];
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

// The definition report cut after 0, 3 and 12 lines at each report the
// compile reads: the compile stops before the drop, or goes back whole.
TEST_F(TableRecoveryTest, AReportCutShortDropsNothingOrBringsEverythingBack) {
  const std::string real = QStandardPaths::findExecutable("rdbprt").toStdString();
  ASSERT_FALSE(real.empty());
  const std::string bin = env.Path("cutbin");
  QDir().mkpath(QString::fromStdString(bin));
  {
    QFile script(QString::fromStdString(bin + "/rdbprt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "n=$(( $(cat \"$CUT_COUNT\" 2>/dev/null || echo 0) + 1 )); echo $n > \"$CUT_COUNT\"\n"
                 "if [ \"$n\" = \"$CUT_CALL\" ]; then \"$CUT_REAL\" \"$@\" | head -n \"$CUT_LINES\"; exit 0; fi\n"
                 "exec \"$CUT_REAL\" \"$@\"\n");
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const std::string count = env.Path("cutcount");
  setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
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

}  // namespace
}  // namespace testing_objedit
