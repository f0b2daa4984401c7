#include <gtest/gtest.h>

#include "app/core/ovreg.h"
#include "app/core/zarur.h"

namespace {

// Restores the settings a test changes.
class SettingsGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    lower = AppOption.UserLowerName;
    nullLine = ScriptOption.NullLine;
  }
  void TearDown() override {
    AppOption.UserLowerName = lower;
    ScriptOption.NullLine = nullLine;
  }
  bool lower = false, nullLine = false;
};

using QuoteIdentTest = SettingsGuard;
using DeleteEmptyLinesTest = SettingsGuard;

TEST_F(QuoteIdentTest, QuotesOnlyWhatSymfowareWouldNotReadAsWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"PUBLIC", "PUBLIC"},
      {"public", "\"public\""},
      {"TABLE1", "TABLE1"},
      {"T_1", "T_1"},
      {"Table1", "\"Table1\""},
      {" TABLE1", "\" TABLE1\""},
      {"TABLE1\t", "\"TABLE1\t\""},
      {"MY-TABLE", "\"MY-TABLE\""},
      {"F(X)", "\"F(X)\""},
      {"表（１）", "\"表（１）\""},
      {"表名", "表名"},
      {"ＡＢＣ表", "ＡＢＣ表"},
      {"\"A(B)\"", "\"\"\"A(B)\"\"\""},
      {"a\"b", "\"a\"\"b\""},
      {"", ""},
      {"/home/user/temp/x.ctl", "\"/home/user/temp/x.ctl\""},
      // Reserved words are names only in quotes; a word that merely holds one stays bare.
      {"SELECT", "\"SELECT\""},
      {"ORDER", "\"ORDER\""},
      {"USER", "\"USER\""},
      {"SELECTED", "SELECTED"},
      {"ORDERS", "ORDERS"},
      {"ROW_ID", "\"ROW_ID\""},
      // Zero-width and direction characters are not letters: quoted.
      {"A\u200BB", "\"A\u200BB\""},
      {"\u202ETA", "\"\u202ETA\""},
  };
  AppOption.UserLowerName = false;
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuoteIdent(name), quoted) << name;
}

// Names a catalogue may hold that would change a statement written bare:
// each is quoted whole, its quotes doubled, so the server reads that name.
TEST_F(QuoteIdentTest, CraftedNamesAreQuotedWhole) {
  const std::pair<const char*, const char*> cases[] = {
      {"T1 CASCADE", "\"T1 CASCADE\""},
      {"T1,T2", "\"T1,T2\""},
      {"T1;DROP TABLE T2", "\"T1;DROP TABLE T2\""},
      {"\"T1\"", "\"\"\"T1\"\"\""},
      {"\"Quoted\"", "\"\"\"Quoted\"\"\""},
      {"A\"B", "\"A\"\"B\""},
      {"T1--X", "\"T1--X\""},
      {"T1.T2", "\"T1.T2\""},
      {"1T", "\"1T\""},
      {"_T", "\"_T\""},
      {"T1\nDROP", "\"T1\nDROP\""},
      {"表　名", "\"表　名\""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
  };
  AppOption.UserLowerName = false;
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuoteIdent(name), quoted) << name;
}

TEST_F(QuoteIdentTest, UserLowerNameQuotesEveryNameButPublic) {
  AppOption.UserLowerName = true;
  const std::pair<const char*, const char*> cases[] = {
      {"TABLE1", "\"TABLE1\""}, {"PUBLIC", "PUBLIC"}, {"", "\"\""},
      {"\"X\"", "\"\"\"X\"\"\""}, {"表名", "\"表名\""},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuoteIdent(name), quoted) << name;
}

// A name typed in double quotes into a name box is kept as typed; any
// other typed text is a name like a catalogue's.
TEST_F(QuoteIdentTest, TypedNamesInQuotesAreKept) {
  AppOption.UserLowerName = false;
  const std::pair<const char*, const char*> cases[] = {
      {"\"abc\"", "\"abc\""},          {"\"A\"\"B\"", "\"A\"\"B\""}, {"ABC", "ABC"},
      {"abc", "\"abc\""},              {"\"A\"B\"", "\"\"\"A\"\"B\"\"\""},  {"\"\"", "\"\"\"\"\"\""},
      {"\"T1\" CASCADE", "\"\"\"T1\"\" CASCADE\""},
  };
  for (const auto& [typed, written] : cases) EXPECT_EQ(QuoteTypedIdent(typed), written) << typed;
}

TEST_F(DeleteEmptyLinesTest, RemovesEmptyEntriesOnlyWhenNullLineIsOn) {
  const std::vector<std::string> lines = {"", "CREATE TABLE T", "", "  ", "(A INT)", ""};
  std::vector<std::string> list = lines;
  ScriptOption.NullLine = false;
  DeleteEmptyLines(list);
  EXPECT_EQ(list, lines);
  ScriptOption.NullLine = true;
  DeleteEmptyLines(list);
  EXPECT_EQ(list, (std::vector<std::string>{"CREATE TABLE T", "  ", "(A INT)"}));
}

}  // namespace
