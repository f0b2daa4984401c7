// What the socket layer and the transport session keep of the running
// call and of its connection, and how they find them with the
// connection's settings record: clt_com_cur locates the parts of the
// running call.
#pragma once

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "zk_records.h"

// The static context of all embedded SQL of the process.
extern clt_global_data clt_global;

// The context of the running call; null when none runs.
extern std::atomic<clt_global_data*> clt_cur_global;

inline clt_global_data* clt_cur() { return clt_cur_global.load(); }
inline clt_main* clt_cur_main() {
  clt_global_data* ctx = clt_cur();
  return ctx ? ctx->main : nullptr;
}

// The settings record of the running call's connection; null when no call
// runs or the context has no control block.
inline clt_env* clt_current_env(void) {
  clt_main* main = clt_cur_main();
  return main != nullptr ? clt_main_env(main) : nullptr;
}

// The lock under which another thread (a refused call, p_rdb_abort) looks
// at the running call's context; the running call publishes and withdraws
// its control block, its request code and its marks under it.
std::mutex& clt_context_lock();

// A request code is four characters, blanks while no call runs.
inline constexpr size_t CLT_REQCODE_SIZE = 4;
inline constexpr char CLT_REQCODE_IDLE[] = "    ";
// Whether the area's request code is `code`.
inline bool clt_reqcode_is(const rdb_sql_area* area, const char* code) {
  return memcmp(area->reqcode, code, CLT_REQCODE_SIZE) == 0;
}

// The request code and the cancellable flag cross threads too: the
// running call writes them as the call starts and ends, p_rdb_abort
// reads them.
inline void clt_reqcode_put(clt_global_data* ctx, const char* code) {
  static_assert(sizeof ctx->reqcode == CLT_REQCODE_SIZE);
  // Spelt out: a loop of atomic stores is not unrolled, and every request
  // writes the code twice.
  __atomic_store_n(&ctx->reqcode[0], code[0], __ATOMIC_RELAXED);
  __atomic_store_n(&ctx->reqcode[1], code[1], __ATOMIC_RELAXED);
  __atomic_store_n(&ctx->reqcode[2], code[2], __ATOMIC_RELAXED);
  __atomic_store_n(&ctx->reqcode[3], code[3], __ATOMIC_RELAXED);
}
inline void clt_reqcode_get(const clt_global_data* ctx, char* code) {
  for (size_t i = 0; i < sizeof ctx->reqcode; ++i) code[i] = __atomic_load_n(&ctx->reqcode[i], __ATOMIC_RELAXED);
}
// The running call's marks: another thread's refused call reads whether
// a call runs and marks it refused, with the number of the call it saw.
// A call takes only a mark of its own number, so a refusal that looked
// at one call and marks after it ended never passes into the next one;
// the running call starts and ends without the context lock. Refusals
// mark under the context lock, one at a time; the running call reads the
// marks without it. A reading that falls between two refusals' stores
// still answers as a reading before or after one of them: every refusal
// stores the flag set, and the number of this call only when it saw this
// call running.
inline void clt_call_begin(clt_global_data* ctx) {
  uint32_t number = ctx->runtime.call_number + 1;
  if (number == 0) number = 1;
  __atomic_store_n(&ctx->runtime.call_number, number, __ATOMIC_RELEASE);
  __atomic_store_n(&ctx->refused_call, 0, __ATOMIC_RELEASE);
  __atomic_store_n(&ctx->call_running, 1, __ATOMIC_RELEASE);
}
inline void clt_call_end(clt_global_data* ctx) {
  __atomic_store_n(&ctx->call_running, 0, __ATOMIC_RELEASE);
  __atomic_store_n(&ctx->refused_call, 0, __ATOMIC_RELEASE);
}
// Under the context lock.
inline void clt_call_mark_refused(clt_global_data* ctx) {
  // The number before the running flag: a flag of a later call never
  // lends its call the number of an earlier one.
  const uint32_t number = __atomic_load_n(&ctx->runtime.call_number, __ATOMIC_ACQUIRE);
  if (__atomic_load_n(&ctx->call_running, __ATOMIC_ACQUIRE) == 0) return;
  __atomic_store_n(&ctx->runtime.refused_number, number, __ATOMIC_RELEASE);
  __atomic_store_n(&ctx->refused_call, 1, __ATOMIC_RELEASE);
}
inline bool clt_call_refused(const clt_global_data* ctx) {
  return __atomic_load_n(&ctx->refused_call, __ATOMIC_ACQUIRE) != 0 &&
         __atomic_load_n(&ctx->runtime.refused_number, __ATOMIC_ACQUIRE) ==
             __atomic_load_n(&ctx->runtime.call_number, __ATOMIC_ACQUIRE);
}
// The running call's stores of the cancel flags need no full fence: the
// abort export reads a flag before it stores, never after, so no load of
// either thread waits on the order of the other's stores (and a fence
// costs every request more than its conversion of a row).
inline void clt_cancellable_put(clt_main* main, uint16_t value) {
  __atomic_store_n(&main->cancellable, value, __ATOMIC_RELEASE);
}

// Makes ctx the running context; false when another call runs. Two
// threads never both get in.
bool clt_take_context(clt_global_data* ctx);
void clt_release_context();
// Makes what the running call has stored of its marks seen by this thread,
// which looks at them from outside the call.
void clt_context_seen();

// The parts of the running call; main, conn and env are null before the
// connection has a control block, call when no call runs.
struct clt_com_ctx {
  clt_com_call* call;
  clt_main* main;
  clt_com_conn* conn;
  clt_env* env;
};

using clt_com_locator = clt_com_ctx (*)(void);

clt_com_ctx clt_com_cur(void);
// Installs the locator of the running call's parts; returns the previous one.
clt_com_locator clt_com_set_locator(clt_com_locator locator);

// The cancel flag crosses threads: the abort export sets it while a
// request of the connection waits.
inline uint16_t clt_com_cancel_get(const clt_main* main) {
  return __atomic_load_n(&main->cancel_requested, __ATOMIC_SEQ_CST);
}
inline void clt_com_cancel_set(clt_main* main, uint16_t value) {
  __atomic_store_n(&main->cancel_requested, value, __ATOMIC_RELEASE);
}
