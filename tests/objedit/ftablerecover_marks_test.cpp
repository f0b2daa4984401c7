// A rebuild marked in the data source beside the other programs on it:
// one of another work folder or another database user leaves it alone, and
// a delete asked before the rebuild began is refused where its drop runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <utility>

#include "tests/objedit/tablerecover_fixture.h"
#include "objedit/core/rebuildguard.h"
#include "tests/standin/session_script.h"

namespace testing_objedit {
namespace {

// Answers as the scripted dialogs do, but the first question with Yes and
// No stands until `meanwhile` (what another program does then) is done.
class TQuestionStands : public platform::DialogSeam {
 public:
  TQuestionStands(platform::ScriptedDialogs& scripted, std::function<void()> meanwhile)
      : scripted_(scripted), meanwhile_(std::move(meanwhile)) {}
  int ShowMessage(platform::MessageRequest& request) override {
    if ((request.flags & MB_YESNO) != 0 && meanwhile_) std::exchange(meanwhile_, {})();
    return scripted_.ShowMessage(request);
  }
  bool ShowInput(platform::InputRequest& request) override { return scripted_.ShowInput(request); }
  std::optional<std::string> ShowFile(const platform::FileRequest& request) override {
    return scripted_.ShowFile(request);
  }
  std::vector<std::string> ShowFiles(const platform::FileRequest& request) override {
    return scripted_.ShowFiles(request);
  }

 private:
  platform::ScriptedDialogs& scripted_;
  std::function<void()> meanwhile_;
};

// While it lives, the scripted dialogs are asked through a TQuestionStands.
class TStandingQuestion {
 public:
  TStandingQuestion(platform::ScriptedDialogs& scripted, std::function<void()> meanwhile)
      : previous_(platform::SetDialogs(std::make_unique<TQuestionStands>(scripted, std::move(meanwhile)))) {}
  ~TStandingQuestion() { platform::SetDialogs(std::move(previous_)); }
  TStandingQuestion(const TStandingQuestion&) = delete;
  TStandingQuestion& operator=(const TStandingQuestion&) = delete;

 private:
  std::unique_ptr<platform::DialogSeam> previous_;
};

// A rebuild stopped between its stages is seen by every other program on
// the data source by its mark there: B, of the same user with another work
// folder (another machine, another account's settings), and C, another
// database user, granted all it needs on S1.T or nothing. Each opens the
// editor read-only naming the copy and the mark, and its compile and its
// delete run nothing; the owner's next logon puts every row back. The
// program of the mark has ended: a user who may alter S1.T is asked first
// whether to put the rows back or finish, and leaves it for later.
TEST_F(TableRecoveryTest, ARebuildIsSeenByItsMarkWhateverTheWorkFolderOrDatabaseUser) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  Disconnect(*window);
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    std::string folder;
    const char* grant;  // what the administrator grants the user on the table left half-made; none: nothing
    bool asked;         // whether the user may alter S1.T, and so is asked about the ended rebuild
  };
  const std::vector<Case> cases{
      {"B: another work folder", "ADMIN", "secret", other + "/", nullptr, true},
      {"C: another database user granted all", "U2", "pw", own, "ALL PRIVILEGES ON TABLE S1.T", true},
      {"C: another database user granted nothing", "U2", "pw", own, nullptr, false},
  };
  auto administrator = symfoware::OpenStandinSession(kDataSource, "ADMIN", "secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.grant) testing_odbc::RunDdl(*administrator, std::string("GRANT ") + c.grant + " TO " + c.user);
    AppOption.TempDir = c.folder;
    env.Dialogs().messages.clear();
    if (c.asked) env.Dialogs().QueueMessage(IDCANCEL);
    for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES, {true});
    window = new TfrmObject(main.get(), c.password, c.user, kDataSource);
    TfrmTable* editor = Open(*window);
    Lines changed;
    bool dropped = true;
    if (editor) {
      EXPECT_FALSE(editor->grdColumn->isEnabled());
      symfoware::ClearStatementJournal();
      editor->actCompile->setEnabled(true);
      editor->SetChanged(true);
      Compile(*editor);
      editor->actDelete->trigger();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
        if (Changing(e)) changed.push_back(e.Statement);
      dropped = DropTableRan();
      editor->SetChanged(false);
      editor->Discard();
    }
    DropUnusedAnswers();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(changed, Lines{});
    EXPECT_FALSE(dropped);
    // Named at the open, the compile and the delete, each time with the
    // copy and the program of its mark.
    const Lines boxes = Boxes();
    EXPECT_EQ(BoxesWith("退避テーブル: " + copy), 3u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("印: orv rebuild: S1.T | orv ADMIN@"), c.asked ? 4u : 3u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("テーブルを削除できません。"), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("再作成を終えずに終了しています"), c.asked ? 1u : 0u) << ::testing::PrintToString(boxes);
    for (const platform::MessageRequest& m : env.Dialogs().messages)
      if (!Contains(m.text, "再作成を終えずに終了しています")) {
        EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
      }
    Disconnect(*window);
    // Taken back: the rebuild made no such grant.
    if (c.grant) testing_odbc::RunDdl(*administrator, std::string("REVOKE ") + c.grant + " FROM " + c.user);
  }
  administrator.reset();
  AppOption.TempDir = own;
  ExpectRecovered(before, "the owner's next logon");
}

// B asks whether to delete S1.T, from the object list or from the table's
// editor; while the question stands, A compiles S1.T and holds between its
// stages. B's yes is refused where the drop runs, naming A, and drops
// nothing; A then finishes with every row.
TEST_F(TableRecoveryTest, ARebuildBegunWhileTheDeleteQuestionStandsIsSeenWhereTheDropRuns) {
  THoldReady ready;
  ASSERT_TRUE(ReadyHold(ready));
  const std::string& held = ready.held;
  const std::string& go = ready.go;
  const TSchemaState& before = ready.before;
  TfrmObject* window = nullptr;
  struct Case {
    const char* what;
    std::function<void(TfrmObject&)> remove;
  };
  const std::vector<Case> cases{
      {"from the object list",
       [](TfrmObject& b) {
         SelectTables(b, {"T"});
         b.Action("actDelete")->trigger();
       }},
      {"from the table's editor",
       [](TfrmObject& b) {
         TfrmTable* editor = Open(b);
         ASSERT_NE(editor, nullptr);
         editor->actDelete->trigger();
         editor->Discard();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFrom(ready);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t rebuilding = StartCompileInChild(Never(), [&] {
      setenv("HOLD_GO", go.c_str(), 1);
      steps.TellParent();
      steps.AwaitParent();
    });
    ASSERT_GT(rebuilding, 0);
    ASSERT_TRUE(steps.AwaitChild());
    window = Relogon();
    env.Dialogs().messages.clear();
    bool aHeld = false;
    {
      const TStandingQuestion standing(env.Dialogs(), [&] {
        steps.TellChild();
        aHeld = Held(held);
      });
      // Yes, with CASCADE ticked.
      env.Dialogs().QueueMessage(IDYES, {true});
      symfoware::ClearStatementJournal();
      c.remove(*window);
    }
    const bool dropped = DropTableRan();
    DropUnusedAnswers();
    QFile(QString::fromStdString(go)).open(QIODevice::WriteOnly);
    EXPECT_TRUE(TChildSteps::EndedWell(rebuilding));
    EXPECT_TRUE(aHeld);
    EXPECT_FALSE(dropped);
    const Lines boxes = Boxes();
    EXPECT_EQ(BoxesWith(kRebuildRunning), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("（プロセス " + std::to_string(rebuilding) + "）"), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("テーブルを削除できません。"), 1u) << ::testing::PrintToString(boxes);
    // A finished whole.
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

// The copy of a rebuild stopped between its stages holds every row of
// S1.T: A itself and B of another work folder try to delete it from the
// object list and from its own editor, whose compile runs too. Each is
// refused before any question, naming S1.T and the program of the mark,
// and runs nothing; the owner's next logon then puts every row back.
TEST_F(TableRecoveryTest, ARebuildsCopyIsNeitherDeletedNorCompiledWhileItsRebuildLives) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  Disconnect(*window);
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::string folder;
    bool fromEditor;  // else from the object list
  };
  const std::vector<Case> cases{
      {"A, from the object list", own, false},
      {"A, from the copy's editor", own, true},
      {"B, from the object list", other + "/", false},
      {"B, from the copy's editor", other + "/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppOption.TempDir = c.folder;
    window = RelogonAnswering(IDNO);
    env.Dialogs().messages.clear();
    for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES, {true});
    symfoware::ClearStatementJournal();
    if (c.fromEditor) {
      const TOpenArgs args{"S1", copy, kTableKind, 0, 0, ""};
      TfrmTable* editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, args));
      ASSERT_NE(editor, nullptr);
      EXPECT_FALSE(editor->grdColumn->isEnabled());
      editor->actCompile->setEnabled(true);
      editor->SetChanged(true);
      Compile(*editor);
      editor->actDelete->trigger();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      editor->SetChanged(false);
      editor->Discard();
    } else {
      SelectTables(*window, {copy});
      window->Action("actDelete")->trigger();
    }
    Lines changed;
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
      if (Changing(e)) changed.push_back(e.Statement);
    const bool dropped = DropTableRan();
    DropUnusedAnswers();
    EXPECT_EQ(changed, Lines{});
    EXPECT_FALSE(dropped);
    const Lines boxes = Boxes();
    const size_t named = c.fromEditor ? 3u : 1u;  // the open, the compile and the delete
    EXPECT_EQ(BoxesWith("再作成中のテーブル: S1.T"), named) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("印: orv rebuild: S1.T | orv ADMIN@"), named) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("テーブルを削除できません。"), 1u) << ::testing::PrintToString(boxes);
    for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
    EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1." + copy), Lines{std::to_string(before.Rows.size())});
    Disconnect(*window);
  }
  AppOption.TempDir = own;
  ExpectRecovered(before, "the owner's next logon");
}

// A holds its rebuild between its stages while another program of the
// same user deletes the copy from the object list: refused, nothing
// dropped; A then finishes with every row.
TEST_F(TableRecoveryTest, ALivingRebuildsCopyIsNotDeleted) {
  THoldReady ready;
  ASSERT_TRUE(ReadyHold(ready));
  StartFrom(ready);
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t rebuilding = StartCompileInChild(Never(), [&] {
    setenv("HOLD_GO", ready.go.c_str(), 1);
    steps.TellParent();
    steps.AwaitParent();
  });
  ASSERT_GT(rebuilding, 0);
  ASSERT_TRUE(steps.AwaitChild());
  steps.TellChild();
  const bool aHeld = Held(ready.held);
  TfrmObject* window = Relogon();
  const std::string copy = CopyOf(*window);
  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES, {true});
  symfoware::ClearStatementJournal();
  if (!copy.empty()) {
    SelectTables(*window, {copy});
    window->Action("actDelete")->trigger();
  }
  const bool dropped = DropTableRan();
  DropUnusedAnswers();
  QFile(QString::fromStdString(ready.go)).open(QIODevice::WriteOnly);
  EXPECT_TRUE(TChildSteps::EndedWell(rebuilding));
  ASSERT_TRUE(aHeld);
  ASSERT_FALSE(copy.empty());
  EXPECT_FALSE(dropped);
  const Lines boxes = Boxes();
  EXPECT_EQ(BoxesWith("再作成中のテーブル: S1.T"), 1u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(BoxesWith("pid " + std::to_string(rebuilding)), 1u) << ::testing::PrintToString(boxes);
  // The session list names A: nobody is told its program has ended.
  EXPECT_EQ(BoxesWith("その印のプログラムは終了しています。"), 0u) << ::testing::PrintToString(boxes);
  const TSchemaState after = Snapshot(*window);
  EXPECT_EQ(after.Rows, ready.before.Rows);
  EXPECT_EQ(after.Copies, Lines{});
  EXPECT_EQ(Records(), Lines{});
  Disconnect(*window);
  Unhold();
}

// A holds its rebuild between its stages and a clean-up of the data
// source's sessions folder removes its session record, so the session
// list names it no more: B, of another work folder, opening S1.T is not
// told that A has ended nor asked to settle its rebuild, and changes
// nothing; A then completes with every row and everything on S1.T, which
// opens editable.
TEST_F(TableRecoveryTest, ALivingRebuildUnlistedBySessionsIsNotJudgedEnded) {
  THoldReady ready;
  ASSERT_TRUE(ReadyHold(ready));
  StartFrom(ready);
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t rebuilding = StartCompileInChild(Never(), [&] {
    setenv("HOLD_GO", ready.go.c_str(), 1);
    steps.TellParent();
    steps.AwaitParent();
  });
  ASSERT_GT(rebuilding, 0);
  ASSERT_TRUE(steps.AwaitChild());
  steps.TellChild();
  const bool aHeld = Held(ready.held);
  const QDir sessions(QString::fromStdString(Folder() + "/" + symfoware::kSessionFolder));
  int removed = 0;
  for (const QString& file : sessions.entryList({QString::number(rebuilding) + ".*"}, QDir::Files))
    removed += QFile::remove(sessions.filePath(file)) ? 1 : 0;
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  AppOption.TempDir = other + "/";
  TfrmObject* window = Relogon();
  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  symfoware::ClearStatementJournal();
  TfrmTable* editor = Open(*window);
  Lines changed;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    if (Changing(e)) changed.push_back(e.Statement);
  DropUnusedAnswers();
  const bool readOnly = editor && !editor->grdColumn->isEnabled();
  if (editor) editor->Discard();
  const Lines boxes = Boxes();
  QFile(QString::fromStdString(ready.go)).open(QIODevice::WriteOnly);
  EXPECT_TRUE(TChildSteps::EndedWell(rebuilding));
  ASSERT_TRUE(aHeld);
  EXPECT_GT(removed, 0);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(changed, Lines{});
  EXPECT_EQ(BoxesWith("pid " + std::to_string(rebuilding)), 1u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(BoxesWith("その印のプログラムは終了しています。"), 0u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(BoxesWith("再作成を終えずに終了しています"), 0u) << ::testing::PrintToString(boxes);
  for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
  EXPECT_EQ(Snapshot(*window), ready.before);
  env.Dialogs().messages.clear();
  editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->grdColumn->isEnabled());
  EXPECT_EQ(Boxes(), Lines{});
  editor->Discard();
  Disconnect(*window);
  AppOption.TempDir = own;
  EXPECT_EQ(Records(), Lines{});
  Unhold();
}

// Marks that cannot be true of S1.T: one a user who may alter S1.G alone
// writes on G, one on a table named as S1.T's copy that holds none of its
// columns, and one that a user granted ALTER on the administrator's table
// named as the copy writes there. The administrator's editor of S1.T opens
// editable, saying nothing, and its compile runs with every row.
TEST_F(TableRecoveryTest, AMarkThatCannotBeTrueLocksNothing) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  const std::string mark = "'" + RebuildMarkPrefix("S1", "T") + "orv ADMIN@elsewhere pid 1 | 1'";
  window->ExecSQL("CREATE TABLE S1.G (C1 CHAR(4))");
  window->ExecSQL("GRANT ALTER ON TABLE S1.G TO U2");
  window->ExecSQL("CREATE TABLE S1.T_1234567890 (X INTEGER)");
  window->ExecSQL("CREATE TABLE S1.T_0000000001 (C1 CHAR(4))");
  window->ExecSQL("GRANT ALTER ON TABLE S1.T_0000000001 TO U2");
  auto colleague = symfoware::OpenStandinSession(kDataSource, "U2", "pw");
  struct Case {
    const char* what;
    std::function<void()> put, off;
  };
  const std::vector<Case> cases{
      {"on S1.G, by a user who may alter it alone",
       [&] { testing_odbc::RunDdl(*colleague, "ALTER TABLE S1.G COMMENT " + mark); },
       [&] { testing_odbc::RunDdl(*colleague, "ALTER TABLE S1.G COMMENT OFF"); }},
      {"on a table named as the copy with none of the table's columns",
       [&] { window->ExecSQL("ALTER TABLE S1.T_1234567890 COMMENT " + mark); },
       [&] { window->ExecSQL("ALTER TABLE S1.T_1234567890 COMMENT OFF"); }},
      {"on the administrator's table named as the copy, by a user granted ALTER on it alone",
       [&] { testing_odbc::RunDdl(*colleague, "ALTER TABLE S1.T_0000000001 COMMENT " + mark); },
       [&] { window->ExecSQL("ALTER TABLE S1.T_0000000001 COMMENT OFF"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.put();
    env.Dialogs().messages.clear();
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->grdColumn->isEnabled());
    EXPECT_EQ(Boxes(), Lines{});
    MoveC3Up(*editor);
    symfoware::ClearStatementJournal();
    Compile(*editor);
    EXPECT_TRUE(DropTableRan());
    editor->SetChanged(false);
    editor->Discard();
    EXPECT_EQ(BoxesWith("印: "), 0u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Snapshot(*window).Rows, before.Rows);
    EXPECT_EQ(Records(), Lines{});
    c.off();
  }
}

// A is killed between its stages and its work folder is lost: the mark in
// the data source alone names the rebuild, and the session list says its
// program has ended. B, of another work folder, opens S1.T and is asked:
// cancel leaves everything as it was (the editor read-only, saying the
// program ended); yes makes S1.T again as the copy holds it with every
// row, no finishes the rebuild with every row in S1.T as it stands; either
// makes every definition the rebuild took down again from what the data
// source kept beside the copy, drops the copy with its mark and those, and
// the editor opens editable. A row another program wrote in the empty S1.T
// meanwhile is kept either way.
TEST_F(TableRecoveryTest, ARebuildWhoseProgramEndedIsSettledByAnotherProgram) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  const Lines shape = Column(*window, "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T "
                                      "WHERE T.TABLE_NAME = 'T' AND C.TABLE_CODE = T.TABLE_CODE ORDER BY C.ORDINAL_POSITION");
  Disconnect(*window);
  for (const std::string& record : Records()) ASSERT_TRUE(QFile::remove(QString::fromStdString(record)));
  const std::string stranded = env.Path("stranded");
  CopyFolder(Folder(), stranded);
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  AppOption.TempDir = other + "/";
  struct Case {
    const char* what;
    int answer;
    const char* note;  // how the note after it begins; nullptr: none
    bool written;      // another program wrote a row in S1.T first
  };
  const std::vector<Case> cases{
      {"later", IDCANCEL, nullptr, false},
      {"put back", IDYES, "テーブルを作り直し、退避テーブルのデータを戻しました。データ: 3 件", false},
      {"finished", IDNO, "退避テーブルのデータを今のテーブルに入れ、再作成を終えました。データ: 3 件", false},
      {"put back with a row written", IDYES, "テーブルを作り直し、退避テーブルのデータを戻しました。データ: 4 件", true},
      {"finished with a row written", IDNO, "退避テーブルのデータを今のテーブルに入れ、再作成を終えました。データ: 4 件",
       true},
  };
  // The row another program writes, as a snapshot shows it.
  Lines withWritten = before.Rows;
  withWritten.push_back("C1=W|C2=7|C3=8|NM=NULL|");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder(stranded, Folder());
    if (c.written) {
      auto writer = symfoware::OpenStandinSession(kDataSource, "ADMIN", "secret");
      testing_odbc::RunDdl(*writer, "INSERT INTO S1.T (C1, C2, C3) VALUES ('W', 7, 8)");
    }
    window = Relogon();
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(c.answer);
    TfrmTable* editor = Open(*window);
    DropUnusedAnswers();
    ASSERT_NE(editor, nullptr);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    for (const std::string& part : Lines{"再作成を終えずに終了しています", c.written ? "テーブル: S1.T 1 件" : "テーブル: S1.T 0 件",
                                         "退避テーブル: S1." + copy + " 3 件",
                                         "印: orv rebuild: S1.T | orv ADMIN@", "DROP TABLE S1." + copy,
                                         "いいえで実行する文:\r\n" + OwnStorageDropText("S1", "T") + "\r\nCREATE DSO D1 FROM S1.T",
                                         "INSERT INTO S1.T (C1, C2, C3, NM) SELECT C1, C2, C3, NM FROM S1." + copy,
                                         "データソースに残した再作成の定義から作り直します"})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    const TSchemaState now = Snapshot(*window);
    const Lines columns = Column(*window, "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T "
                                          "WHERE T.TABLE_NAME = 'T' AND C.TABLE_CODE = T.TABLE_CODE ORDER BY C.ORDINAL_POSITION");
    if (!c.note) {
      EXPECT_FALSE(editor->grdColumn->isEnabled());
      EXPECT_EQ(BoxesWith("その印のプログラムは終了しています。"), 1u) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1." + copy), Lines{std::to_string(before.Rows.size())});
    } else {
      EXPECT_TRUE(editor->grdColumn->isEnabled());
      // Every row, and every definition the rebuild took down, from what
      // the data source kept beside the copy; the copy and those go.
      TSchemaState expected = before;
      expected.Rows = c.written ? withWritten : before.Rows;
      if (c.written) expected.ViewRows.push_back("W");
      EXPECT_EQ(now, expected) << ::testing::PrintToString(boxes);
      EXPECT_EQ(BoxesWith(c.note), 1u) << ::testing::PrintToString(boxes);
      // Put back in the copy's shape, finished in the rebuild's.
      EXPECT_EQ(columns == shape, c.answer == IDNO) << ::testing::PrintToString(columns);
    }
    editor->Discard();
    Disconnect(*window);
  }
  AppOption.TempDir = own;
}

// A is killed between its stages and the definitions it kept beside its
// copy are dropped by hand, so B, of another work folder, settles its
// rebuild either way without them, making none of what hung on S1.T, and
// says that A's next start asks to make them again (A's next logon before
// it names the definitions removed). Then the user may make
// the trigger again by hand. A's next logon finds its table back without
// them and asks, naming what is missing and the trigger that goes and
// comes back around the rows: yes makes again the storage (the rows set
// aside and back, under a standing trigger too), the index, the views with
// their grants, the trigger unless it stands, the grants to a user and a
// role and the comments, and ends the record; S1.T then opens editable.
TEST_F(TableRecoveryTest, WhatAnotherProgramsSettleLeftOutIsMadeAgainAtTheNextLogon) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  window->ExecSQL(DefinitionsDropStatement("S1", copy));
  Disconnect(*window);
  // A's next logon names the definitions removed; asked later.
  window = RelogonAnswering(IDNO);
  EXPECT_EQ(BoxesWith("再作成の定義が削除されているため、別のプログラムはこの再作成を定義から作り直せません: S1." + copy +
                      "_DEF"),
            1u)
      << ::testing::PrintToString(Boxes());
  Disconnect(*window);
  const std::string stranded = env.Path("stranded");
  CopyFolder(Folder(), stranded);
  const Lines found = Records();
  ASSERT_EQ(found.size(), 1u);
  const std::string record = found[0];
  QFile file(QString::fromStdString(record));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray recordBytes = file.readAll();
  file.close();
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  for (const int settle : {IDYES, IDNO})
  for (const bool byHand : {false, true}) {
    SCOPED_TRACE(std::string(settle == IDYES ? "put back" : "finished") + (byHand ? ", the trigger made by hand" : ""));
    CopyFolder(stranded, Folder());
    QFile back(QString::fromStdString(record));
    ASSERT_TRUE(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
    back.write(recordBytes);
    back.close();
    ::chmod(record.c_str(), kRecordFileMode);
    AppOption.TempDir = other + "/";
    window = Relogon();
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(settle);
    TfrmTable* editor = Open(*window);
    DropUnusedAnswers();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(BoxesWith("再作成を終えずに終了しています"), 1u) << ::testing::PrintToString(Boxes());
    editor->Discard();
    window = ReturnAfterASettleWithoutDefinitions(window, own, byHand);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    for (const std::string part : {"再作成で作り直すはずだったものがありません", "ないオブジェクト: ", "S1.IX", "S1.V",
                                   "S1.TR", "ない格納構造: CREATE DSO D1", "定義の保存先: "})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    EXPECT_EQ(Contains(boxes[0], "次のトリガを削除し、同じ定義と権限で作り直します: S1.TR"), byHand) << boxes[0];
    EXPECT_EQ(BoxesWith("再作成の記録からないものを作り直し、記録を終えました。"), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Records(), Lines{});
    env.Dialogs().messages.clear();
    editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->grdColumn->isEnabled());
    EXPECT_EQ(Boxes(), Lines{});
    editor->Discard();
    Disconnect(*window);
  }
}

// A is killed at its copy's drop, after its second stage committed, and
// another program writes a row in S1.T: B, of another work folder, is told
// the rebuild was complete, never asked to put rows anywhere. Yes drops the
// copy, every row of it being in S1.T; no keeps the copy without its mark;
// either way S1.T opens editable and the copy can be deleted.
TEST_F(TableRecoveryTest, ARebuildEndedAtItsCopysDropIsSettledWithoutMovingRows) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  Disconnect(*window);
  ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP TABLE S1.T_"); }));
  const Lines found = Records();
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(QFile::remove(QString::fromStdString(found[0])));
  window = Relogon();
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  window->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('W', 7, 8)");
  Disconnect(*window);
  const std::string stranded = env.Path("stranded");
  CopyFolder(Folder(), stranded);
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  AppOption.TempDir = other + "/";
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "copy dropped" : "copy kept");
    CopyFolder(stranded, Folder());
    window = Relogon();
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(answer);
    symfoware::ClearStatementJournal();
    TfrmTable* editor = Open(*window);
    DropUnusedAnswers();
    ASSERT_NE(editor, nullptr);
    const Lines boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
    for (const std::string& part : Lines{"再作成は完了しています", "テーブル: S1.T 4 件", "退避テーブル: S1." + copy + " 3 件"})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    for (const std::string& statement : Journal()) EXPECT_EQ(statement.find("INSERT"), std::string::npos) << statement;
    EXPECT_TRUE(editor->grdColumn->isEnabled());
    editor->Discard();
    Lines rows = before.Rows;
    rows.push_back("C1=W|C2=7|C3=8|NM=NULL|");
    EXPECT_EQ(Snapshot(*window).Rows, rows);
    EXPECT_EQ(CopyOf(*window).empty(), answer == IDYES);
    if (answer == IDNO) {
      EXPECT_EQ(TableDeleteHeldElsewhere(*window, "S1", copy), "");
    }
    Disconnect(*window);
  }
  AppOption.TempDir = own;
}

// A rebuild stranded by a program of another machine, its work folder
// lost: whether that program has ended cannot be seen here, so B opening
// S1.T is asked, naming the machine, before anything else. No (as a
// program there may live) leaves everything, the editor read-only; yes
// goes on to the settle question, whose yes puts every row back.
TEST_F(TableRecoveryTest, ARebuildOfAnotherMachineIsSettledOnlyWhenTheUserSaysItEnded) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  const Lines marks = Column(*window, "SELECT M.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT M, RDBII_SYSTEM.RDBII_TABLE "
                                      "T WHERE T.TABLE_NAME = '" + copy + "' AND M.TABLE_CODE = T.TABLE_CODE AND M.COMMENT_TYPE = 'TV'");
  ASSERT_EQ(marks.size(), 1u);
  const std::string elsewhere =
      std::regex_replace(marks[0], std::regex("@[^ ]* pid"), "@elsewhere.example pid");
  window->ExecSQL(RebuildMarkStatement("S1", copy, elsewhere));
  Disconnect(*window);
  for (const std::string& record : Records()) ASSERT_TRUE(QFile::remove(QString::fromStdString(record)));
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  AppOption.TempDir = other + "/";
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    window = Relogon();
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(answer);
    env.Dialogs().QueueMessage(IDYES);  // put the rows back
    symfoware::ClearStatementJournal();
    TfrmTable* editor = Open(*window);
    DropUnusedAnswers();
    ASSERT_NE(editor, nullptr);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    for (const std::string& part : Lines{"別のマシンで動いていたものです", "マシン: elsewhere.example",
                                         "退避テーブル: S1." + copy, "確かめましたか？"})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    EXPECT_NE(env.Dialogs().messages[0].flags & MB_DEFBUTTON2, 0u);
    if (answer == IDNO) {
      EXPECT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);  // and the read-only note
      EXPECT_FALSE(editor->grdColumn->isEnabled());
      EXPECT_FALSE(DropTableRan());
      EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1." + copy), Lines{std::to_string(before.Rows.size())});
    } else {
      EXPECT_EQ(BoxesWith("再作成を終えずに終了しています"), 1u) << ::testing::PrintToString(boxes);
      EXPECT_EQ(BoxesWith("テーブルを作り直し、退避テーブルのデータを戻しました。データ: 3 件"), 1u)
          << ::testing::PrintToString(boxes);
      EXPECT_TRUE(editor->grdColumn->isEnabled());
      const TSchemaState now = Snapshot(*window);
      EXPECT_EQ(now.Rows, before.Rows);
      EXPECT_EQ(now.Copies, Lines{});
    }
    editor->Discard();
    Disconnect(*window);
  }
  AppOption.TempDir = own;
}

// A table changed after its rebuild stopped, kept as it stands on the
// user's no while the server refuses every write (its disk full): the
// copy's mark cannot go, so the next logon asks again. Once that no takes
// the mark off, S1.T opens editable in B's program, and is deleted; A's
// record stays, naming the copy that holds the rows of before.
TEST_F(TableRecoveryTest, AMarkThatCannotGoKeepsItsRecord) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  window->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('U', 5, 5)");
  Disconnect(*window);
  symfoware::FailStatementsMatching("COMMENT OFF$", "JYP9999E injected");
  window = RelogonAnswering(IDNO);
  symfoware::ClearStatementFailures();
  EXPECT_EQ(BoxesWith("COMMENT OFF"), 1u) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Records().size(), 1u);
  Disconnect(*window);
  window = RelogonAnswering(IDNO);
  EXPECT_EQ(BoxesWith("再作成が途中で止まった後に変更されています"), 1u) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Records().size(), 1u);
  Disconnect(*window);
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  AppOption.TempDir = other + "/";
  window = Relogon();
  const TOpening opening = OpenAnswering(*window, std::nullopt);
  ASSERT_TRUE(opening.opened);
  EXPECT_TRUE(opening.editable);
  EXPECT_EQ(opening.boxes, Lines{});
  env.Dialogs().QueueMessage(IDYES, {true});
  symfoware::ClearStatementJournal();
  SelectTables(*window, {"T"});
  window->Action("actDelete")->trigger();
  DropUnusedAnswers();
  EXPECT_TRUE(DropTableRan());
  EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'T'"), Lines{"0"});
  Disconnect(*window);
  AppOption.TempDir = own;
}

}  // namespace
}  // namespace testing_objedit
