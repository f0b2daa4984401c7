#include "objedit/core/fconstraints.h"

#include "app/core/fobjectcore.h"
#include "app/core/odsql.h"
#include "app/core/ovconnwin.h"

namespace {

constexpr const char* kCheckTable = "RDBII_CHECK_CONSTRAINT";
constexpr const char* kReferentialTable = "RDBII_REFERENTIAL_CONSTRAINT";
constexpr const char* kCheckSql =
    "SELECT CONSTRAINT_CODE, TRIM(CONSTRAINT_NAME), CHECK_CONDITION FROM RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT WHERE "
    "DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE AND TABLE_CODE = :TABLE_CODE ORDER BY CONSTRAINT_CODE WITH "
    "OPTION LOCK_MODE(NO LOCK)";
// One row per column pair, in key order.
constexpr const char* kForeignKeySql =
    "SELECT R.CONSTRAINT_CODE, TRIM(R.CONSTRAINT_NAME), TRIM(C.COLUMN_NAME), TRIM(R.REF_SCHEMA_NAME), "
    "TRIM(R.REF_TABLE_NAME), TRIM(R.REF_COLUMN_NAME), TRIM(R.UPDATE_RULE), TRIM(R.DELETE_RULE) FROM "
    "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R, RDBII_SYSTEM.RDBII_COLUMN_USAGE U, RDBII_SYSTEM.RDBII_COLUMN C "
    "WHERE R.DB_CODE = :DB_CODE AND R.SCHEMA_CODE = :SCHEMA_CODE AND R.TABLE_CODE = :TABLE_CODE AND U.DB_CODE = "
    "R.DB_CODE AND U.SCHEMA_CODE = R.SCHEMA_CODE AND U.TABLE_CODE = R.TABLE_CODE AND U.OBJECT_CODE = "
    "R.CONSTRAINT_CODE AND U.LIST_TYPE = 'F' AND U.ORDINAL_POSITION = R.ORDINAL_POSITION AND C.DB_CODE = U.DB_CODE "
    "AND C.SCHEMA_CODE = U.SCHEMA_CODE AND C.TABLE_CODE = U.TABLE_CODE AND C.COLUMN_CODE = U.COLUMN_CODE ORDER BY "
    "R.CONSTRAINT_CODE, R.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";
enum : size_t {
  kKeyCodeField = 0,
  kKeyNameField,
  kKeyColumnField,
  kRefSchemaField,
  kRefTableField,
  kRefColumnField,
  kUpdateRuleField,
  kDeleteRuleField
};

// Whether the catalogue keeps the table at all: one that does not (a
// server's older dictionary) has no such constraints to read.
bool CatalogueKeeps(TovConnectionWindow& window, const char* table) {
  return !window.OpenSQLParams(kDictionaryTableProbe, {table}).Eof();
}

}  // namespace

std::vector<TCheckConstraint> ReadCheckConstraints(TovConnectionWindow& window,
                                                   const std::vector<std::string>& codes) {
  std::vector<TCheckConstraint> checks;
  if (!CatalogueKeeps(window, kCheckTable)) return checks;
  for (TovSQLQuery& q = window.OpenSQLParams(kCheckSql, codes); !q.Eof(); q.Next())
    checks.push_back({q.AsString(kKeyNameField), q.AsString(kKeyColumnField), q.AsString(kKeyCodeField)});
  return checks;
}

std::vector<TForeignKey> ReadForeignKeys(TovConnectionWindow& window, const std::vector<std::string>& codes) {
  std::vector<TForeignKey> keys;
  if (!CatalogueKeeps(window, kReferentialTable)) return keys;
  for (TovSQLQuery& q = window.OpenSQLParams(kForeignKeySql, codes); !q.Eof(); q.Next()) {
    const std::string code = q.AsString(kKeyCodeField);
    if (keys.empty() || keys.back().Code != code) {
      TForeignKey key;
      key.Name = q.AsString(kKeyNameField);
      key.RefSchema = q.AsString(kRefSchemaField);
      key.RefTable = q.AsString(kRefTableField);
      key.UpdateRule = q.AsString(kUpdateRuleField);
      key.DeleteRule = q.AsString(kDeleteRuleField);
      key.Code = code;
      keys.push_back(key);
    }
    keys.back().Columns.push_back(q.AsString(kKeyColumnField));
    keys.back().RefColumns.push_back(q.AsString(kRefColumnField));
  }
  return keys;
}
