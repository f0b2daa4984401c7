// The checks of a statement against the user's privileges before it runs:
// what it defines, stores, grants and reads through a view's query.
#include "standin/symfoware/access/privileges.h"

#include <sqlite3.h>
#include <strings.h>
#include <cstring>
#include <utility>
#include <mutex>
#include <vector>
#include <QSqlQuery>
#include "platform/sqlbackend.h"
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
#include "standin/symfoware/access/privilegeparts.h"

namespace symfoware {

using namespace privilegeparts;
using platform::SqlError;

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
  const auto named = [this](upkeep::TokenReader& from) { return TNamed(Resolved(DottedNameOf(from))); };
  Load();
  // Users are the administrator's to make, change and drop; a user may
  // change its own password.
  if (r.Is("USER", 1) && (r.Is("CREATE") || r.Is("ALTER") || r.Is("DROP"))) {
    const bool alter = r.Is("ALTER");
    r.Next();
    r.Next();
    const std::vector<std::string> user = DottedNameOf(r);
    if (!administrator_ && !(alter && user.size() == 1 && user.front() == user_))
      throw SqlError(NoPrivilegeText("USER " + (user.empty() ? std::string() : user.front()), kAdministratorLabel));
    return;
  }
  // A schema named after a user is that user's: nobody else makes it.
  if (r.Take({"CREATE", "SCHEMA"})) {
    const std::vector<std::string> schema = DottedNameOf(r);
    if (!schema.empty() && users_.count(schema.front()) && schema.front() != user_)
      throw SqlError(NoPrivilegeText(schema.front(), kOwnerOnly));
    return;
  }
  if (r.Take({"DROP", "SCHEMA"})) {
    const std::vector<std::string> schema = DottedNameOf(r);
    if (!schema.empty() && !administrator_ && OwnerOf(schema.front()) != user_)
      throw SqlError(NoPrivilegeText(schema.front(), kOwnerOnly));
    return;
  }
  if (r.Is("DSO", 1) || r.Is("DSI", 1)) return CheckStorage(run);
  if (r.Take("DROP")) {
    if (const TDdlKind* kind = TakeDdlKind(r)) {
      const bool view = std::strcmp(kind->word, "VIEW") == 0;
      require(kind->objectType, named(r), view ? kOwnerOnly : kDropPrivilege, false);
    } else if (r.Take("INDEX")) {
      // [<schema>.]<table>.<index>
      std::vector<std::string> parts = DottedNameOf(r);
      if (!parts.empty()) parts.pop_back();
      require(kTableObjectType, Resolved(parts), kIndexPrivilege, false);
    } else if (r.Take("ROLE")) {
      CheckRoleStatement(DottedNameOf(r));
    }
    return;
  }
  if (r.Take("CALL")) return require(kRoutineObjectType, named(r), kExecutePrivilege, false);
  if (r.Take({"ALTER", "TABLE"})) {
    const TNamed table = named(r);
    require(kTableObjectType, table, kAlterPrivilege, false);
    return CheckDefinition({table->first, table->second}, run);
  }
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
    return require(kTableObjectType, Resolved(parts), kIndexPrivilege, false);
  }
  if (const TDdlKind* kind = TakeDdlKind(r)) {
    const std::vector<std::string> parts = DottedNameOf(r);
    if (!parts.empty() && HasPrefix(parts.back().c_str(), kStandinPrefix))
      throw SqlError(StandinMessage(kReservedName + parts.back()));
    const TNamed made = Resolved(parts);
    require(kind->objectType, made, kOwnerOnly, false);
    if (std::strcmp(kind->word, "VIEW") == 0) CheckViewQuery(run);
    if (std::strcmp(kind->word, "TRIGGER") == 0)
      require(kTableObjectType, TriggeredTable(sql, user_), kTriggerPrivilege, false);
    CheckDefinition({made->first, made->second}, run);
  }
}

// What a definition names beyond its own object: none of the stand-in's
// own functions, which would run for whoever's statement reads it; and
// the table a foreign key references, which the user must be able to read
// (the key tells which of its rows exist, and holds back its owner's
// DELETE, UPDATE and DROP).
void TPrivileges::CheckDefinition(const std::vector<std::string>& made, const TStatementRun& run) {
  const std::vector<Token>& tokens = run.tokens;
  for (size_t at = 0; at + 1 < tokens.size(); ++at) {
    if (tokens[at].kind == Token::Punct || tokens[at + 1].kind != Token::Punct || tokens[at + 1].text != "(") continue;
    for (const TOwnFunction& f : kOwnFunctions)
      if (strcasecmp(tokens[at].text.c_str(), f.name) == 0)
        throw SqlError(StandinMessage(kOwnFunction + tokens[at].text));
  }
  // A sequence a definition takes values of (a DEFAULT's) takes its
  // privilege, as the definition may run as the stand-in's (a foreign key's
  // SET DEFAULT).
  for (const auto& [schema, sequence] : NextValues(tokens))
    if (!May({kSequenceObjectType, schema, sequence}, "SELECT", false))
      throw SqlError(NoPrivilegeText(ShownObject(schema, sequence), "SELECT"));
  std::vector<std::pair<std::string, std::string>> referenced;
  if (const std::optional<TableConstraints> constraints = TakeTableConstraints(run.text, tokens))
    for (const TableConstraint& c : constraints->constraints)
      if (c.type == TableConstraint::Type::ForeignKey)
        referenced.push_back({c.refSchema.empty() ? made.front() : c.refSchema, c.refTable});
  // A constraint ALTER TABLE adds is read as one of the table's list.
  const std::optional<TAlterTable> alter = ReadAlterTable(run.text, tokens);
  if (alter && alter->change == TAlterTable::Change::Constraint && !alter->unique) {
    const std::string listed = "CREATE TABLE " + QuotedName(made.back()) + " (" + alter->text + ")";
    if (const std::optional<TableConstraints> added = TakeTableConstraints(listed, Tokens(listed)))
      for (const TableConstraint& c : added->constraints)
        if (c.type == TableConstraint::Type::ForeignKey)
          referenced.push_back({c.refSchema.empty() ? made.front() : c.refSchema, c.refTable});
  }
  for (const auto& [schema, table] : referenced)
    if (!May({kTableObjectType, schema, table}, "SELECT", false))
      throw SqlError(NoPrivilegeText(ShownObject(schema, table), "SELECT"));
}

// A DSO or DSI is made and dropped by the owner of its table's schema
// (an index's DSO by a holder of the INDEX privilege on the table).
void TPrivileges::CheckStorage(const TStatementRun& run) {
  const std::optional<TStorageStatement> statement = ParseStorageStatement(run.text, run.tokens);
  if (!statement) return;
  const auto require = [this](const std::string& schema, const std::string& table, const std::string& privilege) {
    if (schema == kCatalogueSchema || !May({kTableObjectType, schema, table}, privilege, false))
      throw SqlError(NoPrivilegeText(ShownObject(schema, table), privilege));
  };
  if (const auto* dso = std::get_if<TCreateDso>(&*statement)) {
    const auto [schema, table] = Resolved({dso->table.schema.empty() ? user_ : dso->table.schema, dso->table.name});
    return require(schema, table, dso->index ? kIndexPrivilege : kOwnerOnly);
  }
  // A DSO's and a DSI's names are the database's: the tables of those of
  // the name (in the schema named, when one is) must each be the user's,
  // or the table of that name whose storage bears its name.
  std::string named, schema;
  const char* column = "DSO_NAME";
  if (const auto* dsi = std::get_if<TCreateDsi>(&*statement)) named = dsi->dso;
  if (const auto* drop = std::get_if<TDropStorage>(&*statement)) {
    named = drop->name.name;
    schema = drop->name.schema;
    if (!drop->dso) column = "NAME";
  }
  if (named.empty()) return;
  const TOwnStatements own(*this);
  const QString name = QString::fromStdString(named), in = QString::fromStdString(schema);
  const auto found = [&](const std::string& sql, const std::vector<QVariant>& values) {
    std::vector<std::pair<std::string, std::string>> tables;
    QSqlQuery rows = Run(db_, sql, values);
    while (rows.next())
      tables.push_back({rows.value(0).toString().toStdString(), rows.value(1).toString().toStdString()});
    rows.finish();
    return tables;
  };
  std::vector<std::pair<std::string, std::string>> tables = found(
      "SELECT SCHEMA_NAME, TABLE_NAME FROM RDBII_SYSTEM.STANDIN_DSO WHERE DSO_NAME = ? AND ? = 'DSO_NAME' "
      "AND (? = '' OR SCHEMA_NAME = ?) UNION ALL SELECT SCHEMA_NAME, TABLE_NAME FROM RDBII_SYSTEM.RDBII_DSI_STATUS "
      "WHERE (CASE ? WHEN 'NAME' THEN NAME ELSE DSO_NAME END) = ? AND (? = '' OR SCHEMA_NAME = ?) "
      "UNION ALL SELECT T.SCHEMA_NAME, T.TABLE_NAME FROM RDBII_SYSTEM.RDBII_INDEX I JOIN RDBII_SYSTEM.RDBII_TABLE T "
      "ON T.TABLE_CODE = I.TABLE_CODE WHERE I.INDEX_DSO_NAME = ? AND ? = 'DSO_NAME' AND (? = '' OR T.SCHEMA_NAME = ?)",
      {name, QString::fromLatin1(column), in, in, QString::fromLatin1(column), name, in, in, name,
       QString::fromLatin1(column), in, in});
  if (tables.empty())
    tables = found("SELECT SCHEMA_NAME, TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = ? "
                   "AND TABLE_TYPE <> 'VW' AND (? = '' OR SCHEMA_NAME = ?)",
                   {name, in, in});
  for (const auto& [in, table] : tables) require(in, table, kOwnerOnly);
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
  if (administrator_ || OwnerOf(schema) == user_) return;
  for (const std::string& grantee : {user_, std::string(kPublic)}) {
    const auto of = grants_.find(grantee);
    if (of != grants_.end() && of->second.count({kTableObjectType, schema, table})) return;
  }
  throw SqlError(NoPrivilegeText(ShownObject(schema, table), kAnyPrivilegeLabel));
}

void TPrivileges::CheckWritePrivilege(const std::string& schema, const std::string& table) {
  Load();
  // Who may change or drop the table may also hold it alone for that.
  for (const char* privilege : {"INSERT", "UPDATE", "DELETE", kAlterPrivilege, kDropPrivilege})
    if (MayAs(user_, {kTableObjectType, schema, table}, privilege, false)) return;
  throw SqlError(NoPrivilegeText(ShownObject(schema, table), kWritePrivilegeLabel));
}

// A view's readers read what it reads by the view's privilege alone, so
// its maker must be allowed to read all of it: the query the view will run
// is compiled as the user's own before the view is made.
void TPrivileges::CheckViewQuery(const TStatementRun& run) {
  if (administrator_) return;
  const std::optional<TPlainView> view = PlainView(run.text, run.tokens);
  if (!view) return;
  // The views of other schemas it reads are read where SQLite holds them.
  std::string query = ViewQuery(view->text, view->tokens);
  {
    const TOwnStatements own(*this);
    query = WithTempViews(query, TempViews(handle_));
  }
  const std::string probe = "SELECT * FROM (" + query + ")";
  refusal_.reset();
  text_ = probe;
  named_.reset();
  viewsCompiled_.clear();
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
    roles.push_back(NameText(*word));
  }
  // ALL [PRIVILEGES] is the owner's to give.
  if (!privileges.empty() && privileges.front() == "ALL") privileges = {kOwnerOnly};
  // A view is named with TABLE or without a keyword; DBSPACE is no
  // schema's object.
  if (r.Is("DBSPACE")) return;
  const TDdlKind* kind = TakeDdlKind(r);
  const auto [schema, name] = Resolved(DottedNameOf(r));
  const TObject object{kind ? kind->objectType : kTableObjectType, schema, name};
  for (const std::string& privilege : privileges)
    if (!May(object, privilege, true))
      throw SqlError(NoPrivilegeText(ShownObject(schema, name), privilege, true));
  if (grant && !kind) CheckViewGrant(object, privileges);
}

// A view's owner passes on a privilege of the view only as far as it may
// pass on that privilege of what the view reads of other schemas.
void TPrivileges::CheckViewGrant(const TObject& view, const std::vector<std::string>& privileges) {
  const std::string& schema = std::get<1>(view);
  if (administrator_ || OwnerOf(schema) != user_) return;
  std::string text;
  {
    const TOwnStatements own(*this);
    QSqlQuery read = Run(db_, std::string("SELECT VIEW_SQL FROM RDBII_SYSTEM.") + kCrossViewTable +
                                  " WHERE SCHEMA_NAME = ? AND VIEW_NAME = ?",
                         {QString::fromStdString(schema), QString::fromStdString(std::get<2>(view))});
    if (read.next()) text = read.value(0).toString().toStdString();
    read.finish();
  }
  if (text.empty()) return;
  for (const TTableReference& table : ReadStatement(text).tables) {
    std::string in = table.name.schema, name = table.name.name;
    const size_t dot = name.find('.');
    if (in == kTempSchema && dot != std::string::npos) {
      in = name.substr(0, dot);
      name = name.substr(dot + 1);
    }
    if (in.empty() || in == schema) continue;
    for (const std::string& privilege : privileges) {
      const std::string passed = privilege == kOwnerOnly ? "SELECT" : privilege;
      if (!May({kTableObjectType, in, name}, passed, true))
        throw SqlError(NoPrivilegeText(ShownObject(in, name), passed, true));
    }
  }
}

}  // namespace symfoware
