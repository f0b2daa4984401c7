/*
 * Finds where in an editor's SQL rows a server error message points. SQLErrorPosition looks for
 * the error code in the message: for an unknown column it takes the name out of the message, and
 * for an unknown table it parses the rows and asks the `tableExists` callback about each table
 * they name. In both cases FindWholeName marks the first whole-word match. Ranges are byte offsets
 * into all rows joined with CR LF, counted from row 0. TableInAllTables answers the
 * owner-and-table question by querying ALL_TABLES.
 */
#include "app/core/zarurerrpos.h"

#include <algorithm>
#include <string_view>

#include "app/core/odsql.h"
#include "app/core/zarur.h"
#include "app/core/zarursql.h"

namespace {

// The codes of an unknown column and table: the other product's, and the
// Symfoware server's.
const std::string_view kUnknownColumn[] = {"ORA-00904", "JYP7205E"};
const std::string_view kUnknownTable[] = {"ORA-00942", "JYP7202"};
const char kAllTablesSQL[] = "SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = :OWNER AND TABLE_NAME = :TABLE_NAME";
const std::string_view kErrorPosDelimiters = " ()%;.,+-<>{}[]\"'\r\n\t";
// The editor joins its rows with CR LF.
constexpr size_t kLineBreakLength = 2;

// Upper case of ASCII letters only, so that byte offsets stay those of the text.
std::string AsciiUpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

template <size_t N>
bool HoldsAny(const std::string& message, const std::string_view (&codes)[N]) {
  return std::any_of(std::begin(codes), std::end(codes),
                     [&](std::string_view code) { return message.find(code) != std::string::npos; });
}

bool IsErrorPosDelimiter(char c) { return kErrorPosDelimiters.find(c) != std::string_view::npos; }

// The text between the message's first ":" and the next one, without double
// quotes.
std::string UnknownColumnName(const std::string& message) {
  const size_t colon = message.find(':');
  if (colon == std::string::npos) return {};
  const size_t next = message.find(':', colon + 1);
  // The name runs up to the second colon, or to the end if there is none. For example, `X: "FOO":
  // rest` yields `FOO` after the quotes are dropped and the result is trimmed.
  std::string name = message.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
  std::erase(name, '"');
  return TrimBlanks(name);
}

std::string JoinRows(const std::vector<std::string>& rows, int first, int last) {
  std::string text;
  for (int row = first; row <= last; ++row) {
    if (row > first) text += "\r\n";
    text += rows[static_cast<size_t>(row)];
  }
  return text;
}

}  // namespace

std::optional<TovTextRange> FindWholeName(const std::vector<std::string>& rows, int first, int last,
                                          const std::string& name) {
  if (name.empty()) return std::nullopt;
  const std::string wanted = AsciiUpperCase(name);
  size_t rowStart = 0;
  // Rows before `first` are not searched, but their lengths still count, so offsets are measured
  // from the start of row 0. With rows "ab" and "cd" and the name "cd", the match gets offset
  // 2+2+0 = 4, length 2.
  for (int row = 0; row <= last && row < static_cast<int>(rows.size()); ++row) {
    const std::string& text = rows[static_cast<size_t>(row)];
    if (row >= first) {
      const std::string upper = AsciiUpperCase(text);
      // Stepping by one position lets a later hit succeed after an earlier one fails. For "id" in
      // "USERID, ID", the hit at 4 fails because R is no delimiter, and the hit at 8 succeeds.
      for (size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + 1)) {
        const size_t end = at + wanted.size();
        const bool before = at == 0 || IsErrorPosDelimiter(upper[at - 1]);
        const bool after = end == upper.size() || IsErrorPosDelimiter(upper[end]);
        if (before && after) return TovTextRange{rowStart + at, wanted.size()};
      }
    }
    rowStart += text.size() + kLineBreakLength;
  }
  return std::nullopt;
}

TovErrorPosition SQLErrorPosition(const std::vector<std::string>& rows, int first, int last,
                                  const std::string& message, const std::string& owner, bool hasSelection,
                                  const TovTableExists& tableExists) {
  const TovErrorPosition rowsSelected{TovErrorSelection::Rows, {}};
  first = std::max(first, 0);
  // With no rows, `last` becomes -1 and no search runs.
  last = std::min(last, static_cast<int>(rows.size()) - 1);
  if (HoldsAny(message, kUnknownColumn)) {
    if (auto range = FindWholeName(rows, first, last, UnknownColumnName(message)))
      return {TovErrorSelection::Name, *range};
    return rowsSelected;
  }
  if (HoldsAny(message, kUnknownTable)) {
    TovSQLParts parts;
    // Keep is returned when parsing succeeds but every named table exists or none is found in the
    // text.
    TovErrorPosition result{TovErrorSelection::Keep, {}};
    try {
      AnalyzeSQL(JoinRows(rows, first, last), parts, {});
    } catch (const ESQLParseError&) {
      // What was read before the fault still names tables.
      result = rowsSelected;
    }
    for (int t = 0; t < parts.Tables.Count(); ++t) {
      const std::string& written = parts.Tables.GetName(t);
      std::string schema;
      std::string table;
      SplitQualifiedName(written, schema, table);
      // An unqualified table takes the given owner. NormalizeSQLName unquotes a quoted part and
      // upper-cases a bare one before the existence check.
      const std::string tableOwner = schema.empty() ? owner : NormalizeSQLName(schema);
      if (tableExists(tableOwner, NormalizeSQLName(table))) continue;
      // The search uses the text as written, with its schema and quotes, so it matches the rows as
      // typed.
      if (auto range = FindWholeName(rows, first, last, written)) return {TovErrorSelection::Name, *range};
    }
    return result;
  }
  // For any other error the position stays empty if there is a selection; otherwise the rows are
  // selected.
  return hasSelection ? TovErrorPosition{} : rowsSelected;
}

bool TableInAllTables(TovSQLQuery& query, const std::string& owner, const std::string& table) {
  query.Close();
  query.SetParamCheck(true);
  query.SetSQL(kAllTablesSQL);
  // The parameters are set by index, in the order :OWNER, then :TABLE_NAME, as they appear in
  // kAllTablesSQL.
  query.Parameters().at(0).Value = QString::fromStdString(owner);
  query.Parameters().at(1).Value = QString::fromStdString(table);
  query.Open();
  const bool found = !query.Eof();
  query.Close();
  return found;
}
