// The heap's pages: given back to the system after a long run, and made
// present in one call as the heap grows during one.
#pragma once

#include <cstddef>

namespace platform {

// The system's huge page.
inline constexpr size_t kHugePage = size_t{2} << 20;

// After a long run its working state is freed, but the allocator keeps the
// pages it grew by for later use, so the program's resident size would
// stay at the run's peak.
void ReturnFreeMemory();

// Makes present the pages the heap has grown by since the last call (none
// at the first). A page first touched costs a fault, on a virtual machine
// tens of microseconds, where one call for many pages costs about one: a
// loop that keeps a little of each step (a result per statement) calls it
// once a step. Without the system's support nothing happens.
void PrefaultHeapGrowth();

// `length` bytes (whole huge pages) aligned to a huge page, which the
// system may back with huge pages: memory first touched there costs a
// fault a huge page instead of one a page. Throws std::bad_alloc when no
// memory is left; UnmapHugePages gives it back.
char* MapHugePages(size_t length);
void UnmapHugePages(char* data, size_t length);

}  // namespace platform
