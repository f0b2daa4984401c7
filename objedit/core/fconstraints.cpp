/*
 * Reads CHECK and FOREIGN KEY constraints from the catalogue, first probing that the catalogue has
 * the table that holds them and giving nothing when it does not. Foreign keys come as one row per
 * column pair and are folded into one TForeignKey per constraint code. Referencing keys take two
 * steps: the other tables that reference the given table by name are listed, then each one's own
 * foreign keys are read with its codes and filtered.
 */
#include "objedit/core/fconstraints.h"

#include <utility>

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
// The other tables whose foreign keys reference a table, by its names.
constexpr const char* kReferencingTablesSql =
    "SELECT DISTINCT T.DB_CODE, T.SCHEMA_CODE, T.TABLE_CODE, TRIM(T.SCHEMA_NAME), TRIM(T.TABLE_NAME) FROM "
    "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R, RDBII_SYSTEM.RDBII_TABLE T WHERE R.DB_CODE = :DB_CODE AND "
    "TRIM(R.REF_SCHEMA_NAME) = :SCHEMA_NAME AND TRIM(R.REF_TABLE_NAME) = :TABLE_NAME AND R.TABLE_CODE <> :TABLE_CODE "
    "AND T.DB_CODE = R.DB_CODE AND T.TABLE_CODE = R.TABLE_CODE ORDER BY 4, 5 WITH OPTION LOCK_MODE(NO LOCK)";
// Its fields: the table's three codes, then its schema and name.
constexpr size_t kChildCodesFields = 3;
constexpr size_t kChildSchemaField = 3;
constexpr size_t kChildTableField = 4;
// Positions in kForeignKeySql's select list, in the same order.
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
  // kDictionaryTableProbe takes the table's name; any row means the catalogue has it.
  return !window.OpenSQLParams(kDictionaryTableProbe, {table}).Eof();
}

}  // namespace

std::vector<TCheckConstraint> ReadCheckConstraints(TovConnectionWindow& window,
                                                   const std::vector<std::string>& codes) {
  std::vector<TCheckConstraint> checks;
  if (!CatalogueKeeps(window, kCheckTable)) return checks;
  // The enum values serve as positions of kCheckSql's select list here: 1 is the name, 2 the
  // condition and 0 the code.
  for (TovSQLQuery& q = window.OpenSQLParams(kCheckSql, codes); !q.Eof(); q.Next())
    checks.push_back({q.AsString(kKeyNameField), q.AsString(kKeyColumnField), q.AsString(kKeyCodeField)});
  return checks;
}

std::vector<TForeignKey> ReadForeignKeys(TovConnectionWindow& window, const std::vector<std::string>& codes) {
  std::vector<TForeignKey> keys;
  if (!CatalogueKeeps(window, kReferentialTable)) return keys;
  for (TovSQLQuery& q = window.OpenSQLParams(kForeignKeySql, codes); !q.Eof(); q.Next()) {
    const std::string code = q.AsString(kKeyCodeField);
    // Rows are ordered by constraint code, so a new code starts a new key and later rows only add
    // column pairs. Example: code 5 rows A to X, then B to Y, give one key with Columns {A, B} and
    // RefColumns {X, Y}.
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

std::vector<TReferencingKey> ReadReferencingKeys(TovConnectionWindow& window, const std::string& schema,
                                                 const std::string& table, const std::vector<std::string>& codes) {
  std::vector<TReferencingKey> found;
  if (!CatalogueKeeps(window, kReferentialTable)) return found;
  std::vector<std::pair<TReferencingKey, std::vector<std::string>>> children;
  // codes[0] and codes[2] are the database and table codes, so codes must hold three entries; the
  // table code leaves out the table's own references to itself.
  for (TovSQLQuery& q = window.OpenSQLParams(kReferencingTablesSql, {codes[0], schema, table, codes[2]}); !q.Eof();
       q.Next()) {
    std::vector<std::string> childCodes;
    for (size_t i = 0; i < kChildCodesFields; ++i) childCodes.push_back(q.AsString(i));
    children.push_back({{q.AsString(kChildSchemaField), q.AsString(kChildTableField), {}}, childCodes});
  }
  // All referencing tables are collected first, so this query is read to its end before
  // ReadForeignKeys opens others on the same window. A referencing table may also have keys to
  // other tables; only those naming this schema and table, compared on trimmed names, are kept.
  for (const auto& [child, childCodes] : children)
    for (const TForeignKey& key : ReadForeignKeys(window, childCodes))
      if (key.RefSchema == schema && key.RefTable == table) found.push_back({child.Schema, child.Table, key});
  return found;
}
