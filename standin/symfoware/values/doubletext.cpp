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
constexpr std::uint64_t kRadix = 10;
constexpr std::uint64_t kRadixSquared = kRadix * kRadix;
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Below kMostScaled a number has at most this many digits; the plain form
// is written with copies of these fixed sizes, which stay inside the
// caller's kDoubleTextBytes and the digits' own room.
constexpr size_t kMostDigits = 14;
constexpr size_t kDigitsCopy = 16;
constexpr size_t kFractionCopy = 8;
static_assert(kMostScaled < 1e14 && kMostDigits <= kDigitsCopy && kMostDecimals <= kFractionCopy);
static_assert(1 + 2 + kFractionCopy + kDigitsCopy <= kDoubleTextBytes, "the plain form's copies fit the room");

size_t DigitCount(std::uint64_t n) {
  size_t count = 1;
  for (; n >= kRadix; n /= kRadix) ++count;
  return count;
}

// The decimal digits of `n`, written to end at `end`, two at a time; their
// start.
char* WriteDigits(char* end, std::uint64_t n) {
  for (; n >= kRadixSquared; n /= kRadixSquared) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (n % kRadixSquared), 2);
  }
  if (n >= kRadix) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * n, 2);
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

// `digits` (below kMostScaled) times ten to the minus `decimals`, plain,
// when that form is no longer than the exponent form; null otherwise.
char* WritePlain(char* out, bool negative, std::uint64_t digits, int decimals) {
  // The digits end at the middle of their room: the fixed copies below
  // read no further than its end.
  char room[kDigitsCopy + kDigitsCopy] = {};
  char* const end = room + kDigitsCopy;
  const char* const text = WriteDigits(end, digits);
  const auto written = static_cast<size_t>(end - text);
  const auto places = static_cast<size_t>(decimals);
  // The significant digits, without an integer's trailing zeros.
  size_t significant = written;
  for (const char* last = end - 1; places == 0 && significant > 1 && *last == '0'; --last) --significant;
  const size_t plain = places == 0 ? written : (written > places ? written + 1 : places + 2);
  const auto exponent = static_cast<long>(written) - 1 - decimals;
  const size_t exponentDigits = std::max(kExponentDigits, DigitCount(static_cast<std::uint64_t>(std::labs(exponent))));
  const size_t scientific = significant + (significant > 1 ? 1 : 0) + kExponentMarks + exponentDigits;
  if (scientific < plain) return nullptr;
  if (negative) *out++ = '-';
  if (places == 0) {
    std::memcpy(out, text, kDigitsCopy);
    return out + written;
  }
  if (written > places) {
    const size_t whole = written - places;
    std::memcpy(out, text, kDigitsCopy);
    out[whole] = '.';
    std::memcpy(out + whole + 1, text + whole, kFractionCopy);
    return out + written + 1;
  }
  *out++ = '0';
  *out++ = '.';
  std::memset(out, '0', kFractionCopy);
  std::memcpy(out + places - written, text, kDigitsCopy);
  return out + places;
}

}  // namespace

char* WriteIntegerText(char* end, std::int64_t value) {
  // The magnitude as unsigned, so the least integer has one too.
  const auto magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char* start = WriteDigits(end, magnitude);
  if (value < 0) *--start = '-';
  return start;
}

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
