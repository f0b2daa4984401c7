/*
 * Provides the shared pieces of the administration windows: helpers that set up, fill and size
 * column lists, and TfrmAdmin. TfrmAdmin is a form with a toolbar and a database combo that binds
 * the window to the chosen connection and shows user and data source in its caption.
 * TfrmAdminObjects adds six object actions, a multi-select object list with a context menu, and
 * Delete and Enter keys mapped to those actions. The constructor creates the combo without placing
 * it. StartOn appends the combo to the toolbar, fills it and binds the selected connection, and
 * each later selection rebinds and reloads.
 */
#include "admin/fadmin.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/ovmsg.h"
#include "platform/qstr.h"
#include "sqlwork/sqlactions.h"
#include "sqlwork/ovconncombo.h"
#include "ui/celltip.h"
#include "ui/ovcomctrls.h"
#include "ui/ovstdctl.h"
#include "ui/ovtoolbar.h"

namespace {

// Joins the user name and the data source name in labels and captions.
constexpr char kLabelSeparator[] = " @ ";
constexpr char kCaptionSeparator[] = " - ";
// Text colour of the rows for which AddAdminRow is passed ownProgram.
constexpr QColor kOwnRowColor = QColor(0, 0, 255);
// Images of the object lists' actions.
constexpr int kOpenImage = 17;
constexpr int kScriptImage = 18;
constexpr int kDeleteImage = 41;
constexpr int kRefreshImage = 16;
constexpr int kExitImage = 42;

}  // namespace

void SetupAdminList(TovListView& list, const std::vector<TAdminColumn>& columns) {
  list.SetListStyle(false);
  list.SetRowSelect(true);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.setSelectionMode(QAbstractItemView::SingleSelection);
  list.setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const TAdminColumn& column : columns) titles << QString::fromUtf8(column.Caption);
  list.setHeaderLabels(titles);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    if (columns[i].Width > 0) list.setColumnWidth(i, columns[i].Width);
    // A width of 0 leaves the column at its default width. Right aligns the header to the right
    // here, and the cells in AddAdminRow.
    if (columns[i].Right) list.headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The last column stretches only when it has no fixed width. columns must not be empty, because
  // back() is read.
  list.header()->setStretchLastSection(columns.back().Width == 0);
}

void FitAdminColumns(TovListView& list, const std::vector<TAdminColumn>& columns) {
  // Only fixed-width columns grow, each to fit the text of every row, so the work is rows times
  // columns.
  for (int row = 0; row < list.topLevelItemCount(); ++row)
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
      if (columns[i].Width > 0) WidenColumnToRow(list, *list.topLevelItem(row), i);
}

QTreeWidgetItem* AddAdminRow(TovListView& list, const std::vector<TAdminColumn>& columns,
                             const std::vector<std::string>& texts, bool ownProgram) {
  // The item is created with the list as parent, and the list takes ownership of it.
  auto* item = new QTreeWidgetItem(&list);
  // texts may be shorter than columns but not longer, because each text index also indexes
  // columns. Own-program rows are coloured in every filled column.
  for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
    item->setText(i, Q(texts[i]));
    if (columns[i].Right) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    if (ownProgram) item->setForeground(i, kOwnRowColor);
  }
  return item;
}

std::string TfrmAdmin::LabelOf(TovConnectionWindow& connection) {
  TdmSymfoware& module = connection.Module();
  // Gives "user @ data source".
  return module.GetUserName() + kLabelSeparator + module.GetDataSourceName();
}

std::string TfrmAdmin::CaptionOf(const char* title, TovConnectionWindow& connection) {
  // Example: title T gives "T - user @ data source".
  return std::string(title) + kCaptionSeparator + LabelOf(connection);
}

TfrmAdmin::TfrmAdmin(TovConnectionWindow& connection, const char* title) : TovForm(connection), title_(title) {
  // The layout has no margins or spacing, so the toolbar sits against the form's edges.
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  tolCmd = new QToolBar(this);
  tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout_->addWidget(tolCmd);
  // The combo is placed on the toolbar only in StartOn. A selection change rebinds through
  // cmbDBNameChange, run through RunReported.
  cmbDBName = new TovComboBox(this);
  cmbDBName->setObjectName("cmbDBName");
  cmbDBName->setEditable(false);
  connect(cmbDBName, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { cmbDBNameChange(); }); });
}

void TfrmAdmin::AddToolAction(QAction* action) {
  tolCmd->addAction(action);
  // Must be called after addAction, because widgetForAction returns a widget only for an action
  // already on the toolbar.
  tolCmd->widgetForAction(action)->setMinimumWidth(kTextButtonWidth);
}

void TfrmAdminObjects::MakeObjectActions(int newImage) {
  const TActionSpec specs[] = {
      {"新規(&N)", "新規|新規に作成します。", newImage},
      {"開く(&O)", "開く|選択中のオブジェクトの定義情報を表示します。", kOpenImage},
      {"スクリプト出力(&S)", "スクリプト出力|選択中のオブジェクトのスクリプトを出力します。", kScriptImage},
      {"削除(&D)", "削除|選択中のオブジェクトを削除します。", kDeleteImage},
      {"最新(&R)", "最新|リストの内容を最新の状態に変更します。", kRefreshImage},
      {"終了(&X)", "終了|画面を閉じます。", kExitImage},
  };
  const char* names[] = {"actNew", "actOpen", "actScript", "actDelete", "actRefresh", "actExit"};
  QAction** actions[] = {&actNew, &actOpen, &actScript, &actDelete, &actRefresh, &actExit};
  // specs, names and actions are parallel arrays: entry i of each describes the same action, so
  // all three must keep the same order.
  for (size_t i = 0; i < std::size(specs); ++i) {
    *actions[i] = MakeAction(this, specs[i]);
    (*actions[i])->setObjectName(names[i]);
  }
  // Every handler except Exit runs inside RunReported. Refresh reloads the whole form through
  // Reload(this).
  connect(actNew, &QAction::triggered, this, [this] { RunReported([this] { actNewExecute(); }); });
  connect(actOpen, &QAction::triggered, this, [this] { RunReported([this] { actOpenExecute(); }); });
  connect(actScript, &QAction::triggered, this, [this] { RunReported([this] { actScriptExecute(); }); });
  connect(actDelete, &QAction::triggered, this, [this] { RunReported([this] { actDeleteExecute(); }); });
  connect(actRefresh, &QAction::triggered, this, [this] { RunReported([this] { Reload(this); }); });
  // Exit closes the frame directly.
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });
}

void TfrmAdminObjects::MakeObjectList(bool rowSelect) {
  lstObject = new TovListView(this);
  lstObject->setObjectName("lstObject");
  lstObject->SetListStyle(false);
  if (rowSelect) lstObject->SetRowSelect(true);
  lstObject->SetSortState(1);  // by name until a column title is clicked
  lstObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Several objects can be selected at once, and the object actions stay enabled while at least
  // one is selected.
  lstObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstObject->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu pops up at the click point, mapped from viewport to screen coordinates. mnuObject
  // must exist before the first right-click.
  connect(lstObject, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { mnuObject->popup(lstObject->viewport()->mapToGlobal(at)); });
  connect(lstObject, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(lstObject, &QTreeWidget::itemDoubleClicked, this, [this] { actOpen->trigger(); });
  // Key presses on the list reach eventFilter below.
  lstObject->installEventFilter(this);
}

void TfrmAdminObjects::UpdateActions() {
  const bool selected = !lstObject->selectedItems().isEmpty();
  // New, Refresh and Exit stay enabled whatever the selection.
  for (QAction* action : {actOpen, actScript, actDelete}) action->setEnabled(selected);
}

bool TfrmAdminObjects::eventFilter(QObject* watched, QEvent* event) {
  // Delete, Return and Enter on the list run the delete or open action and are consumed, so the
  // list itself never sees them. Every other event goes to the base filter.
  if (watched == lstObject && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete) {
      actDelete->trigger();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      actOpen->trigger();
      return true;
    }
  }
  return TfrmAdmin::eventFilter(watched, event);
}

void TfrmAdmin::StartOn(TovConnectionWindow& connection) {
  // The label and the combo are appended after whatever the toolbar already holds.
  tolCmd->addWidget(new QLabel(QString::fromUtf8("\u3000データベース"), this));
  tolCmd->addWidget(cmbDBName);
  FillConnectionCombo(*cmbDBName, MainWindow(), connection.Window());
  // Called directly so the form binds to the selected connection and loads at once.
  cmbDBNameChange();
}

void TfrmAdmin::cmbDBNameChange() {
  TovConnectionWindow* connection = ConnectionOfEntry(*cmbDBName, cmbDBName->currentIndex());
  // An entry without a connection changes nothing, and the form stays bound to its previous
  // connection.
  if (!connection) return;
  SetConnectionWindow(connection);
  // Closing the connection window closes its monitors first.
  SetFormOwner(this, connection->Window());
  Bind(*connection);
  Reload(this);
}

void TfrmAdmin::ShowCaption() {
  // Without a connection window, the caption is left as it is.
  if (!ConnectionWindow) return;
  setWindowTitle(Q(CaptionOf(title_, *ConnectionWindow)));
  SetTaskCaption(LabelOf(*ConnectionWindow));
}

void TfrmAdmin::CommitOpenTransaction() {
  if (!ConnectionWindow) return;
  TovSQLConnection& connection = ConnectionWindow->Module().Connection;
  // Commits only when a transaction is open, and does nothing otherwise.
  if (connection.InTransaction()) connection.CommitTrans();
}

void TfrmAdmin::DBChange(QObject* sender) {
  (void)sender;
  // sender is not used. When refilling the combo reports false, the whole frame closes.
  if (!RefillConnectionCombo(*cmbDBName, MainWindow())) Frame()->close();
}

#include "moc_fadmin.cpp"
