#include "ui/core/ovlargememory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// The share of the region's pages that are in memory, as the kernel says.
double PresentShare(const char* data, size_t length) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> present((length + page - 1) / page);
  if (mincore(const_cast<char*>(data), length, present.data()) != 0) return -1;
  size_t count = 0;
  for (unsigned char p : present) count += p & 1U;
  return static_cast<double>(count) / static_cast<double>(present.size());
}

TEST(LargeMemoryTest, ARegionMadeAheadIsHandedOutPresentAndADroppedOneNever) {
  // Lengths past a huge page are rounded up to whole ones; a region made
  // ahead comes back whole, every page present and zero, aligned to a huge
  // page. One dropped is not handed out: the next of its length is mapped
  // afresh, none of it present yet. Several steps of the making long, so
  // a drop may land while it is made.
  const struct {
    size_t asked;
    size_t rounded;
  } lengths[] = {{kHugePage + 1, 2 * kHugePage}, {9 * kHugePage, 9 * kHugePage}, {21 * kHugePage - 7, 21 * kHugePage}};
  for (const auto& c : lengths) {
    SCOPED_TRACE(c.asked);
    TovLargeMemory memory;
    memory.MakeAhead(c.asked);
    size_t length = c.asked;
    char* data = memory.Allocate(length);
    ASSERT_EQ(length, c.rounded);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % kHugePage, 0U);
    EXPECT_EQ(PresentShare(data, length), 1.0);
    for (size_t at = 0; at < length; at += kHugePage / 2) ASSERT_EQ(data[at], 0);
    data[length - 1] = 'x';
    TovLargeMemory::Free(data, length);

    memory.MakeAhead(c.asked);
    memory.DropAhead();
    length = c.asked;
    data = memory.Allocate(length);
    EXPECT_EQ(PresentShare(data, length), 0.0);
    TovLargeMemory::Free(data, length);
  }
}

TEST(LargeMemoryTest, AShrunkRegionKeepsItsUsedBytesAndGivesBackTheWholeHugePagesPast) {
  // A region of three huge pages keeps the huge pages its used bytes
  // reach, never fewer than one, and the rest is no longer mapped; a heap
  // length stays as it is.
  constexpr size_t kRegion = 3 * kHugePage;
  const struct {
    size_t length;
    size_t used;
    size_t kept;
  } cases[] = {{kRegion, 1, kHugePage},
               {kRegion, kHugePage, kHugePage},
               {kRegion, kHugePage + 1, 2 * kHugePage},
               {kRegion, kRegion, kRegion},
               {kHugePage / 2, 1, kHugePage / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.used);
    TovLargeMemory memory;
    size_t length = c.length;
    char* data = memory.Allocate(length);
    ASSERT_EQ(length, c.length);
    data[c.used - 1] = 'z';
    const size_t kept = TovLargeMemory::Shrink(data, length, c.used);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(data[c.used - 1], 'z');
    if (kept < length) {
      EXPECT_EQ(PresentShare(data + kept, length - kept), -1) << "still mapped";
    }
    TovLargeMemory::Free(data, kept);
  }
}

}  // namespace
