// The SQL builder's text: the statement written from boxes, joins and grid
// rows, and a SELECT or CREATE VIEW text read back into them.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "app/core/ovconnwin.h"
#include "app/core/ovformat.h"
#include "app/core/zarur.h"
#include "sqlwork/core/ovsqlbld.h"
#include "sqlwork/core/ovsqlbldmodel.h"
#include "sqlwork/core/ovsqlbldtext.h"

namespace {

// The SQL text per join operator code, with its spaces; it is indexed through at().
constexpr std::array<const char*, joCount> kOperatorSQL = {" = ", " > ", " >= ", " < ", " <= ", " <> "};
constexpr char kAnd[] = " AND ";
// " AND " is 5 characters; StripTail removes that many from the last condition line.
constexpr size_t kAndLength = sizeof(kAnd) - 1;
// A sort row without a position comes after every numbered one.
constexpr int kUnnumbered = 99999;
// Zero-pads to five digits: 3 gives "00003" and kUnnumbered gives "99999", so comparing the keys
// as strings orders them as numbers.
constexpr char kSortKeyFormat[] = "%.5d";
constexpr size_t kSortKeySize = 16;

// Comparisons that make a join, with their operator codes.
struct TJoinWord {
  const char* Word;
  int Operator;
};
// Both "!=" and "<>" map to joNotEqual; a join is always written back as " <> ".
constexpr TJoinWord kJoinWords[] = {{"=", joEqual},      {">", joGreater},   {">=", joGreaterEqual}, {"<", joLess},
                                    {"<=", joLessEqual}, {"!=", joNotEqual}, {"<>", joNotEqual}};
// Operators a condition cell keeps apart from its left operand.
const std::vector<std::string> kConditionWords = {"=", ">", ">=", "<", "<=", "!=", "<>", "IS", "IN", "LIKE", "BETWEEN"};

bool Filled(const std::string& cell) { return !TrimBlanks(cell).empty(); }
bool IsGroupOrHaving(const std::string& cell) { return cell == kGroupBy || cell == kHaving; }

// Removes a trailing separator ("," or " AND ") from the last line, clamped to the line's length;
// lines must not be empty.
void StripTail(std::vector<std::string>& lines, size_t count) {
  std::string& line = lines.back();
  line.erase(line.size() - std::min(count, line.size()));
}

// Keeps only the digits, so " 1a2 " gives "12".
std::string SortDigits(const std::string& position) {
  std::string digits;
  for (char c : TrimBlanks(position)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

std::string SortKey(const std::string& digits) {
  int number = kUnnumbered;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // An empty, unparsable or out-of-range number gives kUnnumbered. Example: "7" gives "00007"; ""
  // gives "99999".
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) number = kUnnumbered;
  char key[kSortKeySize];
  std::snprintf(key, sizeof key, kSortKeyFormat, number);
  return key;
}

// "table.column" split at its first "."; each part trimmed and unquoted.
void SplitOperand(const std::string& operand, std::string& table, std::string& column) {
  // Example: a."Id" gives table "a" and column Id. Without a dot the table is empty, and FindTable
  // then accepts any box that holds the column.
  const size_t dot = operand.find('.');
  table = dot == std::string::npos ? std::string() : UnquoteName(TrimBlanks(operand.substr(0, dot)));
  column = UnquoteName(TrimBlanks(dot == std::string::npos ? operand : operand.substr(dot + 1)));
}

}  // namespace

void TovSQLDesigner::BuildSQL() {
  // Skipped while a parse or rebuild is running, and without a connection.
  if (SQLDesign || !Connection) return;
  TBuildBusy busy(SQLDesign);
  std::vector<std::string> lines;
  try {
    ComposeLines(lines);
  } catch (...) {
    // On failure, the partial text is shown unformatted and recorded as built, so ParseSQL does
    // not read it back; the error is then rethrown.
    SQLText = JoinSQLLines(lines);
    lastSQL_ = SQLText;
    snapshot_ = rows_;
    throw;
  }
  // lastSQL_ equal to SQLText is what makes ParseSQL skip the builder's own output.
  SQLText = FormatSQL(JoinSQLLines(lines));
  lastSQL_ = SQLText;
  snapshot_ = rows_;
}

void TovSQLDesigner::ComposeLines(std::vector<std::string>& lines) {
  const int kind = sqlType_;
  const bool selecting = AllColumnsItem();
  const bool hasBox = !tables_.empty();
  auto add = [&](const std::string& line) { lines.push_back(line); };

  if (kind == sqlKindCreateView)
    add("CREATE VIEW " + QuoteIdent(Connection->Module().GetUserName()) + "." + QuoteTypedIdent(ViewName) + " AS ");
  if (selecting) {
    if (hasBox) add("SELECT");
    bool written = false;
    for (int r = 1; r < RowCount(); ++r) {
      const TBuildRow& row = rows_[r];
      // A row is written only if it has an expression or alias and Show is ticked.
      if (!(Filled(row[bcExpression]) || Filled(row[bcAlias])) || !CellChecked(bcShow, r)) continue;
      if (lines.empty()) add("SELECT");
      // An aggregate word wraps the expression. Example: group SUM, expression a.X, alias total
      // gives "  SUM(a.X) total,"; GROUP BY and HAVING leave the expression bare.
      std::string expression = !Filled(row[bcGroup]) || IsGroupOrHaving(row[bcGroup])
                                   ? row[bcExpression]
                                   : row[bcGroup] + "(" + row[bcExpression] + ")";
      if (Filled(row[bcAlias])) expression += " " + row[bcAlias];
      add("  " + expression + ",");
      written = true;
    }
    if (written) StripTail(lines, 1);
    if (hasBox) {
      add("FROM");
      for (const auto& box : tables_) add("  " + box->Reference() + ",");
      StripTail(lines, 1);
    }
  }
  if (kind == sqlKindInsert && hasBox) {
    // Uses the first box only. Rows with a value in the alias column give a column and a value.
    // Example: rows ID/1 and NAME/'x' give "  (ID, NAME)" and "  VALUES(1, 'x')".
    add("INSERT INTO " + tables_.front()->Reference());
    std::string columns;
    std::string values;
    for (int r = 1; r < RowCount(); ++r) {
      if (!Filled(Cell(bcAlias, r))) continue;
      if (!columns.empty()) {
        columns += ", ";
        values += ", ";
      }
      columns += Cell(bcExpression, r);
      values += Cell(bcAlias, r);
    }
    if (!columns.empty()) add("  (" + columns + ")");
    if (!values.empty()) add("  VALUES(" + values + ")");
  }
  if (kind == sqlKindUpdate && hasBox) {
    add("UPDATE " + tables_.front()->Reference() + " SET");
    bool written = false;
    for (int r = 1; r < RowCount(); ++r) {
      if (!Filled(Cell(bcAlias, r)) || !Filled(Cell(bcExpression, r))) continue;
      // Needs both a column and a value. Example: row ID with value 1 gives "  ID = 1,".
      add("  " + Cell(bcExpression, r) + " = " + Cell(bcAlias, r) + ",");
      written = true;
    }
    if (written) StripTail(lines, 1);
  }
  if (kind == sqlKindDelete && hasBox) add("DELETE FROM " + tables_.front()->Reference());
  // INSERT takes no conditions.
  if (kind == sqlKindInsert) return;

  // Conditions: the WHERE rows, then the GROUP BY and HAVING clauses.
  bool where = false;
  // Writes the clause word only before the first line of that clause.
  auto addCondition = [&](const char* clause, bool& opened, const std::string& line) {
    if (!opened) add(clause);
    opened = true;
    add(line);
  };
  // Joins come first in WHERE. Example: "  a.ID = b.ID AND", with each side qualified per
  // ColumnPrefix for the kind.
  for (const auto& join : joins_) {
    addCondition("WHERE", where,
                 "  " + join->Table1->ColumnPrefix(kind) + QuoteIdent(join->Column1) + kOperatorSQL.at(join->Operator) +
                     join->Table2->ColumnPrefix(kind) + QuoteIdent(join->Column2) + kAnd);
  }
  for (int r = 1; r < RowCount(); ++r) {
    // A condition on a row marked GROUP BY or HAVING goes to HAVING instead, in the loop below.
    if (Filled(Cell(bcCondition, r)) && !IsGroupOrHaving(Cell(bcGroup, r)))
      addCondition("WHERE", where, "  " + Cell(bcExpression, r) + " " + Cell(bcCondition, r) + kAnd);
  }
  if (where) StripTail(lines, kAndLength);
  if (selecting) {
    std::string groups;
    for (int r = 1; r < RowCount(); ++r) {
      // Only rows marked GROUP BY, joined by "," in row order.
      if (Filled(Cell(bcExpression, r)) && Cell(bcGroup, r) == kGroupBy)
        groups += (groups.empty() ? "" : ",") + Cell(bcExpression, r);
    }
    if (!groups.empty()) add("GROUP BY " + groups);
  }
  bool having = false;
  for (int r = 1; r < RowCount(); ++r) {
    if (Filled(Cell(bcCondition, r)) && IsGroupOrHaving(Cell(bcGroup, r)))
      addCondition("HAVING", having, "  " + Cell(bcExpression, r) + " " + Cell(bcCondition, r) + kAnd);
  }
  if (having) StripTail(lines, kAndLength);
  if (!selecting) return;

  // ORDER BY: numbered positions first (zero-padded keys sort as numbers),
  // then the rows with a sort word only; the positions are renumbered.
  std::vector<std::pair<std::string, int>> entries;
  for (int r = 1; r < RowCount(); ++r) {
    TBuildRow& row = rows_[r];
    // Considers rows that are output and carry a sort word or a position. Each such row's position
    // is cleared; a row whose position has no digits and that has no sort word drops out.
    if (!(Filled(row[bcExpression]) || Filled(row[bcAlias])) || !(Filled(row[bcSortOrder]) || Filled(row[bcSort])))
      continue;
    const std::string digits = SortDigits(row[bcSortOrder]);
    if (!digits.empty() || Filled(row[bcSort])) entries.emplace_back(SortKey(digits), r);
    row[bcSortOrder].clear();
  }
  // Stable, so rows with equal keys, including all unnumbered ones, keep their grid order.
  // Example: positions "2", none with ASC, "1" with DESC give rows 3, 1, 2 and "ORDER BY x3
  // DESC,x1,x2".
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string order;
  int number = 0;
  for (const auto& [key, r] : entries) {
    TBuildRow& row = rows_[r];
    if (!order.empty()) order += ",";
    // The alias is used when present, else the expression. The rows are written back with a
    // default ascending word and positions renumbered from 1.
    order += Filled(row[bcAlias]) ? row[bcAlias] : row[bcExpression];
    if (row[bcSort] == kDescending) order += " DESC";
    if (!Filled(row[bcSort])) row[bcSort] = kAscending;
    row[bcSortOrder] = std::to_string(++number);
  }
  if (!order.empty()) add("ORDER BY " + order);
}

TParseResult TovSQLDesigner::ParseSQL() {
  // Skipped while busy, without a connection, or when the text is the one last built or read.
  if (SQLDesign || !Connection || SQLText == lastSQL_) return TParseResult::Unchanged;
  TBuildBusy busy(SQLDesign);
  // However the parse ends, the text counts as read: an unreadable text is
  // not parsed again until it changes.
  struct TFinish {
    TovSQLDesigner& designer;
    ~TFinish() {
      designer.rows_.back() = {};
      designer.lastSQL_ = designer.SQLText;
      designer.snapshot_ = designer.rows_;
    }
  } finish{*this};
  // The design is emptied before reading, so an unreadable text leaves an empty design.
  ClearAll();
  ClearGrid();

  std::vector<std::string> lines = SQLTextLines(SQLText);
  StripSQLComments(lines, true);
  // A text that holds only comments or blanks counts as parsed and leaves the design empty.
  if (TrimBlanks(JoinSQLLines(lines)).empty()) return TParseResult::Parsed;
  ViewName.clear();
  const std::string written = JoinSQLLines(lines);
  if (!BuilderCanShow(written)) return TParseResult::Unreadable;
  // Inner joins are turned into WHERE conditions first, so that StoreCondition can draw them as
  // join lines.
  const std::optional<std::string> plain = WithInnerJoinsAsConditions(written);
  if (!plain) return TParseResult::Unreadable;
  const std::string& statement = *plain;
  TovSQLParts parts;
  int kind = sqlKindNone;
  try {
    kind = AnalyzeSQL(statement, parts, kCannotShowSQL);
  } catch (const ESQLParseError&) {
    return TParseResult::Unreadable;
  }
  if (kind < sqlKindSelect || kind > sqlKindCreateView) return TParseResult::Unreadable;
  // The view is written under the user's schema, so a schema given with
  // its name is not kept: it would be written twice.
  std::string viewSchema;
  SplitQualifiedName(parts.ViewName, viewSchema, ViewName);
  // SQLDesign is set by the guard above, so this only changes the kind and header; the design was
  // already cleared.
  SetSQLType(kind);

  // Table names go in as written: AddTable unquotes them for the catalogue.
  for (int i = 0; i < parts.Tables.Count(); ++i)
    AddTable(WithoutAs(parts.Tables.GetName(i)), parts.Tables.GetValue(i));

  const int outputs = parts.SelectItems.Count();
  // One row per output, plus the header and the entry row.
  rows_.resize(static_cast<size_t>(outputs) + 2);
  for (int i = 0; i < outputs; ++i) {
    TBuildRow& row = rows_[i + 1];
    row = {};
    const std::string expression = WithoutAs(parts.SelectItems.GetName(i));
    row[bcExpression] = expression;
    row[bcAlias] = parts.SelectItems.GetValue(i);
    if (AllColumnsItem()) row[bcShow] = kChecked;
    for (const std::string& word : GroupWords()) {
      const std::string head = word + "(";
      // Only the head is matched without case. Example: "sum(a.X)" gives expression "a.X" with
      // group "sum".
      if (UpperCase(expression).starts_with(head) && expression.ends_with(')')) {
        row[bcExpression] = TrimBlanks(expression.substr(head.size(), expression.size() - head.size() - 1));
        row[bcGroup] = word;
        break;
      }
    }
  }
  rows_.back() = {};

  // A GROUP BY item marks the output row with the same expression; otherwise it gets a row of its
  // own, with Show left unticked.
  for (const std::string& item : parts.GroupItems) {
    int found = -1;
    for (int r = 1; r < RowCount() && found < 0; ++r) {
      if (SameText(Cell(bcExpression, r), item)) found = r;
    }
    if (found < 0) {
      TBuildRow row{};
      row[bcExpression] = item;
      row[bcGroup] = kGroupBy;
      FillLastRow(row);
    } else {
      rows_[found][bcGroup] = kGroupBy;
    }
  }
  ReadConditions(parts.WhereWords, false);
  ReadConditions(parts.HavingWords, true);
  for (int i = 0; i < parts.OrderItems.Count(); ++i) {
    const std::string& expression = parts.OrderItems.GetName(i);
    // "DESC" in any case means descending; anything else is ascending. Positions follow the clause
    // order from 1.
    const std::string direction = SameText(parts.OrderItems.GetValue(i), "DESC") ? kDescending : kAscending;
    const std::string position = std::to_string(i + 1);
    const int found = FindRowByName(expression);
    if (found < 0) {
      TBuildRow row{};
      row[bcExpression] = expression;
      row[bcSort] = direction;
      row[bcSortOrder] = position;
      FillLastRow(row);
    } else {
      rows_[found][bcSort] = direction;
      rows_[found][bcSortOrder] = position;
    }
  }
  return TParseResult::Parsed;
}

// The data row whose alias, else whose expression, is the name (case
// ignored); -1 when there is none.
int TovSQLDesigner::FindRowByName(const std::string& name) const {
  // All aliases are tried before any expression, so an alias match wins over an earlier row's
  // expression.
  for (int col : {bcAlias, bcExpression}) {
    for (int r = 1; r < RowCount(); ++r) {
      if (SameText(Cell(col, r), name)) return r;
    }
  }
  return -1;
}

void TovSQLDesigner::FillLastRow(const TBuildRow& row) {
  // Keeps the invariant: the data goes into the entry row and a fresh empty entry row follows.
  rows_.back() = row;
  AppendEmptyRow();
}

// Words in text order with a closing "AND" added: "AND" ends a condition
// unless it belongs to a BETWEEN. A WHERE condition takes a qualified name
// spread over words as its left side and drops the outer-join mark "(+)";
// a HAVING condition takes its words one each for left, operator and right.
void TovSQLDesigner::ReadConditions(std::vector<std::string> words, bool having) {
  // The added "AND" flushes the last condition. Example: words a.ID = b.ID (+) AND X BETWEEN 1 AND
  // 2 give left "a.ID", op "=", right "b.ID", with "(+)" dropped; then left "X", op "BETWEEN",
  // right "1 AND 2", since that AND falls through.
  words.emplace_back("AND");
  std::string left;
  std::string op;
  std::string right;
  bool between = false;
  for (const std::string& word : words) {
    const std::string upper = UpperCase(word);
    if (upper == "BETWEEN") {
      between = true;
    } else if (upper == "AND" && between) {
      between = false;
    } else if (upper == "AND") {
      if (!left.empty() || !op.empty() || !right.empty()) StoreCondition(left, op, right, having);
      left.clear();
      op.clear();
      right.clear();
      continue;
    }
    const bool outerMark = !having && word == "(+)";
    // In WHERE, a left side ending in '.' takes the next word too, so "a." followed by "ID" forms
    // "a.ID".
    if (left.empty() || (!having && left.ends_with('.'))) {
      left += word;
    } else if (op.empty()) {
      if (!outerMark) op = word;
    } else if (right.empty()) {
      right = word;
    } else if (!outerMark) {
      right += " " + word;
    }
  }
}

void TovSQLDesigner::StoreCondition(std::string left, std::string op, std::string right, bool having) {
  // A WHERE comparison becomes a join when both operands name columns of boxes and the operator is
  // a join word. Example: "a.ID = b.ID" becomes a join, not a row.
  if (!having) {
    std::string table1, column1, table2, column2;
    SplitOperand(left, table1, column1);
    SplitOperand(right, table2, column2);
    TovSQLBuildTable* box1 = FindTable(table1, column1);
    TovSQLBuildTable* box2 = FindTable(table2, column2);
    const auto joinWord =
        std::find_if(std::begin(kJoinWords), std::end(kJoinWords), [&](const TJoinWord& w) { return op == w.Word; });
    if (box1 && box2 && joinWord != std::end(kJoinWords)) {
      AddJoin(*box1, column1, *box2, column2, joinWord->Operator);
      return;
    }
  }
  // An operator outside the known words, such as "+", folds the whole text into the left side, so
  // it is matched or stored as one expression.
  if (!MatchesAny(UpperCase(op), kConditionWords)) {
    left += " " + op + " " + right;
    op.clear();
    right.clear();
  }
  const int found = FindRowByName(left);
  // The condition goes onto an existing row of that name with no condition. For HAVING, the row's
  // group must also be empty or GROUP BY, and an empty group is marked HAVING.
  if (found >= 0 && !Filled(Cell(bcCondition, found)) &&
      (!having || !Filled(Cell(bcGroup, found)) || Cell(bcGroup, found) == kGroupBy)) {
    TBuildRow& row = rows_[found];
    if (having && !Filled(row[bcGroup])) row[bcGroup] = kHaving;
    row[bcCondition] = OneLine(op + " " + right);
    return;
  }
  TBuildRow row{};
  // With all three parts, the left side becomes the expression; otherwise the whole text is put in
  // the condition cell.
  if (!left.empty() && !op.empty() && !right.empty()) {
    row[bcExpression] = OneLine(left);
    row[bcCondition] = OneLine(op + " " + right);
  } else {
    row[bcCondition] = OneLine(left + " " + op + " " + right);
  }
  if (having) row[bcGroup] = kHaving;
  FillLastRow(row);
}
