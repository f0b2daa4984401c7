// What SQLite holds in an attached schema, looked up by name: the work stays
// the same however many objects the schemas hold (SQLite's table list reads
// every one of them).
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace symfoware {

// A table (not a view) of that name.
bool HoldsTable(sqlite3* db, const std::string& schema, const std::string& name);
// A view of that name.
bool HoldsView(sqlite3* db, const std::string& schema, const std::string& name);

// An object the catalogue lists in a schema: its kind as DROP names it
// (TABLE, VIEW, ...) and its name.
using TSchemaObject = std::pair<QString, QString>;

// What the catalogue lists in `schema`, in the order CASCADE drops it: what
// depends on a table before the table.
std::vector<TSchemaObject> SchemaObjects(QSqlDatabase& db, const QString& schema);

}  // namespace symfoware
