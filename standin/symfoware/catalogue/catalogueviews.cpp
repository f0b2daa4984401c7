#include "standin/symfoware/catalogue/catalogueviews.h"

#include <QSqlQuery>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

const char* const kBareViews[] = {
    "CREATE TEMP VIEW ALL_TABLES AS SELECT SCHEMA_NAME OWNER, TABLE_NAME "
    "FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_TYPE <> 'VW'",
    "CREATE TEMP VIEW ALL_OBJECTS AS "
    "SELECT SCHEMA_NAME OWNER, TABLE_NAME OBJECT_NAME, "
    "CASE TABLE_TYPE WHEN 'VW' THEN 'VIEW' ELSE 'TABLE' END OBJECT_TYPE, 'VALID' STATUS "
    "FROM RDBII_SYSTEM.RDBII_TABLE "
    "UNION ALL SELECT SCHEMA_NAME, PROCEDURE_NAME, "
    "CASE PROCEDURE_TYPE WHEN 2 THEN 'FUNCTION' ELSE 'PROCEDURE' END, 'VALID' "
    "FROM RDBII_SYSTEM.RDBII_PROC "
    "UNION ALL SELECT TRIG_SCHEMA_NAME, TRIG_NAME, 'TRIGGER', 'VALID' FROM RDBII_SYSTEM.RDBII_TRIGGER "
    "UNION ALL SELECT SCHEMA_NAME, SEQUENCE_NAME, 'SEQUENCE', 'VALID' FROM RDBII_SYSTEM.RDBII_SEQUENCE",
};

// "CREATE TEMP VIEW <name> AS ...": where the name stands.
constexpr size_t kNameWord = 3;

}  // namespace

void MakeBareCatalogueViews(QSqlDatabase& db) {
  try {
    for (const char* view : kBareViews) Run(db, view);
  } catch (const platform::SqlError& e) {
    throw platform::SqlError(StandinMessage(e.what()));
  }
}

std::set<std::string> BareCatalogueViewNames() {
  std::set<std::string> names;
  for (const char* view : kBareViews) names.insert(Tokens(view).at(kNameWord).text);
  return names;
}

}  // namespace symfoware
