/*
 * Lays out the transposed grid, where each field is a row of one fixed height and each record a
 * column sharing one width. A field row that is hidden or out of range takes no height, and
 * resizing any record column sets the shared width for all of them and rebuilds the layout.
 */
#include "ui/ovdbgridh.h"

#include <QFontMetrics>

#include <algorithm>

#include "ui/ovdbgridshared.h"

namespace {
constexpr int kMinTitleWidth = 64;
}  // namespace

TovDBGridH::TovDBGridH(QWidget* parent) : TovDBGridBase(true, parent) {}

int TovDBGridH::FieldExtent(int dataIndex) const {
  if (dataIndex < 0 || dataIndex >= rows_.Count() || !rows_[dataIndex].Visible()) return 0;
  return RowHeight();
}

std::unique_ptr<TGridItem> TovDBGridH::MakeItem(bool stored) { return std::make_unique<TRow>(*this, stored); }

// The title column is at least 64 pixels and as wide as the widest row title.
void TovDBGridH::LayoutFields() {
  titleExtent_ = 0;
  if (!(Options() & dgTitles)) return;
  titleExtent_ = kMinTitleWidth;
  for (int i = 0; i < rows_.Count(); ++i) {
    const TColumnTitle& title = rows_[i].Title();
    titleExtent_ = std::max(titleExtent_, QFontMetrics(title.Font()).horizontalAdvance(QString::fromStdString(title.Caption())) +
                                              dbgrid::kWidthPadding);
  }
}

void TovDBGridH::SetDefaultColWidth(int width) {
  // Widths below 1 are clamped, so 0 or -5 becomes 1; the layout is rebuilt at once.
  defaultColWidth_ = std::max(1, width);
  UpdateLayout();
}

// The index is ignored because every record column uses the same width.
void TovDBGridH::SizeChanged(int, int width) { SetDefaultColWidth(width); }
