// The catalogue upkeep of roles: CREATE and DROP ROLE, and the grants of
// roles to users and PUBLIC.
#include <sqlite3.h>

#include <QSqlQuery>

#include <optional>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"

#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

using namespace upkeep;

namespace {

using platform::SqlError;

const char kRoleExists[] = "JYP9022E 同じ名前のロールが既に定義されています: ";
const char kNoSuchRole[] = "JYP9023E ロールが存在しません: ";
const char kRoleNotGranted[] = "JYP9024E ロールが付与されていません: ";

}  // namespace

// Resolves a role's code by exact name and throws when the role is absent. Callers use it both to
// look a role up and to check that it exists.
long long CatalogueUpkeep::RoleCode(const QString& role) {
  QSqlQuery q = Run(db_, "SELECT ROLE_CODE FROM " + Qualified("RDBII_ROLE") + " WHERE ROLE_NAME = ?", {role});
  if (!q.next()) throw SqlError(StandinMessage(kNoSuchRole + role.toStdString()));
  return q.value(0).toLongLong();
}

// Lists the tables and views (object type 'TV') on which the role holds SELECT, joined to
// RDBII_TABLE for their schema and name. The views that rest on that SELECT are then handled
// through DropDependentViews.
std::vector<CatalogueUpkeep::Found> CatalogueUpkeep::ReadByRole(long long code) {
  QSqlQuery objects = Run(db_,
                          "SELECT T.TABLE_CODE, T.SCHEMA_NAME, T.TABLE_NAME FROM " + Qualified("RDBII_ROLE_PRIV") +
                              " P JOIN " + Qualified("RDBII_TABLE") +
                              " T ON T.TABLE_CODE = P.OBJECT_CODE WHERE P.ROLE_CODE = ? AND P.OBJECT_TYPE = 'TV' "
                              "AND P.PRIVILEGE_TYPE = 'SELECT'",
                          {code});
  std::vector<Found> read;
  while (objects.next())
    read.push_back({objects.value(0).toLongLong(), objects.value(1).toString(), objects.value(2).toString()});
  return read;
}

// Returns false when the words are none of CREATE ROLE, DROP ROLE, GRANT or REVOKE of roles, or
// are malformed, so the caller can try another handler. Catalogue refusals throw SqlError.
bool CatalogueUpkeep::Role(const std::vector<QString>& words) {
  TokenReader r(words);
  // Each name goes through NameOf as it is read, so quoted and bare spellings compare alike.
  const auto one = [&r]() -> std::optional<QString> {
    std::optional<QString> name = r.Next();
    if (name) *name = NameOf(*name);
    return name;
  };
  const bool create = r.Take({"CREATE", "ROLE"});
  if (create || r.Take({"DROP", "ROLE"})) {
    const std::optional<QString> role = one();
    // CASCADE and RESTRICT are read only for DROP, and RESTRICT acts as if neither were given.
    // "CREATE ROLE R CASCADE" leaves CASCADE unread, fails AtEnd and returns false.
    const bool cascade = !create && r.Take("CASCADE");
    if (!create && !cascade) r.Take("RESTRICT");
    if (!role || !r.AtEnd()) return false;
    if (create) {
      QSqlQuery held = Run(db_, "SELECT 1 FROM " + Qualified("RDBII_ROLE") + " WHERE ROLE_NAME = ?", {*role});
      const bool exists = held.next();
      // Finishing releases the read before the INSERT writes the same table.
      held.finish();
      if (exists) throw SqlError(StandinMessage(kRoleExists + role->toStdString()));
      Run(db_, "INSERT INTO " + Qualified("RDBII_ROLE") + " VALUES (?, ?, ?, ?)",
          {NextObjectCode(db_), *role, user_, QString::fromStdString(CatalogueTime())});
      return true;
    }
    // The role is resolved before Atomically, so a missing role throws before any write.
    const long long code = RoleCode(*role);
    Atomically([&] {
      // The role's SELECTs go with it, as by a revoke of the role.
      const std::vector<Found> read = ReadByRole(code);
      for (const char* table : {"RDBII_ROLE_GRANT", "RDBII_ROLE_PRIV", "RDBII_ROLE"})
        Run(db_, "DELETE FROM " + Qualified(table) + " WHERE ROLE_CODE = ?", {code});
      for (const Found& object : read) DropDependentViews(object, cascade);
    });
    return true;
  }
  // GRANT r[, r] TO u[, u] and REVOKE r[, r] FROM u[, u]: no ON.
  const bool grant = r.Take("GRANT");
  if (!grant && !r.Take("REVOKE")) return false;
  std::vector<QString> roles, grantees;
  do {
    const std::optional<QString> role = one();
    if (!role) return false;
    roles.push_back(*role);
  } while (r.Take(","));
  if (!r.Take(grant ? "TO" : "FROM")) return false;
  do {
    const std::optional<QString> grantee = one();
    if (!grantee) return false;
    grantees.push_back(*grantee);
  } while (r.Take(","));
  const bool cascade = !grant && r.Take("CASCADE");
  if (!grant && !cascade) r.Take("RESTRICT");
  if (!r.AtEnd()) return false;
  std::vector<long long> codes;
  // Every role is resolved and every grantee is checked before any write. PUBLIC needs no
  // RDBII_USER row. One bad name therefore throws before the catalogue is touched.
  for (const QString& role : roles) codes.push_back(RoleCode(role));
  for (const QString& grantee : grantees) {
    QSqlQuery user = Run(db_, "SELECT 1 FROM " + Qualified("RDBII_USER") + " WHERE USER_NAME = ?", {grantee});
    if (!user.next() && grantee != QLatin1String(kPublic))
      throw SqlError(StandinMessage(kNoSuchGrantee + grantee.toStdString()));
  }
  Atomically([&] {
    for (size_t i = 0; i < roles.size(); ++i)
      for (const QString& grantee : grantees) {
        // On a grant, an existing row is deleted first, so granting twice leaves a single row with
        // the current user as grantor. On a revoke, this delete is the removal itself, and zero
        // changed rows means that role was never granted to that grantee.
        Run(db_, "DELETE FROM " + Qualified("RDBII_ROLE_GRANT") + " WHERE ROLE_CODE = ? AND GRANTEE = ?",
            {codes[i], grantee});
        if (grant)
          Run(db_, "INSERT INTO " + Qualified("RDBII_ROLE_GRANT") + " VALUES (?, ?, ?)", {codes[i], user_, grantee});
        else if (sqlite3_changes(SqliteHandle(db_)) == 0)
          throw SqlError(StandinMessage(kRoleNotGranted + (roles[i] + " FROM " + grantee).toStdString()));
      }
    // A grant ends here. After a revoke, the SELECTs of all revoked roles are gathered and their
    // dependent views are handled with the CASCADE flag.
    if (grant) return;
    // A view the role's SELECT let its owner make obeys the rule of a
    // privilege's revoke.
    std::vector<Found> read;
    for (const long long code : codes) {
      const std::vector<Found> objects = ReadByRole(code);
      read.insert(read.end(), objects.begin(), objects.end());
    }
    for (const Found& object : read) DropDependentViews(object, cascade);
  });
  return true;
}


}  // namespace symfoware
