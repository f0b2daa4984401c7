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

// The catalogue pager's count of the changes it has seen, kept without a
// lock: nothing when SQLite does not tell it.
std::optional<unsigned> PagerVersion(sqlite3* db) {
  unsigned version = 0;
  if (sqlite3_file_control(db, kCatalogueSchema, SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
    return std::nullopt;
  return version;
}

}  // namespace

TCatalogueVersion::TCatalogueVersion(TCatalogueReads& reads, const TFolderSignals& board)
    : reads_(reads), db_(reads.SessionHandle()), board_(board) {}

TCatalogueVersion::~TCatalogueVersion() {
  sqlite3_finalize(pragma_);
  sqlite3_finalize(asidePragma_);
}

long long TCatalogueVersion::Read(long long unread) {
  const bool held = sqlite3_txn_state(db_, kCatalogueSchema) != SQLITE_TXN_NONE;
  if (!held) {
    const bool moved = !read_ || look_(board_, [&] {
      const std::optional<std::uint32_t> counter = ChangeCounter(db_);
      return !counter || counter != counterSeen_;
    });
    if (!moved) return *read_;
  }
  // A session whose transaction holds the catalogue reads it on its own
  // connection, never beside.
  sqlite3* on = held ? db_ : reads_.Handle();
  const bool aside = on != db_;
  // While the session's transaction holds the catalogue, SQLite's version
  // can move only with the pager's own count (another connection's commit
  // seen as a read began, or the session's commit): unmoved, the version
  // is the one last read, and no statement is stepped, nor compiled again
  // after a schema change.
  if (held && read_ && pagerVersionSeen_ && PagerVersion(on) == pagerVersionSeen_) return *read_;
  sqlite3_stmt*& pragma = aside ? asidePragma_ : pragma_;
  if (!pragma) {
    const std::string sql = "PRAGMA " + std::string(kCatalogueSchema) + ".data_version";
    if (sqlite3_prepare_v3(on, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &pragma, nullptr) != SQLITE_OK)
      throw platform::SqlError(StandinMessage(sqlite3_errmsg(on)));
  }
  // The counter as the read lock the statement holds keeps it.
  const bool row = sqlite3_step(pragma) == SQLITE_ROW;
  const std::optional<std::uint32_t> counter = row ? ChangeCounter(on) : std::nullopt;
  const long long dataVersion = row ? sqlite3_column_int64(pragma, 0) : 0;
  const std::optional<unsigned> pagerVersion = row && !aside ? PagerVersion(on) : std::nullopt;
  if (!counter) failure_ = sqlite3_errmsg(on);
  sqlite3_reset(pragma);
  if (!counter) {
    read_.reset();
    return unread;
  }
  // Beside the session any commit since moves the counter; on the session
  // SQLite's own version moves with another connection's commits alone, not
  // with the session's own.
  if (aside ? counter != counterSeen_ : dataVersion != dataVersionSeen_) ++version_;
  counterSeen_ = counter;
  if (!aside) {
    dataVersionSeen_ = dataVersion;
    pagerVersionSeen_ = pagerVersion;
  }
  read_ = version_;
  return version_;
}

}  // namespace symfoware
