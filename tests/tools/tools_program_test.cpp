// The option dialogs reached as in the running program: the main window
// with the registration routines of the main block, the stand-in data
// source, and the dialogs opened from the tool menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QButtonGroup>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QHeaderView>
#include <QTest>
#include <QToolBar>

#include "app/appregister.h"
#include "app/flogon.h"
#include "editor/ovmemo.h"
#include "tests/platform/whenshown.h"
#include "tests/tools/option_clicks.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "app/core/ovshortcut.h"
#include "app/core/ovdoc.h"
#include "tools/feoption.h"
#include "tools/fusrcmd.h"
#include "tools/fxlssetup.h"
#include "tests/ui/core/workbook_fixture.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"
#include "tools/foption.h"
#include "ui/ovcomctrls.h"
#include "tools/toolsregister.h"

namespace {

using testing_support::WhenShown;
using testing_tools::Tick;

class ToolsProgram : public testing_sqlwork::SQLWindow {
 protected:
  ToolsProgram() {
    RegisterApp(*main);
    SetLogonProcedure(nullptr);  // the test logs on itself
    RegisterTools();
  }
  // The item `caption` of the sub-menu `sub` of the tool menu.
  QAction* SubMenuItem(const QString& sub, const QString& caption) {
    for (QAction* top : main->menuBar()->actions())
      if (top->menu() && top->text().startsWith("ツール"))
        for (QAction* entry : top->menu()->actions())
          if (entry->menu() && entry->text() == sub)
            for (QAction* item : entry->menu()->actions())
              if (item->text() == caption) return item;
    return nullptr;
  }
  // The document items of a sub-menu, in menu order.
  std::vector<std::string> DocumentItems(const char* menu) const {
    std::vector<std::string> names;
    for (QAction* item : main->findChildren<QMenu*>(menu).value(0)->actions())
      if (!item->isSeparator() && item->objectName().isEmpty()) names.push_back(item->text().toStdString());
    return names;
  }
};

TEST_F(ToolsProgram, TheUserCommandEditorOfTheToolMenuRebuildsTheMenuInItsOrder) {
  WriteUserCommandDocument(ShareDir, "ZETA", {1, 0, {false, false, false, "SELECT 1"}});
  WriteUserCommandDocument(ShareDir, "ALPHA", {2, 0, {false, false, false, "SELECT 2"}});
  main->BuildUserCommandMenu();
  QAction* item = SubMenuItem("ユーザー定義コマンド", "ユーザー定義コマンドの登録(&M)");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled()) << "no connection needed";
  std::vector<std::string> listed;
  WhenShown<TfrmUserCommand>([&listed](TfrmUserCommand& form) {
    form.txtName->setText("BETA");
    form.txtSeq->setText("1");
    QTest::keyClick(form.hotShortCut, Qt::Key_F8, Qt::ControlModifier);
    form.txtSQL->setFocus();
    QTest::keyClicks(form.txtSQL, "SELECT 3");
    form.actAdd->trigger();
    for (int i = 0; i < form.lstCommand->count(); ++i) listed.push_back(form.lstCommand->item(i)->text().toStdString());
    form.actExit->trigger();
  });
  item->trigger();
  EXPECT_EQ(listed, (std::vector<std::string>{"BETA", "ZETA", "ALPHA"}));
  EXPECT_EQ(DocumentItems("mnuUserCommand"), listed);
  QAction* beta = main->findChildren<QMenu*>("mnuUserCommand").value(0)->actions().value(0);
  EXPECT_EQ(beta->shortcut(), ShortCutToKeySequence(TextToShortCut("Ctrl+F8")));
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(ToolsProgram, TheReportDefinitionEditorOfTheToolMenuRebuildsTheReportMenu) {
  QAction* item = SubMenuItem("レポート出力", "レポート定義の登録(&R)");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled()) << "no connection needed";
  bool shown = false;
  WhenShown<TfrmXLSSetup>([&shown](TfrmXLSSetup& form) {
    shown = true;
    form.actAdd->trigger();
    form.cmbType->setCurrentIndex(0);
    form.txtBodyTop->setText("2");
    form.txtBodyCount->setText("1");
    form.actSave->trigger();
    form.actExit->trigger();
  });
  item->trigger();
  ASSERT_TRUE(shown);
  EXPECT_EQ(DocumentItems("mnuReport"), (std::vector<std::string>{"オブジェクト一覧"}));
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// A report definition made in its window with the keyboard and the mouse,
// as the user makes one: 追加, the type, the name, the body rows and the
// item rows typed into the grids' entry rows; a row number it refuses is
// named with its grid, row and value; the saved definition then writes the
// report of the connection window's selected tables to a workbook.
TEST_F(ToolsProgram, AReportDefinitionMadeInItsWindowWritesItsReport) {
  TfrmObject* connection = Logon();
  for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T1 (A INTEGER)", "CREATE TABLE S.T2 (B INTEGER)"})
    connection->ExecSQL(sql);
  const auto focused = [] { return QApplication::focusWidget(); };
  const auto key = [&focused](int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(focused(), Qt::Key(k), mods); };
  const auto type = [&focused](const QString& text) { QTest::keyClicks(focused(), text); };
  const auto clickCell = [](TovStringGrid& grid, int col, int row) {
    const QModelIndex cell = grid.model()->index(row - grid.FixedRows(), col - grid.FixedCols());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
  };
  // The cells of the entry row typed from its first cell on: row, column,
  // then the item chosen from the drop-down list with the keys.
  const auto fillRow = [&](TovStringGrid& grid, const char* row, const char* col, const QString& item) {
    const int entry = grid.RowCount() - 1;
    type(row);
    key(Qt::Key_Tab);
    type(col);
    key(Qt::Key_Tab);
    key(Qt::Key_Down, Qt::AltModifier);
    auto* list = qobject_cast<QListWidget*>(focused());
    ASSERT_NE(list, nullptr) << "the item list drops down";
    for (int i = 0; i < list->count() && !(list->currentItem() && list->currentItem()->text() == item); ++i)
      key(Qt::Key_Down);
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    EXPECT_EQ(grid.Cells(2, entry), item.toStdString());
  };
  const auto typeRow = [&](TovStringGrid& grid, const char* row, const char* col, const QString& item) {
    const QRect entry = grid.visualRect(grid.model()->index(grid.RowCount() - 1 - grid.FixedRows(), 0));
    ASSERT_TRUE(grid.viewport()->rect().contains(entry)) << "the entry row is in view";
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, entry.center());
    fillRow(grid, row, col, item);
  };
  QAction* item = SubMenuItem("レポート出力", "レポート定義の登録(&R)");
  ASSERT_NE(item, nullptr);
  bool made = false;
  WhenShown<TfrmXLSSetup>([&](TfrmXLSSetup& form) {
    QApplication::setActiveWindow(&form);
    QTest::mouseClick(form.tolMain->widgetForAction(form.actAdd), Qt::LeftButton);
    ASSERT_EQ(form.tabDefinition->count(), 1);
    EXPECT_EQ(form.tabDefinition->tabText(0).toStdString(), "（新規）") << "the new tab has a caption";
    // Each item grid shows its title, its entry row and rows above it.
    for (const TfrmXLSSetup::TItemGrid& g : form.grids) {
      const int rows = g.Grid->viewport()->height() / g.Grid->verticalHeader()->defaultSectionSize();
      EXPECT_GE(rows, 2) << g.Grid->objectName().toStdString() << " " << g.Grid->viewport()->height();
      EXPECT_TRUE(g.Grid->horizontalHeader()->isVisible());
    }
    form.cmbType->setFocus();
    key(Qt::Key_Down);
    ASSERT_EQ(form.cmbType->currentText().toStdString(), "オブジェクト一覧");
    EXPECT_EQ(form.tabDefinition->tabText(0).toStdString(), "オブジェクト一覧") << "the tab follows the name";
    form.txtName->setFocus();
    form.txtName->selectAll();
    type("TABLES");
    EXPECT_EQ(form.tabDefinition->tabText(0).toStdString(), "TABLES");
    QTest::mouseClick(form.txtBodyTop, Qt::LeftButton);
    type("3");
    QTest::mouseClick(form.txtBodyCount, Qt::LeftButton);
    type("1");
    // 追加 of a grid holding only its entry row opens that row for typing.
    TfrmXLSSetup::TItemGrid& header = form.grids[xgHeader];
    clickCell(*header.Grid, 1, 1);
    ASSERT_TRUE(header.actAdd->isEnabled()) << "追加 on the entry row";
    QTest::mouseClick(header.Group->findChild<QToolBar*>()->widgetForAction(header.actAdd), Qt::LeftButton);
    EXPECT_TRUE(header.Grid->Editing());
    EXPECT_EQ(header.Grid->Col(), 0);
    fillRow(*header.Grid, "1", "1", "スキーマ名");
    TovStringGrid& body = *form.grids[xgBody1].Grid;
    typeRow(body, "0", "1", "連番");
    typeRow(body, "1", "2", "オブジェクト名");
    // A row number refused: the message names the grid, the row and the value.
    env.Dialogs().QueueMessage(IDOK);
    QTest::mouseClick(form.tolMain->widgetForAction(form.actSave), Qt::LeftButton);
    ASSERT_FALSE(env.Dialogs().messages.empty());
    EXPECT_EQ(env.Dialogs().messages.back().text,
              "行の指定が無効です。\r\n明細部1 1行目の「行」に1以上の数値を入力して下さい。（入力値: 0）");
    EXPECT_EQ(body.Row(), 1);
    EXPECT_EQ(body.Col(), 0);
    clickCell(body, 0, 1);
    key(Qt::Key_Backspace);
    type("1");
    key(Qt::Key_Return);
    QTest::mouseClick(form.tolMain->widgetForAction(form.actSave), Qt::LeftButton);
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(form.tabDefinition->tabText(0).toStdString(), "TABLES");
    made = true;
    QTest::mouseClick(form.tolMain->widgetForAction(form.actExit), Qt::LeftButton);
  });
  item->trigger();
  ASSERT_TRUE(made);
  const TXlsDefDocument stored = ReadXlsDefDocument(ReportDefinitionPath(ShareDir, "TABLES"));
  EXPECT_EQ(stored.Header, (std::vector<TReportPlacement>{{1, 1, 7}}));
  EXPECT_EQ(stored.Body, (std::vector<TReportPlacement>{{1, 1, 5}, {1, 2, 6}}));

  // The report of the selected tables through the new definition.
  connection->BuildTree();
  QTreeWidgetItem* root = connection->lstTree->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == "S")
      for (int k = 0; k < root->child(i)->childCount(); ++k)
        if (root->child(i)->child(k)->text(0) == "TABLE") connection->lstTree->setCurrentItem(root->child(i)->child(k));
  connection->FillObjectList(true);
  connection->lstObject->selectAll();
  QAction* report = nullptr;
  for (QAction* entry : connection->mnuReport->actions())
    if (entry->text() == "TABLES") report = entry;
  ASSERT_NE(report, nullptr);
  const std::string target = env.Path("tables.xlsx");
  env.Dialogs().QueueFile(target);
  env.Dialogs().QueueMessage(IDOK);
  report->trigger();
  EXPECT_EQ(env.Dialogs().messages.back().text, "TABLES の出力が完了しました。");
  EXPECT_EQ(testing_workbook::RunPython("ws = openpyxl.load_workbook(p).active\nprint([[c.value for c in r] for r in "
                                        "ws.iter_rows(min_row=1, max_row=4, max_col=2)])",
                                        target),
            "[['S', None], [None, None], [1, 'T1'], [2, 'T2']]");
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(ToolsProgram, TheEditorOptionsOfTheToolMenuReachEveryOpenSqlEditor) {
  Logon();
  TfrmSQL* sql = OpenFromMain();
  ASSERT_NE(sql, nullptr);
  const bool ruler = sql->txtSQL->Ruler().Values().Visible;
  QAction* item = MenuItem("ツール", "エディタオプション(&E)...");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  bool shown = false;
  WhenShown<TfrmEditorOption>([&](TfrmEditorOption& form) {
    shown = true;
    Tick(form.chkRuler);
    form.spnTab->setValue(2);
    form.btnOk->click();
  });
  item->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(main->EditorProperties().Ruler().Values().Visible, !ruler);
  EXPECT_EQ(sql->txtSQL->Ruler().Values().Visible, !ruler);
  EXPECT_EQ(sql->txtSQL->Caret().TabSpaceCount(), 2);
  // A window opened afterwards takes them too.
  TfrmSQL* later = OpenFromMain();
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->txtSQL->Caret().TabSpaceCount(), 2);
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(ToolsProgram, TheProgramOptionsOfTheToolMenuReachTheMainWindowAndEveryConnectionWindow) {
  AppOption.TreeSort = 0;
  AppOption.Find = true;
  AppOption.RowSelect = false;
  TfrmObject* first = Logon();
  TfrmObject* second = Logon();
  ASSERT_TRUE(first->btnTree1->isChecked());
  ASSERT_TRUE(first->pnlFind->isVisibleTo(first));
  QAction* item = MenuItem("ツール", "オプション(&P)...");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  EXPECT_FALSE(main->actMain->Action("actDBCommit")->isEnabled()) << "automatic commit";
  const std::string newKeys = "Shift+Ctrl+F7";
  bool shown = false;
  WhenShown<TfrmOption>([&](TfrmOption& form) {
    shown = true;
    form.rdoSort->button(1)->click();
    Tick(form.chkFind);
    Tick(form.chkRowSelect);
    Tick(form.ChkAutoCommit);
    // The SQL window's key and the object list's "開く".
    for (const char* action : {"actViewSQL", "actOpen"}) {
      for (QTreeWidgetItemIterator it(form.lstShortCut); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == action) form.lstShortCut->setCurrentItem(*it);
      QTest::keyClick(form.lstShortCut, Qt::Key_Space);
    }
    // F1 on the tree is a key to give, not a call for help.
    QTest::keyClick(form.lstShortCut, Qt::Key_F1);
    EXPECT_EQ(form.lstShortCut->currentItem()->text(1).toStdString(), "F1");
    QTest::keyClick(form.lstShortCut, Qt::Key_F7, Qt::ShiftModifier | Qt::ControlModifier);
    form.btnOk->click();
  });
  item->trigger();
  ASSERT_TRUE(shown);
  EXPECT_EQ(AppOption.TreeSort, 1);
  EXPECT_FALSE(AppOption.AutoCommit);
  EXPECT_TRUE(main->actMain->Action("actDBCommit")->isEnabled()) << "commit and rollback re-evaluated";
  EXPECT_TRUE(main->actMain->Action("actViewSQL")->shortcut().isEmpty());
  EXPECT_EQ(main->ActionShortCut("actOpen"), TextToShortCut(newKeys));
  for (TfrmObject* window : {first, second}) {
    EXPECT_TRUE(window->btnTree2->isChecked());
    EXPECT_FALSE(window->pnlFind->isVisibleTo(window));
    EXPECT_TRUE(window->lstObject->RowSelect());
    // The connection window's own "開く" took the new key.
    EXPECT_EQ(window->Action("actOpen")->shortcut(), ShortCutToKeySequence(TextToShortCut(newKeys)));
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// What an option dialog keeps with OK is in the settings at once: a program
// killed afterwards starts with it.
TEST_F(ToolsProgram, OptionsKeptWithOkAreStoredBeforeTheProgramEnds) {
  AppOption.Find = true;
  WhenShown<TfrmOption>([](TfrmOption& form) {
    Tick(form.chkFind);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
  });
  MenuItem("ツール", "オプション(&P)...")->trigger();
  ASSERT_FALSE(AppOption.Find);
  const bool ruler = main->EditorProperties().Ruler().Values().Visible;
  WhenShown<TfrmEditorOption>([](TfrmEditorOption& form) {
    Tick(form.chkRuler);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
  });
  MenuItem("ツール", "エディタオプション(&E)...")->trigger();

  // A start after a kill reads the settings as they were stored.
  env.Restart();
  AppOption = {};
  std::unique_ptr<TovMemoProp> prop = Make<TovMemoProp>();
  LoadOptions(*prop);
  EXPECT_FALSE(AppOption.Find);
  EXPECT_EQ(prop->Ruler().Values().Visible, !ruler);
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

}  // namespace
