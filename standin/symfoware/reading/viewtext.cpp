#include "standin/symfoware/reading/viewtext.h"

#include <utility>

#include "standin/symfoware/reading/altertable.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"

namespace symfoware {

std::optional<size_t> ViewAsToken(const std::vector<Token>& tokens) {
  int depth = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Token::Punct) depth += t.text == "(" ? 1 : t.text == ")" ? -1 : 0;
    if (depth == 0 && IsWordToken(t, {"AS"})) return i;
  }
  return std::nullopt;
}

namespace {

// The query's tokens of a CREATE VIEW, [first, second): from past its AS to
// its last word; nothing when it has no AS.
std::optional<std::pair<size_t, size_t>> QueryTokens(const std::vector<Token>& tokens) {
  const std::optional<size_t> as = ViewAsToken(tokens);
  size_t last = tokens.size();
  while (last > 0 && tokens[last - 1].kind == Token::Punct && tokens[last - 1].text == ";") --last;
  if (!as || *as + 1 >= last) return std::nullopt;
  return std::pair{*as + 1, last};
}

// The part of `text` from byte `begin` to `end`, whose tokens are `tokens`
// [first, last), as the server reads it (AsServerReads).
std::string AsServerReadsPart(const std::string& text, size_t begin, size_t end, const std::vector<Token>& tokens,
                              size_t first, size_t last) {
  // A literal is a word with its quotes kept in it.
  std::string read;
  size_t copied = begin;
  for (size_t i = first; i < last; ++i) {
    const Token& t = tokens[i];
    if (t.kind != Token::Word || t.text.find('\'') != std::string::npos) continue;
    read += text.substr(copied, t.begin - copied) + FoldName(t.text);
    copied = t.end;
  }
  return read + text.substr(copied, end - copied);
}

}  // namespace

std::string ViewQuery(const std::string& createText, const std::vector<Token>& tokens) {
  const std::optional<std::pair<size_t, size_t>> query = QueryTokens(tokens);
  if (!query) return createText;
  const size_t begin = tokens[query->first].begin;
  return createText.substr(begin, tokens[query->second - 1].end - begin);
}

std::optional<TPlainView> PlainView(const std::string& sql, const std::vector<Token>& tokens) {
  std::optional<ViewClauses> clauses = TakeViewClauses(tokens);
  if (!clauses) return std::nullopt;
  std::vector<TSplice> splices = WithoutLead(tokens);
  splices.insert(splices.end(), clauses->comments.splices.begin(), clauses->comments.splices.end());
  TSplicedText plain = Spliced(sql, tokens, std::move(splices));
  return TPlainView{std::move(plain.text), std::move(plain.tokens), std::move(*clauses)};
}

std::string AsServerReads(const std::string& written) {
  const std::vector<Token> tokens = Tokens(written);
  return AsServerReadsPart(written, 0, written.size(), tokens, 0, tokens.size());
}

std::string WrittenViewQuery(const TPlainView& view) {
  const std::vector<Token>& t = view.tokens;
  const std::optional<std::pair<size_t, size_t>> query = QueryTokens(t);
  // The text whole when it has no AS, as ViewQuery gives it.
  if (!query) return AsServerReadsPart(view.text, 0, view.text.size(), t, 0, t.size());
  return AsServerReadsPart(view.text, t[query->first].begin, t[query->second - 1].end, t, query->first,
                           query->second);
}

std::optional<std::string> WrittenViewQuery(const std::string& written) {
  const std::optional<TPlainView> view = PlainView(written, Tokens(written));
  if (!view) return std::nullopt;
  return WrittenViewQuery(*view);
}

std::optional<std::vector<std::string>> WrittenCheckConditions(const std::vector<TableConstraint>& constraints,
                                                               const std::string& written) {
  const std::vector<Token> tokens = Tokens(written);
  std::optional<TableConstraints> read = TakeTableConstraints(written, tokens);
  if (!read) {
    // One constraint of ALTER TABLE ... ADD: read as a table's would be.
    const std::optional<TAlterTable> alter = ReadAlterTable(written, tokens);
    if (!alter || alter->change != TAlterTable::Change::Constraint) return std::nullopt;
    const std::string made = "CREATE TABLE T (" + alter->text + ")";
    read = TakeTableConstraints(made, Tokens(made));
  }
  if (!read || read->constraints.size() != constraints.size()) return std::nullopt;
  std::vector<std::string> conditions;
  for (size_t i = 0; i < constraints.size(); ++i) {
    if (read->constraints[i].type != constraints[i].type) return std::nullopt;
    conditions.push_back(AsServerReads(read->constraints[i].condition));
  }
  return conditions;
}

}  // namespace symfoware
