/*
 * Lists the sessions of one connection's database and lets the user disconnect the selected one.
 * Open keeps to one window per title and connection; the constructor builds the actions, menu,
 * toolbar and a vertical splitter holding the list, then starts on the connection. Reload clears
 * and refills the list through ReloadRows, which merges a command's session lines, a catalogue
 * query that SessionList may call, and an optional lock report, then selects the previously
 * selected process again. The kill action asks first, runs KillSession and reloads whatever
 * happens; the list's splitter height is stored under the same registry key as the window size.
 */
#include "admin/fsession.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/qstr.h"
#include "platform/regstore.h"
#include "sqlwork/sqlactions.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"

namespace {

constexpr char kSessionTitle[] = "セッション情報";
constexpr char kSessionSizeKey[] = "SESSION";
constexpr char kListHeightValue[] = "ListHeight";
constexpr int kSessionWindowImage = 5;
constexpr int kListMinHeight = 30;
constexpr int kSessionDesignWidth = 640;
constexpr int kSessionDesignHeight = 400;

constexpr TActionSpec kKill = {"切断(&D)", "切断|選択中のセッションをデータベースより切断します。", 41};
constexpr TActionSpec kSessionRefresh = {"最新(&R)", "最新|リストの内容を最新の状態に変更します。", 16};

// Each entry is a caption, a width and a flag handed to SetupAdminList and AddAdminRow; the order
// must match the seven texts ReloadRows passes for every row, process ID first.
const std::vector<TAdminColumn> kSessionColumns = {{"ﾌﾟﾛｾｽID", 70, false}, {"ｾｯｼｮﾝID", 70, true},     {"動作状態", 70, false},
                                {"ﾕｰｻﾞｰ", 90, false},    {"経過時間", 100, true},    {"ｸﾗｲｱﾝﾄﾌﾟﾛｾｽ種別", 140, false},
                                {"ﾓｼﾞｭｰﾙ名", 200, false}};
// The session ID's column.
constexpr int kSessionColumn = 1;

}  // namespace

// Returns early when BringForward finds an open window with this title for the connection;
// otherwise a new window is made and not stored here.
void TfrmSession::Open(TovConnectionWindow& connection) {
  if (BringForward<TfrmSession>(kSessionTitle, connection)) return;
  new TfrmSession(connection);
}

// setupUi runs before StartOn so that the list, the splitter and the actions exist before the
// connection is started, and the query is registered with AddQuery before that too.
TfrmSession::TfrmSession(TovConnectionWindow& connection) : TfrmAdmin(connection, kSessionTitle) {
  setObjectName("frmSession");
  SetDesignSize(kSessionDesignWidth, kSessionDesignHeight);
  setupUi();
  CreateTaskButton();
  SetImageIndex(kSessionWindowImage);
  setWindowIcon(imgMain().Icon(kSessionWindowImage));
  AddQuery(&qrySession);
  StartOn(connection);
  TaskButtonClick();
}

void TfrmSession::setupUi() {
  actKill = MakeAction(this, kKill);
  actRefresh = MakeAction(this, kSessionRefresh);
  actExit = MakeAction(this, kExitAction);
  // Kill and refresh are wrapped in RunReported, which receives anything that actKillExecute or
  // Reload rethrows; exit closes the frame directly.
  connect(actKill, &QAction::triggered, this, [this] { RunReported([this] { actKillExecute(); }); });
  connect(actRefresh, &QAction::triggered, this, [this] { RunReported([this] { Reload(this); }); });
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });

  auto* menuBar = new QMenuBar(this);
  menuBar->addMenu("セッション情報(&O)")->addAction(actKill);
  layout_->setMenuBar(menuBar);
  for (QAction* action : {actKill, actRefresh, actExit}) AddToolAction(action);

  // setChildrenCollapsible(false) together with the list's minimum height of 30 keeps the list
  // from being dragged out of sight; the empty top widget takes the rest of the splitter.
  spl1 = new QSplitter(Qt::Vertical, this);
  spl1->setChildrenCollapsible(false);
  auto* top = new QWidget(spl1);
  top->setMinimumHeight(0);
  lstSession = new TovListView(spl1);
  lstSession->setObjectName("lstSession");
  lstSession->setMinimumHeight(kListMinHeight);
  SetupAdminList(*lstSession, kSessionColumns);
  lstSession->setContextMenuPolicy(Qt::ActionsContextMenu);
  lstSession->addAction(actKill);
  // The filter turns the Delete key on the list into a kill, as eventFilter shows.
  lstSession->installEventFilter(this);
  connect(lstSession, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  layout_->addWidget(spl1, 1);
  // Kill starts disabled, since the list is still empty.
  UpdateActions();
}

// Points the session query at the module's connection, so that CatalogueRows opens it on the
// current logon.
void TfrmSession::Bind(TovConnectionWindow& connection) { qrySession.SetConnection(&connection.Module().Connection); }

// Kill is enabled only while at least one row is selected.
void TfrmSession::UpdateActions() { actKill->setEnabled(!lstSession->selectedItems().isEmpty()); }

// A Delete key press on the list runs the kill and is consumed by returning true; every other
// event goes to the base filter.
bool TfrmSession::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstSession && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    RunReported([this] { actKillExecute(); });
    return true;
  }
  return TfrmAdmin::eventFilter(watched, event);
}

// The first-column text of the current item is remembered only if that item is also selected;
// after the reload and sort, the first row with the same text becomes current again. An empty
// remembered text selects nothing. Both the normal path and the failure path close the query, turn
// painting back on and refresh the actions; the failure path then rethrows.
void TfrmSession::Reload(QObject* sender) {
  (void)sender;
  const TSqlWaitCursor cursor;
  ShowCaption();
  QTreeWidgetItem* selected = lstSession->currentItem();
  const QString remembered = selected && selected->isSelected() ? selected->text(0) : QString();
  // Painting stays off while the list is cleared and refilled, so rows do not flicker in one at a
  // time.
  lstSession->setUpdatesEnabled(false);
  lstSession->clear();
  try {
    ReloadRows();
    lstSession->CustomSort();
    for (int i = 0; i < lstSession->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = lstSession->topLevelItem(i);
      if (remembered.isEmpty() || item->text(0) != remembered) continue;
      lstSession->setCurrentItem(item);
      break;
    }
  } catch (...) {
    qrySession.Close();
    lstSession->setUpdatesEnabled(true);
    UpdateActions();
    throw;
  }
  qrySession.Close();
  lstSession->setUpdatesEnabled(true);
  UpdateActions();
}

// Does nothing without a connection window. An open transaction is committed before the command
// runs. If the command fails, its lines are dropped and SessionList gets an empty vector together
// with the catalogue lambda. Rows whose module and user match this program's own login are flagged
// through IsOwnProgramRow.
void TfrmSession::ReloadRows() {
  if (!ConnectionWindow) return;
  CommitOpenTransaction();
  std::vector<std::string> lines;
  if (!RunCommand(kSessionCommand, lines, true)) lines.clear();
  const std::string login = ConnectionWindow->Module().Connection.UserName;
  std::vector<TSessionRow> rows = SessionList(lines, ConnectionWindow->Level(), [this] { return CatalogueRows(); });
  // The lock report only adds to the list: without it the states stay as listed.
  std::vector<std::string> locks;
  if (RunCommandQuiet(kLockCommand, locks)) MarkLockRoles(rows, ParseLocks(locks));
  for (const TSessionRow& row : rows) {
    AddAdminRow(*lstSession, kSessionColumns,
                {row.ProcessId, row.SessionId, row.State, row.User, row.Elapsed, row.ClientType, row.Module},
                IsOwnProgramRow(row.Module, row.User, login));
  }
  FitAdminColumns(*lstSession, kSessionColumns);
}

// Opens the catalogue SQL on the session query and turns each record into a row. The query is left
// open here; Reload closes it after ReloadRows, on success and on failure.
std::vector<TSessionRow> TfrmSession::CatalogueRows() {
  std::vector<TSessionRow> rows;
  qrySession.SetSQL(kSessionCatalogueSQL);
  qrySession.Open();
  for (qrySession.First(); !qrySession.Eof(); qrySession.Next())
    rows.push_back(CatalogueSessionRow(qrySession.FieldByName("PROCESS_ID").toLongLong(),
                                       qrySession.AsString("TRANSACTION_STATUS"), qrySession.AsString("LOGIN_NAME"),
                                       qrySession.AsString("IDLE"), qrySession.AsString("CLIENT_TYPE"),
                                       qrySession.AsString("NAME")));
  return rows;
}

// Acts only when the current item is also selected. KillQuestion receives the row's process ID and
// this program's own process ID. Each message that KillSession returns is shown as an error.
// Reload runs after success and also before an exception is rethrown, so the list shows the
// database's state either way.
void TfrmSession::actKillExecute() {
  QTreeWidgetItem* item = lstSession->currentItem();
  if (!item || !item->isSelected()) return;
  const std::string process = item->text(0).toStdString();
  if (MsgBox(KillQuestion(process, QCoreApplication::applicationPid()), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The session ID is read from column 1; the process ID comes from column 0.
  const std::string session = item->text(kSessionColumn).toStdString();
  try {
    CommitOpenTransaction();
    const auto run = [](const std::string& command, std::vector<std::string>& lines) {
      return RunCommand(command, lines, true);
    };
    for (const std::string& message : KillSession(process, session, run)) MsgBox(message, MB_ICONERROR);
  } catch (...) {
    Reload(this);
    throw;
  }
  Reload(this);
}

// The stored height defaults to half the window height and is raised to the list's minimum; room
// is the splitter height, or the list height if that is larger, and the top pane gets what is
// left. Example: splitter 300 and stored 80 give sizes {220, 80}; stored 10 is raised to 30,
// giving {270, 30}.
void TfrmSession::LoadWindowSize() {
  LoadWindowSizeFrom(kSessionSizeKey);
  platform::KeyScope key(AppRegistry);
  // If the key cannot be opened, only the window size is restored.
  if (!AppRegistry.OpenKey(GuiKey(kSessionSizeKey), true)) return;
  const int height = std::max(AppRegistry.ReadIntegerDef(kListHeightValue, this->height() / 2),
                              spl1->widget(1)->minimumHeight());
  const int room = std::max(spl1->height(), height);
  spl1->setSizes({room - height, height});
}

// The list's current height is written beside the window size, for LoadWindowSize to read back.
void TfrmSession::SaveWindowSize() {
  SaveWindowSizeTo(kSessionSizeKey);
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kSessionSizeKey), true)) return;
  AppRegistry.WriteInteger(kListHeightValue, lstSession->height());
}

#include "moc_fsession.cpp"
