#include "standin/symfoware/values/intervalarith.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/values/datetimes.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/division.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/intervalvalues.h"

namespace symfoware {

namespace {

using TWide = __int128;

constexpr long long kDaySeconds = 86400;
constexpr TWide kSecondNanos = 1'000'000'000;
constexpr TWide kDayNanos = kSecondNanos * kDaySeconds;
constexpr int kFractionBase = 10;
// An interval's leading field holds at most kMostIntervalLeading digits.
constexpr TWide kLeadingLimit = 1'000'000'000;
constexpr int kYearMonths = kMonthsInYear;
// A difference's form as written follows its qualifier's arguments; a view
// or a check made before it was written there has none.
constexpr int kDifferenceArguments = 2 + kQualifierArguments + 1;
constexpr int kUnwrittenDifferenceArguments = 2 + kQualifierArguments;
constexpr int kCastArguments = 1 + kQualifierArguments;
constexpr int kOfArguments = 1;
constexpr int kIntervalArithmeticArguments = 5;
// Room for a double's digits and exponent, and the digits it holds for
// certain (a number written 0.1 reads back so).
constexpr size_t kNumberTextRoom = 32;

std::string TextOf(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string(text, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string();
}

// An operand as its value reads: a date, time or timestamp, an interval
// in its kept text, a number, or something else.
struct TOperand {
  enum Kind { Datetime, Interval, Number, Other } kind = Other;
  TDatetime datetime;
  TInterval interval;
  std::optional<TDecimal> number;
  std::string text;
};

TOperand OperandOf(sqlite3_value* value) {
  TOperand operand;
  operand.text = TextOf(value);
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_TEXT) {
    if (const std::optional<TDatetime> datetime = ReadDatetime(operand.text)) {
      operand.kind = TOperand::Datetime;
      operand.datetime = *datetime;
      return operand;
    }
    if (const std::optional<TInterval> interval = ReadKeptInterval(operand.text)) {
      operand.kind = TOperand::Interval;
      operand.interval = *interval;
      return operand;
    }
  }
  if (type != SQLITE_BLOB) {
    const int numeric = sqlite3_value_numeric_type(value);
    if (numeric == SQLITE_INTEGER || numeric == SQLITE_FLOAT) {
      operand.kind = TOperand::Number;
      operand.number = ExactOperand(value);
    }
  }
  return operand;
}

// The type a refusal names an operand by, an interval by its fields where
// they are known.
std::string KindText(const TOperand& operand, int fields) {
  if (const std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(fields);
      qualifier && operand.kind == TOperand::Interval)
    return "INTERVAL " + IntervalFieldsText(*qualifier);
  switch (operand.kind) {
    case TOperand::Datetime:
      return operand.datetime.kind == TDatetimeKind::Date ? "DATE"
             : operand.datetime.kind == TDatetimeKind::Time ? "TIME"
                                                            : "TIMESTAMP";
    case TOperand::Interval: return operand.interval.yearMonth ? "INTERVAL YEAR TO MONTH" : "INTERVAL DAY TO SECOND";
    case TOperand::Number: return operand.text;
    case TOperand::Other: break;
  }
  return "'" + operand.text + "'";
}

// The form of a wider leading precision, put in an overflow's refusal
// before the form written follows it.
constexpr char kOverflowSeparator[] = ": ";
constexpr char kWiderHead[] = "(先行フィールドの精度を広げるには ";
constexpr char kWiderTail[] = " と指定してください)";

void Refuse(sqlite3_context* context, const std::string& message) {
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

void ResultText(sqlite3_context* context, const std::string& text) {
  sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// An interval as a signed count of months, or of nanoseconds.
TWide SignedOf(const TInterval& value) {
  const TWide magnitude =
      value.yearMonth ? TWide(value.whole) : TWide(value.whole) * kSecondNanos + TWide(value.nanos);
  return value.negative ? -magnitude : magnitude;
}

// The interval of a signed count; nothing past a leading field's digits.
std::optional<TInterval> IntervalOf(TWide count, bool yearMonth) {
  TInterval value;
  value.yearMonth = yearMonth;
  value.negative = count < 0;
  const TWide magnitude = count < 0 ? -count : count;
  if (magnitude >= kLeadingLimit * (yearMonth ? TWide(kYearMonths) : kDayNanos)) return std::nullopt;
  value.whole = static_cast<unsigned long long>(yearMonth ? magnitude : magnitude / kSecondNanos);
  value.nanos = yearMonth ? 0 : static_cast<unsigned long long>(magnitude % kSecondNanos);
  if (magnitude == 0) value.negative = false;
  return value;
}

enum class TFault { None, Overflow, WrongClass };

struct TMoved {
  TDatetime value;
  TFault fault = TFault::None;
};

// `at` moved by `by` (turned for a subtraction): a year-month interval
// moves the month, the day kept; a day-time one the clock, a time's around
// its day.
TMoved Moved(TDatetime at, TInterval by, int fields, bool subtract) {
  if (!IntervalMoves(at.kind, fields)) return {at, TFault::WrongClass};
  if (subtract) by = NegatedInterval(by);
  const TWide count = SignedOf(by);
  if (by.yearMonth) {
    if (at.kind == TDatetimeKind::Time) return {at, TFault::WrongClass};
    const TCalendarDay day = CalendarDay(at.days);
    const TWide months = TWide(day.year) * kYearMonths + (day.month - 1) + count;
    if (months < TWide(kFirstYear) * kYearMonths || months >= TWide(kLastYear + 1) * kYearMonths)
      return {at, TFault::Overflow};
    const int year = static_cast<int>(months / kYearMonths), month = static_cast<int>(months % kYearMonths) + 1;
    if (day.day > DaysInMonth(year, month)) return {at, TFault::Overflow};
    at.days = DayNumber({year, month, day.day});
    return {at};
  }
  if (at.kind == TDatetimeKind::Date && count % kDayNanos != 0) return {at, TFault::WrongClass};
  TWide moment = TWide(at.seconds) * kSecondNanos + TWide(at.nanos) + count;
  if (at.kind == TDatetimeKind::Time) {
    moment %= kDayNanos;
    if (moment < 0) moment += kDayNanos;
  } else {
    moment += TWide(at.days) * kDayNanos;
    if (moment < 0 || moment >= TWide(DayNumber({kLastYear + 1, 1, 1})) * kDayNanos) return {at, TFault::Overflow};
    at.days = static_cast<long long>(moment / kDayNanos);
    moment %= kDayNanos;
  }
  at.seconds = static_cast<long long>(moment / kSecondNanos);
  at.nanos = static_cast<unsigned long long>(moment % kSecondNanos);
  return {at};
}

// An interval times or divided by a number, computed digit for digit and
// rounded half away from zero to its last unit (a month, a nanosecond);
// nothing past a leading field's digits (or for a division by zero, which
// the caller refuses first).
std::optional<TInterval> ScaledInterval(const TInterval& value, const TDecimal& by, bool divide) {
  TWide count = SignedOf(value);
  std::string digits;
  for (TWide rest = count < 0 ? -count : count; rest > 0; rest /= kFractionBase)
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % kFractionBase)));
  const TDecimal counted{count < 0, digits, {}};
  const std::optional<TDecimal> scaled = divide ? DividedDecimals(counted, by) : MultipliedDecimals(counted, by);
  if (!scaled) return std::nullopt;
  const TDecimal rounded = RoundedDecimal(*scaled, 0);
  // A count past the widest interval needs no more digits to be refused.
  if (rounded.Whole.size() > static_cast<size_t>(std::numeric_limits<TWide>::digits10) - 1) return std::nullopt;
  TWide result = 0;
  for (const char digit : rounded.Whole) result = result * kFractionBase + (digit - '0');
  return IntervalOf(rounded.Negative ? -result : result, value.yearMonth);
}

// STANDIN_INTERVAL_OF_<code>(text): the literal's kept text.
void IntervalOfLiteral(sqlite3_context* context, int, sqlite3_value** argv) { sqlite3_result_value(context, argv[0]); }

// STANDIN_INTERVAL_ARITH(sign, x, y, x's fields, y's fields).
void IntervalArithmetic(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
    return sqlite3_result_null(context);
  const std::string signText = TextOf(argv[0]);
  // A sign the rewrite never writes is named as no operator.
  const char sign = signText.size() == 1 ? signText.front() : '?';
  const TOperand x = OperandOf(argv[1]), y = OperandOf(argv[2]);
  const int xFields = sqlite3_value_int(argv[3]), yFields = sqlite3_value_int(argv[4]);
  // A form is refused by its types, a result past its range by its values.
  const auto refuse = [&](TFault fault) {
    if (fault == TFault::Overflow) return Refuse(context, kDatetimeOverflow + x.text + ' ' + sign + ' ' + y.text);
    Refuse(context, kIntervalArithmetic + KindText(x, xFields) + ' ' + sign + ' ' + KindText(y, yFields));
  };
  const auto moved = [&](const TDatetime& at, const TInterval& by, int fields, bool subtract) {
    const TMoved result = Moved(at, by, fields, subtract);
    if (result.fault != TFault::None) return refuse(result.fault);
    ResultText(context, DatetimeText(result.value));
  };
  const auto interval = [&](std::optional<TInterval> value) {
    if (!value) return refuse(TFault::Overflow);
    ResultText(context, KeptIntervalText(*value));
  };
  const bool intervals = x.kind == TOperand::Interval && y.kind == TOperand::Interval &&
                         x.interval.yearMonth == y.interval.yearMonth;
  switch (sign) {
    case '+':
      if (x.kind == TOperand::Datetime && y.kind == TOperand::Interval)
        return moved(x.datetime, y.interval, yFields, false);
      if (x.kind == TOperand::Interval && y.kind == TOperand::Datetime)
        return moved(y.datetime, x.interval, xFields, false);
      if (intervals) return interval(IntervalOf(SignedOf(x.interval) + SignedOf(y.interval), x.interval.yearMonth));
      break;
    case '-':
      if (x.kind == TOperand::Datetime && y.kind == TOperand::Interval) return moved(x.datetime, y.interval, yFields, true);
      if (intervals) return interval(IntervalOf(SignedOf(x.interval) - SignedOf(y.interval), x.interval.yearMonth));
      break;
    case '*':
    case '/': {
      const bool divide = sign == '/';
      const bool scaled = x.kind == TOperand::Interval && y.kind == TOperand::Number;
      if (!scaled && (divide || x.kind != TOperand::Number || y.kind != TOperand::Interval)) break;
      const TInterval& value = scaled ? x.interval : y.interval;
      const std::optional<TDecimal>& by = scaled ? y.number : x.number;
      if (!by) return refuse(TFault::WrongClass);
      if (divide && CompareDecimals(*by, TDecimal{}) == 0) return RefuseDivisionByZero(context);
      return interval(ScaledInterval(value, *by, divide));
    }
    default: break;
  }
  refuse(TFault::WrongClass);
}

// The qualifier of a function's code (its name's), leading precision and
// fraction.
std::optional<TIntervalQualifier> QualifierOf(sqlite3_context* context, sqlite3_value** argv) {
  std::optional<TIntervalQualifier> qualifier =
      IntervalFieldsOfCode(static_cast<int>(reinterpret_cast<intptr_t>(sqlite3_user_data(context))));
  const int leading = sqlite3_value_int(argv[0]), fraction = sqlite3_value_int(argv[1]);
  if (!qualifier || leading < 1 || leading > kMostIntervalLeading || fraction < 0 || fraction > kMostIntervalFraction)
    return std::nullopt;
  qualifier->leading = leading;
  qualifier->fraction = fraction;
  return qualifier;
}

// STANDIN_INTERVAL_CAST_<code>(value, leading, fraction): a string of the
// qualifier's fields or a kept interval, or a number of a single field's.
void IntervalCast(sqlite3_context* context, int, sqlite3_value** argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) return sqlite3_result_null(context);
  const std::optional<TIntervalQualifier> qualifier = QualifierOf(context, argv + 1);
  std::string written = TextOf(argv[0]);
  if (type == SQLITE_FLOAT) {
    char text[kNumberTextRoom];
    std::snprintf(text, sizeof text, "%.*g", kDoubleDigits, sqlite3_value_double(argv[0]));
    written = text;
  }
  const TColumnInterval read = type == SQLITE_BLOB || !qualifier
                                   ? TColumnInterval{std::nullopt, TIntervalFault::NotInterval}
                                   : ColumnInterval(written, *qualifier);
  if (read.text) return ResultText(context, *read.text);
  Refuse(context, (read.fault == TIntervalFault::Overflow ? kIntervalCastOverflow : kNotAnInterval) + written);
}

// "(x - y) <fields>": an interval between two values as a refusal names it.
std::string DifferenceForm(const std::string& x, const std::string& y, const std::optional<TIntervalQualifier>& qualifier) {
  std::string form = "(";
  form.append(x).append(" - ").append(y).append(") ");
  if (qualifier) form.append(IntervalFieldsText(*qualifier));
  return form;
}

// The refusal of a difference past its qualifier's leading precision: the
// form as written, and before it the form of the least leading precision
// that holds the value, where one does ("(D2 - D1) DAY(3)"); the values
// where the form written is not known.
std::string DifferenceOverflow(const std::string& written, const TInterval& value, TIntervalQualifier qualifier) {
  const std::vector<Token> t = Tokens(written);
  if (t.empty() || !IsMarkToken(t.front(), '(')) return kDatetimeOverflow + written;
  // Past the operands' ")", before the qualifier.
  const size_t past = ClosingToken(t, 0);
  if (past >= t.size()) return kDatetimeOverflow + written;
  do {
    ++qualifier.leading;
  } while (qualifier.leading <= kMostIntervalLeading && !FittedInterval(value, qualifier).value);
  if (qualifier.leading > kMostIntervalLeading) return kDatetimeOverflow + written;
  std::string refusal = kDatetimeOverflow;
  const std::string form = written.substr(0, t[past - 1].end) + ' ' + IntervalQualifierText(qualifier);
  refusal.insert(refusal.rfind(kOverflowSeparator), kWiderHead + form + kWiderTail);
  return refusal + written;
}

// STANDIN_DATETIME_DIFFERENCE_<code>(x, y, leading, fraction[, written]):
// the months from y to x, whole ones only, for a year-month qualifier; the
// time between them for a day-time one; rounded to the qualifier's last
// field.
void DatetimeDifference(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(context);
  const TOperand x = OperandOf(argv[0]), y = OperandOf(argv[1]);
  const std::optional<TIntervalQualifier> qualifier = QualifierOf(context, argv + 2);
  const bool times = x.kind == TOperand::Datetime && y.kind == TOperand::Datetime &&
                     (x.datetime.kind == TDatetimeKind::Time) == (y.datetime.kind == TDatetimeKind::Time);
  const bool yearMonth = qualifier && qualifier->first <= TIntervalField::Month;
  if (!times || !qualifier || (yearMonth && x.datetime.kind == TDatetimeKind::Time))
    return Refuse(context, kIntervalArithmetic + DifferenceForm(KindText(x, 0), KindText(y, 0), qualifier));
  const auto moment = [](const TDatetime& at) {
    return (TWide(at.days) * kDaySeconds + at.seconds) * kSecondNanos + TWide(at.nanos);
  };
  TWide count = moment(x.datetime) - moment(y.datetime);
  if (yearMonth) {
    const TCalendarDay a = CalendarDay(x.datetime.days), b = CalendarDay(y.datetime.days);
    TWide months = TWide(a.year - b.year) * kYearMonths + (a.month - b.month);
    // A month not yet complete does not count.
    const TWide within = (TWide(a.day) * kDaySeconds + x.datetime.seconds) * kSecondNanos + x.datetime.nanos -
                         ((TWide(b.day) * kDaySeconds + y.datetime.seconds) * kSecondNanos + y.datetime.nanos);
    if (months > 0 && within < 0) --months;
    if (months < 0 && within > 0) ++months;
    count = months;
  }
  const std::optional<TInterval> value = IntervalOf(count, yearMonth);
  const TIntervalRead fitted = value ? FittedInterval(*value, *qualifier) : TIntervalRead{};
  if (!fitted.value && value && argc == kDifferenceArguments)
    return Refuse(context, DifferenceOverflow(TextOf(argv[kDifferenceArguments - 1]), *value, *qualifier));
  if (!fitted.value) return Refuse(context, kDatetimeOverflow + DifferenceForm(x.text, y.text, qualifier));
  ResultText(context, KeptIntervalText(*fitted.value));
}

// SUM and AVG of intervals as aggregates: the count
// of months or nanoseconds of the rows' intervals, all of one class.
// SQLite's aggregate memory is aligned for 64 bits: the 128-bit sum is
// kept as its bytes.
struct TIntervalTotal {
  unsigned char sum[sizeof(TWide)];
  long long count;
  bool yearMonth;
};

TWide SumOf(const TIntervalTotal& total) {
  TWide sum;
  std::memcpy(&sum, total.sum, sizeof sum);
  return sum;
}

void IntervalTotalStep(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  auto* total = static_cast<TIntervalTotal*>(sqlite3_aggregate_context(context, sizeof(TIntervalTotal)));
  if (!total) return sqlite3_result_error_nomem(context);
  const std::optional<TInterval> value =
      sqlite3_value_type(argv[0]) == SQLITE_TEXT ? ReadKeptInterval(TextOf(argv[0])) : std::nullopt;
  if (!value || (total->count != 0 && value->yearMonth != total->yearMonth))
    return Refuse(context, kNotAnInterval + TextOf(argv[0]));
  total->yearMonth = value->yearMonth;
  const TWide sum = SumOf(*total) + SignedOf(*value);
  std::memcpy(total->sum, &sum, sizeof sum);
  ++total->count;
}

// The total's SUM, or its AVG rounded half away from zero to the last
// unit; NULL over no rows.
template <bool kAverage>
void IntervalTotalValue(sqlite3_context* context) {
  const auto* total = static_cast<TIntervalTotal*>(sqlite3_aggregate_context(context, 0));
  if (!total || total->count == 0) return sqlite3_result_null(context);
  TWide value = SumOf(*total);
  if (kAverage) {
    const TWide magnitude = value < 0 ? -value : value;
    const TWide rounded = (2 * magnitude + total->count) / (2 * TWide(total->count));
    value = value < 0 ? -rounded : rounded;
  }
  const std::optional<TInterval> interval = IntervalOf(value, total->yearMonth);
  if (!interval) return Refuse(context, std::string(kDatetimeOverflow) + (kAverage ? "AVG" : "SUM"));
  ResultText(context, KeptIntervalText(*interval));
}

}  // namespace

bool IntervalMoves(TDatetimeKind kind, int fields) {
  const std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(fields);
  if (!qualifier) return true;
  if (qualifier->first <= TIntervalField::Month) return kind != TDatetimeKind::Time;
  if (kind == TDatetimeKind::Date) return qualifier->last == TIntervalField::Day;
  return kind != TDatetimeKind::Time || qualifier->first >= TIntervalField::Hour;
}

void RegisterIntervalArithmetic(sqlite3* db) {
  struct TFunction {
    const char* name;
    int arguments;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
  };
  const TFunction qualified[] = {{kIntervalOfFunction, kOfArguments, IntervalOfLiteral},
                                 {kIntervalCastFunction, kCastArguments, IntervalCast},
                                 {kDatetimeDifferenceFunction, kDifferenceArguments, DatetimeDifference},
                                 {kDatetimeDifferenceFunction, kUnwrittenDifferenceArguments, DatetimeDifference}};
  for (int code = 1; code <= kLastIntervalCode; ++code)
    for (const TFunction& f : qualified) {
      const std::string name = IntervalFunction(f.name, *IntervalFieldsOfCode(code));
      sqlite3_create_function_v2(db, name.c_str(), f.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 reinterpret_cast<void*>(static_cast<intptr_t>(code)), f.function, nullptr, nullptr,
                                 nullptr);
    }
  using TValue = void (*)(sqlite3_context*);
  const std::pair<const char*, TValue> totals[] = {{kIntervalSumFunction, IntervalTotalValue<false>},
                                                   {kIntervalAverageFunction, IntervalTotalValue<true>}};
  for (const auto& [name, value] : totals)
    sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, IntervalTotalStep,
                               value, nullptr);
  sqlite3_create_function_v2(db, kIntervalArithmeticFunction, kIntervalArithmeticArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                             nullptr, IntervalArithmetic, nullptr, nullptr, nullptr);
}

}  // namespace symfoware
