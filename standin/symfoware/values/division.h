// Division and remainder as a server answers them. SQLite answers NULL for
// a division by zero; a server refuses it. Every "/", "%" and MOD of a
// user's row statement is therefore called through a function (exactexpr.h
// rewrites them): over exact numbers the exact ones, over integers and
// doubles the ones here, which refuse a zero divisor and otherwise answer
// as SQLite's own operator and MOD do (7 / 2 is 3). NULL on either side
// stays NULL, a zero divisor or not.
#pragma once

struct sqlite3;
struct sqlite3_context;

namespace symfoware {

enum class TDivision { Quotient, Remainder, Modulo };  // "/", "%", MOD(x, y)

// The function called in place of the division over numbers SQLite computes.
const char* SqliteDivisionFunction(TDivision division);

// The refusal of a division by zero, as the result of a function.
void RefuseDivisionByZero(sqlite3_context* context);

// Registers those functions on a connection.
void RegisterSqliteDivisions(sqlite3* db);

}  // namespace symfoware
