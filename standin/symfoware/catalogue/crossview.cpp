#include "standin/symfoware/catalogue/crossview.h"

#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/reading/correlation.h"
#include "standin/symfoware/catalogue/cataloguetext.h"
#include "standin/symfoware/values/exactexpr.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/viewtext.h"

namespace symfoware {

const char kCrossViewTable[] = "STANDIN_CROSS_VIEW";
const char kTempSchema[] = "temp";

namespace {

// The session's own TEMP views (the unqualified catalogue views) have no
// schema in their names.
const char kHeldViews[] = "SELECT name FROM temp.sqlite_master WHERE type = 'view' AND name LIKE '%.%'";
const char kTempSchemaVersion[] = "PRAGMA temp.schema_version";
const char kHeldViewTexts[] = "SELECT name, sql FROM temp.sqlite_master WHERE type = 'view' AND name LIKE '%.%'";
const char kTempCreate[] = "CREATE TEMP VIEW ";
const char kStoredCreate[] = "CREATE VIEW ";
// Words after which a name is a table the statement reads; a comma after
// them goes on with the list until a word that ends it.
const char* const kTableListWords[] = {"FROM", "JOIN"};
const char* const kListEndWords[] = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "ON", "USING"};
// Words after which a name is the table a statement writes.
const char* const kWrittenTableWords[] = {"INTO", "UPDATE"};
// Statements that read or write rows, where a table may be a view of
// another schema; CREATE TABLE ... AS reads them too. Other DDL names a view
// as the catalogue does.
const char* const kRowStatementWords[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES", "REPLACE"};
const char* const kTemporaryWords[] = {"TEMP", "TEMPORARY"};
const char kNotQueryView[] = "JYP9083E ビューの定義には問合せ式だけを指定できます: ";
// Words after which a view's query no longer reads one table's rows.
const char* const kGroupingWords[] = {"GROUP", "HAVING", "ORDER", "LIMIT", "UNION", "EXCEPT", "INTERSECT", "WINDOW"};
const char kHeldViewText[] = "SELECT sql FROM temp.sqlite_master WHERE type = 'view' AND name = ?1";
const char kRefusedView[] = "JYP9082E ビューの定義が問合せ式でないため使えません: ";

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
  return IsNameAt(t, i) && IsMarkAt(t, i + 1, '.') && IsNameAt(t, i + 2) && (i == 0 || !IsMarkAt(t, i - 1, '.'));
}

// The view a table reference at token `i` names, as the TEMP database
// holds it, and the index of its last token: "<schema>.<view>", or a name
// alone of `home`'s schema (none: a name alone stays as written).
struct THeldName {
  std::string name;
  size_t last = 0;
};
std::optional<THeldName> HeldNameAt(const std::vector<Token>& t, size_t i, const std::string& home) {
  if (StartsPair(t, i)) return THeldName{CrossViewName(NameOfToken(t[i]), NameOfToken(t[i + 2])), i + 2};
  if (home.empty() || !IsNameAt(t, i) || IsMarkAt(t, i + 1, '.') || (i > 0 && IsMarkAt(t, i - 1, '.')))
    return std::nullopt;
  return THeldName{CrossViewName(home, NameOfToken(t[i])), i};
}

bool IsWordAt(const std::vector<Token>& t, size_t i, const char* word) {
  return i < t.size() && t[i].kind == Token::Word && Upper(t[i].text) == word;
}

bool ReadsRows(const std::vector<Token>& t) {
  if (t.empty()) return false;
  if (IsOneOf(t[0], kRowStatementWords, std::size(kRowStatementWords))) return true;
  const size_t table = t.size() > 1 && IsOneOf(t[1], kTemporaryWords, std::size(kTemporaryWords)) ? 2 : 1;
  return IsWordAt(t, 0, "CREATE") && IsWordAt(t, table, "TABLE");
}

// A view of one table's columns, which a write goes through to that table:
// the table as SQLite names it, the view's columns (empty for all of the
// table's) and the condition its rows meet (empty for none).
struct TBaseTable {
  std::string table;
  std::string columns;
  std::string condition;
};

// The base of a view SQLite holds as `viewSql` ("CREATE VIEW <name> AS
// SELECT <columns> FROM <schema>.<table> [WHERE <condition>]"); nothing for
// any other view (a column list, expressions, joins, grouping, ...).
std::optional<TBaseTable> BaseOfView(const std::string& viewSql) {
  std::vector<Token> t;
  try {
    t = Tokens(viewSql);
  } catch (const platform::SqlError&) {
    return std::nullopt;
  }
  constexpr size_t kQueryStart = 3;  // past CREATE VIEW <name>
  size_t i = kQueryStart;
  if (!IsWordAt(t, i, "AS") || !IsWordAt(t, i + 1, "SELECT")) return std::nullopt;
  i += 2;
  TBaseTable base;
  if (IsMarkAt(t, i, '*')) {
    ++i;
  } else {
    for (;; i += 2) {
      const bool plain =
          IsNameAt(t, i) && (t[i].kind == Token::Quoted || std::isalpha(static_cast<unsigned char>(t[i].text[0])));
      if (!plain || IsWordAt(t, i, "DISTINCT") || IsWordAt(t, i, "ALL")) return std::nullopt;
      base.columns += (base.columns.empty() ? "" : ", ") + QuotedName(NameOfToken(t[i]));
      if (!IsMarkAt(t, i + 1, ',')) break;
    }
    ++i;
  }
  if (!IsWordAt(t, i, "FROM") || !StartsPair(t, i + 1) || NameOfToken(t[i + 1]) == Upper(kTempSchema))
    return std::nullopt;
  base.table = QuotedName(NameOfToken(t[i + 1])) + '.' + QuotedName(NameOfToken(t[i + 3]));
  i += 4;
  if (i == t.size()) return base;
  if (!IsWordAt(t, i, "WHERE")) return std::nullopt;
  int depth = 0;
  for (size_t j = i + 1; j < t.size(); ++j) {
    if (IsMarkAt(t, j, '(')) ++depth;
    if (IsMarkAt(t, j, ')')) --depth;
    if (depth == 0 && IsOneOf(t[j], kGroupingWords, std::size(kGroupingWords))) return std::nullopt;
  }
  // Its tokens alone: a comment in it would swallow what follows it where
  // the condition is put.
  for (size_t j = i + 1; j < t.size(); ++j) {
    const std::string gap = j > i + 1 ? viewSql.substr(t[j - 1].end, t[j].begin - t[j - 1].end) : "";
    const bool blank =
        std::all_of(gap.begin(), gap.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    base.condition += (blank ? gap : " ") + viewSql.substr(t[j].begin, t[j].end - t[j].begin);
  }
  return base;
}

// Where the table an INSERT, UPDATE or DELETE writes is named; 0 for any
// other statement.
size_t WrittenTable(const std::vector<Token>& t) {
  if (IsWordAt(t, 0, "DELETE")) return IsWordAt(t, 1, "FROM") ? 2 : 0;
  if (IsWordAt(t, 0, "UPDATE")) return IsWordAt(t, 1, "OR") ? 3 : 1;
  if (!IsWordAt(t, 0, "INSERT") && !IsWordAt(t, 0, "REPLACE")) return 0;
  for (size_t i = 1; i < t.size(); ++i)
    if (IsWordAt(t, i, "INTO")) return i + 1;
  return 0;
}

// The statement writing its view's base table in place of the view: an
// INSERT names the view's columns when it names none, an UPDATE or DELETE
// acts on the view's rows alone. The token of the view it writes, when it
// writes one so.
std::optional<size_t> ThroughView(sqlite3* db, const std::vector<Token>& t, const std::string& home,
                                  const std::set<std::string>& tempViews, std::vector<TSplice>& splices) {
  const size_t w = WrittenTable(t);
  const std::optional<THeldName> held = w == 0 ? std::nullopt : HeldNameAt(t, w, home);
  if (!held || !tempViews.count(held->name)) return std::nullopt;
  SqliteStatement text(db, kHeldViewText);
  if (!text.Ok()) return std::nullopt;
  text.Bind(1, held->name);
  if (!text.Next()) return std::nullopt;
  const std::optional<TBaseTable> base = BaseOfView(text.Text(0));
  if (!base) return std::nullopt;
  const bool insert = !IsWordAt(t, 0, "UPDATE") && !IsWordAt(t, 0, "DELETE");
  const size_t after = held->last + 1;
  const bool namesColumns = insert && !base->columns.empty() && !IsMarkAt(t, after, '(');
  splices.push_back({t[w].begin, t[held->last].end, base->table + (namesColumns ? " (" + base->columns + ")" : "")});
  if (insert || base->condition.empty()) return w;
  // Under a correlation name the base table's own name no longer reaches
  // its columns: the view's condition reads them in a query of its own.
  const std::string condition =
      CorrelationAt(t, after, IsWordAt(t, 0, "UPDATE") ? TStatementKind::Update : TStatementKind::Delete)
          ? "rowid IN (SELECT rowid FROM " + base->table + " WHERE " + base->condition + ")"
          : base->condition;
  // The statement's text ends before a closing ";".
  const size_t end = IsMarkAt(t, t.size() - 1, ';') && t.size() > after ? t[t.size() - 2].end : t.back().end;
  // Its own condition kept whole beside the view's.
  int depth = 0;
  for (size_t j = after; j < t.size(); ++j) {
    if (IsMarkAt(t, j, '(')) ++depth;
    if (IsMarkAt(t, j, ')')) --depth;
    if (depth == 0 && IsWordAt(t, j, "WHERE")) {
      splices.push_back({t[j].end, t[j].end, " (" + condition + ") AND ("});
      splices.push_back({end, end, ")"});
      return w;
    }
  }
  splices.push_back({end, end, " WHERE " + condition});
  return w;
}

// Whether a "<a>.<b>" pair of the tokens names another schema than
// `schema` (or is a correlation name and its column).
bool NamesOtherSchema(const std::vector<Token>& t, const std::string& schema) {
  for (size_t i = 0; i < t.size(); ++i)
    if (StartsPair(t, i) && NameOfToken(t[i]) != schema) return true;
  return false;
}

// Whether `tempViews` holds a view of `schema`.
bool HoldsViewOf(const std::set<std::string>& tempViews, const std::string& schema) {
  const std::string prefix = CrossViewName(schema, {});
  const auto it = tempViews.lower_bound(prefix);
  return it != tempViews.end() && it->starts_with(prefix);
}

// The names the held-views statement gives.
std::set<std::string> ViewNames(sqlite3_stmt* stmt) {
  std::set<std::string> views;
  while (sqlite3_step(stmt) == SQLITE_ROW) views.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  return views;
}

}  // namespace

std::string CrossViewName(const std::string& schema, const std::string& view) { return schema + '.' + view; }

std::set<std::string> TempViews(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  std::set<std::string> views;
  if (sqlite3_prepare_v2(db, kHeldViews, -1, &stmt, nullptr) == SQLITE_OK) views = ViewNames(stmt);
  sqlite3_finalize(stmt);
  return views;
}

TTempViewList::~TTempViewList() {
  sqlite3_finalize(read_);
  sqlite3_finalize(version_);
}

std::optional<long long> TTempViewList::TempSchemaVersion() {
  if (!version_ && sqlite3_prepare_v3(db_, kTempSchemaVersion, -1, SQLITE_PREPARE_PERSISTENT, &version_, nullptr) !=
                       SQLITE_OK)
    return std::nullopt;
  std::optional<long long> version;
  if (sqlite3_step(version_) == SQLITE_ROW) version = sqlite3_column_int64(version_, 0);
  sqlite3_reset(version_);
  return version;
}

const std::set<std::string>& TTempViewList::Read(bool anew) {
  const std::optional<long long> version = TempSchemaVersion();
  if (!anew && version && version == readAt_) return views_;
  readAt_.reset();
  views_.clear();
  if (!read_ && sqlite3_prepare_v3(db_, kHeldViews, -1, SQLITE_PREPARE_PERSISTENT, &read_, nullptr) != SQLITE_OK)
    return views_;
  views_ = ViewNames(read_);
  sqlite3_reset(read_);
  readAt_ = version;
  return views_;
}

void AddTempViews(sqlite3* db, const TStatementReading& reading, const std::string& home,
                  const std::set<std::string>& tempViews, const std::set<std::string>& refused,
                  std::vector<TSplice>& splices) {
  if (tempViews.empty() && refused.empty()) return;
  const std::vector<Token>& t = reading.tokens;
  if (!ReadsRows(t)) return;
  const std::optional<size_t> through = db ? ThroughView(db, t, home, tempViews, splices) : std::nullopt;
  // The tables read or written; not the one a CREATE TABLE makes, nor one
  // its constraints refer to.
  std::vector<std::pair<size_t, std::string>> at;  // a reference's first token, its schema
  for (const TTableReference& ref : reading.tables)
    if ((!ref.name.schema.empty() || !home.empty()) && ref.token != through &&
        !(ref.token > 0 && IsWordToken(t[ref.token - 1], {"TABLE", "REFERENCES", "EXISTS"})))
      at.emplace_back(ref.token, home);
  // A column named "<schema>.<view>.<column>" names the view too; two
  // parts are a table's alias and its column.
  for (size_t i = 0; i < t.size(); ++i)
    if (StartsPair(t, i) && IsMarkAt(t, i + 3, '.') && IsNameAt(t, i + 4)) at.emplace_back(i, std::string());
  std::sort(at.begin(), at.end());
  for (const auto& [i, schema] : at) {
    const std::optional<THeldName> held = HeldNameAt(t, i, schema);
    if (!held) continue;
    if (refused.count(held->name)) throw platform::SqlError(StandinMessage(kRefusedView + held->name));
    if (tempViews.count(held->name)) splices.push_back({t[i].begin, t[held->last].end, TempName(held->name)});
  }
}

std::string WithTempViews(const std::string& sql, const std::set<std::string>& tempViews) {
  const TStatementReading reading = ReadStatement(sql);
  std::vector<TSplice> splices;
  AddTempViews(nullptr, reading, {}, tempViews, {}, splices);
  return Spliced(sql, reading.tokens, std::move(splices)).text;
}

std::optional<std::string> TempViewSql(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens,
                                       const std::string& schema, const std::string& view,
                                       const std::set<std::string>& tempViews) {
  // Most views read their own schema's tables alone: one that names no
  // other schema, whose schema has no view in TEMP, is not read further.
  if (!NamesOtherSchema(tokens, schema) && !HoldsViewOf(tempViews, schema)) return std::nullopt;
  const TStatementReading reading = ReadStatement(sql, tokens);
  const std::vector<Token>& t = reading.tokens;
  // "CREATE VIEW <name> [(<columns>)] AS <query>".
  const std::optional<size_t> queryAs = ViewAsToken(t);
  if (!queryAs) return std::nullopt;
  const size_t as = *queryAs;
  const size_t nameEnd = IsMarkAt(t, 3, '.') ? 4 : 2;
  if (nameEnd >= as) return std::nullopt;
  bool cross = false;
  std::string query;
  size_t copied = t[as].end;
  for (const TTableReference& ref : reading.tables) {
    const size_t i = ref.token;
    if (i <= as) continue;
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
  const std::string name = CrossViewName(schema, view);
  const std::string temp = kTempCreate + QuotedName(name) + columns + "AS" + WithTempViews(query, tempViews);
  // Every session makes it from this text: one that they would refuse is
  // refused here.
  if (!CheckedCrossView(db, temp, name)) throw platform::SqlError(StandinMessage(kNotQueryView + name));
  return temp;
}

TCrossViewChanges CrossViewChanges(QSqlDatabase& catalogue, QSqlDatabase& session) {
  std::map<std::string, std::string> listed;  // TEMP name, its CREATE
  TCrossViewChanges changes;
  QSqlQuery rows = Run(catalogue, "SELECT SCHEMA_NAME, VIEW_NAME, VIEW_SQL FROM " + Qualified(kCrossViewTable));
  while (rows.next()) {
    const std::string name =
        CrossViewName(rows.value(0).toString().toStdString(), rows.value(1).toString().toStdString());
    // The catalogue's text calls none of the stand-in's functions; each
    // session makes the view with them, as its statements run.
    if (const std::optional<std::string> sql =
            CheckedCrossView(SqliteHandle(session), rows.value(2).toString().toStdString(), name))
      listed[name] = ViewWithExactExpressions(SqliteHandle(session), *sql, Tokens(*sql));
    else
      changes.refused.insert(name);
  }
  rows.finish();
  std::map<std::string, std::string> held;
  QSqlQuery temp = Run(session, kHeldViewTexts);
  while (temp.next()) held[temp.value(0).toString().toStdString()] = temp.value(1).toString().toStdString();
  temp.finish();
  for (const auto& [name, sql] : held) {
    const auto it = listed.find(name);
    if (it == listed.end() || AsStored(it->second) != sql) changes.statements.push_back("DROP VIEW " + TempName(name));
  }
  // SQLite makes a view whatever it reads: a view over another is made in
  // any order, one whose tables are gone fails when it is read.
  for (const auto& [name, sql] : listed) {
    const auto it = held.find(name);
    if (it == held.end() || it->second != AsStored(sql)) changes.statements.push_back(sql);
  }
  return changes;
}

}  // namespace symfoware
