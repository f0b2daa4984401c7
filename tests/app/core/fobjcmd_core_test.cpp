/*
 * Exercises the object-command core without any windows: menu state computed from a
 * TObjectMenuInput, the walk over a selection with its Esc poll and progress, the order that
 * scripts take, the delete question and delete passes, and the statements, file paths, pasted
 * lines and user-command text built for objects. FakeList implements TSelectionList over a vector
 * of rows that each carry a selected flag. WalkSelection, TOrderedSelection and DeletePasses act
 * on it, and the tests then read back which rows were worked, removed or left selected. Most tests
 * are tables of cases compared by names, strings or paths.
 */
#include "app/core/fobjcmdcore.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "app/core/ovkinds.h"
#include "app/core/ovoptions.h"

namespace {

using Lines = std::vector<std::string>;

// ---- availability ----

TObjectMenuInput Everything() {
  // The baseline in which most commands can be on: one table selected, a level-2 TABLE node in
  // schema S, catalogue level 10, and every window registered. Each case below changes only what
  // it names.
  TObjectMenuInput in;
  in.SelectedKinds = {okTable};
  in.Node = {2, "TABLE", "S"};
  in.NodeImage = okTable;
  in.CatalogLevel = 10;
  in.Registered = [](const std::string&) { return true; };
  return in;
}

TEST(ObjectMenuState, FollowsSelectionNodeLevelRemoteReductionAndCopies) {
  struct Case {
    const char* what;
    std::function<void(TObjectMenuInput&)> change;
    std::map<std::string, TActionState> expected;
  };
  // TActionState is {Enabled, Visible}. A pair written out as {true, false} means enabled but
  // hidden, as actUser is under a kind node.
  const TActionState on{true, true};
  const TActionState off{false, true};
  const TActionState hidden{false, false};  // hidden and off
  // Each case checks only the actions it lists; all others go unchecked for that case.
  const std::vector<Case> cases = {
      {"a table selected under a kind node",
       [](TObjectMenuInput&) {},
       {{"actNew", on}, {"mnuNew1", {true, false}}, {"actOpen", on}, {"actDelete", on}, {"actAnalyze", on},
        {"actExport", on}, {"actLoad", on}, {"actComment", off}, {"actPaste", off}, {"actUser", {true, false}},
        {"mnuReport", off}, {"actCross", on}}},
      {"nothing selected",
       [](TObjectMenuInput& in) { in.SelectedKinds.clear(); },
       {{"actOpen", off}, {"actCopy", off}, {"actDelete", off}, {"actScript", off}, {"actAddWorkSpace", off},
        {"actAnalyze", off}, {"actGrep", on}}},
      {"a schema node shows the sub-menu",
       [](TObjectMenuInput& in) { in.Node = {1, "S", "DS"}; },
       {{"actNew", hidden}, {"mnuNew1", on}, {"actNewProc", on}, {"actNewConstraint", {true, false}}}},
      {"kinds first: level 1 is a kind node",
       [](TObjectMenuInput& in) {
         // With kinds first, the level-1 node is a kind, so New behaves as it does under a kind
         // node in the first case and the sub-menu stays hidden.
         in.TreeSort = kTreeByKind;
         in.Node = {1, "VIEW", "DS"};
         in.NodeImage = okView;
       },
       {{"actNew", on}, {"mnuNew1", {true, false}}}},
      {"root node shows the tree commands",
       [](TObjectMenuInput& in) { in.Node = {0, "DS", ""}; },
       {{"actUser", on}, {"actStorage", on}, {"actDBExport", on}, {"mnuNew1", on}}},
      {"remote level 9: routines and tree commands off",
       [](TObjectMenuInput& in) {
         // Remote at level 9 turns New off while keeping it visible, and turns off comment check,
         // statistics, export and load; Open stays on.
         in.Remote = true;
         in.CatalogLevel = 9;
         in.Node = {2, "PROCEDURE", "S"};
         in.NodeImage = okProcedure;
         in.SelectedKinds = {okProcedure};
       },
       {{"actNew", {false, true}}, {"actComment", off}, {"actAnalyze", off}, {"actExport", off}, {"actLoad", off},
        {"actOpen", on}}},
      {"remote level 10 keeps routines",
       [](TObjectMenuInput& in) {
         // Remote at the baseline's level 10 keeps the routine entries; on the root, actUser and
         // actLock are off and hidden.
         in.Remote = true;
         in.Node = {0, "DS", ""};
         in.SelectedKinds = {okFunction, okTable};
       },
       {{"actNewFunc", on}, {"actComment", on}, {"actUser", {false, true}}, {"actLock", {false, true}}}},
      {"reduced level",
       [](TObjectMenuInput& in) {
         in.LevelReduced = true;
         in.Node = {0, "DS", ""};
       },
       {{"actStorage", off}, {"actDatabase", off}, {"actDBExport", off}, {"actLoad", off}, {"actExport", off},
        {"actUser", on}, {"actSession", on}}},
      {"copied objects and menus with entries",
       [](TObjectMenuInput& in) {
         in.Copied = true;
         in.ReportEntries = true;
         in.CommandEntries = true;
       },
       {{"actPaste", on}, {"mnuReport", on}, {"mnuCommand", on}}},
      {"report entries need a selection",
       [](TObjectMenuInput& in) {
         in.ReportEntries = true;
         in.SelectedKinds.clear();
       },
       {{"mnuReport", off}}},
      {"comment check reads the first selected item only",
       [](TObjectMenuInput& in) { in.SelectedKinds = {okTable, okProcedure}; },
       {{"actComment", off}}},
      {"windows not registered",
       [](TObjectMenuInput& in) {
         in.Copied = true;
         in.Node = {0, "DS", ""};
         // Only the view editor is registered. Commands that need other windows go off, New View
         // stays on, and copy, print and compile stay on.
         in.Registered = [](const std::string& name) { return name == EditorName(okView); };
         in.SelectedKinds = {okSequence};
       },
       {{"actOpen", off}, {"actCross", off}, {"actExec", off}, {"actScript", off}, {"actGrep", off},
        {"actPaste", off}, {"actUser", off}, {"actNewTable", off}, {"actNewView", on}, {"actCopy", on},
        {"actPrint", on}, {"actCompile", on}}},
  };
  // Each case starts from a fresh baseline, so no case's change reaches the next.
  for (const Case& c : cases) {
    TObjectMenuInput in = Everything();
    c.change(in);
    const std::map<std::string, TActionState> state = ObjectMenuState(in);
    for (const auto& [name, expected] : c.expected) {
      // A missing entry ends the whole test here, since ASSERT returns from the test body.
      ASSERT_TRUE(state.count(name)) << c.what << ": " << name;
      EXPECT_EQ(state.at(name).Enabled, expected.Enabled) << c.what << ": " << name;
      EXPECT_EQ(state.at(name).Visible, expected.Visible) << c.what << ": " << name;
    }
  }
}

// ---- walk and delete passes ----

// A list of items; the walk's view of it with a record of what it did.
class FakeList : public TSelectionList {
 public:
  // Every row starts selected; tests deselect rows through `rows` directly.
  explicit FakeList(std::vector<TObjectItem> items) {
    for (auto& item : items) rows.push_back({std::move(item), true});
  }
  int SelectedCount() const override {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.selected; }));
  }
  // Scans from `from`, clamped at 0, and gives -1 when no selected row is left.
  int NextSelected(int from) const override {
    for (int i = std::max(from, 0); i < static_cast<int>(rows.size()); ++i)
      if (rows[static_cast<size_t>(i)].selected) return i;
    return -1;
  }
  TObjectItem Item(int index) const override { return rows[static_cast<size_t>(index)].item; }
  void Deselect(int index) override { rows[static_cast<size_t>(index)].selected = false; }
  // Erasing shifts every later row down one place, so an index taken before a removal points one
  // row further on afterwards.
  void Remove(int index) override { rows.erase(rows.begin() + index); }
  void MakeVisible(int) override {}
  std::vector<std::string> Names(bool selectedOnly) const {
    std::vector<std::string> names;
    for (const Row& r : rows)
      if (!selectedOnly || r.selected) names.push_back(r.item.Name);
    return names;
  }

  struct Row {
    TObjectItem item;
    bool selected;
  };
  std::vector<Row> rows;
};

// With B deselected, A, C and D remain selected. The poll returns true on its third call. The walk
// polls before each row, so A and C are worked and D is never reached and stays selected. Progress
// reports 1 and then 2 of the 3 selected rows.
TEST(WalkSelection, StopsAtEscapeLeavingTheRestSelected) {
  FakeList list({{okTable, "S", "A"}, {okTable, "S", "B"}, {okTable, "S", "C"}, {okTable, "S", "D"}});
  list.rows[1].selected = false;
  Lines worked;
  std::vector<std::pair<int, int>> progress;
  int polls = 0;
  // TWalkHooks holds the Esc poll first and the progress report second.
  TWalkHooks hooks{[&] { return ++polls == 3; }, [&](int i, int n) { progress.emplace_back(i, n); }};
  WalkSelection(list, true, hooks, [&](const TObjectItem& item) { worked.push_back(item.Name); });
  EXPECT_EQ(worked, (Lines{"A", "C"}));
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
  EXPECT_EQ(list.Names(true), Lines{"D"});
}

TEST(WalkSelection, InScriptOrderEscapeLeavesTheUnwrittenSelected) {
  FakeList list({{okView, "S", "VB"}, {okTable, "S", "T"}, {okView, "S", "VA"}, {okTrigger, "S", "TR"}});
  // VB reads VA.
  TOrderedSelection ordered(list, ScriptOrder({list.Item(0), list.Item(1), list.Item(2), list.Item(3)}, {{2}, {}, {}, {}}));
  Lines worked;
  int polls = 0;
  WalkSelection(ordered, true, {[&] { return ++polls == 4; }, {}},
                [&](const TObjectItem& item) { worked.push_back(item.Name); });
  EXPECT_EQ(worked, (Lines{"T", "VA", "VB"}));
  EXPECT_EQ(list.Names(true), Lines{"TR"});
}

// ScriptOrder returns indices into `items`; reads[i] lists the indices that item i depends on.
TEST(ScriptOrder, KindsInTheirStepsAndViewsAfterWhatTheyRead) {
  struct Case {
    const char* what;
    std::vector<TObjectItem> items;
    std::vector<std::vector<int>> reads;
    Lines expected;
  };
  // The first case fixes the steps: role, sequence, table, index, view, function, procedure,
  // trigger. In the cycle case, V1 and V2 read each other and V3 reads V0, giving V0, V3, then V1
  // and V2 in list order. In the foreign-key case, ORDERS's read of itself (index 0) is ignored.
  const std::vector<Case> cases = {
      {"steps by kind, list order within a step",
       {{okTrigger, "S", "TR"}, {okFunction, "S", "F"}, {okView, "S", "V"}, {okIndex, "S", "IX"},
        {okSequence, "S", "Q"}, {okTable, "S", "T"}, {okRole, "", "R"}, {okProcedure, "S", "P"}},
       {},
       {"R", "Q", "T", "IX", "V", "F", "P", "TR"}},
      {"VA over VZ, VB over VA: the chain whatever the names",
       {{okView, "S", "VA"}, {okView, "S", "VB"}, {okTable, "S", "T"}, {okView, "S", "VZ"}},
       {{3}, {0}, {}, {}},
       {"T", "VZ", "VA", "VB"}},
      {"a view read by none keeps its place",
       {{okView, "S", "V1"}, {okView, "S", "V2"}, {okView, "S", "V3"}},
       {{2}, {}, {}},
       {"V2", "V3", "V1"}},
      {"a cycle keeps list order for the views left",
       {{okView, "S", "V0"}, {okView, "S", "V1"}, {okView, "S", "V2"}, {okView, "S", "V3"}},
       {{}, {2}, {1}, {0}},
       {"V0", "V3", "V1", "V2"}},
      {"a table after the tables its foreign keys reference, a sequence between them unmoved",
       {{okTable, "S", "ORDERS"}, {okSequence, "S", "Q"}, {okTable, "S", "CUSTOMER"}, {okTable, "S", "ITEM"},
        {okView, "S", "V"}},
       {{2, 3, 0}, {}, {}, {}, {0}},
       {"Q", "CUSTOMER", "ITEM", "ORDERS", "V"}},
      {"tables that reference each other keep list order, after the tables free to go",
       {{okTable, "S", "A"}, {okTable, "S", "B"}, {okTable, "S", "C"}},
       {{1}, {0}, {}},
       {"C", "A", "B"}},
      {"reads of what is not selected, or of itself, do not count",
       {{okView, "S", "V1"}, {okView, "S", "V2"}},
       {{0, 7, -1}, {}},
       {"V1", "V2"}},
  };
  for (const Case& c : cases) {
    Lines names;
    for (int at : ScriptOrder(c.items, c.reads)) names.push_back(c.items[static_cast<size_t>(at)].Name);
    EXPECT_EQ(names, c.expected) << c.what;
  }
}

// Foreign keys in a cycle: the cycle's first table in list order goes
// first, its keys to tables not yet written close the cycle, as a key of a
// table to itself does; a table that only references the cycle waits for
// it, whatever its name.
TEST(ScriptOrder, TablesInACycleGoFirstInListOrderAndTheirKeysToLaterTablesClose) {
  using Closing = std::vector<std::pair<int, int>>;
  // `closing` collects (table, referenced table) index pairs for keys that cannot be in place when
  // their table is written and so close a cycle afterwards.
  struct Case {
    const char* what;
    std::vector<std::vector<int>> reads;  // of the tables A, B, C, D
    Lines expected;
    Closing closing;
  };
  // Second case: A and B read each other, so A goes first and its key to B closes as (0, 1); D
  // reads B and C reads D, so D comes before C. Third case: B reads itself and C, so B follows C
  // and its key to itself closes as (1, 1). Fourth case: B, C and D form a cycle; B goes first
  // with (1, 2), A follows once B is written, then D before C.
  const std::vector<Case> cases = {
      {"no cycle", {{1}, {}, {1}, {2}}, {"B", "A", "C", "D"}, {}},
      {"A and B in a cycle, C before D in name order references D, which references B",
       {{1}, {0}, {3}, {1}},
       {"A", "B", "D", "C"},
       {{0, 1}}},
      {"a table referencing itself, one referencing it", {{}, {1, 2}, {}, {1}}, {"A", "C", "B", "D"}, {{1, 1}}},
      {"a three-table cycle and a table that reads into it, free once the cycle's first is written",
       {{1}, {2}, {3}, {1}},
       {"B", "A", "D", "C"},
       {{1, 2}}},
  };
  const std::vector<TObjectItem> tables{{okTable, "S", "A"}, {okTable, "S", "B"}, {okTable, "S", "C"},
                                        {okTable, "S", "D"}};
  for (const Case& c : cases) {
    Closing closing;
    Lines names;
    for (int at : ScriptOrder(tables, c.reads, &closing)) names.push_back(tables[static_cast<size_t>(at)].Name);
    EXPECT_EQ(names, c.expected) << c.what;
    EXPECT_EQ(closing, c.closing) << c.what;
  }
}

TEST(DeleteQuestion, NamesTheObjectsAndWhatGoesWithThem) {
  const TDropTakes none;
  // The lower-case name t is quoted; upper-case names stand bare.
  EXPECT_EQ(DeleteQuestionText({{okTable, "S", "t"}}, none), "オブジェクトを削除しますか？\n\n  TABLE S.\"t\"");
  TDropTakes takes;
  takes.WithObject = {DropTakesLine("TRIGGER", "S", "TR")};
  // The list has two lines beyond kDeleteListLimit. The text shows R0 to R19 and then the count of
  // the 2 left over, so R20 and R21 never appear.
  for (int i = 0; i < static_cast<int>(kDeleteListLimit) + 2; ++i)
    takes.WithCascade.push_back(DropTakesGrantLine("SELECT", "S", "V", "R" + std::to_string(i)));
  const std::string text = DeleteQuestionText({{okTable, "S", "T"}, {okView, "S", "W"}}, takes);
  EXPECT_EQ(text.rfind("オブジェクトを削除しますか？\n\n  TABLE S.T\n  VIEW S.W\n\n同時に削除されるもの:\n  TRIGGER S.TR\n\n"
                       "CASCADE オプションで同時に削除されるもの:\n  GRANT SELECT ON S.V TO R0\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("  GRANT SELECT ON S.V TO R19\n  ... 他 2 件"), std::string::npos) << text;
  EXPECT_EQ(text.find("R20"), std::string::npos);
}

TEST(DeletePasses, DependantsFirstThenRetriesErrorsAndLeftovers) {
  // Objects that can only go once the named object is gone.
  struct Case {
    const char* what;
    std::vector<TObjectItem> items;
    // blockedBy maps an object to the one that must be gone first. NEVER names no item, so an
    // object blocked by it can never go.
    std::map<std::string, std::string> blockedBy;
    bool ignoreErrors;
    TDeleteEnd end;
    Lines left;
    int drops;
  };
  // First case: pass one fails T and drops V, pass two drops T, for 3 drops. Third case: pass two
  // fails T again and removes nothing, so the run ends Failed after 3 drops. The fourth case shows
  // that a first pass which removes nothing is not followed by another, leaving 1 drop.
  const std::vector<Case> cases = {
      {"a table before its view: two passes", {{okTable, "S", "T"}, {okView, "S", "V"}}, {{"T", "V"}}, true,
       TDeleteEnd::Deleted, {}, 3},
      {"errors not ignored end at the first", {{okTable, "S", "T"}, {okView, "S", "V"}}, {{"T", "V"}}, false,
       TDeleteEnd::Failed, {"T", "V"}, 1},
      {"an object that never goes is left with its error", {{okTable, "S", "T"}, {okView, "S", "V"}},
       {{"T", "NEVER"}}, true, TDeleteEnd::Failed, {"T"}, 3},
      {"one object failing", {{okView, "S", "V"}}, {{"V", "NEVER"}}, true, TDeleteEnd::Failed, {"V"}, 1},
  };
  for (const Case& c : cases) {
    FakeList list(c.items);
    std::set<std::string> gone;
    int drops = 0;
    // Every attempt is counted, and the callback throws while the blocker has not yet gone.
    const TDeleteOutcome outcome =
        DeletePasses(list, c.ignoreErrors, {}, [&](const TObjectItem& item) {
          ++drops;
          const auto blocker = c.blockedBy.find(item.Name);
          if (blocker != c.blockedBy.end() && !gone.count(blocker->second))
            throw std::runtime_error("used by " + blocker->second);
          gone.insert(item.Name);
        });
    EXPECT_EQ(outcome.End, c.end) << c.what;
    EXPECT_EQ(list.Names(false), c.left) << c.what;
    // The rows left over are exactly the selected ones, because failures stay selected.
    EXPECT_EQ(list.Names(true), c.left) << c.what << ": what failed stays selected";
    EXPECT_EQ(drops, c.drops) << c.what;
    // An error text is kept exactly when the end is Failed.
    EXPECT_EQ(outcome.Error.empty(), c.end != TDeleteEnd::Failed) << c.what;
  }
}

TEST(Statements, DropAndRecompileQuoteBothNames) {
  // CASCADE is added for tables and views only when asked, always for an index (which is dropped
  // as a DSO), and never for triggers or sequences. A user has no drop statement.
  EXPECT_EQ(DropStatement({okTable, "S", "t"}, true), "DROP TABLE S.\"t\" CASCADE");
  EXPECT_EQ(DropStatement({okTable, "S", "T"}, false), "DROP TABLE S.T");
  EXPECT_EQ(DropStatement({okIndex, "S", "IX"}, false), "DROP DSO S.IX CASCADE");
  EXPECT_EQ(DropStatement({okView, "S", "V"}, true), "DROP VIEW S.V CASCADE");
  EXPECT_EQ(DropStatement({okFunction, "S", "F"}, false), "DROP FUNCTION S.F");
  EXPECT_EQ(DropStatement({okTrigger, "S", "TR"}, true), "DROP TRIGGER S.TR");
  EXPECT_EQ(DropStatement({okSequence, "S", "Q"}, true), "DROP SEQUENCE S.Q");
  EXPECT_EQ(DropStatement({okUser, "S", "U"}, true), std::nullopt);
  EXPECT_TRUE(OffersCascade({okIndex, okView}));
  // A selection made only of an index, a trigger and a sequence offers no CASCADE, even though the
  // index's drop carries it.
  EXPECT_FALSE(OffersCascade({okIndex, okTrigger, okSequence}));
  // The Java class statement keeps its two spaces as written.
  EXPECT_EQ(RecompileStatement({okJavaClass, "S", "J"}), "ALTER JAVA CLASS  S.J COMPILE");
  EXPECT_EQ(RecompileStatement({okPackageBody, "S", "P"}), "ALTER PACKAGE S.P COMPILE BODY");
  EXPECT_EQ(RecompileStatement({okType, "S", "T"}), "ALTER TYPE S.T COMPILE SPECIFICATION");
  EXPECT_EQ(RecompileStatement({okTrigger, "S", "T"}), std::nullopt);
}

// ---- script output ----

TEST(ScriptPaths, FollowOptionsTreeOrderAndStayInTheFolder) {
  struct Case {
    const char* what;
    TScriptOption option;
    int treeSort;
    TObjectItem item;
    std::string scriptName;
    std::string path;
    std::optional<std::string> grant;
  };
  // Builds the options from OneScript, SubDir, Grant and GrantMode, in that order.
  const auto option = [](bool one, bool sub, bool grant, int mode) {
    TScriptOption o;
    o.OneScript = one;
    o.SubDir = sub;
    o.Grant = grant;
    o.GrantMode = mode;
    return o;
  };
  // With SubDir, the schema tree gives schema then kind folders, and the kind tree gives kind then
  // schema; grants replace the kind folder with GRANT. In mode 2 there is one _GRANT.SQL at the
  // first folder level, or in the folder itself without SubDir. A name from the name table loses
  // its "/", so "../x" becomes "..x", and a name of ".." gets a leading "_".
  const std::vector<Case> cases = {
      {"flat", option(false, false, false, 0), kTreeBySchema, {okTable, "S", "T"}, "", "/o/T.SQL", std::nullopt},
      {"flat package body", option(false, false, true, 0), kTreeBySchema, {okPackageBody, "S", "P"}, "",
       "/o/PB.SQL", std::nullopt},
      {"folders of a package body", option(false, true, true, 1), kTreeBySchema, {okPackageBody, "S", "P"}, "",
       "/o/S/PACKAGE BODY/P.SQL", "/o/S/GRANT/P.SQL"},
      {"kinds first", option(false, true, true, 1), kTreeByKind, {okView, "S", "V"}, "", "/o/VIEW/S/V.SQL",
       "/o/GRANT/S/V.SQL"},
      {"one grant file", option(false, false, true, 2), kTreeBySchema, {okView, "S", "V"}, "", "/o/V.SQL",
       "/o/_GRANT.SQL"},
      {"one grant file per schema", option(false, true, true, 2), kTreeBySchema, {okView, "S", "V"}, "",
       "/o/S/VIEW/V.SQL", "/o/S/_GRANT.SQL"},
      {"one grant file per kind", option(false, true, true, 2), kTreeByKind, {okView, "S", "V"}, "",
       "/o/VIEW/S/V.SQL", "/o/VIEW/_GRANT.SQL"},
      {"one script", option(true, true, true, 2), kTreeBySchema, {okView, "S", "V"}, "", "/o/all.sql",
       std::nullopt},
      {"name table", option(false, false, false, 0), kTreeBySchema, {okView, "S", "V"}, "view_v.ddl",
       "/o/view_v.ddl", std::nullopt},
      {"a name table's path stays inside", option(false, true, true, 1), kTreeBySchema, {okView, "S", "V"}, "../x",
       "/o/S/VIEW/..x", "/o/S/GRANT/..x"},
      {"names that are no file names", option(false, true, false, 0), kTreeBySchema, {okView, "..", "a/b"}, "..",
       "/o/_../VIEW/_..", std::nullopt},
  };
  for (const Case& c : cases) {
    // The folder is "/o/", or with OneScript the file "/o/all.sql", as the output dialog would
    // answer.
    TScriptTarget target{c.option.OneScript ? "/o/all.sql" : "/o/", c.treeSort, c.item.Schema, c.item.Kind,
                         c.item.Name, c.scriptName};
    EXPECT_EQ(ScriptFilePath(c.option, target), c.path) << c.what;
    EXPECT_EQ(GrantFilePath(c.option, target), c.grant) << c.what;
  }
  // Only the pair (true, false) appends; both other pairs create.
  EXPECT_EQ(ScriptFileMode(true, true), TFileMode::Create);
  EXPECT_EQ(ScriptFileMode(false, false), TFileMode::Create);
  EXPECT_EQ(ScriptFileMode(true, false), TFileMode::Append);
}

TEST(ScriptPaths, NameTableIsOneOrTwoPlainOrQuotedNames) {
  // A valid name table is one name or schema.name, each plain or double-quoted with inner quotes
  // doubled. Empty parts, three parts, an empty quoted name, an open quote, and spaces or ";"
  // outside quotes are refused.
  for (const char* good : {"NAMES", "S.NAMES", "\"s x\".\"n\"\"q\"", "S.\"N\""})
    EXPECT_TRUE(ValidNameTable(good)) << good;
  for (const char* bad : {"", "S.", ".N", "A.B.C", "N; DROP TABLE X", "\"\"", "\"open", "N WHERE 1=1"})
    EXPECT_FALSE(ValidNameTable(bad)) << bad;
  // ScriptNameSQL throws on such a name instead of building SQL from it.
  EXPECT_THROW(ScriptNameSQL("X;Y"), std::runtime_error);
}

// ---- paste ----

TEST(PasteLines, RenamesFirstAndEndLinesAndCopiesData) {
  struct Case {
    const char* what;
    TCopyObjectList record;
    Lines ddl;
    bool withData;
    Lines expected;
  };
  // Each first line names T.Q in place of the source, and a name repeated inside the name part
  // changes too, so PP_PP becomes Q_Q. In the END line only the word after END changes, so the
  // leading TR stays. Only a table gets the INSERT ... SELECT from its source, and only when data
  // is asked for.
  const std::vector<Case> cases = {
      {"procedure: the name part only, schema to the target",
       {"S", "P", okProcedure},
       {"CREATE PROCEDURE S.P(IN A INTEGER) -- P", "BEGIN", "END P", ""},
       false,
       {"CREATE PROCEDURE T.Q(IN A INTEGER) -- P", "BEGIN", "END Q", ""}},
      {"the name twice in the part",
       {"S", "PP", okFunction},
       {"CREATE FUNCTION S.PP_PP (X) RETURNS INTEGER", "END PP", ""},
       false,
       {"CREATE FUNCTION T.Q_Q (X) RETURNS INTEGER", "END Q", ""}},
      {"schema missing from the first line",
       {"S", "P", okProcedure},
       {"CREATE PROCEDURE P()", "END P", ""},
       false,
       {"CREATE PROCEDURE T.Q", "END Q", ""}},
      {"END line: only after END",
       {"S", "TR", okTrigger},
       {"CREATE TRIGGER S.TR", "TR END TR", ""},
       false,
       {"CREATE TRIGGER T.Q", "TR END Q", ""}},
      {"table with data",
       {"S", "T1", okTable},
       {"CREATE TABLE S.T1 (", "A INTEGER)"},
       true,
       {"CREATE TABLE T.Q", "A INTEGER)", "INSERT INTO T.Q SELECT * FROM S.T1"}},
      {"a view never gets data",
       {"S", "V", okView},
       {"CREATE VIEW S.V AS SELECT 1"},
       true,
       {"CREATE VIEW T.Q"}},
      {"empty DDL stays empty", {"S", "T1", okTable}, {}, true, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PasteLines(c.ddl, c.record, "T", "Q", c.withData), c.expected) << c.what;
}

TEST(PasteLines, TargetSchemaFromTheTreeNode) {
  // In schema order, the level-1 node's text is used when the second argument is true, and a
  // level-2 node gives its third field. In kind order, a level-2 node gives its text when the
  // second argument is true. The root, a level-1 kind node and an empty node all fall back to the
  // login user ME.
  EXPECT_EQ(PasteTargetSchema({1, "S1", "DS"}, true, kTreeBySchema, "ME"), "S1");
  EXPECT_EQ(PasteTargetSchema({2, "TABLE", "S2"}, false, kTreeBySchema, "ME"), "S2");
  EXPECT_EQ(PasteTargetSchema({0, "DS", ""}, false, kTreeBySchema, "ME"), "ME");
  EXPECT_EQ(PasteTargetSchema({1, "TABLE", "DS"}, false, kTreeByKind, "ME"), "ME");
  EXPECT_EQ(PasteTargetSchema({2, "S3", "TABLE"}, true, kTreeByKind, "ME"), "S3");
  EXPECT_EQ(PasteTargetSchema({}, false, kTreeBySchema, "ME"), "ME");
}

TEST(GrepMatches, CaseRule) {
  // Without case sensitivity COL_X matches col_x, and with it they do not; non-ASCII text matches
  // itself.
  EXPECT_TRUE(GrepMatches("create table s.t (col_x int)", "COL_X", false));
  EXPECT_FALSE(GrepMatches("create table s.t (col_x int)", "COL_X", true));
  EXPECT_TRUE(GrepMatches("名前 col_x", "名前 col_x", true));
}

}  // namespace

// &NAME, &OWNER and &TYPE match in any case. &0 is the name and &n is subItems[n-1], so &1 is
// SALES and &10 is c10.
TEST(UserCommandText, PlaceholdersAreReplacedPerItem) {
  const std::vector<std::string> subItems = {"SALES", "TABLE", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11"};
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"DROP TABLE &OWNER.&NAME", "DROP TABLE SALES.ORDERS"},
      {"drop table &owner.&name", "drop table SALES.ORDERS"},
      {"&0 &Type", "ORDERS TABLE"},
      {"&NAME &name &NaMe", "ORDERS ORDERS ORDERS"},
      // Two digits before the one digit they begin with.
      {"&10|&1|&2", "c10|SALES|TABLE"},
      // The last sub-item has no number of its own.
      {"&11", "SALES1"},
      {"SELECT 1", "SELECT 1"},
  };
  // With 11 sub-items the last, c11, has no number, so &11 reads as &1 followed by "1" and gives
  // SALES1. With no sub-items, &OWNER and &TYPE become empty while &1 is left as written. Any "&"
  // counts for HasCommandPlaceholders.
  for (const Case& c : cases) EXPECT_EQ(ReplaceCommandPlaceholders(c.text, "ORDERS", subItems), c.want) << c.text;
  EXPECT_EQ(ReplaceCommandPlaceholders("&OWNER.&TYPE.&1", "X", {}), "..&1");
  EXPECT_TRUE(HasCommandPlaceholders("A & B"));
  EXPECT_FALSE(HasCommandPlaceholders("SELECT 1"));
}

// Values from the catalogue are put in once and never read again, and
// cannot end the quotes or the comment the command's author wrote.
TEST(UserCommandText, ValuesNeverChangeTheCommandAroundThem) {
  struct Case {
    std::string text;
    std::string name;
    std::vector<std::string> subItems;
    std::string want;
  };
  // The third sub-item, used as &3, holds a quote that would end a literal.
  const std::vector<std::string> owner = {"ORVUSER", "TABLE", "x', other = 'y", "last"};
  // A name such as "&OWNER" becomes a quoted identifier and is never expanded again. A value's
  // single quotes are doubled inside the author's literal, and its double quotes are doubled
  // inside the author's quoted name.
  const Case cases[] = {
      // A placeholder inside a value stays as it is.
      {"DROP TABLE &OWNER.&NAME", "&OWNER", owner, "DROP TABLE ORVUSER.\"&OWNER\""},
      {"SELECT '&NAME'", "&1&TYPE", owner, "SELECT '&1&TYPE'"},
      // A value holding a quote: doubled inside the author's literal.
      {"COMMENT ON TABLE &OWNER.&NAME IS '&3 (checked)'", "T", owner,
       "COMMENT ON TABLE ORVUSER.T IS 'x'', other = ''y (checked)'"},
      {"SELECT * FROM \"&OWNER\".\"&NAME\"", "A\"B", owner, "SELECT * FROM \"ORVUSER\".\"A\"\"B\""},
      // A name in the statement itself goes through QuoteIdent.
      {"DROP TABLE &OWNER.&NAME", "T1 CASCADE", owner, "DROP TABLE ORVUSER.\"T1 CASCADE\""},
      {"DROP TABLE &OWNER.&NAME", "T1\nDROP TABLE T2", owner, "DROP TABLE ORVUSER.\"T1\nDROP TABLE T2\""},
      // A newline cannot leave a line comment, nor "*/" a block comment.
      {"-- &NAME\nSELECT 1", "X\nDROP TABLE T2", owner, "-- X DROP TABLE T2\nSELECT 1"},
      {"/* &NAME */ SELECT 1", "X */ DROP TABLE T2 /*", owner, "/* X * / DROP TABLE T2 /* */ SELECT 1"},
      // Nor with the author's "*" before it or "/" after it.
      {"/* *&NAME/ */ SELECT 1", "/ X *", owner, "/* * / X * / */ SELECT 1"},
      // The author's own doubled quote keeps the literal open.
      {"SELECT 'it''s &NAME'", "O'K", owner, "SELECT 'it''s O''K'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceCommandPlaceholders(c.text, c.name, c.subItems), c.want) << c.text << " / " << c.name;
}

// A value outside quotes is pasted as written, quotes and comment marks
// included: every later placeholder is placed for where it then really
// stands, so a catalogue name is never left bare inside or outside a
// literal that a value opened or closed.
TEST(UserCommandText, LaterValuesArePlacedWhereTheStatementBuiltPutsThem) {
  struct Case {
    std::string text;
    std::string pasted;  // the value of &3, pasted as written
    std::string name;
    std::string want;
  };
  // &3 is pasted raw, and the built text is then read for where each later placeholder stands. In
  // the first case the pasted quote opens a literal that the author's quote before &NAME closes,
  // so &NAME stands outside quotes and becomes "a'b""c". In the "-y" case, the author's "-" and
  // the pasted "-y" make "--", so the name's newline becomes a space.
  const Case cases[] = {
      // The pasted quote closes with the author's own: the name stands bare.
      {"UPDATE T SET C = &3 WHERE N = '&NAME'", "'", "a'b\"c", "UPDATE T SET C = ' WHERE N = '\"a'b\"\"c\"'"},
      {"SELECT &3, '&NAME'", "'x", "A B", "SELECT 'x, '\"A B\"'"},
      // A pasted quote opens a literal: the name inside it has its quotes doubled.
      {"SELECT &3 &NAME", "'", "O'K", "SELECT ' O''K"},
      {"SELECT &3 &NAME", "\"", "A\"B", "SELECT \" A\"\"B"},
      // A quote doubled inside the author's literal leaves it as it was.
      {"SELECT '&3' &NAME", "a'b", "T", "SELECT 'a''b' T"},
      // Comment marks pasted, also one completed by the author's text.
      {"SELECT &3 &NAME\nX", "--", "X\nDROP TABLE T2", "SELECT -- X DROP TABLE T2\nX"},
      {"SELECT -&3 &NAME\nX", "-y", "X\nDROP", "SELECT --y X DROP\nX"},
      {"SELECT &3 &NAME */", "/*", "X */ DROP", "SELECT /* X * / DROP */"},
      {"SELECT &3 &NAME", "/* a */", "T 1", "SELECT /* a */ \"T 1\""},
  };
  for (const Case& c : cases) {
    // Only &3 and the name change per case; &1 and &2 stay ORVUSER and TABLE.
    const std::vector<std::string> subItems = {"ORVUSER", "TABLE", c.pasted, "last"};
    EXPECT_EQ(ReplaceCommandPlaceholders(c.text, c.name, subItems), c.want) << c.text << " / " << c.pasted;
  }
}
