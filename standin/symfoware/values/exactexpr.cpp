#include "standin/symfoware/values/exactexpr.h"

#include <sqlite3.h>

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
#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/division.h"
#include "standin/symfoware/values/intervalarith.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/viewtext.h"

namespace symfoware {

namespace {

enum class TOperation { Add, Subtract, Multiply, Divide };

struct TArithmetic {
  char Sign;
  const char* Function;
  TOperation Operation;
};

constexpr TArithmetic kArithmetic[] = {{'+', "STANDIN_ADD", TOperation::Add},
                                       {'-', "STANDIN_SUBTRACT", TOperation::Subtract},
                                       {'*', "STANDIN_MULTIPLY", TOperation::Multiply},
                                       {'/', "STANDIN_DIVIDE", TOperation::Divide}};
constexpr int kArithmeticArguments = 2;

// The exact function of an operator's sign.
std::string ArithmeticFunction(char sign) {
  for (const TArithmetic& a : kArithmetic)
    if (a.Sign == sign) return a.Function;
  return {};
}

// The server's refusal of a text that is no number in arithmetic (SQLSTATE
// 22018); the text follows.
const char kNotANumber[] = "JYP5021E 数値に変換できない値は演算できません: ";

// Room for a double written with kDoubleDigits digits and its exponent.
constexpr size_t kDoubleTextRoom = 32;

// The number a value is, exactly as it reads: an integer, a double to the
// digits SQLite writes it with, a text that writes a number.
std::optional<TDecimal> ExactOperand(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return DecimalOfInteger(sqlite3_value_int64(value));
    case SQLITE_FLOAT: {
      const double d = sqlite3_value_double(value);
      if (!std::isfinite(d)) return std::nullopt;
      char text[kDoubleTextRoom];
      std::snprintf(text, sizeof text, "%.*g", kDoubleDigits, d);
      return ParseDecimal(text);
    }
    case SQLITE_TEXT: return ParseDecimal(reinterpret_cast<const char*>(sqlite3_value_text(value)));
    default: return std::nullopt;
  }
}

// SQLite's own answer over two integers (a sum, difference or product),
// where it stays within 64 bits.
std::optional<sqlite3_int64> IntegerAnswer(TOperation operation, sqlite3_int64 x, sqlite3_int64 y) {
  sqlite3_int64 out = 0;
  const bool overflow = operation == TOperation::Add        ? __builtin_add_overflow(x, y, &out)
                        : operation == TOperation::Subtract ? __builtin_sub_overflow(x, y, &out)
                                                            : __builtin_mul_overflow(x, y, &out);
  return overflow ? std::nullopt : std::optional<sqlite3_int64>(out);
}

double DoubleAnswer(TOperation operation, double x, double y) {
  return operation == TOperation::Add ? x + y : operation == TOperation::Subtract ? x - y : x * y;
}

std::optional<TDecimal> ExactAnswer(TOperation operation, const TDecimal& x, const TDecimal& y) {
  switch (operation) {
    case TOperation::Add: return AddDecimals(x, y);
    case TOperation::Subtract: return AddDecimals(x, NegatedDecimal(y));
    case TOperation::Multiply: return MultipliedDecimals(x, y);
    case TOperation::Divide: return DividedDecimals(x, y);
  }
  return std::nullopt;
}

void ResultDecimal(sqlite3_context* context, const TDecimal& number) {
  const std::string written = DecimalText(number);
  sqlite3_result_text(context, written.c_str(), static_cast<int>(written.size()), SQLITE_TRANSIENT);
}

// The refusal of the value that is no number.
void RefuseNotANumber(sqlite3_context* context, sqlite3_value* value) {
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const std::string message = kNotANumber + std::string(text ? text : "");
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// STANDIN_ADD(x, y) and its kin: a number written as text is computed
// with digit for digit, and so are integers whose result leaves 64 bits
// and every quotient (a decimal one, as the server divides exact numbers;
// a division by zero refused); integers and doubles alone otherwise answer
// as SQLite's operator.
void Compute(sqlite3_context* context, int, sqlite3_value** argv) {
  const TOperation operation = static_cast<const TArithmetic*>(sqlite3_user_data(context))->Operation;
  const int xType = sqlite3_value_type(argv[0]), yType = sqlite3_value_type(argv[1]);
  if (xType == SQLITE_NULL || yType == SQLITE_NULL) return sqlite3_result_null(context);
  const bool numbers = (xType == SQLITE_INTEGER || xType == SQLITE_FLOAT) &&
                       (yType == SQLITE_INTEGER || yType == SQLITE_FLOAT) && operation != TOperation::Divide;
  if (numbers && (xType == SQLITE_FLOAT || yType == SQLITE_FLOAT))
    return sqlite3_result_double(
        context, DoubleAnswer(operation, sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
  if (numbers)
    if (const std::optional<sqlite3_int64> n =
            IntegerAnswer(operation, sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1])))
      return sqlite3_result_int64(context, *n);
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> x = ExactOperand(argv[0]), y = ExactOperand(argv[1]);
    if (!x || !y) return RefuseNotANumber(context, argv[x ? 1 : 0]);
    const std::optional<TDecimal> answer = ExactAnswer(operation, *x, *y);
    if (!answer) return RefuseDivisionByZero(context);
    ResultDecimal(context, *answer);
  });
}

// STANDIN_ABS(x) and STANDIN_ROUND(x [, digits]): ABS and ROUND of a number
// digit for digit (ROUND half away from zero, as SQLite's), where SQLite's
// would answer a double.
void ExactAbsolute(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    std::optional<TDecimal> x = ExactOperand(argv[0]);
    if (!x) return RefuseNotANumber(context, argv[0]);
    x->Negative = false;
    ResultDecimal(context, *x);
  });
}

void ExactRound(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int at = 0; at < argc; ++at)
    if (sqlite3_value_type(argv[at]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> x = ExactOperand(argv[0]);
    if (!x) return RefuseNotANumber(context, argv[0]);
    ResultDecimal(context, RoundedDecimal(*x, argc > 1 ? sqlite3_value_int64(argv[1]) : 0));
  });
}

// STANDIN_FLOOR, STANDIN_CEIL and STANDIN_TRUNC: the integer below, above
// or toward zero from a number, digit for digit.
enum class TIntegerWay { Down, Up, TowardZero };

template <TIntegerWay kWay>
void ExactInteger(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    std::optional<TDecimal> x = ExactOperand(argv[0]);
    if (!x) return RefuseNotANumber(context, argv[0]);
    const bool away = !x->Fraction.empty() && (kWay == TIntegerWay::Down ? x->Negative
                                               : kWay == TIntegerWay::Up ? !x->Negative
                                                                         : false);
    x->Fraction.clear();
    ResultDecimal(context, away ? AddDecimals(*x, DecimalOfInteger(x->Negative ? -1 : 1)) : *x);
  });
}

// STANDIN_SIGN(x): -1, 0 or 1.
void ExactSign(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> x = ExactOperand(argv[0]);
    if (!x) return RefuseNotANumber(context, argv[0]);
    sqlite3_result_int(context, CompareDecimals(*x, TDecimal{}));
  });
}

// The server's refusal of a remainder whose quotient leaves the digits an
// exact quotient keeps.
const char kRemainderTooWide[] = "JYP5022E 商の桁数が多すぎるため剰余を求められません: ";

const char kExactRemainder[] = "STANDIN_MOD";

// STANDIN_MOD(x, y): x less y times the quotient cut toward zero (the sign
// of x, as SQLite's); a division by zero refused.
void ExactRemainder(sqlite3_context* context, int, sqlite3_value** argv) {
  for (int at = 0; at < kArithmeticArguments; ++at)
    if (sqlite3_value_type(argv[at]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> x = ExactOperand(argv[0]), y = ExactOperand(argv[1]);
    if (!x || !y) return RefuseNotANumber(context, argv[x ? 1 : 0]);
    std::optional<TDecimal> quotient = DividedDecimals(*x, *y);
    if (!quotient) return RefuseDivisionByZero(context);
    // A quotient cut within its whole digits would leave a wrong remainder.
    if (quotient->Whole.size() >= kQuotientDigits) {
      const std::string message = kRemainderTooWide + DecimalText(*x);
      return sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
    }
    quotient->Fraction.clear();
    ResultDecimal(context, AddDecimals(*x, NegatedDecimal(MultipliedDecimals(*y, *quotient))));
  });
}

// The server's refusal of a CAST to a DECIMAL or NUMERIC too narrow for
// the value; the value follows.
const char kCastOutOfRange[] = "JYP5024E 値が CAST の型の桁数を超えています: ";
const char kExactCast[] = "STANDIN_CAST_DECIMAL";
constexpr int kExactCastArguments = 3;
const char kIntegerCast[] = "STANDIN_CAST_INTEGER";
constexpr int kIntegerCastArguments = 2;

// The integer types a CAST rounds to, by name, and the largest each holds.
struct TIntegerCast {
  const char* Type;
  sqlite3_int64 Largest;
};
constexpr TIntegerCast kIntegerCasts[] = {{"SMALLINT", kLargestSmallint},
                                          {"INTEGER", kLargestInteger},
                                          {"INT", kLargestInteger}};

void RefuseCast(sqlite3_context* context, const char* refusal, const TDecimal& x) {
  const std::string message = refusal + DecimalText(x);
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// A number of at most a double's digits as SQLite keeps it: an integer, or
// a double.
void ResultNumber(sqlite3_context* context, const TDecimal& number) {
  const std::string written = DecimalText(number);
  if (number.Fraction.empty()) return sqlite3_result_int64(context, std::stoll(written));
  sqlite3_result_double(context, std::strtod(written.c_str(), nullptr));
}

// STANDIN_CAST_DECIMAL(x, precision, scale): a CAST to a DECIMAL or
// NUMERIC, rounded to its scale as the server rounds and as its column
// keeps a stored value; digit for digit where it is wider than a double.
void ExactCast(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> x = ExactOperand(argv[0]);
    if (!x) return RefuseNotANumber(context, argv[0]);
    const sqlite3_int64 precision = sqlite3_value_int64(argv[1]), scale = sqlite3_value_int64(argv[2]);
    const TDecimal rounded = RoundedDecimal(*x, scale);
    if (static_cast<sqlite3_int64>(rounded.Whole.size()) > precision - scale)
      return RefuseCast(context, kCastOutOfRange, *x);
    if (precision > kDoubleDigits) return ResultDecimal(context, rounded);
    ResultNumber(context, rounded);
  });
}

// STANDIN_CAST_INTEGER(x, largest): a CAST to SMALLINT or INTEGER, rounded
// half away from zero as its column keeps a stored value (SQLite's CAST
// would cut it), and refused as storing refuses beyond the type.
void IntegerCast(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> x = ExactOperand(argv[0]);
    if (!x) return RefuseNotANumber(context, argv[0]);
    const sqlite3_int64 largest = sqlite3_value_int64(argv[1]);
    const TDecimal rounded = RoundedDecimal(*x, 0);
    if (CompareDecimals(rounded, DecimalOfInteger(largest)) > 0 ||
        CompareDecimals(rounded, DecimalOfInteger(-largest - 1)) < 0)
      return RefuseCast(context, kOutOfRangeValue, *x);
    ResultNumber(context, rounded);
  });
}

struct TExactFunction {
  const char* Name;   // as the statement calls it
  const char* Exact;  // the function called in its place over exact numbers
  void (*Function)(sqlite3_context*, int, sqlite3_value**);
  int FewestArguments, MostArguments;
};
constexpr TExactFunction kExactFunctions[] = {
    {"ABS", "STANDIN_ABS", ExactAbsolute, 1, 1},
    {"ROUND", "STANDIN_ROUND", ExactRound, 1, 2},
    {"FLOOR", "STANDIN_FLOOR", ExactInteger<TIntegerWay::Down>, 1, 1},
    {"CEIL", "STANDIN_CEIL", ExactInteger<TIntegerWay::Up>, 1, 1},
    {"CEILING", "STANDIN_CEIL", ExactInteger<TIntegerWay::Up>, 1, 1},
    {"TRUNC", "STANDIN_TRUNC", ExactInteger<TIntegerWay::TowardZero>, 1, 1},
    {"SIGN", "STANDIN_SIGN", ExactSign, 1, 1},
    {"MOD", kExactRemainder, ExactRemainder, kArithmeticArguments, kArithmeticArguments}};
// Functions that answer a double, whatever their arguments: over an exact
// number they are refused rather than answer from its rounding.
const char* const kRoundingFunctions[] = {"SQRT", "EXP", "LN", "LOG", "LOG10", "LOG2", "POWER", "POW", "TOTAL",
                                          "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "ATAN2", "SINH", "COSH",
                                          "TANH", "ASINH", "ACOSH", "ATANH", "DEGREES", "RADIANS"};
// Followed by the function.
const char kRoundingFunction[] = "JYP5023E 桁数の多い10進数の値が丸められるため、この関数は使えません: ";

// Words that end an operand: clauses and the operators spelled as words.
// A sign after one of them is a sign, not a subtraction.
const char* const kNotOperands[] = {
    "SELECT", "FROM",     "WHERE", "GROUP",  "BY",     "HAVING", "ORDER",  "ASC",     "DESC",   "AND",
    "OR",     "NOT",      "IS",    "IN",     "BETWEEN", "LIKE",  "ESCAPE", "AS",      "ON",     "USING",
    "JOIN",   "INNER",    "LEFT",  "RIGHT",  "OUTER",  "CROSS",  "FULL",   "NATURAL", "UNION",  "ALL",
    "DISTINCT", "EXCEPT", "INTERSECT", "LIMIT", "OFFSET", "SET", "VALUES", "INTO",    "INSERT", "UPDATE",
    "DELETE", "WITH",     "WHEN",  "THEN",   "ELSE",   "END",    "COLLATE", "EXISTS", "ANY",    "SOME",
    "FETCH",  "FIRST",    "ROWS",  "ONLY",   "RETURNING", "GLOB", "REGEXP", "MATCH",  "NULLS",  "WINDOW"};
// Words that end an item of a select list.
const char* const kItemEnds[] = {"FROM",  "WHERE",     "GROUP", "HAVING", "ORDER",
                                 "LIMIT", "UNION",     "EXCEPT", "INTERSECT", "WINDOW"};
// Clause words after which a sequence of sources follows, not values.
const char* const kSourceClauses[] = {"FROM", "JOIN", "INTO", "UPDATE", "WITH", "UNION", "EXCEPT", "INTERSECT"};
// Words before a parenthesised query that is no single value.
const char* const kQueryTakers[] = {"IN", "EXISTS", "ANY", "SOME", "ALL"};
// Functions whose value is one of their arguments' or made of them: their
// result is an exact number where an argument is.
const char* const kValueFunctions[] = {"COALESCE", "NVL", "IFNULL", "NULLIF", "MAX",
                                       "MIN",      "SUM", "AVG",    "ABS",    "ROUND"};
// Functions whose value is one of their arguments': of their arguments'
// type where all share one.
const char* const kKindKeepingFunctions[] = {"COALESCE", "NVL", "IFNULL", "NULLIF", "MAX", "MIN"};
// The statements whose expressions are made exact.
const char* const kRowStatements[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"};

template <size_t N>
bool IsExprWord(const Token& token, const char* const (&words)[N]) {
  if (token.kind != Token::Word) return false;
  for (const char* word : words)
    if (platform::SameSqlWord(token.text, word)) return true;
  return false;
}

bool IsExprMark(const Token& token, char c) { return token.kind == Token::Punct && token.text[0] == c; }

bool IsExprLiteral(const Token& token) { return token.kind == Token::Word && token.text[0] == '\''; }

// Whether the token is one of the marks `signs`.
bool IsSignOf(const Token& token, std::string_view signs) {
  return token.kind == Token::Punct && signs.find(token.text[0]) != std::string_view::npos;
}

// Whether the token is a name, quoted or not.
bool IsNameToken(const Token& token) {
  return token.kind == Token::Quoted || (token.kind == Token::Word && !IsExprLiteral(token));
}

bool IsNumberWord(const Token& token) {
  return token.kind == Token::Word && token.text[0] >= '0' && token.text[0] <= '9';
}

// What a value is, as far as the statement shows it: arithmetic where a
// date, time, timestamp or interval takes part goes through the stand-in's
// functions, and a form a server does not take is refused by its types.
enum class TKind { Unknown, Number, Date, Time, Timestamp, Interval };

// A kind with an interval's fields (its qualifier's code; 0 where the
// statement does not show them).
struct TTyped {
  TKind kind = TKind::Unknown;
  int fields = 0;
};

bool IsDatetime(TKind kind) { return kind == TKind::Date || kind == TKind::Time || kind == TKind::Timestamp; }
bool IsTemporal(TKind kind) { return IsDatetime(kind) || kind == TKind::Interval; }

bool IsYearMonth(int fields) {
  const std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(fields);
  return qualifier && qualifier->first <= TIntervalField::Month;
}

// Whether an interval of `fields` may move a value of `kind`.
bool Moves(TKind kind, int fields) {
  return IntervalMoves(kind == TKind::Date   ? TDatetimeKind::Date
                       : kind == TKind::Time ? TDatetimeKind::Time
                                             : TDatetimeKind::Timestamp,
                       fields);
}

// The fields of a sum of two intervals; nothing when their classes differ.
std::optional<int> SumFields(int left, int right) {
  if (left == 0 || right == 0) return 0;
  if (IsYearMonth(left) != IsYearMonth(right)) return std::nullopt;
  const TIntervalQualifier a = *IntervalFieldsOfCode(left), b = *IntervalFieldsOfCode(right);
  return IntervalCode(std::min(a.first, b.first), std::max(a.last, b.last)).value_or(0);
}

// The kind of `left <sign> right` where one of them is a date, time,
// timestamp or interval; nothing for a form a server does not take.
std::optional<TTyped> TemporalResult(char sign, const TTyped& left, const TTyped& right) {
  const bool moving = sign == '+' || sign == '-';
  if (moving && IsDatetime(right.kind) && sign == '-') return std::nullopt;
  if (moving && IsDatetime(left.kind)) {
    if (right.kind == TKind::Unknown) return left;
    if (right.kind == TKind::Interval && Moves(left.kind, right.fields)) return left;
    return std::nullopt;
  }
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
  if (moving && left.kind == TKind::Unknown) return IsDatetime(right.kind) ? right : TTyped{};
  const auto scales = [](const TTyped& interval, const TTyped& number) {
    return interval.kind == TKind::Interval && (number.kind == TKind::Number || number.kind == TKind::Unknown);
  };
  if (sign == '*' && scales(right, left)) return right;
  if ((sign == '*' || sign == '/') && scales(left, right)) return left;
  return std::nullopt;
}

// The kind a column's declared type gives.
std::optional<TTyped> KindOfDeclared(std::string_view declared) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : std::string(declared) + ' ') {
    if (platform::IsSqlNameChar(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (words.empty()) return std::nullopt;
  if (platform::SameSqlWord(words[0], "DATE")) return TTyped{TKind::Date};
  if (platform::SameSqlWord(words[0], "TIME")) return TTyped{TKind::Time};
  if (platform::SameSqlWord(words[0], "TIMESTAMP")) return TTyped{TKind::Timestamp};
  if (!platform::SameSqlWord(words[0], "INTERVAL")) return std::nullopt;
  std::optional<TIntervalField> first, last;
  for (size_t i = 1; i < words.size(); ++i)
    if (const std::optional<TIntervalField> field = IntervalFieldNamed(words[i])) {
      if (!first) first = field;
      last = field;
    }
  return TTyped{TKind::Interval, first ? IntervalCode(*first, *last).value_or(0) : 0};
}

// Where a value stands: in a select list (whose items keep their names),
// among sources (tables, subqueries of FROM), or anywhere else.
enum class TPlace { SelectList, Sources, Values };

// An expression rewritten: its text, the bytes of the statement it stands
// for, whether it reads an exact number, and whether its value is to be
// read as a decimal text in the value-ordering collation.
struct TExpression {
  std::string text;
  size_t begin, end;
  bool exact = false;
  bool ordered = false;
  TTyped typed = {};
};

using TColumnKinds = std::map<std::string, TTyped>;

class TExactRewrite {
 public:
  TExactRewrite(const std::string& sql, std::vector<Token> tokens, std::set<std::string> columns, TColumnKinds kinds)
      : sql_(sql), t_(std::move(tokens)), columns_(std::move(columns)), kinds_(std::move(kinds)) {}

  std::string Run() {
    if (t_.empty()) return sql_;
    return sql_.substr(0, t_.front().begin) + Sequence(0, t_.size(), TPlace::Values) + sql_.substr(t_.back().end);
  }

 private:
  std::string Between(size_t from, size_t to) const { return sql_.substr(from, to - from); }

  // Whether the token reads an exact number: an exact column's name, or a
  // literal of more digits than a double holds.
  bool ExactToken(const Token& token) const {
    if (IsNameToken(token)) return columns_.count(token.text) != 0;
    if (!IsExprLiteral(token)) return false;
    const std::optional<TDecimal> number = ParseDecimal(std::string_view(token.text).substr(1, token.text.size() - 2));
    return number && (number->Whole.size() + number->Fraction.size()) > static_cast<size_t>(kDoubleDigits);
  }

  bool ExactWithin(size_t first, size_t last) const {
    for (size_t i = first; i < last; ++i)
      if (ExactToken(t_[i])) return true;
    return false;
  }

  // The index of the ")" closing the "(" at `open`; `end` when none does.
  size_t Closing(size_t open, size_t end) const {
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
      if (IsExprMark(t_[i], '(')) ++depth;
      if (IsExprMark(t_[i], ')') && --depth == 0) return i;
    }
    return end;
  }

  // How many arguments the parentheses at [open, close] hold.
  size_t Arguments(size_t open, size_t close) const {
    if (open + 1 == close) return 0;
    size_t count = 1;
    int depth = 0;
    for (size_t i = open + 1; i < close; ++i) {
      if (IsExprMark(t_[i], '(')) ++depth;
      if (IsExprMark(t_[i], ')')) --depth;
      if (depth == 0 && IsExprMark(t_[i], ',')) ++count;
    }
    return count;
  }

  // The index of the END of the CASE at `at`; `end` when none.
  size_t CaseEnd(size_t at, size_t end) const {
    int depth = 0;
    for (size_t i = at; i < end; ++i) {
      if (IsExprWord(t_[i], {"CASE"})) ++depth;
      if (IsExprWord(t_[i], {"END"}) && --depth == 0) return i;
    }
    return end;
  }

  // Whether a THEN or ELSE of the CASE reads an exact number.
  bool ExactResults(size_t first, size_t last) const {
    bool result = false;
    for (size_t i = first; i < last; ++i) {
      if (IsExprWord(t_[i], {"THEN", "ELSE"})) result = true;
      if (IsExprWord(t_[i], {"WHEN"})) result = false;
      if (result && ExactToken(t_[i])) return true;
    }
    return false;
  }

  // Whether the select list of the query in [first, last) reads an exact
  // number.
  bool ExactSelectList(size_t first, size_t last) const {
    int depth = 0;
    for (size_t i = first; i < last; ++i) {
      if (IsExprMark(t_[i], '(')) ++depth;
      if (IsExprMark(t_[i], ')')) --depth;
      if (depth == 0 && IsExprWord(t_[i], {"FROM"})) return false;
      if (ExactToken(t_[i])) return true;
    }
    return false;
  }

  // The tokens in [first, last) rewritten, from the first's start to the
  // last's end.
  std::string Sequence(size_t first, size_t last, TPlace place, TTyped* whole = nullptr) {
    std::string out;
    size_t copied = first < last ? t_[first].begin : 0;
    // The select list's item being read, from its first token, and whether
    // its text changed: it is named by its text as written unless it has a
    // name.
    std::optional<size_t> item;
    bool itemChanged = false;
    const auto endItem = [&](size_t end) {
      if (item && itemChanged && !Named(*item, end)) {
        out += Between(copied, t_[end - 1].end) + " AS " + QuotedName(Between(t_[*item].begin, t_[end - 1].end));
        copied = t_[end - 1].end;
      }
      item.reset();
      itemChanged = false;
    };
    for (size_t i = first; i < last;) {
      const Token& token = t_[i];
      if (place == TPlace::SelectList) {
        if (IsExprMark(token, ',') || IsExprWord(token, kItemEnds) || IsExprWord(token, kSourceClauses)) endItem(i);
        else if (!item && !IsExprWord(token, {"SELECT", "DISTINCT", "ALL"})) item = i;
      }
      if (IsExprWord(token, kNotOperands) || IsExprMark(token, ',')) {
        if (IsExprWord(token, {"SELECT"})) place = TPlace::SelectList;
        else if (IsExprWord(token, kSourceClauses)) place = TPlace::Sources;
        else if (place == TPlace::SelectList ? IsExprWord(token, kItemEnds)
                                             : !IsExprWord(token, {"DISTINCT", "ALL", "AS"}) && !IsExprMark(token, ','))
          place = TPlace::Values;
        ++i;
        continue;
      }
      const size_t at = i;
      std::optional<TExpression> e = Additive(i, last, place);
      if (!e) {
        ++i;
        continue;
      }
      if (whole && at == first && i == last) *whole = e->typed;
      if (e->ordered || e->text != Between(e->begin, e->end)) {
        out += Between(copied, t_[at].begin) +
               (e->ordered ? "CAST(" + e->text + " AS " + kDecimalTextType + ") COLLATE " + kDecimalCollation : e->text);
        copied = e->end;
        itemChanged = true;
      }
    }
    if (place == TPlace::SelectList) endItem(last);
    if (first < last) out += Between(copied, t_[last - 1].end);
    return out;
  }

  // Whether the select list's item in [first, end) ends in its name: AS
  // and a name, or a name after an operand.
  bool Named(size_t first, size_t end) const {
    if (end < first + 2) return false;
    const Token& name = t_[end - 1];
    const Token& before = t_[end - 2];
    if (IsExprWord(before, {"AS"})) return true;
    const bool isName = name.kind == Token::Quoted || (IsNameToken(name) && !IsNumberWord(name) &&
                                                       !IsExprWord(name, kNotOperands));
    const bool afterOperand = IsExprMark(before, ')') || before.kind == Token::Quoted ||
                              (before.kind == Token::Word && (!IsExprWord(before, kNotOperands) ||
                                                              IsExprWord(before, {"END"})));
    return isName && afterOperand;
  }

  // term (("+" | "-") term)*, a term being factor (("*" | "/" | "%") factor)*.
  std::optional<TExpression> Additive(size_t& i, size_t last, TPlace place) {
    return Chain(i, last, place, "+-");
  }

  std::optional<TExpression> Chain(size_t& i, size_t last, TPlace place, const char* signs) {
    const bool additive = signs[0] == '+';
    std::optional<TExpression> left = additive ? Chain(i, last, place, "*/%") : Concatenation(i, last, place);
    while (left && i + 1 < last && IsSignOf(t_[i], signs)) {
      size_t next = i + 1;
      std::optional<TExpression> right = additive ? Chain(next, last, place, "*/%") : Concatenation(next, last, place);
      if (!right) break;
      left = Binary(t_[i].text[0], *left, *right);
      i = next;
    }
    return left;
  }

  // factor ("||" factor)*: text, never a number to make exact.
  std::optional<TExpression> Concatenation(size_t& i, size_t last, TPlace place) {
    std::optional<TExpression> left = Unary(i, last, place);
    while (left && i + 2 < last && IsExprMark(t_[i], '|') && IsExprMark(t_[i + 1], '|')) {
      size_t next = i + 2;
      std::optional<TExpression> right = Unary(next, last, place);
      if (!right) break;
      left = TExpression{left->text + Between(left->end, right->begin) + right->text, left->begin, right->end,
                         left->exact || right->exact, false};
      i = next;
    }
    return left;
  }

  // Over exact numbers the exact function; a division over others the
  // one refusing a zero divisor; other arithmetic over others as written.
  TExpression Binary(char sign, const TExpression& left, const TExpression& right) const {
    if (IsTemporal(left.typed.kind) || IsTemporal(right.typed.kind)) return TemporalBinary(sign, left, right);
    const bool exact = left.exact || right.exact;
    const std::string function = exact         ? (sign == '%' ? kExactRemainder : ArithmeticFunction(sign))
                                 : sign == '/' ? SqliteDivisionFunction(TDivision::Quotient)
                                 : sign == '%' ? SqliteDivisionFunction(TDivision::Remainder)
                                               : std::string();
    if (function.empty())
      return {left.text + Between(left.end, right.begin) + right.text, left.begin, right.end, false, false};
    return {function + '(' + left.text + ", " + right.text + ')', left.begin, right.end, exact, exact};
  }

  std::optional<TExpression> Unary(size_t& i, size_t last, TPlace place) {
    if (i + 1 < last && (IsExprMark(t_[i], '-') || IsExprMark(t_[i], '+'))) {
      const size_t sign = i;
      size_t next = i + 1;
      std::optional<TExpression> operand = Unary(next, last, place);
      if (!operand) return std::nullopt;
      i = next;
      if (IsDatetime(operand->typed.kind))
        throw platform::SqlError(StandinMessage(kIntervalArithmetic + t_[sign].text + ' ' + KindName(*operand)));
      if (operand->typed.kind == TKind::Interval && IsExprMark(t_[sign], '-')) {
        TExpression negated =
            TemporalBinary('*', *operand, TExpression{"-1", operand->end, operand->end, false, false, {TKind::Number}});
        negated.begin = t_[sign].begin;
        return negated;
      }
      if (IsExprMark(t_[sign], '-') && operand->exact)
        return TExpression{ArithmeticFunction('-') + "(0, " + operand->text + ')', t_[sign].begin, operand->end, true,
                           true};
      return TExpression{Between(t_[sign].begin, operand->begin) + operand->text, t_[sign].begin, operand->end,
                         operand->exact, operand->ordered};
    }
    return Operand(i, last, place);
  }

  // A parenthesised part: its inside rewritten.
  TExpression Parenthesised(size_t open, size_t close, TPlace place) {
    if (open + 1 == close) return {Between(t_[open].begin, t_[close].end), t_[open].begin, t_[close].end};
    // A part of a select list's item is no item.
    TTyped typed;
    const std::string inside = Sequence(open + 1, close, place == TPlace::SelectList ? TPlace::Values : place, &typed);
    return {Between(t_[open].begin, t_[open + 1].begin) + inside + Between(t_[close - 1].end, t_[close].end),
            t_[open].begin, t_[close].end, ExactWithin(open, close), false, typed};
  }

  std::optional<TExpression> Operand(size_t& i, size_t last, TPlace place) {
    const Token& token = t_[i];
    if (IsExprMark(token, '(')) {
      const size_t close = Closing(i, last);
      if (close == last) return std::nullopt;
      const bool query = IsExprWord(t_[i + 1], {"SELECT", "WITH", "VALUES"});
      TExpression e = Parenthesised(i, close, query ? TPlace::Values : place);
      // A query of one value in an expression; not a source, nor IN's list.
      e.ordered = query && place != TPlace::Sources && !(i > 0 && IsExprWord(t_[i - 1], kQueryTakers)) &&
                  ExactSelectList(i + 1, close);
      e.exact = e.ordered || (!query && e.exact);
      if (query) e.typed = {};
      i = close + 1;
      return e;
    }
    if (IsExprWord(token, {"CASE"})) {
      const size_t end = CaseEnd(i, last);
      if (end == last) return std::nullopt;
      TExpression e{Between(token.begin, t_[i + 1].begin) + Sequence(i + 1, end, TPlace::Values) +
                        Between(t_[end - 1].end, t_[end].end),
                    token.begin, t_[end].end, ExactResults(i + 1, end), false};
      e.ordered = e.exact;
      i = end + 1;
      return e;
    }
    const bool word = token.kind == Token::Word || token.kind == Token::Quoted;
    const bool fraction = IsExprMark(token, '.') && i + 1 < last && IsNumberWord(t_[i + 1]);
    if ((!word && !IsExprMark(token, '?') && !fraction) || IsExprWord(token, kNotOperands)) return std::nullopt;
    const size_t first = i;
    i += fraction ? 2 : 1;
    // A qualified name, or a number's fraction and exponent.
    while (i + 1 < last && IsExprMark(t_[i], '.') && IsNameToken(t_[i + 1])) i += 2;
    const Token& before = t_[i - 1];
    if (IsNumberWord(t_[first]) && (before.text.back() == 'e' || before.text.back() == 'E') && i + 1 < last &&
        (IsExprMark(t_[i], '+') || IsExprMark(t_[i], '-')) && IsNumberWord(t_[i + 1]))
      i += 2;
    TExpression e{Between(t_[first].begin, t_[i - 1].end), t_[first].begin, t_[i - 1].end, ExactWithin(first, i)};
    e.typed = WordKind(first, i);
    if (token.kind != Token::Word || IsExprLiteral(token) || i >= last || !IsExprMark(t_[i], '(')) return e;
    e.typed = {};
    // A call, with its window when it has one.
    const size_t close = Closing(i, last);
    if (close == last) return e;
    if (IsExprWord(token, {"CAST"}))
      if (std::optional<TExpression> cast = RoundingCast(i, close)) {
        i = close + 1;
        return cast;
      }
    const TExpression arguments = Parenthesised(i, close, TPlace::Values);
    if (const std::optional<TTyped> interval = CallKind(token)) e.typed = *interval;
    else if (IsExprWord(token, kKindKeepingFunctions)) e.typed = ArgumentsKind(i, close);
    bool exactCall = false;
    for (const TExactFunction& f : kExactFunctions)
      if (arguments.exact && IsExprWord(token, {f.Name})) {
        e.text = f.Exact;
        exactCall = true;
      }
    if (!arguments.exact && IsExprWord(token, {"MOD"}) && Arguments(i, close) == static_cast<size_t>(kArithmeticArguments))
      e.text = SqliteDivisionFunction(TDivision::Modulo);
    if (arguments.exact && IsExprWord(token, kRoundingFunctions))
      throw platform::SqlError(StandinMessage(kRoundingFunction + Upper(token.text)));
    e.text += Between(e.end, arguments.begin) + arguments.text;
    e.end = arguments.end;
    e.exact = e.exact || arguments.exact;
    e.ordered = (exactCall || IsExprWord(token, kValueFunctions)) && arguments.exact;
    i = close + 1;
    for (const char* clause : {"FILTER", "OVER"}) {
      if (i >= last || !IsExprWord(t_[i], {clause})) continue;
      const size_t after = i + 1;
      size_t to = after < last && IsExprMark(t_[after], '(') ? Closing(after, last) : after;
      if (to >= last) break;
      const TExpression window = IsExprMark(t_[after], '(') ? Parenthesised(after, to, TPlace::Values)
                                                           : TExpression{Between(t_[after].begin, t_[after].end),
                                                                         t_[after].begin, t_[after].end};
      e.text += Between(e.end, window.begin) + window.text;
      e.end = window.end;
      i = to + 1;
    }
    return e;
  }

  // CAST's parentheses at [open, close] when they cast to a DECIMAL,
  // NUMERIC, SMALLINT or INTEGER: the cast that rounds as storing does in
  // their place, exact where the DECIMAL is wider than a double.
  std::optional<TExpression> RoundingCast(size_t open, size_t close) {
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
                           t_[open - 1].begin, t_[close].end, false, false};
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
    return TExpression{std::string(kExactCast) + '(' + Sequence(open + 1, as, TPlace::Values) + ", " + precision +
                           ", " + scale + ')',
                       t_[open - 1].begin, t_[close].end, exact, exact};
  }

  // The one date, time, timestamp or interval type every argument in the
  // parentheses at [open, close] has, a NULL taking any; unknown where they
  // differ or one is of another type, its arithmetic then left as written.
  TTyped ArgumentsKind(size_t open, size_t close) {
    std::optional<TTyped> kind;
    size_t from = open + 1;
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

  // How a refusal names an operand: by its type, or as written.
  std::string KindName(const TExpression& e) const {
    switch (e.typed.kind) {
      case TKind::Date: return "DATE";
      case TKind::Time: return "TIME";
      case TKind::Timestamp: return "TIMESTAMP";
      case TKind::Interval: {
        const std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(e.typed.fields);
        return qualifier ? "INTERVAL " + IntervalFieldsText(*qualifier) : "INTERVAL";
      }
      case TKind::Number:
      case TKind::Unknown: break;
    }
    return Between(e.begin, e.end);
  }

  // Arithmetic where a date, time, timestamp or interval takes part: the
  // stand-in's function, an interval result compared and ordered by value.
  TExpression TemporalBinary(char sign, const TExpression& left, const TExpression& right) const {
    const std::optional<TTyped> typed = TemporalResult(sign, left.typed, right.typed);
    if (!typed)
      throw platform::SqlError(
          StandinMessage(kIntervalArithmetic + KindName(left) + ' ' + sign + ' ' + KindName(right)));
    std::string text = std::string(kIntervalArithmeticFunction) + "('" + sign + "', " + left.text + ", " + right.text +
                       ", " + std::to_string(left.typed.fields) + ", " + std::to_string(right.typed.fields) + ')';
    if (typed->kind == TKind::Interval) text += std::string(" COLLATE ") + kIntervalCollation;
    TExpression e{std::move(text), left.begin, right.end};
    e.typed = *typed;
    return e;
  }

  // The kind of a word standing alone: a number, a column of a date, time,
  // timestamp or interval type, the current date, time or timestamp.
  TTyped WordKind(size_t first, size_t last) const {
    const Token& token = t_[first];
    if (IsNumberWord(token) || IsExprMark(token, '.')) return {TKind::Number};
    if (IsExprLiteral(token)) return {};
    if (last == first + 1) {
      if (IsExprWord(token, {"CURRENT_DATE"})) return {TKind::Date};
      if (IsExprWord(token, {"CURRENT_TIME"})) return {TKind::Time};
      if (IsExprWord(token, {"CURRENT_TIMESTAMP", "LOCALTIMESTAMP"})) return {TKind::Timestamp};
    }
    const auto kind = kinds_.find(t_[last - 1].text);
    return kind == kinds_.end() ? TTyped{} : kind->second;
  }

  // The interval a call of the stand-in's interval functions gives, its
  // fields the code its name ends in; nothing for another call.
  static std::optional<TTyped> CallKind(const Token& name) {
    if (name.kind != Token::Word) return std::nullopt;
    const std::string_view text = name.text;
    for (const std::string_view function : {kIntervalOfFunction, kIntervalCastFunction, kDatetimeDifferenceFunction}) {
      if (text.size() <= function.size() + 1 || text[function.size()] != '_' ||
          !platform::SameSqlWord(text.substr(0, function.size()), function))
        continue;
      int code = 0;
      const char* end = text.data() + text.size();
      const auto [at, failed] = std::from_chars(text.data() + function.size() + 1, end, code);
      if (failed == std::errc() && at == end && IntervalFieldsOfCode(code)) return TTyped{TKind::Interval, code};
    }
    return std::nullopt;
  }

  const std::string& sql_;
  const std::vector<Token> t_;
  const std::set<std::string> columns_;
  const TColumnKinds kinds_;
};

bool IsExactFunction(const Token& token) {
  for (const TExactFunction& f : kExactFunctions)
    if (IsExprWord(token, {f.Name})) return true;
  return false;
}

// Whether the tokens hold what a rewrite may touch: arithmetic after an
// operand, a minus before one that is no number, a value function, a CAST, a CASE
// or a parenthesised query.
bool HoldsExpressions(const std::vector<Token>& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    const Token& token = t[i];
    if (IsSignOf(token, "+-*/%") && i > 0 &&
        (t[i - 1].kind == Token::Quoted || IsExprMark(t[i - 1], ')') ||
         (t[i - 1].kind == Token::Word && !IsExprWord(t[i - 1], kNotOperands))))
      return true;
    if (IsExprMark(token, '-') && i + 1 < t.size() &&
        (t[i + 1].kind == Token::Quoted || IsExprMark(t[i + 1], '(') ||
         (t[i + 1].kind == Token::Word && !IsNumberWord(t[i + 1]) && !IsExprLiteral(t[i + 1]))))
      return true;
    if (IsExprWord(token, kValueFunctions) || IsExprWord(token, kRoundingFunctions) || IsExactFunction(token) ||
        IsExprWord(token, {"CAST"}) ||
        IsExprWord(token, {"CASE"}) ||
        (IsExprMark(token, '(') && i + 1 < t.size() && IsExprWord(t[i + 1], {"SELECT"})))
      return true;
  }
  return false;
}

// The exact columns a statement reads, and those of a date, time,
// timestamp or interval type, by name.
struct TColumnsRead {
  std::set<std::string> exact;
  TColumnKinds kinds;
};

// The columns the statement reads, by name, as SQLite resolves its names
// while it compiles it; nothing when it does not compile.
std::optional<TColumnsRead> ColumnsRead(sqlite3* db, const std::string& sql) {
  using TColumn = std::tuple<std::string, std::string, std::string>;  // schema, table, column
  std::set<TColumn> read;
  const auto collect = [](void* data, int action, const char* table, const char* column, const char* schema,
                          const char*) {
    if (action == SQLITE_READ && table && column && schema && *column)
      static_cast<std::set<TColumn>*>(data)->insert({schema, table, column});
    return SQLITE_OK;
  };
  if (ProbeCompile(db, sql, collect, &read) != SQLITE_OK) return std::nullopt;
  TColumnsRead columns;
  for (const auto& [schema, table, column] : read) {
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, schema.c_str(), table.c_str(), column.c_str(), &declared, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
      continue;
    if (collation && platform::SameSqlWord(collation, kDecimalCollation)) columns.exact.insert(column);
    if (const std::optional<TTyped> kind = KindOfDeclared(declared ? declared : "")) columns.kinds[column] = *kind;
  }
  return columns;
}

}  // namespace

std::string WithExactExpressions(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens) {
  if (tokens.empty() || !IsExprWord(tokens.front(), kRowStatements) || !HoldsExpressions(tokens)) return sql;
  std::optional<TColumnsRead> columns = ColumnsRead(db, sql);
  if (!columns) return sql;
  return TExactRewrite(sql, tokens, std::move(columns->exact), std::move(columns->kinds)).Run();
}

std::string ViewWithExactExpressions(sqlite3* db, const std::string& createView) {
  const std::vector<Token> all = Tokens(createView);
  const std::optional<size_t> as = ViewAsToken(all);
  if (!as || *as + 1 >= all.size()) return createView;
  const size_t start = all[*as + 1].begin;
  const std::string query = createView.substr(start);
  const std::vector<Token> tokens = Tokens(query);
  if (tokens.empty() || !IsExprWord(tokens.front(), kRowStatements) || !HoldsExpressions(tokens)) return createView;
  // A query naming tables of its own schema alone compiles only in the
  // view: its divisions are checked all the same.
  std::optional<TColumnsRead> columns = ColumnsRead(db, query);
  if (!columns) columns.emplace();
  return createView.substr(0, start) +
         TExactRewrite(query, tokens, std::move(columns->exact), std::move(columns->kinds)).Run();
}

void RegisterExactArithmetic(sqlite3* db) {
  for (const TArithmetic& a : kArithmetic)
    sqlite3_create_function_v2(db, a.Function, kArithmeticArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               const_cast<TArithmetic*>(&a), Compute, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, kExactCast, kExactCastArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             ExactCast, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, kIntegerCast, kIntegerCastArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             IntegerCast, nullptr, nullptr, nullptr);
  for (const TExactFunction& f : kExactFunctions)
    for (int count = f.FewestArguments; count <= f.MostArguments; ++count)
      sqlite3_create_function_v2(db, f.Exact, count, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.Function, nullptr,
                                 nullptr, nullptr);
  RegisterSqliteDivisions(db);
}

}  // namespace symfoware
