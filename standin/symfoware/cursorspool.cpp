/*
 * Copies the rows of a SQLite statement into a table in a database opened for the spool alone,
 * then prepares a query that reads them back in the order they were copied. The constructor
 * creates one untyped column per result column and inserts the rows inside one transaction; on any
 * failure it closes the database and rethrows. The destructor finalises the reading query and
 * closes the database.
 */
#include "standin/symfoware/cursorspool.h"

#include <sqlite3.h>

#include <string>

#include "platform/sqlbackend.h"

namespace symfoware {

namespace {

// A temporary database of the process's own, removed when closed.
constexpr char kPrivateFile[] = "";

void RunOnSpool(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw platform::SqlError(sqlite3_errmsg(db));
}

}  // namespace

// When current is true, the statement already stands on a row, and that row is copied before the
// statement is stepped on; otherwise copying starts with the first step.
TRowSpool::TRowSpool(sqlite3_stmt* stmt, bool current) {
  if (sqlite3_open_v2(kPrivateFile, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // A failed open may leave no handle at all; when there is one, it holds the message and must
    // still be closed.
    const std::string failure = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw platform::SqlError(failure);
  }
  try {
    const int count = sqlite3_column_count(stmt);
    std::string columns, markers;
    for (int i = 0; i < count; ++i) {
      // Three columns give "C0, C1, C2" and "?, ?, ?".
      columns += (i ? ", C" : "C") + std::to_string(i);
      markers += i ? ", ?" : "?";
    }
    // Columns without a type keep each value as the statement gave it.
    RunOnSpool(db_, "CREATE TABLE R (" + columns + ")");
    RunOnSpool(db_, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db_, ("INSERT INTO R VALUES (" + markers + ")").c_str(), -1, &insert, nullptr) != SQLITE_OK)
      throw platform::SqlError(sqlite3_errmsg(db_));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> kept(insert, &sqlite3_finalize);
    const auto keep = [&] {
      for (int i = 0; i < count; ++i) sqlite3_bind_value(insert, i + 1, sqlite3_column_value(stmt, i));
      const int rc = sqlite3_step(insert);
      // Reset lets the same insert be stepped again for the next row; the guard above finalises it
      // on every exit.
      sqlite3_reset(insert);
      if (rc != SQLITE_DONE) throw platform::SqlError(sqlite3_errmsg(db_));
    };
    if (current) keep();
    for (int rc = sqlite3_step(stmt); rc != SQLITE_DONE; rc = sqlite3_step(stmt)) {
      // An error from the source is read from the source's own connection, not from the spool's.
      if (rc != SQLITE_ROW) throw platform::SqlError(sqlite3_errmsg(sqlite3_db_handle(stmt)));
      keep();
    }
    RunOnSpool(db_, "COMMIT");
    if (sqlite3_prepare_v2(db_, "SELECT * FROM R ORDER BY rowid", -1, &rows_, nullptr) != SQLITE_OK)
      throw platform::SqlError(sqlite3_errmsg(db_));
  } catch (...) {
    sqlite3_close_v2(db_);
    throw;
  }
}

TRowSpool::~TRowSpool() {
  sqlite3_finalize(rows_);
  sqlite3_close_v2(db_);
}

}  // namespace symfoware
