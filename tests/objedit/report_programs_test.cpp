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
    // The form sheet is gone: the cover's references are #REF!, which COUNTA
    // counts as one value.
    outputs.push_back({out + f + "-sheets.xlsx", {"S1.T1", "S1.T2"}, {"3", "1"}, {"1", "#REF!", "#REF!"}, true});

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
      std::erase(errors, o.Cover.back() == "#REF!" ? "#REF!" : "");
      EXPECT_EQ(errors, std::vector<std::string>{}) << o.File << "\n" << shown->Said;
    }
  }
}

}  // namespace
}  // namespace testing_objedit
