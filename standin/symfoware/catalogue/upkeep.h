// The stand-in's catalogue upkeep: after each DDL statement of a session the
// catalogue again says what the schemas hold. What SQLite holds (tables,
// views, indexes) is described once it exists; the rows of a dropped object
// go with it. Routines, triggers and sequences live in the catalogue alone,
// so their DROP statements are run here and never reach SQLite.
#pragma once

#include <QSqlDatabase>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/catalogue/storage.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/parser.h"

struct sqlite3;

namespace symfoware {

struct TAlterTable;
struct TableComments;
struct TableConstraint;
struct TTableFromQuery;
struct TTableClauses;
struct TPlainView;
namespace upkeep {
class TokenReader;
}

// The unquoted form of a name as the server reads it: upper case unless
// quoted, quotes undoubled.
QString NameOf(const QString& token);
// The same as UTF-8, for a caller that keeps names so.
std::string NameText(const QString& token);

// A statement's words as the upkeep passes read them, made from its one
// reading (`tokens` of `text`): quoted names and literals keep their quotes,
// and tokens that touch join unless one is a quoted name or "," "." ";". A
// text the reading could not cut (an open quote) has none: no pass takes
// it, and SQLite refuses it as it is.
std::vector<QString> UpkeepWords(const std::string& text, const std::vector<Token>& tokens);

class CatalogueUpkeep {
 public:
  // What a DROP of one kind of object finds and removes.
  struct Kind;

  // For a session of `user` whose catalogue is already true.
  explicit CatalogueUpkeep(QSqlDatabase& db, const std::string& user = {});

  // Runs the statement of `words` when it is a DROP of a table, view, procedure, function,
  // trigger, sequence or index storage structure (DSO), with or without
  // CASCADE, and "DROP INDEX [<schema>.]<table>.<index>" of the older
  // servers, and returns true; false for any other statement. A missing
  // object, or a table or view that a view uses while CASCADE is absent,
  // raises SqlError in the server's words and changes nothing.
  bool Drop(const std::vector<QString>& words);

  // The table (schema, name) a CREATE INDEX or DROP INDEX statement of
  // the server's forms names, looked up as its run looks it up, changing
  // nothing; SqlError with the run's own refusal where that finds no table
  // or no index to drop. Nothing for other statements.
  std::optional<std::pair<QString, QString>> IndexStatementTable(const std::string& sql,
                                                                 const std::vector<Token>& tokens,
                                                                 const std::vector<QString>& words);

  // Refuses a CREATE INDEX of the server's form (`sql` cut into `tokens`)
  // as Storage would, changing nothing and holding nothing after, and
  // returns true: its table, name and keys read from the catalogue on this
  // upkeep's connection, the table's definition on `tables` (a connection
  // with the table's schema). False for other statements.
  bool RefuseIndex(const std::string& sql, const std::vector<Token>& tokens, sqlite3* tables);

  // Runs the statement of `words` when it is a GRANT or REVOKE of privileges on a table, view,
  // procedure, function, trigger or sequence (to users, PUBLIC and ROLE r;
  // WITH GRANT OPTION, REVOKE GRANT OPTION FOR, CASCADE) and returns true;
  // false for any other statement. Users and PUBLIC hold theirs in
  // RDBII_PRIVILEGES, roles in RDBII_ROLE_PRIV. An unknown object, grantee
  // or privilege, a revoke of what is not held, or a revoke that others'
  // grants depend on without CASCADE raises SqlError and changes nothing.
  bool Privilege(const std::vector<QString>& words);

  // Runs `sql` (cut into `tokens`) when it is a storage statement (CREATE
  // DSO, CREATE DSI, CREATE or DROP SCOPE, DROP DSI, DROP DSO of a table's
  // structure) and returns true; false for any other statement. An index's
  // DSO is a SQLite index besides. What the server refuses raises SqlError
  // and changes nothing; dropping a scope that does not exist succeeds.
  bool Storage(const std::string& sql, const std::vector<Token>& tokens);

  // Runs `sql` (read as `words`) when it is a CREATE SEQUENCE (INCREMENT BY, START WITH,
  // MAXVALUE, MINVALUE, CYCLE, CACHE a, b, ORDER) and returns true; false for
  // any other statement. The sequence lives in RDBII_SEQUENCE alone; it has
  // no current value until its first NEXTVAL. A clause the server would
  // refuse, an unknown schema or a name in use raises SqlError.
  bool CreateSequence(const std::string& sql, const std::vector<QString>& words);

  // Runs the statement of `words` when it is a CREATE ROLE, DROP ROLE (with its grants and
  // privileges), GRANT of roles TO users or PUBLIC or REVOKE of roles FROM
  // them, and returns true; false for any other statement. An unknown role
  // or user, a role that exists already or a revoke of a role not granted
  // raises SqlError and changes nothing.
  bool Role(const std::vector<QString>& words);

  // Runs `sql` (cut into `tokens`) when it is an ALTER TABLE of a table: one or more
  // "ADD(<column definition>)" or one "ADD [COLUMN] <column definition>"
  // (the columns added in SQLite and described with the next codes and
  // positions), "DROP(<column>)" or "DROP [COLUMN] <column>" (its rows
  // removed, the later columns moved up), "COMMENT <literal>", "COMMENT
  // OFF", "MODIFY <column> COMMENT <literal>", "MODIFY <column> COMMENT
  // OFF", or "ADD [CONSTRAINT <name>]" and a FOREIGN KEY, CHECK or UNIQUE
  // constraint (catalogued as CREATE TABLE's are, and refused when the
  // table's rows break it; SQLite keeps a UNIQUE as an index, the
  // connections' triggers a CHECK or FOREIGN KEY); returns true. An unknown
  // table or column, or any other change of a table (RENAME among them),
  // raises SqlError and changes nothing; false for a statement that alters
  // no table or one of the catalogue. A CHECK's condition is catalogued as
  // `written`, the statement as the user wrote it, writes it.
  bool AlterTable(const std::string& sql, const std::vector<Token>& tokens, const std::string& written);

  // Runs `sql`, as the program wrote it, when it is a CREATE PROCEDURE or
  // CREATE FUNCTION and returns true: the routine lives in the catalogue
  // alone (RDBII_PROC, RDBII_PROC_EX, RDBII_PROC_COL, a procedure's text in
  // RDBII_DESCRIPTION, its comment, the tables its body names, the owner's
  // privileges). A text the server could not read, an unknown schema or a
  // name in use raises SqlError and creates nothing; false for any other
  // statement.
  bool CreateRoutine(const std::string& sql);

  // The same for CREATE TRIGGER: RDBII_TRIGGER, RDBII_TRIG_COLUMNS for an
  // UPDATE OF list, the tables its statements name and the owner's DROP
  // privilege. An unqualified table is in the trigger's schema; an unknown
  // table or column refuses the trigger.
  bool CreateTrigger(const std::string& sql);

  // Runs the statement of `words` when it is SET SYSTEM PARAMETER, CREATE
  // USER, ALTER USER or DROP USER and returns true; false for any other statement. A user keeps
  // its method (IDENT), lock (PASSWORD_STATUS "L"), parameters and the
  // password the logon checks; a dropped one takes its parameters, role
  // grants and privileges along. A user that exists (CREATE) or does not
  // (ALTER, DROP), or an unknown parameter raises SqlError.
  bool User(const std::vector<QString>& words);

  // Runs the statement of `words` when it is a GRANT or REVOKE of ALLOCATE ON DBSPACE (to
  // users, PUBLIC or ROLE r; WITH GRANT OPTION, REVOKE GRANT OPTION FOR,
  // CASCADE) or a DROP DBSPACE, and returns true; false for any other
  // statement. An unknown space, user or role, or a revoke of what is not
  // held raises SqlError and changes nothing.
  bool Allocate(const std::vector<QString>& words);

  // After a statement SQLite ran: the table, view or index a CREATE made
  // (`made`, as MadeObject reads it from `sql`) gets described, found by the
  // name the statement gives it.
  void Executed(const std::string& sql, const std::optional<TMadeObject>& made);

  // Runs `sql` (cut into `tokens`) when it is a CREATE TABLE placed "ON <space>", with COMMENT
  // clauses, CHECK or FOREIGN KEY constraints, or a CREATE GLOBAL TEMPORARY
  // TABLE and returns true: SQLite creates the table without what it does
  // not know, the catalogue lists it in that database space, of its
  // temporary type ('TP' keeps rows for the session, 'TD' for the
  // transaction) and holds its comments and constraints (RDBII_CONSTRAINT
  // 'CK' and 'FK' with their columns in RDBII_COLUMN_USAGE, LIST_TYPE 'C'
  // and 'F'; the condition in RDBII_CHECK_CONSTRAINT, the referenced table
  // and columns in RDBII_REFERENTIAL_CONSTRAINT). SQLite keeps the CHECKs,
  // the connections' triggers the foreign keys.
  // An unknown space raises SqlError and creates nothing; false for any
  // other statement. A CHECK's condition is catalogued as `written`, the
  // statement as the user wrote it, writes it.
  bool CreateTableOn(const std::string& sql, const std::vector<Token>& tokens, const std::string& written);
  // Makes and fills a table made from a query (tablefromquery.h) in one
  // step, and catalogues it; returns true.
  bool CreateTableFrom(const TTableFromQuery& table);

  // Runs `sql` (cut into `tokens`) when it is a CREATE VIEW, in the short form or with a column
  // list, COMMENT clauses or WITH CHECK OPTION, and returns true: SQLite
  // creates the view without them, the catalogue holds its comments and
  // its CHECK_OPTION 'Y'. False for any other statement. The catalogue
  // keeps the query of `written`, the statement as the user wrote it
  // before the stand-in's rewrite, when it is that view.
  bool CreateView(const std::string& sql, const std::vector<Token>& tokens, const std::string& written);

  // The statements that make the connection's TEMP triggers what the
  // catalogue says (ConstraintRuleChanges), read through the statements
  // kept for describing objects, or through `catalogue` when given.
  std::vector<std::string> RuleChanges(TDescribeStatements* catalogue = nullptr);
  // The same for the rules tables just made can change (TableRuleChanges).
  std::vector<std::string> TableRuleChanges(const std::vector<std::pair<std::string, std::string>>& tables,
                                            TDescribeStatements* catalogue = nullptr);

  // How many transactions this session has rolled back.
  unsigned long long Rollbacks() const { return rollbacks_; }
  // The rollbacks since the count was `counted` took nothing the session
  // follows (a refused row statement's own writes): the count goes back.
  void RollbacksTookNothingSince(unsigned long long counted) { rollbacks_ = counted; }
  // Every rollback of a transaction, whatever it took.
  unsigned long long EveryRollback() const { return everyRollback_; }
  // The connection's TEMP views, by the one list kept for it.
  TTempViewList& TempViewList() { return tempViews_; }

  // A schema was attached or detached: the statements kept for describing
  // and dropping objects are prepared again.
  void SchemasChanged() {
    describing_.Forget();
    dropping_.Forget();
  }

  ~CatalogueUpkeep();
  CatalogueUpkeep(const CatalogueUpkeep&) = delete;
  CatalogueUpkeep& operator=(const CatalogueUpkeep&) = delete;

 private:
  struct Found {
    long long code;
    QString schema;
    QString name;
  };
  // The table or view a CREATE statement made, described once SQLite made
  // it; code 0 when it was no new object of a user schema.
  // Its columns' defaults are catalogued as `defaults` gives them; what a
  // view reads is `reads` where its making probed it.
  Found Describe(const std::optional<TMadeObject>& made, const std::string& viewQuery = {},
                 const TColumnDefaults& defaults = {}, const TViewReads* reads = nullptr);
  // Makes a plain CREATE VIEW's view, in the TEMP database when it reads
  // another schema, and describes it.
  Found MakeView(const TPlainView& view, const std::string& query);
  // Drops the session's TEMP triggers on tables named `table`, which
  // would keep SQLite from dropping one of its columns.
  void DropSessionTriggers(const QString& table);
  // The comments of a table or view and of its columns.
  void WriteComments(const TableComments& comments, const Found& table);
  // The CHECK and FOREIGN KEY constraints of a table, returning their
  // codes; a reference to a table, or to columns that are not its key, the
  // catalogue does not know raises SqlError.
  std::vector<long long> WriteConstraints(const std::vector<TableConstraint>& constraints, const Found& table);
  // The catalogued constraints made to hold at once on this connection, as
  // on every other at its next statement; SqlError when the table's rows
  // break one.
  void HoldConstraints(const std::vector<long long>& codes);
  // The columns of the table's primary key ("PK") or of each of its unique
  // constraints ("UK"), in key order.
  std::vector<std::vector<QString>> KeyColumns(long long tableCode, const char* type);
  // Sets (or with nothing, removes) the comment of a table or of one column.
  void SetComment(const Found& table, const QString& column, const std::optional<QString>& comment);
  void DropColumn(const Found& table, const QString& column);
  // "[CONSTRAINT <name>] FOREIGN KEY ..., CHECK (...) or UNIQUE (...)"
  // added to a table; a UNIQUE holds in SQLite as an index besides, a
  // CHECK through the triggers made from `alter`, its condition catalogued
  // as `written` writes it.
  void AddConstraint(const Found& table, const TAlterTable& alter, const std::string& written);
  void AddUnique(const Found& table, const std::vector<QString>& keys);
  // The code of a column of the table, or the server's refusal.
  long long ColumnCode(const Found& table, const QString& column);
  // SqlError unless the database space exists.
  void CheckSpace(const QString& space);
  // The same for every space a CREATE TABLE's clauses name.
  void CheckSpaces(const TTableClauses& clauses);
  // A made table's space, temporary type, comments and constraints.
  void WriteClauses(const Found& table, const TTableClauses& clauses);
  Found Find(const Kind& kind, const QString& schema, const QString& name);
  std::vector<Found> FindAll(const Kind& kind, const QString& schema, const QString& name);
  struct PrivilegeStatement;
  static bool ParsePrivilege(const std::vector<QString>& words, PrivilegeStatement& s);
  void Grant(const PrivilegeStatement& s);
  void Revoke(const PrivilegeStatement& s);
  void RevokeFrom(const PrivilegeStatement& s, const QString& grantee, bool role, const QString& privilege);
  // The views of other schemas reading `object` whose owner may read it no
  // more: refused, or dropped with CASCADE.
  void DropDependentViews(const Found& object, bool cascade);
  // The tables and views the role may read.
  std::vector<Found> ReadByRole(long long code);
  // Revokes every grant `grantor` made to others, with CASCADE: what the
  // grantees passed on goes too.
  void RevokeGrantsOf(const QString& grantor);
  void DropInSqlite(const Kind& kind, const Found& object, bool cascade);
  // The views that no longer compile once `dropped` is gone from SQLite,
  // each named in SQLite by `sqliteView`: those that read it, directly or
  // through views found so.
  std::vector<Found> BrokenViews(const Found& dropped,
                                 const std::function<QString(const QString&, const QString&)>& sqliteView);
  void RemoveRows(const Kind& kind, const Found& object);
  void RemoveIndexesAndTriggersOf(long long tableCode);
  // DROP TABLE ... CASCADE takes the foreign keys of other tables that
  // reference the table, as a server does: none stays bound to a table that
  // is gone, nor binds to a new table of its name.
  void RemoveReferencingKeys(const Found& table);
  // The code of a user, 0 for none.
  long long UserCode(const QString& name);
  // Refused while the user owns a schema or a role or has granted
  // anything, unless `cascade` takes them along (its schemas dropped
  // before).
  void DropUser(const QString& name, bool cascade);
  // The code of a role, or the server's refusal of an unknown one.
  long long RoleCode(const QString& role);
  // The code of a schema of this database, or the server's refusal.
  long long SchemaCode(const QString& schema);
  // The codes of the tables and views of those names that exist; an
  // unqualified name is looked for in `schema`.
  std::vector<long long> UsedTableCodes(const std::vector<TQualifiedName>& names, const QString& schema);
  // Runs `change` whole or not at all.
  void Atomically(const std::function<void()>& change);
  // Runs `verb` on the upkeep's savepoint ("SAVEPOINT ", "RELEASE ",
  // "ROLLBACK TO ").
  void Savepoint(const char* verb);
  void CreateDso(const TCreateDso& dso);
  // Whether a structure (DSO or DSI of a table or an index) bears the name.
  bool StructureNamed(const QString& name);
  // Whether the catalogue lookup `sql` finds a row, on a statement kept
  // for the session's DDL.
  bool Finds(const std::string& sql, const std::vector<QVariant>& values);
  // The name of the base DSO and DSI the server gives a table placed ON a
  // space: the table's own, or the table's with "_" and its code when
  // another structure bears it already (structure names are the data
  // source's, one structure each).
  QString BaseStorageName(const Found& table);
  // The table a DSO or index is made for; SqlError where it is not there.
  Found DsoTable(const TCreateDso& dso);
  // The table a DSO or index may be made for, its definition read on
  // `tables`; SqlError with the server's refusal of the statement.
  Found AllowedDso(const TCreateDso& dso, sqlite3* tables);
  // SQLite's statement making the index on its table.
  static QString IndexDdl(const TCreateDso& index, const Found& table);
  // "DROP INDEX [<schema>.]<table>.<index>" read on from past INDEX: the
  // index and its table's name; SqlError where the table has no such index,
  // nothing where the statement is of another form.
  struct FoundIndex {
    Found index;
    QString table;
  };
  std::optional<FoundIndex> DroppedIndex(upkeep::TokenReader& r);
  void CreateDsi(const TCreateDsi& dsi);
  void CreateScope(const TCreateScope& scope);
  // False when the name is no table's structure (an index's DSO is Drop's).
  bool DropStorage(const TDropStorage& drop);

  QSqlDatabase& db_;
  long long dbCode_ = 0;
  std::string dbName_;
  QString user_;
  unsigned long long rollbacks_ = 0;
  unsigned long long everyRollback_ = 0;
  TDescribeStatements describing_{db_};
  // The lookups and deletes of objects dropped or given storage: a script
  // drops or indexes one object after another with the same few
  // statements, which a user table's DROP leaves prepared.
  TDescribeStatements dropping_{db_};
  // The TEMP views, read anew for each view made (a script makes one after
  // another) and by the session after DDL, by statements kept for them.
  TTempViewList tempViews_{SqliteHandle(db_)};
  // The savepoint around each change, its three statements prepared once.
  TDescribeStatements savepoints_{db_};
};

}  // namespace symfoware
