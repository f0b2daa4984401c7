#include "sqlwork/rexplan.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <string>

#include "app/core/ovreg.h"
#include "sqlwork/fsql.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "tests/standin/tools_sample.h"
#include "app/core/ovrunner.h"
#include "tests/ui/core/workbook_fixture.h"
#include "ui/ovcomctrls.h"
#include "ui/ovpages.h"

namespace {

using testing_sqlwork::Lines;

// The SQL window in plan mode on a stand-in logon whose server the tools
// see as local.
class PlanWindow : public testing_sqlwork::SQLWindow {
 protected:
  PlanWindow() {
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    testing_tools::UseStandinTools();
    unsetenv("SYMFOWARE_TOOL_FAIL");
    AppOption.PasteDialog = true;
    // Starting at 0 lets the copy test see the comma-separated choice store 1.
    AppOption.PasteColumn = 0;
  }
  ~PlanWindow() override {
    setenv("PATH", path_.c_str(), 1);
    unsetenv("SYMFOWARE_TOOL_FAIL");
  }

  TfrmSQL* OpenPlanWindow() {
    TfrmObject* connection = Logon();
    connection->ExecSQL("CREATE SCHEMA S");
    connection->ExecSQL("CREATE TABLE S.T (A INTEGER, B INTEGER)");
    connection->ExecSQL("CREATE INDEX S.T_A ON T (A)");
    connection->ExecSQL("COMMIT");
    TfrmSQL* form = OpenFromMain();
    EXPECT_TRUE(form->btnExplan->isEnabled());
    form->btnExplan->click();
    return form;
  }
  // Runs the text in plan mode.
  void Plan(TfrmSQL& form, const std::string& text) {
    // Clearing first makes Boxes() hold only the dialogs of this run.
    env.Dialogs().messages.clear();
    SetText(form, text);
    form.actExec->trigger();
  }
  // The plan tree as "<level>|<text>|<object>" lines.
  static Lines Tree(TfrmSQL& form) {
    Lines lines;
    // A generic lambda cannot name itself, so walk takes itself as self in order to recurse; level
    // is 0 for top items, so a grandchild such as "TABLE ALL SCAN" is written as "2|TABLE ALL
    // SCAN|S.T".
    auto walk = [&](auto& self, QTreeWidgetItem* item, int level) -> void {
      auto* node = static_cast<TovTreeNode*>(item);
      lines.push_back(std::to_string(level) + "|" + node->text(0).toStdString() + "|" +
                      node->SubItem(0).toStdString());
      // Any item with children must be shown expanded.
      EXPECT_TRUE(item->childCount() == 0 || item->isExpanded()) << node->text(0).toStdString();
      for (int i = 0; i < item->childCount(); ++i) self(self, item->child(i), level + 1);
    };
    TovTreeView& tree = *form.fraExplan->lstPlan;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(walk, tree.topLevelItem(i), 0);
    return lines;
  }
  std::string WorkFile(const char* name) const { return OwnWorkFolder() + name; }
  // Red pixels drawn in the row of the item.
  static int RedPixels(TovTreeView& tree, QTreeWidgetItem* item) {
    // Grabs the viewport as drawn, then counts pixels across the full width of the item's row
    // whose red is above 200 and whose green and blue are both below 80.
    const QImage image = tree.viewport()->grab().toImage();
    const QRect row = tree.visualItemRect(item);
    int red = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
      }
    return red;
  }

  std::string path_;
};

TEST_F(PlanWindow, ShowsTheFirstStatementsPlanThroughTheTool) {
  TfrmSQL* form = OpenPlanWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->pagExplan->isVisible());
  EXPECT_FALSE(form->pagData->isVisible());
  EXPECT_EQ(form->pagExplan->tabText(0).toStdString(), "実行計画");

  // A lone ";" line separates two statements. The second names a table that does not exist, yet no
  // box appears, so only the first statement is planned.
  Plan(*form, "SELECT *\r\n  FROM S.T WHERE B = 1;\r\n;\r\nSELECT * FROM S.NOTHING");
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(Tree(*form), (Lines{"0|SELECT STATEMENT|", "1|SCAN|", "2|TABLE ALL SCAN|S.T"}));
  EXPECT_EQ(Panel2().rfind("処理時間：", 0), 0u) << Panel2();
  // After the run the tool's input file is gone, while its trace file plan2N.trc stays in the work
  // folder.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkFile("plan2N.rdbexecsql"))));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(WorkFile("plan2N.trc"))));

  // "TABLE ALL SCAN" is red until it is selected; its object is not.
  TovTreeView& tree = *form->fraExplan->lstPlan;
  // Top item, then SCAN, then TABLE ALL SCAN.
  QTreeWidgetItem* scan = tree.topLevelItem(0)->child(0)->child(0);
  // The tree must be sized and shown before grab() will render its rows.
  tree.resize(600, 200);
  tree.show();
  EXPECT_GT(RedPixels(tree, scan), 0);
  tree.setCurrentItem(scan);
  EXPECT_EQ(RedPixels(tree, scan), 0);
  EXPECT_EQ(RedPixels(tree, tree.topLevelItem(0)), 0);

  // The first run of a statement with a bind variable yields only this status message; running the
  // same text again yields an index-scan plan.
  Plan(*form, "SELECT A FROM S.T WHERE A = :A");
  EXPECT_EQ(Panel2(), "バインド変数値を入力して下さい。");
  Plan(*form, "SELECT A FROM S.T WHERE A = :A");
  EXPECT_EQ(Tree(*form), (Lines{"0|SELECT STATEMENT|", "1|SCAN|", "2|INDEX TABLE SCAN|S.T"}));
  EXPECT_EQ(form->pagData->count(), 1) << "no result page";
  EXPECT_EQ(Boxes(), Lines{});
}

// A join's plan: each table's scan under its own operation, whichever way
// the join is written.
TEST_F(PlanWindow, AJoinShowsTheScanOfEachTable) {
  TfrmSQL* form = OpenPlanWindow();
  ASSERT_NE(form, nullptr);
  TfrmObject* connection = qobject_cast<TfrmObject*>(form->ConnectionWindow->Window());
  ASSERT_NE(connection, nullptr);
  connection->ExecSQL("CREATE TABLE S.U (A INTEGER, C CHAR(8))");
  connection->ExecSQL("COMMIT");
  // The same tree is expected for all three spellings: S.U by full scan under SCAN, and S.T by
  // index under N-JOIN.
  const Lines joined{"0|SELECT STATEMENT|", "1|SCAN|",   "2|TABLE ALL SCAN|S.U",
                     "1|N-JOIN|",           "2|INDEX TABLE SCAN|S.T"};
  for (const char* sql : {"SELECT U.C, T.B FROM S.U U, S.T T WHERE T.A = U.A",
                          "select u.c, t.b\r\n  from s.u u inner join s.t t on t.a = u.a",
                          "SELECT * FROM S.U JOIN S.T ON S.T.A = S.U.A"}) {
    Plan(*form, sql);
    EXPECT_EQ(Boxes(), Lines{}) << sql;
    EXPECT_EQ(Tree(*form), joined) << sql;
  }
}

TEST_F(PlanWindow, ErrorsOfTheServerAndTheToolAreShownWithTheErrorIcon) {
  TfrmSQL* form = OpenPlanWindow();
  ASSERT_NE(form, nullptr);
  // Answers the error box that the missing table raises.
  env.Dialogs().QueueMessage(IDOK);
  Plan(*form, "SELECT * FROM S.NOTHING");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("NOTHING"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(env.Dialogs().messages[0].flags & static_cast<unsigned>(MB_ICONERROR), static_cast<unsigned>(MB_ICONERROR));
  EXPECT_EQ(Tree(*form), Lines{});
  // A failed plan leaves no trace file behind.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkFile("plan2N.trc"))));

  // Not a statement with a plan: an empty tree and no word.
  Plan(*form, "CREATE TABLE S.X (A INTEGER)");
  EXPECT_EQ(Tree(*form), Lines{});
  EXPECT_EQ(Boxes(), Lines{});

  struct Case {
    const char* mode;
    std::string box;  // empty: the plan is shown
  };
  const Case cases[] = {
      {"silent", "コマンドの実行に失敗しました。"},
      {"code", "コマンドの実行に失敗しました。\r\nrdbexecsqlが異常終了しました 復帰コード 12"},
      {"stderr", ""},
      {"nolf", ""},
      {"exit", ""},
      {"missing", "コマンドの実行に失敗しました。"},
  };
  for (const Case& c : cases) {
    // "missing" restores the saved PATH, so the tool cannot be found at all.
    if (std::string(c.mode) == "missing")
      setenv("PATH", path_.c_str(), 1);
    else
      setenv("SYMFOWARE_TOOL_FAIL", c.mode, 1);
    // An OK is queued only where a box is expected.
    if (!c.box.empty()) env.Dialogs().QueueMessage(IDOK);
    Plan(*form, "SELECT * FROM S.T");
    EXPECT_EQ(Boxes(), c.box.empty() ? Lines{} : Lines{c.box}) << c.mode;
    EXPECT_EQ(Tree(*form).size(), c.box.empty() ? 3u : 0u) << c.mode;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkFile("plan2N.rdbexecsql")))) << c.mode;
    // Resetting here means each case starts without the previous case's mode.
    unsetenv("SYMFOWARE_TOOL_FAIL");
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(PlanWindow, CopiesAndWritesTheTreeWithItsIndentation) {
  TfrmSQL* form = OpenPlanWindow();
  ASSERT_NE(form, nullptr);
  Plan(*form, "SELECT * FROM S.T");
  QApplication::clipboard()->setText("before");

  // No with the check set refuses the copy. The clipboard keeps "before", and PasteColumn is not
  // stored.
  env.Dialogs().QueueMessage(IDNO, {true});
  form->fraExplan->btnCopy->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
  EXPECT_EQ(AppOption.PasteColumn, 0) << "unchanged after No";
  EXPECT_EQ(Boxes(), Lines{"結果をクリップボードにコピーしますか？"});
  EXPECT_EQ(env.Dialogs().messages[0].checks.at(0).caption, "カンマ区切りにする(非チェック時はタブ区切り)");

  // Yes with the check set copies comma-separated text and stores PasteColumn as 1; the OK answers
  // the completion box.
  env.Dialogs().QueueMessage(IDYES, {true});
  env.Dialogs().QueueMessage(IDOK);
  form->fraExplan->btnCopy->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "SELECT STATEMENT,\r\n  ┗SCAN,\r\n    ┗TABLE ALL SCAN,S.T\r\n");
  EXPECT_EQ(AppOption.PasteColumn, 1);
  EXPECT_EQ(Boxes().back(), "クリップボードに出力しました。");

  AppOption.ExcelDir = env.Path("books") + "/";
  AppOption.ExcelExt = ".xlsx";
  const std::string target = env.Path("out") + "/plan.xlsx";
  // The save dialog is offered ExcelDir + "EXECUTEPLAN" + ExcelExt; after saving, the folder of
  // the chosen file becomes the new ExcelDir.
  env.Dialogs().QueueFile(target);
  env.Dialogs().QueueMessage(IDOK);
  form->fraExplan->btnExcel->click();
  EXPECT_EQ(env.Dialogs().files.back().fileName, env.Path("books") + "/EXECUTEPLAN.xlsx");
  EXPECT_EQ(Boxes().back(), "ファイルに出力しました。");
  EXPECT_EQ(AppOption.ExcelDir, env.Path("out") + "/");
  QProcess python;
  // openpyxl prints column A's width and its min and max, then each row joined by "|". The
  // expected "50 1 2" is a width of 50 for a dimension spanning columns 1 to 2, followed by a
  // header row and the indented tree.
  python.start(testing_workbook::kPython,
               {"-c",
                "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                "a = ws.column_dimensions['A']\nprint(int(a.width), a.min, a.max)\n"
                "for row in ws.iter_rows(values_only=True): print('|'.join(str(v or '') for v in row))",
                QString::fromStdString(target)});
  python.waitForFinished();
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString(),
            "50 1 2\n操作|オブジェクト\nSELECT STATEMENT|\n  ┗SCAN|\n    ┗TABLE ALL SCAN|S.T")
      << python.readAllStandardError().toStdString();
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(PlanWindow, PlansAreOffOnARemoteConnection) {
  setenv("PATH", path_.c_str(), 1);  // no tool answers the local probe
  Logon();
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->btnExplan->isEnabled());
  EXPECT_FALSE(form->btnExplan->isChecked());
}

}  // namespace
