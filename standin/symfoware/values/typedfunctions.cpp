#include "standin/symfoware/values/typedfunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/standardforms.h"
#include "standin/symfoware/values/datetimes.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/intervalarith.h"
#include "standin/symfoware/values/typing.h"

namespace symfoware {

namespace {

constexpr long long kMinuteSeconds = 60;
constexpr long long kHourSeconds = 60 * kMinuteSeconds;
constexpr long long kDaySeconds = 24 * kHourSeconds;
constexpr int kNanoDigits = 9;
constexpr int kLiteralArguments = 1;
constexpr int kExtractArguments = 2;
constexpr int kFewestSubstring = 2, kMostSubstring = 3;
constexpr int kFewestTrim = 2, kMostTrim = 3;

std::string ValueText(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string(text, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string();
}

void RefuseValue(sqlite3_context* context, const std::string& message) {
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

void AnswerText(sqlite3_context* context, const std::string& text) {
  sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

TKind KindOf(TDatetimeKind kind) {
  return kind == TDatetimeKind::Date ? TKind::Date : kind == TDatetimeKind::Time ? TKind::Time : TKind::Timestamp;
}

// The function's type, from the data it was registered with.
TKind KindAsked(sqlite3_context* context) {
  return static_cast<TKind>(reinterpret_cast<intptr_t>(sqlite3_user_data(context)));
}

// A date, time or timestamp a text writes; nothing for a number, a blob
// or a text that writes none.
std::optional<TDatetime> DatetimeOf(sqlite3_value* value) {
  if (sqlite3_value_type(value) != SQLITE_TEXT) return std::nullopt;
  return ReadDatetime(ValueText(value));
}

// STANDIN_DATETIME_OF_<type>('<text>'): the literal of its type, kept as
// a value of it is kept.
void DatetimeLiteral(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const TKind kind = KindAsked(context);
  const std::optional<TDatetime> value = DatetimeOf(argv[0]);
  if (!value || KindOf(value->kind) != kind)
    return RefuseValue(context, kBadDatetimeLiteral + TypeName(TTyped{kind}) + " '" + ValueText(argv[0]) + "'");
  AnswerText(context, DatetimeText(*value));
}

// STANDIN_DATETIME_CAST_<type>(value): a timestamp's date or time, a date
// at midnight, or a text of one of those types; a value of no such type
// refused.
void DatetimeCast(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const TKind kind = KindAsked(context);
  std::optional<TDatetime> value = DatetimeOf(argv[0]);
  if (!value || !CastTaken(TTyped{KindOf(value->kind)}, kind)) return RefuseValue(context, kNotADatetime + ValueText(argv[0]));
  if (kind == TKind::Date) {
    value->seconds = 0;
    value->nanos = 0;
    value->fractionDigits = 0;
  }
  if (kind == TKind::Time) value->days = 0;
  value->kind = kind == TKind::Date ? TDatetimeKind::Date : kind == TKind::Time ? TDatetimeKind::Time
                                                                                 : TDatetimeKind::Timestamp;
  AnswerText(context, DatetimeText(*value));
}

// How a literal of each type is written, for a refusal.
const char* LiteralForm(TKind kind) {
  return kind == TKind::Date   ? "DATE 'YYYY-MM-DD'"
         : kind == TKind::Time ? "TIME 'hh:mm:ss'"
                               : "TIMESTAMP 'YYYY-MM-DD hh:mm:ss'";
}

// STANDIN_DATETIME_TEXT_<type>('<text>'): a string compared with a value
// of the type, read as a literal of the type; a text that holds no value
// of it refused, naming the literal to write.
void ComparedText(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const TKind kind = KindAsked(context);
  const std::optional<TDatetime> value = DatetimeOf(argv[0]);
  if (!value || KindOf(value->kind) != kind)
    return RefuseValue(context, std::string(kComparedText) + LiteralForm(kind) + kComparedTextTail + '\'' +
                                    ValueText(argv[0]) + '\'');
  AnswerText(context, DatetimeText(*value));
}

std::optional<TIntervalField> FieldOf(sqlite3_value* value) {
  return sqlite3_value_type(value) == SQLITE_TEXT ? IntervalFieldNamed(ValueText(value)) : std::nullopt;
}

// The seconds with their fraction, an integer where it has none.
void ResultSeconds(sqlite3_context* context, long long seconds, unsigned long long nanos, bool negative) {
  if (nanos == 0) return sqlite3_result_int64(context, negative ? -seconds : seconds);
  std::string fraction = std::to_string(nanos);
  fraction.insert(0, static_cast<size_t>(kNanoDigits) - fraction.size(), '0');
  const std::string written = (negative ? "-" : "") + std::to_string(seconds) + '.' + fraction;
  sqlite3_result_double(context, std::strtod(written.c_str(), nullptr));
}

// STANDIN_EXTRACT('<field>', value): the field of a date, time or
// timestamp; a value of no such type, or without the field, refused.
void Extract(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(context);
  const std::optional<TIntervalField> field = FieldOf(argv[0]);
  const std::optional<TDatetime> value = DatetimeOf(argv[1]);
  if (!value) return RefuseValue(context, kNotADatetime + ValueText(argv[1]));
  if (!field || !ExtractTaken(*field, TTyped{KindOf(value->kind)}))
    return RefuseValue(context, kNotExtractable + ValueText(argv[0]));
  const TCalendarDay day = CalendarDay(value->days);
  switch (*field) {
    case TIntervalField::Year: return sqlite3_result_int(context, day.year);
    case TIntervalField::Month: return sqlite3_result_int(context, day.month);
    case TIntervalField::Day: return sqlite3_result_int(context, day.day);
    case TIntervalField::Hour: return sqlite3_result_int64(context, value->seconds / kHourSeconds);
    case TIntervalField::Minute: return sqlite3_result_int64(context, value->seconds % kHourSeconds / kMinuteSeconds);
    case TIntervalField::Second:
      return ResultSeconds(context, value->seconds % kMinuteSeconds, value->nanos, false);
  }
}

// STANDIN_EXTRACT_INTERVAL('<field>', value): the field of an interval,
// with the interval's sign; a field of the other class refused.
void ExtractInterval(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(context);
  const std::optional<TIntervalField> field = FieldOf(argv[0]);
  const std::optional<TInterval> value =
      sqlite3_value_type(argv[1]) == SQLITE_TEXT ? ReadKeptInterval(ValueText(argv[1])) : std::nullopt;
  if (!value) return RefuseValue(context, kNotAnInterval + ValueText(argv[1]));
  const bool yearMonthField = field && *field <= TIntervalField::Month;
  if (!field || yearMonthField != value->yearMonth) return RefuseValue(context, kNotExtractable + ValueText(argv[0]));
  const long long sign = value->negative ? -1 : 1;
  const long long whole = static_cast<long long>(value->whole);
  switch (*field) {
    case TIntervalField::Year: return sqlite3_result_int64(context, sign * (whole / kMonthsInYear));
    case TIntervalField::Month: return sqlite3_result_int64(context, sign * (whole % kMonthsInYear));
    case TIntervalField::Day: return sqlite3_result_int64(context, sign * (whole / kDaySeconds));
    case TIntervalField::Hour: return sqlite3_result_int64(context, sign * (whole % kDaySeconds / kHourSeconds));
    case TIntervalField::Minute:
      return sqlite3_result_int64(context, sign * (whole % kHourSeconds / kMinuteSeconds));
    case TIntervalField::Second:
      return ResultSeconds(context, whole % kMinuteSeconds, value->nanos, value->negative);
  }
}

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string_view> CharactersOf(std::string_view text) {
  std::vector<std::string_view> characters;
  for (size_t i = 0; i < text.size();) {
    size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    characters.push_back(text.substr(i, next - i));
    i = next;
  }
  return characters;
}

// A number argument as an integer; nothing for a value that is no number.
std::optional<long long> IntegerOf(sqlite3_value* value) {
  const int type = sqlite3_value_numeric_type(value);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return std::nullopt;
  return sqlite3_value_int64(value);
}

// STANDIN_SUBSTRING(c, s [, n]): the characters of c from position s to
// s + n (not included), positions counted from 1: those before the first
// and past the last give none. A negative n is refused.
void Substring(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int at = 0; at < argc; ++at)
    if (sqlite3_value_type(argv[at]) == SQLITE_NULL) return sqlite3_result_null(context);
  const std::string text = ValueText(argv[0]);
  const std::vector<std::string_view> characters = CharactersOf(text);
  const std::optional<long long> start = IntegerOf(argv[1]);
  const std::optional<long long> length = argc > kFewestSubstring ? IntegerOf(argv[2]) : std::nullopt;
  if (!start) return RefuseValue(context, kNotANumber + ValueText(argv[1]));
  if (argc > kFewestSubstring && !length) return RefuseValue(context, kNotANumber + ValueText(argv[2]));
  if (length && *length < 0) return RefuseValue(context, kSubstringLength + std::to_string(*length));
  const long long count = static_cast<long long>(characters.size());
  const long long first = std::max(*start, 1LL);
  // The end (not included) as the standard computes it, within the text.
  long long end = count + 1;
  if (length && static_cast<__int128>(*start) + *length < end) end = *start + *length;
  std::string out;
  for (long long at = first; at < end && at <= count; ++at) out += characters[static_cast<size_t>(at - 1)];
  AnswerText(context, out);
}

// STANDIN_TRIM('<side>', c [, x]): c without the x (a blank when none is
// given) at its start, its end or both; x of other than one character is
// refused.
void Trim(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int at = 1; at < argc; ++at)
    if (sqlite3_value_type(argv[at]) == SQLITE_NULL) return sqlite3_result_null(context);
  const std::string side = ValueText(argv[0]);
  const std::string text = ValueText(argv[1]);
  const std::string character = argc > kFewestTrim ? ValueText(argv[2]) : std::string(" ");
  if (CharactersOf(character).size() != 1) return RefuseValue(context, kTrimCharacter + character);
  std::string_view kept = text;
  if (side != "TRAILING")
    while (kept.starts_with(character)) kept.remove_prefix(character.size());
  if (side != "LEADING")
    while (kept.ends_with(character)) kept.remove_suffix(character.size());
  AnswerText(context, std::string(kept));
}

}  // namespace

void RegisterTypedFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  for (const TKind kind : {TKind::Date, TKind::Time, TKind::Timestamp}) {
    void* const data = reinterpret_cast<void*>(static_cast<intptr_t>(kind));
    sqlite3_create_function_v2(db, DatetimeFunction(kDatetimeOfFunction, kind).c_str(), kLiteralArguments, flags, data,
                               DatetimeLiteral, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, DatetimeFunction(kDatetimeCastFunction, kind).c_str(), kLiteralArguments, flags,
                               data, DatetimeCast, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, DatetimeFunction(kDatetimeTextFunction, kind).c_str(), kLiteralArguments, flags,
                               data, ComparedText, nullptr, nullptr, nullptr);
  }
  sqlite3_create_function_v2(db, kExtractFunction, kExtractArguments, flags, nullptr, Extract, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(db, kExtractIntervalFunction, kExtractArguments, flags, nullptr, ExtractInterval, nullptr,
                             nullptr, nullptr);
  for (int count = kFewestSubstring; count <= kMostSubstring; ++count)
    sqlite3_create_function_v2(db, kSubstringFunction, count, flags, nullptr, Substring, nullptr, nullptr, nullptr);
  for (int count = kFewestTrim; count <= kMostTrim; ++count)
    sqlite3_create_function_v2(db, kTrimFunction, count, flags, nullptr, Trim, nullptr, nullptr, nullptr);
}

}  // namespace symfoware
