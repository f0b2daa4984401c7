/*
 * Turns keys, mouse, wheel and focus events on the data grids and their in-place line editor into
 * cursor moves, selections and edits on the data set. A key press goes first to the OnKeyDown
 * handler through KeyTaken, then grid keys reach HandleKey, which reads its arrows through an axis
 * table so the vertical and transposed grids share one path. Most calls that touch the data set
 * run inside dbgrid::Guarded. HandleKey and the mouse handlers call StoreEditText before moving
 * the cursor, so a text its field refuses keeps the user on that cell.
 */
#include "ui/ovdbgrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "app/core/zarur.h"
#include "ui/ovdbgridshared.h"

// Keys and the mouse on the data grids and their cell editor.

namespace {

// Delete confirmations: the first is shown when fewer than two records are selected, the second
// otherwise.
const char kConfirmOne[] = "レコードを削除しますか？";
const char kConfirmMany[] = "選択されたレコードをすべて削除してよいですか？";
// Width of a zone past the indicator, measured along the field axis, in which a right click keeps
// the record selection; the transposed grid uses the wider value.
constexpr int kKeepSelectionV = 10;
constexpr int kKeepSelectionH = 17;

// Keys along the two axes: the vertical grid steps records with Down and
// Up and fields with Right and Left; the transposed grid the other way.
struct TAxisKeys {
  int recordForward, recordBack, fieldForward, fieldBack;
};
// Return is mapped to fieldForward, so Enter steps Right in the vertical grid and Down in the
// transposed grid.
constexpr TAxisKeys kVerticalKeys{Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left};
constexpr TAxisKeys kTransposedKeys{Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up};

}  // namespace

// ---- TDBGridInplaceEdit ----

TDBGridInplaceEdit::TDBGridInplaceEdit(TovDBGridBase* grid) : QLineEdit(grid), grid_(grid) {
  // No frame, so the editor blends into its cell; it stays hidden until the grid shows it.
  setFrame(false);
  hide();
}

void TDBGridInplaceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  grid_->FocusLeaving();
}

void TDBGridInplaceEdit::keyPressEvent(QKeyEvent* event) {
  if (grid_->KeyTaken(event)) return;
  const int key = event->key();
  // Left or Right leave the editor only when all text is selected (or there is none) and the
  // cursor or selection starts at 0; for example, with "abc" fully selected, Left moves to the
  // previous field instead of collapsing the selection.
  const bool whole = selectedText().size() >= text().size() || text().isEmpty();
  const bool atStart = cursorPosition() == 0 || selectionStart() == 0;
  const bool arrowOut = (key == Qt::Key_Left || key == Qt::Key_Right) && whole && atStart;
  // Keys always handed to the grid; only Ctrl+Delete counts, so a plain Delete still edits the
  // text.
  const bool gridKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down ||
                       key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Tab ||
                       key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Insert || key == Qt::Key_F2 ||
                       (key == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier));
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // Ctrl+Enter presses the edit button when it is shown, instead of moving to the next field.
  if (enter && (event->modifiers() & Qt::ControlModifier) && grid_->editButton_->isVisible()) {
    grid_->EditButtonClick();
    return;
  }
  const bool dropDown = key == Qt::Key_F4 || (key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
  // F4 or Alt+Down opens the pick list only when the editor has a completer; otherwise Alt+Down
  // falls through as a grid Down key.
  if (dropDown && completer()) {
    grid_->ShowPickList();
    return;
  }
  if (arrowOut || gridKey) {
    dbgrid::Guarded([&] { grid_->HandleKey(key, event->modifiers()); });
    event->accept();
    return;
  }
  // Records are copied only when some are selected; otherwise the line edit copies its own
  // selected text.
  if (event->matches(QKeySequence::Copy) && grid_->SelectedRecords().Count() > 0) {
    grid_->CopyToClipboard();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    grid_->PasteFromClipboard();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TDBGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  // The line edit handles the double click first, then the grid's handler runs.
  if (event->button() == Qt::LeftButton && grid_->OnDblClick) dbgrid::Guarded([this] { grid_->OnDblClick(); });
}
void TovDBGridBase::mouseDoubleClickEvent(QMouseEvent* event) {
  // With a handler the left double click stops here; any other button, or no handler, goes to the
  // base widget.
  if (event->button() == Qt::LeftButton && OnDblClick) return dbgrid::Guarded([&] { OnDblClick(); });
  QWidget::mouseDoubleClickEvent(event);
}
bool TovDBGridBase::ConfirmRecordDelete() {
  if (!(options_ & dgConfirmDelete)) return true;
  // Without dgConfirmDelete the delete goes ahead unasked; otherwise only OK lets it proceed.
  return MsgBox(selected_.Count() < 2 ? kConfirmOne : kConfirmMany, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void TovDBGridBase::DiscardChanges() {
  // Pending cached updates are cancelled and the data set reloaded, so the grid shows the stored
  // values again.
  data_->CancelUpdates();
  data_->Refresh();
}

void TovDBGridBase::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  if (!data_ || !data_->Active()) return;
  modifiers_ = modifiers;
  const TAxisKeys& axis = transposed_ ? kTransposedKeys : kVerticalKeys;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool rowSelect = options_ & dgRowSelect;
  const int last = MappedFieldCount() - 1;
  const int visible = VisibleRecords();
  // Record numbers, starting at 1, of the first and last visible loaded rows; with top_ 10, 20
  // visible and 25 loaded they are 11 and 25.
  const int bufferFirst = static_cast<int>(top_) + 1;
  const int bufferLast = static_cast<int>(std::min(top_ + static_cast<size_t>(visible), data_->LoadedCount()));
  // When only one field matters, Home and End move between records instead of fields.
  const bool oneField = MappedFieldCount() <= 1 || rowSelect;
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  if (key == Qt::Key_Return) key = axis.fieldForward;
  // Escape and Tab skip this store: Escape discards the text and Tab stores it itself after
  // checking dgTabs. If the store fails, the key is dropped.
  if (key != Qt::Key_Escape && key != Qt::Key_Tab && key != Qt::Key_Backtab && !StoreEditText()) return;
  if (key == axis.recordForward) {
    if (!ctrl) return NextRecord(true);
    // Ctrl jumps to the last visible loaded record; only the vertical grid clears the selection
    // here, the transposed grid clears it on Ctrl field jumps.
    if (!transposed_) ClearRecordSelection();
    return data_->SetRecNo(bufferLast);
  }
  if (key == axis.recordBack) {
    if (!ctrl) return PriorRecord(true);
    if (!transposed_) ClearRecordSelection();
    return data_->SetRecNo(bufferFirst);
  }
  if (key == axis.fieldForward || key == axis.fieldBack) {
    const bool forward = key == axis.fieldForward;
    if (ctrl) {
      if (transposed_) ClearRecordSelection();
      return forward ? MoveToField(last, -1) : MoveToField(0, 1);
    }
    // In row-select mode the field keys step between records.
    if (rowSelect) return forward ? NextRecord(false) : PriorRecord(false);
    return MoveToField(currentField_ + (forward ? 1 : -1), forward ? 1 : -1);
  }
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      if (!(options_ & dgTabs) || (modifiers & Qt::AltModifier) || !StoreEditText()) return;
      const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
      // Tab past the last field wraps to the first field of the next record, and Shift+Tab before
      // the first field wraps to the last field of the previous record.
      if (!back && currentField_ >= last) {
        NextRecord(false);
        return MoveToField(0, 1);
      }
      if (back && currentField_ <= 0) {
        PriorRecord(false);
        return MoveToField(last, -1);
      }
      return MoveToField(currentField_ + (back ? -1 : 1), back ? -1 : 1);
    }
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
      ClearRecordSelection();
      // Ctrl jumps to the bottom or top visible record; plain PageDown or PageUp moves by one
      // screenful of records.
      if (ctrl) return data_->SetRecNo(key == Qt::Key_PageDown ? bufferLast : bufferFirst);
      data_->MoveBy(key == Qt::Key_PageDown ? visible : -visible);
      return;
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool end = key == Qt::Key_End;
      if (ctrl || oneField) {
        ClearRecordSelection();
        return end ? data_->Last() : data_->First();
      }
      return end ? MoveToField(last, -1) : MoveToField(0, 1);
    }
    case Qt::Key_Insert:
      // Ctrl+Insert is left alone; a new record is inserted only when CanAppend allows it.
      if (ctrl || !CanAppend()) return;
      ClearRecordSelection();
      return data_->Insert();
    case Qt::Key_Delete:
      // Only Ctrl+Delete deletes, and only on a writable, non-empty data set after confirmation;
      // with a selection every selected record goes.
      if (!ctrl || readOnly_ || data_->IsEmpty() || !data_->CanModify() || !ConfirmRecordDelete()) return;
      if (selected_.Count() > 0) return DeleteSelectedRecords(*data_, selected_);
      return data_->Delete();
    case Qt::Key_Escape:
      if (ctrl) return;
      // Unstored editor text is reverted first; without it the current record's edit is cancelled.
      // Both paths then drop the selection and any cached updates.
      if (linkModified_) {
        linkModified_ = false;
        UpdateEditor();
      } else {
        data_->Cancel();
      }
      ClearRecordSelection();
      DiscardChanges();
      if (!(options_ & dgAlwaysShowEditor)) HideEditor();
      return;
    case Qt::Key_F2:
      return SetEditorMode(true);
    default:
      return;
  }
}

bool TovDBGridBase::KeyTaken(QKeyEvent* event) {
  if (!OnKeyDown) return false;
  bool taken = false;
  // The handler returns true to consume the key, which then gets no further handling.
  dbgrid::Guarded([&] { taken = OnKeyDown(event->key(), event->modifiers()); });
  return taken;
}

void TovDBGridBase::keyPressEvent(QKeyEvent* event) {
  if (KeyTaken(event)) return;
  if (event->matches(QKeySequence::Copy)) return CopyToClipboard();
  if (event->matches(QKeySequence::Paste)) return dbgrid::Guarded([&] { PasteFromClipboard(); });
  // Printable characters open the editor; all other keys go to HandleKey.
  if (StartsTyping(*event)) return;
  dbgrid::Guarded([&] { HandleKey(event->key(), event->modifiers()); });
}

// A character typed on a cell that may change opens its editor and becomes
// the editor's text, as F2 then the key would.
bool TovDBGridBase::StartsTyping(QKeyEvent& event) {
  const QString text = event.text();
  // Chords with Ctrl, Alt or Meta, such as Ctrl+A, do not count as typing.
  const bool character = !text.isEmpty() && text.at(0).isPrint() &&
                         !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!character || !data_ || !data_->Active() || !MayModify()) return false;
  // What was typed already stays; otherwise the first character replaces
  // the cell's text.
  if (!editor_->isVisible() || !linkModified_) dbgrid::Guarded([&] { SetEditorMode(true); });
  // The editor can stay hidden when editing is refused; the key then goes on to HandleKey.
  if (!editor_->isVisible()) return false;
  editor_->setFocus();
  // The same event is sent again to the editor so the character lands in its text.
  QCoreApplication::sendEvent(editor_, &event);
  return true;
}

void TovDBGridBase::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int fieldCoord = transposed_ ? at.y() : at.x();
  // A right click within this zone while records are selected returns at once, leaving selection,
  // focus and cursor as they are.
  const int keepZone = IndicatorOffset() + (transposed_ ? kKeepSelectionH : kKeepSelectionV);
  if (event->button() == Qt::RightButton && selected_.Count() > 0 && fieldCoord < keepZone) return;
  setFocus();
  // A press on a sizing line starts a resize drag; only the edit text is stored.
  sizing_ = SizingLine(at);
  if (sizing_ >= 0) return dbgrid::Guarded([&] { StoreEditText(); });
  const TCellHit hit = HitTest(at);
  // The hit is kept in grid coordinates: in the transposed grid the record becomes the column, and
  // the title offset is added to the record index.
  mouseCell_ = transposed_ ? QPoint(hit.record + TitleOffset(), DataToGridIndex(hit.field))
                           : QPoint(DataToGridIndex(hit.field), hit.record + TitleOffset());
  if (!hit.inside || !data_ || !data_->Active()) return;
  if (hit.record < 0) {
    // A title: clicked, or dragged onto another to move the item; neither
    // while the editor holds a text its field refused.
    if (event->button() == Qt::LeftButton) moving_ = hit.field;
    return dbgrid::Guarded([&] {
      if (!StoreEditText()) moving_ = -1;
    });
  }
  modifiers_ = event->modifiers();
  dbgrid::Guarded([&] {
    if (!StoreEditText()) return;
    if (!(options_ & dgAlwaysShowEditor)) HideEditor();
    const int before = data_->RecNo();
    // Visible slot of the current record: RecNo 15 with top_ 10 gives slot 4, and a click on slot
    // 7 moves by 3.
    const int slot = before - 1 - static_cast<int>(top_);
    if (hit.record != slot) data_->MoveBy(hit.record - slot);
    if (hit.field >= 0) MoveToField(hit.field);
    const bool inIndicator = hit.field < 0;
    if (options_ & dgMultiSelect) {
      selecting_ = false;
      if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl toggles the clicked record in the selection.
        SelectCurrent(!selected_.IsSelected(data_->Bookmark()));
      } else {
        if (event->modifiers() & Qt::ShiftModifier) {
          selected_.Clear();
          const int now = data_->RecNo();
          // Shift selects the range from the previous record to the clicked one; from 5 to 8 it
          // walks and selects 5, 6, 7, 8 and ends on 8.
          const int step = now >= before ? 1 : -1;
          data_->SetRecNo(before);
          for (int n = before;; n += step) {
            SelectCurrent(true);
            if (n == now) break;
            data_->MoveBy(step);
          }
          fieldEnd_ = currentField_;
        } else {
          selected_.Clear();
          if (inIndicator) SelectCurrent(true);
        }
        // Whole records are marked only when the click was on the indicator.
        WholeRecords() = inIndicator;
      }
    }
    if (event->button() == Qt::LeftButton) ShowEditor();
    // Leaving a record applies its cached updates.
    if (data_->RecNo() != before) data_->ApplyUpdates(0);
    update();
  });
}

void TovDBGridBase::mouseMoveEvent(QMouseEvent* event) {
  if (sizing_ < 0) return;
  const QRect cell = SlotRect(transposed_ ? sizing_ : 0, transposed_ ? 0 : sizing_);
  // The new width is the pointer's x minus the slot's left edge, kept at 1 or more.
  SizeChanged(sizing_, std::max(1, static_cast<int>(event->position().x()) - cell.left()));
}

void TovDBGridBase::mouseReleaseEvent(QMouseEvent* event) {
  const bool sized = sizing_ >= 0;
  const int moving = moving_;
  // Drag state is cleared before any early return, so the next press starts fresh.
  sizing_ = moving_ = -1;
  if (sized || event->button() != Qt::LeftButton || !data_ || !data_->Active()) return;
  const TCellHit hit = HitTest(event->position().toPoint());
  if (!hit.inside || hit.field < 0) return;
  dbgrid::Guarded([&] {
    // Releasing on another title after pressing one moves that item, but only when dgColumnResize
    // is set.
    if (moving >= 0 && hit.record < 0 && hit.field != moving && (options_ & dgColumnResize))
      return MoveItem(moving, hit.field);
    if (hit.record < 0) {
      // A title click fires only when the press and release were on the same title.
      if (moving == hit.field && OnTitleClick) OnTitleClick(*items_[static_cast<size_t>(hit.field)]);
      return;
    }
    if (OnCellClick && Item(currentField_)) OnCellClick(*Item(currentField_));
  });
}

void TovDBGridBase::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // The wheel is always accepted so it never scrolls a parent widget.
  event->accept();
  if (delta == 0 || !data_ || !data_->Active()) return;
  dbgrid::Guarded([&] {
    if (transposed_) {
      // The transposed grid steps fields with the wheel; the vertical one steps records as Down
      // and Up would, with negative deltas moving forward.
      MoveToField(currentField_ + (delta < 0 ? 1 : -1));
    } else {
      HandleKey(delta < 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    }
  });
}

void TovDBGridBase::resizeEvent(QResizeEvent*) { RefreshFromData(); }

void TovDBGridBase::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  FocusLeaving();
}

// The focus left the grid and its editor: an untouched new record is
// dropped, else the edit text stored (a text the field refuses takes the
// focus back to the editor); when that fails the grid takes the focus back
// and the error is shown.
void TovDBGridBase::FocusLeaving() {
  const QWidget* next = QApplication::focusWidget();
  // Focus moving between the grid and its editor is not leaving.
  if (next == this || next == editor_ || !data_ || !data_->Active()) return;
  try {
    // With dgCancelOnExit, a newly inserted record that neither the data set nor the editor
    // changed is dropped.
    if ((options_ & dgCancelOnExit) && data_->State() == TDataSetState::dsInsert && !data_->Modified() &&
        !linkModified_) {
      data_->Cancel();
    } else {
      StoreEditText();
    }
  } catch (const std::exception& e) {
    setFocus();
    MsgBox(e.what(), MB_OK | MB_ICONERROR);
  }
}

bool TovDBGridBase::focusNextPrevChild(bool next) {
  // With dgTabs, Tab does not move the focus away, so it reaches keyPressEvent and moves between
  // cells.
  if (options_ & dgTabs) return false;
  return QWidget::focusNextPrevChild(next);
}
