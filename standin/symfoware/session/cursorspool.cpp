#include "standin/symfoware/session/cursorspool.h"

#include <sqlite3.h>

#include <QSqlResult>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/doubletext.h"

namespace symfoware {

namespace {

// A temporary database of the process's own, removed when closed.
constexpr char kPrivateFile[] = "";

void RunOnSpool(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw platform::SqlError(sqlite3_errmsg(db));
}

using platform::SqlError;

// Rows read straight from SQLite as UTF-8, without Qt's per-value
// conversions. Qt has already stepped to the first row when it ran the
// statement and holds that row, so the first row comes through Qt and the
// rest from the statement itself, or from the spool once the rows left
// were moved there. A statement the stand-in ran itself gives its first
// row straight too.
class SqliteRowCursor : public platform::SqlRowCursor, public TSpoolable {
 public:
  SqliteRowCursor(QSqlQuery query, TSharedOpenResults open) : query_(std::move(query)), open_(std::move(open)) {
    const QVariant handle = query_->result()->handle();
    stmt_ = *static_cast<sqlite3_stmt* const*>(handle.constData());
    Begin();
  }
  SqliteRowCursor(TOwnedStatement stmt, int firstStep, TSharedOpenResults open,
                  std::function<void(TOwnedStatement)> giveBack)
      : open_(std::move(open)),
        owned_(std::move(stmt)),
        giveBack_(std::move(giveBack)),
        stmt_(owned_.get()),
        done_(firstStep != SQLITE_ROW) {
    Begin();
  }
  ~SqliteRowCursor() override {
    open_->erase(this);
    if (giveBack_ && owned_) giveBack_(std::move(owned_));
  }
  SqliteRowCursor(const SqliteRowCursor&) = delete;
  SqliteRowCursor& operator=(const SqliteRowCursor&) = delete;

  // A failure while spooling is the failure of the next row.
  void Spool() noexcept override {
    if (spool_ || done_ || (first_ && !sqlite3_stmt_busy(stmt_))) return;
    try {
      spool_ = std::make_unique<TRowSpool>(stmt_, first_);
    } catch (const std::exception& e) {
      failure_ = StandinMessage(ServerErrorText(e.what()));
    }
    // The statement lets go of what it read.
    if (query_) query_->finish();
    if (owned_) sqlite3_reset(owned_.get());
    first_ = false;
    stmt_ = spool_ ? spool_->Rows() : nullptr;
    lock_ = stmt_ ? sqlite3_db_mutex(sqlite3_db_handle(stmt_)) : nullptr;
    stride_ = kStrideUnknown;
  }

  bool Next(std::vector<platform::SqlTextValue>& values) override {
    if (!NextInPlace(views_)) return false;
    values.resize(views_.size());
    for (size_t i = 0; i < views_.size(); ++i) {
      if (!views_[i]) {
        values[i].reset();
        continue;
      }
      if (!values[i]) values[i].emplace();
      values[i]->assign(*views_[i]);
    }
    return true;
  }

  // Texts and blobs are seen where SQLite holds them, numbers in the
  // cursor's own room: each until the next row or a spool.
  bool NextInPlace(std::vector<platform::SqlTextView>& views) override {
    if (!Step()) return false;
    if (qtRow_) {
      platform::ViewRow(*qtRow_, views);
      return true;
    }
    const size_t count = numbers_.size();
    views.resize(count);
    if (count == 0) return true;
    // The row's values are read under the connection's lock, taken once,
    // so each is read from its column as it stands.
    sqlite3_mutex_enter(lock_);
    if (stride_ == kStrideUnknown) stride_ = CellStride();
    if (stride_ != kNoStride) {
      char* const first = reinterpret_cast<char*>(sqlite3_column_value(stmt_, 0));
      for (size_t i = 0; i < count; ++i)
        views[i] = Read(reinterpret_cast<sqlite3_value*>(first + i * stride_), numbers_[i]);
    } else {
      for (size_t i = 0; i < count; ++i)
        views[i] = Read(sqlite3_column_value(stmt_, static_cast<int>(i)), numbers_[i]);
    }
    sqlite3_mutex_leave(lock_);
    return true;
  }

 private:
  using TNumberText = std::array<char, std::max(kDoubleTextBytes, kIntegerTextBytes)>;

  // The statement's columns and lock, the same in every row (a spool's
  // rows have the statement's columns).
  void Begin() {
    open_->insert(this);
    numbers_.resize(static_cast<size_t>(sqlite3_column_count(stmt_)));
    lock_ = sqlite3_db_mutex(sqlite3_db_handle(stmt_));
  }

  // SQLite holds a row's values side by side, one column's after the
  // other's, so past the first each is found by its distance instead of a
  // call that checks the statement again. The distance is taken from the
  // first row the statement gives and kept only when every column stands
  // where it says; otherwise each value is asked for by its column.
  static constexpr std::ptrdiff_t kStrideUnknown = -1;
  static constexpr std::ptrdiff_t kNoStride = 0;
  std::ptrdiff_t CellStride() const {
    const size_t count = numbers_.size();
    const auto at = [this](size_t i) {
      return reinterpret_cast<const char*>(sqlite3_column_value(stmt_, static_cast<int>(i)));
    };
    const char* const first = at(0);
    const std::ptrdiff_t stride = count > 1 ? at(1) - first : 1;
    if (stride <= 0) return kNoStride;
    for (size_t i = 2; i < count; ++i)
      if (at(i) != first + static_cast<std::ptrdiff_t>(i) * stride) return kNoStride;
    return stride;
  }

  // To the next row; false at the end. Qt's query gives its first row
  // itself, read into qtRow_.
  bool Step() {
    if (!failure_.empty()) {
      done_ = true;
      throw SqlError(std::exchange(failure_, {}));
    }
    if (done_) return false;
    qtRow_.reset();
    if (first_) {
      first_ = false;
      // Past the end a statement would start over, so an empty result
      // must never be stepped again.
      if (query_) {
        qtRow_.emplace();
        done_ = !platform::NextQtRow(*query_, *qtRow_);
        if (done_) qtRow_.reset();
        return !done_;
      }
      return true;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
      done_ = true;
      return false;
    }
    if (rc != SQLITE_ROW) throw SqlError(StandinMessage(ServerErrorText(sqlite3_errmsg(sqlite3_db_handle(stmt_)))));
    return true;
  }

  static platform::SqlTextView Read(sqlite3_value* cell, TNumberText& number) {
    switch (sqlite3_value_type(cell)) {
      case SQLITE_NULL:
        return std::nullopt;
      case SQLITE_INTEGER: {
        char* const end = number.data() + number.size();
        const char* const start = WriteIntegerText(end, sqlite3_value_int64(cell));
        return std::string_view(start, static_cast<size_t>(end - start));
      }
      case SQLITE_FLOAT: {
        // A zero reads 0 whatever its sign, in every row as in the first.
        const double read = sqlite3_value_double(cell);
        return std::string_view(number.data(), WriteDoubleText(number.data(), read == 0 ? 0.0 : read));
      }
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(cell));
        return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(cell))) : std::string_view();
      }
      default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(cell))) : std::string_view();
      }
    }
  }

  std::optional<QSqlQuery> query_;
  TSharedOpenResults open_;
  TOwnedStatement owned_;
  std::function<void(TOwnedStatement)> giveBack_;
  std::unique_ptr<TRowSpool> spool_;
  std::string failure_;
  std::optional<std::vector<platform::SqlTextValue>> qtRow_;
  std::vector<platform::SqlTextView> views_;
  std::vector<TNumberText> numbers_;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3_mutex* lock_ = nullptr;
  std::ptrdiff_t stride_ = kStrideUnknown;
  bool first_ = true;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<platform::SqlRowCursor> OpenSqliteCursor(QSqlQuery query, TSharedOpenResults open) {
  return std::make_unique<SqliteRowCursor>(std::move(query), std::move(open));
}

std::unique_ptr<platform::SqlRowCursor> OpenSqliteCursor(TOwnedStatement stmt, int firstStep, TSharedOpenResults open,
                                                         std::function<void(TOwnedStatement)> giveBack) {
  return std::make_unique<SqliteRowCursor>(std::move(stmt), firstStep, std::move(open), std::move(giveBack));
}

TOwnedStatement PrepareQuery(sqlite3* db, const std::string& sql, size_t markers, unsigned flags) {
  sqlite3_stmt* prepared = nullptr;
  const char* tail = nullptr;
  const int made = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()) + 1, flags, &prepared, &tail);
  TOwnedStatement stmt(prepared);
  if (made != SQLITE_OK || !stmt || !sqlite3_stmt_readonly(prepared) || sqlite3_column_count(prepared) == 0 ||
      (markers != kAnyMarkers && static_cast<size_t>(sqlite3_bind_parameter_count(prepared)) != markers))
    return nullptr;
  // Qt's driver runs one statement: nothing but blanks may follow it.
  for (; tail && *tail; ++tail)
    if (!std::isspace(static_cast<unsigned char>(*tail))) return nullptr;
  return stmt;
}

void TStatementFinalize::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }

TRowSpool::TRowSpool(sqlite3_stmt* stmt, bool current) {
  if (sqlite3_open_v2(kPrivateFile, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string failure = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw platform::SqlError(failure);
  }
  try {
    const int count = sqlite3_column_count(stmt);
    std::string columns, markers;
    for (int i = 0; i < count; ++i) {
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
      sqlite3_reset(insert);
      if (rc != SQLITE_DONE) throw platform::SqlError(sqlite3_errmsg(db_));
    };
    if (current) keep();
    for (int rc = sqlite3_step(stmt); rc != SQLITE_DONE; rc = sqlite3_step(stmt)) {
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
