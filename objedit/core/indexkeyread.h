// indexkeyread: an index's keys read of the catalogue as the index editor
// shows them: expressions and orders where the catalogue keeps them, the
// key columns alone where it does not.
#pragma once

#include <string>
#include <vector>

#include "objedit/core/fstoragecore.h"

class TovConnectionWindow;

// The catalogue table that keeps every key's expression and order.
inline constexpr const char* kIndexKeyTable = "RDBII_INDEX_KEY";

// The keys of one index in key order; `keyArgs`: the database code, the
// index's schema code, the index DSO code and the table code.
std::vector<TIndexKey> ReadIndexKeys(TovConnectionWindow& window, const std::vector<std::string>& keyArgs);
