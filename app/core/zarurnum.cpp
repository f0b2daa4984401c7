/*
 * Writes doubles as plain decimal text, either shortest round-trip or rounded to a given number of
 * significant digits.
 */
#include "app/core/zarurnum.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

std::string PlainDecimalText(double value, int significantDigits) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
  // Fixed notation of a double: up to 309 integer digits, or 1074
  // fraction digits at the smallest.
  constexpr size_t kFixedRoom = 1100;
  if (significantDigits <= 0) {
    char buffer[kFixedRoom];
    // Fixed format without a precision gives the shortest text that reads back as the same double.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
  }
  // d.ddde±x: the digits rounded to their count, and where the point goes.
  char scientific[64];
  // For example, 0.000123456 with 3 digits prints "1.23e-04", so the mantissa is "123" and the
  // exponent is -4. That gives "0." plus three zeros plus "123", which is "0.000123".
  std::snprintf(scientific, sizeof scientific, "%.*e", significantDigits - 1, value);
  std::string mantissa(scientific, std::strchr(scientific, 'e'));
  const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
  std::string sign;
  if (mantissa.front() == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
  std::string text;
  if (exponent < 0) {
    text = "0.";
    text.append(static_cast<size_t>(-exponent - 1), '0');
    text.append(mantissa);
  } else {
    // For example, 12345 with 2 digits gives mantissa "12" and exponent 4. The whole part needs 5
    // digits, so it is padded to "12000".
    const size_t whole = static_cast<size_t>(exponent) + 1;
    if (mantissa.size() < whole) mantissa.append(whole - mantissa.size(), '0');
    text = mantissa.substr(0, whole);
    if (mantissa.size() > whole) text.append(".").append(mantissa, whole, std::string::npos);
  }
  if (text.find('.') != std::string::npos) {
    // Zeros are trimmed only after a decimal point, so the zeros of an integer part stay.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return sign.append(text);
}
