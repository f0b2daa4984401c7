// Exact numbers of a DECIMAL or NUMERIC column wider than a double holds
// for certain. SQLite would keep them as doubles, 15 digits of them, so the
// stand-in keeps such a column's values as text in one plain decimal form
// ("-123.45", no zeros before the first digit or after the last one after
// the point, "0" for zero): digit for digit whatever their precision. The
// column is declared with a text type of its own, whose affinity keeps a
// value as it is written, and with a collation that compares the texts as
// the numbers they are, so ORDER BY, comparisons, MIN, MAX, indexes and
// keys go by value (and a literal compared with the column takes the
// column's collation). SUM adds such numbers exactly, and integers past 64
// bits too; other arithmetic, and expressions over such columns, are made
// exact by exactexpr.h.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"

namespace symfoware {

// Runs `f` for a function SQLite calls: no exception leaves for SQLite's C,
// and memory running out is its nomem.
template <class F>
void AnswerGuarded(sqlite3_context* context, F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  }
}

// A DECIMAL or NUMERIC of more digits than this is kept as text.
inline constexpr int kDoubleDigits = 15;
// The most digits a DECIMAL or NUMERIC holds, as on the server.
inline constexpr int kMostDecimalDigits = 31;
// The largest SMALLINT and INTEGER, as a column keeps them and a CAST gives them.
inline constexpr long long kLargestSmallint = std::numeric_limits<int16_t>::max();
inline constexpr long long kLargestInteger = std::numeric_limits<int32_t>::max();
// The precision of a DECIMAL or NUMERIC declared without one.
inline constexpr int kDefaultDecimalPrecision = 18;
// The collation of such columns.
inline constexpr char kDecimalCollation[] = "STANDIN_DECIMAL";
// Their declared types in SQLite, by the type they stand for.
inline constexpr char kDecimalTextType[] = "DECIMAL_TEXT";
inline constexpr char kNumericTextType[] = "NUMERIC_TEXT";

// A number written as text: its sign, its digits before the point without
// leading zeros, those after it without trailing zeros.
struct TDecimal {
  bool Negative = false;
  std::string Whole;     // empty for 0
  std::string Fraction;  // empty when none
};

// The number a text writes ("12", "-0.50", "+1.5e3", ".5", blanks around
// it); nothing for a text that is no number.
std::optional<TDecimal> ParseDecimal(std::string_view text);
// The plain form of a number.
std::string DecimalText(const TDecimal& number);
// The double nearest a number in its plain form ("-12.50"), read alike
// whatever locale the program runs in: the C library's reading takes the
// decimal point of the user's locale, which the desktop program sets.
double PlainDouble(std::string_view plain);
// The number rounded to `scale` digits after the point, half away from zero.
TDecimal RoundedDecimal(TDecimal number, long long scale);
// -1, 0 or 1 as `a` is less than, equal to or greater than `b`.
int CompareDecimals(const TDecimal& a, const TDecimal& b);
// a + b, digit for digit.
TDecimal AddDecimals(const TDecimal& a, const TDecimal& b);
// a * b, digit for digit.
TDecimal MultipliedDecimals(const TDecimal& a, const TDecimal& b);
// The most significant digits a quotient keeps: as many as the widest
// DECIMAL holds.
inline constexpr size_t kQuotientDigits = kMostDecimalDigits;
// a / b, exact where it ends within kQuotientDigits significant digits,
// cut there toward zero otherwise, as a server cuts a decimal quotient;
// nothing for a division by zero.
std::optional<TDecimal> DividedDecimals(const TDecimal& a, const TDecimal& b);
// An integer as a number, and a number with its sign turned.
TDecimal DecimalOfInteger(long long value);
TDecimal NegatedDecimal(TDecimal d);

// Registers on a connection the collation, the exact SUM and AVG of
// exactaggregate.h, the exact arithmetic of exactexpr.h and the
// integers' of integerarith.h.
void RegisterExactDecimals(sqlite3* db);

// Whether a number literal of these digits (sign apart) would lose some
// as SQLite reads it: more than a double holds for certain.
bool LosesDigits(std::string_view literal);
// The text a number literal of more digits than a double holds (`number`,
// its sign its own) is written as into a column of `scale`: rounded from
// its exact digits, plain, or as text when still that wide. One a minus
// rounds to zero keeps it ("-0"), which SQLite reads as the zero it is:
// the written form follows the literal's sign alone, not its digits.
std::string RoundedWideLiteral(TDecimal number, long long scale);

// What writes every number literal of more digits than a double holds as
// text with its sign, so SQLite never rounds it. A column of such a
// precision is declared as text where its type is read (columntypes.h).
// A literal some splice already starts at is left to it.
void AddExactDecimals(const std::string& sql, const TStatementReading& reading, std::vector<TSplice>& splices);

}  // namespace symfoware
