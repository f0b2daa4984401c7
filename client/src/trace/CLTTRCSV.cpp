/*
 * Formats the SQL-trace result sections of a request and hands each to the trace kinds that ask
 * for it. An optimizer section is written, then an execution section, then three statistics
 * records built from the DISCONNECT's statistics record. Every section is built in the buffer's
 * text area, or in a larger block for a result that does not fit there. If memory for a result
 * section fails, the sections after it are not written. Statistics items are laid out as
 * "[n]NAME(value)" lines. Items the server's level word or the record's item level do not cover
 * print with empty parentheses.
 */
#include "CLTTRCSV.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTTRCEL.h"
#include "clt_sqltrc_buf.h"
#include "zk_codes.h"
#include "zk_seam.h"
#include "cltclock.h"

namespace {

constexpr const char* kClttrcsvModule = "CLTTRCSQ";

constexpr char kOptimizerHead[] = "Result of SQL Optimizer :\n";
constexpr char kExecutionHead[] = "Result of SQL Execution :\n";
// Length without the terminating NUL. The static_assert lets this one length serve both heads.
constexpr uint32_t kResultHeadLen = sizeof kOptimizerHead - 1;
static_assert(sizeof kOptimizerHead == sizeof kExecutionHead, "both heads have one length");

// The statistics record: where each item's word lies, and what the item level allows.
constexpr uint32_t kOldStatsArea = 336;
constexpr uint32_t kWaitSeconds = 0, kWaitMicros = 4;
// With the 336-byte record this word lies past the end and reads 0, so the late items and
// hash-join items stay empty.
constexpr uint32_t kItemLevelAt = 336;
constexpr uint32_t kItemLevelLate = 2;     // above: [94] to [112]
constexpr uint32_t kItemLevelHashJoin = 20;  // above: [113] to [115]
constexpr int32_t kLevelSchedule = -18;    // [92] and [93] from this level word down
constexpr int32_t kLevelLateItems = -19;   // [94] to [115]
constexpr uint32_t kMicrosPerMilli = 1000;
constexpr int kWaitItem = 9;
constexpr int kAverageItem = 98;
constexpr int kInsertsItem = 94, kFlushesItem = 95;
constexpr size_t kRecordRoom = 4096;

struct item {
  int number;
  const char* name;
};
using line = std::initializer_list<item>;

// Each inner list is one output line of the first statistics record. Its values come from
// stats::value.
const line kRecord1[] = {
    {{9, "WAITT"}, {10, "CTIME"}},
    {{11, "ROREQ"}, {12, "ROHITS"}},
    {{13, "SOREQ"}, {14, "SOHITS"}, {15, "SOCRT"}, {16, "SOMAX"}},
    {{17, "COMT"}, {18, "ROLB"}, {19, "FROW"}, {20, "DROW"}, {21, "IROW"}},
    {{22, "UROW"}, {23, "SET"}, {24, "OPEN"}, {25, "FETC"}, {26, "CLOS"}},
    {{27, "DESC"}, {28, "SEL"}, {29, "INS"}, {30, "UPD"}, {31, "DEL"}},
    {{32, "LOCK"}, {33, "CRTT"}, {34, "DRPT"}, {35, "ALTT"}, {36, "CRTI"}},
    {{37, "DRPI"}, {38, "CMTT"}, {39, "CMTC"}, {40, "CRTS"}, {41, "DRPS"}},
    {{42, "GRTR"}, {43, "GRTS"}, {44, "GRTA"}, {45, "GRTC"}, {46, "GRTD"}},
    {{47, "RVKR"}, {48, "RVKS"}, {49, "RVKA"}, {50, "RVKC"}, {51, "RVKD"}},
    {{52, "CRTV"}, {53, "DRPV"}, {54, "PRGT"}, {55, "CRTP"}, {56, "DRPP"}},
    {{57, "ALTP"}, {58, "CALL"}, {59, "DESI"}, {60, "MISC"}},
    {{61, "MAXIO"}, {62, "MAXIOM"}, {63, "MINIO"}, {64, "MINIOM"}},
    {{65, "IOTIM"}, {66, "IOTIMM"}},
};
const line kRecord2[] = {
    {{67, "DIDRC"}, {68, "DIDUC"}, {69, "DIDHC"}, {70, "DIDRD"}, {71, "DIDWT"}},
    {{72, "LBRFC"}, {73, "LBUPC"}, {74, "LBRHC"}, {75, "LBUHC"}, {76, "LBRDC"}},
    {{77, "LBWTC"}, {78, "BFSHC"}, {79, "BRDWC"}, {80, "BWTWC"}},
    {{81, "BLKWC"}, {82, "MWFN"}, {83, "MWFEC"}, {84, "MWFVL"}},
    {{85, "WFRDC"}, {86, "WFWTC"}, {87, "WBFOC"}},
    {{88, "MWHTS"}, {89, "MBSL1"}, {90, "MBSL2"}, {91, "MBSL3"}},
};
const line kSchedule = {{92, "SCHSKD"}, {93, "SCHCHG"}};
const line kRecord3[] = {
    {{94, "CINSM"}, {95, "CAFLS"}, {96, "CAFWR"}, {97, "CFMAX"}, {98, "CFAVG"}},
    {{99, "LDIRC"}, {100, "LDIUC"}, {101, "LDIHC"}, {102, "LDIRD"}},
    {{103, "LDIWT"}, {104, "LBFSHC"}},
    {{105, "ARREQ"}, {106, "ARWC"}, {107, "ARWT"}, {108, "ARWTM"}},
    {{109, "ARWTA"}, {110, "ARWTMA"}, {111, "ARSTA"}, {112, "ARSTMA"}},
};
const line kHashJoin = {{113, "HJMAX"}, {114, "HJCMC"}, {115, "HJHTC"}};

// Byte offset of an item's word in the statistics record.
uint32_t offset_of(int n) {
  constexpr uint32_t kFirstItems = 8, kWord = 4;
  constexpr uint32_t kLate[] = {236, 240, 252, 264, 268, 244, 248, 256, 260, 272, 276, 280, 288, 292, 284};  // [67]..[81]
  // Items 10 to 66 are consecutive words, so item 10 is at 8 and item 66 is at 232. Items 9 and 98
  // never get here because value() derives them.
  if (n >= 10 && n <= 66) return kFirstItems + kWord * static_cast<uint32_t>(n - 10);
  // Items 67 to 81 are not stored in item order, so a table gives each offset.
  if (n >= 67 && n <= 81) return kLate[n - 67];
  if (n >= 82 && n <= 91) return 296 + kWord * static_cast<uint32_t>(n - 82);
  if (n == 92 || n == 93) return 340 + kWord * static_cast<uint32_t>(n - 92);
  if (n >= 94 && n <= 97) return 348 + kWord * static_cast<uint32_t>(n - 94);
  if (n >= 99 && n <= 112) return 364 + kWord * static_cast<uint32_t>(n - 99);
  // Only 113 to 115 fall through to here, at 420, 424 and 428.
  return 420 + kWord * static_cast<uint32_t>(n - 113);
}

// The statistics record as the DISCONNECT kept it; words beyond what it holds read 0.
struct stats {
  const clt_main* main;
  const uint8_t* record;
  uint32_t size;
  uint32_t word(uint32_t off) const {
    // Bounds check: a word is read only when all four bytes lie inside size, so an offset of 336
    // in a 336-byte record gives 0.
    return off + sizeof(uint32_t) <= size ? clt_trc_server32(main, record + off) : 0;
  }
  uint32_t value(int n) const {
    // Wait time in milliseconds: 2 seconds and 3500 microseconds give 2000 + 3 = 2003.
    if (n == kWaitItem) return word(kWaitSeconds) * CLT_MILLIS_PER_SECOND + word(kWaitMicros) / kMicrosPerMilli;
    if (n == kAverageItem) {
      // No inserts leave no average: 0.
      const uint32_t inserts = word(offset_of(kInsertsItem));
      // Integer division of item 95 by item 94: 10 and 4 give 2.
      return inserts == 0 ? 0 : word(offset_of(kFlushesItem)) / inserts;
    }
    return word(offset_of(n));
  }
};

// Appends "[n]NAME(value)" items, blank-separated, with or without values.
size_t put_line(char* out, size_t at, const line& items, const stats* s, bool line_feed) {
  bool first = true;
  for (const item& it : items) {
    if (!first) out[at++] = ' ';
    first = false;
    if (s != nullptr) {
      // snprintf returns the length written, which advances at to the next item.
      at += static_cast<size_t>(snprintf(out + at, kRecordRoom - at, "[%d]%s(%u)", it.number, it.name, s->value(it.number)));
    } else {
      at += static_cast<size_t>(snprintf(out + at, kRecordRoom - at, "[%d]%s()", it.number, it.name));
    }
  }
  if (line_feed) out[at++] = '\n';
  return at;
}

// One result section; false when its memory failed and the record ends here.
bool write_result(clt_sqltrc_buf* b, clt_main* main, const uint8_t* block, int32_t bit, const char* head) {
  bool want[2];
  // A kind wants the section only when it is on and its report flags have the section's bit.
  for (int32_t k = 0; k < 2; ++k) want[k] = clt_sqltrc_kind_on(main, k) && (clt_sqltrc_flags(main, k) & bit) != 0;
  // Nothing to write counts as success, so the later sections still run.
  if ((!want[0] && !want[1]) || block == nullptr) return true;
  // The block is a length word in server byte order followed by that many bytes of result text.
  const uint32_t length = clt_trc_server32(main, block);
  const uint32_t total = kResultHeadLen + length;
  char* out = b->text_area();
  // A result larger than the text area is built in its own block, and b->text points there while
  // it is built.
  if (total > b->text_size) {
    out = static_cast<char*>(cltmem_alloc(total, 0, kClttrcsvModule, __LINE__));
    if (out == nullptr) {
      clt_errlog_msg(CLT_LOG_CLIENT_ERROR, CLT_LOG_REASON_MEMORY, kClttrcsvModule, static_cast<int32_t>(__LINE__));
      return false;
    }
    b->text = out;
  }
  memcpy(out, head, kResultHeadLen);
  memcpy(out + kResultHeadLen, block + sizeof(uint32_t), length);
  clt_sqltrc_emit(out, total, want);
  if (out != b->text_area()) cltmem_free(out, kClttrcsvModule, __LINE__);
  // The block is freed once both kinds have had the record, and b->text goes back to the text area
  // for the next record.
  b->text = b->text_area();
  return true;
}

void write_statistics(clt_sqltrc_buf* b, clt_main* main) {
  bool want[2];
  for (int32_t k = 0; k < 2; ++k) {
    want[k] = clt_sqltrc_kind_on(main, k) && (clt_sqltrc_flags(main, k) & CLT_REP_UAP) != 0;
  }
  const uint8_t* record = clt_main_reply(main)->disc_trace;
  if ((!want[0] && !want[1]) || record == nullptr) return;
  // A disc_area_size of 0 means the 336-byte record.
  const stats s{main, record, main->disc_area_size != 0 ? main->disc_area_size : kOldStatsArea};
  const clt_env* env = clt_main_env(main);
  char* out = b->text_area();
  size_t at = static_cast<size_t>(snprintf(
      out, kRecordRoom,
      "UAP INFORMATION :\n[1]UAPNAME(%s)\n[2]SVHOST(%s) [3]SVPORT(%u) [4]SVNAME(%s) [5]CNCTNO(%ld)\n"
      "[6]SVPID(%ld) [7]CLPID(%ld) [8]CLTTID(%ld)\n",
      env->pdcltapname, env->pdfeshost, static_cast<unsigned>(ntohs(main->srv_port)), env->pdservicegrp,
      static_cast<long>(main->cnct_number), static_cast<long>(main->srv_pid), static_cast<long>(main->clt_pid),
      static_cast<long>(clt_main_req(main)->thread_id)));
  // The first record is the UAP header and items 9 to 66, emitted as one piece.
  for (const line& l : kRecord1) at = put_line(out, at, l, &s, true);
  clt_sqltrc_emit(out, static_cast<uint32_t>(at), want);

  at = 0;
  for (const line& l : kRecord2) at = put_line(out, at, l, &s, true);
  // Items 92 and 93 carry values only when the server's level word is -18 or lower. Otherwise they
  // print as "[92]SCHSKD() [93]SCHCHG()".
  at = put_line(out, at, kSchedule, clt_level_word_at_most(main, kLevelSchedule) ? &s : nullptr, true);
  clt_sqltrc_emit(out, static_cast<uint32_t>(at), want);

  at = 0;
  const uint32_t item_level = s.word(kItemLevelAt);
  // Late items need level word -19 or lower and an item level above 2. Hash-join items also need
  // an item level above 20.
  const bool late = clt_level_word_at_most(main, kLevelLateItems) && item_level > kItemLevelLate;
  for (const line& l : kRecord3) at = put_line(out, at, l, late ? &s : nullptr, true);
  at = put_line(out, at, kHashJoin, late && item_level > kItemLevelHashJoin ? &s : nullptr, true);
  // One extra line feed ends the last statistics record with a blank line.
  out[at++] = '\n';
  clt_sqltrc_emit(out, static_cast<uint32_t>(at), want);
}

}  // namespace

// Writes the byte as two hex digits and a blank, so dest needs 4 bytes. It returns the byte itself
// when printable, else '.'. For example, 0x41 gives "41 " and 'A', and 0x0a gives "0a " and '.'.
char clt_hexdump_char(uint8_t byte, char* dest) {
  constexpr uint8_t kLow = 0x20, kHigh = 0x7E;
  snprintf(dest, 4, "%02x ", byte);
  return byte >= kLow && byte <= kHigh ? static_cast<char>(byte) : '.';
}

void clt_sqltrc_results(clt_sqltrc_buf* b, clt_main* main) {
  const clt_reply_conn* rc = clt_main_reply(main);
  // A false return means a result block could not be allocated, and the later sections are
  // skipped.
  if (!write_result(b, main, rc->apinf2, CLT_REP_OPTIMIZER, kOptimizerHead)) return;
  if (!write_result(b, main, rc->sqltrc, CLT_REP_RESULT, kExecutionHead)) return;
  write_statistics(b, main);
}
