/*
 * Reads a view's check option, columns, comment and stored query from the catalogue and turns them
 * into CREATE VIEW lines. ViewCodes resolves the names to database, schema and table codes, and
 * every query here binds them in that order. ViewDefinitionLines joins the two readers: without a
 * definition or a query it returns no lines.
 */
#include "objedit/core/fviewcatalog.h"

#include "app/core/dsymfoware.h"
#include "app/core/odsql.h"
#include "app/core/ovconnwin.h"
#include "app/core/zarur.h"

namespace {

constexpr const char* kViewTableSql =
    "SELECT CHECK_OPTION FROM (SELECT DB_CODE, SCHEMA_CODE, TABLE_CODE, CHECK_OPTION FROM RDBII_SYSTEM.RDBII_TABLE "
    "WHERE TABLE_TYPE = 'VW' UNION SELECT DB_CODE, SCHEMA_CODE, TABLE_CODE, CHECK_OPTION FROM "
    "RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_TYPE = 'VW' ) A WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE "
    "AND TABLE_CODE = :TABLE_CODE WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kViewColumnSql =
    "SELECT TRIM(A.COLUMN_NAME), A.DATA_TYPE, A.CHAR_OCTET_LENGTH, A.NUMERIC_PRECISION, A.NUMERIC_SCALE, "
    "TRIM(A.NULLABLE), A.DEFAULT_VALUE, TRIM(B.COMMENT_VALUE), A.CHAR_MAX_LENGTH, 'B' CHAR_USED, A.NUMERIC_RADIX "
    "FROM RDBII_SYSTEM.RDBII_COLUMN A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON B.DB_CODE = A.DB_CODE AND "
    "B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE = A.TABLE_CODE AND B.COLUMN_CODE = A.COLUMN_CODE AND "
    "B.INDEX_DSO_CODE = 0 AND B.COMMENT_TYPE = 'CL' WHERE A.DB_CODE = :DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE AND "
    "A.TABLE_CODE = :TABLE_CODE ORDER BY A.COLUMN_CODE WITH OPTION LOCK_MODE(NO LOCK)";
enum : size_t {
  kViewNameField = 0,
  kViewTypeField,
  kViewOctetField,
  kViewPrecisionField,
  kViewScaleField,
  kViewNullableField,
  kViewDefaultField,
  kViewCommentField,
  kViewIntervalField = 10
};
constexpr const char* kViewCommentSql =
    "SELECT COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE AND "
    "TABLE_CODE = :TABLE_CODE AND COLUMN_CODE = 0 AND INDEX_DSO_CODE = 0 AND COMMENT_TYPE = 'TV' WITH OPTION "
    "LOCK_MODE(NO LOCK)";
constexpr const char* kViewQuerySql =
    "SELECT DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE "
    "AND OBJECT_CODE = :OBJECT_CODE AND DESC_TYPE = 'V'  WITH OPTION LOCK_MODE(NO LOCK)";

std::vector<std::string> ViewCodes(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  const std::string database = window.Module().Connection.DataSource;
  // Same order as the :DB_CODE, :SCHEMA_CODE and :TABLE_CODE parameters of each query.
  return {window.GetDBCode(database), window.GetSchemaCode(database, schema),
          window.GetTableCode(database, schema, name)};
}

}  // namespace

std::optional<TViewDefinition> ReadViewDefinition(TovConnectionWindow& window, const std::string& schema,
                                                  const std::string& name) {
  const std::vector<std::string> codes = ViewCodes(window, schema, name);
  TViewDefinition view;
  {
    TovSQLQuery& q = window.OpenSQLParams(kViewTableSql, codes);
    // No 'VW' row for these codes means the object is not a view, and nothing else is read.
    if (q.Eof()) return std::nullopt;
    // The option is on only when the trimmed value equals kViewCheckOptionOn exactly.
    view.CheckOption = Trim(q.AsString(size_t{0})) == kViewCheckOptionOn;
  }
  int k = 0;
  for (TovSQLQuery& q = window.OpenSQLParams(kViewColumnSql, codes); !q.Eof(); q.Next()) {
    const TCatalogColumn read{q.AsString(kViewNameField), q.AsString(kViewTypeField),     q.Value(kViewOctetField),
                              q.Value(kViewPrecisionField), q.Value(kViewScaleField),  q.AsString(kViewNullableField),
                              q.AsString(kViewDefaultField), q.AsString(kViewCommentField), q.AsString(kViewIntervalField),
                              ""};
    // Columns are numbered 1, 2, … in COLUMN_CODE order, never as key columns, and with no column
    // code.
    view.Columns.push_back(ColumnOfCatalog(read, ++k, false));
  }
  TovSQLQuery& q = window.OpenSQLParams(kViewCommentSql, codes);
  // A view with no table comment keeps an empty comment.
  if (!q.Eof()) view.Comment = q.AsString(size_t{0});
  return view;
}

std::optional<std::string> ReadViewQuery(TovConnectionWindow& window, const std::string& schema,
                                         const std::string& name) {
  TovSQLQuery& q = window.OpenSQLParams(kViewQuerySql, ViewCodes(window, schema, name));
  // No description row of type 'V' gives none.
  if (q.Eof()) return std::nullopt;
  return q.AsString(size_t{0});
}

std::vector<std::string> ViewDefinitionLines(TovConnectionWindow& window, const std::string& schema,
                                             const std::string& name) {
  const std::optional<TViewDefinition> view = ReadViewDefinition(window, schema, name);
  const std::optional<std::string> query = view ? ReadViewQuery(window, schema, name) : std::nullopt;
  // A missing view, a missing query or a query of only blanks writes no lines.
  if (!query || Trim(*query).empty()) return {};
  TViewDef def;
  def.SchemaPrefix = QuoteIdent(schema) + ".";
  def.Name = name;
  for (const TTableColumn& column : view->Columns) def.Columns.push_back({column.Name, column.Comment});
  def.Comment = view->Comment;
  // A query stored with its check option gets it written once.
  std::string text = Trim(*query);
  const size_t optionSize = std::string(kWithCheckOption).size();
  // The query must be longer than the suffix, so a query that is only the suffix stays as it is;
  // only the query's tail is upper-cased for the comparison.
  const bool checked = text.size() > optionSize && UpperCase(text.substr(text.size() - optionSize)) == kWithCheckOption;
  if (checked) text = Trim(text.substr(0, text.size() - optionSize));
  def.Query = text;
  // The flag is set from the catalogue or from the stripped suffix, so the option is written once
  // even when both hold.
  def.CheckOption = view->CheckOption || checked;
  return ViewCreateLines(def, true);
}
