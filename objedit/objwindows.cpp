/*
 * Places windows relative to the main window and keeps their bounds under a GUI key of the
 * application registry. It also finds the editor form a frame sits in, and checks an editor's name
 * box against the object name rules.
 */
#include "objedit/objwindows.h"

#include <QWidget>

#include "app/core/ovmainwin.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "platform/gui/screenplace.h"
#include "objedit/core/objeditcore.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

TWindowBounds BoundsOf(const QWidget& window) {
  const QRect r = window.geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

QWidget* MainFormWidget() {
  TovMainWindow* main = ControlOptionsWindow();
  return main ? main->Window() : nullptr;
}

// Puts the window's centre on the main window's centre: a main window centred at (800,450) and a
// 400x300 window give a top-left of (600,300). Nothing moves when there is no main window.
void CentreOnMainForm(QWidget& window) {
  if (QWidget* main = MainFormWidget())
    platform::PlaceOnScreen(window, main->geometry().center() - QPoint(window.width() / 2, window.height() / 2));
}

void LoadFormBounds(QWidget& window, const std::string& key) {
  const std::string path = GuiKey(key);
  platform::KeyScope scope(AppRegistry);
  // A missing key, or one that fails to open, leaves the window where it is.
  if (!AppRegistry.KeyExists(path) || !AppRegistry.OpenKey(path, false)) return;
  // The window's current bounds are the defaults, so a value absent from the key keeps its own.
  const TWindowBounds b = ReadWindowBounds(AppRegistry, BoundsOf(window));
  window.setGeometry(b.Left, b.Top, b.Width, b.Height);
  // Bounds kept from a larger screen may lie beyond this one.
  platform::KeepOnScreen(window);
}

void SaveFormBounds(const QWidget& window, const std::string& key) {
  platform::KeyScope scope(AppRegistry);
  if (AppRegistry.OpenKey(GuiKey(key), true)) WriteWindowBounds(AppRegistry, BoundsOf(window));
}

TovForm* OwningForm(const QWidget& frame) {
  for (QWidget* w = frame.parentWidget(); w; w = w->parentWidget())
    if (auto* form = qobject_cast<TovForm*>(w)) return form;
  return nullptr;
}

// Both texts are trimmed before comparing. An existing object's unchanged name skips
// ObjectNameProblem, so a name the catalogue already holds is never refused.
bool AcceptObjectName(TovStrEdit& edit, bool isNew) {
  const std::string name = Trim(edit.text().toStdString());
  if (!isNew && name == Trim(edit.SavedText())) return true;
  const std::optional<std::string> problem = ObjectNameProblem(name);
  if (!problem) return true;
  MsgBox(*problem, MB_ICONWARNING);
  edit.setFocus();
  return false;
}
