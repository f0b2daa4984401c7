/*
 * Converts UCS-2, held as units in the client's byte order (low byte first), to and from UTF-8 and
 * to and from EUC, each converter walking a copy of the run through clt_cnv_walk. The UTF-8 pair
 * loop in rounds: their clt_cnv_wide_* step, a bulk pass of common characters built from the byte
 * tables here, then one character by the full rules. The EUC pair take every character by the full
 * rules, mapping through the JIS tables and sending codes the tables leave out to clt_cnv_user
 * when PDCLTGAIJIDLL names a library, else putting the slot's replacement. clt_cnv_user_set
 * decides by range which units qualify.
 */
#include "clt_cnv_ucs2.h"

#include <array>

#include "clt_cnv_tables.h"
#include "clt_cnv_wide.h"

namespace {

constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr uint32_t kSurrogateBits = 10;
constexpr uint16_t kHighSurrogate = 0xD800;
constexpr uint16_t kLowSurrogate = 0xDC00;
constexpr uint16_t kLastSurrogate = 0xDFFF;
constexpr uint16_t kLowMask = 0x3FF;
constexpr int32_t kLongestUtf8 = 4;
constexpr uint16_t kFirstTwoByte = 0x80;  // code points from here take more than one UTF-8 byte
constexpr int32_t kUnit = 2;
constexpr int32_t kPair = 4;

constexpr uint8_t kLastAscii = 0x7F;
constexpr uint8_t kFirstJisByte = 0x21;
constexpr uint8_t kLastJisByte = 0x7E;
constexpr uint16_t kKanaShift = 0x80;
constexpr uint16_t kPrivateFirst = 0xE000;
constexpr uint16_t kPrivateLast = 0xF8FF;

// The ranges of the user-conversion set.
struct range {
  uint16_t first;
  uint16_t last;
};
constexpr range kUserRanges[] = {{0x3402, 0x3FD7}, {0x4039, 0x4FF2}, {0x5000, 0x5FFC}, {0x600D, 0x6FFC},
                                 {0x7000, 0x7FFA}, {0x8002, 0x8FFB}, {0x9002, 0x9FA2}, {0xF91D, 0xFA6A}};

bool jis0208_word(uint16_t w) { return w >= CLT_JIS_0208 && (w & 0x80) == 0; }

// The user conversion of `units` UCS-2 units at r.pos, high byte first;
// false when it wrote the replacement.
bool user_from_units(const clt_cnv_run& r, int kind, int32_t units, uint8_t* out) {
  // One unit fills two bytes and a pair all four: unit 0x3402 becomes 0x34 0x02 0x00 0x00.
  uint8_t source[kPair] = {};
  for (int32_t i = 0; i < units; ++i) {
    const uint16_t u = r.unit_at(r.pos + i * kUnit);
    source[i * kUnit] = static_cast<uint8_t>(u >> 8);
    source[i * kUnit + 1] = static_cast<uint8_t>(u);
  }
  return !clt_cnv_user(r.env, r.slot, kind, source, out);
}

}  // namespace

bool clt_cnv_user_set(uint16_t u) {
  for (const range& g : kUserRanges) {
    // The first range holding u decides; a unit that clt_cnv_to_jis maps to a JIS X 0208 word
    // stays out of the set.
    if (u >= g.first && u <= g.last) return !jis0208_word(clt_cnv_to_jis(u));
  }
  return false;
}

namespace {

// The UTF-8 form of a unit by its block of 64 (u >> 6), whose units share
// all but the low six bits of their last byte: the bytes, first lowest,
// with the length in the top byte; 0 for the surrogates.
constexpr uint32_t kBlockBits = 6;
constexpr uint32_t kLowBits = (1u << kBlockBits) - 1;
constexpr uint32_t kLengthShift = 24;
constexpr size_t kBlocks = 0x10000 >> kBlockBits;
// One entry per 64 units, 1024 in all; the surrogate blocks stay 0, which put_utf8 refuses.
constexpr std::array<uint32_t, kBlocks> kUtf8Blocks = [] {
  std::array<uint32_t, kBlocks> t{};
  for (uint32_t block = 0; block < t.size(); ++block) {
    const uint32_t u = block << kBlockBits;
    if (u < kFirstTwoByte) {
      t[block] = u | 1u << kLengthShift;
    } else if (u < CLT_UTF8_FIRST_THREE_BYTE) {
      // Every unit of a block shares u >> 6, so the lead is fixed and the trail 0x80 waits for the
      // low six bits.
      t[block] = (0xC0 | u >> 6) | 0x80u << 8 | 2u << kLengthShift;
    } else if (u < kHighSurrogate || u > kLastSurrogate) {
      t[block] = (0xE0 | u >> 12) | (0x80 | (u >> 6 & 0x3F)) << 8 | 0x80u << 16 | 3u << kLengthShift;
    }
  }
  return t;
}();

// A unit outside the surrogates in one to three UTF-8 bytes with no branch
// on the length, which mixed text would mispredict.
inline bool put_utf8(uint32_t u, uint8_t*& d) {
  const uint32_t form = kUtf8Blocks[u >> kBlockBits];
  const uint32_t length = form >> kLengthShift;
  if (length == 0) return false;
  // The low six bits go into the last byte. Example: 0x3042 is block 0xC1 with form E3 81 80 of
  // length 3, and 0x02 at shift 16 gives E3 81 82.
  const uint32_t last_shift = (length - 1) * 8;
  const uint32_t bytes = form | (u & kLowBits) << last_shift;
  clt_cnv_store_upto3(d, static_cast<uint8_t>(bytes), static_cast<uint8_t>(bytes >> 8),
                      static_cast<uint8_t>(bytes >> last_shift), length);
  return true;
}

// Two units in one step.
constexpr auto ucs2_common = [](const uint8_t*& s, uint8_t*& d) {
  const uint32_t units = clt_cnv_load4(s);
  // A surrogate as the first unit stops the step, so the full rules can join a pair.
  if (!put_utf8(units & 0xFFFF, d)) return false;
  // A second unit that will not convert is left for the next step; at most six bytes are written.
  s += put_utf8(units >> 16, d) ? kPair : kUnit;
  return true;
};

// ASCII bytes as units.
constexpr auto ascii_stops = [](uint64_t w) { return w & CLT_CNV_HIGH_BITS; };
constexpr auto widen_ascii = [](uint8_t b, uint8_t* at) { clt_cnv_store2(at, b); };
constexpr auto widen_ascii8 = [](uint64_t w, uint8_t*& d) {
  constexpr uint64_t kLowHalf = 0xFFFFFFFFu;
  auto widen = [](uint64_t half) {
    // Example: 0x44434241 becomes 0x0000444300004241, then 0x0044004300420041, stored as 41 00 42
    // 00 43 00 44 00.
    half = (half | half << 16) & 0x0000FFFF0000FFFFu;
    return (half | half << 8) & 0x00FF00FF00FF00FFu;
  };
  clt_cnv_store8(d, widen(w & kLowHalf));
  clt_cnv_store8(d + CLT_CNV_ASCII_RUN, widen(w >> 32));
  d += kUnit * CLT_CNV_ASCII_RUN;
};

// A code point below U+10000 as one unit.
constexpr auto put_unit = [](uint32_t cp, uint8_t*& d) {
  clt_cnv_store2(d, static_cast<uint16_t>(cp));
  d += kUnit;
  return true;
};

}  // namespace

int32_t clt_cnv_ucs2_utf8(clt_cnv_run& io) {
  return clt_cnv_walk(io, [](clt_cnv_run& r) {
    while (r.pos < r.n) {
      clt_cnv_wide_ucs2_utf8(r);
      clt_cnv_bulk<kPair, 2 * CLT_CNV_UTF8_THREE>(r, ucs2_common);
      if (r.pos >= r.n) break;
      if (r.full()) return CLT_CNV_FULL;
      if (r.left() < kUnit) return CLT_CNV_PARTIAL;
      const uint16_t u = r.unit_at(r.pos);
      if (u < kFirstTwoByte) {
        if (!r.fits(1)) return CLT_CNV_FULL;
        r.put(static_cast<uint8_t>(u));
        r.pos += kUnit;
        continue;
      }
      uint32_t cp = u;
      int32_t used = kUnit;
      // A high surrogate joins only a following low one; otherwise it, like a lone low surrogate,
      // is written as the three-byte form of its own value.
      if (clt_cnv_high_surrogate(u) && r.left() >= kPair && clt_cnv_low_surrogate(r.unit_at(r.pos + kUnit))) {
        // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four UTF-8 bytes.
        cp = kFirstSupplementary + ((u - kHighSurrogate) << kSurrogateBits) + (r.unit_at(r.pos + kUnit) - kLowSurrogate);
        used = kPair;
      }
      const int32_t size = clt_cnv_utf8_size(cp);
      if (!r.fits(size)) return CLT_CNV_FULL;
      clt_cnv_put_utf8(r, cp, size);
      r.pos += used;
    }
    return CLT_CNV_DONE;
  });
}

int32_t clt_cnv_utf8_ucs2(clt_cnv_run& io) {
  return clt_cnv_walk(io, [](clt_cnv_run& r) {
    while (r.pos < r.n) {
      clt_cnv_wide_utf8_ucs2(r);
      clt_cnv_utf8_bulk<kUnit, kUnit>(r, ascii_stops, widen_ascii, widen_ascii8, put_unit);
      if (r.pos >= r.n) break;
      if (r.full()) return CLT_CNV_FULL;
      const uint8_t b0 = r.src[r.pos];
      if (b0 < kFirstTwoByte) {
        if (!r.fits(kUnit)) return CLT_CNV_FULL;
        r.put_unit(b0);
        ++r.pos;
        continue;
      }
      uint32_t cp = 0;
      int32_t used = 1;
      // The read also fails on a sequence cut off by the source's end.
      if (!clt_cnv_read_utf8(r, kLongestUtf8, &cp, &used)) {
        // A broken sequence ends the conversion.
        if (r.fits(kUnit)) {
          r.put_unit(r.slot.replacement);
          r.replaced = true;
        }
        // pos stays on the sequence; the replacement unit is written only if it fits.
        return CLT_CNV_FULL;
      }
      if (cp < kFirstSupplementary) {
        if (!r.fits(kUnit)) return CLT_CNV_FULL;
        r.put_unit(static_cast<uint16_t>(cp));
      } else {
        if (!r.fits(kPair)) return CLT_CNV_FULL;
        // Example: 0x1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D and 0xDC00 + 0x200 = 0xDE00; cp
        // & kLowMask suffices because 0x10000 has no low ten bits.
        r.put_unit(static_cast<uint16_t>(kHighSurrogate + ((cp - kFirstSupplementary) >> kSurrogateBits)));
        r.put_unit(static_cast<uint16_t>(kLowSurrogate + (cp & kLowMask)));
      }
      r.pos += used;
    }
    return CLT_CNV_DONE;
  });
}

int32_t clt_cnv_ucs2_euc(clt_cnv_run& io) {
  return clt_cnv_walk(io, [](clt_cnv_run& r) {
    const bool named = clt_cnv_gaiji_named(r.env);
    while (r.pos < r.n) {
      if (r.full()) return CLT_CNV_FULL;
      if (r.left() < kUnit) return CLT_CNV_PARTIAL;
      const uint16_t u = r.unit_at(r.pos);
      const uint16_t w = clt_cnv_to_jis(u);
      const uint16_t kind = w & 0xFF00;
      // JIS-Roman words and any nonzero word with a zero high byte give their low byte.
      if (kind == CLT_JIS_ROMAN || (w != 0 && kind == 0)) {
        if (!r.fits(1)) return CLT_CNV_FULL;
        r.put(static_cast<uint8_t>(w));
        r.pos += kUnit;
        continue;
      }
      if (!r.fits(2)) return CLT_CNV_FULL;
      if (kind == CLT_JIS_KANA) {
        r.put(CLT_EUC_SS2);
        r.put(static_cast<uint8_t>((w & 0xFF) + kKanaShift));
        r.pos += kUnit;
        continue;
      }
      if (jis0208_word(w)) {
        // Rebased from CLT_JIS_0208, then adding 0x8080 gives the EUC form.
        r.put_code(static_cast<uint16_t>(w - CLT_JIS_0208 + CLT_EUC_OFFSET));
        r.pos += kUnit;
        continue;
      }
      // JIS X 0212 and unmapped units: the user conversion or the replacement.
      const bool pair = w == 0 && clt_cnv_high_surrogate(u) && r.left() >= kPair &&
                        clt_cnv_low_surrogate(r.unit_at(r.pos + kUnit));
      // The user kinds in turn: an unmapped private-use unit, a whole surrogate pair, then a unit
      // of the user set that is not a high surrogate, each only with a named library; the rest, a
      // lone high surrogate among them, take the replacement.
      int user_kind = 0;
      if (named && w == 0 && u >= kPrivateFirst && u <= kPrivateLast) {
        user_kind = CLT_CNV_USER_UCS2_EUC;
      } else if (named && pair) {
        user_kind = CLT_CNV_USER_PAIR_EUC;
      } else if (named && !clt_cnv_high_surrogate(u) && clt_cnv_user_set(u)) {
        user_kind = CLT_CNV_USER_UCS2_EUC;
      }
      uint8_t out[CLT_CNV_USER_ROOM] = {};
      bool mapped = false;
      if (user_kind != 0) mapped = user_from_units(r, user_kind, user_kind == CLT_CNV_USER_PAIR_EUC ? 2 : 1, out);
      // When clt_cnv_user fell back to the replacement, the slot's own replacement is put instead
      // of its output.
      const uint16_t code = mapped ? static_cast<uint16_t>(out[0] << 8 | out[1]) : r.slot.replacement;
      r.put_code(code);
      r.replaced |= !mapped;
      // A pair consumes both units, even when replaced.
      r.pos += user_kind == CLT_CNV_USER_PAIR_EUC ? kPair : kUnit;
    }
    return CLT_CNV_DONE;
  });
}

int32_t clt_cnv_euc_ucs2(clt_cnv_run& io) {
  return clt_cnv_walk(io, [](clt_cnv_run& r) {
    const bool hj = r.env.pdcltcnvmode == CLT_CNV_UCS2_HJ;
    while (r.pos < r.n) {
      if (r.full()) return CLT_CNV_FULL;
      const uint8_t b = r.src[r.pos];
      // Bytes claimed by the first byte: ASCII 1, SS3 3, the rest 2.
      int32_t used = b <= kLastAscii ? 1 : b == CLT_EUC_SS3 ? 3 : 2;
      if (r.left() < used) return CLT_CNV_FULL;
      const uint8_t t = used > 1 ? r.src[r.pos + 1] : 0;
      uint16_t units[2] = {0, 0};
      int32_t count = 1;
      bool mapped = true;
      bool user = false;
      if (b <= kLastAscii) {
        // A byte without a character (0x7F) is U+0000 too.
        units[0] = clt_cnv_jis0201_ucs2[b];
      } else if (b == CLT_EUC_SS2) {
        mapped = t >= CLT_KANA_FIRST && t <= CLT_KANA_LAST;
        if (mapped) units[0] = clt_cnv_jis0201_ucs2[t];
      } else if (clt_cnv_euc_byte(b) && b < CLT_EUC_FIRST_USER) {
        if (clt_cnv_euc_byte(t)) {
          // A code without an entry is U+0000.
          units[0] = clt_cnv_from_jis0208(static_cast<uint8_t>(b - 0x80), static_cast<uint8_t>(t - 0x80));
        } else if (hj && t >= kFirstJisByte && t <= kLastJisByte) {
          // In the UCS2_HJ mode a trail of 0x21 to 0x7E after a non-user lead goes to the user
          // conversion.
          user = true;
        } else {
          mapped = false;
          // A shift byte as the trail begins the next character.
          if (t == CLT_EUC_SS2 || t == CLT_EUC_SS3) used = 1;
        }
      } else if (clt_cnv_euc_byte(b) && clt_cnv_euc_byte(t)) {
        user = true;
      } else {
        // This takes SS3, whose three bytes give one replacement unit, and first bytes 0x80 to
        // 0x8D, 0x90 to 0xA0 and 0xFF, which consume two.
        mapped = false;
      }
      if (user) {
        uint8_t out[CLT_CNV_USER_ROOM] = {};
        mapped = !clt_cnv_user(r.env, r.slot, CLT_CNV_USER_EUC_UCS2, r.src + r.pos, out);
        units[0] = static_cast<uint16_t>(out[0] << 8 | out[1]);
        units[1] = static_cast<uint16_t>(out[2] << 8 | out[3]);
        // The library's bytes are read high byte first; the second unit is put only when the two
        // form a surrogate pair.
        if (mapped && clt_cnv_high_surrogate(units[0]) && clt_cnv_low_surrogate(units[1])) count = 2;
      }
      if (!mapped) units[0] = r.slot.replacement;
      // The room is checked after the choice, so on CLT_CNV_FULL pos stays on the character.
      if (!r.fits(count * kUnit)) return CLT_CNV_FULL;
      for (int32_t i = 0; i < count; ++i) r.put_unit(units[i]);
      r.replaced |= !mapped;
      r.pos += used;
    }
    return CLT_CNV_DONE;
  });
}
