// The stand-in's catalogue: the RDBII_SYSTEM schema file with the tables
// and views orv reads, Symfoware's codes, the stand-in's own password and
// code-counter tables, and the rows that describe the SQLite objects of the
// user schemas.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "standin/symfoware/files/names.h"
#include "standin/symfoware/reading/parser.h"

struct sqlite3;
struct sqlite3_stmt;

namespace symfoware {

// The stand-in's record of what each view's compile reads beyond
// RDBII_TABLE_USAGE, by code (VIEW_CODE, TABLE_CODE; a NULL TABLE_CODE: not
// known).
inline constexpr char kViewReadTable[] = "STANDIN_VIEW_READ";
// The fields of a routine's interval parameters and result, which
// RDBII_PROC_COL does not keep (PROCEDURE_CODE, ORDINAL_POSITION, QUALIFIER:
// intervals.h's code, as RDBII_COLUMN.NUMERIC_RADIX keeps a column's).
inline constexpr char kRoutineIntervalTable[] = "STANDIN_PROC_INTERVAL";

// A catalogue object named with its schema ("RDBII_SYSTEM.RDBII_TABLE").
std::string Qualified(const std::string& table);
// A name as a quoted identifier, its quotes doubled.
QString Quoted(const QString& name);
std::string QuotedName(const std::string& name);
// SQLite's PRAGMA `pragma` of `object` in `schema`, both names quoted.
// Compiled afresh it costs a fraction of the pragma's table function, whose
// compiling declares that function's table each time (and each time again
// after a CREATE INDEX, which has SQLite compile every statement anew).
std::string SchemaPragma(const std::string& schema, const char* pragma, const std::string& object);
// The columns of PRAGMA table_info's and index_xinfo's rows read.
inline constexpr int kTableInfoName = 1;
inline constexpr int kIndexInfoPosition = 0;
inline constexpr int kIndexInfoColumnCode = 1;
inline constexpr int kIndexInfoName = 2;
inline constexpr int kIndexInfoDescending = 3;
inline constexpr int kIndexInfoKey = 5;
std::string SchemaFilePath(const std::string& folder, const std::string& schema);

class TMadeFolder;

// Creates a data-source folder: the RDBII_SYSTEM file with every catalogue
// object, the database row named `dataSource`, its default database space
// and the administrator. Fails with a message when the folder already
// holds a catalogue.
TMadeFolder CreateDataSourceFolder(const std::string& folder, const std::string& dataSource,
                                   const std::string& adminUser, const std::string& adminPassword);

// A folder CreateDataSourceFolder has just made, and its administrator as
// the catalogue names him: who made it works on as him with no second look
// at the password he gave it (a look costs a hashing as slow as the
// stored one's). Only CreateDataSourceFolder makes one.
class TMadeFolder {
 public:
  const std::string& Folder() const { return folder_; }
  const std::string& Admin() const { return admin_; }

 private:
  friend TMadeFolder CreateDataSourceFolder(const std::string&, const std::string&, const std::string&,
                                            const std::string&);
  TMadeFolder(std::string folder, std::string admin) : folder_(std::move(folder)), admin_(std::move(admin)) {}
  std::string folder_;
  std::string admin_;
};

// The bytes the catalogue counts for one character of an NCHAR.
inline constexpr int kNationalCharBytes = 2;

// Symfoware's type of a declared column type ("CHAR(10)", "NUMERIC(7,2)",
// "INTERVAL DAY "TO" SECOND(2)" as the rewriter leaves an interval): its
// DATA_TYPE code and, where the type has them, length in characters,
// precision (an interval's leading one), scale and interval qualifier.
struct ColumnType {
  std::string code;
  QVariant length;
  QVariant precision;
  QVariant scale;
  QVariant qualifier;  // NUMERIC_RADIX, 1 to 13
};
// The DATA_TYPE code of the interval types.
inline constexpr char kIntervalTypeCode[] = "IT";
// The DATA_TYPE codes of the fixed-length character types.
inline constexpr char kFixedCharCode[] = "CH";
inline constexpr char kFixedNationalCode[] = "CN";
ColumnType TypeOfDeclaration(const QString& declared);
// The same, nothing for a type the server does not have (which the above
// takes for CHAR VARYING without a length).
std::optional<ColumnType> ServerTypeOfDeclaration(const QString& declared);

// The grantee that stands for every user.
inline constexpr char kPublic[] = "PUBLIC";
// A privilege row's IS_GRANTABLE.
inline constexpr char kGrantable[] = "YES";
inline constexpr char kNotGrantable[] = "NO";
// A routine row's PROCEDURE_TYPE.
inline constexpr int kProcedureType = 1;
inline constexpr int kFunctionType = 2;

// Gives a catalogue attached as RDBII_SYSTEM the tables and keys of a new
// one, when a folder made before them lacks any.
void KeepCatalogueKeys(QSqlDatabase& db);

// Adds a user who logs on with a password of the stand-in's own.
void AddUser(QSqlDatabase& db, const std::string& user, const std::string& password);

// The next object code; codes are unique across every kind of object.
long long NextObjectCode(QSqlDatabase& db);

// The current time in the catalogue's CREATE_TIME format.
std::string CatalogueTime();

// One statement a TDescribeStatements keeps, as the last Exec left it.
class TKeptStatement {
 public:
  // The next row: the first is the one Exec stepped to.
  bool Next();
  long long Int(int column) const;
  QString Text(int column) const;
  bool IsNull(int column) const;

 private:
  friend class TDescribeStatements;
  explicit TKeptStatement(sqlite3_stmt* stmt);
  sqlite3_stmt* stmt_;
  // Each parameter's text as bound, held while SQLite may read it.
  std::vector<std::string> texts_;
  // Exec's own step gave a row that Next has not handed out yet.
  bool pending_ = false;
  // The run has ended: stepped again, SQLite would run it once more.
  bool done_ = false;
  // Run since the last Finish, which resets it.
  bool run_ = false;
};

// The statements that describe made objects, prepared once for a
// session's connection: a script of DDL describes one object after another
// with the same few statements. Between two objects each is reset, holding
// no lock; SQLite prepares one again itself when a schema it reads changed.
// They run on SQLite itself: a catalogue row costs what its INSERT does.
class TDescribeStatements {
 public:
  explicit TDescribeStatements(QSqlDatabase& db) : db_(db) {}
  ~TDescribeStatements() { Forget(); }
  TDescribeStatements(const TDescribeStatements&) = delete;
  TDescribeStatements& operator=(const TDescribeStatements&) = delete;

  // Runs `sql`, prepared on its first use, with positional values (bound as
  // Qt's SQLite driver binds them) up to its first row; raises the SQLite
  // message.
  TKeptStatement& Exec(const std::string& sql, const std::vector<QVariant>& values = {});
  // Resets every statement: none holds a read lock or a row.
  void Finish();
  // Forgets them all, as a schema attached or detached asks.
  void Forget();
  QSqlDatabase& Database() { return db_; }
  // The object counter as a describing pass through them last left it:
  // what it holds still unless another writer, or a rollback, moved it.
  std::optional<long long> CounterLeft() const { return counterLeft_; }
  void LeaveCounter(long long next) { counterLeft_ = next; }

 private:
  QSqlDatabase& db_;
  std::optional<long long> counterLeft_;
  std::unordered_map<std::string, TKeptStatement> prepared_;
  // Those run since the last Finish: a describing pass uses few of them.
  std::vector<TKeptStatement*> run_;
};

// The counter behind NextObjectCode, for codes handed out in bulk; the
// read leaves no statement running.
long long ReadObjectCounter(TDescribeStatements& statements);
void WriteObjectCounter(TDescribeStatements& statements, long long next);

// Columns' DEFAULTs as the statement that declared them writes them, by
// the columns' names as the server reads them.
using TColumnDefaults = std::map<std::string, std::string>;

// What a view reads, as SQLite compiles a read of it as written (no view
// folded into its reader): the tables and views it reads itself, as
// (schema, name), and all its compile reads, the schema empty where SQLite
// names none.
struct TViewReads {
  std::set<std::pair<QString, QString>> used;
  std::set<std::pair<QString, QString>> read;
  // False where SQLite could not compile it as written: what it reads is
  // not known.
  bool unfolded = false;
};
// Compiles a read of `view` (of `schema`, or unqualified when empty) as
// written into `reads`; SQLite's refusal when it does not compile.
std::optional<std::string> ProbeView(sqlite3* db, const QString& schema, const QString& view, TViewReads& reads);

// Adds the catalogue rows of the table, view (with the tables and views it
// reads; `viewQuery` its query as written past its AS) or index
// that one statement made in a user schema of the database `dbCode` (named
// `dataSource`), owned by `creator`. Returns
// the new table's or view's code; 0 when the catalogue lists it already or
// no user schema holds it (an index gives 0 too). The work is that of the
// one object, whatever the catalogue holds besides. A view SQLite holds in
// the TEMP database is described from there, by `tempName`. A column's
// default is catalogued as `defaults` gives it, else as SQLite keeps it.
// What a view reads is `reads` where its maker probed it already.
long long DescribeMadeObject(TDescribeStatements& statements, long long dbCode, const std::string& dataSource,
                             const TMadeObject& made, const QString& viewQuery, const std::string& creator,
                             const QString& tempName = {}, const TColumnDefaults& defaults = {},
                             const TViewReads* reads = nullptr);

// Adds the rows of the columns an ALTER TABLE ... ADD gave a listed table,
// each with the next column code and position, their defaults as
// `defaults` gives them.
void DescribeAddedColumns(TDescribeStatements& statements, const std::string& dataSource, const QString& schema,
                          const QString& table, const TColumnDefaults& defaults);

}  // namespace symfoware
