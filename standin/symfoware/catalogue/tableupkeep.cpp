// The catalogue upkeep of tables and views beyond what SQLite makes of
// them: the database space a table is placed on, temporary tables, the
// comments of tables, views and columns, WITH CHECK OPTION, the
// constraints of CREATE TABLE, and the columns and constraints ALTER TABLE
// adds.
#include <QSqlQuery>

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/altertable.h"
#include "standin/symfoware/catalogue/columntypes.h"
#include "standin/symfoware/catalogue/constraintrules.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/values/exactexpr.h"
#include "standin/symfoware/catalogue/heldobjects.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/tablefromquery.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/typedfunctions.h"

#include "standin/symfoware/catalogue/upkeepparts.h"
#include "standin/symfoware/reading/viewtext.h"

namespace symfoware {

using namespace upkeep;

namespace {

using platform::SqlError;

// SQLite's words around a view that reads a column being dropped.
const char kViewReadsDropped[] = "error in view ";
const char kAfterDropColumn[] = " after drop column";
const char kSessionTriggersOn[] = "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND tbl_name = ?";

const char kViewExists[] = "JYP9028E 同じ名前の表またはビューが既に定義されています: ";

const char kNoSuchSpace[] = "JYP9010E データベーススペースが存在しません: ";
const char kNoSuchColumn[] = "JYP9025E 列が存在しません: ";
const char kConstraintColumn[] = "JYP9066E 制約で使われている列は削除できません: ";
const char kBadAlter[] = "JYP9026E ALTER TABLE の指定に誤りがあります: ";
const char kNoReferencedTable[] = "JYP9062E 参照先の表が存在しません: ";
const char kNoReferencedKey[] = "JYP9063E 参照先の列が主キーまたは一意キーではありません: ";
const char kCheckType[] = "CK";
const char kUniqueType[] = "UK";
// The index that keeps a UNIQUE added to a table: this and the constraint's code.
const char kUniqueIndexPrefix[] = "STANDIN_UK_";
const char kForeignType[] = "FK";
const char kCheckColumns[] = "C";
const char kForeignColumns[] = "F";
// SQLite's refusal of ADD COLUMN ... NOT NULL without a default, which it
// gives when the table has rows (on a table without rows it adds the column).
const char kSqliteRequiredAdd[] = "Cannot add a NOT NULL column with default value NULL";
// SQLite fills the rows there with a constant default only.
const char kSqliteVaryingDefaultAdd[] = "Cannot add a column with non-constant default";
// Followed by the table and the column as declared.
const char kVaryingDefaultAdd[] =
    "JYP9128E 行のある表に追加する列のデフォルト値には、リテラルまたはNULLを指定してください。CURRENT_DATE、"
    "CURRENT_TIME、CURRENT_TIMESTAMP、USER、CURRENT_USER、順序のNEXTVALは、行のない表に追加するか、列の追加後にUPDATE文で"
    "設定してください: ";

// The CHECKs' conditions of `constraints`, read from the rewritten
// statement, as `written` writes them: SQLite runs the rewritten ones, the
// catalogue describes those the user wrote.
void CatalogueAsWritten(std::vector<TableConstraint>& constraints, const std::string& written) {
  const std::optional<std::vector<std::string>> conditions = WrittenCheckConditions(constraints, written);
  if (!conditions) return;
  for (size_t i = 0; i < constraints.size(); ++i) constraints[i].condition = (*conditions)[i];
}

void AppendSplices(std::vector<TSplice>& to, const std::vector<TSplice>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Each unnamed CHECK named for SQLite by its condition as catalogued:
// SQLite names an unnamed one's refusal by the text it runs, which the
// rewrite changed, where the server names the condition as written.
void NameUnnamedChecks(const std::vector<TableConstraint>& constraints, std::vector<TSplice>& splices) {
  for (const TableConstraint& c : constraints)
    if (c.type == TableConstraint::Type::Check && c.name.empty())
      splices.push_back({c.checkAt, c.checkAt, "CONSTRAINT " + QuotedName(c.condition) + ' '});
}

// A view naming more or fewer columns than its query gives SQLite takes,
// and refuses only when it is read: read once as made, it is refused then.
// What the read reads describes the view.
void ReadMadeView(QSqlDatabase& db, const std::string& schema, const std::string& view, TViewReads& reads) {
  if (const std::optional<std::string> refusal =
          ProbeView(SqliteHandle(db), QString::fromStdString(schema), QString::fromStdString(view), reads))
    throw SqlError(StandinMessage(ServerErrorText(*refusal)));
}

// A user's definition, made as the user's statement: the check decides
// it as it decides the user's own (the functions its CHECKs call among
// the rest), and its refusal is the statement's.
void RunDefinition(QSqlDatabase& db, const QString& sql) {
  const TUserStatements user(SqliteHandle(db));
  try {
    RunDdl(db, sql);
  } catch (const SqlError&) {
    if (const std::optional<std::string> refusal = user.Refusal()) throw SqlError(*refusal);
    throw;
  }
}

// One column of ALTER TABLE ... ADD.
void AddColumn(QSqlDatabase& db, const QString& schema, const QString& table, const std::string& definition) {
  try {
    RunDefinition(db, "ALTER TABLE " + Dotted(schema, table) + " ADD COLUMN " + QString::fromStdString(definition));
  } catch (const SqlError& e) {
    const std::string failure = e.what();
    const bool required = failure.find(kSqliteRequiredAdd) != std::string::npos;
    if (!required && failure.find(kSqliteVaryingDefaultAdd) == std::string::npos) throw;
    // The rows there would hold NULL in it: refused as any NOT NULL column
    // refuses a NULL, naming it as declared; or a value SQLite cannot give
    // them.
    const std::vector<Token> tokens = Tokens(definition);
    throw SqlError(StandinMessage((required ? kNullValue : kVaryingDefaultAdd) + table.toStdString() + '.' +
                                  (tokens.empty() ? "" : tokens.front().text)));
  }
}

}  // namespace

bool CatalogueUpkeep::CreateTableOn(const std::string& sql, const std::vector<Token>& tokens,
                                    const std::string& written) {
  TTableClauses clauses = TakeTableClauses(sql, tokens);
  if (!clauses.Any()) return false;
  // The CHECKs as run, before the catalogue's are made those written.
  const std::vector<TableConstraint> run =
      clauses.constraints ? clauses.constraints->constraints : std::vector<TableConstraint>();
  if (clauses.constraints) CatalogueAsWritten(clauses.constraints->constraints, written);
  CheckSpaces(clauses);
  std::vector<TSplice> splices = WithoutLead(tokens);
  if (clauses.comments) AppendSplices(splices, clauses.comments->splices);
  if (clauses.constraints) {
    AppendSplices(splices, clauses.constraints->splices);
    NameUnnamedChecks(clauses.constraints->constraints, splices);
  }
  if (clauses.temporary) AppendSplices(splices, clauses.temporary->splices);
  if (clauses.on) AppendSplices(splices, clauses.on->splices);
  const std::optional<TMadeObject> object = MadeObject(sql, tokens);
  Atomically([&] {
    RunDefinition(db_, QString::fromStdString(Spliced(sql, tokens, JoinedSplices(splices)).text));
    // A CHECK is typed over the table's columns, so the table is made
    // once to type it and again with the typed conditions, where any is.
    if (object && !run.empty()) {
      std::vector<TSplice> typed;
      for (const TableConstraint& c : run) {
        if (c.type != TableConstraint::Type::Check) continue;
        const std::string condition = sql.substr(c.conditionBegin, c.conditionEnd - c.conditionBegin);
        const std::string ran =
            CheckWithExactExpressions(SqliteHandle(db_), object->object.schema, object->object.name, condition);
        if (ran != condition) typed.push_back({c.conditionBegin, c.conditionEnd, ran});
      }
      if (!typed.empty()) {
        RunDdl(db_, QString::fromStdString("DROP TABLE " + (object->object.schema.empty()
                                                                 ? std::string()
                                                                 : QuotedName(object->object.schema) + '.') +
                                           QuotedName(object->object.name)));
        AppendSplices(splices, typed);
        RunDefinition(db_, QString::fromStdString(Spliced(sql, tokens, JoinedSplices(splices)).text));
      }
    }
    WriteClauses(Describe(object, {}, WrittenDefaults(written)), clauses);
  });
  return true;
}

void CatalogueUpkeep::CheckSpaces(const TTableClauses& clauses) {
  if (clauses.on) CheckSpace(QString::fromStdString(clauses.on->space));
  if (clauses.temporary)
    for (const auto& [name, users] : clauses.temporary->spaces) CheckSpace(QString::fromStdString(name));
}

void CatalogueUpkeep::WriteClauses(const Found& table, const TTableClauses& clauses) {
  if (table.code == 0) return;
  const std::optional<TableSpace>& on = clauses.on;
  const std::optional<TemporaryTable>& temporary = clauses.temporary;
  if (on)
    Run(db_, "UPDATE " + Qualified("RDBII_TABLE_EX") + " SET DBSPACE_NAME = ? WHERE TABLE_CODE = ?",
        {QString::fromStdString(on->space), table.code});
  if (temporary) {
    for (const char* catalogue : {"RDBII_TABLE", "RDBII_TABLE_EX"})
      Run(db_, "UPDATE " + Qualified(catalogue) + " SET TABLE_TYPE = ? WHERE TABLE_CODE = ?",
          {QString(temporary->preserveRows ? "TP" : "TD"), table.code});
    for (const auto& [name, users] : temporary->spaces)
      Run(db_, "INSERT INTO " + Qualified("STANDIN_TEMPORARY_SPACE") + " VALUES (?, ?, ?, ?)",
          {table.schema, table.name, QString::fromStdString(name), QString::fromStdString(users).toInt()});
  }
  if (clauses.comments) WriteComments(*clauses.comments, table);
  if (clauses.constraints) HoldConstraints(WriteConstraints(clauses.constraints->constraints, table));
  // The server gives a table placed ON a space a base DSO and DSI of
  // its name, which a compile drops before it makes the table's own; of
  // its name and code when another structure bears its name, so that no
  // drop by name takes another table's storage with it.
  if (on) {
    const QString base = BaseStorageName(table);
    Run(db_,
        "INSERT INTO " + Qualified("RDBII_DSI_STATUS") + " SELECT DB_CODE, DB_NAME, SCHEMA_NAME, TABLE_NAME, ?, ?, 1, ? FROM " +
            Qualified("RDBII_TABLE") + " WHERE TABLE_CODE = ?",
        {base, base, QString::fromLatin1(kTableDsoType), table.code});
  }
}

bool CatalogueUpkeep::CreateTableFrom(const TTableFromQuery& table) {
  CheckSpaces(table.clauses);
  Atomically([&] {
    RunDdl(db_, QString::fromStdString(table.create));
    WriteClauses(Describe(table.made), table.clauses);
    // The rows are copied as an INSERT ... SELECT of the user's computes
    // them: exact over wide decimals, a division by zero refused. Only
    // once the table exists does the fill compile.
    Run(db_, WithExactExpressions(SqliteHandle(db_), table.fill, Tokens(table.fill)));
  });
  return true;
}

bool CatalogueUpkeep::CreateView(const std::string& sql, const std::vector<Token>& tokens,
                                  const std::string& written) {
  const std::optional<TPlainView> view = PlainView(sql, tokens);
  if (!view) return false;
  // The catalogue describes the query as written: the text SQLite runs is
  // the stand-in's own, rewritten for SQLite. A text the stand-in left as
  // written is the one read already.
  std::optional<std::string> query = written == sql ? WrittenViewQuery(*view) : WrittenViewQuery(written);
  if (!query) query = ViewQuery(view->text, view->tokens);
  Atomically([&] {
    const Found made = MakeView(*view, *query);
    if (made.code == 0) return;
    if (view->clauses.checkOption)
      for (const char* table : {"RDBII_TABLE", "RDBII_TABLE_EX"})
        Run(db_, "UPDATE " + Qualified(table) + " SET CHECK_OPTION = 'Y' WHERE TABLE_CODE = ?", {made.code});
    WriteComments(view->clauses.comments, made);
  });
  return true;
}

CatalogueUpkeep::Found CatalogueUpkeep::MakeView(const TPlainView& view, const std::string& query) {
  const std::string& sql = view.text;
  // Its query's literals are read as the server reads them when the view
  // is made, whether a read of it ever reaches them or not.
  const auto create = [this](const std::string& text, const std::vector<Token>& tokens) {
    const std::string made = ViewWithExactExpressions(SqliteHandle(db_), text, tokens);
    RefuseLiteralValues(made);
    RunDdl(db_, QString::fromStdString(made));
  };
  const std::optional<TMadeObject> made = MadeObject(sql, view.tokens);
  const std::optional<std::string> temp =
      made && !made->object.schema.empty() && made->object.schema != kCatalogueSchema
          ? TempViewSql(SqliteHandle(db_), sql, view.tokens, made->object.schema, made->object.name,
                        tempViews_.Read(true))
          : std::nullopt;
  TViewReads reads;
  if (!temp) {
    create(sql, view.tokens);
    if (!made) return Describe(made, query);
    ReadMadeView(db_, made->object.schema, made->object.name, reads);
    return Describe(made, query, {}, &reads);
  }
  // Refused as SQLite would refuse it in the schema's own file.
  if (!Exists(db_, "SELECT 1 FROM " + Qualified("RDBII_SCHEMA") + " WHERE SCHEMA_NAME = ?",
              {QString::fromStdString(made->object.schema)}))
    throw SqlError(StandinMessage(ServerErrorText("unknown database " + made->object.schema)));
  if (HoldsTable(SqliteHandle(db_), made->object.schema, made->object.name) ||
      HoldsView(SqliteHandle(db_), made->object.schema, made->object.name) ||
      !FindAll(kView, QString::fromStdString(made->object.schema), QString::fromStdString(made->object.name)).empty())
    throw SqlError(StandinMessage(kViewExists + made->object.schema + '.' + made->object.name));
  create(*temp, Tokens(*temp));
  ReadMadeView(db_, kTempSchema, CrossViewName(made->object.schema, made->object.name), reads);
  Run(db_, "INSERT INTO " + Qualified(kCrossViewTable) + " VALUES (?, ?, ?)",
      {QString::fromStdString(made->object.schema), QString::fromStdString(made->object.name),
       QString::fromStdString(*temp)});
  const long long code =
      DescribeMadeObject(describing_, dbCode_, dbName_, *made, QString::fromStdString(query), user_.toStdString(),
                         QString::fromStdString(CrossViewName(made->object.schema, made->object.name)), {}, &reads);
  return {code, QString::fromStdString(made->object.schema), QString::fromStdString(made->object.name)};
}

bool CatalogueUpkeep::AlterTable(const std::string& sql, const std::vector<Token>& tokens,
                                 const std::string& written) {
  using Change = TAlterTable::Change;
  const std::optional<TAlterTable> alter = ReadAlterTable(sql, tokens);
  if (!alter || alter->table.schema == kCatalogueSchema) return false;
  const QString schema = QString::fromStdString(alter->table.schema);
  const QString name = QString::fromStdString(alter->table.name);
  const std::vector<Found> found = FindAll(kTable, schema, name);
  // A table to change that is not there is named as any missing table is,
  // not as an object to delete.
  if (found.empty()) {
    const QString shown = schema.isEmpty() ? name : schema + '.' + name;
    throw SqlError(StandinMessage(ServerErrorText(kSqliteNoTable + shown.toStdString())));
  }
  const Found table = OnlyOne(found, schema, name);
  const auto comment = [&]() -> std::optional<QString> {
    if (!alter->comment) return std::nullopt;
    return QString::fromStdString(*alter->comment);
  };
  switch (alter->change) {
    case Change::TableComment:
      Atomically([&] { SetComment(table, {}, comment()); });
      return true;
    case Change::ColumnComment:
      Atomically([&] { SetComment(table, QString::fromStdString(alter->column), comment()); });
      return true;
    case Change::Constraint:
      Atomically([&] { AddConstraint(table, *alter, written); });
      return true;
    case Change::DropColumn:
      DropColumn(table, QString::fromStdString(alter->column));
      return true;
    case Change::AddColumns:
      Atomically([&] {
        for (const std::string& column : alter->definitions) AddColumn(db_, table.schema, table.name, column);
        DescribeAddedColumns(describing_, dbName_, table.schema, table.name, WrittenDefaults(written));
      });
      return true;
    case Change::Unknown:
      break;
  }
  // What the catalogue cannot follow (RENAME among others) is refused, as
  // the server refuses what it does not know.
  throw SqlError(StandinMessage(kBadAlter + alter->text));
}

void CatalogueUpkeep::AddConstraint(const Found& table, const TAlterTable& alter, const std::string& written) {
  if (alter.unique) {
    if (alter.uniqueKeys.empty()) throw SqlError(StandinMessage(kBadAlter + alter.text));
    std::vector<QString> keys;
    for (const std::string& key : alter.uniqueKeys) keys.push_back(QString::fromStdString(key));
    AddUnique(table, keys);
    return;
  }
  QSqlQuery listed = Run(db_,
                         "SELECT COLUMN_NAME FROM " + Qualified("RDBII_COLUMN") +
                             " WHERE TABLE_CODE = ? ORDER BY ORDINAL_POSITION",
                         {table.code});
  QStringList columns;
  std::set<std::string> names;
  while (listed.next()) {
    columns << Quoted(listed.value(0).toString());
    names.insert(listed.value(0).toString().toStdString());
  }
  listed.finish();
  // Read as a constraint of the table's own column list would be.
  QStringList shape;
  for (const QString& column : columns) shape << column + QStringLiteral(" INTEGER");
  shape << QString::fromStdString(alter.text);
  const std::string made =
      ("CREATE TABLE " + Dotted(table.schema, table.name) + " (" + shape.join(", ") + ")").toStdString();
  const std::optional<TableConstraints> read = TakeTableConstraints(made, Tokens(made));
  if (!read || read->constraints.size() != 1) throw SqlError(StandinMessage(kBadAlter + alter.text));
  std::vector<TableConstraint> catalogued = read->constraints;
  CatalogueAsWritten(catalogued, written);
  const std::vector<long long> codes = WriteConstraints(catalogued, table);
  const TableConstraint& ran = read->constraints.front();
  if (ran.type != TableConstraint::Type::Check) {
    HoldConstraints(codes);
    return;
  }
  // A CHECK of CREATE TABLE is SQLite's; one added later the triggers keep,
  // made from this statement's reading, and every later session from the
  // condition as run, which the stand-in keeps beside the catalogue.
  const std::string condition = CheckWithExactExpressions(SqliteHandle(db_), table.schema.toStdString(),
                                                         table.name.toStdString(), ran.condition);
  Run(db_, "INSERT INTO " + Qualified(kAddedCheckTable) + " VALUES (?, ?, ?)",
      {table.code, codes.front(), QString::fromStdString(condition)});
  const AddedCheck check{codes.front(), table.schema.toStdString(), table.name.toStdString(), ran.name,
                         condition,     catalogued.front().condition, names};
  for (const std::string& change : AddedCheckRule(db_, check)) RunDdl(db_, QString::fromStdString(change));
}

void CatalogueUpkeep::HoldConstraints(const std::vector<long long>& codes) {
  for (const long long code : codes) {
    RefuseBrokenRows(db_, code);
    for (const std::string& change : ConstraintRuleChanges(describing_, code)) RunDdl(db_, QString::fromStdString(change));
  }
}

void CatalogueUpkeep::AddUnique(const Found& table, const std::vector<QString>& keys) {
  const long long code = NextObjectCode(db_);
  QStringList quoted;
  for (const QString& key : keys) quoted << Quoted(key);
  // The key holds in SQLite through an index of the stand-in's own name,
  // which the catalogue lists as the constraint alone.
  RunDdl(db_, "CREATE UNIQUE INDEX " + Dotted(table.schema, kUniqueIndexPrefix + QString::number(code)) + " ON " +
                  Quoted(table.name) + " (" + quoted.join(", ") + ")");
  QSqlQuery schema = Run(db_, "SELECT SCHEMA_CODE FROM " + Qualified("RDBII_TABLE") + " WHERE TABLE_CODE = ?",
                         {table.code});
  const long long schemaCode = schema.next() ? schema.value(0).toLongLong() : 0;
  schema.finish();
  Run(db_, "INSERT INTO " + Qualified("RDBII_CONSTRAINT") + " VALUES (?, ?, ?, ?, ?)",
      {dbCode_, schemaCode, table.code, code, QString::fromLatin1(kUniqueType)});
  int position = 0;
  for (const QString& key : keys)
    Run(db_, "INSERT INTO " + Qualified("RDBII_COLUMN_USAGE") + " VALUES (?, ?, ?, ?, ?, ?, 'U', ?)",
        {dbCode_, schemaCode, table.code, ColumnCode(table, key), schemaCode, code, ++position});
}

void CatalogueUpkeep::DropSessionTriggers(const QString& table) {
  // The session's own TEMP triggers on a table of that name in any schema:
  // each is made again from the catalogue before it is needed.
  QSqlQuery held = Run(db_, kSessionTriggersOn, {table});
  std::vector<QString> names;
  while (held.next()) names.push_back(held.value(0).toString());
  held.finish();
  for (const QString& name : names) RunDdl(db_, "DROP TRIGGER temp." + Quoted(name));
}

long long CatalogueUpkeep::ColumnCode(const Found& table, const QString& column) {
  QSqlQuery q = Run(db_, "SELECT COLUMN_CODE FROM " + Qualified("RDBII_COLUMN") +
                             " WHERE TABLE_CODE = ? AND COLUMN_NAME = ?",
                    {table.code, column});
  if (!q.next())
    throw SqlError(StandinMessage(kNoSuchColumn + (table.schema + '.' + table.name + '.' + column).toStdString()));
  return q.value(0).toLongLong();
}

void CatalogueUpkeep::DropColumn(const Found& table, const QString& column) {
  QSqlQuery q = Run(db_,
                    "SELECT COLUMN_CODE, ORDINAL_POSITION FROM " + Qualified("RDBII_COLUMN") +
                        " WHERE TABLE_CODE = ? AND COLUMN_NAME = ?",
                    {table.code, column});
  if (!q.next())
    throw SqlError(StandinMessage(kNoSuchColumn + (table.schema + '.' + table.name + '.' + column).toStdString()));
  const long long code = q.value(0).toLongLong();
  const long long position = q.value(1).toLongLong();
  q.finish();
  // A constraint's column stays: without it the constraint could hold no
  // longer, and every row written after would be refused.
  if (Exists(db_,
             "SELECT 1 FROM " + Qualified("RDBII_COLUMN_USAGE") + " U JOIN " + Qualified("RDBII_CONSTRAINT") +
                 " K ON K.CONSTRAINT_CODE = U.OBJECT_CODE WHERE U.TABLE_CODE = ? AND U.COLUMN_CODE = ? UNION ALL "
                 "SELECT 1 FROM " + Qualified("RDBII_REFERENTIAL_CONSTRAINT") +
                 " WHERE REF_SCHEMA_NAME = ? AND REF_TABLE_NAME = ? AND REF_COLUMN_NAME = ?",
             {table.code, code, table.schema, table.name, column}))
    throw SqlError(StandinMessage(kConstraintColumn + (table.schema + '.' + table.name + '.' + column).toStdString()));
  Atomically([&] {
    DropSessionTriggers(table.name);
    try {
      RunDdl(db_, "ALTER TABLE " + Dotted(table.schema, table.name) + " DROP COLUMN " + Quoted(column));
    } catch (const SqlError& e) {
      // SQLite's "error in view <view> after drop column: ...": the view
      // reads the column. A view of another schema is named with it.
      const std::string what = e.what();
      const size_t view = what.find(kViewReadsDropped);
      const size_t end = what.find(kAfterDropColumn);
      if (view == std::string::npos || end == std::string::npos || end < view) throw;
      const std::string name = what.substr(view + std::strlen(kViewReadsDropped), end - view - std::strlen(kViewReadsDropped));
      throw SqlError(StandinMessage(kUsedByView + (name.find('.') == std::string::npos
                                                       ? table.schema.toStdString() + '.' + name
                                                       : name)));
    }
    Run(db_, "DELETE FROM " + Qualified("RDBII_COLUMN") + " WHERE TABLE_CODE = ? AND COLUMN_CODE = ?",
        {table.code, code});
    Run(db_, "DELETE FROM " + Qualified("RDBII_COMMENT") + " WHERE TABLE_CODE = ? AND COLUMN_CODE = ? AND COMMENT_TYPE = 'CL'",
        {table.code, code});
    // The columns after it move up one place, as the table's do.
    Run(db_,
        "UPDATE " + Qualified("RDBII_COLUMN") +
            " SET ORDINAL_POSITION = ORDINAL_POSITION - 1 WHERE TABLE_CODE = ? AND ORDINAL_POSITION > ?",
        {table.code, position});
  });
}

void CatalogueUpkeep::SetComment(const Found& table, const QString& column, const std::optional<QString>& comment) {
  long long columnCode = 0;
  if (!column.isEmpty()) {
    QSqlQuery q = Run(db_, "SELECT COLUMN_CODE FROM " + Qualified("RDBII_COLUMN") +
                               " WHERE TABLE_CODE = ? AND COLUMN_NAME = ?",
                      {table.code, column});
    if (!q.next())
      throw SqlError(StandinMessage(kNoSuchColumn + (table.schema + '.' + table.name + '.' + column).toStdString()));
    columnCode = q.value(0).toLongLong();
  }
  const QVariant type = QString::fromLatin1(column.isEmpty() ? "TV" : "CL");
  Run(db_,
      "DELETE FROM " + Qualified("RDBII_COMMENT") +
          " WHERE TABLE_CODE = ? AND COLUMN_CODE = ? AND INDEX_DSO_CODE = 0 AND COMMENT_TYPE = ?",
      {table.code, columnCode, type});
  if (comment)
    Run(db_,
        "INSERT INTO " + Qualified("RDBII_COMMENT") + " SELECT DB_CODE, SCHEMA_CODE, TABLE_CODE, ?, 0, ?, ? FROM " +
            Qualified("RDBII_TABLE") + " WHERE TABLE_CODE = ?",
        {columnCode, type, *comment, table.code});
}

std::vector<std::vector<QString>> CatalogueUpkeep::KeyColumns(long long tableCode, const char* type) {
  QSqlQuery q = Run(db_,
                    "SELECT U.OBJECT_CODE, C.COLUMN_NAME FROM " + Qualified("RDBII_CONSTRAINT") + " K, " +
                        Qualified("RDBII_COLUMN_USAGE") + " U, " + Qualified("RDBII_COLUMN") +
                        " C WHERE K.TABLE_CODE = ? AND K.CONSTRAINT_TYPE = ? AND U.TABLE_CODE = K.TABLE_CODE AND "
                        "U.OBJECT_CODE = K.CONSTRAINT_CODE AND U.LIST_TYPE = 'U' AND C.TABLE_CODE = U.TABLE_CODE AND "
                        "C.COLUMN_CODE = U.COLUMN_CODE ORDER BY U.OBJECT_CODE, U.ORDINAL_POSITION",
                    {tableCode, QString::fromLatin1(type)});
  std::vector<std::vector<QString>> keys;
  long long last = 0;
  while (q.next()) {
    if (keys.empty() || q.value(0).toLongLong() != last) keys.emplace_back();
    last = q.value(0).toLongLong();
    keys.back().push_back(q.value(1).toString());
  }
  return keys;
}

std::vector<long long> CatalogueUpkeep::WriteConstraints(const std::vector<TableConstraint>& constraints,
                                                        const Found& table) {
  QSqlQuery made = Run(db_, "SELECT SCHEMA_CODE FROM " + Qualified("RDBII_TABLE") + " WHERE TABLE_CODE = ?",
                       {table.code});
  std::vector<long long> codes;
  if (!made.next()) return codes;
  const long long schemaCode = made.value(0).toLongLong();
  made.finish();
  const auto names = [](const std::vector<std::string>& list) {
    std::vector<QString> out;
    for (const std::string& name : list) out.push_back(QString::fromStdString(name));
    return out;
  };
  for (const TableConstraint& c : constraints) {
    const bool check = c.type == TableConstraint::Type::Check;
    const long long code = NextObjectCode(db_);
    codes.push_back(code);
    const QString name = QString::fromStdString(c.name);
    Run(db_, "INSERT INTO " + Qualified("RDBII_CONSTRAINT") + " VALUES (?, ?, ?, ?, ?)",
        {dbCode_, schemaCode, table.code, code, QString::fromLatin1(check ? kCheckType : kForeignType)});
    int position = 0;
    for (const QString& column : names(c.columns))
      Run(db_, "INSERT INTO " + Qualified("RDBII_COLUMN_USAGE") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {dbCode_, schemaCode, table.code, ColumnCode(table, column), schemaCode, code,
           QString::fromLatin1(check ? kCheckColumns : kForeignColumns), ++position});
    if (check) {
      Run(db_, "INSERT INTO " + Qualified("RDBII_CHECK_CONSTRAINT") + " VALUES (?, ?, ?, ?, ?, ?)",
          {dbCode_, schemaCode, table.code, code, name, QString::fromStdString(c.condition)});
      continue;
    }
    // The referenced table, in the new table's schema unless named; its
    // columns, when none are named, are its primary key.
    const QString refSchema = c.refSchema.empty() ? table.schema : QString::fromStdString(c.refSchema);
    const QString refName = QString::fromStdString(c.refTable);
    const std::vector<Found> found = FindAll(kTable, refSchema, refName);
    if (found.empty())
      throw SqlError(StandinMessage(kNoReferencedTable + (refSchema + '.' + refName).toStdString()));
    const Found& referenced = found.front();
    std::vector<QString> refColumns = names(c.refColumns);
    if (refColumns.empty()) {
      const std::vector<std::vector<QString>> primary = KeyColumns(referenced.code, "PK");
      if (!primary.empty()) refColumns = primary.front();
    }
    // What a foreign key references is a key of that table, column for column.
    std::vector<std::vector<QString>> keys = KeyColumns(referenced.code, "PK");
    for (std::vector<QString>& unique : KeyColumns(referenced.code, "UK")) keys.push_back(std::move(unique));
    std::vector<QString> sortedRef = refColumns;
    std::sort(sortedRef.begin(), sortedRef.end());
    const bool isKey = std::any_of(keys.begin(), keys.end(), [&](std::vector<QString> key) {
      std::sort(key.begin(), key.end());
      return key == sortedRef;
    });
    if (refColumns.size() != c.columns.size() || !isKey)
      throw SqlError(StandinMessage(kNoReferencedKey + (refSchema + '.' + refName + '(' +
                                                        QStringList(refColumns.begin(), refColumns.end()).join(", ") +
                                                        ')').toStdString()));
    for (size_t i = 0; i < refColumns.size(); ++i)
      Run(db_, "INSERT INTO " + Qualified("RDBII_REFERENTIAL_CONSTRAINT") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {dbCode_, schemaCode, table.code, code, name, static_cast<int>(i + 1), referenced.schema, referenced.name,
           refColumns[i], QString::fromStdString(c.updateRule), QString::fromStdString(c.deleteRule)});
  }
  return codes;
}

void CatalogueUpkeep::CheckSpace(const QString& space) {
  QSqlQuery known = Run(db_,
                        "SELECT 1 FROM " + Qualified("RDBII_OBJECT") +
                            " WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) AND OBJECT_NAME = ?",
                        {QString::fromStdString(dbName_), space});
  if (!known.next()) throw SqlError(StandinMessage(kNoSuchSpace + space.toStdString()));
}

void CatalogueUpkeep::WriteComments(const TableComments& comments, const Found& table) {
  if (!comments.table.empty())
    Run(db_,
        "INSERT INTO " + Qualified("RDBII_COMMENT") +
            " SELECT T.DB_CODE, T.SCHEMA_CODE, T.TABLE_CODE, 0, 0, 'TV', ? FROM " + Qualified("RDBII_TABLE") +
            " T WHERE T.TABLE_CODE = ?",
        {QString::fromStdString(comments.table), table.code});
  for (const auto& [column, comment] : comments.columns)
    Run(db_,
        "INSERT INTO " + Qualified("RDBII_COMMENT") +
            " SELECT C.DB_CODE, C.SCHEMA_CODE, C.TABLE_CODE, C.COLUMN_CODE, 0, 'CL', ? FROM " +
            Qualified("RDBII_COLUMN") + " C WHERE C.TABLE_CODE = ? AND C.COLUMN_NAME = ?",
        {QString::fromStdString(comment), table.code, QString::fromStdString(column)});
}

}  // namespace symfoware
