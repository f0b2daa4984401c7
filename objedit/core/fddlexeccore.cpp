/*
 * Splits a script's lines into statements at separator lines and formats the texts, captions and
 * file names of the DDL execution view. TakeDDLBatch is the core: it removes the next non-blank
 * batch from the front of the list, and DDLBatchTexts and StatementEntries call it until it gives
 * none.
 */
#include "objedit/core/fddlexeccore.h"

#include <algorithm>

#include "app/core/zarur.h"
#include "app/core/ovsqlstate.h"

namespace {
const char kCrLf[] = "\r\n";
const char kPreviewCaptionSuffix[] = " のコンパイル";
const char kSqlSuffix[] = ".sql";

std::string OptionallyQualified(const std::string& schema, const std::string& name) {
  return schema.empty() ? name : schema + "." + name;
}
}  // namespace

bool StatementsEmpty(const std::vector<std::string>& lines) {
  // True for an empty list too.
  return std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return TrimBlanks(line).empty(); });
}

std::optional<std::vector<std::string>> TakeDDLBatch(std::vector<std::string>& list, const std::string& separator) {
  TStatementSplitter splitter(separator);
  const auto from = [&list](size_t index) { return list.begin() + static_cast<std::ptrdiff_t>(index); };
  size_t start = 0;
  for (size_t at = 0; at < list.size(); ++at) {
    // A line that EndsEntry accepts closes the batch and belongs to no batch. Example, where it
    // accepts each "/" line: {"A", "/", "", "/", "B"} gives {"A"}, then skips the blank batch and
    // gives {"B"}, then none.
    if (!splitter.EndsEntry(list[at])) continue;
    std::vector<std::string> batch(from(start), from(at));
    if (!StatementsEmpty(batch)) {
      // The batch and its ending line are erased, and with them any blank batches before it.
      list.erase(list.begin(), from(at + 1));
      return batch;
    }
    start = at + 1;
  }
  std::vector<std::string> rest(from(start), list.end());
  list.clear();
  // Lines after the last ending line form a last batch unless all blank; the list is left empty
  // either way.
  if (StatementsEmpty(rest)) return std::nullopt;
  return rest;
}

// Every line of a batch, the last included, ends in CRLF.
std::vector<std::string> DDLBatchTexts(std::vector<std::string> list, const std::string& separator) {
  std::vector<std::string> texts;
  while (const std::optional<std::vector<std::string>> batch = TakeDDLBatch(list, separator))
    texts.push_back(CrLfText(*batch));
  return texts;
}

namespace {
std::string JoinedEntry(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? kCrLf : "") + lines[i];
  return text;
}
}  // namespace

std::vector<std::string> StatementEntries(std::vector<std::string> lines, const std::string& separator) {
  std::vector<std::string> entries;
  while (const std::optional<std::vector<std::string>> batch = TakeDDLBatch(lines, separator)) {
    entries.push_back(JoinedEntry(*batch));
    // Entries alternate: a batch's lines joined with CRLF between them, then the separator.
    entries.push_back(separator);
  }
  return entries;
}

std::vector<std::string> OneStatement(const std::vector<std::string>& lines, const std::string& separator) {
  // Trailing blank and separator lines are dropped; separators earlier in the text stay inside the
  // one entry.
  std::vector<std::string> text = lines;
  while (!text.empty() && (TrimBlanks(text.back()).empty() || IsSeparatorLine(text.back(), separator))) text.pop_back();
  if (StatementsEmpty(text)) return {};
  return {JoinedEntry(text), separator};
}

std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kCrLf;
  return text;
}

std::vector<std::string> MessageLines(const std::string& message) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= message.size()) {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    std::string line = message.substr(start, end - start);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    // Each "\r" is removed, and the empty piece after a final "\n" is dropped: "a\r\nb\n" gives
    // {"a", "b"}, and an empty message gives none.
    if (end < message.size() || !line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string DDLErrorCountLine(int count) { return "エラー: " + std::to_string(count) + " 件"; }

std::string DDLPreviewCaption(const std::string& schema, const std::string& name) {
  // The name as schema.name, or alone when schema is empty, followed by the caption suffix.
  return OptionallyQualified(schema, name) + kPreviewCaptionSuffix;
}

std::string DDLPreviewFileName(const std::string& schema, const std::string& name) {
  return OptionallyQualified(schema, name) + kSqlSuffix;
}
