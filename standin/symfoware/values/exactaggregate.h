// SUM and AVG over the numbers a wide DECIMAL or NUMERIC column keeps as
// text (decimal.h), as aggregates. SQLite's own would
// add such numbers as doubles, 15 digits of them.
#pragma once

struct sqlite3;

namespace symfoware {

// Registers on a connection, in place of SQLite's own:
// - a SUM that answers as SQLite's except over numbers written as text
//   that a double would round (a fraction, or past 64 bits) and integers
//   whose sum leaves 64 bits: those it adds exactly, answering the sum's
//   plain text;
// - an AVG that, where a value is a number written as text or the sum
//   leaves 64 bits, answers the exact sum divided by the count as the
//   exact quotient (decimal.h DividedDecimals: kQuotientDigits significant
//   digits, cut toward zero), its plain text; else as SQLite's.
// - STANDIN_DECIMAL_SUM and STANDIN_DECIMAL_AVG, called in their place
//   over a DECIMAL or NUMERIC a double holds: each double read by the
//   digits such a column keeps and added exactly, the answer as such a
//   column keeps it (ResultNarrowDecimal), not the doubles' sum.
inline constexpr char kDecimalSumFunction[] = "STANDIN_DECIMAL_SUM";
inline constexpr char kDecimalAverageFunction[] = "STANDIN_DECIMAL_AVG";
// - STANDIN_INTEGER_SUM, called in place of SUM over SMALLINT and INTEGER
//   values: their sum, an INTEGER, refused beyond its range
//   (integerarith.h).
inline constexpr char kIntegerSumFunction[] = "STANDIN_INTEGER_SUM";
void RegisterExactAggregates(sqlite3* db);

}  // namespace symfoware
