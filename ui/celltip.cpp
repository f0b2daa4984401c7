/*
 * Shows in a tool tip a text that an item view's cell or a combo box's face cuts short, and widens
 * a combo box's drop-down list to its longest entry. ShowCutCellText is meant to be called from a
 * view's viewport event handling, and it reports whether it handled the event. ShowEntriesWhole
 * attaches a TEntriesWhole filter, owned by the combo, that watches both the combo and the frame
 * of its drop-down list. The width helpers share one measure: text advance plus the style's margin
 * on each side.
 */
#include "ui/celltip.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>

#include "platform/gui/screenplace.h"

namespace {

// The style's margin on each side of a cell's text, as item views draw it.
int TextMargin(const QAbstractItemView& view) {
  // The focus-frame horizontal margin plus one pixel; for a style margin of 2 this gives 3 pixels,
  // so a cell needs the text's advance plus 6.
  return view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
}

}  // namespace

int CellWidthFor(const QAbstractItemView& view, const QString& text) {
  return view.fontMetrics().horizontalAdvance(text) + 2 * TextMargin(view);
}

bool ShowCutCellText(const QAbstractItemView& view, QEvent& event) {
  if (event.type() != QEvent::ToolTip) return false;
  const auto& help = static_cast<const QHelpEvent&>(event);
  const QModelIndex index = view.indexAt(help.pos());
  // For an empty area, or a cell with a tip from the model, false leaves the event to default
  // handling.
  if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect cell = view.visualRect(index);
  int room = cell.width() - 2 * TextMargin(view);
  // An icon takes its own width and one more pair of margins from the room.
  if (index.data(Qt::DecorationRole).isValid()) room -= view.iconSize().width() + 2 * TextMargin(view);
  // When the text fits, any tip still showing from another cell is hidden; returning true keeps
  // the default handling from showing a tip of its own.
  if (text.isEmpty() || view.fontMetrics().horizontalAdvance(text) <= room) {
    QToolTip::hideText();
    event.ignore();
    return true;
  }
  // Passing the cell's rectangle makes the tip close as soon as the mouse leaves that cell.
  QToolTip::showText(help.globalPos(), text, view.viewport(), cell);
  return true;
}

int WholeEntriesWidth(const QAbstractItemView& list, int shownRows) {
  const int rows = list.model() ? list.model()->rowCount(list.rootIndex()) : 0;
  // The scroll bar's width is added only when more rows exist than are shown at once; for example,
  // 30 entries with 10 shown adds it, and a view without a model counts 0 rows.
  const int bar = rows > shownRows ? list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list) : 0;
  return list.sizeHintForColumn(0) + 2 * list.frameWidth() + bar;
}

namespace {

// Widens the combo box's drop-down list as it shows, and answers its
// face's tool-tip requests.
class TEntriesWhole : public QObject {
 public:
  // Parented to the combo, so the filter is deleted with it.
  explicit TEntriesWhole(QComboBox& combo) : QObject(&combo), combo_(combo) {
    combo.installEventFilter(this);
    // The list's frame exists from here on, also before its first drop.
    popup_ = combo.view()->parentWidget();
    if (popup_) popup_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The Show event is not consumed; it still passes on after widening.
    if (watched == popup_ && event->type() == QEvent::Show) Widen();
    if (watched == &combo_ && event->type() == QEvent::ToolTip) return ShowFaceText(static_cast<QHelpEvent&>(*event));
    return QObject::eventFilter(watched, event);
  }

 private:
  void Widen() {
    // Rows shown at once are capped by maxVisibleItems, which decides whether Widen reserves room
    // for a scroll bar.
    const int shown = std::min(combo_.count(), combo_.maxVisibleItems());
    // The list in its frame as placed, to tell the frame's own room.
    if (popup_->layout()) popup_->layout()->activate();
    const int around = popup_->width() - combo_.view()->width();
    const int wide = WholeEntriesWidth(*combo_.view(), shown) + around;
    // The list is only ever widened, never narrowed below the width Qt gave it.
    if (wide <= popup_->width()) return;
    popup_->resize(wide, popup_->height());
    platform::KeepOnScreen(*popup_);
  }

  // The face's whole text where the face cuts it; a tip of the combo's own
  // otherwise.
  bool ShowFaceText(const QHelpEvent& help) {
    // The option is filled as the combo draws itself, so that the style returns the edit field's
    // real rectangle.
    QStyleOptionComboBox option;
    option.initFrom(&combo_);
    option.editable = combo_.isEditable();
    option.frame = combo_.hasFrame();
    const QRect face =
        combo_.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo_);
    const QString text = combo_.currentText();
    int room = face.width();
    if (!combo_.itemIcon(combo_.currentIndex()).isNull()) room -= combo_.iconSize().width();
    if (text.isEmpty() || combo_.fontMetrics().horizontalAdvance(text) <= room) {
      // When the text fits and the combo has a tip of its own, false lets Qt show that tip.
      if (!combo_.toolTip().isEmpty()) return false;
      QToolTip::hideText();
      return true;
    }
    QToolTip::showText(help.globalPos(), text, &combo_, face);
    return true;
  }

  QComboBox& combo_;
  QWidget* popup_ = nullptr;
};

}  // namespace

void ShowEntriesWhole(QComboBox& combo) { new TEntriesWhole(combo); }

void ShowNamesWhole(QComboBox& combo) {
  // AdjustToContents makes the combo follow its longest entry each time the list is filled again.
  combo.setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo.setMinimumContentsLength(kNameComboChars);
}

void WidenColumnToRow(QTreeWidget& list, QTreeWidgetItem& row, int column) {
  const QModelIndex index = list.model()->index(list.indexOfTopLevelItem(&row), column);
  const int wanted = list.sizeHintForIndex(index).width();
  // Only widens; a column already wider than the row's text stays as it is.
  if (wanted > list.columnWidth(column)) list.setColumnWidth(column, wanted);
}
