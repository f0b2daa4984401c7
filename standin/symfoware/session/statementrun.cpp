#include "standin/symfoware/session/statementrun.h"

#include <algorithm>

#include <optional>

#include "platform/sqlbackend.h"
#include "platform/textwidth.h"
#include "standin/symfoware/catalogue/catalogueviews.h"
#include "standin/symfoware/catalogue/columntypes.h"
#include "standin/symfoware/catalogue/constraintnames.h"
#include "standin/symfoware/catalogue/indexkeycheck.h"
#include "standin/symfoware/catalogue/sequencedefaults.h"
#include "standin/symfoware/reading/correlation.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/exactexpr.h"
#include "standin/symfoware/reading/grouping.h"
#include "standin/symfoware/reading/repeatedcolumns.h"
#include "standin/symfoware/reading/rewriter.h"
#include "standin/symfoware/reading/sequencedraws.h"
#include "standin/symfoware/values/rowkeyfit.h"
#include "standin/symfoware/session/keptorders.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/sqliteonly.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/values/knowncalls.h"

namespace symfoware {

namespace {

const char kQualifiedIndexTable[] = "JYP9126E ONの後の表名にはスキーマ名を指定できません: ";
const char kIndexForms[] = "。次のどちらかの形で指定してください: ";
const char kUniqueIndex[] =
    "JYP9098E インデックスに一意性は指定できません。一意性は表の UNIQUE 制約として定義してください: ";

bool RunPunctAt(const std::vector<Token>& t, size_t i, char c) {
  return i < t.size() && t[i].kind == Token::Punct && t[i].text[0] == c;
}

// Whether the tokens from `i` on are at most a closing ";".
bool RunEndsAt(const std::vector<Token>& t, size_t i) { return i == t.size() || (i + 1 == t.size() && RunPunctAt(t, i, ';')); }

// A schema's name at token i: quoted as written, folded otherwise.
std::optional<std::string> SchemaNameAt(const std::vector<Token>& t, size_t i) {
  if (i >= t.size() || t[i].kind == Token::Punct) return std::nullopt;
  if (t[i].kind == Token::Quoted) return t[i].text.empty() ? std::nullopt : std::optional(t[i].text);
  if (t[i].text[0] == '\'') return std::nullopt;
  return FoldName(t[i].text);
}

// PRAGMA and COLLATE are SQLite's alone: the user's statement with either
// is refused as one of words the server does not know. The stand-in's own
// COLLATE goes in after this reading.
void RefuseSqliteWords(const std::vector<Token>& t) {
  for (size_t i = 0; i < t.size(); ++i)
    if (IsWordToken(t[i], {"COLLATE"}) || (i == 0 && IsWordToken(t[i], {"PRAGMA"})))
      throw platform::SqlError(StandinMessage(kSyntaxErrorText + t[i].text));
}

// The server's index statement has no UNIQUE and its catalogue keeps no
// uniqueness for an index: what the index would keep is a UNIQUE
// constraint of the table, declared as one.
void RefuseUniqueIndex(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  if (reading.kind != TStatementKind::CreateIndex || t.size() < 2 || !IsWordToken(t[1], {"UNIQUE"})) return;
  const TQualifiedName& index = reading.index.name;
  throw platform::SqlError(StandinMessage(kUniqueIndex + (index.schema.empty() ? "" : index.schema + '.') + index.name));
}

// SQLite's form of an index statement names its table without a schema,
// in the schema of the index's own name: a schema given to the table is
// refused naming it, with the forms that make that index.
void RefuseQualifiedIndexTable(const TStatementReading& reading) {
  if (reading.kind != TStatementKind::CreateIndex) return;
  const std::vector<Token>& t = reading.tokens;
  for (const TTableReference& table : reading.tables) {
    if (table.name.schema.empty() || table.token == 0 || !IsWordToken(t[table.token - 1], {"ON"})) continue;
    // The index's own name: the last of its parts before the ON.
    std::string index;
    for (size_t i = 2; i + 1 < table.token; ++i)
      if (const std::optional<std::string> part = SchemaNameAt(t, i)) index = *part;
    const std::string& schema = table.name.schema;
    throw platform::SqlError(StandinMessage(kQualifiedIndexTable + ("ON " + schema + '.' + table.name.name) +
                                            kIndexForms + "CREATE INDEX " + schema + '.' + index + " ON " +
                                            table.name.name + " (...), CREATE INDEX " + schema + '.' +
                                            table.name.name + '.' + index + " KEY (...)"));
  }
}

// An index's keys made by SQLite's own form are checked before SQLite
// makes it: what the catalogue keeps, a server would take (the server's
// form is checked as its index is made).
void RefuseIndexKeysOf(const std::string& sql, const TStatementReading& reading, const TStatementPasses& passes) {
  if (reading.kind != TStatementKind::CreateIndex) return;
  const std::optional<TMadeObject> made = MadeObject(sql, reading.tokens);
  if (!made) return;
  const std::string& schema = made->object.schema.empty() ? passes.names.Home(reading) : made->object.schema;
  RefuseIndexKeys(passes.db, schema, made->table, made->keys);
}

// A text of several statements is refused as such before anything of it
// is looked up: a script sent whole is told to be cut, not that a table it
// makes further on does not exist yet. A routine's body holds its own ";".
void RefuseSeveralStatements(const std::string& sql) {
  if (sql.find(';') == std::string::npos) return;
  const std::vector<Token> t = ReadStatement(sql).tokens;
  if (IsWrittenStatement(t)) return;
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (RunPunctAt(t, i, ';')) throw platform::SqlError(StandinMessage(SeveralStatementsAt(sql, t[i].begin)));
}

// A name longer than the server's (kMostNameBytes, one the catalogue could
// keep, a lock could name and a DROP could reach) is refused where made.
const char kLongName[] = "JYP9123E 名前が長すぎます。36バイト以内の名前を指定してください: ";
// The objects a CREATE makes under a name.
const std::initializer_list<const char*> kNamedKinds = {"TABLE",    "VIEW",     "INDEX",  "SEQUENCE", "TRIGGER",
                                                        "PROCEDURE", "FUNCTION", "SCHEMA", "ROLE",     "DBSPACE"};

void RefuseLongName(const std::string& name) {
  if (TextColumns(name) > kMostNameBytes) throw platform::SqlError(StandinMessage(kLongName + name));
}

// Refused when a CREATE names what it makes (each part of a qualified
// name, a view's columns listed after it), a CREATE TABLE or ALTER TABLE
// ADD a column, or a CREATE or ALTER TABLE a constraint, longer than the
// server's names are.
void RefuseLongNames(const std::vector<Token>& t, const std::vector<TDeclaredColumn>& declared) {
  for (const TDeclaredColumn& column : declared) RefuseLongName(column.name);
  if (t.empty() || !IsWordToken(t[0], {"CREATE", "ALTER"})) return;
  for (size_t i = 1; i + 1 < t.size(); ++i)
    if (IsWordToken(t[i], {"CONSTRAINT"}))
      if (const std::optional<std::string> name = SchemaNameAt(t, i + 1)) RefuseLongName(*name);
  if (!IsWordToken(t[0], {"CREATE"})) return;
  size_t i = 1;
  while (i < t.size() && IsWordToken(t[i], {"GLOBAL", "TEMPORARY", "UNIQUE"})) ++i;
  if (i >= t.size() || !IsWordToken(t[i], kNamedKinds)) return;
  const bool view = IsWordToken(t[i], {"VIEW"});
  for (++i; i < t.size(); i += 2) {
    if (const std::optional<std::string> name = SchemaNameAt(t, i)) RefuseLongName(*name);
    if (i + 1 >= t.size() || !RunPunctAt(t, i + 1, '.')) break;
  }
  if (!view || i + 1 >= t.size() || !RunPunctAt(t, i + 1, '(')) return;
  for (i += 2; i < t.size(); i += 2) {
    if (const std::optional<std::string> name = SchemaNameAt(t, i)) RefuseLongName(*name);
    if (i + 1 >= t.size() || !RunPunctAt(t, i + 1, ',')) break;
  }
}

// Whether the catalogue holds a function of the schema and name, as a
// call of it finds it.
bool FunctionFound(sqlite3* db, const std::string& schema, const std::string& name) {
  const TOwnStatements own(db);
  SqliteStatement q(db, "SELECT 1 FROM " + Qualified("RDBII_PROC") +
                            " WHERE SCHEMA_NAME = ? AND PROCEDURE_NAME = ? AND PROCEDURE_TYPE = ?");
  if (!q.Ok()) throw platform::SqlError(q.Error());
  q.Bind(1, schema);
  q.Bind(2, name);
  q.Bind(3, kFunctionType);
  return q.Next();
}

}  // namespace

TStatementRun StatementRun(const std::string& sql, const TStatementPasses& passes,
                           const std::vector<TTokenPlace>* places) {
  RefuseSeveralStatements(sql);
  RefuseSequenceFunctionCalls(sql);
  TRewrittenStatement rewrite = RewriteStatementWithTokens(sql, places);
  // Comments after the last word hold no token.
  std::string rewritten = WithoutTrailingComments(std::move(rewrite.text));
  TStatementReading reading =
      rewrite.tokens ? ReadStatement(rewritten, *std::move(rewrite.tokens)) : ReadStatement(rewritten);
  if (std::optional<std::string> defaulted = WithSequenceDefaults(passes.db, passes.names, rewritten, reading)) {
    rewritten = *std::move(defaulted);
    reading = ReadStatement(rewritten);
  }
  RefuseSqliteWords(reading.tokens);
  RefuseUniqueIndex(reading);
  RefuseQualifiedIndexTable(reading);
  RefuseIndexKeysOf(rewritten, reading, passes);
  RefuseSqliteOnly(reading);
  RefuseUnknownCalls(rewritten, reading, [&](const std::string& schema, const std::string& name) {
    return FunctionFound(passes.db, schema, name);
  });
  RefuseUngroupedColumns(reading);
  RefuseRepeatedColumns(reading);
  std::vector<TSplice> draws;
  PlaceSequenceDraws(reading, passes.names.Home(reading), draws);
  const std::vector<TDeclaredColumn> declared = DeclaredColumns(reading);
  RefuseLongNames(reading.tokens, declared);
  std::vector<TSplice> defaults;
  CheckDefaults(passes.db, sql, rewritten, reading, declared, defaults);
  // A default's form is its own check's to refuse; any other call of the
  // stand-in's functions is refused here.
  RefuseOwnCalls(sql);
  RefuseTakenConstraintNames(passes.db, reading, passes.names.Home(reading));
  // Rows are read through a view of another schema where SQLite holds it;
  // DDL names it as the catalogue does. The names' check reads the
  // statement so too.
  std::vector<TSplice> views;
  AddTempViews(passes.db, reading, passes.names.Home(reading), passes.tempViews, passes.refusedViews, views);
  AddSequenceValuesView(reading, views);
  // The names' check compiles the statement with its correlation's AS too.
  AddCorrelationAs(reading, views);
  std::vector<TSplice> splices = passes.names.Checked(rewritten, reading, passes.tempViews, views);
  AddWideLiteralFits(passes.db, passes.names, reading, rewritten, splices);
  AddExactDecimals(rewritten, reading, splices);
  AddDeclaredTypes(rewritten, declared, splices);
  splices.insert(splices.end(), defaults.begin(), defaults.end());
  const TWrittenValues written = WrittenValues(reading);
  AddRowKeyFits(passes.db, passes.names, reading, written, splices);
  splices.insert(splices.end(), views.begin(), views.end());
  splices.insert(splices.end(), draws.begin(), draws.end());
  TAssignedLiterals assigned = AssignedLiterals(passes.names, reading, written, rewrite.typedLiterals);
  TStatementRun run{{}, reading.kind, reading.start, {}, true, nullptr};
  std::string text;
  if (splices.empty()) {
    // Nothing goes in: the reading's own text and tokens, each literal
    // where it was read.
    text = std::move(rewritten);
    run.tokens = std::move(reading.tokens);
    if (!assigned.empty()) run.assigned = std::make_shared<const TAssignedLiterals>(std::move(assigned));
  } else {
    const std::vector<TSplice> made = assigned.empty() ? std::vector<TSplice>() : splices;
    TSplicedText spliced = Spliced(rewritten, reading.tokens, std::move(splices));
    text = std::move(spliced.text);
    run.tokens = std::move(spliced.tokens);
    if (!assigned.empty())
      run.assigned =
          std::make_shared<const TAssignedLiterals>(SplicedLiterals(assigned, reading.tokens, made, run.tokens));
  }
  // SQLite tells which columns are exact only of the text it runs.
  const TSqliteColumnsOf columnsOf = [&](const std::string& schema, const std::string& table) -> const auto& {
    return passes.names.SqliteColumns(schema, table);
  };
  run.text = WithExactExpressions(passes.db, text, run.tokens, &columnsOf);
  run.tokensOfText = run.text == text;
  return run;
}

TStatementRun ReadRun(const std::string& text) {
  TStatementReading reading = ReadStatement(text);
  return {text, reading.kind, reading.start, std::move(reading.tokens), true, nullptr};
}

bool DecidedRow(const TStatementRun& run, TRowLists& lists, TDecidedRow& row) {
  row.values.clear();
  if (run.kind != TStatementKind::Insert || !run.assigned || !run.tokensOfText) return false;
  const std::vector<Token>& t = run.tokens;
  if (!ReadRowLists(
          t.size(), [&](size_t i) { return t[i].kind; }, [&](size_t i) { return std::string_view(t[i].text); }, lists))
    return false;
  const TAssignedLiterals& assigned = *run.assigned;
  for (size_t q = 0; q < lists.values.size(); ++q) {
    auto [first, end] = lists.values[q];
    TDecidedRow::TValue& value = row.values.emplace_back();
    value.column = t[lists.columns[q].first].text;
    if (end - first == 1 && IsWordToken(t[first], {"NULL"})) continue;
    const bool minus = IsMarkToken(t[first], '-');
    if (minus) ++first;
    // Read by the check as its literal or number, as its tokens stand.
    const auto literal = std::find_if(assigned.begin(), assigned.end(), [&](const TAssignedLiteral& a) {
      return a.token == first && a.last + 1 == end && a.negative == minus;
    });
    if (literal == assigned.end()) return false;
    if (!literal->number) {
      if (!IsLiteralToken(t[first])) return false;
      value.string = &t[first];
    } else if (t[first].kind == Token::Word && (IsDigitByte(t[first].text[0]) || t[first].text[0] == '.')) {
      value.number = std::string_view(run.text).substr(t[first].begin, t[end - 1].end - t[first].begin);
    } else {
      return false;
    }
  }
  return true;
}

std::string StatementShape(const std::vector<Token>& tokens) {
  std::string shape;
  const auto isNumber = [&](size_t i) {
    return i < tokens.size() && tokens[i].kind == Token::Word && tokens[i].text[0] >= '0' && tokens[i].text[0] <= '9';
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const bool literal =
        t.kind == Token::Word && (t.text[0] == '\'' || isNumber(i) || IsWordToken(t, {"NULL"}));
    // A quoted name is written as quoted: "A" and A may be two names.
    if (t.kind == Token::Quoted) {
      shape += '"';
      for (const char c : t.text) shape.append(c == '"' ? 2 : 1, c);
      shape += '"';
    } else {
      shape += literal ? "?" : t.text;
    }
    shape += ' ';
    // A decimal's point and digits are of its one value.
    if (isNumber(i) && i + 2 < tokens.size() && tokens[i + 1].kind == Token::Punct && tokens[i + 1].text == "." &&
        tokens[i + 1].begin == t.end && isNumber(i + 2) && tokens[i + 2].begin == tokens[i + 1].end)
      i += 2;
  }
  return shape;
}

std::string WriteTarget(const std::vector<Token>& tokens) {
  std::string target;
  for (const Token& t : tokens) {
    if (t.kind == Token::Punct && t.text == "(") return target;
    if (IsWordToken(t, {"VALUES", "SELECT", "DEFAULT", "SET", "WHERE"})) return target;
    if (t.kind == Token::Word && (t.text[0] == '\'' || IsDigitByte(t.text[0]))) return {};
    if (t.kind == Token::Quoted) {
      target += '"';
      for (const char c : t.text) target.append(c == '"' ? 2 : 1, c);
      target += '"';
    } else {
      target += t.text;
    }
    target += ' ';
  }
  return target;
}

bool IsRowKind(TStatementKind kind) {
  return kind == TStatementKind::Select || WritesRowsKind(kind);
}

bool WritesRowsKind(TStatementKind kind) {
  return kind == TStatementKind::Insert || kind == TStatementKind::Update || kind == TStatementKind::Delete;
}

namespace {

// Whether the statement's `i`th token is one of `words`.
bool WordAt(const std::vector<Token>& t, size_t i, std::initializer_list<const char*> words) {
  return i < t.size() && IsWordToken(t[i], words);
}

}  // namespace

TUpkeepPasses UpkeepPassesOf(const std::vector<Token>& t) {
  const auto at = [&](size_t i, std::initializer_list<const char*> words) { return WordAt(t, i, words); };
  const bool privilege = at(0, {"GRANT", "REVOKE"});
  return {privilege, privilege || (at(0, {"CREATE", "DROP"}) && at(1, {"ROLE"})), at(0, {"CREATE"}) && at(1, {"SEQUENCE"})};
}

bool MayChangeConstraintRules(const std::vector<Token>& t) {
  const auto at = [&](size_t i, std::initializer_list<const char*> words) { return WordAt(t, i, words); };
  if (at(0, {"GRANT", "REVOKE"})) return false;
  if (!at(0, {"CREATE", "DROP"})) return true;
  const bool create = at(0, {"CREATE"});
  const size_t kind = create && at(1, {"UNIQUE"}) ? 2 : 1;
  // A schema made holds no table yet.
  return !at(kind, {"VIEW", "INDEX", "SEQUENCE", "ROLE"}) && !(create && at(kind, {"SCHEMA"}));
}

bool CreatesTable(const std::vector<Token>& t) { return WordAt(t, 0, {"CREATE"}) && WordAt(t, 1, {"TABLE"}); }

std::optional<std::pair<std::string, std::string>> MadeTable(const std::string& sql, const std::vector<Token>& t) {
  return CreatesTable(t) ? MadeTable(t, MadeObject(sql, t)) : std::nullopt;
}

std::optional<std::pair<std::string, std::string>> MadeTable(const std::vector<Token>& t,
                                                             const std::optional<TMadeObject>& made) {
  if (!CreatesTable(t) || !made || made->kind != TMadeObject::Table || made->object.schema.empty()) return std::nullopt;
  return std::pair{made->object.schema, made->object.name};
}

std::optional<bool> TransactionEnd(const std::vector<Token>& t) {
  if (t.empty() || !IsWordToken(t[0], {"COMMIT", "ROLLBACK"})) return std::nullopt;
  const size_t end = t.size() > 1 && IsWordToken(t[1], {"WORK"}) ? 2 : 1;
  if (!RunEndsAt(t, end)) return std::nullopt;
  return IsWordToken(t[0], {"COMMIT"});
}

std::optional<TSchemaStatement> CreateSchemaStatement(const std::vector<Token>& t) {
  if (t.size() < 3 || !IsWordToken(t[0], {"CREATE"}) || !IsWordToken(t[1], {"SCHEMA"})) return std::nullopt;
  const std::optional<std::string> name = SchemaNameAt(t, 2);
  if (!name) return std::nullopt;
  TSchemaStatement made{*name, {}, false};
  size_t end = 3;
  if (end + 1 < t.size() && IsWordToken(t[end], {"COMMENT"}) && t[end + 1].kind == Token::Word &&
      t[end + 1].text[0] == '\'') {
    const std::string& literal = t[end + 1].text;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
      made.comment += literal[i];
      if (literal[i] == '\'') ++i;  // a doubled quote is one
    }
    end += 2;
  }
  if (!RunEndsAt(t, end)) return std::nullopt;
  return made;
}

std::optional<TSchemaStatement> DropSchemaStatement(const std::vector<Token>& t) {
  if (t.size() < 3 || !IsWordToken(t[0], {"DROP"}) || !IsWordToken(t[1], {"SCHEMA"})) return std::nullopt;
  const std::optional<std::string> name = SchemaNameAt(t, 2);
  if (!name) return std::nullopt;
  const bool cascade = t.size() > 3 && IsWordToken(t[3], {"CASCADE"});
  if (!RunEndsAt(t, cascade ? 4 : 3)) return std::nullopt;
  return TSchemaStatement{*name, {}, cascade};
}

}  // namespace symfoware
