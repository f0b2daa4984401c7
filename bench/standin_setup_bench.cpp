// standin_setup_bench: the work the stand-in does around each statement,
// which must not grow with the catalogue.
//
//   standin_setup_bench [OBJECTS [STATEMENTS]] [--scale N]    (default 16000 and 10000)
//
// The object list's catalogue of OBJECTS objects set up through the
// stand-in by symfoware-setup, beside Debian's sqlite3 making the same
// tables, indexes and views in files attached alike; at most 100,000
// objects, the most the catalogue makes as SQLite objects (--scale 10 sets
// up 100,000). A set-up that large takes most of a minute a side, so it
// runs a fifth as often as the rest (once at the default five runs; the
// printed count says how often). Then a script of
// STATEMENTS INSERTs run through a stand-in session as a program runs it
// (rewritten, intercepted, executed, journalled): in one transaction, a
// fiftieth of them each committed on its own (AutoCommit: each commit
// waits for the disk; the syncs a commit are printed), and each after a
// comment line; beside
// the same statements run bare on the session's connection. Run at --scale
// 10 the cost per object and per statement is printed beside the normal
// run's; at the end, the seconds each side's runs took.
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_harness.h"
#include "bench/standin_bench.h"
#include "bench/sync_count.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/session/standin.h"

namespace {

constexpr int kDefaultObjects = 16000;
// Past this many objects a set-up takes tens of seconds; it runs a
// fifth as often as the rest, so that the benchmark keeps to two minutes
// a side on two cores.
constexpr int kLargeCatalogue = 20000;
constexpr int kLargeCatalogueRunShare = 5;
constexpr int kDefaultStatements = 10000;
constexpr char kScriptSource[] = "SCRIPT";
constexpr char kCatalogueSource[] = "CATALOGUE";
// The AutoCommit script runs this part of the statements.
constexpr int kCommittedShare = 50;
constexpr char kTableDdl[] = "CREATE TABLE B.ITEMS (ID INTEGER NOT NULL PRIMARY KEY, QTY INTEGER, NAME CHAR(20))";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "standin_setup_bench: %s\n", what.c_str());
  std::exit(1);
}

// The catalogue's SQLite part alone: its schemas' files attached and its
// tables, indexes and views made in them.
double RunSqliteCatalogue(const QString& root, const std::string& catalogue, int run) {
  const QString folder = root + "/anchor" + QString::number(run);
  QDir().mkpath(folder);
  std::string script;
  for (int s = 1; s <= bench::kCatalogueSchemas; ++s)
    bench::Add(script, {"ATTACH '", (folder + "/S" + QString::number(s)).toStdString(), "' AS S", std::to_string(s),
                        ";\n"});
  script += "BEGIN;\n";
  size_t at = 0;
  while (at < catalogue.size()) {
    const size_t end = catalogue.find('\n', at);
    const std::string line = catalogue.substr(at, end - at);
    if (line.starts_with("CREATE TABLE") || line.starts_with("CREATE INDEX") || line.starts_with("CREATE VIEW"))
      script += line + "\n";
    at = end == std::string::npos ? catalogue.size() : end + 1;
  }
  script += "COMMIT;\n";
  QProcess sqlite;
  sqlite.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  sqlite.start("sqlite3", {":memory:"});
  sqlite.write(QByteArray::fromStdString(script));
  sqlite.closeWriteChannel();
  sqlite.waitForFinished(-1);
  if (sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0) Fail("sqlite3 failed");
  const double seconds = static_cast<double>(timer.elapsed()) / 1000;
  QDir(folder).removeRecursively();
  return seconds;
}

enum class TScriptKind { OneTransaction, AutoCommit, Commented };

std::string InsertText(int i, TScriptKind kind) {
  std::string text = kind == TScriptKind::Commented ? "-- row " + std::to_string(i) + "\n" : "";
  bench::Add(text, {"INSERT INTO B.ITEMS (ID, QTY, NAME) VALUES (", std::to_string(i), ", ", std::to_string(i % 1000),
                    ", 'item ", std::to_string(i), "')"});
  return text;
}

// A statement as a program's ExecSQL runs it on the stand-in: rewritten,
// offered to the catalogue, run without reading rows, reported.
void RunAsProgram(platform::SqlSession& session, const std::string& sql) {
  const std::string text = session.Rewrite(sql);
  std::vector<QVariant> values;
  if (!session.InterceptWritten(sql, values) && !session.Intercept(text)) {
    QSqlQuery q(session.Database());
    q.setForwardOnly(true);
    QSqlQuery* ran = &q;
    const std::optional<bool> kept = session.ExecKept(ran, text);
    const bool ok = kept ? *kept : session.ExecUnbound(q, text);
    session.Executed(sql, {}, *ran);
    if (!ok) Fail(session.ErrorText(*ran) + "\n" + sql);
    ran->finish();
  }
  session.StatementDone();
}

void RunBare(platform::SqlSession& session, const std::string& sql) {
  QSqlQuery q(session.Database());
  if (!q.exec(QString::fromStdString(sql))) Fail(platform::SqlErrorText(q.lastError()) + "\n" + sql);
}

int CommittedStatements(int statements) { return std::max(statements / kCommittedShare, 1); }

// The script's seconds on a new table, through `run` for each statement
// (with AutoCommit, for the part of them committed each); the syncs of
// the disk it made meanwhile into `synced`.
double RunScript(platform::SqlSession& session, int statements, TScriptKind kind,
                 void (*run)(platform::SqlSession&, const std::string&), long long& synced) {
  RunAsProgram(session, "DROP TABLE B.ITEMS");
  RunAsProgram(session, kTableDdl);
  const bool oneTransaction = kind != TScriptKind::AutoCommit;
  if (!oneTransaction) statements = CommittedStatements(statements);
  const long long before = bench::Syncs();
  const double seconds = bench::Seconds([&] {
    if (oneTransaction && !session.Database().transaction()) Fail("no transaction");
    for (int i = 1; i <= statements; ++i) run(session, InsertText(i, kind));
    if (oneTransaction) {
      session.Committing();
      if (!session.Database().commit()) Fail("commit failed");
    }
  });
  synced = bench::Syncs() - before;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TOptions options = bench::ParseOptions(argc, argv);
  QCoreApplication app(argc, argv);
  // Past the largest physical catalogue sqlite3 would have nothing to make.
  const long long asked =
      static_cast<long long>(argc > 1 ? std::max(std::atoi(argv[1]), bench::kSmallestCatalogue) : kDefaultObjects) *
      options.Scale;
  const int objects = static_cast<int>(std::min<long long>(asked, bench::kLargestPhysicalCatalogue));
  const int statements = (argc > 2 ? std::max(std::atoi(argv[2]), 1) : kDefaultStatements) * options.Scale;
  QTemporaryDir work;
  bench::TStandinSources sources(work.path());
  const std::string catalogue = bench::CatalogueScript(objects);
  int built = 0;
  bench::TOptions setupOptions = options;
  if (objects > kLargeCatalogue) setupOptions = bench::LessOften(options, kLargeCatalogueRunShare);
  std::printf("catalogue    %d objects\n", objects);
  bench::TSideTimes times;
  times.Add(bench::Compare(
      setupOptions, "the object list's catalogue set up",
      {"symfoware-setup", [&] {
         return sources.Build(kCatalogueSource + std::to_string(built++), catalogue, SYMFOWARE_SETUP);
       }, static_cast<double>(objects)},
      {"sqlite3, tables, indexes, views", [&] { return RunSqliteCatalogue(work.path(), catalogue, built); },
       static_cast<double>(objects)},
      "object"));
  sources.Build(kScriptSource, "CREATE SCHEMA B;\n" + std::string(kTableDdl) + ";\n", SYMFOWARE_SETUP);
  sources.Use();
  auto session = bench::OpenBareSession(kScriptSource);
  const struct {
    const char* label;
    TScriptKind kind;
  } kScripts[] = {{"INSERT script in one transaction", TScriptKind::OneTransaction},
                  {"INSERT script with AutoCommit", TScriptKind::AutoCommit},
                  {"INSERT script, a comment before each", TScriptKind::Commented}};
  for (const auto& script : kScripts) {
    const bool autoCommit = script.kind == TScriptKind::AutoCommit;
    const int count = autoCommit ? CommittedStatements(statements) : statements;
    long long synced = 0;
    times.Add(bench::Compare(
        options, script.label,
        {"the stand-in", [&] { return RunScript(*session, statements, script.kind, RunAsProgram, synced); },
         static_cast<double>(count)},
        {"bare on its connection",
         [&] {
           long long bare = 0;
           return RunScript(*session, statements, script.kind, RunBare, bare);
         },
         static_cast<double>(count)},
        autoCommit ? "commit" : "statement"));
    if (autoCommit) bench::PrintSyncs(synced, count);
  }
  times.Print("the stand-in");
  return 0;
}
