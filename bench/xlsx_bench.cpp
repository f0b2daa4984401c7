// xlsx_bench: saving a changed workbook whose sheet holds many array
// formulas.
//
//   xlsx_bench [FORMULAS] [--scale N]        (default 10000)
//
// Writes a workbook of FORMULAS rows, each a number in column A and a
// single-cell array formula =A*2 in column B, opens it, writes one cell and
// saves it (every cached result is dropped and the file written anew).
// The anchor is the same book with plain formulas in column B: the save
// must cost the same per formula whether they are arrays or not, and the
// same per formula at ten times the size.
//
// A second case writes a result as the grid's spreadsheet output does: ten
// rows a formula (100,000 by default) of six columns, numbers, texts,
// dates and date-times (some in an hour a daylight-saving change skips),
// pasted as text and typed, then saved. With TZ unset a program that asked
// the system's zone for each date would re-read the zone's file each time;
// the anchor is the same output with TZ=UTC (goal: within 1.2x).
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/bench_harness.h"
#include "ui/core/ovworkbook.h"

namespace {

constexpr int kDefaultFormulas = 10000;
constexpr int kWrittenRow = 1;
constexpr int kWrittenColumn = 3;

constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
constexpr const char* kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
constexpr const char* kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
constexpr const char* kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

std::string SheetXml(int formulas, bool arrays) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (int r = 1; r <= formulas; ++r) {
    const std::string n = std::to_string(r);
    const std::string kind = arrays ? " t=\"array\" ref=\"B" + n + "\"" : "";
    xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><f" + kind + ">A" + n +
           "*2</f><v>" + std::to_string(2 * r) + "</v></c></row>";
  }
  return xml + "</sheetData></worksheet>";
}

void WriteBook(const std::string& path, int formulas, bool arrays) {
  // The parts' bytes live until the archive is closed, which reads them.
  const std::pair<const char*, std::string> parts[] = {
      {"[Content_Types].xml", kContentTypes}, {"_rels/.rels", kRootRels}, {"xl/workbook.xml", kWorkbook},
      {"xl/_rels/workbook.xml.rels", kWorkbookRels}, {"xl/worksheets/sheet1.xml", SheetXml(formulas, arrays)}};
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  bool written = archive != nullptr;
  for (const auto& [name, bytes] : parts) {
    zip_source_t* source = written ? zip_source_buffer(archive, bytes.data(), bytes.size(), 0) : nullptr;
    written = source && zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) >= 0;
  }
  if (!written || zip_close(archive) != 0) {
    std::fprintf(stderr, "xlsx_bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

constexpr int kOutputRowsPerFormula = 10;
constexpr int kOutputColumns = 6;
constexpr const char* kOutputGoal = "<= 1.2";

// The result's text as the grid pastes it: TAB between cells, CR LF after
// each record.
std::string ResultText(int rows) {
  constexpr int kDaysUsed = 28;
  std::string text;
  char record[128];
  for (int r = 1; r <= rows; ++r) {
    const int day = r % kDaysUsed + 1;
    std::snprintf(record, sizeof record, "%d\tname %d\t%d.25\t2024-02-%02d\t2024-03-%02d 12:34:56\t2021-03-28 02:30:00\r\n", r,
                  r, r, day, day);
    text += record;
  }
  return text;
}

// The result pasted into a new book and saved, under the time zone `zone`
// (none: TZ unset).
double Output(const std::string& text, const char* zone, const std::string& output) {
  if (zone)
    setenv("TZ", zone, 1);
  else
    unsetenv("TZ");
  tzset();
  return bench::Seconds([&] {
    auto book = TovWorkbook::Add();
    book->ActiveSheet().PasteText(1, 1, text);
    book->SaveAs(output);
  });
}

// Open, one cell written, saved: the seconds of the save alone.
double Save(const std::string& form, const std::string& output) {
  auto book = TovWorkbook::Open(form);
  book->Sheet(0).SetValue(kWrittenRow, kWrittenColumn, TCellValue::OfNumber(1));
  return bench::Seconds([&] { book->SaveAs(output); });
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TOptions options = bench::ParseOptions(argc, argv);
  const int formulas = (argc > 1 ? std::atoi(argv[1]) : kDefaultFormulas) * options.Scale;
  if (formulas <= 0) {
    std::fprintf(stderr, "xlsx_bench: FORMULAS must be a positive number\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "xlsx_bench";
  std::filesystem::create_directories(folder);
  const std::string arrays = (folder / "arrays.xlsx").string();
  const std::string plain = (folder / "plain.xlsx").string();
  const std::string output = (folder / "saved.xlsx").string();
  WriteBook(arrays, formulas, true);
  WriteBook(plain, formulas, false);
  std::printf("%d formulas in one sheet\n", formulas);
  const auto units = static_cast<double>(formulas);
  bench::Compare(options, "save", {"array formulas", [&] { return Save(arrays, output); }, units},
                 {"plain formulas", [&] { return Save(plain, output); }, units}, "formula");
  const int rows = formulas * kOutputRowsPerFormula;
  const std::string result = ResultText(rows);
  std::printf("%d rows of %d columns output\n", rows, kOutputColumns);
  const auto cells = static_cast<double>(rows) * kOutputColumns;
  bench::Compare(options, "result output", {"TZ unset", [&] { return Output(result, nullptr, output); }, cells},
                 {"TZ=UTC", [&] { return Output(result, "UTC", output); }, cells}, "cell", kOutputGoal);
  std::filesystem::remove_all(folder);
  return 0;
}
