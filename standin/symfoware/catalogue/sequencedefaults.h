// A column whose DEFAULT takes a sequence's next value, left out of an
// INSERT whose row takes that sequence's next value itself, gets the
// row's one number too (sequencedraws.h): SQLite reckons a default apart
// from the row's own calls, so the statement is read as one that names
// the column and writes the sequence's call into it in each row.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

#include "standin/symfoware/catalogue/statementnames.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

// `sql` (what `reading` read) with each column of its table whose
// DEFAULT takes the next value of a sequence one of its rows takes too,
// and that it leaves out, named after its columns and given that call
// in each VALUES row or at the end of each select list; nothing where
// none is, and for any statement but an INSERT naming its columns.
std::optional<std::string> WithSequenceDefaults(sqlite3* db, const TStatementNames& names, const std::string& sql,
                                                const TStatementReading& reading);

}  // namespace symfoware
