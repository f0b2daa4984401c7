/*
 * Checks SQL statement text and rewrites it for the builder, using a small scanner that skips
 * single-quoted literals and double-quoted names. Words splits the text outside quotes into
 * upper-cased words, each with its parenthesis depth and its byte span. BuilderCanShow and
 * WithInnerJoinsAsConditions make their decisions on those words. The rewrite copies spans of the
 * original text between word positions, so literals and names keep their case and spacing.
 * KeywordStandsAlone scans the raw text itself because it must notice a keyword inside quotes, and
 * OneLine and WithoutAs work on the text alone.
 */
#include "sqlwork/core/ovsqlbldtext.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "app/core/zarur.h"

namespace {

// A JOIN preceded by one of these words makes BuilderCanShow refuse the statement.
constexpr std::array<std::string_view, 7> kJoinKinds = {"LEFT", "RIGHT", "FULL", "OUTER", "INNER", "CROSS", "NATURAL"};
constexpr std::array<std::string_view, 5> kStatementWords = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE VIEW"};
// Depth-0 words that end a join's ON condition or the WHERE condition in
// WithInnerJoinsAsConditions.
constexpr std::array<std::string_view, 7> kClauseWords = {"JOIN", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "FOR"};
constexpr char kLiteralQuote = '\'';
constexpr char kNameQuote = '"';

// Bytes 0x80 and above count as word bytes, so a multibyte UTF-8 name stays one word, as do names
// holding '_', '#' or '$'.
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
    // A doubled quote is skipped as a pair. For example, on "'a''b' x" from 0, i stops at 2, sees
    // a quote at 3, jumps to 4, and returns 6 at the quote before the blank.
    if (i + 1 < text.size() && text[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  // An unclosed quote runs to the end of the text, so callers stop scanning there.
  return text.size();
}

struct TWord {
  std::string Upper;
  int Depth = 0;
  size_t Start = 0;
  size_t End = 0;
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
      // Start and End are byte offsets into the original text, End one past the last byte; the
      // rewrite slices the text with them.
      words.push_back({UpperCase(std::string(text.substr(start, i - start))), depth, start, i});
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
// as a word of its own, outside literals and quoted names.
bool KeywordStandsAlone(const std::string& text) {
  // Returns at the first keyword match, wherever it stands. The quote state is checked before the
  // current byte updates it, so a keyword directly after an opening quote counts as inside.
  const std::string upper = UpperCase(text);
  char quote = 0;
  for (size_t i = 0; i < upper.size(); ++i) {
    for (const std::string_view word : kStatementWords) {
      if (upper.compare(i, word.size(), word) != 0) continue;
      const size_t end = i + word.size();
      return quote == 0 && (i == 0 || !IsWordByte(upper[i - 1])) && (end == upper.size() || !IsWordByte(upper[end]));
    }
    // A doubled quote closes and opens again.
    if (quote == 0 && (upper[i] == kLiteralQuote || upper[i] == kNameQuote))
      quote = upper[i];
    else if (upper[i] == quote)
      quote = 0;
  }
  // A text with no statement keyword at all is not refused here.
  return true;
}

// Words that end a join's ON condition or a WHERE condition.
bool EndsCondition(const std::string& word) {
  return std::find(kClauseWords.begin(), kClauseWords.end(), word) != kClauseWords.end();
}

// A condition joined to others by AND keeps its own OR inside parentheses.
std::string AndOperand(std::string_view text, const std::vector<TWord>& words, size_t from, size_t to) {
  // OR is looked for among the unquoted words at any depth, so "a=1 OR b=2" becomes "(a=1 OR b=2)"
  // and an OR already in parentheses is wrapped once more.
  const std::string condition = TrimBlanks(std::string(text.substr(from, to - from)));
  const bool hasOr = std::any_of(words.begin(), words.end(),
                                 [&](const TWord& w) { return w.Start >= from && w.End <= to && w.Upper == "OR"; });
  return hasOr ? "(" + condition + ")" : condition;
}

}  // namespace

bool BuilderCanShow(const std::string& text) {
  if (!KeywordStandsAlone(text)) return false;
  const std::vector<TWord> words = Words(text);
  bool view = false;
  int viewAs = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i].Upper;
    // The previous word is the one before in text order, whatever its depth.
    const std::string previous = i > 0 ? words[i - 1].Upper : std::string();
    if (word == "JOIN" && (IsJoinKind(previous) || words[i].Depth != 0)) return false;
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
  // Only a trailing " AS" is cut ("a.X AS" gives "a.X"). A name such as "CLASS" has no blank
  // before AS and is kept, and a text that is just " AS" is returned as it is.
  if (upper.size() <= kAs.size() || !upper.ends_with(kAs)) return text;
  return TrimBlanks(text.substr(0, text.size() - kAs.size()));
}

std::string OneLine(const std::string& text) {
  std::string line = text;
  // Quoted text is jumped over whole, so line breaks inside a literal or a quoted name stay as
  // written.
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

std::optional<std::string> WithInnerJoinsAsConditions(const std::string& text) {
  const std::vector<TWord> words = Words(text);
  struct TJoin {
    size_t Join;         // the JOIN word
    size_t On;           // the ON word
    size_t ConditionEnd; // where its condition ends
  };
  std::vector<TJoin> joins;
  // where == words.size() means no depth-0 WHERE has been seen yet; only the first one is taken,
  // and it ends at the next depth-0 clause word or at the text's end.
  size_t where = words.size();
  size_t whereEnd = text.size();
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].Depth != 0) continue;
    if (words[i].Upper == "WHERE" && where == words.size()) {
      where = i;
      const auto end = std::find_if(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end(),
                                    [](const TWord& w) { return w.Depth == 0 && EndsCondition(w.Upper); });
      whereEnd = end == words.end() ? text.size() : end->Start;
    }
    if (words[i].Upper != "JOIN") continue;
    // A JOIN after the WHERE cannot be moved into the FROM list, so nothing is returned.
    if (where != words.size()) return std::nullopt;
    size_t on = i + 1;
    // The ON is searched for only up to the next depth-0 clause word. A JOIN that reaches another
    // JOIN, a WHERE or the end first has no ON, and nothing is returned.
    while (on < words.size() && !(words[on].Depth == 0 && (words[on].Upper == "ON" || EndsCondition(words[on].Upper))))
      ++on;
    if (on == words.size() || words[on].Upper != "ON") return std::nullopt;
    size_t end = on + 1;
    while (end < words.size() && !(words[end].Depth == 0 && EndsCondition(words[end].Upper))) ++end;
    joins.push_back({i, on, end == words.size() ? text.size() : words[end].Start});
  }
  if (joins.empty()) return text;
  // FROM a JOIN b ON c WHERE w  ->  FROM a , b WHERE c AND w
  std::string result;
  std::string conditions;
  size_t copied = 0;
  for (const TJoin& join : joins) {
    // For "SELECT * FROM a JOIN b ON a.k=b.k WHERE x=1", this copies "SELECT * FROM a " plus ",",
    // then " b " from between JOIN and ON. The conditions become "a.k=b.k", and copying resumes at
    // WHERE.
    result += text.substr(copied, words[join.Join].Start - copied) + ",";
    result += text.substr(words[join.Join].End, words[join.On].Start - words[join.Join].End);
    if (!conditions.empty()) conditions += " AND ";
    conditions += AndOperand(text, words, words[join.On].End, join.ConditionEnd);
    copied = join.ConditionEnd;
  }
  // Without a WHERE, one is inserted after the last join condition, followed by the rest of the
  // text (an ORDER BY, for instance).
  if (where == words.size()) {
    result += " WHERE " + conditions + " " + text.substr(copied);
  } else {
    // The example gives "SELECT * FROM a , b WHERE a.k=b.k AND x=1 ": the join conditions come
    // first, then the old WHERE condition as an AND operand.
    result += text.substr(copied, words[where].End - copied) + " " + conditions + " AND " +
              AndOperand(text, words, words[where].End, whereEnd) + " " + text.substr(whereEnd);
  }
  return result;
}
