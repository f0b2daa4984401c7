// The types of the values a statement computes with, as the server gives
// them, and its rules over them: what an operator gives of its operands'
// types, what a CASE or COALESCE gives of its results', which CASTs and
// EXTRACTs a value's type takes, and how a refusal names a type. The row
// statements' rewrite (exactexpr.h) reads each expression's type from the
// catalogue's columns and the statement's words and asks these rules;
// a form they do not take is refused by its types, never left to SQLite.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/standardforms.h"

namespace symfoware {

// Unknown: a value whose type the statement does not show (a parameter,
// a column of another type); the functions that compute with it read it
// by its kept text. Text: a character string (a string literal, a column
// of a character type), which a date, time or timestamp also takes where
// it holds one of its values.
enum class TKind { Unknown, Number, Text, Date, Time, Timestamp, Interval };

// A type, an interval's with its qualifier's code (0 where the statement
// does not show its fields); a number's of SMALLINT or INTEGER, whose
// arithmetic gives an INTEGER (integerarith.h), marked so.
struct TTyped {
  TKind kind = TKind::Unknown;
  int fields = 0;
  bool integer = false;
};

// A SMALLINT's or INTEGER's value (a COUNT's too).
inline constexpr TTyped kIntegerTyped{TKind::Number, 0, true};

bool IsDatetime(TKind kind);
bool IsTemporal(TKind kind);

// The type a column's declared type gives; nothing for a type of none
// of the kinds above.
std::optional<TTyped> TypeOfDeclared(std::string_view declared);
// The class of a number a column's declared type gives: an exact DECIMAL
// or NUMERIC, or an approximate REAL, FLOAT or DOUBLE PRECISION; nothing
// for another type (an integer's among them).
enum class TNumberClass { Decimal, Approximate };
std::optional<TNumberClass> NumberClassOfDeclared(std::string_view declared);
// The date, time or timestamp type a word names (a CAST's target); nothing
// for another word.
std::optional<TKind> DatetimeNamed(std::string_view word);

// The type of `left <sign> right` ("+", "-", "*", "/") where one of them is
// a date, time, timestamp or interval; nothing for a form a server does
// not take.
std::optional<TTyped> ArithmeticResult(char sign, const TTyped& left, const TTyped& right);
// The type of a value that is one of several (CASE's results, COALESCE's
// arguments, a set operation's column) given the one seen so far and the
// next; a NULL is Unknown and takes the other's, and numbers are integers
// where each is. Nothing where a date, time, timestamp or interval
// meets another type, or a number a character string.
std::optional<TTyped> SharedType(const std::optional<TTyped>& sofar, const TTyped& next);
// Whether values of `a` and `b` compare: a date, time, timestamp or
// interval with a value of its own type (an interval of its class; a date
// with a timestamp too), and with a value whose type is not shown or a
// character string (a date, time or timestamp's to hold one of its
// values: kDatetimeTextFunction; an interval's as its kept text); a
// number with a number and a character string with a character string,
// never the one with the other.
bool Comparable(const TTyped& a, const TTyped& b);
// How a value of `value` assigned to a column of `column` is taken: never
// a number to a character string's column, nor a character string to a
// number's; a date, time or timestamp column takes a value of its own
// type alone, an interval column an interval of its class, and a number
// or character string column no date, time, timestamp or interval. A
// value or column whose type is not shown is taken.
enum class TAssignment { Taken, NumberWithText, OtherType };
TAssignment AssignedAs(const TTyped& column, const TTyped& value);
// Whether `left <sign> right` ("+", "-", "*", "/", "%") over values of no
// date, time, timestamp or interval type is taken: numbers, and values
// whose type is not shown; a character string is no number.
bool NumbersTaken(const TTyped& left, const TTyped& right);
// The refusal of a value of `typed` as an argument of a function, the
// call as written to follow; nullptr where the function takes it. Over
// character strings (||, UPPER, SUBSTRING's string, LIKE, ...): a character
// string, not a number, date, time, timestamp or interval, which a CAST
// makes one first. Over numbers (ABS, ROUND, MOD, SQRT, SUBSTRING's start,
// ...): a number, not a character string, date, time, timestamp or
// interval. Adding (SUM, AVG): a number or an interval.
const char* StringArgumentRefusal(const TTyped& typed);
const char* NumberArgumentRefusal(const TTyped& typed);
const char* AddedArgumentRefusal(const TTyped& typed);
// Whether CAST(<a value of `from`> AS `to`) is taken, `to` a date, time
// or timestamp.
bool CastTaken(const TTyped& from, TKind to);
// Whether EXTRACT(<field> FROM <a value of `from`>) is taken.
bool ExtractTaken(TIntervalField field, const TTyped& from);

// Arithmetic over a character string, and a string's function or || over
// a date, time, timestamp or interval: the form written follows.
inline constexpr char kTextArithmetic[] =
    "JYP9131E 文字列は算術演算に指定できません(数値にするには CAST(... AS DECIMAL(p,s)) などを指定してください): ";
inline constexpr char kTextMoved[] =
    "JYP9131E 文字列は算術演算に指定できません(日時にするには DATE '2024-01-31' などの日時リテラルか CAST(... AS DATE) "
    "などを指定してください): ";
inline constexpr char kStringOfTemporal[] =
    "JYP9132E 日時または時間隔は文字列の演算に指定できません(文字列にするには CAST(... AS CHARACTER(n)) を指定してください): ";
inline constexpr char kStringOfNumber[] =
    "JYP9140E 数値は文字列の演算に指定できません(文字列にするには CAST(... AS CHARACTER(n)) を指定してください): ";
// A number and a character string compared, or as the results of one
// value (CASE, COALESCE, a set operation's column): the form written
// follows.
inline constexpr char kNumberWithText[] =
    "JYP9141E 数値と文字列は比較も一つの値にもできません(CAST(... AS DECIMAL(p,s)) または CAST(... AS CHARACTER(n)) "
    "で型を揃えてください): ";
// A number assigned to a column of a character string type by an
// UPDATE's SET, or a character string to a number column by an UPDATE or
// an INSERT: the assignment as written follows ("V = K").
inline constexpr char kAssignedOfOtherType[] =
    "JYP9142E 数値と文字列は互いの型の列に代入できません(CAST(... AS CHARACTER(n)) または CAST(... AS DECIMAL(p,s)) "
    "で列の型にしてください): ";
// The hint a refusal of a date, time or timestamp compared with a number
// gives, before the form written.
inline constexpr char kDatetimeComparedHint[] = "(日時は同じ型の値か DATE '2024-01-31' などの日時リテラルと比較してください)";

// "DATE", "INTERVAL DAY TO SECOND", "INTERVAL": the words a refusal names
// a type by; empty for a number or an unknown type, which a refusal names
// as written.
std::string TypeName(const TTyped& typed);

// The function a CAST to a date, time or timestamp goes through (the
// value); the type's name follows the "_", as after a literal's
// (standardforms.h).
inline constexpr char kDatetimeCastFunction[] = "STANDIN_DATETIME_CAST";
// The function a string literal compared with a date, time or timestamp
// goes through: its value of that type, the text refused where it holds
// none (checked for each statement, whatever its shape); the type's name
// follows the "_".
inline constexpr char kDatetimeTextFunction[] = "STANDIN_DATETIME_TEXT";
// The same for a string literal compared with an interval: its value as
// a literal of the interval's fields writes it, of any leading precision;
// the qualifier's code follows the "_".
inline constexpr char kIntervalTextFunction[] = "STANDIN_INTERVAL_TEXT";
// STANDIN_EXTRACT_INTERVAL('<field>', value): a field of an interval.
inline constexpr char kExtractIntervalFunction[] = "STANDIN_EXTRACT_INTERVAL";
// The name of one of those functions for `kind`.
std::string DatetimeFunction(const char* function, TKind kind);
// The function a string literal compared with a value of `typed` goes
// through (a number, a date, time or timestamp, or an interval of known
// fields); nothing for another type.
std::optional<std::string> ComparedTextFunction(const TTyped& typed);
// A string compared with an interval whose fields the statement does not
// show; the string follows.
inline constexpr char kIntervalTextUnknown[] =
    "JYP5017E 時間隔と比較する文字列の型を決められません(INTERVAL '10' DAY などの時間隔リテラルを指定してください): ";
// The text of a part of a statement with the stand-in's calls of date,
// time and timestamp literals written back as the literals (DATE '...'):
// how a select list's item holding one is named; `changed` tells whether
// it held one.
std::string LiteralsWritten(std::string_view text, bool* changed = nullptr);
// The functions whose value is a character string, and those whose value
// is a number, whatever their arguments (SUM and AVG a number unless they
// add intervals or integers; the rounding functions of exactfunctions.h
// numbers too; COUNT an INTEGER).
inline constexpr const char* kTextFunctions[] = {"UPPER", "LOWER", "TRIM",      "LTRIM",             "RTRIM",
                                                 "REPLACE", "RPAD", "LPAD",     "SUBSTRING",         "STANDIN_SUBSTRING",
                                                 "STANDIN_TRIM"};
inline constexpr const char* kNumberFunctions[] = {
    "SUM",  "AVG",   "CHAR_LENGTH", "CHARACTER_LENGTH", "OCTET_LENGTH", "STANDIN_POSITION", "STANDIN_EXTRACT",
    "STANDIN_EXTRACT_INTERVAL", "ABS", "MOD", "ROUND", "FLOOR", "CEIL", "CEILING", "TRUNC", "SIGN", "NEXTVAL"};
// The type a call gives by the function's name: the stand-in's typed
// functions' (an interval's literal, CAST or difference, a date, time or
// timestamp literal or CAST), and the functions above; nothing for
// another name.
std::optional<TTyped> TypeOfCall(std::string_view name);
// Whether a call of the function `name` (any case) is one the server has
// and the stand-in gives a type: one of TypeOfCall's, COALESCE, NVL,
// NULLIF, MAX, MIN, COUNT, CAST and the exact functions (exactfunctions.h).
bool IsTypedFunction(std::string_view name);
// The type of a routine's parameter or result by its catalogue's data
// type code (routinedef.h): an interval's of fields the code does not
// show; nothing for a BLOB or an unknown code.
std::optional<TTyped> TypeOfRoutineCode(int code);

}  // namespace symfoware
