// The stand-in sample data source ORVSAMPLE in a temporary folder, with the
// ODBC files pointing at it and the stand-in command-line tools first on the
// PATH, for the lifetime of the object. The folder is the same for every
// sample of a process (process_folder.h).
#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/standin/process_folder.h"

namespace testing_tools {

inline const std::string kToolBin = TEST_BINARY_DIR "/standin/symfoware/tools/bin";
inline const char kSampleDataSource[] = "ORVSAMPLE";
inline const char kSampleUser[] = "ORVUSER";
inline const char kSamplePassword[] = "orvuser";
// The other user the sample is built with.
inline const char kSampleGuest[] = "GUEST/guest";
inline constexpr int kSetupMillis = 60000;
inline const QString kSetupTool = QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup");
inline const QString kSampleScript = QStringLiteral(TEST_FIXTURE_DIR "/../../standin/symfoware/sample.sql");
// The sample as scripts/sample.sh builds it, made once a CTest run by the
// fixture the data-source tests require (tests/CMakeLists.txt): each test
// copies it rather than running the set-up.
inline const QString kSampleTemplate = QStringLiteral(TEST_BINARY_DIR "/tests/sample_data_source");

// Puts the stand-in tools first on the PATH.
inline void UseStandinTools() {
  const char* path = std::getenv("PATH");
  setenv("PATH", (kToolBin + ":" + (path ? path : "")).c_str(), 1);
}

// Runs a stand-in tool and returns the lines it printed on standard
// output, without their line ends; empty lines are left out. Its exit
// status goes to `exitCode` when given.
inline std::vector<std::string> ToolLines(const std::string& tool, const QStringList& args, int* exitCode = nullptr) {
  QProcess process;
  process.start(QString::fromStdString(kToolBin + "/" + tool), args);
  process.waitForFinished();
  if (exitCode) *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  std::vector<std::string> lines;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) lines.push_back(QString::fromUtf8(line).remove('\r').toStdString());
  return lines;
}

// Copies the folder `from` with its files and folders to `to`, each with
// its own permissions.
inline void CopyFolder(const QString& from, const QString& to) {
  if (!QDir().mkpath(to) || !QFile::setPermissions(to, QFileInfo(from).permissions()))
    throw std::runtime_error("cannot make " + to.toStdString());
  for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString target = to + "/" + entry.fileName();
    if (entry.isDir())
      CopyFolder(entry.filePath(), target);
    else if (!QFile::copy(entry.filePath(), target))
      throw std::runtime_error("cannot copy " + entry.filePath().toStdString());
  }
}

class SampleDataSource {
 public:
  SampleDataSource() : dir_(testing_odbc::EmptiedProcessFolder<SampleDataSource>()) {
    if (!CopyTemplate()) Build(kSampleDataSource);
    const QString odbc = dir_.filePath("odbc");
    setenv("ODBCSYSINI", odbc.toUtf8().constData(), 1);
    setenv("ODBCINI", (odbc + "/odbc.ini").toUtf8().constData(), 1);
    UseStandinTools();
    CopyServerFiles();
  }

  // Another sample beside the first, in the same ODBC configuration, as
  // the README builds ORVSAMPLE2 to compare with it.
  void AddSample(const std::string& name) const {
    Build(QString::fromStdString(name));
    CopyServerFiles(Path(name));
  }

  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  std::string Folder() const { return Path(kSampleDataSource); }

  // The sample server's files, as scripts/sample.sh copies them.
  void CopyServerFiles() const { CopyServerFiles(Folder()); }

  // Session and lock lines of programs the test makes up, which the
  // stand-in's monitors list beside the living ones: the fixture files,
  // and a row of the catalogue's connection view.
  void PlantMonitorRows() const {
    const QDir from(QStringLiteral(TEST_FIXTURE_DIR "/standin/monitors"));
    const QString to = QString::fromStdString(Folder()) + "/";
    for (const char* name : {"rdbps.txt", "rdblkinf.txt"}) {
      QFile::remove(to + name);
      if (!QFile::copy(from.filePath(name), to + name)) throw std::runtime_error("the monitor fixtures cannot be copied");
    }
    const QString connection = QStringLiteral("planted_monitor_rows");
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
      db.setDatabaseName(to + "RDBII_SYSTEM.sqlite");
      QSqlQuery q(db);
      if (!db.open() || !q.exec("INSERT INTO RDBII_CON_INF SELECT 'orv', 1, 4321, '00:05:00', '00:00:10', 'ODBC', "
                                "'ORVUSER', 'WAIT', NULL, NULL, NULL, DB_NAME FROM RDBII_DATABASE"))
        throw std::runtime_error("the catalogue's session row cannot be written");
    }
    QSqlDatabase::removeDatabase(connection);
  }

 private:
  // Copies the run's built sample when there is one built after the set-up
  // tool and the script it reads (a test binary run outside CTest may find
  // an older one, or none); the ODBC entry then names the copy.
  bool CopyTemplate() const {
    const QDir from(kSampleTemplate);
    // scripts/sample.sh writes its stamp once the set-up has succeeded.
    const QFileInfo stamp(from.filePath(QString(kSampleDataSource) + ".script.sha256"));
    if (!stamp.exists()) return false;
    for (const QString& input : {kSetupTool, kSampleScript})
      if (QFileInfo(input).lastModified() > stamp.lastModified()) return false;
    CopyFolder(from.filePath("odbc"), dir_.filePath("odbc"));
    CopyFolder(from.filePath(kSampleDataSource), QString::fromStdString(Folder()));
    QFile ini(dir_.filePath("odbc/odbc.ini"));
    if (!ini.open(QIODevice::ReadWrite)) throw std::runtime_error("the sample's ODBC entry cannot be read");
    const QByteArray entry =
        ini.readAll().replace(from.filePath(kSampleDataSource).toUtf8(), QByteArray::fromStdString(Folder()));
    if (!ini.resize(0) || !ini.seek(0) || ini.write(entry) != entry.size() || !ini.flush())
      throw std::runtime_error("the sample's ODBC entry cannot be written");
    return true;
  }

  void Build(const QString& name) const {
    QProcess setup;
    const QStringList args{dir_.filePath("odbc"), name, dir_.filePath(name), kSampleScript,
                           QString(kSampleUser) + "/" + kSamplePassword, kSampleGuest};
    setup.start(kSetupTool, args);
    if (!setup.waitForFinished(kSetupMillis) || setup.exitCode() != 0)
      throw std::runtime_error("symfoware-setup: " + setup.readAllStandardError().toStdString());
  }

  void CopyServerFiles(const std::string& folder) const {
    const QDir from(QStringLiteral(TEST_FIXTURE_DIR "/../../standin/symfoware/sample"));
    const QString to = QString::fromStdString(folder) + "/";
    for (const char* name : {"rdbbuf", "rdb.env"}) {
      QFile::remove(to + name);
      QFile::copy(from.filePath(name), to + name);
    }
    QFile cfg(from.filePath("rdb.cfg"));
    QFile out(to + "rdb.cfg");
    if (!cfg.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
      throw std::runtime_error("the sample server's files cannot be copied");
    out.write(cfg.readAll().replace("@FOLDER@", QString::fromStdString(folder).toUtf8()));
  }

  QDir dir_;
};

}  // namespace testing_tools
