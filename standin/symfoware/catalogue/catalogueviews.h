// Views of the catalogue that statements read without a schema.
#pragma once

#include <QSqlDatabase>

#include <set>
#include <string>
#include <vector>

#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"

namespace symfoware {

// Makes the views on `db`'s connection; SQLite lets only temporary views
// reach into attached databases. Also the view a query's reads of
// RDBII_OBJECT_SEQ go to (AddSequenceValuesView).
void MakeBareCatalogueViews(QSqlDatabase& db);

// The function the view of sequences' current values calls with a
// sequence's code, schema and name: the last value handed out of it, NULL
// where none was kept (files/sequencevalues.h).
inline constexpr char kHandedOutFunction[] = "STANDIN_HANDED_OUT";

// A sequence's current value is the last value handed out, whatever became
// of the transaction that took it, which RDBII_OBJECT_SEQ, written in that
// transaction, cannot keep: a query's reads of it go to a view that reads
// the values handed out. The splices that make them so.
void AddSequenceValuesView(const TStatementReading& reading, std::vector<TSplice>& splices);

// The names statements use bare.
std::set<std::string> BareCatalogueViewNames();

}  // namespace symfoware
