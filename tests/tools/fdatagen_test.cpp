// The test-data generator on the stand-in: its statement port inserting,
// committing, asking about a failing row and rolling back at Esc; and the
// window as the running program opens it from a table editor's "生成(&W)",
// generating rows, testing them in a temporary copy and offering its
// settings again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/appregister.h"
#include "app/core/ovmainwin.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovoptions.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/core/ftablecore.h"
#include "objedit/ftable.h"
#include "objedit/objregister.h"
#include "standin/symfoware/session/standin.h"
#include "tests/platform/whenshown.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "tools/core/fdatagenport.h"
#include "tools/fdatagen.h"
#include "tools/toolsregister.h"
#include "ui/ovcomctrls.h"
#include "ui/ovstdctl.h"

namespace {

using testing_support::WhenShown;

// Seed for every TSeededRandom here; each run builds a fresh generator from it, so a run repeated
// with the same rules draws the same values, and the sixth-row and third-key collisions land on
// the same rows every time.
constexpr uint64_t kWindowSeed = 74;
constexpr int kIdNo = 7;
// The answer handed to QueueMessage for each confirmation the window asks; the queued answers are
// taken in order, so their order must match the order of the questions.
constexpr int kIdYes = 6;

// Fixture that sets up the registrations the running program makes, so a table editor's generate
// action finds its handler and opens the generator window.
class DataGenerate : public testing_sqlwork::SQLWindow {
 protected:
  DataGenerate() {
    // The registration routines of the main block, in its order.
    ClearActionHandlers();
    RegisterApp(*main);
    SetLogonProcedure(nullptr);  // the test logs on itself
    RegisterUi(*main);
    RegisterSqlWork();
    RegisterObjEdit();
    RegisterTools();
    // Commit interval for every run: with 120 rows the commits fall at 50, 100 and the last row,
    // and an Esc at row 60 rolls back to the 50 already committed.
    AppOption.DataGenCommit = 50;
  }

  // Logs on, creates schema S1 and the given table, and commits, so each test starts from a
  // committed table in that schema.
  TfrmObject* LogonWithTable(const std::string& create) {
    TfrmObject* window = Logon();
    window->ExecSQL("CREATE SCHEMA S1");
    window->ExecSQL(create);
    window->ExecSQL("COMMIT");
    // Cleared after the COMMIT, so Inserts() counts only the rows a run inserts and not the setup
    // statements.
    symfoware::ClearStatementJournal();
    return window;
  }

  // Reads the first column of the query's first row as an integer; -1 when there is no row, so an
  // empty result differs from a count of zero.
  static int Count(TfrmObject& window, const std::string& sql) {
    TovSQLQuery& q = window.OpenSQL(sql);
    return q.Eof() ? -1 : std::stoi(q.AsString(size_t{0}));
  }

  // Counts journal entries whose statement starts with "INSERT INTO" (rfind at 0 is a prefix test)
  // and that affected exactly one row, so a refused insert is not counted.
  static int Inserts() {
    int rows = 0;
    for (const symfoware::TJournalEntry& entry : symfoware::StatementJournal())
      if (entry.Statement.rfind("INSERT INTO", 0) == 0 && entry.RowsAffected == 1) ++rows;
    return rows;
  }
};

// Rows: ID from 1 and CODE from 95, so the sixth row's CODE is 100, which a
// test may have taken.
std::vector<TColParams> Rules() {
  // Both columns carry their own name in Rule.Name as well as ColumnName; CODE is CHAR(3), so
  // sequence values up to 999 fit.
  std::vector<TColParams> cols(2);
  cols[0].ColumnName = cols[0].Rule.Name = "ID";
  cols[0].TypeName = "INTEGER";
  cols[1].ColumnName = cols[1].Rule.Name = "CODE";
  cols[1].TypeName = "CHAR";
  cols[1].Length = 3;
  for (TColParams& col : cols) {
    col.Rule.SetType = dgSequence;
    col.Rule.Marume = 1;
    col.Rule.NumFrom = 1;
  }
  // CODE starts at 95 and steps one a row: 95, 96, 97, 98, 99, then 100 on the sixth row.
  cols[1].Rule.NumFrom = 95;
  return cols;
}

// Sleeps past the Esc pace at one row, then lets Esc be pressed.
class TSlowPort : public TDataGenQueryPort {
 public:
  using TDataGenQueryPort::TDataGenQueryPort;
  // Counted from zero against executed_; -1 never matches, so a port left at its default never
  // sleeps or raises Esc.
  int SlowRow = -1;
  bool EscNow = false;
  // executed_++ compares the count before the increment, so SlowRow 59 is the sixtieth call; that
  // row still goes on to execute after the sleep, so it is inserted before Esc is seen.
  void Execute(const std::vector<TDataGenValue>& values) override {
    if (executed_++ == SlowRow) {
      QThread::msleep(2 * kProgressPaceMillis);
      EscNow = true;
    }
    TDataGenQueryPort::Execute(values);
  }

 private:
  // Per port; each run builds a new port, so the count starts at zero for every run.
  int executed_ = 0;
};

TEST_F(DataGenerate, ThePortInsertsCommitsAsksAndRollsBackOnTheStandin) {
  // CODE is UNIQUE, so a pre-inserted code makes one generated row fail while ID, without a key,
  // never does.
  TfrmObject* window = LogonWithTable("CREATE TABLE S1.T (ID INTEGER NOT NULL, CODE CHAR(3) UNIQUE)");
  TovSQLConnection& connection = window->Module().Connection;
  std::vector<std::string> log;
  int questions = 0;
  bool answer = true;
  TSlowPort* slow = nullptr;
  // The Esc hook reads the current port through slow, which is null between runs and so reports no
  // Esc; the question hook counts each asking, sets ignore so later failures are not asked about,
  // and returns answer, where false stops the run and true goes on.
  const TDataGenPortHooks hooks{[&slow] { return slow && slow->EscNow; },
                                [&log](const std::string& line) { log.push_back(line); },
                                [&](bool& ignore) {
                                  ++questions;
                                  ignore = true;
                                  return answer;
                                }};
  // A fresh random and port per run keep every run drawing the same values; slow is set only while
  // the port lives and cleared before it goes out of scope, so the Esc hook never reads a
  // destroyed port.
  const auto run = [&](std::vector<TColParams> cols, int64_t count, int slowRow = -1) {
    TSeededRandom random(kWindowSeed);
    TSlowPort port(connection, cols, {}, "", random, hooks);
    port.SlowRow = slowRow;
    slow = &port;
    const TDataGenRunResult result =
        RunNormal(cols, BuildInsertSQL(cols, "S1", "T", ""), count, AppOption.DataGenCommit, random, {}, port);
    slow = nullptr;
    return result;
  };

  // CODE left out: 120 rows, three commits.
  std::vector<TColParams> wide = Rules();
  // With CODE left out only ID is filled, so no row meets the UNIQUE constraint and all 120 rows
  // insert.
  wide[1].Rule.SetType = dgNone;
  EXPECT_EQ(run(wide, 120).Inserted, 120);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.T"), 120);
  EXPECT_EQ(Inserts(), 120) << "each row one INSERT of the journal";
  const std::vector<std::string> committed = {"50 件のデータを確定", "100 件のデータを確定", "120 件のデータを確定"};
  std::vector<std::string> commitLines;
  // Only the commit lines are kept; the log also holds start, progress and finish lines.
  for (const std::string& line : log)
    if (line.find(kDataGenCommittedSuffix) != std::string::npos) commitLines.push_back(line);
  EXPECT_EQ(commitLines, committed);

  // The sixth row's key is taken: its error is logged, asked once, and
  // "No" commits the five before it.
  window->ExecSQL("DELETE FROM S1.T");
  // ID 0 with CODE '100' takes the code the sixth generated row would use.
  window->ExecSQL("INSERT INTO S1.T VALUES (0, '100')");
  window->ExecSQL("COMMIT");
  log.clear();
  answer = false;
  // Rows one to five insert, the sixth fails and is asked about, and answer false stops there; the
  // table then holds those five plus the pre-inserted row, six.
  EXPECT_EQ(run(Rules(), 120).Inserted, 5);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.T"), 6);
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) { return line.find("T.CODE") != std::string::npos; }),
            log.end());
  // The finish line is still written last after the run is stopped at a failing row.
  EXPECT_EQ(log.back(), kDataGenFinishedLine);

  // A fixed value longer than CODE's three characters fails every row with
  // the server's words; asked once, the rest are ignored.
  std::vector<TColParams> fixed = Rules();
  // 'ABCD' is four characters in a CHAR(3) column, so each of the three rows is refused; with
  // answer true and ignore set, only the first failure is asked about and all three server
  // messages are logged.
  fixed[1].Rule.SetType = dgFixed;
  fixed[1].Rule.Variable = {"'ABCD'"};
  window->ExecSQL("DELETE FROM S1.T");
  window->ExecSQL("COMMIT");
  log.clear();
  questions = 0;
  answer = true;
  EXPECT_EQ(run(fixed, 3).Inserted, 0);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.T"), 0);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.find("JYP5013E 列の長さを超える値は格納できません: T.CODE") !=
                                   std::string::npos;
                          }),
            3);

  // Esc after 60 rows: the ten since the commit at 50 are rolled back.
  window->ExecSQL("DELETE FROM S1.T");
  window->ExecSQL("COMMIT");
  // The sixtieth call sleeps and raises Esc; Inserted still counts all 60 rows, while the table
  // keeps only the 50 committed before the ten that are rolled back.
  const TDataGenRunResult interrupted = run(wide, 120, 59);
  EXPECT_TRUE(interrupted.Interrupted);
  EXPECT_EQ(interrupted.Inserted, 60);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.T"), 50);
  // After the Esc the connection still reports a transaction, which the later sequence test ends
  // with its own ROLLBACK.
  EXPECT_TRUE(connection.InTransaction()) << "the connection keeps a transaction open";
}

TEST_F(DataGenerate, LinkAndParentRowsComeFromTheirTables) {
  TfrmObject* window = LogonWithTable("CREATE TABLE S1.C (P INTEGER NOT NULL, K INTEGER, L CHAR(3))");
  window->ExecSQL("CREATE TABLE S1.P (ID INTEGER NOT NULL, NAME CHAR(3))");
  window->ExecSQL("CREATE TABLE S1.EMPTY (X CHAR(3))");
  for (const char* row : {"(1, 'AAA')", "(2, 'BBB')", "(3, 'CCC')"})
    window->ExecSQL(std::string("INSERT INTO S1.P VALUES ") + row);
  window->ExecSQL("COMMIT");
  // P draws its values from S1.P's ID through the parent query, K is a sequence, and L draws from
  // S1.P's NAME through the link query.
  std::vector<TColParams> cols(3);
  for (TColParams& col : cols) col.TypeName = "INTEGER";
  cols[0].ColumnName = "P";
  cols[0].Rule.SetType = dgParent;
  cols[0].Rule.LinkColumn = "ID";
  cols[1].ColumnName = "K";
  cols[1].Rule.SetType = dgSequence;
  cols[1].Rule.Marume = 1;
  cols[2].ColumnName = "L";
  cols[2].TypeName = "CHAR";
  cols[2].Rule.SetType = dgLink;
  cols[2].Rule.LinkOwner = "S1";
  cols[2].Rule.LinkTable = "P";
  cols[2].Rule.LinkColumn = "NAME";
  const std::vector<std::string> links = BuildLinkQueries(cols);
  TSeededRandom random(kWindowSeed);
  TDataGenQueryPort port(window->Module().Connection, cols, links, DataGenParentSQL("S1", "P"), random,
                         {[] { return false; }, [](const std::string&) {}, [](bool&) { return true; }});
  // With three parent rows and two rows for each, six rows are inserted; the expected pairs below
  // show K starting again at 0 for each parent.
  EXPECT_EQ(RunDependent(cols, BuildInsertSQL(cols, "S1", "C", ""), 2, 2, 0, random, {}, port).Inserted, 6);
  port.FreeQueries();
  TovSQLQuery& rows = window->OpenSQL("SELECT P, K, L FROM S1.C ORDER BY P, K");
  std::vector<std::string> got;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    got.push_back(rows.AsString(size_t{0}) + "/" + rows.AsString(size_t{1}));
    // L must be one of the three names stored in S1.P.
    EXPECT_NE(std::string("AAA BBB CCC").find(rows.AsString(size_t{2})), std::string::npos);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1/0", "1/1", "2/0", "2/1", "3/0", "3/1"}));

  // A link table without rows gives NULL in every row.
  cols[2].Rule.LinkTable = "EMPTY";
  cols[2].Rule.LinkColumn = "X";
  window->ExecSQL("DELETE FROM S1.C");
  TDataGenQueryPort empty(window->Module().Connection, cols, BuildLinkQueries(cols), DataGenParentSQL("S1", "P"),
                          random, {[] { return false; }, [](const std::string&) {}, [](bool&) { return true; }});
  EXPECT_EQ(RunDependent(cols, BuildInsertSQL(cols, "S1", "C", ""), 1, 1, 0, random, {}, empty).Inserted, 3);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.C WHERE L IS NULL"), 3);
}

TEST_F(DataGenerate, TheTableEditorsGenerateOpensTheGeneratorThroughTheProgram) {
  TfrmObject* window = LogonWithTable(
      "CREATE TABLE S1.T (CODE CHAR(5) NOT NULL PRIMARY KEY, NAME NCHAR VARYING(10), QTY INTEGER NOT NULL, "
      "DAY DATE)");
  // A row that sorts apart from the generated keys, so the table is not empty when the window
  // opens.
  window->ExecSQL("INSERT INTO S1.T VALUES ('ZZZZZ', NULL, 1, NULL)");
  // The third generated key is taken: that row fails and is asked about.
  window->ExecSQL("INSERT INTO S1.T VALUES ('00003', NULL, 1, NULL)");
  window->ExecSQL("COMMIT");
  // The editor's generate action is enabled only because RegisterTools in the fixture registered
  // its handler.
  auto* editor = qobject_cast<TfrmTable*>(OpenObject(*window, kTableKind, "S1", "T", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->actDataGenerate->isEnabled()) << "the generator's handler is registered";

  struct TSeen {
    bool Shown = false;
    std::string Caption;
    std::vector<std::string> Kinds;
    std::vector<std::string> Required;
    bool KeyImage = false;
    std::vector<std::string> OfferedForCode;
    std::string FirstCode;
    int TestRows = -1;
    std::vector<std::string> Log;
  } seen;
  // Runs once the window is shown, inside the editor's trigger, so every step here happens while
  // the window is open and seen is read only after it closes.
  WhenShown<TfrmDataGenerate>([&seen, this](TfrmDataGenerate& form) {
    seen.Shown = true;
    seen.Caption = form.windowTitle().toStdString();
    for (int i = 0; i < form.lstColumn->topLevelItemCount(); ++i) {
      seen.Kinds.push_back(form.lstColumn->topLevelItem(i)->text(3).toStdString());
      seen.Required.push_back(form.lstColumn->topLevelItem(i)->text(2).toStdString());
    }
    // The first listed column is CODE, the primary key, and carries the key image.
    seen.KeyImage = !form.lstColumn->topLevelItem(0)->icon(0).isNull();
    // Selecting CODE fills the set-type choices offered for that column.
    form.lstColumn->setCurrentItem(form.lstColumn->topLevelItem(0));
    for (int i = 0; i < form.cmbSetType->count(); ++i) seen.OfferedForCode.push_back(form.cmbSetType->itemText(i).toStdString());
    form.txtCount->setText("500");
    // The test: 100 rows in a temporary copy, the table untouched.
    env.Dialogs().QueueMessage(kIdYes);
    form.actTest->trigger();
    seen.TestRows = static_cast<int>(form.fraData->cdsData.RecordCount());
    // The generation: 120 rows, one failing; commits at 50, 100 and 119.
    form.txtCount->setText("120");
    env.Dialogs().QueueMessage(kIdYes);
    // The first Yes confirms the run; the second answers the error question with its one check box
    // set, so later failures are not asked about.
    env.Dialogs().QueueMessage(kIdYes, {true});
    form.actExecute->trigger();
    // Read before actExit closes the window and its log.
    for (int i = 0; i < form.txtLog->Lines().GetCount(); ++i) seen.Log.push_back(form.txtLog->Lines().Get(i));
    form.actExit->trigger();
  });
  editor->actDataGenerate->trigger();
  ASSERT_TRUE(seen.Shown);
  EXPECT_EQ(seen.Caption, "データ生成ツール");
  EXPECT_EQ(seen.Kinds, (std::vector<std::string>{"連番", "乱数値(文字)", "乱数値(数値)", "未指定"}));
  // Y marks the NOT NULL columns CODE and QTY; NAME and DAY are nullable.
  EXPECT_EQ(seen.Required, (std::vector<std::string>{"Y", "", "Y", ""}));
  EXPECT_TRUE(seen.KeyImage);
  EXPECT_EQ(seen.OfferedForCode, (std::vector<std::string>{"連番", "固定値", "リンクテーブル値"}));
  EXPECT_EQ(seen.TestRows, 100);
  // Seven fixed lines plus the refused row's line at index 2, whose text comes from the server and
  // so is checked only for the column name, then removed before the remaining lines are compared.
  ASSERT_EQ(seen.Log.size(), 8u);
  EXPECT_NE(seen.Log[2].find("T.CODE"), std::string::npos) << seen.Log[2];
  seen.Log.erase(seen.Log.begin() + 2);
  // The commit after 100 falls at 119 because one of the 120 rows was refused; the empty line
  // separates the finish line.
  EXPECT_EQ(seen.Log, (std::vector<std::string>{"SQL 文の生成中...", "データ生成開始", "50 件のデータを確定",
                                                "100 件のデータを確定", "119 件のデータを確定", "",
                                                "データ作成処理が終了しました。"}));
  const auto question = std::find_if(env.Dialogs().messages.begin(), env.Dialogs().messages.end(),
                                     [](const platform::MessageRequest& m) { return m.text == kDataGenErrorQuestion; });
  ASSERT_NE(question, env.Dialogs().messages.end());
  ASSERT_EQ(question->checks.size(), 1u);
  EXPECT_EQ(question->checks[0].caption, kDataGenIgnoreErrors);
  // The recorded request keeps the check box's first state, unchecked, although the queued answer
  // set it.
  EXPECT_FALSE(question->checks[0].checked) << "unchecked at first";
  // 119 generated rows plus the two inserted before the window opened.
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.T"), 121);
  // '00001' appears once: the generated row, with none left from the 100 test rows.
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.T WHERE CODE = '00001'"), 1);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_TYPE = 'TD'"), 0)
      << "the temporary table is dropped";
  EXPECT_TRUE(std::filesystem::exists(DataGenPath(ShareDir, "T"))) << "settings saved before the runs";

  // The next opening offers them.
  std::string count;
  // A second opening reads the settings saved by the first and shows its count of 120.
  WhenShown<TfrmDataGenerate>([&count](TfrmDataGenerate& form) {
    count = form.txtCount->text().toStdString();
    form.actExit->trigger();
  });
  // Answers the question whether to load the previous settings, asked before the window is shown.
  env.Dialogs().QueueMessage(kIdYes);
  editor->actDataGenerate->trigger();
  EXPECT_EQ(count, "120");
  EXPECT_EQ(Boxes().back(), "前回の設定値を読み込みますか？");
  // Every queued answer was taken, so no question was left without one.
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// With its default rules the generator gives every numeric column a value,
// nullable or not, and its Esc hint shows only while it works.
TEST_F(DataGenerate, TheDefaultRulesGiveEveryNumericColumnAValue) {
  TfrmObject* window = LogonWithTable(
      "CREATE TABLE S1.BIG (ID INTEGER NOT NULL PRIMARY KEY, CODE CHAR(4), QTY INTEGER, PRICE DECIMAL(9,2), "
      "SMALL SMALLINT, RATE DOUBLE PRECISION, NUM NUMERIC(5), NEED INTEGER NOT NULL, COST DECIMAL(7,1) NOT NULL)");
  auto* editor = qobject_cast<TfrmTable*>(OpenObject(*window, kTableKind, "S1", "BIG", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  constexpr int kRows = 60;
  bool hintBefore = true;
  bool hintAfter = true;
  std::string status;
  WhenShown<TfrmDataGenerate>([&](TfrmDataGenerate& form) {
    form.txtCount->setFocus();
    form.txtCount->selectAll();
    // After selectAll the typed digits replace the count already in the box.
    QTest::keyClicks(form.txtCount, QString::number(kRows));
    // Read before Execute, the Esc hint must be hidden; after the run it must be hidden again.
    hintBefore = !form.lblEscape->isHidden();
    env.Dialogs().QueueMessage(kIdYes);
    QTest::mouseClick(form.tolMain->widgetForAction(form.actExecute), Qt::LeftButton);
    hintAfter = !form.lblEscape->isHidden();
    // The status panel must no longer show the [ESC] hint after the run.
    status = main->StatusPanel(kStatusMessagePanel)->text().toStdString();
    form.actExit->trigger();
  });
  editor->actDataGenerate->trigger();
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.BIG"), kRows);
  // Every numeric column, with or without NOT NULL, is checked for NULL.
  for (const char* column : {"QTY", "PRICE", "SMALL", "RATE", "NUM", "NEED", "COST"})
    EXPECT_EQ(Count(*window, std::string("SELECT COUNT(*) FROM S1.BIG WHERE ") + column + " IS NULL"), 0) << column;
  EXPECT_FALSE(hintBefore);
  EXPECT_FALSE(hintAfter) << "the hint goes when the work ends";
  EXPECT_EQ(status.find("[ESC]"), std::string::npos) << status;
}

// The default rules follow the table's constraints: a foreign key's column
// draws from the referenced column, a CHECK's IN list is picked from and
// its bounds bound the numbers, so every generated row is taken.
TEST_F(DataGenerate, TheDefaultRulesDrawWhatTheConstraintsAllow) {
  TfrmObject* window = LogonWithTable("CREATE TABLE S1.P (PID INTEGER NOT NULL PRIMARY KEY, NM CHAR(4))");
  // S1.P holds only PIDs 7 and 11, and QTY's CHECK allows only 1, 2 and 3.
  for (const char* sql : {"INSERT INTO S1.P VALUES (7, 'a')", "INSERT INTO S1.P VALUES (11, 'b')",
                          "CREATE TABLE S1.C (ID INTEGER NOT NULL PRIMARY KEY, PID INTEGER REFERENCES S1.P, "
                          "CODE CHAR(1) CHECK (CODE IN ('A', 'B')), QTY INTEGER, CONSTRAINT QTY_RANGE CHECK "
                          "(QTY > 0 AND QTY <= 3))",
                          "COMMIT"})
    window->ExecSQL(sql);
  auto* editor = qobject_cast<TfrmTable*>(OpenObject(*window, kTableKind, "S1", "C", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  constexpr int kRows = 40;
  WhenShown<TfrmDataGenerate>([&](TfrmDataGenerate& form) {
    form.txtCount->setFocus();
    form.txtCount->selectAll();
    QTest::keyClicks(form.txtCount, QString::number(kRows));
    env.Dialogs().QueueMessage(kIdYes);
    QTest::mouseClick(form.tolMain->widgetForAction(form.actExecute), Qt::LeftButton);
    form.actExit->trigger();
  });
  editor->actDataGenerate->trigger();
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.C"), kRows);
  // NULL is counted as a miss too, so each generated row holds a referenced PID.
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.C WHERE PID NOT IN (SELECT PID FROM S1.P) OR PID IS NULL"), 0);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.C WHERE CODE NOT IN ('A', 'B') OR CODE IS NULL"), 0);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.C WHERE QTY NOT BETWEEN 1 AND 3 OR QTY IS NULL"), 0);
  // All three values QTY's CHECK allows appear among the 40 rows, so the bounds are not narrowed
  // to fewer values.
  EXPECT_EQ(Count(*window, "SELECT COUNT(DISTINCT QTY) FROM S1.C"), 3);
}

// Settings some writer left with exponent forms show and store as plain
// decimals and generate what they say; columns without bounds draw only
// what their types hold.
TEST_F(DataGenerate, ExponentFormsAndTypeRangesAsTheWindowShowsStoresAndGenerates) {
  TfrmObject* window = LogonWithTable(
      "CREATE TABLE S1.N (S SMALLINT NOT NULL, D DECIMAL(5,2) NOT NULL, V DOUBLE PRECISION NOT NULL)");
  // The settings file is written before the editor opens, so the window finds previous settings
  // and asks whether to load them.
  std::filesystem::create_directories(ShareDir + kDataGenFolder);
  std::ofstream(DataGenPath(ShareDir, "N"))
      << "<OVDOC OVDOC-VERSION=\"2\"><DATAGEN MODE=\"0\" COUNT=\"200\">"
         "<COL1 NAME=\"S\" SETTYPE=\"3\"/><COL2 NAME=\"D\" SETTYPE=\"3\"/>"
         "<COL3 NAME=\"V\" SETTYPE=\"3\" NUMFROM=\"1e15\" NUMTO=\"2E+15\" MARUME=\"1e-05\"/>"
         "</DATAGEN></OVDOC>";
  auto* editor = qobject_cast<TfrmTable*>(OpenObject(*window, kTableKind, "S1", "N", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  std::vector<std::string> boxes;
  // Selecting the third column, V, fills the number boxes from its stored bounds.
  WhenShown<TfrmDataGenerate>([&boxes, this](TfrmDataGenerate& form) {
    form.lstColumn->setCurrentItem(form.lstColumn->topLevelItem(2));
    for (TovNumEdit* box : {form.txtNumFrom, form.txtNumTo, form.txtMarume}) boxes.push_back(box->text().toStdString());
    env.Dialogs().QueueMessage(kIdYes);
    form.actExecute->trigger();
    form.actExit->trigger();
  });
  // Queued before the trigger, so it answers the load question; the one in the callback answers
  // the run's confirmation.
  env.Dialogs().QueueMessage(kIdYes);
  editor->actDataGenerate->trigger();
  EXPECT_EQ(boxes, (std::vector<std::string>{"1000000000000000", "2000000000000000", "0.00001"}));
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.N"), 200);
  // S and D carry no bounds in the file, so their values must stay within what SMALLINT and
  // DECIMAL(5,2) hold; D's upper bound is 999.99.
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.N WHERE S < 0 OR S > 32767 OR D < 0 OR D >= 1000"), 0);
  EXPECT_EQ(Count(*window, "SELECT COUNT(*) FROM S1.N WHERE V < 1000000000000000 OR V >= 2000000000000000"), 0);
  // More than one distinct V among 200 rows, so the bounds of 1e15 and 2e15 with a MARUME of 1e-05
  // do not collapse to a single value.
  EXPECT_GT(Count(*window, "SELECT COUNT(DISTINCT V) FROM S1.N"), 1) << "not one value for every row";
  std::ifstream stored(DataGenPath(ShareDir, "N"));
  const std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  // After the run the file holds the plain decimal forms the boxes showed, not the exponent forms
  // it was written with.
  EXPECT_NE(text.find("NUMFROM=\"1000000000000000\""), std::string::npos) << text;
  EXPECT_NE(text.find("MARUME=\"0.00001\""), std::string::npos) << text;
}

// The log's lines are read whole at any width: a refused row's message,
// longer than the log is wide, wraps at the log's edge, again as the
// window narrows or widens, and the last line stays in sight.
TEST_F(DataGenerate, TheLogWrapsItsLinesAtItsWidth) {
  TfrmObject* window = LogonWithTable("CREATE TABLE S1.T (CODE CHAR(5) NOT NULL PRIMARY KEY, QTY INTEGER)");
  // The third generated key is taken: that row is refused and logged.
  window->ExecSQL("INSERT INTO S1.T VALUES ('00003', 1)");
  window->ExecSQL("COMMIT");
  auto* editor = qobject_cast<TfrmTable*>(OpenObject(*window, kTableKind, "S1", "T", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  constexpr int kRows = 5;
  struct Case {
    const char* name;
    // Integer percentage of the width the window first had: with 800 pixels, 40 gives 320 and 150
    // gives 1200.
    int percentWide;  // of the window's first width
  };
  const Case cases[] = {{"at its first size", 100}, {"narrowed", 40}, {"widened", 150}};
  struct TSeen {
    std::string Size;
    int Width = 0;         // the log's text area
    int Widest = 0;        // its widest row
    int Lines = 0;
    int Rows = 0;
    bool LastInSight = false;
  };
  std::vector<TSeen> seen;
  std::string refusal;
  WhenShown<TfrmDataGenerate>([&](TfrmDataGenerate& form) {
    form.txtCount->setFocus();
    form.txtCount->selectAll();
    QTest::keyClicks(form.txtCount, QString::number(kRows));
    env.Dialogs().QueueMessage(kIdYes);
    // Yes confirms the run, then Yes with the check box set answers the error question.
    env.Dialogs().QueueMessage(kIdYes, {true});
    QTest::mouseClick(form.tolMain->widgetForAction(form.actExecute), Qt::LeftButton);
    TovMemo& log = *form.txtLog;
    for (int i = 0; i < log.Lines().GetCount(); ++i)
      if (log.Lines().Get(i).find("T.CODE") != std::string::npos) refusal = log.Lines().Get(i);
    const int firstWidth = form.width();
    for (const Case& c : cases) {
      form.resize(firstWidth * c.percentWide / 100, form.height());
      // Activating the layout applies the new size to the log at once.
      form.layout()->activate();
      // Pixel width of the widest row: the text's left edge plus its character count times the
      // cell width, compared with the viewport's width.
      const auto widest = [&log] {
        int cells = 0;
        for (int r = 0; r < log.Rows().GetCount(); ++r) cells = std::max(cells, log.Rows().Get(r).Length());
        return log.TextLeft() + cells * log.CellWidth();
      };
      // Rows cut anew once the program waits.
      EXPECT_TRUE(QTest::qWaitFor([&] { return widest() <= log.viewport()->width(); })) << c.name;
      const int last = log.Rows().GetCount() - 1;
      // The last row is in sight when it lies between TopRow and TopRow plus the visible row
      // count, less one.
      seen.push_back({c.name, log.viewport()->width(), widest(), log.Lines().GetCount(), log.Rows().GetCount(),
                      log.TopRow() <= last && last < log.TopRow() + log.CaretModel().VisibleRows()});
    }
    form.actExit->trigger();
  });
  editor->actDataGenerate->trigger();
  ASSERT_FALSE(refusal.empty()) << "a refused row is logged";
  ASSERT_EQ(seen.size(), std::size(cases));
  for (const TSeen& look : seen) {
    SCOPED_TRACE(look.Size);
    EXPECT_LE(look.Widest, look.Width) << "every row within the log's width";
    EXPECT_TRUE(look.LastInSight);
  }
  // The refusal alone is wider than the narrowed log, so there are more rows than lines.
  EXPECT_GT(seen[1].Rows, seen[1].Lines) << "the refusal wraps in the narrowed log";
  EXPECT_LT(seen[2].Rows, seen[1].Rows) << "fewer rows once wider";
}

// The log and the fixed-value box take the main window's editor settings:
// the log as plain text, the box without its left bar and with a vertical
// scroll bar only; both keep them past the window's first showing.
TEST_F(DataGenerate, TheLogAndTheFixedValueBoxTakeTheMainWindowsEditorSettings) {
  TfrmObject* window = LogonWithTable("CREATE TABLE S1.T (CODE CHAR(5))");
  TovMemoProp& settings = main->EditorProperties();
  // Font name, size and colour; the colour is what every kind of text in the log should show.
  const TEditorFont font{"Monospace", 14, 0x00112233, 0};
  settings.SetFont(font);
  // The highest tab width, so a value copied from the main window differs from any smaller
  // default.
  settings.Caret().SetTabSpaceCount(TEditorCaret::kMaxTabSpaceCount);
  settings.Leftbar().SetVisible(true);
  // Both scroll bars and the left bar are set on, so the fixed-value box, which must show neither,
  // differs from the main window.
  settings.SetScrollBars(ssBoth);
  settings.View().Colors().Str().SetColor(0x000000FF);
  settings.View().Colors().Reserve().SetColor(0x00FF0000);
  auto* editor = qobject_cast<TfrmTable*>(OpenObject(*window, kTableKind, "S1", "T", 0, 0, 0));
  ASSERT_NE(editor, nullptr);

  struct TSeen {
    TEditorFont Font;
    int TabSpaces = 0;
    // Order of the four colours read from the memo.
    std::vector<TColor> Colours;  // string, reserved word, comment, symbol
    int Brackets = -1;
    bool Leftbar = true;
    TScrollStyle ScrollBars = ssNone;
  } log, fixed;
  // Reads one memo's font, tab width, four syntax colours, bracket count, left bar and scroll bars
  // into seen.
  const auto look = [](TovMemo& memo, TSeen& seen) {
    seen.Font = memo.Font();
    seen.TabSpaces = memo.Caret().TabSpaceCount();
    TEditorColors& colours = memo.View().Colors();
    seen.Colours = {colours.Str().Color(), colours.Reserve().Color(), colours.Comment().Color(),
                    colours.Symbol().Color()};
    seen.Brackets = memo.View().Brackets().Count();
    seen.Leftbar = memo.Leftbar().Values().Visible;
    seen.ScrollBars = memo.ScrollBars();
  };
  WhenShown<TfrmDataGenerate>([&](TfrmDataGenerate& form) {
    look(*form.txtLog, log);
    look(*form.txtVariable, fixed);
    form.actExit->trigger();
  });
  editor->actDataGenerate->trigger();
  EXPECT_EQ(log.Font, font);
  EXPECT_EQ(fixed.Font, font);
  EXPECT_EQ(log.TabSpaces, TEditorCaret::kMaxTabSpaceCount);
  EXPECT_EQ(fixed.TabSpaces, TEditorCaret::kMaxTabSpaceCount);
  // Every kind of text in the log takes the font's colour, so the log shows no highlighting.
  EXPECT_EQ(log.Colours, std::vector<TColor>(4, font.Color)) << "the log is not coloured";
  EXPECT_EQ(log.Brackets, 0);
  EXPECT_TRUE(log.Leftbar);
  EXPECT_EQ(log.ScrollBars, ssBoth);
  EXPECT_EQ(fixed.Colours[0], 0x000000FFu) << "the box keeps its colouring";
  EXPECT_EQ(fixed.Colours[1], 0x00FF0000u);
  // The box keeps as many bracket pairs as the main window's settings.
  EXPECT_EQ(fixed.Brackets, settings.View().Brackets().Count());
  EXPECT_FALSE(fixed.Leftbar);
  // Only a vertical bar for the box although the main window has both.
  EXPECT_EQ(fixed.ScrollBars, ssVertical);
}

}  // namespace

namespace {

// A sequence's next value as the fixed value of the key, as the generator
// writes it: each row takes one number, the rows an Esc rolls back keep
// theirs handed out, and the next run goes on after them.
TEST_F(DataGenerate, AKeyFedBySequenceTakesOneNumberARowAndNoneComesBack) {
  // The primary key makes any reused sequence number fail the run.
  TfrmObject* window = LogonWithTable("CREATE TABLE S1.T (ID INTEGER NOT NULL, CODE CHAR(3), PRIMARY KEY (ID))");
  window->ExecSQL("CREATE SEQUENCE S1.SQ");
  window->ExecSQL("COMMIT");
  std::vector<TColParams> cols = Rules();
  cols[0].Rule.SetType = dgFixed;
  // Every row's ID is the sequence's next value, drawn when each INSERT runs.
  cols[0].Rule.Variable = {"S1.SQ.NEXTVAL"};
  cols[1].Rule.SetType = dgNone;
  TSlowPort* slow = nullptr;
  const TDataGenPortHooks hooks{[&slow] { return slow && slow->EscNow; }, [](const std::string&) {},
                                [](bool&) { return true; }};
  // A fresh random and port for each run, as in the first test; slow is cleared before the port is
  // destroyed.
  const auto run = [&](int64_t count, int slowRow = -1) {
    TSeededRandom random(kWindowSeed);
    TSlowPort port(window->Module().Connection, cols, {}, "", random, hooks);
    port.SlowRow = slowRow;
    slow = &port;
    const TDataGenRunResult result =
        RunNormal(cols, BuildInsertSQL(cols, "S1", "T", ""), count, AppOption.DataGenCommit, random, {}, port);
    slow = nullptr;
    return result;
  };
  // IDs in ascending order, so the last entry is the highest number kept.
  const auto ids = [&] {
    std::vector<int> got;
    TovSQLQuery& rows = window->OpenSQL("SELECT ID FROM S1.T ORDER BY ID");
    for (rows.First(); !rows.Eof(); rows.Next()) got.push_back(std::stoi(rows.AsString(size_t{0})));
    return got;
  };
  // The first five rows take 1 to 5 from the new sequence.
  EXPECT_EQ(run(5).Inserted, 5);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 5}));
  // Esc at the 60th row: the ten after the commit at 50 go, their numbers
  // (56 to 65) with them.
  EXPECT_TRUE(run(120, 59).Interrupted);
  // Ends the transaction the interrupted run leaves open, so the next queries and run start
  // outside it.
  window->ExecSQL("ROLLBACK");
  // 5 from the first run and the 50 committed before the Esc, so the IDs run 1 to 55.
  EXPECT_EQ(ids().size(), 55u);
  EXPECT_EQ(ids().back(), 55);
  EXPECT_EQ(run(2).Inserted, 2);
  const std::vector<int> after = ids();
  // The ten rolled back used 56 to 65, which the sequence does not give out again, so the next two
  // rows get 66 and 67.
  EXPECT_EQ(std::vector<int>(after.end() - 2, after.end()), (std::vector<int>{66, 67}));
}

}  // namespace
