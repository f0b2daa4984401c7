// ftablecatalog: what a table's re-creation reads of the catalogue before
// anything runs: its grants (users and roles told apart), its indexes, its
// columns as stored, and the views and triggers that DROP TABLE ...
// CASCADE takes with it. Each read is a catalogue transaction of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "objedit/core/ftablecompile.h"

class TovConnectionWindow;

// Runs `read` in a catalogue transaction of its own, closed in every case;
// inside a hold (TReadsInHold) in the hold's transaction, left open.
void CatalogueRead(TovConnectionWindow& window, const std::function<void()>& read);

class TovSQLConnection;
// While it lives, the catalogue reads of `connection` run inside its open
// transaction, which holds a table against other programs' writes: a
// judgement made in it sees what the statements after it will act on.
class TReadsInHold {
 public:
  explicit TReadsInHold(const TovSQLConnection& connection);
  ~TReadsInHold();
  TReadsInHold(const TReadsInHold&) = delete;
  TReadsInHold& operator=(const TReadsInHold&) = delete;
  static bool Active(const TovSQLConnection& connection);

 private:
  const TovSQLConnection* previous_;
};
// The statement that keeps other programs' writes out of a table (written
// as a statement writes it) until the transaction ends: an exclusive table
// lock, which any privilege on the table allows.
std::string HoldTableStatement(const std::string& qualified);

// The privileges held on a table, view or trigger of `schema`.
std::vector<TTableGrant> ReadObjectGrants(TovConnectionWindow& window, const std::string& schema,
                                          const std::string& objectCode);
std::vector<TTableGrant> ReadTableGrants(TovConnectionWindow& window, const std::string& schema,
                                         const std::string& table);
// The catalogue's owner of the table; empty when it has none.
std::string ReadTableOwner(TovConnectionWindow& window, const std::string& schema, const std::string& table);
// The names of the table's indexes.
std::vector<std::string> ReadTableIndexNames(TovConnectionWindow& window, const std::string& schema,
                                             const std::string& table);
// The comments of the table's indexes.
std::vector<TIndexComment> ReadIndexComments(TovConnectionWindow& window, const std::string& schema,
                                             const std::string& table);
// The table's columns as stored.
std::vector<TStoredColumn> ReadStoredColumns(TovConnectionWindow& window, const std::string& schema,
                                             const std::string& table);

// Writes an object's DDL as lines (the kind's script writer); empty when
// none could be written.
using TDependentWriter =
    std::function<std::vector<std::string>(int kind, const std::string& schema, const std::string& name)>;
// The views that use the table, directly or through other views, each after
// the views it uses, then the triggers on the table; with their DDL and
// grants. Then each foreign key of another table that references the table,
// as its ALTER TABLE ... ADD, named by that table (no grants).
std::vector<TTableDependent> ReadTableDependents(TovConnectionWindow& window, const std::string& schema,
                                                 const std::string& table, const TDependentWriter& write);
