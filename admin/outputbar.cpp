/*
 * Builds the command bar of the report windows: refresh, an output button whose menu holds the
 * spreadsheet and clipboard actions, and exit. TfrmOutputList calls AddOutputBar from
 * SetupOutputBar and copies the bar's pointers into its members. It wires refresh to Reload and
 * the two outputs to handlers that subclasses supply, so SetupOutputBar must run before those
 * members are used. CopyRows and SaveWorkbook are shared steps those handlers call.
 */
#include "admin/outputbar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/fmaincore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovpaste.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "ui/core/ovworkbook.h"
#include "ui/zarurctl.h"

// Excel and Copy reach the user only through the output button's menu; they are never added to the
// bar itself.
TOutputBar AddOutputBar(QWidget& form, QVBoxLayout& layout, const TOutputBarSpecs& specs) {
  TOutputBar bar{};
  bar.Bar = new QToolBar(&form);
  bar.Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout.addWidget(bar.Bar);
  bar.Refresh = MakeAction(&form, specs.Refresh);
  bar.Output = MakeAction(&form, specs.Output);
  bar.Excel = MakeAction(&form, specs.Excel);
  bar.Copy = MakeAction(&form, specs.Copy);
  bar.Exit = MakeAction(&form, specs.Exit);
  bar.Excel->setObjectName("actExcel");
  bar.Copy->setObjectName("actCopy");
  bar.Menu = new QMenu(&form);
  bar.Menu->addAction(bar.Excel);
  bar.Menu->addAction(bar.Copy);
  bar.Output->setMenu(bar.Menu);
  for (QAction* action : {bar.Refresh, bar.Output, bar.Exit}) bar.Bar->addAction(action);
  // The output button only drops its menu down.
  if (auto* button = qobject_cast<QToolButton*>(bar.Bar->widgetForAction(bar.Output)))
    button->setPopupMode(QToolButton::InstantPopup);
  return bar;
}

// Only the pointer is kept, so the title must outlive the window.
TfrmOutputList::TfrmOutputList(TovConnectionWindow& connection, const char* title)
    : TovForm(connection), title_(title) {}

QVBoxLayout* TfrmOutputList::SetupOutputBar(const TOutputBarSpecs& specs) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const TOutputBar bar = AddOutputBar(*this, *layout, specs);
  tolCmd = bar.Bar;
  mnuOutput = bar.Menu;
  actRefresh = bar.Refresh;
  actOutput = bar.Output;
  actExcel = bar.Excel;
  actCopy = bar.Copy;
  actExit = bar.Exit;
  // Every handler except exit runs inside RunReported; exit closes the frame, not just the form.
  connect(actRefresh, &QAction::triggered, this, [this] { RunReported([this] { Reload(this); }); });
  connect(actExcel, &QAction::triggered, this, [this] { RunReported([this] { actExcelExecute(); }); });
  connect(actCopy, &QAction::triggered, this, [this] { RunReported([this] { actCopyExecute(); }); });
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });
  return layout;
}

// Needs a bound ConnectionWindow. With user u on data source ds, the caption is "<title> - u @ ds"
// and the task button shows "u @ ds".
void TfrmOutputList::ShowConnectionCaption() {
  TdmSymfoware& module = ConnectionWindow->Module();
  const std::string label = module.GetUserName() + " @ " + module.GetDataSourceName();
  setWindowTitle(Q(std::string(title_) + " - " + label));
  SetTaskCaption(label);
}

// Cancelling the separator question leaves the clipboard as it was. Otherwise the clipboard is
// cleared before the rows are gathered, so a failed read leaves it empty. Progress counts against
// the number of rows, and the Esc test is passed as the stop check.
void TfrmOutputList::CopyRows(const std::function<TTextRows()>& rows) {
  const std::optional<TPasteAnswer> answer = AskPaste();
  if (!answer) return;
  const TObjectCountAgain countAgain;
  QApplication::clipboard()->clear();
  const TTextRows lines = rows();
  TovMainWindow* main = MainWindow();
  const int total = static_cast<int>(lines.size());
  const std::string text = RowsClipboardText(lines, answer->Comma, [] { return IsEscapePressed(); }, [&](int number) {
    if (main) main->ShowProgress(number, total);
  });
  QApplication::clipboard()->setText(Q(text));
  MsgBox(kCopied, MB_ICONINFORMATION);
}

// A cancelled dialog does nothing. The path is checked before the workbook is built, and its
// directory is created before saving.
void TfrmOutputList::SaveWorkbook(
    const char* bookName, const char* saved,
    const std::function<std::unique_ptr<TovWorkbook>(const std::string& chosen)>& book) {
  const TObjectCountAgain countAgain;
  const std::string proposed = UniqueFileName(AppOption.ExcelDir + bookName + AppOption.ExcelExt);
  const platform::FileRequest request{platform::FileDialogKind::Save, "", "", proposed, ExcelSaveFilter()};
  const std::optional<std::string> chosen = platform::Dialogs().ShowFile(request);
  if (!chosen) return;
  {
    const TSqlWaitCursor wait;
    CheckWorkbookPath(*chosen);
    const std::unique_ptr<TovWorkbook> written = book(*chosen);
    QDir().mkpath(QFileInfo(Q(*chosen)).absolutePath());
    // The workbook replaces an existing file only once written whole, so a
    // failure before leaves the chosen file as it was.
    written->SaveAs(*chosen);
  }
  MsgBox(saved, MB_ICONINFORMATION);
  // ExcelDir moves to the chosen folder only after SaveAs returns. The trailing "/" matters
  // because the proposed name joins ExcelDir directly to the book name.
  AppOption.ExcelDir = QFileInfo(Q(*chosen)).absolutePath().toStdString() + "/";
}

#include "moc_outputbar.cpp"
