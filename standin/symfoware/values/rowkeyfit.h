// An INTEGER primary key is SQLite's row number, which SQLite takes as an
// integer alone: a fraction or a text there is refused ("datatype
// mismatch") before any trigger sees the row, where any other INTEGER
// column keeps it rounded. The values an INSERT ... VALUES, an INSERT ...
// SELECT or an UPDATE's SET writes into such a key pass through the key's
// fit (lengthcheck.h) first, so that the key keeps and refuses what every
// INTEGER column does.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/catalogue/statementnames.h"

namespace symfoware {

// A value's tokens, [first, last].
using TValueTokens = std::pair<size_t, size_t>;

// The values an INSERT ... VALUES, an INSERT ... SELECT or an UPDATE's SET
// writes, each with the column it goes to: a name, or its place when none
// is named.
struct TWrittenValues {
  const TTableReference* table = nullptr;  // none for another statement
  std::vector<std::pair<std::string, TValueTokens>> named;
  std::vector<std::vector<TValueTokens>> rows;  // of an INSERT naming no columns
  // An INSERT ... VALUES: its VALUES and the parentheses of each row.
  std::optional<size_t> valuesWord;
  std::vector<std::pair<size_t, size_t>> rowMarks;
  // The query of an INSERT ... SELECT, and the columns it names (none: all).
  std::optional<TValueTokens> query;
  std::vector<std::string> columns;
};
TWrittenValues WrittenValues(const TStatementReading& reading);

// The items of each select list an INSERT ... SELECT's `query` writes
// from (of its first SELECT, past a WITH before it, and of each its
// UNION, EXCEPT or INTERSECT joins at its depth), without the column
// name given to each.
std::vector<std::vector<TValueTokens>> SelectedValues(const std::vector<Token>& tokens, const TValueTokens& query);

// The number literal that is the whole of a value, sign and parentheses
// included, also parentheses around it all; none for any other value.
const TNumberLiteral* NumberLiteralOf(const TStatementReading& reading, TValueTokens value);

// Adds the fit around each value the statement writes into the row-number
// key of its table, as `names` finds the table and its key; `written` is
// WrittenValues(reading), read once for every pass that needs it.
void AddRowKeyFits(sqlite3* db, const TStatementNames& names, const TStatementReading& reading,
                   const TWrittenValues& written, std::vector<TSplice>& splices);

// A number literal of more digits than a double holds that an INSERT ...
// VALUES, an UPDATE's SET or the select list of an INSERT ... SELECT writes
// whole (with its sign, in parentheses) into a column keeping integers or
// doubles is written rounded to the column's scale from its exact digits,
// as a CAST rounds it: read as a double first, it would be rounded twice.
void AddWideLiteralFits(sqlite3* db, const TStatementNames& names, const TStatementReading& reading,
                        const std::string& sql, std::vector<TSplice>& splices);

}  // namespace symfoware
