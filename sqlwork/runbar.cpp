/*
 * Builds the parts that statement-running windows share: actions made from specs, the window's
 * menu, the command bar of text buttons, the bar's tail for the data source and separator, and the
 * drag and drop of local files. Every widget, menu and action made here is parented to the form,
 * so Qt deletes it with the window.
 */
#include "sqlwork/runbar.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include "sqlwork/sqlactions.h"
#include "ui/ovimages.h"
#include "ui/ovmenubar.h"
#include "ui/ovstdctl.h"
#include "ui/ovtoolbar.h"

void MakeActions(QWidget& form, std::initializer_list<TActionSlot> actions) {
  // Action is a reference to the caller's pointer, so assigning through the const slot fills the
  // caller's variable.
  for (const TActionSlot& slot : actions) slot.Action = MakeAction(&form, slot.Spec);
}

void ShowRunWindow(TovForm& form, int image, int helpContext) {
  form.SetImageIndex(image);
  form.SetHelpContext(helpContext);
  form.setWindowIcon(imgMain().Icon(image));
  form.CreateTaskButton();
  form.setAcceptDrops(true);
}

QMenu* AddRunMenu(QWidget& form, const char* caption, QAction* run) {
  auto* menu = new QMenu(QString::fromUtf8(caption), &form);
  // Puts the menu in the window-menu group, so that when it merges into the main bar it comes
  // before all of the main window's menus.
  SetMenuGroup(*menu, kWindowMenuGroup);
  menu->addAction(run);
  return menu;
}

QToolBar* AddRunBar(QWidget& form, std::initializer_list<QAction*> actions) {
  auto* bar = new QToolBar(&form);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addActions(actions);
  // The same actions are passed again so that their buttons get one common width.
  SetTextButtonWidths(*bar, actions);
  return bar;
}

TRunBarTail AddRunBarTail(QToolBar& bar, QWidget& form) {
  TRunBarTail tail;
  // The label begins with an ideographic space.
  tail.NameLabel = new QLabel(QString::fromUtf8("\u3000データベース"), &form);
  tail.DataSource = new TovComboBox(&form);
  tail.DataSource->setEditable(false);
  tail.SeparatorLabel = new QLabel(QString::fromUtf8("区切り文字"), &form);
  tail.Separator = new TovStrEdit(&form);
  // The four widgets are added in order: label, combo, label, edit.
  for (QWidget* w : std::initializer_list<QWidget*>{tail.NameLabel, tail.DataSource, tail.SeparatorLabel, tail.Separator})
    bar.addWidget(w);
  return tail;
}

int RunBarWidth(const QWidget& form, const QToolBar& bar) {
  // The bar's preferred width plus the form's left and right content margins.
  return bar.sizeHint().width() + form.contentsMargins().left() + form.contentsMargins().right();
}

void AcceptUrlDrag(QDragEnterEvent& event) {
  if (event.mimeData()->hasUrls()) event.acceptProposedAction();
}

std::vector<std::string> DroppedFiles(QDropEvent& event) {
  std::vector<std::string> names;
  for (const QUrl& url : event.mimeData()->urls())
    if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
  event.acceptProposedAction();
  return names;
}
