/*
 * Reads and writes the text form of dates, times and timestamps, holding each value as a count of
 * days from 0001-01-01 (day 0), the seconds of the day and nanoseconds. ReadDatetime chooses the
 * kind from the text's shape and parses it through DatePart and TimePart, which advance one shared
 * position and refuse any field that is out of range. DatetimeText writes a value back in one
 * canonical form. DayNumber and CalendarDay convert between calendar days and the count using
 * March-based years within 400-year eras. ColumnDatetimeText and IsColumnDatetime apply the
 * reading to a column's value of an expected kind.
 */
#include "standin/symfoware/values/datetimes.h"

#include <algorithm>
#include <array>

#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

constexpr int kDecimalBase = 10;
constexpr size_t kYearDigits = 4;
constexpr size_t kFieldDigits = 2;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kLastSecond = 59;
constexpr size_t kMostFractionDigits = 9;
constexpr int kFebruary = 2;
constexpr long long kSecondsPerMinute = 60;
constexpr long long kSecondsPerHour = 3600;
constexpr unsigned long long kNanosPerSecond = 1'000'000'000;
// A common year's months; DaysInMonth adds February's leap day.
constexpr std::array<int, kMonthsInYear> kDaysInMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The Gregorian calendar's leap years: every fourth, but of the centuries
// only every fourth.
constexpr int kLeapEvery = 4;
constexpr int kCentury = 100;
constexpr int kLeapCentury = 400;
// The days of four centuries, and of a year of 365.
constexpr long long kDaysPerEra = 146097;
constexpr long long kDaysPerYear = 365;
constexpr long long kDaysPerLeapCycle = kDaysPerYear * 4;
// Four years without their leap day, and a century with its 24 leap days; CalendarDay subtracts
// these to recover the year within the era.
constexpr long long kDaysPerCentury = kDaysPerYear * 100 + 24;
// Days counted from a year that starts in March (so February's leap day
// ends it): the month of such a year a day falls in, by the rule 153 days
// in five months.
constexpr long long kMonthSpan = 153;
constexpr long long kMonthSpans = 5;
// With these offsets, March becomes month 0 through December 9, and January and February become 10
// and 11.
constexpr int kMarchOffset = 3;
constexpr int kMarchBased = 9;
// 0001-01-01 in days of March-based years from year 0: day 306 of year 0.
constexpr long long kFirstDay = 306;

// The number `count` digits of `text` from `at` give, moving past them.
std::optional<int> Digits(std::string_view text, size_t& at, size_t count) {
  // Exactly `count` digits are needed: text that ends early, or a byte that is not a digit, gives
  // nothing.
  int value = 0;
  for (const size_t end = at + count; at < end; ++at) {
    if (at >= text.size() || !IsDigitByte(text[at])) return std::nullopt;
    value = value * kDecimalBase + (text[at] - '0');
  }
  return value;
}

// The position moves on even when the mark does not match; every caller gives up on a false
// result.
bool Mark(std::string_view text, size_t& at, char mark) { return at < text.size() && text[at++] == mark; }

bool Within(const std::optional<int>& value, int first, int last) { return value && *value >= first && *value <= last; }

// "yyyy-mm-dd" into `value`'s day.
bool DatePart(std::string_view text, size_t& at, TDatetime& value) {
  const std::optional<int> year = Digits(text, at, kYearDigits);
  if (!Within(year, kFirstYear, kLastYear) || !Mark(text, at, '-')) return false;
  const std::optional<int> month = Digits(text, at, kFieldDigits);
  if (!Within(month, 1, kMonthsInYear) || !Mark(text, at, '-')) return false;
  const std::optional<int> day = Digits(text, at, kFieldDigits);
  // The day's bound follows from the year: 2024-02-29 is read, 2023-02-29 is refused.
  if (!Within(day, 1, DaysInMonth(*year, *month))) return false;
  value.days = DayNumber({*year, *month, *day});
  return true;
}

// "hh:mm", then ":ss" and a fraction, each if present, to the end.
bool TimePart(std::string_view text, size_t& at, TDatetime& value) {
  const std::optional<int> hour = Digits(text, at, kFieldDigits);
  if (!Within(hour, 0, kLastHour) || !Mark(text, at, ':')) return false;
  const std::optional<int> minute = Digits(text, at, kFieldDigits);
  if (!Within(minute, 0, kLastMinute)) return false;
  int second = 0;
  // Seconds are optional, and a fraction may follow only seconds.
  if (at < text.size() && text[at] == ':') {
    ++at;
    const std::optional<int> seconds = Digits(text, at, kFieldDigits);
    if (!Within(seconds, 0, kLastSecond)) return false;
    second = *seconds;
    if (at < text.size() && text[at] == '.') {
      const size_t first = ++at;
      while (at < text.size() && IsDigitByte(text[at])) ++at;
      if (at == first) return false;
      // Digits past nanoseconds are read as written and kept no further.
      const size_t digits = std::min<size_t>(at - first, kMostFractionDigits);
      for (size_t digit = 0; digit < kMostFractionDigits; ++digit)
        value.nanos = value.nanos * kDecimalBase +
                      (digit < digits ? static_cast<unsigned long long>(text[first + digit] - '0') : 0);
    }
  }
  // For example, 13:05:07 gives 46800 + 300 + 7 = 47107 seconds.
  value.seconds = *hour * kSecondsPerHour + *minute * kSecondsPerMinute + second;
  // Any text left after the time makes the read fail.
  return at == text.size();
}

std::string Padded(long long n, size_t digits) {
  std::string text = std::to_string(n);
  // Zeros are added on the left up to `digits`; a longer number is never cut.
  return std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
}

}  // namespace

int DaysInMonth(int year, int month) {
  // For example, 2000 is a leap year but 1900 is not.
  const bool leap = year % kLeapEvery == 0 && (year % kCentury != 0 || year % kLeapCentury == 0);
  return kDaysInMonth[static_cast<size_t>(month - 1)] + (month == kFebruary && leap ? 1 : 0);
}

long long DayNumber(const TCalendarDay& day) {
  // January and February count in the previous March-based year, so the leap day falls at that
  // year's end.
  const long long year = day.year - (day.month <= 2 ? 1 : 0);
  const long long era = year / kLeapCentury;
  const long long yearOfEra = year - era * kLeapCentury;
  // For example, March gives (0 + 2) / 5 = 0 and April gives (153 + 2) / 5 = 31, so April 1 is day
  // 31 of the year.
  const long long dayOfYear =
      (kMonthSpan * (day.month > 2 ? day.month - kMarchOffset : day.month + kMarchBased) + 2) / kMonthSpans + day.day - 1;
  // Adds the leap days of the era's earlier years, one every fourth year minus one per century.
  const long long dayOfEra = yearOfEra * kDaysPerYear + yearOfEra / kLeapEvery - yearOfEra / kCentury + dayOfYear;
  // 0001-01-01 is year 0 of era 0 at day 306 of the era, so it becomes day 0.
  return era * kDaysPerEra + dayOfEra - kFirstDay;
}

TCalendarDay CalendarDay(long long days) {
  const long long z = days + kFirstDay;
  const long long era = z / kDaysPerEra;
  const long long dayOfEra = z - era * kDaysPerEra;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / kDaysPerLeapCycle + dayOfEra / kDaysPerCentury - dayOfEra / (kDaysPerEra - 1)) / kDaysPerYear;
  const long long dayOfYear = dayOfEra - (kDaysPerYear * yearOfEra + yearOfEra / kLeapEvery - yearOfEra / kCentury);
  const long long marchMonth = (kMonthSpans * dayOfYear + 2) / kMonthSpan;
  const int day = static_cast<int>(dayOfYear - (kMonthSpan * marchMonth + 2) / kMonthSpans + 1);
  // Months 0 to 9 of the March-based year are March to December; 10 and 11 are January and
  // February.
  const int month = static_cast<int>(marchMonth < kMarchBased + 1 ? marchMonth + kMarchOffset : marchMonth - kMarchBased);
  // For example, day 0 gives year of era 0 and day of year 306, so month 10 and day 1, and January
  // moves the year up by one: 0001-01-01.
  const int year = static_cast<int>(yearOfEra + era * kLeapCentury + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

std::optional<TDatetime> ReadDatetime(std::string_view text) {
  TDatetime value;
  size_t at = 0;
  // A colon as the third character marks a bare time such as 12:30; anything else has to start
  // with a date.
  if (text.size() > kFieldDigits && text[kFieldDigits] == ':') {
    value.kind = TDatetimeKind::Time;
    return TimePart(text, at, value) ? std::optional(value) : std::nullopt;
  }
  if (!DatePart(text, at, value)) return std::nullopt;
  if (at == text.size()) return value;
  // A timestamp is read with either a space or a T before its time, but it is always written with
  // a space.
  if (text[at] != ' ' && text[at] != 'T') return std::nullopt;
  ++at;
  value.kind = TDatetimeKind::Timestamp;
  return TimePart(text, at, value) ? std::optional(value) : std::nullopt;
}

std::string DatetimeText(const TDatetime& value) {
  std::string text;
  if (value.kind != TDatetimeKind::Time) {
    const TCalendarDay day = CalendarDay(value.days);
    text = Padded(day.year, kYearDigits) + '-' + Padded(day.month, kFieldDigits) + '-' + Padded(day.day, kFieldDigits);
    if (value.kind == TDatetimeKind::Date) return text;
    text += ' ';
  }
  text += Padded(value.seconds / kSecondsPerHour, kFieldDigits) + ':' +
          Padded(value.seconds % kSecondsPerHour / kSecondsPerMinute, kFieldDigits) + ':' +
          Padded(value.seconds % kSecondsPerMinute, kFieldDigits);
  if (value.nanos == 0) return text;
  // Adding a second in nanoseconds gives a leading 1 with nine digits after it: 500000000 becomes
  // "1500000000", then "500000000", then "5" once trailing zeros are dropped. Seconds are always
  // written out.
  std::string fraction = std::to_string(value.nanos + kNanosPerSecond).substr(1);
  while (fraction.back() == '0') fraction.pop_back();
  return text + '.' + fraction;
}

std::optional<std::string> ColumnDatetimeText(std::string_view text, TDatetimeKind kind) {
  const std::optional<TDatetime> value = ReadDatetime(text);
  // The kind must match exactly, so timestamp text is refused where a date is expected.
  if (!value || value->kind != kind) return std::nullopt;
  return DatetimeText(*value);
}

bool IsColumnDatetime(std::string_view text, TDatetimeKind kind) {
  const std::optional<TDatetime> value = ReadDatetime(text);
  return value && value->kind == kind;
}

}  // namespace symfoware
