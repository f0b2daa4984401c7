#include "standin/symfoware/privileges.h"

#include <sqlite3.h>
#include <strings.h>

#include <cstring>
#include <utility>
#include <mutex>
#include <vector>

#include <QSqlQuery>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/createtable.h"
#include "standin/symfoware/crossview.h"
#include "standin/symfoware/names.h"
#include "standin/symfoware/routinecall.h"
#include "standin/symfoware/routinedef.h"
#include "standin/symfoware/sqlite.h"
#include "standin/symfoware/upkeep.h"
#include "standin/symfoware/upkeepparts.h"
#include "standin/symfoware/viewtext.h"

namespace symfoware {

namespace {

using platform::SqlError;

// Followed by the object, then the privilege and kPrivilegeEnd.
const char kNoPrivilege[] = "JYP3511E 権限がありません: ";
const char kPrivilegeLabel[] = " (";
const char kPrivilegeEnd[] = ")";
const char kGrantOptionLabel[] = " WITH GRANT OPTION";
const char kCatalogueWrite[] = "JYP3512E 定義情報表は利用者の文では更新できません: ";
const char kOwnFunction[] = "JYP3513E この関数は利用者の文からは呼び出せません: ";
const char kOwnObject[] = "JYP3514E この操作はスタンドインだけが行います: ";
const char kReservedName[] = "JYP3515E この名前はスタンドインのオブジェクトに予約されています: ";

// The stand-in's triggers, tables and functions are named so; a user's
// table or view may not be.
const char kStandinPrefix[] = "STANDIN_";
// Prepared, never run, once the authorizer is set: it stays unexpired
// while no other authorizer is set.
const char kInstalledWatch[] = "SELECT 1";
const char kPasswordTable[] = "STANDIN_PASSWORD";
// SQLite's own tables, written by DDL that the authorizer decides by its
// action.
const char kSqlitePrefix[] = "sqlite_";
const char kMainSchema[] = "main";
const char kTableObjectType[] = "TV";
const char kRoutineObjectType[] = "PR";
const char kExecutePrivilege[] = "EXECUTE";
const char kDropPrivilege[] = "DROP";
const char kIndexPrivilege[] = "INDEX";
const char kAlterPrivilege[] = "ALTER";
const char kTriggerPrivilege[] = "TRIGGER";
// A schema's owner, for what no privilege grants (creating in a schema,
// dropping a view).
const char kOwnerOnly[] = "OWNER";
const char kOwnerLabel[] = "スキーマの所有者";
const char kAdministratorLabel[] = "管理者";
const char kRoleGrantLabel[] = "管理者またはロールの定義者";
const char kAnyPrivilegeLabel[] = "いずれかの権限";

// The functions the stand-in registers for its own triggers, each callable
// only from the triggers of one kind (by their names' prefix): the length
// checks' and the foreign keys' actions.
struct TOwnFunction {
  const char* name;
  const char* callerPrefix;
};
const TOwnFunction kOwnFunctions[] = {
    {"STANDIN_LENGTHS", "STANDIN_LENGTH_"},
    {"STANDIN_FITS", "STANDIN_LENGTH_"},
    {"STANDIN_FIT", "STANDIN_LENGTH_"},
    {"STANDIN_REFIT", "STANDIN_LENGTH_"},
    {"STANDIN_REFERENCE_ACTION", "STANDIN_RULE."},
};

// The administrator kinds of RDBII_USER.USER_KIND, who may do anything.
const char* const kAdministratorKinds[] = {"A", "S"};

// Pragmas that change how a file is kept, which only the stand-in sets.
const char* const kOwnPragmas[] = {"writable_schema", "schema_version", "trusted_schema",
                                   "journal_mode",    "locking_mode",   "synchronous"};

// The grants a user holds, itself, through PUBLIC or through a role it (or
// PUBLIC) was granted, per kind of object (a role's never grantable). The
// rows a creator holds of its own objects are left out: their schema's
// owner needs none, and they grow with the catalogue.
const char kGrantsSql[] =
    "WITH G AS (SELECT OBJECT_TYPE, TABLE_CODE CODE, PRIVILEGE_TYPE, IS_GRANTABLE = 'YES' GRANTABLE "
    "FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE GRANTEE IN (?, 'PUBLIC') AND GRANTOR <> GRANTEE "
    "UNION ALL SELECT P.OBJECT_TYPE, P.OBJECT_CODE, P.PRIVILEGE_TYPE, 0 FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P "
    "JOIN RDBII_SYSTEM.RDBII_ROLE_GRANT R ON R.ROLE_CODE = P.ROLE_CODE WHERE R.GRANTEE IN (?, 'PUBLIC')) "
    "SELECT G.OBJECT_TYPE, O.SCHEMA_NAME, O.TABLE_NAME, G.PRIVILEGE_TYPE, G.GRANTABLE FROM G "
    "JOIN RDBII_SYSTEM.RDBII_TABLE O ON O.TABLE_CODE = G.CODE WHERE G.OBJECT_TYPE = 'TV' "
    "UNION ALL SELECT G.OBJECT_TYPE, O.SCHEMA_NAME, O.PROCEDURE_NAME, G.PRIVILEGE_TYPE, G.GRANTABLE FROM G "
    "JOIN RDBII_SYSTEM.RDBII_PROC O ON O.PROCEDURE_CODE = G.CODE WHERE G.OBJECT_TYPE = 'PR' "
    "UNION ALL SELECT G.OBJECT_TYPE, O.TRIG_SCHEMA_NAME, O.TRIG_NAME, G.PRIVILEGE_TYPE, G.GRANTABLE FROM G "
    "JOIN RDBII_SYSTEM.RDBII_TRIGGER O ON O.TRIG_CODE = G.CODE WHERE G.OBJECT_TYPE = 'TR' "
    "UNION ALL SELECT G.OBJECT_TYPE, O.SCHEMA_NAME, O.SEQUENCE_NAME, G.PRIVILEGE_TYPE, G.GRANTABLE FROM G "
    "JOIN RDBII_SYSTEM.RDBII_SEQUENCE O ON O.SEQUENCE_CODE = G.CODE WHERE G.OBJECT_TYPE = 'SQ'";

// The kinds a DDL statement or a privilege statement names, with the
// object type their privileges are kept under.
struct TDdlKind {
  const char* word;
  const char* objectType;
};
const TDdlKind kDdlKinds[] = {{"TABLE", "TV"},    {"VIEW", "TV"},    {"PROCEDURE", "PR"},
                              {"FUNCTION", "PR"}, {"TRIGGER", "TR"}, {"SEQUENCE", "SQ"}};

bool HasPrefix(const char* text, const char* prefix) {
  return text && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string ShownObject(const std::string& schema, const std::string& name) { return schema + '.' + name; }

std::string NoPrivilegeText(const std::string& object, const std::string& privilege, bool grantable = false) {
  const std::string needed = privilege == kOwnerOnly ? kOwnerLabel : privilege;
  return StandinMessage(kNoPrivilege + object + kPrivilegeLabel + needed + (grantable ? kGrantOptionLabel : "") +
                        kPrivilegeEnd);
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

// The names of a dotted name from the reader, unquoted or folded; an
// unquoted name ends where a parenthesis glued to it begins.
std::vector<std::string> DottedNameOf(upkeep::TokenReader& r) {
  std::vector<std::string> parts;
  do {
    std::optional<QString> part = r.Next();
    if (!part) break;
    if (!part->startsWith('"')) part->truncate(part->indexOf('(') < 0 ? part->size() : part->indexOf('('));
    parts.push_back(NameOf(*part).toStdString());
  } while (r.Take("."));
  return parts;
}

using TNamed = std::optional<std::pair<std::string, std::string>>;

// Schema and name of a qualified name; an unqualified one is left to the
// upkeep, which finds it in the user's own schema or nowhere.
TNamed QualifiedObject(const std::vector<std::string>& parts) {
  if (parts.size() < 2) return std::nullopt;
  return std::pair{parts[parts.size() - 2], parts.back()};
}

const TDdlKind* TakeDdlKind(upkeep::TokenReader& r) {
  for (const TDdlKind& k : kDdlKinds)
    if (r.Take(k.word)) return &k;
  return nullptr;
}

// The table a trigger fires on: its schema is the trigger's when not
// given; with neither named it is the user's own, left to the upkeep.
TNamed TriggeredTable(const std::string& sql) {
  const std::optional<TCreateTrigger> trigger = ParseCreateTrigger(sql);
  if (!trigger) return std::nullopt;
  const std::string schema = trigger->table.schema.empty() ? trigger->name.schema : trigger->table.schema;
  if (schema.empty()) return std::nullopt;
  return std::pair{schema, trigger->table.name};
}

}  // namespace

TPrivileges::TPrivileges(QSqlDatabase& db, const std::string& user)
    : db_(db), handle_(SqliteHandle(db)), user_(user) {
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
  if (db_.isOpen()) sqlite3_set_authorizer(handle_, nullptr, nullptr);
}

// Setting an authorizer has SQLite compile each of its prepared statements
// again before its next run: one still in place is left as it is. Any
// authorizer set since (a probe's, for a moment) marks every prepared
// statement, the watch too, to be compiled again.
void TPrivileges::Install() {
  if (watch_ && !sqlite3_expired(watch_)) return;
  sqlite3_set_authorizer(handle_, &TPrivileges::Decide, this);
  sqlite3_finalize(watch_);
  watch_ = nullptr;
  if (sqlite3_prepare_v3(handle_, kInstalledWatch, -1, SQLITE_PREPARE_PERSISTENT, &watch_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(watch_);
    watch_ = nullptr;  // set again each time
  }
}

void TPrivileges::Follow(long long version, unsigned long long rollbacks) {
  if (version != version_ || rollbacks != rollbacks_) stale_ = true;
  version_ = version;
  rollbacks_ = rollbacks;
  refusal_.reset();
  Load();
}

std::optional<std::string> TPrivileges::Refusal() const { return refusal_; }

void TPrivileges::Starts(TStatementKind kind, const std::vector<Token>& tokens) {
  refusal_.reset();
  written_.reset();
  const bool deletes = kind == TStatementKind::Delete && tokens.size() > 1 && IsWordToken(tokens[1], {"FROM"});
  if (kind != TStatementKind::Update && !deletes) return;
  // [schema.]table right after UPDATE or DELETE FROM.
  std::vector<std::string> parts;
  for (size_t at = deletes ? 2 : 1; at < tokens.size() && tokens[at].kind != Token::Punct; at += 2) {
    parts.push_back(tokens[at].kind == Token::Quoted ? tokens[at].text : FoldName(tokens[at].text));
    if (at + 1 >= tokens.size() || tokens[at + 1].kind != Token::Punct || tokens[at + 1].text != ".") break;
  }
  if (parts.empty()) return;
  written_ = TWritten{parts.size() > 1 ? parts[parts.size() - 2] : std::string(), parts.back(),
                      kind == TStatementKind::Update ? "UPDATE" : "DELETE"};
}

void TPrivileges::Load() {
  if (!stale_) return;
  const TOwnStatements own(*this);
  // A transaction that held no lock holds none after the grants are read
  // either: a read lock would keep its next write from waiting its turn.
  const bool heldNone = sqlite3_get_autocommit(handle_) == 0 && sqlite3_txn_state(handle_, nullptr) == SQLITE_TXN_NONE;
  const QVariant user = QString::fromStdString(user_);
  administrator_ = false;
  QSqlQuery kind = Run(db_, "SELECT USER_KIND FROM RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = ?", {user});
  if (kind.next())
    for (const char* k : kAdministratorKinds) administrator_ = administrator_ || kind.value(0).toString() == k;
  kind.finish();
  ownSchemas_.clear();
  QSqlQuery schemas = Run(db_, "SELECT SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_OWNER = ?", {user});
  while (schemas.next()) ownSchemas_.insert(schemas.value(0).toString().toStdString());
  schemas.finish();
  grants_.clear();
  // An administrator needs no grant.
  if (administrator_) return Loaded(heldNone);
  QSqlQuery grants = Run(db_, kGrantsSql, {user, user});
  while (grants.next())
    grants_[{grants.value(0).toString().toStdString(), grants.value(1).toString().toStdString(),
             grants.value(2).toString().toStdString()}][grants.value(3).toString().toStdString()] |=
        grants.value(4).toBool();
  grants.finish();
  Loaded(heldNone);
}

void TPrivileges::Loaded(bool heldNone) {
  if (heldNone && sqlite3_txn_state(handle_, nullptr) == SQLITE_TXN_READ &&
      sqlite3_exec(handle_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
    sqlite3_exec(handle_, "BEGIN", nullptr, nullptr, nullptr);
  stale_ = false;
}

void TPrivileges::Changed(const std::vector<QString>& words) {
  upkeep::TokenReader r(words);
  // What makes a user an administrator, a schema its own or a privilege
  // held; a table, view or index made changes none of that.
  if (r.Take("GRANT") || r.Take("REVOKE") || r.Take("DROP") || r.Take("SET") ||
      ((r.Take("CREATE") || r.Take("ALTER")) && (r.Is("SCHEMA") || r.Is("USER") || r.Is("ROLE"))))
    stale_ = true;
}

bool TPrivileges::May(const TObject& object, const std::string& privilege, bool grantable) const {
  if (administrator_ || ownSchemas_.count(std::get<1>(object))) return true;
  const auto held = grants_.find(object);
  if (held == grants_.end()) return false;
  const auto one = held->second.find(privilege);
  return one != held->second.end() && (one->second || !grantable);
}

int TPrivileges::Refuse(std::string message) {
  refusal_ = std::move(message);
  return SQLITE_DENY;
}

int TPrivileges::Need(const char* privilege, const std::string& schema, const std::string& table) {
  if (schema == kMainSchema) return SQLITE_OK;
  // A view of another schema's tables is read through its TEMP view,
  // named after the view; the session's other TEMP objects are its own.
  if (schema == kTempSchema) {
    const size_t dot = table.find('.');
    if (dot == std::string::npos) return SQLITE_OK;
    return Need(privilege, table.substr(0, dot), table.substr(dot + 1));
  }
  if (May({kTableObjectType, schema, table}, privilege, false)) return SQLITE_OK;
  return Refuse(NoPrivilegeText(ShownObject(schema, table), privilege));
}

int TPrivileges::Decide(void* self, int action, const char* first, const char* second, const char* schema,
                        const char* inner) {
  auto* privileges = static_cast<TPrivileges*>(self);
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
      if (catalogue) return std::strcmp(first, kPasswordTable) == 0 ? Refuse(NoPrivilegeText(ShownObject(in, first), "SELECT")) : SQLITE_OK;
      // What a view or one of the stand-in's triggers reads is decided by
      // the view's privilege, or is the stand-in's. The table an UPDATE or
      // DELETE writes is read for its rows by the privilege to write it.
      if (inner) return SQLITE_OK;
      if (written_ && written_->table == first && (written_->schema.empty() || written_->schema == in) &&
          !May({kTableObjectType, in, first}, "SELECT", false))
        return Need(written_->privilege.c_str(), in, first);
      return Need("SELECT", in, first);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
      if (!first || HasPrefix(first, kSqlitePrefix)) return SQLITE_OK;
      if (catalogue) return Refuse(StandinMessage(kCatalogueWrite + ShownObject(in, first)));
      if (inner) return SQLITE_OK;
      const char* privilege = action == SQLITE_INSERT ? "INSERT" : action == SQLITE_UPDATE ? "UPDATE" : "DELETE";
      return Need(privilege, in, first);
    }
    case SQLITE_FUNCTION:
      for (const TOwnFunction& f : kOwnFunctions)
        if (second && strcasecmp(second, f.name) == 0 && !HasPrefix(inner, f.callerPrefix))
          return Refuse(StandinMessage(kOwnFunction + std::string(second)));
      return SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
      if (catalogue) return Refuse(StandinMessage(kCatalogueWrite + ShownObject(in, first ? first : "")));
      if (HasPrefix(first, kStandinPrefix)) return Refuse(StandinMessage(kReservedName + std::string(first)));
      return ownSchemas_.count(in) || administrator_ || in == kMainSchema ? SQLITE_OK
                                                                           : Need(kOwnerOnly, in, first ? first : "");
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

void TPrivileges::CheckStatement(const std::string& sql, const std::vector<QString>& words, const TStatementRun& run) {
  upkeep::TokenReader r(words);
  const auto require = [this](const char* type, const TNamed& object, const std::string& privilege, bool grantable) {
    if (!object) return;
    // The catalogue's objects are changed by the stand-in's own statements alone.
    if (object->first == kCatalogueSchema && ownDepth_ == 0)
      throw SqlError(StandinMessage(kCatalogueWrite + ShownObject(object->first, object->second)));
    if (!May({type, object->first, object->second}, privilege, grantable))
      throw SqlError(NoPrivilegeText(ShownObject(object->first, object->second), privilege, grantable));
  };
  Load();
  // Users are the administrator's to make, change and drop; a user may
  // change its own password.
  if (r.Is("USER", 1) && (r.Is("CREATE") || r.Is("ALTER") || r.Is("DROP"))) {
    const bool alter = r.Is("ALTER");
    r.Next();
    r.Next();
    const std::vector<std::string> named = DottedNameOf(r);
    if (!administrator_ && !(alter && named.size() == 1 && named.front() == user_))
      throw SqlError(NoPrivilegeText("USER " + (named.empty() ? std::string() : named.front()), kAdministratorLabel));
    return;
  }
  if (r.Take({"DROP", "SCHEMA"})) {
    const std::vector<std::string> named = DottedNameOf(r);
    if (!named.empty() && !administrator_ && !ownSchemas_.count(named.front()))
      throw SqlError(NoPrivilegeText(named.front(), kOwnerOnly));
    return;
  }
  if (r.Take("DROP")) {
    if (const TDdlKind* kind = TakeDdlKind(r)) {
      const bool view = std::strcmp(kind->word, "VIEW") == 0;
      require(kind->objectType, QualifiedObject(DottedNameOf(r)), view ? kOwnerOnly : kDropPrivilege, false);
    } else if (r.Take("INDEX")) {
      // [<schema>.]<table>.<index>
      std::vector<std::string> parts = DottedNameOf(r);
      if (!parts.empty()) parts.pop_back();
      require(kTableObjectType, QualifiedObject(parts), kIndexPrivilege, false);
    } else if (r.Take("ROLE")) {
      CheckRoleStatement(DottedNameOf(r));
    }
    return;
  }
  if (r.Take("CALL")) return require(kRoutineObjectType, QualifiedObject(DottedNameOf(r)), kExecutePrivilege, false);
  if (r.Take({"ALTER", "TABLE"})) return require(kTableObjectType, QualifiedObject(DottedNameOf(r)), kAlterPrivilege, false);
  if (!r.Take("CREATE")) return CheckPrivilegeStatement(r);
  r.Take({"GLOBAL", "TEMPORARY"});
  if (r.Take("INDEX")) {
    // [<schema>.]<table>.<index>, or <index> ON [<schema>.]<table>
    std::vector<std::string> parts = DottedNameOf(r);
    if (r.Take("ON")) {
      parts = DottedNameOf(r);
    } else if (!parts.empty()) {
      parts.pop_back();
    }
    return require(kTableObjectType, QualifiedObject(parts), kIndexPrivilege, false);
  }
  if (r.Take("DSO")) {
    // CREATE DSO <index> INDEX ON [<schema>.]<table>
    r.Next();
    if (r.Take({"INDEX", "ON"})) require(kTableObjectType, QualifiedObject(DottedNameOf(r)), kIndexPrivilege, false);
    return;
  }
  if (const TDdlKind* kind = TakeDdlKind(r)) {
    const std::vector<std::string> parts = DottedNameOf(r);
    if (!parts.empty() && HasPrefix(parts.back().c_str(), kStandinPrefix))
      throw SqlError(StandinMessage(kReservedName + parts.back()));
    require(kind->objectType, QualifiedObject(parts), kOwnerOnly, false);
    if (std::strcmp(kind->word, "VIEW") == 0) CheckViewQuery(run);
    if (std::strcmp(kind->word, "TRIGGER") == 0)
      require(kTableObjectType, TriggeredTable(sql), kTriggerPrivilege, false);
  }
}

// Granting or revoking a role is the administrator's or its definer's: the
// catalogue keeps no admin option of a role's grant.
void TPrivileges::CheckRoleStatement(const std::vector<std::string>& roles) {
  if (administrator_) return;
  for (const std::string& role : roles) {
    QSqlQuery owner = Run(db_, "SELECT ROLE_OWNER FROM RDBII_SYSTEM.RDBII_ROLE WHERE ROLE_NAME = ?",
                          {QString::fromStdString(role)});
    // A role that does not exist is the upkeep's to refuse.
    const bool refused = owner.next() && owner.value(0).toString().toStdString() != user_;
    owner.finish();
    if (refused) throw SqlError(NoPrivilegeText("ROLE " + role, kRoleGrantLabel));
  }
}

void TPrivileges::CheckAnyPrivilege(const std::string& schema, const std::string& table) {
  Load();
  if (administrator_ || ownSchemas_.count(schema) || grants_.count({kTableObjectType, schema, table})) return;
  throw SqlError(NoPrivilegeText(ShownObject(schema, table), kAnyPrivilegeLabel));
}

// A view's readers read what it reads by the view's privilege alone, so
// its maker must be allowed to read all of it: the query the view will run
// is compiled as the user's own before the view is made.
void TPrivileges::CheckViewQuery(const TStatementRun& run) {
  if (administrator_) return;
  const std::optional<TPlainView> view = PlainView(run.text, run.tokens);
  if (!view) return;
  const std::string probe = "SELECT * FROM (" + ViewQuery(view->text, view->tokens) + ")";
  refusal_.reset();
  Install();
  sqlite3_stmt* stmt = nullptr;
  const int compiled = sqlite3_prepare_v2(handle_, probe.c_str(), static_cast<int>(probe.size()), &stmt, nullptr);
  const std::string failure = compiled == SQLITE_OK ? std::string() : sqlite3_errmsg(handle_);
  sqlite3_finalize(stmt);
  if (refusal_) throw SqlError(*std::exchange(refusal_, std::nullopt));
  // A query that does not compile as the user's was not checked: no view is made of it.
  if (compiled != SQLITE_OK) throw SqlError(StandinMessage(ServerErrorText(failure)));
}

// A GRANT or REVOKE of privileges on an object: the owner's, or of the
// grant option of each.
void TPrivileges::CheckPrivilegeStatement(upkeep::TokenReader& r) {
  const bool grant = r.Take("GRANT");
  if (!grant && !r.Take("REVOKE")) return;
  r.Take({"GRANT", "OPTION", "FOR"});
  std::vector<std::string> privileges, roles;
  for (std::optional<QString> word = r.Next(); word && word->compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0;
       word = r.Next()) {
    if (*word == QLatin1String(",")) continue;
    // A role's grant names no object.
    if (word->compare(QLatin1String("TO"), Qt::CaseInsensitive) == 0 ||
        word->compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0)
      return CheckRoleStatement(roles);
    privileges.push_back(word->toUpper().toStdString());
    roles.push_back(NameOf(*word).toStdString());
  }
  // ALL [PRIVILEGES] is the owner's to give.
  if (!privileges.empty() && privileges.front() == "ALL") privileges = {kOwnerOnly};
  // A view is named with TABLE or without a keyword; DBSPACE is no
  // schema's object.
  if (r.Is("DBSPACE")) return;
  const TDdlKind* kind = TakeDdlKind(r);
  const TNamed object = QualifiedObject(DottedNameOf(r));
  if (!object) return;
  for (const std::string& privilege : privileges)
    if (!May({kind ? kind->objectType : kTableObjectType, object->first, object->second}, privilege, true))
      throw SqlError(NoPrivilegeText(ShownObject(object->first, object->second), privilege, true));
}

TOwnStatements::TOwnStatements(TPrivileges& privileges) : privileges_(&privileges) { ++privileges_->ownDepth_; }

TOwnStatements::TOwnStatements(sqlite3* db) : privileges_(nullptr) {
  TRegistry& registry = PrivilegeRegistry();
  const std::lock_guard<std::mutex> hold(registry.lock);
  const auto found = registry.sessions.find(db);
  if (found == registry.sessions.end()) return;
  privileges_ = found->second;
  ++privileges_->ownDepth_;
}

TOwnStatements::~TOwnStatements() {
  if (privileges_) --privileges_->ownDepth_;
}

}  // namespace symfoware
