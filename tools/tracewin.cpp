/*
 * TfrmTraceWindow holds what every trace window shares, and a subclass builds it in order.
 * SetupTraceTop creates all the actions and the top widgets. AddTraceList creates the list, whose
 * context menu uses the statement actions. ConnectTraceActions needs both the list and the actions
 * to exist, and StartTrace comes last. The entry chosen in the combo sets the connection window.
 * DataSource, the folder request and the access plan all read that connection, and handlers that
 * can fail run inside RunReported.
 */
#include "tools/tracewin.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/fadmin.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "platform/qstr.h"
#include "sqlwork/ovconncombo.h"
#include "tools/core/fsqlcatchcore.h"
#include "tools/core/fsqlcatchreport.h"
#include "tools/tracelists.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/ovtoolbar.h"

namespace {

// Specs of the actions that every trace window shares; the window-specific Refresh and
// SelectFolder specs come from look_ instead.
constexpr TActionSpec kExplan = {"実行計画(&P)", "実行計画|SQL文の実行計画を表示します。", 89};
constexpr TActionSpec kSQLCopy = {"SQL文をコピー(&C)", "SQL文をコピー|SQL文をクリップボードにコピーします。", 21};
constexpr TActionSpec kTracewinOutput = {"出力(&P)", "出力|一覧を出力します。", 36};
constexpr TActionSpec kTracewinExcel = {"エクセル出力", "エクセル出力|一覧をExcelファイルに出力します。", 44};
constexpr TActionSpec kTracewinCopy = {"クリップボード出力", "クリップボード出力|一覧をクリップボードに出力します。", 21};

}  // namespace

// look_ copies the struct, and so its text pointers, which must outlive the window.
TfrmTraceWindow::TfrmTraceWindow(TovConnectionWindow& connection, const TTraceLook& look)
    : TovForm(connection), look_(look) {}

// The zero margins and spacing keep the bar and the date row flush with the window's edges. Every
// action is created here first, because the toolbar below and AddTraceList afterwards both add
// them.
QHBoxLayout* TfrmTraceWindow::SetupTraceTop(QVBoxLayout& layout) {
  layout.setContentsMargins(0, 0, 0, 0);
  layout.setSpacing(0);
  actRefresh = MakeAction(this, look_.Refresh);
  actSelectFolder = MakeAction(this, look_.SelectFolder);
  actExplan = MakeAction(this, kExplan);
  actSQLCopy = MakeAction(this, kSQLCopy);
  actOutput = MakeAction(this, kTracewinOutput);
  actExcel = MakeAction(this, kTracewinExcel);
  actCopy = MakeAction(this, kTracewinCopy);
  actExit = MakeAction(this, kExitAction);

  // 表示, the folder button, 出力 with its menu, 終了, then the data source.
  tolCmd = new QToolBar(this);
  tolCmd->setObjectName("tolCmd");
  tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tolCmd->addAction(actRefresh);
  // Kept only as a local; after this method it is reachable only as a child of tolCmd.
  auto* btnSelectfolder = new QToolButton(tolCmd);
  btnSelectfolder->setObjectName("btnSelectfolder");
  btnSelectfolder->setDefaultAction(actSelectFolder);
  btnSelectfolder->setText(Q(look_.SelectFolderButton));
  btnSelectfolder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tolCmd->addWidget(btnSelectfolder);
  popOutput = new QMenu(this);
  popOutput->addAction(actExcel);
  popOutput->addAction(actCopy);
  btnOutput = new QToolButton(tolCmd);
  btnOutput->setObjectName("btnOutput");
  btnOutput->setDefaultAction(actOutput);
  btnOutput->setMenu(popOutput);
  btnOutput->setPopupMode(QToolButton::MenuButtonPopup);
  btnOutput->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tolCmd->addWidget(btnOutput);
  tolCmd->addAction(actExit);
  SetTextButtonWidths(*tolCmd, {actRefresh, actExit});
  // The two buttons created here get kTextButtonWidth directly as their minimum width.
  for (QToolButton* button : {btnSelectfolder, btnOutput}) button->setMinimumWidth(kTextButtonWidth);
  tolCmd->addWidget(new QLabel(Q("\u3000データベース"), this));
  cmbDBName = new TovComboBox(this);
  cmbDBName->setObjectName("cmbDBName");
  cmbDBName->setEditable(false);
  tolCmd->addWidget(cmbDBName);
  layout.addWidget(tolCmd);

  // The trace files' earliest update time; the window adds its own options
  // after the times.
  auto* pnlDate = new QWidget(this);
  // This layout belongs to pnlDate and is returned, so that the subclass appends its options after
  // the trailing label.
  auto* row = new QHBoxLayout(pnlDate);
  row->addWidget(new QLabel(Q("対象トレースファイル更新日時"), pnlDate));
  dtpFromDate = new QDateEdit(pnlDate);
  dtpFromDate->setObjectName("dtpFromDate");
  dtpFromDate->setDisplayFormat("yyyy/MM/dd");
  dtpFromTime = new QTimeEdit(pnlDate);
  dtpFromTime->setObjectName("dtpFromTime");
  dtpFromTime->setDisplayFormat("HH:mm:ss");
  row->addWidget(dtpFromDate);
  row->addWidget(dtpFromTime);
  row->addWidget(new QLabel(Q("( セッションの初回トレース開始またはセッション切断時刻 )"), pnlDate));
  layout.addWidget(pnlDate);
  return row;
}

// list_, sqlColumn_ and rowActions_ keep only the most recent call's list, and UpdateActions,
// SelectedSQL and the output handlers all read them.
TovListView* TfrmTraceWindow::AddTraceList(const char* name, std::span<const TTraceColumn> columns, int sqlColumn,
                                           std::initializer_list<QAction*> more) {
  list_ = new TovListView(this);
  sqlColumn_ = sqlColumn;
  // The plan and copy actions come first and `more` follows; the context menu shows them in this
  // order, and UpdateActions enables them all from the selection.
  rowActions_ = {actExplan, actSQLCopy};
  rowActions_.insert(rowActions_.end(), more.begin(), more.end());
  list_->setObjectName(name);
  list_->SetListStyle(false);
  list_->SetRowSelect(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const TTraceColumn& column : columns) titles << Q(column.Caption);
  list_->setHeaderLabels(titles);
  // A Width of 0 or less leaves Qt's default width, and the stretched last section takes the
  // remaining room.
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    if (columns[static_cast<size_t>(i)].Width > 0) list_->setColumnWidth(i, columns[static_cast<size_t>(i)].Width);
  list_->header()->setStretchLastSection(true);
  // With this policy the list's own actions, added just below, become its context menu.
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* action : rowActions_) list_->addAction(action);
  return list_;
}

void TfrmTraceWindow::ConnectTraceActions() {
  // Each handler except Output, Exit and the selection update runs inside RunReported.
  connect(cmbDBName, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { cmbDBNameChange(); }); });
  connect(actRefresh, &QAction::triggered, this, [this] { RunReported([this] { Reload(this); }); });
  connect(actSelectFolder, &QAction::triggered, this, [this] { RunReported([this] { actSelectFolderExecute(); }); });
  connect(actExplan, &QAction::triggered, this, [this] { RunReported([this] { actExplanExecute(); }); });
  connect(actSQLCopy, &QAction::triggered, this, [this] { RunReported([this] { actSQLCopyExecute(); }); });
  // Output does nothing but open its menu, so both halves of btnOutput lead to the Excel and Copy
  // entries.
  connect(actOutput, &QAction::triggered, this, [this] { btnOutput->showMenu(); });
  connect(actExcel, &QAction::triggered, this, [this] { RunReported([this] { actExcelExecute(); }); });
  connect(actCopy, &QAction::triggered, this, [this] { RunReported([this] { actCopyExecute(); }); });
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });
  // A double-click on a row does the same as the plan action.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { RunReported([this] { actExplanExecute(); }); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // Sets the initial state: with the list still empty, the row and output actions start disabled.
  UpdateActions();
}

void TfrmTraceWindow::StartTrace(TovConnectionWindow& connection, int windowImage) {
  CreateTaskButton();
  SetImageIndex(windowImage);
  setWindowIcon(imgMain().Icon(windowImage));
  // Date today and time 00:00:00, so by default the files updated since the start of today are
  // read.
  dtpFromDate->setDate(QDate::currentDate());
  dtpFromTime->setTime(QTime(0, 0, 0));
  FillConnectionCombo(*cmbDBName, MainWindow(), connection.Window());
  // Run directly, so that the chosen entry's connection, title and caption are applied before the
  // folder check below reads DataSource().
  RunReported([this] { cmbDBNameChange(); });
  // Asked once, when no folder is kept for the data source yet.
  if (TraceFolderOf(TrcOption.Path, DataSource()).empty()) RunReported([this] { actSelectFolderExecute(); });
  // Comes last, once the connection and folder are settled.
  TaskButtonClick();
}

std::string TfrmTraceWindow::DataSource() const {
  // Without a connection window this is an empty string, which the folder lookup then receives.
  return ConnectionWindow ? ConnectionWindow->Module().GetDataSourceName() : std::string();
}

void TfrmTraceWindow::UpdateActions() {
  const bool selected = !list_->selectedItems().isEmpty();
  const bool rows = list_->topLevelItemCount() > 0;
  for (QAction* action : rowActions_) action->setEnabled(selected);
  // The output actions need at least one top-level row, whether or not one is selected.
  for (QAction* action : {actOutput, actExcel, actCopy}) action->setEnabled(rows);
}

std::string TfrmTraceWindow::SelectedSQL() const {
  const QList<QTreeWidgetItem*> items = list_->selectedItems();
  // Single selection, so the front item is the only one; with nothing selected this is empty, and
  // the handlers treat an empty statement as nothing to do.
  return items.isEmpty() ? std::string() : items.front()->text(sqlColumn_).toStdString();
}

void TfrmTraceWindow::cmbDBNameChange() {
  TovConnectionWindow* connection = ConnectionOfEntry(*cmbDBName, cmbDBName->currentIndex());
  // An entry with no connection leaves the window, its title and the hook untouched.
  if (!connection) return;
  // Set before the title and the hook, so that ConnectionChosen and DataSource() already see the
  // new connection.
  SetConnectionWindow(connection);
  setWindowTitle(Q(TfrmAdmin::CaptionOf(look_.Title, *connection)));
  SetTaskCaption(TfrmAdmin::LabelOf(*connection));
  ConnectionChosen(*connection);
}

// The default hook does nothing; subclasses override it to react to the new connection.
void TfrmTraceWindow::ConnectionChosen(TovConnectionWindow& connection) { (void)connection; }

void TfrmTraceWindow::DBChange(QObject* sender) {
  (void)sender;
  // The window closes itself when the combo cannot be refilled.
  if (!RefillConnectionCombo(*cmbDBName, MainWindow())) Frame()->close();
}

void TfrmTraceWindow::actSelectFolderExecute() {
  // Asks for the trace folder of the current data source, and only when a connection is set.
  if (ConnectionWindow) SelectTraceFolder(DataSource());
}

void TfrmTraceWindow::actExplanExecute() {
  const std::string sql = SelectedSQL();
  if (!sql.empty() && ConnectionWindow) ShowAccessPlan(*ConnectionWindow, sql);
}

void TfrmTraceWindow::actSQLCopyExecute() {
  const std::string sql = SelectedSQL();
  if (!sql.empty()) QApplication::clipboard()->setText(Q(sql));
}

void TfrmTraceWindow::actExcelExecute() {
  // look_.ReportKey gives the start of the workbook's proposed name; the table is built from every
  // row of list_.
  ReportToSpreadsheet(look_.ReportKey, ListReportTable(*list_), MainWindow());
}

void TfrmTraceWindow::actCopyExecute() { ReportToClipboard(ListReportTable(*list_), MainWindow()); }

#include "moc_tracewin.cpp"
