// DAziverLines: the logical lines of an editor's text (its Lines). With
// soft wrap off line N is row N; with it on a line is a paragraph of rows.
// Text goes in and out as UTF-8; files are read as UTF-8, else CP932, and
// written as UTF-8 with CR LF line breaks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/core/DAziverRows.h"

class TEditorStrings {
 public:
  explicit TEditorStrings(TEditorView& editor) : FEditor(editor) {}

  int GetCount() const;
  // Line N without its line break.
  std::string Get(int index) const;
  void Put(int index, const std::string& s);
  void Insert(int index, const std::string& s);
  // Returns the line count before the call.
  int Add(const std::string& s);
  // Add without that count, which under soft wrap is a pass over every row:
  // for a log that grows by many additions.
  void Append(const std::string& s);
  void Delete(int index);
  void Clear();
  // The whole text: every row, CR LF after each row that ends a line.
  std::string GetTextStr() const;
  // Its first `bytes` bytes, read without the rest: what enables commands
  // is asked often, also of long texts.
  std::string GetTextHead(size_t bytes) const;
  void SetTextStr(const std::string& text);
  // Every hit of `find` from the start of the text replaced by `replace`,
  // as one undo step, the caret after the last one. `going` hears the count
  // after each hit; false stops there with the hits so far replaced.
  // Returns the count. The text is read a line at a time and rebuilt as one
  // block, so the work costs about twice the text's bytes, whatever it holds.
  int ReplaceAll(const std::string& find, const std::string& replace, bool matchCase,
                 const std::function<bool(int)>& going);
  void Assign(const std::vector<std::string>& lines);
  // Throws std::runtime_error with the system's message when the file
  // cannot be read; the text is then unchanged.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // Edits inside an update reach the views once, at its end.
  void BeginUpdate();
  void EndUpdate();
  // The first row of line N.
  int LineToRow(int index) const;

 private:
  TEditorScreenStrings& Rows() const { return FEditor.ScreenStrings(); }
  void CheckIndex(int index) const;
  // Runs an edit with the selection removed and the caret hidden, then puts
  // the caret `offset` cells after the start of `row`.
  template <class Edit>
  void Modify(Edit edit);

  TEditorView& FEditor;
};
