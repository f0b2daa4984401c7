/*
 * Compares what a table holds now with what a rebuild left of it, and turns the differences into
 * message lines. Columns and dependents arrive as inventory entries whose fields are split by
 * kInventoryFieldSeparator, and their first field is the key. CompareColumns and ForeignDependents
 * fill a TTableChange, ChangeFromLeft combines them for a table left empty by a first stage, and
 * ChangeLines renders one line per kind of change in a fixed order.
 */
#include "objedit/core/tablechange.h"

#include <algorithm>
#include <functional>

namespace {

// An entry's first field: a column's name, a dependent's kind.
std::string FirstField(const std::string& entry) { return entry.substr(0, entry.find(kInventoryFieldSeparator)); }

// An entry as a message shows it.
std::string Shown(const std::string& entry) {
  std::string text = entry;
  std::replace(text.begin(), text.end(), kInventoryFieldSeparator, ' ');
  return text;
}

std::vector<std::string> EntryNames(const std::vector<std::string>& entries) {
  std::vector<std::string> names;
  for (const std::string& entry : entries) names.push_back(FirstField(entry));
  return names;
}

constexpr const char* kAddedLabel = "再作成の後に加わった列: ";
constexpr const char* kRemovedLabel = "再作成の後になくなった列: ";
constexpr const char* kChangedLabel = "再作成の後に定義が変わった列: ";
constexpr const char* kReorderedLine = "列の順序が再作成の時と異なります。";
constexpr const char* kForeignLabel = "再作成が作っていないもの: ";
constexpr const char* kLaterRowsLabel = "再作成の後に入ったデータ: ";
constexpr const char* kRowsGoneLabel = "退避テーブルにあってテーブルにないデータ: ";
constexpr const char* kUncomparedLine = "データを退避テーブルと比べられませんでした。";
constexpr const char* kChangeRowsSuffix = " 件";
constexpr const char kChangeListSeparator[] = ", ";

std::string ChangeList(const char* label, const std::vector<std::string>& items) {
  std::string text = label;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? kChangeListSeparator : "") + items[i];
  return text;
}

}  // namespace

// The columns as found against those expected: full entries where the
// record kept them, else names alone.
void CompareColumns(const std::vector<std::string>& expected, bool entries, const std::vector<std::string>& now,
                    TTableChange& change) {
  const std::vector<std::string> nowNames = EntryNames(now);
  // Without full entries, expected already holds bare names, so only additions, removals and order
  // can be told, never changed definitions.
  const std::vector<std::string> wantNames = entries ? EntryNames(expected) : expected;
  for (size_t i = 0; i < now.size(); ++i) {
    // With duplicate names, only the first expected entry of that name is compared.
    const auto at = std::find(wantNames.begin(), wantNames.end(), nowNames[i]);
    if (at == wantNames.end())
      change.Added.push_back(nowNames[i]);
    else if (entries && expected[static_cast<size_t>(at - wantNames.begin())] != now[i])
      change.Changed.push_back(nowNames[i]);
  }
  for (const std::string& name : wantNames)
    if (std::find(nowNames.begin(), nowNames.end(), name) == nowNames.end()) change.Removed.push_back(name);
  // Order is judged only when the name sets match. For example, expected A,B against now B,A sets
  // Reordered, but A,B against B alone only records A as removed.
  if (change.Added.empty() && change.Removed.empty() && nowNames != wantNames) change.Reordered = true;
}

// What hangs on the table that `made` does not hold; without a kept list,
// the indexes, triggers and views that `known` does not name.
std::vector<std::string> ForeignDependents(const std::optional<TTableInventory>& made,
                                           const std::function<bool(const std::string&)>& known,
                                           const std::vector<std::string>& now) {
  std::vector<std::string> foreign;
  for (const std::string& entry : now) {
    const std::string kind = FirstField(entry);
    // With a kept inventory, an entry counts only if it matches exactly, and binary_search needs
    // made->Dependents sorted. Without one, kinds other than index, trigger and view pass, and
    // those three pass only if known accepts them.
    const bool listed = made ? std::binary_search(made->Dependents.begin(), made->Dependents.end(), entry)
                             : (kind != kRebuildIndex && kind != kRebuildTrigger && kind != kRebuildView) || known(entry);
    if (!listed) foreign.push_back(Shown(entry));
  }
  return foreign;
}

TTableChange ChangeFromLeft(const std::optional<TTableInventory>& left, const std::vector<std::string>& leftColumns,
                            const std::optional<TTableInventory>& now, const std::optional<long long>& rows) {
  TTableChange change;
  // A missing inventory compares as an empty one, so every expected column is reported removed.
  const TTableInventory found = now.value_or(TTableInventory{});
  CompareColumns(left ? left->Columns : leftColumns, left.has_value(), found.Columns, change);
  // No kept list means none of its indexes, triggers or views could be the stage's own.
  change.Foreign = ForeignDependents(left, [](const std::string&) { return false; }, found.Dependents);
  // The first stage leaves the table empty: every row in it came later.
  if (!rows) change.Uncompared = true;
  // A count of zero is no change, so Rows stays empty.
  if (rows && *rows > 0) change.Rows = rows;
  return change;
}

std::vector<std::string> ChangeLines(const TTableChange& c) {
  std::vector<std::string> lines;
  if (!c.Added.empty()) lines.push_back(ChangeList(kAddedLabel, c.Added));
  if (!c.Removed.empty()) lines.push_back(ChangeList(kRemovedLabel, c.Removed));
  if (!c.Changed.empty()) lines.push_back(ChangeList(kChangedLabel, c.Changed));
  if (c.Reordered) lines.push_back(kReorderedLine);
  if (!c.Foreign.empty()) lines.push_back(ChangeList(kForeignLabel, c.Foreign));
  if (c.Rows) lines.push_back(kLaterRowsLabel + std::to_string(*c.Rows) + kChangeRowsSuffix);
  if (c.RowsGone) lines.push_back(kRowsGoneLabel + std::to_string(*c.RowsGone) + kChangeRowsSuffix);
  if (c.Uncompared) lines.push_back(kUncomparedLine);
  return lines;
}

