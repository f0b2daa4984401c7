// fsqlcrud: TfrmSQLCRUD, the table-access matrix "テーブルアクセス表": for
// the chosen tables of one schema, the statements of the client SQL trace
// files written since a chosen moment that create, read, update or delete
// their rows, one row per table and statement; a row opens its access plan
// in a new SQL window, and the matrix goes to a spreadsheet or the
// clipboard. The rules are tools/core/fsqlcrudcore.
#pragma once

#include <vector>

#include "tools/core/fsqlcrudcore.h"
#include "tools/tracewin.h"

class QCheckBox;
class QListWidget;
class QMenu;
class TovComboBox;
class TovListView;

class TfrmSQLCRUD : public TfrmTraceWindow {
  Q_OBJECT

 public:
  // The open matrix of the connection comes forward, else a new one opens.
  static TfrmSQLCRUD* Open(TovConnectionWindow& connection);

  QCheckBox* chkPerseSQL;
  TovComboBox* cmbOwner;
  QListWidget* lstTable;
  TovListView* lstCRUD;
  QMenu* mnuSQLCRUD;

  // The matrix as it shows: table, C, R, U, D, statement.
  std::vector<TAccessRow> Rows() const;
  // The entries of the table list with their ticks.
  std::vector<TTableEntry> TableEntries() const;

  void Reload(QObject* sender) override;
  void LoadWindowSize() override;
  void SaveWindowSize() override;
  void cmbOwnerSelect();

 protected:
  // The schemas of the connection, its user's chosen.
  void ConnectionChosen(TovConnectionWindow& connection) override;

 private:
  explicit TfrmSQLCRUD(TovConnectionWindow& connection);
  void setupUi();
};
