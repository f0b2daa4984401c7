/*
 * Keeps the per-connection SQL trace. clt_sqltrc_open allocates one buffer holding the request
 * counter, the timings and a text area sized for the variable dump, and records the trace limits
 * and open mode. clt_sqltrc_stamp stores wall-clock and counter readings for a request's start and
 * end. clt_sqltrc_write turns them into the request line, then writes the statement, the variable
 * dump, the server statistics line and the results, each to whichever of the two trace kinds wants
 * it. clt_sqltrc_close closes descriptors kept open per connection and frees the buffers.
 */
#include "CLTTRCSQ.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTTRC.h"
#include "CLTTRCEL.h"
#include "CLTTRCIO.h"
#include "CLTTRCSV.h"
#include "cltclock.h"
#include "zk_codes.h"
#include "zk_seam.h"

namespace {

constexpr const char* kClttrcsqModule = "CLTTRCSQ";
constexpr char kLf = '\n';

// The work buffer: 96 bytes per 16-byte dump line and room for a header.
constexpr uint32_t kDumpLineRoom = 96;
constexpr uint32_t kDumpHeaderRoom = 110;
constexpr uint32_t kDumpBytesPerLine = 16;

// Request counter.
constexpr uint32_t kCounterMax = 999999;

// Columns of the request line with PDTRCLVL 2.
constexpr size_t kColCnct = 0, kColPid = 6, kColTid = 12, kColCounter = 18, kColCode = 25, kColSection = 30,
                 kColSqlcode = 34, kColWarn = 40, kColStart = 46, kColEnd = 59, kColOption = 72, kColExec = 77;
// Columns of the older layout of PDTRCLVL 0 and 1.
constexpr size_t kOldCounter = 1, kOldCode = 9, kOldSection = 15, kOldSqlcode = 21, kOldSqlstate = 27, kOldWarn = 36,
                 kOldStart = 54, kOldEnd = 65;
// This is the line-feed column of the request line; it moves to 88 when execution times are
// printed.
constexpr size_t kLineEnd = 79;
constexpr size_t kLineEndExec = 88;
constexpr int16_t kLevelNewLayout = 2;
constexpr size_t kWarnChars = 16;
constexpr size_t kSqlstate = 5;
constexpr char kUserLine[] = " *USER* ";
constexpr size_t kAuthid = 30;

// Execution time: more than a day prints a day.
constexpr int64_t kDaySeconds = 86400;
constexpr double kMicrosPerSecond = 1000000.0;
constexpr int64_t kMicros = 1000000;
constexpr int32_t kMillisPerSecond = 1000;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;

// Statement record.
constexpr int32_t kShortStatement = 4096;
constexpr int32_t kNearLimit = 812;
constexpr char kSqlHead[] = "     *SQL* ";
constexpr uint32_t kSqlHeadLen = sizeof kSqlHead - 1;
constexpr uint32_t kStatementExtra = kSqlHeadLen + 1;  // head and line feed
constexpr uint8_t kPrintLow = 0x20, kPrintHigh = 0x7E;
constexpr uint32_t kUcs2Factor = 3;

// Server statistics block: four time words, four counts, two more from level -23 on.
constexpr size_t kStatTimeWords = 4;
constexpr size_t kStatCounts = 4;
constexpr size_t kStatLateCounts = 2;
constexpr int32_t kLevelLateCounts = -23;
constexpr size_t kServerColExec = 16, kServerColPlain = 13, kDiffColExec = 33, kDiffColPlain = 29;

const char* const kStatementCodes[] = {"SET ", "AUI2", "OPN2", "CALL", "AUI3", "AUXI"};


// Copies a formatted field into the line without its terminator.
void put_format(char* line, size_t column, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The field is formatted aside and copied without its NUL, so the blanks around it in the line
// stay; at most 63 characters are copied.
void put_format(char* line, size_t column, const char* format, ...) {
  char field[64];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(field, sizeof field, format, args);
  va_end(args);
  if (n > 0) memcpy(line + column, field, std::min(static_cast<size_t>(n), sizeof field - 1));
}

// compact gives HHMMSSmmm for the older layout; otherwise HH:MM:SS.mmm.
void put_clock(char* line, size_t column, uint32_t seconds, uint16_t millis, bool compact) {
  clt_tm tm{};
  clt_localtime(&seconds, &tm);
  put_format(line, column, compact ? "%02d%02d%02d%03hd" : "%02d:%02d:%02d.%03hd", tm.hour, tm.min, tm.sec,
            static_cast<short>(millis));
}

// The warning column: the first warning character, or '-' when blank, and the bits.
void put_warnings(char* line, size_t column, const char* warn) {
  uint32_t bits = 0;
  for (size_t i = 0; i < kWarnChars; ++i) {
    // Warning character 0 maps to bit 15 and character 15 to bit 0, so 'W' at positions 0 and 3
    // gives 0x9000, printed W9000.
    if (warn[i] != CLT_BLANK) bits |= 1u << (kWarnChars - 1 - i);
  }
  // A blank first character clears every bit, so the column reads -0000 whatever the other
  // characters hold.
  if (warn[0] == CLT_BLANK) bits = 0;
  put_format(line, column, "%c%04x", warn[0] == CLT_BLANK ? '-' : warn[0], bits);
}

// The elapsed time of step 4 in microseconds, the microsecond part kept in the buffer.
double execution_micros(clt_sqltrc_buf* b, int64_t* whole_seconds) {
  const double elapsed = b->frequency > 0 ? static_cast<double>(b->end_counter - b->start_counter) /
                                                static_cast<double>(b->frequency)
                                          : 0.0;
  char text[64];
  // The seconds are printed with six decimals and split at the point. 1.2345678 prints 1.234568,
  // giving 1 whole second and 234568 microseconds, 1234568 in all.
  snprintf(text, sizeof text, "%lf", elapsed);
  const char* point = strchr(text, '.');
  const int64_t whole = strtoll(text, nullptr, 10);
  const int64_t micros = point != nullptr && point[1] != '\0' ? strtoll(point + 1, nullptr, 10) : 0;
  *whole_seconds = whole;
  // A day or more is reported as exactly one day, with no microsecond part.
  if (whole >= kDaySeconds) {
    b->exec_usec = 0;
    return static_cast<double>(kDaySeconds) * kMicrosPerSecond;
  }
  b->exec_usec = static_cast<uint32_t>(micros);
  return static_cast<double>(whole) * kMicrosPerSecond + static_cast<double>(micros);
}

void put_option(char* line, clt_main* main, const rdb_sql_area* area) {
  const bool array_fetch = (clt_reqcode_is(area, "FETC") || clt_reqcode_is(area, "RSFT")) && area->fetchrows > 1;
  // A multi-row fetch shows the array row count and other requests the low 16 bits of icnct_phase,
  // as four hex digits.
  const uint32_t value = array_fetch ? main->array_rows : static_cast<uint16_t>(main->icnct_phase);
  put_format(line, kColOption, "%04x", value);
  // These flags overwrite the first two hex digits.
  if (clt_main_com(main)->shm.carried == 1) line[kColOption] = 'M';
  if (clt_reqcode_is(area, "SET ") && area->setvars == CLT_YES) line[kColOption + 1] = 'D';
}

// Steps 2 to 4: the request line, and the user line after "SAUH".
uint32_t build_request_line(clt_sqltrc_buf* b, clt_main* main, const rdb_sql_area* area) {
  const clt_env* env = clt_main_env(main);
  char* line = b->text;
  memset(line, CLT_BLANK, CLT_SQLTRC_TEXT_SIZE);
  // The counter wraps from 999999 back to 1.
  if (++b->counter > kCounterMax) b->counter = 1;
  const SQLCA* sqlca = area->sqlca;
  const bool exec = env->pdsqlexectime == CLT_YES;
  int64_t whole = 0;
  // This is computed for either layout, but only the new layout prints it.
  const double micros = execution_micros(b, &whole);
  if (env->pdtrclvl == kLevelNewLayout) {
    put_format(line, kColCnct, "%5d", static_cast<int>(main->cnct_number));
    put_format(line, kColPid, "%5d", static_cast<int>(clt_getpid()));
    put_format(line, kColTid, "%5d", 0);
    put_format(line, kColCounter, "%6d", static_cast<int>(b->counter));
    memcpy(line + kColCode, area->reqcode, CLT_REQCODE_SIZE);
    put_format(line, kColSection, "%4d", area->section);
    put_format(line, kColSqlcode, "%5d", static_cast<int>(sqlca->SQLCODE));
    put_warnings(line, kColWarn, sqlca->sqlwarn);
    // Dashes replace both times while srvtrc_first is set.
    if (main->srvtrc_first) {
      put_format(line, kColStart, "%s:%s:%s.%s", "--", "--", "--", "---");
      put_format(line, kColEnd, "%s:%s:%s.%s", "--", "--", "--", "---");
    } else {
      put_clock(line, kColStart, b->start_sec, b->start_msec, false);
      put_clock(line, kColEnd, b->end_sec, b->end_msec, false);
    }
    put_option(line, main, area);
    if (exec) {
      if (main->srvtrc_first) {
        put_format(line, kColExec, "%s", "-----------");
      } else {
        put_format(line, kColExec, "%11.0lf", micros);
      }
    }
  } else {
    put_format(line, kOldCounter, "%6d", static_cast<int>(b->counter));
    memcpy(line + kOldCode, area->reqcode, CLT_REQCODE_SIZE);
    put_format(line, kOldSection, "%4d", area->section);
    put_format(line, kOldSqlcode, "%5d", static_cast<int>(sqlca->SQLCODE));
    memcpy(line + kOldSqlstate, area->sqlstate, kSqlstate);
    // The older layout shows all 16 warning characters, with '-' for each blank.
    for (size_t i = 0; i < kWarnChars; ++i) line[kOldWarn + i] = sqlca->sqlwarn[i] == CLT_BLANK ? '-' : sqlca->sqlwarn[i];
    put_clock(line, kOldStart, b->start_sec, b->start_msec, true);
    put_clock(line, kOldEnd, b->end_sec, b->end_msec, true);
  }
  // The line feed follows the execution column whenever PDSQLEXECTIME is on, in either layout.
  const size_t end = exec ? kLineEndExec : kLineEnd;
  line[end] = kLf;
  uint32_t length = static_cast<uint32_t>(end + 1);
  // After SAUH, a second line carries all 30 bytes of the authid field.
  if (clt_reqcode_is(area, "SAUH")) {
    memcpy(line + length, kUserLine, sizeof kUserLine - 1);
    length += sizeof kUserLine - 1;
    memcpy(line + length, area->authid, kAuthid);
    length += kAuthid;
    line[length++] = kLf;
  }
  return length;
}

bool carries_statement(const rdb_sql_area* area) {
  return std::any_of(std::begin(kStatementCodes), std::end(kStatementCodes),
                     [&](const char* code) { return clt_reqcode_is(area, code); });
}

// Step 5; false when the rest of the request's trace is left out.
bool write_statement(clt_sqltrc_buf* b, clt_main* main, const rdb_sql_area* area, const bool want[2]) {
  const rdb_sql_text* stmt = area->sqltext;
  // A missing statement or a negative length writes nothing and lets the rest of the trace go on.
  if (stmt == nullptr || stmt->length < 0) return true;
  const clt_env* env = clt_main_env(main);
  const char* text = stmt->text;
  int32_t length = stmt->length;
  char* converted = nullptr;
  if (clt_cnv_ucs2_mode(env->pdcltcnvmode)) {
    // Converted text gets three bytes per source byte, and at least one byte so that an empty
    // statement still allocates.
    const uint32_t room = static_cast<uint32_t>(length) * kUcs2Factor;
    converted = static_cast<char*>(cltmem_alloc(std::max<uint32_t>(room, 1), 0, kClttrcsqModule, __LINE__));
    if (converted == nullptr) {
      clt_errlog_msg(CLT_LOG_CLIENT_ERROR, CLT_LOG_REASON_MEMORY, kClttrcsqModule, static_cast<int32_t>(__LINE__));
      return true;
    }
    int32_t source_length = length;
    int32_t target_size = static_cast<int32_t>(room);
    int32_t out = 0;
    uint32_t replaced = 0;
    if (clt_cnv_through_slot(CLT_CNV_SLOT_CLIENT, &source_length, text, &target_size, converted, &out, &replaced,
                             CLT_CNV_STORE) < 0) {
      // A failed conversion leaves an empty statement, and the output length is kept within the
      // buffer.
      out = 0;
    }
    text = converted;
    length = std::clamp(out, 0, static_cast<int32_t>(room));
  }
  char* record = b->text;
  // Statements over 4096 bytes are capped at PDSQLTEXTSIZE and built in a separate buffer. That
  // buffer is grown only when too small and is kept for later requests. If it can't be grown, the
  // request's remaining trace is skipped.
  if (length > kShortStatement) {
    length = std::min(length, env->pdsqltextsize);
    const uint32_t need = static_cast<uint32_t>(length) + kStatementExtra;
    if (b->stmt_size < need) {
      if (b->stmt_buf != nullptr) cltmem_free(b->stmt_buf, kClttrcsqModule, __LINE__);
      b->stmt_size = 0;
      b->stmt_buf = static_cast<char*>(cltmem_alloc(need, 0, kClttrcsqModule, __LINE__));
      if (b->stmt_buf == nullptr) {
        clt_errlog_msg(CLT_LOG_CLIENT_ERROR, CLT_LOG_REASON_MEMORY, kClttrcsqModule, static_cast<int32_t>(__LINE__));
        if (converted != nullptr) cltmem_free(converted, kClttrcsqModule, __LINE__);
        return false;
      }
      b->stmt_size = need;
    }
  }
  // A large enough buffer left from an earlier request is used even for short statements.
  if (b->stmt_buf != nullptr && b->stmt_size >= static_cast<uint32_t>(length) + kStatementExtra) {
    record = b->stmt_buf;
  } else {
    memset(record, CLT_BLANK, CLT_SQLTRC_TEXT_SIZE);
  }
  // A statement cut at exactly PDSQLTEXTSIZE loses its last byte when that byte lies outside 0x20
  // to 0x7E.
  if (length == env->pdsqltextsize && length > 0) {
    const uint8_t last = static_cast<uint8_t>(text[length - 1]);
    if (last < kPrintLow || last > kPrintHigh) --length;
  }
  clt_global_data* ctx = clt_cur();
  const int32_t limit = ctx->runtime.trc.limit[CLT_TRC_SLOT_SQL];
  // A statement at or above the SQL trace limit is cut 812 bytes below it. A limit of 4096 with
  // 5000 bytes leaves 3284, and a limit under 812 leaves none.
  if (limit != 0 && length >= limit) length = std::max(limit - kNearLimit, 0);
  memcpy(record, kSqlHead, kSqlHeadLen);
  char* body = record + kSqlHeadLen;
  memcpy(body, text, static_cast<size_t>(length));
  // Bytes from the first NUL onward are zeroed.
  const size_t used = strnlen(body, static_cast<size_t>(length));
  memset(body + used, 0, static_cast<size_t>(length) - used);
  body[length] = kLf;
  // The record is the 11-character head, the body and a line feed, so length + 12 bytes.
  clt_sqltrc_emit(record, static_cast<uint32_t>(length) + kStatementExtra, want);
  if (converted != nullptr) cltmem_free(converted, kClttrcsqModule, __LINE__);
  return true;
}

// Step 7: client and server elapsed times and the server's counts.
void write_server_line(clt_sqltrc_buf* b, clt_main* main, const bool want[2]) {
  // Without a statistics block in the reply, no line is written.
  const uint8_t* block = clt_main_reply(main)->trace_block;
  if (block == nullptr) return;
  const clt_env* env = clt_main_env(main);
  const bool exec = env->pdsqlexectime == CLT_YES;
  const bool dashed = main->srvtrc_first != 0;
  char* line = b->text;
  memset(line, CLT_BLANK, CLT_SQLTRC_TEXT_SIZE);
  uint32_t words[kStatTimeWords + kStatCounts + kStatLateCounts];
  // Words 0 and 1 are subtracted from words 2 and 3 as seconds and microseconds; the words after
  // them are counts.
  for (size_t i = 0; i < std::size(words); ++i) words[i] = clt_trc_server32(main, block + i * sizeof(uint32_t));
  int64_t client_micros = 0;
  if (dashed) {
    put_format(line, 0, "%s:%s:%s.%s", "--", "--", "--", exec ? "------" : "---");
  } else if (exec) {
    int64_t whole = 0;
    execution_micros(b, &whole);
    // This caps the time at a day, as the request line's execution time is capped.
    if (whole >= kDaySeconds) whole = kDaySeconds;
    put_format(line, 0, "%02d:%02d:%02d.%06ld", static_cast<int>(whole / kSecondsPerHour),
              static_cast<int>(whole % kSecondsPerHour / kSecondsPerMinute), static_cast<int>(whole % kSecondsPerMinute),
              static_cast<long>(b->exec_usec));
    client_micros = whole * kMicros + b->exec_usec;
  } else {
    int64_t seconds = static_cast<int64_t>(b->end_sec) - b->start_sec;
    int32_t millis = static_cast<int32_t>(b->end_msec) - b->start_msec;
    // A second is borrowed when the millisecond part goes negative: 10.900 to 12.100 gives 1
    // second 200 ms, printed 00:00:01.200, which is 1200000 microseconds.
    if (millis < 0) {
      millis += kMillisPerSecond;
      --seconds;
    }
    put_format(line, 0, "%02d:%02d:%02d.%03ld", static_cast<int>(seconds / kSecondsPerHour),
              static_cast<int>(seconds % kSecondsPerHour / kSecondsPerMinute),
              static_cast<int>(seconds % kSecondsPerMinute), static_cast<long>(millis));
    client_micros = (seconds * kMillisPerSecond + millis) * kMillisPerSecond;
  }
  int64_t server_seconds = static_cast<int64_t>(words[2]) - words[0];
  int64_t server_usec = static_cast<int64_t>(words[3]) - words[1];
  if (server_usec < 0) {
    server_usec += kMicros;
    --server_seconds;
  }
  put_format(line, exec ? kServerColExec : kServerColPlain, "%02d:%02d:%02d.%06ld",
            static_cast<int>(server_seconds / kSecondsPerHour),
            static_cast<int>(server_seconds % kSecondsPerHour / kSecondsPerMinute),
            static_cast<int>(server_seconds % kSecondsPerMinute), static_cast<long>(server_usec));
  const int64_t server_micros = server_seconds * kMicros + server_usec;
  const size_t diff_col = exec ? kDiffColExec : kDiffColPlain;
  int n = 0;
  // The last time column is client minus server, never below 0. It is in microseconds with
  // PDSQLEXECTIME, in milliseconds otherwise, and '-' while srvtrc_first is set.
  if (dashed) {
    n = snprintf(line + diff_col, CLT_SQLTRC_TEXT_SIZE - diff_col, "-");
  } else if (exec) {
    n = snprintf(line + diff_col, CLT_SQLTRC_TEXT_SIZE - diff_col, "%.0lf",
                 static_cast<double>(std::max<int64_t>(client_micros - server_micros, 0)));
  } else {
    n = snprintf(line + diff_col, CLT_SQLTRC_TEXT_SIZE - diff_col, "%ld",
                 static_cast<long>(std::max<int64_t>((client_micros - server_micros) / kMillisPerSecond, 0)));
  }
  size_t at = diff_col + static_cast<size_t>(std::max(n, 0));
  const size_t counts = kStatCounts + (clt_level_word_at_most(main, kLevelLateCounts) ? kStatLateCounts : 0);
  for (size_t i = 0; i < counts; ++i) {
    // Each count goes after a blank, as an unsigned decimal.
    at += static_cast<size_t>(snprintf(line + at, CLT_SQLTRC_TEXT_SIZE - at, " %u", words[kStatTimeWords + i]));
  }
  line[at++] = CLT_BLANK;
  line[at++] = kLf;
  clt_sqltrc_emit(line, static_cast<uint32_t>(at), want);
}

clt_sqltrc_wants wants_of(clt_main* main) {
  const clt_reply_conn* rc = clt_main_reply(main);
  clt_sqltrc_wants w{};
  for (int32_t k = 0; k < 2; ++k) {
    // The two trace kinds are decided separately. Flags 0 enables the request line and detail but
    // not the statistics line.
    const bool on = clt_sqltrc_kind_on(main, k);
    const int32_t flags = clt_sqltrc_flags(main, k);
    w.line[k] = on && (flags == 0 || (flags & CLT_REP_SQL) != 0);
    w.detail[k] = on && (flags == 0 || (flags & CLT_REP_SQL) != 0 ||
                         ((flags & CLT_REP_OPTIMIZER) != 0 && rc->apinf2 != nullptr) ||
                         ((flags & CLT_REP_RESULT) != 0 && rc->sqltrc != nullptr));
    w.stats[k] = on && (flags & CLT_REP_SQL) != 0;
  }
  return w;
}

}  // namespace

void clt_sqltrc_open() {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx->main;
  if (ctx->sqltrc_block != nullptr || main == nullptr) return;
  clt_env* env = clt_main_env(main);
  clt_trc_record_dir();
  const char* reppath = clt_text(main, CLT_TEXT_REPPATH);
  // A report directory is used only when both the report level text and the report path are set.
  const char* rep_dir = env->uapreplvl_text[0] != '\0' && reppath[0] != '\0' ? reppath : nullptr;
  if (env->trcctl_size != -1) ctx->trcctl_dir = clt_text(main, CLT_TEXT_TRCPATH);
  // An active server trace supplies its own size, and negative limits become 0.
  const int32_t sql_limit = main->srvtrc_active ? static_cast<int32_t>(main->srvtrc_value) : env->pdsqltrace;
  ctx->runtime.trc.limit[CLT_TRC_SLOT_SQL] = std::max(sql_limit, 0);
  ctx->runtime.trc.limit[CLT_TRC_SLOT_SQLCTL] = std::max(env->trcctl_size, 0);
  if (rep_dir == nullptr) {
    // Keeping the files open needs the report directory's per-connection names.
    if (env->pdsqltrcopenmode == CLT_SQLTRC_OPEN_CNCT) snprintf(env->sqltrcopenmode_disp, sizeof env->sqltrcopenmode_disp, "SQL");
    env->pdsqltrcopenmode = CLT_SQLTRC_OPEN_PER_RECORD;
  } else if (env->pdsqltrcopenmode == CLT_SQLTRC_OPEN_CNCT) {
    // Descriptors of the per-connection SQL pair start as closed.
    main->kept_fd[CLT_TRCNAME_SQL1] = CLT_FD_CLOSED;
    main->kept_fd[CLT_TRCNAME_SQL2] = CLT_FD_CLOSED;
  }
  uint32_t size = CLT_SQLTRC_TEXT_SIZE;
  if (env->pdprmtrc != 'N') {
    // Each 16-byte dump line needs at most 96 characters (25 + 48 + 2 + 18 + 1 = 94 with the
    // element indent), and 110 covers a header. PDPRMTRCSIZE 256 gives 16 lines, so 16 * 96 + 110
    // = 1646 bytes are used when that exceeds the plain text size.
    const uint32_t lines = (static_cast<uint32_t>(std::max(env->pdprmtrcsize, 0)) + kDumpBytesPerLine - 1) /
                           kDumpBytesPerLine;
    size = std::max(size, kDumpLineRoom * lines + kDumpHeaderRoom);
  }
  auto* b = static_cast<clt_sqltrc_buf*>(cltmem_alloc(sizeof(clt_sqltrc_buf) + size, 0, kClttrcsqModule, __LINE__));
  if (b == nullptr) {
    clt_errlog_msg(CLT_LOG_CLIENT_ERROR, CLT_LOG_REASON_MEMORY, kClttrcsqModule, static_cast<int32_t>(__LINE__));
    return;
  }
  // Only the header part is cleared here; each writer blank-fills the text area itself.
  memset(b, 0, sizeof *b);
  memcpy(b->eyecatcher, CLT_SQLTRC_EYECATCHER, sizeof b->eyecatcher);
  snprintf(b->apname, sizeof b->apname, "%s", clt_main_uap(main)->apname);
  snprintf(b->user, sizeof b->user, "%s", clt_text(main, CLT_TEXT_USER));
  b->uap_start = clt_time_now(0);
  clt_counter_reading counter{};
  clt_clock_counter(&counter);
  // The counter frequency is read once here and later converts tick differences to seconds.
  b->frequency = counter.frequency;
  b->text_size = size;
  b->text = b->text_area();
  b->rep_dir = rep_dir;
  ctx->sqltrc_block = b;
}

void clt_sqltrc_stamp(bool end) {
  clt_sqltrc_buf* b = clt_sqltrc_cur();
  if (b == nullptr) return;
  clt_timeb now{};
  clt_get_timeb(&now);
  clt_counter_reading counter{};
  clt_clock_counter(&counter);
  // The end reading feeds the end column and, with the start reading, the counter difference for
  // the execution time.
  if (end) {
    b->end_sec = now.seconds;
    b->end_msec = now.milliseconds;
    b->end_counter = counter.ticks;
  } else {
    b->start_sec = now.seconds;
    b->start_msec = now.milliseconds;
    b->start_counter = counter.ticks;
  }
}

int32_t clt_sqltrc_start_time_of(uint32_t* seconds, uint16_t* milliseconds) {
  const clt_sqltrc_buf* b = clt_sqltrc_cur();
  // Returns -1 when no SQL trace is open, and the outputs are then left untouched.
  if (b == nullptr) return -1;
  *seconds = b->start_sec;
  *milliseconds = b->start_msec;
  return 0;
}

void clt_sqltrc_write() {
  clt_global_data* ctx = clt_cur();
  clt_sqltrc_buf* b = clt_sqltrc_cur();
  clt_main* main = ctx != nullptr ? ctx->main : nullptr;
  if (b == nullptr || main == nullptr || main->area == nullptr || main->area->sqlca == nullptr) return;
  const rdb_sql_area* area = main->area;
  // cur_trc_block marks the buffer as in use only for the duration of this write.
  ctx->cur_trc_block = b;
  b->text = b->text_area();
  clt_main_req(main)->thread_id = 0;
  const clt_sqltrc_wants w = wants_of(main);
  if (w.line[0] || w.line[1]) {
    const uint32_t length = build_request_line(b, main, area);
    clt_sqltrc_emit(b->text, length, w.line);
  }
  bool go_on = true;
  // Only request codes that carry a statement write one. A false result skips the variables, the
  // server line and the results.
  if ((w.detail[0] || w.detail[1]) && carries_statement(area)) go_on = write_statement(b, main, area, w.detail);
  if (go_on) {
    if (w.detail[0] || w.detail[1]) clt_sqltrc_dump_variables(b, main, area, w.detail);
    if (w.stats[0] || w.stats[1]) write_server_line(b, main, w.stats);
    clt_sqltrc_results(b, main);
  }
  // The text pointer is reset to the buffer's own area for the next request.
  b->text = b->text_area();
  ctx->cur_trc_block = nullptr;
}

void clt_sqltrc_close() {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx != nullptr ? ctx->main : nullptr;
  clt_sqltrc_buf* b = clt_sqltrc_cur();
  if (main != nullptr) {
    const clt_env* env = clt_main_env(main);
    // Only the pairs kept open hold descriptors in these fields.
    const bool kept[2] = {env->pdsqltrcopenmode == CLT_SQLTRC_OPEN_CNCT, env->trcctl_keep_open == 1};
    for (int32_t pair = 0; pair < 2; ++pair) {
      if (!kept[pair]) continue;
      for (int32_t i = 0; i < 2; ++i) {
        // Each pair's two descriptors sit next to each other, at pair * 2 and pair * 2 + 1.
        int32_t& fd = main->kept_fd[pair * 2 + i];
        if (fd >= 0) close(fd);
        fd = CLT_FD_CLOSED;
      }
    }
  }
  if (b == nullptr) return;
  // The statement buffer is freed together with the block, and both context pointers to the block
  // are cleared.
  if (b->stmt_buf != nullptr) cltmem_free(b->stmt_buf, kClttrcsqModule, __LINE__);
  cltmem_free(b, kClttrcsqModule, __LINE__);
  ctx->sqltrc_block = nullptr;
  ctx->cur_trc_block = nullptr;
}
