/*
 * Finds the column names of a CREATE TABLE statement by cutting its text into tokens and walking
 * them with a small parser. TCreateScanner keeps an offset into the joined text and hands out one
 * word, quoted name, literal or one-byte mark per Next call, past blanks and both comment forms.
 * CreateTableColumns checks the statement's head, then counts parentheses so that only the first
 * token of each comma-separated entry at the outer level is taken as a column name.
 */
#include "objedit/core/createcolumns.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/core/zarur.h"

namespace {

// Quoted is a double-quoted name and Literal a single-quoted string; Mark is any other single
// byte, such as "(", "," or ".".
struct TCreateToken {
  enum Kind { Word, Quoted, Literal, Mark } kind;
  std::string text;  // a quoted name without its quotes, a doubled quote single
};

// The words that begin a constraint of the column list rather than a column.
constexpr std::array<std::string_view, 5> kCreateConstraintWords{"PRIMARY", "UNIQUE", "CHECK", "FOREIGN",
                                                                 "CONSTRAINT"};

bool IsCreateBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A byte of a bare word: ASCII letters, digits and "_", and every byte of a
// multi-byte character.
bool IsCreateWordByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '_';
}

// Cuts the text into tokens one at a time, past blanks and comments.
class TCreateScanner {
 public:
  explicit TCreateScanner(std::string text) : text_(std::move(text)) {}

  // The next token; none at the end, and at a quote or block comment left
  // open (the server reads no statement there).
  std::optional<TCreateToken> Next() {
    if (!SkipBlanksAndComments()) return std::nullopt;
    if (at_ == text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '"' || c == '\'') return QuotedToken(c);
    // A run of word bytes, digits included, is one Word, so the "12" of CHAR(12) is a Word too.
    if (IsCreateWordByte(c)) {
      const size_t start = at_;
      while (at_ < text_.size() && IsCreateWordByte(text_[at_])) ++at_;
      return TCreateToken{TCreateToken::Word, text_.substr(start, at_ - start)};
    }
    ++at_;
    return TCreateToken{TCreateToken::Mark, std::string(1, c)};
  }

 private:
  // False at a block comment without its end.
  bool SkipBlanksAndComments() {
    for (;;) {
      while (at_ < text_.size() && IsCreateBlank(text_[at_])) ++at_;
      const std::string_view rest = std::string_view(text_).substr(at_);
      // A "--" comment runs to the end of its line; the lines were joined with "\n", so it never
      // takes in the next line.
      if (rest.starts_with("--")) {
        const size_t end = text_.find('\n', at_);
        at_ = end == std::string::npos ? text_.size() : end + 1;
      } else if (rest.starts_with("/*")) {
        const size_t end = text_.find("*/", at_ + 2);
        if (end == std::string::npos) return false;
        at_ = end + 2;
      } else {
        return true;
      }
    }
  }
  std::optional<TCreateToken> QuotedToken(char quote) {
    std::string text;
    for (size_t i = at_ + 1; i < text_.size(); ++i) {
      if (text_[i] != quote) {
        text += text_[i];
      } else if (i + 1 < text_.size() && text_[i + 1] == quote) {
        text += quote;
        ++i;
      } else {
        at_ = i + 1;
        return TCreateToken{quote == '"' ? TCreateToken::Quoted : TCreateToken::Literal, std::move(text)};
      }
    }
    // With no closing quote there is no token, and so the whole parse gives none.
    return std::nullopt;
  }

  std::string text_;
  // The offset of the next unread byte; it only moves forward.
  size_t at_ = 0;
};

bool IsCreateWord(const std::optional<TCreateToken>& token, std::string_view word) {
  return token && token->kind == TCreateToken::Word && UpperCase(token->text) == word;
}
bool IsCreateMark(const std::optional<TCreateToken>& token, char mark) {
  return token && token->kind == TCreateToken::Mark && token->text.size() == 1 && token->text[0] == mark;
}
bool IsCreateName(const std::optional<TCreateToken>& token) {
  return token && (token->kind == TCreateToken::Word || token->kind == TCreateToken::Quoted);
}

}  // namespace

std::optional<std::vector<std::string>> CreateTableColumns(const std::vector<std::string>& lines) {
  std::string text;
  // Each line ends in "\n" so that a "--" comment stops at its own line.
  for (const std::string& line : lines) text += line + "\n";
  TCreateScanner scanner(std::move(text));
  if (!IsCreateWord(scanner.Next(), "CREATE")) return std::nullopt;
  std::optional<TCreateToken> token = scanner.Next();
  if (IsCreateWord(token, "GLOBAL")) {
    if (!IsCreateWord(scanner.Next(), "TEMPORARY")) return std::nullopt;
    token = scanner.Next();
  }
  if (!IsCreateWord(token, "TABLE") || !IsCreateName(scanner.Next())) return std::nullopt;
  token = scanner.Next();
  // A "." after the first name makes that name the schema, and the table's name must follow.
  if (IsCreateMark(token, '.')) {
    if (!IsCreateName(scanner.Next())) return std::nullopt;
    token = scanner.Next();
  }
  if (!IsCreateMark(token, '(')) return std::nullopt;
  std::vector<std::string> columns;
  // depth counts open parentheses, 1 inside the column list; the loop ends at the ")" that brings
  // it to 0, and whatever follows is never read.
  int depth = 1;
  bool entryStart = true;
  while (depth > 0) {
    token = scanner.Next();
    // Text that ends, or a quote or comment left open, before the list closes gives none.
    if (!token) return std::nullopt;
    if (entryStart && depth == 1) {
      entryStart = false;
      // An entry that starts with a literal or a mark, as in "()" or "(A INT,)", gives none.
      if (!IsCreateName(token)) return std::nullopt;
      // A quoted name is kept as written and never checked against the constraint words.
      if (token->kind == TCreateToken::Quoted) {
        columns.push_back(token->text);
        continue;
      }
      const std::string word = UpperCase(token->text);
      // Example: (a INT, "b" CHAR(3), PRIMARY KEY(a)) gives {"A", "b"}: PRIMARY is skipped, and
      // KEY(a) only moves depth to 2 and back.
      if (std::ranges::find(kCreateConstraintWords, word) == kCreateConstraintWords.end()) columns.push_back(word);
      continue;
    }
    if (IsCreateMark(token, '(')) ++depth;
    if (IsCreateMark(token, ')')) --depth;
    if (IsCreateMark(token, ',') && depth == 1) entryStart = true;
  }
  // A list of constraints only gives none.
  if (columns.empty()) return std::nullopt;
  return columns;
}
