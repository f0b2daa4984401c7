/*
 * Holds a query result and shows it for editing. TResultData owns the query (qryData), the client
 * data set (cdsData), the sort and the update mode; TfraData is the frame that shows them in a
 * vertical grid (grdData1) or a transposed one (grdData2), with a tool bar and two context menus.
 * The frame binds references to the result's members and registers itself as frame_, which its
 * destructor clears, so the result reaches the frame only while the frame exists. A statement goes
 * SetSQL, then PrepareSQL (close and add the sort), then OpenData (limit and open), then
 * AfterOpenClose (transaction, read-only blobs, button states). Pending edits are written through
 * ApplyWithProgress before closing, copying or reopening after a delete.
 */
#include "ui/rdata.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolBar>
#include <algorithm>
#include <limits>
#include <optional>

#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovpaste.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/qstr.h"
#include "ui/fmemo.h"
#include "ui/ovdbgrid.h"
#include "ui/ovimages.h"
#include "ui/zarurctl.h"

namespace {

constexpr int kToolButtonWidth = 24;
constexpr int kToolButtonHeight = 25;
constexpr int kImageUpdate = 88;
constexpr int kImageGridType = 87;
constexpr int kImageExcel = 44;
constexpr int kImageIns = 39;
constexpr int kImageDel = 40;
constexpr int kImageFirst = 37;
constexpr int kImagePrev = 35;
constexpr int kImageNext = 36;
constexpr int kImageLast = 38;
// Offset of the frame's own cell texts from the cell's left and top.
constexpr int kCellMargin = 2;
// ShowEditing adds or removes both flags together.
constexpr TDBGridOptions kEditOptions = dgEditing | dgAlwaysShowEditor;
// Raised by the frame's own query, so it carries that query's name.
constexpr char kNoResultSetError[] = "qryData: CommandText does not return a result set";

QAction* ToolButton(QToolBar* bar, int image, const char* hint) {
  // The button shows only its icon; the hint goes to the tooltip.
  QAction* action = bar->addAction(imgMain().Icon(image), QString());
  action->setToolTip(QString::fromUtf8(hint));
  return action;
}

// Transaction steps whose failure the frame leaves to the main window.
template <class F>
void IgnoreFailure(F step) {
  // Only std::exception is caught; any other thrown type still propagates.
  try {
    step();
  } catch (const std::exception&) {
  }
}

// Runs a command of the frame: a failure reaches the user as the standard
// error box instead of leaving the event handler.
template <class F>
auto Command(F command) {
  // The command is copied into the returned slot. A std::exception it throws ends in an error box
  // showing what(), so no exception leaves the Qt event handler.
  return [command] {
    try {
      command();
    } catch (const std::exception& e) {
      MsgBox(e.what(), MB_OK | MB_ICONERROR);
    }
  };
}

// The calendar's display formats; the program's date format when set.
constexpr const char* kPickerDateFormat = "yyyy-MM-dd";
// Starts with a space because it is appended to the date format for ftDateTime fields.
constexpr const char* kPickerTimeFormat = " HH:mm:ss";
// A point this far in from the picker's right edge lies on its arrow.
constexpr int kPickerArrowInset = 4;

// Where a right click opens which menu: the record menu over the
// indicator band, the column menu over the title band.
constexpr int kIndicatorBand = 10;
// Used by the vertical grid only; the transposed grid takes the width of its cell (0, 0) as its
// title band.
constexpr int kTitleBand = 17;

// The progress in the status bar and the Esc poll of a long pass, both at
// the pace; false once Esc was pressed.
bool ProgressGoesOn(TProgressPace& pace, int done, int total) {
  // Between due points it returns true without polling Esc, so a long pass pays for the check only
  // at the pace. A total of 0 is passed when the total is unknown.
  if (!pace.Due()) return true;
  if (TovMainWindow* main = ControlOptionsWindow()) main->ShowProgress(done, total);
  return !IsEscapePressed();
}

}  // namespace

TResultData::TResultData(TDataOwner& owner, TovSQLConnection* connection) : qryData(connection), owner_(owner) {
  // Without a connection there is no resolver, and the data set opens without one.
  if (connection != nullptr) resolver_.emplace(*connection);
  cdsData.AfterUpdateRecord = [this](TUpdateKind) {
    // Under AutoCommit each applied record is committed at once.
    if (AppOption.AutoCommit && qryData.Connection() != nullptr) CommitAppliedChange(*qryData.Connection());
  };
  cdsData.OnUpdateError = [this](TUpdateKind, const std::string&) {
    // After a failed update a new transaction is begun; a failure to begin it is ignored.
    if (qryData.Connection() != nullptr) IgnoreFailure([this] { qryData.Connection()->BeginTrans(); });
  };
  cdsData.OnReconcileError = [this](TUpdateKind, const std::string& message) {
    MsgBox(message, MB_ICONWARNING);
    // Every pending change is dropped and the records read again, so the grid shows the database's
    // state after the warning.
    cdsData.CancelUpdates();
    cdsData.Refresh();
  };
  // A read to the end (Ctrl+End) of a large result counts its records, its
  // total unknown until it ends.
  cdsData.OnReadProgress = [pace = TProgressPace()](size_t held) mutable {
    // held is capped at INT_MAX before the cast, so a count above it reports INT_MAX rather than a
    // negative number.
    return ProgressGoesOn(pace, static_cast<int>(std::min<size_t>(held, std::numeric_limits<int>::max())), 0);
  };
  updateMode_ = AppOption.UpdateMode;
  // Without update mode the result is opened read-only.
  cdsData.ReadOnly = !updateMode_;
}

TfraData::TfraData(TDataOwner& owner, TovSQLConnection* connection, QWidget* parent)
    : TfraData(std::make_unique<TResultData>(owner, connection), parent) {}

// Members initialize in declaration order, so result_ has to be declared before the references
// bound to its members here.
TfraData::TfraData(std::unique_ptr<TResultData> result, QWidget* parent)
    : QWidget(parent),
      result_(std::move(result)),
      BaseSQL(result_->BaseSQL),
      ColWidthKey(result_->ColWidthKey),
      SortColumn(result_->SortColumn),
      SortDescending(result_->SortDescending),
      VerticalShown(result_->VerticalShown),
      qryData(result_->qryData),
      qryLob(qryData.Connection()),
      cdsData(result_->cdsData),
      owner_(result_->Owner()) {
  setObjectName("fraData");
  BuildWidgets();
  // Registered last, after the widgets exist, so the result's calls into the frame find them
  // built.
  result_->frame_ = this;
}

void TfraData::BuildWidgets() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tolLeft = new QToolBar(this);
  tolLeft->setOrientation(Qt::Vertical);
  tolLeft->setIconSize(QSize(kToolButtonWidth, kToolButtonHeight));
  btnUpdate = ToolButton(tolLeft, kImageUpdate, "結果を編集可能にする");
  btnUpdate->setCheckable(true);
  // The button starts in step with the result's update mode.
  btnUpdate->setChecked(UpdateMode());
  btnGridType = ToolButton(tolLeft, kImageGridType, "出力方向変更");
  btnExcel = ToolButton(tolLeft, kImageExcel, "結果をExcelファイルに出力する");
  btnCopy = ToolButton(tolLeft, kImageCopy, "結果をクリップボードに出力する");
  tolLeft->addSeparator();
  btnIns = ToolButton(tolLeft, kImageIns, "レコードの挿入");
  btnDel = ToolButton(tolLeft, kImageDel, "レコードの削除");
  tolLeft->addSeparator();
  btnFirst = ToolButton(tolLeft, kImageFirst, "");
  btnPrev = ToolButton(tolLeft, kImagePrev, "");
  btnNext = ToolButton(tolLeft, kImageNext, "");
  btnLast = ToolButton(tolLeft, kImageLast, "");
  // The page scroller holds the tool bar and takes the focus that ends a
  // grid's cell editing.
  scrButton = new QScrollArea(this);
  scrButton->setWidget(tolLeft);
  scrButton->setWidgetResizable(true);
  scrButton->setFrameShape(QFrame::NoFrame);
  scrButton->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Strong focus lets grdData1EditButtonClick move focus here to end a grid's cell editing.
  scrButton->setFocusPolicy(Qt::StrongFocus);
  // The area is as wide as the tool bar wants, so no horizontal scrolling is needed.
  scrButton->setFixedWidth(tolLeft->sizeHint().width());
  layout->addWidget(scrButton);

  grdData1 = new TovDBGridV(this);
  grdData2 = new TovDBGridH(this);
  // Both grids get the same options, with multi-select added for deleting several records.
  const TDBGridOptions options = kDefaultGridOptions | dgMultiSelect;
  for (TovDBGridBase* grid : {static_cast<TovDBGridBase*>(grdData1), static_cast<TovDBGridBase*>(grdData2)}) {
    grid->SetOptions(options);
    ApplyControlOptions(grid);
    layout->addWidget(grid, 1);
    grid->OnDrawItemCell = [this, grid](const TovDBGridBase::TDrawCellInfo& info) {
      DrawCell(*grid, info, grid == grdData2);
    };
    grid->OnEditButtonClick = [this] { grdData1EditButtonClick(); };
    // A double click opens a cell editor only in update mode.
    grid->OnDblClick = [this] {
      if (UpdateMode()) grdData1EditButtonClick();
    };
    // The handler's result tells the grid whether Ctrl+0 was taken.
    grid->OnKeyDown = [this, grid](int key, Qt::KeyboardModifiers modifiers) {
      return SetNullKey(*grid, key, modifiers);
    };
  }
  ShowEditing();
  dtpInputDate = new QDateTimeEdit(this);
  dtpInputDate->setCalendarPopup(true);
  // The picker stays hidden until PickDate places it over a cell.
  dtpInputDate->hide();
  // Each date change writes to the current field while the picker shows.
  connect(dtpInputDate, &QDateTimeEdit::dateTimeChanged, this, Command([this] { dtpInputdateChange(); }));
  popRecord = new QMenu(this);
  mnuIns = popRecord->addAction("レコードの挿入(&I)");
  mnuCopy = popRecord->addAction("レコードのコピー(&C)");
  mnuPaste = popRecord->addAction("レコードの貼り付け(&V)");
  mnuDel = popRecord->addAction("レコードの削除(&D)");
  popColumn = new QMenu(this);
  mnuSort = popColumn->addAction("並び替え(&S)");
  mnugroup = popColumn->addMenu("集計情報を表示(&T)");
  const std::pair<const char*, TAggregate> aggregates[] = {{"件数(&C)", TAggregate::Count},
                                                           {"合計(&S)", TAggregate::Sum},
                                                           {"平均(&A)", TAggregate::Average},
                                                           {"最大(&M)", TAggregate::Max},
                                                           {"最小(&N)", TAggregate::Min}};
  for (const auto& [caption, kind] : aggregates)
    connect(mnugroup->addAction(caption), &QAction::triggered, this, Command([this, k = kind] { ShowAggregate(k); }));

  // On a click, toggled comes before triggered, so btnUpdateClick already finds the new mode in
  // the result.
  connect(btnUpdate, &QAction::toggled, this, [this](bool on) { result_->updateMode_ = on; });
  connect(btnUpdate, &QAction::triggered, this, Command([this] { btnUpdateClick(); }));
  connect(btnGridType, &QAction::triggered, this, Command([this] { btnGridTypeClick(); }));
  connect(btnCopy, &QAction::triggered, this, Command([this] { btnCopyClick(); }));
  connect(btnExcel, &QAction::triggered, this, Command([this] { btnExcelClick(); }));
  connect(btnIns, &QAction::triggered, this, Command([this] { btnInsClick(); }));
  connect(mnuIns, &QAction::triggered, this, Command([this] { btnInsClick(); }));
  connect(btnDel, &QAction::triggered, this, Command([this] { btnDelClick(); }));
  connect(mnuDel, &QAction::triggered, this, Command([this] { btnDelClick(); }));
  connect(btnFirst, &QAction::triggered, this, Command([this] { Navigate(&TovClientDataSet::First); }));
  connect(btnPrev, &QAction::triggered, this, Command([this] { Navigate(&TovClientDataSet::Prior); }));
  connect(btnNext, &QAction::triggered, this, Command([this] { Navigate(&TovClientDataSet::Next); }));
  connect(btnLast, &QAction::triggered, this, Command([this] { Navigate(&TovClientDataSet::Last); }));
  connect(mnuCopy, &QAction::triggered, this, Command([this] { VisibleGrid().CopyToClipboard(); }));
  connect(mnuPaste, &QAction::triggered, this, Command([this] { mnuPasteClick(); }));
  // The index comes from ShowPopup, which stores the column or row under the title click.
  connect(mnuSort, &QAction::triggered, this,
          Command([this] { SortByField(VerticalShown ? PopupColumn : PopupRow); }));
  grdData1->OnTitleClick = [this](TGridItem& item) {
    // Title clicks before any result is open do nothing.
    if (cdsData.Active()) SortByField(item.Index());
  };
  // A failed sort from the transposed grid's titles leaves the result as
  // it was without a message.
  grdData2->OnTitleClick = [this](TGridItem& item) { IgnoreFailure([&] { SortByField(item.Index()); }); };

  grdData1->setContextMenuPolicy(Qt::CustomContextMenu);
  grdData2->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both grids use the same menus; ShowPopup picks one by the point.
  connect(grdData1, &QWidget::customContextMenuRequested, this, [this](QPoint at) { ShowPopup(*grdData1, at); });
  connect(grdData2, &QWidget::customContextMenuRequested, this, [this](QPoint at) { ShowPopup(*grdData2, at); });

  ShowGridType();
  // Buttons and menus start disabled or enabled for the data set's current state.
  ShowResultState();
}

TfraData::~TfraData() {
  // Cleared first, so the result, which can outlive the frame, stops calling into it.
  result_->frame_ = nullptr;
  grdData1->SetDataSet(nullptr);
  // The grids let go of the data set, which belongs to the result and not to the frame.
  grdData2->SetDataSet(nullptr);
}

void TResultData::SetUpdateMode(bool on) {
  updateMode_ = on;
  // setChecked fires toggled, which stores the same value again in updateMode_.
  if (frame_ != nullptr) frame_->btnUpdate->setChecked(on);
  // Cell editing comes back with the next open of a writable result.
  if (!on) SetEditing(false);
}

TovDBGridBase& TfraData::VisibleGrid() const {
  // Exactly one grid is visible, chosen by VerticalShown.
  return VerticalShown ? static_cast<TovDBGridBase&>(*grdData1) : static_cast<TovDBGridBase&>(*grdData2);
}

void TfraData::DrawCell(const TovDBGridBase& grid, const TovDBGridBase::TDrawCellInfo& info, bool transposed) {
  // Without mapped fields or an open data set the grid draws the cell itself.
  if (grid.MappedFieldCount() <= 0 || !cdsData.Active()) return;
  const int field = grid.MappedField(info.DataIndex);
  // A negative index marks an item with no field, which the grid draws itself.
  if (field < 0) return;
  const TovField& shown = cdsData.Fields()[static_cast<size_t>(field)];
  const TFieldType type = shown.DataType;
  const bool isNull = cdsData.IsNullAt(info.Record, field);
  const std::string text = cdsData.FieldTextAt(info.Record, field);
  const TCellLook look = transposed ? RowCellLook(type, isNull, text, AppOption.ShowNull, AppOption.DataShowMode)
                                    : ColumnCellLook(type, isNull, text, AppOption.ShowNull);
  // Cells the look does not claim are left to the grid's own drawing.
  if (!look.Own) return;
  // The grid has set the cell's brush, pen and font.
  info.Canvas.fillRect(info.Rect, info.Canvas.brush());
  // Null marks are drawn in blue; other text keeps the grid's pen.
  if (look.NullMark) info.Canvas.setPen(QColor(Qt::blue));
  DrawCellText(info.Canvas, info.Rect, kCellMargin,
               look.RightAligned ? TAlignment::taRightJustify : TAlignment::taLeftJustify, Q(look.Text), kCellMargin,
               shown.IsNumber() && !look.NullMark ? TCellKind::Number : TCellKind::Text);
}

void TfraData::ShowPopup(TovDBGridBase& grid, QPoint at) {
  // While the update button is hidden no context menu opens.
  if (!btnUpdate->isVisible()) return;
  const bool vertical = &grid == grdData1;
  // Across the bands in the vertical grid, along them in the transposed one.
  const int recordEdge = (vertical ? at.x() : at.y()) - grid.IndicatorOffset();
  const int titleEdge = vertical ? at.y() - grid.TitleOffset() : at.x() - grid.TitleOffset();
  const int titleBand = vertical ? kTitleBand : grid.CellRect(0, 0).width();
  QMenu* menu = nullptr;
  // The record band is checked first, so a click in the corner where both bands meet opens the
  // record menu.
  if (recordEdge < kIndicatorBand) {
    menu = popRecord;
  } else if (titleEdge < titleBand) {
    // The column (row) of the current cell, the first when there is none.
    const int current = std::max(grid.CurrentDataIndex(), 0);
    (vertical ? PopupColumn : PopupRow) = current;
    menu = popColumn;
  }
  // A click outside both bands opens no menu.
  if (menu != nullptr) menu->popup(grid.mapToGlobal(at));
}

void TfraData::SetConnection(TovSQLConnection* connection) {
  result_->SetConnection(connection);
  // The LOB query follows the same connection as the result.
  qryLob.SetConnection(connection);
}

void TResultData::SetConnection(TovSQLConnection* connection) {
  // The old result closes first, so its pending changes are written over the connection they came
  // from.
  CloseData();
  qryData.SetConnection(connection);
  if (connection != nullptr)
    resolver_.emplace(*connection);
  else
    resolver_.reset();
}

void TResultData::SetSQL(const std::string& text) {
  BaseSQL = text;
  // A new statement starts unsorted; nothing is reopened here.
  SortColumn.clear();
  SortDescending = false;
}

void TResultData::CloseData() {
  if (cdsData.Active()) {
    // If writing the pending changes throws, the exception leaves before the close and the data
    // set stays open with its changes.
    ApplyPending();
    // The data set closes even when its column widths cannot be kept.
    try {
      if (frame_ != nullptr) frame_->qryDataBeforeClose();
    } catch (...) {
      // Closed before rethrowing, so a failure to keep the widths does not keep the result open.
      cdsData.Close();
      throw;
    }
  }
  cdsData.Close();
}

void TResultData::ApplyPending() {
  // A data set that cannot be modified has nothing to write.
  if (!cdsData.CanModify()) return;
  // A typed text the field refuses is shown and left out; the other
  // changes are still written.
  if (frame_ != nullptr) frame_->VisibleGrid().StoreEditText();
  if (HasPending()) ApplyWithProgress();
}

bool TResultData::HasPending() const {
  // A record being edited counts only once it is modified; applied changes still waiting in the
  // change log count as well.
  const bool editing = cdsData.State() != TDataSetState::dsBrowse && cdsData.Modified();
  return editing || cdsData.ChangeCount() > 0;
}

void TResultData::SetEditing(bool on) {
  editing_ = on;
  // The frame's grids take the new editing state at once.
  if (frame_ != nullptr) frame_->ShowEditing();
}

void TfraData::ShowEditing() {
  const bool on = result_->Editing();
  for (TovDBGridBase* grid : {static_cast<TovDBGridBase*>(grdData1), static_cast<TovDBGridBase*>(grdData2)})
    grid->SetOptions(on ? (grid->Options() | kEditOptions) : (grid->Options() & ~kEditOptions));
}

void TResultData::PrepareSQL() {
  // The wait cursor is held until the method returns.
  TSqlWaitCursor wait;
  CloseData();
  // The sort is added to BaseSQL each time, so repeated sorts do not pile up clauses.
  qryData.SetSQL(SortedStatement(BaseSQL, SortColumn, SortDescending));
  cdsData.ReadOnly = !updateMode_;
  SetEditing(!cdsData.ReadOnly && updateMode_);
}

void TResultData::OpenData() {
  struct AfterOpen {
    TResultData& result;
    ~AfterOpen() { result.AfterOpenClose(); }
  } after{*this};
  TSqlWaitCursor wait;
  const TDataOwner::TKind kind = owner_.OwnerKind();
  const bool editor = kind == TDataOwner::TKind::TableEditor || kind == TDataOwner::TKind::ViewEditor;
  // The parameter values are saved before the statement text changes and put back by
  // RestoreParameterValues.
  const std::vector<TovParameter> values = qryData.Parameters();
  // Only table and view editors limit the number of records; other owners pass an empty limit.
  qryData.SetSQL(LimitedStatement(qryData.SQL(), editor ? owner_.RecordLimitText() : std::string()));
  RestoreParameterValues(values);
  CloseData();
  cdsData.PacketRecords = TovClientDataSet::kDefaultPacketRecords;
  // A read-only result opens without a resolver, so no change can be written back.
  cdsData.Open(qryData, cdsData.ReadOnly ? nullptr : Resolver());
  if (qryData.Fields().empty()) {
    // The statement ran but gave no result set to show.
    cdsData.Close();
    throw EDatabaseError(std::string(kNoResultSetError));
  }
  // A result whose fields come from no table (a view, computed values)
  // cannot be written back.
  const std::vector<TovField>& fields = cdsData.Fields();
  // Decided after opening, since the fields' base tables are known only then.
  if (std::none_of(fields.begin(), fields.end(), [](const TovField& f) { return !f.BaseTable.empty(); }))
    cdsData.ReadOnly = true;
}

void TResultData::AfterOpenClose() {
  // An open that failed refreshes only the buttons and menus.
  if (!cdsData.Active()) {
    if (frame_ != nullptr) frame_->ShowResultState();
    return;
  }
  // Pending changes are dropped and the records read again; a result just
  // opened has none, so it is not read twice.
  if (cdsData.ChangeCount() > 0 || cdsData.State() != TDataSetState::dsBrowse) {
    cdsData.CancelUpdates();
    cdsData.Refresh();
  }
  // Without AutoCommit, a transaction is opened when none is running; a failure to open it is
  // ignored.
  if (!AppOption.AutoCommit && qryData.Connection() != nullptr && !qryData.Connection()->InTransaction())
    IgnoreFailure([this] { qryData.Connection()->BeginTrans(); });
  if (owner_.OwnerKind() != TDataOwner::TKind::TableEditor)
    for (int i = 0; i < cdsData.FieldCount(); ++i)
      if (cdsData.Fields()[i].DataType == TFieldType::ftBlob) cdsData.FieldDef(i).ReadOnly = true;
  if (frame_ != nullptr) frame_->ShowResultState();
}

void TfraData::ShowResultState() {
  const bool active = cdsData.Active();
  const bool writable = active && cdsData.CanModify();
  btnCopy->setEnabled(active);
  btnIns->setEnabled(writable);
  btnDel->setEnabled(writable);
  for (QAction* action : {btnFirst, btnPrev, btnNext, btnLast, mnuSort, mnuCopy}) action->setEnabled(active);
  mnugroup->setEnabled(active);
  mnuIns->setEnabled(btnIns->isEnabled());
  mnuDel->setEnabled(btnDel->isEnabled());
  // Paste follows the delete button's state, so it is enabled only for a writable result.
  mnuPaste->setEnabled(btnDel->isEnabled());
  if (!active) return;
  SetButtonStyles();
  SetDateButtonStyles();
  // Last: a work folder that is not the user's own stops only the widths.
  ApplyColumnWidths();
}

namespace {

using TButtonStyleOf = std::optional<TColumnButtonStyle> (*)(TFieldType);

// Gives each item of the grid the style its field's type asks for (none
// keeps the item's style); the current cell's editor follows.
void SetItemButtons(TovDBGridBase& grid, const TovClientDataSet& data, TButtonStyleOf styleOf) {
  // The loop runs until Item returns null, so it visits every item of the grid.
  for (int i = 0; TGridItem* item = grid.Item(i); ++i) {
    const int field = grid.MappedField(i);
    if (field < 0) continue;
    // A style of nullopt leaves the item's current style in place.
    if (const auto style = styleOf(data.Fields()[static_cast<size_t>(field)].DataType)) item->ButtonStyle = *style;
  }
  grid.UpdateLayout();
}

}  // namespace

// Memo fields get an ellipsis and every other field cbsNone, calendar fields included;
// SetDateButtonStyles has to run after this to give them theirs.
void TfraData::SetButtonStyles() {
  if (!cdsData.Active()) return;
  for (TovDBGridBase* grid : {static_cast<TovDBGridBase*>(grdData1), static_cast<TovDBGridBase*>(grdData2)})
    SetItemButtons(*grid, cdsData, [](TFieldType type) -> std::optional<TColumnButtonStyle> {
      return CellEditorFor(type) == TCellEditor::Memo ? TColumnButtonStyle::cbsEllipsis : TColumnButtonStyle::cbsNone;
    });
}

void TfraData::SetDateButtonStyles() {
  if (!cdsData.Active()) return;
  for (TovDBGridBase* grid : {static_cast<TovDBGridBase*>(grdData1), static_cast<TovDBGridBase*>(grdData2)})
    SetItemButtons(*grid, cdsData, [](TFieldType type) -> std::optional<TColumnButtonStyle> {
      if (CellEditorFor(type) == TCellEditor::Calendar) return TColumnButtonStyle::cbsEllipsis;
      return std::nullopt;
    });
}

void TfraData::ApplyColumnWidths() {
  const int count = grdData1->Columns().Count();
  // Results with too many columns keep their widths as they are.
  if (count >= kMaxSizedColumns) return;
  // The cap is the width of DataColWidthV letters A in the grid's font: with 10 it is the width of
  // ten A's.
  const int cap = QFontMetrics(grdData1->font()).horizontalAdvance(QString(AppOption.DataColWidthV, u'A'));
  std::vector<std::string> captions;
  std::vector<int> current;
  for (int i = 0; i < count; ++i) {
    captions.push_back(grdData1->Columns()[i].Title().Caption());
    current.push_back(grdData1->Columns()[i].Width());
  }
  std::unique_ptr<platform::IniFile> file;
  // Saved widths are read only for the table editor and only when a key names its file.
  if (owner_.OwnerKind() == TDataOwner::TKind::TableEditor && !ColWidthKey.empty()) {
    platform::RequirePrivateFolder(AppOption.TempDir);
    file = std::make_unique<platform::IniFile>(ColWidthFileName(AppOption.TempDir, ColWidthKey));
  }
  const std::vector<int> widths = FittedColumnWidths(captions, current, cap, file.get());
  // The grid is updated once for all the new widths.
  grdData1->BeginUpdate();
  for (int i = 0; i < count; ++i) grdData1->Columns()[i].SetWidth(widths[i]);
  grdData1->EndUpdate();
  // The transposed grid's default column width is taken from the file only when a positive one was
  // saved.
  if (file && SavedDefaultColWidth(*file) > 0) grdData2->SetDefaultColWidth(SavedDefaultColWidth(*file));
}

void TfraData::qryDataBeforeClose() {
  const int count = grdData1->Columns().Count();
  // Widths are saved only where ApplyColumnWidths reads them back, and not for an empty grid or
  // one whose first title is blank.
  if (owner_.OwnerKind() != TDataOwner::TKind::TableEditor || ColWidthKey.empty() || count == 0 ||
      count >= kMaxSizedColumns || grdData1->Columns()[0].Title().Caption().empty())
    return;
  platform::RequirePrivateFolder(AppOption.TempDir);
  platform::IniFile file(ColWidthFileName(AppOption.TempDir, ColWidthKey));
  std::vector<std::string> captions;
  std::vector<int> widths;
  for (int i = 0; i < count; ++i) {
    captions.push_back(grdData1->Columns()[i].Title().Caption());
    widths.push_back(grdData1->Columns()[i].Width());
  }
  SaveColumnWidths(file, captions, widths, grdData2->DefaultColWidth());
}

void TfraData::btnGridTypeClick() {
  VerticalShown = !VerticalShown;
  ShowGridType();
}

void TfraData::ShowGridType() {
  grdData1->setVisible(VerticalShown);
  grdData2->setVisible(!VerticalShown);
  grdData1->SetDataSet(&cdsData);
  // Both grids stay bound to the data set, whichever one is shown.
  grdData2->SetDataSet(&cdsData);
  // The date buttons too: the styles are the grids' own, so a switch would
  // otherwise lose them until the next open.
  SetButtonStyles();
  SetDateButtonStyles();
}

void TfraData::mnuPasteClick() {
  // A paste puts the visible grid into editor mode, whichever grid it is.
  TovDBGridBase& grid = VisibleGrid();
  // Editor mode is switched on before the paste so the pasted values go into the cells.
  grid.SetEditorMode(true);
  grid.PasteFromClipboard();
}

bool TfraData::SetNullKey(TovDBGridBase& grid, int key, Qt::KeyboardModifiers modifiers) {
  // Only Ctrl+0, in update mode with an open result, sets a null.
  if (key != Qt::Key_0 || !(modifiers & Qt::ControlModifier) || !UpdateMode() || !cdsData.Active())
    return false;
  const TovField* field = grid.CurrentField();
  if (field == nullptr) return false;
  // The record is put into edit state before its field is cleared.
  cdsData.Edit();
  cdsData.SetNull(field->Index);
  return true;
}

void TfraData::grdData1EditButtonClick() {
  if (!cdsData.Active() || !UpdateMode()) return;
  TovDBGridBase& grid = VisibleGrid();
  const TovField* current = grid.CurrentField();
  if (current == nullptr) return;
  // A copy is held, as the grid's editing ends and focus moves before it is used.
  const TovField field = *current;
  const TGridItem* item = grid.Item(grid.CurrentDataIndex());
  // The item's style is read before focus leaves the grid.
  const bool ellipsis = item != nullptr && item->ButtonStyle == TColumnButtonStyle::cbsEllipsis;
  // Leaving the grid ends its cell editing; the typed text is taken over
  // also when the window is not the active one.
  if (!grid.StoreEditText()) return;
  // Moving focus off the grid ends its cell editing before a dialog or the picker opens.
  scrButton->setFocus();
  switch (CellEditorFor(field.DataType)) {
    case TCellEditor::Memo:
      EditText(grid, field);
      break;
    case TCellEditor::Calendar:
      // A calendar opens only when the item shows the ellipsis button.
      if (ellipsis) PickDate(grid, field);
      break;
    case TCellEditor::None:
      break;
  }
}

void TfraData::EditText(TovDBGridBase& grid, const TovField& field) {
  // A null field opens as empty text; when the dialog ends with OK and an unchanged text, nothing
  // is written.
  const std::string before = cdsData.IsNull(field.Index) ? std::string() : cdsData.AsString(field.Index);
  std::string text = before;
  if (ShowMemoDialog(text) == mrOk && text != before) {
    cdsData.Edit();
    cdsData.SetFieldText(field.Index, text);
  }
  // Focus returns to the grid whatever the dialog's result.
  grid.setFocus();
}

void TfraData::PickDate(TovDBGridBase& grid, const TovField& field) {
  // The record's row on screen: with RecNo 12, TopRecord 5 and TitleOffset 1 the slot is 12 - 1 -
  // 5 + 1 = 7.
  const int slot = cdsData.RecNo() - 1 - static_cast<int>(grid.TopRecord()) + grid.TitleOffset();
  const int line = grid.DataToGridIndex(grid.CurrentDataIndex());
  // Rows run down in the vertical grid and across in the transposed one, so the arguments swap.
  const QRect cell = &grid == grdData1 ? grid.CellRect(line, slot) : grid.CellRect(slot, line);
  const QPoint at = grid.mapTo(this, cell.topLeft());
  // The picker sits one pixel in from the cell and slightly larger than it, to cover the cell's
  // text.
  dtpInputDate->setGeometry(at.x() + 1, at.y() + 1, cell.width() + 1, cell.height() + 2);
  // The program's date format where one is set, else the data set's own.
  const QString dateFormat = Q(ShortDateFormat.empty() ? std::string(kPickerDateFormat) : ShortDateFormat);
  dtpInputDate->setDisplayFormat(field.DataType == TFieldType::ftDateTime ? dateFormat + kPickerTimeFormat
                                                                          : dateFormat);
  // A null field passes an empty text, and the calendar then starts from today's date.
  const std::string text = cdsData.IsNull(field.Index) ? std::string() : cdsData.AsString(field.Index);
  {
    // Setting the start value is no change of the field.
    const QSignalBlocker quiet(dtpInputDate);
    dtpInputDate->setDateTime(CalendarStartValue(text, QDate::currentDate()));
  }
  dtpInputDate->show();
  dtpInputDate->raise();
  dtpInputDate->setFocus();
  // The calendar is made at its first use: a frame per result stays light.
  dtpInputDate->calendarWidget()->window()->installEventFilter(this);
  // The calendar drops down as from a press on the picker's arrow.
  const QPoint arrow(dtpInputDate->width() - kPickerArrowInset, dtpInputDate->height() / 2);
  // The synthetic press lands on the picker's arrow, which opens the calendar popup.
  QMouseEvent dropDown(QEvent::MouseButtonPress, arrow, dtpInputDate->mapToGlobal(arrow), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dtpInputDate, &dropDown);
}

void TfraData::dtpInputdateChange() {
  // A change while the picker is hidden writes nothing.
  if (!cdsData.Active() || dtpInputDate->isHidden()) return;
  const TovField* field = VisibleGrid().CurrentField();
  if (field == nullptr) return;
  cdsData.Edit();
  cdsData.SetFieldText(field->Index, PickedDateText(dtpInputDate->dateTime()));
}

void TfraData::dtpInputDateCloseUp() {
  dtpInputDate->hide();
  // Focus goes back to whichever grid is shown.
  VisibleGrid().setFocus();
}

bool TfraData::eventFilter(QObject* watched, QEvent* event) {
  // When the calendar's popup window hides, the picker closes too.
  if (event->type() == QEvent::Hide && watched == dtpInputDate->calendarWidget()->window()) dtpInputDateCloseUp();
  return QWidget::eventFilter(watched, event);
}

void TfraData::btnUpdateClick() {
  if (!cdsData.Active()) return;
  CloseData();
  // The result is reopened under the mode just set by the button.
  result_->Reopen();
  if (UpdateMode() && !cdsData.CanModify()) {
    MsgBox("この結果セットには書き込み出来ません。", MB_ICONWARNING);
    // Turning the mode off also unchecks the button and switches cell editing off.
    SetUpdateMode(false);
  }
}

void TfraData::btnInsClick() {
  if (!cdsData.Active() || !VisibleGrid().StoreEditText()) return;
  // The selection is cleared and pending changes are written before the new record is inserted.
  VisibleGrid().SelectedRecords().Clear();
  cdsData.ApplyUpdates(0);
  cdsData.Insert();
}

void TfraData::btnDelClick() {
  if (!cdsData.Active() || cdsData.IsEmpty()) return;
  // Nothing is deleted unless the user confirms.
  if (MsgBox("レコードを削除しますか？", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  TBookmarkList& selected = VisibleGrid().SelectedRecords();
  // With no selected records only the current one is deleted.
  if (selected.Count() == 0) {
    cdsData.Delete();
  } else {
    TSqlWaitCursor wait;
    DeleteSelectedRecords(cdsData, selected);
  }
  // Esc between rows keeps the rest pending: the result is not read again.
  if (!result_->ApplyWithProgress()) return;
  CloseData();
  // Reopened with the same statement, without PrepareSQL, so sort and parameters stay as they
  // were.
  cdsData.Open(qryData, cdsData.ReadOnly ? nullptr : result_->Resolver());
  qryDataAfterOpenClose();
}

void TfraData::Navigate(void (TovClientDataSet::*move)()) {
  // Navigation stops when the grid refuses the typed cell text.
  if (!cdsData.Active() || !VisibleGrid().StoreEditText()) return;
  VisibleGrid().SelectedRecords().Clear();
  (cdsData.*move)();
}

void TfraData::SortByField(int dataIndex) {
  // The field's place in the select list, whatever column shows it.
  const int field = VisibleGrid().MappedField(dataIndex);
  if (field < 0) return;
  // Sorts by select-list position, counted from 1: a click on field 2 sets "3"; a second click on
  // it turns descending on, and a click on another field starts ascending again.
  const std::string n = std::to_string(field + 1);
  if (SortColumn != n) {
    SortColumn = n;
    SortDescending = false;
  } else {
    SortDescending = !SortDescending;
  }
  result_->Reopen();
}

void TResultData::Reopen() {
  const std::vector<TovParameter> values = qryData.Parameters();
  // PrepareSQL closes and rebuilds the statement, so the values are saved first and restored
  // before the open.
  PrepareSQL();
  RestoreParameterValues(values);
  OpenData();
}

void TResultData::RestoreParameterValues(const std::vector<TovParameter>& values) {
  // The clauses the frame adds hold no markers, so the owner's stay in place.
  std::vector<TovParameter>& now = qryData.Parameters();
  for (size_t i = 0; i < now.size() && i < values.size(); ++i)
    if (now[i].Name == values[i].Name) now[i].Value = values[i].Value;
}

void TfraData::ShowAggregate(TAggregate kind) {
  if (!cdsData.Active()) return;
  // The field comes from the column or row stored by ShowPopup.
  const int field = VisibleGrid().MappedField(VerticalShown ? PopupColumn : PopupRow);
  if (field < 0) return;
  const std::string name = cdsData.Fields()[field].FieldName;
  TovSQLQuery query(qryData.Connection());
  // The aggregate runs as a separate query over BaseSQL, unsorted and without the record limit.
  query.SetSQL(AggregateStatement(kind, name, BaseSQL));
  try {
    query.Open();
  } catch (const std::exception&) {
    MsgBox("集計情報を求めることができません。", MB_ICONWARNING);
    return;
  }
  // No row, or a null first value, counts as no records.
  if (query.Eof() || query.Value(0).isNull()) {
    MsgBox("レコードがありません", MB_ICONWARNING);
    return;
  }
  MsgBox(AggregateMessage(kind, name, query.AsString(size_t{0})), MB_OK);
}

std::function<std::string(int)> TfraData::FieldComments() const {
  return [this](int field) {
    const std::vector<TovField>& fields = cdsData.Fields();
    // An index outside the fields gives an empty comment.
    if (field < 0 || static_cast<size_t>(field) >= fields.size()) return std::string();
    return owner_.FieldComment(fields[static_cast<size_t>(field)].FieldName);
  };
}

TfraData::TObjectCountBack::~TObjectCountBack() {
  // Runs when a copy ends, early returns included, to put the object count back in the status bar.
  if (TovMainWindow* main = ControlOptionsWindow()) main->ShowObjectCount();
}

bool TResultData::WritePendingForOutput() {
  // A closed or read-only result has nothing to write.
  if (!cdsData.Active() || !cdsData.CanModify()) return true;
  if (frame_ != nullptr && !frame_->VisibleGrid().StoreEditText()) return false;
  if (!HasPending()) return true;
  int refused = 0;
  // Succeeds only when the pass was not stopped and no record was refused.
  return ApplyWithProgress(&refused) && refused == 0;
}

bool TResultData::ApplyWithProgress(int* refused) {
  TSqlWaitCursor wait;
  TProgressPace pace;
  bool stopped = false;
  // The callback records an Esc so the return value can report it.
  cdsData.OnApplyProgress = [&](int done, int total) {
    stopped = !ProgressGoesOn(pace, done, total);
    return !stopped;
  };
  try {
    // The rest of the result is read before the first change is written:
    // Esc during that read writes none.
    stopped = !cdsData.ReadToEnd();
    // When stopped during the read, no update is applied and the refused count is 0.
    const int failures = stopped ? 0 : cdsData.ApplyUpdates(0);
    if (refused != nullptr) *refused = failures;
  } catch (...) {
    // The callback captures this method's locals, so it is removed on every exit.
    cdsData.OnApplyProgress = nullptr;
    throw;
  }
  cdsData.OnApplyProgress = nullptr;
  // Clears the progress display after the pass.
  if (TovMainWindow* main = ControlOptionsWindow()) main->ShowProgress(0, 0);
  return !stopped;
}

std::function<void(int)> TfraData::ProgressTo(int count) {
  return [count](int number) {
    // Shows progress against the record count fixed when the callback was made.
    if (TovMainWindow* main = ControlOptionsWindow()) main->ShowProgress(number, count);
  };
}

void TfraData::btnCopyClick() {
  if (!cdsData.Active()) return;
  // A null answer means the user cancelled the paste dialog.
  const std::optional<TPasteAnswer> answer = AskPaste(AppOption.PasteTitle < kPasteTitleNone);
  // Pending edits are written first, so the copied text matches the database.
  if (!answer || !result_->WritePendingForOutput()) return;
  TSqlWaitCursor wait;
  std::vector<std::string> titles;
  if (answer->Title) titles = ResultTitles(ResultFields(cdsData, FieldComments()), AppOption.PasteTitle);
  std::string text;
  // The progress text reset at the start, the object count again at the end.
  if (TovMainWindow* main = ControlOptionsWindow()) main->ShowProgress(0, 0);
  // Declared before the scope below, so the object count comes back after it, on early returns
  // too.
  const TObjectCountBack countBack;
  {
    TovControlsOff off(cdsData);
    // Esc during the read copies nothing.
    if (!cdsData.ReadToEnd()) return;
    // The count is taken after the read to the end, so it covers every record.
    const int count = cdsData.RecordCount();
    // Output starts from the first record, whichever one was current.
    cdsData.First();
    TDataSetRecords records(cdsData, TOutputValues::Clipboard, ProgressTo(count));
    text = ResultClipboardText(titles, answer->Comma, records);
  }
  QApplication::clipboard()->setText(QString::fromStdString(text));
  MsgBox(kCopied, MB_ICONINFORMATION);
}
