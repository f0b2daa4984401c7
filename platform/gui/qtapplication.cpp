#include "platform/gui/qtapplication.h"

#include <QThread>

#include <cstdio>
#include <exception>

#include "platform/dialogs.h"
#include "platform/silentabort.h"

namespace platform {
namespace {

void ShowErrorHere(const std::string& text) {
  try {
    MessageRequest request{QCoreApplication::applicationName().toStdString(), text, kMessageIconError, {}};
    Dialogs().ShowMessage(request);
  } catch (const std::exception& e) {
    // Nobody to show it to: the error still reaches a reader.
    std::fprintf(stderr, "%s\n(%s)\n", text.c_str(), e.what());
  }
}

}  // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const SilentAbort&) {
  } catch (const std::exception& e) {
    ShowEscapedError(e.what());
  } catch (...) {
    ShowEscapedError(kUnknownException);
  }
  // The event was dealt with: nobody else is to take it up.
  return true;
}

void ShowEscapedError(const std::string& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(app, [text] { ShowErrorHere(text); }, Qt::QueuedConnection);
    return;
  }
  ShowErrorHere(text);
}

}  // namespace platform
