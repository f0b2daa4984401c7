/*
 * Tests the lookups that turn object-kind codes into names and back, and the fixed word lists and
 * column and interval texts built from them. The code-to-name table is checked entry by entry, and
 * then every code from 0 to 255 is checked for a round trip. The reserved-word list is appended to
 * its argument, while the data-type list replaces its argument's contents. The size and interval
 * cases are tables of inputs with the exact text expected.
 */
#include "app/core/ovkinds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ObjectKinds, ConvertBetweenCodesAndNames) {
  const std::pair<int, const char*> names[] = {
      {2, "USER"},         {3, "USER"},         {45, "TABLE"},      {46, "INDEX"},
      {47, "VIEW"},        {51, "PROCEDURE"},   {52, "FUNCTION"},   {57, "TRIGGER"},
      {58, "SEQUENCE"},    {66, "CONSTRAINT"},  {68, "ROLE"},       {69, "TABLESPACE"},
      {62, "MATERIALIZED VIEW LOG"}, {72, "DIRECTORY"}, {73, "TABLE PARTITION"}, {74, "INDEX PARTITION"},
      {71, ""},            {255, ""},           {0, ""},            {4, ""},
  };
  // A code with no kind, such as 0, 4, 71 or 255, gives an empty name rather than a placeholder;
  // codes 2 and 3 share the name USER.
  for (const auto& [code, name] : names) EXPECT_EQ(ObjectKindName(code), name) << code;

  // Names match without regard to case but are not trimmed, so "TABLE " with a trailing space
  // gives 255, as do empty and unknown names.
  const std::pair<const char*, int> codes[] = {
      {"TABLE", 45}, {"table", 45}, {"Table Partition", 73}, {"USER", 2}, {"TABLE ", 255},
      {"", 255},     {"TABLES", 255}, {"package body", 54},
  };
  for (const auto& [name, code] : codes) EXPECT_EQ(ObjectKindFromName(name), code) << name;
  // Every code that has a name must read back as itself from that name; okUser2 is left out
  // because a name shared by two codes can read back as only one of them, and USER reads back as
  // 2.
  for (int code = 0; code < 256; ++code) {
    const std::string name = ObjectKindName(code);
    if (!name.empty() && code != okUser2) {
      EXPECT_EQ(ObjectKindFromName(name), code) << name;
    }
  }
}

TEST(ReservedWords, AreAppendedInTheirOrder) {
  std::vector<std::string> list = {"MINE"};
  // Appends rather than replaces: "MINE" stays first and 275 words follow, giving 276.
  GetReservedWords(list);
  ASSERT_EQ(list.size(), 276u);
  EXPECT_EQ(list[0], "MINE");
  EXPECT_EQ(list[1], "ABSOLUTE");
  EXPECT_EQ(list.back(), "ZONE");
  // In byte order ROWNUM would sort before ROW_ID, so this pins the list's own fixed order.
  auto rowId = std::find(list.begin(), list.end(), "ROW_ID");
  ASSERT_NE(rowId, list.end());
  EXPECT_EQ(*(rowId + 1), "ROWNUM");
  EXPECT_NE(std::find(list.begin(), list.end(), "END-EXEC"), list.end());
  // A second call appends the same 275 words again, 276 + 275 = 551, keeping duplicates such as
  // SELECT.
  GetReservedWords(list);
  EXPECT_EQ(list.size(), 551u);
  EXPECT_EQ(std::count(list.begin(), list.end(), "SELECT"), 2);
}

TEST(DataTypeList, ReplacesTheListWithTheTwentyTypes) {
  std::vector<std::string> list = {"OLD"};
  // Unlike GetReservedWords, the old contents ("OLD") are dropped and exactly twenty types remain.
  GetDataTypeList(list);
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front(), "CHAR");
  EXPECT_EQ(list[10], "DOUBLE PRECISION");
  EXPECT_EQ(list.back(), "INTERVAL SECOND");
}

TEST(ColumnSizeText, FollowsTheTypeName) {
  const QVariant null;
  struct Case {
    const char* type;
    QVariant length, precision, scale;
    const char* text;
  };
  // Character types take the length, numeric types take precision with ",scale" when a scale is
  // given, and a scale without a precision gives nothing; type names match case-sensitively
  // ("decimal" gives ""), INTERVAL MINUTE drops the scale, and INTEGER and TIMESTAMP ignore every
  // size.
  const Case cases[] = {
      {"CHAR", 10, null, null, "10"},
      {"NCHAR VARYING", 200, 5, 1, "200"},
      {"CHAR VARYING", null, null, null, ""},
      {"DECIMAL", null, 10, null, "10"},
      {"DECIMAL", null, 10, 2, "10,2"},
      {"NUMERIC", 8, 10.0, 0, "10,0"},
      {"NUMERIC", 8, null, 2, ""},
      {"decimal", null, 10, 2, ""},
      {"FLOAT", null, 53, null, "53"},
      {"INTERVAL DAY", null, null, null, ""},
      {"INTERVAL SECOND", null, 6, 2, "6,2"},
      {"INTERVAL SECOND", null, 3, null, "3"},
      {"INTERVAL SECOND", null, null, 2, ""},
      {"INTERVAL MINUTE", null, 4, 2, "4"},
      {"INTEGER", 4, 10, 0, ""},
      {"TIMESTAMP", 10, 0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColumnSizeText(c.type, c.length, c.precision, c.scale), c.text) << c.type;
}

TEST(IntervalQualifierText, CarriesTheFractionOnlyOnATrailingSecond) {
  struct Case {
    int number;
    const char* precision;
    const char* fraction;
    const char* text;
  };
  // Numbers 1 to 13 are valid; a single field such as YEAR or SECOND takes no precision, a range
  // takes the leading precision, and "(fraction)" is added only after a trailing SECOND with a
  // non-empty fraction, where "0" counts as given.
  const Case cases[] = {
      {1, "2", "", "YEAR"},
      {6, "3", "2", "SECOND"},
      {7, "3", "", "YEAR(3) TO MONTH"},
      {9, "3", "2", "DAY(3) TO MINUTE"},
      {10, "2", "", "DAY(2) TO SECOND"},
      {10, "3", "2", "DAY(3) TO SECOND(2)"},
      {12, "2", "0", "HOUR(2) TO SECOND(0)"},
      {13, "4", "9", "MINUTE(4) TO SECOND(9)"},
      {0, "2", "2", ""},
      {14, "2", "2", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IntervalQualifierText(c.number, c.precision, c.fraction), c.text) << c.number;
}

}  // namespace
