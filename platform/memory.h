// The heap's free pages given back to the system. After a long run its
// working state is freed, but the allocator keeps the pages it grew by for
// later use, so the program's resident size would stay at the run's peak.
#pragma once

namespace platform {

void ReturnFreeMemory();

}  // namespace platform
