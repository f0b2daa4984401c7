/*
 * Draws a fixed-size grid of colour cells taken from the editor colour list, and marks one cell as
 * foreground and one as background. The setters store an index or an enabled flag and then
 * schedule a repaint. paintEvent fills every cell and labels the marked ones. mousePressEvent maps
 * a click to a cell, moves the foreground mark on a left click or the background mark on a right
 * click when that mark is enabled, and then reports the button through OnMouseDown. Cells are
 * numbered row by row, so the index is row * kColumns + column.
 */
#include "tools/colorgrid.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/gui/wingdi.h"
#include "tools/core/feoptioncore.h"

namespace {

// The marks are drawn in the colour that stands out on the cell.
constexpr int kLightLimit = 128;

}  // namespace

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) {
  // The extra pixel leaves room for the outline of the last column and the last row.
  setFixedSize(kColumns * kCellSize + 1, kRows * kCellSize + 1);
}

void TColorGrid::SetForegroundIndex(int index) {
  foreground_ = index;
  update();
}

void TColorGrid::SetBackgroundIndex(int index) {
  background_ = index;
  update();
}

void TColorGrid::SetForegroundEnabled(bool enabled) {
  foregroundEnabled_ = enabled;
  update();
}

void TColorGrid::SetBackgroundEnabled(bool enabled) {
  backgroundEnabled_ = enabled;
  update();
}

int TColorGrid::CellAt(QPoint point) const {
  const int column = point.x() / kCellSize;
  const int row = point.y() / kCellSize;
  // The negative checks are needed because integer division truncates toward zero. A point at x =
  // -5 gives column 0, so without them it would count as a hit in the first column.
  if (point.x() < 0 || point.y() < 0 || column >= kColumns || row >= kRows) return kNoCell;
  return row * kColumns + column;
}

QRect TColorGrid::CellRect(int index) const {
  // This is the inverse of CellAt. With 4 columns, index 7 gives column 3 and row 1.
  return {(index % kColumns) * kCellSize, (index / kColumns) * kCellSize, kCellSize, kCellSize};
}

void TColorGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const std::vector<TColor>& colors = EditorColorList();
  // The colour list is indexed without a bounds check, so it must hold at least kGridColorCount
  // colours.
  for (int i = 0; i < kGridColorCount; ++i) {
    const QColor color = platform::ColorToQColor(colors[static_cast<size_t>(i)]);
    const QRect cell = CellRect(i);
    // A disabled grid paints each cell in a lighter shade of its colour.
    painter.fillRect(cell, isEnabled() ? color : color.lighter());
    painter.setPen(Qt::gray);
    painter.drawRect(cell);
    QString mark;
    if (foregroundEnabled_ && i == foreground_) mark += "FG";
    // A cell that carries both marks shows FG above BG, on two lines.
    if (backgroundEnabled_ && i == background_) mark += mark.isEmpty() ? "BG" : "\nBG";
    if (mark.isEmpty()) continue;
    // A cell whose lightness is below kLightLimit gets white text; any other cell gets black text.
    painter.setPen(color.lightness() < kLightLimit ? Qt::white : Qt::black);
    QFont small = font();
    // A font one third of the cell's height lets two lines of marks fit inside the cell.
    small.setPixelSize(kCellSize / 3);
    painter.setFont(small);
    painter.drawText(cell, Qt::AlignCenter, mark);
  }
}

void TColorGrid::mousePressEvent(QMouseEvent* event) {
  const int cell = CellAt(event->position().toPoint());
  if (cell == kNoCell) return;
  if (event->button() == Qt::LeftButton && foregroundEnabled_) SetForegroundIndex(cell);
  if (event->button() == Qt::RightButton && backgroundEnabled_) SetBackgroundIndex(cell);
  // OnMouseDown fires for any press inside a cell, even when that button moved no mark. A press
  // outside every cell returned earlier, so it does not fire then.
  if (OnMouseDown) OnMouseDown(event->button());
}

#include "moc_colorgrid.cpp"
