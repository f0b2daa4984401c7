// The catalogue upkeep of database spaces: ALLOCATE grants and the SQL
// drop of newer catalogues. The grants live in the stand-in's own table,
// which only the rdbprt report reads back.
#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/upkeep.h"
#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

namespace {

using platform::SqlError;

constexpr char kSpaceNotFound[] = "データベーススペースが見つかりません: ";
constexpr char kSpaceUserNotFound[] = "利用者が見つかりません: ";
constexpr char kNotGranted[] = "ALLOCATE権は付与されていません: ";

// One name, quoted or not; nothing when the next word is none.
std::optional<QString> NameAt(upkeep::TokenReader& r) {
  // End of input, ",", or ";" means the name is missing.
  if (r.AtEnd() || r.Is(",") || r.Is(";")) return std::nullopt;
  return NameOf(*r.Next());
}

// Names separated by ","; empty when one is missing.
std::vector<QString> NamesAt(upkeep::TokenReader& r) {
  // "A, B" gives {A, B}; "A," gives an empty list, which the caller treats as malformed.
  std::vector<QString> names;
  do {
    const std::optional<QString> name = NameAt(r);
    if (!name) return {};
    names.push_back(*name);
  } while (r.Take(","));
  return names;
}

}  // namespace

// Handles GRANT and REVOKE [GRANT OPTION FOR] of ALLOCATE ON DBSPACE, and DROP DBSPACE. It returns
// false for other statements and throws for an unknown space or grantee, or for revoking a grant
// that is not held.
bool CatalogueUpkeep::Allocate(const std::vector<QString>& words) {
  // Most statements are none of its forms: told apart by their first word
  // before anything of the pass is made.
  if (const upkeep::TokenReader first(words); !first.Is("GRANT") && !first.Is("REVOKE") && !first.Is("DROP"))
    return false;
  const QString db = QString::fromStdString(dbName_);
  // A space is a row of RDBII_OBJECT with OBJECT_ID '2' for this database, with database names
  // compared without regard to case.
  const auto checkSpace = [&](const QString& space) {
    QSqlQuery q = Run(db_,
                      "SELECT 1 FROM " + Qualified("RDBII_OBJECT") +
                          " WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) AND OBJECT_NAME = ?",
                      {db, space});
    if (!q.next()) throw SqlError(StandinMessage(kSpaceNotFound + space.toStdString()));
  };
  // A role is checked by RoleCode throwing. A user must have a non-zero UserCode, and PUBLIC
  // passes unchecked.
  const auto checkGrantee = [&](const QString& grantee, bool role) {
    if (role) {
      RoleCode(grantee);
    } else if (grantee != kPublic && UserCode(grantee) == 0) {
      throw SqlError(StandinMessage(kSpaceUserNotFound + grantee.toStdString()));
    }
  };
  const std::string privileges = Qualified("STANDIN_DBSPACE_PRIV");
  const std::string which = " WHERE UPPER(DB_NAME) = UPPER(?) AND SPACE_NAME = ? AND GRANTEE = ? AND IS_ROLE = ?";
  upkeep::TokenReader r(words);
  const bool grant = r.Take("GRANT");
  // REVOKE GRANT OPTION FOR keeps the grant and only clears its grantable flag.
  const bool optionOnly = !grant && r.Take({"REVOKE", "GRANT", "OPTION", "FOR"});
  if (grant || optionOnly || r.Take("REVOKE")) {
    if (!r.Take({"ALLOCATE", "ON", "DBSPACE"})) return false;
    const std::optional<QString> space = NameAt(r);
    if (!space || !r.Take(grant ? "TO" : "FROM")) return false;
    // A ROLE keyword makes every name in the list a role.
    const bool role = r.Take("ROLE");
    const std::vector<QString> grantees = NamesAt(r);
    // Roles and PUBLIC are never given the grant option.
    const bool option = grant && r.Take({"WITH", "GRANT", "OPTION"});
    // CASCADE is read so that AtEnd passes; nothing here depends on it.
    if (!grant) r.Take("CASCADE");
    if (grantees.empty() || !r.AtEnd()) return false;
    // The space is checked before Atomically, so an unknown space throws before any write.
    checkSpace(*space);
    Atomically([&] {
      for (const QString& grantee : grantees) {
        const std::vector<QVariant> held{db, *space, grantee, role ? 1 : 0};
        if (grant) {
          // Grantees are checked one at a time inside Atomically. A bad grantee later in the list
          // therefore throws after earlier grantees' rows have been written within the same call.
          checkGrantee(grantee, role);
          // Deleting before inserting replaces any earlier grant, so a repeated grant leaves one
          // row.
          Run(db_, "DELETE FROM " + privileges + which, held);
          Run(db_, "INSERT INTO " + privileges + " VALUES (?, ?, ?, ?, ?, ?)",
              {db.toUpper(), *space, grantee, user_,
               option && !role && grantee != kPublic ? kGrantable : kNotGrantable, role ? 1 : 0});
          continue;
        }
        QSqlQuery q = Run(db_, "SELECT 1 FROM " + privileges + which, held);
        const bool granted = q.next();
        q.finish();
        if (!granted) throw SqlError(StandinMessage(kNotGranted + grantee.toStdString()));
        if (optionOnly)
          Run(db_, "UPDATE " + privileges + " SET IS_GRANTABLE = ?" + which, {kNotGrantable, db, *space, grantee, role ? 1 : 0});
        else
          Run(db_, "DELETE FROM " + privileges + which, held);
      }
    });
    return true;
  }
  if (!r.Take({"DROP", "DBSPACE"})) return false;
  const std::optional<QString> space = NameAt(r);
  if (!space || !r.AtEnd()) return false;
  checkSpace(*space);
  Atomically([&] {
    Run(db_,
        "DELETE FROM " + Qualified("RDBII_OBJECT") +
            " WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) AND OBJECT_NAME = ?",
        {db, *space});
    for (const char* table : {"STANDIN_DBSPACE", "STANDIN_DBSPACE_PRIV"})
      Run(db_, "DELETE FROM " + Qualified(table) + " WHERE UPPER(DB_NAME) = UPPER(?) AND SPACE_NAME = ?",
          {db, *space});
  });
  return true;
}

}  // namespace symfoware
