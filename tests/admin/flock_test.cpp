#include "admin/flock.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFontMetrics>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "admin/fsession.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/session/standin.h"
#include "tests/admin/admin_fixture.h"
#include "tests/common/child_steps.h"
#include "tests/standin/session_script.h"
#include "ui/ovcomctrls.h"

namespace {

// Another program, as GUEST on `dataSource`, holds an uncommitted UPDATE of
// one customer until the parent lets it go; its process ID.
pid_t HoldCustomerUpdateInChild(TChildSteps& steps, const char* dataSource) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  try {
    std::unique_ptr<platform::SqlSession> other = symfoware::OpenStandinSession(dataSource, "GUEST", "guest");
    other->Database().transaction();
    testing_odbc::RunDdl(*other, "UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1");
    other->StatementDone();
    if (!steps.TellParent() || !steps.AwaitParentWhile([] { QCoreApplication::processEvents(); })) ::_exit(1);
  } catch (const std::exception&) {
    ::_exit(1);
  }
  ::_exit(0);
}

using testing_admin::Lines;

// How long the waiting program waits for the lock: longer than any test
// holds it.
constexpr int kWaiterPatienceMillis = 60000;

class MonitorWindows : public testing_admin::AdminProgram {
 protected:
  static Lines Row(TovListView& list, int index) {
    Lines texts;
    QTreeWidgetItem* item = list.topLevelItem(index);
    for (int i = 0; i < item->columnCount(); ++i) texts.push_back(item->text(i).toStdString());
    return texts;
  }
  // The other program's user writes the sample's customers by the owner's grant.
  static void LetGuestUpdateCustomers(const char* dataSource = testing_tools::kSampleDataSource) {
    std::unique_ptr<platform::SqlSession> owner =
        symfoware::OpenStandinSession(dataSource, testing_tools::kSampleUser, testing_tools::kSamplePassword);
    testing_odbc::RunDdl(*owner, "GRANT UPDATE ON TABLE SALES.CUSTOMER TO GUEST");
  }
};

// The locks of programs the test makes up beside the living ones.
class LockMonitor : public MonitorWindows {
 protected:
  LockMonitor() { sample.PlantMonitorRows(); }
};

// Two samples as the README builds them, nothing made up: the monitors list
// the programs logged on and the locks they hold.
class LiveMonitors : public MonitorWindows {
 protected:
  static constexpr char kSecondSample[] = "ORVSAMPLE2";
  LiveMonitors() { sample.AddSample(kSecondSample); }
  TfrmObject* LogonTo(const char* dataSource) {
    return new TfrmObject(main.get(), testing_tools::kSamplePassword, testing_tools::kSampleUser, dataSource);
  }
  // The list's rows as "<pid>/<sid>" of the session window, or the pid
  // column of the lock window.
  static Lines Sessions(TovListView& list) {
    Lines rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      rows.push_back(list.topLevelItem(i)->text(0).trimmed().toStdString() + "/" + list.topLevelItem(i)->text(1).toStdString());
    return rows;
  }
};

// Another program holds an uncommitted UPDATE in one of the two samples
// while this one is logged on to both: the session window lists every
// session once (this program's two and the other's), the lock window the
// one hold; ending the other's session ends that one alone.
TEST_F(LiveMonitors, TwoSamplesAndOneRealHold) {
  struct Case {
    const char* heldIn;
    const char* dsi;
  };
  const Case cases[] = {{testing_tools::kSampleDataSource, "ORVSAMPLE.CUSTOMER_DSI"},
                        {kSecondSample, "ORVSAMPLE2.CUSTOMER_DSI"}};
  LogonTo(testing_tools::kSampleDataSource);
  LogonTo(kSecondSample);
  const std::string own = std::to_string(::getpid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heldIn);
    LetGuestUpdateCustomers(c.heldIn);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = HoldCustomerUpdateInChild(steps, c.heldIn);
    ASSERT_TRUE(steps.AwaitChild());
    const std::string pid = std::to_string(child);
    env.Dialogs().messages.clear();
    TfrmSession* sessions = OpenFromMenu<TfrmSession>("actAdminSession");
    TfrmLock* locks = OpenFromMenu<TfrmLock>("actAdminLock");
    Lines listed = sessions ? Sessions(*sessions->lstSession) : Lines();
    std::vector<Lines> held;
    for (int i = 0; locks && i < locks->lstLock->topLevelItemCount(); ++i) held.push_back(Row(*locks->lstLock, i));
    Lines afterEnd;
    int heldAfterEnd = -1;
    if (sessions) {
      for (int i = 0; i < sessions->lstSession->topLevelItemCount(); ++i)
        if (sessions->lstSession->topLevelItem(i)->text(0).trimmed().toStdString() == pid)
          sessions->lstSession->setCurrentItem(sessions->lstSession->topLevelItem(i));
      env.Dialogs().QueueMessage(IDYES);
      QTest::keyClick(sessions->lstSession, Qt::Key_Delete);
      afterEnd = Sessions(*sessions->lstSession);
    }
    if (locks) {
      locks->btnRollback->trigger();
      heldAfterEnd = locks->lstLock->topLevelItemCount();
    }
    steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(child));

    ASSERT_NE(sessions, nullptr);
    ASSERT_NE(locks, nullptr);
    Lines unique = listed;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique.size(), listed.size()) << testing::PrintToString(listed);
    const auto ofProcess = [](const Lines& rows, const std::string& process) {
      return std::count_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.starts_with(process + "/"); });
    };
    EXPECT_EQ(ofProcess(listed, pid), 1);
    EXPECT_GE(ofProcess(listed, own), 2);  // a session in each sample
    EXPECT_EQ(ofProcess(listed, pid) + ofProcess(listed, own), static_cast<long>(listed.size()));
    ASSERT_EQ(held.size(), 1u) << testing::PrintToString(held);
    EXPECT_EQ(held[0], (Lines{c.dsi, pid, held[0][2], "GRANT", "GUEST", "ODBC", "admin_tests/admin_tests", "DSI", "EX"}));
    EXPECT_EQ(ofProcess(afterEnd, pid), 0);
    EXPECT_EQ(afterEnd.size(), listed.size() - 1);
    EXPECT_EQ(heldAfterEnd, 0);
    EXPECT_EQ(Boxes(), (Lines{"指定したプロセスを切断しますか？"}));
    for (QWidget* window : {static_cast<QWidget*>(sessions), static_cast<QWidget*>(locks)}) window->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LockMonitor, LocksGroupedByDsiFromTheMenu) {
  Logon();
  TfrmLock* form = OpenFromMenu<TfrmLock>("actAdminLock");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "ロック情報 - ORVUSER @ ORVSAMPLE");
  TovListView& list = *form->lstLock;
  ASSERT_EQ(list.topLevelItemCount(), 4);
  EXPECT_EQ(Row(list, 0), (Lines{"ORVSAMPLE.CUSTOMER", "4711", "12", "GRANT", "ORVUSER", "ODBC", "orv/orv", "ROW", "EX"}));
  EXPECT_EQ(Row(list, 3), (Lines{"ORVSAMPLE.ORDERS", "5120", "15", "GRANT", "GUEST", "ODBC", "orv/orv", "ROW", "SH"}));
  EXPECT_EQ(list.topLevelItem(0)->foreground(0).color(), QColor(0, 0, 255));
  EXPECT_NE(list.topLevelItem(3)->foreground(0).color(), QColor(0, 0, 255));  // this program, another user
  EXPECT_EQ(ToolCalls().back(), "rdblkinf\t-l\t-e");

  // A failing report leaves the list empty after the runner's message.
  setenv("SYMFOWARE_TOOL_FAIL", "rdblkinf:code", 1);
  env.Dialogs().QueueMessage(IDOK);
  form->btnRollback->trigger();
  EXPECT_EQ(list.topLevelItemCount(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("復帰コード 12"), std::string::npos);
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// The connection window's tree pop-up reaches the monitors through the
// handlers RegisterAdmin registers; the window follows the combo and closes
// with its connection.
TEST_F(LockMonitor, FromTheTreePopUpFollowingTheConnection) {
  TfrmObject* connection = Logon();
  connection->Action("actLock")->trigger();
  connection->Action("actSession")->trigger();
  ASSERT_EQ(Windows<TfrmLock>().size(), 1u);
  ASSERT_EQ(Windows<TfrmSession>().size(), 1u);
  connection->Action("actLock")->trigger();
  EXPECT_EQ(Windows<TfrmLock>().size(), 1u);

  TfrmObject* second = Logon();
  TfrmLock* form = Windows<TfrmLock>().front();
  form->DBChange(nullptr);
  ASSERT_EQ(form->cmbDBName->count(), 2);
  form->cmbDBName->setCurrentIndex(1);
  EXPECT_EQ(form->ConnectionWindow, static_cast<TovConnectionWindow*>(second));
  EXPECT_EQ(form->lstLock->topLevelItemCount(), 4);

  qobject_cast<QMdiSubWindow*>(second->parentWidget())->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Windows<TfrmLock>().empty());
  EXPECT_EQ(Windows<TfrmSession>().size(), 1u);
}

// A DBA opens the monitors while another program holds an uncommitted
// UPDATE: the lock window lists its exclusive lock on the table's DSI and
// the session window its session; once it rolls back the lock is gone.
// Another program, as GUEST on the sample, runs the same UPDATE, which
// waits for the lock of the holder; it tells the parent as it starts.
pid_t WaitForCustomerUpdateInChild(TChildSteps& steps) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  try {
    symfoware::SetTableLockWaitForTests(kWaiterPatienceMillis);
    std::unique_ptr<platform::SqlSession> other =
        symfoware::OpenStandinSession(testing_tools::kSampleDataSource, "GUEST", "guest");
    other->Database().transaction();
    if (!steps.TellParent()) ::_exit(1);
    testing_odbc::RunDdl(*other, "UPDATE SALES.CUSTOMER SET ZIP = '100-0003' WHERE CUST_ID = 1");
    other->Database().rollback();
    other->StatementDone();
  } catch (const std::exception&) {
    ::_exit(1);
  }
  ::_exit(0);
}

// A program holds an uncommitted UPDATE and another waits for it: the
// session window tells the holder from the waiter (the process list says
// both wait), as the lock window does, and the states fit their column.
TEST_F(LiveMonitors, TheSessionWindowTellsTheHolderFromTheWaiter) {
  LetGuestUpdateCustomers();
  TChildSteps holding, waiting;
  ASSERT_TRUE(holding.Ready());
  ASSERT_TRUE(waiting.Ready());
  const pid_t holder = HoldCustomerUpdateInChild(holding, testing_tools::kSampleDataSource);
  ASSERT_TRUE(holding.AwaitChild());
  const pid_t waiter = WaitForCustomerUpdateInChild(waiting);
  ASSERT_TRUE(waiting.AwaitChild());
  LogonTo(testing_tools::kSampleDataSource);
  // The waiter is in its wait once the lock window lists it waiting.
  TfrmLock* locks = OpenFromMenu<TfrmLock>("actAdminLock");
  const auto listsWaiter = [&] {
    for (int i = 0; locks && i < locks->lstLock->topLevelItemCount(); ++i)
      if (Row(*locks->lstLock, i)[1] == std::to_string(waiter) && Row(*locks->lstLock, i)[3] == "WAIT") return true;
    return false;
  };
  const QDeadlineTimer bound(kWaiterPatienceMillis / 2);
  while (locks && !listsWaiter() && !bound.hasExpired()) locks->btnRollback->trigger();
  const bool waiterListed = listsWaiter();
  TfrmSession* sessions = OpenFromMenu<TfrmSession>("actAdminSession");
  std::map<std::string, Lines> rows;
  for (int i = 0; sessions && i < sessions->lstSession->topLevelItemCount(); ++i)
    rows[sessions->lstSession->topLevelItem(i)->text(0).trimmed().toStdString()] = Row(*sessions->lstSession, i);
  holding.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(holder));
  EXPECT_TRUE(TChildSteps::EndedWell(waiter));

  ASSERT_TRUE(waiterListed);
  ASSERT_NE(sessions, nullptr);
  constexpr int kStateColumn = 2;
  struct Case {
    const char* name;
    pid_t process;
    const char* role;     // in the state
    const char* notRole;  // never in it
  };
  const Case cases[] = {{"the holder", holder, "(占有)", "ロック待ち"},
                        {"the waiter", waiter, "(ロック待ち)", "占有"},
                        {"this program", ::getpid(), "", "("}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(rows.count(std::to_string(c.process)), 1u) << testing::PrintToString(rows);
    const std::string state = rows[std::to_string(c.process)][kStateColumn];
    EXPECT_NE(state.find(c.role), std::string::npos) << state;
    EXPECT_EQ(state.find(c.notRole), std::string::npos) << state;
    const QFontMetrics metrics(sessions->lstSession->font());
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(state)),
              sessions->lstSession->columnWidth(kStateColumn))
        << "the state fits its column";
  }
  EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
}

TEST_F(LockMonitor, AnotherProgramsOpenUpdateAndItsSession) {
  LetGuestUpdateCustomers();
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    std::unique_ptr<platform::SqlSession> other =
        symfoware::OpenStandinSession(testing_tools::kSampleDataSource, "GUEST", "guest");
    other->Database().transaction();
    testing_odbc::RunDdl(*other, "UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1");
    other->StatementDone();
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    other->Database().rollback();
    other->StatementDone();
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    ::_exit(0);
  }
  ASSERT_TRUE(steps.AwaitChild());
  const std::string pid = std::to_string(child);
  Logon();
  TfrmLock* locks = OpenFromMenu<TfrmLock>("actAdminLock");
  TfrmSession* sessions = OpenFromMenu<TfrmSession>("actAdminSession");
  std::vector<Lines> held;
  for (int i = 0; locks && i < locks->lstLock->topLevelItemCount(); ++i)
    if (Row(*locks->lstLock, i)[1] == pid) held.push_back(Row(*locks->lstLock, i));
  Lines session;
  for (int i = 0; sessions && i < sessions->lstSession->topLevelItemCount(); ++i)
    if (sessions->lstSession->topLevelItem(i)->text(0).trimmed().toStdString() == pid)
      session = Row(*sessions->lstSession, i);
  steps.TellChild();
  ASSERT_TRUE(steps.AwaitChild());
  locks->btnRollback->trigger();  // the window's refresh
  bool heldAfterRollback = false;
  for (int i = 0; i < locks->lstLock->topLevelItemCount(); ++i)
    heldAfterRollback = heldAfterRollback || Row(*locks->lstLock, i)[1] == pid;
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child));

  ASSERT_NE(locks, nullptr);
  ASSERT_NE(sessions, nullptr);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0][0], "ORVSAMPLE.CUSTOMER_DSI");
  EXPECT_EQ(Lines(held[0].begin() + 3, held[0].end()),
            (Lines{"GRANT", "GUEST", "ODBC", "admin_tests/admin_tests", "DSI", "EX"}));
  ASSERT_FALSE(session.empty());
  EXPECT_EQ(session[3], "GUEST");
  EXPECT_FALSE(heldAfterRollback);
  EXPECT_EQ(locks->lstLock->topLevelItemCount(), 4);  // the fixture's rows stay
}

// The DBA ends that program's session from the session window: it ends at
// once, so its row and its lock leave the monitors.
TEST_F(LockMonitor, TheSessionWindowEndsAnotherProgramHoldingALock) {
  LetGuestUpdateCustomers();
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = HoldCustomerUpdateInChild(steps, testing_tools::kSampleDataSource);
  ASSERT_TRUE(steps.AwaitChild());
  const std::string pid = std::to_string(child);
  Logon();
  TfrmSession* sessions = OpenFromMenu<TfrmSession>("actAdminSession");
  const auto rowOfChild = [&]() -> QTreeWidgetItem* {
    for (int i = 0; sessions && i < sessions->lstSession->topLevelItemCount(); ++i)
      if (sessions->lstSession->topLevelItem(i)->text(0).trimmed().toStdString() == pid)
        return sessions->lstSession->topLevelItem(i);
    return nullptr;
  };
  QTreeWidgetItem* row = rowOfChild();
  const std::string sid = row ? row->text(1).toStdString() : "";
  if (row) {
    sessions->lstSession->setCurrentItem(row);
    env.Dialogs().QueueMessage(IDYES);
    QTest::keyClick(sessions->lstSession, Qt::Key_Delete);
  }
  TfrmLock* locks = OpenFromMenu<TfrmLock>("actAdminLock");
  bool held = false;
  for (int i = 0; locks && i < locks->lstLock->topLevelItemCount(); ++i)
    held = held || Row(*locks->lstLock, i)[1] == pid;
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child));

  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Boxes(), (Lines{"指定したプロセスを切断しますか？"}));
  const Lines calls = ToolCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "rdbterm\t-p\t" + pid + "/" + sid), calls.end());
  EXPECT_EQ(rowOfChild(), nullptr);
  ASSERT_NE(locks, nullptr);
  EXPECT_FALSE(held);
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

}  // namespace
