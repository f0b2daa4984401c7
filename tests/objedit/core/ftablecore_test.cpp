/*
 * Checks the table editor's rules through their results: type texts built from catalogue codes,
 * catalogue rows turned into grid rows and back, CREATE, ALTER and DROP text, default quoting,
 * which edits need a rebuild, and the renaming of a copy. GoldenTable and Context give one known
 * table and one script setting, and Create runs BuildTableCreateDDL on them into fresh lines. Most
 * tests start from the golden table and change one field, so each expected text differs from the
 * golden one only where that field shows. The fixture resets the shared application option before
 * each test.
 */
#include "objedit/core/ftablecore.h"

#include <gtest/gtest.h>

#include "app/core/ovoptions.h"
#include "objedit/core/ftablecompare.h"
#include "objedit/core/ftablecompile.h"
#include "ddl_separator.h"

namespace {

using Lines = std::vector<std::string>;
using testing_objedit::kSep;

// Padding helper for the name field: a column line is four blanks, the name padded to 30 display
// columns, then one blank, so "C1" is followed by 28 + 1 = 29 blanks.
std::string Blanks(size_t n) { return std::string(n, ' '); }

// ReadPosition defaults to 0, which marks a column typed into the grid rather than read from the
// catalogue.
TTableColumn Column(const std::string& name, const std::string& type, const std::string& size = "",
                    int readPosition = 0) {
  TTableColumn c;
  c.Name = name;
  c.Type = type;
  c.Size = size;
  c.ReadPosition = readPosition;
  return c;
}

// S1.T1: C1 CHAR(10) in the key, C2 INTEGER with default 0, on DBS1.
TTableDefinition GoldenTable() {
  TTableDefinition t;
  t.Schema = "S1";
  t.Name = "T1";
  TTableColumn c1 = Column("C1", "CHAR", "10", 1);
  c1.Key = true;
  c1.NotNull = true;
  TTableColumn c2 = Column("C2", "INTEGER", "", 2);
  c2.Default = "0";
  // The trailing empty row stands for the grid's entry line; the golden text shows it adds nothing
  // to the script.
  t.Columns = {c1, c2, TTableColumn{}};  // and the empty entry row
  t.Space = "DBS1";
  return t;
}

// The "S1." prefix is what puts the schema on the table name in most statements. Catalogue level
// 11 lets the ON line be written, while level 10 with a reduced connection drops it.
TTableDdlContext Context() {
  TTableDdlContext c;
  c.SchemaPrefix = "S1.";
  c.Separator = kSep;
  c.CatalogLevel = 11;
  return c;
}

// The context is taken by value, so a test can change its own copy and pass it here.
Lines Create(const TTableDefinition& t, const TTableDdlContext& c = Context()) {
  Lines lines;
  BuildTableCreateDDL(t, c, lines);
  return lines;
}

class TableRules : public ::testing::Test {
 protected:
  // AppOption is global and lives across tests, so each test sets it again rather than inheriting
  // what an earlier one left.
  void SetUp() override { AppOption.UserLowerName = false; }
};

TEST_F(TableRules, TypeTextsOfTheCatalogueCodes) {
  struct Case {
    std::string Code, Interval, Precision, Fraction, Text;
  };
  // Interval rows show which fields the code, precision and fraction give. For example, "10" with
  // precision 3 and fraction 2 gives DAY(3) TO SECOND(2), and " 0 " is trimmed to SECOND(0). A
  // range that ends before SECOND ("9") or a single field ("6") writes no fraction, and "14" gives
  // bare INTERVAL. An unknown code gives an empty text.
  for (const Case& c : std::vector<Case>{{"CH", "", "", "", "CHAR"},
                                         {"CV", "", "", "", "CHAR VARYING"},
                                         {"IN", "", "", "", "INTEGER"},
                                         {"BL", "", "", "", "BLOB"},
                                         {"DP", "", "", "", "DOUBLE PRECISION"},
                                         {"IT", "10", "2", "", "INTERVAL DAY(2) TO SECOND"},
                                         {"IT", "10", "3", "2", "INTERVAL DAY(3) TO SECOND(2)"},
                                         {"IT", "12", "2", " 0 ", "INTERVAL HOUR(2) TO SECOND(0)"},
                                         {"IT", "8", "3", "", "INTERVAL DAY(3) TO HOUR"},
                                         {"IT", "9", "3", "2", "INTERVAL DAY(3) TO MINUTE"},
                                         {"IT", "1", "2", "", "INTERVAL YEAR"},
                                         {"IT", "6", "2", "", "INTERVAL SECOND"},
                                         {"IT", "6", "3", "2", "INTERVAL SECOND"},
                                         {"IT", "13", "4", "", "INTERVAL MINUTE(4) TO SECOND"},
                                         {"IT", "13", "4", "9", "INTERVAL MINUTE(4) TO SECOND(9)"},
                                         {"IT", "14", "2", "2", "INTERVAL"},
                                         {"ZZ", "", "", "", ""}})
    EXPECT_EQ(TableTypeText(c.Code, c.Interval, c.Precision, c.Fraction), c.Text) << c.Code << c.Interval;
}

// The fraction digits the catalogue holds land in the type or, for a
// single field, in the size, so the column is made again as it was.
TEST_F(TableRules, IntervalFractionsReachTheColumnText) {
  struct Case {
    const char* Interval;
    QVariant Precision, Scale;
    const char* Type;
    const char* Size;
  };
  // A default QVariant stands for a NULL read from the catalogue.
  const QVariant null;
  for (const Case& c : std::vector<Case>{{"6", 3, 2, "INTERVAL SECOND", "3,2"},
                                         {"6", 3, null, "INTERVAL SECOND", "3"},
                                         {"10", 3, 2, "INTERVAL DAY(3) TO SECOND(2)", ""},
                                         {"10", 2, null, "INTERVAL DAY(2) TO SECOND", ""},
                                         {"13", 4, 9, "INTERVAL MINUTE(4) TO SECOND(9)", ""}}) {
    // The catalogue row is read in the order name, code, an unused field here, precision, scale,
    // nullable, default, comment, interval, column code. The 1 is the read position and false the
    // key mark.
    const TTableColumn row = ColumnOfCatalog({"A", "IT", null, c.Precision, c.Scale, "YES", "", "", c.Interval, "1"}, 1,
                                             false);
    EXPECT_EQ(row.Type, c.Type) << c.Interval;
    // A single-field interval keeps precision and scale in the size ("3,2", or "3" with a NULL
    // scale). A ranged one puts them in the type and leaves the size empty.
    EXPECT_EQ(row.Size, c.Size) << c.Interval;
  }
}

TEST_F(TableRules, CatalogueRowsBecomeGridRows) {
  TCatalogColumn c{"A", "IT", QVariant(), QVariant(2), QVariant(), "YES", " NULL ", "note", "10", "7"};
  TTableColumn row = ColumnOfCatalog(c, 1, false);
  EXPECT_EQ(row.Type, "INTERVAL DAY(2) TO SECOND");
  EXPECT_EQ(row.Default, "");  // a stored NULL shows empty
  EXPECT_FALSE(row.NotNull);
  EXPECT_EQ(row.Comment, "note");
  EXPECT_EQ(row.ReadPosition, 1);
  EXPECT_EQ(row.ColumnCode, "7");  // kept apart from the position

  // Nullable "NO" sets NotNull, the default is trimmed of its blanks, and the third argument true
  // sets the key mark.
  c = {"B", "NU", QVariant(), QVariant(7), QVariant(2), "NO", " 'A' ", "", "", "2"};
  row = ColumnOfCatalog(c, 2, true);
  EXPECT_EQ(row.Type, "NUMERIC");
  EXPECT_EQ(row.Size, "7,2");
  EXPECT_EQ(row.Default, "'A'");
  EXPECT_TRUE(row.NotNull);
  EXPECT_TRUE(row.Key);
  // A grid row is seven cells in the order shown here.
  EXPECT_EQ(CellsOfColumn(row), (std::array<std::string, kTableGridCols>{"1", "B", "NUMERIC", "7,2", "1", "'A'", ""}));
  // Going back from the cells, with read position 2 and column code "2", must rebuild the very
  // row, so the grid loses nothing of a column.
  EXPECT_EQ(ColumnOfCells(CellsOfColumn(row), 2, "2"), row);

  // This set of sized types decides which sizes reach the script in
  // NoSizeIsWrittenOnATypeThatTakesNone.
  EXPECT_TRUE(IsSizedType("NUMERIC"));
  EXPECT_TRUE(IsSizedType("CHAR VARYING"));
  EXPECT_FALSE(IsSizedType("INTEGER"));
}

TEST_F(TableRules, ConstraintAndIndexGroups) {
  // Entries sharing a constraint code or index name join into one group in the order given. A
  // lower-case name is quoted, and unique columns are joined with ", " inside parentheses.
  EXPECT_EQ(GroupUniqueConstraints({{"A", "5"}, {"B", "5"}, {"c", "9"}}),
            (std::vector<TUniqueConstraint>{{"(A, B)", "5"}, {"(\"c\")", "9"}}));
  EXPECT_EQ(GroupIndexes({{"A", "IX1"}, {"low", "IX1"}, {"B", "IX2"}}),
            (std::vector<TTableIndex>{{"IX1", "A, \"low\""}, {"IX2", "B"}}));
  EXPECT_TRUE(GroupIndexes({}).empty());
}

TEST_F(TableRules, TheGoldenCreateText) {
  // Each constraint line ends with a comma except the last one, and the separator closes the
  // statement.
  EXPECT_EQ(Create(GoldenTable()), (Lines{"CREATE TABLE S1.T1", "(", "    C1" + Blanks(29) + "CHAR(10) NOT NULL,",
                                          "    C2" + Blanks(29) + "INTEGER DEFAULT 0,", "    PRIMARY KEY(C1)", ")",
                                          "ON DBS1", kSep}));
}

TEST_F(TableRules, CreateTextLayout) {
  TTableDefinition t = GoldenTable();
  t.Columns[0].Key = false;
  t.Columns[0].Comment = "名前";
  t.Columns[1].Name = "列";  // two display columns wide
  t.Comment = "表";
  Lines lines = Create(t);
  EXPECT_EQ(lines[2], "    C1" + Blanks(29) + "CHAR(10) NOT NULL COMMENT '名前',");
  EXPECT_EQ(lines[3], "    列" + Blanks(29) + "INTEGER DEFAULT 0");  // no key: no comma left
  EXPECT_EQ(lines[5], "COMMENT '表'");

  // A name that fills the field or runs past it keeps one blank before
  // its type.
  for (const size_t length : {size_t{30}, size_t{31}, size_t{35}}) {
    const std::string longName(length, 'L');
    t.Columns = {Column(longName, "DATE")};
    EXPECT_EQ(Create(t)[2], "    " + longName + " DATE") << length;
  }

  t = GoldenTable();
  t.Columns[1].Key = true;
  t.UniqueConstraints = {"(C2)"};
  lines = Create(t);
  // Every key column joins the one PRIMARY KEY line, with no blank after the comma. The unique
  // text is written as stored, after UNIQUE.
  EXPECT_EQ(lines[4], "    PRIMARY KEY(C1,C2),");
  EXPECT_EQ(lines[5], "    UNIQUE(C2)");

  // Lines held before the call stay; only the statement's comma goes.
  Lines held{"X"};
  // "X" shifts every index by one, so the PRIMARY KEY line is held[5] rather than lines[4].
  BuildTableCreateDDL(GoldenTable(), Context(), held);
  EXPECT_EQ(held.front(), "X");
  EXPECT_EQ(held[5], "    PRIMARY KEY(C1)");
}

// The CREATE text compared with its keys and constraints as a set: the
// same definitions in any order give one text, a CHECK over several lines
// stays whole, and a different definition, column or column order differs.
TEST_F(TableRules, ConstraintsAsASetOfDefinitions) {
  // Each line is joined with "\r\n" before comparison, as a script text would hold it. swapColumns
  // swaps the first two columns, which also changes the key order.
  const auto text = [](const std::vector<std::string>& uniques, const std::vector<TCheckConstraint>& checks,
                       const std::vector<TForeignKey>& keys, bool swapColumns = false) {
    TTableDefinition t = GoldenTable();
    if (swapColumns) std::swap(t.Columns[0], t.Columns[1]);
    t.UniqueConstraints = uniques;
    t.Checks = checks;
    t.ForeignKeys = keys;
    std::string joined;
    for (const std::string& line : Create(t)) joined += line + "\r\n";
    return ConstraintsAsSetText(joined);
  };
  // The third field is a code the comparison must ignore; the first case gives new codes and still
  // expects equal text.
  const TCheckConstraint positive{"CK_A", "C2 > 0", "7"};
  const TCheckConstraint lines{"CK_B", "C2 < 100\r\n    AND C1 <> 'x'", "8"};
  const TForeignKey self{"FK_UP", {"C2"}, "S1", "T1", {"C2"}, "", "", "9"};
  const TForeignKey other{"FK_P", {"C1"}, "S1", "P", {"K"}, "", "CASCADE", "10"};
  const std::string base = text({"(C2)", "(C1, C2)"}, {positive, lines}, {self, other});
  // The CHECK's inner "\r\n" comes out as "\n" in the compared text, and its lines stay together
  // in one definition.
  EXPECT_NE(base.find("    CONSTRAINT CK_B CHECK(C2 < 100\n    AND C1 <> 'x')"), std::string::npos) << base;
  const struct Case {
    const char* what;
    std::string compared;
    bool same;
  } cases[] = {
      {"all in another order, under other codes",
       text({"(C1, C2)", "(C2)"}, {{"CK_B", lines.Condition, "1"}, {"CK_A", "C2 > 0", "2"}},
            {other, {"FK_UP", {"C2"}, "S1", "T1", {"C2"}, "", "", "3"}}),
       true},
      {"the self-reference last", text({"(C2)", "(C1, C2)"}, {positive, lines}, {other, self}), true},
      {"a key's rule differs",
       text({"(C2)", "(C1, C2)"}, {positive, lines}, {self, {"FK_P", {"C1"}, "S1", "P", {"K"}, "", "", "10"}}), false},
      {"a key's name differs",
       text({"(C2)", "(C1, C2)"}, {positive, lines}, {{"FK_PARENT", {"C2"}, "S1", "T1", {"C2"}, "", "", "9"}, other}),
       false},
      {"a unique key's columns in another order", text({"(C2)", "(C2, C1)"}, {positive, lines}, {self, other}),
       false},
      {"a CHECK's second line differs",
       text({"(C2)", "(C1, C2)"}, {positive, {"CK_B", "C2 < 100\r\n    AND C1 <> 'y'", "8"}}, {self, other}), false},
      {"a key left out", text({"(C2)", "(C1, C2)"}, {positive, lines}, {other}), false},
      {"the columns in another order", text({"(C2)", "(C1, C2)"}, {positive, lines}, {self, other}, true), false},
  };
  // Each case is compared against the single base text, so one failing case names itself through
  // what.
  for (const Case& c : cases) EXPECT_EQ(c.compared == base, c.same) << c.what << "\n" << c.compared;
}

// A size the grid still holds from a column's earlier type is written only
// for a type that takes one: the server refuses "INTEGER(50)".
TEST_F(TableRules, NoSizeIsWrittenOnATypeThatTakesNone) {
  TTableDefinition t = GoldenTable();
  struct Case {
    const char* type;
    const char* written;
  } cases[] = {{"INTEGER", "INTEGER"},   {"SMALLINT", "SMALLINT"},
               {"REAL", "REAL"},         {"DOUBLE PRECISION", "DOUBLE PRECISION"},
               {"DATE", "DATE"},         {"TIME", "TIME"},
               {"TIMESTAMP", "TIMESTAMP"}, {"CHAR VARYING", "CHAR VARYING(50)"},
               {"DECIMAL", "DECIMAL(50)"}, {"FLOAT", "FLOAT(50)"}};
  for (const Case& c : cases) {
    t.Columns = {Column("MEMO", c.type, "50")};
    // "MEMO" is four display columns, so 30 - 4 + 1 = 27 blanks come before the type.
    EXPECT_EQ(Create(t)[2], "    MEMO" + Blanks(27) + c.written);
  }
}

TEST_F(TableRules, TemporaryTable) {
  TTableDefinition t = GoldenTable();
  t.Storage.Kind = kStorageTemporary;
  t.Storage.PreserveRows = true;
  // The entry with an empty space name is left out of the ON line; the other two are joined with
  // "," and no blank.
  t.Storage.TemporarySpaces = {{"S1", "10"}, {"S2", "5"}, {"", "3"}};
  TTableDdlContext c = Context();
  c.StorageWanted = true;
  Lines lines = Create(t, c);
  EXPECT_EQ(lines.front(), "CREATE GLOBAL TEMPORARY TABLE S1.T1");
  // The last three lines are the row rule, the spaces line and the separator; lines.end() - 3
  // needs at least three lines.
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()), (Lines{"ON COMMIT PRESERVE ROWS", "ON S1 10,S2 5", kSep}));
  t.Storage.PreserveRows = false;
  t.Storage.TemporarySpaces.clear();
  lines = Create(t, c);
  // With no temporary spaces, no ON line is written at all.
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"ON COMMIT DELETE ROWS", kSep}));
}

TEST_F(TableRules, StorageStatementsByConnection) {
  TTableDefinition t = GoldenTable();
  t.Storage.Kind = kStorageSequential;
  t.Storage.DsoName = "T1";
  t.Storage.DataPageSize = "4";
  TTableDdlContext c = Context();
  c.StorageWanted = true;
  Lines lines = Create(t, c);
  // Asserted rather than expected, because lines[8] below would read past the end of a shorter
  // result.
  ASSERT_GT(lines.size(), 9u);
  // The CREATE TABLE statement is the eight golden lines, so the storage statements begin right
  // after its separator.
  EXPECT_EQ(lines[7], kSep);
  EXPECT_EQ(lines[8].rfind("CREATE DSO ", 0), 0u);

  c.Remote = true;  // no storage statements
  // Eight lines means the golden CREATE text alone, ON line included.
  EXPECT_EQ(Create(t, c).size(), 8u);
  c.Remote = false;
  c.Reduced = true;
  c.CatalogLevel = 10;  // neither the ON line nor storage statements
  lines = Create(t, c);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{")", kSep}));
  c.StorageWanted = false;
  c.Reduced = false;
  // Without StorageWanted, even a local full connection writes only the CREATE text.
  EXPECT_EQ(Create(t, c).size(), 8u);
}

TEST_F(TableRules, AlterStatements) {
  const TTableDefinition loaded = GoldenTable();
  TTableDefinition t = loaded;
  TTableColumn c3 = Column("C3", "CHAR", "2");
  c3.NotNull = true;
  c3.Default = "'X'";
  c3.Comment = "new";
  TTableColumn c4 = Column("C4", "INTEGER");
  t.Columns = {loaded.Columns[0], loaded.Columns[1], c3, c4, TTableColumn{}};
  t.Columns[0].Comment = "key";
  t.Comment = "";
  Lines lines;
  // The arguments are the edited definition, the comment as loaded, the columns as loaded, the
  // context and the output. Columns past the loaded ones come as ADD lines under one ALTER TABLE,
  // with DEFAULT before NOT NULL, unlike CREATE. The loaded comment "old" with an empty new
  // comment gives COMMENT OFF. Each changed or new column comment is its own MODIFY statement with
  // a separator, and the entry row adds nothing.
  BuildTableAlterDDL(t, "old", loaded.Columns, Context(), lines);
  EXPECT_EQ(lines, (Lines{"ALTER TABLE S1.T1", "ADD(C3" + Blanks(29) + "CHAR(2) DEFAULT 'X' NOT NULL)",
                          "ADD(C4" + Blanks(29) + "INTEGER)", kSep, "ALTER TABLE S1.T1 COMMENT OFF", kSep,
                          "ALTER TABLE S1.T1 MODIFY C1 COMMENT 'key'", kSep,
                          "ALTER TABLE S1.T1 MODIFY C3 COMMENT 'new'", kSep}));

  // The ADD statement names the schema even where a script leaves it out.
  TTableDdlContext bare = Context();
  bare.SchemaPrefix = "";
  t.Columns = {loaded.Columns[0], Column("C5", "DATE")};
  t.Columns[0].Comment = "";
  t.Comment = "new comment";
  lines.clear();
  // With an empty prefix, only the comment statement drops the schema; the ADD statement still
  // writes S1.T1.
  BuildTableAlterDDL(t, "", {loaded.Columns[0]}, bare, lines);
  EXPECT_EQ(lines, (Lines{"ALTER TABLE S1.T1", "ADD(C5" + Blanks(29) + "DATE)", kSep,
                          "ALTER TABLE T1 COMMENT 'new comment'", kSep}));

  lines.clear();
  // The loaded definition compared with itself yields no statements at all.
  BuildTableAlterDDL(loaded, "", loaded.Columns, Context(), lines);
  EXPECT_TRUE(lines.empty());
}

TEST_F(TableRules, DropStatement) {
  Lines lines;
  // Upper-case names stay bare while lower-case ones are quoted part by part, and the flag adds
  // CASCADE.
  BuildTableDropDDL("S1", "T1", false, kSep, lines);
  BuildTableDropDDL("s", "t1", true, kSep, lines);
  EXPECT_EQ(lines, (Lines{"DROP TABLE S1.T1", kSep, "DROP TABLE \"s\".\"t1\" CASCADE", kSep}));
}

TEST_F(TableRules, DefaultAutoQuote) {
  // Numbers with a sign, a decimal point or an exponent pass unchanged, as do an already quoted
  // text and an empty one. Anything else is quoted with inner quotes doubled, so IT'S becomes
  // 'IT''S'. "inf" and "1A" count as text.
  for (const auto& [text, quoted] : std::vector<std::pair<std::string, std::string>>{{"10", "10"},
                                                                                      {"1.5", "1.5"},
                                                                                      {"-2e3", "-2e3"},
                                                                                      {"+4", "+4"},
                                                                                      {"'X'", "'X'"},
                                                                                      {"", ""},
                                                                                      {"ABC", "'ABC'"},
                                                                                      {"CURRENT_DATE", "'CURRENT_DATE'"},
                                                                                      {"1A", "'1A'"},
                                                                                      {"inf", "'inf'"},
                                                                                      {"IT'S", "'IT''S'"}})
    EXPECT_EQ(AutoQuoteDefault(text), quoted) << text;
}

// Only a column read from the catalogue whose type or length changed is
// named: a move, a rename, a case change or an added column is not.
TEST_F(TableRules, RetypedColumnsAreThoseReadWithAnotherTypeOrLength) {
  // Only loaded rows carry a column code; the edited rows keep theirs through moves and renames,
  // which is how a renamed column is still matched.
  const auto read = [](const char* name, const char* type, const char* size, const char* code) {
    TTableColumn c;
    c.Name = name;
    c.Type = type;
    c.Size = size;
    c.ColumnCode = code;
    return c;
  };
  const std::vector<TTableColumn> loaded{read("C1", "CHAR", "10", "1"), read("C2", "INTEGER", "", "2"),
                                         read("C3", "DECIMAL", "9,2", "3")};
  struct Case {
    const char* Edit;
    std::function<void(std::vector<TTableColumn>&)> Apply;
    std::vector<std::string> Retyped;
  };
  const std::vector<Case> cases{
      {"nothing", [](auto&) {}, {}},
      {"moved and renamed",
       [](auto& rows) {
         // Swapping rows and renaming one changes neither type nor size, so no name is expected.
         std::swap(rows[0], rows[2]);
         rows[1].Name = "N2";
       },
       {}},
      {"type in lower case", [](auto& rows) { rows[1].Type = " integer"; }, {}},
      {"added column", [&](auto& rows) { rows.push_back(read("C4", "DATE", "", "")); }, {}},
      {"type", [](auto& rows) { rows[0].Type = "INTEGER"; }, {"C1"}},
      {"length", [](auto& rows) { rows[0].Size = "5"; }, {"C1"}},
      {"renamed and retyped",
       [](auto& rows) {
         rows[1].Name = "N2";
         rows[1].Type = "DATE";
         rows[2].Size = "5,1";
       },
       {"N2", "C3"}},
  };
  for (const Case& c : cases) {
    std::vector<TTableColumn> columns = loaded;
    c.Apply(columns);
    EXPECT_EQ(RetypedColumns(columns, loaded), c.Retyped) << c.Edit;
  }
}

TEST_F(TableRules, NeedsRebuildByEdit) {
  const std::vector<TTableColumn> loaded = GoldenTable().Columns;
  // The entry row is cut off so that pop_back in "deleted" removes a real column.
  const std::vector<TTableColumn> read(loaded.begin(), loaded.end() - 1);  // without the entry row
  struct Case {
    const char* Edit;
    std::function<void(std::vector<TTableColumn>&)> Apply;
    bool Rebuild;
  };
  const std::vector<Case> cases{
      {"nothing", [](auto&) {}, false},
      {"comment only", [](auto& rows) { rows[0].Comment = "x"; }, false},
      {"one column appended", [](auto& rows) { rows.push_back(Column("C3", "DATE")); }, false},
      {"two columns appended",
       [](auto& rows) {
         rows.push_back(Column("C3", "DATE"));
         rows.push_back(Column("C4", "DATE"));
       },
       true},
      {"column inserted", [](auto& rows) { rows.insert(rows.begin(), Column("C0", "DATE")); }, true},
      {"moved", [](auto& rows) { std::swap(rows[0], rows[1]); }, true},
      {"renamed", [](auto& rows) { rows[1].Name = "C9"; }, true},
      {"deleted", [](auto& rows) { rows.pop_back(); }, true},
      {"type changed", [](auto& rows) { rows[1].Type = "SMALLINT"; }, true},
      {"size changed", [](auto& rows) { rows[0].Size = "20"; }, true},
      {"key mark", [](auto& rows) { rows[1].Key = true; }, true},
      {"default", [](auto& rows) { rows[1].Default = "1"; }, true},
  };
  for (const Case& c : cases) {
    TRebuildTest test;
    test.LoadedColumns = read;
    test.Columns = read;
    c.Apply(test.Columns);
    EXPECT_EQ(NeedsRebuild(test), c.Rebuild) << c.Edit;
  }
  TRebuildTest test;
  test.LoadedColumns = test.Columns = read;
  // Each of these flags forces a rebuild by itself while the columns stay unchanged, so each is
  // reset before the next is set.
  test.StorageChanged = true;
  EXPECT_TRUE(NeedsRebuild(test));
  test.StorageChanged = false;
  test.SourcePage = true;
  EXPECT_TRUE(NeedsRebuild(test));
  test.SourcePage = false;
  test.IsNew = true;
  EXPECT_TRUE(NeedsRebuild(test));
}

TEST_F(TableRules, CopyNames) {
  int calls = 0;
  // The stamp is fixed so the expected names can be written out. The counter shows how often
  // ChangeObjectName asks for it.
  auto stamp = [&calls] {
    ++calls;
    return std::string("0123153045");
  };
  Lines lines{"CREATE TABLE S1.T1", "(", "    C1 INTEGER", ")", "ON DBS1", kSep, "CREATE DSO T1",
              "FROM S1.T1", "TYPE SEQUENTIAL(PAGESIZE(4))", kSep, "CREATE DSI \"d\" DSO T1", "ALLOCATE DATA ON DBS1 SIZE 64K", kSep};
  // Table, DSO and DSI names gain "_" and the stamp wherever they appear, the space DBS1 keeps its
  // name, and an INSERT ... SELECT from the old table is appended.
  ChangeObjectName(lines, stamp);
  EXPECT_EQ(lines, (Lines{"CREATE TABLE S1.T1_0123153045", "(", "    C1 INTEGER", ")", "ON DBS1", kSep,
                          "CREATE DSO T1_0123153045", "FROM S1.T1_0123153045", "TYPE SEQUENTIAL(PAGESIZE(4))", kSep,
                          "CREATE DSI \"d_0123153045\" DSO T1_0123153045", "ALLOCATE DATA ON DBS1 SIZE 64K", kSep,
                          "INSERT INTO S1.T1_0123153045 SELECT * FROM S1.T1"}));
  EXPECT_EQ(calls, 3);  // read anew for every name

  // A quoted name with a blank stays one quoted name.
  lines = {"CREATE TABLE S1.\"my t\"", "(", ")", kSep, "CREATE DSO \"my d\"", "FROM S1.\"my t\"", kSep,
           "CREATE DSI \"my i\" DSO \"my d\"", kSep};
  ChangeObjectName(lines, stamp);
  EXPECT_EQ(lines, (Lines{"CREATE TABLE S1.\"my t_0123153045\"", "(", ")", kSep, "CREATE DSO \"my d_0123153045\"",
                          "FROM S1.\"my t_0123153045\"", kSep, "CREATE DSI \"my i_0123153045\" DSO \"my d_0123153045\"",
                          kSep, "INSERT INTO S1.\"my t_0123153045\" SELECT * FROM S1.\"my t\""}));
  // CopyTableName reads the new table name back from the lines, quotes included.
  EXPECT_EQ(CopyTableName(lines), "\"my t_0123153045\"");

  lines = {"CREATE GLOBAL TEMPORARY TABLE S1.\"t\"", "(", ")", kSep};
  ChangeObjectName(lines, stamp);
  EXPECT_EQ(lines.front(), "CREATE GLOBAL TEMPORARY TABLE S1.\"t_0123153045\"");
  // A script with no DSI statement gets no INSERT line, so its four lines stay four.
  EXPECT_EQ(lines.size(), 4u);  // no DSI: nothing copied
  EXPECT_EQ(CopyTimeStamp().size(), 10u);
}

}  // namespace
