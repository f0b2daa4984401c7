// The clauses of a CREATE TABLE or CREATE VIEW that SQLite does not know,
// read from the statement's tokens to be written into the catalogue once
// the object is described: COMMENT clauses, what makes a global temporary
// table, the database space, the CHECK and FOREIGN KEY constraints, WITH
// CHECK OPTION. Each reader says what it takes out as splices over the
// tokens (splices.h), made at once by its caller.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/splices.h"

namespace symfoware {

// The first words of the server's types, and the refusal of a type the
// server does not have (the type follows).
inline const std::initializer_list<const char*> kServerTypeWords = {
    "CHAR", "CHARACTER", "VARCHAR", "NCHAR",    "NATIONAL", "NVARCHAR", "DECIMAL", "DEC",  "NUMERIC", "INTEGER",
    "INT",  "SMALLINT",  "REAL",    "DOUBLE",   "FLOAT",    "DATE",     "TIME",    "TIMESTAMP", "INTERVAL", "BLOB"};
inline constexpr char kUnknownColumnType[] = "JYP9073E このデータ型は指定できません: ";

// Whether the statement's first word past blanks is `word` (upper case),
// any case: a cheap test before a regular expression, which would
// otherwise try every position of every statement that runs.
bool StartsWithWord(std::string_view sql, std::string_view word);
// The same for any of `words`.
bool StartsWithAnyWord(std::string_view sql, std::initializer_list<std::string_view> words);

// What a CREATE statement's opening words make, read from its tokens (so
// comments between them are skipped), and the index of the token after them.
struct TCreateHead {
  enum class Kind { Other, Table, TemporaryTable, View } kind = Kind::Other;
  size_t next = 0;
};
TCreateHead CreateHeadOf(const std::vector<Token>& tokens);

// A name token as the server reads it (upper case unless quoted); nothing
// for a literal or a mark.
std::optional<std::string> TokenName(const Token& token);
// A literal's value: its quotes taken off, doubled quotes single.
std::string LiteralValue(const Token& token);
bool IsLiteralToken(const Token& token);
// The index past the parenthesis that closes the one at `open`; the
// count of tokens when it never closes.
size_t ClosingToken(const std::vector<Token>& tokens, size_t open);

// Splices of several readers over one statement made one list: where a
// removal overlaps another splice, the two are one.
std::vector<TSplice> JoinedSplices(std::vector<TSplice> splices);

struct TableComments {
  std::vector<TSplice> splices;  // the COMMENT clauses taken out
  std::string table;  // the table's comment ("" for none)
  std::vector<std::pair<std::string, std::string>> columns;  // column name, comment
};

// Nothing for a statement that is no CREATE TABLE or has no COMMENT clause.
// A column's comment stands inside the parentheses after its definition,
// the table's after them; the texts are the literals' values.
std::optional<TableComments> TakeTableComments(const std::vector<Token>& tokens);

// A CHECK or FOREIGN KEY constraint of a CREATE TABLE, of a column or of
// the table, with names as the server reads them (upper case unless quoted).
struct TableConstraint {
  enum class Type { Check, ForeignKey };
  Type type = Type::Check;
  std::string name;  // "" for none
  // The columns it names: a foreign key's own, or those a condition reads
  // (in the table's order).
  std::vector<std::string> columns;
  std::string condition;  // CHECK: the text inside its parentheses, trimmed
  // CHECK: where its word CHECK begins in the statement, and where the
  // text inside its parentheses begins and ends.
  size_t checkAt = 0;
  size_t conditionBegin = 0, conditionEnd = 0;
  std::string refSchema;  // "" when the REFERENCES names no schema
  std::string refTable;
  std::vector<std::string> refColumns;  // none named: the referenced key
  std::string updateRule;  // "CASCADE", "SET NULL" ...; "" when not given
  std::string deleteRule;
};
struct TableConstraints {
  // The REFERENCES and FOREIGN KEY clauses taken out, which SQLite cannot
  // take schema-qualified; CHECKs stay for SQLite to keep.
  std::vector<TSplice> splices;
  std::vector<TableConstraint> constraints;  // in the order written
};
// Nothing for a statement that is no CREATE TABLE or has no CHECK or
// FOREIGN KEY constraint; SqlError for a REFERENCES or FOREIGN KEY clause
// that cannot be read.
std::optional<TableConstraints> TakeTableConstraints(const std::string& sql, const std::vector<Token>& tokens);

// A CREATE VIEW without what SQLite does not know: the COMMENT clauses of
// its column list and of the view (before its AS), and a closing WITH
// CHECK OPTION, all taken out by the comments' splices. Nothing for any
// other statement.
struct ViewClauses {
  TableComments comments;
  bool checkOption = false;
};
std::optional<ViewClauses> TakeViewClauses(const std::vector<Token>& tokens);

// A CREATE GLOBAL TEMPORARY TABLE: how long its rows live and the database
// spaces it may use with their numbers of users ("ON S1 10,S2 5").
struct TemporaryTable {
  // Made the plain CREATE TABLE of its columns: the opening words and what
  // follows the columns.
  std::vector<TSplice> splices;
  bool preserveRows = false;
  std::vector<std::pair<std::string, std::string>> spaces;
};
// Nothing for any other statement; SqlError for clauses past the columns
// (COMMENT clauses aside) that are neither ON COMMIT ... ROWS nor the ON list.
std::optional<TemporaryTable> TakeTemporaryClauses(const std::vector<Token>& tokens);

// The database space of a CREATE TABLE: "ON <space>" past its columns
// (COMMENT clauses aside), as the server reads the name.
struct TableSpace {
  std::vector<TSplice> splices;  // the ON clause taken out
  std::string space;
};
// Nothing for a statement that is no plain CREATE TABLE or names no space.
std::optional<TableSpace> TakeTableSpace(const std::vector<Token>& tokens);

// A CREATE [GLOBAL TEMPORARY] TABLE made from a query: its name, an
// optional list naming the copied columns (each name may carry a COMMENT
// clause), the clauses a table has past its columns, then AS and the query.
struct TTableFromQueryForm {
  size_t nameBegin = 0;  // the tokens of the table's name: [nameBegin, nameEnd)
  size_t nameEnd = 0;
  std::vector<std::string> columns;  // as the server reads them; none without a list
  size_t clauses = 0;  // past the name and the list: the clauses up to the AS
  size_t as = 0;  // the AS before the query
};
// Nothing for any other statement; SqlError with the server's syntax error
// for a list holding more than names, or a clause no table takes.
std::optional<TTableFromQueryForm> TableFromQueryFormOf(const std::vector<Token>& tokens);

// The UNIQUE constraints of a CREATE TABLE, of its columns and of the
// table, in the order written, each its column names as the server reads
// them. SQLite keeps no index of its own for one on the key's columns or
// for a second on the same columns, so its indexes do not list them all.
// Nothing for any other statement or one that cannot be read.
std::optional<std::vector<std::vector<std::string>>> UniqueKeysOf(const std::string& sql);

// What a CREATE TABLE holds beyond what SQLite knows, each read above.
struct TTableClauses {
  std::optional<TableComments> comments;
  std::optional<TableConstraints> constraints;
  std::optional<TemporaryTable> temporary;
  std::optional<TableSpace> on;
  bool Any() const { return comments || constraints || temporary || on; }
};
// A table made from a query has no constraints: its list only names columns.
TTableClauses TakeTableClauses(const std::string& sql, const std::vector<Token>& tokens);

}  // namespace symfoware
