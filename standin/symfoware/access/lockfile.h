// The table-lock file of a data source's sessions folder: where its locks
// are, its list of the tables in use, its DDL counters and its second
// names. The locks are ranges of the file, locked per open file and never
// written, so they cost the file no size; its contents are the counters
// and one entry per table that a living session has used, so its size
// follows the tables in use: an entry nobody uses goes when a session ends,
// and the file ends after the last entry still used.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/symfoware/access/sessions.h"

namespace symfoware::lockfile {

// The lock file's name in the sessions' folder.
inline constexpr char kLockFileName[] = "TABLE_LOCKS";

// The bytes locked: read by every session that holds a table EXCLUSIVE;
// written while a session looks a name up in the list; then the bytes
// that say how each entry's table is held, one of each kind per entry.
inline constexpr off_t kExclusiveAnywhere = 0;
inline constexpr off_t kNamesByte = 1;
// The kinds of an entry's bytes (tablelock.cpp says what each holds).
enum class TSlotByte { Share, Write, Exclusive };
// The byte of `kind` of an entry's table. The bytes of one kind are those
// of the entries in turn: a transaction's locks of many tables, alike,
// are one range of the kernel's, which looks through every range of the
// file at each lock taken.
off_t SlotByte(std::uint64_t entry, TSlotByte kind);
// Each entry's use byte, past every byte of those kinds (a transaction's
// end lets go of them in one call up to here): read-locked by every session that
// knows the entry's table, so an entry nobody holds so is free to list
// another table, and two tables never share one.
inline constexpr off_t kFirstUseByte = off_t{1} << 40;

// One byte's lock of the open file (F_RDLCK, F_WRLCK or F_UNLCK), waiting
// for it when `wait`. Locks of one open file never keep each other out.
bool LockByte(int fd, off_t at, short type, bool wait);

// The lock file of the records folder open as `dir`, made when missing and
// laid out when new: the file its name gives once it is open, one of the
// sessions' files, never a link's target; a file that is not laid out as
// one (a lock file of an older layout) gives its name to a new one. -1 when
// there is none.
int Open(int dir);
// Whether the open file is laid out as a lock file.
bool LaidOut(int fd);

// The entry of the table named `name` in the open file's list, listed now
// when new (in an entry nobody uses, else at the list's end), its use byte
// read-locked for the open file; none when the list cannot be read or
// written, or is full. The entries `known` marks are not read: entries of
// other names whose use bytes the open file holds, which nobody changes.
std::optional<std::uint64_t> EntryOf(int fd, const std::string& name, const std::vector<bool>& known);
// The open file's uses go; every entry nobody uses then is taken off the
// list, and the file ends after the last one still used.
void LetGo(int fd) noexcept;
// The longest name an entry holds.
size_t LongestName();

// The DDL counters of the open file, mapped; none where they cannot be (a
// waiter then trusts the holds alone). Two tables meeting in one counter
// cost only a waiter's refusal.
std::uint64_t* MapDefineCounters(int fd);
void UnmapDefineCounters(std::uint64_t* counters) noexcept;
// The counter of an entry.
size_t DefineCounterOf(std::uint64_t entry);

// Each lock file in use has a second name, of its device and inode, by
// which a session of any account sharing the folder opens the very file
// the living sessions hold, whatever became of its first name. Gives the
// open file its second name unless that name gives it already.
void Anchor(int dir, int fd, const TLockFileId& file);
// The lock file the second name of `file` gives, open, when it is that
// very file, one of the sessions' files and laid out; -1 otherwise. Never
// through a link.
int OpenAnchored(int dir, const TLockFileId& file);
// The second names of lock files that neither a living session (alive by
// its process) nor `kept` is on go, and the files with them once unnamed.
void RemoveStaleAnchors(int dir, const std::vector<TLiveSession>& living, const TLockFileId& kept);
// Whether `info` is of the lock file `file`.
bool IsFile(const struct stat& info, const TLockFileId& file);

}  // namespace symfoware::lockfile
