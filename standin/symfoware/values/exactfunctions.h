// The functions a statement made exact calls (exactexpr.h): arithmetic,
// ABS, ROUND, FLOOR, CEIL, TRUNC, SIGN, MOD and the casts to SMALLINT,
// INTEGER, DECIMAL and NUMERIC, computed digit for digit over a number
// written as text, as SQLite's over integers and doubles alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "standin/symfoware/values/decimal.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace symfoware {

inline constexpr int kArithmeticArguments = 2;

// The server's refusal of a text that is no number in arithmetic (SQLSTATE
// 22018); the text follows.
inline constexpr char kNotANumber[] = "JYP5021E 数値に変換できない値は演算できません: ";

// The number a value is, exactly as it reads: an integer, a double to the
// digits SQLite writes it with, a text that writes a number; nothing for
// another value.
std::optional<TDecimal> ExactOperand(sqlite3_value* value);

// The exact function of an operator's sign ("+", "-", "*", "/").
std::string ArithmeticFunction(char sign);
// The same over numbers of a DECIMAL or NUMERIC a double holds (a narrow
// column's, a literal with a fraction): computed from their digits, not
// from their doubles' nearest binary values, and answered as a narrow
// column keeps a value (an integer, else a double).
std::string DecimalArithmeticFunction(char sign);
// A number answered so.
void ResultNarrowDecimal(sqlite3_context* context, const TDecimal& number);
// A number answered as a CAST to a DECIMAL or NUMERIC of `precision` and
// `scale` answers it (rounded to the scale, as text where wider than a
// double), and as one to an integer type of `largest` (rounded to a
// whole); refused as those casts refuse a number past the type.
void ResultAsDecimal(sqlite3_context* context, const TDecimal& x, long long precision, long long scale);
void ResultAsInteger(sqlite3_context* context, const TDecimal& x, long long largest);
// The exact function called in place of the function `name` (any case)
// over exact numbers; nullptr for a function that has none.
const char* ExactFunctionOf(std::string_view name);

inline constexpr char kExactRemainder[] = "STANDIN_MOD";
// (x, precision, scale) and (x, largest).
inline constexpr char kExactCast[] = "STANDIN_CAST_DECIMAL";
inline constexpr char kIntegerCast[] = "STANDIN_CAST_INTEGER";

// The integer types a CAST rounds to, by name, and the largest each holds.
struct TIntegerCast {
  const char* Type;
  long long Largest;
};
inline constexpr TIntegerCast kIntegerCasts[] = {{"SMALLINT", kLargestSmallint},
                                                 {"INTEGER", kLargestInteger},
                                                 {"INT", kLargestInteger}};

// Functions that answer a double, whatever their arguments: over an exact
// number they are refused rather than answer from its rounding.
inline constexpr const char* kRoundingFunctions[] = {
    "SQRT", "EXP", "LN",   "LOG",  "LOG10", "LOG2",  "POWER", "POW",   "SIN",    "COS",    "TAN",
    "ASIN", "ACOS", "ATAN", "ATAN2", "SINH", "COSH", "TANH",  "ASINH", "ACOSH", "ATANH", "DEGREES", "RADIANS"};
// Followed by the function.
inline constexpr char kRoundingFunction[] = "JYP5023E 桁数の多い10進数の値が丸められるため、この関数は使えません: ";

// STANDIN_NUMBER_TEXT('<text>'): a string literal compared with a number,
// read as the number it writes (an integer, a double to its digits, or
// the plain text of one wider than a double holds); a text that writes no
// number is refused (kNotANumber).
inline constexpr char kNumberTextFunction[] = "STANDIN_NUMBER_TEXT";
// The refusal of `text` there; empty where it writes a number.
std::string NumberTextRefusal(std::string_view text);

// Registers the functions on a connection.
void RegisterExactArithmetic(sqlite3* db);

}  // namespace symfoware
