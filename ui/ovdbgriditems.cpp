/*
 * Keeps the per-column settings of the data grid. Each TGridItem names a field of the grid's data
 * set by name and by a cached index, and its TColumnTitle and cell settings fall back to that
 * field or to the grid when no own value is set. A default (non-stored) item writes caption,
 * alignment and read-only changes into the live field definition; a stored item keeps them in its
 * own optionals. Every setter ends by calling the grid's UpdateLayout, update or ItemChanged, so
 * the layout or drawing follows the change. TColumn adds a width that defaults to the field's
 * display width in digits of the cell font.
 */
#include "ui/ovdbgrid.h"

#include <QFontMetrics>

#include <algorithm>

#include "ui/ovdbgridshared.h"

// The columns of the vertical grid and the field rows of the transposed
// one, with their titles.

namespace {
constexpr int kWriteBackPadding = 3;
constexpr int kDefaultColumnWidth = 64;
}  // namespace

// ---- TColumnTitle ----

std::string TColumnTitle::Caption() const {
  // Own caption first, then the field's display label, then the bare field name when the data set
  // is closed or the field is not found.
  if (caption_) return *caption_;
  const TovField* f = item_.Field();
  return f ? f->DisplayLabel : item_.FieldName();
}

void TColumnTitle::SetCaption(const std::string& caption) {
  // A default column names its field.
  if (TovField* f = item_.Stored() ? nullptr : item_.LiveField()) {
    // The label then lives on the field and Caption reads it back from there; stored items and
    // items with no live field keep the text in caption_.
    f->DisplayLabel = caption;
  } else {
    caption_ = caption;
  }
  // The caption can widen the column (see TColumn::DefaultWidth), so this needs a layout pass, not
  // only a repaint.
  item_.Grid().UpdateLayout();
}

// An unset colour follows the grid's fixed colour, so a later change to the grid's colour still
// reaches this title.
QColor TColumnTitle::Color() const { return color_.value_or(item_.Grid().FixedColor()); }

void TColumnTitle::SetColor(const QColor& color) {
  color_ = color;
  item_.Grid().update();
}

QFont TColumnTitle::Font() const { return font_.value_or(item_.Grid().TitleFont()); }

void TColumnTitle::SetFont(const QFont& font) {
  font_ = font;
  item_.Grid().UpdateLayout();
}

void TColumnTitle::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  item_.Grid().update();
}

// With the optionals cleared, every getter falls back again; the grid is not told here, which is
// left to the caller.
void TColumnTitle::ResetToDefaults() {
  caption_.reset();
  color_.reset();
  font_.reset();
  alignment_.reset();
}

// ---- TGridItem ----

TGridItem::TGridItem(TovDBGridBase& grid, bool stored) : grid_(grid), stored_(stored), title_(*this) {}

// Linear search by address in the grid's item list; -1 when the item is not in it.
int TGridItem::Index() const {
  for (size_t i = 0; i < grid_.items_.size(); ++i)
    if (grid_.items_[i].get() == this) return static_cast<int>(i);
  return -1;
}

const TovField* TGridItem::Field() const {
  const TovClientDataSet* data = grid_.DataSet();
  if (!data || !data->Active()) return nullptr;
  // field_ caches the lookup by name: -1 means not yet resolved, so the next call with an open
  // data set looks the name up; the bounds test below covers an index that is no longer valid.
  if (field_ < 0 && !fieldName_.empty()) field_ = data->FieldIndex(fieldName_);
  return field_ >= 0 && field_ < data->FieldCount() ? &data->Fields()[static_cast<size_t>(field_)] : nullptr;
}

TovField* TGridItem::LiveField() const {
  // Field() has already checked field_ against FieldCount, so FieldDef only gets a valid index.
  return Field() ? &grid_.DataSet()->FieldDef(field_) : nullptr;
}

// position is a data-set field index; when it is negative, or there is no data set, the name stays
// and only the index is set.
void TGridItem::Bind(int position) {
  const TovClientDataSet* data = grid_.DataSet();
  const std::string name =
      position >= 0 && data ? data->Fields().at(static_cast<size_t>(position)).FieldName : fieldName_;
  // A default column bound to another field starts from its defaults.
  if (!stored_ && (position != field_ || name != fieldName_)) ResetToDefaults();
  field_ = position;
  fieldName_ = name;
}

void TGridItem::SetFieldName(const std::string& name) {
  fieldName_ = name;
  // Dropping the cached index makes the next Field() look the new name up.
  field_ = -1;
  grid_.UpdateLayout();
}

// Cell colour defaults to the grid palette's base colour.
QColor TGridItem::Color() const { return color_.value_or(grid_.palette().base().color()); }

void TGridItem::SetColor(const QColor& color) {
  color_ = color;
  Changed();
}

QFont TGridItem::Font() const { return font_.value_or(grid_.font()); }

void TGridItem::SetFont(const QFont& font) {
  font_ = font;
  Changed();
}

TAlignment TGridItem::Alignment() const {
  if (alignment_) return *alignment_;
  const TovField* f = Field();
  // Own alignment, then the field's, then left-justified when there is no field.
  return f ? f->Alignment : TAlignment::taLeftJustify;
}

// Shared by the settings that a default item stores on its field: the member pointer picks the
// TovField member, and own is the item's optional, used for stored items or when there is no live
// field.
template <class T>
void TGridItem::Assign(T TovField::*setting, std::optional<T>& own, T value) {
  if (TovField* f = stored_ ? nullptr : LiveField()) {
    f->*setting = value;
  } else {
    own = value;
  }
  Changed();
}

void TGridItem::SetAlignment(TAlignment alignment) { Assign(&TovField::Alignment, alignment_, alignment); }

// An own value, once set, wins even over a read-only grid; otherwise either the grid or the field
// makes the item read-only.
bool TGridItem::ReadOnly() const {
  if (readOnly_) return *readOnly_;
  const TovField* f = Field();
  return grid_.readOnly_ || (f && f->ReadOnly);
}

void TGridItem::SetReadOnly(bool readOnly) { Assign(&TovField::ReadOnly, readOnly_, readOnly); }

void TGridItem::SetPickList(std::vector<std::string> items) {
  pickList_ = std::move(items);
  Changed();
}

void TGridItem::SetVisible(bool visible) {
  visible_ = visible;
  grid_.UpdateLayout();
}

// Returns every setting a default item takes from field and grid, the button style included; the
// width is reset by TColumn's override.
void TGridItem::ResetToDefaults() {
  title_.ResetToDefaults();
  color_.reset();
  font_.reset();
  alignment_.reset();
  readOnly_.reset();
  pickList_.clear();
  ButtonStyle = TColumnButtonStyle::cbsAuto;
}

// Every cell setter ends here, so the grid can redraw or re-lay out this item.
void TGridItem::Changed() { grid_.ItemChanged(*this); }

// ---- TColumn ----

int TColumn::DefaultWidth() const {
  // Without a field (closed data set or unknown name) the column is 64 pixels wide.
  const TovField* f = Field();
  if (!f) return kDefaultColumnWidth;
  const QFontMetrics metrics(Font());
  // For example, DisplayWidth 10 with a '0' 7 pixels wide gives 10 * 7 + 4 = 74.
  int width = f->DisplayWidth * metrics.horizontalAdvance(QLatin1Char('0')) + dbgrid::kWidthPadding;
  // With titles shown, the column widens to fit its caption in the title font, plus the padding.
  if (Grid().Options() & dgTitles)
    width = std::max(width, QFontMetrics(Title().Font()).horizontalAdvance(QString::fromStdString(Title().Caption())) +
                                dbgrid::kWidthPadding);
  return width;
}

int TColumn::Width() const {
  // Hidden columns report -1; TovDBGridV::FieldExtent turns that into 0.
  if (!Visible()) return -1;
  return width_.value_or(DefaultWidth());
}

void TColumn::SetWidth(int width) {
  if (width < 0) return;
  const int before = DefaultWidth();
  // Only default columns, and only when the grid's UpdateFields is set, write the width back into
  // the field's DisplayWidth.
  if (TovField* f = Stored() || !Grid().UpdateFields ? nullptr : LiveField()) {
    const int average = std::max(1, QFontMetrics(Font()).averageCharWidth());
    // Pixels become characters rounded to the nearest: width 74 with an average of 7 gives (74 + 3
    // - 3) / 7 = 10; std::max keeps the divisor at least 1.
    f->DisplayWidth = (width + average / 2 - kWriteBackPadding) / average;
  }
  // The width becomes the column's own only when it differs from the default measured before the
  // write-back, or was already own, so a column sized to its default keeps following the field.
  if (width_ || width != before) width_ = width;
  Changed();
}

// Also forgets the own width, so Width() goes back to DefaultWidth().
void TColumn::ResetToDefaults() {
  TGridItem::ResetToDefaults();
  width_.reset();
}
