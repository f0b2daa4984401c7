#include "standin/symfoware/lengthcheck.h"

#include <sqlite3.h>

#include <QSqlQuery>

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/textwidth.h"
#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/createtable.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

namespace {

const char kColumnsFunction[] = "STANDIN_COLUMNS";
const QString kInsertTrigger = QStringLiteral("STANDIN_LENGTH_INSERT ");
const QString kUpdateTrigger = QStringLiteral("STANDIN_LENGTH_UPDATE ");
const char* const kNationalCodes[] = {"CN", "NV"};

// The display columns of a value as text; NULL stays NULL.
void Columns(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int bytes = sqlite3_value_bytes(argv[0]);
  sqlite3_result_int(context, TextColumns(std::string_view(text ? text : "", static_cast<size_t>(bytes))));
}

QString Literal(const QString& text) { return '\'' + QString(text).replace('\'', QLatin1String("''")) + '\''; }

// The tables a statement inserts into or updates, as SQLite resolves its
// names (an unqualified one included), with their schemas.
std::set<std::pair<QString, QString>> WrittenTables(sqlite3* handle, const std::string& sql) {
  std::set<std::pair<QString, QString>> tables;
  const auto collect = [](void* data, int action, const char* table, const char*, const char* schema,
                          const char*) {
    if ((action == SQLITE_INSERT || action == SQLITE_UPDATE) && table && schema)
      static_cast<std::set<std::pair<QString, QString>>*>(data)->insert(
          {QString::fromUtf8(schema), QString::fromUtf8(table)});
    return SQLITE_OK;
  };
  sqlite3_set_authorizer(handle, collect, &tables);
  sqlite3_stmt* stmt = nullptr;
  // A statement SQLite refuses is refused again when it runs.
  sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  sqlite3_finalize(stmt);
  sqlite3_set_authorizer(handle, nullptr, nullptr);
  return tables;
}

}  // namespace

TLengthChecks::TLengthChecks(QSqlDatabase& db) : db_(db) {
  sqlite3_create_function_v2(SqliteHandle(db_), kColumnsFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             Columns, nullptr, nullptr, nullptr);
}

void TLengthChecks::BeforePrepare(const std::string& sql) {
  if (!StartsWithWord(sql, "INSERT") && !StartsWithWord(sql, "UPDATE")) return;
  try {
    for (const auto& [schema, table] : WrittenTables(SqliteHandle(db_), sql)) CheckTable(schema, table);
  } catch (const platform::SqlError& e) {
    throw platform::SqlError(StandinMessage(e.what()));
  }
}

// A CHAR or VARCHAR length counts bytes of the database's code set, an
// NCHAR length characters. Text is UTF-8 here; as everywhere in the
// program, a byte count of the code set becomes display columns (a wide
// character two, as its two bytes in Shift-JIS), which is also what the
// program cuts values to. NCHAR counts characters as written.
void TLengthChecks::CheckTable(const QString& schema, const QString& table) {
  QSqlQuery columns = Run(db_,
                          "SELECT C.COLUMN_NAME, C.DATA_TYPE, C.CHAR_MAX_LENGTH FROM " + Qualified("RDBII_TABLE") +
                              " T JOIN " + Qualified("RDBII_COLUMN") +
                              " C ON C.TABLE_CODE = T.TABLE_CODE WHERE T.SCHEMA_NAME = ? AND T.TABLE_NAME = ? "
                              "AND T.TABLE_TYPE <> 'VW' AND C.DATA_TYPE IN ('CH', 'CV', 'CN', 'NV') "
                              "AND C.CHAR_MAX_LENGTH IS NOT NULL ORDER BY C.ORDINAL_POSITION",
                          {schema, table});
  QString inserted, updated;
  QStringList names;
  while (columns.next()) {
    const QString column = columns.value(0).toString();
    const std::string code = columns.value(1).toString().toStdString();
    bool national = false;
    for (const char* n : kNationalCodes) national = national || code == n;
    const QString value = "NEW." + Quoted(column);
    const QString width = national ? "length(" + value + ')' : QString::fromLatin1(kColumnsFunction) + '(' + value + ')';
    const QString raise = "SELECT RAISE(ABORT, " +
                          Literal(QString::fromUtf8(kTooLongValue) + table + '.' + column) + ") WHERE ";
    const QString tooLong = width + " > " + QString::number(columns.value(2).toInt()) + "; ";
    inserted += raise + tooLong;
    // A row updated keeps what it held before the check existed.
    updated += raise + value + " IS NOT OLD." + Quoted(column) + " AND " + tooLong;
    names.push_back(Quoted(column));
  }
  columns.finish();
  const QString target = Quoted(schema) + '.' + Quoted(table);
  const QString insertName = kInsertTrigger + schema + '.' + table;
  const QString updateName = kUpdateTrigger + schema + '.' + table;
  const bool any = !names.isEmpty();
  Keep(insertName, any ? "CREATE TEMP TRIGGER " + Quoted(insertName) + " BEFORE INSERT ON " + target +
                             " BEGIN " + inserted + "END"
                       : QString());
  Keep(updateName, any ? "CREATE TEMP TRIGGER " + Quoted(updateName) + " BEFORE UPDATE OF " + names.join(", ") +
                             " ON " + target + " BEGIN " + updated + "END"
                       : QString());
}

void TLengthChecks::Keep(const QString& name, const QString& text) {
  QSqlQuery found = Run(db_, "SELECT 1 FROM temp.sqlite_master WHERE type = 'trigger' AND name = ?", {name});
  const bool exists = found.next();
  found.finish();
  const auto made = made_.find(name);
  if (exists && made != made_.end() && made->second == text) return;
  if (made != made_.end()) made_.erase(made);
  if (exists) Run(db_, "DROP TRIGGER IF EXISTS temp." + Quoted(name).toStdString());
  if (text.isEmpty()) return;
  Run(db_, text.toStdString());
  made_[name] = text;
}

}  // namespace symfoware
