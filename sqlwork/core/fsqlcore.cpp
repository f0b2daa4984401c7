/*
 * Runs the SQL editor's text: it picks the lines to run, cuts them into statements at separator
 * lines with TStatementSplitter, and for each statement prepares it, syncs the parameter grid,
 * executes it in a transaction and reports its time, rows or failure. TSQLRunner keeps
 * StatementIndex, ResultCount and FirstResultShown across one run, and Run resets them first. With
 * a plan frame, only the first statement goes to the frame's plan. The run stops when the grid
 * needs values, or when a statement fails and the user leaves the continue box unchecked.
 */
#include "sqlwork/core/fsqlcore.h"

#include <QLocale>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <map>
#include <string>

#include "app/core/zarursql.h"
#include "sqlwork/core/ovsqlbld.h"

namespace {

constexpr char kSqlLineBreak[] = "\r\n";
constexpr char kElapsedPrefix[] = "処理時間：";
// The parameter check looks at this many characters, not at the first clause.
constexpr size_t kCreateLength = 6;
// %d takes the 1-based editor row where the quote opens.
constexpr char kUnclosedLiteral[] = "%d 行目で始まる文字列が閉じられていません。";
constexpr char kUnclosedName[] = "%d 行目で始まる引用符付きの名前が閉じられていません。";

// A box of the run offering one check item bound to `flag` unless the
// statement is the editor's last.
void RunBox(const std::string& text, int icon, const char* item, bool offer, bool& flag) {
  // With no item offered, the list stays empty and `flag` keeps its value.
  TCheckList checks;
  if (offer) checks.push_back({item, flag});
  MsgBoxWithChecks(text, MB_OK | icon, checks);
  if (!checks.empty()) flag = checks.front().checked;
}

}  // namespace

// An empty edit falls back to the stored separator. Run writes the result back to AppOption, so it
// carries over to the next run.
std::string NextRunSeparator(const std::string& box) { return box.empty() ? AppOption.Separator : box; }

std::string UnclosedQuoteMessage(int row, bool name) {
  return Format(name ? kUnclosedName : kUnclosedLiteral, {row});
}

// A selection is split only at CR LF: "a\r\nb" gives {"a","b"}, and a trailing CR LF gives an
// empty last line.
std::vector<std::string> ExecutedLines(std::vector<std::string> editorLines, const std::string& selectedText,
                                       bool usePartial) {
  if (!usePartial || selectedText.empty()) return editorLines;
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = selectedText.find(kSqlLineBreak, from)) != std::string::npos; from = at + 2)
    lines.push_back(selectedText.substr(from, at - from));
  lines.push_back(selectedText.substr(from));
  return lines;
}

std::string LineBreakAfter(const std::vector<std::string>& lineBreaks, int line) {
  const auto at = static_cast<size_t>(line);
  return at < lineBreaks.size() && !lineBreaks[at].empty() ? lineBreaks[at] : kSqlLineBreak;
}

// Typed lines get the file's most frequent non-empty break (the first to reach the top count), or
// CR LF when the file has none. Lines that are equal at the start and at the end of both texts
// keep the file's breaks, and the rest get the typed one. Example: file {a,b,c} edited to {a,x,c}
// gives head 1 and tail 1, so only x gets the typed break.
std::vector<std::string> EditedLineBreaks(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& fileLines,
                                          const std::vector<std::string>& fileBreaks) {
  std::map<std::string, size_t> kinds;
  std::string typed = kSqlLineBreak;
  size_t most = 0;
  for (const std::string& lineBreak : fileBreaks) {
    if (lineBreak.empty()) continue;
    const size_t count = ++kinds[lineBreak];
    if (count > most) {
      most = count;
      typed = lineBreak;
    }
  }
  const size_t common = std::min(lines.size(), fileLines.size());
  size_t head = 0;
  while (head < common && lines[head] == fileLines[head]) ++head;
  size_t tail = 0;
  while (tail < common - head && lines[lines.size() - 1 - tail] == fileLines[fileLines.size() - 1 - tail]) ++tail;
  const auto fileBreak = [&](size_t fileLine) {
    return fileLine < fileBreaks.size() && !fileBreaks[fileLine].empty() ? fileBreaks[fileLine] : typed;
  };
  std::vector<std::string> breaks(lines.size(), typed);
  for (size_t i = 0; i < head; ++i) breaks[i] = fileBreak(i);
  for (size_t k = 1; k <= tail; ++k) breaks[lines.size() - k] = fileBreak(fileLines.size() - k);
  return breaks;
}

// An editor holding only a line break counts as empty.
bool ExecEnabled(const std::string& editorText) { return !editorText.empty() && editorText != kSqlLineBreak; }

std::string ResultPageCaption(int resultNumber) {
  return resultNumber <= 1 ? kResultPageCaption : kResultPageCaption + std::to_string(resultNumber);
}

std::string RowCountMessage(int rows) {
  return std::string(kExecutedMessage) + kSqlLineBreak + "(対象：" + std::to_string(rows) + " レコード )";
}

// Hours are not wrapped at a day: 90061 s gives "処理時間：25:01:01".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  constexpr long long kMinute = 60;
  constexpr long long kHour = 60 * kMinute;
  constexpr long long kOneDigit = 10;
  // Each part of two digits at least; made after every statement of a run.
  const auto part = [](long long value) { return (value < kOneDigit ? "0" : "") + std::to_string(value); };
  return kElapsedPrefix + part(seconds / kHour) + ':' + part(seconds % kHour / kMinute) + ':' +
         part(seconds % kMinute);
}

// Time-zone parts (made only of 't') are dropped from the locale's long format, and the duration
// is taken modulo a day, so 25 hours shows as one hour.
std::string ElapsedLongText(std::chrono::steady_clock::duration elapsed) {
  // A time zone means nothing for a duration.
  QStringList format = QLocale::system().timeFormat(QLocale::LongFormat).split(' ');
  format.removeIf([](const QString& part) { return !part.isEmpty() && part.count('t') == part.size(); });
  constexpr long long kDayMillis = 24LL * 60 * 60 * 1000;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() % kDayMillis;
  const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(millis));
  return kElapsedPrefix + QLocale::system().toString(time, format.join(' ')).toStdString();
}

// Returns true when the grid was hidden, its row count changed or a row's name changed; a row
// whose name changed loses its value. With no names, the grid is hidden and the result is false.
bool SyncParamRows(TParamGrid& grid, const std::vector<std::string>& names) {
  if (names.empty()) {
    grid.Visible = false;
    return false;
  }
  bool changed = !grid.Visible;
  if (grid.Names.size() != names.size()) {
    grid.Names.resize(names.size());
    grid.Values.resize(names.size());
    changed = true;
  }
  for (size_t r = 0; r < names.size(); ++r) {
    if (grid.Names[r] != names[r]) {
      changed = true;
      grid.Values[r].clear();
    }
    grid.Names[r] = names[r];
  }
  grid.Visible = true;
  return changed;
}

// A plan frame takes only the plan path. Otherwise lines gather until a separator line, each
// separator runs the gathered statement, and a true result ends the run. Whatever is left after
// the last line also runs, marked as not ended by a separator.
void TSQLRunner::Run(std::vector<std::string> executedLines, const std::string& separatorEdit,
                     TPlanFramePort* plan, int firstRow, const std::vector<std::string>& lineBreaks) {
  port_.DiscardResults();
  StatementIndex = 0;
  ResultCount = 0;
  AppOption.Separator = NextRunSeparator(separatorEdit);
  if (plan) {
    RunPlan(*plan, executedLines);
    return;
  }
  FirstResultShown = false;
  TSQLRunState state;
  state.ExecutedLines = std::move(executedLines);
  const int count = static_cast<int>(state.ExecutedLines.size());
  TStatementSplitter splitter(AppOption.Separator);
  // The line before ended inside a literal or a quoted name: the line goes
  // on it, after the break the text has there.
  bool quoted = false;
  for (int j = 0; j < count; ++j) {
    const std::string& line = state.ExecutedLines[static_cast<size_t>(j)];
    if (!splitter.EndsStatement(line)) {
      // A line that continues an open quote is joined to the previous line with the break its text
      // had, so the literal keeps its line end.
      if (quoted && !state.StatementLines.empty())
        state.StatementLines.back() += LineBreakAfter(lineBreaks, j - 1) + line;
      else
        state.StatementLines.push_back(line);
      quoted = splitter.UnclosedQuoteLine() >= 0;
      continue;
    }
    state.CurrentLine = j;
    state.EndedBySeparator = true;
    if (ExecuteStatement(state)) return;
    state.FirstLine = j + 1;
  }
  state.CurrentLine = count - 1;
  state.EndedBySeparator = false;
  const int unclosed = splitter.UnclosedQuoteLine();
  // The row is firstRow plus the splitter's line plus one: with firstRow 10 and a reported 2, the
  // message names row 13.
  if (unclosed >= 0) state.Unclosed = UnclosedQuoteMessage(firstRow + unclosed + 1, splitter.UnclosedName());
  ExecuteStatement(state);
}

void TSQLRunner::RunPlan(TPlanFramePort& plan, const std::vector<std::string>& executedLines) {
  std::vector<std::string> lines;
  TStatementSplitter splitter(AppOption.Separator);
  for (const std::string& line : executedLines) {
    // Only the lines before the first separator go to the plan.
    if (splitter.EndsStatement(line)) break;
    lines.push_back(line);
  }
  StripSQLComments(lines, false);
  if (SyncParamGrid(plan.SetPlanSQL(JoinSQLLines(lines)))) return;
  try {
    struct TElapsed {
      TSQLWindowPort& port;
      std::chrono::steady_clock::time_point start;
      // Done in a destructor, so the elapsed time is shown even when ExecutePlan throws, before
      // the catch below runs.
      ~TElapsed() { port.SetStatusText(ElapsedLongText(std::chrono::steady_clock::now() - start)); }
    } elapsed{port_, std::chrono::steady_clock::now()};
    plan.ExecutePlan();
  } catch (const std::exception& e) {
    try {
      port_.ShowErrorPosition(0, port_.LastLineIndex(), e.what());
    } catch (const std::exception&) {
      // The caret stays; the message below says what failed.
    }
    MsgBox(e.what(), MB_ICONERROR);
  }
}

// True stops the run, because the grid just changed and asks for values. Otherwise the grid's
// values are passed to BindValues.
bool TSQLRunner::SyncParamGrid(const std::vector<std::string>& names) {
  // Without parameters the grid only hides: its rows are not read, as a
  // script's every statement would.
  if (names.empty()) {
    port_.ShowParamGrid({});
    return false;
  }
  TParamGrid grid = port_.ParamGrid();
  const bool changed = SyncParamRows(grid, names);
  port_.ShowParamGrid(grid);
  if (changed) {
    port_.SetStatusText(kEnterBindValues);
    return true;
  }
  port_.BindValues(grid.Values);
  return false;
}

bool TSQLRunner::ExecuteStatement(TSQLRunState& state) {
  StripSQLComments(state.StatementLines, false);
  const std::string text = JoinSQLLines(state.StatementLines);
  // A statement made only of comments and blanks is skipped without advancing StatementIndex.
  if (Trim(text).empty()) return false;
  bool stop = false;
  if (!state.Unclosed.empty()) {
    // The server would refuse it too, without saying where the quote opens.
    stop = Failed(state, state.Unclosed);
  } else {
    try {
      // For text starting with CREATE (case ignored), false is passed as the parameter-check flag.
      const bool paramCheck = UpperCase(text.substr(0, kCreateLength)) != "CREATE";
      const std::vector<std::string> names =
          port_.PrepareStatement(StatementIndex, !FirstResultShown, text, paramCheck);
      if (SyncParamGrid(names)) {
        stop = true;
      } else {
        Executed(state, text);
      }
    } catch (const std::exception& e) {
      stop = Failed(state, e.what());
    }
  }
  // The lines are cleared and the index is counted even after a failure or a stop for parameters,
  // so the next statement starts empty.
  state.StatementLines.clear();
  ++StatementIndex;
  return stop;
}

void TSQLRunner::Executed(TSQLRunState& state, const std::string& text) {
  const bool select = IsSelectStatement(text);
  bool noResultSet = false;
  int rows = 0;
  TTransactionPort& tx = port_.Transactions();
  {
    state.StartTime = std::chrono::steady_clock::now();
    struct TElapsed {
      TSQLWindowPort& port;
      std::chrono::steady_clock::time_point start;
      ~TElapsed() { port.SetStatusText(ElapsedText(std::chrono::steady_clock::now() - start)); }
    } elapsed{port_, state.StartTime};
    // Under AutoCommit an open transaction is committed first. A transaction is always open before
    // the statement runs, and without AutoCommit it stays open across statements.
    if (AppOption.AutoCommit && tx.InTransaction()) tx.CommitTrans();
    if (!tx.InTransaction()) tx.BeginTrans();
    if (select) {
      try {
        port_.OpenResult(text);
        // The first result fills the page that is already there; a later result gets a new page
        // captioned with its number, so the second select's page ends in 2.
        if (FirstResultShown)
          port_.AddResultPage(ResultPageCaption(ResultCount + 1));
        else
          FirstResultShown = true;
        ++ResultCount;
      } catch (const std::exception& e) {
        // The frame's own query refuses a statement that returns no result
        // set; it has run all the same.
        if (std::string(e.what()).find(kFrameQueryName) == std::string::npos) throw;
        noResultSet = true;
      }
    } else {
      rows = port_.ExecStatement();
    }
    // Reported done only once committed: a failing commit is the
    // statement's failure.
    if (AppOption.AutoCommit) tx.CommitTrans();
  }
  // The check box is offered only when the statement ends before the editor's last line.
  const bool offer = state.CurrentLine < port_.LastLineIndex();
  // The box waits for the user; it comes after the elapsed time is taken.
  if (noResultSet && !state.NoFurtherResultBoxes)
    RunBox(kExecutedMessage, MB_ICONINFORMATION, kNoFurtherResultBoxes, offer, state.NoFurtherResultBoxes);
  port_.FinishStatement();
  if (!select && !state.NoFurtherResultBoxes)
    RunBox(RowCountMessage(rows), MB_ICONINFORMATION, kNoFurtherResultBoxes, offer, state.NoFurtherResultBoxes);
}

bool TSQLRunner::Failed(TSQLRunState& state, const std::string& message) {
  // The separator line that ended the statement is none of its rows; taken
  // in, it hides the statement's names from the position search.
  int lastRow = state.CurrentLine;
  if (state.EndedBySeparator) --lastRow;
  try {
    port_.ShowErrorPosition(state.FirstLine, lastRow, message);
  } catch (const std::exception&) {
    // The catalogue look-up behind the caret failed; the statement's own
    // message below is what the user needs.
  }
  RunBox(message, MB_ICONWARNING, kContinueAfterError, state.CurrentLine < port_.LastLineIndex(),
         state.ContinueAfterError);
  // True ends the run unless the continue box is checked. The flag lives in the run state, so each
  // later box shows it as the user last left it.
  return !state.ContinueAfterError;
}
