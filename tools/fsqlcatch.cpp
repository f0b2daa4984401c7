/*
 * Lists the SQL statements read from the trace files in a folder resolved from the connection's
 * data source, limited to those after the date and time chosen in the top row. Open reuses a
 * window already open under the same title for the connection, otherwise it builds a new one,
 * which lays out its widgets and then calls StartTrace. Reload clears lstTrace and refills it from
 * ReadTraceFolder, folding identical statements when chkSummary is ticked, and then sorts it. The
 * selected statement can be handed to the index adviser, and moving the mouse over the list sets
 * hints for the column under the pointer.
 */
#include "tools/fsqlcatch.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/fmainactcore.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "admin/fadmin.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/qstr.h"
#include "sqlwork/fsql.h"
#include "sqlwork/sqlactions.h"
#include "tools/core/fsqlcatchcore.h"
#include "tools/findexadviser.h"
#include "tools/tracelists.h"
#include "ui/ovcomctrls.h"
#include "ui/ovmenubar.h"
#include "ui/ovstdctl.h"
#include "ui/ovtoolbar.h"
#include "ui/zarurctl.h"

namespace {

constexpr char kSqlcatchTitle[] = "SQLキャッチ";
constexpr char kSqlcatchSizeKey[] = "SQLCATCH";
constexpr char kSqlcatchReportKey[] = "SQLCATCH";
constexpr int kSqlcatchHelpContext = 51200;
constexpr int kSqlcatchWindowImage = 105;
// The window's menu merges among the main window's in this group.
constexpr int kSqlcatchMenuGroup = 2;
constexpr int kSqlcatchDesignWidth = 760;
constexpr int kSqlcatchDesignHeight = 480;

constexpr TActionSpec kSqlcatchRefresh = {"表示(&V)", "表示|トレースファイルを読み込んで表示します。", 86};
constexpr TActionSpec kSqlcatchSelectFolder = {"トレースフォルダ選択", "トレースフォルダ選択|トレースファイル格納フォルダを選択します。",
                                       17};
constexpr char kSqlcatchSelectFolderButton[] = "選択(&S)";
constexpr TActionSpec kIndexAdviser = {"インデックスアドバイザ(&I)",
                                       "インデックスアドバイザ|SQL文をインデックスアドバイザで解析します。", 118};

// Each column has a title, a width and a hint in the form "short|long"; eventFilter shows the
// short part as the tooltip and the long part as the status tip.
constexpr TTraceColumn kSqlcatchColumns[] = {
    {"COUNT", 70, "実行回数|SQL を実行した回数を表示します。"},
    {"実行時間", 120, "実行時間|SQL を実行した時間を表示します。"},
    {"SQL", 0, "SQL文|SQL文を表示します。"},
};
// Index of the "SQL" entry in kSqlcatchColumns; it must be changed if the column order changes.
constexpr int kSqlcatchSQLColumn = 2;

// The column whose edges hold x (a boundary belongs to the left column);
// -1 right of the last.
int ColumnAt(const QHeaderView& header, int x) {
  for (int i = 0; i < header.count(); ++i) {
    const int left = header.sectionViewportPosition(i);
    if (x >= left && x <= left + header.sectionSize(i)) return i;
  }
  return -1;
}

}  // namespace

TfrmSQLCatch* TfrmSQLCatch::Open(TovConnectionWindow& connection) {
  // The existing window is found by title and connection.
  if (TfrmSQLCatch* open = BringForward<TfrmSQLCatch>(kSqlcatchTitle, connection)) return open;
  return new TfrmSQLCatch(connection);
}

TfrmSQLCatch::TfrmSQLCatch(TovConnectionWindow& connection)
    : TfrmTraceWindow(connection, {kSqlcatchTitle, kSqlcatchReportKey, kSqlcatchRefresh, kSqlcatchSelectFolder, kSqlcatchSelectFolderButton}) {
  setObjectName("frmSQLCatch");
  SetDesignSize(kSqlcatchDesignWidth, kSqlcatchDesignHeight);
  SetHelpContext(kSqlcatchHelpContext);
  setupUi();
  StartTrace(connection, kSqlcatchWindowImage);
}

void TfrmSQLCatch::setupUi() {
  auto* layout = new QVBoxLayout(this);
  QHBoxLayout* dates = SetupTraceTop(*layout);
  actIndexAdviser = MakeAction(this, kIndexAdviser);
  // Starts ticked, so by default ReadTraceFolder folds identical statements into one row with a
  // count.
  chkSummary = new QCheckBox(QString::fromUtf8("同一SQLの結果をまとめる"), dates->parentWidget());
  chkSummary->setObjectName("chkSummary");
  chkSummary->setChecked(true);
  dates->addWidget(chkSummary);
  dates->addStretch(1);

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  tolTrace = new QToolBar(this);
  tolTrace->setObjectName("tolTrace");
  tolTrace->setOrientation(Qt::Vertical);
  tolTrace->addAction(actExplan);
  tolTrace->addAction(actSQLCopy);
  body->addWidget(tolTrace);
  lstTrace = AddTraceList("lstTrace", kSqlcatchColumns, kSqlcatchSQLColumn, {actIndexAdviser});
  // Mouse tracking makes the viewport receive MouseMove without a button held; the filter on the
  // viewport is what receives those moves.
  lstTrace->setMouseTracking(true);
  lstTrace->viewport()->installEventFilter(this);
  body->addWidget(lstTrace, 1);
  layout->addLayout(body, 1);

  mnuSQLCatch = new QMenu(QString::fromUtf8("SQLキャッチ(&O)"), this);
  mnuSQLCatch->addAction(actRefresh);
  mnuSQLCatch->addAction(actSelectFolder);
  mnuSQLCatch->addSeparator();
  mnuSQLCatch->addAction(actSQLCopy);
  mnuSQLCatch->addAction(actExplan);
  mnuSQLCatch->addAction(actIndexAdviser);
  SetMenuGroup(*mnuSQLCatch, kSqlcatchMenuGroup);

  // RunReported wraps the call, so a failure inside the adviser is reported instead of escaping
  // the slot.
  connect(actIndexAdviser, &QAction::triggered, this, [this] { RunReported([this] { actIndexAdviserExecute(); }); });
  ConnectTraceActions();
}

void TfrmSQLCatch::Reload(QObject* sender) {
  (void)sender;
  // With no connection window there is no data source to resolve the folder from.
  if (!ConnectionWindow) return;
  const std::optional<std::string> folder = ResolveTraceFolder(DataSource());
  // An unresolved folder ends the reload quietly and leaves the old list shown.
  if (!folder) return;
  const TSqlWaitCursor wait;
  TovMainWindow* main = MainWindow();
  // The list is filled whole or shows what was added before Esc; the
  // count is rewritten however the reading ends.
  lstTrace->setUpdatesEnabled(false);
  lstTrace->clear();
  const auto done = [this, main] {
    lstTrace->setUpdatesEnabled(true);
    UpdateActions();
    if (main) main->ShowObjectCount();
  };
  // ReadTraceFolder sets this to the number of records it cut; the notice about them comes only
  // after the list is drawn.
  size_t cutRecords = 0;
  try {
    if (main) main->ShowProgress(0, 0);
    const QDateTime threshold(dtpFromDate->date(), dtpFromTime->time());
    TTraceList list;
    // A false result means there are no trace files; done runs before the warning so the list
    // repaints and the object count is reset.
    if (!ReadTraceFolder(*folder, threshold, chkSummary->isChecked(), list, AbortOnEscape, &cutRecords)) {
      done();
      MsgBox(kNoTraceFiles, MB_ICONWARNING);
      return;
    }
    for (int i = 0; i < list.Count(); ++i) {
      // Checked for every row, so Esc can stop a long fill; the resulting exception passes through
      // the catch, which turns updates back on before rethrowing.
      AbortOnEscape();
      const std::vector<std::string> row = TraceRow(list, i);
      auto* item = new QTreeWidgetItem(lstTrace);
      for (int c = 0; c < static_cast<int>(row.size()); ++c) item->setText(c, Q(row[static_cast<size_t>(c)]));
    }
    // Sorting happens once, after every row is in, not as each row is added.
    lstTrace->CustomSort();
  } catch (...) {
    done();
    throw;
  }
  done();
  if (cutRecords > 0) MsgBox(CutTraceRecordsText(cutRecords), MB_ICONINFORMATION);
}

// Without a selected statement or a connection nothing happens; otherwise the adviser opens or
// comes forward, its SQL text is replaced and it runs straight away.
void TfrmSQLCatch::actIndexAdviserExecute() {
  const std::string sql = SelectedSQL();
  if (sql.empty() || !ConnectionWindow) return;
  TfrmIndexAdviser* adviser = TfrmIndexAdviser::Open(*ConnectionWindow);
  adviser->txtSQL->Lines().SetTextStr(sql);
  adviser->actExecExecute();
}

TReportTable TfrmSQLCatch::ListTable() const { return ListReportTable(*lstTrace); }

bool TfrmSQLCatch::eventFilter(QObject* watched, QEvent* event) {
  // Only mouse moves over the list's viewport are looked at; their x is in viewport coordinates,
  // the same as sectionViewportPosition.
  if (watched == lstTrace->viewport() && event->type() == QEvent::MouseMove) {
    const int column = ColumnAt(*lstTrace->header(), static_cast<QMouseEvent*>(event)->position().toPoint().x());
    // Outside every column the previous tips stay as they were.
    if (column >= 0) {
      lstTrace->setToolTip(Q(ShortHint(kSqlcatchColumns[column].Hint)));
      lstTrace->setStatusTip(Q(LongHint(kSqlcatchColumns[column].Hint)));
    }
  }
  // The event always goes on to the base filter, so the list still receives every mouse move.
  return TovForm::eventFilter(watched, event);
}

void TfrmSQLCatch::LoadWindowSize() { LoadWindowSizeFrom(kSqlcatchSizeKey); }

void TfrmSQLCatch::SaveWindowSize() { SaveWindowSizeTo(kSqlcatchSizeKey); }

#include "moc_fsqlcatch.cpp"
