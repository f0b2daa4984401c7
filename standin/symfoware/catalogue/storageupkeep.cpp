// The catalogue upkeep of storage structures: CREATE DSO, DSI and SCOPE,
// their drops, and an index's DSO made a SQLite index besides. The
// definitions as the statements gave them live in the stand-in's own
// tables, which the definition report prints.
#include <QSqlQuery>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/indexkeycheck.h"
#include "standin/symfoware/catalogue/storage.h"
#include "standin/symfoware/reading/indexkeys.h"

#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

using namespace upkeep;

namespace {

using platform::SqlError;

// Message prefixes; the name from the statement is appended to each.
const char kDsoExists[] = "JYP9011E 同じ名前のDSOが既に定義されています: ";
const char kTableHasDso[] = "JYP9012E 表には既にDSOが定義されています: ";
const char kNoSuchDso[] = "JYP9013E DSOが存在しません: ";
const char kDsiExists[] = "JYP9014E 同じ名前のDSIが既に定義されています: ";
const char kNoSuchDsi[] = "JYP9015E DSIが存在しません: ";
const char kScopeExists[] = "JYP9016E 同じ名前のスコープが既に定義されています: ";
// Between a table's name and its code in the name of the storage the
// server gives it when another structure bears the table's name.
const char kBaseNameJoint[] = "_";
// Lists kept in one text column (cluster keys, divide columns).
const char kListSeparator = '\n';

QVariant V(const std::string& text) { return QString::fromStdString(text); }
// Booleans go into the catalogue as 1 or 0.
QVariant Flag(bool on) { return on ? 1 : 0; }

// Newline between items only: {"A","B"} gives "A\nB", and an empty list gives an empty string.
std::string JoinedList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : std::string(1, kListSeparator)) + item;
  return text;
}

}  // namespace

// Returns false for a statement that is not a storage statement, so the caller treats it some
// other way. Only one get_if matches a given variant. kept turns false only when DropStorage finds
// nothing to drop for a DROP DSO.
bool CatalogueUpkeep::Storage(const std::string& sql, const std::vector<Token>& tokens) {
  const std::optional<TStorageStatement> statement = ParseStorageStatement(sql, tokens);
  if (!statement) return false;
  bool kept = true;
  Atomically([&] {
    if (const auto* dso = std::get_if<TCreateDso>(&*statement)) CreateDso(*dso);
    if (const auto* dsi = std::get_if<TCreateDsi>(&*statement)) CreateDsi(*dsi);
    if (const auto* scope = std::get_if<TCreateScope>(&*statement)) CreateScope(*scope);
    if (const auto* scope = std::get_if<TDropScope>(&*statement))
      Run(db_, "DELETE FROM " + Qualified("STANDIN_SCOPE") + " WHERE SCOPE_NAME = ?", {V(scope->scope)});
    if (const auto* drop = std::get_if<TDropStorage>(&*statement)) kept = DropStorage(*drop);
  });
  return kept;
}

// Runs on dropping_ and finishes it before returning, so the query does not stay open; true when
// at least one row came back.
bool CatalogueUpkeep::Finds(const std::string& sql, const std::vector<QVariant>& values) {
  const bool found = dropping_.Exec(sql, values).Next();
  dropping_.Finish();
  return found;
}

// A name is taken when it belongs to a recorded DSO, a DSI's DSO, a DSI itself, or an index's DSO.
bool CatalogueUpkeep::StructureNamed(const QString& name) {
  return Finds("SELECT 1 FROM " + Qualified("STANDIN_DSO") + " WHERE DSO_NAME = ? UNION ALL SELECT 1 FROM " +
                   Qualified("RDBII_DSI_STATUS") + " WHERE DSO_NAME = ? OR NAME = ? UNION ALL SELECT 1 FROM " +
                   Qualified("RDBII_INDEX") + " WHERE INDEX_DSO_NAME = ?",
               {name, name, name, name});
}

// For table ORDERS with code 12, the result is "ORDERS_12" when a structure already bears ORDERS,
// and "ORDERS" otherwise.
QString CatalogueUpkeep::BaseStorageName(const Found& table) {
  return StructureNamed(table.name) ? table.name + kBaseNameJoint + QString::number(table.code) : table.name;
}

CatalogueUpkeep::Found CatalogueUpkeep::DsoTable(const TCreateDso& dso) {
  const QString schema = QString::fromStdString(dso.table.schema), name = QString::fromStdString(dso.table.name);
  try {
    return Find(kTable, schema, name);
  } catch (const SqlError& e) {
    // The table a DSO is made for is missing as a table, not as an
    // object to drop.
    if (std::string_view(e.what()).find(kNoSuchObject) == std::string_view::npos) throw;
    // The message names the table as written: "T" or "S.T".
    const QString shown = schema.isEmpty() ? name : schema + '.' + name;
    throw SqlError(StandinMessage(ServerErrorText(kSqliteNoTable + shown.toStdString())));
  }
}

// The checks run in order: the table exists; the DSO name is unused; a table gets at most one
// table DSO while index DSOs are not limited; index keys go through RefuseIndexKeys against
// `tables`.
CatalogueUpkeep::Found CatalogueUpkeep::AllowedDso(const TCreateDso& dso, sqlite3* tables) {
  const Found table = DsoTable(dso);
  if (Finds("SELECT 1 FROM " + Qualified("STANDIN_DSO") + " WHERE DSO_NAME = ? UNION ALL SELECT 1 FROM " +
                Qualified("RDBII_DSI_STATUS") + " WHERE DSO_NAME = ? UNION ALL SELECT 1 FROM " +
                Qualified("RDBII_INDEX") + " WHERE INDEX_DSO_NAME = ?",
            {V(dso.dso), V(dso.dso), V(dso.dso)}))
    throw SqlError(StandinMessage(kDsoExists + dso.dso));
  if (!dso.index && Finds("SELECT 1 FROM " + Qualified("RDBII_DSI_STATUS") +
                              " WHERE SCHEMA_NAME = ? AND TABLE_NAME = ? AND TYPE = ?",
                          {table.schema, table.name, kTableDsoType}))
    throw SqlError(StandinMessage(kTableHasDso + (table.schema + '.' + table.name).toStdString()));
  if (dso.index) RefuseIndexKeys(tables, table.schema.toStdString(), table.name.toStdString(), dso.keys);
  return table;
}

// SQLite's CREATE INDEX takes its schema from the index name, so only the table is named after ON:
// DSO IX on S.T with keys A and B becomes CREATE INDEX over S and IX, ON T, with keys (A, B).
QString CatalogueUpkeep::IndexDdl(const TCreateDso& index, const Found& table) {
  QStringList keys;
  for (const TIndexKey& key : index.keys) keys << QString::fromStdString(IndexKeySql(key));
  return "CREATE INDEX " + Dotted(table.schema, QString::fromStdString(index.dso)) + " ON " + Quoted(table.name) +
         " (" + keys.join(", ") + ")";
}

// Acts only on an index DSO. It returns true after AllowedDso and CompileDdl have run against
// `tables`, and false for any other statement.
bool CatalogueUpkeep::RefuseIndex(const std::string& sql, const std::vector<Token>& tokens, sqlite3* tables) {
  const std::optional<TStorageStatement> statement = ParseStorageStatement(sql, tokens);
  const auto* index = statement ? std::get_if<TCreateDso>(&*statement) : nullptr;
  if (!index || !index->index) return false;
  CompileDdl(tables, IndexDdl(*index, AllowedDso(*index, tables)));
  return true;
}

// An index DSO also makes a real SQLite index and describes it as a made object before its storage
// row is written.
void CatalogueUpkeep::CreateDso(const TCreateDso& dso) {
  const Found table = AllowedDso(dso, SqliteHandle(db_));
  if (dso.index) {
    RunDdl(db_, IndexDdl(dso, table));
    const TMadeObject index{TMadeObject::Index, {table.schema.toStdString(), dso.dso}, table.name.toStdString(),
                            dso.keys};
    DescribeMadeObject(describing_, dbCode_, dbName_, index, {}, user_.toStdString());
  }
  // An index of CREATE INDEX has the storage the server gives it.
  if (dso.structure.empty()) return;
  // Fifteen values in the table's column order; lists are joined with newlines and flags are
  // stored as 1 or 0.
  Run(db_, "INSERT INTO " + Qualified("STANDIN_DSO") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {table.schema, table.name, V(dso.dso), dso.index ? kIndexDsoType : kTableDsoType, V(dso.structure),
       V(dso.pageSize1), V(dso.pageSize2), V(dso.order), Flag(dso.precedence), V(JoinedList(dso.cluster)),
       Flag(dso.notUnique), V(dso.rule), V(JoinedList(dso.divideColumns)), Flag(dso.rangeDivided),
       V(dso.indexOption)});
}

// The DSO must exist with the matching type, so an index DSI needs an index DSO; its schema and
// table are copied onto the DSI rows.
void CatalogueUpkeep::CreateDsi(const TCreateDsi& dsi) {
  QSqlQuery owner = Run(db_,
                        "SELECT SCHEMA_NAME, TABLE_NAME FROM " + Qualified("STANDIN_DSO") +
                            " WHERE DSO_NAME = ? AND DSO_TYPE = ?",
                        {V(dsi.dso), dsi.index ? kIndexDsoType : kTableDsoType});
  if (!owner.next()) throw SqlError(StandinMessage(kNoSuchDso + dsi.dso));
  const QVariant schema = owner.value(0), table = owner.value(1);
  // Finished before the next queries run on the same connection.
  owner.finish();
  if (Exists(db_, "SELECT 1 FROM " + Qualified("RDBII_DSI_STATUS") + " WHERE NAME = ?", {V(dsi.dsi)}))
    throw SqlError(StandinMessage(kDsiExists + dsi.dsi));
  // The code is one more than the DSIs already on the DSO: the first DSI gets 1, and a third gets
  // 3.
  QSqlQuery count =
      Run(db_, "SELECT COUNT(*) FROM " + Qualified("RDBII_DSI_STATUS") + " WHERE DSO_NAME = ?", {V(dsi.dso)});
  const long long code = count.next() ? count.value(0).toLongLong() + 1 : 1;
  count.finish();
  Run(db_, "INSERT INTO " + Qualified("RDBII_DSI_STATUS") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {dbCode_, V(dbName_), schema, table, V(dsi.dso), V(dsi.dsi), code,
       dsi.index ? kIndexDsoType : kTableDsoType});
  Run(db_, "INSERT INTO " + Qualified("STANDIN_DSI") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {schema, table, V(dsi.dso), V(dsi.dsi), V(dsi.divideValue), V(dsi.option), V(dsi.baseDsi), V(dsi.alarm),
       V(dsi.capacity), V(dsi.expandSize)});
  // One row per space, including EXPAND rows, whose size is empty.
  for (const TDsiSpace& space : dsi.spaces)
    Run(db_, "INSERT INTO " + Qualified("STANDIN_DSI_SPACE") + " VALUES (?, ?, ?, ?, ?, ?, ?)",
        {schema, table, V(dsi.dso), V(dsi.dsi), V(space.kind), V(space.space), V(space.size)});
}

// The scope name must be new. Each listed DSI must exist; a missing one throws after rows for the
// earlier ones were inserted in the same Atomically call.
void CatalogueUpkeep::CreateScope(const TCreateScope& scope) {
  if (Exists(db_, "SELECT 1 FROM " + Qualified("STANDIN_SCOPE") + " WHERE SCOPE_NAME = ?", {V(scope.scope)}))
    throw SqlError(StandinMessage(kScopeExists + scope.scope));
  for (const std::string& dsi : scope.dsis) {
    QSqlQuery owner = Run(db_,
                          "SELECT SCHEMA_NAME, TABLE_NAME, DSO_NAME FROM " + Qualified("RDBII_DSI_STATUS") +
                              " WHERE NAME = ?",
                          {V(dsi)});
    if (!owner.next()) throw SqlError(StandinMessage(kNoSuchDsi + dsi));
    const std::vector<QVariant> values{V(scope.scope), owner.value(0), owner.value(1), owner.value(2), V(dsi)};
    owner.finish();
    Run(db_, "INSERT INTO " + Qualified("STANDIN_SCOPE") + " VALUES (?, ?, ?, ?, ?)", values);
  }
}

// ofSchema lets an empty schema match any schema: DROP DSI D finds D in any schema, while DROP DSI
// S.D finds it only in S. A DSO is looked for among table DSOs only.
bool CatalogueUpkeep::DropStorage(const TDropStorage& drop) {
  const QVariant name = V(drop.name.name), schema = V(drop.name.schema);
  const std::string ofSchema = " AND (? = '' OR SCHEMA_NAME = ?)";
  const char* column = drop.dso ? "DSO_NAME" : "DSI_NAME";
  const bool kept =
      drop.dso ? Exists(db_,
                        "SELECT 1 FROM " + Qualified("STANDIN_DSO") + " WHERE DSO_NAME = ? AND DSO_TYPE = ?" +
                            ofSchema + " UNION ALL SELECT 1 FROM " + Qualified("RDBII_DSI_STATUS") +
                            " WHERE DSO_NAME = ? AND TYPE = ?" + ofSchema,
                        {name, kTableDsoType, schema, schema, name, kTableDsoType, schema, schema})
               : Exists(db_, "SELECT 1 FROM " + Qualified("RDBII_DSI_STATUS") + " WHERE NAME = ?" + ofSchema,
                        {name, schema, schema});
  // Nothing recorded under this name: only a table's default storage can still match.
  if (!kept) {
    // A table of the server's own storage: its DSO and DSI bear its name,
    // or its name and code (BaseStorageName); its DSI dropped, its DSO goes
    // with it.
    const bool defaultStorage =
        Exists(db_,
               "SELECT 1 FROM " + Qualified("RDBII_TABLE") + " T WHERE T.TABLE_TYPE <> 'VW' AND T.DB_CODE = ? AND "
               "(T.TABLE_NAME = ? OR T.TABLE_NAME || ? || T.TABLE_CODE = ?) AND (? = '' OR T.SCHEMA_NAME = ?) AND "
               "NOT EXISTS (SELECT 1 FROM " +
                   Qualified("RDBII_DSI_STATUS") +
                   " D WHERE D.SCHEMA_NAME = T.SCHEMA_NAME AND D.TABLE_NAME = T.TABLE_NAME AND D.TYPE = ?)",
               {dbCode_, name, QString(kBaseNameJoint), name, schema, schema, kTableDsoType});
    // Default storage has no rows, so the drop succeeds without deleting anything.
    if (defaultStorage) return true;
    // An unknown DSO returns false and Storage passes that back; an unknown DSI is refused.
    if (drop.dso) return false;
    throw SqlError(StandinMessage(kNoSuchDsi + drop.name.name));
  }
  // The same name column is used in all three tables, with DSO_NAME or DSI_NAME chosen above.
  for (const char* table : {"STANDIN_DSI", "STANDIN_DSI_SPACE", "STANDIN_SCOPE"})
    Run(db_, "DELETE FROM " + Qualified(table) + " WHERE " + column + " = ?" + ofSchema, {name, schema, schema});
  // In the DSI status table, a DSI's name is held in NAME.
  Run(db_,
      "DELETE FROM " + Qualified("RDBII_DSI_STATUS") + " WHERE " + (drop.dso ? "DSO_NAME" : "NAME") + " = ?" +
          ofSchema,
      {name, schema, schema});
  // Dropping a DSI leaves its DSO in place; only a DSO drop removes its row.
  if (drop.dso)
    Run(db_, "DELETE FROM " + Qualified("STANDIN_DSO") + " WHERE DSO_NAME = ?" + ofSchema, {name, schema, schema});
  return true;
}

}  // namespace symfoware
