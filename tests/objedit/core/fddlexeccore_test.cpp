/*
 * Tests the DDL batch splitter and its text helpers. TakeDDLBatch removes the next batch from the
 * front of a list, the batch being the lines up to a separator line. StatementEntries and
 * OneStatement join a statement's lines into single CRLF-joined entries. The other functions build
 * captions, file names and log lines.
 */
#include "objedit/core/fddlexeccore.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Every batch a list falls into, and what stays in the list after each.
std::vector<Lines> AllBatches(Lines list) {
  // Drains the list batch by batch until TakeDDLBatch returns nullopt, then checks that nothing is
  // left. Every case therefore also shows that the splitter uses up its whole input.
  std::vector<Lines> batches;
  while (std::optional<Lines> batch = TakeDDLBatch(list, ";")) batches.push_back(*batch);
  EXPECT_TRUE(list.empty());
  return batches;
}

TEST(DDLBatches, SplitAtSeparatorLinesOutsideLiteralsNamesAndComments) {
  struct Case {
    const char* name;
    Lines list;
    std::vector<Lines> batches;
  };
  // A line counts as a separator only after its blanks are trimmed, and only outside an open quote
  // or block comment. A quote left open inside an entry with line breaks carries over to later
  // lines, and batches of blank lines alone yield nothing.
  const Case cases[] = {
      {"one statement per batch", {"A", ";", "B", "C", ";"}, {{"A"}, {"B", "C"}}},
      {"no separator: one batch", {"A", "B"}, {{"A", "B"}}},
      // As the SQL window cuts the text a user typed.
      {"blanks around the separator", {"A", " ;", "B", ";\t"}, {{"A"}, {"B"}}},
      {"a literal, a quoted name and a comment hold separator lines",
       {"COMMENT ON TABLE T IS 'a", ";", "b'", ";", "GRANT X TO ROLE \"R", ";", "\"", ";", "/* c", ";", "*/ V",
        ";"},
       {{"COMMENT ON TABLE T IS 'a", ";", "b'"}, {"GRANT X TO ROLE \"R", ";", "\""}, {"/* c", ";", "*/ V"}}},
      {"quotes in a line comment or a remark line open nothing",
       {"A -- it's", ";", "REM don't", "B", ";", "C"}, {{"A -- it's"}, {"REM don't", "B"}, {"C"}}},
      {"an entry holding line breaks is one unit",
       {"COMMENT ON TABLE T IS 'a\r\n;\nb'", ";", "V\r\n;", "W", ";", "X"},
       {{"COMMENT ON TABLE T IS 'a\r\n;\nb'"}, {"V\r\n;", "W"}, {"X"}}},
      {"a quote an entry leaves open holds the next lines", {"A 'x\ny", ";", "z'", ";", "B"},
       {{"A 'x\ny", ";", "z'"}, {"B"}}},
      {"adjacent and leading separators", {";", "A", ";", ";", "B"}, {{"A"}, {"B"}}},
      {"lines after the last separator", {"A", ";", "B"}, {{"A"}, {"B"}}},
      {"blank batches are passed over", {"A", ";", "", "  \t", ";", "B", ";", ""}, {{"A"}, {"B"}}},
      {"blank lines inside a batch stay", {"", "A", "", ";"}, {{"", "A", ""}}},
      {"an empty list", {}, {}},
      {"case counts", {"A", ";", "b"}, {{"A"}, {"b"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(AllBatches(c.list), c.batches) << c.name;
}

// A writer's statements are kept whole, one entry each; an object made by
// one statement keeps every line of its text, separator lines included.
TEST(DDLBatches, StatementsAreKeptAsWholeEntries) {
  const Lines trigger{"CREATE TRIGGER S1.TR", "/*", ";", "DELETE FROM S1.VICTIM", ";", "*/", "X;", ";"};
  const std::string whole = "CREATE TRIGGER S1.TR\r\n/*\r\n;\r\nDELETE FROM S1.VICTIM\r\n;\r\n*/\r\nX;";
  // The separator lines inside the trigger's block comment and the X; line are joined with CRLF
  // into one entry, followed by a single separator entry.
  EXPECT_EQ(StatementEntries(trigger, ";"), (Lines{whole, ";"}));
  EXPECT_EQ(StatementEntries({"CREATE DSO IX", "FROM S1.T", ";", "", ";", "CREATE DSI IXA", ";"}, ";"),
            (Lines{"CREATE DSO IX\r\nFROM S1.T", ";", "CREATE DSI IXA", ";"}));
  // Cut again, each entry is one batch.
  EXPECT_EQ(AllBatches(StatementEntries(trigger, ";")), std::vector<Lines>{{whole}});
  // One statement: a separator line outside any comment stays its text.
  EXPECT_EQ(OneStatement({"CREATE TRIGGER S1.TR", ";", "DELETE FROM S1.VICTIM", ";", " "}, ";"),
            (Lines{"CREATE TRIGGER S1.TR\r\n;\r\nDELETE FROM S1.VICTIM", ";"}));
  EXPECT_EQ(OneStatement({whole, ";"}, ";"), (Lines{whole, ";"}));
  // A statement of blank lines only gives an empty list, not a lone separator.
  EXPECT_EQ(OneStatement({" ", ";"}, ";"), Lines{});
}

TEST(DDLBatches, TakingOneLeavesTheRestOfTheList) {
  Lines list{"A", ";", "", ";", "B", ";", "C"};
  // A blank batch in front of the next real one is skipped by the same take, so the second call
  // returns B and leaves only C.
  EXPECT_EQ(TakeDDLBatch(list, ";"), Lines{"A"});
  EXPECT_EQ(list, (Lines{"", ";", "B", ";", "C"}));
  EXPECT_EQ(TakeDDLBatch(list, ";"), Lines{"B"});
  EXPECT_EQ(list, Lines{"C"});
  // Another separator setting is compared as exactly.
  Lines slash{"A", "/", "B", ";"};
  // Only a line equal to the given separator splits, so the semicolon stays in the rest of the
  // list.
  EXPECT_EQ(TakeDDLBatch(slash, "/"), Lines{"A"});
  EXPECT_EQ(slash, (Lines{"B", ";"}));
}

TEST(DDLTexts, CaptionsFileNamesAndLogLines) {
  EXPECT_EQ(DDLPreviewCaption("S1", "T1"), "S1.T1 のコンパイル");
  EXPECT_EQ(DDLPreviewCaption("", "R1"), "R1 のコンパイル");
  EXPECT_EQ(DDLPreviewFileName("S1", "T1"), "S1.T1.sql");
  EXPECT_EQ(DDLPreviewFileName("", "R1"), "R1.sql");
  EXPECT_EQ(DDLErrorCountLine(0), "エラー: 0 件");
  EXPECT_EQ(DDLErrorCountLine(12), "エラー: 12 件");
  // CrLfText ends every line, the last one included, with CRLF. MessageLines splits on CRLF or LF
  // and drops the empty piece after a final break.
  EXPECT_EQ(CrLfText({"A", "", "B"}), "A\r\n\r\nB\r\n");
  EXPECT_EQ(MessageLines("first\r\nsecond\n"), (Lines{"first", "second"}));
  EXPECT_EQ(MessageLines("one"), Lines{"one"});
}

}  // namespace
