#include "standin/symfoware/rowkey.h"

#include <sqlite3.h>

#include <QSqlQuery>

#include <map>
#include <vector>
#include <string>
#include <string_view>

#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/lengthcheck.h"
#include "standin/symfoware/parser.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

namespace {

const char kRowKeyFunction[] = "STANDIN_ROWKEY";
// The function's arguments: the table as its triggers name it, the key's
// NEW value, the step (marked before the row, given after), and the table
// and column the refusal names.
constexpr int kRowKeyArguments = 5;
enum TRowKeyStep { kRowKeyBefore, kRowKeyAfter };
// The key SQLite shows to BEFORE INSERT triggers for a row without one.
constexpr sqlite3_int64 kUnassignedRowKey = -1;

// Per connection: whether the row of a table being inserted was seen
// without a key by its BEFORE trigger. Each BEFORE sets its table's mark,
// so one left by a row that failed in between is never read.
using TRowKeyMarks = std::map<std::string, bool, std::less<>>;

std::string_view RowKeyText(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return {text ? text : "", static_cast<size_t>(sqlite3_value_bytes(value))};
}

// STANDIN_ROWKEY(table, key, step, table name, column name).
void RowKeyStep(sqlite3_context* context, int, sqlite3_value** argv) {
  auto& marks = *static_cast<TRowKeyMarks*>(sqlite3_user_data(context));
  const bool unassigned =
      sqlite3_value_type(argv[1]) == SQLITE_INTEGER && sqlite3_value_int64(argv[1]) == kUnassignedRowKey;
  const std::string_view table = RowKeyText(argv[0]);
  if (sqlite3_value_int(argv[2]) == kRowKeyBefore) {
    const auto mark = marks.find(table);
    if (mark == marks.end())
      marks.emplace(std::string(table), unassigned);
    else
      mark->second = unassigned;
    return sqlite3_result_null(context);
  }
  const auto mark = marks.find(table);
  if (mark != marks.end() && mark->second && !unassigned) {
    mark->second = false;
    const std::string message =
        kNullValue + std::string(RowKeyText(argv[3])) + '.' + std::string(RowKeyText(argv[4]));
    return sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
  }
  sqlite3_result_int(context, 1);
}

QString RowKeyLiteral(const QString& text) { return '\'' + QString(text).replace('\'', QLatin1String("''")) + '\''; }

QString RowKeyCall(const QString& schema, const QString& table, const QString& column, TRowKeyStep step) {
  return QString::fromLatin1(kRowKeyFunction) + '(' + RowKeyLiteral(Quoted(schema) + '.' + Quoted(table)) +
         ", NEW." + Quoted(column) + ", " + QString::number(static_cast<int>(step)) + ", " + RowKeyLiteral(table) +
         ", " + RowKeyLiteral(column) + ')';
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
    if (comma < first + 3 || tokens[first].kind == Token::Punct || !IsUpdateMark(tokens[first + 1], "=")) return std::nullopt;
    const Token& name = tokens[first];
    parts.assignments.push_back(
        {QString::fromStdString(name.kind == Token::Quoted ? name.text : FoldName(name.text)), {first + 2, comma}});
    first = comma + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::string> NullRowKeyRefusal(QSqlDatabase& db, const std::string& sql,
                                             const std::pair<QString, QString>& written, const std::string& failure) {
  if (failure != kSqliteMismatch) return std::nullopt;
  const std::optional<QString> key = RowNumberKey(db, written.first, written.second);
  if (!key) return std::nullopt;
  const std::vector<Token> tokens = Tokens(sql);
  const std::optional<TUpdateParts> parts = UpdateParts(tokens);
  if (!parts) return std::nullopt;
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
  return std::nullopt;
}

void RegisterRowKeyMarks(sqlite3* db) {
  sqlite3_create_function_v2(db, kRowKeyFunction, kRowKeyArguments, SQLITE_UTF8, new TRowKeyMarks, RowKeyStep,
                             nullptr, nullptr, [](void* marks) { delete static_cast<TRowKeyMarks*>(marks); });
}

// SQLite's rule: the one column of a rowid table's key, declared INTEGER,
// unless the key made an index of its own (a column's PRIMARY KEY DESC
// does).
std::optional<QString> RowNumberKey(QSqlDatabase& db, const QString& schema, const QString& table) {
  QSqlQuery key = Run(db,
                      "SELECT name FROM pragma_table_info(?, ?) WHERE pk = 1 AND upper(type) = 'INTEGER' "
                      "AND NOT EXISTS (SELECT 1 FROM pragma_table_info(?, ?) WHERE pk > 1) "
                      "AND NOT EXISTS (SELECT 1 FROM pragma_index_list(?, ?) WHERE origin = 'pk')",
                      {table, schema, table, schema, table, schema});
  if (!key.next()) return std::nullopt;
  return key.value(0).toString();
}

QString RowKeyMarked(const QString& schema, const QString& table, const QString& column) {
  return RowKeyCall(schema, table, column, kRowKeyBefore);
}

QString RowKeyGiven(const QString& schema, const QString& table, const QString& column) {
  return RowKeyCall(schema, table, column, kRowKeyAfter);
}

}  // namespace symfoware
