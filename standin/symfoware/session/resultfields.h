// What a result's columns are, told from the statement SQLite prepared:
// their types as the catalogue declares them, whether they take NULL, and
// the table and column they come from.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"

namespace symfoware {

// Fills in the columns' names as SQLite gives them (Qt's driver drops
// their double quotes) and what the columns of `stmt` declare; `declaredTypes` keeps the
// declarations read so far, as a script's results repeat a handful.
// `sql` is the text the statement was prepared from, its values written in.
void DescribeResultFields(sqlite3_stmt* stmt, std::string_view sql,
                          std::map<std::string, ColumnType, std::less<>>& declaredTypes,
                          std::vector<platform::SqlFieldDef>& fields);

// The fields of a statement the stand-in ran itself, as Qt's SQLite driver
// and DescribeResultFields together tell them: a column declaring no type
// takes that of the first row's value (`hasRow`), or none.
std::vector<platform::SqlFieldDef> StatementFields(sqlite3_stmt* stmt, bool hasRow, std::string_view sql,
                                                   std::map<std::string, ColumnType, std::less<>>& declaredTypes);

}  // namespace symfoware
