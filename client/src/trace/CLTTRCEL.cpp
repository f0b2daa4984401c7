/*
 * Formats the connection's error-log lines and writes them as error-log records through
 * clt_trc_write, echoing them to standard output when the environment's pderrstd is 'Y'.
 * clt_errlog_open_blk allocates the block that holds the line buffer, the process id and the line
 * counter; while no block exists, every writer returns quietly. Message lines start with "> ";
 * application error lines from clt_errlog_uap start with ">>" and carry fixed columns built from
 * the SQLCA and the SQL trace, plus any additional server text. Clock, process-id and local-time
 * helpers used by the trace writers live here as well.
 */
#include "CLTTRCEL.h"

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTSQLDA.h"
#include "CLTTRC.h"
#include "CLTUTL.h"
#include "clt_sqltrc_buf.h"
#include "cltclock.h"
#include "zk_seam.h"

namespace {

constexpr const char* kClttrcelModule = "CLTTRCEL";
// Prefix fields: process id, a fixed 0, the server's process id, the line counter, then the local
// date and time.
constexpr char kMsgPrefix[] = "> %5d %5d %5d %5d %04d/%02d/%02d %02d:%02d:%02d ";
constexpr char kUapPrefix[] = ">>%5d %5d %5d %5d %04d/%02d/%02d %02d:%02d:%02d ";
constexpr int32_t kCenturyPivot = 70;
constexpr int32_t kTmBase = 1900;
constexpr int32_t kTmBaseLow = 2000;

// Fixed columns of the application error line.
constexpr size_t kColReqNo = 13;
constexpr size_t kColOpen = 18;
constexpr size_t kColEndTime = 19;
constexpr size_t kColClose = 28;
constexpr size_t kColSource = 30;
constexpr size_t kColLine = 42;
constexpr size_t kColReqCode = 48;
constexpr size_t kColMessage = 53;
constexpr size_t kReqNoWidth = 5;
constexpr size_t kEndTimeWidth = 9;
constexpr size_t kSourceWidth = 12;
constexpr size_t kLineWidth = 6;
constexpr size_t kReqCodeWidth = 4;
constexpr char kNoReqNo[] = "*****";
constexpr char kNoEndTime[] = "*********";

// Null without a context or main block, or before clt_errlog_open_blk has succeeded.
clt_errlog_blk* block() {
  clt_global_data* ctx = clt_cur();
  if (ctx == nullptr || ctx->main == nullptr) return nullptr;
  return static_cast<clt_errlog_blk*>(ctx->errlog_block);
}

// Formats the prefix into the line area; its length.
int32_t put_prefix(clt_errlog_blk* b, const char* format) {
  clt_main* main = clt_cur_main();
  clt_main_req(main)->thread_id = 0;
  const uint32_t now = clt_time_now(0);
  clt_tm tm{};
  clt_localtime(&now, &tm);
  const int n = snprintf(b->line, sizeof b->line, format, static_cast<int>(b->pid), 0,
                         static_cast<int>(main->srv_pid), static_cast<int>(b->counter), clt_log_year(tm),
                         tm.mon + 1, tm.mday, tm.hour, tm.min, tm.sec);
  // The prefix length is kept as msg_pos, where the message text begins.
  b->line_pos = 0;
  b->msg_pos = n;
  return n;
}

// Echoes, writes and counts one finished line.
void emit(clt_errlog_blk* b, const char* line, size_t length) {
  if (b->echo != 0) {
    // A process without a standard output loses only the echo.
    [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, line, length);
  }
  clt_trc_write(line, static_cast<uint32_t>(length), CLT_TRC_KIND_ERRLOG, 0);
  // The counter appears in the prefix of the next line.
  ++b->counter;
}

// Copies a field into its columns, cut to the width; blanks stay after a shorter one.
void put_field(char* columns, size_t at, size_t width, const char* text, size_t length) {
  // No terminator is written: longer text is cut at width, and shorter text leaves the blanks
  // behind it.
  memcpy(columns + at, text, length < width ? length : width);
}

// The message of the line: the SQLCA's own when it carries its number,
// else the complete text the control block kept.
void message_of(const SQLCA* sqlca, const clt_main* main, const char** text, size_t* length) {
  // sqlerrml is clamped to the size of sqlerrmc; the text counts as numbered only when it starts
  // with "KF" or "JX".
  size_t n = sqlca->sqlerrml > 0 ? static_cast<size_t>(sqlca->sqlerrml) : 0;
  if (n > sizeof sqlca->sqlerrmc) n = sizeof sqlca->sqlerrmc;
  const bool numbered = n >= 2 && (memcmp(sqlca->sqlerrmc, "KF", 2) == 0 || memcmp(sqlca->sqlerrmc, "JX", 2) == 0);
  if (numbered) {
    *text = sqlca->sqlerrmc;
    *length = n;
    return;
  }
  *text = main->msg_copy;
  *length = main->msg_copy_length < sizeof main->msg_copy ? main->msg_copy_length : sizeof main->msg_copy;
}

// The number and end time of the latest request the connection's SQL
// trace wrote, which tie the line to its trace line; asterisks without a trace.
void put_traced_request(char* columns, const clt_sqltrc_buf* trace) {
  if (trace == nullptr) {
    put_field(columns, kColReqNo, kReqNoWidth, kNoReqNo, strlen(kNoReqNo));
    put_field(columns, kColEndTime, kEndTimeWidth, kNoEndTime, strlen(kNoEndTime));
    return;
  }
  char text[CLT_ERRLOG_UAP_AREA];
  int n = snprintf(text, sizeof text, "%5d", static_cast<int>(trace->counter));
  put_field(columns, kColReqNo, kReqNoWidth, text, static_cast<size_t>(n));
  clt_tm tm{};
  clt_localtime(&trace->end_sec, &tm);
  // Example: 13:05:09 and 42 ms give "130509042", exactly the 9 end-time columns.
  n = snprintf(text, sizeof text, "%02d%02d%02d%03hd", tm.hour, tm.min, tm.sec, static_cast<short>(trace->end_msec));
  put_field(columns, kColEndTime, kEndTimeWidth, text, static_cast<size_t>(n));
}

// The fixed columns after the prefix; the number of characters written.
size_t put_columns(char* columns, const rdb_sql_area* area, const clt_main* main, const clt_sqltrc_buf* trace) {
  const SQLCA* sqlca = area->sqlca;
  // The blank fill means columns that no field reaches stay spaces.
  memset(columns, ' ', CLT_ERRLOG_UAP_AREA);
  char code[CLT_ERRLOG_UAP_AREA];
  const int n = snprintf(code, sizeof code, "SQLCODE:%4d ", static_cast<int>(sqlca->SQLCODE));
  memcpy(columns, code, static_cast<size_t>(n));
  put_traced_request(columns, trace);
  columns[kColOpen] = '(';
  columns[kColClose] = ')';
  columns[kColClose + 1] = ' ';
  put_field(columns, kColSource, kSourceWidth, sqlca->sqlsrcfile, strnlen(sqlca->sqlsrcfile, sizeof sqlca->sqlsrcfile));
  char line[CLT_ERRLOG_UAP_AREA];
  const int m = snprintf(line, sizeof line, ":%4d ", static_cast<int>(sqlca->sqlsrcline));
  put_field(columns, kColLine, kLineWidth, line, static_cast<size_t>(m));
  // Always copies 4 bytes of reqcode as they are.
  put_field(columns, kColReqCode, kReqCodeWidth, area->reqcode, kReqCodeWidth);
  const char* text = nullptr;
  size_t length = 0;
  message_of(sqlca, main, &text, &length);
  memcpy(columns + kColMessage, text, length);
  // The message starts at column 53, so the result is 53 plus the message length.
  return kColMessage + length;
}

// The server's additional error text when one is kept; it is taken once.
const char* additional_text(clt_main* main) {
  clt_reply_conn* reply = clt_main_reply(main);
  if (reply->errlog_flag != 'Y' || reply->errlog_text == nullptr) return nullptr;
  // The flag is cleared, so the text goes into one line only; the text itself stays with the
  // reply.
  reply->errlog_flag = 0;
  return reply->errlog_text;
}

}  // namespace

uint32_t clt_getpid() { return static_cast<uint32_t>(getpid()); }

uint32_t clt_time_now(int32_t which) {
  clt_clock_reading now{};
  clt_clock_now(&now);
  // Only which == 1 gives milliseconds; any other value gives seconds.
  return which == 1 ? now.milliseconds : static_cast<uint32_t>(now.seconds);
}

void clt_localtime(const uint32_t* seconds, clt_tm* out) {
  const time_t t = static_cast<time_t>(*seconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  *out = clt_tm{tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst};
}

// Example: tm.year 125 gives 2025, while tm.year 65 gives 2065 because it falls below the pivot.
int32_t clt_log_year(const clt_tm& tm) { return tm.year + (tm.year < kCenturyPivot ? kTmBaseLow : kTmBase); }

void clt_errlog_open_blk() {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx->main;
  clt_trc_record_dir();
  const clt_env* env = clt_main_env(main);
  ctx->runtime.trc.limit[CLT_TRC_SLOT_ERRLOG] = env->pduaperlog;
  // Any earlier block is freed first, so reopening replaces it; if the allocation then fails, no
  // block remains.
  clt_errlog_close_blk();
  auto* b = static_cast<clt_errlog_blk*>(cltmem_alloc(sizeof(clt_errlog_blk), 0, kClttrcelModule, __LINE__));
  if (b == nullptr) return;
  memset(b, 0, sizeof *b);
  memcpy(b->eyecatcher, CLT_ERRLOG_EYECATCHER, sizeof b->eyecatcher);
  b->pid = clt_getpid();
  b->echo = env->pderrstd == 'Y' ? 1 : 0;
  ctx->errlog_block = b;
}

uint16_t clt_errlog_counter() {
  const clt_errlog_blk* b = block();
  return b != nullptr ? b->counter : 0;
}

void clt_errlog_close_blk() {
  clt_global_data* ctx = clt_cur();
  if (ctx == nullptr || ctx->errlog_block == nullptr) return;
  cltmem_free(ctx->errlog_block, kClttrcelModule, __LINE__);
  ctx->errlog_block = nullptr;
}

void clt_errlog_vmsg(const char* format, va_list args) {
  clt_errlog_blk* b = block();
  if (b == nullptr || format == nullptr) return;
  const int32_t at = put_prefix(b, kMsgPrefix);
  char* msg = b->line + at;
  // Writes at most CLT_ERRLOG_MSG_MAX characters and a terminator after the prefix; n is the
  // length the message wanted.
  const int n = vsnprintf(msg, CLT_ERRLOG_MSG_MAX + 1, format, args);
  size_t length = n > 0 ? static_cast<size_t>(n) : 0;
  if (length > CLT_ERRLOG_MSG_MAX) {
    // Cut, but the line keeps its end.
    length = CLT_ERRLOG_MSG_MAX;
    // Example with a maximum of 10: a 15-character message keeps 10 characters, the last one
    // replaced by a line feed. A message within the limit is written as given.
    msg[length - 1] = '\n';
  }
  emit(b, b->line, static_cast<size_t>(at) + length);
}

void clt_errlog_uap(rdb_sql_area* area) {
  clt_main* main = clt_cur_main();
  if (main == nullptr || area == nullptr || area->sqlca == nullptr) return;
  // The server holds more text for this request: fetched first, whatever
  // the request's outcome; the fetch's own result does not matter here.
  if (clt_main_reply(main)->notice == 'Y') clt_runtime(clt_runtime_op::exec_errorlog, area);
  // Codes that clt_errlog_normal_code accepts produce no line, although the extra text may already
  // have been fetched.
  if (clt_errlog_normal_code(area->sqlca->SQLCODE)) return;
  clt_errlog_blk* b = block();
  if (b == nullptr) return;
  const int32_t at = put_prefix(b, kUapPrefix);
  const auto* trace = static_cast<const clt_sqltrc_buf*>(clt_cur()->sqltrc_block);
  size_t length = static_cast<size_t>(at) + put_columns(b->line + at, area, main, trace);
  const char* extra = additional_text(main);
  const size_t extra_len = extra != nullptr ? strlen(extra) : 0;
  char* line = b->line;
  char* temp = nullptr;
  // Two line feeds and the terminator must fit beside the extra text.
  const size_t need = length + 1 + extra_len + 1 + 1;
  // A heap line is used only when the extra text would overflow the block's buffer; if that
  // allocation fails, the extra text is dropped and the line is still written.
  if (extra != nullptr && need > sizeof b->line) {
    temp = static_cast<char*>(cltmem_alloc(static_cast<uint32_t>(need), 0, kClttrcelModule, __LINE__));
    if (temp != nullptr) {
      memcpy(temp, b->line, length);
      line = temp;
    } else {
      extra = nullptr;
    }
  }
  if (extra != nullptr) {
    // The extra text goes on its own line after a line feed.
    line[length++] = '\n';
    memcpy(line + length, extra, extra_len);
    length += extra_len;
  }
  line[length++] = '\n';
  emit(b, line, length);
  if (temp != nullptr) cltmem_free(temp, kClttrcelModule, __LINE__);
}

void clt_errlog_sqlda(int32_t kind, const SQLDA* sqlda) {
  // Any kind other than CLT_LOG_SQLN is labelled "sqld".
  clt_errlog_msg("KFPZ04002-E SQLDA information, type: %s, reason: sqln=%d, sqld=%d\n",
                 kind == CLT_LOG_SQLN ? "sqln" : "sqld", sqlda->sqln, sqlda->sqld);
}

void clt_errlog_sqlvar(int32_t kind, int32_t number, const SQLVAR* var) {
  constexpr const char* kLine = "KFPZ04001-E SQLVAR information, type: %s, reason: %s\n";
  char reason[128];
  const unsigned code = var->sqlcod;
  // Masking with 0xFE ignores the low bit, so both codes of the LOB pair print the 16-bit length
  // and not sqllen32.
  const bool long_length = clt_long_length(clt_kind_of(var->sqlcod)) && (code & 0xFE) != CLT_T_LOB;
  switch (kind) {
    case CLT_VAR_LENGTH:
      if (long_length) {
        snprintf(reason, sizeof reason, "number=%d, sqlcod=%u, sqllen=%lu", number, code,
                 static_cast<unsigned long>(var->len.sqllen32));
      } else {
        snprintf(reason, sizeof reason, "number=%d, sqlcod=%u, sqllen=%d", number, code, var->len.s.sqllen);
      }
      clt_errlog_msg(kLine, "data length", reason);
      return;
    case CLT_VAR_REAL_LENGTH: {
      const auto* data = static_cast<const uint8_t*>(var->SQLDATA);
      if (long_length) {
        uint32_t real = 0;
        // A long real length is the 4-byte value after the first 4 data bytes, and a short one the
        // first 2 bytes, both read in host order; without data it prints 0.
        if (data != nullptr) memcpy(&real, data + sizeof(uint32_t), sizeof real);
        snprintf(reason, sizeof reason, "number=%d, sqlcod=%u, sqllen=%lu, real length=%lu", number, code,
                 static_cast<unsigned long>(var->len.sqllen32), static_cast<unsigned long>(real));
      } else {
        int16_t real = 0;
        if (data != nullptr) memcpy(&real, data, sizeof real);
        snprintf(reason, sizeof reason, "number=%d, sqlcod=%u, sqllen=%d ,real length=%d", number, code,
                 var->len.s.sqllen, real);
      }
      clt_errlog_msg(kLine, "real length", reason);
      return;
    }
    case CLT_VAR_DECIMAL:
      snprintf(reason, sizeof reason, "number=%d, sqlcod=%u, sqlprcsn=%d, sqlscale=%d", number, code,
               var->len.d.sqlprcsn, var->len.d.sqlscale);
      clt_errlog_msg(kLine, "decimal", reason);
      return;
    default:
      // Any other kind reports only the number and the type code.
      snprintf(reason, sizeof reason, "number=%d, sqlcod=%u", number, code);
      clt_errlog_msg(kLine, "data type", reason);
      return;
  }
}
