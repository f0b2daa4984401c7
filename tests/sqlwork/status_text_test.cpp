// The message panel's run texts end with their runs: the Esc hint once the
// program waits for the user again, a run's elapsed time once another
// window is active.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <string>

#include "tests/sqlwork/sqlwindow_fixture.h"

namespace {

constexpr char kEscHint[] = "[ESC]キーを押すと処理を中断";
constexpr char kElapsed[] = "処理時間：";
// Long enough for any idle pass; the wait ends as soon as the program waits.
constexpr int kIdleDeadlineMillis = 5000;
constexpr int kProgressDone = 3;
constexpr int kProgressTotal = 10;

class StatusTexts : public testing_sqlwork::SQLWindow {
 protected:
  // Lets the program wait for the user once, as between two of the user's
  // actions.
  static void WaitForTheUser() {
    QEventLoop loop;
    const QMetaObject::Connection idle =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                         [&loop] { loop.quit(); }, Qt::QueuedConnection);
    QTimer::singleShot(kIdleDeadlineMillis, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(idle);
  }
  bool PanelHolds(const char* text) const { return Panel2().find(text) != std::string::npos; }
};

TEST_F(StatusTexts, RunTextsEndWithTheirRuns) {
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE SCHEMA S");
  connection->ExecSQL("CREATE TABLE S.T (A INTEGER)");
  connection->ExecSQL("COMMIT");
  struct Case {
    const char* name;
    const char* text;
    std::function<void()> run;
    bool staysWhileIdle;
    std::function<void()> leave;  // another window made active
  };
  const Case cases[] = {
      // What every run calls on the main window as it goes: the data page's
      // apply ends with it, and nothing took the hint away.
      {"the Esc hint of a run's progress", kEscHint, [this] { main->ShowProgress(kProgressDone, kProgressTotal); },
       false, [] {}},
      {"the SQL window's elapsed time", kElapsed,
       [this] {
         TfrmSQL* form = OpenFromMain();
         ASSERT_NE(form, nullptr);
         SetText(*form, "SELECT A FROM S.T");
         form->actExec->trigger();
       },
       true, [this] { OpenFromMain(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    EXPECT_TRUE(PanelHolds(c.text)) << Panel2();
    WaitForTheUser();
    EXPECT_EQ(PanelHolds(c.text), c.staysWhileIdle) << Panel2();
    c.leave();
    WaitForTheUser();
    EXPECT_FALSE(PanelHolds(c.text)) << Panel2();
  }
}

}  // namespace
