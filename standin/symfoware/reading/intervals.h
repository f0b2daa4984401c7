// Interval values as the server reads them: the fields of an interval
// qualifier (YEAR, MONTH, DAY, HOUR, MINUTE, SECOND and the ranges YEAR TO
// MONTH, DAY TO HOUR ... MINUTE TO SECOND) with their leading and
// fractional seconds precisions, the strings of an interval literal or of
// a value given as text, and the one form the stand-in keeps every
// interval in. A year-month interval is kept as "[-]Y-MM", a day-time one
// as "[-]D HH:MM:SS[.f]" (the fraction without trailing zeros), whatever
// the qualifier it was written with: two intervals of a class compare by
// value across qualifiers, under the collation of intervalvalues.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace symfoware {

// An interval literal that writes no value of its qualifier, and one whose
// leading field has more digits than its precision; the literal follows.
inline constexpr char kBadIntervalLiteral[] = "JYP5017E 時間隔リテラルに誤りがあります: ";
inline constexpr char kIntervalLiteralOverflow[] = "JYP5016E 時間隔リテラルの先行フィールドが精度を超えています: ";
// Arithmetic with a date, time, timestamp or interval, or a CAST to an
// interval type, of a form a server does not take (a date plus a date, an
// interval of one class plus one of the other, a date moved by hours); the
// form follows.
inline constexpr char kIntervalArithmetic[] = "JYP9089E この日時または時間隔の演算と変換は指定できません: ";

// The stand-in's functions a statement's interval forms become, one for
// each qualifier's code, named by the code after a "_" (values taken out
// of a statement as parameters leave the name, so the class of an
// interval stays in sight): a literal beside an operator (its kept text),
// a CAST to an interval type (the value, the leading precision and the
// fraction digits), and the interval between two dates, times or
// timestamps "(x - y) <qualifier>" (x, y, the precision, the digits and
// the form as written).
// values/intervalarith.h computes them.
inline constexpr char kIntervalOfFunction[] = "STANDIN_INTERVAL_OF";
inline constexpr char kIntervalCastFunction[] = "STANDIN_INTERVAL_CAST";
inline constexpr char kDatetimeDifferenceFunction[] = "STANDIN_DATETIME_DIFFERENCE";
inline constexpr int kQualifierArguments = 2;
inline constexpr int kLastIntervalCode = 13;

enum class TIntervalField { Year, Month, Day, Hour, Minute, Second };

// The leading field's precision and the seconds' fraction digits when a
// qualifier names none, and the most each may be.
inline constexpr int kDefaultIntervalLeading = 2;
inline constexpr int kDefaultIntervalFraction = 6;
inline constexpr int kMostIntervalLeading = 9;
inline constexpr int kMostIntervalFraction = 9;

struct TIntervalQualifier {
  TIntervalField first = TIntervalField::Day;
  TIntervalField last = TIntervalField::Day;
  int leading = kDefaultIntervalLeading;
  int fraction = kDefaultIntervalFraction;
};

// The field a word names (any case); nothing for another word.
std::optional<TIntervalField> IntervalFieldNamed(std::string_view word);
// The catalogue's number of the fields (NUMERIC_RADIX, 1 to 13): a single
// field or one of the ranges a server takes; nothing for another pair.
std::optional<int> IntervalCode(TIntervalField first, TIntervalField last);
// The fields of a catalogue number; nothing for another number.
std::optional<TIntervalQualifier> IntervalFieldsOfCode(int code);
// The name of one of the functions above for the qualifier's fields, and
// the arguments of its precisions.
std::string IntervalFunction(const char* function, const TIntervalQualifier& qualifier);
std::string QualifierArguments(const TIntervalQualifier& qualifier);
// "DAY TO SECOND", "YEAR": the fields' words.
std::string IntervalFieldsText(const TIntervalQualifier& qualifier);
// The same with its leading precision, and its fraction digits where not
// the default: "DAY(3)", "HOUR(3) TO SECOND(2)", "SECOND(4, 2)".
std::string IntervalQualifierText(const TIntervalQualifier& qualifier);

struct TInterval {
  bool yearMonth = false;
  bool negative = false;
  unsigned long long whole = 0;  // months, or seconds
  unsigned long long nanos = 0;  // of a second, below one second
};

// Why a text is no value of a qualifier: not an interval of its fields at
// all, or one whose leading field has more digits than its precision.
enum class TIntervalFault { None, NotInterval, Overflow };

struct TIntervalRead {
  std::optional<TInterval> value;
  TIntervalFault fault = TIntervalFault::None;
};

// The value a string of the qualifier's fields writes ("1-2" of YEAR TO
// MONTH, "3 04:05:06.5" of DAY TO SECOND, "-1" of DAY), blanks around it
// and a sign in front allowed; its fraction is kept to nine digits.
TIntervalRead ReadIntervalString(std::string_view text, const TIntervalQualifier& qualifier);
// The value of a text in the kept form; nothing for another text.
std::optional<TInterval> ReadKeptInterval(std::string_view text);
// The kept form of a value.
std::string KeptIntervalText(const TInterval& value);
// The value as a column of the qualifier holds it: rounded, half away from
// zero, to its last field (to its fraction digits for SECOND), and refused
// when its leading field then needs more digits than the column's
// precision or it is of the other class.
TIntervalRead FittedInterval(TInterval value, const TIntervalQualifier& qualifier);
// The value with its sign turned (zero keeps none).
TInterval NegatedInterval(TInterval value);
// -1, 0 or 1 as `a` is less than, equal to or greater than `b`, both of
// one class.
int CompareIntervals(const TInterval& a, const TInterval& b);

}  // namespace symfoware
