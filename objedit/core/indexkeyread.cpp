/*
 * Reads the keys of one index from the catalogue. When the probe finds the key table, each key
 * comes with its column, expression and order. When the probe finds no table, or that table holds
 * no row for the index, the index's column usage list is read instead and each key holds its
 * column name alone. Both queries sort by ordinal position and are opened with the same keyArgs.
 */
#include "objedit/core/indexkeyread.h"

#include "app/core/fobjectcore.h"
#include "app/core/odsql.h"
#include "app/core/ovconnwin.h"
#include "objedit/core/findexcore.h"

namespace {

constexpr const char* kIndexKeyColumnsSql =
    "SELECT TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN A, RDBII_SYSTEM.RDBII_COLUMN_USAGE B WHERE "
    "A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.TABLE_CODE = B.TABLE_CODE AND A.COLUMN_CODE = "
    "B.COLUMN_CODE AND B.DB_CODE = :DB_CODE AND B.OBJ_SCHEMA_CODE = :OBJ_SCHEMA_CODE AND B.OBJECT_CODE = "
    ":OBJECT_CODE AND B.TABLE_CODE = :TABLE_CODE AND B.LIST_TYPE = 'I' ORDER BY B.ORDINAL_POSITION";
// The outer join keeps a key row even when no column matches it.
constexpr const char* kIndexKeyRowsSql =
    "SELECT TRIM(A.COLUMN_NAME), B.KEY_EXPRESSION, B.KEY_ORDER FROM RDBII_SYSTEM.RDBII_INDEX_KEY B LEFT OUTER JOIN "
    "RDBII_SYSTEM.RDBII_COLUMN A ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.TABLE_CODE = "
    "B.TABLE_CODE AND A.COLUMN_CODE = B.COLUMN_CODE WHERE B.DB_CODE = :DB_CODE AND B.SCHEMA_CODE = :SCHEMA_CODE AND "
    "B.INDEX_DSO_CODE = :INDEX_DSO_CODE AND B.TABLE_CODE = :TABLE_CODE ORDER BY B.ORDINAL_POSITION";
// Field positions in kIndexKeyRowsSql's select list.
enum : size_t { kReadKeyColumnField = 0, kReadKeyExpressionField, kReadKeyOrderField };

}  // namespace

std::vector<TIndexKey> ReadIndexKeys(TovConnectionWindow& window, const std::vector<std::string>& keyArgs) {
  std::vector<TIndexKey> keys;
  // The probe yields a row only when the catalogue holds the key table.
  if (!window.OpenSQLParams(kDictionaryTableProbe, {kIndexKeyTable}).Eof())
    for (TovSQLQuery& q = window.OpenSQLParams(kIndexKeyRowsSql, keyArgs); !q.Eof(); q.Next())
      keys.push_back(IndexKeyOfCatalogue(q.AsString(kReadKeyColumnField), q.AsString(kReadKeyExpressionField),
                                         q.AsString(kReadKeyOrderField)));
  // This fallback also runs when the key table exists but gave no row for this index.
  if (keys.empty())
    for (TovSQLQuery& q = window.OpenSQLParams(kIndexKeyColumnsSql, keyArgs); !q.Eof(); q.Next())
      keys.push_back(TIndexKey(q.AsString(size_t{0})));
  return keys;
}
