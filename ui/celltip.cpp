#include "ui/celltip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace {

// The style's margin on each side of a cell's text, as item views draw it.
int TextMargin(const QAbstractItemView& view) {
  return view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
}

}  // namespace

bool ShowCutCellText(const QAbstractItemView& view, QEvent& event) {
  if (event.type() != QEvent::ToolTip) return false;
  const auto& help = static_cast<const QHelpEvent&>(event);
  const QModelIndex index = view.indexAt(help.pos());
  if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect cell = view.visualRect(index);
  int room = cell.width() - 2 * TextMargin(view);
  if (index.data(Qt::DecorationRole).isValid()) room -= view.iconSize().width() + 2 * TextMargin(view);
  if (text.isEmpty() || view.fontMetrics().horizontalAdvance(text) <= room) {
    QToolTip::hideText();
    event.ignore();
    return true;
  }
  QToolTip::showText(help.globalPos(), text, view.viewport(), cell);
  return true;
}
