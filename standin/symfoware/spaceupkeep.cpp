// The catalogue upkeep of database spaces: ALLOCATE grants and the SQL
// drop of newer catalogues. The grants live in the stand-in's own table,
// which only the rdbprt report reads back.
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

#include "platform/sqlbackend.h"
#include "standin/symfoware/sqlite.h"
#include "standin/symfoware/upkeep.h"

namespace symfoware {

namespace {

using platform::SqlError;

constexpr char kSpaceNotFound[] = "データベーススペースが見つかりません: ";
constexpr char kSpaceUserNotFound[] = "利用者が見つかりません: ";
constexpr char kNotGranted[] = "ALLOCATE権は付与されていません: ";

// A name, quoted or not.
const QString kName = QStringLiteral("(\"(?:[^\"]|\"\")*\"|[^\\s,;\"]+)");
// One or more names, each either double-quoted with doubled inner quotes or unquoted, separated by
// commas with optional spaces, all captured as a single group; for example "A""B", c.
const QString kNames = QStringLiteral("(\"(?:[^\"]|\"\")*\"(?:\\s*,\\s*\"(?:[^\"]|\"\")*\"|\\s*,\\s*[^\\s,;\"]+)*|"
                                      "[^\\s,;\"]+(?:\\s*,\\s*\"(?:[^\"]|\"\")*\"|\\s*,\\s*[^\\s,;\"]+)*)");

// Each match goes through NameOf, so the text "x", y yields two names.
std::vector<QString> SplitNames(const QString& text) {
  static const QRegularExpression kOne(kName);
  std::vector<QString> names;
  for (auto it = kOne.globalMatch(text); it.hasNext();) names.push_back(NameOf(it.next().captured(1)));
  return names;
}

}  // namespace

// Handles only the three statement forms below, each anchored to the whole text with an optional
// trailing semicolon, and returns true once one has been carried out; any other text returns false
// untouched.
bool CatalogueUpkeep::Allocate(const std::string& sql) {
  static const QRegularExpression kGrant(
      "^\\s*GRANT\\s+ALLOCATE\\s+ON\\s+DBSPACE\\s+" + kName + "\\s+TO\\s+(ROLE\\s+)?" + kNames +
          "(\\s+WITH\\s+GRANT\\s+OPTION)?\\s*;?\\s*$",
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kRevoke(
      "^\\s*REVOKE\\s+(GRANT\\s+OPTION\\s+FOR\\s+)?ALLOCATE\\s+ON\\s+DBSPACE\\s+" + kName + "\\s+FROM\\s+(ROLE\\s+)?" +
          kNames + "(\\s+CASCADE)?\\s*;?\\s*$",
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kDrop("^\\s*DROP\\s+DBSPACE\\s+" + kName + "\\s*;?\\s*$",
                                        QRegularExpression::CaseInsensitiveOption);
  const QString text = QString::fromStdString(sql);
  const QString db = QString::fromStdString(dbName_);
  // The space must exist for this database, with the database name compared without case and the
  // space name compared exactly.
  const auto checkSpace = [&](const QString& space) {
    QSqlQuery q = Run(db_,
                      "SELECT 1 FROM " + Qualified("RDBII_OBJECT") +
                          " WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) AND OBJECT_NAME = ?",
                      {db, space});
    if (!q.next()) throw SqlError(StandinMessage(kSpaceNotFound + space.toStdString()));
  };
  // A role name goes through RoleCode; any other grantee must be PUBLIC or have a nonzero
  // UserCode, or the statement is refused.
  const auto checkGrantee = [&](const QString& grantee, bool role) {
    if (role) {
      RoleCode(grantee);
    } else if (grantee != kPublic && UserCode(grantee) == 0) {
      throw SqlError(StandinMessage(kSpaceUserNotFound + grantee.toStdString()));
    }
  };
  const std::string privileges = Qualified("STANDIN_DBSPACE_PRIV");
  const std::string which = " WHERE UPPER(DB_NAME) = UPPER(?) AND SPACE_NAME = ? AND GRANTEE = ? AND IS_ROLE = ?";
  // The groups are 1 for the space, 2 for ROLE, 3 for the names and 4 for WITH GRANT OPTION.
  if (const QRegularExpressionMatch m = kGrant.match(text); m.hasMatch()) {
    const QString space = NameOf(m.captured(1));
    const bool role = !m.captured(2).isEmpty();
    // Roles and PUBLIC are never given the grant option.
    const bool option = !m.captured(4).isEmpty();
    // The space is checked once, before any row changes.
    checkSpace(space);
    Atomically([&] {
      for (const QString& grantee : SplitNames(m.captured(3))) {
        checkGrantee(grantee, role);
        // The delete before the insert keeps one row per grantee: granting again replaces the old
        // row, so a plain grant after one WITH GRANT OPTION drops the option.
        Run(db_, "DELETE FROM " + privileges + which, {db, space, grantee, role ? 1 : 0});
        // The row holds the upper-cased database name, the space, the grantee, the granting user_,
        // the grantability and the role flag.
        Run(db_, "INSERT INTO " + privileges + " VALUES (?, ?, ?, ?, ?, ?)",
            {db.toUpper(), space, grantee, user_, option && !role && grantee != kPublic ? kGrantable : kNotGrantable,
             role ? 1 : 0});
      }
    });
    return true;
  }
  // The groups are 1 for GRANT OPTION FOR, 2 for the space, 3 for ROLE and 4 for the names.
  if (const QRegularExpressionMatch m = kRevoke.match(text); m.hasMatch()) {
    const bool optionOnly = !m.captured(1).isEmpty();
    const QString space = NameOf(m.captured(2));
    const bool role = !m.captured(3).isEmpty();
    checkSpace(space);
    Atomically([&] {
      for (const QString& grantee : SplitNames(m.captured(4))) {
        QSqlQuery held = Run(db_, "SELECT 1 FROM " + privileges + which, {db, space, grantee, role ? 1 : 0});
        const bool granted = held.next();
        held.finish();
        // One grantee without a row refuses the statement at that name.
        if (!granted) throw SqlError(StandinMessage(kNotGranted + grantee.toStdString()));
        // GRANT OPTION FOR keeps the grant and only clears its grantability.
        if (optionOnly)
          Run(db_, "UPDATE " + privileges + " SET IS_GRANTABLE = ?" + which, {kNotGrantable, db, space, grantee, role ? 1 : 0});
        else
          Run(db_, "DELETE FROM " + privileges + which, {db, space, grantee, role ? 1 : 0});
      }
    });
    return true;
  }
  if (const QRegularExpressionMatch m = kDrop.match(text); m.hasMatch()) {
    const QString space = NameOf(m.captured(1));
    checkSpace(space);
    Atomically([&] {
      Run(db_,
          "DELETE FROM " + Qualified("RDBII_OBJECT") +
              " WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) AND OBJECT_NAME = ?",
          {db, space});
      for (const char* table : {"STANDIN_DBSPACE", "STANDIN_DBSPACE_PRIV"})
        Run(db_, "DELETE FROM " + Qualified(table) + " WHERE UPPER(DB_NAME) = UPPER(?) AND SPACE_NAME = ?",
            {db, space});
    });
    return true;
  }
  return false;
}

}  // namespace symfoware
