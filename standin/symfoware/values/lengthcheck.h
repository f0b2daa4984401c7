// Declared character lengths and number ranges, enforced as the server
// enforces them: a value longer than its column, a number outside its
// column's type (SMALLINT, INTEGER, DECIMAL and NUMERIC of a precision and
// scale), a date or time not on the calendar or the clock, a text of a
// value of another type than its column's (a date into a TIMESTAMP, a
// timestamp into a DATE), or an interval not of its column's fields or
// past its leading precision, fails its row; an interval is kept in the
// one form of intervalvalues.h, a date, time or timestamp in its one text
// (datetimes.h: "2024-01-31T10:00" is kept as "2024-01-31 10:00:00", which
// a TIMESTAMP literal of it compares equal to); a number with more digits
// after its point than its exact column's
// scale is kept rounded to it, half away from zero (a DECIMAL or NUMERIC
// wider than a double keeps its numbers as exact text: decimal.h). SQLite
// stores any length and any number, so every
// table a session writes gets temporary triggers of that session, built
// from the catalogue's column rows when a statement first writes it (SQLite
// looks through every temporary trigger when it compiles a write, so only
// the tables written lately have them: past kArmedTables tables, the one
// written longest ago loses its triggers until it is written again; an
// INSERT whose one row of literals its statement checked whole, as its
// columns keep them, makes none). They
// live outside the schema files,
// where each table's SQL stays as it was written (the table editor's
// rebuilds read it back).
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "standin/symfoware/files/cataloguereads.h"
#include "standin/symfoware/values/typing.h"

struct sqlite3_stmt;
struct sqlite3_value;

namespace symfoware {

struct Token;

class TRowKeyMarks;
struct TRowSpecs;

// The server's refusal of a NULL in a column that holds none (SQLSTATE
// 23502); the table and column follow.
inline constexpr char kNullValue[] = "JYP5012E NULL値は格納できません: ";
// The server's refusal of a value too long for its column (SQLSTATE 22001),
// worded as its refusal of a NULL: the table and column follow.
inline constexpr char kTooLongValue[] = "JYP5013E 列の長さを超える値は格納できません: ";
// The server's refusal of a number its column's type cannot hold (SQLSTATE
// 22003), worded alike.
inline constexpr char kOutOfRangeValue[] = "JYP5016E 列のデータ型の範囲を超える値は格納できません: ";
// The server's refusal of a value its column's type cannot hold at all
// (SQLSTATE 22018): a text in a number, date or time column, worded alike.
inline constexpr char kNotOfColumnType[] = "JYP5017E 列のデータ型に変換できない値は格納できません: ";

// The tables of a session that keep their triggers at once. SQLite looks
// through every temporary trigger for each write it compiles, so a
// session keeps those of the tables it writes now and makes them again
// for one it comes back to; more than a script writes by turns.
inline constexpr size_t kArmedTables = 64;
// Of those, the tables written once since their triggers were made keep
// them at most this many: a script that makes, fills and leaves table
// after table does not have every statement walk the triggers of the many
// it left. One written again after its triggers went is one a script
// writes by turns: it keeps them as the others do.
inline constexpr size_t kTablesWrittenOnce = 8;
// The tables whose triggers went that a session remembers as such: more
// than a script writes by turns.
inline constexpr size_t kRememberedTables = 256;

// The refusals of a row's values the checks give.
inline constexpr const char* kValueRefusals[] = {kNullValue, kTooLongValue, kOutOfRangeValue, kNotOfColumnType};

// The refusal (one of kValueRefusals) a column of the catalogue's type
// `code` with its declared sizes gives `value`, not NULL, as its row's
// check gives it, the check of the number the column rounds it to among
// them; nullptr where the column takes it. A text that reads as a number
// is that number to a number column, as the column's affinity makes it.
const char* ColumnValueRefusal(sqlite3_value* value, const std::string& code, const QVariant& length,
                               const QVariant& precision, const QVariant& scale, const QVariant& qualifier);
// The same by the column's check, made once from its type and sizes.
struct TColumnCheck {
  bool checked = false;  // none for a type without one
  int kind = 0;
  long long limit = 0, scale = 0;
};
TColumnCheck ColumnCheckOf(const std::string& code, const QVariant& length, const QVariant& precision,
                           const QVariant& scale, const QVariant& qualifier);
const char* ColumnValueRefusal(sqlite3_value* value, const TColumnCheck& check);
// The same of a literal's value as written (a number's with its sign,
// `number`), where its text alone decides it as SQLite's reading of it
// would: a string into a character, date, time or timestamp column or an
// exact one of more digits than a double holds, a number of digits and a
// point alone into a number column; none where the refusal is
// ColumnValueRefusal's of the value SQLite reads (a string read as a
// number, an exponent, a decimal near its column's limit).
std::optional<const char*> LiteralRefusal(std::string_view literal, bool number, const TColumnCheck& check);

// A declared size as the checks take it: NULL where there is none.
QVariant SizeValue(const std::optional<long long>& size);

// A column of a table as the catalogue types it: what its row's checks
// are made from, its check made of them and whether it refuses NULL, with
// its table's name as catalogued; and its type as SQLite declares it,
// which a value computed into it is typed against (columnsread.h).
struct TTypedColumn {
  std::string table, column;
  long long place = 0;
  std::string code;
  std::optional<long long> length, precision, scale, qualifier;
  TColumnCheck check;
  bool notNull = false;
  TTyped kind;
};

// What a statement's decision read of the tables it names, kept by its
// reader until the catalogue changes: a row it decided is checked by the
// same columns and key.
class TTablesRead {
 public:
  // The table's key that is SQLite's row number (rowkey.h).
  virtual const std::optional<std::pair<int, std::string>>& RowNumberKey(const std::string& schema,
                                                                         const std::string& table) const = 0;
  // A table's columns in their order, as the catalogue types them; none
  // for a view or what is not there.
  virtual const std::vector<TTypedColumn>& TypedColumns(const std::string& schema,
                                                        const std::string& table) const = 0;

 protected:
  ~TTablesRead() = default;
};

// The text a date, time or timestamp column of the catalogue's type `code`
// keeps of a value written into it as `text`, where that is another text
// ("2024-01-31T10:00" into a TIMESTAMP); nothing where it keeps the text
// as written, refuses it, or is of another type.
std::optional<std::string> KeptDatetimeText(const std::string& code, std::string_view text);

// ROWKEY_FIT(value, table, column): a value written into a key that is
// SQLite's row number (rowkey.h) as any INTEGER column keeps it, rounded
// half away from zero, or the column's refusal of it, named.
inline constexpr char kRowKeyFitFunction[] = "STANDIN_ROWKEY_FIT";

// The one row of an INSERT ... VALUES whose every value is a literal its
// statement's decision checked against its column, or NULL, each by its
// column's name as read (SQLite matches it in either case). Views of the
// statement's tokens, which outlive it; and what the decision read the
// catalogue through, which gives the columns and row-number key of the
// table the row goes in as the decision read them.
struct TDecidedRow {
  struct TValue {
    std::string_view column;
    const Token* string = nullptr;  // a string literal's token
    std::string_view number;        // a number's digits, its minus apart
    // Neither: NULL.
  };
  std::vector<TValue> values;
  const TTablesRead* read = nullptr;
};

class TLengthChecks {
 public:
  // The UPDATE that fits a row of a table (its rowid the one marker); where
  // no update triggers check what it writes, the same UPDATE checking its
  // rounded values before it writes them and returning whether the row
  // as kept still misfits.
  struct TRefit {
    std::string update, checked;
  };
  // Registers the width function the triggers use on the connection and
  // watches the catalogue for changes, which it reads where `reads` says.
  TLengthChecks(QSqlDatabase& db, TCatalogueReads& reads);
  ~TLengthChecks();
  TLengthChecks(const TLengthChecks&) = delete;
  TLengthChecks& operator=(const TLengthChecks&) = delete;

  // Before `sql`, as SQLite runs it, is prepared: when it inserts or
  // updates (`writesRows`: an INSERT, UPDATE or DELETE), each table it
  // writes that was not looked at since the catalogue last changed (a
  // change of this session or another's, or a rollback, given as the
  // session's count of them, that took triggers with it, or another
  // session's commit, given as the catalogue file's version as the session
  // read it for the statement) gets the checks
  // of its CHAR, VARCHAR, NCHAR and NCHAR VARYING columns, of its SMALLINT,
  // INTEGER, DECIMAL and NUMERIC columns, and of its FLOAT, REAL, DOUBLE
  // PRECISION, DATE, TIME and TIMESTAMP columns (a value of the type at
  // all) and of its INTERVAL columns as the catalogue declares them now. A statement of the shape
  // looked at last costs a comparison and a counter or two.
  // `shape` makes the statement with its literals left out: a statement of
  // the shape last looked at writes the same tables, whatever its values.
  // `target` is its words up to the table it writes (none when empty):
  // once SQLite named the table a statement of that start writes, another
  // of it costs no compile, whatever its shape.
  // `decided`, when given, is the statement's one row as its decision
  // checked it: a table without triggers gets none for a row whose every
  // column's check that decision made and whose values its columns keep
  // as written (no NULL where refused, no default or row-number key left
  // to fill, nothing to round or write in another form), so that
  // statements of other tables do not walk them.
  void BeforePrepare(std::string_view sql, const std::string& target,
                     const std::function<const std::string&()>& shape, bool writesRows, unsigned long long rollbacks,
                     long long catalogueVersion, const TDecidedRow* decided = nullptr);
  // The user tables the statement last looked at inserts into, updates or
  // deletes from; none for a statement that writes no rows.
  const std::vector<std::pair<QString, QString>>& LastWritten() const { return lastWritten_; }
  // The insert check of a row of `schema`.`table` as a SELECT of the
  // same calls with the same arguments as its trigger, `valueOf(column)`
  // in place of each checked column's value: it fails as the row's write
  // would fail first. None where that is not certain: the trigger is not
  // the one made here, the table has another trigger (its or this
  // session's), a key that is SQLite's row number (whose value SQLite
  // gives the trigger itself), or `valueOf` has no value for a column.
  std::optional<std::string> InsertCheck(const QString& schema, const QString& table,
                                         const std::function<std::optional<QString>(const QString&)>& valueOf);
  // Counts the times the triggers were brought to the catalogue: a check
  // made before is of triggers that may be gone.
  unsigned long long Syncs() const { return syncs_; }

 private:
  using TWrittenTable = std::pair<QString, QString>;  // schema, table
  // The tables `sql` writes rows of; those it inserts or updates (its
  // checks' tables) into `checked`; whether that is settled (`settled`:
  // SQLite compiled it or refused it for what it says, not for a lock).
  // `named`: SQLite named the statement's own write.
  std::vector<TWrittenTable> WrittenTables(const std::string& sql, std::vector<TWrittenTable>& checked,
                                           std::vector<TWrittenTable>& updated, bool& settled, bool& named);
  QString RowKeyFill(const QString& schema, const QString& table, const QString& column);
  // The catalogue's checked columns of a table, as the triggers are made from.
  QSqlQuery CheckedColumns(const QString& schema, const QString& table);
  // A checked column as a decided row meets it: its name, its catalogue
  // type and check, and what a row leaving it out or writing NULL gets.
  struct TColumnRule {
    std::string name, code;  // the name with its ASCII letters upper case
    TColumnCheck check;
    bool notNull = false, rowKey = false, defaulted = false;
  };
  // The rules of a table's checked columns, of its columns and key as
  // `read` read them; none where a row of it is never decided without its
  // triggers (a generated column). Made once until the catalogue changes.
  const std::optional<std::vector<TColumnRule>>& RulesOf(const TWrittenTable& table, const TTablesRead& read);
  // Whether `decided` needs none of `table`'s triggers, which it has none of.
  bool DecidedWithout(const TWrittenTable& table, const TDecidedRow* decided);
  // Whether each of `tables` has its checks or needs none for `decided`.
  bool Checked(const std::vector<TWrittenTable>& tables, const TDecidedRow* decided);
  // Brings one table's triggers to what the catalogue declares; its update
  // triggers are made only with `updates` (a statement that updates it),
  // kept when they are there as wanted. Whether they are there.
  bool Sync(const QString& schema, const QString& table, bool updates);
  // How a statement touches a table: writes one (its triggers there or
  // not), has its triggers made, or finds them there after a rollback.
  enum class TTouch { Written, Made, Restored };
  // Marks a table with triggers as the one written last (a table without
  // them as written is left so); a table armed before by another
  // statement is one written again.
  void Touch(const TWrittenTable& table, TTouch how);
  void Forget(const TWrittenTable& table);
  // Forgets which tables the statements looked at wrote.
  void ForgetWrites();
  // Takes the triggers of the tables written longest ago while more than
  // kArmedTables have them, but of none in `keep` (the statement's own).
  void DisarmOldest(const std::vector<TWrittenTable>& keep);
  void Disarm(const TWrittenTable& table);
  // After a rollback: the tables whose triggers are there, as the temporary
  // schema says (one dropped in the transaction is back).
  void RereadArmed();

  QSqlDatabase& db_;
  TCatalogueReads& reads_;
  // Owned by the connection.
  TRowSpecs* specs_;
  TRowKeyMarks* rowKeys_;
  std::map<QString, QString> made_;  // trigger name: its text
  // Each table's insert check: its trigger's text, its columns in their
  // order and the numbers of its specs (TRowSpecs).
  struct TInsertCheck {
    QString trigger;
    std::vector<QString> columns;
    std::vector<size_t> numbers;
  };
  std::map<std::pair<QString, QString>, TInsertCheck> insertChecks_;
  unsigned long long syncs_ = 0;
  // The UPDATE that fits a row of each table whose triggers refit it (its
  // rowid the one marker), by schema and table, for the refit function.
  std::map<TWrittenTable, TRefit> refits_;
  // Tables looked at since the catalogue last changed, the shape of the
  // statement last looked at, and the tables each shape looked at since
  // writes: a script that alternates a few shapes compiles each once.
  // Each with whether its update triggers are there.
  std::map<TWrittenTable, bool> checked_;
  std::map<TWrittenTable, std::optional<std::vector<TColumnRule>>> rules_;
  // The tables a statement writes rows of, and those it inserts or updates.
  struct TWrites {
    std::vector<TWrittenTable> written, checked;
  };
  std::string lastShape_;
  std::vector<TWrittenTable> lastWritten_, lastChecked_;
  std::unordered_map<std::string, TWrites> shapeWrites_;
  // The same by the words up to the table written, of the statements whose
  // write SQLite named.
  std::unordered_map<std::string, TWrites> targetWrites_;
  // The tables that have triggers, by when a statement last wrote each
  // (a count of writes marked), and the other way round.
  std::map<TWrittenTable, unsigned long long> armed_;
  std::map<unsigned long long, TWrittenTable> armedOrder_;
  unsigned long long stamp_ = 0;
  // The stamp before the statement looked at now touched any table.
  unsigned long long statementStamp_ = 0;
  // The armed tables written once since their triggers were made.
  std::set<TWrittenTable> writtenOnce_;
  // Tables whose triggers went, by when, and the other way round.
  std::map<TWrittenTable, unsigned long long> remembered_;
  std::map<unsigned long long, TWrittenTable> rememberedOrder_;
  unsigned long long rememberStamp_ = 0;
  // What the triggers were made against: this session's catalogue row
  // changes, its rollbacks and the catalogue file's version.
  unsigned long long ownChanges_ = 0;
  unsigned long long syncedOwn_ = 0;
  unsigned long long syncedRollbacks_ = 0;
  long long syncedOthers_ = -1;
};

}  // namespace symfoware
