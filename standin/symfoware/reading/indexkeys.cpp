/*
 * Splits an index's key list into keys at commas outside nested parentheses, each read by ReadKey,
 * and writes a key back for SQLite with IndexKeySql. A key that is one name records its column, so
 * IndexKeySql quotes it; any other key keeps its source text, from its first token's start to its
 * last token's end.
 */
#include "standin/symfoware/reading/indexkeys.h"

#include <cctype>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

constexpr unsigned char kKeyFirstNonAscii = 0x80;

// Only the first character of a punctuation token is checked.
bool IsKeyMark(const Token& t, char c) { return t.kind == Token::Punct && t.text[0] == c; }

// A quoted name, or a word that is no literal nor number.
bool IsKeyName(const Token& t) {
  if (t.kind == Token::Quoted) return true;
  const unsigned char c = static_cast<unsigned char>(t.text[0]);
  return t.kind == Token::Word && !IsLiteralToken(t) && (std::isalpha(c) || c >= kKeyFirstNonAscii || c == '_');
}

TIndexKey ReadKey(const std::string& keys, const std::vector<Token>& t, size_t first, size_t end) {
  TIndexKey key;
  // A trailing ASC or DESC is cut off, but a lone ASC or DESC stays as the key itself, since there
  // must be more than one token.
  if (end > first + 1 && IsWordToken(t[end - 1], {"ASC", "DESC"})) {
    key.descending = IsWordToken(t[end - 1], {"DESC"});
    --end;
  }
  // Nothing left to read: "a,,b" names the second comma, while a trailing "a," or an empty list
  // names ")".
  if (end == first) throw platform::SqlError(StandinMessage(kSyntaxErrorText + (first < t.size() ? t[first].text : ")")));
  key.text = keys.substr(t[first].begin, t[end - 1].end - t[first].begin);
  key.tokens.assign(t.begin() + static_cast<std::ptrdiff_t>(first), t.begin() + static_cast<std::ptrdiff_t>(end));
  if (end == first + 1 && IsKeyName(t[first])) key.column = *TokenName(t[first]);
  return key;
}

}  // namespace

std::vector<TIndexKey> IndexKeyList(const std::string& keys) {
  const std::vector<Token> t = Tokens(keys);
  std::vector<TIndexKey> list;
  size_t first = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    // Jumps to the group's close, so commas between a function's arguments do not end a key.
    if (IsKeyMark(t[i], '(')) i = ClosingToken(t, i) - 1;
    if (i < t.size() && IsKeyMark(t[i], ',')) {
      list.push_back(ReadKey(keys, t, first, i));
      first = i + 1;
    }
  }
  list.push_back(ReadKey(keys, t, first, t.size()));
  return list;
}

std::string IndexKeySql(const TIndexKey& key) {
  std::string written = key.text;
  if (!key.column.empty()) {
    written = "\"";
    // Inner quotes are doubled: a"b becomes "a""b". ASC is never written back.
    for (const char c : key.column) written.append(c == '"' ? 2 : 1, c);
    written += '"';
  }
  return key.descending ? written + " DESC" : written;
}

}  // namespace symfoware
