/*
 * Looks up a stored function in the catalogue and returns how many values a call passes plus the
 * type of its result. One query joins the procedure row to its column rows and to the interval
 * table, ordered by the column's position. Each row that is not the return column counts as an
 * input. The return row fills `result`'s type, and its precision, scale and qualifier where they
 * are not null. A statement that fails to prepare or step raises SqlError.
 */
#include "standin/symfoware/catalogue/functionshape.h"

#include <sqlite3.h>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// The columns of the query.
enum TShapeColumn { kColumnType, kDataType, kPrecision, kScale, kQualifier };

}  // namespace

std::optional<TFunctionShape> FunctionShape(sqlite3* db, const std::string& schema, const std::string& name) {
  // Outer joins keep the procedure's own row even when it has no column rows, so a matching
  // function always yields at least one row. The interval join matches on both code and ordinal
  // position, so a qualifier belongs to exactly one column.
  const std::string sql = "SELECT C.COLUMN_TYPE, C.DATA_TYPE, C.NUMERIC_PRECISION, C.NUMERIC_SCALE, I.QUALIFIER FROM " +
                          Qualified("RDBII_PROC") + " P LEFT OUTER JOIN " + Qualified("RDBII_PROC_COL") +
                          " C ON C.PROCEDURE_CODE = P.PROCEDURE_CODE LEFT OUTER JOIN " +
                          Qualified(kRoutineIntervalTable) +
                          " I ON I.PROCEDURE_CODE = C.PROCEDURE_CODE AND I.ORDINAL_POSITION = C.ORDINAL_POSITION "
                          "WHERE P.SCHEMA_NAME = ? AND "
                          "P.PROCEDURE_NAME = ? AND P.PROCEDURE_TYPE = ? ORDER BY C.ORDINAL_POSITION";
  SqliteStatement q(db, sql);
  if (!q.Ok()) throw platform::SqlError(q.Error());
  q.Bind(1, schema);
  q.Bind(2, name);
  q.Bind(3, kFunctionType);
  std::optional<TFunctionShape> shape;
  int step = SQLITE_ROW;
  while ((step = q.Step()) == SQLITE_ROW) {
    // The shape is made on the first row, so a function with no columns still returns zero inputs,
    // while no rows at all returns nullopt.
    if (!shape) shape.emplace();
    // A function without parameters or result has its row alone.
    if (q.IsNull(kColumnType)) continue;
    if (q.Int(kColumnType) != kModeReturn) {
      ++shape->inputs;
      continue;
    }
    TRoutineParam& result = shape->result;
    result.mode = kModeReturn;
    result.dataType = static_cast<int>(q.Int(kDataType));
    if (!q.IsNull(kPrecision)) result.precision = static_cast<int>(q.Int(kPrecision));
    if (!q.IsNull(kScale)) result.scale = static_cast<int>(q.Int(kScale));
    if (!q.IsNull(kQualifier)) result.qualifier = static_cast<int>(q.Int(kQualifier));
  }
  // The loop stops on any code but SQLITE_ROW, and anything other than SQLITE_DONE raises, so a
  // partly read shape is never returned.
  if (step != SQLITE_DONE) throw platform::SqlError(q.Error());
  return shape;
}

}  // namespace symfoware
