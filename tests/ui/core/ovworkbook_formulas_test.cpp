#include "ui/core/ovworkbook.h"

#include <functional>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/ui/core/spreadsheet_programs.h"
#include "tests/ui/core/workbook_fixture.h"

namespace {
using testing_workbook::FormShape;

// A report form with formulas, written part by part as LibreOffice (one
// line a part, "true"/"false", its calculation properties) or Gnumeric
// (indented, none) leaves one: a cover sheet 表紙 whose formulas, validation
// and conditional format name the form sheet 一覧 bare and quoted; on 一覧 a
// body B3:D6 to fill, a shared formula E3:E6 = D*2, a formula of each row's
// own F = D/合計 and G = D/$D$7, an array formula H3:H4 = D3:D4*10, a total
// row 7, a chart of D3:D6; the
// defined name 合計 = 一覧!$D$7 and 一覧's print area and titles. Every
// cached result is the empty form's.
class WorkbookFormulas : public testing_workbook::WorkbookFixture {
 protected:
  std::string MakeFormulaForm(FormShape shape) const {
    const bool gnumeric = shape == FormShape::Gnumeric;
    const std::string path = Path(gnumeric ? "gnumeric-form.xlsx" : "libreoffice-form.xlsx");
    Python(FormPartsScript(shape) + R"py(
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
ct = "application/vnd.openxmlformats-officedocument."
dml = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
def rels(*targets):
    return part(f'<Relationships xmlns="{pkg}">', *[f'<Relationship Id="rId{i + 1}" Type="{rel}{t}" Target="{p}"/>' for i, (t, p) in enumerate(targets)], '</Relationships>')
def text(ref, t): return f'<c r="{ref}" t="inlineStr"><is><t>{t}</t></is></c>'
def f(ref, formula, extra="", cached="<v>0</v>"): return f'<c r="{ref}"><f{extra}>{formula}</f>{cached}</c>'
def row(r, *cells): return f'<row r="{r}">' + "".join(cells) + '</row>'
body = "".join(row(r, f(f"E{r}", "D3*2", ' t="shared" ref="E3:E6" si="0"') if r == 3 else f(f"E{r}", "", ' t="shared" si="0"'),
                   f(f"F{r}", f"IF(合計=0,0,D{r}/合計)"), f(f"G{r}", f"IF($D$7=0,0,D{r}/$D$7)"),
                   f("H3", "D3:D4*10", ' t="array" ref="H3:H4"') if r == 3 else '<c r="H4"><v>0</v></c>' if r == 4 else "") for r in range(3, 7))
form = part(f'<worksheet {main}>', '<sheetViews><sheetView workbookViewId="0"/></sheetViews>', '<sheetData>'
    + row(1, text("A1", "一覧表")) + row(2, text("B2", "名前"), text("D2", "数量"), text("E2", "倍"), text("F2", "比率"))
    + body + row(7, text("B7", "合計"), f("D7", "SUM(D3:D6)"), f("E7", "SUM(E3:E6)")) + '</sheetData>',
    '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>', '<drawing r:id="rId1"/>', '</worksheet>')
cover = part(f'<worksheet {main}>', '<sheetViews><sheetView workbookViewId="0"/></sheetViews>', '<sheetData>'
    + row(1, f("A1", "COUNTA(一覧!B3:B6)")) + row(2, f("A2", "'一覧'!D7")) + row(3, f("A3", "合計"))
    + row(4, f("A4", '"一覧!"&amp;一覧!B3', ' ca="1"', '<v>一覧!</v>').replace('<c r="A4">', '<c r="A4" t="str">')) + '</sheetData>',
    '<conditionalFormatting sqref="A1"><cfRule type="expression" priority="1"><formula>一覧!$D$7&gt;0</formula></cfRule></conditionalFormatting>',
    '<dataValidations count="1"><dataValidation type="list" allowBlank="1" sqref="B1"><formula1>一覧!$B$3:$B$6</formula1></dataValidation></dataValidations>',
    '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>', '</worksheet>')
calc = '<oleSize ref="A1:G7"/>' if gnumeric else '<calcPr iterateCount="100" refMode="A1" iterate="false" iterateDelta="0.001"/>'
parts = {
  "[Content_Types].xml": part('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
      f'<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
      '<Default Extension="xml" ContentType="application/xml"/>',
      f'<Override PartName="/xl/workbook.xml" ContentType="{ct}spreadsheetml.sheet.main+xml"/>',
      f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{ct}spreadsheetml.worksheet+xml"/>',
      f'<Override PartName="/xl/worksheets/sheet2.xml" ContentType="{ct}spreadsheetml.worksheet+xml"/>',
      f'<Override PartName="/xl/drawings/drawing1.xml" ContentType="{ct}drawing+xml"/>',
      f'<Override PartName="/xl/charts/chart1.xml" ContentType="{ct}drawingml.chart+xml"/>', '</Types>'),
  "_rels/.rels": rels(("officeDocument", "xl/workbook.xml")),
  "xl/workbook.xml": part(f'<workbook {main}>', '<bookViews><workbookView activeTab="1"/></bookViews>',
      '<sheets><sheet name="表紙" sheetId="1" r:id="rId1"/><sheet name="一覧" sheetId="2" r:id="rId2"/></sheets>',
      '<definedNames><definedName name="_xlnm.Print_Area" localSheetId="1">一覧!$A$1:$G$7</definedName>'
      '<definedName name="_xlnm.Print_Titles" localSheetId="1">一覧!$2:$2</definedName>'
      '<definedName name="合計">一覧!$D$7</definedName></definedNames>', calc, '</workbook>'),
  "xl/_rels/workbook.xml.rels": rels(("worksheet", "worksheets/sheet1.xml"), ("worksheet", "worksheets/sheet2.xml")),
  "xl/worksheets/sheet1.xml": cover,
  "xl/worksheets/sheet2.xml": form,
  "xl/worksheets/_rels/sheet2.xml.rels": rels(("drawing", "../drawings/drawing1.xml")),
  "xl/drawings/drawing1.xml": part(f'<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" {dml}>',
      '<xdr:twoCellAnchor><xdr:from><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>'
      '<xdr:to><xdr:col>14</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>14</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'
      '<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="2" name="Chart 1"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>'
      '<xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">'
      '<c:chart r:id="rId1"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>', '</xdr:wsDr>'),
  "xl/drawings/_rels/drawing1.xml.rels": rels(("chart", "../charts/chart1.xml")),
  "xl/charts/chart1.xml": part(f'<c:chartSpace {dml}>', '<c:chart><c:plotArea><c:layout/><c:barChart><c:barDir val="col"/><c:grouping val="clustered"/>'
      '<c:ser><c:idx val="0"/><c:order val="0"/><c:val><c:numRef><c:f>一覧!$D$3:$D$6</c:f></c:numRef></c:val></c:ser><c:axId val="1"/><c:axId val="2"/></c:barChart>'
      '<c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="b"/><c:crossAx val="2"/></c:catAx>'
      '<c:valAx><c:axId val="2"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="l"/><c:crossAx val="1"/></c:valAx>'
      '</c:plotArea></c:chart>', '</c:chartSpace>'),
}
with zipfile.ZipFile(p, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data)
)py",
           path);
    return path;
  }

  // Every place a formula of the book lives, as openpyxl reads it, one
  // line each: sheets and names (with their sheets), the cover's cells, its
  // conditional format and validation, the charts.
  std::string FormulaPlaces(const std::string& path) const {
    return Python(R"(
import re
import xml.etree.ElementTree as ET
wb = openpyxl.load_workbook(p)
cover = wb.worksheets[0]
z = zipfile.ZipFile(p)
names = ET.fromstring(z.read("xl/workbook.xml")).iter("{http://schemas.openxmlformats.org/spreadsheetml/2006/main}definedName")
print(" | ".join(wb.sheetnames + [n.get("name") + n.get("localSheetId", "") + "=" + n.text for n in names]))
print(" | ".join(cover[r].value for r in ("A1", "A2", "A3", "A4")))
print(" | ".join([r.formula[0] for cf in cover.conditional_formatting for r in cf.rules] + [v.formula1 for v in cover.data_validations.dataValidation]))
print(" | ".join(f for n in z.namelist() if n.startswith("xl/charts/") for f in re.findall("<c:f>(.*?)</c:f>", z.read(n).decode())))
)",
                  path);
  }
};

// Figures filled into the form: names B3:B6 and quantities D3:D6.
void FillBody(TovWorksheet& sheet) {
  sheet.SetTexts(3, 2, {{"a"}, {"b"}, {"c"}, {"d"}});
  sheet.SetValues(3, 4, {{TCellValue::OfNumber(1000001)}, {TCellValue::OfNumber(1234)},
                         {TCellValue::OfNumber(1250)}, {TCellValue::OfNumber(12)}});
}

// A changed book leaves no cached result where the reading program would
// show it, on the filled sheet and on the cover it never touched, and asks
// for a full calculation on load, its calculation properties in schema
// order.
TEST_F(WorkbookFormulas, AFilledFormHasItsFormulasWorkedOutWhenOpened) {
  for (const FormShape shape : {FormShape::LibreOffice, FormShape::Gnumeric}) {
    auto book = TovWorkbook::Open(MakeFormulaForm(shape));
    TovWorksheet sheet = *book->FindSheet("一覧");
    FillBody(sheet);
    const std::string out = Path("filled.xlsx");
    book->SaveAs(out);
    auto again = TovWorkbook::Open(out);
    TovWorksheet cover = again->Sheet(0);
    EXPECT_TRUE(cover.HasFormula(1, 1));
    EXPECT_EQ(cover.Value(1, 1), TCellValue());
    EXPECT_EQ(again->Sheet(1).Value(3, 4), TCellValue::OfNumber(1000001));
    for (const auto& [row, column, formula] : {std::tuple{3, 4, false}, {4, 5, true}, {4, 8, true}, {5, 8, false}}) {
      EXPECT_EQ(again->Sheet(1).HasFormula(row, column), formula) << row << "," << column;
    }
    EXPECT_EQ(Python(R"(
import xml.etree.ElementTree as ET
ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
z = zipfile.ZipFile(p)
book = ET.fromstring(z.read("xl/workbook.xml"))
print([c.tag.replace(ns, "") for c in book], {k: v for k, v in book.find(ns + "calcPr").attrib.items()})
for name in ("xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"):
    cells = ET.fromstring(z.read(name)).iter(ns + "c")
    print([c.get("r") for c in cells if (c.find(ns + "f") is not None or c.get("r") == "H4") and (c.find(ns + "v") is not None or c.get("t"))])
ws = openpyxl.load_workbook(p)["一覧"]
print([ws[r].value for r in ("D3", "E3", "E6", "F4", "G5", "D7", "E7")])
)",
                     out),
              std::string("['bookViews', 'sheets', 'definedNames', 'calcPr'") + (shape == FormShape::Gnumeric ? ", 'oleSize'" : "") +
                  "] " +
                  (shape == FormShape::Gnumeric
                       ? "{'fullCalcOnLoad': '1'}"
                       : "{'iterateCount': '100', 'refMode': 'A1', 'iterate': 'false', 'iterateDelta': '0.001', "
                         "'fullCalcOnLoad': '1'}") +
                  "\n[]\n[]\n"
                  "[1000001, '=D3*2', '=D6*2', '=IF(合計=0,0,D4/合計)', '=IF($D$7=0,0,D5/$D$7)', '=SUM(D3:D6)', "
                  "'=SUM(E3:E6)']")
        << (shape == FormShape::Gnumeric ? "Gnumeric" : "LibreOffice");
  }
}

// The object list report renames the form sheet and copies it; whatever
// named it names the new name, quoted as the spreadsheet program quotes it.
TEST_F(WorkbookFormulas, ARenamedSheetIsRenamedInEveryFormulaNameValidationAndChart) {
  const std::string form = MakeFormulaForm(FormShape::LibreOffice);
  // Renamed twice, the second time found by a name in another case.
  struct Case {
    const char* first;
    const char* name;
    const char* prefix;
  } cases[] = {{"FORM", "表 2024", "'表 2024'!"}, {"It's", "O'Neil", "'O''Neil'!"}, {"ＦＯＲＭ", "Plain_1", "Plain_1!"}};
  for (const Case& c : cases) {
    auto book = TovWorkbook::Open(form);
    book->FindSheet("一覧")->SetName(c.first);
    book->FindSheet(QString::fromUtf8(c.first).toLower().toStdString())->SetName(c.name);
    const std::string out = Path("renamed.xlsx");
    book->SaveAs(out);
    const std::string p = c.prefix;
    EXPECT_EQ(FormulaPlaces(out), "表紙 | " + std::string(c.name) + " | _xlnm.Print_Area1=" + p + "$A$1:$G$7 | " +
                                      "_xlnm.Print_Titles1=" + p + "$2:$2 | 合計=" + p + "$D$7\n" +
                                      "=COUNTA(" + p + "B3:B6) | =" + p + "D7 | =合計 | =\"一覧!\"&" + p + "B3\n" +
                                      p + "$D$7>0 | " + p + "$B$3:$B$6\n" + p + "$D$3:$D$6")
        << c.name;
  }
}

// The form with its cover and chart parts spelling the form sheet's name
// another way: "char-refs" as character references, "utf-16" stored as
// UTF-16.
std::string Respelled(const std::string& form, const std::string& how) {
  const std::string out = form.substr(0, form.rfind('.')) + "-" + how + ".xlsx";
  testing_workbook::RunPython("how, out = '" + how + "', '" + out + R"py('
z = zipfile.ZipFile(p)
parts = {n: z.read(n) for n in z.namelist()}
for name in ("xl/worksheets/sheet1.xml", "xl/charts/chart1.xml"):
    text = parts[name].decode()
    if how == "char-refs":
        parts[name] = text.replace("一覧", "&#19968;&#x89a7;").encode()
    else:
        parts[name] = text.replace('encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16")
with zipfile.ZipFile(out, "w") as o:
    for n, b in parts.items(): o.writestr(n, b)
)py",
                       form);
  return out;
}

// Parts that spell the sheet's name as character references or are stored
// as UTF-16 follow its rename like any other.
TEST_F(WorkbookFormulas, ARenameReachesPartsThatSpellTheNameAnotherWay) {
  const std::string form = MakeFormulaForm(FormShape::LibreOffice);
  for (const std::string how : {"char-refs", "utf-16"}) {
    auto book = TovWorkbook::Open(Respelled(form, how));
    book->FindSheet("一覧")->SetName("表 2024");
    const std::string out = Path("respelled.xlsx");
    book->SaveAs(out);
    const std::string p = "'表 2024'!";
    EXPECT_EQ(FormulaPlaces(out), "表紙 | 表 2024 | _xlnm.Print_Area1=" + p + "$A$1:$G$7 | _xlnm.Print_Titles1=" + p +
                                      "$2:$2 | 合計=" + p + "$D$7\n=COUNTA(" + p + "B3:B6) | =" + p +
                                      "D7 | =合計 | =\"一覧!\"&" + p + "B3\n" + p + "$D$7>0 | " + p + "$B$3:$B$6\n" + p +
                                      "$D$3:$D$6")
        << how;
  }
}

// What the two spreadsheet programs show: a filled form whose array
// formula was refused a write into part of it and copied whole, with a
// value beside it; the forms spelling the sheet's name another way,
// renamed; the form spread over two sheets made from it and deleted. Every
// figure reads right and no formula names a sheet the book lacks.
TEST_F(WorkbookFormulas, ArrayAndRenamedFormsShowTheirFiguresInBothPrograms) {
  const std::string form = MakeFormulaForm(FormShape::Gnumeric);
  const std::string arrays = Path("arrays.xlsx");
  {
    auto book = TovWorkbook::Open(form);
    TovWorksheet sheet = *book->FindSheet("一覧");
    FillBody(sheet);
    EXPECT_THROW(sheet.SetValue(4, 8, TCellValue::OfNumber(1)), EWorkbookError);
    sheet.SetValue(5, 8, TCellValue::OfNumber(7));
    sheet.CopyRange({3, 1, 4, 8}, 9, 1);
    sheet.SetValue(11, 8, TCellValue::OfNumber(42));
    book->SaveAs(arrays);
  }
  std::vector<std::string> renamed;
  for (const std::string how : {"char-refs", "utf-16"}) {
    auto book = TovWorkbook::Open(Respelled(form, how));
    TovWorksheet sheet = *book->FindSheet("一覧");
    FillBody(sheet);
    sheet.SetName("表 2024");
    renamed.push_back(Path(how + "-renamed.xlsx"));
    book->SaveAs(renamed.back());
  }
  // The form made into two sheets whose names need quotes, then deleted:
  // the cover counts over both, listed sheet by sheet; its other
  // references are #REF!.
  const std::string spread = Path("spread.xlsx");
  {
    auto book = TovWorkbook::Open(form);
    for (const int n : {1, 2}) {
      TovWorksheet copy = book->CopySheet(n, n);
      copy.SetName("表 " + std::to_string(n));
      FillBody(copy);
    }
    book->DeleteSheetInto(3, 1, 2);
    book->SaveAs(spread);
  }
  std::vector<std::string> files = renamed;
  files.push_back(arrays);
  files.push_back(spread);
  const auto views = testing_workbook::ReadWithPrograms(files, Path("programs"));
  const std::vector<std::string> cover{"4", "1002497", "1002497", "一覧!a"};
  for (const auto* shown : {&views.at(arrays).LibreOffice, &views.at(arrays).Gnumeric}) {
    std::vector<std::string> column;
    for (const int row : {3, 4, 5, 9, 10, 11}) column.push_back(shown->Cell("一覧", row, 8));
    EXPECT_EQ(column, (std::vector<std::string>{"10000010", "12340", "7", "10000010", "12340", "42"}));
    EXPECT_EQ(shown->Errors(), std::vector<std::string>{}) << shown->Said;
  }
  for (const auto* shown : {&views.at(spread).LibreOffice, &views.at(spread).Gnumeric}) {
    std::vector<std::string> cells;
    for (int row = 1; row <= 4; ++row) cells.push_back(shown->Cell("表紙", row, 1));
    EXPECT_EQ(cells, (std::vector<std::string>{"8", "#REF!", "#REF!", "#REF!"}));
    EXPECT_EQ(shown->Errors(), std::vector<std::string>{"#REF!"}) << shown->Said;
  }
  for (const std::string& file : renamed) {
    for (const auto* shown : {&views.at(file).LibreOffice, &views.at(file).Gnumeric}) {
      std::vector<std::string> cells;
      for (int row = 1; row <= 4; ++row) cells.push_back(shown->Cell("表紙", row, 1));
      EXPECT_EQ(cells, cover) << file;
      EXPECT_EQ(shown->Errors(), std::vector<std::string>{}) << file << "\n" << shown->Said;
    }
  }
}

// The per-object sheets report copies the form sheet and deletes it: what
// named it is #REF!, the copy keeps its own print area and its chart, which
// shows the copy's cells, and has a 合計 of its own over its own total.
TEST_F(WorkbookFormulas, ADeletedSheetLeavesRefErrorsAndTheCopyKeepsItsNames) {
  auto book = TovWorkbook::Open(MakeFormulaForm(FormShape::Gnumeric));
  TovWorksheet copy = book->CopySheet(1, 1);
  copy.SetName("SCH.T1");
  book->DeleteSheet(2);
  const std::string out = Path("deleted.xlsx");
  book->SaveAs(out);
  EXPECT_EQ(FormulaPlaces(out),
            "表紙 | SCH.T1 | _xlnm.Print_Area1=SCH.T1!$A$1:$G$7 | _xlnm.Print_Titles1=SCH.T1!$2:$2 | 合計=#REF! | "
            "合計1=SCH.T1!$D$7\n"
            "=COUNTA(#REF!) | =#REF! | =合計 | =\"一覧!\"&#REF!\n"
            "#REF!>0 | #REF!\n"
            "SCH.T1!$D$3:$D$6");
}

// Every way the program writes over a cell keeps the formulas of the other
// cells of a shared formula whose first cell it writes over.
TEST_F(WorkbookFormulas, WritingOverTheFirstCellOfASharedFormulaKeepsTheOthers) {
  const std::string form = MakeFormulaForm(FormShape::LibreOffice);
  struct Case {
    const char* how;
    std::function<void(TovWorksheet&)> write;
    const char* e3;
  } cases[] = {
      {"value", [](TovWorksheet& s) { s.SetValue(3, 5, TCellValue::OfNumber(7)); }, "7"},
      {"emptied", [](TovWorksheet& s) { s.SetValue(3, 5, {}); }, "None"},
      {"array", [](TovWorksheet& s) { s.SetValues(2, 4, {{{}, {}}, {{}, TCellValue::OfText("x")}}); }, "x"},
      {"texts", [](TovWorksheet& s) { s.SetTexts(3, 5, {{"8"}}); }, "8"},
      {"paste", [](TovWorksheet& s) { s.PasteText(3, 4, "1\t9\r\n"); }, "9"},
      {"copied over", [](TovWorksheet& s) { s.CopyRange({1, 1, 1, 7}, 3, 1); }, "None"},
  };
  for (const Case& c : cases) {
    auto book = TovWorkbook::Open(form);
    TovWorksheet sheet = *book->FindSheet("一覧");
    c.write(sheet);
    const std::string out = Path("written.xlsx");
    book->SaveAs(out);
    EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p)["一覧"]
print(ws["E3"].value, [ws[f"E{r}"].value for r in range(4, 7)], ws["F6"].value)
)",
                     out),
              std::string(c.e3) + " ['=D4*2', '=D5*2', '=D6*2'] =IF(合計=0,0,D6/合計)")
        << c.how;
  }
  // Written over elsewhere, the shared formula stays one.
  auto book = TovWorkbook::Open(form);
  book->FindSheet("一覧")->SetValue(5, 5, TCellValue::OfNumber(1));
  book->SaveAs(Path("dependent.xlsx"));
  EXPECT_EQ(Python(R"(
import re
ws = openpyxl.load_workbook(p)["一覧"]
xml = zipfile.ZipFile(p).read("xl/worksheets/sheet2.xml").decode()
print([ws[f"E{r}"].value for r in range(3, 7)], len(re.findall('t="shared"', xml)))
)",
                   Path("dependent.xlsx")),
            "['=D3*2', '=D4*2', 1, '=D6*2'] 3");
}

// A write into part of an array formula's cells (H3:H4 of the form) is
// refused before anything is written, with the spreadsheet program's
// message; a write over all of them replaces the array; a copy takes an
// array whole, or as values when it takes part of it. What was written is
// all in the saved file.
TEST_F(WorkbookFormulas, PartOfAnArrayFormulaIsNeverWrittenOverAndNothingWrittenIsDropped) {
  const std::string form = MakeFormulaForm(FormShape::LibreOffice);
  constexpr const char* kRefused = "配列の一部を変更することはできません。";
  const TCellValue one = TCellValue::OfNumber(1);
  const std::string untouched = "G2=None H3=H3:H4 =D3:D4*10 H4=None H9=None H10=None H11=None H20=None";
  struct Case {
    const char* how;
    std::function<void(TovWorksheet&)> write;
    std::string refused;  // the message, none when written
    std::string cells;
  } cases[] = {
      {"second cell", [&](TovWorksheet& s) { s.SetValue(4, 8, one); }, kRefused, untouched},
      {"first cell", [](TovWorksheet& s) { s.SetText(3, 8, "1"); }, kRefused, untouched},
      {"grid over part", [&](TovWorksheet& s) { s.SetValues(2, 7, {{one, one}, {one, one}}); }, kRefused, untouched},
      {"paste over part", [](TovWorksheet& s) { s.PasteText(4, 7, "1\t2\r\n"); }, kRefused, untouched},
      {"copy onto part", [](TovWorksheet& s) { s.CopyRange({1, 1, 1, 8}, 4, 1); }, kRefused, untouched},
      {"grid over all", [](TovWorksheet& s) { s.SetTexts(3, 8, {{"1"}, {"2"}}); }, "",
       "G2=None H3=1 H4=2 H9=None H10=None H11=None H20=None"},
      {"copied whole",
       [&](TovWorksheet& s) {
         s.CopyRange({3, 1, 4, 8}, 9, 1);
         s.SetValue(11, 8, TCellValue::OfNumber(42));
       },
       "", "G2=None H3=H3:H4 =D3:D4*10 H4=None H9=H9:H10 =D9:D10*10 H10=None H11=42 H20=None"},
      {"copied first cell", [](TovWorksheet& s) { s.CopyRange({3, 8, 3, 8}, 20, 8); }, "",
       "G2=None H3=H3:H4 =D3:D4*10 H4=None H9=None H10=None H11=None H20=0"},
  };
  for (const Case& c : cases) {
    auto book = TovWorkbook::Open(form);
    TovWorksheet sheet = *book->FindSheet("一覧");
    sheet.SetValue(5, 8, TCellValue::OfNumber(7));
    std::string refused;
    try {
      c.write(sheet);
    } catch (const EWorkbookError& e) {
      refused = e.what();
    }
    EXPECT_EQ(refused, c.refused) << c.how;
    const std::string out = Path("array.xlsx");
    book->SaveAs(out);
    EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p)["一覧"]
arrays = {r: a["ref"] for r, a in ws.formula_attributes.items() if a.get("t") == "array"}
show = lambda r: f"{arrays[r]} {ws[r].value}" if r in arrays else str(ws[r].value)
print(" ".join(f"{r}={show(r)}" for r in ("G2", "H3", "H4", "H9", "H10", "H11", "H20")), ws["H5"].value)
)",
                     out),
              c.cells + " 7")
        << c.how;
  }
}

// A block copy gives each copied formula its references moved by the
// copy's offset, absolute parts kept, as the spreadsheet program's range
// copy does; values stay values.
TEST_F(WorkbookFormulas, BlockCopiesMoveRelativeReferencesAndKeepAbsoluteOnes) {
  auto book = TovWorkbook::Open(MakeFormulaForm(FormShape::Gnumeric));
  TovWorksheet sheet = *book->FindSheet("一覧");
  sheet.SetValue(3, 4, TCellValue::OfNumber(5));
  // The report's body block of two rows, repeated below the total row.
  for (const int row : {9, 11}) sheet.CopyRange({3, 1, 4, 7}, row, 1);
  // Left of column A the reference has no cell.
  sheet.CopyRange({3, 5, 3, 5}, 13, 1);
  TovWorksheet cover = *book->FindSheet("表紙");
  sheet.CopyRange({7, 4, 7, 4}, 6, 2, &cover);
  book->SaveAs(Path("copied.xlsx"));
  EXPECT_EQ(Python(R"(
wb = openpyxl.load_workbook(p)
ws = wb["一覧"]
for r in (9, 10, 12):
    print([ws.cell(r, c).value for c in range(4, 8)])
print(ws["A13"].value, wb["表紙"]["B6"].value)
)",
                     Path("copied.xlsx")),
            "[5, '=D9*2', '=IF(合計=0,0,D9/合計)', '=IF($D$7=0,0,D9/$D$7)']\n"
            "[None, '=D10*2', '=IF(合計=0,0,D10/合計)', '=IF($D$7=0,0,D10/$D$7)']\n"
            "[None, '=D12*2', '=IF(合計=0,0,D12/合計)', '=IF($D$7=0,0,D12/$D$7)']\n"
            "=#REF!*2 =SUM(B2:B5)");
}

// A sheet named `name` whose cells, conditional format and list name it
// (quoted where a name needs it) beside a sheet 他: B1 = 'name'!A1+他!A1,
// the array C1:C2 = 'name'!A1:A2*2, the shared D1:D2 = 'name'!A1*3, a
// highlight on B1 where 'name'!$A$1 > 0 and a list on E1 over
// 'name'!$A$1:$A$2. Each sheet's copy, and the copies of a copy renamed,
// name themselves; 他 stays.
TEST_F(WorkbookFormulas, ASheetCopyNamesItselfWhereItsSourceNamedItselfUnderEveryName) {
  const std::string read = R"py(
wb = openpyxl.load_workbook(p)
for ws in wb:
    if ws.title == "他": continue
    cf = [r.formula[0] for c in ws.conditional_formatting for r in c.rules]
    dv = [d.formula1 for d in ws.data_validations.dataValidation]
    print(ws.title, "|", ws["B1"].value, ws["C1"].value, ws["D1"].value, *cf, *dv)
)py";
  for (const std::string name : {"一覧", "明細 一覧", "O'Brien"}) {
    const std::string path = Path("self.xlsx");
    Python("name = \"" + name + "\"\n" + R"py(
from openpyxl.formatting.rule import FormulaRule
from openpyxl.worksheet.datavalidation import DataValidation
q = "'" + name.replace("'", "''") + "'"
wb = openpyxl.Workbook()
ws = wb.active
ws.title = name
wb.create_sheet("他")
ws["A1"], ws["A2"] = 1, 2
ws["B1"] = f"={q}!A1+他!A1"
ws["C1"] = "=ARRAY"
ws["D1"], ws["D2"] = "=SHARED", "=SHARED"
ws.conditional_formatting.add("B1", FormulaRule(formula=[f"{q}!$A$1>0"]))
dv = DataValidation(type="list", formula1=f"{q}!$A$1:$A$2")
dv.add("E1")
ws.add_data_validation(dv)
wb.save(p)
z = zipfile.ZipFile(p)
parts = {n: z.read(n) for n in z.namelist()}
z.close()
xml = parts["xl/worksheets/sheet1.xml"].decode()
xml = xml.replace("<f>SHARED</f>", f'<f t="shared" ref="D1:D2" si="0">{q}!A1*3</f>', 1).replace("<f>SHARED</f>", '<f t="shared" si="0"/>')
xml = xml.replace("<f>ARRAY</f>", f'<f t="array" ref="C1:C2">{q}!A1:A2*2</f>')
parts["xl/worksheets/sheet1.xml"] = xml.encode()
with zipfile.ZipFile(p, "w") as z:
    for n, b in parts.items(): z.writestr(n, b)
)py",
           path);
    auto book = TovWorkbook::Open(path);
    book->CopySheet(0, 0).SetName("写し");
    book->CopySheet(1, 1);
    book->SaveAs(Path("copied.xlsx"));
    std::string expected;
    for (const std::string& sheet : {std::string("写し"), name + " (2)", name}) {
      const std::string q = SheetPrefix({sheet, {}, {}});
      expected += (expected.empty() ? "" : "\n") + sheet + " | =" + q + "A1+他!A1 =" + q + "A1:A2*2 =" + q + "A1*3 " + q +
                  "$A$1>0 " + q + "$A$1:$A$2";
    }
    EXPECT_EQ(Python(read, Path("copied.xlsx")), expected) << name;
  }
}

// The body row's highlight and lists (one of the later versions'
// extension among them) grow over every copy of the row, one range each; a
// rule over a cell a copy writes over goes with it; a copy above a
// highlight reads it from the new first cell, but not where the copy's
// would refer off the sheet (G5 = G2 > 0 copied two rows up).
TEST_F(WorkbookFormulas, RangeCopiesCarryHighlightsAndListsOverEveryRowWritten) {
  const std::string path = Path("rules.xlsx");
  Python(R"py(
from openpyxl.formatting.rule import FormulaRule
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook()
for title in ("明細", "上"):
    ws = wb.create_sheet(title)
    ws["A1"] = "見出し"
wb.remove(wb["Sheet"])
body, up = wb["明細"], wb["上"]
body.conditional_formatting.add("E3", FormulaRule(formula=["E3>$J$1"]))
for formula, cell in (("$K$1:$K$2", "C3"), ("$K$1:$K$2", "H6")):
    dv = DataValidation(type="list", formula1=formula)
    dv.add(cell)
    body.add_data_validation(dv)
up.conditional_formatting.add("E5", FormulaRule(formula=["AND(E5>0,D5<>\"\")"]))
up.conditional_formatting.add("G5", FormulaRule(formula=["G2>0"]))
wb.save(p)
# A list of the later versions' extension on D3.
z = zipfile.ZipFile(p)
parts = {n: z.read(n) for n in z.namelist()}
z.close()
x14 = ('<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">'
       '<x14:dataValidations count="1" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><x14:dataValidation type="list">'
       '<x14:formula1><xm:f>$K$1:$K$2</xm:f></x14:formula1><xm:sqref>D3</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>')
parts["xl/worksheets/sheet1.xml"] = parts["xl/worksheets/sheet1.xml"].decode().replace("</worksheet>", x14 + "</worksheet>").encode()
with zipfile.ZipFile(p, "w") as z:
    for n, b in parts.items(): z.writestr(n, b)
)py",
         path);
  auto book = TovWorkbook::Open(path);
  TovWorksheet body = *book->FindSheet("明細");
  for (int row = 4; row <= 10; ++row) body.CopyRange({3, 1, 3, 12}, row, 1);
  book->FindSheet("上")->CopyRange({5, 1, 5, 12}, 3, 1);
  book->SaveAs(Path("filled.xlsx"));
  EXPECT_EQ(Python(R"py(
import xml.etree.ElementTree as ET
wb = openpyxl.load_workbook(p)
for ws in wb:
    print(ws.title, [(str(c.sqref), [r.formula[0] for r in c.rules]) for c in ws.conditional_formatting],
          [(str(d.sqref), d.formula1) for d in ws.data_validations.dataValidation])
z = zipfile.ZipFile(p)
sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
print(sheet.find("{*}dataValidations").get("count"), [e.text for e in sheet.iter() if e.tag.endswith("}sqref")])
)py",
                   Path("filled.xlsx")),
            "明細 [('E3:E10', ['E3>$J$1'])] [('C3:C10', '$K$1:$K$2')]\n"
            "上 [('E3 E5', ['AND(E3>0,D3<>\"\")']), ('G5', ['G2>0'])] []\n"
            "1 ['D3:D10']");
}

}  // namespace
