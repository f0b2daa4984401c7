/*
 * Registers SQLite functions for integer addition, subtraction, multiplication and negation that
 * refuse a result outside the integer range, naming the operation. When either operand is not an
 * in-range INTEGER, the functions fall back to decimal arithmetic. IntegerArithmeticFunction gives
 * the name the rewrite writes for a sign, and RegisterIntegerArithmetic must have run on the
 * connection before a statement calls that name. Each registration passes its table entry as user
 * data, and Compute reads the sign from it.
 */
#include "standin/symfoware/values/integerarith.h"

#include <sqlite3.h>

#include <optional>
#include <string>

#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/exactfunctions.h"

namespace symfoware {

namespace {

// Entries live in static storage, because each one's address stays the user data of its registered
// function.
struct TIntegerOperation {
  char Sign;
  const char* Function;
};
constexpr TIntegerOperation kIntegerOperations[] = {
    {'+', "STANDIN_INTEGER_ADD"}, {'-', "STANDIN_INTEGER_SUBTRACT"}, {'*', "STANDIN_INTEGER_MULTIPLY"}};
// A minus before one operand, under the subtraction's name.
constexpr int kNegationArguments = 1;

// The range is -kLargestInteger - 1 through kLargestInteger, the same shape as a two's-complement
// type.
bool WithinInteger(sqlite3_int64 value) { return value >= -kLargestInteger - 1 && value <= kLargestInteger; }

// The operand as an integer's value; nothing for a value no integer holds.
std::optional<sqlite3_int64> IntegerOperand(sqlite3_value* value) {
  if (sqlite3_value_type(value) != SQLITE_INTEGER) return std::nullopt;
  const sqlite3_int64 n = sqlite3_value_int64(value);
  // A stored integer outside that range counts as no integer, so it takes the decimal path.
  return WithinInteger(n) ? std::optional(n) : std::nullopt;
}

sqlite3_int64 IntegerAnswer(char sign, sqlite3_int64 x, sqlite3_int64 y) {
  return sign == '+' ? x + y : sign == '-' ? x - y : x * y;
}

TDecimal DecimalAnswer(char sign, const TDecimal& x, const TDecimal& y) {
  return sign == '+' ? AddDecimals(x, y) : sign == '-' ? AddDecimals(x, NegatedDecimal(y)) : MultipliedDecimals(x, y);
}

void Refuse(sqlite3_context* context, const std::string& operation) {
  const std::string message = kIntegerOverflow + operation;
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// Two integers, or one after a minus (x then 0 and the sign the
// operation's written before it).
void Compute(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const char sign = static_cast<const TIntegerOperation*>(sqlite3_user_data(context))->Sign;
  // With one argument, x is absent and a is 0, so the call for "-5" computes 0 - 5.
  const bool negation = argc == kNegationArguments;
  sqlite3_value* const x = negation ? nullptr : argv[0];
  sqlite3_value* const y = negation ? argv[0] : argv[1];
  // A NULL operand gives NULL before any range or type check.
  if ((x && sqlite3_value_type(x) == SQLITE_NULL) || sqlite3_value_type(y) == SQLITE_NULL)
    return sqlite3_result_null(context);
  AnswerGuarded(context, [&] {
    const std::optional<sqlite3_int64> a = x ? IntegerOperand(x) : std::optional<sqlite3_int64>(0);
    const std::optional<sqlite3_int64> b = IntegerOperand(y);
    if (a && b) {
      // Two INTEGER values give one; 64 bits hold any of their results.
      const sqlite3_int64 answer = IntegerAnswer(sign, *a, *b);
      if (WithinInteger(answer)) return sqlite3_result_int64(context, answer);
      // The refusal names the operation as written, for example "7 * 3", or "- 5" for a negation.
      const std::string operation = negation ? "- " + std::to_string(*b)
                                             : std::to_string(*a) + ' ' + sign + ' ' + std::to_string(*b);
      return Refuse(context, operation);
    }
    const std::optional<TDecimal> c = x ? ExactOperand(x) : std::optional(TDecimal{}), d = ExactOperand(y);
    if (!c || !d) {
      // The value named is y when c was read, else x; for a negation c is always present, so y is
      // named.
      sqlite3_value* const refused = c ? y : x;
      const char* text = reinterpret_cast<const char*>(sqlite3_value_text(refused));
      const std::string message = kNotANumber + std::string(text ? text : "");
      return sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
    }
    ResultNarrowDecimal(context, DecimalAnswer(sign, *c, *d));
  });
}

}  // namespace

std::string IntegerArithmeticFunction(char sign) {
  for (const TIntegerOperation& operation : kIntegerOperations)
    if (operation.Sign == sign) return operation.Function;
  // The signs '/' and '%' get the empty string, since they have no entry here.
  return {};
}

void RegisterIntegerArithmetic(sqlite3* db) {
  for (const TIntegerOperation& operation : kIntegerOperations)
    sqlite3_create_function_v2(db, operation.Function, kArithmeticArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               const_cast<TIntegerOperation*>(&operation), Compute, nullptr, nullptr, nullptr);
  // Subtraction is registered a second time with one argument, so that a minus before one operand
  // uses the same function name.
  for (const TIntegerOperation& operation : kIntegerOperations)
    if (operation.Sign == '-')
      sqlite3_create_function_v2(db, operation.Function, kNegationArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 const_cast<TIntegerOperation*>(&operation), Compute, nullptr, nullptr, nullptr);
}

}  // namespace symfoware
