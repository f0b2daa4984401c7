// The stand-in sessions open in this process, so that a lock waited for
// in vain names the session holding it.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct sqlite3;

namespace symfoware {

// A session of this process: its user and the statement it ran last. Of
// another process, only the process is known.
struct TOpenSession {
  std::string folder;
  std::string user;
  sqlite3* handle = nullptr;
  std::string statement;
  // Lets go of the session's reads of the given schemas (a session of
  // the same thread only: another's connection is not this one's to use).
  std::function<void(const std::set<std::string>&)> releaseReads;
  std::thread::id thread;
};
struct TOpenSessions {
  std::mutex lock;
  std::map<const void*, TOpenSession> sessions;
};

TOpenSessions& OpenSessions();

// A session of this thread that waits for a lock (`waiter`, on `db`)
// cannot be waited for by the others of the thread: those that read what
// it has written let go of their reads at once.
void ReleaseReadsOfOthers(const void* waiter, const std::string& folder, sqlite3* db) noexcept;

// Who holds the write lock of `folder`, other than `self` (its handle).
std::string LockHolder(const void* self, sqlite3* handle, const std::string& folder);

}  // namespace symfoware
