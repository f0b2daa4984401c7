/*
 * Base widget of data-aware grids that lay records along one axis and fields along the other; the
 * transposed form swaps the two. The grid registers as a data link of a TovClientDataSet, and the
 * set's notifications end in RefreshFromData. That call keeps the current record inside the
 * visible window, updates the record scroll bar, reloads the cell editor and repaints. Layout runs
 * under nested lock counters and binds the grid items to data fields through map_. Typed text
 * stays in the line editor, flagged by linkModified_, until StoreEditText validates and writes it;
 * scrolling, field moves and record pastes store it first.
 */
#include "ui/ovdbgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QImage>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStringListModel>
#include <QToolButton>

#include <algorithm>
#include <limits>

#include "app/core/zarur.h"
#include "ui/ovdbgridshared.h"

// The grids' shared base: its data link, layout, scrolling, cell editor, record
// steps, painting and edit commands. Keys and the mouse are handled in
// ovdbgridinput.cpp, the columns and field rows in ovdbgriditems.cpp.

bool WholeRecordsV = false;
bool WholeRecordsH = false;

namespace {

constexpr int kIndicatorWidth = 11;
constexpr int kRowPadding = 3;
constexpr int kCellOffset = 2;
constexpr int kSizingSlop = 3;
// Only this many leading bytes of a blob are shown, as hex, in the editor.
constexpr size_t kBlobEditBytes = 100;
// Placeholder scroll range from 0 to kNoRecordNumbersMax, used while not all records are fetched.
// The thumb sits at 0 on the first record and at kNoRecordNumbersMiddle on any other.
constexpr int kNoRecordNumbersMax = 4;
constexpr int kNoRecordNumbersMiddle = 2;
constexpr int kRightTextGap = 3;
constexpr int kFrameOffset = 1;

// The vertical grid's indicator images, 6 x 11, '#' set and '.' clear;
// the transposed grid's are these turned a quarter clockwise (an arrow
// to the right then points down at its record).
constexpr int kImageWidth = 6;
constexpr int kImageHeight = 11;
const char* const kIndicatorPatterns[kIndicatorImages] = {
    // "VDBGARROW"
    "......"
    "......"
    "#....."
    "##...."
    "###..."
    "####.."
    "###..."
    "##...."
    "#....."
    "......"
    "......",
    // "VDBEDIT"
    "......"
    "##.##."
    "..#..."
    "..#..."
    "..#..."
    "..#..."
    "..#..."
    "..#..."
    "..#..."
    "##.##."
    "......",
    // "VDBINSERT"
    "......"
    "......"
    "......"
    "#.#.#."
    ".###.."
    "#####."
    ".###.."
    "#.#.#."
    "......"
    "......"
    "......",
    // "VDBMULTIDOT"
    "......"
    "......"
    "......"
    "......"
    ".##..."
    "####.."
    "####.."
    ".##..."
    "......"
    "......"
    "......",
    // "VDBMULTIARROW"
    "......"
    "......"
    "..#..."
    "..##.."
    "..###."
    "#.####"
    "..###."
    "..##.."
    "..#..."
    "......"
    "......",
};

}  // namespace

QString ShownCellText(const QFontMetrics& metrics, int room, const QString& text, TCellKind kind) {
  // Text cells are returned whole and clipped later by DrawCellText; only a number too wide for
  // room is replaced.
  if (kind != TCellKind::Number || metrics.horizontalAdvance(text) <= room) return text;
  const int markWidth = metrics.horizontalAdvance(kNoFitMark);
  // Fills the room with at least one kNoFitMark: a room of 50 with a mark 8 wide gives 6 marks.
  return QString(std::max(room / std::max(markWidth, 1), 1), kNoFitMark);
}

void DrawCellText(QPainter& painter, const QRect& rect, int dx, TAlignment alignment, const QString& value, int dy,
                  TCellKind kind) {
  // The cell background uses the painter's current brush, which callers set before the call.
  painter.fillRect(rect, painter.brush());
  // The room is the width minus the left offset and kRightTextGap.
  const QString text = ShownCellText(painter.fontMetrics(), rect.width() - dx - kRightTextGap, value, kind);
  const int width = painter.fontMetrics().horizontalAdvance(text);
  int x = rect.left() + dx;
  // Right-justified text ends kRightTextGap before the right edge; the offset dx applies only to
  // left alignment.
  if (alignment == TAlignment::taRightJustify) x = rect.right() - width - kRightTextGap;
  if (alignment == TAlignment::taCenter) x = rect.left() + rect.width() / 2 - width / 2;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  // The baseline sits dy plus the font's ascent below the top.
  painter.drawText(QPoint(x, rect.top() + dy + painter.fontMetrics().ascent()), text);
  painter.restore();
}

QPixmap IndicatorImage(bool transposed, TIndicatorImage image) {
  QImage pixels(kImageWidth, kImageHeight, QImage::Format_ARGB32);
  pixels.fill(Qt::transparent);
  const char* pattern = kIndicatorPatterns[image];
  // Patterns are read row by row, kImageWidth characters to a row.
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kImageWidth; ++x)
      if (pattern[y * kImageWidth + x] == '#') pixels.setPixelColor(x, y, Qt::black);
  constexpr int kQuarterTurn = 90;
  return QPixmap::fromImage(transposed ? pixels.transformed(QTransform().rotate(kQuarterTurn)) : pixels);
}
// ---- TovDBGridBase ----

TovDBGridBase::TovDBGridBase(bool transposed, QWidget* parent)
    : QWidget(parent),
      transposed_(transposed),
      selected_([this](TBookmark a, TBookmark b) { return data_ ? data_->CompareBookmarks(a, b) : 0; }),
      editor_(new TDBGridInplaceEdit(this)),
      recordBar_(new QScrollBar(transposed ? Qt::Horizontal : Qt::Vertical, this)),
      pickList_(new QCompleter(this)),
      pickModel_(new QStringListModel(pickList_)),
      editButton_(new QToolButton(editor_)) {
  // The ellipsis button is a child of the editor, so the geometry ShowEditor gives it is in editor
  // coordinates. It stays hidden until an item with cbsEllipsis is edited. selected_ compares
  // bookmarks through the current data set and treats any two as equal (0) while no set is linked.
  editButton_->setText(QStringLiteral("..."));
  editButton_->setCursor(Qt::ArrowCursor);
  editButton_->hide();
  connect(editButton_, &QToolButton::clicked, this, [this] { EditButtonClick(); });
  setFocusPolicy(Qt::StrongFocus);
  // Opaque because paintEvent first fills the whole rect with the base colour.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // indicators_ is indexed by TIndicatorImage, each image built for this grid's orientation.
  for (int i = 0; i < kIndicatorImages; ++i) indicators_.push_back(IndicatorImage(transposed, static_cast<TIndicatorImage>(i)));
  pickList_->setModel(pickModel_);
  // Unfiltered popup: the whole pick list is offered whatever the editor holds.
  pickList_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  connect(recordBar_, &QScrollBar::actionTriggered, this, [this](int action) { dbgrid::Guarded([&] { OnScroll(action); }); });
  const auto edited = [this] {
    dbgrid::Guarded([&] {
      // Typing in a cell that may not be modified changes neither the set's state nor the pending
      // flag. Otherwise a browsing set enters edit state and the text is marked as not yet stored.
      if (!MayModify()) return;
      if (data_->State() == TDataSetState::dsBrowse) data_->Edit();
      linkModified_ = true;
    });
  };
  connect(editor_, &QLineEdit::textEdited, this, edited);
  // A chosen pick-list item becomes the cell's edit text.
  connect(pickList_, qOverload<const QString&>(&QCompleter::activated), this, [this, edited](const QString& choice) {
    editor_->setText(choice);
    edited();
  });
}

void TovDBGridBase::EditButtonClick() {
  if (OnEditButtonClick) dbgrid::Guarded([&] { OnEditButtonClick(); });
}
void TovDBGridBase::ShowPickList() {
  // The list drops down only while the editor uses it, which ShowEditor sets only for pick-list
  // items.
  if (editor_->completer() == pickList_) pickList_->complete();
}

TovDBGridBase::~TovDBGridBase() {
  // Unregisters so the data set keeps no link to a destroyed grid.
  if (data_) data_->RemoveDataLink(this);
}

void TovDBGridBase::SetDataSet(TovClientDataSet* data) {
  if (data_) data_->RemoveDataLink(this);
  // Selected bookmarks belong to the old set, so they are cleared before switching.
  selected_.Clear();
  data_ = data;
  if (data_) data_->AddDataLink(this);
  ActiveChanged(data_ && data_->Active());
}

void TovDBGridBase::SetOptions(TDBGridOptions options) {
  // Row selection excludes cell editing: both editing flags are removed whenever dgRowSelect is
  // set.
  if (options & dgRowSelect) options &= ~(dgEditing | dgAlwaysShowEditor);
  // Turning multi-select off drops any selected records.
  if (!(options & dgMultiSelect)) selected_.Clear();
  options_ = options;
  if (!(options_ & dgEditing)) HideEditor();
  UpdateLayout();
}

void TovDBGridBase::SetEditorMode(bool on) {
  if (!on) {
    if (!(options_ & dgAlwaysShowEditor)) HideEditor();
    return;
  }
  ShowEditor();
  // Focus moves to the editor only if ShowEditor's conditions let it appear.
  if (editor_->isVisible()) editor_->setFocus();
}

// Also read-only with no data set, or with one that cannot be modified.
bool TovDBGridBase::ReadOnly() const { return readOnly_ || !data_ || !data_->CanModify(); }

const TovField* TovDBGridBase::CurrentField() const {
  const int position = MappedField(currentField_);
  // Null while no set is open or while the current grid item maps to no field.
  if (!data_ || !data_->Active() || position < 0) return nullptr;
  return &data_->Fields()[static_cast<size_t>(position)];
}

std::string TovDBGridBase::EditText() const {
  const TovField* f = CurrentField();
  // Empty text for no field, an empty set or a null value.
  if (!f || data_->IsEmpty() || data_->IsNull(f->Index)) return std::string();
  const std::string value = data_->AsString(f->Index);
  // Blobs are edited as hex of at most their first kBlobEditBytes bytes.
  if (f->IsBlob()) return HexOfBytes(std::string_view(value).substr(0, kBlobEditBytes));
  return value;
}

bool TovDBGridBase::EditorShowing() const { return editor_->isVisible(); }

int TovDBGridBase::RowHeight() const {
  // Font height plus kRowPadding, and one pixel more for the line when dgRowLines is set.
  return fontMetrics().height() + kRowPadding + ((options_ & dgRowLines) ? 1 : 0);
}

int TovDBGridBase::IndicatorExtent() const {
  if (!(options_ & dgIndicator)) return 0;
  if (!transposed_) return kIndicatorWidth;
  // The transposed grid's indicator band runs across the top like a title row: title font height
  // plus padding when titles are shown, one row height otherwise.
  return (options_ & dgTitles) ? QFontMetrics(TitleFont()).height() + dbgrid::kTitlePadding : RowHeight();
}

int TovDBGridBase::VisibleRecords() const {
  const QRect area = rect();
  const int length = (transposed_ ? area.width() : area.height() - 0) - titleExtent_;
  // Counts whole record slots after the title band, at least 1: a height of 200 with a 20-pixel
  // title band and 18-pixel records gives 10.
  return std::max(1, length / std::max(1, RecordExtent()));
}

void TovDBGridBase::SetTitleFont(const QFont& font) {
  titleFont_ = font;
  if (options_ & dgTitles) UpdateLayout();
}

void TovDBGridBase::SetFixedColor(const QColor& color) {
  fixedColor_ = color;
  update();
}

void TovDBGridBase::BeginLayoutLock() {
  BeginUpdate();
  ++layoutLock_;
}

void TovDBGridBase::EndLayoutLock() {
  // Only the outermost lock lays out; nested locks just count.
  if (layoutLock_ == 1) LayoutGrid();
  --layoutLock_;
  EndUpdate();
  // A layout requested while an update section was still open runs once that section has closed.
  if (updateLock_ == 0 && layoutPending_) UpdateLayout();
}

bool TovDBGridBase::TryLayoutLock() {
  // No lock is taken inside an update or layout section, or while the data set's controls are
  // disabled; UpdateLayout then defers the layout.
  if (updateLock_ != 0 || layoutLock_ != 0 || (data_ && data_->ControlsDisabled())) return false;
  BeginLayoutLock();
  return true;
}

// A layout that cannot run now runs once from the event loop, or when the
// data set's controls are enabled again.
void TovDBGridBase::UpdateLayout() {
  if (TryLayoutLock()) return EndLayoutLock();
  // At most one queued layout: further requests while one waits add nothing.
  if (layoutPending_) return;
  layoutPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // LayoutGrid clears layoutPending_, so a layout run in the meantime turns this into a
        // no-op. If the grid is still locked, the flag stays set for EndLayoutLock or
        // DataSetChanged to retry.
        if (layoutPending_ && TryLayoutLock()) EndLayoutLock();
      },
      Qt::QueuedConnection);
}

QRect TovDBGridBase::CellRect(int column, int row) const {
  // Maps the grid column and row to record and field lines according to orientation.
  const int recordLine = transposed_ ? column : row, fieldLine = transposed_ ? row : column;
  // Each band keeps -1 for itself: the title and indicator cells.
  return SlotRect(recordLine - TitleOffset(), GridToDataIndex(fieldLine));
}

TGridItem* TovDBGridBase::Item(int dataIndex) const {
  // Null for an index outside items_.
  return dataIndex >= 0 && static_cast<size_t>(dataIndex) < items_.size() ? items_[static_cast<size_t>(dataIndex)].get()
                                                                           : nullptr;
}

// Binds the items to fields and builds the field map: customized items by
// their field names (a name without a field maps to none); default items
// follow the visible fields, keeping an order the user gave them while the
// fields stay the same.
void TovDBGridBase::BindItems() {
  // Any stored item makes the grid customized, and then only the stored items are kept.
  const bool customized = std::any_of(items_.begin(), items_.end(), [](const auto& i) { return i->Stored(); });
  if (customized) std::erase_if(items_, [](const auto& i) { return !i->Stored(); });
  map_.ClearFieldMapping();
  map_.SetSparse(customized);
  const bool open = data_ && data_->Active();
  if (customized) {
    for (const auto& item : items_) {
      // With a closed set, items are bound to kNoField and no mapping is added.
      const int position = open ? data_->FieldIndex(item->FieldName()) : TGridFieldMap::kNoField;
      if (open) map_.AddFieldMapping(position);
      item->Bind(position);
    }
    return;
  }
  if (!open) {
    // Default items exist only while a set is open.
    items_.clear();
    return;
  }
  std::vector<std::string> fields, shown;
  for (const TovField& f : data_->Fields())
    if (f.Visible) fields.push_back(f.FieldName);
  for (const auto& item : items_) shown.push_back(item->FieldName());
  // The same visible field names in any order count as the same fields: visible A, B, C with items
  // named C, A, B keep the order C, A, B.
  const bool sameFields = std::is_permutation(fields.begin(), fields.end(), shown.begin(), shown.end());
  if (!sameFields) {
    items_.clear();
    // Otherwise there is one new default item per visible field, in field order.
    for (size_t i = 0; i < fields.size(); ++i) items_.push_back(MakeItem(false));
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    const int position = data_->FieldIndex(sameFields ? shown[i] : fields[i]);
    map_.AddFieldMapping(position);
    items_[i]->Bind(position);
  }
}

void TovDBGridBase::LayoutGrid() {
  layoutPending_ = false;
  BindItems();
  LayoutFields();
  // Clamps the current field into the new map; with no fields it becomes 0.
  currentField_ = std::clamp(currentField_, 0, std::max(0, MappedFieldCount() - 1));
  RefreshFromData();
}

void TovDBGridBase::ItemChanged(const TGridItem&) {
  // Inside a layout section, the field layout is left to the section's end.
  if (layoutLock_ == 0) LayoutFields();
  UpdateEditor();
  update();
}

void TovDBGridBase::MoveItem(int from, int to) {
  const int count = static_cast<int>(items_.size());
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  const auto at = items_.begin();
  if (from < to) {
    // The rotation shifts the items in between: moving 1 to 3 in a, b, c, d gives a, c, d, b.
    std::rotate(at + from, at + from + 1, at + to + 1);
  } else {
    std::rotate(at + to, at + from, at + from + 1);
  }
  // The current field follows only when it was the moved item.
  if (currentField_ == from) currentField_ = to;
  UpdateLayout();
  if (OnItemMoved) OnItemMoved(from, to);
}

void TovDBGridBase::ActiveChanged(bool active) {
  selected_.SetLinkActive(active);
  linkModified_ = false;
  // A new or closed set starts from the first record slot.
  top_ = 0;
  if (!active) HideEditor();
  UpdateLayout();
}

void TovDBGridBase::DataSetChanged() {
  linkModified_ = false;
  // A data change retries a layout that was waiting for the set's controls.
  if (layoutPending_) UpdateLayout();
  RefreshFromData();
}

void TovDBGridBase::DataSetScrolled(int) { RefreshFromData(); }

void TovDBGridBase::EditingChanged() { update(); }

void TovDBGridBase::RecordChanged(int) {
  linkModified_ = false;
  // Skipped while ShowEditor itself is loading the editor, and when the editor already shows the
  // field's text, so an unchanged field leaves the editor's text and cursor alone.
  if (!loadingEditor_ && editor_->isVisible() && editor_->text().toStdString() != EditText()) UpdateEditor();
  update();
}

void TovDBGridBase::SyncTop() {
  // Without an open, non-empty set the window starts at 0.
  if (!data_ || !data_->Active() || data_->IsEmpty()) {
    top_ = 0;
    return;
  }
  const size_t current = static_cast<size_t>(data_->RecNo() - 1);
  const size_t visible = static_cast<size_t>(VisibleRecords());
  if (current < top_) top_ = current;
  // Scrolls the fewest records that keep the current one visible: top 0, 10 visible and RecNo 15
  // (index 14) give top 5.
  if (current >= top_ + visible) top_ = current + 1 - visible;
  // Fetches enough records to fill the visible window.
  data_->FetchUpTo(top_ + visible);
}

void TovDBGridBase::RefreshFromData() {
  SyncTop();
  UpdateRecordScrollBar();
  UpdateEditor();
  update();
}

void TovDBGridBase::UpdateRecordScrollBar() {
  const QRect area = rect();
  // The bar spans the widget along its right edge, or along the bottom in the transposed grid.
  const int thickness = recordBar_->sizeHint().width();
  if (transposed_) {
    recordBar_->setGeometry(0, area.height() - recordBar_->sizeHint().height(), area.width(),
                            recordBar_->sizeHint().height());
  } else {
    recordBar_->setGeometry(area.width() - thickness, 0, thickness, area.height());
  }
  if (!data_ || !data_->Active()) return;
  // Signals are blocked so setting the range and value does not report back as a scroll.
  const QSignalBlocker block(recordBar_);
  if (data_->AllFetched()) {
    // With every record fetched, the bar maps record numbers directly.
    recordBar_->setRange(1, std::max(1, static_cast<int>(data_->LoadedCount())));
    recordBar_->setPageStep(VisibleRecords());
    recordBar_->setValue(data_->RecNo());
  } else {
    // Otherwise the count is unknown, and the bar only tells the first record from the others.
    recordBar_->setRange(0, kNoRecordNumbersMax);
    recordBar_->setPageStep(0);
    recordBar_->setValue(data_->RecNo() <= 1 ? 0 : kNoRecordNumbersMiddle);
  }
}

void TovDBGridBase::OnScroll(int action) {
  // Pending typed text is stored first; a refused value stops the scroll.
  if (!data_ || !data_->Active() || !StoreEditText()) return;
  setFocus();
  const int visible = VisibleRecords();
  // slot is the current record's place in the window, 0 at top_.
  const int slot = data_->RecNo() - 1 - static_cast<int>(top_);
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      // Steps to the record just above the window: top 5 and RecNo 8 give slot 2 and MoveBy(-3),
      // reaching RecNo 5, index 4.
      data_->MoveBy(-slot - 1);
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      // Steps to the record just below the window, at index top_ + visible.
      data_->MoveBy(visible - slot);
      break;
    case QAbstractSlider::SliderPageStepSub:
      data_->MoveBy(-visible);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      data_->MoveBy(visible);
      break;
    case QAbstractSlider::SliderToMinimum:
      data_->First();
      break;
    case QAbstractSlider::SliderToMaximum:
      data_->Last();
      break;
    case QAbstractSlider::SliderMove:
      if (data_->AllFetched()) {
        data_->SetRecNo(recordBar_->sliderPosition());
      } else if (recordBar_->sliderPosition() >= kNoRecordNumbersMax) {
        data_->Last();
      } else if (recordBar_->sliderPosition() <= 0) {
        data_->First();
      }
      break;
    default:
      break;
  }
}

QRect TovDBGridBase::SlotRect(int slot, int field) const {
  const int recordBand = titleExtent_, fieldBand = IndicatorExtent();
  // Slot -1 is the title band at the start; slot n starts after it, n record extents in.
  const int recordStart = slot < 0 ? 0 : recordBand + slot * RecordExtent();
  const int recordLength = slot < 0 ? recordBand : RecordExtent();
  // Field -1 is the indicator band.
  int fieldStart = 0, fieldLength = fieldBand;
  if (field >= 0) {
    // Fields scrolled off before firstField_ have no rect. Later ones start after the indicator
    // band and the extents of the shown fields before them.
    if (field < firstField_) return QRect();
    fieldStart = fieldBand;
    for (int i = firstField_; i < field; ++i) fieldStart += FieldExtent(i);
    fieldLength = FieldExtent(field);
  }
  // The transposed grid swaps the axes.
  return transposed_ ? QRect(recordStart, fieldStart, recordLength, fieldLength)
                     : QRect(fieldStart, recordStart, fieldLength, recordLength);
}

TovDBGridBase::TCellHit TovDBGridBase::HitTest(QPoint point) const {
  TCellHit hit;
  const int recordCoord = transposed_ ? point.x() : point.y();
  const int fieldCoord = transposed_ ? point.y() : point.x();
  // A point in the title band leaves hit.record at its initial value.
  if (recordCoord >= titleExtent_) hit.record = (recordCoord - titleExtent_) / std::max(1, RecordExtent());
  int edge = IndicatorExtent();
  if (fieldCoord >= edge) {
    for (int i = firstField_; i < MappedFieldCount(); ++i) {
      edge += FieldExtent(i);
      if (fieldCoord < edge) {
        hit.field = i;
        break;
      }
    }
    // A point past the last field is returned without checking the record.
    if (hit.field < 0) return hit;
  }
  const size_t loaded = data_ && data_->Active() ? data_->LoadedCount() : 0;
  // inside holds for the title band and for slots of loaded records.
  hit.inside = hit.record < 0 || top_ + static_cast<size_t>(hit.record) < loaded;
  return hit;
}

int TovDBGridBase::SizingLine(QPoint point) const {
  if (!(options_ & dgColumnResize)) return -1;
  if (!transposed_) {
    // In the vertical grid, a sizing line lies only in the title band, within kSizingSlop pixels
    // of a field's right edge.
    if (point.y() >= titleExtent_) return -1;
    int edge = IndicatorExtent();
    for (int i = firstField_; i < MappedFieldCount(); ++i) {
      edge += FieldExtent(i);
      if (std::abs(point.x() - edge) <= kSizingSlop) return i;
    }
    return -1;
  }
  // In the transposed grid it lies in the indicator band, in the last kSizingSlop pixels of a
  // record slot, and the slot number is returned.
  if (point.y() >= IndicatorExtent() || point.x() < titleExtent_) return -1;
  const int offset = (point.x() - titleExtent_) % RecordExtent();
  return offset >= RecordExtent() - kSizingSlop ? (point.x() - titleExtent_) / RecordExtent() : -1;
}

bool TovDBGridBase::MayModify() const {
  const TovField* f = CurrentField();
  const TGridItem* item = Item(currentField_);
  // Editable only with a mapped field, a writable set and grid, an editable non-blob field,
  // dgEditing set, and an item that is not read-only.
  return f && !readOnly_ && data_->CanModify() && !f->ReadOnly && !f->IsBlob() && (options_ & dgEditing) &&
         !(item && item->ReadOnly());
}

void TovDBGridBase::HideEditor() {
  // Focus returns to the grid before the editor hides, so it is not lost.
  if (editor_->hasFocus()) setFocus();
  editor_->hide();
}

void TovDBGridBase::ShowEditor() {
  // No editor opens during a layout section, or without an open non-empty set, a current field and
  // dgEditing.
  if (!data_ || !data_->Active() || data_->IsEmpty() || !CurrentField() || !(options_ & dgEditing) || layoutLock_ > 0)
    return;
  const QRect cell = SlotRect(data_->RecNo() - 1 - static_cast<int>(top_), currentField_);
  // A current cell scrolled out of the field window has an empty rect and gets no editor.
  if (cell.isEmpty()) return;
  // Marks the load so RecordChanged does not reload the editor while it is being filled.
  loadingEditor_ = true;
  const TovField* f = CurrentField();
  const TGridItem* item = Item(currentField_);
  // A string field with a size limits the typed length to it; other fields are unlimited.
  editor_->setMaxLength(f->IsString() && f->Size > 0 ? f->Size : std::numeric_limits<int>::max());
  // A cell that may not be modified still shows its editor, read-only.
  editor_->setReadOnly(!MayModify());
  editor_->setFont(item ? item->Font() : font());
  // The pick list (cbsAuto with items, not read-only) drops down from the
  // cell editor.
  const bool pick = item && item->ButtonStyle == TColumnButtonStyle::cbsAuto && !item->PickList().empty() &&
                    !item->ReadOnly();
  QStringList choices;
  if (pick)
    for (const std::string& choice : item->PickList()) choices.push_back(QString::fromStdString(choice));
  pickModel_->setStringList(choices);
  pickList_->setMaxVisibleItems(item ? static_cast<int>(item->DropDownRows) : 0);
  editor_->setCompleter(pick ? pickList_ : nullptr);
  // The ellipsis button sits at the editor's right end.
  const bool ellipsis = item && item->ButtonStyle == TColumnButtonStyle::cbsEllipsis;
  const QRect inner = cell.adjusted(1, 1, -1, -1);
  // A square as tall as the editor, at its right end in editor coordinates; the text margin keeps
  // typed text clear of it.
  editButton_->setGeometry(inner.width() - inner.height(), 0, inner.height(), inner.height());
  editButton_->setVisible(ellipsis);
  editor_->setTextMargins(0, 0, ellipsis ? inner.height() : 0, 0);
  editor_->setText(QString::fromStdString(EditText()));
  // All text is selected so typing replaces the value.
  editor_->selectAll();
  editor_->setGeometry(cell.adjusted(1, 1, -1, -1));
  editor_->show();
  loadingEditor_ = false;
}

void TovDBGridBase::UpdateEditor() {
  if (options_ & dgAlwaysShowEditor) {
    ShowEditor();
  } else if (editor_->isVisible()) {
    ShowEditor();
  }
}

bool TovDBGridBase::StoreEditText() {
  // Nothing to store counts as success.
  if (!data_ || !data_->Active() || !linkModified_) return true;
  // While the refusal box is open, any further store attempt fails, so a move started meanwhile
  // stops.
  if (refusing_) return false;
  const TovField* f = CurrentField();
  if (!f) {
    // Pending text with no current field is dropped.
    linkModified_ = false;
    return true;
  }
  const std::string text = editor_->text().toStdString();
  // The data set validates the text first; an error message means nothing is written.
  if (const std::optional<std::string> error = data_->FieldTextError(f->Index, text)) {
    RefuseEditText(*error);
    return false;
  }
  // Cleared before the write, so any notification the write raises sees nothing pending.
  linkModified_ = false;
  data_->SetFieldText(f->Index, text);
  return true;
}

// The typed text stays in the editor, whatever the message box let run
// meanwhile, and the editor has the focus again for the user to mend it
// or take it back with Esc.
void TovDBGridBase::RefuseEditText(const std::string& message) {
  const QString typed = editor_->text();
  const int cursor = editor_->cursorPosition();
  {
    // refusing_ is set only for the message box's lifetime and restored afterwards.
    const QScopedValueRollback<bool> refusing(refusing_, true);
    MsgBox(message, MB_OK | MB_ICONERROR);
  }
  if (editor_->text() != typed) {
    editor_->setText(typed);
    editor_->setCursorPosition(cursor);
  }
  // Still pending, so the next store tries again.
  linkModified_ = true;
  editor_->show();
  editor_->setFocus();
}

// At the last record only when every record is fetched.
bool TovDBGridBase::AtEnd() const { return data_->AllFetched() && data_->RecNo() == static_cast<int>(data_->LoadedCount()); }

bool TovDBGridBase::CanAppend() const { return data_->CanModify() && !readOnly_ && (options_ & dgEditing); }

void TovDBGridBase::ClearRecordSelection() {
  // Repaints only when something was selected.
  if (selected_.Clear()) update();
  selecting_ = false;
}

void TovDBGridBase::SelectCurrent(bool selected) {
  if (data_ && data_->Active() && !data_->IsEmpty() && selected_.SetSelected(data_->Bookmark(), selected)) update();
}

void TovDBGridBase::StepRecord(bool select, int direction) {
  const bool shift = modifiers_ & Qt::ShiftModifier;
  if ((options_ & dgMultiSelect) && data_->Active() && !data_->IsEmpty()) {
    if (select && shift) {
      if (!selecting_) {
        // The first Shift step sets the anchor and selects both the record left and the one
        // reached.
        anchor_ = std::make_unique<TBookmark>(data_->Bookmark());
        SelectCurrent(true);
        selecting_ = true;
        data_->MoveBy(direction);
        SelectCurrent(true);
        return;
      }
      // Stepping back toward the anchor unselects the record being left: moving forward (1) from a
      // record before the anchor, CompareBookmarks gives -1.
      if (data_->CompareBookmarks(data_->Bookmark(), *anchor_) == -direction) {
        SelectCurrent(false);
        data_->MoveBy(direction);
        return;
      }
      data_->MoveBy(direction);
      SelectCurrent(true);
      return;
    }
    // A step without Shift-select drops the selection.
    ClearRecordSelection();
  }
  data_->MoveBy(direction);
}

void TovDBGridBase::NextRecord(bool select) {
  const bool untouchedInsert = data_->State() == TDataSetState::dsInsert && !data_->Modified() && !linkModified_;
  // An untouched insert row does not move at the end; anywhere else it is cancelled.
  if (untouchedInsert) {
    if (AtEnd()) return;
    data_->Cancel();
  } else {
    StepRecord(select, 1);
  }
  const bool append = data_->Eof() && CanAppend();
  // At Eof with appending allowed, pending updates are applied first, and a new row is appended
  // only when ApplyUpdates(0) returns 0.
  if (data_->ApplyUpdates(0) == 0 && append) data_->Append();
}

void TovDBGridBase::PriorRecord(bool select) {
  const bool untouchedInsert = data_->State() == TDataSetState::dsInsert && !data_->Modified() && !linkModified_;
  // An untouched insert row at the end is cancelled instead of stepping.
  if (untouchedInsert && AtEnd()) {
    data_->Cancel();
  } else {
    StepRecord(select, -1);
  }
  // Pending updates are applied after each step back.
  data_->ApplyUpdates(0);
}

void TovDBGridBase::MoveToField(int field, int direction) {
  // A refused edit keeps the current field.
  if (!StoreEditText()) return;
  field = std::clamp(field, 0, std::max(0, MappedFieldCount() - 1));
  if (direction != 0) {
    while (field >= 0 && field < MappedFieldCount() && FieldExtent(field) <= 0) field += direction;
    if (field < 0 || field >= MappedFieldCount()) return;
  }
  if (field != currentField_) {
    if (!(options_ & dgAlwaysShowEditor)) HideEditor();
    currentField_ = field;
    if (currentField_ < firstField_) firstField_ = currentField_;
    // Bring the field into view along its axis.
    const int length = transposed_ ? height() : width() - recordBar_->width();
    // Advances firstField_ until the current field's far edge fits; the vertical grid leaves room
    // for the scroll bar.
    while (firstField_ < currentField_ && SlotRect(0, currentField_).isValid() &&
           (transposed_ ? SlotRect(0, currentField_).bottom() : SlotRect(0, currentField_).right()) > length)
      ++firstField_;
  }
  const Qt::KeyboardModifiers mods = modifiers_;
  const bool ctrl = mods & Qt::ControlModifier;
  // Shift keeps the start of the field range, so the range runs from it to the current field.
  if (!(mods & Qt::ShiftModifier)) fieldStart_ = currentField_;
  fieldEnd_ = currentField_;
  // Ctrl makes the highlight and copies cover whole records.
  WholeRecords() = ctrl;
  // The vertical grid deselects the current record with Ctrl held.
  SelectCurrent(transposed_ || !ctrl);
  UpdateEditor();
  update();
}
void TovDBGridBase::DrawIndicator(QPainter& painter, const QRect& rect, size_t record) const {
  const bool current = record + 1 == static_cast<size_t>(data_->RecNo());
  const bool selected = selected_.IsSelected(data_->BookmarkAt(record));
  // Records that are neither current nor selected get no image.
  if (!current && !selected) return;
  TIndicatorImage image = kImageMultiDot;
  // For the current record, edit or insert state wins, then current and selected together, then
  // plain current; a selected record alone gets the dot.
  if (current) {
    image = data_->State() == TDataSetState::dsEdit     ? kImageEdit
            : data_->State() == TDataSetState::dsInsert ? kImageInsert
            : selected                                  ? kImageMultiArrow
                                                        : kImageArrow;
  }
  const QPixmap& pixmap = indicators_[image];
  // Against the data side of the band, centred across it.
  const QPoint at = transposed_ ? QPoint(rect.center().x() - pixmap.width() / 2,
                                         rect.bottom() - pixmap.height() - kFrameOffset)
                                : QPoint(rect.right() - pixmap.width() - kFrameOffset,
                                         rect.center().y() - pixmap.height() / 2);
  painter.drawPixmap(at, pixmap);
}

void TovDBGridBase::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  // The corner where the title band and the indicator band meet.
  painter.fillRect(SlotRect(-1, -1), FixedColor());
  // Items changed while a layout waits may differ from the map until then.
  const int fieldCount = std::min(MappedFieldCount(), static_cast<int>(items_.size()));
  const bool open = data_ && data_->Active();
  // Titles run to items_.size(), while cells stop at the smaller fieldCount.
  for (int f = firstField_; f < static_cast<int>(items_.size()); ++f) {
    const QRect title = SlotRect(-1, f);
    // Scrolled-off titles have empty rects.
    if (title.isEmpty()) continue;
    const TColumnTitle& caption = items_[static_cast<size_t>(f)]->Title();
    painter.setBrush(caption.Color());
    painter.setFont(caption.Font());
    painter.setPen(palette().text().color());
    DrawCellText(painter, title, kCellOffset, caption.Alignment(), QString::fromStdString(caption.Caption()), kCellOffset,
                 TCellKind::Text);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(title.adjusted(0, 0, -1, -1));
  }
  if (!open) return;
  // Only loaded records inside the window are drawn.
  const size_t count = std::min(data_->LoadedCount(), top_ + static_cast<size_t>(VisibleRecords()));
  const bool focused = hasFocus() || editor_->hasFocus();
  // The selected field range may run either way.
  const int low = std::min(fieldStart_, fieldEnd_), high = std::max(fieldStart_, fieldEnd_);
  for (size_t r = top_; r < count; ++r) {
    const int slot = static_cast<int>(r - top_);
    const QRect indicator = SlotRect(slot, -1);
    if (!indicator.isEmpty()) {
      painter.fillRect(indicator, FixedColor());
      painter.setPen(palette().text().color());
      painter.drawRect(indicator.adjusted(0, 0, -1, -1));
      DrawIndicator(painter, indicator, r);
    }
    const bool current = r + 1 == static_cast<size_t>(data_->RecNo());
    const bool selected = (options_ & dgMultiSelect) && selected_.IsSelected(data_->BookmarkAt(r));
    for (int f = firstField_; f < fieldCount; ++f) {
      const QRect cell = SlotRect(slot, f);
      // Stops at the first cell past the widget's right or bottom edge.
      if (cell.left() > width() || cell.top() > height()) break;
      if (cell.isEmpty()) continue;
      TGridItem& item = *items_[static_cast<size_t>(f)];
      const int position = MappedField(f);
      // The current cell is highlighted only outside update sections,
      // unless whole rows are selected.
      const bool currentCell = current && ((options_ & dgRowSelect) || f == currentField_) &&
                               ((options_ & dgAlwaysShowSelection) || focused) &&
                               (updateLock_ == 0 || (options_ & dgRowSelect));
      // With WholeRecords, every field of a highlighted record is highlighted; otherwise only
      // those between fieldStart_ and fieldEnd_.
      const bool inRange = WholeRecords() || (f >= low && f <= high);
      const bool highlighted = (selected || currentCell) && inRange;
      painter.setBrush(highlighted ? palette().highlight().color() : item.Color());
      painter.setPen(highlighted   ? palette().highlightedText().color()
                     : isEnabled() ? palette().text().color()
                                   : palette().color(QPalette::Disabled, QPalette::Text));
      painter.setFont(item.Font());
      if (DefaultDrawing) {
        // An unmapped item draws as an empty cell.
        const QString text = position < 0 ? QString() : QString::fromStdString(data_->FieldTextAt(r, position));
        const bool number = position >= 0 && data_->Fields()[static_cast<size_t>(position)].IsNumber();
        DrawCellText(painter, cell, kCellOffset, item.Alignment(), text, kCellOffset,
                     number ? TCellKind::Number : TCellKind::Text);
      }
      if (OnDrawItemCell) {
        // The handler gets the painter after the default drawing, and its painter changes are
        // undone.
        painter.save();
        OnDrawItemCell({painter, cell, f, item, r, highlighted});
        painter.restore();
      }
      painter.setBrush(Qt::NoBrush);
      painter.setPen(palette().mid().color());
      painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
}

// ---- edit commands ----

void TovDBGridBase::CopyToClipboard() {
  if (!data_ || !data_->Active() || data_->IsEmpty()) return;
  dbgrid::Guarded([&] {
    std::string text;
    // With no selected records, the current field's text is copied.
    if (selected_.Count() == 0) {
      const TovField* f = CurrentField();
      if (!f) return;
      text = data_->FieldText(f->Index);
    } else {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      try {
        // Selected records become text, limited to the field range unless WholeRecords is set; the
        // wait cursor is restored even if this throws.
        text = SelectedRecordsText(*data_, selected_, map_.Entries(), {WholeRecords(), fieldStart_, fieldEnd_});
      } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
      }
      QApplication::restoreOverrideCursor();
    }
    QApplication::clipboard()->setText(QString::fromStdString(text));
  });
}

void TovDBGridBase::PasteFromClipboard() {
  if (!MayModify()) return;
  const std::string text = QApplication::clipboard()->text().toStdString();
  // Text that IsCellPaste accepts goes into the cell editor like typing; anything else is pasted
  // as records.
  if (IsCellPaste(text)) {
    ShowEditor();
    editor_->insert(QString::fromStdString(text));
    if (data_->State() == TDataSetState::dsBrowse) data_->Edit();
    linkModified_ = true;
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  dbgrid::Guarded([&] {
    // Records are pasted only after pending typed text is stored.
    if (StoreEditText()) PasteRecords(*data_, text);
  });
  QApplication::restoreOverrideCursor();
}

void TovDBGridBase::ClearSelection() {
  if (!MayModify()) return;
  if (selected_.Count() == 0) {
    // Without selected records, Delete acts on the editor's text.
    editor_->del();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  dbgrid::Guarded([&] { DeleteSelectedRecords(*data_, selected_); });
  QApplication::restoreOverrideCursor();
}

void TovDBGridBase::SelectAll() {
  const bool wholeText = editor_->selectedText().size() == editor_->text().size();
  // The first Select All selects the editor's text; once all of it is selected, the next one
  // selects all records.
  if (editor_->isVisible() && !wholeText) {
    editor_->selectAll();
    return;
  }
  SelectAllRecords();
}

void TovDBGridBase::SelectAllRecords() {
  if (!data_ || !data_->Active()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool read = false;
  dbgrid::Guarded([&] {
    const TovControlsOff off(*data_);
    // Esc during the read selects nothing: a selection of the records read
    // so far would pass for all of them to a copy or a delete that follows.
    read = data_->ReadToEnd();
    if (!read) return;
    data_->First();
    for (size_t i = 0; i < data_->LoadedCount(); ++i) selected_.SetSelected(data_->BookmarkAt(i), true);
  });
  QApplication::restoreOverrideCursor();
  if (read) {
    fieldStart_ = 0;
    // The field range covers every field.
    fieldEnd_ = MappedFieldCount();
  }
  update();
}

void TovDBGridBase::ReplaceSelection(const std::string& text) {
  if (!MayModify()) return;
  ShowEditor();
  // Inserted over the editor's selection and marked as an edit, like typing.
  editor_->insert(QString::fromStdString(text));
  if (data_->State() == TDataSetState::dsBrowse) data_->Edit();
  linkModified_ = true;
}

bool TovDBGridBase::HasSelection() const { return selected_.Count() > 0 || editor_->hasSelectedText(); }

std::string TovDBGridBase::SelectedText() const {
  // Like HasSelection: selected records win over the cell editor's text.
  if (selected_.Count() > 0) return {};
  return editor_->selectedText().toStdString();
}
