// A workbook test's folder and an independent reader of what it writes:
// python3-openpyxl run by the distribution's interpreter.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace testing_workbook {

// The distribution's interpreter, which has python3-openpyxl.
inline constexpr const char* kPython = "/usr/bin/python3";

// QProcess's own bound of a wait, given RunPythonOnEach for each file.
inline constexpr int kPythonMillisAFile = 30000;

// The same script run for each of `paths` by one interpreter, which starts
// and imports once: what it prints for each, as RunPython gives it.
inline std::map<std::string, std::string> RunPythonOnEach(const std::string& script,
                                                          const std::vector<std::string>& paths) {
  // Printed after each path's output; no script prints it.
  static const QString kEnd = QStringLiteral("\x1e");
  QStringList arguments{"-c", "import sys, openpyxl, zipfile, datetime\n"
                              "for p in sys.argv[2:]:\n"
                              "    exec(compile(sys.argv[1], '<script>', 'exec'), dict(globals(), p=p))\n"
                              "    print('\\x1e', flush=True)\n",
                        QString::fromStdString(script)};
  for (const std::string& path : paths) arguments << QString::fromStdString(path);
  QProcess process;
  process.start(kPython, arguments);
  EXPECT_TRUE(process.waitForFinished(kPythonMillisAFile * static_cast<int>(paths.size() + 1)));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QStringList printed = QString::fromUtf8(process.readAllStandardOutput()).split(kEnd);
  std::map<std::string, std::string> outputs;
  for (size_t i = 0; i < paths.size(); ++i)
    outputs[paths[i]] = i < static_cast<size_t>(printed.size()) ? printed[static_cast<qsizetype>(i)].trimmed().toStdString() : "";
  return outputs;
}

// Runs a Python script with openpyxl imported and `path` as `p`; returns
// what it prints.
inline std::string RunPython(const std::string& script, const std::string& path) {
  return RunPythonOnEach(script, {path}).at(path);
}

// The program that wrote a form (WorkbookFixture::MakeShapedForm).
enum class FormShape { LibreOffice, Gnumeric };

// The start of a script that writes a form's parts as the program named
// writes them: `gnumeric`, `part(...)` (LibreOffice writes each part on one
// line, Gnumeric indents its elements) and the namespaces `main` and `rel`.
inline std::string FormPartsScript(FormShape shape) {
  return std::string("gnumeric = ") + (shape == FormShape::Gnumeric ? "True" : "False") + R"py(
def part(*elements):
    sep = "\n  " if gnumeric else ""
    return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + elements[0] + sep + sep.join(elements[1:-1]) + ("\n" if gnumeric else "") + elements[-1]
main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
)py";
}

class WorkbookFixture : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  // RunPython.
  std::string Python(const std::string& script, const std::string& path) const { return RunPython(script, path); }

  // A form workbook as a user leaves one: styles, merged cells, widths, a
  // print area and a second sheet.
  std::string MakeForm() const {
    const std::string path = Path("form.xlsx");
    Python(R"(
from openpyxl.styles import Font, PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Form"
ws["A1"] = "見出し"
ws["A1"].font = Font(bold=True, size=14)
ws["A1"].fill = PatternFill("solid", fgColor="FFFF00")
ws["A3"] = "block"
ws["A3"].fill = PatternFill("solid", fgColor="00FF00")
ws.merge_cells("B3:C4")
ws["D3"] = 7
ws.merge_cells("A1:C1")
ws.column_dimensions["B"].width = 30
ws.print_area = "A1:E10"
other = wb.create_sheet("Other")
other["A1"] = "keep me"
other["B2"] = 12.5
wb.save(p)
)",
           path);
    return path;
  }

  // A form as another spreadsheet program leaves one, written part by part:
  // shared strings (white space alone among them), every sheet's tab
  // flagged, column A in a Japanese date format, column B formatted as text.
  // LibreOffice writes each part on one line with "true"/"false" flags;
  // Gnumeric indents its elements and writes "1"/"0".
  std::string MakeShapedForm(FormShape shape, const std::string& name) const {
    const std::string path = Path(name);
    Python(FormPartsScript(shape) + R"(
on, off = ("1", "0") if gnumeric else ("true", "false")
ct = "application/vnd.openxmlformats-officedocument.spreadsheetml."
def sheet(selected, cells):
    return part(f'<worksheet {main}>', '<dimension ref="A1:D3"/>',
                f'<sheetViews><sheetView tabSelected="{selected}" workbookViewId="0"><selection activeCell="A1" sqref="A1"/></sheetView></sheetViews>',
                '<cols><col min="1" max="1" style="1" width="16" customWidth="1"/><col min="2" max="2" style="2" width="12" customWidth="1"/></cols>',
                '<sheetData>' + cells + '</sheetData>', '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>', '</worksheet>')
def s(ref, index): return f'<c r="{ref}" t="s"><v>{index}</v></c>'
def inline(ref, text): return f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{text}</t></is></c>'
strings = ["見出し", " ", "\t", "\n", "\u3000"]
parts = {
  "[Content_Types].xml": part('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
      '<Default Extension="xml" ContentType="application/xml"/>',
      f'<Override PartName="/xl/workbook.xml" ContentType="{ct}sheet.main+xml"/>',
      f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{ct}worksheet+xml"/>',
      f'<Override PartName="/xl/worksheets/sheet2.xml" ContentType="{ct}worksheet+xml"/>',
      f'<Override PartName="/xl/styles.xml" ContentType="{ct}styles+xml"/>',
      f'<Override PartName="/xl/sharedStrings.xml" ContentType="{ct}sharedStrings+xml"/>', '</Types>'),
  "_rels/.rels": part('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
      f'<Relationship Id="rId1" Type="{rel}officeDocument" Target="xl/workbook.xml"/>', '</Relationships>'),
  "xl/workbook.xml": part(f'<workbook {main}>', '<bookViews><workbookView activeTab="0"/></bookViews>',
      '<sheets><sheet name="Form" sheetId="1" r:id="rId2"/><sheet name="Other" sheetId="2" r:id="rId3"/></sheets>', '</workbook>'),
  "xl/_rels/workbook.xml.rels": part('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
      f'<Relationship Id="rId1" Type="{rel}styles" Target="styles.xml"/>',
      f'<Relationship Id="rId2" Type="{rel}worksheet" Target="worksheets/sheet1.xml"/>',
      f'<Relationship Id="rId3" Type="{rel}worksheet" Target="worksheets/sheet2.xml"/>',
      f'<Relationship Id="rId4" Type="{rel}sharedStrings" Target="sharedStrings.xml"/>', '</Relationships>'),
  "xl/styles.xml": part(f'<styleSheet {main}>',
      '<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts>',
      '<fonts count="1"><font><sz val="10"/><name val="Arial"/></font></fonts>',
      '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>',
      '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>',
      '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>',
      '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
      '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
      '<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>', '</styleSheet>'),
  "xl/sharedStrings.xml": part(f'<sst {main} count="{len(strings)}" uniqueCount="{len(strings)}">',
      *[f'<si><t xml:space="preserve">{t}</t></si>' for t in strings], '</sst>'),
  "xl/worksheets/sheet1.xml": sheet(on, '<row r="1">' + s("A1", 0) + '</row><row r="2">' + s("A2", 1) + s("B2", 2) + s("C2", 3) + s("D2", 4)
      + '</row><row r="3">' + inline("A3", "  ") + inline("B3", "\t") + '</row>'),
  "xl/worksheets/sheet2.xml": sheet(off, '<row r="1">' + s("A1", 0) + inline("B1", " ") + '</row><row r="2"><c r="A2" s="1"><v>45292</v></c></row>'),
}
with zipfile.ZipFile(p, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
)",
           path);
    return path;
  }

  QTemporaryDir dir_;
};

// Files this process writes may not grow beyond `bytes` while the object
// lives, so that a save fails part way.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace testing_workbook
