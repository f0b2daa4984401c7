// Where a session reads its catalogue. A transaction that has written files
// keeps every read lock it takes until it ends, and a read lock on the
// catalogue keeps every other program's DDL from committing. So while the
// session's transaction has written files but not the catalogue, the
// catalogue is read beside it, on a connection of the session's own whose
// reads end with each one. Once the transaction has written the catalogue
// (or read it), it reads there itself: it sees its own changes, and holds
// the file already.
#pragma once

#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <string>

#include "standin/symfoware/files/folder.h"

struct sqlite3;

namespace symfoware {

class TCatalogueReads {
 public:
  // `opened` makes the connection beside the session's wait for locks and
  // read as the session does (its TEMP views of the catalogue among the
  // rest, made before the connection is left to reading alone); it is
  // opened at its first use.
  TCatalogueReads(QSqlDatabase& session, std::string folder, std::function<void(QSqlDatabase&)> opened);
  ~TCatalogueReads();
  TCatalogueReads(const TCatalogueReads&) = delete;
  TCatalogueReads& operator=(const TCatalogueReads&) = delete;

  // Whether the catalogue is read beside the session's transaction now.
  bool Aside() const;
  // The connection the catalogue is read on now. SqlError when the one
  // beside cannot be opened.
  QSqlDatabase& Database();
  sqlite3* Handle();
  sqlite3* SessionHandle() const { return session_; }
  // The connection beside, once opened (whether or not the catalogue is
  // read there now): a result read there may still be open.
  sqlite3* BesideHandle() const { return asideHandle_; }

 private:
  QSqlDatabase& db_;
  sqlite3* session_;
  std::string folder_;
  std::function<void(QSqlDatabase&)> opened_;
  std::unique_ptr<SqliteCatalogue> aside_;
  sqlite3* asideHandle_ = nullptr;
};

}  // namespace symfoware
