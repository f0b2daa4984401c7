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
// Then the same reader, and the table-access matrix's, over kSplitRecords
// records written one to a file, against the same records in one file,
// once in UTF-8 and once with a CP932 line in each record: a reader of many
// small files keeps its room from one file to the next, so a record costs
// about the same either way.
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_harness.h"
#include "bench/trace_folder.h"
#include "tools/core/fsqlcatchcore.h"
#include "tools/core/fsqlcrudcore.h"

namespace {

constexpr size_t kDefaultMegabytes = 200;
constexpr char kGoal[] = "<= 4";
constexpr size_t kSplitRecords = 5000;
constexpr char kSplitGoal[] = "<= 3";
// A comment line in CP932 (hiragana A), which the reader decodes.
constexpr char kCp932Line[] = "-- \x82\xa0\r\n";

// `records` records into `folder`, one to a file or all in one.
void WriteRecords(const QString& folder, size_t records, bool oneAFile, bool cp932) {
  std::ofstream out;
  for (size_t n = 0; n < records; ++n) {
    if (!out.is_open() || oneAFile) {
      out.close();
      out.open(QDir(folder).filePath(QString("pdsql_%1.trc").arg(n)).toStdString(), std::ios::binary);
    }
    if (cp932) out << kCp932Line;
    out << bench::TraceRecord(n);
  }
}

void CompareSplit(const bench::TOptions& options, bool cp932) {
  const size_t records = kSplitRecords * static_cast<size_t>(options.Scale);
  QTemporaryDir split, whole;
  WriteRecords(split.path(), records, true, cp932);
  WriteRecords(whole.path(), records, false, cp932);
  const QDateTime all = QDateTime::fromSecsSinceEpoch(0);
  const auto capture = [&](const QTemporaryDir& dir) {
    return [&all, folder = dir.path().toStdString()] {
      TTraceList list;
      return bench::ProcessSeconds([&] { ReadTraceFolder(folder, all, true, list, nullptr); });
    };
  };
  const auto matrix = [&](const QTemporaryDir& dir) {
    return [&all, folder = dir.path().toStdString()] {
      TAccessStatements statements;
      return bench::ProcessSeconds([&] { ReadAccessFolder(folder, all, true, statements, nullptr); });
    };
  };
  const auto units = static_cast<double>(records);
  const std::string code = cp932 ? ", CP932" : "";
  bench::Compare(options, "one record a file" + code, {"one record a file", capture(split), units},
                 {"one file", capture(whole), units}, "record", kSplitGoal);
  bench::Compare(options, "matrix, one record a file" + code, {"one record a file", matrix(split), units},
                 {"one file", matrix(whole), units}, "record", kSplitGoal);
}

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
  CompareSplit(options, false);
  CompareSplit(options, true);
  return 0;
}
