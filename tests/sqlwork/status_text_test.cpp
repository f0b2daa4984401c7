// The message panel's run texts end with their runs: the Esc hint once the
// program waits for the user again, a run's elapsed time once another
// window is active or its own window, the last, is closed. Reached as the
// user reaches them, by clicks and keys on the windows.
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
  for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10))",
                          "INSERT INTO S.T VALUES (1, 'one')", "COMMIT"})
    connection->ExecSQL(sql);
  AppOption.UpdateMode = true;
  // A SELECT run in a new SQL window by its run button.
  const auto runInNewWindow = [this](const char* sql) -> TfrmSQL* {
    TfrmSQL* form = OpenFromMain();
    if (!form) return nullptr;
    SetText(*form, sql);
    ClickButton(*form->actExec);
    return form;
  };
  struct Case {
    const char* name;
    const char* text;
    std::function<void()> run;
    bool staysWhileIdle;
    std::function<void()> leave;  // another window made active, or its own closed
  };
  const Case cases[] = {
      // A change typed into a result and applied as editing is switched
      // off: its progress ends with the apply, and nothing took the hint
      // away.
      {"the Esc hint of a change's apply", kEscHint,
       [&] {
         TfrmSQL* form = runInNewWindow("SELECT A, B FROM S.T");
         ASSERT_NE(form, nullptr);
         ASSERT_TRUE(form->fraData->btnUpdate->isChecked());
         TypeIntoCell(*form->fraData, 1, "two");
         ClickButton(*form->fraData->btnUpdate);
       },
       false, [] {}},
      {"the SQL window's elapsed time, another window made active", kElapsed,
       [&] { ASSERT_NE(runInNewWindow("SELECT A FROM S.T"), nullptr); }, true, [this] { OpenFromMain(); }},
      {"the SQL window's elapsed time, its window closed", kElapsed,
       [&] {
         for (TfrmSQL* open : Windows()) CloseFrame(open);
         ASSERT_NE(runInNewWindow("SELECT A FROM S.T"), nullptr);
       },
       true, [this] { ClickButton(*Windows().back()->actExit); }},
      // The connection window minimised: the SQL window is the last one
      // shown and nothing is active once it is closed.
      {"the SQL window's elapsed time, the last window shown closed", kElapsed,
       [&] {
         connection->parentWidget()->showMinimized();
         WaitForTheUser();
         ASSERT_NE(runInNewWindow("SELECT A FROM S.T"), nullptr);
       },
       true, [this] { ClickButton(*Windows().back()->actExit); }},
      // The logoff closes the connection's windows, the SQL window last.
      {"the SQL window's elapsed time, the last window closed", kElapsed,
       [&] { ASSERT_NE(runInNewWindow("SELECT A FROM S.T"), nullptr); }, true,
       [this] {
         ClickButton(*main->actMain->Action("actDBLogoff"));
         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         EXPECT_TRUE(main->ChildWindows().empty());
       }},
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
  EXPECT_EQ(Boxes(), Lines{});
}

}  // namespace
