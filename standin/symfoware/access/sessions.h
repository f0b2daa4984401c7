// The sessions logged on to a data-source folder, as the server's monitors
// list them. Each session keeps a record in the folder's session folder
// for as long as it lives: its user, its program, when it logged on and
// the tables its open transaction has written, and the schemas whose lock
// it waits for. A record's lock file stays locked while its session lives,
// so a record of a process that died is told apart from a living one by
// the lock alone. An administrator asks a session to end with a request
// file beside its record; the session ends within a moment of it, while
// idle or while a statement or its commit runs (rolled back), else at its
// next statement, and removes its record to say it has.
//
// The folder is the data-source owner's own (its group's too where the
// data source is shared with a group on purpose), and everything in it is
// taken only as a session wrote it: plain files of the account (or of the
// sharing group), never through a link nor waiting on a FIFO, read to a
// bounded size; a lock counts only when held by the process its name says.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/files/signals.h"

namespace symfoware {

// The folder of the records, in the data-source folder.
inline constexpr char kSessionFolder[] = "STANDIN_SESSIONS";

using TTableName = std::pair<std::string, std::string>;  // schema, table
// Whether a session's statements hold the tables they write or define
// (tablelock.h: Write) and wait for the tables they read (Read). The set-up's session
// takes neither: no other program uses its new data source before it
// ends, and the locks a transaction of every object of a catalogue holds
// would slow each lock call. LOCK TABLE holds in every session.
enum class TStatementLocks { Taken, None };

// The table-lock file a session's locks are on: its device and inode, by
// which another session finds the same file whatever became of its name.
struct TLockFileId {
  unsigned long long Device = 0;
  unsigned long long Inode = 0;
  bool SameFile(const TLockFileId& other) const { return Device == other.Device && Inode == other.Inode; }
  bool operator==(const TLockFileId&) const = default;
};

struct TLiveSession {
  long long Pid = 0;
  long long Sid = 0;
  std::string User;
  std::string Module;
  long long LoggedOn = 0;  // seconds since the epoch
  std::set<TTableName> Written;
  // The schemas whose write lock the session waits for.
  std::set<std::string> Waiting;
  // The tables its transaction holds by LOCK TABLE, and the table whose
  // lock it waits for, each with the lock's purpose as the lock monitor
  // shows it ("SH" or "EX").
  std::map<TTableName, std::string> Locks;
  std::map<TTableName, std::string> LockWaits;
  std::optional<TLockFileId> LockFile;
};

class TSessionRecord {
 public:
  // Writes the session's record; a folder where none can be written
  // leaves the session unlisted, not refused.
  TSessionRecord(const std::string& folder, const std::string& user);
  ~TSessionRecord();
  TSessionRecord(const TSessionRecord&) = delete;
  TSessionRecord& operator=(const TSessionRecord&) = delete;

  // Tables the open transaction has written now: those new to the record
  // are added to its end.
  void AddWritten(const std::vector<TTableName>& tables);
  // The open transaction has ended, and has written none.
  void ClearWritten();
  // The schemas whose write lock the running statement waits for, none
  // once it has it or has given up.
  void SetWaiting(const std::set<std::string>& schemas);
  // The tables whose hold changed (an empty purpose for one let go of)
  // and the one whose lock the session waits for, as TLiveSession lists
  // them. A change of holds alone is added to the record's end, so a
  // transaction that holds many tables does not write them all again
  // for each it takes.
  void ChangeTableLocks(const std::map<TTableName, std::string>& changed,
                        const std::map<TTableName, std::string>& waiting);
  // The table-lock file the session's locks are on.
  void SetLockFile(const TLockFileId& file);
  // The session's process and number, as its record names it.
  long long Pid() const { return session_.Pid; }
  long long Sid() const { return session_.Sid; }

  // Whether an administrator asks the session to end: a plain file of the
  // request's name beside the record (a link or a folder is nobody's
  // request, and is never followed). Looked for again once the folder's
  // signals moved.
  bool EndRequested() const;
  // The signals of the session's folder; nothing mapped when it is unlisted.
  const TFolderSignals& Signals() const { return *signals_; }
  // The session has ended: the request and the record go, and the
  // monitors list it no more.
  void End();

 private:
  // Writes the whole record anew.
  void Write();
  // Adds lines to the record's end, or writes it whole once what was
  // added outgrows it: each line is written a bounded number of times
  // however many the record holds.
  void Add(const std::string& lines);

  int dir_ = -1;      // the records folder, opened once
  // The record as last written, open for adding to its end, with the
  // size written whole and the bytes added since.
  int file_ = -1;
  size_t wholeBytes_ = 0;
  size_t addedBytes_ = 0;
  std::optional<TFolderSignals> signals_;
  mutable TSignalledLook endLook_;
  std::string stem_;  // "<pid>.<sid>", the files' name before the suffix; empty when unlisted
  int lock_ = -1;
  TLiveSession session_;
};

// The records folder of a data-source folder, opened without following a
// link; made when `make` and missing. -1 unless it is a folder of this
// account that no one else may write, or of the group the data source is
// shared with on purpose (2770), which only that group may write.
int OpenSessionFolder(const std::string& folder, bool make);

// The living sessions of the folder, by process and session.
std::vector<TLiveSession> LiveSessions(const std::string& folder);

// A session as a lock refusal names it: its user, program and process;
// several stand one after another with the separator between.
std::string NamedSession(const TLiveSession& session);
inline constexpr char kNamedSessionSeparator[] = "、";

// Asks a living session of the folder to end: its request file is made,
// where nothing of that name is, never through a link. True when a
// request now waits for the session (made now or before).
bool RequestEnd(const std::string& folder, const TLiveSession& session);

// Up to `limit` bytes of a plain file of this account, opened without
// following a link or waiting on a FIFO; nothing for anything else.
std::optional<std::string> ReadPlainFile(const std::string& path, size_t limit);

}  // namespace symfoware
