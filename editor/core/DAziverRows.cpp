/*
 * Keeps an editor's text as display rows shared by several views, together with undo, soft wrap,
 * row marks and colouring state. Edits enter through ReplaceRows or ReplaceWholeText. ReplaceRows
 * stores the old rows in an undo record, re-wraps the touched paragraph and passes the new rows to
 * PutRows, which keeps marks with their lines; ReplayUndo applies a record through the same
 * PutRows path. A wrap change rebuilds every paragraph with WrapAll or UnwrapAll and clears the
 * undo history. After a change UpdateRowStates re-scans colouring from the edited row until a
 * stored state matches, and FLastChange describes the change to the views until the update ends.
 */
#include "editor/core/DAziverRows.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "editor/core/heFountain.h"
#include "editor/core/heUtils.h"

namespace {

// A fresh scanner state: outside any bracket region, nothing carried.
TRowAttributeData InitialState() {
  // The state a scan starts from when no row before it has a computed state.
  TRowAttributeData state;
  state.BracketIndex = kNoBracket;
  return state;
}

// The fields a stored state is compared on (the row's own kind is the row's).
bool SameState(const TRowAttributeData& a, const TRowAttributeData& b) {
  // RowAttribute is not compared: ScanStates sets it from the row's own kind just before
  // comparing.
  return a.PrevRowAttribute == b.PrevRowAttribute && a.BracketIndex == b.BracketIndex &&
         a.ElementIndex == b.ElementIndex && a.Remain == b.Remain && a.DataA == b.DataA &&
         a.WrappedByte == b.WrappedByte && a.DataB == b.DataB && a.DataStr == b.DataStr;
}

// Copies one row with all its fields.
void CopyRow(const TRowAttributeStringList& from, int fromIndex, TRowAttributeStringList& to, int toIndex) {
  // PutRows copies rows this way, so nothing a temporary list set on a row is lost.
  to.Put(toIndex, from.Get(fromIndex));
  to.SetDataA(toIndex, from.DataA(fromIndex));
  to.SetDataB(toIndex, from.DataB(fromIndex));
  to.SetObjects(toIndex, from.Objects(fromIndex));
  to.SetStates(toIndex, from.States(fromIndex));
}

// A CR ends a line as well as a LF does: taking only LF would drop the last
// break of a text pasted with CR breaks.
bool EndsWithLineBreak(const TCellString& text) {
  // Only the last code point decides, so a text ending in CR LF counts as ending with a break.
  const char32_t last = text.CodeAt(text.Length() - 1);
  return last == '\n' || last == '\r';
}

// Rows of a text whose lines end with LF: one a line, and with soft wrap at
// `wrapWidth` one for each wrap width of a line's bytes, which its columns
// exceed only by TABs.
int ExpectedRows(std::string_view text, int wrapWidth) {
  // Without wrap the estimate is the LF count plus one, so "a\nb\n" reserves three rows.
  if (wrapWidth <= 0) return static_cast<int>(std::count(text.begin(), text.end(), '\n') + 1);
  const auto width = static_cast<size_t>(wrapWidth);
  size_t rows = 0;
  // The loop runs while start <= size, so a text ending in LF also counts the empty line after it.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A CR just before the LF is not counted in the line's length.
    const size_t length = end - start - (end > start && text[end - 1] == '\r' ? 1 : 0);
    // Ceiling division, with at least one row per line: at width 4 a 10-byte line takes 3 rows and
    // an empty line takes 1.
    rows += std::max<size_t>(1, (length + width - 1) / width);
    start = end + 1;
  }
  return static_cast<int>(rows);
}

}  // namespace

TEditorScreenStrings::TEditorScreenStrings() {
  // Each change of the rows reaches every attached view's DoChange through NotifyEditors.
  OnChange = TNotifyEvent::Of<TEditorScreenStrings, &TEditorScreenStrings::NotifyEditors>(this);
}

TEditorScreenStrings* TEditorScreenStrings::Create(TEditorView& owner) {
  // Owned by the views that attach: the last one to detach frees it.
  std::unique_ptr<TEditorScreenStrings> list(new TEditorScreenStrings);
  // The unique_ptr owns the list until it is attached, so a throw while making the undo object or
  // the wrap options frees it.
  list->FUndoObj = list->CreateUndoObj();
  list->FWrapOption = list->CreateWrapOption();
  // The first view attached is OwnerEditor, whose settings and fountain the wrapping and colouring
  // use.
  list->AttacdAziver(owner);
  return list.release();
}

std::unique_ptr<TEditorUndoObj> TEditorScreenStrings::CreateUndoObj() { return std::make_unique<TEditorUndoObj>(*this); }

std::unique_ptr<TEditorWrapOption> TEditorScreenStrings::CreateWrapOption() {
  auto option = std::make_unique<TEditorWrapOption>();
  option->OnChange = TNotifyEvent::Of<TEditorScreenStrings, &TEditorScreenStrings::WrapOptionChanged>(this);
  return option;
}

void TEditorScreenStrings::AttacdAziver(TEditorView& view) { FAzivers.push_back(&view); }

void TEditorScreenStrings::DetacdAziver(TEditorView& view) {
  // The list is deleted once its last view detaches, so a caller must not touch it after that
  // call.
  std::erase(FAzivers, &view);
  if (FAzivers.empty()) delete this;
}

void TEditorScreenStrings::RefresdAzivers() {
  for (TEditorView* view : FAzivers) view->Refresh();
}

TEditorView* TEditorScreenStrings::ActiveEditor() const {
  for (TEditorView* view : FAzivers) {
    // The first focused view wins; with none focused the owner is used, and nullptr only when no
    // view is attached.
    if (view->Focused()) return view;
  }
  return OwnerEditor();
}

void TEditorScreenStrings::NotifyEditors(TObject*) {
  for (TEditorView* view : FAzivers) view->DoChange();
}

// Without an owner the list does not count as loading.
bool TEditorScreenStrings::OwnerLoading() const { return OwnerEditor() != nullptr && OwnerEditor()->Loading(); }

TRowAttrSettings TEditorScreenStrings::AttrSettings() const {
  TRowAttrSettings settings;
  if (const TEditorView* owner = OwnerEditor()) {
    settings.Delimiters = &owner->Delimiters();
    settings.TabSpaceCount = owner->TabSpaceCount();
  }
  // With soft wrap off, WrapByte is 0 whatever the wrap options hold.
  settings.WrapByte = FWordWrap ? FWrapOption->WrapByte() : 0;
  return settings;
}

// ---- paragraphs and blocks of rows ----

int TEditorScreenStrings::ParagraphStart(int row) const {
  while (row > 0 && row - 1 < GetCount() && Rows(row - 1) == raWrapped) --row;
  // The loop steps back while the row before is raWrapped, which means that row continues into
  // this one. A row past the end is returned as it was given.
  return row;
}

int TEditorScreenStrings::ParagraphEnd(int row) const {
  // A negative row is returned as is; the walk stops at the last row even when that row is
  // raWrapped.
  if (row < 0) return row;
  while (row < GetCount() - 1 && Rows(row) == raWrapped) ++row;
  return row;
}

void TEditorScreenStrings::GetRowsText(int start, int count, int& kind, int& rowCount, std::string& text) const {
  // For example, start 2 and count 5 in a 4-row text give last 3, so two rows; count -1 runs to
  // the end of start's paragraph.
  const int last = count < 0 ? ParagraphEnd(start) : std::min(start + count - 1, GetCount() - 1);
  if (start < 0 || start >= GetCount() || last < start) {
    kind = kUndoNoText;
    rowCount = 0;
    text = {};
    return;
  }
  text = JoinRows(start, last);
  // The reported kind is that of the last row read, so the record knows whether the text ended
  // with a break, a wrap or the end of the file.
  kind = Rows(last);
  rowCount = last - start + 1;
}

std::string TEditorScreenStrings::ParagraphText(int first) const {
  std::string text;
  // The rows are joined with nothing between them, because wrapped rows carry no break.
  for (int row = first; row <= ParagraphEnd(first); ++row) text += Bytes(row);
  return text;
}

std::string TEditorScreenStrings::JoinRows(int first, int last, size_t limit) const {
  size_t length = 0;
  // A first pass sizes the result: each row's bytes plus two for a CR LF. It stops once the
  // estimate reaches the limit, so a small limit reads only the first rows.
  for (int row = first; row <= last && length < limit; ++row) length += Bytes(row).size() + sizeof(kCrLf) - 1;
  std::string text;
  text.reserve(std::min(length, limit));
  for (int row = first; row <= last && text.size() < limit; ++row) {
    // Each row is cut to the room left, but the CR LF may overshoot. For example, with limit 5 a
    // row "abcd" of kind raCrlf gives 6 bytes, and the resize below trims them to 5.
    text += Bytes(row).substr(0, limit - text.size());
    if (Rows(row) == raCrlf) text += kCrLf;
  }
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::vector<uint16_t> TEditorScreenStrings::LineMarks() const {
  std::vector<uint16_t> marks;
  for (int row = 0; row < GetCount(); ++row) {
    // A new word starts at row 0 and after each row that does not continue, so word N belongs to
    // logical line N.
    if (row == 0 || Rows(row - 1) != raWrapped) marks.push_back(0);
    marks.back() |= RowMarks(row);
  }
  return marks;
}

void TEditorScreenStrings::PutLineMarks(const std::vector<uint16_t>& marks) {
  int row = 0;
  for (size_t line = 0; line < marks.size() && row < GetCount(); ++line) {
    // The marks are ORed in, so marks a row already has stay.
    SetRowMarks(row, RowMarks(row) | marks[line]);
    // The marks of lines past the last one gather on it.
    if (ParagraphEnd(row) + 1 < GetCount()) row = ParagraphEnd(row) + 1;
  }
}

uint16_t TEditorScreenStrings::MarksOf(int first, int count) const {
  uint16_t marks = 0;
  for (int row = first; row < first + count; ++row) marks |= RowMarks(row);
  return marks;
}

uint16_t TEditorScreenStrings::DeleteRows(int start, int count) {
  if (count <= 0 || start < 0 || start >= GetCount()) return 0;
  // count is clipped to the rows that exist, so the returned marks come only from removed rows.
  count = std::min(count, GetCount() - start);
  BeginUpdate();
  const uint16_t marks = MarksOf(start, count);
  // The removed rows are moved to the end by exchanges and deleted from there. For example, rows
  // ABCDE with start 1 and count 2 become ADEBC, then ADE.
  for (int row = start; row + count < GetCount(); ++row) Exchange(row, row + count);
  for (int k = 0; k < count; ++k) Delete(GetCount() - 1);
  EndUpdate();
  return marks;
}

void TEditorScreenStrings::DeleteRowsPassingMarks(int start, int count) {
  const uint16_t marks = DeleteRows(start, count);
  if (GetCount() > 0) {
    // The row now at start inherits the marks; when the deletion reached the end, the new last row
    // inherits them.
    const int heir = std::min(start, GetCount() - 1);
    SetRowMarks(heir, RowMarks(heir) | marks);
  } else {
    // With no row left, the removed marks leave the used set.
    ExcludeMarks(marks);
  }
}

void TEditorScreenStrings::InsertEmptyRows(int at, int count) {
  const int oldCount = GetCount();
  for (int k = 0; k < count; ++k) Add({});
  // The loop moves rows from the last one down, so none is overwritten and old row r ends at r +
  // count.
  for (int row = oldCount - 1; row >= at; --row) Exchange(row, row + count);
}

void TEditorScreenStrings::PutRows(int start, int oldCount, const TEditorStringList& rows) {
  const int newCount = rows.GetCount();
  std::vector<uint16_t> marks(static_cast<size_t>(newCount), 0);
  BeginUpdate();
  // When shrinking, the surplus rows go first. For example, with 3 old rows and 1 new, rows start
  // and start+1 are deleted; the old third row slides up, and its marks plus theirs end on the
  // single new row.
  if (newCount < oldCount) {
    const uint16_t deleted = DeleteRows(start, oldCount - newCount);
    for (int i = 0; i < newCount; ++i) marks[static_cast<size_t>(i)] = RowMarks(start + i);
    if (newCount > 0) {
      marks.front() |= deleted;
    } else {
      ExcludeMarks(deleted);
    }
  } else if (newCount == oldCount) {
    for (int i = 0; i < newCount; ++i) marks[static_cast<size_t>(i)] = RowMarks(start + i);
  } else {
    const int added = newCount - oldCount;
    // When growing, old rows 1 and on keep their marks, shifted by `added`. For example, 2 old
    // rows becoming 5 give added 3, so old row 1's marks go to new row 4.
    for (int i = 1; i < oldCount; ++i) marks[static_cast<size_t>(added + i)] = RowMarks(start + i);
    if (oldCount > 0) {
      // Text typed at the start of a line pushes the line, and its mark, down.
      const TEditorView* active = ActiveEditor();
      // With the caret at column 0, or no active view, the first row's marks move to row `added`.
      // For example, one row becoming three sends them to row 2.
      const int target = active != nullptr && active->Col() != 0 ? 0 : added;
      marks[static_cast<size_t>(target)] |= RowMarks(start);
    }
    // The empty rows go after the old ones; CopyRow below then overwrites every row from start on.
    InsertEmptyRows(start + oldCount, added);
  }
  for (int i = 0; i < newCount; ++i) {
    CopyRow(rows, i, *this, start + i);
    // The marks worked out above are set after each copy.
    SetRowMarks(start + i, marks[static_cast<size_t>(i)]);
  }
  EndUpdate();
}

void TEditorScreenStrings::ReplaceRows(int start, int count, const TCellString& text) {
  // Nothing happens for a range past the end, or for an edit that removes no rows and inserts no
  // text.
  if (start < 0 || start + count - 1 > GetCount() - 1 || (count <= 0 && text.IsEmpty())) return;
  BeginUpdate();
  const int blockEnd = start + count - 1;
  // first is start, or start - 1 when the row before continues into start, so the new text can
  // flow back onto that row.
  const int first = std::max(ParagraphStart(start), start - 1);
  int last = ParagraphEnd(blockEnd);

  if (first == start && last == blockEnd && text.IsEmpty()) {
    // Whole paragraphs go.
    TUndoData& undo = FUndoObj->NewUndoData();
    undo.EditRow = start;
    int rowCount = 0;
    // The record keeps the removed rows' text and the kind of their last row, which ReplayUndo
    // puts back through PutRows.
    GetRowsText(start, count, undo.RowEnd, rowCount, undo.Text);
    DeleteRowsPassingMarks(start, count);
    // The recoloured count is the number of rows whose state changed from start on.
    SetLastChange(start, count, 0, UpdateRowStates(start, true));
    EndUpdate();
    return;
  }

  int kind = raCrlf;
  // When the block ends inside a paragraph, the rebuilt text takes the kind of that paragraph's
  // last row.
  if (blockEnd >= 0 && Rows(blockEnd) == raWrapped) {
    kind = Rows(last);
  } else if (last + 1 < GetCount()) {
    // The new text may not end with a line break: the next paragraph joins it.
    last = ParagraphEnd(last + 1);
    kind = Rows(last);
  } else {
    // At the end of the text the kind follows the new text: raCrlf when it ends in CR or LF, else
    // raEof.
    kind = EndsWithLineBreak(text) ? raCrlf : raEof;
  }

  TUndoData& undo = FUndoObj->NewUndoData();
  undo.EditRow = first;
  int rowCount = 0;
  // The record covers every row rebuilt, first through last, not only the rows named; RowCount is
  // later set to the number of rows that replace them.
  GetRowsText(first, last - first + 1, undo.RowEnd, rowCount, undo.Text);

  // For example, with rows 4 and 5 forming a paragraph, ReplaceRows(5, 1, "xy") gives first 4. If
  // row 5 ends a line and a row follows, then row 4's bytes, "xy" and the next paragraph are
  // re-cut as one text.
  const std::string paragraph = JoinRows(first, start - 1) + text.Utf8() + JoinRows(blockEnd + 1, last);

  TEditorStringList rows;
  WrapText(TCellString::FromUtf8(paragraph), rows);
  // The kind chosen above replaces whatever kind the cut gave the last row.
  rows.SetRows(rows.GetCount() - 1, kind);
  undo.RowCount = rows.GetCount();
  PutRows(first, last - first + 1, rows);
  SetLastChange(first, last - first + 1, rows.GetCount(), UpdateRowStates(first, true));
  EndUpdate();
}

void TEditorScreenStrings::ReloadWholeText(std::string text, int& oldKind, std::string& oldText) {
  const int oldCount = GetCount();
  int rowCount = 0;
  GetRowsText(0, oldCount, oldKind, rowCount, oldText);
  // Marks are read per logical line before refilling, because the row numbers change.
  const std::vector<uint16_t> marks = LineMarks();
  FillLines(std::move(text));
  PutLineMarks(marks);
  // Every old row counts as removed, and every new row as inserted and recoloured.
  SetLastChange(0, oldCount, GetCount(), GetCount());
}

void TEditorScreenStrings::ReplaceWholeText(std::string text) {
  BeginUpdate();
  TUndoData& undo = FUndoObj->NewUndoData();
  undo.EditRow = 0;
  ReloadWholeText(std::move(text), undo.RowEnd, undo.Text);
  // EditRow 0 with RowCount equal to the row count is what ReplayUndo takes as a whole-text
  // record.
  undo.RowCount = GetCount();
  EndUpdate();
}

void TEditorScreenStrings::FillLines(std::string text) {
  LoadText(std::move(text));
  const std::string_view view(Text());
  // Room for the rows of a CR LF or LF text, so that the list is not moved
  // (and held twice) while it fills; other texts grow.
  SetCapacity(ExpectedRows(view, FWordWrap ? FWrapOption->WrapByte() : 0));
  // A single cell buffer is reused for every line that needs cutting.
  TCellString scratch;
  // The next CR and the next LF, each searched again only once passed.
  const auto next = [&view](char c, size_t from) {
    const size_t at = view.find(c, from);
    return at == std::string_view::npos ? view.size() : at;
  };
  size_t cr = next('\r', 0);
  size_t lf = next('\n', 0);
  size_t start = 0;
  while (start < view.size()) {
    if (cr < start) cr = next('\r', start);
    if (lf < start) lf = next('\n', start);
    const size_t end = std::min(cr, lf);
    // No break is left; any tail is added after the loop.
    if (end == view.size()) break;
    AddLine(start, end - start, scratch);
    // A CR followed directly by LF is one break, and a lone CR or LF is one too. For example,
    // "a\r\nb\rc" gives rows a, b and c, with c as raEof.
    start = end + (end == cr && lf == end + 1 ? 2 : 1);
  }
  if (start < view.size()) {
    AddLine(start, view.size() - start, scratch);
    SetRows(GetCount() - 1, raEof);
  }
  // The colouring states are rebuilt for the new rows.
  InitRowStates();
}

void TEditorScreenStrings::ReplayUndo(const TUndoData& record, const std::function<void(const TUndoApplied&)>& file) {
  BeginUpdate();
  TUndoApplied applied;
  // A record of the whole text goes back as it came: as one block.
  if (record.EditRow == 0 && record.RowCount == GetCount() && record.RowEnd != kUndoNoText) {
    ReloadWholeText(record.Text, applied.RowEnd, applied.Text);
    applied.RowsInserted = GetCount();
    file(applied);
    EndUpdate();
    return;
  }
  int rowsRead = 0;
  // The rows now at EditRow are read first, so the record handed to `file` holds what this replay
  // removes.
  if (record.RowCount > 0) GetRowsText(record.EditRow, record.RowCount, applied.RowEnd, rowsRead, applied.Text);
  if (record.RowEnd == kUndoNoText) {
    // A record without text removes the rows that replaced it and puts nothing back.
    DeleteRowsPassingMarks(record.EditRow, rowsRead);
  } else {
    TEditorStringList rows;
    WrapText(TCellString::FromUtf8(record.Text), rows);
    // A paragraph cut off inside: its trailing empty row is no row of the text.
    if (record.RowEnd == raWrapped && rows.GetCount() > 1 && rows.Get(rows.GetCount() - 1).IsEmpty()) {
      rows.Delete(rows.GetCount() - 1);
    }
    // The restored block ends with the kind stored in the record.
    rows.SetRows(rows.GetCount() - 1, record.RowEnd);
    PutRows(record.EditRow, rowsRead, rows);
    applied.RowsInserted = rows.GetCount();
  }
  SetLastChange(record.EditRow, rowsRead, applied.RowsInserted, UpdateRowStates(record.EditRow, true));
  file(applied);
  EndUpdate();
}

void TEditorScreenStrings::SetLastChange(int start, int removed, int inserted, int recoloured) {
  FLastChange = {start, removed, inserted, recoloured, true};
}

// ---- wrapping ----

void TEditorScreenStrings::WrapText(const TCellString& text, TEditorStringList& rows) {
  rows.BeginUpdate();
  rows.Clear();
  // An empty text still gives one empty row, so callers always receive at least one row.
  if (text.IsEmpty()) {
    rows.Add({});
  } else if (!FWordWrap) {
    StrToStrings(text, rows);
  } else {
    TEditorStringList lines;
    StrToStrings(text, lines);
    // Each logical line is cut separately, so no row spans a line break.
    for (int i = 0; i < lines.GetCount(); ++i) WrapParagraph(lines.Get(i), rows);
  }
  rows.EndUpdate();
}

void TEditorScreenStrings::WrapParagraph(const TCellString& text, TEditorStringList& rows) {
  for (const TWrappedRow& piece : WrapLine(text, *FWrapOption, AttrSettings())) {
    const int row = rows.Add(text.Mid(piece.First, piece.Count));
    rows.SetRows(row, piece.Kind);
  }
}

void TEditorScreenStrings::AddLine(size_t offset, size_t length, TCellString& scratch) {
  // A line that fits in one row stays a span of the block, and no cells are built for it.
  if (!FWordWrap || FitsOneRow({Text().data() + offset, length}, *FWrapOption)) {
    AddSpan(offset, length);
    return;
  }
  scratch.Assign({Text().data() + offset, length});
  for (const TWrappedRow& piece : WrapLine(scratch, *FWrapOption, AttrSettings())) {
    // WrapLine counts in cells, and ByteOffset turns those counts back into bytes of the line, so
    // each row stays a span of the block.
    const size_t first = scratch.ByteOffset(piece.First);
    const int row = AddSpan(offset + first, scratch.ByteOffset(piece.First + piece.Count) - first);
    SetRows(row, piece.Kind);
  }
}

int TEditorScreenStrings::WrapRowCount(const TCellString& text) {
  if (!FWordWrap) return 1;
  return static_cast<int>(WrapLine(text, *FWrapOption, AttrSettings()).size());
}

bool TEditorScreenStrings::ParagraphSpan(int first, int last, size_t& offset) const {
  // The check fails if any row is not a span, or if a row starts anywhere but where the previous
  // row ended. For example, rows of 5 and 3 bytes starting at 100 need the second to start at 105.
  if (!SpanOf(first, offset)) return false;
  size_t next = offset;
  for (int row = first; row <= last; ++row) {
    size_t at = 0;
    if (!SpanOf(row, at) || at != next) return false;
    next += Bytes(row).size();
  }
  return true;
}

void TEditorScreenStrings::SetNewRows(const std::vector<TNewRow>& rows) {
  for (const TNewRow& row : rows) {
    SetRows(row.Row, row.Kind);
    SetRowMarks(row.Row, row.Marks);
  }
}

void TEditorScreenStrings::WrapAll() {
  // Nothing is cut while the owner is loading or when there are no rows.
  if (OwnerLoading() || GetCount() == 0) return;
  BeginUpdate();
  // The last row's kind is saved here and restored after the rebuild.
  const int lastKind = Rows(GetCount() - 1);
  std::vector<TNewRow> cut;
  Rebuild([&](TBuilder& out) {
    for (int first = 0; first < GetCount();) {
      const int last = ParagraphEnd(first);
      // A paragraph of one row that fits stays as it is.
      if (first == last && FitsOneRow(Bytes(first), *FWrapOption)) {
        out.Keep(first++);
        continue;
      }
      const TCellString text = TCellString::FromUtf8(ParagraphText(first));
      size_t offset = 0;
      const bool span = ParagraphSpan(first, last, offset);
      const size_t before = cut.size();
      for (const TWrappedRow& piece : WrapLine(text, *FWrapOption, AttrSettings())) {
        // A contiguous paragraph's rows stay spans of the block; other rows are built as new
        // strings.
        if (span) {
          const size_t from = text.ByteOffset(piece.First);
          out.AddSpan(offset + from, text.ByteOffset(piece.First + piece.Count) - from);
        } else {
          out.Add(text.Mid(piece.First, piece.Count));
        }
        cut.push_back({out.Count() - 1, piece.Kind, 0});
      }
      // Marks in order; the surplus goes to the paragraph's last row.
      for (int row = first; row <= last; ++row) {
        // For example, 3 old rows cut into 2: old rows 0 and 1 give their marks to new rows 0 and
        // 1, and old row 2 gives its marks to new row 1.
        cut[std::min(before + static_cast<size_t>(row - first), cut.size() - 1)].Marks |= RowMarks(row);
      }
      first = last + 1;
    }
  });
  // Kinds and marks are set after Rebuild, on the rebuilt rows' numbers.
  SetNewRows(cut);
  SetRows(GetCount() - 1, lastKind);
  EndUpdate();
}

void TEditorScreenStrings::UnwrapAll() {
  if (GetCount() == 0) return;
  BeginUpdate();
  const int lastKind = Rows(GetCount() - 1);
  std::vector<TNewRow> joined;
  Rebuild([&](TBuilder& out) {
    for (int first = 0; first < GetCount();) {
      const int last = ParagraphEnd(first);
      if (first == last) {
        out.Keep(first++);
        continue;
      }
      size_t offset = 0;
      if (ParagraphSpan(first, last, offset)) {
        size_t length = 0;
        for (int row = first; row <= last; ++row) length += Bytes(row).size();
        out.AddSpan(offset, length);
      } else {
        out.Add(TCellString::FromUtf8(ParagraphText(first)));
      }
      // A joined paragraph ends with a line break and carries the OR of its rows' marks.
      joined.push_back({out.Count() - 1, raCrlf, MarksOf(first, last - first + 1)});
      first = last + 1;
    }
  });
  SetNewRows(joined);
  // A last row left raWrapped becomes raEof once its paragraph is joined.
  SetRows(GetCount() - 1, lastKind == raWrapped ? raEof : lastKind);
  EndUpdate();
}

void TEditorScreenStrings::SetWordWrap(bool value) {
  if (FWordWrap == value) return;
  FWordWrap = value;
  // While the owner is loading, only the flag changes.
  if (!OwnerLoading()) Rewrap();
}

void TEditorScreenStrings::WrapOptionChanged(TObject*) {
  if (FWordWrap && !OwnerLoading()) Rewrap();
}

void TEditorScreenStrings::Rewrap() {
  // Undo records name rows by number, and the new cut changes those numbers, so the history is
  // cleared.
  FUndoObj->Clear();
  if (FWordWrap) {
    WrapAll();
  } else {
    UnwrapAll();
  }
  InitRowStates();
  RefresdAzivers();
  // Views are pulled back into the new row range before their column is reset.
  ClampEditors();
  for (TEditorView* view : FAzivers) view->SetCol(0);
}

// ---- colouring state ----

int TEditorScreenStrings::ScreenRows() const {
  const TEditorView* owner = OwnerEditor();
  // A row height below 1 counts as 1, so a zero height cannot divide by zero.
  return owner == nullptr ? 0 : owner->ScreenHeight() / std::max(owner->RowHeight(), 1);
}

int TEditorScreenStrings::UpdateRowStates(int row, bool notify) {
  if (row < 0 || row >= GetCount()) return 0;
  // For example, with 30 screen rows, a scan from row 100 of a 1000-row text goes at most to row
  // 160.
  return ScanStates(row, std::min(row + 2 * ScreenRows(), GetCount() - 1), notify);
}

void TEditorScreenStrings::ComputeRowState(int row, TFountainParser& parser) {
  // Rows whose state is already computed are left as they are.
  if (row < 0 || row >= GetCount() || BracketIndex(row) != kBracketNotComputed) return;
  // States are the owner's fountain's; another view's parser may not share it.
  TEditorView* owner = OwnerEditor();
  if (owner != nullptr && owner->ActiveFountain() == parser.Fountain()) {
    ScanStates(row, row, false, parser);
  } else {
    ScanStates(row, row, false);
  }
}

void TEditorScreenStrings::InitRowStates() {
  TEditorView* owner = OwnerEditor();
  if (owner == nullptr || owner->Loading()) return;
  // Every state is cleared first, so the scan starts from InitialState at row 0.
  MarkNotComputed(0);
  if (GetCount() == 0) return;
  // With full bracket init every row is scanned; otherwise the scan runs one screen past the
  // owner's top row and leaves the rest not computed.
  const int limit = owner->InitBracketsFull() ? GetCount() - 1 : std::min(owner->TopRow() + ScreenRows(), GetCount() - 1);
  ScanStates(0, limit, false);
}

int TEditorScreenStrings::ScanStates(int from, int limit, bool notify) {
  TFountain* fountain = OwnerEditor() == nullptr ? nullptr : OwnerEditor()->ActiveFountain();
  // Without a fountain, nothing is scanned and 0 is returned.
  if (fountain == nullptr) return 0;
  return ScanStates(from, limit, notify, *fountain->CreateParser());
}

int TEditorScreenStrings::ScanStates(int from, int limit, bool notify, TFountainParser& parser) {
  // The scan starts after the last computed row before `from`, and the parser carries that row's
  // state to the next one; with no such row it starts at row 0 from InitialState.
  int known = from - 1;
  while (known >= 0 && BracketIndex(known) == kBracketNotComputed) --known;
  TRowAttributeData state = InitialState();
  if (known >= 0) {
    state = RowAttributeData(known);
    parser.RowStateOut(known, *this, state);
  }
  int changed = 0;
  for (int row = known + 1; row <= limit; ++row) {
    // The kinds of this row and the row before are set from the rows, not carried over, before the
    // comparison.
    state.PrevRowAttribute = row > 0 ? Rows(row - 1) : raCrlf;
    state.RowAttribute = Rows(row);
    // From here on the text scans as it did before.
    if (SameState(RowAttributeData(row), state)) return changed;
    SetRowAttributeData(row, state);
    // Rows are counted only with notify, so without it 0 is returned even when states changed.
    if (notify) {
      ++changed;
      for (TEditorView* view : FAzivers) view->InvalidateRow(row);
    }
    parser.RowStateOut(row, *this, state);
  }
  // The scan reached its limit without a matching state, so the computed rows after it become not
  // computed.
  MarkStale(limit + 1);
  return changed;
}

void TEditorScreenStrings::MarkNotComputed(int from) {
  for (int row = std::max(from, 0); row < GetCount(); ++row) SetStateNotComputed(row);
}

void TEditorScreenStrings::MarkStale(int from) {
  for (int row = std::max(from, 0); row < GetCount() && BracketIndex(row) != kBracketNotComputed; ++row) {
    SetStateNotComputed(row);
  }
}

// ---- clearing and updates ----

void TEditorScreenStrings::Clear() {
  // Selections are dropped before the rows go.
  for (TEditorView* view : FAzivers) view->CleanSelection();
  FUndoObj->Clear();
  // Only while the base Clear runs, LastChange reports every row as removed; it is then reset.
  FLastChange = {0, GetCount(), 0, 0, true};
  TEditorStringList::Clear();
  FLastChange = {};
  for (TEditorView* view : FAzivers) {
    view->SetRow(0);
    view->SetCol(0);
  }
  FUsedMarks = 0;
  // The serial is raised after the clear, so the next text put in carries the new serial.
  ++FTextSerial;
}

void TEditorScreenStrings::ClampEditors() {
  for (TEditorView* view : FAzivers) {
    // The caret row may stay at GetCount(); only rows beyond it are pulled back, while the top row
    // must be a real row or 0.
    if (view->Row() > GetCount()) view->SetRow(GetCount());
    if (view->TopRow() > std::max(GetCount() - 1, 0)) view->SetTopRow(std::max(GetCount() - 1, 0));
  }
}

void TEditorScreenStrings::SetUpdateState(bool updating) {
  TEditorStringList::SetUpdateState(updating);
  if (updating) return;
  // The change record lasts only for its update; the views are then fitted to the final row count.
  FLastChange = {};
  ClampEditors();
}
