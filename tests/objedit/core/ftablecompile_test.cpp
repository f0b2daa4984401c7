#include "objedit/core/ftablecompile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>

#include "objedit/core/fddlexeccore.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/waitturn.h"

namespace {

using Lines = std::vector<std::string>;
constexpr const char* kStatementEnd = ";";
constexpr const char* kCopy = "T_0123153045";

// S1.T as loaded: C1 CHAR(4) key (code 11), C2 INTEGER (code 12), C3 (code
// 15), on DBS1 with a DSO of its own; the copy text as the editor makes it.
Lines LoadedCreate() {
  return {"CREATE TABLE S1.T", "(", "    C1 CHAR(4) NOT NULL,", "    C2 INTEGER,", "    C3 INTEGER,",
          "    PRIMARY KEY(C1)", ")", "ON DBS1", kStatementEnd, "CREATE DSO D1", "FROM S1.T", "TYPE SEQUENTIAL(PAGESIZE(4))",
          kStatementEnd};
}
Lines CopyDDL() {
  return {"CREATE TABLE S1.T_0123153045", "(", "    C1 CHAR(4) NOT NULL,", "    C2 INTEGER,", "    C3 INTEGER,",
          "    PRIMARY KEY(C1)", ")", "ON DBS1", kStatementEnd, "CREATE DSO D1_0123153045", "FROM S1.T_0123153045",
          "TYPE SEQUENTIAL(PAGESIZE(4))", kStatementEnd};
}
const std::vector<TStoredColumn> kStored{{"C1", "11"}, {"C2", "12"}, {"C3", "15"}};

// A re-creation of S1.T (owned by ADMIN) that moves C3 before C2, with an
// index, a user grant with the grant option, a role grant, a grant to a
// user named like the schema, the owner's own and a view on the table.
TTableCompile Rebuild() {
  TTableCompile c;
  c.Schema = "S1";
  c.Name = "T";
  c.Owner = "ADMIN";
  c.Separator = kStatementEnd;
  c.Rebuild = true;
  c.KeepData = true;
  c.LoadedCreate = LoadedCreate();
  c.CopyDDL = CopyDDL();
  c.Statements = {"CREATE TABLE S1.T", "(", "    C1 CHAR(4) NOT NULL,", "    C3 INTEGER,", "    C2 INTEGER,",
                  "    PRIMARY KEY(C1)", ")", "ON DBS1", kStatementEnd, "CREATE DSO D1", "FROM S1.T",
                  "TYPE SEQUENTIAL(PAGESIZE(4))", kStatementEnd};
  c.Indexes = {{"CREATE INDEX S1.T.IX KEY(C2)", kStatementEnd}};
  c.Grants = {{"U2", "SELECT", true, false},
              {"R1", "INSERT", false, true},
              {"S1", "SELECT", false, false},
              {"ADMIN", "DELETE", true, false}};
  c.Dependents = {{"TABLE", "S1", "V", {"CREATE VIEW S1.V AS SELECT C1 FROM S1.T"}, {{"U2", "SELECT", false, false}},
                   "ADMIN"}};
  c.Restore = RestoreStatement("S1", "T", kCopy, kStored, {{"C1", "11"}, {"C3", "15"}, {"C2", "12"}}, kStatementEnd);
  return c;
}

const Lines kCopyStatements{"CREATE TABLE S1.T_0123153045", "(", "    C1 CHAR(4) NOT NULL,", "    C2 INTEGER,",
                            "    C3 INTEGER", ")", "ON DBS1", kStatementEnd,
                            "INSERT INTO S1.T_0123153045 SELECT * FROM S1.T", kStatementEnd};

// A row of the column grid.
TTableColumn GridRow(const std::string& name, const char* type, const char* size = "", bool notNull = false,
                 const char* def = "", const char* comment = "") {
  TTableColumn c;
  c.Name = name;
  c.Type = type;
  c.Size = size;
  c.NotNull = notNull;
  c.Default = def;
  c.Comment = comment;
  return c;
}

TEST(TableCompile, ColumnChecksStopAtTheFirstFault) {
  struct Case {
    const char* what;
    std::vector<TTableColumn> rows;
    std::optional<TColumnProblem> expected;
  };
  const std::vector<Case> cases{
      {"fine, a comment-only row ignored", {GridRow("A", "INTEGER"), GridRow("", "", "", false, "", "x"), GridRow("", "")}, {}},
      {"a default without a name", {GridRow("A", "INTEGER"), GridRow("", "", "", false, "0")}, TColumnProblem{kColumnNameMissing, 1, kColName}},
      {"NOT NULL without a name", {GridRow("", "", "", true)}, TColumnProblem{kColumnNameMissing, 0, kColName}},
      {"no type", {GridRow("A", "INTEGER"), GridRow("B", "")}, TColumnProblem{kColumnTypeMissing, 1, kColType}},
      {"a length wanted", {GridRow("A", "VARCHAR2")}, TColumnProblem{kColumnSizeMissing, 0, kColSize}},
      {"CHAR may go without", {GridRow("A", "CHAR")}, {}},
      {"nothing named", {GridRow(" ", ""), GridRow("", "")}, TColumnProblem{kNoColumns, -1, kColName}},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckTableColumns(c.rows, false), c.expected) << c.what;
}

// What the server would refuse, found before anything runs; with
// DefaultAutoQuote only a default that begins with a quote and is no
// literal is refused, every other one being quoted before the run.
TEST(TableCompile, GridInputTheServerRefusesStopsTheCompile) {
  struct Case {
    const char* what;
    std::vector<TTableColumn> rows;
    std::optional<TColumnProblem> plain;
    std::optional<TColumnProblem> quoted;  // with DefaultAutoQuote
  };
  const TColumnProblem unquoted{kColumnDefaultUnquoted, 1, kColDefault};
  // The refusal names the column and the character.
  const TColumnProblem doubleQuote{std::string(kColumnNameUnusable) + "\r\nA\"B : U+0022 \"", 0, kColName};
  const TColumnProblem tab{std::string(kColumnNameUnusable) + "\r\nA<U+0009>B : U+0009", 0, kColName};
  const std::vector<Case> cases{
      {"a name twice", {GridRow("A", "INTEGER"), GridRow("A", "CHAR")}, TColumnProblem{kColumnNameTwice, 1, kColName},
       TColumnProblem{kColumnNameTwice, 1, kColName}},
      {"the same name but for blanks", {GridRow("A", "INTEGER"), GridRow(" A ", "CHAR")},
       TColumnProblem{kColumnNameTwice, 1, kColName}, TColumnProblem{kColumnNameTwice, 1, kColName}},
      {"upper and lower case differ", {GridRow("A", "INTEGER"), GridRow("a", "CHAR")}, {}, {}},
      {"36 bytes", {GridRow(std::string(36, 'N'), "INTEGER")}, {}, {}},
      {"37 bytes", {GridRow(std::string(37, 'N'), "INTEGER")}, TColumnProblem{kColumnNameTooLong, 0, kColName},
       TColumnProblem{kColumnNameTooLong, 0, kColName}},
      {"18 wide characters", {GridRow("列列列列列列列列列列列列列列列列列列", "INTEGER")}, {}, {}},
      {"19 wide characters", {GridRow("列列列列列列列列列列列列列列列列列列列", "INTEGER")},
       TColumnProblem{kColumnNameTooLong, 0, kColName}, TColumnProblem{kColumnNameTooLong, 0, kColName}},
      {"a blank inside", {GridRow("A B", "INTEGER")}, {}, {}},
      {"an ideographic blank inside", {GridRow("列　名", "INTEGER")}, {}, {}},
      {"a double quote", {GridRow("A\"B", "INTEGER")}, doubleQuote, doubleQuote},
      {"a tab", {GridRow("A\tB", "INTEGER")}, tab, tab},
      {"a length abc", {GridRow("A", "CHAR", "abc")}, TColumnProblem{kColumnSizeNotNumber, 0, kColSize},
       TColumnProblem{kColumnSizeNotNumber, 0, kColSize}},
      {"a scale abc", {GridRow("A", "DECIMAL", "5,x")}, TColumnProblem{kColumnSizeNotNumber, 0, kColSize},
       TColumnProblem{kColumnSizeNotNumber, 0, kColSize}},
      {"precision and scale", {GridRow("A", "DECIMAL", "5, 2")}, {}, {}},
      {"a negative length", {GridRow("A", "CHAR", "-1")}, TColumnProblem{kColumnSizeNotNumber, 0, kColSize},
       TColumnProblem{kColumnSizeNotNumber, 0, kColSize}},
      {"an unquoted text default", {GridRow("A", "INTEGER"), GridRow("B", "VARCHAR", "10", false, "abc")}, unquoted, {}},
      {"a keyword on a text column", {GridRow("A", "INTEGER"), GridRow("B", "NCHAR", "4", false, "CURRENT_DATE")}, unquoted, {}},
      {"a cut literal", {GridRow("A", "INTEGER"), GridRow("B", "CHAR", "4", false, "'ab")}, unquoted, unquoted},
      {"a quote not doubled", {GridRow("A", "INTEGER"), GridRow("B", "CHAR", "9", false, "'it's'")}, unquoted, unquoted},
      {"literals", {GridRow("A", "CHAR", "9", false, "'it''s'"), GridRow("B", "CHAR", "4", false, "''"), GridRow("C", "CHAR", "4", false, "'日本'")},
       {}, {}},
      {"NULL, USER and numbers", {GridRow("A", "CHAR", "9", false, "NULL"), GridRow("B", "CHAR", "9", false, "USER"), GridRow("C", "CHAR", "9", false, "10")},
       {}, {}},
      {"an unquoted default of a number", {GridRow("A", "INTEGER", "", false, "abc")}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckTableColumns(c.rows, false), c.plain) << c.what;
    EXPECT_EQ(CheckTableColumns(c.rows, true), c.quoted) << c.what << ", quoted";
  }
}

TEST(TableCompile, TheCopyTakesTheColumnsWithoutKeysAndItsNameFromTheCopyText) {
  // The rows go by the columns' names: a table whose columns moved since
  // never puts a value in another column.
  Lines named = kCopyStatements;
  named[named.size() - 2] = "INSERT INTO S1.T_0123153045 (C1, C3, \"c 2\") SELECT C1, C3, \"c 2\" FROM S1.T";
  EXPECT_EQ(CopyTableStatements(CopyDDL(), "S1", "T", {"C1", "C3", "c 2"}, kStatementEnd), named);
  EXPECT_EQ(CopyTableName(CopyDDL()), kCopy);
  EXPECT_EQ(CopyTableName({"CREATE GLOBAL TEMPORARY TABLE S1.\"t_0123153045\""}), "\"t_0123153045\"");
  EXPECT_EQ(CopyTableName({"(", ")"}), "");
  Lines unique{"CREATE TABLE S1.T_1", "(", "    C1 INTEGER,", "    UNIQUE(C1)", ")", kStatementEnd};
  EXPECT_EQ(CopyTableStatements(unique, "S1", "T", {"C1"}, kStatementEnd),
            (Lines{"CREATE TABLE S1.T_1", "(", "    C1 INTEGER", ")", kStatementEnd,
                   "INSERT INTO S1.T_1 (C1) SELECT C1 FROM S1.T", kStatementEnd}));
}

TEST(TableCompile, RowsComeBackByTheCodeEachRowWasReadWith) {
  struct Case {
    const char* what;
    std::vector<TEditedColumn> edited;
    Lines expected;
  };
  const std::vector<Case> cases{
      {"moved",
       {{"C1", "11"}, {"C3", "15"}, {"C2", "12"}},
       {"INSERT INTO S1.T", "  (C1, C2, C3)", "  SELECT C1, C2, C3 FROM S1.T_0123153045", kStatementEnd}},
      {"renamed", {{"C1", "11"}, {"NEW", "12"}, {"C3", "15"}},
       {"INSERT INTO S1.T", "  (C1, \"NEW\", C3)", "  SELECT C1, C2, C3 FROM S1.T_0123153045", kStatementEnd}},
      {"deleted and added", {{"C1", "11"}, {"C4", ""}, {"C3", "15"}},
       {"INSERT INTO S1.T", "  (C1, C3)", "  SELECT C1, C3 FROM S1.T_0123153045", kStatementEnd}},
      // Codes 11, 12, 15 are no positions: a row read third keeps code 15.
      {"a name cleared", {{"C1", "11"}, {" ", "12"}, {"c3", "15"}},
       {"INSERT INTO S1.T", "  (C1, \"c3\")", "  SELECT C1, C3 FROM S1.T_0123153045", kStatementEnd}},
      {"nothing read", {{"A", ""}, {"B", ""}}, {}},
      {"renamed, paired by the name it was read with",
       {{"C1", "11", "C1"}, {"NEW", "12", "C2"}, {"C3", "15", "C3"}},
       {"INSERT INTO S1.T", "  (C1, \"NEW\", C3)", "  SELECT C1, C2, C3 FROM S1.T_0123153045", kStatementEnd}},
      // A kept column that finds no stored one (made again under another
      // code, or read under another name): nothing rather than lose it.
      {"a kept column made again", {{"C1", "11", "C1"}, {"C2", "19", "C2"}, {"C3", "15", "C3"}}, {}},
      {"a kept column read under another name", {{"C1", "11", "C1"}, {"C2", "12", "NM"}, {"C3", "15", "C3"}}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestoreStatement("S1", "T", kCopy, kStored, c.edited, kStatementEnd), c.expected) << c.what;
}

TEST(TableCompile, GrantsGoBackToEveryoneButTheOwner) {
  const Lines kTableGrants{"GRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION", kStatementEnd,
                           "GRANT INSERT ON TABLE S1.T TO ROLE R1",             kStatementEnd,
                           "GRANT SELECT ON TABLE S1.T TO S1",                  kStatementEnd};
  EXPECT_EQ(GrantStatements(Rebuild().Grants, "TABLE", "S1", "T", "ADMIN", kStatementEnd), kTableGrants);
  EXPECT_EQ(GrantStatements({{"u3", "DROP", false, false}}, "TRIGGER", "S1", "tr", "ADMIN", kStatementEnd),
            (Lines{"GRANT DROP ON TRIGGER S1.\"tr\" TO \"u3\"", kStatementEnd}));
  // A role named like the owner is no owner.
  EXPECT_EQ(GrantStatements({{"ADMIN", "SELECT", false, true}}, "TABLE", "S1", "T", "ADMIN", kStatementEnd),
            (Lines{"GRANT SELECT ON TABLE S1.T TO ROLE \"ADMIN\"", kStatementEnd}));
}

TEST(TableCompile, StatementListsOfAlterAndRebuild) {
  TTableCompile alter;
  alter.Schema = "S1";
  alter.Name = "T";
  alter.Separator = kStatementEnd;
  alter.Statements = {"ALTER TABLE S1.T COMMENT 'x'", kStatementEnd};
  alter.PageStatements = {"GRANT SELECT ON TABLE S1.T TO U3", kStatementEnd};
  EXPECT_EQ(TableCompileStatements(alter), (Lines{"ALTER TABLE S1.T COMMENT 'x'", kStatementEnd,
                                                  "GRANT SELECT ON TABLE S1.T TO U3", kStatementEnd}));

  Lines expected = kCopyStatements;
  for (const Lines& part : {Lines{"DROP TABLE S1.T CASCADE", kStatementEnd}, Rebuild().Statements,
                            Lines{"CREATE INDEX S1.T.IX KEY(C2)", kStatementEnd},
                            Lines{"GRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION", kStatementEnd,
                                  "GRANT INSERT ON TABLE S1.T TO ROLE R1", kStatementEnd, "GRANT SELECT ON TABLE S1.T TO S1", kStatementEnd},
                            Lines{"INSERT INTO S1.T", "  (C1, C2, C3)", "  SELECT C1, C2, C3 FROM S1.T_0123153045", kStatementEnd},
                            Lines{"CREATE VIEW S1.V AS SELECT C1 FROM S1.T", kStatementEnd, "GRANT SELECT ON TABLE S1.V TO U2",
                                  kStatementEnd}})
    expected.insert(expected.end(), part.begin(), part.end());
  TTableCompile c = Rebuild();
  c.Restore = RestoreStatement("S1", "T", kCopy, kStored, {{"C1", "11"}, {"C3", "15"}, {"C2", "12"}}, kStatementEnd);
  // Each stored column into its row, whatever the grid's order.
  ASSERT_EQ(c.Restore[1], "  (C1, C2, C3)");
  EXPECT_EQ(TableCompileStatements(c), expected);

  // Rows given up: no copy, no restore; reduced: no index statements.
  c.KeepData = false;
  c.Restore.clear();
  c.Indexes.clear();
  const Lines plain = TableCompileStatements(c);
  EXPECT_EQ(Lines(plain.begin(), plain.begin() + 2), (Lines{"DROP TABLE S1.T CASCADE", kStatementEnd}));
  EXPECT_EQ(std::count_if(plain.begin(), plain.end(), [](const std::string& l) { return l.find("INSERT") == 0; }), 0);
  EXPECT_EQ(std::count_if(plain.begin(), plain.end(), [](const std::string& l) { return l.find("INDEX") != l.npos; }),
            0);
}

TEST(TableCompile, TheWayBackBuildsTheTableWithItsRowsFirstThenEachKeptThingOnItsOwn) {
  using TKind = TWayBackStep::TKind;
  const std::vector<TWayBackStep> steps = WayBackSteps(Rebuild(), true);
  const Lines loaded = LoadedCreate();
  struct Expected {
    TKind Kind;
    Lines Statements;
    std::string Item;
  };
  const std::vector<Expected> expected{
      {TKind::Drop, {"DROP TABLE S1.T CASCADE", kStatementEnd}, "DROP TABLE S1.T CASCADE"},
      {TKind::Create, Lines(loaded.begin(), loaded.begin() + 9), "CREATE TABLE S1.T"},
      {TKind::Storage, {"CREATE DSO D1", "FROM S1.T", "TYPE SEQUENTIAL(PAGESIZE(4))", kStatementEnd}, "CREATE DSO D1"},
      {TKind::Rows, {"INSERT INTO S1.T SELECT * FROM S1.T_0123153045", kStatementEnd},
       "INSERT INTO S1.T SELECT * FROM S1.T_0123153045"},
      {TKind::Kept, {"CREATE INDEX S1.T.IX KEY(C2)", kStatementEnd}, "CREATE INDEX S1.T.IX KEY(C2)"},
      {TKind::Kept, {"GRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION", kStatementEnd},
       "GRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION"},
      {TKind::Kept, {"GRANT INSERT ON TABLE S1.T TO ROLE R1", kStatementEnd}, "GRANT INSERT ON TABLE S1.T TO ROLE R1"},
      {TKind::Kept, {"GRANT SELECT ON TABLE S1.T TO S1", kStatementEnd}, "GRANT SELECT ON TABLE S1.T TO S1"},
      {TKind::Kept, {"CREATE VIEW S1.V AS SELECT C1 FROM S1.T", kStatementEnd}, "CREATE VIEW S1.V AS SELECT C1 FROM S1.T"},
      {TKind::Kept, {"GRANT SELECT ON TABLE S1.V TO U2", kStatementEnd}, "GRANT SELECT ON TABLE S1.V TO U2"},
  };
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].Kind, expected[i].Kind) << i;
    EXPECT_EQ(steps[i].Statements, expected[i].Statements) << i;
    EXPECT_EQ(steps[i].Item, expected[i].Item) << i;
  }
  // The view's grant needs the view.
  EXPECT_EQ(steps.back().Needs, std::optional<size_t>(steps.size() - 2));
  // Nothing built: no drop; rows given up: no rows; remote: the storage in the CREATE step.
  TTableCompile c = Rebuild();
  c.KeepData = false;
  c.Remote = true;
  const std::vector<TWayBackStep> plain = WayBackSteps(c, false);
  EXPECT_EQ(plain.front().Kind, TKind::Create);
  EXPECT_EQ(plain.front().Statements, LoadedCreate());
  EXPECT_EQ(plain[1].Kind, TKind::Kept);

  // What is saved before the drop is the way back as a script that runs as
  // it stands: what stands in the table's place dropped, the table placed
  // by its own storage (no ON line: the server then makes none that would
  // have to be dropped by a name), the storage, the rows, all it keeps.
  Lines saved{"-- テーブル S1.T を再作成前の状態に戻す文です。",
              "-- 退避テーブル S1.T_0123153045 が残っている間だけ実行し、件数を確かめてから退避テーブルを削除して下さい。",
              "DROP TABLE S1.T CASCADE", kStatementEnd};
  for (const TWayBackStep& step : WayBackSteps(Rebuild(), false))
    for (const std::string& line : step.Statements)
      if (line != "ON DBS1") saved.push_back(line);
  EXPECT_EQ(SavedDefinitions(Rebuild()), saved);
  // The rows go back by the names of the columns they had.
  TTableCompile named = Rebuild();
  named.OldColumns = {"C1", "C2", "C3"};
  const std::vector<TWayBackStep> byName = WayBackSteps(named, false);
  const auto rows = std::find_if(byName.begin(), byName.end(), [](const TWayBackStep& s) { return s.Kind == TKind::Rows; });
  ASSERT_NE(rows, byName.end());
  EXPECT_EQ(rows->Statements,
            (Lines{"INSERT INTO S1.T (C1, C2, C3) SELECT C1, C2, C3 FROM S1.T_0123153045", kStatementEnd}));
}

TEST(TableCompile, ADependentWithoutDDLIsNamedFirst) {
  TTableCompile c = Rebuild();
  c.Dependents.push_back({"TRIGGER", "S2", "TR", {}, {{"U2", "DROP", false, false}}, "ADMIN"});
  c.Dependents.push_back({"TABLE", "S1", "V2", {"", "  "}, {}, "ADMIN"});
  EXPECT_EQ(UnwrittenDependents(c), (Lines{"S2.TR", "S1.V2"}));
  // They are gone with the table: neither they nor their grants are made.
  const Lines list = TableCompileStatements(c);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const std::string& l) { return l.find("TR") != l.npos; }), 0);
  c.Rebuild = false;
  EXPECT_TRUE(UnwrittenDependents(c).empty());
}

TEST(TableCompile, AnIndexCommentIsNamedAsLostAndSavedBeforeTheDrop) {
  TTableCompile c = Rebuild();
  const Lines before = SavedDefinitions(c);
  c.IndexComments.push_back({"IX1", "顧客番号の索引"});
  EXPECT_EQ(UnwrittenDependents(c), (Lines{"S1.IX1 の注釈"}));
  Lines saved = before;
  saved.push_back("-- S1.IX1 の注釈: 顧客番号の索引");
  EXPECT_EQ(SavedDefinitions(c), saved);
  // The statements run are those of the rebuild without it.
  TTableCompile plain = Rebuild();
  EXPECT_EQ(TableCompileStatements(c), TableCompileStatements(plain));
}

TEST(TableCompile, StagesSplitAtTheFirstStorageStatement) {
  const TCompileStages stages = SplitCompileStages({"CREATE TABLE S1.T", kStatementEnd, "  create  DSO  X", "CREATE  DSO D", kStatementEnd});
  EXPECT_EQ(stages.First, (Lines{"CREATE TABLE S1.T", kStatementEnd, "  create  DSO  X"}));
  ASSERT_TRUE(stages.Second);
  EXPECT_EQ(*stages.Second, (Lines{"CREATE  DSO D", kStatementEnd}));
  EXPECT_FALSE(SplitCompileStages({"ALTER TABLE S1.T COMMENT OFF", kStatementEnd}).Second);
  EXPECT_EQ(CountBatches({"A", kStatementEnd, "", kStatementEnd, "B", kStatementEnd}, kStatementEnd), 2u);
}

// A server that rolls a failed transaction back: each stage and each quiet
// run commits whole or not at all. Batches whose text begins with a
// failing head fail as many times as asked (kAlways: every time); the
// report read fails as many times as asked. The table's code changes
// when a committed batch drops or creates S1.T.
constexpr int kAlways = -1;
class RecordingPort : public TTableCompilePort {
 public:
  TStageRun RunStage(const std::vector<std::string>& statements, bool more, const std::function<void()>& beforeRun,
                     const std::function<void()>& beforeCommit) override {
    events.push_back(std::string("stage") + (more ? "+" : ""));
    const std::string before = code;
    const bool filledBefore = filled;
    if (beforeRun) try {
        beforeRun();
      } catch (const EStageRefused&) {
        events.push_back("refused");
        return {false};
      }
    if (!Run(statements)) return {false};
    if (failCommits > 0) {
      --failCommits;
      events.push_back("commit failed");
      code = before;
      filled = filledBefore;
      return {false};
    }
    // What fails before the commit (the record) rolls the stage back and is shown.
    try {
      beforeCommit();
    } catch (const std::exception& e) {
      events.push_back(std::string("error: ") + e.what());
      code = before;
      filled = filledBefore;
      return {false};
    }
    return {true};
  }
  std::optional<long long> CountRows(const std::string& qualified) override {
    if (qualified != "S1.T") return copyRows;
    return filled ? tableRows : 0;
  }
  std::optional<TTableInventory> Inventory(const std::string&) override { return inventory; }
  std::string HeldElsewhere(const std::string&, const std::vector<std::string>&) override { return heldElsewhere; }
  std::optional<TTableBasis> Basis(const std::string&) override { return basis; }
  // A held run commits whole or not at all, as a stage does.
  bool RunHeld(const std::vector<std::string>&, const std::function<bool(std::string&)>& run,
               std::string& reason) override {
    events.push_back("held");
    if (heldOut > 0) {
      --heldOut;
      reason = kHeldOutText;
      return false;
    }
    const std::string before = code, copyBefore = copyCode;
    const bool filledBefore = filled;
    if (run(reason)) return true;
    code = before;
    copyCode = copyBefore;
    filled = filledBefore;
    return false;
  }
  bool WaitForTurn(const std::string& table, const std::string& held, std::chrono::seconds) override {
    events.push_back("wait for " + table + ": " + held);
    if (waitAnswers == 0) return false;
    if (waitAnswers > 0) --waitAnswers;
    return true;
  }
  void TurnCame() override { events.push_back("turn came"); }
  bool RunQuietly(const std::vector<std::string>& statements, const std::string&, std::string& reason) override {
    // The rebuild's mark on its copy changes nothing the cases follow.
    if (statements.front().find(" COMMENT 'orv rebuild: ") != std::string::npos) return true;
    // Nor do the definitions kept beside it, made with it.
    if (statements.front().find(std::string(kDefinitionsSuffix) + " (SEQ ") != std::string::npos) {
      definitions = true;
      return true;
    }
    events.push_back("quietly");
    const bool ran = Run(statements);
    if (!ran) reason = failReason;
    return ran;
  }
  std::string TableCode(const std::string& name) override {
    if (name.ends_with(kDefinitionsSuffix)) return definitions ? copyCode : std::string();
    return name == "T" ? code : copyCode;
  }
  std::optional<std::string> ReadBaseDso() override {
    events.push_back("rdbprt");
    if (onReport) onReport();
    if (reportFailures != 0) {
      if (reportFailures > 0) --reportFailures;
      return std::nullopt;
    }
    return "T";
  }
  // The table's own storage as the catalogue records it: the server's,
  // named after the table.
  std::optional<std::vector<std::string>> OwnStorageDrops(const std::string& separator, std::string&) override {
    return std::vector<std::string>{"DROP DSI T CASCADE", separator, "DROP DSO T CASCADE", separator};
  }
  bool RunStatement(const std::string& statement) override {
    if (Fails(statement)) {
      events.push_back("failed: " + statement);
      return false;
    }
    events.push_back(statement);
    if (statement.rfind("DROP TABLE S1.T_", 0) == 0) copyCode.clear();
    return true;
  }
  void ShowError(const std::string& message) override { events.push_back("error: " + message); }
  void ShowInfo(const std::string& message) override { events.push_back("info: " + message); }
  bool Ran(const std::string& text) const { return std::find(events.begin(), events.end(), text) != events.end(); }
  std::vector<std::string> Errors() const { return Shown("error: "); }
  std::vector<std::string> Infos() const { return Shown("info: "); }
  std::vector<std::string> Shown(const std::string& kind) const {
    std::vector<std::string> shown;
    for (const std::string& e : events)
      if (e.rfind(kind, 0) == 0) shown.push_back(e);
    return shown;
  }

  Lines events;
  std::string code = "100";
  std::string copyCode;
  bool definitions = false;  // the definitions kept beside the copy were made
  std::map<std::string, int> failing;  // head of a batch -> failures left
  int reportFailures = 0;
  std::function<void()> onReport;  // runs as the report is read
  int failCommits = 0;  // stages whose commit fails (after their batches ran) and rolls them back
  std::string failReason;  // what a quiet run that fails gives as the server's reason
  std::optional<long long> tableRows = 3;
  std::optional<long long> copyRows = 3;
  bool filled = true;  // S1.T holds rows: false from its CREATE until rows go in
  std::optional<TTableInventory> inventory = TTableInventory{};
  std::string heldElsewhere;  // why another program holds the table
  std::optional<TTableBasis> basis;  // the table's basis now
  // Holds another program's write keeps out, each with the server's lock wait.
  int heldOut = 0;
  static constexpr const char* kHeldOutText = "JYP5006E 待ち時間を超えました / 占有しているセッション: プロセスID 42";
  int waitAnswers = kAlways;  // the waits the user goes on with (kAlways: every one)

 private:
  static std::string Text(const std::vector<std::string>& batch) {
    std::string text;
    for (const std::string& line : batch) {
      if (line == kStatementEnd) continue;
      if (!text.empty()) text += ' ';
      text += line.substr(std::min(line.find_first_not_of(' '), line.size()));
    }
    return text;
  }
  bool Fails(const std::string& text) {
    for (auto& [head, left] : failing)
      if (text.rfind(head, 0) == 0 && left != 0) {
        if (left > 0) --left;
        return true;
      }
    return false;
  }
  bool Run(const std::vector<std::string>& statements) {
    std::vector<std::string> rest = statements;
    std::string next = code;
    bool copied = false;
    bool copyDropped = false;
    bool rows = filled;
    while (std::optional<std::vector<std::string>> batch = TakeDDLBatch(rest, kStatementEnd)) {
      const std::string text = Text(*batch);
      if (Fails(text)) {
        events.push_back("failed: " + text);
        return false;
      }
      events.push_back(text);
      if (text == "DROP TABLE S1.T CASCADE") next.clear();
      if (text.rfind("CREATE TABLE S1.T_", 0) == 0) copied = true;
      if (text.rfind("CREATE TABLE S1.T (", 0) == 0) {
        next = std::to_string(++codes);
        rows = false;
      }
      if (text.rfind("INSERT INTO S1.T ", 0) == 0) rows = true;
      if (text.rfind("DROP TABLE S1.T_", 0) == 0) copyDropped = true;
    }
    code = next;
    filled = rows;
    if (copied) copyCode = "99";
    if (copyDropped) copyCode.clear();
    return true;
  }
  int codes = 100;
};

// Under the table's lock, in the first stage, before any statement: a
// table whose basis differs from the one the statements were built from,
// or that another program marks, is refused and nothing runs.
TEST(TableCompile, ARebuildRefusesUnderTheLockWhatChangedSinceItsStatementsWereBuilt) {
  TTableBasis then;
  then.Code = "100";
  then.Inventory = {{"C1", "C2", "C3"}, {"INDEX\tIX"}};
  then.ColumnCodes = {"11", "12", "13"};
  then.Storage = {"T\tT\tD"};
  struct Case {
    const char* what;
    std::function<void(TTableBasis&)> change;
    std::string held;
    const char* line;
  };
  const std::vector<Case> cases{
      {"column made again", [](TTableBasis& b) { b.ColumnCodes[1] = "19"; }, "", "列が削除されて作り直されています。"},
      {"view added", [](TTableBasis& b) { b.Inventory.Dependents.push_back("VIEW\tS1\tV"); }, "",
       "インデックス、ビュー、トリガ、権限または注釈が変わっています。"},
      {"storage", [](TTableBasis& b) { b.Storage.clear(); }, "", "格納構造が変わっています。"},
      {"marked elsewhere", [](TTableBasis&) {}, "marked", "marked"},
  };
  for (const Case& k : cases) {
    TTableCompile c = Rebuild();
    c.OldColumns = {"C1", "C2", "C3"};
    c.Basis = then;
    RecordingPort port;
    port.basis = then;
    k.change(*port.basis);
    port.heldElsewhere = k.held;
    EXPECT_EQ(RunTableCompile(c, TableCompileStatements(c), port), TTableCompileOutcome::Outdated) << k.what;
    EXPECT_EQ(port.events.size(), 3u) << k.what << ::testing::PrintToString(port.events);
    ASSERT_EQ(port.Errors().size(), 1u) << k.what;
    EXPECT_NE(port.Errors()[0].find(k.line), std::string::npos) << k.what << port.Errors()[0];
    EXPECT_EQ(port.code, "100") << k.what;
  }
}

TEST(TableCompile, ARebuildRunsInTwoStagesWithTheReportBetween) {
  TTableCompile c = Rebuild();
  c.Indexes.clear();
  c.Grants.clear();
  c.Dependents.clear();
  c.OldColumns = {"C1", "C2", "C3"};
  RecordingPort port;
  EXPECT_EQ(RunTableCompile(c, TableCompileStatements(c), port), TTableCompileOutcome::Compiled);
  // The copy is counted against the table and dropped under one hold.
  EXPECT_EQ(port.events,
            (Lines{"stage+", "CREATE TABLE S1.T_0123153045 ( C1 CHAR(4) NOT NULL, C2 INTEGER, C3 INTEGER ) ON DBS1",
                   "INSERT INTO S1.T_0123153045 (C1, C2, C3) SELECT C1, C2, C3 FROM S1.T", "DROP TABLE S1.T CASCADE",
                   "CREATE TABLE S1.T ( C1 CHAR(4) NOT NULL, C3 INTEGER, C2 INTEGER, PRIMARY KEY(C1) ) ON DBS1",
                   "rdbprt", "stage", "DROP DSI T CASCADE", "DROP DSO T CASCADE",
                   "CREATE DSO D1 FROM S1.T TYPE SEQUENTIAL(PAGESIZE(4))",
                   "INSERT INTO S1.T (C1, C2, C3) SELECT C1, C2, C3 FROM S1.T_0123153045", "held", "quietly",
                   "DROP TABLE S1.T_0123153045", "DROP TABLE S1.T_0123153045_DEF"}));
  EXPECT_TRUE(port.definitions);
}

TEST(TableCompile, RemoteAndAlterRunOneStageWithoutTheReport) {
  TTableCompile c = Rebuild();
  c.Remote = true;
  RecordingPort port;
  EXPECT_EQ(RunTableCompile(c, TableCompileStatements(c), port), TTableCompileOutcome::Compiled);
  EXPECT_EQ(std::count(port.events.begin(), port.events.end(), "stage"), 1);
  EXPECT_EQ(std::count(port.events.begin(), port.events.end(), "rdbprt"), 0);
  ASSERT_GE(port.events.size(), 2u);
  EXPECT_EQ(port.events[port.events.size() - 2], "DROP TABLE S1.T_0123153045");
  EXPECT_EQ(port.events.back(), "DROP TABLE S1.T_0123153045_DEF");

  TTableCompile alter;
  alter.Separator = kStatementEnd;
  alter.Statements = {"ALTER TABLE S1.T COMMENT OFF", kStatementEnd};
  RecordingPort altered;
  EXPECT_EQ(RunTableCompile(alter, TableCompileStatements(alter), altered), TTableCompileOutcome::Compiled);
  EXPECT_EQ(altered.events, (Lines{"stage", "ALTER TABLE S1.T COMMENT OFF"}));
  altered.events.clear();
  altered.failing["ALTER TABLE S1.T COMMENT OFF"] = 1;
  EXPECT_EQ(RunTableCompile(alter, TableCompileStatements(alter), altered), TTableCompileOutcome::Failed);
  EXPECT_EQ(altered.events, (Lines{"stage", "failed: ALTER TABLE S1.T COMMENT OFF"}));
}

TEST(TableCompile, SourcePageRowsStayInTheCopy) {
  TTableCompile c = Rebuild();
  c.Restore.clear();
  RecordingPort port;
  EXPECT_EQ(RunTableCompile(c, TableCompileStatements(c), port), TTableCompileOutcome::Compiled);
  EXPECT_EQ(std::count(port.events.begin(), port.events.end(), "DROP TABLE S1.T_0123153045"), 0);
}

// Every batch of both stages and the report failing once and failing every
// time, with the rows kept: a failure in the first stage is rolled back
// with the table as it was; a later one goes back, the rows coming back
// right after the table and its storage, past whatever fails again, and
// one message names exactly what could not be made back. The way back
// reads no report: the storage it drops is the table's own by the
// catalogue.
TEST(TableCompile, EveryFailureEndsWithTheTableAsBeforeOrBackWithItsRows) {
  const TTableCompile c = Rebuild();
  const Lines list = TableCompileStatements(c);
  RecordingPort dry;
  ASSERT_EQ(RunTableCompile(c, list, dry), TTableCompileOutcome::Compiled);
  Lines batches;
  for (const std::string& e : dry.events)
    if (e != "stage" && e != "stage+" && e != "rdbprt" && e != "held" && e != "quietly" &&
        e != "DROP TABLE S1.T_0123153045" && e != "DROP TABLE S1.T_0123153045_DEF")
      batches.push_back(e);
  const size_t firstStage = 4;  // the copy, its rows, the drop and the CREATE
  batches.push_back("rdbprt");
  const std::string copy = "INSERT INTO S1.T SELECT * FROM S1.T_0123153045";
  for (size_t at = 0; at < batches.size(); ++at)
    for (const bool always : {false, true}) {
      const std::string& failing = batches[at];
      const std::string what = failing + (always ? ", every time" : ", once");
      RecordingPort port;
      if (failing == "rdbprt")
        port.reportFailures = always ? kAlways : 1;
      else
        port.failing[failing] = always ? kAlways : 1;
      const TTableCompileOutcome outcome = RunTableCompile(c, list, port);
      if (at < firstStage) {
        EXPECT_EQ(outcome, TTableCompileOutcome::Failed) << what;
        EXPECT_EQ(port.code, "100") << what;
        EXPECT_FALSE(port.Ran(copy)) << what;
        continue;
      }
      EXPECT_EQ(outcome, TTableCompileOutcome::WentBack) << what;
      EXPECT_TRUE(port.Ran(copy)) << what;
      // The rows come back right after the table and its storage.
      const auto back = std::find(port.events.begin(), port.events.end(), copy);
      const auto create = std::find(port.events.begin(), back, "CREATE TABLE S1.T ( C1 CHAR(4) NOT NULL, C2 INTEGER, "
                                                              "C3 INTEGER, PRIMARY KEY(C1) ) ON DBS1");
      EXPECT_NE(create, back) << what;
      EXPECT_EQ(std::count_if(back, port.events.end(), [](const std::string& e) { return e.find("CREATE DSO") == 0; }),
                0)
          << what;
      // What fails again is named; the restore of the edited rows has no
      // place on the way back.
      std::string missing;
      if (always && (failing.rfind("DROP DS", 0) == 0 || failing.rfind("CREATE DSO", 0) == 0))
        missing = "CREATE DSO D1";
      else if (always && failing != "rdbprt" && failing.rfind("INSERT INTO S1.T (", 0) != 0)
        missing = failing;
      if (failing == "CREATE VIEW S1.V AS SELECT C1 FROM S1.T" && always) missing += "\r\nGRANT SELECT ON TABLE S1.V TO U2";
      // The copy goes only once everything stands again.
      EXPECT_EQ(port.Ran("DROP TABLE S1.T_0123153045"), missing.empty()) << what;
      if (missing.empty()) {
        // What went back is named, the rows counted, as information.
        EXPECT_EQ(port.Errors(), Lines{}) << what;
        ASSERT_EQ(port.Infos().size(), 1u) << what;
        EXPECT_EQ(port.Infos()[0].rfind(std::string("info: ") + kWentBack, 0), 0u) << what;
        EXPECT_NE(port.Infos()[0].find("データ: 3 件"), std::string::npos) << what;
      } else {
        // The message ends saying where the rows are.
        EXPECT_EQ(port.Errors(), Lines{std::string("error: 次のものは元に戻せませんでした。\r\n") + missing +
                                       "\r\nデータはテーブル S1.T に戻しました。\r\nデータ: 3 件\r\n退避テーブル "
                                       "S1.T_0123153045 と再作成の記録は、元に戻せなかったものがあるため残しました。"})
            << what;
      }
    }
}

// A way back holds the table from its judgement to the copy's drop: the
// drop, the CREATE, the storage (the table's own found by the catalogue,
// no report read), the rows, every dependent and the copy's drop under
// one hold; nothing in a transaction of its own.
TEST(TableCompile, AWayBackHoldsTheTableFromItsJudgementToTheCopysDrop) {
  TTableCompile c = Rebuild();
  RecordingPort port;
  port.failing["CREATE DSO D1 "] = 1;
  EXPECT_EQ(RunTableCompile(c, TableCompileStatements(c), port), TTableCompileOutcome::WentBack);
  const auto failed = std::find_if(port.events.begin(), port.events.end(),
                                   [](const std::string& e) { return e.rfind("failed: CREATE DSO D1", 0) == 0; });
  ASSERT_NE(failed, port.events.end()) << ::testing::PrintToString(port.events);
  const Lines after(failed + 1, port.events.end());
  const auto at = [&](const std::string& e) { return std::find(after.begin(), after.end(), e) - after.begin(); };
  EXPECT_EQ(std::count(after.begin(), after.end(), "held"), 1) << ::testing::PrintToString(after);
  EXPECT_EQ(std::count(after.begin(), after.end(), "rdbprt"), 0) << ::testing::PrintToString(after);
  EXPECT_LT(at("held"), at("DROP TABLE S1.T CASCADE"));
  EXPECT_LT(at("DROP DSO T CASCADE"), at("INSERT INTO S1.T SELECT * FROM S1.T_0123153045"));
  EXPECT_LT(at("CREATE VIEW S1.V AS SELECT C1 FROM S1.T"), at("DROP TABLE S1.T_0123153045"));
  EXPECT_LT(at("DROP TABLE S1.T_0123153045"), static_cast<std::ptrdiff_t>(after.size()));
  EXPECT_EQ(port.Errors(), Lines{});
}

// A way back whose table cannot be made keeps the rows in the copy and
// names everything else as not made; one whose rows cannot come back says
// where they are.
TEST(TableCompile, AWayBackWithoutTheTableOrItsRowsSaysWhereTheRowsAre) {
  TTableCompile c = Rebuild();
  c.SavedAt = "/h/S1/TABLE/T_rebuild_00.SQL";
  RecordingPort port;
  port.failing["CREATE DSO D1 "] = 1;
  port.failing["CREATE TABLE S1.T ( C1 CHAR(4) NOT NULL, C2"] = kAlways;
  EXPECT_EQ(RunTableCompile(c, TableCompileStatements(c), port), TTableCompileOutcome::BackFailed);
  EXPECT_FALSE(port.Ran("DROP TABLE S1.T_0123153045"));
  EXPECT_EQ(port.Errors(),
            Lines{"error: テーブルを元に戻せませんでした。データは S1.T_0123153045 に残っています。\r\n"
                  "次のものは元に戻せませんでした。\r\nCREATE TABLE S1.T\r\nCREATE DSO D1\r\n"
                  "CREATE INDEX S1.T.IX KEY(C2)\r\nGRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION\r\n"
                  "GRANT INSERT ON TABLE S1.T TO ROLE R1\r\nGRANT SELECT ON TABLE S1.T TO S1\r\n"
                  "CREATE VIEW S1.V AS SELECT C1 FROM S1.T\r\nGRANT SELECT ON TABLE S1.V TO U2\r\n"
                  "定義の保存先: /h/S1/TABLE/T_rebuild_00.SQL"});

  RecordingPort rows;
  rows.failing["CREATE DSO D1 "] = 1;
  rows.failing["INSERT INTO S1.T SELECT"] = kAlways;
  EXPECT_EQ(RunTableCompile(c, TableCompileStatements(c), rows), TTableCompileOutcome::BackFailed);
  EXPECT_FALSE(rows.Ran("DROP TABLE S1.T_0123153045"));
  // Rows that cannot come back roll the hold back whole: nothing after
  // them is tried.
  EXPECT_FALSE(rows.Ran("CREATE INDEX S1.T.IX KEY(C2)"));
  ASSERT_EQ(rows.Errors().size(), 1u);
  EXPECT_EQ(rows.Errors()[0].rfind("error: テーブルを元に戻せませんでした。データは S1.T_0123153045 に残っています。", 0), 0u)
      << rows.Errors()[0];
}

// A way back goes on past what it cannot do and says each thing with its
// cause: a record that cannot be written between the stages (the one of
// the stage before stays), a statement the server refuses, a copy that
// will not drop (its record stays for the next logon).
TEST(TableCompile, AWayBackGoesOnPastWhatItCannotDoAndSaysWhy) {
  const std::string copyLeft = std::string("退避テーブル S1.") + kCopy + " を削除できなかったため、再作成の記録を残しました。";
  struct Case {
    const char* what;
    std::function<void(RecordingPort&, const std::string& record)> arrange;
    TTableCompileOutcome outcome;
    Lines errors;  // the start of each error shown
    std::string info;  // a part of the closing information, or none when it failed
    bool recordKept;
  };
  const std::vector<Case> cases{
      {"record unwritable between the stages",
       [](RecordingPort& port, const std::string& record) {
         port.onReport = [record] {
           QFile::remove(QString::fromStdString(record));
           QDir().mkpath(QString::fromStdString(record));
         };
       },
       // Before the second commit, before the way back, as it would go,
       // and as the rebuild lets the record go.
       TTableCompileOutcome::WentBack,
       {std::string("error: ") + kCannotKeepRecord, std::string("error: ") + kCannotKeepRecord,
        std::string("error: ") + kCannotKeepRecord, std::string("error: ") + kCannotKeepRecord},
       kWentBack, true},
      {"a view the server refuses",
       [](RecordingPort& port, const std::string&) {
         port.failing["CREATE DSO D1 "] = 1;
         port.failing["CREATE VIEW"] = kAlways;
         port.failReason = "JYP9999E disk full";
       },
       TTableCompileOutcome::WentBack,
       {"error: 次のものは元に戻せませんでした。\r\nCREATE VIEW S1.V AS SELECT C1 FROM S1.T: JYP9999E disk full\r\n"
        "GRANT SELECT ON TABLE S1.V TO U2"},
       "", true},
      {"rows the server refuses",
       [](RecordingPort& port, const std::string&) {
         port.failing["CREATE DSO D1 "] = 1;
         port.failing["INSERT INTO S1.T SELECT"] = kAlways;
         port.failReason = "JYP9999E disk full";
       },
       TTableCompileOutcome::BackFailed,
       {std::string("error: テーブルを元に戻せませんでした。データは S1.") + kCopy + " に残っています。\r\nINSERT INTO S1.T "
        "SELECT * FROM S1." + kCopy + ": JYP9999E disk full"},
       "", true},
      {"a copy that will not drop",
       [](RecordingPort& port, const std::string&) {
         port.failing["CREATE DSO D1 "] = 1;
         port.failing[std::string("DROP TABLE S1.") + kCopy] = kAlways;
         port.failReason = "JYP9999E busy";
       },
       TTableCompileOutcome::WentBack, {"error: JYP9999E busy\r\nDROP TABLE S1."}, copyLeft, true},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    TTableCompile compile = Rebuild();
    compile.RecordAt = dir.path().toStdString() + "/S1/TABLE/T_rebuild_00.rebuild";
    compile.DataSource = "ORVTEST";
    compile.User = "ADMIN";
    RecordingPort port;
    c.arrange(port, compile.RecordAt);
    EXPECT_EQ(RunTableCompile(compile, TableCompileStatements(compile), port), c.outcome) << c.what;
    const Lines errors = port.Errors();
    ASSERT_EQ(errors.size(), c.errors.size()) << c.what << ::testing::PrintToString(errors);
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i].rfind(c.errors[i], 0), 0u) << c.what << "\n" << errors[i];
    if (c.info.empty()) {
      EXPECT_EQ(port.Infos(), Lines{}) << c.what;
    } else {
      ASSERT_EQ(port.Infos().size(), 1u) << c.what;
      EXPECT_NE(port.Infos()[0].find(c.info), std::string::npos) << c.what << "\n" << port.Infos()[0];
    }
    // The way back ran: the table was made again with its rows.
    EXPECT_TRUE(port.Ran("INSERT INTO S1.T SELECT * FROM S1.T_0123153045") ||
                port.Ran(std::string("failed: INSERT INTO S1.T SELECT * FROM S1.") + kCopy))
        << c.what;
    EXPECT_EQ(QFile::exists(QString::fromStdString(compile.RecordAt)), c.recordKept) << c.what;
  }
}

// A hold another program's write keeps out, or a run that meets such a
// write in one of its statements, is tried again, the wait shown with the
// holder, until it gets through or the user stops waiting; a run's other
// failure is its own.
TEST(TableCompile, AHeldRunWaitsItsTurnUntilHadOrStopped) {
  const std::string waited = std::string("wait for S1.T: ") + RecordingPort::kHeldOutText;
  struct Case {
    const char* what;
    int heldOut;
    int waitAnswers;
    const char* runReason;  // the run's own failure, none: it succeeds
    int runFails;           // the runs that fail so
    bool held;
    Lines events;
  };
  const std::vector<Case> cases{
      {"had at once", 0, kAlways, nullptr, 0, true, {"held", "ran"}},
      {"had after two waits", 2, kAlways, nullptr, 0, true,
       {"held", waited, "held", waited, "held", "ran", "turn came"}},
      {"the user stops", 3, 1, nullptr, 0, false, {"held", waited, "held", waited, "turn came"}},
      {"a lock wait met in the run", 0, kAlways, RecordingPort::kHeldOutText, 2, true,
       {"held", "ran", waited, "held", "ran", waited, "held", "ran", "turn came"}},
      {"the user stops a wait met in the run", 0, 0, RecordingPort::kHeldOutText, kAlways, false,
       {"held", "ran", waited, "turn came"}},
      {"the run's own failure", 0, kAlways, "JYP9999E disk full", kAlways, false, {"held", "ran"}},
  };
  for (const Case& c : cases) {
    RecordingPort port;
    port.heldOut = c.heldOut;
    port.waitAnswers = c.waitAnswers;
    int fails = c.runFails;
    std::string reason;
    const bool held = RunHeldInTurn(port, "S1.T", {"S1.T"},
                                    [&](std::string& why) {
                                      port.events.push_back("ran");
                                      if (fails == 0) return true;
                                      if (fails > 0) --fails;
                                      why = c.runReason;
                                      return false;
                                    },
                                    reason);
    EXPECT_EQ(held, c.held) << c.what;
    EXPECT_EQ(port.events, c.events) << c.what;
    EXPECT_EQ(IsLockWait(reason), !c.held && IsLockWait(c.runReason ? c.runReason : RecordingPort::kHeldOutText))
        << c.what << ": " << reason;
    EXPECT_EQ(reason.find("待つのをやめました") != std::string::npos, c.waitAnswers != kAlways) << c.what;
  }
}

// A way back that meets another program's write in a later statement of
// its hold (the rows, a view, the copy's drop) is rolled back whole and run
// again once its turn comes, its state afresh: everything goes back once,
// as if no wait had been met; a wait the user stops leaves the rows in the
// copy and says it stopped.
TEST(TableCompile, AWayBackWaitsItsTurnForAWaitMetInALaterStatement) {
  const std::string waited = std::string("wait for S1.T: ") + RecordingPort::kHeldOutText;
  for (const char* head : {"INSERT INTO S1.T SELECT", "CREATE VIEW", "DROP TABLE S1.T_0123153045"}) {
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(std::string(head) + (stop ? ", stopped" : ""));
      TTableCompile c = Rebuild();
      RecordingPort port;
      port.failing["CREATE DSO D1 "] = 1;
      port.failing[head] = 1;
      port.failReason = RecordingPort::kHeldOutText;
      port.waitAnswers = stop ? 0 : kAlways;
      const TTableCompileOutcome outcome = RunTableCompile(c, TableCompileStatements(c), port);
      EXPECT_EQ(std::count(port.events.begin(), port.events.end(), waited), 1) << ::testing::PrintToString(port.events);
      EXPECT_EQ(std::count(port.events.begin(), port.events.end(), "turn came"), 1);
      if (stop) {
        // The hold went back on everything it ran, the rows included.
        EXPECT_EQ(outcome, TTableCompileOutcome::BackFailed);
        EXPECT_FALSE(port.Ran("DROP TABLE S1.T_0123153045"));
        ASSERT_EQ(port.Errors().size(), 1u) << ::testing::PrintToString(port.events);
        EXPECT_NE(port.Errors()[0].find("待つのをやめました"), std::string::npos) << port.Errors()[0];
        continue;
      }
      EXPECT_EQ(outcome, TTableCompileOutcome::WentBack);
      EXPECT_EQ(port.Errors(), Lines{});
      ASSERT_EQ(port.Infos().size(), 1u);
      EXPECT_EQ(port.Infos()[0].rfind(std::string("info: ") + kWentBack, 0), 0u) << port.Infos()[0];
      EXPECT_NE(port.Infos()[0].find("データ: 3 件"), std::string::npos) << port.Infos()[0];
      // Every step of the hold ran again after the wait, and the copy went.
      const auto wait = std::find(port.events.begin(), port.events.end(), waited);
      for (const char* again : {"INSERT INTO S1.T SELECT * FROM S1.T_0123153045", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T",
                                "CREATE INDEX S1.T.IX KEY(C2)", "DROP TABLE S1.T_0123153045"})
        EXPECT_NE(std::find(wait, port.events.end(), again), port.events.end()) << again;
    }
  }
}

}  // namespace
