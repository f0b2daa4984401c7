/*
 * Tests the index editor's rules. ReadDefIdxSize reads six default sizes from an option string. A
 * level and the reduced and remote flags choose the CREATE INDEX form and whether a compile closes
 * the window. The file also covers writing CREATE INDEX lines and catalogue keys, filling a new
 * index's storage, and deciding when a drop must come before the rebuild.
 */
#include "objedit/core/findexcore.h"

#include <gtest/gtest.h>

#include "app/core/ovoptions.h"

namespace {

using Lines = std::vector<std::string>;

TEST(IndexEditorRules, DefaultSizesTakeSixValuesOrKeepTheirOwn) {
  TDefIdxSize sizes;
  // Values are trimmed. A string with fewer than six values leaves sizes untouched, and values
  // after the sixth are ignored.
  ReadDefIdxSize(" 4, 8 ,64,32,0,0 ", sizes);
  EXPECT_EQ(sizes, (TDefIdxSize{"4", "8", "64", "32", "0", "0"}));
  ReadDefIdxSize("2,2,16,16,8", sizes);  // five values: kept
  EXPECT_EQ(sizes, (TDefIdxSize{"4", "8", "64", "32", "0", "0"}));
  ReadDefIdxSize("", sizes);
  EXPECT_EQ(sizes.BasePageSize, "4");
  ReadDefIdxSize("1,2,3,4,5,6,7", sizes);
  EXPECT_EQ(sizes, (TDefIdxSize{"1", "2", "3", "4", "5", "6"}));
}

TEST(IndexEditorRules, TheCreateFormByLevelAndConnection) {
  // The form is used at level 9, and at 10 or 11 only when the reduced or remote flag is set.
  EXPECT_TRUE(UsesCreateIndexForm(9, false, false));
  EXPECT_TRUE(UsesCreateIndexForm(10, true, false));
  EXPECT_TRUE(UsesCreateIndexForm(11, false, true));
  EXPECT_FALSE(UsesCreateIndexForm(10, false, false));
  EXPECT_FALSE(UsesCreateIndexForm(11, false, false));
}

TEST(IndexEditorRules, WhenACompileEndsTheWindow) {
  struct Case {
    int level;
    bool reduced, remote, closes;
  };
  // Closing follows the same cases as UsesCreateIndexForm, and the reduced flag also closes the
  // window at level 11.
  for (const Case c : {Case{9, false, false, true}, Case{10, true, false, true}, Case{11, false, true, true},
                       Case{10, false, false, false}, Case{11, false, false, false},
                       // A DSO form, still ended: the reduced level holds at any level.
                       Case{11, true, false, true}})
    EXPECT_EQ(IndexCompileCloses(c.level, c.reduced, c.remote), c.closes) << c.level << c.reduced << c.remote;
}

TEST(IndexEditorRules, CreateIndexLines) {
  AppOption.UserLowerName = false;
  TCreateIndex index{"S.", "T", "I", {"C1", "C2"}, "BS", "D1", false};
  EXPECT_EQ(CreateIndexLines(index), (Lines{"CREATE INDEX S.T.I", "KEY(C1, C2)", "ON D1"}));
  // The ON line is written only for table type BS without Reduced; TD, TP or Reduced leave just
  // two lines.
  index.TableType = "TD";
  EXPECT_EQ(CreateIndexLines(index), (Lines{"CREATE INDEX S.T.I", "KEY(C1, C2)"}));
  index.TableType = "TP";
  EXPECT_EQ(CreateIndexLines(index).size(), 2u);
  index.TableType = "BS";
  index.Reduced = true;
  EXPECT_EQ(CreateIndexLines(index).size(), 2u);
  // Key order as listed, names quoted where they need it.
  index = {"", "t", "I", {"C2", "c1"}, "BS", "d 1", false};
  // With an empty first field the table name stands alone, and lower-case or spaced names are
  // quoted on every line.
  EXPECT_EQ(CreateIndexLines(index), (Lines{"CREATE INDEX \"t\".I", "KEY(C2, \"c1\")", "ON \"d 1\""}));
}

// A key the catalogue lists with an expression or a descending order is
// shown and written as it stands; an ascending column by its name, quoted
// in the statement where it needs it.
TEST(IndexEditorRules, KeysOfTheCatalogueAreShownAndWrittenAsTheyStand) {
  AppOption.UserLowerName = false;
  struct Case {
    const char* column;
    const char* expression;
    const char* order;
    const char* shown;
    const char* written;
  };
  const Case cases[] = {
      {"C1", "", "ASC", "C1", "C1"},
      {"c1", "", "ASC ", "c1", "\"c1\""},
      {"C1", "", "DESC", "C1 DESC", "C1 DESC"},
      {"c 1", "", " DESC", "\"c 1\" DESC", "\"c 1\" DESC"},
      {"", "LOWER(NAME)", "ASC", "LOWER(NAME)", "LOWER(NAME)"},
      {"", "ABS(A - 1) * 2", "DESC", "ABS(A - 1) * 2 DESC", "ABS(A - 1) * 2 DESC"},
  };
  TCreateIndex index{"S.", "T", "I", {}, "BS", "D1", false};
  std::string keys;
  for (const Case& c : cases) {
    // Order text is trimmed before it is compared. An ascending key shows as its bare column name
    // unless the name holds a space, and its written text is quoted wherever needed.
    const TIndexKey key = IndexKeyOfCatalogue(c.column, c.expression, c.order);
    EXPECT_EQ(IndexKeyShown(key), c.shown) << c.shown;
    EXPECT_EQ(IndexKeyText(key), c.written) << c.shown;
    index.KeyColumns.push_back(key);
    keys += (keys.empty() ? "" : ", ") + std::string(c.written);
  }
  // The written text of every case, joined with commas, forms one KEY clause.
  EXPECT_EQ(CreateIndexLines(index), (Lines{"CREATE INDEX S.T.I", "KEY(" + keys + ")", "ON D1"}));
}

TEST(IndexEditorRules, DefaultStorageOfANewIndex) {
  const TDefIdxSize expanding{"4", "8", "64", "32", "16", "48"};
  TIndexStorage s;
  // The last two defaults, when nonzero, become the single DSI's allocation and expansion in KB
  // and add an EXPAND row with no size. Zeros leave the expansion empty and give only BASE and
  // INDEX rows.
  InitIndexStorage(s, "IX", expanding, "DBSPACE1");
  EXPECT_EQ(s.DsoName, "IX");
  EXPECT_EQ(s.BasePageSize, "4");
  EXPECT_EQ(s.IndexPageSize, "8");
  ASSERT_EQ(s.Dsis.size(), 1u);
  EXPECT_EQ(s.Dsis[0].Expand, (TStorageSize{"48", "KB"}));
  EXPECT_EQ(s.Dsis[0].Allocation, (TStorageSize{"16", "KB"}));
  EXPECT_EQ(s.Allocations, (std::vector<TStorageAllocation>{{"IX", "BASE", "DBSPACE1", "64", "KB"},
                                                            {"IX", "INDEX", "DBSPACE1", "32", "KB"},
                                                            {"IX", "EXPAND", "DBSPACE1", "", ""}}));
  TIndexStorage plain;
  InitIndexStorage(plain, "IX", {"4", "8", "64", "32", "0", "0"}, "");
  EXPECT_EQ(plain.Allocations.size(), 2u);
  EXPECT_EQ(plain.Dsis[0].Expand, TStorageSize{});
  // What the user set stays; a nameless index gets no rows.
  TIndexStorage kept = s;
  kept.BasePageSize = "16";
  // Storage that is already filled keeps its page sizes and rows, even when other defaults come
  // in.
  InitIndexStorage(kept, "IX", {"1", "1", "1", "1", "1", "1"}, "X");
  EXPECT_EQ(kept.BasePageSize, "16");
  EXPECT_EQ(kept.Allocations, s.Allocations);
  TIndexStorage nameless;
  InitIndexStorage(nameless, "", expanding, "DBSPACE1");
  EXPECT_TRUE(nameless.Dsis.empty());
  EXPECT_TRUE(nameless.Allocations.empty());
}

TEST(IndexEditorRules, ADropComesFirstForAnyChangeThatRebuilds) {
  // A default-constructed test needs no drop. The loop sets one field at a time through a member
  // pointer, and each field on its own forces a drop.
  EXPECT_FALSE(IndexNeedsDrop({}));
  bool TIndexDropTest::*const fields[] = {&TIndexDropTest::IsNew,           &TIndexDropTest::ScriptMode,
                                          &TIndexDropTest::SourcePage,      &TIndexDropTest::StorageChanged,
                                          &TIndexDropTest::TableOwnerChanged, &TIndexDropTest::TableNameChanged,
                                          &TIndexDropTest::KeysChanged};
  for (auto field : fields) {
    TIndexDropTest t;
    t.*field = true;
    EXPECT_TRUE(IndexNeedsDrop(t));
  }
  EXPECT_EQ(DropIndexStatement("IX"), "DROP DSO IX CASCADE");
  EXPECT_EQ(IndexSaveFileName("/d/", "S", "IX"), "/d/S.IX.sql");
}

}  // namespace
