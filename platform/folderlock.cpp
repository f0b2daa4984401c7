/*
 * Opens the folder itself as a descriptor and takes a blocking exclusive flock on it, retrying
 * when a signal interrupts the wait; closing the descriptor releases the lock.
 */
#include "platform/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {

FolderLock::FolderLock(const std::string& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(folder + ": " + std::strerror(errno));
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const std::string reason = std::strerror(errno);
    ::close(fd_);
    throw std::runtime_error(folder + ": " + reason);
  }
}

FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace platform
