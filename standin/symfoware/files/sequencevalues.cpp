/*
 * Keeps the last value handed out of each sequence in an SQLite file of the data-source folder,
 * opened at the first Take or Last and closed on destruction. Take holds the file's write lock
 * from BEGIN IMMEDIATE through reading the last value, calling the caller's `next` and writing its
 * answer, and commits with full sync before the value comes back. Last only reads, and leaves a
 * missing file unmade. Failures of the file come back as text: the message below, the file's path,
 * then SQLite's words.
 */
#include "standin/symfoware/files/sequencevalues.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// A value is taken in a moment: another session's hold of the file is
// waited for this long at most.
constexpr int kTakeWaitMillis = 30'000;
const char kNoValuesFile[] = "JYP9121E 順序の値を記録するファイルを開けません: ";
// A sequence is known by its code with its schema and name: a code that a
// rolled-back CREATE gave back and another sequence took again only
// continues after the values handed out under it.
const char kMakeTable[] =
    "CREATE TABLE IF NOT EXISTS HANDED_OUT (SEQ_CODE INTEGER NOT NULL, SCHEMA_NAME TEXT NOT NULL, "
    "SEQUENCE_NAME TEXT NOT NULL, LAST_VALUE INTEGER NOT NULL, PRIMARY KEY (SEQ_CODE, SCHEMA_NAME, SEQUENCE_NAME))";
const char kLastSql[] = "SELECT LAST_VALUE FROM HANDED_OUT WHERE SEQ_CODE = ? AND SCHEMA_NAME = ? AND SEQUENCE_NAME = ?";
// INSERT OR REPLACE on the three-column key: a sequence's first value adds its row, each later one
// overwrites LAST_VALUE.
const char kKeepSql[] =
    "INSERT OR REPLACE INTO HANDED_OUT (SEQ_CODE, SCHEMA_NAME, SEQUENCE_NAME, LAST_VALUE) VALUES (?, ?, ?, ?)";

std::string ErrorOf(sqlite3* db) { return sqlite3_errmsg(db); }

}  // namespace

TSequenceValues::TSequenceValues(std::string folder) : folder_(std::move(folder)) {}

TSequenceValues::~TSequenceValues() {
  if (db_) sqlite3_close_v2(db_);
}

std::optional<std::string> TSequenceValues::Open(bool make) {
  // An open connection is reused.
  if (db_) return std::nullopt;
  const std::string path = folder_ + '/' + kSequenceValuesFile;
  struct stat held {};
  // With `make` false, only a missing file (ENOENT) returns no failure and leaves db_ null, which
  // Last reads as nothing kept; any other lstat failure goes on and makes the file.
  if (!make && ::lstat(path.c_str(), &held) != 0 && errno == ENOENT) return std::nullopt;
  // The account's alone (its group's where the folder is shared), never
  // through a link.
  if (!CreatePrivateFile(path)) return kNoValuesFile + path;
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOFOLLOW refuses a link at the path; a failed open may still give a handle, which
  // is closed here.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    const std::string failure = kNoValuesFile + path + ": " + (db ? ErrorOf(db) : std::string());
    sqlite3_close_v2(db);
    return failure;
  }
  // BEGIN IMMEDIATE then waits up to 30 seconds for another session's write lock before failing as
  // busy.
  sqlite3_busy_timeout(db, kTakeWaitMillis);
  // SQLite's full durability, its journal emptied and kept as the schemas'.
  for (const char* setting : {"PRAGMA synchronous = FULL", "PRAGMA journal_mode = TRUNCATE", kMakeTable})
    if (sqlite3_exec(db, setting, nullptr, nullptr, nullptr) != SQLITE_OK) {
      const std::string failure = kNoValuesFile + path + ": " + ErrorOf(db);
      sqlite3_close_v2(db);
      return failure;
    }
  // Set only after every setting succeeded, so a failed Open is tried again at the next call.
  db_ = db;
  return std::nullopt;
}

std::variant<long long, std::string> TSequenceValues::Take(long long code, const std::string& schema,
                                                           const std::string& name, const TNext& next) {
  if (std::optional<std::string> failure = Open()) return std::move(*failure);
  // The write lock is taken before the read, so no other session can read the same last value and
  // hand out the same next one.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return ErrorOf(db_);
  const auto failed = [&](std::string text) -> std::variant<long long, std::string> {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return text;
  };
  std::optional<long long> last;
  {
    SqliteStatement read(db_, kLastSql);
    if (!read.Ok()) return failed(read.Error());
    read.Bind(1, code);
    read.Bind(2, schema);
    read.Bind(3, name);
    const int rc = read.Step();
    if (rc == SQLITE_ROW) last = read.Int(0);
    else if (rc != SQLITE_DONE) return failed(read.Error());
  }
  // Called under the lock; a refusal rolls back and leaves the kept value as it was. Example: last
  // 5, `next` answers 6, so 6 is written, committed and returned.
  const std::variant<long long, std::string> value = next(last);
  if (const std::string* refusal = std::get_if<std::string>(&value)) return failed(*refusal);
  SqliteStatement keep(db_, kKeepSql);
  if (!keep.Ok()) return failed(keep.Error());
  keep.Bind(1, code);
  keep.Bind(2, schema);
  keep.Bind(3, name);
  keep.Bind(4, std::get<long long>(value));
  if (keep.Step() != SQLITE_DONE) return failed(keep.Error());
  // A failed COMMIT is rolled back, so a value is never returned unless it is on the disk.
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed(ErrorOf(db_));
  return value;
}

std::variant<std::optional<long long>, std::string> TSequenceValues::Last(long long code, const std::string& schema,
                                                                         const std::string& name) {
  if (std::optional<std::string> failure = Open(false)) return std::move(*failure);
  // No file means nothing was ever kept.
  if (!db_) return std::optional<long long>();
  SqliteStatement read(db_, kLastSql);
  if (!read.Ok()) return read.Error();
  read.Bind(1, code);
  read.Bind(2, schema);
  read.Bind(3, name);
  const int rc = read.Step();
  if (rc == SQLITE_ROW) return std::optional<long long>(read.Int(0));
  if (rc != SQLITE_DONE) return read.Error();
  return std::optional<long long>();
}

}  // namespace symfoware
