/*
 * Builds a row's attribute text, with one character per display column that marks a lead, trail,
 * delimiter, plain single cell or tab fill. RowAttrText and TextWidth expand each tab with
 * TabFill, which also stops a tab at the wrap width when WrapByte is set. TEditorAttributeArray
 * walks an attribute text using a 1-based position and a count of the non-fill columns passed.
 * That count indexes back into the row's cells, so Current can return the character under the
 * position. Reset must come before any other call; it appends kAttrEnd, where Next stops.
 */
#include "editor/core/DAziverAttr.h"

#include <algorithm>

namespace {

// Cut of the attribute text: with soft wrap a few columns beyond the row
// suffice for the line-breaking rules.
constexpr int kAttrLimit = 10000;
constexpr int kWrapAttrExtra = 3;

// Half-width punctuation and katakana, U+FF61-FF9F, are the bytes 0xA1-0xDF.
constexpr char32_t kHalfWidthFirst = 0xFF61;
constexpr char32_t kHalfWidthLast = 0xFF9F;
constexpr int kHalfWidthFirstByte = 0xA1;
// A narrow character without a single-byte code.
constexpr int kNoByte = -1;

struct TByteRange {
  int First, Last;
};
// Inclusive byte ranges that DefaultDelimiters sets.
constexpr TByteRange kDefaultDelimiters[] = {{0, 47}, {58, 64}, {91, 94}, {96, 96}, {123, 128}, {160, 165}, {253, 255}};

// Maps a single-width cell to the byte it is tested under. ASCII codes are kept, half-width codes
// are shifted into their byte range, and invalid-byte cells give back their raw byte, so
// kInvalidByteCode + 0x80 gives 0x80.
int NarrowByte(const TCell& cell) {
  if (cell.Code < kAsciiEnd) return static_cast<int>(cell.Code);
  if (cell.Code >= kHalfWidthFirst && cell.Code <= kHalfWidthLast) {
    return kHalfWidthFirstByte + static_cast<int>(cell.Code - kHalfWidthFirst);
  }
  if (cell.Code >= kInvalidByteCode) return static_cast<int>(cell.Code - kInvalidByteCode);
  return kNoByte;
}

// Fill columns after a TAB that ends an attribute text of `length` columns.
int TabFill(int length, const TRowAttrSettings& settings) {
  // length includes the tab itself. Example: TabSpaceCount 8 and length 3 give 8 - 2 - 1 = 5 fill
  // columns; with WrapByte 6 the fill is cut to 6 - 2 - 1 = 3 so the tab ends at the wrap edge.
  int fill = settings.TabSpaceCount - ((length - 1) % settings.TabSpaceCount) - 1;
  if (settings.WrapByte > 0) fill = std::min(fill, settings.WrapByte - ((length - 1) % settings.WrapByte) - 1);
  return fill;
}

}  // namespace

const TDelimiters& DefaultDelimiters() {
  // Built once, on the first call.
  static const TDelimiters set = [] {
    TDelimiters s;
    for (const TByteRange& r : kDefaultDelimiters) {
      for (int b = r.First; b <= r.Last; ++b) s.set(static_cast<size_t>(b));
    }
    return s;
  }();
  return set;
}

bool IsDelimiter(const TDelimiters& delimiters, const TCell& cell) {
  // Double-width cells are never delimiters.
  if (cell.Type != TCellType::Single) return false;
  const int byte = NarrowByte(cell);
  return byte != kNoByte && delimiters.test(static_cast<size_t>(byte));
}

int AttrLimit(const TRowAttrSettings& settings) {
  return settings.WrapByte > 0 ? settings.WrapByte + kWrapAttrExtra : kAttrLimit;
}

std::string RowAttrText(const TCellString& row, const TRowAttrSettings& settings, int first) {
  const auto limit = static_cast<size_t>(AttrLimit(settings));
  std::string attr;
  int i = first;
  // The limit is checked before each cell, so a final tab's fill can carry the text past it.
  while (i < row.Length() && attr.size() < limit) {
    const TCell& cell = row.Cell(i);
    if (cell.Type != TCellType::Single) {
      attr += cell.Type == TCellType::Lead ? kAttrLead : kAttrTrail;
      ++i;
      continue;
    }
    attr += IsDelimiter(*settings.Delimiters, cell) ? kAttrDelimiter : kAttrSingle;
    if (cell.Code == '\t') attr.append(static_cast<size_t>(TabFill(static_cast<int>(attr.size()), settings)), kAttrTabFill);
    ++i;
  }
  return attr;
}

int TextWidth(const TCellString& row, const TRowAttrSettings& settings) {
  int width = 0;
  for (int i = 0; i < row.Length(); ++i) {
    ++width;
    // Unlike RowAttrText this has no length limit, and every cell counts one column, trail cells
    // included.
    if (row.Cell(i).Code == '\t' && row.Cell(i).Type == TCellType::Single) width += TabFill(width, settings);
  }
  return width;
}

void TEditorAttributeArray::Reset(const TCellString& text, const std::string& attr, int first) {
  FText = &text;
  FFirst = first;
  // The appended kAttrEnd is the sentinel that stops Next.
  FAttr = attr + kAttrEnd;
  FPosition = 0;
  FByteCount = 0;
  FAttrChar = kAttrSingle;
  // Leaves the array at position 1, on the first column.
  Next();
}

void TEditorAttributeArray::Next() {
  if (FAttrChar == kAttrEnd) return;
  ++FPosition;
  FAttrChar = FAttr[static_cast<size_t>(FPosition - 1)];
  // Fill columns are not counted, so FByteCount is the number of real cells up to the position.
  if (FAttrChar != kAttrTabFill) ++FByteCount;
}

void TEditorAttributeArray::Prev() {
  // Position 1 is the lowest it goes.
  if (FPosition < 2) return;
  const char left = FAttrChar;
  --FPosition;
  FAttrChar = FAttr[static_cast<size_t>(FPosition - 1)];
  // The count is adjusted by the column being left, not the one arrived at.
  if (left != kAttrTabFill) --FByteCount;
}

// Moves forward until column is reached or the end is hit, then back to no lower than position 1.
void TEditorAttributeArray::MoveTo(int column) {
  while (FAttrChar != kAttrEnd && FPosition < column) Next();
  while (FPosition > 1 && FPosition > column) Prev();
}

void TEditorAttributeArray::PrevChar() {
  Prev();
  // After stepping back, landing on a lead takes one more step back.
  if (FAttrChar == kAttrLead) Prev();
}

char32_t TEditorAttributeArray::Current() const {
  // Returns 0 at the end and before the first real cell.
  if (FAttrChar == kAttrEnd || FByteCount < 1) return 0;
  // Inside a tab's fill this still returns the tab, since fill columns do not raise the count.
  return FText->CodeAt(FFirst + FByteCount - 1);
}

char32_t TEditorAttributeArray::PeekNext() {
  const int position = FPosition;
  Next();
  const char32_t c = Current();
  // Goes back only if Next moved, because at the end Next does nothing.
  if (FPosition != position) Prev();
  return c;
}
