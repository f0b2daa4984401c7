/*
 * Lets a long job ask whether Escape was pressed without acting on other input meanwhile.
 * PollEscape installs an EscapeFilter on the application, processes pending events once and
 * removes it. The filter swallows Escape presses and holds copies of other user input and
 * window-system closes, which Replay posts back in order to reach their receivers later.
 */
#include "platform/gui/escpoll.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace platform {
namespace {

// Input that would act on the program while the job runs; timers, painting and other events pass
// through.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A close of a top-level window asked for by the window system (not one the
// program itself makes, which reaches the widget directly).
bool IsCloseRequest(const QObject* watched, const QEvent* event) {
  return event->type() == QEvent::Close && watched->isWindowType();
}

bool EscapeFilter::eventFilter(QObject* watched, QEvent* event) {
  const bool close = IsCloseRequest(watched, event);
  if (!close && !IsUserInput(event->type())) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    escapeSeen_ = true;
    return true;
  }
  held_.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
  // The window system's close is answered only when it is delivered again.
  if (close) event->ignore();
  return true;
}

void EscapeFilter::Replay() {
  for (auto& [receiver, event] : held_)
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  held_.clear();
}

bool PollEscape() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is nothing to poll.
  if (!app) return false;
  EscapeFilter filter;
  app->installEventFilter(&filter);
  QCoreApplication::processEvents();
  app->removeEventFilter(&filter);
  // Replayed only after removal, so the posted events reach their receivers instead of being held
  // again.
  filter.Replay();
  return filter.EscapeSeen();
}

}  // namespace platform

#include "moc_escpoll.cpp"
