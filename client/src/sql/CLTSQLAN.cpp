/*
 * Reads a server reply body and moves what it carries into the caller's SQLCA, SQLDAs, name and
 * character-set areas, and into blocks kept on the reply connection. A bounds-checked view reads
 * every number in the server's byte order, and parts are found through offsets in a body
 * directory. clt_reply_analyse fixes the order: extension blocks and trace data, array counts,
 * status flags, the SQLCA through complete, then descriptions or converted rows, then names. A
 * malformed part is reported through refuse. The connection's state word is marked as analysing on
 * entry and as analysed on each exit; clt_reply_analyse_row is a shorter route for row replies
 * that the convert service handles alone.
 */
#include "CLTSQLAN.h"

#include <arpa/inet.h>
#include <inttypes.h>
#include <string.h>

#include <algorithm>
#include <array>

#include "zk_bytes.h"
#include "CLTCNTL.h"
#include "CLTCOMCTX.h"
#include "CLTENV.h"
#include "CLTMEM.h"
#include "CLTSQLDA.h"
#include "zk_codes.h"
#include "CLTRPCPR.h"
#include "CLTRPCSS.h"
#include "zk_seam.h"
#include "CLTUTL.h"
#include "clt_cnv.h"
#include "cltsqlsl.h"
#include "zk_reply_body.h"

// Services set from outside this file; both analysis entry points test convert for null before
// they call it, and treat a null as a refusal or a client error.
clt_reply_services clt_reply_svc{};

namespace {

constexpr const char* kCltsqlanModule = "CLTSQLAN";
constexpr const char* kMsgRdNoRows = "JXZ2100I . R. NO ROWS SATISFYING SEARCH CONDITION";
constexpr const char* kMsgLogMemory = "KFPZ02406-E Error occurred in Marlo/client, reason=%s, inf=%d:%s:%d\n";

// Room given to a converted SQLCA message in the UCS-2 modes; in the other conversion modes the
// room equals the kept length.
constexpr uint32_t kUcs2Room = 254;
constexpr char kNameRequest = 'S';
constexpr uint8_t kComplementedBlank = 0xDF;

// Function codes the analysis tells apart.
enum : int32_t {
  kFetch = 1,
  kPrepare = 3,
  kDescribe = 9,
  kConnect = 13,
  kHvar = 19,
  kCall = 20,
  kDescType = 35,
  kResultDesc = 38,
  kResultFetch = 39,
  kAui2 = 2,
  kAux = 7,
};

// Body directory.
constexpr uint32_t kBodyCharset = 32;

// SQLCA part.
constexpr uint32_t kCaIdent = 0;
constexpr uint32_t kCaMessage = 8;
constexpr uint32_t kCaErrd = 16;
constexpr uint32_t kCaWarn = 40;
constexpr uint32_t kCaSource = 44;
constexpr uint32_t kCaLine = 56;
constexpr uint32_t kCaSize = 60;
constexpr uint32_t kCaSourceSize = 12;
// Offset 16 + 16 + 2 = 34 from the start of the SQLCA part.
constexpr uint32_t kCaKind = kCaErrd + 4 * 4 + 2;  // second half of sqlerrd[4]: PREPARE's statement kind
constexpr int kErrdCount = 6;
constexpr int kWarnBits = 8;
// The flags of a half-byte of warning bits, first bit the highest.
constexpr int kWarnNibbleBits = 4;
constexpr uint8_t kWarnNibbleMask = 0x0F;
// Built at compile time with sixteen rows of four flag characters each; for example nibble 0x0A
// (binary 1010) gives WARN, BLANK, WARN, BLANK.
constexpr auto kWarnNibbles = [] {
  std::array<std::array<char, kWarnNibbleBits>, kWarnNibbleMask + 1> flags{};
  for (int n = 0; n <= kWarnNibbleMask; ++n) {
    // 0x08 >> b tests bit 3 for b = 0 down to bit 0 for b = 3, so the first character belongs to
    // the highest bit.
    for (int b = 0; b < kWarnNibbleBits; ++b) flags[n][b] = (n & (0x08 >> b)) != 0 ? CLT_WARN : CLT_BLANK;
  }
  return flags;
}();

// PREPARE directory, relative to its own start.
constexpr uint32_t kPrepInNames = 8;
constexpr uint32_t kPrepTypeNames = 12;
constexpr uint32_t kPrepOutNames = 24;

// Status part.
constexpr uint32_t kStSqlstate = 0;
constexpr uint32_t kStHold = 6;
constexpr uint32_t kStFlags7 = 7;
constexpr uint32_t kStFlags16 = 16;
constexpr uint32_t kStSize = 17;
constexpr uint8_t kSt7Reconnect1 = 0x08;
constexpr uint8_t kSt7Reconnect0 = 0x10;
constexpr uint8_t kSt7CursorsClosed = 0x40;
constexpr uint8_t kSt16Finished = 0x08;
constexpr uint8_t kSt16ArrayInsert = 0x01;
constexpr uint8_t kSt16Notice = 0x04;
constexpr uint32_t kLevelNotice = 21;
constexpr uint32_t kStResult = 5;

// Extension part.
constexpr uint32_t kExtTrace = 4;
constexpr uint32_t kExtWriteLine = 16;
constexpr uint32_t kExtTrcctl = 32;
constexpr uint32_t kExtErrlog = 36;
constexpr uint32_t kExtAuth = 40;
constexpr uint32_t kExtKeep16 = 44;
constexpr uint32_t kExtNames = 48;
constexpr uint32_t kExtTypeNames = 12;
constexpr uint32_t kExtVariant = 24;
constexpr uint32_t kVariant5 = 5;
constexpr uint32_t kExtFirstField = 4;  // the part's first word
constexpr uint32_t kApinfSplit = 132;
constexpr uint32_t kApinfFirstLen = 12;
constexpr uint32_t kApinfHead = 28;
constexpr uint32_t kApinfHeadWord = 24;
constexpr int32_t kReplvlSplit = 0x04;
constexpr uint32_t kAuthSecond = 32;
constexpr uint32_t kNameEntry = 32;
constexpr uint32_t kUcs2NameField = 60;
constexpr uint32_t kUcs2NameEntry = 62;

// Server levels of the gates.
constexpr uint32_t kLevelExt = 13;
constexpr uint32_t kLevelReconnect = 18;
constexpr uint32_t kLevelWriteLine = 18;
constexpr uint32_t kLevelSqltrc = 20;
constexpr uint32_t kLevelErrlog = 21;
constexpr uint32_t kLevelAuth = 22;
constexpr uint32_t kLevelCursors = 24;
constexpr uint32_t kLevelNames = 26;
constexpr uint32_t kLevelArrayCheck = 19;
constexpr uint32_t kLevelArrayCount = 18;
constexpr uint32_t kExtArrayCounts = 28;

// Description part.
constexpr uint32_t kDescSqln = 12;
constexpr uint32_t kDescSqld = 14;
constexpr uint32_t kDescEntries = 16;
constexpr uint32_t kDescEntry = 16;
constexpr int16_t kDescMax = 30000;


// The reply body as far as it was received; numbers in the server's order.
struct view {
  // Start of the body; all offsets below are taken from here.
  const uint8_t* p = nullptr;
  // Set by make_view to the body's declared length, never more than what was received, so trailing
  // received bytes are out of reach.
  uint32_t total = 0;
  // False only when the connection's main block gives a nonzero byte order.
  bool big_endian = true;

  // Written without off + n so nothing can wrap: with total 20, off 10 and n = UINT32_MAX, n is
  // compared with 10 and the call returns false.
  bool has(uint32_t off, uint32_t n) const { return off <= total && n <= total - off; }
  // No bounds check; each caller first proves the four bytes with has or u32_at.
  uint32_t u32(uint32_t off) const { return big_endian ? get_be32(p + off) : get_le32(p + off); }
  uint16_t u16(uint32_t off) const {
    return big_endian ? static_cast<uint16_t>(p[off] << 8 | p[off + 1]) : static_cast<uint16_t>(p[off + 1] << 8 | p[off]);
  }
  // A u32 that must lie inside the body; false when it does not.
  bool u32_at(uint32_t off, uint32_t* out) const {
    if (!has(off, sizeof(uint32_t))) return false;
    *out = u32(off);
    return true;
  }
  // The position `off` bytes past `base`, reckoned as the server reckons
  // it, in 32 bits (a part may stand before the part that points at it),
  // and checked against the body. Reads go through the checked position
  // only, never through base and offset added to a pointer one by one.
  bool at(uint32_t base, uint32_t off, uint32_t* pos) const {
    // Unsigned addition wraps modulo 2^32, so base 0x20 plus offset 0xFFFFFFF0 gives 0x10, a
    // position before the base.
    const uint32_t p = base + off;
    // A position equal to total passes, so any read from it still needs its own has check.
    if (p > total) return false;
    *pos = p;
    return true;
  }
  // The u32 `off` bytes past `base`.
  bool u32_at(uint32_t base, uint32_t off, uint32_t* out) const {
    uint32_t pos = 0;
    return at(base, off, &pos) && u32_at(pos, out);
  }
};

// The default locator, so clt_reply_cur returns null until a locator is installed.
clt_reply_conn* no_conn() { return nullptr; }
clt_reply_locator g_locator = no_conn;

// A view of a received body in the byte order of `main`: its total length
// must lie within what came.
bool make_view(const clt_main* main, const uint8_t* body, uint32_t received, view* v) {
  v->p = body;
  // Big-endian when there is no main block or its byte order is zero; the order is set before the
  // length check so the view is usable even on failure.
  v->big_endian = main == nullptr || main->byteorder == 0;
  // Four bytes are the least that can hold the declared total.
  if (body == nullptr || received < sizeof(uint32_t)) return false;
  v->total = received;
  // total is briefly the received length; the declared length read here then replaces it.
  const uint32_t total = v->u32(CLT_BODY_TOTAL);
  // A body that claims more than arrived is refused whole.
  if (total > received) return false;
  v->total = total;
  return true;
}

// No environment means no conversion.
uint8_t cnv_mode(const clt_env* env) { return env != nullptr ? env->pdcltcnvmode : uint8_t{CLT_CNV_NOUSE}; }
// In these two modes texts are copied byte for byte; every other mode goes through convert_text.
bool plain_mode(uint8_t mode) { return mode == CLT_CNV_NOUSE || mode == CLT_CNV_AUTO; }

// Reports the reply as a server error tagged with this module and the caller's line; callers
// return clt_report's result, compared with zero where a bool is wanted.
int32_t refuse(rdb_sql_area* area, int32_t line) {
  return clt_report(area, kCltsqlanModule, line, CLT_SQL_SERVER_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_SERVER_ERROR, kCltsqlanModule, line);
}

int32_t client_error(rdb_sql_area* area, int32_t line) {
  return clt_report(area, kCltsqlanModule, line, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_CLIENT_ERROR, kCltsqlanModule, line);
}

// Converts a text through slot 2 into a field of `room` bytes, blank-filled
// first; a text longer than the field keeps the characters that fit. The
// text is copied unchanged when it cannot be converted.
uint16_t convert_text(const uint8_t* text, uint32_t len, char* field, uint32_t room) {
  // Blank-filled first so that a shorter converted text leaves blanks, not old bytes, in the rest
  // of the field.
  memset(field, CLT_BLANK, room);
  int32_t source_length = static_cast<int32_t>(len);
  int32_t target_size = static_cast<int32_t>(room);
  int32_t out = 0;
  uint32_t replaced = 0;
  // A conversion counts only when it returns non-negative and its output fits the room; otherwise
  // the raw copy below is used.
  if (clt_cnv_convert(CLT_CNV_SLOT_SERVER, &source_length, reinterpret_cast<const char*>(text), &target_size, field,
                      &out, &replaced, CLT_CNV_STORE) >= 0 &&
      static_cast<uint32_t>(out) <= room) {
    return static_cast<uint16_t>(out);
  }
  // For example a 40-byte text into a 30-byte field keeps the first 30 bytes unconverted.
  const uint32_t n = std::min(len, room);
  memcpy(field, text, n);
  return static_cast<uint16_t>(n);
}

// Replaces a kept block by a new copy; false when there is no memory.
bool keep_block(uint8_t** slot, uint32_t size, rdb_sql_area* area, int32_t line) {
  // The old block is freed before the new one is taken, so on failure the slot is left null, never
  // dangling.
  if (*slot != nullptr) cltmem_free(*slot, kCltsqlanModule, line);
  *slot = static_cast<uint8_t*>(cltmem_alloc(size, 0, kCltsqlanModule, line));
  // A failed allocation is reported as no memory together with the size asked for.
  if (*slot != nullptr) return true;
  clt_report(area, kCltsqlanModule, line, CLT_SQL_NO_MEMORY, CLT_SQLSTATE_DEFAULT, CLT_MSG_NO_MEMORY, CLT_MEMORY_AREA_PROCESS, size);
  return false;
}

// Host byte order, unlike the length word of apinf2, which is kept in the server's order.
void put_host32(uint8_t* p, uint32_t v) { memcpy(p, &v, sizeof v); }

// The blocks of the extension part at E+4, E+8 and E+20.
bool keep_extension_blocks(const view& v, uint32_t ext, clt_main* main, clt_env* env, clt_reply_conn* rc,
                           rdb_sql_area* area) {
  uint32_t off = 0;
  uint32_t pos = 0;
  // An offset of zero means the part holds no trace block; the block has a fixed size and is kept
  // byte for byte.
  if (v.u32_at(ext, kExtTrace, &off) && off != 0) {
    if (!v.at(ext, off, &pos) || !v.has(pos, CLT_REPLY_TRACE_BLOCK)) return refuse(area, __LINE__) == 0;
    if (!keep_block(&rc->trace_block, CLT_REPLY_TRACE_BLOCK, area, __LINE__)) return false;
    memcpy(rc->trace_block, v.p + pos, CLT_REPLY_TRACE_BLOCK);
  }
  // APINF data is a u32 length followed by that many bytes; both the length word and the data must
  // lie inside the body.
  if (v.u32_at(ext, CLT_EXT_APINF, &off) && off != 0) {
    uint32_t at = 0;
    uint32_t len = 0;
    uint32_t data_at = 0;
    if (!v.at(ext, off, &at) || !v.u32_at(at, &len) || !v.at(at, sizeof len, &data_at) || !v.has(data_at, len)) {
      return refuse(area, __LINE__) == 0;
    }
    const uint8_t* data = v.p + data_at;
    // A nonempty path means the optimizer data is also wanted in a file, so the data goes to
    // rc->apinf with its own header.
    const char* path = main != nullptr ? clt_text(main, CLT_TEXT_TAAPINFPATH) : nullptr;
    const bool to_file = path != nullptr && path[0] != '\0';
    uint32_t first = len;
    // Either SQL trace's report level may ask for the optimizer result.
    if (to_file && ((env->pduapreplvl | env->trcctl_bits) & kReplvlSplit) != 0 && clt_main_level_at_least(main, 23)) {
      uint32_t rec = 0;
      uint32_t rec_at = 0;
      // The split point is the u32 at offset 12 of a record whose offset sits 132 bytes into the
      // data, and it may not exceed the data's length.
      if (!v.u32_at(data_at, kApinfSplit, &rec) || !v.at(data_at, rec, &rec_at) ||
          !v.u32_at(rec_at, kApinfFirstLen, &first) || first > len) {
        return refuse(area, __LINE__) == 0;
      }
    }
    if (to_file) {
      // Example: len 500 and first 120 give a 148-byte block, a zeroed 28-byte header whose first
      // word is 144, then 120 bytes of data.
      if (!keep_block(&rc->apinf, first + kApinfHead, area, __LINE__)) return false;
      memset(rc->apinf, 0, kApinfHead);
      put_host32(rc->apinf, first + kApinfHeadWord);
      memcpy(rc->apinf + kApinfHead, data, first);
    }
    // Whatever the file copy did not take goes to apinf2; without a file that is all of it.
    if (!to_file || first < len) {
      const uint32_t rest = to_file ? len - first : len;
      if (!keep_block(&rc->apinf2, rest + sizeof len, area, __LINE__)) return false;
      // The reply's own length word is copied first; when the data was split it is rewritten as
      // the rest, in network order for a big-endian server.
      memcpy(rc->apinf2, v.p + at, sizeof len);
      if (to_file) {
        const uint32_t be = v.big_endian ? htonl(rest) : rest;
        memcpy(rc->apinf2, &be, sizeof be);
      }
      memcpy(rc->apinf2 + sizeof len, data + (to_file ? first : 0), rest);
    }
  }
  // The SQL trace data is kept as it came, its length word included, and only from server level
  // 20.
  if (clt_main_level_at_least(main, kLevelSqltrc) && v.u32_at(ext, CLT_EXT_SQLTRC, &off) && off != 0) {
    uint32_t len = 0;
    uint32_t data_at = 0;
    if (!v.at(ext, off, &pos) || !v.u32_at(pos, &len) || !v.at(pos, sizeof len, &data_at) || !v.has(data_at, len)) {
      return refuse(area, __LINE__) == 0;
    }
    if (!keep_block(&rc->sqltrc, len + sizeof len, area, __LINE__)) return false;
    memcpy(rc->sqltrc, v.p + pos, len + sizeof len);
  }
  return true;
}

// Steps 6 to 10: the further data of the extension part.
bool keep_extension_data(const view& v, uint32_t ext, clt_main* main, clt_env* env, clt_reply_conn* rc,
                         rdb_sql_area* area) {
  uint32_t off = 0;
  uint32_t at = 0;
  // The trace-control block has a fixed size; its fields are a u32 at 0, a u32 at 4, a u16 at 8
  // and single bytes at 10 and 11.
  if (clt_main_level_at_least(main, kLevelSqltrc) && v.u32_at(ext, kExtTrcctl, &off) && off != 0) {
    if (!v.at(ext, off, &at) || !v.has(at, CLT_REPLY_TRCCTL_SIZE)) return refuse(area, __LINE__) == 0;
    main->srvtrc_value = v.u32(at);
    main->srvtrc_count = v.u32(at + 4);
    main->srvtrc_prmsize = v.u16(at + 8);
    main->srvtrc_mask = v.p[at + 10];
    main->srvtrc_mode = v.p[at + 11];
    main->srvtrc_pending = 0xFF;
  }
  if (clt_main_level_at_least(main, kLevelErrlog) && v.u32_at(ext, kExtErrlog, &off) && off != 0) {
    // The error-log text may run to the end of the body, but clt_reply_keep_errlog needs a NUL
    // within that room.
    if (!v.at(ext, off, &at) || clt_reply_keep_errlog(rc, v.p + at, v.total - at) != 0) return refuse(area, __LINE__) == 0;
  }
  if (clt_main_level_at_least(main, kLevelAuth) && v.u32_at(ext, kExtAuth, &off) && off != 0) {
    // Both length words, at 0 and 32, must be inside the body before either is read.
    if (!v.at(ext, off, &at) || !v.has(at, kAuthSecond + sizeof(uint16_t))) return refuse(area, __LINE__) == 0;
    const uint16_t len1 = v.u16(at);
    const uint16_t len2 = v.u16(at + kAuthSecond);
    // Neither field may reach beyond its 30 bytes.
    if (len1 > CLT_AUTH_FIELD_SIZE || len2 > CLT_AUTH_FIELD_SIZE || !v.has(at + kAuthSecond + 2, len2)) {
      return refuse(area, __LINE__) == 0;
    }
    // Without an identity to fill, the connection is still marked as authenticated.
    clt_req_ctx req = clt_req_cur();
    if (req.identity != nullptr) {
      // The identifier arrives complemented; each byte is inverted back and the result is
      // NUL-terminated at len1.
      for (uint16_t i = 0; i < len1; ++i) req.identity->plain_id[i] = static_cast<char>(~v.p[at + 2 + i]);
      req.identity->plain_id[len1] = '\0';
      // The password stays complemented: the field is filled with complemented blanks and the
      // reply's bytes are laid over it.
      memset(req.identity->password, kComplementedBlank, CLT_AUTH_FIELD_SIZE);
      memcpy(req.identity->password, v.p + at + kAuthSecond + 2, len2);
    }
    if (req.conn != nullptr) req.conn->sess_auth = CLT_YES;
  }
  if (clt_main_level_at_least(main, kLevelAuth) && v.u32_at(ext, kExtKeep16, &off) && off != 0) {
    if (!v.at(ext, off, &at) || !v.has(at, CLT_REPLY_EXT44_SIZE)) return refuse(area, __LINE__) == 0;
    // The block is kept verbatim, and ext44_kept records that it came.
    memcpy(rc->ext44, v.p + at, CLT_REPLY_EXT44_SIZE);
    rc->ext44_kept = 1;
  }
  // Only when the caller registered a name-pair area; the reply holds two 32-byte entries, each a
  // u16 length and the name.
  if (clt_main_level_at_least(main, kLevelNames) && v.u32_at(ext, kExtNames, &off) && off != 0 && area->namepair != nullptr) {
    if (!v.at(ext, off, &at) || !v.has(at, kNameEntry * 2)) return refuse(area, __LINE__) == 0;
    const uint8_t mode = cnv_mode(env);
    auto* out = static_cast<uint8_t*>(area->namepair);
    for (int i = 0; i < 2; ++i) {
      const uint32_t src = at + kNameEntry * static_cast<uint32_t>(i);
      // A length above the field is cut to CLT_NAME_FIELD rather than refused.
      const uint16_t len = std::min<uint16_t>(v.u16(src), CLT_NAME_FIELD);
      // The UCS-2 modes use 62-byte entries with 60 bytes of room; the other modes use 32-byte
      // entries with CLT_NAME_FIELD bytes of room.
      const uint32_t entry = clt_cnv_ucs2_mode(mode) ? kUcs2NameEntry : kNameEntry;
      const uint32_t room = clt_cnv_ucs2_mode(mode) ? kUcs2NameField : CLT_NAME_FIELD;
      uint8_t* dst = out + entry * static_cast<uint32_t>(i);
      uint16_t stored = len;
      // A plain copy touches only len bytes, so the rest of the field keeps what it held.
      if (plain_mode(mode)) {
        memcpy(dst + 2, v.p + src + 2, len);
      } else {
        stored = convert_text(v.p + src + 2, len, reinterpret_cast<char*>(dst + 2), room);
      }
      // The stored length goes in host order at the start of each entry.
      memcpy(dst, &stored, sizeof stored);
    }
  }
  return true;
}

// A description part into the caller's SQLDA.
bool copy_description(const view& v, uint32_t at, SQLDA* da, rdb_sql_area* area) {
  // The header is 16 bytes: the identifier, sqln at 12 and sqld at 14, with entries of 16 bytes
  // after it.
  if (!v.has(at, kDescEntries)) return refuse(area, __LINE__) == 0;
  const int16_t sqln = static_cast<int16_t>(v.u16(at + kDescSqln));
  const int16_t sqld = static_cast<int16_t>(v.u16(at + kDescSqld));
  // Negative counts or counts above 30000 are refused before anything is written to the SQLDA.
  if (sqln < 0 || sqld < 0 || sqln > kDescMax || sqld > kDescMax) return refuse(area, __LINE__) == 0;
  memcpy(da->sqldaid, v.p + at, sizeof da->sqldaid);
  da->sqld = sqld;
  // The entries come only when the reply holds them all and the caller has room.
  if (sqln < sqld || sqld > da->sqln) return true;
  // Example: reply sqld 5 and caller sqln 3 return before this point with da->sqld set to 5 and no
  // entries copied, so the caller learns how many variables it needs.
  if (!v.has(at + kDescEntries, static_cast<uint32_t>(sqld) * kDescEntry)) return refuse(area, __LINE__) == 0;
  // The entries run on past the declared one-element array.
  SQLVAR* vars = &da->sqlvar[0];
  // Each entry: byte 0 to sqlrsv, byte 1 the type code, a u16 at 2, then the length field, whose
  // form depends on the type code.
  for (int16_t i = 0; i < sqld; ++i) {
    const uint32_t e = at + kDescEntries + static_cast<uint32_t>(i) * kDescEntry;
    SQLVAR& var = vars[i];
    var.sqlrsv = v.p[e];
    var.sqlcod = v.p[e + 1];
    var.XDIM = static_cast<int16_t>(v.u16(e + 2));
    const uint8_t code = var.sqlcod;
    // The first group reads precision and scale bytes at 4 and 5 and a u16 at 6, the second a
    // 32-bit length at 4, and all other codes a 16-bit length at 4 and a u16 at 6.
    const bool decimal = code == 0x64 || code == 0x65 || code == 0x6E || code == 0x6F || (code >= 0xE4 && code <= 0xE7);
    const bool long_type = (code >= 0x90 && code <= 0x93) || code == 0x98 || code == 0x99;
    if (decimal) {
      var.len.d.sqlprcsn = v.p[e + 4];
      var.len.d.sqlscale = v.p[e + 5];
      var.len.s.SYS = v.u16(e + 6);
    } else if (long_type) {
      var.len.sqllen32 = v.u32(e + 4);
    } else {
      var.len.s.sqllen = static_cast<int16_t>(v.u16(e + 4));
      var.len.s.SYS = v.u16(e + 6);
    }
    // The data and indicator pointers are cleared; the caller has to set them before using the
    // SQLDA.
    var.SQLDATA = nullptr;
    var.SQLIND = nullptr;
  }
  return true;
}

// The per-column values of a description into the caller's
// registered array, one u32 per variable from position `first` on; zeros
// when the reply has none.
bool copy_per_column(const view& v, uint32_t at, uint32_t first, const SQLDA* da, clt_main* main, rdb_sql_area* area,
                     uint32_t* written) {
  *written = 0;
  // Nothing is written unless the caller registered a per-column array; written stays 0, so
  // PREPARE's second pass then starts at 0.
  if (main->param_flag == 0 || main->param_pointer == nullptr || da == nullptr || da->sqld <= 0) return true;
  // The server's count never takes the copy past the caller's SQLDA.
  const uint32_t count = static_cast<uint32_t>(std::min(da->sqld, std::max<int16_t>(da->sqln, 0)));
  // An offset of zero means no per-column part: the count of zeros is still written.
  if (at != 0 && !v.has(at, count * sizeof(uint32_t))) return refuse(area, __LINE__) == 0;
  // first lets the PREPARE input pass append after the output pass, so with 4 output values the
  // input values begin at out[4].
  auto* out = static_cast<uint32_t*>(main->param_pointer) + first;
  for (uint32_t i = 0; i < count; ++i) out[i] = at != 0 ? v.u32(at + i * sizeof(uint32_t)) : 0;
  *written = count;
  return true;
}

// A character-set part into the caller's area of the same
// shape. The lists go only as far as the caller's own entry counts.
bool copy_charset(const view& v, uint32_t at, void* target, rdb_sql_area* area) {
  constexpr uint32_t kCodes = 32;
  constexpr uint32_t kNameEntrySize = 64;
  // No area to fill is no error.
  if (target == nullptr) return true;
  // The fixed head is 32 bytes; its four i16 counts sit at 12, 14, 16 and 18.
  if (!v.has(at, kCodes)) return refuse(area, __LINE__) == 0;
  auto* out = static_cast<uint8_t*>(target);
  int16_t own_codes;
  int16_t own_names;
  // The caller's area holds its own allocated counts for codes and names, at 12 and 16.
  memcpy(&own_codes, out + 12, sizeof own_codes);
  memcpy(&own_names, out + 16, sizeof own_names);
  // The counts are, in order, codes allocated, codes in use, names allocated and names in use.
  const int16_t counts[4] = {static_cast<int16_t>(v.u16(at + 12)), static_cast<int16_t>(v.u16(at + 14)),
                             static_cast<int16_t>(v.u16(at + 16)), static_cast<int16_t>(v.u16(at + 18))};
  for (int16_t c : counts) {
    if (c < 0) return refuse(area, __LINE__) == 0;
  }
  // A negative count has been refused just above, so these conversions cannot yield huge values.
  const uint32_t codes_in_use = static_cast<uint32_t>(counts[1]);
  const uint32_t names_in_use = static_cast<uint32_t>(counts[3]);
  // In the reply the names follow the codes in use directly, while in the caller's area they
  // follow all of own_codes; with 3 codes in use and own_codes 10, reply names start at 38 and the
  // caller's at 52.
  const uint32_t names_at = kCodes + codes_in_use * sizeof(uint16_t);
  // A list is copied only when its in-use count fits both the reply's allocation and the caller's;
  // otherwise it is skipped without refusing.
  const bool codes = counts[1] <= counts[0] && counts[1] <= own_codes;
  // The caller's area keeps room for all its allocated code entries before
  // the names; the part packs the codes to those in use.
  const bool names = counts[3] <= counts[2] && counts[3] <= own_names && own_codes >= 0;
  const uint32_t own_names_at = kCodes + static_cast<uint32_t>(std::max<int16_t>(own_codes, 0)) * sizeof(uint16_t);
  uint32_t names_pos = 0;
  // Bounds are checked only for the lists that are about to be copied.
  if ((codes && !v.has(at + kCodes, codes_in_use * sizeof(uint16_t))) ||
      (names && (!v.at(at, names_at, &names_pos) || !v.has(names_pos, names_in_use * kNameEntrySize)))) {
    return refuse(area, __LINE__) == 0;
  }
  // The first 8 bytes are copied as they came; bytes 8 to 11 of the caller's area are left
  // untouched.
  memcpy(out, v.p + at, 8);
  // The allocated counts stay the caller's; the in-use counts never claim
  // more than the caller allocated.
  const int16_t reported[4] = {own_codes, std::min(counts[1], std::max<int16_t>(own_codes, 0)), own_names,
                               std::min(counts[3], std::max<int16_t>(own_names, 0))};
  // The counts are written in host order even when a list was skipped.
  memcpy(out + 12, reported, sizeof reported);
  // Codes are converted one u16 at a time into host order.
  if (codes) {
    for (uint32_t i = 0; i < codes_in_use; ++i) {
      const uint16_t code = v.u16(at + kCodes + i * sizeof(uint16_t));
      memcpy(out + kCodes + i * sizeof(uint16_t), &code, sizeof code);
    }
  }
  // Each 64-byte name entry is copied whole, then the u16 at the start of each 32-byte half is
  // rewritten in host order.
  if (names) {
    for (uint32_t i = 0; i < names_in_use; ++i) {
      const uint32_t src = names_pos + i * kNameEntrySize;
      uint8_t* dst = out + own_names_at + i * kNameEntrySize;
      memcpy(dst, v.p + src, kNameEntrySize);
      for (uint32_t half = 0; half < kNameEntrySize; half += kNameEntry) {
        const uint16_t len = v.u16(src + half);
        memcpy(dst + half, &len, sizeof len);
      }
    }
  }
  return true;
}

// One column name, copied or converted, into the entry at `dst` (u16
// length, then the name's room); names longer than 30 bytes are refused.
bool store_name(const view& v, uint32_t src, uint16_t len, uint8_t* dst, uint8_t mode) {
  // Refusing here makes the calling copy function refuse the whole part.
  if (len > CLT_NAME_FIELD) return false;
  uint16_t stored = len;
  // A zero length stores 0 and leaves the field as it was.
  if (len != 0) {
    if (plain_mode(mode)) {
      memcpy(dst + 2, v.p + src, len);
    } else {
      // The UCS-2 modes give the conversion 60 bytes; other modes give it exactly len, so the
      // converted text cannot grow.
      stored = convert_text(v.p + src, len, reinterpret_cast<char*>(dst + 2), clt_cnv_ucs2_mode(mode) ? kUcs2NameField : len);
    }
  }
  // The length word is written after the text, in host order.
  memcpy(dst, &stored, sizeof stored);
  return true;
}

// Column names into a column-name area of the non-UCS-2 modes
// (u16 count, then entries of u16 length and 30 bytes).
bool copy_names(const view& v, uint32_t at, const SQLDA* da, void* names, uint8_t mode, rdb_sql_area* area) {
  // A missing target area or SQLDA is the caller's error, not the server's.
  if (names == nullptr || da == nullptr) return client_error(area, __LINE__) == 0;
  if (!v.has(at, sizeof(uint16_t))) return refuse(area, __LINE__) == 0;
  // Reply entries are fixed 32-byte slots, a u16 length and 30 bytes, whatever the name's length.
  const uint16_t count = v.u16(at);
  // No more names than the caller's SQLDA has room for, and all of the slots must lie inside the
  // body.
  if (count > static_cast<uint16_t>(std::max<int16_t>(da->sqln, 0)) ||
      !v.has(at + 2, static_cast<uint32_t>(count) * kNameEntry)) {
    return refuse(area, __LINE__) == 0;
  }
  // The caller's entries are 62 bytes in the UCS-2 modes, otherwise 32.
  const uint32_t entry_size = clt_cnv_ucs2_mode(mode) ? kUcs2NameEntry : kNameEntry;
  auto* out = static_cast<uint8_t*>(names);
  memcpy(out, &count, sizeof count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t src = at + 2 + static_cast<uint32_t>(i) * kNameEntry;
    if (!store_name(v, src + 2, v.u16(src), out + 2 + static_cast<uint32_t>(i) * entry_size, mode)) {
      return refuse(area, __LINE__) == 0;
    }
  }
  return true;
}

// The type names of user-defined types into the caller's
// type-name area, one entry per variable of the description; the part
// holds two packed names for each variable of type 0x82 or 0x83.
bool copy_type_names(const view& v, uint32_t at, const SQLDA* da, void* target, uint8_t mode, rdb_sql_area* area) {
  // Only variables with one of these two type codes have names in the part; all other variables
  // get two zero lengths.
  constexpr uint8_t kUdt1 = 0x82;
  constexpr uint8_t kUdt2 = 0x83;
  constexpr uint32_t kRoom1 = 8;
  constexpr uint32_t kRoom2 = 30;
  // 2 + 8 + 2 + 30 = 42; in UCS-2 the rooms double and 2 + 16 + 2 + 60 = 80.
  constexpr uint32_t kEntry = 42;
  constexpr uint32_t kUcs2Room1 = 16;
  constexpr uint32_t kUcs2Room2 = 60;
  constexpr uint32_t kUcs2Entry = 80;
  // A missing area or SQLDA is a client error.
  if (target == nullptr || da == nullptr) return client_error(area, __LINE__) == 0;
  const bool ucs2 = clt_cnv_ucs2_mode(mode);
  const uint32_t rooms[2] = {ucs2 ? kUcs2Room1 : kRoom1, ucs2 ? kUcs2Room2 : kRoom2};
  // Reply lengths are checked against the non-UCS-2 rooms even in UCS-2 mode, because they are
  // counted before conversion.
  const uint32_t limits[2] = {kRoom1, kRoom2};
  const uint32_t entry = ucs2 ? kUcs2Entry : kEntry;
  auto* out = static_cast<uint8_t*>(target);
  // One entry per variable the caller's SQLDA holds, whatever the server counted.
  const int16_t count = std::min(std::max<int16_t>(da->sqld, 0), std::max<int16_t>(da->sqln, 0));
  // The stored count is the caller's bound, not anything in the reply.
  memcpy(out, &count, sizeof count);
  // The reply's names are packed, so pos moves by each name's actual length and is never reset per
  // entry.
  uint32_t pos = at + sizeof(uint16_t);
  const SQLVAR* vars = &da->sqlvar[0];
  for (int16_t i = 0; i < count; ++i) {
    uint8_t* e = out + sizeof(uint16_t) + static_cast<uint32_t>(i) * entry;
    // The SQLDA's type codes, filled in earlier by copy_description, decide which variables
    // consume reply bytes.
    const bool udt = vars[i].sqlcod == kUdt1 || vars[i].sqlcod == kUdt2;
    uint32_t field = 0;
    for (int n = 0; n < 2; ++n) {
      uint16_t stored = 0;
      if (udt) {
        if (!v.has(pos, sizeof(uint16_t))) return refuse(area, __LINE__) == 0;
        const uint16_t len = v.u16(pos);
        // A name longer than its entry is no name this client can keep.
        if (len > limits[n] || !v.has(pos + sizeof(uint16_t), len)) return refuse(area, __LINE__) == 0;
        char* dst = reinterpret_cast<char*>(e + field + sizeof(uint16_t));
        // A zero length consumes only its length word.
        if (len == 0) {
          stored = 0;
        } else if (plain_mode(mode)) {
          memcpy(dst, v.p + pos + sizeof(uint16_t), len);
          stored = len;
        } else {
          // In the non-UCS-2 conversion modes the room is the length itself.
          stored = convert_text(v.p + pos + sizeof(uint16_t), len, dst, ucs2 ? rooms[n] : len);
        }
        // Advances past a u16 and len bytes, whether the name was copied or converted.
        pos += sizeof(uint16_t) + len;
      }
      // The length goes in host order; a non-UDT variable stores 0 in both of its fields.
      memcpy(e + field, &stored, sizeof stored);
      // Fields advance by the caller's rooms, so the second name always starts at the same place
      // in an entry.
      field += sizeof(uint16_t) + rooms[n];
    }
  }
  return true;
}

// The attribute names of DESCRIBE TYPE: a u16 count, then packed entries
// of a u16 length and exactly that many bytes, on every conversion path.
bool copy_packed_names(const view& v, uint32_t at, const SQLDA* da, void* names, uint8_t mode, rdb_sql_area* area) {
  // Unlike copy_names, each reply entry is only as long as its name.
  if (names == nullptr || da == nullptr) return client_error(area, __LINE__) == 0;
  if (!v.has(at, sizeof(uint16_t))) return refuse(area, __LINE__) == 0;
  // Each entry's bounds are checked as it is reached, since their positions depend on the lengths
  // before them.
  const uint16_t count = v.u16(at);
  // The caller's area has an entry for each variable of its SQLDA and no more.
  if (count > static_cast<uint16_t>(std::max<int16_t>(da->sqln, 0))) return refuse(area, __LINE__) == 0;
  // The caller's entries are fixed: 62 bytes in the UCS-2 modes, otherwise 32.
  const uint32_t entry_size = clt_cnv_ucs2_mode(mode) ? kUcs2NameEntry : kNameEntry;
  auto* out = static_cast<uint8_t*>(names);
  memcpy(out, &count, sizeof count);
  uint32_t pos = at + sizeof(uint16_t);
  for (uint16_t i = 0; i < count; ++i) {
    if (!v.has(pos, sizeof(uint16_t))) return refuse(area, __LINE__) == 0;
    const uint16_t len = v.u16(pos);
    // A name longer than the field is refused through store_name.
    if (!v.has(pos + sizeof(uint16_t), len) ||
        !store_name(v, pos + sizeof(uint16_t), len, out + 2 + static_cast<uint32_t>(i) * entry_size, mode)) {
      return refuse(area, __LINE__) == 0;
    }
    // Steps to the next packed entry.
    pos += sizeof(uint16_t) + len;
  }
  return true;
}

// The array statement's row count, and its per-row result counts into the
// array the statement registered; the registration ends with the reply.
bool take_array_counts(const view& v, uint32_t ext, clt_main* main, rdb_sql_area* area) {
  // The row count is taken from the area from level 18, and only when it is nonzero.
  if (clt_main_level_at_least(main, kLevelArrayCount) && area->arycount != 0) main->ary_count = area->arycount;
  clt_req_conn* conn = clt_req_cur().conn;
  // Per-row counts come back only for a statement that registered them on its connection.
  if (conn == nullptr || conn->array_result == 0) return true;
  // The registration is cleared before any check, so it ends even when the reply is refused or
  // holds no counts.
  conn->array_result = 0;
  // Below level 20, without an extension part or without a registered array, the counts are
  // dropped.
  if (!clt_main_level_at_least(main, kLevelSqltrc) || ext == 0 || main->param_pointer == nullptr) return true;
  auto* out = static_cast<uint32_t*>(main->param_pointer);
  // The room is the area's array count, and a negative count gives no room.
  const uint32_t room = static_cast<uint32_t>(std::max<int16_t>(area->arycount, 0));
  uint32_t rel = 0;
  uint32_t at = 0;
  // The counts are a u32 count then one u32 per row, located through the extension part's word at
  // 28.
  if (!v.u32_at(ext, kExtArrayCounts, &rel) || rel == 0) {
    // With no counts in the reply, the array is zeroed only when it holds more than one entry.
    if (room > 1) memset(out, 0, room * sizeof(uint32_t));
    return true;
  }
  uint32_t count = 0;
  // More counts than the registered array holds are no answer to this statement.
  if (!v.at(ext, rel, &at) || !v.u32_at(at, &count) || count > room || !v.has(at + 4, count * sizeof(uint32_t))) {
    return refuse(area, __LINE__) == 0;
  }
  // Only count entries are written; any further room keeps what it held.
  for (uint32_t i = 0; i < count; ++i) out[i] = v.u32(at + 4 + i * sizeof(uint32_t));
  return true;
}

// The functions whose data part is a description; PREPARE is handled separately by the analysis.
bool is_describe(int32_t func) {
  return func == kPrepare || func == kDescribe || func == kHvar || func == kDescType || func == kResultDesc;
}

// For these functions the data goes into the second SQLDA and the second character-set area.
bool uses_second_sqlda(int32_t func) {
  return func == 7 || func == 8 || func == 18 || func == kCall || func == 21 || func == kDescType || func == 46;
}

// Whether the data part is read for this function: the first group always reads it; 7 and 8 also
// read it when a second SQLDA exists; all others only with an output count.
bool has_output(int32_t func, const rdb_sql_area* area) {
  switch (func) {
    case 1: case 3: case 9: case 18: case 19: case 20: case 21: case 35: case 38: case 39: case 46:
      return true;
    case 7: case 8:
      return area->outcount > 0 || area->sqliasda2 != nullptr;
    default:
      return area->outcount > 0;
  }
}

}  // namespace

// Returns whatever the installed locator returns, which is null by default.
clt_reply_conn* clt_reply_cur(void) { return g_locator(); }

int32_t clt_reply_keep_errlog(clt_reply_conn* rc, const uint8_t* text, uint32_t room) {
  // The text must end with a NUL inside room; its absence returns -1, and the caller treats that
  // as a refusal.
  const void* end = memchr(text, '\0', room);
  if (end == nullptr) return -1;
  // The size includes the NUL: "abc" and its NUL give 4.
  const uint32_t size = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - text) + 1;
  // A buffer that is already large enough is reused as it is.
  if (rc->errlog_text == nullptr || rc->errlog_size < size) {
    if (rc->errlog_text != nullptr) cltmem_free(rc->errlog_text, kCltsqlanModule, __LINE__);
    rc->errlog_text = static_cast<char*>(cltmem_alloc(size, 0, kCltsqlanModule, __LINE__));
    rc->errlog_size = rc->errlog_text != nullptr ? size : 0;
  }
  // A failed allocation is logged and clears the flag, yet still returns 0.
  if (rc->errlog_text == nullptr) {
    // Only the log hears of it: the text is dropped and the request goes on.
    clt_errlog_msg(kMsgLogMemory, "MEMORY", static_cast<int>(size), kCltsqlanModule, __LINE__);
    rc->errlog_flag = 0;
  } else {
    memcpy(rc->errlog_text, text, size);
    rc->errlog_flag = CLT_YES;
  }
  return 0;
}

// A null locator restores the default; the old locator is returned so the caller can put it back.
clt_reply_locator clt_reply_set_locator(clt_reply_locator locator) {
  clt_reply_locator old = g_locator;
  g_locator = locator != nullptr ? locator : no_conn;
  return old;
}

// Frees the four blocks that come with one reply; the pointers are nulled, so a second call does
// nothing.
void clt_reply_free_work(clt_reply_conn* conn) {
  for (uint8_t** block : {&conn->trace_block, &conn->apinf, &conn->apinf2, &conn->sqltrc}) {
    if (*block != nullptr) cltmem_free(*block, kCltsqlanModule, __LINE__);
    *block = nullptr;
  }
}

// Block fetch counts as configured with a multiple-block setting, or with a positive buffer size
// at a server level that supports it.
bool clt_blkf_configured(const clt_main* main, const clt_env* env) {
  return env != nullptr &&
         (env->pdblkf >= CLT_MULTIPLE || (env->pdblkbuffsize > 0 && clt_main_level_at_least(main, CLT_LEVEL_BLOCK_BUFFER)));
}

// Frees the kept fetch description and its flags; the generation counter changes each time the
// description goes.
void clt_reply_drop_description(clt_reply_conn* conn) {
  for (uint8_t** block : {&conn->fetch_desc, &conn->kept_flags.bytes}) {
    if (*block != nullptr) cltmem_free(*block, kCltsqlanModule, __LINE__);
    *block = nullptr;
  }
  conn->kept_flags.count = 0;
  ++conn->desc_generation;
}

// Frees everything kept on the connection, the error-log text included, and clears its size and
// flag.
void clt_reply_free(clt_reply_conn* conn) {
  clt_reply_free_work(conn);
  clt_reply_drop_description(conn);
  for (uint8_t** block : {&conn->disc_trace, &conn->type_list}) {
    if (*block != nullptr) cltmem_free(*block, kCltsqlanModule, __LINE__);
    *block = nullptr;
  }
  if (conn->errlog_text != nullptr) cltmem_free(conn->errlog_text, kCltsqlanModule, __LINE__);
  conn->errlog_text = nullptr;
  conn->errlog_size = 0;
  conn->errlog_flag = 0;
}

namespace {

// The SQLCA part for the running call's parts already found.
int32_t complete(const clt_com_ctx& com, clt_reply_conn* rc, SQLCA* sqlca, const uint8_t* body, uint32_t received) {
  // Fills the SQLCA from the SQLCA part; returns -1 without a body view, a SQLCA or a complete
  // 60-byte part.
  view v;
  clt_main* main = com.main;
  if (!make_view(main, body, received, &v) || sqlca == nullptr) return -1;
  // The second server type changes the completion texts and blanks a 'D' mark.
  const bool rd = com.env != nullptr && com.env->pdsrvtype == CLT_SRVTYPE_SECOND;
  uint32_t ca = 0;
  if (!v.u32_at(CLT_BODY_SQLCA, &ca) || ca == 0 || !v.has(ca, kCaSize)) return -1;
  const uint8_t* p = v.p + ca;
  memcpy(sqlca->sqlcaid, p + kCaIdent, sizeof sqlca->sqlcaid);
  // Byte 7 of the identifier is a mark kept on the connection; a blank mark leaves the kept one as
  // it was.
  const char mark = static_cast<char>(p[kCaIdent + 7]);
  if (rc != nullptr && mark != CLT_BLANK) rc->sqlca_mark = rd && mark == 'D' ? CLT_BLANK : mark;
  memcpy(sqlca->sqlsrcfile, p + kCaSource, kCaSourceSize);
  // The source file and line are copied from offsets 44 and 56 of the part.
  sqlca->sqlsrcline = static_cast<int32_t>(v.u32(ca + kCaLine));
  sqlca->sqlcabc = CLT_SQLCA_SIZE;
  // sqlerrp is not in the reply and is always blanked.
  memset(sqlca->sqlerrp, CLT_BLANK, sizeof sqlca->sqlerrp);
  // Six u32 error words from offset 16 onward.
  for (int i = 0; i < kErrdCount; ++i) sqlca->sqlerrd[i] = static_cast<int32_t>(v.u32(ca + kCaErrd + 4 * i));
  // A half-byte of flags at a time: every reply fills the sixteen flags.
  for (int i = 0; i < 2 * kWarnBits; i += kWarnNibbleBits) {
    // i = 0 and 4 read byte 40, high nibble then low; i = 8 and 12 read byte 41 the same way.
    const uint8_t bits = p[kCaWarn + i / kWarnBits];
    const uint8_t nibble = i % kWarnBits == 0 ? bits >> kWarnNibbleBits : bits & kWarnNibbleMask;
    memcpy(sqlca->sqlwarn + i, kWarnNibbles[nibble].data(), kWarnNibbleBits);
  }
  const int32_t code = static_cast<int32_t>(v.u32(ca + CLT_SQLCA_CODE));
  sqlca->SQLCODE = code;
  // Success and no-rows get fixed texts and never read the message offset.
  const char* fixed = code == 0 ? (rd ? CLT_MSG_COMPLETED_SECOND : CLT_MSG_COMPLETED)
                      : code == CLT_SQL_NO_ROWS ? (rd ? kMsgRdNoRows : CLT_MSG_NO_ROWS)
                                               : nullptr;
  if (fixed != nullptr) {
    const size_t n = strlen(fixed);
    memcpy(sqlca->sqlerrmc, fixed, n);
    sqlca->sqlerrml = static_cast<int16_t>(n);
    return 0;
  }
  // The message sits at the u32 offset found at 8, relative to the part, as a u16 length and then
  // the text.
  const uint32_t msg = v.u32(ca + kCaMessage);
  if (msg == 0 || !v.has(ca, msg) || !v.has(ca + msg, sizeof(uint16_t))) return -1;
  const uint16_t len = v.u16(ca + msg);
  if (!v.has(ca + msg + sizeof(uint16_t), len)) return -1;
  const uint8_t* text = v.p + ca + msg + sizeof(uint16_t);
  // A message longer than sqlerrmc is cut to it.
  const uint32_t kept = std::min<uint32_t>(len, sizeof sqlca->sqlerrmc);
  const uint8_t mode = cnv_mode(com.env);
  // Plain modes, and every CONNECT reply, copy the message unconverted.
  if (plain_mode(mode) || (main != nullptr && main->funccode == kConnect)) {
    memcpy(sqlca->sqlerrmc, text, kept);
    sqlca->sqlerrml = static_cast<int16_t>(kept);
    return 0;
  }
  // The unconverted message is also kept on the main block together with its length.
  if (main != nullptr) {
    memcpy(main->msg_copy, text, kept);
    main->msg_copy_length = static_cast<uint16_t>(kept);
  }
  // UCS-2 modes convert into 254 bytes of room; other modes get room equal to the kept length.
  sqlca->sqlerrml = static_cast<int16_t>(convert_text(text, kept, sqlca->sqlerrmc, clt_cnv_ucs2_mode(mode) ? kUcs2Room : kept));
  return 0;
}

}  // namespace

// The same SQLCA fill as the full analysis, for the current connection and communication context.
int32_t clt_reply_complete(SQLCA* sqlca, const uint8_t* body, uint32_t received) {
  return complete(clt_com_cur(), clt_reply_cur(), sqlca, body, received);
}

// One byte at offset at of the status part; false when the body or the part cannot give it.
bool clt_reply_status(const uint8_t* body, uint32_t received, uint32_t at, uint8_t* out) {
  view v;
  uint32_t st = 0;
  if (!make_view(clt_com_cur().main, body, received, &v) || !v.u32_at(CLT_BODY_STATUS, &st) || st == 0 || !v.has(st, at + 1)) return false;
  *out = v.p[st + at];
  return true;
}

namespace {

// State-word bits: analysing is set when a reply is taken up, analysed when the work on it ends.
constexpr uint32_t kAnalysing = 0x10;
constexpr uint32_t kAnalysed = 0x20;

void mark_analysing(uint32_t* state) {
  // Sets analysing and clears analysed in one step; a null state is ignored.
  if (state != nullptr) *state = (*state | kAnalysing) & ~kAnalysed;
}

// The connection's analysis state word, marked as analysing; null
// without an RPC connection.
uint32_t* start_analysis() {
  // Done before any reading, so the state word shows the reply as being analysed.
  uint32_t* state = clt_reply_state();
  mark_analysing(state);
  return state;
}

// A block of row records: the extension part names conversion variant 5.
bool variant5(const view& v, uint32_t ext, const clt_main* main) {
  // True only from level 20, with an extension part whose word at 24 is 5.
  uint32_t variant = 0;
  return clt_main_level_at_least(main, kLevelSqltrc) && ext != 0 && v.u32_at(ext, kExtVariant, &variant) &&
         variant == kVariant5;
}

uint32_t extension_of(const view& v, const clt_main* main) {
  uint32_t ext = 0;
  // The extension part exists only from level 13; an offset of 0 means none.
  return clt_main_level_at_least(main, kLevelExt) && v.u32_at(CLT_BODY_EXT, &ext) ? ext : 0;
}

}  // namespace

// Hands a row reply straight to the convert service, or returns CLT_REPLY_ROW_FULL for any reply
// it does not take; route is set only on the taken path.
int32_t clt_reply_analyse_row(const uint8_t* body, uint32_t received, rdb_sql_area* area, int32_t block_sqlcode,
                              clt_reply_route* route) {
  clt_main* main = clt_com_cur().main;
  view v;
  uint32_t st = 0;
  uint32_t data = 0;
  uint32_t charset = 0;
  SQLDA* da = area->sqliasda;
  // The first row's analysis took what the rest of the reply carries; the
  // character-set names go to the caller's area with every row.
  if (main == nullptr || !make_view(main, body, received, &v) || !v.u32_at(CLT_BODY_STATUS, &st) || st == 0 ||
      !v.has(st, kStSize) || !v.u32_at(CLT_BODY_DATA, &data) || data == 0 || data >= v.total || da == nullptr ||
      da->sqld < 0 || clt_reply_svc.convert == nullptr ||
      (clt_main_level_at_least(main, kLevelCursors) && v.u32_at(kBodyCharset, &charset) && charset != 0)) {
    // Declined when there is no main block, no valid body, a short status part, no data part, no
    // usable SQLDA or no convert service, or when a character-set part is present from level 24.
    return CLT_REPLY_ROW_FULL;
  }
  // The row state starts with the status byte at 5 and the caller's SQLCODE for the block.
  uint32_t* state = clt_reply_row_begin(main, area, v.p[st + kStResult], block_sqlcode);
  *route = variant5(v, extension_of(v, main), main) ? clt_reply_route::block_variant : clt_reply_route::block;
  // The declared body length, not the received one, goes to the converter; any nonzero result
  // becomes -1.
  const int32_t rc = clt_reply_svc.convert(*route, body, v.total, area) != 0 ? -1 : 0;
  // Marked as analysed whatever the conversion returned.
  clt_reply_row_end(state);
  return rc;
}

uint32_t* clt_reply_state() {
  // The state word lives on the RPC connection; with none, null is returned and callers skip every
  // state update.
  const clt_rpc_ctx rpc = clt_rpc_parts();
  return rpc.conn != nullptr ? &rpc.conn->state : nullptr;
}

// Looks up the state word, prepares it with the area, and returns it for clt_reply_row_end.
uint32_t* clt_reply_row_begin(clt_main* main, rdb_sql_area* area, uint8_t result, int32_t block_sqlcode) {
  uint32_t* state = clt_reply_state();
  clt_reply_row_begin_at(state, main, area, result, block_sqlcode);
  return state;
}

// main, area and area->sqlca are used without null tests and must be valid.
void clt_reply_row_begin_at(uint32_t* state, clt_main* main, rdb_sql_area* area, uint8_t result,
                            int32_t block_sqlcode) {
  mark_analysing(state);
  // Each row reply starts with no array count and no trace word.
  main->ary_count = 0;
  area->result = result;
  area->trcword = 0;
  // The SQLCODE is preset from the block so the converter starts from it.
  area->sqlca->SQLCODE = block_sqlcode;
  clt_global_data* ctx = clt_cur();
  // The request counters are zeroed for each row.
  if (ctx != nullptr) memset(ctx->runtime.req_counters, 0, sizeof ctx->runtime.req_counters);
}

void clt_reply_row_end(uint32_t* state) {
  // Adds the analysed bit and leaves the analysing bit set.
  if (state != nullptr) *state |= kAnalysed;
}

// The full analysis of one reply into area; it returns 0 on success or -1 or clt_report's result
// on failure.
int32_t clt_reply_analyse(const uint8_t* body, uint32_t received, rdb_sql_area* area) {
  clt_com_ctx com = clt_com_cur();
  clt_main* main = com.main;
  clt_env* env = com.env;
  clt_reply_conn* rc = clt_reply_cur();
  // Without these contexts nothing can be read, and the state word is left untouched.
  if (main == nullptr || env == nullptr || rc == nullptr) return client_error(area, __LINE__);
  uint32_t* state = start_analysis();
  // The array count from an earlier reply is cleared before this one is read.
  main->ary_count = 0;
  // A reply that says the server closed every cursor frees every kept
  // block; a block FETCH reads its reply from one of them, so the blocks
  // go only once the analysis is done with the reply.
  bool release_blocks = false;
  // Every exit goes through done: it frees deferred blocks, turns a success into -1 if that
  // freeing fails, and marks the state as analysed.
  auto done = [state, &release_blocks, main, env, area](int32_t result) {
    if (release_blocks && clt_blkf_configured(main, env) && main->blkf_list != nullptr &&
        clt_blkf_free_all(area) != 0 && result == 0) {
      result = -1;
    }
    if (state != nullptr) *state |= kAnalysed;
    return result;
  };
  view v;
  // A body that declares a total of 0 passes make_view but is refused here.
  if (!make_view(main, body, received, &v) || v.total == 0) return done(refuse(area, __LINE__));
  const int32_t func = main->funccode;

  // ext is 0 below level 13 or when the body has no extension part; later steps test for that.
  const uint32_t ext = extension_of(v, main);
  if (ext != 0) {
    // Older server levels end the part before its later fields; each
    // field is read only where the body holds it.
    if (!v.has(ext, kExtFirstField)) return done(refuse(area, __LINE__));
    // The blocks are kept before the status part is read, so they stay even when the reply is
    // later found to be an error.
    if (!keep_extension_blocks(v, ext, main, env, rc, area)) return done(-1);
    uint32_t wrtln = 0;
    // A write-line request is taken from level 18 when the option is on, and never for FETCH.
    if (clt_main_level_at_least(main, kLevelWriteLine) && env->wrtln_on == CLT_YES && v.u32_at(ext, kExtWriteLine, &wrtln) &&
        wrtln != 0 && func != kFetch) {
      main->wrtln_pending = CLT_YES;
    }
  }
  // Array counts are read for functions 2 and 7, even when no extension part came.
  if ((func == kAui2 || func == kAux) && !take_array_counts(v, ext, main, area)) return done(-1);
  if (ext != 0 && !keep_extension_data(v, ext, main, env, rc, area)) return done(-1);

  uint32_t st = 0;
  // The status part must give at least 17 bytes, for the flags at 7 and 16.
  if (!v.u32_at(CLT_BODY_STATUS, &st) || st == 0 || !v.has(st, kStSize)) return done(refuse(area, __LINE__));
  const uint8_t flags7 = v.p[st + kStFlags7];
  const uint8_t flags16 = v.p[st + kStFlags16];
  // Below level 18 the state is 2; above it, bit 0x08 gives 1 and wins over bit 0x10, which gives
  // 0; with neither bit set it is 2.
  rc->reconnect_state = !clt_main_level_at_least(main, kLevelReconnect) ? 2
                        : (flags7 & kSt7Reconnect1) != 0   ? 1
                        : (flags7 & kSt7Reconnect0) != 0   ? 0
                                                           : 2;
  memcpy(area->sqlstate, v.p + st + kStSqlstate, sizeof area->sqlstate);
  // The result byte sits at 5 of the status part.
  area->result = v.p[st + kStResult];
  area->trcword = 0;
  if (func == kPrepare && env->pdchkaryinsert == CLT_YES) {
    // 'U' below level 19; otherwise bit 0x01 of the flags at 16 gives YES, and its absence gives
    // 'N'.
    area->aryinsans = !clt_main_level_at_least(main, kLevelArrayCheck) ? 'U' : (flags16 & kSt16ArrayInsert) != 0 ? CLT_YES : 'N';
  }

  // Only a reply that came through the sections tells of error-log text.
  const clt_com_conn* com_conn = clt_main_com(main);
  // com_conn is used without a null test.
  if ((flags16 & kSt16Notice) != 0 && clt_main_level_at_least(main, kLevelNotice) && com_conn->shm_channel == 1 &&
      com_conn->shm.oversize == 0) {
    rc->notice = CLT_YES;
  }
  // A finished reply ends the analysis here with success, before the SQLCA is read.
  if ((flags16 & kSt16Finished) != 0 && clt_main_level_at_least(main, kLevelCursors)) {
    rc->finished = CLT_YES;
    return done(0);
  }
  // Kept fetch blocks are freed later in done; the locator list is freed now, and only at cursor
  // levels '1' and '2'.
  if ((flags7 & kSt7CursorsClosed) != 0 && clt_main_level_at_least(main, kLevelCursors)) {
    release_blocks = true;
    if ((env->pdcursorlvl == '1' || env->pdcursorlvl == '2') && main->loc_list != nullptr &&
        clt_loc_free_all(area) != 0) {
      return done(-1);
    }
  }
  // Any SQLCA failure becomes a server error.
  if (complete(com, rc, area->sqlca, body, v.total) != 0) return done(refuse(area, __LINE__));
  const int32_t code = area->sqlca->SQLCODE;
  clt_global_data* ctx = clt_cur();
  // The counters are zeroed after the SQLCA has been read.
  if (ctx != nullptr) memset(ctx->runtime.req_counters, 0, sizeof ctx->runtime.req_counters);

  const bool fetch = func == kFetch || func == kResultFetch;
  // A block fetch is a FETCH with block fetch configured and blkf_flag zero.
  const bool block = fetch && clt_blkf_configured(main, env) && main->blkf_flag == 0;
  // A FETCH that failed keeps no description: the next one sends it again.
  if (code < 0 && fetch && rc->fetch_desc != nullptr) {
    // The generation changes so that the loss of the description can be seen.
    cltmem_free(rc->fetch_desc, kCltsqlanModule, __LINE__);
    rc->fetch_desc = nullptr;
    ++rc->desc_generation;
  }
  // The statement kind comes from offset 34 of the SQLCA part, or 0 when the part is short; the
  // hold byte comes from 6 of the status part.
  if (clt_cursor_list_kept(main, env)) {
    uint32_t ca = 0;
    const uint16_t kind = v.u32_at(CLT_BODY_SQLCA, &ca) && v.has(ca, kCaSize) ? v.u16(ca + kCaKind) : 0;
    if (clt_loc_after_reply(area, code, v.p[st + kStHold], kind) != 0) return done(-1);
  }
  // An error code normally ends the work here, and the error stays in the SQLCA.
  if (code < 0) {
    // It goes on for a block fetch unless the break option is YES and bit 0x04 of the flags at 7
    // is set, and it always goes on for CALL and for a fetch of two or more rows.
    const bool goes_on = (block && !(env->pdblkferrbreak == CLT_YES && (flags7 & 0x04) != 0)) || func == kCall ||
                         (fetch && area->fetchrows >= 2);
    if (!goes_on) return done(0);
  }

  uint32_t data = 0;
  // The data part is read only for functions that return output.
  if (v.u32_at(CLT_BODY_DATA, &data) && data != 0 && has_output(func, area)) {
    // An offset at or past the body's end is refused.
    if (data >= v.total) return done(refuse(area, __LINE__));
    SQLDA* da = uses_second_sqlda(func) ? area->sqliasda2 : area->sqliasda;
    // A fetch into an SQLDA with a negative sqld is a client error.
    if (da == nullptr || (fetch && da->sqld < 0)) return done(client_error(area, __LINE__));
    const bool charsets = clt_main_level_at_least(main, kLevelCursors);
    // The description is at the data offset itself; the per-column and character-set parts come
    // from the body directory.
    if (is_describe(func) && func != kPrepare) {
      uint32_t per_column = 0;
      uint32_t charset = 0;
      if (!copy_description(v, data, da, area)) return done(-1);
      uint32_t written = 0;
      if (v.u32_at(CLT_BODY_PER_COLUMN, &per_column) && !copy_per_column(v, per_column, 0, da, main, area, &written)) {
        return done(-1);
      }
      void* csna = uses_second_sqlda(func) ? area->sqlcsna2 : area->sqlcsna1;
      if (charsets && v.u32_at(kBodyCharset, &charset) && charset != 0 && !copy_charset(v, charset, csna, area)) {
        return done(-1);
      }
    } else if (func == kPrepare) {
      // The PREPARE directory: the output pass, then the input pass into the second SQLDA.
      struct pass {
        uint32_t desc;
        uint32_t per_column;
        uint32_t charset;
        SQLDA* da;
        void* csna;
      };
      // Directory offsets: the output pass reads at 20, 32 and 40, the input pass at 4, 16 and 36.
      const pass passes[] = {{20, 32, 40, da, area->sqlcsna1}, {4, 16, 36, area->sqliasda2, area->sqlcsna2}};
      // The input pass's values follow the entries the output pass wrote.
      uint32_t first = 0;
      for (const pass& ps : passes) {
        uint32_t desc = 0;
        uint32_t per_column = 0;
        uint32_t charset = 0;
        // All three words must lie inside the directory even when their offsets are 0.
        if (!v.u32_at(data, ps.desc, &desc) || !v.u32_at(data, ps.per_column, &per_column) ||
            !v.u32_at(data, ps.charset, &charset)) {
          return done(refuse(area, __LINE__));
        }
        // Stops at the first pass without a description or SQLDA, so when the output pass has none
        // the input pass is skipped too.
        if (desc == 0 || ps.da == nullptr) break;
        uint32_t desc_at = 0;
        uint32_t per_column_at = 0;
        uint32_t charset_at = 0;
        // Offsets are taken relative to the PREPARE directory, and a per-column or character-set
        // offset of 0 stays at 0.
        if (!v.at(data, desc, &desc_at) || (per_column != 0 && !v.at(data, per_column, &per_column_at)) ||
            (charset != 0 && !v.at(data, charset, &charset_at))) {
          return done(refuse(area, __LINE__));
        }
        uint32_t written = 0;
        if (!copy_description(v, desc_at, ps.da, area) ||
            !copy_per_column(v, per_column_at, first, ps.da, main, area, &written)) {
          return done(-1);
        }
        if (charsets && charset != 0 && !copy_charset(v, charset_at, ps.csna, area)) return done(-1);
        // written is how many per-column values this pass took, 0 when the caller registered no
        // array.
        first += written;
      }
    } else {
      // Outside block fetch, with descriptor form, the reply's counts are checked against the
      // caller's SQLDA before any conversion.
      if (!block && rc->descriptor_form != 0 && v.has(data, kDescEntries)) {
        const int16_t sqln = static_cast<int16_t>(v.u16(data + kDescSqln));
        const int16_t sqld = static_cast<int16_t>(v.u16(data + kDescSqld));
        // Example: a reply sqln of 10 against a caller sqln of 8 is refused.
        if (sqln > da->sqln || sqln < 0 || sqld < 0 || sqln > kDescMax || sqld > kDescMax) {
          return done(refuse(area, __LINE__));
        }
      }
      const bool var5 = variant5(v, ext, main);
      clt_reply_route route = clt_reply_route::output;
      // Block fetch uses the block routes, and variant 5 gives the variant one.
      if (fetch && block) {
        route = var5 ? clt_reply_route::block_variant : clt_reply_route::block;
      } else if (fetch && area->fetchrows < 2) {
        route = rc->descriptor_form != 0 ? clt_reply_route::output : clt_reply_route::sqlda_single;
      } else if (fetch) {
        route = rc->descriptor_form == 0 ? clt_reply_route::sqlda_array
                : var5                   ? clt_reply_route::column_variant
                                         : clt_reply_route::column;
      }
      if (clt_reply_svc.convert == nullptr) return done(client_error(area, __LINE__));
      // The converter gets the whole body and its declared length.
      if (clt_reply_svc.convert(route, body, v.total, area) != 0) return done(-1);
      uint32_t charset = 0;
      void* csna = uses_second_sqlda(func) ? area->sqlcsna2 : area->sqlcsna1;
      if (charsets && v.u32_at(kBodyCharset, &charset) && charset != 0 && !copy_charset(v, charset, csna, area)) {
        return done(-1);
      }
    }
  }
  // For an error that went on above, the rows are converted but the names are not read.
  if (code < 0) return done(0);

  const uint8_t mode = cnv_mode(env);
  // Names are read only when the caller asked for them with 'S'.
  if (area->desckind == kNameRequest && (func == kPrepare || func == kDescribe || func == kHvar || func == kResultDesc)) {
    uint32_t names = 0;
    if (func == kPrepare) {
      // Output names with the output SQLDA, input names with the second one.
      const struct {
        uint32_t field;
        const SQLDA* da;
        void* target;
      } lists[] = {{kPrepOutNames, area->sqliasda, area->colnames1}, {kPrepInNames, area->sqliasda2, area->colnames2}};
      // Output names use directory offset 24 and the first SQLDA, input names offset 8 and the
      // second; a list without an offset is skipped.
      for (const auto& list : lists) {
        uint32_t rel = 0;
        if (data == 0 || !v.u32_at(data, list.field, &rel) || rel == 0) continue;
        if (!v.at(data, rel, &names)) return done(refuse(area, __LINE__));
        if (!copy_names(v, names, list.da, list.target, mode, area)) return done(-1);
      }
    } else if (v.u32_at(CLT_BODY_NAMES, &names) && names != 0) {
      if (!copy_names(v, names, area->sqliasda, area->colnames1, mode, area)) return done(-1);
    }
  }
  uint32_t type_attr_names = 0;
  // DESCRIBE TYPE's attribute names are packed and go with the second SQLDA into colnames2.
  if (area->desckind == kNameRequest && func == kDescType && v.u32_at(CLT_BODY_NAMES, &type_attr_names) &&
      type_attr_names != 0 && !copy_packed_names(v, type_attr_names, area->sqliasda2, area->colnames2, mode, area)) {
    return done(-1);
  }
  // Type names are wanted when attrkind is 'A' or 'T'.
  const bool type_names = area->attrkind == 'A' || area->attrkind == 'T';
  if (type_names && (func == kPrepare || func == kDescribe || func == kDescType || func == kResultDesc)) {
    uint32_t part = 0;
    uint32_t rel = 0;
    if (func == kPrepare) {
      // For PREPARE the part's offset sits at 12 of the PREPARE directory.
      if (data != 0 && v.u32_at(data, kPrepTypeNames, &rel) && rel != 0 && !v.at(data, rel, &part)) {
        return done(refuse(area, __LINE__));
      }
    } else if (!clt_main_level_at_least(main, kLevelExt)) {
      v.u32_at(CLT_BODY_EXT, &part);
    } else if (ext != 0 && v.u32_at(ext, kExtTypeNames, &rel) && rel != 0 && !v.at(ext, rel, &part)) {
      return done(refuse(area, __LINE__));
    }
    if (part != 0) {
      // PREPARE and DESCRIBE TYPE pair the names with the second SQLDA; the other functions with
      // the first.
      const SQLDA* desc = func == kPrepare || func == kDescType ? area->sqliasda2 : area->sqliasda;
      if (!copy_type_names(v, part, desc, area->attrarea, mode, area)) return done(-1);
    }
  }
  // Success, after done has freed any deferred blocks.
  return done(0);
}
