// A statement of the program as SQLite runs it, made from its one reading:
// the lexical rewrite (rewriter.h) first, then one reading of that text,
// from which every pass (names, exact decimals, views of other schemas)
// says what it changes; the changes are made at once. What the stand-in
// decides about the statement (its kind, the table it writes, whether the
// catalogue alone runs it) it reads from the same tokens.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/catalogue/assignedliterals.h"
#include "standin/symfoware/catalogue/statementnames.h"

namespace symfoware {

struct TStatementRun {
  std::string text;  // what SQLite runs
  TStatementKind kind = TStatementKind::Other;
  size_t start = 0;  // its first word, past the comments before it
  // The tokens of `text`; those of a row statement before its expressions
  // were made exact (exactexpr.h), which changes none of its first words.
  std::vector<Token> tokens;
  // Whether `tokens` are those of `text` as it is: no expression was made exact.
  bool tokensOfText = true;
  // The string literals it writes into columns, by their tokens: each
  // statement of the shape has its own checked (assignedliterals.h).
  std::shared_ptr<const TAssignedLiterals> assigned;
};

// What the passes read besides the statement: the connection, the
// session's names and the views of other schemas it holds and refuses.
struct TStatementPasses {
  sqlite3* db;
  const TStatementNames& names;
  const std::set<std::string>& tempViews;
  const std::set<std::string>& refusedViews;
};

// Throws the stand-in's refusal of a name, a definition or a view.
// `places`, when given, are the statement's tokens cut already (TokenPlaces).
TStatementRun StatementRun(const std::string& sql, const TStatementPasses& passes,
                           const std::vector<TTokenPlace>* places = nullptr);
// A text run without the rewrite (a statement prepared before), read.
TStatementRun ReadRun(const std::string& text);

// The row of an INSERT ... VALUES of one row under a column list whose
// every value is NULL or a literal alone (a number with its minus) that
// the run's literal check reads, as SQLite runs it, into `row` (its lists
// read into `lists`), both in the room of the last ones; false for any other.
struct TRowLists;
bool DecidedRow(const TStatementRun& run, TRowLists& lists, TDecidedRow& row);

// The statement's words and marks with each literal as "?" (a decimal and
// NULL too): statements of one shape differ in their values alone.
std::string StatementShape(const std::vector<Token>& tokens);

// The words of a row statement up to the table it writes, past its name
// (INSERT INTO S.T, UPDATE S.T, DELETE FROM S.T): the statements of one
// such start write the same table, whatever follows. Empty where a
// literal or a parenthesis comes first.
std::string WriteTarget(const std::vector<Token>& tokens);

// Statements SQLite alone runs, and those that write rows.
bool IsRowKind(TStatementKind kind);
bool WritesRowsKind(TStatementKind kind);

// Which of the catalogue upkeep's passes that cut the text into words of
// their own may take the statement, by its first words: the others are not
// asked.
struct TUpkeepPasses {
  bool privilege = false;  // GRANT or REVOKE
  bool role = false;       // CREATE or DROP ROLE, GRANT or REVOKE
  bool sequence = false;   // CREATE SEQUENCE
};
TUpkeepPasses UpkeepPassesOf(const std::vector<Token>& tokens);

// Whether a DDL statement may change what the constraints' triggers should
// be, by its first words: one of a view, an index, a sequence, a role or a
// privilege does not (no trigger reads them), nor a CREATE SCHEMA (its
// schema is empty); any other may.
bool MayChangeConstraintRules(const std::vector<Token>& tokens);

// Whether the statement is a CREATE TABLE, by its first words.
bool CreatesTable(const std::vector<Token>& tokens);
// The schema and name of the table a CREATE TABLE that names its schema
// makes; nothing for any other statement.
std::optional<std::pair<std::string, std::string>> MadeTable(const std::string& sql,
                                                             const std::vector<Token>& tokens);
// The same of a statement whose made object was read already.
std::optional<std::pair<std::string, std::string>> MadeTable(const std::vector<Token>& tokens,
                                                             const std::optional<TMadeObject>& made);

// COMMIT or ROLLBACK [WORK] [;] alone: whether it commits.
std::optional<bool> TransactionEnd(const std::vector<Token>& tokens);

// CREATE SCHEMA <name> [COMMENT '<text>'] [;] and DROP SCHEMA <name>
// [CASCADE] [;]: the name as the server reads it, and the comment or
// whether CASCADE is given.
struct TSchemaStatement {
  std::string name;
  std::string comment;
  bool cascade = false;
};
std::optional<TSchemaStatement> CreateSchemaStatement(const std::vector<Token>& tokens);
std::optional<TSchemaStatement> DropSchemaStatement(const std::vector<Token>& tokens);

}  // namespace symfoware
