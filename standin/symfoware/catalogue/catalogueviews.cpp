#include "standin/symfoware/catalogue/catalogueviews.h"

#include <QSqlQuery>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"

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

// The sequences' current values: each row of the catalogue's table with
// the value last handed out where one was kept, and a row for each
// sequence a value was handed out of by a transaction that never wrote
// its row (rolled back); a sequence no value was taken of has none.
const char kSequenceValuesView[] = "STANDIN_OBJECT_SEQ";
const char kSequenceValuesTable[] = "RDBII_OBJECT_SEQ";

std::string MakeSequenceValuesView() {
  const std::string handedOut = std::string(kHandedOutFunction) + "(S.SEQUENCE_CODE, S.SCHEMA_NAME, S.SEQUENCE_NAME)";
  const std::string table = std::string("RDBII_SYSTEM.") + kSequenceValuesTable;
  const std::string same = "S.DB_CODE = Q.DB_CODE AND S.SEQUENCE_CODE = Q.SEQ_CODE";
  return std::string("CREATE TEMP VIEW ") + kSequenceValuesView + " AS SELECT Q.DB_CODE DB_CODE, Q.SEQ_CODE SEQ_CODE, " +
         "COALESCE((SELECT " + handedOut + " FROM RDBII_SYSTEM.RDBII_SEQUENCE S WHERE " + same + "), Q.SEQ_NUM) SEQ_NUM " +
         "FROM " + table + " Q UNION ALL SELECT DB_CODE, SEQ_CODE, SEQ_NUM FROM (SELECT S.DB_CODE DB_CODE, " +
         "S.SEQUENCE_CODE SEQ_CODE, " + handedOut + " SEQ_NUM FROM RDBII_SYSTEM.RDBII_SEQUENCE S WHERE NOT EXISTS " +
         "(SELECT 1 FROM " + table + " Q WHERE " + same + ")) WHERE SEQ_NUM IS NOT NULL";
}

// "CREATE TEMP VIEW <name> AS ...": where the name stands.
constexpr size_t kNameWord = 3;

}  // namespace

void MakeBareCatalogueViews(QSqlDatabase& db) {
  try {
    for (const char* view : kBareViews) Run(db, view);
    Run(db, MakeSequenceValuesView());
  } catch (const platform::SqlError& e) {
    throw platform::SqlError(StandinMessage(e.what()));
  }
}

std::set<std::string> BareCatalogueViewNames() {
  std::set<std::string> names;
  for (const char* view : kBareViews) names.insert(Tokens(view).at(kNameWord).text);
  return names;
}

void AddSequenceValuesView(const TStatementReading& reading, std::vector<TSplice>& splices) {
  if (reading.kind != TStatementKind::Select) return;
  const std::vector<Token>& t = reading.tokens;
  const auto named = [&](size_t i, const char* name) {
    const std::optional<std::string> read = i < t.size() ? TokenName(t[i]) : std::nullopt;
    return read && *read == name;
  };
  const auto dot = [&](size_t i) { return i < t.size() && t[i].kind == Token::Punct && t[i].text == "."; };
  // The table, and a column named with it: never a part of a longer name.
  for (size_t i = 0; i + 2 < t.size(); ++i)
    if (named(i, kCatalogueSchema) && dot(i + 1) && named(i + 2, kSequenceValuesTable) && !(i > 0 && dot(i - 1)))
      splices.push_back({t[i].begin, t[i + 2].end, std::string(kTempSchema) + '.' + kSequenceValuesView});
}

}  // namespace symfoware
