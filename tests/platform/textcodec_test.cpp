#include "platform/textcodec.h"

#include <gtest/gtest.h>

// ASCII is passed eight bytes at a time: the cases put what decides the
// answer before, inside and after such runs.
TEST(TextCodec, Utf8StaysAndOtherBytesAreCp932) {
  const std::string ascii(19, 'a');
  const std::string kanji = "\xE6\x97\xA5";       // 日 in UTF-8
  const std::string sjisKanji = "\x93\xFA";       // 日 in CP932
  struct Case {
    std::string in;
    std::string out;
  } const cases[] = {
      {"", ""},
      {ascii, ascii},
      {ascii + kanji + ascii, ascii + kanji + ascii},
      {kanji + ascii, kanji + ascii},
      {ascii + sjisKanji + ascii, ascii + kanji + ascii},
      {ascii + ascii + sjisKanji, ascii + ascii + kanji},
      {std::string(8, 'b') + "\x82\xA0", std::string(8, 'b') + "\xE3\x81\x82"},  // あ
  };
  for (const Case& c : cases) EXPECT_EQ(platform::DecodeUtf8OrCp932(c.in), c.out) << c.in.size();
}

// A file that is mostly UTF-8 keeps its UTF-8 lines when one line is not;
// a CP932 line keeps its own Ctrl-Z bytes apart from the bytes it cannot
// decode.
TEST(TextCodec, LinesThatAreNotUtf8AreCp932Alone) {
  struct Case {
    std::string in;
    std::string out;
  } const cases[] = {
      {"", ""},
      {"日本\n", "日本\n"},
      {"日本\n\x93\xFA\x96\x7B\r\n日本", "日本\n日本\r\n日本"},
      {"\x93\xFA\n日本\xFF\n", "日\n\xE8\xAD\x8C\xEF\xBD\xA5\xE8\xAD\x9B\xEF\xBD\xAC\xEF\xBF\xBD\n"},
      {"a\xFF\x1A\xFF\nb", "a\xEF\xBF\xBD\x1A\xEF\xBF\xBD\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::DecodeLinesUtf8OrCp932(c.in), c.out) << c.in;
}
