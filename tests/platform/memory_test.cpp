#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(line.find_first_not_of(" \t", 6)));
  return -1;
}

// Small blocks freed under one still in use: the allocator keeps their
// pages until they are given back.
TEST(ReturnFreeMemory, GivesBackThePagesOfFreedSmallBlocks) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#endif
  constexpr size_t kBlock = 96;
  constexpr size_t kBlocks = 400000;  // about 40 MB
  constexpr long kGivenBackKb = 20 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
  for (auto& block : blocks) {
    block.reset(new char[kBlock]);
    block[0] = 1;  // touched, so resident
  }
  auto pinned = std::make_unique<char[]>(kBlock);
  blocks.clear();
  const long before = ResidentKilobytes();
  platform::ReturnFreeMemory();
  EXPECT_GT(before - ResidentKilobytes(), kGivenBackKb);
}

// Blocks kept while the heap grows under them, as a script's results are:
// after the call the pages the heap grew by are there, also those no one
// has written yet (the inside of each block).
TEST(PrefaultHeapGrowth, MakesThePagesTheHeapGrewByPresent) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator has no heap end to follow";
#endif
  constexpr size_t kBlock = 64 << 10;       // below the allocator's own mappings
  constexpr uintptr_t kGrowth = 4 << 20;    // past any free room left by other tests
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  platform::PrefaultHeapGrowth();
  const auto start = reinterpret_cast<uintptr_t>(sbrk(0));
  std::vector<std::unique_ptr<char[]>> blocks;
  while (reinterpret_cast<uintptr_t>(sbrk(0)) < start + kGrowth) blocks.emplace_back(new char[kBlock]);
  platform::PrefaultHeapGrowth();
  size_t grown = 0;
  size_t absent = 0;
  for (const auto& block : blocks) {
    const auto at = reinterpret_cast<uintptr_t>(block.get());
    if (at < start) continue;
    const uintptr_t first = (at + page - 1) / page * page;
    const size_t pages = (at + kBlock - first) / page;
    std::vector<unsigned char> present(pages);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(first), pages * page, present.data()), 0);
    grown += pages;
    for (unsigned char p : present) absent += (p & 1) == 0;
  }
  ASSERT_GT(grown, 0u);
  EXPECT_EQ(absent, 0u) << "of " << grown << " pages";
}

}  // namespace
