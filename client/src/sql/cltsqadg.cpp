/*
 * Converts one row of a SQLDA-form reply body into the caller's SQLDA variables and their
 * indicators. clt_sqlda_conv_in reads the body's directory and the per-column flag bytes, then
 * hands each column to column(). column() picks the row's destination and runs scalar() or
 * repetition(), which read the indicators and pass each value to one_value(). Every read goes
 * through a reader that checks the body's bounds. A row runs either in one pass with its writes
 * logged in kept_writes, or as a dry checking pass followed by a writing pass. The returned
 * position lets the next row carry on.
 */
#include "cltsqadg.h"

#include <string.h>

#include <algorithm>
#include <array>

#include "CLTCOMCTX.h"
#include "CLTSQLAG.h"
#include "CLTSQLDA.h"
#include "CLTUTL.h"
#include "zk_codes.h"
#include "zk_reply_body.h"

namespace {

constexpr const char* kCltsqadgModule = CLT_SQLDA_ROW_MODULE;
// The two-byte column count at the data offset; a position of 0 means the reader still has to step
// over it.
constexpr uint32_t kColumnCount = sizeof(uint16_t);
// Repetition columns start on a multiple of this, counted from the body's start.
constexpr uint32_t kAlign = 4;


// The row in the reply: values read in sequence, each checked against the body.
struct reader {
  const clt_col_env& e;
  const uint8_t* body;
  uint32_t total;
  uint32_t pos;

  // The pos <= total test comes first so that total - pos cannot wrap. For example, with total 100
  // and pos 96, has(4) is true and has(5) is false.
  bool has(uint64_t n) const { return pos <= total && n <= total - pos; }
  const uint8_t* here() const { return body + pos; }
};

struct row {
  clt_col_env& e;
  reader& in;
  SQLDA* da;
  // The row's index within an array FETCH; column() offsets the destination and the indicator by
  // it.
  int16_t element;
  const uint8_t* flags;
  uint16_t flag_count;
  // column() sets this again for every column.
  uint8_t* element_end;  // an array element's end, or null

  // Reports a server error that names this module and the given line, and returns failed, which
  // ends the whole conversion with -1.
  clt_col_step refuse(int32_t line) const {
    clt_report(e.area, kCltsqadgModule, line, CLT_SQL_SERVER_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_SERVER_ERROR, kCltsqadgModule, line);
    return clt_col_step::failed;
  }
  // A column is flagged only when the reply sent flag bytes, it lies within their count, and its
  // byte has the address bit set.
  bool flagged(int32_t i) const { return flags != nullptr && i < flag_count && (flags[i] & CLT_COL_FLAG_ADDRESS) != 0; }
};

// Codes whose positive indicators grow by address_len when flagged, and whose flagged values are
// read as prefixed.
bool prefix_code(uint8_t c) { return c == CLT_T_CHAR_NUL || c == CLT_T_VARCHAR || c == CLT_T_MVARCHAR; }
// Codes that never take the repetition form, even when XDIM asks for it: BYTES and the codes from
// CLT_T_LOB through one past CLT_T_HANDLE3.
bool no_repetition(uint8_t c) { return c == CLT_T_BYTES || (c >= CLT_T_LOB && c <= CLT_T_HANDLE3 + 1); }
// These codes are reported as a client error, not as a server error.
bool refused_code(uint8_t c) { return c == CLT_T_LOB_RSV || c == CLT_T_LOB_RSV2; }

// Whether the code is one of the table's; the others are refused. A
// table: every value of every row asks.
constexpr uint8_t kKnownCodes[] = {
    CLT_T_CHAR_NUL, CLT_T_BYTES,   CLT_T_PACKED8,  CLT_T_PACKED6,  CLT_T_CODED4,   CLT_T_CODED3,  CLT_T_CODED_VAR,
    CLT_T_LOB,      CLT_T_LOB_RSV, CLT_T_LOB_RSV2, CLT_T_HANDLE,   CLT_T_HANDLE2,  CLT_T_HANDLE3, CLT_T_VARCHAR,
    CLT_T_MVARCHAR, CLT_T_FIXCHAR, CLT_T_MFIXCHAR, CLT_T_NVARCHAR, CLT_T_NFIXCHAR, CLT_T_INT64,   CLT_T_INT32B,
    CLT_T_DECIMAL,  CLT_T_DEC_TEXT, CLT_T_ZONED,   CLT_T_INT32,    CLT_T_INT16};
constexpr size_t kCodeValues = 256;
// Built at compile time with 256 entries, so any uint8_t code indexes it in range.
constexpr std::array<bool, kCodeValues> kKnown = [] {
  std::array<bool, kCodeValues> known{};
  for (uint8_t c : kKnownCodes) known[c] = true;
  return known;
}();
bool known_code(uint8_t c) { return kKnown[c]; }



// The distance of a repetition column's elements in the variable.
uint64_t element_step(const clt_col_env& e, const SQLVAR& v, uint8_t code) {
  // The distance between a repetition's elements inside the variable, after its 4-byte count:
  // fixed for coded and integer codes, else the element size.
  switch (code) {
    case CLT_T_CODED4: case CLT_T_INT32B: case CLT_T_INT32: return 4;
    case CLT_T_CODED3: return 3;
    case CLT_T_INT64: return 8;
    case CLT_T_INT16: return 2;
    default: return clt_sqlda_element_size(e, v, code);
  }
}

// What one value brings besides its bytes.
struct value_out {
  bool substituted;    // the indicator is to be replaced
  int32_t indicator;
};

// One value (or element) at the reader into `dst`. `fixed_len` carries
// the length of a repetition's fixed character elements after the first.
clt_col_step one_value(row& r, int32_t i, const SQLVAR& v, uint8_t code, const uint8_t* names, uint8_t* dst, bool in_rep,
               bool first_fixed, uint16_t* fixed_len, int32_t reply_indicator, bool has_ind, value_out* vo) {
  // Holds r.element_end for this value's writes, so an array FETCH value stays inside its element.
  const clt_col_window window(r.e, r.element_end);
  const clt_col_env& e = r.e;
  reader& in = r.in;
  const uint32_t sqllen = clt_sqllen_of(v);
  const uint32_t p = v.len.d.sqlprcsn;
  // Reads n bytes but writes only min(n, keep). For example, CODED3 on a second-mode connection
  // outside a repetition reads sqllen bytes and keeps at most 3.
  auto copy_fixed = [&](uint32_t n, uint32_t keep) {
    if (!in.has(n)) return r.refuse(__LINE__);
    clt_col_put(e, dst, in.here(), std::min(n, keep));
    in.pos += n;
    return clt_col_step::ok;
  };
  // Returns false rather than refusing, so each caller picks its own refusal line.
  auto u16_length = [&](uint16_t* n) {
    if (!in.has(sizeof(uint16_t))) return false;
    *n = clt_col_u16(e, in.here());
    in.pos += sizeof(uint16_t);
    return true;
  };
  clt_char_out out{};
  // A false result from clt_col_char means invalid data: it returns stop, and column() reports
  // that. The indicator is replaced with the measured length only after a cut value whose reply
  // indicator was 0, or with the pad length after a pad cut, and only when there is an indicator.
  auto character = [&](clt_char_family f, uint32_t bytes, bool prefixed) {
    if (!in.has(bytes)) return r.refuse(__LINE__);
    const bool ok = clt_col_char(e, f, v, names, in.here(), static_cast<int32_t>(bytes), prefixed, dst, &out);
    if (!ok) return clt_col_step::stop;
    in.pos += bytes;
    if (out.cut && has_ind && reply_indicator == 0) {
      vo->substituted = true;
      vo->indicator = out.measured;
    } else if (out.pad_cut && has_ind) {
      vo->substituted = true;
      vo->indicator = out.pad_length;
    }
    return clt_col_step::ok;
  };
  switch (code) {
    case CLT_T_CHAR_NUL: case CLT_T_VARCHAR: case CLT_T_MVARCHAR: case CLT_T_NVARCHAR: {
      uint16_t n = 0;
      if (!u16_length(&n)) return r.refuse(__LINE__);
      const bool national = code == CLT_T_NVARCHAR;
      const clt_char_family f = national ? clt_char_family::nvar
                                : code == CLT_T_CHAR_NUL ? clt_char_family::var_nul
                                                         : clt_char_family::var_prefixed;
      // National values take two bytes per character. Only a flagged prefix code is read as
      // prefixed.
      return character(f, national ? 2u * n : n, r.flagged(i) && prefix_code(code));
    }
    case CLT_T_FIXCHAR: case CLT_T_MFIXCHAR: case CLT_T_NFIXCHAR: {
      // Within a repetition, only the first value that is read carries the length; later elements
      // reuse *fixed_len.
      if (!in_rep || first_fixed) {
        if (!u16_length(fixed_len)) return r.refuse(__LINE__);
      }
      const bool national = code == CLT_T_NFIXCHAR;
      return character(national ? clt_char_family::nfixed : clt_char_family::fixed,
                       national ? 2u * *fixed_len : *fixed_len, false);
    }
    case CLT_T_BYTES: {
      uint16_t n = 0;
      if (!u16_length(&n) || !in.has(n)) return r.refuse(__LINE__);
      // Bytes beyond the variable are not written: a cut.
      const uint32_t kept = std::min<uint32_t>(n, sqllen);
      clt_col_put(e, dst, in.here(), kept);
      // The rest of the variable is padded with spaces up to sqllen, and a cut raises the warning.
      for (uint32_t k = kept; k < sqllen; ++k) clt_col_put(e, dst + k, " ", 1);
      if (n > sqllen) clt_col_warn(e, true);
      in.pos += n;
      return clt_col_step::ok;
    }
    // Packed values take p / 2 + 1 bytes; for example, precision 7 reads and writes 4 bytes.
    case CLT_T_PACKED8: case CLT_T_PACKED6: case CLT_T_DECIMAL: return copy_fixed(p / 2 + 1, p / 2 + 1);
    case CLT_T_CODED4: return copy_fixed(4, 4);
    case CLT_T_CODED3: return copy_fixed(e.second && !in_rep ? sqllen : 3, std::min<uint32_t>(3, sqllen));
    case CLT_T_CODED_VAR: return copy_fixed(sqllen, sqllen);
    // The reply holds two 4-byte words ahead of the data, and the length is the second one. The
    // variable gets a 4-byte length and then the data. A length beyond sqllen32 is refused.
    case CLT_T_LOB: {
      if (!in.has(2 * sizeof(uint32_t))) return r.refuse(__LINE__);
      const uint32_t n = clt_col_u32(e, in.here() + sizeof(uint32_t));
      if (n > v.len.sqllen32 || !in.has(uint64_t{n} + 2 * sizeof(uint32_t))) return r.refuse(__LINE__);
      clt_col_put32(e, dst, static_cast<int32_t>(n));
      clt_col_put(e, dst + sizeof(uint32_t), in.here() + 2 * sizeof(uint32_t), n);
      in.pos += n + 2 * sizeof(uint32_t);
      return clt_col_step::ok;
    }
    case CLT_T_HANDLE: case CLT_T_HANDLE2: case CLT_T_HANDLE3: case CLT_T_INT32: {
      if (!in.has(sizeof(uint32_t))) return r.refuse(__LINE__);
      // Read as unsigned and written as a signed 4-byte value by the environment's put.
      clt_col_put32(e, dst, static_cast<int32_t>(clt_col_u32(e, in.here())));
      in.pos += sizeof(uint32_t);
      return clt_col_step::ok;
    }
    case CLT_T_INT16: {
      if (!in.has(sizeof(uint16_t))) return r.refuse(__LINE__);
      clt_col_put16(e, dst, static_cast<int16_t>(clt_col_u16(e, in.here())));
      in.pos += sizeof(uint16_t);
      return clt_col_step::ok;
    }
    case CLT_T_INT64: case CLT_T_INT32B: {
      const uint32_t n = code == CLT_T_INT64 ? 8 : 4;
      if (!in.has(n)) return r.refuse(__LINE__);
      // Both 8-byte and 4-byte values go through clt_col_swapped instead of put16/put32.
      clt_col_swapped(e, dst, in.here(), n);
      in.pos += n;
      return clt_col_step::ok;
    }
    case CLT_T_DEC_TEXT: case CLT_T_ZONED: {
      const uint32_t n = p / 2 + 1;
      // Checked before the text buffer of CLT_DEC_PRECISION_MAX + 1 bytes is filled.
      if (p > CLT_DEC_PRECISION_MAX) return r.refuse(__LINE__);
      if (!in.has(n)) return r.refuse(__LINE__);
      const bool sign = code == CLT_T_DEC_TEXT;
      uint8_t text[CLT_DEC_PRECISION_MAX + 1];
      clt_col_decimal_text(in.here(), static_cast<uint8_t>(p), sign, text);
      // For example, p = 5 reads 3 packed bytes and writes 6 bytes for DEC_TEXT (with the sign) or
      // 5 bytes for ZONED.
      clt_col_put(e, dst, text, p + (sign ? 1u : 0u));
      in.pos += n;
      return clt_col_step::ok;
    }
    // Reached by a known code with no case of its own.
    default: return r.refuse(__LINE__);
  }
}

clt_col_step report_invalid(const row& r, int32_t i) {
  // A dry pass reports nothing. The writing pass meets the same value and reports it once, with
  // the 1-based column number. stop then makes the conversion return 0 and leaves *position as it
  // was.
  if (!r.e.dry) {
    clt_report(r.e.area, kCltsqadgModule, __LINE__, CLT_SQL_INVALID_DATA, CLT_SQLSTATE_DEFAULT, CLT_MSG_OUTPUT_DATA,
               "to output", i + 1);
  }
  return clt_col_step::stop;
}

// Does no bounds check: each caller checks in.has first.
int16_t read16(const clt_col_env& e, reader& in) {
  const auto v = static_cast<int16_t>(clt_col_u16(e, in.here()));
  in.pos += sizeof v;
  return v;
}

int32_t read32(const clt_col_env& e, reader& in) {
  const auto v = static_cast<int32_t>(clt_col_u32(e, in.here()));
  in.pos += sizeof v;
  return v;
}

clt_col_step scalar(row& r, int32_t i, const SQLVAR& v, uint8_t code, const uint8_t* names, uint8_t* dst, uint8_t* ind) {
  const clt_col_env& e = r.e;
  reader& in = r.in;
  const bool wide = clt_wide_indicator(code);
  int32_t indicator = 0;
  if (ind != nullptr) {
    // Wide-indicator codes carry a 4-byte indicator, the others a 2-byte one.
    if (!in.has(wide ? 4 : 2)) return r.refuse(__LINE__);
    indicator = wide ? read32(e, in) : read16(e, in);
    if (indicator > 0 && r.flagged(i) && prefix_code(code)) indicator += e.address_len;
    if (wide) {
      clt_col_put32(e, ind, indicator);
    } else {
      // A narrow indicator is clamped; for example, 40000 is stored as 32767.
      clt_col_put16(e, ind, static_cast<int16_t>(std::min<int32_t>(indicator, INT16_MAX)));
    }
    // A null value brings no bytes in the reply unless the connection carries data for nulls.
    if (indicator < 0 && !e.carry_data) return clt_col_step::ok;
  }
  value_out vo{};
  uint16_t fixed_len = 0;
  const clt_col_step s = one_value(r, i, v, code, names, dst, false, true, &fixed_len, indicator, ind != nullptr, &vo);
  if (s != clt_col_step::ok) return s;
  // A cut or pad-cut value replaces the indicator just written.
  if (vo.substituted) clt_col_put16(e, ind, static_cast<int16_t>(vo.indicator));
  return clt_col_step::ok;
}

clt_col_step repetition(row& r, int32_t i, const SQLVAR& v, uint8_t code, const uint8_t* names, uint8_t* dst, uint8_t* ind) {
  const clt_col_env& e = r.e;
  reader& in = r.in;
  // The column starts on a multiple of 4 counted from the body's start.
  in.pos = (in.pos + kAlign - 1) / kAlign * kAlign;
  if (!in.has(sizeof(uint32_t))) return r.refuse(__LINE__);
  // The element count, which may not exceed XDIM; a negative XDIM allows none.
  const uint32_t n = static_cast<uint32_t>(read32(e, in));
  if (n > static_cast<uint32_t>(std::max<int16_t>(v.XDIM, 0))) return r.refuse(__LINE__);
  // The layout is the count, then (with an indicator) a 4-byte column indicator and n 2-byte
  // element indicators, then the values. The loop below reads the element indicators again from
  // indicators_at + 4.
  const uint32_t indicators_at = in.pos;
  int32_t column_ind = 0;
  if (ind != nullptr) {
    if (!in.has(sizeof(int32_t))) return r.refuse(__LINE__);
    column_ind = read32(e, in);
    // A null column has no elements and carries nothing further.
    if (column_ind < 0 && n != 0) return r.refuse(__LINE__);
    if (!in.has(2ull * n)) return r.refuse(__LINE__);
    clt_col_put32(e, ind, column_ind);
    for (uint32_t k = 0; k < n; ++k) {
      int16_t x = read16(e, in);
      if (x > 0 && r.flagged(i) && prefix_code(code)) x = static_cast<int16_t>(std::min<int32_t>(x + e.address_len, INT16_MAX));
      clt_col_put16(e, ind + sizeof(int32_t) + 2 * k, x);
    }
  }
  // The count is written unless the column is null and the connection carries no data for nulls.
  if (ind == nullptr || column_ind >= 0 || e.carry_data) clt_col_put32(e, dst, static_cast<int32_t>(n));
  const uint64_t stride = element_step(e, v, code);
  bool first = true;
  uint16_t fixed_len = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const int16_t x = ind != nullptr ? static_cast<int16_t>(clt_col_u16(e, r.in.body + indicators_at + 4 + 2 * k)) : 0;
    // A null element has no value in the body. Because `first` stays true, the next element read
    // still takes the fixed length.
    if (ind != nullptr && x < 0 && !e.carry_data) continue;
    value_out vo{};
    const clt_col_step s = one_value(r, i, v, code, names, dst + sizeof(uint32_t) + stride * k, true, first, &fixed_len, x,
                             ind != nullptr, &vo);
    if (s != clt_col_step::ok) return s;
    first = false;
    if (vo.substituted) clt_col_put16(e, ind + sizeof(int32_t) + 2 * k, static_cast<int16_t>(vo.indicator));
  }
  return clt_col_step::ok;
}

clt_col_step column(row& r, int32_t i) {
  const clt_col_env& e = r.e;
  const SQLVAR& v = r.da->sqlvar[i];
  const uint8_t code = v.sqlcod & 0xFE;
  if (refused_code(code)) {
    // A dry pass only stops; the writing pass then reports the client error and fails with -1.
    if (e.dry) return clt_col_step::stop;
    clt_report(e.area, kCltsqadgModule, __LINE__, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_CLIENT_ERROR, kCltsqadgModule,
               static_cast<int32_t>(__LINE__));
    return clt_col_step::failed;
  }
  if (!known_code(code)) {
    if (e.dry) return clt_col_step::stop;
    return r.refuse(__LINE__);
  }
  const bool has_ind = clt_nullable(v.sqlcod) && v.SQLIND != nullptr;
  // One row outside an array FETCH goes to the variable itself.
  const bool array = e.area->fetchrows >= CLT_MULTIPLE;
  // A single row outside an array FETCH writes at offset 0. For example, element 2 with a 12-byte
  // size writes at SQLDATA + 24.
  const uint64_t size = array || r.element != 0 ? clt_sqlda_element_size(e, v, code) : 0;
  uint8_t* dst = static_cast<uint8_t*>(v.SQLDATA) + size * static_cast<uint64_t>(r.element);
  // No value of an array FETCH is written past its element.
  r.element_end = array ? dst + size : nullptr;
  // The indicator of element k lies k times 4 bytes in for wide codes and k times 2 bytes in for
  // the others.
  uint8_t* ind = has_ind ? static_cast<uint8_t*>(v.SQLIND) +
                               (clt_wide_indicator(code) ? sizeof(int32_t) : sizeof(int16_t)) * static_cast<uint64_t>(r.element)
                         : nullptr;
  const uint8_t* names = clt_col_names(e, i);
  const bool rep = v.XDIM >= CLT_MULTIPLE && !no_repetition(code);
  const clt_col_step s = rep ? repetition(r, i, v, code, names, dst, ind) : scalar(r, i, v, code, names, dst, ind);
  // Invalid data turns into the invalid-data report, which the dry pass skips.
  if (s == clt_col_step::stop) return report_invalid(r, i);
  return s;
}

// Whether a row takes one pass, each write kept to be put back when a
// value is refused (a refused reply still writes no variable): a copying
// connection (a converter's writes are not kept) and plain scalar
// columns of known codes, also a row of an array FETCH, whose writes the
// element's window bounds before they are kept. A failure of any other
// column keeps the columns before it, as the checking pass decides.
bool single_pass(const clt_col_env& e, const SQLDA* da, int16_t count) {
  if (e.convert_mode) return false;
  for (int32_t i = 0; i < count; ++i) {
    const SQLVAR& v = da->sqlvar[i];
    const uint8_t code = v.sqlcod & 0xFE;
    // LOBs, a missing SQLDATA and repetition columns all go to the two-pass path.
    if (!known_code(code) || refused_code(code) || code == CLT_T_LOB || v.SQLDATA == nullptr) return false;
    if (v.XDIM >= CLT_MULTIPLE && !no_repetition(code)) return false;
  }
  return true;
}

// Kept by the thread and only grown: a row's writes cost no allocation.
thread_local clt_col_undo kept_writes;

}  // namespace

uint64_t clt_sqlda_element_size(const clt_col_env& e, const SQLVAR& v, uint8_t code) {
  // In an array FETCH, the SYS length is the element size when elemsize is set and SYS is nonzero,
  // or under option N, except for LOB columns.
  const bool by_sys = e.area->fetchrows >= CLT_MULTIPLE &&
                      ((e.area->elemsize != 0 && v.len.s.SYS != 0) || e.option_n);
  if (by_sys && code != CLT_T_LOB) return v.len.s.SYS;
  const uint32_t sqllen = clt_sqllen_of(v);
  const uint32_t room = static_cast<uint32_t>(e.term_room);
  const uint32_t p = v.len.d.sqlprcsn;
  switch (code) {
    // Character codes add the terminator room; for example, sqllen 10 with room 1 gives 11.
    case CLT_T_CHAR_NUL: case CLT_T_FIXCHAR: case CLT_T_MFIXCHAR: return sqllen + room;
    case CLT_T_PACKED8: case CLT_T_PACKED6: case CLT_T_DECIMAL: return p / 2 + 1;
    // A LOB element holds its 4-byte length ahead of the data.
    case CLT_T_LOB: return uint64_t{v.len.sqllen32} + sizeof(uint32_t);
    case CLT_T_VARCHAR: case CLT_T_MVARCHAR: case CLT_T_NVARCHAR: return v.len.s.SYS;
    case CLT_T_NFIXCHAR: return 2 * sqllen + room;
    case CLT_T_DEC_TEXT: return p + 1;
    case CLT_T_ZONED: return p;
    default: return sqllen;
  }
}

// Builds the conversion environment from the area and the reply's mark, then converts under it.
int32_t clt_sqlda_conv(const uint8_t* body, uint32_t length, rdb_sql_area* area, int32_t* position, char mark,
                       int16_t element, int16_t columns, clt_flag_copy* kept) {
  clt_col_env env{};
  clt_col_env_of(area, false, mark, &env);
  return clt_sqlda_conv_in(env, body, length, area, position, element, columns, kept);
}

int32_t clt_sqlda_conv_in(const clt_col_env& env, const uint8_t* body, uint32_t length, rdb_sql_area* area,
                          int32_t* position, int16_t element, int16_t columns, clt_flag_copy* kept) {
  clt_main* main = env.main;
  SQLDA* da = area->sqliasda;
  if (main == nullptr || da == nullptr) {
    return clt_report(area, kCltsqadgModule, __LINE__, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_CLIENT_ERROR,
                      kCltsqadgModule, static_cast<int32_t>(__LINE__));
  }
  // The passes below mark their own copy as dry or not.
  clt_col_env e = env;
  auto refuse = [&](int32_t line) {
    return clt_report(area, kCltsqadgModule, line, CLT_SQL_SERVER_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_SERVER_ERROR, kCltsqadgModule,
                      line);
  };
  // The body must at least reach the data-offset word.
  if (length < CLT_BODY_DATA + sizeof(uint32_t)) return refuse(__LINE__);
  // Clamped to the received length, so a larger declared total cannot carry reads past the buffer.
  const uint32_t total = std::min(clt_col_u32(e, body + CLT_BODY_TOTAL), length);
  const uint32_t data = clt_col_u32(e, body + CLT_BODY_DATA);
  if (data >= total) return refuse(__LINE__);
  // The flag copy is kept only for FETCH and RSFT; other function codes pass none.
  const bool fetch = main->funccode == CLT_FC_FETC || main->funccode == CLT_FC_RSFT;
  const uint8_t* flags = nullptr;
  uint16_t flag_count = 0;
  const uint16_t flag_columns = static_cast<uint16_t>(std::max<int16_t>(columns, 0));
  if (clt_col_flags(body, total, area, flag_columns, true, fetch ? kept : nullptr, kCltsqadgModule, &flags, &flag_count) != 0) {
    return -1;
  }
  if (flags != nullptr) clt_col_take_address(&e);
  // Position 0 means the first row, so the reader steps over the column count. For example, with
  // data at 40, position 0 gives 42 and position 30 gives 70.
  const uint64_t start = uint64_t{data} + static_cast<uint32_t>(std::max(*position, 0)) +
                         (*position == 0 ? kColumnCount : 0);
  if (start > total) return refuse(__LINE__);
  // Without columns the position is only moved past the count, and nothing is written.
  if (columns < 1) {
    *position = static_cast<int32_t>(start - data);
    return 0;
  }
  // Columns beyond the SQLDA's sqld are not converted.
  const int16_t count = std::min(columns, da->sqld);
  reader in{e, body, total, static_cast<uint32_t>(start)};
  row r{e, in, da, element, flags, flag_count, nullptr};
  if (single_pass(e, da, count)) {
    // The log is cleared per row, so restore() puts back only this row's writes after a failure. A
    // stop keeps them and leaves *position unchanged.
    kept_writes.clear();
    e.dry = false;
    e.undo = &kept_writes;
    for (int32_t i = 0; i < count; ++i) {
      const clt_col_step s = column(r, i);
      if (s == clt_col_step::failed) {
        kept_writes.restore();
        return -1;
      }
      if (s == clt_col_step::stop) return 0;
    }
    *position = static_cast<int32_t>(in.pos - data);
    return 0;
  }
  // The dry pass checks the whole row without writing. A stop there still lets the writing pass
  // run, which writes the columns before the stopping one and reports it. A failure in either pass
  // returns -1.
  for (const bool dry : {true, false}) {
    e.dry = dry;
    in.pos = static_cast<uint32_t>(start);
    for (int32_t i = 0; i < count; ++i) {
      const clt_col_step s = column(r, i);
      if (s == clt_col_step::failed) return -1;
      if (s == clt_col_step::stop) {
        if (dry) break;
        return 0;
      }
    }
  }
  *position = static_cast<int32_t>(in.pos - data);
  return 0;
}
