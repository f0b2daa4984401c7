/*
 * A completion popup placed on the memo's form under the caret that mirrors typing. Keys reach the
 * popup first. A hidden line edit keeps the typed prefix and its caret, and each edit filters the
 * candidates again and then forwards the same key or input-method commit to the memo, so the memo
 * shows the prefix too. FilterItems lists the first matches, and scrolling, the wheel and the
 * Down, PageDown and End keys call ListMore to append further ones. Every way out goes through the
 * memo's CloseCodeAssist.
 */
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSizeGrip>
#include <QWheelEvent>

#include <algorithm>

#include "editor/ovmemo.h"
#include "platform/gui/wingdi.h"
#include "platform/qstr.h"

namespace {

constexpr const char* kAssistFontName = "ＭＳ ゴシック";
constexpr int kAssistFontSize = 10;
// Below the caret row: the font's height and this gap.
constexpr int kBelowCaret = 40;
// Room kept at the memo's right edge.
constexpr int kRightRoom = 30;
// Characters that accept the selected candidate and are then typed.
const QString kAcceptingChars = " %,.;";

}  // namespace

// The memo's older popup is closed before this one registers itself, so FCodeAssist points only at
// the newest popup.
TovCodeAssist::TovCodeAssist(TovMemo& memo, QWidget* form, int x, int y) : QTreeWidget(form), FMemo(memo) {
  memo.CloseCodeAssist();
  memo.FCodeAssist = this;
  hide();
  setColumnCount(0);
  setRootIsDecorated(false);
  header()->setStretchLastSection(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMinimumSize(kMinWidth, kMinHeight);
  setFont(platform::FontFace(kAssistFontName, kAssistFontSize));
  setAttribute(Qt::WA_InputMethodEnabled);
  // Keys never reach this edit directly: the popup calls insert, del, backspace and the cursor
  // moves on it, and the edit only holds the prefix and its caret.
  FPrefix = new QLineEdit(this);
  FPrefix->hide();
  // A resizable frame: the grip resizes the popup itself, not the form.
  setWindowFlag(Qt::SubWindow);
  FGrip = new QSizeGrip(this);
  // Any scroll bar action, a drag included, appends kScrollMore further matches, so the list grows
  // as the user scrolls toward its end.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderNoAction) ListMore(kScrollMore);
  });

  // memoAt is the memo's origin in form coordinates, and the top is a font height plus kBelowCaret
  // below the caret. For example, with x 400, width 256 and memo width 600, excess is 400 + 256 -
  // 570 = 86, so the popup moves 86 pixels left and falls back to kAssistHeight.
  const QPoint memoAt = form->mapFromGlobal(memo.mapToGlobal(QPoint(0, 0)));
  const int width = std::min(memo.FAssistWidth, memo.width());
  int height = memo.FAssistHeight;
  int left = memoAt.x() + x;
  const int top = y + memoAt.y() + memo.FontPixelSize() + kBelowCaret;
  const int excess = x + width - (memo.width() - kRightRoom);
  if (excess > 0) {
    left -= excess;
    height = TovMemo::kAssistHeight;
  }
  setGeometry(left, top, width, height);
}

void TovCodeAssist::AddColumn(const std::string& caption) {
  FColumns.append(Q(caption));
  setColumnCount(static_cast<int>(FColumns.size()));
  setHeaderLabels(FColumns);
  const int column = static_cast<int>(FColumns.size()) - 1;
  // Only columns with a remembered width (the first two) take it from the memo; later columns keep
  // the tree's default width.
  if (column < static_cast<int>(TovMemo::kAssistColumnWidths.size()))
    setColumnWidth(column, FMemo.AssistColumnWidth(column));
}

void TovCodeAssist::AddCandidate(const std::string& name, const std::string& type, int imageIndex) {
  FCandidates.Add(name, type, imageIndex);
}

void TovCodeAssist::SetPrefix(const std::string& text) {
  FPrefix->setText(Q(text));
  FPrefix->end(false);
}

std::string TovCodeAssist::Prefix() const { return FPrefix->text().toStdString(); }

void TovCodeAssist::AddListItem(const TCodeAssistItem& item) {
  // Column 0 holds the name and, when an image callback is set, its icon; column 1 holds the type.
  auto* row = new QTreeWidgetItem(this);
  row->setText(0, Q(item.Name));
  row->setText(1, Q(item.Type));
  if (FImages) row->setIcon(0, FImages(item.ImageIndex));
  ShowWhole(*row);
}

// Columns only ever widen. The popup grows to the summed column widths plus frames and the scroll
// bar, capped at the room left on the parent, but never below its current width. For example,
// columns 300, frames 2 and bar 16 give 318; with width 256 and room 280 it resizes to 280.
void TovCodeAssist::ShowWhole(QTreeWidgetItem& row) {
  const int index = indexOfTopLevelItem(&row);
  int columns = 0;
  for (int column = 0; column < columnCount(); ++column) {
    const int wanted = sizeHintForIndex(model()->index(index, column)).width();
    if (wanted > columnWidth(column)) setColumnWidth(column, wanted);
    columns += columnWidth(column);
  }
  // The popup grows to its columns within the form, the bar beside them.
  const int wanted = columns + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
  const int room = parentWidget() ? parentWidget()->width() - x() : wanted;
  if (wanted > width()) resize(std::min(wanted, std::max(room, width())), height());
}

void TovCodeAssist::FilterItems() {
  if (isVisible()) setFocus();
  // The candidates filter by the prefix and return it trimmed, and only the first Listed() matches
  // become rows.
  clear();
  const QString trimmed = Q(FCandidates.Filter(Prefix()));
  // Only a trimmed text is put back, so the prefix caret stays where it is.
  if (trimmed != FPrefix->text()) SetPrefix(trimmed.toStdString());
  for (int i = 0; i < FCandidates.Listed(); ++i) AddListItem(FCandidates.Matches()[static_cast<size_t>(i)]);
  if (topLevelItemCount() > 0) {
    setCurrentItem(topLevelItem(0));
    topLevelItem(0)->setSelected(true);
  }
}

void TovCodeAssist::ListMore(int count) {
  const int listed = FCandidates.Listed();
  FCandidates.More(count);
  // Only matches from the old Listed() up to the new one are added, so rows already shown are not
  // repeated.
  for (int i = listed; i < FCandidates.Listed(); ++i) AddListItem(FCandidates.Matches()[static_cast<size_t>(i)]);
}

void TovCodeAssist::ToMemo(QKeyEvent* event) {
  // sendEvent delivers the copy synchronously, so the memo has handled the key before the popup
  // carries on.
  QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat());
  QApplication::sendEvent(&FMemo, &copy);
}

void TovCodeAssist::TypeIntoPrefix(const QString& text, QEvent* event) {
  // The prefix is updated and filtered before the memo gets the text. A commit goes on as a
  // commit-only input-method event, and anything else is treated as a key event.
  FPrefix->insert(text);
  FilterItems();
  if (event->type() == QEvent::InputMethod) {
    QInputMethodEvent copy;
    copy.setCommitString(text);
    QApplication::sendEvent(&FMemo, &copy);
  } else {
    ToMemo(static_cast<QKeyEvent*>(event));
  }
}

void TovCodeAssist::AcceptSelected() {
  // The prefix is split at its caret and each side is measured in UTF-8 bytes, the unit
  // ReplaceAroundCaret counts in. For example, "sé|le" gives 3 bytes before and 2 after. The popup
  // closes even when no row is selected.
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (!selected.isEmpty()) {
    const QString prefix = FPrefix->text();
    const int caret = FPrefix->cursorPosition();
    FMemo.ReplaceAroundCaret(static_cast<int>(prefix.left(caret).toUtf8().size()),
                             static_cast<int>(prefix.mid(caret).toUtf8().size()), selected.first()->text(0).toStdString());
  }
  FMemo.CloseCodeAssist();
}

// A name typed in full, in any case, leaves nothing to complete: the user
// who presses Enter then wants the next line.
bool TovCodeAssist::CompletesPrefix() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // With nothing selected this is false, so Enter goes to the memo as a line break.
  return !selected.isEmpty() && selected.first()->text(0).compare(FPrefix->text(), Qt::CaseInsensitive) != 0;
}

bool TovCodeAssist::event(QEvent* event) {
  // TAB accepts instead of moving the focus on.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QTreeWidget::event(event);
}

void TovCodeAssist::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  const int caret = FPrefix->cursorPosition();
  const bool atEnd = caret >= FPrefix->text().size();
  switch (key) {
    // Down, PageDown and End first add rows, then fall through to the tree's handler after the
    // switch, which can move onto them. End lists every match.
    case Qt::Key_PageDown: ListMore(kPageDownMore); break;
    case Qt::Key_End: ListMore(FCandidates.Count()); break;
    case Qt::Key_Down: ListMore(kDownMore); break;
    // These keys need no new rows and only reach the tree's own selection handling.
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_Home: break;
    case Qt::Key_Left:
      // With the caret at the prefix start, the memo's caret leaves the word, so the popup closes.
      // The key still goes on so the memo's caret moves too.
      if (caret > 0) {
        FPrefix->cursorBackward(false);
      } else {
        FMemo.CloseCodeAssist();
      }
      ToMemo(event);
      return;
    case Qt::Key_Right:
      if (atEnd) {
        FMemo.CloseCodeAssist();
      } else {
        FPrefix->cursorForward(false);
      }
      ToMemo(event);
      return;
    case Qt::Key_Delete:
      FPrefix->del();
      FilterItems();
      ToMemo(event);
      return;
    // Escape closes without forwarding the key.
    case Qt::Key_Escape: FMemo.CloseCodeAssist(); return;
    case Qt::Key_Backspace:
      // A backspace at the prefix start would delete before the word, so the popup closes before
      // the memo handles it.
      if (caret == 0) {
        FMemo.CloseCodeAssist();
        ToMemo(event);
      } else {
        FPrefix->backspace();
        FilterItems();
        ToMemo(event);
      }
      return;
    case Qt::Key_Tab:
      AcceptSelected();
      ToMemo(event);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A name already typed in full closes the popup and lets the memo break the line.
      if (CompletesPrefix()) {
        AcceptSelected();
      } else {
        FMemo.CloseCodeAssist();
        ToMemo(event);
      }
      return;
    default: {
      // Paste and cut belong to the memo alone, and the prefix is left as it is.
      if (ctrl && (key == Qt::Key_V || key == Qt::Key_X)) {
        ToMemo(event);
        return;
      }
      const QString text = event->text();
      // Ctrl+Space does nothing while the popup is open.
      if (key == Qt::Key_Space && ctrl) return;
      // One of these characters accepts the selected row, then types itself into the memo after
      // the replaced name.
      if (text.size() == 1 && kAcceptingChars.contains(text)) {
        AcceptSelected();
        ToMemo(event);
        return;
      }
      if (!text.isEmpty() && text.at(0).isPrint() && !ctrl) {
        TypeIntoPrefix(text, event);
        return;
      }
      // Anything else goes to the memo unchanged and leaves the prefix alone.
      ToMemo(event);
      return;
    }
  }
  // Only the navigation keys reach the tree's handling.
  QTreeWidget::keyPressEvent(event);
}

void TovCodeAssist::inputMethodEvent(QInputMethodEvent* event) {
  // Preedit text is ignored: only committed text extends the prefix, and the event is always
  // accepted.
  if (!event->commitString().isEmpty()) TypeIntoPrefix(event->commitString(), event);
  event->accept();
}

void TovCodeAssist::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  // Focus that moves to the memo keeps the popup open; focus lost anywhere else closes it.
  if (!FMemo.hasFocus()) FMemo.CloseCodeAssist();
}

void TovCodeAssist::wheelEvent(QWheelEvent* event) {
  // Rows are appended before the base scroll so that the scroll can reach them.
  ListMore(kWheelMore);
  QTreeWidget::wheelEvent(event);
}

void TovCodeAssist::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  // On each resize the grip is kept in the bottom-right corner and above the viewport.
  FGrip->resize(FGrip->sizeHint());
  FGrip->move(width() - FGrip->width(), height() - FGrip->height());
  FGrip->raise();
}

void TovCodeAssist::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base handler selects the row under the pointer first, so the double-clicked row is
  // accepted.
  QTreeWidget::mouseDoubleClickEvent(event);
  AcceptSelected();
}
