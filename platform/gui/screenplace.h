// screenplace: where a top-level window that places itself may stand. A
// window put at the mouse, centred over another or at a stored place can
// land partly or wholly off a screen smaller than the one it was left on;
// these keep its frame on the free area of the screen it shows on.
#pragma once

#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

namespace platform {

// `frame` moved to lie within `room`; a frame larger than the room keeps its
// title bar and left edge on it.
QRect KeptInside(QRect frame, const QRect& room);
// The same within the free area of `screen`.
QRect KeptOnScreen(QRect frame, const QScreen& screen);
// The free area of the screen under `at`; off every screen, that of the
// window's own screen (the primary one for a window not shown yet).
QRect ScreenRoomAt(QPoint at, const QWidget& window);
// Moves a top-level window, and shrinks it where it is larger than the
// room, so that its frame lies on the free area of the screen under its
// top-left corner.
void KeepOnScreen(QWidget& window);
// The window's frame put with its top-left corner at `at`, kept on screen.
void PlaceOnScreen(QWidget& window, QPoint at);

}  // namespace platform
