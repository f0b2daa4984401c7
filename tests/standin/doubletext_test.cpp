// A double's text in a result row is std::to_chars's shortest text, also
// where the few-decimals path writes it: amounts, rates, integers with and
// without trailing zeros, values at the edges of the plain and exponent
// forms, and doubles of any bits. An integer's text is std::to_chars's too.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "standin/symfoware/values/doubletext.h"

namespace {

std::string Written(double value) {
  char text[symfoware::kDoubleTextBytes];
  return std::string(text, symfoware::WriteDoubleText(text, value));
}

std::string Shortest(double value) {
  char text[symfoware::kDoubleTextBytes];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

TEST(DoubleText, IsTheShortestTextOfEveryKindOfNumber) {
  const double cases[] = {0.0,       -0.0,      1.0,       -1.0,       0.5,        0.375,        123.45,     -99.99,
                          0.1,       0.2,       0.1 + 0.2,  1.0 / 3,    0.001,        0.0001,     0.00012,
                          1e-8,      1.5e-7,    10.0,       100000.0,   123000.0,     1234567.0,  1e15,
                          1e16,      9007199254740993.0,    0x1p46,     0x1p46 - 1,   0x1p46 + 1, 70368744177663.9,
                          7036874417766.39,     99999999.99999999,    1e22,         1e23,       5e-324,
                          std::numeric_limits<double>::max(),  std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (const double value : cases) EXPECT_EQ(Written(value), Shortest(value)) << Shortest(value);
}

TEST(DoubleText, MatchesTheShortestTextOverDecimalsAndRandomBits) {
  std::mt19937_64 random(20261216);
  constexpr int kDraws = 400000;
  constexpr int kMostDecimals = 12;
  constexpr int kMostDigits = 17;
  int mismatches = 0;
  for (int i = 0; i < kDraws && mismatches < 10; ++i) {
    // A decimal of some digits and fraction digits, either sign.
    const int digits = static_cast<int>(random() % kMostDigits) + 1;
    const auto mantissa = static_cast<double>(random() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
    const double decimal = mantissa / std::pow(10.0, static_cast<double>(random() % (kMostDecimals + 1))) *
                           (random() % 2 ? 1 : -1);
    // And a double of any bits.
    const std::uint64_t bits = random();
    double any = 0;
    std::memcpy(&any, &bits, sizeof any);
    for (const double value : {decimal, any, mantissa, mantissa * 1e3}) {
      if (Written(value) == Shortest(value)) continue;
      ++mismatches;
      ADD_FAILURE() << Written(value) << " written for " << Shortest(value);
    }
  }
}

TEST(IntegerText, IsTheDecimalTextOfEveryWidthAndSign) {
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kGreatest = std::numeric_limits<std::int64_t>::max();
  std::vector<std::int64_t> cases = {0, kLeast, kLeast + 1, kGreatest};
  // Each count of digits at its edges, either sign.
  for (std::int64_t power = 1; power <= kGreatest / 10; power *= 10)
    for (const std::int64_t value : {power - 1, power, power + 1, 10 * power - 1}) {
      cases.push_back(value);
      cases.push_back(-value);
    }
  for (const std::int64_t value : cases) {
    char room[symfoware::kIntegerTextBytes];
    char* const end = room + sizeof room;
    const std::string written(symfoware::WriteIntegerText(end, value), end);
    char expected[symfoware::kIntegerTextBytes];
    EXPECT_EQ(written, std::string(expected, std::to_chars(expected, expected + sizeof expected, value).ptr));
  }
}

}  // namespace
