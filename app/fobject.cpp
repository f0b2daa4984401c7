/*
 * Runs one database connection window: a tree of the catalogue beside a list of its objects, with
 * an optional find box above the list. Construction connects (or takes a logged-on data module),
 * probes the catalogue level, registers the window with the main window and restores the stored
 * filter, sizes and find history before the first fill. SQL goes through qryExec for statements
 * and catalogue lookups, and through qryObject for the object list. Every OpenSQL or OpenSQLParams
 * call closes what the previous one left open. Tree moves, the find box and definition-changing
 * statements all lead to RefillObjectList, which the filling_ and refillWanted_ flags keep from
 * running inside itself. Opening editors, DDL, grants and source history go to the fobjddl
 * functions, with this window as the connection.
 */
#include "app/fobject.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string_view>

#include "app/flogon.h"
#include "app/fobjddl.h"
#include "app/core/fmaincore.h"
#include "app/core/fobjectcore.h"
#include "app/core/fobjectreport.h"
#include "app/core/ovatexit.h"
#include "app/core/ovlogonhook.h"
#include "app/core/ovmainwin.h"
#include "app/fobjtree.h"
#include "app/ovforms.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/ovwhere.h"
#include "app/core/zarur.h"
#include "platform/process.h"
#include "platform/qstr.h"
#include "ui/celltip.h"
#include "ui/ovimages.h"

namespace {

// Shown once the tree is built if it holds no more than its data source node, that is, when there
// is no schema to show.
constexpr char kCreateSchemaMessage[] = "スキーマを作成してください。";

// Every node of the tree, the data source's own among them.
int TreeNodeCount(QTreeWidget& tree) {
  int count = 0;
  // The iterator walks nested items as well as top-level ones, so a data source with one schema
  // holding two objects counts more than two, while a bare data source counts 1.
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) ++count;
  return count;
}

// Stays in the status panel from Connect until construction ends; the constructor's AtExit clears
// it whether construction succeeds or fails.
constexpr char kConnecting[] = "データベースに接続中です．．．";
constexpr char kCaptionPrefix[] = "オブジェクトリスト - ";
constexpr char kLabelSeparator[] = " @ ";
// This is the tree panel's minimum width, and also the floor for the tree width read back from the
// registry.
constexpr int kTreeMinWidth = 30;
// Pictures of the main image list on the tool and find buttons.
constexpr int kTree1Image = 75;
constexpr int kTree2Image = 76;
constexpr int kLevel0Image = 94;
constexpr int kLevel1Image = 95;
constexpr int kWhereImage = 23;
constexpr int kGrepImage = 24;
// The window's design size: the tree beside a list of a few columns.
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 440;
constexpr int kFindDropDownRows = 20;
// From this catalogue level on, storage lists come straight from RDBII_DSI_STATUS; below it they
// come from table reports or the rdbinf command.
constexpr int kLevelWithDsiStatus = 10;
// These are the values of AppOption.TreeSort that choose which tree button starts checked; any
// other value keeps the check setupUi gave btnTree1.
constexpr int kTreeSortSchemaFirst = 0;
constexpr int kTreeSortObjectFirst = 1;
// Passed as both filters of LoadWhereHistory so that every stored entry is offered in the find
// box.
constexpr char kWhereHistoryAll[] = "%";
// GetUserList appends this after the catalogue's users when addPublic is set.
constexpr char kPublic[] = "PUBLIC";
constexpr unsigned kErrorFlags = MB_ICONERROR;
// A walk through the tree with the arrow keys refills the list only where it stops.
constexpr int kTreeChangeDelayMillis = 50;
// While definitions changed on the connection wait for their commit or
// rollback, the list looks again this often.
constexpr int kDefinitionsSettleMillis = 250;

// A statement that makes, changes or removes objects the list shows.
bool ChangesDefinitions(const std::string& sql) {
  // Only a statement whose first word is one of these counts, so INSERT, UPDATE or COMMIT never
  // triggers a refill.
  static const std::array<std::string_view, 4> kWords{"CREATE", "DROP", "ALTER", "RENAME"};
  const std::string text = TrimBlanks(sql);
  // The head ends at the first blank or parenthesis. For example, "  create table t(a int)" gives
  // "CREATE" and matches; with no separator, substr takes the whole text, so "COMMIT" stays
  // "COMMIT". Empty SQL gives an empty head, which matches nothing.
  const std::string head = UpperCase(text.substr(0, text.find_first_of(" \t\r\n(")));
  return std::find(kWords.begin(), kWords.end(), head) != kWords.end();
}

constexpr char kUserListSql[] = "SELECT TRIM(USER_NAME) FROM RDBII_SYSTEM.RDBII_USER ORDER BY 1";
// The parameters are bound by position, so GetSchemaList passes the data source name for :DATABASE
// first and the user name for :OWNER second.
constexpr char kSchemaListSql[] =
    "SELECT TRIM(A.SCHEMA_NAME) FROM RDBII_SYSTEM.SCHEMATA A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_DATABASE B ON "
    "A.DB_CODE = B.DB_CODE WHERE TRIM(B.DB_NAME) = :DATABASE AND TRIM(A.SCHEMA_OWNER) = :OWNER ORDER BY 1";
constexpr char kDatabaseListSql[] = "SELECT TRIM(DB_NAME) FROM RDBII_SYSTEM.RDBII_DATABASE ORDER BY 1";
// The database name is bound, not pasted between quotes, so no name can
// break the statement.
constexpr char kDBSpaceListSql[] =
    "SELECT DISTINCT TRIM(OBJECT_NAME) FROM RDBII_SYSTEM.RDBII_OBJECT WHERE OBJECT_ID = '2' AND DB_NAME = :DB_NAME "
    "ORDER BY 1";
constexpr char kRoleListSql[] = "SELECT TRIM(ROLE_NAME) FROM RDBII_SYSTEM.RDBII_ROLE ORDER BY 1";
// The DSO and DSI queries take the database code, the schema and the table, in that order. Their
// names are not trimmed in SQL, which is why the storage lists call FillList with trimmed set.
constexpr char kTableDsoSql[] =
    "SELECT DISTINCT DSO_NAME FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE DB_CODE = :DB_CODE AND SCHEMA_NAME = "
    ":SCHEMA_NAME AND TABLE_NAME = :TABLE_NAME AND TYPE = 'T'WITH OPTION LOCK_MODE(NO LOCK)";
constexpr char kTableDsiSql[] =
    "SELECT DISTINCT NAME FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE DB_CODE = :DB_CODE AND SCHEMA_NAME = "
    ":SCHEMA_NAME AND TABLE_NAME = :TABLE_NAME AND TYPE = 'T'WITH OPTION LOCK_MODE(NO LOCK)";
constexpr char kDsiSql[] = "SELECT NAME FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE TYPE = 'T' AND DB_CODE = :DB_CODE ";
// Used only below kLevelWithDsiStatus, to list the database spaces that GetDSIList passes to
// rdbinf.
constexpr char kDbSpacesSql[] =
    "SELECT DISTINCT OBJECT_NAME FROM RDBII_SYSTEM.RDBII_OBJECT WHERE OBJECT_ID ='2' AND DB_NAME = :DB_NAME";
// Unions tables, indexes, views, procedures, functions, triggers and sequences, each tagged with a
// kind. UNION merges the duplicate rows that come from listing tables and views both with and
// without the comment join. The filter binds the database code, a schema LIKE pattern and a kind
// LIKE pattern, in that order.
const std::string kObjectNamesSql = std::string(
    "SELECT TRIM(OBJECT_NAME) FROM (SELECT 'TABLE' OBJECT_TYPE, TRIM(A.TABLE_NAME) OBJECT_NAME, "
    "TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME , A.DB_CODE DB_CODE FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER "
    "JOIN RDBII_SYSTEM.RDBII_COMMENT B ON A.TABLE_CODE = B.TABLE_CODE WHERE (A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = "
    "'TD' OR A.TABLE_TYPE = 'TP') UNION SELECT 'TABLE' OBJECT_TYPE, TRIM(A.TABLE_NAME) OBJECT_NAME, "
    "TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME CREATE_TIME , A.DB_CODE DB_CODE FROM RDBII_SYSTEM.RDBII_TABLE A "
    "WHERE (A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = 'TD' OR A.TABLE_TYPE = 'TP') UNION ") +
    "SELECT 'INDEX' OBJECT_TYPE, TRIM(A.INDEX_DSO_NAME) OBJECT_NAME, TRIM(B.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME " +
    ", A.DB_CODE DB_CODE " +
    "FROM RDBII_SYSTEM.RDBII_INDEX A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_TABLE B ON A.TABLE_CODE = B.TABLE_CODE " +
    " UNION " +
    "SELECT 'VIEW' OBJECT_TYPE, TRIM(A.TABLE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME " +
    ", A.DB_CODE DB_CODE " +
    "FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON A.TABLE_CODE = B.TABLE_CODE " +
    "WHERE (A.TABLE_TYPE = 'VW')" + " UNION " +
    "SELECT 'VIEW' OBJECT_TYPE, TRIM(A.TABLE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME "
    "CREATE_TIME " +
    ", A.DB_CODE DB_CODE " + "FROM RDBII_SYSTEM.RDBII_TABLE A " + "WHERE (A.TABLE_TYPE = 'VW')" + " UNION " +
    "SELECT 'PROCEDURE' OBJECT_TYPE, TRIM(A.PROCEDURE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, "
    "A.CREATE_TIME " +
    ", A.DB_CODE DB_CODE " + "FROM RDBII_SYSTEM.RDBII_PROC A WHERE A.PROCEDURE_TYPE = 1 AND ROUTINE_TYPE = 0 " +
    " UNION " +
    "SELECT 'FUNCTION' OBJECT_TYPE, TRIM(A.PROCEDURE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, "
    "A.CREATE_TIME " +
    ", A.DB_CODE DB_CODE " + "FROM RDBII_SYSTEM.RDBII_PROC A WHERE A.PROCEDURE_TYPE = 2 AND ROUTINE_TYPE = 0 " +
    " UNION " +
    "SELECT 'TRIGGER' OBJECT_TYPE, TRIM(A.TRIG_NAME) OBJECT_NAME, TRIM(A.TRIG_SCHEMA_NAME) SCHEMA_NAME, "
    "A.CREATE_TIME " +
    ", A.TRIG_DB_CODE DB_CODE " + "FROM RDBII_SYSTEM.RDBII_TRIGGER A" + " UNION " +
    "SELECT 'SEQUENCE' OBJECT_TYPE, TRIM(A.SEQUENCE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, "
    "A.CREATE_TIME " +
    ", A.DB_CODE DB_CODE " + "FROM RDBII_SYSTEM.RDBII_SEQUENCE A" + ") ALL_OBJECT " + "WHERE DB_CODE = :DB_CODE " +
    "AND TRIM(SCHEMA_NAME) LIKE :OWNER " + "AND OBJECT_TYPE LIKE :TYPENAME " + "ORDER BY 1";
// Appended to both patterns of GetObjectNames, so an empty pattern matches every schema or kind.
constexpr char kPatternAll[] = "%";



// The find box shows and searches what is typed in upper case, unless
// lower-case names are allowed.
class FindCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Upper-casing can change the text's length, so the cursor position is clamped to stay inside
  // the new text.
  State validate(QString& input, int& pos) const override {
    if (!AppOption.UserLowerName) {
      input = input.toUpper();
      pos = std::min(pos, static_cast<int>(input.size()));
    }
    // Input is only recased, never refused, so every keystroke is accepted.
    return Acceptable;
  }
};

// Builds a checkable button with an icon from the main image list; the caller places it on the
// tool bar.
QToolButton* CheckButton(QWidget* parent, const char* name, const char* hint, int image) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(imgMain().Icon(image));
  button->setCheckable(true);
  button->setToolTip(QString::fromUtf8(hint));
  return button;
}

}  // namespace

// Gives null when the form's owning object is not a connection window, because qobject_cast yields
// null on a type mismatch.
TfrmObject* FormOwner(const QWidget* form) { return qobject_cast<TfrmObject*>(FormOwnerObject(form)); }

void InstallConnectionWindows(TovMainWindow* main) {
  // The new window is not kept here: it deletes itself on close and is tied to the main window by
  // Register.
  SetLogonReceiver([main](std::unique_ptr<TdmSymfoware> dataModule) { new TfrmObject(main, std::move(dataModule)); });
}

// Connect runs before the delegated constructor, so a failed logon raises before any widget
// exists.
TfrmObject::TfrmObject(TovMainWindow* owner, const std::string& password, const std::string& user,
                       const std::string& dataSource)
    : TfrmObject(owner, Connect(owner, password, user, dataSource)) {}

// The window starts without a parent; Register puts it into an MDI frame of the main window.
TfrmObject::TfrmObject(TovMainWindow* owner, std::unique_ptr<TdmSymfoware> dataModule)
    : QWidget(nullptr), main_(owner), dataModule_(std::move(dataModule)) {
  setupUi();
  setAttribute(Qt::WA_DeleteOnClose);
  TSqlWaitCursor wait;
  // Until the object count is shown there, the connecting message goes
  // when construction ends, however it ends.
  AtExit endMessage([this] { main_->SetStatusText(kStatusMessagePanel, ""); });
  // This is a plain alias used throughout; dataModule_ keeps ownership for the window's whole
  // life.
  DataModule = dataModule_.get();
  TovSQLConnection& connection = DataModule->Connection;
  const std::string user = connection.UserName;
  // The title uses the user name as typed, because the catalogue's spelling replaces it only
  // further down.
  setWindowTitle(Q(kCaptionPrefix + UpperCase(user) + kLabelSeparator + DataModule->GetDataSourceName()));
  // Both queries share the single connection, so the list and catalogue lookups run on the same
  // session and transaction.
  for (TovSQLQuery* q : {&qryObject, &qryExec}) q->SetConnection(&connection);
  Remote = IsRemoteDataSource(DataModule->GetDataSourceName()) != 0;
  // The probe and the user-name lookup call back into RowExists, which runs each check on qryExec.
  const TRowExists rowExists = [this](const std::string& sql, const std::vector<std::string>& values) {
    return RowExists(sql, values);
  };
  const TCatalogLevel level = ProbeCatalogLevel(rowExists);
  ServerVersion = level.ServerVersion;
  CatalogLevel = level.CatalogLevel;
  levelReduced_ = level.LevelReduced;
  // Later catalogue lookups go through the connection and so use the catalogue's form of the user
  // name.
  connection.UserName = CatalogUserName(rowExists, user);
  // A failure from Register onward is undone: FormClose disconnects and removes the connection
  // entry, and the MDI frame is detached and deleted. The exception is then rethrown to the
  // caller.
  try {
    Register();
    if (AppOption.TreeSort == kTreeSortSchemaFirst) btnTree1->setChecked(true);
    if (AppOption.TreeSort == kTreeSortObjectFirst) btnTree2->setChecked(true);
    // Index 0, all schemas, applies when the registry holds no key for this data source.
    SchemaFilter = 0;
    {
      platform::KeyScope key(AppRegistry);
      if (AppRegistry.OpenKey(ObjectTreeKey(DataModule->GetDataSourceName()), false))
        SchemaFilter = AppRegistry.ReadIntegerDef("Disp", 0);
    }
    // The combo's item order set in setupUi matches the numbers stored under "Disp".
    cmbTree->setCurrentIndex(SchemaFilter);
    BuildTree();
    // Counted right after the build, so the warning reflects the catalogue at logon.
    if (TreeNodeCount(*lstTree) <= 1) MsgBox(kCreateSchemaMessage, MB_ICONWARNING);
    btnLevel0->setChecked(AppOption.ShowLevel0);
    btnLevel1->setChecked(AppOption.ShowLevel1);
    LoadWindowSize();
    pnlFind->setVisible(AppOption.Find);
    lstObject->SetRowSelect(AppOption.RowSelect);
    std::vector<std::string> history;
    // Entries are loaded into the drop-down only; the next line leaves the edit text empty.
    LoadWhereHistory(kWhereHistoryAll, kWhereHistoryAll, history);
    for (const std::string& entry : history) cmbFind->addItem(Q(entry));
    // The history is offered, not applied: the first list is not filtered.
    cmbFind->setCurrentIndex(-1);
    // Created after Register, once the main window knows this connection.
    CreateTaskButton();
    main_->RefreshWorkSpace(nullptr);
    CopyObjectShortCuts();
    mnuObjectClick();
  } catch (...) {
    FormClose();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
      setParent(nullptr);
      frame->deleteLater();
    }
    throw;
  }
  // What a rebuild killed in an earlier session left is found now.
  RunLogonHook(*this);
}

// dataModule_ frees the data module; the widgets are freed as Qt children.
TfrmObject::~TfrmObject() = default;

void TfrmObject::setupUi() {
  setObjectName("frmObject");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The splitter holds the tree panel on the left and the list panel on the right. Its children
  // cannot collapse, so the tree keeps at least its minimum width.
  spl1 = new QSplitter(Qt::Horizontal, this);
  spl1->setObjectName("spl1");
  spl1->setChildrenCollapsible(false);
  layout->addWidget(spl1);

  pnlTree = new QWidget(spl1);
  pnlTree->setObjectName("pnlTree");
  pnlTree->setMinimumWidth(kTreeMinWidth);
  auto* treeLayout = new QVBoxLayout(pnlTree);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  pnlTool = new QToolBar(pnlTree);
  pnlTool->setObjectName("pnlTool");
  btnTree1 = CheckButton(pnlTool, "btnTree1", "スキーマ→オブジェクト順に表示", kTree1Image);
  btnTree2 = CheckButton(pnlTool, "btnTree2", "オブジェクト→スキーマ順に表示", kTree2Image);
  // Auto-exclusivity works among buttons that share a parent, and both of these share pnlTool.
  btnTree1->setAutoExclusive(true);
  btnTree2->setAutoExclusive(true);
  // This default stays when AppOption.TreeSort is neither sort value.
  btnTree1->setChecked(true);
  btnLevel0 = CheckButton(pnlTool, "btnLevel0", "データベース選択時にオブジェクト一覧を表示する", kLevel0Image);
  btnLevel1 = CheckButton(pnlTool, "btnLevel1", "スキーマ選択時に従属オブジェクトを表示する", kLevel1Image);
  pnlTool->addWidget(btnTree1);
  pnlTool->addWidget(btnTree2);
  pnlTool->addSeparator();
  pnlTool->addWidget(btnLevel0);
  pnlTool->addWidget(btnLevel1);
  auto* pnlDisp = new QWidget(pnlTool);
  auto* dispLayout = new QHBoxLayout(pnlDisp);
  dispLayout->setContentsMargins(0, 0, 0, 0);
  dispLayout->addWidget(new QLabel("表示", pnlDisp));
  cmbTree = new QComboBox(pnlDisp);
  cmbTree->setObjectName("cmbTree");
  // SchemaFilter is the index in this item order, and FormClose stores it under "Disp".
  cmbTree->addItems({"すべてのスキーマ", "ログインスキーマ", "設定"});
  dispLayout->addWidget(cmbTree);
  pnlTool->addWidget(pnlDisp);
  treeLayout->addWidget(pnlTool);
  lstTree = new QTreeWidget(pnlTree);
  lstTree->setObjectName("lstTree");
  lstTree->setHeaderHidden(true);
  lstTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt shows no menu of its own here; customContextMenuRequested is emitted instead.
  lstTree->setContextMenuPolicy(Qt::CustomContextMenu);
  treeLayout->addWidget(lstTree);

  pnlObject = new QWidget(spl1);
  pnlObject->setObjectName("pnlObject");
  auto* objectLayout = new QVBoxLayout(pnlObject);
  objectLayout->setContentsMargins(0, 0, 0, 0);
  pnlFind = new QWidget(pnlObject);
  pnlFind->setObjectName("pnlFind");
  // The constructor shows or hides the find panel from AppOption.Find.
  pnlFind->hide();
  auto* findLayout = new QHBoxLayout(pnlFind);
  findLayout->setContentsMargins(0, 0, 0, 0);
  btnWhere = new QToolButton(pnlFind);
  btnWhere->setObjectName("btnWhere");
  btnWhere->setText("オブジェクト名検索");
  btnWhere->setIcon(imgMain().Icon(kWhereImage));
  btnGrep = new QToolButton(pnlFind);
  btnGrep->setObjectName("btnGrep");
  btnGrep->setIcon(imgMain().Icon(kGrepImage));
  cmbFind = new QComboBox(pnlFind);
  cmbFind->setObjectName("cmbFind");
  cmbFind->setEditable(true);
  cmbFind->setMaxVisibleItems(kFindDropDownRows);
  // The fill keeps the history itself; the box never swaps what was typed
  // for an entry of it, neither by completing inline nor on Enter.
  cmbFind->setInsertPolicy(QComboBox::NoInsert);
  cmbFind->setDuplicatesEnabled(true);
  ShowEntriesWhole(*cmbFind);
  // Completion matches case exactly, so names that differ only in case are not offered for one
  // another.
  cmbFind->completer()->setCaseSensitivity(Qt::CaseSensitive);
  cmbFind->completer()->setCompletionMode(QCompleter::PopupCompletion);
  // The validator is parented to the combo box and is deleted with it.
  cmbFind->setValidator(new FindCaseValidator(cmbFind));
  findLayout->addWidget(btnWhere);
  findLayout->addWidget(btnGrep);
  findLayout->addWidget(cmbFind, 1);
  objectLayout->addWidget(pnlFind);
  lstObject = new TovListView(pnlObject);
  lstObject->setObjectName("lstObject");
  // Starts with no columns; the list fill sets them.
  lstObject->setColumnCount(0);
  lstObject->setRootIsDecorated(false);
  lstObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstObject->setDragEnabled(true);
  objectLayout->addWidget(lstObject);
  spl1->addWidget(pnlTree);
  spl1->addWidget(pnlObject);
  // On resize the list panel takes the extra width, and the tree keeps its own.
  spl1->setStretchFactor(1, 1);

  // Runs last, once every widget it wires exists.
  ConnectTreeAndList();
  setupCommands();
}

// The user name stays as typed here; its case is settled by the catalogue
// once connected.
std::unique_ptr<TdmSymfoware> TfrmObject::Connect(TovMainWindow* owner, const std::string& password,
                                                  const std::string& user, const std::string& dataSource) {
  TSqlWaitCursor wait;
  owner->SetStatusText(kStatusMessagePanel, kConnecting);
  try {
    // On success the connecting message stays up; the constructor's AtExit clears it.
    return ConnectDataModule(password, user, dataSource);
  } catch (...) {
    owner->SetStatusText(kStatusMessagePanel, "");
    throw;
  }
}

std::string TfrmObject::ConnectionLabel() const {
  return DataModule->GetUserName() + kLabelSeparator + DataModule->GetDataSourceName();
}

// The label is built from the data module's accessors, as every other
// producer of a connection label builds it, so that it is found by
// FindConnection whatever case the data source was typed in.
void TfrmObject::Register() {
  // Other frames of the MDI area also emit subWindowActivated, so FormActivate runs only when this
  // frame becomes active.
  QMdiSubWindow* frame = main_->AddChildWindow(this);
  connect(frame->mdiArea(), &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow* active) {
    if (active == frame) FormActivate();
  });
  show();
  main_->AddConnectionEntry(this, ConnectionLabel());
  // registered_ makes FormClose remove the entry once only, and not at all when construction
  // failed before this point.
  registered_ = true;
  main_->ConnectionEntryChosen();
  NotifyConnectionsChanged();
}

void TfrmObject::CreateTaskButton() {
  TaskButton = new QToolButton();
  TaskButton->setText(Q(TaskButtonCaption(DataModule->GetUserName(), DataModule->GetDataSourceName())));
  TaskButton->setToolTip(windowTitle());
  // The Tag property carries this window, so a task button's owner can be found from the button.
  TaskButton->setProperty("Tag", QVariant::fromValue<QObject*>(this));
  TaskButton->setCheckable(true);
  TaskButton->setAutoExclusive(true);
  // Checked once on the bar, where the other task buttons are its siblings.
  main_->AddTaskButton(TaskButton);
  // Checking it after it is on the bar lets auto-exclusivity uncheck the other connections'
  // buttons.
  TaskButton->setChecked(true);
  connect(TaskButton, &QToolButton::clicked, this, &TfrmObject::TaskButtonClick);
}

void TfrmObject::TaskButtonClick() {
  auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Without an MDI frame nothing is shown.
  if (frame) main_->ShowChildWindow(frame);
}

void TfrmObject::FormActivate() {
  main_->SelectConnectionEntry(this);
  main_->ApplyConnectionState();
  if (TaskButton) TaskButton->setChecked(true);
}

bool TfrmObject::event(QEvent* event) {
  // The reload message refills the list and is consumed here.
  if (event->type() == static_cast<QEvent::Type>(kMsgReload)) {
    RefillObjectList();
    return true;
  }
  // After the first title change, the button's caption follows the full window title, not the
  // shorter TaskButtonCaption text it started with.
  if (event->type() == QEvent::WindowTitleChange && TaskButton) TaskButton->setText(windowTitle());
  return QWidget::event(event);
}

void TfrmObject::closeEvent(QCloseEvent* event) {
  // If the answer is no, the window, its owned windows and the connection all stay open.
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

// Every owned window is asked before any closes: a Cancel anywhere keeps
// them all, and none that would close with this window is lost unasked.
bool TfrmObject::FormCloseQuery() {
  const std::vector<QWidget*> children = main_->ChildWindows();
  std::vector<QMdiSubWindow*> frames;
  // Owned windows are collected from the last child window to the first; a window without an MDI
  // frame is skipped.
  for (auto it = children.crbegin(); it != children.crend(); ++it)
    if (FormOwner(*it) == this)
      if (auto* frame = qobject_cast<QMdiSubWindow*>((*it)->parentWidget())) frames.push_back(frame);
  return CloseFramesAsked(frames);
}

// Runs from closeEvent and from a failing constructor. Sizes and settings are saved while the
// widgets still exist, the commit comes before the disconnect, and the entry is removed after it.
void TfrmObject::FormClose() {
  main_->SetStatusText(kStatusMessagePanel, "");
  main_->RefreshWorkSpace(this);
  CopiedObjects.clear();
  SaveWindowSize();
  SaveColumnWidths(ColumnKey, ColumnWidthsOf(*lstObject));
  {
    platform::KeyScope key(AppRegistry);
    // Opened with create set, so the filter is stored even for a data source seen for the first
    // time.
    AppRegistry.OpenKey(ObjectTreeKey(DataModule->GetDataSourceName()), true);
    AppRegistry.WriteInteger("Disp", SchemaFilter);
  }
  TovSQLConnection& connection = DataModule->Connection;
  // A commit that fails is shown: the work it would have kept is lost when
  // the connection goes.
  try {
    if (connection.Connected() && connection.InTransaction()) connection.CommitTrans();
  } catch (const std::exception& e) {
    MsgBox(e.what(), kErrorFlags);
  }
  ReleaseConnectionWindow(this);
  connection.Disconnect();
  if (registered_) {
    main_->RemoveConnectionEntry(this);
    registered_ = false;
    main_->ConnectionEntryChosen();
    NotifyConnectionsChanged();
  }
  // Deleting the button also takes it off the task bar.
  delete TaskButton;
  TaskButton = nullptr;
}

void TfrmObject::NotifyConnectionsChanged() {
  // Every child window is told, this window included.
  for (QWidget* child : main_->ChildWindows()) {
    try {
      SendFormMessage(child, kMsgConnectionsChanged);
    } catch (...) {
      // One child's failure does not keep the others uninformed.
    }
  }
}

void TfrmObject::LoadWindowSize() {
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(kObjectWindowKey, true);
  QWidget* frame = parentWidget() ? parentWidget() : this;
  int32_t state = kWindowNormal;
  // The stored state is used only when this is the only child window; otherwise the frame opens
  // normal. A stored minimized state also opens normal.
  if (main_->ChildWindows().size() == 1) {
    state = AppRegistry.ReadIntegerDef("WindowState", kWindowNormal);
    if (state == kWindowMinimized) state = kWindowNormal;
    if (state == kWindowMaximized) frame->showMaximized();
  }
  if (state == kWindowNormal) {
    // The design size is for the form's contents; FrameSizeFor turns it into a size for the frame.
    const QSize design = FrameSizeFor(*frame, *this, QSize(kDesignWidth, kDesignHeight));
    const TWindowSize size = ReadWindowSize(AppRegistry, {design.width(), design.height()}, LeastSizeOf(*frame));
    frame->resize(size.Width, size.Height);
  }
  // For example, a stored width of 10 becomes 30. The list gets the rest of the splitter, at least
  // 1.
  const int tree = std::max<int>(AppRegistry.ReadIntegerDef("TreeWidth", pnlTree->width()), kTreeMinWidth);
  spl1->setSizes({tree, std::max(spl1->width() - tree, 1)});
}

void TfrmObject::SaveWindowSize() {
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(kObjectWindowKey, true);
  const QWidget* frame = parentWidget() ? parentWidget() : this;
  const int32_t state = frame->isMaximized() ? kWindowMaximized : frame->isMinimized() ? kWindowMinimized : kWindowNormal;
  AppRegistry.WriteInteger("WindowState", state);
  // A maximized or minimized window stores no size, so the last normal size is kept for next time.
  if (state == kWindowNormal) WriteWindowSize(AppRegistry, {frame->width(), frame->height()});
  AppRegistry.WriteInteger("TreeWidth", pnlTree->width());
}

// ---- SQL routines ----

void TfrmObject::ExecSQL(const std::string& sql) {
  TSqlWaitCursor wait;
  // qryExec is closed before and after the statement, even when it throws.
  AtExit close([this] { qryExec.Close(); });
  qryExec.Close();
  qryExec.SetParamCheck(false);
  qryExec.ClearParameters();
  TConnectionTransactions tx(DataModule->Connection);
  // AppOption.AutoCommit decides how the statement is wrapped in a transaction.
  ExecWithTransactionRule(tx, AppOption.AutoCommit, sql, [this](const std::string& text) {
    qryExec.SetSQL(text);
    qryExec.ExecSQL();
  });
  // start(0) fires on the next event loop pass. The handler then re-polls every
  // kDefinitionsSettleMillis until the transaction has ended.
  if (definitionsChanged_ && ChangesDefinitions(sql)) definitionsChanged_->start(0);
}

void TfrmObject::ExecScript(const std::vector<std::string>& lines, bool ignoreErrors) {
  TSqlWaitCursor wait;
  // A batch that fails stops the script unless ignoreErrors is set, in which case the remaining
  // batches still run.
  for (const std::string& batch : ScriptBatches(lines, AppOption.Separator)) {
    try {
      ExecSQL(batch);
    } catch (...) {
      if (!ignoreErrors) throw;
    }
  }
}

TovSQLQuery& TfrmObject::OpenSQLParams(const std::string& sql, const std::vector<std::string>& values) {
  qryExec.Close();
  qryExec.SetParamCheck(true);
  qryExec.SetSQL(sql);
  TConnectionTransactions tx(DataModule->Connection);
  BeginQueryTransaction(tx, AppOption.AutoCommit);
  std::vector<TovParameter>& params = qryExec.Parameters();
  // Binding is by position up to the shorter of the two lists. For example, three parameters and
  // two values leave the third parameter without a value from here.
  for (size_t i = 0; i < params.size() && i < values.size(); ++i) params[i].Value = Q(values[i]);
  qryExec.Open();
  // The open qryExec is returned; the next call to any of these SQL routines closes it, so the
  // caller must finish reading first.
  return qryExec;
}

TovSQLQuery& TfrmObject::OpenSQL(const std::string& sql) {
  qryExec.Close();
  qryExec.SetParamCheck(false);
  qryExec.ClearParameters();
  qryExec.SetSQL(sql);
  TConnectionTransactions tx(DataModule->Connection);
  BeginQueryTransaction(tx, AppOption.AutoCommit);
  qryExec.Open();
  return qryExec;
}

bool TfrmObject::RowExists(const std::string& sql, const std::vector<std::string>& values) {
  TovSQLQuery& q = OpenSQLParams(sql, values);
  // A row exists when the first fetch is not at end of data; the query is closed before returning.
  const bool found = !q.Eof();
  q.Close();
  return found;
}

// ---- catalogue lists ----

void TfrmObject::FillList(std::vector<std::string>& strings, const std::string& sql,
                          const std::vector<std::string>& values, bool trimmed) {
  TSqlWaitCursor wait;
  strings.clear();
  // With no values the statement runs unparameterised; otherwise the values are bound by position.
  TovSQLQuery& q = values.empty() ? OpenSQL(sql) : OpenSQLParams(sql, values);
  // The list is cleared first, so a failed read leaves only the rows read before the failure.
  for (; !q.Eof(); q.Next()) strings.push_back(trimmed ? Trim(q.AsString(0)) : q.AsString(0));
}

std::string TfrmObject::FirstValue(const std::string& sql, const std::vector<std::string>& values) {
  TovSQLQuery& q = OpenSQLParams(sql, values);
  // Gives an empty string when the query returns no row; the query is left open.
  return q.Eof() ? std::string() : q.AsString(0);
}

void TfrmObject::CommitOpenTransaction() {
  TovSQLConnection& connection = DataModule->Connection;
  if (connection.InTransaction()) connection.CommitTrans();
}

TObjectCount TfrmObject::ObjectCount() const {
  // Gives all top-level rows and the selected ones, for the main window's count display.
  return {lstObject->topLevelItemCount(), static_cast<int>(lstObject->selectedItems().size())};
}

void TfrmObject::GetUserList(std::vector<std::string>& strings, bool addPublic) {
  FillList(strings, kUserListSql, {}, false);
  if (addPublic) strings.push_back(kPublic);
}

// The flag is ignored; the list always holds the login user's schemas in this data source.
void TfrmObject::GetSchemaList(std::vector<std::string>& strings, bool) {
  FillList(strings, kSchemaListSql, {DataModule->GetDataSourceName(), DataModule->GetUserName()}, false);
}

void TfrmObject::GetDatabaseList(std::vector<std::string>& strings) { FillList(strings, kDatabaseListSql, {}, false); }

std::string TfrmObject::GetDBCode(const std::string& dbName) { return FirstValue(kDBCodeSql, {dbName}); }

std::string TfrmObject::GetSchemaCode(const std::string& dbName, const std::string& schemaName) {
  return FirstValue(kSchemaCodeSql, {dbName, schemaName});
}

std::string TfrmObject::GetTableCode(const std::string& dbName, const std::string& schemaName,
                                     const std::string& tableName) {
  return FirstValue(kTableCodeSql, {dbName, schemaName, tableName});
}

void TfrmObject::GetObjectNames(std::vector<std::string>& strings, const std::string& schemaPattern,
                                const std::string& kindPattern) {
  TSqlWaitCursor wait;
  const std::string dbCode = GetDBCode(DataModule->GetDataSourceName());
  // For example, the patterns "SC" and "TAB" become "SC%" and "TAB%", matching TABLE objects in
  // every schema whose name starts with SC.
  FillList(strings, kObjectNamesSql, {dbCode, schemaPattern + kPatternAll, kindPattern + kPatternAll}, false);
}

void TfrmObject::GetDBSpaceList(std::vector<std::string>& strings) {
  FillList(strings, kDBSpaceListSql, {DataModule->GetDataSourceName()}, false);
}

void TfrmObject::GetRoleList(std::vector<std::string>& strings) { FillList(strings, kRoleListSql, {}, false); }

void TfrmObject::GetTableDSOList(std::vector<std::string>& strings, const std::string& schema,
                                 const std::string& table) {
  GetTableStorageList(strings, schema, table, kTableDsoSql, [](const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    // From the report, at most one name is kept: the table's base DSO, when one is found.
    if (std::optional<std::string> dso = BaseDsoName(lines)) names.push_back(*dso);
    return names;
  });
}

void TfrmObject::GetTableDSIList(std::vector<std::string>& strings, const std::string& schema,
                                 const std::string& table) {
  GetTableStorageList(strings, schema, table, kTableDsiSql, TableDsiNames);
}

// From the catalogue where it knows the storage structures, else from the
// table's definition report; a failing report gives one empty entry.
void TfrmObject::GetTableStorageList(std::vector<std::string>& strings, const std::string& schema,
                                     const std::string& table, const char* catalogueSql,
                                     const TReportReader& fromReport) {
  TSqlWaitCursor wait;
  strings.clear();
  if (CatalogLevel >= kLevelWithDsiStatus) {
    const std::string dbCode = GetDBCode(DataModule->GetDataSourceName());
    FillList(strings, catalogueSql, {dbCode, schema, table}, true);
    return;
  }
  bool ok = false;
  // This is the fallback for older catalogues, where the table's definition report is read
  // instead.
  const std::vector<std::string> lines = TableReport(*this, table, TableReportControl(schema, table), ok);
  if (!ok) {
    // The single empty entry lets callers tell a failed report from a table with no storage.
    strings.push_back("");
    return;
  }
  strings = fromReport(lines);
}

void TfrmObject::GetDSIList(std::vector<std::string>& strings) {
  TSqlWaitCursor wait;
  strings.clear();
  const std::string dataSource = DataModule->GetDataSourceName();
  if (CatalogLevel >= kLevelWithDsiStatus) {
    const std::string dbCode = GetDBCode(dataSource);
    FillList(strings, kDsiSql, {dbCode}, true);
    return;
  }
  std::vector<std::string> spaces;
  FillList(spaces, kDbSpacesSql, {dataSource}, true);
  std::vector<std::string> output;
  for (const std::string& space : spaces) {
    // Any open catalogue transaction is committed before each external command runs.
    CommitOpenTransaction();
    // Data source and space are joined with a dot and quoted as one argument; for example, DB and
    // SP become DB.SP.
    if (!RunCommand("rdbinf -p " + platform::QuoteArgument(dataSource + "." + space), output, true)) {
      strings.push_back("");
      // Names gathered from earlier spaces stay, followed by the one empty entry that marks the
      // failure.
      qryExec.Close();
      return;
    }
    AddDataDsiNames(output, strings);
  }
  // Names from several spaces are sorted and duplicates removed.
  SortUnique(strings);
}

// ---- object tree and list, open-object dispatch, DDL ----

void TfrmObject::ConnectTreeAndList() {
  // Each tree move restarts the single-shot timer, so the list refills 50 ms after the last move.
  treeChangeDelay_ = new QTimer(this);
  treeChangeDelay_->setSingleShot(true);
  treeChangeDelay_->setInterval(kTreeChangeDelayMillis);
  connect(treeChangeDelay_, &QTimer::timeout, this, &TfrmObject::RefillObjectList);
  // The list shows objects made or changed through this connection (a new
  // table, a rebuilt table's creation time) once their transaction ended.
  definitionsChanged_ = new QTimer(this);
  definitionsChanged_->setSingleShot(true);
  connect(definitionsChanged_, &QTimer::timeout, this, [this] {
    // While the connection is still in a transaction, the check waits and tries again; the refill
    // comes once the transaction has ended.
    if (DataModule->Connection.InTransaction())
      definitionsChanged_->start(kDefinitionsSettleMillis);
    else
      RefillObjectList();
  });
  connect(lstTree, &QTreeWidget::currentItemChanged, treeChangeDelay_, qOverload<>(&QTimer::start));
  connect(btnWhere, &QToolButton::clicked, this, &TfrmObject::RefillObjectList);
  // Pressing Enter in the find box refills the list, just as the find button does.
  connect(cmbFind->lineEdit(), &QLineEdit::returnPressed, this, &TfrmObject::RefillObjectList);
  connect(lstObject, &QTreeWidget::itemSelectionChanged, this, [this] { main_->ShowObjectCount(); });
}

// A failing catalogue read is shown; the list keeps the rows read.
void TfrmObject::RefillObjectList() {
  try {
    FillObjectList(false);
  } catch (const std::exception& e) {
    MsgBox(e.what(), kErrorFlags);
  }
}

void TfrmObject::BuildTree() { BuildObjectTree(*this, *lstTree, SchemaFilter); }

void TfrmObject::FillObjectList(bool skipFind) {
  // A refill asked for during a fill is only recorded. When the fill ends, one queued refill runs,
  // however many requests came in meanwhile.
  if (filling_) {
    refillWanted_ = true;
    return;
  }
  filling_ = true;
  // The flags are reset even when the fill throws, so a failure never blocks later refills.
  AtExit done([this] {
    filling_ = false;
    if (!refillWanted_) return;
    refillWanted_ = false;
    QTimer::singleShot(0, this, &TfrmObject::RefillObjectList);
  });
  ::FillObjectList(*this, {lstTree, lstObject, cmbFind, &qryObject, main_, SchemaFilter, &ColumnKey}, skipFind);
}

TovForm* TfrmObject::OpenObject(int kind, const std::string& schema, const std::string& name, uint8_t mode,
                                int reserved, int topCount) {
  // Opens the editor of an object through the fobjddl dispatch, with this window as the
  // connection.
  return ::OpenObject(*this, kind, schema, name, mode, reserved, topCount);
}

// Writes no later tables and no closing-only split, so each table's foreign keys stay in its own
// DDL.
void TfrmObject::GenerateDDL(int kind, const std::string& schema, const std::string& name, std::ostream& stream,
                             const std::string& newSchema, const std::string& newName, bool runsAlone) {
  ::GenerateDDL(*this, kind, schema, name, stream, newSchema, newName, runsAlone);
}

// The grant item is built from the current row's image, its second column and its first column.
// With no current row, nothing is written.
void TfrmObject::WriteGrantDDL(const std::string& owner, std::ostream& stream) {
  const QTreeWidgetItem* item = lstObject->currentItem();
  if (!item) return;
  ::WriteGrantDDL(*this, {ItemImage(*item), item->text(1).toStdString(), item->text(0).toStdString()}, owner, stream);
}

// History file writing is delegated to fobjddl, with this window as the connection.
void TfrmObject::SaveSourceBefore(const std::string& schema, const std::string& name, int kind) {
  ::SaveSourceBefore(*this, schema, name, kind);
}

void TfrmObject::SaveSourceAfter(const std::string& schema, const std::string& name, int kind) {
  ::SaveSourceAfter(*this, schema, name, kind);
}

#include "moc_fobject.cpp"
