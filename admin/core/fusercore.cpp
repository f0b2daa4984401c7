/*
 * Builds the SQL script lines that create, drop, alter and recreate a user, grant its roles and
 * object privileges, and lock it again. Also reads the privileges a user holds through a
 * parameterised catalogue query and checks the definition page's input. Every statement is
 * followed by the caller's separator line. Scripts that touch the account itself begin with
 * kUserControl and a separator. UserRecreateLines chains the drop, create, lock and grant builders
 * in that order, and UserAlterLines asks UserPasswordSent whether the password goes out again.
 */
#include "admin/core/fusercore.h"

#include "app/core/ovconnwin.h"
#include "app/core/zarur.h"

namespace {

// Lists every privilege granted to the one user bound to :GRANTEE on the objects of
// kNamedObjectsUnion. The tables are joined by database, schema and object code, ordered by
// OBJ_TYPEID and read without locks.
const std::string kPrivilegesSql =
    std::string("SELECT PRV.GRANTOR, PRV.GRANTEE, PRV.DB_CODE, PRV.SCHEMA_CODE, MTBL.KEY_SC_NAME, PRV.OBJECT_TYPE, "
                "PRV.TABLE_CODE, MTBL.OBJ_TYPEID, MTBL.OBJ_DIV, MTBL.OBJ_NAME, PRV.PRIVILEGE_TYPE, PRV.IS_GRANTABLE "
                "FROM RDBII_SYSTEM.RDBII_PRIVILEGES PRV, (") +
    kNamedObjectsUnion +
    ") MTBL WHERE PRV.DB_CODE = MTBL.KEY_DB_CODE AND PRV.SCHEMA_CODE = MTBL.KEY_SC_CODE AND PRV.TABLE_CODE = "
    "MTBL.OBJ_CODE AND PRV.GRANTEE = :GRANTEE ORDER BY MTBL.OBJ_TYPEID WITH OPTION LOCK_MODE(NO LOCK)";
// These are zero-based positions in the SELECT list above; KEY_SC_NAME is the fifth column, hence
// 4. Reordering the list means changing these values.
enum : size_t { kSchemaNameField = 4, kObjectTypeField = 5, kDivisionField = 8, kObjectNameField = 9,
                kPrivilegeField = 10, kGrantableField = 11 };
// IS_GRANTABLE of a privilege held WITH GRANT OPTION, compared untrimmed.
constexpr const char* kGrantableValue = "YES";

constexpr const char* kPasswordWord = "PASSWORD";
constexpr const char* kForUser = "  FOR USER";

void Add(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

// "  FOR USER" and one line per parameter set, only the first without a comma.
void AddParameters(std::vector<std::string>& lines, const TUserDefinition& user) {
  lines.push_back(kForUser);
  // An OS user gets the bare FOR USER line and no parameters.
  if (!user.Dbms) return;
  bool first = true;
  for (const TUserParameter& p : user.Parameters) {
    // Empty values are skipped and do not use up the comma-free first place: A = 1, B empty, C = 3
    // gives "  A = 1" then "  ,C = 3".
    if (p.Value.empty()) continue;
    lines.push_back(std::string("  ") + (first ? "" : ",") + p.Name + " = " + p.Value);
    first = false;
  }
}

// The lock is an ALTER like any other: its FOR USER names the parameters,
// which it would otherwise set to none.
std::vector<std::string> LockLines(const TUserDefinition& user, const std::string& separator) {
  std::vector<std::string> lines{"ALTER USER " + QuoteIdent(user.Name), "  WITH DBMS PASSWORD LOCK"};
  AddParameters(lines, user);
  lines.push_back(separator);
  return lines;
}

}  // namespace

std::string UserPrivilegeText(const TUserPrivilege& privilege) { return RolePrivilegeText(privilege.Privilege); }

std::vector<TUserPrivilege> ReadUserPrivileges(TovConnectionWindow& connection, const std::string& user) {
  std::vector<TUserPrivilege> privileges;
  // The user is bound as the query's only parameter, and rows arrive in OBJ_TYPEID order.
  TovSQLQuery& q = connection.OpenSQLParams(kPrivilegesSql, {user});
  // Each row becomes one privilege: its trimmed type, the kind word from object type and division,
  // the schema and object name, and whether it is grantable.
  for (; !q.Eof(); q.Next())
    privileges.push_back({{Trim(q.AsString(kPrivilegeField)),
                           RoleKindWord(q.AsString(kObjectTypeField), q.AsString(kDivisionField)),
                           Trim(q.AsString(kSchemaNameField)), Trim(q.AsString(kObjectNameField))},
                          q.AsString(kGrantableField) == kGrantableValue});
  q.Close();
  return privileges;
}

std::vector<std::string> UserCreateLines(const TUserDefinition& user, const std::string& separator) {
  std::vector<std::string> lines{kUserControl, separator, "CREATE USER " + QuoteTypedIdent(user.Name)};
  // An OS user gets "  WITH OS " and no password.
  lines.push_back(user.Dbms ? "  WITH DBMS PASSWORD " + QuoteStr(user.Password) : "  WITH OS ");
  AddParameters(lines, user);
  lines.push_back(separator);
  // Only roles that are both enabled and checked are granted, each as its own statement followed
  // by the separator.
  for (const TRoleMember& role : user.Roles)
    if (role.Enabled && role.Checked)
      Add(lines, {"GRANT " + QuoteIdent(role.Name) + " TO " + QuoteTypedIdent(user.Name), separator});
  return lines;
}

std::vector<std::string> UserDropLines(const std::string& name, const std::string& separator) {
  return {kUserControl, separator, "DROP USER " + QuoteIdent(name), separator};
}

// OS users never send a password. A DBMS user sends it when recreated, on an authentication or
// password change, or when a lock change leaves the account unlocked. A sent password unlocks the
// account, which is what makes that unlock take effect.
bool UserPasswordSent(const TUserDefinition& user, const TUserChanges& changes, bool recreate) {
  if (!user.Dbms) return false;
  return recreate || changes.Auth || changes.Password || (changes.Lock && !user.Locked);
}

std::vector<std::string> UserAlterLines(const TUserDefinition& user, const std::vector<bool>& loadedChecks,
                                        const TUserChanges& changes, const std::string& separator) {
  std::vector<std::string> lines;
  // When only role boxes changed, nothing about the account itself is written.
  if (changes.Auth || changes.Lock || changes.Password) {
    Add(lines, {kUserControl, separator});
    const bool password = UserPasswordSent(user, changes, false);
    // OS users always get the ALTER here, and DBMS users only when the password is sent. Example:
    // a locked DBMS user whose only change is Lock gets no password ALTER, just the lock lines.
    if (!user.Dbms || password) {
      lines.push_back("ALTER USER " + QuoteIdent(user.Name));
      lines.push_back(user.Dbms ? "  WITH DBMS PASSWORD " + QuoteStr(user.Password) : "  WITH OS ");
      AddParameters(lines, user);
      lines.push_back(separator);
    }
    // A new password unlocks the account, so a locked one is locked again.
    if (user.Dbms && user.Locked) Add(lines, LockLines(user, separator));
  }
  // Roles are matched to loadedChecks by index, so both must list the roles in the same order.
  // Roles beyond the shorter list are not compared.
  for (size_t i = 0; i < user.Roles.size() && i < loadedChecks.size(); ++i) {
    const TRoleMember& role = user.Roles[i];
    if (!role.Enabled || role.Checked == loadedChecks[i]) continue;
    const std::string quoted = QuoteIdent(role.Name), grantee = QuoteIdent(user.Name);
    lines.push_back(role.Checked ? "GRANT " + quoted + " TO " + grantee : "REVOKE " + quoted + " FROM " + grantee);
    lines.push_back(separator);
  }
  return lines;
}

// The lock follows the create because a sent password unlocks the account. Object privileges are
// granted last, once the user exists again.
std::vector<std::string> UserRecreateLines(const TUserDefinition& user, const std::string& separator) {
  std::vector<std::string> lines = UserDropLines(user.Name, separator);
  Add(lines, UserCreateLines(user, separator));
  if (user.Dbms && user.Locked) Add(lines, LockLines(user, separator));
  Add(lines, UserGrantLines(user.Privileges, user.Name, separator));
  return lines;
}

// The grant option is added only for grantable privileges. The matching revoke never names it.
std::string GrantUserPrivilege(const TUserPrivilege& privilege, const std::string& user) {
  return "GRANT " + RolePrivilegeClause(privilege.Privilege) + " TO " + QuoteIdent(user) +
         (privilege.Grantable ? " WITH GRANT OPTION" : "");
}

std::string RevokeUserPrivilege(const TUserPrivilege& privilege, const std::string& user) {
  return "REVOKE " + RolePrivilegeClause(privilege.Privilege) + " FROM " + QuoteIdent(user);
}

std::vector<std::string> UserGrantLines(const std::vector<TUserPrivilege>& privileges, const std::string& user,
                                        const std::string& separator) {
  std::vector<std::string> lines;
  for (const TUserPrivilege& p : privileges) Add(lines, {GrantUserPrivilege(p, user), separator});
  return lines;
}

bool UserNeedsDrop(bool isNew, bool scriptMode, bool sourcePage, bool parametersChanged) {
  return isNew || scriptMode || sourcePage || parametersChanged;
}

TUserCheck CheckUserDefinition(const TUserCheckInput& in) {
  if (Trim(in.Name).empty()) return TUserCheck::NameMissing;
  // For OS users, and outside the definition page, only the name is checked.
  if (!in.DefinitionPage || !in.Dbms) return TUserCheck::Ok;
  // The placeholder is blanks, so an untyped password counts as empty.
  const bool asked = in.IsNew || in.PasswordChanged || in.PasswordSent;
  // asked means the password goes out, so it must be present and confirmed. A mismatch is also
  // reported when only the confirmation was edited; for example, typing a confirmation that
  // differs from the stored password gives PasswordMismatch.
  if (asked && Trim(in.Password).empty()) return TUserCheck::PasswordMissing;
  if (asked && Trim(in.Confirmation).empty()) return TUserCheck::ConfirmationMissing;
  if (in.Password != in.Confirmation && (asked || in.ConfirmationChanged)) return TUserCheck::PasswordMismatch;
  return TUserCheck::Ok;
}

// For each line that holds PASSWORD, every occurrence of the word is cut out. The result is true
// when nothing but blanks remains, as on a line of "PASSWORD" alone. "  WITH DBMS PASSWORD 'x'"
// leaves other text and does not count.
bool SourceLacksPassword(const std::vector<std::string>& lines) {
  const std::string word = kPasswordWord;
  for (std::string line : lines) {
    if (line.find(word) == std::string::npos) continue;
    for (size_t at; (at = line.find(word)) != std::string::npos;) line.erase(at, word.size());
    if (Trim(line).empty()) return true;
  }
  return false;
}
