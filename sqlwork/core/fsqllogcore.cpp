/*
 * Keeps the SQL history: the process-wide name list SQLLogFiles and one file per entry in the work
 * folder. Recording edits the list inside the callback given to UpdateSQLLog and returns whether
 * an entry was added. Reading and searching both go through ReadEntryFile, which turns a bad name
 * or a failed read into no result. The dialog functions change SQLLogFiles and the dialog's items
 * together, and bound every position by the smaller of the two sizes.
 */
#include "sqlwork/core/fsqllogcore.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/ovsqllog.h"
#include "app/core/zarur.h"
#include "platform/savefile.h"
#include "platform/textfile.h"

namespace {

constexpr char kListLineJoin = ' ';

// Sizes must match, and bytes are compared after toupper. The cast to unsigned char keeps bytes
// above 127 valid arguments for toupper.
bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

// Entry names match ignoring case, so a name such as "sqllog1.sql" in the index still counts as
// holding number 1.
bool Listed(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& entry) { return SameName(entry, name); });
}

// A line of a damaged index must not lead the history out of the work
// folder: only a plain file name is read.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The entry's lines, or nothing when its file cannot be read.
std::optional<std::vector<std::string>> ReadEntryFile(const std::string& name) {
  if (!PlainFileName(name)) return std::nullopt;
  try {
    // Only std::runtime_error becomes an unreadable entry; any other exception leaves this
    // function.
    return TextToList(platform::ReadTextFile(WorkFolder() + name));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

// A negative index is rejected before the size_t comparison, so -1 never wraps round to a large
// value that would pass.
bool InList(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

}  // namespace

// The number is picked from the list merged with the stored index, under
// the index's lock, and the index written before the lock is let go: a
// name another program holds is never taken.
void RecordSQLLog(const std::vector<std::string>& lines) {
  const int buffer = AppOption.SQLBuf;
  if (buffer <= 0) return;
  UpdateSQLLog([&](std::vector<std::string>& list) {
    // The oldest entry goes before a number is chosen, so its number can be reused. With SQLBuf 3
    // and the list [SQLLOG2, SQLLOG1, SQLLOG3], SQLLOG3 is dropped, numbers 1 and 2 are taken, and
    // the new list is [SQLLOG3, SQLLOG2, SQLLOG1].
    if (list.size() >= static_cast<size_t>(buffer)) list.pop_back();
    std::string name;
    for (int number = 1; number <= buffer && name.empty(); ++number)
      if (!Listed(list, SQLLogEntryName(number))) name = SQLLogEntryName(number);
    if (name.empty()) return false;
    // The file is written before its name enters the list, so a write that throws leaves the new
    // name out of the list.
    platform::WriteWorkFile(WorkFolder() + name, ListToText(lines));
    list.insert(list.begin(), name);
    return true;
  });
}

std::vector<std::string> ReadSQLLogEntry(int index) {
  if (!InList(index, SQLLogFiles.size())) return {};
  // An unreadable entry and an empty file both give an empty vector.
  return ReadEntryFile(SQLLogFiles[static_cast<size_t>(index)]).value_or(std::vector<std::string>{});
}

// Older means a higher index. With count 3, index 1 gives 2 and index 2 stays 2. Index -1 gives 0,
// the newest entry. With count 0, -1 stays -1.
int PrevLogIndex(int logIndex, int count) { return logIndex < count - 1 ? logIndex + 1 : logIndex; }

int NextLogIndex(int logIndex, int count) {
  if (logIndex < 0) return logIndex;
  // The index is clamped to the oldest entry before the step. With count 2, index 5 gives 0 and
  // index 0 gives -1. With count 0, any index at or above 0 ends at -1.
  return std::max(std::min(logIndex, count - 1) - 1, -1);
}

std::string SQLLogListLine(const std::vector<std::string>& lines) {
  std::string text;
  const size_t shown = std::min(lines.size(), static_cast<size_t>(kSQLLogListLines));
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += kListLineJoin;
    text += lines[i];
  }
  return text;
}

std::vector<TSQLLogItem> SQLLogItems() {
  std::vector<TSQLLogItem> items;
  items.reserve(SQLLogFiles.size());
  for (size_t i = 0; i < SQLLogFiles.size(); ++i)
    items.push_back({SQLLogListLine(ReadSQLLogEntry(static_cast<int>(i))), false});
  return items;
}

TSQLLogMove MoveSQLLogEntry(std::vector<TSQLLogItem>& items, const std::vector<int>& selected,
                            TSQLLogDirection direction) {
  if (selected.size() > 1) return {true, -1};
  const size_t size = std::min(items.size(), SQLLogFiles.size());
  if (selected.empty() || !InList(selected.front(), size)) return {};
  const int from = selected.front();
  // The enum's value is the step itself: -1 for up and +1 for down.
  const int to = from + static_cast<int>(direction);
  if (!InList(to, size)) return {};
  // Both lists are swapped together so that item i keeps showing entry i of SQLLogFiles.
  std::swap(SQLLogFiles[static_cast<size_t>(from)], SQLLogFiles[static_cast<size_t>(to)]);
  std::swap(items[static_cast<size_t>(from)], items[static_cast<size_t>(to)]);
  return {false, to};
}

void RemoveSQLLogEntries(std::vector<TSQLLogItem>& items, std::vector<int> selected) {
  std::sort(selected.begin(), selected.end());
  // Duplicates are removed first, so a position listed twice is erased only once.
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  const size_t size = std::min(items.size(), SQLLogFiles.size());
  // Erasing from the highest position down keeps the lower positions valid. For example, {3, 1, 3}
  // becomes {1, 3}; position 3 goes first, then position 1.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (!InList(*it, size)) continue;
    SQLLogFiles.erase(SQLLogFiles.begin() + *it);
    items.erase(items.begin() + *it);
  }
}

bool SearchSQLLog(std::vector<TSQLLogItem>& items, const std::string& text) {
  if (Trim(text).empty()) return false;
  const std::string wanted = UpperCase(text);
  const size_t size = std::min(items.size(), SQLLogFiles.size());
  for (size_t i = 0; i < size; ++i) {
    const std::optional<std::vector<std::string>> lines = ReadEntryFile(SQLLogFiles[i]);
    // The entry's whole text is searched after ListToText joins its lines, so the text may match
    // across a line join.
    if (lines) items[i].Marked = UpperCase(ListToText(*lines)).find(wanted) != std::string::npos;
  }
  return true;
}
