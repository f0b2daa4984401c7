#include "standin/symfoware/crossview.h"

#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <map>
#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/parser.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

const char kCrossViewTable[] = "STANDIN_CROSS_VIEW";
const char kTempSchema[] = "temp";

namespace {

// The session's own TEMP views (the unqualified catalogue views) have no
// schema in their names.
const char kHeldViews[] = "SELECT name FROM temp.sqlite_master WHERE type = 'view' AND name LIKE '%.%'";
const char kHeldViewTexts[] = "SELECT name, sql FROM temp.sqlite_master WHERE type = 'view' AND name LIKE '%.%'";
const char kTempCreate[] = "CREATE TEMP VIEW ";
const char kStoredCreate[] = "CREATE VIEW ";
// Words after which a name is a table the query reads; a comma after them
// goes on with the list until a word that ends it.
const char* const kTableListWords[] = {"FROM", "JOIN"};
const char* const kListEndWords[] = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "ON", "USING"};

bool IsPunctAt(const std::vector<Token>& t, size_t i, char c) {
  return i < t.size() && t[i].kind == Token::Punct && t[i].text[0] == c;
}
bool IsNameAt(const std::vector<Token>& t, size_t i) {
  return i < t.size() && (t[i].kind == Token::Quoted || (t[i].kind == Token::Word && t[i].text[0] != '\''));
}
bool IsOneOf(const Token& t, const char* const* words, size_t count) {
  if (t.kind != Token::Word) return false;
  const std::string upper = Upper(t.text);
  for (size_t i = 0; i < count; ++i)
    if (upper == words[i]) return true;
  return false;
}
std::string NameOfToken(const Token& t) { return t.kind == Token::Quoted ? t.text : FoldName(t.text); }
std::string TempName(const std::string& crossName) { return std::string(kTempSchema) + '.' + QuotedName(crossName); }

// SQLite keeps a TEMP view's text without its TEMP.
std::string AsStored(const std::string& sql) {
  const std::string_view temp(kTempCreate);
  return sql.starts_with(temp) ? kStoredCreate + sql.substr(temp.size()) : sql;
}

// A name that starts a "<a>.<b>" pair (not a part of a longer one before it).
bool StartsPair(const std::vector<Token>& t, size_t i) {
  return IsNameAt(t, i) && IsPunctAt(t, i + 1, '.') && IsNameAt(t, i + 2) && (i == 0 || !IsPunctAt(t, i - 1, '.'));
}

}  // namespace

std::string CrossViewName(const std::string& schema, const std::string& view) { return schema + '.' + view; }

std::set<std::string> TempViews(sqlite3* db) {
  std::set<std::string> views;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, kHeldViews, -1, &stmt, nullptr) ==
      SQLITE_OK)
    while (sqlite3_step(stmt) == SQLITE_ROW)
      views.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  return views;
}

std::string WithTempViews(const std::string& sql, const std::set<std::string>& tempViews) {
  if (tempViews.empty()) return sql;
  std::vector<Token> t;
  try {
    t = Tokens(sql);
  } catch (const platform::SqlError&) {
    // Not a statement at all: SQLite refuses it as written.
    return sql;
  }
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!StartsPair(t, i)) continue;
    const std::string name = CrossViewName(NameOfToken(t[i]), NameOfToken(t[i + 2]));
    if (!tempViews.count(name)) continue;
    out += sql.substr(copied, t[i].begin - copied) + TempName(name);
    copied = t[i + 2].end;
    i += 2;
  }
  return out + sql.substr(copied);
}

std::optional<std::string> TempViewSql(const std::string& sql, const std::string& schema, const std::string& view,
                                       const std::set<std::string>& tempViews) {
  const std::vector<Token> t = Tokens(sql);
  // "CREATE VIEW <name> [(<columns>)] AS": the query starts after the AS
  // outside parentheses.
  size_t as = 0;
  for (int depth = 0; as < t.size(); ++as) {
    if (IsPunctAt(t, as, '(')) ++depth;
    if (IsPunctAt(t, as, ')')) --depth;
    if (depth == 0 && t[as].kind == Token::Word && Upper(t[as].text) == "AS") break;
  }
  if (as >= t.size()) return std::nullopt;
  const size_t nameEnd = IsPunctAt(t, 3, '.') ? 4 : 2;
  if (nameEnd >= as) return std::nullopt;
  bool cross = false;
  std::string query;
  size_t copied = t[as].end;
  std::vector<bool> inList{false};
  for (size_t i = as + 1; i < t.size(); ++i) {
    if (IsPunctAt(t, i, '(')) inList.push_back(false);
    if (IsPunctAt(t, i, ')') && inList.size() > 1) inList.pop_back();
    if (IsOneOf(t[i], kTableListWords, std::size(kTableListWords))) inList.back() = true;
    if (IsOneOf(t[i], kListEndWords, std::size(kListEndWords))) inList.back() = false;
    const bool tablePlace = IsOneOf(t[i - 1], kTableListWords, std::size(kTableListWords)) ||
                            (IsPunctAt(t, i - 1, ',') && inList.back());
    if (!tablePlace || !IsNameAt(t, i) || IsPunctAt(t, i + 1, '(')) continue;
    if (StartsPair(t, i)) {
      const std::string of = NameOfToken(t[i]);
      cross = cross || of != schema || tempViews.count(CrossViewName(of, NameOfToken(t[i + 2])));
      continue;
    }
    cross = cross || tempViews.count(CrossViewName(schema, NameOfToken(t[i])));
    query += sql.substr(copied, t[i].begin - copied) + QuotedName(schema) + '.';
    copied = t[i].begin;
  }
  if (!cross) return std::nullopt;
  query += sql.substr(copied);
  const std::string columns = sql.substr(t[nameEnd].end, t[as].begin - t[nameEnd].end);
  return kTempCreate + QuotedName(CrossViewName(schema, view)) + columns + "AS" +
         WithTempViews(query, tempViews);
}

std::vector<std::string> CrossViewChanges(QSqlDatabase& db) {
  std::map<std::string, std::string> listed;  // TEMP name, its CREATE
  QSqlQuery rows = Run(db, "SELECT SCHEMA_NAME, VIEW_NAME, VIEW_SQL FROM " + Qualified(kCrossViewTable));
  while (rows.next())
    listed[CrossViewName(rows.value(0).toString().toStdString(), rows.value(1).toString().toStdString())] =
        rows.value(2).toString().toStdString();
  rows.finish();
  std::map<std::string, std::string> held;
  QSqlQuery temp = Run(db, kHeldViewTexts);
  while (temp.next()) held[temp.value(0).toString().toStdString()] = temp.value(1).toString().toStdString();
  temp.finish();
  std::vector<std::string> changes;
  for (const auto& [name, sql] : held) {
    const auto it = listed.find(name);
    if (it == listed.end() || AsStored(it->second) != sql) changes.push_back("DROP VIEW " + TempName(name));
  }
  // SQLite makes a view whatever it reads: a view over another is made in
  // any order, one whose tables are gone fails when it is read.
  for (const auto& [name, sql] : listed) {
    const auto it = held.find(name);
    if (it == held.end() || it->second != AsStored(sql)) changes.push_back(sql);
  }
  return changes;
}

}  // namespace symfoware
