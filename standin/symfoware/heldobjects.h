// What SQLite holds in an attached schema, looked up by name: the work stays
// the same however many objects the schemas hold (SQLite's table list reads
// every one of them).
#pragma once

#include <string>

struct sqlite3;

namespace symfoware {

// A table (not a view) of that name.
bool HoldsTable(sqlite3* db, const std::string& schema, const std::string& name);
// A view of that name.
bool HoldsView(sqlite3* db, const std::string& schema, const std::string& name);

}  // namespace symfoware
