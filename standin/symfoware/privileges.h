// What a session's user may do to the objects of other users' schemas, as
// the catalogue grants it. SQLite's authorizer on the session's connection
// decides each statement while it is compiled; the catalogue and the
// stand-in's own functions are the stand-in's alone.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "standin/symfoware/reading.h"
#include "standin/symfoware/statementrun.h"

struct sqlite3;

namespace symfoware {

namespace upkeep {
class TokenReader;
}

class TPrivileges {
 public:
  TPrivileges(QSqlDatabase& db, const std::string& user);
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

  // Refuses, in the server's words, DDL, a GRANT or a REVOKE of the
  // stand-in's upkeep on an object of another user's schema that the user
  // holds no privilege for (the grant option for a GRANT or REVOKE; the
  // TRIGGER privilege on the table a trigger fires on), a grant, revoke or
  // drop of a role by other than the administrator or its definer, DDL on
  // the catalogue's own objects, and a view or table under a name the
  // stand-in keeps for its own objects. `words` are those of `sql`'s
  // reading (UpkeepWords); `run` is the statement as SQLite will run it.
  void CheckStatement(const std::string& sql, const std::vector<QString>& words, const TStatementRun& run);
  // Refuses, in the server's words, a hold of a table the user holds no
  // privilege at all on: neither its schema's owner nor the administrator,
  // and granted nothing on it.
  void CheckAnyPrivilege(const std::string& schema, const std::string& table);

  // A statement of the user's starts (its kind and its tokens as SQLite
  // will read it): its refusal is yet to come.
  void Starts(TStatementKind kind, const std::vector<Token>& tokens);
  // The refusal of the running statement, when the authorizer stopped it.
  std::optional<std::string> Refusal() const;

 private:
  friend class TOwnStatements;
  // Object type (as RDBII_PRIVILEGES has it), schema and name.
  using TObject = std::tuple<std::string, std::string, std::string>;

  static int Decide(void* self, int action, const char* first, const char* second, const char* schema,
                    const char* inner);
  int DecideForUser(int action, const char* first, const char* second, const char* schema, const char* inner);
  // SQLITE_OK when the user may, else SQLITE_DENY with the refusal kept.
  int Need(const char* privilege, const std::string& schema, const std::string& table);
  int Refuse(std::string message);
  void CheckPrivilegeStatement(upkeep::TokenReader& r);
  void CheckRoleStatement(const std::vector<std::string>& roles);
  void CheckViewQuery(const TStatementRun& run);
  bool May(const TObject& object, const std::string& privilege, bool grantable) const;
  // Reads the user's kind, schemas and grants when they may have changed.
  void Load();
  // The grants are as the catalogue says; a transaction that held no lock
  // before they were read (`heldNone`) holds none after.
  void Loaded(bool heldNone);

  QSqlDatabase& db_;
  sqlite3* handle_;
  std::string user_;
  bool administrator_ = false;
  std::set<std::string> ownSchemas_;
  // Privilege → whether it may be granted on.
  std::map<TObject, std::map<std::string, bool>> grants_;
  bool stale_ = true;
  long long version_ = -1;
  unsigned long long rollbacks_ = 0;
  int ownDepth_ = 0;
  // Prepared once the authorizer is set (Install).
  sqlite3_stmt* watch_ = nullptr;
  std::optional<std::string> refusal_;
  // The table the running UPDATE or DELETE writes (its schema empty when
  // unqualified) and the privilege that writes it.
  struct TWritten {
    std::string schema;
    std::string table;
    std::string privilege;
  };
  std::optional<TWritten> written_;
};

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

}  // namespace symfoware
