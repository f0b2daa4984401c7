// A rebuild marked in the data source beside the other programs on it:
// one of another work folder or another database user leaves it alone, and
// a delete asked before the rebuild began is refused where its drop runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>

#include "tests/objedit/tablerecover_fixture.h"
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
// delete run nothing; the owner's next logon puts every row back.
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
  };
  const std::vector<Case> cases{
      {"B: another work folder", "ADMIN", "secret", other + "/", nullptr},
      {"C: another database user granted all", "U2", "pw", own, "ALL PRIVILEGES ON TABLE S1.T"},
      {"C: another database user granted nothing", "U2", "pw", own, nullptr},
  };
  auto administrator = symfoware::OpenStandinSession(kDataSource, "ADMIN", "secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.grant) testing_odbc::RunDdl(*administrator, std::string("GRANT ") + c.grant + " TO " + c.user);
    AppOption.TempDir = c.folder;
    env.Dialogs().messages.clear();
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
    EXPECT_EQ(BoxesWith("印: orv rebuild: S1.T | orv ADMIN@"), 3u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(BoxesWith("テーブルを削除できません。"), 1u) << ::testing::PrintToString(boxes);
    for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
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

}  // namespace
}  // namespace testing_objedit
