// folderlock: an exclusive lock on a folder, held while a program reads a
// shared file there and replaces it, so that two running programs never
// interleave their updates of it. The lock lasts as long as the object (and
// never longer than the process).
#pragma once

#include <string>

namespace platform {

class FolderLock {
 public:
  // Waits for the lock; raises std::runtime_error naming the folder and the
  // system's reason when the folder cannot be opened or locked.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace platform
