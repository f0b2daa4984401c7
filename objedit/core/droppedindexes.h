// droppedindexes: the indexes a table's re-creation cannot make again
// because a column they key is no longer in the new definition (deleted or
// renamed). A server drops such an index with its column, so the
// re-creation leaves it out and its preview names it.
#pragma once

#include <string>
#include <vector>

class TovConnectionWindow;

// One key column of an index, as the catalogue lists it.
struct TIndexKeyColumn {
  std::string Index;
  std::string Column;
};

// The indexes, in their first row's order, keying a column `columns` lacks.
std::vector<std::string> IndexesOnGoneColumns(const std::vector<TIndexKeyColumn>& keys,
                                              const std::vector<std::string>& columns);
// The same, read of the catalogue for the schema's table.
std::vector<std::string> ReadIndexesOnGoneColumns(TovConnectionWindow& window, const std::string& schema,
                                                  const std::string& table, const std::vector<std::string>& columns);
