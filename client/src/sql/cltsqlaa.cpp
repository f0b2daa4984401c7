/*
 * Converts an array FETCH reply into the SQLDA's variables, either from column arrays
 * (clt_col_conv) or from the linked row records of conversion variant 5 (clt_col_conv_var5).
 * convert checks the body, the status part's row count against fetchrows and the descriptor table,
 * then walks the reply twice over one clt_col_env: a checking pass with e.dry set, then a storing
 * pass. array_reply carries the body bounds and descriptor reads that both walks share.
 * column_major and row_major find each value and its element, and store_value converts the value
 * by its descriptor code. Refusals and reports go into the area and make the result -1.
 */
#include "cltsqlaa.h"

#include <algorithm>

#include "CLTCOMCTX.h"
#include "CLTRPCPR.h"
#include "CLTSQLAG.h"
#include "CLTSQLDA.h"
#include "CLTUTL.h"
#include "zk_codes.h"
#include "zk_reply_body.h"

namespace {

// Every refusal and report raised here passes this name.
constexpr const char* kCltsqlaaModule = "cltsqlaa";

// Status part.
// A row record of conversion variant 5: the next record, the row's value
// offsets, then the indicators of its nullable columns.
constexpr uint32_t kRecordNext = 0;
// The record head is two u32 words, so the nullable columns' indicators start right after it, at
// kRecordIndicators.
constexpr uint32_t kRecordValues = 4;
constexpr uint32_t kRecordIndicators = 8;

constexpr uint32_t kLevelLongBinary = 20;  // 0x90 values above 32000 bytes
// store_value reads the value's length from the second word of this head; the bytes follow the
// head.
constexpr uint32_t kLobHead = 2 * sizeof(uint32_t);  // a word not used, the length
// array_reply::descriptor splits this bit off into column_desc::nullable.
constexpr uint8_t kOddBit = 0x01;


// length, precision and length32 are all read from the descriptor's length field, as u16, first
// byte and u32. value and indicator are offsets from the data part; in column arrays 0 means the
// column has no value or indicator array.
struct column_desc {
  uint8_t code;   // even form
  bool nullable;  // the reply's code is odd
  int16_t length;
  uint8_t precision;
  uint8_t scale;
  uint16_t step;  // between rows of 0x44 and the fixed character codes
  uint32_t length32;
  uint32_t value;
  uint32_t indicator;
};

bool varchar_code(uint8_t c) {
  return c == CLT_T_VARCHAR || c == CLT_T_VARCHAR2 || c == CLT_T_MVARCHAR || c == CLT_T_MVARCHAR2;
}
bool nvarchar_code(uint8_t c) { return c == CLT_T_NVARCHAR || c == CLT_T_NVARCHAR2; }
// Values found through a table of offsets, one per row.
bool varying_code(uint8_t c) { return varchar_code(c) || nvarchar_code(c) || c == CLT_T_LOB; }
// Values the descriptor's clt_col_step apart.
bool stepped_code(uint8_t c) {
  return c == CLT_T_BYTES || c == CLT_T_FIXCHAR || c == CLT_T_MFIXCHAR || c == CLT_T_NFIXCHAR;
}
// Ignores the host code's two low bits.
bool packed_host(uint8_t host) { return (host & 0xFC) == CLT_T_DECIMAL; }
// Ignores the low bit, so either form of both text hosts matches.
bool text_host(uint8_t host) { return (host & 0xFE) == CLT_T_DEC_TEXT || (host & 0xFE) == CLT_T_ZONED; }
// Reply codes 0x91, 0x95, 0x9B and 0x9F come with i32 indicators.

// Bytes of one value of a fixed-length code; 0 for the varying codes.
uint32_t value_size(const column_desc& d) {
  // A negative length counts as 0. For a packed code of precision 7 the result is 7 / 2 + 1 = 4
  // bytes.
  const auto length = static_cast<uint32_t>(std::max<int16_t>(d.length, 0));
  switch (d.code) {
    case CLT_T_PACKED8: case CLT_T_PACKED6: case CLT_T_DECIMAL: case CLT_T_DECIMAL2: return d.precision / 2u + 1;
    case CLT_T_CODED4: case CLT_T_HANDLE: case CLT_T_HANDLE2: case CLT_T_HANDLE3: case CLT_T_INT32B:
    case CLT_T_INT32: return sizeof(uint32_t);
    case CLT_T_CODED3: return 3;
    case CLT_T_CODED_VAR: case CLT_T_BYTES: case CLT_T_FIXCHAR: case CLT_T_MFIXCHAR: return length;
    case CLT_T_NFIXCHAR: return 2 * length;
    case CLT_T_INT64: return sizeof(uint64_t);
    case CLT_T_INT16: return sizeof(uint16_t);
    default: return 0;
  }
}

// SYS governs the element size when the area has an elemsize and the variable a SYS, or whenever
// option_n is set.
bool sys_elements(const clt_col_env& e, const SQLVAR& v) {
  return (e.area->elemsize != 0 && v.len.s.SYS != 0) || e.option_n;
}

// The size of one element of the variable's array, which is also the
// distance of the rows' fixed-length values in the reply.
uint64_t element_size(const clt_col_env& e, const SQLVAR& v) {
  const uint8_t host = v.sqlcod & 0xFE;
  // The 32-bit length of 0x90 covers the bytes of SYS: that length rules.
  if (host != CLT_T_LOB && sys_elements(e, v)) return v.len.s.SYS;
  const uint32_t sqllen = clt_sqllen_of(v);
  const auto room = static_cast<uint32_t>(e.term_room);
  const uint32_t p = v.len.d.sqlprcsn;
  switch (host) {
    // Character hosts get e.term_room bytes beyond sqllen.
    case CLT_T_CHAR_NUL: case CLT_T_FIXCHAR: case CLT_T_MFIXCHAR: return sqllen + room;
    case CLT_T_PACKED8: case CLT_T_PACKED6: case CLT_T_DECIMAL: case CLT_T_DECIMAL2: case CLT_T_DEC_TEXT:
    case CLT_T_ZONED: return p / 2 + 1;
    // A 4-byte length and then up to sqllen32 bytes, as store_value writes a 0x90 value.
    case CLT_T_LOB: return uint64_t{v.len.sqllen32} + sizeof(uint32_t);
    // Every varying host, 0xA8, 0xB8 and 0xC8 too: u16 and text need SYS.
    case CLT_T_VARCHAR: case CLT_T_VARCHAR2: case CLT_T_MVARCHAR: case CLT_T_MVARCHAR2: case CLT_T_NVARCHAR:
    case CLT_T_NVARCHAR2: return v.len.s.SYS;
    case CLT_T_NFIXCHAR: return 2 * sqllen + room;
    default: return sqllen;
  }
}

// The distance of the rows in the variable: decimal text takes more room
// than the packed values it comes from.
uint64_t variable_step(const clt_col_env& e, const SQLVAR& v) {
  const uint8_t host = v.sqlcod & 0xFE;
  // For precision 7 the row step is 8 here (digits and sign) and 7 for zoned text, against an
  // element_size of 4.
  if (!sys_elements(e, v) && host == CLT_T_DEC_TEXT) return v.len.d.sqlprcsn + 1u;
  if (!sys_elements(e, v) && host == CLT_T_ZONED) return v.len.d.sqlprcsn;
  return element_size(e, v);
}

// The descriptor's checks: those of the column value conversion, but
// for 0x78 and 0x7C of every protocol and the 32-bit length of 0x90;
// 0x92 and 0x98 are refused.
bool checks_hold(const clt_col_env& e, const column_desc& d, const SQLVAR& v, bool cs, bool var5) {
  switch (d.code) {
    case CLT_T_CODED3: return d.length == 3;
    case CLT_T_CODED_VAR: return d.length >= 7 && d.length <= 10 && d.length == v.len.s.sqllen;
    case CLT_T_LOB:
      // Row records only need a length that fits a positive int32; column arrays allow more than
      // CLT_LEN_LONG_BINARY only from server level kLevelLongBinary.
      if (var5) return d.length32 >= 1 && d.length32 <= static_cast<uint32_t>(INT32_MAX);
      return d.length32 != 0 &&
             (d.length32 <= CLT_LEN_LONG_BINARY ||
              clt_srv_level_at_least(static_cast<uint32_t>(e.main->srv_level), kLevelLongBinary));
    case CLT_T_LOB_RSV: case CLT_T_LOB_RSV2: return false;
    default: return clt_col_checks(e, d.code, d.length, d.precision, d.scale, d.length32, v, cs, nullptr);
  }
}

// Fixed-length values that go in one copy: no byte swapping and the
// reply spaces them as the variable does.
bool block_copy(const clt_col_env& e, const column_desc& d, const SQLVAR& v, uint64_t elem) {
  switch (d.code) {
    // Both sides must be back to back: for length 10 this needs an element and a reply step of 10.
    case CLT_T_BYTES: return elem == static_cast<uint64_t>(d.length) && d.step == d.length;
    case CLT_T_PACKED8: case CLT_T_PACKED6: case CLT_T_CODED4: case CLT_T_CODED3: case CLT_T_CODED_VAR: return true;
    case CLT_T_HANDLE: case CLT_T_HANDLE2: case CLT_T_HANDLE3: case CLT_T_INT32: case CLT_T_INT16:
    // With e.reverse set, each value goes through store_value instead, one row at a time.
    case CLT_T_INT64: case CLT_T_INT32B: return !e.reverse;
    // Text hosts need each packed value turned into digits, so only packed hosts take one copy.
    case CLT_T_DECIMAL: case CLT_T_DECIMAL2: return packed_host(v.sqlcod);
    default: return false;
  }
}

// The array reply and the per-call rules.
struct array_reply {
  clt_col_env& e;
  const uint8_t* body;
  uint32_t total;
  uint32_t data;
  SQLDA* da;
  uint16_t rows;
  uint16_t columns;
  const uint8_t* flags;
  uint16_t flag_count;

  // The refusal is reported in the checking pass too, so failed ends convert at once.
  clt_col_step refuse(int32_t line) const {
    clt_col_refuse(e.area, kCltsqlaaModule, line);
    return clt_col_step::failed;
  }
  // The body position of an offset from the data part, when `size` bytes
  // from there lie within the body.
  bool at(uint64_t off, uint64_t size, uint32_t* pos) const {
    // 64-bit sums keep the check free of wraparound: with data 100, off 20, size 8 and total 130,
    // p is 120 and 10 bytes are left, so it holds.
    const uint64_t p = uint64_t{data} + off;
    if (p > total || size > total - p) return false;
    *pos = static_cast<uint32_t>(p);
    return true;
  }
  // Columns beyond the kept flags count as unflagged.
  bool flagged(int32_t i) const { return flags != nullptr && i < flag_count && (flags[i] & CLT_COL_FLAG_ADDRESS) != 0; }
  column_desc descriptor(int32_t i) const {
    // convert has already checked that every descriptor lies within the body.
    const uint8_t* p = body + data + CLT_DATA_DESCRIPTORS + CLT_DESC_SIZE * static_cast<uint32_t>(i);
    column_desc d{};
    d.code = p[CLT_DESC_CODE] & static_cast<uint8_t>(~kOddBit);
    d.nullable = (p[CLT_DESC_CODE] & kOddBit) != 0;
    d.length = static_cast<int16_t>(clt_col_u16(e, p + CLT_DESC_LENGTH));
    d.precision = p[CLT_DESC_LENGTH];
    d.scale = p[CLT_DESC_SCALE];
    d.step = clt_col_u16(e, p + CLT_DESC_STEP);
    d.length32 = clt_col_u32(e, p + CLT_DESC_LENGTH);
    d.value = clt_col_u32(e, p + CLT_DESC_VALUE);
    d.indicator = clt_col_u32(e, p + CLT_DESC_INDICATOR);
    return d;
  }
  int32_t indicator(uint32_t pos, bool wide) const {
    // Both widths are sign-extended, so a negative (null) indicator stays negative.
    return wide ? static_cast<int32_t>(clt_col_u32(e, body + pos)) : static_cast<int16_t>(clt_col_u16(e, body + pos));
  }
};

// One value and the element it goes into.
struct value_io {
  uint32_t pos;             // the value's first byte in the body
  uint8_t* dst;             // the element
  uint8_t* end;             // and its end
  bool prefixed;            // the address text goes in front
  int32_t reply_indicator;  // 0 lets a cut deliver the whole length
  bool substitute;          // the variable takes an indicator
  int32_t indicator;        // what the indicator clt_col_step delivers
};

// Reads the value at io.pos in the form of d.code and writes it to io.dst. Each read is bounded by
// the bytes left in the body. The result is ok, stop when character conversion declines (callers
// turn this into KFPA11306-E), or failed through refuse.
clt_col_step store_value(array_reply& a, const column_desc& d, const SQLVAR& v, const uint8_t* names, bool var5,
                 value_io& io) {
  clt_col_env& e = a.e;
  const uint8_t* src = a.body + io.pos;
  const uint32_t left = a.total - io.pos;
  const uint32_t size = value_size(d);
  const uint32_t sqllen = clt_sqllen_of(v);
  auto need = [&](uint64_t n) { return n <= left; };
  // The window lasts for the whole call and is set up with the element's end.
  const clt_col_window scope(e, io.end);
  clt_char_out out{};
  auto character = [&](clt_char_family f, uint32_t bytes) {
    if (!clt_col_char(e, f, v, names, src, static_cast<int32_t>(bytes), io.prefixed, io.dst, &out)) return clt_col_step::stop;
    // A pad cut's length wins over the measured length, since it is set after.
    if (out.cut && io.substitute && io.reply_indicator == 0) io.indicator = out.measured;
    if (out.pad_cut && io.substitute) io.indicator = out.pad_length;
    return clt_col_step::ok;
  };
  switch (d.code) {
    case CLT_T_BYTES:
      if (!need(size)) return a.refuse(__LINE__);
      clt_col_put(e, io.dst, src, size);
      // Row records bring the bytes alone; column arrays fill with blanks.
      for (uint32_t k = size; !var5 && k < sqllen; ++k) clt_col_put(e, io.dst + k, " ", 1);
      return clt_col_step::ok;
    case CLT_T_PACKED8: case CLT_T_PACKED6: case CLT_T_CODED4: case CLT_T_CODED3: case CLT_T_CODED_VAR:
      if (!need(size)) return a.refuse(__LINE__);
      clt_col_put(e, io.dst, src, size);
      return clt_col_step::ok;
    case CLT_T_DECIMAL: case CLT_T_DECIMAL2:
      if (!need(size)) return a.refuse(__LINE__);
      if (text_host(v.sqlcod)) {
        uint8_t text[CLT_DEC_PRECISION_MAX + 1];
        const bool sign = (v.sqlcod & 0xFE) == CLT_T_DEC_TEXT;
        clt_col_decimal_text(src, d.precision, sign, text);
        // Precision 5 gives 5 digit bytes, 6 with the sign byte. A host that is neither text nor
        // packed gets nothing written, yet the value counts as ok.
        clt_col_put(e, io.dst, text, d.precision + (sign ? 1u : 0u));
      } else if (packed_host(v.sqlcod)) {
        clt_col_put(e, io.dst, src, size);
      }
      return clt_col_step::ok;
    case CLT_T_HANDLE: case CLT_T_HANDLE2: case CLT_T_HANDLE3: case CLT_T_INT32:
      if (!need(size)) return a.refuse(__LINE__);
      clt_col_put32(e, io.dst, static_cast<int32_t>(clt_col_u32(e, src)));
      return clt_col_step::ok;
    case CLT_T_INT16:
      if (!need(size)) return a.refuse(__LINE__);
      clt_col_put16(e, io.dst, static_cast<int16_t>(clt_col_u16(e, src)));
      return clt_col_step::ok;
    case CLT_T_INT64: case CLT_T_INT32B:
      if (!need(size)) return a.refuse(__LINE__);
      clt_col_swapped(e, io.dst, src, size);
      return clt_col_step::ok;
    case CLT_T_LOB: {
      if (!need(kLobHead)) return a.refuse(__LINE__);
      const uint32_t n = clt_col_u32(e, src + sizeof(uint32_t));
      // n is bounded by the variable's sqllen32 and by the body: n = 100 needs 108 bytes left.
      if (n > v.len.sqllen32 || !need(uint64_t{n} + kLobHead)) return a.refuse(__LINE__);
      clt_col_put32(e, io.dst, static_cast<int32_t>(n));
      clt_col_put(e, io.dst + sizeof(uint32_t), src + kLobHead, n);
      return clt_col_step::ok;
    }
    case CLT_T_VARCHAR: case CLT_T_VARCHAR2: case CLT_T_MVARCHAR: case CLT_T_MVARCHAR2:
    case CLT_T_NVARCHAR: case CLT_T_NVARCHAR2: {
      if (!need(sizeof(uint16_t))) return a.refuse(__LINE__);
      const uint16_t n = clt_col_u16(e, src);
      const bool national = nvarchar_code(d.code);
      // National lengths count characters of two bytes each.
      const uint32_t bytes = national ? 2u * n : n;
      if (!need(uint64_t{bytes} + sizeof(uint16_t))) return a.refuse(__LINE__);
      const bool bounded = names != nullptr || !e.wide_factor;
      const uint32_t prefix = io.prefixed ? static_cast<uint32_t>(e.address_len) : 0;
      // For n = 30 with an 8-byte address prefix, sqllen 36 is too short and the value is refused.
      if (bounded && n + prefix > sqllen) return a.refuse(__LINE__);
      src += sizeof(uint16_t);
      const bool nul = !national && (v.sqlcod & 0xFE) == CLT_T_CHAR_NUL;
      return character(national ? clt_char_family::nvar : nul ? clt_char_family::var_nul : clt_char_family::var_prefixed,
                       bytes);
    }
    case CLT_T_FIXCHAR: case CLT_T_MFIXCHAR: case CLT_T_NFIXCHAR:
      if (!need(size)) return a.refuse(__LINE__);
      // Through value_size, national fixed characters take 2 × length bytes.
      return character(d.code == CLT_T_NFIXCHAR ? clt_char_family::nfixed : clt_char_family::fixed, size);
    // Any code without a case here is refused.
    default: return a.refuse(__LINE__);
  }
}

// KFPA11306-E ends the array conversion as a failure.
clt_col_step report_invalid(const array_reply& a, int32_t i) {
  // The checking pass only stops, so the storing pass reaches the same column and reports there.
  if (a.e.dry) return clt_col_step::stop;
  clt_col_invalid(a.e.area, kCltsqlaaModule, __LINE__, i);
  return clt_col_step::failed;
}

clt_col_step missing_indicator(const array_reply& a, int32_t i) {
  if (a.e.dry) return clt_col_step::stop;
  // The report names the column by its 1-based number.
  clt_report(a.e.area, kCltsqlaaModule, __LINE__, CLT_SQL_NULL_INDICATOR, CLT_SQLSTATE_DEFAULT, CLT_MSG_NULL_INDICATOR, i + 1);
  return clt_col_step::failed;
}

void put_indicator(const clt_col_env& e, uint8_t* sqlind, uint16_t row, bool wide, int32_t indicator) {
  if (wide) {
    clt_col_put32(e, sqlind + sizeof(int32_t) * row, indicator);
  } else {
    // Narrow indicators are capped: 40000 is delivered as 32767.
    clt_col_put16(e, sqlind + sizeof(int16_t) * row, static_cast<int16_t>(std::min<int32_t>(indicator, INT16_MAX)));
  }
}

// One column of column arrays: its values row by row (or in one copy),
// then its indicators.
clt_col_step column_major(array_reply& a, int32_t i) {
  clt_col_env& e = a.e;
  const column_desc d = a.descriptor(i);
  const SQLVAR& v = a.da->sqlvar[i];
  const uint8_t* names = clt_col_names(e, i);
  // Columns without values skip the descriptor checks and deliver only indicators.
  if (d.value != 0 && !checks_hold(e, d, v, names != nullptr, false)) return a.refuse(__LINE__);
  const bool has_ind = d.nullable && d.indicator != 0;
  const bool wide = clt_wide_indicator(d.code);
  const uint32_t ind_size = wide ? sizeof(int32_t) : sizeof(int16_t);
  uint32_t ind_pos = 0;
  // The whole indicator array, rows × ind_size bytes, is bounds-checked once up front.
  if (has_ind && !a.at(d.indicator, uint64_t{ind_size} * a.rows, &ind_pos)) return a.refuse(__LINE__);
  auto* sqlind = static_cast<uint8_t*>(v.SQLIND);
  auto* var = static_cast<uint8_t*>(v.SQLDATA);
  const uint64_t elem = element_size(e, v);
  const uint64_t vstep = variable_step(e, v);
  const bool block = d.value != 0 && block_copy(e, d, v, elem);
  uint32_t values = 0;
  if (block) {
    if (!a.at(d.value, elem * a.rows, &values)) return a.refuse(__LINE__);
    // With 4-byte elements and 10 rows this one copy moves 40 bytes.
    clt_col_put(e, var, a.body + values, elem * a.rows);
  } else if (d.value != 0 && varying_code(d.code)) {
    // Varying codes keep one u32 value offset per row, checked here for all rows.
    if (!a.at(d.value, uint64_t{sizeof(uint32_t)} * a.rows, &values)) return a.refuse(__LINE__);
  }
  // An address text in front makes a positive indicator longer.
  const int32_t grows = a.flagged(i) && !wide ? e.address_len : 0;
  for (uint16_t r = 0; r < a.rows; ++r) {
    int32_t indicator = has_ind ? a.indicator(ind_pos + ind_size * r, wide) : 0;
    int32_t delivered = indicator > 0 ? indicator + grows : indicator;
    uint64_t off = 0;
    // Block-copied columns and columns without values keep off at 0 and skip store_value.
    if (d.value != 0 && !block) {
      off = varying_code(d.code) ? clt_col_u32(e, a.body + values + sizeof(uint32_t) * r)
            : stepped_code(d.code) ? uint64_t{d.value} + uint64_t{d.step} * r
                                   : uint64_t{d.value} + elem * r;
    }
    // A varying column's table entry of 0 leaves that row's element untouched and still delivers
    // the indicator.
    if (off != 0) {
      value_io io{0, var + vstep * r, var + vstep * (r + 1), a.flagged(i) && varchar_code(d.code), indicator,
                  has_ind && sqlind != nullptr, delivered};
      // A size of 0 only places the value's start within the body; store_value checks its length.
      if (!a.at(off, 0, &io.pos)) return a.refuse(__LINE__);
      const clt_col_step s = store_value(a, d, v, names, false, io);
      if (s == clt_col_step::stop) return report_invalid(a, i);
      if (s != clt_col_step::ok) return s;
      delivered = io.indicator;
    }
    if (has_ind && sqlind != nullptr) put_indicator(e, sqlind, r, wide, delivered);
  }
  // This is reported only after every row's values are stored.
  if (has_ind && sqlind == nullptr) return missing_indicator(a, i);
  return clt_col_step::ok;
}

// The rows of row records, one record after the other.
clt_col_step row_major(array_reply& a) {
  clt_col_env& e = a.e;
  // The first record follows the descriptor table; each later one is found through its head's next
  // offset.
  uint64_t record = CLT_DATA_DESCRIPTORS + uint64_t{CLT_DESC_SIZE} * a.columns;
  for (uint16_t r = 0; r < a.rows; ++r) {
    uint32_t head = 0;
    uint32_t offsets = 0;
    // Every row's head and its table of column offsets must lie within the body.
    if (!a.at(record, kRecordIndicators, &head)) return a.refuse(__LINE__);
    if (!a.at(clt_col_u32(e, a.body + head + kRecordValues), uint64_t{sizeof(uint32_t)} * a.columns, &offsets)) {
      return a.refuse(__LINE__);
    }
    uint64_t ind_off = record + kRecordIndicators;
    for (int32_t i = 0; i < a.columns; ++i) {
      const column_desc d = a.descriptor(i);
      const SQLVAR& v = a.da->sqlvar[i];
      const uint8_t* names = clt_col_names(e, i);
      // The descriptor checks run on the first row only.
      if (r == 0 && !checks_hold(e, d, v, names != nullptr, true)) return a.refuse(__LINE__);
      const bool wide = clt_wide_indicator(d.code);
      int32_t indicator = 0;
      if (d.nullable) {
        const uint32_t size = wide ? sizeof(int32_t) : sizeof(int16_t);
        uint32_t pos = 0;
        if (!a.at(ind_off, size, &pos)) return a.refuse(__LINE__);
        indicator = a.indicator(pos, wide);
        ind_off += size;
      }
      auto* sqlind = static_cast<uint8_t*>(v.SQLIND);
      auto* var = static_cast<uint8_t*>(v.SQLDATA);
      const uint32_t off = clt_col_u32(e, a.body + offsets + sizeof(uint32_t) * i);
      int32_t delivered = indicator;
      // A null value is converted only when e.carry_data is set.
      if (off != 0 && (!d.nullable || indicator >= 0 || e.carry_data)) {
        const uint64_t vstep = variable_step(e, v);
        value_io io{0, var + vstep * r, var + vstep * (r + 1), a.flagged(i) && varchar_code(d.code), indicator,
                    d.nullable && sqlind != nullptr, indicator};
        if (!a.at(off, 0, &io.pos)) return a.refuse(__LINE__);
        const clt_col_step s = store_value(a, d, v, names, true, io);
        if (s == clt_col_step::stop) return report_invalid(a, i);
        if (s != clt_col_step::ok) return s;
        delivered = io.indicator;
      }
      if (!d.nullable) continue;
      // Each row reaching a nullable column without an indicator variable ends the conversion
      // there.
      if (sqlind == nullptr) return missing_indicator(a, i);
      // A row without a value and not null leaves the indicator as it was.
      if (off == 0 && indicator >= 0) continue;
      put_indicator(e, sqlind, r, wide, delivered);
    }
    // The next offset is read only after all columns, and it counts from the data part.
    record = clt_col_u32(e, a.body + head + kRecordNext);
  }
  return clt_col_step::ok;
}

int32_t convert(const uint8_t* body, uint32_t length, rdb_sql_area* area, bool var5) {
  clt_main* main = clt_cur_main();
  SQLDA* da = area->sqliasda;
  if (main == nullptr || da == nullptr) return clt_col_client_error(area, kCltsqlaaModule, __LINE__);
  // Zeroed first, so every refused call leaves 0; the row count is set only once the descriptor
  // table has passed.
  main->array_rows = 0;
  clt_reply_conn* reply = clt_main_reply(main);
  clt_col_env e{};
  clt_col_env_of(area, false, reply->sqlca_mark, &e);
  uint32_t total = 0;
  uint32_t data = 0;
  uint16_t rows = 0;
  // The data part must reach at least to the descriptor table, and the row count must pass
  // clt_array_rows.
  if (!clt_col_body(e, body, length, &total, &data) || total - data < CLT_DATA_DESCRIPTORS ||
      !clt_array_rows(e, body, total, area, &rows)) {
    return clt_col_refuse(area, kCltsqlaaModule, __LINE__);
  }
  const uint16_t columns = clt_col_u16(e, body + data + CLT_DATA_COLUMNS);
  // More columns than sqld are refused; a negative sqld counts as 0.
  if (columns > std::max<int16_t>(da->sqld, 0) ||
      uint64_t{data} + CLT_DATA_DESCRIPTORS + uint64_t{CLT_DESC_SIZE} * columns > total) {
    return clt_col_refuse(area, kCltsqlaaModule, __LINE__);
  }
  main->array_rows = rows;
  const uint8_t* flags = nullptr;
  uint16_t flag_count = 0;
  // A nonzero result has already been reported.
  if (clt_col_flags(body, total, area, columns, true, &reply->kept_flags, kCltsqlaaModule, &flags, &flag_count) != 0) {
    return -1;
  }
  if (flags != nullptr) clt_col_take_address(&e);
  array_reply a{e, body, total, data, da, rows, columns, flags, flag_count};
  // The same walk runs twice, first checking (dry) and then storing.
  for (const bool dry : {true, false}) {
    e.dry = dry;
    clt_col_step s = clt_col_step::ok;
    if (var5) {
      s = row_major(a);
    } else {
      // Column arrays stop at the first column that is not ok.
      for (int32_t i = 0; i < columns && s == clt_col_step::ok; ++i) s = column_major(a, i);
    }
    // A stop of the checking pass lets the storing pass report it.
    if (s == clt_col_step::failed) return -1;
  }
  return 0;
}

}  // namespace

bool clt_array_rows(const clt_col_env& e, const uint8_t* body, uint32_t total, const rdb_sql_area* area,
                    uint16_t* rows) {
  // The status offset is read from the body, then checked to be nonzero and to leave room for the
  // u16 row count.
  if (total < CLT_BODY_STATUS + sizeof(uint32_t)) return false;
  const uint32_t status = clt_col_u32(e, body + CLT_BODY_STATUS);
  if (status == 0 || status > total || total - status < CLT_STATUS_ROWS + sizeof(uint16_t)) return false;
  *rows = clt_col_u16(e, body + status + CLT_STATUS_ROWS);
  // A negative fetchrows counts as 0, so only an empty reply then passes.
  return *rows <= std::max<int16_t>(area->fetchrows, 0);
}

int32_t clt_col_conv(const uint8_t* body, uint32_t length, rdb_sql_area* area) {
  // Column arrays, one column after the other.
  return convert(body, length, area, false);
}

int32_t clt_col_conv_var5(const uint8_t* body, uint32_t length, rdb_sql_area* area) {
  // Conversion variant 5: one row record after the other.
  return convert(body, length, area, true);
}
