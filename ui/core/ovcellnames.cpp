/*
 * Converts between column numbers and letter names and builds cell names.
 */
#include "ui/core/ovcellnames.h"

namespace {
constexpr int kLettersInAlphabet = 26;
}  // namespace

std::string ColumnName(int column) {
  std::string name;
  // Letters are in bijective base 26: for 28, 27 % 26 gives B, then n becomes 1, which gives A, so
  // the name is "AB".
  for (int n = column; n > 0; n = (n - 1) / kLettersInAlphabet) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % kLettersInAlphabet));
  }
  return name;
}

int ColumnIndex(const std::string& name) {
  int column = 0;
  for (char c : name) {
    // Any character other than a capital letter, or a value past kMaxSheetColumns, gives 0.
    if (c < 'A' || c > 'Z') return 0;
    column = column * kLettersInAlphabet + (c - 'A' + 1);
    if (column > kMaxSheetColumns) return 0;
  }
  return column;
}

std::string CellName(int row, int column) { return ColumnName(column) + std::to_string(row); }
