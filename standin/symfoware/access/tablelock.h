// Table locks as a server takes them. LOCK TABLE holds one table until
// its transaction ends: SHARE holders share it and keep out its writers,
// EXCLUSIVE keeps out every other lock and every reader of it, and no
// other table; a statement
// that writes a table holds it for writing (its writers share it) until
// its transaction ends, and one that reads a table waits while another
// holds it EXCLUSIVE. SQLite locks a schema's file whole, so these locks
// are the stand-in's own: ranges of one lock file of the data source,
// locked per open file, so that every session of every process meets
// them and a session's locks go when its file closes (its process dies
// included). A statement waits for a lock before SQLite runs it, holding
// nothing its holder's commit could wait for.
#pragma once

#include <QSqlDatabase>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/access/lockfile.h"
#include "standin/symfoware/access/sessions.h"

struct sqlite3;

namespace symfoware {

class TPrivileges;

// How long a statement waits for a lock another session holds, and how
// often it looks again meanwhile.
inline constexpr int kLockWaitMillis = 5000;
inline constexpr int kLockWaitStepMillis = 10;

// For tests: the wait for a table lock in milliseconds; a negative value
// gives back the server's wait.
void SetTableLockWaitForTests(int millis);
// The wait for a lock now, in milliseconds: the server's, or the tests'.
int LockWaitMillis();

// Read is only waited for: a reader holds nothing once it may go on.
// Define is DDL's on the table it changes: it keeps out its writers and
// SHARE holders (whose statements were decided from the definition it
// changes); the monitor lists its hold and its wait as EXCLUSIVE's, where
// a statement's write lists neither.
enum class TTableLockMode { Share, Exclusive, Write, Read, Define };


class TTableLocks {
 public:
  // The lock file of the data-source folder, opened for the session of
  // `db`, whose COMMIT, ROLLBACK or END frees them; the record lists what
  // it holds and waits for.
  TTableLocks(const std::string& folder, TSessionRecord& record, sqlite3* db,
              TStatementLocks statementLocks = TStatementLocks::Taken);
  ~TTableLocks();
  TTableLocks(const TTableLocks&) = delete;
  TTableLocks& operator=(const TTableLocks&) = delete;

  // The session's own work runs while one lives: a COMMIT or ROLLBACK it
  // runs meanwhile keeps the program's transaction going (it begins again
  // at once), and its locks with it.
  class TOwnWork {
   public:
    explicit TOwnWork(TTableLocks& locks) : locks_(locks) { ++locks_.ownWork_; }
    ~TOwnWork() { --locks_.ownWork_; }
    TOwnWork(const TOwnWork&) = delete;
    TOwnWork& operator=(const TOwnWork&) = delete;

   private:
    TTableLocks& locks_;
  };

  // Takes the table's lock for the session, waiting its turn with the
  // session's wait; `look` runs between looks (and throws when the
  // session ends). A wait in vain raises the server's refusal of
  // `statement`, naming the user and program of each holder.
  void Take(const TTableName& table, TTableLockMode mode, const std::string& statement,
            const std::function<void()>& look);
  // The transaction has ended: every lock goes.
  void ReleaseAll() noexcept;
  // A statement of the session starts; once it has failed, what it took
  // for writing that its transaction did not hold before goes, as its
  // changes have: a writer refused while it waited for SQLite's lock keeps
  // nobody out of the table it never wrote.
  void StatementStarts() noexcept {
    takenNow_.clear();
    setAside_.clear();
    definedSeen_.clear();
  }
  // Done: what it took is the transaction's now (or gone with it).
  void StatementDone() noexcept { StatementStarts(); }
  // SQLite makes the running statement wait for a file another's
  // transaction writes: what the statement took goes meanwhile, as that
  // transaction may go on to change the tables (its DDL waits for them).
  // Whether anything was set aside: nothing is during the session's own work.
  bool SetAsideStatementLocks() noexcept;
  // Takes what was set aside back, without waiting; whether the statement
  // holds all it took again and no DDL took any of it meanwhile.
  bool TakeBackStatementLocks();
  void StatementFailed() noexcept;
  // Gives back one lock of the table.
  void Release(const TTableName& table, TTableLockMode mode) noexcept;
  // Whether a write of the table would be taken now with nothing to wait
  // for: no other session holds or is taking any lock of it that keeps
  // writers out, nor is this one apart from the others' file. A statement
  // refused at that moment is refused as one that took the table and let
  // go of it at once.
  bool WritableNow(const TTableName& table) const;
  // Whether the session holds the table's lock of `mode` (or EXCLUSIVE).
  bool Holds(const TTableName& table, TTableLockMode mode) const;
  // The tables the session holds EXCLUSIVE.
  std::vector<TTableName> ExclusiveHolds() const;
  // Whether another session holds a table EXCLUSIVE: only then do the
  // tables a statement reads need looking at. Looked for again once the
  // folder's signals moved: a holder moves them when it takes the lock.
  bool ExclusiveElsewhere() const;

 private:
  bool TryTake(const TTableName& table, TTableLockMode mode);
  // Locks the byte `type` (F_RDLCK, F_WRLCK or F_UNLCK) without waiting,
  // unless the open file holds it so already.
  bool Set(off_t at, short type);
  // Whether another open file locks the byte at `at` in any way (or the
  // look fails).
  bool OthersHold(off_t at) const;
  void Drop(const TTableName& table, TTableLockMode mode) noexcept;
  // Sets the table's bytes to what the session holds of it.
  void Restore(const TTableName& table);
  void List(const std::map<TTableName, std::string>& waiting) noexcept;
  std::string Holders(const TTableName& table, TTableLockMode mode) const;
  // SQLite's word after each statement it ran.
  static int SeeTransactionEnd(unsigned, void* self, void* stmt, void*) noexcept;

  std::string folder_;
  TSessionRecord& record_;
  sqlite3* db_;
  int fd_ = -1;
  TStatementLocks statementLocks_;
  int ownWork_ = 0;
  mutable TSignalledLook exclusiveLook_;
  // What the open file holds of each byte it locked.
  std::map<off_t, short> set_;
  std::map<TTableName, std::set<TTableLockMode>> held_;
  // Of those, the tables held EXCLUSIVE; the tables whose hold changed
  // since the record listed them, and what it lists.
  std::set<TTableName> exclusive_;
  std::set<TTableName> relist_;
  std::map<TTableName, std::string> listed_;
  // The tables the running statement took for writing or defining, and
  // those of them it set aside while it waits for SQLite.
  std::set<std::pair<TTableName, TTableLockMode>> takenNow_;
  std::set<std::pair<TTableName, TTableLockMode>> setAside_;
  // How often DDL had taken each table set aside, when it was, and the
  // folder's counters of that, mapped.
  std::map<TTableName, std::uint64_t> definedSeen_;
  std::uint64_t* defines_ = nullptr;
  bool takingBack_ = false;
  std::uint64_t DefineCount(const TTableName& table) const;
  // The table's entry, found in (or added to) the file's list of names
  // once per session; SqlError when it cannot be.
  std::uint64_t EntryOf(const TTableName& table) const;
  // The table's byte of `kind` in the file.
  off_t ByteOf(const TTableName& table, lockfile::TSlotByte kind) const;
  size_t DefineCounterOf(const TTableName& table) const;
  mutable std::map<TTableName, std::uint64_t> entries_;
  // The entries of entries_, by number: nobody changes them while it lives.
  mutable std::vector<bool> ownEntries_;
  // Meets the other sessions on their lock file; false while they use one
  // this session cannot open (its anchor gone), whose oldest session is
  // kept as the one it waits for.
  bool Meet();
  // Maps the DDL counters of the lock file now open.
  void MapDefines();
  static std::optional<TLockFileId> FileId(int fd);
  std::optional<TLiveSession> apart_;
};

// The tables of attached schemas a prepared statement reads, as SQLite
// would open them to run it (through views and subqueries alike).
std::set<TTableName> TablesRead(sqlite3* db, const std::string& sql);

// Whether the statement of `sql` may use the file of `schema` when it
// runs; true for a statement SQLite cannot prepare (the stand-in's own).
bool UsesSchemaFile(sqlite3* db, const std::string& sql, const std::string& schema);

// The table whose definition the statement of `tokens` changes or makes,
// whose lock it takes to define it: CREATE, ALTER or DROP TABLE, CREATE or
// DROP VIEW, CREATE or DROP INDEX; nothing for any other statement. Its
// name is read from its own tokens, whatever touches them.
std::optional<TTableName> TableDefinedOn(const std::vector<Token>& tokens);

// Whether SQLite's text of a statement ends its transaction: COMMIT, END
// or ROLLBACK, not ROLLBACK TO a savepoint.
bool EndsTransaction(const char* sql);

// Whether the statement's words start LOCK TABLE.
bool IsLockTable(const std::vector<Token>& tokens);

// Runs the statement of `words` (UpkeepWords) when it is "LOCK TABLE
// <schema>.<table> IN SHARE|EXCLUSIVE MODE" and returns true; false for
// any other statement. It waits its turn for the lock with the session's
// wait. In an open transaction the lock is held to its end; without one,
// as a server's autocommit, to the statement's end. A table the user holds
// no privilege at all on (for EXCLUSIVE, none that writes it), a missing
// table or a view raises the server's refusal and takes no lock. `moved`,
// asked once a lock not held before is taken, says whether the catalogue
// changed since the checks (and follows it): they are made again then.
bool LockTable(QSqlDatabase& db, TPrivileges& privileges, const std::vector<QString>& words, TTableLocks& locks,
               const std::string& statement, const std::function<void()>& look, const std::function<bool()>& moved);

}  // namespace symfoware
