// The names of a statement as a server reads them, from its reading: a
// table named without a schema is the logon user's; a name SQLite would
// take for another object of the catalogue (a quoted lower-case ASCII name
// and its capitals) is refused; so are what a server's table cannot hold
// (a type it lacks, a CHECK that reads other rows).
#pragma once

#include <sqlite3.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/catalogue/columnnames.h"
#include "standin/symfoware/files/cataloguereads.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/values/columnsread.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/typing.h"

namespace symfoware {

class TStatementNames final : public TTablesRead {
 public:
  // `bare`: the session's own views, read without a schema; the catalogue
  // is read where `reads` says.
  TStatementNames(sqlite3* db, std::string user, std::set<std::string> bare, TCatalogueReads& reads);
  ~TStatementNames();
  TStatementNames(const TStatementNames&) = delete;
  TStatementNames& operator=(const TStatementNames&) = delete;

  // The catalogue may have changed: names it listed are looked up again.
  void Forget() {
    listedNames_.clear();
    rowKeys_.clear();
    typedColumns_.clear();
    sqliteColumns_.clear();
    columns_.Forget();
  }

  // What puts the statement's unqualified tables in the user's schema;
  // throws the stand-in's refusal for a name or a definition a server would
  // not take. `text` is what `reading` read; `viewSplices` put the views of
  // other schemas it names where the session holds them (`tempViews`): a
  // view so named needs no schema.
  std::vector<TSplice> Checked(const std::string& text, const TStatementReading& reading,
                               const std::set<std::string>& tempViews, const std::vector<TSplice>& viewSplices) const;
  // The statement so, without the checks, for a statement already run,
  // with its tokens.
  TSplicedText Qualified(const std::string& sql) const;
  // Where a table named without a schema is.
  const std::string& Home(const TStatementReading& reading) const;
  // Looked up once until the catalogue changes.
  const std::optional<std::pair<int, std::string>>& RowNumberKey(const std::string& schema,
                                                                 const std::string& table) const override;
  // Read where the catalogue is read, once until the catalogue changes.
  const std::vector<TTypedColumn>& TypedColumns(const std::string& schema, const std::string& table) const override;
  // A table's columns as SQLite holds them (columnsread.h's SqliteColumns),
  // read once until the catalogue changes.
  const std::optional<TSqliteColumns>& SqliteColumns(const std::string& schema, const std::string& table) const;

 private:
  std::vector<TSplice> Qualifying(const TStatementReading& reading, bool checked) const;
  void RefuseCaseTwin(const std::string& schema, const std::string& table) const;
  bool Listed(const std::string& schema, const std::string& table) const;
  // Whether the kept statement, prepared on first use, gives a row for the
  // two values; none when it cannot be prepared. Left reset.
  std::optional<bool> Finds(sqlite3* db, sqlite3_stmt*& kept, const char* sql, const std::string& first,
                            const std::string& second) const;

  sqlite3* db_;
  TCatalogueReads& reads_;
  std::string user_;
  std::set<std::string> bare_;
  // The catalogue's list of tables, read on the session's connection and
  // beside it.
  mutable sqlite3_stmt* listed_ = nullptr;
  mutable sqlite3_stmt* listedAside_ = nullptr;
  // Tables the catalogue was seen to list, so that a statement reads it
  // (and holds its lock) only for a name new to the session.
  mutable std::set<std::pair<std::string, std::string>> listedNames_;
  TColumnNames columns_;
  mutable std::map<std::pair<std::string, std::string>, std::optional<std::pair<int, std::string>>> rowKeys_;
  mutable std::map<std::pair<std::string, std::string>, std::vector<TTypedColumn>> typedColumns_;
  mutable std::map<std::pair<std::string, std::string>, std::optional<TSqliteColumns>> sqliteColumns_;
};

// Refuses a name (as written) that SQLite would take for a listed one.
[[noreturn]] void RefuseCaseTwinName(const std::string& written, const std::string& listed);

// Refuses a new schema whose name differs from a listed one's in the case
// of ASCII letters alone: SQLite would take the two for one.
void RefuseSchemaTwin(const std::string& name, const std::vector<std::string>& listed);

// A CREATE or ALTER TABLE's definition a server would refuse: a type it
// lacks, a CHECK holding a subquery.
void RefuseForeignDefinitions(const TStatementReading& reading);

}  // namespace symfoware
