// ovdbgridv: TovDBGridV, the data grid with one record per row and one
// field per column.
#pragma once

#include <functional>
#include <memory>

#include "ui/ovdbgrid.h"

class TovDBGridV : public TovDBGridBase {
 public:
  explicit TovDBGridV(QWidget* parent = nullptr);
  int ColStart() const { return fieldStart_; }
  int ColEnd() const { return fieldEnd_; }
  void SetColStart(int value) { fieldStart_ = value; }
  void SetColEnd(int value) { fieldEnd_ = value; }
  TDBGridColumns& Columns() { return columns_; }
  // A column moved by the user (data indexes).
  std::function<void(int from, int to)>& OnColumnMoved{OnItemMoved};
  std::function<void(const TDrawCellInfo&)>& OnDrawColumnCell{OnDrawItemCell};
  // Width of a data column in pixels.
  int ColumnWidth(int dataIndex) const { return FieldExtent(dataIndex); }
  void SetColumnWidth(int dataIndex, int width) { SizeChanged(dataIndex, width); }

 protected:
  int FieldExtent(int dataIndex) const override;
  int RecordExtent() const override { return RowHeight(); }
  void SizeChanged(int dataIndex, int width) override;
  void LayoutFields() override;
  std::unique_ptr<TGridItem> MakeItem(bool stored) override;

 private:
  TDBGridColumns columns_{*this};
};
