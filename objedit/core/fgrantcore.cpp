/*
 * Builds the grant editor's SQL and statement texts. kPrivileges, kColumns and kKinds are parallel
 * by index 0 to 8, so item i has one keyword, one count column stem and one set of object kinds.
 * The count and listing queries are UNION ALL chains over the four kTypes entries. Each branch
 * joins user grants (RDBII_PRIVILEGES) or role grants (RDBII_ROLE_PRIV) to that type's catalogue
 * and exposes DB_NAME, SCHEMA_NAME and OBJ_NAME. The outer query then matches these against
 * :DATABASE, :OWNER and :NAME. The GRANT and REVOKE builders quote names and map a view to the
 * TABLE keyword.
 */
#include "objedit/core/fgrantcore.h"

#include <array>

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "app/core/zarursql.h"
#include "objedit/core/objeditcore.h"

namespace {

constexpr const char* kRoleWord = "ROLE";
constexpr const char* kTableWord = "TABLE";
// IsNotHeldError reports a server message as not-held when this code appears anywhere in it.
constexpr const char* kNotHeldCode = "JYP3522E";
constexpr const char* kCascadeSuffix = " CASCADE";
constexpr const char* kNameFilter = "DB_NAME = :DATABASE AND SCHEMA_NAME = :OWNER AND OBJ_NAME = :NAME";
constexpr const char* kNoLock = " WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kUnion = " UNION ALL ";

// Box order; the count column stems follow it.
const std::vector<TGrantPrivilege> kPrivileges{
    {"ALTER", "ALTER(定義変更権)"},         {"DELETE", "DELETE(データ削除権)"},
    {"DROP", "DROP(オブジェクト削除権)"},    {"EXECUTE", "EXECUTE(プログラム実行権)"},
    {"INDEX", "INDEX(索引作成権)"},         {"INSERT", "INSERT(データ追加権)"},
    {"SELECT", "SELECT(データ問合せ権)"},   {"TRIGGER", "TRIGGER(トリガ作成権)"},
    {"UPDATE", "UPDATE(データ更新権)"}};
// Item i's count column is its stem, and its grant-option column is the stem plus "G", e.g. item 6
// gives SEL and SELG.
const std::array<const char*, 9> kColumns{"ALT", "DEL", "DRP", "EXE", "IDX", "INS", "SEL", "TRG", "UPD"};
// Object kinds on which item i can be granted, e.g. item 6 (SELECT) allows tables, views and
// sequences, while item 3 (EXECUTE) allows only procedures and functions.
const std::array<std::vector<int>, 9> kKinds{{{okTable},
                                              {okTable, okView},
                                              {okTable, okView, okProcedure, okFunction, okTrigger, okSequence},
                                              {okProcedure, okFunction},
                                              {okTable},
                                              {okTable, okView},
                                              {okTable, okView, okSequence},
                                              {okTable},
                                              {okTable, okView}}};

// An object type of the catalogue: its alias, its catalogue and the columns
// that join and name it.
struct TObjectType {
  // Type serves both as the OBJECT_TYPE value a branch keeps and as the alias of that branch's
  // grant rows.
  const char* Type;
  const char* Table;
  const char* Alias;
  const char* DbCode;
  const char* SchemaCode;
  const char* Code;
  const char* DbName;
  const char* SchemaName;
  const char* Name;
};
// The catalogue aliases B to E differ from the type aliases, so the two can sit in one FROM
// clause; TV rows join RDBII_TABLE, so tables and views share one branch.
const TObjectType kTypes[] = {
    {"TV", "RDBII_TABLE", "B", "DB_CODE", "SCHEMA_CODE", "TABLE_CODE", "DB_NAME", "SCHEMA_NAME", "TABLE_NAME"},
    {"PR", "RDBII_PROC", "C", "DB_CODE", "SCHEMA_CODE", "PROCEDURE_CODE", "DB_NAME", "SCHEMA_NAME",
     "PROCEDURE_NAME"},
    {"TR", "RDBII_TRIGGER", "D", "TRIG_DB_CODE", "TRIG_SCHEMA_CODE", "TRIG_CODE", "TRIG_DB_NAME",
     "TRIG_SCHEMA_NAME", "TRIG_NAME"},
    {"SQ", "RDBII_SEQUENCE", "E", "DB_CODE", "SCHEMA_CODE", "SEQUENCE_CODE", "DB_NAME", "SCHEMA_NAME",
     "SEQUENCE_NAME"}};

// Eighteen column names: the nine counts, then the nine grant-option counts, e.g. "ALT, DEL, …,
// UPD, ALTG, …, UPDG".
std::string CountList() {
  std::string out;
  for (size_t i = 0; i < kColumns.size(); ++i) out += (i ? ", " : "") + GrantCountColumn(i);
  for (size_t i = 0; i < kColumns.size(); ++i) out += ", " + GrantOptionCountColumn(i);
  return out;
}

// Only the database name is trimmed here; schema and object names come as stored.
std::string NameColumns(const TObjectType& t) {
  const std::string a = std::string(t.Alias) + ".";
  return "TRIM(" + a + t.DbName + ") DB_NAME, " + a + t.SchemaName + " SCHEMA_NAME, " + a + t.Name + " OBJ_NAME";
}

// The join of an object type's catalogue to the rows of `alias`, whose
// object code is `code`.
std::string CatalogueJoin(const TObjectType& t, const std::string& alias, const std::string& code) {
  const std::string a = std::string(t.Alias) + ".";
  // With a LEFT OUTER JOIN a grant row without a catalogue match keeps NULL names, which the outer
  // equality filter on the names then drops.
  return " LEFT OUTER JOIN RDBII_SYSTEM." + std::string(t.Table) + " " + t.Alias + " ON " + alias + ".DB_CODE = " +
         a + t.DbCode + " AND " + alias + ".SCHEMA_CODE = " + a + t.SchemaCode + " AND " + alias + "." + code +
         " = " + a + t.Code;
}

// E.g. the sequence entry gives " WHERE SQ.OBJECT_TYPE = 'SQ'", filtering the grant rows before
// the outer name filter applies.
std::string TypeFilter(const TObjectType& t) { return std::string(" WHERE ") + t.Type + "." + "OBJECT_TYPE = '" + t.Type + "'"; }

// One row per grantee (or role) and object, with a 0-or-1 sum per privilege; for users the G
// columns count only rows marked IS_GRANTABLE = 'YES', and for roles they are the literal 0.
std::string Aggregate(bool role) {
  std::string out = "SELECT ";
  for (size_t i = 0; i < kColumns.size(); ++i)
    out += std::string(i ? ", " : "") + "SUM(CASE WHEN TRIM(PRIVILEGE_TYPE) = '" + kPrivileges[i].Keyword +
           "' THEN 1 ELSE 0 END) " + GrantCountColumn(i);
  for (size_t i = 0; i < kColumns.size(); ++i)
    out += role ? ", 0 " + GrantOptionCountColumn(i)
                : ", SUM(CASE WHEN TRIM(PRIVILEGE_TYPE) = '" + std::string(kPrivileges[i].Keyword) +
                      "' AND IS_GRANTABLE = 'YES' THEN 1 ELSE 0 END) " + GrantOptionCountColumn(i);
  if (role)
    return out + ", ROLE_CODE, DB_CODE, SCHEMA_CODE, OBJECT_CODE, OBJECT_TYPE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV "
                 "GROUP BY ROLE_CODE, DB_CODE, SCHEMA_CODE, OBJECT_CODE, OBJECT_TYPE";
  return out + ", TRIM(GRANTEE) GRANTEE, DB_CODE, SCHEMA_CODE, TABLE_CODE, OBJECT_TYPE FROM "
               "RDBII_SYSTEM.RDBII_PRIVILEGES GROUP BY GRANTEE, DB_CODE, SCHEMA_CODE, TABLE_CODE, OBJECT_TYPE";
}

// A role branch takes its grantee name from RDBII_ROLE through ROLE_CODE; role grants join the
// catalogue on OBJECT_CODE, user grants on TABLE_CODE.
std::string CountBranch(bool role, const TObjectType& t) {
  const std::string alias = t.Type;
  std::string out = "SELECT " + CountList() + ", " + (role ? "A.ROLE_NAME" : alias + ".GRANTEE") + " GRANTEE, " +
                    NameColumns(t) + " FROM (" + Aggregate(role) + ") " + alias;
  if (role) out += " LEFT OUTER JOIN RDBII_SYSTEM.RDBII_ROLE A ON " + alias + ".ROLE_CODE = A.ROLE_CODE";
  return out + CatalogueJoin(t, alias, role ? "OBJECT_CODE" : "TABLE_CODE") + TypeFilter(t);
}

std::string AllBranch(bool role, const TObjectType& t) {
  const std::string alias = t.Type;
  // One row per held privilege, the keyword padded to ten characters; role rows are always 'NO'
  // for the grant option.
  std::string out = role ? "SELECT TRIM(ROLE_NAME) GRANTEE, RPAD(TRIM(PRIVILEGE_TYPE), 10) PRIVILEGE, 'NO' GRANTABLE, "
                         : "SELECT TRIM(GRANTEE) GRANTEE, RPAD(TRIM(PRIVILEGE_TYPE), 10) PRIVILEGE, "
                           "TRIM(IS_GRANTABLE) GRANTABLE, ";
  out += NameColumns(t) + " FROM RDBII_SYSTEM." + (role ? "RDBII_ROLE_PRIV " : "RDBII_PRIVILEGES ") + alias;
  if (role) out += " LEFT OUTER JOIN RDBII_SYSTEM.RDBII_ROLE RN ON " + alias + ".ROLE_CODE = RN.ROLE_CODE";
  return out + CatalogueJoin(t, alias, role ? "OBJECT_CODE" : "TABLE_CODE") + TypeFilter(t);
}

// Chains the branch of each kTypes entry in array order with UNION ALL.
std::string Branches(bool role, std::string (*branch)(bool, const TObjectType&)) {
  std::string out;
  for (const TObjectType& t : kTypes) out += (out.empty() ? "" : kUnion) + branch(role, t);
  return out;
}

// The keyword a statement names the object kind with; a view is a table.
std::string KindWord(const std::string& kindName) { return kindName == "VIEW" ? kTableWord : kindName; }

}  // namespace

const std::vector<TGrantPrivilege>& GranteePrivileges() { return kPrivileges; }

// An item past the table yields false instead of throwing.
bool GranteePrivilegeExists(size_t item, int kind) {
  if (item >= kKinds.size()) return false;
  for (int k : kKinds[item])
    if (k == kind) return true;
  return false;
}

std::string GrantEntryText(const std::string& schema, const std::string& name) {
  return QuoteIdent(schema) + "." + QuoteIdent(name);
}

// Splits at the first dot, e.g. an entry made by GrantEntryText gives back schema and name
// unquoted; with no dot the whole entry is the name and the schema is empty.
std::pair<std::string, std::string> SplitGrantEntry(const std::string& entry) {
  const size_t dot = entry.find('.');
  if (dot == std::string::npos) return {std::string(), UnquoteName(entry)};
  return {UnquoteName(entry.substr(0, dot)), UnquoteName(entry.substr(dot + 1))};
}

// at() throws std::out_of_range for an item of nine or more.
std::string GrantCountColumn(size_t item) { return kColumns.at(item); }
std::string GrantOptionCountColumn(size_t item) { return std::string(kColumns.at(item)) + "G"; }

// A single row of the eighteen counts for one grantee on one object; `roles` picks the role
// branches, and the query binds :GRANTEE, :DATABASE, :OWNER and :NAME.
std::string GrantCountSql(bool roles) {
  return "SELECT " + CountList() + " FROM (" + Branches(roles, CountBranch) +
         ") GR WHERE GRANTEE = :GRANTEE AND " + kNameFilter + kNoLock;
}

// User rows and role rows are tagged 'USER' and 'ROLE' in GRANTEE_TYPE, and each half repeats the
// name filter, so both see the same object.
std::string GrantAllSql() {
  const std::string columns = "GRANTEE, PRIVILEGE, GRANTABLE, DB_NAME, SCHEMA_NAME, OBJ_NAME, ";
  return "SELECT " + columns + "'USER' GRANTEE_TYPE FROM (" + Branches(false, AllBranch) + ") GALLUSER WHERE " +
         kNameFilter + kUnion + "SELECT " + columns + "'ROLE' GRANTEE_TYPE FROM (" + Branches(true, AllBranch) +
         ") GALLROLE WHERE " + kNameFilter + kNoLock;
}

// E.g. holding 3 of 3 objects gives checked, 1 of 3 gives grayed, 0 gives unchecked; a count above
// `objects` also gives grayed.
TCheckBoxState GranteeBoxOf(long long holding, size_t objects) {
  if (holding <= 0) return cbUnchecked;
  return static_cast<size_t>(holding) == objects ? cbChecked : cbGrayed;
}

// With `left` cleared the privilege is revoked. With it set, a role or a grant with `right` gets
// only a GRANT, `right` adding kGrantOptionSuffix. A user without `right` first gets a REVOKE
// flagged true, then the plain GRANT.
std::vector<TGranteeStatement> GranteeStatements(size_t item, int kind, const std::string& entry,
                                                 const std::string& grantee, bool role, bool left, bool right) {
  const std::string g = QuoteIdent(grantee);
  const std::string r = role ? std::string(kRoleWord) + " " + g : g;
  const std::string on = Trim(kPrivileges.at(item).Keyword) + " ON " + KindWord(ObjectKindName(kind)) + " " + entry;
  if (!left) return {{"REVOKE " + on + " FROM " + r, false}};
  std::vector<TGranteeStatement> out;
  if (!role && !right) out.push_back({"REVOKE " + on + " FROM " + g, true});
  out.push_back({"GRANT " + on + " TO " + r + (right ? kGrantOptionSuffix : ""), false});
  return out;
}

bool IsNotHeldError(const std::string& message) { return message.find(kNotHeldCode) != std::string::npos; }

// The grantee is treated as a role when GranteeType is "ROLE", the tag GrantAllSql gives role
// rows; CASCADE is only ever added for a user.
std::string RevokeGrantedSql(const TGrantedRow& row, bool cascade) {
  const bool role = row.GranteeType == kRoleWord;
  return "REVOKE " + Trim(row.Privilege) + " ON " + KindWord(row.KindName) + " " + row.Object + " FROM " +
         (role ? std::string(kRoleWord) + " " : std::string()) + QuoteIdent(row.Grantee) +
         (cascade && !role ? kCascadeSuffix : "");
}
