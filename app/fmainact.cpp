/*
 * Builds the main window's actions from the MainActions() table, fills the menu bar, the editor
 * pop-up and the tool bars with them, and keeps their enabled state and short-cuts current. An
 * action is either wired here through Wire, or is external: its name is kept in external_ and a
 * trigger goes through ActionHandler(name). ApplyConnectionState and UpdateActions turn the
 * current connection, the connection-state rules and the handlers present into enabled and visible
 * states. Short-cuts are stored as codes in a property and become key sequences only in
 * AssignKeySequences. The user-command, report and window-list items are dropped and rebuilt as
 * their sources change.
 */
#include "app/fmainact.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

#include "app/core/fmaineditcore.h"
#include "app/core/fobjectcore.h"
#include "app/core/ovdoc.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovmsg.h"
#include "app/core/ovshortcut.h"
#include "app/core/zarur.h"
#include "app/fmainedit.h"
#include "app/fobjddl.h"
#include "app/fobject.h"
#include "app/ovforms.h"
#include "app/ovhhelp.h"
#include "platform/qstr.h"
#include "ui/ovimages.h"
#include "ui/ovmenubar.h"

namespace {

// The short-cut an item has by its settings or its form, as a code; the
// key sequence it acts on may be left empty when an earlier item holds it.
constexpr char kShortCutProperty[] = "ovShortCut";
// The state the connection-state rules gave an action.
constexpr char kRuleEnabledProperty[] = "ovRuleEnabled";

// The tool-bar items, tagged 1 to 6 in the order of the frame's tool bars.
constexpr const char* kToolBarCaptions[] = {"標準", "編集", "表示", "ツール", "管理", "新規作成"};

// Pairs a home-page action's name with the address its item opens.
struct THomePage {
  const char* Action;
  const char* Address;
};
// The program has no web pages of its own: no address, so no items.
constexpr THomePage kHomePages[] = {
    {"actHelpHomePageTop", ""},
    {"actHelpHomePageTech", ""},
    {"actHelpHomePageFAQ", ""},
};

// An item that never got the property reads as 0, since an invalid QVariant converts to 0.
int ShortCutOf(const QAction* action) { return action->property(kShortCutProperty).toInt(); }

void SetShortCutOf(QAction* action, int code) { action->setProperty(kShortCutProperty, code); }

}  // namespace

// The order matters: BuildMenus, FillToolBars and the edit actions look actions up by name, so
// CreateActions runs first. The listener registered last reruns ApplyConnectionState, and the
// destructor clears it so it never calls into a destroyed object.
TMainActions::TMainActions(const TMainFrame& frame) : QObject(frame.Window), frame_(frame) {
  CreateActions();
  EditActions = new TMainEditActions(frame_, *this);
  BuildMenus();
  FillToolBars();
  SetActionHandlerListener([this] { ApplyConnectionState(); });
}

TMainActions::~TMainActions() { SetActionHandlerListener(nullptr); }

// Each definition gives one action owned by this object. Its default short-cut is stored only as a
// code here; ApplyShortCuts later turns codes into key sequences. An action added to the frame
// window has its short-cut act anywhere in that window.
void TMainActions::CreateActions() {
  for (const TActionDef& def : MainActions()) {
    auto* action = new QAction(imgMain().Icon(def.Image), Q(def.Caption), this);
    action->setObjectName(Q(def.Name));
    action->setToolTip(Q(ShortHint(def.Hint)));
    action->setProperty(kRuleEnabledProperty, true);
    SetShortCutOf(action, TextToShortCut(DefaultActionKeys(def.Name)));
    actions_[def.Name] = action;
    if (def.Runner == TActionRunner::External) {
      external_[action] = def.Name;
      Wire(action, [this, name = def.Name, action] { RunExternal(name, action); });
    }
    // Short-cut carriers act only in the connection windows that copy them:
    // left off every widget, their short-cuts never act here.
    if (def.Runner != TActionRunner::ShortCutOnly) frame_.Window->addAction(action);
  }
  Wire(Action("actDBCommit"), [this] { EndTransaction(true); });
  Wire(Action("actDBRollback"), [this] { EndTransaction(false); });
  Wire(Action("actDBLogon"), [this] { frame_.Logon(); });
  Wire(Action("actDBLogoff"), [this] { Logoff(); });
  Wire(Action("actFileExit"), [this] { frame_.Window->close(); });
  Wire(Action("actWindowClose"), [this] {
    if (QMdiSubWindow* active = frame_.MdiArea->activeSubWindow()) active->close();
  });
  Wire(Action("actWindowCascade"), [this] { frame_.MdiArea->cascadeSubWindows(); });
  Wire(Action("actWindowTileH"), [this] { TileWindows(true); });
  Wire(Action("actWindowTileV"), [this] { TileWindows(false); });
  // Minimises from the last created child back to the first.
  Wire(Action("actWindowMinimizeAll"), [this] {
    const QList<QMdiSubWindow*> children = frame_.MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it) (*it)->showMinimized();
  });
  Wire(Action("actWindowArrange"), [this] { ArrangeIcons(); });
  Wire(Action("actHelp"), [this] {
    bool callHelp = true;
    frame_.Help->HelpHandler(HELP_INDEX, 0, callHelp);
  });
  // Every home-page action is wired, but BuildHomePageMenu lists only those with an address.
  for (const THomePage& page : kHomePages)
    Wire(Action(page.Action), [address = page.Address] { QDesktopServices::openUrl(QUrl(address)); });
}

QAction* TMainActions::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

QToolButton* TMainActions::NewObjectButton(const std::string& name) const {
  const auto it = newObjectButtons_.find(name);
  return it == newObjectButtons_.end() ? nullptr : it->second;
}

// Recording the item in handled_ is what makes HasHandler accept it. Because this object is the
// connection's context, the handler is dropped together with it.
void TMainActions::Wire(QAction* item, std::function<void()> run) {
  handled_.insert(item);
  connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
}

// The list's entries whose item data is not a QWidget are skipped.
std::vector<QWidget*> TMainActions::ConnectionWindows() const {
  std::vector<QWidget*> windows;
  for (int i = 0; i < frame_.ConnectionList->count(); ++i)
    if (auto* window = qobject_cast<QWidget*>(frame_.ConnectionList->itemData(i).value<QObject*>()))
      windows.push_back(window);
  return windows;
}

// Each item leaves both sets before it is deleted, so HasHandler and ApplyConnectionState never
// look up a freed pointer; the vector is emptied for the rebuild.
void TMainActions::DropItems(std::vector<QAction*>& items) {
  for (QAction* item : items) {
    handled_.erase(item);
    external_.erase(item);
    delete item;
  }
  items.clear();
}

// An item wired here counts as handled at once; an external one also needs a handler registered
// under its name. A user-command item, for example, stays without a handler until
// kUserCommandCommand is registered.
bool TMainActions::HasHandler(const QAction* item) const {
  if (!handled_.count(item)) return false;
  const auto external = external_.find(item);
  return external == external_.end() || ActionHandler(external->second) != nullptr;
}

// ---- menus and tool bars ----

void TMainActions::BuildMenus() {
  // The menu bar set on the frame window is reused; mnuWindow is kept for the window list built on
  // each opening.
  mnuMain = frame_.Window->menuBar();
  mnuMain->setObjectName("mnuMain");
  for (const TMenuDef& def : MainMenus()) {
    QMenu* menu = mnuMain->addMenu(Q(def.Caption));
    menu->setObjectName(Q(def.Name));
    SetMenuGroup(*menu, def.GroupIndex);
    BuildMenuItems(menu, def.Items);
    if (def.Name == "mnuWindow") mnuWindow = menu;
  }
  // Hidden when built; later only a connection-state rule naming it can show it again.
  Action("actAdminJob")->setVisible(false);
  popEditor = new QMenu(frame_.Window);
  popEditor->setObjectName("popEditor");
  BuildMenuItems(popEditor, EditorPopupItems());
  // These connections come after every menu is built, as mnuReport exists only once SpecialItem
  // has made it. The edit menu, the editor pop-up and the report submenu refresh their states each
  // time they open.
  connect(frame_.Window->findChild<QMenu*>("mnuView"), &QMenu::aboutToShow, this, &TMainActions::ViewMenuShow);
  connect(mnuWindow, &QMenu::aboutToShow, this, &TMainActions::WindowMenuShow);
  for (QMenu* menu : {frame_.Window->findChild<QMenu*>("mnuEdit"), popEditor, mnuReport})
    connect(menu, &QMenu::aboutToShow, this, &TMainActions::UpdateActions);
}

// A name is a separator, a defined action, or else one of the items SpecialItem builds itself.
void TMainActions::BuildMenuItems(QMenu* menu, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (item == kMenuSeparator)
      menu->addSeparator();
    else if (QAction* action = Action(item))
      menu->addAction(action);
    else
      SpecialItem(menu, item);
  }
}

// A second menu item for an existing action, with its own short-cut code. It mirrors the action's
// enabled state and caption through changed, and is added to the frame window so that its
// short-cut acts.
QAction* TMainActions::ProxyItem(QMenu* menu, const std::string& target, const char* keys) {
  QAction* action = Action(target);
  auto* item = menu->addAction(action->icon(), action->text());
  item->setToolTip(action->toolTip());
  SetShortCutOf(item, TextToShortCut(keys));
  // The item follows its action's state and caption.
  connect(action, &QAction::changed, item, [item, action] {
    item->setEnabled(action->isEnabled());
    item->setText(action->text());
  });
  item->setEnabled(action->isEnabled());
  Wire(item, [action] {
    if (action->isEnabled()) action->trigger();
  });
  frame_.Window->addAction(item);
  return item;
}

void TMainActions::SpecialItem(QMenu* menu, const std::string& name) {
  QAction* item = nullptr;
  // Tags 1 to 6 index frame_.ToolBars in order. Tag 3 ("表示"), for example, toggles bars[2], the
  // third tool bar.
  if (name == "mnuToolBar") {
    mnuToolBar = menu->addMenu("ツールバー");
    mnuToolBar->setObjectName("mnuToolBar");
    const std::vector<QToolBar*> bars = frame_.ToolBars;
    for (int tag = 1; tag <= static_cast<int>(std::size(kToolBarCaptions)); ++tag) {
      QAction* toggle = mnuToolBar->addAction(kToolBarCaptions[tag - 1]);
      toggle->setCheckable(true);
      toggle->setChecked(true);
      toggle->setProperty(kTagProperty, tag);
      QToolBar* bar = bars[static_cast<size_t>(tag - 1)];
      Wire(toggle, [bar, toggle] { bar->setVisible(toggle->isChecked()); });
    }
    connect(mnuToolBar, &QMenu::aboutToShow, this, &TMainActions::ViewMenuShow);
    return;
  }
  // Their checks are refreshed by ViewMenuShow, which finds these items by the object names set at
  // the end.
  if (name == "mnuWorkSpace" || name == "mnuTaskBar" || name == "mnuStatusBar") {
    static const std::map<std::string, const char*> captions = {
        {"mnuWorkSpace", "ワークスペース"}, {"mnuTaskBar", "タスクバー"}, {"mnuStatusBar", "ステータスバー"}};
    item = menu->addAction(captions.at(name));
    item->setCheckable(true);
    if (name == "mnuWorkSpace") Wire(item, [this, item] { frame_.SetWorkSpaceVisible(item->isChecked()); });
    if (name == "mnuTaskBar") Wire(item, [this, item] { frame_.TaskBar->setVisible(item->isChecked()); });
    if (name == "mnuStatusBar") Wire(item, [this, item] { frame_.StatusBar->setVisible(item->isChecked()); });
  } else if (name == "mnuDispList" || name == "mnuDispReport") {
    // The exclusive group is formed when the report item arrives, taking in the list item created
    // before it; details start checked.
    const bool list = name == "mnuDispList";
    item = menu->addAction(list ? "一覧(&L)" : "詳細(&D)");
    item->setCheckable(true);
    (list ? mnuDispList : mnuDispReport) = item;
    if (!list) {
      auto* group = new QActionGroup(menu);
      group->addAction(mnuDispList);
      group->addAction(mnuDispReport);
      mnuDispReport->setChecked(true);
    }
    Wire(item, [this, list] { SetObjectListStyle(list); });
  } else if (name == "mnuViewRefresh") {
    // Added to the frame window so that F5 acts without opening the menu.
    item = menu->addAction("最新の情報に更新(&R)");
    SetShortCutOf(item, TextToShortCut("F5"));
    Wire(item, [this] { ReloadFocusedForm(); });
    frame_.Window->addAction(item);
  } else if (name == "mnuMacroExec") {
    item = ProxyItem(menu, "actEditMacroExec", "Ctrl+M");
  } else if (name == "mnuPopEditOpen") {
    item = ProxyItem(menu, "actEditOpen", "Ctrl+O");
  } else if (name == "mnuUserCommand" || name == "mnuReport") {
    // The named separator marks the insertion point: built items go in before it, and the setup
    // action always stays last.
    const bool commands = name == "mnuUserCommand";
    QMenu* sub = menu->addMenu(commands ? "ユーザー定義コマンド" : "レポート出力");
    sub->setObjectName(Q(name));
    QAction* separator = sub->addSeparator();
    separator->setObjectName(commands ? "mnuTB1" : "mnuTB2");
    sub->addAction(Action(commands ? "actToolCommandSetup" : "actToolReportSetup"));
    (commands ? mnuUserCommand : mnuReport) = sub;
    (commands ? mnuTB1 : mnuTB2) = separator;
    return;
  } else if (name == "mnuHomePage") {
    mnuHomePage = menu->addMenu("ホームページを開く");
    mnuHomePage->setObjectName("mnuHomePage");
    return;
  } else if (name == "mnuWindowList") {
    // Only the separator is kept; WindowMenuShow appends the window items after it.
    mnuWindowList = menu->addSeparator();
    return;
  }
  // The object name lets ViewMenuShow find the item and lets AssignKeySequences look up its
  // definition.
  if (item) item->setObjectName(Q(name));
}

// "cmbDBName" places the connection list itself; any other name without an action is skipped.
void TMainActions::FillToolBars() {
  for (const TToolBarDef& bar : MainToolBars()) {
    auto* toolBar = frame_.Window->findChild<QToolBar*>(Q(bar.Name));
    for (const std::string& item : bar.Items) {
      if (item == "cmbDBName") {
        toolBar->addWidget(frame_.ConnectionList);
      } else if (QAction* action = Action(item)) {
        toolBar->addAction(action);
      }
    }
  }
  for (const TNewObjectButton& def : NewObjectButtons()) {
    auto* button = new QToolButton(frame_.NewObjectBar);
    button->setObjectName(Q(def.Name));
    button->setIcon(imgMain().Icon(def.Image));
    button->setToolTip(Q(def.Caption));
    // The image index is what ApplyConnectionState passes to EditorRegistered to decide whether
    // the button can act.
    button->setProperty(kImageIndexProperty, def.Image);
    button->setAutoRaise(true);
    frame_.NewObjectBar->addWidget(button);
    newObjectButtons_[def.Name] = button;
    connect(button, &QToolButton::clicked, this, [this, button] { RunConnectionCommand(kNewObjectCommand, button); });
  }
}

// ---- state ----

void TMainActions::ApplyConnectionState() {
  // The rules give each name an Enabled and a Visible flag, and that name may be a new-object
  // button, the user-command items or an action. An external action keeps its rule result in a
  // property, which the next loop combines with the presence of its handler. For example, an
  // action the rules enable stays disabled until its handler is registered and this runs again.
  TConnectionState state;
  state.Count = frame_.ConnectionList->count();
  state.AutoCommit = AppOption.AutoCommit;
  if (auto* connection = qobject_cast<TfrmObject*>(frame_.Face->CurrentConnection())) {
    state.Current = true;
    state.Remote = connection->Remote;
    state.CatalogLevel = connection->CatalogLevel;
    state.LevelReduced = connection->LevelReduced();
  }
  const bool newObjects = ActionHandler(kNewObjectCommand) != nullptr;
  for (const auto& [name, rule] : ConnectionStateRules(state)) {
    if (QToolButton* button = NewObjectButton(name)) {
      // A button opens the editor of its kind, once one is registered.
      button->setEnabled(rule.Enabled && newObjects &&
                         EditorRegistered(button->property(kImageIndexProperty).toInt()));
    } else if (name == kUserCommandItems) {
      // A user-command item needs both the rule and a registered handler.
      for (QAction* item : userCommandItems_) item->setEnabled(rule.Enabled && HasHandler(item));
    } else if (QAction* action = Action(name)) {
      action->setProperty(kRuleEnabledProperty, rule.Enabled);
      action->setEnabled(rule.Enabled);
      action->setVisible(rule.Visible);
    }
  }
  // The rules take over an action of another subsystem once its handler is there.
  for (const auto& [name, action] : actions_)
    if (external_.count(action))
      action->setEnabled(action->property(kRuleEnabledProperty).toBool() && ActionHandler(name) != nullptr);
  // Set last, so whether a logon procedure exists overrides any rule for this action.
  Action("actDBLogon")->setEnabled(frame_.CanLogon());
}

void TMainActions::UpdateActions() {
  EditActions->UpdateStates();
  const auto* connection = AsConnectionWindow(frame_.Face->CurrentConnection());
  // Report items act only on a selection, so they need at least one selected object in the current
  // connection.
  const bool selected = connection && connection->ObjectCount().Selected > 0;
  for (QAction* item : reportItems_) item->setEnabled(selected && HasHandler(item));
}

// ---- short-cuts ----

void TMainActions::ApplyShortCuts() {
  // Each saved setting is matched to a definition by its setting name; then all key sequences are
  // reassigned.
  for (const TovShortCut& sc : ShortCuts)
    for (const TActionDef& def : MainActions())
      if (ShortCutSettingName(def.Name) == sc.Name) SetShortCutOf(Action(def.Name), TextToShortCut(sc.Keys));
  AssignKeySequences();
}

// Only entries already in ShortCuts are updated; none are added.
void TMainActions::StoreShortCuts() {
  for (TovShortCut& sc : ShortCuts)
    for (const TActionDef& def : MainActions())
      if (ShortCutSettingName(def.Name) == sc.Name) sc.Keys = ShortCutToText(ShortCutOf(Action(def.Name)));
}

int TMainActions::ShortCut(const std::string& name) const {
  const QAction* action = Action(name);
  return action ? ShortCutOf(action) : kScNone;
}

void TMainActions::SetShortCuts(const std::map<std::string, int>& codes) {
  for (const auto& [name, code] : codes)
    if (QAction* action = Action(name)) SetShortCutOf(action, code);
  AssignKeySequences();
}

// Walks depth first, so items follow menu order. Submenu entries are not collected themselves, and
// an item met twice keeps its first place. Actions found in no menu come last.
std::vector<QAction*> TMainActions::ItemsInMenuOrder() const {
  std::vector<QAction*> items;
  const std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
    for (QAction* item : menu->actions()) {
      if (item->menu())
        walk(item->menu());
      else if (std::find(items.begin(), items.end(), item) == items.end())
        items.push_back(item);
    }
  };
  // The bar's own menus: an active child's merged ones belong to the child.
  for (const QAction* top : mnuMain->actions())
    if (top->menu() && top->menu()->parent() == mnuMain) walk(top->menu());
  walk(popEditor);
  for (const auto& entry : actions_)
    if (std::find(items.begin(), items.end(), entry.second) == items.end()) items.push_back(entry.second);
  return items;
}

// Two items with one short-cut: the first in menu order acts. Qt would
// silence both, so the later one keeps its short-cut for the settings only.
// The connection windows' carriers act elsewhere and take part in no match.
void TMainActions::AssignKeySequences() {
  // With two items on Ctrl+M, for example, the first in menu order gets the key sequence and the
  // second an empty one. The second keeps its code in the property, so StoreShortCuts still saves
  // it. Carriers always get their sequence and reserve no code.
  std::set<int> taken;
  for (QAction* item : ItemsInMenuOrder()) {
    const int code = ShortCutOf(item);
    const TActionDef* def = FindActionDef(item->objectName().toStdString());
    const bool carrier = def && def->Runner == TActionRunner::ShortCutOnly;
    const bool acts = code != kScNone && (carrier || taken.insert(code).second);
    item->setShortcut(acts ? ShortCutToKeySequence(code) : QKeySequence());
  }
}

// ---- document menus ----

void TMainActions::BuildUserCommandMenu() {
  // New items go in before the separator and are added to the frame window so their short-cuts
  // act. They are marked external under kUserCommandCommand, so they stay disabled until that
  // handler exists. Key sequences, states and the connection windows' copies are then brought up
  // to date.
  DropItems(userCommandItems_);
  for (const TUserCommandEntry& entry : UserCommandMenuEntries(ShareDir)) {
    auto* item = new QAction(Q(entry.Name), mnuUserCommand);
    SetShortCutOf(item, entry.ShortCut);
    item->setProperty(kTagProperty, entry.Seq);
    Wire(item, [this, item] { RunConnectionCommand(kUserCommandCommand, item); });
    external_[item] = kUserCommandCommand;
    mnuUserCommand->insertAction(mnuTB1, item);
    frame_.Window->addAction(item);
    userCommandItems_.push_back(item);
  }
  AssignKeySequences();
  ApplyConnectionState();
  CopyToConnectionWindows(kCopyUserCommandMenuCommand);
}

void TMainActions::BuildReportMenu() {
  // Report items are not added to the frame window, and UpdateActions sets their state from the
  // current selection.
  DropItems(reportItems_);
  for (const TReportEntry& entry : ReportMenuEntries(ShareDir)) {
    auto* item = new QAction(Q(entry.Name), mnuReport);
    item->setProperty(kTagProperty, entry.Tag);
    Wire(item, [this, item] { RunConnectionCommand(kReportCommand, item); });
    external_[item] = kReportCommand;
    mnuReport->insertAction(mnuTB2, item);
    reportItems_.push_back(item);
  }
  UpdateActions();
  CopyToConnectionWindows(kCopyReportMenuCommand);
}

std::vector<TReportEntry> TMainActions::ReportMenuItems() const {
  std::vector<TReportEntry> items;
  for (const QAction* item : reportItems_)
    items.push_back({item->text().toStdString(), item->property(kTagProperty).toInt(),
                     KeySequenceToShortCut(item->shortcut())});
  return items;
}

void TMainActions::BuildHomePageMenu() {
  // The submenu is cleared first, so calling this again does not duplicate items.
  mnuHomePage->clear();
  for (const THomePage& page : kHomePages)
    if (*page.Address) mnuHomePage->addAction(Action(page.Action));
}

void TMainActions::RefreshObjectMenus() { CopyToConnectionWindows(kCopyObjectMenusCommand); }

// When no handler is registered this does nothing. Otherwise the handler runs once for each
// connection window, with only the request's Connection set.
void TMainActions::CopyToConnectionWindows(const char* command) {
  const TActionHandler* copy = ActionHandler(command);
  if (!copy) return;
  for (QWidget* window : ConnectionWindows()) {
    TActionRequest request;
    request.Connection = AsConnectionWindow(window);
    (*copy)(request);
  }
}

// ---- running ----

void TMainActions::RunExternal(const std::string& name, QObject* sender) {
  // Returns silently without a handler, and without a current connection when the action needs
  // one. EAbort ends the run without a message; any other exception is shown in a message box.
  const TActionHandler* handler = ActionHandler(name);
  if (!handler) return;
  TActionRequest request;
  request.Connection = AsConnectionWindow(frame_.Face->CurrentConnection());
  request.Sender = sender;
  if (ActionNeedsConnection(name) && !request.Connection) return;
  if (name == "actViewSQL") {
    // Away from the editor first, so the new window takes the focus.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  }
  if (name == "actViewField") EditActions->FieldTarget(request);
  if (name == "actViewTemplate") request.Text = EditActions->SelectedEditorText();
  try {
    const bool accepted = (*handler)(request);
    // An accepted options dialog may have changed AutoCommit, so the commit and rollback states
    // are worked out again.
    if (name == "actToolOption" && accepted) {
      const bool enabled = CommitRollbackEnabled(frame_.ConnectionList->count(), AppOption.AutoCommit);
      Action("actDBCommit")->setEnabled(enabled);
      Action("actDBRollback")->setEnabled(enabled);
    }
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    MsgBox(e.what(), MB_ICONERROR);
  }
}

// The connection window's own commands report their errors themselves.
void TMainActions::RunConnectionCommand(const char* command, QObject* sender) {
  const TActionHandler* handler = ActionHandler(command);
  TActionRequest request;
  request.Connection = AsConnectionWindow(frame_.Face->CurrentConnection());
  request.Sender = sender;
  // The command needs both a handler and a current connection window.
  if (!handler || !request.Connection) return;
  try {
    (*handler)(request);
  } catch (...) {
  }
}

// Only a TfrmObject connection can end a transaction. The :: qualifier calls the free function of
// that name, not this member.
void TMainActions::EndTransaction(bool commit) {
  auto* connection = qobject_cast<TfrmObject*>(frame_.Face->CurrentConnection());
  if (!connection) return;
  TConnectionTransactions tx(connection->DataModule->Connection);
  try {
    frame_.Face->SetStatusText(kStatusMessagePanel,
                        ::EndTransaction(tx, commit, AppOption.AutoCommit, connection->ConnectionLabel()));
  } catch (const std::exception& e) {
    MsgBox(e.what(), MB_ICONERROR);
  }
}

// The connection's frame is brought forward and closed through its own close, which the window may
// still refuse.
void TMainActions::Logoff() {
  QWidget* connection = frame_.Face->CurrentConnection();
  if (!connection) return;
  try {
    for (QMdiSubWindow* sub : frame_.MdiArea->subWindowList())
      if (sub->widget() == connection) {
        frame_.Face->ShowChildWindow(sub);
        sub->close();
      }
  } catch (...) {
  }
}

// ---- view and window menus ----

void TMainActions::ViewMenuShow() {
  // Also runs when the tool-bar submenu opens, so its checks always match which bars are hidden at
  // that moment.
  const bool any = frame_.ConnectionList->count() > 0;
  mnuDispList->setEnabled(any);
  mnuDispReport->setEnabled(any);
  frame_.Window->findChild<QAction*>("mnuViewRefresh")->setEnabled(any);
  const std::vector<QToolBar*> bars = frame_.ToolBars;
  for (QAction* toggle : mnuToolBar->actions())
    toggle->setChecked(!bars[static_cast<size_t>(toggle->property(kTagProperty).toInt() - 1)]->isHidden());
  frame_.Window->findChild<QAction*>("mnuWorkSpace")->setChecked(!frame_.WorkSpace->isHidden());
  frame_.Window->findChild<QAction*>("mnuTaskBar")->setChecked(!frame_.TaskBar->isHidden());
  frame_.Window->findChild<QAction*>("mnuStatusBar")->setChecked(!frame_.StatusBar->isHidden());
}

// Applies to the open connection windows; AddConnectionEntry gives a newly added one the style
// currently checked.
void TMainActions::SetObjectListStyle(bool list) {
  for (QWidget* window : ConnectionWindows())
    if (auto* connection = qobject_cast<TfrmObject*>(window)) connection->lstObject->SetListStyle(list);
}

// Climbs from the focused widget to the form that sits directly inside an MDI frame and asks it to
// reload. With the focus outside every child, nothing happens.
void TMainActions::ReloadFocusedForm() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
      SendFormMessage(w, kMsgReload);
      return;
    }
}

// Rebuilt on every opening, and hidden frames are skipped without using a number. With three
// frames where the second is hidden, the items read "&1" and "&2" for the first and third.
void TMainActions::WindowMenuShow() {
  DropItems(windowListItems_);
  QMdiSubWindow* active = frame_.MdiArea->activeSubWindow();
  int number = 0;
  for (QMdiSubWindow* sub : frame_.MdiArea->subWindowList(QMdiArea::CreationOrder)) {
    if (sub->isHidden()) continue;
    auto* item = mnuWindow->addAction(QString("&%1 %2").arg(++number).arg(sub->windowTitle()));
    item->setCheckable(true);
    item->setChecked(sub == active);
    Wire(item, [this, sub] { frame_.Face->ShowChildWindow(sub); });
    windowListItems_.push_back(item);
  }
  // The separator shows only when at least one window item follows it.
  mnuWindowList->setVisible(number > 0);
}

// Hidden and minimised children take no part. With a 900×600 viewport and three windows placed one
// above the other, each gets 900×200 at y 0, 200 and 400; an integer-division remainder stays
// empty.
void TMainActions::TileWindows(bool oneAboveTheOther) {
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sub : frame_.MdiArea->subWindowList(QMdiArea::CreationOrder))
    if (!sub->isHidden() && !sub->isMinimized()) windows.push_back(sub);
  if (windows.empty()) return;
  const QSize area = frame_.MdiArea->viewport()->size();
  const int count = static_cast<int>(windows.size());
  for (int i = 0; i < count; ++i) {
    QMdiSubWindow* sub = windows[static_cast<size_t>(i)];
    sub->showNormal();
    if (oneAboveTheOther) {
      const int height = area.height() / count;
      sub->setGeometry(0, i * height, area.width(), height);
    } else {
      const int width = area.width() / count;
      sub->setGeometry(i * width, 0, width, area.height());
    }
  }
}

// Minimised frames are laid out from the bottom-left corner, and each new row sits above the one
// before. With 160×30 icons in a 400-wide viewport, the first two go at x 0 and 160 and the third
// wraps to y = height − 60.
void TMainActions::ArrangeIcons() {
  const QSize area = frame_.MdiArea->viewport()->size();
  int left = 0;
  int row = 0;
  for (QMdiSubWindow* sub : frame_.MdiArea->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized() || sub->isHidden()) continue;
    const QSize icon = sub->size();
    // A row always takes at least one icon, even one wider than the viewport.
    if (left > 0 && left + icon.width() > area.width()) {
      left = 0;
      ++row;
    }
    sub->move(left, area.height() - (row + 1) * icon.height());
    left += icon.width();
  }
}

#include "moc_fmainact.cpp"
