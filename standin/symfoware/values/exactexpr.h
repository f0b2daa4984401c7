// Arithmetic, comparisons and ordering over the DECIMAL and NUMERIC
// columns kept as exact text (decimal.h). SQLite computes with such a text
// as a double, 15 digits of it, and an expression other than the bare
// column (COALESCE, NVL, CASE, a subquery, MAX, a sum) carries neither the
// column's affinity nor its collation, so it would compare and order the
// texts as texts. A row statement whose expressions read such a column, or
// a literal kept as text, is therefore rewritten: "+", "-", "*", "/" and
// "%" over them become exact functions, and each such expression is read as
// a decimal text in the value-ordering collation (a select list's item
// keeps its name). The same reading calls every other "/", "%" and MOD
// through a function refusing a zero divisor (division.h), and a CAST to
// SMALLINT, INTEGER, DECIMAL or NUMERIC through one that rounds as storing
// into such a column rounds.
#pragma once

#include <string>
#include <vector>

#include "standin/symfoware/reading/parser.h"

struct sqlite3;

namespace symfoware {

// The statement (cut into `tokens`, none when it could not be) with its
// expressions over exact numbers made exact, its divisions and casts
// checked; the statement as it is when it has none, or does not compile.
std::string WithExactExpressions(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens);

// A CREATE VIEW as SQLite makes it: the expressions of its query made exact
// and its divisions checked as a row statement's, so a read of the view
// computes as the statement would.
std::string ViewWithExactExpressions(sqlite3* db, const std::string& createView);

// Registers on a connection the exact functions the rewritten statements
// call: over a number written as text they add, subtract, multiply and
// divide digit for digit (a quotient to kQuotientDigits digits) and answer
// the result's plain text; over integers and doubles alone they answer as
// SQLite's operators.
void RegisterExactArithmetic(sqlite3* db);

}  // namespace symfoware
