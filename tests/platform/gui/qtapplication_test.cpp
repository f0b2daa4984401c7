#include "platform/gui/qtapplication.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/silentabort.h"
#include "platform/sqlbackend.h"
#include "tests/platform/testapp.h"

namespace {

using EscapedTexts = std::vector<std::string>;

// An edit whose key handler throws what the test gives it for F5 and
// types every other key.
class EscapingKeyEdit : public QLineEdit {
 public:
  std::function<void()> thrower;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_F5) thrower();
    QLineEdit::keyPressEvent(event);
  }
};

EscapedTexts EscapedErrorsShown(const platform::ScriptedDialogs& dialogs) {
  EscapedTexts texts;
  for (const platform::MessageRequest& m : dialogs.messages) {
    EXPECT_EQ(m.flags, platform::kMessageIconError) << m.text;
    texts.push_back(m.text);
  }
  return texts;
}

// The tests' application object is the program's own.
TEST(ProgramApplication, IsTheApplicationTheTestsRun) {
  EXPECT_NE(dynamic_cast<platform::ProgramApplication*>(&TestApp()), nullptr);
}

// Whatever escapes a key handler, a timer or a queued call is shown as an
// error with its text, a silent abort not at all, and the program goes on:
// the next keys are typed as before.
TEST(ProgramApplication, ShowsWhatEscapesAHandlerAndGoesOn) {
  TestApp();
  platform::ScopedScriptedDialogs dialogs;
  EscapingKeyEdit edit;
  edit.show();
  struct Case {
    const char* name;
    std::function<void()> thrower;
    std::function<void(EscapingKeyEdit&)> run;
    EscapedTexts shown;
  } cases[] = {
      {"a database error in a key handler", [] { throw platform::SqlError("'abc' は正しくありません"); },
       [](EscapingKeyEdit& e) { QTest::keyClick(&e, Qt::Key_F5); }, {"'abc' は正しくありません"}},
      {"a timer", [] {},
       [](EscapingKeyEdit&) {
         QTimer::singleShot(0, [] { throw std::runtime_error("timer"); });
         QTest::qWait(1);
         QCoreApplication::processEvents();
       },
       {"timer"}},
      {"a queued call", [] {},
       [](EscapingKeyEdit& e) {
         QMetaObject::invokeMethod(&e, [] { throw std::logic_error("queued"); }, Qt::QueuedConnection);
         QCoreApplication::processEvents();
       },
       {"queued"}},
      {"something else than an exception", [] { throw 1; },
       [](EscapingKeyEdit& e) { QTest::keyClick(&e, Qt::Key_F5); }, {platform::kUnknownException}},
      {"a silent abort", [] { throw platform::SilentAbort(); },
       [](EscapingKeyEdit& e) { QTest::keyClick(&e, Qt::Key_F5); }, {}},
      {"another thread's queued call", [] {},
       [](EscapingKeyEdit&) {
         QThread worker;
         QObject there;
         there.moveToThread(&worker);
         worker.start();
         QMetaObject::invokeMethod(&there, [] { throw std::runtime_error("worker"); }, Qt::BlockingQueuedConnection);
         worker.quit();
         worker.wait();
         QCoreApplication::processEvents();
       },
       {"worker"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->messages.clear();
    edit.clear();
    edit.thrower = c.thrower;
    c.run(edit);
    EXPECT_EQ(EscapedErrorsShown(*dialogs), c.shown);
    QTest::keyClicks(&edit, "go on");
    EXPECT_EQ(edit.text().toStdString(), "go on");
  }
}

}  // namespace
