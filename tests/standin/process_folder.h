// unixODBC keeps the values it read from the ODBC files for a while, by
// data source and attribute, whichever files ODBCINI and ODBCSYSINI name
// by then. So the fixtures that write ODBC files put them, and the data
// sources they name, in one folder for the life of the process, emptied
// for each test: a value kept from an earlier test names this test's
// folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

namespace testing_odbc {

// The folder of the fixture kind `Fixture` for this process, with nothing
// left in it: kinds that a test uses side by side keep apart.
template <class Fixture>
QDir EmptiedProcessFolder() {
  static const QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error("no temporary folder: " + dir.errorString().toStdString());
  const QDir folder(dir.path());
  const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  for (const QFileInfo& entry : folder.entryInfoList(everything)) {
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                             : QFile::remove(entry.filePath());
    if (!removed)
      throw std::runtime_error("cannot empty " + folder.path().toStdString() + " of " + entry.fileName().toStdString());
  }
  return folder;
}

}  // namespace testing_odbc
