// One commit, one outcome: a transaction that changes the catalogue and two
// schema files, its process killed before each file operation of its
// commit, leaves every file as before it or every file as after it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "odbc_fixture.h"
#include "session_script.h"
#include "tools_sample.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"

namespace {

constexpr int kKilledExit = 77;
constexpr int kChildFailedExit = 78;
constexpr int kMostCommitSteps = 400;
constexpr int kCopiedRows = 100;

// A file system over the stand-in's that ends the process right before its
// Nth journal step (a file created, truncated, synced or deleted) once
// armed: what a kill at that moment leaves on disk.
struct TKillingVfs {
  static inline sqlite3_vfs* base = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline int countdown = 0;  // 0: not armed

  struct File {
    sqlite3_file head;
    sqlite3_file* real;
  };

  static void Step() {
    if (countdown > 0 && --countdown == 0) _exit(kKilledExit);
  }
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Close(sqlite3_file* f) {
    sqlite3_file* real = Real(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  }
  static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
    return Real(f)->pMethods->xRead(Real(f), b, n, at);
  }
  static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    return Real(f)->pMethods->xWrite(Real(f), b, n, at);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    Step();
    return Real(f)->pMethods->xTruncate(Real(f), size);
  }
  // What reached the file is on disk for the next process whether or not
  // it was synced: a kill never waits for the disk.
  static int Sync(sqlite3_file*, int) {
    Step();
    return SQLITE_OK;
  }
  static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
  static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
  static int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
  static int Reserved(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
  static int Control(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
  static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
  static int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

  static inline const sqlite3_io_methods kMethods = {
      1,    Close, Read,    Write, Truncate, Sync, FileSize, Lock, Unlock, Reserved, Control, SectorSize,
      Device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    if (flags & SQLITE_OPEN_CREATE) Step();
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->head.pMethods = nullptr;
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK) file->head.pMethods = &kMethods;
    return rc;
  }
  static int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    Step();
    return base->xDelete(base, name, syncDir);
  }

  static void Install() {
    // Over the stand-in's own file layer, found first by its name.
    base = sqlite3_vfs_find(symfoware::kCommitFilesVfs);
    vfs = *base;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    sqlite3_vfs_register(&vfs, 1);
  }
};

// What SQLite syncs in this process, by path, while a test records it.
std::map<std::string, int>* syncedPaths = nullptr;

int RecordedSync(const char* call, int fd) {
  if (syncedPaths) {
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (readlink(link.c_str(), path, sizeof path - 1) > 0) ++(*syncedPaths)[path];
  }
  using TSync = int (*)(int);
  return reinterpret_cast<TSync>(dlsym(RTLD_NEXT, call))(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return RecordedSync("fsync", fd); }
extern "C" int fdatasync(int fd) { return RecordedSync("fdatasync", fd); }

namespace {

class CommitOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    template_ = dir_.filePath("template").toStdString();
    symfoware::CreateDataSourceFolder(template_, "ORVKILL", "ADMIN", "secret");
    auto session = symfoware::OpenStandinFolder(template_, "ADMIN", "secret");
    for (const char* sql : {"CREATE SCHEMA S1", "CREATE SCHEMA S2", "CREATE TABLE S1.OLD (A INTEGER, B VARCHAR(8))",
                            "CREATE TABLE S2.T (A INTEGER, B VARCHAR(8))"})
      testing_odbc::RunDdl(*session, sql);
    testing_odbc::RunDdl(*session,
                         "INSERT INTO S1.OLD WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R WHERE N < " +
                             std::to_string(kCopiedRows) + ") SELECT N, 'row' FROM R");
  }

  // A fresh copy of the data source's files.
  std::string Copy(int n) {
    const QString target = dir_.filePath(QString::number(n));
    QDir().mkpath(target);
    for (const QString& name : QDir(QString::fromStdString(template_)).entryList(QDir::Files))
      QFile::copy(QString::fromStdString(template_) + '/' + name, target + '/' + name);
    return target.toStdString();
  }

  // In a child process: one transaction of DDL and rows over the catalogue
  // and both schemas, the process ended before the `step`th journal step of
  // its commit. The child's exit code.
  static int CommitKilledAt(const std::string& folder, int step) {
    const pid_t child = fork();
    if (child == 0) {
      try {
        TKillingVfs::Install();
        auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
        session->Database().transaction();
        for (const char* sql :
             {"CREATE TABLE S1.NEWT (A INTEGER, B VARCHAR(8))", "CREATE VIEW S1.NEWV AS SELECT A FROM S1.NEWT",
              "CREATE INDEX S1.NEWI ON OLD (B)", "INSERT INTO S2.T SELECT A, B FROM S1.OLD",
              "DELETE FROM S1.OLD WHERE A > 10"})
          testing_odbc::RunDdl(*session, sql);
        session->Committing();
        TKillingVfs::countdown = step;
        const bool ok = session->Database().commit();
        _exit(ok ? 0 : kChildFailedExit);
      } catch (const std::exception& e) {
        fprintf(stderr, "commit child: %s\n", e.what());
        _exit(kChildFailedExit);
      }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Kills the commit before each journal step in turn, each time on a fresh
  // copy, and hands each copy to `check` until a step the commit outlives,
  // which must come before the last.
  void ForEachKilledCommit(const std::function<void(const std::string& folder)>& check) {
    int step = 1;
    for (; step <= kMostCommitSteps; ++step) {
      SCOPED_TRACE("killed before journal step " + std::to_string(step));
      const std::string folder = Copy(step);
      const int exit = CommitKilledAt(folder, step);
      ASSERT_TRUE(exit == 0 || exit == kKilledExit) << exit;
      check(folder);
      if (HasFatalFailure() || exit == 0) break;
    }
    EXPECT_LT(step, kMostCommitSteps) << "the commit ended";
  }

  // The definition report of S1.OLD from the stand-in's rdbprt, run on
  // the folder as the data source ORVKILL, before any logon: its lines.
  std::vector<std::string> ReportOfOld(const std::string& folder) {
    const QDir odbc(dir_.filePath("odbc"));
    QDir().mkpath(odbc.path());
    const std::string driver = symfoware::kStandinDriverName;
    WriteText(odbc.filePath("odbcinst.ini"), "[" + driver + "]\n");
    WriteText(odbc.filePath("odbc.ini"), "[ORVKILL]\nDriver=" + driver + "\nDatabase=" + folder + "\n");
    const QString control = odbc.filePath("old.rdbprt");
    WriteText(control, "TABLE (S1.OLD)");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ODBCSYSINI", odbc.path());
    environment.insert("ODBCINI", odbc.filePath("odbc.ini"));
    QProcess rdbprt;
    rdbprt.setProcessEnvironment(environment);
    rdbprt.start(QString::fromStdString(testing_tools::kToolBin + "/rdbprt"), {"-d", "ORVKILL", "-m", "DEF", "-f", control});
    rdbprt.waitForFinished();
    std::vector<std::string> lines;
    for (const QByteArray& line : rdbprt.readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) lines.push_back(QString::fromUtf8(line).remove('\r').toStdString());
    return lines;
  }
  static void WriteText(const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }

  QTemporaryDir dir_;
  std::string template_;
};

using Counts = std::vector<std::string>;

// The outcome before the transaction, and after its commit.
Counts BeforeCommit() { return {"0", "0", "0", "0", "0", std::to_string(kCopiedRows)}; }
Counts AfterCommit() { return {"2", "2", "1", "1", std::to_string(kCopiedRows), "10"}; }

// What the catalogue and SQLite hold of the transaction's work.
Counts Outcome(platform::SqlSession& session) {
  const auto count = [&](const std::string& sql) { return testing_odbc::DirectQuery(session, sql).at(0).at(0); };
  return {
      count("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1' AND TABLE_NAME IN ('NEWT', 'NEWV')"),
      count("SELECT COUNT(*) FROM S1.sqlite_master WHERE name IN ('NEWT', 'NEWV')"),
      count("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'NEWI'"),
      count("SELECT COUNT(*) FROM S1.sqlite_master WHERE name = 'NEWI'"),
      count("SELECT COUNT(*) FROM S2.T"),
      count("SELECT COUNT(*) FROM S1.OLD"),
  };
}

TEST_F(CommitOutcome, AKillAtAnyStepOfTheCommitLeavesAllFilesBeforeOrAllAfter) {
  const Counts before = BeforeCommit();
  const Counts after = AfterCommit();
  bool sawBefore = false, sawAfter = false;
  ForEachKilledCommit([&](const std::string& folder) {
    auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
    const Counts outcome = Outcome(*session);
    EXPECT_TRUE(outcome == before || outcome == after) << testing::PrintToString(outcome);
    sawBefore = sawBefore || outcome == before;
    sawAfter = sawAfter || outcome == after;
  });
  EXPECT_TRUE(sawBefore);
  EXPECT_TRUE(sawAfter);
}

// The tools, run before any logon after a killed commit, play its journals
// back as a logon does: the report finds the table, and the data source is
// then as before the commit or as after it.
TEST_F(CommitOutcome, ADefinitionReportAfterAKilledCommitReadsTheTable) {
  const Counts before = BeforeCommit();
  const Counts after = AfterCommit();
  ForEachKilledCommit([&](const std::string& folder) {
    const std::vector<std::string> report = ReportOfOld(folder);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), "rdbprtが正常終了しました 復帰コード 00") << testing::PrintToString(report);
    auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
    const Counts outcome = Outcome(*session);
    EXPECT_TRUE(outcome == before || outcome == after) << testing::PrintToString(outcome);
  });
}

// A full disk in the middle of a transaction: the statement or the commit
// that meets it fails with the disk as its cause, in the server's words,
// and the data source is as it was before the transaction.
TEST_F(CommitOutcome, AFullDiskFailsItsStatementOrCommitWithItsCauseAndChangesNothing) {
  const Counts before = BeforeCommit();
  struct Case {
    std::vector<std::string> before;  // run while the disk has room
    const char* failing;              // nullptr: the commit fails
  };
  const Case cases[] = {
      // The catalogue's own statement, run under a savepoint of its own.
      {{}, "DROP TABLE S1.OLD"},
      {{"CREATE TABLE S1.NEWT (A INTEGER, B VARCHAR(8))"}, "DROP TABLE S1.OLD"},
      {{}, "INSERT INTO S2.T SELECT A, B FROM S1.OLD"},
      // One row each: SQLite rolls the whole transaction back by itself.
      {{"CREATE TABLE S1.NEWT (A INTEGER, B VARCHAR(8))"}, "ALTER TABLE S1.OLD COMMENT 'on a full disk'"},
      {{"CREATE TABLE S1.NEWT (A INTEGER, B VARCHAR(8))"}, "INSERT INTO S2.T VALUES (1, 'one')"},
      {{"CREATE TABLE S1.NEWT (A INTEGER, B VARCHAR(8))", "INSERT INTO S2.T SELECT A, B FROM S1.OLD"}, nullptr},
  };
  constexpr char kDiskFull[] = "JYP5030E ディスクに空きがないため書き込めません";
  constexpr char kSqliteDiskFull[] = "database or disk is full";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing ? c.failing : "COMMIT");
    const std::string folder = Copy(++n);
    {
      auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
      ASSERT_TRUE(session->Database().transaction());
      for (const std::string& sql : c.before) testing_odbc::RunDdl(*session, sql);
      symfoware::SetDiskSpaceForTests(0);
      if (c.failing) {
        try {
          testing_odbc::RunDdl(*session, c.failing);
          ADD_FAILURE() << "ran on a full disk";
        } catch (const platform::SqlError& e) {
          EXPECT_EQ(std::string(e.what()), symfoware::StandinMessage(kDiskFull));
        }
      } else {
        session->Committing();
        EXPECT_FALSE(session->Database().commit());
        const std::string cause = platform::SqlErrorText(session->Database().lastError());
        EXPECT_NE(cause.find(kSqliteDiskFull), std::string::npos) << cause;
      }
      symfoware::SetDiskSpaceForTests(-1);
      session->Database().rollback();
    }
    auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
    EXPECT_EQ(Outcome(*session), before);
  }
}

// A commit over the catalogue and two schemas, DDL and rows, syncs each
// file it changed once: the three files, their journals, the super-journal
// that makes it all or nothing, and the folder twice, when that journal is
// made and when its removal decides the commit. The journals are kept for
// the next commit, which makes none.
TEST_F(CommitOutcome, ACommitOverSeveralFilesSyncsEachFileItChangedOnce) {
  // As the process's descriptors name it.
  const std::string folder = QDir(QString::fromStdString(Copy(0))).canonicalPath().toStdString();
  const std::string schemaFiles[] = {symfoware::SchemaFilePath(folder, symfoware::kCatalogueSchema),
                                     symfoware::SchemaFilePath(folder, "S1"), symfoware::SchemaFilePath(folder, "S2")};
  auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
  for (const std::string round : {"1", "2"}) {
    SCOPED_TRACE("commit " + round);
    ASSERT_TRUE(session->Database().transaction());
    testing_odbc::RunDdl(*session, "CREATE TABLE S1.NEW" + round + " (A INTEGER)");
    testing_odbc::RunDdl(*session, "INSERT INTO S2.T VALUES (" + round + ", 'row')");
    session->Committing();
    std::map<std::string, int> synced;
    syncedPaths = &synced;
    const bool committed = session->Database().commit();
    syncedPaths = nullptr;
    ASSERT_TRUE(committed);
    std::map<std::string, int> expected;
    for (const std::string& file : schemaFiles) expected[file] = expected[file + symfoware::kJournalSuffix] = 1;
    expected[folder] = 2;
    int superJournals = 0;
    for (auto it = synced.begin(); it != synced.end();) {
      const bool super = it->first.find(std::string(symfoware::kCommitFileName) + "-mj") != std::string::npos;
      if (super) {
        ++superJournals;
        EXPECT_EQ(it->second, 1) << it->first;
        it = synced.erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_EQ(superJournals, 1);
    EXPECT_EQ(synced, expected);
  }
  for (const std::string& file : schemaFiles)
    EXPECT_EQ(QFileInfo(QString::fromStdString(file + symfoware::kJournalSuffix)).size(), 0);
}

// A dropped schema leaves neither its file nor the journal its commits
// kept: a schema made again under its name starts empty.
TEST_F(CommitOutcome, ADroppedSchemaLeavesNoFileAndNoJournal) {
  const std::string folder = Copy(0);
  const QString file = QString::fromStdString(symfoware::SchemaFilePath(folder, "S2"));
  auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
  ASSERT_TRUE(QFileInfo::exists(file + symfoware::kJournalSuffix));
  testing_odbc::RunDdl(*session, "DROP SCHEMA S2 CASCADE");
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_FALSE(QFileInfo::exists(file + symfoware::kJournalSuffix));
  testing_odbc::RunDdl(*session, "CREATE SCHEMA S2");
  testing_odbc::RunDdl(*session, "CREATE TABLE S2.T (A INTEGER)");
  EXPECT_EQ(testing_odbc::DirectQuery(*session, "SELECT COUNT(*) FROM S2.T").at(0).at(0), "0");
}

}  // namespace
