// Small pieces the stand-in shares: a SQLite file opened on its own, the
// raw handle under a Qt SQLite connection, and the driver-style prefix of
// the stand-in's messages.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace symfoware {

// A message of the stand-in, prefixed as a driver's message would be.
std::string StandinMessage(const std::string& text);
// Binds the text `text` (its bytes up to its size) to the statement's
// marker `at`. SQLite takes a text bound by its size as one without its
// end, and copies it each time a function reads it as text: one that holds
// no NUL of its own is bound as ended, the same bytes.
int BindText(sqlite3_stmt* stmt, int at, const std::string& text, void (*destructor)(void*));
// A text as an SQL string literal, its quotes doubled.
std::string TextLiteral(const std::string& text);
// SQLite's messages in the server's codes and words: unknown tables and
// columns (JYP7202E and JYP7205E, the name after the first ":"), syntax
// errors (as kSyntaxErrorText, naming the place), constraints refused, and
// its other refusals a server words otherwise (a lock waited for in vain, a
// text without a statement, several statements); any other SQLite text
// under the stand-in's own code, its words after it. A text that is the
// server's already stays as it is.
std::string ServerErrorText(const std::string& sqliteText);
// SQLite's words for a missing table, followed by its name: what
// ServerErrorText words as the server's JYP7202E.
inline constexpr char kSqliteNoTable[] = "no such table: ";
// The server's refusal of a row a foreign key does not allow; the
// stand-in's triggers name the key and its two tables after it.
inline constexpr char kForeignKeyFailed[] = "JYP5020E 参照制約に違反するため処理できません";
// The server's syntax error, followed by the text from where reading
// failed, or by kSyntaxErrorAtEnd.
// A schema that is not there, whatever the statement; the schema follows.
inline constexpr char kNoSuchSchema[] = "JYP9020E スキーマが存在しません: ";
inline constexpr char kSyntaxErrorText[] = "JYP9010E 構文に誤りがあります: ";
// A function the server does not have; the call follows.
inline constexpr char kNoFunctionText[] = "JYP9050E 関数が存在しません: ";
inline constexpr char kSyntaxErrorAtEnd[] = "(文の終わり)";

// The name a quantified comparison's query bears as SQLite runs it
// (reading/quantified.h), the quantifier's word after it. SQLite's words
// for such a query of more columns than one are the server's refusal of a
// subquery's columns.
inline constexpr char kQuantifiedQuery[] = "STANDIN_QUANTIFIED_";

// The text of a failure as SQLite or, where SQLite saw none ("not an
// error"), Qt's driver gives it.
std::string FailureText(const QSqlError& error);

// The server's refusal of a statement that waited in vain for a lock:
// the statement that waited and the session that holds the lock, as far as
// it is known.
std::string LockRefusal(const std::string& statement, const std::string& holder);
// The system's lock table is made as it is read, a page at a time, so a
// lock may be missed in one reading while other programs take and let go
// of theirs: a search that finds nobody reads it this many times.
inline constexpr int kLockTableReadings = 3;
// The process other than this one that holds the write lock of a file of
// the connection, as the system's lock table shows it: "プロセスID <pid>"
// and its program's name. Nothing when none is seen.
std::optional<std::string> OtherProcessWriter(sqlite3* db);
// The same for a process that holds for reading a file the connection has
// written, and so keeps its commit waiting.
std::optional<std::string> OtherProcessReader(sqlite3* db);
// The schemas of the connection whose write lock another connection, of
// any process, holds: those a statement that writes them waits for.
std::set<std::string> SchemasWrittenElsewhere(sqlite3* db);
// Whether another process waits to commit a file this connection holds for
// reading: SQLite holds the file's pending byte while it waits for the
// readers to go.
bool CommitWaitsForReads(sqlite3* db);
// Whether process `pid` holds the write lock of the SQLite file `path`: a
// transaction of it has written the file and not yet ended.
bool HoldsWriteLock(long long pid, const std::string& path);
// The refusal of every statement of a session an administrator ended; a
// statement SQLite interrupted was interrupted for that end.
inline constexpr char kEndedByAdministrator[] = "JYP5040E セッションは管理者によって切断されました。再接続してください";
// SQLite's text of a file it could not open (or make).
inline constexpr char kSqliteCannotOpen[] = "unable to open database file";
// A failure of the disk (full, read-only, failing, a file that cannot be
// opened) in the server's words, naming the data source's `folder` and
// what to do, from SQLite's text or the stand-in's wording of it (found
// anywhere in `text`); nothing for any other failure. A text that names
// the data source already stays as it is.
std::optional<std::string> DiskFailure(const std::string& text, const std::string& folder);
// SQLite's text of a lock waited for in vain.
inline constexpr char kSqliteLockText[] = "database is locked";
// Whether SQLite's text says a lock was waited for in vain.
bool IsLockFailure(const std::string& sqliteText);

// The server's refusal of a text that holds more than one statement, saying
// so, with the line and column of the ";" that ends the first.
// SQLite would prepare the first statement alone, and Qt then refuses the
// rest with SQLite's "not an error". Nothing for a single statement.
std::optional<std::string> SeveralStatementsError(sqlite3* db, const std::string& sql);
// That refusal for the first statement of `sql` ending at byte `at`.
std::string SeveralStatementsAt(const std::string& sql, size_t at);

// Qt's SQLite driver's words for a step that failed.
inline constexpr char kDriverFetchFailure[] = "Unable to fetch row";
// A failure on `db` as Qt's SQLite driver words it: its text `what`
// (translated as the driver translates it), SQLite's message and `code`.
QSqlError DriverFailure(sqlite3* db, const char* what, QSqlError::ErrorType type, int code);

// Runs a statement with positional values; raises the SQLite message.
QSqlQuery Run(QSqlDatabase& db, const std::string& sql, const std::vector<QVariant>& values = {});
// Runs a text that compiles as one statement without values straight on
// the connection, as Run would through Qt's driver, which reads every text
// again for markers: true once run; false, having run nothing, for any
// other text (one that does not compile, several statements), which Run
// refuses in the driver's words. SqlError with the driver's text of a step
// that failed.
bool RunWholeStatement(sqlite3* db, const std::string& sql);

// The collation of the fixed-length character types (CHAR, NCHAR): a
// server compares such strings as if the shorter were padded with blanks
// to the other's length, so trailing blanks count for nothing in a
// comparison, a group, a key or an order (only a string ending in a
// control character orders after the same string without it, where a
// server's padding puts it before). SQLite's own, so every connection and
// tool that opens a folder's files, an earlier stand-in's too, has it.
inline constexpr char kBlankPaddedCollation[] = "RTRIM";

// A new Qt SQLite connection under a name of its own, not yet open.
QSqlDatabase AddSqliteConnection();

// The sqlite3 handle of an open Qt SQLite connection.
sqlite3* SqliteHandle(QSqlDatabase& db);
// Whether no statement of the connection is still reading rows.
bool IdleStatements(sqlite3* db);
// Whether the connection's transaction has written a file of the folder
// (a session's temporary objects lock nobody out).
bool WritesFiles(sqlite3* db);

// One statement prepared on a raw handle (inside an application-defined
// function among others), finalized with the object. A text that would not
// prepare leaves it not Ok, its error SQLite's.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  bool Ok() const { return stmt_ != nullptr; }
  std::string Error() const;
  void Bind(int index, long long value);
  void Bind(int index, const std::string& text);
  void Bind(int index, sqlite3_value* value);
  // SQLite's result code of one step.
  int Step();
  // Whether a row came; a failure is thrown as SQLite's text.
  bool Next();
  long long Int(int column) const;
  // The column's value as it stands until the next step.
  sqlite3_value* Value(int column) const;
  bool IsNull(int column) const;
  std::string Text(int column) const;
  // The names of its result's columns, read without running it.
  std::vector<std::string> ColumnNames() const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// The savepoints open on a connection, followed from SQLite's text of each
// statement it ran: the stand-in's own work ends and begins again only a
// transaction that has written nothing, and never one a savepoint is open
// in, whose ROLLBACK TO or RELEASE would find it gone.
void FollowSavepoints(sqlite3* db, const char* sql) noexcept;
bool HoldsSavepoint(sqlite3* db) noexcept;
// The connection closes: nothing of it is kept.
void ForgetSavepoints(sqlite3* db) noexcept;

// The connection's transaction ended (committed or rolled back) and the
// next begun at once, as the session does after most statements: the three
// statements are prepared once, not parsed each time.
class TTransactionRestart {
 public:
  TTransactionRestart() = default;
  ~TTransactionRestart();
  TTransactionRestart(const TTransactionRestart&) = delete;
  TTransactionRestart& operator=(const TTransactionRestart&) = delete;
  // Whether the end succeeded; the next transaction is begun only then.
  bool Restart(sqlite3* db, bool commit) noexcept;

 private:
  // SQLite's result of running `sql` through its kept statement.
  static int Step(sqlite3* db, sqlite3_stmt*& kept, const char* sql) noexcept;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
};

// A SQLite file opened as the main database of a connection of its own,
// closed and removed on destruction.
class SqliteFile {
 public:
  explicit SqliteFile(const std::string& path);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;
  QSqlDatabase& Database() { return db_; }

 private:
  QSqlDatabase db_;
};

}  // namespace symfoware
