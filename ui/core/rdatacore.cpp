/*
 * Builds SQL text and display values for a data grid. Statements are first normalized to CR LF
 * line endings by LinesText; ORDER BY, LIMIT and LOCK_MODE option clauses are then appended as
 * lines of their own or rewritten in place. Aggregate queries wrap the base statement, cut before
 * its top-level WITH OPTION, in a derived table. Result rows become clipboard text through a
 * TResultRecords source that reports progress and stops on Escape. Column widths are read from and
 * saved to an ini file by caption, and each cell's shown text, alignment and editor follow from
 * its field type.
 */
#include "ui/core/rdatacore.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/core/zarur.h"
#include "platform/inifile.h"
#include "platform/sqlbackend.h"
#include "ui/core/ovdbgridcore.h"

namespace {

constexpr const char* kRecordEnd = "\r\n";
constexpr const char* kNoLockOption = "WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kNoLockMode = "LOCK_MODE(NO LOCK)";
constexpr const char* kWithOption = "WITH OPTION";

// Only ASCII letters change, so bytes from 0x80 pass unchanged and never equal a pattern letter.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Byte position of `pattern` (ASCII) in `text`, letters compared without
// case; the bytes of multi-byte characters never match ASCII letters.
size_t FindNoCase(const std::string& text, const std::string& pattern, size_t from = 0) {
  if (pattern.size() > text.size()) return std::string::npos;
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() && AsciiUpper(text[i + k]) == AsciiUpper(pattern[k])) ++k;
    if (k == pattern.size()) return i;
  }
  return std::string::npos;
}

std::string ReplaceNoCase(std::string text, const std::string& pattern, const std::string& by, bool all) {
  size_t at = FindNoCase(text, pattern);
  while (at != std::string::npos) {
    // The next search starts after the inserted text, so a replacement containing the pattern is
    // not replaced again.
    text.replace(at, pattern.size(), by);
    if (!all) break;
    at = FindNoCase(text, pattern, at + by.size());
  }
  return text;
}

// Compares with case, unlike FindNoCase.
bool Contains(const std::string& text, const std::string& pattern) { return text.find(pattern) != std::string::npos; }

// Appending to a list of lines through its text: the clause starts a line.
// `lines` is LinesText's, so a one-line clause only follows it.
std::string AppendLine(const std::string& lines, const std::string& clause) {
  // A clause without a line break is appended with its own CR LF; one with breaks is normalized
  // together with the whole text.
  if (clause.find_first_of("\r\n") == std::string::npos) return lines + clause + kRecordEnd;
  return LinesText(lines + clause);
}

bool IsWordByte(char c) {
  // Bytes from 0x80 count as word bytes, so a keyword touching a multi-byte character is not taken
  // as a word of its own.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Where the first WITH OPTION stands outside literals, quoted names,
// comments and parentheses; npos when none does.
size_t TopLevelWithOption(const std::string& sql) {
  int depth = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      const size_t close = sql.find(c, i + 1);
      // A quote skips to the next identical quote; an unclosed quote or comment means no clause is
      // found.
      if (close == std::string::npos) return std::string::npos;
      i = close;  // a doubled quote inside is two literals back to back
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      if (end == std::string::npos) return std::string::npos;
      i = end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      if (end == std::string::npos) return std::string::npos;
      i = end + 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // An unmatched ')' does not drive the depth below zero.
      if (depth > 0) --depth;
    } else if (depth == 0 && AsciiUpper(c) == 'W' && (i == 0 || !IsWordByte(sql[i - 1])) &&
               FindNoCase(sql, "WITH", i) == i) {
      // WITH must start a word and be followed by at least one blank, then by OPTION ending a
      // word: "WITH  OPTION LIMIT" matches, while "WITHOPTION" and "WITH OPTIONS" do not.
      size_t k = i + 4;
      const size_t blanks = k;
      while (k < sql.size() && std::isspace(static_cast<unsigned char>(sql[k])) != 0) ++k;
      if (k > blanks && FindNoCase(sql, "OPTION", k) == k && (k + 6 == sql.size() || !IsWordByte(sql[k + 6]))) return i;
    }
  }
  return std::string::npos;
}

const char* AggregateFunction(TAggregate kind) {
  switch (kind) {
    case TAggregate::Count:
      return "count";
    case TAggregate::Sum:
      return "sum";
    case TAggregate::Average:
      return "avg";
    case TAggregate::Max:
      return "max";
    case TAggregate::Min:
      return "min";
  }
  return "";
}

const char* AggregateLabel(TAggregate kind) {
  switch (kind) {
    case TAggregate::Count:
      // Each label starts with "]" to close the bracket AggregateMessage opens before the field
      // name.
      return "]列の件数 = ";
    case TAggregate::Sum:
      return "]列の合計 = ";
    case TAggregate::Average:
      return "]列の平均 = ";
    case TAggregate::Max:
      return "]列の最大 = ";
    case TAggregate::Min:
      return "]列の最小 = ";
  }
  return "";
}

// Calls `step` with each line of the text, cut at CR LF, CR or LF; a break
// at the end starts no line.
template <class F>
void ForEachLine(const std::string& text, F step) {
  const std::string_view all(text);
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      step(all.substr(start));
      return;
    }
    step(all.substr(start, end - start));
    // A CR LF pair is one break, and a lone CR or LF each end a line, so "a\r\rb" gives a, an
    // empty line, and b.
    start = end + ((all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') ? 2 : 1);
  }
}

}  // namespace

std::vector<std::string> StatementLines(const std::string& text) {
  std::vector<std::string> lines;
  ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// Every line, the last included, ends in CR LF: "a\nb" gives "a\r\nb\r\n", and an empty text stays
// empty.
std::string LinesText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + std::string_view(kRecordEnd).size());
  ForEachLine(text, [&out](std::string_view line) {
    out += line;
    out += kRecordEnd;
  });
  return out;
}

void CommitAppliedChange(TovSQLConnection& connection) {
  // Commits any open transaction, then opens a new one so later statements run inside one; a
  // failure to begin is swallowed.
  if (connection.InTransaction()) connection.CommitTrans();
  try {
    if (!connection.InTransaction()) connection.BeginTrans();
  } catch (const EDatabaseError&) {
    // The next statement begins one when there is none.
  }
}

std::string SortedStatement(const std::string& baseSql, const std::string& sortColumn, bool descending) {
  std::string text = LinesText(baseSql);
  // A statement containing ORDER BY anywhere is only normalized. Otherwise every NO LOCK option is
  // removed and appended again after the sort, keeping it last: "select * from t" sorted by id
  // descending becomes the select, " ORDER BY id DESC" and " WITH OPTION LOCK_MODE(NO LOCK) ".
  if (sortColumn.empty() || Contains(UpperCase(baseSql), "ORDER BY")) return text;
  text = ReplaceNoCase(text, kNoLockOption, "", true);
  text = AppendLine(text, " ORDER BY " + sortColumn + (descending ? " DESC" : ""));
  return AppendLine(text, std::string(" ") + kNoLockOption + " ");
}

std::string LimitedStatement(const std::string& text, const std::string& rowLimit) {
  std::string sql = LinesText(text);
  // With a limit, "select * from t" becomes the select, " WITH OPTION LIMIT (100)" and " WITH
  // OPTION LOCK_MODE(SHARE LOCK)". Without LOCK_MODE a SHARE LOCK option is always appended; when
  // LOCK_MODE and LIMIT are both present, a NO LOCK mode is inserted after the first WITH OPTION.
  if (!rowLimit.empty()) {
    if (Contains(sql, "LOCK_MODE"))
      sql = LinesText(ReplaceNoCase(sql, Contains(sql, "LIMIT") ? kNoLockMode : kNoLockOption, "", false));
    sql = AppendLine(sql, " WITH OPTION LIMIT (" + rowLimit + ")");
  }
  if (!Contains(sql, "LOCK_MODE"))
    sql = AppendLine(sql, " WITH OPTION LOCK_MODE(SHARE LOCK)");
  else if (Contains(sql, "LIMIT"))
    sql = LinesText(ReplaceNoCase(sql, kWithOption, kNoLockOption, false));
  return sql;
}

std::string WithoutOptionClauses(const std::string& sql) {
  // The cut lets the statement nest in parentheses; a WITH OPTION inside a subquery, literal or
  // comment is kept.
  const size_t at = TopLevelWithOption(sql);
  return TrimBlanks(at == std::string::npos ? sql : sql.substr(0, at));
}

std::string AggregateStatement(TAggregate kind, const std::string& fieldName, const std::string& baseSql) {
  // The derived table is named dummy, and the field name goes through QuoteIdent.
  return std::string("select ") + AggregateFunction(kind) + "(" + QuoteIdent(fieldName) + ") from (" +
         WithoutOptionClauses(Trim(baseSql)) + ") as dummy";
}

std::string AggregateMessage(TAggregate kind, const std::string& fieldName, const std::string& value) {
  return "[" + fieldName + AggregateLabel(kind) + value;
}

std::vector<std::string> ResultTitles(const std::vector<TResultField>& fields, int pasteTitle) {
  std::vector<std::string> titles;
  for (const TResultField& field : fields) {
    if (!field.Visible) continue;
    // Hidden fields are skipped; with kPasteTitleComments a non-empty comment replaces the display
    // name.
    titles.push_back(pasteTitle == kPasteTitleComments && !field.Comment.empty() ? field.Comment : field.DisplayName);
  }
  return titles;
}

std::vector<TResultField> ResultFields(const TovClientDataSet& data, const std::function<std::string(int)>& comment) {
  std::vector<TResultField> fields;
  for (const TovField& field : data.Fields())
    fields.push_back({field.DisplayLabel.empty() ? field.FieldName : field.DisplayLabel, comment(field.Index),
                      field.Visible});
  return fields;
}

std::vector<std::string> TDataSetRecords::VisibleValues() const {
  std::vector<std::string> values;
  for (const TovField& field : data_.Fields()) {
    if (!field.Visible) continue;
    const bool locator = field.DataType == TFieldType::ftOraBlob || field.DataType == TFieldType::ftOraClob;
    // For the clipboard every blob field is left blank; otherwise only ftOraBlob and ftOraClob
    // fields are.
    const bool empty = rule_ == TOutputValues::Clipboard ? field.IsBlob() : locator;
    // Binary fields show their bytes in hexadecimal.
    values.push_back(empty ? std::string() : data_.FieldText(field.Index));
  }
  return values;
}

bool TDataSetRecords::EscapePressed() { return IsEscapePressed(); }

namespace {

void AppendRow(std::string& out, const std::vector<std::string>& values, char separator, bool quote) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    // Only data values go through ClipboardValue with the separator, while titles are written as
    // they are.
    out += quote ? ClipboardValue(values[i], separator) : values[i];
  }
  out += kRecordEnd;
}

}  // namespace

std::string ResultClipboardText(const std::vector<std::string>& titles, bool comma, TResultRecords& records) {
  const char separator = comma ? ',' : '\t';
  std::string text;
  if (!titles.empty()) AppendRow(text, titles, separator, false);
  int number = 0;
  // Stops at the end or when Escape is seen before a row, keeping the rows copied so far; Progress
  // gets the 1-based row number.
  while (!records.AtEnd() && !records.EscapePressed()) {
    records.Progress(++number);
    AppendRow(text, records.VisibleValues(), separator, true);
    records.Next();
  }
  return text;
}

std::string ColWidthFileName(const std::string& tempDir, const std::string& colWidthKey) {
  // The key is appended directly to tempDir, so tempDir must end with a path separator.
  return tempDir + colWidthKey + ".ini";
}

std::vector<int> FittedColumnWidths(const std::vector<std::string>& captions, const std::vector<int>& current, int cap,
                                    const platform::IniFile* file) {
  std::vector<int> widths(current.size());
  for (size_t i = 0; i < current.size(); ++i) {
    // A saved width is read only when there is a file and the column has a caption; a saved width
    // of zero or less falls back to the current width capped at `cap`.
    const int saved = file != nullptr && i < captions.size() ? file->ReadInteger(kColWidthSectionV, captions[i], 0) : 0;
    widths[i] = saved > 0 ? saved : std::min(current[i], cap);
  }
  return widths;
}

int SavedDefaultColWidth(const platform::IniFile& file) {
  // A negative saved value reads as 0.
  return std::max(file.ReadInteger(kColWidthSectionH, kColWidthAllKey, 0), 0);
}

void SaveColumnWidths(platform::IniFile& file, const std::vector<std::string>& captions, const std::vector<int>& widths,
                      int defaultWidthH) {
  // Captions pair with widths up to the shorter list; the default width is then written and the
  // file flushed.
  for (size_t i = 0; i < captions.size() && i < widths.size(); ++i)
    file.WriteInteger(kColWidthSectionV, captions[i], widths[i]);
  file.WriteInteger(kColWidthSectionH, kColWidthAllKey, defaultWidthH);
  file.UpdateFile();
}

namespace {

bool IsRightAlignedType(TFieldType type) {
  return type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftFloat ||
         type == TFieldType::ftBCD;
}

TCellLook Look(std::string text, bool right, bool nullMark = false) { return {true, std::move(text), right, nullMark}; }

}  // namespace

// A number text starting with a decimal point gets a leading zero, so ".5" shows as "0.5".
std::string NumberCellText(const std::string& text) { return text.starts_with('.') ? "0" + text : text; }

TCellLook ColumnCellLook(TFieldType type, bool isNull, const std::string& text, bool showNull) {
  // Blob text is upper-cased before the null check, so a null blob shows no null mark; unlisted
  // types give a default TCellLook.
  if (type == TFieldType::ftBlob) return Look(UpperCase(text), false);
  if (isNull && showNull) return Look(kNullMark, false, true);
  if (IsRightAlignedType(type)) return Look(NumberCellText(text), true);
  if (type == TFieldType::ftWord || type == TFieldType::ftMemo || type == TFieldType::ftWideMemo)
    return Look(text, false);
  return {};
}

TCellLook RowCellLook(TFieldType type, bool isNull, const std::string& text, bool showNull, int showMode) {
  constexpr int kByType = 0;
  constexpr int kAllLeft = 1;
  if (type == TFieldType::ftBlob) return Look(UpperCase(text), showMode > kAllLeft);
  // Mode 0 aligns by type as ColumnCellLook does, with strings and dates on the left. Mode 1 puts
  // every cell left and mode 2 or more puts them right, showing the null mark for any null
  // whatever showNull says.
  if (showMode == kByType) {
    if (isNull && showNull) return Look(kNullMark, false, true);
    if (IsRightAlignedType(type)) return Look(NumberCellText(text), true);
    switch (type) {
      case TFieldType::ftString:
      case TFieldType::ftWord:
      case TFieldType::ftDate:
      case TFieldType::ftDateTime:
      case TFieldType::ftMemo:
      case TFieldType::ftWideMemo:
        return Look(text, false);
      default:
        return {};
    }
  }
  const bool right = showMode > kAllLeft;
  return isNull ? Look(kNullMark, right, true) : Look(text, right);
}

TCellEditor CellEditorFor(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      return TCellEditor::Memo;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
      return TCellEditor::Calendar;
    default:
      return TCellEditor::None;
  }
}

QDateTime CalendarStartValue(const std::string& fieldText, const QDate& today) {
  const QDateTime midnight(today, QTime(0, 0));
  // An empty field, or text VarToDateTimeDef cannot read, starts the calendar at today's midnight.
  if (fieldText.empty()) return midnight;
  return VarToDateTimeDef(QString::fromStdString(fieldText), midnight);
}

std::string PickedDateText(const QDateTime& value) {
  // A midnight time is written as a date alone, so a date picked without a time gives date SQL
  // text.
  if (value.time() == QTime(0, 0)) return platform::SqlValueText(value.date());
  return platform::SqlValueText(value);
}
