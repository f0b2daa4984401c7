/*
 * Supplies the cross-reference matrix's page titles and catalogue queries, the field page's type
 * texts, and a model that gathers headers and crossing marks before laying them out as a sparse
 * grid. Callers add headers through AddObjectRow, AddObjectColumn, ObjectColumn or FieldRow, which
 * return header numbers, and mark cells by those numbers. They call Finish once everything is
 * added. Finish maps numbers to grid places and rebuilds the filled cells and kinds. Before Finish
 * the grid has the kMatrixFixed rows and columns of the constructor and no cells.
 */
#include "admin/core/fmatrixcore.h"

#include <algorithm>
#include <map>

#include "app/core/ovkinds.h"
#include "objedit/core/rcrosscore.h"

// Returns the primary-key column names of one table in ordinal order. It lies outside the unnamed
// namespace because the header declares it extern.
const char kMatrixPrimaryKeySql[] =
    "SELECT TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN A LEFT OUTER JOIN RDBII_SYSTEM.KEY_COLUMN_USAGE B ON "
    "A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.TABLE_CODE = B.TABLE_CODE AND A.COLUMN_CODE = "
    "B.COLUMN_CODE LEFT OUTER JOIN RDBII_SYSTEM.TABLE_CONSTRAINTS C ON A.DB_CODE = C.DB_CODE AND A.SCHEMA_CODE = "
    "C.SCHEMA_CODE AND A.TABLE_CODE = C.TABLE_CODE AND B.CONSTRAINT_CODE = C.CONSTRAINT_CODE LEFT OUTER JOIN "
    "RDBII_SYSTEM.RDBII_TABLE D ON A.DB_CODE = D.DB_CODE AND A.SCHEMA_CODE = D.SCHEMA_CODE AND A.TABLE_CODE = "
    "D.TABLE_CODE WHERE TRIM(D.DB_NAME) = :DATABASE AND D.SCHEMA_NAME = :OWNER AND D.TABLE_NAME = :NAME AND "
    "C.CONSTRAINT_TYPE = 'PK' ORDER BY A.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";

namespace {

// Index columns are found through column-usage rows of list type 'I' for the named index. The
// eight result columns match kTableColumnSql, so one reader serves both queries.
constexpr char kIndexColumnSql[] =
    "SELECT TRIM(D.COLUMN_NAME), D.DATA_TYPE, TRIM(D.NULLABLE), D.CHAR_MAX_LENGTH, D.NUMERIC_PRECISION, "
    "D.NUMERIC_SCALE, D.NUMERIC_RADIX, D.DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_TABLE A, RDBII_SYSTEM.RDBII_INDEX B, "
    "RDBII_SYSTEM.RDBII_COLUMN_USAGE C, RDBII_SYSTEM.RDBII_COLUMN D WHERE D.DB_CODE = C.DB_CODE AND D.SCHEMA_CODE = "
    "C.SCHEMA_CODE AND D.TABLE_CODE = C.TABLE_CODE AND D.COLUMN_CODE = C.COLUMN_CODE AND C.LIST_TYPE = 'I' AND "
    "C.OBJECT_CODE = B.INDEX_DSO_CODE AND B.TABLE_CODE = A.TABLE_CODE AND B.DB_CODE = A.DB_CODE AND B.SCHEMA_CODE = "
    "A.SCHEMA_CODE AND TRIM(A.DB_NAME) = :DB_NAME AND TRIM(A.SCHEMA_NAME) = :SCHEMA_NAME AND B.INDEX_DSO_NAME = "
    ":INDEX_DSO_NAME ORDER BY D.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";
constexpr char kTableColumnSql[] =
    "SELECT TRIM(B.COLUMN_NAME), B.DATA_TYPE, TRIM(B.NULLABLE), B.CHAR_MAX_LENGTH, B.NUMERIC_PRECISION, "
    "B.NUMERIC_SCALE, B.NUMERIC_RADIX, B.DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN "
    "RDBII_SYSTEM.RDBII_COLUMN B ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.TABLE_CODE = "
    "B.TABLE_CODE WHERE TRIM(A.DB_NAME) = :DATABASE AND TRIM(A.SCHEMA_NAME) = :OWNER AND TRIM(A.TABLE_NAME) = :NAME "
    "ORDER BY B.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";

// The interval code is the only entry whose text takes a qualifier.
constexpr char kIntervalType[] = "IT";
constexpr char kMatrixTab = '\t';
constexpr int kSchemaRow = 0;
constexpr int kNameRow = 1;
constexpr int kNameCol = 0;
constexpr int kSecondCol = 1;

// The map is built once on first use. A code missing from it makes MatrixTypeText return no text.
const std::map<std::string, std::string>& TypeNames() {
  static const std::map<std::string, std::string> names = {
      {"CH", "CHAR"},      {"CV", "CHAR VARYING"},     {"CN", "NCHAR"}, {"NV", "NCHAR VARYING"},
      {"IN", "INT"},       {"SI", "SMALLINT"},         {"NU", "NUMERIC"}, {"DE", "DECIMAL"},
      {"FL", "FLOAT"},     {"DP", "DOUBLE PRECISION"}, {"RE", "REAL"},  {"TM", "TIMESTAMP"},
      {"DT", "DATE"},      {"TI", "TIME"},             {"BL", "BLOB"},  {kIntervalType, "INTERVAL"}};
  return names;
}

}  // namespace

// Referenced and any unmatched value fall through to the final return, so every call gets a title.
const char* MatrixPageTitle(TMatrixPage page) {
  switch (page) {
    case TMatrixPage::Referencing:
      return "OBJECT＼参照";
    case TMatrixPage::Field:
      return "項目＼表";
    case TMatrixPage::Referenced:
      break;
  }
  return "OBJECT＼被参照";
}

// The referencing page lists what the selected object uses, so it asks for the Used side.
// Referenced and Field both get the Using side.
const char* MatrixObjectSql(TMatrixPage page) {
  return CrossSql(page == TMatrixPage::Referencing ? TCrossSide::Used : TCrossSide::Using);
}

const char* MatrixColumnSql(int kind) { return kind == okIndex ? kIndexColumnSql : kTableColumnSql; }

// The interval qualifier goes after a space, then any size text goes in parentheses. For example,
// a base "DECIMAL" with size text "10,2" becomes "DECIMAL(10,2)".
std::optional<std::string> MatrixTypeText(const TMatrixColumnType& column) {
  const auto found = TypeNames().find(column.DataType);
  if (found == TypeNames().end()) return std::nullopt;
  std::string text = found->second;
  if (column.DataType == kIntervalType) {
    const std::string qualifier = IntervalQualifierText(column.Radix.toInt(), column.Precision.toString().toStdString(),
                                                        column.Scale.toString().toStdString());
    if (!qualifier.empty()) text += " " + qualifier;
  }
  const std::string size = ColumnSizeText(text, column.Length, column.Precision, column.Scale);
  if (!size.empty()) text += "(" + size + ")";
  return text;
}

TMatrixModel::TMatrixModel()
    : rowKinds_(kMatrixFixed), colKinds_(kMatrixFixed) {}

// The returned number is the header's index in Headers, which callers keep until Finish.
int TMatrixModel::TLines::Add(THeader header) {
  Headers.push_back(std::move(header));
  return static_cast<int>(Headers.size()) - 1;
}

// Places start after the kMatrixFixed header lines. With two in-turn lines, key "a" holding one
// line and key "b" holding two, the places are 2 and 3, then 4, then 5 and 6.
std::vector<int> TMatrixModel::TLines::Places() const {
  std::vector<int> places(Headers.size());
  int place = kMatrixFixed;
  for (const int line : InTurn) places[Index(line)] = place++;
  // std::map visits keys in byte order, which gives the byte-wise placement. Within a key, the
  // deque's front comes first.
  for (const auto& [key, lines] : ByKey)
    for (const int line : lines) places[Index(line)] = place++;
  return places;
}

int TMatrixModel::AddObjectRow(const std::string& name, const std::string& schema, int kind) {
  const int row = rows_.Add({name, schema, kind});
  rows_.InTurn.push_back(row);
  return row;
}

int TMatrixModel::ObjectColumn(const std::string& schema, const std::string& name, int kind) {
  // Only the first column of a name is compared: another kind goes in front.
  std::deque<int>& same = cols_.ByKey[schema + kMatrixTab + name];
  if (!same.empty() && cols_.Headers[Index(same.front())].Kind == kind) return same.front();
  const int col = cols_.Add({schema, name, kind});
  // Pushing to the front puts the newest kind before older ones of the same name.
  same.push_front(col);
  return col;
}

int TMatrixModel::AddObjectColumn(const std::string& schema, const std::string& name, int kind) {
  const int col = cols_.Add({schema, name, kind});
  cols_.InTurn.push_back(col);
  return col;
}

// A row is keyed by both name and type text, so one column name with two types gets two rows.
// Field rows carry kind 0.
int TMatrixModel::FieldRow(const std::string& columnName, const std::string& typeText) {
  std::deque<int>& same = rows_.ByKey[columnName + kMatrixTab + typeText];
  if (same.empty()) same.push_front(rows_.Add({columnName, typeText, 0}));
  return same.front();
}

// A later mark on the same row and column replaces the earlier one.
void TMatrixModel::Mark(int row, int col, const std::string& mark) { marks_[{row, col}] = mark; }

void TMatrixModel::Finish() {
  // The grid always has at least kMatrixMinCount lines. No headers gives 3, while five row headers
  // give 2 + 5 = 7 rows.
  const size_t rowCount = std::max<size_t>(kMatrixMinCount, kMatrixFixed + rows_.Headers.size());
  const size_t colCount = std::max<size_t>(kMatrixMinCount, kMatrixFixed + cols_.Headers.size());
  filled_.clear();
  // Resetting to 0 leaves fixed and padding lines without a kind, and lets Finish run again from
  // scratch.
  rowKinds_.assign(rowCount, 0);
  colKinds_.assign(colCount, 0);
  // Each header's texts and kind at its place; returns the places by number.
  const auto lay = [](const TLines& lines, std::vector<int>& kinds, const auto& put) {
    const std::vector<int> places = lines.Places();
    for (size_t line = 0; line < places.size(); ++line) {
      const THeader& header = lines.Headers[line];
      put(places[line], header);
      kinds[Index(places[line])] = header.Kind;
    }
    return places;
  };
  // Empty texts are not stored, so Filled holds only cells with content.
  const auto fill = [this](int row, int col, const std::string& text) {
    if (!text.empty()) filled_.push_back({row, col, text});
  };
  const std::vector<int> rowPlaces = lay(rows_, rowKinds_, [&](int place, const THeader& header) {
    fill(place, kNameCol, header.First);
    fill(place, kSecondCol, header.Second);
  });
  const std::vector<int> colPlaces = lay(cols_, colKinds_, [&](int place, const THeader& header) {
    fill(kSchemaRow, place, header.First);
    fill(kNameRow, place, header.Second);
  });
  // Marks are kept by header number and turned into places only here, so a mark made before later
  // headers still lands in the right cell.
  for (const auto& [at, mark] : marks_) fill(rowPlaces[Index(at.first)], colPlaces[Index(at.second)], mark);
}

// Computes the number of page blocks the data lines need, rounded up, minus the first block. For
// example, rows 12 and pageRows 5 give (5+12-2-1)/5-1 = 1 copy down. A page size of 0 or less
// gives no copies.
TMatrixBlockCopies MatrixBlockCopies(int rows, int cols, int pageRows, int pageCols) {
  if (pageRows <= 0 || pageCols <= 0) return {};
  return {std::max(0, (pageRows + rows - kMatrixFixed - 1) / pageRows - 1),
          std::max(0, (pageCols + cols - kMatrixFixed - 1) / pageCols - 1)};
}
