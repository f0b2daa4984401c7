/*
 * Writes the application information record that a request's reply left in the connection to a
 * pair of trace files. clt_apinf_write fills the record's head in the server's byte order and
 * names the two files with clt_apinf_filename. It appends the record through clt_trc_append_piece
 * and always frees the block afterwards.
 */
#include "cltapinf.h"

#include <stdio.h>
#include <string.h>

#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTTRC.h"
#include "CLTTRCEL.h"
#include "zk_bytes.h"

namespace {

constexpr const char* kCltapinfModule = "cltapinf";
constexpr char kCode[4] = {'C', 'I', 'N', 'F'};
// Byte offsets in the record head; kHead is its size, and bytes from kZeroAt up to kHead are
// cleared.
constexpr size_t kCnctAt = 4, kCounterAt = 8, kSectionAt = 12, kZeroAt = 14, kHead = 24;
constexpr char kPerConnection = '1';
constexpr size_t kApinfNameSize = 32;

// byteorder 1 writes little-endian, any other value big-endian.
void put32(const clt_main* main, uint8_t* p, uint32_t v) {
  if (main->byteorder == 1) {
    put_le32(p, v);
  } else {
    put_be32(p, v);
  }
}
void put16(const clt_main* main, uint8_t* p, uint16_t v) {
  if (main->byteorder == 1) {
    put_le16(p, v);
  } else {
    put_be16(p, v);
  }
}

}  // namespace

// Unless the mode is per connection, a configured name for number is used as given. Otherwise the
// name comes from the connection time: 10:05:07.042, connection 3 and number 0 give
// pdtaapinf100507042_3_1, cut to size by snprintf.
void clt_apinf_filename(const clt_main* main, int32_t number, char* destination, size_t size) {
  const clt_env* env = clt_main_env(const_cast<clt_main*>(main));
  if (env->pdtaapinfmode != kPerConnection && env->taapinf_names[number] != nullptr) {
    snprintf(destination, size, "%s", env->taapinf_names[number]);
    return;
  }
  uint32_t seconds = main->cnct_time_sec;
  clt_tm tm{};
  clt_localtime(&seconds, &tm);
  snprintf(destination, size, "pdtaapinf%02d%02d%02d%03hd_%ld_%d", tm.hour, tm.min, tm.sec,
           static_cast<short>(main->cnct_time_msec), static_cast<long>(main->cnct_number), number + 1);
}

void clt_apinf_write() {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx != nullptr ? ctx->main : nullptr;
  if (main == nullptr) return;
  clt_reply_conn* rc = clt_main_reply(main);
  uint8_t* block = rc->apinf;
  if (block == nullptr) return;
  uint32_t length = 0;
  // The block starts with the record length in native order, the record right after it; a record
  // shorter than kHead is not written but still freed.
  memcpy(&length, block, sizeof length);
  uint8_t* record = block + sizeof length;
  if (length >= kHead) {
    memcpy(record, kCode, sizeof kCode);
    put32(main, record + kCnctAt, main->cnct_number);
    put32(main, record + kCounterAt, main->reqcounter);
    put16(main, record + kSectionAt, main->area != nullptr ? main->area->section : 0);
    memset(record + kZeroAt, 0, kHead - kZeroAt);
    char names[2][kApinfNameSize];
    clt_apinf_filename(main, 0, names[0], kApinfNameSize);
    clt_apinf_filename(main, 1, names[1], kApinfNameSize);
    const char* const pair[2] = {names[0], names[1]};
    clt_trc_append_piece(clt_text(main, CLT_TEXT_TAAPINFPATH), pair, record, length,
                         clt_main_env(main)->pdtaapinfsize);
  }
  // Written once: the block belongs to the request that brought it.
  cltmem_free(block, kCltapinfModule, __LINE__);
  rc->apinf = nullptr;
}
