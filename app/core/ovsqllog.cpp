#include "app/core/ovsqllog.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/folderlock.h"
#include "platform/folders.h"
#include "platform/savefile.h"
#include "platform/textfile.h"

namespace {

// The index as this program last read or wrote it.
std::vector<std::string>& KnownIndex() {
  static std::vector<std::string> known;
  return known;
}

bool SameLogName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

bool HasLogName(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& entry) { return SameLogName(entry, name); });
}

std::string IndexPath() { return WorkFolder() + kSQLLogIndex; }

// The index as it stands, or nothing when there is none to read.
std::optional<std::vector<std::string>> StoredIndex() {
  if (!QFile::exists(QString::fromStdString(IndexPath()))) return std::nullopt;
  try {
    return TextToList(platform::ReadTextFile(IndexPath()));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace

void LoadSQLLogIndex() {
  SQLLogFiles.clear();
  // The work folder keeps typed statements: private from the first start.
  platform::RequirePrivateFolder(WorkFolder());
  // No index yet, or a damaged one: the history starts empty.
  SQLLogFiles = StoredIndex().value_or(std::vector<std::string>{});
  KnownIndex() = SQLLogFiles;
}

std::vector<std::string> MergeSQLLogIndex(const std::vector<std::string>& known, const std::vector<std::string>& mine,
                                          const std::vector<std::string>& stored) {
  std::vector<std::string> merged;
  auto add = [&merged](const std::string& name) {
    if (!HasLogName(merged, name)) merged.push_back(name);
  };
  for (const std::string& name : mine)
    if (!HasLogName(known, name)) add(name);
  for (const std::string& name : stored)
    if (!HasLogName(known, name)) add(name);
  for (const std::string& name : mine)
    if (HasLogName(stored, name)) add(name);
  return merged;
}

void UpdateSQLLog(const std::function<bool(std::vector<std::string>& list)>& change) {
  platform::RequirePrivateFolder(WorkFolder());
  const platform::FolderLock lock(WorkFolder());
  // Without an index there is nothing of another program's to keep.
  const std::optional<std::vector<std::string>> stored = StoredIndex();
  std::vector<std::string> list = stored ? MergeSQLLogIndex(KnownIndex(), SQLLogFiles, *stored) : SQLLogFiles;
  const bool write = change(list);
  SQLLogFiles = list;
  if (!write) return;
  platform::WriteWorkFile(IndexPath(), ListToText(list));
  KnownIndex() = std::move(list);
}

void SaveSQLLogIndex() {
  UpdateSQLLog([](std::vector<std::string>&) { return true; });
}
