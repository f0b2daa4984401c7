// Arithmetic with intervals as a server computes it: a date, time or
// timestamp moved by an interval (keeping its type; a year-month interval
// moves the month and the day stays, refused where the month has no such
// day), intervals of one class added and subtracted, an interval
// multiplied or divided by a number, the interval between two dates,
// times or timestamps in a qualifier's fields, and a string or number cast
// to an interval. The rewrite (rewriter.cpp, exactexpr.cpp) calls these
// functions where a statement computes with an interval; each reads its
// operands by their kept texts (intervals.h, datetimes.h).
#pragma once

#include <string>

#include "standin/symfoware/values/datetimes.h"

struct sqlite3;

namespace symfoware {

// (sign, x, y, x's fields, y's fields): x + y, x - y, x * y or x / y where
// x or y is a date, time, timestamp or interval; an interval's fields its
// qualifier's code where the statement shows it, else 0.
inline constexpr char kIntervalArithmeticFunction[] = "STANDIN_INTERVAL_ARITH";
// SUM and AVG of intervals, aggregates of one
// argument: the interval their rows add up to, and its average.
inline constexpr char kIntervalSumFunction[] = "STANDIN_INTERVAL_SUM";
inline constexpr char kIntervalAverageFunction[] = "STANDIN_INTERVAL_AVG";

// A result past the calendar (years 1 to 9999), a day the month does not
// have, or an interval past the most digits a leading field may have; the
// operation follows.
inline constexpr char kDatetimeOverflow[] = "JYP5016E 日時または時間隔の演算の結果が範囲を超えています: ";
// A CAST of a value that is no interval of the qualifier, and of one past
// its leading precision; the value follows.
inline constexpr char kNotAnInterval[] = "JYP5017E 時間隔に変換できない値です: ";
inline constexpr char kIntervalCastOverflow[] = "JYP5024E 値が CAST の型の桁数を超えています: ";

// Whether an interval of the qualifier's code `fields` (0: not known) may
// move a value of `kind`: a date by years, months and days alone, a time by
// hours, minutes and seconds.
bool IntervalMoves(TDatetimeKind kind, int fields);

// Registers the functions on a connection.
void RegisterIntervalArithmetic(sqlite3* db);

}  // namespace symfoware
