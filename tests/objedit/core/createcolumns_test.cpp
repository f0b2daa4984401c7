/*
 * Checks CreateTableColumns against table scripts given as lines. It returns the column names of
 * the first CREATE TABLE's list, spelled as the server reads them, or nullopt when the text does
 * not open with such a statement or its list cannot be read whole.
 */
#include "objedit/core/createcolumns.h"

#include <gtest/gtest.h>

namespace {

using ColumnLines = std::vector<std::string>;

TEST(CreateTableColumns, NamesAsTheServerReadsThemOrNoneForWhatIsNoCreateTable) {
  struct Case {
    const char* what;
    ColumnLines source;
    std::optional<ColumnLines> columns;
  };
  // Each case pairs source lines with the expected result. PRIMARY KEY, UNIQUE, CONSTRAINT and
  // FOREIGN KEY entries yield no name, and unquoted names fold to upper case, full-width letters
  // included. A quoted name keeps its case, and a doubled quote inside it becomes one.
  const std::vector<Case> cases{
      {"as the editor writes it",
       {"CREATE TABLE S1.T", "(", "    C1 CHAR(4) NOT NULL,", "    C2 DECIMAL(16,2) DEFAULT 0,",
        "    PRIMARY KEY(C1),", "    UNIQUE(C2)", ")", "ON DBSPACE1", ";", "CREATE DSO D1", "FROM S1.T", ";"},
       ColumnLines{"C1", "C2"}},
      {"folded, quoted exact, doubled quote single",
       {"create global temporary table t (c1 int, \"c2\" int, \"A\"\"B\" int, ｃ3 int) on commit delete rows"},
       ColumnLines{"C1", "c2", "A\"B", "Ｃ3"}},
      {"comments skipped, marks inside them and literals not read",
       {"-- CREATE TABLE X (Z INT)", "CREATE /* ( */ TABLE S1.\"T\" (", "  -- C2 INTEGER,",
        "  C1 CHAR(4) DEFAULT ',(' /* , C9 INT */,", "  CONSTRAINT K1 CHECK (C1 <> ')'),",
        "  FOREIGN KEY(C1) REFERENCES S1.U(C1),", "  C3 INTEGER -- , C8 INT", ")"},
       ColumnLines{"C1", "C3"}},
      {"another statement first", {"DROP TABLE S1.T", ";", "CREATE TABLE S1.T (C1 INT)"}, std::nullopt},
      {"the list left open", {"CREATE TABLE S1.T (C1 CHAR(4)"}, std::nullopt},
      {"an open quote", {"CREATE TABLE S1.T (C1 CHAR(4) DEFAULT 'x, C2 INT)"}, std::nullopt},
      {"an open comment", {"CREATE TABLE S1.T (C1 INT /* , C2 INT)"}, std::nullopt},
      {"no column", {"CREATE TABLE S1.T (PRIMARY KEY(C1))"}, std::nullopt},
      {"a literal for a name", {"CREATE TABLE S1.T ('C1' INT)"}, std::nullopt},
      {"no list", {"CREATE TABLE S1.T AS SELECT * FROM S1.U"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CreateTableColumns(c.source), c.columns) << c.what;
}

}  // namespace
