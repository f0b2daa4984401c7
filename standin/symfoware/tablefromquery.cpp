/*
 * Turns CREATE TABLE <name> AS <query> into two statements: a CREATE TABLE whose columns are the
 * query's result columns with their declared types, and an INSERT INTO <name> <query> that fills
 * it. TableFromQuery finds the AS through TableQueryWordAt and returns nullopt when there is none.
 * It then prepares the query on the SQLite connection, without stepping it, only to read each
 * column's name and declared type.
 */
#include "standin/symfoware/tablefromquery.h"

#include <memory>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/columntypes.h"
#include "standin/symfoware/createtable.h"
#include "standin/symfoware/decimal.h"
#include "standin/symfoware/reading.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

namespace {

// The index of the AS after CREATE TABLE [<schema>.]<name>; 0 for none.
size_t TableQueryWordAt(const std::vector<Token>& tokens) {
  // CREATE TABLE s . t AS … starts at s; i moves past s, then past ". t", and lands on AS. Index 0
  // can never be the AS, so 0 can mean none.
  const TCreateHead head = CreateHeadOf(tokens);
  if (head.kind != TCreateHead::Kind::Table) return 0;
  size_t i = head.next;
  if (i < tokens.size() && tokens[i].kind != Token::Punct) ++i;
  if (i + 1 < tokens.size() && tokens[i].kind == Token::Punct && tokens[i].text == ".") i += 2;
  return i < tokens.size() && IsWordToken(tokens[i], {"AS"}) ? i : 0;
}

// An exact decimal orders and compares by value through its collation,
// which its declared type does not carry.
std::string CopiedColumnType(const std::string& declared) {
  // rfind(prefix, 0) == 0 tests for a prefix, so "DECIMAL(10,2)"-style declarations of either
  // exact kind get the collation.
  const bool exact = declared.rfind(kDecimalTextType, 0) == 0 || declared.rfind(kNumericTextType, 0) == 0;
  return exact ? declared + " COLLATE " + kDecimalCollation : declared;
}

}  // namespace

std::optional<TTableFromQuery> TableFromQuery(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens) {
  const size_t as = TableQueryWordAt(tokens);
  // An AS with nothing after it is not this form.
  if (as == 0 || as + 1 >= tokens.size()) return std::nullopt;
  const size_t nameBegin = tokens[CreateHeadOf(tokens).next].begin;
  // The name is the source text from the name's first token up to the AS, including any spacing
  // before AS.
  const std::string name = sql.substr(nameBegin, tokens[as].begin - nameBegin);
  const std::string query = sql.substr(tokens[as + 1].begin);
  sqlite3_stmt* raw = nullptr;
  // A failed prepare is refused with SQLite's own message.
  if (sqlite3_prepare_v2(db, query.c_str(), static_cast<int>(query.size()), &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw platform::SqlError(StandinMessage(ServerErrorText(sqlite3_errmsg(db))));
  }
  // Finalizes the statement when a later column is refused.
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  std::string columns;
  for (int i = 0; i < sqlite3_column_count(raw); ++i) {
    const std::string column = sqlite3_column_name(raw, i);
    const char* declared = sqlite3_column_decltype(raw, i);
    // A server needs a type for every column; an expression has none.
    if (!declared) throw platform::SqlError(StandinMessage(kUnknownColumnType + column));
    columns += (columns.empty() ? "" : ", ") + QuotedName(column) + ' ' + CopiedColumnType(declared);
  }
  // "CREATE TABLE t AS SELECT a FROM u" gives a CREATE TABLE of t with column a and its copied
  // type, and "INSERT INTO t SELECT a FROM u".
  return TTableFromQuery{"CREATE TABLE " + name + "(" + columns + ")", "INSERT INTO " + name + query};
}

}  // namespace symfoware
