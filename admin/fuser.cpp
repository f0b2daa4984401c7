/*
 * Edits one database user as a TovObjectEditor. setupUi builds the definition tab: an
 * authentication radio pair, two masked upper-case password fields, a lock box, a parameter grid,
 * a checkable role list, and an object privilege list with a revoke menu. PrepareLoad sets
 * loading_, resets the role list and grid, and hides the lock box. LoadObject reads the user, its
 * parameters, owned and granted roles and privileges from the RDBII_SYSTEM tables. FinishLoad
 * saves each control's state as the baseline for Modified and clears loading_. Definition gathers
 * the controls into a TUserDefinition. BuildStatements turns it into alter, create or recreate
 * lines, choosing by NeedsDrop.
 */
#include "admin/fuser.h"

#include <QAction>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "platform/qstr.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"

namespace {

constexpr int kPaneParts = 3;  // the role pane takes one part of three
constexpr int kUserNameCol = 0;
constexpr int kValueCol = 1;
constexpr int kNameColWidth = 200;
constexpr int kValueColWidth = 120;
constexpr QColor kGrantableColor = QColor(255, 0, 0);

// Looks up the user by name. All queries here read WITH OPTION LOCK_MODE(NO LOCK).
constexpr const char* kUserSql =
    " SELECT USER_CODE,PASSWORD_STATUS,IDENT FROM RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = :USER_NAME WITH OPTION "
    "LOCK_MODE(NO LOCK) ";
// Field indexes in the select list's order.
enum : size_t { kCodeField, kStatusField, kIdentField };
constexpr const char* kParametersSql =
    " SELECT PARAMETER_NAME,PARAMETER_VALUE,SET_USER_CODE FROM RDBII_SYSTEM.RDBII_PARAMETER WHERE USER_CODE = "
    ":USER_CODE WITH OPTION LOCK_MODE(NO LOCK) ";
enum : size_t { kParameterNameField, kParameterValueField };
constexpr const char* kRolesSql = " SELECT ROLE_NAME FROM RDBII_SYSTEM.RDBII_ROLE WITH OPTION LOCK_MODE(NO LOCK) ";
constexpr const char* kOwnedRolesSql =
    " SELECT ROLE_NAME FROM RDBII_SYSTEM.RDBII_ROLE WHERE ROLE_OWNER = :ROLE_OWNER WITH OPTION LOCK_MODE(NO LOCK) ";
// Joins the grants to the role list to get the names of the roles granted to the grantee.
constexpr const char* kGrantedRolesSql =
    " SELECT LST.ROLE_NAME FROM RDBII_SYSTEM.RDBII_ROLE_GRANT GRN , RDBII_SYSTEM.RDBII_ROLE LST WHERE 0 = 0 AND "
    "GRN.ROLE_CODE = LST.ROLE_CODE AND GRN.GRANTEE = :GRANTEE WITH OPTION LOCK_MODE(NO LOCK) ";

// Returns the trimmed first column of each row; values feed the query's parameters.
std::vector<std::string> FirstColumn(TovConnectionWindow& connection, const std::string& sql,
                                     const std::vector<std::string>& values) {
  std::vector<std::string> texts;
  for (TovSQLQuery& q = connection.OpenSQLParams(sql, values); !q.Eof(); q.Next())
    texts.push_back(Trim(q.AsString(size_t{0})));
  return texts;
}

}  // namespace

const TEditorKind TfrmUser::kKind{kUserKind, kUserStem, false, kUserSizeKey, "DROP USER ", false};

TfrmUser::TfrmUser(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kPlainPageModes) { setupUi(); }

void TfrmUser::setupUi() {
  auto* settings = new QWidget(tabDefine);
  auto* settingsLayout = new QVBoxLayout(settings);
  settingsLayout->setContentsMargins(0, 0, 0, 0);
  auto* auth = new QGroupBox(Q("認証方法"), settings);
  auto* authLayout = new QHBoxLayout(auth);
  rdoPassYes = new TovRadioButton(Q("DBMS管理"), auth);
  rdoPassYes->setObjectName("rdoPassYes");
  rdoExternally = new TovRadioButton(Q("OS管理"), auth);
  rdoExternally->setObjectName("rdoExternally");
  authLayout->addWidget(rdoPassYes);
  authLayout->addWidget(rdoExternally);
  // Checked before the toggled connections below exist, so AuthChosen does not run for this
  // default.
  rdoPassYes->setChecked(true);
  settingsLayout->addWidget(auth);

  auto* passwords = new QFormLayout;
  txtPassword1 = new TovStrEdit(settings);
  txtPassword1->setObjectName("txtPassword1");
  txtPassword2 = new TovStrEdit(settings);
  txtPassword2->setObjectName("txtPassword2");
  for (TovStrEdit* edit : {txtPassword1, txtPassword2}) {
    edit->SetCharCase(ecUpperCase);
    edit->setEchoMode(QLineEdit::Password);
    WatchChanges(edit);
  }
  passwords->addRow(Q("パスワード"), txtPassword1);
  passwords->addRow(Q("(確認入力)"), txtPassword2);
  settingsLayout->addLayout(passwords);
  chkLock = new TovCheckBox(Q("アカウントをロックする"), settings);
  chkLock->setObjectName("chkLock");
  WatchChanges(chkLock);
  settingsLayout->addWidget(chkLock);

  grdUserOpt = new TovStringGrid(settings);
  grdUserOpt->setObjectName("grdUserOpt");
  grdUserOpt->SetColCount(2);
  // One header row plus one row per parameter name.
  grdUserOpt->SetRowCount(static_cast<int>(kUserParameterNames.size()) + 1);
  grdUserOpt->SetFixedRows(1);
  grdUserOpt->SetFixedCols(0);
  grdUserOpt->Header().Assign({"オプション名", "設定値"});
  grdUserOpt->setColumnWidth(kUserNameCol, kNameColWidth);
  grdUserOpt->setColumnWidth(kValueCol, kValueColWidth);
  grdUserOpt->SetGridMode(geAccess);
  // Only the value column can be edited.
  grdUserOpt->OnShowEditor = [](TovStringGrid&, int col, int, TovInplaceEditor& editor) {
    editor.setReadOnly(col != kValueCol);
  };
  grdUserOpt->OnBeforeSetEditText = [this](TovStringGrid& sender, int col, int row, const std::string& value) {
    // Retyping the value a cell already holds does not mark a change unless the grid is already
    // modified.
    if (!loading_ && (sender.Modified() || sender.Cells(col, row) != value)) MarkChanged();
  };
  settingsLayout->addWidget(grdUserOpt, 1);

  // Choosing a method, also while loading, shows what it needs.
  for (TovRadioButton* button : {rdoPassYes, rdoExternally})
    connect(button, &QAbstractButton::toggled, this, [this](bool on) {
      if (on) AuthChosen();
    });

  chkRole = new TovListBox(tabDefine);
  chkRole->setObjectName("chkRole");
  // setCheckState during loading also fires itemChanged, so loading_ guards it.
  connect(chkRole, &QListWidget::itemChanged, this, [this] {
    if (!loading_) MarkChanged();
  });
  lstObj = new TovListBox(tabDefine);
  lstObj->setObjectName("lstObj");
  // Extended selection lets one revoke cover several privileges.
  lstObj->setSelectionMode(QAbstractItemView::ExtendedSelection);

  // The settings and roles sit side by side, above the privilege list.
  pnlPanes = new QSplitter(tabDefine);
  pnlPanes->setObjectName("pnlPanes");
  pnlPanes->addWidget(settings);
  pnlPanes->addWidget(TitledPane(pnlPanes, "ロール", chkRole));
  auto* split = new QSplitter(Qt::Vertical, tabDefine);
  split->addWidget(pnlPanes);
  split->addWidget(TitledPane(split, "オブジェクト権限", lstObj));
  (new QVBoxLayout(tabDefine))->addWidget(split);

  popObj = new QMenu(this);
  popObj->setObjectName("popObj");
  popRevoke = popObj->addAction(Q("取消(&R)"));
  popRevoke->setObjectName("popRevoke");
  connect(popRevoke, &QAction::triggered, this, [this] { RunReported([this] { popRevokeClick(); }); });
  lstObj->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstObj, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popObj->popup(lstObj->viewport()->mapToGlobal(at)); });
  OnDeleteKey(*lstObj, [this] { popRevokeClick(); });
}

void TfrmUser::resizeEvent(QResizeEvent* e) {
  TovObjectEditor::resizeEvent(e);
  const int width = pnlPanes->width();
  // The role pane gets a third of the width. With a width of 1000 the sizes are 667 and 333.
  pnlPanes->setSizes({width - width / kPaneParts, width / kPaneParts});
}

// Runs only for the button being switched on. It calls MarkChanged even while loading_, unlike the
// other handlers.
void TfrmUser::AuthChosen() {
  const bool dbms = rdoPassYes->isChecked();
  txtPassword1->setEnabled(dbms);
  txtPassword2->setEnabled(dbms);
  grdUserOpt->setVisible(dbms);
  MarkChanged();
}

// Every role is listed unchecked. Grid rows 1..n get the parameter names and empty values.
void TfrmUser::PrepareLoad() {
  loading_ = true;
  chkRole->clear();
  for (const std::string& role : FirstColumn(*ConnectionWindow, kRolesSql, {})) {
    auto* item = new QListWidgetItem(Q(role), chkRole);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  for (int row = 0; row < static_cast<int>(kUserParameterNames.size()); ++row) {
    grdUserOpt->SetCells(kUserNameCol, row + 1, kUserParameterNames[static_cast<size_t>(row)]);
    grdUserOpt->SetCells(kValueCol, row + 1, "");
  }
  // The lock box stays hidden unless LoadObject shows it.
  chkLock->hide();
  lstObj->clear();
  privileges_.clear();
}

bool TfrmUser::LoadObject() {
  chkLock->show();
  std::string code, status, ident;
  {
    TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kUserSql, {ObjectName()});
    if (q.Eof()) return false;
    code = Trim(q.AsString(kCodeField));
    status = q.AsString(kStatusField);
    ident = q.AsString(kIdentField);
  }
  // A code that does not parse gives 0, so "" or "0" counts as no such user.
  if (std::strtoll(code.c_str(), nullptr, 10) <= 0) return false;
  chkLock->setChecked(Trim(status) == kLockedStatus);
  (Trim(ident) == kOsIdent ? rdoExternally : rdoPassYes)->setChecked(true);
  // Both fields get the placeholder. FinishLoad saves it as the baseline, so Modified later
  // reports only a real edit.
  txtPassword1->setText(Q(kPasswordPlaceholder));
  txtPassword2->setText(Q(kPasswordPlaceholder));

  for (TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kParametersSql, {code}); !q.Eof(); q.Next()) {
    const std::string name = Trim(q.AsString(kParameterNameField));
    // Names not in the grid's name column are ignored.
    for (int row = 1; row < grdUserOpt->RowCount(); ++row)
      if (grdUserOpt->Cells(kUserNameCol, row) == name) grdUserOpt->SetCells(kValueCol, row, Trim(q.AsString(kParameterValueField)));
  }
  // Owned roles are checked and made neither enabled nor checkable. Definition sends the enabled
  // flag with each role.
  const auto check = [this](const std::vector<std::string>& roles, bool owned) {
    for (const std::string& role : roles)
      for (QListWidgetItem* item : chkRole->findItems(Q(role), Qt::MatchExactly)) {
        item->setCheckState(Qt::Checked);
        if (owned) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
      }
  };
  // Owned roles run first. A role that is both owned and granted stays disabled, since the second
  // pass only checks it.
  check(FirstColumn(*ConnectionWindow, kOwnedRolesSql, {ObjectName()}), true);
  check(FirstColumn(*ConnectionWindow, kGrantedRolesSql, {ObjectName()}), false);
  LoadPrivileges();
  return true;
}

// privileges_ stays parallel to lstObj's rows. Grantable privileges are drawn red.
void TfrmUser::LoadPrivileges() {
  lstObj->clear();
  privileges_ = ReadUserPrivileges(*ConnectionWindow, ObjectName());
  for (const TUserPrivilege& p : privileges_) {
    auto* item = new QListWidgetItem(Q(UserPrivilegeText(p)), lstObj);
    if (p.Grantable) item->setForeground(kGrantableColor);
  }
}

void TfrmUser::FinishLoad() {
  rdoPassYes->SaveState();
  rdoExternally->SaveState();
  txtPassword1->SaveText();
  txtPassword2->SaveText();
  chkLock->SaveState();
  grdUserOpt->SaveData();
  RoleChecks.clear();
  // RoleChecks is parallel to chkRole's rows. loading_ is cleared last, after every baseline is
  // saved.
  for (int i = 0; i < chkRole->count(); ++i) RoleChecks.push_back(chkRole->item(i)->checkState() == Qt::Checked);
  loading_ = false;
}

// The password comes from txtPassword1 only. Every grid row is sent, empty values included.
TUserDefinition TfrmUser::Definition() const {
  TUserDefinition user;
  user.Name = ObjectName();
  user.Dbms = rdoPassYes->isChecked();
  user.Password = txtPassword1->text().toStdString();
  user.Locked = chkLock->isChecked();
  for (int row = 1; row < grdUserOpt->RowCount(); ++row)
    user.Parameters.push_back({grdUserOpt->Cells(kUserNameCol, row), grdUserOpt->Cells(kValueCol, row)});
  for (int i = 0; i < chkRole->count(); ++i) {
    const QListWidgetItem* item = chkRole->item(i);
    user.Roles.push_back({item->text().toStdString(), (item->flags() & Qt::ItemIsEnabled) != 0,
                          item->checkState() == Qt::Checked});
  }
  user.Privileges = privileges_;
  return user;
}

// The order is authentication, lock, password, parameters.
TUserChanges TfrmUser::Changes() const {
  return {rdoPassYes->Modified() || rdoExternally->Modified(), chkLock->Modified(),
          txtPassword1->Modified() || txtPassword2->Modified(), grdUserOpt->Modified()};
}

bool TfrmUser::NeedsDrop() const {
  return UserNeedsDrop(IsNew, ScriptMode, ActivePage() == TEditorPage::Source, grdUserOpt->Modified());
}

std::vector<std::string> TfrmUser::SourceLines() { return UserCreateLines(Definition(), AppOption.Separator); }

std::vector<std::string> TfrmUser::BuildStatements(TEditorPage page) {
  const TUserDefinition user = Definition();
  const std::string& separator = AppOption.Separator;
  if (page == TEditorPage::Source) {
    // On the source page an existing user is dropped first, then the edited source runs.
    std::vector<std::string> list = IsNew ? std::vector<std::string>{} : UserDropLines(user.Name, separator);
    const std::vector<std::string> source = EditedSource();
    list.insert(list.end(), source.begin(), source.end());
    return list;
  }
  if (!NeedsDrop()) return UserAlterLines(user, RoleChecks, Changes(), separator);
  return IsNew ? UserCreateLines(user, separator) : UserRecreateLines(user, separator);
}

// Returns false so CheckDefinition can return its result directly.
bool TfrmUser::Refuse(const char* message, QWidget* focus) {
  MsgBox(message, MB_ICONWARNING);
  focus->setFocus();
  return false;
}

bool TfrmUser::CheckDefinition() {
  if (ActivePage() == TEditorPage::Source) {
    // When the source lacks a password, the editor is marked as not new and the page reloads.
    if (!SourceLacksPassword(EditedSource())) return true;
    MsgBox(kSourcePasswordMissing, MB_ICONWARNING);
    SetIsNew(false);
    LoadActivePage();
    return false;
  }
  const TUserDefinition user = Definition();
  TUserCheckInput in;
  in.Name = user.Name;
  in.Dbms = user.Dbms;
  in.IsNew = IsNew;
  in.Password = user.Password;
  in.Confirmation = txtPassword2->text().toStdString();
  in.PasswordChanged = txtPassword1->Modified();
  in.ConfirmationChanged = txtPassword2->Modified();
  in.PasswordSent = UserPasswordSent(user, Changes(), NeedsDrop());
  switch (CheckUserDefinition(in)) {
    case TUserCheck::NameMissing:
      return Refuse(kNameMissing, txtName);
    case TUserCheck::PasswordMissing:
      return Refuse(kPasswordMissing, txtPassword1);
    case TUserCheck::ConfirmationMissing:
      // A missing confirmation uses the same message as a missing password but focuses the second
      // field.
      return Refuse(kPasswordMissing, txtPassword2);
    case TUserCheck::PasswordMismatch:
      return Refuse(kPasswordMismatch, txtPassword2);
    case TUserCheck::Ok:
      break;
  }
  return true;
}

void TfrmUser::RunDelete(bool) {
  // kUserControl runs before the drop. cascade is not used.
  ConnectionWindow->ExecSQL(kUserControl);
  ConnectionWindow->ExecSQL("DROP USER " + QuoteIdent(ObjectName()));
}

void TfrmUser::popRevokeClick() {
  // Works on a copy, so the indexes stay valid even when LoadPrivileges replaces privileges_
  // during the revoke.
  const std::vector<TUserPrivilege> privileges = privileges_;
  RevokeSelected(
      *lstObj, *ConnectionWindow, [&](size_t i) { return RevokeUserPrivilege(privileges[i], ObjectName()); },
      [this] { LoadPrivileges(); });
}

void RegisterUserEditor() {
  // Both kinds open the same editor and script writer.
  for (int kind : {okUser, okUser2})
    RegisterObjectEditor(kind, &TovObjectEditor::CreateEditor<TfrmUser>, &TovObjectEditor::CreateScript<TfrmUser>);
}

#include "moc_fuser.cpp"
