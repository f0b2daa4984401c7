/*
 * Gives the object editors their print, save and Excel report output. Printing and saving take the
 * lines from a callback, saving asks for a .sql file and writes it with CR LF endings, and the
 * report functions build menu items from the editor report entries, ask for a workbook file, read
 * the report definition and fill the active sheet. The folder of each file chosen is kept in
 * AppOption.FileDir or AppOption.ExcelDir for the next dialog. The two workbook writers ask the
 * main window to show its object count again as they leave, whether they return or raise.
 */
#include "objedit/objoutput.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidget>

#include <fstream>
#include <memory>

#include "app/core/fmainactcore.h"
#include "app/core/fobjreportcore.h"
#include "app/core/fobjtreecore.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/ovshortcut.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/findexcore.h"
#include "objedit/core/objeditcore.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "platform/savefile.h"
#include "ui/core/ovworkbook.h"
#include "ui/fprint.h"
#include "ui/fxlssql.h"
#include "ui/ovimages.h"
#include "ui/zarurctl.h"

namespace {

constexpr int kReportImage = 44;
constexpr const char* kFileWritten = "ファイルが出力されました。";
constexpr const char* kAllFilesFilter = "すべてのファイル(*.*)";

// Flattens the node depth-first, each parent before its children, each line carrying its depth: a
// root with two leaf children gives levels 0, 1, 1.
void TreeLines(const QTreeWidgetItem& node, int level, std::vector<TTreeLine>& lines) {
  lines.push_back({level, node.text(0).toStdString()});
  for (int i = 0; i < node.childCount(); ++i) TreeLines(*node.child(i), level + 1, lines);
}

// Ends in a slash because the next proposed path is built by appending a file name to the
// remembered folder.
std::string FolderOf(const std::string& file) { return QFileInfo(Q(file)).absolutePath().toStdString() + "/"; }

// Guard whose destructor asks the main window to show its object count on every exit, including an
// exception; with no main window it does nothing.
struct TObjectCountBack {
  ~TObjectCountBack() {
    if (TovMainWindow* main = ControlOptionsWindow()) main->ShowObjectCount();
  }
};

}  // namespace

// The lines are built inside the print callback, and EndPrintJob closes the job on both the normal
// and the raising path before the failure goes on.
void PrintObjectLines(const std::string& title, const std::function<std::vector<std::string>()>& lines) {
  PrintWithDialog(title, [&](TfrmPrint&) {
    BeginPrintJob();
    try {
      PrintLines(title, lines(), false);
    } catch (...) {
      EndPrintJob();
      throw;
    }
    EndPrintJob();
  });
}

// Proposes "<FileDir><schema>.<name>.sql", so schema HR and name EMP give "HR.EMP.sql". A
// cancelled dialog writes nothing, and the folder is remembered only after the write and the
// message succeeded.
void SaveObjectLines(const std::string& schema, const std::string& name,
                     const std::function<std::vector<std::string>()>& lines) {
  const auto file = platform::Dialogs().ShowFile(
      {platform::FileDialogKind::Save, "", "", AppOption.FileDir + schema + "." + name + ".sql", kSqlFileFilter});
  if (!file) return;
  platform::WriteFileWhole(*file, CrLfText(lines()));
  MsgBox(kScriptSaved, MB_ICONINFORMATION);
  AppOption.FileDir = FolderOf(*file);
}

// Makes one action per menu for each report entry of the type. They are returned entry by entry,
// then menu by menu, so three entries on two menus give six actions. Caption, tag and shortcut
// come from the main window's item at the entry's position; a position past that list falls back
// to the entry's own name.
std::vector<QAction*> AddReportItems(QObject& owner, const std::vector<QMenu*>& menus, const std::string& type,
                                     const std::function<void(QAction*)>& click) {
  std::vector<QAction*> items;
  const TovMainWindow* window = ControlOptionsWindow();
  // With no main window the report entries are read from ShareDir directly.
  const std::vector<TReportEntry> mainEntries = window ? window->ReportMenuItems() : ReportMenuEntries(ShareDir);
  for (const TEditorReportEntry& entry : EditorReportEntries(ShareDir, type)) {
    // The main window's report item at the file's place gives caption,
    // short-cut and tag.
    const TReportEntry main =
        entry.Position < mainEntries.size() ? mainEntries[entry.Position] : TReportEntry{entry.Name, 0};
    for (QMenu* menu : menus) {
      QAction* item = menu->addAction(imgMain().Icon(kReportImage), Q(main.Name));
      item->setProperty(kTagProperty, main.Tag);
      item->setShortcut(ShortCutToKeySequence(main.ShortCut));
      // Later menus' copies show the key; the first menu's item acts on it.
      if (menu != menus.front()) item->setShortcutContext(Qt::WidgetShortcut);
      // Each action hands itself to the handler, so one handler can tell the items apart by
      // caption or tag.
      QObject::connect(item, &QAction::triggered, &owner, [click, item] { RunReported([&] { click(item); }); });
      items.push_back(item);
    }
  }
  return items;
}

// The item's caption names the report definition, and an empty caption does nothing. The proposal
// is ExcelDir plus the name plus the lower-cased ExcelExt, passed through UniqueFileName. The
// folder is remembered only after write returned.
void RunReportItem(const QAction& item, const std::string& name,
                   const std::function<void(const std::string& definition, const std::string& file)>& write) {
  const std::string definition = item.text().toStdString();
  if (definition.empty()) return;
  const std::string proposed =
      UniqueFileName(AppOption.ExcelDir + name + QString::fromStdString(AppOption.ExcelExt).toLower().toStdString());
  const auto file = platform::Dialogs().ShowFile(
      {platform::FileDialogKind::Save, "", "", proposed, ExcelSaveFilter() + ";;" + kAllFilesFilter});
  if (!file) return;
  write(definition, *file);
  MsgBox(kFileWritten, MB_ICONINFORMATION);
  AppOption.ExcelDir = FolderOf(*file);
}

// A malformed definition shows its message as an error and is then raised as EAbort, so the caller
// ends without a second message.
TReportDefinition ReadEditorReportDefinition(const std::string& name) {
  try {
    return ReadReportDefinition(ReportDefinitionPath(ShareDir, name), true);
  } catch (const EDocFormatError& e) {
    MsgBox(e.what(), MB_ICONERROR);
    throw EAbort();
  }
}

// Reads the definition before touching any file. When it names a form and ReportFormPath's result
// is an existing file, that workbook is the start; otherwise a new one-sheet workbook is. Both the
// target path and the form path go through CheckWorkbookPath.
void WriteReportWorkbook(const std::string& definitionName, const std::string& fileName,
                         const std::function<void(TovWorksheet&)>& fill) {
  TSqlWaitCursor wait;
  TObjectCountBack back;
  const TReportDefinition definition = ReadEditorReportDefinition(definitionName);
  CheckWorkbookPath(fileName);
  const std::string form = ReportFormPath(ShareDir, definition.XlsFile, fileName);
  std::unique_ptr<TovWorkbook> book;
  if (!definition.XlsFile.empty() && QFileInfo(Q(form)).isFile()) {
    CheckWorkbookPath(form);
    book = TovWorkbook::Open(form);
  } else {
    book = TovWorkbook::Add(1);
  }
  TovWorksheet sheet = book->ActiveSheet();
  fill(sheet);
  // The old file stays until the new one replaces it whole.
  QDir().mkpath(QFileInfo(Q(fileName)).absolutePath());
  book->SaveAs(fileName);
}

// Copies the body block (rows BodyTop to BlockBottom, columns 1 to kBodyBlockColumns) to each row
// in BlockCopies before any text is written. Doing it in that order keeps the copies from
// overwriting the header and values. The sheet is left active with its first cell selected.
void WriteReportLayout(TovWorksheet& sheet, const TReportDefinition& definition, const TReportLayout& layout) {
  TSqlWaitCursor wait;
  TObjectCountBack back;
  const TCellRange block{definition.BodyTop, 1, layout.BlockBottom, kBodyBlockColumns};
  for (int32_t row : layout.BlockCopies) sheet.CopyRange(block, row, 1);
  for (const TReportCell& cell : layout.Header) sheet.SetText(cell.Row, cell.Col, cell.Text);
  if (!layout.Values.empty()) sheet.SetTexts(definition.BodyTop, 1, layout.Values);
  sheet.Activate();
  sheet.Select(1, 1);
}

// Walks each top-level item with its subtree in order, starting at level 0, and lets
// ReportTreeText lay the lines out.
std::string CrossTreeText(const QTreeWidget& tree) {
  std::vector<TTreeLine> lines;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) TreeLines(*tree.topLevelItem(i), 0, lines);
  return ReportTreeText(lines);
}
