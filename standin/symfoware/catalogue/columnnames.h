// A column is one object under one name, as on a server: an unquoted name
// folds to upper case and a quoted one is as written, so abc (ABC) is not
// "abc". SQLite finds a column by its name in either ASCII case; the
// stand-in refuses what only that finds, from the statement's reading.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/files/cataloguereads.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

class TColumnNames {
 public:
  // The catalogue's columns are read where `reads` says: a transaction
  // that has written rows holds nothing of the catalogue for them.
  TColumnNames(sqlite3* db, TCatalogueReads& reads) : db_(db), reads_(reads) {}

  // The catalogue may have changed: columns are read again.
  void Forget() { columns_.clear(); }

  // `sql` as written and `qualified` the text SQLite runs; a table named
  // without a schema is `home`'s, a view of another schema the one of
  // `tempViews` (crossview.h) the session holds. Refuses (JYP7205E, the
  // name as read) a reference SQLite would take for a column, of a table or
  // of a view, whose name differs from it in ASCII case alone; and
  // (JYP9071E) a CREATE TABLE or ALTER TABLE ADD that would give a table two
  // columns so named.
  void Check(const std::string& sql, const TStatementReading& reading, const std::string& home,
             const std::set<std::string>& tempViews, const std::function<std::string()>& qualified) const;

 private:
  // A table's or view's columns as declared; none for what is neither in
  // an attached schema.
  struct TColumns {
    std::vector<std::string> names;
    bool view = false;
  };
  const TColumns& Columns(const std::string& schema, const std::string& table) const;
  // Those of a table or view the statement names.
  const TColumns& ColumnsOf(const TTableReference& ref, const std::string& home,
                            const std::set<std::string>& tempViews) const;
  void RefuseTwins(const TStatementReading& reading, const std::string& home) const;
  void RefuseFolded(const std::string& sql, const TStatementReading& reading, const std::string& home,
                    const std::set<std::string>& tempViews, const std::function<std::string()>& qualified) const;

  sqlite3* db_;
  TCatalogueReads& reads_;
  mutable std::map<std::pair<std::string, std::string>, TColumns> columns_;
};

}  // namespace symfoware
