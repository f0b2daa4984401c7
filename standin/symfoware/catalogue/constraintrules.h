// Foreign keys, and CHECKs that ALTER TABLE adds, hold through triggers in
// each connection's TEMP database, made from the catalogue by every
// session: SQLite keeps each schema in a file of its own, whose foreign
// keys cannot reach another's, and adds no CHECK to a table it has made.
// A parent's row deleted or its key updated acts on the child rows through
// a function of the connection, which names the child table in full (a
// trigger's own statements could only name it bare, and a bare name may
// find another schema's table).
#pragma once

#include <QSqlDatabase>

#include <set>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace symfoware {

class TDescribeStatements;

// The CHECKs that ALTER TABLE added, which the triggers keep; SQLite keeps
// those of CREATE TABLE itself.
extern const char kAddedCheckTable[];

// The function the parent's triggers call.
void RegisterConstraintActions(sqlite3* db);

// The statements that make the connection's TEMP triggers what the
// catalogue says. With a constraint's code: the triggers of that one alone,
// dropping none of the others. A constraint whose table, or referenced
// table, SQLite does not hold gets none.
// The catalogue is read through `kept`, or `catalogue` when given (on a
// connection beside the session's), each statement reset after.
std::vector<std::string> ConstraintRuleChanges(TDescribeStatements& kept, long long onlyCode = 0,
                                               TDescribeStatements* catalogue = nullptr);

// The same for the constraints that tables just made can change alone: the
// foreign keys each holds or that name it as their parent, and the CHECKs
// added to it; names (schema, table) compared as SQLite compares them. A
// new table changes no other rule, and the others are not read.
std::vector<std::string> TableRuleChanges(TDescribeStatements& kept,
                                          const std::vector<std::pair<std::string, std::string>>& tables,
                                          TDescribeStatements* catalogue = nullptr);

// SqlError in the server's words when rows the table holds break the
// catalogued foreign key `code`; nothing for another constraint.
void RefuseBrokenRows(QSqlDatabase& db, long long code);

// A CHECK that ALTER TABLE adds, as its statement's reading gives it; a
// later session reads the same from the catalogue and the stand-in's own
// table beside it.
struct AddedCheck {
  long long code = 0;
  std::string schema, table;
  std::string name;       // "" for none
  std::string condition;  // as the stand-in runs it, rewritten for SQLite
  std::string written;    // as the catalogue keeps it, which no one runs
  std::set<std::string> columns;  // the table's
};

// The statements that make the connection's TEMP triggers of `check`, made
// from it; SqlError in the server's words when its condition is no plain
// expression (cataloguetext.h), or rows the table holds break it.
std::vector<std::string> AddedCheckRule(QSqlDatabase& db, const AddedCheck& check);

}  // namespace symfoware
