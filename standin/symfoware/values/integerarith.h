// Arithmetic over SMALLINT and INTEGER values: "+", "-" and "*" of two of
// them, and a minus before one, give an INTEGER, and a result beyond its
// range is refused as the server refuses it, never widened to SQLite's 64
// bits. SUM of them is an INTEGER as well (exactaggregate.h).
#pragma once

#include <string>

struct sqlite3;

namespace symfoware {

// A result beyond an INTEGER's range; the operation with its values
// follows ("2147483647 + 1", "- -2147483648", "SUM").
inline constexpr char kIntegerOverflow[] =
    "JYP5016E 整数の演算の結果が INTEGER の範囲を超えています(桁を広げるには CAST(... AS DECIMAL(p,0)) を指定してください): ";

// The function of `sign` ("+", "-", "*") over integers:
// STANDIN_INTEGER_ADD(x, y) and its kin, and STANDIN_INTEGER_SUBTRACT(x)
// for a minus before x. An operand beyond an INTEGER's range is a DECIMAL
// literal's (no integer value holds one): the operation is then a
// DECIMAL's, computed digit for digit. Empty for another sign.
std::string IntegerArithmeticFunction(char sign);

// Registers the functions on a connection.
void RegisterIntegerArithmetic(sqlite3* db);

}  // namespace symfoware
