#include "objedit/core/rebuildrecord.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "objedit/core/rebuildcheck.h"

namespace {

TRebuildRecord SampleRecord(const std::string& saved) {
  TRebuildRecord r;
  r.DataSource = "ORVTEST";
  r.User = "ADMIN";
  r.Schema = "S1";
  r.Table = "表";
  r.Copy = "\"表_1212150000\"";
  r.OldColumns = {"C1", "C,2", "列\"3"};
  r.NewColumns = {"C1", "列\"3", "C,2"};
  r.Saved = saved;
  r.Stage = TRebuildStage::SecondCommitting;
  r.Separator = "/";
  r.Objects = {{kRebuildIndex, "S1", "IX"}, {kRebuildView, "S1", "V"}, {kRebuildTrigger, "S1", "TR"}};
  r.WayBack = {{TWayBackStep::TKind::Create, {"CREATE TABLE S1.\"表\" (C1 INTEGER)", "/"}, "CREATE TABLE", {}},
               {TWayBackStep::TKind::Rows, {"INSERT INTO S1.\"表\" (C1) SELECT C1 FROM S1.\"表_1\"", "/"}, "", {}},
               {TWayBackStep::TKind::Kept, {"CREATE VIEW S1.V AS SELECT C1 FROM S1.\"表\"", "/"}, "CREATE VIEW", {}},
               {TWayBackStep::TKind::Kept, {"GRANT SELECT ON TABLE S1.V TO U2", "/"}, "GRANT", 2}};
  return r;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A record is written whole, private and beside its saved definitions, and
// read back as written, hostile names and all; what is no record is none.
TEST(RebuildRecord, IsWrittenPrivateBesideTheSavedDefinitionsAndReadBackWhole) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const std::string folder = root + "/S1/TABLE";
  const std::string saved = folder + "/表_rebuild_00.SQL";
  const std::string path = RebuildRecordPath(folder, saved);
  EXPECT_EQ(path, folder + "/表_rebuild_00.rebuild");
  const TRebuildRecord record = SampleRecord(saved);
  ASSERT_EQ(WriteRebuildRecord(path, record), 0);
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Mode(folder), 0700u);
  std::string problem;
  const std::optional<TRebuildRecord> read = ReadOwnRebuildRecord(root, path, problem);
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->DataSource, record.DataSource);
  EXPECT_EQ(read->User, record.User);
  EXPECT_EQ(read->Table, record.Table);
  EXPECT_EQ(read->Copy, record.Copy);
  EXPECT_EQ(read->OldColumns, record.OldColumns);
  EXPECT_EQ(read->NewColumns, record.NewColumns);
  EXPECT_EQ(read->Saved, saved);
  EXPECT_EQ(read->Stage, TRebuildStage::SecondCommitting);
  EXPECT_EQ(read->Objects, record.Objects);
  ASSERT_EQ(read->WayBack.size(), record.WayBack.size());
  for (size_t i = 0; i < record.WayBack.size(); ++i) {
    EXPECT_EQ(read->WayBack[i].Kind, record.WayBack[i].Kind) << i;
    EXPECT_EQ(read->WayBack[i].Statements, record.WayBack[i].Statements) << i;
    EXPECT_EQ(read->WayBack[i].Needs, record.WayBack[i].Needs) << i;
  }
  EXPECT_EQ(FindRebuildRecords({root, root, root + "/missing"}), std::vector<std::string>{path});

  // Damaged, cut short, of another format, or a step needing one after it.
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  file.close();
  for (const QByteArray& bytes : {whole.left(whole.size() / 2), QByteArray("{\"format\": 2}"), QByteArray("x"),
                                  QByteArray(whole).replace("\"needs\": 2", "\"needs\": 3")}) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    EXPECT_FALSE(ReadOwnRebuildRecord(root, path, problem)) << bytes.left(40).toStdString();
    EXPECT_EQ(problem, "記録の形式が正しくありません。") << bytes.left(40).toStdString();
  }

  // Never written through a link put in the record's place.
  ASSERT_EQ(RemoveRebuildRecord(path), 0);
  const std::string elsewhere = root + "/elsewhere";
  ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
  EXPECT_NE(WriteRebuildRecord(path, record), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(elsewhere)));
  // The link is listed for the reading to refuse, and is never read.
  EXPECT_EQ(FindRebuildRecords({root}), std::vector<std::string>{path});
  EXPECT_FALSE(ReadOwnRebuildRecord(root, path, problem));
  EXPECT_FALSE(problem.empty());
}

// What a record comes to with the table and copy as found.
TEST(RebuildRecord, IsJudgedByTheCopyTheRowsAndTheDependents) {
  const TRebuildRecord committing = SampleRecord("");
  TRebuildRecord committed = committing;
  committed.Stage = TRebuildStage::SecondCommitted;
  TRebuildRecord first = committing;
  first.Stage = TRebuildStage::FirstCommitting;
  TRebuildRecord back = committing;
  back.Stage = TRebuildStage::GoingBack;
  const std::vector<std::string> old = committing.OldColumns;
  const std::vector<std::string> edited = committing.NewColumns;
  std::vector<std::string> added = edited;
  added.push_back("X");
  struct Case {
    const char* what;
    const TRebuildRecord& record;
    TRebuildFinding found;
    TRebuildVerdict verdict;
  };
  const std::vector<Case> cases{
      {"copy gone, table there", first, {true, false, 3, {}, {}, edited, {}}, TRebuildVerdict::Gone},
      {"copy gone, table there as it was", first, {true, false, 3, {}, {}, old, {}}, TRebuildVerdict::Gone},
      {"copy gone, table empty", first, {true, false, 0, {}, {"S1.IX"}, edited, {}}, TRebuildVerdict::Lost},
      {"copy gone, table of other columns", first, {true, false, 3, {}, {}, {"C1", "X"}, {}}, TRebuildVerdict::Lost},
      {"copy and table gone", first, {false, false, {}, {}, {}, {}, {}}, TRebuildVerdict::Lost},
      {"between the stages", first, {true, true, 0, 3, {"S1.IX"}, edited, old}, TRebuildVerdict::Unfinished},
      {"between the stages, table gone", first, {false, true, {}, 3, {"S1.IX"}, {}, old}, TRebuildVerdict::Unfinished},
      {"between the stages, rows written since", first, {true, true, 2, 3, {"S1.IX"}, edited, old},
       TRebuildVerdict::MovedOn},
      {"between the stages, a column added since", first, {true, true, 0, 3, {"S1.IX"}, added, old},
       TRebuildVerdict::MovedOn},
      {"second stage committed", committed, {true, true, 3, 3, {}, edited, old}, TRebuildVerdict::Finished},
      {"second stage committing, rows and dependents in", committing, {true, true, 3, 3, {}, edited, old},
       TRebuildVerdict::Finished},
      {"second stage committing, rows in the copy", committing, {true, true, 0, 3, {"S1.IX"}, edited, old},
       TRebuildVerdict::Unfinished},
      {"second stage committing, no rows to tell by", committing, {true, true, 0, 0, {}, edited, old},
       TRebuildVerdict::Unfinished},
      {"going back, the old table made with its rows", back, {true, true, 3, 3, {"S1.IX"}, old, old},
       TRebuildVerdict::Unfinished},
      {"gone back but for the copy's drop", back, {true, true, 3, 3, {}, old, old}, TRebuildVerdict::Finished},
      {"going back, a table of other columns whole", back, {true, true, 3, 3, {}, added, old}, TRebuildVerdict::MovedOn},
      {"going back, the old table with rows written since", back, {true, true, 5, 3, {"S1.IX"}, old, old},
       TRebuildVerdict::MovedOn},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeRebuild(c.record, c.found), c.verdict) << c.what;
}

}  // namespace
