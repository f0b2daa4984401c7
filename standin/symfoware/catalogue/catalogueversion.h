// The catalogue file's version as other connections' commits move it, read
// for a session before each statement. Outside a read of the catalogue the
// file's change counter, read without a lock, tells whether any commit
// moved it since the version was last read: only then is it read again,
// which locks the file. The counter itself is read only once the folder's
// signals moved (every commit of the stand-in's that wrote the catalogue
// moves them).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "standin/symfoware/files/signals.h"

namespace symfoware {

class TCatalogueVersion {
 public:
  TCatalogueVersion(sqlite3* db, const TFolderSignals& board) : db_(db), board_(board) {}
  ~TCatalogueVersion();
  TCatalogueVersion(const TCatalogueVersion&) = delete;
  TCatalogueVersion& operator=(const TCatalogueVersion&) = delete;

  // The version now; `unread` when it cannot be read.
  long long Read(long long unread);
  // The version as last read, none when it could not be, and why.
  const std::optional<long long>& LastRead() const { return read_; }
  const std::string& Failure() const { return failure_; }

 private:
  sqlite3* db_;
  const TFolderSignals& board_;
  sqlite3_stmt* pragma_ = nullptr;
  std::optional<long long> read_;
  std::string failure_;
  // The file's change counter when the version was last read.
  std::optional<std::uint32_t> counterSeen_;
  TSignalledLook look_;
};

}  // namespace symfoware
