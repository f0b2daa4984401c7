// heCells: the editor's text as cells. A narrow character takes one cell, a
// wide or full-width one a lead and a trail cell, just as a double-byte
// character takes a lead and a trail byte; zero-width characters ride in the
// cell before them and bytes that are not UTF-8 are narrow cells of their own.
// Only this unit reads UTF-8; positions leave the editor as byte offsets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textwidth.h"

enum class TCellType : uint8_t { Single, Lead, Trail };

// An invalid byte b is cell code kInvalidByteCode + b: never a character.
inline constexpr char32_t kInvalidByteCode = 0x110000;
// The codes below this are ASCII.
inline constexpr char32_t kAsciiEnd = 0x80;

// A block of codes, both ends included.
struct TCodeRange {
  char32_t First, Last;
  bool Holds(char32_t c) const { return c >= First && c <= Last; }
};

// Four bytes a cell: a text keeps one per column, so its size is the
// editor's memory.
struct TCell {
  char32_t Code : 24 = 0;  // the character (both cells of a wide one)
  TCellType Type : 8 = TCellType::Single;
};

class TCellString;

// A scanner's view of a text's cells: raw pointers, read without the
// string's checks. Valid while the text is neither changed nor moved.
class TCellView {
 public:
  TCellView() = default;
  explicit TCellView(const TCellString& text);
  int Length() const { return FLength; }
  // Cell i of 0..Length-1.
  TCell Cell(int i) const {
    return FCells != nullptr ? FCells[i] : TCell{static_cast<unsigned char>(FBytes[i]), TCellType::Single};
  }
  // 0 and a single cell outside the text, like the NUL after a row.
  TCell CellAt(int i) const { return Inside(i) ? Cell(i) : TCell{}; }
  char32_t CodeAt(int i) const { return Inside(i) ? Cell(i).Code : 0; }
  TCellType TypeAt(int i) const { return Inside(i) ? Cell(i).Type : TCellType::Single; }

 private:
  bool Inside(int i) const { return static_cast<unsigned>(i) < static_cast<unsigned>(FLength); }
  const char* FBytes = nullptr;
  const TCell* FCells = nullptr;  // null for a plain text
  int FLength = 0;
};

class TCellString {
 public:
  TCellString() = default;
  static TCellString FromUtf8(std::string_view text);
  // Takes `text` in place of this one's, reusing the storage held: a reader
  // of many rows keeps one string and allocates nothing per row.
  void Assign(std::string_view text);

  const std::string& Utf8() const { return FBytes; }
  int Length() const { return static_cast<int>(Plain() ? FBytes.size() : FCells.size()); }
  bool IsEmpty() const { return FBytes.empty(); }
  // Cells by 0-based index; CodeAt gives 0 outside the text, like the NUL
  // after a row.
  TCell Cell(int i) const {
    return Plain() ? TCell{static_cast<unsigned char>(FBytes[static_cast<size_t>(i)]), TCellType::Single}
                   : FCells[static_cast<size_t>(i)];
  }
  char32_t CodeAt(int i) const { return i < 0 || i >= Length() ? 0 : Cell(i).Code; }
  TCellType TypeAt(int i) const { return i < 0 || i >= Length() ? TCellType::Single : Cell(i).Type; }

  // Cell position (0..Length) to its UTF-8 byte offset; a trail cell maps to
  // the end of its character.
  size_t ByteOffset(int cell) const {
    if (Plain()) return static_cast<size_t>(std::clamp(cell, 0, Length()));
    return TableByteOffset(cell);
  }
  // Byte offset to the cell whose character holds that byte (Length at the end).
  int CellOf(size_t byteOffset) const;

  // `count` cells from `first`, clipped to the text; a cut never leaves half
  // of a wide character.
  TCellString Mid(int first, int count) const;
  TCellString& operator+=(const TCellString& other);
  friend TCellString operator+(TCellString a, const TCellString& b) { return a += b; }
  bool operator==(const TCellString& other) const { return FBytes == other.FBytes; }

 private:
  friend class TCellView;
  // An ASCII text: cell i is byte i, and no table is kept. Most rows of
  // SQL are, and the tables would be most of the editor's memory.
  bool Plain() const { return FCells.empty(); }
  // First UTF-8 byte of the character of cell i.
  uint32_t OffsetOf(int i) const { return Plain() ? static_cast<uint32_t>(i) : FOffsets[static_cast<size_t>(i)]; }
  // ByteOffset of a text with tables.
  size_t TableByteOffset(int cell) const;
  // Gives a plain text its tables.
  void MakeTables();

  std::string FBytes;
  std::vector<TCell> FCells;     // empty for a plain text
  std::vector<uint32_t> FOffsets;  // per cell, beside FCells
};

// Combining marks and other characters that take no column.
bool IsZeroWidthChar(char32_t code);
// The cells that TCellString makes of the UTF-8 `text`, counted until they
// reach `limit`.
int CellCount(std::string_view text, int limit);

inline TCellView::TCellView(const TCellString& text)
    : FBytes(text.FBytes.data()), FCells(text.Plain() ? nullptr : text.FCells.data()), FLength(text.Length()) {}
