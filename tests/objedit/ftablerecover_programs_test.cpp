// A rebuild beside a second program: its rebuild is left alone, the rows
// it writes during a stage or a way back are never lost, and a table it
// asks about is neither compiled nor deleted meanwhile.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include "app/core/ovlogonhook.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/session/standin.h"
#include "tests/objedit/tablerecover_fixture.h"
#include "tests/objedit/threeprograms_fixture.h"

namespace testing_objedit {
namespace {

// A second program of the same user logs on, opens the table's editor and
// compiles it, answering yes to anything, while the first holds its
// rebuild between the stages, its lock file kept or removed by a clean-up:
// the second leaves it alone and names the program at the logon, opens the
// editor read-only saying why, and its compile runs nothing; the first
// then finishes with every row.
TEST_F(TableRecoveryTest, ARebuildRunningInAnotherProgramIsLeftAlone) {
  THoldReady ready;
  ASSERT_TRUE(ReadyHold(ready));
  const std::string& held = ready.held;
  const std::string& go = ready.go;
  const TSchemaState& before = ready.before;
  TfrmObject* window = nullptr;
  for (const bool lockRemoved : {false, true}) {
    SCOPED_TRACE(lockRemoved ? "lock file removed" : "lock file kept");
    StartFrom(ready);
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
  EXPECT_EQ(KeysAndC2(*window), (Lines{"A|7", "Q|8"}));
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
  EXPECT_EQ(KeysAndC2(*window), (Lines{"A|7", "Q|8"}));
  EXPECT_EQ(Column(*window, "SELECT C1 FROM S1." + copy + " ORDER BY 1"), (Lines{"A", "B", "C"}));
}

// While A's rebuild waits between its stages, B writes a row in the empty
// table: A's second stage takes it in with the copy's rows, so A completes
// with every row of before, B's row and everything that hung on the
// table; S1.T then opens editable in both programs, with no record left.
TEST_F(TableRecoveryTest, ARowAnotherProgramWritesBetweenTheStagesIsTakenIn) {
  THoldReady ready;
  ASSERT_TRUE(ReadyHold(ready));
  StartFrom(ready);
  const pid_t first = StartCompileInChild(Never(), [&] { setenv("HOLD_GO", ready.go.c_str(), 1); });
  ASSERT_GT(first, 0);
  const bool holding = Held(ready.held);
  TfrmObject* window = Relogon();
  if (holding) window->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('W', 7, 8)");
  QFile(QString::fromStdString(ready.go)).open(QIODevice::WriteOnly);
  EXPECT_TRUE(TChildSteps::EndedWell(first));
  ASSERT_TRUE(holding);
  TSchemaState expected = ready.before;
  expected.Rows.push_back("C1=W|C2=7|C3=8|NM=NULL|");
  expected.ViewRows.push_back("W");
  EXPECT_EQ(Snapshot(*window), expected);
  EXPECT_EQ(Records(), Lines{});
  const TOpening opening = OpenAnswering(*window, std::nullopt);
  ASSERT_TRUE(opening.opened);
  EXPECT_TRUE(opening.editable);
  EXPECT_EQ(opening.boxes, Lines{});
  Unhold();
}

// A is killed between its stages and B writes a row in the empty table:
// A's next logon finds the table changed by rows alone and offers, on yes,
// to put them in the copy and go back. Every row of before and B's row are
// in the table, with everything that hung on it, and S1.T opens editable.
TEST_F(TableRecoveryTest, ARowWrittenAfterAKilledRebuildComesBackWithTheWayBack) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  window->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('W', 7, 8)");
  Disconnect(*window);
  window = RelogonAnswering(IDYES);
  const Lines boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  for (const std::string part : {"再作成が途中で止まった後に変更されています", "再作成の後に入ったデータ: 1 件",
                                 "はい: 今のテーブルのデータを両方にある列で退避テーブルに入れ"})
    EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
  TSchemaState expected = before;
  expected.Rows.push_back("C1=W|C2=7|C3=8|NM=NULL|");
  std::sort(expected.Rows.begin(), expected.Rows.end());
  expected.ViewRows.push_back("W");
  TSchemaState after = Snapshot(*window);
  std::sort(after.Rows.begin(), after.Rows.end());
  EXPECT_EQ(after, expected) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Records(), Lines{});
  env.Dialogs().messages.clear();
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->grdColumn->isEnabled());
  EXPECT_EQ(Boxes(), Lines{});
  editor->Discard();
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
  ASSERT_EQ(Records().size(), 1u);
  const TKeptFolder stranded = KeepFolder("stranded");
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
      {"the yes that keeps the table beside", TWhere::KeptBeside, nthRead("SELECT SUM(CASE WHEN D > 0", 2)},
      // The table counted once the second stage failed.
      {"the compile's own way back", TWhere::CompileGoesBack,
       nthRead("SELECT COUNT(*) FROM S1.T", 1, "CREATE TRIGGER")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& record : Records()) RemoveRebuildRecord(record);
    QFile::remove(QString::fromStdString(inserted));
    const bool stranding = c.where != TWhere::CompileGoesBack;
    if (stranding)
      PutBack(stranded);
    else
      CopyFolder(whole, Folder());
    if (c.where == TWhere::KeptBeside) {
      // The user's own row since: the logon asks, and the yes keeps it beside.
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
      // Yes goes back, whether the table stands as the rebuild left it or
      // is kept beside.
      env.Dialogs().QueueMessage(IDYES);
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
  const Lines values = RowsOf(*window, "T");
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
    EXPECT_EQ(RowsOf(*window, "T"), values);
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
    deleted = DropTableRan();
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

// The no that keeps the table beside (another program added a column as
// well as a row), killed before its keeping commits and after the table
// was made again: the next question names every kept table that stands,
// and none that does not.
TEST_F(TableRecoveryTest, KeptTablesAreNamedAtEveryLaterQuestion) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  window->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('U', 5, 5)");
  window->ExecSQL("ALTER TABLE S1.T ADD(X INTEGER)");
  Disconnect(*window);
  const TKeptFolder stranded = KeepFolder("stranded");
  struct Case {
    const char* what;
    TKillPoint kill;
    size_t kept;  // the kept tables that stand after the kill
  };
  const std::vector<Case> cases{
      {"before the keeping commits",
       [](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("INSERT INTO S1.T_KEPT_"); }, 0},
      // One hold makes the table again and its storage: killed there, it
      // leaves nothing kept.
      {"after the table was made again",
       [](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP DSI"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBack(stranded);
    const pid_t child = ::fork();
    if (child == 0) {
      qApp->installEventFilter(new TNoPainting);
      env.Dialogs().QueueMessage(IDYES);  // keep the table beside and go back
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


// A compile goes back beside another program that inserts, updates and
// deletes in S1.T every 150 ms, a few runs: the way back holds the table
// from its judgement to its last step, so after the next logon every
// dependent and the storage stand again (one that cannot be made is named,
// the rest made), and every row the other program committed is in S1.T or
// in a table kept beside it, with its last committed value. Beside a
// program that inserts into another table of the schema every 40 ms, the
// way back waits its turn and puts every row back, and each of the other
// program's rows committed stays.
TEST_F(TableRecoveryTest, AWayBackBesideAWriterHoldsTheTableToItsLastStep) {
  constexpr std::chrono::milliseconds kWriteEvery{150};
  constexpr std::chrono::milliseconds kOtherWriteEvery{40};
  constexpr std::chrono::milliseconds kWriting{1500};
  constexpr const char* kOtherTable = "S1.L";
  constexpr int kRuns = 1;
  constexpr const char* kLockWaitCode = "JYP5006E";
  struct Case {
    const char* what;
    const char* failing;  // what the server refuses: the second stage's, and again in the way back when always
    size_t times;         // 0: always
    const char* notMade;  // the dependent named as not made, none when every one is made
    bool otherTable;      // the writer inserts into another table of the schema, not into S1.T
  };
  const std::vector<Case> cases{{"every dependent made back", "^CREATE TRIGGER", 1, nullptr, false},
                                {"a view that cannot be made", "^CREATE VIEW S1.W", 0, "CREATE VIEW S1.W", false},
                                {"a writer of another table", "^CREATE TRIGGER", 1, nullptr, true}};
  TfrmObject* window = LogonWithEverything();
  window->ExecSQL(std::string("CREATE TABLE ") + kOtherTable + " (A INTEGER)");
  const TTableState before = State(*window);
  Disconnect(*window);
  const std::string whole = env.Path("whole");
  CopyFolder(Folder(), whole);
  const std::string written = env.Path("written");
  for (const Case& c : cases)
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(std::string(c.what) + " run " + std::to_string(run));
      for (const std::string& record : Records()) RemoveRebuildRecord(record);
      CopyFolder(whole, Folder());
      QFile::remove(QString::fromStdString(written));
      TChildSteps steps;
      ASSERT_TRUE(steps.Ready());
      const pid_t writer = ::fork();
      if (writer == 0) {
        qApp->installEventFilter(new TNoPainting);
        TfrmObject* second = Relogon();
        steps.TellParent();
        steps.AwaitParent();
        QFile file(QString::fromStdString(written));
        if (!file.open(QIODevice::WriteOnly)) ::_exit(1);
        // Each statement is committed by hand, so that what it changed is
        // read before its commit.
        AppOption.AutoCommit = false;
        TovSQLConnection& connection = second->Module().Connection;
        const auto end = std::chrono::steady_clock::now() + kWriting;
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
          const auto key = [](int n) { return "'W" + std::to_string(n) + "'"; };
          const std::vector<std::string> statements =
              c.otherTable ? std::vector<std::string>{std::string("INSERT INTO ") + kOtherTable + " VALUES (" +
                                                      std::to_string(i) + ")"}
                           : std::vector<std::string>{"INSERT INTO S1.T (C1, C2, C3) VALUES (" + key(i) + ", 1, 0)",
                                                      "UPDATE S1.T SET C3 = " + std::to_string(i) + " WHERE C1 = " + key(i - 1),
                                                      "DELETE FROM S1.T WHERE C1 = " + key(i - 2)};
          for (const std::string& sql : statements) {
            try {
              second->ExecSQL(sql);
              // Between a rebuild's stages S1.T is the new table, its rows
              // in the copy: an UPDATE there changes nothing.
              const bool changed = !sql.starts_with("UPDATE") ||
                                   Column(*second, "SELECT COUNT(*) FROM S1.T WHERE C1 = " + key(i - 1) +
                                                       " AND C3 = " + std::to_string(i)) == Lines{"1"};
              connection.CommitTrans();
              // Only what committed is written down.
              if (changed && (file.write((sql + "\n").c_str()) < 0 || !file.flush())) ::_exit(1);
            } catch (const std::exception&) {
              try {
                if (connection.InTransaction()) connection.RollbackTrans();
              } catch (const std::exception&) {
              }
            }
          }
          std::this_thread::sleep_for(c.otherTable ? kOtherWriteEvery : kWriteEvery);
        }
        file.close();
        ::_exit(kCompiledWhole);
      }
      ASSERT_GT(writer, 0);
      ASSERT_TRUE(steps.AwaitChild());
      window = Relogon();
      env.Dialogs().messages.clear();
      symfoware::FailStatementsMatching(c.failing, "JYP9999E injected", c.times);
      RunCompile(*window, [&] { steps.TellChild(); });
      EXPECT_TRUE(TChildSteps::EndedWell(writer));
      Disconnect(*window);
      const Lines compiled = Boxes();
      // The compile and its way back wait their turn beside the writer:
      // none gives up on a lock.
      for (const std::string& box : compiled) EXPECT_FALSE(Contains(box, kLockWaitCode)) << box;
      // A way back the writer kept from running is asked about at the next
      // logon: the table kept beside, then the way back.
      // A failure injected once that the compile never reached is not the
      // logon's.
      if (c.times != 0) symfoware::ClearStatementFailures();
      env.Dialogs().messages.clear();
      for (int i = 0; i < 4; ++i) env.Dialogs().QueueMessage(IDYES);
      window = Relogon();
      DropUnusedAnswers();
      symfoware::ClearStatementFailures();
      const Lines boxes = Boxes();
      const std::string shown = ::testing::PrintToString(compiled) + ::testing::PrintToString(boxes);
      const TTableState after = State(*window);
      EXPECT_EQ(after.Storage, before.Storage) << shown;
      EXPECT_EQ(after.Indexes, before.Indexes) << shown;
      EXPECT_EQ(after.Grants, before.Grants) << shown;
      // A compile the writer kept from committing its first stage left all
      // as it was; a way back that ran named the view it could not make,
      // and only it among the dependents, the rest made.
      const bool named = Contains(shown, kNotMadeBack) && c.notMade && Contains(shown, c.notMade);
      Lines views = before.Views;
      if (named) views.erase(std::find(views.begin(), views.end(), "W"));
      EXPECT_EQ(after.Views, views) << shown;
      EXPECT_EQ(Column(*window, "SELECT TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER"), Lines{"TR"}) << shown;
      // The writer's rows as its committed statements leave them, each
      // found in S1.T or a table beside it with its last value.
      std::map<std::string, std::string> rows;
      size_t otherRows = 0;
      QFile file(QString::fromStdString(written));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      for (const QByteArray& line : file.readAll().split('\n')) {
        const std::string sql = line.toStdString();
        if (Contains(sql, kOtherTable)) ++otherRows;
        const size_t quote = sql.find('\'');
        if (quote == std::string::npos) continue;
        const std::string key = sql.substr(quote + 1, sql.find('\'', quote + 1) - quote - 1);
        if (sql.starts_with("INSERT")) rows[key] = "0";
        else if (sql.starts_with("DELETE")) rows.erase(key);
        else if (rows.count(key)) rows[key] = sql.substr(sql.find('=') + 2, sql.find(" WHERE") - sql.find('=') - 2);
      }
      Lines found;
      for (const std::string& table : Column(*window, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE "
                                                      "SCHEMA_NAME = 'S1' AND TABLE_TYPE <> 'VW' AND TABLE_NAME LIKE 'T%'"))
        for (const std::string& row :
             Column(*window, "SELECT TRIM(C1) || '=' || CAST(C3 AS VARCHAR(20)) FROM S1.\"" + table + "\""))
          found.push_back(row);
      for (const auto& [key, value] : rows)
        EXPECT_NE(std::find(found.begin(), found.end(), key + "=" + value), found.end())
            << key << "=" << value << ::testing::PrintToString(found) << shown;
      EXPECT_EQ(Column(*window, std::string("SELECT COUNT(*) FROM ") + kOtherTable),
                Lines{std::to_string(otherRows)});
      // The writer wrote: the checks above are not of nothing.
      EXPECT_FALSE(rows.empty() && otherRows == 0);
      if (c.otherTable) {
        EXPECT_GT(otherRows, 0u);
        EXPECT_EQ(after.Rows, before.Rows) << shown;
      }
      Disconnect(*window);
    }
}


// A way back at the next logon while another program holds an uncommitted
// write in the table's schema: it waits its turn in a window that names
// that program; Esc stops the wait and nothing goes back (the next logon
// puts every row back), and a commit of the other program lets it finish.
// (The way back is one hold from its judgement to its last step: no other
// program writes between the table made again and its storage.)
TEST_F(TableRecoveryTest, AWayBackWaitsItsTurnShowingWhomItWaitsFor) {
  constexpr const char* kWaitWindow = "WaitTurnDialog";
  constexpr const char* kWaitStopped = "待つのをやめました";
  struct Case {
    const char* what;
    bool stop;  // Esc in the wait window; otherwise the other program commits
    // What the other program writes, uncommitted.
    const char* write = "INSERT INTO S1.L VALUES (1)";
  };
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  window->ExecSQL("CREATE TABLE S1.L (A INTEGER)");
  Disconnect(*window);
  const TKeptFolder stranded = KeepFolder("stranded");
  // Each try of the way back's hold ends at the server's wait; the window
  // shows between tries, so a short wait shows it as surely, and soon.
  symfoware::SetTableLockWaitForTests(static_cast<int>(kLookEvery.count()));
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  for (const Case& c : {Case{"Esc stops the wait", true}, Case{"the other program commits", false}}) {
    SCOPED_TRACE(c.what);
    PutBack(stranded);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t holder = ::fork();
    if (holder == 0) {
      auto session = symfoware::OpenStandinSession(kDataSource, "ADMIN", "secret");
      QSqlQuery write(session->Database());
      const std::string text = session->Rewrite(c.write);
      std::vector<QVariant> none;
      if (!session->Database().transaction() ||
          !(session->InterceptWritten(c.write, none) || session->Intercept(text) ||
            write.exec(QString::fromStdString(text))))
        ::_exit(1);
      if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(2);
      session->Committing();
      ::_exit(session->Database().commit() ? kCompiledWhole : 3);
    }
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(steps.AwaitChild());
    // Where the way back first met the wait.
    std::string waitedIn;
    symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
      if (waitedIn.empty() && Contains(e.Error, "JYP5006E")) waitedIn = e.Statement;
    });
    std::string waitText;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown->objectName() != kWaitWindow || !shown->isVisible() || !waitText.empty()) continue;
        waitText = shown->findChild<QLabel*>()->text().toStdString();
        if (c.stop) QTest::keyClick(shown, Qt::Key_Escape);
        else steps.TellChild();
      }
    });
    look.start(kLookEvery);
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(IDYES);
    window = Relogon();
    look.stop();
    symfoware::SetJournalHook({});
    // The hold keeps the table alone: the wait is met in a statement
    // after it, the first to use the schema's file.
    EXPECT_FALSE(waitedIn.empty());
    EXPECT_FALSE(waitedIn.starts_with("LOCK TABLE")) << waitedIn;
    DropUnusedAnswers();
    const std::string boxes = ::testing::PrintToString(Boxes());
    EXPECT_TRUE(Contains(waitText, "プロセスID " + std::to_string(holder))) << waitText;
    // Without a wait shown nothing told the other program to go on.
    if (c.stop || waitText.empty()) steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(holder));
    // The other program's table goes: the state compared is S1.T's.
    window->ExecSQL("DROP TABLE S1.L");
    if (c.stop) {
      EXPECT_EQ(BoxesWith(kWaitStopped), 1u) << boxes;
      EXPECT_EQ(Records().size(), 1u);
    } else {
      EXPECT_EQ(Snapshot(*window), before) << boxes;
      EXPECT_EQ(Records(), Lines{});
    }
    Disconnect(*window);
    // Stopped, the wait went back on nothing: the next logon's way back
    // puts every row back.
    if (c.stop) ExpectRecovered(before, c.what);
  }
}

// A way back that cannot make the table's storage (its CREATE DSO fails in
// the second stage and again in the way back) makes everything else, the
// trigger among it: the record stays, and every later question names the
// storage. Yes drops the copy, then asks whether to make what is missing
// from the record (cancel: later); the next logon asks that again, naming
// the trigger that goes and comes back around the rows; yes makes the
// storage under the rows with the trigger standing, and the record ends
// with everything as it was.
TEST_F(TableRecoveryTest, AStorageNotMadeBackIsNamedAtEveryLaterQuestion) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  symfoware::FailStatementsMatching("^CREATE DSO D1", "JYP9999E injected", 2);
  env.Dialogs().messages.clear();
  Compile(*editor);
  symfoware::ClearStatementFailures();
  editor->SetChanged(false);
  editor->Discard();
  EXPECT_GE(BoxesWith("CREATE DSO D1"), 1u) << ::testing::PrintToString(Boxes());
  ASSERT_EQ(Records().size(), 1u);
  Disconnect(*window);
  for (int later = 0; later < 2; ++later) {
    window = RelogonAnswering(IDNO);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(Contains(boxes[0], "作り直せなかったもの: CREATE DSO D1")) << boxes[0];
    EXPECT_EQ(Records().size(), 1u);
    Disconnect(*window);
  }
  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDCANCEL);
  window = Relogon();
  Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(Contains(boxes[0], "作り直せなかったもの: CREATE DSO D1")) << boxes[0];
  EXPECT_TRUE(Contains(boxes[0], "作り直せなかったものを記録から作り直すかどうかを確認します")) << boxes[0];
  EXPECT_TRUE(Contains(boxes[1], "退避テーブルを削除しました")) << boxes[1];
  EXPECT_TRUE(Contains(boxes[2], "ない格納構造: CREATE DSO D1")) << boxes[2];
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(Snapshot(*window).Copies, Lines{});
  Disconnect(*window);
  window = RelogonAnswering(IDYES);
  boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  for (const std::string part : {"ない格納構造: CREATE DSO D1", "作り直せなかったもの: CREATE DSO D1",
                                 "次のトリガを削除し、同じ定義と権限で作り直します: S1.TR"})
    EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
  EXPECT_EQ(BoxesWith("再作成の記録からないものを作り直し、記録を終えました。"), 1u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Records(), Lines{});
  EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
  Disconnect(*window);
}

}  // namespace
}  // namespace testing_objedit

namespace testing_objedit {
namespace {

// A, rebuilding S1.T of 20,000 rows and everything, is killed between its
// stages; C, a program of its own, writes a row in the empty S1.T; B, the
// same user in another work folder, opens S1.T and settles the rebuild
// either way from what the data source kept beside the copy, which no
// program may delete meanwhile. Every row and C's, the index, the views
// with their grant, the trigger, the grants to a user and a role, the
// comments and the storage stand; A's next logon finds nothing missing and
// asks nothing; S1.T opens editable in both. Definitions another user was
// granted a write on are not taken: B makes none of them, and A's next
// logon makes them all again from its record, on yes.
TEST_F(ThreeProgramsTest, ARebuildSettledByAnotherProgramBringsBackEveryRowAndDefinition) {
  const std::string saved = env.Path("saved");
  const TSchemaState before = ReadyManyRows(saved);
  ASSERT_EQ(before.Rows.size(), static_cast<size_t>(kManyRows) + 3);
  const std::string own = AppOption.TempDir;
  const std::string other = OtherFolder();
  struct Case {
    const char* what;
    int answer;
    const char* note;
    bool granted;  // U2 may write the kept definitions
  };
  constexpr const char* kBack = "テーブルを作り直し、退避テーブルのデータを戻しました。データ: 20004 件";
  for (const Case& c : {Case{"put back", IDYES, kBack, false},
                        Case{"finished", IDNO, "退避テーブルのデータを今のテーブルに入れ、再作成を終えました。データ: 20004 件", false},
                        Case{"put back, definitions granted to another user", IDYES, kBack, true}}) {
    SCOPED_TRACE(c.what);
    CopyFolder(saved, Folder());
    for (const std::string& record : Records()) RemoveRebuildRecord(record);
    ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP DSI"); }));
    ASSERT_EQ(Records().size(), 1u);
    ASSERT_TRUE(WriteInAnotherProgram());
    AppOption.TempDir = other;
    TfrmObject* window = Relogon();
    const std::string definitions = CopyOf(*window) + kDefinitionsSuffix;
    EXPECT_NE(TableDeleteHeldElsewhere(*window, "S1", definitions), "");
    if (c.granted) window->ExecSQL("GRANT INSERT ON TABLE S1." + definitions + " TO U2");
    const TOpening opening = OpenAnswering(*window, c.answer);
    const Lines& boxes = opening.boxes;
    ASSERT_TRUE(opening.opened);
    EXPECT_TRUE(opening.editable);
    ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
    for (const std::string part : {"再作成を終えずに終了しています", "テーブル: S1.T 1 件", " 20003 件",
                                   c.granted ? "そのプログラムの再作成の記録にしかない"
                                             : "データソースに残した再作成の定義から作り直します"})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    EXPECT_EQ(boxes[1].rfind(c.note, 0), 0u) << boxes[1];
    if (!c.granted) {
      EXPECT_EQ(Sorted(Snapshot(*window)), WithWrittenRow(before));
    }
    EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = '" + definitions + "'"),
              Lines{"0"});
    Disconnect(*window);
    AppOption.TempDir = own;
    // A's next logon: the table back with all it had, the record ends
    // unasked; or, what B could not make, made again on yes.
    window = RelogonAnswering(IDYES);
    EXPECT_EQ(Boxes().size(), c.granted ? 2u : 0u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Records(), Lines{});
    EXPECT_EQ(Sorted(Snapshot(*window)), WithWrittenRow(before));
    Disconnect(*window);
    ExpectEditable(own, std::string(c.what) + ": A");
    ExpectEditable(other, std::string(c.what) + ": B");
  }
}

// C, a program of its own, writes a row in S1.T while A's rebuild of it
// stands at one of three points: A alive and held between its stages (A
// then completes), A killed between its stages (A's next logon puts C's
// row in the copy and goes back, on yes), A killed at its copy's drop after
// its second stage (A's next logon drops the copy, on yes). Each time every
// row and C's, and everything that hung on S1.T, stand; no record is left;
// S1.T opens editable in A's program and in B's, of another work folder.
TEST_F(ThreeProgramsTest, ARowAnotherProgramWritesDuringARebuildIsKeptAtEveryPoint) {
  THoldReady ready;
  ASSERT_TRUE(ReadyHold(ready));
  const std::string own = AppOption.TempDir;
  const std::string other = OtherFolder();
  enum class TPoint { HeldBetweenStages, KilledBetweenStages, KilledAtTheCopysDrop };
  struct Case {
    const char* what;
    TPoint point;
    int answer;  // A's next logon's
  };
  const std::vector<Case> cases{{"held between the stages", TPoint::HeldBetweenStages, IDCANCEL},
                                {"killed between the stages", TPoint::KilledBetweenStages, IDYES},
                                {"killed at the copy's drop", TPoint::KilledAtTheCopysDrop, IDYES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFrom(ready);
    for (const std::string& record : Records()) RemoveRebuildRecord(record);
    if (c.point == TPoint::HeldBetweenStages) {
      const pid_t first = StartCompileInChild(Never(), [&] { setenv("HOLD_GO", ready.go.c_str(), 1); });
      ASSERT_GT(first, 0);
      const bool holding = Held(ready.held);
      const bool written = holding && WriteInAnotherProgram();
      QFile(QString::fromStdString(ready.go)).open(QIODevice::WriteOnly);
      EXPECT_TRUE(TChildSteps::EndedWell(first));
      ASSERT_TRUE(holding);
      ASSERT_TRUE(written);
    } else {
      const char* killAt = c.point == TPoint::KilledBetweenStages ? "DROP DSI" : "DROP TABLE S1.T_";
      ASSERT_TRUE(CompileInChild([killAt](const symfoware::TJournalEntry& e) { return e.Statement.starts_with(killAt); }));
      ASSERT_EQ(Records().size(), 1u);
      ASSERT_TRUE(WriteInAnotherProgram());
    }
    TfrmObject* window = RelogonAnswering(c.answer);
    const Lines boxes = Boxes();
    EXPECT_EQ(Records(), Lines{}) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Sorted(Snapshot(*window)), WithWrittenRow(ready.before)) << ::testing::PrintToString(boxes);
    Disconnect(*window);
    ExpectEditable(own, std::string(c.what) + ": A");
    ExpectEditable(other, std::string(c.what) + ": B");
  }
  Unhold();
}

}  // namespace
}  // namespace testing_objedit
