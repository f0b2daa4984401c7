#include "standin/symfoware/session/keptorders.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <numeric>

#include "standin/symfoware/session/keptruns.h"

namespace symfoware {

std::string ColumnKey(std::string_view written) {
  std::string key;
  ColumnKey(written, key);
  return key;
}

void ColumnKey(std::string_view written, std::string& key) {
  key.clear();
  const bool quoted = !written.empty() && written.front() == '"';
  for (size_t at = quoted ? 1 : 0; at < written.size() - (quoted ? 1 : 0); ++at) {
    const char c = written[at];
    key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (quoted && c == '"') ++at;  // a doubled quote is one
  }
}

std::optional<std::vector<size_t>> OrderOfKeys(const std::vector<std::string>& keys) {
  std::vector<size_t> order;
  if (!OrderOfKeys(keys, order)) return std::nullopt;
  return order;
}

bool OrderOfKeys(const std::vector<std::string>& keys, std::vector<size_t>& order) {
  order.resize(keys.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  for (size_t i = 1; i < order.size(); ++i)
    if (keys[order[i - 1]] == keys[order[i]]) return false;
  return true;
}

void MoveItems(const std::string& text, const std::vector<Token>& tokens, const TRowLists& lists,
               const std::vector<size_t>& moved, std::string& newText, std::vector<Token>& newTokens,
               std::vector<size_t>& at, bool texts) {
  newText.clear();
  newTokens.resize(tokens.size());
  at.resize(tokens.size());
  size_t made = 0;
  // The tokens from `first` to `end` with the text from `begin` to the
  // last one's end (or to `to`), moved to the end of the new text.
  const auto put = [&](size_t first, size_t end, size_t begin, size_t to) {
    const size_t shift = newText.size() - begin;
    newText.append(text, begin, to - begin);
    for (size_t i = first; i < end; ++i) {
      at[i] = made;
      Token& token = newTokens[made++];
      token.kind = tokens[i].kind;
      // The last statement's left most of them in place.
      if (texts && token.text != tokens[i].text) token.text.assign(tokens[i].text);
      token.begin = tokens[i].begin + shift;
      token.end = tokens[i].end + shift;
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

bool TKeptRuns::ColumnSetOf(const std::string& sql, const std::vector<TTokenPlace>& tokens) {
  const auto kind = [&](size_t i) { return tokens[i].kind; };
  const auto text = [&](size_t i) {
    return std::string_view(sql).substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
  };
  TColumnSet& set = set_;
  if (!ReadRowLists(tokens.size(), kind, text, set.lists)) return false;
  const size_t count = set.lists.columns.size();
  columnKeys_.resize(count);
  for (size_t q = 0; q < count; ++q) ColumnKey(text(set.lists.columns[q].first), columnKeys_[q]);
  if (!OrderOfKeys(columnKeys_, set.order)) return false;
  const TShape& shape = shape_;
  rank_.resize(count);
  for (size_t r = 0; r < count; ++r) rank_[set.order[r]] = r;
  // Each hole is one of a value's: its place is its column's rank.
  set.holePlaces.clear();
  firstHole_.assign(count + 1, 0);
  size_t hole = 0;
  for (size_t q = 0; q < count; ++q) {
    for (size_t t = 0; hole < shape.holeTokens.size() && shape.holeTokens[hole] < set.lists.values[q].second; ++hole, ++t) {
      if (shape.holeTokens[hole] < set.lists.values[q].first) return false;
      set.holePlaces.emplace_back(rank_[q], t);
    }
    firstHole_[q + 1] = hole;
  }
  if (hole != shape.holeTokens.size()) return false;
  // The key: the statement's own key with its columns and their values in
  // that order, the marks and blanks between them staying; the holes'
  // descriptions with their places in it.
  const std::string& key = shape.key;
  std::string& ordered = set.key;
  ordered.clear();
  holesAt_.resize(shape.holeTokens.size());
  described_.clear();
  size_t from = 0;
  for (const TRowLists::TItems* items : {&set.lists.columns, &set.lists.values}) {
    for (size_t q = 0; q < count; ++q) {
      ordered.append(key, from, shape.textAt[(*items)[q].first] - from);
      const size_t moved = set.order[q];
      const auto [first, end] = (*items)[moved];
      const size_t begin = shape.textAt[first];
      const size_t shift = ordered.size() - begin;
      ordered.append(key, begin, shape.gapAt[end] - begin);
      if (items == &set.lists.values)
        for (size_t j = firstHole_[moved]; j < firstHole_[moved + 1]; ++j) {
          holesAt_[j] = shape.textAt[shape.holeTokens[j]] + shift;
          described_.push_back(j);
        }
      from = shape.gapAt[(*items)[q].second];
    }
  }
  ordered.append(key, from, shape.textAt.back() - from);
  ordered += '\0';
  std::array<char, std::numeric_limits<size_t>::digits10 + 1> digits;
  for (const size_t j : described_) {
    ordered.append(shape.holesAt, shape.described[j].first, shape.described[j].second - shape.described[j].first);
    ordered.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), holesAt_[j]).ptr);
  }
  return true;
}

bool TKeptRuns::Moved(TOrdered& ordered, const TColumnSet& set) {
  const TKept& from = *ordered.kept;
  TKept& kept = ordered.moved;
  const size_t count = set.order.size();
  if (ordered.order.size() != count || ordered.holePlaces.size() != set.holePlaces.size()) return false;
  // The item at each place takes the kept run's of the same column.
  std::vector<size_t>& moved = ordered.scratch.moved;
  moved.resize(count);
  for (size_t r = 0; r < count; ++r) moved[set.order[r]] = ordered.order[r];
  std::vector<size_t>& at = ordered.scratch.at;
  // With an INSERT shape the moved run is only rebuilt (Rebuild, its
  // tokens' texts taken from the kept run's): its tokens move by their
  // places alone. Without one, its shape is read from its own tokens.
  const bool texts = !ordered.insert;
  MoveItems(from.run.text, from.run.tokens, ordered.lists, moved, kept.run.text, kept.run.tokens, at, texts);
  std::vector<size_t>& textOf = ordered.scratch.textOf;
  textOf.clear();
  if (!texts) {
    textOf.resize(at.size());
    for (size_t i = 0; i < at.size(); ++i) textOf[at[i]] = i;
  }
  kept.run.kind = from.run.kind;
  kept.run.start = from.run.start;
  kept.run.tokensOfText = from.run.tokensOfText;
  kept.run.assigned.reset();
  if (from.run.assigned) {
    // Moved in a room of its own that no run holds any more (the last
    // statement's run holds the other): only its tokens change.
    auto& rooms = ordered.scratch.assigned;
    auto room = std::find_if(rooms.begin(), rooms.end(), [](const auto& r) { return r && r.use_count() == 1; });
    if (room == rooms.end()) room = std::find(rooms.begin(), rooms.end(), nullptr);
    if (room == rooms.end()) room = rooms.begin();
    if (!*room || room->use_count() > 1) *room = std::make_shared<TAssignedLiterals>(*from.run.assigned);
    TAssignedLiterals& assigned = **room;
    for (size_t i = 0; i < assigned.size(); ++i) {
      assigned[i].token = at[(*from.run.assigned)[i].token];
      assigned[i].last = at[(*from.run.assigned)[i].last];
    }
    kept.run.assigned = *room;
  }
  std::vector<size_t>& hole = ordered.scratch.hole;  // of the kept run, of each of this one's
  hole.clear();
  // Each hole is the kept one of its column's value.
  const std::vector<size_t>& byPlace = ordered.byPlace;
  const auto place = [&](size_t k) { return ordered.holePlaces[k]; };
  const size_t holes = set.holePlaces.size();
  kept.standIns.resize(holes);
  kept.wide.resize(holes);
  kept.folded.resize(holes);
  kept.holeAt.resize(holes);
  kept.holeTokens.resize(holes);
  for (size_t j = 0; j < holes; ++j) {
    const auto found = std::lower_bound(byPlace.begin(), byPlace.end(), set.holePlaces[j],
                                        [&](size_t k, const std::pair<size_t, size_t>& p) { return place(k) < p; });
    if (found == byPlace.end() || place(*found) != set.holePlaces[j]) return false;
    const size_t k = *found;
    hole.push_back(k);
    const size_t token = from.holeTokens[k];
    kept.standIns[j] = from.standIns[k];
    kept.wide[j] = from.wide[k];
    kept.folded[j] = from.folded[k];
    kept.holeTokens[j] = at[token];
    kept.holeAt[j] = from.holeAt[k] - from.run.tokens[token].begin + kept.run.tokens[at[token]].begin;
  }
  // Each order writes the same table: the length checks look its writes
  // up once for all of them.
  if (!kept.rowShape) kept.rowShape.emplace();
  kept.rowShape->assign(1, '\0');
  kept.rowShape->append(set.key);
  if (!ordered.insert) {
    kept.insert.reset();
  } else {
    // Its INSERT shape moved alike: its values are its items one for one;
    // made in the room of the last statement's.
    const TKept::TInsert& base = ordered.insert->insert;
    if (!kept.insert || !*kept.insert) kept.insert.emplace().emplace();
    TKept::TInsert& insert = **kept.insert;
    insert.shape.Negated.clear();
    insert.shape.Code.clear();
    insert.shape.Ordered.clear();
    insert.shape.OrderedHoles.clear();
    insert.valueOfHole.clear();
    std::vector<size_t>& tokenAt = ordered.scratch.tokenAt;
    MoveItems(base.shape.Text, ordered.insert->tokens, ordered.insert->lists, moved, insert.shape.Text,
              ordered.movedTokens, tokenAt, false);
    const std::vector<Token>& tokens = ordered.movedTokens;
    std::vector<size_t>& valueAt = ordered.scratch.valueAt;
    valueAt.resize(count);
    insert.shape.Values.resize(count);
    for (size_t q = 0; q < count; ++q) {
      insert.shape.Values[q] = base.shape.Values[moved[q]];
      valueAt[moved[q]] = q;
    }
    for (const size_t negated : base.shape.Negated) insert.shape.Negated.push_back(valueAt[negated]);
    std::sort(insert.shape.Negated.begin(), insert.shape.Negated.end());
    const size_t values = ordered.insert->lists.values.front().first - 2;
    for (size_t i = 0; i < values; ++i) insert.shape.Code.emplace_back(tokens[i].begin, tokens[i].end);
    insert.shape.ValuesAt = tokens[values].begin;
    for (const size_t k : hole) insert.valueOfHole.push_back(valueAt[base.valueOfHole[k]]);
    if (!base.shape.Ordered.empty()) {
      insert.shape.Ordered = base.shape.Ordered;
      insert.shape.OrderedHoles = set.order;
    }
  }
  kept.first.reset();
  kept.indexes.reset();
  kept.query.reset();
  kept.refused.reset();
  kept.reusable = true;
  kept.wides = from.wides;
  kept.prefix = from.prefix;
  for (std::vector<size_t>* byOrder : {&kept.byText, &kept.byToken}) {
    byOrder->resize(holes);
    std::iota(byOrder->begin(), byOrder->end(), size_t{0});
  }
  std::sort(kept.byText.begin(), kept.byText.end(), [&](size_t a, size_t b) { return kept.holeAt[a] < kept.holeAt[b]; });
  std::sort(kept.byToken.begin(), kept.byToken.end(),
            [&](size_t a, size_t b) { return kept.holeTokens[a] < kept.holeTokens[b]; });
  return true;
}

std::optional<TKeptRuns::TMovableInsert> TKeptRuns::MovableInsert(const TKept& kept, const std::vector<size_t>& order) {
  const size_t columns = order.size();
  std::optional<TKept::TInsert> insert = InsertOf(kept);
  if (!insert || insert->shape.Values.size() != columns || insert->shape.ValuesAt == std::string::npos) return std::nullopt;
  std::vector<Token> cut = Tokens(insert->shape.Text);
  TMovableInsert movable{*std::move(insert), std::move(cut), {}};
  const std::vector<Token>& tokens = movable.tokens;
  std::optional<TRowLists> lists =
      RowListsOf(tokens.size(), [&](size_t i) { return tokens[i].kind; }, [&](size_t i) { return std::string_view(tokens[i].text); });
  if (!lists || lists->values.size() != columns) return std::nullopt;
  // Each value is one marker, and the code before VALUES is its tokens.
  for (const auto& [first, end] : lists->values)
    if (std::count_if(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.begin() + static_cast<std::ptrdiff_t>(end),
                      [](const Token& token) { return token.text == "?"; }) != 1)
      return std::nullopt;
  const TInsertShape& shape = movable.insert.shape;
  const size_t values = lists->values.front().first - 2;
  if (shape.Code.size() != values || tokens[values].begin != shape.ValuesAt) return std::nullopt;
  for (size_t i = 0; i < values; ++i)
    if (shape.Code[i] != std::pair(tokens[i].begin, tokens[i].end)) return std::nullopt;
  movable.lists = *std::move(lists);
  // Its values are its columns one for one: the order OrderedInsert puts
  // them in is theirs.
  std::vector<size_t> holes;
  if (std::optional<std::string> ordered = OrderedInsert(shape.Text, holes, &shape); ordered && holes == order)
    movable.insert.shape.Ordered = *std::move(ordered);
  return movable;
}

}  // namespace symfoware
