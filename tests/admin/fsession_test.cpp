/*
 * Tests the session window opened from the admin menu, with sessions the fixture plants beside
 * this program's own live connection. Each test logs on, opens the window through the menu and
 * drives its list view and kill action. Dialog answers are queued in advance, and the tests check
 * the message boxes shown and the tool command lines recorded. Ending a session runs rdbterm, then
 * rereads the sessions with rdbps and their locks with rdblkinf, and the tests read those calls
 * from the tail of the call log.
 */
#include "admin/fsession.h"

#include <QAction>
#include <QToolBar>

#include <algorithm>

#include "tests/admin/admin_fixture.h"
#include "ui/ovcomctrls.h"
#include "ui/ovstdctl.h"

namespace {

using testing_admin::Lines;

// The sessions of programs the test makes up beside the living ones.
class SessionMonitor : public testing_admin::AdminProgram {
 protected:
  // Planting the rows in the constructor means each test's first reading of the list already holds
  // the made-up sessions.
  SessionMonitor() { sample.PlantMonitorRows(); }
  // Collects the untrimmed first-column text of each top-level row in list order, so the padding
  // of the process id stays in.
  static Lines Captions(TovListView& list) {
    Lines captions;
    for (int i = 0; i < list.topLevelItemCount(); ++i) captions.push_back(list.topLevelItem(i)->text(0).toStdString());
    return captions;
  }
  // Compares trimmed text, so a bare id such as "4711" matches the padded caption; null when
  // nothing matches, which later checks use to show that a session is gone.
  static QTreeWidgetItem* Row(TovListView& list, const char* process) {
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      if (list.topLevelItem(i)->text(0).trimmed() == process) return list.topLevelItem(i);
    return nullptr;
  }
};

TEST_F(SessionMonitor, OpensFromTheMenuAndEndsASession) {
  Logon();
  TfrmSession* form = OpenFromMenu<TfrmSession>("actAdminSession");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "セッション情報 - ORVUSER @ ORVSAMPLE");
  EXPECT_EQ(form->cmbDBName->currentText().toStdString(), "ORVUSER @ ORVSAMPLE");
  TovListView& list = *form->lstSession;
  // The fixture's sessions and this program's own, live one.
  const std::string own = std::to_string(QCoreApplication::applicationPid());
  Lines captions = Captions(list), expected{"       7", "    4711", "    4800", "    5120"};
  // Pads the own pid to the width of "       7"; std::min keeps the subtraction from wrapping when
  // the pid is longer, and such a pid simply gets no padding.
  expected.push_back(std::string(expected.front().size() - std::min(expected.front().size(), own.size()), ' ') + own);
  // Sorting both sides makes the check independent of the order in which the list shows its rows.
  std::sort(captions.begin(), captions.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(captions, expected);
  ASSERT_NE(Row(list, own.c_str()), nullptr);
  EXPECT_EQ(Row(list, own.c_str())->text(3).toStdString(), "ORVUSER");
  const QColor blue(0, 0, 255);
  // Rows 4711 and 7 are expected in blue, and 5120 and 4800 not; the colour of the own pid's row
  // is not checked.
  EXPECT_EQ(Row(list, "4711")->foreground(0).color(), blue);
  EXPECT_EQ(Row(list, "7")->foreground(0).color(), blue);
  EXPECT_NE(Row(list, "5120")->foreground(0).color(), blue);  // this program, another user
  EXPECT_NE(Row(list, "4800")->foreground(0).color(), blue);

  // Kill stays disabled until a row is current.
  EXPECT_FALSE(form->actKill->isEnabled());
  list.setCurrentItem(Row(list, "5120"));
  EXPECT_TRUE(form->actKill->isEnabled());
  // A refresh rereads the list, and the current row must stay on the same process.
  form->actRefresh->trigger();
  EXPECT_EQ(list.currentItem()->text(0).trimmed().toStdString(), "5120");

  // A second opening brings the first forward.
  AdminMenuItem("actAdminSession")->trigger();
  EXPECT_EQ(Windows<TfrmSession>().size(), 1u);

  list.setCurrentItem(Row(list, "4800"));
  // The first answer is No, so 4800 must stay listed; the second is Yes and removes it, and each
  // trigger records its own question.
  env.Dialogs().QueueMessage(IDNO);
  form->actKill->trigger();
  EXPECT_NE(Row(list, "4800"), nullptr);
  env.Dialogs().QueueMessage(IDYES);
  form->actKill->trigger();
  EXPECT_EQ(Row(list, "4800"), nullptr);
  EXPECT_EQ(Boxes(), (Lines{"指定したプロセスを切断しますか？", "指定したプロセスを切断しますか？"}));
  // The list again: the sessions, then their locks.
  EXPECT_EQ(ToolCalls().back(), "rdblkinf\t-l\t-e");
  // Read backwards from the end of the log: rdbterm with "pid/13", then rdbps, then rdblkinf.
  EXPECT_EQ(ToolCalls()[ToolCalls().size() - 2], "rdbps\t-e");
  EXPECT_EQ(ToolCalls()[ToolCalls().size() - 3], "rdbterm\t-p\t4800/13");
  // No queued answer may remain, so each trigger asked exactly once.
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// Ending a session asks first; a session of this very program (its own
// connection) is named as such in the question, another is not.
TEST_F(SessionMonitor, TheQuestionNamesASessionOfThisProgram) {
  Logon();
  TfrmSession* form = OpenFromMenu<TfrmSession>("actAdminSession");
  ASSERT_NE(form, nullptr);
  TovListView& list = *form->lstSession;
  const std::string own = std::to_string(QCoreApplication::applicationPid());
  struct Case {
    std::string process;
    std::string question;
  };
  const Case cases[] = {
      {own, "指定したプロセスはこのプログラム自身の接続です。切断すると、その接続は使えなくなります。\r\n"
            "指定したプロセスを切断しますか？"},
      {"5120", "指定したプロセスを切断しますか？"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process);
    QTreeWidgetItem* row = Row(list, c.process.c_str());
    ASSERT_NE(row, nullptr);
    list.setCurrentItem(row);
    // Cleared per case so that Boxes holds only this case's question.
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(IDNO);
    // The Delete key on the list leads to the same question as actKill.
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(Boxes(), (Lines{c.question}));
    EXPECT_NE(Row(list, c.process.c_str()), nullptr) << "answered No: still listed";
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(SessionMonitor, AnEndingWithoutItsSuccessLineFailsAndTheListIsReread) {
  Logon();
  TfrmSession* form = OpenFromMenu<TfrmSession>("actAdminSession");
  ASSERT_NE(form, nullptr);
  TovListView& list = *form->lstSession;
  setenv("SYMFOWARE_TOOL_FAIL", "rdbterm:nosuccess", 1);
  list.setCurrentItem(Row(list, "4711"));
  env.Dialogs().QueueMessage(IDYES);
  // IDYES answers the question, and IDOK answers the failure box that follows it.
  env.Dialogs().QueueMessage(IDOK);
  const size_t before = ToolCalls().size();
  QTest::keyClick(&list, Qt::Key_Delete);
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "コマンドの実行に失敗しました。\r\nrdbtermが正常終了しました 復帰コード 00\r\n");
  // The list is reread even though the ending failed.
  EXPECT_EQ(ToolCalls().size(), before + 3);  // the ending, then the list and its locks again
  // The row is gone after the reread because the session was ended, even though the output lacked
  // the success line.
  EXPECT_EQ(Row(list, "4711"), nullptr);      // the stand-in ended it all the same
}

TEST_F(SessionMonitor, TheCatalogueFillsTheListWhenTheReportHasNoRows) {
  Logon();
  // With rdbps reporting no rows, the single row comes from the catalogue, with "----" in column 1
  // and "orv" in column 6.
  setenv("SYMFOWARE_TOOL_FAIL", "rdbps:silent", 1);
  TfrmSession* form = OpenFromMenu<TfrmSession>("actAdminSession");
  ASSERT_NE(form, nullptr);
  TovListView& list = *form->lstSession;
  ASSERT_EQ(list.topLevelItemCount(), 1);
  QTreeWidgetItem* row = list.topLevelItem(0);
  EXPECT_EQ(row->text(0).toStdString(), "    4321");
  EXPECT_EQ(row->text(1).toStdString(), "----");
  EXPECT_EQ(row->text(3).toStdString(), "ORVUSER");
  EXPECT_EQ(row->text(6).toStdString(), "orv");
  list.setCurrentItem(row);
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  form->actKill->trigger();
  const Lines calls = ToolCalls();
  // The catalogue row passes rdbterm the bare pid, with no "/13" suffix as in the first test.
  EXPECT_EQ(calls[calls.size() - 3], "rdbterm\t-p\t4321");
}

}  // namespace
