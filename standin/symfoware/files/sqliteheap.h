// The set-up program's memory for SQLite. SQLite keeps each schema's
// parsed tables as many small blocks and walks all of a schema's tables
// after each CREATE in it; among the program's own blocks they lie far
// apart, and that walk then costs a cache miss a table. Here SQLite's
// small blocks are cut from runs of their own, one kind of run for each
// size: the tables lie side by side, with no other block between.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace symfoware {

class TSqliteHeap {
 public:
  // SQLite's blocks are aligned to 8 bytes; a block's size is kept in the
  // 8 bytes before it.
  static constexpr size_t kAlignment = 8;
  // Larger blocks (pages among them) come from the program's heap.
  static constexpr size_t kLargestPooled = 1024;
  // Each size's run: tens of kilobytes hold hundreds of tables.
  static constexpr size_t kRunBytes = size_t{64} << 10;

  TSqliteHeap() = default;
  TSqliteHeap(const TSqliteHeap&) = delete;
  TSqliteHeap& operator=(const TSqliteHeap&) = delete;

  void* Allocate(size_t size);
  void Free(void* block);
  // As realloc: null when it fails, the block then kept as it was.
  void* Resize(void* block, size_t size);
  static size_t Size(const void* block);
  static size_t Rounded(size_t size);

 private:
  static constexpr size_t kClasses = kLargestPooled / kAlignment + 1;
  struct FreeBlock {
    FreeBlock* next;
  };
  // A new block of the size from its open run; null when no memory is left.
  void* Carve(size_t rounded);

  struct Run {
    std::byte* next = nullptr;
    std::byte* end = nullptr;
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
  std::vector<std::unique_ptr<std::byte[]>> runs_;
};

// Hands SQLite `heap` for all its memory, and keeps no memory figures.
// Once SQLite is in use it keeps the heap it has, which serves as well.
void UseSqliteHeap(TSqliteHeap& heap);

}  // namespace symfoware
