#include "standin/symfoware/heldobjects.h"

#include <sqlite3.h>

#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

bool HoldsTable(sqlite3* db, const std::string& schema, const std::string& name) {
  // SQLite answers a view as no table.
  return sqlite3_table_column_metadata(db, schema.c_str(), name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr) == SQLITE_OK;
}

bool HoldsView(sqlite3* db, const std::string& schema, const std::string& name) {
  if (HoldsTable(db, schema, name)) return false;
  const std::string dotted = QuotedName(schema) + '.' + QuotedName(name);
  if (SqliteStatement(db, "SELECT 1 FROM " + dotted).Ok()) return true;
  // A view whose tables are gone cannot be read: its schema's list still
  // names it.
  SqliteStatement listed(db,
                         "SELECT 1 FROM " + QuotedName(schema) + ".sqlite_master WHERE type = 'view' AND name = ?1");
  if (!listed.Ok()) return false;
  listed.Bind(1, name);
  return listed.Next();
}

}  // namespace symfoware
