#include "standin/symfoware/reading/correlation.h"

#include <cctype>

namespace symfoware {

namespace {

// A name a correlation can be: a quoted name, or a word that starts as a
// name does and is none of the words that may follow the table.
bool IsCorrelationName(const Token& token) {
  if (token.kind == Token::Quoted) return !token.text.empty();
  if (token.kind != Token::Word) return false;
  const unsigned char first = static_cast<unsigned char>(token.text[0]);
  return (std::isalpha(first) || first >= 0x80) &&
         !IsWordToken(token, {"AS", "SET", "WHERE", "INDEXED", "NOT", "RETURNING", "FROM", "ORDER", "LIMIT"});
}

// What follows the correlation name: SET for an UPDATE, WHERE or the end
// for a DELETE.
bool EndsCorrelationAt(const std::vector<Token>& t, size_t i, TStatementKind kind) {
  if (kind == TStatementKind::Update) return i < t.size() && IsWordToken(t[i], {"SET"});
  const bool closing = i + 1 == t.size() && t[i].kind == Token::Punct && t[i].text == ";";
  return i == t.size() || closing || IsWordToken(t[i], {"WHERE"});
}

}  // namespace

std::optional<size_t> WrittenTableToken(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  if (reading.kind == TStatementKind::Update) return t.size() > 1 && IsWordToken(t[1], {"OR"}) ? 3 : 1;
  if (reading.kind == TStatementKind::Delete && t.size() > 1 && IsWordToken(t[1], {"FROM"})) return 2;
  return std::nullopt;
}

bool CorrelationAt(const std::vector<Token>& t, size_t i, TStatementKind kind) {
  if (i < t.size() && IsWordToken(t[i], {"AS"})) ++i;
  return i < t.size() && IsCorrelationName(t[i]) && EndsCorrelationAt(t, i + 1, kind);
}

void AddCorrelationAs(const TStatementReading& reading, std::vector<TSplice>& splices) {
  const std::optional<size_t> at = WrittenTableToken(reading);
  if (!at) return;
  for (const TTableReference& table : reading.tables) {
    if (table.token != *at) continue;
    const size_t name = table.token + (table.name.schema.empty() ? 1 : 3);
    const std::vector<Token>& t = reading.tokens;
    if (CorrelationAt(t, name, reading.kind) && !IsWordToken(t[name], {"AS"}))
      splices.push_back({t[name].begin, t[name].begin, "AS "});
    return;
  }
}

}  // namespace symfoware
