// The syncs of the disk a benchmark's process makes: every fsync and
// fdatasync (SQLite's among them) is counted on its way to the C
// library's. Included by one source of a benchmark only: it defines the
// two calls for the whole program.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string_view>

namespace bench {

inline std::atomic<long long> gSyncs{0};

// The syncs made so far.
inline long long Syncs() { return gSyncs.load(); }

// The syncs of a run of `commits` commits, beside its time.
inline void PrintSyncs(long long synced, long long commits) {
  std::printf("    syncs        %8.3f a commit (%lld in the last run)\n",
              static_cast<double>(synced) / static_cast<double>(commits), synced);
}

// The real sync of the C library, looked up once.
inline int RealSync(std::string_view name, int fd) {
  using TSync = int (*)(int);
  static const auto fsyncCall = reinterpret_cast<TSync>(dlsym(RTLD_NEXT, "fsync"));
  static const auto fdatasyncCall = reinterpret_cast<TSync>(dlsym(RTLD_NEXT, "fdatasync"));
  ++gSyncs;
  return (name == "fsync" ? fsyncCall : fdatasyncCall)(fd);
}

}  // namespace bench

extern "C" int fsync(int fd) { return bench::RealSync("fsync", fd); }
extern "C" int fdatasync(int fd) { return bench::RealSync("fdatasync", fd); }
