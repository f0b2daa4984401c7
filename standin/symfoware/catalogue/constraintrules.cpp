#include "standin/symfoware/catalogue/constraintrules.h"

#include <sqlite3.h>

#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/cataloguetext.h"
#include "standin/symfoware/catalogue/heldobjects.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

const char kAddedCheckTable[] = "STANDIN_ADDED_CHECK";

namespace {
namespace rules {

using platform::SqlError;

// Every trigger of a constraint is named "STANDIN_RULE.<code>.<event>": the
// dot keeps them apart from the names of TEMP views.
const char kRulePrefix[] = "STANDIN_RULE.";
// The triggers whose names start with ?1: every rule's, or one constraint's.
// Not a GLOB or LIKE: SQLite compiles a statement that matches one against
// a bound pattern again each time the pattern is bound.
const char kHeldRules[] =
    "SELECT name, sql FROM temp.sqlite_master WHERE type = 'trigger' AND substr(name, 1, length(?1)) = ?1";
const char kTempCreate[] = "CREATE TEMP TRIGGER ";
// SQLite keeps a TEMP trigger's text without its TEMP.
const char kStoredCreate[] = "CREATE TRIGGER ";
const char kActionFunction[] = "STANDIN_REFERENCE_ACTION";
// The function's arguments before the key values: the constraint and the event.
constexpr int kActionHead = 2;
const char kDeleteEvent[] = "DELETE";
const char kUpdateEvent[] = "UPDATE";
const char kCascade[] = "CASCADE";
const char kSetNull[] = "SET NULL";
const char kSetDefault[] = "SET DEFAULT";
// SQLite's own words of a broken CHECK, which the stand-in words as the
// server does.
const char kCheckText[] = "CHECK constraint failed: ";
// After kForeignKeyFailed: the key, the table whose row it refused and the
// table it references, each with its columns.
const char kForeignKeyNamed[] = ": 制約 ";
const char kUnnamedForeignKey[] = "FOREIGN KEY";
const char kForeignKeyTable[] = " 表 ";
const char kReferencedTable[] = " 参照表 ";
const char kNoForeignKey[] = "JYP9064E 参照制約が存在しません: ";
const char kBadActionCall[] = "JYP9065E 参照動作の呼び出しに誤りがあります: ";
const char kChildAlias[] = "STANDIN_CHILD";
const char kParentAlias[] = "STANDIN_PARENT";

const char kForeignKeysSql[] =
    "SELECT R.CONSTRAINT_CODE, T.SCHEMA_NAME, T.TABLE_NAME, C.COLUMN_NAME, R.REF_SCHEMA_NAME, R.REF_TABLE_NAME, "
    "R.REF_COLUMN_NAME, IFNULL(R.UPDATE_RULE, ''), IFNULL(R.DELETE_RULE, ''), IFNULL(R.CONSTRAINT_NAME, '') "
    "FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R "
    "JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = R.TABLE_CODE "
    "JOIN RDBII_SYSTEM.RDBII_COLUMN_USAGE U ON U.TABLE_CODE = R.TABLE_CODE AND U.OBJECT_CODE = R.CONSTRAINT_CODE "
    "AND U.LIST_TYPE = 'F' AND U.ORDINAL_POSITION = R.ORDINAL_POSITION "
    "JOIN RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = U.TABLE_CODE AND C.COLUMN_CODE = U.COLUMN_CODE "
    "WHERE %1 ORDER BY R.CONSTRAINT_CODE, R.ORDINAL_POSITION";
// The condition run is the stand-in's own, kept beside the catalogue's
// text as written, which only the refusal's words show.
const char kAddedChecksSql[] =
    "SELECT K.CONSTRAINT_CODE, T.SCHEMA_NAME, T.TABLE_NAME, T.TABLE_CODE, IFNULL(K.CONSTRAINT_NAME, ''), "
    "IFNULL(A.RUN_CONDITION, ''), IFNULL(K.CHECK_CONDITION, '') FROM RDBII_SYSTEM.STANDIN_ADDED_CHECK A "
    "JOIN RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT K ON K.CONSTRAINT_CODE = A.CONSTRAINT_CODE "
    "JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = A.TABLE_CODE "
    "WHERE %1 ORDER BY K.CONSTRAINT_CODE";
// What a query of every constraint (?1 being 0) or of one reads, in
// place of the %1 above: the one constraint is found by its key.
const char kEveryConstraint[] = "?1 = 0";
const char kOneReferential[] = "R.CONSTRAINT_CODE = ?1";
const char kOneAddedCheck[] = "A.CONSTRAINT_CODE = ?1";
// The constraints whose rules a table of that schema (?1) and name (?2)
// takes part in. The keys are read in turn, each table found by its code:
// their number is small beside the catalogue's tables. UNION ALL: the
// caller keeps each code once, and a UNION would make and drop a table of
// its own at each run, after every DDL statement.
const char kTableConstraintsSql[] =
    "SELECT R.CONSTRAINT_CODE FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R "
    "CROSS JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = R.TABLE_CODE "
    "WHERE (T.SCHEMA_NAME = ?1 COLLATE NOCASE AND T.TABLE_NAME = ?2 COLLATE NOCASE) "
    "OR (R.REF_SCHEMA_NAME = ?1 COLLATE NOCASE AND R.REF_TABLE_NAME = ?2 COLLATE NOCASE) "
    "UNION ALL SELECT A.CONSTRAINT_CODE FROM RDBII_SYSTEM.STANDIN_ADDED_CHECK A "
    "CROSS JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = A.TABLE_CODE "
    "WHERE T.SCHEMA_NAME = ?1 COLLATE NOCASE AND T.TABLE_NAME = ?2 COLLATE NOCASE";

// Resets every statement of `kept` as it goes.
struct Finished {
  TDescribeStatements& kept;
  ~Finished() { kept.Finish(); }
};

std::string OfConstraints(const char* sql, const char* one, long long onlyCode) {
  return QString::fromLatin1(sql).arg(QLatin1String(onlyCode == 0 ? kEveryConstraint : one)).toStdString();
}

const char kTableColumnsSql[] = "SELECT COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE = ?1";
const char kColumnDefaultSql[] = "SELECT dflt_value FROM main.pragma_table_xinfo(?2, ?1) WHERE name = ?3";

// A prepared statement whose failure to prepare is SQLite's error.
class Query : public SqliteStatement {
 public:
  Query(sqlite3* db, const std::string& sql) : SqliteStatement(db, sql) {
    if (!Ok()) throw SqlError(Error());
  }
};

// The rows of one of the rules' queries, run on its own statement: a
// function SQLite calls, or a check made once, has no session's at hand.
class FreshRows {
 public:
  FreshRows(sqlite3* db, const std::string& sql, long long value) : q_(db, sql) { q_.Bind(1, value); }
  bool Next() { return q_.Next(); }
  long long Int(int column) const { return q_.Int(column); }
  std::string Text(int column) const { return q_.Text(column); }

 private:
  Query q_;
};

// The same through the statements a session keeps: followed after each
// DDL statement, the rules are not prepared again each time.
class KeptRows {
 public:
  KeptRows(TDescribeStatements& kept, const std::string& sql, const QVariant& value) : q_(kept.Exec(sql, {value})) {}
  bool Next() { return q_.Next(); }
  long long Int(int column) const { return q_.Int(column); }
  std::string Text(int column) const { return q_.Text(column).toStdString(); }

 private:
  TKeptStatement& q_;
};

std::string Dotted(const std::string& schema, const std::string& table) { return QuotedName(schema) + '.' + QuotedName(table); }

struct ForeignKey {
  long long code = 0;
  std::string name;  // empty for a key made without one
  std::string schema, table;
  std::vector<std::string> columns;
  std::string refSchema, refTable;
  std::vector<std::string> refColumns;
  std::string updateRule, deleteRule;
};

template <class Rows, class Source>
std::vector<ForeignKey> ForeignKeys(Source& source, long long onlyCode) {
  Rows q(source, OfConstraints(kForeignKeysSql, kOneReferential, onlyCode), onlyCode);
  std::vector<ForeignKey> keys;
  while (q.Next()) {
    if (keys.empty() || keys.back().code != q.Int(0))
      keys.push_back({q.Int(0), q.Text(9), q.Text(1), q.Text(2), {}, q.Text(4), q.Text(5), {}, q.Text(7), q.Text(8)});
    keys.back().columns.push_back(q.Text(3));
    keys.back().refColumns.push_back(q.Text(6));
  }
  return keys;
}

template <class Rows, class Source>
std::vector<AddedCheck> AddedChecks(Source& source, long long onlyCode) {
  std::vector<AddedCheck> checks;
  std::vector<long long> tableCodes;
  {
    Rows q(source, OfConstraints(kAddedChecksSql, kOneAddedCheck, onlyCode), onlyCode);
    while (q.Next()) {
      checks.push_back({q.Int(0), q.Text(1), q.Text(2), q.Text(4), q.Text(5), q.Text(6), {}});
      tableCodes.push_back(q.Int(3));
    }
  }
  for (size_t i = 0; i < checks.size(); ++i) {
    Rows columns(source, kTableColumnsSql, tableCodes[i]);
    while (columns.Next()) checks[i].columns.insert(columns.Text(0));
  }
  return checks;
}

// "<a>.<x> = <b>.<y> AND ..." over two column lists.
std::string Matching(const std::string& left, const std::vector<std::string>& leftColumns, const std::string& right,
                     const std::vector<std::string>& rightColumns) {
  std::string out;
  for (size_t i = 0; i < leftColumns.size(); ++i)
    out += (i ? " AND " : "") + left + '.' + QuotedName(leftColumns[i]) + " = " + right + '.' + QuotedName(rightColumns[i]);
  return out;
}

std::string NameList(const std::string& of, const std::vector<std::string>& columns) {
  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) out += (i ? ", " : "") + (of.empty() ? "" : of + '.') + QuotedName(columns[i]);
  return out;
}

// A child row (of `row`: NEW, or the child's alias) whose columns are all
// set and that no parent row matches.
std::string ChildMissesParent(const ForeignKey& k, const std::string& row) {
  std::string out;
  for (const std::string& column : k.columns) out += row + '.' + QuotedName(column) + " IS NOT NULL AND ";
  return out + "NOT EXISTS (SELECT 1 FROM " + Dotted(k.refSchema, k.refTable) + " AS " + kParentAlias + " WHERE " +
         Matching(kParentAlias, k.refColumns, row, k.columns) + ")";
}

// Some child row matches the parent's OLD key.
std::string ChildMatchesOld(const ForeignKey& k) {
  return "EXISTS (SELECT 1 FROM " + Dotted(k.schema, k.table) + " AS " + kChildAlias + " WHERE " +
         Matching(kChildAlias, k.columns, "OLD", k.refColumns) + ")";
}

// The server's refusal naming the key and both tables, so that a user of
// a schema with many keys can tell which one refused the row.
std::string ForeignKeyFailure(const ForeignKey& k) {
  const auto table = [](const std::string& schema, const std::string& name, const std::vector<std::string>& columns) {
    std::string text = schema + '.' + name + '(';
    for (size_t i = 0; i < columns.size(); ++i) text += (i ? ", " : "") + columns[i];
    return text + ')';
  };
  return std::string(kForeignKeyFailed) + kForeignKeyNamed + (k.name.empty() ? kUnnamedForeignKey : k.name) +
         kForeignKeyTable + table(k.schema, k.table, k.columns) + kReferencedTable +
         table(k.refSchema, k.refTable, k.refColumns);
}

bool Acts(const std::string& rule) { return rule == kCascade || rule == kSetNull || rule == kSetDefault; }

std::string RuleName(long long code, const char* event) {
  return std::string(kRulePrefix) + std::to_string(code) + '.' + event;
}

// Each trigger's text after CREATE [TEMP] TRIGGER, by its name.
using Triggers = std::map<std::string, std::string>;

void AddTrigger(Triggers& out, const std::string& name, const std::string& rest) {
  out[name] = QuotedName(name) + ' ' + rest;
}

void ForeignKeyTriggers(const ForeignKey& k, Triggers& out) {
  const std::string refuse = " BEGIN SELECT RAISE(ABORT, " + TextLiteral(ForeignKeyFailure(k)) + "); END";
  const std::string child = Dotted(k.schema, k.table), parent = Dotted(k.refSchema, k.refTable);
  AddTrigger(out, RuleName(k.code, "CHILD_INSERT"),
             "AFTER INSERT ON " + child + " FOR EACH ROW WHEN " + ChildMissesParent(k, "NEW") + refuse);
  AddTrigger(out, RuleName(k.code, "CHILD_UPDATE"),
             "AFTER UPDATE OF " + NameList("", k.columns) + " ON " + child + " FOR EACH ROW WHEN " +
                 ChildMissesParent(k, "NEW") + refuse);
  const auto action = [&](const char* event, bool update) {
    std::string call = std::string(" BEGIN SELECT ") + kActionFunction + '(' + std::to_string(k.code) + ", " +
                       TextLiteral(event) + ", " + NameList("OLD", k.refColumns);
    if (update) call += ", " + NameList("NEW", k.refColumns);
    return call + "); END";
  };
  AddTrigger(out, RuleName(k.code, "PARENT_DELETE"),
             "AFTER DELETE ON " + parent + " FOR EACH ROW WHEN " + ChildMatchesOld(k) +
                 (Acts(k.deleteRule) ? action(kDeleteEvent, false) : refuse));
  std::string changed;
  for (const std::string& column : k.refColumns)
    changed += (changed.empty() ? "" : " OR ") + std::string("OLD.") + QuotedName(column) + " IS NOT NEW." + QuotedName(column);
  AddTrigger(out, RuleName(k.code, "PARENT_UPDATE"),
             "AFTER UPDATE OF " + NameList("", k.refColumns) + " ON " + parent + " FOR EACH ROW WHEN (" + changed +
                 ") AND " + ChildMatchesOld(k) + (Acts(k.updateRule) ? action(kUpdateEvent, true) : refuse));
}

// The condition with each name of a column of the table read from `row`
// ("NEW.", or "" for the table's own): names in quotes, strings and
// function names are respected, and a column named with its table's name
// before it loses that name.
std::string ConditionOn(const AddedCheck& c, const std::string& row) {
  const std::vector<Token> t = Tokens(c.condition);
  const auto isName = [&](size_t i) {
    return i < t.size() && (t[i].kind == Token::Quoted || (t[i].kind == Token::Word && t[i].text[0] != '\''));
  };
  const auto isDot = [&](size_t i) { return i < t.size() && t[i].kind == Token::Punct && t[i].text == "."; };
  const auto nameAt = [&](size_t i) { return t[i].kind == Token::Quoted ? t[i].text : FoldName(t[i].text); };
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!isName(i) || (i > 0 && isDot(i - 1))) continue;
    // "<schema>.<table>.<column>", "<table>.<column>" or "<column>".
    size_t last = i;
    while (isDot(last + 1) && isName(last + 2)) last += 2;
    const size_t parts = (last - i) / 2 + 1;
    const bool call = last + 1 < t.size() && t[last + 1].kind == Token::Punct && t[last + 1].text == "(";
    const bool ownTable = parts == 1 || (parts == 2 && nameAt(i) == c.table) ||
                          (parts == 3 && nameAt(i) == c.schema && nameAt(i + 2) == c.table);
    if (call || !ownTable || !c.columns.count(nameAt(last))) {
      i = last;
      continue;
    }
    out += c.condition.substr(copied, t[i].begin - copied) + row + QuotedName(nameAt(last));
    copied = t[last].end;
    i = last;
  }
  return out + c.condition.substr(copied);
}

// Whether a row read from `row` breaks the condition: the line break after
// the condition ends a line comment it ends with.
std::string Broken(const AddedCheck& c, const std::string& row) {
  return "NOT (" + ConditionOn(c, row) + kConditionEnd + ")";
}

std::string CheckFailure(const AddedCheck& c) { return kCheckText + (c.name.empty() ? c.written : c.name); }

// A condition planted where the stand-in keeps it that is no plain
// expression holds the table's rows still: each write to that table alone
// is refused, naming it, and nothing of its text runs.
std::optional<std::string> PlantedFault(sqlite3* db, const AddedCheck& c) {
  return ConditionFault(db, c.condition, c.schema + '.' + c.table + (c.name.empty() ? "" : ' ' + c.name));
}

void CheckTriggers(sqlite3* db, const AddedCheck& c, Triggers& out) {
  const std::string table = Dotted(c.schema, c.table);
  const std::optional<std::string> fault = PlantedFault(db, c);
  const std::string rest =
      " ON " + table + " FOR EACH ROW WHEN " + (fault ? std::string("1") : Broken(c, "NEW.")) +
      " BEGIN SELECT RAISE(ABORT, " + TextLiteral(fault ? *fault : CheckFailure(c)) + "); END";
  AddTrigger(out, RuleName(c.code, "CHECK_INSERT"), "AFTER INSERT" + rest);
  AddTrigger(out, RuleName(c.code, "CHECK_UPDATE"), "AFTER UPDATE" + rest);
}

Triggers WantedTriggers(sqlite3* db, TDescribeStatements& kept, long long onlyCode) {
  const auto held = [&](const std::string& schema, const std::string& table) { return HoldsTable(db, schema, table); };
  Triggers wanted;
  for (const ForeignKey& k : ForeignKeys<KeptRows>(kept, onlyCode))
    if (held(k.schema, k.table) && held(k.refSchema, k.refTable)) ForeignKeyTriggers(k, wanted);
  for (const AddedCheck& c : AddedChecks<KeptRows>(kept, onlyCode))
    if (held(c.schema, c.table)) CheckTriggers(db, c, wanted);
  return wanted;
}

void Fail(sqlite3_context* ctx, const std::string& text) {
  sqlite3_result_error(ctx, text.c_str(), static_cast<int>(text.size()));
}

// STANDIN_REFERENCE_ACTION(<constraint>, 'DELETE' | 'UPDATE', <old key>...
// [, <new key>...]): once no parent row holds the old key, the child rows
// that held it are deleted or updated as the foreign key's rule says. It
// acts only on a foreign key of the catalogue, by the catalogue's names.
void ReferenceAction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(ctx);
  const TOwnStatements own(db);
  try {
    if (argc < kActionHead + 1) return Fail(ctx, StandinMessage(kBadActionCall + std::to_string(argc)));
    const long long code = sqlite3_value_int64(argv[0]);
    // Code 0 would read every foreign key.
    const std::vector<ForeignKey> found =
        sqlite3_value_type(argv[0]) == SQLITE_INTEGER && code != 0 ? ForeignKeys<FreshRows>(db, code)
                                                                   : std::vector<ForeignKey>();
    if (found.empty()) return Fail(ctx, StandinMessage(kNoForeignKey + std::to_string(code)));
    const ForeignKey& k = found.front();
    const unsigned char* eventText = sqlite3_value_text(argv[1]);
    const std::string event = eventText ? reinterpret_cast<const char*>(eventText) : "";
    const bool update = event == kUpdateEvent;
    const int keys = static_cast<int>(k.columns.size());
    if ((!update && event != kDeleteEvent) || argc != kActionHead + keys * (update ? 2 : 1))
      return Fail(ctx, StandinMessage(kBadActionCall + event));
    sqlite3_value** old = argv + kActionHead;
    sqlite3_value** now = old + keys;
    // The parent still holds the key: nothing of the children changes.
    std::string where;
    for (int i = 0; i < keys; ++i)
      where += (i ? " AND " : "") + QuotedName(k.refColumns[static_cast<size_t>(i)]) + " = ?" + std::to_string(i + 1);
    {
      Query parent(db, "SELECT 1 FROM " + Dotted(k.refSchema, k.refTable) + " WHERE " + where);
      for (int i = 0; i < keys; ++i) parent.Bind(i + 1, old[i]);
      if (parent.Next()) return sqlite3_result_null(ctx);
    }
    const std::string rule = update ? k.updateRule : k.deleteRule;
    if (!Acts(rule)) return sqlite3_result_null(ctx);
    where.clear();
    for (int i = 0; i < keys; ++i)
      where += (i ? " AND " : "") + QuotedName(k.columns[static_cast<size_t>(i)]) + " = ?" + std::to_string(i + 1);
    const std::string child = Dotted(k.schema, k.table);
    std::string sql;
    if (rule == kCascade && !update) {
      sql = "DELETE FROM " + child + " WHERE " + where;
    } else {
      std::string set;
      for (int i = 0; i < keys; ++i) {
        const std::string& column = k.columns[static_cast<size_t>(i)];
        std::string value = "NULL";
        if (rule == kCascade) {
          value = "?" + std::to_string(keys + i + 1);
        } else if (rule == kSetDefault) {
          Query fallback(db, kColumnDefaultSql);
          fallback.Bind(1, k.schema);
          fallback.Bind(2, k.table);
          fallback.Bind(3, column);
          if (fallback.Next() && !fallback.IsNull(0)) value = '(' + fallback.Text(0) + ')';
        }
        set += (i ? ", " : "") + QuotedName(column) + " = " + value;
      }
      sql = "UPDATE " + child + " SET " + set + " WHERE " + where;
    }
    Query change(db, sql);
    for (int i = 0; i < keys; ++i) change.Bind(i + 1, old[i]);
    if (rule == kCascade && update)
      for (int i = 0; i < keys; ++i) change.Bind(keys + i + 1, now[i]);
    change.Next();
    sqlite3_result_null(ctx);
  } catch (const SqlError& e) {
    // The child's own refusal, in SQLite's words, is the statement's.
    Fail(ctx, e.what());
  }
}

// SqlError in the server's words, `failure`, when `probe` finds a row; a
// probe SQLite cannot read is refused likewise.
void RefuseBroken(sqlite3* db, const std::string& probe, const std::string& failure) {
  bool broken = false;
  try {
    Query q(db, probe);
    broken = q.Next();
  } catch (const SqlError& e) {
    throw SqlError(StandinMessage(ServerErrorText(e.what())));
  }
  if (broken) throw SqlError(StandinMessage(ServerErrorText(failure)));
}

}  // namespace rules
}  // namespace

void RegisterConstraintActions(sqlite3* db) {
  // Called from the session's TEMP triggers alone, never from a definition
  // kept in a schema's file.
  sqlite3_create_function_v2(db, rules::kActionFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                             rules::ReferenceAction, nullptr, nullptr, nullptr);
}

std::vector<std::string> ConstraintRuleChanges(TDescribeStatements& kept, long long onlyCode,
                                               TDescribeStatements* catalogue) {
  TDescribeStatements& read = catalogue ? *catalogue : kept;
  // None of the kept statements is left running, whatever happens here.
  const rules::Finished reset{kept}, resetRead{read};
  const rules::Triggers wanted = rules::WantedTriggers(SqliteHandle(kept.Database()), read, onlyCode);
  rules::Triggers held;
  {
    const std::string ofCode =
        std::string(rules::kRulePrefix) + (onlyCode == 0 ? "" : std::to_string(onlyCode) + '.');
    rules::KeptRows q(kept, rules::kHeldRules, QString::fromStdString(ofCode));
    while (q.Next()) held[q.Text(0)] = q.Text(1);
  }
  std::vector<std::string> changes;
  for (const auto& [name, sql] : held) {
    const auto it = wanted.find(name);
    if (it == wanted.end() || rules::kStoredCreate + it->second != sql)
      changes.push_back("DROP TRIGGER temp." + QuotedName(name));
  }
  for (const auto& [name, rest] : wanted) {
    const auto it = held.find(name);
    if (it == held.end() || it->second != rules::kStoredCreate + rest) changes.push_back(rules::kTempCreate + rest);
  }
  return changes;
}

std::vector<std::string> TableRuleChanges(TDescribeStatements& kept,
                                          const std::vector<std::pair<std::string, std::string>>& tables,
                                          TDescribeStatements* catalogue) {
  TDescribeStatements& read = catalogue ? *catalogue : kept;
  std::set<long long> codes;
  {
    const rules::Finished reset{read};
    for (const auto& [schema, table] : tables) {
      TKeptStatement& q =
          read.Exec(rules::kTableConstraintsSql, {QString::fromStdString(schema), QString::fromStdString(table)});
      while (q.Next()) codes.insert(q.Int(0));
    }
  }
  std::vector<std::string> changes;
  for (const long long code : codes) {
    const std::vector<std::string> ofCode = ConstraintRuleChanges(kept, code, catalogue);
    changes.insert(changes.end(), ofCode.begin(), ofCode.end());
  }
  return changes;
}

void RefuseBrokenRows(QSqlDatabase& db, long long code) {
  sqlite3* handle = SqliteHandle(db);
  std::string probe, failure;
  for (const rules::ForeignKey& k : rules::ForeignKeys<rules::FreshRows>(handle, code)) {
    probe = "SELECT 1 FROM " + rules::Dotted(k.schema, k.table) + " AS " + rules::kChildAlias + " WHERE " +
            rules::ChildMissesParent(k, rules::kChildAlias) + " LIMIT 1";
    failure = rules::ForeignKeyFailure(k);
  }
  if (probe.empty()) return;
  rules::RefuseBroken(handle, probe, failure);
}

std::vector<std::string> AddedCheckRule(QSqlDatabase& db, const AddedCheck& check) {
  sqlite3* handle = SqliteHandle(db);
  if (const std::optional<std::string> fault = rules::PlantedFault(handle, check))
    throw platform::SqlError(StandinMessage(*fault));
  rules::RefuseBroken(handle,
                      "SELECT 1 FROM " + rules::Dotted(check.schema, check.table) + " WHERE " +
                          rules::Broken(check, "") + " LIMIT 1",
                      rules::CheckFailure(check));
  rules::Triggers made;
  rules::CheckTriggers(handle, check, made);
  std::vector<std::string> changes;
  for (const auto& [name, rest] : made) changes.push_back(rules::kTempCreate + rest);
  return changes;
}

}  // namespace symfoware
