// A CREATE TABLE ... AS <query> made as a table declared with the types of
// the columns it copies, then filled: SQLite's own would give each column
// its affinity alone ("NUM", "TEXT"), losing the type the catalogue and
// the exact decimals read.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/parser.h"

namespace symfoware {

struct TTableFromQuery {
  TMadeObject made;    // the table, as the statement names it
  std::string create;  // CREATE TABLE <name> (<column> <declared type>, ...)
  std::string fill;    // INSERT INTO <name> <query>
  // Its COMMENT, ON and temporary clauses, catalogued as a plain CREATE
  // TABLE's.
  TTableClauses clauses;
};

// Nothing for a statement that is no CREATE [GLOBAL TEMPORARY] TABLE
// <name> [(<names>)] ... AS <query> (createtable.h). The query is compiled
// on `db` as it stands (under the session's authorizer); throws SqlError
// with SQLite's failure, or the stand-in's refusal of a column without a
// type of the server's (an expression), of a list naming another count of
// columns than the query's, or of a clause no table takes.
std::optional<TTableFromQuery> TableFromQuery(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens);

}  // namespace symfoware
