/*
 * A table and column picker for one connection, shown as a tool window kept on top. It lists the
 * tables and views of a chosen schema, filtered by name, and the columns of the selected tables
 * with their types, key marks and comments. ShowFor fills the schema box and picks a schema and
 * table, and clicking a table runs RefreshColumns, which queries each selected table's keys and
 * columns through the connection window. The copy button and the context menu put table names,
 * column lists or SELECT, INSERT and UPDATE skeletons on the clipboard, asking for aliases when
 * several tables are selected. ShowFieldWindow reuses one picker per connection window, and the
 * window size and the table list's width persist in the registry.
 */
#include "sqlwork/ffield.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/ovconnwin.h"
#include "app/core/fmaincore.h"
#include "app/core/ovkinds.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovmsg.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/gui/screenplace.h"
#include "platform/qstr.h"
#include "sqlwork/ovsqlwin.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

constexpr int kFieldHelp = 30300;
constexpr char kFieldCaptionPrefix[] = "表・列 - ";
constexpr char kFieldLayoutKey[] = "FIELD";
constexpr char kTableWidthValue[] = "TableWidth";
// The schema ShowFor tries when the requested table is not in the chosen one.
constexpr char kPublicSchema[] = "PUBLIC";
// The value in the table query's second column, once trimmed, that marks a row as a view; any
// other value is shown as a table.
constexpr char kFieldViewType[] = "VW";
constexpr char kAliasCaption[] = "別名の指定";
constexpr char kAliasPrompt[] = " の別名を指定して下さい。";
constexpr int kIconImage = 12;
constexpr int kKeyImage = 46;
constexpr int kOwnerRows = 20;
constexpr int kTableMinWidth = 30;
constexpr int kFieldNameColumn = 0;
constexpr int kTypeColumn = 1;
// The room the column list keeps beside its two columns (its scroll bar).
constexpr int kColumnListRest = 16;
// Starting size and table list width, used until LoadWindowSize finds stored ones.
constexpr int kFieldDesignWidth = 480;
constexpr int kFieldDesignHeight = 360;
constexpr int kDesignTableWidth = 160;
// What a column item keeps besides its caption.
constexpr int kCommentRole = Qt::UserRole;
// The table and column names an item stands for, kept apart from the caption FieldCaption builds,
// for the copy functions.
constexpr int kTableRole = Qt::UserRole + 1;
constexpr int kColumnRole = Qt::UserRole + 2;

// The columns of a row of the column statement.
enum TColumnField { cfName, cfType, cfLength, cfPrecision, cfScale, cfCharLength, cfCharUsed, cfRadix, cfComment };

std::string S(const QString& text) { return text.toStdString(); }

// An auto-raised button with an icon from the main image list; a null hint leaves the tooltip
// unset.
QToolButton* ToolButton(QWidget* parent, const char* name, int image, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(imgMain().Icon(image));
  button->setAutoRaise(true);
  if (hint) button->setToolTip(Q(hint));
  return button;
}

void ToClipboard(const std::string& text) { QApplication::clipboard()->setText(Q(text)); }

}  // namespace

TfrmField::TfrmField(TovConnectionWindow& connection)
    : QWidget(connection.Window(), Qt::Tool | Qt::WindowStaysOnTopHint), connection_(connection) {
  setupUi();
  TdmSymfoware& module = connection_.Module();
  // Kept for Parameters, which passes it as the first value of every query.
  database_ = module.GetDataSourceName();
  setWindowTitle(Q(kFieldCaptionPrefix + module.GetUserName() + " @ " + module.GetDataSourceName()));
  setWindowIcon(imgMain().Icon(kIconImage));
  // Until ShowFor fills the box, it holds only the user's own schema.
  cmbOwner->addItem(Q(module.GetUserName()));
  // mnuCopy takes the main window's Edit Copy shortcut when that window and action exist.
  if (TovMainWindow* main = ControlOptionsWindow())
    if (const auto* copy = main->Window()->findChild<QAction*>("actEditCopy")) mnuCopy->setShortcut(copy->shortcut());
  addAction(mnuCopy);  // its short-cut works in the whole window
  // At the mouse, one caption bar up and left, in the stored size.
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  move(QCursor::pos() - QPoint(caption, caption));
  // LoadWindowSize may resize the window, and KeepOnScreen then brings it back onto the screen
  // after both the move and the resize.
  LoadWindowSize();
  platform::KeepOnScreen(*this);
}

// Size and list width are saved whenever the picker is destroyed, including together with its
// connection window.
TfrmField::~TfrmField() { SaveWindowSize(); }

void TfrmField::setupUi() {
  setObjectName("frmField");
  setProperty(platform::kHelpContextProperty, kFieldHelp);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* pnlTop = new QWidget(this);
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(2, 2, 2, 2);
  cmbOwner = new TovComboBox(pnlTop);
  cmbOwner->setObjectName("cmbOwner");
  cmbOwner->SetCharCase(ecUpperCase);
  cmbOwner->setMaxVisibleItems(kOwnerRows);
  btnTable = ToolButton(pnlTop, "btnTable", okTable, "テーブル表示");
  btnView = ToolButton(pnlTop, "btnView", okView, "ビュー表示");
  // Both kinds start checked; btnTableClick and btnViewClick keep at least one of them checked.
  for (QToolButton* button : {btnTable, btnView}) {
    button->setCheckable(true);
    button->setChecked(true);
  }
  btnCopy = ToolButton(pnlTop, "btnCopy", kImageCopy, nullptr);
  btnCopy->setText(Q("コピー(&C)"));
  btnCopy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Pressing the button itself copies, while its arrow opens popField.
  btnCopy->setPopupMode(QToolButton::MenuButtonPopup);
  btnExit = ToolButton(pnlTop, "btnExit", kImageExit, nullptr);
  btnExit->setText(Q("終了(&X)"));
  btnExit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  top->addWidget(cmbOwner, 1);
  top->addWidget(btnTable);
  top->addWidget(btnView);
  top->addWidget(btnCopy);
  top->addWidget(btnExit);
  layout->addWidget(pnlTop);

  splField = new QSplitter(Qt::Horizontal, this);
  splField->setObjectName("splField");
  splField->setChildrenCollapsible(false);
  auto* pnlTable = new QWidget(splField);
  auto* tableLayout = new QVBoxLayout(pnlTable);
  tableLayout->setContentsMargins(0, 0, 0, 0);
  auto* findTable = new QHBoxLayout();
  findTable->addWidget(new QLabel(Q("検索"), pnlTable));
  txtFindTable = new TovStrEdit(pnlTable);
  txtFindTable->setObjectName("txtFindTable");
  txtFindTable->SetCharCase(ecUpperCase);
  findTable->addWidget(txtFindTable, 1);
  tableLayout->addLayout(findTable);
  lstTable = new QListWidget(pnlTable);
  lstTable->setObjectName("lstTable");
  lstTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Table items are sorted by name, whatever order the query returns them in.
  lstTable->setSortingEnabled(true);
  lstTable->setUniformItemSizes(true);
  lstTable->setMinimumWidth(kTableMinWidth);
  tableLayout->addWidget(lstTable, 1);

  auto* pnlColumn = new QWidget(splField);
  auto* columnLayout = new QVBoxLayout(pnlColumn);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  txtFindColumn = new TovStrEdit(pnlColumn);
  txtFindColumn->setObjectName("txtFindColumn");
  txtFindColumn->SetCharCase(ecUpperCase);
  columnLayout->addWidget(txtFindColumn);
  lstColumn = new TovListView(pnlColumn);
  lstColumn->setObjectName("lstColumn");
  lstColumn->setColumnCount(2);
  lstColumn->setHeaderLabels({Q("名前"), Q("型")});
  lstColumn->setRootIsDecorated(false);
  lstColumn->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstColumn->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The last section does not stretch; ResizeColumns sets the name column's width instead.
  lstColumn->header()->setStretchLastSection(false);
  columnLayout->addWidget(lstColumn, 1);
  splField->addWidget(pnlTable);
  splField->addWidget(pnlColumn);
  // Extra width goes to the column panel.
  splField->setStretchFactor(1, 1);
  layout->addWidget(splField, 1);

  popField = new QMenu(this);
  popField->setObjectName("popField");
  mnuCopy = popField->addAction(imgMain().Icon(kImageCopy), Q("コピー(&C)"));
  mnuCopy->setObjectName("mnuCopy");
  popField->addSeparator();
  mnuCopySelect = popField->addAction(Q("SELECT文生成"));
  mnuCopySelect->setObjectName("mnuCopySelect");
  mnuCopyInsert = popField->addAction(Q("INSERT文生成"));
  mnuCopyInsert->setObjectName("mnuCopyInsert");
  mnuCopyUpdate = popField->addAction(Q("UPDATE文生成"));
  mnuCopyUpdate->setObjectName("mnuCopyUpdate");
  btnCopy->setMenu(popField);
  // Both lists open the same menu at the clicked point, mapped to screen coordinates.
  for (QWidget* list : {static_cast<QWidget*>(lstTable), static_cast<QWidget*>(lstColumn)}) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { popField->popup(list->mapToGlobal(at)); });
  }
  resize(kFieldDesignWidth, kFieldDesignHeight);
  splField->setSizes({kDesignTableWidth, kFieldDesignWidth - kDesignTableWidth});

  // Picking an owner reloads the tables; each refresh started from the window goes through
  // RunReported.
  connect(cmbOwner, &QComboBox::activated, this, [this] { RunReported([this] { RefreshTables(); }); });
  connect(btnTable, &QToolButton::clicked, this, &TfrmField::btnTableClick);
  connect(btnView, &QToolButton::clicked, this, &TfrmField::btnViewClick);
  connect(lstTable, &QListWidget::itemClicked, this, [this] { RunReported([this] { RefreshColumns(); }); });
  connect(lstColumn, &QTreeWidget::itemClicked, this, &TfrmField::lstColumnClick);
  connect(btnCopy, &QToolButton::clicked, this, &TfrmField::mnuCopyClick);
  // Exit only hides the picker, so ShowFieldWindow finds and reuses it.
  connect(btnExit, &QToolButton::clicked, this, &QWidget::hide);
  connect(mnuCopy, &QAction::triggered, this, &TfrmField::mnuCopyClick);
  connect(mnuCopySelect, &QAction::triggered, this, &TfrmField::mnuCopySelectClick);
  connect(mnuCopyInsert, &QAction::triggered, this, &TfrmField::mnuCopyInsertClick);
  connect(mnuCopyUpdate, &QAction::triggered, this, &TfrmField::mnuCopyUpdateClick);
  // Enter in either find box is caught by eventFilter.
  txtFindTable->installEventFilter(this);
  txtFindColumn->installEventFilter(this);
}

// ---- showing ----

void TfrmField::SelectOwner(const std::string& schema) { cmbOwner->setCurrentIndex(cmbOwner->findText(Q(schema))); }

bool TfrmField::SelectTable(const std::string& table) {
  // The selection is cleared first, so a table not found leaves nothing selected.
  lstTable->clearSelection();
  const QList<QListWidgetItem*> found = lstTable->findItems(Q(table), Qt::MatchExactly);
  if (found.isEmpty()) return false;
  lstTable->setCurrentItem(found.front());
  found.front()->setSelected(true);
  return true;
}

void TfrmField::ShowFor(const std::string& schema, const std::string& table) {
  const std::string user = connection_.Module().GetUserName();
  std::vector<std::string> schemas;
  // Schemas are shown sorted by name.
  connection_.GetSchemaList(schemas, false);
  std::sort(schemas.begin(), schemas.end());
  cmbOwner->clear();
  for (const std::string& name : schemas) cmbOwner->addItem(Q(name));
  // The user's own schema is tried first and a different requested one replaces it; a requested
  // schema that is missing leaves no entry current, and then the first entry is taken even if the
  // user's schema was found.
  SelectOwner(user);
  if (!schema.empty() && schema != S(cmbOwner->currentText())) SelectOwner(schema);
  if (cmbOwner->currentIndex() < 0 && cmbOwner->count() > 0) cmbOwner->setCurrentIndex(0);
  RefreshTables();
  // A table missing from the chosen schema is looked for in PUBLIC when the box lists it, then the
  // user's schema is shown; if none has the table, that schema stays with nothing selected.
  if (!table.empty() && !SelectTable(table)) {
    if (cmbOwner->findText(Q(kPublicSchema)) >= 0) {
      SelectOwner(kPublicSchema);
      RefreshTables();
    }
    if (!SelectTable(table)) {
      SelectOwner(user);
      RefreshTables();
    }
  }
  show();
  raise();
  activateWindow();
  lstTable->setFocus();
  // Columns load only when a table ended up selected.
  if (!lstTable->selectedItems().isEmpty()) RefreshColumns();
}

// ---- lists ----

std::vector<std::string> TfrmField::Parameters(const std::string& table) const {
  // Every query takes the database name and the schema, plus the table when one is given; the
  // table list query passes an empty table and so gets two values.
  std::vector<std::string> values = {database_, S(cmbOwner->currentText())};
  if (!table.empty()) values.push_back(table);
  return values;
}

void TfrmField::RefreshTables() {
  TSqlWaitCursor wait;
  // The column list is cleared too, as its tables may no longer be listed.
  lstTable->clear();
  lstColumn->clear();
  const std::string find = S(txtFindTable->text());
  // A find text of blanks only means no filter; otherwise the text as typed must appear in the
  // name, e.g. EMP keeps EMPLOYEE and DEPT_EMP.
  const bool filtered = !Trim(find).empty();
  // The query's kinds follow the two toggle buttons.
  TovSQLQuery& q = connection_.OpenSQLParams(FieldTableSQL(btnTable->isChecked(), btnView->isChecked()),
                                             Parameters({}));
  for (; !q.Eof(); q.Next()) {
    const std::string name = q.AsString(0);
    if (filtered && name.find(find) == std::string::npos) continue;
    const int kind = Trim(q.AsString(1)) == kFieldViewType ? okView : okTable;
    new QListWidgetItem(imgMain().Icon(kind), Q(name), lstTable);
  }
}

// Each table's own key columns: a column is a key only of its own table.
void TfrmField::RefreshColumns() {
  const std::vector<std::string> tables = SelectedTables();
  // With no table selected the column list is left as it is.
  if (tables.empty()) return;
  TSqlWaitCursor wait;
  lstColumn->clear();
  const std::string find = S(txtFindColumn->text());
  const bool filtered = !Trim(find).empty();
  for (const std::string& table : tables) {
    std::vector<std::string> keys;
    // The index query's first column gives the key column names, and a column whose name is among
    // them gets the key icon.
    TovSQLQuery& index = connection_.OpenSQLParams(kFieldIndexSQL, Parameters(table));
    for (; !index.Eof(); index.Next()) keys.push_back(index.AsString(0));
    TovSQLQuery& q = connection_.OpenSQLParams(kFieldColumnSQL, Parameters(table));
    for (; !q.Eof(); q.Next()) {
      const std::string name = q.AsString(cfName);
      if (filtered && name.find(find) == std::string::npos) continue;
      const TColumnTypeFields type{Trim(q.AsString(cfType)), q.Value(cfLength), q.Value(cfPrecision), q.Value(cfScale),
                            q.Value(cfRadix)};
      // The table name is part of the column only when several tables are selected, so
      // single-table captions and copies carry just the column name.
      const TFieldColumn column{tables.size() > 1 ? table : std::string(), name};
      auto* item = new QTreeWidgetItem(lstColumn);
      item->setText(kFieldNameColumn, Q(FieldCaption(column)));
      item->setData(kFieldNameColumn, kTableRole, Q(column.Table));
      item->setData(kFieldNameColumn, kColumnRole, Q(column.Column));
      item->setText(kTypeColumn, Q(FieldTypeText(type)));
      // The comment is stored on the name column for lstColumnClick.
      item->setData(kFieldNameColumn, kCommentRole, q.Value(cfComment));
      if (std::find(keys.begin(), keys.end(), name) != keys.end()) item->setIcon(kFieldNameColumn, imgMain().Icon(kKeyImage));
    }
  }
  // INSERT and UPDATE skeletons need exactly one table; the menu items follow the last column
  // refresh.
  mnuCopyInsert->setEnabled(tables.size() == 1);
  mnuCopyUpdate->setEnabled(tables.size() == 1);
}

// The two kind buttons are never both up.
void TfrmField::btnTableClick() {
  // If this click unchecked the only checked kind, it is checked again, so the refresh always
  // lists at least one kind.
  if (!btnTable->isChecked() && !btnView->isChecked()) btnTable->setChecked(true);
  RunReported([this] { RefreshTables(); });
}

void TfrmField::btnViewClick() {
  if (!btnTable->isChecked() && !btnView->isChecked()) btnView->setChecked(true);
  RunReported([this] { RefreshTables(); });
}

void TfrmField::lstColumnClick(QTreeWidgetItem* item) {
  const QString comment = item ? item->data(kFieldNameColumn, kCommentRole).toString() : QString();
  // The comment becomes the whole list's tooltip, not the item's; a column without a comment keeps
  // whatever tooltip the list had.
  if (!comment.isEmpty()) lstColumn->setToolTip(comment);
}

// ---- copying ----

std::vector<std::string> TfrmField::SelectedTables() const {
  // Top to bottom, as the list shows them.
  std::vector<std::string> tables;
  for (int row = 0; row < lstTable->count(); ++row)
    if (lstTable->item(row)->isSelected()) tables.push_back(S(lstTable->item(row)->text()));
  return tables;
}

// Selected columns in list order, each with the table and column names kept in its roles; the
// table part is empty when one table was selected.
std::vector<TFieldColumn> TfrmField::SelectedColumns() const {
  std::vector<TFieldColumn> columns;
  for (int row = 0; row < lstColumn->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = lstColumn->topLevelItem(row);
    if (item->isSelected())
      columns.push_back({S(item->data(kFieldNameColumn, kTableRole).toString()),
                         S(item->data(kFieldNameColumn, kColumnRole).toString())});
  }
  return columns;
}

std::optional<std::vector<TFieldTable>> TfrmField::AskAliases() const {
  std::vector<TFieldTable> tables;
  const std::vector<std::string> names = SelectedTables();
  for (const std::string& name : names) {
    TFieldTable table{name, {}};
    // With one table no question is asked and the alias stays empty; with several, each gets an
    // input box prefilled with its name.
    if (names.size() > 1) {
      platform::InputRequest request;
      request.caption = kAliasCaption;
      request.prompt = name + kAliasPrompt;
      request.value = name;
      // Cancelling any one question cancels the whole copy.
      if (!platform::Dialogs().ShowInput(request)) return std::nullopt;
      table.Alias = TrimBlanks(request.value);
    }
    tables.push_back(table);
  }
  return tables;
}

void TfrmField::mnuCopyClick() {
  QWidget* focused = focusWidget();
  // What is copied depends on which list has focus; with focus anywhere else, nothing is copied.
  if (focused == lstTable) {
    ToClipboard(CopyTableText(SelectedTables()));
  } else if (focused == lstColumn) {
    const std::optional<std::vector<TFieldTable>> tables = AskAliases();
    if (tables) ToClipboard(CopyColumnText(SelectedColumns(), *tables));
  }
}

void TfrmField::mnuCopySelectClick() {
  // A SELECT skeleton needs at least one table; the selected columns are passed as they are,
  // possibly none.
  if (SelectedTables().empty()) return;
  const std::optional<std::vector<TFieldTable>> tables = AskAliases();
  if (tables) ToClipboard(SelectSkeleton(S(cmbOwner->currentText()), *tables, SelectedColumns()));
}

void TfrmField::mnuCopyInsertClick() {
  const std::vector<std::string> tables = SelectedTables();
  // Only a single selected table goes on, matching the menu state set in RefreshColumns.
  if (tables.size() != 1) return;
  ToClipboard(InsertSkeleton(S(cmbOwner->currentText()), tables.front(), SelectedColumns()));
}

void TfrmField::mnuCopyUpdateClick() {
  const std::vector<std::string> tables = SelectedTables();
  if (tables.size() != 1) return;
  ToClipboard(UpdateSkeleton(S(cmbOwner->currentText()), tables.front(), SelectedColumns()));
}

// ---- window ----

void TfrmField::ResizeColumns() {
  // The name column gets the viewport width minus the type column and kColumnListRest, never below
  // 0; e.g. a 300-pixel viewport and a 100-pixel type column leave 300 - 100 - 16 = 184.
  lstColumn->setColumnWidth(kFieldNameColumn,
                            std::max(0, lstColumn->viewport()->width() - kTypeColumnWidth - kColumnListRest));
}

void TfrmField::showEvent(QShowEvent* event) {
  // The type column's fixed width is set at each show, before the name column takes what is left.
  lstColumn->setColumnWidth(kTypeColumn, kTypeColumnWidth);
  ResizeColumns();
  QWidget::showEvent(event);
}

void TfrmField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeColumns();
}

bool TfrmField::event(QEvent* event) {
  // A kMsgReload event sent to the picker reloads the table list.
  if (event->type() == static_cast<QEvent::Type>(kMsgReload)) {
    RunReported([this] { RefreshTables(); });
    return true;
  }
  return QWidget::event(event);
}

bool TfrmField::eventFilter(QObject* watched, QEvent* event) {
  // Enter in a find box reruns that list's query with the new filter and is consumed; other keys
  // and other widgets go to the base.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == txtFindTable) RunReported([this] { RefreshTables(); });
      if (watched == txtFindColumn) RunReported([this] { RefreshColumns(); });
      if (watched == txtFindTable || watched == txtFindColumn) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmField::LoadWindowSize() {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kFieldLayoutKey), true)) return;
  // The stored size is applied only when the stored state is normal.
  if (LoadWindowState(*this) == kWindowNormal) {
    const TWindowSize size = ReadWindowSize(AppRegistry, {width(), height()});
    resize(size.Width, size.Height);
  }
  // The table list gets at least kTableMinWidth and the column panel at least 1 pixel.
  const int table = std::max<int>(AppRegistry.ReadIntegerDef(kTableWidthValue, kDesignTableWidth), kTableMinWidth);
  splField->setSizes({table, std::max(width() - table, 1)});
}

void TfrmField::SaveWindowSize() {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kFieldLayoutKey), true)) return;
  // A window that is not in the normal state leaves the size stored earlier in place.
  if (SaveWindowState(*this) == kWindowNormal) WriteWindowSize(AppRegistry, {width(), height()});
  AppRegistry.WriteInteger(kTableWidthValue, std::max(lstTable->width(), kTableMinWidth));
}

void ShowFieldWindow(TovConnectionWindow& connection, const std::string& schema, const std::string& table) {
  TSqlWaitCursor wait;
  // The picker is the connection window's child, so it dies with it.
  auto* form = connection.Window()->findChild<TfrmField*>(QString(), Qt::FindDirectChildrenOnly);
  if (!form) form = new TfrmField(connection);
  // The picker is refilled and shown for the requested schema and table, whether it is new or
  // reused.
  form->ShowFor(schema, table);
}

#include "moc_ffield.cpp"
