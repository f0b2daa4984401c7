/*
 * List widget whose items each carry two check boxes, left (L) and right (R), plus an int data
 * value. All of it is stored as one TovCheckListBoxDataWrapper under the item's Qt::UserRole.
 * TCheckListDelegate reads that wrapper to draw both boxes at the item's leading edge and the text
 * after them. Every setter goes through Change, which rewrites the stored wrapper and repaints the
 * item only when something drawn changed; Toggle adds the click handlers. SaveState records a
 * snapshot that ItemModified compares against, and focus-in takes one when AutoSave is set.
 */
#include "ui/ovchklst.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/ovcheckdraw.h"

// Registers the wrapper type so it can be stored in and read from a QVariant.
Q_DECLARE_METATYPE(TovCheckListBoxDataWrapper)

namespace {

// Where an item keeps its flags.
constexpr int kWrapperRole = Qt::UserRole;
// The text whose height is the height of an item.
constexpr const char* kItemHeightText = "Wg";
// The flat look clips the glyph this far inside its square.
constexpr int kFlatClip = 2;

// A state value outside the listed cases falls through to the empty look.
TCheckLook LookOf(TCheckBoxState state) {
  switch (state) {
    case cbChecked:
      return TCheckLook::Ticked;
    case cbGrayed:
      return TCheckLook::Grayed;
    case cbUnchecked:
      break;
  }
  return TCheckLook::Empty;
}

TovCheckListBoxDataWrapper WrapperOf(const QListWidgetItem& item) {
  const QVariant v = item.data(kWrapperRole);
  // An item that was never given flags reads as a default-constructed wrapper.
  return v.isValid() ? v.value<TovCheckListBoxDataWrapper>() : TovCheckListBoxDataWrapper{};
}

class TCheckListDelegate : public QStyledItemDelegate {
 public:
  explicit TCheckListDelegate(TovCheckListBox& list) : QStyledItemDelegate(&list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A positive ItemHeight wins; otherwise the height is one line of the font, measured on text
    // with both an ascender and a descender.
    size.setHeight(list_.ItemHeight() > 0 ? list_.ItemHeight()
                                          : option.fontMetrics.boundingRect(kItemHeightText).height());
    // Room for the two check slots in front of the text.
    size.rwidth() += 2 * list_.SlotWidth();
    return size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TovCheckListBoxDataWrapper w = WrapperOf(*list_.item(index.row()));
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    const int slot = list_.SlotWidth();
    DrawBox(*painter, CheckSlotRect(TCheckClick::R, option.rect, slot, rightToLeft), w.StateR, !w.DisabledR);
    DrawBox(*painter, CheckSlotRect(TCheckClick::L, option.rect, slot, rightToLeft), w.StateL, !w.DisabledL);

    QStyleOptionViewItem text(option);
    // The text starts two slot widths in from the leading edge: from the left edge normally, from
    // the right edge in right-to-left layout.
    text.rect = option.rect.adjusted(rightToLeft ? 0 : 2 * slot, 0, rightToLeft ? -2 * slot : 0, 0);
    // The text is greyed when the left box is disabled or the whole list is; the right box's flag
    // does not affect it.
    if (w.DisabledL || !list_.isEnabled())
      text.palette.setColor(QPalette::Text, option.palette.color(QPalette::Disabled, QPalette::Text));
    QStyledItemDelegate::paint(painter, text, index);
  }

 private:
  void DrawBox(QPainter& painter, const QRect& slot, TCheckBoxState state, bool enabled) const {
    const QRect glyph = CheckGlyphRect(slot, CheckGlyphSize(list_));
    // A disabled list draws every box disabled, whatever the item's own flag says.
    enabled = enabled && list_.isEnabled();
    if (!list_.Flat()) {
      DrawCheckGlyph(painter, list_, glyph, LookOf(state), enabled);
      return;
    }
    painter.save();
    // Without the 3D border, then a plain square one pixel inside.
    painter.setClipRect(glyph.adjusted(kFlatClip, kFlatClip, -kFlatClip, -kFlatClip));
    DrawCheckGlyph(painter, list_, glyph, LookOf(state), enabled);
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(list_.palette().color(QPalette::Dark));
    // The -2 on the right and bottom is needed because a one-pixel outline of a QRect reaches one
    // pixel past its right and bottom edges, so the square ends up one pixel inside the glyph on
    // every side.
    painter.drawRect(glyph.adjusted(1, 1, -2, -2));
    painter.restore();
  }

  TovCheckListBox& list_;
};

}  // namespace

TovCheckListBox::TovCheckListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new TCheckListDelegate(*this));
  // Every item gets the same height from sizeHint, so the view may size them uniformly.
  setUniformItemSizes(true);
}

int TovCheckListBox::SlotWidth() const { return CheckSlotWidth(CheckGlyphSize(*this).width()); }

void TovCheckListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  // A new layout pass makes the new height take effect.
  doItemsLayout();
}

void TovCheckListBox::SetFlat(bool value) {
  flat_ = value;
  viewport()->update();
}

TovCheckListBoxDataWrapper TovCheckListBox::Wrapper(int index) const {
  const QListWidgetItem* it = item(index);
  // An index outside the list throws EListError rather than returning a default.
  if (index < 0 || !it) throw EListError(ListIndexErrorText(index));
  return WrapperOf(*it);
}

void TovCheckListBox::Change(int index, const std::function<void(TovCheckListBoxDataWrapper&)>& change) {
  // Wrapper throws for a bad index before anything changes, so item(index) below is non-null.
  const TovCheckListBoxDataWrapper before = Wrapper(index);
  TovCheckListBoxDataWrapper after = before;
  change(after);
  QListWidgetItem& it = *item(index);
  it.setData(kWrapperRole, QVariant::fromValue(after));
  // A change of Data alone stores the new value without a repaint.
  const bool look = after.StateL != before.StateL || after.StateR != before.StateR ||
                    after.DisabledL != before.DisabledL || after.DisabledR != before.DisabledR;
  if (look) viewport()->update(visualItemRect(&it));
}

void TovCheckListBox::SetItemData(int index, int32_t value) {
  Change(index, [value](TovCheckListBoxDataWrapper& w) { w.Data = value; });
}

void TovCheckListBox::SetStateL(int index, TCheckBoxState state) {
  Change(index, [state](TovCheckListBoxDataWrapper& w) { w.StateL = state; });
}

void TovCheckListBox::SetStateR(int index, TCheckBoxState state) {
  Change(index, [state](TovCheckListBoxDataWrapper& w) { w.StateR = state; });
}

void TovCheckListBox::SetItemEnabledL(int index, bool enabled) {
  Change(index, [enabled](TovCheckListBoxDataWrapper& w) { w.DisabledL = !enabled; });
}

void TovCheckListBox::SetItemEnabledR(int index, bool enabled) {
  Change(index, [enabled](TovCheckListBoxDataWrapper& w) { w.DisabledR = !enabled; });
}

void TovCheckListBox::Toggle(int index, std::vector<TCheckClick> (*toggle)(TovCheckListBoxDataWrapper&, bool)) {
  // Unlike the setters, an invalid index such as a currentRow() of -1 is ignored silently.
  if (index < 0 || index >= count()) return;
  std::vector<TCheckClick> clicks;
  // The toggle function edits the wrapper, given AllowGrayed, and returns the boxes whose click
  // handlers are to run.
  Change(index, [&](TovCheckListBoxDataWrapper& w) { clicks = toggle(w, AllowGrayed); });
  for (TCheckClick click : clicks) {
    // Handlers run after the new state is stored, one per returned click and in order.
    const auto& handler = click == TCheckClick::L ? OnClickCheckL : OnClickCheckR;
    if (handler) handler(*this);
  }
}

void TovCheckListBox::ToggleL(int index) { Toggle(index, ToggleCheckL); }

void TovCheckListBox::ToggleR(int index) { Toggle(index, ToggleCheckR); }

void TovCheckListBox::SaveState() {
  std::vector<uint32_t> values;
  // One value per item, in list order, taken through SnapshotValueOf.
  for (int i = 0; i < count(); ++i) values.push_back(SnapshotValueOf(Wrapper(i)));
  snapshot_.Save(std::move(values));
}

bool TovCheckListBox::ItemModified(int index) const {
  const bool inList = index >= 0 && index < count();
  // An index outside the list passes 0 as its current value.
  return snapshot_.ItemModified(index, count(), inList ? SnapshotValueOf(Wrapper(index)) : 0);
}

void TovCheckListBox::mousePressEvent(QMouseEvent* e) {
  // The base handler runs first, so the pressed item becomes current before its box toggles.
  QListWidget::mousePressEvent(e);
  QListWidgetItem* it = itemAt(e->position().toPoint());
  if (e->button() != Qt::LeftButton || !it) return;
  // The x position decides which slot, if any, was hit; a press on the text toggles nothing.
  const std::optional<TCheckClick> box = CheckSlotAt(e->position().toPoint().x(), visualItemRect(it), SlotWidth(),
                                                     layoutDirection() == Qt::RightToLeft);
  if (box == TCheckClick::L) ToggleL(row(it));
  if (box == TCheckClick::R) ToggleR(row(it));
}

void TovCheckListBox::keyPressEvent(QKeyEvent* e) {
  QListWidget::keyPressEvent(e);
  // Space toggles the left box of the current row after the base key handling.
  if (e->key() == Qt::Key_Space) ToggleL(currentRow());
}

void TovCheckListBox::focusInEvent(QFocusEvent* e) {
  QListWidget::focusInEvent(e);
  if (AutoSave) SaveState();
}

#include "moc_ovchklst.cpp"
