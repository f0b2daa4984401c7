// An ALTER TABLE read from the statement's tokens, in the forms the
// catalogue follows: so comments between its words are skipped and a
// column definition reaches SQLite as written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/symfoware/reading/parser.h"

namespace symfoware {

struct TAlterTable {
  enum class Change {
    TableComment,   // COMMENT OFF|'<text>'
    ColumnComment,  // MODIFY <column> COMMENT OFF|'<text>'
    Constraint,     // ADD [CONSTRAINT <name>] FOREIGN KEY|CHECK|UNIQUE ...
    DropColumn,     // DROP (<column>) or DROP [COLUMN] <column>
    AddColumns,     // ADD [COLUMN] <definition>, or one or more ADD (<definition>)
    Unknown,        // anything else: the catalogue cannot follow it
  };
  Change change = Change::Unknown;
  TQualifiedName table;  // schema empty when not given
  std::string column;    // of MODIFY and DROP
  std::optional<std::string> comment;  // the literal's value; nothing for OFF
  // A constraint as written from its first word; for anything else what
  // follows the table's name.
  std::string text;
  bool unique = false;
  std::vector<std::string> uniqueKeys;  // UNIQUE's columns; none when unreadable
  std::vector<std::string> definitions;  // the columns added, each as written
};

// Nothing for a statement that is no ALTER TABLE or names no table.
std::optional<TAlterTable> ReadAlterTable(const std::string& sql, const std::vector<Token>& tokens);

}  // namespace symfoware
