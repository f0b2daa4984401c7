// ovdbgridh: TovDBGridH, the transposed data grid: one record per column
// and one field per row.
#pragma once

#include <functional>
#include <memory>

#include "ui/ovdbgrid.h"

class TovDBGridH : public TovDBGridBase {
 public:
  static constexpr int kDefaultColWidth = 64;
  explicit TovDBGridH(QWidget* parent = nullptr);
  int RowStart() const { return fieldStart_; }
  int RowEnd() const { return fieldEnd_; }
  void SetRowStart(int value) { fieldStart_ = value; }
  void SetRowEnd(int value) { fieldEnd_ = value; }
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int width);
  // Width of the title column.
  int TitleWidth() const { return TitleExtent(); }
  TDBGridRows& Rows() { return rows_; }
  // A field row moved by the user (data indexes).
  std::function<void(int from, int to)>& OnRowMoved{OnItemMoved};
  std::function<void(const TDrawCellInfo&)>& OnDrawRowCell{OnDrawItemCell};

 protected:
  int FieldExtent(int dataIndex) const override;
  int RecordExtent() const override { return defaultColWidth_; }
  void SizeChanged(int dataIndex, int width) override;
  void LayoutFields() override;
  std::unique_ptr<TGridItem> MakeItem(bool stored) override;

 private:
  int defaultColWidth_ = kDefaultColWidth;
  TDBGridRows rows_{*this};
};
