// The catalogue upkeep of routines and triggers: their CREATE statements
// are read (routinedef.h) and kept in the catalogue alone; their DROP is
// the upkeep's Drop.
#include <QSqlQuery>

#include <optional>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/routinedef.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/upkeep.h"
#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

namespace {

using platform::SqlError;

// Message prefixes for refusals; each SqlError below appends the unquoted schema.name, or
// table.column, that it refused.
const char kRoutineExists[] = "JYP9045E 同じ名前のルーチンが既に定義されています: ";
const char kTriggerExists[] = "JYP9046E 同じ名前のトリガーが既に定義されています: ";
const char kNoSuchTable[] = "JYP9047E 表が存在しません: ";
const char kNoSuchRoutineColumn[] = "JYP9048E 列が存在しません: ";
// Object type codes written into the rows a routine or trigger gets: a routine's comment and
// privileges are typed "PR", a trigger's privilege "TR".
const char kRoutineComment[] = "PR";
const char kRoutinePrivilegeType[] = "PR";
const char kTriggerPrivilegeType[] = "TR";
// The routine's owner is both grantor and grantee of each of these, grantable.
const char* const kRoutineOwnerPrivileges[] = {"DROP", "EXECUTE"};
// Functions and procedures alike: code assist and the object lists read 0.
constexpr int kRoutineType = 0;

QVariant TextValue(const std::string& text) { return QString::fromStdString(text); }
// An absent length, precision or scale is bound as a null QVariant, so its column stays NULL.
QVariant Optional(const std::optional<int>& value) { return value ? QVariant(*value) : QVariant(); }
// Unquoted, for messages only, unlike upkeep::Dotted, which quotes both parts.
QString PlainDotted(const QString& schema, const QString& name) { return schema + '.' + name; }

// Cuts spaces, tabs and line ends from both ends; "  ab \n" gives first 2 and last 3, so substr(2,
// 2) is "ab". A text of blanks alone gives "".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Looked up by this upkeep's database code, so a schema of the same name in another database is
// not found.
long long CatalogueUpkeep::SchemaCode(const QString& schema) {
  QSqlQuery q = Run(db_, "SELECT SCHEMA_CODE FROM " + Qualified("RDBII_SCHEMA") + " WHERE DB_CODE = ? AND SCHEMA_NAME = ?",
                    {dbCode_, schema});
  if (!q.next()) throw SqlError(StandinMessage(kNoSuchSchema + schema.toStdString()));
  return q.value(0).toLongLong();
}

// A name that finds no table or view is skipped without error, so the result may be shorter than
// `names`. A name listed twice gives its code twice.
std::vector<long long> CatalogueUpkeep::UsedTableCodes(const std::vector<TQualifiedName>& names,
                                                       const QString& schema) {
  std::vector<long long> codes;
  for (const TQualifiedName& used : names) {
    QSqlQuery q = Run(db_,
                      "SELECT TABLE_CODE FROM " + Qualified("RDBII_TABLE") +
                          " WHERE DB_CODE = ? AND SCHEMA_NAME = ? AND TABLE_NAME = ?",
                      {dbCode_, used.schema.empty() ? schema : TextValue(used.schema), TextValue(used.name)});
    if (q.next()) codes.push_back(q.value(0).toLongLong());
  }
  return codes;
}

// Every lookup and refusal happens before Atomically, so an unknown schema or a taken name writes
// nothing; the rows themselves go in as one change.
bool CatalogueUpkeep::CreateRoutine(const std::string& sql) {
  const std::optional<TCreateRoutine> routine = ParseCreateRoutine(sql);
  if (!routine) return false;
  const QString schema = routine->name.schema.empty() ? user_ : QString::fromStdString(routine->name.schema);
  const QString name = QString::fromStdString(routine->name.name);
  const long long schemaCode = SchemaCode(schema);
  // RDBII_PROC holds functions and procedures alike, so a function cannot take a procedure's name
  // in the same schema, nor the reverse.
  if (upkeep::Exists(db_,
             "SELECT 1 FROM " + Qualified("RDBII_PROC") + " WHERE DB_CODE = ? AND SCHEMA_NAME = ? AND PROCEDURE_NAME = ?",
             {dbCode_, schema, name}))
    throw SqlError(StandinMessage(kRoutineExists + PlainDotted(schema, name).toStdString()));
  const std::vector<long long> used = UsedTableCodes(routine->used, schema);
  Atomically([&] {
    // The new code keys every row written below, tying them to the routine.
    const long long code = NextObjectCode(db_);
    const int type = routine->function ? kFunctionType : kProcedureType;
    const QVariant db = TextValue(dbName_);
    Run(db_, "INSERT INTO " + Qualified("RDBII_PROC") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {dbCode_, db, schemaCode, schema, code, name, user_, type, kRoutineType, TextValue(CatalogueTime())});
    // Symbol and library are kept for a function only; a procedure's are NULL.
    Run(db_, "INSERT INTO " + Qualified("RDBII_PROC_EX") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {dbCode_, db, schemaCode, schema, code, name, type,
         routine->function ? TextValue(routine->symbol) : QVariant(), routine->function ? TextValue(routine->library) : QVariant()});
    // Positions count from 1: `++position` runs before it is bound, and the interval qualifier row
    // reuses that same position.
    int position = 0;
    for (const TRoutineParam& param : routine->params) {
      Run(db_, "INSERT INTO " + Qualified("RDBII_PROC_COL") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {dbCode_, schemaCode, code, ++position, param.name.empty() ? QVariant() : TextValue(param.name), param.mode,
           param.dataType, QString(param.nullable ? "YES" : "NO"), Optional(param.length),
           Optional(param.precision), Optional(param.scale)});
      if (param.qualifier)
        Run(db_, "INSERT INTO " + Qualified(kRoutineIntervalTable) + " VALUES (?, ?, ?)",
            {code, position, *param.qualifier});
    }
    // Only a procedure keeps its text: the whole statement, trimmed at both ends.
    if (!routine->function)
      Run(db_, "INSERT INTO " + Qualified("RDBII_DESCRIPTION") + " VALUES (?, ?, ?, 'P', ?)",
          {dbCode_, schemaCode, code, TextValue(Trimmed(sql))});
    if (routine->comment)
      Run(db_, "INSERT INTO " + Qualified("RDBII_COMMENT") + " VALUES (?, ?, ?, NULL, NULL, ?, ?)",
          {dbCode_, schemaCode, code, kRoutineComment, TextValue(*routine->comment)});
    for (long long table : used)
      Run(db_, "INSERT INTO " + Qualified("RDBII_TABLE_USAGE") + " VALUES (?, ?)", {code, table});
    for (const char* privilege : kRoutineOwnerPrivileges)
      Run(db_, "INSERT INTO " + Qualified("RDBII_PRIVILEGES") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {user_, user_, dbCode_, schemaCode, code, kRoutinePrivilegeType, privilege, kGrantable});
  });
  return true;
}

// Checks run in order: schema, trigger name, table, then each UPDATE OF column. The first failure
// throws before Atomically, so a refused trigger leaves no rows.
bool CatalogueUpkeep::CreateTrigger(const std::string& sql) {
  const std::optional<TCreateTrigger> trigger = ParseCreateTrigger(sql);
  if (!trigger) return false;
  const QString schema = trigger->name.schema.empty() ? user_ : QString::fromStdString(trigger->name.schema);
  const QString name = QString::fromStdString(trigger->name.name);
  const long long schemaCode = SchemaCode(schema);
  if (upkeep::Exists(db_,
             "SELECT 1 FROM " + Qualified("RDBII_TRIGGER") +
                 " WHERE TRIG_DB_CODE = ? AND TRIG_SCHEMA_NAME = ? AND TRIG_NAME = ?",
             {dbCode_, schema, name}))
    throw SqlError(StandinMessage(kTriggerExists + PlainDotted(schema, name).toStdString()));
  // An unqualified table is taken from the trigger's schema, not from the session user's.
  const QString tableSchema = trigger->table.schema.empty() ? schema : QString::fromStdString(trigger->table.schema);
  const QString tableName = QString::fromStdString(trigger->table.name);
  // `TABLE_TYPE <> 'VW'` keeps a view from carrying a trigger; a view's name is refused as an
  // unknown table.
  QSqlQuery table = Run(db_,
                        "SELECT SCHEMA_CODE, TABLE_CODE FROM " + Qualified("RDBII_TABLE") +
                            " WHERE DB_CODE = ? AND SCHEMA_NAME = ? AND TABLE_NAME = ? AND TABLE_TYPE <> 'VW'",
                        {dbCode_, tableSchema, tableName});
  if (!table.next()) throw SqlError(StandinMessage(kNoSuchTable + PlainDotted(tableSchema, tableName).toStdString()));
  const QVariant tableSchemaCode = table.value(0), tableCode = table.value(1);
  // Both values are copied out first; finish() then ends this read before the column lookups and
  // the writes run on the same connection.
  table.finish();
  std::vector<long long> columns;
  for (const std::string& column : trigger->columns) {
    QSqlQuery c = Run(db_, "SELECT COLUMN_CODE FROM " + Qualified("RDBII_COLUMN") + " WHERE TABLE_CODE = ? AND COLUMN_NAME = ?",
                      {tableCode, TextValue(column)});
    if (!c.next()) throw SqlError(StandinMessage(kNoSuchRoutineColumn + tableName.toStdString() + "." + column));
    columns.push_back(c.value(0).toLongLong());
  }
  // Names in the trigger's statements resolve in the trigger's schema, even when the trigger's
  // table is in another.
  const std::vector<long long> used = UsedTableCodes(trigger->used, schema);
  Atomically([&] {
    const long long code = NextObjectCode(db_);
    Run(db_,
        "INSERT INTO " + Qualified("RDBII_TRIGGER") +
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {dbCode_, TextValue(dbName_), schemaCode, schema, code, name, user_, tableSchemaCode, tableSchema, tableCode,
         tableName, TextValue(trigger->event), TextValue(trigger->timing), TextValue(trigger->oldName), TextValue(trigger->newName),
         TextValue(trigger->condition), TextValue(trigger->body), QString(trigger->row ? "ROW" : "STATEMENT"),
         QString(columns.empty() ? "YES" : "NO"), TextValue(CatalogueTime())});
    for (long long column : columns)
      Run(db_, "INSERT INTO " + Qualified("RDBII_TRIG_COLUMNS") + " VALUES (?, ?, ?, ?)",
          {dbCode_, schemaCode, code, column});
    for (long long usedTable : used)
      Run(db_, "INSERT INTO " + Qualified("RDBII_TABLE_USAGE") + " VALUES (?, ?)", {code, usedTable});
    // The owner gets only DROP on a trigger, where a routine gets DROP and EXECUTE.
    Run(db_, "INSERT INTO " + Qualified("RDBII_PRIVILEGES") + " VALUES (?, ?, ?, ?, ?, ?, 'DROP', ?)",
        {user_, user_, dbCode_, schemaCode, code, kTriggerPrivilegeType, kGrantable});
  });
  return true;
}

}  // namespace symfoware
