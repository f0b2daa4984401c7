/*
 * Keeps a history of WHERE conditions for each pair of names as an ini file in the work folder,
 * one value per numbered slot of the WHERE section, at most kWhereHistoryMax slots. Load and save
 * both require the work folder private before the file is opened.
 */
#include "app/core/ovwhere.h"


#include <algorithm>

#include "app/core/ovrunner.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "platform/folders.h"
#include "platform/inifile.h"

namespace {

constexpr char kWhereSection[] = "WHERE";

std::string ValueName(int index) { return Format("%.2d", {index}); }

void CreateWorkFolder() { platform::RequirePrivateFolder(WorkFolder()); }

}  // namespace

std::string WhereHistoryFile(const std::string& firstName, const std::string& secondName) {
  return WorkFolder() + SanitizeFileName(firstName + "." + secondName + ".ini");
}

void LoadWhereHistory(const std::string& firstName, const std::string& secondName, std::vector<std::string>& list) {
  list.clear();
  // With no second name there is no history, and neither folder nor file is touched.
  if (secondName.empty()) return;
  CreateWorkFolder();
  const platform::IniFile ini(WhereHistoryFile(firstName, secondName));
  for (int i = 0; i < kWhereHistoryMax; ++i) {
    const std::string condition = ini.ReadString(kWhereSection, ValueName(i), "");
    // Empty slots are skipped, so the list closes up any gap.
    if (!condition.empty()) list.push_back(condition);
  }
}

void SaveWhereHistory(const std::string& firstName, const std::string& secondName,
                      const std::vector<std::string>& list) {
  CreateWorkFolder();
  platform::IniFile ini(WhereHistoryFile(firstName, secondName));
  // Entries past kWhereHistoryMax are dropped; slots are written from 0 in list order.
  const int count = std::min(static_cast<int>(list.size()), kWhereHistoryMax);
  for (int i = 0; i < count; ++i) ini.WriteString(kWhereSection, ValueName(i), list[static_cast<size_t>(i)]);
  ini.UpdateFile();
}
