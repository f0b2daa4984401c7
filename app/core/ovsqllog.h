// ovsqllog: the SQL history's index file SQLLOG.IDX in the work folder,
// one entry file name a line, newest first. The main window loads it at
// start and saves it at exit; every recording saves it too.
//
// Running programs share the index: each update locks the work folder,
// reads the index again and merges it with this program's list (below),
// so that no program's entries are lost and no program takes a name
// another one holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

inline constexpr char kSQLLogIndex[] = "SQLLOG.IDX";

// The file name of entry number `number`: "SQLLOG<n>.SQL".
std::string SQLLogEntryName(int number);

// Fills SQLLogFiles from the index; a missing or unreadable index gives an
// empty history. A recording writes its entry before the index names it,
// so an entry file no index names is either a recording cut short (the
// file is newer than the index: it is taken back into the index, newest
// first, the list kept to the SQLBuf setting) or an entry removed from the
// history (older: its file is removed). An unreadable index changes
// nothing. Throws std::runtime_error when the index cannot be written.
void LoadSQLLogIndex();
// Writes SQLLogFiles, merged with the index as it now stands, as the index,
// creating the work folder when missing; SQLLogFiles becomes the merged
// list. Throws std::runtime_error with the system's reason when it cannot.
void SaveSQLLogIndex();

// The merge of this program's list `mine` with the index `stored` as
// another program left it, both changed since `known` (the index as this
// program last read or wrote it): this program's new entries, then the
// other's new ones, then the older entries both still list, in this
// program's order. An entry either program removed stays out. Names
// compare without regard to case.
std::vector<std::string> MergeSQLLogIndex(const std::vector<std::string>& known, const std::vector<std::string>& mine,
                                          const std::vector<std::string>& stored);
// Runs `change` on SQLLogFiles merged with the stored index, with the work
// folder locked against other programs; when `change` returns true, the
// list is written as the index. A `change` that throws changes nothing.
// An index that cannot be written throws std::runtime_error, the list
// kept as changed (it is written again at exit).
void UpdateSQLLog(const std::function<bool(std::vector<std::string>& list)>& change);
