// runbar: what the windows that run statements on one of the main window's
// connections (the SQL window, the script runner) build alike: their menu
// in the main bar, the command bar's text buttons and its tail of the data
// source and the statement separator, handlers run through RunReported, and
// the files dropped on them.
#pragma once

#include <QAction>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/ovforms.h"
#include "sqlwork/sqlactions.h"

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QToolBar;
class TovComboBox;
class TovStrEdit;

// The windows' design size: an editor or list over a result or log of a
// few rows each.
inline constexpr int kRunWindowWidth = 640;
inline constexpr int kRunWindowHeight = 480;

struct TActionSlot {
  QAction*& Action;
  TActionSpec Spec;
};
// Each slot's action made from its spec, owned by `form`.
void MakeActions(QWidget& form, std::initializer_list<TActionSlot> actions);

// The window's picture and help, its task button; files may be dropped
// on it.
void ShowRunWindow(TovForm& form, int image, int helpContext);

// The window's menu, merged into the main bar while the window is active;
// `run` comes first.
QMenu* AddRunMenu(QWidget& form, const char* caption, QAction* run);

// The command bar: the actions as text buttons of one width.
QToolBar* AddRunBar(QWidget& form, std::initializer_list<QAction*> actions);

struct TRunBarTail {
  QLabel* NameLabel;
  TovComboBox* DataSource;
  QLabel* SeparatorLabel;
  TovStrEdit* Separator;
};
// The data source's combo and the separator's edit, each with its label, at
// the end of the bar.
TRunBarTail AddRunBarTail(QToolBar& bar, QWidget& form);
// The width at which the window shows its whole bar, so that the data
// source's combo does not start behind the bar's "»"; asked once the combo
// holds its entries.
int RunBarWidth(const QWidget& form, const QToolBar& bar);

// Each action runs its handler of `form` through RunReported.
template <class Form>
void ConnectReported(Form& form, std::initializer_list<std::pair<QAction*, void (Form::*)()>> handlers) {
  for (const auto& [action, handler] : handlers)
    QObject::connect(action, &QAction::triggered, &form,
                     [&form, handler = handler] { RunReported([&] { (form.*handler)(); }); });
}

// A drag that carries URLs is accepted.
void AcceptUrlDrag(QDragEnterEvent& event);
// The drop is accepted; the paths of its local files, taken whole however
// long.
std::vector<std::string> DroppedFiles(QDropEvent& event);
