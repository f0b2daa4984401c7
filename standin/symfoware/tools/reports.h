// The reports of the stand-in command-line tools, built from the stand-in
// catalogue of a data-source folder.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/tools/toolstart.h"

namespace symfoware::tools {

// Pieces every tool's report uses: a failed report of one message, a
// QString of a std::string, and upper case as Qt folds it.
Report Failure(const std::string& message);
QString Q(const std::string& text);
std::string Upper(const std::string& text);

// The schema and the name of a control text "<WORD> (S.T)", any case,
// each part bare or in double quotes (a doubled quote inside one quote):
// the names as written, without their quotes; none for any other text.
std::optional<std::pair<std::string, std::string>> ControlNames(const std::string& controlText, const char* word);

// The database of that name, whatever its case; none when there is none.
const LocalDatabase* FindDatabase(const std::vector<LocalDatabase>& databases, const std::string& name);
// The first local database of that name, whatever its case, opening no
// catalogue after the one that holds it.
std::optional<LocalDatabase> FindLocalDatabase(const std::string& name);

// "rdbprt -d <db> -m DEF -f <file>" with the control text "TABLE (S.T)":
// the definition of the table, its DSI blocks and its indexes.
Report TableDefinition(QSqlDatabase& catalogue, const std::string& database, const std::string& controlText);

// "rdbspcinf -d <db>": one block per database space of the database, its
// device, size, allocated and free sizes each under its heading.
Report DatabaseSpaces(QSqlDatabase& catalogue, const std::string& database);

// A DSI that lies in a database space: its name, schema, table, usage
// ("DATA" or "BASE"), structure and size in K.
struct SpaceDsiRow {
  std::string name, schema, table, usage, dso, size;
};
std::vector<SpaceDsiRow> DsisOfSpace(QSqlDatabase& catalogue, const std::string& database, const std::string& space);
// "  total   :" and the K size right-aligned, as rdbspcinf prints it.
std::string SizeTotalLine(long long kilobytes);

// "rdbinf -p <db>.<space>": the DSIs that lie in the database space.
Report DsiInformation(QSqlDatabase& catalogue, const std::string& database, const std::string& space);

}  // namespace symfoware::tools
