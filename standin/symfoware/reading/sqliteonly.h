// What SQLite has and a server lacks, refused in a user's statement as the
// server refuses what it does not know: SQLite's own statements (VACUUM,
// ANALYZE, REINDEX, EXPLAIN) and statement forms (REPLACE, INSERT OR ...,
// ON CONFLICT, RETURNING; in queries GLOB and REGEXP as operators,
// INDEXED BY and NOT INDEXED, "==", names in backquotes, an aggregate's
// FILTER; LIMIT is the rewriter's, which alone tells it from the
// option's) as a syntax error naming the word, a CAST to a type of its
// own as an unknown type, and its own tables (sqlite_master ...) as a
// missing table. Its functions are no calls the stand-in takes
// (knowncalls.h). Decided from the statement's reading, before the
// stand-in adds its own words; the stand-in's own statements never come
// here.
#pragma once

#include "standin/symfoware/reading/reading.h"

namespace symfoware {

// Throws the server's refusal of the first such word of the statement.
void RefuseSqliteOnly(const TStatementReading& reading);

// Whether the token at `i` ends an operand, so that a word after it is an
// operator ("a GLOB b", "a LIKE (b)").
bool EndsOperand(const std::vector<Token>& t, size_t i);

}  // namespace symfoware
