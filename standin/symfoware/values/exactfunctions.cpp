#include "standin/symfoware/values/exactfunctions.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/division.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace symfoware {

namespace {

// Room for a double written with kDoubleDigits digits and its exponent.
constexpr size_t kDoubleTextRoom = 32;

}  // namespace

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
// Its quotient no statement is made to call any more: the views made
// with it still do.
constexpr TArithmetic kDecimalArithmetic[] = {{'+', "STANDIN_DECIMAL_ADD", TOperation::Add},
                                              {'-', "STANDIN_DECIMAL_SUBTRACT", TOperation::Subtract},
                                              {'*', "STANDIN_DECIMAL_MULTIPLY", TOperation::Multiply},
                                              {'/', "STANDIN_DECIMAL_DIVIDE", TOperation::Divide}};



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

// The two operands' `operation` by their digits, the answer written by
// `result`; a refusal where an operand is no number or a divisor zero.
void AnswerDigits(sqlite3_context* context, TOperation operation, sqlite3_value** argv,
                  void (*result)(sqlite3_context*, const TDecimal&)) {
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> x = ExactOperand(argv[0]), y = ExactOperand(argv[1]);
    if (!x || !y) return RefuseNotANumber(context, argv[x ? 1 : 0]);
    const std::optional<TDecimal> answer = ExactAnswer(operation, *x, *y);
    if (!answer) return RefuseDivisionByZero(context);
    result(context, *answer);
  });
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
  AnswerDigits(context, operation, argv, ResultDecimal);
}

// STANDIN_DECIMAL_ADD(x, y) and its kin: each operand by its digits (a
// double by the digits a narrow column keeps), the answer as such a
// column keeps it.
void ComputeDecimal(sqlite3_context* context, int, sqlite3_value** argv) {
  const TOperation operation = static_cast<const TArithmetic*>(sqlite3_user_data(context))->Operation;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(context);
  AnswerDigits(context, operation, argv, ResultNarrowDecimal);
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
constexpr int kExactCastArguments = 3;
constexpr int kIntegerCastArguments = 2;


void RefuseCast(sqlite3_context* context, const char* refusal, const TDecimal& x) {
  const std::string message = refusal + DecimalText(x);
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// A number of at most a double's digits as SQLite keeps it: an integer, or
// a double.
void ResultNumber(sqlite3_context* context, const TDecimal& number) {
  const std::string written = DecimalText(number);
  if (number.Fraction.empty()) return sqlite3_result_int64(context, std::stoll(written));
  sqlite3_result_double(context, PlainDouble(written));
}

}  // namespace

void ResultAsDecimal(sqlite3_context* context, const TDecimal& x, long long precision, long long scale) {
  const TDecimal rounded = RoundedDecimal(x, scale);
  if (static_cast<long long>(rounded.Whole.size()) > precision - scale) return RefuseCast(context, kCastOutOfRange, x);
  if (precision > kDoubleDigits) return ResultDecimal(context, rounded);
  ResultNumber(context, rounded);
}

void ResultAsInteger(sqlite3_context* context, const TDecimal& x, long long largest) {
  const TDecimal rounded = RoundedDecimal(x, 0);
  if (CompareDecimals(rounded, DecimalOfInteger(largest)) > 0 ||
      CompareDecimals(rounded, DecimalOfInteger(-largest - 1)) < 0)
    return RefuseCast(context, kOutOfRangeValue, x);
  ResultNumber(context, rounded);
}

namespace {

// STANDIN_CAST_DECIMAL(x, precision, scale): a CAST to a DECIMAL or
// NUMERIC, rounded to its scale as the server rounds and as its column
// keeps a stored value; digit for digit where it is wider than a double.
void ExactCast(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> x = ExactOperand(argv[0]);
    if (!x) return RefuseNotANumber(context, argv[0]);
    ResultAsDecimal(context, *x, sqlite3_value_int64(argv[1]), sqlite3_value_int64(argv[2]));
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
    ResultAsInteger(context, *x, sqlite3_value_int64(argv[1]));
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

}  // namespace

std::string ArithmeticFunction(char sign) {
  for (const TArithmetic& a : kArithmetic)
    if (a.Sign == sign) return a.Function;
  return {};
}

const char* ExactFunctionOf(std::string_view name) {
  if (name.empty()) return nullptr;
  // Asked of every word of a statement: most are told apart by their first letter.
  const char first = platform::SqlWordUpper(name[0]);
  for (const TExactFunction& f : kExactFunctions)
    if (platform::SqlWordUpper(f.Name[0]) == first && platform::SameSqlWord(name, f.Name)) return f.Exact;
  return nullptr;
}

std::string DecimalArithmeticFunction(char sign) {
  for (const TArithmetic& a : kDecimalArithmetic)
    if (a.Sign == sign) return a.Function;
  return {};
}

void ResultNarrowDecimal(sqlite3_context* context, const TDecimal& number) {
  const std::string written = DecimalText(number);
  const char* end = written.c_str() + written.size();
  long long whole = 0;
  if (number.Fraction.empty() && std::from_chars(written.c_str(), end, whole).ptr == end)
    return sqlite3_result_int64(context, whole);
  sqlite3_result_double(context, PlainDouble(written));
}

namespace {

void NumberText(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    const std::optional<TDecimal> number = ExactOperand(argv[0]);
    if (!number) return RefuseNotANumber(context, argv[0]);
    if (number->Whole.size() + number->Fraction.size() > static_cast<size_t>(kDoubleDigits))
      return ResultDecimal(context, *number);
    ResultNarrowDecimal(context, *number);
  });
}

}  // namespace

std::string NumberTextRefusal(std::string_view text) {
  return ParseDecimal(text) ? std::string() : kNotANumber + std::string(text);
}

void RegisterExactArithmetic(sqlite3* db) {
  sqlite3_create_function_v2(db, kNumberTextFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, NumberText,
                             nullptr, nullptr, nullptr);
  for (const TArithmetic& a : kArithmetic)
    sqlite3_create_function_v2(db, a.Function, kArithmeticArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               const_cast<TArithmetic*>(&a), Compute, nullptr, nullptr, nullptr);
  for (const TArithmetic& a : kDecimalArithmetic)
    sqlite3_create_function_v2(db, a.Function, kArithmeticArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               const_cast<TArithmetic*>(&a), ComputeDecimal, nullptr, nullptr, nullptr);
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
