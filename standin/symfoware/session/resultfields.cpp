/*
 * Describes each column of a prepared SQLite statement as a platform::SqlFieldDef. StatementFields
 * sizes the list from the column count, types each column that declares no type from the current
 * row's storage class when there is a row, then hands the list to DescribeResultFields.
 * DescribeResultFields sets each name. For a column with a declared type it parses the declaration
 * once per distinct text into the caller's map, maps its code to a TFieldType, and fills size,
 * precision, scale and nullability. Through SetBaseColumn it also sets the base schema, table and
 * column.
 */
#include "standin/symfoware/session/resultfields.h"

#include <strings.h>

#include <cctype>
#include <string_view>

#include <QString>

#include "platform/sqlmarkers.h"

namespace symfoware {

namespace {

// A linear search of a fixed table of two-letter codes in which several codes share one type, e.g.
// three of them give ftFloat; a code not in the table, an empty one included, gives ftUnknown.
TFieldType FieldTypeOfCode(const std::string& code) {
  struct Entry {
    const char* code;
    TFieldType type;
  };
  static const Entry kTable[] = {
      {"CH", TFieldType::ftString},     {"CV", TFieldType::ftString},   {"CN", TFieldType::ftWideString},
      {"NV", TFieldType::ftWideString}, {"NU", TFieldType::ftBCD},      {"DE", TFieldType::ftBCD},
      {"IN", TFieldType::ftInteger},    {"SI", TFieldType::ftSmallint}, {"FL", TFieldType::ftFloat},
      {"RE", TFieldType::ftFloat},      {"DP", TFieldType::ftFloat},    {"DT", TFieldType::ftDate},
      {"TI", TFieldType::ftTime},       {"TM", TFieldType::ftDateTime}, {"BL", TFieldType::ftBlob},
      {"IT", TFieldType::ftString},
  };
  for (const Entry& e : kTable)
    if (code == e.code) return e.type;
  return TFieldType::ftUnknown;
}

// SQLite names the table behind a view's column too; only a table the
// statement names itself is the result's base table, so a view's result
// stays without one (read-only).
void SetBaseColumn(sqlite3_stmt* stmt, int column, std::string_view text, platform::SqlFieldDef& field) {
  const char* schema = sqlite3_column_database_name(stmt, column);
  const char* table = sqlite3_column_table_name(stmt, column);
  const char* origin = sqlite3_column_origin_name(stmt, column);
  // SQLite gives no origin for a column that is an expression or subquery, so such a column gets
  // no base table.
  if (!schema || !table || !origin) return;
  const std::string_view name(table);
  if (name.empty()) return;
  // Passed through unsigned char so that bytes above 127 are valid input to toupper.
  const int first = std::toupper(static_cast<unsigned char>(name.front()));
  for (size_t at = 0; at + name.size() <= text.size(); ++at) {
    // Most places differ at their first letter already.
    if (std::toupper(static_cast<unsigned char>(text[at])) != first ||
        strncasecmp(text.data() + at, name.data(), name.size()) != 0)
      continue;
    const size_t end = at + name.size();
    // A hit counts only as a whole word: the characters on both sides must not be name characters
    // per IsSqlNameChar, and the start or end of the text also counts as a boundary.
    const bool startsWord = at == 0 || !platform::IsSqlNameChar(text[at - 1]);
    const bool endsWord = end >= text.size() || !platform::IsSqlNameChar(text[end]);
    if (startsWord && endsWord) {
      field.baseSchema = schema;
      field.baseTable = table;
      field.baseColumn = origin;
      return;
    }
  }
}

// A column reads as nullable unless SQLite's metadata marks it NOT NULL or primary key; an
// expression column, or one whose metadata lookup fails, also reads as nullable.
bool ColumnNullable(sqlite3_stmt* stmt, int column) {
  const char* schema = sqlite3_column_database_name(stmt, column);
  const char* table = sqlite3_column_table_name(stmt, column);
  const char* origin = sqlite3_column_origin_name(stmt, column);
  if (!schema || !table || !origin) return true;
  int notNull = 0, primaryKey = 0;
  if (sqlite3_table_column_metadata(sqlite3_db_handle(stmt), schema, table, origin, nullptr, nullptr,
                                    &notNull, &primaryKey, nullptr) != SQLITE_OK)
    return true;
  return !notNull && !primaryKey;
}

// The type Qt gives a column without a declared type: its value's.
TFieldType StoredType(int storage) {
  switch (storage) {
    case SQLITE_INTEGER:
      return TFieldType::ftInteger;
    case SQLITE_FLOAT:
      return TFieldType::ftFloat;
    case SQLITE_BLOB:
      return TFieldType::ftBlob;
    case SQLITE_TEXT:
      return TFieldType::ftString;
    default:
      return TFieldType::ftUnknown;
  }
}

}  // namespace

std::vector<platform::SqlFieldDef> StatementFields(sqlite3_stmt* stmt, bool hasRow, std::string_view sql,
                                                   std::map<std::string, ColumnType, std::less<>>& declaredTypes) {
  std::vector<platform::SqlFieldDef> fields(static_cast<size_t>(sqlite3_column_count(stmt)));
  for (size_t i = 0; i < fields.size(); ++i) {
    const int column = static_cast<int>(i);
    // sqlite3_column_type describes a value only once the statement has stepped to a row. Without
    // a row, a column with no declared type keeps the default-constructed field's type, since
    // DescribeResultFields skips such columns.
    if (!sqlite3_column_decltype(stmt, column) && hasRow) fields[i].type = StoredType(sqlite3_column_type(stmt, column));
  }
  // Declared columns are typed there from their declaration. Undeclared ones keep the type set
  // above.
  DescribeResultFields(stmt, sql, declaredTypes, fields);
  return fields;
}

void DescribeResultFields(sqlite3_stmt* stmt, std::string_view sql,
                          std::map<std::string, ColumnType, std::less<>>& declaredTypes,
                          std::vector<platform::SqlFieldDef>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    int column = static_cast<int>(i);
    if (const char* name = sqlite3_column_name(stmt, column)) fields[i].name = name;
    const char* declared = sqlite3_column_decltype(stmt, column);
    if (!declared) continue;
    // The std::less<> comparator lets find take the const char* without building a string. A
    // declaration not seen before is parsed once with TypeOfDeclaration and kept for later
    // statements.
    auto known = declaredTypes.find(declared);
    if (known == declaredTypes.end())
      known = declaredTypes.emplace(declared, TypeOfDeclaration(QString::fromUtf8(declared))).first;
    const ColumnType& type = known->second;
    fields[i].type = FieldTypeOfCode(type.code);
    // Size prefers the declared length, then the precision, else -1. E.g. a declaration with
    // precision 10 and scale 2 but no length gets size 10, precision 10 and scale 2.
    fields[i].size = type.length.isValid()      ? type.length.toInt()
                     : type.precision.isValid() ? type.precision.toInt()
                                                : -1;
    fields[i].precision = type.precision.isValid() ? type.precision.toInt() : -1;
    fields[i].scale = type.scale.isValid() ? type.scale.toInt() : -1;
    fields[i].nullable = ColumnNullable(stmt, column);
    // The base table is searched for in `sql`, so it must be the text this statement was prepared
    // from.
    SetBaseColumn(stmt, column, sql, fields[i]);
  }
}

}  // namespace symfoware
