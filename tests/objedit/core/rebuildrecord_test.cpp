/*
 * Checks the rebuild record: it is kept beside the saved definitions, written with private
 * permissions and read back field for field, while damaged records and links in its place are
 * refused. It also checks how JudgeRebuild turns a record, plus what is found of the table and its
 * copy, into a verdict. ChangeSinceRebuild and ChangeLines then describe what changed since the
 * rebuild. SampleRecord and the found() helper build the inputs that each case varies.
 */
#include "objedit/core/rebuildrecord.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "objedit/core/rebuildcheck.h"

namespace {

// Names with a comma, a double quote and non-ASCII characters test that writing and reading keep
// them exact.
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
  // Needs names an earlier step by index: the GRANT at index 3 needs the view made at index 2.
  r.WayBack = {{TWayBackStep::TKind::Create, {"CREATE TABLE S1.\"表\" (C1 INTEGER)", "/"}, "CREATE TABLE", {}},
               {TWayBackStep::TKind::Rows, {"INSERT INTO S1.\"表\" (C1) SELECT C1 FROM S1.\"表_1\"", "/"}, "", {}},
               {TWayBackStep::TKind::Kept, {"CREATE VIEW S1.V AS SELECT C1 FROM S1.\"表\"", "/"}, "CREATE VIEW", {}},
               {TWayBackStep::TKind::Kept, {"GRANT SELECT ON TABLE S1.V TO U2", "/"}, "GRANT", 2}};
  return r;
}

// Uses lstat so a link is not followed, and returns the permission bits, or 0 when the path is
// missing.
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
  // The record takes the saved file's name with .rebuild in place of .SQL, in the same folder.
  const std::string path = RebuildRecordPath(folder, saved);
  EXPECT_EQ(path, folder + "/表_rebuild_00.rebuild");
  const TRebuildRecord record = SampleRecord(saved);
  // A result of 0 means the write succeeded; the folder did not exist before, so the write also
  // makes it.
  ASSERT_EQ(WriteRebuildRecord(path, record), 0);
  EXPECT_EQ(Mode(path), 0600u);
  // The folder made for the record is private too.
  EXPECT_EQ(Mode(folder), 0700u);
  std::string problem;
  // problem stays empty when the record is read back.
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
  // Repeated roots list the record only once, and a missing root adds nothing.
  EXPECT_EQ(FindRebuildRecords({root, root, root + "/missing"}), std::vector<std::string>{path});

  // Damaged, cut short, of another format, or a step needing one after it.
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  file.close();
  // There are four bad contents: the first half of the file, another format number, bytes that are
  // not JSON, and the GRANT's needs turned to 3, which does not come before it.
  for (const QByteArray& bytes : {whole.left(whole.size() / 2), QByteArray("{\"format\": 2}"), QByteArray("x"),
                                  QByteArray(whole).replace("\"needs\": 2", "\"needs\": 3")}) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    EXPECT_FALSE(ReadOwnRebuildRecord(root, path, problem)) << bytes.left(40).toStdString();
    // Every bad content gives the same fixed message.
    EXPECT_EQ(problem, "記録の形式が正しくありません。") << bytes.left(40).toStdString();
  }

  // Never written through a link put in the record's place.
  ASSERT_EQ(RemoveRebuildRecord(path), 0);
  const std::string elsewhere = root + "/elsewhere";
  // The link points at a path that does not exist, so writing through it would create that path.
  ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
  EXPECT_NE(WriteRebuildRecord(path, record), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(elsewhere)));
  // The link is listed for the reading to refuse, and is never read.
  EXPECT_EQ(FindRebuildRecords({root}), std::vector<std::string>{path});
  EXPECT_FALSE(ReadOwnRebuildRecord(root, path, problem));
  EXPECT_FALSE(problem.empty());
}

// What a record comes to with the table and copy as found: by the table's
// code, its columns, what hangs on it and its rows against the copy's,
// never by counts alone.
TEST(RebuildRecord, IsJudgedByTheTablesContentsAgainstWhatTheRebuildLeft) {
  // The cases compare the found table's code with this 100: one case finds 100, the rest find 101
  // or 102.
  TRebuildRecord first = SampleRecord("");
  first.Stage = TRebuildStage::FirstCommitting;
  first.TableCode = "100";
  // Inventory entries are tab-separated text; this one is the grant that every inventory shares.
  const std::string owner = "GRANT\tADMIN\tSELECT\tYES";
  const auto columns = [](const std::vector<std::string>& names, const std::string& type) {
    std::vector<std::string> entries;
    for (const std::string& name : names) entries.push_back(name + "\t" + type + "\t\t\t\tYES\t");
    return entries;
  };
  // Left is the table as the first stage leaves it, with the new columns and only the owner's
  // grant. Before is the table as it was, with its grant to U2, its index, trigger and view.
  first.Left = TTableInventory{columns(first.NewColumns, "IN"), {owner}};
  first.Before = TTableInventory{columns(first.OldColumns, "IN"),
                                 {owner, "GRANT\tU2\tSELECT\tNO", "INDEX\tIX", "TRIGGER\tS1\tTR", "VIEW\tS1\tV"}};
  // These records differ from first only in Stage.
  TRebuildRecord committing = first;
  committing.Stage = TRebuildStage::SecondCommitting;
  TRebuildRecord committed = first;
  committed.Stage = TRebuildStage::SecondCommitted;
  TRebuildRecord back = first;
  back.Stage = TRebuildStage::GoingBack;
  const TTableInventory left = *first.Left;
  const TTableInventory old = *first.Before;
  // Adds a dependent and sorts, so the list keeps the sorted order that the recorded inventories
  // have.
  const auto with = [](TTableInventory inventory, const std::string& dependent) {
    inventory.Dependents.push_back(dependent);
    std::sort(inventory.Dependents.begin(), inventory.Dependents.end());
    return inventory;
  };
  // retyped keeps the column names with another type; added has one column more.
  TTableInventory retyped = left;
  retyped.Columns = columns(first.NewColumns, "CH");
  TTableInventory added = left;
  added.Columns.push_back("X\tIN\t\t\t\tYES\t");
  // The fields are rows only in the table, then rows only in the copy, as ChangeLines below shows
  // with 100 and 100.
  const TRowDifference same{0, 0};
  const TRowDifference updated{100, 100};
  // The table found: whether it and the copy stand, their counts, the
  // missing dependents, the table's code, what hangs on it and its rows
  // against the copy's.
  const auto found = [&](bool table, bool copy, std::optional<long long> rows, std::optional<long long> copyRows,
                         std::vector<std::string> missing, const std::string& code,
                         std::optional<TTableInventory> inventory, std::optional<TRowDifference> diff) {
    TRebuildFinding f;
    f.TableExists = table;
    f.CopyExists = copy;
    f.TableRows = rows;
    f.CopyRows = copyRows;
    f.Missing = std::move(missing);
    f.TableCode = code;
    f.Table = inventory;
    f.Rows = diff;
    if (inventory)
      for (const std::string& column : inventory->Columns) f.TableColumns.push_back(column.substr(0, column.find('\t')));
    // A copy that stands is always given the old columns.
    if (copy) f.CopyColumns = first.OldColumns;
    return f;
  };
  // The index that the rebuild has not made again, listed as missing.
  const std::vector<std::string> ix{"S1.IX"};
  struct Case {
    const char* what;
    const TRebuildRecord& record;
    TRebuildFinding found;
    TRebuildVerdict verdict;
  };
  // With the copy gone, the table is Gone under code 100, or under 101 with rows; it is Lost when
  // empty, of other columns or missing. In the first stage with the copy standing, an empty table
  // as left is Unfinished, while rows, an unknown count, other columns or types, or a user's
  // dependent make it MovedOn. In the second stage, equal rows with nothing missing are Finished,
  // and rows only in the copy are Unfinished. Going back, equal rows are Finished once nothing is
  // missing; changed or uncompared rows, or extra dependents, make it MovedOn.
  const std::vector<Case> cases{
      {"copy gone, the table under its own code, empty", first, found(true, false, 0, {}, ix, "100", old, {}),
       TRebuildVerdict::Gone},
      {"copy gone, table there", first, found(true, false, 3, {}, {}, "101", left, {}), TRebuildVerdict::Gone},
      {"copy gone, table there as it was", first, found(true, false, 3, {}, {}, "101", old, {}), TRebuildVerdict::Gone},
      {"copy gone, table empty", first, found(true, false, 0, {}, ix, "101", left, {}), TRebuildVerdict::Lost},
      {"copy gone, table of other columns", first,
       found(true, false, 3, {}, {}, "101", TTableInventory{{"C1\tIN", "X\tIN"}, {}}, {}), TRebuildVerdict::Lost},
      {"copy and table gone", first, found(false, false, {}, {}, {}, "", {}, {}), TRebuildVerdict::Lost},
      {"between the stages", first, found(true, true, 0, 3, ix, "101", left, {}), TRebuildVerdict::Unfinished},
      {"between the stages, table gone", first, found(false, true, {}, 3, ix, "", {}, {}), TRebuildVerdict::Unfinished},
      {"between the stages, rows written since", first, found(true, true, 2, 3, ix, "101", left, TRowDifference{2, 3}),
       TRebuildVerdict::MovedOn},
      {"between the stages, uncounted", first, found(true, true, {}, 3, ix, "101", left, {}), TRebuildVerdict::MovedOn},
      {"between the stages, a column added since", first, found(true, true, 0, 3, ix, "101", added, {}),
       TRebuildVerdict::MovedOn},
      {"between the stages, made again empty with other types", first, found(true, true, 0, 3, ix, "102", retyped, {}),
       TRebuildVerdict::MovedOn},
      {"between the stages, an index of the user's", first,
       found(true, true, 0, 3, ix, "101", with(left, "INDEX\tMINE"), {}), TRebuildVerdict::MovedOn},
      {"between the stages, a grant of the user's", first,
       found(true, true, 0, 3, ix, "101", with(left, "GRANT\tU2\tUPDATE\tNO"), {}), TRebuildVerdict::MovedOn},
      {"second stage committed", committed, found(true, true, 3, 3, {}, "101", old, same), TRebuildVerdict::Finished},
      {"second stage committing, rows and dependents in", committing, found(true, true, 3, 3, {}, "101", old, same),
       TRebuildVerdict::Finished},
      {"second stage committing, rows in the copy", committing, found(true, true, 0, 3, ix, "101", left, {}),
       TRebuildVerdict::Unfinished},
      {"second stage committing, empty, every dependent made", committing, found(true, true, 0, 0, {}, "101", old, {}),
       TRebuildVerdict::Finished},
      {"going back, the old table made with its rows", back, found(true, true, 3, 3, ix, "102", old, same),
       TRebuildVerdict::Unfinished},
      {"gone back but for the copy's drop", back, found(true, true, 3, 3, {}, "102", old, same),
       TRebuildVerdict::Finished},
      {"going back, a table of other columns whole", back, found(true, true, 3, 3, {}, "102", added, same),
       TRebuildVerdict::MovedOn},
      {"going back, the old table with rows updated since", back, found(true, true, 3, 3, ix, "102", old, updated),
       TRebuildVerdict::MovedOn},
      {"going back, rows that cannot be compared", back, found(true, true, 3, 3, ix, "102", old, {}),
       TRebuildVerdict::MovedOn},
      {"going back, a trigger of the user's", back,
       found(true, true, 3, 3, ix, "102", with(old, "TRIGGER\tS1\tMINE"), same), TRebuildVerdict::MovedOn},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeRebuild(c.record, c.found), c.verdict) << c.what;

  // What changed is said as it is: the rows only the table holds, the
  // copy's it lacks, the objects the rebuild did not make.
  const TTableChange change = ChangeSinceRebuild(back, found(true, true, 3, 3, ix, "102", with(old, "INDEX\tMINE"), updated));
  // The lines come in this order: objects not made, rows only in the table, then rows only in the
  // copy.
  EXPECT_EQ(ChangeLines(change),
            (std::vector<std::string>{"再作成が作っていないもの: INDEX MINE", "再作成の後に入ったデータ: 100 件",
                                      "退避テーブルにあってテーブルにないデータ: 100 件"}));
  // Columns whose types differ are listed in the record's new column order. With no row comparison
  // and only a missing index, this is the only line.
  EXPECT_EQ(ChangeLines(ChangeSinceRebuild(first, found(true, true, 0, 3, ix, "102", retyped, {}))),
            (std::vector<std::string>{"再作成の後に定義が変わった列: C1, 列\"3, C,2"}));
}

}  // namespace
