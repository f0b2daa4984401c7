#include "standin/symfoware/files/sqliteheap.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/memory.h"

namespace symfoware {

namespace {

constexpr size_t kHeader = TSqliteHeap::kAlignment;

size_t& HeaderOf(void* block) { return *reinterpret_cast<size_t*>(static_cast<std::byte*>(block) - kHeader); }

// SQLite's methods carry no application pointer but at init: the heap is
// the one handed over.
TSqliteHeap* gHeap = nullptr;

void* SqliteMalloc(int size) { return gHeap->Allocate(static_cast<size_t>(size)); }
void SqliteFree(void* block) { gHeap->Free(block); }
void* SqliteRealloc(void* block, int size) { return gHeap->Resize(block, static_cast<size_t>(size)); }
int SqliteSize(void* block) { return static_cast<int>(TSqliteHeap::Size(block)); }
int SqliteRoundup(int size) { return static_cast<int>(TSqliteHeap::Rounded(static_cast<size_t>(size))); }
int SqliteInit(void* appData) {
  gHeap = static_cast<TSqliteHeap*>(appData);
  return SQLITE_OK;
}

}  // namespace

size_t TSqliteHeap::Rounded(size_t size) {
  const size_t step = size > kLargestFine && size <= kLargestPooled ? kCoarseStep : kAlignment;
  return std::max(kAlignment, (size + step - 1) / step * step);
}

size_t TSqliteHeap::ClassOf(size_t rounded) {
  return rounded <= kLargestFine ? rounded / kAlignment
                                 : kLargestFine / kAlignment + (rounded - kLargestFine) / kCoarseStep;
}

size_t TSqliteHeap::Size(const void* block) { return HeaderOf(const_cast<void*>(block)); }

TSqliteHeap::~TSqliteHeap() {
  for (std::byte* region : regions_) platform::UnmapHugePages(reinterpret_cast<char*>(region), kRegionBytes);
}

std::byte* TSqliteHeap::NewRun(size_t bytes) {
  if (region_.next == nullptr || static_cast<size_t>(region_.end - region_.next) < bytes) {
    // SQLite is told of no memory by null: nothing may throw through it.
    try {
      regions_.reserve(regions_.size() + 1);
      regions_.push_back(reinterpret_cast<std::byte*>(platform::MapHugePages(kRegionBytes)));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    region_.next = regions_.back();
    region_.end = region_.next + kRegionBytes;
  }
  std::byte* run = region_.next;
  region_.next += bytes;
  return run;
}

void* TSqliteHeap::Carve(size_t rounded) {
  const size_t need = kHeader + rounded;
  Run& run = open_[ClassOf(rounded)];
  if (run.next == nullptr || static_cast<size_t>(run.end - run.next) < need) {
    const size_t first = std::min(kRunBytes, std::max(kFirstRunBytes, kFirstRunBlocks * need));
    const size_t bytes = run.bytes == 0 ? first : std::min(kRunBytes, 2 * run.bytes);
    std::byte* fresh = NewRun(bytes);
    if (fresh == nullptr) return nullptr;
    run.next = fresh;
    run.end = fresh + bytes;
    run.bytes = bytes;
  }
  std::byte* block = run.next + kHeader;
  run.next += need;
  return block;
}

void* TSqliteHeap::Allocate(size_t size) {
  const size_t rounded = Rounded(size);
  void* block = nullptr;
  if (rounded > kLargestPooled) {
    auto* raw = static_cast<std::byte*>(std::malloc(kHeader + rounded));
    if (raw == nullptr) return nullptr;
    block = raw + kHeader;
  } else {
    const std::lock_guard hold(lock_);
    FreeBlock*& head = free_[ClassOf(rounded)];
    if (head != nullptr) {
      block = head;
      head = head->next;
    } else {
      block = Carve(rounded);
      if (block == nullptr) return nullptr;
    }
  }
  HeaderOf(block) = rounded;
  return block;
}

void TSqliteHeap::Free(void* block) {
  if (block == nullptr) return;
  const size_t rounded = HeaderOf(block);
  if (rounded > kLargestPooled) {
    std::free(static_cast<std::byte*>(block) - kHeader);
    return;
  }
  const std::lock_guard hold(lock_);
  FreeBlock*& head = free_[ClassOf(rounded)];
  head = new (block) FreeBlock{head};
}

void* TSqliteHeap::Resize(void* block, size_t size) {
  if (block == nullptr) return Allocate(size);
  const size_t old = Size(block);
  if (Rounded(size) == old) return block;
  void* moved = Allocate(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(old, Rounded(size)));
  Free(block);
  return moved;
}

void UseSqliteHeap(TSqliteHeap& heap) {
  // SQLite keeps a copy of the methods; the heap needs no shutdown.
  sqlite3_mem_methods methods{SqliteMalloc, SqliteFree, SqliteRealloc, SqliteSize,
                              SqliteRoundup, SqliteInit, nullptr,       &heap};
  sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
  // The program reads no memory figures: SQLite need not lock and size
  // every block for them (the heap locks for itself).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  // Each page cache takes its pages one by one from the heap's runs: by
  // default each new cache (every file of every connection) first takes a
  // block of many pages, larger than the heap pools, from the program's
  // heap, whose every new page of memory costs a fault.
  sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

}  // namespace symfoware
