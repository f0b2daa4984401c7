/*
 * Runs the edit actions on TovEditorCommands or TovEditCommands and reports each outcome through
 * MsgBox. The editor does the searching, replacing and jumping; these functions add the checks
 * before acting, the order of the steps and the messages. Formatting reads the whole text once,
 * refuses it when any line is too wide, and then replaces either the whole text or the selection
 * widened back to the start of its first line. The transaction end works only through
 * TTransactionPort.
 */
#include "app/core/fmaineditcore.h"

#include <QString>

#include "app/core/fobjectcore.h"
#include "app/core/ovlinebreak.h"
#include "app/core/zarur.h"
#include "ui/core/oveditcmd.h"

namespace {


// Compares through QString, so a case-insensitive match folds case over Unicode characters and not
// over bytes alone.
bool SameSelection(const std::string& selected, const std::string& text, bool matchCase) {
  return QString::fromStdString(selected).compare(QString::fromStdString(text),
                                                  matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// Splits at each kLineBreak and measures every line by DisplayWidth, the last one included; a text
// with no break is one line. Returns true at the first line wider than kFormatLineLimit.
bool LineTooWide(const std::string& text) {
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(kLineBreak, start);
    if (DisplayWidth(text.substr(start, end == std::string::npos ? std::string::npos : end - start)) >
        kFormatLineLimit)
      return true;
    if (end == std::string::npos) return false;
    start = end + kLineBreakSize;
  }
}

}  // namespace

bool FindInEditor(TovEditorCommands& editor, const std::string& text, bool forward, bool matchCase) {
  if (editor.FindText(text, forward, matchCase)) return true;
  MsgBox("検索文字列 " + text + " は見つかりませんでした。", MB_ICONWARNING);
  return false;
}

void ReplaceInEditor(TovEditorCommands& editor, const std::string& findText, const std::string& replaceText,
                     bool matchCase) {
  // Replacing first and then searching forward lets repeated clicks walk through the hits. When
  // the selection is not the find text, a click only selects the next hit.
  if (editor.HasSelection() && SameSelection(editor.SelectedText(), findText, matchCase))
    editor.ReplaceSelection(replaceText);
  if (!editor.FindText(findText, true, matchCase))
    MsgBox("検索文字列" + findText + "は見つかりませんでした。", MB_ICONWARNING);
}

int ReplaceAllInEditor(TovEditorCommands& editor, const std::string& findText, const std::string& replaceText,
                       bool matchCase, const TReplaceProgress& progress) {
  // Throttles the callback: until the pace is due it returns true at once, so Show runs and Escape
  // is polled only at due points.
  TProgressPace pace;
  // An empty find text matches everywhere without moving: nothing to replace.
  const int count = findText.empty() ? 0
                                     : editor.ReplaceAll(findText, replaceText, matchCase, [&](int done) {
                                         if (!pace.Due()) return true;
                                         if (progress.Show) progress.Show(done);
                                         return !IsEscapePressed();
                                       });
  // Clear runs before the message box, so the panel no longer shows the running count while the
  // result is shown.
  if (progress.Clear) progress.Clear();
  MsgBox(std::to_string(count) + kReplaceCountText, MB_ICONINFORMATION);
  return count;
}

void JumpInEditor(TovEditorCommands& editor) {
  std::string value;
  TCheckList checks;
  if (!InputDialog(kJumpCaption, kJumpPrompt, value, true, checks)) return;
  const std::string typed = Trim(value);
  bool ok = false;
  // toInt fails on text that is no whole number, such as "12a", and that text goes into the
  // message.
  const int line = QString::fromStdString(typed).toInt(&ok);
  if (ok && line <= editor.CaretRowCount()) {
    editor.JumpToLine(line);
    return;
  }
  MsgBox("指定行 " + typed + " は見つかりませんでした。", MB_ICONWARNING);
}

void FormatInEditor(TovEditorCommands& editor, const TSqlFormatter& formatter) {
  const std::string text = editor.Text();
  if (LineTooWide(text)) {
    MsgBox(kFormatTooLongText, MB_ICONWARNING);
    return;
  }
  if (!editor.HasSelection()) {
    // With no selection the whole text is selected first, so ReplaceSelection swaps it in one
    // step.
    editor.SetSelection(0, static_cast<int>(text.size()));
    editor.ReplaceSelection(formatter(text));
    editor.ScrollToFirstColumn();
    return;
  }
  const int start = editor.SelStart();
  const int end = editor.SelEnd();
  // The last line break that ends before the selection starts.
  const size_t lineBreak = start >= static_cast<int>(kLineBreakSize)
                               ? text.rfind(kLineBreak, static_cast<size_t>(start) - kLineBreakSize)
                               : std::string::npos;
  // Searching back from start minus kLineBreakSize also finds a break that ends exactly at start,
  // so a selection that already begins a line keeps its start. With no earlier break, the widened
  // selection begins at 0.
  const int lineStart = lineBreak == std::string::npos ? 0 : static_cast<int>(lineBreak + kLineBreakSize);
  editor.SetSelection(lineStart, end);
  editor.ReplaceSelection(formatter(text.substr(static_cast<size_t>(lineStart), static_cast<size_t>(end - lineStart))));
  editor.ScrollToFirstColumn();
}

void ChangeSelectionCase(TovEditCommands& commands, bool upper) {
  const QString selected = QString::fromStdString(commands.SelectedText());
  commands.ReplaceSelection((upper ? selected.toUpper() : selected.toLower()).toStdString());
}

std::string EndTransaction(TTransactionPort& tx, bool commit, bool autoCommit, const std::string& label) {
  // Commits or rolls back only when a transaction is open. Without AutoCommit a new one begins in
  // either case, so the connection is left inside a transaction.
  if (tx.InTransaction()) commit ? tx.CommitTrans() : tx.RollbackTrans();
  if (!autoCommit) tx.BeginTrans();
  return "現行データベース [ " + label + " ] のトランザクションを " + (commit ? "COMMIT" : "ROLLBACK") + " しました。";
}
