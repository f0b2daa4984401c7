// Queries of one shape prepared once: a script's SELECTs that differ only
// in the values of their conditions (keptruns.h) run on one statement,
// each with its own values bound, as a server reuses the plan of a
// statement it has seen. The session forgets them whenever it forgets its
// kept runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "standin/symfoware/session/cursorspool.h"
#include "standin/symfoware/session/insertshape.h"

struct sqlite3;

namespace symfoware {

class TKeptQueries {
 public:
  explicit TKeptQueries(sqlite3* db);

  // A statement of `shape` with `values` bound to its markers in order,
  // the caller's until it hands it back through `giveBack` (the cursor over
  // its rows does). None when the shape does not prepare as one query that
  // reads, or a marker would name a column of its result: the statement
  // then runs as written.
  struct TTaken {
    TOwnedStatement stmt;
    std::function<void(TOwnedStatement)> giveBack;
  };
  std::optional<TTaken> Take(const std::string& shape, const std::vector<TShapedValue>& values);
  void Forget();

 private:
  struct TKept {
    TOwnedStatement stmt;  // none while a cursor reads it
    bool refused = false;
  };
  struct TState {
    std::unordered_map<std::string, TKept> kept;
    unsigned long long generation = 0;
  };
  TOwnedStatement Prepare(const std::string& shape, size_t markers) const;

  sqlite3* db_;
  std::shared_ptr<TState> state_ = std::make_shared<TState>();
};

}  // namespace symfoware
