// ovcellnames: cells of a spreadsheet by name ("B3", "A1:C4"), the sheet's
// limits, and the error every workbook routine raises. Rows and columns
// count from 1, as the spreadsheet program's Cells(row, column) does.
#pragma once

#include <stdexcept>
#include <string>

inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

class EWorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Cells from (Top, Left) to (Bottom, Right), both included.
struct TCellRange {
  int Top = 1, Left = 1, Bottom = 1, Right = 1;
  friend bool operator==(const TCellRange&, const TCellRange&) = default;
};

// "A", "B" .. "Z", "AA" .. for column 1, 2 ..; and the reverse (0 when the
// text names no column).
std::string ColumnName(int column);
int ColumnIndex(const std::string& name);
// "B3" for row 3, column 2.
std::string CellName(int row, int column);
