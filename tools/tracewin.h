// tracewin: TfrmTraceWindow, what the trace windows (the SQL capture, the
// table-access matrix) share below their own list: the top with its
// actions, the moment from which the trace files are read, the connection
// with its trace folder, and the selected statement copied or planned; the
// list goes to a spreadsheet or the clipboard.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "app/ovforms.h"
#include "sqlwork/sqlactions.h"

class QAction;
class QDateEdit;
class QHBoxLayout;
class QMenu;
class QTimeEdit;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class TovComboBox;
class TovListView;

struct TTraceColumn {
  const char* Caption;
  int Width;         // 0: the rest
  const char* Hint;  // "short|long", or none
};

class TfrmTraceWindow : public TovForm {
  Q_OBJECT

 public:
  QToolBar* tolCmd;
  QToolButton* btnOutput;
  QMenu* popOutput;
  TovComboBox* cmbDBName;
  QDateEdit* dtpFromDate;
  QTimeEdit* dtpFromTime;
  QAction* actRefresh;
  QAction* actSelectFolder;
  QAction* actExplan;
  QAction* actSQLCopy;
  QAction* actOutput;
  QAction* actExcel;
  QAction* actCopy;
  QAction* actExit;

  void DBChange(QObject* sender) override;
  void cmbDBNameChange();
  void actSelectFolderExecute();
  void actExplanExecute();
  void actSQLCopyExecute();
  void actExcelExecute();
  void actCopyExecute();

 protected:
  struct TTraceLook {
    const char* Title;
    const char* ReportKey;  // the first part of a workbook's proposed name
    TActionSpec Refresh;
    TActionSpec SelectFolder;
    const char* SelectFolderButton;  // the folder button's own caption
  };
  TfrmTraceWindow(TovConnectionWindow& connection, const TTraceLook& look);

  // The bar and the row of the trace files' earliest update time, on top of
  // `layout`; the window adds its own options to the row returned.
  QHBoxLayout* SetupTraceTop(QVBoxLayout& layout);
  // The list of the window's rows: one selected at a time, its statement in
  // `sqlColumn`, the statement's actions and `more` in its context menu.
  TovListView* AddTraceList(const char* name, std::span<const TTraceColumn> columns, int sqlColumn,
                            std::initializer_list<QAction*> more = {});
  // The actions, the connection combo and the list wired to their handlers.
  void ConnectTraceActions();
  // After the window is built: the files of today from midnight, the
  // connection's entry chosen, and its trace folder asked for once when
  // none is kept yet; then the window shows.
  void StartTrace(TovConnectionWindow& connection, int windowImage);
  // The statement actions need a selected row, the output ones any row.
  void UpdateActions();
  // The data source of the chosen connection.
  std::string DataSource() const;
  std::string SelectedSQL() const;
  // The connection of the combo's entry was chosen.
  virtual void ConnectionChosen(TovConnectionWindow& connection);

 private:
  TTraceLook look_;
  TovListView* list_ = nullptr;
  int sqlColumn_ = 0;
  std::vector<QAction*> rowActions_;
};
