/*
 * Works out, from SQLite's own compilation of a statement, which table columns it reads, updates
 * or inserts and what types they were declared with. ColumnsRead compiles the statement with
 * `collect`, a callback of SQLite's authorizer shape, which gathers the columns read, the views
 * and triggers passed through, the columns updated and the table inserted into. It then asks
 * SQLite for each column's declaration and collation, reads temporal view columns by preparing a
 * SELECT on each view, and looks up users' function results through FunctionShape. Names that
 * tables hold with different types are moved out of the by-name map into a per-table one.
 */
#include "standin/symfoware/values/columnsread.h"

#include <sqlite3.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/functionshape.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/routinedef.h"
#include "standin/symfoware/values/decimal.h"

namespace symfoware {

namespace {

// The columns of a date, time, timestamp or interval type of the views of
// those names, in whichever schema: SQLite gives a view's column the type
// of the column it shows.
void ViewColumnKinds(sqlite3* db, const std::set<std::string>& views, TColumnKinds& kinds) {
  // A statement that reads through no view or trigger needs no preparing at all.
  if (views.empty()) return;
  const TOwnStatements own(db);
  for (const std::string& view : views)
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
      sqlite3_stmt* held = nullptr;
      const std::string sql = "SELECT * FROM " + QuotedName(schema) + '.' + QuotedName(view);
      // The view is absent from most schemas, so a failed prepare only moves on to the next
      // schema.
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &held, nullptr) != SQLITE_OK) {
        sqlite3_finalize(held);
        continue;
      }
      // Only date, time, timestamp and interval kinds are kept; emplace keeps the first type found
      // for a name across views and schemas.
      for (int c = 0; c < sqlite3_column_count(held); ++c)
        if (const char* declared = sqlite3_column_decltype(held, c))
          if (const std::optional<TTyped> kind = TypeOfDeclared(declared); kind && IsTemporal(kind->kind))
            kinds.emplace(sqlite3_column_name(held, c), *kind);
      sqlite3_finalize(held);
    }
}

// The result types of the users' functions the statement calls, as the
// rewriting wrote each call: STANDIN_FUNCTION('<schema>', '<name>', ...).
void RoutineResults(sqlite3* db, const std::string& sql, TColumnsRead& columns) {
  // A substring check first, so a statement calling no user function is never tokenised.
  if (sql.find(kRoutineFunction) == std::string::npos) return;
  const std::vector<Token> t = Tokens(sql);
  // The tokens of NAME ( 'schema' , 'name': the schema literal sits 2 tokens past the function
  // word and the name 4 past it, hence the loop bound.
  constexpr size_t kSchemaAt = 2, kNameAt = 4;
  for (size_t i = 0; i + kNameAt < t.size(); ++i) {
    if (t[i].kind != Token::Word || !platform::SameSqlWord(t[i].text, kRoutineFunction) ||
        !IsLiteralToken(t[i + kSchemaAt]) || !IsLiteralToken(t[i + kNameAt]))
      continue;
    const std::pair<std::string, std::string> routine{LiteralValue(t[i + kSchemaAt]), LiteralValue(t[i + kNameAt])};
    // Each schema and name pair is looked up once, however often the statement calls it.
    if (columns.routines.contains(routine)) continue;
    TRoutineResult result;
    const std::optional<TFunctionShape> shape = [&] {
      const TOwnStatements own(db);
      return FunctionShape(db, routine.first, routine.second);
    }();
    // A function that returns no value is still entered, with a default TRoutineResult.
    if (shape && shape->result.mode == kModeReturn) {
      const TRoutineParam& declared = shape->result;
      result.typed = TypeOfRoutineCode(declared.dataType).value_or(TTyped{});
      // An interval of the fields it was declared with.
      if (result.typed.kind == TKind::Interval && declared.qualifier) result.typed.fields = *declared.qualifier;
      const bool decimal = declared.dataType == kDecimal || declared.dataType == kNumeric;
      // The declared precision, or kDefaultDecimalPrecision when none is given, above
      // kDoubleDigits makes the result exact; otherwise it is a decimal, so the two flags never
      // both hold.
      result.exact = decimal && declared.precision.value_or(kDefaultDecimalPrecision) > kDoubleDigits;
      result.decimal = decimal && !result.exact;
      result.approximate = declared.dataType == kFloat || declared.dataType == kDouble || declared.dataType == kReal;
    }
    columns.routines.emplace(routine, result);
  }
}

// The columns of the table an INSERT writes, in their order, with their
// types.
void InsertedColumns(const std::optional<TSqliteColumns>& table, const std::string& name, TColumnsRead& columns) {
  // With no column list, nothing is assigned and assignedTable stays as it was.
  if (!table) return;
  for (const TSqliteColumn& column : *table) {
    columns.assigned[column.name] = column.kind;
    columns.insertedOrder.push_back(column.name);
  }
  columns.assignedTable = name;
}

}  // namespace

std::optional<TSqliteColumns> SqliteColumns(sqlite3* db, const std::string& schema, const std::string& table) {
  const TOwnStatements own(db);
  SqliteStatement q(db, "PRAGMA " + QuotedName(schema) + ".table_info(" + QuotedName(table) + ")");
  if (!q.Ok()) return std::nullopt;
  // Columns 1 and 2 of a table_info row hold the column's name and its declared type.
  constexpr int kNameColumn = 1, kTypeColumn = 2;
  TSqliteColumns columns;
  while (q.Step() == SQLITE_ROW)
    columns.push_back({q.Text(kNameColumn), TypeOfDeclared(q.Text(kTypeColumn)).value_or(TTyped{})});
  return columns;
}

std::optional<TTyped> DeclaredColumnType(sqlite3* db, const std::string& schema, const std::string& table,
                                         const std::string& column) {
  const char* declared = nullptr;
  if (sqlite3_table_column_metadata(db, schema.c_str(), table.c_str(), column.c_str(), &declared, nullptr, nullptr,
                                    nullptr, nullptr) != SQLITE_OK)
    return std::nullopt;
  // A column with no declared type is read as the empty declaration.
  return TypeOfDeclared(declared ? declared : "").value_or(TTyped{});
}

std::optional<TColumnsRead> ColumnsRead(sqlite3* db, const std::string& sql, const TSqliteColumnsOf* columnsOf) {
  using TColumn = std::tuple<std::string, std::string, std::string>;  // schema, table, column
  struct TRead {
    std::set<TColumn> columns;
    std::set<std::string> views;  // and WITH queries and triggers: what SQLite reads a table for
    std::set<TColumn> updated;
    std::optional<std::pair<std::string, std::string>> inserted;  // schema, table
  } read;
  // In SQLite's authorizer arguments, table and column come first, then the schema, then the
  // innermost view or trigger, which is non-null when the access happens through one. A read with
  // an empty column name is skipped, and returning SQLITE_OK lets every action compile.
  const auto collect = [](void* data, int action, const char* table, const char* column, const char* schema,
                          const char* inner) {
    if (action == SQLITE_READ && table && column && schema && *column)
      static_cast<TRead*>(data)->columns.insert({schema, table, column});
    if (action == SQLITE_READ && inner) static_cast<TRead*>(data)->views.insert(inner);
    // The statement's own writes, not its triggers'.
    if (action == SQLITE_UPDATE && table && column && schema && !inner)
      static_cast<TRead*>(data)->updated.insert({schema, table, column});
    if (action == SQLITE_INSERT && table && schema && !inner)
      static_cast<TRead*>(data)->inserted.emplace(schema, table);
    return SQLITE_OK;
  };
  // Nothing when the statement does not compile; no lookups follow.
  if (ProbeCompile(db, sql, collect, &read) != SQLITE_OK) return std::nullopt;
  TColumnsRead columns;
  ViewColumnKinds(db, read.views, columns.kinds);
  // With several updated tables, assignedTable ends up as the last in the set's order, while
  // assigned merges their columns by name.
  for (const auto& [schema, table, column] : read.updated) {
    if (const std::optional<TTyped> kind = DeclaredColumnType(db, schema, table, column))
      columns.assigned[column] = *kind;
    columns.assignedTable = table;
  }
  if (read.inserted) {
    const auto& [schema, table] = *read.inserted;
    InsertedColumns(columnsOf ? (*columnsOf)(schema, table) : SqliteColumns(db, schema, table), table, columns);
  }
  RoutineResults(db, sql, columns);
  TColumnKinds kinds;
  TTableKinds byTable;
  std::set<std::string> conflicting;
  for (const auto& [schema, table, column] : read.columns) {
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, schema.c_str(), table.c_str(), column.c_str(), &declared, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
      continue;
    // A column with the decimal collation counts as exact whatever its declared type says; only
    // the others are sorted into decimals or approximate by their declaration.
    if (collation && platform::SameSqlWord(collation, kDecimalCollation)) columns.exact.insert(column);
    else if (const std::optional<TNumberClass> number = NumberClassOfDeclared(declared ? declared : ""))
      (*number == TNumberClass::Decimal ? columns.decimals : columns.approximate).insert(column);
    const TTyped kind = TypeOfDeclared(declared ? declared : "").value_or(TTyped{});
    byTable[table][column] = kind;
    // The first type seen for a name is kept; a later one that differs in kind, fields or integer
    // marks the name as conflicting.
    const auto [seen, fresh] = kinds.emplace(column, kind);
    if (!fresh && (seen->second.kind != kind.kind || seen->second.fields != kind.fields ||
                   seen->second.integer != kind.integer)) conflicting.insert(column);
  }
  // A name of columns of different types is typed by its qualifier.
  for (const auto& [column, kind] : kinds)
    if (!conflicting.contains(column) && kind.kind != TKind::Unknown) columns.kinds[column] = kind;
  // For example, t1.a DATE and t2.a TIMESTAMP leave `a` out of kinds, and shared gets t1→{a: DATE}
  // and t2→{a: TIMESTAMP}; a table holding no conflicting name is dropped. Tables are keyed by
  // name alone, whatever their schema.
  for (auto& [table, held] : byTable) {
    std::erase_if(held, [&](const auto& entry) { return !conflicting.contains(entry.first); });
    if (!held.empty()) columns.shared.emplace(table, std::move(held));
  }
  return columns;
}

}  // namespace symfoware
