// Views of the catalogue that statements read without a schema.
#pragma once

#include <QSqlDatabase>

#include <set>
#include <string>

namespace symfoware {

// Makes the views on `db`'s connection; SQLite lets only temporary views
// reach into attached databases.
void MakeBareCatalogueViews(QSqlDatabase& db);

// The names statements use bare.
std::set<std::string> BareCatalogueViewNames();

}  // namespace symfoware
