// rebuild_bench: how a table rebuild's way back shows the table's rows are
// the copy's before it drops anything.
//
//   rebuild_bench [ROWS] [--scale N]        (default 1,000,000)
//
// Builds a stand-in data source with a table of ROWS rows and its copy,
// and runs the one statement that compares them (every row tagged, grouped
// by its values, the groups that do not cancel summed), in turns with the
// anchor: one plain read of the table and of the copy, every field of every
// row; then that comparison inside a transaction that first holds both
// tables against other writers, as the way back makes it, beside the
// comparison alone; then the copy of the rows a first stage makes, held
// and marked in the data source, beside the copy alone; then the way back
// itself (the table dropped and made again, its rows back from the copy,
// the copy dropped) held to its last step, the marks read under the hold
// and each step undone alone should it fail, beside the same steps bare in
// one transaction. Both sides run bare on a session of the stand-in.
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_harness.h"
#include "bench/standin_bench.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/core/rebuildguard.h"
#include "platform/sqlmarkers.h"

namespace {

constexpr int kDefaultRows = 1000000;
constexpr int kSmallestTable = 10;
const char kSource[] = "ORVREBUILD";
const char kTable[] = "S.T";
const char kCopy[] = "S.T_0101000000";
const char kSchema[] = "S";
const char kTableName[] = "T";
const char kCopyName[] = "T_0101000000";
const char kSeparator[] = ";";
const char kTableShape[] = "(ID INTEGER NOT NULL PRIMARY KEY, NAME CHAR(20), PRICE DECIMAL(9,2), MADE DATE)";
const char kStepSavepoint[] = "BENCH_WAYBACK_STEP";
const std::vector<std::string> kColumns{"ID", "NAME", "PRICE", "MADE"};
constexpr char kGoal[] = "<= 1 read of table and copy";
constexpr char kHeldGoal[] = "~ the judgement alone";
constexpr char kMarkedGoal[] = "~ the copy alone";
constexpr char kWayBackGoal[] = "~ the bare steps";

std::string Script() {
  return std::string("CREATE SCHEMA S;\n") + "CREATE TABLE " + kTable + " " + kTableShape + ";\n" +
         "CREATE TABLE S.T_0101000000 (ID INTEGER NOT NULL, NAME CHAR(20), PRICE DECIMAL(9,2), MADE DATE);\n";
}

[[noreturn]] void Fail(const QSqlQuery& q) {
  std::fprintf(stderr, "rebuild_bench: %s\n", q.lastError().text().toStdString().c_str());
  std::exit(1);
}

// The program's hold of a table, which the stand-in runs itself.
void Hold(platform::SqlSession& session, const char* table) {
  try {
    if (session.Intercept(session.Rewrite(HoldTableStatement(table)))) return;
    std::fprintf(stderr, "rebuild_bench: the hold of %s went to SQLite\n", table);
  } catch (const platform::SqlError& e) {
    std::fprintf(stderr, "rebuild_bench: %s\n", e.what());
  }
  std::exit(1);
}

// The rows of both tables, straight into SQLite.
void Fill(platform::SqlSession& session, int rows) {
  for (const char* table : {kTable, kCopy}) {
    QSqlQuery q(session.Database());
    if (!q.exec(QString("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) INSERT INTO %2 "
                        "SELECT I, printf('N%08d', I), I * 0.25, '2024-01-01' FROM N")
                    .arg(rows)
                    .arg(table)))
      Fail(q);
  }
}

// Runs `sql` as the program sends it, its markers bound to `values` in
// order, with the stand-in's own upkeep around it; reads its rows.
void RunAsProgram(platform::SqlSession& session, const std::string& sql, const std::vector<QVariant>& values = {}) {
  const std::string text = platform::ConvertMarkers(sql).text;
  const std::string rewritten = session.Rewrite(text);
  std::vector<QVariant> bound = values;
  if (session.InterceptWritten(text, bound) || session.Intercept(rewritten)) return;
  QSqlQuery q(session.Database());
  q.setForwardOnly(true);
  if (!q.prepare(QString::fromStdString(rewritten))) Fail(q);
  for (const QVariant& value : values) q.addBindValue(value);
  if (!q.exec()) Fail(q);
  while (q.next()) {
  }
  session.Executed(sql, values, q);
}

// Runs `sql` as the program sends it and reads every field of every row;
// returns the fields read.
size_t ReadAll(platform::SqlSession& session, const std::string& sql) {
  QSqlQuery q(session.Database());
  q.setForwardOnly(true);
  if (!q.exec(QString::fromStdString(session.Rewrite(sql)))) Fail(q);
  size_t fields = 0;
  const int count = q.record().count();
  while (q.next())
    for (int field = 0; field < count; ++field) fields += q.value(field).isNull() ? 0 : 1;
  return fields;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bench::TOptions options = bench::ParseOptions(argc, argv);
  QCoreApplication app(argc, argv);
  const int rows = (argc > 1 ? std::max(std::atoi(argv[1]), kSmallestTable) : kDefaultRows) * options.Scale;
  QTemporaryDir work;
  bench::TStandinSources sources(work.path());
  const double seconds = sources.Build(kSource, Script(), SYMFOWARE_SETUP);
  sources.Use();
  const std::unique_ptr<platform::SqlSession> session = bench::OpenBareSession(kSource);
  Fill(*session, rows);
  std::printf("setup        %7d rows a table  built in %.1f s\n", rows, seconds);
  std::string list;
  for (const std::string& column : kColumns) list += (list.empty() ? "" : ", ") + column;
  size_t differing = 0;
  const auto units = static_cast<double>(rows);
  bench::Compare(options, "compare the table with its copy",
                 {"row comparison",
                  [&] {
                    return bench::Seconds(
                        [&] { differing = ReadAll(*session, RowDifferenceSql(kTable, kCopy, kColumns)); });
                  },
                  units},
                 {"plain read of both",
                  [&] {
                    return bench::Seconds([&] {
                      ReadAll(*session, "SELECT " + list + " FROM " + kTable);
                      ReadAll(*session, "SELECT " + list + " FROM " + kCopy);
                    });
                  },
                  units},
                 "row", kGoal);
  std::printf("    %zu sums read (none: the same rows)\n", differing);
  // The way back judges inside the transaction that holds the table and
  // the copy: what the hold adds to that judgement.
  const auto judge = [&](bool held) {
    return bench::Seconds([&] {
      QSqlQuery q(session->Database());
      if (!q.exec(QStringLiteral("BEGIN"))) Fail(q);
      if (held)
        for (const char* table : {kTable, kCopy}) Hold(*session, table);
      differing = ReadAll(*session, RowDifferenceSql(kTable, kCopy, kColumns));
      if (!q.exec(QStringLiteral("ROLLBACK"))) Fail(q);
    });
  };
  bench::Compare(options, "the judgement held against other writers",
                 {"held judgement", [&] { return judge(true); }, units},
                 {"judgement alone", [&] { return judge(false); }, units}, "row", kHeldGoal);
  // The first stage of a rebuild holds the table from its start and marks
  // its copy in the data source before it commits: what both add to the
  // copy of the rows that stage makes.
  const std::string copyRows = "INSERT INTO " + std::string(kCopy) + " SELECT * FROM " + kTable;
  const std::string mark = RebuildMarkStatement("S", "T_0101000000", RebuildMarkText("S", "T", "ADMIN", "stage 1"));
  const auto firstStage = [&](bool marked) {
    return bench::Seconds([&] {
      QSqlQuery q(session->Database());
      if (!q.exec(QStringLiteral("BEGIN"))) Fail(q);
      if (marked) Hold(*session, kTable);
      if (!q.exec(QString::fromStdString(session->Rewrite(copyRows)))) Fail(q);
      // The stand-in runs a comment itself, as it does for the program.
      if (marked && !session->Intercept(mark) && !q.exec(QString::fromStdString(session->Rewrite(mark)))) Fail(q);
      if (!q.exec(QStringLiteral("ROLLBACK"))) Fail(q);
    });
  };
  bench::Compare(options, "the first stage's hold and mark",
                 {"copy held and marked", [&] { return firstStage(true); }, units},
                 {"copy alone", [&] { return firstStage(false); }, units}, "row", kMarkedGoal);
  // The way back holds the table and the copy from its judgement to the
  // copy's drop, reads the marks under that hold and undoes a failed step
  // alone: what all that adds to the steps themselves. Rolled back, so
  // every run starts from the same table.
  std::vector<std::string> steps;
  BuildTableDropDDL(kSchema, kTableName, true, kSeparator, steps);
  steps.resize(1);
  steps.push_back("CREATE TABLE " + std::string(kTable) + " " + kTableShape);
  steps.push_back(RowsBackStatement(kSchema, kTableName, kCopyName, kColumns, kSeparator).front());
  steps.push_back("DROP TABLE " + std::string(kCopy));
  const auto wayBack = [&](bool held) {
    return bench::Seconds([&] {
      QSqlQuery q(session->Database());
      if (!q.exec(QStringLiteral("BEGIN"))) Fail(q);
      if (held) {
        for (const char* table : {kTable, kCopy}) RunAsProgram(*session, HoldTableStatement(table));
        RunAsProgram(*session, RebuildMarksSql(), {QString::fromLatin1(kSchema)});
      }
      for (const std::string& step : steps) {
        if (held) RunAsProgram(*session, std::string("SAVEPOINT ") + kStepSavepoint);
        RunAsProgram(*session, step);
        if (held) RunAsProgram(*session, std::string("RELEASE SAVEPOINT ") + kStepSavepoint);
      }
      if (!q.exec(QStringLiteral("ROLLBACK"))) Fail(q);
    });
  };
  bench::Compare(options, "the way back's hold and marks",
                 {"way back held to its end", [&] { return wayBack(true); }, units},
                 {"bare steps", [&] { return wayBack(false); }, units}, "row", kWayBackGoal);
  return 0;
}
