// A column named twice where a statement lists the columns it writes (an
// INSERT's column list, an UPDATE's SET) is refused, as a server refuses
// it; SQLite would write one of the two values and drop the other.
#pragma once

#include "standin/symfoware/reading/reading.h"

namespace symfoware {

// Throws the refusal naming the repeated column; nothing for a statement
// of any other kind or one that names each column once.
void RefuseRepeatedColumns(const TStatementReading& reading);

}  // namespace symfoware
