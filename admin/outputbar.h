// outputbar: the command bar of the object-list report windows: refresh,
// an output button dropping down its spreadsheet and clipboard items, exit;
// and TfrmOutputList, the window of such a report with its outputs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "admin/core/outputcore.h"
#include "app/ovforms.h"
#include "sqlwork/sqlactions.h"

class QAction;
class QMenu;
class QToolBar;
class QVBoxLayout;
class QWidget;
class TovWorkbook;

struct TOutputBarSpecs {
  TActionSpec Refresh;
  TActionSpec Output;
  TActionSpec Excel;
  TActionSpec Copy;
  TActionSpec Exit;
};

struct TOutputBar {
  QToolBar* Bar;
  QMenu* Menu;  // the output button's drop-down
  QAction* Refresh;
  QAction* Output;
  QAction* Excel;
  QAction* Copy;
  QAction* Exit;
};

// Builds the bar on top of `layout`, its actions owned by `form`.
TOutputBar AddOutputBar(QWidget& form, QVBoxLayout& layout, const TOutputBarSpecs& specs);

class TfrmOutputList : public TovForm {
  Q_OBJECT

 public:
  QToolBar* tolCmd;
  QMenu* mnuOutput;
  QAction* actRefresh;
  QAction* actOutput;
  QAction* actExcel;
  QAction* actCopy;
  QAction* actExit;

  virtual void actExcelExecute() = 0;
  virtual void actCopyExecute() = 0;

 protected:
  TfrmOutputList(TovConnectionWindow& connection, const char* title);

  // The window's layout with the command bar on top; refresh runs Reload,
  // the outputs their handlers, exit closes the window.
  QVBoxLayout* SetupOutputBar(const TOutputBarSpecs& specs);
  // The caption "<title> - <user> @ <data source>", the task button's the
  // part after the title.
  void ShowConnectionCaption();
  // The rows, read once the separator is chosen, to the clipboard:
  // "クリップボードに出力しました。" when done.
  void CopyRows(const std::function<TTextRows()>& rows);
  // The save dialog proposes the first free name of ExcelDir + bookName +
  // ExcelExt; the workbook `book` makes for the chosen file is saved there
  // and `saved` shown; ExcelDir follows the choice.
  void SaveWorkbook(const char* bookName, const char* saved,
                    const std::function<std::unique_ptr<TovWorkbook>(const std::string& chosen)>& book);

 private:
  const char* title_;
};
