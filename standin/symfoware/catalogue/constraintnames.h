// A constraint's name is one in its table, wherever the constraint is made:
// a CREATE TABLE or ALTER TABLE that gives a name twice, or an ALTER TABLE
// adding one its table already has, is refused before anything is made.
// Another table may have the same name, whether it was given in its CREATE
// TABLE or added after: the program's rebuild makes its copy of a table
// from the table's own definition, names and all, and a script adds each
// table's keys after the rows under the names the table had.
#pragma once

#include <sqlite3.h>

#include <string>

#include "standin/symfoware/reading/reading.h"

namespace symfoware {

// Followed by the table (schema and name) and the constraint's name.
inline constexpr char kConstraintNameTaken[] = "JYP9092E 同じ名前の制約が既に定義されています: ";

// `schema`: the schema of the statement's table. Nothing for statements of
// other kinds.
void RefuseTakenConstraintNames(sqlite3* db, const TStatementReading& reading, const std::string& schema);

}  // namespace symfoware
