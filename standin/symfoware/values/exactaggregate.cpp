#include "standin/symfoware/values/exactaggregate.h"

#include <sqlite3.h>

#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/integerarith.h"

namespace symfoware {

namespace {

// The digits of a SUM kept exact: integers past 64 bits spilled from the
// running total, and numbers written as text.
struct TExactPart {
  TDecimal spilled;
  TDecimal texts;
};

// The state of one SUM, in SQLite's zeroed aggregate memory: integers and
// doubles added as SQLite adds them, the exact part made only when needed.
struct TExactSum {
  long long count;  // values that are not NULL
  long long integers;
  double approximate;
  TExactPart* exact;
  bool overflowed;  // integers spilled past 64 bits
  bool fractions;   // some number was no integer
  bool inexact;     // a double, or a text that is no number
  bool exactTexts;  // a number written as text with a fraction or past 64 bits
  bool texts;       // some number was written as text
  bool decimals;    // doubles read as a narrow DECIMAL's digits
};
static_assert(std::is_trivial_v<TExactSum>);

TExactPart& Exact(TExactSum& sum) {
  if (!sum.exact) sum.exact = new TExactPart;
  return *sum.exact;
}

void AddInteger(TExactSum& sum, long long value) {
  sum.approximate += static_cast<double>(value);
  long long next = 0;
  if (!__builtin_add_overflow(sum.integers, value, &next)) {
    sum.integers = next;
    return;
  }
  sum.overflowed = true;
  const TDecimal moved = DecimalOfInteger(value);
  TExactPart& exact = Exact(sum);
  exact.spilled = AddDecimals(AddDecimals(exact.spilled, DecimalOfInteger(sum.integers)), moved);
  sum.integers = 0;
}

// One value into the sum; a double read by its digits where `decimal`.
void SumValue(sqlite3_value* value, TExactSum& sum, bool decimal) {
  const int written = sqlite3_value_type(value);
  if (written == SQLITE_NULL) return;
  ++sum.count;
  // Read before SQLite takes the text for a number in place.
  const std::optional<TDecimal> parsed =
      written == SQLITE_TEXT ? ParseDecimal(reinterpret_cast<const char*>(sqlite3_value_text(value))) : std::nullopt;
  sum.texts = sum.texts || parsed.has_value();
  const int type = sqlite3_value_numeric_type(value);
  if (type == SQLITE_INTEGER) return AddInteger(sum, sqlite3_value_int64(value));
  const double number = sqlite3_value_double(value);
  sum.approximate += number;
  sum.fractions = true;
  const bool read = decimal && written == SQLITE_FLOAT;
  sum.decimals = sum.decimals || read;
  const std::optional<TDecimal> exact = type != SQLITE_FLOAT ? std::nullopt : read ? ExactOperand(value) : parsed;
  if (!exact) {
    sum.inexact = true;
    return;
  }
  Exact(sum).texts = AddDecimals(Exact(sum).texts, *exact);
  sum.exactTexts = true;
}

TExactSum* SumState(sqlite3_context* context, bool make) {
  return static_cast<TExactSum*>(sqlite3_aggregate_context(context, make ? sizeof(TExactSum) : 0));
}

void SumStep(sqlite3_context* context, int, sqlite3_value** args) {
  TExactSum* sum = SumState(context, true);
  if (!sum) return sqlite3_result_error_nomem(context);
  const bool decimal = sqlite3_user_data(context) != nullptr;
  AnswerGuarded(context, [&] { SumValue(args[0], *sum, decimal); });
}

// The sum's every digit.
TDecimal ExactTotal(const TExactSum& sum) {
  const TDecimal integers = DecimalOfInteger(sum.integers);
  return sum.exact ? AddDecimals(AddDecimals(sum.exact->texts, sum.exact->spilled), integers) : integers;
}

// A number written as text, or (doubles read as a narrow DECIMAL's, no
// text among them) as such a column keeps it.
void ResultText(sqlite3_context* context, const TExactSum& sum, const TDecimal& number) {
  if (sum.decimals && !sum.texts) return ResultNarrowDecimal(context, number);
  const std::string text = DecimalText(number);
  sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SumOf(sqlite3_context* context) {
  const TExactSum* sum = SumState(context, false);
  if (!sum || sum->count <= 0) return sqlite3_result_null(context);
  // Integers past 64 bits are added exactly as well, as a server adds them.
  if ((sum->exactTexts || sum->overflowed) && !sum->inexact) return ResultText(context, *sum, ExactTotal(*sum));
  if (sum->fractions) return sqlite3_result_double(context, sum->approximate);
  sqlite3_result_int64(context, sum->integers);
}

// A sum of SMALLINT or INTEGER values is an INTEGER: beyond its range it
// is refused, not widened.
void IntegerSumOf(sqlite3_context* context) {
  const TExactSum* sum = SumState(context, false);
  const bool integers = sum && sum->count > 0 && !sum->overflowed && !sum->fractions && !sum->inexact && !sum->texts;
  if (integers && (sum->integers > kLargestInteger || sum->integers < -kLargestInteger - 1)) {
    const std::string message = kIntegerOverflow + std::string("SUM");
    return sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
  }
  SumOf(context);
}

// A wide column's integers too: their mean may hold more digits than a
// double.
void AverageOf(sqlite3_context* context) {
  const TExactSum* sum = SumState(context, false);
  if (!sum || sum->count <= 0) return sqlite3_result_null(context);
  if ((sum->texts || sum->overflowed || sum->decimals) && !sum->inexact)
    if (const std::optional<TDecimal> mean = DividedDecimals(ExactTotal(*sum), DecimalOfInteger(sum->count)))
      return ResultText(context, *sum, *mean);
  sqlite3_result_double(context, sum->approximate / static_cast<double>(sum->count));
}

template <void (*Answer)(sqlite3_context*)>
void Finished(sqlite3_context* context) {
  AnswerGuarded(context, [&] { Answer(context); });
  if (TExactSum* sum = SumState(context, false)) delete sum->exact;
}

struct TExactAggregate {
  const char* Name;
  void (*Final)(sqlite3_context*);
  bool Decimal;
};
constexpr TExactAggregate kExactAggregates[] = {
    {"sum", Finished<SumOf>, false},
    {"avg", Finished<AverageOf>, false},
    {kDecimalSumFunction, Finished<SumOf>, true},
    {kIntegerSumFunction, Finished<IntegerSumOf>, false},
    {kDecimalAverageFunction, Finished<AverageOf>, true}};
// What a decimal aggregate's user data points at: any address tells it so.
const bool kDecimalReading = true;

}  // namespace

void RegisterExactAggregates(sqlite3* db) {
  for (const TExactAggregate& a : kExactAggregates)
    sqlite3_create_function_v2(db, a.Name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               a.Decimal ? const_cast<bool*>(&kDecimalReading) : nullptr, nullptr, SumStep, a.Final,
                               nullptr);
}

}  // namespace symfoware
