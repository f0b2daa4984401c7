#include "objedit/core/rebuildguard.h"

#include <QSysInfo>

#include <unistd.h>

#include <algorithm>
#include <functional>

#include "app/core/ovconnwin.h"
#include "app/core/zarur.h"
#include "app/core/zarursql.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/rebuildcheck.h"

namespace {

constexpr const char* kMarkHead = "orv rebuild: ";
constexpr const char* kMarkFieldSeparator = " | ";
constexpr const char* kMarkProgram = "orv %1@%2 pid %3";
constexpr const char* kGuardLineBreak = "\r\n";
constexpr const char* kMarkedElsewhere =
    "次のテーブルは、別のプログラムが再作成の途中です (データソースに再作成中の印があります)。";
constexpr const char* kMarkedCopyLabel = "退避テーブル: ";
constexpr const char* kMarkLabel = "印: ";
constexpr const char* kMarkAdvice =
    "そのプログラムが再作成を終えるか、次の接続で元に戻すのを待ってから、もう一度行って下さい。";

constexpr const char* kMarksSql =
    "SELECT TRIM(T.TABLE_NAME), M.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT M, RDBII_SYSTEM.RDBII_TABLE T WHERE "
    "M.COMMENT_TYPE = 'TV' AND M.COLUMN_CODE = 0 AND T.TABLE_CODE = M.TABLE_CODE AND TRIM(T.SCHEMA_NAME) = :SCHEMA "
    "WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kColumnCodesSql =
    "SELECT COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE = :TABLE_CODE ORDER BY ORDINAL_POSITION WITH "
    "OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kStorageSql =
    "SELECT TRIM(DSO_NAME), TRIM(NAME), TYPE FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE TRIM(SCHEMA_NAME) = :SCHEMA AND "
    "TRIM(TABLE_NAME) = :TABLE WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kConstraintsSql =
    "SELECT CONSTRAINT_CODE, CONSTRAINT_TYPE FROM RDBII_SYSTEM.RDBII_CONSTRAINT WHERE TABLE_CODE = :TABLE_CODE WITH "
    "OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kBasisCodeLine = "テーブルが作り直されています。";
constexpr const char* kBasisColumnsLine = "列の名前、型、順序のいずれかが変わっています。";
constexpr const char* kBasisColumnCodesLine = "列が削除されて作り直されています。";
constexpr const char* kBasisDependentsLine = "インデックス、ビュー、トリガ、権限または注釈が変わっています。";
constexpr const char* kBasisStorageLine = "格納構造が変わっています。";
constexpr const char* kBasisConstraintsLine = "制約が変わっています。";
constexpr const char* kBasisGoneLine = "テーブルがありません。";
constexpr char kBasisFieldSeparator = '\t';

// Reads inside the open transaction (a stage's, a hold's), else in a
// catalogue read of its own.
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

std::string MarkPrefix(const std::string& schema, const std::string& table) {
  return kMarkHead + QuoteIdent(schema) + "." + QuoteIdent(table) + kMarkFieldSeparator;
}

}  // namespace

std::string RebuildMarkText(const std::string& schema, const std::string& table, const std::string& user,
                            const std::string& stage) {
  const std::string program = QString::fromLatin1(kMarkProgram)
                                  .arg(QString::fromStdString(user), QSysInfo::machineHostName())
                                  .arg(static_cast<long long>(::getpid()))
                                  .toStdString();
  return MarkPrefix(schema, table) + program + kMarkFieldSeparator + stage;
}

std::string RebuildMarkStatement(const std::string& schema, const std::string& copy, const std::string& text) {
  std::string literal;
  for (const char ch : text) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
  return "ALTER TABLE " + QuoteIdent(schema) + "." + copy + " COMMENT '" + literal + "'";
}

std::string CatalogueCopyName(const std::string& copy) { return NormalizeSQLName(copy); }

std::string RebuildMarkOffStatement(const std::string& schema, const std::string& copy) {
  return "ALTER TABLE " + QuoteIdent(schema) + "." + copy + " COMMENT OFF";
}

std::vector<TRebuildMark> ReadRebuildMarks(TovConnectionWindow& window, const std::string& schema,
                                           const std::string& table) {
  const std::string prefix = MarkPrefix(schema, table);
  std::vector<TRebuildMark> marks;
  GuardRead(window, [&] {
    for (TovSQLQuery& q = window.OpenSQLParams(kMarksSql, {schema}); !q.Eof(); q.Next())
      if (const std::string text = q.AsString(1); text.starts_with(prefix)) marks.push_back({q.AsString(size_t{0}), text});
  });
  return marks;
}

std::string ForeignMarkText(const std::vector<TRebuildMark>& marks, const std::vector<std::string>& ownCopies,
                            const char* note) {
  for (const TRebuildMark& mark : marks) {
    const bool own = std::any_of(ownCopies.begin(), ownCopies.end(),
                                 [&](const std::string& copy) { return CatalogueCopyName(copy) == mark.Copy; });
    if (own) continue;
    return kMarkedElsewhere + std::string(kGuardLineBreak) + kMarkedCopyLabel + mark.Copy + kGuardLineBreak +
           kMarkLabel + mark.Text + kGuardLineBreak + kMarkAdvice + kGuardLineBreak + note;
  }
  return {};
}

std::optional<TTableBasis> ReadTableBasis(TovConnectionWindow& window, const std::string& schema,
                                          const std::string& table) {
  std::optional<TTableBasis> basis;
  GuardRead(window, [&] {
    const std::optional<TTableInventory> inventory = ReadTableInventory(window, schema, table);
    if (!inventory) return;
    basis.emplace();
    basis->Code = window.GetTableCode(window.Module().Connection.DataSource, schema, table);
    basis->Inventory = *inventory;
    basis->ColumnCodes = GuardRows(window, kColumnCodesSql, {basis->Code});
    basis->Storage = GuardRows(window, kStorageSql, {schema, table});
    basis->Constraints = GuardRows(window, kConstraintsSql, {basis->Code});
  });
  if (basis) {
    std::sort(basis->Storage.begin(), basis->Storage.end());
    std::sort(basis->Constraints.begin(), basis->Constraints.end());
  }
  return basis;
}

std::vector<std::string> BasisChange(const TTableBasis& then, const std::optional<TTableBasis>& now) {
  if (!now) return {kBasisGoneLine};
  std::vector<std::string> lines;
  if (now->Code != then.Code) lines.push_back(kBasisCodeLine);
  if (now->Inventory.Columns != then.Inventory.Columns) lines.push_back(kBasisColumnsLine);
  if (now->ColumnCodes != then.ColumnCodes) lines.push_back(kBasisColumnCodesLine);
  if (now->Inventory.Dependents != then.Inventory.Dependents) lines.push_back(kBasisDependentsLine);
  if (now->Storage != then.Storage) lines.push_back(kBasisStorageLine);
  if (now->Constraints != then.Constraints) lines.push_back(kBasisConstraintsLine);
  return lines;
}
