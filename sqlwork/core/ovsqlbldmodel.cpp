/*
 * Holds the state of a visual query designer: table boxes on a canvas, whose column lists come
 * from the RDBII_SYSTEM catalogue over the connection; joins drawn between box columns; and a grid
 * whose row 0 holds the headers and whose last row is always an empty entry row. Edits to boxes
 * and rows end in BuildSQL, which rewrites SQLText from tables_, joins_ and rows_ and records
 * rows_ in snapshot_. While SQLDesign is set, BuildSQL, SetAlias and AddColumns do nothing and
 * SetSQLType keeps the design; TBuildBusy guards on it wrap a rebuild, a parse and a kind change.
 * Joins point into boxes owned by tables_, so a box's joins are dropped before the box is.
 */
#include "sqlwork/core/ovsqlbldmodel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "app/core/ovconnwin.h"
#include "app/core/zarur.h"
#include "sqlwork/core/ovsqlbld.h"

namespace {

// A new box's place and width, the frame its height allows for, and the
// visible items of its list.
constexpr int kFirstLeft = 16;
constexpr int kFirstTop = 16;
// kPlaceStepX (150) is 30 more than kBoxWidth (120), so one step right moves a box fully clear of
// the box it hit, horizontally.
constexpr int kBoxWidth = 120;
constexpr int kVisibleItems = 5;
// Placement steps of a box that would cover another.
constexpr int kPlaceStepX = 150;
constexpr int kPlaceStepY = 176;
// The horizontal stub of a join line beside its box.
constexpr int kJoinStub = 16;

// Indexed with at(): an operator code out of range raises instead of
// reading past the tables.
constexpr std::array<const char*, joCount> kOperatorTexts = {"=", ">", ">=", "<", "<=", "<>"};
// The operator read from Table2's side.
constexpr std::array<int, joCount> kMirroredOperator = {joEqual,   joLess,         joLessEqual,
                                                        joGreater, joGreaterEqual, joNotEqual};

// One header per grid column, copied in array order into row 0 by SetHeader.
constexpr const char* kHeaders[kBuildColumns] = {"項目名/式",  "別名",         "表示",    "ソート",
                                                 "ソート順序", "グルーピング", "抽出条件"};
// Replaces the alias header for INSERT, UPDATE and DELETE, where ComposeLines reads that column as
// the value to write.
constexpr char kValueHeader[] = "値";

// A quoted part stays as written; any other is the upper-cased name.
std::string WrittenName(const std::string& part) { return part.starts_with('"') ? part : UpperCase(part); }
// The name the catalogue holds for a written part.
std::string CatalogueName(const std::string& part) { return part.starts_with('"') ? UnquoteName(part) : part; }

// Reads the first column of the current row; an empty result is how ReadCatalogueColumns detects a
// name the catalogue does not hold.
std::string FirstValue(TovSQLQuery& query) { return query.Eof() ? std::string() : query.AsString(size_t{0}); }

constexpr char kSchemaCodeSQL[] =
    "SELECT SCHEMA_CODE FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE DB_NAME = :DBName AND SCHEMA_NAME = :SchemaName";
constexpr char kTableCodeSQL[] =
    "SELECT TABLE_CODE FROM RDBII_SYSTEM.RDBII_TABLE WHERE DB_NAME = :DBName AND SCHEMA_NAME = :SchemaName AND "
    "TABLE_NAME = :TableName";
// Primary key columns: those whose code appears in the column usage of a constraint of type 'PK'.
// The three codes appear once per nesting level, so nine parameters are bound in that order.
constexpr char kKeyColumnsSQL[] =
    "SELECT TRIM(COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = "
    ":SCHEMA_CODE AND TABLE_CODE = :TABLE_CODE AND COLUMN_CODE IN (SELECT COLUMN_CODE FROM "
    "RDBII_SYSTEM.RDBII_COLUMN_USAGE WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE AND TABLE_CODE = "
    ":TABLE_CODE AND OBJECT_CODE IN (SELECT CONSTRAINT_CODE FROM RDBII_SYSTEM.RDBII_CONSTRAINT WHERE DB_CODE = "
    ":DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE AND TABLE_CODE = :TABLE_CODE AND CONSTRAINT_TYPE = 'PK'))";
// All columns of the table in ordinal order; these become the box's items.
constexpr char kColumnsSQL[] =
    "SELECT TRIM(COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = "
    ":SCHEMA_CODE AND TABLE_CODE = :TABLE_CODE ORDER BY ORDINAL_POSITION";

// A character that continues a (qualified) name, so a qualifier cannot
// begin after it.
bool IsNameChar(char c) {
  // Bytes of 0x80 and above count as name characters, so a multibyte name is not split. The '.'
  // also counts, so in "s.a.col" the "a." after "s." is not taken as a qualifier of its own.
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || u >= 0x80 || c == '_' || c == '$' || c == '#' || c == '@' || c == '.';
}

// Replaces every qualifier oldName + "." (case ignored) that begins the text
// or follows a character outside names, never inside a quoted text.
std::string ReplaceQualifier(const std::string& text, const std::string& oldName, const std::string& newName) {
  // The pattern is upper-cased once and each slice of the text is upper-cased before comparing, so
  // case is ignored. Example: text "A.id = 'a.x' and ba.y", old "a", new "b" gives "b.id = 'a.x'
  // and ba.y": the quoted "a.x" is inside a quote, and "ba." follows a name character.
  const std::string pattern = UpperCase(oldName + ".");
  std::string out;
  char quote = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (quote == 0) {
      const bool boundary = i == 0 || !IsNameChar(text[i - 1]);
      // Near the end of the text, substr returns fewer characters than the pattern holds, so it
      // cannot match there.
      if (boundary && UpperCase(text.substr(i, pattern.size())) == pattern) {
        out += newName + ".";
        i += pattern.size();
        continue;
      }
      // The opening quote character is copied by the line below; only the same character closes
      // the quote, so a '"' inside '...' is plain text.
      if (c == '\'' || c == '"') quote = c;
    } else if (c == quote) {
      quote = 0;
    }
    out += c;
    ++i;
  }
  return out;
}

// The first word of an SQL text, upper-cased.
std::string FirstWord(const std::string& text) {
  // The scan stops at the first character outside names or at a '.', so "SELECT*" gives "SELECT".
  // A leading blank gives an empty word, which is why the caller trims first.
  const auto end = std::find_if(text.begin(), text.end(), [](char c) { return !IsNameChar(c) || c == '.'; });
  return UpperCase(std::string(text.begin(), end));
}

// A column as the statement names it; "*" stands for all of them.
std::string BuildColumnText(const std::string& name) { return name == kAllColumns ? name : QuoteIdent(name); }

}  // namespace

// Case-insensitive comparison, done by upper-casing both sides; it is used for column, table and
// row-name matching.
bool SameText(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

// ---- records ----

bool TBuildRect::Intersects(const TBuildRect& other) const {
  // The comparisons are strict on both axes, so two rectangles that only share an edge (one's Left
  // equals the other's Right) do not intersect.
  return Left < other.Right() && other.Left < Right() && Top < other.Bottom() && other.Top < Bottom();
}

// The alias when one is set, else the table text; this is the qualifier used for columns and for
// alias uniqueness.
std::string TovSQLBuildTable::GetName() const { return Alias.empty() ? Table : Alias; }

std::string TovSQLBuildTable::SchemaPrefix() const {
  return TrimBlanks(Schema).empty() ? std::string() : QuoteTypedIdent(Schema) + ".";
}

// SELECT and CREATE VIEW always qualify columns with the box name. INSERT, UPDATE and DELETE hold
// one table and qualify only when it has an alias.
std::string TovSQLBuildTable::ColumnPrefix(int kind) const {
  const bool selecting = kind == sqlKindSelect || kind == sqlKindCreateView;
  return selecting || !Alias.empty() ? GetName() + "." : std::string();
}

std::string TovSQLBuildTable::Caption() const { return Schema.empty() ? Table : Schema + "." + Table; }

bool TovSQLBuildTable::IsDerived() const { return Table.starts_with('(') && Table.ends_with(')'); }

// Example: Schema S, Table T, Alias a gives the quoted S, ".", the quoted T, then " a". A derived
// table's parenthesized text is kept unquoted, and the name is appended only when it differs from
// Table.
std::string TovSQLBuildTable::Reference() const {
  std::string text = SchemaPrefix() + (IsDerived() ? Table : QuoteTypedIdent(Table));
  if (GetName() != Table) text += " " + GetName();
  return text;
}

// Finds the first item whose name matches case-insensitively, or -1; HasColumn and CalcPoints rely
// on it.
int TovSQLBuildTable::IndexOf(const std::string& column) const {
  const auto found =
      std::find_if(Items.begin(), Items.end(), [&](const TBuildColumn& item) { return SameText(item.Name, column); });
  return found == Items.end() ? -1 : static_cast<int>(found - Items.begin());
}

bool TovSQLBuildTable::HasColumn(const std::string& column) const { return IndexOf(column) >= 0; }

// True when Table2's box lies left of Table1's; the line then leaves Table1's left edge and the
// label is read from Table2's side.
bool TovSQLBuildConnect::Mirrored() const { return Table2->Bounds.Left < Table1->Bounds.Left; }

std::string TovSQLBuildConnect::Label() const {
  // The mirror keeps the label readable left to right. A joGreater join (Table1 > Table2) drawn
  // with Table2 on the left shows "<"; "=" and "<>" stay as they are.
  return kOperatorTexts.at(Mirrored() ? kMirroredOperator.at(Operator) : Operator);
}

// Approximates the length sqrt(dx²+dy²) as max + min/2, which never falls below the true length.
// Examples: (3,4) gives 4+1=5, exact; (10,10) gives 15 against a true 14.1.
int ApproxDistance(int dx, int dy) {
  dx = std::abs(dx);
  dy = std::abs(dy);
  return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// ---- the designer ----

TovSQLDesigner::TovSQLDesigner(TovConnectionWindow* connection) : Connection(connection) {
  // Starts with a header and one empty entry row, and takes a snapshot so the first
  // GridSetEditText can tell whether anything changed.
  ClearGrid();
  snapshot_ = rows_;
}

TovSQLDesigner::~TovSQLDesigner() = default;

// True for the kinds that list output columns (SELECT and CREATE VIEW). Throughout, this decides
// whether there is a "*" item, aliases, Show/sort/group columns and an ORDER BY.
bool TovSQLDesigner::AllColumnsItem() const { return sqlType_ == sqlKindSelect || sqlType_ == sqlKindCreateView; }

TovSQLBuildTable& TovSQLDesigner::AddTable(const std::string& name, const std::string& alias) {
  auto owned = std::make_unique<TovSQLBuildTable>();
  TovSQLBuildTable& box = *owned;
  box.Alias = alias;
  // The box's height fits kVisibleItems list rows plus the caption, the alias row and the frame on
  // both sides.
  box.ListHeight = Metrics.ItemHeight * kVisibleItems;
  box.Bounds = {kFirstLeft, kFirstTop, kBoxWidth,
                box.ListHeight + Metrics.CaptionHeight + Metrics.AliasHeight + 2 * kBoxFrameWidth};
  // Whenever the new box overlaps any box, it moves one step right, or back to the left and one
  // step down once past ClientWidth. The scan then restarts from the first box, because the new
  // place may overlap one that was already checked. Example: with boxes at Left 16 and 166 on the
  // first row, the new box tries 16, then 166, then settles at 316.
  for (auto covered = tables_.begin(); covered != tables_.end();) {
    if (!(*covered)->Bounds.Intersects(box.Bounds)) {
      ++covered;
      continue;
    }
    box.Bounds.Left += kPlaceStepX;
    if (box.Bounds.Left > ClientWidth) {
      box.Bounds.Left = kFirstLeft;
      box.Bounds.Top += kPlaceStepY;
    }
    covered = tables_.begin();
  }
  tables_.push_back(std::move(owned));

  const std::string text = TrimBlanks(name);
  // In the selecting kinds, "*" is the first item, so it lists above the columns.
  if (AllColumnsItem()) box.Items.push_back({kAllColumns});
  // A parenthesized name is a derived table: its whole text is kept as Table with no schema, and
  // its items come from running the query.
  if (text.starts_with('(') && text.ends_with(')')) {
    box.Table = text;
    ReadDerivedColumns(box);
    return box;
  }
  std::string schema;
  std::string table;
  SplitQualifiedName(text, schema, table);
  // An unqualified table is the login user's; the user name as typed at
  // logon is taken like a typed schema name (upper-cased).
  if (schema.empty() && Connection) schema = Connection->Module().GetUserName();
  box.Schema = WrittenName(schema);
  box.Table = WrittenName(table);
  ReadCatalogueColumns(box);
  return box;
}

// The codes are looked up with the names unquoted, so a table written in
// quotes is found too.
void TovSQLDesigner::ReadCatalogueColumns(TovSQLBuildTable& box) {
  // Three codes are looked up by name; if any of them is empty, the table is reported unknown
  // before any column is read.
  if (!Connection) throw EDatabaseError(kNotConnected);
  TovConnectionWindow& window = *Connection;
  const std::string database = window.Module().GetDataSourceName();
  const std::string schema = CatalogueName(box.Schema);
  const std::string table = CatalogueName(box.Table);
  const std::string dbCode = window.GetDBCode(database);
  const std::string schemaCode = FirstValue(window.OpenSQLParams(kSchemaCodeSQL, {database, schema}));
  const std::string tableCode = FirstValue(window.OpenSQLParams(kTableCodeSQL, {database, schema, table}));
  if (dbCode.empty() || schemaCode.empty() || tableCode.empty()) throw std::runtime_error(kUnknownObject);

  std::vector<std::string> keys;
  TovSQLQuery& keyQuery = window.OpenSQLParams(
      kKeyColumnsSQL, {dbCode, schemaCode, tableCode, dbCode, schemaCode, tableCode, dbCode, schemaCode, tableCode});
  // Keys are read before the columns. A column is flagged as a key on an exact-text match; both
  // lists come from TRIM(COLUMN_NAME) of the same table.
  for (; !keyQuery.Eof(); keyQuery.Next()) keys.push_back(keyQuery.AsString(size_t{0}));
  TovSQLQuery& columns = window.OpenSQLParams(kColumnsSQL, {dbCode, schemaCode, tableCode});
  for (; !columns.Eof(); columns.Next()) {
    std::string column = columns.AsString(size_t{0});
    const bool key = std::find(keys.begin(), keys.end(), column) != keys.end();
    box.Items.push_back({std::move(column), key});
  }
}

// A derived table's query runs only for its field names: no row is fetched,
// only the text before a first ";" is sent, and only a query (SELECT or
// WITH) is run at all, so a statement typed in parentheses never changes
// data. A query that cannot be opened leaves the box as it is.
void TovSQLDesigner::ReadDerivedColumns(TovSQLBuildTable& box) const {
  if (!Connection) return;
  // Drops the outer parentheses; the caller only passes a Table that begins with '(' and ends with
  // ')', so its size is at least 2.
  std::vector<std::string> lines = SQLTextLines(box.Table.substr(1, box.Table.size() - 2));
  StripSQLComments(lines, true);
  const std::string text = TrimBlanks(JoinSQLLines(lines));
  const std::string word = FirstWord(text);
  // Any other first word, for example UPDATE or DELETE, returns with the box holding only the
  // items it has so far.
  if (word != "SELECT" && word != "WITH") return;
  TovSQLQuery query(&Connection->Module().Connection);
  query.SetParamCheck(false);
  query.SetSQL(text);
  try {
    query.OpenCursor();
    for (const TovFieldDef& field : query.Fields()) box.Items.push_back({field.name});
  } catch (const std::exception&) {
    // The box keeps the items it has; the statement text shows the query.
  }
  // Reached both after success and after a caught failure, so the cursor is closed either way.
  query.Close();
}

TovSQLBuildTable& TovSQLDesigner::InsertTable(const std::string& name) {
  // The selecting kinds give each new box a fresh alias ("a", "b", ...); the single-table kinds
  // give none, so their columns stay unqualified.
  return AddTable(name, AllColumnsItem() ? NewAlias() : std::string());
}

// INSERT, UPDATE and DELETE hold one box; only the selecting kinds take more once one exists.
bool TovSQLDesigner::CanInsertTable() const { return tables_.empty() || AllColumnsItem(); }

int TovSQLDesigner::InsertTables(const std::vector<std::string>& names) {
  if (!CanInsertTable() || names.empty()) return 0;
  // A single-table kind takes only the first name. The return value is the number of boxes added,
  // and the SQL is rebuilt once after all of them.
  const size_t count = AllColumnsItem() ? names.size() : 1;
  for (size_t i = 0; i < count; ++i) InsertTable(names[i]);
  BuildSQL();
  return static_cast<int>(count);
}

// Tries "a" to "z"; after "z", the last letter becomes 'a' and an 'a' is appended, so "z" becomes
// "aa", "az" becomes "aaa". Box names are compared case-sensitively, and a box without an alias
// competes with its table name.
std::string TovSQLDesigner::NewAlias() const {
  std::string candidate = "a";
  auto used = [&] {
    return std::any_of(tables_.begin(), tables_.end(), [&](const auto& box) { return box->GetName() == candidate; });
  };
  while (used()) {
    if (candidate.back() == 'z') {
      candidate.back() = 'a';
      candidate += 'a';
    } else {
      ++candidate.back();
    }
  }
  return candidate;
}

// An empty name matches any box. A box name is unquoted and compared without case. When several
// boxes qualify, the last one in tables_ is returned; nullptr means none holds the column.
TovSQLBuildTable* TovSQLDesigner::FindTable(const std::string& name, const std::string& column) const {
  TovSQLBuildTable* found = nullptr;
  for (const auto& box : tables_) {
    const bool named = name.empty() || SameText(UnquoteName(box->GetName()), name);
    if (named && box->HasColumn(column)) found = box.get();
  }
  return found;
}

void TovSQLDesigner::RemoveTable(TovSQLBuildTable& box) {
  if (selected_ == &box) selected_ = nullptr;
  // The joins go first, because they hold raw pointers to the box that is about to be freed.
  std::erase_if(joins_, [&](const auto& join) { return join->Table1 == &box || join->Table2 == &box; });
  // Built before the erase, because erasing destroys the box.
  const std::string qualifier = box.GetName() + ".";
  std::erase_if(tables_, [&](const auto& owned) { return owned.get() == &box; });
  // Walks from the last row down to row 1, so erasing a row does not shift rows still to be
  // visited. The prefix test is case-sensitive, so "a." removes "a.ID" but not "ab.X".
  for (int row = RowCount() - 1; row > 0; --row) {
    if (TrimBlanks(Cell(bcExpression, row)).starts_with(qualifier)) rows_.erase(rows_.begin() + row);
  }
  BuildSQL();
}

void TovSQLDesigner::ClearAll() {
  selected_ = nullptr;
  joins_.clear();
  while (!tables_.empty()) RemoveTable(*tables_.front());
}

void TovSQLDesigner::MoveTable(TovSQLBuildTable& box, int dx, int dy) {
  // Clamps at 0, so a box cannot be dragged above or left of the canvas origin.
  box.Bounds.Left = std::max(0, box.Bounds.Left + dx);
  box.Bounds.Top = std::max(0, box.Bounds.Top + dy);
}

void TovSQLDesigner::SetAlias(TovSQLBuildTable& box, const std::string& alias) {
  const std::string oldName = box.GetName();
  box.Alias = alias;
  // Returns without rewriting when the name did not change, while a parse or rebuild is running,
  // or when there was no old name.
  if (box.GetName() == oldName || SQLDesign || oldName.empty()) return;
  // Rewrites the qualifier in the expression and condition cells of every data row. Example: alias
  // "a" to "emp" turns "a.ID" into "emp.ID". Clearing the alias makes the table name the new
  // qualifier.
  for (int row = 1; row < RowCount(); ++row) {
    for (int col : {bcExpression, bcCondition})
      rows_[row][col] = ReplaceQualifier(rows_[row][col], oldName, box.GetName());
  }
  BuildSQL();
}

TBuildSize TovSQLDesigner::ScrollRange() const {
  // Covers at least the client area, and grows to the right and bottom edges of the farthest box.
  TBuildSize size{ClientWidth, ClientHeight};
  for (const auto& box : tables_) {
    size.Width = std::max(size.Width, box->Bounds.Right());
    size.Height = std::max(size.Height, box->Bounds.Bottom());
  }
  return size;
}

// ---- joins ----

TovSQLBuildConnect& TovSQLDesigner::AddJoin(TovSQLBuildTable& table1, const std::string& column1,
                                            TovSQLBuildTable& table2, const std::string& column2, int op) {
  // Checking here keeps every later kOperatorTexts, kMirroredOperator and kOperatorSQL lookup in
  // range.
  if (op < joEqual || op >= joCount) throw std::out_of_range("join operator " + std::to_string(op));
  auto join = std::make_unique<TovSQLBuildConnect>();
  join->Table1 = &table1;
  join->Table2 = &table2;
  join->Column1 = column1;
  join->Column2 = column2;
  join->Operator = op;
  joins_.push_back(std::move(join));
  return *joins_.back();
}

void TovSQLDesigner::RemoveJoin(const TovSQLBuildConnect& join) {
  // Matched by identity. It does not rebuild; the caller decides when to rebuild.
  std::erase_if(joins_, [&](const auto& owned) { return owned.get() == &join; });
}

namespace {
// Only a real column can join: the index is in range, the name is non-empty, and it is not "*".
bool IsJoinItem(const TovSQLBuildTable& box, int item) {
  return item >= 0 && item < static_cast<int>(box.Items.size()) && !box.Items[item].Name.empty() &&
         box.Items[item].Name != kAllColumns;
}
}  // namespace

bool TovSQLDesigner::CanDropJoin(const TovSQLBuildTable& source, int sourceItem, const TovSQLBuildTable& target,
                                 int targetItem) const {
  return &source != &target && IsJoinItem(source, sourceItem) && IsJoinItem(target, targetItem);
}

void TovSQLDesigner::DropJoin(TovSQLBuildTable& source, int sourceItem, TovSQLBuildTable& target, int targetItem) {
  // Once the target index is in range, the SQL is rebuilt even if the source item cannot join and
  // no join was added.
  if (targetItem < 0 || targetItem >= static_cast<int>(target.Items.size())) return;
  if (IsJoinItem(source, sourceItem) && IsJoinItem(target, targetItem))
    AddJoin(source, source.Items[sourceItem].Name, target, target.Items[targetItem].Name);
  BuildSQL();
}

// Four points: p0 on Table1's edge at the middle of the column's list row, p1 one stub outward, p2
// one stub before Table2, p3 on Table2's edge.
void TovSQLDesigner::CalcPoints(TovSQLBuildConnect& join) const {
  auto endY = [&](const TovSQLBuildTable& box, const std::string& column, int& y) {
    const int index = box.IndexOf(column);
    // If the column is not found, the point keeps its old Y.
    if (index < 0) return;
    // A row scrolled out of view is clamped to the list's top or bottom. Example: with ItemHeight
    // 16, ListHeight 80, TopIndex 0 and index 7, top and bottom both clamp to 80, so the line
    // meets the list's bottom edge.
    const int top = std::clamp((index - box.TopIndex) * Metrics.ItemHeight, 0, box.ListHeight);
    const int bottom = std::clamp((index - box.TopIndex + 1) * Metrics.ItemHeight, 0, box.ListHeight);
    const int listTop = Metrics.CaptionHeight + Metrics.AliasHeight;
    y = ScrollY + box.Bounds.Top + listTop + top + (bottom - top) / 2 + kBoxFrameWidth;
  };
  auto& p = join.Points;
  endY(*join.Table1, join.Column1, p[0].Y);
  endY(*join.Table2, join.Column2, p[3].Y);
  const TBuildRect& r1 = join.Table1->Bounds;
  const TBuildRect& r2 = join.Table2->Bounds;
  // When mirrored, the line leaves Table1's left edge and enters Table2's right edge, with both
  // stubs pointing left.
  const int stub = join.Mirrored() ? -kJoinStub : kJoinStub;
  p[0].X = ScrollX + (join.Mirrored() ? r1.Left : r1.Right());
  p[3].X = ScrollX + (join.Mirrored() ? r2.Right() : r2.Left);
  p[1] = {p[0].X + stub, p[0].Y};
  p[2] = {p[3].X - stub, p[3].Y};
}

// The line through each segment counts, so a point on a segment's
// extension hits too.
bool TovSQLDesigner::HitTest(const TovSQLBuildConnect& join, TBuildPoint client) const {
  const TBuildPoint cursor{client.X + ScrollX, client.Y + ScrollY};
  for (size_t i = 0; i + 1 < join.Points.size(); ++i) {
    const TBuildPoint& start = join.Points[i];
    const TBuildPoint& end = join.Points[i + 1];
    const long long sx = end.X - start.X;
    const long long sy = end.Y - start.Y;
    const long long ax = start.X - cursor.X;
    const long long ay = start.Y - cursor.Y;
    // |s × a| equals the cursor's distance from the line times the segment's length, and
    // ApproxDistance is at least that length, so a hit means a distance below about one unit.
    // Example: on the segment (0,0) to (16,0), the cursor (5,0) gives 0 < 16, a hit; (5,1) gives
    // 16, not a hit.
    if (std::llabs(sy * ax - ay * sx) < ApproxDistance(static_cast<int>(sx), static_cast<int>(sy))) return true;
  }
  return false;
}

TovSQLBuildConnect* TovSQLDesigner::JoinAt(TBuildPoint client) {
  for (const auto& join : joins_) {
    // Points are recomputed before each test because boxes may have moved or scrolled; the first
    // join in list order wins.
    CalcPoints(*join);
    if (HitTest(*join, client)) return join.get();
  }
  return nullptr;
}

TBuildPoint TovSQLDesigner::LabelOrigin(const TovSQLBuildConnect& join, int textWidth, int textHeight) const {
  const TBuildPoint& p1 = join.Points[1];
  const TBuildPoint& p2 = join.Points[2];
  // Centres the text on the midpoint of the middle segment (p1 to p2); the points must come from
  // CalcPoints.
  return {p1.X + (p2.X - p1.X) / 2 - textWidth / 2, p1.Y + (p2.Y - p1.Y) / 2 - textHeight / 2};
}

// ---- grid ----

bool TovSQLDesigner::IsCellActive(int col) const {
  const bool selecting = AllColumnsItem();
  switch (col) {
    case bcExpression:
      return true;
    case bcAlias:
      return sqlType_ != sqlKindDelete;
    case bcCondition:
      return sqlType_ != sqlKindInsert;
    default:
      return selecting;
  }
}

std::vector<std::string> TovSQLDesigner::PickList(int col) const {
  std::vector<std::string> list;
  switch (col) {
    case bcExpression:
      // Every item of every box, qualified as ColumnPrefix decides. Example: in a SELECT with box
      // alias "a", this gives "a.*", then "a." followed by each quoted column.
      for (const auto& box : tables_) {
        for (const TBuildColumn& item : box->Items)
          list.push_back(box->ColumnPrefix(sqlType_) + BuildColumnText(item.Name));
      }
      break;
    case bcSort:
      list = SortWords();
      break;
    case bcGroup:
      list = GroupWords();
      break;
    default:
      break;
  }
  return list;
}

const std::vector<std::string>& TovSQLDesigner::SortWords() {
  // The leading empty word lets a pick clear the cell.
  static const std::vector<std::string> words = {"", kAscending, kDescending};
  return words;
}

const std::vector<std::string>& TovSQLDesigner::GroupWords() {
  static const std::vector<std::string> words = {"", kGroupBy, kHaving, "AVG", "COUNT", "MAX", "MIN", "SUM"};
  return words;
}

void TovSQLDesigner::GridSetEditText(int col, int row, const std::string& text) {
  // at() throws for a cell outside the grid. If the whole grid still equals the snapshot, the edit
  // changed nothing and no rebuild follows.
  rows_.at(row).at(col) = text;
  if (rows_ == snapshot_) return;
  TBuildRow& cells = rows_[row];
  // A sort word and its position go together: blanking either one clears the other.
  if (col == bcSort && TrimBlanks(text).empty()) cells[bcSortOrder].clear();
  if (col == bcSortOrder && TrimBlanks(text).empty()) cells[bcSort].clear();
  // An expression or alias typed into the entry row turns it into a data row: a new entry row is
  // appended, and in the selecting kinds Show is ticked unless the edit was to Show itself.
  if (row == RowCount() - 1 && (!TrimBlanks(cells[bcExpression]).empty() || !TrimBlanks(cells[bcAlias]).empty())) {
    AppendEmptyRow();
    if (col != bcShow && AllColumnsItem()) rows_[row][bcShow] = kChecked;
  }
  BuildSQL();
  // Set here as well, because BuildSQL returns early without a connection or while SQLDesign is
  // set.
  snapshot_ = rows_;
}

void TovSQLDesigner::AddColumns(const TovSQLBuildTable& box, const std::vector<std::string>& items) {
  if (SQLDesign) return;
  for (const std::string& item : items) {
    // Each column fills the entry row, which appends a new one; Show is ticked only in the
    // selecting kinds.
    FillLastRow({box.ColumnPrefix(sqlType_) + BuildColumnText(item), "", AllColumnsItem() ? kChecked : ""});
  }
  BuildSQL();
}

void TovSQLDesigner::InsertRow(int row) {
  // Row 0 is the header. Inserting at the entry row's index puts an empty data row before it; no
  // rebuild, since an empty row adds nothing.
  if (row < 1 || row >= RowCount()) throw std::out_of_range("grid row " + std::to_string(row));
  rows_.insert(rows_.begin() + row, TBuildRow{});
}

void TovSQLDesigner::DeleteRow(int row) {
  if (row < 1 || row >= RowCount()) throw std::out_of_range("grid row " + std::to_string(row));
  // A data row is erased, but the entry row is only emptied, so the grid always ends in one empty
  // row.
  if (row < RowCount() - 1) rows_.erase(rows_.begin() + row);
  if (row == RowCount() - 1) rows_[row] = {};
  BuildSQL();
}

// The last row is the place for a new entry, not a data row: it moves
// neither up nor down.
bool TovSQLDesigner::MoveRowUp(int row) {
  // Row 1 cannot rise into the header, and the entry row does not move. Example: with RowCount 5
  // (header, rows 1 to 3, entry row 4), only rows 2 and 3 move up.
  if (row <= 1 || row >= RowCount() - 1) return false;
  std::swap(rows_[row], rows_[row - 1]);
  BuildSQL();
  return true;
}

bool TovSQLDesigner::MoveRowDown(int row) {
  // The last data row cannot swap with the entry row. With RowCount 5, only rows 1 and 2 move
  // down.
  if (row < 1 || row >= RowCount() - 2) return false;
  std::swap(rows_[row], rows_[row + 1]);
  BuildSQL();
  return true;
}

void TovSQLDesigner::SetHeader() {
  TBuildRow& header = rows_.front();
  std::copy(std::begin(kHeaders), std::end(kHeaders), header.begin());
  if (!AllColumnsItem()) header[bcAlias] = kValueHeader;
}

void TovSQLDesigner::ClearGrid() {
  // A header row and one empty entry row, the smallest grid every other method assumes.
  rows_.assign(2, TBuildRow{});
  SetHeader();
}

// ---- kinds ----

void TovSQLDesigner::SetSQLType(int kind) {
  // Valid kinds run from sqlKindSelect to sqlKindCreateView.
  if (kind < sqlKindSelect || kind > sqlKindCreateView)
    throw std::out_of_range("statement kind " + std::to_string(kind));
  if (kind == sqlType_) return;
  sqlType_ = kind;
  // With SQLDesign clear, the design is emptied under a guard, so RemoveTable's BuildSQL calls do
  // nothing. With it set, as during ParseSQL, boxes and rows stay and only the kind and header
  // change.
  if (!SQLDesign) {
    TBuildBusy busy(SQLDesign);
    ClearAll();
    ClearGrid();
    SQLText.clear();
    lastSQL_.clear();
  }
  SetHeader();
}

void TovSQLDesigner::ChooseSQLType(int kind, const std::string& viewName) {
  // SELECT and CREATE VIEW share one SELECT body; keep is passed to the guard, and the guard's
  // state decides whether SetSQLType clears the design.
  const bool keep = (kind == sqlKindSelect && sqlType_ == sqlKindCreateView) ||
                    (kind == sqlKindCreateView && sqlType_ == sqlKindSelect);
  if (kind == sqlKindCreateView) ViewName = viewName;
  {
    TBuildBusy busy(SQLDesign, keep);
    SetSQLType(kind);
  }
  // Only the selecting kinds are rebuilt; the others were left empty by the switch.
  if (AllColumnsItem()) BuildSQL();
}
