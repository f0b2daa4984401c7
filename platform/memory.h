// The heap's pages: given back to the system after a long run, and made
// present in one call as the heap grows during one.
#pragma once

namespace platform {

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

}  // namespace platform
