/*
 * Tests the script-run core through RecordingRunner, a TScriptRunPort that serves script files
 * from a map, records every statement it is sent, fails any statement that contains "FAIL", keeps
 * the log as lines and reports Esc at a chosen poll. The line helpers are called directly: remark
 * detection, remark stripping, log shortening and the end message. RunScriptList runs through
 * table-driven cases in which scripted answers to the question box choose completion-delete and
 * error-stop. RunScripts and CountScriptStatements are checked for progress counts and for how
 * they split text when separators sit inside literals, quoted names and comments. Tests that
 * change the global AppOption save it first and restore it afterwards.
 */
#include "sqlwork/core/fexecscrcore.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "sqlwork/core/ovsqlbld.h"
#include "tests/sqlwork/core/script_cases.h"

namespace {

using Lines = std::vector<std::string>;

// The window of a run: files from a table, statements recorded and failed
// when the table says so, the log as lines with "#" before marked ones, Esc
// pressed at a given poll.
class RecordingRunner : public TScriptRunPort {
 public:
  // A path missing from the map throws, which is how a test models an unreadable file. Otherwise
  // the stored lines are joined with JoinSQLLines, so the core gets one text to split, just as it
  // would from disk.
  std::string ReadScript(const std::string& path) override {
    auto file = files.find(path);
    if (file == files.end()) throw std::runtime_error(path + ": 読み込めません");
    return JoinSQLLines(file->second);
  }
  void ExecStatement(const std::string& text) override {
    sent.push_back(text);
    if (text.find("FAIL") != std::string::npos) throw std::runtime_error("JYP0001E 失敗\nline 2");
  }
  void ClearLog() override { log.clear(); }
  // Only the first line of a marked block gets the "#", which is why an error block reads "#《エラー》"
  // followed by unmarked statement lines.
  void Log(const Lines& lines, bool errorMark) override {
    for (size_t i = 0; i < lines.size(); ++i) log.push_back((errorMark && i == 0 ? "#" : "") + lines[i]);
  }
  // polls is incremented before the compare, so escapeAt 5 makes the fifth poll report Esc.
  // Because polls starts at 0 and only grows, the default of -1 never fires.
  bool EscapePressed() override { return ++polls == escapeAt; }
  void Progress(int done, int total) override { progress.push_back(std::to_string(done) + "/" + std::to_string(total)); }
  void ReportError(const std::string& message) override { errors.push_back(message); }
  // "ended" goes into the progress list so a test can check that the run closed its progress after
  // all other updates.
  void RunEnded() override { progress.push_back("ended"); }

  // Files keyed by the exact path the entries carry; the lines are joined on read.
  std::map<std::string, Lines> files;
  Lines sent;
  Lines log;
  Lines progress;
  Lines errors;
  int polls = 0;
  int escapeAt = -1;
};

// A remark is a blank line, or REM or REMARK as a whole word at the start of the line in any case,
// after optional blanks. REMOVE, REMARKS, XREM and a REM after other text are not remarks.
TEST(ScriptLines, RemarksAtTheEdgesGoAndLongStatementsAreShortened) {
  for (const char* remark : {"", "  ", "REM", "rem a note", "REM\tx", "remark", "  REMARK  ", "Remark x"})
    EXPECT_TRUE(IsRemarkLine(remark)) << remark;
  for (const char* line : {"REMOVE X", "REMARKS", "SELECT 1 -- REM", "XREM"}) EXPECT_FALSE(IsRemarkLine(line)) << line;
  std::string text;
  // Remarks are dropped only at the edges of a statement, so "REM inside" stays. The joined text
  // keeps each kept line's own ending and leaves the ending off the last line: "INSERT INTO T"
  // with "\n", then "REM inside" with "\r\n", then "VALUES (1)" with none.
  EXPECT_EQ(StripRemarkLines({{"REM a", "\r\n"},
                              {"remark", "\r\n"},
                              {"INSERT INTO T", "\n"},
                              {"REM inside", "\r\n"},
                              {"VALUES (1)", "\r\n"},
                              {"REM", "\r\n"},
                              {"", ""}},
                             text),
            (Lines{"INSERT INTO T", "REM inside", "VALUES (1)"}));
  EXPECT_EQ(text, "INSERT INTO T\nREM inside\r\nVALUES (1)");
  // Six lines log as the first three, the omission marker and the last one. Four lines are logged
  // whole.
  EXPECT_EQ(LoggedStatement({"1", "2", "3", "4", "5", "6"}), (Lines{"1", "2", "3", "  -- (中略) --", "6"}));
  EXPECT_EQ(LoggedStatement({"1", "2", "3", "4"}), (Lines{"1", "2", "3", "4"}));
  EXPECT_EQ(ScriptRunMessage(0), "スクリプトの実行を終了しました。");
  // A nonzero error count adds a second line after "\r\n" that carries the count.
  EXPECT_EQ(ScriptRunMessage(2), "スクリプトの実行を終了しました。\r\n( 2個のエラーが発生しました )");
}

// One run of the two entries: the files served, the two check answers in the question box, the
// poll at which Esc is pressed, and the expected statements, log, end message and paths left in
// the list.
struct RunCase {
  const char* name;
  std::map<std::string, Lines> files;
  bool compDel;
  bool errStop;
  int escapeAt;
  Lines sent;
  Lines log;
  std::string message;
  Lines remaining;
};

// Runs change AppOption, so the fixture copies it on construction and writes it back in the
// destructor, whatever the case leaves behind.
class ScriptRun : public testing::TestWithParam<RunCase> {
 protected:
  ScriptRun() { saved_ = AppOption; }
  ~ScriptRun() override { AppOption = saved_; }
  platform::ScopedScriptedDialogs dialogs;
  TovOption saved_;
};

// Lets gtest name a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

TEST_P(ScriptRun, SendsLogsCountsAndKeepsTheList) {
  const RunCase& c = GetParam();
  RecordingRunner runner;
  runner.files = c.files;
  runner.escapeAt = c.escapeAt;
  // A log line left from before shows that the run clears the log, since no expected log contains
  // "old".
  runner.log = {"old"};
  AppOption.Separator = "/";
  AppOption.ScriptCompDel = !c.compDel;
  AppOption.ScriptErrStop = !c.errStop;
  std::vector<TScriptEntry> entries;
  for (const char* path : {"/a.sql", "/b.sql"}) entries.push_back({path, true});
  dialogs->QueueMessage(IDYES, {c.compDel, c.errStop});
  dialogs->QueueMessage(IDOK);
  ASSERT_TRUE(RunScriptList(runner, entries, ";"));
  ASSERT_FALSE(runner.progress.empty());
  EXPECT_EQ(runner.progress.back(), "ended") << "the progress ends, also after Esc or an error stop";
  EXPECT_EQ(AppOption.Separator, ";");
  EXPECT_EQ(runner.sent, c.sent);
  EXPECT_EQ(runner.log, c.log);
  ASSERT_EQ(dialogs->messages.size(), 2u);
  EXPECT_EQ(dialogs->messages[0].text, "スクリプトを実行しますか？");
  EXPECT_EQ(dialogs->messages[1].text, c.message);
  Lines remaining;
  // What is left in entries after the run. With compDel set, each file that ran cleanly is removed
  // from the list.
  for (const TScriptEntry& e : entries) remaining.push_back(e.Path);
  EXPECT_EQ(remaining, c.remaining);
  EXPECT_EQ(AppOption.ScriptCompDel, c.compDel);
  EXPECT_EQ(AppOption.ScriptErrStop, c.errStop);
}

// In a.sql the leading remarks and the empty or remark-only batches between separators send
// nothing. "  ;  " still counts as a separator line and "REMOVE X" is no remark, so two statements
// are sent. b.sql has no closing separator, yet its last statement runs with its lines joined by
// "\r\n".
const std::map<std::string, Lines> kCleanFiles{
    {"/a.sql", {"REM first", "remark", "INSERT INTO T VALUES (1)", "  ;  ", "REMOVE X", ";", "REM", ";", ";"}},
    {"/b.sql", {"UPDATE T", "SET A = 2"}}};
// The failing statement spans six lines, so its log entry is shortened. The INSERT after it shows
// whether the run goes on past an error.
const std::map<std::string, Lines> kFailingFirst{
    {"/a.sql", {"L1", "L2", "L3", "L4", "L5", "FAIL", ";", "INSERT INTO T VALUES (3)"}},
    {"/b.sql", {"DELETE FROM T", ";"}}};
const std::string kOneError = "スクリプトの実行を終了しました。\r\n( 1個のエラーが発生しました )";
// The error block logs the shortened statement and then each line of the driver message.
const Lines kFailedLog{"", "スクリプト実行 [ /a.sql ]", "#《エラー》", "L1", "L2", "L3", "  -- (中略) --", "FAIL",
                       "JYP0001E 失敗", "line 2"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptRun,
    testing::Values(
        RunCase{"CleanFilesWithSeparatorsRemarksAndNone", kCleanFiles, true, false, -1,
                {"INSERT INTO T VALUES (1)", "REMOVE X", "UPDATE T\r\nSET A = 2"},
                {"", "スクリプト実行 [ /a.sql ]", "《正常終了》", "《正常終了》", "", "スクリプト実行 [ /b.sql ]",
                 "《正常終了》"},
                "スクリプトの実行を終了しました。",
                {}},
        RunCase{"CleanFilesStayWithoutCompDel", kCleanFiles, false, false, -1,
                {"INSERT INTO T VALUES (1)", "REMOVE X", "UPDATE T\r\nSET A = 2"},
                {"", "スクリプト実行 [ /a.sql ]", "《正常終了》", "《正常終了》", "", "スクリプト実行 [ /b.sql ]",
                 "《正常終了》"},
                "スクリプトの実行を終了しました。",
                {"/a.sql", "/b.sql"}},
        RunCase{"AnErrorGoesOnAndOnlyTheFailedFileStays", kFailingFirst, true, false, -1,
                {"L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nFAIL", "INSERT INTO T VALUES (3)", "DELETE FROM T"},
                [] {
                  // Without error-stop, the rest of a.sql succeeds and b.sql logs its own block.
                  Lines log = kFailedLog;
                  for (const char* l : {"《正常終了》", "", "スクリプト実行 [ /b.sql ]", "《正常終了》"}) log.push_back(l);
                  return log;
                }(),
                kOneError,
                {"/a.sql"}},
        RunCase{"AnErrorStopKeepsTheFilesNotRun", kFailingFirst, true, true, -1,
                {"L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nFAIL"}, kFailedLog, kOneError, {"/a.sql", "/b.sql"}},
        // Esc before the fifth line: the statement collected is dropped,
        // and nothing not run to its end leaves the list.
        RunCase{"EscStopsBeforeTheNextLine", kCleanFiles, true, false, 5,
                {"INSERT INTO T VALUES (1)"},
                {"", "スクリプト実行 [ /a.sql ]", "《正常終了》"},
                "スクリプトの実行を終了しました。",
                {"/a.sql", "/b.sql"}},
        RunCase{"AnUnreadableFileCountsAndEndsTheRun", {{"/b.sql", {"DELETE FROM T"}}}, true, false, -1, {}, {},
                kOneError, {"/a.sql", "/b.sql"}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The progress of a run counts statements of every file of the run,
// known before the first runs: a failed one counts, a remark-only one does
// not, a last one left open counts, an unreadable file counts nothing.
TEST(ScriptProgress, CountsTheStatementsOfTheWholeRun) {
  struct Case {
    const char* name;
    std::map<std::string, Lines> files;
    int escapeAt;
    Lines progress;
  };
  // Totals are counted over both files before the run starts. kCleanFiles gives 2 + 1 = 3. The
  // open literal swallows its separator, so a.sql holds one statement and the total is 1 + 1 = 2.
  // A missing a.sql counts nothing, and the run ends after "0/2". RunScripts adds no "ended" entry
  // to these lists.
  const Case cases[] = {
      {"clean files", kCleanFiles, -1, {"0/3", "1/3", "2/3", "3/3"}},
      {"a failure goes on", kFailingFirst, -1, {"0/3", "1/3", "2/3", "3/3"}},
      {"Esc stops it", kCleanFiles, 5, {"0/3", "1/3"}},
      {"a literal left open", {{"/a.sql", {"INSERT INTO T VALUES ('a", ";"}}, {"/b.sql", {"DELETE FROM T"}}}, -1,
       {"0/2", "1/2", "2/2"}},
      {"an unreadable file", {{"/b.sql", {"DELETE FROM T", ";", "COMMIT"}}}, -1, {"0/2"}},
  };
  for (const Case& c : cases) {
    RecordingRunner runner;
    runner.files = c.files;
    runner.escapeAt = c.escapeAt;
    std::vector<TScriptEntry> entries{{"/a.sql", false}, {"/b.sql", false}};
    RunScripts(runner, entries, ";", false);
    EXPECT_EQ(runner.progress, c.progress) << c.name;
  }
  // The two empty batches and the remark-only batch are not counted, while the final SELECT counts
  // even without a closing separator.
  EXPECT_EQ(CountScriptStatements("SELECT 1\n;\n;\nREM x\n;\nSELECT 2", ";"), 2);
  EXPECT_EQ(CountScriptStatements("", ";"), 0);
}

// A separator line inside a literal, a quoted name or a block comment is the
// statement's text: a commented-out part of a script stays out of the run.
TEST(ScriptSplit, SeparatorLinesInsideLiteralsAndCommentsEndNothing) {
  RecordingRunner runner;
  runner.files["/c.sql"] = {"/*", "DROP TABLE T", ";", "*/", "INSERT INTO T VALUES ('a", ";", "  b  ')", ";",
                            "SELECT \"x", ";", "\" FROM T", ";", "-- it's", "DELETE FROM T", ";", "COMMIT"};
  std::vector<TScriptEntry> entries{{"/c.sql", false}};
  // The ";" inside the block comment, the literal and the quoted name ends nothing. "-- it's" is a
  // line comment, so its quote opens no literal and the next ";" ends the DELETE. Lines are sent
  // joined by "\r\n".
  EXPECT_EQ(RunScripts(runner, entries, ";", true), 0);
  EXPECT_EQ(runner.sent, (Lines{"/*\r\nDROP TABLE T\r\n;\r\n*/\r\nINSERT INTO T VALUES ('a\r\n;\r\n  b  ')",
                                "SELECT \"x\r\n;\r\n\" FROM T", "-- it's\r\nDELETE FROM T", "COMMIT"}));
}

TEST(ScriptSplit, FileLinesKeepTheirEndsAndAByteOrderMarkIsNoText) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<TScriptLine> lines;
  };
  // A byte order mark is dropped only at the very start, and a mark alone yields no lines. "\n",
  // "\r" and "\r\n" each end a line. A final break adds no empty last line, so "\r\n\r\n" gives
  // one empty line after "C".
  const Case cases[] = {
      {"empty", "", {}},
      {"a mark alone", "\xEF\xBB\xBF", {}},
      {"a mark before the first line", "\xEF\xBB\xBF" "A\r\nB", {{"A", "\r\n"}, {"B", ""}}},
      {"a mark inside is text", "A\n\xEF\xBB\xBF", {{"A", "\n"}, {"\xEF\xBB\xBF", ""}}},
      {"every kind of line end", "A\nB\rC\r\n\r\n", {{"A", "\n"}, {"B", "\r"}, {"C", "\r\n"}, {"", "\r\n"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptFileLines(c.text), c.lines) << c.name;
}

// The runner reads remark lines as the window does: their quotes and
// comment openers leave later separators alone, and a batch of remarks and
// comments alone is not sent.
TEST(ScriptSplit, ScriptsRunAsWritten) {
  const TovOption saved = AppOption;
  // The same cases drive the editor runner in fsqlcore_test, and the runner's expected statements
  // are kept in c.runner.
  for (const testing_scripts::ScriptCase& c : testing_scripts::ScriptCases()) {
    SCOPED_TRACE(c.name);
    RecordingRunner runner;
    runner.files["/s.sql"] = testing_scripts::ScriptLines(c);
    std::vector<TScriptEntry> entries{{"/s.sql", false}};
    EXPECT_EQ(RunScripts(runner, entries, c.separator, true), 0);
    EXPECT_EQ(runner.sent, c.runner);
    EXPECT_TRUE(entries[0].RanCleanly);
  }
  AppOption = saved;
}

// A file whose last statement leaves a literal open fails without sending
// it; the log names the line of the file where the literal opens.
TEST(ScriptSplit, AnUnclosedLiteralFailsUnsentNamingItsLine) {
  RecordingRunner runner;
  runner.files["/u.sql"] = {"DELETE FROM T", ";", "REM don't", "INSERT INTO T", "VALUES ('a", ";", "DELETE FROM U"};
  std::vector<TScriptEntry> entries{{"/u.sql", true}};
  // RunScripts returns the number of errors, which is 1 here.
  EXPECT_EQ(RunScripts(runner, entries, ";", false), 1);
  EXPECT_EQ(runner.sent, Lines{"DELETE FROM T"});
  EXPECT_EQ(runner.log, (Lines{"", "スクリプト実行 [ /u.sql ]", "《正常終了》", "#《エラー》", "INSERT INTO T",
                               "VALUES ('a", ";", "DELETE FROM U",
                               "5 行目で始まる文字列が閉じられていません。"}));
  EXPECT_FALSE(entries[0].RanCleanly);
}

// Answering No stores the checked choices and nothing else: the separator stays "/", the log is
// not cleared and nothing is sent.
TEST(ScriptRunQuestion, NoRunsNothingButKeepsTheChoices) {
  platform::ScopedScriptedDialogs dialogs;
  const TovOption saved = AppOption;
  RecordingRunner runner;
  runner.log = {"kept"};
  std::vector<TScriptEntry> entries{{"/a.sql", false}};
  AppOption.Separator = "/";
  dialogs->QueueMessage(IDNO, {true, true});
  EXPECT_FALSE(RunScriptList(runner, entries, ";"));
  EXPECT_TRUE(AppOption.ScriptCompDel && AppOption.ScriptErrStop);
  EXPECT_EQ(AppOption.Separator, "/");
  EXPECT_EQ(runner.log, Lines{"kept"});
  EXPECT_TRUE(runner.sent.empty());
  AppOption = saved;
}

TEST(ScriptList, ScrollRangeAndSortDirections) {
  EXPECT_EQ(ScriptListExtent({}), 0);
  // The extent is the sum of the widths, 40 + 300 + 120 = 470, and 0 for none.
  EXPECT_EQ(ScriptListExtent({40, 300, 120}), 470);
  // Each column keeps its own direction, ascending first.
  TSortDirections directions;
  // Next returns true for ascending. Each column starts ascending and flips on every call of its
  // own, so column 2 gives true, false, true while column 0 flips between those calls.
  EXPECT_TRUE(directions.Next(2));
  EXPECT_TRUE(directions.Next(0));
  EXPECT_FALSE(directions.Next(2));
  EXPECT_FALSE(directions.Next(0));
  EXPECT_TRUE(directions.Next(2));
  EXPECT_TRUE(directions.Next(1));
}

}  // namespace
