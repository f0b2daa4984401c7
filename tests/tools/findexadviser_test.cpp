// The index adviser as the running program reaches it, on a stand-in table
// with its storage and one index: analyse, create a proposal through the
// DDL preview and execution windows, analyse again; the before/after test
// of an UPDATE; the statements it refuses; the existing index's deletion.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include "app/core/odsql.h"
#include "editor/ovmemo.h"
#include "objedit/fddlexec.h"
#include "objedit/fddlpreview.h"
#include "tests/platform/whenshown.h"
#include "tests/tools/tracewindow_fixture.h"
#include "tools/core/fsqlcatchcore.h"
#include "tools/findexadviser.h"
#include "tools/fsqlcatch.h"
#include "ui/ovcomctrls.h"
#include "ui/ovstdctl.h"

namespace {

using testing_sqlwork::Lines;

// Fixture for the adviser tests: each test first calls Prepare for the connection, schema and
// trace folder, then opens the window through the tool menu, so the window sees the same state the
// running program would.
class IndexAdviser : public testing_tools::TraceWindows {
 protected:
  // Schema S with table T (A, B, C) in its own storage, an index on A and
  // three rows; the trace folder kept for the data source.
  TfrmObject* Prepare() {
    // The base fixture's logon; the statements below run on it in order, because the table needs
    // its schema, the DSI needs its DSO, and the rows must be committed before the adviser reads
    // them.
    TfrmObject* connection = Logon();
    for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER, B INTEGER, C INTEGER)",
                            "CREATE DSO TD FROM S.T TYPE SEQUENTIAL(PAGESIZE(4), ORDER(1))",
                            "CREATE DSI TDA DSO TD ALLOCATE DATA ON DBSPACE1 SIZE 1M", "CREATE INDEX S.T_A ON T (A)",
                            "INSERT INTO S.T VALUES (1, 2, 3)", "INSERT INTO S.T VALUES (1, 5, 6)",
                            "INSERT INTO S.T VALUES (7, 2, 9)", "COMMIT"})
      connection->ExecSQL(sql);
    // Keeps a trace folder for ORVTEST, with a trailing slash, so the before/after test reads its
    // times without asking for a folder; the first-use test clears this to make it ask.
    TrcOption.Path = {"ORVTEST=" + Trace() + "/"};
    // Set-up may leave messages behind; clearing them means Boxes() in each test holds only what
    // the adviser shows.
    env.Dialogs().messages.clear();
    return connection;
  }
  // Returns null when the menu item is missing or no adviser window opened; otherwise it returns
  // the newest adviser window, the last in Opened.
  TfrmIndexAdviser* OpenFromMenu() {
    QAction* item = ToolItem("インデックスアドバイザ(&I)");
    if (!item) return nullptr;
    item->trigger();
    return Opened<TfrmIndexAdviser>().empty() ? nullptr : Opened<TfrmIndexAdviser>().back();
  }
  // Marks the editor modified, as typing would, before the analysis is run through the same action
  // as the toolbar button.
  static void Analyse(TfrmIndexAdviser& form, const std::string& sql) {
    form.txtSQL->Lines().SetTextStr(sql);
    form.txtSQL->SetModified(true);
    form.actExec->trigger();
  }
  // A tree as "<level>|<text>|<sub-items...>" lines.
  static Lines Tree(TovTreeView& tree) {
    // Example: top item "S.T" gives "0|S.T"; its child "T_A" with sub-items NONUNIQUE INDEX, A, 使用
    // and S gives "1|T_A|NONUNIQUE INDEX|A|使用|S". Only these two levels are read.
    Lines lines;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
      auto* top = static_cast<TovTreeNode*>(tree.topLevelItem(i));
      lines.push_back(std::string("0|").append(top->text(0).toStdString()));
      for (int j = 0; j < top->childCount(); ++j) {
        auto* node = static_cast<TovTreeNode*>(top->child(j));
        std::string line = std::string("1|").append(node->text(0).toStdString());
        for (int k = 0; k < node->SubItemCount(); ++k) line.append("|").append(node->SubItem(k).toStdString());
        lines.push_back(line);
      }
    }
    return lines;
  }
  // Focuses the tree before choosing the node. If several children share the name, the last match
  // becomes current; a name that is not found leaves the current item as it was.
  static void Select(TfrmIndexAdviser& form, TovTreeView& tree, const std::string& name) {
    tree.setFocus();
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      for (int j = 0; j < tree.topLevelItem(i)->childCount(); ++j)
        if (tree.topLevelItem(i)->child(j)->text(0).toStdString() == name)
          tree.setCurrentItem(tree.topLevelItem(i)->child(j));
    (void)form;
  }
  // The first column of the first row, or an empty string when the query returns no rows.
  static std::string Value(TfrmObject& connection, const std::string& sql) {
    TovSQLQuery& q = connection.OpenSQL(sql);
    return q.Eof() ? std::string() : q.AsString(size_t{0});
  }
  // For Prepare's rows, ordered by A then B, this gives "123 156 729 ". Tests compare it before
  // and after a run to show that no row changed.
  static std::string Rows(TfrmObject& connection) {
    std::string rows;
    for (TovSQLQuery& q = connection.OpenSQL("SELECT A, B, C FROM S.T ORDER BY A, B"); !q.Eof(); q.Next())
      rows.append(q.AsString(size_t{0})).append(q.AsString(size_t{1})).append(q.AsString(size_t{2})).append(" ");
    return rows;
  }
  // Matches exactly one row, (1, 2, 3). The journal search below also uses this text as an exact
  // statement match.
  static constexpr char kUpdate[] = "UPDATE S.T SET C = 0 WHERE A = 1 AND B = 2";
};

TEST_F(IndexAdviser, AnalyseCreateThroughThePreviewAndAnalyseAgain) {
  TfrmObject* connection = Prepare();
  TfrmIndexAdviser* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "インデックスアドバイザ - ADMIN @ ORVTEST");
  // The column limit starts at 2, which is why the proposals below have at most two columns.
  EXPECT_EQ(form->txtColCount->text(), "2");
  Analyse(*form, "SELECT * FROM S.T WHERE A = 1 AND B = 2");
  EXPECT_EQ(Boxes(), Lines{});
  // The existing index on A shows 使用 because the analysed condition uses A.
  EXPECT_EQ(Tree(*form->lstIndex), (Lines{"0|S.T", "1|T_A|NONUNIQUE INDEX|A|使用|S"}));
  // With a limit of two, both orders of A and B are proposed. The names are taken from the table,
  // and a numbered suffix separates them.
  EXPECT_EQ(Tree(*form->lstNewIndex),
            (Lines{"0|S.T", "1|IDX_T|NONUNIQUE INDEX|A, B|未作成", "1|IDX_T2|NONUNIQUE INDEX|B, A|未作成"}));
  EXPECT_EQ(SQLLogFiles.size(), 1u) << "the analysed text joins the history";

  // A proposal takes another name.
  Select(*form, *form->lstNewIndex, "IDX_T2");
  EXPECT_TRUE(form->actNameChange->isEnabled());
  // Two answers are queued in order. The blank one is refused and the name is asked for again, so
  // the second answer is taken.
  env.Dialogs().QueueInput({true, "  ", {}});
  env.Dialogs().QueueInput({true, "IX_BA", {}});
  form->actNameChange->trigger();
  EXPECT_EQ(env.Dialogs().inputs.size(), 2u) << "a blank name is asked again";
  EXPECT_EQ(env.Dialogs().inputs[0].caption, "インデックス名の変更");

  // Created through the preview and the execution window.
  Select(*form, *form->lstNewIndex, "IDX_T");
  ASSERT_TRUE(form->actCreate->isEnabled());
  // Set before the trigger so creation goes through the preview window that the handler below
  // answers.
  AppOption.ShowDDL = true;
  AppOption.CloseDDL = true;
  Lines previewed;
  // Registers a handler that runs when the preview appears: it copies the DDL lines, then presses
  // OK so the execution goes ahead.
  testing_support::WhenShown<TfrmDDLPreview>([&](TfrmDDLPreview& preview) {
    for (int i = 0; i < preview.txtLog->Lines().GetCount(); ++i) previewed.push_back(preview.txtLog->Lines().Get(i));
    preview.btnOK->click();
  });
  form->actCreate->trigger();
  // Lets queued events finish, so the creation and the re-analysis happen before the checks.
  QCoreApplication::processEvents();
  EXPECT_EQ(previewed, (Lines{"CREATE DSO IDX_T", "INDEX ON S.T(A, B)",
                              "TYPE BTREE (PAGESIZE1(4), PAGESIZE2(4), REALIGNMENT)", ";",
                              "CREATE DSI IDX_T INDEX DSO IDX_T", "OPTION(REALIGNMENT)",
                              "ALLOCATE BASE ON DBSPACE1 SIZE 64K", ",INDEX ON DBSPACE1 SIZE 64K", ",FORMAT EXPAND OFF",
                              ";"}));
  // The catalogue confirms that the index really exists, not just that the window says so.
  EXPECT_EQ(Value(*connection, "SELECT INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'IDX_T'"),
            "IDX_T");
  // Analysed again: the new index is the one the plan takes, and its
  // proposal shows it made.
  const Lines existing = Tree(*form->lstIndex);
  // After the re-analysis, the created index is listed as an existing index used by the plan.
  EXPECT_NE(std::find(existing.begin(), existing.end(), "1|IDX_T|NONUNIQUE INDEX|A, B|使用|S"), existing.end());
  const Lines proposals = Tree(*form->lstNewIndex);
  EXPECT_NE(std::find(proposals.begin(), proposals.end(), "1|IDX_T|NONUNIQUE INDEX|A, B|作成済"), proposals.end());
  // The proposal that was not created keeps its 未作成 state.
  EXPECT_NE(std::find(proposals.begin(), proposals.end(), "1|IDX_T2|NONUNIQUE INDEX|B, A|未作成"), proposals.end());
}

TEST_F(IndexAdviser, TestingAnUpdateKeepsTheRowsAndLeavesNoIndexAlsoWhenTheAfterRunFails) {
  TfrmObject* connection = Prepare();
  // Snapshot of the rows, "123 156 729 ", which every run must leave unchanged.
  const std::string rows = Rows(*connection);
  TfrmIndexAdviser* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  Analyse(*form, kUpdate);
  Select(*form, *form->lstNewIndex, "IDX_T");
  ASSERT_TRUE(form->actTest->isEnabled());
  // Clears the journal so that it records only this test run's statements, and the positions found
  // below belong to one run.
  symfoware::ClearStatementJournal();
  // Answers the confirmation question; the result box is then the last message.
  env.Dialogs().QueueMessage(IDYES);
  form->actTest->trigger();
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("【テスト結果】"), std::string::npos) << Boxes().back();
  // A label followed directly by its padding and a line end would mean that no time was printed
  // after it.
  EXPECT_EQ(Boxes().back().find("[インデックス作成前]　　\r\n"), std::string::npos) << "the times were read";
  EXPECT_EQ(Rows(*connection), rows);
  const std::string indexes = "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'IDX_T'";
  // The index made for the measurement does not remain in the catalogue.
  EXPECT_EQ(Value(*connection, indexes), "0");
  // The same test with its "after" run refused by the server.
  size_t after = 0;
  int updates = 0;
  const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
  // The first UPDATE in the journal is the "before" run and the second is the "after" run. Its
  // position is kept so the repeated test can fail at the same statement.
  for (size_t i = 0; i < journal.size(); ++i)
    if (journal[i].Statement == kUpdate && ++updates == 2) after = i;
  ASSERT_EQ(updates, 2);
  symfoware::ClearStatementJournal();
  // This only hits the "after" run if the repeated test issues the same statements in the same
  // order as the first.
  symfoware::FailStatementAt(after, "JYP1234E forced failure");
  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  form->actTest->trigger();
  // Removing the planned failure keeps the later Rows and Value queries from hitting it.
  symfoware::ClearStatementFailures();
  // Two boxes: the confirmation question, then the box carrying the server's failure text.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[1].find("forced failure"), std::string::npos) << Boxes()[1];
  EXPECT_EQ(Rows(*connection), rows);
  // Even when the "after" run fails, the index that was made is dropped again.
  EXPECT_EQ(Value(*connection, indexes), "0") << "the index made goes again";
}

// On a fresh settings folder no trace folder is kept for the data source
// yet: the test asks for it once, as the SQL capture does, starting where
// the data source's client writes its trace, keeps it, and the before and
// after times are read on this first use.
TEST_F(IndexAdviser, TheFirstTestFindsTheTraceFolderAsTheCaptureDoes) {
  Prepare();
  // With no folder stored for the data source, the test must ask for one.
  TrcOption.Path.clear();
  TfrmIndexAdviser* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  Analyse(*form, kUpdate);
  Select(*form, *form->lstNewIndex, "IDX_T");
  // Clears earlier file requests so that the count below covers only this test run.
  env.Dialogs().files.clear();
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueFile(Trace());
  // The third queued answer, after the question and the folder, answers the result box.
  env.Dialogs().QueueMessage(IDOK);  // the result
  QTest::mouseClick(form->btnTest, Qt::LeftButton);
  ASSERT_EQ(env.Dialogs().files.size(), 1u);
  EXPECT_EQ(env.Dialogs().files[0].caption, "トレースファイル格納フォルダの選択");
  EXPECT_EQ(env.Dialogs().files[0].directory, Trace()) << "the data source's trace folder, not the working folder";
  // The chosen folder is stored for ORVTEST, so later runs do not ask again.
  EXPECT_EQ(TraceFolderOf(TrcOption.Path, "ORVTEST"), Trace());
  ASSERT_EQ(Boxes().size(), 2u) << "the question and the result, no warning";
  EXPECT_NE(Boxes()[1].find("【テスト結果】"), std::string::npos) << Boxes()[1];
  EXPECT_EQ(Boxes()[1].find("[インデックス作成前]　　\r\n"), std::string::npos) << Boxes()[1];
  EXPECT_EQ(Boxes()[1].find("[インデックス作成後]　　\r\n"), std::string::npos) << Boxes()[1];
  // The next test asks no more.
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  QTest::mouseClick(form->btnTest, Qt::LeftButton);
  EXPECT_EQ(env.Dialogs().files.size(), 1u);
  // No queued answer is left over, so the second run opened only the two boxes it was given
  // answers for.
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// The test measures what it runs: a query whose rows nobody reads still
// reads them, so its before and after times are those of reading 200,000
// rows (which the index on its condition does not spare), never zero.
TEST_F(IndexAdviser, TheTestMeasuresAQueryReadingItsRows) {
  // Enough rows that reading them takes a measurable time, so the clock does not show
  // 00:00:00.000.
  constexpr int kRows = 200'000;
  TfrmObject* connection = Prepare();
  // The recursive query counts X from 1 to kRows and inserts (X, X), which fills the table with
  // 200,000 rows in one statement.
  for (const std::string& sql :
       {std::string("CREATE TABLE S.BIG (A INTEGER, B INTEGER)"),
        std::string("CREATE DSO BD FROM S.BIG TYPE SEQUENTIAL(PAGESIZE(4), ORDER(1))"),
        std::string("CREATE DSI BDA DSO BD ALLOCATE DATA ON DBSPACE1 SIZE 1M"),
        "INSERT INTO S.BIG (A, B) WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < " +
            std::to_string(kRows) + ") SELECT X, X FROM N",
        std::string("COMMIT")})
    connection->ExecSQL(sql);
  // Guards the premise: without all the rows the time checks below mean nothing.
  ASSERT_EQ(Value(*connection, "SELECT COUNT(*) FROM S.BIG"), std::to_string(kRows));
  TfrmIndexAdviser* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  // B > 0 holds for every row, so every row is read both before and after the index exists.
  Analyse(*form, "SELECT A FROM S.BIG WHERE B > 0");
  Select(*form, *form->lstNewIndex, "IDX_BIG");
  ASSERT_TRUE(form->actTest->isEnabled());
  env.Dialogs().QueueMessage(IDYES);
  form->actTest->trigger();
  ASSERT_FALSE(Boxes().empty());
  const std::string result = Boxes().back();
  for (const char* figure : {"[インデックス作成前]　　", "[インデックス作成後]　　"}) {
    const size_t at = result.find(figure);
    ASSERT_NE(at, std::string::npos) << result;
    // Reads the twelve characters after each label, for example "00:00:01.234". That length
    // matches "00:00:00.000".
    const std::string time = result.substr(at + std::string(figure).size(), std::string("00:00:00.000").size());
    EXPECT_TRUE(time.starts_with("00:00:")) << result;
    EXPECT_NE(time, "00:00:00.000") << result;
  }
  EXPECT_EQ(Value(*connection, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'IDX_BIG'"), "0");
}

TEST_F(IndexAdviser, RefusedStatementsAndTheDeletionOfAnExistingIndex) {
  TfrmObject* connection = Prepare();
  TfrmIndexAdviser* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  // An INSERT is refused, and so is the unbalanced parenthesis in the next statement; each shows
  // its own message.
  Analyse(*form, "INSERT INTO S.T VALUES (1, 1, 1)");
  Analyse(*form, "SELECT * FROM S.T WHERE (A = 1");
  EXPECT_EQ(Boxes(), (Lines{"この SQL を解析することが出来ません。", "この SQL を解析することは出来ません。"}));
  // Refused statements leave the existing-index list empty.
  EXPECT_EQ(form->lstIndex->topLevelItemCount(), 0);

  env.Dialogs().messages.clear();
  Analyse(*form, "SELECT * FROM S.T WHERE C = 1");
  // With a condition only on C, the index on A shows 未使用.
  ASSERT_EQ(Tree(*form->lstIndex), (Lines{"0|S.T", "1|T_A|NONUNIQUE INDEX|A|未使用|S"}));
  Select(*form, *form->lstIndex, "T_A");
  // Answers the deletion question, which is asked before anything is dropped.
  env.Dialogs().QueueMessage(IDYES);
  form->mnuIndexDelete->trigger();
  ASSERT_GE(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "このインデックスが他のSQLで使用される場合もありますが、\r\nインデックスを削除しますか？");
  // MB_DEFBUTTON2 makes the second button the default, so an Enter keypress does not delete the
  // index.
  EXPECT_EQ(env.Dialogs().messages[0].flags & MB_DEFBUTTON2, static_cast<unsigned>(MB_DEFBUTTON2));
  EXPECT_EQ(Boxes().back(), "インデックスが削除されました。");
  // Once the table's only index is gone, a placeholder node stands in its place.
  EXPECT_EQ(Tree(*form->lstIndex), (Lines{"0|S.T", "1|(インデックスがありません)"}));
  EXPECT_EQ(Value(*connection, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'T_A'"), "0");
}

TEST_F(IndexAdviser, HistoryStepsAndTheColumnLimitIsKept) {
  Prepare();
  TfrmIndexAdviser* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  Analyse(*form, "SELECT * FROM S.T WHERE A = 1");
  Analyse(*form, "SELECT * FROM S.T WHERE B = 2");
  // Index 0 is the newest entry. actPrev moves to older entries, and -1 means past the newest,
  // where the editor is empty.
  EXPECT_EQ(form->LogIndex, 0);
  form->actPrev->trigger();
  EXPECT_EQ(form->txtSQL->Text(), "SELECT * FROM S.T WHERE A = 1\r\n");
  form->actPrev->trigger();
  // From the oldest entry, actPrev stays at 1.
  EXPECT_EQ(form->LogIndex, 1) << "no older entry";
  form->actNext->trigger();
  EXPECT_EQ(form->txtSQL->Text(), "SELECT * FROM S.T WHERE B = 2\r\n");
  form->actNext->trigger();
  EXPECT_EQ(form->LogIndex, -1);
  EXPECT_EQ(form->txtSQL->Text(), "") << "past the newest the editor is empty";

  // A limit of 0 is refused; 3 columns make three-column proposals.
  form->txtColCount->setText("0");
  EXPECT_EQ(Boxes().back(), "作成するインデックス列の上限数は1以上の整数で入力して下さい。");
  form->txtColCount->setText("3");
  Analyse(*form, "SELECT * FROM S.T WHERE A = 1 AND B = 2 AND C = 3");
  // Element [0] is the table node, so [1] is the first proposal, which now has three columns.
  EXPECT_EQ(Tree(*form->lstNewIndex)[1], "1|IDX_T|NONUNIQUE INDEX|A, B, C|未作成");
  // The adviser sits inside a parent window, and closing that parent closes the tool.
  qobject_cast<QWidget*>(form->parent())->close();
  // Runs the deferred deletions, so the closed window is gone before the menu opens a new one and
  // Opened finds only the new window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TfrmIndexAdviser* again = OpenFromMenu();
  ASSERT_NE(again, nullptr);
  QCoreApplication::processEvents();
  // A reopened window shows the limit of 3 that was set before closing.
  EXPECT_EQ(again->txtColCount->text(), "3");
}

TEST_F(IndexAdviser, TheCaptureHandsItsStatementToTheAdviser) {
  TfrmObject* connection = Prepare();
  // Runs the statement on the connection so that it appears in the client trace the capture lists.
  connection->ExecSQL("SELECT * FROM S.T WHERE B = 2");
  QAction* item = ToolItem("SQLキャッチ(&C)");
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_EQ(Opened<TfrmSQLCatch>().size(), 1u);
  TfrmSQLCatch& capture = *Opened<TfrmSQLCatch>()[0];
  capture.actRefresh->trigger();
  // Column 2 of the capture list holds the statement text.
  QTreeWidgetItem* row = capture.lstTrace->findItems("SELECT * FROM S.T WHERE B = 2", Qt::MatchExactly, 2).value(0);
  ASSERT_NE(row, nullptr);
  capture.lstTrace->setCurrentItem(row);
  capture.actIndexAdviser->trigger();
  ASSERT_EQ(Opened<TfrmIndexAdviser>().size(), 1u);
  // The handed statement is analysed at once; its condition on B gives a single-column proposal.
  EXPECT_EQ(Tree(*Opened<TfrmIndexAdviser>()[0]->lstNewIndex), (Lines{"0|S.T", "1|IDX_T|NONUNIQUE INDEX|B|未作成"}));
}

}  // namespace

namespace {

// Each index listed with its keys as they are, an expression's and a
// descending key's as written, and a proposal judged against those keys:
// only an index of the same plain columns in the same order is the
// proposal made already. The statement is typed and the analysis clicked.
TEST_F(IndexAdviser, EveryIndexIsListedAndJudgedWithItsKeysAsTheyAre) {
  struct Case {
    const char* what;
    const char* keys;
    std::string row;
    std::string proposal;
  };
  // Only the plain column case matches the proposal's keys. The expression and descending cases
  // leave the proposal IDX_R not yet made.
  const Case cases[] = {
      {"an expression and a descending key", "UPPER(\"Status\"), \"ID\" DESC",
       "1|R_X|NONUNIQUE INDEX|UPPER(\"Status\"), ID DESC|", "1|IDX_R|NONUNIQUE INDEX|ID|未作成"},
      {"one descending key", "\"ID\" DESC", "1|R_X|NONUNIQUE INDEX|ID DESC|", "1|IDX_R|NONUNIQUE INDEX|ID|未作成"},
      {"an expression alone", "ABS(\"ID\" - 1)", "1|R_X|NONUNIQUE INDEX|ABS(\"ID\" - 1)|",
       "1|IDX_R|NONUNIQUE INDEX|ID|未作成"},
      {"the plain column", "\"ID\"", "1|R_X|NONUNIQUE INDEX|ID|", "1|R_X|NONUNIQUE INDEX|ID|作成済"},
  };
  TfrmObject* connection = Prepare();
  for (const char* sql : {"CREATE TABLE S.R (\"ID\" INTEGER, \"Status\" VARCHAR(10))",
                          "INSERT INTO S.R VALUES (1, 'open')", "COMMIT"})
    connection->ExecSQL(sql);
  TfrmIndexAdviser* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case creates the index R_X with its own keys. It is dropped at the end of the loop so
    // the next case starts with no index.
    connection->ExecSQL(std::string("CREATE INDEX S.R.R_X KEY(") + c.keys + ") ON DBSPACE1");
    connection->ExecSQL("COMMIT");
    form->txtSQL->Clear();
    form->txtSQL->setFocus();
    // Typed key by key and run with a click on the toolbar button, as a user would do it.
    QTest::keyClicks(form->txtSQL, "SELECT * FROM S.R WHERE \"ID\" = 1");
    QTest::mouseClick(form->tolCmd->widgetForAction(form->actExec), Qt::LeftButton);
    EXPECT_EQ(Boxes(), Lines{});
    const Lines existing = Tree(*form->lstIndex);
    // The table node and the single index R_X.
    ASSERT_EQ(existing.size(), 2u);
    EXPECT_EQ(existing[0], "0|S.R");
    // The usage is the plan's; the keys and the type are the catalogue's.
    EXPECT_EQ(existing[1].substr(0, c.row.size()), c.row);
    EXPECT_EQ(Tree(*form->lstNewIndex), (Lines{"0|S.R", c.proposal}));
    connection->ExecSQL("DROP INDEX S.R.R_X");
    connection->ExecSQL("COMMIT");
  }
}

}  // namespace
