/*
 * Edits one database role through two panes: the users who hold it and the object privileges
 * granted to it. PrepareLoad sets loading_ and fills the user list with every catalogue user plus
 * the public member. LoadObject checks the members found in the grant rows and fills the privilege
 * pane. FinishLoad records each row's check state in MemberChecks and then clears loading_. While
 * loading_ is set, check changes do not mark the editor changed. BuildStatements compares
 * Members() with that baseline for an existing role, or writes the whole CREATE for a new one.
 */
#include "objedit/frole.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "platform/qstr.h"
#include "ui/ovstdctl.h"

namespace {

constexpr int kPaneParts = 3;  // the member pane takes one part of three

// Ordered by name, so the checkbox list is alphabetical; LoadMembers appends the public member
// after the sorted names.
constexpr const char* kUsersSql =
    "SELECT USER_NAME FROM RDBII_SYSTEM.RDBII_USER ORDER BY USER_NAME  WITH OPTION LOCK_MODE(NO LOCK) ";
// One row per grant of the role named by :ROLE_NAME, holding who granted it and who received it.
constexpr const char* kMembersSql =
    " SELECT GRANTOR, GRANTEE FROM RDBII_SYSTEM.RDBII_ROLE_GRANT GRN, RDBII_SYSTEM.RDBII_ROLE ROL WHERE 0 = 0 AND "
    "ROL.ROLE_CODE = GRN.ROLE_CODE AND ROL.ROLE_NAME = :ROLE_NAME WITH OPTION LOCK_MODE(NO LOCK) ";
// Column positions in kMembersSql's select list: GRANTOR is 0 and GRANTEE is 1.
enum : size_t { kGrantorField, kGranteeField };
// Built once at static initialisation by concatenating kNamedObjectsUnion as a derived table MTBL,
// which supplies the schema and object names for each privilege row; rows come out ordered by
// object type id.
const std::string kPrivilegesSql =
    std::string("SELECT ROL.ROLE_NAME, PRV.GRANTOR, PRV.DB_CODE, PRV.SCHEMA_CODE, MTBL.KEY_SC_NAME, PRV.OBJECT_TYPE, "
                "PRV.OBJECT_CODE, MTBL.OBJ_TYPEID, MTBL.OBJ_DIV, MTBL.OBJ_NAME, PRV.PRIVILEGE_TYPE FROM "
                "RDBII_SYSTEM.RDBII_ROLE_PRIV PRV, RDBII_SYSTEM.RDBII_ROLE ROL, (") +
    kNamedObjectsUnion +
    ") MTBL WHERE PRV.ROLE_CODE = ROL.ROLE_CODE AND PRV.DB_CODE = MTBL.KEY_DB_CODE AND PRV.SCHEMA_CODE = "
    "MTBL.KEY_SC_CODE AND PRV.OBJECT_CODE = MTBL.OBJ_CODE AND ROL.ROLE_NAME = :ROLE_NAME ORDER BY MTBL.OBJ_TYPEID "
    "WITH OPTION LOCK_MODE(NO LOCK)";
// Positions in kPrivilegesSql's eleven-column select list, counted from ROL.ROLE_NAME as 0:
// KEY_SC_NAME is 4, OBJECT_TYPE 5, OBJ_DIV 8, OBJ_NAME 9 and PRIVILEGE_TYPE 10.
enum : size_t { kSchemaNameField = 4, kObjectTypeField = 5, kDivisionField = 8, kObjectNameField = 9,
                kPrivilegeField = 10 };

}  // namespace

const TEditorKind TfrmRole::kKind{kRoleKind, kRoleStem, false, kRoleSizeKey, "DROP ROLE ", false};

TfrmRole::TfrmRole(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kPlainPageModes) {
  setupUi();
  // LoadObject's queries bind only the role name; the code is looked up from the connection's data
  // source name.
  DBCode = owner.GetDBCode(owner.Module().GetDataSourceName());
}

void TfrmRole::setupUi() {
  pnlPanes = new QSplitter(tabDefine);
  pnlPanes->setObjectName("pnlPanes");
  chkUser = new TovListBox(pnlPanes);
  chkUser->setObjectName("chkUser");
  lstObj = new TovListBox(pnlPanes);
  lstObj->setObjectName("lstObj");
  // Several privilege rows can be selected, so one revoke can take more than one privilege.
  lstObj->setSelectionMode(QAbstractItemView::ExtendedSelection);
  pnlPanes->addWidget(TitledPane(pnlPanes, "ユーザー", chkUser));
  pnlPanes->addWidget(TitledPane(pnlPanes, "オブジェクト権限", lstObj));
  (new QVBoxLayout(tabDefine))->addWidget(pnlPanes);
  // itemChanged also fires when the load sets check states in code; the loading_ guard keeps those
  // from counting as user edits.
  connect(chkUser, &QListWidget::itemChanged, this, [this] {
    if (!loading_) MarkChanged();
  });

  popObj = new QMenu(this);
  popObj->setObjectName("popObj");
  popRevoke = popObj->addAction(Q("取消(&R)"));
  popRevoke->setObjectName("popRevoke");
  // The menu runs the revoke through RunReported, while the Delete key at the end of setupUi calls
  // popRevokeClick directly.
  connect(popRevoke, &QAction::triggered, this, [this] { RunReported([this] { popRevokeClick(); }); });
  lstObj->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstObj, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popObj->popup(lstObj->viewport()->mapToGlobal(at)); });
  OnDeleteKey(*lstObj, [this] { popRevokeClick(); });
}

// Splits the splitter width by integer division: at 900 pixels the user pane gets 300 and the
// privilege pane 600; at 100 pixels they get 33 and 67, the remainder going to the privilege pane.
void TfrmRole::resizeEvent(QResizeEvent* e) {
  TovObjectEditor::resizeEvent(e);
  const int width = pnlPanes->width();
  pnlPanes->setSizes({width / kPaneParts, width - width / kPaneParts});
}

// One entry per list row, in display order: the trimmed name, whether the row is enabled (false
// for a row locked by LockMember) and whether it is checked.
std::vector<TRoleMember> TfrmRole::Members() const {
  std::vector<TRoleMember> members;
  for (int i = 0; i < chkUser->count(); ++i) {
    const QListWidgetItem* item = chkUser->item(i);
    members.push_back({item->text().toStdString(), (item->flags() & Qt::ItemIsEnabled) != 0,
                       item->checkState() == Qt::Checked});
  }
  return members;
}

// Only the first exact, case-sensitive match is used; an unknown name does nothing. The row is
// checked and then loses its enabled and checkable flags, so the user cannot uncheck it.
void TfrmRole::LockMember(const std::string& name) {
  const QList<QListWidgetItem*> found = chkUser->findItems(Q(name), Qt::MatchExactly);
  if (found.isEmpty()) return;
  found.front()->setCheckState(Qt::Checked);
  found.front()->setFlags(found.front()->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
}

void TfrmRole::PrepareLoad() {
  loading_ = true;
  LoadMembers();
}

// Rebuilds the list from scratch, so every row starts checkable and unchecked before LoadObject
// applies the grants.
void TfrmRole::LoadMembers() {
  chkUser->clear();
  std::vector<std::string> users;
  for (TovSQLQuery& q = ConnectionWindow->OpenSQL(kUsersSql); !q.Eof(); q.Next())
    users.push_back(Trim(q.AsString(size_t{0})));
  users.push_back(kPublicMember);
  for (const std::string& user : users) {
    auto* item = new QListWidgetItem(Q(user), chkUser);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // A new role: the login user holds it.
  if (IsNew) LockMember(UpperCase(ConnectionWindow->Module().GetUserName()));
}

// The grantor of the first row is locked and each grantee is checked. With rows (A,B) and (A,C), A
// is locked and B and C are checked. A grantee missing from the list is ignored. With no rows the
// login user is locked instead, and the call always returns true.
bool TfrmRole::LoadObject() {
  std::vector<std::pair<std::string, std::string>> grants;
  for (TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kMembersSql, {ObjectName()}); !q.Eof(); q.Next())
    grants.emplace_back(Trim(q.AsString(kGrantorField)), Trim(q.AsString(kGranteeField)));
  if (grants.empty()) {
    LockMember(UpperCase(ConnectionWindow->Module().GetUserName()));
  } else {
    LockMember(grants.front().first);
    for (const auto& grant : grants) {
      const QList<QListWidgetItem*> found = chkUser->findItems(Q(grant.second), Qt::MatchExactly);
      if (!found.isEmpty()) found.front()->setCheckState(Qt::Checked);
    }
  }
  LoadPrivileges();
  return true;
}

// privileges_ and lstObj are cleared and filled together, so list row i always shows
// privileges_[i]; popRevokeClick depends on that shared index.
void TfrmRole::LoadPrivileges() {
  lstObj->clear();
  privileges_.clear();
  for (TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kPrivilegesSql, {ObjectName()}); !q.Eof(); q.Next()) {
    privileges_.push_back({Trim(q.AsString(kPrivilegeField)),
                           RoleKindWord(q.AsString(kObjectTypeField), q.AsString(kDivisionField)),
                           Trim(q.AsString(kSchemaNameField)), Trim(q.AsString(kObjectNameField))});
    lstObj->addItem(Q(RolePrivilegeText(privileges_.back())));
  }
}

// The baseline lists check states in the same row order as Members(), which RoleMemberChanges
// compares against later.
void TfrmRole::FinishLoad() {
  MemberChecks.clear();
  for (const TRoleMember& m : Members()) MemberChecks.push_back(m.Checked);
  loading_ = false;
}

void TfrmRole::BuildCreateDDL(std::vector<std::string>& list) {
  const std::vector<std::string> lines = RoleCreateLines(ObjectName(), privileges_, Members(), AppOption.Separator);
  list.insert(list.end(), lines.begin(), lines.end());
}

std::vector<std::string> TfrmRole::SourceLines() {
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  return lines;
}

// The Source page returns the edited text as is. An existing role yields only member changes,
// never privilege statements. A new role yields the full CREATE lines from the controls.
std::vector<std::string> TfrmRole::BuildStatements(TEditorPage page) {
  if (page == TEditorPage::Source) return EditedSource();
  if (!IsNew) return RoleMemberChanges(ObjectName(), Members(), MemberChecks, AppOption.Separator);
  std::vector<std::string> list;
  BuildCreateDDL(list);
  return list;
}

void TfrmRole::popRevokeClick() {
  // LoadPrivileges, passed as the refresh callback, clears privileges_; the revoke texts are
  // therefore built from this copy, whose indexes still match the rows as they were selected.
  const std::vector<TRolePrivilege> privileges = privileges_;
  RevokeSelected(
      *lstObj, *ConnectionWindow, [&](size_t i) { return RevokeRolePrivilege(privileges[i], ObjectName()); },
      [this] { LoadPrivileges(); });
}

void RegisterRoleEditor() {
  // Registers the editor factory and the script writer under kRoleKind.
  RegisterObjectEditor(kRoleKind, &TovObjectEditor::CreateEditor<TfrmRole>,
                       &TovObjectEditor::CreateScript<TfrmRole>);
}

#include "moc_frole.cpp"
