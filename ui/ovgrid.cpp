/*
 * Implements a string grid on QTableView. TGridModel holds the cells sparsely and shows the
 * non-fixed cells as model items, while the one fixed row and the one fixed column become the
 * horizontal and vertical header texts. TGridDelegate makes a TovInplaceEditor for each edited
 * cell, loads and stores its text, and draws check-style cells as a box. Grid coordinates are
 * absolute (col, row), counting the fixed cells; IndexOf and the model subtract the fixed counts
 * to get view indexes. Editor text reaches the cells through SetEditText with syncing_ raised, so
 * the delegate does not reload the editor, and holdEditor_ stops an editor from reopening while
 * the view closes one.
 */
#include "ui/ovgrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

#include "ui/celltip.h"
#include "ui/core/ovstdctlcore.h"
#include "ui/ovcheckdraw.h"

namespace {

// A new grid's size, as the class library makes it.
constexpr int kDefaultColCount = 5;
constexpr int kDefaultRowCount = 5;
constexpr int kDefaultFixed = 1;
// The titles show one fixed row and one fixed column.
constexpr int kMaxFixed = 1;
// The class library's error for a row or column that does not exist.
constexpr const char* kGridIndexError = "Grid index out of range";
// Caption of the edit button in geEllipsis cells.
constexpr const char* kEllipsisCaption = "...";

// Both the main Return key and the keypad Enter count.
bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Keys before which an editor of a geAccess grid stores its text.
bool StoresBeforeKey(int key) {
  // Left and Right are not listed: KeyDown stores for them only when the caret leaves the text.
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- the cells behind the view: fixed rows and columns are the titles ----

class TGridModel : public QAbstractTableModel {
 public:
  // A cell's text and the object set with SetObjects; a cell holding neither is not kept.
  struct TCell {
    std::string Text;
    QVariant Object;
  };
  using TRow = std::vector<std::pair<int, TCell>>;

 private:
  // Put uses this to drop a cell that holds nothing.
  static bool IsEmpty(const TCell& cell) { return cell.Text.empty() && !cell.Object.isValid(); }
  template <typename Row>
  static auto Find(Row& row, int col) {
    // Rows are sorted by column, so lower_bound gives either the cell or the place to insert it;
    // the template serves both const and non-const rows.
    return std::lower_bound(row.begin(), row.end(), col, [](const auto& cell, int c) { return cell.first < c; });
  }

 public:

  TGridModel(TovStringGrid& grid) : QAbstractTableModel(&grid), grid_(grid) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // Fixed rows are not model rows: 5 rows with 1 fixed gives 4 view rows.
    return parent.isValid() ? 0 : std::max(0, Rows() - fixedRows_);
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : std::max(0, cols_ - fixedCols_);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // The background comes from OnCellBackground with absolute coordinates; when it gives no
    // colour, the role falls through and returns no data.
    if (index.isValid() && role == Qt::BackgroundRole && grid_.OnCellBackground)
      if (const std::optional<QColor> colour =
              grid_.OnCellBackground(index.column() + fixedCols_, index.row() + fixedRows_))
        return *colour;
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const int col = index.column() + fixedCols_;
    // Check cells show their box only.
    if (role == Qt::DisplayRole && IsCheck(col)) return {};
    // Row and column are shifted back to absolute; At throws std::out_of_range for cells outside
    // the grid.
    return QString::fromStdString(At(col, index.row() + fixedRows_).Text);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // An editor in a check cell would put typed text over its state.
    if (index.isValid() && !IsCheck(index.column() + fixedCols_)) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Header sections read row 0 of the matching column, or column 0 for rows; without a fixed row
    // or column there is no header text.
    if (orientation == Qt::Horizontal && fixedRows_ > 0 && section + fixedCols_ < cols_)
      return QString::fromStdString(At(section + fixedCols_, 0).Text);
    if (orientation == Qt::Vertical && fixedCols_ > 0 && section + fixedRows_ < Rows())
      return QString::fromStdString(At(0, section + fixedRows_).Text);
    return {};
  }

  int Rows() const { return static_cast<int>(cells_.size()); }
  int Cols() const { return cols_; }
  int FixedRows() const { return fixedRows_; }
  int FixedCols() const { return fixedCols_; }
  // Absolute coordinates, fixed cells included.
  bool Contains(int col, int row) const { return col >= 0 && row >= 0 && col < cols_ && row < Rows(); }

  // A missing cell reads as the shared empty cell, so reading never adds entries; outside the grid
  // this throws std::out_of_range.
  const TCell& At(int col, int row) const {
    Check(col, row);
    const TRow& cells = cells_[static_cast<size_t>(row)];
    const auto it = Find(cells, col);
    return it != cells.end() && it->first == col ? it->second : kEmptyCell;
  }
  void SetText(int col, int row, const std::string& text) {
    Check(col, row);
    Put(col, row, [&](TCell& cell) { cell.Text = text; });
    // Signals a header change or a data change, depending on where the cell lies.
    Changed(col, row);
  }
  // Empties the texts of the cells from (col, row) on, past the fixed
  // ones, with one signal for them all.
  void ClearTexts(int fromCol, int fromRow) {
    bool cleared = false;
    for (size_t row = static_cast<size_t>(fromRow); row < cells_.size(); ++row) {
      TRow& cells = cells_[row];
      // Find starts at fromCol, so cells left of it keep their text.
      for (auto it = Find(cells, fromCol); it != cells.end(); ++it) {
        cleared = cleared || !it->second.Text.empty();
        it->second.Text.clear();
      }
      // Cells that still hold an object keep their entry; only fully empty ones from fromCol on
      // are dropped.
      std::erase_if(cells, [&](const TRow::value_type& cell) { return cell.first >= fromCol && IsEmpty(cell.second); });
    }
    // One signal from the first cleared view cell to the bottom-right one, and none when every
    // text was already empty; the indexes are view indexes, so fromCol and fromRow must not lie in
    // the fixed area.
    if (cleared) emit dataChanged(index(fromRow - fixedRows_, fromCol - fixedCols_), index(rowCount() - 1, columnCount() - 1));
  }
  void SetObject(int col, int row, const QVariant& object) {
    Check(col, row);
    // No change signal: the model does not show objects.
    Put(col, row, [&](TCell& cell) { cell.Object = object; });
  }

  void SetRows(int rows) {
    // The count never drops below the fixed rows.
    rows = std::max(rows, fixedRows_);
    if (rows == Rows()) return;
    if (rows > Rows()) {
      // Ranges are in view rows: growing from 5 to 8 rows with 1 fixed inserts view rows 4 to 6.
      beginInsertRows({}, Rows() - fixedRows_, rows - fixedRows_ - 1);
      cells_.resize(static_cast<size_t>(rows));
      endInsertRows();
    } else {
      beginRemoveRows({}, rows - fixedRows_, Rows() - fixedRows_ - 1);
      cells_.resize(static_cast<size_t>(rows));
      endRemoveRows();
    }
  }
  void SetCols(int cols) {
    cols = std::max(cols, fixedCols_);
    if (cols == cols_) return;
    const bool grow = cols > cols_;
    if (grow)
      beginInsertColumns({}, cols_ - fixedCols_, cols - fixedCols_ - 1);
    else
      beginRemoveColumns({}, cols - fixedCols_, cols_ - fixedCols_ - 1);
    cols_ = cols;
    if (!grow)
      for (TRow& row : cells_) row.erase(Find(row, cols), row.end());
    grow ? endInsertColumns() : endRemoveColumns();
  }
  // A reset, because the view index of every cell shifts when the fixed counts change; the counts
  // grow to cover the fixed area if needed.
  void SetFixed(int fixedCols, int fixedRows) {
    beginResetModel();
    fixedCols_ = fixedCols;
    fixedRows_ = fixedRows;
    if (cols_ < fixedCols_) cols_ = fixedCols_;
    if (Rows() < fixedRows_) cells_.resize(static_cast<size_t>(fixedRows_));
    endResetModel();
  }

  void MoveRow(int from, int to) {
    Check(0, from);
    Check(0, to);
    if (from == to) return;
    const int vf = from - fixedRows_;
    // Qt takes the destination as the row the moved one lands before, so a move down targets to +
    // 1: moving row 2 to 4 with 1 fixed gives source 1 and destination 4.
    const int vt = (to > from ? to + 1 : to) - fixedRows_;
    // A move that touches a fixed (title) row changes header texts, so it resets the model
    // instead.
    Restructure(
        from >= fixedRows_ && to >= fixedRows_, [&] { beginMoveRows({}, vf, vf, {}, vt); },
        [&] { Rotate(cells_, from, to); }, [&] { endMoveRows(); });
  }
  void MoveCol(int from, int to) {
    Check(from, 0);
    Check(to, 0);
    if (from == to) return;
    const int vf = from - fixedCols_;
    const int vt = (to > from ? to + 1 : to) - fixedCols_;
    // Where each column lands when the one at `from` moves to `to`.
    const auto moved = [&](int col) {
      // Moving column 1 to 3 sends 1 to 3 and shifts 2 and 3 down to 1 and 2.
      if (col == from) return to;
      if (from < to && col > from && col <= to) return col - 1;
      if (to < from && col >= to && col < from) return col + 1;
      return col;
    };
    Restructure(
        from >= fixedCols_ && to >= fixedCols_, [&] { beginMoveColumns({}, vf, vf, {}, vt); },
        [&] {
          for (TRow& row : cells_) {
            for (TRow::value_type& cell : row) cell.first = moved(cell.first);
            // Renumbering can break the column order within a row, so each row is sorted again for
            // Find.
            std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
          }
        },
        [&] { endMoveColumns(); });
  }
  // Removing a fixed row resets the model instead of signalling a removed row.
  void RemoveRow(int row) {
    Check(0, row);
    const int v = row - fixedRows_;
    Restructure(
        row >= fixedRows_, [&] { beginRemoveRows({}, v, v); }, [&] { cells_.erase(cells_.begin() + row); },
        [&] { endRemoveRows(); });
  }

  // Expands the sparse rows into a full rows-by-columns table of texts, empty where nothing is
  // kept; objects are left out.
  TGridCells Texts() const {
    TGridCells texts;
    for (const TRow& row : cells_) {
      std::vector<std::string>& line = texts.emplace_back(static_cast<size_t>(cols_));
      for (const TRow::value_type& cell : row) line[static_cast<size_t>(cell.first)] = cell.second.Text;
    }
    return texts;
  }

 private:
  // A change the view follows row by row, or a reset when it touches the titles.
  template <typename Begin, typename Change, typename End>
  void Restructure(bool plain, Begin begin, Change change, End end) {
    // Plain changes use the view's row or column signals; others reset the whole model.
    plain ? begin() : beginResetModel();
    change();
    plain ? end() : endResetModel();
  }
  template <typename T>
  static void Rotate(std::vector<T>& items, int from, int to) {
    const auto f = items.begin() + from;
    const auto t = items.begin() + to;
    if (from < to)
      std::rotate(f, f + 1, t + 1);
    else
      std::rotate(t, f, f + 1);
  }
  // Every cell access starts here and throws the class library's message for cells outside the
  // grid.
  void Check(int col, int row) const {
    if (!Contains(col, row)) throw std::out_of_range(kGridIndexError);
  }
  bool IsCheck(int col) const {
    // Columns past the style list have no style, so they are not check columns.
    const std::optional<TovGridEditStyle> style = grid_.EditStyle(col);
    return style && IsCheckStyle(*style);
  }
  // A title cell in row 0 updates the horizontal header, one in column 0 the vertical header, and
  // the fixed corner cell signals nothing.
  void Changed(int col, int row) {
    if (row < fixedRows_ && col >= fixedCols_)
      emit headerDataChanged(Qt::Horizontal, col - fixedCols_, col - fixedCols_);
    else if (col < fixedCols_ && row >= fixedRows_)
      emit headerDataChanged(Qt::Vertical, row - fixedRows_, row - fixedRows_);
    else if (row >= fixedRows_ && col >= fixedCols_) {
      const QModelIndex i = index(row - fixedRows_, col - fixedCols_);
      emit dataChanged(i, i);
    }
  }

  // Changes one cell, making it when it is missing and dropping it when it
  // ends up holding nothing.
  template <typename Change>
  void Put(int col, int row, Change change) {
    TRow& cells = cells_[static_cast<size_t>(row)];
    auto it = Find(cells, col);
    // Inserting at the lower_bound position keeps the row sorted.
    if (it == cells.end() || it->first != col) it = cells.insert(it, {col, TCell{}});
    change(it->second);
    // For example, setting "" on a cell with no object removes its entry.
    if (IsEmpty(it->second)) cells.erase(it);
  }

  // Shared answer of At for missing cells.
  inline static const TCell kEmptyCell{};
  TovStringGrid& grid_;
  // Each row keeps only the cells that hold a text or an object, by column:
  // a wide grid with few filled cells (the cross-reference matrix) costs
  // what it holds, not rows times columns.
  std::vector<TRow> cells_;
  // The column count is kept apart from the cells, since rows hold only filled cells.
  int cols_ = 0;
  int fixedRows_ = 0;
  int fixedCols_ = 0;
};

// ---- the editor's life in the view and the drawing of check cells ----

class TGridDelegate : public QStyledItemDelegate {
 public:
  explicit TGridDelegate(TovStringGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

  // The button kind follows the column's edit style: an ellipsis for geEllipsis, a list for
  // gePickList and geDropList, none otherwise. The grid records the editor and its cell.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const std::optional<TovGridEditStyle> style = grid_.EditStyle(index.column() + grid_.FixedCols());
    TovInplaceEditor::TButton button = TovInplaceEditor::TButton::None;
    if (style == geEllipsis) button = TovInplaceEditor::TButton::Ellipsis;
    if (style == gePickList || style == geDropList) button = TovInplaceEditor::TButton::PickList;
    auto* editor = new TovInplaceEditor(grid_, button, parent);
    grid_.EditorCreated(editor, index);
    return editor;
  }
  void setEditorData(QWidget* widget, const QModelIndex& index) const override {
    // The cell changed because the editor stored its own text.
    if (grid_.syncing_) return;
    auto& editor = static_cast<TovInplaceEditor&>(*widget);
    const int col = index.column() + grid_.FixedCols();
    const int row = index.row() + grid_.FixedRows();
    const std::string text = grid_.Cells(col, row);
    // original_ is taken only on the first load, so Escape returns to the text the cell had when
    // editing began, not to texts stored since.
    if (!editor.loaded_) {
      editor.original_ = text;
      editor.loaded_ = true;
    }
    // LoadEditorText raises syncing_, so setting the text does not write back through textChanged.
    grid_.LoadEditorText(editor, text);
    if (grid_.OnShowEditor) grid_.OnShowEditor(grid_, col, row, editor);
  }
  // The model argument is ignored: the grid stores the text itself, and only when it differs.
  void setModelData(QWidget* widget, QAbstractItemModel*, const QModelIndex&) const override {
    grid_.StoreEditorText(static_cast<TovInplaceEditor&>(*widget));
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int col = index.column() + grid_.FixedCols();
    const std::optional<TovGridEditStyle> style = grid_.EditStyle(col);
    if (!style || !IsCheckStyle(*style)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // Check cells draw only the item background, since DisplayRole gives them no text, and then
    // the box on top.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    grid_.style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, &grid_);
    grid_.DrawCheckBox(*painter, col, index.row() + grid_.FixedRows(), true, option.rect);
  }

 protected:
  // Keys that the editor's KeyDown handles are consumed here, before the delegate's own handling
  // of Tab, Enter and Escape.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress)
      if (auto* editor = qobject_cast<TovInplaceEditor*>(watched); editor && editor->KeyDown(static_cast<QKeyEvent&>(*e)))
        return true;
    return QStyledItemDelegate::eventFilter(watched, e);
  }

 private:
  TovStringGrid& grid_;
};

// ---- TovInplaceEditor ----

TovInplaceEditor::TovInplaceEditor(TovStringGrid& grid, TButton button, QWidget* parent)
    : QLineEdit(parent), grid_(grid), button_(button) {
  setFrame(false);
  // Drags over the editor reach the grid.
  setAcceptDrops(false);
  // Plain editors get no button and no list.
  if (button_ == TButton::None) return;
  editButton_ = new QToolButton(this);
  editButton_->setFocusPolicy(Qt::NoFocus);
  editButton_->setCursor(Qt::ArrowCursor);
  if (button_ == TButton::Ellipsis) {
    editButton_->setText(kEllipsisCaption);
    // The ellipsis button only calls OnEditButtonClick, leaving the text to the handler.
    connect(editButton_, &QToolButton::clicked, this, [this] {
      if (grid_.OnEditButtonClick) grid_.OnEditButtonClick(grid_);
    });
    return;
  }
  editButton_->setArrowType(Qt::DownArrow);
  connect(editButton_, &QToolButton::clicked, this, [this] { ListVisible() ? CloseUp(false) : DropDown(); });
  list_ = new QListWidget(this);
  // A Qt::Popup window floats over the grid and closes on a click outside it.
  list_->setWindowFlags(Qt::Popup);
  // The editor filters the list's keys so that Enter and Escape close it (see eventFilter).
  list_->installEventFilter(this);
  // Clicking an item accepts it.
  connect(list_, &QListWidget::itemClicked, this, [this] { CloseUp(true); });
}

bool TovInplaceEditor::ListVisible() const { return list_ && list_->isVisible(); }

// Once bound to a cell, the editor reports that cell even after the grid's current cell has moved;
// before that, it reports the current cell.
int TovInplaceEditor::Col() const { return cell_.isValid() ? cell_.column() + grid_.FixedCols() : grid_.Col(); }

int TovInplaceEditor::Row() const { return cell_.isValid() ? cell_.row() + grid_.FixedRows() : grid_.Row(); }

std::vector<std::string> TovInplaceEditor::PickItems() const {
  std::vector<std::string> items;
  // The items come from OnGetPickListitems on every call; without a handler the list is empty.
  if (grid_.OnGetPickListitems) grid_.OnGetPickListitems(Col(), Row(), items);
  return items;
}

void TovInplaceEditor::DropDown() {
  if (!list_) return;
  list_->clear();
  for (const std::string& item : PickItems()) list_->addItem(QString::fromStdString(item));
  // The entry equal to the text is preselected; with no match, none is.
  const QList<QListWidgetItem*> same = list_->findItems(text(), Qt::MatchExactly);
  list_->setCurrentRow(same.isEmpty() ? -1 : list_->row(same.front()));
  // Between 1 and kDropDownRows rows tall, even for an empty list.
  const int rows = std::clamp(list_->count(), 1, kDropDownRows);
  const int frame = 2 * list_->frameWidth();
  // As wide as the cell, or as its longest entry ("CHAR VARYING").
  list_->resize(std::max(width(), WholeEntriesWidth(*list_, rows)), rows * list_->sizeHintForRow(0) + frame);
  // Opens just below the editor, in screen coordinates.
  list_->move(mapToGlobal(rect().bottomLeft()));
  list_->show();
  list_->setFocus();
}

void TovInplaceEditor::CloseUp(bool accept) {
  if (!ListVisible()) return;
  list_->hide();
  const int index = list_->currentRow();
  // Escape, or accepting with no current row, leaves the text unchanged.
  if (accept && index >= 0) {
    setText(list_->item(index)->text());
    if (grid_.OnSelectListItems) grid_.OnSelectListItems(grid_, Col(), Row(), index);
  }
  setFocus();
}

// Returns true when the key is consumed, which makes the delegate's filter swallow it.
bool TovInplaceEditor::KeyDown(QKeyEvent& e) {
  const int key = e.key();
  if (IsEnterKey(key)) {
    // The text is stored before the grid moves, so it reaches the cell it was typed in.
    grid_.StoreEditorText(*this);
    grid_.EnterKey(e.modifiers() & Qt::ShiftModifier);
    return true;
  }
  if (key == Qt::Key_Escape) {
    // Escape restores the original text and does not reach the view.
    grid_.RevertEditor(*this);
    return true;
  }
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    // The grid moves to the next cell, whose own editor then opens.
    grid_.StoreEditorText(*this);
    // A new event goes to the grid, since the original is consumed here, and the grid's own key
    // handling moves the current cell.
    QKeyEvent handed(e.type(), key, e.modifiers());
    QCoreApplication::sendEvent(&grid_, &handed);
    return true;
  }
  const TovGridEditorMode mode = grid_.GridMode();
  // Outside geAccess, Down opens the list directly; in geAccess, plain Down moves rows and only
  // Alt+Down opens it.
  if (key == Qt::Key_Down && button_ == TButton::PickList && (mode != geAccess || (e.modifiers() & Qt::AltModifier))) {
    DropDown();
    return true;
  }
  // Outside geAccess, the remaining keys get the line edit's normal handling.
  if (mode != geAccess) return false;
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    if (!ArrowLeavesEditor(start, static_cast<int>(selectedText().size()), static_cast<int>(text().size())))
      return false;
    grid_.StoreEditorText(*this);
    QKeyEvent handed(e.type(), key, e.modifiers());
    QCoreApplication::sendEvent(&grid_, &handed);
    return true;
  }
  // The other navigation keys store first and still pass on to the view.
  if (StoresBeforeKey(key)) grid_.StoreEditorText(*this);
  return false;
}

void TovInplaceEditor::keyPressEvent(QKeyEvent* e) {
  const QString typed = e->text();
  // Completion is tried only for one printable character typed without Ctrl or Alt in a pick-list
  // editor.
  const bool completes = button_ == TButton::PickList && typed.size() == 1 && typed.front().isPrint() &&
                         !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (completes) {
    const int selLength = static_cast<int>(selectedText().size());
    const int selStart = selLength > 0 ? selectionStart() : cursorPosition();
    // CompletePick gets the caret (or selection start) and the selection length; on a match, its
    // text and selection replace the typed key.
    if (const std::optional<TPickCompletion> done = CompletePick(text(), selStart, selLength, typed, PickItems())) {
      setText(done->Text);
      setSelection(done->SelStart, done->SelLength);
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void TovInplaceEditor::mouseDoubleClickEvent(QMouseEvent* e) {
  if (button_ != TButton::PickList) {
    QLineEdit::mouseDoubleClickEvent(e);
    return;
  }
  const std::vector<std::string> items = PickItems();
  // One item or none: nothing to step to.
  if (items.size() < 2) return;
  // A double-click steps from the current text to the item NextPickItem gives and selects it.
  setText(QString::fromStdString(NextPickItem(text().toStdString(), items)));
  selectAll();
}

void TovInplaceEditor::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  if (!editButton_) return;
  const int side = height();
  // The button is a square as high as the editor, at its right edge; the right text margin keeps
  // the text out from under it.
  editButton_->setGeometry(width() - side, 0, side, side);
  setTextMargins(0, 0, side, 0);
}

bool TovInplaceEditor::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (IsEnterKey(key) || key == Qt::Key_Escape) {
      // Enter accepts and Escape cancels; other keys reach the list.
      CloseUp(key != Qt::Key_Escape);
      return true;
    }
  }
  return QLineEdit::eventFilter(watched, e);
}

// ---- TovGridHeader ----

int TovGridHeader::Count() const { return grid_.ColCount(); }

// Header texts are row 0 by absolute column, so index 0 is the fixed corner column when one is
// fixed.
std::string TovGridHeader::Strings(int index) const { return grid_.Cells(index, 0); }

void TovGridHeader::SetStrings(int index, const std::string& text) { grid_.SetCells(index, 0, text); }

std::vector<std::string> TovGridHeader::Texts() const {
  std::vector<std::string> texts;
  for (int i = 0; i < Count(); ++i) texts.push_back(Strings(i));
  return texts;
}

// Empties row 0 of every column; the column count stays.
void TovGridHeader::Clear() {
  for (int i = 0; i < Count(); ++i) SetStrings(i, "");
}

// Fills the first empty title slot from the left, and adds one column when every slot is filled;
// an empty text leaves its slot free for the next Add.
void TovGridHeader::Add(const std::string& text) {
  int i = 0;
  while (i < Count() && !Strings(i).empty()) ++i;
  if (i == Count()) grid_.SetColCount(Count() + 1);
  SetStrings(i, text);
}

// Grows the grid to fit the texts but never shrinks it; columns past the texts keep empty titles.
void TovGridHeader::Assign(const std::vector<std::string>& texts) {
  Clear();
  if (static_cast<int>(texts.size()) > Count()) grid_.SetColCount(static_cast<int>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) SetStrings(static_cast<int>(i), texts[i]);
}

// ---- TovStringGrid ----

TovStringGrid::TovStringGrid(QWidget* parent) : QTableView(parent), model_(new TGridModel(*this)) {
  setModel(model_);
  setItemDelegate(new TGridDelegate(*this));
  setSelectionMode(SingleSelection);
  // Scrolling by item keeps whole rows and columns at the edges.
  setVerticalScrollMode(ScrollPerItem);
  setHorizontalScrollMode(ScrollPerItem);
  // Both bars always show; updateGeometries disables those not needed.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { PageScroll(*bar, action); });
  // Counts first, then fixed counts, since SetFixed only grows the counts when they are too small.
  SetColCount(kDefaultColCount);
  SetRowCount(kDefaultRowCount);
  SetFixedCols(kDefaultFixed);
  SetFixedRows(kDefaultFixed);
}

TovStringGrid::~TovStringGrid() = default;

// Counts include the fixed rows and columns.
int TovStringGrid::RowCount() const { return model_->Rows(); }
int TovStringGrid::ColCount() const { return model_->Cols(); }
int TovStringGrid::FixedRows() const { return model_->FixedRows(); }
int TovStringGrid::FixedCols() const { return model_->FixedCols(); }

void TovStringGrid::SetRowCount(int value) { model_->SetRows(value); }

void TovStringGrid::SetColCount(int value) {
  model_->SetCols(value);
  // One style per column: new columns start as geSimple, and columns cut off lose theirs.
  styles_.resize(static_cast<size_t>(ColCount()), geSimple);
}

void TovStringGrid::SetFixedRows(int value) {
  // Clamped to 0..1, since the headers show only one title row or column.
  model_->SetFixed(FixedCols(), std::clamp(value, 0, kMaxFixed));
  ApplyFixed();
}

void TovStringGrid::SetFixedCols(int value) {
  model_->SetFixed(std::clamp(value, 0, kMaxFixed), FixedRows());
  styles_.resize(static_cast<size_t>(ColCount()), geSimple);
  ApplyFixed();
}

void TovStringGrid::ApplyFixed() {
  // Each header shows only while there is a fixed row or column to feed it.
  horizontalHeader()->setVisible(FixedRows() > 0);
  verticalHeader()->setVisible(FixedCols() > 0);
}

// Throws std::out_of_range outside the grid; a cell never set gives an empty string.
std::string TovStringGrid::Cells(int col, int row) const { return model_->At(col, row).Text; }

void TovStringGrid::SetCells(int col, int row, const std::string& text) { model_->SetText(col, row, text); }

QVariant TovStringGrid::Objects(int col, int row) const { return model_->At(col, row).Object; }

void TovStringGrid::SetObjects(int col, int row, const QVariant& object) { model_->SetObject(col, row, object); }

QModelIndex TovStringGrid::IndexOf(int col, int row) const {
  // Fixed cells map to invalid indexes (negative view row or column).
  return model_->index(row - FixedRows(), col - FixedCols());
}

int TovStringGrid::Row() const {
  const QModelIndex current = currentIndex();
  // With no current cell, Row and Col report the first non-fixed cell.
  return current.isValid() ? current.row() + FixedRows() : FixedRows();
}

int TovStringGrid::Col() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.column() + FixedCols() : FixedCols();
}

void TovStringGrid::SetRow(int row) { FocusCell(Col(), row); }
void TovStringGrid::SetCol(int col) { FocusCell(col, Row()); }

void TovStringGrid::FocusCell(int col, int row) {
  const QModelIndex index = IndexOf(col, row);
  // Fixed cells and cells outside the grid throw rather than being ignored.
  if (!index.isValid()) throw std::out_of_range(kGridIndexError);
  setCurrentIndex(index);
}

void TovStringGrid::SetGridMode(TovGridEditorMode mode) {
  if (mode == gridMode_) return;
  gridMode_ = mode;
  // Switching to geAccess while focused opens the editor at once.
  if (gridMode_ == geAccess && hasFocus()) ShowEditorFor(Col(), Row());
}

std::optional<TovGridEditStyle> TovStringGrid::EditStyle(int col) const {
  // Negative or past-the-end columns have no style, which callers treat as not a check column.
  if (col < 0 || static_cast<size_t>(col) >= styles_.size()) return std::nullopt;
  return styles_[static_cast<size_t>(col)];
}

void TovStringGrid::SetEditStyle(int col, TovGridEditStyle style) {
  // Columns without a style slot are ignored.
  if (!EditStyle(col)) return;
  styles_[static_cast<size_t>(col)] = style;
  viewport()->update();
}

void TovStringGrid::SetFlatCheckBox(bool value) {
  flatCheckBox_ = value;
  viewport()->update();
}

bool TovStringGrid::CellChecked(int col, int row) const {
  const std::optional<TovGridEditStyle> style = EditStyle(col);
  // Ticked only when the text equals kCheckedText exactly; any other text, empty included, reads
  // as unticked.
  return style && IsCheckStyle(*style) && Cells(col, row) == kCheckedText;
}

void TovStringGrid::SetCellChecked(int col, int row, bool ticked) {
  const std::optional<TovGridEditStyle> style = EditStyle(col);
  if (!style || !IsCheckStyle(*style)) return;
  model_->SetText(col, row, ticked ? kCheckedText : "");
  // Also runs the new text through SetEditText, so OnBeforeSetEditText sees it.
  SetEditText(col, row, Cells(col, row));
}

void TovStringGrid::DrawCheckBox(QPainter& painter, int col, int row, bool enabled, const QRect& rect) const {
  // Static: the glyph size is measured once, from the first grid that draws a box.
  static const QSize glyphSize = CheckGlyphSize(*this);
  const QRect glyph = CheckGlyphRect(rect, glyphSize);
  DrawCheckGlyph(painter, *this, glyph, CheckLookOf(Cells(col, row)), enabled);
  if (!flatCheckBox_) return;
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // Covers the 3D edge, then outlines the square.
  painter.setPen(palette().color(QPalette::Base));
  painter.drawRect(glyph.adjusted(1, 1, -2, -2));
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(glyph.adjusted(0, 0, -1, -1));
  painter.restore();
}

void TovStringGrid::SetEditText(int col, int row, const std::string& value) {
  // The hook runs before the value is stored.
  if (OnBeforeSetEditText) OnBeforeSetEditText(*this, col, row, value);
  const bool wasSyncing = syncing_;
  // While syncing_ is raised, the delegate does not reload the editor from the changed cell; the
  // old value is restored, so nested calls keep the outer state.
  syncing_ = true;
  model_->SetText(col, row, value);
  syncing_ = wasSyncing;
}

void TovStringGrid::EditorCreated(TovInplaceEditor* editor, const QModelIndex& index) {
  editor_ = editor;
  // cell_ binds the editor to the cell it was opened on.
  editor->cell_ = index;
  // What is typed goes into the editor's own cell, wherever the current cell is.
  connect(editor, &QLineEdit::textChanged, this, [this, editor](const QString& text) {
    // syncing_ filters out the text changes made by LoadEditorText and SetEditText.
    if (!syncing_ && editor->cell_.isValid()) SetEditText(editor->Col(), editor->Row(), text.toStdString());
  });
}

void TovStringGrid::StoreEditorText() {
  // Does nothing when no editor is open.
  if (Editing()) StoreEditorText(*editor_);
}

void TovStringGrid::StoreEditorText(TovInplaceEditor& editor) {
  if (!editor.cell_.isValid()) return;
  const std::string text = editor.text().toStdString();
  // Only a changed text is stored, so an unchanged cell gets no hook call and no signal.
  if (text != Cells(editor.Col(), editor.Row())) SetEditText(editor.Col(), editor.Row(), text);
}

void TovStringGrid::LoadEditorText(TovInplaceEditor& editor, const std::string& text) {
  const bool wasSyncing = syncing_;
  syncing_ = true;
  // Raised while loading, so textChanged does not write back.
  editor.setText(QString::fromStdString(text));
  syncing_ = wasSyncing;
}

void TovStringGrid::RevertEditor(TovInplaceEditor& editor) {
  if (!editor.cell_.isValid()) return;
  const int col = editor.Col();
  const int row = editor.Row();
  // Puts the cell back to its text from when editing began, then the editor.
  if (Cells(col, row) != editor.original_) SetEditText(col, row, editor.original_);
  LoadEditorText(editor, editor.original_);
  editor.selectAll();
  // A geAccess grid keeps its editor shown.
  if (gridMode_ != geAccess && Editing() && editor_ == &editor)
    closeEditor(&editor, QAbstractItemDelegate::NoHint);
}

void TovStringGrid::ShowEditorFor(int col, int row) {
  const QModelIndex index = IndexOf(col, row);
  // Fixed cells give an invalid index and open nothing.
  if (index.isValid()) edit(index, AllEditTriggers, nullptr);
}

void TovStringGrid::EnterKey(bool shift) {
  // GridEnterAction picks the move from the mode, the column's style and Shift; GridEnterTarget
  // bounds the new position by the fixed count and the last index.
  const TGridEnter action = GridEnterAction(gridMode_, EditStyle(Col()), shift);
  switch (action) {
    case TGridEnter::NextColumn:
      SetCol(GridEnterTarget(action, Col(), FixedCols(), ColCount() - 1));
      break;
    case TGridEnter::RowDown:
    case TGridEnter::RowUp:
      if (Editing()) {
        // The editor commits and closes before the row changes, so its text goes to its own row.
        commitData(editor_);
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
      }
      SetRow(GridEnterTarget(action, Row(), FixedRows(), RowCount() - 1));
      break;
    case TGridEnter::Nothing:
      break;
  }
}

void TovStringGrid::ToggleCurrentCheck() {
  const int col = Col();
  const int row = Row();
  SetCellChecked(col, row, !CellChecked(col, row));
}

void TovStringGrid::keyPressEvent(QKeyEvent* e) {
  if (IsEnterKey(e->key())) {
    EnterKey(e->modifiers() & Qt::ShiftModifier);
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    e->accept();
    return;
  }
  const QString typed = e->text();
  // In geCheckBox columns, typing a toggle character flips the current cell, and the key still
  // reaches the view.
  if (currentIndex().isValid() && EditStyle(Col()) == geCheckBox && typed.size() == 1 &&
      IsCheckToggleChar(typed.front().unicode()))
    ToggleCurrentCheck();
  QTableView::keyPressEvent(e);
}

void TovStringGrid::mousePressEvent(QMouseEvent* e) {
  QTableView::mousePressEvent(e);
  // The toggle comes after the view's own press handling and acts on the current cell, only in
  // columns whose style is exactly geCheckBox.
  if (indexAt(e->position().toPoint()).isValid() && EditStyle(Col()) == geCheckBox) ToggleCurrentCheck();
}

void TovStringGrid::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  if (Editing()) {
    // An editor still open gets OnShowEditor again when the focus returns.
    if (OnShowEditor) OnShowEditor(*this, editor_->Col(), editor_->Row(), *editor_);
  } else if (gridMode_ == geAccess && !holdEditor_) {
    ShowEditorFor(Col(), Row());
  }
}

void TovStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Read before the base class closes the previous editor.
  const bool wasEditing = Editing();
  {
    // The view closes the previous cell's editor, which gives the focus back
    // to the grid: no editor may open there again on its way out.
    const bool held = holdEditor_;
    // Saved and restored, so an outer hold (as in DeleteRow) stays in force.
    holdEditor_ = true;
    QTableView::currentChanged(current, previous);
    holdEditor_ = held;
  }
  // The editor stays shown in a geAccess grid.
  if (gridMode_ == geAccess && !holdEditor_ && current.isValid() && (wasEditing || hasFocus()))
    edit(current, AllEditTriggers, nullptr);
}

void TovStringGrid::updateGeometries() {
  QTableView::updateGeometries();
  // A bar that is not needed stays, disabled.
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) bar->setEnabled(bar->maximum() > bar->minimum());
}

bool TovStringGrid::viewportEvent(QEvent* e) {
  // Events that ShowCutCellText takes stop here; the rest go to the view.
  if (ShowCutCellText(*this, *e)) return true;
  return QTableView::viewportEvent(e);
}

void TovStringGrid::PageScroll(QScrollBar& bar, int action) {
  // Only page steps are redirected; PageScrollTarget works out the position from the value, page
  // step, direction and range.
  if (action != QAbstractSlider::SliderPageStepAdd && action != QAbstractSlider::SliderPageStepSub) return;
  bar.setSliderPosition(PageScrollTarget(bar.value(), bar.pageStep(),
                                         action == QAbstractSlider::SliderPageStepAdd, bar.minimum(), bar.maximum()));
}

void TovStringGrid::ClearData() {
  setUpdatesEnabled(false);
  // Redrawing comes back also when a step fails.
  struct TRedraw {
    TovStringGrid& grid;
    ~TRedraw() {
      grid.setUpdatesEnabled(true);
      grid.viewport()->update();
    }
  } redraw{*this};
  // Clears the texts of the non-fixed cells; titles and objects stay.
  model_->ClearTexts(FixedCols(), FixedRows());
  // At least one data row must exist for FocusCell on the first data cell to succeed before the
  // count shrinks.
  SetRowCount(std::max(RowCount(), FixedRows() + 1));
  FocusCell(FixedCols(), FixedRows());
  // Leaves exactly one data row.
  SetRowCount(FixedRows() + 1);
}

void TovStringGrid::InsertRow(int index) {
  SetRowCount(RowCount() + 1);
  // The new row is added at the end, then rotated into place; index is absolute, and a fixed index
  // resets the model.
  MoveRow(RowCount() - 1, index);
}

void TovStringGrid::MoveRow(int from, int to) { model_->MoveRow(from, to); }

void TovStringGrid::InsertColumn(int index) {
  SetColCount(ColCount() + 1);
  model_->MoveCol(ColCount() - 1, index);
  // The current cell moves to the new column; this throws when index is a fixed column.
  SetCol(index);
}

void TovStringGrid::DeleteRow(int row) {
  const bool wasEditing = Editing();
  {
    // No editor on a row on its way out.
    const bool held = holdEditor_;
    // The hold stops focusInEvent and currentChanged from opening an editor on the row being
    // removed.
    holdEditor_ = true;
    if (wasEditing) {
      commitData(editor_);
      closeEditor(editor_, QAbstractItemDelegate::NoHint);
    }
    model_->RemoveRow(row);
    // The current row moves to index row only while row < RowCount() - 1; otherwise the view's own
    // choice of current cell stands.
    if (row < RowCount() - 1) SetRow(row);
    holdEditor_ = held;
  }
  // An editor that was open before is reopened on the new current cell.
  if (wasEditing) ShowEditorFor(Col(), Row());
}

// Saves every text as the baseline that Modified and CellModified compare against.
void TovStringGrid::SaveData() { snapshot_.Save(model_->Texts()); }

bool TovStringGrid::Modified() const { return snapshot_.Modified(model_->Texts()); }

bool TovStringGrid::CellModified(int col, int row) const {
  // Cells outside the grid are passed as empty text instead of throwing.
  return snapshot_.CellModified(col, row, model_->Contains(col, row) ? Cells(col, row) : std::string());
}

bool TovStringGrid::CellIsEmpty(int col, int row) const { return IsBlankText(Cells(col, row)); }

void TovStringGrid::CopyToClipboard() {
  if (Editing()) {
    // With an editor open, Copy copies the editor's selection, not the whole cell.
    editor_->copy();
    return;
  }
  if (currentIndex().isValid()) QApplication::clipboard()->setText(QString::fromStdString(Cells(Col(), Row())));
}

#include "moc_ovgrid.cpp"
