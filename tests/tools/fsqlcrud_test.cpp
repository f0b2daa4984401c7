// The table-access matrix as the running program reaches it: the tool menu
// of the main window, a logon whose client SQL trace is on, statements run
// on it, and the matrix of the schema's tables against them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QListWidget>
#include <QTest>
#include <QToolBar>

#include <algorithm>

#include "tests/tools/tracewindow_fixture.h"
#include "tools/core/fsqlcatchcore.h"
#include "tools/fsqlcrud.h"
#include "ui/ovcomctrls.h"

namespace {

using testing_sqlwork::Lines;

// Fixture that adds the two steps every matrix test needs: opening the form the way the menu does,
// and reading its rows in a stable order.
class AccessMatrix : public testing_tools::TraceWindows {
 protected:
  // Returns null if the menu has no such item or the trigger opened no form. The caller asserts on
  // that, so a missing item fails the test instead of crashing it.
  TfrmSQLCRUD* OpenFromMenu() {
    QAction* item = ToolItem("テーブルアクセス表(&A)");
    if (!item) return nullptr;
    // The trace file must be queued before the trigger, because the menu item asks for a file
    // while it runs. Without a queued answer that question would go unanswered.
    env.Dialogs().QueueFile(Trace());
    item->trigger();
    return Opened<TfrmSQLCRUD>().empty() ? nullptr : Opened<TfrmSQLCRUD>().front();
  }
  // Each row is joined with "|", so empty columns show as adjacent bars. For example,
  // "DEPT||||*|DELETE FROM ADMIN.DEPT" marks only the D column.
  static Lines RowTexts(const TfrmSQLCRUD& form) {
    Lines rows;
    for (const TAccessRow& row : form.Rows())
      rows.push_back(row.Table + "|" + row.C + "|" + row.R + "|" + row.U + "|" + row.D + "|" + row.SQL);
    // Sorted by table; the order of one table's rows is not fixed.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_F(AccessMatrix, TracedStatementsGiveOneRowPerTableAndStatement) {
  TfrmObject* connection = Logon();
  // The index on EMP.A lets the WHERE A = 1 read go through it. That is what marks that read with
  // * instead of the F given to the plain DEPT read.
  for (const char* sql : {"CREATE SCHEMA ADMIN", "CREATE TABLE ADMIN.EMP (A INTEGER, B INTEGER)",
                          "CREATE TABLE ADMIN.DEPT (D INTEGER)", "CREATE INDEX ADMIN.EMP_A ON EMP (A)",
                          "INSERT INTO ADMIN.EMP VALUES (1, 2)", "INSERT INTO ADMIN.EMP VALUES (3, 4)",
                          "SELECT B FROM ADMIN.EMP WHERE A = 1", "SELECT D FROM ADMIN.DEPT",
                          "UPDATE ADMIN.EMP SET B = 5", "DELETE FROM ADMIN.DEPT", "COMMIT"})
    connection->ExecSQL(sql);

  TfrmSQLCRUD* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "テーブルアクセス表 - ADMIN @ ORVTEST");
  EXPECT_EQ(form->cmbOwner->currentText().toStdString(), "ADMIN") << "the login user's schema";
  EXPECT_EQ(form->TableEntries().size(), 3u);
  EXPECT_TRUE(form->TableEntries().front().Ticked);
  EXPECT_EQ(form->TableEntries().front().Name, "*");
  EXPECT_TRUE(form->chkPerseSQL->isChecked());

  // Rows are checked only after a refresh reads the trace.
  form->actRefresh->trigger();
  // With SQL parsing on, literals become 0. The two inserts then read the same and merge into one
  // row.
  EXPECT_EQ(RowTexts(*form), (Lines{"DEPT||F|||SELECT D FROM ADMIN.DEPT", "DEPT||||*|DELETE FROM ADMIN.DEPT",
                                    "EMP|*||||INSERT INTO ADMIN.EMP VALUES (0, 0)",
                                    "EMP||*|||SELECT B FROM ADMIN.EMP WHERE A = 0", "EMP|||*||UPDATE ADMIN.EMP SET B = 0"}))
      << "two inserts alike as one row, the read through the index marked *";
  form->chkPerseSQL->setChecked(false);
  form->actRefresh->trigger();
  // Six rows: the five above, plus the second insert once its values are no longer folded to 0.
  EXPECT_EQ(form->Rows().size(), 6u) << "the two inserts differ in their values";
  // Files written before the moment chosen contribute nothing.
  form->dtpFromDate->setDate(QDate::currentDate().addDays(1));
  form->actRefresh->trigger();
  EXPECT_TRUE(form->Rows().empty());
  // Today is restored so the next refresh fills the rows that the table filter below works on.
  form->dtpFromDate->setDate(QDate::currentDate());
  form->actRefresh->trigger();

  // Only the ticked table once "*" is cleared; none ticked is refused.
  form->lstTable->item(0)->setCheckState(Qt::Unchecked);
  for (int i = 1; i < form->lstTable->count(); ++i)
    form->lstTable->item(i)->setCheckState(form->lstTable->item(i)->text() == "DEPT" ? Qt::Checked : Qt::Unchecked);
  form->actRefresh->trigger();
  // The two rows are DEPT's SELECT and DELETE.
  EXPECT_EQ(form->Rows().size(), 2u);
  form->lstTable->findItems("DEPT", Qt::MatchExactly).front()->setCheckState(Qt::Unchecked);
  // The refusal box needs an answer, queued before the refresh that shows it.
  env.Dialogs().QueueMessage(IDOK);
  form->actRefresh->trigger();
  EXPECT_EQ(Boxes(), Lines{kNoTableTicked});
  // The rows of the previous refresh stay because nothing was read.
  EXPECT_EQ(form->Rows().size(), 2u) << "nothing read";

  for (int i = 0; i < form->lstCRUD->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = form->lstCRUD->topLevelItem(i);
    // Column 5 holds the SQL text, so only the DELETE row is selected.
    item->setSelected(item->text(5).startsWith("DELETE"));
  }
  form->actSQLCopy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "DELETE FROM ADMIN.DEPT");
  env.Dialogs().QueueMessage(IDOK);
  // The full copy shows a box, answered by the queued IDOK.
  form->actCopy->trigger();
  const std::string copied = QApplication::clipboard()->text().toStdString();
  // The copy is tab-separated with CRLF line ends. It also holds the unselected SELECT row,
  // checked below.
  EXPECT_NE(copied.find("DEPT\t\t\t\t*\tDELETE FROM ADMIN.DEPT\r\n"), std::string::npos) << copied;
  EXPECT_NE(copied.find("DEPT\t\tF\t\t\tSELECT D FROM ADMIN.DEPT\r\n"), std::string::npos) << copied;
  // Zero means every queued answer was used, so no dialog came up that the test did not expect.
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// A copy made with INSERT ... SELECT, named after its table as the table
// editor names its copies: the copy is created, the table only read.
TEST_F(AccessMatrix, TheTableACopyIsFilledFromIsRead) {
  TfrmObject* connection = Logon();
  for (const char* sql : {"CREATE SCHEMA ADMIN", "CREATE TABLE ADMIN.BIG (A INTEGER)",
                          "CREATE TABLE ADMIN.BIG_1212130524 (A INTEGER)",
                          "INSERT INTO ADMIN.BIG_1212130524 SELECT * FROM ADMIN.BIG", "COMMIT"})
    connection->ExecSQL(sql);
  TfrmSQLCRUD* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  // Refresh is pressed through its toolbar button rather than the action.
  QTest::mouseClick(form->tolCmd->widgetForAction(form->actRefresh), Qt::LeftButton);
  // The copy gets C and the source table gets R with F. No other row appears.
  EXPECT_EQ(RowTexts(*form), (Lines{"BIG_1212130524|*||||INSERT INTO ADMIN.BIG_1212130524 SELECT * FROM ADMIN.BIG",
                                    "BIG||F|||INSERT INTO ADMIN.BIG_1212130524 SELECT * FROM ADMIN.BIG"}));
}

}  // namespace
