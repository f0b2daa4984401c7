/*
 * Builds a table access matrix from client SQL trace files: for each chosen table of one schema,
 * the statements that touch it, marked under C, R, U and D. ConnectionChosen fills the schema box,
 * selects the connection user's schema and then lists that schema's tables through cmbOwnerSelect,
 * with the all-tables entry first. Reload needs at least one ticked table and a resolved trace
 * folder. It reads the statements with ReadAccessFolder, builds the rows with BuildAccessMatrix
 * for the current schema and the ticked tables, fills lstCRUD and sorts it. Rows and TableEntries
 * read back what the list widgets currently show.
 */
#include "tools/fsqlcrud.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "admin/fadmin.h"
#include "app/core/zarur.h"
#include "platform/qstr.h"
#include "sqlwork/sqlactions.h"
#include "tools/core/fsqlcatchcore.h"
#include "ui/ovcomctrls.h"
#include "ui/ovmenubar.h"
#include "ui/ovstdctl.h"
#include "ui/ovtoolbar.h"
#include "ui/zarurctl.h"

namespace {

constexpr char kSqlcrudTitle[] = "テーブルアクセス表";
constexpr char kSqlcrudSizeKey[] = "SQLCRUD";
constexpr char kSqlcrudReportKey[] = "TBLACCESS";
// Object kind passed to GetObjectNames, so only this kind of object fills the table list.
constexpr char kSqlcrudTableKind[] = "TABLE";
constexpr int kSqlcrudHelpContext = 51300;
constexpr int kSqlcrudWindowImage = 106;
constexpr int kSqlcrudMenuGroup = 2;
constexpr int kSqlcrudDesignWidth = 800;
constexpr int kSqlcrudDesignHeight = 500;
// Number of schemas the drop-down shows before it scrolls.
constexpr int kSqlcrudSchemaRows = 20;

constexpr TActionSpec kSqlcrudRefresh = {"表示(&V)", "表示|トレースデータを元に、テーブル別のSQL文を表示します。", 86};
constexpr TActionSpec kSqlcrudSelectFolder = {"トレースフォルダ選択",
                                       "トレースフォルダを選択します。|トレースファイルが格納されているフォルダを選択します。",
                                       17};
constexpr char kSqlcrudSelectFolderButton[] = "選択(&D)";

// No column has a hint. C, R, U and D are the narrow marker columns between the table name and the
// statement.
constexpr TTraceColumn kSqlcrudColumns[] = {{"テーブル名", 140, nullptr}, {"C", 30, nullptr}, {"R", 30, nullptr},
                                     {"U", 30, nullptr},          {"D", 30, nullptr}, {"SQL", 0, nullptr}};
// The two text columns stay left-aligned; every other column is centred, both in the header and in
// the rows Reload adds.
constexpr int kTableColumn = 0;
constexpr int kSqlcrudSQLColumn = 5;

}  // namespace

TfrmSQLCRUD* TfrmSQLCRUD::Open(TovConnectionWindow& connection) {
  if (TfrmSQLCRUD* open = BringForward<TfrmSQLCRUD>(kSqlcrudTitle, connection)) return open;
  return new TfrmSQLCRUD(connection);
}

TfrmSQLCRUD::TfrmSQLCRUD(TovConnectionWindow& connection)
    : TfrmTraceWindow(connection, {kSqlcrudTitle, kSqlcrudReportKey, kSqlcrudRefresh, kSqlcrudSelectFolder, kSqlcrudSelectFolderButton}) {
  setObjectName("frmSQLCRUD");
  SetDesignSize(kSqlcrudDesignWidth, kSqlcrudDesignHeight);
  SetHelpContext(kSqlcrudHelpContext);
  setupUi();
  StartTrace(connection, kSqlcrudWindowImage);
}

void TfrmSQLCRUD::setupUi() {
  auto* layout = new QVBoxLayout(this);
  QHBoxLayout* dates = SetupTraceTop(*layout);
  chkPerseSQL = new QCheckBox(Q("固定の数値・文字列情報を無視する"), dates->parentWidget());
  chkPerseSQL->setObjectName("chkPerseSQL");
  chkPerseSQL->setChecked(true);
  dates->addWidget(chkPerseSQL);
  dates->addStretch(1);

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  auto* pnlTableList = new QWidget(this);
  pnlTableList->setObjectName("pnlTableList");
  auto* tables = new QVBoxLayout(pnlTableList);
  tables->addWidget(new QLabel(Q("スキーマ"), pnlTableList));
  cmbOwner = new TovComboBox(pnlTableList);
  cmbOwner->setObjectName("cmbOwner");
  cmbOwner->setEditable(false);
  cmbOwner->SetCharCase(ecUpperCase);
  cmbOwner->setMaxVisibleItems(kSqlcrudSchemaRows);
  tables->addWidget(cmbOwner);
  lstTable = new QListWidget(pnlTableList);
  lstTable->setObjectName("lstTable");
  tables->addWidget(lstTable, 1);
  body->addWidget(pnlTableList);
  lstCRUD = AddTraceList("lstCRUD", kSqlcrudColumns, kSqlcrudSQLColumn);
  for (int i = 0; i < static_cast<int>(std::size(kSqlcrudColumns)); ++i)
    if (i != kTableColumn && i != kSqlcrudSQLColumn) lstCRUD->headerItem()->setTextAlignment(i, Qt::AlignCenter);
  body->addWidget(lstCRUD, 1);
  layout->addLayout(body, 1);

  mnuSQLCRUD = new QMenu(Q("テーブルアクセス表(&O)"), this);
  mnuSQLCRUD->addAction(actRefresh);
  mnuSQLCRUD->addAction(actSelectFolder);
  mnuSQLCRUD->addSeparator();
  mnuSQLCRUD->addAction(actExcel);
  mnuSQLCRUD->addAction(actSQLCopy);
  SetMenuGroup(*mnuSQLCRUD, kSqlcrudMenuGroup);

  // Every change of schema refills the table list; ConnectionChosen blocks this signal while it
  // refills the box and then makes one call itself.
  connect(cmbOwner, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { cmbOwnerSelect(); }); });
  ConnectTraceActions();
}

std::vector<TAccessRow> TfrmSQLCRUD::Rows() const {
  std::vector<TAccessRow> rows;
  for (int i = 0; i < lstCRUD->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lstCRUD->topLevelItem(i);
    const auto text = [item](int column) { return item->text(column).toStdString(); };
    // The first five cells are read by position, so this order must follow kSqlcrudColumns.
    rows.push_back({text(0), text(1), text(2), text(3), text(4), text(kSqlcrudSQLColumn)});
  }
  return rows;
}

std::vector<TTableEntry> TfrmSQLCRUD::TableEntries() const {
  std::vector<TTableEntry> entries;
  for (int i = 0; i < lstTable->count(); ++i)
    entries.push_back({lstTable->item(i)->text().toStdString(), lstTable->item(i)->checkState() == Qt::Checked});
  return entries;
}

void TfrmSQLCRUD::ConnectionChosen(TovConnectionWindow& connection) {
  std::vector<std::string> schemas;
  connection.GetSchemaList(schemas, false);
  {
    // The blocker stops clearing and adding items from firing cmbOwnerSelect once per change.
    const QSignalBlocker blocker(cmbOwner);
    cmbOwner->clear();
    for (const std::string& schema : schemas) cmbOwner->addItem(Q(schema));
    // If the user's name is not among the schemas, findText returns -1 and nothing is selected;
    // cmbOwnerSelect then sees empty text and leaves lstTable as it was.
    cmbOwner->setCurrentIndex(cmbOwner->findText(Q(connection.Module().GetUserName())));
  }
  cmbOwnerSelect();
}

void TfrmSQLCRUD::cmbOwnerSelect() {
  const std::string owner = cmbOwner->currentText().toStdString();
  // An empty schema returns before the clear, so the previous tables stay listed.
  if (owner.empty() || !ConnectionWindow) return;
  std::vector<std::string> names;
  ConnectionWindow->GetObjectNames(names, owner, kSqlcrudTableKind);
  lstTable->clear();
  // The all-tables entry always sits at index 0, ahead of the real names.
  names.insert(names.begin(), kAllTablesEntry);
  for (size_t i = 0; i < names.size(); ++i) {
    auto* item = new QListWidgetItem(Q(names[i]), lstTable);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // "*" alone starts ticked.
    item->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmSQLCRUD::Reload(QObject* sender) {
  (void)sender;
  if (!ConnectionWindow) return;
  const std::vector<TTableEntry> entries = TableEntries();
  // The check runs before the folder is resolved or any file is read, so a list with nothing
  // ticked only produces the warning.
  if (NoTableTicked(entries)) {
    MsgBox(kNoTableTicked, MB_ICONWARNING);
    return;
  }
  const std::optional<std::string> folder = ResolveTraceFolder(DataSource());
  if (!folder) return;
  const TSqlWaitCursor wait;
  const TObjectCountAgain countAgain;
  // Progress is started with zero bounds before the read.
  if (TovMainWindow* main = MainWindow()) main->ShowProgress(0, 0);
  lstCRUD->setUpdatesEnabled(false);
  lstCRUD->clear();
  const auto done = [this] {
    lstCRUD->setUpdatesEnabled(true);
    UpdateActions();
  };
  std::vector<TAccessRow> rows;
  try {
    const QDateTime threshold(dtpFromDate->date(), dtpFromTime->time());
    TAccessStatements statements;
    // AbortOnEscape lets Esc stop the read; the exception goes through the catch, which turns
    // updates back on and rethrows.
    if (!ReadAccessFolder(*folder, threshold, chkPerseSQL->isChecked(), statements, AbortOnEscape)) {
      done();
      MsgBox(kNoTraceFiles, MB_ICONWARNING);
      return;
    }
    // The tables come from the ticks taken when the reload began, together with the schema
    // currently selected.
    rows = BuildAccessMatrix(cmbOwner->currentText().toStdString(), ChosenTables(entries), statements);
  } catch (...) {
    done();
    throw;
  }
  // The list is filled only after the read and the matrix both succeed, so a failed read leaves it
  // empty.
  for (const TAccessRow& row : rows) {
    auto* item = new QTreeWidgetItem(lstCRUD);
    const std::string texts[] = {row.Table, row.C, row.R, row.U, row.D, row.SQL};
    for (int c = 0; c < static_cast<int>(std::size(texts)); ++c) {
      item->setText(c, Q(texts[c]));
      if (c != kTableColumn && c != kSqlcrudSQLColumn) item->setTextAlignment(c, Qt::AlignCenter);
    }
  }
  // Sorted before done turns updates back on, so the list is painted once, already in order.
  lstCRUD->CustomSort();
  done();
}

void TfrmSQLCRUD::LoadWindowSize() { LoadWindowSizeFrom(kSqlcrudSizeKey); }

void TfrmSQLCRUD::SaveWindowSize() { SaveWindowSizeTo(kSqlcrudSizeKey); }

#include "moc_fsqlcrud.cpp"
