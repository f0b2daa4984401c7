/*
 * Applies every splice to a statement in one pass. Splices are sorted by position, and the text
 * between them is copied with its tokens shifted by how far the output has moved. Each splice's
 * text is cut into its own tokens at its new offset, and the statement's tokens inside a replaced
 * span are dropped. WithoutLead makes the single splice that removes what precedes the first
 * token.
 */
#include "standin/symfoware/reading/splices.h"

#include <algorithm>

namespace symfoware {

TSplicedText Spliced(const std::string& sql, const std::vector<Token>& tokens, std::vector<TSplice> splices) {
  if (splices.empty()) return {sql, tokens};
  // What goes in before a byte comes before what replaces it.
  std::stable_sort(splices.begin(), splices.end(), [](const TSplice& a, const TSplice& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
  });
  TSplicedText out;
  out.text.reserve(sql.size());
  out.tokens.reserve(tokens.size());
  size_t copied = 0;
  auto token = tokens.begin();
  // The statement's own tokens up to `until`, moved as far as its text has.
  const auto keep = [&](size_t until) {
    // The offset from source to output bytes: after replacing [4,6) with "ABCD", output holds 8
    // bytes where source had 6, so later tokens shift by 2.
    const size_t moved = out.text.size() - copied;
    out.text.append(sql, copied, until - copied);
    for (; token != tokens.end() && token->end <= until; ++token) {
      Token kept = *token;
      kept.begin += moved;
      kept.end += moved;
      out.tokens.push_back(std::move(kept));
    }
    copied = until;
  };
  for (const TSplice& splice : splices) {
    keep(splice.begin);
    const size_t at = out.text.size();
    for (Token made : Tokens(splice.text)) {
      made.begin += at;
      made.end += at;
      out.tokens.push_back(std::move(made));
    }
    out.text += splice.text;
    while (token != tokens.end() && token->begin < splice.end) ++token;
    copied = splice.end;
  }
  keep(sql.size());
  return out;
}

std::vector<TSplice> WithoutLead(const std::vector<Token>& tokens) {
  // With no tokens, or a first token at byte 0, there is nothing before it to drop.
  if (tokens.empty() || tokens.front().begin == 0) return {};
  return {{0, tokens.front().begin, {}}};
}

}  // namespace symfoware
