/*
 * Tests the sequence editor's rules. SequenceCreateLines writes one CREATE SEQUENCE line for each
 * filled clause. RecreatedStart picks the START WITH value for a sequence that is made again, and
 * StartWithinRange checks the first value against the bounds.
 */
#include "objedit/core/fseqcore.h"

#include <gtest/gtest.h>

#include "app/core/ovoptions.h"

namespace {

using Lines = std::vector<std::string>;

TEST(SequenceEditorRules, CreateLinesByClause) {
  AppOption.UserLowerName = false;
  struct Case {
    const char* what;
    TSequenceDef def;
    Lines lines;
  };
  // A clause whose field is empty is left out. The CACHE line carries the cache and the keep
  // count, and an empty keep count is written as 0.
  const Case cases[] = {
      {"defaults with a cache and no keep count",
       {"S1.", "SQ", "1", "1", "999999999999999999", "1", false, false, "20", ""},
       {"CREATE SEQUENCE S1.SQ", "INCREMENT BY 1", "START WITH 1", "MAXVALUE 999999999999999999", "MINVALUE 1",
        "CACHE 20, 0"}},
      {"cache and keep count, CYCLE and ORDER",
       {"S1.", "SQ", "-1", "-50", "-1", "-1", true, true, "20", "5"},
       {"CREATE SEQUENCE S1.SQ", "INCREMENT BY -1", "START WITH -1", "MAXVALUE -1", "MINVALUE -50", "CYCLE",
        "CACHE 20, 5", "ORDER"}},
      {"a stored cache of 0 shows empty: no CACHE line",
       {"", "SQ", "", "", "", "", false, false, CacheShown(" 0 "), CacheShown("0")},
       {"CREATE SEQUENCE SQ"}},
      {"a lower-case name is quoted", {"S1.", "sq", "5", "", "", "", false, false, "", ""},
       {"CREATE SEQUENCE S1.\"sq\"", "START WITH 5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SequenceCreateLines(c.def), c.lines) << c.what;
  EXPECT_EQ(DropSequenceStatement("S1", "sq"), "DROP SEQUENCE S1.\"sq\"");
  // CacheShown trims blanks and turns a stored 0 into an empty field, as the third case uses.
  EXPECT_EQ(CacheShown(" 20 "), "20");
}

TEST(SequenceEditorRules, ARecreatedSequenceContinuesItsNumbering) {
  const TSequenceDef up{"S1.", "SQ", "1", "1", "10", "2", false, false, "", ""};
  const TSequenceDef cycling{"S1.", "SQ", "1", "1", "10", "2", true, false, "", ""};
  const TSequenceDef down{"S1.", "SQ", "1", "1", "10", "-3", true, false, "", ""};
  const TSequenceDef typed{"S1.", "SQ", "7", "1", "10", "2", false, false, "", ""};
  struct Case {
    const char* what;
    const TSequenceDef& def;
    std::optional<std::string> current;
    std::string start;
    bool exhausted = false;
  };
  // With current value 5 and increment 2, the start becomes 7. Without CYCLE, a step past the
  // maximum 10 (9 + 2 = 11) exhausts the sequence and keeps the first value. Under CYCLE it wraps
  // to the minimum going up; going down, 2 - 3 = -1 falls below 1 and wraps to the maximum 10.
  const Case cases[] = {
      {"current value plus the increment", up, "5", "7"},
      {"current value unknown: as typed", up, std::nullopt, "1"},
      {"first value changed: as typed", typed, "5", "7"},
      {"past the maximum without CYCLE: the first value kept", up, "9", "1", true},
      {"at the maximum without CYCLE: the first value kept", up, "10", "1", true},
      {"past the maximum under CYCLE: the minimum", cycling, "9", "1"},
      {"below the minimum going down under CYCLE: the maximum", down, "2", "10"},
      {"an unreadable current value: as typed", up, "x", "1"},
  };
  for (const Case& c : cases) {
    // When the def's first value differs from the second argument, as in the typed case, the def's
    // value is taken over the current value.
    const TRecreatedStart start = RecreatedStart(c.def, "1", c.current);
    EXPECT_EQ(start.Start, c.start) << c.what;
    EXPECT_EQ(start.Exhausted, c.exhausted) << c.what;
  }
}

TEST(SequenceEditorRules, TheFirstValueLiesWithinTheRange) {
  struct Case {
    const char* what;
    TSequenceDef def;
    bool within;
  };
  // An empty minimum counts as 1 when the increment goes up, and an empty maximum as -1 when it
  // goes down, so 0 falls outside both. An empty or bare-sign first value passes.
  const Case cases[] = {
      {"within", {"", "SQ", "5", "1", "10", "1", false, false, "", ""}, true},
      {"on both bounds", {"", "SQ", "10", "10", "10", "1", false, false, "", ""}, true},
      {"above the maximum", {"", "SQ", "11", "1", "10", "1", false, false, "", ""}, false},
      {"below the minimum", {"", "SQ", "0", "1", "10", "1", false, false, "", ""}, false},
      {"no minimum going up: 1", {"", "SQ", "0", "", "10", "1", false, false, "", ""}, false},
      {"no maximum going down: -1", {"", "SQ", "0", "-9", "", "-1", false, false, "", ""}, false},
      {"no first value", {"", "SQ", "", "5", "10", "1", false, false, "", ""}, true},
      {"a minus sign alone is the server's to refuse", {"", "SQ", "-", "1", "10", "1", false, false, "", ""}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(StartWithinRange(c.def), c.within) << c.what;
}

}  // namespace
