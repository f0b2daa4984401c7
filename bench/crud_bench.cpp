// crud_bench: the table-access matrix's reading of a trace folder.
//
//   crud_bench [MEGABYTES] [--scale N]        (default 200)
//
// Writes a folder of client SQL trace files of MEGABYTES megabytes
// (bench/trace_folder.h), then reads it as the table-access window does,
// literals made alike, and builds the matrix of SALES.ORDERS and
// SALES.ORDER_HISTORY. Prints the processor time and its ratio to the
// anchor, grep -c "SQL TRACE END" over the same files, and the peak
// resident memory of the reading: the statements are folded as they are
// read, so it grows with the distinct statements, not the records.
#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_harness.h"
#include "bench/trace_folder.h"
#include "tools/core/fsqlcrudcore.h"

namespace {

constexpr size_t kDefaultMegabytes = 200;
constexpr char kGoal[] = "<= 4";
constexpr double kMemoryGoalMegabytes = 64;
const char kOwner[] = "SALES";

}  // namespace

int main(int argc, char** argv) {
  const bench::TOptions options = bench::ParseOptions(argc, argv);
  const bench::TTraceBenchFolder trace(options, argc, argv, kDefaultMegabytes);
  const std::string folder = trace.Folder();
  const bench::TGrepAnchor& grep = trace.Grep();

  const std::vector<std::string> tables = {"ORDERS", "ORDER_HISTORY"};
  size_t rows = 0;
  size_t distinct = 0;
  long count = 0;
  long growth = 0;
  const auto read = [&] {
    const long before = bench::ResidentBytes();
    bench::ResetPeakResident();
    const double seconds = bench::ProcessSeconds([&] {
      TAccessStatements statements;
      ReadAccessFolder(folder, QDateTime::fromSecsSinceEpoch(0), true, statements, nullptr);
      rows = BuildAccessMatrix(kOwner, tables, statements).size();
      distinct = statements.Size();
    });
    growth = std::max(growth, bench::PeakResidentBytes() - before);
    return seconds;
  };
  // One untimed turn of each side first: the first large reads of a
  // process move its allocator's thresholds, and the files were just written.
  read();
  grep.Run(count);
  const double units = trace.Megabytes();
  bench::Compare(options, "read and build the matrix", {"table-access matrix", read, units},
                 {"grep -c", [&] { return grep.Run(count); }, units}, "MB", kGoal);
  std::printf("    %zu distinct statements, %zu matrix rows, %ld records counted by grep\n", distinct, rows, count);
  std::printf("    peak resident growth of the reading %.1f MB  goal <= %.0f MB\n",
              bench::Megabytes(static_cast<double>(growth)), kMemoryGoalMegabytes);
  return 0;
}
