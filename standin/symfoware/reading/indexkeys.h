// The keys of an index as its statement writes them: each a column of the
// table or an expression of its columns, ascending or descending. Read of
// the three forms alike (SQLite's ON <table> (...), the server's KEY(...)
// and a DSO's INDEX ON <table>(...)), by the text between the parentheses.
#pragma once

#include <string>
#include <vector>

#include "standin/symfoware/reading/parser.h"

namespace symfoware {

// The keys of the list `keys` (the text between the parentheses); an empty
// key raises SqlError in the server's words.
std::vector<TIndexKey> IndexKeyList(const std::string& keys);

// The key as a CREATE INDEX of SQLite writes it: a column quoted, an
// expression as written, DESC when descending.
std::string IndexKeySql(const TIndexKey& key);

}  // namespace symfoware
