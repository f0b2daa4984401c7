// Schema DDL whole or not at all: CREATE SCHEMA and DROP SCHEMA ... CASCADE
// inside a transaction go with its commit or its rollback, nothing before
// them committed; a power cut or a kill at any step leaves the catalogue
// and the schema files agreeing; a full or read-only disk at any step of a
// commit or of DDL is told in the server's words, naming the data source,
// and loses nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk_model.h"
#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/fork_helper.h"

namespace {

using testing_disk::kChildFailedExit;
using testing_disk::kKilledExit;
using testing_disk::TKillingVfs;

constexpr int kMostSteps = 400;
constexpr int kRows = 20;
// Bytes of room on the disk at each try of a full disk: a step at a time
// for the first tries, then a quarter more each time.
constexpr long long kRoomStep = 2048;
constexpr int kEvenTries = 32;
constexpr long long kMostRoom = 64LL * 1024 * 1024;
long long RoomAt(int at) {
  long long room = std::min(at, kEvenTries) * kRoomStep;
  for (int i = kEvenTries; i < at; ++i) room += room / 4;
  return room;
}
constexpr char kUser[] = "ADMIN";
constexpr char kPassword[] = "secret";

// A statement as the program runs it, its end reported to the session.
void RunEnded(platform::SqlSession& session, const std::string& sql) {
  const auto done = qScopeGuard([&] { session.StatementDone(); });
  testing_odbc::RunDdl(session, sql);
}

class SchemaDdl : public ::testing::Test {
 protected:
  void SetUp() override {
    template_ = dir_.filePath("template").toStdString();
    symfoware::CreateDataSourceFolder(template_, "ORVSCHEMA", kUser, kPassword);
    auto session = symfoware::OpenStandinFolder(template_, kUser, kPassword);
    for (const std::string& sql : std::vector<std::string>
         {"CREATE SCHEMA S1", "CREATE SCHEMA S2 COMMENT 'second'", "CREATE TABLE S1.OLD (A INTEGER, B VARCHAR(8))",
          "CREATE TABLE S2.T (A INTEGER, B VARCHAR(8))", "CREATE VIEW S2.V AS SELECT A FROM S2.T",
          "CREATE INDEX S2.TI ON T (B)",
          "INSERT INTO S1.OLD WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R WHERE N < " +
              std::to_string(kRows) + ") SELECT N, 'row' FROM R",
          "INSERT INTO S2.T SELECT A, B FROM S1.OLD"})
      RunEnded(*session, sql);
  }

  // A fresh copy of the data source's files.
  std::string Copy(const std::string& name) {
    const QString target = dir_.filePath(QString::fromStdString(name));
    QDir().mkpath(target);
    for (const QString& file : QDir(QString::fromStdString(template_)).entryList(QDir::Files))
      QFile::copy(QString::fromStdString(template_) + '/' + file, target + '/' + file);
    return Path(name);
  }
  // The path of a copy made.
  std::string Path(const std::string& name) const {
    return QDir(dir_.filePath(QString::fromStdString(name))).canonicalPath().toStdString();
  }

  // `statements`, in one transaction committed at their end or each alone,
  // the disk cut (with `lost` and `kept`, as the commit tests' disk model
  // leaves it: every unsynced write lost, or the schema files' kept) or the
  // process killed before the `step`th step of SQLite's file operations,
  // or right after the last returned. Run as the child of a TForkHelper:
  // its exit code, 0 when every statement and the commit returned.
  static int EndAt(const std::string& folder, const std::vector<std::string>& statements, bool inTransaction, int step,
                   const std::optional<std::pair<std::string, std::string>>& images) {
    return testing_disk::ExitCodeOf("schema DDL child", [&] {
      TKillingVfs::Install();
      auto session = symfoware::OpenStandinFolder(folder, kUser, kPassword);
      testing_disk::SpillEarly(session->Database());
      std::optional<testing_disk::TPowerCut> cut;
      if (images) cut.emplace(folder, images->first, images->second);
      TKillingVfs::countdown = step;
      if (inTransaction && !session->Database().transaction()) return kChildFailedExit;
      for (const std::string& sql : statements) RunEnded(*session, sql);
      bool ok = true;
      if (inTransaction) {
        session->Committing();
        ok = session->Database().commit();
      }
      TKillingVfs::countdown = 0;
      if (cut) cut->Cut();
      return ok ? 0 : kChildFailedExit;
    });
  }

  // Whether two folders hold the same files with the same bytes.
  static bool SameFiles(const std::string& one, const std::string& other) {
    const QDir a(QString::fromStdString(one)), b(QString::fromStdString(other));
    const QStringList names = a.entryList(QDir::Files | QDir::Hidden);
    if (names != b.entryList(QDir::Files | QDir::Hidden)) return false;
    return std::all_of(names.begin(), names.end(), [&](const QString& name) {
      QFile x(a.filePath(name)), y(b.filePath(name));
      return x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly) && x.readAll() == y.readAll();
    });
  }

  QTemporaryDir dir_;
  std::string template_;
};

// What a program logging on finds: the rows of S1.OLD, then each schema the
// catalogue lists with the tables and views it lists there. The schema
// files must be those of the listed schemas, each holding what the
// catalogue lists of it; a disagreement is the outcome's last word.
std::vector<std::string> Found(const std::string& folder) {
  auto session = symfoware::OpenStandinFolder(folder, kUser, kPassword);
  const auto rows = [&](const std::string& sql) { return testing_odbc::SqliteQuery(*session, sql); };
  std::vector<std::string> found{"rows " + rows("SELECT COUNT(*) FROM S1.OLD").at(0).at(0)};
  std::vector<std::string> listed;
  for (const auto& row : rows("SELECT SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME <> 'RDBII_SYSTEM' "
                              "ORDER BY SCHEMA_NAME"))
    listed.push_back(row.at(0));
  for (const std::string& schema : listed) {
    std::string catalogued, filed;
    for (const auto& row : rows("SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = '" + schema +
                                "' ORDER BY TABLE_NAME"))
      catalogued += " " + row.at(0);
    for (const auto& row :
         rows("SELECT name FROM \"" + schema + "\".sqlite_master WHERE type IN ('table', 'view') ORDER BY name"))
      filed += " " + row.at(0);
    found.push_back(schema + ":" + catalogued);
    if (filed != catalogued) found.push_back("file of " + schema + " holds" + filed);
  }
  std::vector<std::string> files = symfoware::SchemaFilesIn(folder);
  std::sort(files.begin(), files.end());
  if (files != listed) found.push_back("files " + testing::PrintToString(files));
  return found;
}

const std::vector<std::string> kBefore = {"rows " + std::to_string(kRows), "S1: OLD", "S2: T V"};

// Schema DDL whose end the disk's tests cut short, and what it leaves.
struct TCutCase {
  const char* what;
  std::vector<std::string> statements;
  bool inTransaction;
  std::vector<std::string> after;
  // Whether the power cuts try it too (a kill always does): a schema made
  // alone writes nothing the one made with a table does not.
  bool powerCut = true;
};
const std::vector<TCutCase>& CutCases() {
  static const std::vector<TCutCase> cases = {
      {"create", {"CREATE SCHEMA S3"}, false, {"rows " + std::to_string(kRows), "S1: OLD", "S2: T V", "S3:"}, false},
      {"drop", {"DROP SCHEMA S2 CASCADE"}, false, {"rows " + std::to_string(kRows), "S1: OLD"}},
      {"create with a table, committed",
       {"CREATE SCHEMA S3", "CREATE TABLE S3.T3 (A INTEGER)", "INSERT INTO S3.T3 SELECT A FROM S1.OLD"},
       true,
       {"rows " + std::to_string(kRows), "S1: OLD", "S2: T V", "S3: T3"}},
      {"drop with a row, committed",
       {"DELETE FROM S1.OLD WHERE A > 10", "DROP SCHEMA S2 CASCADE"},
       true,
       {"rows 10", "S1: OLD"}},
  };
  return cases;
}

// Each form of schema DDL after a row written in the same transaction, the
// transaction rolled back (by ROLLBACK, or by closing without a commit) or
// committed: all of it goes, or all of it stays.
TEST_F(SchemaDdl, SchemaDdlInATransactionGoesWithItsRollbackAndStaysWithItsCommit) {
  const std::string added = "rows " + std::to_string(kRows + 1);
  struct Case {
    const char* what;
    std::vector<std::string> statements;
    std::vector<std::string> committed;
  };
  const Case cases[] = {
      {"create", {"CREATE SCHEMA S3"}, {added, "S1: OLD", "S2: T V", "S3:"}},
      {"create with a table",
       {"CREATE SCHEMA S3", "CREATE TABLE S3.T3 (A INTEGER)", "INSERT INTO S3.T3 VALUES (1)"},
       {added, "S1: OLD", "S2: T V", "S3: T3"}},
      {"drop", {"DROP SCHEMA S2 CASCADE"}, {added, "S1: OLD"}},
      {"drop and make again",
       {"DROP SCHEMA S2 CASCADE", "CREATE SCHEMA S2", "CREATE TABLE S2.N (A INTEGER)"},
       {added, "S1: OLD", "S2: N"}},
      {"make and drop", {"CREATE SCHEMA S3", "CREATE TABLE S3.T3 (A INTEGER)", "DROP SCHEMA S3 CASCADE"}, {added, "S1: OLD", "S2: T V"}},
  };
  enum class End { Rollback, Close, Commit };
  int n = 0;
  for (const Case& c : cases) {
    for (const End end : {End::Rollback, End::Close, End::Commit}) {
      SCOPED_TRACE(std::string(c.what) + (end == End::Commit ? ", committed" : end == End::Close ? ", closed" : ", rolled back"));
      const std::string folder = Copy(std::to_string(++n));
      {
        auto session = symfoware::OpenStandinFolder(folder, kUser, kPassword);
        // Another program on the data source the while, as it follows it.
        auto other = symfoware::OpenStandinFolder(folder, kUser, kPassword);
        ASSERT_TRUE(session->Database().transaction());
        RunEnded(*session, "INSERT INTO S1.OLD VALUES (0, 'first')");
        for (const std::string& sql : c.statements) ASSERT_NO_THROW(RunEnded(*session, sql)) << sql;
        // Nothing of it is seen elsewhere before its end.
        EXPECT_EQ(testing_odbc::RewrittenQuery(*other, "SELECT COUNT(*) FROM S1.OLD").at(0).at(0), std::to_string(kRows));
        other->StatementDone();
        if (end == End::Commit) {
          session->Committing();
          ASSERT_TRUE(session->Database().commit());
        } else if (end == End::Rollback) {
          ASSERT_TRUE(session->Database().rollback());
          // The session goes on as before the transaction.
          RunEnded(*session, "INSERT INTO S1.OLD VALUES (0, 'again')");
          RunEnded(*session, "DELETE FROM S1.OLD WHERE A = 0");
        }
        // The other program follows what was committed.
        EXPECT_EQ("rows " + testing_odbc::RewrittenQuery(*other, "SELECT COUNT(*) FROM S1.OLD").at(0).at(0),
                  end == End::Commit ? added : kBefore.front());
        other->StatementDone();
      }
      EXPECT_EQ(Found(folder), end == End::Commit ? c.committed : kBefore);
    }
  }
}

// A program that follows the data source sees a schema dropped and made
// again under its name by another as the new one, in its own file.
TEST_F(SchemaDdl, AProgramFollowsASchemaDroppedAndMadeAgainElsewhere) {
  const std::string folder = Copy("again");
  auto follower = symfoware::OpenStandinFolder(folder, kUser, kPassword);
  EXPECT_EQ(testing_odbc::RewrittenQuery(*follower, "SELECT COUNT(*) FROM S2.T").at(0).at(0), std::to_string(kRows));
  follower->StatementDone();
  {
    auto dropper = symfoware::OpenStandinFolder(folder, kUser, kPassword);
    RunEnded(*dropper, "DROP SCHEMA S2 CASCADE");
    RunEnded(*dropper, "CREATE SCHEMA S2");
    RunEnded(*dropper, "CREATE TABLE S2.T (A INTEGER, B VARCHAR(8))");
    RunEnded(*dropper, "INSERT INTO S2.T VALUES (7, 'new')");
  }
  EXPECT_EQ(testing_odbc::RewrittenQuery(*follower, "SELECT A, B FROM S2.T"),
            (std::vector<std::vector<std::string>>{{"7", "new"}}));
  follower->StatementDone();
  RunEnded(*follower, "INSERT INTO S2.T VALUES (8, 'follower')");
  follower.reset();
  EXPECT_EQ(Found(folder), (std::vector<std::string>{"rows " + std::to_string(kRows), "S1: OLD", "S2: T"}));
}

// A power cut at any write, sync, or file made or removed of schema DDL,
// or right after it returned: whatever unsynced writes the disk lost,
// the catalogue and the schema files agree, as before it or as after it,
// and as after it once it returned.
class SchemaDdlCut : public SchemaDdl, public ::testing::WithParamInterface<size_t> {};

// Each case its own test: a case's cuts take long on a slow disk.
std::string CutCaseName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name = CutCases().at(info.param).what;
  std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
  return name;
}

TEST_P(SchemaDdlCut, APowerCutLeavesSchemaDdlWholeOrGoneWithTheCatalogueAndFilesAgreeing) {
  {
    const TCutCase& c = CutCases().at(GetParam());
    if (!c.powerCut) GTEST_SKIP() << "a schema made alone writes nothing the one made with a table does not";
    SCOPED_TRACE(c.what);
    const auto nameOf = [](int step) { return "cut" + std::to_string(step); };
    const TForkHelper children([&](int step) {
      const std::string folder = Path(nameOf(step));
      return EndAt(folder, c.statements, c.inTransaction, step, std::pair{folder + "-lost", folder + "-kept"});
    });
    ASSERT_TRUE(children.Ready());
    int step = 1;
    bool sawBefore = false;
    for (; step <= kMostSteps; ++step) {
      SCOPED_TRACE("cut before step " + std::to_string(step));
      const std::string folder = Copy(nameOf(step));
      const std::string lost = folder + "-lost", kept = folder + "-kept";
      const int exit = testing_disk::ExitOf(children.Run(step));
      ASSERT_TRUE(exit == 0 || exit == kKilledExit) << exit;
      // Before any unsynced write the two images are one.
      std::vector<std::string> images = {lost};
      if (!SameFiles(lost, kept)) images.push_back(kept);
      for (const std::string& image : images) {
        SCOPED_TRACE(image);
        testing_disk::PutInPlace(image, folder);
        if (HasFatalFailure()) return;
        const std::vector<std::string> found = Found(folder);
        if (exit == 0)
          EXPECT_EQ(found, c.after) << "a returned statement is lost";
        else
          EXPECT_TRUE(found == kBefore || found == c.after) << testing::PrintToString(found);
        sawBefore = sawBefore || found == kBefore;
      }
      if (exit == 0) break;
    }
    EXPECT_LT(step, kMostSteps) << "the statement ended";
    EXPECT_TRUE(sawBefore);
  }
}

// A program killed at any step of its schema DDL, while another program
// has the data source open: the other goes on seeing the schema whole or
// gone, and a logon after finds the catalogue and the files agreeing.
TEST_P(SchemaDdlCut, AKillAtAnyStepOfSchemaDdlLeavesItWholeOrGoneForTheOtherProgram) {
  {
    const TCutCase& c = CutCases().at(GetParam());
    SCOPED_TRACE(c.what);
    const auto nameOf = [](int step) { return "kill" + std::to_string(step); };
    const TForkHelper children(
        [&](int step) { return EndAt(Path(nameOf(step)), c.statements, c.inTransaction, step, std::nullopt); });
    ASSERT_TRUE(children.Ready());
    int step = 1;
    bool sawBefore = false, sawAfter = false;
    for (; step <= kMostSteps; ++step) {
      SCOPED_TRACE("killed before step " + std::to_string(step));
      const std::string folder = Copy(nameOf(step));
      auto other = symfoware::OpenStandinFolder(folder, kUser, kPassword);
      const auto count = [&](const std::string& sql) {
        std::string value = testing_odbc::RewrittenQuery(*other, sql).at(0).at(0);
        other->StatementDone();
        return value;
      };
      ASSERT_EQ(count("SELECT COUNT(*) FROM S2.T"), std::to_string(kRows));
      const int exit = testing_disk::ExitOf(children.Run(step));
      ASSERT_TRUE(exit == 0 || exit == kKilledExit) << exit;
      // The other program's next statements see S2 with its rows, or none.
      const bool s2 = count("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME = 'S2'") == "1";
      if (s2) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM S2.T"), std::to_string(kRows));
      } else {
        EXPECT_THROW(count("SELECT COUNT(*) FROM S2.T"), platform::SqlError);
      }
      other.reset();
      const std::vector<std::string> found = Found(folder);
      if (exit == 0)
        EXPECT_EQ(found, c.after);
      else
        EXPECT_TRUE(found == kBefore || found == c.after) << testing::PrintToString(found);
      sawBefore = sawBefore || found == kBefore;
      sawAfter = sawAfter || found == c.after;
      if (HasFatalFailure() || exit == 0) break;
    }
    EXPECT_LT(step, kMostSteps) << "the statement ended";
    EXPECT_TRUE(sawBefore);
    EXPECT_TRUE(sawAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SchemaDdlCut, ::testing::Range<size_t>(0, CutCases().size()), CutCaseName);

// A full disk (room for a growing number of bytes) and a file system that
// turns read-only (at a growing step of SQLite's file operations), at each
// point of a commit and of DDL until it goes through: every failure is the
// server's coded message naming the data source and what to do, never
// SQLite's own words, and the data source is as before or, once the
// statement returned, as after it.
TEST_F(SchemaDdl, AFullOrReadOnlyDiskAtAnyStepIsToldInTheServersWordsAndLosesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> statements;  // the last (or, in a transaction, the commit) meets the disk
    bool inTransaction;
    std::vector<std::string> after;
  };
  const std::string rows = "rows " + std::to_string(kRows);
  const Case cases[] = {
      {"a commit over several files",
       {"DELETE FROM S1.OLD WHERE A > 10", "CREATE TABLE S1.NEWT (A INTEGER)", "INSERT INTO S2.T SELECT A, B FROM S1.OLD"},
       true,
       {"rows 10", "S1: NEWT OLD", "S2: T V"}},
      {"CREATE SCHEMA", {"CREATE SCHEMA S3"}, false, {rows, "S1: OLD", "S2: T V", "S3:"}},
      {"DROP SCHEMA", {"DROP SCHEMA S2 CASCADE"}, false, {rows, "S1: OLD"}},
      {"CREATE TABLE", {"CREATE TABLE S1.NEWT (A INTEGER, B VARCHAR(8))"}, false, {rows, "S1: NEWT OLD", "S2: T V"}},
      {"CREATE INDEX", {"CREATE INDEX S1.OI ON OLD (B)"}, false, {rows, "S1: OLD", "S2: T V"}},
  };
  const char* const kSqliteTexts[] = {"database or disk is full", "disk I/O error", "unable to open database file",
                                      "attempt to write a readonly database"};
  TKillingVfs::Install();
  const auto disarm = qScopeGuard([] {
    TKillingVfs::Disarm();
    symfoware::SetDiskSpaceForTests(-1);
  });
  enum class Disk { Full, ReadOnly };
  int n = 0;
  for (const Case& c : cases) {
    for (const Disk disk : {Disk::Full, Disk::ReadOnly}) {
      SCOPED_TRACE(std::string(c.what) + (disk == Disk::Full ? ", full disk" : ", read-only file system"));
      bool ran = false, refused = false;
      for (int at = 0; !ran && at <= kMostSteps && (disk == Disk::ReadOnly || RoomAt(at) <= kMostRoom); ++at) {
        SCOPED_TRACE("at " + std::to_string(at));
        const std::string folder = Copy("disk" + std::to_string(++n));
        std::string failure;
        {
          auto session = symfoware::OpenStandinFolder(folder, kUser, kPassword);
          if (c.inTransaction) {
            ASSERT_TRUE(session->Database().transaction());
          }
          for (size_t i = 0; i + 1 < c.statements.size(); ++i) RunEnded(*session, c.statements[i]);
          const auto arm = [&] {
            if (disk == Disk::Full) {
              symfoware::SetDiskSpaceForTests(RoomAt(at));
            } else {
              TKillingVfs::turnsReadOnly = true;
              TKillingVfs::writesCount = true;
              TKillingVfs::countdown = at + 1;
            }
          };
          try {
            if (!c.inTransaction) arm();
            RunEnded(*session, c.statements.back());
            if (c.inTransaction) {
              session->Committing();
              arm();
              if (!session->Database().commit())
                failure = session->TransactionErrorText(session->Database().lastError(), "COMMIT");
            }
          } catch (const platform::SqlError& e) {
            failure = e.what();
          }
          ran = failure.empty();
          TKillingVfs::Disarm();
          symfoware::SetDiskSpaceForTests(-1);
          if (!ran) session->Database().rollback();
        }
        if (!ran) {
          refused = true;
          EXPECT_TRUE(failure.starts_with(symfoware::StandinMessage("JYP50"))) << failure;
          EXPECT_NE(failure.find(folder), std::string::npos) << failure;
          EXPECT_NE(failure.find("もう一度実行してください"), std::string::npos) << failure;
          for (const char* text : kSqliteTexts) EXPECT_EQ(failure.find(text), std::string::npos) << failure;
        }
        const std::vector<std::string> found = Found(folder);
        if (ran) {
          EXPECT_EQ(found, c.after);
        } else {
          EXPECT_TRUE(found == kBefore || found == c.after) << testing::PrintToString(found);
        }
        if (HasFailure()) return;
      }
      EXPECT_TRUE(ran) << "never went through";
      EXPECT_TRUE(refused) << "never met the disk";
    }
  }
}

}  // namespace
