#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {

// The heap end the last call saw: what lies below it was there before.
std::atomic<std::uintptr_t> seenEnd{0};

}  // namespace

void ReturnFreeMemory() { malloc_trim(0); }

void PrefaultHeapGrowth() {
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t before = seenEnd.exchange(end);
#ifdef MADV_POPULATE_WRITE
  if (before == 0 || end <= before) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = before / page * page;
  // Refused by an older system: its pages come one fault at a time.
  madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE);
#else
  (void)before;
#endif
}

}  // namespace platform
