/*
 * Works out the SQL types a statement's values carry. Declared column types and routine parameter
 * codes become TTyped values, which ArithmeticResult, SharedType, Comparable and AssignedAs
 * combine or test in pairs. An interval's TTyped holds its qualifier's code in fields, with 0
 * where the fields are not known. Two codes meet through SumFields, which widens to the span of
 * both, or gives nothing when one is year-month and the other day-time. A character string is read
 * as a value of unknown type beside a date, time, timestamp or interval, but never beside a
 * number. TypeOfCall and IsTypedFunction recognise the typed functions by name and suffix, and
 * LiteralsWritten turns the datetime literal calls back into SQL literal text.
 */
#include "standin/symfoware/values/typing.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/routinedef.h"
#include "standin/symfoware/values/datetimes.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/exprwords.h"
#include "standin/symfoware/values/intervalarith.h"

namespace symfoware {

namespace {

// A code with no qualifier reads as not year-month, so it falls in the day-time class.
bool IsYearMonth(int fields) {
  const std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(fields);
  return qualifier && qualifier->first <= TIntervalField::Month;
}

// Whether an interval of `fields` may move a value of `kind`.
bool Moves(TKind kind, int fields) {
  // Every kind other than Date and Time maps to Timestamp, so callers pass only datetime kinds.
  return IntervalMoves(kind == TKind::Date   ? TDatetimeKind::Date
                       : kind == TKind::Time ? TDatetimeKind::Time
                                             : TDatetimeKind::Timestamp,
                       fields);
}

// The fields of a sum of two intervals; nothing when their classes differ.
std::optional<int> SumFields(int left, int right) {
  // A code of 0 on either side gives 0: the sum's fields are unknown, but it is not refused.
  // Otherwise the result spans the earliest first field to the latest last field, so DAY TO HOUR
  // with MINUTE TO SECOND gives DAY TO SECOND, or 0 where IntervalCode has no code for that pair.
  if (left == 0 || right == 0) return 0;
  if (IsYearMonth(left) != IsYearMonth(right)) return std::nullopt;
  const TIntervalQualifier a = *IntervalFieldsOfCode(left), b = *IntervalFieldsOfCode(right);
  return IntervalCode(std::min(a.first, b.first), std::max(a.last, b.last)).value_or(0);
}

struct TDatetimeName {
  const char* word;
  TKind kind;
};
// The table DatetimeNamed reads, each word compared by platform::SameSqlWord.
constexpr TDatetimeName kDatetimeNames[] = {
    {"DATE", TKind::Date}, {"TIME", TKind::Time}, {"TIMESTAMP", TKind::Timestamp}};

// The words of the numeric types a column may be declared with, and as
// SQLite keeps the wide decimals: the integers' first.
const char* const kIntegerTypeWords[] = {"SMALLINT", "INTEGER", "INT"};
// These are typed as numbers without the integer flag, unlike kIntegerTypeWords.
const char* const kNumericTypes[] = {"DECIMAL", "DEC",    "NUMERIC",        "REAL",
                                     "FLOAT",   "DOUBLE", kDecimalTextType, kNumericTextType};
// The first words of the character types.
const char* const kCharacterTypes[] = {"CHARACTER", "CHAR", "VARCHAR", "NCHAR", "NATIONAL", "NVARCHAR"};

// A character string is read by its text where a date, time, timestamp
// or interval meets it, as a value whose type is not shown.
TTyped AsShown(const TTyped& typed) { return typed.kind == TKind::Text ? TTyped{} : typed; }

// A number beside a character string: no type holds both.
bool NumberWithText(const TTyped& a, const TTyped& b) {
  return (a.kind == TKind::Number && b.kind == TKind::Text) || (a.kind == TKind::Text && b.kind == TKind::Number);
}

// The qualifier's code a typed function's name ends in after `function`
// and a "_"; nothing for another name.
std::optional<std::string_view> Suffix(std::string_view name, std::string_view function) {
  // The name must be longer than the function plus "_", so an empty suffix gives nothing. For a
  // function F, the name "F_12" gives "12".
  if (name.size() <= function.size() + 1 || name[function.size()] != '_' ||
      !platform::SameSqlWord(name.substr(0, function.size()), function))
    return std::nullopt;
  return name.substr(function.size() + 1);
}

// The type of a call of kTextFunctions, kNumberFunctions or
// kRoundingFunctions (the first list naming it): one look-up, as every
// word of a statement's values is asked.
std::optional<TTyped> NamedFunctionType(std::string_view name) {
  // Built once. emplace keeps the first insertion, so a name that appears in two lists takes the
  // kind of the earlier list. The keys view the lists' own strings.
  static const std::unordered_map<std::string_view, TKind> functions = [] {
    std::unordered_map<std::string_view, TKind> all;
    for (const char* function : kTextFunctions) all.emplace(function, TKind::Text);
    for (const char* function : kNumberFunctions) all.emplace(function, TKind::Number);
    for (const char* function : kRoundingFunctions) all.emplace(function, TKind::Number);
    return all;
  }();
  // The longest key lets longer words be turned away before they are copied and upper-cased.
  static const size_t longest = std::max_element(functions.begin(), functions.end(), [](const auto& a, const auto& b) {
                                  return a.first.size() < b.first.size();
                                })->first.size();
  if (name.size() > longest) return std::nullopt;
  // The map compares keys exactly, so the name is upper-cased with the SQL word rule before the
  // look-up.
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), platform::SqlWordUpper);
  const auto found = functions.find(upper);
  if (found == functions.end()) return std::nullopt;
  return TTyped{found->second};
}

}  // namespace

bool IsDatetime(TKind kind) { return kind == TKind::Date || kind == TKind::Time || kind == TKind::Timestamp; }
// Temporal adds intervals to the three datetime kinds.
bool IsTemporal(TKind kind) { return IsDatetime(kind) || kind == TKind::Interval; }

std::optional<TKind> DatetimeNamed(std::string_view word) {
  for (const TDatetimeName& name : kDatetimeNames)
    if (platform::SameSqlWord(word, name.word)) return name.kind;
  return std::nullopt;
}

// next() skips characters that cannot be in a name and gives an empty view at the end. For
// "INTERVAL DAY(3) TO SECOND(2)" it yields INTERVAL, DAY, 3, TO, SECOND, 2. Only the words that
// name fields set first and last, so the result is the code of DAY to SECOND. A bare INTERVAL
// gives code 0, and an unrecognised first word gives nothing.
std::optional<TTyped> TypeOfDeclared(std::string_view declared) {
  // Its words one after another, read where they stand: each column a
  // statement reads is typed so.
  size_t at = 0;
  const auto next = [&] {
    while (at < declared.size() && !platform::IsSqlNameChar(declared[at])) ++at;
    const size_t begin = at;
    while (at < declared.size() && platform::IsSqlNameChar(declared[at])) ++at;
    return declared.substr(begin, at - begin);
  };
  const std::string_view type = next();
  if (type.empty()) return std::nullopt;
  if (const std::optional<TKind> datetime = DatetimeNamed(type)) return TTyped{*datetime};
  for (const char* integer : kIntegerTypeWords)
    if (platform::SameSqlWord(type, integer)) return TTyped{TKind::Number, 0, true};
  for (const char* numeric : kNumericTypes)
    if (platform::SameSqlWord(type, numeric)) return TTyped{TKind::Number};
  for (const char* character : kCharacterTypes)
    if (platform::SameSqlWord(type, character)) return TTyped{TKind::Text};
  if (!platform::SameSqlWord(type, "INTERVAL")) return std::nullopt;
  std::optional<TIntervalField> first, last;
  for (std::string_view word = next(); !word.empty(); word = next())
    if (const std::optional<TIntervalField> field = IntervalFieldNamed(word)) {
      if (!first) first = field;
      last = field;
    }
  return TTyped{TKind::Interval, first ? IntervalCode(*first, *last).value_or(0) : 0};
}

// Reads only the leading run of name characters, so a text that starts with a blank gives nothing.
// The integer types give nothing here as well.
std::optional<TNumberClass> NumberClassOfDeclared(std::string_view declared) {
  std::string word;
  for (const char c : declared) {
    if (!platform::IsSqlNameChar(c)) break;
    word += c;
  }
  for (const char* decimal : {"DECIMAL", "DEC", "NUMERIC"})
    if (platform::SameSqlWord(word, decimal)) return TNumberClass::Decimal;
  for (const char* approximate : {"REAL", "FLOAT", "DOUBLE"})
    if (platform::SameSqlWord(word, approximate)) return TNumberClass::Approximate;
  return std::nullopt;
}

// Character strings first become values of unknown type. Number plus number, and any other pair
// not handled below, gives nothing. For example, DATE + INTERVAL gives DATE when the interval's
// fields may move a date, and INTERVAL * 2 keeps the interval's type.
std::optional<TTyped> ArithmeticResult(char sign, const TTyped& written, const TTyped& other) {
  const TTyped left = AsShown(written), right = AsShown(other);
  const bool moving = sign == '+' || sign == '-';
  // Tested before the left-hand cases, so DATE - DATE and INTERVAL - DATE both give nothing.
  if (moving && IsDatetime(right.kind) && sign == '-') return std::nullopt;
  if (moving && IsDatetime(left.kind)) {
    if (right.kind == TKind::Unknown) return left;
    if (right.kind == TKind::Interval && Moves(left.kind, right.fields)) return left;
    return std::nullopt;
  }
  // Interval plus or minus interval takes the widened fields from SumFields. Interval + datetime
  // gives the datetime, because a datetime after '-' was already turned away.
  if (moving && left.kind == TKind::Interval) {
    if (right.kind == TKind::Interval) {
      const std::optional<int> fields = SumFields(left.fields, right.fields);
      return fields ? std::optional(TTyped{TKind::Interval, *fields}) : std::nullopt;
    }
    if (IsDatetime(right.kind)) return Moves(right.kind, left.fields) ? std::optional(right) : std::nullopt;
    // The other a date or an interval, as its value shows.
    if (right.kind == TKind::Unknown) return TTyped{};
    return std::nullopt;
  }
  // A value of unknown type moved by a datetime gives that datetime; otherwise its type stays
  // unknown.
  if (moving && left.kind == TKind::Unknown) return IsDatetime(right.kind) ? right : TTyped{};
  const auto scales = [](const TTyped& interval, const TTyped& number) {
    return interval.kind == TKind::Interval && (number.kind == TKind::Number || number.kind == TKind::Unknown);
  };
  // Only '*' takes the number on the left; '/' must have the interval on the left.
  if (sign == '*' && scales(right, left)) return right;
  if ((sign == '*' || sign == '/') && scales(left, right)) return left;
  return std::nullopt;
}

// The first value (shown empty) sets the type. Two numbers stay integer only when both are. A
// matching kind keeps shown, and an unknown or text side yields to the other side. Two intervals
// with different fields widen through SumFields: DAY with HOUR TO MINUTE gives DAY TO MINUTE,
// while year-month with day-time gives nothing.
std::optional<TTyped> SharedType(const std::optional<TTyped>& shown, const TTyped& written) {
  if (!shown) return written;
  if (NumberWithText(*shown, written)) return std::nullopt;
  if (shown->kind == TKind::Number && written.kind == TKind::Number)
    return TTyped{TKind::Number, 0, shown->integer && written.integer};
  if (shown->kind == written.kind && (shown->kind != TKind::Interval || shown->fields == written.fields)) return shown;
  // A type not shown takes the other; a character string beside a date,
  // time, timestamp or interval is read as one of its values.
  if (shown->kind == TKind::Unknown || shown->kind == TKind::Text) return written;
  if (written.kind == TKind::Unknown || written.kind == TKind::Text) return shown;
  // Here both kinds are known and not text, for example Number with Date, so different kinds share
  // no type.
  if (shown->kind != written.kind) return std::nullopt;
  const std::optional<int> fields = SumFields(shown->fields, written.fields);
  return fields ? std::optional(TTyped{TKind::Interval, *fields}) : std::nullopt;
}

// Date and Timestamp compare with each other, but Time compares only with Time. Intervals compare
// when either code is 0 or both are in the same class.
bool Comparable(const TTyped& a, const TTyped& b) {
  if (NumberWithText(a, b)) return false;
  if (a.kind == TKind::Unknown || b.kind == TKind::Unknown || a.kind == TKind::Text || b.kind == TKind::Text)
    return true;
  if (!IsTemporal(a.kind) && !IsTemporal(b.kind)) return true;
  const auto dated = [](TKind kind) { return kind == TKind::Date || kind == TKind::Timestamp; };
  if (a.kind != b.kind) return dated(a.kind) && dated(b.kind);
  return a.kind != TKind::Interval || a.fields == 0 || b.fields == 0 || IsYearMonth(a.fields) == IsYearMonth(b.fields);
}

// Unlike Comparable, a Date value into a Timestamp column, or a Date into a text column, is
// OtherType, because temporal kinds must match exactly here.
TAssignment AssignedAs(const TTyped& column, const TTyped& value) {
  if (NumberWithText(column, value)) return TAssignment::NumberWithText;
  if (column.kind == TKind::Unknown || value.kind == TKind::Unknown) return TAssignment::Taken;
  if (!IsTemporal(column.kind) && !IsTemporal(value.kind)) return TAssignment::Taken;
  if (column.kind != value.kind) return TAssignment::OtherType;
  const bool sameClass = column.kind != TKind::Interval || column.fields == 0 || value.fields == 0 ||
                         IsYearMonth(column.fields) == IsYearMonth(value.fields);
  return sameClass ? TAssignment::Taken : TAssignment::OtherType;
}

// Only character strings are turned away; unknown and temporal values pass.
bool NumbersTaken(const TTyped& left, const TTyped& right) {
  return left.kind != TKind::Text && right.kind != TKind::Text;
}

// Each of these gives a message constant for a refused argument, or nullptr when the argument is
// taken.
const char* StringArgumentRefusal(const TTyped& typed) {
  if (typed.kind == TKind::Number) return kStringOfNumber;
  return IsTemporal(typed.kind) ? kStringOfTemporal : nullptr;
}

const char* NumberArgumentRefusal(const TTyped& typed) {
  if (typed.kind == TKind::Text) return kTextArithmetic;
  return IsTemporal(typed.kind) ? kIntervalArithmetic : nullptr;
}

// Intervals pass where a number is added; text and datetimes keep NumberArgumentRefusal's
// messages.
const char* AddedArgumentRefusal(const TTyped& typed) {
  return typed.kind == TKind::Interval ? nullptr : NumberArgumentRefusal(typed);
}

// A Date casts to Date or Timestamp, a Time only to Time, and a Timestamp to any datetime kind. A
// Number or an Interval never casts to one.
bool CastTaken(const TTyped& from, TKind to) {
  switch (from.kind) {
    case TKind::Unknown:
    case TKind::Text: return true;
    case TKind::Number:
    case TKind::Interval: return false;
    case TKind::Date: return to != TKind::Time;
    case TKind::Time: return to == TKind::Time;
    case TKind::Timestamp: return true;
  }
  return false;
}

// Fields up to Day belong to dates and the rest to times. For a DAY TO SECOND interval, YEAR is
// refused and SECOND is taken; an interval with an unknown code takes any field.
bool ExtractTaken(TIntervalField field, const TTyped& from) {
  const bool ofDate = field <= TIntervalField::Day;
  switch (from.kind) {
    case TKind::Unknown:
    case TKind::Text:
    case TKind::Timestamp: return true;
    case TKind::Number: return false;
    case TKind::Date: return ofDate;
    case TKind::Time: return !ofDate;
    case TKind::Interval: {
      const std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(from.fields);
      if (!qualifier) return true;
      const bool yearMonth = qualifier->first <= TIntervalField::Month;
      // A field of the interval's class, whichever of its fields it shows.
      return yearMonth ? field <= TIntervalField::Month : field >= TIntervalField::Day;
    }
  }
  return false;
}

// Gives an empty text for number, text and unknown, so DatetimeFunction must be given a datetime
// kind; for Date it gives the function's name followed by "_DATE".
std::string TypeName(const TTyped& typed) {
  switch (typed.kind) {
    case TKind::Date: return "DATE";
    case TKind::Time: return "TIME";
    case TKind::Timestamp: return "TIMESTAMP";
    case TKind::Interval: {
      const std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(typed.fields);
      return qualifier ? "INTERVAL " + IntervalFieldsText(*qualifier) : "INTERVAL";
    }
    case TKind::Number:
    case TKind::Text:
    case TKind::Unknown: break;
  }
  return {};
}

std::string DatetimeFunction(const char* function, TKind kind) {
  return std::string(function) + '_' + TypeName(TTyped{kind});
}

// Gives nothing for text, for unknown values, and for an interval whose code has no qualifier.
std::optional<std::string> ComparedTextFunction(const TTyped& typed) {
  if (typed.kind == TKind::Number) return kNumberTextFunction;
  if (IsDatetime(typed.kind)) return DatetimeFunction(kDatetimeTextFunction, typed.kind);
  const std::optional<TIntervalQualifier> qualifier =
      typed.kind == TKind::Interval ? IntervalFieldsOfCode(typed.fields) : std::nullopt;
  if (!qualifier) return std::nullopt;
  return IntervalFunction(kIntervalTextFunction, *qualifier);
}

// The interval functions end in a numeric code, which must be read in full and name a known
// qualifier. The datetime functions end in a type word. Anything else falls back to the named
// function lists.
std::optional<TTyped> TypeOfCall(std::string_view name) {
  for (const std::string_view function :
       {kIntervalOfFunction, kIntervalCastFunction, kDatetimeDifferenceFunction, kIntervalTextFunction}) {
    const std::optional<std::string_view> suffix = Suffix(name, function);
    if (!suffix) continue;
    int code = 0;
    const char* end = suffix->data() + suffix->size();
    const auto [at, failed] = std::from_chars(suffix->data(), end, code);
    if (failed == std::errc() && at == end && IntervalFieldsOfCode(code)) return TTyped{TKind::Interval, code};
  }
  for (const std::string_view function : {std::string_view(kDatetimeOfFunction), std::string_view(kDatetimeCastFunction),
                                           std::string_view(kDatetimeTextFunction)})
    if (const std::optional<std::string_view> suffix = Suffix(name, function))
      if (const std::optional<TKind> kind = DatetimeNamed(*suffix)) return TTyped{*kind};
  return NamedFunctionType(name);
}

bool IsTypedFunction(std::string_view name) {
  for (const char* function : exprwords::kKindKeepingFunctions)
    if (platform::SameSqlWord(name, function)) return true;
  return platform::SameSqlWord(name, "COUNT") || platform::SameSqlWord(name, "CAST") || ExactFunctionOf(name) ||
         TypeOfCall(name);
}

// A plain INTERVAL parameter has code 0, because its fields are not known.
std::optional<TTyped> TypeOfRoutineCode(int code) {
  switch (code) {
    case kChar: case kCharVarying: case kNChar: case kNCharVarying: return TTyped{TKind::Text};
    case kInt: case kSmallint: return kIntegerTyped;
    case kNumeric: case kDecimal: case kFloat: case kDouble: case kReal: return TTyped{TKind::Number};
    case kTimestamp: return TTyped{TKind::Timestamp};
    case kDate: return TTyped{TKind::Date};
    case kTime: return TTyped{TKind::Time};
    case kInterval: return TTyped{TKind::Interval};
    default: return std::nullopt;
  }
}

// Rewrites each <function>_<TYPE>('x') as TYPE 'x'. The '(' must follow the name directly, a quote
// must follow it at once, and ')' must follow the closing quote. A call that breaks any of these
// stays as written.
std::string LiteralsWritten(std::string_view text, bool* changed) {
  const std::string_view function = kDatetimeOfFunction;
  std::string written;
  size_t copied = 0;
  // The search is exact in case, so the function's prefix is found only as it is spelled in the
  // constant.
  for (size_t at = text.find(function); at != std::string_view::npos; at = text.find(function, at + 1)) {
    // <function>_<type>('<literal>'), the literal's quotes doubled inside.
    const size_t open = text.find('(', at);
    if (open == std::string_view::npos || open + 1 >= text.size() || text[open + 1] != '\'') continue;
    const std::optional<std::string_view> type = Suffix(text.substr(at, open - at), function);
    if (!type || !DatetimeNamed(*type)) continue;
    size_t close = open + 2;
    // A doubled quote is stepped over as two characters, so the scan stops only at a single
    // closing quote.
    while (close < text.size() && (text[close] != '\'' || (close + 1 < text.size() && text[close + 1] == '\'')))
      close += text[close] == '\'' ? 2 : 1;
    if (close + 1 >= text.size() || text[close + 1] != ')') continue;
    written.append(text, copied, at - copied);
    // The literal is copied from its opening quote through its closing one, with any doubled
    // quotes kept.
    written.append(*type).append(" ").append(text.substr(open + 1, close - open));
    copied = close + 2;
    // The search then resumes after the closing quote.
    at = close;
  }
  if (changed) *changed = copied != 0;
  return written.append(text.substr(copied));
}

}  // namespace symfoware
