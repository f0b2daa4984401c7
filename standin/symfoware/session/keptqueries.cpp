#include "standin/symfoware/session/keptqueries.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>
#include <variant>

namespace symfoware {

namespace {

// More shapes than a script repeats; past it the kept ones start over.
constexpr size_t kKeptQueryShapes = 64;

}  // namespace

TKeptQueries::TKeptQueries(sqlite3* db) : db_(db) {}

TOwnedStatement TKeptQueries::Prepare(const std::string& shape, size_t markers) const {
  TOwnedStatement stmt = PrepareQuery(db_, shape, markers, SQLITE_PREPARE_PERSISTENT);
  if (!stmt) return nullptr;
  // A column named after its expression would be named with a marker in
  // place of the value (the text has no marker of its own).
  for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
    const char* name = sqlite3_column_name(stmt.get(), i);
    if (!name || std::strchr(name, '?')) return nullptr;
  }
  return stmt;
}

std::optional<TKeptQueries::TTaken> TKeptQueries::Take(const std::string& shape,
                                                       const std::vector<TShapedValue>& values) {
  TState& state = *state_;
  if (state.kept.size() >= kKeptQueryShapes && !state.kept.count(shape)) Forget();
  TKept& kept = state.kept[shape];
  if (kept.refused) return std::nullopt;
  TOwnedStatement stmt = std::move(kept.stmt);
  // A cursor still reads the kept one: another of the shape for this one.
  if (!stmt) stmt = Prepare(shape, values.size());
  if (!stmt) {
    kept.refused = true;
    return std::nullopt;
  }
  for (size_t i = 0; i < values.size(); ++i)
    // Copied: the values are the next statement's before this one's rows are read.
    if (BindShapedValue(stmt.get(), static_cast<int>(i) + 1, values[i], true) != SQLITE_OK) return std::nullopt;
  const std::weak_ptr<TState> home = state_;
  TKept* slot = &kept;
  const unsigned long long generation = state.generation;
  return TTaken{std::move(stmt), [home, slot, generation](TOwnedStatement back) {
                  const std::shared_ptr<TState> alive = home.lock();
                  // Forgotten since: it goes.
                  if (!alive || alive->generation != generation || slot->stmt) return;
                  sqlite3_reset(back.get());
                  sqlite3_clear_bindings(back.get());
                  slot->stmt = std::move(back);
                }};
}

void TKeptQueries::Forget() {
  state_->kept.clear();
  ++state_->generation;
}

}  // namespace symfoware
