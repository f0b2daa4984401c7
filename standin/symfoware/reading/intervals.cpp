/*
 * Reads and writes interval values. Every value becomes a sign and one magnitude: months for the
 * year-month class, or seconds plus nanoseconds for the day-time class. ReadIntervalString builds
 * that magnitude by multiplying each field's digits by its unit in kFields. KeptIntervalText
 * writes the magnitude back in one form per class, and ReadKeptInterval reads that form again, so
 * values of one class compare by magnitude whatever qualifier they came with. FittedInterval
 * rounds a value to a column's qualifier, and the code helpers map qualifiers to the catalogue
 * numbers 1 to 13 and to function names.
 */
#include "standin/symfoware/reading/intervals.h"

#include <array>
#include <cstddef>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

// What each field is: its word, the mark before it when another field
// comes first, its size in the class's unit (months or seconds), the
// largest value it takes when it does not lead, and its class.
struct TFieldRule {
  const char* word;
  char before;
  unsigned long long unit;
  unsigned long long largest;
  bool yearMonth;
};
constexpr unsigned long long kMonthsPerYear = 12;
constexpr unsigned long long kSecondsPerMinute = 60;
constexpr unsigned long long kSecondsPerHour = 3600;
constexpr unsigned long long kSecondsPerDay = 86400;
constexpr unsigned long long kHoursPerDay = 24;
// Rule indexes this table by the enum's value, so its rows must stay in TIntervalField's order.
// YEAR and DAY have largest 0 because, in a qualifier ReadIntervalString accepts, they always
// lead.
constexpr std::array<TFieldRule, 6> kFields = {{
    {"YEAR", ' ', kMonthsPerYear, 0, true},
    {"MONTH", '-', 1, kMonthsPerYear - 1, true},
    {"DAY", ' ', kSecondsPerDay, 0, false},
    {"HOUR", ' ', kSecondsPerHour, kHoursPerDay - 1, false},
    {"MINUTE", ':', kSecondsPerMinute, kSecondsPerMinute - 1, false},
    {"SECOND", ':', 1, kSecondsPerMinute - 1, false},
}};

// The ranges a server takes, numbered on from the single fields.
struct TRange {
  TIntervalField first, last;
  int code;
};
constexpr std::array<TRange, 7> kRanges = {{
    {TIntervalField::Year, TIntervalField::Month, 7},
    {TIntervalField::Day, TIntervalField::Hour, 8},
    {TIntervalField::Day, TIntervalField::Minute, 9},
    {TIntervalField::Day, TIntervalField::Second, 10},
    {TIntervalField::Hour, TIntervalField::Minute, 11},
    {TIntervalField::Hour, TIntervalField::Second, 12},
    {TIntervalField::Minute, TIntervalField::Second, 13},
}};

constexpr unsigned long long kNanosPerSecond = 1'000'000'000;
constexpr int kDecimalBase = 10;
// A field's digits past the leading one: one or two.
constexpr size_t kMostFieldDigits = 2;
// A leading field of more digits than this is past every precision, read
// no further than it fits in a number.
constexpr size_t kMostLeadingDigits = 18;

const TFieldRule& Rule(TIntervalField field) { return kFields[static_cast<size_t>(field)]; }

unsigned long long PowerOfTen(int exponent) {
  unsigned long long power = 1;
  for (int i = 0; i < exponent; ++i) power *= kDecimalBase;
  return power;
}

void Normalize(TInterval& value) {
  // Zero carries no sign, so "-0" reads as 0, prints without a minus and compares equal to 0.
  if (value.whole == 0 && value.nanos == 0) value.negative = false;
}

std::string TwoDigits(unsigned long long n) {
  // Only right for values below 100, which hours, minutes, seconds and months are here.
  return std::string(1, static_cast<char>('0' + n / kDecimalBase)) + static_cast<char>('0' + n % kDecimalBase);
}

}  // namespace

std::optional<TIntervalField> IntervalFieldNamed(std::string_view word) {
  for (size_t i = 0; i < kFields.size(); ++i)
    if (platform::SameSqlWord(word, kFields[i].word)) return static_cast<TIntervalField>(i);
  return std::nullopt;
}

std::optional<int> IntervalCode(TIntervalField first, TIntervalField last) {
  // YEAR gives 1 and SECOND gives 6; DAY TO SECOND finds 10 in kRanges; MONTH TO DAY finds
  // nothing.
  if (first == last) return static_cast<int>(first) + 1;
  for (const TRange& range : kRanges)
    if (range.first == first && range.last == last) return range.code;
  return std::nullopt;
}

std::optional<TIntervalQualifier> IntervalFieldsOfCode(int code) {
  if (code >= 1 && code <= static_cast<int>(kFields.size())) {
    const auto field = static_cast<TIntervalField>(code - 1);
    return TIntervalQualifier{field, field};
  }
  for (const TRange& range : kRanges)
    if (range.code == code) return TIntervalQualifier{range.first, range.last};
  return std::nullopt;
}

std::string IntervalFunction(const char* function, const TIntervalQualifier& qualifier) {
  // A pair with no code gives a name ending in "_0"; DAY TO SECOND gives STANDIN_INTERVAL_CAST_10.
  return std::string(function) + '_' + std::to_string(IntervalCode(qualifier.first, qualifier.last).value_or(0));
}

std::string QualifierArguments(const TIntervalQualifier& qualifier) {
  return std::to_string(qualifier.leading) + ", " + std::to_string(qualifier.fraction);
}

std::string IntervalFieldsText(const TIntervalQualifier& qualifier) {
  std::string text = Rule(qualifier.first).word;
  if (qualifier.last != qualifier.first) text += std::string(" TO ") + Rule(qualifier.last).word;
  return text;
}

std::string IntervalQualifierText(const TIntervalQualifier& qualifier) {
  const bool fraction = qualifier.last == TIntervalField::Second && qualifier.fraction != kDefaultIntervalFraction;
  const std::string digits = fraction ? std::to_string(qualifier.fraction) : std::string();
  std::string text = std::string(Rule(qualifier.first).word) + '(' + std::to_string(qualifier.leading);
  if (qualifier.last == qualifier.first) return text + (fraction ? ", " + digits : std::string()) + ')';
  return text + ") TO " + Rule(qualifier.last).word + (fraction ? '(' + digits + ')' : std::string());
}

TIntervalRead ReadIntervalString(std::string_view text, const TIntervalQualifier& qualifier) {
  const TIntervalRead notInterval{std::nullopt, TIntervalFault::NotInterval};
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  TInterval value;
  value.yearMonth = Rule(qualifier.first).yearMonth;
  // A qualifier that mixes the two classes or runs backwards, such as SECOND TO DAY, reads
  // nothing.
  if (value.yearMonth != Rule(qualifier.last).yearMonth || qualifier.last < qualifier.first) return notInterval;
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) value.negative = text[at++] == '-';
  bool overflow = false;
  for (auto field = static_cast<size_t>(qualifier.first); field <= static_cast<size_t>(qualifier.last); ++field) {
    const TFieldRule& rule = kFields[field];
    const bool leading = field == static_cast<size_t>(qualifier.first);
    // Each following field needs the separator kFields gives it: "1-2" for YEAR TO MONTH, "3
    // 04:05:06" for DAY TO SECOND.
    if (!leading && (at >= text.size() || text[at++] != rule.before)) return notInterval;
    const size_t begin = at;
    while (at < text.size() && IsDigitByte(text[at])) ++at;
    size_t digits = at - begin;
    if (digits == 0 || (!leading && digits > kMostFieldDigits)) return notInterval;
    // Leading zeros are skipped, keeping one digit, so a precision counts significant digits only:
    // "007" fits DAY(1).
    size_t significant = begin;
    while (significant + 1 < at && text[significant] == '0') ++significant;
    digits = at - significant;
    // An overflowing leading field is only noted and reading goes on, so a text that is malformed
    // further on is still NotInterval, not Overflow. The 18-digit cap keeps n within unsigned long
    // long.
    if (leading && (digits > kMostLeadingDigits || digits > static_cast<size_t>(qualifier.leading))) {
      overflow = true;
      continue;
    }
    unsigned long long n = 0;
    for (size_t i = significant; i < at; ++i) n = n * kDecimalBase + static_cast<unsigned long long>(text[i] - '0');
    // A following field past its largest is no value, for example "1-12" of YEAR TO MONTH.
    if (!leading && n > rule.largest) return notInterval;
    // For "3 04:05:06": 3·86400 + 4·3600 + 5·60 + 6 = 273906 seconds.
    value.whole += n * rule.unit;
  }
  if (qualifier.last == TIntervalField::Second && at < text.size() && text[at] == '.') {
    const size_t begin = ++at;
    while (at < text.size() && IsDigitByte(text[at])) ++at;
    if (at == begin || at - begin > static_cast<size_t>(kMostIntervalFraction)) return notInterval;
    // Up to nine digits, padded on the right to nanoseconds, so ".5" gives 500000000. The
    // qualifier's own fraction digits are not checked here.
    for (size_t i = begin; i < begin + kMostIntervalFraction; ++i)
      value.nanos = value.nanos * kDecimalBase + (i < at ? static_cast<unsigned long long>(text[i] - '0') : 0);
  }
  if (at != text.size()) return notInterval;
  if (overflow) return {std::nullopt, TIntervalFault::Overflow};
  Normalize(value);
  return {value, TIntervalFault::None};
}

std::optional<TInterval> ReadKeptInterval(std::string_view text) {
  // The kept day-time form always has a space, so a space or colon marks that class. The widest
  // precisions are used, so a day count of more than nine digits reads nothing.
  const bool dayTime = text.find_first_of(" :") != std::string_view::npos;
  const TIntervalQualifier kept =
      dayTime ? TIntervalQualifier{TIntervalField::Day, TIntervalField::Second, kMostIntervalLeading,
                                   kMostIntervalFraction}
              : TIntervalQualifier{TIntervalField::Year, TIntervalField::Month, kMostIntervalLeading, 0};
  return ReadIntervalString(text, kept).value;
}

std::string KeptIntervalText(const TInterval& value) {
  std::string text = value.negative ? "-" : "";
  // 14 months gives "1-02".
  if (value.yearMonth) return text + std::to_string(value.whole / kMonthsPerYear) + '-' + TwoDigits(value.whole % kMonthsPerYear);
  text += std::to_string(value.whole / kSecondsPerDay) + ' ' + TwoDigits(value.whole % kSecondsPerDay / kSecondsPerHour) +
          ':' + TwoDigits(value.whole % kSecondsPerHour / kSecondsPerMinute) + ':' +
          TwoDigits(value.whole % kSecondsPerMinute);
  if (value.nanos == 0) return text;
  // Adding one second zero-pads the nanoseconds to nine digits; the leading '1' is then cut. So
  // 500000000 becomes "1500000000", then "500000000", then "5" once trailing zeros go.
  std::string fraction = std::to_string(value.nanos + kNanosPerSecond).substr(1);
  while (fraction.back() == '0') fraction.pop_back();
  return text + '.' + fraction;
}

TIntervalRead FittedInterval(TInterval value, const TIntervalQualifier& qualifier) {
  if (value.yearMonth != Rule(qualifier.first).yearMonth) return {std::nullopt, TIntervalFault::NotInterval};
  if (qualifier.last == TIntervalField::Second) {
    // With 2 fraction digits the step is 10^7, so 125000000 nanoseconds leaves a rest of 5000000,
    // which is half a step, and rounds up to 130000000. With 0 digits, 999999999 rounds to a full
    // second, which carries into whole.
    const unsigned long long step = PowerOfTen(kMostIntervalFraction - qualifier.fraction);
    const unsigned long long rest = value.nanos % step;
    value.nanos -= rest;
    if (rest * 2 >= step) value.nanos += step;
    if (value.nanos >= kNanosPerSecond) {
      value.nanos -= kNanosPerSecond;
      ++value.whole;
    }
  } else {
    // Whole units of the last field; the seconds' fraction counts to the rest.
    const unsigned long long unit = Rule(qualifier.last).unit;
    const unsigned long long rest = value.whole % unit;
    value.whole -= rest;
    // Day-time rounding also weighs the nanoseconds: with HOUR last (unit 3600), 1799.9 seconds
    // left over rounds down and 1800 rounds up.
    const bool up = value.yearMonth ? rest * 2 >= unit : rest * kNanosPerSecond + value.nanos >= unit * kNanosPerSecond / 2;
    if (up) value.whole += unit;
    value.nanos = 0;
  }
  // This is checked after rounding: for DAY(2), 99 days 12:00:00 fitted to DAY becomes 100 days,
  // and 100 ≥ 10^2, so it is refused.
  if (value.whole / Rule(qualifier.first).unit >= PowerOfTen(qualifier.leading))
    return {std::nullopt, TIntervalFault::Overflow};
  Normalize(value);
  return {value, TIntervalFault::None};
}

TInterval NegatedInterval(TInterval value) {
  value.negative = !value.negative;
  Normalize(value);
  return value;
}

int CompareIntervals(const TInterval& a, const TInterval& b) {
  // Any negative value sorts below any other. This depends on zero having its sign cleared.
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int magnitude = 0;
  if (a.whole != b.whole)
    magnitude = a.whole < b.whole ? -1 : 1;
  else if (a.nanos != b.nanos)
    magnitude = a.nanos < b.nanos ? -1 : 1;
  // Between two negatives, the larger magnitude is the smaller value. The classes are not checked.
  return a.negative ? -magnitude : magnitude;
}

}  // namespace symfoware
