#include "admin/core/admincore.h"

namespace {

// "\xHH": the escape, the letter and two hexadecimal digits.
constexpr char kEscape = '\\';
constexpr size_t kEscapedLength = 4;
constexpr int kDecimalDigits = 10;
constexpr unsigned kNibbleBits = 4;

// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + kDecimalDigits;
  if (c >= 'a' && c <= 'f') return c - 'a' + kDecimalDigits;
  return -1;
}

}  // namespace

std::string ReportName(const std::string& field) {
  std::string name;
  name.reserve(field.size());
  for (size_t at = 0; at < field.size();) {
    if (field[at] == kEscape && at + kEscapedLength <= field.size() && field[at + 1] == 'x') {
      const int high = HexDigit(field[at + 2]);
      const int low = HexDigit(field[at + 3]);
      if (high >= 0 && low >= 0) {
        name += static_cast<char>((high << kNibbleBits) | low);
        at += kEscapedLength;
        continue;
      }
    }
    name += field[at++];
  }
  return name;
}
