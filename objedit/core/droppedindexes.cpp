/*
 * Names the indexes whose key includes a column missing from a new column list.
 * ReadIndexesOnGoneColumns reads every index and key column pair of the table from the catalogue
 * and hands them to IndexesOnGoneColumns, which does the comparing.
 */
#include "objedit/core/droppedindexes.h"

#include <algorithm>

#include "app/core/dsymfoware.h"
#include "app/core/odsql.h"
#include "app/core/ovconnwin.h"
#include "objedit/core/ftablecatalog.h"

namespace {

constexpr const char* kIndexKeySql =
    "SELECT TRIM(B.INDEX_DSO_NAME), TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_INDEX B, "
    "RDBII_SYSTEM.RDBII_COLUMN_USAGE C, RDBII_SYSTEM.RDBII_COLUMN A WHERE B.DB_CODE = :DB_CODE AND B.SCHEMA_CODE = "
    ":SCHEMA_CODE AND B.TABLE_CODE = :TABLE_CODE AND C.DB_CODE = B.DB_CODE AND C.SCHEMA_CODE = B.SCHEMA_CODE AND "
    "C.TABLE_CODE = B.TABLE_CODE AND C.OBJECT_CODE = B.INDEX_DSO_CODE AND C.LIST_TYPE = 'I' AND A.DB_CODE = "
    "C.DB_CODE AND A.SCHEMA_CODE = C.SCHEMA_CODE AND A.TABLE_CODE = C.TABLE_CODE AND A.COLUMN_CODE = C.COLUMN_CODE "
    "ORDER BY B.INDEX_DSO_CODE, C.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";

}  // namespace

std::vector<std::string> IndexesOnGoneColumns(const std::vector<TIndexKeyColumn>& keys,
                                              const std::vector<std::string>& columns) {
  std::vector<std::string> gone;
  // Names compare exactly, case included; an index is listed once, at its first key row whose
  // column is gone. Example: rows (I1, A), (I1, B), (I2, A) with columns {A} give {I1}.
  for (const TIndexKeyColumn& key : keys)
    if (std::find(columns.begin(), columns.end(), key.Column) == columns.end() &&
        std::find(gone.begin(), gone.end(), key.Index) == gone.end())
      gone.push_back(key.Index);
  return gone;
}

std::vector<std::string> ReadIndexesOnGoneColumns(TovConnectionWindow& window, const std::string& schema,
                                                  const std::string& table, const std::vector<std::string>& columns) {
  std::vector<TIndexKeyColumn> keys;
  CatalogueRead(window, [&] {
    const std::string database = window.Module().Connection.DataSource;
    // The database is the connection's data source; the three codes fill :DB_CODE, :SCHEMA_CODE
    // and :TABLE_CODE in that order, and TRIM gives names without padding to compare with columns.
    const std::vector<std::string> codes{window.GetDBCode(database), window.GetSchemaCode(database, schema),
                                         window.GetTableCode(database, schema, table)};
    for (TovSQLQuery& q = window.OpenSQLParams(kIndexKeySql, codes); !q.Eof(); q.Next())
      keys.push_back({q.AsString(size_t{0}), q.AsString(1)});
  });
  return IndexesOnGoneColumns(keys, columns);
}
