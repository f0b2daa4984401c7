// DDL reads the catalogue, then writes it. Two sessions that had both read
// it could never both write it: SQLite refuses the second at once instead
// of letting it wait. So DDL takes the catalogue's write lock first, and
// waits its turn for it as any other lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/symfoware/reading/parser.h"

struct sqlite3;

namespace symfoware {

// Whether `text` starts with the first word of a statement the catalogue
// upkeep writes for: CREATE, DROP, ALTER, GRANT or REVOKE.
bool StartsCatalogueDdl(std::string_view text);

// Whether the catalogue upkeep writes for the statement (CREATE, DROP,
// ALTER, GRANT, REVOKE).
bool IsCatalogueDdl(const std::vector<Token>& tokens);

// Whether the statement takes a sequence's next value (a NEXTVAL call as
// the rewrite wrote it), which writes the catalogue.
bool TakesSequenceValue(const std::vector<Token>& tokens);

// Whether the statement of `sql`, as written, may write the catalogue: its
// first word is one of DDL's, GRANT's or REVOKE's, or it names NEXTVAL.
// Looked at without reading the statement; true may be wrong, false is not.
bool MayWriteCatalogue(const std::string& sql);

// Whether the statement, as written (`tokens` of its reading), writes the
// catalogue: DDL, GRANT or REVOKE, or "[<schema>.]<sequence>.NEXTVAL".
bool WritesCatalogue(const std::vector<Token>& tokens);

// Whether the connection's transaction holds the catalogue's write lock.
bool HoldsCatalogue(sqlite3* db);

// Takes the catalogue's write lock in the connection's open transaction,
// waiting as the connection's busy handler says; SQLite's failure text when
// it could not. Without a transaction, the lock is the running statement's
// or savepoint's.
std::optional<std::string> TakeCatalogue(sqlite3* db);

// The same for the file of the table a DDL statement changes (or makes):
// its upkeep reads the schema's file before it writes it. Only a lock
// failure is given: the statement meets any other itself.
std::optional<std::string> TakeTableFile(sqlite3* db, const std::string& schema, const std::string& table);

}  // namespace symfoware
