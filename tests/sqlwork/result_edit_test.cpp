// The SQL window's grids used as a user does: values typed into the bind
// grid, a change typed into a result cell, and numbers shown the same way
// on the screen and in the clipboard whatever the locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLocale>
#include <QMdiSubWindow>
#include <QTest>

#include <clocale>
#include <functional>
#include <iostream>
#include <vector>
#include <string>

#include "sqlwork/fsql.h"
#include "tests/common/dbgrid_typing.h"
#include "tests/common/grid_typing.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "ui/ovdbgrid.h"
#include "ui/core/ovworkbook.h"
#include "ui/core/rdatacore.h"
#include "ui/ovgrid.h"
#include "ui/ovpages.h"
#include "ui/rdata.h"

namespace {

using testing_sqlwork::Lines;
using testing_sqlwork::SQLWindow;

// Columns of the bind grid.
constexpr int kBindName = 0;
constexpr int kBindValue = 1;

class ResultGrids : public SQLWindow {
 public:
  TfrmSQL* Run(const std::string& text) {
    TfrmSQL* form = form_ ? form_ : (form_ = OpenFromMain());
    if (!form) return nullptr;
    form->parentWidget()->showMaximized();
    SetText(*form, text);
    form->actExec->trigger();
    QApplication::processEvents();
    return form;
  }
  // A logon with schema S and the statements run and committed.
  TfrmObject* LogonWith(const Lines& statements) {
    TfrmObject* connection = Logon();
    connection->ExecSQL("CREATE SCHEMA S");
    for (const std::string& sql : statements) connection->ExecSQL(sql);
    connection->ExecSQL("COMMIT");
    return connection;
  }
  // One value read on the logon's connection.
  std::string Value(TfrmObject& connection, const std::string& sql) {
    TovSQLQuery& q = connection.OpenSQL(sql);
    return q.Eof() ? std::string() : q.AsString(size_t{0});
  }
  TfrmSQL* form_ = nullptr;
};

TEST_F(ResultGrids, TheBindGridKeepsItsNamesWhileValuesAreTyped) {
  Logon();
  TfrmSQL* form = Run("SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE 1 = :ID AND 2 = :TWO");
  ASSERT_NE(form, nullptr);
  TovStringGrid& grid = *form->grdParam;
  ASSERT_TRUE(grid.isVisible());
  ASSERT_EQ(grid.Cells(kBindName, 1), "ID");
  const QRect nameCell = grid.visualRect(grid.model()->index(0, kBindName));
  const QImage shown = grid.viewport()->grab(nameCell).toImage();
  for (int row : {1, 2}) {
    testing_support::ClickCell(grid, kBindValue, row);
    QTest::keyClicks(&testing_support::GridFocus(grid), QString::number(row));
    QTest::keyClick(&testing_support::GridFocus(grid), Qt::Key_Return);
    EXPECT_EQ(grid.Cells(kBindValue, row), std::to_string(row));
  }
  EXPECT_EQ(grid.Cells(kBindName, 1), "ID");
  EXPECT_EQ(grid.Cells(kBindName, 2), "TWO");
  EXPECT_EQ(grid.viewport()->grab(nameCell).toImage(), shown) << "the name is drawn as before";
  testing_support::ExpectMoveKeepsEachCellsText(grid, {"values, click", kBindValue, 1, kBindValue, 2});
  testing_support::ExpectMoveKeepsEachCellsText(grid, {"values, click back", kBindValue, 2, kBindValue, 1});
  EXPECT_EQ(grid.Cells(kBindName, 1), "ID");
  EXPECT_EQ(grid.Cells(kBindName, 2), "TWO");
}

// A change typed into a one-row result and confirmed with Return has no
// other record to step to; it is written when editing is switched off,
// another statement runs or the window closes, never dropped; on a later
// result page as on the first.
TEST_F(ResultGrids, AChangeTypedIntoAResultIsWrittenBeforeTheResultGoes) {
  constexpr char kOneResult[] = "SELECT A, B FROM S.T";
  constexpr char kTwoResults[] = "SELECT A FROM S.T\r\n;\r\nSELECT A, B FROM S.T";
  struct Case {
    const char* how;
    const char* script;
    int page;
    std::function<void(ResultGrids&, TfrmSQL&, TfraData&)> leave;
  } cases[] = {
      {"editing switched off", kOneResult, 0,
       [](ResultGrids&, TfrmSQL&, TfraData& frame) { frame.btnUpdate->trigger(); }},
      {"another statement", kOneResult, 0,
       [](ResultGrids& test, TfrmSQL&, TfraData&) { test.Run("SELECT A FROM S.T"); }},
      {"the window closed", kOneResult, 0,
       [](ResultGrids& test, TfrmSQL& form, TfraData&) {
         CloseFrame(&form);
         test.form_ = nullptr;
       }},
      {"a second page's result run again", kTwoResults, 1,
       [](ResultGrids& test, TfrmSQL&, TfraData&) { test.Run("SELECT A FROM S.T"); }},
      {"a second page's window closed", kTwoResults, 1,
       [](ResultGrids& test, TfrmSQL& form, TfraData&) {
         CloseFrame(&form);
         test.form_ = nullptr;
       }},
  };
  TfrmObject* connection = LogonWith(
      {"CREATE TABLE S.T (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10))", "INSERT INTO S.T VALUES (1, 'one')"});
  AppOption.UpdateMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string typed = std::string("x") + std::to_string(&c - cases);
    TfrmSQL* form = Run(c.script);
    ASSERT_NE(form, nullptr);
    TovTabStrip& tabs = *form->pagData->tabBar();
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(c.page).center());
    auto* shown = dynamic_cast<TfraData*>(form->pagData->widget(c.page));
    ASSERT_NE(shown, nullptr);
    TfraData& frame = *shown;
    ASSERT_TRUE(frame.btnUpdate->isChecked());
    ASSERT_EQ(frame.cdsData.RecordCount(), 1);
    TypeIntoCell(frame, 1, typed);
    EXPECT_EQ(frame.cdsData.AsString(1), typed);
    EXPECT_EQ(Value(*connection, "SELECT B FROM S.T"), "one") << "Return alone steps to no other record";
    c.leave(*this, *form, frame);
    EXPECT_EQ(Value(*connection, "SELECT B FROM S.T"), typed);
    EXPECT_EQ(Boxes(), Lines{});
    connection->ExecSQL("UPDATE S.T SET B = 'one'");
    connection->ExecSQL("COMMIT");
    // Editing switched on again, as the user does.
    if (form_ && !form_->fraData->btnUpdate->isChecked()) form_->fraData->btnUpdate->trigger();
  }
}

// Values a field cannot take, typed into a result's cells and into a new
// record after the last: each is refused where it was typed, whichever way
// the user leaves the cell, and the table keeps its rows as they were.
TEST_F(ResultGrids, ValuesAFieldCannotTakeAreRefusedWhereTheyWereTyped) {
  TfrmObject* connection =
      LogonWith({"CREATE TABLE S.R (K INTEGER NOT NULL PRIMARY KEY, Q INTEGER, P DECIMAL(7,2), D DATE, N VARCHAR(10))",
                 "INSERT INTO S.R VALUES (1, 10, 1.25, DATE'2001-02-03', 'one')",
                 "INSERT INTO S.R VALUES (2, 20, 2.5, NULL, 'two')"});
  const std::string rowsSql =
      "SELECT CAST(COUNT(*) AS VARCHAR(12)) || ':' || MIN(CAST(K AS VARCHAR(12)) || '|' || CAST(Q AS VARCHAR(12)) || '|' || "
      "CAST(P AS VARCHAR(12)) || '|' || COALESCE(CAST(D AS CHAR(10)), '-') || '|' || N) || ':' || "
      "MAX(CAST(K AS VARCHAR(12)) || '|' || CAST(Q AS VARCHAR(12)) || '|' || CAST(P AS VARCHAR(12)) || '|' || N) "
      "FROM S.R";
  const std::string rows = Value(*connection, rowsSql);
  ASSERT_EQ(rows, "2:1|10|1.25|2001-02-03|one:2|20|2.5|two");
  AppOption.UpdateMode = true;
  TfrmSQL* form = Run("SELECT K, Q, P, D, N FROM S.R ORDER BY K");
  ASSERT_NE(form, nullptr);
  TfraData& frame = *form->fraData;
  ASSERT_EQ(frame.cdsData.RecordCount(), 2);
  TovDBGridV& grid = *frame.grdData1;
  const testing_support::TDataGridUnderTest typed{grid, false, *form->txtSQL};
  constexpr int kKey = 0, kQuantity = 1, kPrice = 2, kDate = 3;
  testing_support::ExpectRefusalsInRecordAndNewRecord(typed, env.Dialogs(), {kQuantity, kPrice, kDate}, kKey);
  EXPECT_EQ(Value(*connection, rowsSql), rows);
  CloseFrame(form);
  form_ = nullptr;
  EXPECT_EQ(Value(*connection, rowsSql), rows) << "nothing is written when the window closes";
}

// The program's locale and the C library's set to a decimal comma, as long
// as the object lives.
class CommaLocale {
 public:
  CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    cLibrary_ = std::setlocale(LC_NUMERIC, kCommaLocale) != nullptr;
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    QLocale::setDefault(QLocale::c());
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  bool CLibrary() const { return cLibrary_; }

 private:
  static constexpr const char* kCommaLocale = "de_DE.UTF-8";
  std::string saved_;
  bool cLibrary_ = false;
};

// A DECIMAL reads the same in the grid's cells and editor, in the clipboard
// and as a spreadsheet's number, whatever the locale says of decimals.
TEST_F(ResultGrids, NumbersReadTheSameOnScreenInTheClipboardAndInSpreadsheets) {
  const CommaLocale comma;
  if (!comma.CLibrary()) std::cerr << "no comma locale installed: the program's own locale alone is set\n";
  LogonWith({"CREATE TABLE S.M (K INTEGER NOT NULL PRIMARY KEY, AM DECIMAL(9,2), F DOUBLE PRECISION)",
             "INSERT INTO S.M VALUES (1, 1.25, 0.5)", "INSERT INTO S.M VALUES (2, 249976.25, 1.5)"});
  AppOption.PasteDialog = false;
  AppOption.PasteTitle = kPasteTitleNone;
  AppOption.PasteColumn = 0;
  TfrmSQL* form = Run("SELECT K, AM, F FROM S.M ORDER BY K");
  ASSERT_NE(form, nullptr);
  TfraData& frame = *form->fraData;
  TovDBGridV& grid = *frame.grdData1;
  struct Cell {
    std::string text;
    double number;
  };
  const std::vector<Cell> shown[] = {{{"1", 1}, {"1.25", 1.25}, {"0.5", 0.5}},
                                     {{"2", 2}, {"249976.25", 249976.25}, {"1.5", 1.5}}};
  for (size_t record = 0; record < std::size(shown); ++record)
    for (int field = 0; field < frame.cdsData.FieldCount(); ++field) {
      SCOPED_TRACE(std::to_string(record) + "," + std::to_string(field));
      const Cell& cell = shown[record][static_cast<size_t>(field)];
      const TovField& f = frame.cdsData.Fields()[static_cast<size_t>(field)];
      EXPECT_EQ(ColumnCellLook(f.DataType, false, frame.cdsData.FieldTextAt(record, field), true).Text, cell.text)
          << "the cell as drawn";
      QTest::mouseClick(&grid, Qt::LeftButton, {},
                        grid.CellRect(grid.DataToGridIndex(field), grid.TitleOffset() + static_cast<int>(record)).center());
      EXPECT_EQ(grid.Editor()->text().toStdString(), cell.text) << "the cell's editor";
      EXPECT_EQ(TypedValue(cell.text, false).Number, cell.number) << "the spreadsheet's number";
    }
  frame.btnCopyClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1\t1.25\t0.5\r\n2\t249976.25\t1.5\r\n");
}

}  // namespace

