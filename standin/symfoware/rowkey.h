// A table's INTEGER primary key is SQLite's row number: a NULL written
// there, or the column left out, takes the next number where the server
// refuses the row. SQLite shows such a row's key as -1 to the BEFORE INSERT
// triggers and as the number it took to the AFTER INSERT ones, so a row
// seen as -1 before and as another number after came without a key. (A -1
// written into a table whose largest key is -2 looks the same as a NULL
// there and is taken as written.)
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <string>
#include <utility>

struct sqlite3;

namespace symfoware {

// Registers on the connection the function the key triggers call, with
// the connection's own marks of the rows being inserted.
void RegisterRowKeyMarks(sqlite3* db);

// The column of `schema`.`table` that is SQLite's row number, as SQLite
// made the table: none when its key is no such column.
std::optional<QString> RowNumberKey(QSqlDatabase& db, const QString& schema, const QString& table);

// The call a BEFORE INSERT trigger of the table makes to mark how the row
// came, and the one its AFTER INSERT trigger makes: that one fails the row
// that came without a key with the server's refusal of a NULL (naming the
// table and column), and is true otherwise.
QString RowKeyMarked(const QString& schema, const QString& table, const QString& column);
QString RowKeyGiven(const QString& schema, const QString& table, const QString& column);

// SQLite refuses a row number that is no integer ("datatype mismatch")
// before any trigger of the UPDATE sees it. The server's refusal of a NULL
// when `failure` is that refusal of the UPDATE `sql` of `written` (schema
// and table) and the UPDATE sets the table's row-number key to NULL in a
// row it changes; none otherwise, the failure then standing as it is.
std::optional<std::string> NullRowKeyRefusal(QSqlDatabase& db, const std::string& sql,
                                             const std::pair<QString, QString>& written, const std::string& failure);

}  // namespace symfoware
