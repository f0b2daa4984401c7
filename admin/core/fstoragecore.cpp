/*
 * Reads the rdbspcinf -d report into one row per database space and formats sizes in KB or MB. It
 * also derives the usage ratio and its bar width, and builds a space's script path. Numbers are
 * parsed and printed with "." as the decimal point whatever the locale. Values are taken from
 * fixed one-based columns, and each allocation label's value is read from the line after it.
 */
#include "admin/core/fstoragecore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovkinds.h"
#include "app/core/zarur.h"

namespace {

// These are one-based start columns: 18 for the name, device and size values, 12 for a value on
// the line after an allocation label.
constexpr size_t kNameColumn = 18;
constexpr size_t kValueColumn = 12;
constexpr double kStorageKilobytesPerMegabyte = 1024.0;
constexpr const char* kStorageSpaceLabel = "Database space :";
constexpr const char* kStorageToolStop = "rdbspcinf";

std::string StorageFromColumn(const std::string& line, size_t column) {
  // A line too short for the column gives an empty value.
  return line.size() >= column ? Trim(line.substr(column - 1)) : std::string();
}

// from_chars reads "." whatever the locale says.
double ToNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // Empty text or trailing characters throw; "12.5x" fails although "12.5" parses.
  if (text.empty() || error != std::errc() || at != end)
    throw std::invalid_argument("'" + text + "' is not a valid floating point value");
  return value;
}

// printf is locale-bound; the list shows "." whatever the locale says.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // %f writes no grouping separators, so a comma here can only be a decimal point.
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

}  // namespace

std::string StorageSize(const std::string& text, bool megabytes) {
  std::string value = text;
  // The last character, the unit letter, is dropped before trimming. For example, "2048K" gives
  // "2048", which in MB is 2048 / 1024 = "2.000".
  if (!value.empty()) value.pop_back();
  value = Trim(value);
  if (!megabytes) return value;
  // "0.##0": the last zero forces all three decimals.
  return Fixed(ToNumber(value) / kStorageKilobytesPerMegabyte, 3);
}

std::string StorageUsage(const std::string& size, const std::string& free) {
  const float total = static_cast<float>(ToNumber(size));
  // The ratio is computed in float. A size of 0 returns "0.00" rather than dividing by zero; size
  // 1000 with free 250 gives "0.75".
  if (total == 0) return Fixed(0, 2);
  return Fixed((total - static_cast<float>(ToNumber(free))) / total, 2);
}

int UsageBarWidth(const std::string& usage, int width) {
  double value = 0;
  try {
    value = ToNumber(usage);
  } catch (const std::invalid_argument&) {
    value = 0;
  }
  // A report whose free size exceeds its total (or is negative) still
  // draws within the cell.
  if (!std::isfinite(value)) value = 0;
  // For example, "0.75" at width 100 gives 75, while "1.20" is clamped to 1 and fills the cell.
  return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * width));
}

bool ReadStorageUsage(const std::vector<std::string>& lines, bool megabytes, std::vector<TStorageRow>& rows) {
  rows.clear();
  bool named = false;
  // Without any space label the rows stay empty and false is returned, so the caller can tell a
  // report of another shape.
  for (const std::string& line : lines) named = named || line.find(kStorageSpaceLabel) != std::string::npos;
  if (!named) return false;
  TStorageTag next = stCount;
  for (const std::string& line : lines) {
    // The line starting with the tool's name ends the reading.
    if (line.starts_with(kStorageToolStop)) break;
    // This line holds only the value of the preceding allocation label and is not searched for
    // labels.
    if (next != stCount) {
      if (!rows.empty()) rows.back()[next] = StorageSize(StorageFromColumn(line, kValueColumn), megabytes);
      next = stCount;
      continue;
    }
    if (line.find(kStorageSpaceLabel) != std::string::npos) {
      rows.push_back({});
      rows.back()[stName] = StorageFromColumn(line, kNameColumn);
    }
    // Lines before the first space label belong to no row.
    if (rows.empty()) continue;
    TStorageRow& row = rows.back();
    if (line.find("Device         :") != std::string::npos) row[stDevice] = StorageFromColumn(line, kNameColumn);
    if (line.find("Size           :") != std::string::npos)
      row[stSize] = StorageSize(StorageFromColumn(line, kNameColumn), megabytes);
    if (line.find("Static allocate size") != std::string::npos) next = stStatic;
    if (line.find("Dynamic allocate size") != std::string::npos) next = stDynamic;
    if (line.find("Free size") != std::string::npos) next = stFree;
  }
  // Usage is derived from the already formatted sizes; a space with no Free line has empty free
  // text, and ToNumber then throws unless its size is 0.
  for (TStorageRow& row : rows) row[stUsage] = StorageUsage(row[stSize], row[stFree]);
  return true;
}

std::string StorageScriptPath(bool oneScript, bool subDir, const std::string& target, const std::string& name) {
  if (oneScript) return target;
  // The folder is appended straight to target, so target must already end with a separator.
  const std::string folder = subDir ? ObjectKindName(okTablespace) + kPathSeparator : "";
  return target + folder + SafePathPart(name + kScriptExtension);
}
