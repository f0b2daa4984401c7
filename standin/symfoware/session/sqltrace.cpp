#include "standin/symfoware/session/sqltrace.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

const char kTraceAttribute[] = "SQLTrace";

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kExplain[] = "EXPLAIN QUERY PLAN ";
// The detail column of SQLite's plan rows.
constexpr int kDetailColumn = 3;
constexpr int64_t kMillisPerSecond = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
// The trace shows a time of day: a longer run shows its last moment.
constexpr int64_t kLongestMillis = 86399999;

std::atomic<int> sessionNumber{0};

// What a password literal of CREATE or ALTER USER is written as.
constexpr char kPasswordMark[] = "'********'";
// The trace file is the session user's alone.
constexpr mode_t kTraceFileMode = 0600;

// The statement with each password literal of a user statement marked: the
// trace is read by people and tools the password is not for. A text that
// cannot be cut into words (an open quote) is marked from its first quote
// on.
std::string WithPasswordsMarked(const std::string& statement) {
  std::vector<Token> tokens;
  try {
    tokens = Tokens(statement);
  } catch (const platform::SqlError&) {
    const size_t quote = statement.find('\'');
    return quote == std::string::npos ? statement : statement.substr(0, quote) + kPasswordMark;
  }
  if (tokens.size() < 2 || !IsWordToken(tokens[0], {"CREATE", "ALTER"}) || !IsWordToken(tokens[1], {"USER"}))
    return statement;
  std::string marked;
  size_t copied = 0;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind != Token::Word || t.text.front() != '\'' || !IsWordToken(tokens[i - 1], {"PASSWORD"})) continue;
    marked.append(statement, copied, t.begin - copied).append(kPasswordMark);
    copied = t.end;
  }
  return marked.append(statement, copied, std::string::npos);
}

// Opens the trace file to append, made the user's alone and never through
// a link; nothing for a file that is no regular file of this user's.
std::FILE* OpenTraceFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kTraceFileMode);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      ::fchmod(fd, kTraceFileMode) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "ab");
  if (!file) ::close(fd);
  return file;
}

}  // namespace

std::string TraceRecordText(const std::string& statement, int64_t millis, const std::vector<std::string>& indexes) {
  std::string text = std::string("SQL statement :") + kCrLf;
  size_t from = 0;
  while (from <= statement.size()) {
    size_t end = statement.find('\n', from);
    if (end == std::string::npos) end = statement.size();
    size_t cut = end;
    if (cut > from && statement[cut - 1] == '\r') --cut;
    text.append(statement, from, cut - from).append(kCrLf);
    from = end + 1;
  }
  const int64_t time = std::min(std::max<int64_t>(millis, 0), kLongestMillis);
  const int64_t seconds = time / kMillisPerSecond;
  char line[64];
  std::snprintf(line, sizeof line, "Total Time   : %02lld:%02lld:%02lld(%03lld)", static_cast<long long>(seconds / kSecondsPerHour),
                static_cast<long long>(seconds / kSecondsPerMinute % kSecondsPerMinute),
                static_cast<long long>(seconds % kSecondsPerMinute), static_cast<long long>(time % kMillisPerSecond));
  text.append(line).append(kCrLf);
  for (const std::string& index : indexes) text.append("    index dso name ").append(index).append(kCrLf);
  return text.append("SQL TRACE END").append(kCrLf);
}

std::vector<std::string> SearchedIndexes(sqlite3* db, const std::string& statement) {
  TPlanReader reader;
  return reader.Indexes(db, statement);
}

TPlanReader::~TPlanReader() { sqlite3_finalize(plan_); }

std::vector<std::string> TPlanReader::Indexes(sqlite3* db, const std::string& statement) {
  std::vector<std::string> indexes;
  // The plan of the statement run before is kept prepared: SQLite prepares
  // it again itself when the schema changed since.
  if (!plan_ || statement != text_ || sqlite3_db_handle(plan_) != db) {
    sqlite3_finalize(plan_);
    plan_ = nullptr;
    text_.clear();
    const std::string explain = kExplain + statement;
    if (sqlite3_prepare_v3(db, explain.c_str(), static_cast<int>(explain.size()), SQLITE_PREPARE_PERSISTENT, &plan_,
                           nullptr) != SQLITE_OK) {
      sqlite3_finalize(plan_);
      plan_ = nullptr;
      return indexes;
    }
    text_ = statement;
  }
  while (sqlite3_step(plan_) == SQLITE_ROW) {
    const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(plan_, kDetailColumn));
    const QStringList words = QString::fromUtf8(detail ? detail : "").split(' ', Qt::SkipEmptyParts);
    // An automatic index is SQLite's own, built for the one statement.
    const qsizetype at = words.indexOf("INDEX");
    if (at > 0 && at + 1 < words.size() && !words.contains("AUTOMATIC")) indexes.push_back(words[at + 1].toStdString());
  }
  sqlite3_reset(plan_);
  return indexes;
}

TClientTrace::TClientTrace(const std::string& folder) {
  if (folder.empty() || !QFileInfo(QString::fromStdString(folder)).isDir()) return;
  path_ = QDir(QString::fromStdString(folder))
              .filePath(QString("pdsql_%1_%2.trc").arg(getpid()).arg(++sessionNumber))
              .toStdString();
}

int64_t TClientTrace::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
}

void TClientTrace::Write(const std::string& statement, int64_t millis, const std::vector<std::string>& indexes) const {
  if (!Active()) return;
  const std::string text = TraceRecordText(WithPasswordsMarked(statement), millis, indexes);
  // The file stays open for the session; each record reaches it whole
  // before the statement returns, so a reader never sees half of one. A
  // trace that cannot be written never fails the statement, as the
  // client's own trace does not; it is tried again with the next record.
  if (!file_) file_.reset(OpenTraceFile(path_));
  if (!file_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size() || std::fflush(file_.get()) != 0)
    file_.reset();
}

}  // namespace symfoware
