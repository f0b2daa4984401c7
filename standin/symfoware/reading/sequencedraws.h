// Where a statement takes a sequence's next value, read once from the
// statement: a server takes NEXTVAL only where a row is made (the select
// list of the statement's own query, an INSERT's VALUES rows, an UPDATE's
// SET, a column's DEFAULT) and gives every NEXTVAL of one sequence in one
// row that row's one number. SQLite reckons a row's calls in an order of
// its own (an UPDATE's SET and an INSERT's columns by the table's column
// order), so each call is told which row of the statement it belongs to
// and which call of the statement it is: NEXTVAL then hands the calls of
// one row the number the row drew first, whatever their order
// (session/functions.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"

namespace symfoware {

// The schema and sequence of the call NEXTVAL('<schema>', '<sequence>')
// the rewriter wrote at token `at` (the schema empty where the reference
// named none); nothing where no such call starts.
std::optional<std::pair<std::string, std::string>> SequenceCallAt(const std::vector<Token>& tokens, size_t at);

// The calls NEXTVAL('<schema>', '<sequence>') (as the rewriter writes a
// reference) that make a row get the row and the call as two arguments
// more: NEXTVAL('<schema>', '<sequence>', <row>, <call>). A column's
// DEFAULT keeps its call as written: each row it fills draws its own.
// Throws the server's refusal of a NEXTVAL where none is taken, naming the
// place: a WHERE, ON, GROUP BY, HAVING or ORDER BY clause, a query with
// DISTINCT, GROUP BY or HAVING or of a set operation, a subquery, an
// aggregate's argument, a CASE expression (or COALESCE, NULLIF), a window,
// a CHECK constraint, a view's definition. A call without a schema
// ("<sequence>.NEXTVAL" in a row statement) takes `home`, the user's.
void PlaceSequenceDraws(const TStatementReading& reading, const std::string& home, std::vector<TSplice>& splices);

}  // namespace symfoware
