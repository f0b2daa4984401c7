/*
 * Runs the logon dialog. It lists the logons saved under kDatabaseKey in their "Sort" order, takes
 * user, password and data source, connects a TdmSymfoware module and hands it to the receiver set
 * by SetLogonReceiver. LogonDatabase drives it as a loop: each round builds a fresh dialog,
 * prefills it, waits for acceptance (or skips the wait on an automatic first try) and connects. A
 * failed connection shows the error and retries with what was typed. Each row keeps its password
 * and registry key as hidden data for SaveLogonList and actDelExecute, and UpdateActions
 * recomputes the enabled actions after each change.
 */
#include "app/flogon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/dsymfoware.h"
#include "app/core/flogoncore.h"
#include "app/core/fmaincore.h"
#include "app/fconnection.h"
#include "app/ovforms.h"
#include "app/ovhhelp.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "platform/odbcenv.h"
#include "platform/gui/screenplace.h"
#include "platform/qstr.h"

namespace {

const std::string kLogonWindowKey = GuiKey("LOGON");
const char kSymfowareDriver[] = "Symfoware";
constexpr int kHelpContext = 200;
constexpr int kLogonWidth = 344;
constexpr int kLogonHeight = 327;
constexpr int kMaxFieldLength = 255;
constexpr int kDropDownRows = 20;
constexpr int kUserColumnWidth = 120;
const char kFieldFont[] = "ＭＳ ゴシック";

// A function-local static, so it exists before its first use. SetLogonReceiver replaces it, and
// LogonDatabase calls it only when it is set.
TLogonReceiver& Receiver() {
  static TLogonReceiver receiver;
  return receiver;
}

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
std::string Text(const QComboBox* combo) { return combo->currentText().toStdString(); }

std::string ItemText(const QTreeWidgetItem* item, int column) { return item->text(column).toStdString(); }
// Reads role data from the user column, where AddLogonItem stores the password and the key.
std::string ItemData(const QTreeWidgetItem* item, int role) {
  return item->data(kColUser, role).toString().toStdString();
}

// Shows a password as "*" characters.
class PasswordStyle : public QProxyStyle {
 public:
  // Only the password character is changed; every other hint goes to the base style.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// The application's standard exception box.
void ShowLogonException(const std::exception& e) { MsgBox(e.what(), MB_OK | MB_ICONERROR); }

}  // namespace

// ---- saved logons ----

// ---- connection ----

void SetLogonReceiver(TLogonReceiver receiver) { Receiver() = std::move(receiver); }

// Takes the password first, then the user. A failure in Connect propagates as an exception, which
// LogonDatabase catches before showing the dialog again. The data source is upper-cased before
// connecting, so "dsn1" connects as "DSN1".
std::unique_ptr<TdmSymfoware> ConnectDataModule(const std::string& password, const std::string& user,
                                                const std::string& dataSource) {
  auto module = std::make_unique<TdmSymfoware>();
  TovSQLConnection& c = module->Connection;
  c.UserName = user;
  c.Password = password;
  c.DataSource = UpperCase(dataSource);
  c.Connect();
  // What the server says beside the logon's success is the user's to read.
  for (const std::string& warning : c.Session().TakeLogonWarnings()) MsgBox(warning, MB_OK | MB_ICONWARNING);
  // The user name keeps its typed case: the connection window settles it
  // against the catalogue, so a user known only in lower case keeps it.
  c.DefaultDatabase = UpperCase(c.DataSource);
  return module;
}

// When a user is given, the first try connects at once without showing the dialog. Otherwise the
// dialog opens prefilled from the last saved logon.
void LogonAtStart(const TLogonRequest& request, QWidget* owner) {
  if (!request.User.empty())
    TfrmLogon::LogonDatabase(request.DataSource, request.User, request.Password, true, owner);
  else
    TfrmLogon::LogonDatabase("", "", "", false, owner);
}

// ---- the dialog ----

TfrmLogon::TfrmLogon(QWidget* owner) : QDialog(owner) { setupUi(); }

void TfrmLogon::setupUi() {
  setObjectName(QStringLiteral("frmLogon"));
  setWindowTitle(QStringLiteral("ログオン"));
  setProperty(kHelpContextProperty, kHelpContext);
  // CustomizeWindowHint with only the title hint leaves the title bar without the default window
  // buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(kLogonWidth, kLogonHeight);
  QFont fieldFont(QString::fromUtf8(kFieldFont));

  lblUserID = new QLabel(QStringLiteral("接続先リスト"), this);
  lstUserID = new TovListView(this);
  lstUserID->setObjectName(QStringLiteral("lstUserID"));
  lstUserID->setHeaderLabels({QStringLiteral("ユーザーID"), QStringLiteral("データベース")});
  lstUserID->setColumnWidth(kColUser, kUserColumnWidth);
  lstUserID->header()->setStretchLastSection(true);
  lstUserID->setRootIsDecorated(false);
  lstUserID->setSelectionMode(QAbstractItemView::SingleSelection);
  lstUserID->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstUserID->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstUserID->installEventFilter(this);

  // Sets the object name, the 255-character limit and the font. Used for both text fields and for
  // the combo box's line edit.
  auto field = [&](auto* edit, const char* name) {
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(kMaxFieldLength);
    edit->setFont(fieldFont);
    return edit;
  };
  txtUserID = field(new TovStrEdit(this), "txtUserID");
  txtPassword = field(new TovStrEdit(this), "txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  auto* passwordStyle = new PasswordStyle;
  // setStyle does not take ownership of the style, so parenting the style to the field deletes it
  // along with the field.
  passwordStyle->setParent(txtPassword);
  txtPassword->setStyle(passwordStyle);
  cmbDatabase = new TovComboBox(this);
  cmbDatabase->SetCharCase(ecUpperCase);
  cmbDatabase->setObjectName(QStringLiteral("cmbDatabase"));
  cmbDatabase->setEditable(true);
  cmbDatabase->setInsertPolicy(QComboBox::NoInsert);
  cmbDatabase->setMaxVisibleItems(kDropDownRows);
  field(cmbDatabase->lineEdit(), "cmbDatabaseEdit");
  chkSave = new QCheckBox(QStringLiteral("接続先リストに登録する"), this);
  chkSave->setObjectName(QStringLiteral("chkSave"));

  auto action = [&](const char* name, const char* caption, void (TfrmLogon::*handler)()) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  actOk = action("actOk", "接続", &TfrmLogon::actOkExecute);
  actCancel = action("actCancel", "キャンセル", &TfrmLogon::actCancelExecute);
  actUp = action("actUp", "上へ移動", &TfrmLogon::actUpExecute);
  actDown = action("actDown", "下へ移動", &TfrmLogon::actDownExecute);
  actDel = action("actDel", "削除", &TfrmLogon::actDelExecute);
  actImport = action("actImport", "接続先リストの取込", &TfrmLogon::actImportExecute);

  auto button = [&](QAction* a) {
    auto* b = new QPushButton(a->text(), this);
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    // A push button doesn't follow an action by itself, so each button mirrors its action's
    // enabled state on every change.
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    return b;
  };
  btnOk = button(actOk);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = button(actCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto toolButton = [&](QAction* a, const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setDefaultAction(a);
    return b;
  };
  btnUp = toolButton(actUp, "btnUp");
  btnDown = toolButton(actDown, "btnDown");
  btnDel = toolButton(actDel, "btnDel");
  btnImport = toolButton(actImport, "btnImport");

  // The tool bars stay beside the list, the import bar on top.
  auto* tools = new QVBoxLayout;
  tools->addWidget(btnImport);
  tools->addStretch();
  tools->addWidget(btnUp);
  tools->addWidget(btnDown);
  tools->addWidget(btnDel);
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(lstUserID);
  listRow->addLayout(tools);
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("ユーザーＩＤ"), this), 0, 0);
  fields->addWidget(txtUserID, 0, 1);
  fields->addWidget(new QLabel(QStringLiteral("パスワード"), this), 1, 0);
  fields->addWidget(txtPassword, 1, 1);
  fields->addWidget(new QLabel(QStringLiteral("データソース"), this), 2, 0);
  fields->addWidget(cmbDatabase, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkSave);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblUserID);
  layout->addLayout(listRow);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  connect(lstUserID, &QTreeWidget::itemSelectionChanged, this, &TfrmLogon::lstUserIDSelectItem);
  connect(lstUserID, &QTreeWidget::itemDoubleClicked, this, &TfrmLogon::actOkExecute);
  connect(txtUserID, &QLineEdit::textChanged, this, &TfrmLogon::UpdateActions);
  connect(txtPassword, &QLineEdit::textChanged, this, &TfrmLogon::UpdateActions);
  UpdateActions();
}

// Runs after edits, selection changes, moves and deletes. OK needs both user and password; the
// data source is checked only in actOkExecute. With three rows and row 2 selected, Up is on and
// Down is off. With no selection the index is -1 and Up, Down and Delete are all off.
void TfrmLogon::UpdateActions() {
  QTreeWidgetItem* selected = lstUserID->currentItem();
  bool hasSelection = selected && selected->isSelected();
  int index = hasSelection ? lstUserID->indexOfTopLevelItem(selected) : -1;
  actOk->setEnabled(!txtUserID->text().isEmpty() && !txtPassword->text().isEmpty());
  actUp->setEnabled(hasSelection && index > 0);
  actDown->setEnabled(hasSelection && index < lstUserID->topLevelItemCount() - 1);
  actDel->setEnabled(hasSelection);
  actImport->setEnabled(true);
}

// Each round builds a fresh dialog. The loop ends only on a cancel or on a successful connection.
bool TfrmLogon::LogonDatabase(const std::string& DataSource, const std::string& User,
                              const std::string& Password, bool Auto, QWidget* owner) {
  std::string dataSource = DataSource, user = User, password = Password;
  bool automatic = Auto;
  for (;;) {
    TfrmLogon dialog(owner);
    // Passed values are trimmed and the data source is upper-cased. Without a user, the last saved
    // user and data source are shown, but no password.
    if (!user.empty()) {
      dialog.txtUserID->setText(Q(Trim(user)));
      dialog.cmbDatabase->setEditText(Q(UpperCase(Trim(dataSource))));
      dialog.txtPassword->setText(Q(Trim(password)));
    } else {
      platform::KeyScope key(AppRegistry);
      if (AppRegistry.OpenKeyReadOnly(kDatabaseKey)) {
        dialog.txtUserID->setText(Q(AppRegistry.ReadStringDef("UserID", "")));
        dialog.cmbDatabase->setEditText(Q(UpperCase(AppRegistry.ReadStringDef("Database", ""))));
      }
    }
    // The list is loaded after the fields are filled, because LoadLogonList fills in the password
    // of the row matching the typed user and data source.
    dialog.LoadLogonList();
    dialog.LoadWindowSize();
    dialog.cmbDatabase->SetAutoComplete(true);
    dialog.cmbDatabase->lineEdit()->deselect();
    // The import button is hidden on this path, so import is not offered from here.
    dialog.btnImport->hide();

    // An automatic round skips the dialog and connects with the passed values.
    if (!automatic && dialog.exec() != QDialog::Accepted) return false;
    try {
      dialog.SaveWindowSize();
      std::unique_ptr<TdmSymfoware> module =
          ConnectDataModule(Text(dialog.txtPassword), Text(dialog.txtUserID), Text(dialog.cmbDatabase));
      // Without a receiver, the module is destroyed when it goes out of scope here.
      if (Receiver()) Receiver()(std::move(module));
      // The saved list and the last logon are written only after a successful connection.
      dialog.SaveLogonList(true);
      return true;
    } catch (const std::exception& e) {
      ShowLogonException(e);
      dataSource = Text(dialog.cmbDatabase);
      user = Text(dialog.txtUserID);
      password = Text(dialog.txtPassword);
      // The next round shows the dialog with what was typed, so the user can correct it.
      automatic = false;
    }
  }
}

// Appends, without clearing Strings, each ODBC data source whose description contains the driver
// name.
void TfrmLogon::GetDataSource(std::vector<std::string>& Strings) {
  // A failing enumeration leaves the list incomplete, without a message.
  try {
    for (const platform::OdbcDataSource& source : platform::ListOdbcDataSources())
      if (source.description.find(kSymfowareDriver) != std::string::npos) Strings.push_back(source.name);
  } catch (const std::exception&) {
  }
}

void TfrmLogon::LoadLogonList() {
  // clear() would also empty the edit text, so the typed source is saved and put back. Signals are
  // blocked so that auto-completion and handlers don't react to the rebuild.
  QString typed = cmbDatabase->currentText();
  std::vector<std::string> sources;
  GetDataSource(sources);
  cmbDatabase->blockSignals(true);
  cmbDatabase->clear();
  for (const std::string& s : sources) cmbDatabase->addItem(Q(s));
  cmbDatabase->setEditText(typed);
  cmbDatabase->blockSignals(false);

  std::vector<std::string> order;
  {
    platform::KeyScope key(AppRegistry);
    if (AppRegistry.OpenKeyReadOnly(kDatabaseKey)) {
      std::vector<std::string> keys = AppRegistry.GetKeyNames();
      // Without a "Sort" value, the subkey names serve as the order.
      std::vector<std::string> sort =
          AppRegistry.ValueExists("Sort") ? SplitSortList(AppRegistry.ReadStringDef("Sort", "")) : keys;
      order = SavedLogonOrder(sort, keys);
    }
  }

  lstUserID->clear();
  for (const std::string& name : order) {
    std::string user, database, password;
    {
      platform::KeyScope key(AppRegistry);
      if (!AppRegistry.OpenKeyReadOnly(kDatabaseKey + "\\" + name)) continue;
      user = AppRegistry.ReadStringDef("UserID", "");
      database = AppRegistry.ReadStringDef("DataBase", "");
      password = UnscramblePassword(AppRegistry.ReadStringDef("Password", ""));
    }
    AddLogonItem(lstUserID, user, database, password, name);
    // Compared with SameName, so a saved logon that matches the typed user and data source fills
    // in its password.
    if (SameName(user, Text(txtUserID)) && SameName(database, Text(cmbDatabase)))
      txtPassword->setText(Q(password));
  }
  UpdateActions();
}

// Writes the list's current order as "Sort" first, so moves and deletes persist even when nothing
// else is saved. WriteLast also records the typed user and data source as the last logon.
void TfrmLogon::SaveLogonList(bool WriteLast) {
  std::vector<std::string> keys;
  for (int i = 0; i < lstUserID->topLevelItemCount(); ++i)
    keys.push_back(ItemData(lstUserID->topLevelItem(i), kRoleKey));
  std::vector<std::string> existing;
  {
    platform::KeyScope key(AppRegistry);
    AppRegistry.OpenKey(kDatabaseKey, true);
    if (WriteLast) {
      AppRegistry.WriteString("UserID", Text(txtUserID));
      AppRegistry.WriteString("Database", Text(cmbDatabase));
    }
    AppRegistry.WriteString("Sort", JoinSortList(keys));
    // The subkey names are read after the write, so FreeLogonKey below picks a key that is not in
    // use.
    existing = AppRegistry.GetKeyNames();
  }
  // Without the check box, only the order and the last logon are kept.
  if (!chkSave->isChecked()) return;

  for (int i = 0; i < lstUserID->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lstUserID->topLevelItem(i);
    // A row with the same user text and a SameName data source gets only its password rewritten.
    if (ItemText(item, kColUser) == Text(txtUserID) &&
        SameName(ItemText(item, kColDatabase), Text(cmbDatabase))) {
      platform::KeyScope key(AppRegistry);
      AppRegistry.OpenKey(kDatabaseKey + "\\" + ItemData(item, kRoleKey), true);
      AppRegistry.WriteString("Password", ScramblePassword(Text(txtPassword)));
      return;
    }
  }
  // A logon that is not yet listed is added only after a real logon, never during an import.
  if (!WriteLast) return;
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(kDatabaseKey + "\\" + FreeLogonKey(existing), true);
  AppRegistry.WriteString("UserID", Text(txtUserID));
  AppRegistry.WriteString("Database", Text(cmbDatabase));
  AppRegistry.WriteString("Password", ScramblePassword(Text(txtPassword)));
}

void TfrmLogon::LoadWindowSize() {
  TWindowSize size{kLogonWidth, kLogonHeight};
  {
    platform::KeyScope key(AppRegistry);
    // The saved size is read against the dialog's least size. Without the key, the default size
    // stays.
    if (AppRegistry.OpenKeyReadOnly(kLogonWindowKey)) size = ReadWindowSize(AppRegistry, size, LeastSizeOf(*this));
  }
  resize(size.Width, size.Height);
}

void TfrmLogon::SaveWindowSize() {
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(kLogonWindowKey, true);
  WriteWindowSize(AppRegistry, {width(), height()});
}

// Trims the three fields in place before checking, so a field of blanks counts as empty. The user
// is checked before the data source, and the first empty one stops with a warning.
void TfrmLogon::actOkExecute() {
  txtUserID->setText(Q(Trim(Text(txtUserID))));
  txtPassword->setText(Q(Trim(Text(txtPassword))));
  cmbDatabase->setEditText(Q(Trim(Text(cmbDatabase))));
  if (txtUserID->text().isEmpty()) {
    MsgBoxFmt("%sを入力して下さい。", {"ユーザー名"}, MB_ICONWARNING);
    return;
  }
  if (cmbDatabase->currentText().isEmpty()) {
    MsgBoxFmt("%sを入力して下さい。", {"データベース"}, MB_ICONWARNING);
    return;
  }
  accept();
}

void TfrmLogon::actCancelExecute() { reject(); }

// Setting the fields from a selected row also fires their textChanged, which runs UpdateActions as
// well.
void TfrmLogon::lstUserIDSelectItem() {
  QTreeWidgetItem* item = lstUserID->currentItem();
  if (item && item->isSelected()) {
    txtUserID->setText(item->text(kColUser));
    cmbDatabase->setEditText(item->text(kColDatabase));
    txtPassword->setText(item->data(kColUser, kRolePassword).toString());
  }
  UpdateActions();
}

// Moves the selected row by step: index 2 with step -1 goes to 1, and a move past either end does
// nothing. Signals are blocked so that taking the item out doesn't run lstUserIDSelectItem. Focus,
// current item and selection are then restored. The new order is stored only by SaveLogonList.
void TfrmLogon::MoveSelected(int step) {
  QTreeWidgetItem* item = lstUserID->currentItem();
  if (!item || !item->isSelected()) return;
  int index = lstUserID->indexOfTopLevelItem(item);
  int target = index + step;
  if (target < 0 || target >= lstUserID->topLevelItemCount()) return;
  lstUserID->blockSignals(true);
  lstUserID->takeTopLevelItem(index);
  lstUserID->insertTopLevelItem(target, item);
  lstUserID->blockSignals(false);
  lstUserID->setFocus();
  lstUserID->setCurrentItem(item);
  item->setSelected(true);
  UpdateActions();
}

void TfrmLogon::actUpExecute() { MoveSelected(-1); }

void TfrmLogon::actDownExecute() { MoveSelected(1); }

void TfrmLogon::actDelExecute() {
  QTreeWidgetItem* item = lstUserID->currentItem();
  if (!item || !item->isSelected()) return;
  // The registry key is deleted at once, but "Sort" still names it until SaveLogonList rewrites
  // the order.
  AppRegistry.DeleteKey(kDatabaseKey + "\\" + ItemData(item, kRoleKey));
  delete item;
  UpdateActions();
}

void TfrmLogon::actImportExecute() {
  // The order is kept before the import reloads the list; a typed password
  // is stored only when the user chose to save it.
  SaveLogonList(false);
  LoadLogonList();
  // The list is reloaded again only when something was imported.
  if (TfrmConnection::ShowConnection(lstUserID, this)) LoadLogonList();
}

// The owner's window may still be placed by the window system after the
// dialog shows (at start the logon comes at once): the dialog follows it.
void TfrmLogon::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnOwner();
  // Watching the owner's window lets eventFilter recentre the dialog on its Move and Resize
  // events.
  if (parentWidget()) parentWidget()->window()->installEventFilter(this);
}

// Puts the dialog's centre on the owner window's centre. An owner centred at (500, 400) and a
// 344×327 frame give (328, 237) as the corner passed to PlaceOnScreen.
void TfrmLogon::CentreOnOwner() {
  if (!parentWidget()) return;
  const QWidget* owner = parentWidget()->window();
  platform::PlaceOnScreen(*this, owner->frameGeometry().center() -
                                     QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

// The owner's moves and resizes recentre the dialog only while it is visible. In the list, Enter
// runs OK and Delete removes the row; both keys are consumed so the list doesn't handle them as
// well.
bool TfrmLogon::eventFilter(QObject* watched, QEvent* event) {
  if (parentWidget() && watched == parentWidget()->window() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
    CentreOnOwner();
  if (watched == lstUserID && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      actOkExecute();
      return true;
    }
    if (key == Qt::Key_Delete) {
      actDelExecute();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

#include "moc_flogon.cpp"
