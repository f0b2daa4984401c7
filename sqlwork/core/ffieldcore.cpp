/*
 * Builds the SQL text that the field picker sends and writes: catalogue queries for a schema's
 * tables and views, for one table's primary-key columns and for its columns; the type text of a
 * column from its catalogue codes; and SELECT, INSERT and UPDATE skeletons from the chosen tables
 * and columns. Names go through QuoteIdent and are joined by the local Joined helper, and the
 * skeletons end in FormatSQL. The queries bind :DATABASE and :OWNER, plus :NAME when they read one
 * table.
 */
#include "sqlwork/core/ffieldcore.h"

#include <array>

#include "app/core/ovformat.h"
#include "app/core/ovkinds.h"
#include "app/core/ovlinebreak.h"
#include "app/core/zarur.h"

namespace {

// Appended to the table-list query so that it ends with the same option as the two fixed catalogue
// queries below.
constexpr char kLockOption[] = " WITH OPTION LOCK_MODE(NO LOCK)";
// TABLE_TYPE codes for the IN list of FieldTableSQL, one string per flag; with both flags set, the
// four codes are joined by a comma.
constexpr char kTableKinds[] = "'BS', 'TD', 'TP'";
constexpr char kViewKinds[] = "'VW'";
// A column with this DataType is not looked up in kTypeNames: it is named by the prefix below and
// its qualifier, and the trailing blank separates the two.
constexpr char kIntervalCode[] = "IT";
constexpr char kIntervalName[] = "INTERVAL ";

struct TTypeName {
  const char* Code;
  const char* Name;
};
// The picker writes "INT" where the editors write "INTEGER".
constexpr std::array<TTypeName, 15> kTypeNames = {{{"CH", "CHAR"},
                                                   {"CV", "CHAR VARYING"},
                                                   {"BL", "BLOB"},
                                                   {"CN", "NCHAR"},
                                                   {"NV", "NCHAR VARYING"},
                                                   {"IN", "INT"},
                                                   {"SI", "SMALLINT"},
                                                   {"DT", "DATE"},
                                                   {"NU", "NUMERIC"},
                                                   {"DE", "DECIMAL"},
                                                   {"FL", "FLOAT"},
                                                   {"DP", "DOUBLE PRECISION"},
                                                   {"RE", "REAL"},
                                                   {"TI", "TIME"},
                                                   {"TM", "TIMESTAMP"}}};

// The radix must convert to an int. When it does not (a null value, for one), the qualifier is
// empty and the type reads just "INTERVAL ". Precision and scale are passed on as text.
std::string IntervalQualifier(const QVariant& radix, const QVariant& precision, const QVariant& scale) {
  bool ok = false;
  const int number = radix.toInt(&ok);
  return ok ? IntervalQualifierText(number, precision.toString().toStdString(), scale.toString().toStdString())
            : std::string();
}

// The first table with that name gives the alias. If none matches, the empty string makes the
// caller write the bare quoted column.
std::string AliasOf(const std::vector<TFieldTable>& tables, const std::string& name) {
  for (const TFieldTable& table : tables)
    if (table.Name == name) return table.Alias;
  return {};
}

// The separator goes before an item only once the text so far is non-empty: {"a","b"} gives "a,b",
// an empty list gives "", and leading empty items add no separator.
std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

std::string Qualified(const std::string& schema, const std::string& table) {
  return QuoteIdent(schema) + "." + QuoteIdent(table);
}

// Each name is quoted and then gets `suffix`: UpdateSkeleton passes "= " to make assignment stubs,
// and InsertSkeleton passes nothing.
std::vector<std::string> QuotedColumns(const std::vector<TFieldColumn>& columns, const char* suffix) {
  std::vector<std::string> names;
  for (const TFieldColumn& column : columns) names.push_back(QuoteIdent(column.Column) + suffix);
  return names;
}

}  // namespace

std::string FieldTableSQL(bool tables, bool views) {
  std::vector<std::string> kinds;
  if (tables) kinds.emplace_back(kTableKinds);
  if (views) kinds.emplace_back(kViewKinds);
  return "SELECT TRIM(TABLE_NAME), TABLE_TYPE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_TYPE IN (" +
         Joined(kinds, ",") + ") AND TRIM(DB_NAME) = :DATABASE AND TRIM(SCHEMA_NAME) = :OWNER" + kLockOption;
}

// The key columns of one table in column order, taken from constraints of type 'PK'; binds
// :DATABASE, :OWNER and :NAME.
const char* const kFieldIndexSQL =
    "SELECT TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN A LEFT OUTER JOIN RDBII_SYSTEM.KEY_COLUMN_USAGE B "
    "ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.TABLE_CODE = B.TABLE_CODE AND "
    "A.COLUMN_CODE = B.COLUMN_CODE LEFT OUTER JOIN RDBII_SYSTEM.TABLE_CONSTRAINTS C ON A.DB_CODE = C.DB_CODE AND "
    "A.SCHEMA_CODE = C.SCHEMA_CODE AND A.TABLE_CODE = C.TABLE_CODE AND B.CONSTRAINT_CODE = C.CONSTRAINT_CODE "
    "LEFT OUTER JOIN RDBII_SYSTEM.RDBII_TABLE D ON A.DB_CODE = D.DB_CODE AND A.SCHEMA_CODE = D.SCHEMA_CODE AND "
    "A.TABLE_CODE = D.TABLE_CODE WHERE TRIM(D.DB_NAME) = :DATABASE AND D.SCHEMA_NAME = :OWNER AND "
    "D.TABLE_NAME = :NAME AND C.CONSTRAINT_TYPE = 'PK' ORDER BY A.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";

// A row's values come in this order: name, type code, length, precision, scale, length again, the
// constant 'C', radix and comment.
const char* const kFieldColumnSQL =
    "SELECT TRIM(A.COLUMN_NAME), A.DATA_TYPE, A.CHAR_MAX_LENGTH, A.NUMERIC_PRECISION, A.NUMERIC_SCALE, "
    "A.CHAR_MAX_LENGTH, 'C' CHAR_USED, A.NUMERIC_RADIX, C.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COLUMN A "
    "LEFT OUTER JOIN RDBII_SYSTEM.RDBII_TABLE B ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND "
    "A.TABLE_CODE = B.TABLE_CODE LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON A.DB_CODE = C.DB_CODE AND "
    "A.SCHEMA_CODE = C.SCHEMA_CODE AND A.TABLE_CODE = C.TABLE_CODE AND A.COLUMN_CODE = C.COLUMN_CODE WHERE "
    "TRIM(B.DB_NAME) = :DATABASE AND B.SCHEMA_NAME = :OWNER AND B.TABLE_NAME = :NAME ORDER BY A.ORDINAL_POSITION "
    "WITH OPTION LOCK_MODE(NO LOCK)";

// An unknown code gives an empty text with no size. Otherwise ColumnSizeText decides the part in
// parentheses: for code "CV" and a size text of "20" the result is "CHAR VARYING(20)", and an
// empty size text leaves the name alone.
std::string FieldTypeText(const TColumnTypeFields& field) {
  std::string name;
  if (field.DataType == kIntervalCode) {
    name = kIntervalName + IntervalQualifier(field.Radix, field.Precision, field.Scale);
  } else {
    // The scan does not stop at a match, but the codes in the table are distinct, so at most one
    // of them sets the name.
    for (const TTypeName& type : kTypeNames)
      if (field.DataType == type.Code) name = type.Name;
  }
  if (name.empty()) return {};
  const std::string size = ColumnSizeText(name, field.Length, field.Precision, field.Scale);
  return size.empty() ? name : name + "(" + size + ")";
}

std::string FieldCaption(const TFieldColumn& column) {
  return column.Table.empty() ? column.Column : column.Table + "." + column.Column;
}

std::string CopyTableText(const std::vector<std::string>& tables) {
  std::vector<std::string> names;
  for (const std::string& table : tables) names.push_back(QuoteIdent(table));
  return Joined(names, ",");
}

// A column gets its table's alias as an unquoted prefix only when it names a table and that table
// has a non-empty alias in `tables`; otherwise the quoted column stands alone.
std::string CopyColumnText(const std::vector<TFieldColumn>& columns, const std::vector<TFieldTable>& tables) {
  std::vector<std::string> names;
  for (const TFieldColumn& column : columns) {
    const std::string alias = column.Table.empty() ? std::string() : AliasOf(tables, column.Table);
    names.push_back(alias.empty() ? QuoteIdent(column.Column) : alias + "." + QuoteIdent(column.Column));
  }
  return Joined(names, ",");
}

// With no columns the list is "*". Table aliases are written after the qualified names only when
// more than one table is chosen.
std::string SelectSkeleton(const std::string& schema, const std::vector<TFieldTable>& tables,
                           const std::vector<TFieldColumn>& columns) {
  std::vector<std::string> from;
  for (const TFieldTable& table : tables) {
    std::string item = Qualified(schema, table.Name);
    if (tables.size() > 1) item += " " + table.Alias;
    from.push_back(item);
  }
  const std::string list = columns.empty() ? std::string("*") : CopyColumnText(columns, tables);
  return FormatSQL("SELECT " + list + " FROM " + Joined(from, ","));
}

// The column list is left out when no columns are chosen, and VALUES() is written empty.
std::string InsertSkeleton(const std::string& schema, const std::string& table,
                           const std::vector<TFieldColumn>& columns) {
  std::string text = "INSERT INTO " + Qualified(schema, table);
  if (!columns.empty()) text += " (" + Joined(QuotedColumns(columns, ""), ",") + ")";
  return FormatSQL(text + " VALUES()");
}

// Each quoted column, followed by "= ", goes on its own line after SET, and the lines are joined
// by a comma and kLineBreak. No WHERE clause is written, and with no columns the text is just
// "SET" and a break.
std::string UpdateSkeleton(const std::string& schema, const std::string& table,
                           const std::vector<TFieldColumn>& columns) {
  const std::string separator = std::string(",") + kLineBreak;
  return FormatSQL("UPDATE " + Qualified(schema, table) + " SET" + kLineBreak +
                   Joined(QuotedColumns(columns, "= "), separator.c_str()));
}
