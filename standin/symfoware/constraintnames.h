// A constraint's name is one in its schema, as on a server: a CREATE TABLE
// or ALTER TABLE that gives a name twice, or an ALTER TABLE adding one the
// schema's catalogue already lists, is refused before anything is made. A
// new table may give a name another table has: the program's rebuild makes
// its copy of a table from the table's own definition, names and all.
#pragma once

#include <sqlite3.h>

#include <string>

#include "standin/symfoware/reading.h"

namespace symfoware {

// Followed by the schema and the name.
inline constexpr char kConstraintNameTaken[] = "JYP9092E 同じ名前の制約が既に定義されています: ";

// `schema`: the schema of the statement's table. Nothing for statements of
// other kinds.
void RefuseTakenConstraintNames(sqlite3* db, const TStatementReading& reading, const std::string& schema);

}  // namespace symfoware
