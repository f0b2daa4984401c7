// The catalogue upkeep's core: objects found by kind and name, DROP with
// the rows and dependents that go along, and what SQLite made described
// after a statement.
#include "standin/symfoware/catalogue/upkeep.h"

#include <sqlite3.h>

#include <QScopeGuard>
#include <QSqlQuery>

#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/columntypes.h"
#include "standin/symfoware/catalogue/constraintrules.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/catalogue/ddlorder.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

using namespace upkeep;

namespace {

// A token Tokens never joins to its neighbours.
bool StandsApart(const Token& token) {
  // A quoted token, or one whose first character is a comma, dot or semicolon, never merges with a
  // touching neighbour, so names and separators stay separate words for TokenReader.
  return token.kind == Token::Quoted || (token.kind == Token::Punct && std::strchr(",.;", token.text[0]));
}

}  // namespace

// Merges each run of touching tokens (one token's end equal to the next one's begin) into one word
// cut from the source text. For example, touching tokens X, - and 1 give the single word X-1, but
// S . T gives three words because the dot stands apart.
std::vector<QString> UpkeepWords(const std::string& text, const std::vector<Token>& tokens) {
  std::vector<QString> words;
  // Each pass consumes at least one token, since i moves to last + 1; no tokens gives no words.
  for (size_t i = 0; i < tokens.size();) {
    size_t last = i;
    while (last + 1 < tokens.size() && tokens[last].end == tokens[last + 1].begin && !StandsApart(tokens[last]) &&
           !StandsApart(tokens[last + 1]))
      ++last;
    // The word is the source text itself from the first token's begin to the last token's end, so
    // any quoting in that span is kept.
    words.push_back(QString::fromStdString(text.substr(tokens[i].begin, tokens[last].end - tokens[i].begin)));
    i = last + 1;
  }
  return words;
}

namespace upkeep {

using platform::SqlError;

// Both parts go through Quoted, so a name holding a dot or a quote still reads back as one name.
QString Dotted(const QString& schema, const QString& name) { return Quoted(schema) + '.' + Quoted(name); }

namespace {

SqlError DdlRefusal(const std::string& sqliteText) { return SqlError(StandinMessage(ServerErrorText(sqliteText))); }

}  // namespace

// Runs DDL on SQLite with a failure worded as the server's.
void RunDdl(QSqlDatabase& db, const QString& sql) {
  const std::string text = sql.toStdString();
  try {
    // RunWholeStatement gets the first try; only when it reports false does the ordinary Run
    // execute the text. A failure from either one ends up worded as the server's.
    if (!RunWholeStatement(SqliteHandle(db), text)) Run(db, text);
  } catch (const SqlError& e) {
    throw DdlRefusal(e.what());
  }
}

// Only compiles the statement, to learn whether SQLite would accept it; a refusal carries SQLite's
// error reworded as the server's.
void CompileDdl(sqlite3* db, const QString& sql) {
  const SqliteStatement compiled(db, sql.toStdString());
  if (!compiled.Ok()) throw DdlRefusal(compiled.Error());
}

// True as soon as the query yields one row; any further rows are never read.
bool Exists(QSqlDatabase& db, const std::string& sql, const std::vector<QVariant>& values) {
  QSqlQuery q = Run(db, sql, values);
  return q.next();
}

namespace {

// A DROP's name: "<schema>.<object>", or "<schema>.<table>.<index>".
constexpr size_t kMostObjectParts = 2;
// Three parts are only for the DROP INDEX form; every other kind allows at most two.
constexpr size_t kMostIndexParts = 3;

// A name of one to `most` parts between dots, each unquoted; nothing when a
// part is missing.
std::vector<QString> DottedName(upkeep::TokenReader& r, size_t most) {
  std::vector<QString> parts;
  do {
    // A name part missing where one is expected, as in "DROP TABLE S." with nothing after the dot,
    // gives an empty result, and the caller then declines the statement.
    if (r.AtEnd() || r.Is(".") || r.Is(",") || r.Is(";")) return {};
    parts.push_back(NameOf(*r.Next()));
  } while (parts.size() < most && r.Take("."));
  // Reading stops at `most` parts, so with most 2, "S.T.U" leaves ".U" unread; callers then fail
  // on their AtEnd check.
  return parts;
}

// Joined after the verbs SAVEPOINT, ROLLBACK TO and RELEASE by Savepoint.
const char kSavepoint[] = "STANDIN_UPKEEP";
// Joins a failure and the failure of going back from it.
const char kThenLabel[] = " / ";

// A failure of SQLite's (a full disk among them) in the server's words; one
// that is the stand-in's own already stays as it is.
SqlError ServerError(const std::string& text) {
  const std::string worded = ServerErrorText(text);
  return SqlError(worded == text ? text : StandinMessage(worded));
}

// Catalogue tables with the column that holds a table's or view's code; RemoveRows deletes every
// row whose column equals the object's code. RDBII_TABLE_USAGE and kViewReadTable appear twice, so
// rows on either side of a usage go.
const std::vector<CodeColumn> kTableRows{
    {"RDBII_TABLE", "TABLE_CODE"},        {"RDBII_TABLE_EX", "TABLE_CODE"},   {"RDBII_COLUMN", "TABLE_CODE"},
    {"RDBII_COMMENT", "TABLE_CODE"},      {"RDBII_CONSTRAINT", "TABLE_CODE"}, {"RDBII_COLUMN_USAGE", "TABLE_CODE"},
    {"RDBII_PRIVILEGES", "TABLE_CODE"},   {"RDBII_ROLE_PRIV", "OBJECT_CODE"}, {"RDBII_TABLE_USAGE", "OBJECT_CODE"},
    {"RDBII_TABLE_USAGE", "TABLE_CODE"}, {"RDBII_DESCRIPTION", "OBJECT_CODE"},
    {"RDBII_CHECK_CONSTRAINT", "TABLE_CODE"}, {"RDBII_REFERENTIAL_CONSTRAINT", "TABLE_CODE"},
    {"RDBII_INDEX_KEY", "TABLE_CODE"},
    {kAddedCheckTable, "TABLE_CODE"},         {kViewReadTable, "VIEW_CODE"},
    {kViewReadTable, "TABLE_CODE"}};
// Shared by procedures and functions, which differ only in their lookup's PROCEDURE_TYPE test.
const std::vector<CodeColumn> kRoutineRows{
    {"RDBII_PROC", "PROCEDURE_CODE"},    {"RDBII_PROC_EX", "PROCEDURE_CODE"},  {"RDBII_PROC_COL", "PROCEDURE_CODE"},
    {"RDBII_DESCRIPTION", "OBJECT_CODE"}, {"RDBII_COMMENT", "TABLE_CODE"},      {"RDBII_TABLE_USAGE", "OBJECT_CODE"},
    {"RDBII_PRIVILEGES", "TABLE_CODE"},   {"RDBII_ROLE_PRIV", "OBJECT_CODE"},
    {kRoutineIntervalTable, "PROCEDURE_CODE"}};
// These rows are keyed by schema and table name instead of code, so RemoveRows deletes them with
// two placeholders.
const std::vector<NameColumns> kTableStorage{{"RDBII_DSI_STATUS", "SCHEMA_NAME", "TABLE_NAME"},
                                             {"STANDIN_DSO", "SCHEMA_NAME", "TABLE_NAME"},
                                             {"STANDIN_DSI", "SCHEMA_NAME", "TABLE_NAME"},
                                             {"STANDIN_DSI_SPACE", "SCHEMA_NAME", "TABLE_NAME"},
                                             {"STANDIN_SCOPE", "SCHEMA_NAME", "TABLE_NAME"},
                                             {"STANDIN_TEMPORARY_SPACE", "SCHEMA_NAME", "TABLE_NAME"}};

}  // namespace

// Each lookup selects code, schema and name, the three columns FindAll reads. Its two placeholders
// take the database code and the name, and FindAll may append a test on the schema column that
// follows.
const Kind kTable{"TABLE",
                  "TABLE",
                  "SELECT TABLE_CODE, SCHEMA_NAME, TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE "
                  "WHERE TABLE_TYPE <> 'VW' AND DB_CODE = ? AND TABLE_NAME = ?",
                  "SCHEMA_NAME",
                  kTableRows,
                  kTableStorage,
                  true};
// Differs from the table kind only in the TABLE_TYPE test and in its name-keyed row, which lives
// in the cross-view table under VIEW_NAME.
const Kind kView{"VIEW",
                 "VIEW",
                 "SELECT TABLE_CODE, SCHEMA_NAME, TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE "
                 "WHERE TABLE_TYPE = 'VW' AND DB_CODE = ? AND TABLE_NAME = ?",
                 "SCHEMA_NAME",
                 kTableRows,
                 {{kCrossViewTable, "SCHEMA_NAME", "VIEW_NAME"}},
                 true};
// Procedures, functions, triggers and sequences carry nullptr where tables give a SQLite word, so
// DropInSqlite returns at once for them and a drop only removes their catalogue rows.
const Kind kProcedure{"PROCEDURE",
                      nullptr,
                      "SELECT PROCEDURE_CODE, SCHEMA_NAME, PROCEDURE_NAME FROM RDBII_SYSTEM.RDBII_PROC "
                      "WHERE PROCEDURE_TYPE <> 2 AND DB_CODE = ? AND PROCEDURE_NAME = ?",
                      "SCHEMA_NAME",
                      kRoutineRows,
                      {},
                      false};
const Kind kFunction{"FUNCTION",
                     nullptr,
                     "SELECT PROCEDURE_CODE, SCHEMA_NAME, PROCEDURE_NAME FROM RDBII_SYSTEM.RDBII_PROC "
                     "WHERE PROCEDURE_TYPE = 2 AND DB_CODE = ? AND PROCEDURE_NAME = ?",
                     "SCHEMA_NAME",
                     kRoutineRows,
                     {},
                     false};
const Kind kTrigger{"TRIGGER",
                    nullptr,
                    "SELECT TRIG_CODE, TRIG_SCHEMA_NAME, TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER "
                    "WHERE TRIG_DB_CODE = ? AND TRIG_NAME = ?",
                    "TRIG_SCHEMA_NAME",
                    {{"RDBII_TRIGGER", "TRIG_CODE"},
                     {"RDBII_TRIG_COLUMNS", "TRIG_CODE"},
                     {"RDBII_TABLE_USAGE", "OBJECT_CODE"},
                     {"RDBII_COMMENT", "TABLE_CODE"},
                     {"RDBII_PRIVILEGES", "TABLE_CODE"},
                     {"RDBII_ROLE_PRIV", "OBJECT_CODE"}},
                    {},
                    false};
const Kind kSequence{"SEQUENCE",
                     nullptr,
                     "SELECT SEQUENCE_CODE, SCHEMA_NAME, SEQUENCE_NAME FROM RDBII_SYSTEM.RDBII_SEQUENCE "
                     "WHERE DB_CODE = ? AND SEQUENCE_NAME = ?",
                     "SCHEMA_NAME",
                     {{"RDBII_SEQUENCE", "SEQUENCE_CODE"},
                      {"RDBII_OBJECT_SEQ", "SEQ_CODE"},
                      {"RDBII_COMMENT", "TABLE_CODE"},
                      {"RDBII_PRIVILEGES", "TABLE_CODE"},
                      {"RDBII_ROLE_PRIV", "OBJECT_CODE"}},
                     {},
                     false};
// Matched after DROP by the word DSO. The lookup joins the schema table to get the schema's name,
// so its schema column is qualified with the S alias.
const Kind kIndex{"DSO",
                  "INDEX",
                  "SELECT I.INDEX_DSO_CODE, S.SCHEMA_NAME, I.INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX I, "
                  "RDBII_SYSTEM.RDBII_SCHEMA S WHERE S.SCHEMA_CODE = I.SCHEMA_CODE AND I.DB_CODE = ? "
                  "AND I.INDEX_DSO_NAME = ?",
                  "S.SCHEMA_NAME",
                  {{"RDBII_INDEX", "INDEX_DSO_CODE"},
                   {"RDBII_COLUMN_USAGE", "OBJECT_CODE"},
                   {"RDBII_INDEX_KEY", "INDEX_DSO_CODE"},
                   {"RDBII_COMMENT", "INDEX_DSO_CODE"}},
                  {{"RDBII_DSI_STATUS", "SCHEMA_NAME", "DSO_NAME"},
                   {"STANDIN_DSO", "SCHEMA_NAME", "DSO_NAME"},
                   {"STANDIN_DSI", "SCHEMA_NAME", "DSO_NAME"},
                   {"STANDIN_DSI_SPACE", "SCHEMA_NAME", "DSO_NAME"},
                   {"STANDIN_SCOPE", "SCHEMA_NAME", "DSO_NAME"}},
                  false};

}  // namespace upkeep

QString NameOf(const QString& token) {
  // An unquoted token is folded by FoldName. A quoted one loses its outer quotes and has each
  // doubled quote made single, so "a""b" becomes a"b.
  if (!token.startsWith('"')) return QString::fromStdString(FoldName(token.toStdString()));
  return token.mid(1, token.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
}

std::string NameText(const QString& token) {
  // Gives the same name as NameOf, as a std::string.
  return token.startsWith('"') ? NameOf(token).toStdString() : FoldName(token.toStdString());
}

namespace {

using platform::SqlError;

// Drop compares the word after DROP with each kind's word; the words all differ, so at most one
// kind matches.
const Kind* const kKinds[] = {&kTable, &kView, &kProcedure, &kFunction, &kTrigger, &kSequence, &kIndex};

// The SQLite name of a view: in the TEMP database when it reads another
// schema.
QString SqliteView(const QString& schema, const QString& view, const std::set<std::string>& tempViews) {
  const std::string temp = CrossViewName(schema.toStdString(), view.toStdString());
  // A view named in the set returned by TempViews is addressed as temp."<cross-view name>"; any
  // other is addressed as "<schema>"."<view>".
  return tempViews.count(temp) ? QStringLiteral("temp.") + Quoted(QString::fromStdString(temp)) : Dotted(schema, view);
}

// The first other table whose foreign key references `schema`.`table`
// (code `code`), as schema and name; a table referencing itself is none.
// Looked up by the referenced name's key, on a statement kept for the
// session's drops.
std::optional<std::pair<QString, QString>> ReferencingTable(TDescribeStatements& statements, const QString& schema,
                                                            const QString& table, long long code) {
  // The table's own code is excluded so a self-reference does not block it. The ordering makes the
  // reported table the first by schema and then name, so the message stays the same from run to
  // run.
  TKeptStatement& child =
      statements.Exec("SELECT T.SCHEMA_NAME, T.TABLE_NAME FROM " + Qualified("RDBII_REFERENTIAL_CONSTRAINT") +
                          " R JOIN " + Qualified("RDBII_TABLE") +
                          " T ON T.TABLE_CODE = R.TABLE_CODE WHERE R.REF_SCHEMA_NAME = ? AND R.REF_TABLE_NAME = ? "
                          "AND R.TABLE_CODE <> ? ORDER BY T.SCHEMA_NAME, T.TABLE_NAME LIMIT 1",
                      {schema, table, code});
  std::optional<std::pair<QString, QString>> found;
  if (child.Next()) found = std::pair{child.Text(0), child.Text(1)};
  // Finished once the one row is read, because callers run further statements through the same
  // statements object.
  statements.Finish();
  return found;
}

}  // namespace

CatalogueUpkeep::CatalogueUpkeep(QSqlDatabase& db, const std::string& user)
    : db_(db), user_(QString::fromStdString(user)) {
  // The database's code and name are read once here; FindAll's lookups and Describe need them for
  // every later statement.
  QSqlQuery q = Run(db_, "SELECT DB_CODE, DB_NAME FROM " + Qualified("RDBII_DATABASE"));
  // An empty RDBII_DATABASE leaves no code to search by, so construction fails with the server's
  // no-such-object message.
  if (!q.next()) throw SqlError(StandinMessage(kNoSuchObject + std::string("RDBII_DATABASE")));
  dbCode_ = q.value(0).toLongLong();
  dbName_ = q.value(1).toString().toStdString();
  q.finish();
  // The hook receives this object as its context and counts each rollback SQLite reports in both
  // counters, so the object must outlive the hook; the destructor unregisters it.
  sqlite3_rollback_hook(
      SqliteHandle(db_),
      [](void* self) {
        auto* upkeep = static_cast<CatalogueUpkeep*>(self);
        ++upkeep->rollbacks_;
        ++upkeep->everyRollback_;
      },
      this);
}

CatalogueUpkeep::~CatalogueUpkeep() {
  if (db_.isOpen()) sqlite3_rollback_hook(SqliteHandle(db_), nullptr, nullptr);
}

// Returns false for any statement this does not handle: not a DROP, an unknown kind, a malformed
// name, trailing words, or the catalogue's own schema. Once a DROP is accepted, it either
// completes or throws, with the savepoint undoing partial work.
bool CatalogueUpkeep::Drop(const std::vector<QString>& words) {
  TokenReader r(words);
  if (!r.Take("DROP")) return false;
  const std::optional<QString> word = r.Next();
  if (!word) return false;
  // The older servers' "DROP INDEX [<schema>.]<table>.<index>"; without a
  // schema the index is looked up as CREATE INDEX finds its table.
  if (word->compare(QLatin1String("INDEX"), Qt::CaseInsensitive) == 0) {
    const std::optional<FoundIndex> dropped = DroppedIndex(r);
    if (!dropped) return false;
    // An index has no dependents to cascade to, so it is dropped in SQLite without CASCADE and
    // then its catalogue rows go.
    Atomically([&] {
      DropInSqlite(kIndex, dropped->index, false);
      RemoveRows(kIndex, dropped->index);
    });
    return true;
  }
  const Kind* kind = nullptr;
  for (const Kind* k : kKinds)
    if (word->compare(QLatin1String(k->word), Qt::CaseInsensitive) == 0) kind = k;
  if (!kind) return false;
  const std::vector<QString> parts = DottedName(r, kMostObjectParts);
  // CASCADE may only follow the name directly; any other word left over makes the statement
  // undecided here.
  const bool cascade = r.Take("CASCADE");
  if (parts.empty() || !r.AtEnd()) return false;
  // A one-part name leaves the schema empty, and FindAll then searches the user's own schema.
  const QString schema = parts.size() == kMostObjectParts ? parts[0] : QString();
  // The catalogue's own objects are described nowhere: SQLite alone runs that.
  if (schema == QLatin1String(kCatalogueSchema)) return false;
  // The object is looked up before the savepoint opens, so a failed lookup never starts one.
  const Found object = Find(*kind, schema, parts.back());
  Atomically([&] {
    DropInSqlite(*kind, object, cascade);
    // Other tables' foreign keys on the dropped table go after SQLite's drop and before the
    // table's own rows.
    if (kind == &kTable && cascade) RemoveReferencingKeys(object);
    RemoveRows(*kind, object);
  });
  return true;
}

std::optional<CatalogueUpkeep::FoundIndex> CatalogueUpkeep::DroppedIndex(TokenReader& r) {
  const std::vector<QString> parts = DottedName(r, kMostIndexParts);
  if (parts.size() < 2 || !r.AtEnd()) return std::nullopt;
  const bool full = parts.size() == kMostIndexParts;
  const QString schema = full ? parts[0] : user_;
  const QString& table = parts[full ? 1 : 0];
  const Found object = Find(kIndex, schema, parts.back());
  // The index must belong to the named table; otherwise the error names schema.table.index as
  // given, with the index's found name.
  if (!Exists(db_,
              "SELECT 1 FROM " + Qualified("RDBII_INDEX") + " I, " + Qualified("RDBII_TABLE") +
                  " T WHERE I.INDEX_DSO_CODE = ? AND T.TABLE_CODE = I.TABLE_CODE AND T.TABLE_NAME = ?",
              {object.code, table}))
    throw SqlError(StandinMessage(kNoSuchObject + (schema + '.' + table + '.' + object.name).toStdString()));
  return FoundIndex{object, table};
}

// Gives the schema and table an index statement concerns: for DROP INDEX the index's schema and
// the named table, and for a CREATE DSO that builds an index, the DSO's table. Any other statement
// gives nothing.
std::optional<std::pair<QString, QString>> CatalogueUpkeep::IndexStatementTable(const std::string& sql,
                                                                                const std::vector<Token>& tokens,
                                                                                const std::vector<QString>& words) {
  TokenReader r(words);
  if (r.Take({"DROP", "INDEX"})) {
    const std::optional<FoundIndex> dropped = DroppedIndex(r);
    if (!dropped) return std::nullopt;
    return std::pair{dropped->index.schema, dropped->table};
  }
  const std::optional<TStorageStatement> statement = ParseStorageStatement(sql, tokens);
  const auto* index = statement ? std::get_if<TCreateDso>(&*statement) : nullptr;
  if (!index || !index->index) return std::nullopt;
  const Found table = DsoTable(*index);
  return std::pair{table.schema, table.name};
}

void CatalogueUpkeep::Savepoint(const char* verb) {
  // Reset however it ends: a RELEASE refused (another's read outlasted the
  // wait) would otherwise commit again when reset later, in whatever
  // transaction then stands.
  const auto reset = qScopeGuard([this] { savepoints_.Finish(); });
  // For example, the verb "RELEASE " runs RELEASE STANDIN_UPKEEP.
  savepoints_.Exec(verb + std::string(kSavepoint));
}

void CatalogueUpkeep::Atomically(const std::function<void()>& change) {
  sqlite3* handle = SqliteHandle(db_);
  // Autocommit on means no transaction is open, so the savepoint opens and ends the whole
  // transaction itself.
  const bool ownTransaction = sqlite3_get_autocommit(handle) != 0;
  // Opened before any change, so every statement the change runs can be undone as one.
  Savepoint("SAVEPOINT ");
  try {
    // Without the program's transaction the savepoint's is the
    // statement's: it waits for the catalogue's write lock before reading
    // it, holding nothing another's commit needs (a read raised to a write
    // could only fail at once).
    if (ownTransaction)
      if (const std::optional<std::string> failure = TakeCatalogue(handle)) throw SqlError(*failure);
    change();
  } catch (const SqlError& e) {
    // After some failures (a full disk among them) SQLite has ended the
    // whole transaction itself: no savepoint is left to go back to.
    if (!sqlite3_get_autocommit(SqliteHandle(db_))) {
      // Rolling back to the savepoint undoes the change but keeps an enclosing transaction; the
      // RELEASE then removes the savepoint from the stack.
      try {
        Savepoint("ROLLBACK TO ");
        Savepoint("RELEASE ");
      } catch (const SqlError& rollback) {
        // Both failures reach the caller in one message: the change's failure worded as the
        // server's, then " / ", then the rollback's.
        throw SqlError(ServerError(e.what()).what() + std::string(kThenLabel) + rollback.what());
      }
    }
    // Only SqlError is handled here; the failure is rethrown worded as the server's once the
    // savepoint is gone.
    throw ServerError(e.what());
  }
  try {
    // Releasing commits the change when the savepoint opened the transaction; otherwise it folds
    // the change into the enclosing transaction.
    Savepoint("RELEASE ");
  } catch (const SqlError& e) {
    throw ServerError(e.what());
  }
}

void CatalogueUpkeep::Executed(const std::string& sql, const std::optional<TMadeObject>& made) {
  // No view query is passed; the column defaults come from the executed SQL text.
  Describe(made, {}, WrittenDefaults(sql));
}

CatalogueUpkeep::Found CatalogueUpkeep::Describe(const std::optional<TMadeObject>& made, const std::string& viewQuery,
                                                 const TColumnDefaults& defaults, const TViewReads* reads) {
  // The catalogue's own objects are described nowhere.
  if (!made || made->object.schema.empty() || made->object.schema == kCatalogueSchema) return {0, {}, {}};
  const long long code =
      DescribeMadeObject(describing_, dbCode_, dbName_, *made, QString::fromStdString(viewQuery), user_.toStdString(),
                         {}, defaults, reads);
  return {code, QString::fromStdString(made->object.schema), QString::fromStdString(made->object.name)};
}

std::vector<std::string> CatalogueUpkeep::RuleChanges(TDescribeStatements* catalogue) {
  // Forwards to ConstraintRuleChanges with 0 as its second argument and the describing statements
  // this object keeps.
  return ConstraintRuleChanges(describing_, 0, catalogue);
}

std::vector<std::string> CatalogueUpkeep::TableRuleChanges(
    const std::vector<std::pair<std::string, std::string>>& tables, TDescribeStatements* catalogue) {
  // Forwards to the free function of the same name, qualified with its namespace so this member
  // does not call itself.
  return symfoware::TableRuleChanges(describing_, tables, catalogue);
}

CatalogueUpkeep::Found CatalogueUpkeep::Find(const Kind& kind, const QString& schema, const QString& name) {
  // OnlyOne receives every match along with the schema and name asked for.
  return OnlyOne(FindAll(kind, schema, name), schema, name);
}

std::vector<CatalogueUpkeep::Found> CatalogueUpkeep::FindAll(const Kind& kind, const QString& schema,
                                                             const QString& name) {
  std::string lookup = kind.lookup;
  std::vector<QVariant> values{dbCode_, name};
  // A name without a schema is the user's own schema's; a DSO's name is the
  // database's own, one of any schema.
  if (!schema.isEmpty() || &kind != &kIndex) {
    lookup += std::string(" AND ") + kind.schemaColumn + " = ?";
    values.push_back(schema.isEmpty() ? user_ : schema);
  }
  std::vector<Found> found;
  // Rows are gathered whole before Finish, because the kept statement cannot be read after it is
  // finished.
  for (TKeptStatement& q = dropping_.Exec(lookup, values); q.Next();) found.push_back({q.Int(0), q.Text(1), q.Text(2)});
  dropping_.Finish();
  return found;
}

void CatalogueUpkeep::DropInSqlite(const Kind& kind, const Found& object, bool cascade) {
  // Kinds without a SQLite word exist only in the catalogue.
  if (!kind.sqliteWord) return;
  // Without CASCADE a parent table stays while another table's foreign key
  // references it; CASCADE takes those keys (RemoveReferencingKeys).
  if (&kind == &kTable && !cascade)
    if (const std::optional<std::pair<QString, QString>> child =
            ReferencingTable(dropping_, object.schema, object.name, object.code))
      throw SqlError(StandinMessage(kReferencedByConstraint + (child->first + '.' + child->second).toStdString()));
  // The TEMP views, read once and only when a view is dropped: their list
  // is read whole, and TEMP holds each written table's checks besides (a
  // DROP TABLE takes no view with it).
  std::optional<std::set<std::string>> tempViews;
  // TempViews is read at most once per drop, and only when a view name is actually needed.
  const auto sqliteView = [&](const QString& schema, const QString& view) {
    if (!tempViews) tempViews = TempViews(SqliteHandle(db_));
    return SqliteView(schema, view, *tempViews);
  };
  const QString name = &kind == &kView ? sqliteView(object.schema, object.name) : Dotted(object.schema, object.name);
  RunDdl(db_, QStringLiteral("DROP ") + kind.sqliteWord + ' ' + name);
  // Only kinds marked with dependents go on to look for views the drop broke.
  if (!kind.hasDependents) return;
  const std::vector<Found> broken = BrokenViews(object, sqliteView);
  if (broken.empty()) return;
  // Throwing here, inside Atomically, rolls back to the savepoint, so the DROP just run is undone
  // as well.
  if (!cascade)
    throw SqlError(StandinMessage(kUsedByView + (broken.front().schema + '.' + broken.front().name).toStdString()));
  // Broken views are dropped in the order BrokenViews found them, each losing its catalogue rows
  // right after its SQLite drop.
  for (const Found& dependent : broken) {
    RunDdl(db_, QStringLiteral("DROP VIEW ") + sqliteView(dependent.schema, dependent.name));
    RemoveRows(kView, dependent);
  }
}

// Searches outward from the dropped object through the views that read it, keeping only the views
// that no longer compile.
std::vector<CatalogueUpkeep::Found> CatalogueUpkeep::BrokenViews(
    const Found& dropped, const std::function<QString(const QString&, const QString&)>& sqliteView) {
  // The views recorded as reading an object, or whose reads are not known.
  const std::string readers =
      "SELECT T.TABLE_CODE, T.SCHEMA_NAME, T.TABLE_NAME FROM " + Qualified("RDBII_TABLE") +
      " T WHERE T.TABLE_TYPE = 'VW' AND T.TABLE_CODE IN (SELECT OBJECT_CODE FROM " + Qualified("RDBII_TABLE_USAGE") +
      " WHERE TABLE_CODE = ? UNION SELECT VIEW_CODE FROM " + Qualified(kViewReadTable) +
      " WHERE TABLE_CODE = ? OR TABLE_CODE IS NULL) ORDER BY T.TABLE_CODE";
  // For example, dropping table T (code 5) read by view V1 (code 7), which is read by V2 (code 9):
  // gone {5} finds V1, which fails to compile, so gone becomes {7}; that finds V2, which also
  // fails, so broken is {V1, V2}.
  std::vector<Found> broken;
  // Starting with the dropped code means a view is probed at most once, even when the search loops
  // back. Views whose reads are unknown match every code, but they are still tried only once.
  std::set<long long> tried{dropped.code};
  std::vector<long long> gone{dropped.code};
  // A view that still compiles breaks none that read it.
  while (!gone.empty()) {
    const long long code = gone.back();
    gone.pop_back();
    std::vector<Found> found;
    // Each code is bound twice: once for the usage rows and once for the view-read rows.
    for (TKeptStatement& q = dropping_.Exec(readers, {code, code}); q.Next();)
      if (tried.insert(q.Int(0)).second) found.push_back({q.Int(0), q.Text(1), q.Text(2)});
    dropping_.Finish();
    for (const Found& view : found) {
      const QByteArray probe = ("SELECT * FROM " + sqliteView(view.schema, view.name)).toUtf8();
      sqlite3_stmt* stmt = nullptr;
      // Only prepared, never stepped; failing to compile is what marks a view broken.
      const bool compiles = sqlite3_prepare_v2(SqliteHandle(db_), probe.constData(), -1, &stmt, nullptr) == SQLITE_OK;
      sqlite3_finalize(stmt);
      if (compiles) continue;
      broken.push_back(view);
      gone.push_back(view.code);
    }
  }
  return broken;
}

void CatalogueUpkeep::RemoveRows(const Kind& kind, const Found& object) {
  // Table and view drops take their owned indexes' and triggers' rows first; those two kinds have
  // no dependents, so this recursion stops after one level.
  if (kind.hasDependents) RemoveIndexesAndTriggersOf(object.code);
  for (const CodeColumn& rows : kind.rows)
    dropping_.Exec("DELETE FROM " + Qualified(rows.table) + " WHERE " + rows.column + " = ?", {object.code});
  for (const NameColumns& rows : kind.namedRows)
    dropping_.Exec("DELETE FROM " + Qualified(rows.table) + " WHERE " + rows.schemaColumn + " = ? AND " +
                       rows.nameColumn + " = ?",
                   {object.schema, object.name});
  // Finished once, after the last DELETE, because every delete ran through the same kept
  // statements.
  dropping_.Finish();
}

// Removes the foreign keys of other tables that reference this table; the table's own keys go with
// its code rows in RemoveRows.
void CatalogueUpkeep::RemoveReferencingKeys(const Found& table) {
  QSqlQuery q = Run(db_,
                    "SELECT DISTINCT CONSTRAINT_CODE FROM " + Qualified("RDBII_REFERENTIAL_CONSTRAINT") +
                        " WHERE REF_SCHEMA_NAME = ? AND REF_TABLE_NAME = ? AND TABLE_CODE <> ?",
                    {table.schema, table.name, table.code});
  // All codes are read and the query is finished before any DELETE runs, so no delete happens
  // while a read of the same table is still open.
  std::vector<long long> codes;
  while (q.next()) codes.push_back(q.value(0).toLongLong());
  q.finish();
  // The connections' triggers follow the catalogue before the next statement.
  for (const long long code : codes)
    for (const auto& [rows, column] : {std::pair{"RDBII_CONSTRAINT", "CONSTRAINT_CODE"},
                                       std::pair{"RDBII_REFERENTIAL_CONSTRAINT", "CONSTRAINT_CODE"},
                                       std::pair{"RDBII_COLUMN_USAGE", "OBJECT_CODE"}})
      Run(db_, "DELETE FROM " + Qualified(rows) + " WHERE " + column + " = ?", {code});
}

// SQLite drops a table's indexes with it; the catalogue forgets them here,
// and the triggers that fired on the table.
void CatalogueUpkeep::RemoveIndexesAndTriggersOf(long long tableCode) {
  // Pairs a kind with a lookup keyed by the owning table's code; each row gives code, schema and
  // name, which is what RemoveRows needs.
  struct Owned {
    const Kind& kind;
    std::string lookup;
  };
  const Owned owned[] = {
      {kIndex, "SELECT I.INDEX_DSO_CODE, S.SCHEMA_NAME, I.INDEX_DSO_NAME FROM " + Qualified("RDBII_INDEX") + " I, " +
                   Qualified("RDBII_SCHEMA") + " S WHERE S.SCHEMA_CODE = I.SCHEMA_CODE AND I.TABLE_CODE = ?"},
      {kTrigger, "SELECT TRIG_CODE, TRIG_SCHEMA_NAME, TRIG_NAME FROM " + Qualified("RDBII_TRIGGER") +
                     " WHERE EVENT_OBJ_TBL_CODE = ?"},
  };
  for (const Owned& o : owned) {
    std::vector<Found> found;
    for (TKeptStatement& q = dropping_.Exec(o.lookup, {tableCode}); q.Next();)
      found.push_back({q.Int(0), q.Text(1), q.Text(2)});
    // Finished before RemoveRows runs, because RemoveRows executes its deletes through the same
    // dropping_ statements.
    dropping_.Finish();
    for (const Found& f : found) RemoveRows(o.kind, f);
  }
}

}  // namespace symfoware
