#include "standin/symfoware/values/typedfunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/standardforms.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/datetimes.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/exprwords.h"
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
constexpr int kPositionArguments = 2, kLengthArguments = 1;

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

// A date, time or timestamp a text writes; nothing for a number, a blob
// or a text that writes none.
std::optional<TDatetime> DatetimeOf(sqlite3_value* value) {
  if (sqlite3_value_type(value) != SQLITE_TEXT) return std::nullopt;
  return ReadDatetime(ValueText(value));
}

// The value a function checking a literal gives, or its refusal.
struct TChecked {
  std::string value;
  std::string refusal;  // empty when taken
};

// How a literal of each type is written, for a refusal.
const char* LiteralForm(TKind kind) {
  return kind == TKind::Date   ? "DATE 'YYYY-MM-DD'"
         : kind == TKind::Time ? "TIME 'hh:mm:ss'"
                               : "TIMESTAMP 'YYYY-MM-DD hh:mm:ss'";
}

// The text of a date, time or timestamp literal of `kind` (`value` the
// one its text `written` writes, if any), kept as a value of it is kept.
TChecked DatetimeLiteralOf(TKind kind, std::optional<TDatetime> value, const std::string& written) {
  if (!value || KindOf(value->kind) != kind)
    return {{}, kBadDatetimeLiteral + TypeName(TTyped{kind}) + " '" + written + "'"};
  return {DatetimeText(*value), {}};
}

// A string compared with a value of `kind`, read as a literal of it.
TChecked ComparedTextOf(TKind kind, std::optional<TDatetime> value, const std::string& written) {
  if (!value || KindOf(value->kind) != kind)
    return {{}, std::string(kComparedText) + LiteralForm(kind) + kComparedTextTail + '\'' + written + '\''};
  return {DatetimeText(*value), {}};
}

// A CAST to `kind`: a timestamp's date or time, a date at midnight, or a
// text of one of those types.
TChecked DatetimeCastOf(TKind kind, std::optional<TDatetime> value, const std::string& written) {
  if (!value || !CastTaken(TTyped{KindOf(value->kind)}, kind)) return {{}, kNotADatetime + written};
  if (kind == TKind::Date) {
    value->seconds = 0;
    value->nanos = 0;
  }
  if (kind == TKind::Time) value->days = 0;
  value->kind = kind == TKind::Date ? TDatetimeKind::Date : kind == TKind::Time ? TDatetimeKind::Time
                                                                                 : TDatetimeKind::Timestamp;
  return {DatetimeText(*value), {}};
}

// One of the functions that check a date, time or timestamp's text, for
// one type: its name and its check.
struct TDatetimeChecked {
  std::string name;
  TKind kind;
  TChecked (*check)(TKind, std::optional<TDatetime>, const std::string&);
};

// STANDIN_DATETIME_OF_<type>, STANDIN_DATETIME_TEXT_<type> and
// STANDIN_DATETIME_CAST_<type>, for each type.
const std::vector<TDatetimeChecked>& DatetimeChecks() {
  static const std::vector<TDatetimeChecked> checks = [] {
    std::vector<TDatetimeChecked> made;
    for (const TKind kind : {TKind::Date, TKind::Time, TKind::Timestamp}) {
      made.push_back({DatetimeFunction(kDatetimeOfFunction, kind), kind, DatetimeLiteralOf});
      made.push_back({DatetimeFunction(kDatetimeTextFunction, kind), kind, ComparedTextOf});
      made.push_back({DatetimeFunction(kDatetimeCastFunction, kind), kind, DatetimeCastOf});
    }
    return made;
  }();
  return checks;
}

// One of those as SQLite calls it (the function's data): a NULL gives
// NULL, a value that is no text holds no date.
void CheckedDatetime(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const auto* function = static_cast<const TDatetimeChecked*>(sqlite3_user_data(context));
  const TChecked checked = function->check(function->kind, DatetimeOf(argv[0]), ValueText(argv[0]));
  if (!checked.refusal.empty()) return RefuseValue(context, checked.refusal);
  AnswerText(context, checked.value);
}

// How a literal of an interval's fields is written: 'D hh:mm:ss' of DAY
// TO SECOND, 'Y-MM' of YEAR TO MONTH.
std::string IntervalLiteralForm(const TIntervalQualifier& qualifier) {
  static const char* const kFieldForms[] = {"Y", "MM", "D", "hh", "mm", "ss"};
  std::string form;
  for (int field = static_cast<int>(qualifier.first); field <= static_cast<int>(qualifier.last); ++field) {
    if (!form.empty()) form += field == static_cast<int>(TIntervalField::Month) ? "-"
                              : field == static_cast<int>(TIntervalField::Hour) ? " " : ":";
    // The leading field takes any number of digits.
    form += form.empty() ? std::string(1, kFieldForms[field][0]) : kFieldForms[field];
  }
  return "INTERVAL '" + form + "' " + IntervalFieldsText(qualifier);
}

// A string compared with an interval of the qualifier's code `code`, read
// as a literal of its fields of any leading precision.
TChecked IntervalTextOf(int code, const std::string& text) {
  std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(code);
  if (!qualifier) return {{}, kIntervalTextUnknown + ('\'' + text + '\'')};
  qualifier->leading = kMostIntervalLeading;
  qualifier->fraction = kMostIntervalFraction;
  const TIntervalRead read = ReadIntervalString(text, *qualifier);
  if (!read.value)
    return {{}, std::string(kComparedIntervalText) + IntervalLiteralForm(*qualifier) + kComparedTextTail + '\'' + text +
                    '\''};
  return {KeptIntervalText(*read.value), {}};
}

// STANDIN_INTERVAL_TEXT_<code>(text), the code the function's data.
void IntervalText(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const TChecked checked =
      IntervalTextOf(static_cast<int>(reinterpret_cast<intptr_t>(sqlite3_user_data(context))), ValueText(argv[0]));
  if (!checked.refusal.empty()) return RefuseValue(context, checked.refusal);
  AnswerText(context, checked.value);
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
  sqlite3_result_double(context, PlainDouble(written));
}

// Why EXTRACT(`field` FROM `value`) is refused, their texts `named` and
// `written`: a value of no date, time or timestamp, or of a type without
// the field; empty when taken.
std::string ExtractRefusal(std::optional<TIntervalField> field, const std::optional<TDatetime>& value,
                           const std::string& named, const std::string& written) {
  if (!value) return kNotADatetime + written;
  if (!field || !ExtractTaken(*field, TTyped{KindOf(value->kind)})) return kNotExtractable + named;
  return {};
}

// STANDIN_EXTRACT('<field>', value): the field of a date, time or
// timestamp; a value of no such type, or without the field, refused.
void Extract(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(context);
  const std::optional<TIntervalField> field = FieldOf(argv[0]);
  const std::optional<TDatetime> value = DatetimeOf(argv[1]);
  const std::string refusal = ExtractRefusal(field, value, ValueText(argv[0]), ValueText(argv[1]));
  if (!refusal.empty()) return RefuseValue(context, refusal);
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
  if (sqlite3_value_type(argv[1]) != SQLITE_TEXT) return RefuseValue(context, kNotAnInterval + ValueText(argv[1]));
  const std::optional<TInterval> value = ReadKeptInterval(ValueText(argv[1]));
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
  if (!start) return RefuseValue(context, kNotANumber + ValueText(argv[1]));
  std::optional<long long> length;
  if (argc > kFewestSubstring) {
    length = IntegerOf(argv[2]);
    if (!length) return RefuseValue(context, kNotANumber + ValueText(argv[2]));
    if (*length < 0) return RefuseValue(context, kSubstringLength + std::to_string(*length));
  }
  const long long count = static_cast<long long>(characters.size());
  const long long first = std::max(*start, 1LL);
  // The end (not included) as the standard computes it, within the text.
  long long end = count + 1;
  if (length && static_cast<__int128>(*start) + *length < end) end = *start + *length;
  std::string out;
  for (long long at = first; at < end && at <= count; ++at) out += characters[static_cast<size_t>(at - 1)];
  AnswerText(context, out);
}

// STANDIN_POSITION(a, b): where a first starts in b, counted in
// characters from 1; 0 where it does not, 1 for an empty a.
void Position(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(context);
  const std::string sought = ValueText(argv[0]), text = ValueText(argv[1]);
  const size_t at = text.find(sought);
  if (at == std::string::npos) return sqlite3_result_int64(context, 0);
  const size_t before = CharactersOf(std::string_view(text).substr(0, at)).size();
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(before) + 1);
}

// CHAR_LENGTH(c) and CHARACTER_LENGTH(c): the characters of c.
void CharLength(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(CharactersOf(ValueText(argv[0])).size()));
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

// The check of the function `name` on the literal `text`; nothing for a
// function that checks no literal.
std::optional<TChecked> CheckOf(const std::string& name, const std::string& text) {
  for (const TDatetimeChecked& function : DatetimeChecks())
    if (platform::SameSqlWord(name, function.name)) return function.check(function.kind, ReadDatetime(text), text);
  const std::string_view prefix = kIntervalTextFunction;
  if (name.size() <= prefix.size() + 1 || !platform::SameSqlWord(std::string_view(name).substr(0, prefix.size()), prefix) ||
      name[prefix.size()] != '_')
    return std::nullopt;
  int code = 0;
  const char* const end = name.data() + name.size();
  const auto [at, failed] = std::from_chars(name.data() + prefix.size() + 1, end, code);
  if (failed != std::errc() || at != end) return std::nullopt;
  return IntervalTextOf(code, text);
}

// The refusal of the function `name` called with the literals
// `arguments`; empty where it takes them or checks no literal.
std::string RefusalOf(const std::string& name, const std::vector<std::string>& arguments) {
  if (arguments.size() == static_cast<size_t>(kExtractArguments) && platform::SameSqlWord(name, kExtractFunction))
    return ExtractRefusal(IntervalFieldNamed(arguments[0]), ReadDatetime(arguments[1]), arguments[0], arguments[1]);
  if (arguments.size() != static_cast<size_t>(kLiteralArguments)) return {};
  if (platform::SameSqlWord(name, kNumberTextFunction)) return NumberTextRefusal(arguments[0]);
  const std::optional<TChecked> checked = CheckOf(name, arguments[0]);
  return checked ? checked->refusal : std::string();
}

}  // namespace

void RefuseLiteralValues(const std::string& text) {
  constexpr const char* kChecking[] = {kDatetimeOfFunction,   kDatetimeTextFunction, kDatetimeCastFunction,
                                       kIntervalTextFunction, kExtractFunction,      kNumberTextFunction};
  // Each starts with the stand-in's prefix: none stands before its first.
  static_assert(std::all_of(std::begin(kChecking), std::end(kChecking),
                            [](std::string_view function) { return function.starts_with(kStandinPrefix); }));
  const size_t own = text.find(kStandinPrefix);
  if (own == std::string::npos) return;
  bool calls = false;
  for (const char* function : kChecking) calls = calls || text.find(function, own) != std::string::npos;
  if (!calls) return;
  const std::vector<Token> t = Tokens(text);
  const auto literal = [&t](size_t at) { return at < t.size() && IsLiteralToken(t[at]); };
  // A call whose arguments are each a string literal.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != Token::Word || !IsMarkAt(t, i + 1, '(')) continue;
    std::vector<std::string> arguments;
    size_t at = i + 2;
    while (literal(at)) {
      arguments.push_back(LiteralValue(t[at]));
      if (!IsMarkAt(t, at + 1, ',')) break;
      at += 2;
    }
    if (!literal(at) || !IsMarkAt(t, at + 1, ')')) continue;
    const std::string refusal = RefusalOf(t[i].text, arguments);
    if (!refusal.empty()) throw platform::SqlError(StandinMessage(refusal));
  }
}

void RegisterTypedFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  for (const TDatetimeChecked& function : DatetimeChecks())
    sqlite3_create_function_v2(db, function.name.c_str(), kLiteralArguments, flags,
                               const_cast<TDatetimeChecked*>(&function), CheckedDatetime, nullptr, nullptr, nullptr);
  for (int code = 1; code <= kLastIntervalCode; ++code)
    sqlite3_create_function_v2(db, IntervalFunction(kIntervalTextFunction, *IntervalFieldsOfCode(code)).c_str(),
                               kLiteralArguments, flags, reinterpret_cast<void*>(static_cast<intptr_t>(code)),
                               IntervalText, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, kExtractFunction, kExtractArguments, flags, nullptr, Extract, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(db, kExtractIntervalFunction, kExtractArguments, flags, nullptr, ExtractInterval, nullptr,
                             nullptr, nullptr);
  for (int count = kFewestSubstring; count <= kMostSubstring; ++count)
    for (const char* name : {kSubstringFunction, kSubstringCommaFunction})
      sqlite3_create_function_v2(db, name, count, flags, nullptr, Substring, nullptr, nullptr, nullptr);
  for (int count = kFewestTrim; count <= kMostTrim; ++count)
    sqlite3_create_function_v2(db, kTrimFunction, count, flags, nullptr, Trim, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, kPositionFunction, kPositionArguments, flags, nullptr, Position, nullptr, nullptr,
                             nullptr);
  for (const char* name : kCharLengthFunctions)
    sqlite3_create_function_v2(db, name, kLengthArguments, flags, nullptr, CharLength, nullptr, nullptr, nullptr);
}

}  // namespace symfoware
