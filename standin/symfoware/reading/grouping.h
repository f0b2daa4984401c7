// A query that groups its rows (GROUP BY, or an aggregate in its select
// list or HAVING) answers one row per group: a column that is neither grouped
// nor inside an aggregate has no one value there. The server refuses such a
// query; SQLite would answer some row's value. Decided from the statement's
// reading, one query block at a time.
#pragma once

#include <vector>

#include "standin/symfoware/reading/reading.h"

namespace symfoware {

// Throws the server's refusal naming the first such column of the
// statement's select lists and HAVING conditions.
void RefuseUngroupedColumns(const TStatementReading& reading);

// The names that qualify a column at token `at`, as the query blocks read
// them: the correlation names of the tables of the FROM of each block
// around it that sees it (a table's own name, with its schema where
// written, where it has none), innermost first; an UPDATE's or DELETE's
// table's where its rows are seen there.
std::vector<TQualifiedName> RangeNamesAt(const TStatementReading& reading, size_t at);

}  // namespace symfoware
