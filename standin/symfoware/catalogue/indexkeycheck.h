// What an index key that is an expression may hold: the columns of its
// table, literals, operators and functions whose value is one for one
// argument list, among those every program on the data source has (the
// stand-in's own functions are missing in the tools, which write the table
// too).
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "standin/symfoware/reading/parser.h"

namespace symfoware {

// Raises SqlError naming the first word of an expression key that is no
// column of the schema's table, no such function and no word of an
// expression. The columns are not checked while the table is
// missing (its own refusal follows), nor a key that is a column alone.
void RefuseIndexKeys(sqlite3* db, const std::string& schema, const std::string& table,
                     const std::vector<TIndexKey>& keys);

}  // namespace symfoware
