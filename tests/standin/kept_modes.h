// A file system that keeps its own modes (one mounted without them) for
// the tests: while `modesKeptUnder` names a folder, every fchmod of the
// process on something in it (or on the folder) is refused. One source of
// a test binary includes it; it gives the binary its fchmod.
#pragma once

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace testing_modes {

inline std::string modesKeptUnder;

// Whether the open file `fd` is in the folder of modesKeptUnder.
inline bool ModesKept(int fd) {
  if (modesKeptUnder.empty()) return false;
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  if (length <= 0) return false;
  const std::string opened(path, static_cast<size_t>(length));
  return opened == modesKeptUnder || opened.starts_with(modesKeptUnder + "/");
}

}  // namespace testing_modes

extern "C" int fchmod(int fd, mode_t mode) {
  if (testing_modes::ModesKept(fd)) {
    errno = EPERM;
    return -1;
  }
  using TFchmod = int (*)(int, mode_t);
  return reinterpret_cast<TFchmod>(dlsym(RTLD_NEXT, "fchmod"))(fd, mode);
}
