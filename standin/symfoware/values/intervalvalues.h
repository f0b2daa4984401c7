// Interval columns' values (intervals.h): the collation that orders the
// kept texts by value, and a column's reading of a value written into it.
// SQLite keeps an interval as text; a column of an interval type is
// declared with this collation, so ORDER BY, comparisons, MIN, MAX and
// indexes go by value, and a literal compared with the column takes it.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "standin/symfoware/reading/intervals.h"

namespace symfoware {

inline constexpr char kIntervalCollation[] = "STANDIN_INTERVAL";

// Registers the collation and the arithmetic (intervalarith.h) on a
// connection.
void RegisterIntervalValues(sqlite3* db);

// The kept text of a value written into a column of `qualifier`: a string
// of the column's fields ("1:30" into HOUR TO MINUTE) or an interval's
// kept text (of a literal, or read out of a column), rounded to the
// column's last field; the fault when it is neither, of the other class,
// or past the column's leading precision.
struct TColumnInterval {
  std::optional<std::string> text;
  TIntervalFault fault = TIntervalFault::None;
};
TColumnInterval ColumnInterval(std::string_view written, const TIntervalQualifier& qualifier);

}  // namespace symfoware
