/*
 * Checks the spreadsheet output of query results by writing workbooks from fake records and
 * reading them back with openpyxl through the fixture's Python helper, comparing cells, types,
 * formats and sheets. WriteResultSheet fills one given sheet and WriteXlsOutput writes a whole
 * target file, optionally from a form workbook; both return the number of records written.
 * XlsOutputRefusal and XlsExtentRefusal are checked on their own, each giving an empty string when
 * the output may go ahead.
 */
#include "ui/core/fxlssqlcore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "ui/core/ovworkbook.h"
#include "tests/ui/core/fake_records.h"
#include "tests/ui/core/workbook_fixture.h"

namespace {

using testing_records::FakeRecords;
using Rows = std::vector<std::vector<std::string>>;

// Every sheet of the workbook with its non-empty cells, row by row.
constexpr const char* kDumpCells = R"(
wb = openpyxl.load_workbook(p)
for ws in wb:
    cells = [f"{c.coordinate}={c.value}" for row in ws.iter_rows() for c in row if c.value is not None]
    print(ws.title + ": " + " ".join(cells))
)";

// Each field is a name, a width and whether it is text; the formats test shows the width 5 giving
// a column of 6, 300 held to 256, and the text flag giving the "@" format.
const std::vector<TXlsField> kTwoFields = {{"ID", 5, false}, {"NAME", 300, true}};

class XlsOutput : public testing_workbook::WorkbookFixture {
 protected:
  // The target is made a path in the fixture's folder; all other settings keep their defaults
  // unless a test sets them.
  TXlsOutput Output(const std::string& target, int mode = kExcelVertical) const {
    TXlsOutput output;
    output.Target = Path(target);
    output.Mode = mode;
    return output;
  }
  std::string ReadFile(const std::string& path) const {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }
};

// StartRow and StartColumn count from zero, so VComments at 2, 1 puts its titles at B3. Vertically
// each record is a row under the title row; horizontally each field is a row with its title in the
// first column.
TEST_F(XlsOutput, RecordsLandAfterTheTitlesFromTheStartCellInBothDirections) {
  struct Case {
    const char* sheet;
    int mode;
    int title;
    int s;
    int c;
  } cases[] = {
      {"VNames", kExcelVertical, kPasteTitleNames, 0, 0},
      {"VComments", kExcelVertical, kPasteTitleComments, 2, 1},
      {"VNone", kExcelVertical, kPasteTitleNone, 0, 0},
      {"HNames", kExcelHorizontal, kPasteTitleNames, 0, 0},
      {"HComments", kExcelHorizontal, kPasteTitleComments, 1, 2},
      {"HNone", kExcelHorizontal, kPasteTitleNone, 0, 0},
  };
  auto book = TovWorkbook::Add();
  for (const Case& c : cases) {
    // As the dump shows, each added sheet goes before the earlier ones, and the workbook's first
    // sheet stays empty and last.
    TovWorksheet sheet = book->AddSheet();
    sheet.SetName(c.sheet);
    TXlsOutput output = Output("layout.xlsx", c.mode);
    output.Title = c.title;
    output.StartRow = c.s;
    output.StartColumn = c.c;
    FakeRecords records(Rows{{"1", "x"}, {"2", "y"}});
    EXPECT_EQ(WriteResultSheet(sheet, output, kTwoFields, records), 2) << c.sheet;
    // Progress is reported after each record with the count so far.
    EXPECT_EQ(records.progress, (std::vector<int>{1, 2})) << c.sheet;
  }
  book->SaveAs(Path("layout.xlsx"));
  EXPECT_EQ(Python(kDumpCells, Path("layout.xlsx")),
            "HNone: A1=1 B1=2 A2=x B2=y\n"
            "HComments: C2=ID D2=1 E2=2 C3=NAME D3=x E3=y\n"
            "HNames: A1=ID B1=1 C1=2 A2=NAME B2=x C2=y\n"
            "VNone: A1=1 B1=x A2=2 B2=y\n"
            "VComments: B3=ID C3=NAME B4=1 C4=x B5=2 C5=y\n"
            "VNames: A1=ID B1=NAME A2=1 B2=x A3=2 B3=y\n"
            "Sheet1:");
}

TEST_F(XlsOutput, WidthsAreLimitedAndTextFieldsFormatTheirColumnOrRow) {
  auto book = TovWorkbook::Add(2);
  TXlsOutput vertical = Output("formats.xlsx");
  // Column B gets ID at width 6 and C gets NAME at 256; only the text field is formatted "@", yet
  // "007" stays a string in both.
  vertical.StartColumn = 1;
  FakeRecords rows(Rows{{"007", "007"}});
  TovWorksheet first = book->Sheet(0);
  WriteResultSheet(first, vertical, kTwoFields, rows);
  TXlsOutput horizontal = Output("formats.xlsx", kExcelHorizontal);
  // Titles go to C and values to D, both columns equally wide, with only NAME's row formatted "@".
  horizontal.StartColumn = 2;
  FakeRecords columns(Rows{{"007", "007"}});
  TovWorksheet second = book->Sheet(1);
  WriteResultSheet(second, horizontal, {{"ID", 0, false}, {"NAME", 10, true}}, columns);
  book->SaveAs(Path("formats.xlsx"));
  EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
v, h = wb["Sheet1"], wb["Sheet2"]
print([round(v.column_dimensions[k].width) for k in "BC"], v["B2"].number_format, v["C2"].number_format)
print(repr(v["B2"].value), repr(v["C2"].value))
print(round(h.column_dimensions["A"].width), h.column_dimensions["C"].width == h.column_dimensions["D"].width)
print(h["D1"].number_format, h["D2"].number_format, repr(h["D1"].value), repr(h["D2"].value))
)",
                   Path("formats.xlsx")),
            "[6, 256] General @\n"
            "'007' '007'\n"
            "21 True\n"
            "General @ '007' '007'");
}

TEST_F(XlsOutput, TypedValuesKeepEveryDigitAndTextColumnsStayText) {
  // Non-text fields still get types from their values: numbers and dates become floats and
  // date-times, but "007" and the eighteen-digit value stay strings so no digit is lost, the text
  // field keeps "42" a string, and an empty value leaves the cell empty.
  const std::vector<TXlsField> fields = {{"N", 8, false},   {"D", 10, false},  {"TS", 19, false},
                                         {"Z", 8, false},   {"BIG", 20, false}, {"T", 4, true},
                                         {"NEG", 8, false}, {"E", 8, false}};
  FakeRecords records(Rows{{"12.5", "2024-01-31", "2024-01-31 12:34:56", "007", "123456789012345678", "42", "-0.25", ""}});
  auto book = TovWorkbook::Add();
  TovWorksheet sheet = book->ActiveSheet();
  WriteResultSheet(sheet, Output("typed.xlsx"), fields, records);
  book->SaveAs(Path("typed.xlsx"));
  EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p).active
print([(type(c.value).__name__, str(c.value)) for c in ws[2]])
)",
                   Path("typed.xlsx")),
            "[('float', '12.5'), ('datetime', '2024-01-31 00:00:00'), ('datetime', '2024-01-31 12:34:56'), "
            "('str', '007'), ('str', '123456789012345678'), ('str', '42'), ('float', '-0.25'), ('NoneType', 'None')]");
}

TEST_F(XlsOutput, QuotedValuesAndLargeResultsArriveWhole) {
  // More than one chunk of rendered records, values with TAB, line breaks
  // and quotes among them.
  std::vector<std::vector<std::string>> rows;
  const std::string filler(200, 'w');
  constexpr int kRows = 700;
  // Reading back shows 701 rows in two columns, all 700 IDs stored as numbers, and the CR LF of
  // the last value turned into a single line feed.
  for (int i = 1; i <= kRows; ++i) rows.push_back({std::to_string(i), i == kRows ? "a\tb\r\nc\"d" : filler});
  FakeRecords records(rows);
  EXPECT_EQ(WriteXlsOutput(Output("big.xlsx"), kTwoFields, records), kRows);
  EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p).active
print(ws.max_row, ws.max_column, sum(1 for r in range(2, 702) if ws.cell(r, 1).value == r - 1), repr(ws["B701"].value))
)",
                   Path("big.xlsx")),
            "701 2 700 'a\\tb\\nc\"d'");
}

TEST_F(XlsOutput, AFormWorkbookKeepsItsStylesAndSheetsAndGetsAMissingNamedSheet) {
  // In each case the Form sheet keeps its bold, yellow-filled A1, its merged ranges and its print
  // area, and the sheet written becomes the active one.
  const std::string form = MakeForm();
  struct Case {
    const char* target;
    const char* sheet;
    const char* sheets;
    const char* cells;
  } cases[] = {
      {"found.xlsx", "other", "['Form', 'Other'] Other", "Other: A1=keep me B2=12.5 A5=ID B5=NAME A6=1 B6=x"},
      // added before the active sheet, as the spreadsheet program adds one
      {"added.xlsx", "Added", "['Added', 'Form', 'Other'] Added", "Added: A5=ID B5=NAME A6=1 B6=x"},
      {"active.xlsx", "", "['Form', 'Other'] Form", "Form: A1=見出し A3=block D3=7 A5=ID B5=NAME A6=1 B6=x"},
  };
  for (const Case& c : cases) {
    TXlsOutput output = Output(c.target);
    output.Form = form;
    // "other" finds the sheet "Other", so the lookup ignores case; an empty name writes into the
    // form's active sheet.
    output.Sheet = c.sheet;
    output.StartRow = 4;  // below the form's merged cells
    FakeRecords records(Rows{{"1", "x"}});
    // With start row 4 the titles land in row 5 and the record in row 6.
    WriteXlsOutput(output, kTwoFields, records);
    const std::string read = Python(R"(
wb = openpyxl.load_workbook(p)
f = wb["Form"]
print(wb.sheetnames, wb.active.title)
print(f["A1"].font.b, f["A1"].fill.fgColor.rgb, sorted(str(r) for r in f.merged_cells.ranges), f.print_area)
ws = wb.active
print(ws.title + ": " + " ".join(f"{c.coordinate}={c.value}" for row in ws.iter_rows() for c in row if c.value is not None))
)",
                                    Path(c.target));
    EXPECT_EQ(read, std::string(c.sheets) + "\nTrue 00FFFF00 ['A1:C1', 'B3:C4'] ['$A$1:$E$10']\n" + c.cells)
        << c.target;
  }
}

TEST_F(XlsOutput, ANewWorkbookTakesTheSheetName) {
  TXlsOutput output = Output("named.xlsx", kExcelHorizontal);
  // With no form, the new workbook's only sheet takes this name.
  output.Sheet = "結果";
  FakeRecords records(Rows{{"1", "x"}});
  WriteXlsOutput(output, kTwoFields, records);
  EXPECT_EQ(Python(kDumpCells, Path("named.xlsx")), "結果: A1=ID B1=1 A2=NAME B2=x");
}

TEST_F(XlsOutput, EscHalfWayKeepsAndSavesWhatWasWritten) {
  // The records stop after the second, as the return value and the saved cells show; what was
  // written up to then is still saved.
  FakeRecords records(Rows{{"1", "a"}, {"2", "b"}, {"3", "c"}}, 2);
  EXPECT_EQ(WriteXlsOutput(Output("esc.xlsx"), kTwoFields, records), 2);
  EXPECT_EQ(Python(kDumpCells, Path("esc.xlsx")), "Sheet1: A1=ID B1=NAME A2=1 B2=a A3=2 B3=b");
}

TEST_F(XlsOutput, AFailedSaveKeepsTheOldTarget) {
  const std::string target = Path("target.xlsx");
  FakeRecords small(Rows{{"1", "old"}});
  WriteXlsOutput(Output("target.xlsx"), kTwoFields, small);
  const std::string before = ReadFile(target);
  // A result larger than the files this process may write.
  std::vector<std::vector<std::string>> rows(3000, {"123456789", std::string(64, 'z')});
  FakeRecords big(rows);
  {
    // The limit holds only while this object lives; 3000 rows of about 73 characters outgrow four
    // times the small file, so the save throws.
    testing_workbook::ScopedFileSizeLimit limit(before.size() * 4);
    EXPECT_THROW(WriteXlsOutput(Output("target.xlsx"), kTwoFields, big), EWorkbookError);
  }
  EXPECT_EQ(ReadFile(target), before);
  // Only the old target remains, hidden files included, so no partial or temporary file is left
  // behind.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.xlsx"});
}

// The .xls check ignores case, as "form.XLS" shows, and covers the form as well as the target; a
// sheet name containing "/" or 32 characters long, one past the spreadsheet's 31, is refused.
TEST_F(XlsOutput, XlsFilesAndForbiddenSheetNamesAreRefusedBeforeWriting) {
  struct Case {
    const char* target;
    const char* form;
    const char* sheet;
    std::string refusal;
  } cases[] = {
      {"ok.xlsx", "", "", ""},
      {"ok.xlsx", "", "データ", ""},
      {"old.xls", "", "", "old.xls はExcel 97-2003形式(.xls)のため読み書きできません。.xlsx形式のファイルを指定して下さい。"},
      {"ok.xlsx", "form.XLS", "",
       "form.XLS はExcel 97-2003形式(.xls)のため読み書きできません。.xlsx形式のファイルを指定して下さい。"},
      {"ok.xlsx", "", "a/b", "\"a/b\" はシート名に使用できません。"},
      {"ok.xlsx", "", "12345678901234567890123456789012", "\"12345678901234567890123456789012\" はシート名に使用できません。"},
  };
  for (const Case& c : cases) {
    TXlsOutput output = Output(c.target);
    output.Form = c.form;
    output.Sheet = c.sheet;
    EXPECT_EQ(XlsOutputRefusal(output), c.refusal) << c.target << c.sheet;
  }
}

// Binary and long-text values arrive as the grid shows them, never as
// numbers or dates; a form's own column formats take the records.
TEST_F(XlsOutput, BinaryAndLongTextStayTextAndAFormKeepsItsColumnFormats) {
  const std::pair<TFieldType, bool> types[] = {
      {TFieldType::ftString, true},   {TFieldType::ftWideString, true}, {TFieldType::ftBytes, true},
      {TFieldType::ftVarBytes, true}, {TFieldType::ftBlob, true},       {TFieldType::ftMemo, true},
      {TFieldType::ftWideMemo, true}, {TFieldType::ftInteger, false},   {TFieldType::ftBCD, false},
      {TFieldType::ftDate, false},    {TFieldType::ftDateTime, false},  {TFieldType::ftUnknown, false}};
  // Strings, byte and blob types and memos count as text; integers, BCD, dates and unknown types
  // do not.
  for (const auto& [type, text] : types) EXPECT_EQ(XlsTextField(type), text) << static_cast<int>(type);

  TXlsOutput output = Output("form-out.xlsx");
  output.Form = MakeShapedForm(testing_workbook::FormShape::LibreOffice, "form.xlsx");
  output.Sheet = "Form";
  output.StartRow = 4;
  const std::vector<TXlsField> fields = {{"D", 10, false}, {"CODE", 10, true}, {"BIN", 10, true}, {"MEMO", 10, true}};
  // "00123", "1E50" and "0E10" could read as numbers and "2024-01-01" as a date, so these values
  // show text fields keeping them as strings formatted "@".
  FakeRecords records(Rows{{"2024-01-31", "00123", "1E50", "2024-01-01"}, {"2024-02-01", "0E10", "0E10", "616263"}});
  EXPECT_EQ(WriteXlsOutput(output, fields, records), 2);
  EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p)["Form"]
for row in ws.iter_rows(min_row=6, max_row=7):
    print([(type(c.value).__name__, str(c.value), c.number_format) for c in row])
)",
                   output.Target),
            "[('datetime', '2024-01-31 00:00:00', 'yyyy\"年\"m\"月\"d\"日\"'), ('str', '00123', '@'), "
            "('str', '1E50', '@'), ('str', '2024-01-01', '@')]\n"
            "[('datetime', '2024-02-01 00:00:00', 'yyyy\"年\"m\"月\"d\"日\"'), ('str', '0E10', '@'), "
            "('str', '0E10', '@'), ('str', '616263', '@')]");
}

TEST(XlsExtent, AResultRunningPastTheSheetsLastRowOrColumnIsRefused) {
  const std::string pastRow = "出力する結果がシートの最終行(1048576行目)を超えます。";
  const std::string pastColumn = "出力する結果がシートの最終列(XFD列)を超えます。";
  struct Case {
    int mode;
    int title;
    int s;
    int c;
    int fields;
    int records;
    std::string refusal;
  } cases[] = {
      {kExcelVertical, kPasteTitleNames, 0, 0, 3, kMaxSheetRows - 1, ""},
      {kExcelVertical, kPasteTitleNames, 0, 0, 3, kMaxSheetRows, pastRow},
      {kExcelVertical, kPasteTitleNone, 0, 0, 3, kMaxSheetRows, ""},
      {kExcelVertical, kPasteTitleNone, 65535, 0, 3, kMaxSheetRows - 65535, ""},
      {kExcelVertical, kPasteTitleNone, 65535, 0, 3, kMaxSheetRows - 65534, pastRow},
      {kExcelVertical, kPasteTitleNames, 0, 255, kMaxSheetColumns - 255, 1, ""},
      {kExcelVertical, kPasteTitleNames, 0, 255, kMaxSheetColumns - 254, 1, pastColumn},
      {kExcelHorizontal, kPasteTitleNames, 0, 0, 3, kMaxSheetColumns - 1, ""},
      {kExcelHorizontal, kPasteTitleNames, 0, 2, 3, kMaxSheetColumns - 2, pastColumn},
      {kExcelHorizontal, kPasteTitleNone, 65535, 0, kMaxSheetRows - 65535, 1, ""},
      {kExcelHorizontal, kPasteTitleNone, 65535, 0, kMaxSheetRows - 65534, 1, pastRow},
  };
  // A title row or column takes one place, so named titles leave room for one record fewer.
  // Starting at row 65535 leaves kMaxSheetRows - 65535 rows, which that many records fill and one
  // more overruns. Horizontally the fields count rows and the records columns: start column 2 plus
  // a title needs 2 + 1 + (kMaxSheetColumns - 2) columns, one past the last.
  for (const Case& c : cases) {
    TXlsOutput output;
    output.Mode = c.mode;
    output.Title = c.title;
    output.StartRow = c.s;
    output.StartColumn = c.c;
    EXPECT_EQ(XlsExtentRefusal(output, c.fields, c.records), c.refusal)
        << c.mode << " " << c.s << " " << c.c << " " << c.fields << " " << c.records;
  }
}

}  // namespace
