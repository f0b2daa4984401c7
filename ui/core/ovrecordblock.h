// ovrecordblock: a record's byte block in the client data set: the ends of
// its fields' values, then the values, nothing else. The ends take 1, 2 or
// 4 bytes each, the fewest that hold the block's value bytes beside the null
// bit (each end's top bit), so a row of short values spends a byte per field
// on them. A field of numbers, dates or times holds its values two
// characters a byte: their texts are digits and a few signs, and a large
// result's cost is the memory its blocks fill. A value with a character
// outside those is held as written after a mark, so every text reads back
// exactly as it came.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace record_block {

static_assert(std::endian::native == std::endian::little, "block ends are read as little-endian");

// Null or not, and the text.
using TValueView = std::pair<bool, std::string_view>;
// Per field, whether its values are held two characters a byte.
using TPackedFields = std::span<const std::uint8_t>;

inline constexpr std::uint32_t kEndWidths[] = {1, 2, 4};
inline constexpr std::uint32_t kBitsPerByte = 8;
constexpr std::uint32_t NullBit(std::uint32_t width) { return 1U << (width * kBitsPerByte - 1); }

// The characters a half byte stands for; the last half of a value of an odd
// length is kPad. A packed value's first half byte is never kPad, so a
// first byte of kAsWritten marks a value held as written.
inline constexpr char kPackedChars[] = "0123456789.-: e";
inline constexpr std::uint8_t kPad = std::size(kPackedChars) - 1;
inline constexpr unsigned char kAsWritten = 0xFF;
inline constexpr unsigned kHalfBits = 4;
inline constexpr unsigned kHalfMask = 0xF;
// Per character, its half byte in the high or the low place of a byte, and
// kNoHalf above the byte for a character no half byte stands for, so that
// (high | low) is the byte and whether both had a half.
inline constexpr std::uint16_t kNoHalf = 1U << kBitsPerByte;
using THalfTable = std::array<std::uint16_t, 1U << kBitsPerByte>;
constexpr THalfTable HalfTable(unsigned shift) {
  THalfTable halves{};
  halves.fill(kNoHalf);
  for (std::uint16_t i = 0; i < kPad; ++i)
    halves[static_cast<unsigned char>(kPackedChars[i])] = static_cast<std::uint16_t>(i << shift);
  return halves;
}
inline constexpr THalfTable kHighHalf = HalfTable(kHalfBits);
inline constexpr THalfTable kLowHalf = HalfTable(0);

// The most bytes the value can take: a packed field's value held as
// written takes its mark too.
inline size_t MostBytes(const TValueView& value, bool packed) {
  return value.second.size() + (packed && !value.second.empty() ? 1 : 0);
}

// Copies a value's bytes, a short one inline as two copies of a fixed width
// that overlap: most values are a few bytes, and the library's call costs
// more than the copy.
inline void CopyValue(char* out, const char* in, size_t size) {
  constexpr size_t kWord = sizeof(std::uint64_t);
  constexpr size_t kHalfWord = sizeof(std::uint32_t);
  if (size > 2 * kWord) {
    std::memcpy(out, in, size);
  } else if (size >= kWord) {
    std::memcpy(out, in, kWord);
    std::memcpy(out + size - kWord, in + size - kWord, kWord);
  } else if (size >= kHalfWord) {
    std::memcpy(out, in, kHalfWord);
    std::memcpy(out + size - kHalfWord, in + size - kHalfWord, kHalfWord);
  } else if (size > 0) {
    out[0] = in[0];
    out[size / 2] = in[size / 2];
    out[size - 1] = in[size - 1];
  }
}

// Writes the value at `out` two characters a byte, or after the mark as
// written when it has a character outside them; the bytes written. Two
// bytes are made a step: a value is mostly a few of them, and the step's
// own count and test cost as much as a byte.
[[gnu::always_inline]] inline size_t WritePacked(char* out, std::string_view text) {
  // Read through locals: the stores to `out` may alias anything else.
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  const auto pair = [in](size_t at) { return kHighHalf[in[at]] | kLowHalf[in[at + 1]]; };
  std::uint16_t seen = 0;
  size_t length = 0, at = 0;
  for (; at + 3 < size; at += 4) {
    const std::uint16_t first = pair(at), second = pair(at + 2);
    seen |= first | second;
    out[length] = static_cast<char>(first);
    out[length + 1] = static_cast<char>(second);
    length += 2;
  }
  if (at + 1 < size) {
    const std::uint16_t last = pair(at);
    seen |= last;
    out[length++] = static_cast<char>(last);
    at += 2;
  }
  if (at < size) {
    const std::uint16_t last = kHighHalf[in[at]] | kPad;
    seen |= last;
    out[length++] = static_cast<char>(last);
  }
  if ((seen & kNoHalf) == 0) return length;
  out[0] = static_cast<char>(kAsWritten);
  std::memcpy(out + 1, in, size);
  return size + 1;
}

// The text of a value as held.
inline std::string ReadText(std::string_view held, bool packed) {
  if (!packed || held.empty()) return std::string(held);
  if (static_cast<unsigned char>(held[0]) == kAsWritten) return std::string(held.substr(1));
  std::string text;
  text.reserve(held.size() * 2);
  for (const char byte : held) {
    const auto b = static_cast<unsigned char>(byte);
    text += kPackedChars[b >> kHalfBits];
    if ((b & kHalfMask) != kPad) text += kPackedChars[b & kHalfMask];
  }
  return text;
}

// The most bytes of a block's values and the width code of its ends.
template <class Get>
std::pair<size_t, std::uint8_t> BlockText(TPackedFields packed, Get value) {
  size_t text = 0;
  for (size_t i = 0; i < packed.size(); ++i) text += MostBytes(value(i), packed[i] != 0);
  size_t code = 0;
  while (code + 1 < std::size(kEndWidths) && text >= NullBit(kEndWidths[code])) ++code;
  return {text, static_cast<std::uint8_t>(code)};
}

// The room a block takes at most.
inline size_t BlockSize(size_t count, std::pair<size_t, std::uint8_t> text) {
  return count * kEndWidths[text.second] + text.first;
}

inline std::uint32_t ReadEnd(const char* at, std::uint32_t width) {
  std::uint32_t end = 0;
  std::memcpy(&end, at, width);  // little-endian: the low bytes come first
  return end;
}

// The ends as integers of their width, so each is one store; the block's
// length.
template <class TEnd, class Get>
size_t WriteEnds(char* data, TPackedFields packed, Get value) {
  constexpr auto null = static_cast<std::uint32_t>(NullBit(sizeof(TEnd)));
  const size_t count = packed.size();
  char* text = data + count * sizeof(TEnd);
  std::uint32_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    const TValueView v = value(i);
    if (packed[i] != 0) {
      end += static_cast<std::uint32_t>(WritePacked(text + end, v.second));
    } else {
      CopyValue(text + end, v.second.data(), v.second.size());
      end += static_cast<std::uint32_t>(v.second.size());
    }
    const auto mark = static_cast<TEnd>(end | (v.first ? null : 0));
    std::memcpy(data + i * sizeof(TEnd), &mark, sizeof(TEnd));
  }
  return count * sizeof(TEnd) + end;
}

// Writes the block with ends of width code `code` (BlockText's); its
// length, at most BlockSize.
template <class Get>
size_t WriteBlock(char* data, TPackedFields packed, std::uint8_t code, Get value) {
  switch (kEndWidths[code]) {
    case sizeof(std::uint8_t):
      return WriteEnds<std::uint8_t>(data, packed, value);
    case sizeof(std::uint16_t):
      return WriteEnds<std::uint16_t>(data, packed, value);
    default:
      return WriteEnds<std::uint32_t>(data, packed, value);
  }
}

// Field `field` of `count` in a block with ends of width code `code`: null
// or not, and its bytes as held.
inline TValueView HeldView(const char* data, std::uint8_t code, size_t field, size_t count) {
  const std::uint32_t width = kEndWidths[code];
  const std::uint32_t null = NullBit(width);
  const std::uint32_t mark = ReadEnd(data + field * width, width);
  const std::uint32_t start = field == 0 ? 0 : (ReadEnd(data + (field - 1) * width, width) & ~null);
  const std::uint32_t end = mark & ~null;
  return {(mark & null) != 0, std::string_view(data + count * width + start, end - start)};
}

}  // namespace record_block
