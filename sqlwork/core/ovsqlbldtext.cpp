#include "sqlwork/core/ovsqlbldtext.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "app/core/zarur.h"

namespace {

constexpr std::array<std::string_view, 7> kJoinKinds = {"LEFT", "RIGHT", "FULL", "OUTER", "INNER", "CROSS", "NATURAL"};
constexpr std::array<std::string_view, 5> kStatementWords = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE VIEW"};
constexpr char kLiteralQuote = '\'';
constexpr char kNameQuote = '"';

bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_' || c == '#' ||
         c == '$' || u >= 0x80;
}

// The position after the quoted text that starts at `at` (a doubled quote
// stays inside); the text's end when it is not closed.
size_t QuotedEnd(std::string_view text, size_t at) {
  const char quote = text[at];
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != quote) continue;
    if (i + 1 < text.size() && text[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return text.size();
}

struct TWord {
  std::string Upper;
  int Depth = 0;
};

// The words outside quotes, upper-cased, with their parenthesis depth.
std::vector<TWord> Words(std::string_view text) {
  std::vector<TWord> words;
  int depth = 0;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == kLiteralQuote || c == kNameQuote) {
      i = QuotedEnd(text, i);
    } else if (IsWordByte(c)) {
      const size_t start = i;
      while (i < text.size() && IsWordByte(text[i])) ++i;
      words.push_back({UpperCase(std::string(text.substr(start, i - start))), depth});
    } else {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      ++i;
    }
  }
  return words;
}

bool IsJoinKind(const std::string& word) {
  return std::find(kJoinKinds.begin(), kJoinKinds.end(), word) != kJoinKinds.end();
}

// The statement keyword the analyser takes (the first one anywhere) stands
// as a word of its own.
bool KeywordStandsAlone(const std::string& text) {
  const std::string upper = UpperCase(text);
  for (size_t i = 0; i < upper.size(); ++i) {
    for (const std::string_view word : kStatementWords) {
      if (upper.compare(i, word.size(), word) != 0) continue;
      const size_t end = i + word.size();
      return (i == 0 || !IsWordByte(upper[i - 1])) && (end == upper.size() || !IsWordByte(upper[end]));
    }
  }
  return true;
}

}  // namespace

bool BuilderCanShow(const std::string& text) {
  if (!KeywordStandsAlone(text)) return false;
  const std::vector<TWord> words = Words(text);
  bool view = false;
  int viewAs = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i].Upper;
    const std::string previous = i > 0 ? words[i - 1].Upper : std::string();
    if (word == "JOIN" && IsJoinKind(previous)) return false;
    if ((word == "DISTINCT" || word == "ALL") && previous == "SELECT") return false;
    if (word == "VIEW" && previous == "CREATE") view = true;
    // The first AS names the view; another one in its query drops a column.
    if (view && word == "AS" && words[i].Depth == 0 && ++viewAs > 1) return false;
  }
  return true;
}

std::string WithoutAs(const std::string& text) {
  constexpr std::string_view kAs = " AS";
  const std::string upper = UpperCase(text);
  if (upper.size() <= kAs.size() || !upper.ends_with(kAs)) return text;
  return TrimBlanks(text.substr(0, text.size() - kAs.size()));
}

std::string OneLine(const std::string& text) {
  std::string line = text;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == kLiteralQuote || line[i] == kNameQuote) {
      i = QuotedEnd(line, i);
      continue;
    }
    if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
    ++i;
  }
  return TrimBlanks(line);
}
