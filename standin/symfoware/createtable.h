// The clauses of a CREATE TABLE that SQLite does not know, taken out of
// the statement to be written into the catalogue once the table is
// described: COMMENT clauses, what makes a global temporary table, and the
// CHECK and FOREIGN KEY constraints.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace symfoware {

// Whether the statement's first word past blanks is `word` (upper case),
// any case: a cheap test before a regular expression, which would
// otherwise try every position of every statement that runs.
bool StartsWithWord(std::string_view sql, std::string_view word);
// The same for any of `words`.
bool StartsWithAnyWord(std::string_view sql, std::initializer_list<std::string_view> words);

struct TableComments {
  std::string sql;  // the statement without its COMMENT clauses
  std::string table;  // the table's comment ("" for none)
  std::vector<std::pair<std::string, std::string>> columns;  // column name, comment
};

// Nothing for a statement that is no CREATE TABLE or has no COMMENT clause.
// A column's comment stands inside the parentheses after its definition,
// the table's after them; the texts are the literals' values.
std::optional<TableComments> TakeTableComments(const std::string& sql);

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
  std::string refSchema;  // "" when the REFERENCES names no schema
  std::string refTable;
  std::vector<std::string> refColumns;  // none named: the referenced key
  std::string updateRule;  // "CASCADE", "SET NULL" ...; "" when not given
  std::string deleteRule;
};
struct TableConstraints {
  // The statement without its REFERENCES and FOREIGN KEY clauses, which
  // SQLite cannot take schema-qualified; CHECKs stay for SQLite to keep.
  std::string sql;
  std::vector<TableConstraint> constraints;  // in the order written
};
// Nothing for a statement that is no CREATE TABLE or has no CHECK or
// FOREIGN KEY constraint; SqlError for a REFERENCES or FOREIGN KEY clause
// that cannot be read.
std::optional<TableConstraints> TakeTableConstraints(const std::string& sql);

// A CREATE VIEW without what SQLite does not know: the COMMENT clauses of
// its column list and of the view (before its AS), and a closing WITH
// CHECK OPTION. Nothing for any other statement.
struct ViewClauses {
  std::string sql;  // the plain CREATE VIEW
  TableComments comments;
  bool checkOption = false;
};
std::optional<ViewClauses> TakeViewClauses(const std::string& sql);

// A CREATE GLOBAL TEMPORARY TABLE: how long its rows live and the database
// spaces it may use with their numbers of users ("ON S1 10,S2 5").
struct TemporaryTable {
  std::string sql;  // the plain CREATE TABLE of its columns
  bool preserveRows = false;
  std::vector<std::pair<std::string, std::string>> spaces;
};
// Nothing for any other statement; SqlError for clauses past the columns
// that are neither ON COMMIT ... ROWS nor the ON list.
std::optional<TemporaryTable> TakeTemporaryClauses(const std::string& sql);

}  // namespace symfoware
