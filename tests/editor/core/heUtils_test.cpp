/*
 * Tests the cell-based character routines and the line splitter. In a TCellString from T, a narrow
 * character takes one cell and a wide one takes two, a lead and a trail. The routines are checked
 * at those cells and on either side of them. StrToStrings is checked to replace a list with the
 * lines of a text for each kind of line break.
 */
#include "editor/core/heUtils.h"

#include <gtest/gtest.h>

#include "cell_text.h"

namespace {

using testing_editor::T;

}  // namespace

TEST(WideCharacterRoutines, LeadAndTrailCells) {
  const TCellString s = T("aあ");
  struct Case {
    int i;
    bool lead, trail;
    char32_t at;
  };
  // Here index 1 is the cell of a and indices 2 and 3 are the cells of あ; indices 0 and 4 fall
  // outside and give 0. CharAt on either cell of the wide character gives the whole character.
  const Case cases[] = {{0, false, false, 0},     {1, false, false, 'a'}, {2, true, false, 0x3042},
                        {3, false, true, 0x3042}, {4, false, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsDBCS1(s, c.i), c.lead) << c.i;
    EXPECT_EQ(IsDBCS2(s, c.i), c.trail) << c.i;
    EXPECT_EQ(CharAt(s, c.i), c.at) << c.i;
  }
}

TEST(WideCharacterRoutines, CountCharCountsNarrowCellsInTheHead) {
  // The third argument limits the count to that many leading cells: the first 3 cells of "a,b,c"
  // hold one comma, and 99 runs past the end and counts both.
  EXPECT_EQ(CountChar(T("a,b,c"), ',', 3), 1);
  EXPECT_EQ(CountChar(T("a,b,c"), ',', 99), 2);
  EXPECT_EQ(CountChar(T("，,"), 0xFF0C, 3), 0) << "a wide character is no narrow cell";
}

TEST(WideCharacterRoutines, IncludeCharacterAtCharacterBoundaries) {
  struct Case {
    const char* ch;
    const char* set;
    bool found;
  };
  const Case cases[] = {
      {"、", "、。，．,.", true}, {",", "、。，．,.", true}, {"", "abc", false},
      {"あ", "a", false},         {"b", "abc", true},        {"x", "abc", false},
  };
  // An empty character is in no set, and a wide character does not match a narrow one.
  for (const Case& c : cases) EXPECT_EQ(IncludeCharacter(T(c.ch), T(c.set)), c.found) << c.ch << " in " << c.set;
}

TEST(WideCharacterRoutines, LeadingSpaceWidth) {
  // The blanks before x are counted in cells, which gives 4 here.
  EXPECT_EQ(LeadingSpaceWidth(T("  \xE3\x80\x80x")), 4);
  EXPECT_EQ(LeadingSpaceWidth(T("\tx")), 0) << "a TAB stops the count";
  EXPECT_EQ(LeadingSpaceWidth(T("   ")), 3);
  // An empty text gives -1, unlike an all-blank text, which gives its width.
  EXPECT_EQ(LeadingSpaceWidth(T("")), -1);
}

TEST(SplitIntoLines, EveryLineBreakKind) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // CR, LF and CRLF each end a line. A final break adds no empty line, but a lone break gives one
  // empty line, and a doubled break gives an empty second line.
  const Case cases[] = {
      {"a\rb\nc\r\n", {"a", "b", "c"}},
      {"", {}},
      {"\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\rb\r", {"a", "b"}},
      {"あ\r\nい", {"あ", "い"}},
      {"e\n\xCC\x81", {"e", "\xCC\x81"}},
  };
  for (const Case& c : cases) {
    TheStringList lines;
    // StrToStrings must replace this stale line rather than keep it.
    lines.Add(T("old"));
    StrToStrings(T(c.text), lines);
    std::vector<std::string> got;
    for (int i = 0; i < lines.GetCount(); ++i) got.push_back(lines.Get(i).Utf8());
    EXPECT_EQ(got, c.lines) << c.text;
  }
}
