// Dates, times and timestamps as the stand-in keeps them: the texts the
// program writes ("yyyy-mm-dd", "hh:mm[:ss[.f]]", a date and a time joined
// by a blank or a "T"), read into a day of the calendar (years 1 to 9999,
// as the server's) and a time of the clock, and written back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace symfoware {

enum class TDatetimeKind { Date, Time, Timestamp };

inline constexpr int kFirstYear = 1;
inline constexpr int kLastYear = 9999;
inline constexpr int kMonthsInYear = 12;

struct TDatetime {
  TDatetimeKind kind = TDatetimeKind::Date;
  long long days = 0;             // since 0001-01-01; none in a time
  long long seconds = 0;          // of the day
  unsigned long long nanos = 0;   // of the second
};

struct TCalendarDay {
  int year, month, day;
};

// The value a text writes; nothing for a text that is none, or a day not
// on the calendar, or a time not on the clock.
std::optional<TDatetime> ReadDatetime(std::string_view text);
// "yyyy-mm-dd", "hh:mm:ss[.f]" or both joined by a blank, the fraction
// without its trailing zeros: the one text of each value, so that equal
// values are equal texts and the texts order as the values.
std::string DatetimeText(const TDatetime& value);
// The text a column of `kind` keeps of a value written into it as text:
// a value of the column's own type (a date is no timestamp, nor a
// timestamp a date), in its one text; nothing for any other text.
std::optional<std::string> ColumnDatetimeText(std::string_view text, TDatetimeKind kind);
// Whether a column of `kind` keeps such a text: ColumnDatetimeText gives
// one, without writing it.
bool IsColumnDatetime(std::string_view text, TDatetimeKind kind);

int DaysInMonth(int year, int month);
long long DayNumber(const TCalendarDay& day);
TCalendarDay CalendarDay(long long days);

}  // namespace symfoware
