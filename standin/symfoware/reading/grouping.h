// A query that groups its rows (GROUP BY, or an aggregate in its select
// list or HAVING) answers one row per group: a column that is neither grouped
// nor inside an aggregate has no one value there. The server refuses such a
// query; SQLite would answer some row's value. Decided from the statement's
// reading, one query block at a time.
#pragma once

#include "standin/symfoware/reading/reading.h"

namespace symfoware {

// Throws the server's refusal naming the first such column of the
// statement's select lists and HAVING conditions.
void RefuseUngroupedColumns(const TStatementReading& reading);

}  // namespace symfoware
