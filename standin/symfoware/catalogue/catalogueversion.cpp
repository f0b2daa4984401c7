#include "standin/symfoware/catalogue/catalogueversion.h"

#include <climits>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// Where a SQLite file's header keeps its change counter (big-endian).
constexpr sqlite3_int64 kChangeCounterOffset = 24;
constexpr int kChangeCounterBytes = 4;

// The change counter SQLite keeps in the catalogue file's header; read
// through SQLite's own open file, whose locks another descriptor of the
// file would drop on closing.
std::optional<std::uint32_t> ChangeCounter(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, kCatalogueSchema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return std::nullopt;
  unsigned char bytes[kChangeCounterBytes];
  if (file->pMethods->xRead(file, bytes, sizeof bytes, kChangeCounterOffset) != SQLITE_OK) return std::nullopt;
  std::uint32_t counter = 0;
  for (const unsigned char byte : bytes) counter = counter << CHAR_BIT | byte;
  return counter;
}

}  // namespace

TCatalogueVersion::~TCatalogueVersion() { sqlite3_finalize(pragma_); }

long long TCatalogueVersion::Read(long long unread) {
  std::optional<std::uint32_t> counter;
  if (sqlite3_txn_state(db_, kCatalogueSchema) == SQLITE_TXN_NONE) {
    const bool moved = !read_ || look_(board_, [&] {
      counter = ChangeCounter(db_);
      return !counter || counter != counterSeen_;
    });
    if (!moved) return *read_;
    if (!counter) counter = ChangeCounter(db_);
  }
  counterSeen_ = counter;
  if (!pragma_) {
    const std::string pragma = "PRAGMA " + std::string(kCatalogueSchema) + ".data_version";
    if (sqlite3_prepare_v3(db_, pragma.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &pragma_, nullptr) != SQLITE_OK)
      throw platform::SqlError(StandinMessage(sqlite3_errmsg(db_)));
  }
  const bool read = sqlite3_step(pragma_) == SQLITE_ROW;
  const long long version = read ? sqlite3_column_int64(pragma_, 0) : unread;
  read_ = read ? std::optional(version) : std::nullopt;
  if (!read) failure_ = sqlite3_errmsg(db_);
  sqlite3_reset(pragma_);
  return version;
}

}  // namespace symfoware
