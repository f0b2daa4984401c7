// tracebar: the top of the trace windows (SQL capture, table access): the
// command bar with its folder and output buttons and the connection combo,
// and the row of the trace files' earliest update time.
#pragma once

class QAction;
class QDateEdit;
class QHBoxLayout;
class QMenu;
class QTimeEdit;
class QToolBar;
class QToolButton;
class QWidget;
class TovComboBox;

struct TTraceBarActions {
  QAction* Refresh;
  QAction* SelectFolder;
  const char* SelectFolderText;  // the folder button's own caption
  QAction* Output;
  QAction* Excel;
  QAction* Copy;
  QAction* Exit;
};

struct TTraceBar {
  QToolBar* tolCmd;
  QToolButton* btnSelectfolder;
  QMenu* popOutput;
  QToolButton* btnOutput;
  TovComboBox* cmbDBName;
};
// 表示, the folder button, 出力 with its menu, 終了, then the data source.
TTraceBar BuildTraceBar(QWidget* owner, const TTraceBarActions& actions);

struct TTraceDates {
  QWidget* pnlDate;
  QHBoxLayout* Row;  // the window adds its own options after the times
  QDateEdit* dtpFromDate;
  QTimeEdit* dtpFromTime;
};
TTraceDates BuildTraceDates(QWidget* owner);
