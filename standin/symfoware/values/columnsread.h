// The columns a statement reads and their types, as SQLite resolves its
// names while it compiles it: the exact decimals, the types of the
// columns by name (a view's as the column it shows), and of a name tables
// of the statement hold with different types, by table; and the types of
// the columns an UPDATE sets or an INSERT fills.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/values/typing.h"

struct sqlite3;

namespace symfoware {

using TColumnKinds = std::map<std::string, TTyped>;
using TTableKinds = std::map<std::string, TColumnKinds>;

// The value a user's function returns: its type, and as a column of its
// type reads, whether it is a DECIMAL or NUMERIC wider than a double (kept
// as text, exact), one a double holds, or a REAL, FLOAT or DOUBLE
// PRECISION.
struct TRoutineResult {
  TTyped typed;
  bool exact = false, decimal = false, approximate = false;
};

struct TColumnsRead {
  std::set<std::string> exact;
  // The columns an UPDATE sets, or those of the table an INSERT writes,
  // by name, and the table they are of; an INSERT's table's columns in
  // their order, which an INSERT naming none fills.
  TColumnKinds assigned;
  std::string assignedTable;
  std::vector<std::string> insertedOrder;
  // The DECIMAL and NUMERIC columns SQLite keeps as doubles, and the
  // REAL, FLOAT and DOUBLE PRECISION ones, by name.
  std::set<std::string> decimals, approximate;
  TColumnKinds kinds;   // a name of columns of different types is not here,
  TTableKinds shared;   // but under each table holding it
  // The result types of the functions of users' schemas the statement
  // calls, by schema and name; one of no type of typing.h's as Unknown.
  std::map<std::pair<std::string, std::string>, TRoutineResult> routines;
};

// A table's column as SQLite holds it: its name and declared type
// (TypeOfDeclared; Unknown for a type of none of typing.h's kinds).
struct TSqliteColumn {
  std::string name;
  TTyped kind;
};
using TSqliteColumns = std::vector<TSqliteColumn>;
// A table's columns in their order; none where SQLite cannot list them.
std::optional<TSqliteColumns> SqliteColumns(sqlite3* db, const std::string& schema, const std::string& table);
// The same read once by whoever keeps them (TStatementNames).
using TSqliteColumnsOf =
    std::function<const std::optional<TSqliteColumns>&(const std::string& schema, const std::string& table)>;

// Nothing when the statement does not compile. The columns of the table
// an INSERT writes are read through `columnsOf` where given.
std::optional<TColumnsRead> ColumnsRead(sqlite3* db, const std::string& sql, const TSqliteColumnsOf* columnsOf = nullptr);

// The type of a table's column as SQLite keeps its declaration
// (TypeOfDeclared; Unknown for a type of none of typing.h's kinds);
// nothing where SQLite holds no such column.
std::optional<TTyped> DeclaredColumnType(sqlite3* db, const std::string& schema, const std::string& table,
                                         const std::string& column);

}  // namespace symfoware
