/*
 * Drives the DDL execution window and the DDL preview dialog through the test fixture's
 * connection. DDLWindowTest::RunAndWait queues the test's steps with Schedule and then blocks in
 * RunDDLExecAndWait. Each step fires from a zero-delay timer inside that wait, acts on the single
 * open TfrmDDLExec, and only then queues the next step, so steps run in order, one per event-loop
 * turn. Afterwards the tests check the captured log lines, what is left of the caller's statement
 * list, the journal of statements run, the message boxes shown and whether the main window is
 * enabled again. ActivationLog records window activations for the test that checks the execution
 * window stays in front, and the preview tests answer the modal TfrmDDLPreview through WhenShown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QTimer>

#include <fstream>
#include <functional>
#include <sstream>

#include "app/core/ovddlhooks.h"
#include "app/core/ovreg.h"
#include "app/ovforms.h"
#include "editor/ovmemo.h"
#include "objedit/fddlexec.h"
#include "objedit/fddlpreview.h"
#include "tests/objedit/objedit_fixture.h"
#include "tests/platform/whenshown.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {
namespace {

using testing_support::WhenShown;

// How long the window system may take to hand the activation over.
constexpr int kFrontWait = 1000;

// The windows activated, in order.
struct ActivationLog : QObject {
  // Filled by eventFilter in arrival order; the front-stay test searches it for the main window
  // and then for the execution window after it.
  std::vector<QObject*> Seen;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) Seen.push_back(watched);
    // Returning false lets every event still reach the watched window, so the filter only
    // observes.
    return false;
  }
};

// Three batches, each a statement followed by a ";" line. The first batch fails (the journal
// records it as failed), so a run that stops on errors halts after it with the last four lines
// still in the list.
const Lines kThreeBatches{"INSERT INTO S1.NOSUCH VALUES (1)", ";", "CREATE TABLE S1.A (X INTEGER)", ";",
                          "CREATE TABLE S1.B (X INTEGER)",    ";"};

// Copies the memo's lines one at a time into a Lines value, because the window and its memo are
// gone by the time RunAndWait returns.
Lines LogLines(const TfrmDDLExec& form) {
  Lines lines;
  for (int i = 0; i < form.txtLog->Lines().GetCount(); ++i) lines.push_back(form.txtLog->Lines().Get(i));
  return lines;
}

class DDLWindowTest : public ObjEditTest {
 protected:
  // Runs the list as a compile does; steps run one after another inside the
  // wait, each on the execution window. True when the run was stopped.
  bool RunAndWait(TfrmObject& connection, Lines& list, std::vector<std::function<void(TfrmDDLExec&)>> steps) {
    // Steps are queued before the run because RunDDLExecAndWait does not return until the window
    // has closed; the timers fire inside its wait.
    Schedule(std::move(steps));
    try {
      // An EAbort escaping the run is how the caller learns that the run was stopped; any other
      // exception reaches the test.
      RunDDLExecAndWait(connection, list);
    } catch (const EAbort&) {
      return true;
    }
    return false;
  }
  // Each call moves the first step into a fresh zero-delay timer. Step N+1 is queued only after
  // step N has run, so each step sees the state left by its predecessor's clicks.
  void Schedule(std::vector<std::function<void(TfrmDDLExec&)>> steps) {
    // Ends the chain. With no steps at all nothing is scheduled, so such a run relies on the
    // window closing by itself, as in the CloseDDL cases.
    if (steps.empty()) return;
    // steps is captured by value and the lambda is mutable, so it can erase from its own copy.
    QTimer::singleShot(0, [this, steps]() mutable {
      const std::vector<TfrmDDLExec*> windows = TfrmDDLExec::Windows();
      // An ASSERT inside the lambda returns only from the lambda, so on failure no step runs and
      // the chain stops here.
      ASSERT_EQ(windows.size(), 1u);
      auto step = steps.front();
      steps.erase(steps.begin());
      step(*windows.front());
      // Queued after the step, so the next step runs on a later event-loop turn, once this step's
      // click has been handled.
      Schedule(std::move(steps));
    });
  }
};

TEST_F(DDLWindowTest, AStopKeepsTheRestThenContinueRunsItAndTheCallerStillSeesTheStop) {
  TfrmObject* connection = Logon();
  Lines list = kThreeBatches;
  Lines logAtStop;
  const bool stopped = RunAndWait(*connection, list,
                                  {[&](TfrmDDLExec& form) {
                                     // Taken inside the step because the log widget is destroyed
                                     // along with the window.
                                     logAtStop = LogLines(form);
                                     // The rest of the list waits in it; continue is offered.
                                     EXPECT_EQ(list, Lines(kThreeBatches.begin() + 2, kThreeBatches.end()));
                                     EXPECT_TRUE(form.btnOK->isEnabled());
                                     EXPECT_FALSE(main->isEnabled());
                                     EXPECT_TRUE(form.isEnabled());
                                     // Continue: the second step runs after the remaining two
                                     // batches have been executed.
                                     form.btnOK->click();
                                   },
                                   [&](TfrmDDLExec& form) {
                                     EXPECT_TRUE(form.Finished);
                                     EXPECT_FALSE(form.btnOK->isEnabled());
                                     EXPECT_EQ(form.btnCancel->text().toStdString(), "終了(&X)");
                                     form.btnCancel->click();
                                   }});
  // Continue ran the rest, yet the caller still receives the abort caused by the earlier stop.
  EXPECT_TRUE(stopped);
  ASSERT_GE(logAtStop.size(), 3u);
  EXPECT_EQ(logAtStop[0], "INSERT INTO S1.NOSUCH VALUES (1)");
  // Log shape at the stop: the statement, the error marker, a message naming NOSUCH, and a blank
  // last line.
  EXPECT_EQ(logAtStop[1], "《エラー》");
  EXPECT_NE(logAtStop[2].find("NOSUCH"), std::string::npos);
  EXPECT_EQ(logAtStop.back(), "");
  // Continue used up the rest of the list.
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(main->isEnabled());
  EXPECT_TRUE(TfrmDDLExec::Windows().empty());
  // A window that stopped once never closes by itself, and asks nothing when finished.
  EXPECT_TRUE(Boxes().empty());
  // The failed INSERT, then both CREATE statements that ran after continue.
  EXPECT_EQ(Journal(), (Lines{"failed: INSERT INTO S1.NOSUCH VALUES (1)", "CREATE TABLE S1.A (X INTEGER)",
                              "CREATE TABLE S1.B (X INTEGER)"}));
}

TEST_F(DDLWindowTest, TheWholeLogOfARunThatPassesOverFailures) {
  TfrmObject* connection = Logon();
  Lines list = kThreeBatches;
  Lines log;
  // The first run always stops; with the box cleared the rest passes over failures.
  const Lines failingTail{"INSERT INTO S1.NOSUCH VALUES (2)", ";", "CREATE TABLE S1.C (X INTEGER)", ";"};
  // Adds a second failing INSERT and a fourth batch, six batches in all: A, B and C succeed, and
  // both INSERTs fail.
  list.insert(list.end(), failingTail.begin(), failingTail.end());
  RunAndWait(*connection, list,
             {[&](TfrmDDLExec& form) {
                // Clearing the stop-on-error box before continuing lets the run log the second
                // INSERT's failure and carry on.
                form.chkErrorStop->setChecked(false);
                form.btnOK->click();
              },
              [&](TfrmDDLExec& form) {
                log = LogLines(form);
                // The count includes the error that caused the first stop, so it is 2, not 1.
                EXPECT_EQ(form.ErrorCount, 2);
                form.btnCancel->click();
              }});
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(Lines(log.end() - 2, log.end()), (Lines{"スクリプト実行が完了しました。", "エラー: 2 件"}));
  // Three successes (A, B, C) and two errors, each with its own marker line.
  EXPECT_EQ(std::count(log.begin(), log.end(), "《正常終了》"), 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "《エラー》"), 2);
}

TEST_F(DDLWindowTest, AbortAsksAndYesLeavesTheRestUnrun) {
  TfrmObject* connection = Logon();
  Lines list = kThreeBatches;
  // Answers are used in queue order: no to the first abort prompt, yes to the second.
  env.Dialogs().QueueMessage(IDNO);
  env.Dialogs().QueueMessage(IDYES);
  const bool stopped = RunAndWait(*connection, list,
                                  {[&](TfrmDDLExec& form) { form.btnCancel->click(); },
                                   [&](TfrmDDLExec& form) {
                                     // Answering no keeps the window open and the run unfinished.
                                     EXPECT_FALSE(form.Finished);
                                     form.btnCancel->click();
                                   }});
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Boxes(), (Lines{"処理を中断しますか？", "処理を中断しますか？"}));
  EXPECT_EQ(Journal(), Lines{"failed: INSERT INTO S1.NOSUCH VALUES (1)"});
  // The four lines after the failed batch stay in the caller's list because yes ended the run
  // without running them.
  EXPECT_EQ(list.size(), 4u);
}

// Stopped at an error and kept open (中止, then いいえ), the window holds the
// program modal: a click on the disabled main window, which the window
// system answers by activating it, brings the execution window back to the
// front, and the window system keeps it above the main window.
TEST_F(DDLWindowTest, AStoppedRunStaysInFrontOfTheDisabledMainWindow) {
  TfrmObject* connection = Logon();
  Lines list = kThreeBatches;
  // Same answers as above: the first abort prompt is declined and the second accepted.
  env.Dialogs().QueueMessage(IDNO);
  env.Dialogs().QueueMessage(IDYES);
  // Read while the window lives: it is gone once the run has ended.
  std::string active;
  // Real mouse clicks are used on the cancel button instead of click(), so the prompt comes
  // through input handling; the third step's click gets the yes.
  const bool stopped = RunAndWait(
      *connection, list,
      {[&](TfrmDDLExec& form) { QTest::mouseClick(form.btnCancel, Qt::LeftButton); },
       [&](TfrmDDLExec& form) {
         ASSERT_TRUE(form.isVisible());
         // The transient parent is what lets the window system stack the execution window above
         // the main window.
         EXPECT_EQ(form.windowHandle()->transientParent(), main->windowHandle()) << "kept above the main window";
         // The window system activated the new window; the click on the
         // main window activates that one.
         ActivationLog log;
         // Filters on both windows record their activations in one ordered list.
         main->installEventFilter(&log);
         form.installEventFilter(&log);
         form.activateWindow();
         // Making the form active first means the activation of the main window that follows is a
         // distinct change the log can see.
         ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
         QTest::mouseClick(main.get(), Qt::LeftButton, {}, main->rect().center());
         main->activateWindow();
         // Passes once the main window appears in the log with the execution window somewhere
         // after it, within kFrontWait milliseconds.
         EXPECT_TRUE(QTest::qWaitFor(
             [&] {
               const auto clicked = std::find(log.Seen.begin(), log.Seen.end(), main.get());
               return clicked != log.Seen.end() && std::find(clicked, log.Seen.end(), &form) != log.Seen.end();
             },
             kFrontWait))
             << "the main window activated, then the execution window again";
         const QWidget* activated = QApplication::activeWindow();
         ASSERT_NE(activated, nullptr);
         // Object name and class name are saved as text because the window no longer exists when
         // the test checks them.
         active = activated->objectName().toStdString() + " " + activated->metaObject()->className();
         EXPECT_FALSE(main->isEnabled());
         EXPECT_TRUE(form.isEnabled());
       },
       [&](TfrmDDLExec& form) { QTest::mouseClick(form.btnCancel, Qt::LeftButton); }});
  EXPECT_TRUE(stopped);
  // frmDDLExec is the execution window's object name, so the window activated last is the
  // execution window.
  EXPECT_TRUE(active.starts_with("frmDDLExec ")) << active;
  EXPECT_EQ(Boxes(), (Lines{"処理を中断しますか？", "処理を中断しますか？"}));
  EXPECT_TRUE(main->isEnabled());
}

TEST_F(DDLWindowTest, AGoodRunClosesItselfOnlyWithCloseDDL) {
  TfrmObject* connection = Logon();
  struct Case {
    bool closeDDL;
    Lines list;
  };
  // Cases: CloseDDL with one batch; CloseDDL with an empty list; no CloseDDL with one statement
  // that has no ";" line, which still runs (the journal shows B).
  for (const Case& c : {Case{true, {"CREATE TABLE S1.A (X INTEGER)", ";"}}, Case{true, {}},
                        Case{false, {"CREATE TABLE S1.B (X INTEGER)"}}}) {
    SCOPED_TRACE(c.closeDDL);
    // The option is read by the run, so it is set anew before each case.
    AppOption.CloseDDL = c.closeDDL;
    Lines list = c.list;
    Lines log;
    std::vector<std::function<void(TfrmDDLExec&)>> steps;
    // Only the case without CloseDDL needs a step to close the window; with CloseDDL a good run,
    // even an empty one, closes itself.
    if (!c.closeDDL)
      steps.push_back([&](TfrmDDLExec& form) {
        log = LogLines(form);
        form.btnCancel->click();
      });
    // A run without errors raises no EAbort.
    EXPECT_FALSE(RunAndWait(*connection, list, steps));
    EXPECT_TRUE(TfrmDDLExec::Windows().empty());
    if (!c.closeDDL) {
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), "エラー: 0 件");
    }
  }
  // Closing by itself, or closing a finished window, asks no question.
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Journal(), (Lines{"CREATE TABLE S1.A (X INTEGER)", "CREATE TABLE S1.B (X INTEGER)"}));
}

TEST_F(DDLWindowTest, ThePreviewShowsNothingWithoutShowDDL) {
  Lines list{"DROP TABLE S1.T", ";"};
  AppOption.ShowDDL = false;
  // With ShowDDL off the call returns true without showing a dialog and leaves the list as it was.
  EXPECT_TRUE(ShowDDLPreview(list, "S1", "T"));
  EXPECT_EQ(list, (Lines{"DROP TABLE S1.T", ";"}));
}

TEST_F(DDLWindowTest, ThePreviewStartsCancelsAndSaves) {
  AppOption.ShowDDL = true;
  const Lines statements{"CREATE TABLE S1.T (X INTEGER)", ";"};
  struct Case {
    const char* button;
    bool result;
  };
  for (const Case& c : {Case{"btnCancel", false}, Case{"btnOK", true}}) {
    Lines list = statements;
    std::string caption;
    bool readOnly = false, editable = true;
    // WhenShown runs the callback once the modal preview appears, since ShowDDLPreview blocks
    // until the preview closes.
    WhenShown<TfrmDDLPreview>([&](TfrmDDLPreview& form) {
      caption = form.windowTitle().toStdString();
      readOnly = form.txtLog->ReadOnly();
      editable = form.chkModifySource->isVisible();
      // Buttons are looked up by object name, which is why the cases give them as strings.
      form.findChild<QPushButton*>(c.button)->click();
    });
    EXPECT_EQ(ShowDDLPreview(list, "S1", "T"), c.result) << c.button;
    // The caption joins the schema and name with a dot.
    EXPECT_EQ(caption, "S1.T のコンパイル");
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(editable);
    EXPECT_EQ(list, statements);
  }
  // Saving writes the statements with CR LF and keeps the preview open.
  const std::string path = env.Path("saved.sql");
  // The queued path is the answer to the save-file dialog.
  env.Dialogs().QueueFile(path);
  Lines list = statements;
  WhenShown<TfrmDDLPreview>([&](TfrmDDLPreview& form) {
    form.btnSave->click();
    EXPECT_TRUE(form.isVisible());
    form.btnCancel->click();
  });
  // With an empty schema the suggested file name is just the name plus .sql, as checked below.
  EXPECT_FALSE(ShowDDLPreview(list, "", "R1"));
  ASSERT_EQ(env.Dialogs().files.size(), 1u);
  EXPECT_EQ(env.Dialogs().files[0].fileName, "R1.sql");
  EXPECT_EQ(env.Dialogs().files[0].caption, "SQL文の保存");
  std::stringstream saved;
  // Read in binary mode so the CR LF line ends are compared exactly as written.
  saved << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(saved.str(), "CREATE TABLE S1.T (X INTEGER)\r\n;\r\n");
  EXPECT_EQ(Boxes(), Lines{"SQL文の保存が完了しました。"});
  // The bounds are kept for the next preview.
  platform::KeyScope scope(AppRegistry);
  // The preview's bounds are stored under the GUI key named SQLPREVIEW.
  EXPECT_TRUE(AppRegistry.KeyExists(GuiKey("SQLPREVIEW")));
}

}  // namespace
}  // namespace testing_objedit
