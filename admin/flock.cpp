/*
 * Shows the locks of a connection in a list, one row per entry parsed from the output of a lock
 * command. Open brings forward a lock window already open for the connection, or else creates one.
 * The constructor builds the toolbar and list in setupUi, ties the window to the connection with
 * StartOn, and then clicks its task button. The refresh action calls Reload, which clears the list
 * and refills it through ReloadRows with painting suspended.
 */
#include "admin/flock.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include "admin/core/flockcore.h"
#include "admin/core/fsessioncore.h"
#include "app/core/ovrunner.h"
#include "sqlwork/sqlactions.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"

namespace {

constexpr char kLockTitle[] = "ロック情報";
constexpr char kLockSizeKey[] = "LOCK";
constexpr int kLockWindowImage = 6;
constexpr int kLockDesignWidth = 800;
constexpr int kLockDesignHeight = 400;

constexpr TActionSpec kLockRefresh = {"最新(&R)", "最新|リストの内容を最新の状態に変更します。", 16};

// Column captions and widths, in the same order as the fields ReloadRows passes to AddAdminRow; a
// column added here needs its field added there at the same position.
const std::vector<TAdminColumn> kLockColumns = {
    {"DSI名", 250, false},  {"ﾌﾟﾛｾｽID", 70, false},          {"ｾｯｼｮﾝID", 70, false},
    {"状態", 70, false},    {"ﾕｰｻﾞｰ", 85, false},            {"ｸﾗｲｱﾝﾄﾌﾟﾛｾｽ種別", 130, false},
    {"ﾓｼﾞｭｰﾙ名", 160, false}, {"排他単位", 100, false}, {"占有目的", 0, false}};

}  // namespace

void TfrmLock::Open(TovConnectionWindow& connection) {
  // If a lock window is already open for this title and connection, it is raised and no second
  // window is made.
  if (BringForward<TfrmLock>(kLockTitle, connection)) return;
  new TfrmLock(connection);
}

TfrmLock::TfrmLock(TovConnectionWindow& connection) : TfrmAdmin(connection, kLockTitle) {
  setObjectName("frmLock");
  SetDesignSize(kLockDesignWidth, kLockDesignHeight);
  setupUi();
  CreateTaskButton();
  SetImageIndex(kLockWindowImage);
  setWindowIcon(imgMain().Icon(kLockWindowImage));
  StartOn(connection);
  TaskButtonClick();
}

void TfrmLock::setupUi() {
  // btnRollback holds the refresh action, as the spec shows; the name stands as it is.
  btnRollback = MakeAction(this, kLockRefresh);
  btnExit = MakeAction(this, kExitAction);
  // Refresh goes through RunReported, the same wrapper Reload itself puts around ReloadRows.
  connect(btnRollback, &QAction::triggered, this, [this] { RunReported([this] { Reload(this); }); });
  // Exit closes the enclosing Frame, not just this widget.
  connect(btnExit, &QAction::triggered, this, [this] { Frame()->close(); });
  for (QAction* action : {btnRollback, btnExit}) AddToolAction(action);
  lstLock = new TovListView(this);
  lstLock->setObjectName("lstLock");
  SetupAdminList(*lstLock, kLockColumns);
  layout_->addWidget(lstLock, 1);
}

void TfrmLock::Reload(QObject* sender) {
  (void)sender;
  // The wait cursor lasts until Reload returns, covering the command and the refill.
  const TSqlWaitCursor cursor;
  ShowCaption();
  // Painting is switched off for the clear and the refill, and switched back on after RunReported
  // returns.
  lstLock->setUpdatesEnabled(false);
  lstLock->clear();
  // The rows added so far stay when filling fails.
  RunReported([this] { ReloadRows(); });
  lstLock->setUpdatesEnabled(true);
  // The list is sorted once, after every row is in, not once per added row.
  lstLock->CustomSort();
}

void TfrmLock::ReloadRows() {
  if (!ConnectionWindow) return;
  // An open transaction is committed before the lock command runs.
  CommitOpenTransaction();
  std::vector<std::string> lines;
  // RunCommand fills lines with the command's output; when it returns false, the list stays empty.
  if (!RunCommand(kLockCommand, lines, true)) return;
  // The connection's login name is checked against each row's module and user by IsOwnProgramRow,
  // and the result is passed with the row.
  const std::string login = ConnectionWindow->Module().Connection.UserName;
  for (const TLockRow& row : ParseLocks(lines))
    AddAdminRow(*lstLock, kLockColumns,
                {row.Dsi, row.ProcessId, row.SessionId, row.State, row.User, row.ClientType, row.Module, row.Unit,
                 row.Purpose},
                IsOwnProgramRow(row.Module, row.User, login));
  // Column widths are fitted once, after all rows are added.
  FitAdminColumns(*lstLock, kLockColumns);
}

// The size is stored under its own key, apart from other admin windows.
void TfrmLock::LoadWindowSize() { LoadWindowSizeFrom(kLockSizeKey); }

void TfrmLock::SaveWindowSize() { SaveWindowSizeTo(kLockSizeKey); }

#include "moc_flock.cpp"
