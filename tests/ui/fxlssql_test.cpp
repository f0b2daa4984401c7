/*
 * Tests the spreadsheet output of a data frame's result and the options dialog in front of it,
 * reading each written workbook back through a Python snippet that uses openpyxl. The fixture
 * connects the test ODBC data source, creates the grid tables, saves AppOption and sets the
 * spreadsheet options to a known state, builds the frame, and puts the options back after each
 * test. Output schedules a callback that waits for the modal options dialog, fills it and presses
 * OK, then presses the frame's spreadsheet button, whose modal loop runs that callback. The
 * XlsDialog tests drive the dialog directly and read its message boxes from the scripted dialogs
 * in the settings.
 */
#include "ui/fxlssql.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "app/core/fmaincore.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "platform/windowinput.h"
#include "tests/platform/escape_at.h"
#include "tests/platform/temp_settings.h"
#include "tests/standin/grid_fixture.h"
#include "tests/standin/odbc_fixture.h"
#include "tests/ui/core/spreadsheet_programs.h"
#include "tests/ui/core/workbook_fixture.h"
#include "tests/ui/test_data_host.h"
#include "ui/core/fxlssqlcore.h"
#include "ui/core/ovclientds.h"
#include "ui/core/ovworkbook.h"
#include "ui/core/rdatacore.h"
#include "ui/ovstdctl.h"
#include "ui/rdata.h"

namespace {

// The message shown when an output has been written.
constexpr const char* kDone = "ファイルに出力しました。";
constexpr int kColumnLetters = 20;
// Three rows ordered by ID, read back row by row by several tests.
constexpr const char* kSql = "SELECT ID, V, C, D, TS, DE FROM S.ALLTYPES WHERE ID IN (1, 2, 3) ORDER BY ID";

class XlsFrame : public testing_workbook::WorkbookFixture {
 protected:
  void SetUp() override {
    testing_grids::ConnectStandin(odbc_, connection_);
    testing_grids::CreateGridFixture(connection_);
    saved_ = AppOption;
    // The folders point into the test's temporary directories, so files land where Path finds
    // them.
    AppOption.TempDir = settings_.Path("temp") + "/";
    AppOption.ExcelDir = dir_.path().toStdString() + "/";
    AppOption.ExcelExt = kExcelExt;
    // No save dialog, no refresh, records down the rows with field names as titles, starting at A1
    // with no sheet or form named.
    AppOption.ExcelDialog = false;
    AppOption.ExcelRefresh = false;
    AppOption.ExcelMode = kExcelVertical;
    AppOption.ExcelTitle = kPasteTitleNames;
    AppOption.ExcelTop = AppOption.ExcelLeft = 0;
    AppOption.ExcelSheet.clear();
    AppOption.ExcelForm.clear();
    frame_ = std::make_unique<TfraData>(host_, &connection_);
    frame_->ColWidthKey = "SQL";
    host_.kind = TDataOwner::TKind::SqlWindow;
    // renew reopens the default query; the host counts its renewal requests, which the tests
    // check.
    host_.renew = [this] { Open(); };
  }
  void TearDown() override {
    frame_.reset();
    AppOption = saved_;
  }
  void Open(const std::string& sql = kSql) {
    frame_->SetSQL(sql);
    frame_->PrepareSQL();
    frame_->OpenData();
  }
  // Runs the output; `fill` sets the options dialog before its OK.
  void Output(const std::function<void(TfrmXlsSQL&)>& fill) {
    // The zero-delay timer fires inside the modal loop that btnExcelClick enters, so the callback
    // runs while the dialog is up.
    QTimer::singleShot(0, [fill] { FillDialog(fill); });
    frame_->btnExcelClick();
  }
  static void FillDialog(const std::function<void(TfrmXlsSQL&)>& fill) {
    // Polls every millisecond until the options dialog is the active modal widget, since it may
    // not be up yet when the first timer fires.
    auto* dialog = dynamic_cast<TfrmXlsSQL*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      QTimer::singleShot(1, [fill] { FillDialog(fill); });
      return;
    }
    fill(*dialog);
    dialog->btnOk->click();
    // A dialog its checks keep open is cancelled, so the test goes on.
    if (dialog->isVisible()) dialog->reject();
  }
  // Texts of the message boxes recorded so far, in order.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const platform::MessageRequest& m : settings_.Dialogs().messages) texts.push_back(m.text);
    return texts;
  }
  bool Exists(const std::string& path) const { return QFile::exists(QString::fromStdString(path)); }

  testing_odbc::OdbcFixture odbc_;
  testing_support::TempSettings settings_;
  TovSQLConnection connection_;
  TTestDataHost host_;
  TovOption saved_;
  std::unique_ptr<TfraData> frame_;
};

// Prints the active sheet's title and the number formats of columns B to D in row 4, then each
// row's non-empty cells as coordinate and value.
constexpr const char* kDumpActive = R"(
wb = openpyxl.load_workbook(p)
ws = wb.active
print(ws.title, [c.number_format for c in ws[4]][1:4])
for row in ws.iter_rows():
    cells = [f"{c.coordinate}={c.value!r}" for c in row if c.value is not None]
    if cells: print(" ".join(cells))
)";

TEST_F(XlsFrame, TheDialogsChoicesPlaceCommentTitlesAndVisibleFieldsAlike) {
  Open();
  // Titles and data both skip the hidden field: the comment of field 1
  // heads the first column.
  frame_->cdsData.FieldDef(0).Visible = false;
  // The clipboard is set first to show that the output leaves it alone.
  QApplication::clipboard()->setText("the user's own");
  const std::string target = Path("out.xlsx");
  Output([&](TfrmXlsSQL& dialog) {
    // The suggested target is SQL.XLSX in the ExcelDir set in SetUp.
    EXPECT_EQ(dialog.txtSaveFile->text().toStdString(), Path("SQL.XLSX"));
    EXPECT_TRUE(dialog.chkRefresh->isEnabled());
    dialog.txtSaveFile->setText(QString::fromStdString(target));
    dialog.txtSheet->setText("結果");
    // Row 3 and column index 1, column B, put the titles at B3; they are stored as the zero-based
    // ExcelTop 2 and ExcelLeft 1.
    dialog.txtRow->setText("3");
    dialog.cmbColumn->setCurrentIndex(1);
    dialog.rdoExcelTitle->button(kPasteTitleComments)->setChecked(true);
  });
  EXPECT_EQ(Messages(), std::vector<std::string>{kDone});
  // The result was open and refresh was off, so the owner is not asked to renew.
  EXPECT_EQ(host_.renewals, 0);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "the user's own");
  // With ID hidden the five fields fill B to F, with titles in row 3 and records in rows 4 to 6;
  // row 5, the second record, prints nothing since none of its cells holds a value. B3 holds V's
  // comment, the other titles read as field names, and row 4's formats are text for B and C and a
  // date format for D.
  EXPECT_EQ(Python(kDumpActive, target),
            "結果 ['@', '@', 'yyyy/mm/dd']\n"
            "B3='文字列' C3='C' D3='D' E3='TS' F3='DE'\n"
            "B4='tab\\there' C4='ab' D4=datetime.datetime(2024, 1, 31, 0, 0) "
            "E4=datetime.datetime(2024, 1, 31, 12, 34, 56) F4=0.5\n"
            "B6='crlf\\nx' C6='q\"' D6=datetime.datetime(1999, 12, 31, 0, 0) "
            "E6=datetime.datetime(2000, 1, 1, 0, 0) F6=-0.5");
  EXPECT_EQ(AppOption.ExcelSheet, "結果");
  EXPECT_EQ(AppOption.ExcelTop, 2);
  EXPECT_EQ(AppOption.ExcelLeft, 1);
  EXPECT_EQ(AppOption.ExcelTitle, kPasteTitleComments);
}

TEST_F(XlsFrame, TheSaveDialogAloneWritesFromA1IntoANewWorkbook) {
  AppOption.ExcelDialog = true;
  AppOption.ExcelMode = kExcelHorizontal;
  AppOption.ExcelTitle = kPasteTitleNone;
  AppOption.ExcelSheet = "ignored";
  AppOption.ExcelTop = 5;
  // The dialog shows this filter followed by an all-files entry.
  ExcelFileFilter = "Excelファイル(*.xlsx)";
  Open("SELECT ID, V FROM S.ALLTYPES WHERE ID IN (1, 3) ORDER BY ID");
  const std::string target = Path("chosen.xlsx");
  settings_.Dialogs().QueueFile(target);
  // With ExcelDialog on, only the save dialog appears, answered with the queued target.
  frame_->btnExcelClick();
  ASSERT_EQ(settings_.Dialogs().files.size(), 1u);
  EXPECT_EQ(settings_.Dialogs().files[0].fileName, Path("SQL.XLSX"));
  EXPECT_EQ(settings_.Dialogs().files[0].filter, "Excelファイル(*.xlsx);;すべてのファイル(*.*)");
  EXPECT_EQ(Messages(), std::vector<std::string>{kDone});
  EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p).active
print(ws.title, [[c.value for c in row] for row in ws.iter_rows()])
)",
                   target),
            "Sheet1 [[1, 3], ['tab\\there', 'crlf\\nx']]");
  // The filter is a global setting, so it is cleared for the tests that follow.
  ExcelFileFilter.clear();
}

TEST_F(XlsFrame, AClosedOrStaleResultIsRenewedThroughTheOwner) {
  const std::string target = Path("renewed.xlsx");
  const auto chooseTarget = [&](TfrmXlsSQL& dialog) {
    EXPECT_FALSE(dialog.chkRefresh->isEnabled()) << "a closed result is renewed anyway";
    dialog.txtSaveFile->setText(QString::fromStdString(target));
  };
  // A closed result the owner cannot renew: nothing is written.
  host_.renew = nullptr;
  Output(chooseTarget);
  EXPECT_EQ(Messages(), std::vector<std::string>{"SQL が結果を返しませんでした。"});
  EXPECT_FALSE(Exists(target));
  // The owner opens it again.
  host_.renew = [this] { Open(); };
  Output(chooseTarget);
  EXPECT_EQ(host_.renewals, 2);
  EXPECT_EQ(Messages().back(), kDone);
  // Four rows: the title row and the three records of kSql.
  EXPECT_EQ(Python("print(openpyxl.load_workbook(p).active.max_row)", target), "4");
  // An open result is renewed when the user asks for the latest data.
  AppOption.ExcelRefresh = true;
  AppOption.ExcelDialog = true;
  settings_.Dialogs().QueueFile(target);
  // Only the save dialog runs here, yet with refresh on the open result is renewed once more.
  frame_->btnExcelClick();
  EXPECT_EQ(host_.renewals, 3);
}

TEST_F(XlsFrame, AnOutputTheWorkbookCannotTakeIsRefusedBeforeAnythingRuns) {
  // An .xls target is refused, and the sheet name "a:b" is refused for its colon, which sheet
  // names cannot hold.
  const std::string old = Path("old.xls");
  Output([&](TfrmXlsSQL& dialog) { dialog.txtSaveFile->setText(QString::fromStdString(old)); });
  const std::string target = Path("named.xlsx");
  Output([&](TfrmXlsSQL& dialog) {
    dialog.txtSaveFile->setText(QString::fromStdString(target));
    dialog.txtSheet->setText("a:b");
  });
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "old.xls はExcel 97-2003形式(.xls)のため読み書きできません。.xlsx形式のファイルを指定して下さい。",
                            "\"a:b\" はシート名に使用できません。"}));
  // Both are refused at the dialog, before the result is renewed or any file is written.
  EXPECT_EQ(host_.renewals, 0);
  EXPECT_FALSE(Exists(old));
  EXPECT_FALSE(Exists(target));
}

TEST_F(XlsFrame, EscHalfWaySavesTheRecordsWrittenSoFar) {
  Open("SELECT ID FROM S.ALLTYPES ORDER BY ID");
  // Installs an input that reports Escape part way through the output, keeping the previous input
  // to put back as soon as the output returns.
  auto previous = platform::SetInput(std::make_unique<testing_support::EscapeAt>(4));
  AppOption.ExcelDialog = true;
  const std::string target = Path("esc.xlsx");
  settings_.Dialogs().QueueFile(target);
  frame_->btnExcelClick();
  platform::SetInput(std::move(previous));
  EXPECT_EQ(Messages(), std::vector<std::string>{kDone});
  // The file keeps the title and the IDs 1 to 3 written before Escape, and the usual done message
  // is shown.
  EXPECT_EQ(Python("print([c.value for c in openpyxl.load_workbook(p).active['A']])", target), "['ID', 1, 2, 3]");
}

// A row still in edit when an output is pressed: its typed value is
// written to the table first and output as the table then holds it; a
// value the table refuses is shown, discarded, and nothing is output.
TEST_F(XlsFrame, AnOutputWritesTheRowInEditFirstAndNeverAValueTheTableRefuses) {
  testing_grids::RunFixture(connection_, "CREATE TABLE S.NOTE (ID INTEGER, V VARCHAR(20))");
  testing_grids::RunFixture(connection_, "INSERT INTO S.NOTE VALUES (1, 'one')");
  // Reads the value the table holds, apart from the grid.
  const auto stored = [this] {
    TovSQLQuery q(&connection_);
    q.SetSQL("SELECT V FROM S.NOTE");
    q.Open();
    return q.AsString(size_t{0});
  };
  AppOption.PasteColumn = 0;
  // Columns wide enough to be clicked.
  AppOption.DataColWidthV = kColumnLetters;
  // Only the save dialog for the spreadsheet, and neither a paste dialog nor titles for the
  // clipboard, so the clipboard holds exactly "1", a tab, the value and CR LF.
  AppOption.ExcelDialog = true;
  AppOption.PasteDialog = false;
  AppOption.PasteTitle = kPasteTitleNone;
  // Thirteen characters the editor takes, 26 columns the table does not.
  const std::string tooLong = "日本語の長すぎる説明文です";
  struct Case {
    const char* output;  // the tool button pressed
    std::string typed;
    std::string stored;  // the table's value afterwards
    bool written;        // whether the output was made
  };
  // Cases run in order on the same row: a refused value leaves the value stored by the case before
  // it.
  const Case cases[] = {
      {"spreadsheet", "typed in edit", "typed in edit", true},
      {"spreadsheet", tooLong, "typed in edit", false},
      {"clipboard", "typed again", "typed again", true},
      {"clipboard", tooLong, "typed again", false},
  };
  frame_->btnUpdate->setChecked(true);
  frame_->resize(600, 300);
  frame_->show();
  frame_->activateWindow();
  // Mouse clicks and keys need the frame shown and active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + c.typed);
    // Reopened each case so the grid shows the table's current value.
    Open("SELECT ID, V FROM S.NOTE");
    settings_.Dialogs().messages.clear();
    QApplication::clipboard()->setText("before");
    TovDBGridV& grid = *frame_->grdData1;
    // Clicks the V cell of the first data row to open the editor; End then Shift+Home selects its
    // whole text, so the committed string replaces it.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(grid.DataToGridIndex(1), grid.TitleOffset()).center());
    QTest::keyClick(grid.Editor(), Qt::Key_End);
    QTest::keyClick(grid.Editor(), Qt::Key_Home, Qt::ShiftModifier);
    // Typed through the input method, as Japanese text is.
    QInputMethodEvent typed;
    typed.setCommitString(QString::fromStdString(c.typed));
    QApplication::sendEvent(grid.Editor(), &typed);
    ASSERT_EQ(frame_->cdsData.ChangeCount(), 0) << "the row is still in edit";
    const bool sheet = std::string(c.output) == "spreadsheet";
    // A fresh file name each case, so a file left by an earlier case cannot satisfy a check.
    const std::string target = Path("edit" + std::to_string(++file) + ".xlsx");
    if (sheet) settings_.Dialogs().QueueFile(target);
    QAction* button = sheet ? frame_->btnExcel : frame_->btnCopy;
    // Presses the tool button as a user does, so the edit is still open when the output starts.
    QTest::mouseClick(frame_->tolLeft->widgetForAction(button), Qt::LeftButton);
    EXPECT_EQ(stored(), c.stored);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    if (!c.written) {
      // A refusal shows the table's error and changes neither the file nor the clipboard.
      EXPECT_NE(messages[0].find("JYP5013E"), std::string::npos) << messages[0];
      EXPECT_FALSE(Exists(target));
      EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
      EXPECT_EQ(frame_->cdsData.ChangeCount(), 0) << "the refused value is not kept either";
    } else if (sheet) {
      EXPECT_EQ(messages[0], kDone);
      EXPECT_EQ(Python("print([c.value for c in openpyxl.load_workbook(p).active['B']])", target),
                "['V', '" + c.stored + "']");
    } else {
      EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1\t" + c.stored + "\r\n");
    }
  }
}

// The hours daylight-saving changes skip, each read under its zone through
// the stand-in and through SQLite's ODBC driver into the grid's data set:
// the data set shows the date-time and the spreadsheet output holds it as a
// date-time cell.
TEST_F(XlsFrame, ATimestampInASkippedHourIsADateTimeInEveryZoneThroughEitherDriver) {
  struct Case {
    const char* zone;
    const char* stamp;
    const char* read;  // as openpyxl reads the cell
  } cases[] = {
      {"Europe/Berlin", "2021-03-28 02:30:00", "datetime.datetime(2021, 3, 28, 2, 30)"},
      {"America/New_York", "2024-03-10 02:30:00", "datetime.datetime(2024, 3, 10, 2, 30)"},
  };
  TovSQLConnection lite;
  lite.UserName = "scott";
  lite.Password = "tiger";
  lite.DataSource = "LITE";
  lite.Connect();
  // Both connections get the same table and the same two stamps; each query below picks one stamp
  // by value.
  const std::pair<TovSQLConnection*, std::string> tables[] = {{&connection_, "S.STAMPS"}, {&lite, "STAMPS"}};
  for (const auto& [db, table] : tables) {
    testing_grids::RunFixture(*db, "CREATE TABLE " + table + " (TS TIMESTAMP)");
    for (const Case& c : cases) testing_grids::RunFixture(*db, "INSERT INTO " + table + " VALUES ('" + c.stamp + "')");
  }
  // TZ is restored after the loop, or unset if it was unset before.
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    // tzset makes the C library take the new TZ before the reads.
    tzset();
    for (const auto& [db, table] : tables) {
      TovSQLQuery query(db);
      query.SetSQL("SELECT TS FROM " + table + " WHERE TS = '" + c.stamp + "'");
      TovClientDataSet data;
      data.Open(query, nullptr);
      ASSERT_EQ(data.RecordCount(), 1) << c.zone << " " << table;
      // The text must equal the stamp as inserted, not one moved past the skipped hour.
      EXPECT_EQ(data.FieldText(0), c.stamp) << c.zone << " " << table;
      TXlsOutput output;
      // Zone names contain '/', replaced so each file stays in the test folder and no two cases
      // share a name.
      output.Target = Path(table + "-" + QString(c.zone).replace('/', '-').toStdString() + ".xlsx");
      output.Title = kPasteTitleNone;
      data.First();
      // Records are read from the first row; the callbacks given here and to XlsFields ignore
      // their argument.
      TDataSetRecords records(data, TOutputValues::Spreadsheet, [](int) {});
      WriteXlsOutput(output, XlsFields(data, [](int) { return std::string(); }, output.Title), records);
      // openpyxl reads a datetime, so the cell was written as a date-time and not as text.
      EXPECT_EQ(Python("print(repr(openpyxl.load_workbook(p).active['A1'].value))", output.Target), c.read)
          << c.zone << " " << table;
    }
  }
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// A result written into forms that other programs made or saved shows, in
// those programs, the form's formulas over the written figures, its picture
// and its comment: names in column B, numbers in column D from row 3.
TEST_F(XlsFrame, AResultIntoAFormShowsTheFormsFiguresPictureAndCommentInBothPrograms) {
  using testing_workbook::FormShape;
  using testing_workbook::kReportCoverSheet;
  using testing_workbook::kReportFormSheet;
  // Column index 1 is B, where the form expects the names.
  constexpr int kColumnB = 1;
  Open("SELECT C, V, ID FROM S.ALLTYPES WHERE ID IN (1, 2, 3) ORDER BY ID");
  const std::string programs = Path("programs");
  testing_workbook::MakeReportForm(FormShape::LibreOffice, Path("lo.xlsx"));
  testing_workbook::MakeReportForm(FormShape::Gnumeric, Path("gn.xlsx"));
  std::vector<std::string> forms{Path("lo.xlsx"), Path("gn.xlsx")};
  // Adds copies of the first form as the programs saved it.
  for (const std::string& saved : testing_workbook::SavedByPrograms(Path("lo.xlsx"), programs)) forms.push_back(saved);
  std::vector<std::string> outputs;
  for (const std::string& form : forms) {
    // Each result is named after its form, so results do not overwrite each other.
    outputs.push_back(Path("result-" + QFileInfo(QString::fromStdString(form)).fileName().toStdString()));
    Output([&](TfrmXlsSQL& dialog) {
      dialog.txtSaveFile->setText(QString::fromStdString(outputs.back()));
      dialog.txtFormFile->setText(QString::fromStdString(form));
      dialog.txtSheet->setText(kReportFormSheet);
      dialog.txtRow->setText(QString::number(testing_workbook::kReportBodyTop));
      dialog.cmbColumn->setCurrentIndex(kColumnB);
      dialog.rdoExcelTitle->button(kPasteTitleNone)->setChecked(true);
    });
  }
  // One done message per form.
  EXPECT_EQ(Messages(), std::vector<std::string>(forms.size(), kDone));
  // Texts that spell the format's escapes, or meet one, read back as
  // written; read in the same run. Gnumeric takes escapes literally, so
  // LibreOffice judges these.
  const std::vector<std::string> texts{"_x0041_", "_x0041\x01", "a_x0041\x01_x0042_", "_x005F_"};
  const std::string escapes = Path("escapes.xlsx");
  {
    auto book = TovWorkbook::Add();
    for (size_t i = 0; i < texts.size(); ++i)
      book->ActiveSheet().SetValue(static_cast<int>(i) + 1, 1, TCellValue::OfText(texts[i]));
    book->SaveAs(escapes);
  }
  std::vector<std::string> files = outputs;
  files.push_back(escapes);
  // The expected facts list both sheets and report nothing under orphans, untyped or dangling.
  const auto facts = testing_workbook::PackageFacts(outputs);
  const auto views = testing_workbook::ReadWithPrograms(files, programs);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(views.at(escapes).LibreOffice.Cell("Sheet1", static_cast<int>(i) + 1, 1), texts[i]);
  for (const std::string& out : outputs) {
    EXPECT_EQ(facts.at(out), std::string(kReportCoverSheet) + ":\n" + kReportFormSheet +
                                 ":PC\norphans: []\nuntyped: []\ndangling: []");
    for (const auto* shown : {&views.at(out).LibreOffice, &views.at(out).Gnumeric}) {
      EXPECT_EQ(shown->Cell(kReportFormSheet, testing_workbook::kReportBodyTop + 2, testing_workbook::kFormTotalColumn), "3")
          << out;
      // Neither program reports an error while reading the output.
      EXPECT_EQ(shown->Errors(), std::vector<std::string>{}) << out << "\n" << shown->Said;
    }
  }

  for (const std::string& out : outputs) {
    for (const auto* shown : {&views.at(out).LibreOffice, &views.at(out).Gnumeric}) {
      const auto form = [&](int column) { return shown->Cell(kReportFormSheet, testing_workbook::kReportTotalRow, column); };
      // A total of 6 is the sum of the IDs 1, 2 and 3, which the third selected field writes into
      // column D; 60 is ten times it.
      EXPECT_EQ(form(testing_workbook::kFormTotalColumn), "6") << out;
      EXPECT_EQ(form(testing_workbook::kFormTimesTenColumn), "60") << out;
      const auto cover = [&](int row) { return shown->Cell(kReportCoverSheet, row, 2); };
      EXPECT_EQ((std::vector<std::string>{cover(testing_workbook::kCoverCountRow), cover(testing_workbook::kCoverTotalRow),
                                          cover(testing_workbook::kCoverNamedSumRow)}),
                (std::vector<std::string>{"2", "6", "6"}))
          << out;
    }
  }
}

// ---- the dialog's checks ----

class XlsDialog : public XlsFrame {
 protected:
  // Presses OK; true when the dialog closed with OK.
  bool Ok(TfrmXlsSQL& dialog) {
    // Calls the click handler directly, so the checks run without the dialog being shown.
    dialog.btnOkClick();
    return dialog.result() == QDialog::Accepted;
  }
};

TEST_F(XlsDialog, TheStartRowMustLieBetween1And65536) {
  struct Case {
    const char* row;
    bool accepted;
  } cases[] = {{"0", false}, {"65537", false}, {"", false}, {"1", true}, {"65536", true}};
  for (const Case& c : cases) {
    TfrmXlsSQL dialog(nullptr);
    dialog.txtSaveFile->setText(QString::fromStdString(Path("new.xlsx")));
    dialog.txtRow->setText(c.row);
    // Counting the messages before OK separates this case's message from earlier ones.
    const size_t before = Messages().size();
    EXPECT_EQ(Ok(dialog), c.accepted) << c.row;
    const std::string message = c.accepted ? "" : "行は 1 ～ 65536 の範囲で指定して下さい。";
    EXPECT_EQ(Messages().size() > before ? Messages().back() : "", message) << c.row;
  }
  // The last accepted row, 65536, is stored zero-based as 65535.
  EXPECT_EQ(AppOption.ExcelTop, 65535);
}

TEST_F(XlsDialog, AMissingFormWorkbookIsNamed) {
  TfrmXlsSQL dialog(nullptr);
  dialog.txtSaveFile->setText(QString::fromStdString(Path("new.xlsx")));
  dialog.txtFormFile->setText(QString::fromStdString(Path("form.xlsx")));
  EXPECT_FALSE(Ok(dialog));
  EXPECT_EQ(Messages(), std::vector<std::string>{Path("form.xlsx") + " が存在しません。"});
}

TEST_F(XlsDialog, AnExistingTargetIsReplacedOnlyOnYes) {
  const std::string target = Path("exists.xlsx");
  // An empty file at the target makes the dialog ask before replacing it.
  QFile file(QString::fromStdString(target));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  AppOption.ExcelSheet = "before";
  TfrmXlsSQL dialog(nullptr);
  dialog.txtSaveFile->setText(QString::fromStdString(target));
  dialog.txtSheet->setText("after");
  settings_.Dialogs().QueueMessage(IDNO);
  // On No the dialog stays open and the sheet name keeps its old value; the option changes only
  // once OK succeeds.
  EXPECT_FALSE(Ok(dialog));
  EXPECT_EQ(AppOption.ExcelSheet, "before");
  settings_.Dialogs().QueueMessage(IDYES);
  EXPECT_TRUE(Ok(dialog));
  EXPECT_EQ(AppOption.ExcelSheet, "after");
  // The first recorded message is the question asked on the No attempt.
  const platform::MessageRequest& question = settings_.Dialogs().messages.front();
  EXPECT_EQ(question.text, target + " はすでに存在します。\r\n上書きしますか？");
  EXPECT_EQ(question.flags, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
}

TEST_F(XlsDialog, ControlsComeFromTheSettingsAndChosenNamesGetTheExtension) {
  AppOption.ExcelSheet = "S";
  AppOption.ExcelMode = kExcelHorizontal;
  AppOption.ExcelTitle = kPasteTitleNone;
  AppOption.ExcelRefresh = true;
  AppOption.ExcelTop = 9;
  AppOption.ExcelLeft = 255;
  TfrmXlsSQL dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "EXCEL出力(SQL結果)");
  EXPECT_EQ(dialog.txtSheet->text().toStdString(), "S");
  EXPECT_EQ(dialog.rdoExcel->checkedId(), kExcelHorizontal);
  EXPECT_EQ(dialog.rdoExcelTitle->checkedId(), kPasteTitleNone);
  EXPECT_TRUE(dialog.chkRefresh->isChecked());
  EXPECT_EQ(dialog.txtRow->text().toStdString(), "10");
  EXPECT_EQ(dialog.cmbColumn->count(), kXlsStartColumns);
  EXPECT_EQ(dialog.cmbColumn->currentText().toStdString(), "IV");

  // Names without .xlsx or .xls get .XLSX appended, "d.txt" included; .xlsx and .xls names are
  // kept as chosen.
  struct Case {
    const char* chosen;
    const char* name;
  } cases[] = {{"a", "a.XLSX"}, {"b.xlsx", "b.xlsx"}, {"c.xls", "c.xls"}, {"d.txt", "d.txt.XLSX"}};
  for (const Case& c : cases) {
    // A text ending in a slash makes the save dialog open in that folder.
    dialog.txtSaveFile->setText(QString::fromStdString(Path("dir") + "/"));
    settings_.Dialogs().QueueFile(Path(c.chosen));
    dialog.btnSaveFileClick();
    EXPECT_EQ(settings_.Dialogs().files.back().fileName, Path("dir"));
    EXPECT_EQ(dialog.txtSaveFile->text().toStdString(), Path(c.name));
  }
  settings_.Dialogs().QueueFile(Path("form.xlsx"));
  dialog.btnFormFileClick();
  // The form file is chosen with an open dialog, unlike the save target.
  EXPECT_EQ(settings_.Dialogs().files.back().kind, platform::FileDialogKind::Open);
  EXPECT_EQ(dialog.txtFormFile->text().toStdString(), Path("form.xlsx"));
}

}  // namespace
