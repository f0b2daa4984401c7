// One commit, one outcome: a transaction that changes the catalogue and two
// schema files, its process killed before each file operation of its
// commit, leaves every file as before it or every file as after it; a
// power cut at any write of a transaction of one file or of several leaves
// it whole or gone, and a commit that returned whole.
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
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "disk_model.h"
#include "odbc_fixture.h"
#include "session_script.h"
#include "tools_sample.h"
#include "tests/common/fork_helper.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"

namespace {

using testing_disk::kChildFailedExit;
using testing_disk::kKilledExit;
using testing_disk::PutInPlace;
using testing_disk::syncedPaths;
using testing_disk::TKillingVfs;
using testing_disk::TPowerCut;

constexpr int kMostCommitSteps = 400;
constexpr int kCopiedRows = 100;
// A table of many pages, so that a transaction writes some of them out
// before its commit when its cache is small.
constexpr int kWideRows = 300;
constexpr int kWideText = 200;
constexpr int kInsertedWideRows = 20;

}  // namespace

// The disk model's syncs: this binary's only definitions.
extern "C" int fsync(int fd) { return testing_disk::RecordedSync("fsync", fd); }
extern "C" int fdatasync(int fd) { return testing_disk::RecordedSync("fdatasync", fd); }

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
    testing_odbc::RunDdl(*session, "CREATE TABLE S1.WIDE (A INTEGER, B VARCHAR(" + std::to_string(kWideText) + "))");
    testing_odbc::RunDdl(*session, "INSERT INTO S1.WIDE WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R "
                                   "WHERE N < " + std::to_string(kWideRows) + ") SELECT N, '" + WideText('o') +
                                       "' FROM R");
  }

  static std::string WideText(char letter) { return std::string(kWideText, letter); }

  // A fresh copy of the data source's files.
  std::string Copy(int n) { return Copy(FolderOf(n)); }
  std::string FolderOf(int n) const { return dir_.filePath(QString::number(n)).toStdString(); }
  std::string Copy(const std::string& folder) {
    const QString target = QString::fromStdString(folder);
    QDir().mkpath(target);
    for (const QString& name : QDir(QString::fromStdString(template_)).entryList(QDir::Files))
      QFile::copy(QString::fromStdString(template_) + '/' + name, target + '/' + name);
    return target.toStdString();
  }

  // One transaction of DDL and rows over the catalogue and both schemas,
  // the process ended before the `step`th journal step of its commit. Run
  // as the child of a TForkHelper: its exit code.
  static int CommitKilledAt(const std::string& folder, int step) {
    return testing_disk::ExitCodeOf("commit child", [&] {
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
      return session->Database().commit() ? 0 : kChildFailedExit;
    });
  }

  // In a child process: the transaction `statements`, the disk cut before
  // the `step`th write, sync, or file made, emptied or removed from its
  // first statement on, or right after its commit returned. What the disk
  // held then is left in `lost` (every unsynced write lost) and `kept`
  // (the schema files' unsynced writes kept, their journals' lost). The
  // child's exit code: 0 when the commit returned.
  // Run as the child of a TForkHelper.
  static int CutPowerAt(const std::string& folder, const std::vector<std::string>& statements, int step,
                        const std::string& lost, const std::string& kept) {
    return testing_disk::ExitCodeOf("power cut child", [&] {
      TKillingVfs::Install();
      auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
      testing_disk::SpillEarly(session->Database());
      TPowerCut cut(folder, lost, kept);
      TKillingVfs::countdown = step;
      session->Database().transaction();
      for (const std::string& sql : statements) testing_odbc::RunDdl(*session, sql);
      session->Committing();
      const bool ok = session->Database().commit();
      TKillingVfs::countdown = 0;
      cut.Cut();
      return ok ? 0 : kChildFailedExit;
    });
  }

  // Kills the commit before each journal step in turn, each time on a fresh
  // copy, and hands each copy to `check` until a step the commit outlives,
  // which must come before the last.
  void ForEachKilledCommit(const std::function<void(const std::string& folder)>& check) {
    const TForkHelper children([&](int step) { return CommitKilledAt(FolderOf(step), step); });
    ASSERT_TRUE(children.Ready());
    int step = 1;
    for (; step <= kMostCommitSteps; ++step) {
      SCOPED_TRACE("killed before journal step " + std::to_string(step));
      const std::string folder = Copy(step);
      const int exit = testing_disk::ExitOf(children.Run(step));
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
          const std::string what = e.what();
          EXPECT_TRUE(what.starts_with(symfoware::StandinMessage(kDiskFull))) << what;
          EXPECT_NE(what.find(folder), std::string::npos) << what;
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

// A commit syncs as SQLite's full durability (sqlite3's default) does: each
// file it changed once, each journal twice before the commit and once when
// it is emptied, so that it stays empty after a power loss; over several
// files also the super-journal that makes it all or nothing, and the folder
// twice, when that journal is made and when its removal decides the
// commit. The journals are kept for the next commit, which makes none.
TEST_F(CommitOutcome, ACommitSyncsAsSqlitesFullDurability) {
  // As the process's descriptors name it.
  const std::string folder = QDir(QString::fromStdString(Copy(0))).canonicalPath().toStdString();
  struct Case {
    const char* what;
    std::vector<std::string> statements;  // "#" stands for the round
    std::vector<std::string> schemas;     // the files changed
  };
  const Case cases[] = {
      {"one file", {"INSERT INTO S2.T VALUES (#, 'row')"}, {"S2"}},
      {"several files",
       {"CREATE TABLE S1.NEW# (A INTEGER)", "INSERT INTO S2.T VALUES (#, 'row')"},
       {symfoware::kCatalogueSchema, "S1", "S2"}},
  };
  constexpr int kJournalSyncs = 3;
  constexpr int kFolderSyncs = 2;
  auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
  int round = 0;
  for (const Case& c : cases) {
    for (int again = 0; again < 2; ++again) {
      SCOPED_TRACE(std::string(c.what) + ", commit " + std::to_string(again + 1));
      const std::string mark = std::to_string(++round);
      ASSERT_TRUE(session->Database().transaction());
      for (std::string sql : c.statements) testing_odbc::RunDdl(*session, sql.replace(sql.find('#'), 1, mark));
      session->Committing();
      std::map<std::string, int> synced;
      syncedPaths = &synced;
      const bool committed = session->Database().commit();
      syncedPaths = nullptr;
      ASSERT_TRUE(committed);
      std::map<std::string, int> expected;
      for (const std::string& schema : c.schemas) {
        const std::string file = symfoware::SchemaFilePath(folder, schema);
        expected[file] = 1;
        expected[file + symfoware::kJournalSuffix] = kJournalSyncs;
      }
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
      if (c.schemas.size() > 1) expected[folder] = kFolderSyncs;
      EXPECT_EQ(superJournals, c.schemas.size() > 1 ? 1 : 0);
      EXPECT_EQ(synced, expected);
      for (const std::string& schema : c.schemas)
        EXPECT_EQ(QFileInfo(QString::fromStdString(symfoware::SchemaFilePath(folder, schema) + symfoware::kJournalSuffix)).size(), 0);
    }
  }
}

// A schema's new file is on the disk, its name in the folder, once its
// statement returns: the file synced once and the folder once, whether its
// name was never used or its earlier file was dropped and removed.
TEST_F(CommitOutcome, ASchemaFileIsMadeWithOneSyncOfItAndOfTheFolder) {
  // As the process's descriptors name it.
  const std::string folder = QDir(QString::fromStdString(Copy(0))).canonicalPath().toStdString();
  struct Case {
    const char* what;
    const char* schema;
    const char* before;  // committed first; nullptr for none
  };
  const Case cases[] = {
      {"a name never used", "S3", nullptr},
      {"a name whose schema was dropped", "S2", "DROP SCHEMA S2 CASCADE"},
  };
  auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) testing_odbc::RunDdl(*session, c.before);
    ASSERT_TRUE(session->Database().transaction());
    std::map<std::string, int> synced;
    syncedPaths = &synced;
    testing_odbc::RunDdl(*session, std::string("CREATE SCHEMA ") + c.schema);
    syncedPaths = nullptr;
    ASSERT_TRUE(session->Database().commit());
    const std::string file = symfoware::SchemaFilePath(folder, c.schema);
    EXPECT_EQ(synced, (std::map<std::string, int>{{file, 1}, {folder, 1}}));
    EXPECT_EQ(QFileInfo(QString::fromStdString(file)).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
  }
}

// A new data source's files are on the disk once it is made: the catalogue
// and the commit file its sessions open synced as each is made and the
// folder once for both, then the catalogue's first commit synced as any,
// its journal's name with the folder.
TEST_F(CommitOutcome, ANewDataSourcesFilesAreMadeWithOneSyncOfTheFolder) {
  // As the process's descriptors name it.
  const std::string folder = QDir(dir_.path()).canonicalPath().toStdString() + "/MADE";
  std::map<std::string, int> synced;
  syncedPaths = &synced;
  const auto session = symfoware::CreateStandinFolder(folder, "MADE", "ADMIN", "secret", "",
                                                      symfoware::TStatementLocks::Taken);
  syncedPaths = nullptr;
  constexpr int kMadeAndCommitted = 2;
  constexpr int kCommitJournalSyncs = 2;
  constexpr int kFolderSyncs = 2;
  const std::string catalogue = symfoware::SchemaFilePath(folder, symfoware::kCatalogueSchema);
  EXPECT_EQ(synced, (std::map<std::string, int>{{catalogue, kMadeAndCommitted},
                                                {catalogue + symfoware::kJournalSuffix, kCommitJournalSyncs},
                                                {folder, kFolderSyncs},
                                                {symfoware::CommitFilePath(folder), 1}}));
}

// A power cut at any write, sync, or file made or removed of a transaction,
// its pages written out before the commit and at it: whatever unsynced
// writes the disk lost (all, or the journals' alone), the transaction is
// whole or gone, and whole once its commit returned.
TEST_F(CommitOutcome, APowerCutLeavesEveryTransactionWholeOrGoneAndEveryReturnedCommitWhole) {
  const std::string wideRows = std::to_string(kWideRows);
  const std::vector<std::string> oneFile = {
      "INSERT INTO S1.WIDE WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R WHERE N < " +
          std::to_string(kInsertedWideRows) + ") SELECT " + wideRows + " + N, '" + WideText('i') + "' FROM R",
      "UPDATE S1.WIDE SET B = '" + WideText('u') + "' WHERE A <= " + wideRows};
  std::vector<std::string> severalFiles = oneFile;
  severalFiles.push_back("CREATE TABLE S1.NEWT (A INTEGER)");
  severalFiles.push_back("INSERT INTO S2.T SELECT A, B FROM S1.OLD");
  struct Case {
    const char* what;
    std::vector<std::string> statements;
    Counts before, after;
  };
  const std::string inserted = std::to_string(kInsertedWideRows);
  const Case cases[] = {
      {"one file", oneFile, {"0", "0", "0", "0"}, {inserted, wideRows, "0", "0"}},
      {"several files", severalFiles, {"0", "0", "0", "0"}, {inserted, wideRows, "1", std::to_string(kCopiedRows)}},
  };
  // Read as a fresh program reads the files (as the tools do, the journals
  // played back first), without a whole logon per cut.
  const auto outcome = [&](const std::string& folder) {
    symfoware::SqliteFolder files(folder);
    const auto count = [&](const std::string& sql) {
      QSqlQuery q = symfoware::Run(files.Database(), sql);
      return q.next() ? q.value(0).toString().toStdString() : std::string();
    };
    return Counts{count("SELECT COUNT(*) FROM S1.WIDE WHERE B = '" + WideText('i') + "'"),
                  count("SELECT COUNT(*) FROM S1.WIDE WHERE B = '" + WideText('u') + "'"),
                  count("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1' AND TABLE_NAME = 'NEWT'"),
                  count("SELECT COUNT(*) FROM S2.T")};
  };
  // Each step's folder, and what the disk held at its cut.
  const auto folderOf = [&](const Case& c, int step) {
    return dir_.filePath(QString("%1-%2").arg(&c - cases).arg(step)).toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TForkHelper children([&](int step) {
      const std::string folder = folderOf(c, step);
      return CutPowerAt(folder, c.statements, step, folder + "-lost", folder + "-kept");
    });
    ASSERT_TRUE(children.Ready());
    int step = 1;
    bool sawBefore = false;
    for (; step <= kMostCommitSteps; ++step) {
      SCOPED_TRACE("cut before step " + std::to_string(step));
      const std::string folder = Copy(folderOf(c, step));
      const std::string lost = folder + "-lost", kept = folder + "-kept";
      const int exit = testing_disk::ExitOf(children.Run(step));
      ASSERT_TRUE(exit == 0 || exit == kKilledExit) << exit;
      for (const std::string& image : {lost, kept}) {
        SCOPED_TRACE(image);
        PutInPlace(image, folder);
        if (HasFatalFailure()) return;
        const Counts found = outcome(folder);
        if (exit == 0)
          EXPECT_EQ(found, c.after) << "a returned commit is lost";
        else
          EXPECT_TRUE(found == c.before || found == c.after) << testing::PrintToString(found);
        sawBefore = sawBefore || found == c.before;
      }
      if (exit == 0) break;
    }
    EXPECT_LT(step, kMostCommitSteps) << "the commit ended";
    EXPECT_TRUE(sawBefore);
  }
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
