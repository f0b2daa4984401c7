#include "ui/ovdbgridv.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstring>

#include "app/core/zarur.h"
#include "ui/ovdbgridshared.h"

namespace {
// The time half of a date-time column's width; the date half follows the
// program's date format.
const char kShortTimeFormat[] = "hh:mm";
constexpr int kDefaultDateTimeWidth = 18;
}  // namespace

TovDBGridV::TovDBGridV(QWidget* parent) : TovDBGridBase(false, parent) {}

int TovDBGridV::FieldExtent(int dataIndex) const {
  if (dataIndex < 0 || dataIndex >= columns_.Count()) return 0;
  return std::max(0, columns_[dataIndex].Width());
}

std::unique_ptr<TGridItem> TovDBGridV::MakeItem(bool stored) { return std::make_unique<TColumn>(*this, stored); }

// The title row is as high as the highest title font; a date-time field
// still at its default display width takes the width of the program's
// date and time formats.
void TovDBGridV::LayoutFields() {
  int titleHeight = QFontMetrics(TitleFont()).height();
  for (int i = 0; i < columns_.Count(); ++i)
    titleHeight = std::max(titleHeight, QFontMetrics(columns_[i].Title().Font()).height());
  titleExtent_ = (Options() & dgTitles) ? titleHeight + dbgrid::kTitlePadding : 0;
  for (int i = 0; i < columns_.Count(); ++i) {
    TovField* f = columns_[i].LiveField();
    if (f && f->DataType == TFieldType::ftDateTime && f->DisplayWidth == kDefaultDateTimeWidth &&
        !ShortDateFormat.empty())
      f->DisplayWidth = static_cast<int>(ShortDateFormat.size() + 1 + std::strlen(kShortTimeFormat));
  }
}

void TovDBGridV::SizeChanged(int dataIndex, int width) {
  if (dataIndex < 0 || dataIndex >= columns_.Count()) return;
  columns_[dataIndex].SetWidth(width);
}
