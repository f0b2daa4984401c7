#include "ui/core/ovlargememory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

// Mapped present, made by the kernel a step at a time, or where it cannot,
// each page written once so that its fault is taken here; none once
// `dropped` is set, the pages made so far unmapped.
char* MapPresent(size_t length, const std::shared_ptr<std::atomic<bool>>& dropped) {
  char* data = MapHugePages(length);
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t at = 0; at < length; at += kPresentStep) {
    if (dropped->load(std::memory_order_relaxed)) {
      munmap(data, length);
      return nullptr;
    }
    const size_t step = std::min(kPresentStep, length - at);
    if (madvise(data + at, step, MADV_POPULATE_WRITE) != 0) {
      volatile char* touched = data + at;
      for (size_t in = 0; in < step; in += page) touched[in] = 0;
    }
  }
  return data;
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
  std::future<char*> region = std::move(made->Region);
  ahead_.erase(made);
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
  try {
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    std::future<char*> region = std::async(std::launch::async, MapPresent, length, dropped);
    ahead_.push_back({length, std::move(dropped), std::move(region)});
  } catch (const std::system_error&) {
    // No thread to spare: the region is made when it is asked for.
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
