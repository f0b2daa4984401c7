/*
 * Tests TSQLRunner, the core that runs editor text, through RecordingWindow. RecordingWindow
 * serves as both the window port and the transaction port and logs each call in order as an event.
 * SQLRun saves AppOption, sets ";" and auto-commit, and restores the options when each test ends.
 * Its Run sets the window's last line to the text's last index before handing the lines to the
 * runner. Separate tests cover the pure helpers (parameter-grid sync, executed lines, elapsed
 * text, page captions, edited line breaks) and plan mode, through RecordingPlanFrame.
 */
#include "sqlwork/core/fsqlcore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/sqlmarkers.h"
#include "tests/sqlwork/core/script_cases.h"

namespace {

using Lines = std::vector<std::string>;

// The window of a run: records what the run asks of it, in order, and
// answers from what the test scripted.
class RecordingWindow : public TSQLWindowPort, public TTransactionPort {
 public:
  // ---- TTransactionPort ----
  bool InTransaction() const override { return inTransaction; }
  // Each transaction call logs an event and flips inTransaction, so a case can set it beforehand
  // and read it back afterwards.
  void BeginTrans() override {
    events.push_back("begin");
    inTransaction = true;
  }
  void CommitTrans() override {
    events.push_back("commit");
    inTransaction = false;
  }
  void RollbackTrans() override {
    events.push_back("rollback");
    inTransaction = false;
  }

  // ---- TSQLWindowPort ----
  TTransactionPort& Transactions() override { return *this; }
  void DiscardResults() override { events.push_back("discard"); }
  // The frame is logged as "index own" or "index new". The text is kept for the later open or
  // exec. Bind names are parsed from the markers only when a parameter check is asked for.
  std::vector<std::string> PrepareStatement(int index, bool ownFrame, const std::string& text,
                                            bool paramCheck) override {
    frames.push_back(std::to_string(index) + (ownFrame ? " own" : " new"));
    text_ = text;
    return paramCheck ? platform::ConvertMarkers(text).names : std::vector<std::string>{};
  }
  void BindValues(const std::vector<std::string>& values) override { bound.push_back(values); }
  void OpenResult(const std::string& text) override {
    Run("open", text);
    // The runner must open the very text it prepared.
    EXPECT_EQ(text, text_);
  }
  void AddResultPage(const std::string& caption) override { pages.push_back(caption); }
  int ExecStatement() override {
    Run("exec", text_);
    // The affected count comes from the map, defaulting to 0; "DELETE FROM A" set to 3 gives the
    // box text "(対象：3 レコード )".
    return affected.count(text_) ? affected[text_] : 0;
  }
  void FinishStatement() override {}
  // Logged as "first-current message", e.g. "position 2-2 ...", so tests can see which editor
  // lines the runner marked.
  void ShowErrorPosition(int firstLine, int currentLine, const std::string& message) override {
    events.push_back("position " + std::to_string(firstLine) + "-" + std::to_string(currentLine) + " " + message);
  }
  void SetStatusText(const std::string& text) override { status.push_back(text); }
  // The grid lives in the window, so whatever the runner shows is what the next run reads back.
  TParamGrid ParamGrid() const override { return grid; }
  void ShowParamGrid(const TParamGrid& shown) override { grid = shown; }
  int LastLineIndex() const override { return lastLine; }

  // Statements opened or executed, as "open TEXT" / "exec TEXT".
  Lines Statements() const {
    // Keeps only the open and exec events, dropping transaction, discard and position entries.
    Lines run;
    for (const std::string& e : events)
      if (e.rfind("open ", 0) == 0 || e.rfind("exec ", 0) == 0) run.push_back(e);
    return run;
  }

  Lines events;
  Lines frames;
  Lines pages;
  Lines status;
  std::vector<Lines> bound;
  std::map<std::string, std::string> failures;  // statement text -> driver message
  std::map<std::string, int> affected;
  TParamGrid grid;
  bool inTransaction = false;
  // Index of the editor's last line. Run sets it, and runner.Run called directly leaves it as it
  // was.
  int lastLine = 0;

 private:
  // The event is logged before the scripted failure is thrown, so a failing statement still
  // appears in Statements().
  void Run(const char* kind, const std::string& text) {
    events.push_back(std::string(kind) + " " + text);
    const auto failure = failures.find(text);
    if (failure != failures.end()) throw std::runtime_error(failure->second);
  }
  std::string text_;
};

class SQLRun : public testing::Test {
 protected:
  SQLRun() {
    saved_ = AppOption;
    AppOption.Separator = ";";
    AppOption.AutoCommit = true;
  }
  ~SQLRun() override { AppOption = saved_; }

  // Runs the lines as the whole editor text.
  void Run(const Lines& lines, const std::string& separatorEdit = "") {
    // A one-line text gives 0, which is why a failure of a single statement is reported as
    // "position 0-0".
    window.lastLine = static_cast<int>(lines.size()) - 1;
    runner.Run(lines, separatorEdit);
  }
  Lines Boxes() {
    Lines texts;
    for (const platform::MessageRequest& m : dialogs->messages) texts.push_back(m.text);
    return texts;
  }
  // The check items of the n-th box.
  Lines Checks(size_t n) {
    Lines items;
    for (const platform::DialogCheck& c : dialogs->messages.at(n).checks) items.push_back(c.caption);
    return items;
  }

  platform::ScopedScriptedDialogs dialogs;
  RecordingWindow window;
  // Declared after window, so the window exists before the runner that takes it by reference is
  // built.
  TSQLRunner runner{window};
  TovOption saved_;
};

TEST_F(SQLRun, StatementsEndAtSeparatorLinesAndOnlySelectsOpen) {
  struct Case {
    const char* name;
    Lines lines;
    std::string separatorEdit;
    Lines statements;
  };
  // A separator line may have blanks around it but nothing else; "; -- end" is no separator, and
  // its comment is stripped to "; ". The GO edit matches case-sensitively. Only text starting with
  // SELECT, in any case, is opened, so parenthesised and WITH statements are executed. Blanks are
  // trimmed outside literals, while a block comment leaves its lines behind as empty lines.
  const Case cases[] = {
      {"separator line", {"SELECT * FROM A", ";", "SELECT * FROM B"}, "",
       {"open SELECT * FROM A", "open SELECT * FROM B"}},
      {"blanks around it", {"SELECT * FROM A", " \t;  ", "SELECT * FROM B"}, "",
       {"open SELECT * FROM A", "open SELECT * FROM B"}},
      {"comment after it", {"SELECT * FROM A", "; -- end", "SELECT * FROM B"}, "",
       {"open SELECT * FROM A\r\n; \r\nSELECT * FROM B"}},
      {"separator inside a line", {"SELECT 1 FROM T;"}, "", {"open SELECT 1 FROM T;"}},
      {"GO edit", {"UPDATE T SET A = 1", "GO", "DELETE FROM T"}, "GO",
       {"exec UPDATE T SET A = 1", "exec DELETE FROM T"}},
      {"go is no GO", {"UPDATE T SET A = 1", "go", "DELETE FROM T"}, "GO",
       {"exec UPDATE T SET A = 1\r\ngo\r\nDELETE FROM T"}},
      {"trailing separator", {"DELETE FROM T", ";"}, "", {"exec DELETE FROM T"}},
      {"two in a row", {"DELETE FROM T", ";", ";", "DELETE FROM U"}, "", {"exec DELETE FROM T", "exec DELETE FROM U"}},
      {"parenthesised select", {"(SELECT 1 FROM T)"}, "", {"exec (SELECT 1 FROM T)"}},
      {"WITH", {"WITH X AS (SELECT 1 FROM T)", "SELECT * FROM X"}, "",
       {"exec WITH X AS (SELECT 1 FROM T)\r\nSELECT * FROM X"}},
      {"comment-only statement", {"-- nothing here", "/* nor here */", ";", "  select 1 FROM T  "}, "",
       {"open select 1 FROM T"}},
      // What a literal, a quoted name or a comment holds reaches the server
      // as typed: their lines keep their blanks, and a separator line inside
      // them ends nothing.
      {"multi-line literal",
       {"  INSERT INTO T VALUES ('first  ", "    indented  ", ";", "  last')  ", ";", "SELECT * FROM T"}, "",
       {"exec INSERT INTO T VALUES ('first  \r\n    indented  \r\n;\r\n  last')", "open SELECT * FROM T"}},
      {"quoted name", {"SELECT 1 AS \"a ", ";", "  b\" FROM T"}, "", {"open SELECT 1 AS \"a \r\n;\r\n  b\" FROM T"}},
      {"commented-out block", {"/*", "DELETE FROM T", ";", "*/", "SELECT * FROM A", ";", "SELECT * FROM B"}, "",
       {"open \r\n\r\n\r\n\r\nSELECT * FROM A", "open SELECT * FROM B"}},
      {"quote in a line comment", {"SELECT 1 FROM A -- it's", ";", "SELECT 2 FROM B"}, "",
       {"open SELECT 1 FROM A ", "open SELECT 2 FROM B"}},
      {"doubled quote", {"UPDATE T SET A = 'it''s", ";", "x'", ";", "DELETE FROM T"}, "",
       {"exec UPDATE T SET A = 'it''s\r\n;\r\nx'", "exec DELETE FROM T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case with an edit stores it in the option, so each case starts again from ";".
    AppOption.Separator = ";";
    window.events.clear();
    Run(c.lines, c.separatorEdit);
    EXPECT_EQ(window.Statements(), c.statements);
  }
  EXPECT_EQ(AppOption.Separator, ";") << "the last run's empty edit left the option";
  // No answers are queued here, so every box shown must count as unanswered.
  EXPECT_EQ(dialogs->unanswered, static_cast<int>(dialogs->messages.size()));
}

// Remark lines are no SQL: their quotes and comment openers leave the
// separators after them alone; comments and remarks alone send nothing; a
// formatted script runs as the same statements.
TEST_F(SQLRun, ScriptsRunAsWritten) {
  // The same cases as the script runner's, checked against the editor's expectations in c.window.
  for (const testing_scripts::ScriptCase& c : testing_scripts::ScriptCases()) {
    SCOPED_TRACE(c.name);
    const Lines lines = testing_scripts::ScriptLines(c);
    window.events.clear();
    Run(lines, c.separator);
    EXPECT_EQ(window.Statements(), c.window);
  }
}

// A literal or quoted name that never closes would take the rest of the
// text: the statement is not sent, and the message names the line where the
// quote opens, counted from the editor row the run starts on.
TEST_F(SQLRun, AnUnclosedQuoteIsNotSentAndItsLineIsNamed) {
  struct Case {
    const char* name;
    Lines lines;
    int firstRow;
    std::string message;
  };
  const Case cases[] = {
      {"literal", {"DELETE FROM A", ";", "REM it's fine", "INSERT INTO T", "VALUES ('it''s", ";", "DELETE FROM B"}, 0,
       "5 行目で始まる文字列が閉じられていません。"},
      {"quoted name in a selection", {"SELECT \"a FROM T", "", "DELETE FROM B"}, 10,
       "11 行目で始まる引用符付きの名前が閉じられていません。"},
      {"closed and opened again", {"UPDATE T SET A = 'x'", "WHERE B = 'y' OR C = 'z", ";"}, 0,
       "2 行目で始まる文字列が閉じられていません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.events.clear();
    dialogs->messages.clear();
    window.lastLine = static_cast<int>(c.lines.size()) - 1;
    runner.Run(c.lines, "", nullptr, c.firstRow);
    for (const std::string& sent : window.Statements()) EXPECT_EQ(sent.find("FROM B"), std::string::npos) << sent;
    ASSERT_FALSE(dialogs->messages.empty());
    EXPECT_EQ(dialogs->messages.back().text, c.message);
    EXPECT_EQ(dialogs->messages.back().flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  }
}

// Cutting and comment stripping read each line once: a long line of many
// comments costs about what a line of plain text of the same length does.
TEST_F(SQLRun, ALongLineOfCommentsCutsInLinearTime) {
  // A 1 MiB line makes a cost above linear stand far out from timing noise.
  constexpr size_t kLineBytes = 1 << 20;
  constexpr int kRounds = 3;
  constexpr double kBound = 3.0;
  const auto line = [&](std::string_view piece) {
    std::string text = "SELECT 1";
    while (text.size() < kLineBytes) text += piece;
    return text + " FROM T";
  };
  const std::string plain = line(" + 1 + 2 + 3 + 4 ");
  const std::string comments = line(" + /* x */ 1 ");
  // Both lines start the same way, so both statements are of the same kind and only the comments
  // differ.
  ASSERT_EQ(std::string_view(plain).substr(0, 8), std::string_view(comments).substr(0, 8));
  // The fastest of three rounds is compared, so one slow round does not decide the result.
  const auto best = [&](const std::string& text) {
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int round = 0; round < kRounds; ++round) {
      window.events.clear();
      const auto start = std::chrono::steady_clock::now();
      Run({text, ";", text});
      fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    }
    return std::chrono::duration<double>(fastest).count();
  };
  const double plainSeconds = best(plain);
  const double commentSeconds = best(comments);
  EXPECT_EQ(window.Statements().size(), 2u);
  // The comment line may take under three times as long as the plain one.
  EXPECT_LT(commentSeconds, kBound * plainSeconds) << commentSeconds << " s against " << plainSeconds << " s";
}

// A non-empty edit becomes the option, and an empty edit leaves the last one in place.
TEST_F(SQLRun, SeparatorEditBecomesTheOption) {
  Run({"DELETE FROM T"}, "GO");
  EXPECT_EQ(AppOption.Separator, "GO");
  Run({"DELETE FROM T"}, "");
  EXPECT_EQ(AppOption.Separator, "GO");
}

TEST_F(SQLRun, TransactionsFollowAutoCommit) {
  struct Case {
    const char* name;
    bool autoCommit;
    bool openBefore;
    std::string statement;
    Lines events;
    bool openAfter;
  };
  // With auto-commit, an open transaction is committed first, then each statement gets a begin and
  // a commit. A failure leaves the transaction open with no rollback. Without auto-commit, a begin
  // happens only when none is open, and nothing is committed.
  const Case cases[] = {
      {"on, select", true, false, "SELECT 1 FROM T", {"begin", "open SELECT 1 FROM T", "commit"}, false},
      {"on, select, open before", true, true, "SELECT 1 FROM T",
       {"commit", "begin", "open SELECT 1 FROM T", "commit"}, false},
      {"on, dml", true, false, "DELETE FROM T", {"begin", "exec DELETE FROM T", "commit"}, false},
      {"on, failure", true, false, "DELETE FROM BAD",
       {"begin", "exec DELETE FROM BAD", "position 0-0 no table"}, true},
      {"off, select", false, false, "SELECT 1 FROM T", {"begin", "open SELECT 1 FROM T"}, true},
      {"off, dml, open before", false, true, "DELETE FROM T", {"exec DELETE FROM T"}, true},
      {"off, failure", false, true, "DELETE FROM BAD", {"exec DELETE FROM BAD", "position 0-0 no table"}, true},
  };
  window.failures["DELETE FROM BAD"] = "no table";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppOption.AutoCommit = c.autoCommit;
    window.inTransaction = c.openBefore;
    window.events.clear();
    Run({c.statement});
    // The first event of every run is "discard", so it is skipped.
    Lines events(window.events.begin() + 1, window.events.end());  // after "discard"
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(window.inTransaction, c.openAfter);
  }
}

// Boxes shown before the last statement offer a check item: a row-count box offers no further
// boxes, and an error box offers continue. The error is answered with continue checked, so B still
// runs.
TEST_F(SQLRun, BoxesOfferTheirCheckItemsExceptOnTheLastStatement) {
  window.affected["DELETE FROM A"] = 3;
  window.failures["DELETE FROM BAD"] = "[ODBC] 表が存在しません";
  dialogs->QueueMessage(IDOK);          // row count of A
  dialogs->QueueMessage(IDOK, {true});  // error: go on
  dialogs->QueueMessage(IDOK);          // row count of B, the last
  Run({"DELETE FROM A", ";", "DELETE FROM BAD", ";", "DELETE FROM B"});
  EXPECT_EQ(Boxes(), (Lines{" SQLを実行しました。\r\n(対象：3 レコード )", "[ODBC] 表が存在しません",
                            " SQLを実行しました。\r\n(対象：0 レコード )"}));
  EXPECT_EQ(Checks(0), Lines{kNoFurtherResultBoxes});
  EXPECT_EQ(Checks(1), Lines{kContinueAfterError});
  EXPECT_EQ(Checks(2), Lines{}) << "the last statement offers nothing";
  EXPECT_EQ(dialogs->messages[0].flags, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(dialogs->messages[1].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(window.events[6], "position 2-2 [ODBC] 表が存在しません");
  EXPECT_EQ(window.Statements().size(), 3u);
  EXPECT_EQ(dialogs->unanswered, 0);
}

TEST_F(SQLRun, ErrorStopsUnlessContinueIsCheckedAndTheLastAlwaysEnds) {
  window.failures["DELETE FROM BAD"] = "bad";
  // Continue is left unchecked, so the error ends the run before DELETE FROM B.
  dialogs->QueueMessage(IDOK);  // error, continue left unchecked
  Run({"DELETE FROM BAD", ";", "DELETE FROM B"});
  EXPECT_EQ(window.Statements(), Lines{"exec DELETE FROM BAD"});

  window.events.clear();
  dialogs->QueueMessage(IDOK);  // row count of A
  // The error of the last statement offers no check item, since no statement is left to continue
  // to.
  Run({"DELETE FROM A", ";", "DELETE FROM BAD"});
  EXPECT_EQ(dialogs->messages.back().checks.size(), 0u);
  EXPECT_EQ(window.Statements(), (Lines{"exec DELETE FROM A", "exec DELETE FROM BAD"}));
}

TEST_F(SQLRun, NoFurtherBoxesHoldsForTheRunOnly) {
  // Checking the item on the first row-count box suppresses the other two boxes of this run.
  dialogs->QueueMessage(IDOK, {true});
  Run({"DELETE FROM A", ";", "DELETE FROM B", ";", "DELETE FROM C"});
  EXPECT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(window.Statements().size(), 3u);
  dialogs->QueueMessage(IDOK);
  dialogs->QueueMessage(IDOK);
  Run({"DELETE FROM A", ";", "DELETE FROM B"});
  EXPECT_EQ(dialogs->messages.size(), 3u) << "the next run shows them again";
  // In the next run the item is shown unchecked again.
  EXPECT_FALSE(dialogs->messages[1].checks[0].checked);
}

TEST_F(SQLRun, SelectResultsGetPagesAndLaterStatementsNewFrames) {
  dialogs->QueueMessage(IDOK, {true});
  // Statements use the window's own frame until the first SELECT result is shown, and each
  // statement after it gets a new frame. Results after the first get their own pages, numbered
  // from 2.
  Run({"DELETE FROM A", ";", "SELECT * FROM A", ";", "DELETE FROM B", ";", "SELECT * FROM B", ";", "SELECT 1 FROM C"});
  EXPECT_EQ(window.frames, (Lines{"0 own", "1 own", "2 new", "3 new", "4 new"}));
  EXPECT_EQ(window.pages, (Lines{"結果2", "結果3"}));
  EXPECT_EQ(runner.ResultCount, 3);
  EXPECT_EQ(runner.StatementIndex, 5);
  EXPECT_EQ(window.status.back(), "処理時間：00:00:00");

  window.pages.clear();
  window.frames.clear();
  window.events.clear();
  // A new run first discards the old results and starts again from frame 0 on the own frame.
  Run({"SELECT 1 FROM C"});
  EXPECT_EQ(window.events.front(), "discard");
  EXPECT_EQ(window.frames, Lines{"0 own"}) << "a new run starts on the own frame";
  EXPECT_EQ(runner.ResultCount, 1);
}

TEST_F(SQLRun, ASelectWithoutResultSetCountsAsExecuted) {
  // This failure text marks a SELECT that returned no rows to show. The runner counts it as a
  // result and shows the executed box instead of an error, adds no page, and commits.
  window.failures["SELECT NOTHING"] = "qryData: CommandText does not return a result set";
  Run({"SELECT NOTHING", ";", "SELECT 1 FROM T"});
  EXPECT_EQ(Boxes(), Lines{kExecutedMessage});
  EXPECT_EQ(Checks(0), Lines{kNoFurtherResultBoxes});
  EXPECT_EQ(dialogs->messages[0].flags, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(window.frames, (Lines{"0 own", "1 own"})) << "no result shown yet";
  EXPECT_TRUE(window.pages.empty());
  EXPECT_EQ(runner.ResultCount, 1);
  EXPECT_EQ(window.events.back(), "commit");
}

TEST_F(SQLRun, BindVariablesAskFirstThenBind) {
  const Lines statement = {"UPDATE T SET A = :A WHERE B = :B"};
  // Statements with bind markers show the grid with empty values and a status prompt, and the
  // first run sends nothing and shows no box.
  Run(statement);
  EXPECT_TRUE(window.Statements().empty());
  EXPECT_EQ(window.status, Lines{kEnterBindValues});
  EXPECT_EQ(window.grid, (TParamGrid{true, {"A", "B"}, {"", ""}}));
  EXPECT_EQ(dialogs->messages.size(), 0u);

  window.grid.Values = {"1", "x"};
  // With values in the grid, the next run binds them in order and executes.
  Run(statement);
  EXPECT_EQ(window.bound, std::vector<Lines>{(Lines{"1", "x"})});
  EXPECT_EQ(window.Statements(), Lines{"exec UPDATE T SET A = :A WHERE B = :B"});

  window.events.clear();
  Run({"UPDATE T SET A = :A WHERE C = :C"});
  EXPECT_TRUE(window.Statements().empty()) << "a changed name asks again";
  // A value is kept where the same name stays at the same position, so A keeps "1" and the new C
  // starts empty.
  EXPECT_EQ(window.grid, (TParamGrid{true, {"A", "C"}, {"1", ""}}));

  Run({"CREATE TABLE T2 (A INT DEFAULT :X)"});
  // CREATE skips the parameter check, so the :X is sent as written and the grid is hidden.
  EXPECT_EQ(window.Statements(), Lines{"exec CREATE TABLE T2 (A INT DEFAULT :X)"}) << "CREATE never asks";
  EXPECT_FALSE(window.grid.Visible);
}

TEST(ParamGridRule, HiddenGridOrOtherLengthAlwaysAsks) {
  struct Case {
    const char* name;
    TParamGrid before;
    Lines names;
    bool changed;
    TParamGrid after;
  };
  // SyncParamRows returns true, meaning the user must be asked, when the grid was hidden or the
  // name list differs in length or order. A name is kept where it and its position match. With no
  // names the grid is hidden, its rows stay as they were, and it returns false.
  const Case cases[] = {
      {"hidden with the same names", {false, {"A"}, {"1"}}, {"A"}, true, {true, {"A"}, {"1"}}},
      {"same names shown", {true, {"A", "B"}, {"1", "2"}}, {"A", "B"}, false, {true, {"A", "B"}, {"1", "2"}}},
      {"longer", {true, {"A"}, {"1"}}, {"A", "B"}, true, {true, {"A", "B"}, {"1", ""}}},
      {"shorter", {true, {"A", "B"}, {"1", "2"}}, {"A"}, true, {true, {"A"}, {"1"}}},
      {"reordered", {true, {"A", "B"}, {"1", "2"}}, {"B", "A"}, true, {true, {"B", "A"}, {"", ""}}},
      {"no parameters", {true, {"A"}, {"1"}}, {}, false, {false, {"A"}, {"1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TParamGrid grid = c.before;
    EXPECT_EQ(SyncParamRows(grid, c.names), c.changed);
    EXPECT_EQ(grid, c.after);
  }
}

TEST(RunText, PartialLinesEnablingAndTexts) {
  const Lines editor = {"A", "B"};
  // A non-empty selection replaces the editor lines only when the flag is set, and its trailing
  // "\r\n" yields an empty last line.
  EXPECT_EQ(ExecutedLines(editor, "x\r\ny\r\n", true), (Lines{"x", "y", ""}));
  EXPECT_EQ(ExecutedLines(editor, "x\r\ny", false), editor);
  EXPECT_EQ(ExecutedLines(editor, "", true), editor);
  // Empty text and a lone line break leave the run disabled, while a blank or two line breaks
  // enable it.
  EXPECT_FALSE(ExecEnabled(""));
  EXPECT_FALSE(ExecEnabled("\r\n"));
  EXPECT_TRUE(ExecEnabled(" "));
  EXPECT_TRUE(ExecEnabled("\r\n\r\n"));
  // Elapsed time is cut to whole seconds, and the hours grow past two digits without wrapping,
  // e.g. 123 hours gives "123:01:00".
  EXPECT_EQ(ElapsedText(std::chrono::seconds(3 * 3600 + 25 * 60 + 7)), "処理時間：03:25:07");
  EXPECT_EQ(ElapsedText(std::chrono::milliseconds(999)), "処理時間：00:00:00");
  EXPECT_EQ(ElapsedText(std::chrono::seconds(10 * 3600 + 59 * 60 + 10)), "処理時間：10:59:10");
  EXPECT_EQ(ElapsedText(std::chrono::seconds(123 * 3600 + 60)), "処理時間：123:01:00");
  // The first result page has no number, and later ones append theirs.
  EXPECT_EQ(ResultPageCaption(1), "結果");
  EXPECT_EQ(ResultPageCaption(12), "結果12");
}

}  // namespace

namespace {

// The plan frame of a plan-mode run: records the statement it was handed
// and fails when told to.
class RecordingPlanFrame : public TPlanFramePort {
 public:
  // Records the statement and returns the bind names parsed from its markers.
  std::vector<std::string> SetPlanSQL(const std::string& text) override {
    statements.push_back(text);
    return platform::ConvertMarkers(text).names;
  }
  // The call is counted before any scripted failure is thrown, so a failed plan is counted too.
  void ExecutePlan() override {
    ++executed;
    if (!failure.empty()) throw std::runtime_error(failure);
  }
  Lines statements;
  int executed = 0;
  std::string failure;
};

TEST_F(SQLRun, PlanModeHandsTheFirstStatementToTheFrameAndNothingRuns) {
  RecordingPlanFrame plan;
  window.lastLine = 4;
  // Only the first statement reaches the frame, and the leading empty line and the indentation of
  // WHERE are dropped. The window opens no transaction of its own, and no result or box is shown.
  runner.Run({"", "SELECT * FROM A", "  WHERE X = 1", ";", "SELECT * FROM B"}, "", &plan);
  EXPECT_EQ(plan.statements, Lines{"SELECT * FROM A\r\nWHERE X = 1"});
  EXPECT_EQ(plan.executed, 1);
  EXPECT_TRUE(window.Statements().empty());
  EXPECT_TRUE(window.pages.empty());
  EXPECT_EQ(window.events, Lines{"discard"}) << "no transaction of the window's own";
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(window.status.size(), 1u);
  EXPECT_EQ(window.status[0].rfind("処理時間：", 0), 0u);

  // Bind variables are asked for first; the run then ends silently.
  plan.statements.clear();
  // An unfilled parameter only shows the grid, so the frame executes nothing and the count stays
  // 1. The next run executes with the grid as it is.
  runner.Run({"SELECT * FROM A WHERE X = :X"}, "", &plan);
  EXPECT_EQ(plan.executed, 1);
  EXPECT_TRUE(window.grid.Visible);
  EXPECT_EQ(window.status.back(), "バインド変数値を入力して下さい。");
  runner.Run({"SELECT * FROM A WHERE X = :X"}, "", &plan);
  EXPECT_EQ(plan.executed, 2);

  // A failure places the caret over the whole text and shows the message.
  plan.failure = "表がありません";
  dialogs->QueueMessage(IDOK);
  runner.Run({"SELECT * FROM A WHERE X = :X"}, "", &plan);
  EXPECT_EQ(window.events.back(), "position 0-4 表がありません");
  EXPECT_EQ(Boxes(), Lines{"表がありません"});
  EXPECT_EQ(dialogs->messages[0].flags & static_cast<unsigned>(MB_ICONERROR), static_cast<unsigned>(MB_ICONERROR));
}

// The line breaks of a loaded text edited since: the lines before and
// after the part changed keep their file's breaks, those changed or typed
// take the kind the file holds most.
TEST(EditedLineBreaks, LinesKeepTheirFilesBreaksAndNewOnesTakeItsKind) {
  struct Case {
    const char* what;
    Lines lines;
    Lines fileLines;
    Lines fileBreaks;
    Lines breaks;
  };
  // Lines outside the changed part keep the break their file gave them. Changed or typed lines
  // take the kind the file holds most, e.g. "\r" twice against "\r\n" once. A file with no breaks
  // gives "\r\n", and the file's unbroken last line gets a break once it is no longer last.
  const Case cases[] = {
      {"untouched, mixed", {"a", "b", "c"}, {"a", "b", "c"}, {"\n", "\r\n", ""}, {"\n", "\r\n", "\n"}},
      {"a line changed in the middle", {"a", "B", "c", "d"}, {"a", "b", "c", "d"}, {"\r", "\r\n", "\r", ""},
       {"\r", "\r", "\r", "\r"}},
      {"a line typed at the end", {"a", "b", "x"}, {"a", "b"}, {"\n", ""}, {"\n", "\n", "\n"}},
      {"a line deleted", {"a", "c"}, {"a", "b", "c"}, {"\n", "\r\n", "\n"}, {"\n", "\n"}},
      {"lines typed first", {"x", "y", "a", "b"}, {"a", "b"}, {"\r\n", "\n"}, {"\r\n", "\r\n", "\r\n", "\n"}},
      {"a file of one line", {"a", "b"}, {"a"}, {""}, {"\r\n", "\r\n"}},
      {"all replaced", {"p", "q"}, {"a", "b", "c"}, {"\n", "\n", ""}, {"\n", "\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(EditedLineBreaks(c.lines, c.fileLines, c.fileBreaks), c.breaks) << c.what;
}

}  // namespace
