/*
 * Encodes the host variables of an SQLDA into one part of a request packet: a table of 16-byte
 * entries after the part's list head, followed by values and indicators whose offsets each entry
 * stores relative to the part start. clt_req_put_vars builds an encoder and runs it. run writes
 * each entry's head, then describes the first `into` variables by the size a value may take and
 * sends the rest as input values. Input values are handled as single values, repetition variables
 * (XDIM of 2 or more) or array-statement rows, and character data may be converted to the server's
 * code set. All space is claimed through place(), which moves the caller's running offset forward
 * and clears what it passes; converted values later give back room they did not use.
 */
#include "clt_req_put_vars.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "CLTSQLDA.h"
#include "zk_codes.h"
#include "zk_packet.h"
#include "zk_seam.h"

using namespace clt_pkt;

namespace {

// Module name written into the client-error token, together with the source line where space ran
// out.
constexpr const char* kReqPutVarsModule = "CLTRPCPR";
// Server level from which a null value may be sent as a value offset of 0 instead of a reserved
// place.
constexpr uint32_t kNullOffsetLevel = 10;
// Entry size; the enum below gives the field offsets, so entry i starts at part + kListHead + 16 *
// i.
constexpr uint32_t kEntrySize = 16;
// Used both as the server slot's factor that triggers INTO enlargement and as the multiple of
// source bytes allowed for converted text, e.g. 10 bytes may take 30.
constexpr int32_t kLengthFactor = 3;
// Low bit of sqlcod; masking it off gives the form tested by the predicates below, and sent_code
// carries it through unchanged.
constexpr uint8_t kNullable = 0x01;

// Entry fields.
enum : uint32_t { kVarCode = 1, kXdim = 2, kLength = 4, kSize = 6, kValueOff = 8, kIndOff = 12 };

// Codes, even forms.
enum : uint8_t {
  kStrZ = 0x30, kStrBlank = 0x32, kBinary = 0x44, kDec64 = 0x64, kDec6E = 0x6E, kRaw70 = 0x70, kRaw78 = 0x78,
  kRaw7C = 0x7C, kBlob90 = 0x90, kBlob92 = 0x92, kLoc94 = 0x94, kBlob98 = 0x98, kLoc9A = 0x9A, kLoc9E = 0x9E,
  kVarA0 = 0xA0, kFixA4 = 0xA4, kVarA8 = 0xA8, kNVarB0 = 0xB0, kNFixB4 = 0xB4, kNVarB8 = 0xB8, kVarC0 = 0xC0,
  kFixC4 = 0xC4, kVarC8 = 0xC8, kFloat8 = 0xE0, kFloat4 = 0xE2, kDecE4 = 0xE4, kDecE7 = 0xE7, kSignText = 0xEA,
  kZoned = 0xEC, kInt = 0xF0, kSmall = 0xF4,
};

// 10.113's precision bound: p/2+1 packed bytes, at most 20.
constexpr int32_t kPackedMax = 20;
// Large-binary rows of an array statement: slots of (length + 15) rounded
// down to a multiple of 8.
constexpr uint64_t kBlobSlotExtra = 15;
// Example: a 100-byte limit gives (100 + 15) / 8 * 8 = 112, enough for the 8-byte slot header plus
// 100 data bytes.
constexpr uint32_t kBlobAlign = 8;

// Caps of the INTO lengths that the reply's conversion may need.
constexpr int32_t kCapVar = 32000, kCapFix = 30000, kCapNVar = 16000, kCapNFix = 15000;

// Each predicate expects a code with kNullable already cleared, as every caller masks it first.
bool varchar(uint8_t k) { return k == kVarA0 || k == kVarA8 || k == kVarC0 || k == kVarC8; }
bool fixchar(uint8_t k) { return k == kFixA4 || k == kFixC4; }
bool nvarchar(uint8_t k) { return k == kNVarB0 || k == kNVarB8; }
// The E4 to E7 range includes every code between kDecE4 and kDecE7, not only the two named ones.
bool decimal(uint8_t k) { return k == kDec64 || k == kDec6E || (k >= kDecE4 && k <= kDecE7) || k == kSignText || k == kZoned; }
bool long32(uint8_t k) { return k == kBlob90 || k == kBlob92 || k == kBlob98; }
bool character(uint8_t k) { return k == kStrZ || k == kStrBlank || varchar(k) || fixchar(k) || nvarchar(k) || k == kNFixB4; }
// Forms whose indicator is 4 bytes wide in host memory and in the packet; all others use 2-byte
// indicators.
bool ind32(uint8_t k) { return k == kBlob90 || k == kBlob92 || k == kLoc94 || k == kBlob98 || k == kLoc9A || k == kLoc9E; }

// Packed decimal bytes from the precision: precision 7 gives 7 / 2 + 1 = 4 bytes, precision 38
// gives 20.
int32_t packed_size(const SQLVAR& v) { return v.len.d.sqlprcsn / 2 + 1; }

// A plain value's size in the packet.
int32_t plain_size(uint8_t k, const SQLVAR& v) {
  if (decimal(k)) return packed_size(v);
  // National forms count characters in sqllen and take two bytes each, so sqllen 5 takes 10 bytes.
  if (nvarchar(k) || k == kNFixB4) return 2 * v.len.s.sqllen;
  return v.len.s.sqllen;
}

// Maps the code written into an entry: zero-terminated and blank-padded strings go as kVarC0 and
// the two digit-text forms as kDecE4, keeping the nullable bit, so 0x31 becomes 0xC1; every other
// code goes unchanged.
uint8_t sent_code(uint8_t code) {
  const uint8_t k = static_cast<uint8_t>(code & ~kNullable);
  const uint8_t n = static_cast<uint8_t>(code & kNullable);
  if (k == kStrZ || k == kStrBlank) return static_cast<uint8_t>(kVarC0 | n);
  if (k == kSignText || k == kZoned) return static_cast<uint8_t>(kDecE4 | n);
  return code;
}

// Holds one call's state: the writer over the request packet, the SQLDA and the shared running
// offset. Each method claims packet space through place() and records offsets relative to part_.
class encoder {
 public:
  // running points at the caller's next free packet offset and is updated in place; token receives
  // message text for the not-supported, client-error and invalid-data results, and fault receives
  // the variable number on type and length refusals.
  encoder(const clt_req_ctx& c, const SQLDA* da, const void* csna, uint32_t part, uint32_t* running, char* token,
          int32_t mode, clt_put_vars_fault* fault)
      : c_(c), w_(c.packet, c.main->byteorder), da_(da), csna_(csna), part_(part), running_(running), token_(token),
        mode_(mode), fault_(fault), term_(c.area->termbyte) {}

  int32_t run(int32_t into) {
    // The entry table must fit before anything else; e.g. three variables need kListHead + 48
    // bytes past part.
    const uint32_t entries_end = part_ + kListHead + kEntrySize * static_cast<uint32_t>(da_->sqld);
    if (entries_end > c_.packet_size) return no_room(__LINE__);
    *running_ = std::max(*running_, entries_end);
    // The running offset was raised past the table above, so no value lands on an entry. The loop
    // stops at the first variable that fails, leaving later entries unwritten.
    for (int32_t i = 0; i < da_->sqld; ++i) {
      const SQLVAR& v = da_->sqlvar[i];
      const uint32_t e = part_ + kListHead + kEntrySize * static_cast<uint32_t>(i);
      entry_head(e, v);
      // The first `into` variables are INTO targets described only by their size; the rest carry
      // input values.
      const int32_t rc = i < into ? into_var(e, v, i) : input_var(e, v, i);
      if (rc != 0) return rc;
    }
    return 0;
  }

 private:
  // Array-statement mode needs an AUI2 or AUX function code, a high enough area version and at
  // least kManyRows rows; such inputs then go through rows().
  bool array_statement() const {
    const int32_t f = c_.main->funccode;
    return (f == CLT_FC_AUI2 || f == CLT_FC_AUX) && c_.area->version >= kArrayVersion && c_.area->arycount >= kManyRows;
  }
  bool converting(int32_t i, uint8_t k) const {
    // Conversion never applies in NOUSE or AUTO mode. In the two UTF-8 text modes only national
    // forms convert; otherwise national forms always convert, and other forms convert unless
    // clt_csna_names reports variable i.
    const uint8_t m = c_.env->pdcltcnvmode;
    if (m == CLT_CNV_NOUSE || m == CLT_CNV_AUTO) return false;
    const bool national = nvarchar(k) || k == kNFixB4;
    if (!national && (m == CLT_CNV_UTF8_TXT || m == CLT_CNV_UTF8MS_TXT)) return false;
    return national || !clt_csna_names(csna_, i);
  }

  // Records the 1-based variable number and the refusal kind for the caller, e.g. the third
  // variable gives number 3.
  int32_t refuse(int32_t i, int32_t kind) {
    fault_->number = i + 1;
    fault_->kind = kind;
    return CLT_SQL_VARIABLE_TYPE;
  }
  int32_t unsupported(const char* what) {
    // snprintf truncates the message to CLT_PUT_VARS_TOKEN bytes, terminator included.
    snprintf(token_, CLT_PUT_VARS_TOKEN, CLT_MSG_NOT_SUPPORTED, what);
    return CLT_SQL_NOT_SUPPORTED;
  }

  // Clears bytes 1 to 15 of the entry, then writes the sent code, the repetition count and the
  // length in the form's layout: 32 bits for large objects, precision and scale bytes for
  // decimals, 16 bits otherwise. Later steps may overwrite the length, size and offsets.
  void entry_head(uint32_t e, const SQLVAR& v) {
    const uint8_t k = static_cast<uint8_t>(v.sqlcod & ~kNullable);
    w_.zero(e + kVarCode, e + kEntrySize);
    w_.byte(e + kVarCode, sent_code(v.sqlcod));
    w_.i16(e + kXdim, v.XDIM);
    if (long32(k)) {
      w_.u32(e + kLength, v.len.sqllen32);
    } else if (decimal(k)) {
      w_.byte(e + kLength, v.len.d.sqlprcsn);
      w_.byte(e + kLength + 1, v.len.d.sqlscale);
    } else {
      w_.i16(e + kLength, v.len.s.sqllen);
    }
  }

  // INTO variables: described with the size a value may take.
  int32_t into_var(uint32_t e, const SQLVAR& v, int32_t i) {
    const uint8_t k = static_cast<uint8_t>(v.sqlcod & ~kNullable);
    // Large-object INTO variables keep only the head that entry_head wrote.
    if (long32(k)) return 0;
    int32_t len = v.len.s.sqllen;
    // Enlargement applies only when the server slot's factor is 3, variable i is not reported by
    // clt_csna_names, and the form is character but not kStrBlank or one of the A8, C8 and B8
    // codes.
    const bool enlarge = c_.env->cnv_slot[CLT_CNV_SLOT_SERVER - 1].factor == kLengthFactor && !clt_csna_names(csna_, i) && character(k) &&
                         k != kStrBlank && k != kVarA8 && k != kVarC8 && k != kNVarB8;
    if (enlarge) {
      // Example: a VARCHAR of 100 becomes 300, while one of 12000 would be 36000 and is capped at
      // kCapVar, 32000. The new length replaces the one in the entry.
      const int32_t cap = (k == kStrZ || varchar(k)) ? kCapVar : fixchar(k) ? kCapFix : nvarchar(k) ? kCapNVar : kCapNFix;
      len = std::min(kLengthFactor * len, cap);
      w_.i16(e + kLength, static_cast<int16_t>(len));
    }
    int32_t size = 0;
    // extra is how far SYS exceeds sqllen; mode 2 adds it to VARCHAR sizes, so sqllen 10 with SYS
    // 14 gives 14 bytes.
    const int32_t extra = v.len.s.SYS - v.len.s.sqllen;
    // Fixed forms in mode 2 add one byte when the terminator setting is kTermDefault.
    const int32_t termination = term_ == kTermDefault ? 1 : 0;
    // Mode 1 sizes from the possibly enlarged length, plus the 2-byte length head of string forms;
    // e.g. a national VARCHAR of 20 gives 42.
    if (mode_ == 1) {
      size = (k == kStrZ || k == kStrBlank || varchar(k)) ? len + 2 : nvarchar(k) ? 2 * len + 2
           : k == kNFixB4 ? 2 * len : fixchar(k) ? len : plain_size(k, v);
    } else if (mode_ == 2) {
      // Mode 2 refuses a VARCHAR whose SYS cannot hold sqllen plus its 2-byte head, e.g. sqllen 10
      // with SYS 11.
      if ((varchar(k) && v.len.s.SYS < v.len.s.sqllen + 2) || (nvarchar(k) && v.len.s.SYS < 2 * v.len.s.sqllen + 2)) {
        return refuse(i, CLT_VAR_REAL_LENGTH);
      }
      // Zero-terminated and blank-padded lengths round up to even before the head is added: length
      // 5 gives 6 + 2 = 8.
      size = (k == kStrZ || k == kStrBlank) ? static_cast<int32_t>(round_to(static_cast<uint32_t>(len), 2)) + 2
           : varchar(k) ? extra + len : nvarchar(k) ? extra + 2 * len
           : fixchar(k) ? len + termination : k == kNFixB4 ? 2 * len + termination : plain_size(k, v);
    }
    // A repetition variable's size is its element size in every mode, replacing the value computed
    // above.
    if (v.XDIM >= 2) {
      size = element_size(k, v, len);
      if (size < 0) return refuse(i, CLT_VAR_REAL_LENGTH);
    }
    // In mode 0 the size field of a variable without repetition stays as entry_head cleared it.
    if (mode_ != 0 || v.XDIM >= 2) w_.u16(e + kSize, static_cast<uint16_t>(size));
    return 0;
  }

  // The value size of a repetition variable's element for length len; -1
  // when its element stride cannot hold a VARCHAR element.
  static int32_t element_size(uint8_t k, const SQLVAR& v, int32_t len) {
    // The element is refused when SYS is shorter than the data plus its 2-byte head, counted in
    // bytes for national forms; e.g. an NVARCHAR of 10 needs SYS of at least 22.
    if ((varchar(k) && v.len.s.SYS < v.len.s.sqllen + 2) || (nvarchar(k) && v.len.s.SYS < 2 * v.len.s.sqllen + 2)) {
      return -1;
    }
    // Sizes match mode 1 of into_var: strings carry a 2-byte head and national text takes two
    // bytes per character.
    return (k == kStrZ || k == kStrBlank || varchar(k)) ? len + 2 : nvarchar(k) ? 2 * len + 2
         : fixchar(k) ? len : k == kNFixB4 ? 2 * len : plain_size(k, v);
  }

  // Reserves n bytes at the running offset aligned to a; their offset,
  // or 0 when they would pass the request buffer.
  uint32_t place(uint32_t a, uint32_t n) {
    // Example: running 13 with alignment 4 gives at 16; with n 4 the running offset becomes 20,
    // and bytes 13 to 19 are cleared.
    const uint32_t at = a > 1 ? round_to(*running_, a) : *running_;
    // The second test catches a sum that wrapped past 32 bits; callers treat a 0 result as out of
    // room.
    if (at + n > c_.packet_size || at + n < at) return 0;
    // The gap and a reserved place go out cleared, never as stale bytes.
    w_.zero(*running_, at + n);
    *running_ = at + n;
    return at;
  }
  int32_t no_room(int line) {
    // The token names the module and the source line that ran out of space.
    snprintf(token_, CLT_PUT_VARS_TOKEN, CLT_MSG_CLIENT_ERROR, kReqPutVarsModule, static_cast<int32_t>(line));
    return CLT_SQL_CLIENT_ERROR;
  }

  // Length of a zero-terminated string searched within room bytes; a row
  // of exactly sqllen bytes with no room for its zero is all text. -1
  // when no zero lies where one must.
  static int32_t zstr_len(const void* p, int32_t sqllen, int32_t room) {
    // Example: sqllen 8, room 9 and the text abc followed by a zero give 3; eight letters with no
    // zero in 9 bytes give -1, but with room 8 they give 8.
    const void* zero = memchr(p, 0, static_cast<size_t>(room));
    if (zero != nullptr) return static_cast<int32_t>(static_cast<const uint8_t*>(zero) - static_cast<const uint8_t*>(p));
    return room == sqllen ? sqllen : -1;
  }

  // memcpy reads host-order integers from addresses that need not be aligned.
  static int16_t host_i16(const void* p) {
    int16_t v;
    memcpy(&v, p, sizeof v);
    return v;
  }
  static int32_t host_i32(const void* p) {
    int32_t v;
    memcpy(&v, p, sizeof v);
    return v;
  }

  int32_t input_var(uint32_t e, const SQLVAR& v, int32_t i) {
    const uint8_t k = static_cast<uint8_t>(v.sqlcod & ~kNullable);
    // A variable is nullable only when the code's low bit is set and an indicator pointer exists;
    // without an indicator the value is always sent.
    const bool nullable = (v.sqlcod & kNullable) != 0 && v.SQLIND != nullptr;
    const bool second = c_.env->pdsrvtype == CLT_SRVTYPE_SECOND;
    // kBlob98 and kLoc94 are accepted only by the second server type, and any code outside known()
    // is refused.
    if (((k == kBlob98 || k == kLoc94) && !second) || !known(k)) return refuse(i, CLT_VAR_TYPE);
    if (v.SQLDATA == nullptr) return refuse(i, CLT_VAR_TYPE);
    // Repetition takes precedence over array-statement mode, and kBlob92 and kBlob98 are never
    // sent as rows.
    if (v.XDIM >= 2) return repetition(e, v, i, k);
    if (array_statement() && k != kBlob92 && k != kBlob98) return rows(e, v, i, k);
    const bool wide_ind = ind32(k);
    // A negative indicator means null; the indicator's width follows ind32.
    const bool null = nullable && (wide_ind ? host_i32(v.SQLIND) < 0 : host_i16(v.SQLIND) < 0);
    // From kNullOffsetLevel on, a null is a value offset of 0 with no value. Below that level a
    // reserved, zeroed place is sent instead, except that kBlob90 still sends its actual value.
    if (null && clt_srv_level_at_least(static_cast<uint32_t>(c_.main->srv_level), kNullOffsetLevel)) {
      w_.u32(e + kValueOff, 0);
    } else {
      const int32_t rc = value(e, v, i, k, null && k != kBlob90);
      if (rc != 0) return rc;
    }
    if (!nullable) return 0;
    // The indicator follows the value, aligned to its own width, and is copied as the host held
    // it, null or not.
    const uint32_t at = place(wide_ind ? 4 : 2, wide_ind ? 4 : 2);
    if (at == 0) return no_room(__LINE__);
    if (wide_ind) {
      w_.i32(at, host_i32(v.SQLIND));
    } else {
      w_.i16(at, host_i16(v.SQLIND));
    }
    // Indicator offsets, like value offsets, are stored relative to the part start.
    w_.u32(e + kIndOff, at - part_);
    return 0;
  }

  // Array-statement mode: the variable holds R rows, its indicator R
  // indicators; numbers go back to back, strings through a table of
  // offsets to slots of one width, fixed strings in slots of their width.
  int32_t rows(uint32_t e, const SQLVAR& v, int32_t i, uint8_t k) {
    // r is the statement's row count; row j of the host data starts at step * j, and its indicator
    // at 2 * j or 4 * j.
    const auto r = static_cast<uint32_t>(c_.area->arycount);
    const auto* host = static_cast<const uint8_t*>(v.SQLDATA);
    const auto* ind = static_cast<const uint8_t*>(v.SQLIND);
    const bool nullable = (v.sqlcod & kNullable) != 0 && ind != nullptr;
    // This matches ind32 for every code that can reach rows().
    const bool wide_ind = k == kBlob90 || k == kLoc94 || k == kLoc9A || k == kLoc9E;
    auto row_null = [&](uint32_t j) {
      return nullable && (wide_ind ? host_i32(ind + 4 * j) < 0 : host_i16(ind + 2 * j) < 0);
    };
    const int32_t sqllen = v.len.s.sqllen;
    uint32_t first = 0;
    const bool conv = character(k) && converting(i, k);
    const bool national = nvarchar(k) || k == kNFixB4;
    const int32_t step = stride(v);
    // Negative lengths or strides are refused before any space is claimed.
    if ((character(k) && sqllen < 0) || step < 0) return refuse(i, CLT_VAR_REAL_LENGTH);
    // Converted rows are measured first: their widest sets the slot width
    // and the entry's length.
    uint32_t width = 0;
    // Unconverted and fixed forms start from their host width, with national forms at two bytes
    // per character; converted string forms start from 0.
    if (fixchar(k) || k == kNFixB4 || !conv) width = static_cast<uint32_t>(national ? 2 * sqllen : sqllen);
    if (conv) {
      // Measure pass: each non-null row is converted in CLT_CNV_MEASURE mode into the free space
      // at the running offset without claiming it, while a null row counts as its full host width.
      for (uint32_t j = 0; j < r; ++j) {
        int32_t count = national ? 2 * sqllen : sqllen;
        if (!row_null(j)) {
          const char* src = nullptr;
          int32_t n = 0;
          if (row_text(k, host + static_cast<size_t>(step) * j, sqllen, step, &src, &n) != 0) {
            return refuse(i, CLT_VAR_REAL_LENGTH);
          }
          if (convert(src, n, reinterpret_cast<char*>(c_.packet) + *running_, room_for(national, sqllen, n), &count,
                      CLT_CNV_MEASURE) != 0) {
            return no_room(__LINE__);
          }
          // A national conversion that yields an odd byte count cannot be whole characters, so it
          // is reported as invalid input data.
          if (national && count % 2 != 0) return odd_national(i);
        }
        // Each new maximum updates the width, rounded up to even for string forms, and the entry's
        // length in characters; e.g. 25 converted bytes give a VARCHAR width 26 and length 25.
        if (static_cast<uint32_t>(count) > width) {
          width = static_cast<uint32_t>(count);
          if (!fixchar(k) && k != kNFixB4) width = round_to(width, 2);
          w_.i16(e + kLength, static_cast<int16_t>(national ? count / 2 : count));
        }
      }
    }
    // String forms: a 4-byte offset per row, then one slot per row of width plus a 2-byte length
    // head, so every row, null or not, takes the same room.
    if (k == kStrZ || k == kStrBlank || varchar(k) || nvarchar(k)) {
      if (element_size(k, v, sqllen) < 0 || step <= 0) return refuse(i, CLT_VAR_REAL_LENGTH);
      if (!conv) width = round_to(width, 2);
      // The offset table is claimed before any slot, so it sits directly ahead of them.
      first = place(4, 4 * r);
      if (first == 0) return no_room(__LINE__);
      for (uint32_t j = 0; j < r; ++j) {
        const uint32_t slot = place(1, width + 2);
        if (slot == 0) return no_room(__LINE__);
        if (row_null(j)) {
          // A null row's table offset is 0, while its slot stays reserved and cleared.
          w_.u32(first + 4 * j, 0);
          continue;
        }
        const char* src = nullptr;
        int32_t n = 0;
        if (row_text(k, host + static_cast<size_t>(step) * j, sqllen, step, &src, &n) != 0) {
          return refuse(i, CLT_VAR_REAL_LENGTH);
        }
        int32_t m = n;
        if (!conv) {
          w_.bytes(slot + 2, src, static_cast<size_t>(n));
        } else if (convert(src, n, reinterpret_cast<char*>(c_.packet) + slot + 2, static_cast<int32_t>(width), &m,
                           CLT_CNV_STORE) != 0) {
          return no_room(__LINE__);
        }
        // The head holds the length in characters for national forms and in bytes otherwise.
        w_.u16(slot, static_cast<uint16_t>(national ? m / 2 : m));
        w_.u32(first + 4 * j, slot - part_);
      }
    } else if (conv) {
      // Fixed strings converted into cleared slots of the widest width.
      first = place(1, width * r);
      if (first == 0 || uint64_t{width} * r > UINT32_MAX) return no_room(__LINE__);
      // Each converted row is written at width * j into the cleared block, so a shorter result
      // leaves zeros after it and null rows stay all zeros.
      for (uint32_t j = 0; j < r; ++j) {
        if (row_null(j)) continue;
        int32_t m = 0;
        const auto* row = reinterpret_cast<const char*>(host + static_cast<size_t>(step) * j);
        if (convert(row, national ? 2 * sqllen : sqllen, reinterpret_cast<char*>(c_.packet) + first + width * j,
                    static_cast<int32_t>(width), &m, CLT_CNV_STORE) != 0) {
          return no_room(__LINE__);
        }
      }
    } else if (k == kBlob90) {
      // kBlob90 rows are len32 + 4 host bytes apart: a 4-byte length, then up to len32 data bytes.
      const uint32_t len32 = v.len.sqllen32;
      const uint64_t slot_width = (uint64_t{len32} + kBlobSlotExtra) / kBlobAlign * kBlobAlign;
      if (slot_width * r > UINT32_MAX) return no_room(__LINE__);
      first = place(4, 4 * r);
      if (first == 0) return no_room(__LINE__);
      // Slots follow the offset table at 8-byte alignment; each starts with a zero word and the
      // row's length, as a single large value does.
      const uint32_t slots = place(kBlobAlign, static_cast<uint32_t>(slot_width * r));
      if (slots == 0) return no_room(__LINE__);
      for (uint32_t j = 0; j < r; ++j) {
        const uint8_t* row = host + (static_cast<size_t>(len32) + 4) * j;
        const uint32_t slot = slots + static_cast<uint32_t>(slot_width) * j;
        if (row_null(j)) {
          w_.u32(first + 4 * j, 0);
          continue;
        }
        const int32_t l = host_i32(row);
        // A row length outside 0 to len32 is refused.
        if (l < 0 || static_cast<uint32_t>(l) > len32) return refuse(i, CLT_VAR_REAL_LENGTH);
        w_.u32(slot, 0);
        w_.u32(slot + 4, static_cast<uint32_t>(l));
        w_.bytes(slot + 8, row + 4, static_cast<size_t>(l));
        w_.u32(first + 4 * j, slot - part_);
      }
    } else {
      // Fixed-size forms: r values of one size back to back, at the form's natural alignment.
      const bool fixed = fixchar(k) || k == kNFixB4;
      const bool packed_text = k == kSignText || k == kZoned;
      const int32_t size = packed_text ? packed_size(v) : plain_size(k, v);
      const int32_t step = stride(v);
      if (size < 0 || step < 0 || (packed_text && size > kPackedMax)) return refuse(i, CLT_VAR_DECIMAL);
      // Alignment is 4 for 32-bit integers, kFloat4 and the locator forms, 8 for kFloat8, 2 for
      // kSmall and 1 for the byte forms.
      const uint32_t align = (k == kInt || k == kFloat4 || k == kLoc94 || k == kLoc9A || k == kLoc9E) ? 4
                           : k == kFloat8 ? 8 : k == kSmall ? 2 : 1;
      // Example: 1000 rows of a precision-9 digit text take 5 bytes each, 5000 in all.
      if (uint64_t{static_cast<uint32_t>(size)} * r > UINT32_MAX) return no_room(__LINE__);
      first = place(align, static_cast<uint32_t>(size) * r);
      if (first == 0) return no_room(__LINE__);
      for (uint32_t j = 0; j < r; ++j) {
        const uint8_t* row = host + static_cast<size_t>(step) * j;
        const uint32_t at = first + static_cast<uint32_t>(size) * j;
        // Numbers go for every row; the text forms leave a null row's slot empty.
        if ((fixed || packed_text) && row_null(j)) continue;
        scalar_into(at, row, v, k, size);
      }
    }
    // The value offset points at the offset table for string and kBlob90 forms, and at the first
    // value otherwise.
    w_.u32(e + kValueOff, first - part_);
    if (!nullable) return 0;
    const uint32_t unit = wide_ind ? 4 : 2;
    // The indicators of all r rows go in one block, copied in order.
    const uint32_t at = place(unit, unit * r);
    if (at == 0) return no_room(__LINE__);
    for (uint32_t j = 0; j < r; ++j) {
      if (wide_ind) {
        w_.i32(at + 4 * j, host_i32(ind + 4 * j));
      } else {
        w_.i16(at + 2 * j, host_i16(ind + 2 * j));
      }
    }
    w_.u32(e + kIndOff, at - part_);
    return 0;
  }

  // A fixed-size value in its scalar form at a given place.
  void scalar_into(uint32_t at, const uint8_t* host, const SQLVAR& v, uint8_t k, int32_t size) {
    // Digit text is packed; integers and locators go through the writer's 32- or 16-bit stores;
    // floats go through reversed(); other forms are copied byte for byte.
    if (k == kSignText || k == kZoned) {
      pack_text(at, host, v.len.d.sqlprcsn, k == kSignText);
    } else if (k == kInt || k == kLoc94 || k == kLoc9A || k == kLoc9E) {
      w_.i32(at, host_i32(host));
    } else if (k == kSmall) {
      w_.i16(at, host_i16(host));
    } else if (k == kFloat8 || k == kFloat4) {
      reversed(at, host, static_cast<uint32_t>(size));
    } else {
      w_.bytes(at, host, static_cast<size_t>(size));
    }
  }

  // The host stride of a repetition element.
  int32_t stride(const SQLVAR& v) const {
    // The terminator width given to clt_element_stride is 0 unless the terminator setting is
    // kTermDefault; it is then 2 in a UCS-2 conversion mode and 1 otherwise.
    const uint8_t m = c_.env->pdcltcnvmode;
    const int32_t term = term_ != kTermDefault ? 0 : clt_cnv_ucs2_mode(m) ? 2 : 1;
    return clt_element_stride(v, term);
  }

  // A repetition value: at a multiple of 4 the element count, then the
  // elements that are not null back to back, each in its own form.
  int32_t repetition(uint32_t e, const SQLVAR& v, int32_t i, uint8_t k) {
    // Large objects cannot repeat, so the call ends with CLT_SQL_NOT_SUPPORTED.
    if (long32(k)) return unsupported("repetition of a large object");
    const auto* host = static_cast<const uint8_t*>(v.SQLDATA);
    const bool nullable = (v.sqlcod & kNullable) != 0 && v.SQLIND != nullptr;
    const auto* ind = static_cast<const uint8_t*>(v.SQLIND);
    // The indicator area starts with a 4-byte indicator for the whole variable, followed by a
    // 2-byte indicator per element.
    const int32_t column = nullable ? host_i32(ind) : 0;
    // The host data starts with the 4-byte element count, and the elements follow at host + 4.
    const int32_t n = host_i32(host);
    // The host holds XDIM elements; a count beyond them is not read.
    if (n < 0 || n > v.XDIM) return refuse(i, CLT_VAR_REAL_LENGTH);
    const int32_t step = stride(v);
    const int32_t size = element_size(k, v, v.len.s.sqllen);
    if (size < 0 || step <= 0) return refuse(i, CLT_VAR_REAL_LENGTH);
    // The entry's size is the element size, e.g. 12 for a VARCHAR of 10.
    w_.u16(e + kSize, static_cast<uint16_t>(size));
    const bool null = column < 0;
    const bool conv = character(k) && converting(i, k);
    int32_t width = 0;  // of converted fixed elements: their widest
    // Only a non-null converted variable is measured, so all its fixed elements share one width.
    if (conv && !null) {
      const int32_t rc = measure_elements(e, v, i, k, n, step, &width);
      if (rc != 0) return rc;
    }
    // A null variable gets a value offset of 0 at kNullOffsetLevel or later; otherwise a count
    // word is sent, and it is 0 for a null variable.
    if (null && clt_srv_level_at_least(static_cast<uint32_t>(c_.main->srv_level), kNullOffsetLevel)) {
      w_.u32(e + kValueOff, 0);
    } else {
      const uint32_t at = place(4, 4);
      if (at == 0) return no_room(__LINE__);
      w_.u32(at, null ? 0 : static_cast<uint32_t>(n));
      // Null elements take no bytes, so the elements after them follow directly.
      for (int32_t j = 0; !null && j < n; ++j) {
        if (nullable && host_i16(ind + 4 + 2 * j) < 0) continue;
        const uint8_t* at_host = host + 4 + static_cast<size_t>(step) * static_cast<size_t>(j);
        const int32_t rc = conv ? converted_element(v, i, k, at_host, step, width) : element(v, i, k, at_host, step);
        if (rc != 0) return rc;
      }
      w_.u32(e + kValueOff, at - part_);
    }
    if (!nullable) return 0;
    // Example: n 3 and not null gives 4 + 6 = 10 indicator bytes, while a null variable sends only
    // its 4-byte column indicator.
    const uint32_t count = null ? 0 : static_cast<uint32_t>(n);
    const uint32_t at = place(4, 4 + 2 * count);
    if (at == 0) return no_room(__LINE__);
    w_.i32(at, column);
    for (uint32_t j = 0; j < count; ++j) w_.i16(at + 4 + 2 * j, host_i16(ind + 4 + 2 * j));
    w_.u32(e + kIndOff, at - part_);
    return 0;
  }

  // Measures the converted elements that are not null: the entry's length
  // follows the widest (fixed and the zero-terminated and blank-padded
  // forms always, VARCHAR only above sqllen), as does the fixed width.
  int32_t measure_elements(uint32_t e, const SQLVAR& v, int32_t i, uint8_t k, int32_t n, int32_t step, int32_t* width) {
    const auto* host = static_cast<const uint8_t*>(v.SQLDATA);
    const auto* ind = static_cast<const uint8_t*>(v.SQLIND);
    const bool nullable = (v.sqlcod & kNullable) != 0 && ind != nullptr;
    const bool national = nvarchar(k) || k == kNFixB4;
    const int32_t sqllen = v.len.s.sqllen;
    int32_t widest = 0;
    // Each non-null element is converted in measure mode into the unclaimed space at the running
    // offset, so nothing is reserved.
    for (int32_t j = 0; j < n; ++j) {
      if (nullable && host_i16(ind + 4 + 2 * j) < 0) continue;
      const char* src = nullptr;
      int32_t bytes = 0, m = 0;
      if (row_text(k, host + 4 + static_cast<size_t>(step) * static_cast<size_t>(j), sqllen, step, &src, &bytes) != 0) {
        return refuse(i, CLT_VAR_REAL_LENGTH);
      }
      if (convert(src, bytes, reinterpret_cast<char*>(c_.packet) + *running_, room_for(national, sqllen, bytes), &m,
                  CLT_CNV_MEASURE) != 0) {
        return no_room(__LINE__);
      }
      if (national && m % 2 != 0) return odd_national(i);
      widest = std::max(widest, m);
    }
    *width = widest;
    const int32_t length = national ? widest / 2 : widest;
    // Example: national elements of at most 24 bytes give length 12, written always for a fixed
    // form but for an NVARCHAR only when it exceeds sqllen.
    if (!(varchar(k) || nvarchar(k)) || length > sqllen) w_.i16(e + kLength, static_cast<int16_t>(length));
    return 0;
  }

  // One converted element: a string with its converted length, or a fixed
  // string in a cleared slot of the widest width.
  int32_t converted_element(const SQLVAR& v, int32_t i, uint8_t k, const uint8_t* host, int32_t step, int32_t width) {
    const bool national = nvarchar(k) || k == kNFixB4;
    const bool fixed = fixchar(k) || k == kNFixB4;
    const char* src = nullptr;
    int32_t n = 0, m = 0;
    if (row_text(k, host, v.len.s.sqllen, step, &src, &n) != 0) return refuse(i, CLT_VAR_REAL_LENGTH);
    // String elements get a 2-byte head, while fixed elements fill a slot of the widest width with
    // zeros after a shorter result.
    const uint32_t head = fixed ? 0 : 2;
    const int32_t room = fixed ? width : room_for(national, v.len.s.sqllen, n);
    const uint32_t at = place(1, head + static_cast<uint32_t>(room));
    if (at == 0) return no_room(__LINE__);
    if (convert(src, n, reinterpret_cast<char*>(c_.packet) + at + head, room, &m, CLT_CNV_STORE) != 0) {
      return no_room(__LINE__);
    }
    if (fixed) return 0;
    // The running offset then drops back to the converted end, giving back the unused part of
    // room; fixed slots keep their full width.
    w_.u16(at, static_cast<uint16_t>(national ? m / 2 : m));
    *running_ = at + head + static_cast<uint32_t>(m);
    return 0;
  }

  // One element of `step` host bytes, written at the running offset
  // without alignment.
  int32_t element(const SQLVAR& v, int32_t i, uint8_t k, const uint8_t* host, int32_t step) {
    const int32_t sqllen = v.len.s.sqllen;
    int32_t n = 0;
    const uint8_t* src = host;
    // Zero-terminated elements are searched within the whole stride, so with no terminator byte a
    // full-length element is all text.
    uint32_t head = 2;
    if (k == kStrZ) {
      n = zstr_len(host, sqllen, step);
      if (n < 0) return refuse(i, CLT_VAR_REAL_LENGTH);
    } else if (k == kStrBlank) {
      // Blank-padded elements send their trimmed bytes only.
      n = clt_rtrim_len(reinterpret_cast<const char*>(host), sqllen);
    } else if (varchar(k) || nvarchar(k)) {
      n = host_i16(host);
      src = host + 2;
      if (n < 0 || n > sqllen) return refuse(i, CLT_VAR_REAL_LENGTH);
      // National lengths count characters: n becomes bytes here and is halved again for the head.
      if (nvarchar(k)) n *= 2;
    } else {
      head = 0;
      n = decimal(k) ? packed_size(v) : plain_size(k, v);
    }
    // Elements are packed without alignment, each right after the previous one.
    const uint32_t at = place(1, head + static_cast<uint32_t>(n));
    if (at == 0) return no_room(__LINE__);
    if (head != 0) {
      w_.u16(at, static_cast<uint16_t>(nvarchar(k) ? n / 2 : n));
      w_.bytes(at + head, src, static_cast<size_t>(n));
    } else {
      scalar_into(at, host, v, k, n);
    }
    return 0;
  }

  static bool known(uint8_t k) {
    // The codes an input variable may carry; input_var refuses anything else.
    return k == kStrZ || k == kStrBlank || k == kBinary || decimal(k) || k == kRaw70 || k == kRaw78 || k == kRaw7C ||
           long32(k) || k == kLoc94 || k == kLoc9A || k == kLoc9E || character(k) || k == kFloat8 || k == kFloat4 ||
           k == kInt || k == kSmall;
  }

  // The value of an input variable; `reserve` keeps a null value's place
  // for a server that has no null offset.
  int32_t value(uint32_t e, const SQLVAR& v, int32_t i, uint8_t k, bool reserve) {
    const auto* host = static_cast<const uint8_t*>(v.SQLDATA);
    const int32_t sqllen = v.len.s.sqllen;
    uint32_t at = 0;
    // A reserved null skips conversion and uses the unconverted layout below.
    if (!reserve && character(k) && converting(i, k)) return converted(e, v, i, k);
    if (k == kStrZ || k == kStrBlank || varchar(k) || nvarchar(k)) {
      // The whole host area is reserved, so a short value is followed by zeros up to its end.
      const int32_t text = nvarchar(k) ? 2 * sqllen : sqllen;
      if (sqllen < 0) return refuse(i, CLT_VAR_REAL_LENGTH);
      int32_t n = 0;
      const uint8_t* src = host;
      if (!reserve) {
        if (k == kStrZ) {
          // The search covers sqllen + 1 bytes, the text plus its terminator; finding no zero
          // there refuses the variable.
          n = zstr_len(host, sqllen, sqllen + 1);
          if (n < 0) return refuse(i, CLT_VAR_REAL_LENGTH);
        } else if (k == kStrBlank) {
          n = clt_rtrim_len(reinterpret_cast<const char*>(host), sqllen);
        } else {
          n = host_i16(host);
          src = host + 2;
          if (n < 0 || n > sqllen) return refuse(i, CLT_VAR_REAL_LENGTH);
        }
      }
      // With reserve set, n stays 0 and only the cleared area is sent.
      at = place(2, 2 + static_cast<uint32_t>(text));
      if (at == 0) return no_room(__LINE__);
      w_.u16(at, static_cast<uint16_t>(n));
      // The value's own bytes; its area past them goes out as the zeros
      // place() left, never as what the caller's memory held there. A
      // blank-padded value is its whole area.
      const int32_t sent = k == kStrBlank ? sqllen : nvarchar(k) ? 2 * n : n;
      // Example: sqllen 10 holding ab and eight blanks sends head 2 followed by all 10 bytes.
      if (!reserve) w_.bytes(at + 2, src, static_cast<size_t>(sent));
    } else if (long32(k)) {
      const uint32_t len32 = v.len.sqllen32;
      // kBlob90's host starts with the length; the other large forms have 4 bytes before it, so
      // their data starts at host + 8.
      const uint32_t skip = k == kBlob90 ? 0 : 4;
      const int32_t l = reserve ? 0 : host_i32(host + skip);
      if (l < 0 || static_cast<uint32_t>(l) > len32) return refuse(i, CLT_VAR_REAL_LENGTH);
      // A reserved null claims the full len32 bytes with length 0; otherwise only the actual
      // length is claimed after the 8-byte header.
      at = place(8, 8 + (reserve ? len32 : static_cast<uint32_t>(l)));
      if (at == 0) return no_room(__LINE__);
      w_.u32(at, 0);
      w_.u32(at + 4, static_cast<uint32_t>(l));
      if (l > 0) w_.bytes(at + 8, host + skip + 4, static_cast<size_t>(l));
    } else if (k == kLoc94 || k == kLoc9A || k == kLoc9E || k == kInt || k == kFloat4) {
      at = place(4, 4);
      if (at == 0) return no_room(__LINE__);
      // A reserved place stays as place() cleared it.
      if (!reserve && k == kFloat4) {
        reversed(at, host, 4);
      } else if (!reserve) {
        w_.i32(at, host_i32(host));
      }
    } else if (k == kSmall) {
      at = place(2, 2);
      if (at == 0) return no_room(__LINE__);
      if (!reserve) w_.i16(at, host_i16(host));
    } else if (k == kFloat8) {
      at = place(8, 8);
      if (at == 0) return no_room(__LINE__);
      if (!reserve) reversed(at, host, 8);
    } else if (k == kSignText || k == kZoned) {
      const int32_t n = packed_size(v);
      // Precision 40 or more gives over 20 packed bytes and is refused.
      if (n > kPackedMax) return refuse(i, CLT_VAR_DECIMAL);
      at = place(1, static_cast<uint32_t>(n));
      if (at == 0) return no_room(__LINE__);
      if (!reserve) pack_text(at, host, v.len.d.sqlprcsn, k == kSignText);
    } else {
      const int32_t n = plain_size(k, v);
      // A negative size refuses the variable by its length.
      if (n < 0) return refuse(i, CLT_VAR_LENGTH);
      at = place(1, static_cast<uint32_t>(n));
      if (at == 0) return no_room(__LINE__);
      if (!reserve) w_.bytes(at, host, static_cast<size_t>(n));
    }
    w_.u32(e + kValueOff, at - part_);
    return 0;
  }

  // Character values converted to the server's code set: the string forms
  // carry only the converted bytes, the fixed forms a slot of the
  // converted width; the entry's length follows what was sent.
  int32_t converted(uint32_t e, const SQLVAR& v, int32_t i, uint8_t k) {
    const auto* host = static_cast<const char*>(v.SQLDATA);
    const int32_t sqllen = v.len.s.sqllen;
    const bool national = nvarchar(k) || k == kNFixB4;
    const bool fixed = fixchar(k) || k == kNFixB4;
    if (sqllen < 0) return refuse(i, CLT_VAR_REAL_LENGTH);
    int32_t n = 0;
    const char* src = host;
    if (k == kStrZ) {
      n = zstr_len(host, sqllen, sqllen + 1);
      if (n < 0) return refuse(i, CLT_VAR_REAL_LENGTH);
    } else if (k == kStrBlank) {
      n = clt_rtrim_len(host, sqllen);
    } else if (fixed) {
      // Fixed forms convert their whole host area, padding included.
      n = national ? 2 * sqllen : sqllen;
    } else {
      n = host_i16(host);
      src = host + 2;
      if (n < 0 || n > sqllen) return refuse(i, CLT_VAR_REAL_LENGTH);
      if (national) n *= 2;
    }
    const bool gaiji = c_.env->gaiji_func != nullptr;
    // A single value is its own widest: its slot is its converted length.
    const int32_t room = gaiji ? (national ? 2 * sqllen : sqllen) : kLengthFactor * n;
    int32_t m = 0;
    const uint32_t head = fixed ? 0 : 2;
    // String forms align to 2 for their head, while fixed forms need no alignment.
    const uint32_t at = place(fixed ? 1 : 2, head + static_cast<uint32_t>(room));
    if (at == 0) return no_room(__LINE__);
    if (convert(src, n, reinterpret_cast<char*>(c_.packet) + at + head, room, &m, CLT_CNV_STORE) != 0) {
      return no_room(__LINE__);
    }
    if (national && m % 2 != 0) return odd_national(i);
    *running_ = at + head + static_cast<uint32_t>(m);
    // The running offset was pulled back to the converted end, giving back the unused room.
    const int32_t length = national ? m / 2 : m;
    if (!fixed) w_.u16(at, static_cast<uint16_t>(length));
    // The entry length follows the sent length for fixed, zero-terminated and blank-padded forms;
    // a VARCHAR's length changes only when the converted text grew past sqllen.
    if (fixed || k == kStrZ || k == kStrBlank || length > sqllen) w_.i16(e + kLength, static_cast<int16_t>(length));
    w_.u32(e + kValueOff, at - part_);
    return 0;
  }

  // Converts through slot 1; 0 when the whole text went.
  static int32_t convert(const char* src, int32_t n, char* target, int32_t room, int32_t* out, uint32_t mode) {
    // Local copies let the library call adjust source and size without touching the caller's
    // values; replaced is discarded.
    int32_t source = n, size = room;
    uint32_t replaced = 0;
    *out = 0;
    // Empty text returns at once with out 0, without calling the library.
    if (n == 0) return 0;
    return clt_cnv_through_slot(CLT_CNV_SLOT_CLIENT, &source, src, &size, target, out, &replaced, mode);
  }

  // The room a converted text may take.
  int32_t room_for(bool national, int32_t sqllen, int32_t n) const {
    return c_.env->gaiji_func != nullptr ? (national ? 2 * sqllen : sqllen) : kLengthFactor * n;
  }

  // Reports variable i, 1-based, in the token.
  int32_t odd_national(int32_t i) {
    snprintf(token_, CLT_PUT_VARS_TOKEN, CLT_MSG_INPUT_DATA, i + 1);
    return CLT_SQL_INVALID_DATA;
  }

  // The text of a string row or element of `step` host bytes (national:
  // its bytes; fixed: all of them); -1 when its length is refused.
  static int32_t row_text(uint8_t k, const uint8_t* row, int32_t sqllen, int32_t step, const char** src, int32_t* n) {
    *src = reinterpret_cast<const char*>(row);
    // Each branch sets n in bytes. A VARCHAR length over sqllen, or any negative result, including
    // a zero-terminated text without its zero, gives -1.
    if (k == kStrZ) {
      *n = zstr_len(row, sqllen, step);
    } else if (k == kStrBlank) {
      *n = clt_rtrim_len(*src, sqllen);
    } else if (fixchar(k) || k == kNFixB4) {
      *n = k == kNFixB4 ? 2 * sqllen : sqllen;
    } else {
      *n = host_i16(row);
      *src += 2;
      if (*n > sqllen) return -1;
      if (nvarchar(k)) *n *= 2;
    }
    return *n < 0 ? -1 : 0;
  }

  // Floating-point values go byte-reversed to a big-endian server.
  void reversed(uint32_t at, const uint8_t* host, uint32_t n) {
    // Byte order 0 reverses the n bytes, so host bytes 1 2 3 4 go as 4 3 2 1; any other order
    // copies them as they are.
    for (uint32_t j = 0; j < n; ++j) w_.byte(at + j, c_.main->byteorder == 0 ? host[n - 1 - j] : host[j]);
  }

  // Packs p digit characters (after a sign character for 0xEA) into
  // p/2+1 bytes, high nibble first, with the sign nibble last.
  void pack_text(uint32_t at, const uint8_t* host, uint8_t p, bool signed_text) {
    // The sign is a leading '-' for signed text; for zoned text it is a last digit whose high
    // nibble equals kZoneMinus.
    constexpr uint8_t kNibble = 0x0F, kPlus = 0x0C, kMinus = 0x0D, kZoneMinus = 0x70;
    const uint8_t* digits = signed_text ? host + 1 : host;
    const bool minus = signed_text ? host[0] == '-' : p > 0 && (digits[p - 1] & ~kNibble) == kZoneMinus;
    const uint32_t n = p / 2u + 1;
    w_.zero(at, at + n);
    // Nibble positions: the digits fill the nibbles before the sign, right-aligned.
    const uint32_t first = 2 * n - 1 - p;
    // Example: p 4 gives n 3 and first 1, so 1234 packs to 01 23 4C; p 5 gives first 0, so -12345
    // packs to 12 34 5D.
    for (uint32_t d = 0; d < p; ++d) {
      const uint32_t nib = first + d;
      const uint8_t val = static_cast<uint8_t>(digits[d] & kNibble);
      const uint8_t old = w_.at(at + nib / 2);
      // Even nibbles take the high half of a byte and odd ones the low half; because the bytes
      // were cleared, OR is enough.
      w_.byte(at + nib / 2, static_cast<uint8_t>(nib % 2 == 0 ? old | val << 4 : old | val));
    }
    const uint8_t last = w_.at(at + n - 1);
    w_.byte(at + n - 1, static_cast<uint8_t>(last | (minus ? kMinus : kPlus)));
  }

  const clt_req_ctx& c_;
  // Writer over the request packet, in the main context's byte order.
  packet w_;
  const SQLDA* da_;
  const void* csna_;
  // Start of this part; every stored offset is relative to it.
  uint32_t part_;
  // Caller's next free packet offset, shared by all placements and left past the last one on
  // return.
  uint32_t* running_;
  char* token_;
  // INTO sizing mode: 0 writes no size for variables without repetition, while 1 and 2 size them
  // by different rules.
  int32_t mode_;
  clt_put_vars_fault* fault_;
  // Terminator setting from the area; kTermDefault adds terminator bytes to strides and to fixed
  // INTO sizes.
  uint8_t term_;
};

}  // namespace

// Exported wrapper that returns trimmed()'s length for the first length bytes of text.
int32_t clt_rtrim_len(const char* text, int32_t length) { return trimmed(text, length); }

// Returns 0 on success, or a CLT_SQL_ result with token or fault filled for the failing variable;
// running stays past whatever was placed, even on failure.
int32_t clt_req_put_vars(const clt_req_ctx& c, const SQLDA* da, const void* csna, uint32_t part, int32_t into,
                         uint32_t* running, char token[CLT_PUT_VARS_TOKEN], int32_t mode, clt_put_vars_fault* fault) {
  return encoder(c, da, csna, part, running, token, mode, fault).run(into);
}
