#include "standin/symfoware/files/sqlite.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace symfoware {

namespace {
const char kMessagePrefix[] = "[Symfoware Stand-in] ";
const QString kSqliteDriver = QStringLiteral("QSQLITE");
// Followed by where the first statement ends.
const char kSeveralStatements[] = "JYP3010E 複数のSQL文を1つの文として実行することはできません: ";
const char kSeveralStatementsUnplaced[] = "JYP3010E 複数のSQL文を1つの文として実行することはできません";
const char kLockWait[] = "JYP5006E 他のトランザクションが占有している資源を待ちましたが、待ち時間を超えました";
const char kLockStatement[] = "。待っていた文: ";
const char kLockHolder[] = " / 占有しているセッション: ";
const char kNoStatement[] = "JYP3012E 実行する文がありません。注釈と空白だけのテキストは実行できません";
const char kNoTransaction[] = "JYP3503E 確定または取り消しの対象となるトランザクションがありません";
const std::string kSyntaxAtEnd = std::string(kSyntaxErrorText) + kSyntaxErrorAtEnd;
// An ON that no join opened: past a table made from a query, a clause
// that belongs before its AS.
const std::string kSyntaxAtOn = std::string(kSyntaxErrorText) + "ON";
const char kNameTaken[] = "JYP9028E 同じ名前の表またはビューが既に定義されています";
const char kDsoTaken[] = "JYP9011E 同じ名前のDSOが既に定義されています";
const char kValueCount[] = "JYP9029E 列の数と値の数が一致しません";
const char kSetColumns[] = "JYP9031E 集合演算の左右で列の数が一致しません";
const char kTermOutOfRange[] = "JYP9032E ORDER BY または GROUP BY の列番号が選択リストの範囲外です";
const char kSubqueryColumns[] = "JYP9034E 副問合せの列の数が一致しません";
const char kDiskFull[] = "JYP5030E ディスクに空きがないため書き込めません";
const char kReadOnlyFile[] = "JYP5031E データベースのファイルに書き込めません";
const char kDiskIoError[] = "JYP5033E ディスクの読み書きに失敗しました";
const char kCannotOpenFile[] = "JYP5034E データベースのファイルを開けません";
// What a failure of the disk says next: the data source, and what to do.
const char kDataSourceLabel[] = " (データソース: ";
const char kDataSourceEnd[] = ")。";
struct TDiskFailure {
  std::string_view sqlite;
  const char* server;
  const char* remedy;
};
const TDiskFailure kDiskFailures[] = {
    {"database or disk is full", kDiskFull, "ディスクに空きを作ってから、もう一度実行してください"},
    {"attempt to write a readonly database", kReadOnlyFile,
     "ファイルシステムとファイルに書き込めるようにしてから、もう一度実行してください"},
    {"disk I/O error", kDiskIoError, "ディスクとファイルシステムの状態を確かめてから、もう一度実行してください"},
    {kSqliteCannotOpen, kCannotOpenFile,
     "データソースのフォルダとファイルがあり読み書きできることを確かめてから、もう一度実行してください"},
};
const char kBrokenFile[] = "JYP5032E データベースのファイルが壊れています";
const char kMismatchedType[] = "JYP5017E 列のデータ型に変換できない値は格納できません";
const char kRowValue[] = "JYP9037E 複数の値の組はこの位置には指定できません";
const char kEscapeLength[] = "JYP9038E ESCAPE の文字は1文字で指定してください";
const char kSetOrderTerm[] = "JYP9039E 集合演算の ORDER BY には結果の列を指定してください";
const char kHavingWithoutGroups[] = "JYP9049E 集合関数もグループもない問合せに HAVING 句は指定できません";
constexpr char kAggregatePlace[] = "JYP9035E 集合関数はこの位置には指定できません: ";
const std::string kAggregateInGroupBy = std::string(kAggregatePlace) + "GROUP BY";
const char kCircularView[] = "JYP9054E ビューの定義が自分自身を参照しています";
// "expected 3 columns for 'V' but got 2": a view named more columns than
// its query gives; the view follows.
const char kViewColumnCount[] = "JYP9053E ビューの列名の数と問合せの列の数が一致しません: ";
constexpr std::string_view kExpectedColumns = "expected ";
constexpr std::string_view kColumnsFor = " columns for '";
constexpr std::string_view kButGot = "' but got ";
// "ORDER BY clause should come after UNION not before": a clause placed
// where the server's grammar has none.
constexpr std::string_view kClauseOutOfPlace = " clause should come after ";
constexpr std::string_view kClauseOutOfPlaceEnd = " not before";
// Any other SQLite text: the stand-in's code and words, SQLite's after them.
const char kUnworded[] = "JYP9099E スタンドインは文を処理できませんでした: ";
// Where a text is the server's already.
const char kServerCodeHead[] = "JYP";
// SQLite's text of a call that did not fail: the refusal was Qt's.
const char kNoSqliteError[] = "not an error";
const std::string_view kLockTexts[] = {kSqliteLockText, "database table is locked"};
constexpr std::string_view kViewWord = "view ";
// "table T has 2 values for 1 columns": a WITH query of more columns than
// its names.
const std::string kTableWord = "table ";
constexpr std::string_view kValuesFor = " values for ";
constexpr std::string_view kOtherFileObjects = " cannot reference objects in database ";
// Followed by the view and the schema it reads.
const char kViewOfOtherSchema[] = "JYP9027E スタンドインのビューは他のスキーマの表を参照できません: ";

// SQLite's file layer locks one byte after its pending byte for as long as
// a transaction that writes lasts.
constexpr unsigned long long kPendingByte = 0x40000000;
constexpr unsigned long long kReservedByte = kPendingByte + 1;
// The first byte of the range a reading transaction holds shared.
constexpr unsigned long long kSharedByte = kPendingByte + 2;
const char kLockTable[] = "/proc/locks";
const char kProcessName[] = "/proc/%1/comm";
const char kLockWaiter[] = "->";
const char kWriteLock[] = "WRITE";
const char kReadLock[] = "READ";
const char kLockToEnd[] = "EOF";
const char kProcessLabel[] = "プロセスID ";
// Room for two device numbers and an inode number in text.
constexpr size_t kFileIdSize = 64;

// A file as the lock table names it: "<major>:<minor>:<inode>", the device
// numbers in hexadecimal.
std::string LockTableFileId(const char* path) {
  struct stat info {};
  if (!path || !*path || ::stat(path, &info) != 0) return {};
  char id[kFileIdSize];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return id;
}

std::string ProcessName(const std::string& pid) {
  std::ifstream comm(QString::fromLatin1(kProcessName).arg(QString::fromStdString(pid)).toStdString());
  std::string name;
  std::getline(comm, name);
  return name;
}
}  // namespace

QSqlDatabase AddSqliteConnection() { return QSqlDatabase::addDatabase(kSqliteDriver, platform::NewConnectionName()); }

QSqlError DriverFailure(sqlite3* db, const char* what, QSqlError::ErrorType type, int code) {
  const void* message = sqlite3_errmsg16(db);
  return QSqlError(QCoreApplication::translate("QSQLiteResult", what), QString(reinterpret_cast<const QChar*>(message)),
                   type, QString::number(code));
}

QSqlQuery Run(QSqlDatabase& db, const std::string& sql, const std::vector<QVariant>& values) {
  QSqlQuery query(db);
  query.setForwardOnly(true);
  bool ok = query.prepare(QString::fromStdString(sql));
  if (ok) {
    for (const QVariant& v : values) query.addBindValue(v);
    ok = query.exec();
  }
  if (!ok) throw platform::SqlError(platform::SqlErrorText(query.lastError()));
  return query;
}

bool RunWholeStatement(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int prepared = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
  const auto finalize = qScopeGuard([stmt] { sqlite3_finalize(stmt); });
  const bool whole = tail && std::all_of(tail, sql.c_str() + sql.size(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  });
  if (prepared != SQLITE_OK || !stmt || !whole) return false;
  const int step = sqlite3_step(stmt);
  if (step != SQLITE_DONE && step != SQLITE_ROW)
    throw platform::SqlError(
        platform::SqlErrorText(DriverFailure(db, kDriverFetchFailure, QSqlError::ConnectionError, step)));
  return true;
}

std::string TextLiteral(const std::string& text) {
  std::string literal = "'";
  for (const char c : text) literal.append(c == '\'' ? 2 : 1, c);
  return literal + '\'';
}

std::string StandinMessage(const std::string& text) { return kMessagePrefix + text; }

int BindText(sqlite3_stmt* stmt, int at, const std::string& text, void (*destructor)(void*)) {
  // A length below zero tells SQLite the text ends with a NUL, as a
  // std::string's does.
  const bool ended = std::memchr(text.data(), '\0', text.size()) == nullptr;
  return sqlite3_bind_text(stmt, at, text.c_str(), ended ? -1 : static_cast<int>(text.size()), destructor);
}

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

TTransactionRestart::~TTransactionRestart() {
  for (sqlite3_stmt* kept : {commit_, rollback_, begin_}) sqlite3_finalize(kept);
}

namespace {

struct TSavepoints {
  std::mutex lock;
  // The open savepoints of each connection that has any, outermost first,
  // upper-cased as SQLite compares them.
  std::map<sqlite3*, std::vector<std::string>> open;
};

TSavepoints& Savepoints() {
  static TSavepoints savepoints;
  return savepoints;
}

}  // namespace

void FollowSavepoints(sqlite3* db, const char* sql) noexcept {
  if (!sql) return;
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const char* at = sql;
  while (blank(*at)) ++at;
  // Run after every statement: most are told apart by their first letter.
  if (std::string_view("SsRrCcEeBb").find(*at) == std::string_view::npos || *at == '\0') return;
  // The next word upper-cased, or a quoted name as written.
  const auto next = [&] {
    while (blank(*at)) ++at;
    std::string word;
    if (*at == '"') {
      for (++at; *at != '\0'; ++at) {
        if (*at == '"' && *++at != '"') break;
        word += *at;
      }
      return word;
    }
    for (; *at != '\0' && !blank(*at) && *at != ';'; ++at)
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
    return word;
  };
  const auto upper = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  const std::string first = next();
  // Most statements (SELECT among them) are none of these: they take no lock.
  static const std::string_view kFollowed[] = {"SAVEPOINT", "RELEASE", "ROLLBACK", "COMMIT", "END", "BEGIN"};
  if (std::find(std::begin(kFollowed), std::end(kFollowed), first) == std::end(kFollowed)) return;
  TSavepoints& all = Savepoints();
  const std::lock_guard<std::mutex> hold(all.lock);
  // Goes back to `name`, keeping it or not.
  const auto back = [&](const std::string& name, bool keep) {
    const auto found = all.open.find(db);
    if (found == all.open.end()) return;
    std::vector<std::string>& names = found->second;
    const auto named = std::find(names.rbegin(), names.rend(), upper(name));
    if (named != names.rend()) names.erase(named.base() - (keep ? 0 : 1), names.end());
    if (names.empty()) all.open.erase(found);
  };
  if (first == "SAVEPOINT") {
    all.open[db].push_back(upper(next()));
  } else if (first == "RELEASE") {
    std::string name = next();
    if (name == "SAVEPOINT") name = next();
    back(name, false);
  } else if (first == "ROLLBACK") {
    std::string word = next();
    if (word == "TRANSACTION") word = next();
    if (word != "TO") {
      all.open.erase(db);
      return;
    }
    std::string name = next();
    if (name == "SAVEPOINT") name = next();
    back(name, true);
  } else if (first == "COMMIT" || first == "END" || first == "BEGIN") {
    all.open.erase(db);
  }
}

bool HoldsSavepoint(sqlite3* db) noexcept {
  TSavepoints& all = Savepoints();
  const std::lock_guard<std::mutex> hold(all.lock);
  return all.open.contains(db);
}

void ForgetSavepoints(sqlite3* db) noexcept {
  TSavepoints& all = Savepoints();
  const std::lock_guard<std::mutex> hold(all.lock);
  all.open.erase(db);
}

bool TTransactionRestart::Restart(sqlite3* db, bool commit) noexcept {
  const bool ended = commit ? Step(db, commit_, "COMMIT") == SQLITE_OK : Step(db, rollback_, "ROLLBACK") == SQLITE_OK;
  if (ended) Step(db, begin_, "BEGIN");
  return ended;
}

int TTransactionRestart::Step(sqlite3* db, sqlite3_stmt*& kept, const char* sql) noexcept {
  if (!kept) {
    const int prepared = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr);
    if (prepared != SQLITE_OK) {
      sqlite3_finalize(kept);
      kept = nullptr;
      return prepared;
    }
  }
  const int stepped = sqlite3_step(kept);
  sqlite3_reset(kept);
  return stepped == SQLITE_DONE ? SQLITE_OK : stepped;
}

std::string SqliteStatement::Error() const { return sqlite3_errmsg(db_); }

void SqliteStatement::Bind(int index, long long value) { sqlite3_bind_int64(stmt_, index, value); }

void SqliteStatement::Bind(int index, const std::string& text) {
  sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::Bind(int index, sqlite3_value* value) { sqlite3_bind_value(stmt_, index, value); }

int SqliteStatement::Step() { return sqlite3_step(stmt_); }

bool SqliteStatement::Next() {
  const int rc = Step();
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) throw platform::SqlError(Error());
  return false;
}

long long SqliteStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

sqlite3_value* SqliteStatement::Value(int column) const { return sqlite3_column_value(stmt_, column); }

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string SqliteStatement::Text(int column) const {
  const unsigned char* t = sqlite3_column_text(stmt_, column);
  return t ? reinterpret_cast<const char*>(t) : "";
}

std::vector<std::string> SqliteStatement::ColumnNames() const {
  std::vector<std::string> names;
  for (int column = 0; column < sqlite3_column_count(stmt_); ++column)
    if (const char* name = sqlite3_column_name(stmt_, column)) names.emplace_back(name);
  return names;
}

std::optional<std::string> SeveralStatementsError(sqlite3* db, const std::string& sql) {
  // Only a ";" ends a statement: a text without one is no more than one,
  // found without compiling it again (a refused one reads every schema's
  // version for its refusal).
  if (sql.find(';') == std::string::npos) return std::nullopt;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK || tail == nullptr) return std::nullopt;
  const size_t end = static_cast<size_t>(tail - sql.c_str());
  // Qt's rule for refusing the rest: anything but blanks after the first.
  if (QString::fromStdString(sql.substr(end)).trimmed().isEmpty()) return std::nullopt;
  const size_t semicolon = end > 0 ? sql.rfind(';', end - 1) : std::string::npos;
  return SeveralStatementsAt(sql, semicolon == std::string::npos ? end : semicolon);
}

std::string SeveralStatementsAt(const std::string& sql, size_t at) {
  const size_t lineStart = at == 0 ? 0 : sql.rfind('\n', at - 1) + 1;  // npos + 1 is 0
  const int line = static_cast<int>(std::count(sql.begin(), sql.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
  const auto column = QString::fromStdString(sql.substr(lineStart, at - lineStart)).size() + 1;
  return std::string(kSeveralStatements) + std::to_string(line) + " 行 " + std::to_string(column) + " 列の \"" +
         std::string(1, sql[at]) + "\" の後に次の文があります";
}

std::string ServerErrorText(const std::string& sqliteText) {
  if (sqliteText.starts_with(kMessagePrefix) || sqliteText.starts_with(kServerCodeHead)) return sqliteText;
  // A name ends at a blank or comma (SQLite may add context after it, ", while
  // compiling ..."); a constraint's words are kept whole.
  struct Mapping {
    std::string_view sqlite;
    std::string_view prefix;
    std::string_view suffix;
    bool nameOnly;
  };
  static constexpr Mapping kMappings[] = {
      {"no such table: ", "JYP7202E 表またはビューが存在しません: ", "", true},
      {"no such column: ", "JYP7205E 列が存在しません: \"", "\"", true},
      {"no such function: ", kNoFunctionText, "", true},
      {"unknown database ", "JYP9020E スキーマが存在しません: ", "", true},
      {"NOT NULL constraint failed: ", kNullValue, "", true},
      {"UNIQUE constraint failed: ", "JYP5018E 一意性制約に違反する値は格納できません: ", "", false},
      {"CHECK constraint failed: ", "JYP5019E 検査制約に違反する値は格納できません: ", "", false},
      {"ambiguous column name: ", "JYP9030E 列名があいまいです: ", "", true},
      {"duplicate column name: ", "JYP9033E 同じ名前の列が複数定義されています: ", "", true},
      {"misuse of aggregate: ", kAggregatePlace, "", true},
      {"misuse of aggregate function ", kAggregatePlace, "", true},
      {"wrong number of arguments to function ", "JYP9036E 関数の引数の数が誤っています: ", "", true},
      {"cannot join using column ", "JYP7205E 列が存在しません: \"", "\"", true},
      {"cannot modify ", "JYP9084E このビューを通しては更新できません: ", "", true},
      {"no such index: ", "JYP9055E インデックスが存在しません: ", "", true},
  };
  // SQLite's words for a text it cannot read: the server's syntax error,
  // naming the place as the stand-in's own parser does.
  struct Syntax {
    std::string_view head;
    std::string_view tail;
  };
  static constexpr Syntax kSyntaxTexts[] = {
      {"near \"", "\": syntax error"},
      {"unrecognized token: \"", "\""},
  };
  for (const Syntax& s : kSyntaxTexts)
    if (sqliteText.size() >= s.head.size() + s.tail.size() && sqliteText.starts_with(s.head) &&
        sqliteText.ends_with(s.tail))
      return std::string(kSyntaxErrorText) +
             sqliteText.substr(s.head.size(), sqliteText.size() - s.head.size() - s.tail.size());
  struct Whole {
    std::string_view sqlite;
    const char* server;
  };
  static const Whole kWholeTexts[] = {
      {kSqliteLockText, kLockWait},
      {"database table is locked", kLockWait},
      {"cannot commit - no transaction is active", kNoTransaction},
      {"cannot rollback - no transaction is active", kNoTransaction},
      {"No query", kNoStatement},
      {"Unable to execute multiple statements at a time", kSeveralStatementsUnplaced},
      {"incomplete input", kSyntaxAtEnd.c_str()},
      {"a JOIN clause is required before ON", kSyntaxAtOn.c_str()},
      {"FOREIGN KEY constraint failed", kForeignKeyFailed},
      {"database or disk is full", kDiskFull},
      {"attempt to write a readonly database", kReadOnlyFile},
      {"disk I/O error", kDiskIoError},
      {kSqliteCannotOpen, kCannotOpenFile},
      {"database disk image is malformed", kBrokenFile},
      {"file is not a database", kBrokenFile},
      {"datatype mismatch", kMismatchedType},
      {"interrupted", kEndedByAdministrator},
      {"row value misused", kRowValue},
      {"ESCAPE expression must be a single character", kEscapeLength},
      {"HAVING clause on a non-aggregate query", kHavingWithoutGroups},
      {"aggregate functions are not allowed in the GROUP BY clause", kAggregateInGroupBy.c_str()},
  };
  for (const Whole& w : kWholeTexts)
    if (sqliteText == w.sqlite) return w.server;
  if (const size_t at = sqliteText.find(kClauseOutOfPlace);
      at != std::string::npos && sqliteText.ends_with(kClauseOutOfPlaceEnd))
    return kSyntaxErrorText + sqliteText.substr(0, at);
  if (const size_t name = sqliteText.find(kColumnsFor), got = sqliteText.find(kButGot);
      sqliteText.starts_with(kExpectedColumns) && name != std::string::npos && got != std::string::npos && got > name)
    return kViewColumnCount + sqliteText.substr(name + kColumnsFor.size(), got - name - kColumnsFor.size());
  // Texts with a name or count inside: "<head><what><tail>", the server's
  // words followed by what stood between.
  struct Around {
    std::string_view head;
    std::string_view tail;
    const char* server;
    bool named;
  };
  static constexpr Around kAroundTexts[] = {
      {"table ", " already exists", kNameTaken, true},
      {"view ", " already exists", kNameTaken, true},
      {"index ", " already exists", kDsoTaken, true},
      {"table ", " values were supplied", kValueCount, false},
      {"", kValuesFor, kValueCount, false},
      {"SELECTs to the left and right of ", " do not have the same number of result columns", kSetColumns, true},
      {"", " - should be between 1 and ", kTermOutOfRange, false},
      {"sub-select returns ", " - expected 1", kSubqueryColumns, false},
      {"", " ORDER BY term does not match any column in the result set", kSetOrderTerm, false},
      {"view ", " is circularly defined", kCircularView, true},
  };
  // "table STANDIN_QUANTIFIED_ANY has 2 values for 1 columns": a
  // quantified comparison's query of two columns.
  if (sqliteText.starts_with(kTableWord + kQuantifiedQuery) && sqliteText.find(kValuesFor) != std::string::npos)
    return kSubqueryColumns;
  for (const Around& a : kAroundTexts) {
    const size_t tail = sqliteText.find(a.tail, a.head.size());
    if (!sqliteText.starts_with(a.head) || tail == std::string::npos) continue;
    if (!a.named) return a.server;
    return std::string(a.server) + ": " + sqliteText.substr(a.head.size(), tail - a.head.size());
  }
  // "view V cannot reference objects in database S": SQLite keeps each
  // schema in a file of its own, whose views read only its tables.
  if (const size_t at = sqliteText.find(kOtherFileObjects);
      sqliteText.starts_with(kViewWord) && at != std::string::npos)
    return std::string(kViewOfOtherSchema) + sqliteText.substr(kViewWord.size(), at - kViewWord.size()) + " → " +
           sqliteText.substr(at + kOtherFileObjects.size());
  for (const Mapping& m : kMappings) {
    if (!sqliteText.starts_with(m.sqlite)) continue;
    std::string name = sqliteText.substr(m.sqlite.size());
    if (m.nameOnly) name = name.substr(0, name.find_first_of(" ,"));
    return std::string(m.prefix) + name + std::string(m.suffix);
  }
  return kUnworded + sqliteText;
}

std::optional<std::string> DiskFailure(const std::string& text, const std::string& folder) {
  for (const TDiskFailure& failure : kDiskFailures) {
    if (text.find(failure.sqlite) == std::string::npos && text.find(failure.server) == std::string::npos) continue;
    if (text.find(kDataSourceLabel) != std::string::npos) return text;
    return StandinMessage(failure.server + (kDataSourceLabel + folder) + kDataSourceEnd + failure.remedy);
  }
  return std::nullopt;
}

std::string FailureText(const QSqlError& error) {
  std::string text = platform::SqlErrorText(error);
  if (text == kNoSqliteError) text = error.driverText().trimmed().toStdString();
  return text;
}

bool IsLockFailure(const std::string& sqliteText) {
  return std::find(std::begin(kLockTexts), std::end(kLockTexts), sqliteText) != std::end(kLockTexts);
}

namespace {

// The processes that hold a lock of `mode` over `byte` of a file of
// `fileIds` (the lock table's names), each with its file, as the system's
// lock table shows them; by default the writing transaction's lock.
std::vector<std::pair<std::string, std::string>> Writers(const std::vector<std::string>& fileIds,
                                                         unsigned long long byte = kReservedByte,
                                                         const char* lockMode = kWriteLock) {
  std::vector<std::pair<std::string, std::string>> writers;
  std::ifstream table(kLockTable);
  for (std::string line; std::getline(table, line);) {
    // "<n>: POSIX ADVISORY WRITE <pid> <file> <start> <end>"; a waiter's
    // line has "->" after the number.
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file, start, end;
    fields >> number >> kind;
    if (kind == kLockWaiter) continue;
    fields >> mode >> access >> pid >> file >> start >> end;
    if (access != lockMode || std::find(fileIds.begin(), fileIds.end(), file) == fileIds.end()) continue;
    const unsigned long long first = std::strtoull(start.c_str(), nullptr, 10);
    const bool toEnd = end == kLockToEnd;
    const unsigned long long last = toEnd ? 0 : std::strtoull(end.c_str(), nullptr, 10);
    if (first <= byte && (toEnd || byte <= last)) writers.emplace_back(pid, file);
  }
  return writers;
}

// Another process holding `byte` of one of `files` in `lockMode`, named by
// its number and program.
std::optional<std::string> OtherProcessHolding(const std::vector<std::string>& files, unsigned long long byte,
                                               const char* lockMode) {
  const std::string self = std::to_string(::getpid());
  for (int reading = 0; reading < kLockTableReadings; ++reading)
    for (const auto& [pid, file] : Writers(files, byte, lockMode)) {
      if (pid == self) continue;
      const std::string name = ProcessName(pid);
      return kProcessLabel + pid + (name.empty() ? "" : " " + name);
    }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> OtherProcessWriter(sqlite3* db) {
  std::vector<std::string> files;
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i)
    if (std::string id = LockTableFileId(sqlite3_db_filename(db, schema)); !id.empty()) files.push_back(id);
  return OtherProcessHolding(files, kReservedByte, kWriteLock);
}

std::optional<std::string> OtherProcessReader(sqlite3* db) {
  std::vector<std::string> files;
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i)
    if (sqlite3_txn_state(db, schema) == SQLITE_TXN_WRITE)
      if (std::string id = LockTableFileId(sqlite3_db_filename(db, schema)); !id.empty()) files.push_back(id);
  return OtherProcessHolding(files, kSharedByte, kReadLock);
}

std::set<std::string> SchemasWrittenElsewhere(sqlite3* db) {
  std::vector<std::pair<std::string, std::string>> schemas;  // name, file
  std::vector<std::string> files;
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
    if (sqlite3_txn_state(db, schema) == SQLITE_TXN_WRITE) continue;  // its own lock
    if (std::string id = LockTableFileId(sqlite3_db_filename(db, schema)); !id.empty()) {
      schemas.emplace_back(schema, id);
      files.push_back(id);
    }
  }
  std::set<std::string> written;
  for (const auto& writer : Writers(files))
    for (const auto& [schema, file] : schemas)
      if (file == writer.second) written.insert(schema);
  return written;
}

bool CommitWaitsForReads(sqlite3* db) {
  std::vector<std::string> files;
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i)
    if (sqlite3_txn_state(db, schema) == SQLITE_TXN_READ)
      if (std::string id = LockTableFileId(sqlite3_db_filename(db, schema)); !id.empty()) files.push_back(id);
  if (files.empty()) return false;
  const std::string self = std::to_string(::getpid());
  for (const auto& waiter : Writers(files, kPendingByte))
    if (waiter.first != self) return true;
  return false;
}

bool HoldsWriteLock(long long pid, const std::string& path) {
  const std::string id = LockTableFileId(path.c_str());
  if (id.empty()) return false;
  const std::string holder = std::to_string(pid);
  for (const auto& writer : Writers({id}))
    if (writer.first == holder) return true;
  return false;
}

std::string LockRefusal(const std::string& statement, const std::string& holder) {
  return std::string(kLockWait) + kLockStatement + statement + kLockHolder + holder;
}

sqlite3* SqliteHandle(QSqlDatabase& db) {
  QVariant handle = db.driver()->handle();
  return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteFile::SqliteFile(const std::string& path)
    : db_(AddSqliteConnection()) {
  db_.setDatabaseName(QString::fromStdString(path));
  if (!db_.open()) {
    std::string message = platform::SqlErrorText(db_.lastError());
    QString name = db_.connectionName();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw platform::SqlError(StandinMessage(message));
  }
}

SqliteFile::~SqliteFile() {
  QString name = db_.connectionName();
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

bool IdleStatements(sqlite3* db) {
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt))
    if (sqlite3_stmt_busy(stmt)) return false;
  return true;
}

bool WritesFiles(sqlite3* db) {
  // The connection's highest state first: most looks find no write at all.
  if (sqlite3_txn_state(db, nullptr) != SQLITE_TXN_WRITE) return false;
  // Last attached first: SQLite finds a schema by its name from the last,
  // and the files written are the user schemas', attached after the rest.
  int schemas = 0;
  while (sqlite3_db_name(db, schemas)) ++schemas;
  for (int i = schemas - 1; i >= 0; --i) {
    const char* schema = sqlite3_db_name(db, i);
    if (std::strcmp(schema, "temp") != 0 && sqlite3_txn_state(db, schema) == SQLITE_TXN_WRITE) return true;
  }
  return false;
}

}  // namespace symfoware
