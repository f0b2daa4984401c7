// The rows an open result has still to give, moved to a private file of
// the session's process: the statement, and the locks its transaction holds
// for it, can go while the program still reads the rows as its grid
// scrolls. A session spools its open results when another session waits
// to commit a file they read, as a server's reader never keeps a writer out.
#pragma once

#include <QSqlQuery>

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/sqlbackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace symfoware {

class TRowSpool {
 public:
  // Reads the rows `stmt` has still to give, the one it stands on first
  // when `current`; raises the statement's failure as SQLite's text.
  TRowSpool(sqlite3_stmt* stmt, bool current);
  ~TRowSpool();
  TRowSpool(const TRowSpool&) = delete;
  TRowSpool& operator=(const TRowSpool&) = delete;
  // The spooled rows in order, stepped as the statement would have been.
  sqlite3_stmt* Rows() const { return rows_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* rows_ = nullptr;
};

// An open result that can move its rows to a spool.
class TSpoolable {
 public:
  virtual void Spool() noexcept = 0;

 protected:
  ~TSpoolable() = default;
};

// A session's open results; each holds it as long as it lives.
using TOpenResults = std::set<TSpoolable*>;
using TSharedOpenResults = std::shared_ptr<TOpenResults>;

// The rows of an executed query, read straight from SQLite as UTF-8; the
// cursor is among `open` for as long as it lives.
std::unique_ptr<platform::SqlRowCursor> OpenSqliteCursor(QSqlQuery query, TSharedOpenResults open);

// A statement the stand-in prepared itself, finalized with the pointer.
struct TStatementFinalize {
  void operator()(sqlite3_stmt* stmt) const noexcept;
};
using TOwnedStatement = std::unique_ptr<sqlite3_stmt, TStatementFinalize>;

// `sql` prepared as one query that reads, with `markers` markers to bind
// (any number for kAnyMarkers), as Qt's driver would run it; none for any
// other text (that one prepare refused among them), which then goes Qt's
// way.
inline constexpr size_t kAnyMarkers = static_cast<size_t>(-1);
TOwnedStatement PrepareQuery(sqlite3* db, const std::string& sql, size_t markers, unsigned flags = 0);

// The same for a statement stepped once with `firstStep` (a row or the
// end), which the cursor then owns: the first row is the one it stands on.
// When done, it hands the statement to `giveBack`, when given.
std::unique_ptr<platform::SqlRowCursor> OpenSqliteCursor(TOwnedStatement stmt, int firstStep, TSharedOpenResults open,
                                                         std::function<void(TOwnedStatement)> giveBack = {});

}  // namespace symfoware
