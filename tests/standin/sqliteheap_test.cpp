// The set-up program's heap for SQLite: small blocks and pages side by
// side in runs of their own, each keeping its size; larger ones from the
// program's heap;
// a resized block keeps its bytes; threads sharing it never share a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "standin/symfoware/files/sqliteheap.h"

namespace {

using symfoware::TSqliteHeap;

constexpr size_t kSmallBlock = 120;  // about SQLite's table
constexpr size_t kPageBlock = 4096 + 296;  // a page with what SQLite keeps beside it
constexpr size_t kLargeBlock = TSqliteHeap::kLargestPooled + 1;

std::vector<unsigned char> CountingBytes(size_t size) {
  std::vector<unsigned char> bytes(size);
  std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(1));
  return bytes;
}

TEST(SqliteHeap, BlocksOfASizeLieSideBySideWhateverComesBetweenAndAFreedOneIsTakenAgain) {
  for (const size_t size : {kSmallBlock, kPageBlock}) {
    SCOPED_TRACE(size);
    TSqliteHeap heap;
    std::vector<std::byte*> blocks;
    std::vector<void*> between;
    for (int i = 0; i < 3; ++i) {
      blocks.push_back(static_cast<std::byte*>(heap.Allocate(size)));
      between.push_back(heap.Allocate(size / 2));
    }
    for (size_t i = 1; i < blocks.size(); ++i)
      EXPECT_EQ(blocks[i] - blocks[i - 1],
                static_cast<std::ptrdiff_t>(TSqliteHeap::kAlignment + TSqliteHeap::Rounded(size)));
    for (std::byte* block : blocks) EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % TSqliteHeap::kAlignment, 0u);
    heap.Free(blocks[1]);
    EXPECT_EQ(heap.Allocate(size - 1), blocks[1]);
    for (std::byte* block : blocks) heap.Free(block);
    for (void* block : between) heap.Free(block);
  }
}

TEST(SqliteHeap, ASizeAskedForOnceTakesAShortRunAndOneAskedForOftenLongOnes) {
  TSqliteHeap heap;
  // One block of each fine size: each size's run is a short one, so all
  // of them lie within little more than a first run a size.
  std::vector<std::byte*> once;
  for (size_t size = TSqliteHeap::kAlignment; size <= TSqliteHeap::kLargestFine; size += TSqliteHeap::kAlignment)
    once.push_back(static_cast<std::byte*>(heap.Allocate(size)));
  const auto [low, high] = std::minmax_element(once.begin(), once.end());
  const size_t largestFirstRun = TSqliteHeap::kFirstRunBlocks * (TSqliteHeap::kAlignment + TSqliteHeap::kLargestFine);
  EXPECT_LE(static_cast<size_t>(*high - *low), once.size() * std::max(TSqliteHeap::kFirstRunBytes, largestFirstRun));
  // Many blocks of one size, another size asked for between each: the
  // size's blocks still lie side by side in long runs, apart only where a
  // run ends.
  constexpr int kTables = 10000;
  const size_t step = TSqliteHeap::kAlignment + TSqliteHeap::Rounded(kSmallBlock);
  std::byte* previous = nullptr;
  int apart = 0;
  for (int i = 0; i < kTables; ++i) {
    auto* block = static_cast<std::byte*>(heap.Allocate(kSmallBlock));
    heap.Allocate(kSmallBlock / 2);
    if (previous != nullptr && block - previous != static_cast<std::ptrdiff_t>(step)) ++apart;
    previous = block;
  }
  EXPECT_LE(static_cast<size_t>(apart), kTables * step / TSqliteHeap::kRunBytes + TSqliteHeap::kRunBytes / TSqliteHeap::kFirstRunBytes);
}

TEST(SqliteHeap, SizesAreRoundedToTheAlignment) {
  struct Case {
    size_t asked;
    size_t kept;
  };
  constexpr size_t kStep = TSqliteHeap::kAlignment;
  constexpr size_t kFine = TSqliteHeap::kLargestFine;
  constexpr size_t kCoarse = TSqliteHeap::kCoarseStep;
  constexpr size_t kPooled = TSqliteHeap::kLargestPooled;
  const Case cases[] = {{0, kStep},          {1, kStep},          {kStep, kStep},          {kStep + 1, 2 * kStep},
                        {kSmallBlock, kSmallBlock}, {kFine, kFine}, {kFine + 1, kFine + kCoarse},
                        {kFine + kCoarse, kFine + kCoarse}, {kPageBlock, 9 * kCoarse},
                        {kPooled, kPooled}, {kLargeBlock, kPooled + kStep}};
  TSqliteHeap heap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(TSqliteHeap::Rounded(c.asked), c.kept);
    void* block = heap.Allocate(c.asked);
    EXPECT_EQ(TSqliteHeap::Size(block), c.kept);
    heap.Free(block);
  }
}

TEST(SqliteHeap, AResizedBlockKeepsItsBytes) {
  struct Case {
    const char* what;
    size_t from;
    size_t to;
  };
  const Case cases[] = {{"within its size", 13, 16},   {"small to small", 16, kSmallBlock},
                        {"small to large", kSmallBlock, kLargeBlock}, {"large to larger", kLargeBlock, 4 * kLargeBlock},
                        {"large to small", kLargeBlock, kSmallBlock}, {"small to smaller", kSmallBlock, 5},
                        {"small to page", kSmallBlock, kPageBlock},   {"page to large", kPageBlock, kLargeBlock}};
  TSqliteHeap heap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned char> bytes = CountingBytes(c.from);
    void* block = heap.Allocate(c.from);
    std::memcpy(block, bytes.data(), bytes.size());
    void* resized = heap.Resize(block, c.to);
    ASSERT_NE(resized, nullptr);
    if (TSqliteHeap::Rounded(c.from) == TSqliteHeap::Rounded(c.to)) {
      EXPECT_EQ(resized, block);
    }
    EXPECT_EQ(TSqliteHeap::Size(resized), TSqliteHeap::Rounded(c.to));
    const size_t kept = std::min(c.from, c.to);
    EXPECT_EQ(std::memcmp(resized, bytes.data(), kept), 0);
    heap.Free(resized);
  }
  void* fresh = heap.Resize(nullptr, kSmallBlock);
  EXPECT_EQ(TSqliteHeap::Size(fresh), kSmallBlock);
  heap.Free(fresh);
}

TEST(SqliteHeap, ThreadsTakingAndGivingBackBlocksAtOnceNeverHoldTheSameOne) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  constexpr size_t kHeld = 16;
  TSqliteHeap heap;
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&heap, &faults, t] {
      const auto mark = static_cast<unsigned char>(t + 1);
      std::vector<std::pair<void*, size_t>> held;
      for (int round = 0; round < kRounds; ++round) {
        // Sizes of several classes, so that blocks go back and forth between the lists.
        const size_t size = TSqliteHeap::kAlignment * (1 + static_cast<size_t>(round % 7));
        void* block = heap.Allocate(size);
        std::memset(block, mark, size);
        held.emplace_back(block, size);
        if (held.size() < kHeld) continue;
        for (const auto& [kept, bytes] : held) {
          const auto* at = static_cast<const unsigned char*>(kept);
          if (std::any_of(at, at + bytes, [mark](unsigned char b) { return b != mark; })) ++faults[t];
          heap.Free(kept);
        }
        held.clear();
      }
      for (const auto& [kept, bytes] : held) heap.Free(kept);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(kThreads, 0));
}

}  // namespace
