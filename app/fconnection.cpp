/*
 * Finds the logons that other installed editions saved in the registry, lets the user pick some in
 * a dialog, and copies the picked ones into this program's saved-logon key and list. ScanEditions
 * walks EditionTable by edition number. For each installed edition it reads the logon subkeys
 * through ReadEdition into TFoundLogon values. ShowConnection fills the dialog's list with them,
 * keeping password, mode and OS as hidden row data, and after acceptance passes SelectedLogons to
 * ImportLogons. ImportLogons skips logons already in the caller's list, writes each new one under
 * a free key and then rewrites the "Sort" order. All registry work goes through the shared
 * AppRegistry, with one key opened per KeyScope.
 */
#include "app/fconnection.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/flogoncore.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "platform/qstr.h"

namespace {

const char kProductKey[] = "\\Software\\Tessavar\\";
const char kLogonSubkey[] = "\\DATABASE";
const char kUninstallKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kConnectionWindowKey = GuiKey("CONNECTION");
// Edition 7 kept no mode (the system users logged on in mode 1) and
// editions up to 10 no OS.
constexpr int kFirstEdition = 7;
constexpr int kLastEditionWithoutOs = 10;
// ModeOf compares user names with these exactly, case included.
const char* const kSystemUsers[] = {"SYS", "SYSTEM"};
const char kNoLogonFound[] = "取込可能な接続情報が見つかりません。";
const char kImported[] = "接続情報を取り込みました。";
// Edition 10 and earlier always get this OS value; later editions get it only when they saved
// none.
const char kDefaultOs[] = "0";

constexpr int kConnectionWidth = 520;
constexpr int kConnectionHeight = 300;
struct ColumnWidth {
  const char* name;
  int width;
};
// For each list column, by index: the registry value name and the default width. LoadWindowSize
// falls back to these widths, and SaveWindowSize writes each width under its name.
const ColumnWidth kUserColumns[] = {{"Col0", 90}, {"Col1", 120}, {"Col2", 260}};

// Hidden values of a row of the window's list.
constexpr int kRowPassword = 0x0100;
// Together with kRowPassword, these roles start at Qt::UserRole (0x0100), so they don't clash with
// the display text. All three are stored on column 0.
constexpr int kRowMode = 0x0101;
constexpr int kRowOs = 0x0102;


// For editions other than 7, reads the "Mode" integer of the current key, so it must be called
// while ReadEdition has the logon's key open. Edition 7 saved no mode: a user named exactly SYS or
// SYSTEM gets "1" and any other user gets "0".
std::string ModeOf(int edition, const std::string& user) {
  if (edition != kFirstEdition) return std::to_string(AppRegistry.ReadInteger("Mode"));
  bool system = std::any_of(std::begin(kSystemUsers), std::end(kSystemUsers),
                            [&](const char* name) { return user == name; });
  return system ? "1" : "0";
}

// The logons saved under one edition's key; a logon that cannot be read
// is skipped.
void ReadEdition(const TEditionRow& row, std::vector<TFoundLogon>& found) {
  // Each logon of an edition is one subkey under this path.
  std::string base = kProductKey + row.Key + kLogonSubkey;
  std::vector<std::string> names;
  {
    // The subkey names are collected and the key is closed first, so that each logon's key can
    // then be opened in its own scope.
    platform::KeyScope key(AppRegistry);
    if (!AppRegistry.OpenKeyReadOnly(base)) return;
    names = AppRegistry.GetKeyNames();
  }
  for (const std::string& name : names) {
    // A read that throws drops only this logon; the edition's other logons are still read.
    try {
      platform::KeyScope key(AppRegistry);
      if (!AppRegistry.OpenKeyReadOnly(base + "\\" + name)) continue;
      TFoundLogon logon;
      logon.Edition = row.Key;
      logon.UserID = AppRegistry.ReadString("UserID");
      logon.Database = AppRegistry.ReadString("Database");
      logon.Password = UnscramblePassword(AppRegistry.ReadString("Password"));
      logon.Mode = ModeOf(row.Edition, logon.UserID);
      // For example, an edition-11 logon takes its saved "OS" or "0", while an edition-10 logon
      // always gets "0".
      logon.OS =
          row.Edition > kLastEditionWithoutOs ? AppRegistry.ReadStringDef("OS", kDefaultOs) : kDefaultOs;
      found.push_back(logon);
    } catch (const std::exception&) {
      // an unreadable logon is left out of the import
    }
  }
}

// An edition counts as installed when its uninstall entry, looked up by the row's own id, exists
// under the local machine root.
bool Installed(const TEditionRow& row) {
  TovRegistry machine(platform::RegRoot::LocalMachine);
  return machine.KeyExists(kUninstallKey + row.UninstallId);
}

// Converts the text for the registry. Text that isn't a number gives 0: "1" gives 1 and "" gives
// 0.
int ModeNumber(const std::string& text) {
  bool ok = false;
  int value = Q(text).toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

// Built once, on the first call. One edition number may have several rows, each with its own
// uninstall id, and ScanEditions checks each row separately.
const std::vector<TEditionRow>& EditionTable() {
  static const std::vector<TEditionRow> kTable = {
      {7, "ORV", "{7D1B3A40-ORV7-0001}"},         {7, "ORV", "{7D1B3A40-ORV7-0002}"},
      {8, "ORV8", "{7D1B3A40-ORV8-0001}"},        {8, "ORV8", "{7D1B3A40-ORV8-0002}"},
      {8, "ORV8LITE", "{7D1B3A40-ORV8-1001}"},    {9, "ORV9", "{7D1B3A40-ORV9-0001}"},
      {9, "ORV9LITE", "{7D1B3A40-ORV9-1001}"},    {10, "ORV10", "{7D1B3A40-ORV10-0001}"},
      {10, "ORV10LITE", "{7D1B3A40-ORV10-1001}"}, {11, "ORV11", "{7D1B3A40-ORV11-0001}"},
  };
  return kTable;
}

std::vector<TFoundLogon> ScanEditions(const std::vector<TEditionRow>& table, int ownEdition,
                                      const std::string& ownKey) {
  std::vector<TFoundLogon> found;
  // The found logons come out grouped by edition, lowest first, and in table order within an
  // edition. Rows whose key equals ownKey are never read.
  for (int edition = kFirstEdition; edition <= ownEdition; ++edition)
    for (const TEditionRow& row : table)
      if (row.Edition == edition && row.Key != ownKey && Installed(row)) ReadEdition(row, found);
  return found;
}

// Shows user and database. The password and the registry key ride on the user column under
// kRolePassword and kRoleKey, where TfrmLogon reads them back.
QTreeWidgetItem* AddLogonItem(QTreeWidget* list, const std::string& user, const std::string& database,
                              const std::string& password, const std::string& key) {
  auto* item = new QTreeWidgetItem(list);
  item->setText(kColUser, Q(user));
  item->setText(kColDatabase, Q(database));
  item->setData(kColUser, kRolePassword, Q(password));
  item->setData(kColUser, kRoleKey, Q(key));
  return item;
}

// An empty selection returns before the registry is touched, so "Sort" stays as it was.
void ImportLogons(const std::vector<TFoundLogon>& logons, QTreeWidget* logonList) {
  if (logons.empty()) return;
  std::vector<std::string> names;
  std::vector<std::string> existing;
  {
    platform::KeyScope key(AppRegistry);
    // Opened with create set, so a first import creates the saved-logon key.
    if (AppRegistry.OpenKey(kDatabaseKey, true)) {
      names = SplitSortList(AppRegistry.ReadStringDef("Sort", ""));
      existing = AppRegistry.GetKeyNames();
    }
  }
  for (const TFoundLogon& logon : logons) {
    bool listed = false;
    // A logon already shown with the same user and database text, case included, is not imported
    // again.
    for (int i = 0; i < logonList->topLevelItemCount() && !listed; ++i) {
      QTreeWidgetItem* item = logonList->topLevelItem(i);
      listed = item->text(kColUser) == Q(logon.UserID) && item->text(kColDatabase) == Q(logon.Database);
    }
    if (listed) continue;
    // A saved logon missing from "Sort" keeps its key: the new one takes a
    // number free among both.
    std::vector<std::string> taken = names;
    taken.insert(taken.end(), existing.begin(), existing.end());
    std::string key = FreeLogonKey(taken);
    AddLogonItem(logonList, logon.UserID, logon.Database, logon.Password, key);
    {
      platform::KeyScope scope(AppRegistry);
      AppRegistry.OpenKey(kDatabaseKey + "\\" + key, true);
      AppRegistry.WriteString("UserID", logon.UserID);
      AppRegistry.WriteString("Database", logon.Database);
      AppRegistry.WriteString("Password", ScramblePassword(logon.Password));
      AppRegistry.WriteInteger("Mode", ModeNumber(logon.Mode));
      AppRegistry.WriteString("OS", logon.OS);
    }
    // Adding the key to names makes the next logon's FreeLogonKey treat it as taken.
    names.push_back(key);
  }
  // The order is written once, after all logons, with the imported keys at the end.
  platform::KeyScope scope(AppRegistry);
  AppRegistry.OpenKey(kDatabaseKey, true);
  AppRegistry.WriteString("Sort", JoinSortList(names));
}

TfrmConnection::TfrmConnection(QWidget* owner) : QDialog(owner) { setupUi(); }

void TfrmConnection::setupUi() {
  setObjectName(QStringLiteral("frmConnection"));
  setWindowTitle(QStringLiteral("接続先リスト取込"));
  resize(kConnectionWidth, kConnectionHeight);
  lstUserID = new TovListView(this);
  lstUserID->setObjectName(QStringLiteral("lstUserID"));
  lstUserID->setHeaderLabels(
      {QStringLiteral("バージョン"), QStringLiteral("ユーザーID"), QStringLiteral("データベース")});
  lstUserID->header()->setStretchLastSection(true);
  lstUserID->setRootIsDecorated(false);
  lstUserID->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstUserID->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstUserID->setEditTriggers(QAbstractItemView::NoEditTriggers);
  btnImport = new QPushButton(QStringLiteral("取込(&I)"), this);
  btnImport->setObjectName(QStringLiteral("btnImport"));
  btnImport->setEnabled(false);
  btnClose = new QPushButton(QStringLiteral("終了(&X)"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnImport);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lstUserID);
  layout->addLayout(buttons);
  connect(btnImport, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstUserID, &QTreeWidget::itemSelectionChanged, this,
          [this] { btnImport->setEnabled(!lstUserID->selectedItems().isEmpty()); });
}

// Replaces all rows. The hidden password, mode and OS go on column 0 under the kRow roles, so
// SelectedLogons can rebuild each TFoundLogon.
void TfrmConnection::Fill(const std::vector<TFoundLogon>& logons) {
  lstUserID->clear();
  for (const TFoundLogon& logon : logons) {
    auto* item = new QTreeWidgetItem(lstUserID, {Q(logon.Edition), Q(logon.UserID), Q(logon.Database)});
    item->setData(0, kRowPassword, Q(logon.Password));
    item->setData(0, kRowMode, Q(logon.Mode));
    item->setData(0, kRowOs, Q(logon.OS));
  }
}

// Rows come back in list order. The braced initialiser takes columns and roles in the order of
// TFoundLogon's members, so the two must change together.
std::vector<TFoundLogon> TfrmConnection::SelectedLogons() const {
  std::vector<TFoundLogon> result;
  for (int i = 0; i < lstUserID->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lstUserID->topLevelItem(i);
    if (!item->isSelected()) continue;
    result.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString(),
                      item->data(0, kRowPassword).toString().toStdString(),
                      item->data(0, kRowMode).toString().toStdString(),
                      item->data(0, kRowOs).toString().toStdString()});
  }
  return result;
}

// With no saved key, the window keeps the size set in setupUi and the columns take their default
// widths. Otherwise ReadWindowSize is given the default size and the least size.
void TfrmConnection::LoadWindowSize() {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKeyReadOnly(kConnectionWindowKey)) {
    for (int i = 0; i < static_cast<int>(std::size(kUserColumns)); ++i)
      lstUserID->setColumnWidth(i, kUserColumns[i].width);
    return;
  }
  const TWindowSize size = ReadWindowSize(AppRegistry, {kConnectionWidth, kConnectionHeight}, LeastSizeOf(*this));
  resize(size.Width, size.Height);
  for (int i = 0; i < static_cast<int>(std::size(kUserColumns)); ++i)
    lstUserID->setColumnWidth(i, AppRegistry.ReadIntegerDef(kUserColumns[i].name, kUserColumns[i].width));
}

void TfrmConnection::SaveWindowSize() {
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(kConnectionWindowKey, true);
  WriteWindowSize(AppRegistry, {width(), height()});
  for (int i = 0; i < static_cast<int>(std::size(kUserColumns)); ++i)
    AppRegistry.WriteInteger(kUserColumns[i].name, lstUserID->columnWidth(i));
}

// Every close, accept or reject, passes through here, so the size and column widths are saved
// either way.
void TfrmConnection::done(int result) {
  SaveWindowSize();
  QDialog::done(result);
}

// The size is loaded before scanning, and when nothing is found the dialog is never shown. Returns
// true only after an accepted import, which tells the caller to reload its list.
bool TfrmConnection::ShowConnection(QTreeWidget* logonList, QWidget* owner) {
  TfrmConnection window(owner);
  window.LoadWindowSize();
  std::vector<TFoundLogon> found = ScanEditions(EditionTable(), kOwnEdition, EditionTable().front().Key);
  if (found.empty()) {
    MsgBox(kNoLogonFound, MB_ICONINFORMATION);
    return false;
  }
  window.Fill(found);
  if (window.exec() != QDialog::Accepted) return false;
  ImportLogons(window.SelectedLogons(), logonList);
  MsgBox(kImported, MB_ICONINFORMATION);
  return true;
}

#include "moc_fconnection.cpp"
