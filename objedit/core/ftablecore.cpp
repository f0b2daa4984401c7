/*
 * Turns the table editor's grid rows and constraint tree into SQL text and decides how a change
 * reaches the server. Catalogue rows become grid rows through ColumnOfCatalog and TableTypeText,
 * and the grouping helpers fold consecutive query rows into unique constraints and indexes.
 * BuildTableCreateDDL, BuildTableAlterDDL and BuildTableDropDDL append statements and separators
 * to a caller's list. NeedsRebuild compares the rows now with those of the last load to choose
 * between ALTER statements and re-creating the table. ConstraintsAsSetText sorts the constraint
 * lines of a CREATE text, and ChangeObjectName rewrites a CREATE text into that of a stamped copy.
 */
#include "objedit/core/ftablecore.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "objedit/core/ftablecompare.h"

// The table's entry for the shared editor code; BuildTableDropDDL hands it to DropStatement.
const TEditorKind kTableEditorKind{kTableKind, "TABLE - ", true, "TABLE", "DROP TABLE ", false};

namespace {

// The display width PaddedColumnName pads a quoted column name to, so that the types of the CREATE
// list line up.
constexpr int kNameFieldWidth = 31;
// Blanks kept after a name that fills the field or runs past it.
constexpr int kMinNameGap = 1;
// The level at which a reduced catalogue writes no ON line.
constexpr int kReducibleLevel = 10;
// Begins every column and constraint line of the CREATE list, and StartsConstraint looks for it
// before the constraint words.
constexpr const char* kIndent = "    ";
// A catalogue default that reads NULL is shown as an empty cell.
constexpr const char* kNullDefault = "NULL";
// The catalogue's nullable value; any other text makes the column NOT NULL.
constexpr const char* kNullable = "YES";
// The one type code whose text takes an interval qualifier after it.
constexpr const char* kIntervalCode = "IT";
// A Qt date-time format: month, day, hour, minute and second, two digits each.
constexpr const char* kCopyStampFormat = "MMddhhmmss";

// Maps a two-letter catalogue type code to the type text the grid and the DDL use.
struct TTypeCode {
  const char* Code;
  const char* Text;
};
constexpr std::array<TTypeCode, 16> kTypeCodes{{{"CH", "CHAR"},
                                                {"CV", "CHAR VARYING"},
                                                {"CN", "NCHAR"},
                                                {"NV", "NCHAR VARYING"},
                                                {"NU", "NUMERIC"},
                                                {"DE", "DECIMAL"},
                                                {"IN", "INTEGER"},
                                                {"SI", "SMALLINT"},
                                                {"FL", "FLOAT"},
                                                {"RE", "REAL"},
                                                {"DP", "DOUBLE PRECISION"},
                                                {"DT", "DATE"},
                                                {"TI", "TIME"},
                                                {"TM", "TIMESTAMP"},
                                                {kIntervalCode, "INTERVAL"},
                                                {"BL", "BLOB"}}};

// The types IsSizedType accepts, so only their size cell is editable.
constexpr std::array<const char*, 7> kSizedTypes{"CHAR",    "CHAR VARYING", "NCHAR", "NCHAR VARYING",
                                                 "DECIMAL", "NUMERIC",      "FLOAT"};

// Types that take no length, precision or scale: a size the grid still
// holds from the column's earlier type is not written (the server refuses
// "INTEGER(50)").
constexpr std::array<const char*, 7> kSizelessTypes{"INTEGER", "SMALLINT", "REAL",     "DOUBLE PRECISION",
                                                    "DATE",    "TIME",     "TIMESTAMP"};

// Exact, case-sensitive comparison, so the type text must be written as in kSizelessTypes.
bool TakesNoSize(const std::string& type) {
  for (const char* sizeless : kSizelessTypes)
    if (type == sizeless) return true;
  return false;
}

// " YEAR" after "INTERVAL"; nothing for a code that is not a number 1 to 13.
std::string IntervalQualifier(const std::string& code, const std::string& precision, const std::string& fraction) {
  // from_chars must use the whole code: "12a" or an empty code returns no qualifier, and so does a
  // code IntervalQualifierText gives no text for.
  int number = 0;
  const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), number);
  if (error != std::errc() || end != code.data() + code.size()) return {};
  const std::string text = IntervalQualifierText(number, precision, fraction);
  return text.empty() ? text : " " + text;
}

// Appends `item` to a list text, after `separator` unless it is the first.
void AppendListed(std::string& text, const char* separator, const std::string& item) {
  if (!text.empty()) text += separator;
  text += item;
}

// A text of blanks only counts as empty, so a name cell of spaces makes no column line.
bool Filled(const std::string& text) { return !Trim(text).empty(); }

// How each line of a key or constraint in the CREATE list begins, after
// kIndent; a column's name there is quoted when it is one of these words.
constexpr std::string_view kConstraintHeads[] = {"PRIMARY KEY(", "UNIQUE(", "CHECK(", "FOREIGN KEY(", "CONSTRAINT "};

// A line belongs to a constraint only when it starts with exactly kIndent and then one of
// kConstraintHeads; continuation lines of a CHECK do not match.
bool StartsConstraint(std::string_view line) {
  const std::string_view indent = kIndent;
  if (!line.starts_with(indent)) return false;
  line.remove_prefix(indent.size());
  return std::any_of(std::begin(kConstraintHeads), std::end(kConstraintHeads),
                     [&](std::string_view head) { return line.starts_with(head); });
}

// Touches only the last line, and only when it ends in a comma.
void DropListTrailingComma(std::vector<std::string>& list) {
  if (!list.empty() && !list.back().empty() && list.back().back() == ',') list.back().pop_back();
}

// The definition of one column after the name: type, size, default and
// NOT NULL.
std::string ColumnBody(const TTableColumn& c) {
  std::string text = c.Type;
  // A size is written even for a type missing from both lists, so an unknown type keeps the size
  // the user typed.
  if (!c.Size.empty() && !TakesNoSize(c.Type)) text += "(" + c.Size + ")";
  if (!c.Default.empty()) text += " DEFAULT " + c.Default;
  if (c.NotNull) text += " NOT NULL";
  return text;
}

// An empty or blank comment gives COMMENT OFF, which is how ALTER clears a comment that was
// removed.
std::string CommentClause(const std::string& comment) {
  return Filled(comment) ? " COMMENT " + QuoteStr(comment) : " COMMENT OFF";
}

// Only neighbouring rows with the same group are merged: rows (A,g1), (B,g1), (C,g2), (D,g1) give
// three entries, "A, B" for g1, "C" for g2 and "D" again for g1.
template <class T>
std::vector<T> Grouped(const std::vector<TGroupedColumn>& rows, const char* separator,
                       const std::function<T(const std::string& group, const std::string& columns)>& make) {
  std::vector<T> groups;
  std::string columns;
  for (size_t i = 0; i < rows.size(); ++i) {
    AppendListed(columns, separator, rows[i].Written ? rows[i].Column : QuoteIdent(rows[i].Column));
    // The last row, or a change of group in the next row, closes the entry collected so far.
    if (i + 1 == rows.size() || rows[i + 1].Group != rows[i].Group) {
      groups.push_back(make(rows[i].Group, columns));
      columns.clear();
    }
  }
  return groups;
}

// The text of `rest` up to its first blank outside double quotes: a
// quoted name keeps its blanks.
std::string FirstWord(const std::string& rest) {
  bool quoted = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    // Each double quote toggles the quoted state, so for "MY T" X the word is "MY T" with its
    // quotes.
    if (rest[i] == '"') quoted = !quoted;
    if (rest[i] == ' ' && !quoted) return rest.substr(0, i);
  }
  return rest;
}

// The first word of `rest` with the suffix, before a closing quote.
std::string CopyName(const std::string& rest, const std::function<std::string()>& stamp) {
  // Everything after the first word is dropped; with stamp S, T becomes T_S and "T" becomes "T_S"
  // with the suffix inside the quotes.
  const std::string name = FirstWord(rest);
  std::string suffix = "_";
  suffix += stamp();
  const bool quoted = !name.empty() && name.back() == '"';
  return quoted ? name.substr(0, name.size() - 1) + suffix + '"' : name + suffix;
}

}  // namespace

std::array<std::string, kTableGridCols> CellsOfColumn(const TTableColumn& c) {
  // The order follows TTableGridCol, and the check columns hold kChecked or an empty string.
  return {c.Key ? kChecked : "", c.Name, c.Type, c.Size, c.NotNull ? kChecked : "", c.Default, c.Comment};
}

TTableColumn ColumnOfCells(const std::array<std::string, kTableGridCols>& cells, int readPosition,
                           const std::string& columnCode) {
  // Any text other than kChecked in a check column reads as unchecked.
  return {cells[kColKey] == kChecked, cells[kColName],    cells[kColType],    cells[kColSize],
          cells[kColNotNull] == kChecked, cells[kColDefault], cells[kColComment], readPosition, columnCode};
}

std::string TableTypeText(const std::string& dataType, const std::string& intervalCode, const std::string& precision,
                          const std::string& fraction) {
  // The code is trimmed and searched linearly; an unknown code yields an empty type text.
  const std::string code = Trim(dataType);
  for (const TTypeCode& type : kTypeCodes) {
    if (code != type.Code) continue;
    std::string text = type.Text;
    if (code == kIntervalCode) text += IntervalQualifier(Trim(intervalCode), Trim(precision), Trim(fraction));
    return text;
  }
  return {};
}

TTableColumn ColumnOfCatalog(const TCatalogColumn& c, int k, bool key) {
  TTableColumn column;
  column.Key = key;
  column.Name = c.Name;
  // Precision and scale go to the qualifier as text, so for an interval they serve as its
  // precision and fraction digits.
  column.Type = TableTypeText(c.DataType, c.IntervalCode, c.Precision.toString().toStdString(),
                              c.Scale.toString().toStdString());
  // Computed from the type text just built, so the size follows the type chosen.
  column.Size = ColumnSizeText(column.Type, c.Length, c.Precision, c.Scale);
  column.NotNull = Trim(c.Nullable) != kNullable;
  const std::string defaultValue = Trim(c.Default);
  column.Default = defaultValue == kNullDefault ? std::string() : defaultValue;
  column.Comment = c.Comment;
  column.ReadPosition = k;
  // Trimmed here because RetypedColumns matches rows on this code with plain equality.
  column.ColumnCode = Trim(c.ColumnCode);
  return column;
}

bool IsSizedType(const std::string& typeText) {
  for (const char* type : kSizedTypes)
    if (typeText == type) return true;
  return false;
}

std::vector<TUniqueConstraint> GroupUniqueConstraints(const std::vector<TGroupedColumn>& rows) {
  // Each entry's columns are wrapped in parentheses, giving "(A, B)" and the constraint code.
  return Grouped<TUniqueConstraint>(rows, ", ", [](const std::string& code, const std::string& columns) {
    return TUniqueConstraint{"(" + columns + ")", code};
  });
}

std::vector<TTableIndex> GroupIndexes(const std::vector<TGroupedColumn>& rows) {
  return Grouped<TTableIndex>(rows, ", ", [](const std::string& name, const std::string& columns) {
    return TTableIndex{name, columns};
  });
}

namespace {

std::string ConstraintHead(const std::string& name) {
  // An empty name gives just the indent, so the server names the constraint itself.
  return std::string(kIndent) + (name.empty() ? std::string() : "CONSTRAINT " + QuoteIdent(name) + " ");
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) AppendListed(text, ", ", QuoteIdent(name));
  return "(" + text + ")";
}

}  // namespace

std::vector<std::string> CheckConstraintLines(const TCheckConstraint& check) {
  std::vector<std::string> lines;
  // Qt's split keeps empty parts, so an empty condition still gives one line and front() below
  // always exists; carriage returns are removed so CRLF text splits cleanly.
  for (const QString& line : QString::fromStdString(check.Condition).split('\n'))
    lines.push_back(QString(line).remove('\r').toStdString());
  // The head and the opening parenthesis go on the first line, and the following lines of the
  // condition stay as written.
  lines.front() = ConstraintHead(check.Name) + kCheckNode + "(" + lines.front();
  // A comment at the end would take the closing parenthesis along.
  if (lines.back().find("--") != std::string::npos)
    lines.push_back(std::string(kIndent) + ")");
  else
    lines.back() += ")";
  return lines;
}

std::string ForeignKeyText(const TForeignKey& key) {
  return QuotedList(key.Columns) + " REFERENCES " + QuoteIdent(key.RefSchema) + "." + QuoteIdent(key.RefTable) +
         QuotedList(key.RefColumns);
}

std::string ForeignKeyLine(const TForeignKey& key, const std::string& tableSchema, const std::string& schemaPrefix) {
  // Inside the table's own schema the caller's prefix is used, which is empty in a script; any
  // other schema is quoted in full.
  const std::string prefix = key.RefSchema == tableSchema ? schemaPrefix : QuoteIdent(key.RefSchema) + ".";
  std::string line = ConstraintHead(key.Name) + kForeignKeyNode + QuotedList(key.Columns) + " REFERENCES " + prefix +
                     QuoteIdent(key.RefTable) + QuotedList(key.RefColumns);
  if (!key.UpdateRule.empty()) line += " ON UPDATE " + key.UpdateRule;
  if (!key.DeleteRule.empty()) line += " ON DELETE " + key.DeleteRule;
  return line;
}

std::string PaddedColumnName(const std::string& name) {
  const std::string quoted = QuoteIdent(name);
  // A long name glued to its type would read as one word: the server refuses it.
  const int gap = std::max(kNameFieldWidth - DisplayWidth(quoted), kMinNameGap);
  return quoted + std::string(static_cast<size_t>(gap), ' ');
}

void BuildTableCreateDDL(const TTableDefinition& table, const TTableDdlContext& context,
                         std::vector<std::string>& list) {
  // The temporary kind decides the head, the ON COMMIT line and the ON list of temporary spaces.
  const bool temporary = table.Storage.Kind == kStorageTemporary;
  list.push_back(std::string(temporary ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ") + context.SchemaPrefix +
                 QuoteTypedIdent(table.Name));
  list.push_back("(");
  std::string keys;
  for (const TTableColumn& c : table.Columns) {
    // Blank-named rows are skipped and add nothing to the primary key either.
    if (!Filled(c.Name)) continue;
    std::string line = kIndent + PaddedColumnName(c.Name) + ColumnBody(c);
    if (!c.Comment.empty()) line += " COMMENT " + QuoteStr(c.Comment);
    list.push_back(line + ",");
    // Key columns are collected in grid order and go into one PRIMARY KEY line after all the
    // columns.
    if (c.Key) AppendListed(keys, ",", QuoteIdent(c.Name));
  }
  if (!keys.empty()) list.push_back(std::string(kIndent) + "PRIMARY KEY(" + keys + "),");
  for (const std::string& unique : table.UniqueConstraints) list.push_back(std::string(kIndent) + "UNIQUE" + unique + ",");
  for (const TCheckConstraint& check : table.Checks) {
    const std::vector<std::string> lines = CheckConstraintLines(check);
    list.insert(list.end(), lines.begin(), lines.end());
    // Only the last line of a CHECK takes the comma, after any closing parenthesis put on a line
    // of its own.
    list.back() += ",";
  }
  for (const TForeignKey& key : table.ForeignKeys)
    list.push_back(ForeignKeyLine(key, table.Schema, context.SchemaPrefix) + ",");
  // Only a comma is taken off: a table without a column keeps its "(".
  DropListTrailingComma(list);
  list.push_back(")");
  if (temporary) list.push_back(table.Storage.PreserveRows ? "ON COMMIT PRESERVE ROWS" : "ON COMMIT DELETE ROWS");
  if (Filled(table.Comment)) list.push_back("COMMENT " + QuoteStr(table.Comment));
  if (temporary) {
    std::string spaces;
    for (const TTemporarySpace& space : table.Storage.TemporarySpaces)
      if (!space.Space.empty()) AppendListed(spaces, ",", QuoteIdent(space.Space) + " " + space.Users);
    if (!spaces.empty()) list.push_back("ON " + spaces);
  }
  // The storage statements are built before the ON line, because whether they exist decides if
  // that line is written.
  std::vector<std::string> storage;
  if (!context.Reduced && !context.Remote && context.StorageWanted)
    BuildTableStorageDDL(table.Storage, context.SchemaPrefix, table.Name, context.Separator, storage);
  const bool placedByStorage = context.RunsAlone && !storage.empty();
  // No ON line for a temporary table, when storage statements place the table in a script run
  // alone, or for a reduced connection at kReducibleLevel.
  if (!temporary && !placedByStorage && !(context.CatalogLevel == kReducibleLevel && context.Reduced))
    list.push_back("ON " + QuoteIdent(table.Space));
  // The storage statements follow the CREATE's separator, and each carries its own separators.
  list.push_back(context.Separator);
  list.insert(list.end(), storage.begin(), storage.end());
}

// Orders the constraint lines of a CREATE list so that two texts differing only in constraint
// order read alike; a text without a "(" line followed later by a ")" line is returned unchanged.
std::string ConstraintsAsSetText(const std::string& createText) {
  std::vector<std::string> lines;
  for (const QString& line : QString::fromStdString(createText).split('\n'))
    lines.push_back(QString(line).remove('\r').toStdString());
  const auto open = std::find(lines.begin(), lines.end(), "(");
  const auto close = std::find(lines.rbegin(), lines.rend(), ")");
  // close.base() - 1 is the last ")" line as a forward iterator; it must lie after the first "("
  // line.
  if (open == lines.end() || close == lines.rend() || close.base() - 1 <= open) return createText;
  std::vector<std::string> kept(lines.begin(), open + 1);
  std::vector<std::string> constraints;
  // Lines before the first constraint line are column lines and keep their place.
  for (auto it = open + 1; it != close.base() - 1; ++it) {
    // A CHECK's condition may go on over lines of its own.
    if (StartsConstraint(*it))
      constraints.push_back(*it);
    else if (!constraints.empty())
      constraints.back() += "\n" + *it;
    else
      kept.push_back(*it);
  }
  // Trailing commas come off so that the place a constraint had in the list does not change its
  // text or where it sorts.
  for (std::string& constraint : constraints)
    if (!constraint.empty() && constraint.back() == ',') constraint.pop_back();
  std::sort(constraints.begin(), constraints.end());
  kept.insert(kept.end(), constraints.begin(), constraints.end());
  // The closing ")" and everything after it are kept as they were.
  kept.insert(kept.end(), close.base() - 1, lines.end());
  std::string text;
  for (size_t i = 0; i < kept.size(); ++i) text += (i ? "\n" : "") + kept[i];
  return text;
}

void BuildTableAlterDDL(const TTableDefinition& table, const std::string& loadedComment,
                        const std::vector<TTableColumn>& loadedColumns, const TTableDdlContext& context,
                        std::vector<std::string>& list) {
  // A named row with ReadPosition 0 was added in the grid; all added columns go into a single
  // ALTER TABLE with one ADD clause each.
  std::vector<std::string> added;
  for (const TTableColumn& c : table.Columns)
    if (!c.Name.empty() && c.ReadPosition == 0) added.push_back("ADD(" + PaddedColumnName(c.Name) + ColumnBody(c) + ")");
  if (!added.empty()) {
    // This statement always names the schema, whatever SchemaPrefix holds.
    list.push_back("ALTER TABLE " + QuoteIdent(table.Schema) + "." + QuoteIdent(table.Name));
    list.insert(list.end(), added.begin(), added.end());
    list.push_back(context.Separator);
  }
  const std::string head = "ALTER TABLE " + context.SchemaPrefix + QuoteIdent(table.Name);
  // A removed comment yields COMMENT OFF through CommentClause.
  if (table.Comment != loadedComment) {
    list.push_back(head + CommentClause(table.Comment));
    list.push_back(context.Separator);
  }
  for (size_t i = 0; i < table.Columns.size(); ++i) {
    const TTableColumn& c = table.Columns[i];
    // Comments are compared by grid index, and a row past the loaded ones compares with an empty
    // comment, so an added row with a comment gets its own MODIFY.
    const std::string before = i < loadedColumns.size() ? loadedColumns[i].Comment : std::string();
    if (!Filled(c.Name) || c.Comment == before) continue;
    list.push_back(head + " MODIFY " + QuoteIdent(c.Name) + CommentClause(c.Comment));
    list.push_back(context.Separator);
  }
}

// Appends the DROP statement and its separator.
void BuildTableDropDDL(const std::string& schema, const std::string& name, bool cascade,
                       const std::string& separator, std::vector<std::string>& list) {
  list.push_back(DropStatement(kTableEditorKind, schema, name, cascade));
  list.push_back(separator);
}

std::string AutoQuoteDefault(const std::string& text) {
  // A text already starting with a quote is taken as a literal and left as it is.
  if (text.empty() || text.front() == '\'') return text;
  // from_chars rejects a leading plus, so it is skipped for the check, but the text returned keeps
  // it.
  const char* first = text.data() + (text.front() == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // "-3" and "+5" stay as written, while "0x10", "1e999" (out of range) and "inf" (not finite)
  // become string literals.
  if (error == std::errc() && end == last && std::isfinite(value)) return text;
  return QuoteStr(text);
}

bool NeedsRebuild(const TRebuildTest& t) {
  // New tables, script mode, the source page and changed storage always re-create.
  if (t.IsNew || t.ScriptMode || t.SourcePage || t.StorageChanged) return true;
  auto cellsDiffer = [&](size_t i, int lastCol) {
    if (i >= t.LoadedColumns.size()) return true;
    const auto now = CellsOfColumn(t.Columns[i]);
    const auto before = CellsOfColumn(t.LoadedColumns[i]);
    for (int col = 0; col <= lastCol; ++col)
      if (now[static_cast<size_t>(col)] != before[static_cast<size_t>(col)]) return true;
    return false;
  };
  // A different row count or any changed cell up to the comment counts as a change; with no change
  // nothing is rebuilt.
  bool modified = t.Columns.size() != t.LoadedColumns.size();
  for (size_t i = 0; !modified && i < t.Columns.size(); ++i) modified = cellsDiffer(i, kColComment);
  if (!modified) return false;
  size_t counter = 0;
  // Read rows must keep their loaded order: with counter rows passed, the next read row must be
  // number counter + 1, which also makes i equal to its loaded index for cellsDiffer.
  for (size_t i = 0; i < t.Columns.size(); ++i) {
    const TTableColumn& c = t.Columns[i];
    if (c.ReadPosition != 0) {
      // The comment column is left out here, since BuildTableAlterDDL can change comments.
      if (static_cast<size_t>(c.ReadPosition) != counter + 1 || cellsDiffer(i, kColDefault)) return true;
      ++counter;
    } else if (i + 1 != t.Columns.size()) {
      return true;
    }
  }
  // Fewer read rows than loaded ones means a column was deleted, which forces re-creating the
  // table.
  return counter < t.LoadedColumns.size();
}

std::vector<std::string> RetypedColumns(const std::vector<TTableColumn>& columns,
                                        const std::vector<TTableColumn>& loaded) {
  std::vector<std::string> retyped;
  for (const TTableColumn& now : columns) {
    // Rows are matched by column code, not by position, and added rows have no code, so they are
    // never reported.
    if (now.ColumnCode.empty()) continue;
    const auto before = std::find_if(loaded.begin(), loaded.end(),
                                     [&](const TTableColumn& c) { return c.ColumnCode == now.ColumnCode; });
    if (before == loaded.end()) continue;
    // Types are compared trimmed and without regard to case, sizes trimmed only.
    if (UpperCase(Trim(now.Type)) != UpperCase(Trim(before->Type)) || Trim(now.Size) != Trim(before->Size))
      retyped.push_back(Trim(now.Name));
  }
  return retyped;
}

std::string CopyTimeStamp() {
  // Local time in the kCopyStampFormat layout.
  return QDateTime::currentDateTime().toString(kCopyStampFormat).toStdString();
}

void ChangeObjectName(std::vector<std::string>& lines, const std::function<std::string()>& stamp) {
  static const std::string kTemporaryHead = "CREATE GLOBAL TEMPORARY TABLE ";
  static const std::string kTableHead = "CREATE TABLE ";
  static const std::string kDsoHead = "CREATE DSO ";
  static const std::string kFromHead = "FROM ";
  static const std::string kDsiHead = "CREATE DSI ";
  std::vector<std::string> out;
  std::string copy;
  std::string source;
  std::string dso;
  bool dsiRewritten = false;
  // Lines are matched after trimming, but a line that matches no head is kept untrimmed.
  for (const std::string& line : lines) {
    const std::string text = Trim(line);
    if (text.starts_with(kTemporaryHead)) {
      copy = CopyName(text.substr(kTemporaryHead.size()), stamp);
      out.push_back(kTemporaryHead + copy);
    } else if (text.starts_with(kTableHead)) {
      const std::string rest = text.substr(kTableHead.size());
      source = FirstWord(rest);
      copy = CopyName(rest, stamp);
      out.push_back(kTableHead + copy);
    } else if (text.starts_with(kDsoHead)) {
      // The DSO's new name is kept, because the DSI line that follows must refer to it.
      dso = CopyName(text.substr(kDsoHead.size()), stamp);
      out.push_back(kDsoHead + dso);
    } else if (text.starts_with(kFromHead)) {
      // Each FROM line is replaced by the copy's name set by an earlier CREATE line.
      out.push_back(kFromHead + copy);
    } else if (text.starts_with(kDsiHead)) {
      // stamp is called again for the DSI's own name, so its suffix may differ from the table's.
      out.push_back(kDsiHead + CopyName(text.substr(kDsiHead.size()), stamp) + " DSO " + dso);
      dsiRewritten = true;
    } else {
      out.push_back(line);
    }
  }
  // The rows are copied only when a permanent table and a DSI were both rewritten.
  if (!source.empty() && dsiRewritten) out.push_back("INSERT INTO " + copy + " SELECT * FROM " + source);
  lines = std::move(out);
}
