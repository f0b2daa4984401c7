// A double of the SQL editor over one text, for the edit actions' tests.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "ui/core/oveditcmd.h"

namespace testing_editor {

// An SQL editor over one text: plain search from the caret, replace at the
// selection, one row per line.
class TextEditor : public TovEditorCommands {
 public:
  // Takes ownership of the text; the selection starts empty at offset 0.
  explicit TextEditor(std::string text) : text_(std::move(text)) {}
  void Undo(bool) override {}
  void CutToClipboard() override {}
  void CopyToClipboard() override {}
  void PasteFromClipboard() override {}
  // Goes through ReplaceSelection, so clearing also bumps replaces and leaves the caret where the
  // selection began.
  void ClearSelection() override { ReplaceSelection(""); }
  void SelectAll() override { SetSelection(0, static_cast<int>(text_.size())); }
  // Expects 0 <= start_ <= end_ <= text size, since SetSelection stores its arguments unchecked;
  // e.g. "abcdef" with selection 1..3 and "XYZ" gives "aXYZdef" with the caret at 4.
  void ReplaceSelection(const std::string& text) override {
    text_.replace(static_cast<size_t>(start_), static_cast<size_t>(end_ - start_), text);
    start_ = end_ = start_ + static_cast<int>(text.size());
    ++replaces;
  }
  std::string SelectedText() const override { return text_.substr(static_cast<size_t>(start_), static_cast<size_t>(end_ - start_)); }
  bool ReadOnly() const override { return readOnly; }
  bool HasSelection() const override { return end_ > start_; }
  bool CanUndo() const override { return false; }
  std::string Text() const override { return text_; }
  // Only space, tab, CR and LF count as blank, so empty or all-whitespace text yields false.
  bool HasNonBlankText() const override { return text_.find_first_not_of(" \t\r\n") != std::string::npos; }
  int SelStart() const override { return start_; }
  int SelEnd() const override { return end_; }
  void SetSelection(int start, int end) override {
    start_ = start;
    end_ = end;
  }
  bool BoxSelection() const override { return false; }
  void SetBoxSelection(bool) override {}
  bool FindText(const std::string& text, bool forward, bool matchCase) override {
    // Case is ignored by upper-casing both the text and the needle through QString, then matching
    // the upper-cased copies.
    const std::string hay = matchCase ? text_ : QString::fromStdString(text_).toUpper().toStdString();
    const std::string needle = matchCase ? text : QString::fromStdString(text).toUpper().toStdString();
    // Forward search starts at the selection end, so a repeated call steps past the current match;
    // backward search looks for a match starting before the selection start and finds none from
    // offset 0.
    const size_t at = forward ? hay.find(needle, static_cast<size_t>(end_))
                              : (start_ == 0 ? std::string::npos : hay.rfind(needle, static_cast<size_t>(start_ - 1)));
    // An empty needle never matches, even though find would report one.
    if (needle.empty() || at == std::string::npos) return false;
    SetSelection(static_cast<int>(at), static_cast<int>(at + needle.size()));
    return true;
  }
  // Starts at offset 0, and each replacement leaves the caret after the inserted text, so inserted
  // text is never searched again; going gets the running count and stops the loop after that
  // replacement when false.
  int ReplaceAll(const std::string& find, const std::string& replace, bool matchCase,
                 const std::function<bool(int)>& going) override {
    int count = 0;
    SetSelection(0, 0);
    while (FindText(find, true, matchCase)) {
      ReplaceSelection(replace);
      if (!going(++count)) break;
    }
    return count;
  }
  // Counts CRLF pairs plus one, so a lone LF does not start a row; "a\r\nb\r\n" gives 3.
  int CaretRowCount() const override {
    int rows = 1;
    for (size_t at = text_.find("\r\n"); at != std::string::npos; at = text_.find("\r\n", at + 2)) ++rows;
    return rows;
  }
  // Records each requested line for the tests instead of moving the caret.
  void JumpToLine(int line) override { jumped.push_back(line); }
  void ScrollToFirstColumn() override {}
  void ToggleLineComment() override {}
  void IndentSelection() override {}
  void UnindentSelection() override {}
  bool MacroRecording() const override { return recording; }
  void StartMacroRecord() override { recording = true; }
  // Marks a macro as available even when nothing was recorded in between.
  void StopMacroRecord() override {
    recording = false;
    hasMacro = true;
  }
  bool HasMacro() const override { return hasMacro; }
  void PlayMacro() override { ++played; }

  // Public so tests can read what the actions did and set readOnly beforehand.
  std::vector<int> jumped;
  int replaces = 0;
  bool readOnly = false;
  bool recording = false;
  bool hasMacro = false;
  int played = 0;

 private:
  std::string text_;
  int start_ = 0;
  int end_ = 0;
};

}  // namespace testing_editor
