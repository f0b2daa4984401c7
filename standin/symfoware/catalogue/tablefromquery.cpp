#include "standin/symfoware/catalogue/tablefromquery.h"

#include <QString>

#include <memory>
#include <optional>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/columntypes.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// Followed by the table's name.
const char kListCount[] = "JYP9052E 表の列名の数と問合せの列の数が一致しません: ";

// An exact decimal and an interval order and compare by value, a
// fixed-length character string blank-padded, through their collations,
// which their declared types do not carry.
std::string CopiedColumnType(const std::string& declared) {
  const bool exact = declared.rfind(kDecimalTextType, 0) == 0 || declared.rfind(kNumericTextType, 0) == 0;
  if (exact) return declared + " COLLATE " + kDecimalCollation;
  const std::optional<ColumnType> type = ServerTypeOfDeclaration(QString::fromUtf8(declared));
  const char* collation = type ? TypeCollation(*type) : nullptr;
  return collation ? declared + " COLLATE " + collation : declared;
}

}  // namespace

std::optional<TTableFromQuery> TableFromQuery(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens) {
  const std::optional<TTableFromQueryForm> form = TableFromQueryFormOf(tokens);
  if (!form) return std::nullopt;
  const std::optional<TMadeObject> made = MadeObject(sql, tokens);
  if (!made) return std::nullopt;
  if (form->as + 1 == tokens.size())
    throw platform::SqlError(StandinMessage(kSyntaxErrorText + std::string(kSyntaxErrorAtEnd)));
  TTableClauses clauses = TakeTableClauses(sql, tokens);
  const size_t nameAt = tokens[form->nameBegin].begin;
  const std::string name = sql.substr(nameAt, tokens[form->nameEnd - 1].end - nameAt);
  const std::string query = sql.substr(tokens[form->as + 1].begin);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), static_cast<int>(query.size()), &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw platform::SqlError(StandinMessage(ServerErrorText(sqlite3_errmsg(db))));
  }
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  const int count = sqlite3_column_count(raw);
  // A list renames the copied columns one for one.
  if (!form->columns.empty() && form->columns.size() != static_cast<size_t>(count))
    throw platform::SqlError(StandinMessage(kListCount + name));
  std::string columns;
  for (int i = 0; i < count; ++i) {
    const std::string column =
        form->columns.empty() ? sqlite3_column_name(raw, i) : form->columns[static_cast<size_t>(i)];
    const char* declared = sqlite3_column_decltype(raw, i);
    // A server needs a type of its own for every column; an expression has
    // none, and a type SQLite alone knows would be catalogued as another.
    if (!declared) throw platform::SqlError(StandinMessage(kUnknownColumnType + column));
    if (!ServerTypeOfDeclaration(QString::fromUtf8(declared)))
      throw platform::SqlError(StandinMessage(kUnknownColumnType + std::string(declared)));
    columns += (columns.empty() ? "" : ", ") + QuotedName(column) + ' ' + CopiedColumnType(declared);
  }
  return TTableFromQuery{*made, "CREATE TABLE " + name + " (" + columns + ")", "INSERT INTO " + name + ' ' + query,
                         std::move(clauses)};
}

}  // namespace symfoware
