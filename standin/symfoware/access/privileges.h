// What a session's user may do to the objects of other users' schemas, as
// the catalogue grants it. SQLite's authorizer on the session's connection
// decides each statement while it is compiled: every table read, wherever
// it is read (WITH queries and subqueries among the rest), takes SELECT;
// a view of other schemas' tables reads as its owner may read now. The
// catalogue and the stand-in's own functions are the stand-in's alone.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "standin/symfoware/files/cataloguereads.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/session/statementrun.h"

struct sqlite3;

namespace symfoware {

namespace upkeep {
class TokenReader;
}

// SQLite's authorizer callback.
using TAuthorizerCallback = int (*)(void*, int, const char*, const char*, const char*, const char*);

class TPrivileges {
 public:
  // The grants are read where `reads` says.
  TPrivileges(QSqlDatabase& db, const std::string& user, TCatalogueReads& reads);
  ~TPrivileges();
  TPrivileges(const TPrivileges&) = delete;
  TPrivileges& operator=(const TPrivileges&) = delete;

  // Puts the authorizer (back) on the connection: the stand-in's probes of
  // a statement's tables set theirs for a moment.
  void Install();

  // The grants are read again before the next statement once another
  // session committed a change of the catalogue (`version`), this one
  // rolled back (`rollbacks`) or ran a statement that may change them
  // (Changed, with its text).
  void Follow(long long version, unsigned long long rollbacks);
  // `words` are those of the statement's reading (UpkeepWords).
  void Changed(const std::vector<QString>& words);
  // The same of a statement `text` cut into `tokens`, its words cut only
  // where they may change the grants.
  void Changed(const std::string& text, const std::vector<Token>& tokens);

  // Refuses, in the server's words, DDL, a GRANT or a REVOKE of the
  // stand-in's upkeep on an object of another user's schema that the user
  // holds no privilege for (the grant option for a GRANT or REVOKE, and on
  // what a view granted reads; the TRIGGER privilege on the table a trigger
  // fires on; SELECT on the table a foreign key references; the owner's
  // for a DSO or DSI), a grant, revoke or drop of a role by other than the
  // administrator or its definer, DDL on the catalogue's own objects, a
  // schema named after another user, a definition naming the stand-in's
  // own functions, and a view or table under a name the stand-in keeps for
  // its own objects. A name without a schema is the user's own schema's.
  // `words` are those of `sql`'s reading (UpkeepWords); `run` is the
  // statement as SQLite will run it.
  void CheckStatement(const std::string& sql, const std::vector<QString>& words, const TStatementRun& run);
  // Refuses, in the server's words, a hold of a table the user holds no
  // privilege at all on: neither its schema's owner nor the administrator,
  // and granted nothing on it.
  void CheckAnyPrivilege(const std::string& schema, const std::string& table);
  // The same for an EXCLUSIVE hold, which keeps the table's readers out:
  // the user must be one who may write it (INSERT, UPDATE or DELETE).
  void CheckWritePrivilege(const std::string& schema, const std::string& table);

  // A statement of the user's starts (as SQLite will read it): its
  // refusal is yet to come.
  void Starts(const TStatementRun& run);
  // The refusal of the running statement, when the authorizer stopped it.
  std::optional<std::string> Refusal() const;

 private:
  friend class TOwnStatements;
  friend class TUserStatements;
  friend class TUserReadBeside;
  friend int ProbeCompile(sqlite3*, const std::string&, TAuthorizerCallback, void*);
  friend std::optional<std::string> SequenceRefusal(sqlite3*, const std::string&, const std::string&);
  // Object type (as RDBII_PRIVILEGES has it), schema and name.
  using TObject = std::tuple<std::string, std::string, std::string>;

  static int Decide(void* self, int action, const char* first, const char* second, const char* schema,
                    const char* inner);
  int DecideForUser(int action, const char* first, const char* second, const char* schema, const char* inner);
  // SQLITE_OK when the user (or `reader`, whose view reads it) may, else
  // SQLITE_DENY with the refusal kept.
  int Need(const char* privilege, const std::string& schema, const std::string& table);
  int NeedAs(const std::string& reader, const char* privilege, const std::string& schema, const std::string& table);
  // A read of a table in the context SQLite names (`inner`: a view, a WITH
  // query or a trigger of the stand-in's).
  int NeedRead(const std::string& schema, const std::string& table, const char* inner);
  // Whether `inner` is one of the stand-in's own triggers.
  bool OwnContext(const char* inner) const;
  // Whether `inner` names one of the running statement's WITH queries;
  // asked for every read SQLite reports, and most statements have none.
  bool WithQuery(const char* inner) const;
  // A read SQLite reports without the view it is made for and with the
  // schema as written (a table none of whose columns are read, a key-only
  // read): the statement's own read of a table it names, else a read of
  // a view of the statement's.
  int NeedBareRead(const std::string& schema, const std::string& table);
  // A view's query is compiled (`view` as SQLite names it): a view the
  // statement names takes the user's SELECT, one a view of other schemas
  // reads its owner's, whatever columns are read of it.
  int NeedViewRead(const std::string& view);
  // The tables and views the statement names, a name without a schema the
  // user's.
  const std::set<std::pair<std::string, std::string>>& Named();
  // Keeps what a view of other schemas reads, from its TEMP text.
  void AddCrossReads(const std::string& schema, const std::string& view, const std::string& sql);
  int Refuse(std::string message);
  void CheckPrivilegeStatement(upkeep::TokenReader& r);
  void CheckRoleStatement(const std::vector<std::string>& roles);
  void CheckViewQuery(const TStatementRun& run);
  void CheckDefinition(const std::vector<std::string>& made, const TStatementRun& run);
  void CheckStorage(const TStatementRun& run);
  void CheckViewGrant(const TObject& view, const std::vector<std::string>& privileges);
  bool May(const TObject& object, const std::string& privilege, bool grantable) const;
  bool MayAs(const std::string& user, const TObject& object, const std::string& privilege, bool grantable) const;
  // Whether anyone holds a privilege on a trigger.
  bool GrantsOnTriggers() const;
  // A schema named after a user is that user's; any other its owner's.
  std::string OwnerOf(const std::string& schema) const;
  // Schema and name of a name as written, one without a schema in the user's.
  std::pair<std::string, std::string> Resolved(const std::vector<std::string>& parts) const;
  // Reads the user's kind, schemas and grants when they may have changed.
  void Load();
  // The grants are as the catalogue says; a transaction that held no lock
  // before they were read (`heldNone`) holds none after.
  void Loaded(bool heldNone);

  QSqlDatabase& db_;
  sqlite3* handle_;
  TCatalogueReads& reads_;
  std::string user_;
  bool administrator_ = false;
  std::set<std::string> administrators_, users_;
  std::map<std::string, std::string> schemaOwners_;
  // Grantee (a user or PUBLIC) → object → privilege → whether it may be
  // granted on; a role's privileges under each grantee of the role.
  std::map<std::string, std::map<TObject, std::map<std::string, bool>>> grants_;
  // The views kept in their schema's own file, by schema and name.
  std::set<std::pair<std::string, std::string>> views_;
  std::set<std::string> viewNames_;
  // What each view of other schemas reads, by its TEMP name.
  std::map<std::string, std::set<std::pair<std::string, std::string>>> crossReads_;
  bool stale_ = true;
  long long version_ = -1;
  unsigned long long rollbacks_ = 0;
  int ownDepth_ = 0;
  // Prepared once the authorizer is set (Install).
  sqlite3_stmt* watch_ = nullptr;
  // The TEMP text of a view of other schemas, kept for the views a script
  // makes one after another.
  sqlite3_stmt* crossText_ = nullptr;
  // A schema's owner, kept for the schemas a script makes one after another.
  sqlite3_stmt* schemaOwner_ = nullptr;
  // The first column of the first row `kept` (prepared from `sql` on first
  // use, on the session's connection, as the stand-in's own) gives for
  // `values`; none without a row.
  std::optional<std::string> KeptText(sqlite3_stmt*& kept, const std::string& sql,
                                      std::initializer_list<std::string_view> values);
  // The watch is being compiled again to learn whether this authorizer is
  // still SQLite's, and whether SQLite asked it.
  bool watching_ = false;
  bool asked_ = false;
  // Compiles the watch again; whether this authorizer was asked for it.
  bool PrepareWatch();
  // Whether this authorizer is SQLite's.
  bool InPlace();
  // A probe's authorizer that this one hands SQLite's questions to.
  TAuthorizerCallback probe_ = nullptr;
  void* probeData_ = nullptr;
  std::optional<std::string> refusal_;
  // The names the running statement gives its WITH queries, in capitals.
  std::set<std::string> withNames_;
  // Its text, what it names (read when first needed) and the views whose
  // queries SQLite compiled for it so far.
  std::string text_;
  std::optional<std::set<std::pair<std::string, std::string>>> named_;
  std::set<std::string> viewsCompiled_;
  // The sequences (schema, name) whose values it takes.
  std::vector<std::pair<std::string, std::string>> sequences_;
};

// The refusal, in the server's words, of the session's use of a sequence
// (NEXTVAL) it holds no privilege on; nothing on a connection without a
// session's privileges or while the stand-in's own statements run.
std::optional<std::string> SequenceRefusal(sqlite3* db, const std::string& schema, const std::string& sequence);

// Compiles `sql` with `probe` as the connection's authorizer, asked what
// it reads and writes, and drops it; SQLite's result of the compile.
int ProbeCompile(sqlite3* db, const std::string& sql, TAuthorizerCallback probe, void* data);

// While one lives, the statements run on the connection are the
// stand-in's own (its upkeep, or a function its triggers call): the
// authorizer lets them write the catalogue and reach every schema. A
// connection without a session's privileges is left alone.
class TOwnStatements {
 public:
  explicit TOwnStatements(TPrivileges& privileges);
  explicit TOwnStatements(sqlite3* db);
  ~TOwnStatements();
  TOwnStatements(const TOwnStatements&) = delete;
  TOwnStatements& operator=(const TOwnStatements&) = delete;

 private:
  TPrivileges* privileges_;
};

// While one lives, `beside` (the session's connection that reads the
// catalogue beside its transaction) compiles under the session's
// authorizer: a user's query run there is refused as on the session's own.
class TUserReadBeside {
 public:
  TUserReadBeside(TPrivileges& privileges, sqlite3* beside);
  ~TUserReadBeside();
  TUserReadBeside(const TUserReadBeside&) = delete;
  TUserReadBeside& operator=(const TUserReadBeside&) = delete;

 private:
  sqlite3* beside_;
};

// While one lives, what is run on the connection is decided as the
// session user's again, inside the stand-in's own statements: a user's
// definition that the upkeep makes for it.
class TUserStatements {
 public:
  explicit TUserStatements(sqlite3* db);
  ~TUserStatements();
  TUserStatements(const TUserStatements&) = delete;
  TUserStatements& operator=(const TUserStatements&) = delete;

  // The refusal of what ran meanwhile, when the check stopped it.
  std::optional<std::string> Refusal() const;

 private:
  TPrivileges* privileges_ = nullptr;
  int ownDepth_ = 0;
};

}  // namespace symfoware
