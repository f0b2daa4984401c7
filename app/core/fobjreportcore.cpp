/*
 * Supplies the pieces of the object list report. Entries are first sorted by SortReportEntries.
 * ReportGroups then merges neighbouring entries that share a kind and schema into one worksheet
 * group with a unique name. ReportSizes, BodyBlockCopies and BodyGrid place each object's items
 * into a cell grid by the report definition's row and column placements. CreateTimeQuery and
 * CommentQuery give the catalogue queries for an object's kind. The per-kind report callbacks live
 * in one static map, which RegisterObjectReport writes and ObjectReport reads.
 */
#include "app/core/fobjreportcore.h"

#include <QString>

#include <algorithm>
#include <map>
#include <set>

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"

namespace {

// The sort key "kind,schema,name" orders entries by kind first, then schema, then name.
std::string EntryText(const TListReportEntry& entry) { return entry.KindName + "," + entry.Schema + "," + entry.Name; }

// Entries whose sanitized "kind.schema" is equal go on the same sheet.
std::string SheetKey(const TListReportEntry& entry) { return SanitizeFileName(entry.KindName + "." + entry.Schema); }

// A function-local static, created on first use. A pointer from ObjectReport stays valid until
// that kind is erased; registering the kind again overwrites the entry in place.
std::map<int, TObjectReport>& Reports() {
  static std::map<int, TObjectReport> reports;
  return reports;
}

// Table and view share their catalogue table and their comment type.
constexpr const char* kTableCommentQuery =
    "SELECT C.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C "
    "ON C.DB_CODE = A.DB_CODE AND C.SCHEMA_CODE = A.SCHEMA_CODE AND C.TABLE_CODE = A.TABLE_CODE "
    "AND C.COMMENT_TYPE = 'TV'  WHERE TRIM(A.DB_NAME) = :DB AND TRIM(A.SCHEMA_NAME) = :SCHEMA "
    "AND TRIM(A.TABLE_NAME) = :NAME";
// The procedure-or-function condition and the name clause are appended by CommentQuery.
constexpr const char* kRoutineCommentHead =
    "SELECT C.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_PROC A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C "
    "ON C.DB_CODE = A.DB_CODE AND C.SCHEMA_CODE = A.SCHEMA_CODE AND C.TABLE_CODE = A.PROCEDURE_CODE  "
    "WHERE TRIM(A.DB_NAME) = :DB AND TRIM(A.SCHEMA_NAME) = :SCHEMA AND A.PROCEDURE_CODE = C.TABLE_CODE";
constexpr const char* kRoutineCommentName = " AND TRIM(A.PROCEDURE_NAME) = :NAME";

}  // namespace

// The comparison ignores case over the whole key, and the stable sort keeps the input order of
// keys that are equal ignoring case.
void SortReportEntries(std::vector<TListReportEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const TListReportEntry& a, const TListReportEntry& b) {
    return QString::fromStdString(EntryText(a)).compare(QString::fromStdString(EntryText(b)), Qt::CaseInsensitive) < 0;
  });
}

// First tries the name cut to kSheetNameWidth. While that name is taken, it tries "(2)", "(3)" and
// so on, each time cutting the name shorter by the suffix's length so the result still fits the
// width.
std::string UniqueSheetName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  std::string sheet = CutToWidth(name, kSheetNameWidth);
  for (int number = 2; taken(sheet); ++number) {
    const QString suffix = QString("(%1)").arg(number);
    sheet = CutToWidth(name, kSheetNameWidth - static_cast<int>(suffix.size())) + suffix.toStdString();
  }
  return sheet;
}

std::vector<TReportGroup> ReportGroups(const std::vector<TListReportEntry>& entries) {
  std::vector<TReportGroup> groups;
  std::set<std::string> names;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Only neighbouring entries merge, so the entries must already be sorted; otherwise one kind
    // and schema would get several sheets.
    if (i > 0 && SheetKey(entries[i]) == SheetKey(entries[i - 1])) {
      ++groups.back().Count;
      continue;
    }
    // Sheet names ignore case in a workbook.
    const auto taken = [&](const std::string& n) { return names.count(QString::fromStdString(n).toUpper().toStdString()) > 0; };
    const std::string sheet = UniqueSheetName(SheetKey(entries[i]), taken);
    names.insert(QString::fromStdString(sheet).toUpper().toStdString());
    // A group records its first entry's index and starts at a count of 1; later neighbours with
    // the same key increase the count.
    groups.push_back({entries[i].KindName, entries[i].Schema, sheet, i, 1});
  }
  return groups;
}

// WidestColumn is the largest column over header and body placements; RowsPerObject is the largest
// body row, since each object takes that many rows.
TReportSizes ReportSizes(const TReportDefinition& definition) {
  TReportSizes sizes;
  for (const auto* list : {&definition.Header, &definition.Body})
    for (const TReportPlacement& p : *list) sizes.WidestColumn = std::max(sizes.WidestColumn, p.Col);
  for (const TReportPlacement& p : definition.Body) sizes.RowsPerObject = std::max(sizes.RowsPerObject, p.Row);
  return sizes;
}

// Blocks = ceil(count / BodyCount), and the first block needs no copy. With BodyTop 5, BodyCount
// 10, RowsPerObject 2 and 25 objects there are 3 blocks, so copies start at rows 25 and 45.
std::vector<int32_t> BodyBlockCopies(const TReportDefinition& definition, const TReportSizes& sizes, size_t count) {
  std::vector<int32_t> rows;
  const size_t perBlock = static_cast<size_t>(definition.BodyCount);
  const size_t blocks = (count + perBlock - 1) / perBlock;
  for (size_t b = 1; b < blocks; ++b)
    rows.push_back(definition.BodyTop + static_cast<int32_t>(b) * definition.BodyCount * sizes.RowsPerObject);
  return rows;
}

// Placements are 1-based and each object takes RowsPerObject rows; items without a value stay
// nullopt. With RowsPerObject 3, object j = 2 and a placement at row 2, column 4, the value lands
// in grid[7][3].
std::vector<std::vector<std::optional<std::string>>> BodyGrid(const TReportDefinition& definition,
                                                              const TReportSizes& sizes, size_t count,
                                                              const TGridValue& value) {
  std::vector<std::vector<std::optional<std::string>>> grid(
      count * static_cast<size_t>(sizes.RowsPerObject),
      std::vector<std::optional<std::string>>(static_cast<size_t>(sizes.WidestColumn)));
  for (size_t j = 0; j < count; ++j)
    for (const TReportPlacement& p : definition.Body)
      if (std::optional<std::string> v = value(j, p.Item))
        grid[j * static_cast<size_t>(sizes.RowsPerObject) + static_cast<size_t>(p.Row - 1)][static_cast<size_t>(p.Col - 1)] =
            std::move(v);
  return grid;
}

// Every query binds :DB, :SCHEMA and :NAME. Only the index query matches database and schema by
// code columns, flagged by the second member as true; its name is the index DSO name.
std::optional<TCreateTimeQuery> CreateTimeQuery(int kind) {
  const auto query = [](const char* table, const char* db, const char* schema, const char* name, bool codes) {
    return TCreateTimeQuery{std::string("SELECT CREATE_TIME FROM RDBII_SYSTEM.RDBII_") + table + " WHERE " + db +
                                " = :DB AND " + schema + " = :SCHEMA AND " + name + " = :NAME",
                            codes};
  };
  switch (kind) {
    case okTable:
    case okView:
      return query("TABLE", "DB_NAME", "SCHEMA_NAME", "TABLE_NAME", false);
    case okIndex:
      return query("INDEX", "DB_CODE", "SCHEMA_CODE", "INDEX_DSO_NAME", true);
    case okProcedure:
    case okFunction:
      return query("PROC", "DB_NAME", "SCHEMA_NAME", "PROCEDURE_NAME", false);
    case okTrigger:
      return query("TRIGGER", "TRIG_DB_NAME", "TRIG_SCHEMA_NAME", "TRIG_NAME", false);
    case okSequence:
      return query("SEQUENCE", "DB_NAME", "SCHEMA_NAME", "SEQUENCE_NAME", false);
    default:
      return std::nullopt;
  }
}

// Procedures and functions are told apart by PROCEDURE_TYPE 1 or 2, and procedures also need
// ROUTINE_TYPE 0. Other kinds have no comment query.
std::optional<std::string> CommentQuery(int kind) {
  switch (kind) {
    case okTable:
    case okView:
      return kTableCommentQuery;
    case okProcedure:
      return std::string(kRoutineCommentHead) + " AND A.PROCEDURE_TYPE = 1 AND ROUTINE_TYPE = 0" + kRoutineCommentName;
    case okFunction:
      return std::string(kRoutineCommentHead) + " AND A.PROCEDURE_TYPE = 2" + kRoutineCommentName;
    default:
      return std::nullopt;
  }
}

// Registering a report with neither callback removes the kind's entry, so ObjectReport then
// returns nullptr for it.
void RegisterObjectReport(int kind, TObjectReport report) {
  if (!report.CreateReportFile && !report.CreateReportSheet)
    Reports().erase(kind);
  else
    Reports()[kind] = std::move(report);
}

const TObjectReport* ObjectReport(int kind) {
  const auto it = Reports().find(kind);
  return it == Reports().end() ? nullptr : &it->second;
}
