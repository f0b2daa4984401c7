/*
 * Checks the trigger text helpers. TriggerCreateLines builds a CREATE TRIGGER statement line by
 * line from a TTriggerDef, choosing the REFERENCING and FOR EACH ROW lines by event and names. The
 * smaller helpers split and join column lists, tell which events use OLD or NEW, and build a DROP.
 * Both tests set AppOption.UserLowerName to false first, as the expected text quotes lower-case
 * names.
 */
#include "objedit/core/ftriggercore.h"

#include <gtest/gtest.h>

#include "app/core/ovoptions.h"
#include "ddl_separator.h"

namespace {

using Lines = std::vector<std::string>;
using testing_objedit::kSep;

TTriggerDef Insert() {
  const std::string schema = "S.";
  TTriggerDef def{schema, "TR", TTriggerTiming::Before, TTriggerEvent::Insert, "", schema, "T", "", "", false, "",
                  {"BEGIN", "  NULL;", "END"}};
  return def;
}

TEST(TriggerRules, CreateText) {
  AppOption.UserLowerName = false;
  struct Case {
    const char* What;
    TTriggerDef Def;
    Lines Expected;
  };
  std::vector<Case> cases;
  // The event line keeps a trailing space where an OF list would go, and the separator follows the
  // body.
  cases.push_back({"plain insert", Insert(), {"CREATE TRIGGER S.TR", "BEFORE INSERT ", "ON S.T", "BEGIN", "  NULL;", "END", kSep}});
  TTriggerDef d = Insert();
  d.NewName = "NEW";
  d.Row = true;
  // A new name of "NEW" gives no REFERENCING line, so only Row adds a line here: FOR EACH ROW.
  cases.push_back({"NEW is not referenced", d,
                   {"CREATE TRIGGER S.TR", "BEFORE INSERT ", "ON S.T", "FOR EACH ROW ", "BEGIN", "  NULL;", "END", kSep}});
  d.NewName = "N";
  d.OldName = "O";  // insert ignores the old name
  d.When = "N.C > 0";
  // The WHEN condition goes in parentheses on the FOR EACH ROW line.
  cases.push_back({"NEW AS N", d,
                   {"CREATE TRIGGER S.TR", "BEFORE INSERT ", "ON S.T", "REFERENCING NEW AS N",
                    "FOR EACH ROW WHEN (N.C > 0)", "BEGIN", "  NULL;", "END", kSep}});
  d = Insert();
  d.Event = TTriggerEvent::Delete;
  d.Timing = TTriggerTiming::After;
  d.OldName = "O";
  d.NewName = "N";
  // Row is false again here, so no FOR EACH ROW line follows.
  cases.push_back({"delete ignores the new name", d,
                   {"CREATE TRIGGER S.TR", "AFTER DELETE ", "ON S.T", "REFERENCING OLD AS O", "BEGIN", "  NULL;", "END", kSep}});
  d = Insert();
  d.Event = TTriggerEvent::Update;
  d.UpdateColumns = "C1,C2";
  d.OldName = "old";
  d.NewName = "NN";
  d.Body = {"UPDATE X SET A = 1", " / "};
  // Only NEW AS NN is referenced, and no separator is added after a body whose last line is " / ".
  cases.push_back({"update of, body ending in the separator", d,
                   {"CREATE TRIGGER S.TR", "BEFORE UPDATE OF C1,C2", "ON S.T", "REFERENCING NEW AS NN",
                    "UPDATE X SET A = 1", " / "}});
  d = Insert();
  d.SchemaPrefix = "";
  d.TablePrefix = "";
  d.Name = "tr";
  d.Body = {};
  // The lower-case name is quoted, and an empty body still ends with the separator.
  cases.push_back({"no prefixes, empty body", d, {"CREATE TRIGGER \"tr\"", "BEFORE INSERT ", "ON T", kSep}});
  for (const Case& c : cases) EXPECT_EQ(TriggerCreateLines(c.Def, kSep), c.Expected) << c.What;
}

TEST(TriggerRules, ColumnsAndEvents) {
  AppOption.UserLowerName = false;
  // Entries are trimmed, empty ones are dropped and case is kept.
  EXPECT_EQ(SplitColumnList(" C1, C2 ,,c3"), (Lines{"C1", "C2", "c3"}));
  // Chosen columns win over the text and are joined with ", "; with none chosen, the text is used
  // as it is.
  EXPECT_EQ(JoinChosenColumns({"C1", "c2"}, "X"), "C1, \"c2\"");
  EXPECT_EQ(JoinChosenColumns({}, "C1,C2"), "C1,C2");
  // Loaded columns are joined with no space.
  EXPECT_EQ(LoadedColumnList({"C1", "c2"}), "C1,\"c2\"");
  EXPECT_TRUE(TriggerUsesOld(TTriggerEvent::Delete));
  EXPECT_FALSE(TriggerUsesOld(TTriggerEvent::Insert));
  EXPECT_TRUE(TriggerUsesNew(TTriggerEvent::Update));
  EXPECT_FALSE(TriggerUsesNew(TTriggerEvent::Delete));
  EXPECT_EQ(DropTriggerStatement("S", "t"), "DROP TRIGGER S.\"t\"");
}

}  // namespace
