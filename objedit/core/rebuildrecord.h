// rebuildrecord: the durable record of a table rebuild in progress. It is
// written and synced before the rebuild's first statement and again before
// each stage's commit, and removed once the rebuild or its way back has
// finished; a record found later names a rebuild that a killed program, a
// lost session or a failed machine left part-way, and holds everything its
// way back needs: the steps that make the table as it was, the copy table
// its rows are in and the dependents to look for.
//
// A record is a small JSON document of its own in the user's work folder
// ("<work>/<schema>/TABLE/<table>_rebuild_NN.rebuild", named after the
// saved definitions "..._NN.SQL" wherever the history keeps them), 0600 in
// a 0700 folder, replaced whole (a reader sees the old record or the new
// one) and never written through a link. A lock file beside it
// ("<record>.lock") is held by the program whose rebuild or recovery works
// on it; the system releases it when that program dies. The record names
// that program too, so that a lock file a clean-up removed does not let a
// second program take up a rebuild whose program lives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One step of a way back that builds a table as it was again: the drop of
// what stands in its place, its CREATE, its storage (run after the base
// DSO is read), the rows from the copy, or an index, grant or dependent.
// Each step is one transaction; `Item` names it in a message; `Needs` is
// the step that makes its object.
struct TWayBackStep {
  enum class TKind { Drop, Create, Storage, Rows, Kept };
  TKind Kind = TKind::Kept;
  std::vector<std::string> Statements;
  std::string Item;
  std::optional<size_t> Needs;
};

// How far a rebuild got. Each stage is one transaction: a record says the
// stage was about to commit; whether it did, the catalogue tells (the copy
// exists only once the first stage has committed), but for the second
// stage the record says it once the commit came back.
enum class TRebuildStage {
  Begun = 0,             // nothing committed yet
  FirstCommitting = 1,   // the first stage (copy, drop, create) about to commit
  SecondCommitting = 2,  // the second stage (storage, dependents, rows back) about to commit
  SecondCommitted = 3,   // the rebuild is done but for the copy's drop
  GoingBack = 4,         // the way back has begun
  WentBack = 5,          // the way back made everything; only the copy's drop is left
};

// A dependent the table had and must have again: an index, a view or a
// trigger.
struct TRebuildObject {
  std::string Kind;  // kRebuildIndex, kRebuildView, kRebuildTrigger
  std::string Schema;
  std::string Name;
  friend bool operator==(const TRebuildObject&, const TRebuildObject&) = default;
};
inline constexpr const char* kRebuildIndex = "INDEX";
inline constexpr const char* kRebuildView = "VIEW";
inline constexpr const char* kRebuildTrigger = "TRIGGER";

// What the catalogue holds of a table at one moment: its columns in order,
// each with its type, length, nullability and default; and, sorted, every
// index, trigger, view, grant and comment that hangs on it. Whether a
// table is still as a rebuild left it is told by these, never by counts.
struct TTableInventory {
  std::vector<std::string> Columns;
  std::vector<std::string> Dependents;
  friend bool operator==(const TTableInventory&, const TTableInventory&) = default;
};

// What a compile's statements are built from, as the catalogue holds it.
struct TTableBasis {
  std::string Code;
  TTableInventory Inventory;             // columns with types; indexes, triggers, views, grants, comments
  std::vector<std::string> ColumnCodes;  // in column order
  std::vector<std::string> Storage;      // the storage structures and their parts, sorted
  std::vector<std::string> Constraints;  // sorted
  // The other tables' foreign keys to it, which its DROP ... CASCADE takes
  // and the rebuild adds again: each as its table and key line, sorted.
  std::vector<std::string> ReferencingKeys;
  friend bool operator==(const TTableBasis&, const TTableBasis&) = default;
};

// The program that works on a record: its process, when that process
// started (a number used again is another program) and the machine's boot.
struct TRebuildHolder {
  long long Pid = 0;
  std::string Started;
  std::string Boot;
  std::string Role;  // kHolderRebuild or kHolderRecovery
};
inline constexpr const char* kHolderRebuild = "rebuild";
inline constexpr const char* kHolderRecovery = "recovery";
// The question of a box that offers two ways to end a stopped rebuild, or
// neither for now.
inline constexpr const char* kLaterChoice = "どちらにしますか？（キャンセル: 後で行います）";
// This program as the holder of a record in `role`.
TRebuildHolder ThisProgram(const std::string& role);
// Whether the holder is another program that runs now.
bool HolderLivesElsewhere(const TRebuildHolder& holder);
// Whether process `pid` of this machine runs now, started at `started`
// (clock ticks since the boot; empty: at any time) in boot `boot` (empty:
// this one). A process that ended and is not yet reaped runs no more.
bool ProcessRuns(long long pid, const std::string& started, const std::string& boot);
// The command name of the holder's process as the system shows it; empty
// when it cannot be read.
std::string HolderProgram(const TRebuildHolder& holder);

struct TRebuildRecord {
  std::string DataSource;
  std::string User;  // the database user of the logon that rebuilt
  std::string Schema;
  std::string Table;
  std::string Copy;  // the copy table's name as statements write it (after the schema)
  std::vector<std::string> OldColumns;
  std::vector<std::string> NewColumns;
  std::string Saved;  // the saved definitions file
  TRebuildStage Stage = TRebuildStage::Begun;
  std::string Separator;
  bool Remote = false;
  std::vector<TRebuildObject> Objects;
  // The table's catalogue code before the rebuild: while the table still
  // has it, no stage has committed.
  std::string TableCode;
  // The table before anything ran, and as the first stage left it (read
  // inside that stage, just before its commit).
  std::optional<TTableInventory> Before;
  std::optional<TTableInventory> Left;
  // The table as the second stage made it, read inside that stage just
  // before its commit: what tells a finished rebuild from the user's work.
  std::optional<TTableInventory> Made;
  // The tables the standing table was kept in beside the way back, named
  // at every later question and once more when the record ends.
  std::vector<std::string> Kept;
  // The steps of the way back (counted in WayBack) a way back could not
  // make: named at every later question until the record ends.
  std::vector<size_t> Unmade;
  // The program that last took the record up.
  std::optional<TRebuildHolder> Holder;
  // The way back without its first step, the drop of what stands in the
  // table's place (added when such a table exists).
  std::vector<TWayBackStep> WayBack;
  // The storage the edit gives the table (its statements from the first
  // "CREATE DSO " on): what a rebuild finished by another program makes.
  std::vector<std::string> NewStorage;
};

// A record as one line of text and back (none when the text is no record):
// what the data source keeps of a rebuild beside its copy.
std::string RebuildRecordText(const TRebuildRecord& record);
std::optional<TRebuildRecord> RebuildRecordFromText(const std::string& text);

// The record of a saved definitions file in `folder`: named after the file,
// with a number put after it when a record or lock of that name is there.
std::string RebuildRecordPath(const std::string& folder, const std::string& savedPath);
// Writes the record whole and durably (file and folder synced); 0 or the
// errno of the step that failed.
int WriteRebuildRecord(const std::string& path, const TRebuildRecord& record);
// Removes a record; 0 or the errno.
int RemoveRebuildRecord(const std::string& path);
// Every record under "<root>/<schema>/TABLE/" of each root, each path once;
// a link in a record's place is listed too, for the checks to refuse.
std::vector<std::string> FindRebuildRecords(const std::vector<std::string>& roots);

// The exclusive lock of one record, held from before its first write until
// its rebuild or recovery has finished; released when it goes or the
// program dies.
class TRebuildLock {
 public:
  TRebuildLock() = default;
  TRebuildLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TRebuildLock(TRebuildLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  TRebuildLock& operator=(TRebuildLock&& other) noexcept;
  TRebuildLock(const TRebuildLock&) = delete;
  TRebuildLock& operator=(const TRebuildLock&) = delete;
  ~TRebuildLock();
  bool Held() const { return fd_ >= 0; }
  // Whether the file held is still the one at the lock's path: a lock
  // file removed or replaced by a clean-up locks nothing any more.
  bool Current() const;

 private:
  int fd_ = -1;
  std::string path_;
};
// Takes the lock of the record at `path` without waiting. Held() false with
// `busy` set when another program holds it; with `problem` (naming the
// lock file) when it cannot be made or opened: a link, a folder, a pipe,
// another owner's file.
TRebuildLock LockRebuildRecord(const std::string& path, bool& busy, std::string& problem);
// The lock file of a record.
std::string RebuildLockPath(const std::string& path);
// Removes the lock file of a record that is gone (its lock still held).
void RemoveRebuildLock(const std::string& path);

// A record read only when it is the user's own: a regular file, no link,
// 0600 and the user's, in folders from `root` down that are the user's and
// writable by nobody else, checked on what was opened; none when it is no
// record (damaged, another format). `problem` says why it was refused
// (empty with no record: it is gone).
std::optional<TRebuildRecord> ReadOwnRebuildRecord(const std::string& root, const std::string& path,
                                                   std::string& problem);
// Puts a refused record aside under a name no search takes; the new path,
// or empty when it could not be renamed.
std::string SetRebuildRecordAside(const std::string& path);
