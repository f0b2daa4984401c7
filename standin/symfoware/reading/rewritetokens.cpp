/*
 * Cuts a statement into the rewrite's tokens and gives the matchers the rewrite's rules test
 * tokens with. The first Tokenize keeps each literal, quoted name or comment span whole, and cuts
 * code spans into blank runs, word runs and single characters. The second takes places a reading
 * already found and cuts the gaps between them into comments and blank runs. Each token's text
 * views into the statement, so the statement must outlive the tokens.
 */
#include "standin/symfoware/reading/rewritetokens.h"

#include <algorithm>
#include <cctype>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"

namespace symfoware::rewritetokens {
namespace {

using platform::SqlSpan;
using platform::SqlSpanKind;

// An ASCII byte by its ranges, which every locale gives it (a statement's
// every byte is asked); another as the locale says.
bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes below kFirstNonAsciiByte are blank only as space or tab through carriage return; a
  // higher byte goes to isspace as unsigned char, which keeps that call defined.
  return u < kFirstNonAsciiByte ? u == ' ' || (u >= '\t' && u <= '\r') : std::isspace(u) != 0;
}

TokenKind KindOfSpan(SqlSpanKind kind) {
  switch (kind) {
    case SqlSpanKind::Literal: return TokenKind::Literal;
    case SqlSpanKind::QuotedName: return TokenKind::QuotedName;
    case SqlSpanKind::Comment: return TokenKind::Comment;
    // Tokenize calls this only for non-code spans.
    case SqlSpanKind::Code: break;
  }
  return TokenKind::Other;
}

}  // namespace

std::vector<RewriteToken> Tokenize(std::string_view sql) {
  std::vector<RewriteToken> tokens;
  // Statements average a few bytes a token.
  constexpr size_t kBytesPerToken = 4;
  tokens.reserve(sql.size() / kBytesPerToken);
  for (const SqlSpan& span : platform::SplitSqlSpans(sql)) {
    const std::string_view text = sql.substr(span.begin, span.end - span.begin);
    if (span.kind != SqlSpanKind::Code) {
      tokens.push_back({KindOfSpan(span.kind), text});
      continue;
    }
    for (size_t i = 0; i < text.size();) {
      size_t end = i + 1;
      TokenKind kind = TokenKind::Other;
      // A byte that is neither blank nor a name character stays a one-byte Other token, so "<="
      // comes out as two tokens.
      if (IsBlank(text[i])) {
        kind = TokenKind::Blank;
        while (end < text.size() && IsBlank(text[end])) ++end;
      } else if (platform::IsSqlNameChar(text[i])) {
        kind = TokenKind::Word;
        while (end < text.size() && platform::IsSqlNameChar(text[end])) ++end;
      }
      tokens.push_back({kind, text.substr(i, end - i)});
      i = end;
    }
  }
  return tokens;
}

std::vector<RewriteToken> Tokenize(std::string_view sql, const std::vector<TTokenPlace>& places) {
  std::vector<RewriteToken> tokens;
  tokens.reserve(places.size() * 2 + 1);
  const auto gap = [&](size_t from, size_t to) {
    for (size_t k = from; k < to;) {
      size_t end = k + 1;
      TokenKind kind = TokenKind::Comment;
      if (sql.compare(k, 2, "--") == 0) {
        // A line comment stops before its newline, which the next pass takes as a blank; with no
        // newline, npos makes min give the gap's end.
        end = std::min(sql.find('\n', k), to);
      } else if (sql.compare(k, 2, "/*") == 0) {
        const size_t close = sql.find("*/", k + 2);
        // An unclosed block comment runs to the statement's end.
        end = close == std::string_view::npos ? sql.size() : close + 2;
      } else {
        kind = TokenKind::Blank;
        while (end < to && IsBlank(sql[end])) ++end;
      }
      tokens.push_back({kind, sql.substr(k, end - k)});
      k = end;
    }
  };
  size_t at = 0;
  for (const TTokenPlace& place : places) {
    gap(at, place.begin);
    TokenKind kind = TokenKind::Other;
    if (place.kind == Token::Quoted)
      kind = TokenKind::QuotedName;
    else if (place.kind == Token::Word)
      kind = sql[place.begin] == '\'' ? TokenKind::Literal : TokenKind::Word;
    tokens.push_back({kind, sql.substr(place.begin, place.end - place.begin)});
    at = place.end;
  }
  gap(at, sql.size());
  return tokens;
}

bool IsWord(const RewriteToken& token, const char* word) {
  // Asked of most words by every rule: most differ at their first letter.
  return token.kind == TokenKind::Word &&
         platform::SqlWordUpper(token.text[0]) == platform::SqlWordUpper(word[0]) &&
         platform::SameSqlWord(token.text, word);
}

std::optional<std::string> LiteralText(const RewriteToken& token) {
  if (token.kind != TokenKind::Literal || token.text.size() < 2 || token.text.back() != '\'') return std::nullopt;
  std::string value;
  // 'it''s' gives it's: at the first quote of a doubled pair, i skips the second, so one quote is
  // kept.
  for (size_t i = 1; i + 1 < token.text.size(); ++i) {
    value += token.text[i];
    if (token.text[i] == '\'') ++i;  // a doubled quote
  }
  return value;
}

// Only the first character is compared.
bool IsOther(const RewriteToken& token, char c) { return token.kind == TokenKind::Other && token.text[0] == c; }

}  // namespace symfoware::rewritetokens
