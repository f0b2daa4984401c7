/*
 * Builds the CREATE VIEW text a view editor shows, either in a short form (head and query) or a
 * long form that adds a wrapped column list with column comments and the view comment. Both forms
 * end with the stored query split into lines and, when set, the check option. The file also makes
 * the DROP VIEW statement and a new view's skeleton. Schema and name renames edit the source lines
 * in place through ReplaceFirst, which changes only the first line that matches.
 */
#include "objedit/core/fviewcore.h"

#include "app/core/zarur.h"

namespace {

constexpr const char* kCreateView = "CREATE VIEW ";
constexpr const char* kColumnIndent = "    ";

// Each CR, LF or CRLF pair ends one line, and an empty line between two breaks is kept. A trailing
// break adds no empty last line: "A\r\nB\n" gives {"A","B"}, while "A\n\nB" gives {"A","","B"}.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Skipping the LF of a CRLF pair keeps it from ending a second, empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Replaces the first occurrence of `from` (ignoring case) in the first line
// holding it.
bool ReplaceFirst(std::vector<std::string>& lines, const std::string& from, const std::string& to) {
  if (from.empty()) return false;
  const std::string wanted = UpperCase(from);
  for (std::string& line : lines) {
    const std::string upper = UpperCase(line);
    // A letter whose upper case has another length leaves only the exact match.
    const size_t at = upper.size() == line.size() ? upper.find(wanted) : line.find(from);
    if (at == std::string::npos) continue;
    // The match's own case is overwritten by `to`, since the replaced length is that of `from`.
    line.replace(at, from.size(), to);
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> ViewCreateLines(const TViewDef& def, bool longForm) {
  std::vector<std::string> lines;
  const std::string head = kCreateView + def.SchemaPrefix + QuoteTypedIdent(def.Name);
  if (!longForm) {
    lines.push_back(head + " AS");
  } else {
    lines.push_back(head);
    std::string text = std::string(kColumnIndent) + "(";
    for (size_t i = 0; i < def.Columns.size(); ++i) {
      const TViewColumn& column = def.Columns[i];
      text += QuoteIdent(column.Name);
      if (!Trim(column.Comment).empty()) text += " COMMENT " + QuoteStr(column.Comment);
      text += ",";
      // Width is measured with the trailing comma. A break happens only when more columns follow,
      // so the last column never lands alone on a line holding just the indent.
      if (DisplayWidth(text) > kViewColumnLineWidth && i + 1 < def.Columns.size()) {
        lines.push_back(text);
        // A continued line starts with the indent alone, without the opening parenthesis.
        text = kColumnIndent;
      }
    }
    // Drops the last column's comma before the closing parenthesis. With no columns, "    ("
    // becomes "    ()".
    if (!text.empty() && text.back() == ',') text.pop_back();
    lines.push_back(text + ")");
    if (!Trim(def.Comment).empty()) lines.push_back("COMMENT " + QuoteStr(def.Comment));
    lines.push_back("AS");
  }
  for (const std::string& line : SplitLines(def.Query)) lines.push_back(line);
  if (def.CheckOption) lines.push_back(kWithCheckOption);
  return lines;
}

std::string DropViewStatement(const std::string& schema, const std::string& name) {
  return "DROP VIEW " + QuoteIdent(schema) + "." + QuoteIdent(name);
}

std::vector<std::string> NewViewSkeleton(const std::string& schemaPrefix, const std::string& name) {
  return {kCreateView + schemaPrefix + QuoteTypedIdent(name) + " AS", "SELECT"};
}

bool ReplaceSchemaInSource(std::vector<std::string>& lines, const std::string& oldSchema,
                           const std::string& newSchema) {
  if (oldSchema.empty()) return false;
  // The trailing dot limits the match to a qualified reference: for oldSchema "S", "CREATE VIEW
  // s.V AS" becomes "CREATE VIEW T.V AS" when newSchema is "T".
  return ReplaceFirst(lines, oldSchema + ".", newSchema + ".");
}

bool ReplaceNameInSource(std::vector<std::string>& lines, const std::string& oldName, const std::string& newName) {
  if (oldName.empty()) return false;
  // The leading dot ties the match to the name that follows a qualifier.
  return ReplaceFirst(lines, "." + oldName, "." + newName);
}
