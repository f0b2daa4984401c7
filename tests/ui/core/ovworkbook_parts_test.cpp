// The parts that hang on a sheet (pictures, drawings, comments) travel with
// its copies and go with it when deleted; the workbook part takes the type
// of the file written; cells written over keep their other attributes; a
// pivot cache follows the sheet it reads.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/core/spreadsheet_programs.h"
#include "ui/core/ovworkbook.h"

namespace {

using testing_workbook::FormShape;

class WorkbookParts : public testing_workbook::WorkbookFixture {};

// A pivot cache over the form sheet 明細 (sheet 2) names the sheet as it is
// renamed; a form sheet replaced by its copies gives the cache the first
// copy, one deleted alone leaves the cache's range #REF!. Every cache over
// a sheet is refreshed when the changed book is opened.
TEST_F(WorkbookParts, APivotCacheFollowsTheSheetItReads) {
  const std::string form = Path("figures.xlsx");
  testing_workbook::MakeFiguresForm(form);
  constexpr int kForm = 2;
  struct Case {
    const char* name;
    std::function<void(TovWorkbook&)> change;
    const char* cache;  // sheet, range, refreshOnLoad
  } cases[] = {
      {"renamed", [](TovWorkbook& book) { book.Sheet(kForm).SetName("明細 2024"); }, "明細 2024 B2:D29 1"},
      {"replaced",
       [](TovWorkbook& book) {
         // As the per-object report does: copies before the form sheet.
         book.CopySheet(kForm, kForm).SetName("S1.T1");
         book.CopySheet(kForm + 1, kForm + 1).SetName("S1.T2");
         book.DeleteSheetInto(kForm + 2, kForm, kForm + 1);
       },
       "S1.T1 B2:D29 1"},
      {"deleted", [](TovWorkbook& book) { book.DeleteSheet(kForm); }, "None #REF! 1"},
  };
  for (const Case& c : cases) {
    auto book = TovWorkbook::Open(form);
    c.change(*book);
    const std::string out = Path(std::string(c.name) + ".xlsx");
    book->SaveAs(out);
    EXPECT_EQ(Python(R"(
import xml.etree.ElementTree as ET
cache = ET.fromstring(zipfile.ZipFile(p).read("xl/pivotCache/pivotCacheDefinition1.xml"))
source = cache.find(".//{*}worksheetSource")
print(source.get("sheet"), source.get("ref"), cache.get("refreshOnLoad"))
)",
                     out),
              c.cache)
        << c.name;
  }
}

TEST_F(WorkbookParts, CopiedSheetsTakeTheirPicturesAndCommentsAndADeletedSheetLeavesNoOrphans) {
  const struct {
    FormShape shape;
    const char* name;
  } forms[] = {{FormShape::LibreOffice, "lo"}, {FormShape::Gnumeric, "gnumeric"}};
  for (const auto& f : forms) {
    const std::string form = Path(std::string(f.name) + "-form.xlsx");
    testing_workbook::MakeReportForm(f.shape, form);
    auto book = TovWorkbook::Open(form);
    const int source = book->ActiveSheetIndex();
    book->CopySheet(source, source).SetName("写し 1");
    book->CopySheet(source + 1, source + 1).SetName("写し 2");
    const std::string kept = Path(std::string(f.name) + "-kept.xlsx");
    book->SaveAs(kept);
    EXPECT_EQ(testing_workbook::PackageFacts(kept),
              "表紙:\n写し 1:PC\n写し 2:PC\n明細 一覧:PC\norphans: []\nuntyped: []\ndangling: []")
        << f.name;
    // The source goes: its copies keep their own parts and share the picture.
    book->DeleteSheet(source + 2);
    const std::string out = Path(std::string(f.name) + "-out.xlsx");
    book->SaveAs(out);
    EXPECT_EQ(testing_workbook::PackageFacts(out), "表紙:\n写し 1:PC\n写し 2:PC\norphans: []\nuntyped: []\ndangling: []")
        << f.name;
    EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
print([(ws.title, ws["A1"].comment.text if ws["A1"].comment else None) for ws in wb])
print(sorted(n for n in zipfile.ZipFile(p).namelist() if "media" in n))
)",
                     out),
              "[('表紙', None), ('写し 1', '記入例を見よ'), ('写し 2', '記入例を見よ')]\n['xl/media/image1.png']")
        << f.name;
    // With every sheet that shows the picture gone, the picture goes too.
    book->DeleteSheet(source);
    book->DeleteSheet(source);
    book->SaveAs(out);
    EXPECT_EQ(testing_workbook::PackageFacts(out), "表紙:\norphans: []\nuntyped: []\ndangling: []") << f.name;
    EXPECT_EQ(Python("print([n for n in zipfile.ZipFile(p).namelist() if 'media' in n or 'comments' in n])", out), "[]");
  }
}

// A package whose parts refer round in a circle (a drawing back to its
// sheet and to itself) still copies: each part once, what pointed at the
// source sheet now pointing at its copy. A chart of the drawing is copied
// showing the copy's cells.
TEST_F(WorkbookParts, PartsAreCopiedOnceAndACopiedChartShowsTheCopysCells) {
  const std::string form = Path("circle.xlsx");
  testing_workbook::MakeReportForm(FormShape::LibreOffice, form);
  Python(R"py(
z = zipfile.ZipFile(p)
parts = {n: z.read(n) for n in z.namelist()}
z.close()
name = "xl/drawings/_rels/drawing1.xml.rels"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
parts[name] = parts[name].decode().replace("</Relationships>",
    f'<Relationship Id="rId7" Type="{rel}chart" Target="../charts/chart1.xml"/>'
    f'<Relationship Id="rId8" Type="{rel}worksheet" Target="../worksheets/sheet2.xml"/>'
    f'<Relationship Id="rId9" Type="{rel}drawing" Target="drawing1.xml"/></Relationships>').encode()
parts["xl/charts/chart1.xml"] = ('<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea>'
    "<c:barChart><c:ser><c:val><c:numRef><c:f>'明細 一覧'!$D$3:$D$12</c:f></c:numRef></c:val></c:ser></c:barChart>"
    "</c:plotArea></c:chart></c:chartSpace>").encode()
parts["[Content_Types].xml"] = parts["[Content_Types].xml"].decode().replace("</Types>",
    '<Override PartName="/xl/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/></Types>').encode()
with zipfile.ZipFile(p, "w") as z:
    for n, b in parts.items(): z.writestr(n, b)
)py",
         form);
  auto book = TovWorkbook::Open(form);
  const int source = book->ActiveSheetIndex();
  book->CopySheet(source, source);
  const std::string out = Path("circle-out.xlsx");
  book->SaveAs(out);
  EXPECT_EQ(Python(R"py(
z = zipfile.ZipFile(p)
print(sorted(n for n in z.namelist() if n.startswith(("xl/drawings/", "xl/worksheets/", "xl/charts/"))))
print(z.read("xl/worksheets/_rels/sheet3.xml.rels").decode().count("drawing2.xml"))
rels = z.read("xl/drawings/_rels/drawing2.xml.rels").decode()
print("sheet3.xml" in rels, "drawing2.xml" in rels, "sheet2.xml" in rels, "chart2.xml" in rels)
for chart in ("xl/charts/chart1.xml", "xl/charts/chart2.xml"):
    print(chart, zipfile.ZipFile(p).read(chart).decode().split("<c:f>")[1].split("</c:f>")[0])
)py",
                   out),
            "['xl/charts/chart1.xml', 'xl/charts/chart2.xml', 'xl/drawings/_rels/drawing1.xml.rels', "
            "'xl/drawings/_rels/drawing2.xml.rels', 'xl/drawings/drawing1.xml', 'xl/drawings/drawing2.xml', "
            "'xl/drawings/vmlDrawing1.vml', 'xl/drawings/vmlDrawing2.vml', 'xl/worksheets/_rels/sheet2.xml.rels', "
            "'xl/worksheets/_rels/sheet3.xml.rels', 'xl/worksheets/sheet1.xml', 'xl/worksheets/sheet2.xml', "
            "'xl/worksheets/sheet3.xml']\n1\nTrue True False True\n"
            "xl/charts/chart1.xml '明細 一覧'!$D$3:$D$12\nxl/charts/chart2.xml '明細 一覧 (2)'!$D$3:$D$12");
  EXPECT_EQ(testing_workbook::PackageFacts(out),
            "表紙:\n明細 一覧 (2):PC\n明細 一覧:PC\norphans: []\nuntyped: []\ndangling: []");
}

// A sheet copy takes the sheet's table under a name and id of its own, its
// formulas naming the copy's table; titles written over the copy's header
// rename its columns (a title left empty shows the column's name again, a
// second "数量" becomes "数量2"); hyperlinks follow a renamed sheet; a
// deleted sheet's table leaves #REF! where it was named.
TEST_F(WorkbookParts, TablesTravelWithCopiesAndTheirHeadersNameTheirColumns) {
  const std::string form = Path("tables.xlsx");
  Python(R"py(
from openpyxl.worksheet.table import Table
from openpyxl.worksheet.hyperlink import Hyperlink
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Form"
for row in (["Name", "Qty", "Price"], ["a", 1, 10], ["b", 2, 20]):
    ws.append(row)
ws.add_table(Table(displayName="Sales", ref="A1:C3"))
ws["D1"] = "=SUM(Sales[Qty])"
ws["E1"] = "other"
ws["E1"].hyperlink = Hyperlink(ref="E1", location="Other!A1")
other = wb.create_sheet("Other")
other["A1"] = "=SUM(Sales[Qty])+COUNTA(Sales[[#Headers],[Price]])"
wb.save(p)
)py",
         form);
  auto book = TovWorkbook::Open(form);
  TovWorksheet copy = book->CopySheet(0, 1);
  copy.SetTexts(1, 1, {{std::nullopt, "数量", "数量"}});
  book->FindSheet("Other")->SetName("他");
  book->DeleteSheet(0);
  const std::string out = Path("tables-out.xlsx");
  book->SaveAs(out);
  EXPECT_EQ(Python(R"py(
import xml.etree.ElementTree as ET
wb = openpyxl.load_workbook(p)
z = zipfile.ZipFile(p)
print([(n, ET.fromstring(z.read(n)).get("id")) for n in sorted(z.namelist()) if n.startswith("xl/tables/")])
for ws in wb:
    print(ws.title, [(t.name, t.ref, [c.name for c in t.tableColumns]) for t in ws.tables.values()],
          [ws[r].value for r in ("A1", "B1", "C1", "D1")], ws["E1"].hyperlink.location if ws["E1"].hyperlink else None)
)py",
                   out),
            "[('xl/tables/table2.xml', '2')]\n"
            "Form (2) [('Sales_2', 'A1:C3', ['Name', '数量', '数量2'])] ['Name', '数量', '数量2', '=SUM(Sales_2[数量])'] '他'!A1\n"
            "他 [] ['=SUM(#REF!)+COUNTA(#REF!)', None, None, None] None");
  EXPECT_EQ(testing_workbook::PackageFacts(out), "Form (2):\n他:\norphans: []\nuntyped: []\ndangling: []");
}

// The workbook part says what the file is: an .xlsx written from a template
// is a workbook; macros stay only in a file that can hold them.
TEST_F(WorkbookParts, TheWorkbookPartTakesTheTypeOfTheFileWritten) {
  constexpr const char* kWorkbook = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  constexpr const char* kTemplate = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
  constexpr const char* kMacros = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
  constexpr const char* kRefused =
      "マクロを含むブックは .xlsx 形式では保存できません。.xlsm 形式のファイル名を指定して下さい。";
  const struct {
    const char* form;  // the form's workbook type
    bool macros;
    const char* target;
    std::string written;  // the type written, or the message
  } cases[] = {
      {kTemplate, false, "t.xlsx", kWorkbook},   {kTemplate, false, "t.xltx", kTemplate},
      {kWorkbook, false, "w.xlsm", kMacros},     {kMacros, true, "m.xlsm", kMacros},
      {kMacros, true, "m.xlsx", kRefused},       {kWorkbook, false, "w.XLSX", kWorkbook},
  };
  for (const auto& c : cases) {
    const std::string form = Path("form-typed.xlsx");
    Python(std::string("kind, macros = '") + c.form + "', " + (c.macros ? "True" : "False") + R"py(
wb = openpyxl.Workbook()
wb.active["A1"] = "form"
wb.save(p)
z = zipfile.ZipFile(p)
parts = {n: z.read(n) for n in z.namelist()}
z.close()
types = parts["[Content_Types].xml"].decode()
types = types.replace("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml", kind)
if macros:
    types = types.replace("</Types>", '<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/></Types>')
    rels = parts["xl/_rels/workbook.xml.rels"].decode()
    parts["xl/_rels/workbook.xml.rels"] = rels.replace("</Relationships>",
        '<Relationship Id="rIdVba" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>')
    parts["xl/vbaProject.bin"] = b"macros"
parts["[Content_Types].xml"] = types
with zipfile.ZipFile(p, "w") as z:
    for n, b in parts.items(): z.writestr(n, b)
)py",
           form);
    const std::string target = Path(c.target);
    std::string written;
    try {
      TovWorkbook::Open(form)->SaveAs(target);
      written = Python(R"py(
import re
types = zipfile.ZipFile(p).read("[Content_Types].xml").decode()
print(re.search(r'PartName="/xl/workbook.xml" ContentType="([^"]+)"', types).group(1))
)py",
                       target);
    } catch (const EWorkbookError& e) {
      written = e.what();
    }
    EXPECT_EQ(written, c.written) << c.form << " -> " << c.target;
  }
}

// A value written over a cell changes its value and type alone: metadata,
// phonetic display and other attributes stay.
TEST_F(WorkbookParts, CellsWrittenOverKeepTheirOtherAttributes) {
  const std::string form = Path("attributes.xlsx");
  Python(R"(
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"], ws["A2"], ws["A3"] = "a", 2, "c"
wb.save(p)
z = zipfile.ZipFile(p)
parts = {n: z.read(n) for n in z.namelist()}
sheet = parts["xl/worksheets/sheet1.xml"].decode()
sheet = sheet.replace('<c r="A1"', '<c r="A1" ph="1" cm="1"').replace('<c r="A2"', '<c r="A2" vm="1"').replace('<c r="A3"', '<c r="A3" ph="1"')
parts["xl/worksheets/sheet1.xml"] = sheet
with zipfile.ZipFile(p, "w") as z:
    for n, b in parts.items(): z.writestr(n, b)
)",
         form);
  auto book = TovWorkbook::Open(form);
  TovWorksheet sheet = book->Sheet(0);
  sheet.SetText(1, 1, "42");
  sheet.SetValue(2, 1, TCellValue::OfText("two"));
  sheet.SetValue(3, 1, {});
  const std::string out = Path("attributes-out.xlsx");
  book->SaveAs(out);
  EXPECT_EQ(Python(R"(
import re
sheet = zipfile.ZipFile(p).read("xl/worksheets/sheet1.xml").decode()
for ref in ("A1", "A2", "A3"):
    cell = re.search(r'<c r="%s"[^>]*>' % ref, sheet).group(0)
    print(sorted(re.findall(r'(\w+)=', cell)))
ws = openpyxl.load_workbook(p).active
print([ws[r].value for r in ("A1", "A2", "A3")])
)",
                   out),
            "['cm', 'ph', 'r']\n['r', 't', 'vm']\n['ph', 'r']\n[42, 'two', None]");
}

}  // namespace
