// The report-definition editor as the user drives it: one tab per file,
// the proposed names, the item grids, saving with its checks and renames,
// the tab keys and the layout it keeps.
#include "tools/fxlssetup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "app/core/ovdoc.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "tests/common/program_main.h"
#include "tests/platform/temp_settings.h"
#include "tests/platform/whenshown.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"

namespace {

using testing_support::WhenShown;

// Each test starts the program's main window and stops it in the destructor. env is declared
// before main, so the temporary settings exist before the program starts and outlive its stop.
class ReportDefinitionEditor : public testing::Test {
 protected:
  ReportDefinitionEditor() : main(testing_support::StartProgramMain()) {}
  ~ReportDefinitionEditor() override { testing_support::StopProgramMain(main); }

  // Definitions are written before Run, so the editor finds them when it opens.
  static void Definition(const std::string& name, const TXlsDefDocument& doc) { WriteXlsDefDocument(ShareDir, name, doc); }
  static TXlsDefDocument Stored(const std::string& name) {
    return ReadXlsDefDocument(ReportDefinitionPath(ShareDir, name));
  }
  // Lists the report folder's file names sorted by name. This is what shows that a rename left no
  // old file behind.
  static QStringList Files() {
    return QDir(QString::fromStdString(DocFolder(ShareDir, kReportFolder))).entryList(QDir::Files, QDir::Name);
  }
  // The callback is registered before the form is shown. After the steps it closes the form with
  // actExit if it is still open, so ShowXLSSetup can return. shown proves the form appeared at
  // all.
  void Run(const std::function<void(TfrmXLSSetup&)>& steps) {
    bool shown = false;
    WhenShown<TfrmXLSSetup>([&shown, steps](TfrmXLSSetup& form) {
      shown = true;
      steps(form);
      if (form.isVisible()) form.actExit->trigger();
    });
    ShowXLSSetup();
    EXPECT_TRUE(shown);
  }
  static std::vector<std::string> Tabs(const TfrmXLSSetup& form) {
    std::vector<std::string> names;
    for (int i = 0; i < form.tabDefinition->count(); ++i) names.push_back(form.tabDefinition->tabText(i).toStdString());
    return names;
  }
  // Types into a grid cell as the in-place editor stores it.
  static void Edit(TovStringGrid& grid, int col, int row, const std::string& text) {
    // The cell is focused first so the edit text lands in that cell, as an in-place edit would.
    grid.FocusCell(col, row);
    grid.SetEditText(col, row, text);
  }
  // Message texts in the order the boxes came up.
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const platform::MessageRequest& m : env.Dialogs().messages) texts.push_back(m.text);
    return texts;
  }

  testing_support::TempSettings env;
  std::unique_ptr<TfrmMain> main;
};

TEST_F(ReportDefinitionEditor, AFirstDefinitionIsAddedWrittenAndReadBack) {
  // The answer for the form-file chooser opened by btnXlsFile below.
  env.Dialogs().QueueFile(std::string("/forms/form.xlsx"));
  Run([](TfrmXLSSetup& form) {
    EXPECT_EQ(form.windowTitle().toStdString(), "レポート定義");
    EXPECT_EQ(form.tabDefinition->count(), 0);
    ASSERT_TRUE(form.actAdd->isEnabled()) << "the first definition can be made";
    EXPECT_FALSE(form.actDelete->isEnabled());
    form.actAdd->trigger();
    EXPECT_EQ(form.tabDefinition->count(), 1);
    EXPECT_TRUE(form.Changed);
    // Type index 1 proposes the name テーブル定義 while the name is empty.
    form.cmbType->setCurrentIndex(1);
    EXPECT_EQ(form.txtName->text().toStdString(), "テーブル定義");
    EXPECT_TRUE(form.grpOutput->isEnabled());
    form.btnXlsFile->click();
    EXPECT_EQ(form.txtXlsFile->text().toStdString(), "/forms/form.xlsx");
    form.txtBodyTop->setText("5");
    form.txtBodyCount->setText("2");
    form.rdoOutput->button(1)->setChecked(true);
    TovStringGrid& header = *form.grids[xgHeader].Grid;
    Edit(header, 2, 1, "スキーマ名");
    Edit(header, 0, 1, "2");
    Edit(header, 1, 1, "3");
    // Three rows: the fixed title row, the typed row 1, and the new empty entry row.
    EXPECT_EQ(header.RowCount(), 3) << "typing into the last row opens another";
    TovStringGrid& body2 = *form.grids[xgBody2].Grid;
    // This row has row and column values but no item, so the save neither checks nor writes it.
    Edit(body2, 0, 1, "1");  // no item: neither checked nor written
    Edit(body2, 1, 1, "1");
    Edit(body2, 2, 2, "一意制約情報・値");
    Edit(body2, 0, 2, "1");
    Edit(body2, 1, 2, "4");
    form.actSave->trigger();
    EXPECT_EQ(Tabs(form), (std::vector<std::string>{"テーブル定義"}));
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(form.grids[xgHeader].Grid->Cells(2, 1), "スキーマ名") << "shown again from the file";
  });
  // The header holds the one typed row as {2, 3, ...}. The last list holds only body2's grid row
  // 2; its row 1 is absent.
  const TXlsDefDocument want{"/forms/form.xlsx", 5, 2, 1, 1, {{2, 3, 7}}, {}, {{1, 4, 27}}};
  EXPECT_EQ(Stored("テーブル定義"), want);
  EXPECT_EQ(env.Dialogs().files.at(0).caption, "フォームファイルの選択");
  EXPECT_EQ(env.Dialogs().unanswered, 0);
  // The report menu was rebuilt with it.
  const QList<QAction*> items = main->findChildren<QMenu*>("mnuReport").value(0)->actions();
  EXPECT_EQ(items.front()->text().toStdString(), "テーブル定義");
}

TEST_F(ReportDefinitionEditor, ChoosingATypeProposesAFreeNameAndOffersItsItems) {
  // An existing テーブル定義 makes the proposal テーブル定義1.
  Definition("テーブル定義", {"", 1, 1, 0, 1, {}, {}, {}});
  Run([](TfrmXLSSetup& form) {
    form.actAdd->trigger();
    form.cmbType->setCurrentIndex(1);
    EXPECT_EQ(form.txtName->text().toStdString(), "テーブル定義1");
    std::vector<std::string> items;
    // Pick-list items for column 2, the item column.
    form.grids[xgBody2].Grid->OnGetPickListitems(2, 1, items);
    EXPECT_EQ(items, (std::vector<std::string>{"連番", "一意制約情報・項目", "一意制約情報・値"}));
    // Type 0 disables the output group and offers no items for body2.
    form.cmbType->setCurrentIndex(0);
    EXPECT_FALSE(form.grpOutput->isEnabled()) << "one object list is one sheet";
    form.grids[xgBody2].Grid->OnGetPickListitems(2, 1, items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(form.txtName->text().toStdString(), "テーブル定義1") << "a name is proposed only while empty";
    // Changed is cleared so closing asks nothing, since no answer is queued for it.
    form.Changed = false;
  });
}

TEST_F(ReportDefinitionEditor, SavingChecksRenamesAndRefusesTheNameOfAnother) {
  Definition("A", {"", 1, 1, 0, 0, {{1, 1, 4}}, {}, {}});
  Definition("B", {"", 1, 1, 0, 0, {}, {}, {}});
  // Answers are consumed in the order the boxes appear: the name clash first, then the bad row.
  env.Dialogs().QueueMessage(IDOK);  // the clash
  env.Dialogs().QueueMessage(IDOK);  // the bad row
  Run([this](TfrmXLSSetup& form) {
    ASSERT_EQ(Tabs(form), (std::vector<std::string>{"A", "B"}));
    // "b" clashes with the stored "B", so the name check ignores case.
    form.txtName->setText("b");
    form.actSave->trigger();
    EXPECT_EQ(Boxes().back(), "同じExcel定義名が既に存在しています。");
    form.txtName->setText("C");
    // Row 0 is refused. The message names the grid, the row and the value, and focus moves to that
    // grid row.
    Edit(*form.grids[xgHeader].Grid, 0, 1, "0");
    form.actSave->trigger();
    EXPECT_EQ(Boxes().back(), "行の指定が無効です。\r\n見出部 1行目の「行」に1以上の数値を入力して下さい。（入力値: 0）");
    EXPECT_EQ(form.grids[xgHeader].Grid->Row(), 1);
    Edit(*form.grids[xgHeader].Grid, 0, 1, "3");
    form.actSave->trigger();
    // Saving under C renames A. The tabs stay in name order, B then C.
    EXPECT_EQ(Tabs(form), (std::vector<std::string>{"B", "C"}));
  });
  EXPECT_EQ(Files(), (QStringList{"B.def", "C.def"})) << "the rename leaves one file";
  EXPECT_EQ(Stored("C").Header, (std::vector<TReportPlacement>{{3, 1, 4}}));
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(ReportDefinitionEditor, GridRowsAreInsertedDeletedAndMoved) {
  Definition("A", {"", 1, 1, 0, 0, {}, {{1, 1, 5}, {1, 2, 6}, {1, 3, 7}}, {}});
  Run([](TfrmXLSSetup& form) {
    TfrmXLSSetup::TItemGrid& body = form.grids[xgBody1];
    TovStringGrid& grid = *body.Grid;
    // Five rows: the title row, the three stored rows, and the entry row.
    ASSERT_EQ(grid.RowCount(), 5);
    grid.FocusCell(0, 4);
    EXPECT_TRUE(body.actAdd->isEnabled()) << "the empty last row opens for typing";
    EXPECT_FALSE(body.actDelete->isEnabled());
    grid.FocusCell(0, 1);
    EXPECT_FALSE(body.actUp->isEnabled());
    EXPECT_TRUE(body.actDown->isEnabled());
    // Rows 1 and 2 swap: row 1 becomes {1,2,6} and row 2 becomes {1,1,5}.
    body.actDown->trigger();
    EXPECT_EQ(grid.Cells(2, 2), "連番");
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_TRUE(form.Changed);
    grid.FocusCell(0, 3);
    EXPECT_FALSE(body.actDown->isEnabled()) << "above the last two rows only";
    // Row 3 {1,3,7} moves up to row 2, pushing {1,1,5} to row 3.
    body.actUp->trigger();
    EXPECT_EQ(grid.Cells(2, 2), "スキーマ名");
    // An empty row is inserted at row 2, so there are 6 rows.
    body.actAdd->trigger();
    EXPECT_EQ(grid.Cells(2, 2), "");
    EXPECT_EQ(grid.RowCount(), 6);
    body.actDelete->trigger();
    // The two deletes at row 2 remove the empty row and then {1,3,7}. That leaves {1,2,6} and
    // {1,1,5} plus the entry row, which is what is saved.
    body.actDelete->trigger();
    EXPECT_EQ(grid.RowCount(), 4);
    form.actSave->trigger();
  });
  EXPECT_EQ(Stored("A").Body, (std::vector<TReportPlacement>{{1, 2, 6}, {1, 1, 5}}));
}

TEST_F(ReportDefinitionEditor, TabsSwitchByCtrlPageKeysAndAskAboutChanges) {
  Definition("A", {"", 1, 1, 0, 0, {}, {}, {}});
  Definition("B", {"b.xlsx", 1, 1, 0, 2, {}, {}, {}});
  // IDCANCEL answers the first change prompt and IDNO the second.
  env.Dialogs().QueueMessage(IDCANCEL);
  env.Dialogs().QueueMessage(IDNO);
  Run([](TfrmXLSSetup& form) {
    // The keys act in the active window, as the user's do.
    QApplication::setActiveWindow(&form);
    form.txtName->setFocus();
    QTest::keyClick(form.txtName, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(form.tabDefinition->currentIndex(), 1);
    EXPECT_EQ(form.txtName->text().toStdString(), "B");
    EXPECT_EQ(form.cmbType->currentText().toStdString(), "ビュー定義");
    form.txtXlsFile->setText("c.xlsx");
    // Cancel keeps both the tab and the unsaved edit.
    QTest::keyClick(form.txtName, Qt::Key_PageUp, Qt::ControlModifier);  // cancel
    EXPECT_EQ(form.tabDefinition->currentIndex(), 1);
    EXPECT_EQ(form.txtXlsFile->text().toStdString(), "c.xlsx");
    QTest::keyClick(form.txtName, Qt::Key_PageUp, Qt::ControlModifier);  // no: switched, changes gone
    EXPECT_EQ(form.tabDefinition->currentIndex(), 0);
    EXPECT_EQ(form.txtName->text().toStdString(), "A");
  });
  // The answer "no" discarded the edit, so the stored file is unchanged.
  EXPECT_EQ(Stored("B").XlsFile, "b.xlsx");
  EXPECT_EQ(env.Dialogs().messages.at(0).text, "情報が変更されています。保存しますか？");
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(ReportDefinitionEditor, TheLayoutIsKeptUnderItsKey) {
  // The width set here is written at close as BODY22 under the XLSSETUP key.
  Run([](TfrmXLSSetup& form) { form.grids[xgBody2].Grid->setColumnWidth(2, 123); });
  TovRegistry& reg = AppRegistry;
  platform::KeyScope scope(reg);
  ASSERT_TRUE(reg.OpenKey(GuiKey("XLSSETUP"), false));
  EXPECT_EQ(reg.ReadIntegerDef("BODY22", 0), 123);
  EXPECT_GT(reg.ReadIntegerDef("Width", 0), 0);
  // A value written straight into the key is applied to header column 1 when the form next opens.
  reg.WriteInteger("HEADER1", 77);
  reg.CloseKey();
  Run([](TfrmXLSSetup& form) {
    EXPECT_EQ(form.grids[xgHeader].Grid->columnWidth(1), 77);
    EXPECT_EQ(form.grids[xgBody2].Grid->columnWidth(2), 123);
  });
}

TEST_F(ReportDefinitionEditor, ABrokenFileIsReportedAndNotShown) {
  QDir().mkpath(QString::fromStdString(ShareDir + "xlsdef"));
  QFile file(QString::fromStdString(ShareDir + "xlsdef/bad.def"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The XML is cut off after the opening elements, so the file cannot be read.
  file.write("<OVDOC OVDOC-VERSION=\"2\"><XLSDEF>");
  file.close();
  env.Dialogs().QueueMessage(IDOK);
  Run([](TfrmXLSSetup& form) {
    EXPECT_EQ(Tabs(form), (std::vector<std::string>{"bad"}));
    // The unreadable file still gets a tab named after it, but its fields stay empty.
    EXPECT_TRUE(form.txtName->text().isEmpty());
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kUnknownFormat}));
  // The flags are masked down to the icon bits and compared with MB_ICONERROR.
  EXPECT_EQ(env.Dialogs().messages.at(0).flags & 0xF0, static_cast<unsigned>(MB_ICONERROR));
}

}  // namespace
