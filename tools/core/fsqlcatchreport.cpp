/*
 * Writes a report table to a workbook file or to the clipboard. Both public reports first take the
 * guard from CountAgain, so the main window's object count is shown again when they end.
 * ReportToSpreadsheet proposes a free name, asks the save dialog and calls WriteReportWorkbook.
 * ReportToClipboard asks for the separator, then builds the text with ReportClipboardText, which
 * passes each cell through OutputCellText before RowsClipboardText joins them.
 */
#include "tools/core/fsqlcatchreport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "admin/core/outputcore.h"
#include "app/core/fmaincore.h"
#include "app/core/ovatexit.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovpaste.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "ui/core/ovworkbook.h"

namespace {

// The main window rewrites its object count when a report ends, however.
AtExit<std::function<void()>> CountAgain(TovMainWindow* main) {
  // A null window makes the guard do nothing, so callers without a main window may pass nullptr.
  return AtExit<std::function<void()>>([main] {
    if (main) main->ShowObjectCount();
  });
}

}  // namespace

void WriteReportWorkbook(const std::string& path, const TReportTable& table) {
  CheckWorkbookPath(path);
  std::unique_ptr<TovWorkbook> book = TovWorkbook::Add();
  TovWorksheet sheet = book->ActiveSheet();
  sheet.Activate();
  TCellValues values;
  std::vector<TCellValue> captions;
  for (const std::string& caption : table.Captions) captions.push_back(TypedValue(caption, false));
  values.push_back(captions);
  for (const std::vector<std::string>& row : table.Rows) {
    std::vector<TCellValue> line;
    for (const std::string& cell : row) line.push_back(TypedValue(OutputCellText(cell), false));
    values.push_back(line);
  }
  // The caption line is pushed first, so list row r lands at sheet row r + 2: a table of 3 rows
  // fills sheet rows 1 to 4.
  sheet.SetValues(1, 1, values);
  // The file's folder is made only after the sheet is filled and just before saving; an existing
  // folder is left as it is.
  QDir().mkpath(QFileInfo(Q(path)).absolutePath());
  // The workbook replaces the file only once written whole.
  book->SaveAs(path);
}

std::optional<std::string> ReportToSpreadsheet(const std::string& key, const TReportTable& table,
                                               TovMainWindow* main) {
  const auto countAgain = CountAgain(main);
  const std::string proposed = UniqueFileName(AppOption.ExcelDir + key + AppOption.ExcelExt);
  const std::optional<std::string> chosen =
      platform::Dialogs().ShowFile({platform::FileDialogKind::Save, "", "", proposed, ExcelSaveFilter()});
  // A cancelled dialog returns before any file is written or any message is shown.
  if (!chosen) return std::nullopt;
  {
    // The wait cursor's scope closes before the message box, so the message is not shown under it.
    const TSqlWaitCursor wait;
    WriteReportWorkbook(*chosen, table);
  }
  MsgBox(kReportSaved, MB_ICONINFORMATION);
  return chosen;
}

std::string ReportClipboardText(const TReportTable& table, bool comma, const std::function<bool()>& escape,
                                const std::function<void(int)>& progress) {
  TTextRows rows;
  rows.reserve(table.Rows.size());
  for (const std::vector<std::string>& row : table.Rows) {
    std::vector<std::string> line;
    for (const std::string& cell : row) line.push_back(OutputCellText(cell));
    rows.push_back(std::move(line));
  }
  return RowsClipboardText(rows, comma, escape, progress);
}

void ReportToClipboard(const TReportTable& table, TovMainWindow* main) {
  const auto countAgain = CountAgain(main);
  const std::optional<TPasteAnswer> answer = AskPaste();
  if (!answer) return;
  // The old clipboard content is dropped before the text is built, even when Esc later cuts the
  // text short.
  QGuiApplication::clipboard()->clear();
  const int total = static_cast<int>(table.Rows.size());
  // Progress reports each row number against the row count: with 500 rows the window is given
  // (number, 500).
  const std::string text = ReportClipboardText(table, answer->Comma, [] { return IsEscapePressed(); }, [&](int number) {
    if (main) main->ShowProgress(number, total);
  });
  QGuiApplication::clipboard()->setText(Q(text));
  MsgBox(kCopied, MB_ICONINFORMATION);
}
