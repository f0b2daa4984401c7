#include "standin/symfoware/values/exactrewrite.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>
#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/division.h"
#include "standin/symfoware/values/exactaggregate.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/intervalarith.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/columnsread.h"
#include "standin/symfoware/values/exprwords.h"
#include "standin/symfoware/values/typing.h"
#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/quantified.h"
#include "standin/symfoware/reading/standardforms.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/viewtext.h"

namespace symfoware::exactrewrite {

// A condition comparing values whose types a server does not compare
// (a date with a number, intervals of the two classes) is refused,
// naming the types. Only a condition's: an UPDATE's SET and a select
// list's item are no comparison. A string literal compared with a date,
// time, timestamp or interval is read as a literal of its type, or
// refused for its text when the statement is read (whatever statement of
// its shape it is: typedfunctions.h).
// BETWEEN's bounds and an IN list's values are compared as its operand
// is, each of them.
void TExactRewrite::CheckComparison(size_t at, TExpression& left, size_t i, size_t last, TPlace place) {
  if (at == 0 || i >= last) return;
  const bool itemStarts = place == TPlace::SelectList &&
                          (IsExprWord(t_[at - 1], {"SELECT", "DISTINCT", "ALL"}) || IsExprMark(t_[at - 1], ','));
  if (!(IsExprWord(t_[at - 1], kConditionStarts) || IsExprMark(t_[at - 1], '(') || itemStarts)) return;
  const bool leftLiteral = left.end == t_[at].end && IsExprLiteral(t_[at]);
  const size_t word = i + 1 < last && IsExprWord(t_[i], {"NOT"}) ? i + 1 : i;
  // LIKE matches character strings alone.
  if (IsExprWord(t_[word], {"LIKE"})) {
    size_t k = word + 1;
    const std::optional<TExpression> pattern = k < last ? Additive(k, last, place) : std::nullopt;
    const char* refused = StringArgumentRefusal(left.typed);
    if (!refused && pattern) refused = StringArgumentRefusal(pattern->typed);
    if (refused)
      throw platform::SqlError(StandinMessage(refused + KindName(left) + ' ' + Between(t_[i].begin, t_[word].end) +
                                              (pattern ? ' ' + KindName(*pattern) : std::string())));
    return;
  }
  if (IsExprWord(t_[word], {"BETWEEN"})) {
    size_t k = word + 1;
    const std::string sign = Between(t_[i].begin, t_[word].end);
    for (const bool low : {true, false}) {
      const size_t rightAt = k;
      const std::optional<TExpression> bound = Additive(k, last, place);
      if (!bound) return;
      CompareWith(left, leftLiteral, sign, rightAt, k, *bound);
      if (low && (k >= last || !IsExprWord(t_[k], {"AND"}))) return;
      ++k;
    }
    return;
  }
  if (IsExprWord(t_[word], {"IN"}) && word + 2 < last && IsExprMark(t_[word + 1], '(') &&
      !IsExprWord(t_[word + 2], {"SELECT", "WITH", "VALUES"})) {
    const std::string sign = Between(t_[i].begin, t_[word].end);
    for (size_t k = word + 2; k < last;) {
      const size_t rightAt = k;
      const std::optional<TExpression> value = Additive(k, last, place);
      if (!value) return;
      CompareWith(left, leftLiteral, sign, rightAt, k, *value);
      if (k >= last || !IsExprMark(t_[k], ',')) return;
      ++k;
    }
    return;
  }
  std::string sign;
  for (; i < last && sign.size() < 2 && IsSignOf(t_[i], "<>=!"); ++i) sign += t_[i].text;
  if (sign.empty() || i >= last) return;
  const size_t rightAt = i;
  std::optional<TExpression> right = Additive(i, last, place);
  if (!right) return;
  CompareWith(left, leftLiteral, sign, rightAt, i, *right);
}

// `left` `sign` `right` (tokens [rightAt, rightEnd)): a string literal
// beside a date, time, timestamp or interval is read as a value of its
// type (an interval's by its qualifier's fields); other types a server
// does not compare are refused, naming them.
void TExactRewrite::CompareWith(TExpression& left, bool leftLiteral, const std::string& sign, size_t rightAt, size_t rightEnd,
                 const TExpression& right) {
  const bool rightLiteral = rightEnd == rightAt + 1 && IsExprLiteral(t_[rightAt]);
  if (IsTemporal(left.typed.kind) && rightLiteral) {
    ComparedTextFunctionOf(left.typed, right);
    comparedTexts_.emplace(rightAt, left.typed);
    return;
  }
  if (IsTemporal(right.typed.kind) && leftLiteral) {
    if (IsTemporal(left.typed.kind)) return;
    left.text = ComparedTextFunctionOf(right.typed, left) + '(' + left.text + ')';
    left.typed = right.typed;
    Collated(left);
    return;
  }
  // A string literal compared with a number is read as the number it
  // writes, refused where it writes none.
  if (left.typed.kind == TKind::Number && rightLiteral && right.typed.kind == TKind::Text) {
    comparedTexts_.emplace(rightAt, left.typed);
    return;
  }
  if (right.typed.kind == TKind::Number && leftLiteral && left.typed.kind == TKind::Text) {
    left.text = std::string(kNumberTextFunction) + '(' + left.text + ')';
    left.typed = right.typed;
    return;
  }
  if (Comparable(left.typed, right.typed)) return;
  if (!IsTemporal(left.typed.kind) && !IsTemporal(right.typed.kind))
    throw platform::SqlError(StandinMessage(kNumberWithText + KindName(left) + ' ' + sign + ' ' + KindName(right)));
  std::string refusal = kIntervalArithmetic;
  if (IsDatetime(left.typed.kind) != IsDatetime(right.typed.kind))
    refusal.insert(refusal.rfind(kFormSeparator), kDatetimeComparedHint);
  throw platform::SqlError(StandinMessage(refusal + KindName(left) + ' ' + sign + ' ' + KindName(right)));
}

// The function a string literal `text` compared with a value of `typed`
// goes through; refused where the type leaves its literal's form open.
std::string TExactRewrite::ComparedTextFunctionOf(const TTyped& typed, const TExpression& text) {
  const std::optional<std::string> function = ComparedTextFunction(typed);
  if (!function) throw platform::SqlError(StandinMessage(kIntervalTextUnknown + text.text));
  return *function;
}

// The type of the CASE at `at` ending at `end`: the one its results
// share; a date, time, timestamp or interval beside a result of another
// type is refused, naming the two.
TTyped TExactRewrite::CaseType(size_t at, size_t end) {
  std::optional<TTyped> shared;
  std::string sharedName;
  int depth = 0;
  for (size_t i = at + 1; i < end; ++i) {
    if (IsExprMark(t_[i], '(') || IsExprWord(t_[i], {"CASE"})) ++depth;
    if (IsExprMark(t_[i], ')') || IsExprWord(t_[i], {"END"})) --depth;
    if (depth != 0 || !IsExprWord(t_[i], {"THEN", "ELSE"})) continue;
    size_t j = i + 1;
    const std::optional<TExpression> result = j < end ? Additive(j, end, TPlace::Values) : std::nullopt;
    const TTyped typed = result && (j == end || IsExprWord(t_[j], {"WHEN", "ELSE"})) ? result->typed : TTyped{};
    const std::optional<TTyped> next = SharedType(shared, typed);
    const std::string name = result ? KindName(*result) : std::string();
    if (!next)
      throw platform::SqlError(StandinMessage(
          (IsTemporal(shared->kind) || IsTemporal(typed.kind) ? kIntervalArithmetic : kNumberWithText) +
          std::string("CASE ... THEN ") + sharedName + " ... " + Upper(t_[i].text) + ' ' + name + " ... END"));
    if (!shared || shared->kind != next->kind) sharedName = name;
    shared = next;
  }
  return shared.value_or(TTyped{});
}

// A CASE's operand (CASE x WHEN v ...), at `at` ending at `end`, is
// compared with each WHEN's value as any comparison is.
void TExactRewrite::CheckCaseOperand(size_t at, size_t end) {
  size_t k = at + 1;
  if (k >= end || IsExprWord(t_[k], {"WHEN"})) return;
  std::optional<TExpression> operand = Additive(k, end, TPlace::Values);
  if (!operand || k >= end || !IsExprWord(t_[k], {"WHEN"})) return;
  const bool literal = operand->end == t_[at + 1].end && IsExprLiteral(t_[at + 1]);
  int depth = 0;
  for (size_t i = k; i < end; ++i) {
    if (IsExprMark(t_[i], '(') || IsExprWord(t_[i], {"CASE"})) ++depth;
    if (IsExprMark(t_[i], ')') || IsExprWord(t_[i], {"END"})) --depth;
    if (depth != 0 || !IsExprWord(t_[i], {"WHEN"})) continue;
    size_t j = i + 1;
    const std::optional<TExpression> value = j < end ? Additive(j, end, TPlace::Values) : std::nullopt;
    if (value && j < end && IsExprWord(t_[j], {"THEN"})) CompareWith(*operand, literal, "WHEN", i + 1, j, *value);
  }
}

// CAST's parentheses at [open, close] when they cast to a DATE, TIME or
// TIMESTAMP: the cast of the stand-in's, of a type a value of the
// operand's may take.
std::optional<TExpression> TExactRewrite::DatetimeCast(size_t open, size_t close) {
  const size_t as = close - 2;
  if (as <= open + 1 || !IsExprWord(t_[as], {"AS"}) || t_[as + 1].kind != Token::Word) return std::nullopt;
  const std::optional<TKind> to = DatetimeNamed(t_[as + 1].text);
  if (!to) return std::nullopt;
  TTyped from;
  const std::string operand = Sequence(open + 1, as, TPlace::Values, &from);
  if (!CastTaken(from, *to)) {
    const std::string name = TypeName(from);
    throw platform::SqlError(StandinMessage(std::string(kIntervalArithmetic) + "CAST(" +
                                            (name.empty() ? Between(t_[open + 1].begin, t_[as - 1].end) : name) +
                                            " AS " + TypeName(TTyped{*to}) + ')'));
  }
  TExpression e{DatetimeFunction(kDatetimeCastFunction, *to) + '(' + operand + ')', t_[open - 1].begin,
                t_[close].end};
  e.typed = TTyped{*to};
  return e;
}

// The function EXTRACT's call at [open, close] (its field's literal and
// its value) goes through: the interval's where the value is one; a
// field its value's type lacks refused, naming the form.
std::string TExactRewrite::ExtractFunction(size_t open, size_t close) {
  const size_t from = open + 3;
  if (from >= close || !IsExprLiteral(t_[open + 1]) || !IsExprMark(t_[open + 2], ',')) return kExtractFunction;
  const std::string field = t_[open + 1].text.substr(1, t_[open + 1].text.size() - 2);
  size_t end = from;
  const std::optional<TExpression> value = Additive(end, close, TPlace::Values);
  const std::optional<TIntervalField> named = IntervalFieldNamed(field);
  if (!value || end != close || !named) return kExtractFunction;
  if (!ExtractTaken(*named, value->typed))
    throw platform::SqlError(
        StandinMessage(std::string(kIntervalArithmetic) + "EXTRACT(" + field + " FROM " + KindName(*value) + ')'));
  return value->typed.kind == TKind::Interval ? kExtractIntervalFunction : kExtractFunction;
}

// CAST's parentheses at [open, close] when they cast to a DECIMAL,
// NUMERIC, SMALLINT or INTEGER: the cast that rounds as storing does in
// their place, exact where the DECIMAL is wider than a double.
std::optional<TExpression> TExactRewrite::RoundingCast(size_t open, size_t close) {
  size_t as = close;
  int depth = 0;
  for (size_t j = open + 1; j < close; ++j) {
    if (IsExprMark(t_[j], '(')) ++depth;
    if (IsExprMark(t_[j], ')')) --depth;
    if (depth == 0 && IsExprWord(t_[j], {"AS"})) as = j;
  }
  if (as == close || as + 1 >= close) return std::nullopt;
  for (const TIntegerCast& type : kIntegerCasts)
    if (as + 2 == close && IsExprWord(t_[as + 1], {type.Type}))
      return TExpression{std::string(kIntegerCast) + '(' + Sequence(open + 1, as, TPlace::Values) + ", " +
                             std::to_string(type.Largest) + ')',
                         t_[open - 1].begin, t_[close].end, false, false, kIntegerTyped};
  if (!IsExprWord(t_[as + 1], {"DECIMAL", "DEC", "NUMERIC"})) return std::nullopt;
  std::string precision = std::to_string(kDefaultDecimalPrecision), scale = "0";
  size_t at = as + 2;
  if (at < close && IsExprMark(t_[at], '(') && at + 1 < close && IsNumberWord(t_[at + 1])) {
    precision = t_[at + 1].text;
    at += 2;
    if (at + 1 < close && IsExprMark(t_[at], ',') && IsNumberWord(t_[at + 1])) {
      scale = t_[at + 1].text;
      at += 2;
    }
    if (at < close && IsExprMark(t_[at], ')')) ++at;
  }
  if (at != close) return std::nullopt;
  const bool exact = std::stoll(precision) > kDoubleDigits;
  TExpression cast{std::string(kExactCast) + '(' + Sequence(open + 1, as, TPlace::Values) + ", " + precision + ", " +
                       scale + ')',
                   t_[open - 1].begin, t_[close].end, exact, exact, {TKind::Number}};
  cast.decimal = !exact;
  return cast;
}

// The one date, time, timestamp or interval type every argument in the
// parentheses at [open, close] has, a NULL taking any; unknown where they
// differ or one is of another type, its arithmetic then left as written.
TTyped TExactRewrite::ArgumentsKind(size_t open, size_t close) {
  std::optional<TTyped> kind;
  size_t from = open + 1;
  // An aggregate of distinct values has their type.
  if (from < close && IsExprWord(t_[from], {"DISTINCT", "ALL"})) ++from;
  int depth = 0;
  for (size_t at = open + 1; at <= close; ++at) {
    if (at < close && IsExprMark(t_[at], '(')) ++depth;
    if (at < close && IsExprMark(t_[at], ')')) --depth;
    if (at < close && (depth != 0 || !IsExprMark(t_[at], ','))) continue;
    if (at != from + 1 || !IsExprWord(t_[from], {"NULL"})) {
      size_t end = from;
      const std::optional<TExpression> argument = from < at ? Additive(end, at, TPlace::Values) : std::nullopt;
      if (!argument || end != at || !IsTemporal(argument->typed.kind) ||
          (kind && (kind->kind != argument->typed.kind || kind->fields != argument->typed.fields)))
        return {};
      kind = argument->typed;
    }
    from = at + 1;
  }
  return kind.value_or(TTyped{});
}

// The type the arguments of COALESCE, NVL, NULLIF, MAX or MIN in the
// parentheses at [open, close] share, the call `name`'s value: two a
// server does not take as one value are refused, naming the call with
// its arguments' types.
TTyped TExactRewrite::SharedArgumentsType(const Token& name, size_t open, size_t close) {
  std::optional<TTyped> shared;
  const char* refused = nullptr;
  std::string written;
  EachArgument(open, close, [&](unsigned, size_t from, size_t at, const TExpression* argument) {
    const TTyped typed = argument ? argument->typed : TTyped{};
    if (const std::optional<TTyped> next = refused ? shared : SharedType(shared, typed)) shared = next;
    else refused = IsTemporal(shared->kind) || IsTemporal(typed.kind) ? kIntervalArithmetic : kNumberWithText;
    written += (written.empty() ? "" : ", ") +
               (argument ? KindName(*argument) : FormsWritten(Between(t_[from].begin, t_[at - 1].end)));
  });
  if (refused)
    throw platform::SqlError(StandinMessage(refused + Upper(name.text) + '(' + written + ')'));
  return shared.value_or(TTyped{});
}

// The arguments of the string function `name` that are strings.
unsigned TExactRewrite::StringsOf(const Token& name) {
  for (const TStringArguments& f : kNumberArguments)
    if (platform::SameSqlWord(name.text, f.function)) return f.strings;
  return kEvery;
}

// A function given an argument of a type it does not take (`refusal`
// tells which, and the text of its refusal) is refused, naming the call
// with its arguments' types.
// The arguments `strings` marks (bit n the n-th) are refused as a string
// function's are.
void TExactRewrite::RefuseArguments(const Token& name, size_t open, size_t close, const char* (*refusal)(const TTyped&),
                     unsigned strings) {
  std::vector<std::string> written;
  const char* refused = nullptr;
  EachArgument(open, close, [&](unsigned n, size_t from, size_t at, const TExpression* argument) {
    const bool string = n < kArgumentBits && (strings >> n & 1U) != 0;
    if (argument && !refused) refused = string ? StringArgumentRefusal(argument->typed) : refusal(argument->typed);
    written.push_back(argument ? KindName(*argument) : FormsWritten(Between(t_[from].begin, t_[at - 1].end)));
  });
  if (!refused) return;
  const std::string quantifier = SetQuantified(open, close) ? Upper(t_[open + 1].text) + ' ' : std::string();
  throw platform::SqlError(StandinMessage(refused + CallWritten(Upper(name.text), quantifier, written)));
}

namespace {

// Whether `function` (upper case) is one of the intervals between two
// values, named by their qualifier's code.
bool IsDifferenceFunction(const std::string& function) {
  return function.starts_with(std::string(kDatetimeDifferenceFunction) + '_');
}

}  // namespace

// A call as a refusal names it: a standard form the rewriting wrote as the
// stand-in's call (POSITION, SUBSTRING, TRIM) as the form is written.
std::string TExactRewrite::CallWritten(const std::string& function, const std::string& quantifier,
                                       const std::vector<std::string>& arguments) {
  constexpr size_t kSide = 0, kTrimmed = 1, kCharacter = 2, kStart = 1, kLength = 2;
  const auto given = [&](size_t n) { return n < arguments.size(); };
  if (function == kPositionFunction && arguments.size() == kArithmeticArguments)
    return "POSITION(" + arguments[0] + " IN " + arguments[1] + ')';
  if (function == kSubstringFunction && given(kStart))
    return "SUBSTRING(" + arguments[0] + " FROM " + arguments[kStart] +
           (given(kLength) ? " FOR " + arguments[kLength] : std::string()) + ')';
  // A user's function: its schema's and its own names, the rewriting's
  // literals.
  const auto unquoted = [](const std::string& literal) {
    return literal.size() >= 2 && literal.front() == '\'' ? LiteralValue(Tokens(literal).front()) : literal;
  };
  // The interval between two values: its form as written, which the
  // rewriting gives it last.
  constexpr size_t kDifferenceWritten = 4;
  if (IsDifferenceFunction(function) && given(kDifferenceWritten) && !given(kDifferenceWritten + 1))
    return unquoted(arguments[kDifferenceWritten]);
  if (function == kRoutineFunction && given(1)) {
    std::string list;
    for (size_t n = 2; n < arguments.size(); ++n) list += (list.empty() ? "" : ", ") + arguments[n];
    return unquoted(arguments[0]) + '.' + unquoted(arguments[1]) + '(' + list + ')';
  }
  if (function == kExtractFunction && given(1)) {
    const std::string& field = arguments[0];
    return "EXTRACT(" + (field.size() > 2 && field.front() == '\'' ? field.substr(1, field.size() - 2) : field) +
           " FROM " + arguments[1] + ')';
  }
  if (function == kTrimFunction && given(kTrimmed)) {
    // The side is the rewriting's literal of its word.
    const std::string& side = arguments[kSide];
    const std::string word = side.size() > 2 && side.front() == '\'' ? side.substr(1, side.size() - 2) : side;
    return "TRIM(" + word + (given(kCharacter) ? ' ' + arguments[kCharacter] : std::string()) + " FROM " +
           arguments[kTrimmed] + ')';
  }
  std::string name = function;
  if (name.starts_with(exprwords::kStandinPrefix)) name.erase(0, std::string_view(exprwords::kStandinPrefix).size());
  std::string list;
  for (const std::string& argument : arguments) list += (list.empty() ? "" : ", ") + argument;
  return name + '(' + quantifier + list + ')';
}

// A part of the statement as written: the stand-in's calls of the
// standard forms and of date, time and timestamp literals as the forms.
std::string TExactRewrite::FormsWritten(const std::string& text) {
  const std::vector<Token> t = Tokens(text);
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if ((!IsExprWord(t[i], {kPositionFunction, kSubstringFunction, kTrimFunction, kExtractFunction, kRoutineFunction}) &&
         !(t[i].kind == Token::Word && IsDifferenceFunction(Upper(t[i].text)))) ||
        !IsExprMark(t[i + 1], '('))
      continue;
    std::vector<std::string> arguments;
    size_t from = i + 2, at = from;
    for (int depth = 0; at < t.size(); ++at) {
      if (IsExprMark(t[at], '(')) ++depth;
      if (IsExprMark(t[at], ')') && depth-- == 0) break;
      if (depth == 0 && IsExprMark(t[at], ',')) {
        arguments.push_back(FormsWritten(text.substr(t[from].begin, t[at - 1].end - t[from].begin)));
        from = at + 1;
      }
    }
    if (at >= t.size() || from >= at) break;
    arguments.push_back(FormsWritten(text.substr(t[from].begin, t[at - 1].end - t[from].begin)));
    out += text.substr(copied, t[i].begin - copied) + CallWritten(Upper(t[i].text), {}, arguments);
    copied = t[at].end;
    i = at;
  }
  return LiteralsWritten(out + text.substr(copied));
}

// The word at `at` of a sequence: a SELECT starts a query of `members`,
// a set operation's word joins the next; SET starts an UPDATE's
// assignments, WHERE ends them.
void TExactRewrite::NoteMember(size_t at, TMembers& members, bool& setting) const {
  const Token& token = t_[at];
  if (IsExprWord(token, {"SELECT"})) members.items.emplace_back();
  if (IsExprWord(token, {"UNION", "INTERSECT", "EXCEPT"}))
    members.operators.push_back(Upper(token.text) +
                                (at + 1 < t_.size() && IsExprWord(t_[at + 1], {"ALL"}) ? " ALL" : ""));
  if (IsExprWord(token, {"SET"})) setting = true;
  if (IsExprWord(token, {"WHERE"})) setting = false;
}

// The columns of a set operation share one type (SharedType): a number
// beside a character string, a date, time, timestamp or interval beside
// another type, are refused naming the two items as written and the
// operator. A column one member of which reads an exact number is read as
// a decimal text in the value-ordering collation in each member.
void TExactRewrite::CheckSetOperation(const TMembers& members) {
  if (members.items.size() < 2 || members.operators.size() + 1 != members.items.size()) return;
  for (size_t column = 0; column < members.items.front().size(); ++column) {
    std::optional<TTyped> shared;
    std::string sharedName;
    bool exact = false;
    for (size_t member = 0; member < members.items.size(); ++member) {
      // A member of another count of items is SQLite's to refuse.
      if (column >= members.items[member].size()) return;
      const TItem& item = members.items[member][column];
      const TTyped typed = item.e ? item.e->typed : TTyped{};
      const std::string name = item.e ? KindName(*item.e) : item.written;
      const std::optional<TTyped> next = SharedType(shared, typed);
      if (!next)
        throw platform::SqlError(StandinMessage(
            (IsTemporal(shared->kind) || IsTemporal(typed.kind) ? kIntervalArithmetic : kNumberWithText) + sharedName +
            ' ' + members.operators[member - 1] + ' ' + name));
      if (!shared || shared->kind != next->kind) sharedName = name;
      shared = next;
      exact = exact || (item.e && item.e->exact);
    }
    if (!exact) continue;
    for (const std::vector<TItem>& items : members.items)
      if (items[column].e && !items[column].e->ordered) toOrder_.insert(items[column].first);
  }
}

TTyped TExactRewrite::Assigned(const std::string& name) const {
  const auto column = assigned_.find(name);
  return column == assigned_.end() ? TTyped{} : column->second;
}

// A value assigned to a column: a number into a character string's, or a
// character string into a number's, is refused naming the assignment as
// written; a value of another type than a date, time, timestamp or
// interval column's, or one of those into another column, as an INSERT's
// row is refused for it, naming the column, whether a row is written or
// not. A literal alone is its statement's literal check's.
void TExactRewrite::CheckAssigned(const std::string& column, const TTyped& to, const TExpression& value, size_t at,
                                  size_t end) const {
  // A literal alone, in parentheses or not, a number with its sign.
  while (at + 1 < end && IsExprMark(t_[at], '(') && IsExprMark(t_[end - 1], ')')) {
    ++at;
    --end;
  }
  bool literal = at < end;
  for (size_t i = at; i < end; ++i)
    literal = literal && (IsExprLiteral(t_[i]) || IsNumberWord(t_[i]) || IsExprMark(t_[i], '.') ||
                          (i == at && (IsExprMark(t_[i], '-') || IsExprMark(t_[i], '+'))));
  if (literal) return;
  switch (AssignedAs(to, value.typed)) {
    case TAssignment::Taken: return;
    case TAssignment::NumberWithText:
      // A table made again with a number's column now a character
      // string's takes its rows back by an INSERT's query.
      if (inserting_ && to.kind == TKind::Text) return;
      throw platform::SqlError(
          StandinMessage(kAssignedOfOtherType + column + " = " + Between(value.begin, value.end)));
    case TAssignment::OtherType:
      throw platform::SqlError(StandinMessage(kNotOfColumnType + assignedTable_ + '.' + column));
  }
}

std::map<size_t, TExactRewrite::TInsertTarget> TExactRewrite::InsertTargets() const {
  std::map<size_t, TInsertTarget> targets;
  // INSERT INTO <table> [(<columns>)], then VALUES or a query.
  size_t at = 2;
  while (at < t_.size() && (IsExprMark(t_[at], '.') || IsNameToken(t_[at])) &&
         !IsExprWord(t_[at], {"VALUES", "SELECT", "WITH", "DEFAULT"}))
    ++at;
  if (at >= t_.size()) return targets;
  std::vector<std::string> columns;
  if (IsExprMark(t_[at], '(') && at + 1 < t_.size() && !IsExprWord(t_[at + 1], {"SELECT", "WITH", "VALUES"})) {
    const size_t close = Closing(at, t_.size());
    for (size_t i = at + 1; i < close; ++i) {
      if (!IsNameToken(t_[i])) continue;
      // As the table names it: SQLite's names are one in either case.
      const auto named = std::find_if(insertedOrder_.begin(), insertedOrder_.end(), [&](const std::string& column) {
        return platform::SameSqlWord(column, t_[i].text);
      });
      columns.push_back(named == insertedOrder_.end() ? t_[i].text : *named);
    }
    at = close + 1;
  } else {
    columns = insertedOrder_;
  }
  if (at < t_.size() && IsExprWord(t_[at], {"VALUES"})) {
    for (size_t i = at + 1; i < t_.size() && IsExprMark(t_[i], '(');) {
      const size_t close = Closing(i, t_.size());
      if (close == t_.size()) break;
      AddInsertTargets(i + 1, close, false, columns, targets);
      i = close + 1;
      if (i >= t_.size() || !IsExprMark(t_[i], ',')) break;
      ++i;
    }
    return targets;
  }
  // The query's members: the SELECTs of its own level and of parentheses
  // that hold a member, not those of a WITH query, a source or a value.
  std::vector<bool> members{true};
  for (size_t i = at; i < t_.size(); ++i) {
    if (IsExprMark(t_[i], '(')) {
      const size_t word = IsExprWord(t_[i - 1], {"ALL"}) ? i - 2 : i - 1;
      const bool operatorBefore = IsExprWord(t_[word], {"UNION", "EXCEPT", "INTERSECT"});
      members.push_back(members.back() && (i == at || IsExprMark(t_[i - 1], '(') || operatorBefore));
    } else if (IsExprMark(t_[i], ')')) {
      if (members.size() > 1) members.pop_back();
    } else if (members.back() && IsExprWord(t_[i], {"SELECT"})) {
      size_t from = i + 1;
      if (from < t_.size() && IsExprWord(t_[from], {"DISTINCT", "ALL"})) ++from;
      size_t last = from;
      for (int depth = 0; last < t_.size(); ++last) {
        if (IsExprMark(t_[last], '(')) ++depth;
        else if (IsExprMark(t_[last], ')') && --depth < 0) break;
        else if (depth == 0 && (IsExprWord(t_[last], kItemEnds) || IsExprMark(t_[last], ';'))) break;
      }
      AddInsertTargets(from, last, true, columns, targets);
    }
  }
  return targets;
}

void TExactRewrite::AddInsertTargets(size_t from, size_t last, bool items, const std::vector<std::string>& columns,
                                     std::map<size_t, TInsertTarget>& targets) const {
  size_t column = 0;
  int depth = 0;
  for (size_t at = from; at <= last; ++at) {
    if (at < last && IsExprMark(t_[at], '(')) ++depth;
    if (at < last && IsExprMark(t_[at], ')')) --depth;
    if (at < last && (depth != 0 || !IsExprMark(t_[at], ','))) continue;
    // A "*" fills columns of its own count: the items after it are not
    // told apart.
    if (items && from < at && IsExprMark(t_[at - 1], '*') && (from + 1 == at || IsExprMark(t_[at - 2], '.'))) return;
    if (from < at && column < columns.size()) {
      size_t end = at;
      if (items && Named(from, at)) end = IsExprWord(t_[at - 2], {"AS"}) ? at - 2 : at - 1;
      targets.emplace(from, TInsertTarget{columns[column], end});
    }
    ++column;
    from = at + 1;
  }
}

// The kind of a word standing alone: a number, a column of a date, time,
// timestamp or interval type, the current date, time or timestamp.
TTyped TExactRewrite::WordKind(size_t first, size_t last) const {
  const Token& token = t_[first];
  // A number of digits alone is an integer's (one beyond an INTEGER's
  // range is told apart by its value: integerarith.h).
  if (IsNumberWord(token) && last == first + 1 && !Exponent(token) && !ExactToken(token)) return kIntegerTyped;
  if (IsNumberWord(token) || IsExprMark(token, '.')) return {TKind::Number};
  if (IsExprLiteral(token)) return ExactToken(token) ? TTyped{TKind::Number} : TTyped{TKind::Text};
  if (last == first + 1) {
    if (IsExprWord(token, {"CURRENT_DATE"})) return {TKind::Date};
    if (IsExprWord(token, {"CURRENT_TIME"})) return {TKind::Time};
    if (IsExprWord(token, {"CURRENT_TIMESTAMP", "LOCALTIMESTAMP"})) return {TKind::Timestamp};
  }
  const auto kind = kinds_.find(t_[last - 1].text);
  if (kind != kinds_.end()) return kind->second;
  // A name tables of the statement hold with different types: the
  // column of the table its qualifier names, or of the table of the
  // nearest query around it that holds one.
  const bool qualified = last >= first + 3 && IsExprMark(t_[last - 2], '.');
  const std::optional<std::string> table =
      qualified ? TableQualified(t_[last - 3].text) : TableInScope(last - 1, t_[last - 1].text);
  if (!table) return {};
  const TColumnKinds& held = shared_.at(*table);
  const auto column = held.find(t_[last - 1].text);
  return column == held.end() ? TTyped{} : column->second;
}

// The table of shared_ holding `column` that the FROM of the nearest
// query around `at` names; nothing where none does, or two.
std::optional<std::string> TExactRewrite::TableInScope(size_t at, const std::string& column) const {
  // The parentheses around `at`, innermost first, then the statement.
  std::vector<std::pair<size_t, size_t>> scopes;
  int depth = 0;
  for (size_t i = at; i-- > 0;) {
    if (IsExprMark(t_[i], ')')) ++depth;
    if (!IsExprMark(t_[i], '(')) continue;
    if (depth > 0) {
      --depth;
      continue;
    }
    scopes.emplace_back(i + 1, Closing(i, t_.size()));
  }
  scopes.emplace_back(0, t_.size());
  for (const auto& [begin, end] : scopes) {
    std::optional<std::string> found;
    bool sources = false;
    for (size_t i = begin, level = 0; i < end; ++i) {
      if (IsExprMark(t_[i], '(')) ++level;
      if (IsExprMark(t_[i], ')') && level > 0) --level;
      if (level != 0) continue;
      if (IsExprWord(t_[i], {"FROM", "JOIN"})) sources = true;
      else if (IsExprWord(t_[i], kItemEnds) || IsExprWord(t_[i], {"ON", "USING"})) sources = false;
      if (!sources || !IsNameToken(t_[i]) || (i + 1 < end && IsExprMark(t_[i + 1], '.'))) continue;
      const auto held = shared_.find(t_[i].text);
      if (held == shared_.end() || !held->second.contains(column)) continue;
      if (found && *found != held->first) return std::nullopt;
      found = held->first;
    }
    if (found) return found;
  }
  return std::nullopt;
}

// The table of shared_ a qualifier names: the table's own name, or a
// correlation name given it ("<table> [AS] <name>").
std::optional<std::string> TExactRewrite::TableQualified(const std::string& qualifier) const {
  if (shared_.contains(qualifier)) return qualifier;
  for (size_t i = 1; i < t_.size(); ++i) {
    if (!IsNameToken(t_[i]) || t_[i].text != qualifier || IsExprMark(t_[i - 1], '.')) continue;
    const size_t table = IsExprWord(t_[i - 1], {"AS"}) && i > 1 ? i - 2 : i - 1;
    if (shared_.contains(t_[table].text)) return t_[table].text;
  }
  return std::nullopt;
}
}  // namespace symfoware::exactrewrite
