// A table's INTEGER primary key is SQLite's row number: a NULL written
// there, or the column left out, takes the next number where the server
// refuses the row. SQLite shows such a row's key as -1 to the BEFORE INSERT
// triggers and as the number it took to the AFTER INSERT ones, so a row
// seen as -1 before and as another number after came without a key. (A
// NULL written into a table whose largest key is -2 takes -1, the same as
// a -1 written, and is kept as one.) A key with a default takes it where
// it came without one.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace symfoware {

// What the checks pass for a key that is SQLite's row number where they
// pass whether a column refuses a NULL (0 or 1 for any other column): this
// plus the key's number among the marks.
inline constexpr int kRowKeyRule = 2;

// The marks of one connection's rows being inserted into tables whose key
// is SQLite's row number: the BEFORE INSERT check marks how the row came,
// the AFTER INSERT fit trigger refuses the row that came without a key.
class TRowKeyMarks {
 public:
  // The number of a table's row-number key among the marks, given once
  // for good.
  int Number(const QString& schema, const QString& table, const QString& column);
  // Marks whether the row of the key of `number` came without one, as its
  // BEFORE trigger sees `key`; each row's mark is set anew, so one left by
  // a row that failed before its AFTER trigger is never read.
  void Mark(int number, sqlite3_value* key);
  // When the row marked without a key got `key`, a number, from SQLite:
  // the server's refusal of a NULL (naming the table and column), and the
  // UPDATE that gives the key its default instead ("" for a key without
  // one: SQLite never uses a row number's default).
  struct TUnkeyed {
    std::string refusal;
    std::string fill;
  };
  std::optional<TUnkeyed> Unkeyed(int number, sqlite3_value* key);
  // The UPDATE (its row number the one marker) that gives the key of
  // `number` its default; "" for a key without one.
  void SetDefaultFill(int number, std::string update);

 private:
  struct TMarked {
    TUnkeyed unkeyed;
    bool unassigned;
  };
  TMarked* Find(int number);

  std::map<std::tuple<QString, QString, QString>, int> numbers_;
  std::vector<TMarked> marks_;
};

// The column of `schema`.`table` that is SQLite's row number, as SQLite
// made the table: none when its key is no such column.
std::optional<QString> RowNumberKey(QSqlDatabase& db, const QString& schema, const QString& table);
// The same key's place among the table's columns (from 0) and its name.
std::optional<std::pair<int, std::string>> RowNumberKeyColumn(sqlite3* db, const std::string& schema,
                                                              const std::string& table);

// SQLite refuses a row number that is no integer ("datatype mismatch")
// before any trigger sees it; the values of the forms rowkeyfit.h reads
// are fitted before, those of others (a row of columns set together) are
// not. When `failure` is
// that refusal of the INSERT or UPDATE `sql` of `written` (schema and
// table), which has such a key: the server's refusal of a NULL when the
// UPDATE sets the key to NULL in a row it changes, else its refusal of a
// value the key's type cannot hold, both naming the column; none
// otherwise, the failure then standing as it is.
std::optional<std::string> RowKeyRefusal(QSqlDatabase& db, const std::string& sql,
                                         const std::pair<QString, QString>& written, const std::string& failure);

}  // namespace symfoware
