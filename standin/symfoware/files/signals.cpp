#include "standin/symfoware/files/signals.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "standin/symfoware/files/folder.h"

namespace symfoware {

namespace {

constexpr char kSignalsFile[] = "SIGNALS";
constexpr mode_t kSignalsMode = 0600;
constexpr off_t kSignalsSize = sizeof(std::uint64_t);

}  // namespace

// Only a sessions' file (SessionsFile) with one name is mapped: a link is
// never followed, and a file shorter than the count (which would fault
// when read) is grown to it first.
TFolderSignals::TFolderSignals(int dir) {
  if (dir < 0) return;
  const int fd = ::openat(dir, kSignalsFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kSignalsMode);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && SessionsFile(dir, info) && info.st_nlink == 1 &&
      (info.st_uid != ::geteuid() || ::fchmod(fd, SessionsFileMode(dir)) == 0) &&
      (info.st_size >= kSignalsSize || ::ftruncate(fd, kSignalsSize) == 0)) {
    void* mapped = ::mmap(nullptr, kSignalsSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) count_ = static_cast<std::uint64_t*>(mapped);
  }
  ::close(fd);
}

TFolderSignals::~TFolderSignals() {
  if (count_) ::munmap(count_, kSignalsSize);
}

std::optional<std::uint64_t> TFolderSignals::Count() const {
  if (!count_) return std::nullopt;
  return std::atomic_ref<std::uint64_t>(*count_).load(std::memory_order_acquire);
}

void TFolderSignals::Raise() const {
  if (count_) std::atomic_ref<std::uint64_t>(*count_).fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace symfoware
