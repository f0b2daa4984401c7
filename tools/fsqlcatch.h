// fsqlcatch: TfrmSQLCatch, the SQL capture "SQLキャッチ": the statements of
// the client SQL trace files written since a chosen moment, folded by text
// when asked, with their counts and times; a statement opens its access
// plan in a new SQL window or the index adviser, and the list goes to a
// spreadsheet or the clipboard.
#pragma once

#include "tools/core/fsqlcatchreport.h"
#include "tools/tracewin.h"

class QAction;
class QCheckBox;
class QMenu;
class QToolBar;
class TovListView;

class TfrmSQLCatch : public TfrmTraceWindow {
  Q_OBJECT

 public:
  // The open capture of the connection comes forward, else a new one opens.
  static TfrmSQLCatch* Open(TovConnectionWindow& connection);

  QCheckBox* chkSummary;
  QToolBar* tolTrace;
  TovListView* lstTrace;
  QMenu* mnuSQLCatch;
  QAction* actIndexAdviser;

  void Reload(QObject* sender) override;
  void LoadWindowSize() override;
  void SaveWindowSize() override;
  void actIndexAdviserExecute();
  // The list as the reports take it.
  TReportTable ListTable() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TfrmSQLCatch(TovConnectionWindow& connection);
  void setupUi();
};
