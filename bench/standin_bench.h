// standin_bench: what the benchmarks on stand-in data sources share: a
// private environment (settings, documents, ODBC configuration), data
// sources built by symfoware-setup from a script, the script of a large
// catalogue, and the catalogue SELECTs a piece of work ran, replayed bare
// on a session of the stand-in itself.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/session/standin.h"

namespace bench {

inline constexpr char kStandinUser[] = "ORVUSER";
inline constexpr char kStandinPassword[] = "orvuser";

// Appends the parts in order (GCC 12 warns falsely on chains of
// std::string operator+ at -O3).
inline void Add(std::string& script, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) script.append(part);
}

inline std::string ObjectName(char prefix, int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%06d", prefix, i);
  return text;
}

// The catalogue of `objects` objects in eight schemas S1..S8: tables,
// indexes and views that SQLite holds, sequences, procedures, functions and
// triggers that only the catalogue lists. Table Tn of a schema is read by
// the views Vn, Vn+T, ... (T tables a schema) and indexed by In, In+T, ...
inline constexpr int kCatalogueSchemas = 8;  // the stand-in attaches at most nine user schemas
// Shares of a schema's objects, in parts of kShareTotal; the rest is split
// evenly among the four catalogue-only kinds.
inline constexpr int kShareTotal = 8;
inline constexpr int kTableShare = 3;
inline constexpr int kIndexShare = 2;
inline constexpr int kViewShare = 1;
inline constexpr int kCatalogueKinds = 4;
inline constexpr int kSmallestCatalogue = kCatalogueSchemas * kShareTotal;

inline int CatalogueTablesPerSchema(int objects) { return objects / kCatalogueSchemas * kTableShare / kShareTotal; }

// A catalogue row's number I in six digits, in the server's own forms
// (the stand-in refuses SQLite's substr): I past a million's digit, that
// digit cut off.
inline constexpr char kSixDigitNumber[] = "SUBSTRING(CAST(1000000 + I AS VARCHAR(7)) FROM 2 FOR 6)";

namespace detail {
// Rows 1..count of a catalogue table, one per object, in one statement.
inline void AddCatalogueRows(std::string& script, std::string_view table, int count, std::string_view select,
                             std::string_view from) {
  Add(script, {"INSERT INTO RDBII_SYSTEM.", table,
               " WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ", std::to_string(count),
               ") SELECT ", select, " FROM ", from, ";\n"});
}
}  // namespace detail

// Past this many objects a catalogue's tables, indexes and views are its
// catalogue rows alone, with no SQLite object behind them: SQLite's cost per
// CREATE grows with the objects already in its file, and what reads only
// the catalogue (the object list) reads the same rows either way.
inline constexpr int kLargestPhysicalCatalogue = 100000;

inline bool CatalogueRowsOnly(int objects) { return objects > kLargestPhysicalCatalogue; }

namespace detail {
// The tables, views and indexes of one schema as catalogue rows.
inline void AddObjectRows(std::string& script, const std::string& schema, int tables, int indexes, int views) {
  const std::string time = "'2026-01-04 10:00:00'";
  std::string inSchema;
  Add(inSchema, {"RDBII_SYSTEM.RDBII_SCHEMA S, N WHERE S.SCHEMA_NAME = '", schema, "'"});
  const auto named = [](char prefix) {
    std::string name;
    Add(name, {"'", std::string_view(&prefix, 1), "' || ", kSixDigitNumber});
    return name;
  };
  const auto tableRows = [&](int count, char prefix, const char* type, const char* updatable) {
    std::string select;
    Add(select, {"S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, S.SCHEMA_NAME, NEXT_OBJECT_CODE(), ", named(prefix), ", '",
                 type, "', 'ORVUSER', ", time, ", ", updatable, ", NULL"});
    AddCatalogueRows(script, "RDBII_TABLE", count, select, inSchema);
  };
  tableRows(tables, 'T', "BS", "NULL");
  tableRows(views, 'V', "VW", "'YES'");
  Add(script, {"INSERT INTO RDBII_SYSTEM.RDBII_TABLE_EX SELECT *, 'DBSPACE1' FROM RDBII_SYSTEM.RDBII_TABLE "
               "WHERE SCHEMA_NAME = '",
               schema, "' AND TABLE_TYPE IN ('BS', 'VW');\n"});
  // Index In is on table Tn, Tn+T, ... as the physical catalogue's; the
  // tables' codes were handed out in order, from T000001's on (a join by
  // name would read the tables once per index).
  std::string first;
  Add(first, {"RDBII_SYSTEM.RDBII_TABLE T, N WHERE T.SCHEMA_NAME = '", schema, "' AND T.TABLE_NAME = '",
              ObjectName('T', 1), "'"});
  AddCatalogueRows(script, "RDBII_INDEX", indexes,
                   "T.DB_CODE, T.SCHEMA_CODE, T.TABLE_CODE + (I - 1) % " + std::to_string(tables) +
                       ", NEXT_OBJECT_CODE(), " + named('I') + ", 'ORVUSER', 0, " + time,
                   first);
}
}  // namespace detail

inline std::string CatalogueScript(int objects) {
  std::string script;
  const int perSchema = objects / kCatalogueSchemas;
  const int tables = CatalogueTablesPerSchema(objects);
  const int indexes = perSchema * kIndexShare / kShareTotal;
  const int views = perSchema * kViewShare / kShareTotal;
  const int each = (perSchema - tables - indexes - views) / kCatalogueKinds;
  for (int s = 1; s <= kCatalogueSchemas; ++s) {
    std::string schema = "S";
    schema.append(std::to_string(s));
    Add(script, {"CREATE SCHEMA ", schema, ";\n"});
    if (CatalogueRowsOnly(objects)) {
      detail::AddObjectRows(script, schema, tables, indexes, views);
      continue;
    }
    for (int i = 1; i <= tables; ++i)
      Add(script, {"CREATE TABLE ", schema, ".", ObjectName('T', i),
                   " (ID INTEGER NOT NULL PRIMARY KEY, NAME CHAR(20));\n"});
    for (int i = 1; i <= indexes; ++i)
      Add(script, {"CREATE INDEX ", schema, ".", ObjectName('I', i), " ON ", ObjectName('T', 1 + (i - 1) % tables),
                   " (NAME);\n"});
    for (int i = 1; i <= views; ++i)
      Add(script, {"CREATE VIEW ", schema, ".", ObjectName('V', i), " AS SELECT ID FROM ",
                   ObjectName('T', 1 + (i - 1) % tables), ";\n"});
  }
  const std::string head = "S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, S.SCHEMA_NAME, NEXT_OBJECT_CODE(), ";
  for (int s = 1; s <= kCatalogueSchemas; ++s) {
    std::string schema;
    Add(schema, {"'S", std::to_string(s), "'"});
    std::string inSchema;
    Add(inSchema, {"RDBII_SYSTEM.RDBII_SCHEMA S, N WHERE S.SCHEMA_NAME = ", schema});
    std::string select;
    Add(select, {head, "'Q' || ", kSixDigitNumber, ", 'ORVUSER', 1, 1, 99999999, 1, 'N', 'N', 20, 0, ",
                 "'2026-01-05 09:00:00'"});
    detail::AddCatalogueRows(script, "RDBII_SEQUENCE", each, select, inSchema);
    for (int type = 1; type <= 2; ++type) {
      select.clear();
      Add(select, {head, type == 1 ? "'P'" : "'F'", " || ", kSixDigitNumber, ", 'ORVUSER', ",
                   std::to_string(type), ", 0, '2026-01-07 11:00:00'"});
      detail::AddCatalogueRows(script, "RDBII_PROC", each, select, inSchema);
    }
    std::string onTable;
    Add(onTable, {"RDBII_SYSTEM.RDBII_TABLE T, N WHERE T.SCHEMA_NAME = ", schema, " AND T.TABLE_NAME = '",
                  ObjectName('T', 1), "'"});
    select.clear();
    Add(select, {"T.DB_CODE, T.DB_NAME, T.SCHEMA_CODE, T.SCHEMA_NAME, NEXT_OBJECT_CODE(), 'G' || ", kSixDigitNumber,
                 ", 'ORVUSER', T.SCHEMA_CODE, T.SCHEMA_NAME, T.TABLE_CODE, T.TABLE_NAME, 'UPDATE', 'BEFORE', '', 'N', "
                 "'', '', 'ROW', 'NO', '2026-01-08 15:00:00'"});
    detail::AddCatalogueRows(script, "RDBII_TRIGGER", each, select, onTable);
  }
  return script;
}

// A private environment under `root` (settings, documents, home) and the
// data sources built there, all registered in one ODBC configuration that
// Use() hands to this process: unixODBC reads it once per process, so every
// data source is built before it is used.
class TStandinSources {
 public:
  explicit TStandinSources(const QString& root) : root_(root) {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "HOME"})
      qputenv(name, (root_ + "/" + name).toUtf8());
    QDir().mkpath(Odbc());
  }

  // Builds the data source `name` from `script`; prints and returns the
  // seconds it took. A failing set-up ends the benchmark.
  double Build(const std::string& name, const std::string& script, const char* setupProgram) {
    const QString scriptPath = root_ + "/" + QString::fromStdString(name) + ".sql";
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly)) Fail("cannot write " + scriptPath.toStdString());
    file.write(QByteArray::fromStdString(script));
    file.close();
    // The set-up writes a configuration of its own data source only.
    const QString own = root_ + "/odbc-" + QString::fromStdString(name);
    QElapsedTimer timer;
    timer.start();
    const int code = QProcess::execute(setupProgram, {own, QString::fromStdString(name),
                                                      root_ + "/" + QString::fromStdString(name), scriptPath,
                                                      QString(kStandinUser) + "/" + kStandinPassword});
    if (code != 0) Fail("symfoware-setup failed (" + std::to_string(code) + ")");
    const double seconds = static_cast<double>(timer.elapsed()) / 1000;
    Append(own + "/odbc.ini", Odbc() + "/odbc.ini");
    QFile::remove(Odbc() + "/odbcinst.ini");
    QFile::copy(own + "/odbcinst.ini", Odbc() + "/odbcinst.ini");
    return seconds;
  }

  void Use() const {
    qputenv("ODBCSYSINI", Odbc().toUtf8());
    qputenv("ODBCINI", (Odbc() + "/odbc.ini").toUtf8());
  }

 private:
  QString Odbc() const { return root_ + "/odbc"; }
  static void Append(const QString& from, const QString& to) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::Append)) Fail("cannot register the data source");
    out.write(in.readAll() + "\n");
  }
  [[noreturn]] static void Fail(const std::string& message) {
    std::fprintf(stderr, "bench: %s\n", message.c_str());
    std::exit(1);
  }
  QString root_;
};

// The statements a piece of work ran on the stand-in, as its journal keeps
// them, to be run again bare: on a session of the stand-in itself, each
// rewritten, bound and stepped through with every field of every row read.
// The journal keeps the latest statements only, so work is recorded in
// pieces of at most that many statements.
class TBareReplay {
 public:
  // Runs `work` and keeps the SELECTs it ran.
  void Record(const std::function<void()>& work) {
    symfoware::ClearStatementJournal();
    work();
    const std::vector<symfoware::TJournalEntry> entries = symfoware::StatementJournal();
    if (entries.size() >= symfoware::kJournalLimit) std::fprintf(stderr, "bench: the journal overflowed\n");
    for (const symfoware::TJournalEntry& entry : entries)
      if (entry.Error.empty() && QString::fromStdString(entry.Statement).trimmed().startsWith("SELECT", Qt::CaseInsensitive))
        statements_.push_back(entry);
  }
  size_t Size() const { return statements_.size(); }

  // Runs every statement kept; returns the characters read.
  size_t Run(platform::SqlSession& session) const {
    size_t characters = 0;
    for (const symfoware::TJournalEntry& entry : statements_) {
      QSqlQuery q(session.Database());
      q.setForwardOnly(true);
      if (!q.prepare(QString::fromStdString(session.Rewrite(entry.Statement)))) continue;
      for (const QVariant& value : entry.Values) q.addBindValue(value);
      if (!q.exec()) continue;
      const int fields = q.record().count();
      while (q.next())
        for (int field = 0; field < fields; ++field) characters += static_cast<size_t>(q.value(field).toString().size());
    }
    return characters;
  }

 private:
  std::vector<symfoware::TJournalEntry> statements_;
};

// The catalogue a benchmark builds: OBJECTS (its first argument, else
// `defaultObjects`) times the scale, built as `dataSource` and put to use;
// the set-up's time is printed. Returns the objects.
inline int BuildCatalogue(TStandinSources& sources, const char* dataSource, int argc, char** argv,
                          int defaultObjects, int scale, const char* setupProgram) {
  const int objects = (argc > 1 ? std::max(std::atoi(argv[1]), kSmallestCatalogue) : defaultObjects) * scale;
  const double seconds = sources.Build(dataSource, CatalogueScript(objects), setupProgram);
  std::printf("setup        %7d objects  built in %.1f s%s\n", objects, seconds,
              CatalogueRowsOnly(objects) ? " (tables, indexes and views as catalogue rows only)" : "");
  sources.Use();
  return objects;
}

inline std::unique_ptr<platform::SqlSession> OpenBareSession(const std::string& dataSource) {
  return symfoware::OpenStandinSession(dataSource, kStandinUser, kStandinPassword);
}

}  // namespace bench
