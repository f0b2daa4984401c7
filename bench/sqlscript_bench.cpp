// sqlscript_bench: scripts of many small statements run from the SQL
// window, beside Debian's sqlite3 command-line program running the same
// script file on the same SQLite file.
//
//   sqlscript_bench [STATEMENTS [SELECTS]] [--scale N]    (default 10000, STATEMENTS / 5)
//   BENCH_SCRIPTS=TEXT    only the scripts whose names hold TEXT
//   BENCH_REFUSALS=KIND   only refusals of one kind: missing (a table that is
//                         not there), long (a value too long), syntax
//
// Scripts on bench/grid_table.h's table: one SELECT then INSERTs; INSERTs
// of values of every kind (mixed_inserts.h; sqlite3 reads them with its own
// literals), also a fiftieth as many with AutoCommit on, each committed,
// beside sqlite3 committing each at its default durability; UPDATEs and
// DELETEs of other values, of integers and strings and of decimals,
// INSERTs of negative decimals wider than a double into an integer column,
// INSERTs each laid out otherwise, INSERTs each of a column list of its own, and
// 30 tables for each 1,000 statements made, each given a row with a
// decimal and an index, then all dropped, in one transaction; and SELECTS one-row SELECTs,
// by the integer key and by a decimal one (the price each row has alone),
// and by the key with COALESCE of a column and NULL.
// Also statements the stand-in refuses (a table that is not there, a value
// too long for its column, a fault of syntax, by turns) beside as many
// INSERTs it takes, each through the program's query in a transaction
// that writes nothing before them: what a script of refusals costs.
// Ours: the script in a new SQL window, run by its execute command with
// AutoCommit off (but where said), the first box's "no further boxes"
// ticked as a user would, and committed at the end. The anchor: sqlite3
// with the schema's file attached under the schema's name, the script read
// inside one transaction and committed. Between them, the same statements
// run bare through the program's query: the driver's share.
// The window and sqlite3 run in turns; prints the medians, our ratio and
// our growth of resident memory per shown result. At ten times the size
// the script of tables made, the UPDATEs and DELETEs, the INSERTs of
// negative decimals and laid out otherwise and the one-row SELECTs take
// most of a minute a run a side, so they run a fifth as often as the rest
// (once at the default five runs; the printed count says how often); the
// first INSERTs, the mixed ones, the committed ones, those of a shape of
// their own and the refusals run as often as asked. At the end, the
// seconds each side's runs took.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ovoptions.h"
#include "bench/mixed_inserts.h"
#include "bench/sql_window_run.h"
#include "bench/sync_count.h"
#include "platform/dialogs.h"
#include "ui/ovpages.h"
#include "ui/ovstdctl.h"

using namespace bench_grid;

namespace {

constexpr int kDefaultStatements = 10000;
constexpr int kSelectShare = 5;  // the SELECT script has this part of the statements
constexpr int kTableRows = 1000;
constexpr int kFirstNewId = kTableRows + 1;
constexpr double kMemoryGoalKb = 64;
constexpr char kSeparator[] = ";";
constexpr int kDecimalBase = 10;
constexpr int kDaysInJanuary = 31;
// Digits after a decimal's that make it wider than a double holds.
constexpr char kWideTail[] = "00000000000001";
// The digits a negative wide number's first digit after its point is one
// of, from 1: it rounds to zero or to -1 by turns.
constexpr int kNonZeroDigits = kDecimalBase - 1;
// The mixed INSERTs run with AutoCommit are this part of the others: each
// commit waits for the disk, and a run of them measures a commit's cost.
constexpr int kCommittedShare = 50;
// The DDL script makes this many tables for each thousand of the others
// (300, and 3,000 at ten times); each is made, given a row and an index,
// and dropped after all are made, all in one transaction. SQLite reads its
// whole schema table for each CREATE TABLE and CREATE INDEX (to load what
// it made) and each DROP (to delete its rows), so a statement costs each
// side more in proportion to the tables alive, about as many instructions
// more on both: more would keep a side past its two minutes at ten times.
constexpr int kMadeTablesPerThousand = 30;
constexpr int kThousand = 1000;
constexpr int kStepsOfMadeTable = 4;
// The scripts that take most of the time at ten times run this much less
// often, so that the benchmark keeps to two minutes a side on two cores.
constexpr int kLongScriptRunShare = 5;
// The kinds of refusal the refusal script takes by turns, and a value longer
// than the table's NAME column takes.
constexpr int kRefusalKinds = 3;
constexpr const char* kRefusalKindNames[kRefusalKinds] = {"missing", "long", "syntax"};
constexpr size_t kTooLong = 300;

// A decimal of two places, other for each `i`.
std::string Price(int i) {
  char price[32];
  std::snprintf(price, sizeof price, "%d.%02d", i % kPriceCents / 100, i % 100);
  return price;
}

int MadeTables(int statements) { return statements / kThousand * kMadeTablesPerThousand; }

// Statement `i` of the DDL script of `tables` tables: each made, given a
// row with a decimal and an index in turn, then each dropped; `anchor`
// writes the index as sqlite3 reads it.
std::string MadeTableLine(int tables, int i, bool anchor) {
  constexpr int kMadeSteps = kStepsOfMadeTable - 1;
  if (i >= tables * kMadeSteps) return "DROP TABLE B.MADE" + std::to_string(i - tables * kMadeSteps);
  const std::string name = "MADE" + std::to_string(i / kMadeSteps);
  switch (i % kMadeSteps) {
    case 0:
      return "CREATE TABLE B." + name + " (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10), C DECIMAL(9, 2))";
    case 1:
      return "INSERT INTO B." + name + " (A, B, C) VALUES (" + std::to_string(i) + ", 'made', " + Price(i) + ")";
    default:
      return anchor ? "CREATE INDEX B." + name + "_B ON " + name + " (B)"
                    : "CREATE INDEX B." + name + "." + name + "_B KEY(B)";
  }
}

// The columns an INSERT of a shape of its own names, in an order of its
// own, with a value of each for row `i` (`anchor`: as sqlite3 reads it).
struct TOwnShapeColumn {
  const char* name;
  std::string (*value)(int i, bool anchor);
};
const TOwnShapeColumn kOwnShapeColumns[] = {
    {"ID", [](int i, bool) { return std::to_string(kFirstNewId + i); }},
    {"QTY", [](int i, bool) { return std::to_string(i % kTableRows); }},
    {"PRICE", [](int i, bool) { return Price(i); }},
    {"RATE", [](int i, bool) { return Price(i + 1); }},
    {"CODE", [](int i, bool) { return "'c" + std::to_string(i % kTableRows) + "'"; }},
    {"NAME", [](int i, bool) { return "'own " + std::to_string(i) + "'"; }},
    {"JNAME", [](int i, bool) { return "'j " + std::to_string(i) + "'"; }},
    {"NOTE", [](int i, bool) { return "'n " + std::to_string(i) + "'"; }},
    {"DAY", [](int i, bool anchor) {
       const int day = i % kDaysInJanuary + 1;
       return std::string(anchor ? "" : "DATE ") + "'2024-01-" + (day < kDecimalBase ? "0" : "") +
              std::to_string(day) + "'";
     }},
};

// Statement `i` of the script of a shape each: the columns in the `i`th
// order of all of them (its digits in the factorial base): another order
// for each statement up to the factorial of the columns.
std::string OwnShapeLine(int i, bool anchor) {
  std::vector<const TOwnShapeColumn*> left;
  for (const TOwnShapeColumn& column : kOwnShapeColumns) left.push_back(&column);
  std::string columns, values;
  for (int order = i; !left.empty();) {
    const auto at = static_cast<size_t>(order) % left.size();
    order /= static_cast<int>(left.size());
    const std::string comma = columns.empty() ? "" : ", ";
    columns += comma + left[at]->name;
    values += comma + left[at]->value(i, anchor);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return "INSERT INTO B.ITEMS (" + columns + ") VALUES (" + values + ")";
}

// Whether the script named `name` runs: BENCH_SCRIPTS, when set, is part
// of the names of those that do.
bool Wanted(const char* name) {
  const char* only = std::getenv("BENCH_SCRIPTS");
  return !only || std::string_view(name).find(only) != std::string_view::npos;
}

// The one kind of refusal BENCH_REFUSALS names; none when unset (each in turn).
std::optional<int> OnlyRefusal() {
  const char* only = std::getenv("BENCH_REFUSALS");
  if (!only) return std::nullopt;
  for (int kind = 0; kind < kRefusalKinds; ++kind)
    if (std::string_view(only) == kRefusalKindNames[kind]) return kind;
  std::fprintf(stderr, "sqlscript_bench: BENCH_REFUSALS is one of missing, long, syntax\n");
  std::exit(2);
}

// Statements each followed by a separator line, which both programs take.
std::string InsertScript(int statements) {
  std::string script = "SELECT ID, NAME FROM B.ITEMS WHERE ID = 1\n;\n";
  for (int i = 1; i < statements; ++i) {
    const std::string id = std::to_string(kFirstNewId + i);
    script += "INSERT INTO B.ITEMS (ID, QTY, NAME) VALUES (" + id + ", " + std::to_string(i % 1000) + ", 'new " + id +
              "')\n;\n";
  }
  return script;
}

// The statements `line` writes for 0 .. statements - 1, each followed by
// a separator line.
std::string LineScript(int statements, const std::function<std::string(int)>& line) {
  std::string script;
  for (int i = 0; i < statements; ++i) script += line(i) + "\n" + kSeparator + "\n";
  return script;
}

std::string SelectScript(int statements) {
  return LineScript(statements, [](int i) {
    return "SELECT ID, NAME FROM B.ITEMS WHERE ID = " + std::to_string(i % kTableRows + 1);
  });
}

// The same rows by their prices, which the table's rows have one each.
std::string DecimalKeyScript(int statements) {
  return LineScript(statements, [](int i) {
    return "SELECT ID, NAME FROM B.ITEMS WHERE PRICE = " + Price(i % kTableRows + 1);
  });
}

// The same rows with a NULL among the values of functions typed by them.
std::string CoalesceScript(int statements) {
  return LineScript(statements, [](int i) {
    return "SELECT ID, COALESCE(NOTE, NULL) AS NOTE, COALESCE(NULL, DAY) AS DAY FROM B.ITEMS WHERE ID = " +
           std::to_string(i % kTableRows + 1);
  });
}

// The shares of the statements run since `before` a kept shape served and
// that ran on a statement prepared once for their shape.
void PrintKeptShares(const symfoware::TKeptRunCounts& before) {
  std::printf("    kept shapes  %8.1f %% of the statements served by a kept shape, %.1f %% run on a statement "
              "prepared once for their shape\n",
              KeptShare(before) * 100, PreparedShare(before) * 100);
}

std::string WriteScript(const QString& root, const char* name, const std::string& script) {
  const QString path = root + "/" + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(script.data(), static_cast<qint64>(script.size())) < 0) {
    std::fprintf(stderr, "sqlscript_bench: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  return path.toStdString();
}

// The script read by sqlite3 in one transaction, or with `autoCommit` each
// statement committed on its own at its default durability.
double RunSqlite(const std::string& file, const std::string& script, bool autoCommit = false) {
  QProcess anchor;
  anchor.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  QStringList arguments{"-cmd", QString::fromStdString("ATTACH '" + file + "' AS " + kSchema)};
  if (!autoCommit) arguments << "-cmd" << "BEGIN";
  arguments << "-cmd" << QString::fromStdString(".read " + script) << ":memory:" << (autoCommit ? "SELECT 1" : "COMMIT");
  anchor.start("sqlite3", arguments);
  anchor.waitForFinished(-1);
  if (anchor.exitStatus() != QProcess::NormalExit || anchor.exitCode() != 0) {
    std::fprintf(stderr, "sqlscript_bench: sqlite3 failed: %s\n", anchor.readAllStandardError().constData());
    std::exit(1);
  }
  return static_cast<double>(timer.elapsed());
}

// The statements alone through the program's query on the window's
// connection, rows fetched and the run committed: what the driver costs
// without the window.
double RunBare(TfrmObject& connection, const std::string& script) {
  TovSQLConnection& sql = connection.Module().Connection;
  QElapsedTimer timer;
  timer.start();
  if (!sql.InTransaction()) sql.BeginTrans();
  size_t from = 0;
  const std::string separator = std::string("\n") + kSeparator + "\n";
  std::vector<platform::SqlTextValue> row;
  for (size_t at; (at = script.find(separator, from)) != std::string::npos; from = at + separator.size()) {
    const std::string statement = script.substr(from, at - from);
    TovSQLQuery query(&sql);
    query.SetSQL(statement);
    if (statement.rfind("SELECT", 0) == 0) {
      query.OpenCursor();
      while (query.FetchRow(row)) {
      }
    } else {
      query.ExecSQL();
    }
  }
  sql.CommitTrans();
  return static_cast<double>(timer.elapsed());
}

// Each of `statements` statements `line` writes through the program's
// query in one transaction, committed: the seconds, and how many were
// refused into `refused`.
double RunEach(TfrmObject& connection, int statements, const std::function<std::string(int)>& line, int& refused) {
  TovSQLConnection& sql = connection.Module().Connection;
  refused = 0;
  QElapsedTimer timer;
  timer.start();
  if (!sql.InTransaction()) sql.BeginTrans();
  for (int i = 0; i < statements; ++i) {
    TovSQLQuery query(&sql);
    query.SetSQL(line(i));
    try {
      query.ExecSQL();
    } catch (const EDatabaseError&) {
      ++refused;
    }
  }
  sql.CommitTrans();
  return static_cast<double>(timer.elapsed()) / 1000;
}

struct TOurRun {
  double Ms = 0;
  double GrownBytes = 0;
  int Pages = 0;
};

// The script typed into a new SQL window and run; the run committed.
TOurRun RunWindow(TfrmObject& connection, const std::string& script) {
  TfrmSQL* form = NewSqlWindow(connection, script);
  form->txtSeparater->setText(kSeparator);
  platform::ScopedScriptedDialogs dialogs;
  dialogs->QueueMessage(IDOK, {true});
  TOurRun run;
  const long before = ResidentBytes();
  QElapsedTimer timer;
  timer.start();
  form->actExecExecute(nullptr);
  connection.ExecSQL("COMMIT");
  QApplication::processEvents();
  run.Ms = static_cast<double>(timer.elapsed());
  run.GrownBytes = static_cast<double>(ResidentBytes() - before);
  run.Pages = form->pagData->count();
  if (dialogs->unanswered > 0 || dialogs->messages.size() > 1) {
    std::fprintf(stderr, "sqlscript_bench: the run showed %zu boxes\n", dialogs->messages.size());
    std::exit(1);
  }
  CloseSqlWindow(form);
  return run;
}

// The window and sqlite3 in turns, each run after `prepare`.
bench::TComparison CompareScript(const bench::TOptions& options, const char* name, int statements, double bareMs,
                                 const std::function<void()>& prepare, const std::function<double()>& anchor,
                                 const std::function<TOurRun()>& window) {
  std::printf("%s: %d statements\n", name, statements);
  TOurRun largest;
  const bench::TComparison result = bench::Compare(
      options, name,
      {"SQL window",
       [&] {
         prepare();
         const TOurRun ours = window();
         if (ours.GrownBytes >= largest.GrownBytes) largest = ours;
         return ours.Ms / 1000;
       },
       static_cast<double>(statements)},
      {"sqlite3",
       [&] {
         prepare();
         return anchor() / 1000;
       },
       static_cast<double>(statements)},
      "statement", "<= 2");
  std::printf("    bare queries %8.0f ms  (the program's query alone, no window)\n", bareMs);
  if (largest.Pages > 0)
    std::printf("    memory       %8.1f MB grown at most, %.1f KB per shown result (goal <= %.0f); %d result pages\n",
                largest.GrownBytes / kKilobyte / kKilobyte, largest.GrownBytes / kKilobyte / largest.Pages,
                kMemoryGoalKb, largest.Pages);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TOptions options = bench::ParseOptions(argc, argv);
  QApplication app(argc, argv);
  QTemporaryDir root;
  UseProgramFolders(root.path());
  const int statements = (argc > 1 ? std::atoi(argv[1]) : kDefaultStatements) * options.Scale;
  // The long scripts' runs: fewer only at a size past the normal one.
  const bench::TOptions longScript =
      options.Scale > 1 ? bench::LessOften(options, kLongScriptRunShare) : options;
  bench::TSideTimes times;
  const std::string file = MakeItemsTable(root.path(), kTableRows);

  TfrmMain main;
  TfrmObject* connection = ShowMainWindow(main, root.path());
  AppOption.AutoCommit = false;

  const std::string inserts = InsertScript(statements);
  const std::string insertFile = WriteScript(root.path(), "inserts.sql", inserts);
  // The rows inserted go again before each run so that each inserts the same ids.
  const auto removeInserted = [&] {
    connection->ExecSQL("DELETE FROM B.ITEMS WHERE ID > " + std::to_string(kTableRows));
    connection->ExecSQL("COMMIT");
  };
  removeInserted();
  if (Wanted("one SELECT, then INSERTs"))
    times.Add(CompareScript(options, "one SELECT, then INSERTs", statements, RunBare(*connection, inserts),
                            removeInserted, [&] { return RunSqlite(file, insertFile); },
                            [&] { return RunWindow(*connection, inserts); }));

  const std::string mixed = MixedInserts(statements, true, kSeparator, kFirstNewId);
  const std::string mixedFile = WriteScript(root.path(), "mixed-sqlite.sql", MixedInserts(statements, false, kSeparator, kFirstNewId));
  removeInserted();
  symfoware::TKeptRunCounts counted;
  if (Wanted("INSERTs of mixed values")) {
    times.Add(CompareScript(options, "INSERTs of mixed values", statements, RunBare(*connection, mixed), removeInserted,
                            [&] { return RunSqlite(file, mixedFile); },
                            [&] {
                              counted = symfoware::KeptRunCounts();
                              return RunWindow(*connection, mixed);
                            }));
    std::printf("    kept shapes  %8.1f %% of the statements served by a kept shape\n", KeptShare(counted) * 100);
  }
  // A part of them with each statement committed, beside sqlite3 committing
  // each: each commit waits for the disk.
  const int committed = statements / kCommittedShare;
  const std::string committedScript = MixedInserts(committed, true, kSeparator, kFirstNewId);
  const std::string committedFile =
      WriteScript(root.path(), "committed-sqlite.sql", MixedInserts(committed, false, kSeparator, kFirstNewId));
  AppOption.AutoCommit = true;
  if (Wanted("INSERTs of mixed values, AutoCommit")) {
    long long synced = 0;
    times.Add(CompareScript(options, "INSERTs of mixed values, AutoCommit", committed,
                            RunBare(*connection, committedScript),
                            removeInserted, [&] { return RunSqlite(file, committedFile, true); },
                            [&] {
                              const long long before = bench::Syncs();
                              const TOurRun run = RunWindow(*connection, committedScript);
                              synced = bench::Syncs() - before;
                              return run;
                            }));
    bench::PrintSyncs(synced, committed);
  }
  AppOption.AutoCommit = false;

  // The full path: what no kept shape serves the first time, beside what
  // one serves once the shape comes again.
  const struct {
    const char* name;
    int statements;
    const bench::TOptions& runs;
    std::function<std::string(int)> line;
    // sqlite3's own line where it reads the statement otherwise.
    std::function<std::string(int)> anchorLine = {};
  } fullPath[] = {
      {"UPDATEs of other values", statements, longScript,
       [](int i) {
         return "UPDATE B.ITEMS SET QTY = " + std::to_string(i % kTableRows) + ", NAME = 'upd " + std::to_string(i) +
                "' WHERE ID = " + std::to_string(i % kTableRows + 1);
       }},
      {"DELETEs of other values", statements, longScript,
       [](int i) { return "DELETE FROM B.ITEMS WHERE ID = " + std::to_string(kFirstNewId + i); }},
      {"UPDATEs of decimal values", statements, longScript,
       [](int i) {
         return "UPDATE B.ITEMS SET PRICE = " + Price(i) + ", RATE = " + Price(i + 1) +
                " WHERE ID = " + std::to_string(i % kTableRows + 1);
       }},
      // Decimals as a double's text writes them, of more digits than it holds.
      {"UPDATEs of decimal values wider than a double", statements, longScript,
       [](int i) {
         return "UPDATE B.ITEMS SET PRICE = " + Price(i) + kWideTail + ", QTY = " + std::to_string(i % kTableRows) +
                "." + kWideTail + " WHERE ID = " + std::to_string(i % kTableRows + 1);
       }},
      {"DELETEs of decimal values", statements, longScript,
       [](int i) {
         return "DELETE FROM B.ITEMS WHERE ID = " + std::to_string(i % kTableRows + 1) + " AND PRICE < -" + Price(i);
       }},
      // Negative, of no digit before their point, into a SMALLINT: rounded
      // to zero or to -1.
      {"INSERTs of negative decimals wider than a double into an integer", statements, longScript,
       [](int i) {
         const std::string id = std::to_string(kFirstNewId + i);
         return "INSERT INTO B.ITEMS (ID, QTY, NAME) VALUES (" + id + ", -." + std::to_string(i % kNonZeroDigits + 1) +
                std::to_string(i % kDecimalBase) + kWideTail + ", 'neg " + id + "')";
       }},
      // One shape laid out otherwise each time: each statement's blanks
      // are its number's digits, one more blank than each between its words.
      {"INSERTs each laid out otherwise", statements, longScript,
       [](int i) {
         const std::string id = std::to_string(kFirstNewId + i);
         std::string text;
         int digits = i;
         for (const char* word : {"INSERT INTO B.ITEMS", "(ID,", "QTY,", "NAME)", "VALUES", "("}) {
           text += word + std::string(digits % kDecimalBase + 1, ' ');
           digits /= kDecimalBase;
         }
         return text + id + ", " + std::to_string(i % kTableRows) + ", 'own " + id + "')";
       }},
      // A column list of its own each time, laid out otherwise too.
      {"INSERTs each of a shape of its own", statements, options, [](int i) { return OwnShapeLine(i, false); },
       [](int i) { return OwnShapeLine(i, true); }},
      // Each table made, given a row and an index, all of them dropped
      // after: the checks of the tables met so far stay with the session.
      {"tables made, given rows and indexes, then dropped", MadeTables(statements) * kStepsOfMadeTable, longScript,
       [statements](int i) { return MadeTableLine(MadeTables(statements), i, false); },
       [statements](int i) { return MadeTableLine(MadeTables(statements), i, true); }},
  };
  for (const auto& script : fullPath) {
    if (!Wanted(script.name)) continue;
    const std::string text = LineScript(script.statements, script.line);
    const std::string scriptFile = WriteScript(root.path(), "full-path.sql",
                                               script.anchorLine ? LineScript(script.statements, script.anchorLine) : text);
    removeInserted();
    symfoware::TKeptRunCounts before;
    times.Add(CompareScript(script.runs, script.name, script.statements, RunBare(*connection, text), removeInserted,
                            [&] { return RunSqlite(file, scriptFile); },
                            [&] {
                              before = symfoware::KeptRunCounts();
                              return RunWindow(*connection, text);
                            }));
    PrintKeptShares(before);
  }

  // Refusals beside statements taken: each kind of refusal in turn; the
  // taken ones write rows of one shape.
  const std::optional<int> onlyRefusal = OnlyRefusal();
  const auto refusedLine = [onlyRefusal](int i) {
    const std::string id = std::to_string(kFirstNewId + i);
    switch (onlyRefusal.value_or(i % kRefusalKinds)) {
      case 0:
        return "INSERT INTO B.NOSUCH (ID) VALUES (" + id + ")";
      case 1:
        return "INSERT INTO B.ITEMS (ID, QTY, NAME) VALUES (" + id + ", 1, '" + std::string(kTooLong, 'x') + "')";
      default:
        return "INSERT INTO B.ITEMS (ID, QTY, NAME) VALUES (" + id + ", 1, 'a' 'b')";
    }
  };
  const auto takenLine = [](int i) {
    const std::string id = std::to_string(kFirstNewId + i);
    return "INSERT INTO B.ITEMS (ID, QTY, NAME) VALUES (" + id + ", 1, 'new " + id + "')";
  };
  if (Wanted("refused statements")) {
    std::printf("refused statements: %d statements%s%s\n", statements, onlyRefusal ? ", all refused as " : "",
                onlyRefusal ? kRefusalKindNames[*onlyRefusal] : "");
    const auto each = [&](const std::function<std::string(int)>& line, int expectRefused) {
      return [&, line, expectRefused] {
        removeInserted();
        int refused = 0;
        const double seconds = RunEach(*connection, statements, line, refused);
        if (refused != expectRefused) {
          std::fprintf(stderr, "sqlscript_bench: %d of %d statements refused, not %d\n", refused, statements,
                       expectRefused);
          std::exit(1);
        }
        return seconds;
      };
    };
    times.Add(bench::Compare(options, "refused statements",
                             {"refused", each(refusedLine, statements), static_cast<double>(statements)},
                             {"taken", each(takenLine, 0), static_cast<double>(statements)}, "statement", "<= 2"));
  }

  const int selects = argc > 2 ? std::atoi(argv[2]) * options.Scale : statements / kSelectShare;
  // The SELECTs read the table as made, whatever rows the INSERT runs left.
  removeInserted();
  const struct {
    const char* name;
    std::string (*script)(int);
  } queries[] = {{"one-row SELECTs", SelectScript},
                 {"one-row SELECTs by a decimal key", DecimalKeyScript},
                 {"one-row SELECTs with COALESCE of NULL", CoalesceScript}};
  for (const auto& query : queries) {
    if (!Wanted(query.name)) continue;
    const std::string selectScript = query.script(selects);
    const std::string selectFile = WriteScript(root.path(), "selects.sql", selectScript);
    symfoware::TKeptRunCounts before;
    times.Add(CompareScript(longScript, query.name, selects, RunBare(*connection, selectScript), [] {},
                            [&] { return RunSqlite(file, selectFile); },
                            [&] {
                              before = symfoware::KeptRunCounts();
                              return RunWindow(*connection, selectScript);
                            }));
    PrintKeptShares(before);
  }
  times.Print("the stand-in");
  return 0;
}
