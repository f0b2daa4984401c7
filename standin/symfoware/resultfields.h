// What a result's columns are, told from the statement SQLite prepared:
// their types as the catalogue declares them, whether they take NULL, and
// the table and column they come from.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue.h"

namespace symfoware {

// Fills in what the columns of `stmt` declare; `declaredTypes` keeps the
// declarations read so far, as a script's results repeat a handful.
void DescribeResultFields(sqlite3_stmt* stmt, std::map<std::string, ColumnType, std::less<>>& declaredTypes,
                          std::vector<platform::SqlFieldDef>& fields);

}  // namespace symfoware
