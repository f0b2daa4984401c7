/*
 * An SQL editor control built on the editor. It adds SQL word selection, wheel scrolling by whole
 * notches, the lifetime of the completion popup with its size remembered, and keyboard macros.
 * Recording hooks event(), which sees each key press and input-method commit before the editor
 * does. Playback sends recorded entries back through that same path as synthetic events.
 * Scrolling, clicks, resizes and the context menu close the popup, and CloseCodeAssist keeps its
 * size and column widths for the next one.
 */
#include "editor/ovmemo.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>

#include "editor/core/ovmemocore.h"
#include "platform/gui/wingdi.h"
#include "platform/qstr.h"

namespace {

// A wheel turn of one notch.
constexpr int kWheelNotch = 120;

// Only Shift, Ctrl and Alt are recorded, so they are the only modifiers playback sets.
Qt::KeyboardModifiers ModifiersOf(const TMacroRecord& record) {
  Qt::KeyboardModifiers modifiers;
  if (record.Shift) modifiers |= Qt::ShiftModifier;
  if (record.Ctrl) modifiers |= Qt::ControlModifier;
  if (record.Alt) modifiers |= Qt::AltModifier;
  return modifiers;
}

// Ends a playback however it ends.
class TPlayScope {
 public:
  explicit TPlayScope(TovMacroList& list) : FList(list) {}
  ~TPlayScope() { FList.EndPlay(); }
  TPlayScope(const TPlayScope&) = delete;
  TPlayScope& operator=(const TPlayScope&) = delete;

 private:
  TovMacroList& FList;
};

}  // namespace

// Any scroll bar action closes the popup, since its place on the form was fixed from the caret
// when it opened.
TovMemo::TovMemo(QWidget* parent) : TEditor(parent) {
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
    connect(bar, &QScrollBar::actionTriggered, this, [this] { CloseCodeAssist(); });
}

TovMemo::~TovMemo() {
  if (FMacroList) {
    FMacroList->StopRecord();
    FMacroList->EndPlay();
  }
  // FCodeAssist is a QPointer, so data() is null once the popup is already gone, and the delete
  // then does nothing.
  delete FCodeAssist.data();
}

int TovMemo::FontPixelSize() const {
  // QFontInfo gives the pixel size of the font actually matched to the memo's name and size.
  return QFontInfo(platform::FontFace(Font().Name, Font().Size)).pixelSize();
}

bool TovMemo::HasNonBlankText() const {
  // True at the first line with any character other than a space or tab; an empty list is false.
  const TEditorStrings& lines = Lines();
  for (int i = 0; i < lines.GetCount(); ++i)
    if (lines.Get(i).find_first_not_of(" \t") != std::string::npos) return true;
  return false;
}

std::string TovMemo::GetCaretWord() {
  // Half a character left of the caret: the character just typed.
  const int size = FontPixelSize();
  const QPoint caret = GetCaretPoint();
  int row = 0;
  int pos = 0;
  if (!PosToRowPos(ScreenStrings(), Geometry(), caret.x() - (size - size / 2), caret.y(),
                   row, pos))
    return "";
  return SQLCaretWord(GetRowText(ScreenStrings(), row), pos);
}

void TovMemo::SelectTokenAt(QPoint point, bool, bool) {
  TEditorScreenStrings& rows = ScreenStrings();
  int row = 0;
  int pos = 0;
  if (!PosToRowPos(rows, Geometry(), point.x(), point.y(), row, pos)) return;
  // The token is found in cells, then turned into byte offsets because the caret and selection
  // length count bytes. Both flags are unused.
  const TCellString text = GetRowText(rows, row);
  TCellRange token;
  if (!SQLTokenAt(text, pos, token)) return;
  const size_t start = text.ByteOffset(token.Start);
  CleanSelection();
  MoveCaretToOffset(row, static_cast<int>(start));
  SetSelLength(static_cast<int>(text.ByteOffset(token.Start + token.Length) - start));
}

void TovMemo::SelectRows(int from, int to) {
  CleanSelection();
  Selection().StartRowSelection(from);
  Selection().ExtendRowSelection(to);
  Selection().EndRowSelection();
}

void TovMemo::ReplaceAroundCaret(int before, int after, const std::string& text) {
  const int caret = TEditor::SelStart();
  // For example, a caret at 20 with before 3 and after 2 selects 17 to 22, clamped at 0. That span
  // is then replaced, or deleted when the text is empty.
  EmSetSel(std::max(0, caret - before), caret + after);
  if (text.empty()) {
    DeleteSelection();
  } else {
    InsertText(text);
  }
}

void TovMemo::CloseCodeAssist() {
  // FCodeAssist is cleared first, so a call that comes back from the popup's own handlers returns
  // at once.
  TovCodeAssist* popup = FCodeAssist;
  if (!popup) return;
  FCodeAssist = nullptr;
  FAssistWidth = popup->width();
  FAssistHeight = popup->height();
  // Only remembered columns that the popup actually has are stored.
  for (size_t i = 0; i < FAssistColumnWidths.size(); ++i)
    if (static_cast<int>(i) < popup->columnCount()) FAssistColumnWidths[i] = popup->columnWidth(static_cast<int>(i));
  // Focus that went elsewhere stays there.
  const bool focused = popup->hasFocus();
  // Disabling and hiding now keeps the popup from taking input until the deferred delete runs.
  popup->setEnabled(false);
  popup->hide();
  // It may be closing from one of its own handlers.
  popup->deleteLater();
  if (focused) setFocus();
}

void TovMemo::StartMacroRecord() {
  if (FMacroList) FMacroList->StartRecord();
}

void TovMemo::StopMacroRecord() {
  if (FMacroList) FMacroList->StopRecord();
}

void TovMemo::CancelMacroRecord() {
  if (FMacroList) FMacroList->CancelRecord();
}

void TovMemo::StopMacroPlay() {
  if (FMacroList) FMacroList->EndPlay();
}

void TovMemo::PlayMacro() {
  // Nothing happens unless BeginPlay succeeds. The scope ends playback on every way out, and the
  // loop also stops once Playing turns false during a sent event.
  if (!FMacroList || !FMacroList->BeginPlay()) return;
  TovMacroList& list = *FMacroList;
  TPlayScope scope(list);
  for (int i = 0; i < list.Count() && list.Playing(); ++i) {
    // Each entry is copied before it is sent, since the events it causes run code during playback.
    const TMacroRecord record = list.Items(i);
    // Input-method commits replay as commit-only events; every other entry replays as a press and
    // release with the same key, modifiers and text.
    if (record.Message == kMacroImeChar) {
      QInputMethodEvent commit;
      commit.setCommitString(Q(record.Text));
      QApplication::sendEvent(this, &commit);
      continue;
    }
    const Qt::KeyboardModifiers modifiers = ModifiersOf(record);
    QKeyEvent press(QEvent::KeyPress, record.Key, modifiers, Q(record.Text));
    QApplication::sendEvent(this, &press);
    QKeyEvent release(QEvent::KeyRelease, record.Key, modifiers, Q(record.Text));
    QApplication::sendEvent(this, &release);
  }
}

void TovMemo::RecordMacro(QEvent* event) {
  if (event->type() == QEvent::InputMethod) {
    const auto* input = static_cast<QInputMethodEvent*>(event);
    // Empty commits, such as those that only end a preedit, are not recorded.
    if (!input->commitString().isEmpty())
      FMacroList->Add({kMacroImeChar, 0, input->commitString().toStdString(), false, false, false});
    return;
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  // A key event carrying only text is stored as kMacroChar with key 0.
  const bool keyless = key->key() == 0 || key->key() == Qt::Key_unknown;
  FMacroList->Add({keyless ? kMacroChar : kMacroKeyDown, keyless ? 0 : key->key(), key->text().toStdString(),
                   modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier),
                   modifiers.testFlag(Qt::AltModifier)});
}

bool TovMemo::event(QEvent* event) {
  const QEvent::Type type = event->type();
  // Recording happens before the editor handles the event, so entries keep the order they were
  // typed in.
  if (FMacroList && FMacroList->Recording() && (type == QEvent::KeyPress || type == QEvent::InputMethod))
    RecordMacro(event);
  return TEditor::event(event);
}

void TovMemo::focusOutEvent(QFocusEvent* event) {
  // Focus moving into the popup keeps it open.
  if (FCodeAssist && !FCodeAssist->hasFocus() && QApplication::focusWidget() != FCodeAssist) CloseCodeAssist();
  TEditor::focusOutEvent(event);
}

void TovMemo::mousePressEvent(QMouseEvent* event) {
  // Any press closes the popup; a release closes it only for the right button.
  CloseCodeAssist();
  TEditor::mousePressEvent(event);
}

void TovMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) CloseCodeAssist();
  TEditor::mouseReleaseEvent(event);
}

void TovMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  // The word at the caret, where the press has put it.
  if (!MouseHeld()) SelectWordAtCaret();
  TEditor::mouseDoubleClickEvent(event);
}

void TovMemo::wheelEvent(QWheelEvent* event) {
  // Turns are summed so that fine-grained wheels scroll a row only once a whole notch of 120 has
  // built up. For example, deltas of 60 and 60 scroll one row up on the second. While the mouse is
  // held the event is left unaccepted.
  if (MouseHeld()) return;
  FWheelRest += event->angleDelta().y();
  while (FWheelRest >= kWheelNotch) {
    SetTopRow(TopRow() - 1);
    FWheelRest -= kWheelNotch;
  }
  while (FWheelRest <= -kWheelNotch) {
    SetTopRow(TopRow() + 1);
    FWheelRest += kWheelNotch;
  }
  event->accept();
}

void TovMemo::resizeEvent(QResizeEvent* event) {
  CloseCodeAssist();
  TEditor::resizeEvent(event);
}

void TovMemo::contextMenuEvent(QContextMenuEvent* event) {
  CloseCodeAssist();
  if (FPopupMenu) FPopupMenu->popup(event->globalPos());
  event->accept();
}

void TovMemo::SetSelection(int start, int end) { EmSetSel(start, end); }

bool TovMemo::FindText(const std::string& text, bool forward, bool matchCase) {
  // The direction and case flags are combined into one search-flags value.
  return TEditor::FindText(text, (forward ? sfDown : 0) | (matchCase ? sfMatchCase : 0));
}

int TovMemo::CaretRowCount() const { return GetCaretRowCount(Rows()); }

void TovMemo::JumpToLine(int line) { ::JumpToLine(*this, line); }

void JumpToLine(TEditor& editor, int line) {
  editor.setFocus();
  // Each row JumpToLineRows gives is scrolled into view in turn, which leaves the caret on the
  // last one.
  for (const int row : JumpToLineRows(line, GetCaretRowCount(editor.ScreenStrings()))) {
    editor.SetRowCol(row, 0);
    editor.CaretModel().ScrollCaretIntoView();
  }
}

void MemoMoveCaretToOffset(TEditor& editor, int row, int offset) { editor.MoveCaretToOffset(row, offset); }

#include "moc_ovmemo.cpp"
