/*
 * Keeps top-level windows that place themselves on the free area of a screen. KeptInside does the
 * arithmetic on plain rectangles. KeepOnScreen picks the room with ScreenRoomAt, measures the
 * frame, shrinks the client size so the frame fits, then moves the window to where KeptInside puts
 * it. PlaceOnScreen is a move followed by that check.
 */
#include "platform/gui/screenplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform {

QRect KeptInside(QRect frame, const QRect& room) {
  // The upper bound is the last edge at which the frame still ends inside. For a room 0..1919 and
  // a frame 800 wide it is 1120, so a left of 1500 becomes 1120; a wider frame gets the room's own
  // edge.
  frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
  frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
  return frame;
}

QRect KeptOnScreen(QRect frame, const QScreen& screen) { return KeptInside(frame, screen.availableGeometry()); }

QRect ScreenRoomAt(QPoint at, const QWidget& window) {
  if (const QScreen* under = QGuiApplication::screenAt(at)) return under->availableGeometry();
  if (const QScreen* own = window.screen()) return own->availableGeometry();
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->availableGeometry() : QRect();
}

namespace {

// The frame's borders and title bar around the window: as shown, or as the
// platform window knows them before it is shown (none where it cannot).
QMargins FrameMarginsOf(QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  if (frame != inner)
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
  // Creating the native window gives a handle whose frame margins can be asked before the window
  // is shown.
  window.winId();
  return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

}  // namespace

void KeepOnScreen(QWidget& window) {
  if (!window.isWindow()) return;
  const QRect room = ScreenRoomAt(window.frameGeometry().topLeft(), window);
  if (room.isEmpty()) return;
  const QMargins margins = FrameMarginsOf(window);
  // The client size is capped at the room less the frame margins, so the whole frame fits.
  const QSize fits = window.size().boundedTo(room.size().shrunkBy(margins));
  if (fits != window.size()) window.resize(fits);
  // The frame's place is the window's position.
  const QRect frame(window.pos(), window.size().grownBy(margins));
  const QRect kept = KeptInside(frame, room);
  if (kept.topLeft() != frame.topLeft()) window.move(kept.topLeft());
}

void PlaceOnScreen(QWidget& window, QPoint at) {
  window.move(at);
  KeepOnScreen(window);
}

}  // namespace platform
