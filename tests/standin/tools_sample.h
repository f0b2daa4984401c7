// The stand-in sample data source ORVSAMPLE built by symfoware-setup into
// a temporary folder, with the ODBC files pointing at it and the stand-in
// command-line tools first on the PATH, for the lifetime of the object.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_tools {

inline const std::string kToolBin = TEST_BINARY_DIR "/standin/symfoware/tools/bin";
inline const char kSampleDataSource[] = "ORVSAMPLE";
inline const char kSampleUser[] = "ORVUSER";
inline const char kSamplePassword[] = "orvuser";
inline constexpr int kSetupMillis = 60000;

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

class SampleDataSource {
 public:
  // Extra users are "NAME/PASSWORD" texts.
  explicit SampleDataSource(const QStringList& extraUsers = {"GUEST/guest"}) : extraUsers_(extraUsers) {
    Build(kSampleDataSource);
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
  void Build(const QString& name) const {
    QProcess setup;
    QStringList args{dir_.filePath("odbc"), name, dir_.filePath(name),
                     QStringLiteral(TEST_FIXTURE_DIR "/../../standin/symfoware/sample.sql"),
                     QString(kSampleUser) + "/" + kSamplePassword};
    args << extraUsers_;
    setup.start(QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup"), args);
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

  QTemporaryDir dir_;
  QStringList extraUsers_;
};

}  // namespace testing_tools
