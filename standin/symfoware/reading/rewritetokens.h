// The rewrite's tokens: a statement cut as the rewrite matches it, whole
// literals, quoted names and comments, and the code between them in
// blank runs, word runs and single other characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/symfoware/reading/rewriter.h"

namespace symfoware::rewritetokens {

// Every rewrite matches whole tokens, so none reaches into a literal, a
// quoted name or a comment.
enum class TokenKind { Blank, Word, Other, Literal, QuotedName, Comment };

struct RewriteToken {
  TokenKind kind;
  std::string_view text;
};

// The first byte of a character past ASCII, which FoldName folds as the
// character it starts.
constexpr unsigned char kFirstNonAsciiByte = 0x80;

std::vector<RewriteToken> Tokenize(std::string_view sql);
// The same from the statement's tokens cut already (TokenPlaces): a gap
// between two is blanks and comments alone, cut as Tokenize cuts them.
std::vector<RewriteToken> Tokenize(std::string_view sql, const std::vector<TTokenPlace>& places);

bool IsWord(const RewriteToken& token, const char* word);
bool IsOther(const RewriteToken& token, char c);

// The value of a closed text literal, or nothing.
std::optional<std::string> LiteralText(const RewriteToken& token);

}  // namespace symfoware::rewritetokens
