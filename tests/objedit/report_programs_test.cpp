// Reports filled into a form as LibreOffice and Gnumeric show them: the
// object list, the connection window's reports per object (files and
// sheets), and the table and view editors' reports, each into forms shaped
// as both programs write them and into forms those programs saved
// themselves. Both programs read every output once.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTreeWidget>

#include "app/fmain.h"
#include "app/fmainact.h"
#include "app/core/ovkinds.h"
#include "app/fobjtree.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/fviewcore.h"
#include "objedit/ftable.h"
#include "objedit/fview.h"
#include "platform/qstr.h"
#include "tests/objedit/frames_fixture.h"
#include "tests/ui/core/spreadsheet_programs.h"

namespace testing_objedit {
namespace {

using testing_workbook::FormShape;
using testing_workbook::kReportCoverSheet;
using testing_workbook::kReportFormSheet;
using testing_workbook::kReportTotalRow;
using testing_workbook::kFiguresNoteColumn;
using testing_workbook::kFiguresPivotRow;
using testing_workbook::kFiguresTotalRow;

// A report's output and what it must show.
struct TReportOutput {
  std::string File;
  std::vector<std::string> FormSheets;  // the sheets made from the form sheet, in order
  std::vector<std::string> Totals;      // each one's total of column D
  // The cover's count of names, total and sum through the defined name.
  std::vector<std::string> Cover;
  bool FormSheetRenamed = false;  // renamed or deleted: what referred to it must follow
};

class ReportProgramsTest : public FramesTest {
 protected:
  void Select(TfrmObject& window, const std::vector<std::pair<int, std::string>>& items) {
    window.lstObject->clear();
    window.lstObject->setColumnCount(3);
    for (const auto& [kind, name] : items) {
      auto* item = new QTreeWidgetItem(window.lstObject, {QString::fromStdString(name), "S1", Q(ObjectKindName(kind))});
      SetItemImage(*item, kind);
      item->setSelected(true);
    }
  }
  void RunReport(TfrmObject& window, const std::string& caption, const std::string& chosen) {
    env.Dialogs().QueueFile(chosen);
    env.Dialogs().QueueMessage(IDOK);
    main->actMain->BuildReportMenu();
    window.CopyReportMenu();
    for (QAction* item : window.mnuReport->actions())
      if (item->text().toStdString() == caption) return item->trigger();
    ADD_FAILURE() << caption;
  }
  static std::string Facts(const std::vector<std::string>& formSheets) {
    std::string facts = std::string(kReportCoverSheet) + ":\n";
    for (const std::string& s : formSheets) facts += s + ":PC\n";
    return facts + "orphans: []\nuntyped: []\ndangling: []";
  }
};

TEST_F(ReportProgramsTest, EveryReportIntoAFormShowsItsFiguresPicturesAndCommentsInBothPrograms) {
  TfrmObject* window = LogonWithObjects();
  const std::string xlsdef = ShareDir + "xlsdef/";
  const std::string programs = env.Path("programs");
  const std::string out = env.Path("out") + "/";
  QDir().mkpath(QString::fromStdString(xlsdef));
  QDir().mkpath(QString::fromStdString(out));
  testing_workbook::MakeReportForm(FormShape::LibreOffice, xlsdef + "lo.xlsx");
  testing_workbook::MakeReportForm(FormShape::Gnumeric, xlsdef + "gn.xlsx");
  for (const std::string& saved : testing_workbook::SavedByPrograms(xlsdef + "lo.xlsx", programs))
    QFile::copy(QString::fromStdString(saved), QString::fromStdString(xlsdef + QFileInfo(Q(saved)).fileName().toStdString()));
  const std::vector<std::string> forms{"lo", "gn", "lo-libreoffice", "lo-gnumeric"};
  // SEQ in column D, names in column B: the body rows the form's formulas count and sum.
  const std::string body = "<BODY NAME=\"SEQ\" ROW=\"1\" COL=\"4\"/><BODY NAME=\"COLUMNNAME\" ROW=\"1\" COL=\"2\"/>";
  for (const std::string& f : forms) {
    const std::string form = "XLSFILE=\"" + f + ".xlsx\" BODYTOP=\"3\"";
    Definition("一覧-" + f, "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF " + form + " BODYCOUNT=\"10\">"
                            "<HEADER NAME=\"OBJECTTYPE\" ROW=\"2\" COL=\"1\"/><BODY NAME=\"SEQ\" ROW=\"1\" COL=\"4\"/>"
                            "<BODY NAME=\"OBJECTNAME\" ROW=\"1\" COL=\"2\"/><BODY NAME=\"SCHEMA\" ROW=\"1\" COL=\"3\"/>"
                            "</XLSDEF></OVDOC>");
    // One row a block: the body's first row is copied for every further column.
    for (const auto& [name, output] : {std::pair{"表-", "1"}, std::pair{"表ファイル-", "0"}})
      Definition(name + f, "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF TYPE=\"TABLE\" OUTPUTTYPE=\"" + std::string(output) + "\" " +
                               form + " BODYCOUNT=\"1\">" + body + "</XLSDEF></OVDOC>");
    Definition("ビュー-" + f, "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF TYPE=\"VIEW\" " + form + " BODYCOUNT=\"10\">" + body +
                                  "</XLSDEF></OVDOC>");
  }
  AppOption.ExcelExt = ".xlsx";
  auto* table = qobject_cast<TfrmTable*>(
      TovObjectEditor::CreateEditor<TfrmTable>(*window, TOpenArgs{"S1", "T1", kTableKind, 0, 0, ""}));
  auto* view = qobject_cast<TfrmView*>(
      TovObjectEditor::CreateEditor<TfrmView>(*window, TOpenArgs{"S1", "V1", kViewKind, 0, 0, ""}));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(view, nullptr);

  // T1 and V1 have the columns C1 and C2: numbers 1 and 2, total 3.
  const std::vector<std::string> twoRows{"2", "3", "3"};
  std::vector<TReportOutput> outputs;
  for (const std::string& f : forms) {
    Select(*window, {{okTable, "T1"}, {okTable, "T2"}, {okView, "V1"}, {okView, "V2"}});
    RunReport(*window, "一覧-" + f, out + f + "-list.xlsx");
    outputs.push_back({out + f + "-list.xlsx", {"VIEW.S1", "TABLE.S1"}, {"3", "3"}, twoRows, true});

    Select(*window, {{okTable, "T1"}, {okTable, "T2"}});
    RunReport(*window, "表-" + f, out + f + "-sheets.xlsx");
    // The form sheet is gone: the cover counts over the sheets made from
    // it; its one cell of the form and its defined name (where the programs
    // read no span of sheets alike) are #REF!.
    outputs.push_back({out + f + "-sheets.xlsx", {"S1.T1", "S1.T2"}, {"3", "1"}, {"3", "#REF!", "#REF!"}, true});

    Select(*window, {{okTable, "T1"}});
    RunReport(*window, "表ファイル-" + f, out + f + "-files/");
    QFile::rename(QString::fromStdString(out + f + "-files/T1.xlsx"), QString::fromStdString(out + f + "-files.xlsx"));
    outputs.push_back({out + f + "-files.xlsx", {kReportFormSheet}, {"3"}, twoRows, false});

    table->WriteReportFile("表-" + f, out + f + "-table.xlsx");
    outputs.push_back({out + f + "-table.xlsx", {kReportFormSheet}, {"3"}, twoRows, false});
    view->WriteReportFile("ビュー-" + f, out + f + "-view.xlsx");
    outputs.push_back({out + f + "-view.xlsx", {kReportFormSheet}, {"3"}, twoRows, false});
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);

  std::vector<std::string> files;
  for (const TReportOutput& o : outputs) files.push_back(o.File);
  const auto facts = testing_workbook::PackageFacts(files);
  for (const TReportOutput& o : outputs) EXPECT_EQ(facts.at(o.File), Facts(o.FormSheets)) << o.File;
  const auto views = testing_workbook::ReadWithPrograms(files, programs);
  for (const TReportOutput& o : outputs) {
    for (const auto* shown : {&views.at(o.File).LibreOffice, &views.at(o.File).Gnumeric}) {
      for (const std::string& s : o.FormSheets) EXPECT_TRUE(shown->Sheets.count(s)) << o.File << " " << s;
      if (!o.FormSheetRenamed) {
        EXPECT_EQ(shown->Errors(), std::vector<std::string>{}) << o.File << "\n" << shown->Said;
      }
    }
  }

  for (const TReportOutput& o : outputs) {
    for (const auto* shown : {&views.at(o.File).LibreOffice, &views.at(o.File).Gnumeric}) {
      for (size_t i = 0; i < o.FormSheets.size(); ++i) {
        EXPECT_EQ(shown->Cell(o.FormSheets[i], kReportTotalRow, testing_workbook::kFormTotalColumn), o.Totals[i])
            << o.File << " " << o.FormSheets[i];
        EXPECT_EQ(shown->Cell(o.FormSheets[i], kReportTotalRow, testing_workbook::kFormTimesTenColumn),
                  o.Totals[i] + "0")
            << o.File << " " << o.FormSheets[i];
      }
      EXPECT_EQ((std::vector<std::string>{shown->Cell(kReportCoverSheet, testing_workbook::kCoverCountRow, 2),
                                          shown->Cell(kReportCoverSheet, testing_workbook::kCoverTotalRow, 2),
                                          shown->Cell(kReportCoverSheet, testing_workbook::kCoverNamedSumRow, 2)}),
                o.Cover)
          << o.File;
      std::vector<std::string> errors = shown->Errors();
      std::erase(errors, std::count(o.Cover.begin(), o.Cover.end(), "#REF!") != 0 ? "#REF!" : "");
      EXPECT_EQ(errors, std::vector<std::string>{}) << o.File << "\n" << shown->Said;
    }
  }
}

// MakeReportForm with a table 明細表 over B2:D12 of the form sheet (the
// header row 2: 名前, スキーマ, 件数), beside it F2 =COUNTA(明細表[名前]), on
// the cover B4 =SUM(明細表[件数]) and a hyperlink from A1 to the form sheet.
void MakeTableForm(FormShape shape, const std::string& path) {
  testing_workbook::MakeReportForm(shape, path);
  testing_workbook::RunPython(R"py(
z = zipfile.ZipFile(p)
parts = {n: z.read(n).decode() if not n.endswith(".png") else z.read(n) for n in z.namelist()}
z.close()
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
def text(ref, t): return f'<c r="{ref}" t="inlineStr"><is><t>{t}</t></is></c>'
header = "".join(text(r, t) for r, t in (("B2", "名前"), ("C2", "スキーマ"), ("D2", "件数")))
form = parts["xl/worksheets/sheet2.xml"]
form = form.replace('<row r="3">', '<row r="2">' + header + '<c r="F2"><f>COUNTA(明細表[名前])</f><v>0</v></c></row><row r="3">', 1)
parts["xl/worksheets/sheet2.xml"] = form.replace("</worksheet>", '<tableParts count="1"><tablePart r:id="rId9"/></tableParts></worksheet>')
name = "xl/worksheets/_rels/sheet2.xml.rels"
parts[name] = parts[name].replace("</Relationships>", f'<Relationship Id="rId9" Type="{rel}table" Target="../tables/table1.xml"/></Relationships>')
parts["xl/tables/table1.xml"] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="明細表" displayName="明細表" ref="B2:D12" totalsRowShown="0">'
    '<autoFilter ref="B2:D12"/><tableColumns count="3"><tableColumn id="1" name="名前"/><tableColumn id="2" name="スキーマ"/>'
    '<tableColumn id="3" name="件数"/></tableColumns><tableStyleInfo name="TableStyleMedium2" showFirstColumn="0" showLastColumn="0" '
    'showRowStripes="1" showColumnStripes="0"/></table>')
parts["[Content_Types].xml"] = parts["[Content_Types].xml"].replace("</Types>",
    '<Override PartName="/xl/tables/table1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml"/></Types>')
cover = parts["xl/worksheets/sheet1.xml"]
cover = cover.replace("</sheetData>", '<row r="4">' + text("A4", "件数合計") + '<c r="B4"><f>SUM(明細表[件数])</f><v>0</v></c></row></sheetData>')
parts["xl/worksheets/sheet1.xml"] = cover.replace("<pageMargins", """<hyperlinks><hyperlink ref="A1" location="'明細 一覧'!A1" display="件数"/></hyperlinks><pageMargins""")
with zipfile.ZipFile(p, "w") as z:
    for n, b in parts.items(): z.writestr(n, b)
)py",
                              path);
}

// The per-object sheets report on a form with a table: each object's sheet
// has a table of its own (id and name free in the book) whose header the
// report's title renamed, the sheet's formula names that table and column,
// the cover's references to the deleted form's table and sheet are #REF!
// (its hyperlink and its defined name too) while its count runs over the
// objects' sheets. The object list report renames the form sheet: the hyperlink
// follows. Both programs show every figure.
TEST_F(ReportProgramsTest, APerObjectSheetReportGivesEachSheetTheFormsTableInBothPrograms) {
  TfrmObject* window = LogonWithObjects();
  const std::string xlsdef = ShareDir + "xlsdef/";
  const std::string out = env.Path("out") + "/";
  QDir().mkpath(QString::fromStdString(xlsdef));
  QDir().mkpath(QString::fromStdString(out));
  const std::string body = "<BODY NAME=\"SEQ\" ROW=\"1\" COL=\"4\"/><BODY NAME=\"COLUMNNAME\" ROW=\"1\" COL=\"2\"/>";
  AppOption.ExcelExt = ".xlsx";
  std::vector<std::string> sheets, lists;
  for (const auto& [f, shape] : {std::pair{"tlo", FormShape::LibreOffice}, std::pair{"tgn", FormShape::Gnumeric}}) {
    MakeTableForm(shape, xlsdef + f + ".xlsx");
    const std::string form = "XLSFILE=\"" + std::string(f) + ".xlsx\" BODYTOP=\"3\"";
    Definition(std::string("表-") + f, "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF TYPE=\"TABLE\" OUTPUTTYPE=\"1\" " + form +
                                           " BODYCOUNT=\"1\"><HEADER NAME=\"TABLENAME\" ROW=\"2\" COL=\"2\"/>" + body +
                                           "</XLSDEF></OVDOC>");
    Definition(std::string("一覧-") + f, "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF " + form + " BODYCOUNT=\"10\">"
                                            "<HEADER NAME=\"OBJECTTYPE\" ROW=\"1\" COL=\"2\"/><BODY NAME=\"SEQ\" ROW=\"1\" COL=\"4\"/>"
                                            "</XLSDEF></OVDOC>");
    Select(*window, {{okTable, "T1"}, {okTable, "T2"}});
    sheets.push_back(out + f + "-sheets.xlsx");
    RunReport(*window, std::string("表-") + f, sheets.back());
    Select(*window, {{okTable, "T1"}, {okTable, "T2"}});
    lists.push_back(out + f + "-list.xlsx");
    RunReport(*window, std::string("一覧-") + f, lists.back());
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);
  const std::string tables = R"py(
import xml.etree.ElementTree as ET
wb = openpyxl.load_workbook(p)
z = zipfile.ZipFile(p)
ids = sorted(ET.fromstring(z.read(n)).get("id") for n in z.namelist() if n.startswith("xl/tables/"))
for ws in wb:
    for t in ws.tables.values():
        print(ws.title, t.name, t.ref, [c.name for c in t.tableColumns], ws["F2"].value)
cover = wb["表紙"]
print(ids, cover["A1"].hyperlink.location, cover["B4"].value)
)py";
  std::vector<std::string> files = sheets;
  files.insert(files.end(), lists.begin(), lists.end());
  const auto made = testing_workbook::RunPythonOnEach(tables, files);
  for (const std::string& file : sheets) {
    EXPECT_EQ(made.at(file),
              "S1.T1 明細表_2 B2:D12 ['T1', 'スキーマ', '件数'] =COUNTA(明細表_2[T1])\n"
              "S1.T2 明細表_3 B2:D12 ['T2', 'スキーマ', '件数'] =COUNTA(明細表_3[T2])\n"
              "['2', '3'] #REF! =SUM(#REF!)")
        << file;
  }
  for (const std::string& file : lists) {
    EXPECT_EQ(made.at(file),
              "TABLE.S1 明細表 B2:D12 ['名前', 'スキーマ', '件数'] =COUNTA(明細表[名前])\n['1'] TABLE.S1!A1 =SUM(明細表[件数])")
        << file;
  }
  const auto facts = testing_workbook::PackageFacts(files);
  for (const std::string& file : sheets) EXPECT_EQ(facts.at(file), Facts({"S1.T1", "S1.T2"})) << file;
  for (const std::string& file : lists) EXPECT_EQ(facts.at(file), Facts({"TABLE.S1"})) << file;
  const auto views = testing_workbook::ReadWithPrograms(files, env.Path("programs"));
  // Gnumeric reads no tables: the figures of structured references are
  // LibreOffice's to show, the rest both programs'.
  for (const std::string& file : sheets) {
    for (const auto* shown : {&views.at(file).LibreOffice, &views.at(file).Gnumeric}) {
      const bool tables = shown == &views.at(file).LibreOffice;
      const auto cell = [&](const char* sheet, int row, int column) { return shown->Cell(sheet, row, column); };
      EXPECT_EQ((std::vector<std::string>{cell("S1.T1", kReportTotalRow, 4), cell("S1.T1", kReportTotalRow, 5),
                                          cell("S1.T2", kReportTotalRow, 4), cell("S1.T2", kReportTotalRow, 5)}),
                (std::vector<std::string>{"3", "30", "1", "10"}))
          << file;
      if (tables) {
        EXPECT_EQ(cell("S1.T1", 2, 6) + " " + cell("S1.T2", 2, 6), "2 1") << file;
      }
      EXPECT_EQ((std::vector<std::string>{cell(kReportCoverSheet, 1, 2), cell(kReportCoverSheet, 2, 2),
                                          cell(kReportCoverSheet, 3, 2), cell(kReportCoverSheet, 4, 2)}),
                (std::vector<std::string>{"3", "#REF!", "#REF!", "#REF!"}))
          << file;
      std::vector<std::string> errors = shown->Errors();
      std::erase(errors, "#REF!");
      if (!tables) std::erase(errors, "Invalid expression");
      EXPECT_EQ(errors, std::vector<std::string>{}) << file << "\n" << shown->Said;
    }
  }
  for (const std::string& file : lists) {
    for (const auto* shown : {&views.at(file).LibreOffice, &views.at(file).Gnumeric}) {
      const bool tables = shown == &views.at(file).LibreOffice;
      EXPECT_EQ(shown->Cell("TABLE.S1", kReportTotalRow, 4), "3") << file;
      // The list's body has no names in column B for F2 to count.
      if (tables) {
        EXPECT_EQ(shown->Cell("TABLE.S1", 2, 6) + " " + shown->Cell(kReportCoverSheet, 4, 2), "0 3") << file;
      }
      std::vector<std::string> errors = shown->Errors();
      if (!tables) std::erase(errors, "Invalid expression");
      EXPECT_EQ(errors, std::vector<std::string>{}) << file << "\n" << shown->Said;
    }
  }
}


// Every sheet a report makes from that form reads its own figures: the
// object list (its form sheet renamed, a copy for the second group, eight
// rows filled by body copies) and the per-object sheets (copies, the form
// sheet deleted). In both programs the ratios of each sheet add to 1, the
// cover's sum over the sheets and the other book's figure are shown alike,
// and LibreOffice shows the pivot's sum of the sheet its cache now names.
TEST_F(ReportProgramsTest, EverySheetMadeFromAFormReadsItsOwnFiguresInBothPrograms) {
  TfrmObject* window = LogonWithObjects();
  const std::string xlsdef = ShareDir + "xlsdef/";
  const std::string out = env.Path("out") + "/";
  QDir().mkpath(QString::fromStdString(xlsdef));
  QDir().mkpath(QString::fromStdString(out));
  testing_workbook::MakeFiguresForm(xlsdef + "figures.xlsx");
  AppOption.ExcelExt = ".xlsx";
  const std::string form = "XLSFILE=\"figures.xlsx\" BODYTOP=\"3\" BODYCOUNT=\"1\"";
  Definition("一覧-figures", "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF " + form +
                                 "><BODY NAME=\"SEQ\" ROW=\"1\" COL=\"4\"/><BODY NAME=\"OBJECTNAME\" ROW=\"1\" COL=\"2\"/>"
                                 "<BODY NAME=\"SCHEMA\" ROW=\"1\" COL=\"3\"/></XLSDEF></OVDOC>");
  Definition("表-figures", "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF TYPE=\"TABLE\" OUTPUTTYPE=\"1\" " + form +
                               "><BODY NAME=\"SEQ\" ROW=\"1\" COL=\"4\"/><BODY NAME=\"COLUMNNAME\" ROW=\"1\" COL=\"2\"/>"
                               "</XLSDEF></OVDOC>");
  std::vector<std::pair<int, std::string>> eight{{okView, "V1"}};
  for (int n = 1; n <= 8; ++n) eight.emplace_back(okTable, "T" + std::to_string(n));
  Select(*window, eight);
  const std::string list = out + "figures-list.xlsx", sheets = out + "figures-sheets.xlsx";
  RunReport(*window, "一覧-figures", list);
  Select(*window, {{okTable, "T1"}, {okTable, "T2"}});
  RunReport(*window, "表-figures", sheets);
  EXPECT_EQ(env.Dialogs().unanswered, 0);

  // Per sheet made from the form: its own names, merged cells and notes;
  // then the pivot cache's sheet and the cover's formulas.
  const std::string facts = R"py(
import xml.etree.ElementTree as ET
wb = openpyxl.load_workbook(p)
z = zipfile.ZipFile(p)
names = {}
for n in ET.fromstring(z.read("xl/workbook.xml")).iterfind(".//{*}definedName"):
    names.setdefault(n.get("localSheetId"), []).append(n.get("name") + "=" + n.text)
for i, ws in enumerate(wb.worksheets):
    if i < 2: continue
    notes = [c.coordinate for row in ws.iter_rows() for c in row if c.comment and c.comment.text == "記入例"]
    print(ws.title, sorted(names.get(str(i), [])), [str(m) for m in ws.merged_cells.ranges], ws["M4"].value, notes)
print(sorted(names.get(None, [])))
cache = ET.fromstring(z.read("xl/pivotCache/pivotCacheDefinition1.xml"))
source = cache.find(".//{*}worksheetSource")
print(source.get("sheet"), source.get("ref"), cache.get("refreshOnLoad"), wb["表紙"]["B1"].value, wb["表紙"]["B2"].value)
)py";
  const auto made = testing_workbook::RunPythonOnEach(facts, {list, sheets});
  EXPECT_EQ(made.at(list),
            "VIEW.S1 ['合計=VIEW.S1!$D$30'] ['M3:M29'] None ['B3']\n"
            "TABLE.S1 [] ['M3:M29'] None ['B3', 'B4', 'B5', 'B6', 'B7', 'B8', 'B9', 'B10']\n"
            "['合計=TABLE.S1!$D$30']\n"
            "TABLE.S1 B2:D29 1 =SUM(TABLE.S1!D:D) =[1]Sheet1!$A$1*2");
  EXPECT_EQ(made.at(sheets),
            "S1.T1 ['合計=S1.T1!$D$30'] ['M3:M29'] None ['B3', 'B4']\n"
            "S1.T2 ['合計=S1.T2!$D$30'] ['M3:M29'] None ['B3']\n"
            "['合計=#REF!']\n"
            "S1.T1 B2:D29 1 =SUM(S1.T1:S1.T2!D$1:D$1048576) =[1]Sheet1!$A$1*2");

  // Sheet by sheet: the total of 番号 and the sum of the ratios; the
  // cover's two figures; the pivot's sum (LibreOffice works pivots out).
  struct TFigures {
    std::string File;
    std::vector<std::pair<std::string, std::string>> Totals;  // sheet, D30
    std::string CoverSum, Pivot;
  };
  const std::vector<TFigures> expected{{list, {{"VIEW.S1", "1"}, {"TABLE.S1", "36"}}, "72", "36"},
                                       {sheets, {{"S1.T1", "3"}, {"S1.T2", "1"}}, "8", "3"}};
  const auto views = testing_workbook::ReadWithPrograms({list, sheets}, env.Path("programs"));
  for (const TFigures& f : expected) {
    for (const auto* shown : {&views.at(f.File).LibreOffice, &views.at(f.File).Gnumeric}) {
      for (const auto& [sheet, total] : f.Totals) {
        EXPECT_EQ(shown->Cell(sheet, kFiguresTotalRow, 4) + " " + shown->Cell(sheet, kFiguresTotalRow, 5), total + " 1")
            << f.File << " " << sheet;
        EXPECT_EQ(shown->Cell(sheet, 4, kFiguresNoteColumn), "") << f.File << " " << sheet;
      }
      EXPECT_EQ(shown->Cell(kReportCoverSheet, 1, 2) + " " + shown->Cell(kReportCoverSheet, 2, 2), f.CoverSum + " 42")
          << f.File;
      EXPECT_EQ(shown->Errors(), std::vector<std::string>{}) << f.File << "\n" << shown->Said;
    }
    EXPECT_EQ(views.at(f.File).LibreOffice.Cell("集計", kFiguresPivotRow, 1), f.Pivot) << f.File;
  }
}

// A form whose detail sheet names itself in its formulas, its highlight and
// its list (MakeRulesForm), as LibreOffice and Gnumeric save it, through the
// object list (eight tables filled by body copies on the renamed form
// sheet, two views on a copy of it) and the per-object sheets (two tables
// on copies, the form sheet deleted). Both programs read every sheet's
// ratios adding to 1, no error, the highlight and the list over every row
// written and naming the sheet itself (SELF); LibreOffice fills the
// highlight where a ratio reaches its own sheet's mean; every content type
// names a part of the package.
TEST_F(ReportProgramsTest, SheetsMadeFromAFormThatNamesItselfReadTheirOwnFiguresHighlightsAndLists) {
  TfrmObject* window = LogonWithObjects();
  const std::string xlsdef = ShareDir + "xlsdef/";
  const std::string programs = env.Path("programs");
  const std::string out = env.Path("out") + "/";
  QDir().mkpath(QString::fromStdString(xlsdef));
  QDir().mkpath(QString::fromStdString(out));
  QDir().mkpath(QString::fromStdString(programs));
  testing_workbook::MakeRulesForm(programs + "/rules.xlsx");
  const std::vector<std::string> forms = testing_workbook::SavedByPrograms(programs + "/rules.xlsx", programs);
  AppOption.ExcelExt = ".xlsx";
  const std::string body = "<BODY NAME=\"SEQ\" ROW=\"1\" COL=\"4\"/>";
  std::vector<std::string> lists, sheets;
  for (const std::string& saved : forms) {
    const std::string f = QFileInfo(Q(saved)).completeBaseName().toStdString();
    QFile::copy(Q(saved), Q(xlsdef + f + ".xlsx"));
    const std::string form = "XLSFILE=\"" + f + ".xlsx\" BODYTOP=\"3\" BODYCOUNT=\"1\"";
    Definition("一覧-" + f, "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF " + form + ">" + body +
                               "<BODY NAME=\"OBJECTNAME\" ROW=\"1\" COL=\"2\"/><BODY NAME=\"SCHEMA\" ROW=\"1\" COL=\"3\"/>"
                               "</XLSDEF></OVDOC>");
    Definition("表-" + f, "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF TYPE=\"TABLE\" OUTPUTTYPE=\"1\" " + form + ">" + body +
                             "<BODY NAME=\"COLUMNNAME\" ROW=\"1\" COL=\"2\"/></XLSDEF></OVDOC>");
    std::vector<std::pair<int, std::string>> ten{{okView, "V1"}, {okView, "V2"}};
    for (int n = 1; n <= 8; ++n) ten.emplace_back(okTable, "T" + std::to_string(n));
    Select(*window, ten);
    lists.push_back(out + f + "-list.xlsx");
    RunReport(*window, "一覧-" + f, lists.back());
    Select(*window, {{okTable, "T1"}, {okTable, "T2"}});
    sheets.push_back(out + f + "-sheets.xlsx");
    RunReport(*window, "表-" + f, sheets.back());
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);
  // The LibreOffice form gives relationship parts content types of their own.
  const std::string types = R"py(
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(p)
names = set(z.namelist())
types = [o.get("PartName")[1:] for o in ET.fromstring(z.read("[Content_Types].xml")) if o.get("PartName")]
print(f"rels={sum(t.endswith('.rels') for t in types)} missing={sorted(t for t in types if t not in names)}")
)py";
  const std::string loForm = xlsdef + "rules-libreoffice.xlsx";

  // Per sheet: the total of 番号 and the sum of the ratios, the errors
  // shown, the highlight's ranges and rule, the list's ranges and source.
  // Gnumeric reads no validation LibreOffice writes, not even the form's.
  // Rows 3 to `last` written.
  const auto line = [](const std::string& sheet, const std::string& totals, int last, bool lists) {
    const auto cells = [&](const std::string& column) {
      return column + "3" + (last > 3 ? ":" + column + std::to_string(last) : "");
    };
    return sheet + " " + totals + " [] ['" + cells("E") + " E3>=SELF!$J$1'] " +
           (lists ? "['" + cells("C") + " SELF!$K$1:$L$1']" : "[]");
  };
  const auto sheetsOf = [&](const std::string& file, bool lists) {
    if (file == loForm) return line("一覧", "0 0", 3, lists);
    if (std::find(sheets.begin(), sheets.end(), file) != sheets.end())
      return line("S1.T1", "3 1", 4, lists) + "\n" + line("S1.T2", "1 1", 3, lists);
    return line("VIEW.S1", "3 1", 4, lists) + "\n" + line("TABLE.S1", "36 1", 10, lists);
  };
  const std::string read = R"py(
values = openpyxl.load_workbook(p, data_only=True)
def own(text, name): return str(text).replace("'" + name + "'", "SELF").replace(name, "SELF")
for ws in openpyxl.load_workbook(p):
    v = values[ws.title]
    errors = sorted({c.value for row in v.iter_rows() for c in row if isinstance(c.value, str) and c.value.startswith("#")})
    rules = sorted(f"{r.sqref} {own(rule.formula[0], ws.title)}" for r in ws.conditional_formatting for rule in r.rules)
    lists = sorted(f"{d.sqref} {own(d.formula1, ws.title)}" for d in ws.data_validations.dataValidation)
    print(ws.title, f"{v['D22'].value or 0:.9g}", f"{v['E22'].value or 0:.9g}", errors, rules, lists)
)py";
  std::vector<std::string> files = lists;
  files.insert(files.end(), sheets.begin(), sheets.end());
  files.push_back(loForm);
  const auto typed = testing_workbook::RunPythonOnEach(types, files);
  EXPECT_EQ(typed.at(loForm).find("rels=0 "), std::string::npos);
  for (const std::string& file : files) {
    if (file != loForm) {
      EXPECT_TRUE(typed.at(file).ends_with(" missing=[]")) << file << " " << typed.at(file);
    }
  }
  const auto resaved = testing_workbook::ResavedByPrograms(files, programs);
  std::vector<std::string> resavedFiles, htmls;
  for (const std::string& file : files) {
    resavedFiles.push_back(resaved.at(file).LibreOffice);
    resavedFiles.push_back(resaved.at(file).Gnumeric);
    htmls.push_back(resaved.at(file).Html);
  }
  const auto readBack = testing_workbook::RunPythonOnEach(read, resavedFiles);
  for (const std::string& file : files) {
    const bool fromLibreOffice = file.find("rules-libreoffice") != std::string::npos;
    EXPECT_EQ(readBack.at(resaved.at(file).LibreOffice), sheetsOf(file, true)) << file;
    EXPECT_EQ(readBack.at(resaved.at(file).Gnumeric), sheetsOf(file, !fromLibreOffice)) << file;
  }
  // Where a ratio reaches its sheet's mean: 5 to 8 of 36 (mean 1/8), 2 of 3.
  const auto filled = testing_workbook::FilledCells(htmls, testing_workbook::kRulesHighlight);
  for (const std::string& file : lists)
    EXPECT_EQ(filled.at(resaved.at(file).Html), "VIEW.S1: E4\nTABLE.S1: E7 E8 E9 E10") << file;
  for (const std::string& file : sheets) EXPECT_EQ(filled.at(resaved.at(file).Html), "S1.T1: E4\nS1.T2: E3") << file;
}

}  // namespace
}  // namespace testing_objedit
