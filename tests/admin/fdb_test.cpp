/*
 * Checks the database information window against the sample server. The window reads a
 * configuration file and its buffer file into four grids, lists server parameters with a filter,
 * and shows the log files as a tree. It also covers the file errors that stop this reading part
 * way and a level-9 server. A level-9 server is made by deleting one probe row from the sample's
 * catalogue before logon. That server reads its own system file and gets the log report from
 * rdblog.
 */
#include "admin/fdb.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/core/ovoptions.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "tests/admin/admin_fixture.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"

namespace {

using testing_admin::Lines;

class DatabaseInformation : public testing_admin::AdminProgram {
 protected:
  // DbOption is cleared on entry and on exit, so a file stored by one test is never found by the
  // next.
  DatabaseInformation() { DbOption = {}; }
  ~DatabaseInformation() override { DbOption = {}; }

  static Lines Values(TovStringGrid& grid) {
    Lines values;
    // Column 1 holds the values; column 0 holds the item names.
    for (int row = 0; row < grid.RowCount(); ++row) values.push_back(grid.Cells(1, row));
    return values;
  }
  static Lines Names(TovListView& list) {
    Lines names;
    for (int i = 0; i < list.topLevelItemCount(); ++i) names.push_back(list.topLevelItem(i)->text(0).toStdString());
    return names;
  }
  static Lines Node(QTreeWidgetItem* item) {
    // The log-file tree is assumed to hold TovTreeNode items, which give the sub-item texts after
    // column 0.
    auto* node = static_cast<TovTreeNode*>(item);
    Lines texts{node->text(0).toStdString()};
    for (int i = 0; i < node->SubItemCount(); ++i) texts.push_back(node->SubItem(i).toStdString());
    return texts;
  }
  // The sample's catalogue without its level-10 probe row: a level-9 server.
  void LowerTheSampleToLevel9() {
    const QString path = QString::fromStdString(symfoware::SchemaFilePath(sample.Folder(), symfoware::kCatalogueSchema));
    {
      // The named connection stays inside the scope so that every handle is gone before
      // removeDatabase. Qt needs this before a connection can be removed.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "level9");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      // Once RDBII_TABLE_EX is gone, logon reads the server as level 9, as the assertion after
      // logon checks.
      ASSERT_TRUE(q.exec("DELETE FROM RDBII_TABLE WHERE TABLE_NAME = 'RDBII_TABLE_EX'"));
    }
    QSqlDatabase::removeDatabase("level9");
  }
  std::string Folder() const { return sample.Folder(); }
};

TEST_F(DatabaseInformation, TheSampleServerFromTheCatalogue) {
  Logon();
  TfrmDB* form = OpenFromMenu<TfrmDB>("actAdminDatabase");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "データベース情報 - ORVUSER @ ORVSAMPLE");
  // On a fresh store the local server's own configuration file is found
  // beside its database and read at once.
  EXPECT_EQ(form->txtRdbFile->text().toStdString(), Folder() + "/rdb.cfg");
  // The buffer grid is already filled when the window opens, with no click.
  EXPECT_EQ(Values(*form->grdBuffer), (Lines{"7.8"}));
  // Every grid shows its rows whole, the value column beside the items.
  QCoreApplication::processEvents();
  for (TovStringGrid* grid : {form->grdBuffer, form->grdCore, form->grdMemory, form->grdIO}) {
    // The last row's value cell must be at least 15 pixels high and end inside the viewport, so no
    // row is cut off.
    const QRect last = grid->visualRect(grid->model()->index(grid->RowCount() - 1, 1));
    EXPECT_GE(last.height(), 15) << grid->RowCount();
    EXPECT_LE(last.bottom(), grid->viewport()->rect().bottom())
        << grid->RowCount() << " rows, " << grid->viewport()->height() << " pixels high";
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  }

  form->txtRdbFile->setText(QString::fromStdString(Folder() + "/rdb.cfg"));
  form->btnRdbShow->click();
  EXPECT_EQ(form->grdBuffer->Cells(0, 0), "共用バッファメモリ量(MB)");
  EXPECT_EQ(Values(*form->grdBuffer), (Lines{"7.8"}));
  EXPECT_EQ(Values(*form->grdCore), (Lines{Folder() + "/core", "1", Folder() + "/report", "2097152"}));
  EXPECT_EQ(Values(*form->grdMemory), (Lines{"0xdb", "13208", "256"}));
  EXPECT_EQ(Values(*form->grdIO), (Lines{"32", "32"}));
  EXPECT_EQ(DbOption.RdbFile, Folder() + "/rdb.cfg");
  // The selection shows only in the grid that has the focus.
  const auto highlight = [](TovStringGrid& grid) { return grid.palette().color(QPalette::Active, QPalette::Highlight); };
  form->grdCore->setFocus();
  QCoreApplication::processEvents();
  EXPECT_NE(highlight(*form->grdCore), form->grdCore->palette().color(QPalette::Active, QPalette::Base));
  EXPECT_EQ(highlight(*form->grdIO), form->grdIO->palette().color(QPalette::Active, QPalette::Base));
  form->grdIO->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(highlight(*form->grdCore), form->grdCore->palette().color(QPalette::Active, QPalette::Base));

  form->pagDB->setCurrentWidget(form->tabParam);
  EXPECT_FALSE(form->pnlSettei->isVisible());
  EXPECT_EQ(Names(*form->lstParameter), (Lines{"CHOOSE_TID_UNION", "DEFAULT_INDEX_SIZE"}));
  QTest::keyClicks(form->txtFind, "tid");
  // Typed text is turned to upper case.
  EXPECT_EQ(form->txtFind->text().toStdString(), "TID");
  // Return applies the filter, which keeps the names that contain the text.
  QTest::keyClick(form->txtFind, Qt::Key_Return);
  EXPECT_EQ(Names(*form->lstParameter), (Lines{"CHOOSE_TID_UNION"}));
  form->lstParameter->setFocus();
  form->lstParameter->setCurrentItem(form->lstParameter->topLevelItem(0));
  // Ctrl+C copies the current row as the name, a TAB and the value.
  QTest::keyClick(form->lstParameter, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "CHOOSE_TID_UNION\tYES");

  form->pagDB->setCurrentWidget(form->tabLogFile);
  ASSERT_EQ(form->lstLogFile->topLevelItemCount(), 1);
  QTreeWidgetItem* group = form->lstLogFile->topLevelItem(0);
  EXPECT_EQ(Node(group), (Lines{"SYSTEM", "", "", "ACTIVE"}));
  // The ACTIVE group is drawn in red.
  EXPECT_EQ(group->foreground(0).color(), QColor(255, 0, 0));
  ASSERT_EQ(group->childCount(), 3);
  // On this level, sizes are shown with thousands separators and padded to a fixed width.
  EXPECT_EQ(Node(group->child(0)), (Lines{"/var/symfoware/log/ai", "    10,240.0", "     8,192.0", ""}));
  EXPECT_EQ(Node(group->child(2)), (Lines{"/var/symfoware/log/index", "", "", ""}));
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(DatabaseInformation, FileErrorsKeepThePageAsFarAsItGot) {
  Logon();
  TfrmDB* form = OpenFromMenu<TfrmDB>("actAdminDatabase");
  ASSERT_NE(form, nullptr);
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {Folder() + "/none.cfg", "RDB構成ファイルの指定が正しくありません"},
      {Folder() + "/rdb.env", "RDB構成ファイルではありません"},
  };
  // The stored file is kept so the test can show that neither failed file replaced it.
  const std::string stored = DbOption.RdbFile;
  for (const Case& c : cases) {
    env.Dialogs().messages.clear();
    form->txtRdbFile->setText(QString::fromStdString(c.file));
    form->btnRdbShow->click();
    EXPECT_EQ(Boxes(), (Lines{c.message})) << c.file;
  }
  EXPECT_EQ(DbOption.RdbFile, stored) << "a file that failed is not kept";

  // Without its buffer file the values read stay and no defaults come.
  QFile::remove(QString::fromStdString(Folder() + "/rdbbuf"));
  env.Dialogs().messages.clear();
  form->txtRdbFile->setText(QString::fromStdString(Folder() + "/rdb.cfg"));
  form->btnRdbShow->click();
  EXPECT_EQ(Boxes(), (Lines{"RDB情報ファイルが見つかりませんでした。"}));
  // Without the buffer file, the first two memory values are left empty and the third, 256, stays.
  EXPECT_EQ(Values(*form->grdMemory), (Lines{"", "", "256"}));

  // A buffer file that is no number empties every value.
  std::ofstream(Folder() + "/rdbbuf") << "BUFFER4K = many\n";
  env.Dialogs().messages.clear();
  form->btnRdbShow->click();
  EXPECT_EQ(Boxes(), (Lines{"RDB情報ファイルの読み込みに失敗しました。"}));
  EXPECT_EQ(Values(*form->grdMemory), (Lines{"", "", ""}));
  EXPECT_EQ(Values(*form->grdBuffer), (Lines{""}));
}

TEST_F(DatabaseInformation, ALevel9ServerReadsItsFileAndTheLogReport) {
  // The catalogue must be changed before logon, because the server level is read when the
  // connection opens.
  LowerTheSampleToLevel9();
  TfrmObject* connection = Logon();
  ASSERT_EQ(connection->Level(), 9);
  // The system file is set before the window opens, and the window starts with it in its field.
  DbOption.SysFile = Folder() + "/rdb.env";
  connection->Action("actDatabase")->trigger();
  ASSERT_EQ(Windows<TfrmDB>().size(), 1u);
  TfrmDB* form = Windows<TfrmDB>().front();
  EXPECT_EQ(form->txtSysFile->text().toStdString(), Folder() + "/rdb.env");

  form->pagDB->setCurrentWidget(form->tabParam);
  // The settings panel shows only for this level-9 server; it stayed hidden for the sample server.
  EXPECT_TRUE(form->pnlSettei->isVisible());
  EXPECT_EQ(Names(*form->lstParameter), (Lines{"CONNECT_TIMEOUT", "MAX_CONNECT", "SQL_LEVEL", "WORK_PATH"}));
  EXPECT_EQ(form->lstParameter->topLevelItem(1)->text(1).toStdString(), "100");
  form->txtFind->setText("CONNECT");
  form->btnFind->click();
  EXPECT_EQ(Names(*form->lstParameter), (Lines{"CONNECT_TIMEOUT", "MAX_CONNECT"}));

  form->pagDB->setCurrentWidget(form->tabLogFile);
  ASSERT_EQ(form->lstLogFile->topLevelItemCount(), 1);
  QTreeWidgetItem* system = form->lstLogFile->topLevelItem(0);
  EXPECT_EQ(Node(system), (Lines{"system", "", "", "ACTIVE"}));
  ASSERT_EQ(system->childCount(), 3);
  // Level 9 shows the sizes as the report gives them, with "-----" where no value is reported.
  EXPECT_EQ(Node(system->child(0)), (Lines{"/var/symfoware/log/ai", "10240", "-----", ""}));
  EXPECT_EQ(ToolCalls().back(), "rdblog\t-V\t-t");

  // With rdblog made to report no status, the refresh shows the tool's output in a single box and
  // leaves the tree empty.
  setenv("SYMFOWARE_TOOL_FAIL", "rdblog:nostatus", 1);
  env.Dialogs().messages.clear();
  form->actRefresh->trigger();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("Ai           :10M"), std::string::npos);
  EXPECT_EQ(form->lstLogFile->topLevelItemCount(), 0);
}

}  // namespace
