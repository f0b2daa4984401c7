// The message panel's run texts end with their runs: the Esc hint once the
// program waits for the user again, a run's elapsed time once another
// window is active or its own is closed. The Esc hint is reached as the user reaches it, by
// keys and clicks on the SQL window.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "standin/symfoware/session/standin.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "tests/standin/session_script.h"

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
  // A SQL window opened from the main window, once it is the active one: a
  // user types into it only then, and its activation shows the count.
  TfrmSQL* OpenActive() {
    TfrmSQL* form = OpenFromMain();
    if (form && !QTest::qWaitFor([&] { return main->mdiArea->activeSubWindow() == form->parentWidget(); },
                                 kIdleDeadlineMillis))
      ADD_FAILURE() << "the SQL window never became active";
    return form;
  }
  // Waits for what leaving a window shows; the activation of the next one
  // comes when the window system sends it.
  bool PanelComesToLack(const char* text) const {
    return QTest::qWaitFor([&] { return !PanelHolds(text); }, kIdleDeadlineMillis);
  }
};

TEST_F(StatusTexts, RunTextsEndWithTheirRuns) {
  // The tables are there before the logon: definitions changed through the
  // connection refill its list later, which would show the count over a run's
  // text at a moment the scheduler picks.
  {
    auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER)",
                            "CREATE TABLE S.E (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10))",
                            "INSERT INTO S.E VALUES (1, 'one')", "COMMIT"})
      testing_odbc::RunDdl(*session, sql);
  }
  TfrmObject* connection = Logon();
  // The connection window's first fill, which ends showing its count.
  WaitForTheUser();
  struct Case {
    const char* name;
    const char* text;
    std::function<void()> run;
    bool staysWhileIdle;
    std::function<void()> leave;  // another window made active, or its own closed
  };
  const Case cases[] = {
      {"the SQL window's elapsed time", kElapsed,
       [this] {
         TfrmSQL* form = OpenActive();
         ASSERT_NE(form, nullptr);
         SetText(*form, "SELECT A FROM S.T");
         form->actExec->trigger();
       },
       true, [this] { OpenActive(); }},
      {"the SQL window's elapsed time, its window closed", kElapsed,
       [this] {
         TfrmSQL* form = OpenActive();
         ASSERT_NE(form, nullptr);
         SetText(*form, "SELECT A FROM S.T");
         ClickButton(*form->actExec);
       },
       true, [this] { ClickButton(*Windows().back()->actExit); }},
      // A change typed into a result and applied as editing is switched
      // off by the bar's button: its progress ends with the apply, and
      // nothing took the hint away.
      {"the Esc hint of a change's apply", kEscHint,
       [this] {
         AppOption.UpdateMode = true;
         TfrmSQL* form = OpenActive();
         ASSERT_NE(form, nullptr);
         SetText(*form, "SELECT A, B FROM S.E");
         ClickButton(*form->actExec);
         ASSERT_TRUE(form->fraData->btnUpdate->isChecked());
         TypeIntoCell(*form->fraData, 1, "two");
         ClickButton(*form->fraData->btnUpdate);
       },
       false, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    EXPECT_TRUE(PanelHolds(c.text)) << Panel2();
    WaitForTheUser();
    EXPECT_EQ(PanelHolds(c.text), c.staysWhileIdle) << Panel2();
    c.leave();
    EXPECT_TRUE(PanelComesToLack(c.text)) << Panel2();
  }
  EXPECT_EQ(connection->OpenSQL("SELECT B FROM S.E").AsString(size_t{0}), "two") << "the change was applied";
  EXPECT_EQ(Boxes(), Lines{});
}

}  // namespace
