/*
 * Reads one table's definition from the RDBII_SYSTEM catalogue through a connection window and
 * shapes it as the table editor would hold it. It also writes foreign-key ALTER statements from
 * that definition. ReadTableHead turns the schema and table names into three catalogue codes, and
 * those codes are the parameters of every later reader. ReadTableDefinition reads the head, then
 * the optional storage report, then the other reads inside CatalogueRead, and passes the storage
 * through FramedTableStorage and FramedTableSpace. TakeForeignKeysTo and BuildForeignKeyAddDDL
 * work as a pair: the first moves keys out of a definition, the second writes them as separate
 * statements.
 */
#include "objedit/core/ftableddl.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "app/core/dsymfoware.h"
#include "app/core/fobjectcore.h"
#include "app/core/odsql.h"
#include "app/core/ovconnwin.h"
#include "app/core/zarur.h"
#include "objedit/core/findexcore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/indexkeyread.h"
#include "objedit/core/rstoragecore.h"

namespace {

// The table's codes, kind and comment (the table's own: 'TV' on no column
// and no index) in one reading.
constexpr const char* kHeadSql =
    "SELECT T.DB_CODE, T.SCHEMA_CODE, T.TABLE_CODE, T.TABLE_TYPE, C.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_TABLE T "
    "LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON C.DB_CODE = T.DB_CODE AND C.SCHEMA_CODE = T.SCHEMA_CODE AND "
    "C.TABLE_CODE = T.TABLE_CODE AND C.COLUMN_CODE = 0 AND C.INDEX_DSO_CODE = 0 AND C.COMMENT_TYPE = 'TV' WHERE "
    "T.DB_NAME = :DB_NAME AND T.SCHEMA_NAME = :SCHEMA_NAME AND T.TABLE_NAME = :TABLE_NAME WITH OPTION "
    "LOCK_MODE(NO LOCK)";
// Fields 0 to 2 are the three codes, in database, schema, table order. Field 3 is the table type,
// and field 4, the unnamed enumerator after 3, is the comment.
enum : size_t { kHeadCodeFields = 3, kHeadTypeField = 3, kHeadCommentField };
constexpr const char* kDdlTemporaryTypes[] = {"TD", "TP"};
// Ordered by position: each row keeps the code it was read with, and
// whether the primary key has it.
constexpr const char* kDdlColumnSql =
    "SELECT TRIM(A.COLUMN_NAME), A.DATA_TYPE, A.CHAR_MAX_LENGTH, A.NUMERIC_PRECISION, A.NUMERIC_SCALE, "
    "TRIM(A.NULLABLE), A.DEFAULT_VALUE, B.COMMENT_VALUE, A.CHAR_MAX_LENGTH, 'B' CHAR_USED, A.NUMERIC_RADIX, "
    "A.COLUMN_CODE, (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE K, RDBII_SYSTEM.RDBII_CONSTRAINT P WHERE "
    "K.DB_CODE = A.DB_CODE AND K.SCHEMA_CODE = A.SCHEMA_CODE AND K.TABLE_CODE = A.TABLE_CODE AND K.COLUMN_CODE = "
    "A.COLUMN_CODE AND K.LIST_TYPE = 'U' AND P.DB_CODE = K.DB_CODE AND P.SCHEMA_CODE = K.SCHEMA_CODE AND "
    "P.TABLE_CODE = K.TABLE_CODE AND P.CONSTRAINT_CODE = K.OBJECT_CODE AND P.CONSTRAINT_TYPE = 'PK') KEY_USES FROM RDBII_SYSTEM.RDBII_COLUMN A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON B.DB_CODE = "
    "A.DB_CODE AND B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE = A.TABLE_CODE AND B.COLUMN_CODE = A.COLUMN_CODE "
    "AND B.INDEX_DSO_CODE = 0 AND B.COMMENT_TYPE = 'CL' WHERE A.DB_CODE = :DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE "
    "AND A.TABLE_CODE = :TABLE_CODE ORDER BY A.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";
// Positions in kDdlColumnSql's select list. Fields 8 and 9 have no name here and are not read.
// KEY_USES (12) counts the column's entries in primary-key usage lists, so any value above 0 marks
// a key column.
enum : size_t {
  kNameField = 0,
  kTypeField,
  kLengthField,
  kPrecisionField,
  kScaleField,
  kNullableField,
  kDefaultField,
  kCommentField,
  kIntervalField = 10,
  kCodeField = 11,
  kKeyUsesField = 12
};
constexpr const char* kUniqueSql =
    "SELECT TRIM(A.COLUMN_NAME),B.OBJECT_CODE FROM RDBII_SYSTEM.RDBII_COLUMN A,RDBII_SYSTEM.RDBII_COLUMN_USAGE B "
    "WHERE A.DB_CODE = :DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE AND A.TABLE_CODE = :TABLE_CODE AND A.COLUMN_CODE = "
    "B.COLUMN_CODE AND B.DB_CODE = A.DB_CODE AND B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE  = A.TABLE_CODE AND "
    "B.LIST_TYPE = 'U' AND B.OBJECT_CODE IN (SELECT CONSTRAINT_CODE FROM RDBII_SYSTEM.RDBII_CONSTRAINT C WHERE "
    "C.DB_CODE = A.DB_CODE AND C.SCHEMA_CODE = A.SCHEMA_CODE AND C.TABLE_CODE  = A.TABLE_CODE AND C.CONSTRAINT_TYPE "
    "= 'UK') ORDER BY B.OBJECT_CODE, B.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kDdlIndexSql =
    "SELECT C.OBJECT_CODE, TRIM(B.INDEX_DSO_NAME), TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN A, "
    "RDBII_SYSTEM.RDBII_INDEX B, RDBII_SYSTEM.RDBII_COLUMN_USAGE C WHERE A.DB_CODE = C.DB_CODE AND A.SCHEMA_CODE = "
    "C.SCHEMA_CODE AND A.TABLE_CODE = C.TABLE_CODE AND A.COLUMN_CODE = C.COLUMN_CODE AND B.INDEX_DSO_CODE = "
    "C.OBJECT_CODE AND B.DB_CODE = C.DB_CODE AND B.SCHEMA_CODE = C.SCHEMA_CODE AND B.TABLE_CODE = C.TABLE_CODE AND "
    "C.DB_CODE = :DB_CODE AND C.SCHEMA_CODE = :SCHEMA_CODE AND C.TABLE_CODE = :TABLE_CODE AND C.LIST_TYPE = 'I' "
    "ORDER BY C.OBJECT_CODE, B.INDEX_DSO_NAME, C.ORDINAL_POSITION";
// The same with every key, an expression's or a descending one's too,
// where the catalogue keeps them.
constexpr const char* kDdlIndexKeySql =
    "SELECT B.INDEX_DSO_CODE, TRIM(B.INDEX_DSO_NAME), TRIM(A.COLUMN_NAME), K.KEY_EXPRESSION, K.KEY_ORDER FROM "
    "RDBII_SYSTEM.RDBII_INDEX B, RDBII_SYSTEM.RDBII_INDEX_KEY K LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COLUMN A ON "
    "A.DB_CODE = K.DB_CODE AND A.SCHEMA_CODE = K.SCHEMA_CODE AND A.TABLE_CODE = K.TABLE_CODE AND A.COLUMN_CODE = "
    "K.COLUMN_CODE WHERE K.DB_CODE = B.DB_CODE AND K.SCHEMA_CODE = B.SCHEMA_CODE AND K.TABLE_CODE = B.TABLE_CODE AND "
    "K.INDEX_DSO_CODE = B.INDEX_DSO_CODE AND B.DB_CODE = :DB_CODE AND B.SCHEMA_CODE = :SCHEMA_CODE AND "
    "B.TABLE_CODE = :TABLE_CODE ORDER BY B.INDEX_DSO_CODE, B.INDEX_DSO_NAME, K.ORDINAL_POSITION";
// Positions in kDdlIndexKeySql's select list; field 0, the index code, is not read here.
enum : size_t { kKeyedIndexField = 1, kKeyedColumnField, kKeyedExpressionField, kKeyedOrderField };

// A page size the frame's lists offer, else empty, as its lists select it.
std::string OfferedPageSize(const std::string& size) {
  // An exact, case-sensitive match against kPageSizeItems; a size spelled any other way comes back
  // empty.
  const bool offered = std::any_of(kPageSizeItems.begin(), kPageSizeItems.end(),
                                   [&](const char* item) { return size == item; });
  return offered ? size : std::string();
}

// Also true for a vector with no cells, so such a row counts as empty and FramedTableStorage drops
// it.
bool AllEmpty(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& cell) { return cell.empty(); });
}

}  // namespace

std::optional<TTableHead> ReadTableHead(TovConnectionWindow& window, const std::string& schema,
                                       const std::string& table) {
  // The data source name stands in for the database; an empty result means this schema has no
  // table of that name.
  TovSQLQuery& q = window.OpenSQLParams(kHeadSql, {window.Module().Connection.DataSource, schema, table});
  if (q.Eof()) return std::nullopt;
  TTableHead head;
  // The codes are kept as strings in database, schema, table order, the order in which the later
  // readers bind them to :DB_CODE, :SCHEMA_CODE and :TABLE_CODE.
  for (size_t field = 0; field < kHeadCodeFields; ++field) head.Codes.push_back(q.AsString(field));
  const std::string type = Trim(q.AsString(kHeadTypeField));
  head.Temporary = std::any_of(std::begin(kDdlTemporaryTypes), std::end(kDdlTemporaryTypes),
                               [&](const char* temporary) { return type == temporary; });
  head.Comment = q.AsString(kHeadCommentField);
  return head;
}

std::vector<TTableColumn> ReadTableColumns(TovConnectionWindow& window, const std::vector<std::string>& codes) {
  std::vector<TTableColumn> columns;
  // Position numbers come from the count of rows read so far: the third row gets 3, whatever its
  // ORDINAL_POSITION holds, which only orders the rows.
  for (TovSQLQuery& q = window.OpenSQLParams(kDdlColumnSql, codes); !q.Eof(); q.Next()) {
    const TCatalogColumn read{q.AsString(kNameField),     q.AsString(kTypeField),    q.Value(kLengthField),
                              q.Value(kPrecisionField),   q.Value(kScaleField),      q.AsString(kNullableField),
                              q.AsString(kDefaultField),  q.AsString(kCommentField), q.AsString(kIntervalField),
                              q.AsString(kCodeField)};
    const bool key = q.Value(kKeyUsesField).toInt() > 0;
    columns.push_back(ColumnOfCatalog(read, static_cast<int>(columns.size()) + 1, key));
  }
  return columns;
}

std::vector<TUniqueConstraint> ReadUniqueConstraints(TovConnectionWindow& window,
                                                     const std::vector<std::string>& codes) {
  std::vector<TGroupedColumn> rows;
  // Rows arrive sorted by constraint code and then by position. Each row pairs a column name with
  // its constraint's code for GroupUniqueConstraints to gather.
  for (TovSQLQuery& q = window.OpenSQLParams(kUniqueSql, codes); !q.Eof(); q.Next())
    rows.push_back({q.AsString(size_t{0}), q.AsString(1)});
  return GroupUniqueConstraints(rows);
}

std::vector<TTableIndex> ReadTableIndexes(TovConnectionWindow& window, const std::vector<std::string>& codes) {
  std::vector<TGroupedColumn> rows;
  std::set<std::string> keyed;
  // The key table is read only when the probe finds it; otherwise every index falls to the
  // column-usage query below.
  if (!window.OpenSQLParams(kDictionaryTableProbe, {kIndexKeyTable}).Eof())
    for (TovSQLQuery& q = window.OpenSQLParams(kDdlIndexKeySql, codes); !q.Eof(); q.Next()) {
      const TIndexKey key =
          IndexKeyOfCatalogue(q.AsString(kKeyedColumnField), q.AsString(kKeyedExpressionField), q.AsString(kKeyedOrderField));
      // Key rows carry the key text, the index name and true as their third member; the
      // column-usage rows below leave that member at its default.
      rows.push_back({IndexKeyText(key), q.AsString(kKeyedIndexField), true});
      // Index names, not codes, decide below which indexes already have their keys, so an index
      // with any row here gets no column-usage rows.
      keyed.insert(q.AsString(kKeyedIndexField));
    }
  // An index the key table holds nothing of shows its key columns.
  for (TovSQLQuery& q = window.OpenSQLParams(kDdlIndexSql, codes); !q.Eof(); q.Next())
    if (!keyed.contains(q.AsString(1))) rows.push_back({q.AsString(2), q.AsString(1)});
  return GroupIndexes(rows);
}

TTableStorage FramedTableStorage(const std::optional<TTableStorage>& read) {
  TTableStorage s;
  // Without a report, the default-constructed storage comes back with no rows carried over.
  if (!read) return s;
  const TTableStorage& r = *read;
  s.Kind = r.Kind;
  // Only the fields the kind uses are copied. An unknown kind keeps just Kind, the DSI rows and
  // the allocations.
  switch (s.Kind) {
    case kStorageSequential:
    case kStorageSequentialList:
    case kStorageSequentialRange:
      s.DsoName = r.DsoName;
      s.DataPageSize = OfferedPageSize(r.DataPageSize);
      s.Order = r.Order;
      s.Precedence = r.Precedence;
      // The list and range variants also carry their divide columns, the plain kind does not; the
      // random branch below follows the same rule.
      if (s.Kind != kStorageSequential) s.DivideColumns = r.DivideColumns;
      break;
    case kStorageRandom:
    case kStorageRandomList:
    case kStorageRandomRange:
      s.DsoName = r.DsoName;
      s.PrimePageSize = OfferedPageSize(r.PrimePageSize);
      s.OverflowPageSize = OfferedPageSize(r.OverflowPageSize);
      s.ClusterKey = r.ClusterKey;
      s.NotUnique = r.NotUnique;
      s.Rule = r.Rule;
      if (s.Kind != kStorageRandom) s.DivideColumns = r.DivideColumns;
      break;
    case kStorageObject:
      s.DsoName = r.DsoName;
      s.DataPageSize = OfferedPageSize(r.DataPageSize);
      break;
    case kStorageTemporary:
      for (const TTemporarySpace& space : r.TemporarySpaces)
        if (!space.Space.empty() || !space.Users.empty()) s.TemporarySpaces.push_back(space);
      s.PreserveRows = r.PreserveRows;
      break;
    default:
      break;
  }
  // Each DSI and each allocation goes through its grid-row form and back, so values return as the
  // grid gives them. A row whose cells are all empty is dropped.
  for (const TStorageDsi& dsi : r.Dsis)
    if (const std::vector<std::string> cells = RowOfDsi(dsi, false); !AllEmpty(cells))
      s.Dsis.push_back(DsiOfRow(cells, false));
  for (const TStorageAllocation& allocation : r.Allocations)
    if (const std::vector<std::string> cells = RowOfAllocation(allocation); !AllEmpty(cells))
      s.Allocations.push_back(AllocationOfRow(cells));
  return s;
}

std::string FramedTableSpace(const std::vector<std::string>& spaces, const TTableStorage& storage) {
  // Example: with spaces {"A","B"}, a first allocation on "B" gives "B" and one on "C" gives "A";
  // an empty space list gives an empty name.
  const std::string first = storage.Allocations.empty() ? std::string() : storage.Allocations.front().Space;
  if (std::find(spaces.begin(), spaces.end(), first) != spaces.end()) return first;
  return spaces.empty() ? std::string() : spaces.front();
}

std::optional<TTableDefinition> ReadTableDefinition(TovConnectionWindow& window, const std::string& schema,
                                                    const std::string& table, bool storage) {
  std::optional<TTableHead> head;
  // The head is read first and alone, so a missing table returns before the storage report or any
  // other query runs.
  CatalogueRead(window, [&] { head = ReadTableHead(window, schema, table); });
  if (!head) return std::nullopt;
  TTableDefinition definition;
  definition.Schema = schema;
  definition.Name = table;
  definition.Comment = head->Comment;
  std::optional<TTableStorage> read;
  // A remote window never runs the report. A failed report only shows the message; reading goes
  // on, and whatever read then holds is framed below.
  if (!window.IsRemote() && (storage || head->Temporary) &&
      LoadTableStorage(window, schema, table, read) == TReportResult::Failed)
    MsgBox(kLoadFailed, MB_ICONERROR);
  std::vector<std::string> spaces;
  CatalogueRead(window, [&] {
    definition.Columns = ReadTableColumns(window, head->Codes);
    for (const TUniqueConstraint& unique : ReadUniqueConstraints(window, head->Codes))
      definition.UniqueConstraints.push_back(unique.Columns);
    definition.Checks = ReadCheckConstraints(window, head->Codes);
    definition.ForeignKeys = ReadForeignKeys(window, head->Codes);
    window.GetDBSpaceList(spaces);
  });
  definition.Storage = FramedTableStorage(read);
  // The box takes the first allocation row as the frame's grid holds it.
  definition.Space = FramedTableSpace(spaces, read ? *read : TTableStorage{});
  return definition;
}

std::vector<TForeignKey> TakeForeignKeysTo(TTableDefinition& table, const TTableNames& later) {
  // Keys match on the (RefSchema, RefTable) pair exactly as given, with no case folding.
  const auto isLater = [&](const TForeignKey& key) {
    return std::find(later.begin(), later.end(), std::make_pair(key.RefSchema, key.RefTable)) != later.end();
  };
  std::vector<TForeignKey> taken;
  // copy_if and remove_if share the predicate and both keep relative order, so the taken keys and
  // the remaining keys each stay in their original sequence.
  std::copy_if(table.ForeignKeys.begin(), table.ForeignKeys.end(), std::back_inserter(taken), isLater);
  table.ForeignKeys.erase(std::remove_if(table.ForeignKeys.begin(), table.ForeignKeys.end(), isLater),
                          table.ForeignKeys.end());
  return taken;
}

void BuildForeignKeyAddDDL(const TTableDefinition& table, const std::vector<TForeignKey>& keys,
                           const TTableDdlContext& context, std::vector<std::string>& list) {
  for (const TForeignKey& key : keys) {
    // Each key adds three entries: the ALTER TABLE line, the constraint line and the separator.
    // The table is named with the context's prefix, while ForeignKeyLine still receives the
    // table's own schema.
    list.push_back("ALTER TABLE " + context.SchemaPrefix + QuoteTypedIdent(table.Name) + " ADD");
    list.push_back(ForeignKeyLine(key, table.Schema, context.SchemaPrefix));
    list.push_back(context.Separator);
  }
}
