#include "CLTCOMCTX.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr char kGlobalEyecatcher[] = "Marlo_Client_Global_Data";
constexpr char kGlobalTag[] = "CLTSTS ";
constexpr char kEndMarker[] = "END";

clt_global_data make_static_block() {
  clt_global_data g{};
  memcpy(g.eyecatcher, kGlobalEyecatcher, sizeof(kGlobalEyecatcher));
  memcpy(g.tag, kGlobalTag, sizeof(kGlobalTag));
  g.tact_state[0] = CLT_TACT_STATE_INITIAL[0];
  g.tact_state[1] = CLT_TACT_STATE_INITIAL[1];
  memcpy(g.reqcode, CLT_REQCODE_IDLE, sizeof(g.reqcode));
  memcpy(g.end_marker, kEndMarker, sizeof(kEndMarker));
  for (clt_audit_item& item : g.audit) item.length = CLT_AUDIT_NULL_LENGTH;
  g.audit_long.length = CLT_AUDIT_NULL_LENGTH;
  return g;
}

// The running call's own parts; the connection's parts once the call
// has a control block.
clt_com_ctx from_context() {
  clt_com_ctx c{};
  clt_global_data* ctx = clt_cur();
  if (ctx == nullptr) return c;
  c.call = &ctx->runtime.com;
  if (ctx->main != nullptr) {
    c.main = ctx->main;
    c.conn = clt_main_com(ctx->main);
    c.env = clt_main_env(ctx->main);
  }
  return c;
}

clt_com_locator g_locator = from_context;

}  // namespace

clt_global_data clt_global = make_static_block();
std::atomic<clt_global_data*> clt_cur_global{nullptr};

std::mutex& clt_context_lock() {
  static std::mutex lock;
  return lock;
}

namespace {

// While every call of the process comes from one thread, that thread owns
// the context and takes it with plain stores: a locked compare-and-swap
// is the dearest step of a FETCH served from a kept block. Other threads,
// and the owner once its way has ended, take the shared way: a lock word
// of their own, never the context pointer the owner stores. The first
// shared take after the owner's starts ends the owner's way for good; a
// barrier across the process makes the owner's mark seen first, so that
// call and the owner's never both get in (at worst, two that meet are
// both refused).
enum class owner_way : int { unset, open, ending, ended };
std::atomic<owner_way> g_way{owner_way::unset};
std::atomic<pthread_t> g_owner{};
// The owner's mark while it takes the context or holds it.
std::atomic<uint32_t> g_owner_busy{0};
// Held by a call that took the context the shared way.
std::atomic<uint32_t> g_shared{0};

bool process_barrier(int command) { return syscall(SYS_membarrier, command, 0, 0) == 0; }

bool is_owner() { return pthread_equal(g_owner.load(std::memory_order_relaxed), pthread_self()) != 0; }

// The owner's take: its mark first, then whether its way is still open;
// a thread that ends the way looks at the mark only after its barrier.
bool owner_takes(clt_global_data* ctx) {
  if (g_way.load(std::memory_order_relaxed) != owner_way::open || !is_owner() ||
      g_owner_busy.load(std::memory_order_relaxed) != 0 || clt_cur_global.load(std::memory_order_relaxed) != nullptr) {
    return false;
  }
  g_owner_busy.store(1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (g_way.load(std::memory_order_relaxed) == owner_way::open) {
    clt_cur_global.store(ctx, std::memory_order_relaxed);
    return true;
  }
  g_owner_busy.store(0, std::memory_order_release);
  return false;
}

// False when no barrier could be made (the process registered for it
// before its way opened): the owner's mark may be unseen.
bool end_owner_way() {
  owner_way open = owner_way::open;
  g_way.compare_exchange_strong(open, owner_way::ending);
  if (!process_barrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
  g_way.store(owner_way::ended, std::memory_order_release);
  return true;
}

// Under the shared lock: whether the owner's way leaves the context free.
bool owner_way_settled() {
  const owner_way way = g_way.load(std::memory_order_acquire);
  if (way == owner_way::unset) {
    // The first call: its thread owns the context when the process can
    // make the barrier that ends the owner's way.
    if (process_barrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED)) {
      g_owner.store(pthread_self(), std::memory_order_relaxed);
      g_way.store(owner_way::open, std::memory_order_release);
    } else {
      g_way.store(owner_way::ended, std::memory_order_relaxed);
    }
    return true;
  }
  if (way != owner_way::ended && !end_owner_way()) return false;
  return g_owner_busy.load(std::memory_order_acquire) == 0;
}

bool shared_takes(clt_global_data* ctx) {
  uint32_t free = 0;
  if (!g_shared.compare_exchange_strong(free, 1, std::memory_order_acq_rel)) return false;
  if (owner_way_settled() && clt_cur_global.load(std::memory_order_relaxed) == nullptr) {
    clt_cur_global.store(ctx, std::memory_order_relaxed);
    return true;
  }
  g_shared.store(0, std::memory_order_release);
  return false;
}

}  // namespace

bool clt_take_context(clt_global_data* ctx) {
  if (!owner_takes(ctx) && !shared_takes(ctx)) return false;
  ++ctx->runtime.takes;
  return true;
}

// Release: whoever takes the context next sees all the call left in it;
// nothing after the stores in this thread needs the stronger order.
void clt_release_context() {
  clt_cur_global.store(nullptr, std::memory_order_release);
  if (is_owner() && g_owner_busy.load(std::memory_order_relaxed) != 0) {
    g_owner_busy.store(0, std::memory_order_release);
  } else {
    g_shared.store(0, std::memory_order_release);
  }
}

void clt_context_seen() {
  if (g_way.load(std::memory_order_acquire) == owner_way::ended || is_owner()) return;
  end_owner_way();
}

clt_com_ctx clt_com_cur(void) { return g_locator(); }

clt_com_locator clt_com_set_locator(clt_com_locator locator) {
  clt_com_locator old = g_locator;
  g_locator = locator != nullptr ? locator : from_context;
  return old;
}
