// rdbprt's table definition report and the catalogue rows it is made of,
// read straight through SQLite so that the tools' quick start, which
// loads no Qt, can print it.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "standin/symfoware/tools/toolstart.h"

struct sqlite3;

namespace symfoware::tools {

// A catalogue file opened on its own, or the handle of an open connection;
// statements take text and integer values, and read every field as text
// (NULL as empty). Errors raise SQLite's message.
class CatalogueReader {
 public:
  using Value = std::variant<std::string, long long>;
  explicit CatalogueReader(const std::string& path);
  explicit CatalogueReader(sqlite3* db) : db_(db) {}
  ~CatalogueReader();
  CatalogueReader(const CatalogueReader&) = delete;
  CatalogueReader& operator=(const CatalogueReader&) = delete;

  // Every row's fields.
  std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::vector<Value>& values) const;
  // Every row's first field.
  std::vector<std::string> Column(const std::string& sql, const std::vector<Value>& values) const;
  // The same, or nothing when the statement cannot be prepared.
  std::optional<std::vector<std::string>> ColumnIfValid(const std::string& sql) const;

 private:
  friend class ReadTransaction;
  sqlite3* db_ = nullptr;
  bool own_ = false;
};

// While it lives, the reader's statements see one state of the file, which
// SQLite then locks and checks for changes once, not at every statement.
class ReadTransaction {
 public:
  explicit ReadTransaction(const CatalogueReader& reader);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  sqlite3* db_;
};

// The catalogue of a data-source folder, opened once per process: SQLite
// reads a file's whole schema at its first statement. A commit killed half
// way is first undone as a logon would (its journals played back); a
// folder where that cannot be done raises a message that asks for a logon.
const CatalogueReader& OpenCatalogue(const std::string& folder);

struct Table {
  long long code = 0;
  std::string schema;
  std::string name;
  std::string type;  // TABLE_TYPE
};

struct Storage {
  std::string dso;
  std::vector<std::string> dsis;
};

// The base tables of the database; with a name, only that one.
std::vector<Table> TablesOf(const CatalogueReader& db, const std::string& database, const std::string& schema,
                            const std::string& name);
// The storage rows of a table ("T") or of its index ("I", `dso` the index);
// without rows the structure has the object's own name, the default of a
// table created without storage.
Storage StorageOf(const CatalogueReader& db, const Table& table, const std::string& dso, const char* type);
// The table's database space: the one of its extended row, else the first
// space of the database.
std::string TableSpace(const CatalogueReader& db, const std::string& database, long long tableCode);
std::vector<std::string> IndexesOf(const CatalogueReader& db, const Table& table);

// The size in K that a table's DSI and an index's DSI take in their space.
inline constexpr char kTableSize[] = "1024";
inline constexpr char kIndexSize[] = "256";

// The report of table `schema`.`name` of the database; a failed report
// when the database holds no such table.
Report TableDefinitionOf(const CatalogueReader& db, const std::string& database, const std::string& schema,
                         const std::string& name);

}  // namespace symfoware::tools
