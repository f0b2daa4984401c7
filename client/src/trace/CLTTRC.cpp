/*
 * Writes trace and log records into a pair of files per slot, with each record kind mapped to a
 * slot by clt_trc_kind_file. clt_trc_write first filters by the trace-mode setting and hands the
 * SQL slots to the installed SQL writer. For the other slots it opens both files of the pair, lets
 * clt_trc_choose pick one from sizes and modification times, and appends to it. Socket records
 * hold an fcntl lock on a lock file in the trace directory around that write. clt_trc_append_piece
 * applies the same choice to pairs named by the caller, always emptying the other file at a
 * switch. The module-trace buffer lives from clt_trc_open_mdl until clt_trc_close_mdl.
 */
#include "CLTTRC.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CLTCNTL.h"
#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "zk_codes.h"
#include "zk_seam.h"

namespace {

constexpr const char* kClttrcModule = "CLTTRC";
constexpr char kCurrentDir[] = ".";

// PDTRCMODE values.
constexpr int32_t kModeNone = 2;

// Fixed file names of the slots; the SQL slots name their files per connection.
constexpr const char* kNames[CLT_TRC_SLOTS][2] = {
    {"pdrpc1.trc", "pdrpc2.trc"}, {"pdmdl1.trc", "pdmdl2.trc"}, {"pdsoc1.trc", "pdsoc2.trc"},
    {"pderr1.trc", "pderr2.trc"}, {"pdsql1.trc", "pdsql2.trc"}, {"pdess1.trc", "pdess2.trc"},
    {nullptr, nullptr},           {"pdrcnct1.trc", "pdrcnct2.trc"},
};

// The PDTRCMODE filter: the error log unless "NONE"; socket, SQL and
// reconnect records always; everything else only with "ALL".
bool passes(int32_t kind, int32_t mode) {
  switch (kind) {
    case CLT_TRC_KIND_ERRLOG: return mode != kModeNone;
    case CLT_TRC_KIND_SOC:
    case CLT_TRC_KIND_SQL:
    case CLT_TRC_KIND_SQLCTL:
    case CLT_TRC_KIND_RCNCT: return true;
    default: return mode == CLT_TRCMODE_ALL;
  }
}

// Slots that a size of 0 switches off; the others then grow without limit.
bool size_switches_off(int32_t slot) {
  return slot == CLT_TRC_SLOT_RPC || slot == CLT_TRC_SLOT_MDL || slot == CLT_TRC_SLOT_SOC ||
         slot == CLT_TRC_SLOT_ESS;
}

// Appends the record to the chosen file of the open pair; false on any failure.
bool write_into_pair(const int fds[2], const void* record, uint32_t length, int32_t limit) {
  clt_trc_file files[2];
  if (!clt_trc_status(fds[0], &files[0]) || !clt_trc_status(fds[1], &files[1])) return false;
  // With switch_empties false, a switch to the other file empties it only when that file is full
  // too.
  const clt_trc_choice choice = clt_trc_choose(files, limit, false);
  const int fd = fds[choice.index];
  // The descriptor was opened with O_APPEND, so after the truncation the write lands at offset 0
  // of the emptied file.
  if (choice.empty_first && ftruncate(fd, 0) != 0) return false;
  return write(fd, record, length) == static_cast<ssize_t>(length);
}

// Null until clt_trc_set_sql_writer installs a writer; while null, records of the SQL and
// SQL-control slots are dropped.
clt_trc_sql_writer g_sql_writer = nullptr;

// Skips -1, so callers can close both descriptors of a pair whichever opens succeeded.
void close_open(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace

void clt_trc_set_sql_writer(clt_trc_sql_writer writer) { g_sql_writer = writer; }

int clt_trc_open_append(const char* path) {
  // O_CLOEXEC keeps the descriptor out of any program started through exec; the 0600 mode takes
  // effect only when O_CREAT creates the file.
  return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, CLT_TRC_FILE_MODE);
}

int clt_trc_open_emptied(const char* path) {
  return open(path, O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, CLT_TRC_FILE_MODE);
}

bool clt_trc_status(int fd, clt_trc_file* out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  out->size = st.st_size;
  out->mtime = st.st_mtim.tv_sec;
  return true;
}

// Example with limit 1000: file 1 is 1200 bytes with mtime 50 and file 2 is 300 bytes with mtime
// 40. The current file is file 1 and it is full, so index 1 is chosen, emptied only when
// switch_empties is set. A limit of 0 always picks file 1 and never empties it.
clt_trc_choice clt_trc_choose(const clt_trc_file files[2], int32_t limit, bool switch_empties) {
  if (limit == 0) return {0, false};
  const auto full = [&](int32_t i) { return files[i].size >= limit; };
  if (files[0].mtime == files[1].mtime) {
    // With equal times, file 2 is taken only while file 1 is full and file 2 is not; if both are
    // full, file 1 is emptied.
    const int32_t index = full(0) && !full(1) ? 1 : 0;
    return {index, full(index)};
  }
  const int32_t current = files[1].mtime > files[0].mtime ? 1 : 0;
  if (!full(current)) return {current, false};
  const int32_t other = 1 - current;
  return {other, switch_empties || full(other)};
}

int32_t clt_trc_kind_file(int32_t kind) {
  switch (kind) {
    case CLT_TRC_KIND_RPC: return CLT_TRC_SLOT_RPC;
    case CLT_TRC_KIND_SOC: return CLT_TRC_SLOT_SOC;
    case CLT_TRC_KIND_ERRLOG: return CLT_TRC_SLOT_ERRLOG;
    case CLT_TRC_KIND_SQL: return CLT_TRC_SLOT_SQL;
    case CLT_TRC_KIND_ESS: return CLT_TRC_SLOT_ESS;
    case CLT_TRC_KIND_SQLCTL: return CLT_TRC_SLOT_SQLCTL;
    case CLT_TRC_KIND_RCNCT: return CLT_TRC_SLOT_RCNCT;
    // The module kind and any unlisted kind go to the module slot.
    default: return CLT_TRC_SLOT_MDL;
  }
}

const char* clt_trc_dir() {
  clt_global_data* ctx = clt_cur();
  return ctx != nullptr && ctx->trc_dir != nullptr ? ctx->trc_dir : kCurrentDir;
}

// Sets the directory only while none is recorded, so the first value stays for the context.
void clt_trc_record_dir() {
  clt_global_data* ctx = clt_cur();
  if (ctx != nullptr && ctx->trc_dir == nullptr && ctx->main != nullptr) {
    ctx->trc_dir = clt_text(ctx->main, CLT_TEXT_CLTPATH);
  }
}

// Only one trailing slash is dropped: "/tmp/" gives "/tmp/x", and "/" gives "/x". snprintf cuts
// the result to size.
void clt_trc_join(const char* dir, const char* name, char* path, size_t size) {
  size_t dir_len = strlen(dir);
  if (dir_len > 1 && dir[dir_len - 1] == '/') --dir_len;
  if (dir_len == 1 && dir[0] == '/') dir_len = 0;
  snprintf(path, size, "%.*s/%s", static_cast<int>(dir_len), dir, name);
}

// The SQL-control slot has no fixed names, so it always yields false here.
bool clt_trc_filename(int32_t slot, int32_t number, char* path, size_t size) {
  if (slot < 0 || slot >= CLT_TRC_SLOTS || number < 0 || number > 1) return false;
  const char* name = kNames[slot][number];
  if (name == nullptr) return false;
  clt_trc_join(clt_trc_dir(), name, path, size);
  return true;
}

// lock_fd holds the descriptor plus one, so 0 means no lock is held and releasing it then is a
// no-op. Any mode other than release takes the lock: up to 100 tries with 10 ms waits between
// them, about 990 ms in all, before -1.
int32_t clt_trc_lock(const char* dir, int32_t mode) {
  clt_global_data* ctx = clt_cur();
  if (ctx == nullptr) return -1;
  int32_t& held = ctx->runtime.trc.lock_fd;
  // With l_start and l_len left at zero, the lock covers the whole lock file.
  struct flock lk {};
  lk.l_whence = SEEK_SET;
  if (mode == CLT_TRC_LOCK_RELEASE) {
    if (held == 0) return 0;
    lk.l_type = F_UNLCK;
    fcntl(held - 1, F_SETLK, &lk);
    close(held - 1);
    held = 0;
    return 0;
  }
  char path[CLT_TRC_PATH_SIZE];
  clt_trc_join(dir, CLT_TRC_LOCK_FILE, path, sizeof path);
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, CLT_TRC_FILE_MODE);
  if (fd < 0) return -1;
  lk.l_type = F_WRLCK;
  for (int32_t attempt = 1; attempt <= CLT_TRC_LOCK_TRIES; ++attempt) {
    if (fcntl(fd, F_SETLK, &lk) == 0) {
      held = fd + 1;
      return 0;
    }
    if (attempt < CLT_TRC_LOCK_TRIES) clt_sleep_ms(CLT_TRC_LOCK_WAIT_MS);
  }
  // Never taken, so nothing is released: the holder keeps it.
  close(fd);
  return -1;
}

void clt_trc_write(const void* record, uint32_t length, int32_t kind, int32_t /*reserved*/) {
  clt_global_data* ctx = clt_cur();
  if (ctx == nullptr || record == nullptr) return;
  if (!passes(kind, clt_env_get(ctx->main, clt_setting::trcmode))) return;
  // Any kind not matched by passes was already dropped by the filter above.
  const int32_t slot = clt_trc_kind_file(kind);
  // The SQL-trace pairs open every file with the trace head and may keep
  // their files open: the SQL trace writes them.
  if (slot == CLT_TRC_SLOT_SQL || slot == CLT_TRC_SLOT_SQLCTL) {
    if (ctx->sqltrc_block != nullptr && g_sql_writer != nullptr) g_sql_writer(record, length, slot);
    return;
  }
  // The per-slot limit is set by the open functions from the environment settings.
  const int32_t limit = ctx->runtime.trc.limit[slot];
  // For the error-log and reconnect slots a limit of 0 passes through, and clt_trc_choose then
  // keeps appending to file 1 without bound.
  if (limit == 0 && size_switches_off(slot)) return;
  char paths[2][CLT_TRC_PATH_SIZE];
  if (!clt_trc_filename(slot, 1, paths[1], sizeof paths[1]) || !clt_trc_filename(slot, 0, paths[0], sizeof paths[0])) {
    return;
  }
  int fds[2] = {-1, -1};
  // File 2 is opened before the lock is taken and file 1 after it, so a failed lock costs only
  // that one descriptor.
  fds[1] = clt_trc_open_append(paths[1]);
  if (fds[1] < 0) return;
  const bool locking = slot == CLT_TRC_SLOT_SOC;
  if (locking && clt_trc_lock(clt_trc_dir(), CLT_TRC_LOCK_TAKE) != 0) {
    close(fds[1]);
    return;
  }
  fds[0] = clt_trc_open_append(paths[0]);
  // Failures inside write_into_pair are ignored; the record is simply lost.
  if (fds[0] >= 0) write_into_pair(fds, record, length, limit);
  close_open(fds[0]);
  close_open(fds[1]);
  if (locking) clt_trc_lock(clt_trc_dir(), CLT_TRC_LOCK_RELEASE);
}

void clt_trc_append_piece(const char* dir, const char* const names[2], const void* data, uint32_t length,
                          int32_t limit) {
  char paths[2][CLT_TRC_PATH_SIZE];
  int fds[2] = {-1, -1};
  clt_trc_file files[2];
  const char* failed = nullptr;
  // Opens file 2 and then file 1, stopping at the first open or fstat failure; failed names the
  // system call for the log.
  for (int32_t i = 1; i >= 0 && failed == nullptr; --i) {
    clt_trc_join(dir, names[i], paths[i], sizeof paths[i]);
    fds[i] = clt_trc_open_append(paths[i]);
    if (fds[i] < 0) {
      failed = "open";
    } else if (!clt_trc_status(fds[i], &files[i])) {
      failed = "fstat";
    }
  }
  if (failed == nullptr) {
    const clt_trc_choice choice = clt_trc_choose(files, limit, true);
    int& fd = fds[choice.index];
    // The chosen file is reopened with O_TRUNC instead of being truncated in place, and the new
    // descriptor replaces the old one in fds.
    if (choice.empty_first) {
      close(fd);
      fd = clt_trc_open_emptied(paths[choice.index]);
    }
    if (fd < 0) {
      failed = "open";
    } else if (write(fd, data, length) != static_cast<ssize_t>(length)) {
      failed = "write";
    }
  }
  // One log line per call, naming the failed call together with errno.
  if (failed != nullptr) clt_errlog_msg(CLT_LOG_SYSCALL_ERROR, failed, errno);
  close_open(fds[0]);
  close_open(fds[1]);
}

// Needs a current context with a main block, since both are dereferenced without checks. The
// trcmdl setting is both the switch and the size limit of the module slot. At 0 the state becomes
// off and no buffer is allocated; otherwise a 48-byte record is allocated and
// runtime.com.mdl_trace_on is raised.
void clt_trc_open_mdl() {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx->main;
  clt_trc_record_dir();
  ctx->mdl_trc_setting[0] = clt_env_get(main, clt_setting::trcmdl);
  ctx->mdl_trc_setting[1] = 0;
  ctx->runtime.trc.limit[CLT_TRC_SLOT_MDL] = ctx->mdl_trc_setting[0];
  if (ctx->mdl_trc_setting[0] == 0) {
    ctx->mdl_trc_state = CLT_TRC_OFF;
    return;
  }
  ctx->mdl_trc_record = cltmem_alloc(CLT_MDL_RECORD_SIZE, 0, kClttrcModule, __LINE__);
  if (ctx->mdl_trc_record) {
    ctx->mdl_trc_state = CLT_TRC_READY;
    ctx->runtime.com.mdl_trace_on = 1;
  } else {
    ctx->mdl_trc_state = CLT_TRC_NO_MEMORY;
    clt_errlog_msg(CLT_LOG_CLIENT_ERROR, CLT_LOG_REASON_MEMORY, kClttrcModule, __LINE__);
  }
}

// Leaves mdl_trc_state unchanged; clt_trc_mdl_record also checks the record pointer, so a ready
// state without a buffer writes nothing.
void clt_trc_close_mdl() {
  clt_global_data* ctx = clt_cur();
  ctx->runtime.com.mdl_trace_on = 0;
  if (ctx->mdl_trc_record) {
    cltmem_free(ctx->mdl_trc_record, kClttrcModule, __LINE__);
    ctx->mdl_trc_record = nullptr;
  }
}
