/*
 * Tests the edits made to a table script's constraint lines. UniqueLine formats one UNIQUE line,
 * quoting names where they need it. ChangeConstraintLine replaces, removes or adds such a line
 * inside the CREATE TABLE parentheses, keeping the commas right. QualifyScript puts a schema
 * before the unqualified names that follow CREATE TABLE and FROM.
 */
#include "objedit/core/fconstcore.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

const Lines kScript = {"CREATE TABLE S.T", "(", "    A    CHAR(4),", "    B    INTEGER,", "    C    INTEGER,",
                       "    UNIQUE(A, B)", ")", "ON DBSPACE1", ";", "CREATE DSO X (TYPE=SEQUENTIAL(ORDER(1)))", ";"};

TEST(ConstraintLine, ReplacesRemovesAndAdds) {
  EXPECT_EQ(UniqueLine({"A", "c"}), "    UNIQUE(A, \"c\")");
  struct Case {
    TConstraintChange change;
    std::optional<Lines> script;
  };
  Lines changed = kScript;
  changed[5] = "    UNIQUE(A, C)";
  Lines removed = kScript;
  removed.erase(removed.begin() + 5);
  // Removing the last list entry also takes the trailing comma off the line before it, so C
  // becomes the final column.
  removed[4] = "    C    INTEGER";
  Lines added = kScript;
  // An add goes after the last entry, so that line gains a comma first.
  added[5] += ",";
  added.insert(added.begin() + 6, "    UNIQUE(C)");
  const std::vector<Case> cases = {
      {{"    UNIQUE(A, B)", "    UNIQUE(A, C)"}, changed},
      {{"    UNIQUE(A, B)", std::nullopt}, removed},
      {{"", "    UNIQUE(C)"}, added},
      // A line that is not there stops the rebuild.
      {{"    UNIQUE(B)", "    UNIQUE(C)"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangeConstraintLine(kScript, c.change), c.script);
  // Without a CREATE TABLE to hold the list, an add gives nullopt.
  EXPECT_EQ(ChangeConstraintLine({"DROP TABLE X", ")"}, {"", "    UNIQUE(C)"}), std::nullopt);
  // A condition of two lines goes whole, the comma before it with it.
  EXPECT_EQ(ChangeConstraintLine({"CREATE TABLE T", "(", "    A INTEGER,", "    CHECK(A > 0 -- positive", "    )", ")"},
                                 {"    CHECK(A > 0 -- positive", std::nullopt, 2}),
            (Lines{"CREATE TABLE T", "(", "    A INTEGER", ")"}));
}

TEST(ConstraintLine, QualifiesTheScript) {
  Lines script = {"CREATE TABLE T", "(", "CREATE TABLE S.U", "FROM V"};
  QualifyScript(script, "S");
  EXPECT_EQ(script, (Lines{"CREATE TABLE S.T", "(", "CREATE TABLE S.U", "FROM S.V"}));
}

}  // namespace
