// The columns a CREATE TABLE or ALTER TABLE ADD declares, read once from
// the statement's tokens: each column's type as the server reads it,
// wherever blanks, comments and line breaks stand between its words. A
// column declared with a type the server does not have ("BIGINT",
// "VARCHAR2", none at all), or with a size its type cannot have
// ("CHAR(0)", "DECIMAL(32)"), is refused rather than stored as SQLite
// takes it, a text column of no length in the catalogue. SQLite keeps
// each type as the reading wrote it, so the catalogue, the columns' checks
// and SQLite's own affinity all go by the type as read.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"

namespace symfoware {

// A length, precision or scale outside its type's bounds; followed by the column.
inline constexpr char kBadColumnSize[] = "JYP9091E 列の長さ、精度または位取りに誤りがあります: ";

// A column's DEFAULT its type does not take; followed by the column, its
// type and its default as written.
inline constexpr char kMisfitDefault[] = "JYP9122E 列のデフォルト値が列のデータ型に合いません。列のデータ型の値を指定してください: ";

struct TDeclaredColumn {
  std::string name;  // as the server reads it
  ColumnType type;
  // The bytes of the type in the statement, from its first word to its
  // last token, and the type as SQLite is to keep it: its words one blank
  // apart, its sizes glued, a DECIMAL or NUMERIC wider than a double as
  // the exact text type of decimal.h.
  size_t begin = 0;
  size_t end = 0;
  std::string text;
};

// The collation a column of `type` is declared with, beyond SQLite's
// own: an interval's orders by value (intervalvalues.h), a fixed-length
// character string's is blank-padded (kBlankPaddedCollation). Nothing for
// the other types; an exact decimal's comes with its kept type.
const char* TypeCollation(const ColumnType& type);

// The columns of a CREATE TABLE's column list or of an ALTER TABLE's ADD
// forms, in the order written; none for other statements or a table made
// from a query. Throws the refusal naming the type of the first column
// whose type the server does not have, or naming the first column whose
// length, precision or scale its type cannot have (a CHAR of no
// character, a DECIMAL wider than the server's or scaled past its
// precision).
std::vector<TDeclaredColumn> DeclaredColumns(const TStatementReading& reading);

// The server's names are at most so many bytes, a character of two bytes
// where it is wide; a user's name among them.
inline constexpr int kMostNameBytes = 36;

// A DEFAULT of no form the server takes as one (an expression, a function
// call); followed by what the statement writes after DEFAULT.
inline constexpr char kNoDefaultForm[] =
    "JYP9127E デフォルト値にはリテラル、NULL、CURRENT_DATE、CURRENT_TIME、CURRENT_TIMESTAMP、USER、CURRENT_USER"
    "または順序のNEXTVALを指定してください: ";

// The stand-in's functions a column's USER and CURRENT_USER default
// become: SQLite would keep either word as a text.
inline constexpr char kUserDefaultFunction[] = "STANDIN_USER";
inline constexpr char kCurrentUserDefaultFunction[] = "STANDIN_CURRENT_USER";

// Refused when a column's DEFAULT is of no form the server takes, or of a
// form or value its type does not take by the server's assignment rules,
// as a row leaving the column out would be refused: the server checks a
// default when it is defined. A literal (a number, a text, a date, time,
// timestamp or interval) is checked by its value, a datetime literal and
// a datetime value function by its fields (CURRENT_TIMESTAMP is no DATE),
// an interval literal by its class, USER by the column's room for any
// user's name, a sequence's NEXTVAL by a number column. `written` is the
// statement as the user wrote it, `sql` as rewritten, which `reading`
// read. Adds the splices that make a user's name the value of USER, and
// a date, time or timestamp the one text its column keeps of it.
void CheckDefaults(sqlite3* db, const std::string& written, const std::string& sql, const TStatementReading& reading,
                   const std::vector<TDeclaredColumn>& columns, std::vector<TSplice>& splices);

// A column's default as SQLite keeps it, written back as the user wrote
// it: a sequence's value or a user's name rather than the call it became.
// For a table made by no statement at hand.
std::string WrittenDefault(const std::string& stored);

// The DEFAULTs of the columns a CREATE TABLE or ALTER TABLE ADD `written`
// declares, as it writes them (AsServerReads): a datetime or interval
// literal with its kind, a value function or a sequence's NEXTVAL as the
// word written, whatever SQLite keeps for it.
TColumnDefaults WrittenDefaults(const std::string& written);

// The splices that write each type as SQLite is to keep it, where the
// statement wrote it otherwise; any other splice inside a type gives way.
void AddDeclaredTypes(const std::string& sql, const std::vector<TDeclaredColumn>& columns,
                      std::vector<TSplice>& splices);

}  // namespace symfoware
