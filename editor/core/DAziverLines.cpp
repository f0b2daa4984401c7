/*
 * Presents the editor's screen rows as a list of lines. With word wrap, a line is a paragraph of
 * wrapped rows that ends at a row that is not wrapped or at the last row. Indexed calls map a line
 * to its first row with LineToRow and find its last row with ParagraphEnd. Edits go through
 * Modify, which clears the selection and hides the caret before the edit, then shows the caret and
 * moves it to the row and offset the edit returns. Whole-text loads wrap their row changes in
 * BeginUpdate and EndUpdate, which also hold caret updates and set the editor's lines-updating
 * flag.
 */
#include "editor/core/DAziverLines.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "editor/core/heSearch.h"
#include "platform/textfile.h"

int TEditorStrings::GetCount() const {
  const TEditorScreenStrings& rows = Rows();
  if (!rows.WordWrap()) return rows.GetCount();
  int count = 0;
  for (int row = 0; row < rows.GetCount(); ++row) {
    // Each row that ends a paragraph counts once; the last row counts even when it is wrapped.
    if (rows.Rows(row) != raWrapped || row == rows.GetCount() - 1) ++count;
  }
  return count;
}

int TEditorStrings::LineToRow(int index) const {
  const TEditorScreenStrings& rows = Rows();
  if (!rows.WordWrap()) return index;
  int row = 0;
  // Walks paragraph by paragraph from the top, so the cost grows with index.
  for (int line = 0; line < index; ++line) row = rows.ParagraphEnd(row) + 1;
  return row;
}

void TEditorStrings::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount()) throw ListIndexError(index);
}

std::string TEditorStrings::Get(int index) const {
  CheckIndex(index);
  return Rows().ParagraphText(LineToRow(index));
}

template <class Edit>
void TEditorStrings::Modify(Edit edit) {
  FEditor.CleanSelection();
  FEditor.CaretHide();
  // edit returns the row and offset where the caret is placed.
  const std::pair<int, int> caret = edit();
  FEditor.CaretShow();
  FEditor.MoveCaretToOffset(caret.first, caret.second);
}

void TEditorStrings::Put(int index, const std::string& s) {
  CheckIndex(index);
  Modify([&] {
    TEditorScreenStrings& rows = Rows();
    const int first = LineToRow(index);
    const int last = rows.ParagraphEnd(first);
    // The last line of text that has no final break is replaced without one, so Put does not add a
    // trailing line.
    const bool noBreak = last == rows.GetCount() - 1 && rows.Rows(last) == raEof;
    const TCellString text = TCellString::FromUtf8(noBreak ? s : s + kCrLf);
    rows.ReplaceRows(first, last - first + 1, text);
    return std::pair{first, text.Length()};
  });
}

void TEditorStrings::Insert(int index, const std::string& s) {
  // An index equal to the count is allowed here and appends.
  if (index == GetCount()) {
    Append(s);
    return;
  }
  CheckIndex(index);
  Modify([&] {
    const int row = LineToRow(index);
    const TCellString text = TCellString::FromUtf8(s + kCrLf);
    // Replacing zero rows inserts the text before the line's first row.
    Rows().ReplaceRows(row, 0, text);
    return std::pair{row, text.Length()};
  });
}

int TEditorStrings::Add(const std::string& s) {
  const int before = GetCount();
  Append(s);
  return before;
}

void TEditorStrings::Append(const std::string& s) {
  Modify([&] {
    TEditorScreenStrings& rows = Rows();
    const int last = rows.GetCount() - 1;
    // Empty text, or a last row ending in CRLF: the new line goes after it.
    if (last < 0 || rows.Rows(last) == raCrlf) {
      const TCellString text = TCellString::FromUtf8(s + kCrLf);
      rows.ReplaceRows(last + 1, 0, text);
      return std::pair{last + 1, text.Length()};
    }
    // The last line has no break: it gets one and the new line follows.
    const TCellString text = TCellString::FromUtf8(std::string(rows.Bytes(last)) + kCrLf + s);
    rows.ReplaceRows(last, 1, text);
    return std::pair{last, text.Length()};
  });
}

void TEditorStrings::Delete(int index) {
  CheckIndex(index);
  Modify([&] {
    TEditorScreenStrings& rows = Rows();
    const int first = LineToRow(index);
    // The caret goes to offset 0 of the row that now takes the deleted line's place.
    rows.ReplaceRows(first, rows.ParagraphEnd(first) - first + 1, {});
    return std::pair{first, 0};
  });
}

void TEditorStrings::Clear() { Rows().Clear(); }

std::string TEditorStrings::GetTextStr() const { return Rows().JoinRows(0, Rows().GetCount() - 1); }

std::string TEditorStrings::GetTextHead(size_t bytes) const { return Rows().JoinRows(0, Rows().GetCount() - 1, bytes); }

void TEditorStrings::SetTextStr(const std::string& text) {
  BeginUpdate();
  Rows().Clear();
  Rows().FillLines(text);
  EndUpdate();
}

int TEditorStrings::ReplaceAll(const std::string& find, const std::string& replace, bool matchCase,
                               const std::function<bool(int)>& going) {
  if (find.empty()) return 0;
  TEditorScreenStrings& rows = Rows();
  const TCellString pattern = TCellString::FromUtf8(find);
  const TSearchOptions options = sfDown | (matchCase ? sfMatchCase : 0);
  size_t bytes = 0;
  // Only an estimate used to reserve room for the result.
  for (int row = 0; row < rows.GetCount(); ++row) bytes += rows.Bytes(row).size() + sizeof(kCrLf) - 1;
  std::string result;
  result.reserve(bytes);
  int count = 0;
  bool stopped = false;
  size_t caret = 0;
  TCellString cells;
  const auto replaceIn = [&](std::string_view chunk) {
    size_t done = 0;
    // Once stopped, each later chunk is copied unchanged.
    if (!stopped) {
      cells.Assign(chunk);
      TSearchSelection hit;
      while (SearchText(cells, hit, pattern, options)) {
        const size_t start = cells.ByteOffset(hit.Start);
        result.append(chunk.substr(done, start - done));
        result += replace;
        done = cells.ByteOffset(hit.Start + hit.Length);
        // The caret ends just after the last replacement made.
        caret = result.size();
        // going gets the running count; returning false stops any further replacing.
        if (!going(++count)) {
          stopped = true;
          break;
        }
      }
    }
    result.append(chunk.substr(done));
  };
  if (find.find_first_of("\r\n") != std::string::npos) {
    // A hit may span lines: the text is searched whole.
    replaceIn(GetTextStr());
  } else {
    std::string paragraph;
    for (int row = 0; row < rows.GetCount(); row = rows.ParagraphEnd(row) + 1) {
      const int last = rows.ParagraphEnd(row);
      // A one-row paragraph is searched straight from its bytes without building paragraph text.
      if (last == row) {
        replaceIn(rows.Bytes(row));
      } else {
        paragraph = rows.ParagraphText(row);
        replaceIn(paragraph);
      }
      // The break is put back only where the paragraph ended with CRLF.
      if (rows.Rows(last) == raCrlf) result += kCrLf;
    }
  }
  // With no hit the text and caret are left as they were.
  if (count == 0) return 0;
  Modify([&] {
    rows.ReplaceWholeText(std::move(result));
    return std::pair{0, static_cast<int>(caret)};
  });
  return count;
}

void TEditorStrings::Assign(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kCrLf;
  SetTextStr(text);
  // After an assign the caret moves to row GetCount(), column 0.
  FEditor.SetRow(Rows().GetCount());
  FEditor.SetCol(0);
}

void TEditorStrings::LoadFromFile(const std::string& fileName) {
  // Read with the CtrlZ::EndsText option.
  std::string text = platform::ReadTextFile(fileName, platform::CtrlZ::EndsText);
  BeginUpdate();
  Rows().Clear();
  Rows().FillLines(std::move(text));
  EndUpdate();
}

void TEditorStrings::SaveToFile(const std::string& fileName) const { platform::WriteTextFile(fileName, GetTextStr()); }

void TEditorStrings::BeginUpdate() {
  Rows().BeginUpdate();
  FEditor.CaretHide();
  FEditor.CaretBeginUpdate();
  FEditor.SetLinesUpdating(true);
}

void TEditorStrings::EndUpdate() {
  TEditorScreenStrings& rows = Rows();
  rows.EndUpdate();
  FEditor.CaretEndUpdate();
  FEditor.CaretShow();
  FEditor.SetLinesUpdating(false);
  FEditor.CaretMoved();
  // Done after the caret is restored and the updating flag is cleared.
  rows.RefresdAzivers();
}
