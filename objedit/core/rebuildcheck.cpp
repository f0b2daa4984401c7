#include "objedit/core/rebuildcheck.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/fobjectcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "objedit/core/fconstraints.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/ftableddl.h"
#include "objedit/core/rebuildguard.h"
#include "objedit/core/rebuildparts.h"
#include "objedit/core/tablechange.h"
#include "objedit/core/waitturn.h"

namespace rebuildparts {

std::string StoredName(const std::string& written) {
  if (written.size() < 2 || written.front() != '"' || written.back() != '"') return written;
  std::string name;
  for (size_t i = 1; i + 1 < written.size(); ++i) {
    name += written[i];
    if (written[i] == '"' && written[i + 1] == '"') ++i;
  }
  return name;
}

void GuardRead(TovConnectionWindow& window, const std::function<void()>& read) {
  if (window.Module().Connection.InTransaction())
    read();
  else
    CatalogueRead(window, read);
}

std::vector<std::string> GuardRows(TovConnectionWindow& window, const char* sql,
                                   const std::vector<std::string>& values) {
  std::vector<std::string> rows;
  for (TovSQLQuery& q = window.OpenSQLParams(sql, values); !q.Eof(); q.Next()) {
    std::string row;
    for (size_t i = 0; i < q.Fields().size(); ++i) {
      if (i > 0) row.push_back(kBasisFieldSeparator);
      if (!q.Value(i).isNull()) row.append(q.AsString(i));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace rebuildparts

using rebuildparts::GuardRead;
using rebuildparts::GuardRows;
using rebuildparts::kBasisFieldSeparator;
using rebuildparts::Named;
using rebuildparts::StoredName;

namespace {

constexpr const char* kTriggerExistsSql =
    "SELECT TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_SCHEMA_NAME = :SCHEMA AND TRIG_NAME = :NAME";

bool TriggerExists(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  bool found = false;
  CatalogueRead(window, [&] { found = !window.OpenSQLParams(kTriggerExistsSql, {schema, name}).Eof(); });
  return found;
}

bool NamedTableExists(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  std::string code;
  CatalogueRead(window, [&] { code = window.GetTableCode(window.Module().Connection.DataSource, schema, name); });
  return !code.empty();
}

constexpr const char* kInventoryColumnsSql =
    "SELECT TRIM(COLUMN_NAME), DATA_TYPE, CHAR_MAX_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, TRIM(NULLABLE), "
    "DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE = :TABLE_CODE ORDER BY ORDINAL_POSITION WITH OPTION "
    "LOCK_MODE(NO LOCK)";
// Each thing that hangs on the table as a kind word and its names.
constexpr const char* kInventoryDependentSqls[] = {
    "SELECT 'INDEX', TRIM(INDEX_DSO_NAME) FROM RDBII_SYSTEM.RDBII_INDEX WHERE TABLE_CODE = :TABLE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)",
    "SELECT 'TRIGGER', TRIM(TRIG_SCHEMA_NAME), TRIM(TRIG_NAME) FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE "
    "EVENT_OBJ_TBL_CODE = :TABLE_CODE WITH OPTION LOCK_MODE(NO LOCK)",
    "SELECT 'VIEW', TRIM(T.SCHEMA_NAME), TRIM(T.TABLE_NAME) FROM RDBII_SYSTEM.RDBII_TABLE_USAGE U, "
    "RDBII_SYSTEM.RDBII_TABLE T WHERE U.TABLE_CODE = :TABLE_CODE AND T.TABLE_CODE = U.OBJECT_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)",
    "SELECT 'GRANT', TRIM(GRANTEE), TRIM(PRIVILEGE_TYPE), TRIM(IS_GRANTABLE) FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE "
    "TABLE_CODE = :TABLE_CODE WITH OPTION LOCK_MODE(NO LOCK)",
    "SELECT 'GRANT ROLE', TRIM(R.ROLE_NAME), TRIM(P.PRIVILEGE_TYPE) FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P, "
    "RDBII_SYSTEM.RDBII_ROLE R WHERE P.OBJECT_CODE = :TABLE_CODE AND R.ROLE_CODE = P.ROLE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)",
    "SELECT 'COMMENT', M.COMMENT_TYPE, TRIM(C.COLUMN_NAME), M.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT M LEFT "
    "OUTER JOIN RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = M.TABLE_CODE AND C.COLUMN_CODE = M.COLUMN_CODE WHERE "
    "M.TABLE_CODE = :TABLE_CODE AND M.INDEX_DSO_CODE = 0 WITH OPTION LOCK_MODE(NO LOCK)",
};
// The fields of the current row joined, a NULL as an empty field.
std::string RowEntry(TovSQLQuery& q) {
  std::string entry;
  for (size_t i = 0; i < q.Fields().size(); ++i) {
    if (i > 0) entry += kInventoryFieldSeparator;
    if (!q.Value(i).isNull()) entry += q.AsString(i);
  }
  return entry;
}

std::vector<std::string> ColumnNames(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  std::vector<std::string> names;
  for (const TStoredColumn& column : ReadStoredColumns(window, schema, name)) names.push_back(column.Name);
  return names;
}

// The columns of "<schema>.<name>" with their types; none when it cannot
// be read.
std::vector<TTableColumn> TypedColumns(TovConnectionWindow& window, const std::string& schema,
                                       const std::string& name) {
  std::vector<TTableColumn> columns;
  try {
    CatalogueRead(window, [&] {
      if (const std::optional<TTableHead> head = ReadTableHead(window, schema, name))
        columns = ReadTableColumns(window, head->Codes);
    });
  } catch (const std::exception&) {
    // Untyped: the values are compared as they are stored.
    columns.clear();
  }
  return columns;
}

// A column's type as a statement writes it ("VARCHAR(10)"); empty when the
// column is not among them.
std::string ColumnTypeText(const std::vector<TTableColumn>& columns, const std::string& name) {
  for (const TTableColumn& column : columns)
    if (column.Name == name) return column.Type + (column.Size.empty() ? "" : "(" + column.Size + ")");
  return {};
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}
bool SameColumns(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return !a.empty() && Sorted(a) == Sorted(b);
}

constexpr const char* kCopyOtherTable = "退避テーブルの列が再作成前の列と一致しません: ";

constexpr const char* kColumnCodesSql =
    "SELECT COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE = :TABLE_CODE ORDER BY ORDINAL_POSITION WITH "
    "OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kStorageSql =
    "SELECT TRIM(DSO_NAME), TRIM(NAME), TYPE FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE TRIM(SCHEMA_NAME) = :SCHEMA AND "
    "TRIM(TABLE_NAME) = :TABLE WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kConstraintsSql =
    "SELECT CONSTRAINT_CODE, CONSTRAINT_TYPE FROM RDBII_SYSTEM.RDBII_CONSTRAINT WHERE TABLE_CODE = :TABLE_CODE WITH "
    "OPTION LOCK_MODE(NO LOCK)";

}  // namespace

std::optional<long long> CountTableRows(TovConnectionWindow& window, const std::string& qualified) {
  std::optional<long long> rows;
  try {
    CatalogueRead(window, [&] {
      TovSQLQuery& q = window.OpenSQL("SELECT COUNT(*) FROM " + qualified);
      if (!q.Eof()) rows = std::stoll(q.AsString(size_t{0}));
    });
  } catch (const std::exception& e) {
    // A held run's count that met another program's write is the run's
    // wait: it goes back whole and waits its turn.
    if (IsLockWait(e.what()) && TReadsInHold::Active(window.Module().Connection)) throw;
    // Not counted: the callers keep the rows where they are.
    rows.reset();
  }
  return rows;
}

std::optional<TTableInventory> ReadTableInventory(TovConnectionWindow& window, const std::string& schema,
                                                  const std::string& table) {
  const std::string code = window.GetTableCode(window.Module().Connection.DataSource, schema, table);
  if (code.empty()) return std::nullopt;
  TTableInventory inventory;
  for (TovSQLQuery& q = window.OpenSQLParams(kInventoryColumnsSql, {code}); !q.Eof(); q.Next())
    inventory.Columns.push_back(RowEntry(q));
  for (const char* sql : kInventoryDependentSqls)
    for (TovSQLQuery& q = window.OpenSQLParams(sql, {code}); !q.Eof(); q.Next())
      inventory.Dependents.push_back(RowEntry(q));
  std::sort(inventory.Dependents.begin(), inventory.Dependents.end());
  return inventory;
}

TLoadedTable ReadLoadedTable(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  TLoadedTable loaded;
  std::optional<TTableInventory> shape;
  CatalogueRead(window, [&] {
    loaded.Code = window.GetTableCode(window.Module().Connection.DataSource, schema, name);
    shape = ReadTableInventory(window, schema, name);
    loaded.Basis = ReadTableBasis(window, schema, name);
  });
  if (shape) loaded.Shape = shape->Columns;
  return loaded;
}

std::string RowDifferenceSql(const std::string& table, const std::string& copy,
                             const std::vector<std::string>& columns, const std::vector<std::string>& copyTypes) {
  std::string list, copied;
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string column = QuoteIdent(columns[i]);
    const bool cast = i < copyTypes.size() && !copyTypes[i].empty();
    list += (i > 0 ? ", " : "") + column;
    copied += (i > 0 ? ", " : "") + (cast ? "CAST(" + column + " AS " + copyTypes[i] + ")" : column);
  }
  return "SELECT SUM(CASE WHEN D > 0 THEN D ELSE 0 END), SUM(CASE WHEN D < 0 THEN 0 - D ELSE 0 END) FROM (SELECT "
         "SUM(W) AS D FROM (SELECT " + list + ", 1 AS W FROM " + table + " UNION ALL SELECT " + copied +
         ", -1 AS W FROM " + copy + ") U GROUP BY " + list + " HAVING SUM(W) <> 0) X";
}

std::optional<TRowDifference> CompareTableRows(TovConnectionWindow& window, const std::string& table,
                                               const std::string& copy, const std::vector<std::string>& columns,
                                               const std::vector<std::string>& copyTypes) {
  if (columns.empty()) return std::nullopt;
  std::optional<TRowDifference> difference;
  try {
    CatalogueRead(window, [&] {
      TovSQLQuery& q = window.OpenSQL(RowDifferenceSql(table, copy, columns, copyTypes));
      // No group left: SUM of nothing is NULL.
      const auto sum = [&](size_t i) { return q.Eof() || q.Value(i).isNull() ? 0LL : std::stoll(q.AsString(i)); };
      difference = TRowDifference{sum(0), sum(1)};
    });
  } catch (const std::exception&) {
    // Not compared: the callers drop nothing.
    difference.reset();
  }
  return difference;
}

namespace {
// The storage a table a rebuild left in `columns` should stand in, when it
// stands in none of it: the edit's in the new shape, else the old one's.
std::vector<std::string> MissingStorage(TovConnectionWindow& window, const TRebuildRecord& r,
                                        const std::vector<std::string>& columns) {
  std::vector<std::string> storage;
  if (columns == r.NewColumns && !r.NewStorage.empty()) {
    storage = r.NewStorage;
  } else {
    for (const TWayBackStep& step : r.WayBack)
      if (step.Kind == TWayBackStep::TKind::Storage) storage = step.Statements;
  }
  std::vector<std::string> names;
  for (const std::string& text : WayBackTexts({TWayBackStep::TKind::Storage, storage, {}, std::nullopt}, r.Separator))
    if (const std::optional<std::vector<std::string>> dso = Named(text, "CREATE DSO "); dso && !dso->empty())
      names.push_back(dso->back());
  if (names.empty()) return {};
  std::vector<std::string> standing;
  CatalogueRead(window, [&] {
    for (const std::string& row : GuardRows(window, kStorageSql, {r.Schema, r.Table}))
      standing.push_back(row.substr(0, row.find(kBasisFieldSeparator)));
  });
  for (const std::string& name : names)
    if (std::find(standing.begin(), standing.end(), name) != standing.end()) return {};
  return storage;
}
}  // namespace

TRebuildFinding FindRebuildState(TovConnectionWindow& window, const TRebuildRecord& r) {
  TRebuildFinding found;
  found.TableExists = NamedTableExists(window, r.Schema, r.Table);
  found.CopyExists = NamedTableExists(window, r.Schema, StoredName(r.Copy));
  const std::string table = QuoteIdent(r.Schema) + "." + QuoteIdent(r.Table);
  const std::string copy = QuoteIdent(r.Schema) + "." + r.Copy;
  if (found.TableExists) found.TableRows = CountTableRows(window, table);
  if (found.CopyExists) found.CopyRows = CountTableRows(window, copy);
  if (found.TableExists) found.TableColumns = ColumnNames(window, r.Schema, r.Table);
  if (found.CopyExists) found.CopyColumns = ColumnNames(window, r.Schema, StoredName(r.Copy));
  if (found.TableExists) {
    CatalogueRead(window, [&] {
      found.TableCode = window.GetTableCode(window.Module().Connection.DataSource, r.Schema, r.Table);
      found.Table = ReadTableInventory(window, r.Schema, r.Table);
    });
  }
  // The rows are compared only where the table holds some: an empty one
  // is told by its count. A column whose type the rebuild changed holds
  // the copy's values as its new type stores them.
  if (found.TableExists && found.CopyExists && found.TableRows && *found.TableRows > 0) {
    const std::vector<TTableColumn> tableTypes = TypedColumns(window, r.Schema, r.Table);
    const std::vector<TTableColumn> copyTypes = TypedColumns(window, r.Schema, StoredName(r.Copy));
    std::vector<std::string> common, casts;
    for (const std::string& column : found.TableColumns)
      if (std::find(found.CopyColumns.begin(), found.CopyColumns.end(), column) != found.CopyColumns.end()) {
        common.push_back(column);
        const std::string type = ColumnTypeText(tableTypes, column);
        casts.push_back(type == ColumnTypeText(copyTypes, column) ? std::string() : type);
      }
    found.Rows = CompareTableRows(window, table, copy, common, casts);
  }
  if (found.TableExists) found.StorageMissing = MissingStorage(window, r, found.TableColumns);
  const std::vector<std::string> indexes =
      found.TableExists ? ReadTableIndexNames(window, r.Schema, r.Table) : std::vector<std::string>();
  for (const TRebuildObject& o : r.Objects) {
    bool there = false;
    if (o.Kind == kRebuildIndex)
      there = std::find(indexes.begin(), indexes.end(), o.Name) != indexes.end();
    else if (o.Kind == kRebuildTrigger)
      there = TriggerExists(window, o.Schema, o.Name);
    else
      there = NamedTableExists(window, o.Schema, o.Name);
    if (!there) found.Missing.push_back(o.Schema + "." + o.Name);
  }
  return found;
}

namespace {

bool SameRows(const TRebuildFinding& f) { return f.Rows && f.Rows->OnlyInTable == 0 && f.Rows->OnlyInCopy == 0; }

// Whether what a second stage alone makes stands in a table that is no
// longer the one the rebuild started from: every row of the copy, as the
// new definition stores it, or every dependent the stage made beyond what
// the first stage left. Whatever the user did after it, such a rebuild
// finished.
bool SecondStageStands(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.TableExists || !f.Table || (!r.TableCode.empty() && f.TableCode == r.TableCode)) return false;
  if (f.Rows && f.Rows->OnlyInCopy == 0 && f.CopyRows && *f.CopyRows > 0) return true;
  if (!r.Made || !r.Left) return false;
  std::vector<std::string> made;
  for (const std::string& entry : r.Made->Dependents)
    if (!std::binary_search(r.Left->Dependents.begin(), r.Left->Dependents.end(), entry)) made.push_back(entry);
  const std::vector<std::string>& now = f.Table->Dependents;
  return !made.empty() && std::all_of(made.begin(), made.end(), [&](const std::string& entry) {
    return std::binary_search(now.begin(), now.end(), entry);
  });
}

// Against the table as the way back makes it again: the old columns, the
// old dependents, the copy's rows or none.
TTableChange ChangeFromBefore(const TRebuildRecord& r, const TRebuildFinding& f) {
  TTableChange change;
  const TTableInventory now = f.Table.value_or(TTableInventory{});
  CompareColumns(r.Before ? r.Before->Columns : r.OldColumns, r.Before.has_value(), now.Columns, change);
  const auto recorded = [&](const std::string& entry) {
    return std::any_of(r.Objects.begin(), r.Objects.end(), [&](const TRebuildObject& o) {
      const std::string name = o.Kind == kRebuildIndex ? o.Name : o.Schema + kInventoryFieldSeparator + o.Name;
      return entry == std::string(o.Kind) + kInventoryFieldSeparator + name;
    });
  };
  change.Foreign = ForeignDependents(r.Before, recorded, now.Dependents);
  if (!f.TableRows) change.Uncompared = true;
  if (f.TableRows && *f.TableRows > 0) {
    if (!f.Rows) change.Uncompared = true;
    if (f.Rows && f.Rows->OnlyInTable > 0) change.Rows = f.Rows->OnlyInTable;
    if (f.Rows && f.Rows->OnlyInCopy > 0) change.RowsGone = f.Rows->OnlyInCopy;
  }
  return change;
}

}  // namespace

TRebuildVerdict JudgeRebuild(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.CopyExists) {
    // The table the rebuild started from, under its own code: no stage
    // committed and nothing is lost, however few rows it holds.
    if (f.TableExists && !r.TableCode.empty() && f.TableCode == r.TableCode) return TRebuildVerdict::Gone;
    // Only a table in a shape the rebuild knows, holding rows, tells that
    // nothing was lost with the copy.
    const bool known = SameColumns(f.TableColumns, r.OldColumns) || SameColumns(f.TableColumns, r.NewColumns);
    return f.TableExists && known && f.TableRows && *f.TableRows > 0 ? TRebuildVerdict::Gone : TRebuildVerdict::Lost;
  }
  // Only a second stage that committed brings the rows and dependents back
  // together; a record written just before that commit is judged by them.
  // So does a way back whose copy would not drop: the table as it was
  // holds the rows again.
  const bool whole = f.TableExists && f.Missing.empty() && f.TableRows && f.CopyRows &&
                     (*f.CopyRows == 0 ? *f.TableRows == 0 : SameRows(f));
  // A way back that made everything leaves the table the user's: only the
  // copy's drop is left, whatever was written since.
  const bool committed =
      r.Stage == TRebuildStage::SecondCommitted || (r.Stage == TRebuildStage::WentBack && f.TableExists) ||
      (r.Stage == TRebuildStage::SecondCommitting && (whole || SecondStageStands(r, f))) ||
      (r.Stage == TRebuildStage::GoingBack && whole && ChangeFromBefore(r, f).None());
  if (committed) return TRebuildVerdict::Finished;
  return ChangeSinceRebuild(r, f).None() ? TRebuildVerdict::Unfinished : TRebuildVerdict::MovedOn;
}

TTableChange ChangeSinceRebuild(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.TableExists) return {};
  const TTableChange left = ChangeFromLeft(r.Left, r.NewColumns.empty() ? r.OldColumns : r.NewColumns, f.Table,
                                           f.TableRows);
  if (left.None() || r.Stage != TRebuildStage::GoingBack) return left;
  // A way back under way may have made the old table, rows and all: it is
  // judged by what the way back makes when its columns are the old ones.
  const TTableChange before = ChangeFromBefore(r, f);
  const bool oldShape = before.Added.empty() && before.Removed.empty();
  return before.None() || oldShape ? before : left;
}

std::string CopyProblem(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.CopyExists || r.OldColumns.empty() || SameColumns(f.CopyColumns, r.OldColumns)) return {};
  return kCopyOtherTable + r.Schema + "." + r.Copy;
}

std::optional<TTableBasis> ReadTableBasis(TovConnectionWindow& window, const std::string& schema,
                                          const std::string& table) {
  std::optional<TTableBasis> basis;
  GuardRead(window, [&] {
    const std::optional<TTableInventory> inventory = ReadTableInventory(window, schema, table);
    if (!inventory) return;
    basis.emplace();
    const std::string& database = window.Module().Connection.DataSource;
    basis->Code = window.GetTableCode(database, schema, table);
    basis->Inventory = *inventory;
    basis->ColumnCodes = GuardRows(window, kColumnCodesSql, {basis->Code});
    basis->Storage = GuardRows(window, kStorageSql, {schema, table});
    basis->Constraints = GuardRows(window, kConstraintsSql, {basis->Code});
    const std::vector<std::string> codes{window.GetDBCode(database), window.GetSchemaCode(database, schema),
                                         basis->Code};
    for (const TReferencingKey& k : ReadReferencingKeys(window, schema, table, codes))
      basis->ReferencingKeys.push_back(QuoteIdent(k.Schema) + "." + QuoteIdent(k.Table) + kBasisFieldSeparator +
                                       ForeignKeyLine(k.Key, k.Schema, QuoteIdent(k.Schema) + "."));
  });
  if (basis) {
    std::sort(basis->Storage.begin(), basis->Storage.end());
    std::sort(basis->Constraints.begin(), basis->Constraints.end());
    std::sort(basis->ReferencingKeys.begin(), basis->ReferencingKeys.end());
  }
  return basis;
}
