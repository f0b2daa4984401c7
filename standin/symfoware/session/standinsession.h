// The session of a stand-in data source: one SQLite connection on the
// folder, with the catalogue, the statement run and the locks that make it
// answer as a server's session does. standin.h opens one.
#pragma once

#include <sqlite3.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/odbcenv.h"
#include "platform/sqlmarkers.h"
#include "platform/textwidth.h"
#include "standin/symfoware/access/opensessions.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/catalogueversion.h"
#include "standin/symfoware/catalogue/catalogueviews.h"
#include "standin/symfoware/catalogue/constraintrules.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/catalogue/ddlorder.h"
#include "standin/symfoware/catalogue/heldobjects.h"
#include "standin/symfoware/catalogue/passwords.h"
#include "standin/symfoware/files/sequencevalues.h"
#include "standin/symfoware/catalogue/statementnames.h"
#include "standin/symfoware/catalogue/tablefromquery.h"
#include "standin/symfoware/catalogue/upkeep.h"
#include "standin/symfoware/files/cataloguereads.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/rewriter.h"
#include "standin/symfoware/session/cursorspool.h"
#include "standin/symfoware/session/functions.h"
#include "standin/symfoware/session/insertshape.h"
#include "standin/symfoware/session/journal.h"
#include "standin/symfoware/session/keptqueries.h"
#include "standin/symfoware/session/keptruns.h"
#include "standin/symfoware/session/resultfields.h"
#include "standin/symfoware/session/routinecall.h"
#include "standin/symfoware/session/sqltrace.h"
#include "standin/symfoware/session/statementrun.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/rowkey.h"

namespace symfoware {

class StandinSession : public platform::SqlSession {
 public:
  StandinSession(const std::string& folder, const std::string& user, const std::string& password,
                 const std::string& traceFolder, TStatementLocks statementLocks);
  // The session of the folder's maker, as its administrator.
  StandinSession(const TMadeFolder& made, const std::string& traceFolder, TStatementLocks statementLocks);

  ~StandinSession() override;

  // A statement is rewritten right before it is prepared: the tables it
  // writes get their length checks, and its traced time starts.
  std::string Rewrite(const std::string& sql) const override;
  bool TryRewrite(const std::string& sql, std::string& rewritten, std::string& failure) const override;

  // A query whose rows nobody reads is still run whole, as a server runs
  // it: its time, traced, is the time of reading its rows, not of finding
  // the first.
  bool ExecUnbound(QSqlQuery& query, const std::string& rewritten) override;

  // An INSERT of plain rows runs on the statement kept for its shape. The
  // statement just rewritten from a kept run has that shape read once for
  // the run's shape.
  std::optional<bool> ExecKept(QSqlQuery*& query, const std::string& rewritten) override;

  // Statements the catalogue alone runs, journalled as the others are.
  bool Intercept(const std::string& text) override;

  // A user who is logged on is not dropped: its session would go on
  // writing as a user that no longer exists.
  void RefuseDropOfConnectedUser(const std::vector<Token>& tokens) const;
  // DROP USER ... CASCADE drops the schemas the user owns first, each as
  // DROP SCHEMA ... CASCADE drops it.
  void DropSchemasOfDroppedUser(const std::vector<Token>& tokens);

  // Routines and triggers are read as written: the catalogue keeps their
  // texts. A CALL answers into its markers' values.
  bool InterceptWritten(const std::string& text, std::vector<QVariant>& values) override;

  void Executed(const std::string& sql, const std::vector<QVariant>& values, const QSqlQuery& query) override;

  // A query that binds nothing runs on the connection's own handle: Qt's
  // query would convert its text, names and first row to UTF-16 and back,
  // and make a record of its columns, more than the run costs. What Qt
  // refuses before running (a failed prepare, markers, several statements)
  // is left to Qt's query, which words it; a failed step is worded here as
  // Qt's would be.
  std::optional<OpenedRows> OpenRows(const std::string& sql, const std::string& rewritten) override;

  // The open results of queries of the catalogue alone that ran beside
  // the session's connection go to their spools, freeing the catalogue:
  // another program's commit, or the session's own, waits for it.
  void SpoolBesideResults() noexcept;

  // What a statement that ran leaves behind: its journal entry, its trace
  // and its locks. `stmt` ran it; `error` is its failure, of the text `sent`.
  void Ran(const std::string& sql, const std::vector<QVariant>& values, sqlite3_stmt* stmt, const QSqlError& error,
           const QString& sent);

  // Rows of a temporary table created ON COMMIT DELETE ROWS end with
  // their transaction.
  // An administrator's request that came while the statement ran, or
  // since, ends the transaction with a rollback instead.
  void Committing() override;

  // A query of the catalogue alone runs beside the session's connection
  // as OpenRows's does (OpenRowsBeside), its values bound by Qt's.
  QSqlDatabase& QueryDatabase(const std::string& rewritten) override;

  std::vector<platform::SqlFieldDef> DescribeFields(const QSqlQuery& query) const override;

  std::unique_ptr<platform::SqlRowCursor> OpenCursor(QSqlQuery query) const override;

  void SetReadUncommitted() override { Run("PRAGMA read_uncommitted = 1"); }

  // SQLite keeps the read locks of a transaction until it ends, where a
  // server's reading session holds none once its rows are read. So a
  // transaction that has only read is ended when its statement is done and
  // begun again, as yet without a lock: the connection's transaction goes
  // on, and whatever it writes next is kept until its commit or rollback.
  //
  // A statement refused in a transaction that had written nothing before
  // it leaves nothing open either: its own changes are undone already, so
  // ending the transaction loses nothing, and no other writer waits for a
  // lock the user cannot see (nor end, with AutoCommit on).
  void StatementDone() noexcept override;

  // The tables the statement last read writes, converted again only when
  // they change: a script writes one table over and over.
  const std::vector<TTableName>& WrittenNames() const;

  // Ends a transaction that has written no file of the folder (the
  // session's own temporary objects stay as they are made).
  void LetGoOfReads(sqlite3* db) const noexcept;

  void EndIdleTransaction(sqlite3* db) noexcept;

  // SQLite's wait for a lock: the session's record says, while it waits,
  // whose schemas it waits for, so that the lock monitor lists the wait.
  static int WaitForLock(void* self, int tries) noexcept;
  // The same wait for a read of the catalogue beside the transaction: only
  // another's commit holds it off, for as long as it writes.
  static int WaitBeside(void* self, int tries) noexcept;

  // The open results of the session's transaction, which has written
  // nothing, go to their spools and the transaction ends, freeing its read
  // locks: another session waits to commit a file they read (one of
  // `schemas`, when named).
  void ReleaseReads(const std::set<std::string>& schemas) noexcept;

  // SQLite's look, while a statement runs, for an administrator's request
  // to end the session: a request interrupts the statement, whose failure
  // then ends the session.
  static int LookForEnd(void* self) noexcept;

  // DDL takes the catalogue's write lock before the upkeep reads the
  // catalogue. A read lock kept from the rewrite is raised to it at once
  // when nobody else writes; otherwise the lock is waited for holding no
  // read lock (SQLite lets a reader only fail, not wait), in a transaction
  // that has written nothing yet. A wait that ends names the holder.
  void HoldCatalogue(const std::vector<Token>& tokens, const std::string& sql);
  // The same for any statement `sql` that writes the catalogue.
  void HoldCatalogue(const std::string& sql);
  // The same for the file of the table whose definition DDL changes, taken
  // after the catalogue's (every DDL takes them in that order): the upkeep
  // reads that file before it writes it.
  void HoldTableFile(const TTableName& table, const std::string& sql);
  // The file of a table the session holds EXCLUSIVE is taken by its first
  // statement after the hold that uses it, before that statement reads any
  // of it: a wait there holds no read SQLite would refuse to raise at once.
  void HoldExclusiveFiles(const std::string& sql) const;

  // A transaction that has written files keeps every read it makes until
  // it ends, and SQLite refuses at once to raise a read of the catalogue
  // to a write while another transaction writes it: neither could ever
  // commit. So a statement that writes the catalogue there takes its write
  // lock before anything of it is read, waiting its turn as a row write
  // does, once the transaction has not read it yet.
  void HoldCatalogueBeforeReading(const std::string& sql) const;
  // The table whose definition the statement `text` (`tokens`, `words`,
  // read as `run`) changes; SqlError where an index statement's table or
  // index is not there.
  std::optional<TTableName> DefinedTable(const TStatementRun& run, const std::string& text,
                                         const std::vector<Token>& tokens, const std::vector<QString>& words) const;
  // Refuses a CREATE INDEX `sql` as its run would refuse it, in the same
  // order, holding nothing: the catalogue read beside the transaction, the
  // table's definition compiled against on the session's connection.
  void RefuseIndexBeside(const std::string& sql) const;

  // Whether an administrator ended the session, looked for again: a
  // failure may be the interrupt of that request.
  bool EndedNow() const;

  // The schemas other sessions made or dropped since this one last looked
  // are attached or detached, so that a statement sees every schema
  // committed before it, as a server's session does. It is done inside the
  // program's open transaction, never ending it: a dropped schema's file
  // that transaction has read or written is detached after its end.
  void FollowSchemas();

  // The constraints' triggers follow the catalogue: on a change another
  // session committed, after this session's DDL and after a rollback. In a
  // transaction that has written they are made in it (its rollback is
  // followed in turn); otherwise outside it, where its end cannot take
  // them along. Before a statement, the catalogue read for them leaves no
  // read lock behind (SQLite would refuse the statement's write at once,
  // without a wait); after one, its end does.
  void FollowConstraintRules(sqlite3* db, long long version, unsigned long long rollbacks, bool before = true);

  // The triggers follow this session's DDL in its own transaction: its
  // commit does not move the catalogue's version for this session.
  void FollowOwnDdl();

  void FollowSchemaFiles(sqlite3* db, long long version, unsigned long long rollbacks);

  // A statement of the program starts: what its transaction held before
  // it. A session ended refuses it, journalled as refused.
  // The program offers a statement it has just rewritten to the catalogue
  // next: the request was looked for at its rewrite.
  void StatementStarts(const std::string& text, const std::vector<QVariant>& values = {}) const;

  std::string ErrorText(const QSqlQuery& query) const override;

  // The failure `error` of the text `sent` to SQLite, in the server's words.
  std::string ErrorTextOf(const std::string& sent, const QSqlError& error) const;

  std::string TransactionErrorText(const QSqlError& error, const char* statement) const override;

  // An administrator asked the session to end (rdbterm): its open
  // transaction goes, which frees its locks, the monitors list it no more,
  // and SQLite refuses whatever comes after, the driver's BEGIN, COMMIT
  // and ROLLBACK too. Committed work stays, as on a server.
  void EndIfRequested() noexcept;

 private:
  // The session once `logon` has named its user, as the catalogue spells
  // him (it is the logon's refusal when it throws). A catalogue made just
  // now has every table, column and key this program gives one.
  using TLogon = std::function<std::string(QSqlDatabase&)>;
  enum class TCatalogueMade { Before, JustNow };
  StandinSession(const std::string& folder, const TLogon& logon, const std::string& traceFolder,
                 TStatementLocks statementLocks, TCatalogueMade made);

  // What the user wrote of `text`: the statement last rewritten's source,
  // or the definition prepared before whose rewrite `text` is; else `text`.
  std::string WrittenSource(const std::string& text);
  // Rewrite's work: false when the statement was refused and reported as
  // run, its failure as worded into `failure`, nothing left held.
  bool Rewritten(const std::string& sql, std::string& failure) const;

  // What the stand-in makes of `sql` for SQLite (run_), from the catalogue
  // as last followed; its length checks; no read lock left for a write.
  // False when a literal it writes is refused as read: journalled, its
  // refusal into `failure`.
  bool Decide(const std::string& sql, std::string& failure) const;

  // The tables the decided statement writes held for writing, and those it
  // reads waited for while another holds them EXCLUSIVE. The one table an
  // INSERT writes is not taken when its row is refused by its shape's
  // check while nothing keeps writers out of it: the refusal is reported
  // at the end of the rewrite (ReportRowRefusedUntaken).
  void TakeStatementLocks(const std::string& sql) const;
  // The row check of the INSERT shape `shape` into the one table the
  // statement just decided writes.
  std::optional<TRowCheck> RowCheckOf(const std::string& shape) const;
  // Whether the row of the statement just decided, of a kept INSERT shape
  // writing `table`, is refused by its check while `table` may be written
  // now without a wait: the refusal kept in rowRefusedUntaken_.
  bool RowRefusedUntaken(const TTableName& table) const;
  // Reports that refusal as the run of the statement `sql` (journal,
  // trace, worded failure), its kept shape's run being the row's check.
  void ReportRowRefusedUntaken(const std::string& sql) const;
  // The shape's text and its check's failure, of the statement being rewritten.
  mutable std::optional<std::pair<std::string, QSqlError>> rowRefusedUntaken_;

  // Without a transaction a statement's table locks end with it, once
  // SQLite has run it.
  void EndStatementLocks() const noexcept;

  // What a wait for a table lock does between its looks: a session an
  // administrator ended stops waiting, and a transaction that has only
  // read lets go of its reads (an open result's once another's commit
  // waits for them).
  std::function<void()> LookWhileWaiting() const;

  // A query of the catalogue alone, in a transaction that has written
  // rows but read nothing of it, runs beside the session's connection,
  // holding nothing of the catalogue past its result: another program's
  // DDL commits meanwhile. None for any other.
  std::optional<OpenedRows> OpenRowsBeside(const std::string& sql, const std::string& rewritten);
  // `rewritten`, just decided, compiled beside as the user's when it is
  // such a query (with `markers` to bind): the user's authorizer stays on
  // the connection beside until its first step. None for any other.
  TOwnedStatement PrepareBeside(const std::string& rewritten, size_t markers);
  // The result of `stmt`, stepped once (`step`), journalled and traced;
  // its cursor is among `open`.
  OpenedRows OpenedStatement(const std::string& sql, const std::string& rewritten, TOwnedStatement stmt, int step,
                             const TSharedOpenResults& open, std::function<void(TOwnedStatement)> giveBack = {});
  // DDL that SQLite runs without the program's transaction would commit
  // its change of the schema's file alone, before the catalogue describes
  // it: it runs in a transaction of its own instead, which holds the
  // catalogue (and the file of the table it defines) first, waiting its
  // turn as any DDL does, and ends with its run: kept whole once the
  // catalogue describes it, otherwise undone whole. `sql` is the statement
  // a refusal names.
  void BeginOwnDdlTransaction(const std::vector<Token>& tokens, const std::string& sql,
                              const std::optional<TTableName>& defined);
  void EndOwnDdlTransaction(bool keep, const std::string& sql);

  // COMMIT or ROLLBACK [WORK] sent as a statement (a script's) ends the
  // open transaction as the server's does, and with none open is no error.
  // The connection's transaction stays open, as a server's does in manual
  // commit: the next one begins at once.
  bool InterceptTransactionEnd(const std::vector<Token>& tokens);

  // A failure of `statement` in the server's words; a lock names who holds it.
  std::string Worded(const std::string& failure, const std::string& statement) const;
  // A failure the catalogue's own statements met: a bare lock failure
  // names the statement that waited and its holder, as any other; an
  // ended session says so.
  std::string UpkeepFailure(const std::string& failure, const std::string& statement) const;

  // CREATE SCHEMA makes the schema's file and attaches it in the
  // statement's transaction, where its catalogue rows are written: a
  // ROLLBACK takes them back and leaves the file to be removed.
  bool InterceptCreateSchema(const std::vector<Token>& tokens, const std::string& sql);

  // DROP SCHEMA: refused while the schema holds objects unless CASCADE
  // drops them first, in the statement's transaction as its catalogue
  // rows; once that commits, the schema's file is detached and removed.
  bool InterceptDropSchema(const std::vector<Token>& tokens, const std::string& sql);

  // Runs `work`, schema DDL (`sql`), whole: in the program's transaction
  // under a savepoint of its own, or, without one, in a transaction of its
  // own that holds the catalogue first and is committed at its end.
  template <class F>
  void WholeSchemaStatement(const std::string& sql, F&& work);

  // The schema files this session made or dropped whose transaction has
  // ended are removed when the catalogue does not list them; kept for a
  // later look while another program holds the catalogue.
  void SettleSchemaFiles() noexcept;
  // At logon: the files of schemas the catalogue does not list, left by a
  // program that ended before it removed them, when the catalogue is free.
  void SweepSchemaFiles() noexcept;
  // Removes the files of those of `names` the catalogue does not list,
  // read under its write lock, outside any transaction that has written;
  // whether every one was settled.
  bool RemoveUnlistedSchemaFiles(const std::set<std::string>& names) noexcept;

  // A failure of the disk named after the data source, with what to do;
  // any other failure as it is.
  std::string DiskCoded(const std::string& failure) const;

  QSqlQuery Run(const std::string& sql, const std::vector<QVariant>& values = {});

  // SQLite counts the rows of INSERT, UPDATE and DELETE only; after any
  // other statement its count is the previous one's.
  static bool WritesRows(sqlite3_stmt* stmt);

  // Keeps SQLite's `failure` to compile `rewritten` with its kept shape
  // when its values have no part in it.
  void KeepRefusal(const QSqlError& failure, const std::string& rewritten);

  void Attach(const std::string& schema);

  void Detach(const std::string& schema);

  // The schemas the catalogue lists, read on the session's connection or
  // on `catalogue`.
  std::vector<std::string> UserSchemas();
  std::vector<std::string> UserSchemas(QSqlDatabase& catalogue);

  std::string folder_;
  // The schemas whose files this session made or dropped, until they are
  // listed in the catalogue or removed.
  std::set<std::string> unsettledSchemaFiles_;
  // The client SQL trace; the rewritten text of the running statement,
  // whose plan tells the indexes it searched.
  mutable TClientTrace trace_;
  mutable std::string rewritten_;
  TPlanReader plans_;
  std::string user_;
  // Where the catalogue is read: before everything that reads it, which
  // goes before it.
  std::unique_ptr<TCatalogueReads> reads_;
  // The statements the constraints' triggers are read with beside the
  // transaction, prepared at their first use.
  std::unique_ptr<TDescribeStatements> rulesBeside_;
  std::unique_ptr<TSequenceValues> sequenceValues_;
  std::unique_ptr<TLengthChecks> lengths_;
  std::unique_ptr<TShapedStatements> shapes_;
  std::unique_ptr<TKeptQueries> queries_;
  // The values of the statement last run by its kept shape, in room kept.
  mutable std::vector<TShapedValue> keptValues_;
  // The connection's handle, the same while the session lives: looked up
  // through Qt's driver it costs a variant each time.
  sqlite3* handle_ = nullptr;
  mutable std::map<std::string, ColumnType, std::less<>> declaredTypes_;
  std::unique_ptr<CatalogueUpkeep> upkeep_;
  std::unique_ptr<TStatementNames> names_;
  // The string literals each statement writes into columns, checked.
  std::unique_ptr<TAssignedChecks> assignedChecks_;
  // The statement last rewritten, as SQLite runs it.
  mutable TStatementRun run_;
  // Its row as its decision checked it (DecidedRow), made in this room.
  mutable TRowLists decidedLists_;
  mutable TDecidedRow decidedRow_;
  // What was decided of the statements seen, by shape.
  mutable TKeptRuns runs_;
  mutable TTransactionRestart restart_;
  mutable std::string runSource_;
  // A definition prepared before, as InterceptWritten was just handed it:
  // Intercept is handed its rewrite next.
  mutable std::string preparedSource_;
  // Whether nothing ran since the catalogue was followed for runSource_.
  mutable bool followedForSource_ = false;
  // What the user may do to other schemas' objects; the catalogue is the
  // stand-in's to write.
  std::unique_ptr<TPrivileges> privileges_;
  // The running statement: whether its transaction had written before it,
  // and whether it failed.
  mutable bool wroteBeforeStatement_ = false;
  mutable bool statementFailed_ = false;
  // Whether the running DDL's transaction is its own (BeginOwnDdlTransaction).
  bool ownDdlTransaction_ = false;
  // Whether it was a row statement SQLite ran and refused, and the
  // session's count of rollbacks as it was rewritten.
  mutable bool failedRows_ = false;
  mutable unsigned long long rollbacksAtStart_ = 0;
  // The running statement's failure as its journal line words it, which
  // the program's error shows next: worded once.
  struct TWordedFailure {
    std::string sent;
    QSqlError error;
    std::string text;
  };
  mutable std::optional<TWordedFailure> wordedFailure_;
  // This session as the monitors see it, and the tables its open
  // transaction has written.
  std::unique_ptr<TSessionRecord> record_;
  // The table locks of its transaction.
  std::unique_ptr<TTableLocks> tableLocks_;
  // The catalogue's version, read before each statement.
  std::unique_ptr<TCatalogueVersion> version_;
  // The catalogue's version when this session last followed its schemas.
  long long schemasSeenAt_ = -1;
  unsigned long long rollbacksSeen_ = 0;
  // Whether the schemas are to be followed again before the next statement
  // whatever the version, and whether views were made under a savepoint
  // (FollowSchemaFiles).
  bool schemasUnfollowed_ = false;
  bool viewsUnderSavepoint_ = false;
  // The same for the constraints' triggers, and whether this session's own
  // DDL may have changed what they should be.
  long long rulesSeenAt_ = -1;
  unsigned long long rulesRollbacks_ = 0;
  bool rulesStale_ = true;
  // Tables this session's own DDL made since: only the rules they take part
  // in may have changed (all of them when rulesStale_).
  std::vector<TTableName> rulesTables_;
  // The CREATE TABLE handed to SQLite to run, as read there: the statement
  // as written, what it makes, the table when it names its schema, and
  // whether every rule was to follow before it. Ran follows that table
  // alone, and reads the statement no more once it reports that statement.
  struct TTableHanded {
    std::string source;
    std::optional<TMadeObject> made;
    std::optional<TTableName> table;
    bool rulesWereStale = false;
  };
  std::optional<TTableHanded> tableHanded_;
  // The same for the views of other schemas' tables, and their names.
  long long crossSeenAt_ = -1;
  unsigned long long crossRollbacks_ = 0;
  bool crossStale_ = true;
  std::set<std::string> crossViews_;
  // Every rollback counted when the TEMP views were last looked at.
  unsigned long long tempViewRollbacks_ = 0;
  std::set<std::string> refusedViews_;
  // WrittenNames() and what it was converted from.
  mutable std::vector<std::pair<QString, QString>> writtenSource_;
  mutable std::vector<TTableName> writtenNames_;
  // The temporary tables whose rows a commit deletes, as the catalogue
  // listed them at a version.
  std::vector<std::string> temporaryTables_;
  long long temporarySeenAt_ = -1;
  unsigned long long temporaryRollbacks_ = 0;
  // Whether an administrator ended the session; the idle program's look
  // for that request.
  bool ended_ = false;
  std::unique_ptr<QTimer> endLook_;
  // The results the program still reads as its grid scrolls.
  TSharedOpenResults openResults_ = std::make_shared<TOpenResults>();
  // Those read beside it, and the user's authorizer there while a query
  // is compiled and first stepped.
  TSharedOpenResults besideResults_ = std::make_shared<TOpenResults>();
  std::optional<TUserReadBeside> besideUser_;
  mutable std::chrono::steady_clock::time_point lastEndLook_;
  // The statement whose start looked for the request, until it is done.
  mutable std::optional<std::string> endLookedFor_;
};

}  // namespace symfoware
