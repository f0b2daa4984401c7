// What two spreadsheet programs show of the workbooks a test writes:
// LibreOffice headless and Gnumeric's ssconvert read every file with their
// default settings (no recalculation asked for) and give each sheet as CSV.
// One run of LibreOffice converts all of a test's files. Beside them: a form
// shaped as each program writes one, with formulas over the form sheet, a
// picture and a comment; a form whose figures hang on its form sheet in
// every way (a book name, a pivot, a merged column, a note, a whole-column
// sum, a link to another book); and a check of the package's parts.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/core/workbook_fixture.h"

namespace testing_workbook {

inline constexpr const char* kSoffice = "/usr/bin/soffice";
inline constexpr const char* kSsconvert = "/usr/bin/ssconvert";
// Every sheet of a workbook as its own CSV file, UTF-8, comma-separated.
inline constexpr const char* kAllSheetsCsv = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
// A program run is bounded so that a hanging converter fails the test.
inline constexpr int kProgramTimeoutMs = 120000;

// The form sheet of MakeReportForm and what refers to it.
inline constexpr const char* kReportFormSheet = "明細 一覧";
inline constexpr const char* kReportCoverSheet = "表紙";
inline constexpr int kReportBodyTop = 3;
inline constexpr int kReportBodyRows = 10;
// Cells of the cover: the count of names in the body (column B), the form's
// total row of column D, and the sum of column D through a defined name.
inline constexpr int kCoverCountRow = 1, kCoverTotalRow = 2, kCoverNamedSumRow = 3;
// The form's total row: column D summed, column E (ten times D, a formula
// filled down the body) summed.
inline constexpr int kReportTotalRow = 13;
inline constexpr int kFormTotalColumn = 4, kFormTimesTenColumn = 5;

// A form as `shape`'s program writes one: the cover sheet 表紙 with
// COUNTA('明細 一覧'!B3:B12), ='明細 一覧'!D13 and SUM(明細合計) (a defined
// name over D3:D12), then the active form sheet 明細 一覧 with E3:E12 one
// shared formula IF(D3="","",D3*10), the total row 13 summing D and E, a
// picture beside the body and a comment on A1. Cached results are the empty
// form's.
inline void MakeReportForm(FormShape shape, const std::string& path) {
  RunPython(FormPartsScript(shape) + R"py(
import base64
on = "1" if gnumeric else "true"
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
ct = "application/vnd.openxmlformats-officedocument."
form = "明細 一覧"
q = "'" + form + "'"
def inline(ref, text): return f'<c r="{ref}" t="inlineStr"><is><t>{text}</t></is></c>'
def num(ref, formula, value): return f'<c r="{ref}"><f>{formula}</f><v>{value}</v></c>'
body = ""
for r in range(3, 13):
    e = '<f t="shared" ref="E3:E12" si="0">IF(D3="","",D3*10)</f>' if r == 3 else '<f t="shared" si="0"/>'
    body += f'<row r="{r}"><c r="E{r}" t="str">{e}<v></v></c></row>'
margins = '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
formsheet = part(f'<worksheet {main}>', '<dimension ref="A1:E13"/>',
    f'<sheetViews><sheetView tabSelected="{on}" workbookViewId="0"/></sheetViews>', '<sheetFormatPr defaultRowHeight="13.5"/>',
    '<sheetData><row r="1">' + inline("A1", "明細") + '</row>' + body
    + '<row r="13">' + inline("A13", "合計") + num("D13", "SUM(D3:D12)", 0) + num("E13", "SUM(E3:E12)", 0) + '</row></sheetData>',
    margins, '<drawing r:id="rId1"/>', '<legacyDrawing r:id="rId2"/>', '</worksheet>')
cover = part(f'<worksheet {main}>', '<dimension ref="A1:B3"/>', '<sheetViews><sheetView workbookViewId="0"/></sheetViews>',
    '<sheetData><row r="1">' + inline("A1", "件数") + num("B1", f"COUNTA({q}!B3:B12)", 0) + '</row>'
    + '<row r="2">' + inline("A2", "合計") + num("B2", f"{q}!D13", 0) + '</row>'
    + '<row r="3">' + inline("A3", "名前") + num("B3", "SUM(明細合計)", 0) + '</row></sheetData>', margins, '</worksheet>')
xdr = 'xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
drawing = part(f'<xdr:wsDr {xdr}>',
    '<xdr:oneCellAnchor><xdr:from><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>'
    '<xdr:ext cx="952500" cy="952500"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id="1" name="ロゴ"/><xdr:cNvPicPr/></xdr:nvPicPr>'
    f'<xdr:blipFill><a:blip xmlns:r="{rel[:-1]}" r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
    '<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="952500"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr>'
    '</xdr:pic><xdr:clientData/></xdr:oneCellAnchor>', '</xdr:wsDr>')
comments = part(f'<comments {ns}>', '<authors><author>作成者</author></authors>',
    '<commentList><comment ref="A1" authorId="0"><text><t>記入例を見よ</t></text></comment></commentList>', '</comments>')
vml = ('<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel">'
    '<o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/></o:shapelayout>'
    '<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe"><v:stroke joinstyle="miter"/>'
    '<v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
    '<v:shape id="_x0000_s1025" type="#_x0000_t202" style="position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;'
    'height:59.25pt;z-index:1;visibility:hidden" fillcolor="#ffffe1" o:insetmode="auto"><v:fill color2="#ffffe1"/>'
    '<v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/><v:textbox/><x:ClientData ObjectType="Note">'
    '<x:MoveWithCells/><x:SizeWithCells/><x:Anchor>1, 15, 0, 2, 3, 15, 3, 16</x:Anchor><x:AutoFill>False</x:AutoFill>'
    '<x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData></v:shape></xml>')
png = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==")
def rels(*items):
    return part(f'<Relationships xmlns="{pkg}">',
                *[f'<Relationship Id="rId{i + 1}" Type="{rel}{t}" Target="{g}"/>' for i, (t, g) in enumerate(items)], '</Relationships>')
parts = {
  "[Content_Types].xml": part('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
      '<Default Extension="xml" ContentType="application/xml"/>', '<Default Extension="png" ContentType="image/png"/>',
      f'<Default Extension="vml" ContentType="{ct}vmlDrawing"/>',
      f'<Override PartName="/xl/workbook.xml" ContentType="{ct}spreadsheetml.sheet.main+xml"/>',
      f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{ct}spreadsheetml.worksheet+xml"/>',
      f'<Override PartName="/xl/worksheets/sheet2.xml" ContentType="{ct}spreadsheetml.worksheet+xml"/>',
      f'<Override PartName="/xl/styles.xml" ContentType="{ct}spreadsheetml.styles+xml"/>',
      f'<Override PartName="/xl/drawings/drawing1.xml" ContentType="{ct}drawing+xml"/>',
      f'<Override PartName="/xl/comments1.xml" ContentType="{ct}spreadsheetml.comments+xml"/>', '</Types>'),
  "_rels/.rels": rels(("officeDocument", "xl/workbook.xml")),
  "xl/workbook.xml": part(f'<workbook {main}>', '<bookViews><workbookView activeTab="1"/></bookViews>',
      f'<sheets><sheet name="表紙" sheetId="1" r:id="rId2"/><sheet name="{form}" sheetId="2" r:id="rId3"/></sheets>',
      f'<definedNames><definedName name="明細合計">{q}!$D$3:$D$12</definedName></definedNames>', '</workbook>'),
  "xl/_rels/workbook.xml.rels": rels(("styles", "styles.xml"), ("worksheet", "worksheets/sheet1.xml"), ("worksheet", "worksheets/sheet2.xml")),
  "xl/styles.xml": part(f'<styleSheet {ns}>', '<fonts count="1"><font><sz val="10"/><name val="Arial"/></font></fonts>',
      '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>',
      '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>',
      '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>',
      '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>', '</styleSheet>'),
  "xl/worksheets/sheet1.xml": cover,
  "xl/worksheets/sheet2.xml": formsheet,
  "xl/worksheets/_rels/sheet2.xml.rels": rels(("drawing", "../drawings/drawing1.xml"), ("vmlDrawing", "../drawings/vmlDrawing1.vml"),
                                              ("comments", "../comments1.xml")),
  "xl/drawings/drawing1.xml": drawing,
  "xl/drawings/_rels/drawing1.xml.rels": rels(("image", "../media/image1.png")),
  "xl/drawings/vmlDrawing1.vml": vml,
  "xl/comments1.xml": comments,
}
with zipfile.ZipFile(p, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
    z.writestr("xl/media/image1.png", png)
)py",
            path);
}

// The figures form (MakeFiguresForm): its total row, the column merged down
// its body, the row of the pivot's sum.
inline constexpr int kFiguresTotalRow = 30;
inline constexpr int kFiguresNoteColumn = 13;
inline constexpr int kFiguresPivotRow = 4;

// A form whose figures hang on its form sheet 明細 in the ways forms hold
// them: body rows from 3 (名前 B, スキーマ C, 番号 D), a ratio E = D/合計
// over the book's name 合計 (明細!$D$30, the sum of D) with E30 their sum,
// a note on B3 and 備考 merged down the body (M3:M29); the sheet 集計 with
// a pivot table summing 番号 over 明細!B2:D29; the cover 表紙 with B1 the
// sum of 明細's whole column D and B2 a figure of another book
// ([1]Sheet1!$A$1*2, 42 as cached).
inline void MakeFiguresForm(const std::string& path) {
  RunPython(R"py(
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
cover = wb.active
cover.title = "表紙"
cover["A1"] = "番号合計"
cover["B1"] = "=SUM(明細!D:D)"
cover["A2"] = "外部"
cover["B2"] = 0  # the link's formula goes in below
pivot = wb.create_sheet("集計")
pivot["A3"] = "合計 / 番号"
pivot["A4"] = 0
form = wb.create_sheet("明細")
form["A1"] = "明細"
for c, t in (("B2", "名前"), ("C2", "スキーマ"), ("D2", "番号"), ("E2", "比率"), ("M2", "備考")):
    form[c] = t
for r in range(3, 30):
    form[f"E{r}"] = f'=IF(D{r}="","",D{r}/合計)'
form["A30"] = "合計"
form["D30"] = "=SUM(D3:D29)"
form["E30"] = "=SUM(E3:E29)"
form["M3"] = "備考"
form.merge_cells("M3:M29")
form["B3"].comment = Comment("記入例", "作成者")
wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("合計", attr_text="明細!$D$30"))
wb.active = 2
for ws in wb: ws.sheet_view.tabSelected = ws.title == "明細"
wb.save(p)

# A pivot table on 集計 over 明細!B2:D29 and a link to another book on the cover.
z = zipfile.ZipFile(p)
parts = {n: z.read(n) for n in z.namelist()}
z.close()
def text(n): return parts[n].decode()
main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
relns = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
ct = "application/vnd.openxmlformats-officedocument.spreadsheetml."
decl = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
def rels(*items):
    return decl + f'<Relationships xmlns="{pkg}">' + "".join(
        f'<Relationship Id="{i}" Type="{rel}{t}" Target="{g}"{m}/>' for i, t, g, m in items) + '</Relationships>'
parts["xl/pivotCache/pivotCacheDefinition1.xml"] = (decl + f'<pivotCacheDefinition {main} {relns} refreshOnLoad="0" recordCount="0">'
    '<cacheSource type="worksheet"><worksheetSource ref="B2:D29" sheet="明細"/></cacheSource><cacheFields count="3">'
    '<cacheField name="名前" numFmtId="0"><sharedItems containsBlank="1" count="0"/></cacheField>'
    '<cacheField name="スキーマ" numFmtId="0"><sharedItems containsBlank="1" count="0"/></cacheField>'
    '<cacheField name="番号" numFmtId="0"><sharedItems containsString="0" containsBlank="1" containsNumber="1" containsInteger="1" minValue="0" maxValue="0"/></cacheField>'
    '</cacheFields></pivotCacheDefinition>').encode()
parts["xl/pivotTables/pivotTable1.xml"] = (decl + f'<pivotTableDefinition {main} name="集計表" cacheId="1" dataCaption="値" '
    'applyNumberFormats="0" applyBorderFormats="0" applyFontFormats="0" applyPatternFormats="0" applyAlignmentFormats="0" '
    'applyWidthHeightFormats="1" updatedVersion="6" minRefreshableVersion="3" createdVersion="6" useAutoFormatting="1" itemPrintTitles="1" indent="0" outline="1" outlineData="1">'
    '<location ref="A3:A4" firstHeaderRow="1" firstDataRow="1" firstDataCol="0"/>'
    '<pivotFields count="3"><pivotField showAll="0"/><pivotField showAll="0"/><pivotField dataField="1" showAll="0"/></pivotFields>'
    '<rowItems count="1"><i/></rowItems><colItems count="1"><i/></colItems>'
    '<dataFields count="1"><dataField name="合計 / 番号" fld="2" baseField="0" baseItem="0"/></dataFields></pivotTableDefinition>').encode()
parts["xl/pivotTables/_rels/pivotTable1.xml.rels"] = rels(("rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml", "")).encode()
parts["xl/worksheets/_rels/sheet2.xml.rels"] = rels(("rId1", "pivotTable", "../pivotTables/pivotTable1.xml", "")).encode()
parts["xl/externalLinks/externalLink1.xml"] = (decl + f'<externalLink {main} {relns}><externalBook r:id="rId1">'
    '<sheetNames><sheetName val="Sheet1"/></sheetNames><sheetDataSet><sheetData sheetId="0"><row r="1"><cell r="A1"><v>21</v></cell></row>'
    '</sheetData></sheetDataSet></externalBook></externalLink>').encode()
parts["xl/externalLinks/_rels/externalLink1.xml.rels"] = rels(("rId1", "externalLinkPath", "source.xlsx", ' TargetMode="External"')).encode()
s = text("[Content_Types].xml").replace("</Types>",
    f'<Override PartName="/xl/pivotCache/pivotCacheDefinition1.xml" ContentType="{ct}pivotCacheDefinition+xml"/>'
    f'<Override PartName="/xl/pivotTables/pivotTable1.xml" ContentType="{ct}pivotTable+xml"/>'
    f'<Override PartName="/xl/externalLinks/externalLink1.xml" ContentType="{ct}externalLink+xml"/></Types>')
parts["[Content_Types].xml"] = s.encode()
s = text("xl/_rels/workbook.xml.rels").replace("</Relationships>",
    f'<Relationship Id="rIdP1" Type="{rel}pivotCacheDefinition" Target="pivotCache/pivotCacheDefinition1.xml"/>'
    f'<Relationship Id="rIdX1" Type="{rel}externalLink" Target="externalLinks/externalLink1.xml"/></Relationships>')
parts["xl/_rels/workbook.xml.rels"] = s.encode()
s = text("xl/workbook.xml").replace(f"<workbook {main}>", f"<workbook {main} {relns}>", 1)
s = s.replace("<definedNames>", '<externalReferences><externalReference r:id="rIdX1"/></externalReferences><definedNames>')
s = s.replace("</workbook>", '<pivotCaches><pivotCache cacheId="1" r:id="rIdP1"/></pivotCaches></workbook>')
parts["xl/workbook.xml"] = s.encode()
s = text("xl/worksheets/sheet1.xml")
s = s.replace('<c r="B2" t="n"><v>0</v></c>', '<c r="B2"><f>[1]Sheet1!$A$1*2</f><v>42</v></c>')
parts["xl/worksheets/sheet1.xml"] = s.encode()
with zipfile.ZipFile(p, "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items(): z.writestr(n, b)
)py",
            path);
}

// For each file, per sheet: "P" when a picture hangs on it, "C" when
// comments do; then "orphans:" and the parts nothing refers to, "untyped:"
// and the parts without a content type, "dangling:" and the parts referred
// to that are missing. One interpreter reads all files.
inline std::map<std::string, std::string> PackageFacts(const std::vector<std::string>& paths) {
  std::string joined;
  for (const std::string& path : paths) joined += (joined.empty() ? "" : "\n") + path;
  const std::string printed = RunPython(R"py(
import posixpath, xml.etree.ElementTree as ET
for p in p.split("\n"):
  z = zipfile.ZipFile(p)
  names = set(z.namelist())
  def rels_of(part):
      folder, base = posixpath.split(part)
      rp = posixpath.join(folder, "_rels", base + ".rels")
      if rp not in names: return []
      out = []
      for r in ET.fromstring(z.read(rp)):
          if r.get("TargetMode") == "External": continue
          t = r.get("Target")
          out.append((r.get("Type").rsplit("/", 1)[1], t[1:] if t.startswith("/") else posixpath.normpath(posixpath.join(folder, t))))
      return out
  reached, todo = set(), [""]
  while todo:
      for kind, target in rels_of(todo.pop()):
          if target not in reached:
              reached.add(target); todo.append(target)
  wb = [t for k, t in rels_of("") if k == "officeDocument"][0]
  ids = {r.get("Id"): r.get("Target") for r in ET.fromstring(z.read(posixpath.join(posixpath.dirname(wb), "_rels", posixpath.basename(wb) + ".rels")))}
  m = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
  for s in ET.fromstring(z.read(wb)).find(m + "sheets"):
      rid = [v for k, v in s.attrib.items() if k.endswith("}id")][0]
      sheet = posixpath.normpath(posixpath.join(posixpath.dirname(wb), ids[rid]))
      kinds = dict(rels_of(sheet))
      pic = "drawing" in kinds and any(k == "image" and t in names for k, t in rels_of(kinds["drawing"]))
      com = "comments" in kinds and kinds["comments"] in names and "vmlDrawing" in kinds and kinds["vmlDrawing"] in names
      print(s.get("name") + ":" + ("P" if pic else "") + ("C" if com else ""))
  types = ET.fromstring(z.read("[Content_Types].xml"))
  c = "{http://schemas.openxmlformats.org/package/2006/content-types}"
  overrides = {o.get("PartName")[1:] for o in types.findall(c + "Override")}
  defaults = {d.get("Extension").lower() for d in types.findall(c + "Default")}
  parts = [n for n in names if not n.endswith(".rels") and n != "[Content_Types].xml"]
  print("orphans:", sorted(n for n in parts if n not in reached))
  print("untyped:", sorted(n for n in parts if n not in overrides and n.rsplit(".", 1)[-1].lower() not in defaults))
  print("dangling:", sorted(n for n in reached if n not in names))
  print("==")
)py",
                   joined);
  std::map<std::string, std::string> facts;
  size_t at = 0;
  for (const std::string& path : paths) {
    const size_t end = printed.find("\n==", at);
    facts[path] = printed.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? printed.size() : end + 4;
  }
  return facts;
}
inline std::string PackageFacts(const std::string& path) { return PackageFacts(std::vector<std::string>{path}).at(path); }

// A CSV text as rows of cells.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n') {
      rows.back().push_back(std::move(cell));
      cell.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      cell += c;
    }
  }
  if (!cell.empty() || !rows.back().empty()) rows.back().push_back(cell);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// One program's view of a workbook: each sheet's cells by name, and what
// the program said about the file.
struct TProgramView {
  std::map<std::string, std::vector<std::vector<std::string>>> Sheets;
  std::string Said;
  // The shown text of a cell (1-based), empty when outside the sheet.
  std::string Cell(const std::string& sheet, int row, int column) const {
    const auto s = Sheets.find(sheet);
    if (s == Sheets.end() || row < 1 || static_cast<size_t>(row) > s->second.size()) return {};
    const auto& cells = s->second[static_cast<size_t>(row - 1)];
    return static_cast<size_t>(column) <= cells.size() && column >= 1 ? cells[static_cast<size_t>(column - 1)] : "";
  }
  // Whatever shows an error: a broken formula's marker in a cell, or the
  // program's complaint.
  std::vector<std::string> Errors() const {
    static const char* const kMarkers[] = {"#NAME?", "#REF!", "Err:", "#VALUE!", "Unknown sheet", "Invalid expression",
                                           "repair", "could not be loaded"};
    std::vector<std::string> found;
    for (const char* marker : kMarkers) {
      bool seen = Said.find(marker) != std::string::npos;
      for (const auto& [name, rows] : Sheets)
        for (const auto& row : rows)
          for (const auto& cell : row) seen = seen || cell.find(marker) != std::string::npos;
      if (seen) found.push_back(marker);
    }
    return found;
  }
};

struct TProgramViews {
  TProgramView LibreOffice, Gnumeric;
};

namespace detail {
// What a started program said once it ended.
inline std::string Finish(QProcess& process) {
  const std::string program = process.program().toStdString();
  EXPECT_TRUE(process.waitForFinished(kProgramTimeoutMs)) << program;
  EXPECT_EQ(process.exitCode(), 0) << program << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
}
inline std::string RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return Finish(process);
}
// The version the installed LibreOffice reports as its own ("7.4"), read
// from its registry; empty when not found.
inline QString OfficeVersion() {
  const QString program = QFileInfo(kSoffice).canonicalFilePath();
  QFile registry(QFileInfo(program).absolutePath() + "/../share/.registry/main.xcd");
  if (!registry.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression version(R"(<prop oor:name="ooSetupVersion">\s*<value>([^<]+)</value>)");
  return version.match(QString::fromUtf8(registry.readAll())).captured(1);
}
// The profile LibreOffice runs with in `folder`. A profile that has not
// recorded the version last run has LibreOffice run its drawing self-tests
// at every start, most of a conversion's time, though a headless run never
// draws: the profile records this version as run, which changes nothing of
// what LibreOffice reads or writes.
inline QString ProfileArgument(const QString& folder) {
  const QString profile = QDir(folder).absoluteFilePath("lo-profile");
  const QString settings = profile + "/user/registrymodifications.xcu";
  static const QString version = OfficeVersion();
  if (!version.isEmpty() && !QFileInfo::exists(settings) && QDir().mkpath(profile + "/user")) {
    QFile file(settings);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << settings.toStdString();
    file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
                "<value>" +
                version + "</value></prop></item>\n</oor:items>\n")
                   .toUtf8());
  }
  return "-env:UserInstallation=file://" + profile;
}
// The sheets of `base` among the CSV files of `folder` ("<base>-<sheet>.csv").
inline void ReadSheets(const QString& folder, const QString& base, TProgramView& view) {
  for (const QFileInfo& f : QDir(folder).entryInfoList({base + "-*.csv"}, QDir::Files)) {
    QFile file(f.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString sheet = f.completeBaseName().mid(base.size() + 1);
    view.Sheets[sheet.toStdString()] = ParseCsv(QString::fromUtf8(file.readAll()).toStdString());
  }
}
}  // namespace detail

// What each program shows of `files`, converted in `folder`: one
// LibreOffice run for all of them, one ssconvert per file, all running side
// by side. The sheets of a file are found by its stem, so no stem may be
// another's followed by "-".
inline std::map<std::string, TProgramViews> ReadWithPrograms(const std::vector<std::string>& files,
                                                             const std::string& folder) {
  const QString work = QString::fromStdString(folder);
  const QString office = work + "/libreoffice", gnumeric = work + "/gnumeric";
  QDir().mkpath(office);
  QDir().mkpath(gnumeric);
  QStringList arguments{detail::ProfileArgument(work), "--headless", "--convert-to", kAllSheetsCsv, "--outdir", office};
  for (const std::string& f : files) arguments << QString::fromStdString(f);
  QProcess officeRun;
  officeRun.start(kSoffice, arguments);
  std::vector<std::unique_ptr<QProcess>> gnumericRuns;
  for (const std::string& f : files) {
    const QString base = QFileInfo(QString::fromStdString(f)).completeBaseName();
    gnumericRuns.push_back(std::make_unique<QProcess>());
    gnumericRuns.back()->start(kSsconvert, {"-S", QString::fromStdString(f), gnumeric + "/" + base + "-%s.csv"});
  }
  const std::string officeSaid = detail::Finish(officeRun);
  std::map<std::string, TProgramViews> views;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& f = files[i];
    const QString base = QFileInfo(QString::fromStdString(f)).completeBaseName();
    TProgramViews& view = views[f];
    detail::ReadSheets(office, base, view.LibreOffice);
    view.Gnumeric.Said = detail::Finish(*gnumericRuns[i]);
    detail::ReadSheets(gnumeric, base, view.Gnumeric);
    EXPECT_FALSE(view.LibreOffice.Sheets.empty()) << "LibreOffice could not read " << f << "\n" << officeSaid;
    EXPECT_FALSE(view.Gnumeric.Sheets.empty()) << "Gnumeric could not read " << f << "\n" << view.Gnumeric.Said;
  }
  return views;
}

// Each program's own .xlsx of `source`, named "<stem>-libreoffice.xlsx" and
// "<stem>-gnumeric.xlsx" in `folder`: the same form as each program saves it.
// `folder` may be the one ReadWithPrograms works in later, so that
// LibreOffice makes its profile once.
inline std::vector<std::string> SavedByPrograms(const std::string& source, const std::string& folder) {
  const QString work = QString::fromStdString(folder);
  const QString stem = QFileInfo(QString::fromStdString(source)).completeBaseName();
  const QString office = work + "/own-libreoffice";
  QDir().mkpath(office);
  detail::RunProgram(kSoffice, {detail::ProfileArgument(work), "--headless", "--convert-to", "xlsx", "--outdir", office,
                                QString::fromStdString(source)});
  const QString fromOffice = work + "/" + stem + "-libreoffice.xlsx";
  const QString fromGnumeric = work + "/" + stem + "-gnumeric.xlsx";
  QFile::remove(fromOffice);
  QFile::rename(office + "/" + stem + ".xlsx", fromOffice);
  detail::RunProgram(kSsconvert, {QString::fromStdString(source), fromGnumeric});
  return {fromOffice.toStdString(), fromGnumeric.toStdString()};
}

// The rules form (MakeRulesForm): its detail sheet, total row and the fill
// of its highlight.
inline constexpr const char* kRulesFormSheet = "一覧";
inline constexpr int kRulesTotalRow = 22;
inline constexpr const char* kRulesHighlight = "FF0000";

// A form whose detail sheet 一覧 names itself, bare and quoted: body rows
// from 3 (名前 B, スキーマ C, 番号 D), the ratio E3 = D3/'一覧'!$D$22 on
// the first body row alone, the total row 22 (D22 = SUM(D3:D21), E22 =
// SUM(E3:E21)), the mean ratio J1 = 1/COUNT(一覧!D3:D21); a highlight (red
// fill) on E3 where E3 >= 一覧!$J$1, a list on C3 over 一覧!$K$1:$L$1 (S1,
// S2) and a chart of 一覧!$D$3:$D$21. A1 holds text, so that every sheet's
// used area starts there.
inline void MakeRulesForm(const std::string& path) {
  RunPython(R"py(
from openpyxl.formatting.rule import FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "一覧"
ws["A1"] = "明細"
ws["J1"] = "=IF(COUNT(一覧!D3:D21)=0,0,1/COUNT(一覧!D3:D21))"
ws["K1"], ws["L1"] = "S1", "S2"
for c, t in (("B2", "名前"), ("C2", "スキーマ"), ("D2", "番号"), ("E2", "比率")): ws[c] = t
ws["E3"] = "=IF(D3=\"\",\"\",D3/'一覧'!$D$22)"
ws["A22"], ws["D22"], ws["E22"] = "合計", "=SUM(D3:D21)", "=SUM(E3:E21)"
red = PatternFill("solid", bgColor="FF0000", fgColor="FF0000")
ws.conditional_formatting.add("E3", FormulaRule(formula=["E3>=一覧!$J$1"], fill=red))
dv = DataValidation(type="list", formula1="一覧!$K$1:$L$1", allow_blank=True)
dv.add("C3")
ws.add_data_validation(dv)
chart = BarChart()
chart.add_data(Reference(ws, min_col=4, min_row=3, max_row=21))
ws.add_chart(chart, "N3")
wb.save(p)
)py",
            path);
}

// Each file as LibreOffice and Gnumeric save what they read of it, as
// .xlsx files of their own in `folder` (one LibreOffice run for all; one
// ssconvert a file, side by side): what each program made of a file's
// conditional formats and validations, and the figures it worked out.
// Beside them LibreOffice's HTML of each file, which shows the cells its
// conditional formats fill (one more run). Stems as ReadWithPrograms.
struct TResaved {
  std::string LibreOffice, Gnumeric, Html;
};
inline std::map<std::string, TResaved> ResavedByPrograms(const std::vector<std::string>& files,
                                                         const std::string& folder) {
  const QString work = QString::fromStdString(folder);
  const QString office = work + "/resaved-libreoffice", gnumeric = work + "/resaved-gnumeric", html = work + "/html";
  for (const QString& f : {office, gnumeric, html}) QDir().mkpath(f);
  QStringList names;
  for (const std::string& f : files) names << QString::fromStdString(f);
  std::vector<std::unique_ptr<QProcess>> gnumericRuns;
  std::map<std::string, TResaved> saved;
  for (const std::string& f : files) {
    const QString base = QFileInfo(QString::fromStdString(f)).completeBaseName();
    saved[f] = {(office + "/" + base + ".xlsx").toStdString(), (gnumeric + "/" + base + ".xlsx").toStdString(),
                (html + "/" + base + ".html").toStdString()};
    gnumericRuns.push_back(std::make_unique<QProcess>());
    gnumericRuns.back()->start(kSsconvert, {QString::fromStdString(f), QString::fromStdString(saved[f].Gnumeric)});
  }
  for (const auto& [format, out] : {std::pair{"xlsx", office}, std::pair{"html", html}}) {
    detail::RunProgram(kSoffice, QStringList{detail::ProfileArgument(work), "--headless", "--convert-to", format,
                                             "--outdir", out} + names);
  }
  for (const auto& run : gnumericRuns) detail::Finish(*run);
  return saved;
}

// The cells (as "E3") of each sheet that LibreOffice's HTML shows with the
// fill `color`, one line a sheet: "<sheet>: E3 E4", for each file. Every sheet's used area
// must start at A1 and hold no merged cells.
inline std::map<std::string, std::string> FilledCells(const std::vector<std::string>& htmls, const std::string& color) {
  return RunPythonOnEach("color = \"" + color + "\"\n" + R"py(
import re
text = open(p, encoding="utf-8").read()
for chunk in re.split(r'<A NAME="table\d+">', text)[1:]:
    name = re.search(r"<em>(.*?)</em>", chunk).group(1)
    cells = []
    for r, row in enumerate(re.findall(r"<tr>(.*?)</tr>", chunk, re.S), 1):
        for c, cell in enumerate(re.findall(r"<td([^>]*)>", row), 1):
            if f'bgcolor="#{color}"' in cell:
                cells.append(openpyxl.utils.get_column_letter(c) + str(r))
    print(name + ":", " ".join(cells))
)py",
                         htmls);
}

}  // namespace testing_workbook
