// The disk under a folder's files as a power cut leaves it: each file as
// its last sync left it, the folder's names as its last sync left them,
// from the moment the image is made (all on the disk then). Files are
// followed by their inodes, so a synced file renamed keeps its bytes under
// the name the folder's next sync records. A test's own fsync calls the
// image in place of the disk (SyncedPath names the descriptor's file).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace testing_disk {

// The path of the file an open descriptor stands for; empty when none.
inline std::string SyncedPath(int fd) {
  char path[PATH_MAX] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  return ::readlink(link.c_str(), path, sizeof path - 1) > 0 ? std::string(path) : std::string();
}

class TDiskImage {
 public:
  // `folder` as the system names it (no link on the way).
  explicit TDiskImage(std::string folder) : folder_(std::move(folder)), listed_(Names()) {
    for (const auto& [name, inode] : listed_) synced_[inode] = Read(name).value_or(QByteArray());
  }

  // A sync of `path` has returned.
  void Synced(const std::string& path) {
    if (path == folder_) {
      listed_ = Names();
      return;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.substr(0, slash) != folder_) return;
    const std::string name = path.substr(slash + 1);
    const std::optional<ino_t> inode = InodeOf(name);
    if (!inode) return;
    if (std::optional<QByteArray> bytes = Read(name)) synced_[*inode] = *bytes;
  }

  // Writes into the new folder `target` what the disk holds after a cut:
  // the names of the folder's last sync, each file as last synced; a file
  // `writtenKept` takes is as written (the system wrote it out itself).
  void Cut(const std::string& target, const std::function<bool(const std::string&)>& writtenKept = {}) const {
    QDir().mkpath(QString::fromStdString(target));
    for (const auto& [name, inode] : listed_) {
      const auto was = synced_.find(inode);
      QByteArray bytes = was == synced_.end() ? QByteArray() : was->second;
      if (writtenKept && writtenKept(name))
        if (std::optional<QByteArray> now = Read(name)) bytes = *now;
      QFile file(QString::fromStdString(target + "/" + name));
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
    }
  }

 private:
  std::map<std::string, ino_t> Names() const {
    std::map<std::string, ino_t> names;
    for (const QString& name : QDir(QString::fromStdString(folder_)).entryList(QDir::Files | QDir::Hidden))
      if (const std::optional<ino_t> inode = InodeOf(name.toStdString())) names[name.toStdString()] = *inode;
    return names;
  }
  std::optional<ino_t> InodeOf(const std::string& name) const {
    struct stat st {};
    if (::lstat((folder_ + "/" + name).c_str(), &st) != 0) return std::nullopt;
    return st.st_ino;
  }
  std::optional<QByteArray> Read(const std::string& name) const {
    QFile file(QString::fromStdString(folder_ + "/" + name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }

  std::string folder_;
  std::map<std::string, ino_t> listed_;
  std::map<ino_t, QByteArray> synced_;
};

}  // namespace testing_disk
