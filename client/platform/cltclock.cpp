/*
 * Forwards every wall-clock reading, sleep and counter reading to function pointers that start on
 * the POSIX clocks and can be replaced at run time; installing null puts the system versions back.
 */
#include "cltclock.h"

#include <errno.h>
#include <time.h>

namespace {

constexpr long kNanosPerMilli = 1000000L;

void system_now(clt_clock_reading* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  out->seconds = static_cast<int64_t>(ts.tv_sec);
  // Nanoseconds are truncated to whole milliseconds, so 999,999,999 ns gives 999 and the value
  // always fits below 1000.
  out->milliseconds = static_cast<uint16_t>(ts.tv_nsec / kNanosPerMilli);
}

void system_sleep_ms(uint32_t milliseconds) {
  timespec want{};
  want.tv_sec = static_cast<time_t>(milliseconds / CLT_MILLIS_PER_SECOND);
  // The wait is split into seconds and nanoseconds: 2500 ms gives 2 s and 500 × 1,000,000 ns.
  want.tv_nsec = static_cast<long>(milliseconds % CLT_MILLIS_PER_SECOND) * kNanosPerMilli;
  // A signal must not cut the wait short: sleep for what is left.
  while (nanosleep(&want, &want) != 0 && errno == EINTR) {
  }
}

constexpr int64_t kNanosPerSecond = 1000000000LL;

void system_counter(clt_counter_reading* out) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The monotonic clock is counted in nanoseconds, so the frequency is 10^9 ticks per second and
  // differences between readings are unaffected by changes to the wall clock.
  out->ticks = static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
  out->frequency = kNanosPerSecond;
}

const clt_clock_ops system_ops{system_now, system_sleep_ms};
// Both pointers are read on each call, so an install takes effect for every caller from then on.
const clt_clock_ops* current_ops = &system_ops;
void (*current_counter)(clt_counter_reading*) = system_counter;

}  // namespace

void clt_clock_now(clt_clock_reading* out) { current_ops->now(out); }

void clt_clock_sleep_ms(uint32_t milliseconds) { current_ops->sleep_ms(milliseconds); }

void clt_clock_install(const clt_clock_ops* ops) { current_ops = ops ? ops : &system_ops; }

void clt_clock_counter(clt_counter_reading* out) { current_counter(out); }

void clt_counter_install(void (*counter)(clt_counter_reading* out)) {
  current_counter = counter ? counter : system_counter;
}
