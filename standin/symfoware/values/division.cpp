#include "standin/symfoware/values/division.h"

#include <sqlite3.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace symfoware {

namespace {

// The server's refusal of a division by zero (SQLSTATE 22012).
const char kDivisionByZero[] = "JYP5025E 0で除算することはできません";

struct TSqliteDivision {
  TDivision Division;
  const char* Function;
};
constexpr TSqliteDivision kSqliteDivisions[] = {{TDivision::Quotient, "STANDIN_SQLITE_DIVIDE"},
                                                {TDivision::Remainder, "STANDIN_SQLITE_REMAINDER"},
                                                {TDivision::Modulo, "STANDIN_SQLITE_MOD"}};
constexpr int kDivisionArguments = 2;

// A value as SQLite's arithmetic reads it: a text that writes a number is
// that number, any other text its leading number (an integer where it
// reads as one).
struct TSqliteNumber {
  bool Integer;
  sqlite3_int64 Whole;
  double Real;
};

TSqliteNumber SqliteNumber(sqlite3_value* value) {
  const int type = sqlite3_value_numeric_type(value);
  const sqlite3_int64 whole = sqlite3_value_int64(value);
  const double real = sqlite3_value_double(value);
  if (type == SQLITE_INTEGER) return {true, whole, real};
  if (type == SQLITE_FLOAT) return {false, whole, real};
  return {static_cast<double>(whole) == real, whole, real};
}

void ResultReal(sqlite3_context* context, double real) {
  if (std::isnan(real)) return sqlite3_result_null(context);
  sqlite3_result_double(context, real);
}

// "/": integer division of integers, a double's quotient otherwise.
void SqliteQuotient(sqlite3_context* context, const TSqliteNumber& x, const TSqliteNumber& y) {
  if (y.Real == 0) return RefuseDivisionByZero(context);
  const bool overflows = x.Whole == std::numeric_limits<sqlite3_int64>::min() && y.Whole == -1;
  if (x.Integer && y.Integer && !overflows) return sqlite3_result_int64(context, x.Whole / y.Whole);
  ResultReal(context, x.Real / y.Real);
}

// "%": the remainder of the integers the operands are cut to, a double
// where either is one.
void SqliteRemainder(sqlite3_context* context, const TSqliteNumber& x, const TSqliteNumber& y) {
  if (y.Whole == 0) return RefuseDivisionByZero(context);
  // x % -1 is 0, and so is x % 1 without an overflow of the smallest x.
  const sqlite3_int64 remainder = x.Whole % (y.Whole == -1 ? 1 : y.Whole);
  if (x.Integer && y.Integer) return sqlite3_result_int64(context, remainder);
  sqlite3_result_double(context, static_cast<double>(remainder));
}

// MOD(x, y): the double remainder; NULL for a text that is no number.
void SqliteModulo(sqlite3_context* context, sqlite3_value* x, sqlite3_value* y) {
  for (sqlite3_value* value : {x, y}) {
    const int type = sqlite3_value_numeric_type(value);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return sqlite3_result_null(context);
  }
  if (sqlite3_value_double(y) == 0) return RefuseDivisionByZero(context);
  ResultReal(context, std::fmod(sqlite3_value_double(x), sqlite3_value_double(y)));
}

void SqliteDivide(sqlite3_context* context, int, sqlite3_value** argv) {
  for (int at = 0; at < kDivisionArguments; ++at)
    if (sqlite3_value_type(argv[at]) == SQLITE_NULL) return sqlite3_result_null(context);
  switch (static_cast<const TSqliteDivision*>(sqlite3_user_data(context))->Division) {
    case TDivision::Quotient: return SqliteQuotient(context, SqliteNumber(argv[0]), SqliteNumber(argv[1]));
    case TDivision::Remainder: return SqliteRemainder(context, SqliteNumber(argv[0]), SqliteNumber(argv[1]));
    case TDivision::Modulo: return SqliteModulo(context, argv[0], argv[1]);
  }
}

}  // namespace

const char* SqliteDivisionFunction(TDivision division) {
  for (const TSqliteDivision& d : kSqliteDivisions)
    if (d.Division == division) return d.Function;
  return nullptr;
}

void RefuseDivisionByZero(sqlite3_context* context) {
  sqlite3_result_error(context, kDivisionByZero, static_cast<int>(sizeof kDivisionByZero - 1));
}

void RegisterSqliteDivisions(sqlite3* db) {
  for (const TSqliteDivision& d : kSqliteDivisions)
    sqlite3_create_function_v2(db, d.Function, kDivisionArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               const_cast<TSqliteDivision*>(&d), SqliteDivide, nullptr, nullptr, nullptr);
}

}  // namespace symfoware
