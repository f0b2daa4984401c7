/*
 * Exercises TovWorkbook end to end. Each test opens a form or starts a new book, changes sheets,
 * cells or ranges through TovWorksheet, saves with SaveAs, and reads the written package back with
 * openpyxl and zipfile scripts run by the fixture's Python helper, comparing their printed lines
 * with the expected text. Failures surface as EWorkbookError, whose user-facing message is checked
 * word for word. Tests that change process-wide state (TZ, umask, ShortDateFormat, a file size
 * limit) restore it before they return, so later tests see the state they started with.
 */
#include "ui/core/ovworkbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/core/zarur.h"
#include "tests/common/cpu_clock.h"
#include "tests/ui/core/workbook_fixture.h"

namespace {
// An empty subclass that only names the suite; Path, Python, MakeForm, MakeShapedForm and dir_ all
// come from WorkbookFixture.
class Workbook : public testing_workbook::WorkbookFixture {};
using testing_workbook::FormShape;

TEST_F(Workbook, ASheetCopiedBeforeAnotherKeepsFormatsMergedCellsAndWidths) {
  auto book = TovWorkbook::Open(MakeForm());
  ASSERT_EQ(book->SheetCount(), 2);
  // The copy is inserted at index 1, before Other, giving Form, Copy, Other; the expected active
  // title shows the copy also becomes the active sheet.
  TovWorksheet copy = book->CopySheet(0, 1);
  EXPECT_EQ(copy.Name(), "Form (2)");
  copy.SetName("Copy");
  copy.SetText(2, 1, "added");
  // The print area is checked both ways: the copy gets its own defined name under its new name,
  // Copy!$A$1:$E$10, and Form's A2 stays None because SetText wrote only to the copy.
  book->SaveAs(Path("out.xlsx"));
  EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
ws = wb["Copy"]
print(wb.sheetnames, wb.active.title)
print(ws["A1"].value, ws["A1"].font.b, ws["A1"].font.sz, ws["A1"].fill.fgColor.rgb, ws["A3"].fill.fgColor.rgb)
print(sorted(str(r) for r in ws.merged_cells.ranges), ws.column_dimensions["B"].width, ws["D3"].value, ws["A2"].value)
book = zipfile.ZipFile(p).read("xl/workbook.xml").decode()
print(ws.print_area, wb["Form"].print_area, wb["Form"]["A2"].value, "Copy!$A$1:$E$10" in book)
)",
                   Path("out.xlsx")),
            "['Form', 'Copy', 'Other'] Copy\n"
            "見出し True 14.0 00FFFF00 0000FF00\n"
            "['A1:C1', 'B3:C4'] 30.0 7 added\n"
            "['$A$1:$E$10'] ['$A$1:$E$10'] None True");
}

TEST_F(Workbook, ARangeCopiesWithItsFormatsAndMergedCells) {
  auto book = TovWorkbook::Open(MakeForm());
  TovWorksheet sheet = book->Sheet(0);
  // The report's block: rows 3 to 4 repeated below.
  for (int block = 1; block <= 2; ++block) sheet.CopyRange({3, 1, 4, 5}, 3 + 2 * block, 1);
  // FindSheet matches "other" to the sheet named Other. A single cell copied to another sheet
  // takes its fill, and that sheet's A1 is left as it was.
  sheet.CopyRange({3, 1, 3, 1}, 1, 8, &*book->FindSheet("other"));
  book->SaveAs(Path("out.xlsx"));
  EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
ws = wb["Form"]
print(ws["A5"].value, ws["A5"].fill.fgColor.rgb, ws["D7"].value, ws["A9"].value)
print(sorted(str(r) for r in ws.merged_cells.ranges))
print(wb["Other"]["H1"].value, wb["Other"]["H1"].fill.fgColor.rgb, wb["Other"]["A1"].value)
)",
                   Path("out.xlsx")),
            "block 0000FF00 7 None\n"
            "['A1:C1', 'B3:C4', 'B5:C6', 'B7:C8']\n"
            "block 0000FF00 keep me");
}

// The report's body block copied down within its sheet: a merge that runs
// from the block down beside the body grows over the copies (its other
// cells left empty), merges inside the block and notes copy with their
// cells; a merge the copy would cut sideways refuses it, naming the merge,
// before anything changes.
TEST_F(Workbook, ABodyCopyGrowsMergesDownTheBodyAndTakesItsNotes) {
  const std::string form = Path("notes.xlsx");
  Python(R"(
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Form"
ws["A3"] = "block"
ws["A3"].comment = Comment("記入例", "作成者")
ws["M3"] = "備考"
ws.merge_cells("M3:M5")
ws.merge_cells("B3:C3")
cut = wb.create_sheet("Cut")
cut["A3"] = "block"
cut.merge_cells("M3:N6")
wb.save(p)
)",
         form);
  auto book = TovWorkbook::Open(form);
  TovWorksheet sheet = *book->FindSheet("Form");
  // Column M, the block's right edge. On Form the merge M3:M5 lies in that column; on Cut the
  // merge M3:N6 reaches one column further.
  constexpr int kBlockRight = 13;
  // Row 3 is copied onto each of rows 4 to 9 in turn. M3:M5 grows to M3:M9 with its lower cells
  // empty, B3:C3 is repeated on every row, and the note on A3 is copied to A4 through A9, seven
  // notes in all.
  for (int row = 4; row <= 9; ++row) sheet.CopyRange({3, 1, 3, kBlockRight}, row, 1);
  TovWorksheet cut = *book->FindSheet("Cut");
  try {
    cut.CopyRange({3, 1, 3, kBlockRight}, 4, 1);
    ADD_FAILURE() << "a cut merge was copied";
  } catch (const EWorkbookError& e) {
    EXPECT_NE(std::string(e.what()).find("M3:N6"), std::string::npos) << e.what();
  }
  // The refusal comes before any write, so A4 on Cut is still empty in memory and, checked again
  // below, in the saved file.
  EXPECT_EQ(cut.Value(4, 1), TCellValue{});
  book->SaveAs(Path("out.xlsx"));
  EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
ws = wb["Form"]
print(sorted(str(r) for r in ws.merged_cells.ranges), [ws.cell(r, 13).value for r in range(3, 11)])
print([c.coordinate for row in ws.iter_rows() for c in row if c.comment and c.comment.text == "記入例"], ws["A9"].value)
z = zipfile.ZipFile(p)
print(sum(z.read(n).decode().count('ObjectType="Note"') for n in z.namelist() if n.endswith(".vml")))
print(sorted(str(r) for r in wb["Cut"].merged_cells.ranges), wb["Cut"]["A4"].value)
)",
                   Path("out.xlsx")),
            "['B3:C3', 'B4:C4', 'B5:C5', 'B6:C6', 'B7:C7', 'B8:C8', 'B9:C9', 'M3:M9'] "
            "['備考', None, None, None, None, None, None, None]\n"
            "['A3', 'A4', 'A5', 'A6', 'A7', 'A8', 'A9'] block\n"
            "7\n"
            "['M3:N6'] None");
}

// A date-time without a zone is the wall-clock time it says in every time
// zone, the hour a daylight-saving change skips too; whole numbers are
// written with all their digits.
TEST_F(Workbook, DateTimesTakeNoZoneAndWholeNumbersKeepTheirDigits) {
  // A fraction of a day: 2.5 / 24 = 0.1041666…, the 02:30 each case expects on top of the whole
  // days of its date.
  constexpr double kHalfPastTwo = 2.5 / 24;
  struct Case {
    const char* zone;  // none: TZ unset
    const char* text;
    double serial;
  } cases[] = {
      {"Europe/Berlin", "2021-03-28 02:30:00", 44283 + kHalfPastTwo},
      {"America/New_York", "2024-03-10 02:30:00", 45361 + kHalfPastTwo},
      {nullptr, "2021-03-28 02:30:00", 44283 + kHalfPastTwo},
      {"UTC", "2024-03-10 02:30", 45361 + kHalfPastTwo},
      {"America/New_York", "2024-03-10 02:30:00.500", 45361 + kHalfPastTwo + 0.5 / 86400},
  };
  const char* saved = std::getenv("TZ");
  // The value is copied into a string because the pointer getenv returned may be invalidated by
  // the setenv calls in the loop.
  const std::string savedZone = saved ? saved : "";
  for (const Case& c : cases) {
    if (c.zone)
      setenv("TZ", c.zone, 1);
    else
      unsetenv("TZ");
    // tzset makes the C library read the new TZ before the next conversion; without it the
    // previous zone could still apply.
    tzset();
    const TCellValue typed = TypedValue(c.text, false);
    EXPECT_EQ(typed.Kind, TCellValue::TKind::DateTime) << c.zone << " " << c.text;
    // The last case adds half a second as 0.5 / 86400 ≈ 5.787e-6 days, well above the 1e-9
    // tolerance, so the fraction of a second is checked too.
    EXPECT_NEAR(typed.Number, c.serial, 1e-9) << c.zone << " " << c.text;
  }
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  auto book = TovWorkbook::Add();
  TovWorksheet sheet = book->ActiveSheet();
  // The expected text below shows 123456789012345 written with all fifteen digits, while 1e15 and
  // 1.5e-7 are written in exponent form as 1e+15 and 1.5e-07.
  const double numbers[] = {100000, -2500000, 123456789012345, 1e15, 0.1, 1.5e-7};
  for (size_t i = 0; i < std::size(numbers); ++i) sheet.SetValue(static_cast<int>(i) + 1, 1, TCellValue::OfNumber(numbers[i]));
  book->SaveAs(Path("numbers.xlsx"));
  EXPECT_EQ(Python(R"(
import re
print(re.findall("<v>([^<]*)</v>", zipfile.ZipFile(p).read("xl/worksheets/sheet1.xml").decode()))
)",
                   Path("numbers.xlsx")),
            "['100000', '-2500000', '123456789012345', '1e+15', '0.1', '1.5e-07']");
}

TEST_F(Workbook, TwoDimensionalArraysAndCellValues) {
  auto book = TovWorkbook::Add();
  TovWorksheet sheet = book->ActiveSheet();
  EXPECT_EQ(sheet.Name(), "Sheet1");
  const TCellValue none;
  // The rows are ragged: the first holds two values and the second three, so D2 reads back None.
  // The default TCellValue `none` leaves C3 empty.
  sheet.SetValues(2, 2, {{TCellValue::OfNumber(1), TCellValue::OfText("COL_A")},
                         {TCellValue::OfNumber(2.5), none, TCellValue::OfText("tab\tand\nbreak & <tag>")}});
  // Holds a control character and a literal "_x0041_". The saved file carries the control
  // character as the escape _x0001_, and the text's own leading underscore as _x005F_, so the
  // literal is not read back as "A".
  sheet.SetValue(1, 1, TCellValue::OfText("ctrl\x01_x0041_"));
  sheet.SetValue(1, 2, {TCellValue::TKind::Boolean, 1, {}});
  EXPECT_EQ(sheet.Value(3, 2), TCellValue::OfNumber(2.5));
  EXPECT_EQ(sheet.Value(1, 1), TCellValue::OfText("ctrl\x01_x0041_"));
  EXPECT_EQ(sheet.Value(3, 3), none);
  book->SaveAs(Path("new.xlsx"));
  EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
ws = wb.active
print(wb.sheetnames, [[c.value for c in row] for row in ws.iter_rows(min_row=2, max_row=3, min_col=2, max_col=4)])
print(repr(ws["A1"].value), ws["B1"].value)
)",
                   Path("new.xlsx")),
            "['Sheet1'] [[1, 'COL_A', None], [2.5, None, 'tab\\tand\\nbreak & <tag>']]\n"
            // openpyxl shows the format's escapes as they are written.
            "'ctrl_x0001__x005F_x0041_' True");
  // Reopening shows the escapes turned back into the original characters, so the text round-trips.
  auto again = TovWorkbook::Open(Path("new.xlsx"));
  EXPECT_EQ(again->Sheet(0).Value(1, 1), TCellValue::OfText("ctrl\x01_x0041_"));
  EXPECT_EQ(again->Sheet(0).Value(2, 3), TCellValue::OfText("COL_A"));
}

TEST_F(Workbook, SheetsAreAddedBeforeTheActiveOneAndDeleted) {
  auto book = TovWorkbook::Open(MakeForm());
  book->Sheet(1).Activate();
  // With Other active, the new sheet goes in before it at index 1, and the index check shows it
  // becomes the active sheet.
  TovWorksheet added = book->AddSheet();
  EXPECT_EQ(added.Name(), "Sheet1");
  EXPECT_EQ(book->ActiveSheetIndex(), 1);
  // Deleting Form also drops its print-area defined name, so defined names come out empty; the
  // remaining sheets keep the part names sheet2.xml and sheet3.xml rather than being renumbered.
  book->DeleteSheet(0);
  EXPECT_EQ(book->ActiveSheet().Name(), "Sheet1");
  book->SaveAs(Path("out.xlsx"));
  EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
print(wb.sheetnames, wb.active.title, wb["Other"]["A1"].value, list(wb.defined_names.definedName))
print(sorted(n for n in zipfile.ZipFile(p).namelist() if "worksheets/" in n))
)",
                   Path("out.xlsx")),
            "['Sheet1', 'Other'] Sheet1 keep me []\n"
            "['xl/worksheets/sheet2.xml', 'xl/worksheets/sheet3.xml']");
  // An index past the end is refused rather than ignored.
  EXPECT_THROW(book->DeleteSheet(5), EWorkbookError);
  book->DeleteSheet(0);
  try {
    book->DeleteSheet(0);
    ADD_FAILURE() << "the last sheet was deleted";
  } catch (const EWorkbookError& e) {
    EXPECT_STREQ(e.what(), "ブックには少なくとも1枚のシートが必要です。");
  }
}

TEST_F(Workbook, PastedTextIsTypedAsInputUnlessItsColumnOrRowIsText) {
  const std::string saved = ShortDateFormat;
  // A process-wide setting, restored right after the paste; its "MM" month appears in the cells as
  // "mm".
  ShortDateFormat = "yyyy/MM/dd";
  auto book = TovWorkbook::Add();
  TovWorksheet sheet = book->ActiveSheet();
  // Column H and row 4 take kTextNumberFormat, read back below as "@", so pasted text there stays
  // text however it looks.
  sheet.SetColumnNumberFormat(8, kTextNumberFormat);
  sheet.SetRowNumberFormat(4, kTextNumberFormat);
  sheet.SetColumnWidth(2, 20);
  // Rows end in CRLF and cells are split on tabs. The quoted field "a\tb""c" becomes a<tab>b"c
  // with its doubled quote undone, and the empty third line leaves row 3 empty.
  sheet.PasteText(1, 1,
                  "12\t-0.5\t007\t123456789012345678\t2024-01-31\t2024/02/29 13:45:10\tabc\t123\r\n"
                  "1e3\t0\t\"a\tb\"\"c\"\t1234567890.12345\t1899-12-31\t2024-13-01\t\t0012\r\n"
                  "\r\n"
                  "45\t2024-01-31\r\n");
  ShortDateFormat = saved;
  EXPECT_EQ(sheet.NumberFormat(1, 8), "@");
  EXPECT_EQ(sheet.NumberFormat(1, 5), "yyyy/mm/dd");
  EXPECT_DOUBLE_EQ(sheet.ColumnWidth(2), 20);
  book->SaveAs(Path("paste.xlsx"));
  EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p).active
for row in ws.iter_rows(min_row=1, max_row=4, max_col=8):
    print([c.value if c.value is None or isinstance(c.value, (str, datetime.datetime)) else repr(c.value) for c in row])
print(ws["E1"].number_format, ws["F1"].number_format, ws["H1"].number_format, ws["A4"].number_format)
print(ws.column_dimensions["B"].width, ws.column_dimensions["H"].width > 8)
)",
                   Path("paste.xlsx")),
            "['12', '-0.5', '007', '123456789012345678', datetime.datetime(2024, 1, 31, 0, 0), "
            "datetime.datetime(2024, 2, 29, 13, 45, 10), 'abc', '123']\n"
            "['1000', '0', 'a\\tb\"c', '1234567890.12345', '1899-12-31', '2024-13-01', None, '0012']\n"
            "[None, None, None, None, None, None, None, None]\n"
            "['45', '2024-01-31', None, None, None, None, None, None]\n"
            "yyyy/mm/dd yyyy/mm/dd hh:mm:ss @ @\n"
            "20.7109375 True");
}

TEST_F(Workbook, AKeptFormWorkbookKeepsItsStylesOtherSheetsAndUntouchedParts) {
  const std::string form = MakeForm();
  auto book = TovWorkbook::Open(form);
  // The lookup finds the sheet named Form from "FORM".
  TovWorksheet sheet = *book->FindSheet("FORM");
  sheet.SetText(2, 1, "2024-01-31");
  sheet.Select(1, 1);
  book->SaveAs(Path("out.xlsx"));
  const std::string compare = R"(
a, b = zipfile.ZipFile(p), zipfile.ZipFile(p.replace("out.xlsx", "form.xlsx"))
print([n for n in b.namelist() if n not in a.namelist()])
print(sorted(n for n in b.namelist() if n in a.namelist() and a.read(n) != b.read(n)))
wb = openpyxl.load_workbook(p)
ws = wb["Form"]
print(ws["A1"].font.b, ws["A1"].fill.fgColor.rgb, ws["A2"].value, wb["Other"]["B2"].value, ws.column_dimensions["B"].width)
)";
  // No part of the form is missing from the output, and only styles.xml and the edited sheet's
  // part differ; every other part is written back byte for byte.
  EXPECT_EQ(Python(compare, Path("out.xlsx")),
            "[]\n"
            "['xl/styles.xml', 'xl/worksheets/sheet1.xml']\n"
            "True 00FFFF00 2024-01-31 00:00:00 12.5 30.0");
}

TEST_F(Workbook, AFailedSaveKeepsTheOldTarget) {
  const std::string target = Path("target.xlsx");
  auto small = TovWorkbook::Add();
  small->ActiveSheet().SetText(1, 1, "old");
  // The small file saved here is the target whose bytes must survive the failing save below.
  small->SaveAs(target);
  QFile file(QString::fromStdString(target));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();

  // A workbook larger than the files this process may write.
  auto big = TovWorkbook::Add();
  for (int row = 1; row <= 3000; ++row) {
    // Each row gets its own long text, so the package grows well past the limit set below.
    big->ActiveSheet().SetValue(row, 1, TCellValue::OfText(std::to_string(row * 7919L * 104729L) + "x" +
                                                           std::to_string(row * 31337L)));
  }
  {
    // The limit is four times the small file, below the size the big workbook needs, so the write
    // fails partway through; the limit is lifted when the block ends.
    testing_workbook::ScopedFileSizeLimit limit(static_cast<size_t>(before.size()) * 4);
    EXPECT_THROW(big->SaveAs(target), EWorkbookError);
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  // Hidden files are listed too, so no temporary file may be left beside the unchanged target.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.xlsx"});
}

// A new workbook is a document like any other: it takes the umask; the
// folders made for it are the user's alone; a replaced file of the user's
// own keeps its permissions.
TEST_F(Workbook, NewFilesTakeTheUmaskFoldersAreTheUsersAloneAndAReplacedFileKeepsItsMode) {
  constexpr mode_t kKeptMode = 0640;
  constexpr mode_t kPermissionBits = 0777;
  const auto modeOf = [](const std::string& name) {
    struct stat info {};
    // When stat fails this returns 01000, one above every permission value, so a missing file
    // never matches an expected mode.
    return ::stat(name.c_str(), &info) == 0 ? info.st_mode & kPermissionBits : kPermissionBits + 1;
  };
  const struct {
    mode_t umask, file;
  } cases[] = {{0, 0666}, {022, 0644}, {077, 0600}};
  for (const auto& c : cases) {
    const mode_t saved = ::umask(c.umask);
    const std::string folder = "made" + std::to_string(c.umask);
    // Two levels of folders below the new one that do not exist yet, so SaveAs has to create the
    // whole chain.
    const std::string path = Path(folder + "/for/it/new.xlsx");
    TovWorkbook::Add()->SaveAs(path);
    EXPECT_EQ(modeOf(path), c.file) << c.umask;
    // Folders made for the file are 0700 whatever the umask, unlike the file itself.
    EXPECT_EQ(modeOf(Path(folder)), 0700u);
    EXPECT_EQ(modeOf(Path(folder + "/for/it")), 0700u);
    ASSERT_EQ(::chmod(path.c_str(), kKeptMode), 0);
    TovWorkbook::Add()->SaveAs(path);
    EXPECT_EQ(modeOf(path), kKeptMode);
    // Another account's file open to all passes nothing of its mode on.
    constexpr uid_t kOtherAccount = 65534;
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // chown succeeds only with the privilege to give files away; otherwise this case is skipped.
    // When it runs, the replacement takes the umask's mode, not the 0666 of the other account's
    // file.
    if (::chown(path.c_str(), kOtherAccount, kOtherAccount) == 0) {
      TovWorkbook::Add()->SaveAs(path);
      EXPECT_EQ(modeOf(path), c.file) << c.umask;
    }
    ::umask(saved);
  }
}

TEST_F(Workbook, XlsFilesAndForbiddenSheetNamesAreRefused) {
  const std::string refused =
      "old.xls はExcel 97-2003形式(.xls)のため読み書きできません。.xlsx形式のファイルを指定して下さい。";
  // Fails the test when the step does not throw, and compares the message exactly when it does.
  auto expectError = [](auto step, const std::string& message) {
    try {
      step();
      ADD_FAILURE() << "no error, expected " << message;
    } catch (const EWorkbookError& e) {
      EXPECT_EQ(e.what(), message);
    }
  };
  auto book = TovWorkbook::Add(2);
  expectError([&] { TovWorkbook::Open(Path("old.xls")); }, refused);
  // Saving under an .xls name is refused before anything is written, as the next check shows.
  expectError([&] { book->SaveAs(Path("old.xls")); }, refused);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("old.xls"))));
  // A compound file under a new name is an old workbook all the same.
  QFile compound(QString::fromStdString(Path("renamed.xlsx")));
  ASSERT_TRUE(compound.open(QIODevice::WriteOnly));
  // These eight bytes are all the file holds; the expected message shows the refusal is based on
  // the content, whatever the name.
  compound.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  compound.close();
  expectError([&] { TovWorkbook::Open(Path("renamed.xlsx")); },
              "renamed.xlsx はExcel 97-2003形式(.xls)のため読み書きできません。.xlsx形式のファイルを指定して下さい。");
  QFile text(QString::fromStdString(Path("text.xlsx")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a package");
  text.close();
  expectError([&] { TovWorkbook::Open(Path("text.xlsx")); }, "text.xlsx はExcelブック(.xlsx)として読めません。");
  // Unlike the other messages, which name only the file, this one gives the full path.
  expectError([&] { TovWorkbook::Open(Path("missing.xlsx")); }, Path("missing.xlsx") + " が存在しません。");

  // Each name is refused, from the empty name through forbidden characters, brackets and quotes at
  // both ends, to "History" and a name 32 characters long.
  for (const char* name : {"", "a:b", "a/b", "a\\b", "a?b", "a*b", "[x]", "'quoted'", "History",
                           "12345678901234567890123456789012"}) {
    expectError([&] { book->Sheet(0).SetName(name); }, std::string("\"") + name + "\" はシート名に使用できません。");
  }
  // Refused as a name already in use in this two-sheet book, though the letter case differs.
  expectError([&] { book->Sheet(0).SetName("sheet2"); }, "シート名 \"sheet2\" はすでに使われています。");
  // Full-width parentheses and CJK characters are accepted.
  book->Sheet(0).SetName("売上（2024年）");
  EXPECT_EQ(book->Sheet(0).Name(), "売上（2024年）");
  EXPECT_STREQ(kExcelExt, ".XLSX");
}

// Every text a record can hold makes a workbook a spreadsheet program opens:
// characters XML cannot hold go in as the format's escapes, bytes that are
// no UTF-8 as the replacement character.
TEST_F(Workbook, TextsXmlCannotHoldAreEscapedAndSheetNamesWithThemRefused) {
  struct Case {
    std::string text, readBack, openpyxl;
  } cases[] = {
      {"a\uFFFEb", "a\uFFFEb", "a_xFFFE_b"},
      {"\uFFFF", "\uFFFF", "_xFFFF_"},
      {"bad\xFF\xFE" "byte", "bad\uFFFD\uFFFDbyte", "bad\uFFFD\uFFFDbyte"},
      {"cut\xE6\xBC", "cut\uFFFD\uFFFD", "cut\uFFFD\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"},
      {"漢字\U0001F600\uFFFD", "漢字\U0001F600\uFFFD", "漢字\U0001F600\uFFFD"},
      // An escape the text itself spells, whole or closed by the escape of
      // the character after it, is kept from being read as one.
      {"_x0041_", "_x0041_", "_x005F_x0041_"},
      {"_x0041\x01", "_x0041\x01", "_x005F_x0041_x0001_"},
      {"a_x0041\x01_x0042_", "a_x0041\x01_x0042_", "a_x005F_x0041_x0001__x005F_x0042_"},
  };
  // Cases go one per row down column A, in the order they are listed.
  auto book = TovWorkbook::Add();
  TovWorksheet sheet = book->ActiveSheet();
  int row = 1;
  for (const Case& c : cases) sheet.SetValue(row++, 1, TCellValue::OfText(c.text));
  book->SaveAs(Path("chars.xlsx"));
  const std::string shown = Python("for r in openpyxl.load_workbook(p).active.iter_rows(): print(r[0].value)",
                                   Path("chars.xlsx"));
  std::string expected;
  // The expected output joins the cases' openpyxl forms with newlines, matching the script's one
  // print per row.
  for (const Case& c : cases) expected += (expected.empty() ? "" : "\n") + c.openpyxl;
  EXPECT_EQ(shown, expected);
  auto again = TovWorkbook::Open(Path("chars.xlsx"));
  row = 1;
  for (const Case& c : cases) EXPECT_EQ(again->Sheet(0).Value(row++, 1), TCellValue::OfText(c.readBack)) << c.text;

  // Characters that cell text can carry as escapes or replacements are refused outright in a sheet
  // name, and the message quotes the name as given.
  for (const char* name : {"a\uFFFF", "\uFFFE", "bad\xFF", "\xED\xA0\x80"}) {
    try {
      book->Sheet(0).SetName(name);
      ADD_FAILURE() << "accepted " << name;
    } catch (const EWorkbookError& e) {
      EXPECT_EQ(e.what(), std::string("\"") + name + "\" はシート名に使用できません。");
    }
  }
}

// What another spreadsheet program wrote stays: the form's own formats take
// the values written into them, text of white space alone comes back, and a
// sheet the run never changed is written back byte for byte.
TEST_F(Workbook, FormsOfOtherProgramsKeepFormatsWhiteSpaceAndUntouchedSheets) {
  for (const FormShape shape : {FormShape::LibreOffice, FormShape::Gnumeric}) {
    const std::string form = MakeShapedForm(shape, "shaped.xlsx");
    const std::string out = Path("shaped-out.xlsx");
    auto book = TovWorkbook::Open(form);
    TovWorksheet sheet = book->Sheet(0);
    sheet.Activate();
    // Text made only of white space reads back as it was written.
    EXPECT_EQ(sheet.Value(2, 2), TCellValue::OfText("\t"));
    EXPECT_EQ(sheet.Value(3, 1), TCellValue::OfText("  "));
    // Starts at A5 with two rows. A std::nullopt leaves C6 untouched. The column A dates take the
    // form's own date format, and "00123" and "1E50" stay text because column B is "@".
    sheet.SetTexts(5, 1, {{"2024-01-01", "00123", "2024-02-03"}, {"2024-12-31", "1E50", std::nullopt}});
    // A Date value given as a serial; the expected output reads it back as 2024-01-01 with column
    // A's format.
    sheet.SetValue(7, 1, {TCellValue::TKind::Date, 45292, {}});
    sheet.SetValue(7, 2, TCellValue::OfText(" "));
    sheet.Select(1, 1);
    book->SaveAs(out);
    EXPECT_EQ(Python("source = r'" + form + "'" + R"(
ws = openpyxl.load_workbook(p)["Form"]
for ref in ("A5", "B5", "C5", "A6", "B6", "A7"):
    print(ref, type(ws[ref].value).__name__, ws[ref].value, ws[ref].number_format)
print([ws[ref].value for ref in ("A2", "B2", "C2", "D2", "A3", "B3", "B7")])
form, written = zipfile.ZipFile(source), zipfile.ZipFile(p)
print([n for n in form.namelist() if form.read(n) == written.read(n)])
)",
                     out),
              "A5 datetime 2024-01-01 00:00:00 yyyy\"年\"m\"月\"d\"日\"\n"
              "B5 str 00123 @\n"
              "C5 datetime 2024-02-03 00:00:00 yyyy/mm/dd\n"
              "A6 datetime 2024-12-31 00:00:00 yyyy\"年\"m\"月\"d\"日\"\n"
              "B6 str 1E50 @\n"
              "A7 datetime 2024-01-01 00:00:00 yyyy\"年\"m\"月\"d\"日\"\n"
              "[' ', '\\t', '\\n', '\\u3000', '  ', '\\t', ' ']\n"
              "['[Content_Types].xml', '_rels/.rels', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels', "
              "'xl/sharedStrings.xml', 'xl/worksheets/sheet2.xml']")
        << (shape == FormShape::Gnumeric ? "Gnumeric" : "LibreOffice");
  }
}

// A part nesting far deeper than any workbook part is refused at once with
// the format message; the rest of the workbook reads and saves as it was.
TEST_F(Workbook, ADeeplyNestedPartIsRefusedQuicklyAndNothingElseIsLost) {
  const std::string form = MakeShapedForm(FormShape::LibreOffice, "deep.xlsx");
  Python(R"(
levels = 120000
src = zipfile.ZipFile(p)
parts = {n: src.read(n) for n in src.namelist()}
src.close()
deep = "<extLst>" + "<ext>" * levels + "</ext>" * levels + "</extLst></worksheet>"
parts["xl/worksheets/sheet1.xml"] = parts["xl/worksheets/sheet1.xml"].replace(b"</worksheet>", deep.encode())
with zipfile.ZipFile(p, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data)
)",
         form);
  const auto start = TProcessCpuClock::now();
  // Open itself succeeds; the refusal comes only when that sheet's cells are first read.
  auto book = TovWorkbook::Open(form);
  try {
    book->Sheet(0).Value(1, 1);
    ADD_FAILURE() << "the nested part was read";
  } catch (const EWorkbookError& e) {
    EXPECT_EQ(std::string(e.what()), "deep.xlsx はExcelブック(.xlsx)として読めません。");
  }
  // Measured in process CPU time, so a busy machine stretches the one-second limit less than wall
  // time would.
  EXPECT_LT(TProcessCpuClock::now() - start, std::chrono::seconds(1));
  // The other sheet still reads, takes an edit and saves, while the unread deep part is written
  // back byte for byte.
  TovWorksheet other = book->Sheet(1);
  EXPECT_EQ(other.Value(1, 1), TCellValue::OfText("見出し"));
  other.SetText(3, 1, "kept");
  book->SaveAs(Path("deep-out.xlsx"));
  EXPECT_EQ(Python("source = r'" + form + "'" + R"(
form, written = zipfile.ZipFile(source), zipfile.ZipFile(p)
print(form.read("xl/worksheets/sheet1.xml") == written.read("xl/worksheets/sheet1.xml"))
print(openpyxl.load_workbook(p, read_only=True)["Other"]["A3"].value)
)",
                   Path("deep-out.xlsx")),
            "True\nkept");
}

TEST(WorkbookNames, ColumnsAndCells) {
  struct Case {
    int column;
    const char* name;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {256, "IV"}, {16384, "XFD"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnName(c.column), c.name);
    EXPECT_EQ(ColumnIndex(c.name), c.column);
  }
  EXPECT_EQ(ColumnIndex("XFE"), 0);
  // Only upper-case letters are accepted; "a" gives 0, the same as a name out of range.
  EXPECT_EQ(ColumnIndex("a"), 0);
  // Arguments are row then column, so row 3, column 2 gives "B3".
  EXPECT_EQ(CellName(3, 2), "B3");
}
}  // namespace

namespace {
TEST_F(Workbook, APackageWithAPrefixedNamespaceAndNoStylesReadsAndSaves) {
  // The harness's seed: prefixes on every element, cells without positions,
  // an escaped CR, no styles part.
  auto book = TovWorkbook::Open(TEST_SOURCE_DIR "/../../fuzz/orv/corpus/xlsx_package/prefixed.xlsx");
  TovWorksheet sheet = book->Sheet(0);
  EXPECT_EQ(sheet.Name(), "P");
  // The seed's escaped CR comes back as a real CR; after saving, openpyxl shows it as the escape
  // a_x000D_b.
  EXPECT_EQ(sheet.Value(2, 2), TCellValue::OfText("a\rb"));
  EXPECT_EQ(sheet.Value(2, 3), (TCellValue{TCellValue::TKind::Boolean, 1, {}}));
  EXPECT_EQ(sheet.Value(3, 1), TCellValue::OfNumber(3.5));
  sheet.SetText(1, 1, "2024-01-31");
  // Inserted before the active sheet P, giving the order Sheet1, P in the output; P keeps its
  // merge A5:B6.
  book->AddSheet();
  book->SaveAs(Path("out.xlsx"));
  EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
ws = wb["P"]
print(wb.sheetnames, ws["A1"].value, ws["B2"].value, ws["A3"].value, sorted(str(r) for r in ws.merged_cells.ranges))
)",
                   Path("out.xlsx")),
            "['Sheet1', 'P'] 2024-01-31 00:00:00 a_x000D_b 3.5 ['A5:B6']");
}
}  // namespace
