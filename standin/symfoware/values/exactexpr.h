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
// into such a column rounds. It also reads the type of every expression
// (typing.h): arithmetic with a date, time, timestamp or interval goes
// through the stand-in's functions or is refused by its types, a CAST to a
// date, time or timestamp and EXTRACT go by their operand's type, and an
// interval however computed or written (a CASE, a subquery, a function of
// intervals) compares, orders and groups by value.
#pragma once

#include <string>
#include <vector>

#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/values/columnsread.h"

struct sqlite3;

namespace symfoware {

// The statement (cut into `tokens`, none when it could not be) with its
// expressions over exact numbers made exact, its divisions and casts
// checked; the statement as it is when it has none, or does not compile.
// The columns of the table an INSERT writes are read through `columnsOf`
// where given (ColumnsRead).
std::string WithExactExpressions(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens,
                                 const TSqliteColumnsOf* columnsOf = nullptr);

// A CREATE VIEW (cut into `tokens`) as SQLite makes it: the expressions of
// its query made exact and its divisions checked as a row statement's, so a
// read of the view computes as the statement would.
std::string ViewWithExactExpressions(sqlite3* db, const std::string& createView, const std::vector<Token>& tokens);

// A CHECK's condition (as rewritten) on the table `schema`.`table` (no
// schema: as SQLite finds the bare name) as SQLite runs it: typed, made
// exact and checked as a row statement's WHERE over the table, so a row's
// write computes it by the server's rules; the condition as it is when it
// has no expressions. Throws the typing's refusal of a form.
std::string CheckWithExactExpressions(sqlite3* db, const std::string& schema, const std::string& table,
                                      const std::string& condition);


}  // namespace symfoware
