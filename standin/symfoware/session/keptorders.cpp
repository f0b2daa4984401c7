#include "standin/symfoware/session/keptorders.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "standin/symfoware/session/keptruns.h"

namespace symfoware {

std::string ColumnKey(std::string_view written) {
  std::string key;
  key.reserve(written.size());
  const bool quoted = !written.empty() && written.front() == '"';
  for (size_t at = quoted ? 1 : 0; at < written.size() - (quoted ? 1 : 0); ++at) {
    const char c = written[at];
    key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (quoted && c == '"') ++at;  // a doubled quote is one
  }
  return key;
}

std::optional<std::vector<size_t>> OrderOfKeys(const std::vector<std::string>& keys) {
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  for (size_t i = 1; i < order.size(); ++i)
    if (keys[order[i - 1]] == keys[order[i]]) return std::nullopt;
  return order;
}

void MoveItems(const std::string& text, const std::vector<Token>& tokens, const TRowLists& lists,
               const std::vector<size_t>& moved, std::string& newText, std::vector<Token>& newTokens,
               std::vector<size_t>& at) {
  newText.clear();
  newText.reserve(text.size());
  newTokens.clear();
  newTokens.reserve(tokens.size());
  at.assign(tokens.size(), 0);
  // The tokens from `first` to `end` with the text from `begin` to the
  // last one's end (or to `to`), moved to the end of the new text.
  const auto put = [&](size_t first, size_t end, size_t begin, size_t to) {
    const long long shift = static_cast<long long>(newText.size()) - static_cast<long long>(begin);
    newText.append(text, begin, to - begin);
    for (size_t i = first; i < end; ++i) {
      at[i] = newTokens.size();
      Token token = tokens[i];
      token.begin = static_cast<size_t>(static_cast<long long>(token.begin) + shift);
      token.end = static_cast<size_t>(static_cast<long long>(token.end) + shift);
      newTokens.push_back(std::move(token));
    }
  };
  size_t token = 0, from = 0;
  for (const TRowLists::TItems* items : {&lists.columns, &lists.values}) {
    for (size_t q = 0; q < items->size(); ++q) {
      // What stands before the item, in its place.
      const size_t first = (*items)[q].first;
      put(token, first, from, tokens[first].begin);
      const auto [movedFirst, movedEnd] = (*items)[moved[q]];
      put(movedFirst, movedEnd, tokens[movedFirst].begin, tokens[movedEnd - 1].end);
      token = (*items)[q].second;
      from = tokens[token - 1].end;
    }
  }
  put(token, tokens.size(), from, text.size());
}

// The kept runs' part that serves a column order from another's decision.

std::optional<TKeptRuns::TColumnSet> TKeptRuns::ColumnSetOf(const std::string& sql,
                                                            const std::vector<TTokenPlace>& tokens) const {
  const auto kind = [&](size_t i) { return tokens[i].kind; };
  const auto text = [&](size_t i) {
    return std::string_view(sql).substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
  };
  std::optional<TRowLists> lists = RowListsOf(tokens.size(), kind, text);
  if (!lists) return std::nullopt;
  std::optional<std::vector<size_t>> order = ColumnOrder(lists->columns, text);
  if (!order) return std::nullopt;
  const TShape& shape = shape_;
  TColumnSet set{std::move(*lists), std::move(*order), {}, {}};
  const size_t count = set.order.size();
  std::vector<size_t> rank(count);
  for (size_t r = 0; r < count; ++r) rank[set.order[r]] = r;
  // Each hole is one of a value's: its place is its column's rank.
  size_t hole = 0;
  for (size_t q = 0; q < count; ++q)
    for (size_t t = 0; hole < shape.holeTokens.size() && shape.holeTokens[hole] < set.lists.values[q].second; ++hole, ++t) {
      if (shape.holeTokens[hole] < set.lists.values[q].first) return std::nullopt;
      set.holePlaces.emplace_back(rank[q], t);
    }
  if (hole != shape.holeTokens.size()) return std::nullopt;
  // The key: the statement's own key with its columns and their values in
  // that order, the marks and blanks between them staying; the holes'
  // descriptions with their places in it.
  const std::string& key = shape.key;
  std::string& ordered = set.key;
  ordered.reserve(key.size());
  std::vector<size_t> holesAt(shape.holeTokens.size());
  std::vector<size_t> firstHole(count + 1, 0);
  for (size_t j = 0, q = 0; q < count; ++q) {
    while (j < shape.holeTokens.size() && shape.holeTokens[j] < set.lists.values[q].second) ++j;
    firstHole[q + 1] = j;
  }
  size_t from = 0;
  std::vector<size_t> described;
  for (const TRowLists::TItems* items : {&set.lists.columns, &set.lists.values}) {
    for (size_t q = 0; q < count; ++q) {
      ordered.append(key, from, shape.textAt[(*items)[q].first] - from);
      const size_t moved = set.order[q];
      const auto [first, end] = (*items)[moved];
      const size_t begin = shape.textAt[first];
      const size_t shift = ordered.size() - begin;
      ordered.append(key, begin, shape.gapAt[end] - begin);
      if (items == &set.lists.values)
        for (size_t j = firstHole[moved]; j < firstHole[moved + 1]; ++j) {
          holesAt[j] = shape.textAt[shape.holeTokens[j]] + shift;
          described.push_back(j);
        }
      from = shape.gapAt[(*items)[q].second];
    }
  }
  ordered.append(key, from, shape.textAt.back() - from);
  ordered += '\0';
  for (const size_t j : described) {
    ordered.append(shape.holesAt, shape.described[j].first, shape.described[j].second - shape.described[j].first);
    ordered += std::to_string(holesAt[j]);
  }
  return set;
}

std::optional<TKeptRuns::TKept> TKeptRuns::Moved(const TOrdered& ordered, const TColumnSet& set) {
  const TKept& from = *ordered.kept;
  const size_t count = set.order.size();
  if (ordered.order.size() != count || ordered.holePlaces.size() != set.holePlaces.size()) return std::nullopt;
  // The item at each place takes the kept run's of the same column.
  std::vector<size_t> moved(count);
  for (size_t r = 0; r < count; ++r) moved[set.order[r]] = ordered.order[r];
  TKept kept;
  std::vector<size_t> at;
  MoveItems(from.run.text, from.run.tokens, ordered.lists, moved, kept.run.text, kept.run.tokens, at);
  kept.run.kind = from.run.kind;
  kept.run.start = from.run.start;
  kept.run.tokensOfText = from.run.tokensOfText;
  if (from.run.assigned) {
    auto assigned = std::make_shared<TAssignedLiterals>(*from.run.assigned);
    for (TAssignedLiteral& literal : *assigned) {
      literal.token = at[literal.token];
      literal.last = at[literal.last];
    }
    kept.run.assigned = std::move(assigned);
  }
  // Each hole is the kept one of its column's value.
  std::vector<size_t> byPlace(ordered.holePlaces.size());
  std::iota(byPlace.begin(), byPlace.end(), size_t{0});
  const auto place = [&](size_t k) { return ordered.holePlaces[k]; };
  std::sort(byPlace.begin(), byPlace.end(), [&](size_t a, size_t b) { return place(a) < place(b); });
  const size_t holes = set.holePlaces.size();
  kept.standIns.resize(holes);
  kept.wide.resize(holes);
  kept.folded.resize(holes);
  kept.holeAt.resize(holes);
  kept.holeTokens.resize(holes);
  for (size_t j = 0; j < holes; ++j) {
    const auto found = std::lower_bound(byPlace.begin(), byPlace.end(), set.holePlaces[j],
                                        [&](size_t k, const std::pair<size_t, size_t>& p) { return place(k) < p; });
    if (found == byPlace.end() || place(*found) != set.holePlaces[j]) return std::nullopt;
    const size_t k = *found;
    const size_t token = from.holeTokens[k];
    kept.standIns[j] = from.standIns[k];
    kept.wide[j] = from.wide[k];
    kept.folded[j] = from.folded[k];
    kept.holeTokens[j] = at[token];
    kept.holeAt[j] = from.holeAt[k] - from.run.tokens[token].begin + kept.run.tokens[at[token]].begin;
  }
  // Each order writes the same table: the length checks look its writes
  // up once for all of them.
  kept.rowShape = std::string(1, '\0') + set.key;
  kept.wides = from.wides;
  kept.prefix = from.prefix;
  kept.reusable = true;
  for (std::vector<size_t>* byOrder : {&kept.byText, &kept.byToken}) {
    byOrder->resize(holes);
    std::iota(byOrder->begin(), byOrder->end(), size_t{0});
  }
  std::sort(kept.byText.begin(), kept.byText.end(), [&](size_t a, size_t b) { return kept.holeAt[a] < kept.holeAt[b]; });
  std::sort(kept.byToken.begin(), kept.byToken.end(),
            [&](size_t a, size_t b) { return kept.holeTokens[a] < kept.holeTokens[b]; });
  return kept;
}

}  // namespace symfoware
