/*
 * Cuts text into one token per call: a single delimiter character, a quoted run, or a word or
 * number running to the next delimiter or quote; StrCmpBegin compares two strings over the shorter
 * one's length.
 */
#include "app/core/ovtoken.h"

#include <algorithm>
#include <string_view>

namespace {

// The 33 delimiters: blank . : ; , + - < > / * % ^ = ( ) [ ] | & ~ @ # $ \ ` { } ! ? LF CR TAB
constexpr std::string_view kTokenDelimiters = " .:;,+-<>/*%^=()[]|&~@#$\\`{}!?\n\r\t";

bool IsTokenDelimiter(char c) { return kTokenDelimiters.find(c) != std::string_view::npos; }
bool IsQuote(char c) { return c == '"' || c == '\''; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Only blanks and TABs are skipped; CR and LF come back as delimiter tokens. The view advances
// past the token: "  a.b" gives "a" and leaves ".b".
int ExtractToken(std::string_view& text, std::string& token) {
  token.clear();
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  if (start == text.size()) {
    text = {};
    return tkNone;
  }
  const char c = text[start];
  size_t end = start + 1;
  int kind;
  if (IsTokenDelimiter(c)) {
    kind = tkDelimiter;
  } else if (IsQuote(c)) {
    kind = tkQuoted;
    // The closing quote is the next one not directly after a backslash.
    while (end < text.size() && !(text[end] == c && text[end - 1] != '\\')) ++end;
    // An unclosed quote takes the rest of the text.
    if (end < text.size()) ++end;
  } else {
    // The first character alone decides: "12ab" is one tkNumber.
    kind = IsDigit(c) ? tkNumber : tkWord;
    while (end < text.size() && !IsTokenDelimiter(text[end]) && !IsQuote(text[end])) ++end;
  }
  token = text.substr(start, end - start);
  text.remove_prefix(end);
  return kind;
}

bool StrCmpBegin(const std::string& a, const std::string& b) {
  // "SEL" matches "SELECT"; "" matches only "".
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  const size_t n = std::min(a.size(), b.size());
  return a.compare(0, n, b, 0, n) == 0;
}
