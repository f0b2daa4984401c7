/*
 * Lets the user pick tables and views of one schema from a connection's system catalog and returns
 * the picked names. ShowTableList builds the dialog, restores its saved size and kind buttons,
 * fills the owner combo from the connection's schemas, lists once and runs it modally. After that,
 * each change of owner or kind button, an Enter in the search box, or a reload message reruns
 * RefreshList, which rebuilds the query text and the list. On acceptance ChosenNames turns the
 * selected rows into owner-qualified names, and the destructor writes the window settings back to
 * the registry.
 */
#include "sqlwork/ftablelist.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/ovmsg.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "platform/gui/screenplace.h"
#include "platform/qstr.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"

namespace {

constexpr char kTableListCaptionPrefix[] = "表の選択 - ";
constexpr char kTableListSizeKey[] = "TABLELIST";
constexpr int kTableListWindowImage = 12;
constexpr int kOkImage = 28;
constexpr int kTableListDropDownRows = 20;
constexpr int kListMinWidth = 30;
constexpr int kItemHeight = 16;
// Each kind's type codes carry a leading comma so they can simply be appended; RefreshList drops
// the first comma.
constexpr char kTableTypes[] = ",'BS','TD','TP'";
constexpr char kViewTypes[] = ",'VW'";
constexpr char kTableListViewType[] = "VW";
// The IN list is spliced between this head and the tail, which binds the DB_NAME and OWNER
// parameters filled in RefreshList.
constexpr char kListSQL[] =
    "SELECT TRIM(TABLE_NAME), TABLE_TYPE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_TYPE IN (";
constexpr char kListSQLTail[] = ") AND DB_NAME = :DB_NAME AND SCHEMA_NAME = :OWNER";
// Window states as stored.
constexpr int kStateNormal = 0;
constexpr int kStateMinimized = 1;
constexpr int kStateMaximized = 2;

// A tool button that shows both its caption and its icon, used for the dialog's commands.
QToolButton* TextButton(QWidget* parent, const char* caption, const char* hint, int image) {
  auto* button = new QToolButton(parent);
  button->setText(QString::fromUtf8(caption));
  button->setToolTip(QString::fromUtf8(hint));
  button->setIcon(imgMain().Icon(image));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return button;
}

// An icon-only toggle that starts checked, so tables and views are both listed until the user or
// the saved settings say otherwise.
QToolButton* KindButton(QWidget* parent, const char* hint, int image) {
  auto* button = new QToolButton(parent);
  button->setToolTip(QString::fromUtf8(hint));
  button->setIcon(imgMain().Icon(image));
  button->setCheckable(true);
  button->setChecked(true);
  return button;
}

}  // namespace

// The query runs on the connection window's module connection. dbName_ is the upper-cased data
// source name, used both in the caption and as the DB_NAME parameter.
TfrmTableList::TfrmTableList(QWidget* owner, TovConnectionWindow& connection)
    : QDialog(owner), qryTable(&connection.Module().Connection) {
  setObjectName("frmTableList");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowMinMaxButtonsHint);
  dbName_ = UpperCase(connection.Module().GetDataSourceName());
  setWindowTitle(Q(kTableListCaptionPrefix + connection.Module().GetUserName() + " @ " + dbName_));
  setWindowIcon(imgMain().Icon(kTableListWindowImage));

  auto* root = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout;
  btnOk = TextButton(this, "選択(&O)", "選択", kOkImage);
  btnExit = TextButton(this, "終了(&X)", "終了", kImageExit);
  btnTable = KindButton(this, "テーブル表示", ObjectKindFromName("TABLE"));
  btnView = KindButton(this, "ビュー表示", ObjectKindFromName("VIEW"));
  for (QToolButton* button : {btnOk, btnExit, btnTable, btnView}) tools->addWidget(button);
  tools->addStretch();
  root->addLayout(tools);
  auto* filter = new QHBoxLayout;
  cmbOwner = new TovComboBox(this);
  cmbOwner->setEditable(false);
  cmbOwner->setMaxVisibleItems(kTableListDropDownRows);
  txtFindTable = new TovStrEdit(this);
  txtFindTable->SetCharCase(ecUpperCase);
  filter->addWidget(new QLabel("所有者", this));
  filter->addWidget(cmbOwner, 1);
  filter->addWidget(new QLabel("検　索", this));
  filter->addWidget(txtFindTable, 1);
  root->addLayout(filter);
  lstTable = new TovListBox(this);
  // Sorting orders rows by name whatever order the query returns, and several rows can be chosen
  // at once.
  lstTable->setSortingEnabled(true);
  lstTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstTable->setMinimumWidth(kListMinWidth);
  root->addWidget(lstTable, 1);

  connect(btnOk, &QToolButton::clicked, this, &QDialog::accept);
  connect(btnExit, &QToolButton::clicked, this, &QDialog::reject);
  // A double-click accepts like the OK button, with the clicked row part of the selection.
  connect(lstTable, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(btnTable, &QToolButton::clicked, this, [this] { chkButtonClick(btnTable); });
  connect(btnView, &QToolButton::clicked, this, [this] { chkButtonClick(btnView); });
  // Picking an owner relists without the at-least-one-kind check, since no kind button changed.
  connect(cmbOwner, &QComboBox::activated, this, [this] { chkButtonClick(nullptr); });
  // The filter catches Enter in the search box, the only way typed search text is applied.
  txtFindTable->installEventFilter(this);
}

TfrmTableList::~TfrmTableList() { SaveWindowSize(); }

bool TfrmTableList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtFindTable && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RunReported([this] { RefreshList(); });
      // Enter is consumed, so the key goes no further than the search box.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TfrmTableList::event(QEvent* event) {
  // A posted reload message relists through RunReported, like the other relist triggers.
  if (event->type() == static_cast<QEvent::Type>(kMsgReload)) {
    RunReported([this] { RefreshList(); });
    return true;
  }
  return QDialog::event(event);
}

void TfrmTableList::RefreshList() {
  TSqlWaitCursor wait;
  // Repaints are held off while the list is cleared and refilled. TAfter's destructor turns them
  // back on and closes the query on every way out, including an exception from Open.
  lstTable->setUpdatesEnabled(false);
  struct TAfter {
    TfrmTableList& list;
    ~TAfter() {
      list.qryTable.Close();
      list.lstTable->setUpdatesEnabled(true);
    }
  } after{*this};
  lstTable->clear();
  std::string types;
  if (btnTable->isChecked()) types += kTableTypes;
  if (btnView->isChecked()) types += kViewTypes;
  // Drops the leading comma: with both buttons checked ",'BS','TD','TP','VW'" becomes
  // "'BS','TD','TP','VW'".
  types.erase(0, 1);
  qryTable.Close();
  qryTable.SetSQL(kListSQL + types + kListSQLTail);
  std::vector<TovParameter>& parameters = qryTable.Parameters();
  // Each parameter named OWNER gets the combo's current owner; every other one gets dbName_.
  for (TovParameter& parameter : parameters)
    parameter.Value = Q(parameter.Name == "OWNER" ? cmbOwner->currentText().toStdString() : dbName_);
  qryTable.Open();
  const std::string find = txtFindTable->text().toStdString();
  for (; !qryTable.Eof(); qryTable.Next()) {
    const std::string name = qryTable.AsString(size_t{0});
    // A blank search keeps every row. Otherwise a name is kept when it contains the text anywhere,
    // so FOO matches MYFOOTAB.
    if (!TrimBlanks(find).empty() && name.find(find) == std::string::npos) continue;
    // Only the VW type code counts as a view; every other type gets the table kind, which also
    // goes into the item's user role.
    const int kind = UpperCase(qryTable.AsString(size_t{1})) == kTableListViewType ? ObjectKindFromName("VIEW")
                                                                        : ObjectKindFromName("TABLE");
    auto* item = new QListWidgetItem(imgMain().Icon(kind), Q(name), lstTable);
    item->setData(Qt::UserRole, kind);
    item->setSizeHint({0, kItemHeight});
  }
}

void TfrmTableList::chkButtonClick(QToolButton* sender) {
  // If a click leaves both kind buttons unchecked, the clicked one is checked again, so a click
  // never empties the IN list.
  if (sender && !btnTable->isChecked() && !btnView->isChecked()) sender->setChecked(true);
  RunReported([this] { RefreshList(); });
}

// Returns the selected rows in list order, each prefixed with the owner: owner HR and row EMP give
// HR.EMP. With no owner text the bare name is returned.
std::vector<std::string> TfrmTableList::ChosenNames() const {
  std::vector<std::string> names;
  const std::string owner = cmbOwner->currentText().toStdString();
  for (int i = 0; i < lstTable->count(); ++i) {
    if (!lstTable->item(i)->isSelected()) continue;
    const std::string name = lstTable->item(i)->text().toStdString();
    names.push_back(owner.empty() ? name : owner + "." + name);
  }
  return names;
}

void TfrmTableList::LoadWindowSize() {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kTableListSizeKey), true)) return;
  int state = AppRegistry.ReadIntegerDef("WindowState", kStateNormal);
  // A window saved minimized reopens normal.
  if (state == kStateMinimized) state = kStateNormal;
  if (state == kStateMaximized) {
    setWindowState(Qt::WindowMaximized);
    // A maximized window skips the saved size and also the saved kind buttons, which keep their
    // checked default.
    return;
  }
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  resize(AppRegistry.ReadIntegerDef("Width", width()), AppRegistry.ReadIntegerDef("Height", height()));
  // After the saved size is applied, the window is placed near the mouse pointer, shifted up and
  // left by one title-bar height.
  platform::PlaceOnScreen(*this, QCursor::pos() - QPoint(caption, caption));
  btnTable->setChecked(AppRegistry.ReadBoolDef("ShowTable", btnTable->isChecked()));
  btnView->setChecked(AppRegistry.ReadBoolDef("ShowView", btnView->isChecked()));
}

void TfrmTableList::SaveWindowSize() {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kTableListSizeKey), true)) return;
  // Only a normal window stores its position, size and kind buttons. A maximized or minimized one
  // records just its state, so the last normal values stay.
  const int state = isMaximized() ? kStateMaximized : isMinimized() ? kStateMinimized : kStateNormal;
  AppRegistry.WriteInteger("WindowState", state);
  if (state != kStateNormal) return;
  AppRegistry.WriteInteger("Left", x());
  AppRegistry.WriteInteger("Top", y());
  AppRegistry.WriteInteger("Width", width());
  AppRegistry.WriteInteger("Height", height());
  AppRegistry.WriteInteger("TableWidth", lstTable->width());
  AppRegistry.WriteBool("ShowTable", btnTable->isChecked());
  AppRegistry.WriteBool("ShowView", btnView->isChecked());
}

std::vector<std::string> ShowTableList(QWidget* owner, TovConnectionWindow& connection) {
  // The dialog lives on the stack, so its destructor saves the window settings on every return
  // path.
  TfrmTableList dialog(owner, connection);
  // Settings are loaded before the first listing, so restored kind buttons decide what it shows.
  dialog.LoadWindowSize();
  std::vector<std::string> schemas;
  connection.GetSchemaList(schemas, false);
  for (const std::string& schema : schemas) dialog.cmbOwner->addItem(Q(schema));
  const int own = dialog.cmbOwner->findText(Q(connection.Module().GetUserName()));
  // Starts on the login user's own schema, or on the first schema when that name is not listed.
  dialog.cmbOwner->setCurrentIndex(own >= 0 ? own : 0);
  dialog.RefreshList();
  // Cancel or close gives an empty list.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.ChosenNames();
}

#include "moc_ftablelist.cpp"
