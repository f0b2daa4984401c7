#include "standin/symfoware/catalogue/heldobjects.h"

#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include "standin/symfoware/catalogue/catalogue.h"
#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

bool HoldsTable(sqlite3* db, const std::string& schema, const std::string& name) {
  // SQLite answers a view as no table.
  return sqlite3_table_column_metadata(db, schema.c_str(), name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr) == SQLITE_OK;
}

bool HoldsView(sqlite3* db, const std::string& schema, const std::string& name) {
  if (HoldsTable(db, schema, name)) return false;
  // Its columns, which SQLite keeps once worked out, rather than a compile
  // of its whole query.
  SqliteStatement columns(db, SchemaPragma(schema, "table_info", name));
  if (columns.Ok() && columns.Next()) return true;
  // A view whose tables are gone cannot be read: its schema's list still
  // names it.
  SqliteStatement listed(db,
                         "SELECT 1 FROM " + QuotedName(schema) + ".sqlite_master WHERE type = 'view' AND name = ?1");
  if (!listed.Ok()) return false;
  listed.Bind(1, name);
  return listed.Next();
}

namespace {

const char kSchemaObjectsSql[] =
    "SELECT 'TRIGGER', TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_SCHEMA_NAME = ? "
    "UNION ALL SELECT CASE PROCEDURE_TYPE WHEN 2 THEN 'FUNCTION' ELSE 'PROCEDURE' END, PROCEDURE_NAME "
    "FROM RDBII_SYSTEM.RDBII_PROC WHERE SCHEMA_NAME = ? "
    "UNION ALL SELECT 'SEQUENCE', SEQUENCE_NAME FROM RDBII_SYSTEM.RDBII_SEQUENCE WHERE SCHEMA_NAME = ? "
    "UNION ALL SELECT 'VIEW', TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = ? AND TABLE_TYPE = 'VW' "
    "UNION ALL SELECT 'TABLE', TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = ? "
    "AND TABLE_TYPE <> 'VW'";
const size_t kSchemaObjectKinds = 5;  // the parts of the union, each bound to the schema

}  // namespace

std::vector<TSchemaObject> SchemaObjects(QSqlDatabase& db, const QString& schema) {
  std::vector<TSchemaObject> objects;
  try {
    QSqlQuery held = Run(db, kSchemaObjectsSql, std::vector<QVariant>(kSchemaObjectKinds, schema));
    while (held.next()) objects.emplace_back(held.value(0).toString(), held.value(1).toString());
  } catch (const platform::SqlError& e) {
    throw platform::SqlError(StandinMessage(e.what()));
  }
  return objects;
}

}  // namespace symfoware
