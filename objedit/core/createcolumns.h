// createcolumns: the columns an edited CREATE TABLE declares, named as the
// server reads them, so that a re-creation from a source knows which of
// the table's indexes lose a key column.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The columns of the CREATE TABLE (GLOBAL TEMPORARY too) the lines begin
// with, in order: a quoted name as written, an unquoted one in upper case;
// comments skipped, the list's constraints (PRIMARY KEY, UNIQUE, CHECK,
// FOREIGN KEY, CONSTRAINT) left out. None when the text is no CREATE TABLE
// with a closed column list of at least one column.
std::optional<std::vector<std::string>> CreateTableColumns(const std::vector<std::string>& lines);
