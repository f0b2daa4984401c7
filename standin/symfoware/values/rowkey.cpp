#include "standin/symfoware/values/rowkey.h"

#include <sqlite3.h>


#include <string>
#include <vector>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// The key SQLite shows to BEFORE INSERT triggers for a row without one.
constexpr sqlite3_int64 kUnassignedRowKey = -1;

bool Unassigned(sqlite3_value* key) {
  return sqlite3_value_type(key) == SQLITE_INTEGER && sqlite3_value_int64(key) == kUnassignedRowKey;
}

// SQLite's failure of a row number that is no integer.
const char kSqliteMismatch[] = "datatype mismatch";

bool IsUpdateWord(const Token& token, const char* word) {
  return token.kind == Token::Word && FoldName(token.text) == word;
}

bool IsUpdateMark(const Token& token, const char* mark) { return token.kind == Token::Punct && token.text == mark; }

// Tokens [first, last) as the text they span.
using TTokenSpan = std::pair<size_t, size_t>;

// The parts of "UPDATE [OR <conflict>] <target> SET <column> = <value>, ...
// [WHERE <condition>]", as token spans; none for any other form (a list
// of columns set together, a FROM, a RETURNING).
struct TUpdateParts {
  TTokenSpan target, condition;
  std::vector<std::pair<QString, TTokenSpan>> assignments;  // column, value
};

std::optional<TUpdateParts> UpdateParts(const std::vector<Token>& tokens) {
  size_t end = tokens.size();
  if (end > 0 && IsUpdateMark(tokens[end - 1], ";")) --end;
  size_t at = 0;
  if (at >= end || !IsUpdateWord(tokens[at++], "UPDATE")) return std::nullopt;
  if (at < end && IsUpdateWord(tokens[at], "OR")) at += 2;
  TUpdateParts parts;
  // The places of the clauses and the commas between assignments, outside
  // parentheses.
  std::optional<size_t> set, where;
  std::vector<size_t> commas;
  int depth = 0;
  for (size_t i = at; i < end; ++i) {
    const Token& t = tokens[i];
    depth += IsUpdateMark(t, "(") ? 1 : IsUpdateMark(t, ")") ? -1 : 0;
    if (depth != 0) continue;
    if (!set && IsUpdateWord(t, "SET")) set = i;
    else if (set && !where && IsUpdateWord(t, "WHERE")) where = i;
    else if (set && (IsUpdateWord(t, "FROM") || IsUpdateWord(t, "RETURNING"))) return std::nullopt;
    else if (set && !where && IsUpdateMark(t, ",")) commas.push_back(i);
  }
  if (!set) return std::nullopt;
  parts.target = {at, *set};
  parts.condition = where ? TTokenSpan{*where + 1, end} : TTokenSpan{end, end};
  commas.push_back(where.value_or(end));
  size_t first = *set + 1;
  for (const size_t comma : commas) {
    // "<column> = <value>" with a value of at least one token.
    if (comma < first + 3 || tokens[first].kind == Token::Punct || !IsUpdateMark(tokens[first + 1], "="))
      return std::nullopt;
    const Token& name = tokens[first];
    parts.assignments.push_back(
        {QString::fromStdString(name.kind == Token::Quoted ? name.text : FoldName(name.text)), {first + 2, comma}});
    first = comma + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::string> RowKeyRefusal(QSqlDatabase& db, const std::string& sql,
                                         const std::pair<QString, QString>& written, const std::string& failure) {
  if (failure != kSqliteMismatch) return std::nullopt;
  const std::optional<QString> key = RowNumberKey(db, written.first, written.second);
  if (!key) return std::nullopt;
  const std::string notOfType = kNotOfColumnType + (written.second + '.' + *key).toStdString();
  const std::vector<Token> tokens = Tokens(sql);
  const std::optional<TUpdateParts> parts = UpdateParts(tokens);
  if (!parts) return notOfType;
  const auto text = [&](const TTokenSpan& span) {
    if (span.first >= span.second) return std::string();
    return sql.substr(tokens[span.first].begin, tokens[span.second - 1].end - tokens[span.first].begin);
  };
  for (const auto& [column, value] : parts->assignments) {
    if (column != *key) continue;
    std::string probe = "SELECT 1 FROM " + text(parts->target) + " WHERE ";
    if (const std::string condition = text(parts->condition); !condition.empty()) probe += '(' + condition + ") AND ";
    probe += '(' + text(value) + ") IS NULL LIMIT 1";
    sqlite3* handle = SqliteHandle(db);
    sqlite3_stmt* stmt = nullptr;
    // A probe that does not run leaves the UPDATE's own failure standing.
    const bool setsNull =
        sqlite3_prepare_v2(handle, probe.c_str(), static_cast<int>(probe.size()), &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (setsNull) return kNullValue + (written.second + '.' + *key).toStdString();
  }
  return notOfType;
}

int TRowKeyMarks::Number(const QString& schema, const QString& table, const QString& column) {
  const auto [known, added] = numbers_.try_emplace({schema, table, column}, static_cast<int>(marks_.size()));
  if (added) marks_.push_back({{kNullValue + (table + '.' + column).toStdString(), {}}, false});
  return known->second;
}

TRowKeyMarks::TMarked* TRowKeyMarks::Find(int number) {
  return number >= 0 && static_cast<size_t>(number) < marks_.size() ? &marks_[static_cast<size_t>(number)] : nullptr;
}

void TRowKeyMarks::Mark(int number, sqlite3_value* key) {
  if (TMarked* marked = Find(number)) marked->unassigned = Unassigned(key);
}

std::optional<TRowKeyMarks::TUnkeyed> TRowKeyMarks::Unkeyed(int number, sqlite3_value* key) {
  TMarked* marked = Find(number);
  if (!marked || !marked->unassigned || Unassigned(key)) return std::nullopt;
  marked->unassigned = false;
  return marked->unkeyed;
}

void TRowKeyMarks::SetDefaultFill(int number, std::string update) {
  if (TMarked* marked = Find(number)) marked->unkeyed.fill = std::move(update);
}

// SQLite's rule: the one column of a rowid table's key, declared INTEGER,
// unless the key made an index of its own (a column's PRIMARY KEY DESC
// does).
namespace {
const char kRowNumberKeySql[] =
    "SELECT cid, name FROM main.pragma_table_info(?1, ?2) WHERE pk = 1 AND upper(type) = 'INTEGER' "
    "AND NOT EXISTS (SELECT 1 FROM main.pragma_table_info(?1, ?2) WHERE pk > 1) "
    "AND NOT EXISTS (SELECT 1 FROM main.pragma_index_list(?1, ?2) WHERE origin = 'pk')";

}  // namespace

std::optional<QString> RowNumberKey(QSqlDatabase& db, const QString& schema, const QString& table) {
  const std::optional<std::pair<int, std::string>> key =
      RowNumberKeyColumn(SqliteHandle(db), schema.toStdString(), table.toStdString());
  if (!key) return std::nullopt;
  return QString::fromStdString(key->second);
}

std::optional<std::pair<int, std::string>> RowNumberKeyColumn(sqlite3* db, const std::string& schema,
                                                              const std::string& table) {
  SqliteStatement key(db, kRowNumberKeySql);
  if (!key.Ok()) return std::nullopt;
  key.Bind(1, table);
  key.Bind(2, schema);
  // A schema not attached has no such table.
  if (key.Step() != SQLITE_ROW) return std::nullopt;
  return std::pair{static_cast<int>(key.Int(0)), key.Text(1)};
}

}  // namespace symfoware
