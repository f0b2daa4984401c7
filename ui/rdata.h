// rdata: the result-grid frame. It runs one SELECT of its owner with the
// sort, row-limit and lock clauses it adds, and shows the records in the
// vertical or the transposed data grid, with editing, sorting, aggregates
// and clipboard output of the whole result.
#pragma once

#include <QWidget>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/odsql.h"
#include "ui/core/ovclientds.h"
#include "ui/core/ovresolver.h"
#include "ui/core/rdatacore.h"
#include "ui/ovdbgridh.h"
#include "ui/ovdbgridv.h"

class QAction;
class QDateTimeEdit;
class QMenu;
class QScrollArea;
class QToolBar;

// What the frame needs of the window it is placed in.
class TDataOwner {
 public:
  enum class TKind { Other, TableEditor, ViewEditor, SqlWindow };
  virtual ~TDataOwner() = default;
  virtual TKind OwnerKind() const = 0;
  // The row-limit edit `txtRecord` of the table and view editors.
  virtual std::string RecordLimitText() const = 0;
  // The comment of the named field from the owner's column grid; empty
  // when none. By name: the shown fields may be a subset in another order.
  virtual std::string FieldComment(const std::string& field) const = 0;
  // Renews the frame's result before a spreadsheet output: the SQL window
  // runs its execute command, the editors and the name table re-read it as
  // their Reload answer, the data generator leaves it. The frame itself
  // stays; it looks at its result afterwards.
  virtual void RenewResult() = 0;
};

class TfraData;

// A result of a frame apart from its widgets: the query, its records and
// what the frame adds to the statement. A window with thousands of result
// pages keeps only this for a page until the page is first shown.
class TResultData {
 public:
  TResultData(TDataOwner& owner, TovSQLConnection* connection);
  TResultData(const TResultData&) = delete;
  TResultData& operator=(const TResultData&) = delete;

  TovSQLQuery qryData;
  TovClientDataSet cdsData;
  std::string BaseSQL;
  std::string ColWidthKey;
  std::string SortColumn;
  bool SortDescending = false;
  bool VerticalShown = true;

  TDataOwner& Owner() const { return owner_; }
  // The frame showing the result; null while none does.
  TfraData* Frame() const { return frame_; }
  bool UpdateMode() const { return updateMode_; }
  // Off also ends the grids' cell editing.
  void SetUpdateMode(bool on);
  bool Editing() const { return editing_; }
  void SetEditing(bool on);
  // The query and the writing of edits go to this connection; the result
  // is closed.
  void SetConnection(TovSQLConnection* connection);
  void SetSQL(const std::string& text);
  // Closes the result; a change typed into it and not yet written is
  // written first, as stepping to another record would.
  void CloseData();
  void PrepareSQL();
  void OpenData();
  void AfterOpenClose();
  // PrepareSQL and OpenData keeping the parameter values the owner gave.
  void Reopen();
  // Writes the pending changes, the progress in the status bar; false when
  // Esc stopped it, the rest staying pending. `refused`, when given, takes
  // the number of changes the server refused.
  bool ApplyWithProgress(int* refused = nullptr);
  // Writes the edit in the grid and the cached changes before an output, so
  // that the output shows the table's data and no value it was never given;
  // false, and nothing is to be output, when the grid keeps a typed text the
  // field refuses, when the server refuses a change (shown and discarded as
  // every refusal is) or when Esc stopped the writing.
  bool WritePendingForOutput();
  TovSQLResolver* Resolver() { return resolver_ ? &*resolver_ : nullptr; }

 private:
  friend class TfraData;
  void RestoreParameterValues(const std::vector<TovParameter>& values);
  // Writes the edit in the grid and the cached changes, if there are any.
  void ApplyPending();
  // A record in edit with a changed field, or cached changes.
  bool HasPending() const;

  TDataOwner& owner_;
  TfraData* frame_ = nullptr;
  // In place: one allocation less for each result a window keeps.
  std::optional<TovSQLResolver> resolver_;
  bool updateMode_ = false;
  bool editing_ = false;
};

// A plain widget: it draws no frame.
class TfraData : public QWidget {
 public:
  TfraData(TDataOwner& owner, TovSQLConnection* connection, QWidget* parent = nullptr);
  // A frame showing a result kept without one so far.
  TfraData(std::unique_ptr<TResultData> result, QWidget* parent = nullptr);
  ~TfraData() override;

  TResultData& Result() const { return *result_; }

 private:
  // Made first: the references below are bound to its parts.
  std::unique_ptr<TResultData> result_;

 public:
  // The result's parts, under the names the frame's users know.
  std::string& BaseSQL;
  std::string& ColWidthKey;
  std::string& SortColumn;
  bool& SortDescending;
  bool& VerticalShown;

  // The widgets and their actions.
  TovDBGridV* grdData1 = nullptr;
  TovDBGridH* grdData2 = nullptr;
  QScrollArea* scrButton = nullptr;
  QToolBar* tolLeft = nullptr;
  QAction* btnUpdate = nullptr;
  QAction* btnGridType = nullptr;
  QAction* btnExcel = nullptr;
  QAction* btnCopy = nullptr;
  QAction* btnIns = nullptr;
  QAction* btnDel = nullptr;
  QAction* btnFirst = nullptr;
  QAction* btnPrev = nullptr;
  QAction* btnNext = nullptr;
  QAction* btnLast = nullptr;
  QMenu* popRecord = nullptr;
  QAction* mnuIns = nullptr;
  QAction* mnuCopy = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuDel = nullptr;
  QMenu* popColumn = nullptr;
  QAction* mnuSort = nullptr;
  QMenu* mnugroup = nullptr;
  // Date input over a grid cell, shown by the cell's ellipsis button.
  QDateTimeEdit* dtpInputDate = nullptr;
  TovSQLQuery& qryData;
  TovSQLQuery qryLob;
  TovClientDataSet& cdsData;
  // The grid column or row the column pop-up menu acts on.
  int PopupColumn = 0;
  int PopupRow = 0;

  // Whether editing is on (btnUpdate down); off also ends the grids' cell
  // editing.
  bool UpdateMode() const { return result_->UpdateMode(); }
  void SetUpdateMode(bool on) { result_->SetUpdateMode(on); }
  // The grids' cell editing.
  void SetEditing(bool on) { result_->SetEditing(on); }

  // Both queries and the writing of edits go to this connection; the
  // queries are closed.
  void SetConnection(TovSQLConnection* connection);
  void SetSQL(const std::string& text) { result_->SetSQL(text); }
  void CloseData() { result_->CloseData(); }
  void PrepareSQL() { result_->PrepareSQL(); }
  void OpenData() { result_->OpenData(); }
  void qryDataAfterOpenClose() { result_->AfterOpenClose(); }
  // Saves the column widths; run before qryData closes.
  void qryDataBeforeClose();
  void btnCopyClick();
  // Writes the whole result to a spreadsheet workbook; defined with the
  // output's dialog in fxlssql.cpp.
  void btnExcelClick();
  void btnGridTypeClick();
  void btnUpdateClick();
  void btnInsClick();
  void btnDelClick();
  void mnuPasteClick();
  // Sorts by the field at a data index of the visible grid.
  void SortByField(int dataIndex);
  void ShowAggregate(TAggregate kind);
  // The ellipsis button (or a double click) of the visible grid's current
  // cell: the memo dialog for texts and memos, the calendar for dates.
  void grdData1EditButtonClick();
  // The cell buttons: the ellipsis for texts and memos, and for dates.
  void SetButtonStyles();
  void SetDateButtonStyles();

 protected:
  // The calendar of dtpInputDate closing up.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TResultData;
  void BuildWidgets();
  TovDBGridBase& VisibleGrid() const;
  // The grids' options for the result's cell editing.
  void ShowEditing();
  void DrawCell(const TovDBGridBase& grid, const TovDBGridBase::TDrawCellInfo& info, bool transposed);
  // The grid shown (VerticalShown) and both grids on the data set.
  void ShowGridType();
  // The commands' states, column widths and cell buttons for the result.
  void ShowResultState();
  // Ctrl+0 in a grid: the current field becomes null.
  bool SetNullKey(TovDBGridBase& grid, int key, Qt::KeyboardModifiers modifiers);
  void EditText(TovDBGridBase& grid, const TovField& field);
  void PickDate(TovDBGridBase& grid, const TovField& field);
  void dtpInputdateChange();
  void dtpInputDateCloseUp();
  void ShowPopup(TovDBGridBase& grid, QPoint at);
  void ApplyColumnWidths();
  void Navigate(void (TovClientDataSet::*move)());
  std::function<std::string(int)> FieldComments() const;
  // Shows the number of the record being written out of `count`.
  static std::function<void(int)> ProgressTo(int count);
  // Shows the main window's object count again when a whole-result output
  // ends, whatever happened.
  struct TObjectCountBack {
    TObjectCountBack() = default;
    ~TObjectCountBack();
    TObjectCountBack(const TObjectCountBack&) = delete;
    TObjectCountBack& operator=(const TObjectCountBack&) = delete;
  };

  TDataOwner& owner_;
};
