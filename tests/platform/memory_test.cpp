#include "platform/memory.h"

#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace
