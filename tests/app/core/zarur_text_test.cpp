/*
 * Checks the text, number, file-name and variant helpers declared in the zarur headers, each test
 * feeding a table of inputs to one helper and comparing the exact result. Positions are one-based
 * byte offsets into UTF-8 text. Widths are display columns, in which a wide character takes two.
 * The FileNames fixture gives the file tests a temporary folder of their own, so UniqueFileName
 * sees only the files that each test touches.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include "app/core/zarur.h"
#include "app/core/zarurnum.h"

namespace {

// Widths come from each decoded character, not from its bytes: "表名" is six bytes but four columns,
// while "é" is two bytes and one column.
TEST(DisplayWidth, CountsWideCharactersAsTwoColumns) {
  const std::pair<const char*, int> cases[] = {
      {"", 0},         {"ABC", 3},      {"表名", 4},     {"ｶﾅ", 2},  // half-width katakana is narrow
      {"Ａ１", 4},     {"\u3000", 2},   {"é", 1},        {"\xFF", 1},  // a stray byte counts as one
      {"あa", 3},      {"😀", 2},
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(DisplayWidth(text), width) << text;
}

// CutToWidth keeps the longest head that fits. In "表名AB" with 3 columns, "表" takes two and "名"
// would make four, so only "表" stays. A wide character that cannot fit whole, as "表" in one
// column, leaves "".
TEST(CutToWidth, NeverSplitsACharacter) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"ABCDEF", 3, "ABC"}, {"表名AB", 3, "表"}, {"表名AB", 4, "表名"}, {"表名AB", 5, "表名A"},
      {"AB", 10, "AB"},     {"表", 1, ""},       {"", 5, ""},         {"ABC", 0, ""},
  };
  for (const auto& [text, columns, head] : cases) EXPECT_EQ(CutToWidth(text, columns), head) << text << columns;
}

// TrimBlanks removes only spaces, tabs, CR and LF, while Trim also removes other control bytes
// such as 0x01; neither counts U+3000 as a blank.
TEST(Trims, RemoveTheirCharacterSetsAtBothEnds) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // text, TrimBlanks, Trim
      {"  a b  ", "a b", "a b"},
      {"\t\r\nx\r\n", "x", "x"},
      {"\x01" "a\x01", "\x01" "a\x01", "a"},  // other control characters stay for TrimBlanks
      {"\u3000表\u3000", "\u3000表\u3000", "\u3000表\u3000"},  // the full-width blank is a character
      {"   ", "", ""},
  };
  for (const auto& [text, blanks, trim] : cases) {
    EXPECT_EQ(TrimBlanks(text), blanks) << text;
    EXPECT_EQ(Trim(text), trim) << text;
  }
}

// CopyRange takes a first and a last position, both included: 2 to 4 of "ABCDEF" is "BCD". A last
// before the first, or a first past the end, gives "", and a last past the end stops at the end.
TEST(CopyRangeAndPosFrom, UseOneBasedPositions) {
  EXPECT_EQ(CopyRange("ABCDEF", 2, 4), "BCD");
  EXPECT_EQ(CopyRange("ABCDEF", 4, 3), "");
  EXPECT_EQ(CopyRange("ABCDEF", 5, 99), "EF");
  EXPECT_EQ(CopyRange("ABCDEF", 7, 9), "");
  // PosFrom searches from the given one-based start and gives the match's position or 0; a start
  // of 0 or past the text finds nothing. Positions count bytes: "表" and "名" are three bytes each,
  // so searching from 5 finds the second "名" at 10.
  const std::tuple<const char*, const char*, int, int> cases[] = {
      {"B", "ABAB", 1, 2}, {"B", "ABAB", 3, 4}, {"B", "ABAB", 5, 0}, {"X", "ABAB", 1, 0},
      {"B", "ABAB", 0, 0}, {"名", "表名表名", 4, 4}, {"名", "表名表名", 5, 10},
  };
  for (const auto& [sub, text, start, pos] : cases) EXPECT_EQ(PosFrom(sub, text, start), pos) << text << start;
  // With the second "名" at byte 10, CopyRange from 10 to the length 12 gives that character alone.
  const std::string text = "表名表名";
  EXPECT_EQ(CopyRange(text, PosFrom("名", text, 5), static_cast<int>(text.size())), "名");
}

// MatchesAny compares whole strings, so "DROP TABLE" matches nothing. ContainsAny finds "DROP"
// inside it when its flag is false but not when it is true, and an empty list never matches.
TEST(MatchesAndContains, CompareCaseSensitively) {
  const std::vector<std::string> list = {"CREATE", "DROP"};
  EXPECT_TRUE(MatchesAny("DROP", list));
  EXPECT_FALSE(MatchesAny("drop", list));
  EXPECT_FALSE(MatchesAny("DROP TABLE", list));
  EXPECT_TRUE(ContainsAny("DROP TABLE", list, false));
  EXPECT_FALSE(ContainsAny("DROP TABLE", list, true));
  EXPECT_FALSE(ContainsAny("drop table", list, false));
  EXPECT_FALSE(ContainsAny("x", {}, false));
}

// The second argument counts significant digits, 0 meaning as many as the double needs to read
// back exactly. So 0.1 + 0.2 keeps all its digits at 0 but rounds to "0.3" at 15, and 123.456 at 2
// becomes "120". Very large and very small values are written out in full.
TEST(PlainDecimalText, NeverExponentForm) {
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {0.00001, 0, "0.00001"},     {0.00001, 15, "0.00001"},   {1e15, 0, "1000000000000000"},
      {1e15, 15, "1000000000000000"}, {-2.5e-7, 15, "-0.00000025"}, {0.1 + 0.2, 15, "0.3"},
      {0.1 + 0.2, 0, "0.30000000000000004"}, {123.456, 2, "120"}, {-0.0, 15, "-0"},
      {99.5, 2, "100"},            {1.5, 15, "1.5"},           {0, 15, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainDecimalText(c.value, c.digits), c.text) << c.value << " " << c.digits;
  // At 15 digits 1e300 rounds to a one and 300 zeros, though the double's exact value has other
  // digits further down.
  EXPECT_EQ(PlainDecimalText(1e300, 15), "1" + std::string(300, '0'));
  // Called without a digit count, infinity gives "inf".
  EXPECT_EQ(PlainDecimalText(std::numeric_limits<double>::infinity()), "inf");
}

TEST(StrToHex, GivesTwoUpperCaseDigitsPerByte) {
  EXPECT_EQ(StrToHex(""), "");
  EXPECT_EQ(StrToHex("A\n\xFF"), "410AFF");
  // The three UTF-8 bytes of "表" give six digits.
  EXPECT_EQ(StrToHex("表"), "E8A1A8");
}

// Upper case as Qt's text gives it: ASCII letter by letter (other bytes,
// a NUL among them, as they are), every other script's letters too, and
// bytes that are no UTF-8 as Qt reads them.
TEST(UpperCase, UpperCasesEveryScriptsLettersAsQtDoes) {
  struct TCase {
    std::string text;
    std::string upper;
  };
  const TCase cases[] = {
      {"", ""},
      {"select a_1 FROM t; -- z{}~", "SELECT A_1 FROM T; -- Z{}~"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"straße", "STRASSE"},
      {"ａｂｃ表", "ＡＢＣ表"},
      {"\xC3\xA4x", "\xC3\x84X"},
      {"a\xFF", "A\xEF\xBF\xBD"},
  };
  for (const TCase& c : cases) EXPECT_EQ(UpperCase(c.text), c.upper) << c.text;
}

// QuoteStr wraps the text in single quotes and doubles each quote inside it, so an empty string
// gives just the two quotes.
TEST(QuoteStr, DoublesSingleQuotes) {
  EXPECT_EQ(QuoteStr(""), "''");
  EXPECT_EQ(QuoteStr("O'Neil"), "'O''Neil'");
  EXPECT_EQ(QuoteStr("表"), "'表'");
}

// Each line splits at runs of the separator, leading and trailing ones dropped, and every row is
// padded with "" to the widest row. The first `headings` lines are not split: each stays whole in
// the first column. A field of only blanks reads as "", so "a, ,b" keeps an empty middle while
// "a,,b" gives two fields.
TEST(SplitToArray, CutsLinesIntoARectangularTable) {
  struct Case {
    TAryStr lines;
    char separator;
    int headings;
    TAryAryStr result;
  };
  const Case cases[] = {
      {{"ONE  TWO", "THREE"}, ' ', 0, {{"ONE", "TWO"}, {"THREE", ""}}},
      {{"rdbprt  report head", "second head line", "A B C"}, ' ', 2,
       {{"rdbprt  report head", "", ""}, {"second head line", "", ""}, {"A", "B", "C"}}},
      {{"   lead   trail   "}, ' ', 0, {{"lead", "trail"}}},
      {{"", "X"}, ' ', 0, {{""}, {"X"}}},
      {{"a,,b", "a, ,b"}, ',', 0, {{"a", "b", ""}, {"a", "", "b"}}},
      {{}, ' ', 0, {}},
      {{"  only  "}, ' ', 1, {{"only"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitToArray(c.lines, c.separator, c.headings), c.result);
  // SplitListToArray builds the same table, with no heading lines unless its third argument asks
  // for them.
  EXPECT_EQ(SplitListToArray({"A B", "C"}, ' '), (TAryAryStr{{"A", "B"}, {"C", ""}}));
  EXPECT_EQ(SplitListToArray({"H I", "A B"}, ' ', 1), (TAryAryStr{{"H I", ""}, {"A", "B"}}));
}

// Each test gets its own QTemporaryDir, removed with the fixture, so files touched in one test
// never count in another. Path joins a name under it; Touch creates an empty file there and fails
// the test if it cannot.
class FileNames : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string Path(const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); }
  void Touch(const std::string& name) {
    QFile f(QString::fromStdString(Path(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
};

// A free name comes back unchanged, and a taken one gets a two-digit counter before the extension,
// starting at 01. The dot in the folder "a.b" is not taken for an extension, so the counter
// follows NAME.
TEST_F(FileNames, UniqueFileNameInsertsACounterBeforeTheExtension) {
  EXPECT_EQ(UniqueFileName(Path("REPORT.xlsx")), Path("REPORT.xlsx"));
  Touch("REPORT.xlsx");
  EXPECT_EQ(UniqueFileName(Path("REPORT.xlsx")), Path("REPORT01.xlsx"));
  Touch("REPORT01.xlsx");
  EXPECT_EQ(UniqueFileName(Path("REPORT.xlsx")), Path("REPORT02.xlsx"));
  Touch("NOEXT");
  EXPECT_EQ(UniqueFileName(Path("NOEXT")), Path("NOEXT01"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("a.b"));
  Touch("a.b/NAME");
  EXPECT_EQ(UniqueFileName(Path("a.b/NAME")), Path("a.b/NAME01"));
}

TEST_F(FileNames, UniqueFileNameKeepsCountingPastNinetyNine) {
  Touch("T.sql");
  // "%.2d" writes at least two digits, so T01 to T100 are all taken and the counter must grow past
  // two digits to T101.
  for (int n = 1; n <= 100; ++n) Touch(Format("T%.2d.sql", {n}));
  EXPECT_EQ(UniqueFileName(Path("T.sql")), Path("T101.sql"));
}

TEST(SanitizeFileName, RemovesTheCharactersFileNamesCannotHold) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b*c?d\\e:f<g>h\"i|j", "abcdefghij"},
      {"%.%.ini", "%.%.ini"},
      {"SCHEMA.表名", "SCHEMA.表名"},
      {"///", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SanitizeFileName(in), out) << in;
}

// A 14-digit stamp becomes date and time text, and other text is cut to 255 display columns
// without splitting a character. 200 x and 300 a make 500 columns, cut to 255. 127 x and two "表"
// make 131 and stay. 254 x and one "表" would be 256, so the "表" goes.
TEST(CreateTimeText, GivesDisplayTextAndEmptyForEmpty) {
  EXPECT_EQ(CreateTimeText(""), "");
  EXPECT_EQ(CreateTimeText("20240131235959"), "2024/01/31 23:59:59");
  EXPECT_EQ(DisplayWidth(CreateTimeText(std::string(200, 'x') + std::string(100 * 3, 'a'))), 255);
  EXPECT_EQ(CreateTimeText(std::string(127, 'x') + "表表"), std::string(127, 'x') + "表表");
  EXPECT_EQ(CreateTimeText(std::string(254, 'x') + "表"), std::string(254, 'x'));
}

// Strings are trimmed before parsing and doubles round half to even. A value outside int's range,
// as 1e12 or "99999999999", gives the default like a failed parse. A null QVariant of type Int
// also gives the default, not 0.
TEST(VarToDef, ConvertOrGiveTheDefault) {
  EXPECT_EQ(VarToIntDef(QVariant(), 9), 9);
  EXPECT_EQ(VarToIntDef(QVariant(QMetaType(QMetaType::Int)), 9), 9);  // Null
  EXPECT_EQ(VarToIntDef(QVariant("abc"), 9), 9);
  EXPECT_EQ(VarToIntDef(QVariant(" 42 "), 9), 42);
  EXPECT_EQ(VarToIntDef(QVariant(42LL), 9), 42);
  EXPECT_EQ(VarToIntDef(QVariant(2.5), 9), 2);  // halves to even
  EXPECT_EQ(VarToIntDef(QVariant(3.5), 9), 4);
  EXPECT_EQ(VarToIntDef(QVariant(1e12), 9), 9);
  EXPECT_EQ(VarToIntDef(QVariant("99999999999"), 9), 9);

  EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(), 1.5), 1.5);
  EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant("2.25"), 1.5), 2.25);
  EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(7), 1.5), 7.0);
  EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant("x"), 1.5), 1.5);

  const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
  const QDateTime when(QDate(2024, 1, 31), QTime(23, 59, 58));
  EXPECT_EQ(VarToDateTimeDef(QVariant(), def), def);
  EXPECT_EQ(VarToDateTimeDef(QVariant("not a date"), def), def);
  EXPECT_EQ(VarToDateTimeDef(QVariant(when), def), when);
  // Both slash-separated and ISO text parse, and a QDate reads as midnight of that day.
  EXPECT_EQ(VarToDateTimeDef(QVariant("2024/01/31 23:59:58"), def), when);
  EXPECT_EQ(VarToDateTimeDef(QVariant("2024-01-31T23:59:58"), def), when);
  EXPECT_EQ(VarToDateTimeDef(QVariant(QDate(2024, 1, 31)), def), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
  // A number reads as a day count whose fraction is the time of day, so .5 gives 12:00.
  EXPECT_EQ(VarToDateTimeDef(QVariant(45322.5), def), QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
}

}  // namespace
