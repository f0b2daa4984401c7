// An INTEGER primary key is SQLite's row number, which SQLite takes as an
// integer alone: a fraction or a text there is refused ("datatype
// mismatch") before any trigger sees the row, where any other INTEGER
// column keeps it rounded. The values an INSERT ... VALUES, an INSERT ...
// SELECT or an UPDATE's SET writes into such a key pass through the key's
// fit (lengthcheck.h) first, so that the key keeps and refuses what every
// INTEGER column does.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/catalogue/statementnames.h"

namespace symfoware {

// Adds the fit around each value the statement writes into the row-number
// key of its table, as `names` finds the table and its key.
void AddRowKeyFits(sqlite3* db, const TStatementNames& names, const TStatementReading& reading,
                   std::vector<TSplice>& splices);

// A number literal of more digits than a double holds that an INSERT ...
// VALUES, an UPDATE's SET or the select list of an INSERT ... SELECT writes
// whole (with its sign, in parentheses) into a column keeping integers or
// doubles is written rounded to the column's scale from its exact digits,
// as a CAST rounds it: read as a double first, it would be rounded twice.
void AddWideLiteralFits(sqlite3* db, const TStatementNames& names, const TStatementReading& reading,
                        const std::string& sql, std::vector<TSplice>& splices);

}  // namespace symfoware
