#include "standin/symfoware/access/privileges.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <mutex>
#include <vector>

#include <QScopeGuard>
#include <QSqlQuery>

#include "platform/sqlbackend.h"
#include "standin/symfoware/access/privilegeparts.h"
#include "standin/symfoware/reading/altertable.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/reading/routinedef.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/storage.h"
#include "standin/symfoware/catalogue/upkeep.h"
#include "standin/symfoware/catalogue/upkeepparts.h"
#include "standin/symfoware/reading/viewtext.h"

namespace symfoware {

using namespace privilegeparts;

namespace {

using platform::SqlError;

// Followed by the object, then the privilege and kPrivilegeEnd.
const char kNoPrivilege[] = "JYP3511E 権限がありません: ";
const char kPrivilegeLabel[] = " (";
const char kPrivilegeEnd[] = ")";
const char kGrantOptionLabel[] = " WITH GRANT OPTION";
const char kOwnObject[] = "JYP3514E この操作はスタンドインだけが行います: ";
const char kSchemaOwnerSql[] = "SELECT SCHEMA_OWNER FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME = ?1";

// Prepared, never run, once the authorizer is set: it stays unexpired
// while no other authorizer is set.
const char kInstalledWatch[] = "SELECT 1";
const char kPasswordTable[] = "STANDIN_PASSWORD";
// SQLite's own tables, written by DDL that the authorizer decides by its
// action.
const char kSqlitePrefix[] = "sqlite_";
const char kMainSchema[] = "main";
const char kNextValueFunction[] = "NEXTVAL";
const char kOwnerLabel[] = "スキーマの所有者";


// The administrator kinds of RDBII_USER.USER_KIND, who may do anything.
const char* const kAdministratorKinds[] = {"A", "S"};

// Pragmas that change how a file is kept, which only the stand-in sets.
const char* const kOwnPragmas[] = {"writable_schema", "schema_version", "trusted_schema",
                                   "journal_mode",    "locking_mode",   "synchronous"};

// The grants every user holds, itself, through PUBLIC or through a role
// it (or PUBLIC) was granted, per kind of object (a role's never
// grantable): a view reads as its owner's. The rows a creator holds of
// its own objects are left out: their schema's owner needs none, and they
// grow with the catalogue. The rows kept are read on the catalogue's key
// of exactly that condition (STANDIN_PRIVILEGES_GRANTED), not by a scan.
const char kGrantsSql[] =
    "WITH G AS (SELECT GRANTEE, OBJECT_TYPE, TABLE_CODE CODE, PRIVILEGE_TYPE, IS_GRANTABLE = 'YES' GRANTABLE "
    "FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE GRANTOR <> GRANTEE "
    "UNION ALL SELECT R.GRANTEE, P.OBJECT_TYPE, P.OBJECT_CODE, P.PRIVILEGE_TYPE, 0 FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P "
    "JOIN RDBII_SYSTEM.RDBII_ROLE_GRANT R ON R.ROLE_CODE = P.ROLE_CODE) "
    "SELECT G.GRANTEE, G.OBJECT_TYPE, O.SCHEMA_NAME, O.TABLE_NAME, G.PRIVILEGE_TYPE, G.GRANTABLE FROM G "
    "JOIN RDBII_SYSTEM.RDBII_TABLE O ON O.TABLE_CODE = G.CODE WHERE G.OBJECT_TYPE = 'TV' "
    "UNION ALL SELECT G.GRANTEE, G.OBJECT_TYPE, O.SCHEMA_NAME, O.PROCEDURE_NAME, G.PRIVILEGE_TYPE, G.GRANTABLE FROM G "
    "JOIN RDBII_SYSTEM.RDBII_PROC O ON O.PROCEDURE_CODE = G.CODE WHERE G.OBJECT_TYPE = 'PR' "
    "UNION ALL SELECT G.GRANTEE, G.OBJECT_TYPE, O.TRIG_SCHEMA_NAME, O.TRIG_NAME, G.PRIVILEGE_TYPE, G.GRANTABLE FROM G "
    "JOIN RDBII_SYSTEM.RDBII_TRIGGER O ON O.TRIG_CODE = G.CODE WHERE G.OBJECT_TYPE = 'TR' "
    "UNION ALL SELECT G.GRANTEE, G.OBJECT_TYPE, O.SCHEMA_NAME, O.SEQUENCE_NAME, G.PRIVILEGE_TYPE, G.GRANTABLE FROM G "
    "JOIN RDBII_SYSTEM.RDBII_SEQUENCE O ON O.SEQUENCE_CODE = G.CODE WHERE G.OBJECT_TYPE = 'SQ'";


// SQLite's own virtual tables a query may name (its pragmas' functions
// among them, by their head): they answer of every schema and file, so
// no user reads them, as no user runs PRAGMA.
const char kPragmaFunctionHead[] = "pragma_";
const char* const kSqliteOwnTables[] = {"dbstat",    "bytecode",        "tables_used", "json_each",
                                        "json_tree", "generate_series", "completion",  "carray"};

bool IsSqliteOwnTable(const char* table) {
  if (HasPrefix(table, kPragmaFunctionHead)) return true;
  for (const char* own : kSqliteOwnTables)
    if (strcasecmp(table, own) == 0) return true;
  return false;
}

// The sessions' privileges by connection, for the stand-in's functions
// that run statements of their own.
struct TRegistry {
  std::mutex lock;
  std::map<sqlite3*, TPrivileges*> sessions;
};
TRegistry& PrivilegeRegistry() {
  static TRegistry registry;
  return registry;
}

// The privileges of the session on `db`, when a session is on it.
TPrivileges* RegisteredPrivileges(sqlite3* db) {
  TRegistry& registry = PrivilegeRegistry();
  const std::lock_guard<std::mutex> hold(registry.lock);
  const auto found = registry.sessions.find(db);
  return found == registry.sessions.end() ? nullptr : found->second;
}

// The names a statement gives its WITH queries ("<name> [(<columns>)] AS
// [[NOT] MATERIALIZED] ("), in capitals as SQLite compares them. A view's
// own "<name> AS (" is taken too: its query is the user's read either way.
std::set<std::string> WithQueryNames(const std::vector<Token>& tokens) {
  std::set<std::string> names;
  // Most statements have no AS: they are not walked name by name.
  if (std::none_of(tokens.begin(), tokens.end(), [](const Token& t) {
        return t.kind == Token::Word && t.text.size() == 2 && IsWordToken(t, {"AS"});
      }))
    return names;
  const auto punct = [&](size_t at, char mark) { return IsMarkAt(tokens, at, mark); };
  for (size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind == Token::Punct) continue;
    size_t next = at + 1;
    if (punct(next, '(')) {
      for (int depth = 0; next < tokens.size(); ++next) {
        depth += punct(next, '(') ? 1 : punct(next, ')') ? -1 : 0;
        if (depth == 0) break;
      }
      ++next;
    }
    if (next >= tokens.size() || !IsWordToken(tokens[next], {"AS"})) continue;
    ++next;
    if (next < tokens.size() && IsWordToken(tokens[next], {"NOT"})) ++next;
    if (next < tokens.size() && IsWordToken(tokens[next], {"MATERIALIZED"})) ++next;
    if (punct(next, '(')) names.insert(QString::fromStdString(tokens[at].text).toUpper().toStdString());
  }
  return names;
}

// The text of a literal token ('...' with its quotes doubled).
std::string LiteralText(const Token& token) {
  if (token.kind != Token::Word || token.text.size() < 2 || token.text.front() != '\'') return std::string();
  return QString::fromStdString(token.text.substr(1, token.text.size() - 2))
      .replace(QLatin1String("''"), QLatin1String("'"))
      .toStdString();
}

std::string Capitals(const char* name) { return QString::fromUtf8(name).toUpper().toStdString(); }

}  // namespace

namespace privilegeparts {

bool HasPrefix(const char* text, const char* prefix) {
  return text && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string ShownObject(const std::string& schema, const std::string& name) { return schema + '.' + name; }

std::string NoPrivilegeText(const std::string& object, const std::string& privilege, bool grantable) {
  const std::string needed = privilege == kOwnerOnly ? kOwnerLabel : privilege;
  return StandinMessage(kNoPrivilege + object + kPrivilegeLabel + needed + (grantable ? kGrantOptionLabel : "") +
                        kPrivilegeEnd);
}

std::vector<std::string> DottedNameOf(upkeep::TokenReader& r) {
  std::vector<std::string> parts;
  do {
    std::optional<QString> part = r.Next();
    if (!part) break;
    if (!part->startsWith('"')) part->truncate(part->indexOf('(') < 0 ? part->size() : part->indexOf('('));
    parts.push_back(NameText(*part));
  } while (r.Take("."));
  return parts;
}

std::vector<std::pair<std::string, std::string>> NextValues(const std::vector<Token>& tokens) {
  // NEXTVAL ( 'schema' , 'name' ), a row's call with its row and place
  // after the name (sequencedraws.h).
  constexpr size_t kCallTokens = 6;
  std::vector<std::pair<std::string, std::string>> sequences;
  for (size_t at = 0; at + kCallTokens <= tokens.size(); ++at)
    if (IsWordToken(tokens[at], {"NEXTVAL"}) && tokens[at + 1].text == "(" && tokens[at + 3].text == "," &&
        (tokens[at + 5].text == ")" || tokens[at + 5].text == ","))
      sequences.push_back({LiteralText(tokens[at + 2]), LiteralText(tokens[at + 4])});
  return sequences;
}

const TDdlKind* TakeDdlKind(upkeep::TokenReader& r) {
  for (const TDdlKind& k : kDdlKinds)
    if (r.Take(k.word)) return &k;
  return nullptr;
}

TNamed TriggeredTable(const std::string& sql, const std::string& user) {
  const std::optional<TCreateTrigger> trigger = ParseCreateTrigger(sql);
  if (!trigger) return std::nullopt;
  const std::string schema = !trigger->table.schema.empty() ? trigger->table.schema
                             : !trigger->name.schema.empty() ? trigger->name.schema
                                                             : user;
  return std::pair{schema, trigger->table.name};
}

}  // namespace privilegeparts

TPrivileges::TPrivileges(QSqlDatabase& db, const std::string& user, TCatalogueReads& reads)
    : db_(db), handle_(SqliteHandle(db)), reads_(reads), user_(user) {
  {
    TRegistry& registry = PrivilegeRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    registry.sessions[handle_] = this;
  }
  Load();
}

TPrivileges::~TPrivileges() {
  {
    TRegistry& registry = PrivilegeRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    registry.sessions.erase(handle_);
  }
  sqlite3_finalize(watch_);
  sqlite3_finalize(crossText_);
  sqlite3_finalize(schemaOwner_);
  if (db_.isOpen()) sqlite3_set_authorizer(handle_, nullptr, nullptr);
}

// Setting an authorizer has SQLite compile each of its prepared statements
// again before its next run: one still in place is left as it is. Any
// authorizer set since (a probe's, for a moment) marks every prepared
// statement, the watch too, to be compiled again; so do an index made and a
// TEMP object changed, which leave this authorizer in place: compiling the
// watch again asks it then, and it is not set once more.
void TPrivileges::Install() {
  if (InPlace()) return;
  sqlite3_set_authorizer(handle_, &TPrivileges::Decide, this);
  PrepareWatch();
}

bool TPrivileges::InPlace() { return (watch_ && !sqlite3_expired(watch_)) || PrepareWatch(); }

bool TPrivileges::PrepareWatch() {
  sqlite3_finalize(watch_);
  watch_ = nullptr;
  watching_ = true;
  asked_ = false;
  if (sqlite3_prepare_v3(handle_, kInstalledWatch, -1, SQLITE_PREPARE_PERSISTENT, &watch_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(watch_);
    watch_ = nullptr;  // set again each time
  }
  watching_ = false;
  // A watch compiled without this authorizer never stands for it.
  if (!asked_) {
    sqlite3_finalize(watch_);
    watch_ = nullptr;
  }
  return watch_ != nullptr;
}

void TPrivileges::Follow(long long version, unsigned long long rollbacks) {
  if (version != version_ || rollbacks != rollbacks_) stale_ = true;
  version_ = version;
  rollbacks_ = rollbacks;
  refusal_.reset();
  Load();
}

std::optional<std::string> TPrivileges::Refusal() const { return refusal_; }

void TPrivileges::Starts(const TStatementRun& run) {
  refusal_.reset();
  withNames_ = WithQueryNames(run.tokens);
  sequences_ = NextValues(run.tokens);
  text_ = run.text;
  named_.reset();
  viewsCompiled_.clear();
}

const std::set<std::pair<std::string, std::string>>& TPrivileges::Named() {
  if (!named_) {
    named_.emplace();
    for (const TTableReference& t : ReadStatement(text_).tables) {
      const std::string& schema = t.name.schema;
      named_->insert({schema.empty()                                   ? user_
                      : strcasecmp(schema.c_str(), kTempSchema) == 0 ? std::string(kTempSchema)
                                                                       : schema,
                      t.name.name});
    }
  }
  return *named_;
}

void TPrivileges::AddCrossReads(const std::string& schema, const std::string& view, const std::string& sql) {
  std::set<std::pair<std::string, std::string>>& reads = crossReads_[CrossViewName(schema, view)];
  // Its TEMP text names every table with its schema; its own name has none.
  for (const TTableReference& t : ReadStatement(sql).tables)
    if (!t.name.schema.empty())
      reads.insert({strcasecmp(t.name.schema.c_str(), kTempSchema) == 0 ? std::string(kTempSchema) : t.name.schema,
                    t.name.name});
}

void TPrivileges::Load() {
  if (!stale_) return;
  const TOwnStatements own(*this);
  // A transaction that held no lock holds none after the grants are read
  // either: a read lock would keep its next write from waiting its turn.
  const bool heldNone = sqlite3_get_autocommit(handle_) == 0 && sqlite3_txn_state(handle_, nullptr) == SQLITE_TXN_NONE;
  QSqlDatabase& catalogue = reads_.Database();
  administrators_.clear();
  users_.clear();
  QSqlQuery users = Run(catalogue, "SELECT USER_NAME, USER_KIND FROM RDBII_SYSTEM.RDBII_USER");
  while (users.next()) {
    const std::string name = users.value(0).toString().toStdString();
    users_.insert(name);
    for (const char* k : kAdministratorKinds)
      if (users.value(1).toString() == k) administrators_.insert(name);
  }
  users.finish();
  administrator_ = administrators_.count(user_) > 0;
  schemaOwners_.clear();
  QSqlQuery schemas = Run(catalogue, "SELECT SCHEMA_NAME, SCHEMA_OWNER FROM RDBII_SYSTEM.RDBII_SCHEMA");
  while (schemas.next())
    schemaOwners_[schemas.value(0).toString().toStdString()] = schemas.value(1).toString().toStdString();
  schemas.finish();
  views_.clear();
  viewNames_.clear();
  QSqlQuery views =
      Run(catalogue, "SELECT SCHEMA_NAME, TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_TYPE = 'VW'");
  while (views.next()) {
    views_.insert({views.value(0).toString().toStdString(), views.value(1).toString().toStdString()});
    viewNames_.insert(views.value(1).toString().toStdString());
  }
  views.finish();
  crossReads_.clear();
  QSqlQuery cross =
      Run(catalogue, std::string("SELECT SCHEMA_NAME, VIEW_NAME, VIEW_SQL FROM RDBII_SYSTEM.") + kCrossViewTable);
  while (cross.next())
    AddCrossReads(cross.value(0).toString().toStdString(), cross.value(1).toString().toStdString(),
                  cross.value(2).toString().toStdString());
  cross.finish();
  grants_.clear();
  QSqlQuery grants = Run(catalogue, kGrantsSql);
  while (grants.next())
    grants_[grants.value(0).toString().toStdString()]
           [{grants.value(1).toString().toStdString(), grants.value(2).toString().toStdString(),
             grants.value(3).toString().toStdString()}][grants.value(4).toString().toStdString()] |=
        grants.value(5).toBool();
  grants.finish();
  Loaded(heldNone);
}

void TPrivileges::Loaded(bool heldNone) {
  if (heldNone && sqlite3_txn_state(handle_, nullptr) == SQLITE_TXN_READ && !HoldsSavepoint(handle_) &&
      sqlite3_exec(handle_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
    sqlite3_exec(handle_, "BEGIN", nullptr, nullptr, nullptr);
  stale_ = false;
}

std::optional<std::string> TPrivileges::KeptText(sqlite3_stmt*& kept, const std::string& sql,
                                                 std::initializer_list<std::string_view> values) {
  const TOwnStatements own(*this);
  // On SQLite's own interface: Qt's costs several times SQLite's work here.
  if (!kept && sqlite3_prepare_v3(handle_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr) != SQLITE_OK) {
    sqlite3_finalize(kept);
    kept = nullptr;
    throw platform::SqlError(sqlite3_errmsg(handle_));
  }
  const auto reset = qScopeGuard([kept] { sqlite3_reset(kept); });
  int at = 0;
  for (const std::string_view value : values)
    sqlite3_bind_text(kept, ++at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  const int stepped = sqlite3_step(kept);
  if (stepped == SQLITE_DONE) return std::nullopt;
  if (stepped != SQLITE_ROW) throw platform::SqlError(sqlite3_errmsg(handle_));
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(kept, 0));
  return std::string(text ? text : "");
}

void TPrivileges::Changed(const std::vector<QString>& words) {
  upkeep::TokenReader r(words);
  // A view made joins the views as the catalogue now lists it: reading
  // them all again after each would grow with the catalogue.
  if (r.Take({"CREATE", "VIEW"})) {
    const auto [schema, view] = Resolved(DottedNameOf(r));
    views_.insert({schema, view});
    viewNames_.insert(view);
    const std::string sql = std::string("SELECT VIEW_SQL FROM RDBII_SYSTEM.") + kCrossViewTable +
                            " WHERE SCHEMA_NAME = ?1 AND VIEW_NAME = ?2";
    if (const std::optional<std::string> text = KeptText(crossText_, sql, {schema, view}))
      AddCrossReads(schema, view, *text);
    return;
  }
  // A schema made is its maker's and holds nothing yet: its owner is read
  // as the catalogue now lists it, not every grant again.
  if (r.Take({"CREATE", "SCHEMA"})) {
    const std::vector<std::string> name = DottedNameOf(r);
    const std::optional<std::string> owner =
        name.size() == 1 ? KeptText(schemaOwner_, kSchemaOwnerSql, {name.front()}) : std::nullopt;
    if (owner)
      schemaOwners_[name.front()] = *owner;
    else
      stale_ = true;
    return;
  }
  // An index is granted nothing, and no view reads it.
  if (r.Take({"DROP", "INDEX"})) return;
  // A table dropped takes its grants with it: they go here, unless views
  // go with it (CASCADE) or a grant on a trigger may (its triggers go too).
  if (r.Take({"DROP", "TABLE"})) {
    const auto [schema, table] = Resolved(DottedNameOf(r));
    if (!r.AtEnd() || GrantsOnTriggers()) {
      stale_ = true;
      return;
    }
    for (auto& [grantee, objects] : grants_) objects.erase({kTableObjectType, schema, table});
    return;
  }
  // What makes a user an administrator, a schema its own or a privilege
  // held; a table or index made changes none of that.
  if (r.Take("GRANT") || r.Take("REVOKE") || r.Take("DROP") || r.Take("SET") ||
      ((r.Take("CREATE") || r.Take("ALTER")) && (r.Is("SCHEMA") || r.Is("USER") || r.Is("ROLE") || r.Is("VIEW"))))
    stale_ = true;
}

void TPrivileges::Changed(const std::string& text, const std::vector<Token>& tokens) {
  // A CREATE of anything but these changes none of the grants (Changed).
  if (tokens.size() > 1 && IsWordToken(tokens[0], {"CREATE"}) &&
      !IsWordToken(tokens[1], {"SCHEMA", "USER", "ROLE", "VIEW"}))
    return;
  Changed(UpkeepWords(text, tokens));
}

bool TPrivileges::GrantsOnTriggers() const {
  for (const auto& [grantee, objects] : grants_) {
    const auto first = objects.lower_bound({kTriggerObjectType, std::string(), std::string()});
    if (first != objects.end() && std::get<0>(first->first) == kTriggerObjectType) return true;
  }
  return false;
}

std::string TPrivileges::OwnerOf(const std::string& schema) const {
  if (users_.count(schema)) return schema;
  const auto owner = schemaOwners_.find(schema);
  return owner == schemaOwners_.end() ? std::string() : owner->second;
}

std::pair<std::string, std::string> TPrivileges::Resolved(const std::vector<std::string>& parts) const {
  if (parts.empty()) return {user_, std::string()};
  return {parts.size() > 1 ? parts[parts.size() - 2] : user_, parts.back()};
}

bool TPrivileges::May(const TObject& object, const std::string& privilege, bool grantable) const {
  return MayAs(user_, object, privilege, grantable);
}

bool TPrivileges::MayAs(const std::string& user, const TObject& object, const std::string& privilege,
                        bool grantable) const {
  if (administrators_.count(user) || (!user.empty() && OwnerOf(std::get<1>(object)) == user)) return true;
  for (const std::string& grantee : {user, std::string(kPublic)}) {
    const auto of = grants_.find(grantee);
    if (of == grants_.end()) continue;
    const auto held = of->second.find(object);
    if (held == of->second.end()) continue;
    const auto one = held->second.find(privilege);
    if (one != held->second.end() && (one->second || !grantable)) return true;
  }
  return false;
}

int TPrivileges::Refuse(std::string message) {
  refusal_ = std::move(message);
  return SQLITE_DENY;
}

int TPrivileges::Need(const char* privilege, const std::string& schema, const std::string& table) {
  return NeedAs(user_, privilege, schema, table);
}

int TPrivileges::NeedAs(const std::string& reader, const char* privilege, const std::string& schema,
                        const std::string& table) {
  if (schema == kMainSchema) return SQLITE_OK;
  // A view of another schema's tables is read through its TEMP view,
  // named after the view; the session's other TEMP objects are its own.
  if (schema == kTempSchema) {
    const size_t dot = table.find('.');
    if (dot == std::string::npos) return SQLITE_OK;
    return NeedAs(reader, privilege, table.substr(0, dot), table.substr(dot + 1));
  }
  if (MayAs(reader, {kTableObjectType, schema, table}, privilege, false)) return SQLITE_OK;
  return Refuse(NoPrivilegeText(ShownObject(schema, table), privilege));
}

bool TPrivileges::WithQuery(const char* inner) const {
  return !withNames_.empty() && withNames_.count(Capitals(inner)) > 0;
}

bool TPrivileges::OwnContext(const char* inner) const {
  return inner && HasPrefix(inner, kStandinPrefix) && !WithQuery(inner);
}

int TPrivileges::NeedRead(const std::string& schema, const std::string& table, const char* inner) {
  // Read by the statement itself, in a WITH query among the rest.
  if (!inner || WithQuery(inner)) return Need("SELECT", schema, table);
  if (OwnContext(inner)) return SQLITE_OK;
  // A view of other schemas' tables (in TEMP, "<schema>.<view>") reads as
  // its schema's owner, as that owner may read now.
  const std::string context = inner;
  const size_t dot = context.find('.');
  if (dot != std::string::npos) return NeedAs(OwnerOf(context.substr(0, dot)), "SELECT", schema, table);
  // A view kept in a schema's file reads that schema's tables alone (one none
  // of whose columns it reads named without its schema); a WITH query in it, as the user's.
  if (views_.count({schema, context}) || (schema.empty() && viewNames_.count(context))) return SQLITE_OK;
  return Need("SELECT", schema, table);
}

int TPrivileges::NeedBareRead(const std::string& schema, const std::string& table) {
  const std::string in = schema.empty() ? user_ : schema;
  if (Named().count({in, table})) return Need("SELECT", in, table);
  for (const std::string& view : viewsCompiled_) {
    const size_t dot = view.find('.');
    if (dot == std::string::npos) {
      // A view kept in a schema's file reads that schema's tables alone.
      if (schema.empty() ? viewNames_.count(view) > 0 : views_.count({schema, view}) > 0) return SQLITE_OK;
      continue;
    }
    const auto reads = crossReads_.find(view);
    if (reads != crossReads_.end() && reads->second.count({schema, table}))
      return NeedAs(OwnerOf(view.substr(0, dot)), "SELECT", schema, table);
  }
  return Need("SELECT", schema, table);
}

int TPrivileges::NeedViewRead(const std::string& view) {
  viewsCompiled_.insert(view);
  const bool cross = view.find('.') != std::string::npos;
  const auto isView = [&](const std::pair<std::string, std::string>& named) {
    return named.second == view && (cross ? named.first == kTempSchema : views_.count(named) > 0);
  };
  for (const auto& named : Named())
    if (isView(named) && Need("SELECT", named.first, named.second) != SQLITE_OK) return SQLITE_DENY;
  for (const std::string& reader : viewsCompiled_) {
    const auto reads = crossReads_.find(reader);
    if (reader == view || reads == crossReads_.end()) continue;
    for (const auto& named : reads->second)
      if (isView(named) && NeedAs(OwnerOf(reader.substr(0, reader.find('.'))), "SELECT", named.first,
                                  named.second) != SQLITE_OK)
        return SQLITE_DENY;
  }
  return SQLITE_OK;
}

int TPrivileges::Decide(void* self, int action, const char* first, const char* second, const char* schema,
                        const char* inner) {
  auto* privileges = static_cast<TPrivileges*>(self);
  if (privileges->watching_) {
    privileges->asked_ = true;
    return SQLITE_OK;
  }
  if (privileges->probe_) return privileges->probe_(privileges->probeData_, action, first, second, schema, inner);
  if (privileges->ownDepth_ > 0) return SQLITE_OK;
  return privileges->DecideForUser(action, first, second, schema, inner);
}

int TPrivileges::DecideForUser(int action, const char* first, const char* second, const char* schema,
                               const char* inner) {
  // The catalogue is written by the stand-in's upkeep alone, whoever the user.
  const bool catalogue = schema && std::strcmp(schema, kCatalogueSchema) == 0;
  const std::string in = schema ? schema : "";
  switch (action) {
    case SQLITE_READ:
      if (!first || HasPrefix(first, kSqlitePrefix)) return SQLITE_OK;
      // Named in any schema, SQLite takes it for the schema's; a user's
      // table of its name is a table of the schema's file.
      if (IsSqliteOwnTable(first) &&
          sqlite3_table_column_metadata(handle_, in.empty() ? nullptr : in.c_str(), first, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr) != SQLITE_OK)
        return Refuse(StandinMessage(ServerErrorText(kSqliteNoTable + std::string(first))));
      if (catalogue) return std::strcmp(first, kPasswordTable) == 0 ? Refuse(NoPrivilegeText(ShownObject(in, first), "SELECT")) : SQLITE_OK;
      // The stand-in's own triggers and views read as its own: no view of
      // the user's, none of whose reads are counted.
      if (OwnContext(inner)) return SQLITE_OK;
      if (inner) viewsCompiled_.insert(inner);
      if (second && !*second && !inner) return NeedBareRead(in, first);
      // What an UPDATE or DELETE reads (its WHERE, its SET's values) takes
      // SELECT as any other read.
      return NeedRead(in, first, inner);
    case SQLITE_SELECT:
      return inner && !OwnContext(inner) ? NeedViewRead(inner) : SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
      if (!first || HasPrefix(first, kSqlitePrefix)) return SQLITE_OK;
      if (catalogue) return Refuse(StandinMessage(kCatalogueWrite + ShownObject(in, first)));
      if (OwnContext(inner)) return SQLITE_OK;
      const char* privilege = action == SQLITE_INSERT ? "INSERT" : action == SQLITE_UPDATE ? "UPDATE" : "DELETE";
      return Need(privilege, in, first);
    }
    case SQLITE_FUNCTION:
      // A sequence's value is taken by its privilege, whether or not a row
      // comes to take it.
      if (second && strcasecmp(second, kNextValueFunction) == 0)
        for (const auto& [sequence, name] : sequences_)
          if (!May({kSequenceObjectType, sequence, name}, "SELECT", false))
            return Refuse(NoPrivilegeText(ShownObject(sequence, name), "SELECT"));
      for (const TOwnFunction& f : kOwnFunctions)
        if (second && strcasecmp(second, f.name) == 0 &&
            (!HasPrefix(inner, f.callerPrefix) || WithQuery(inner)))
          return Refuse(StandinMessage(kOwnFunction + std::string(second)));
      return SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
      if (catalogue) return Refuse(StandinMessage(kCatalogueWrite + ShownObject(in, first ? first : "")));
      if (HasPrefix(first, kStandinPrefix)) return Refuse(StandinMessage(kReservedName + std::string(first)));
      return in == kMainSchema ? SQLITE_OK : Need(kOwnerOnly, in, first ? first : "");
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
      if (catalogue) return Refuse(StandinMessage(kCatalogueWrite + ShownObject(in, second ? second : "")));
      return Need(kIndexPrivilege, in, second ? second : "");
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_VIEW:
      if (catalogue) return Refuse(StandinMessage(kCatalogueWrite + ShownObject(in, first ? first : "")));
      return Need(action == SQLITE_DROP_TABLE ? kDropPrivilege : kOwnerOnly, in, first ? first : "");
    case SQLITE_ALTER_TABLE:
      // SQLite names the schema first here.
      if (first && std::strcmp(first, kCatalogueSchema) == 0)
        return Refuse(StandinMessage(kCatalogueWrite + ShownObject(first, second ? second : "")));
      return Need(kAlterPrivilege, first ? first : "", second ? second : "");
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
      return Refuse(StandinMessage(kOwnObject + std::string(first ? first : "")));
    case SQLITE_PRAGMA:
      for (const char* pragma : kOwnPragmas)
        if (first && strcasecmp(first, pragma) == 0) return Refuse(StandinMessage(kOwnObject + std::string(first)));
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

TOwnStatements::TOwnStatements(TPrivileges& privileges) : privileges_(&privileges) { ++privileges_->ownDepth_; }

TOwnStatements::TOwnStatements(sqlite3* db) : privileges_(RegisteredPrivileges(db)) {
  if (privileges_) ++privileges_->ownDepth_;
}

TOwnStatements::~TOwnStatements() {
  if (privileges_) --privileges_->ownDepth_;
}

int ProbeCompile(sqlite3* db, const std::string& sql, TAuthorizerCallback probe, void* data) {
  // A session's own authorizer in place stays and hands SQLite's questions
  // over: setting another would have SQLite compile each prepared statement
  // of the connection again.
  TPrivileges* privileges = RegisteredPrivileges(db);
  const bool handedOver = privileges && !privileges->probe_ && privileges->InPlace();
  if (handedOver) {
    privileges->probe_ = probe;
    privileges->probeData_ = data;
  } else {
    sqlite3_set_authorizer(db, probe, data);
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  sqlite3_finalize(stmt);
  if (handedOver) {
    privileges->probe_ = nullptr;
    privileges->probeData_ = nullptr;
  } else {
    sqlite3_set_authorizer(db, nullptr, nullptr);
  }
  return rc;
}

TUserReadBeside::TUserReadBeside(TPrivileges& privileges, sqlite3* beside) : beside_(beside) {
  sqlite3_set_authorizer(beside_, &TPrivileges::Decide, &privileges);
}

// The stand-in's own reads there are its own.
TUserReadBeside::~TUserReadBeside() { sqlite3_set_authorizer(beside_, nullptr, nullptr); }

TUserStatements::TUserStatements(sqlite3* db) : privileges_(RegisteredPrivileges(db)) {
  if (!privileges_) return;
  ownDepth_ = std::exchange(privileges_->ownDepth_, 0);
  privileges_->refusal_.reset();
  privileges_->Install();
}

std::optional<std::string> TUserStatements::Refusal() const {
  return privileges_ ? privileges_->Refusal() : std::nullopt;
}

TUserStatements::~TUserStatements() {
  if (privileges_) privileges_->ownDepth_ = ownDepth_;
}

std::optional<std::string> SequenceRefusal(sqlite3* db, const std::string& schema, const std::string& sequence) {
  TPrivileges* privileges = RegisteredPrivileges(db);
  if (!privileges) return std::nullopt;
  if (privileges->ownDepth_ > 0 || privileges->May({kSequenceObjectType, schema, sequence}, "SELECT", false))
    return std::nullopt;
  return NoPrivilegeText(ShownObject(schema, sequence), "SELECT");
}

}  // namespace symfoware
