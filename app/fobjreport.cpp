// The connection window's report output: the copy of the main window's
// report menu, the click that chooses where the report goes, the object
// list report and the reports that the table and view editors write per
// object. The rules are fobjreportcore's; this half drives the workbook.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "app/core/fmainactcore.h"
#include "app/core/fobjreportcore.h"
#include "app/core/ovdoc.h"
#include "app/core/ovkinds.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovmsg.h"
#include "app/core/ovoptions.h"
#include "app/core/ovshortcut.h"
#include "app/core/zarur.h"
#include "app/fobject.h"
#include "app/fobjtree.h"
#include "app/ovforms.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "ui/core/ovworkbook.h"
#include "ui/fxlssql.h"

namespace {

constexpr const char* kChooseFolder = "出力先を選択して下さい。";
constexpr const char* kReportDone = " の出力が完了しました。";
// Output modes of a report entry.
constexpr int kListReport = 0;
constexpr int kFileReports = 1;
constexpr int kSheetReports = 2;
// True for the kinds listed in kSkippedReportKinds; the object list report leaves items of these
// kinds out.
bool Skipped(int kind) {
  return std::find(std::begin(kSkippedReportKinds), std::end(kSkippedReportKinds), kind) !=
         std::end(kSkippedReportKinds);
}

// The form workbook, or a new one when there is none.
std::unique_ptr<TovWorkbook> OpenForm(const std::string& form) {
  // Without a form file at that path a new workbook is added instead, and CheckWorkbookPath is not
  // run.
  if (!QFileInfo::exists(Q(form))) return TovWorkbook::Add(1);
  CheckWorkbookPath(form);
  return TovWorkbook::Open(form);
}

// A sheet name free in `book` besides `sheetIndex` itself.
std::string FreeSheetName(TovWorkbook& book, const std::string& name, int sheetIndex) {
  // UniqueSheetName gets a test for whether a candidate is taken: names compare
  // case-insensitively, and the sheet at sheetIndex is not counted, so a sheet can keep its own
  // name.
  return UniqueSheetName(name, [&](const std::string& candidate) {
    for (int i = 0; i < book.SheetCount(); ++i)
      if (i != sheetIndex && QString::fromStdString(book.Sheet(i).Name()).compare(Q(candidate), Qt::CaseInsensitive) == 0)
        return true;
    return false;
  });
}

}  // namespace

void TfrmObject::CopyReportMenu() {
  // Cleared first, so copying again after the main window's report menu changes adds no duplicate
  // items.
  mnuReport->clear();
  for (const TReportEntry& entry : main_->ReportMenuItems()) {
    QAction* item = mnuReport->addAction(Q(entry.Name));
    item->setProperty(kTagProperty, entry.Tag);
    // Shown beside the caption; the main window's item of the same key acts.
    item->setShortcut(ShortCutToKeySequence(entry.ShortCut));
    // In the widget context this copy's keys fire only while its own widget has focus.
    item->setShortcutContext(Qt::WidgetShortcut);
    // The lambda passes the item itself, which ReportClick reads as the sender for its caption and
    // Tag.
    connect(item, &QAction::triggered, this, [this, item] { ReportClick(item); });
  }
}

void TfrmObject::ReportClick(QObject* sender) {
  const auto* item = qobject_cast<const QAction*>(sender);
  // A hidden entry or an empty selection does nothing, and no dialog opens.
  if (!item || !item->isVisible() || lstObject->selectedItems().isEmpty()) return;
  const std::string name = item->text().toStdString();
  const int mode = item->property(kTagProperty).toInt();
  std::string target;
  if (mode == kFileReports) {
    // The folder dialog starts in ExcelDir only if that folder still exists; otherwise it gets an
    // empty start.
    const std::string start = QDir(Q(AppOption.ExcelDir)).exists() ? AppOption.ExcelDir : std::string();
    const auto folder = platform::Dialogs().ShowFile({platform::FileDialogKind::Folder, kChooseFolder, start, "", ""});
    if (!folder) return;
    target = Trim(*folder);
    // A trailing slash is added so that file names can be appended, e.g. "C:/out" becomes
    // "C:/out/".
    if (target.empty() || target.back() != '/') target += "/";
  } else {
    // The proposed name is ExcelDir, the entry caption and the lower-cased ExcelExt, passed
    // through UniqueFileName; e.g. "D:/x/" + "Tables" + ".XLS" gives "D:/x/Tables.xls".
    const std::string proposed = UniqueFileName(AppOption.ExcelDir + name + QString::fromStdString(AppOption.ExcelExt).toLower().toStdString());
    const auto file = platform::Dialogs().ShowFile({platform::FileDialogKind::Save, "", "", proposed, ExcelSaveFilter()});
    if (!file) return;
    target = *file;
  }
  bool completed = false;
  // A Tag outside the three modes leaves completed false, so nothing is written or remembered.
  if (mode == kListReport)
    completed = ReportSelectedObjects(name, target);
  else if (mode == kFileReports)
    completed = ReportObjectFiles(name, target);
  else if (mode == kSheetReports)
    completed = ReportObjectSheets(name, target);
  // On failure the routines have already shown their error.
  if (!completed) return;
  MsgBox(name + kReportDone, MB_ICONINFORMATION);
  // File reports remember the chosen folder; the other modes remember the output file's folder
  // with a trailing slash.
  AppOption.ExcelDir = mode == kFileReports ? target : QFileInfo(Q(target)).absolutePath().toStdString() + "/";
}

bool TfrmObject::ReportSelectedObjects(const std::string& definitionName, const std::string& output) {
  const bool blocked = lstObject->blockSignals(true);
  std::vector<TListReportEntry> entries;
  for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lstObject->topLevelItem(i);
    if (!item->isSelected()) continue;
    // Every selected item is deselected as it is collected, so the list has no selection
    // afterwards; ShowObjectCount then refreshes the main window's count.
    item->setSelected(false);
    const int kind = ItemImage(*item);
    if (!Skipped(kind)) entries.push_back({ObjectKindName(kind), item->text(1).toStdString(), item->text(0).toStdString()});
  }
  // ReportGroups addresses each group as a run starting at First, so entries must be sorted before
  // they are grouped.
  SortReportEntries(entries);
  std::string error;
  try {
    WriteObjectList(definitionName, entries, output);
  } catch (const EDocFormatError& e) {
    MsgBox(e.what(), MB_ICONERROR);
    error = e.what();
  } catch (const std::exception& e) {
    error = e.what();
    MsgBox(error, MB_ICONERROR);
  }
  lstObject->blockSignals(blocked);
  main_->ShowObjectCount();
  return error.empty();
}

void TfrmObject::WriteObjectList(const std::string& definitionName, const std::vector<TListReportEntry>& entries,
                                 const std::string& output) {
  const TReportDefinition definition = ReadReportDefinition(ReportDefinitionPath(ShareDir, definitionName));
  const TReportSizes sizes = ReportSizes(definition);
  CheckWorkbookPath(output);
  std::vector<TReportGroup> groups = ReportGroups(entries);
  std::unique_ptr<TovWorkbook> book = OpenForm(ReportFormPath(ShareDir, definition.XlsFile, output));
  std::string error;
  try {
    // The body template runs from BodyTop over BodyCount objects of RowsPerObject rows; e.g.
    // BodyTop 5, BodyCount 2, RowsPerObject 3 covers rows 5 to 10.
    const TCellRange block{definition.BodyTop, 1, definition.BodyTop + definition.BodyCount * sizes.RowsPerObject - 1,
                           kBodyBlockColumns};
    // Copies stand in group order before the form sheet, which takes the first group.
    int form = book->ActiveSheetIndex();
    // With the form at 0 and three groups: g0 names sheet 0, g1's copy goes to 0 (form becomes 1),
    // and g2's copy goes to 1 (form becomes 2), giving g1, g2, g0.
    for (size_t g = 0; g < groups.size(); ++g) {
      int index = form;
      if (g > 0) {
        book->CopySheet(form, form);
        index = form++;
      }
      TovWorksheet sheet = book->Sheet(index);
      // The free name is stored back into the group, because the loops below find each sheet by
      // that name.
      groups[g].SheetName = FreeSheetName(*book, groups[g].SheetName, index);
      sheet.SetName(groups[g].SheetName);
    }
    for (const TReportGroup& group : groups) {
      std::unique_ptr<TovWorksheet> sheet = book->FindSheet(group.SheetName);
      // A group whose sheet cannot be found stops the report, with the sheet name as the message.
      if (!sheet) throw std::runtime_error(group.SheetName);
      // The template block is copied to each row BodyBlockCopies gives, so the sheet has room for
      // all Count objects of the group.
      for (int32_t row : BodyBlockCopies(definition, sizes, group.Count)) sheet->CopyRange(block, row, 1);
    }
    const std::string dataSource = DataModule->Connection.DataSource;
    for (const TReportGroup& group : groups) {
      std::unique_ptr<TovWorksheet> sheet = book->FindSheet(group.SheetName);
      sheet->Activate();
      std::vector<std::string> createTimes;
      for (size_t j = 0; j < group.Count; ++j) {
        const TListReportEntry& entry = entries[group.First + j];
        const int kind = ObjectKindFromName(entry.KindName);
        std::string time;
        // Only kinds that have a creation-time query get a time; Codes decides whether catalogue
        // codes or plain names are bound.
        if (const auto query = CreateTimeQuery(kind)) {
          const std::string db = query->Codes ? GetDBCode(dataSource) : dataSource;
          const std::string schema = query->Codes ? GetSchemaCode(dataSource, entry.Schema) : entry.Schema;
          time = CreateTimeText(FirstValue(query->SQL, {db, schema, entry.Name}));
        }
        createTimes.push_back(time);
      }
      // Yields the cell text of object j for a report item; nullopt for items with no value here.
      const auto value = [&](size_t j, uint8_t item) -> std::optional<std::string> {
        const TListReportEntry& entry = entries[group.First + j];
        switch (item) {
          case kItemSeq:
            return std::to_string(j + 1);
          case kItemObjectName:
            return entry.Name;
          case kItemSchema:
            return entry.Schema;
          case kItemCreateDate:
            return createTimes[j];
          case kItemComment:
            if (const auto sql = CommentQuery(ObjectKindFromName(entry.KindName)))
              return FirstValue(*sql, {dataSource, entry.Schema, entry.Name});
            return std::nullopt;
          default:
            return std::nullopt;
        }
      };
      sheet->SetTexts(definition.BodyTop, 1, BodyGrid(definition, sizes, group.Count, value));
      for (const TReportPlacement& p : definition.Header) {
        if (p.Item == kItemObjectType) sheet->SetText(p.Row, p.Col, group.KindName);
        if (p.Item == kItemSchema) sheet->SetText(p.Row, p.Col, group.Schema);
      }
      sheet->Select(1, 1);
    }
  } catch (const std::exception& e) {
    // The error is kept so the book can still be saved, then rethrown as runtime_error; the caller
    // therefore sees even format errors from here as plain exceptions.
    error = e.what();
  }
  // What was written is kept, as far as it went.
  book->SaveAs(output);
  if (!error.empty()) throw std::runtime_error(error);
}

bool TfrmObject::ReportObjectFiles(const std::string& definitionName, const std::string& folder) {
  std::string firstError;
  WalkSelected(true, [&](const TObjectItem& item) {
    const TObjectReport* report = ObjectReport(item.Kind);
    // Only tables and views whose report provides a file writer are written; other selected items
    // are passed over.
    if ((item.Kind != okTable && item.Kind != okView) || !report || !report->CreateReportFile) return;
    try {
      report->CreateReportFile(*this, definitionName, item.Schema, item.Name, folder);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      // EAbort skips an object silently; of the other errors only the first is kept, and the walk
      // goes on.
      if (firstError.empty()) firstError = e.what();
    }
  });
  if (!firstError.empty()) MsgBox(firstError, MB_ICONERROR);
  return firstError.empty();
}

bool TfrmObject::ReportObjectSheets(const std::string& definitionName, const std::string& output) {
  std::string firstError;
  try {
    const TReportDefinition definition = ReadReportDefinition(ReportDefinitionPath(ShareDir, definitionName));
    CheckWorkbookPath(output);
    std::unique_ptr<TovWorkbook> book = OpenForm(ReportFormPath(ShareDir, definition.XlsFile, output));
    int form = book->ActiveSheetIndex();
    // Copies are inserted at the form's index while form moves right; e.g. form 0 and two objects
    // give copies at 0 and 1 and leave the form at 2.
    const int firstCopy = form;
    WalkSelected(true, [&](const TObjectItem& item) {
      const TObjectReport* report = ObjectReport(item.Kind);
      if ((item.Kind != okTable && item.Kind != okView) || !report || !report->CreateReportSheet) return;
      try {
        TovWorksheet sheet = book->CopySheet(form, form);
        const int index = form++;
        // The sheet is named after schema.name with SanitizeFileName applied, then made unique
        // among the other sheets.
        sheet.SetName(FreeSheetName(*book, SanitizeFileName(item.Schema + "." + item.Name), index));
        report->CreateReportSheet(*this, definitionName, item.Schema, item.Name, sheet);
      } catch (const EAbort&) {
      } catch (const std::exception& e) {
        if (firstError.empty()) firstError = e.what();
      }
    });
    // The form sheet goes; what summed or counted over it (a cover) does so
    // over the sheets made from it.
    if (form > firstCopy)
      book->DeleteSheetInto(form, firstCopy, form - 1);
    else
      book->DeleteSheet(form);
    book->SaveAs(output);
  } catch (const EDocFormatError& e) {
    // A format error is shown at once and returns false; any earlier object error is then not
    // shown.
    MsgBox(e.what(), MB_ICONERROR);
    return false;
  } catch (const std::exception& e) {
    // Other errors of the workbook itself join the objects' errors, and only the first one is
    // shown.
    if (firstError.empty()) firstError = e.what();
  }
  if (!firstError.empty()) MsgBox(firstError, MB_ICONERROR);
  return firstError.empty();
}
