// A clock for the tests of what a time stamp or a wait writes: it always
// reads the same time, and its sleeps return at once and are kept.
#pragma once

#include <stdint.h>

#include <vector>

#include "cltclock.h"

namespace zk {

template <int64_t Seconds, uint16_t Millis>
struct fixed_clock {
  static constexpr int64_t seconds = Seconds;
  static constexpr uint16_t millis = Millis;
  static inline std::vector<uint32_t> sleeps;

  static void now(clt_clock_reading* out) {
    out->seconds = Seconds;
    out->milliseconds = Millis;
  }
  static void sleep(uint32_t ms) { sleeps.push_back(ms); }

  // Installs the clock with no sleeps kept yet.
  static void install() {
    static const clt_clock_ops ops{now, sleep};
    sleeps.clear();
    clt_clock_install(&ops);
  }
};

}  // namespace zk
