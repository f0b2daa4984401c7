#include "ui/core/ovlargememory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <system_error>

#include "platform/memory.h"

namespace {

using platform::kHugePage;
using platform::MapHugePages;

// A region made ahead is made present this many bytes at a time, its drop
// looked for between them.
constexpr size_t kPresentStep = 4 * kHugePage;

bool IsHeapLength(size_t length) { return length < kHugePage; }

size_t WholeHugePages(size_t length) { return (length + kHugePage - 1) / kHugePage * kHugePage; }

// Makes the region's pages present, by the kernel a step at a time, or
// where it cannot, each page written once so that its fault is taken here;
// from its end back when `backwards`. False once `stop` says so before a
// step, the rest left as it is.
template <class Stop>
bool MakePresent(char* data, size_t length, bool backwards, Stop stop) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t steps = (length + kPresentStep - 1) / kPresentStep;
  for (size_t i = 0; i < steps; ++i) {
    if (stop()) return false;
    const size_t at = (backwards ? steps - 1 - i : i) * kPresentStep;
    const size_t step = std::min(kPresentStep, length - at);
    // Two threads may make the same page: each writes its zero as an
    // atomic, so neither races the other.
    if (madvise(data + at, step, MADV_POPULATE_WRITE) != 0)
      for (size_t in = 0; in < step; in += page) std::atomic_ref<char>(data[at + in]).store(0, std::memory_order_relaxed);
  }
  return true;
}

// The region made present on a thread of its own; unmapped, and none,
// once `dropped` is set.
char* MakePresentAhead(char* data, size_t length, const std::shared_ptr<std::atomic<bool>>& dropped) {
  if (MakePresent(data, length, false, [&] { return dropped->load(std::memory_order_relaxed); })) return data;
  munmap(data, length);
  return nullptr;
}

}  // namespace

TovLargeMemory::~TovLargeMemory() { DropAhead(); }

char* TovLargeMemory::Allocate(size_t& length) {
  if (IsHeapLength(length)) {
    auto* data = static_cast<char*>(std::malloc(std::max<size_t>(length, 1)));
    if (!data) throw std::bad_alloc();
    return data;
  }
  length = WholeHugePages(length);
  const auto made = std::find_if(ahead_.begin(), ahead_.end(), [&](const TAhead& a) { return a.Length == length; });
  if (made == ahead_.end()) return MapHugePages(length);
  char* const data = made->Data;
  std::future<char*> region = std::move(made->Region);
  ahead_.erase(made);
  // A region still being made is made from its end on this thread too,
  // which would otherwise only wait, under load for a thread the system
  // has not run: the pages either makes the other skips.
  if (region.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    MakePresent(data, length, true, [] { return false; });
  return region.get();
}

void TovLargeMemory::Free(char* data, size_t length) {
  if (!data) return;
  if (IsHeapLength(length)) {
    std::free(data);
  } else {
    munmap(data, WholeHugePages(length));
  }
}

size_t TovLargeMemory::Shrink(char* data, size_t length, size_t used) {
  if (IsHeapLength(length)) return length;
  // A region keeps at least one huge page, so that Free still knows it
  // for a mapped one.
  const size_t kept = WholeHugePages(std::max(used, kHugePage));
  if (kept < length) munmap(data + kept, length - kept);
  return std::min(kept, length);
}

void TovLargeMemory::MakeAhead(size_t length) {
  if (IsHeapLength(length)) return;
  length = WholeHugePages(length);
  if (std::any_of(ahead_.begin(), ahead_.end(), [&](const TAhead& a) { return a.Length == length; })) return;
  char* data = nullptr;
  try {
    data = MapHugePages(length);
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    std::future<char*> region = std::async(std::launch::async, MakePresentAhead, data, length, dropped);
    ahead_.push_back({length, data, std::move(dropped), std::move(region)});
  } catch (const std::system_error&) {
    // No thread to spare: the region is made when it is asked for.
    munmap(data, length);
  } catch (const std::bad_alloc&) {
    // No room now: the region is asked for again when it is needed.
    if (data) munmap(data, length);
  }
}

void TovLargeMemory::DropAhead() noexcept {
  for (TAhead& ahead : ahead_) ahead.Dropped->store(true, std::memory_order_relaxed);
  for (TAhead& ahead : ahead_) {
    try {
      Free(ahead.Region.get(), ahead.Length);
    } catch (const std::bad_alloc&) {
      // A region that could not be made was never needed.
    }
  }
  ahead_.clear();
}
