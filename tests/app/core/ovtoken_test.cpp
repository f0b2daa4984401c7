/*
 * Tests ExtractToken, which cuts the first token off a string_view and returns its kind, and
 * StrCmpBegin. Most tests call ExtractToken in a loop until it returns tkNone. They check the kind
 * and text of each token and what remains of the input. The cases cover blanks, delimiters,
 * numbers, quoted text, multibyte words and a one-megabyte input that must be cut within a time
 * bound.
 */
#include "app/core/ovtoken.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/common/cpu_clock.h"

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Collects every token in order. After the final call, both the text and the token must be empty,
// so the call that returns tkNone also clears the token.
Tokens AllTokens(std::string_view text) {
  Tokens out;
  std::string token;
  for (int kind; (kind = ExtractToken(text, token)) != tkNone;) out.emplace_back(kind, token);
  EXPECT_EQ(text, "");
  EXPECT_EQ(token, "");
  return out;
}

TEST(ExtractToken, CutsTextIntoKindsOfTokens) {
  // A token that starts with a digit runs on through letters, so "12AB" is one number. An
  // unterminated quote runs to the end of the text. A quote of the other kind inside a quoted
  // token does not end it.
  const std::pair<const char*, Tokens> cases[] = {
      {"  SELECT *", {{tkWord, "SELECT"}, {tkDelimiter, "*"}}},
      {"a\r\nb", {{tkWord, "a"}, {tkDelimiter, "\r"}, {tkDelimiter, "\n"}, {tkWord, "b"}}},
      {"1.5", {{tkNumber, "1"}, {tkDelimiter, "."}, {tkNumber, "5"}}},
      {"12AB+X2", {{tkNumber, "12AB"}, {tkDelimiter, "+"}, {tkWord, "X2"}}},
      {"'it\\'s' x", {{tkQuoted, "'it\\'s'"}, {tkWord, "x"}}},
      {"\"unterminated text", {{tkQuoted, "\"unterminated text"}}},
      {"'a\"b'", {{tkQuoted, "'a\"b'"}}},
      {"''", {{tkQuoted, "''"}}},
      {"表名.列", {{tkWord, "表名"}, {tkDelimiter, "."}, {tkWord, "列"}}},
      {"T1\"X\"", {{tkWord, "T1"}, {tkQuoted, "\"X\""}}},
      {"A<>B", {{tkWord, "A"}, {tkDelimiter, "<"}, {tkDelimiter, ">"}, {tkWord, "B"}}},
      {"\t \t", {}},
      {"", {}},
  };
  for (const auto& [text, tokens] : cases) EXPECT_EQ(AllTokens(text), tokens) << text;
}

TEST(ExtractToken, EveryDelimiterIsATokenOfItsOwn) {
  const std::string delimiters = ".:;,+-<>/*%^=()[]|&~@#$\\`{}!?\n\r";
  for (char c : delimiters) {
    const std::string source = std::string(1, c) + "W";
    std::string_view text = source;
    std::string token;
    EXPECT_EQ(ExtractToken(text, token), tkDelimiter) << c;
    EXPECT_EQ(token, std::string(1, c));
    EXPECT_EQ(text, "W");
  }
}

TEST(ExtractToken, RemovesOnlyTheFirstTokenAndTheBlanksBeforeIt) {
  std::string_view text = " \tSELECT  *";
  // Starting with "old" checks that the token is overwritten, not appended to.
  std::string token = "old";
  EXPECT_EQ(ExtractToken(text, token), tkWord);
  EXPECT_EQ(token, "SELECT");
  EXPECT_EQ(text, "  *");
  std::string_view quoted = "'a\\'b' c";
  EXPECT_EQ(ExtractToken(quoted, token), tkQuoted);
  EXPECT_EQ(quoted, " c");
}

// A text cut token by token costs its length once: 1 MB took seconds when
// every token moved the rest of the text. The bound leaves a wide margin
// for a loaded machine; bench/token_bench gives the figure.
TEST(ExtractToken, CutsAMegabyteOfTextInLinearTime) {
  constexpr size_t kBytes = 1u << 20;
  constexpr auto kBound = std::chrono::seconds(1);
  const std::string_view unit = "SELECT A1, 'x' FROM T WHERE B = 12;\n";
  // The unit's tokens are SELECT, A1, ",", 'x', FROM, T, WHERE, B, =, 12, ";" and "\n". Its spaces
  // are skipped.
  constexpr size_t kUnitTokens = 12;
  std::string source;
  while (source.size() + unit.size() <= kBytes) source += unit;
  std::string_view text = source;
  std::string token;
  size_t count = 0;
  const auto start = TProcessCpuClock::now();
  while (ExtractToken(text, token) != tkNone) ++count;
  EXPECT_LT(TProcessCpuClock::now() - start, kBound);
  // The source holds whole units only. Each unit is 36 bytes, so 1048576 bytes hold 29127 units,
  // which gives 349524 tokens.
  EXPECT_EQ(count, source.size() / unit.size() * kUnitTokens);
}

TEST(StrCmpBegin, ComparesOverTheShorterLength) {
  // StrCmpBegin is case-sensitive. An empty string matches only another empty string.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"SEL", "SELECT", true}, {"SELECT", "SEL", true}, {"SELECT", "SELECT", true}, {"SELX", "SELECT", false},
      {"sel", "SELECT", false}, {"", "", true}, {"", "A", false}, {"A", "", false},
  };
  for (const auto& [a, b, result] : cases) EXPECT_EQ(StrCmpBegin(a, b), result) << a << "|" << b;
}

}  // namespace
