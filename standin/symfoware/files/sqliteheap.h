// The set-up program's memory for SQLite. SQLite keeps each schema's
// parsed tables as many small blocks and walks all of a schema's tables
// after each CREATE in it; among the program's own blocks they lie far
// apart, and that walk then costs a cache miss a table. Here SQLite's
// small blocks are cut from runs of their own, one kind of run for each
// size: the tables lie side by side, with no other block between. Pages
// come from runs too: a script's transaction keeps every page it wrote
// until its commit, and the program's heap would search its free lists,
// grown by the program's own blocks, for each new one. The runs are cut
// from regions in huge pages: each page of memory first touched costs a
// fault (on a virtual machine tens of microseconds), and all of a
// script's pages are new.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace symfoware {

class TSqliteHeap {
 public:
  // SQLite's blocks are aligned to 8 bytes; a block's size is kept in the
  // 8 bytes before it.
  static constexpr size_t kAlignment = 8;
  // Blocks up to this size are kept in steps of the alignment.
  static constexpr size_t kLargestFine = 1024;
  // Larger ones, pages among them, in steps of this size up to the
  // largest pooled; still larger ones come from the program's heap.
  static constexpr size_t kCoarseStep = 512;
  static constexpr size_t kLargestPooled = size_t{16} << 10;
  // A size's first run is short: SQLite asks for many sizes a few times
  // each, and every huge page touched is zeroed whole. Each next run of
  // the size is twice as long, up to tens of kilobytes that hold hundreds
  // of tables.
  static constexpr size_t kFirstRunBytes = size_t{4} << 10;
  static constexpr size_t kFirstRunBlocks = 4;
  static constexpr size_t kRunBytes = size_t{64} << 10;
  // The regions the runs are cut from.
  static constexpr size_t kRegionBytes = size_t{32} << 20;

  TSqliteHeap() = default;
  ~TSqliteHeap();
  TSqliteHeap(const TSqliteHeap&) = delete;
  TSqliteHeap& operator=(const TSqliteHeap&) = delete;

  void* Allocate(size_t size);
  void Free(void* block);
  // As realloc: null when it fails, the block then kept as it was.
  void* Resize(void* block, size_t size);
  static size_t Size(const void* block);
  static size_t Rounded(size_t size);

 private:
  static constexpr size_t kClasses =
      kLargestFine / kAlignment + 1 + (kLargestPooled - kLargestFine) / kCoarseStep;
  // The list and run of a pooled size.
  static size_t ClassOf(size_t rounded);
  struct FreeBlock {
    FreeBlock* next;
  };
  // A new block of the size from its open run; null when no memory is left.
  void* Carve(size_t rounded);
  // A new run of `bytes` from the open region; null when no memory is left.
  std::byte* NewRun(size_t bytes);

  struct Run {
    std::byte* next = nullptr;
    std::byte* end = nullptr;
    size_t bytes = 0;  // of the last run cut for the size
  };

  // SQLite asks for a block at every turn, mostly from one thread: a lock
  // free of any call while nobody else holds it.
  class TSpinLock {
   public:
    void lock() {
      while (taken_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() { taken_.clear(std::memory_order_release); }

   private:
    std::atomic_flag taken_ = ATOMIC_FLAG_INIT;
  };
  TSpinLock lock_;
  std::array<FreeBlock*, kClasses> free_{};
  std::array<Run, kClasses> open_{};
  Run region_;
  std::vector<std::byte*> regions_;
};

// Hands SQLite `heap` for all its memory, and keeps no memory figures.
// Once SQLite is in use it keeps the heap it has, which serves as well.
void UseSqliteHeap(TSqliteHeap& heap);

}  // namespace symfoware
