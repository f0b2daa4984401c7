#include "standin/symfoware/catalogue/columnnames.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/catalogue/heldobjects.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/statementnames.h"

namespace symfoware {

namespace {

// SQLite's words for a missing column, worded as the server's.
const char kNoColumnText[] = "no such column: ";
const char kSqliteTablePrefix[] = "sqlite_";
constexpr int kSqlitePrefixLength = sizeof kSqliteTablePrefix - 1;
// Words that start a table constraint, not a column, in a definition.
constexpr std::initializer_list<const char*> kConstraintWords = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK",
                                                                 "FOREIGN"};


// A name, quoted or not: no literal, number or mark.
bool IsColumnToken(const Token& token) {
  if (token.kind == Token::Quoted) return true;
  const unsigned char first = static_cast<unsigned char>(token.text[0]);
  return token.kind == Token::Word && (std::isalpha(first) || first == '_' || first >= 0x80);
}

bool IsKeyword(const Token& token) {
  return token.kind == Token::Word && sqlite3_keyword_check(token.text.c_str(), static_cast<int>(token.text.size()));
}

// The last token of an operand: a name right after it is its alias, given
// without AS.
bool EndsOperand(const Token& token) {
  if (token.kind == Token::Punct) return token.text[0] == ')';
  return !IsKeyword(token) || IsWordToken(token, {"END"});
}

std::string ColumnNameOf(const Token& token) { return token.kind == Token::Quoted ? token.text : FoldName(token.text); }

bool HasLowerAscii(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Another spelling of the same name to SQLite: equal but for ASCII case.
bool CaseTwins(const std::string& a, const std::string& b) {
  return a != b && sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

// The token index at which a byte offset's token starts.
size_t TokenAt(const std::vector<Token>& tokens, size_t offset) {
  size_t i = 0;
  while (i < tokens.size() && tokens[i].begin < offset) ++i;
  return i;
}

// The names a list in parentheses at `open` declares: the first name of
// each item that starts no table constraint.
std::vector<std::string> DeclaredNames(const std::vector<Token>& tokens, size_t open) {
  std::vector<std::string> names;
  int depth = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (IsMarkAt(tokens, i, '(')) ++depth;
    if (IsMarkAt(tokens, i, ')') && --depth == 0) break;
    const bool itemStart = depth == 1 && (IsMarkAt(tokens, i, '(') || IsMarkAt(tokens, i, ','));
    if (itemStart && i + 1 < tokens.size() && IsColumnToken(tokens[i + 1]) &&
        !IsWordToken(tokens[i + 1], kConstraintWords))
      names.push_back(ColumnNameOf(tokens[i + 1]));
  }
  return names;
}

[[noreturn]] void RefuseFoldedName(const std::string& name) {
  throw platform::SqlError(StandinMessage(ServerErrorText(kNoColumnText + name)));
}

// SQLite's own tables (sqlite_master ...) name their columns in lower case;
// no server has them, and the stand-in's tools read them as SQLite does.
bool IsSqliteTable(const char* table) { return sqlite3_strnicmp(table, kSqliteTablePrefix, kSqlitePrefixLength) == 0; }

// The columns a statement's compilation reads or writes, by their declared
// names (of the user's tables); nothing when it does not compile as it
// stands. A view's are those of the tables its query reads.
std::optional<std::set<std::string>> ResolvedColumns(sqlite3* db, const std::string& sql) {
  std::set<std::string> resolved;
  const auto collect = [](void* data, int action, const char* table, const char* column, const char*,
                          const char*) {
    if ((action == SQLITE_READ || action == SQLITE_UPDATE) && table && column && *column && !IsSqliteTable(table))
      static_cast<std::set<std::string>*>(data)->insert(column);
    return SQLITE_OK;
  };
  if (ProbeCompile(db, sql, collect, &resolved) != SQLITE_OK) return std::nullopt;
  return resolved;
}

}  // namespace

const TColumnNames::TColumns& TColumnNames::Columns(const std::string& schema, const std::string& table) const {
  const auto [at, made] = columns_.try_emplace({schema, table});
  TColumns& columns = at->second;
  if (!made) return columns;
  sqlite3* on = schema == kCatalogueSchema ? reads_.Handle() : db_;
  // Not compiled when no schema of that name is attached: no columns.
  SqliteStatement info(on, SchemaPragma(schema, "table_info", table));
  if (!info.Ok()) return columns;
  try {
    while (info.Next()) columns.names.push_back(info.Text(kTableInfoName));
  } catch (const platform::SqlError&) {
    columns = {};  // SQLite cannot read them: no columns
  }
  // Looked up by name: SQLite's table list would read every object.
  columns.view = !columns.names.empty() && !HoldsTable(on, schema, table);
  return columns;
}

// A view of another schema is where the session holds it, as the
// statement runs it.
const TColumnNames::TColumns& TColumnNames::ColumnsOf(const TTableReference& ref, const std::string& home,
                                                      const std::set<std::string>& tempViews) const {
  const std::string& schema = ref.name.schema.empty() ? home : ref.name.schema;
  if (!tempViews.empty()) {
    const std::string held = CrossViewName(schema, ref.name.name);
    if (tempViews.count(held)) return Columns(kTempSchema, held);
  }
  return Columns(schema, ref.name.name);
}

void TColumnNames::Check(const std::string& sql, const TStatementReading& reading, const std::string& home,
                         const std::set<std::string>& tempViews, const std::function<std::string()>& qualified) const {
  RefuseTwins(reading, home);
  RefuseFolded(sql, reading, home, tempViews, qualified);
}

void TColumnNames::RefuseTwins(const TStatementReading& reading, const std::string& home) const {
  const bool create = reading.kind == TStatementKind::CreateTable;
  if ((!create && reading.kind != TStatementKind::AlterTable) || reading.tables.empty()) return;
  const std::vector<Token>& tokens = reading.tokens;
  const TTableReference& table = reading.tables.front();
  size_t at = TokenAt(tokens, table.end);
  std::vector<std::string> names;
  if (create) {
    if (IsMarkAt(tokens, at, '(')) names = DeclaredNames(tokens, at);
  } else {
    const std::string& schema = table.name.schema.empty() ? home : table.name.schema;
    names = Columns(schema, table.name.name).names;
    while (at < tokens.size() && !IsWordToken(tokens[at], {"ADD"})) ++at;
    if (at < tokens.size() && ++at < tokens.size()) {
      if (IsWordToken(tokens[at], {"COLUMN"})) ++at;
      if (IsMarkAt(tokens, at, '(')) {
        for (const std::string& name : DeclaredNames(tokens, at)) names.push_back(name);
      } else if (at < tokens.size() && IsColumnToken(tokens[at]) && !IsWordToken(tokens[at], kConstraintWords)) {
        names.push_back(ColumnNameOf(tokens[at]));
      }
    }
  }
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (CaseTwins(names[i], names[j])) RefuseCaseTwinName(QuotedName(names[i]), QuotedName(names[j]));
}

void TColumnNames::RefuseFolded(const std::string& sql, const TStatementReading& reading, const std::string& home,
                                const std::set<std::string>& tempViews,
                                const std::function<std::string()>& qualified) const {
  const TStatementKind kind = reading.kind;
  if (kind != TStatementKind::Select && kind != TStatementKind::Insert && kind != TStatementKind::Update &&
      kind != TStatementKind::Delete && kind != TStatementKind::CreateView)
    return;
  const std::vector<Token>& tokens = reading.tokens;
  // Only a table with a column not in capitals, or a quoted name not in
  // capitals, can meet a name SQLite folds: the rest costs nothing more.
  bool cased = std::any_of(tokens.begin(), tokens.end(),
                           [](const Token& t) { return t.kind == Token::Quoted && HasLowerAscii(t.text); });
  for (const TTableReference& ref : reading.tables) {
    if (IsSqliteTable(ref.name.name.c_str())) continue;
    const std::vector<std::string>& columns = ColumnsOf(ref, home, tempViews).names;
    cased = cased || std::any_of(columns.begin(), columns.end(), HasLowerAscii);
  }
  if (!cased) return;
  // An INSERT's column list is resolved against its table alone.
  if (kind == TStatementKind::Insert && !reading.tables.empty()) {
    const TTableReference& into = reading.tables.front();
    const std::vector<std::string>& columns = ColumnsOf(into, home, tempViews).names;
    const size_t open = TokenAt(tokens, into.end);
    if (IsMarkAt(tokens, open, '(') && open + 1 < tokens.size() &&
        !IsWordToken(tokens[open + 1], {"SELECT", "WITH", "VALUES"}))
      for (const std::string& name : DeclaredNames(tokens, open))
        if (std::find(columns.begin(), columns.end(), name) == columns.end() &&
            std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return CaseTwins(name, c); }))
          RefuseFoldedName(name);
  }
  // A view's columns are resolved when its query is: that query alone.
  size_t first = 0;
  if (kind == TStatementKind::CreateView) {
    first = reading.tables.empty() ? tokens.size() : TokenAt(tokens, reading.tables.front().end);
    while (first < tokens.size() && !IsWordToken(tokens[first], {"AS"})) ++first;
    if (++first >= tokens.size()) return;
  }
  std::optional<std::set<std::string>> compiled =
      ResolvedColumns(db_, first == 0 ? qualified() : sql.substr(tokens[first].begin));
  if (!compiled) return;
  std::set<std::string>& resolved = *compiled;
  // A view's own column names are reached by the statement too; SQLite
  // tells only what its query reads.
  for (const TTableReference& ref : reading.tables) {
    const TColumns& columns = ColumnsOf(ref, home, tempViews);
    if (columns.view) resolved.insert(columns.names.begin(), columns.names.end());
  }
  if (resolved.empty()) return;
  std::set<std::string> aliases;
  for (size_t i = first; i + 1 < tokens.size(); ++i)
    if ((IsWordToken(tokens[i], {"AS"}) || EndsOperand(tokens[i])) && IsColumnToken(tokens[i + 1]) &&
        !IsKeyword(tokens[i + 1]))
      aliases.insert(ColumnNameOf(tokens[i + 1]));
  for (size_t i = first; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // A qualifier, a function, a keyword, a table or an alias is no column.
    if (!IsColumnToken(t) || IsMarkAt(tokens, i + 1, '.') || IsMarkAt(tokens, i + 1, '(') || IsKeyword(t)) continue;
    if (std::any_of(reading.tables.begin(), reading.tables.end(),
                    [&](const TTableReference& ref) { return t.begin >= ref.begin && t.end <= ref.end; }))
      continue;
    const std::string name = ColumnNameOf(t);
    if (aliases.count(name) || resolved.count(name)) continue;
    if (std::any_of(resolved.begin(), resolved.end(), [&](const std::string& c) { return CaseTwins(name, c); }))
      RefuseFoldedName(name);
  }
}

}  // namespace symfoware
