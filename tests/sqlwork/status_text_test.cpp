// The message panel's run texts end with their runs: the Esc hint once the
// program waits for the user again, a run's elapsed time once another
// window is active or its own is closed. The Esc hint is reached as the user reaches it, by
// keys and clicks on the SQL window.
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
  for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER)",
                          "CREATE TABLE S.E (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10))",
                          "INSERT INTO S.E VALUES (1, 'one')", "COMMIT"})
    connection->ExecSQL(sql);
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
         TfrmSQL* form = OpenFromMain();
         ASSERT_NE(form, nullptr);
         SetText(*form, "SELECT A FROM S.T");
         form->actExec->trigger();
       },
       true, [this] { OpenFromMain(); }},
      {"the SQL window's elapsed time, its window closed", kElapsed,
       [this] {
         TfrmSQL* form = OpenFromMain();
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
         TfrmSQL* form = OpenFromMain();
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
    WaitForTheUser();
    EXPECT_FALSE(PanelHolds(c.text)) << Panel2();
  }
  EXPECT_EQ(connection->OpenSQL("SELECT B FROM S.E").AsString(size_t{0}), "two") << "the change was applied";
  EXPECT_EQ(Boxes(), Lines{});
}

}  // namespace
