#include "standin/symfoware/catalogue/statementnames.h"

#include <algorithm>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/columntypes.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/values/columnsread.h"
#include "standin/symfoware/values/rowkey.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

using platform::SqlError;

// Followed by the name as written and the catalogue's own.
const char kCaseTwin[] =
    "JYP9071E スタンドインでは英字の大文字と小文字だけが異なる名前は同じオブジェクトになるため使えません: ";
const char kCaseTwinListed[] = " (定義済み: ";
const char kCaseTwinEnd[] = ")";
const char kSubqueryInCheck[] = "JYP9072E 検査制約に副問合せは指定できません";
// Followed by the type.
const char kSizeOnSizelessType[] = "JYP3011E このデータ型には長さも位取りも指定できません: ";

// SQLite's words, worded as the server's.
const char kSqliteMain[] = "main";
const char kSqliteTemp[] = "temp";
const char kListedSql[] = "SELECT 1 FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = ? AND TABLE_NAME = ?";
const char kTypedColumnsSql[] =
    "SELECT T.TABLE_NAME, C.COLUMN_NAME, C.ORDINAL_POSITION, C.DATA_TYPE, C.CHAR_MAX_LENGTH, C.NUMERIC_PRECISION, "
    "C.NUMERIC_SCALE, C.NUMERIC_RADIX, C.NULLABLE = 'NO' "
    "FROM RDBII_SYSTEM.RDBII_TABLE T JOIN RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = T.TABLE_CODE "
    "WHERE T.SCHEMA_NAME = ?1 AND T.TABLE_NAME = ?2 AND T.TABLE_TYPE <> 'VW' "
    "ORDER BY C.ORDINAL_POSITION";
enum TTypedField { kTypedTable, kTypedColumn, kTypedPlace, kTypedCode, kTypedLength, kTypedPrecision, kTypedScale,
                   kTypedQualifier, kTypedNotNull };

std::string WrittenName(const std::string& schema, const std::string& name) {
  return name.empty() ? QuotedName(schema) : QuotedName(schema) + '.' + QuotedName(name);
}


}  // namespace

void RefuseCaseTwinName(const std::string& written, const std::string& listed) {
  throw SqlError(StandinMessage(kCaseTwin + written + kCaseTwinListed + listed + kCaseTwinEnd));
}

TStatementNames::TStatementNames(sqlite3* db, std::string user, std::set<std::string> bare, TCatalogueReads& reads)
    : db_(db), reads_(reads), user_(std::move(user)), bare_(std::move(bare)), columns_(db, reads) {}

TStatementNames::~TStatementNames() {
  sqlite3_finalize(listed_);
  sqlite3_finalize(listedAside_);
}

std::optional<bool> TStatementNames::Finds(sqlite3* db, sqlite3_stmt*& kept, const char* sql,
                                           const std::string& first, const std::string& second) const {
  if (!kept && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr) != SQLITE_OK)
    return std::nullopt;
  sqlite3_bind_text(kept, 1, first.c_str(), static_cast<int>(first.size()), SQLITE_STATIC);
  sqlite3_bind_text(kept, 2, second.c_str(), static_cast<int>(second.size()), SQLITE_STATIC);
  const bool found = sqlite3_step(kept) == SQLITE_ROW;
  sqlite3_reset(kept);
  sqlite3_clear_bindings(kept);
  return found;
}

bool TStatementNames::Listed(const std::string& schema, const std::string& table) const {
  if (listedNames_.count({schema, table})) return true;
  sqlite3* on = reads_.Handle();
  const std::optional<bool> found = Finds(on, on == db_ ? listed_ : listedAside_, kListedSql, schema, table);
  if (!found) throw SqlError(StandinMessage(ServerErrorText(sqlite3_errmsg(on))));
  if (*found) listedNames_.insert({schema, table});
  return *found;
}

// SQLite finds a schema or table by its name with ASCII letters in either
// case: one the catalogue spells otherwise is another object's.
void TStatementNames::RefuseCaseTwin(const std::string& schema, const std::string& table) const {
  // SQLite's own schemas are no user's.
  if (sqlite3_stricmp(schema.c_str(), kSqliteMain) == 0 || sqlite3_stricmp(schema.c_str(), kSqliteTemp) == 0) return;
  std::string other;
  bool attached = false;
  for (int i = 0; const char* name = sqlite3_db_name(db_, i); ++i) {
    attached = attached || schema == name;
    if (schema != name && sqlite3_stricmp(schema.c_str(), name) == 0) other = name;
  }
  if (!attached && !other.empty()) RefuseCaseTwinName(WrittenName(schema, {}), WrittenName(other, {}));
  if (!attached || schema == kCatalogueSchema || Listed(schema, table)) return;
  // Not listed: a new name, or one SQLite holds under other capitals.
  // SQLite's own lookup (which ignores case) answers first: a statement
  // naming what it lacks fails to prepare only after SQLite has read every
  // attached file again, and the schema's list is read row by row.
  // The pragma itself: its table function would compile it anew for each
  // name inside a statement of its own.
  SqliteStatement any(db_, SchemaPragma(schema, "table_info", table));
  if (!any.Ok() || any.Step() != SQLITE_ROW) return;
  SqliteStatement held(db_, "SELECT name FROM " + QuotedName(schema) +
                                ".sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE");
  held.Bind(1, table);
  if (!held.Ok() || !held.Next() || held.Text(0) == table) return;
  sqlite3_stmt* probe = nullptr;
  const std::string probeSql = "SELECT 1 FROM " + WrittenName(schema, table);
  const bool seen = sqlite3_prepare_v2(db_, probeSql.c_str(), -1, &probe, nullptr) == SQLITE_OK;
  sqlite3_finalize(probe);
  if (seen) RefuseCaseTwinName(WrittenName(schema, table), WrittenName(schema, held.Text(0)));
}

std::vector<TSplice> TStatementNames::Checked(const std::string& text, const TStatementReading& reading,
                                              const std::set<std::string>& tempViews,
                                              const std::vector<TSplice>& viewSplices) const {
  RefuseForeignDefinitions(reading);
  std::vector<TSplice> splices = Qualifying(reading, true);
  std::erase_if(splices, [&](const TSplice& qualifier) {
    return std::any_of(viewSplices.begin(), viewSplices.end(),
                       [&](const TSplice& view) { return qualifier.begin >= view.begin && qualifier.begin < view.end; });
  });
  columns_.Check(text, reading, Home(reading), tempViews, [&] {
    std::vector<TSplice> run = splices;
    run.insert(run.end(), viewSplices.begin(), viewSplices.end());
    return Spliced(text, reading.tokens, std::move(run)).text;
  });
  return splices;
}

TSplicedText TStatementNames::Qualified(const std::string& sql) const {
  const TStatementReading reading = ReadStatement(sql);
  return Spliced(sql, reading.tokens, Qualifying(reading, false));
}

// Inside the definition of a table or view named with its schema, a name
// without one is of that schema, as SQLite reads it too.
const std::string& TStatementNames::Home(const TStatementReading& reading) const {
  const bool defines = reading.kind == TStatementKind::CreateTable || reading.kind == TStatementKind::CreateView ||
                       reading.kind == TStatementKind::AlterTable;
  return defines && !reading.tables.empty() && !reading.tables.front().name.schema.empty()
             ? reading.tables.front().name.schema
             : user_;
}

const std::optional<std::pair<int, std::string>>& TStatementNames::RowNumberKey(const std::string& schema,
                                                                                const std::string& table) const {
  const auto [at, made] = rowKeys_.try_emplace({schema, table});
  if (made) at->second = RowNumberKeyColumn(db_, schema, table);
  return at->second;
}

const std::vector<TTypedColumn>& TStatementNames::TypedColumns(const std::string& schema,
                                                              const std::string& table) const {
  const auto [at, made] = typedColumns_.try_emplace({schema, table});
  if (!made) return at->second;
  try {
    SqliteStatement columns(reads_.Handle(), kTypedColumnsSql);
    if (!columns.Ok()) throw SqlError(StandinMessage(columns.Error()));
    columns.Bind(1, schema);
    columns.Bind(2, table);
    const auto size = [&](int field) {
      return columns.IsNull(field) ? std::optional<long long>() : std::optional<long long>(columns.Int(field));
    };
    while (columns.Next()) {
      TTypedColumn& c = at->second.emplace_back(TTypedColumn{
          columns.Text(kTypedTable), columns.Text(kTypedColumn), columns.Int(kTypedPlace), columns.Text(kTypedCode),
          size(kTypedLength), size(kTypedPrecision), size(kTypedScale), size(kTypedQualifier), {},
          columns.Int(kTypedNotNull) != 0, TTyped{}});
      c.check = ColumnCheckOf(c.code, SizeValue(c.length), SizeValue(c.precision), SizeValue(c.scale),
                              SizeValue(c.qualifier));
    }
    // Once the catalogue's read is done, whichever connection it is on.
    for (TTypedColumn& c : at->second) c.kind = DeclaredColumnType(db_, schema, c.table, c.column).value_or(TTyped{});
  } catch (...) {
    typedColumns_.erase(at);
    throw;
  }
  return at->second;
}

const std::optional<TSqliteColumns>& TStatementNames::SqliteColumns(const std::string& schema,
                                                                const std::string& table) const {
  const auto [at, made] = sqliteColumns_.try_emplace({schema, table});
  if (made) at->second = symfoware::SqliteColumns(db_, schema, table);
  return at->second;
}

namespace {

// The table a refusal names for a reference without the user's schema: an
// index's own name stands for its table's.
const TTableReference& MissingTableOf(const TStatementReading& reading, const TTableReference& ref) {
  const bool index = reading.kind == TStatementKind::CreateIndex && ref.begin == reading.index.begin;
  return index && !reading.tables.empty() ? reading.tables.front() : ref;
}

}  // namespace

std::vector<TSplice> TStatementNames::Qualifying(const TStatementReading& reading, bool checked) const {
  const std::string& home = Home(reading);
  std::vector<TTableReference> bare;
  for (const TTableReference& ref : reading.tables) {
    const bool unqualified = ref.name.schema.empty();
    if (unqualified && bare_.count(ref.name.name)) continue;
    if (checked) RefuseCaseTwin(unqualified ? home : ref.name.schema, ref.name.name);
    if (unqualified && &home == &user_) bare.push_back(ref);
  }
  // SQLite makes an index in the schema its own name gives, of a table
  // named without one.
  if (reading.kind == TStatementKind::CreateIndex) {
    bare.clear();
    if (!reading.index.name.name.empty() && reading.index.name.schema.empty() &&
        std::all_of(reading.tables.begin(), reading.tables.end(),
                    [](const TTableReference& ref) { return ref.name.schema.empty(); }))
      bare.push_back(reading.index);
  }
  std::vector<TSplice> splices;
  for (const TTableReference& ref : bare) {
    // Without the user's schema, a table or view to make has no schema to
    // go in; a table to read, write or index is not there.
    if (!sqlite3_db_filename(db_, user_.c_str()) || user_ == kCatalogueSchema)
      throw SqlError(StandinMessage(
          reading.kind == TStatementKind::CreateTable || reading.kind == TStatementKind::CreateView
              ? kNoSuchSchema + user_
              : ServerErrorText(kSqliteNoTable + user_ + '.' + MissingTableOf(reading, ref).name.name)));
    splices.push_back({ref.begin, ref.begin, QuotedName(user_) + '.'});
  }
  return splices;
}

void RefuseSchemaTwin(const std::string& name, const std::vector<std::string>& listed) {
  for (const std::string& other : listed)
    if (other != name && sqlite3_stricmp(other.c_str(), name.c_str()) == 0)
      RefuseCaseTwinName(WrittenName(name, {}), WrittenName(other, {}));
}

void RefuseForeignDefinitions(const TStatementReading& reading) {
  if (reading.kind != TStatementKind::CreateTable && reading.kind != TStatementKind::AlterTable) return;
  const std::vector<Token>& tokens = reading.tokens;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (IsWordToken(t, {"CHECK"}) && i + 1 < tokens.size() && IsMarkToken(tokens[i + 1], '(')) {
      int depth = 0;
      for (size_t j = i + 1; j < tokens.size(); ++j) {
        depth += IsMarkToken(tokens[j], '(') ? 1 : IsMarkToken(tokens[j], ')') ? -1 : 0;
        if (depth == 0) break;
        if (IsWordToken(tokens[j], {"SELECT"})) throw SqlError(StandinMessage(kSubqueryInCheck));
      }
    }
    // A type follows a column's name, which follows "(", "," or ADD.
    const bool typed = i >= 2 && tokens[i - 1].kind != Token::Punct &&
                       (IsMarkToken(tokens[i - 2], '(') || IsMarkToken(tokens[i - 2], ',') ||
                        IsWordToken(tokens[i - 2], {"ADD", "COLUMN"}));
    if (IsWordToken(t, {"TIMESTAMP", "TIME"}) && i + 3 < tokens.size() && IsWordToken(tokens[i + 1], {"WITH"}) &&
        IsWordToken(tokens[i + 2], {"TIME"}) && IsWordToken(tokens[i + 3], {"ZONE"}))
      throw SqlError(StandinMessage(kUnknownColumnType + Upper(t.text) + " WITH TIME ZONE"));
    if (!typed) continue;
    // SQLite would ignore a length on a type that takes none ("INTEGER(50)").
    const bool doubled = IsWordToken(t, {"DOUBLE"}) && i + 1 < tokens.size() && IsWordToken(tokens[i + 1], {"PRECISION"});
    const size_t after = doubled ? i + 2 : i + 1;
    if ((doubled || IsWordToken(t, {"INTEGER", "INT", "SMALLINT", "REAL", "DATE", "TIME", "TIMESTAMP"})) &&
        after < tokens.size() && IsMarkToken(tokens[after], '('))
      throw SqlError(StandinMessage(kSizeOnSizelessType + Upper(t.text) + (doubled ? " PRECISION" : "")));
  }
}

}  // namespace symfoware
