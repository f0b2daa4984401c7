#include "standin/symfoware/values/doubletext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace symfoware {

namespace {

// The fraction digits tried before the general search.
constexpr int kMostDecimals = 8;
constexpr double kPowersOfTen[kMostDecimals + 1] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
// Below this, a number's digits times a power of ten land so near their
// integer that rounding finds it, and no other decimal of as many or one
// more fraction digits reads back as the same double: the digits found
// are the only shortest ones.
constexpr double kMostScaled = 0x1p46;
constexpr double kHalf = 0.5;
// An exponent is written after its "e" and sign, with two digits at least:
// "e+05".
constexpr size_t kExponentMarks = 2;
constexpr size_t kExponentDigits = 2;

size_t DigitCount(std::uint64_t n) {
  size_t count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

// `digits` times ten to the minus `decimals`, plain, when that form is no
// longer than the exponent form; null otherwise.
char* WritePlain(char* out, bool negative, std::uint64_t digits, int decimals) {
  const size_t written = DigitCount(digits);
  const auto places = static_cast<size_t>(decimals);
  // The significant digits, without an integer's trailing zeros.
  size_t significant = written;
  for (std::uint64_t rest = digits; places == 0 && rest % 10 == 0; rest /= 10) --significant;
  const size_t plain = places == 0 ? written : (written > places ? written + 1 : places + 2);
  const auto exponent = static_cast<long>(written) - 1 - decimals;
  const size_t exponentDigits = std::max(kExponentDigits, DigitCount(static_cast<std::uint64_t>(std::labs(exponent))));
  const size_t scientific = significant + (significant > 1 ? 1 : 0) + kExponentMarks + exponentDigits;
  if (scientific < plain) return nullptr;
  if (negative) *out++ = '-';
  char text[kDoubleTextBytes];
  const size_t length = static_cast<size_t>(std::to_chars(text, text + sizeof text, digits).ptr - text);
  if (places == 0) {
    std::memcpy(out, text, length);
    return out + length;
  }
  if (length > places) {
    std::memcpy(out, text, length - places);
    out += length - places;
    *out++ = '.';
    std::memcpy(out, text + length - places, places);
    return out + places;
  }
  *out++ = '0';
  *out++ = '.';
  std::memset(out, '0', places - length);
  out += places - length;
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

char* WriteDoubleText(char* out, double value) {
  const double magnitude = std::fabs(value);
  // The fewest fraction digits that read back as the number are its
  // shortest digits (an integer's trailing zeros aside).
  for (int decimals = 0; decimals <= kMostDecimals && magnitude > 0; ++decimals) {
    const double scaled = magnitude * kPowersOfTen[decimals];
    if (!(scaled < kMostScaled)) break;
    // Rounded by adding a half and cutting, exact below kMostScaled, without
    // the library's call; a tie never reads back, whichever way it goes.
    const double digits = static_cast<double>(static_cast<std::uint64_t>(scaled + kHalf));
    if (digits / kPowersOfTen[decimals] != magnitude) continue;
    if (char* end = WritePlain(out, value < 0, static_cast<std::uint64_t>(digits), decimals)) return end;
    break;
  }
  return std::to_chars(out, out + kDoubleTextBytes, value).ptr;
}

}  // namespace symfoware
