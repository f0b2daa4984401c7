// mixed_inserts: a generated file of INSERTs into bench/grid_table.h's
// table with values of every kind a data dump has: integers, a new decimal
// each row, text with quotes and semicolons (Japanese among it, national
// literals too), DATE and TIMESTAMP literals, and NULLs falling in four
// columns by turns. The same rows for the sqlite3 program are written with
// its own literals (bare strings for the typed ones).
#pragma once

#include <cstdio>
#include <string>

#include "standin/symfoware/session/keptruns.h"

namespace bench_grid {

inline constexpr int kMixedQuantities = 1000;
inline constexpr int kMixedPriceCents = 10000000;
inline constexpr int kMixedMonths = 12;
inline constexpr int kMixedDays = 28;
inline constexpr int kMixedMinutes = 60;
// The columns a NULL falls in by turns; a row of each such many has none.
inline constexpr int kMixedNullColumns = 4;

// One INSERT a row, each followed by a line of `separator`. `server`
// writes the server's typed and national literals; otherwise SQLite's.
inline std::string MixedInserts(int statements, bool server, const char* separator, int firstId = 1) {
  std::string script;
  char line[512];
  const char* date = server ? "DATE " : "";
  const char* stamp = server ? "TIMESTAMP " : "";
  const char* national = server ? "N" : "";
  for (int i = 0; i < statements; ++i) {
    const int id = firstId + i;
    const int nullAt = i % (kMixedNullColumns + 1);
    char price[32], note[64], day[32], at[48];
    std::snprintf(price, sizeof price, "%d.%02d", id % kMixedPriceCents / 100, id % 100);
    std::snprintf(note, sizeof note, "'メモ;''%d''です'", id % kMixedQuantities);
    std::snprintf(day, sizeof day, "%s'2026-%02d-%02d'", date, id % kMixedMonths + 1, id % kMixedDays + 1);
    std::snprintf(at, sizeof at, "%s'2026-%02d-%02d 12:%02d:%02d'", stamp, id % kMixedMonths + 1,
                  id % kMixedDays + 1, id % kMixedMinutes, (id / kMixedMinutes) % kMixedMinutes);
    std::snprintf(line, sizeof line,
                  "INSERT INTO B.ITEMS (ID, QTY, PRICE, CODE, NAME, JNAME, NOTE, DAY, STAMP) VALUES "
                  "(%d, %d, %s, 'C%07d', 'it''em; %d', %s'品目「%d」;', %s, %s, %s)\n%s\n",
                  id, id % kMixedQuantities, nullAt == 0 ? "NULL" : price, id, id, national, id,
                  nullAt == 1 ? "NULL" : note, nullAt == 2 ? "NULL" : day, nullAt == 3 ? "NULL" : at, separator);
    script += line;
  }
  return script;
}

// The share of the statements run since `before` that a kept shape served.
inline double KeptShare(const symfoware::TKeptRunCounts& before) {
  const symfoware::TKeptRunCounts now = symfoware::KeptRunCounts();
  const auto statements = static_cast<double>(now.statements - before.statements);
  return statements > 0 ? static_cast<double>(now.kept - before.kept) / statements : 0;
}

// The share of the statements run since `before` that ran on a statement
// SQLite prepared once for their shape.
inline double PreparedShare(const symfoware::TKeptRunCounts& before) {
  const symfoware::TKeptRunCounts now = symfoware::KeptRunCounts();
  const auto statements = static_cast<double>(now.statements - before.statements);
  return statements > 0 ? static_cast<double>(now.prepared - before.prepared) / statements : 0;
}

}  // namespace bench_grid
