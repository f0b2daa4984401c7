/*
 * Keeps this process's registry of open sessions and answers two questions from it under its
 * mutex. First, before a session of this thread waits for a lock, sibling sessions reading schemas
 * it has written give up their reads. Second, when a wait fails, it names the holder: a session of
 * this process if one matches, else another process found through SQLite, described by that
 * process's live session records.
 */
#include "standin/symfoware/access/opensessions.h"

#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

const char kHolderUser[] = "利用者 ";
const char kHolderStatement[] = " (最後に実行した文: ";
const char kHolderEnd[] = ")";
const char kUnknownHolder[] = "不明 (このプロセスのセッションではありません)";
const char kOtherProcess[] = "他のプロセスのセッション (";

}  // namespace

TOpenSessions& OpenSessions() {
  // A function-local static, so it is built once, on first use, even when threads race.
  static TOpenSessions open;
  return open;
}

void ReleaseReadsOfOthers(const void* waiter, const std::string& folder, sqlite3* db) noexcept {
  std::set<std::string> written;
  // sqlite3_db_name returns null past the last attached schema, which ends the loop.
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i)
    if (sqlite3_txn_state(db, schema) == SQLITE_TXN_WRITE) written.insert(schema);
  if (written.empty()) return;
  // The callbacks are copied under the mutex and called after it is released, since std::mutex is
  // not recursive and a callback may need the registry.
  std::vector<std::function<void(const std::set<std::string>&)>> others;
  {
    TOpenSessions& open = OpenSessions();
    const std::lock_guard<std::mutex> hold(open.lock);
    for (const auto& [session, entry] : open.sessions)
      if (session != waiter && entry.folder == folder && entry.thread == std::this_thread::get_id())
        others.push_back(entry.releaseReads);
  }
  for (const auto& release : others) release(written);
}

std::string LockHolder(const void* self, sqlite3* handle, const std::string& folder) {
  {
    TOpenSessions& open = OpenSessions();
    const std::lock_guard<std::mutex> hold(open.lock);
    for (const auto& [session, entry] : open.sessions)
      if (session != self && entry.folder == folder && sqlite3_txn_state(entry.handle, nullptr) == SQLITE_TXN_WRITE)
        return kHolderUser + entry.user + kHolderStatement + entry.statement + kHolderEnd;
    // A reader of what this one has written keeps its commit waiting.
    for (const auto& [session, entry] : open.sessions)
      for (int i = 0; const char* schema = session != self && entry.folder == folder ? sqlite3_db_name(handle, i) : nullptr;
           ++i)
        if (sqlite3_txn_state(handle, schema) == SQLITE_TXN_WRITE &&
            sqlite3_txn_state(entry.handle, schema) == SQLITE_TXN_READ)
          return kHolderUser + entry.user + kHolderStatement + entry.statement + kHolderEnd;
  }
  // The process text's first run of digits is read as its pid, or 0 when there is none. For
  // example, text holding "4242" matches live sessions with Pid 4242.
  std::optional<std::string> process = OtherProcessWriter(handle);
  if (!process) process = OtherProcessReader(handle);
  if (!process) return kUnknownHolder;
  // The process's sessions as their records name them: its user and
  // program, not its number alone.
  const size_t digits = process->find_first_of("0123456789");
  const long long pid = digits == std::string::npos ? 0 : std::atoll(process->c_str() + digits);
  std::string named;
  for (const TLiveSession& session : LiveSessions(folder)) {
    if (session.Pid != pid) continue;
    if (!named.empty()) named += kNamedSessionSeparator;
    named += NamedSession(session);
  }
  // When no live record matches that pid, the raw process text is shown instead.
  return named.empty() ? kOtherProcess + *process + kHolderEnd : named;
}

}  // namespace symfoware
