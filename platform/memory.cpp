#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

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

char* MapHugePages(size_t length) {
  // Mapped a huge page longer than needed, then cut to the aligned part.
  void* area = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(area, aligned - start);
  if (aligned < start + kHugePage) munmap(reinterpret_cast<void*>(aligned + length), start + kHugePage - aligned);
  auto* data = reinterpret_cast<char*>(aligned);
  madvise(data, length, MADV_HUGEPAGE);
  return data;
}

void UnmapHugePages(char* data, size_t length) { munmap(data, length); }

}  // namespace platform
