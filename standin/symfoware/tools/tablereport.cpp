/*
 * Builds rdbprt's table definition report from a local database's SQLite catalogue. OpenCatalogue
 * first plays back any hot rollback journal in the folder, then opens the catalogue read-only and
 * keeps one reader per folder for the life of the process. A ReadTransaction keeps all later
 * queries in one snapshot. TableDefinitionOf finds the table and writes one of three sections: a
 * temporary-table section, one rebuilt from storage statements kept in the STANDIN_ tables, or a
 * default sequential layout. It then writes one block per index, kept or default. CatalogueReader
 * binds integer or text values and returns every column as text.
 */
#include "standin/symfoware/tools/tablereport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

#include "standin/symfoware/files/names.h"
#include "standin/symfoware/catalogue/storage.h"

namespace symfoware::tools {

namespace {

// How long a statement waits for a writer's lock, as Qt's SQLite driver does.
constexpr int kBusyTimeoutMilliseconds = 5000;

// TABLE_TYPE of a global temporary table by what ends its rows.
constexpr char kDeleteRowsType[] = "TD";
// A TABLE_TYPE of "TP" prints YES as the preserve option, and "TD" prints NO.
constexpr char kPreserveRowsType[] = "TP";
// "No. n" padded to this width starts a DSI or allocation block.
constexpr int kBlockNumberWidth = 14;
// Thrown, followed by the file and SQLite's message, when a journal cannot be played back.
constexpr char kNeedsLogon[] =
    "データソースの前回の更新が中断されたままです。ログオンして回復してから実行してください: ";

// The files of the folder that have a rollback journal beside them; an
// empty one, which a commit leaves, plays nothing back.
std::vector<std::string> JournalledFiles(const std::string& folder) {
  // An unreadable folder yields an empty list, so nothing is played back.
  std::vector<std::string> files;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
  if (!dir) return files;
  const std::string suffix = kJournalSuffix;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    // A name that is only the suffix names no file, so it is skipped.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    // The slash is added only when the folder does not already end in one, so the path never has a
    // doubled separator.
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    struct stat info {};
    // Only an empty regular file is passed over. A symbolic link, a file lstat cannot read, or a
    // non-empty journal is listed.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) continue;
    // Dropping the suffix from the journal's path gives the path of the database file the journal
    // belongs to.
    files.push_back(path.substr(0, path.size() - suffix.size()));
  }
  return files;
}

// The name sessions attach a file of the folder under (a schema's file
// under the schema's name), quoted.
std::string AttachedName(const std::string& file) {
  // With no slash, rfind gives npos, npos plus one wraps to 0, and the whole string is kept.
  std::string name = file.substr(file.rfind('/') + 1);
  const std::string suffix = kSchemaFileSuffix;
  // A file without the schema suffix keeps its whole name.
  if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  std::string quoted = "\"";
  // Each double quote is doubled, so a"b is attached as "a""b".
  for (const char c : name) quoted.append(c == '"' ? 2 : 1, c);
  return quoted + '"';
}

// A reader that may not write cannot play back a hot journal (a commit
// killed half way) and would find no database at all: each journalled
// file is opened for writing once, which plays its journal back, as a
// logon's connection does. SQLite tells a hot journal from a live
// writer's by its locks, and a commit over several files by its super
// journal, so a commit that was decided is kept. The file is attached
// under the name the sessions give it, so that its views, which may name
// their own schema, read as they were made.
void PlayBackJournals(const std::string& folder) {
  for (const std::string& file : JournalledFiles(folder)) {
    sqlite3* db = nullptr;
    // An in-memory main database means the file is reached only through ATTACH, under the same
    // schema name the sessions use.
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string schema = AttachedName(file);
    if (rc == SQLITE_OK) {
      // Waits for a live writer's lock instead of failing at once with a busy error.
      sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
      sqlite3_stmt* attach = nullptr;
      // The schema name goes into the SQL text already quoted, while the file path is bound as a
      // parameter.
      rc = sqlite3_prepare_v2(db, ("ATTACH DATABASE ? AS " + schema).c_str(), -1, &attach, nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_bind_text(attach, 1, file.c_str(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
        // Any result other than SQLITE_DONE carries the connection's error code forward.
        rc = sqlite3_step(attach) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
      }
      sqlite3_finalize(attach);
    }
    // The first read of the attached file is the point where SQLite checks for a hot journal and
    // plays it back.
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(db, ("SELECT COUNT(*) FROM " + schema + ".sqlite_master").c_str(), nullptr, nullptr, nullptr);
    // The message is copied before sqlite3_close frees the handle. A null handle means open could
    // not allocate one.
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    // A file removed since the listing (a dropped schema) has nothing to play back.
    if (rc == SQLITE_CANTOPEN) continue;
    // A file that opens but cannot be read or recovered stops the whole report.
    if (rc != SQLITE_OK) throw std::runtime_error(kNeedsLogon + file + ": " + message);
  }
}


// A statement with its values bound; finalised on every path.
class Statement {
 public:
  // Values are bound in order from 1. A long long is bound as an integer and every other value as
  // text. If the statement cannot be prepared, the constructor throws with SQLite's message.
  Statement(sqlite3* db, const std::string& sql, const std::vector<CatalogueReader::Value>& values) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    int i = 0;
    for (const CatalogueReader::Value& value : values) {
      if (const long long* number = std::get_if<long long>(&value)) {
        sqlite3_bind_int64(stmt_, ++i, *number);
      } else {
        const std::string& text = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's strings need not outlive
        // the statement.
        sqlite3_bind_text(stmt_, ++i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
  }
  // Also runs when a later step throws, so the statement is finalised on that path too.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Every column is read as text. A NULL becomes an empty string, because the text pointer is null
  // and the byte count is 0. The byte count also keeps any embedded NUL.
  std::vector<std::vector<std::string>> Rows(sqlite3* db) {
    std::vector<std::vector<std::string>> rows;
    int step;
    while ((step = sqlite3_step(stmt_)) == SQLITE_ROW) {
      std::vector<std::string>& row = rows.emplace_back();
      for (int i = 0; i < sqlite3_column_count(stmt_); ++i) {
        const unsigned char* text = sqlite3_column_text(stmt_, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                         static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
      }
    }
    // A failure partway through discards the rows already read and throws.
    if (step != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// An integer field that holds a flag.
bool IsSet(const std::string& field) { return std::atoll(field.c_str()) != 0; }

// Pads "No. n" to kBlockNumberWidth columns. For example, BlockHead(2, "DSI name ...... X") gives
// "No. 2" plus nine spaces, then the label.
std::string BlockHead(int number, const std::string& label) {
  std::string head = "No. " + std::to_string(number);
  head.resize(kBlockNumberWidth, ' ');
  return head + label;
}

// Items are numbered from 1, as "1 A" and "2 B". An empty list still prints its title and heading.
void AddList(std::vector<std::string>& lines, const std::string& title, const std::string& heading,
             const std::vector<std::string>& items) {
  lines.push_back(title);
  lines.push_back(heading);
  int n = 0;
  for (const std::string& item : items) lines.push_back(std::to_string(++n) + " " + item);
}


// Writes one target block with a single space entry numbered 1 and its size in K bytes.
void AddAllocation(std::vector<std::string>& lines, int number, const std::string& target, const std::string& space,
                   const std::string& size) {
  lines.push_back(BlockHead(number, "Allocation target ...... " + target));
  lines.push_back("Used database space information");
  lines.push_back("No.  Database space name  Size");
  lines.push_back("1 " + space + " " + size + "(K byte)");
}

// ---- storage kept from the storage statements ----

constexpr char kListSeparator = '\n';
constexpr char kRealignment[] = "REALIGNMENT";
constexpr char kDegenerate[] = "DEGENERATE";
constexpr char kExpand[] = "EXPAND";

// Splits on newlines: "a\nb" gives {"a", "b"}, "a\n" gives {"a", ""}, and an empty text gives no
// items at all.
std::vector<std::string> ListOf(const std::string& text) {
  std::vector<std::string> items;
  size_t from = 0;
  while (!text.empty()) {
    const size_t end = text.find(kListSeparator, from);
    items.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return items;
}

// Joins with ", ", so {"C1", "C2"} gives "C1, C2".
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

std::string YesNo(bool yes) { return yes ? "YES" : "NO"; }

// One STANDIN_DSO row in the SELECT's column order. The cluster and divide columns are stored as
// newline-separated lists.
struct KeptDso {
  std::string name;
  std::string structure;
  std::string pageSize1;
  std::string pageSize2;
  std::string order;
  bool precedence = false;
  std::vector<std::string> cluster;
  bool notUnique = false;
  std::string rule;
  std::vector<std::string> divideColumns;
  bool rangeDivided = false;
  std::string indexOption;
};

// One database space of a DSI: kind is an allocation target, or EXPAND for a stand-by space.
struct KeptSpace {
  std::string kind;
  std::string space;
  std::string size;
};

// Kept storage of one DSI. Fields that STANDIN_DSI lacks stay empty, and spaces and scope are
// filled by separate queries.
struct KeptDsi {
  std::string name;
  std::string divideValue;
  std::string option;
  std::string baseDsi;
  std::string alarm;
  std::string capacity;
  std::string expandSize;
  std::vector<KeptSpace> spaces;
  std::string scope;
};

// The DSO the storage statements gave the table ("T") or the index ("I").
std::optional<KeptDso> KeptDsoOf(const CatalogueReader& db, const Table& table, const std::string& dso, const char* type) {
  // An empty dso matches any DSO of the type; only the first row returned is used.
  const std::vector<std::vector<std::string>> rows =
      db.Rows("SELECT DSO_NAME, STRUCTURE, PAGE_SIZE1, PAGE_SIZE2, ORDER_VALUE, PRECEDENCE, CLUSTER_KEY, "
              "NOT_UNIQUE, RULE_TEXT, DIVIDE_COLUMNS, RANGE_DIVIDED, INDEX_OPTION FROM STANDIN_DSO "
              "WHERE SCHEMA_NAME = ? AND TABLE_NAME = ? AND DSO_TYPE = ? AND (? = '' OR DSO_NAME = ?)",
              {table.schema, table.name, type, dso, dso});
  if (rows.empty()) return std::nullopt;
  const std::vector<std::string>& r = rows.front();
  // The positional initialiser must follow the SELECT's column order exactly.
  return KeptDso{r[0], r[1], r[2], r[3], r[4], IsSet(r[5]), ListOf(r[6]), IsSet(r[7]), r[8], ListOf(r[9]), IsSet(r[10]), r[11]};
}

std::vector<KeptDsi> KeptDsisOf(const CatalogueReader& db, const std::string& dso) {
  std::vector<KeptDsi> dsis;
  // The LEFT JOIN lists every DSI the catalogue has for the DSO. A DSI with no kept row still
  // appears, with its kept fields empty, in CODE order.
  for (const std::vector<std::string>& r :
       db.Rows("SELECT S.NAME, D.DIVIDE_VALUE, D.DSI_OPTION, D.BASE_DSI, D.ALARM, D.CAPACITY, D.EXPAND_SIZE "
               "FROM RDBII_DSI_STATUS S LEFT JOIN STANDIN_DSI D ON D.DSI_NAME = S.NAME "
               "WHERE S.DSO_NAME = ? ORDER BY S.CODE",
               {dso}))
    dsis.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], {}, {}});
  // Each DSI costs two more queries, one for its spaces and one for its scope.
  for (KeptDsi& dsi : dsis) {
    for (const std::vector<std::string>& r :
         db.Rows("SELECT KIND, SPACE_NAME, SPACE_SIZE FROM STANDIN_DSI_SPACE WHERE DSI_NAME = ? ORDER BY rowid",
                 {dsi.name}))
      dsi.spaces.push_back({r[0], r[1], r[2]});
    const std::vector<std::string> scopes =
        db.Column("SELECT SCOPE_NAME FROM STANDIN_SCOPE WHERE DSI_NAME = ? ORDER BY rowid", {dsi.name});
    // Only the first kept scope is reported.
    if (!scopes.empty()) dsi.scope = scopes.front();
  }
  return dsis;
}

// The automatic expansion of a DSI, ended by an empty line.
void AddAlarm(std::vector<std::string>& lines, const KeptDsi& dsi) {
  // The section appears only when there are stand-by spaces or an expansion size. An alarm or
  // capacity value alone prints nothing.
  std::vector<std::string> standBy;
  for (const KeptSpace& s : dsi.spaces)
    if (s.kind == kExpand) standBy.push_back(s.space);
  if (standBy.empty() && dsi.expandSize.empty()) return;
  lines.push_back("Alarm information");
  if (!dsi.alarm.empty()) lines.push_back("Alarm point     ...... " + symfoware::ReportSize(dsi.alarm));
  if (!dsi.capacity.empty()) lines.push_back("expand point    ...... " + symfoware::ReportSize(dsi.capacity));
  if (!dsi.expandSize.empty()) lines.push_back("allocation size ...... " + symfoware::ReportSize(dsi.expandSize));
  if (!standBy.empty()) AddList(lines, "Stand by Database space information", "No.  Database space name", standBy);
  lines.push_back("");
}

// One target block per allocation kind, in the order the statement gave.
void AddAllocations(std::vector<std::string>& lines, const KeptDsi& dsi) {
  // Kinds are collected in first-seen order, leaving out EXPAND. For example, spaces DATA, INDEX,
  // DATA give a DATA block with two entries, then an INDEX block with one.
  std::vector<std::string> kinds;
  for (const KeptSpace& s : dsi.spaces)
    if (s.kind != kExpand && std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) kinds.push_back(s.kind);
  // A DSI with only stand-by spaces prints no allocation section.
  if (kinds.empty()) return;
  lines.push_back("Allocation information");
  int target = 0;
  for (const std::string& kind : kinds) {
    lines.push_back(BlockHead(++target, "Allocation target ...... " + kind));
    std::vector<std::string> entries;
    for (const KeptSpace& s : dsi.spaces)
      if (s.kind == kind) entries.push_back(s.space + " " + symfoware::ReportSize(s.size));
    AddList(lines, "Used database space information", "No.  Database space name  Size", entries);
    lines.push_back("");
  }
}

// The DSI list, one empty line between it and the first block.
void AddDsiList(std::vector<std::string>& lines, const std::vector<KeptDsi>& dsis) {
  // The names keep the CODE order from KeptDsisOf, which also numbers the DSI blocks.
  std::vector<std::string> names;
  for (const KeptDsi& dsi : dsis) names.push_back(dsi.name);
  AddList(lines, "DSI information", "No.  DSI name", names);
  lines.push_back("");
}

// Rebuilds the table section from kept storage: structure, cluster key, rule, divide condition,
// then one block per DSI.
void AddKeptTable(std::vector<std::string>& lines, const KeptDso& dso, const std::vector<KeptDsi>& dsis) {
  lines.push_back("Base DSO name ...... " + dso.name);
  lines.push_back("Type          ...... BASE TABLE");
  lines.push_back("");
  lines.push_back("Data structure information");
  lines.push_back("Type                ...... " + dso.structure);
  // A RANDOM structure reports prime and overflow page sizes. Every other structure reports one
  // data page size in K bytes.
  if (dso.structure == "RANDOM") {
    lines.push_back("Page size(PRIME)    ...... " + dso.pageSize1);
    lines.push_back("Page size(OVERFLOW) ...... " + dso.pageSize2);
  } else {
    lines.push_back("Page size(DATA)     ...... " + dso.pageSize1 + "(K byte)");
  }
  if (!dso.order.empty()) lines.push_back("Order               ...... " + dso.order);
  if (dso.precedence) lines.push_back("Precedence          ...... 1");
  if (!dso.cluster.empty()) {
    AddList(lines, "Cluster key information", "No.  Column name", dso.cluster);
    // NOT UNIQUE is printed only inside a cluster-key section.
    if (dso.notUnique) lines.push_back("Type      ...... NOT UNIQUE");
    lines.push_back("");
  }
  if (!dso.rule.empty()) {
    lines.push_back("Rule information");
    lines.push_back("  " + dso.rule);
  }
  if (!dso.divideColumns.empty()) {
    lines.push_back("Divide condition");
    // For example, range-divided columns C1 and C2 with a DSI value of 1,10 give "  (C1,
    // C2)BETWEEN(1,10)".
    const std::string columns = "  (" + Joined(dso.divideColumns) + ")";
    const std::string mark = dso.rangeDivided ? "BETWEEN(" : "=(";
    bool any = false;
    for (const KeptDsi& dsi : dsis) {
      if (dsi.divideValue.empty()) continue;
      lines.push_back(columns + mark + dsi.divideValue + ")");
      any = true;
    }
    // When no DSI has a divide value, one placeholder per column is printed, such as "  (C1,
    // C2)=(?, ?)".
    if (!any)
      lines.push_back(columns + mark + Joined(std::vector<std::string>(dso.divideColumns.size(), "?")) + ")");
  }
  lines.push_back("");
  AddDsiList(lines, dsis);
  int n = 0;
  for (const KeptDsi& dsi : dsis) {
    lines.push_back(BlockHead(++n, "DSI name ...... " + dsi.name));
    if (!dsi.divideValue.empty()) {
      lines.push_back("Divide value");
      lines.push_back("  (" + dsi.divideValue + ")");
    }
    AddAlarm(lines, dsi);
    AddAllocations(lines, dsi);
    if (!dsi.scope.empty()) {
      AddList(lines, "Scope information", "No.  Scope name", {dsi.scope});
      lines.push_back("");
    }
  }
}

// firstTableDsi stands in as the base DSI for any index DSI that has no kept base DSI.
void AddKeptIndex(std::vector<std::string>& lines, const KeptDso& dso, const std::vector<KeptDsi>& dsis,
                  const std::string& firstTableDsi) {
  lines.push_back("");
  lines.push_back("Index information");
  lines.push_back("DSO name ...... " + dso.name);
  lines.push_back("Page size(BASE)     ...... " + dso.pageSize1);
  lines.push_back("Page size(INDEX)    ...... " + dso.pageSize2);
  // Both lines compare the same option, so at most one of them reads YES.
  lines.push_back("Index degenerate    ...... " + YesNo(dso.indexOption == kDegenerate));
  lines.push_back("Index realignment   ...... " + YesNo(dso.indexOption == kRealignment));
  AddDsiList(lines, dsis);
  int n = 0;
  for (const KeptDsi& dsi : dsis) {
    lines.push_back(BlockHead(++n, "DSI name ...... " + dsi.name));
    AddAlarm(lines, dsi);
    AddList(lines, "Base DSI information", "No.  DSI name", {dsi.baseDsi.empty() ? firstTableDsi : dsi.baseDsi});
    lines.push_back("Index degenerate  ...... " + YesNo(dsi.option == kDegenerate));
    lines.push_back("Index realignment ...... " + YesNo(dsi.option == kRealignment));
    AddAllocations(lines, dsi);
  }
}

// A global temporary table has no storage structure: its database spaces
// with their users, and whether its rows outlive a transaction.
void AddTemporaryTable(std::vector<std::string>& lines, const CatalogueReader& db, const Table& table) {
  std::vector<std::string> spaces;
  for (const std::vector<std::string>& r :
       db.Rows("SELECT SPACE_NAME, USERS FROM STANDIN_TEMPORARY_SPACE WHERE SCHEMA_NAME = ? AND TABLE_NAME = ? "
               "ORDER BY rowid",
               {table.schema, table.name}))
    spaces.push_back(r[0] + " " + r[1]);
  lines.insert(lines.end(), {"Base DSO name ...... " + table.name, "Type          ...... GLOBAL TEMPORARY", ""});
  AddList(lines, "Used database space information", "No.  Database space name  Users", spaces);
  lines.push_back("");
  lines.push_back("Preserve option    ...... " + YesNo(table.type == kPreserveRowsType));
  lines.push_back("");
  AddList(lines, "DSI information", "No.  DSI name", {});
}

}  // namespace

// Opens read-only. On failure, the handle that open may still have allocated is closed, and the
// error is thrown with the path.
CatalogueReader::CatalogueReader(const std::string& path) : own_(true) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error(message + ": " + path);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMilliseconds);
}

CatalogueReader::~CatalogueReader() {
  // own_ is set by the path constructor, so a reader opened from a path closes its handle.
  if (own_) sqlite3_close(db_);
}

std::vector<std::vector<std::string>> CatalogueReader::Rows(const std::string& sql,
                                                            const std::vector<Value>& values) const {
  // The temporary Statement is finalised as soon as Rows returns or throws.
  return Statement(db_, sql, values).Rows(db_);
}

std::vector<std::string> CatalogueReader::Column(const std::string& sql, const std::vector<Value>& values) const {
  std::vector<std::string> column;
  // Keeps only the first column of each row.
  for (std::vector<std::string>& row : Rows(sql, values)) column.push_back(std::move(row.front()));
  return column;
}

// A statement SQLite cannot prepare, such as one naming a missing table, yields nullopt instead of
// throwing. Errors while running it still throw.
std::optional<std::vector<std::string>> CatalogueReader::ColumnIfValid(const std::string& sql) const {
  sqlite3_stmt* probe = nullptr;
  const bool valid = sqlite3_prepare_v2(db_, sql.c_str(), -1, &probe, nullptr) == SQLITE_OK;
  sqlite3_finalize(probe);
  if (!valid) return std::nullopt;
  return Column(sql, {});
}

// A plain BEGIN is deferred: the snapshot starts at the first read and holds for every later query
// until the destructor commits. The reader must outlive this object, since it uses the reader's
// handle.
ReadTransaction::ReadTransaction(const CatalogueReader& reader) : db_(reader.db_) {
  if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
}

// Nothing was written: ending it cannot fail in a way that matters.
ReadTransaction::~ReadTransaction() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

// Readers are cached per folder for the whole process, so journals are played back only on a
// folder's first open.
const CatalogueReader& OpenCatalogue(const std::string& folder) {
  static std::map<std::string, std::unique_ptr<CatalogueReader>> open;
  std::unique_ptr<CatalogueReader>& reader = open[folder];
  if (!reader) {
    // Playback must come first: the read-only reader cannot play back a hot journal and would find
    // no database.
    PlayBackJournals(folder);
    // If opening throws, the map keeps a null entry, so the next call for the folder tries again.
    reader = std::make_unique<CatalogueReader>(CatalogueFile(folder));
  }
  return *reader;
}

// Uses the table's own database space when it is set and non-empty. Otherwise it uses the first
// OBJECT_ID '2' object of the database by rowid, and otherwise an empty string.
std::string TableSpace(const CatalogueReader& db, const std::string& database, long long tableCode) {
  std::vector<std::string> spaces =
      db.Column("SELECT DBSPACE_NAME FROM RDBII_TABLE_EX WHERE TABLE_CODE = ? AND DBSPACE_NAME IS NOT NULL",
             {tableCode});
  if (!spaces.empty() && !spaces[0].empty()) return spaces[0];
  spaces = db.Column("SELECT OBJECT_NAME FROM RDBII_OBJECT WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) "
                      "ORDER BY rowid", {database});
  return spaces.empty() ? std::string() : spaces[0];
}

// For a table, the DSO filter's first value is empty, so every table DSI matches. For an index,
// only that index DSO's DSIs match.
Storage StorageOf(const CatalogueReader& db, const Table& table, const std::string& dso, const char* type) {
  std::vector<std::string> dsis =
      db.Column("SELECT NAME FROM RDBII_DSI_STATUS WHERE SCHEMA_NAME = ? AND TABLE_NAME = ? "
                "AND TYPE = ? AND (? = '' OR DSO_NAME = ?) ORDER BY rowid",
                {table.schema, table.name, type, type == std::string(kIndexDsoType) ? dso : "", dso});
  std::string dsoName = dso;
  if (type == std::string(kTableDsoType)) {
    std::vector<std::string> dsos = db.Column(
        "SELECT DSO_NAME FROM RDBII_DSI_STATUS WHERE SCHEMA_NAME = ? AND TABLE_NAME = ? AND TYPE = 'T' ORDER BY rowid",
        {table.schema, table.name});
    // The table's DSO is named by its first 'T' DSI row, or by the table's own name when there is
    // none.
    dsoName = dsos.empty() ? table.name : dsos[0];
  }
  // With no DSI rows, the DSO name stands as the one DSI, so the result is never empty.
  if (dsis.empty()) dsis.push_back(dsoName);
  return {dsoName, dsis};
}

// Lists the non-view tables of the database, matched without case and excluding the dictionary's
// own rows. An empty name lists all of them in TABLE_CODE order.
std::vector<Table> TablesOf(const CatalogueReader& db, const std::string& database, const std::string& schema,
                            const std::string& name) {
  // One table is looked up by its name's key, not found by a scan.
  const std::string select =
      "SELECT TABLE_CODE, SCHEMA_NAME, TABLE_NAME, TABLE_TYPE FROM RDBII_TABLE WHERE UPPER(DB_NAME) = UPPER(?) "
      "AND DB_NAME <> ? AND TABLE_TYPE <> 'VW' ";
  const std::string order = "ORDER BY TABLE_CODE";
  const std::vector<std::vector<std::string>> rows =
      name.empty() ? db.Rows(select + order, {database, kDictionary})
                   : db.Rows(select + "AND SCHEMA_NAME = ? AND TABLE_NAME = ? " + order, {database, kDictionary, schema, name});
  std::vector<Table> tables;
  // std::stoll throws on a TABLE_CODE that is not a number, and that ends the report.
  for (const std::vector<std::string>& row : rows) tables.push_back({std::stoll(row[0]), row[1], row[2], row[3]});
  return tables;
}

// Index DSO names in INDEX_DSO_CODE order, one report block each.
std::vector<std::string> IndexesOf(const CatalogueReader& db, const Table& table) {
  return db.Column("SELECT INDEX_DSO_NAME FROM RDBII_INDEX WHERE TABLE_CODE = ? ORDER BY INDEX_DSO_CODE",
                {table.code});
}
Report TableDefinitionOf(const CatalogueReader& db, const std::string& database, const std::string& schema,
                         const std::string& name) {
  const std::vector<Table> tables = TablesOf(db, database, schema, name);
  // A missing table gives a one-line report with ok false.
  if (tables.empty()) return {{"rdbprt: 表が見つかりません: " + schema + "." + name}, false};
  // If more rows match, the one with the lowest TABLE_CODE is used.
  const Table& table = tables.front();
  const Storage storage = StorageOf(db, table, "", kTableDsoType);
  const std::string space = TableSpace(db, database, table.code);

  std::vector<std::string> lines{"RDB definition information", "Table name    ...... " + table.schema + "." + table.name};
  // "TD" and "TP" mark global temporary tables, which have no storage structure.
  if (table.type == kDeleteRowsType || table.type == kPreserveRowsType) {
    AddTemporaryTable(lines, db, table);
  } else if (const std::optional<KeptDso> kept = KeptDsoOf(db, table, "", kTableDsoType)) {
    AddKeptTable(lines, *kept, KeptDsisOf(db, kept->name));
  } else {
    // Without kept storage, the report shows a sequential layout with fixed page size and order.
    lines.insert(lines.end(), {"Base DSO name ...... " + storage.dso, "Type          ...... BASE TABLE", "",
                               "Data structure information", "Type                ...... SEQUENTIAL",
                               "Page size(DATA)     ...... 4(K byte)", "Order               ...... 0", ""});
    AddList(lines, "DSI information", "No.  DSI name", storage.dsis);
    int n = 0;
    for (const std::string& dsi : storage.dsis) {
      lines.push_back("");
      lines.push_back(BlockHead(++n, "DSI name ...... " + dsi));
      lines.push_back("Allocation information");
      // Each DSI gets one DATA allocation in the table's space with size kTableSize.
      AddAllocation(lines, 1, "DATA", space, kTableSize);
    }
  }
  for (const std::string& index : IndexesOf(db, table)) {
    if (const std::optional<KeptDso> kept = KeptDsoOf(db, table, index, kIndexDsoType)) {
      // storage.dsis always has a first entry, because StorageOf adds the DSO name when there are
      // no DSIs.
      AddKeptIndex(lines, *kept, KeptDsisOf(db, index), storage.dsis.front());
      continue;
    }
    // An index without kept storage gets fixed page sizes and options, and each of its DSIs is
    // based on the table's first DSI.
    const Storage indexStorage = StorageOf(db, table, index, kIndexDsoType);
    lines.push_back("");
    lines.push_back("Index information");
    lines.push_back("DSO name ...... " + index);
    lines.push_back("Page size(BASE)     ...... 4");
    lines.push_back("Page size(INDEX)    ...... 4");
    lines.push_back("Index degenerate    ...... NO");
    lines.push_back("Index realignment   ...... NO");
    AddList(lines, "DSI information", "No.  DSI name", indexStorage.dsis);
    int i = 0;
    for (const std::string& dsi : indexStorage.dsis) {
      lines.push_back("");
      lines.push_back(BlockHead(++i, "DSI name ...... " + dsi));
      AddList(lines, "Base DSI information", "No.  DSI name", {storage.dsis.front()});
      lines.push_back("Index degenerate  ...... NO");
      lines.push_back("Index realignment ...... NO");
      lines.push_back("Allocation information");
      // The BASE and INDEX targets both use kIndexSize in the table's space.
      AddAllocation(lines, 1, "BASE", space, kIndexSize);
      lines.push_back("");
      AddAllocation(lines, 2, "INDEX", space, kIndexSize);
    }
  }
  // The report always ends with an empty line, whichever section was written.
  lines.push_back("");
  return {lines, true};
}

}  // namespace symfoware::tools
