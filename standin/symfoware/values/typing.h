// The types of the values a statement computes with, as the server gives
// them, and its rules over them: what an operator gives of its operands'
// types, what a CASE or COALESCE gives of its results', which CASTs and
// EXTRACTs a value's type takes, and how a refusal names a type. The row
// statements' rewrite (exactexpr.h) reads each expression's type from the
// catalogue's columns and the statement's words and asks these rules;
// a form they do not take is refused by its types, never left to SQLite.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/standardforms.h"

namespace symfoware {

// Unknown: a value whose type the statement does not show (a string
// literal, a parameter, a column of another type); the functions that
// compute with it read it by its kept text.
enum class TKind { Unknown, Number, Date, Time, Timestamp, Interval };

// A type, an interval's with its qualifier's code (0 where the statement
// does not show its fields).
struct TTyped {
  TKind kind = TKind::Unknown;
  int fields = 0;
};

bool IsDatetime(TKind kind);
bool IsTemporal(TKind kind);

// The type a column's declared type gives; nothing for a type of none
// of the kinds above.
std::optional<TTyped> TypeOfDeclared(std::string_view declared);
// The date, time or timestamp type a word names (a CAST's target); nothing
// for another word.
std::optional<TKind> DatetimeNamed(std::string_view word);

// The type of `left <sign> right` ("+", "-", "*", "/") where one of them is
// a date, time, timestamp or interval; nothing for a form a server does
// not take.
std::optional<TTyped> ArithmeticResult(char sign, const TTyped& left, const TTyped& right);
// The type of a value that is one of several (CASE's results, COALESCE's
// arguments) given the one seen so far and the next; a NULL is Unknown and
// takes the other's. Nothing where a date, time, timestamp or interval
// meets another type.
std::optional<TTyped> SharedType(const std::optional<TTyped>& sofar, const TTyped& next);
// Whether values of `a` and `b` compare: a date, time, timestamp or
// interval with a value of its own type (an interval of its class; a date
// with a timestamp too), and with a value whose type is not shown.
bool Comparable(const TTyped& a, const TTyped& b);
// Whether CAST(<a value of `from`> AS `to`) is taken, `to` a date, time
// or timestamp.
bool CastTaken(const TTyped& from, TKind to);
// Whether EXTRACT(<field> FROM <a value of `from`>) is taken.
bool ExtractTaken(TIntervalField field, const TTyped& from);

// "DATE", "INTERVAL DAY TO SECOND", "INTERVAL": the words a refusal names
// a type by; empty for a number or an unknown type, which a refusal names
// as written.
std::string TypeName(const TTyped& typed);

// The function a CAST to a date, time or timestamp goes through (the
// value); the type's name follows the "_", as after a literal's
// (standardforms.h).
inline constexpr char kDatetimeCastFunction[] = "STANDIN_DATETIME_CAST";
// STANDIN_EXTRACT_INTERVAL('<field>', value): a field of an interval.
inline constexpr char kExtractIntervalFunction[] = "STANDIN_EXTRACT_INTERVAL";
// The name of one of those functions for `kind`.
std::string DatetimeFunction(const char* function, TKind kind);
// The type a call of the stand-in's typed functions gives (an interval's
// literal, CAST or difference, a date, time or timestamp literal or
// CAST), by the function's name; nothing for another name.
std::optional<TTyped> TypeOfCall(std::string_view name);

}  // namespace symfoware
