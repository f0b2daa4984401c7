// Symfoware scalar functions that SQLite lacks, registered on each
// stand-in connection.
#pragma once

#include <string>

struct sqlite3;

namespace symfoware {

class TSequenceValues;

// RPAD(text, n [, pad]) and LPAD(text, n [, pad]): the text padded on the
// right or left (with blanks, or the pad text repeated) or cut to n
// characters; NEXTVAL(schema, sequence), the next value of a catalogue
// sequence, handed out once through `sequenceValues` and kept as its
// current value; NEXTVAL(schema, sequence, row, call), the number of the
// statement's row `row` (reading/sequencedraws.h), drawn so by the first
// of its calls; NVL(value, other), the value or,
// where it is NULL, the other; STANDIN_EXTRACT(field, value), what
// EXTRACT(field FROM value) is rewritten into.
void RegisterFunctions(sqlite3* db, TSequenceValues& sequenceValues);

// What the catalogue's view of sequences' current values reads
// (catalogueviews.h), on a connection that reads the catalogue: the last
// value `sequenceValues` handed out of a sequence.
void RegisterSequenceReads(sqlite3* db, TSequenceValues& sequenceValues);

// The functions a column's USER and CURRENT_USER default became
// (columntypes.h): the name of the user logged on, `user`.
void RegisterUserFunctions(sqlite3* db, const std::string& user);

}  // namespace symfoware
