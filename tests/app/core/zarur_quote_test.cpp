#include <gtest/gtest.h>

#include <QString>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovkinds.h"
#include "app/core/odsql.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "tests/standin/odbc_fixture.h"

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

// The server folds a bare name character by character to its upper case: a
// name is bare only when no character of it folds to another. Titlecase
// letters and the small roman numerals are neither lower nor upper case,
// yet fold.
TEST_F(QuoteIdentTest, ANameWithACharacterTheServerFoldsIsQuoted) {
  struct Range {
    const char* what;
    char32_t first, last;
  };
  const Range folded[] = {
      {"Latin titlecase DZ", 0x01C5, 0x01C5}, {"Latin titlecase LJ", 0x01C8, 0x01C8},
      {"Latin titlecase NJ", 0x01CB, 0x01CB}, {"Latin titlecase DZ", 0x01F2, 0x01F2},
      {"Greek titlecase alpha", 0x1F88, 0x1F8F}, {"Greek titlecase eta", 0x1F98, 0x1F9F},
      {"Greek titlecase omega", 0x1FA8, 0x1FAF}, {"Greek titlecase alpha", 0x1FBC, 0x1FBC},
      {"Greek titlecase eta", 0x1FCC, 0x1FCC},  {"Greek titlecase omega", 0x1FFC, 0x1FFC},
      {"small roman numerals", 0x2170, 0x217F},
  };
  AppOption.UserLowerName = false;
  int count = 0;
  for (const Range& r : folded) {
    for (char32_t c = r.first; c <= r.last; ++c, ++count) {
      const std::string name = "T" + QString::fromUcs4(&c, 1).toStdString();
      EXPECT_EQ(QuoteIdent(name), "\"" + name + "\"") << r.what << " U+" << std::hex << static_cast<int>(c);
    }
  }
  EXPECT_EQ(count, 47);
  const std::pair<const char*, const char*> cases[] = {
      {"売上ⅱ", "\"売上ⅱ\""}, {"売上Ⅱ", "売上Ⅱ"}, {"Ǆ表", "Ǆ表"},     {"ǅ表", "\"ǅ表\""},
      {"ΑΒΓ", "ΑΒΓ"},           {"ᾼ", "\"ᾼ\""},   {"SALES", "SALES"}, {"TABLE", "\"TABLE\""},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuoteIdent(name), quoted) << name;
}

// Names as orv writes them reach the object they name on the stand-in: a
// table created, read and dropped by its name, while the table named by its
// capitals stays.
class QuotedNameStandinTest : public SettingsGuard {
 protected:
  void SetUp() override {
    SettingsGuard::SetUp();
    AppOption.UserLowerName = false;
    odbc_.CreateStandin("ADMIN", "secret");
    connection_.UserName = "ADMIN";
    connection_.Password = "secret";
    connection_.DataSource = "ORVTEST";
    connection_.Connect();
    Exec("CREATE SCHEMA S1");
  }
  void Exec(const std::string& sql) {
    TovSQLQuery q(&connection_);
    q.SetSQL(sql);
    q.ExecSQL();
  }
  std::string Count(const std::string& table) {
    TovSQLQuery q(&connection_);
    q.SetSQL("SELECT COUNT(*) FROM S1." + QuoteIdent(table));
    q.Open();
    return q.AsString(size_t{0});
  }
  testing_odbc::OdbcFixture odbc_;
  TovSQLConnection connection_;
};

TEST_F(QuotedNameStandinTest, CreateSelectAndDropReachTheSameTable) {
  const std::pair<const char*, const char*> tables[] = {
      {"売上ⅱ", "売上Ⅱ"}, {"ǅ1", "Ǆ1"}, {"Xᾈ", "XἈΙ"}, {"Tⅸ", "TⅨ"}, {"SALES", nullptr}, {"ORDER", nullptr},
  };
  for (const auto& [name, capitals] : tables) {
    Exec("CREATE TABLE S1." + QuoteIdent(name) + " (A INTEGER)");
    Exec("INSERT INTO S1." + QuoteIdent(name) + " VALUES (1)");
    if (capitals) Exec("CREATE TABLE S1." + QuoteIdent(capitals) + " (A INTEGER)");
    EXPECT_EQ(Count(name), "1") << name;
    Exec(*DropStatement({okTable, "S1", name}, false));
    EXPECT_THROW(Count(name), EDatabaseError) << name;
    if (capitals) {
      EXPECT_EQ(Count(capitals), "0") << capitals;
    }
  }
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
  // An empty line inside a literal or a quoted name is part of its value;
  // one after a comment's quote is not.
  list = {"SET B = 'x", "", "y';", "", "-- it's", "", "CREATE TABLE \"A", "", "B\" (C INT)", ""};
  DeleteEmptyLines(list);
  EXPECT_EQ(list, (std::vector<std::string>{"SET B = 'x", "", "y';", "-- it's", "CREATE TABLE \"A", "", "B\" (C INT)"}));
}

}  // namespace
