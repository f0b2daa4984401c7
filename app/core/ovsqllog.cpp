#include "app/core/ovsqllog.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/descriptor.h"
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

constexpr char kEntryPrefix[] = "SQLLOG";
constexpr char kEntryExtension[] = ".SQL";

// "SQLLOG<n>.SQL" as the program names an entry: n from 1, no leading zero.
bool IsEntryName(const std::string& name) {
  constexpr size_t kPrefix = sizeof kEntryPrefix - 1;
  constexpr size_t kExtension = sizeof kEntryExtension - 1;
  if (name.size() <= kPrefix + kExtension || !name.starts_with(kEntryPrefix) || !name.ends_with(kEntryExtension))
    return false;
  const std::string digits = name.substr(kPrefix, name.size() - kPrefix - kExtension);
  return digits.front() != '0' &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool Newer(const timespec& a, const timespec& b) { return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec; }

// What the start found of entries no index names: the work folder, held
// open, and the files to remove from it.
struct Recovered {
  platform::Descriptor Folder;
  std::vector<std::string> Removed;
};

// Takes the user's entry files that `list` does not name and that are
// newer than the index (written at `indexed`) back into `list`, newest
// first; the older ones, and those the SQLBuf setting drops, are to go.
Recovered RecoverEntries(std::vector<std::string>& list, const timespec& indexed) {
  Recovered recovered;
  const std::string folder = WorkFolder().empty() ? std::string(".") : WorkFolder();
  recovered.Folder = platform::Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int listed = recovered.Folder.Valid() ? ::dup(recovered.Folder.Get()) : -1;
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!entries) {
    if (listed >= 0) ::close(listed);
    return recovered;
  }
  std::vector<std::pair<timespec, std::string>> cut;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    struct stat st {};
    if (!IsEntryName(name) || HasLogName(list, name) ||
        ::fstatat(recovered.Folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::getuid())
      continue;
    if (Newer(st.st_mtim, indexed))
      cut.emplace_back(st.st_mtim, name);
    else
      recovered.Removed.push_back(name);
  }
  ::closedir(entries);
  std::sort(cut.begin(), cut.end(), [](const auto& a, const auto& b) { return Newer(a.first, b.first); });
  for (auto it = cut.rbegin(); it != cut.rend(); ++it) list.insert(list.begin(), it->second);
  const int buffer = AppOption.SQLBuf;
  while (!cut.empty() && buffer > 0 && list.size() > static_cast<size_t>(buffer)) {
    if (IsEntryName(list.back())) recovered.Removed.push_back(list.back());
    list.pop_back();
  }
  return recovered;
}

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

std::string SQLLogEntryName(int number) { return kEntryPrefix + std::to_string(number) + kEntryExtension; }

void LoadSQLLogIndex() {
  SQLLogFiles.clear();
  // The work folder keeps typed statements: private from the first start.
  platform::RequirePrivateFolder(WorkFolder());
  const platform::FolderLock lock(WorkFolder());
  struct stat index {};
  const bool indexed = ::lstat(IndexPath().c_str(), &index) == 0;
  const std::optional<std::vector<std::string>> stored = StoredIndex();
  // A damaged index: the history starts empty and no entry is touched.
  SQLLogFiles = stored.value_or(std::vector<std::string>{});
  KnownIndex() = SQLLogFiles;
  if (indexed && !stored) return;
  const Recovered recovered = RecoverEntries(SQLLogFiles, indexed ? index.st_mtim : timespec{});
  if (SQLLogFiles != KnownIndex()) {
    platform::WriteWorkFile(IndexPath(), ListToText(SQLLogFiles));
    KnownIndex() = SQLLogFiles;
  }
  for (const std::string& name : recovered.Removed) ::unlinkat(recovered.Folder.Get(), name.c_str(), 0);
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
