// The normal run over a recording port: commit points, log lines, errors,
// "No" and Esc.
#include "tools/core/fdatagenrun.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

namespace {

// Every run builds its generator from this one seed, so the counts each test expects repeat from
// run to run.
constexpr uint64_t kRunSeed = 7;

// Fake port that records calls instead of reaching a database. Attempts numbers each Execute from
// 0, failed ones included. Pending counts rows since the last commit or rollback, and Committed
// keeps the running total.
class TRecordingPort : public TDataGenPort {
 public:
  std::vector<std::string> Events;
  std::vector<std::string> LogLines;
  // Holds attempt numbers, not inserted-row numbers: {50, 51} fails the 51st and 52nd calls to
  // Execute.
  std::set<int> FailingRows;
  // Escape is reported once this many attempts have been made; -1 never matches, because Attempts
  // starts at 0 and only grows.
  int EscAtRow = -1;
  bool ContinueAnswer = true;
  bool CheckIgnore = false;
  int Questions = 0;
  int Attempts = 0;
  // Rows executed but not yet committed; Commit moves them into Committed and Rollback drops them.
  int Pending = 0;
  int Committed = 0;
  int ParentRows = 0;
  int ParentsRead = 0;

  void Prepare(const std::string& sql) override { Events.push_back("prepare " + sql); }
  void Execute(const std::vector<TDataGenValue>& values) override {
    const int row = Attempts++;
    // The CRLF inside the message lets a test check that the runner logs an error line by line, so
    // that "failed" arrives as a line of its own.
    if (FailingRows.count(row)) throw std::runtime_error("row " + std::to_string(row) + "\r\nfailed");
    ASSERT_EQ(values.size(), 1u);
    // The sequence value must equal attempt + 1, so a failed attempt still uses up its number:
    // after row 50 fails, row 51 must carry "52".
    EXPECT_EQ(values[0], std::to_string(row + 1));
    ++Pending;
  }
  void Commit() override {
    Committed += Pending;
    Pending = 0;
    // The event carries the cumulative total, so the opening "commit 0" shows that the run commits
    // once before any row is executed.
    Events.push_back("commit " + std::to_string(Committed));
  }
  void Rollback() override {
    Pending = 0;
    Events.push_back("rollback");
  }
  void AdvanceRow(TDataGenRowInput&) override {}
  bool NextParentRow(TDataGenRowInput& input) override {
    // Post-decrement: with ParentRows = 50 this returns true exactly 50 times, then false;
    // ParentsRead numbers the parents 1, 2, … and becomes the parent column's value.
    if (ParentRows-- <= 0) return false;
    input.ParentColumns = {"P"};
    input.ParentRow = {std::to_string(++ParentsRead)};
    return true;
  }
  bool EscapePressed() override { return Attempts == EscAtRow; }
  void Log(const std::string& line) override { LogLines.push_back(line); }
  bool AskContinue(bool& ignoreLater) override {
    ++Questions;
    ignoreLater = CheckIgnore;
    return ContinueAnswer;
  }
};

// One INTEGER sequence column starting at 1, so each generated value should be the row's attempt
// number + 1.
std::vector<TColParams> Columns() {
  TColParams col;
  col.ColumnName = "ID";
  col.TypeName = "INTEGER";
  col.Rule.SetType = dgSequence;
  col.Rule.NumFrom = 1;
  col.Rule.Marume = 1;
  return {col};
}

// A fresh seeded generator per call keeps the runs independent; interval 0 means there are no
// intermediate commits.
TDataGenRunResult RunRows(TRecordingPort& port, int64_t count, int64_t interval) {
  TSeededRandom random(kRunSeed);
  const std::vector<TColParams> cols = Columns();
  return RunNormal(cols, BuildInsertSQL(cols, "S", "T", ""), count, interval, random, {}, port);
}

std::vector<std::string> Committed(const TRecordingPort& port) {
  std::vector<std::string> lines;
  for (const std::string& line : port.LogLines)
    if (line.find(kDataGenCommittedSuffix) != std::string::npos) lines.push_back(line);
  return lines;
}

// With 120 rows and interval 50, commits fall at 50, 100 and at the end (120), after the opening
// commit of 0; the log ends with a blank line and then the finished line.
TEST(DataGenRun, CommitsAtEveryIntervalAndAtTheEnd) {
  TRecordingPort port;
  const TDataGenRunResult result = RunRows(port, 120, 50);
  EXPECT_EQ(result.Inserted, 120);
  EXPECT_EQ(port.Events, (std::vector<std::string>{"prepare INSERT INTO \"S\".\"T\"(\"ID\") VALUES (:COL0)",
                                                   "commit 0", "commit 50", "commit 100", "commit 120"}));
  EXPECT_EQ(port.LogLines, (std::vector<std::string>{kDataGenBuildingLine, kDataGenStartLine, "50 件のデータを確定",
                                                     "100 件のデータを確定", "120 件のデータを確定", "",
                                                     kDataGenFinishedLine}));

  TRecordingPort once;
  RunRows(once, 120, 0);
  EXPECT_EQ(Committed(once), std::vector<std::string>{"120 件のデータを確定"});
  EXPECT_EQ(once.Committed, 120);
}

// Attempts 50 and 51 fail out of 60, so 58 rows are inserted. Each error asks once and repeats the
// latest commit line (50), which gives three "50" lines before the final 58.
TEST(DataGenRun, ErrorsAreLoggedAskedAndRepeatTheCommitLine) {
  TRecordingPort port;
  port.FailingRows = {50, 51};
  const TDataGenRunResult result = RunRows(port, 60, 50);
  EXPECT_EQ(result.Inserted, 58);
  EXPECT_EQ(port.Questions, 2);
  EXPECT_EQ(Committed(port), (std::vector<std::string>{"50 件のデータを確定", "50 件のデータを確定",
                                                       "50 件のデータを確定", "58 件のデータを確定"}));
  EXPECT_NE(std::find(port.LogLines.begin(), port.LogLines.end(), "failed"), port.LogLines.end())
      << "the error is logged line by line";

  // Attempts 3, 4 and 5 fail out of 10, leaving 7 rows. The first question sets ignoreLater, so
  // the next two errors go unasked.
  TRecordingPort ignoring;
  ignoring.FailingRows = {3, 4, 5};
  ignoring.CheckIgnore = true;
  EXPECT_EQ(RunRows(ignoring, 10, 0).Inserted, 7);
  EXPECT_EQ(ignoring.Questions, 1) << "later errors are not asked";
}

// Attempt 73 fails and the answer is "No": the 73 good rows (0–72) are committed rather than
// rolled back, and the run does not count as interrupted.
TEST(DataGenRun, NoCommitsTheRowsSoFarAndEscRollsThemBack) {
  TRecordingPort no;
  no.FailingRows = {73};
  no.ContinueAnswer = false;
  const TDataGenRunResult stopped = RunRows(no, 200, 50);
  EXPECT_EQ(stopped.Inserted, 73);
  EXPECT_FALSE(stopped.Interrupted);
  EXPECT_EQ(no.Committed, 73);
  EXPECT_EQ(Committed(no).back(), "73 件のデータを確定");

  // Esc after 73 attempts rolls back rows 50–72, so only the interval commit at 50 stays.
  TRecordingPort esc;
  esc.EscAtRow = 73;
  const TDataGenRunResult interrupted = RunRows(esc, 200, 50);
  EXPECT_TRUE(interrupted.Interrupted);
  EXPECT_EQ(esc.Committed, 50);
  EXPECT_EQ(esc.Events.back(), "rollback");
  EXPECT_EQ(std::vector<std::string>(esc.LogLines.end() - 4, esc.LogLines.end()),
            (std::vector<std::string>{"", kDataGenInterruptedLine, "", kDataGenFinishedLine}));
}

// Rows of the dependent run: the sequence counts within each parent row.
class TParentPort : public TRecordingPort {
 public:
  std::vector<std::string> Rows;  // "<parent>:<value>"
  std::string Parent;
  // values[0] is the per-parent sequence and values[1] the parent column; at() throws if the run
  // passes fewer than two values.
  void Execute(const std::vector<TDataGenValue>& values) override {
    const int row = Attempts++;
    if (FailingRows.count(row)) throw std::runtime_error("failed");
    Rows.push_back(*values.at(1) + ":" + *values.at(0));
    ++Pending;
  }
};

// Adds column P, filled from the parent row's column P that NextParentRow supplies.
std::vector<TColParams> ChildColumns() {
  std::vector<TColParams> cols = Columns();
  TColParams parent;
  parent.ColumnName = "P";
  parent.TypeName = "INTEGER";
  parent.Rule.SetType = dgParent;
  parent.Rule.LinkColumn = "P";
  cols.push_back(parent);
  return cols;
}

TEST(DataGenRun, DependentRowsFollowEachParentRow) {
  const std::vector<TColParams> cols = ChildColumns();
  const std::string sql = BuildInsertSQL(cols, "S", "C", "");
  TParentPort port;
  port.ParentRows = 50;
  TSeededRandom random(kRunSeed);
  // With this seed, each parent gets between 2 and 4 rows, as the counts set below asserts.
  const TDataGenRunResult result = RunDependent(cols, sql, 2, 4, 25, random, {}, port);
  std::map<std::string, std::vector<std::string>> byParent;
  for (const std::string& row : port.Rows) {
    const size_t colon = row.find(':');
    byParent[row.substr(0, colon)].push_back(row.substr(colon + 1));
  }
  ASSERT_EQ(byParent.size(), 50u);
  std::set<size_t> counts;
  for (const auto& [parent, values] : byParent) {
    counts.insert(values.size());
    // The sequence restarts at 1 for every parent row.
    for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(values[k], std::to_string(k + 1)) << "numbered per parent";
  }
  EXPECT_EQ(counts, (std::set<size_t>{2, 3, 4})) << "between the least and the greatest count";
  EXPECT_EQ(result.Inserted, static_cast<int64_t>(port.Rows.size()));
  EXPECT_EQ(port.Committed, result.Inserted);
  EXPECT_EQ(port.LogLines.front(), kDataGenBuildingLine);
  EXPECT_EQ(port.LogLines.back(), kDataGenFinishedLine);

  // "No" ends the parent rows; Esc between parent rows rolls back.
  TParentPort no;
  no.ParentRows = 10;
  no.FailingRows = {3};
  no.ContinueAnswer = false;
  TSeededRandom again(kRunSeed);
  // Two rows per parent: attempt 3 is the second row of the second parent. "No" keeps the 3 rows
  // made so far and reads no third parent.
  EXPECT_EQ(RunDependent(cols, sql, 2, 2, 0, again, {}, no).Inserted, 3);
  EXPECT_EQ(no.Committed, 3);
  EXPECT_EQ(no.ParentsRead, 2);

  // Esc after 4 attempts falls between the second and third parents. With interval 0 nothing has
  // been committed yet, so all 4 rows are rolled back.
  TParentPort esc;
  esc.ParentRows = 10;
  esc.EscAtRow = 4;
  TSeededRandom third(kRunSeed);
  const TDataGenRunResult interrupted = RunDependent(cols, sql, 2, 2, 0, third, {}, esc);
  EXPECT_TRUE(interrupted.Interrupted);
  EXPECT_EQ(esc.Committed, 0);
  EXPECT_EQ(esc.Rows.size(), 4u);
}

TEST(DataGenRun, TestRunsStopAtAHundredRowsAndRaiseTheirFirstError) {
  const std::vector<TColParams> cols = Columns();
  const std::string sql = BuildInsertSQL(cols, "S", "T", "");
  TRecordingPort normal;
  TSeededRandom random(kRunSeed);
  // A test run stops at kDataGenTestRows, writes no log lines and commits nothing.
  EXPECT_EQ(RunTest(cols, sql, {false, 500, 0, 0}, random, {}, normal).Inserted, kDataGenTestRows);
  EXPECT_TRUE(normal.LogLines.empty());
  EXPECT_EQ(normal.Committed, 0) << "the caller reads the rows before anything commits";

  TRecordingPort few;
  EXPECT_EQ(RunTest(cols, sql, {false, 7, 0, 0}, random, {}, few).Inserted, 7);

  TRecordingPort failing;
  failing.FailingRows = {5};
  // A test run raises its first error instead of asking.
  EXPECT_THROW(RunTest(cols, sql, {false, 50, 0, 0}, random, {}, failing), std::runtime_error);
  EXPECT_EQ(failing.Questions, 0);

  const std::vector<TColParams> child = ChildColumns();
  TParentPort dependent;
  dependent.ParentRows = 200;
  EXPECT_EQ(RunTest(child, BuildInsertSQL(child, "S", "C", ""), {true, 0, 3, 3}, random, {}, dependent).Inserted,
            kDataGenTestRows);
  // Three rows per parent: 33 parents give 99 rows, so the hundredth row comes from the 34th
  // parent and ends the run partway through it.
  EXPECT_EQ(dependent.ParentsRead, 34) << "the hundredth row ends the run within a parent row";
}

}  // namespace
