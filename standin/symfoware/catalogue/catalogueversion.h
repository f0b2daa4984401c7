// The catalogue file's version as other connections' commits move it, read
// for a session before each statement. Outside a read of the catalogue the
// file's change counter, read without a lock, tells whether any commit
// moved it since the version was last read: only then is it read again
// under a read lock, where the session reads the catalogue (its own
// connection, or the one beside a transaction that has written files). The
// counter is one value on every connection of the file, so a version read
// on either compares with one read on the other; the session's own commits
// of the catalogue move it only as seen beside the session. The counter itself is read only once the
// folder's signals moved (every commit of the stand-in's that wrote the
// catalogue moves them).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "standin/symfoware/files/cataloguereads.h"
#include "standin/symfoware/files/signals.h"

namespace symfoware {

class TCatalogueVersion {
 public:
  TCatalogueVersion(TCatalogueReads& reads, const TFolderSignals& board);
  ~TCatalogueVersion();
  TCatalogueVersion(const TCatalogueVersion&) = delete;
  TCatalogueVersion& operator=(const TCatalogueVersion&) = delete;

  // The version now; `unread` when it cannot be read.
  long long Read(long long unread);
  // The version as last read, none when it could not be, and why.
  const std::optional<long long>& LastRead() const { return read_; }
  const std::string& Failure() const { return failure_; }

 private:
  TCatalogueReads& reads_;
  sqlite3* db_;
  const TFolderSignals& board_;
  // The statement that holds a read lock while the counter is read, on the
  // session's connection and on the one beside.
  sqlite3_stmt* pragma_ = nullptr;
  sqlite3_stmt* asidePragma_ = nullptr;
  std::optional<long long> read_;
  std::string failure_;
  // The versions seen: one more for each change another connection made.
  long long version_ = 0;
  // The file's change counter when the version was last read, and SQLite's
  // version of it on the session's connection when last read there.
  std::optional<std::uint32_t> counterSeen_;
  std::optional<long long> dataVersionSeen_;
  // The catalogue pager's own count of changes when SQLite's version was
  // last read on the session's connection.
  std::optional<unsigned> pagerVersionSeen_;
  TSignalledLook look_;
};

}  // namespace symfoware
