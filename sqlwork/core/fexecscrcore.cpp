/*
 * Runs lists of SQL script files through a TScriptRunPort, which reads files, executes statements,
 * logs and shows progress. A first pass counts every file's statements for the progress total. The
 * run then feeds each file's lines to a TStatementSplitter that tells where a statement ends,
 * buffers the lines between, trims remark lines from the buffer's ends and sends the rest.
 * TErrorStop ends the whole run from any depth, and each entry's RanCleanly lets RunScriptList
 * drop the files that finished without error.
 */
#include "sqlwork/core/fexecscrcore.h"

#include <algorithm>
#include <stdexcept>

#include "app/core/zarur.h"
#include "sqlwork/core/fsqlcore.h"
#include "sqlwork/core/ovsqlbld.h"

namespace {

constexpr size_t kLoggedHead = 3;
constexpr size_t kLoggedWhole = 4;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr char kStatementLineBreak[] = "\r\n";

// Raised to end the run at the first error.
struct TErrorStop {};

}  // namespace

// If every line is a remark, first is the end and last collapses to first, so both results are
// empty. The break after the last kept line is left out.
std::vector<std::string> StripRemarkLines(const std::vector<TSentLine>& buffer, std::string& text) {
  const auto remark = [](const TSentLine& line) { return IsRemarkLine(line.Text); };
  const auto first = std::find_if_not(buffer.begin(), buffer.end(), remark);
  const auto last = std::find_if_not(buffer.rbegin(), std::make_reverse_iterator(first), remark).base();
  std::vector<std::string> lines;
  text.clear();
  for (auto line = first; line != last; ++line) {
    lines.push_back(line->Text);
    text += line->Text;
    if (line + 1 != last) text += line->Break;
  }
  return lines;
}

// The returned views point into the bytes of `text`, which must outlive them. Example: "a\r\nb"
// gives {"a", "\r\n"} and {"b", ""}; a lone CR or LF is a break too.
std::vector<TScriptLine> ScriptFileLines(std::string_view text) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  std::vector<TScriptLine> lines;
  while (!text.empty()) {
    // Two comparisons a byte: find_first_of searched the set for every byte.
    const auto lineEnd = std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
    const auto end = static_cast<size_t>(lineEnd - text.begin());
    const size_t next = text.substr(end).starts_with("\r\n") ? end + 2 : std::min(end + 1, text.size());
    lines.push_back({text.substr(0, end), text.substr(end, next - end)});
    text.remove_prefix(next);
  }
  return lines;
}

// Counts by the rule RunScripts sends by. A line ending a statement counts when the lines before
// it held code, and a trailing buffer with code or an open quote counts once more. HasCode is
// taken before the line reaches the splitter, so it describes only the buffered lines.
int CountScriptStatements(std::string_view script, const std::string& separator) {
  TStatementSplitter splitter(separator);
  int count = 0;
  for (const TScriptLine& line : ScriptFileLines(script)) {
    const bool hasCode = splitter.HasCode();
    if (splitter.EndsStatement(line.Text) && hasCode) ++count;
  }
  if (splitter.UnclosedQuoteLine() >= 0 || splitter.HasCode()) ++count;
  return count;
}

std::vector<std::string> LoggedStatement(const std::vector<std::string>& lines) {
  if (lines.size() <= kLoggedWhole) return lines;
  std::vector<std::string> logged(lines.begin(), lines.begin() + kLoggedHead);
  logged.push_back(kScriptOmitted);
  logged.push_back(lines.back());
  return logged;
}

std::string ScriptHeading(const std::string& path) { return "スクリプト実行 [ " + path + " ]"; }

std::string ScriptRunMessage(int errors) {
  std::string text = "スクリプトの実行を終了しました。";
  if (errors > 0) text += "\r\n( " + std::to_string(errors) + "個のエラーが発生しました )";
  return text;
}

int RunScripts(TScriptRunPort& port, std::vector<TScriptEntry>& entries, const std::string& separator,
                            bool errorStop) {
  int errors = 0;
  // Reset first, so an entry the run does not finish, stopped by an error or Escape, stays not
  // clean and is kept by RemainingScripts.
  for (TScriptEntry& entry : entries) entry.RanCleanly = false;
  // The whole, so that the progress says how far the run is: a file that
  // cannot be read now counts nothing and is reported when its turn comes.
  int total = 0;
  for (const TScriptEntry& entry : entries) {
    try {
      total += CountScriptStatements(port.ReadScript(entry.Path), separator);
    } catch (const std::exception&) {
    }
  }
  int done = 0;
  port.Progress(done, total);
  // Clamped because each file is read again for the run and may now hold more statements than were
  // counted.
  const auto ran = [&] { port.Progress(std::min(++done, total), total); };
  try {
    for (TScriptEntry& entry : entries) {
      std::string script;
      try {
        script = port.ReadScript(entry.Path);
      } catch (const std::exception& e) {
        port.ReportError(e.what());
        ++errors;
        // A file that cannot be read ends the whole run, even when errorStop is off.
        throw TErrorStop{};
      }
      const std::vector<TScriptLine> lines = ScriptFileLines(script);
      bool clean = true;
      std::vector<TSentLine> buffer;
      TStatementSplitter splitter(separator);
      auto failed = [&](const std::vector<std::string>& statement, const std::string& message) {
        clean = false;
        ++errors;
        std::vector<std::string> log{kScriptFailed};
        for (std::string& line : LoggedStatement(statement)) log.push_back(std::move(line));
        for (std::string& line : SQLTextLines(message)) log.push_back(std::move(line));
        port.Log(log, true);
        if (errorStop) throw TErrorStop{};
      };
      // `hasCode` is what the splitter read of the buffer: remark lines and
      // comments alone are nothing to send.
      auto runBuffer = [&](bool hasCode) {
        std::string text;
        const std::vector<std::string> statement = StripRemarkLines(buffer, text);
        buffer.clear();
        if (!hasCode) return;
        try {
          port.ExecStatement(text);
          port.Log({kScriptSucceeded}, false);
          ran();
        } catch (const std::exception& e) {
          // Progress is told before failed, which may throw TErrorStop.
          ran();
          failed(statement, e.what());
        }
      };
      port.Log({"", ScriptHeading(entry.Path)}, false);
      for (const TScriptLine& line : lines) {
        // Escape ends the run without counting an error.
        if (port.EscapePressed()) throw TErrorStop{};
        const bool hasCode = splitter.HasCode();
        // A line that ends a statement is not buffered. Inside an open quote a line keeps the
        // file's own break, so a literal spanning lines is sent with its breaks as written.
        if (splitter.EndsStatement(line.Text))
          runBuffer(hasCode);
        else
          buffer.push_back({std::string(line.Text),
                            std::string(splitter.UnclosedQuoteLine() >= 0 ? line.End : kStatementLineBreak)});
      }
      const int unclosed = splitter.UnclosedQuoteLine();
      std::string unsent;
      // A quote still open at the end of the file fails as one statement, reported with
      // UnclosedQuoteLine made 1-based.
      if (unclosed >= 0) {
        ran();
        failed(StripRemarkLines(buffer, unsent), UnclosedQuoteMessage(unclosed + 1, splitter.UnclosedName()));
      } else {
        runBuffer(splitter.HasCode());
      }
      entry.RanCleanly = clean;
    }
  } catch (const TErrorStop&) {
  }
  return errors;
}

int ScriptListExtent(const std::vector<int>& textWidths) {
  if (textWidths.empty()) return 0;
  return *std::max_element(textWidths.begin(), textWidths.end()) + kScriptListExtentRoom;
}

// Flips the column's order and returns it. A column not seen before starts as not descending, so
// its first call returns true (ascending), the next false, and so on.
bool TSortDirections::Next(int column) {
  const auto at = static_cast<size_t>(column);
  if (descending_.size() <= at) descending_.resize(at + 1, false);
  const bool ascending = !descending_[at];
  descending_[at] = ascending;
  return ascending;
}

std::vector<TScriptEntry> RemainingScripts(const std::vector<TScriptEntry>& entries) {
  std::vector<TScriptEntry> remaining;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(remaining),
               [](const TScriptEntry& entry) { return !entry.RanCleanly; });
  return remaining;
}

bool RunScriptList(TScriptRunPort& port, std::vector<TScriptEntry>& entries, const std::string& separatorEdit) {
  TCheckList checks{{kScriptCompDelItem, AppOption.ScriptCompDel}, {kScriptErrStopItem, AppOption.ScriptErrStop}};
  const int answer = MsgBoxWithChecks(kScriptRunQuestion, MB_YESNO | MB_ICONQUESTION, checks);
  // The check boxes are stored even when the user answers No.
  AppOption.ScriptCompDel = checks[0].checked;
  AppOption.ScriptErrStop = checks[1].checked;
  if (answer != IDYES) return false;
  if (!separatorEdit.empty()) AppOption.Separator = separatorEdit;
  port.ClearLog();
  const int errors = RunScripts(port, entries, AppOption.Separator, AppOption.ScriptErrStop);
  port.RunEnded();
  // Only entries that ran cleanly are dropped, and the order of the rest is kept.
  if (AppOption.ScriptCompDel) entries = RemainingScripts(entries);
  MsgBox(ScriptRunMessage(errors), MB_ICONINFORMATION);
  return true;
}
