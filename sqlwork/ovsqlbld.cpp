/*
 * Implements a visual query designer: a scroll-area canvas with one movable, resizable box per
 * model table, a transparent layer behind the boxes that draws joins, and optionally a grid of
 * output columns and an SQL editor. Every change goes through TovSQLDesignerView::Apply, which
 * copies the editor text into the model, runs the change, lets Refresh reconcile boxes, grid and
 * lines, and writes changed SQL back. Dragging rows from one box onto a row of another asks the
 * model for a join, and dropping them on the grid adds them as columns. Focusing the canvas or the
 * grid first parses the editor text into the model.
 */
#include "sqlwork/ovsqlbld.h"

#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/qstr.h"
#include "ui/ovgrid.h"

namespace {

// The scroll bars' first range and step.
constexpr int kInitialRange = 1024;
constexpr int kScrollStep = 32;
// The caption panel is the font's height and this much more.
constexpr int kCaptionExtra = 4;
// The column list's rows: the font's height and this much more.
constexpr int kItemExtra = 2;
// A column drag: the box's place in the model's list and the item.
constexpr char kColumnDragFormat[] = "application/x-orv-sqlbuild-column";

// Converts model coordinates to screen by subtracting the scroll offsets: (100, 50) with scroll
// (30, 0) is drawn at (70, 50).
QPoint ToPoint(const TBuildPoint& p, int scrollX, int scrollY) { return {p.X - scrollX, p.Y - scrollY}; }

}  // namespace

// ---- TovGraphicControl ----

TovGraphicControl::TovGraphicControl(QWidget* parent) : QWidget(parent) {
  // The layer ignores the mouse and is disabled, so presses and double-clicks pass through to the
  // canvas under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setEnabled(false);
}

void TovGraphicControl::paintEvent(QPaintEvent* event) {
  // Without a paint callback nothing is drawn.
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(*this, painter, event->rect());
}

// ---- TListBoxEx ----

TListBoxEx::TListBoxEx(TovSQLDesignerView& canvas, QWidget* parent) : TovListBox(parent), canvas_(canvas) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setUniformItemSizes(true);
}

// The dragged items are ignored; the payload is built from the box that owns this list, from its
// current row and all its selected rows.
QMimeData* TListBoxEx::mimeData(const QList<QListWidgetItem*>& items) const {
  (void)items;
  auto* data = new QMimeData;
  for (TovSQLBuildTableView* view : canvas_.Views())
    if (view->lstColumns == this) data->setData(kColumnDragFormat, canvas_.ColumnDragData(*view));
  return data;
}

void TListBoxEx::scrollContentsBy(int dx, int dy) {
  TovListBox::scrollContentsBy(dx, dy);
  // Lets the box record its new top row and lets the join lines follow the scrolled rows.
  if (OnScrolled) OnScrolled();
}

void TListBoxEx::dragEnterEvent(QDragEnterEvent* event) {
  // Entry accepts any column drag from a designer box; whether the row under the pointer can take
  // a join is decided on move.
  if (event->mimeData()->hasFormat(kColumnDragFormat))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TListBoxEx::dragMoveEvent(QDragMoveEvent* event) {
  auto* view = qobject_cast<TovSQLBuildTableView*>(parentWidget());
  const int item = view ? view->ItemAt(event->position().toPoint()) : -1;
  // The row under the pointer, -1 when there is none, goes to the model's join check.
  if (view && canvas_.CanDropColumn(*event->mimeData(), *view, item))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TListBoxEx::dropEvent(QDropEvent* event) {
  auto* view = qobject_cast<TovSQLBuildTableView*>(parentWidget());
  if (!view) return;
  canvas_.DropColumn(*event->mimeData(), *view, view->ItemAt(event->position().toPoint()));
  event->acceptProposedAction();
}

void TListBoxEx::focusOutEvent(QFocusEvent* event) {
  TovListBox::focusOutEvent(event);
  // Leaving a box clears its selection, so only the focused box has selected rows to drag or add.
  clearSelection();
}

void TListBoxEx::mouseDoubleClickEvent(QMouseEvent* event) {
  TovListBox::mouseDoubleClickEvent(event);
  auto* view = qobject_cast<TovSQLBuildTableView*>(parentWidget());
  // A double-click adds the selected columns to the grid, but only when there is a grid and SQL
  // design mode is off.
  if (!view || canvas_.Model().SQLDesign || !canvas_.Grid()) return;
  std::vector<std::string> items;
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) items.push_back(item(i)->text().toStdString());
  canvas_.Apply([&] { canvas_.Model().AddColumns(view->Table, items); });
}

// ---- TovSQLBuildTableView ----

TovSQLBuildTableView::TovSQLBuildTableView(TovSQLDesignerView& canvas, TovSQLBuildTable& table, QWidget* parent)
    : QFrame(parent), Table(table), canvas_(canvas) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kBoxFrameWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const TBuildMetrics& metrics = canvas.Model().Metrics;
  pnlCaption = new QLabel(this);
  pnlCaption->setFixedHeight(metrics.CaptionHeight);
  pnlCaption->setAutoFillBackground(true);
  // The caption lets presses through to the frame, whose mouse handlers move and size the box.
  pnlCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
  txtAlias = new QLineEdit(this);
  txtAlias->setFixedHeight(metrics.AliasHeight);
  txtAlias->setFrame(false);
  lstColumns = new TListBoxEx(canvas, this);
  layout->addWidget(pnlCaption);
  layout->addWidget(txtAlias);
  layout->addWidget(lstColumns, 1);
  txtAlias->installEventFilter(this);
  // Filtering the alias edit and the list viewport lets a press anywhere in the box select its
  // table.
  lstColumns->viewport()->installEventFilter(this);
  lstColumns->OnScrolled = [this] {
    StoreListView();
    canvas_.RepaintLines();
  };
  connect(txtAlias, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Each alias edit goes to the model through Apply, so the SQL text follows.
    canvas_.Apply([&] { canvas_.Model().SetAlias(Table, text.toStdString()); });
  });
  ShowSelected(false);
  Refresh();
}

void TovSQLBuildTableView::Refresh() {
  pnlCaption->setText(Q(Table.Caption()));
  // The alias is set only when it differs, so the caret is not reset while the user types.
  if (txtAlias->text().toStdString() != Table.Alias) txtAlias->setText(Q(Table.Alias));
  // The column list is rebuilt only when the names differ in count or order; otherwise it keeps
  // its scroll position and selection.
  bool same = lstColumns->count() == static_cast<int>(Table.Items.size());
  for (int i = 0; same && i < lstColumns->count(); ++i)
    same = lstColumns->item(i)->text().toStdString() == Table.Items[i].Name;
  if (!same) {
    lstColumns->clear();
    for (const TBuildColumn& column : Table.Items) {
      auto* item = new QListWidgetItem(Q(column.Name), lstColumns);
      QFont font = lstColumns->font();
      // Key columns are shown in bold.
      font.setBold(column.Key);
      item->setFont(font);
      item->setSizeHint({0, canvas_.Model().Metrics.ItemHeight});
    }
  }
  const TBuildRect& b = Table.Bounds;
  setGeometry(b.Left, b.Top, b.Width, b.Height);
  // The list view is recorded after placing, since the list's height may have changed.
  StoreListView();
}

void TovSQLBuildTableView::ShowSelected(bool selected) {
  QPalette palette = pnlCaption->palette();
  // A selected box's caption uses the highlight colours; the others use the button colour with
  // black text.
  palette.setColor(QPalette::Window, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button));
  palette.setColor(QPalette::WindowText, selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black));
  pnlCaption->setPalette(palette);
}

void TovSQLBuildTableView::StoreListView() {
  // TopIndex is the row at the list's top-left. indexAt gives -1 over empty space, which is
  // clamped to 0.
  Table.TopIndex = lstColumns->count() > 0 ? std::max(0, lstColumns->indexAt({0, 0}).row()) : 0;
  Table.ListHeight = lstColumns->viewport()->height();
}

int TovSQLBuildTableView::ItemAt(QPoint viewportPoint) const {
  const QModelIndex index = lstColumns->indexAt(viewportPoint);
  // Returns -1 when the point is on no row.
  return index.isValid() ? index.row() : -1;
}

void TovSQLBuildTableView::mousePressEvent(QMouseEvent* event) {
  raise();
  // Focusing the canvas parses the editor text, which may replace this box.
  canvas_.setFocus();
  // Entering the canvas may have read the text into new boxes.
  if (canvas_.ViewOf(Table) != this) return;
  canvas_.SelectTable(&Table);
  // last_ is kept in canvas viewport coordinates so deltas stay right while the box itself moves.
  last_ = mapTo(canvas_.viewport(), event->position().toPoint());
  // The frame at the right and bottom sizes the box; the rest moves it.
  const QPoint at = event->position().toPoint();
  // For a frame width of 3 and a box 200 wide, presses from x 197 on size the box; the rest move
  // it.
  const bool onEdge = at.x() >= width() - kBoxFrameWidth || at.y() >= height() - kBoxFrameWidth;
  state_ = onEdge ? TMouseState::Sizing : TMouseState::Moving;
}

void TovSQLBuildTableView::mouseMoveEvent(QMouseEvent* event) {
  if (state_ == TMouseState::None) return;
  const QPoint point = mapTo(canvas_.viewport(), event->position().toPoint());
  const QPoint delta = point - last_;
  last_ = point;
  if (state_ == TMouseState::Moving) {
    // Moving goes through the model, which shifts the bounds.
    canvas_.Model().MoveTable(Table, delta.x(), delta.y());
  } else {
    // Sizing follows the pointer but never goes below the frame's minimum size hint: width 150
    // dragged by -40 with a minimum of 120 becomes 120.
    Table.Bounds.Width = std::max(minimumSizeHint().width(), Table.Bounds.Width + delta.x());
    Table.Bounds.Height = std::max(minimumSizeHint().height(), Table.Bounds.Height + delta.y());
  }
  const TBuildRect& b = Table.Bounds;
  setGeometry(b.Left, b.Top, b.Width, b.Height);
  // The scroll range follows the box, and join lines are redrawn only when joins exist.
  canvas_.UpdateScrollRange();
  if (!canvas_.Model().Joins().empty()) canvas_.RepaintLines();
}

void TovSQLBuildTableView::mouseReleaseEvent(QMouseEvent* event) {
  (void)event;
  // Release ends moving or sizing, so later moves without a press do nothing.
  state_ = TMouseState::None;
}

bool TovSQLBuildTableView::eventFilter(QObject* watched, QEvent* event) {
  // Any press in the alias edit or the column list selects the box's table before the child
  // handles it.
  if (event->type() == QEvent::MouseButtonPress) canvas_.SelectTable(&Table);
  // The alias is selected on entry, after the edit's own placing of the caret.
  if (watched == txtAlias && event->type() == QEvent::FocusIn) QTimer::singleShot(0, txtAlias, &QLineEdit::selectAll);
  return QFrame::eventFilter(watched, event);
}

void TovSQLBuildTableView::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // A resize changes the list's visible height, which is recorded in the table.
  StoreListView();
}

// ---- TovSQLDesignerView ----

TovSQLDesignerView::TovSQLDesignerView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Both bars start with a fixed range and step; UpdateScrollRange replaces the range once tables
  // exist.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    bar->setRange(0, kInitialRange);
    bar->setSingleStep(kScrollStep);
    bar->setTracking(true);
  }
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Mouse tracking lets moves without a button change the cursor over joins.
  viewport()->setMouseTracking(true);
  viewport()->setAcceptDrops(true);
  // The join layer is a child of the viewport, and RepaintLines keeps it below the boxes.
  lines_ = new TovGraphicControl(viewport());
  lines_->OnPaint = [this](TovGraphicControl&, QPainter& painter, const QRect& clip) { PaintJoins(painter, clip); };
  MeasureMetrics();
}

TovSQLDesignerView::~TovSQLDesignerView() {
  // The boxes go before the model's tables they show.
  for (auto& [table, view] : views_) delete view;
  views_.clear();
}

void TovSQLDesignerView::MeasureMetrics() {
  const int fontHeight = fontMetrics().height();
  model_.Metrics.ItemHeight = fontHeight + kItemExtra;
  model_.Metrics.CaptionHeight = fontHeight + kCaptionExtra;
  // A 13-pixel font gives 15-pixel rows and a 17-pixel caption; the alias row takes a default line
  // edit's height.
  model_.Metrics.AliasHeight = QLineEdit().sizeHint().height();
}

void TovSQLDesignerView::SetConnection(TovConnectionWindow* connection) { model_.Connection = connection; }

void TovSQLDesignerView::SetSQLText(TovMemo* editor) { editor_ = editor; }

// A null grid only detaches the old one; a real grid is set up and filled from the model.
void TovSQLDesignerView::SetGrid(TovStringGrid* grid) {
  grid_ = grid;
  if (!grid_) return;
  HookGrid();
  RefreshGrid();
}

void TovSQLDesignerView::HookGrid() {
  grid_->SetColCount(kBuildColumns);
  grid_->SetFixedCols(0);
  // Row 0 is the fixed header, and model rows map straight to grid rows.
  grid_->SetFixedRows(1);
  grid_->OnBeforeSetEditText = [this](TovStringGrid&, int col, int row, const std::string& value) {
    // Only edits in the model's data rows, made while SQL design mode is off, reach the model, and
    // they go through Apply.
    if (model_.SQLDesign || row < 1 || row >= model_.RowCount()) return;
    Apply([&] { model_.GridSetEditText(col, row, value); });
  };
  grid_->OnGetPickListitems = [this](int col, int, std::vector<std::string>& items) { items = model_.PickList(col); };
  // Inactive cells of the kind look like buttons and are not typed into.
  grid_->OnCellBackground = [this](int col, int row) -> std::optional<QColor> {
    if (row < 1 || model_.IsCellActive(col)) return std::nullopt;
    return palette().color(QPalette::Button);
  };
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // Inactive cells and the show column, which is a check box, get no text editing, and an open
    // editor on such a cell is closed.
    const bool active = model_.IsCellActive(current.column()) && current.column() != bcShow;
    if (!active && grid_->Editing()) grid_->closePersistentEditor(current);
    grid_->setEditTriggers(active ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  });
  grid_->installEventFilter(this);
  grid_->setAcceptDrops(true);
  grid_->viewport()->installEventFilter(this);
}

bool TovSQLDesignerView::eventFilter(QObject* watched, QEvent* event) {
  if (!grid_) return QAbstractScrollArea::eventFilter(watched, event);
  // Focus entering the grid parses the editor text first, so the grid edits the current SQL.
  if (watched == grid_ && event->type() == QEvent::FocusIn) {
    ParseSQL();
  } else if (watched == grid_->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        int item = -1;
        std::vector<std::string> selected;
        // A drag over the grid is accepted only from a designer box with at least one selected
        // row; the event is consumed either way.
        if (ColumnDragSource(*drag->mimeData(), &item, &selected) && !selected.empty())
          drag->acceptProposedAction();
        else
          drag->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        int item = -1;
        std::vector<std::string> selected;
        TovSQLBuildTableView* source = ColumnDragSource(*drop->mimeData(), &item, &selected);
        // A drop adds the selected columns of the source box's table.
        if (source && !selected.empty()) Apply([&] { model_.AddColumns(source->Table, selected); });
        drop->acceptProposedAction();
        return true;
      }
      default:
        break;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void TovSQLDesignerView::RefreshGrid() {
  if (!grid_) return;
  // The show column is an editable check box only while the model marks it active; otherwise it is
  // view-only.
  grid_->SetEditStyle(bcShow, model_.IsCellActive(bcShow) ? geCheckBox : geViewCheckBox);
  if (grid_->RowCount() != model_.RowCount()) grid_->SetRowCount(model_.RowCount());
  for (int row = 0; row < model_.RowCount(); ++row)
    for (int col = 0; col < kBuildColumns; ++col)
      if (grid_->Cells(col, row) != model_.Cell(col, row)) grid_->SetCells(col, row, model_.Cell(col, row));
  grid_->SaveData();
}

void TovSQLDesignerView::Apply(const std::function<void()>& change) {
  // The editor text is snapshotted and copied into the model, so the change works on what the user
  // sees.
  const std::string before = editor_ ? editor_->Text() : std::string();
  if (editor_) model_.SQLText = before;
  try {
    change();
  } catch (...) {
    Refresh();
    if (editor_ && model_.SQLText != before) editor_->Lines().SetTextStr(model_.SQLText);
    throw;
  }
  Refresh();
  // The editor is written only when the model's SQL differs from the snapshot.
  if (editor_ && model_.SQLText != before) editor_->Lines().SetTextStr(model_.SQLText);
  // Enabled states are updated only after a change that succeeded.
  UpdateEnabled();
}

void TovSQLDesignerView::ParseSQL() {
  if (!editor_ || !grid_) return;
  TParseResult result = TParseResult::Unchanged;
  Apply([&] { result = model_.ParseSQL(); });
  // A script the model cannot read shows a warning, and the boxes stay as Apply left them.
  if (result == TParseResult::Unreadable) MsgBox(kCannotShowSQL, MB_ICONWARNING | MB_OK);
}

void TovSQLDesignerView::BuildSQL() {
  if (!editor_ || !grid_) return;
  Apply([&] { model_.BuildSQL(); });
}

TovSQLBuildTable& TovSQLDesignerView::InsertTable(const std::string& name) {
  TovSQLBuildTable* table = nullptr;
  // If the insert throws, Apply rethrows, so the null pointer is never dereferenced.
  Apply([&] { table = &model_.InsertTable(name); });
  return *table;
}

void TovSQLDesignerView::RemoveTable(TovSQLBuildTable& table) {
  Apply([&] { model_.RemoveTable(table); });
}

void TovSQLDesignerView::SelectTable(TovSQLBuildTable* table) {
  // Selecting the already-selected table does nothing and fires no OnChange.
  if (model_.SelectedTable() == table) return;
  model_.SelectTable(table);
  for (auto& [shown, view] : views_) view->ShowSelected(shown == table);
  if (OnChange) OnChange();
}

void TovSQLDesignerView::UpdateEnabled() {
  // Every edit asks; without boxes the script is not read.
  if (views_.empty()) return;
  // Boxes are enabled only while the editor holds exactly the model's last SQL; without an editor
  // they always are.
  const bool same = !editor_ || editor_->Text() == model_.LastSQL();
  for (auto& [table, view] : views_) {
    // The box holding focus is left as it is, so typing in its alias is not cut off.
    if (view->isAncestorOf(QApplication::focusWidget())) continue;
    view->setEnabled(same);
  }
}

void TovSQLDesignerView::Refresh() {
  // The viewport size goes to the model before ranges are computed.
  model_.ClientWidth = viewport()->width();
  model_.ClientHeight = viewport()->height();
  // Boxes whose tables left the model go; new tables get boxes.
  for (auto it = views_.begin(); it != views_.end();) {
    const bool kept = std::any_of(model_.Tables().begin(), model_.Tables().end(),
                                  [&](const auto& table) { return table.get() == it->first; });
    if (kept) {
      ++it;
    } else {
      // The box may be in the middle of its own event (a press that
      // focused the canvas, which read the text again).
      it->second->hide();
      it->second->deleteLater();
      it = views_.erase(it);
    }
  }
  for (const auto& table : model_.Tables()) {
    auto found = views_.find(table.get());
    if (found == views_.end()) {
      // A new table gets a box in the viewport, keyed by its table.
      auto* view = new TovSQLBuildTableView(*this, *table, viewport());
      views_[table.get()] = view;
      view->show();
    } else {
      found->second->Refresh();
    }
  }
  // Selection is shown again on every box, new ones included.
  for (auto& [table, view] : views_) view->ShowSelected(table == model_.SelectedTable());
  UpdateScrollRange();
  RefreshGrid();
  RepaintLines();
  if (OnChange) OnChange();
}

void TovSQLDesignerView::RepaintLines() {
  // The layer is stretched over the whole viewport and sent behind the boxes before repainting.
  lines_->setGeometry(viewport()->rect());
  lines_->lower();
  lines_->update();
}

void TovSQLDesignerView::UpdateScrollRange() {
  model_.ClientWidth = viewport()->width();
  model_.ClientHeight = viewport()->height();
  // With no tables, the previous range stays.
  if (model_.Tables().empty()) return;
  const TBuildSize range = model_.ScrollRange();
  // The maximum is content extent + current scroll - viewport size, never below 0: extent 1500,
  // ScrollX 100 and viewport 800 give 800.
  horizontalScrollBar()->setRange(0, std::max(0, range.Width + model_.ScrollX - viewport()->width()));
  verticalScrollBar()->setRange(0, std::max(0, range.Height + model_.ScrollY - viewport()->height()));
}

TovSQLBuildTableView* TovSQLDesignerView::ViewOf(const TovSQLBuildTable& table) const {
  const auto found = views_.find(&table);
  return found == views_.end() ? nullptr : found->second;
}

std::vector<TovSQLBuildTableView*> TovSQLDesignerView::Views() const {
  std::vector<TovSQLBuildTableView*> views;
  // Boxes come in the model's table order; tables without a box are skipped.
  for (const auto& table : model_.Tables())
    if (TovSQLBuildTableView* view = ViewOf(*table)) views.push_back(view);
  return views;
}

QByteArray TovSQLDesignerView::ColumnDragData(const TovSQLBuildTableView& source) const {
  const auto& tables = model_.Tables();
  const auto at = std::find_if(tables.begin(), tables.end(),
                               [&](const auto& table) { return table.get() == &source.Table; });
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  // A box whose table is not in the model writes the list's size as its index, which
  // ColumnDragSource rejects.
  stream << static_cast<qint32>(at - tables.begin()) << static_cast<qint32>(source.lstColumns->currentRow());
  for (int i = 0; i < source.lstColumns->count(); ++i)
    if (source.lstColumns->item(i)->isSelected()) stream << static_cast<qint32>(i);
  return bytes;
}

TovSQLBuildTableView* TovSQLDesignerView::ColumnDragSource(const QMimeData& data, int* item,
                                                           std::vector<std::string>* selected) const {
  if (!data.hasFormat(kColumnDragFormat)) return nullptr;
  QByteArray bytes = data.data(kColumnDragFormat);
  QDataStream stream(&bytes, QIODevice::ReadOnly);
  qint32 box = -1;
  qint32 row = -1;
  stream >> box >> row;
  // A wrong format, a short payload or a box index outside the model gives nullptr and leaves
  // *item untouched.
  if (stream.status() != QDataStream::Ok || box < 0 || box >= static_cast<qint32>(model_.Tables().size()))
    return nullptr;
  const TovSQLBuildTable& table = *model_.Tables()[static_cast<size_t>(box)];
  *item = row;
  // Selected rows no longer in the table are skipped, and with selected null they are not read at
  // all.
  while (selected && !stream.atEnd()) {
    qint32 at = -1;
    stream >> at;
    if (at >= 0 && at < static_cast<qint32>(table.Items.size())) selected->push_back(table.Items[at].Name);
  }
  // The result may be nullptr when the table has no box.
  return ViewOf(table);
}

bool TovSQLDesignerView::CanDropColumn(const QMimeData& data, const TovSQLBuildTableView& target,
                                       int targetItem) const {
  int item = -1;
  const TovSQLBuildTableView* source = ColumnDragSource(data, &item);
  // A box never joins to itself; otherwise the model decides for the two rows.
  return source && source != &target && model_.CanDropJoin(source->Table, item, target.Table, targetItem);
}

void TovSQLDesignerView::DropColumn(const QMimeData& data, TovSQLBuildTableView& target, int targetItem) {
  int item = -1;
  TovSQLBuildTableView* source = ColumnDragSource(data, &item);
  // A drop must land on a row.
  if (!source || source == &target || targetItem < 0) return;
  Apply([&] { model_.DropJoin(source->Table, item, target.Table, targetItem); });
}

void TovSQLDesignerView::PaintJoins(QPainter& painter, const QRect& clip) {
  // The layer paints the canvas background too, since it lies behind the boxes.
  painter.fillRect(clip, palette().color(QPalette::Button));
  painter.setPen(Qt::black);
  const QFontMetrics metrics = painter.fontMetrics();
  for (const auto& join : model_.Joins()) {
    // Each join's points are recomputed from the current box bounds before drawing.
    model_.CalcPoints(*join);
    QPoint points[4];
    for (size_t i = 0; i < join->Points.size(); ++i)
      points[i] = ToPoint(join->Points[i], model_.ScrollX, model_.ScrollY);
    painter.drawPolyline(points, 4);
    const QString label = Q(join->Label());
    // The label's place comes from the model, given the text's width and height in pixels.
    const TBuildPoint origin = model_.LabelOrigin(*join, metrics.horizontalAdvance(label), metrics.height());
    const QPoint at = ToPoint(origin, model_.ScrollX, model_.ScrollY);
    painter.drawText(QRect(at, QSize(metrics.horizontalAdvance(label), metrics.height())), label);
  }
}

void TovSQLDesignerView::scrollContentsBy(int dx, int dy) {
  // The boxes scroll with the canvas, as its children do.
  for (const auto& table : model_.Tables()) {
    // Bounds shift by the scroll delta so they stay in viewport coordinates: scrolling right by 32
    // gives dx -32 and moves every box 32 left.
    table->Bounds.Left += dx;
    table->Bounds.Top += dy;
    if (TovSQLBuildTableView* view = ViewOf(*table)) view->move(table->Bounds.Left, table->Bounds.Top);
  }
  // ScrollX and ScrollY hold the bar positions, which ToPoint subtracts from join points.
  model_.ScrollX = horizontalScrollBar()->value();
  model_.ScrollY = verticalScrollBar()->value();
  RepaintLines();
}

void TovSQLDesignerView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  ParseSQL();
}

void TovSQLDesignerView::mousePressEvent(QMouseEvent* event) {
  (void)event;
  // A press on empty canvas only focuses it, which parses the editor text.
  setFocus();
}

void TovSQLDesignerView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The cursor is a pointing hand over a join and an arrow elsewhere.
  viewport()->setCursor(model_.JoinAt({at.x(), at.y()}) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TovSQLDesignerView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!OnConnectDblClick) return;
  const QPoint at = event->position().toPoint();
  // A double-click on a join goes to OnConnectDblClick.
  if (TovSQLBuildConnect* join = model_.JoinAt({at.x(), at.y()})) OnConnectDblClick(*join);
}

void TovSQLDesignerView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
  RepaintLines();
}

void TovSQLDesignerView::dragEnterEvent(QDragEnterEvent* event) {
  // Drags from outside the boxes are accepted only when OnDragOver approves their data.
  if (OnDragOver && OnDragOver(*event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TovSQLDesignerView::dragMoveEvent(QDragMoveEvent* event) {
  if (OnDragOver && OnDragOver(*event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TovSQLDesignerView::dropEvent(QDropEvent* event) {
  // Every drop is accepted, and OnDragDrop, if set, acts on the data.
  event->acceptProposedAction();
  if (OnDragDrop) OnDragDrop(*event->mimeData());
}

#include "moc_ovsqlbld.cpp"
