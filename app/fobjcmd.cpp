// The connection window's commands: its menu "オブジェクトリスト(&O)", the
// tree pop-up, the short-cuts taken over from the main window and the
// handlers of the tree, the list and the find box. The rules they follow
// are fobjcmdcore's; this half gathers the window's state and shows results.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>
#include <stdexcept>
#include <sstream>
#include <utility>

#include "app/core/fmainactcore.h"
#include "app/core/fobjectcore.h"
#include "app/core/ovddlhooks.h"
#include "app/core/ovatexit.h"
#include "app/core/ovkinds.h"
#include "app/core/ovlinebreak.h"
#include "app/core/ovlogonhook.h"
#include "app/core/ovdoc.h"
#include "app/core/ovmsg.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovshortcut.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/workspacecore.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "app/fobject.h"
#include "app/fobjtree.h"
#include "app/ovforms.h"
#include "platform/qstr.h"
#include "ui/fprint.h"
#include "ui/ovlistsel.h"
#include "ui/ovmenubar.h"

namespace {

// The class library's default group: before the main window's menus.
constexpr int kObjectListMenuGroup = 0;
// Asked once, before any object is recompiled.
constexpr const char* kRecompileQuestion = "オブジェクトを再コンパイルしますか？";
constexpr const char* kRecompiled = "オブジェクトが再コンパイルされました。";
constexpr const char* kIgnoreDeleteErrors = "削除時のエラーを無視する";
constexpr const char* kCascadeOption = "CASCADE オプション";
constexpr const char* kDeleted = "オブジェクトが削除されました。";
constexpr const char* kGrepDone = "検索を完了しました。";
constexpr const char* kNewNamePrompt = "新規オブジェクト名";
constexpr const char* kIncludeIndexes = "インデックスも含める";
constexpr const char* kIncludeData = "テーブルデータも含める";
constexpr const char* kPrintTitle = "選択したオブジェクト";
constexpr const char* kRunCommandQuestion = " を実行しますか？";
constexpr const char* kCommandDone = "コマンドを実行しました。";
// Said only when the program was put together without its SQL windows.
constexpr const char* kNoSQLWindow = "SQL ウィンドウを開けません。";
// Read by actCompileExecute with schema, name and kind name as the three binds, in that order.
constexpr const char* kStatusSql =
    "SELECT STATUS FROM ALL_OBJECTS WHERE OWNER = :OWNER AND OBJECT_NAME = :NAME AND OBJECT_TYPE = :TYPE";
constexpr const char* kInvalidStatus = "INVALID";
// The views that read a table or view.
constexpr const char* kReadingViewsSql =
    "SELECT TRIM(V.SCHEMA_NAME), TRIM(V.TABLE_NAME) FROM RDBII_SYSTEM.RDBII_TABLE T, RDBII_SYSTEM.RDBII_TABLE_USAGE U, "
    "RDBII_SYSTEM.RDBII_TABLE V WHERE T.DB_NAME = :DB_NAME AND T.SCHEMA_NAME = :OWNER AND T.TABLE_NAME = :NAME AND "
    "U.TABLE_CODE = T.TABLE_CODE AND V.TABLE_CODE = U.OBJECT_CODE AND V.TABLE_TYPE = 'VW'";
// The triggers of a table.
constexpr const char* kTableTriggersSql =
    "SELECT TRIM(R.TRIG_SCHEMA_NAME), TRIM(R.TRIG_NAME) FROM RDBII_SYSTEM.RDBII_TABLE T, RDBII_SYSTEM.RDBII_TRIGGER R "
    "WHERE T.DB_NAME = :DB_NAME AND T.SCHEMA_NAME = :OWNER AND T.TABLE_NAME = :NAME AND R.EVENT_OBJ_TBL_CODE = "
    "T.TABLE_CODE";
// The grants on a view to others than its owner, to users and to roles.
constexpr const char* kViewGrantsSql =
    "SELECT TRIM(P.PRIVILEGE_TYPE), TRIM(P.GRANTEE) FROM RDBII_SYSTEM.RDBII_TABLE T, RDBII_SYSTEM.RDBII_PRIVILEGES P "
    "WHERE T.DB_NAME = :DB_NAME AND T.SCHEMA_NAME = :OWNER AND T.TABLE_NAME = :NAME AND P.TABLE_CODE = T.TABLE_CODE "
    "AND P.GRANTEE <> T.TABLE_OWNER UNION ALL SELECT TRIM(Q.PRIVILEGE_TYPE), TRIM(R.ROLE_NAME) FROM "
    "RDBII_SYSTEM.RDBII_TABLE T, RDBII_SYSTEM.RDBII_ROLE_PRIV Q, RDBII_SYSTEM.RDBII_ROLE R WHERE T.DB_NAME = :DB_NAME "
    "AND T.SCHEMA_NAME = :OWNER AND T.TABLE_NAME = :NAME AND Q.OBJECT_CODE = T.TABLE_CODE AND R.ROLE_CODE = "
    "Q.ROLE_CODE";
// The tables and views a view reads.
constexpr const char* kViewReadsSql =
    "SELECT TRIM(C.SCHEMA_NAME), TRIM(C.TABLE_NAME) FROM RDBII_SYSTEM.RDBII_TABLE V, RDBII_SYSTEM.RDBII_TABLE_USAGE U, "
    "RDBII_SYSTEM.RDBII_TABLE C WHERE V.DB_NAME = :DB_NAME AND V.SCHEMA_NAME = :OWNER AND V.TABLE_NAME = :NAME AND "
    "U.OBJECT_CODE = V.TABLE_CODE AND C.TABLE_CODE = U.TABLE_CODE";
// The tables a table's foreign keys reference.
constexpr const char* kReferencedTablesSql =
    "SELECT DISTINCT TRIM(R.REF_SCHEMA_NAME), TRIM(R.REF_TABLE_NAME) FROM RDBII_SYSTEM.RDBII_TABLE T, "
    "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R WHERE T.DB_NAME = :DB_NAME AND T.SCHEMA_NAME = :OWNER AND "
    "T.TABLE_NAME = :NAME AND R.DB_CODE = T.DB_CODE AND R.SCHEMA_CODE = T.SCHEMA_CODE AND R.TABLE_CODE = T.TABLE_CODE";
// Probed in the catalogue before ScriptWalkOrder asks for any foreign key.
constexpr const char* kReferentialTable = "RDBII_REFERENTIAL_CONSTRAINT";
// The tip btnLevel1 shows, chosen in btnTreeClick by the tree's order.
constexpr const char* kLevel1HintBySchema = "ユーザー選択時にオブジェクト一覧を表示する";
constexpr const char* kLevel1HintByKind = "オブジェクトタイプ選択時にオブジェクト一覧を表示する";
// Column 0 holds the object name; SubItemsOf starts at kOwnerColumn, so the name is not among the
// sub-items.
constexpr int kOwnerColumn = 1;
constexpr int kKindColumn = 2;
// Emptied by actCompileExecute for each object it finds valid.
constexpr int kStatusColumn = 3;

// The main window's action whose short-cut a command takes, where it is
// not the command's own name.
const std::map<std::string, std::string> kShortCutSources = {
    {"actDelete", "actEditDelete"}, {"actCopy", "actEditCopy"}, {"actPaste", "actEditPaste"}};
// The commands whose short-cuts CopyObjectShortCuts takes from the main window; actions not named
// here get none from it.
const std::vector<std::string> kTakenShortCuts = {
    "actNew",  "actDelete", "actOpen",     "actOpenDefine", "actOpenSource", "actOpenData", "actOpenDataTop",
    "actExec", "actCompile", "actScript",  "actPrint",      "actSynonym",    "actCross",    "actMatrix",
    "actGrant", "actAnalyze", "actGrep",   "actExport",     "actLoad",       "actCopy",     "actPaste"};


// Procedures and functions; actCrossExecute and WriteScripts pass these over on an old remote
// catalogue.
bool IsRoutine(int kind) { return kind == okProcedure || kind == okFunction; }

// The texts of column 1 to the last, in order, which ReplaceCommandPlaceholders receives beside
// the name.
std::vector<std::string> SubItemsOf(const QTreeWidgetItem& item) {
  std::vector<std::string> texts;
  for (int column = kOwnerColumn; column < item.columnCount(); ++column) texts.push_back(item.text(column).toStdString());
  return texts;
}

// The kind comes from the item's image, the schema from the owner column and the name from column
// 0.
TObjectItem ItemOf(const QTreeWidgetItem& item) {
  return {ItemImage(item), item.text(kOwnerColumn).toStdString(), item.text(0).toStdString()};
}

// The object list as the walk sees it.
class ListSelection : public TListSelection {
 public:
  // Binds the walk to this list, with ItemOf as the way a row becomes an object.
  explicit ListSelection(QTreeWidget& list) : TListSelection(list, &ItemOf) {}
};

// What a walk changes, put back however it ends: the list heard again, the
// object count shown, the default cursor.
class WalkScope {
 public:
  // blockSignals returns the earlier state, so a scope inside another puts back what the outer one
  // set rather than simply false.
  WalkScope(QTreeWidget& list, TovMainWindow& main) : list_(list), main_(main), blocked_(list.blockSignals(true)) {}
  ~WalkScope() {
    list_.blockSignals(blocked_);
    main_.ShowObjectCount();
  }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;

 private:
  QTreeWidget& list_;
  TovMainWindow& main_;
  bool blocked_;
  // Declared last, so the wait cursor begins after the signals are blocked and ends after the
  // destructor's body has shown the count.
  TSqlWaitCursor wait_;
};

// The mode a script file is opened with, from whether the path exists now and the SameName option.
TFileMode ModeOf(const std::string& path) {
  return ScriptFileMode(QFileInfo::exists(Q(path)), ScriptOption.SameName);
}

// A null node is no schema node.
bool IsSchemaNode(const QTreeWidgetItem* node) {
  return node && (ItemImage(*node) == kImageSchema || ItemImage(*node) == kImageLoginSchema);
}

}  // namespace

// ---- menus and actions ----

QAction* TfrmObject::AddAction(const std::string& name, const std::string& caption, std::function<void()> run) {
  // The action belongs to this window and its short-cut acts only while the focus is inside it; it
  // is stored under its name, so Action finds it, and a second action of the same name replaces
  // the first in actions_.
  auto* action = new QAction(Q(caption), this);
  action->setObjectName(Q(name));
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(action);
  connect(action, &QAction::triggered, this, [run = std::move(run)] { RunReported(run); });
  actions_[name] = action;
  return action;
}

// The menu state is brought up to date first, so the command meets the enabling of the current
// selection; name must be one AddAction stored, since Action returns null otherwise.
void TfrmObject::RunObjectCommand(const std::string& name) {
  mnuObjectClick();
  Action(name)->trigger();
}

// Null for a name never stored.
QAction* TfrmObject::Action(const std::string& name) const {
  const auto found = actions_.find(name);
  return found == actions_.end() ? nullptr : found->second;
}

// Every command action must exist before the menus below take them by name.
void TfrmObject::setupCommands() {
  for (const TNewObjectEntry& entry : NewObjectEntries()) {
    // Made with an empty body, then rewired so the handler gets the action itself, whose image
    // index tells actNewExecute which kind to create; the disconnect drops the connection
    // AddAction made, so these do not run through RunReported.
    QAction* action = AddAction(entry.Name, entry.Caption, [] {});
    action->setProperty(kImageIndexProperty, entry.Kind);
    disconnect(action, &QAction::triggered, this, nullptr);
    connect(action, &QAction::triggered, this, [this, action] { actNewExecute(action); });
  }
  // The general entry; mnuObjectClick gives it the kind and icon of the current tree node.
  QAction* newAction = AddAction("actNew", "新規作成(&N)", [] {});
  disconnect(newAction, &QAction::triggered, this, nullptr);
  connect(newAction, &QAction::triggered, this, [this, newAction] { actNewExecute(newAction); });
  AddAction("actCopy", "コピー(&C)", [this] { actCopyExecute(); });
  AddAction("actPaste", "貼り付け(&V)", [this] { actPasteExecute(); });
  AddAction("actDelete", "削除(&D)", [this] { actDeleteExecute(); });
  AddAction("actOpen", "開く(&O)", [this] { actOpenExecute(); });
  AddAction("actOpenDefine", "定義情報を開く", [this] { actOpenDefineExecute(); });
  AddAction("actOpenData", "データを開く", [this] { actOpenDataExecute(); });
  AddAction("actOpenDataTop", "データを開く(件数指定)", [this] { actOpenDataTopExecute(); });
  AddAction("actOpenSource", "ソースを開く", [this] { actOpenSourceExecute(); });
  AddAction("actScript", "スクリプト出力(&S)", [this] { actScriptExecute(); });
  AddAction("actPrint", "印刷(&P)", [this] { actPrintExecute(); });
  AddAction("actLoad", "ロード(&L)", [this] { RunListCommand(kAdminLoadAction); });
  AddAction("actGrant", "権限(&G)", [this] { RunListCommand(kObjectGrantCommand); });
  AddAction("actCross", "相関 - クロスリファレンス(&F)", [this] { actCrossExecute(); });
  AddAction("actMatrix", "マトリックス表(&M)", [this] { RunListCommand(kCrossMatrixCommand); });
  AddAction("actAnalyze", "統計情報(&A)", [this] { RunTreeCommand(kStatisticsCommand); });
  AddAction("actComment", "コメントチェック(&O)", [this] { RunListCommand(kCommentCheckCommand); });
  AddAction("actExec", "実行(&E)", [this] { actExecExecute(); });
  AddAction("actGrep", "全文検索", [this] { actGrepExecute(); });
  AddAction("actAddWorkSpace", "ワークスペースに追加(&W)", [this] { actAddWorkSpaceExecute(); });
  AddAction("actCompile", "再コンパイル(&C)", [this] { actCompileExecute(); });
  AddAction("actSynonym", "シノニム作成(&Y)", [this] { actSynonymExecute(); });
  AddAction("actExport", "エクスポート(&R)", [this] { RunListCommand(kAdminExportAction); });
  AddAction("actUser", "ユーザー情報(&U)", [this] { RunTreeCommand(kAdminUserAction); });
  AddAction("actStorage", "データベーススペース情報(&T)", [this] { RunTreeCommand(kAdminStorageAction); });
  AddAction("actSession", "セッション情報(&S)", [this] { RunTreeCommand(kAdminSessionAction); });
  AddAction("actLock", "ロック情報(&L)", [this] { RunTreeCommand(kAdminLockAction); });
  AddAction("actDatabase", "データベース情報(&D)", [this] { RunTreeCommand(kAdminDatabaseAction); });
  AddAction("actDBExport", "バックアップ(&P)", [this] { RunTreeCommand(kAdminExportAction); });

  mnuObject = new QMenu("オブジェクトリスト(&O)", this);
  mnuObject->setObjectName("mnuObject");
  SetMenuGroup(*mnuObject, kObjectListMenuGroup);
  mnuNew1 = mnuObject->addMenu("新規作成(&N)");
  mnuNew1->setObjectName("mnuNew1");
  // The submenu shares the same action objects, so enabling one covers both places.
  for (const TNewObjectEntry& entry : NewObjectEntries()) mnuNew1->addAction(Action(entry.Name));
  // The submenus' own actions are stored like commands, so the menu rules can enable or hide them
  // by name.
  actions_["mnuNew1"] = mnuNew1->menuAction();
  mnuReport = new QMenu("レポート出力(&X)", this);
  mnuReport->setObjectName("mnuReport");
  actions_["mnuReport"] = mnuReport->menuAction();
  mnuCommand = new QMenu("ユーザー定義コマンド(&U)", this);
  mnuCommand->setObjectName("mnuCommand");
  actions_["mnuCommand"] = mnuCommand->menuAction();
  // Both submenus are filled before the order below places them.
  CopyUserCommandMenu();
  CopyReportMenu();
  // Entries equal to kMenuSeparator become separators; the submenus come in through their stored
  // menu actions.
  const std::vector<std::string> order = {
      "actNew",     "actCopy",   "actPaste",   "actDelete", "-",          "actOpenDefine", "actOpenData",
      "actOpenDataTop", "actOpenSource", "-", "actScript", "mnuReport", "actPrint",      "actLoad",
      "-",          "actViewField", "actGrant", "actCross", "actMatrix", "actAnalyze",     "actComment",
      "mnuCommand", "-",         "actExec",    "actGrep",   "actAddWorkSpace"};
  for (const std::string& name : order) {
    if (name == kMenuSeparator) {
      mnuObject->addSeparator();
    } else if (name == "actViewField") {
      // The main window's column picker, as it is there.
      if (auto* picker = main_->Window()->findChild<QAction*>(Q(name))) mnuObject->addAction(picker);
    } else {
      mnuObject->addAction(Action(name));
    }
  }
  // The tree pop-up shares actNew with the object menu; its other entries are shown only here.
  popTree = new QMenu(this);
  popTree->setObjectName("popTree");
  for (const char* name : {"actNew", "actUser", "actStorage", "actSession", "actLock", "actDatabase", "actDBExport"})
    popTree->addAction(Action(name));

  connect(mnuObject, &QMenu::aboutToShow, this, &TfrmObject::mnuObjectClick);
  connect(popTree, &QMenu::aboutToShow, this, &TfrmObject::popTreePopup);
  connect(lstTree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popTree->popup(lstTree->viewport()->mapToGlobal(pos)); });
  lstObject->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstObject, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { mnuObject->popup(lstObject->viewport()->mapToGlobal(pos)); });
  // Double click, Return and the find button all go through RunObjectCommand, so the menu state is
  // current before the command runs.
  connect(lstObject, &QTreeWidget::itemDoubleClicked, this, [this] { RunObjectCommand("actOpen"); });
  connect(lstObject, &QTreeWidget::itemClicked, this, &TfrmObject::mnuObjectClick);
  // Short-cuts follow the selection however it changes.
  connect(lstObject, &QTreeWidget::itemSelectionChanged, this, &TfrmObject::mnuObjectClick);
  // The list only sends drags, in the format the workspace list accepts.
  lstObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstObject->setAcceptDrops(false);
  lstObject->SetDragData([this] { return DragData(); }, kObjectDragFormat);
  lstObject->installEventFilter(this);
  // Focus entering the find box's editor or the list swaps the copy and paste short-cuts; see
  // cmbFindEnter and lstObjectEnter.
  cmbFind->lineEdit()->installEventFilter(this);
  connect(btnTree1, &QToolButton::clicked, this, &TfrmObject::btnTreeClick);
  connect(btnTree2, &QToolButton::clicked, this, &TfrmObject::btnTreeClick);
  connect(btnLevel0, &QToolButton::clicked, this, &TfrmObject::btnLevel0Click);
  connect(btnLevel1, &QToolButton::clicked, this, &TfrmObject::btnLevel1Click);
  // activated comes only from the user's choice, so setting the index from code, as cmbTreeChange
  // does, does not call back here.
  connect(cmbTree, &QComboBox::activated, this, &TfrmObject::cmbTreeChange);
  connect(btnGrep, &QToolButton::clicked, this, [this] { RunObjectCommand("actGrep"); });
}

bool TfrmObject::eventFilter(QObject* watched, QEvent* event) {
  // Focus events are only watched; they still go on to their widgets.
  if (watched == cmbFind->lineEdit() && event->type() == QEvent::FocusIn) cmbFindEnter();
  if (watched == lstObject && event->type() == QEvent::FocusIn) lstObjectEnter();
  if (watched == lstObject && event->type() == QEvent::KeyPress &&
      !lstObject->Editing()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RunObjectCommand("actOpen");
      return true;
    }
    if (key == Qt::Key_Delete) {
      RunObjectCommand("actDelete");
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Gathers what the menu rules need: the selected kinds, the tree node and its image, the catalogue
// level, the remote flag, and whether anything is copied or the report and user command submenus
// have entries.
TObjectMenuInput TfrmObject::MenuInput() const {
  TObjectMenuInput in;
  for (const TObjectItem& item : SelectedObjects()) in.SelectedKinds.push_back(item.Kind);
  in.Node = TreeSelectionOf(*lstTree);
  if (const QTreeWidgetItem* node = lstTree->currentItem()) in.NodeImage = ItemImage(*node);
  in.TreeSort = AppOption.TreeSort;
  in.CatalogLevel = CatalogLevel;
  in.Remote = Remote;
  in.LevelReduced = LevelReduced();
  in.Copied = !CopiedObjects.empty();
  in.ReportEntries = !mnuReport->actions().isEmpty();
  in.CommandEntries = !mnuCommand->actions().isEmpty();
  // Tells the rules whether a named command has something behind it: one of the two dialog hooks,
  // all three paste windows together, an editor for a kind, or otherwise a registered action
  // handler.
  in.Registered = [](const std::string& name) {
    if (name == kScriptOutputHook) return static_cast<bool>(ScriptOutputDialog());
    if (name == kGrepHook) return static_cast<bool>(GrepDialog());
    if (name == kPasteWindows) return ShowDDLPreviewInstalled() && RunDDLExecInstalled() && WaitDDLExecInstalled();
    if (const std::optional<int> kind = EditorKindOf(name)) return EditorRegistered(*kind);
    return ActionHandler(name) != nullptr;
  };
  return in;
}

// Runs before the menu shows, on clicks and on every selection change; names the rules give that
// have no stored action are skipped.
void TfrmObject::mnuObjectClick() {
  for (const auto& [name, state] : ObjectMenuState(MenuInput())) {
    QAction* action = Action(name);
    if (!action) continue;
    action->setEnabled(state.Enabled);
    // The tree commands are shown by the tree pop-up alone.
    if (!popTree->actions().contains(action) || name == "actNew") action->setVisible(state.Visible);
  }
  // The single entry stands for the kind of its node, with the node's image.
  if (const QTreeWidgetItem* node = lstTree->currentItem()) {
    // The kind stored here is what actNewExecute creates when actNew runs.
    Action("actNew")->setIcon(node->icon(0));
    Action("actNew")->setProperty(kImageIndexProperty, ItemImage(*node));
  }
}

// PopupNode keeps the node the pop-up was opened on. After the common states are set, the tree
// commands, actNew among them, are shown or hidden by the same rules.
void TfrmObject::popTreePopup() {
  PopupNode = lstTree->currentItem();
  mnuObjectClick();
  for (const auto& [name, state] : ObjectMenuState(MenuInput()))
    if (QAction* action = Action(name); action && popTree->actions().contains(action)) action->setVisible(state.Visible);
}

// Names found in kShortCutSources take the short-cut of their main-window action, the others that
// of the action with their own name: actDelete takes actEditDelete's, actOpen takes actOpen's.
void TfrmObject::CopyObjectShortCuts() {
  for (const std::string& name : kTakenShortCuts) {
    const auto source = kShortCutSources.find(name);
    const std::string from = source == kShortCutSources.end() ? name : source->second;
    // Asked by name of the main window itself: a search of its children
    // would also meet the connection windows' own actions of that name.
    if (QAction* action = Action(name)) action->setShortcut(ShortCutToKeySequence(main_->ActionShortCut(from)));
  }
}

void TfrmObject::cmbFindEnter() {
  // Copy and paste then work in the box itself.
  Action("actCopy")->setShortcut(QKeySequence());
  Action("actPaste")->setShortcut(QKeySequence());
}

// The short-cuts are put back only when the find box has cleared both, so the main window is not
// asked again on each focus.
void TfrmObject::lstObjectEnter() {
  if (Action("actCopy")->shortcut().isEmpty() && Action("actPaste")->shortcut().isEmpty()) CopyObjectShortCuts();
}

// In list order, with the kind read from each item's image.
std::vector<TObjectItem> TfrmObject::SelectedObjects() const {
  std::vector<TObjectItem> items;
  for (int i = 0; i < lstObject->topLevelItemCount(); ++i)
    if (const QTreeWidgetItem* item = lstObject->topLevelItem(i); item->isSelected()) items.push_back(ItemOf(*item));
  return items;
}

// Each dragged object carries this window's connection label, by which the workspace finds the
// window again.
QByteArray TfrmObject::DragData() const {
  std::vector<TDraggedObject> objects;
  for (const TObjectItem& item : SelectedObjects())
    objects.push_back({ConnectionLabel(), item.Schema, item.Name, item.Kind});
  return EncodeDraggedObjects(objects);
}

// ---- the walk ----

void TfrmObject::WalkSelected(bool makeVisible, const std::function<void(const TObjectItem&)>& work) {
  // An empty selection returns before the scope, so no cursor, progress or count change happens;
  // Escape is checked between objects and progress is shown as item i of n.
  if (lstObject->selectedItems().isEmpty()) return;
  WalkScope scope(*lstObject, *main_);
  ListSelection list(*lstObject);
  WalkSelection(list, makeVisible, {IsEscapePressed, [this](int i, int n) { main_->ShowProgress(i, n); }}, work);
}

// ---- user commands ----

void TfrmObject::CopyUserCommandMenu() {
  // Rebuilds the submenu from the user commands under ShareDir, dropping the earlier entries.
  mnuCommand->clear();
  for (const TUserCommandEntry& entry : UserCommandMenuEntries(ShareDir)) {
    QAction* item = mnuCommand->addAction(Q(entry.Name));
    // Shown beside the caption; the main window's item of the same key acts.
    item->setShortcut(ShortCutToKeySequence(entry.ShortCut));
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, this, [this, item] { UserCommandClick(item); });
  }
}

// A hidden entry does nothing, and the command is found again by its caption.
void TfrmObject::UserCommandClick(QObject* sender) {
  const auto* item = qobject_cast<const QAction*>(sender);
  if (!item || !item->isVisible()) return;
  RunUserCommand(item->text().toStdString());
}

// Runs a stored user command once for its whole text when it has no placeholders, else once per
// selected object with the placeholders replaced; the first failure is shown at the end.
void TfrmObject::RunUserCommand(const std::string& name) {
  const std::optional<TUserCommand> command = ReadUserCommand(ShareDir, name);
  if (!command) return;
  // With the Dialog flag the user confirms first.
  if (command->Dialog && MsgBox(name + kRunCommandQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // One text: in a new SQL window, else as one statement.
  const auto run = [&](const std::string& text) {
    if (!command->SQLWindow) {
      ExecSQL(text);
      return;
    }
    // Throwing here makes the missing window an error of this text, caught like a failed
    // statement.
    const TActionHandler* open = ActionHandler(kSQLWindowCommand);
    if (!open) throw std::runtime_error(kNoSQLWindow);
    TActionRequest request;
    request.Connection = this;
    request.Text = text;
    (*open)(request);
  };
  std::string firstError;
  // Without placeholders the text runs once even when nothing is selected; the scope still gives
  // the wait cursor and the count.
  if (!HasCommandPlaceholders(command->SQL)) {
    WalkScope scope(*lstObject, *main_);
    try {
      run(command->SQL);
    } catch (const std::exception& error) {
      firstError = UserCommandErrorText(error.what(), command->SQL);
    }
  } else {
    // A text with placeholders needs a selection to fill them.
    if (lstObject->selectedItems().isEmpty()) return;
    WalkScope scope(*lstObject, *main_);
    ListSelection list(*lstObject);
    // The outer catch only ends the walk; the error that stopped it is already in firstError.
    try {
      WalkSelection(list, true, {IsEscapePressed, [this](int i, int n) { main_->ShowProgress(i, n); }},
                    [&](const TObjectItem& item) {
                      // list.current is the row being walked, so the sub-items come from the same
                      // row as item.
                      const std::string text = ReplaceCommandPlaceholders(command->SQL, item.Name, SubItemsOf(*list.current));
                      try {
                        run(text);
                      } catch (const std::exception& error) {
                        // With "ERROR" on the walk goes on and the first error is shown at its end.
                        if (firstError.empty()) firstError = UserCommandErrorText(error.what(), text);
                        // Without ERROR the first failure ends the walk through the outer catch.
                        if (!command->Error) throw;
                      }
                    });
    } catch (const std::exception&) {
    }
  }
  // A successful run in an SQL window gets no closing message.
  if (!firstError.empty())
    MsgBox(firstError, MB_ICONERROR);
  else if (!command->SQLWindow)
    MsgBox(kCommandDone, MB_ICONINFORMATION);
}

// Handlers that work on the object list are not called with nothing selected.
void TfrmObject::RunListCommand(const char* handler) {
  if (lstObject->selectedItems().isEmpty()) return;
  RunTreeCommand(handler);
}

// A missing handler leaves the command without effect; the request carries only this window.
void TfrmObject::RunTreeCommand(const char* handler) {
  const TActionHandler* run = ActionHandler(handler);
  if (!run) return;
  TActionRequest request;
  request.Connection = this;
  (*run)(request);
}

// ---- open and new ----

void TfrmObject::OpenSelected(uint8_t mode, int topCount) {
  // The walk does not bring each item into view as it opens.
  WalkSelected(false, [&](const TObjectItem& item) { OpenObject(item.Kind, item.Schema, item.Name, mode, 0, topCount); });
}

void TfrmObject::actOpenExecute() { OpenSelected(static_cast<uint8_t>(AppOption.OpenMode), 0); }
void TfrmObject::actOpenDefineExecute() { OpenSelected(kPageDefinition, 0); }
void TfrmObject::actOpenSourceExecute() { OpenSelected(kPageSource, 0); }
void TfrmObject::actOpenDataExecute() { OpenSelected(kPageData, 0); }

// The count question uses the action's caption as its title; cancelling it opens nothing.
void TfrmObject::actOpenDataTopExecute() {
  if (lstObject->selectedItems().isEmpty()) return;
  std::optional<int> count = AskRowCount(Action("actOpenDataTop")->text().toStdString());
  if (count) OpenSelected(kPageData, *count);
}

// Without a sender the kind is 0. NewObjectSchema picks the schema from the tree's selection and
// order, the login user and the known schemas.
void TfrmObject::actNewExecute(QObject* sender) {
  const int kind = sender ? sender->property(kImageIndexProperty).toInt() : 0;
  std::vector<std::string> schemas;
  GetSchemaList(schemas, false);
  const std::string schema = NewObjectSchema(TreeSelectionOf(*lstTree), IsSchemaNode(lstTree->currentItem()),
                                             AppOption.TreeSort, DataModule->GetUserName(), schemas);
  OpenObject(kind, schema, "", kPageDefinition, 0, 0);
}

// ---- execute, recompile, synonym, cross-reference ----

void TfrmObject::actExecExecute() {
  // On a remote catalogue at a level up to kLastLevelWithoutRemoteRoutines nothing runs.
  if (CatalogLevel > kLastLevelWithoutRemoteRoutines && Remote) return;
  const TActionHandler* run = ActionHandler(kExecProcCommand);
  if (!run) return;
  WalkSelected(true, [&](const TObjectItem& item) {
    // Only kinds from okProcedure to okPackageBody in the kinds' numbering are run; the rest of
    // the selection is passed over.
    if (item.Kind < okProcedure || item.Kind > okPackageBody) return;
    TActionRequest request;
    request.Connection = this;
    request.Schema = item.Schema;
    request.Name = item.Name;
    request.Text = std::to_string(item.Kind);
    (*run)(request);
  });
}

// Recompiles only what the catalogue calls invalid or does not return at all, after one question
// for the whole selection.
void TfrmObject::actCompileExecute() {
  if (lstObject->selectedItems().isEmpty()) return;
  if (MsgBox(kRecompileQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Made outside the scope because the walk body reaches list.current.
  ListSelection list(*lstObject);
  {
    WalkScope scope(*lstObject, *main_);
    WalkSelection(list, true, {IsEscapePressed, [this](int i, int n) { main_->ShowProgress(i, n); }},
                  [&](const TObjectItem& item) {
                    TovSQLQuery& q = OpenSQLParams(kStatusSql, {item.Schema, item.Name, ObjectKindName(item.Kind)});
                    // No row counts as invalid too, so an object the query misses is still
                    // recompiled; the status is trimmed before it is compared.
                    const bool invalid = q.Eof() || Trim(q.AsString(size_t{0})) == kInvalidStatus;
                    q.Close();
                    if (!invalid) {
                      // A valid object's status cell is emptied and nothing is run for it.
                      list.current->setText(kStatusColumn, "");
                      return;
                    }
                    if (const std::optional<std::string> sql = RecompileStatement(item)) ExecSQL(*sql);
                  });
  }
  // Shown after the scope has put the list back.
  MsgBox(kRecompiled, MB_ICONINFORMATION);
}

void TfrmObject::actSynonymExecute() {
  WalkSelected(false, [](const TObjectItem&) {});
}

// Opens the cross-reference page for each table, view, procedure, function or trigger; on an old
// remote catalogue the routines are left out.
void TfrmObject::actCrossExecute() {
  const bool oldRemote = Remote && CatalogLevel <= kLastLevelWithoutRemoteRoutines;
  WalkSelected(true, [&](const TObjectItem& item) {
    const bool crossKind = item.Kind == okTable || item.Kind == okView || IsRoutine(item.Kind) || item.Kind == okTrigger;
    if (!crossKind || (oldRemote && IsRoutine(item.Kind))) return;
    // An editor already open for the object is brought forward; its abort
    // ends the walk without a word.
    CreateObjectEditor(*this, item.Kind, item.Schema, item.Name, kPageCrossReference, 0);
  });
}

// ---- script output and print ----

void TfrmObject::actScriptExecute() {
  // Nothing happens without a selection or a script output dialog, and a cancelled dialog ends
  // here too.
  if (lstObject->selectedItems().isEmpty() || !ScriptOutputDialog()) return;
  std::string target;
  std::string nameTable;
  if (!ScriptOutputDialog()(*this, target, nameTable)) return;
  // An empty name table means none is used.
  if (!nameTable.empty() && !ValidNameTable(nameTable)) {
    MsgBox(kInvalidNameTable, MB_ICONERROR);
    return;
  }
  WriteScripts(target, nameTable);
  MsgBox(kScriptsWritten, MB_ICONINFORMATION);
}

// Writes each selected object's DDL in the order ScriptWalkOrder gives, into one file or one per
// object, with the grants inline or in files of their own.
void TfrmObject::WriteScripts(const std::string& target, const std::string& nameTable) {
  const TScriptOption& option = ScriptOption;
  // The order is read from the buttons, not from AppOption.
  const int treeSort = btnTree2->isChecked() ? kTreeByKind : kTreeBySchema;
  const bool oldRemote = Remote && CatalogLevel <= kLastLevelWithoutRemoteRoutines;
  // The one script and the one GRANT file are prepared by their file mode
  // for the first object written, whichever that is; the later ones append.
  TScriptFiles files;
  // With one script the order header goes in before any object.
  if (option.OneScript) files.Write(target, ModeOf(target), std::string(kScriptOrderHeader) + kLineBreak, true);
  std::vector<std::pair<int, int>> closing;
  const std::vector<int> order = ScriptWalkOrder(closing);
  // Per table, the tables its CREATE leaves the keys to out, and the tables
  // whose keys to it follow its script.
  std::map<std::pair<std::string, std::string>, TTableNames> later;
  std::map<std::pair<std::string, std::string>, TTableNames> closedAfter;
  // A pair (3, 5) puts row 5's table into later for row 3's, so row 3's CREATE leaves its key to
  // row 5 out, and row 3 into closedAfter for row 5, so row 3's key to it follows row 5's script.
  for (const auto& [from, to] : closing) {
    const TObjectItem table = ItemOf(*lstObject->topLevelItem(from));
    const TObjectItem read = ItemOf(*lstObject->topLevelItem(to));
    later[{table.Schema, table.Name}].emplace_back(read.Schema, read.Name);
    closedAfter[{read.Schema, read.Name}].emplace_back(table.Schema, table.Name);
  }
  const auto writeOne = [&](const TObjectItem& item) {
    // The message comes once for each such routine, and nothing is written for it.
    if (oldRemote && IsRoutine(item.Kind)) {
      MsgBox(kRemoteRoutineMessage, MB_ICONERROR);
      return;
    }
    TScriptTarget place{target, treeSort, item.Schema, item.Kind, item.Name, ""};
    // The name table only names separate files, so it is not read when everything goes into one
    // script.
    if (!nameTable.empty() && !option.OneScript) {
      TovSQLQuery& q = OpenSQLParams(ScriptNameSQL(nameTable), {item.Schema, item.Name, ObjectKindName(item.Kind)});
      // A fixed-length column pads the name with blanks, which no file name wants.
      if (!q.Eof()) place.ScriptName = TrimBlanks(q.AsString(size_t{0}));
      q.Close();
    }
    std::ostringstream ddl;
    const std::pair<std::string, std::string> name{item.Schema, item.Name};
    const bool table = item.Kind == okTable;
    ::GenerateDDL(*this, item.Kind, item.Schema, item.Name, ddl, "", "", true, table ? later[name] : TTableNames{});
    if (table)
      for (const auto& [schema, referencing] : closedAfter[name])
        ::GenerateDDL(*this, okTable, schema, referencing, ddl, "", "", true, {name}, true);
    std::ostringstream grants;
    if (option.Grant) ::WriteGrantDDL(*this, {item.Kind, item.Schema, item.Name}, item.Schema, grants);
    const std::optional<std::string> grantPath = GrantFilePath(option, place);
    // Without a file of their own the grants follow the DDL.
    if (option.Grant && !grantPath) ddl << grants.str();
    const std::string path = ScriptFilePath(option, place);
    files.Write(path, ModeOf(path), ddl.str(), option.OneScript);
    // No grant path: the grants, if any, went inline above.
    if (!grantPath) return;
    const bool oneGrantFile = option.GrantMode != 1;
    files.Write(*grantPath, ModeOf(*grantPath), grants.str(), oneGrantFile);
  };
  WalkScope scope(*lstObject, *main_);
  ListSelection list(*lstObject);
  // The walk follows order rather than the list's order.
  TOrderedSelection ordered(list, order);
  WalkSelection(ordered, true, {IsEscapePressed, [this](int i, int n) { main_->ShowProgress(i, n); }}, writeOne);
  // Runs once the walk has returned.
  files.Finish();
}

// ScriptOrder works on positions in items, mapped back to rows through indexes: selected rows 2, 4
// and 7 give indexes {2, 4, 7}, and an order {1, 0, 2} becomes rows {4, 2, 7}; closing is mapped
// the same way.
std::vector<int> TfrmObject::ScriptWalkOrder(std::vector<std::pair<int, int>>& closing) {
  std::vector<int> indexes;
  std::vector<TObjectItem> items;
  for (int i = 0; i < lstObject->topLevelItemCount(); ++i)
    if (const QTreeWidgetItem* item = lstObject->topLevelItem(i); item->isSelected()) {
      indexes.push_back(i);
      items.push_back(ItemOf(*item));
    }
  // Tables and views share one name space; a read counts only among the
  // items of its own step.
  std::map<std::pair<std::string, std::string>, int> relations;
  // Of a table and a view with the same schema and name, the later one in the list wins.
  for (size_t at = 0; at < items.size(); ++at)
    if (items[at].Kind == okView || items[at].Kind == okTable)
      relations[{items[at].Schema, items[at].Name}] = static_cast<int>(at);
  // A catalogue without referential constraints has no foreign keys to follow.
  const bool foreignKeys = RowExists(kDictionaryTableProbe, {kReferentialTable});
  std::vector<std::vector<int>> reads(items.size());
  for (const auto& [relation, at] : relations) {
    const bool view = items[static_cast<size_t>(at)].Kind == okView;
    // Tables are asked about only where the catalogue has referential constraints; views always
    // are.
    if (!view && !foreignKeys) continue;
    TovSQLQuery& q = OpenSQLParams(view ? kViewReadsSql : kReferencedTablesSql,
                                   {DataModule->GetDataSourceName(), relation.first, relation.second});
    for (; !q.Eof(); q.Next()) {
      // Relations outside the selection are dropped, so only reads among the selected items shape
      // the order.
      const auto used = relations.find({Trim(q.AsString(size_t{0})), Trim(q.AsString(size_t{1}))});
      if (used != relations.end()) reads[static_cast<size_t>(at)].push_back(used->second);
    }
    q.Close();
  }
  std::vector<int> order;
  std::vector<std::pair<int, int>> closed;
  for (int position : ScriptOrder(items, reads, &closed)) order.push_back(indexes[static_cast<size_t>(position)]);
  for (const auto& [from, to] : closed)
    closing.emplace_back(indexes[static_cast<size_t>(from)], indexes[static_cast<size_t>(to)]);
  return order;
}

void TfrmObject::actPrintExecute() {
  PrintWithDialog(kPrintTitle, [this](TfrmPrint&) { PrintSelectedObjects(); });
}

void TfrmObject::PrintSelectedObjects() {
  // An empty selection starts no print job.
  if (lstObject->selectedItems().isEmpty()) return;
  BeginPrintJob();
  // The job is ended by AtExit however the walk leaves.
  AtExit end([] { EndPrintJob(); });
  WalkSelected(true, [&](const TObjectItem& item) {
    // Partitions print nothing.
    if (item.Kind == okTablePartition || item.Kind == okIndexPartition) return;
    std::ostringstream ddl;
    GenerateDDL(item.Kind, item.Schema, item.Name, ddl, "", "");
    // Each object's pages are numbered from 1.
    PrintLines(item.Schema + "." + item.Name, LinesOf(ddl.str()), true);
  });
}

// ---- copy, paste, delete ----

void TfrmObject::actCopyExecute() {
  // The clipboard gets the names alone, joined with kLineBreak, while CopiedObjects keeps schema,
  // name and kind for the paste: copying A and B gives "A", kLineBreak, "B".
  CopiedObjects.clear();
  std::string names;
  for (const TObjectItem& item : SelectedObjects()) {
    CopiedObjects.push_back({item.Schema, item.Name, item.Kind});
    names += (names.empty() ? "" : kLineBreak) + item.Name;
  }
  QApplication::clipboard()->setText(Q(names));
}

void TfrmObject::actPasteExecute() {
  // Each copied object is pasted under a new name into the schema PasteTargetSchema picks, through
  // a preview and a run.
  if (CopiedObjects.empty()) return;
  const std::string target = PasteTargetSchema(TreeSelectionOf(*lstTree), IsSchemaNode(lstTree->currentItem()),
                                               AppOption.TreeSort, DataModule->GetUserName());
  const TScriptOption saved = ScriptOption;
  // ScriptOption is changed for each object and put back however the paste ends.
  AtExit restore([&saved] { ScriptOption = saved; });
  // The records as they were when the paste began.
  const std::vector<TCopyObjectList> records = CopiedObjects;
  for (const TCopyObjectList& record : records) {
    const bool table = record.ObjectType == okTable;
    std::string newName = record.ObjectName;
    TCheckList checks;
    // The table checks are indexes first and data last; front and back below read them in that
    // order.
    if (table) checks = {{kIncludeIndexes, true}, {kIncludeData, true}};
    // Cancelling a name ends the whole paste and skips the reload at the end.
    if (!InputDialog(kApplicationTitle, kNewNamePrompt, newName, false, checks)) return;
    ScriptOption.Schema = kSchemaAlways;
    ScriptOption.Insert = false;
    ScriptOption.Index = table && checks.front().checked;
    std::ostringstream ddl;
    GenerateDDL(record.ObjectType, record.Schema, record.ObjectName, ddl, target, newName);
    std::vector<std::string> lines = LinesOf(ddl.str());
    // An object that yields no DDL is skipped.
    if (lines.empty()) continue;
    lines = PasteLines(std::move(lines), record, target, newName, table && checks.back().checked);
    // The execution window reports statement errors itself and ends a
    // stopped run silently; the paste goes on with the next object.
    try {
      // The statements run only when the preview is confirmed.
      if (ShowDDLPreview(lines, target, newName)) RunDDLExecAndWait(*this, lines);
    } catch (const EAbort&) {
    }
  }
  // Reloads once, after every object is done.
  SendFormMessage(this, kMsgReload);
}

void TfrmObject::actDeleteExecute() {
  const std::vector<TObjectItem> items = SelectedObjects();
  if (items.empty()) return;
  // A table another program rebuilds or asks about is not deleted under it.
  for (const TObjectItem& item : items)
    if (const std::string refusal = item.Kind == okTable ? TableDeleteRefusal(*this, item.Schema, item.Name) : "";
        !refusal.empty()) {
      // One refusal stops the whole delete before any question.
      MsgBox(refusal, MB_ICONWARNING);
      return;
    }
  std::vector<int> kinds;
  for (const TObjectItem& item : items) kinds.push_back(item.Kind);
  TCheckList checks;
  const bool several = items.size() > 1;
  const bool cascadeOffered = OffersCascade(kinds);
  const TDropTakes takes = DropTakes(items);
  // The ignore-errors box appears only for several objects; its state is stored in
  // AppOption.DelErr even when the answer is no.
  if (several) checks.push_back({kIgnoreDeleteErrors, AppOption.DelErr});
  // CASCADE is chosen on purpose where it would take more than was asked.
  if (cascadeOffered) checks.push_back({kCascadeOption, takes.WithCascade.empty()});
  const int answer =
      MsgBoxWithChecks(DeleteQuestionText(items, takes), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, checks);
  // checks.front() is the ignore box here because it was pushed first.
  if (several) AppOption.DelErr = checks.front().checked;
  if (answer != IDYES) return;
  // When offered, the cascade box is the last entry.
  const bool cascade = cascadeOffered && checks.back().checked;
  TDeleteOutcome outcome;
  {
    WalkScope scope(*lstObject, *main_);
    // What has no DROP statement is left alone.
    for (int i = 0; i < lstObject->topLevelItemCount(); ++i)
      if (QTreeWidgetItem* item = lstObject->topLevelItem(i); item->isSelected() && !DropStatement(ItemOf(*item), cascade))
        item->setSelected(false);
    ListSelection list(*lstObject);
    // DeletePasses walks what is left selected, with the DelErr choice, and tells how the deletion
    // ended.
    outcome = DeletePasses(list, AppOption.DelErr, {IsEscapePressed, [this](int i, int n) { main_->ShowProgress(i, n); }},
                           [&](const TObjectItem& item) {
                             const auto drop = [&] { ExecSQL(*DropStatement(item, cascade)); };
                             // A rebuild begun while the question stood is seen where the drop runs.
                             if (item.Kind == okTable)
                               DropTable(*this, item.Schema, item.Name, drop);
                             else
                               drop();
                           });
  }
  // Other endings get no message here.
  if (outcome.End == TDeleteEnd::Deleted) MsgBox(kDeleted, MB_ICONINFORMATION);
  if (outcome.End == TDeleteEnd::Failed) MsgBox(outcome.Error, MB_ICONERROR);
}

// Lists what deleting items takes along: triggers on selected tables that are not selected
// themselves go to WithObject, and views reading the selected tables and views, directly or
// through other views, go with their grants to WithCascade.
TDropTakes TfrmObject::DropTakes(const std::vector<TObjectItem>& items) {
  const std::string dataSource = DataModule->GetDataSourceName();
  // The rows of one catalogue query on an object, read whole before the next.
  const auto rowsOf = [&](const char* sql, const std::string& schema, const std::string& name, size_t times) {
    std::vector<std::string> values;
    // kViewGrantsSql has two parts with three binds each, so it is run with times 2.
    for (size_t i = 0; i < times; ++i) values.insert(values.end(), {dataSource, schema, name});
    std::vector<std::pair<std::string, std::string>> rows;
    TovSQLQuery& q = OpenSQLParams(sql, values);
    for (; !q.Eof(); q.Next()) rows.emplace_back(Trim(q.AsString(size_t{0})), Trim(q.AsString(size_t{1})));
    q.Close();
    return rows;
  };
  std::set<std::pair<std::string, std::string>> selected;
  std::vector<std::pair<std::string, std::string>> read;
  TDropTakes takes;
  for (const TObjectItem& item : items) {
    if (item.Kind == okTable || item.Kind == okView) read.emplace_back(item.Schema, item.Name);
    if (item.Kind == okTable || item.Kind == okView || item.Kind == okTrigger) selected.insert({item.Schema, item.Name});
  }
  for (const TObjectItem& item : items) {
    if (item.Kind != okTable) continue;
    for (const auto& [schema, name] : rowsOf(kTableTriggersSql, item.Schema, item.Name, 1))
      if (!selected.count({schema, name})) takes.WithObject.push_back(DropTakesLine(ObjectKindName(okTrigger), schema, name));
  }
  // The views that read what goes, and the views that read those.
  std::set<std::pair<std::string, std::string>> seen(read.begin(), read.end());
  // read grows while it is walked and seen keeps each view to one visit, so chains end: table T
  // read by view V1, V1 read by V2, neither selected, adds V1 then V2 with their grants.
  for (size_t next = 0; next < read.size(); ++next) {
    for (const auto& view : rowsOf(kReadingViewsSql, read[next].first, read[next].second, 1)) {
      if (!seen.insert(view).second) continue;
      read.push_back(view);
      // A selected view is still followed to its readers but is not listed as extra.
      if (selected.count(view)) continue;
      takes.WithCascade.push_back(DropTakesLine(ObjectKindName(okView), view.first, view.second));
      for (const auto& [privilege, grantee] : rowsOf(kViewGrantsSql, view.first, view.second, 2))
        takes.WithCascade.push_back(DropTakesGrantLine(privilege, view.first, view.second, grantee));
    }
  }
  return takes;
}

// ---- workspace ----

void TfrmObject::actAddWorkSpaceExecute() {
  // The call comes before || added so every object is tried; only a new entry leads to the save
  // and the main window's refresh.
  bool added = false;
  for (const TObjectItem& item : SelectedObjects())
    added = AddWorkSpaceEntry(WorkSpaces, {item.Kind, item.Name, item.Schema, ConnectionLabel()}) || added;
  if (!added) return;
  SaveWorkSpace();
  main_->RefreshWorkSpace(nullptr);
}

// ---- full-text search ----

void TfrmObject::actGrepExecute() {
  // Runs only for the connection window the main window counts current, and only with a grep
  // dialog.
  if (main_->CurrentConnection() != this || !GrepDialog()) return;
  // The find box's text is the starting text; with a selection the search starts on it, else on
  // the listed objects.
  TGrepRequest request{cmbFind->currentText().toStdString(),
                       lstObject->selectedItems().isEmpty() ? gsListed : gsSelected, false};
  // A cancelled dialog or an empty text does nothing.
  if (!GrepDialog()(request) || request.Text.empty()) return;
  SearchObjects(request);
}

// Generates each candidate's DDL and keeps in the list only the matches; INSERTs are off and the
// tree's signals blocked meanwhile, both put back by AtExit.
void TfrmObject::SearchObjects(const TGrepRequest& request) {
  const bool insert = ScriptOption.Insert;
  const bool treeBlocked = lstTree->blockSignals(true);
  AtExit restore([&] {
    ScriptOption.Insert = insert;
    lstTree->blockSignals(treeBlocked);
  });
  ScriptOption.Insert = false;
  TSqlWaitCursor wait;
  // With gsAll the root node is made current before the list is filled.
  if (request.Scope == gsAll && lstTree->topLevelItemCount() > 0) lstTree->setCurrentItem(lstTree->topLevelItem(0));
  if (request.Scope == gsAll) {
    // Every object, also where the root's own list is switched off.
    const bool level0 = std::exchange(AppOption.ShowLevel0, true);
    AtExit back([level0] { AppOption.ShowLevel0 = level0; });
    FillObjectList(true);
  } else if (request.Scope == gsRefetched) {
    FillObjectList(true);
  }
  // Clones are kept because clear below deletes the list's own items.
  std::vector<std::unique_ptr<QTreeWidgetItem>> candidates;
  for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lstObject->topLevelItem(i);
    if (request.Scope != gsSelected || item->isSelected()) candidates.emplace_back(item->clone());
  }
  if (candidates.empty()) {
    MsgBox(kGrepDone, MB_ICONINFORMATION);
    return;
  }
  {
    WalkScope scope(*lstObject, *main_);
    lstObject->clear();
    const int total = static_cast<int>(candidates.size());
    for (int i = 0; i < total; ++i) {
      // Escape leaves the matches found so far and shows no closing message; the remaining clones
      // are freed with candidates.
      if (IsEscapePressed()) return;
      main_->ShowProgress(i + 1, total);
      const TObjectItem item = ItemOf(*candidates[static_cast<size_t>(i)]);
      std::ostringstream ddl;
      GenerateDDL(item.Kind, item.Schema, item.Name, ddl, "", "");
      // A match hands its clone to the list through release.
      if (GrepMatches(ddl.str(), request.Text, request.CaseSensitive))
        lstObject->addTopLevelItem(candidates[static_cast<size_t>(i)].release());
    }
  }
  MsgBox(kGrepDone, MB_ICONINFORMATION);
}

// ---- tree buttons and the schema filter ----

void TfrmObject::btnTreeClick() {
  const bool bySchema = btnTree1->isChecked();
  AppOption.TreeSort = bySchema ? kTreeBySchema : kTreeByKind;
  btnLevel1->setToolTip(bySchema ? kLevel1HintBySchema : kLevel1HintByKind);
  BuildTree();
}

void TfrmObject::ApplyListOptions(bool treeSortChanged) {
  // click toggles the button and emits clicked, which runs btnTreeClick and rebuilds the tree.
  if (treeSortChanged) (AppOption.TreeSort == kTreeByKind ? btnTree2 : btnTree1)->click();
  pnlFind->setVisible(AppOption.Find);
  lstObject->SetRowSelect(AppOption.RowSelect);
}

void TfrmObject::btnLevel0Click() { AppOption.ShowLevel0 = btnLevel0->isChecked(); }
void TfrmObject::btnLevel1Click() { AppOption.ShowLevel1 = btnLevel1->isChecked(); }

// Stores the schema filter index and rebuilds the tree; the stored-schemas choice first needs its
// handler to agree, otherwise the box goes back to the filter in force. The focus returns to the
// tree however it ends.
void TfrmObject::cmbTreeChange(int index) {
  AtExit focus([this] { lstTree->setFocus(); });
  if (index == kFilterStoredSchemas) {
    const TActionHandler* filter = ActionHandler(kSchemaFilterCommand);
    TActionRequest request;
    request.Connection = this;
    if (!filter || !(*filter)(request)) {
      const QSignalBlocker blocker(cmbTree);
      // The box's signals are quiet while it goes back.
      cmbTree->setCurrentIndex(SchemaFilter);
      return;
    }
  }
  SchemaFilter = index;
  BuildTree();
}
