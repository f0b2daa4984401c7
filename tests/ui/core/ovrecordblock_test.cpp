// A record's block holds each value so that it reads back exactly: numbers,
// dates and times two characters a byte when every character allows it
// and as written otherwise, wherever the odd character stands; other texts
// of every length as copied, beside nulls and empty values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/ovrecordblock.h"

namespace {

using record_block::TValueView;

struct TBlockField {
  bool Null;
  std::string Text;
  bool Packed;
};

// Null or not, and the text, of each field read back.
using TReadBack = std::vector<std::pair<bool, std::string>>;

// The fields written into one block and read back; `length`, when given,
// takes the block's length.
TReadBack BlockRoundTrip(const std::vector<TBlockField>& fields, size_t* length = nullptr) {
  std::vector<std::uint8_t> packed;
  for (const TBlockField& f : fields) packed.push_back(f.Packed ? 1 : 0);
  const auto value = [&](size_t i) { return TValueView(fields[i].Null, fields[i].Text); };
  const auto text = record_block::BlockText(packed, value);
  // Room past the block shows a write beyond its end.
  constexpr char kGuard = '\x5A';
  constexpr size_t kGuardBytes = 16;
  const size_t room = record_block::BlockSize(fields.size(), text);
  std::string block(room + kGuardBytes, kGuard);
  const size_t written = record_block::WriteBlock(block.data(), packed, text.second, value);
  EXPECT_LE(written, room);
  EXPECT_EQ(block.substr(room), std::string(kGuardBytes, kGuard)) << "written past the block's room";
  if (length) *length = written;
  TReadBack read;
  for (size_t i = 0; i < fields.size(); ++i) {
    const TValueView held = record_block::HeldView(block.data(), text.second, i, fields.size());
    read.emplace_back(held.first, record_block::ReadText(held.second, fields[i].Packed));
  }
  return read;
}

TEST(RecordBlock, PackedValuesOfEveryLengthReadBackWhereverAnOddCharacterStands) {
  const std::string alphabet = record_block::kPackedChars;
  constexpr size_t kLongest = 21;
  // Characters no half byte stands for, the mark's own byte among them.
  const std::string odd[] = {"+", "E", "\xFF", "\xE5\x80\xA4"};
  for (size_t length = 0; length <= kLongest; ++length) {
    std::string plain;
    for (size_t i = 0; i < length; ++i) plain += alphabet[(i * 7 + length) % alphabet.size()];
    std::vector<std::string> texts{plain};
    for (size_t at = 0; at < length; ++at)
      for (const std::string& o : odd) texts.push_back(plain.substr(0, at) + o + plain.substr(at + 1));
    for (const std::string& text : texts) {
      SCOPED_TRACE("'" + text + "'");
      size_t written = 0;
      const auto read = BlockRoundTrip({{false, text, true}}, &written);
      EXPECT_FALSE(read[0].first);
      EXPECT_EQ(read[0].second, text);
      const size_t ends = 1;
      if (text == plain)
        EXPECT_EQ(written, ends + (length + 1) / 2) << "two characters a byte";
      else
        EXPECT_EQ(written, ends + text.size() + 1) << "as written after its mark";
    }
  }
}

TEST(RecordBlock, FieldsOfEveryLengthAndKindReadBackInOneBlock) {
  // Lengths on both sides of each width the copy of a value takes at once,
  // and text long enough to widen the block's ends.
  const size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 130, 40000};
  std::vector<TBlockField> fields;
  for (const size_t length : lengths) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 5 + length) % 26);
    std::string digits(length, '0');
    for (size_t i = 0; i < length; ++i) digits[i] = static_cast<char>('0' + (i + length) % 10);
    fields.push_back({false, text, false});
    fields.push_back({false, digits, true});
    fields.push_back({true, "", length % 2 == 0});
  }
  // A block's text on either side of the widths its ends take.
  for (const size_t length : {size_t{127}, size_t{128}, size_t{32767}, size_t{32768}}) {
    SCOPED_TRACE(length);
    const auto read = BlockRoundTrip({{false, std::string(length, 'x'), false}, {true, "", false}});
    EXPECT_FALSE(read[0].first);
    EXPECT_EQ(read[0].second.size(), length);
    EXPECT_TRUE(read[1].first);
  }
  for (const size_t count : {size_t{3}, size_t{30}, fields.size()}) {
    const std::vector<TBlockField> some(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(count));
    const auto read = BlockRoundTrip(some);
    for (size_t i = 0; i < some.size(); ++i) {
      SCOPED_TRACE(std::to_string(count) + " fields, field " + std::to_string(i));
      EXPECT_EQ(read[i].first, some[i].Null);
      EXPECT_EQ(read[i].second, some[i].Text);
    }
  }
}

}  // namespace
