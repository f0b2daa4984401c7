// An INSERT's column list and its row of values, read from its tokens: the
// kept decision of one column order serves the statements naming the same
// columns in another (keptruns.h), its run's columns and values moved into
// their places.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/symfoware/reading/parser.h"

namespace symfoware {

// INSERT INTO <table> (<names>) VALUES (<values>) [;]: each column's and
// value's tokens, from the first to one past the last.
struct TRowLists {
  using TItems = std::vector<std::pair<size_t, size_t>>;
  TItems columns, values;
};

// The lists of such a statement cut into `count` tokens, whose kinds and
// texts `kind` and `text` give; none for any other statement, a column
// that is no word or double-quoted name, a value holding a comma outside
// parentheses, or a list of fewer than two columns. Read into `lists`, in
// the room of the last ones: false for such a statement.
template <class TKind, class TText>
bool ReadRowLists(size_t count, const TKind& kind, const TText& text, TRowLists& lists) {
  const auto word = [&](size_t i, std::string_view wanted) {
    if (i >= count || kind(i) != Token::Word) return false;
    const std::string_view written = text(i);
    return written.size() == wanted.size() &&
           std::equal(written.begin(), written.end(), wanted.begin(), [](char a, char b) {
             return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
  };
  const auto mark = [&](size_t i, char c) {
    if (i >= count || kind(i) != Token::Punct) return false;
    const std::string_view written = text(i);
    return written.size() == 1 && written[0] == c;
  };
  const auto name = [&](size_t i) { return i < count && (kind(i) == Token::Quoted || (kind(i) == Token::Word && text(i)[0] != '\'')); };
  if (!word(0, "INSERT") || !word(1, "INTO") || !name(2)) return false;
  size_t i = mark(3, '.') ? (name(4) ? 5 : count) : 3;
  lists.columns.clear();
  lists.values.clear();
  if (!mark(i, '(')) return false;
  for (++i;; i += 2) {
    if (!name(i)) return false;
    lists.columns.emplace_back(i, i + 1);
    if (mark(i + 1, ')')) break;
    if (!mark(i + 1, ',')) return false;
  }
  i += 2;
  if (!word(i, "VALUES") || !mark(i + 1, '(')) return false;
  size_t first = i += 2, depth = 0;
  for (;; ++i) {
    if (i >= count) return false;
    if (mark(i, '(')) ++depth;
    const bool closes = mark(i, ')');
    if (closes && depth > 0) {
      --depth;
      continue;
    }
    if (depth > 0 || (!closes && !mark(i, ','))) continue;
    if (i == first) return false;
    lists.values.emplace_back(first, i);
    first = i + 1;
    if (closes) break;
  }
  ++i;
  if (mark(i, ';')) ++i;
  return i == count && lists.columns.size() >= 2 && lists.columns.size() == lists.values.size();
}

// The same as a value of its own.
template <class TKind, class TText>
std::optional<TRowLists> RowListsOf(size_t count, const TKind& kind, const TText& text) {
  TRowLists lists;
  if (!ReadRowLists(count, kind, text, lists)) return std::nullopt;
  return lists;
}

// The names as SQLite reads them (quotes off, ASCII letters in one case).
std::string ColumnKey(std::string_view written);
void ColumnKey(std::string_view written, std::string& key);  // into `key`
// The indexes of `keys` in the order of their values; none when two are equal.
std::optional<std::vector<size_t>> OrderOfKeys(const std::vector<std::string>& keys);
bool OrderOfKeys(const std::vector<std::string>& keys, std::vector<size_t>& order);  // into `order`

// The column names written at `columns`, each a word or a double-quoted
// name (`text`), in one order: by each as SQLite reads it. Each item of
// the result is the index of a column; none when two are one to SQLite.
template <class TText>
std::optional<std::vector<size_t>> ColumnOrder(const TRowLists::TItems& columns, const TText& text) {
  std::vector<std::string> keys;
  keys.reserve(columns.size());
  for (const auto& [first, end] : columns) keys.push_back(ColumnKey(text(first)));
  return OrderOfKeys(keys);
}

// `text` and its `tokens` with the items of both lists moved, the marks and
// blanks between them staying: the `q`th of each list becomes the
// `moved[q]`th's; `at` gets each token's new index. The new tokens'
// texts are left as they were unless `texts`: their places alone.
void MoveItems(const std::string& text, const std::vector<Token>& tokens, const TRowLists& lists,
               const std::vector<size_t>& moved, std::string& newText, std::vector<Token>& newTokens,
               std::vector<size_t>& at, bool texts = true);

}  // namespace symfoware
