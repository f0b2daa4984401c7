/*
 * Wraps malloc and free so that, while the current context's memtrc flag is on, each traced call
 * writes a line through clt_trc_mem with the block address, size, source module and line.
 * clt_memtrc_switch sets that flag, turning tracing on only when clt_memtrc_open can open the
 * trace file. Plain allocation, zeroing, sleep and clock helpers sit beside them.
 */
#include "CLTMEM.h"

#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CLTCOMCTX.h"
#include "zk_seam.h"
#include "CLTUTL.h"
#include "cltclock.h"

namespace {

constexpr char kMemTraceVariable[] = "PDMEMTRCFILE";
constexpr char kTraceFolderVariable[] = "PDCLTPATH";
constexpr char kMemTraceName[] = "pdmem.trc";
constexpr size_t kTraceLineSize = 256;

// With no current context, allocations go untraced.
bool memtrc_on() {
  clt_global_data* ctx = clt_cur();
  return ctx && ctx->memtrc == CLT_MEMTRC_ON;
}

}  // namespace

// The block is traced even when malloc returns null.
void* cltmem_alloc(uint32_t size, int32_t /*reserved*/, const char* source, int32_t line) {
  void* block = malloc(size);
  if (memtrc_on()) {
    char text[kTraceLineSize];
    snprintf(text, sizeof(text), "ALLOC:CLTMEM_HANDLE=%08" PRIxPTR ";SIZE=%" PRIu32 ";%s:%" PRId32 "\n",
             reinterpret_cast<uintptr_t>(block), size, clt_module_name(source), line);
    clt_trc_mem(text);
  }
  return block;
}

void cltmem_free(void* block, const char* source, int32_t line) {
  if (memtrc_on()) {
    char text[kTraceLineSize];
    snprintf(text, sizeof(text), "FREE: CLTMEM_HANDLE=%08" PRIxPTR ";%s:%" PRId32 "\n",
             reinterpret_cast<uintptr_t>(block), clt_module_name(source), line);
    clt_trc_mem(text);
  }
  free(block);
}

void* cltmem_alloc_plain(uint32_t size, int32_t /*reserved*/) { return malloc(size); }

void cltmem_free_plain(void* block) { free(block); }

void cltmem_zero(void* block, uint32_t size) { memset(block, 0, size); }

// Without O_CREAT the file must already exist. A symlink, a non-regular file or a file owned by
// another user gives -1, and tracing stays off.
int clt_memtrc_open() {
  // Only the run-time library's environment names it, not the settings.
  const char* named = getenv(kMemTraceVariable);
  std::string path;
  if (named != nullptr) {
    path = named;
  } else {
    const char* folder = getenv(kTraceFolderVariable);
    // PDCLTPATH=/tmp gives /tmp/pdmem.trc; an empty or unset folder gives pdmem.trc in the current
    // directory.
    path = folder != nullptr && folder[0] != '\0' ? std::string(folder) + "/" + kMemTraceName : kMemTraceName;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

void clt_memtrc_switch(clt_global_data* ctx) {
  // The descriptor is only a probe and is closed at once; only the flag is kept.
  const int fd = clt_memtrc_open();
  if (fd >= 0) {
    close(fd);
    ctx->memtrc = CLT_MEMTRC_ON;
  } else {
    ctx->memtrc = CLT_MEMTRC_OFF;
  }
}

void clt_sleep_ms(uint32_t milliseconds) {
  // Zero returns without calling the clock.
  if (milliseconds == 0) return;
  clt_clock_sleep_ms(milliseconds);
}

void clt_get_timeb(clt_timeb* out) {
  clt_clock_reading now;
  clt_clock_now(&now);
  // Seconds are narrowed to 32 bits.
  out->seconds = static_cast<uint32_t>(now.seconds);
  out->milliseconds = now.milliseconds;
}
