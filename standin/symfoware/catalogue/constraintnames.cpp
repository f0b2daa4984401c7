/*
 * Refuses a CREATE TABLE or ALTER TABLE that names a constraint twice, or an ALTER TABLE naming
 * one its table already has in the catalogue. Names after CONSTRAINT go into a set, and a repeat
 * throws at once. For ALTER TABLE, each name is then looked up among the table's check and
 * referential constraints.
 */
#include "standin/symfoware/catalogue/constraintnames.h"

#include <optional>
#include <set>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// The names the catalogue keeps of a table's constraints: those of its
// CHECK and FOREIGN KEY constraints.
std::string ListedNameSql() {
  // ?1 schema, ?2 table, ?3 name: both halves of the UNION ALL share these numbers, so one set of
  // binds serves the whole query.
  const auto of = [](const char* table) {
    return "SELECT 1 FROM " + Qualified(table) + " K JOIN " + Qualified("RDBII_TABLE") +
           " T ON T.TABLE_CODE = K.TABLE_CODE WHERE K.CONSTRAINT_NAME = ?3 AND T.SCHEMA_NAME = ?1 AND "
           "T.TABLE_NAME = ?2";
  };
  return of("RDBII_CHECK_CONSTRAINT") + " UNION ALL " + of("RDBII_REFERENTIAL_CONSTRAINT");
}

[[noreturn]] void RefuseConstraintName(const std::string& schema, const std::string& table, const std::string& name) {
  throw platform::SqlError(StandinMessage(kConstraintNameTaken + schema + '.' + table + ' ' + name));
}

}  // namespace

void RefuseTakenConstraintNames(sqlite3* db, const TStatementReading& reading, const std::string& schema) {
  if (reading.kind != TStatementKind::CreateTable && reading.kind != TStatementKind::AlterTable) return;
  if (reading.tables.empty()) return;
  const std::string& table = reading.tables.front().name.name;
  const std::vector<Token>& t = reading.tokens;
  std::set<std::string> names;
  // CONSTRAINT <name> defines one; DROP CONSTRAINT names one to drop.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    // A CONSTRAINT after DROP names a constraint to drop, so it is no new name.
    if (!IsWordToken(t[i], {"CONSTRAINT"}) || (i > 0 && IsWordToken(t[i - 1], {"DROP"}))) continue;
    const std::optional<std::string> name = TokenName(t[i + 1]);
    if (!name) continue;
    if (!names.insert(*name).second) RefuseConstraintName(schema, table, *name);
  }
  // A CREATE TABLE's table has nothing in the catalogue yet to clash with.
  if (reading.kind != TStatementKind::AlterTable) return;
  for (const std::string& name : names) {
    SqliteStatement listed(db, ListedNameSql());
    listed.Bind(1, schema);
    listed.Bind(2, table);
    listed.Bind(3, name);
    if (listed.Next()) RefuseConstraintName(schema, table, name);
  }
}

}  // namespace symfoware
