// Views that read a table of another schema. SQLite keeps each schema in a
// file of its own, whose views read only its tables; such a view lives in
// each connection's TEMP database instead, under the name "<schema>.<view>",
// made from the catalogue's STANDIN_CROSS_VIEW row by every session.
#pragma once

#include <QSqlDatabase>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"

struct sqlite3;
struct sqlite3_stmt;

namespace symfoware {

extern const char kCrossViewTable[];
// Where SQLite holds such views.
extern const char kTempSchema[];

// The name a view of `schema` has in the TEMP database.
std::string CrossViewName(const std::string& schema, const std::string& view);

// The views this connection holds in its TEMP database, by that name.
std::set<std::string> TempViews(sqlite3* db);

// The same, read by a statement kept for the connection: a session looks
// at them again after each DDL of its own, and a script runs one after
// another. They are read again only `anew` or when SQLite's TEMP schema
// moved since: its version only grows but for a rollback, which the caller
// tells as `anew`. Most DDL (an index, a table) changes no TEMP object.
class TTempViewList {
 public:
  explicit TTempViewList(sqlite3* db) : db_(db) {}
  ~TTempViewList();
  TTempViewList(const TTempViewList&) = delete;
  TTempViewList& operator=(const TTempViewList&) = delete;

  const std::set<std::string>& Read(bool anew);

 private:
  // The TEMP schema's version; nothing when it cannot be read.
  std::optional<long long> TempSchemaVersion();
  sqlite3* db_;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* version_ = nullptr;
  std::set<std::string> views_;
  // The version the views were last read at.
  std::optional<long long> readAt_;
};

// What names each table the statement reads or writes that is
// "<schema>.<view>" of a view in `tempViews` in the TEMP database, or such
// a view of `home` named without its schema; a column of that name stays as
// written. SqlError naming a view of `refused`. With the connection `db`, a
// write to a view of one table's columns writes that table, as a server
// writes through such a view.
void AddTempViews(sqlite3* db, const TStatementReading& reading, const std::string& home,
                  const std::set<std::string>& tempViews, const std::set<std::string>& refused,
                  std::vector<TSplice>& splices);

// A view's query with the views of other schemas it reads in the TEMP database.
std::string WithTempViews(const std::string& sql, const std::set<std::string>& tempViews);

// The TEMP view a plain "CREATE VIEW <schema>.<view> [(<columns>)] AS
// <query>" (cut into `tokens`) needs when its query reads a table of another
// schema or a view of `tempViews`: its unqualified tables named in `schema`,
// as the server reads them. Nothing for a view SQLite keeps in the schema's
// file; SqlError for a query that is not one read-only SELECT of plain text.
std::optional<std::string> TempViewSql(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens,
                                       const std::string& schema, const std::string& view,
                                       const std::set<std::string>& tempViews);

// The statements that make the connection's TEMP views what the catalogue
// lists: views others made are made, views others dropped are dropped.
// A view whose tables are gone is made all the same, and a statement
// reading it is told they are missing. A view whose catalogue text is not
// one read-only query is refused: made nowhere, and named to a statement
// that reads it. The catalogue is read on `catalogue` (the session's
// connection, or the one beside its transaction), the views and their
// queries on the session's `session`.
struct TCrossViewChanges {
  std::vector<std::string> statements;
  std::set<std::string> refused;
};
TCrossViewChanges CrossViewChanges(QSqlDatabase& catalogue, QSqlDatabase& session);

}  // namespace symfoware
