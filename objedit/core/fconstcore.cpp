/*
 * Edits a table script held as lines: it builds a UNIQUE line, replaces, adds or removes a
 * constraint line in the CREATE TABLE column list, qualifies table names with a schema, and splits
 * off the index statements. Each change first needs ListEnd to find a "CREATE TABLE " line and,
 * after it, a line that is exactly ")".
 */
#include "objedit/core/fconstcore.h"

#include <algorithm>

#include "app/core/zarur.h"

namespace {

constexpr const char* kUniqueHead = "    UNIQUE(";
constexpr const char* kCreateTable = "CREATE TABLE ";
constexpr const char* kFrom = "FROM ";
constexpr const char* kListEnd = ")";

// The ")" that closes the CREATE TABLE's list: the first after that line.
std::optional<size_t> ListEnd(const std::vector<std::string>& script) {
  const auto create =
      std::find_if(script.begin(), script.end(), [](const std::string& line) { return line.starts_with(kCreateTable); });
  if (create == script.end()) return std::nullopt;
  // The ")" must be a line by itself; one that ends a longer line is not found.
  const auto end = std::find(create, script.end(), kListEnd);
  if (end == script.end()) return std::nullopt;
  return static_cast<size_t>(end - script.begin());
}

void DropTrailingComma(std::string& line) {
  if (!line.empty() && line.back() == ',') line.pop_back();
}

}  // namespace

std::string UniqueLine(const std::vector<std::string>& columns) {
  std::string line = kUniqueHead;
  // {"A", "B"} gives "    UNIQUE(" + QuoteIdent("A") + ", " + QuoteIdent("B") + ")"; no columns
  // gives "    UNIQUE()".
  for (size_t i = 0; i < columns.size(); ++i) line += (i > 0 ? ", " : "") + QuoteIdent(columns[i]);
  return line + ")";
}

std::optional<std::vector<std::string>> ChangeConstraintLine(std::vector<std::string> script,
                                                             const TConstraintChange& change) {
  const std::optional<size_t> end = ListEnd(script);
  if (!end) return std::nullopt;
  if (change.CurrentLine.empty()) {
    if (!change.NewLine) return script;
    // The line before ")" gets a "," unless it is empty or already ends with one.
    if (*end > 0 && !script[*end - 1].empty() && script[*end - 1].back() != ',') script[*end - 1] += ",";
    script.insert(script.begin() + static_cast<std::ptrdiff_t>(*end), *change.NewLine);
    return script;
  }
  const auto found = std::find_if(script.begin(), script.end(), [&](const std::string& line) {
    return line.starts_with(change.CurrentLine);
  });
  if (found == script.end()) return std::nullopt;
  if (change.NewLine) {
    // Only the matched prefix is replaced, so a "," that follows it on the line stays.
    found->replace(0, change.CurrentLine.size(), *change.NewLine);
    return script;
  }
  const size_t at = static_cast<size_t>(found - script.begin());
  // At most the lines left from the found one on are erased.
  script.erase(found, found + static_cast<std::ptrdiff_t>(std::min(change.CurrentLines, script.size() - at)));
  // When the removed lines were the last entry, the "," now ending the new last entry is dropped.
  if (at < script.size() && script[at] == kListEnd && at > 0) DropTrailingComma(script[at - 1]);
  return script;
}

void QualifyScript(std::vector<std::string>& script, const std::string& schema) {
  // A line with a "." anywhere is left as it is, so "CREATE TABLE T(" becomes "CREATE TABLE S.T("
  // but "CREATE TABLE S.T(" stays.
  for (std::string& line : script)
    for (const std::string head : {kCreateTable, kFrom})
      if (line.starts_with(head) && line.find('.') == std::string::npos) line.insert(head.size(), schema + ".");
}

TTableScriptParts SplitTableScript(const std::vector<std::string>& script) {
  const auto at = std::find_if(script.begin(), script.end(),
                               [](const std::string& line) { return line.rfind("CREATE INDEX ", 0) == 0; });
  return {{script.begin(), at}, {at, script.end()}};
}
