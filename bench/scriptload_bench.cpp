// scriptload_bench: a generated data file of INSERTs loaded through the
// script runner window, beside Debian's sqlite3 command-line program
// reading the same file into the same SQLite file.
//
//   scriptload_bench [STATEMENTS [COMMITTED]] [--scale N]
//       (default 10000 and STATEMENTS / 50; --scale 10 loads 100,000 and 2,000)
//
// The file is what a dump of a table's data looks like (mixed_inserts.h):
// one INSERT a row naming its columns, integers, a new decimal each row,
// text with quotes and semicolons, national, DATE and TIMESTAMP literals
// and NULLs in four columns by turns, each statement ended by a separator
// line; sqlite3 reads the same with its own literals. Ours: the file
// dropped on a new script runner window and run on the connection, with
// AutoCommit off (committed at the end) and on (each statement committed;
// COMMITTED statements of the file, since each commit waits for the disk).
// The anchor: sqlite3 with the schema's file attached, the file read in one
// transaction, or each statement in its own, with its default durability.
// Prints the share of statements a kept shape served and the syncs of the
// disk ours made a commit.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/ovoptions.h"
#include "bench/mixed_inserts.h"
#include "bench/sql_window_run.h"
#include "bench/sync_count.h"
#include "platform/dialogs.h"
#include "sqlwork/fexecscr.h"
#include "ui/ovstdctl.h"

using namespace bench_grid;

namespace {

constexpr int kDefaultStatements = 10000;
// The AutoCommit runs load this part of the statements by default: each
// commit waits for the disk, and a run of them measures a commit's cost.
constexpr int kCommittedShare = 50;
constexpr char kSeparator[] = ";";
// What the runner's closing box adds when a statement failed.
constexpr char kRunFailed[] = "エラーが発生しました";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "scriptload_bench: %s\n", what.c_str());
  std::exit(1);
}

double RunSqlite(const std::string& file, const QString& script, bool autoCommit) {
  QStringList arguments{"-cmd", QString::fromStdString("ATTACH '" + file + "' AS " + kSchema)};
  if (!autoCommit) arguments << "-cmd" << "BEGIN";
  arguments << "-cmd" << ".read " + script << ":memory:";
  arguments << (autoCommit ? "SELECT 1" : "COMMIT");
  QProcess anchor;
  anchor.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  anchor.start("sqlite3", arguments);
  anchor.waitForFinished(-1);
  if (anchor.exitStatus() != QProcess::NormalExit || anchor.exitCode() != 0)
    Fail("sqlite3 failed: " + anchor.readAllStandardError().toStdString());
  return static_cast<double>(timer.elapsed()) / 1000;
}

// The file run by a new runner window; the run committed. Seconds, and
// the syncs counted meanwhile into `synced`.
double RunRunner(TfrmObject& connection, const std::string& script, long long& synced) {
  auto* form = new TfrmExecScript(connection);
  form->txtSeparator->setText(kSeparator);
  form->WMDropFiles({script});
  QApplication::processEvents();
  platform::ScopedScriptedDialogs dialogs;
  // The file stays in the list after its clean run; a failure stops it.
  dialogs->QueueMessage(IDYES, {false, true});
  dialogs->QueueMessage(IDOK);
  const long long before = bench::Syncs();
  QElapsedTimer timer;
  timer.start();
  form->actExecExecute();
  connection.ExecSQL("COMMIT");
  QApplication::processEvents();
  const double seconds = static_cast<double>(timer.elapsed()) / 1000;
  synced = bench::Syncs() - before;
  if (dialogs->unanswered > 0 || dialogs->messages.size() != 2) Fail("the run showed other boxes than its two");
  if (dialogs->messages.back().text.find(kRunFailed) != std::string::npos)
    Fail("the run failed: " + dialogs->messages.back().text);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TOptions options = bench::ParseOptions(argc, argv);
  QApplication app(argc, argv);
  QTemporaryDir root;
  UseProgramFolders(root.path());
  // The runner lists the home folder; one that does not exist left it the
  // working folder, whose listing at the window's start fell in the run.
  if (!QDir().mkpath(QDir::homePath())) Fail("cannot make " + QDir::homePath().toStdString());
  const int statements = (argc > 1 ? std::max(std::atoi(argv[1]), 1) : kDefaultStatements) * options.Scale;
  const std::string file = MakeItemsTable(root.path(), 0);
  const int committed =
      std::max((argc > 2 ? std::atoi(argv[2]) * options.Scale : statements / kCommittedShare), 1);
  // The file for the server or for sqlite3, of the statements AutoCommit
  // runs or of all.
  const auto scriptOf = [&](bool autoCommit, bool dated) {
    return root.path() + (autoCommit ? "/committed" : "/data") + (dated ? ".sql" : "-sqlite.sql");
  };
  for (const bool autoCommit : {false, true})
    for (const bool dated : {true, false}) {
      QFile out(scriptOf(autoCommit, dated));
      const std::string text = MixedInserts(autoCommit ? committed : statements, dated, kSeparator);
      if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) < 0)
        Fail("cannot write " + out.fileName().toStdString());
    }
  TfrmMain main;
  TfrmObject* connection = ShowMainWindow(main, root.path());
  // Each run loads the same rows into the emptied table.
  const auto empty = [&] {
    connection->ExecSQL("DELETE FROM B.ITEMS");
    connection->ExecSQL("COMMIT");
  };
  for (const bool autoCommit : {false, true}) {
    AppOption.AutoCommit = autoCommit;
    const int count = autoCommit ? committed : statements;
    long long synced = 0;
    symfoware::TKeptRunCounts counted;
    const std::string label = std::string("a data file of INSERTs through the script runner, AutoCommit ") +
                              (autoCommit ? "on" : "off");
    bench::Compare(
        options, label,
        {"script runner",
         [&] {
           empty();
           counted = symfoware::KeptRunCounts();
           return RunRunner(*connection, scriptOf(autoCommit, true).toStdString(), synced);
         },
         static_cast<double>(count)},
        {"sqlite3",
         [&] {
           empty();
           return RunSqlite(file, scriptOf(autoCommit, false), autoCommit);
         },
         static_cast<double>(count)},
        "statement", "<= 2");
    // The runner's last run: its commits are its statements with AutoCommit, one otherwise.
    const double share = KeptShare(counted);
    const int commits = autoCommit ? count : 1;
    std::printf("    kept shapes  %8.1f %% of the statements served by a kept shape\n", share * 100);
    bench::PrintSyncs(synced, commits);
  }
  return 0;
}
