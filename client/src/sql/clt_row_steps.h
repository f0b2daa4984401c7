// The plain copies by which a row plan writes a row's values: a step
// for each variable (made once from the SQLDA, for codes whose whole-way
// conversion is a plain copy), where a row's values lie in the body,
// each found before any is written, and the writes themselves, the same
// bytes, indicators and warnings as the whole way. The block plans and
// the reply plans of single-row and array FETCHes share them.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <vector>

#include "CLTSQLAG.h"
#include "CLTSQLDA.h"
#include "zelkit.h"

namespace clt_row_steps {

constexpr uint32_t kLength = sizeof(uint16_t);
// The column count in front of a reply's rows.
constexpr uint32_t kColumnCount = sizeof(uint16_t);

// How a variable takes its value: the plain copies of the whole way's
// converter for the variable's code.
enum class kind : uint8_t {
  int32,         // a server-order word
  int16,
  swapped,       // `size` bytes, reversed when the byte orders differ
  copy,          // `size` bytes in the block, the first `keep` of them written
  fixed_char,    // a length, the text cut or blank-filled to `keep`, a terminator
  var_prefixed,  // a length, the text behind the variable's own length word
  var_nul,       // a length, the text and its terminator
  bytes,         // a length, the bytes cut or blank-filled to `keep`
  dec_text,      // packed decimal as its text
};

struct column_step {
  kind how;
  bool counted;  // the value comes after a length
  bool has_ind;
  uint8_t* dst;
  uint8_t* ind;
  uint32_t size;  // bytes of a value of fixed size in the block
  uint32_t keep;  // bytes a copy writes; the variable's length for characters and bytes
  uint8_t precision;
  bool sign;
};

// Where the row at hand has a value; found before anything is written.
struct value_place {
  uint32_t at;
  uint32_t n;
  int16_t indicator;
  bool absent;  // null, and nulls carry no data
};

struct column {
  column_step step;
  value_place place;
};

inline bool counted_length(kind k) {
  return k == kind::fixed_char || k == kind::var_prefixed || k == kind::var_nul || k == kind::bytes;
}

// The variable's plain copy; false for what a plan leaves to the whole way.
inline bool step_of(const clt_col_env& env, const SQLVAR& v, column_step* s) {
  const uint8_t code = v.sqlcod & 0xFE;
  if (v.SQLDATA == nullptr || (v.XDIM >= CLT_MULTIPLE && code != CLT_T_BYTES)) return false;
  *s = column_step{};
  s->dst = static_cast<uint8_t*>(v.SQLDATA);
  s->has_ind = clt_nullable(v.sqlcod) && v.SQLIND != nullptr;
  s->ind = static_cast<uint8_t*>(v.SQLIND);
  const uint32_t sqllen = clt_sqllen_of(v);
  const uint32_t p = v.len.d.sqlprcsn;
  s->keep = sqllen;
  switch (code) {
    case CLT_T_INT32: s->how = kind::int32; s->size = sizeof(int32_t); return true;
    case CLT_T_INT16: s->how = kind::int16; s->size = sizeof(int16_t); return true;
    case CLT_T_INT64: s->how = kind::swapped; s->size = sizeof(int64_t); return true;
    case CLT_T_INT32B: s->how = kind::swapped; s->size = sizeof(int32_t); return true;
    case CLT_T_PACKED8: case CLT_T_PACKED6: case CLT_T_DECIMAL:
      s->how = kind::copy;
      s->size = s->keep = p / 2 + 1;
      return true;
    case CLT_T_CODED4: s->how = kind::copy; s->size = s->keep = 4; return true;
    case CLT_T_CODED3:
      s->how = kind::copy;
      s->size = env.second ? sqllen : 3;
      s->keep = std::min<uint32_t>(3, sqllen);
      return true;
    case CLT_T_CODED_VAR: s->how = kind::copy; s->size = sqllen; return true;
    case CLT_T_FIXCHAR: case CLT_T_MFIXCHAR: s->how = kind::fixed_char; return true;
    case CLT_T_VARCHAR: case CLT_T_MVARCHAR: s->how = kind::var_prefixed; return true;
    case CLT_T_CHAR_NUL: s->how = kind::var_nul; return true;
    case CLT_T_BYTES: s->how = kind::bytes; return true;
    case CLT_T_DEC_TEXT: case CLT_T_ZONED:
      if (p > CLT_DEC_PRECISION_MAX) return false;
      s->how = kind::dec_text;
      s->size = p / 2 + 1;
      s->precision = static_cast<uint8_t>(p);
      s->sign = code == CLT_T_DEC_TEXT;
      return true;
    default: return false;
  }
}

// The bytes a step may write from its variable's address.
inline uint64_t extent_of(const clt_col_env& env, const column_step& s) {
  const uint32_t terminator = static_cast<uint32_t>(clt_col_char_terminator(env));
  switch (s.how) {
    case kind::int32: case kind::int16: case kind::swapped: return s.size;
    case kind::copy: return std::min(s.size, s.keep);
    case kind::fixed_char: case kind::var_nul: return uint64_t{s.keep} + terminator;
    case kind::var_prefixed: return uint64_t{s.keep} + kLength;
    case kind::bytes: return s.keep;
    case kind::dec_text: return uint64_t{s.precision} + (s.sign ? 1 : 0);
  }
  return 0;
}

inline bool overlaps(const void* a, uint64_t n, const void* b, uint64_t m) {
  const auto x = reinterpret_cast<uintptr_t>(a);
  const auto y = reinterpret_cast<uintptr_t>(b);
  return x < y + m && y < x + n;
}

// The bytes of an SQLDA's header and its first `n` variables.
inline size_t sqlda_image_size(size_t n) { return offsetof(SQLDA, sqlvar) + sizeof(SQLVAR) * n; }

// Whether the variables of `rows` rows lie over what the writes must leave
// as it was: the SQLDA's first `da_bytes` (its header and the variables a
// plan was made of), the area and the SQLCA; the whole way then alone
// gives the result. Row r goes to element r, `sizes` apart (null: one row,
// into the variables themselves).
inline bool writes_into_reads(const clt_col_env& env, const std::vector<column>& columns, const uint64_t* sizes,
                              uint16_t rows, const rdb_sql_area* area, uint64_t da_bytes) {
  const struct {
    const void* at;
    uint64_t n;
  } read[] = {{area->sqliasda, da_bytes}, {area, sizeof *area}, {area->sqlca, sizeof(SQLCA)}};
  for (size_t i = 0; i < columns.size(); ++i) {
    const column_step& s = columns[i].step;
    const uint64_t last = sizes != nullptr ? sizes[i] * (rows - 1u) : 0;
    for (const auto& r : read) {
      if (overlaps(s.dst, last + extent_of(env, s), r.at, r.n)) return true;
      if (s.has_ind && overlaps(s.ind, sizeof(int16_t) * uint64_t{rows}, r.at, r.n)) return true;
    }
  }
  return false;
}

// A row's values are mostly short: up to 16 bytes go in two overlapping
// moves of a word, cheaper than the library's call. Both words are read
// before either is written.
template <typename W>
bool short_move(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n < sizeof(W) || n > 2 * sizeof(W)) return false;
  W head;
  W tail;
  memcpy(&head, src, sizeof head);
  memcpy(&tail, src + n - sizeof tail, sizeof tail);
  memcpy(dst, &head, sizeof head);
  memcpy(dst + n - sizeof tail, &tail, sizeof tail);
  return true;
}

[[gnu::always_inline]] inline void copy_value(uint8_t* dst, const uint8_t* src, size_t n) {
  if (short_move<uint64_t>(dst, src, n) || short_move<uint32_t>(dst, src, n)) return;
  memcpy(dst, src, n);
}

constexpr std::array<uint8_t, 2 * sizeof(uint64_t)> kBlanks = [] {
  std::array<uint8_t, 2 * sizeof(uint64_t)> b{};
  b.fill(CLT_BLANK);
  return b;
}();

// Blanks after a value shorter than its variable.
[[gnu::always_inline]] inline void fill_blanks(uint8_t* dst, size_t n) {
  if (short_move<uint64_t>(dst, kBlanks.data(), n) || short_move<uint32_t>(dst, kBlanks.data(), n)) return;
  memset(dst, CLT_BLANK, n);
}

inline void put16(uint8_t* at, int32_t v) {
  const auto x = static_cast<int16_t>(v);
  memcpy(at, &x, sizeof x);
}

// A terminator is one zero byte, or two in the UCS-2 modes.
inline void terminate(const clt_col_env& env, uint8_t* at) {
  if (env.no_terminator) return;
  at[0] = 0;
  if (env.term_size > 1) at[1] = 0;
}

// A character value cut to its variable: the warnings, and a reply
// indicator of 0 replaced by the whole length up to `cap`.
inline void cut(const clt_col_env& env, const column_step& s, uint8_t* ind, const value_place& v, int32_t cap) {
  clt_col_warn(env, true);
  if (s.has_ind && v.indicator == 0) put16(ind, std::min<int32_t>(static_cast<int32_t>(v.n), cap));
}

// Inlined into each way that writes rows: a call a value costs a row's
// plan more than a tenth of its instructions. `dst` and `ind` are the
// step's own, or those of an array element.
[[gnu::always_inline]] inline void write_value(const clt_col_env& env, const column_step& s, const value_place& v,
                                               const uint8_t* src, uint8_t* dst, uint8_t* ind) {
  const uint32_t kept = std::min(v.n, s.keep);
  switch (s.how) {
    case kind::int32: {
      const auto x = static_cast<int32_t>(clt_col_u32(env, src));
      memcpy(dst, &x, sizeof x);
      return;
    }
    case kind::int16: put16(dst, static_cast<int16_t>(clt_col_u16(env, src))); return;
    case kind::swapped: clt_col_swapped(env, dst, src, s.size); return;
    case kind::copy: copy_value(dst, src, std::min(s.size, s.keep)); return;
    // The warnings and the indicator come after the padding here; the
    // whole way sets the warnings first, in the SQLCA, which no variable
    // of a plan overlaps.
    case kind::fixed_char:
      copy_value(dst, src, kept);
      fill_blanks(dst + kept, s.keep - kept);
      terminate(env, dst + s.keep);
      if (v.n > s.keep) cut(env, s, ind, v, CLT_LEN_FIXED);
      return;
    case kind::var_prefixed:
      copy_value(dst + kLength, src, kept);
      put16(dst, static_cast<int32_t>(kept));
      if (v.n > s.keep) cut(env, s, ind, v, CLT_LEN_CHAR);
      return;
    case kind::var_nul:
      copy_value(dst, src, kept);
      terminate(env, dst + kept);
      if (v.n > s.keep) cut(env, s, ind, v, CLT_LEN_CHAR);
      return;
    case kind::bytes:
      copy_value(dst, src, kept);
      fill_blanks(dst + kept, s.keep - kept);
      if (v.n > s.keep) clt_col_warn(env, true);
      return;
    case kind::dec_text: {
      uint8_t text[CLT_DEC_PRECISION_MAX + 1];
      clt_col_decimal_text(src, s.precision, s.sign, text);
      memcpy(dst, text, s.precision + (s.sign ? 1u : 0u));
      return;
    }
  }
}

// A column's value as placed (place_values) into element `r` of its
// variable, `size` apart (0: into the variable itself).
template <bool Indicators>
[[gnu::always_inline]] inline void write_column(const clt_col_env& env, const uint8_t* body, const column& c,
                                                uint64_t size, uint32_t r) {
  const column_step& s = c.step;
  const value_place& v = c.place;
  uint8_t* ind = s.ind;
  if (Indicators && s.has_ind) {
    ind += sizeof(int16_t) * r;
    put16(ind, v.indicator);
  }
  if (!Indicators || !v.absent) write_value(env, s, v, body + v.at, s.dst + size * r, ind);
}

// Whether any step reads an indicator; a plan decides once which way of
// placing and writing its rows it takes.
inline bool any_indicator(const std::vector<column>& columns) {
  return std::any_of(columns.begin(), columns.end(), [](const column& c) { return c.step.has_ind; });
}

// Where a row's values lie from `pos` (at most `total`) on, each found
// within the body before anything is written; the position after the
// row, or 0 when a value lies outside. `Indicators` false is for plans
// without any: their writes never ask whether a value is absent.
template <bool Indicators>
[[gnu::always_inline]] inline uint32_t place_values(const clt_col_env& env, const uint8_t* body, uint32_t total,
                                                   uint32_t pos, column* first, column* last) {
  auto has = [&](uint32_t n) { return n <= total - pos; };
  for (column* c = first; c != last; ++c) {
    const column_step& s = c->step;
    value_place& v = c->place;
    if (Indicators) v.absent = false;
    if (Indicators && s.has_ind) {
      if (!has(sizeof(int16_t))) return 0;
      v.indicator = static_cast<int16_t>(clt_col_u16(env, body + pos));
      pos += sizeof(int16_t);
      if (v.indicator < 0 && !env.carry_data) {
        v.absent = true;
        continue;
      }
    }
    uint32_t n = s.size;
    if (s.counted) {
      if (!has(kLength)) return 0;
      n = clt_col_u16(env, body + pos);
      pos += kLength;
    }
    if (!has(n)) return 0;
    v.at = pos;
    v.n = n;
    pos += n;
  }
  return pos;
}

}  // namespace clt_row_steps
