// trace_folder: a folder of client SQL trace files for the benchmarks of
// the trace readers: records of about 200 bytes, kDistinctStatements
// distinct statements on the tables of SALES (reads, and every tenth record
// a write that reads another table), split into files of 10 MB; and the
// anchor every reader of the records is measured against, grep -c "SQL
// TRACE END" over the same files, timed by the processor time it takes.
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_harness.h"

namespace bench {

inline constexpr size_t kDistinctStatements = 10000;
inline constexpr size_t kTraceFileBytes = 10u << 20;
inline constexpr size_t kWriteEvery = 10;
inline constexpr size_t kSecondsPerMinute = 60;
inline constexpr size_t kMillisPerSecond = 1000;

inline std::string TraceRecord(size_t n) {
  const size_t statement = n % kDistinctStatements;
  char time[16];
  std::snprintf(time, sizeof time, "%02zu(%03zu)", n % kSecondsPerMinute, n % kMillisPerSecond);
  std::string record = "SQL statement :\r\n";
  if (statement % kWriteEvery == 0)
    record += "INSERT INTO SALES.ORDER_HISTORY SELECT ORDER_NO, CUSTOMER_NO, ORDER_DATE, AMOUNT\r\n"
              "  FROM SALES.ORDERS WHERE CUSTOMER_NO = ";
  else
    record += "SELECT ORDER_NO, CUSTOMER_NO, ORDER_DATE, AMOUNT, STATUS\r\n"
              "  FROM SALES.ORDERS WHERE CUSTOMER_NO = ";
  record += std::to_string(statement);
  record += " AND STATUS IN ('OPEN', 'HELD')\r\nTotal Time   : 00:00:";
  record += time;
  record += "\r\n";
  if (n % 2 == 0) record += "    index dso name ORDERS_CUSTOMER\r\n";
  record += "SQL TRACE END\r\n";
  return record;
}

// Writes `bytes` of records into `folder`; returns the records written.
inline size_t WriteTraceFolder(const QString& folder, size_t bytes) {
  size_t written = 0, records = 0;
  for (int file = 0; written < bytes; ++file) {
    std::ofstream out(QDir(folder).filePath(QString("pdsql_%1.trc").arg(file)).toStdString(), std::ios::binary);
    for (size_t inFile = 0; inFile < kTraceFileBytes && written < bytes; ++records) {
      const std::string record = TraceRecord(records);
      out << record;
      inFile += record.size();
      written += record.size();
    }
  }
  return records;
}

// The anchor: grep -c "SQL TRACE END" over the folder's trace files, in
// processor seconds of the child; `count` receives the records it counted.
class TGrepAnchor {
 public:
  explicit TGrepAnchor(const QString& folder) {
    for (const QString& file : QDir(folder).entryList({"*.trc"}, QDir::Files)) files_ << QDir(folder).filePath(file);
  }
  double Run(long& count) const {
    return ChildSeconds([&] {
      QProcess process;
      process.start("grep", QStringList{"-c", "SQL TRACE END"} + files_);
      process.waitForFinished(-1);
      count = 0;
      for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (const qsizetype colon = line.lastIndexOf(':'); colon >= 0) count += line.mid(colon + 1).toLong();
    });
  }

 private:
  QStringList files_;
};

// The folder a trace benchmark reads: MEGABYTES (its first argument, else
// `defaultMegabytes`) times the scale, written into a temporary folder,
// with the anchor over it. A size that is not positive ends the program.
class TTraceBenchFolder {
 public:
  TTraceBenchFolder(const TOptions& options, int argc, char** argv, size_t defaultMegabytes)
      : megabytes_((argc > 1 ? std::strtoull(argv[1], nullptr, 10) : defaultMegabytes) *
                   static_cast<size_t>(options.Scale)) {
    if (megabytes_ == 0) {
      std::fprintf(stderr, "%s: MEGABYTES must be a positive number\n", options.Name.c_str());
      std::exit(2);
    }
    records_ = WriteTraceFolder(dir_.path(), megabytes_ << 20);
    grep_ = std::make_unique<TGrepAnchor>(dir_.path());
    std::printf("%zu MB of trace, %zu records, %zu distinct statements\n", megabytes_, records_, kDistinctStatements);
  }
  std::string Folder() const { return dir_.path().toStdString(); }
  double Megabytes() const { return static_cast<double>(megabytes_); }
  const TGrepAnchor& Grep() const { return *grep_; }

 private:
  QTemporaryDir dir_;
  size_t megabytes_;
  size_t records_ = 0;
  std::unique_ptr<TGrepAnchor> grep_;
};

}  // namespace bench
