// trace_bench: the SQL capture's reading of a trace folder.
//
//   trace_bench [MEGABYTES] [--scale N]        (default 200)
//
// Writes a folder of client SQL trace files of MEGABYTES megabytes
// (bench/trace_folder.h), then reads it with the capture's reader, identical
// statements folded, and prints the processor time and its ratio to the
// anchor: grep -c "SQL TRACE END" over the same files, the least any reader
// of the records has to do. The peak resident memory of the reading is
// printed too: it grows with the distinct statements, not with the records.
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_harness.h"
#include "bench/trace_folder.h"
#include "tools/core/fsqlcatchcore.h"

namespace {

constexpr size_t kDefaultMegabytes = 200;
constexpr char kGoal[] = "<= 4";

}  // namespace

int main(int argc, char** argv) {
  const bench::TOptions options = bench::ParseOptions(argc, argv);
  const bench::TTraceBenchFolder trace(options, argc, argv, kDefaultMegabytes);
  const std::string folder = trace.Folder();
  const bench::TGrepAnchor& grep = trace.Grep();

  TTraceList list;
  long count = 0;
  long peak = 0;
  // Both sides in processor time: the wall clock of a loaded machine
  // swings far more than either side's work.
  const auto read = [&] {
    bench::ResetPeakResident();
    const double seconds = bench::ProcessSeconds(
        [&] { ReadTraceFolder(folder, QDateTime::fromSecsSinceEpoch(0), true, list, nullptr); });
    peak = std::max(peak, bench::PeakResidentBytes());
    return seconds;
  };
  // One untimed turn of each side first: the first large reads of a
  // process move its allocator's thresholds, and the files were just written.
  read();
  grep.Run(count);
  const double units = trace.Megabytes();
  bench::Compare(options, "read and fold", {"capture reader", read, units},
                 {"grep -c", [&] { return grep.Run(count); }, units}, "MB", kGoal);
  std::printf("    %d statements folded, %ld records counted by grep, peak resident %.1f MB\n", list.Count(), count,
              bench::Megabytes(static_cast<double>(peak)));
  return 0;
}
