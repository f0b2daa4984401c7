// The CPU time this process has spent, as a chrono clock. A test bounding
// how much work a step does measures it here: a loaded machine stretches
// the wall time of a step but not the CPU it spends.
#pragma once

#include <time.h>

#include <chrono>

struct TProcessCpuClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<TProcessCpuClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept {
    timespec spent{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return time_point(std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec));
  }
};
