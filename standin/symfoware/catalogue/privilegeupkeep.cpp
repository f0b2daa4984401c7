// The catalogue upkeep of object privileges: GRANT and REVOKE on tables,
// views, routines, triggers and sequences, to users, PUBLIC and roles, with
// the grant option and what the grantees passed on.
#include <sqlite3.h>

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/files/sqlite.h"

#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

using namespace upkeep;

// What a privilege statement may name after ON, and what it may grant;
// with its grantees, outside the anonymous namespace, as the statement holds both.
struct PrivilegeKind {
  // Null marks the last entry of kPrivilegeKinds, which is taken when no keyword precedes the
  // object. Error messages then name the kind as TABLE.
  const char* word;  // the keyword before the object; null for none
  // Every kind listed is searched, so TABLE or no keyword finds a view as well as a table.
  std::vector<const Kind*> kinds;
  // Written as the object type of each new privilege row. TABLE and no keyword share one value, as
  // do PROCEDURE and FUNCTION.
  const char* objectType;
};

struct Grantee {
  QString name;
  // True where ROLE preceded this grantee's own name in the list.
  bool role;
};

namespace {

using platform::SqlError;

const char kNoSuchPrivilege[] = "JYP9007E このオブジェクトには指定できない権限です: ";
const char kNoGrantObject[] = "JYP9008E 権限の対象となるオブジェクトが存在しません: ";
const char kNotHeld[] = "JYP3522E 取り消す権限が付与されていません: ";
const char kDependentViews[] =
    "JYP9085E 権限を使うビューがあるため取り消せません。CASCADE を指定してください: ";
const char kDependentGrants[] =
    "JYP9009E 他の利用者に付与された権限があるため取り消せません。CASCADE を指定してください: ";

// These are compared case-sensitively with the upper-cased words of the statement. ALL is replaced
// by the whole list for the object's kind.
const std::vector<const char*> kTablePrivileges{"ALTER",  "DELETE", "DROP",    "INDEX",
                                                "INSERT", "SELECT", "TRIGGER", "UPDATE"};
const std::vector<const char*> kViewPrivileges{"DELETE", "INSERT", "SELECT", "UPDATE"};
const std::vector<const char*> kRoutinePrivileges{"DROP", "EXECUTE"};
const std::vector<const char*> kTriggerPrivileges{"DROP"};
const std::vector<const char*> kSequencePrivileges{"SELECT", "DROP"};

// Chosen by the identity of the Kind object. Any kind not listed here, procedures and functions
// among them, gets the routine privileges.
const std::vector<const char*>& PrivilegesOf(const Kind& kind) {
  if (&kind == &kTable) return kTablePrivileges;
  if (&kind == &kView) return kViewPrivileges;
  if (&kind == &kTrigger) return kTriggerPrivileges;
  if (&kind == &kSequence) return kSequencePrivileges;
  return kRoutinePrivileges;
}

// A view is named with TABLE or without a keyword.
const PrivilegeKind kPrivilegeKinds[] = {{"TABLE", {&kTable, &kView}, "TV"}, {"PROCEDURE", {&kProcedure}, "PR"},
                                         {"FUNCTION", {&kFunction}, "PR"},   {"TRIGGER", {&kTrigger}, "TR"},
                                         {"SEQUENCE", {&kSequence}, "SQ"},   {nullptr, {&kTable, &kView}, "TV"}};
}  // namespace

// ParsePrivilege fills this in statement order. Privilege sets `object` and `schemaCode` once the
// object has been found.
struct CatalogueUpkeep::PrivilegeStatement {
  bool grant = true;
  bool grantOption = false;  // WITH GRANT OPTION, or GRANT OPTION FOR
  bool cascade = false;
  std::vector<QString> privileges;
  bool all = false;  // ALL [PRIVILEGES]: every privilege the object takes
  const PrivilegeKind* kind = nullptr;
  QString schema;  // as named, empty when unqualified
  QString name;
  Found object;
  long long schemaCode = 0;
  std::vector<Grantee> grantees;
};

// GRANT and REVOKE of object privileges; false for any other statement.
bool CatalogueUpkeep::ParsePrivilege(const std::vector<QString>& words, PrivilegeStatement& s) {
  TokenReader r(words);
  if (r.Take("REVOKE")) {
    s.grant = false;
    // With GRANT OPTION FOR, RevokeFrom later clears only grantability and leaves the privilege
    // itself.
    s.grantOption = r.Take({"GRANT", "OPTION", "FOR"});
  } else if (!r.Take("GRANT")) {
    return false;
  }
  // The privileges up to ON; a role grant has none. ALL [PRIVILEGES] are
  // those the object takes.
  if (r.Is("ALL") && (r.Is("ON", 1) || (r.Is("PRIVILEGES", 1) && r.Is("ON", 2)))) {
    r.Take("ALL");
    r.Take("PRIVILEGES");
    r.Take("ON");
    s.all = true;
  }
  // Reads words separated by commas up to ON. Running out of words, or meeting TO or FROM first,
  // as a role grant does, makes this no object privilege statement.
  for (; !s.all;) {
    std::optional<QString> word = r.Next();
    if (!word || word->compare(QLatin1String("TO"), Qt::CaseInsensitive) == 0 ||
        word->compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0)
      return false;
    s.privileges.push_back(word->toUpper());
    if (r.Take("ON")) break;
    if (!r.Take(",")) return false;
  }
  // A keyword is taken only when it is not followed by ".", TO or FROM. In "ON TRIGGER TO U",
  // TRIGGER is therefore the object's name and the null entry applies.
  for (const PrivilegeKind& k : kPrivilegeKinds)
    if (!k.word || (r.Is(k.word) && !r.Is(".", 1) && !r.Is("TO", 1) && !r.Is("FROM", 1) && r.Take(k.word))) {
      s.kind = &k;
      break;
    }
  std::optional<QString> first = r.Next();
  if (!first) return false;
  // A single word is the name. When "." follows it, that word becomes the schema and the next word
  // the name.
  s.name = NameOf(*first);
  if (r.Take(".")) {
    std::optional<QString> second = r.Next();
    if (!second) return false;
    s.schema = s.name;
    s.name = NameOf(*second);
  }
  // Only objects of a schema take these privileges; ON DBSPACE and the like
  // are not kept here.
  if (s.schema == QLatin1String(kCatalogueSchema)) return false;
  // GRANT needs TO and REVOKE needs FROM; otherwise the statement is not read.
  if (!r.Take(s.grant ? "TO" : "FROM")) return false;
  do {
    // ROLE applies to each grantee on its own, so "TO ROLE R1, U2" grants to role R1 and user U2.
    const bool role = r.Take("ROLE");
    std::optional<QString> grantee = r.Next();
    if (!grantee) return false;
    s.grantees.push_back({NameOf(*grantee), role});
  } while (r.Take(","));
  // For a REVOKE, grantOption was already set from the statement's head.
  if (s.grant) s.grantOption = r.Take({"WITH", "GRANT", "OPTION"});
  // CASCADE is recorded in the condition itself. Only when CASCADE is absent is an optional
  // RESTRICT consumed, and RESTRICT is the default either way.
  if (!s.grant && !(s.cascade = r.Take("CASCADE"))) r.Take("RESTRICT");
  // Words left over make the statement unread, returning false rather than raising.
  return r.AtEnd();
}

// Returns false only where ParsePrivilege fails. Every other problem raises SqlError, and all
// checks run before the catalogue is written.
bool CatalogueUpkeep::Privilege(const std::vector<QString>& words) {
  PrivilegeStatement s;
  if (!ParsePrivilege(words, s)) return false;
  std::vector<std::pair<Found, const Kind*>> found;
  for (const Kind* k : s.kind->kinds)
    for (const Found& f : FindAll(*k, s.schema, s.name)) found.push_back({f, k});
  // The object is looked for among those of the kind the statement names:
  // a procedure named ON TABLE is no table.
  if (found.empty()) {
    // The message names the statement's keyword, or TABLE where none was given. For example, "ON
    // S.V" with nothing found reports "TABLE S.V".
    const QString named = s.schema.isEmpty() ? s.name : s.schema + '.' + s.name;
    throw SqlError(StandinMessage(kNoGrantObject + (QString::fromLatin1(s.kind->word ? s.kind->word : "TABLE") +
                                                    ' ' + named).toStdString()));
  }
  const auto [object, objectKind] = OnlyOne(found, s.schema, s.name);
  // From here on the object's own schema and code are used, even where the statement left the name
  // unqualified.
  s.object = object;
  const std::vector<const char*>& allowed = PrivilegesOf(*objectKind);
  // ALL becomes the full list for what was found: DELETE, INSERT, SELECT and UPDATE for a view.
  if (s.all) s.privileges.assign(allowed.begin(), allowed.end());
  for (const QString& privilege : s.privileges) {
    // One privilege the object does not take, such as EXECUTE on a table, refuses the whole
    // statement before anything is written.
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* p) { return privilege == QLatin1String(p); }))
      throw SqlError(StandinMessage(kNoSuchPrivilege + privilege.toStdString()));
  }
  QSqlQuery code =
      Run(db_, "SELECT SCHEMA_CODE FROM " + Qualified("RDBII_SCHEMA") + " WHERE DB_CODE = ? AND SCHEMA_NAME = ?",
          {dbCode_, s.object.schema});
  // This is 0 when the schema has no RDBII_SCHEMA row for this database, and it is still written
  // that way.
  s.schemaCode = code.next() ? code.value(0).toLongLong() : 0;
  code.finish();
  for (const Grantee& g : s.grantees) {
    const std::string lookup = g.role ? "SELECT 1 FROM " + Qualified("RDBII_ROLE") + " WHERE ROLE_NAME = ?"
                                      : "SELECT 1 FROM " + Qualified("RDBII_USER") + " WHERE USER_NAME = ?";
    QSqlQuery q = Run(db_, lookup, {g.name});
    // PUBLIC needs no user row, but only as a user grantee; ROLE PUBLIC must exist as a role.
    if (!q.next() && (g.role || g.name != QLatin1String(kPublic)))
      throw SqlError(StandinMessage(kNoSuchGrantee + ((g.role ? "ROLE " : "") + g.name).toStdString()));
  }
  Atomically([&] {
    if (s.grant)
      Grant(s);
    else
      Revoke(s);
  });
  return true;
}

// Writes one row for each grantee and privilege. A user's grant first updates an existing row and
// inserts only when no row matched.
void CatalogueUpkeep::Grant(const PrivilegeStatement& s) {
  for (const Grantee& g : s.grantees)
    for (const QString& privilege : s.privileges) {
      if (g.role) {
        // Role privileges are never grantable.
        QSqlQuery held = Run(db_,
                             "SELECT 1 FROM " + Qualified("RDBII_ROLE_PRIV") + " P, " + Qualified("RDBII_ROLE") +
                                 " R WHERE R.ROLE_CODE = P.ROLE_CODE AND R.ROLE_NAME = ? AND P.OBJECT_CODE = ? "
                                 "AND P.PRIVILEGE_TYPE = ?",
                             {g.name, s.object.code, privilege});
        const bool exists = held.next();
        held.finish();
        // The role's code is copied from its own row, which Privilege has already checked exists.
        if (!exists)
          Run(db_,
              "INSERT INTO " + Qualified("RDBII_ROLE_PRIV") + " SELECT ROLE_CODE, ?, ?, ?, ?, ?, ? FROM " +
                  Qualified("RDBII_ROLE") + " WHERE ROLE_NAME = ?",
              {user_, dbCode_, s.schemaCode, s.object.code, QString::fromLatin1(s.kind->objectType), privilege,
               g.name});
        continue;
      }
      // A grant of a privilege held already can add the grant option,
      // never take it away.
      Run(db_,
          "UPDATE " + Qualified("RDBII_PRIVILEGES") +
              " SET IS_GRANTABLE = CASE WHEN ? THEN 'YES' ELSE IS_GRANTABLE END "
              "WHERE GRANTEE = ? AND TABLE_CODE = ? AND PRIVILEGE_TYPE = ?",
          {s.grantOption ? 1 : 0, g.name, s.object.code, privilege});
      // sqlite3_changes counts every row the UPDATE matched, even one whose IS_GRANTABLE stayed
      // the same. So a privilege already held is never inserted twice.
      if (sqlite3_changes(SqliteHandle(db_)) > 0) continue;
      // The values follow the table's column order, with the current user as grantor.
      Run(db_, "INSERT INTO " + Qualified("RDBII_PRIVILEGES") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {user_, g.name, dbCode_, s.schemaCode, s.object.code, QString::fromLatin1(s.kind->objectType), privilege,
           QString::fromLatin1(s.grantOption ? kGrantable : kNotGrantable)});
    }
}

// Checks that each privilege is held before withdrawing it. Under ALL, privileges not held are
// skipped, but a grantee holding none of them is refused.
void CatalogueUpkeep::Revoke(const PrivilegeStatement& s) {
  for (const Grantee& g : s.grantees) {
    bool revoked = false;
    for (const QString& privilege : s.privileges) {
      // Under GRANT OPTION FOR, a user's row counts only when it is grantable. Role rows have no
      // such test.
      const std::string held =
          g.role ? "SELECT COUNT(*) FROM " + Qualified("RDBII_ROLE_PRIV") + " P, " + Qualified("RDBII_ROLE") +
                       " R WHERE R.ROLE_CODE = P.ROLE_CODE AND R.ROLE_NAME = ? AND P.OBJECT_CODE = ? "
                       "AND P.PRIVILEGE_TYPE = ?"
                 : "SELECT COUNT(*) FROM " + Qualified("RDBII_PRIVILEGES") +
                       " WHERE GRANTEE = ? AND TABLE_CODE = ? AND PRIVILEGE_TYPE = ?" +
                       (s.grantOption ? " AND IS_GRANTABLE = 'YES'" : "");
      QSqlQuery q = Run(db_, held, {g.name, s.object.code, privilege});
      const bool holds = q.next() && q.value(0).toLongLong() > 0;
      q.finish();
      // ALL takes back what is held of them.
      if (!holds && s.all) continue;
      if (!holds)
        throw SqlError(StandinMessage(kNotHeld + ((g.role ? "ROLE " : "") + g.name + ' ' + privilege).toStdString()));
      // Privileges are withdrawn one at a time, so when a later one raises, earlier ones of the
      // same grantee have already been written.
      RevokeFrom(s, g.name, g.role, privilege);
      revoked = true;
    }
    // For REVOKE ALL ON T FROM U where U holds nothing of T, every privilege is skipped and this
    // raises, naming ALL.
    if (s.all && !revoked)
      throw SqlError(StandinMessage(kNotHeld + ((g.role ? "ROLE " : "") + g.name + " ALL").toStdString()));
  }
}

// Withdraws the privilege (or its grant option) from one grantee; what the
// grantee passed on goes with it under CASCADE and stops it otherwise.
void CatalogueUpkeep::RevokeFrom(const PrivilegeStatement& s, const QString& grantee, bool role,
                                 const QString& privilege) {
  // A role's row is simply deleted. Only SELECT can leave views unreadable, so only SELECT checks
  // the views.
  if (role) {
    Run(db_,
        "DELETE FROM " + Qualified("RDBII_ROLE_PRIV") +
            " WHERE OBJECT_CODE = ? AND PRIVILEGE_TYPE = ? AND ROLE_CODE IN "
            "(SELECT ROLE_CODE FROM " +
            Qualified("RDBII_ROLE") + " WHERE ROLE_NAME = ?)",
        {s.object.code, privilege, grantee});
    if (privilege == QLatin1String("SELECT")) DropDependentViews(s.object, s.cascade);
    return;
  }
  // Revoking only the grant option keeps the privilege, which is why the views are left alone
  // below.
  if (s.grantOption)
    Run(db_,
        "UPDATE " + Qualified("RDBII_PRIVILEGES") +
            " SET IS_GRANTABLE = 'NO' WHERE GRANTEE = ? AND TABLE_CODE = ? AND PRIVILEGE_TYPE = ?",
        {grantee, s.object.code, privilege});
  else
    Run(db_,
        "DELETE FROM " + Qualified("RDBII_PRIVILEGES") + " WHERE GRANTEE = ? AND TABLE_CODE = ? AND PRIVILEGE_TYPE = ?",
        {grantee, s.object.code, privilege});
  // The grants this grantee made of the privilege, to users and to roles.
  std::vector<Grantee> passedOn;
  // Grants the grantee made to itself are excluded, so the recursion below cannot loop on its own
  // row.
  QSqlQuery users = Run(db_,
                        "SELECT GRANTEE FROM " + Qualified("RDBII_PRIVILEGES") +
                            " WHERE GRANTOR = ? AND GRANTEE <> ? AND TABLE_CODE = ? AND PRIVILEGE_TYPE = ?",
                        {grantee, grantee, s.object.code, privilege});
  while (users.next()) passedOn.push_back({users.value(0).toString(), false});
  users.finish();
  QSqlQuery roles = Run(db_,
                        "SELECT R.ROLE_NAME FROM " + Qualified("RDBII_ROLE_PRIV") + " P, " + Qualified("RDBII_ROLE") +
                            " R WHERE R.ROLE_CODE = P.ROLE_CODE AND P.GRANTOR = ? AND P.OBJECT_CODE = ? "
                            "AND P.PRIVILEGE_TYPE = ?",
                        {grantee, s.object.code, privilege});
  while (roles.next()) passedOn.push_back({roles.value(0).toString(), true});
  roles.finish();
  // Views are checked only when SELECT itself is withdrawn, and this happens before the grants
  // passed on are looked at.
  if (!s.grantOption && privilege == QLatin1String("SELECT")) DropDependentViews(s.object, s.cascade);
  if (passedOn.empty()) return;
  // Under RESTRICT, the grantee's own row may already have changed when this raises.
  if (!s.cascade)
    throw SqlError(StandinMessage(kDependentGrants + grantee.toStdString() + ' ' + privilege.toStdString()));
  // Those who received the privilege from this grantee lose all of it, even when only the grant
  // option was revoked here. The cascade carries on.
  PrivilegeStatement whole = s;
  whole.grantOption = false;
  // Recursion follows each chain of grants. A chain stops at a role, whose branch passes nothing
  // on.
  for (const Grantee& g : passedOn) RevokeFrom(whole, g.name, g.role, privilege);
}

// Takes back every grant `grantor` made, to users and to roles, as whole privileges under CASCADE.
void CatalogueUpkeep::RevokeGrantsOf(const QString& grantor) {
  struct Made {
    QString grantee;
    bool role;
    QString privilege;
    Found object;
  };
  std::vector<Made> made;
  // A LEFT JOIN, so grants on objects with no RDBII_TABLE row are still listed, with a null schema
  // and name.
  const std::string object = " LEFT JOIN " + Qualified("RDBII_TABLE") + " T ON T.TABLE_CODE = ";
  // All rows are collected before any revoke, so the deletes never run under open queries.
  for (const bool role : {false, true}) {
    QSqlQuery grants =
        role ? Run(db_,
                   "SELECT R.ROLE_NAME, P.PRIVILEGE_TYPE, P.OBJECT_CODE, T.SCHEMA_NAME, T.TABLE_NAME FROM " +
                       Qualified("RDBII_ROLE_PRIV") + " P JOIN " + Qualified("RDBII_ROLE") +
                       " R ON R.ROLE_CODE = P.ROLE_CODE" + object + "P.OBJECT_CODE WHERE P.GRANTOR = ?",
                   {grantor})
             : Run(db_,
                   "SELECT P.GRANTEE, P.PRIVILEGE_TYPE, P.TABLE_CODE, T.SCHEMA_NAME, T.TABLE_NAME FROM " +
                       Qualified("RDBII_PRIVILEGES") + " P" + object + "P.TABLE_CODE WHERE P.GRANTOR = ? AND "
                       "P.GRANTEE <> ?",
                   {grantor, grantor});
    while (grants.next())
      made.push_back({grants.value(0).toString(), role, grants.value(1).toString(),
                      {grants.value(2).toLongLong(), grants.value(3).toString(), grants.value(4).toString()}});
  }
  // Left without a grant option and with cascade on: no refusal for grants passed on or for views.
  PrivilegeStatement s;
  s.grant = false;
  s.cascade = true;
  for (const Made& m : made) {
    s.object = m.object;
    RevokeFrom(s, m.grantee, m.role, m.privilege);
  }
}

// The views that read the object and whose owner may read it no more
// (by no grant of its own, of PUBLIC's or of a role's, and being neither
// the administrator nor the object's schema's owner): RESTRICT refuses the
// revoke, CASCADE drops them. A schema named after a user is that user's.
void CatalogueUpkeep::DropDependentViews(const Found& object, bool cascade) {
  const QVariant code = object.code;
  // The owner still reads the object if any branch returns a row: a user of the listed kinds, the
  // object's schema named after or owned by them, a SELECT row for them or PUBLIC, or one through
  // a role granted to them or PUBLIC.
  const auto holds = [&](const QString& owner) {
    return Exists(db_,
                  "SELECT 1 FROM " + Qualified("RDBII_USER") + " WHERE USER_NAME = ? AND USER_KIND IN ('A', 'S') "
                  "UNION ALL SELECT 1 FROM " + Qualified("RDBII_SCHEMA") + " WHERE SCHEMA_NAME = ? AND "
                  "(SCHEMA_NAME = ? OR SCHEMA_OWNER = ?) UNION ALL SELECT 1 FROM " + Qualified("RDBII_PRIVILEGES") +
                      " WHERE GRANTEE IN (?, 'PUBLIC') AND TABLE_CODE = ? AND PRIVILEGE_TYPE = 'SELECT' "
                      "UNION ALL SELECT 1 FROM " + Qualified("RDBII_ROLE_PRIV") + " P JOIN " +
                      Qualified("RDBII_ROLE_GRANT") +
                      " R ON R.ROLE_CODE = P.ROLE_CODE WHERE R.GRANTEE IN (?, 'PUBLIC') AND P.OBJECT_CODE = ? "
                      "AND P.PRIVILEGE_TYPE = 'SELECT'",
                  {owner, object.schema, owner, owner, owner, code, owner, code});
  };
  // A schema named after an existing user belongs to that user. Otherwise its SCHEMA_OWNER owns
  // it.
  QSqlQuery views = Run(db_,
                        "SELECT C.SCHEMA_NAME, C.VIEW_NAME, C.VIEW_SQL, CASE WHEN U.USER_NAME IS NULL "
                        "THEN S.SCHEMA_OWNER ELSE C.SCHEMA_NAME END FROM " + Qualified("STANDIN_CROSS_VIEW") +
                            " C LEFT JOIN " + Qualified("RDBII_SCHEMA") + " S ON S.SCHEMA_NAME = C.SCHEMA_NAME "
                            "LEFT JOIN " + Qualified("RDBII_USER") + " U ON U.USER_NAME = C.SCHEMA_NAME",
                        {});
  std::vector<std::pair<Found, QString>> reading;
  while (views.next()) {
    // Each view's stored SQL is read again to find the tables it names, compared by exact schema
    // and name.
    const TStatementReading read = ReadStatement(views.value(2).toString().toStdString());
    if (std::any_of(read.tables.begin(), read.tables.end(), [&](const TTableReference& t) {
          return QString::fromStdString(t.name.schema) == object.schema &&
                 QString::fromStdString(t.name.name) == object.name;
        }))
      reading.push_back({{0, views.value(0).toString(), views.value(1).toString()}, views.value(3).toString()});
  }
  views.finish();
  for (const auto& [view, owner] : reading) {
    // Runs after the revoke's writes, so the privilege just withdrawn no longer counts.
    if (holds(owner)) continue;
    if (!cascade)
      throw SqlError(StandinMessage(kDependentViews + (view.schema + '.' + view.name).toStdString()));
    // A view dropped by an earlier one's CASCADE is gone already.
    const std::vector<Found> found = FindAll(kView, view.schema, view.name);
    if (found.empty()) continue;
    // The first match is dropped in SQLite, then its catalogue rows are removed.
    DropInSqlite(kView, found.front(), true);
    RemoveRows(kView, found.front());
  }
}



}  // namespace symfoware
