/*
 * Drives a real TEditor widget and checks its properties, its shared text, its events and what it
 * paints. Most tests show the editor at a fixed size, grab the viewport or the whole window, and
 * probe pixels inside cell boxes. Those boxes are computed from the editor's own geometry:
 * TextLeft, TextTop, TopRow, TopCol and the cell sizes. TShownEditor holds the shown editor and
 * the pixel predicates. TScreenPixels compares what scrolls and edits leave on screen with a
 * forced full repaint of the same state. Each test builds its own editors, so no state passes from
 * one test to the next.
 */
#include "editor/DAziver.h"
#include "editor/DAziverImages.h"
#include "editor/core/EditorProp.h"

#include <QApplication>
#include <QImage>
#include <QScreen>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The red part is in the low byte: the EOF-mark test sets this colour and reads it back as Qt::red
// ink.
constexpr TColor kRedColor = 0x000000FF;

// A shown editor of a fixed size; probes read its viewport's pixels.
struct TShownEditor {
  // The fixed size keeps every cell the tests probe inside the viewport, even with the editor
  // scrolled sideways.
  TShownEditor() {
    editor.resize(600, 300);
    editor.show();
  }
  // Only the viewport is rendered, so image coordinates are viewport coordinates, the same frame
  // Cell computes in.
  QImage Grab() { return editor.viewport()->grab().toImage(); }
  // The cell's box of a row and column in the viewport.
  QRect Cell(int row, int col) const {
    // Columns and rows count from TopCol and TopRow. With TopCol 5, column 7 starts two CellWidths
    // right of TextLeft. A cell scrolled out of view gets a box outside the image.
    return {editor.TextLeft() + (col - editor.TopCol()) * editor.CellWidth(),
            editor.TextTop() + (row - editor.TopRow()) * editor.RowHeight(), editor.CellWidth(), editor.CellHeight()};
  }
  // The background pixel of a cell (its top-left corner, never ink).
  static QColor Back(const QImage& image, const QRect& cell) { return image.pixelColor(cell.topLeft()); }
  // Looks for an exact match anywhere in the box, right and bottom edges included. It suits solid
  // fills such as pixmaps or ruler marks, not smoothed glyphs.
  static bool Holds(const QImage& image, const QRect& box, const QColor& color) {
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        if (image.pixelColor(x, y) == color) return true;
      }
    }
    return false;
  }
  // A pixel of text drawn in `color` over `back`: nearer the one than the
  // other (a face's smoothed strokes may hold no pixel of the pure colour).
  static bool HoldsInk(const QImage& image, const QRect& box, const QColor& color, const QColor& back) {
    // This is a sum of absolute RGB differences, with alpha ignored. Example: pixel (200,40,40) is
    // 55+40+40 = 135 from red (255,0,0) and 55+215+215 = 485 from white, so it counts as red ink.
    const auto distance = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        // Returns on the first pixel strictly nearer the ink than the background; a pixel equally
        // far from both does not count.
        if (distance(image.pixelColor(x, y), color) < distance(image.pixelColor(x, y), back)) return true;
      }
    }
    return false;
  }
  // Pixels other than `back` in the box.
  static bool Inked(const QImage& image, const QRect& box, const QColor& back) {
    // Any pixel that differs from back counts, so a coloured band or mark counts as ink just as a
    // glyph does.
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        if (image.pixelColor(x, y) != back) return true;
      }
    }
    return false;
  }
  TEditor editor;
};

// An editor that is never shown still has its defaults. Asking for an undo limit of 10 yields 64,
// while 200 is kept as given.
TEST(EditorControl, ConstructionAndPlainProperties) {
  TEditor editor;
  EXPECT_EQ(editor.size(), QSize(TEditor::kDefaultWidth, TEditor::kDefaultHeight));
  EXPECT_EQ(editor.BorderStyle(), bsSingle);
  EXPECT_EQ(editor.viewport()->cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(editor.focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(editor.Font().Name, "FixedSys");
  EXPECT_EQ(editor.Color(), 0x00FFFFFFu);
  editor.SetUndoListMax(10);
  EXPECT_EQ(editor.UndoListMax(), 64);
  editor.SetUndoListMax(200);
  EXPECT_EQ(editor.UndoListMax(), 200);
  EXPECT_EQ(editor.ScrollMax(), TEditorCaretModel::kScrollMax);
  // The row list sees the control through its view face.
  EXPECT_EQ(editor.ScreenStrings().OwnerEditor(), static_cast<TEditorView*>(&editor));
}

// After ShareText both editors use one row list. A line added through the second appears in the
// first's text. An edit through the second fires the first's OnChange exactly once and marks the
// first as modified.
TEST(EditorControl, SharedTextShowsOneTextWithOneUndoHistory) {
  TEditor first;
  TEditor second;
  first.Lines().SetTextStr("select 1");
  second.ShareText(first);
  EXPECT_EQ(&second.ScreenStrings(), &first.ScreenStrings());
  second.Lines().Add("from t");
  EXPECT_EQ(first.Lines().GetTextStr(), "select 1\r\nfrom t");
  int changes = 0;
  first.OnChange = [&changes] { ++changes; };
  second.Lines().Put(0, "select 2");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(first.Modified());
}

// AssignTo applies the settings to a live editor, and the wrap is applied to its existing text: 70
// characters at wrap byte 30 give rows of 30, 30 and 10, so three rows. Assign then reads the wrap
// settings back from the editor.
TEST(EditorControl, PropertySetCopiesIntoARealEditor) {
  auto prop = Make<TovMemoProp>();
  prop->Caret().SetTabSpaceCount(4);
  prop->SetScrollBars(ssBoth);
  prop->ReserveWordList().Assign({"SELECT"});
  prop->WrapOption().SetWrapByte(30);
  prop->SetWordWrap(true);
  TEditor editor;
  editor.Lines().SetTextStr(std::string(70, 'a'));
  prop->AssignTo(editor);
  EXPECT_EQ(editor.TabSpaceCount(), 4);
  EXPECT_EQ(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(editor.ReserveWordList().Count(), 1);
  EXPECT_EQ(editor.ScreenStrings().GetCount(), 3);
  auto back = Make<TovMemoProp>();
  back->Assign(editor);
  EXPECT_EQ(back->WrapOption().WrapByte(), 30);
  EXPECT_TRUE(back->WordWrap());
}

// Even with no text, the EOF mark shows in the set colour within the first five cells of row 0.
// Row 2 holds none of it; both are judged against the background taken from the mark box's corner.
TEST(EditorPaint, NewControlShowsTheEofMark) {
  TShownEditor shown;
  shown.editor.Marks().EofMark().SetColor(kRedColor);
  shown.editor.Marks().EofMark().SetVisible(true);
  const QImage image = shown.Grab();
  const QRect eof = shown.Cell(0, 0).united(shown.Cell(0, 4));
  const QColor back = TShownEditor::Back(image, eof);
  EXPECT_TRUE(TShownEditor::HoldsInk(image, eof, QColor(Qt::red), back));
  EXPECT_FALSE(TShownEditor::HoldsInk(image, shown.Cell(2, 0).united(shown.Cell(2, 4)), QColor(Qt::red), back));
}

// The row-mark bits pick the background: bit 1 gives (255,255,0), bit 2 gives red, both give
// (0xC0,0xC0,0), and an unmarked row stays white.
TEST(EditorPaint, RowMarksColourTheBackground) {
  TShownEditor shown;
  shown.editor.Lines().SetTextStr("select\r\nfrom\r\nwhere\r\nplain");
  TEditorScreenStrings& rows = shown.editor.ScreenStrings();
  rows.SetRowMarks(0, 1 << 1);
  rows.SetRowMarks(1, 1 << 2);
  rows.SetRowMarks(2, (1 << 1) | (1 << 2));
  const QImage image = shown.Grab();
  EXPECT_EQ(TShownEditor::Back(image, shown.Cell(0, 1)), QColor(255, 255, 0));
  EXPECT_EQ(TShownEditor::Back(image, shown.Cell(1, 1)), QColor(255, 0, 0));
  EXPECT_EQ(TShownEditor::Back(image, shown.Cell(2, 1)), QColor(0xC0, 0xC0, 0));
  EXPECT_EQ(TShownEditor::Back(image, shown.Cell(3, 1)), QColor(Qt::white));
}

// With clNone for both selection colours, the selected cells 1 to 3 (start 1, length 3) turn black
// while cells 0 and 4 stay white. The glyph at column 2 must therefore hold some pixel with
// lightness above 128.
TEST(EditorPaint, UnsetSelectionColoursInvertTheDefaults) {
  TShownEditor shown;
  shown.editor.Lines().SetTextStr("abcdef");
  shown.editor.View().Colors().Select().SetColor(clNone);
  shown.editor.View().Colors().Select().SetBkColor(clNone);
  shown.editor.SetSelStart(1);
  shown.editor.SetSelLength(3);
  const QImage image = shown.Grab();
  EXPECT_EQ(TShownEditor::Back(image, shown.Cell(0, 0)), QColor(Qt::white));
  EXPECT_EQ(TShownEditor::Back(image, shown.Cell(0, 1)), QColor(Qt::black));
  EXPECT_EQ(TShownEditor::Back(image, shown.Cell(0, 3)), QColor(Qt::black));
  EXPECT_EQ(TShownEditor::Back(image, shown.Cell(0, 4)), QColor(Qt::white));
  // Text in the selection is drawn in the background colour.
  const QRect glyph = shown.Cell(0, 2);
  bool light = false;
  for (int y = glyph.top(); y <= glyph.bottom(); ++y) {
    for (int x = glyph.left(); x <= glyph.right(); ++x) light = light || image.pixelColor(x, y).lightness() > 128;
  }
  EXPECT_TRUE(light);
}

// The 12,000-character row is scrolled so that kMaxDrawnCol is on screen. Column kMaxDrawnCol - 1
// still holds text and column kMaxDrawnCol holds the hide mark. The cells from kMaxDrawnCol + 2 to
// kMaxDrawnCol + 8 stay blank.
TEST(EditorPaint, LongRowStopsAtTheLastDrawnColumnWithTheHideMark) {
  TShownEditor shown;
  shown.editor.Lines().SetTextStr(std::string(12000, 'W'));
  shown.editor.Marks().HideMark().SetVisible(true);
  shown.editor.SetTopCol(kMaxDrawnCol - 20);
  const QImage image = shown.Grab();
  const QColor white(Qt::white);
  EXPECT_TRUE(TShownEditor::Inked(image, shown.Cell(0, kMaxDrawnCol - 1), white));
  EXPECT_TRUE(TShownEditor::Inked(image, shown.Cell(0, kMaxDrawnCol), white));
  EXPECT_FALSE(TShownEditor::Inked(image, shown.Cell(0, kMaxDrawnCol + 2).united(shown.Cell(0, kMaxDrawnCol + 8)), white));
}

// The ESC byte at column 1 paints nothing. The tab after b at column 2 fills columns 3 to 7 with
// blank, so c lands at column 8, the next multiple of eight. The stored text keeps both control
// bytes unchanged.
TEST(EditorPaint, EscAndTabFillAreBlank) {
  TShownEditor shown;
  shown.editor.Lines().SetTextStr("a\x1b" "b\tc");
  const QImage image = shown.Grab();
  const QColor white(Qt::white);
  EXPECT_TRUE(TShownEditor::Inked(image, shown.Cell(0, 0), white));
  EXPECT_FALSE(TShownEditor::Inked(image, shown.Cell(0, 1), white));
  EXPECT_TRUE(TShownEditor::Inked(image, shown.Cell(0, 2), white));
  EXPECT_FALSE(TShownEditor::Inked(image, shown.Cell(0, 3).united(shown.Cell(0, 7)), white));
  EXPECT_TRUE(TShownEditor::Inked(image, shown.Cell(0, 8), white));
  EXPECT_EQ(shown.editor.Lines().GetTextStr(), "a\x1b" "b\tc");
}

// The wide character takes columns 1 and 2, so b is drawn at column 3 and column 4 stays empty.
TEST(EditorPaint, WideCharactersAreCentredOnTheirTwoCells) {
  TShownEditor shown;
  shown.editor.Lines().SetTextStr("aあb");
  const QImage image = shown.Grab();
  const QColor white(Qt::white);
  EXPECT_TRUE(TShownEditor::Inked(image, shown.Cell(0, 1).united(shown.Cell(0, 2)), white));
  EXPECT_TRUE(TShownEditor::Inked(image, shown.Cell(0, 3), white));
  EXPECT_FALSE(TShownEditor::Inked(image, shown.Cell(0, 4), white));
}

// At wrap byte 20, the 50 a's make rows of 20, 20 and 10, and b adds row 3, for four rows. Only
// rows 0 and 3 begin a line, so only their left-bar boxes may hold a number.
TEST(EditorPaint, LineNumbersOnlyOnTheFirstRowOfAWrappedLine) {
  TShownEditor shown;
  TEditor& e = shown.editor;
  e.Leftbar().SetVisible(true);
  e.Leftbar().SetBkColor(0x00FFFFFF);
  e.Leftbar().SetShowNumberMode(nmLine);
  e.WrapOption().SetWrapByte(20);
  e.SetWordWrap(true);
  e.Lines().SetTextStr(std::string(50, 'a') + "\r\nb");
  ASSERT_EQ(e.ScreenStrings().GetCount(), 4);
  const QImage image = shown.Grab();
  // This is the left bar's left edge: TextLeft minus the left margin and the bar width. The probed
  // box leaves out the bar's last two pixel columns.
  const int left = e.TextLeft() - e.Margin().Values().Left - e.LeftbarWidth();
  auto number = [&](int row) {
    const QRect cell = shown.Cell(row, 0);
    return QRect(left, cell.top(), e.LeftbarWidth() - 2, cell.height());
  };
  const QColor white(Qt::white);
  EXPECT_TRUE(TShownEditor::Inked(image, number(0), white));
  EXPECT_FALSE(TShownEditor::Inked(image, number(1), white));
  EXPECT_FALSE(TShownEditor::Inked(image, number(2), white));
  EXPECT_TRUE(TShownEditor::Inked(image, number(3), white));
}

// There are 99,998 lines of "x\r\n" plus a final x, so 99,999 lines, which need five digits.
// Adding one more line makes 100,000 and six digits, and the bar widens by exactly one CellWidth.
TEST(EditorPaint, LeftBarWidensPastFiveDigitsOfRows) {
  TEditor editor;
  editor.Leftbar().SetVisible(true);
  editor.Leftbar().SetColumn(4);
  std::string text;
  for (int i = 0; i < 99998; ++i) text += "x\r\n";
  editor.Lines().SetTextStr(text + "x");
  EXPECT_EQ(editor.NumberDigits(), 5);
  const int narrow = editor.LeftbarWidth();
  editor.Lines().Add("y");
  EXPECT_EQ(editor.NumberDigits(), 6);
  EXPECT_EQ(editor.LeftbarWidth(), narrow + editor.CellWidth());
}

// The caret is drawn only while the editor has focus. Getting focus needs an active window and
// processEvents to deliver the focus change. The default caret is 2 pixels wide and one cell high;
// csBrief makes it two cells wide and 2 pixels high. The input method's cursor rectangle follows
// CaretRect.
TEST(EditorCaret, DrawnOnlyWithTheFocusAndShapedByStyle) {
  TShownEditor shown;
  TEditor& e = shown.editor;
  e.Lines().SetTextStr("あいう");
  EXPECT_FALSE(e.CaretDrawn());
  QApplication::setActiveWindow(&e);
  e.setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(e.hasFocus());
  EXPECT_TRUE(e.CaretDrawn());
  EXPECT_EQ(e.CaretRect().size(), QSize(2, e.CellHeight()));
  e.Caret().SetStyle(csBrief);
  EXPECT_EQ(e.CaretRect().size(), QSize(2 * e.CellWidth(), 2));
  EXPECT_EQ(static_cast<QWidget&>(e).inputMethodQuery(Qt::ImCursorRectangle).toRect(), e.CaretRect());
  e.clearFocus();
  QApplication::processEvents();
  EXPECT_FALSE(e.CaretDrawn());
}

}  // namespace

namespace {

// CursorOf maps cursors that have a Qt shape onto that shape and draws the others as bitmaps. The
// two drawn cursors must differ in image.
TEST(EditorCursors, BuiltInCursorsAreDrawnAndKnownOnesMapToQt) {
  EXPECT_EQ(CursorOf(crIBeam).shape(), Qt::IBeamCursor);
  EXPECT_EQ(CursorOf(crDefault).shape(), Qt::ArrowCursor);
  for (const TCursor drawn : {crRightArrow, crDragSelCopy}) {
    const QCursor cursor = CursorOf(drawn);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_FALSE(cursor.pixmap().isNull());
  }
  EXPECT_NE(CursorOf(crRightArrow).pixmap().toImage(), CursorOf(crDragSelCopy).pixmap().toImage());
}

}  // namespace

namespace {

// What the window shows now: the backing store's pixels, with the rows that
// were moved and the ones repainted, against a full paint of the same state.
struct TScreenPixels {
  explicit TScreenPixels(TEditor& editor) : FEditor(editor) {}
  // Pending paint and scroll work is processed before the grab, so the image holds exactly what
  // the last change left in the window.
  QImage Shown() {
    QApplication::processEvents();
    return FEditor.screen()->grabWindow(FEditor.window()->winId()).toImage();
  }
  // repaint paints the whole viewport at once, so the grab that follows is a reference paint of
  // the same state.
  QImage Repainted() {
    FEditor.viewport()->repaint();
    return Shown();
  }
  TEditor& FEditor;
};

// Each step scrolls or edits. The window as scrolling and partial updates left it must then equal
// a full repaint, and a mismatch reports the step's index. The left bar, the ruler and the marked
// row 7 add content outside the plain text area.
TEST(EditorPaint, MovedPixelsOfScrollsAndEditsMatchAFullPaint) {
  TShownEditor shown;
  TEditor& e = shown.editor;
  e.Leftbar().SetVisible(true);
  e.Ruler().SetVisible(true);
  std::string text;
  for (int i = 0; i < 60; ++i) text += "select " + std::to_string(i) + " from t -- row\r\n";
  e.Lines().SetTextStr(text);
  e.ScreenStrings().SetRowMarks(7, 1 << 3);
  TScreenPixels pixels(e);
  // Starts from a fully painted window, so the first step's moved pixels begin from a correct
  // picture.
  pixels.Repainted();
  const std::function<void()> steps[] = {
      [&] { e.SetTopRow(3); },
      [&] { e.SetTopRow(1); },
      [&] { e.SetTopCol(4); },
      [&] { e.Lines().Insert(5, "inserted"); },
      [&] { e.Lines().Delete(2); },
      [&] { e.Lines().Put(4, "one\r\ntwo\r\nthree"); },
      [&] { e.PageMove(10); },
  };
  int step = 0;
  for (const auto& change : steps) {
    change();
    const QImage moved = pixels.Shown();
    // Shown must be read before Repainted; in the other order the full repaint would overwrite the
    // moved pixels under test.
    EXPECT_EQ(moved, pixels.Repainted()) << "step " << step;
    ++step;
  }
}

}  // namespace

namespace {

// OnDrawLine is called once per drawn run. Row 0, with columns 1 and 2 selected, comes as
// unselected, selected and unselected runs, each given the whole row text; row 1 follows. Setting
// the same selection mode twice fires OnSelectionModeChange once.
TEST(EditorControl, DrawLineAndSelectionModeEventsFire) {
  TShownEditor shown;
  TEditor& e = shown.editor;
  e.Lines().SetTextStr("abcdef\r\nghi");
  std::vector<std::tuple<int, bool, std::string>> drawn;
  e.OnDrawLine = [&](QPainter&, const QRect&, int, bool selected, int row, const std::string& text, int) {
    drawn.emplace_back(row, selected, text);
  };
  int modeChanges = 0;
  e.OnSelectionModeChange = [&] { ++modeChanges; };
  e.SetSelStart(1);
  e.SetSelLength(2);
  shown.Grab();
  using Part = std::tuple<int, bool, std::string>;
  EXPECT_EQ(drawn, (std::vector<Part>{{0, false, "abcdef"}, {0, true, "abcdef"}, {0, false, "abcdef"}, {1, false, "ghi"}}));
  e.SetSelectionMode(smBox);
  e.SetSelectionMode(smBox);
  EXPECT_EQ(modeChanges, 1) << "only a change fires";
}

}  // namespace

namespace {

// Near kMaxDrawnCol the ruler draws digits and ticks before that column and nothing from it
// onward. At TopCol 0, with the caret in column 0, only column 0's ruler box holds the mark
// colour.
TEST(EditorPaint, RulerDigitsAndItsEndPastTheLastColumn) {
  TShownEditor shown;
  TEditor& e = shown.editor;
  e.Ruler().SetVisible(true);
  e.Ruler().SetBkColor(0x00FFFFFF);
  e.Ruler().SetMarkColor(0x000000FF);
  e.Lines().SetTextStr(std::string(12000, 'x'));
  e.SetTopCol(kMaxDrawnCol - 20);
  const QImage image = shown.Grab();
  const QColor white(Qt::white);
  auto ruler = [&](int col, int cols) {
    const QRect cell = shown.Cell(0, col);
    // Ruler box over a run of columns: one pixel in from each side, from the top down to three
    // pixels above TextTop.
    return QRect(cell.left() + 1, 0, cols * e.CellWidth() - 2, e.TextTop() - 3);
  };
  EXPECT_TRUE(TShownEditor::Inked(image, ruler(kMaxDrawnCol - 10, 5), white)) << "the number 9990 and its ticks";
  EXPECT_FALSE(TShownEditor::Inked(image, ruler(kMaxDrawnCol, 8), white)) << "nothing from column 10000 on";

  e.SetTopCol(0);
  const QImage start = shown.Grab();
  EXPECT_TRUE(TShownEditor::Holds(start, ruler(0, 1), QColor(Qt::red))) << "the caret column in the mark colour";
  EXPECT_FALSE(TShownEditor::Holds(start, ruler(1, 1), QColor(Qt::red)));
}

// Row 0 carries mark bits 2 and 11. With a digit list of green pixmaps the digit slot draws green.
// No mark list is set, so the mark slot still draws a built-in image.
TEST(EditorPaint, ImageListsOfTheControlOrTheBuiltInImages) {
  TShownEditor shown;
  TEditor& e = shown.editor;
  e.Lines().SetTextStr("marked\r\nplain");
  e.ScreenStrings().SetRowMarks(0, (1 << 2) | (1 << 11));
  auto digits = std::make_unique<TImageList>();
  QPixmap green(kRowImageSize, kRowImageSize);
  green.fill(Qt::green);
  for (int i = 0; i < 3; ++i) digits->Add(green);
  e.SetImageDigits(digits.get());
  const int y = e.TextTop() + 2;
  const QRect digit(e.Imagebar().Values().LeftMargin, y, kRowImageSize, kRowImageSize);
  const QRect mark = digit.translated(e.Imagebar().Values().DigitWidth, 0);
  QImage image = shown.Grab();
  EXPECT_TRUE(TShownEditor::Holds(image, digit, QColor(Qt::green)));
  EXPECT_TRUE(TShownEditor::Inked(image, mark, QColor(Qt::white))) << "no mark list: the built-in mark";
  digits.reset();
  // Destroying the list must clear the editor's pointer to it; the next paint then falls back to
  // the built-in digit.
  EXPECT_EQ(e.ImageDigits(), nullptr);
  image = shown.Grab();
  EXPECT_FALSE(TShownEditor::Holds(image, digit, QColor(Qt::green)));
  EXPECT_TRUE(TShownEditor::Inked(image, digit, QColor(Qt::white))) << "the built-in digit";
}

}  // namespace

namespace {

// Taking the settings of an editor the user changed tells the holder's
// users of each plain property that changed, and of nothing else.
TEST(EditorProperties, TakingAnEditorsSettingsNotifiesEachChangedProperty) {
  TShownEditor shown;
  TEditor& e = shown.editor;
  e.SetColor(kRedColor);
  e.SetHitStyle(hsCaret);
  e.SetScrollBars(ssBoth);
  e.SetWordWrap(true);
  auto prop = Make<TovMemoProp>();
  struct TLog {
    std::vector<std::string> Names;
    void Color(TObject*) { Names.emplace_back("color"); }
    void Hit(TObject*) { Names.emplace_back("hit"); }
    void Bars(TObject*) { Names.emplace_back("bars"); }
    void Wrap(TObject*) { Names.emplace_back("wrap"); }
  } log;
  // TNotifyEvent::Of binds a member of log as the handler, so each change appends that property's
  // name.
  prop->OnColorChange = TNotifyEvent::Of<TLog, &TLog::Color>(&log);
  prop->OnHitStyleChange = TNotifyEvent::Of<TLog, &TLog::Hit>(&log);
  prop->OnScrollBarsChange = TNotifyEvent::Of<TLog, &TLog::Bars>(&log);
  prop->OnWordWrapChange = TNotifyEvent::Of<TLog, &TLog::Wrap>(&log);
  // The first Assign finds all four properties changed from the holder's defaults, so each
  // notifies once, in this order.
  prop->Assign(e);
  EXPECT_EQ(log.Names, (std::vector<std::string>{"color", "hit", "bars", "wrap"}));
  log.Names.clear();
  prop->Assign(e);
  EXPECT_TRUE(log.Names.empty()) << "an unchanged value notifies nobody";
  e.SetScrollBars(ssVertical);
  prop->Assign(e);
  EXPECT_EQ(log.Names, std::vector<std::string>{"bars"});
}

}  // namespace
