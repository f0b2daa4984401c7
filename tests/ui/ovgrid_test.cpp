/*
 * Drives a shown TovStringGrid with simulated keys and mouse clicks, then checks its current cell,
 * cell texts, editing state and the owner callbacks it fires. Each test builds a fresh GridForm,
 * which puts the grid in a dialog, shows it and gives it the focus, so keys reach the grid or,
 * once open, its in-place editor. Cell coordinates go column first and count the fixed row and
 * column, while Qt model indexes leave them out. Table-driven tests build a new form for each
 * case, so no state carries from one case to the next.
 */
#include "ui/ovgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/qt_warnings.h"
#include "ui/oveditadapter.h"

namespace {

// A shown 5 x 5 grid (one fixed row and column) with the focus.
struct GridForm {
  QDialog window;
  // Declared after window, so the dialog already exists when the grid is parented to it; as the Qt
  // parent, the dialog deletes the grid when the form is destroyed.
  TovStringGrid* grid = new TovStringGrid(&window);
  GridForm() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    window.resize(400, 300);
    window.show();
    // Keyboard focus only settles in the active window, so without this setFocus and the simulated
    // keys could miss the grid.
    QApplication::setActiveWindow(&window);
    grid->setFocus();
  }
  // Where keys go now: the editor when one is open.
  QWidget* Focused() const { return QApplication::focusWidget(); }
  // The target is looked up on every call, so once a key opens the editor the next key goes to the
  // editor rather than to the grid.
  void Key(int key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(Focused(), Qt::Key(key), mods); }
  void Type(const std::string& text) {
    // One click per character, each sent to the widget focused at that moment: in Excel mode "xy"
    // opens the editor with 'x' and types 'y' into it.
    for (char c : text) QTest::keyClicks(Focused(), QString(QChar(c)));
  }
  void Click(int col, int row) {
    // Removes the fixed row and column to get the model index: Click(2, 3) with one of each hits
    // model row 2, column 1.
    const QModelIndex i = grid->model()->index(row - grid->FixedRows(), col - grid->FixedCols());
    // Item views take mouse events on their viewport, at the centre of the cell's rectangle.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
  }
};

}  // namespace

TEST(StringGrid, EnterByModeAndStyle) {
  // Each case sets every editable column to one style, presses Return with the given modifiers at
  // (col, row) and expects the current cell to be (endCol, endRow).
  struct Case {
    TovGridEditorMode mode;
    TovGridEditStyle style;
    Qt::KeyboardModifiers mods;
    int col, row;
    int endCol, endRow;
  } cases[] = {
      {geAccess, geSimple, {}, 1, 1, 2, 1},      {geAccess, geSimple, {}, 4, 1, 4, 1},
      {geAccess, gePickList, {}, 2, 2, 3, 2},    {geExcel, geSimple, {}, 1, 1, 1, 2},
      {geExcel, geSimple, {}, 1, 4, 1, 4},       {geExcel, geSimple, Qt::ShiftModifier, 1, 3, 1, 2},
      {geExcel, geSimple, Qt::ShiftModifier, 1, 1, 1, 1}, {geExcel, gePickList, {}, 1, 1, 1, 1},
      {geExcel, geCheckBox, {}, 1, 1, 1, 1},     {geNormal, geSimple, {}, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    // The case's position in the table, printed with each failure to show which row failed.
    const int at = static_cast<int>(&c - cases);
    GridForm f;
    // Starts at 1 to skip the fixed column, so whichever cell is focused has the case's style.
    for (int col = 1; col < f.grid->ColCount(); ++col) f.grid->SetEditStyle(col, c.style);
    f.grid->SetGridMode(c.mode);
    f.grid->FocusCell(c.col, c.row);
    f.Key(Qt::Key_Return, c.mods);
    EXPECT_EQ(f.grid->Col(), c.endCol) << at;
    EXPECT_EQ(f.grid->Row(), c.endRow) << at;
  }
}

TEST(StringGrid, EnterInAnExcelEditorStoresAndMovesDown) {
  GridForm f;
  f.grid->SetGridMode(geExcel);
  f.grid->FocusCell(2, 1);
  // The first key on the closed grid opens the editor, and the second goes into it.
  f.Type("xy");
  ASSERT_TRUE(f.grid->Editing());
  f.Key(Qt::Key_Return);
  EXPECT_FALSE(f.grid->Editing());
  EXPECT_EQ(f.grid->Cells(2, 1), "xy");
  EXPECT_EQ(f.grid->Row(), 2);
}

TEST(StringGrid, AccessModeKeepsTheEditorAndArrowsLeaveAWhollySelectedText) {
  GridForm f;
  f.grid->SetGridMode(geAccess);
  f.grid->FocusCell(2, 1);
  // In geAccess mode, focusing a cell is enough to open the editor.
  ASSERT_TRUE(f.grid->Editing()) << "the editor is always shown";
  f.grid->InplaceEditor()->setText("abc");
  // Leaves the caret with room to move left, so the first Left stays inside the text.
  f.grid->InplaceEditor()->setCursorPosition(1);
  f.Key(Qt::Key_Left);
  EXPECT_EQ(f.grid->Col(), 2) << "the caret moves inside the text";
  f.grid->InplaceEditor()->selectAll();
  f.Key(Qt::Key_Left);
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_TRUE(f.grid->Editing());
  // The text set in the editor was stored in its cell when the editor moved on.
  EXPECT_EQ(f.grid->Cells(2, 1), "abc");
  f.Key(Qt::Key_Down);
  EXPECT_EQ(f.grid->Row(), 2);
}

TEST(StringGrid, PickListCompletesTypedText) {
  GridForm f;
  f.grid->SetEditStyle(2, gePickList);
  std::vector<std::pair<int, int>> asked;
  // Records each cell the list is asked for; both items start with "CHAR".
  f.grid->OnGetPickListitems = [&](int col, int row, std::vector<std::string>& items) {
    asked.emplace_back(col, row);
    items = {"CHAR", "CHARACTER"};
  };
  f.grid->FocusCell(2, 3);
  f.Type("ch");
  TovInplaceEditor* editor = f.grid->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  // "ch" matched "CHAR" regardless of case, and the editor took the item's spelling.
  EXPECT_EQ(editor->text(), "CHAR");
  // The untyped tail is selected, so the next key replaces it: "z" overwrites "AR" and leaves
  // "CHz".
  EXPECT_EQ(editor->selectedText(), "AR");
  EXPECT_EQ(f.grid->Cells(2, 3), "CHAR");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), std::make_pair(2, 3));

  f.Type("z");
  EXPECT_EQ(editor->text(), "CHz") << "no match leaves the key to the edit";
}

TEST(StringGrid, PickListDropsDownAndReportsTheChosenItem) {
  GridForm f;
  f.grid->SetEditStyle(1, geDropList);
  f.grid->OnGetPickListitems = [](int, int, std::vector<std::string>& items) { items = {"A", "B", "C"}; };
  int chosen = -1;
  f.grid->OnSelectListItems = [&](TovStringGrid&, int col, int row, int index) {
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    chosen = index;
  };
  f.grid->FocusCell(1, 1);
  f.Key(Qt::Key_F2);
  TovInplaceEditor* editor = f.grid->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  // Down in an editor on a drop-list column opens the list.
  f.Key(Qt::Key_Down);
  ASSERT_TRUE(editor->ListVisible());
  editor->PickList()->setCurrentRow(1);
  // Sent to the list itself, where Return picks its current row.
  QTest::keyClick(editor->PickList(), Qt::Key_Return);
  EXPECT_FALSE(editor->ListVisible());
  EXPECT_EQ(chosen, 1);
  // Row 1 of {"A", "B", "C"} is "B", written into the cell.
  EXPECT_EQ(f.grid->Cells(1, 1), "B");
}

TEST(StringGrid, EllipsisButtonFiresTheOwnersEvent) {
  GridForm f;
  f.grid->SetEditStyle(3, geEllipsis);
  int clicks = 0;
  f.grid->OnEditButtonClick = [&](TovStringGrid&) { ++clicks; };
  f.grid->FocusCell(3, 1);
  f.Key(Qt::Key_F2);
  ASSERT_NE(f.grid->InplaceEditor(), nullptr);
  // An ellipsis column's editor carries a button.
  ASSERT_NE(f.grid->InplaceEditor()->EditButton(), nullptr);
  f.grid->InplaceEditor()->EditButton()->click();
  EXPECT_EQ(clicks, 1);
}

TEST(StringGrid, EveryStoreOfAnEditedTextIsAnnouncedFirst) {
  GridForm f;
  // Column 3 takes checks; column 2 stays plain, as a contrast for SetCellChecked below.
  f.grid->SetEditStyle(3, geCheckBox);
  std::vector<std::tuple<int, int, std::string, std::string>> heard;  // col, row, value, cell before
  f.grid->OnBeforeSetEditText = [&](TovStringGrid& g, int col, int row, const std::string& value) {
    // Captures the cell as it was when the callback ran, to show whether the store had already
    // happened.
    heard.emplace_back(col, row, value, g.Cells(col, row));
  };
  f.grid->FocusCell(2, 2);
  f.Type("ab");
  using H = std::vector<std::tuple<int, int, std::string, std::string>>;
  // The first key finds the cell empty; the second finds the "a" stored by the first.
  EXPECT_EQ(heard, (H{{2, 2, "a", ""}, {2, 2, "ab", "a"}})) << "one per keystroke, before the store";
  f.Key(Qt::Key_Backspace);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(f.grid->Cells(2, 2), "a");

  heard.clear();
  f.grid->SetCellChecked(3, 4, true);
  f.grid->SetCellChecked(2, 4, true);
  // Column 2 is not a check column, so its call is ignored and adds no entry.
  EXPECT_EQ(heard, (H{{3, 4, "1", "1"}})) << "only check columns take a check";
  EXPECT_TRUE(f.grid->CellChecked(3, 4));
}

TEST(StringGrid, CheckCellsToggleByClickAndPrintableKeyButNeverWhenViewOnly) {
  struct Case {
    TovGridEditStyle style;
    bool toggles;
  } cases[] = {{geCheckBox, true}, {geViewCheckBox, false}};
  for (const Case& c : cases) {
    GridForm f;
    f.grid->SetEditStyle(2, c.style);
    // A check cell that toggles goes "" to "1" on the click, back to "" on the key, and to "1"
    // again on Space; a view-only one stays "".
    const std::string ticked = c.toggles ? "1" : "";
    f.Click(2, 2);
    EXPECT_EQ(f.grid->Cells(2, 2), ticked) << c.style << " click";
    f.Type("a");
    EXPECT_EQ(f.grid->Cells(2, 2), "") << c.style << " key";
    EXPECT_FALSE(f.grid->Editing()) << "a check cell opens no editor";
    f.Key(Qt::Key_Space);
    EXPECT_EQ(f.grid->Cells(2, 2), ticked) << c.style << " space";
    f.Key(Qt::Key_Right);
    // Moving to column 3 shows the check cell does not swallow navigation keys.
    EXPECT_EQ(f.grid->Col(), 3) << "the key also reaches the grid";
  }
  GridForm f;
  f.grid->SetEditStyle(2, geCheckBox);
  // "2" is the grayed state.
  f.grid->SetCells(2, 1, "2");
  EXPECT_FALSE(f.grid->CellChecked(2, 1)) << "grayed is not ticked";
  // A click on a grayed cell ticks it.
  f.Click(2, 1);
  EXPECT_EQ(f.grid->Cells(2, 1), "1");
  f.Click(1, 1);
  EXPECT_EQ(f.grid->Cells(1, 1), "") << "a plain cell does not toggle";
}

TEST(StringGrid, CheckBoxesDrawByTheirText) {
  GridForm f;
  f.grid->SetEditStyle(1, geCheckBox);
  // Sets the text and flat flag, then paints into a fresh white image so two calls can be compared
  // pixel by pixel.
  auto draw = [&](const char* text, bool enabled, bool flat) {
    f.grid->SetCells(1, 1, text);
    f.grid->SetFlatCheckBox(flat);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    f.grid->DrawCheckBox(painter, 1, 1, enabled, image.rect());
    return image;
  };
  const QImage empty = draw("", true, false);
  EXPECT_NE(draw("1", true, false), empty);
  EXPECT_NE(draw("2", true, false), draw("1", true, false));
  // Any text other than "1" or "2" draws like an empty box.
  EXPECT_EQ(draw("x", true, false), empty);
  EXPECT_NE(draw("", false, false), empty);
  EXPECT_NE(draw("", true, true), empty);
  EXPECT_EQ(empty.pixel(0, 0), QColor(Qt::white).rgb()) << "the box stands centred, off the corner";
}

TEST(StringGrid, EditStylesFollowTheColumnCount) {
  GridForm f;
  // The grid has 5 columns, so column 10 is out of range and the call is ignored.
  f.grid->SetEditStyle(10, geCheckBox);
  EXPECT_EQ(f.grid->EditStyle(10), std::nullopt);
  for (int col = 0; col < f.grid->ColCount(); ++col) EXPECT_EQ(f.grid->EditStyle(col), geSimple) << col;
  // Growing the count adds columns with the default style.
  f.grid->SetColCount(12);
  EXPECT_EQ(f.grid->EditStyle(10), geSimple);
  f.grid->SetEditStyle(10, geCheckBox);
  EXPECT_EQ(f.grid->EditStyle(10), geCheckBox);
  // Shrinking drops the styles of removed columns, so a style set at 10 is gone.
  f.grid->SetColCount(3);
  EXPECT_EQ(f.grid->EditStyle(10), std::nullopt);
}

TEST(StringGrid, HeaderIsALiveViewOfRowZero) {
  GridForm f;
  // Assign fills row 0 from the fixed column on.
  f.grid->Header().Assign({"", "Name", "Type"});
  EXPECT_EQ(f.grid->Cells(1, 0), "Name");
  // Header section 1 is model column 1, which is grid column 2, "Type", since the fixed column is
  // left out.
  EXPECT_EQ(f.grid->model()->headerData(1, Qt::Horizontal).toString(), "Type") << "shown as the title";
  f.grid->Header().Clear();
  EXPECT_EQ(f.grid->Cells(1, 0), "");
  // After Clear, Add fills row 0 from column 0, so "A" lands in the fixed column.
  f.grid->Header().Add("A");
  f.grid->Header().Add("B");
  EXPECT_EQ(f.grid->Header().Texts(), (std::vector<std::string>{"A", "B", "", "", ""}));
  for (const char* t : {"C", "D", "E", "F"}) f.grid->Header().Add(t);
  // "A" to "E" fill all 5 columns, so "F" adds a sixth.
  EXPECT_EQ(f.grid->ColCount(), 6) << "a full row takes a new column";
}

TEST(StringGrid, RowsAndColumnsMoveWithTheirTextsAndObjects) {
  GridForm f;
  for (int row = 1; row < 5; ++row) {
    f.grid->SetCells(1, row, std::to_string(row));
    f.grid->SetObjects(1, row, row);
  }
  // Moves row 1 to position 3 and shifts rows 2 and 3 up, so row 1 now holds "2".
  f.grid->MoveRow(1, 3);
  EXPECT_EQ(f.grid->Cells(1, 3), "1");
  EXPECT_EQ(f.grid->Objects(1, 3).toInt(), 1);
  EXPECT_EQ(f.grid->Cells(1, 1), "2");

  // Rows at 2 and below shift down: row 2 held "3" after the move and now row 3 does.
  f.grid->InsertRow(2);
  EXPECT_EQ(f.grid->RowCount(), 6);
  EXPECT_EQ(f.grid->Cells(1, 2), "");
  EXPECT_FALSE(f.grid->Objects(1, 2).isValid());
  EXPECT_EQ(f.grid->Cells(1, 3), "3");
  f.grid->InsertRow(f.grid->RowCount());
  EXPECT_EQ(f.grid->RowCount(), 7) << "at the row count it appends";

  f.grid->InsertColumn(1);
  // The current column stays 1 while the contents shift right.
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Cells(1, 3), "");
  EXPECT_EQ(f.grid->Cells(2, 3), "3");
  // Row 40 lies outside the grid, so the move throws.
  EXPECT_THROW(f.grid->MoveRow(1, 40), std::out_of_range);
}

// A wide grid holding a few cells: each move, shrink and clear keeps every
// cell's text and object at the place the grid shows it.
TEST(StringGrid, FewFilledCellsOfAWideGridFollowEveryChange) {
  GridForm f;
  f.grid->SetColCount(40);
  // Includes the last column, 39, so shifting must carry a cell past the old count.
  const std::vector<int> filled = {1, 2, 7, 20, 39};
  for (int col : filled) {
    f.grid->SetCells(col, 2, "c" + std::to_string(col));
    // Row 1 holds a text as well as an object, so ClearData below has something to empty.
    f.grid->SetCells(col, 1, "o");
    f.grid->SetObjects(col, 1, col);
  }
  // What each column held before new columns went in at 2 and at 25 (-1: nothing).
  std::vector<int> order(40);
  std::iota(order.begin(), order.end(), 0);
  for (int at : {2, 25}) {
    f.grid->InsertColumn(at);
    // Mirrors each insert: old column 20 ends at 21, old column 39 at 41.
    order.insert(order.begin() + at, -1);
  }
  ASSERT_EQ(f.grid->ColCount(), 42);
  for (int col = 0; col < 42; ++col) {
    const int was = order[static_cast<size_t>(col)];
    // Inserted columns hold -1, which is never in filled.
    const bool kept = std::count(filled.begin(), filled.end(), was) > 0;
    EXPECT_EQ(f.grid->Cells(col, 2), kept ? "c" + std::to_string(was) : "") << col;
    // A missing object reads as -1 so it compares against the same expected value.
    EXPECT_EQ(f.grid->Objects(col, 1).isValid() ? f.grid->Objects(col, 1).toInt() : -1, kept ? was : -1) << col;
  }
  const auto held = [&](int col) {
    return std::count(filled.begin(), filled.end(), order[static_cast<size_t>(col)]) > 0;
  };
  // Columns past a smaller count are gone, also when the count grows again.
  f.grid->SetColCount(10);
  // Growing back must not bring back what the shrink removed.
  f.grid->SetColCount(42);
  for (int col = 10; col < 42; ++col) {
    EXPECT_EQ(f.grid->Cells(col, 2), "") << col;
    EXPECT_FALSE(f.grid->Objects(col, 1).isValid()) << col;
  }
  // Clearing empties the texts and keeps the objects of the row it leaves.
  f.grid->ClearData();
  for (int col = 1; col < 10; ++col) {
    EXPECT_EQ(f.grid->Cells(col, 1), "") << col;
    // Of columns 1 to 9, only those holding an old filled column (1, 3, 8) keep an object.
    EXPECT_EQ(f.grid->Objects(col, 1).isValid(), held(col)) << col;
  }
}

TEST(StringGrid, DeleteRowKeepsTheCurrentIndexAndTheEditor) {
  GridForm f;
  f.grid->SetGridMode(geAccess);
  for (int row = 1; row < 5; ++row) f.grid->SetCells(1, row, std::to_string(row));
  f.grid->FocusCell(1, 2);
  ASSERT_TRUE(f.grid->Editing());
  // The current row is deleted while the editor is open on it.
  f.grid->DeleteRow(2);
  EXPECT_EQ(f.grid->RowCount(), 4);
  EXPECT_EQ(f.grid->Row(), 2);
  ASSERT_TRUE(f.grid->Editing());
  // Old row 3 moved up into row 2, and the editor now shows its text.
  EXPECT_EQ(f.grid->InplaceEditor()->text(), "3") << "the editor shows the new cell";
}

TEST(StringGrid, SnapshotTellsWhatChanged) {
  GridForm f;
  f.grid->SetCells(1, 1, "a");
  // Takes the snapshot that Modified and CellModified compare against.
  f.grid->SaveData();
  EXPECT_FALSE(f.grid->Modified());
  f.grid->InsertRow(f.grid->RowCount());
  EXPECT_TRUE(f.grid->Modified()) << "an empty added row counts";
  // A new empty cell equals a cell missing from the snapshot.
  EXPECT_FALSE(f.grid->CellModified(1, 5));
  f.grid->SetCells(1, 5, "x");
  EXPECT_TRUE(f.grid->CellModified(1, 5));
  f.grid->DeleteRow(5);
  // With the added row gone, the grid matches the snapshot again.
  EXPECT_FALSE(f.grid->Modified());
  EXPECT_FALSE(f.grid->CellModified(1, 40)) << "outside both counts as empty";
  f.grid->SetCells(0, 0, "t");
  EXPECT_TRUE(f.grid->Modified()) << "fixed cells take part";
  EXPECT_TRUE(f.grid->CellIsEmpty(2, 2));
  f.grid->SetCells(2, 2, "  ");
  // Text of only spaces counts as empty.
  EXPECT_TRUE(f.grid->CellIsEmpty(2, 2));
}

TEST(StringGrid, ClearDataLeavesTheTitlesAndOneRow) {
  GridForm f;
  f.grid->Header().Assign({"", "Name"});
  f.grid->SetCells(1, 3, "x");
  f.grid->SetCells(0, 3, "fixed");
  // Moves the current cell off (1, 1) so the reset below is visible.
  f.grid->FocusCell(3, 3);
  f.grid->ClearData();
  // The header row plus one empty row; the fixed cell in row 3 goes with its row.
  EXPECT_EQ(f.grid->RowCount(), 2);
  EXPECT_EQ(f.grid->Cells(1, 0), "Name");
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  // ClearData leaves screen updates on.
  EXPECT_TRUE(f.grid->updatesEnabled());
}

TEST(StringGrid, CopyTakesTheCurrentCellOrTheEditorsSelection) {
  GridForm f;
  f.grid->SetCells(2, 3, "cell text");
  f.grid->FocusCell(2, 3);
  f.Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "cell text");
  QApplication::clipboard()->clear();
  // The grid's edit commands copy the same cell text as Ctrl+C.
  EditCommandsOf(f.grid)->CopyToClipboard();
  EXPECT_EQ(QApplication::clipboard()->text(), "cell text");

  f.Key(Qt::Key_F2);
  ASSERT_TRUE(f.grid->Editing());
  f.grid->InplaceEditor()->setSelection(0, 4);
  // With the editor focused, its commands copy only the selected first four characters.
  EditCommandsOf(f.Focused())->CopyToClipboard();
  EXPECT_EQ(QApplication::clipboard()->text(), "cell");
}

TEST(StringGrid, PageScrollMovesHalfAPageAndUnneededBarsAreDisabled) {
  GridForm f;
  // Five rows fit, so the bar is shown but disabled.
  EXPECT_FALSE(f.grid->verticalScrollBar()->isEnabled());
  EXPECT_TRUE(f.grid->verticalScrollBar()->isVisible());
  f.grid->SetRowCount(200);
  // Lets the view lay out and update the bar's range before it is read.
  QApplication::processEvents();
  QScrollBar& bar = *f.grid->verticalScrollBar();
  ASSERT_TRUE(bar.isEnabled());
  const int page = bar.pageStep();
  ASSERT_GT(page, 2);
  bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  // A page step moves half a page.
  EXPECT_EQ(bar.value(), page / 2);
  bar.triggerAction(QAbstractSlider::SliderPageStepSub);
  // The second step back is clamped at the minimum, 0.
  bar.triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(bar.value(), 0);
}

TEST(StringGrid, OpeningTheEditorAndFocusComingBackShowTheEditorToTheOwner) {
  GridForm f;
  std::vector<std::tuple<int, int, std::string>> shown;  // col, row, the editor's text
  f.grid->OnShowEditor = [&](TovStringGrid& g, int col, int row, TovInplaceEditor& editor) {
    EXPECT_EQ(&g, f.grid);
    shown.emplace_back(col, row, editor.text().toStdString());
  };
  f.grid->SetCells(2, 3, "abc");
  f.Click(2, 3);
  // Selecting a cell by click does not show the editor.
  EXPECT_TRUE(shown.empty()) << "a click alone opens no editor";
  f.Key(Qt::Key_F2);
  ASSERT_TRUE(f.grid->Editing());
  using S = std::vector<std::tuple<int, int, std::string>>;
  EXPECT_EQ(shown, (S{{2, 3, "abc"}}));

  // A grid that keeps its editor shows it again when the user tabs back in.
  f.grid->SetGridMode(geAccess);
  // Added after the grid, so Backtab from it returns the focus to the grid.
  auto* other = new QLineEdit(&f.window);
  f.window.layout()->addWidget(other);
  other->setFocus();
  QApplication::processEvents();
  const size_t before = shown.size();
  QTest::keyClick(other, Qt::Key_Backtab);
  ASSERT_TRUE(f.grid->Editing());
  EXPECT_EQ(shown.size(), before + 1) << "the grid taking the focus back shows the editor again";
  EXPECT_EQ(shown.back(), (std::tuple<int, int, std::string>{2, 3, "abc"}));
}

namespace {

// The cell's own text, so that a text that wandered shows where it came from.
std::string Own(int col, int row) { return "c" + std::to_string(col) + "r" + std::to_string(row); }

}  // namespace

TEST(StringGrid, EveryMoveOpensTheEditorWithTheTargetCellsOwnText) {
  enum class Move { Tab, Backtab, Return, Left, Right, Up, Down, Click, DoubleClick };
  struct Case {
    const char* name;
    TovGridEditorMode mode;
    int col, row;  // typed into
    Move move;
    int toCol, toRow;
  } cases[] = {
      {"Tab", geAccess, 1, 1, Move::Tab, 2, 1},
      {"Shift+Tab", geAccess, 2, 1, Move::Backtab, 1, 1},
      {"Return", geAccess, 2, 2, Move::Return, 3, 2},
      {"Left", geAccess, 3, 2, Move::Left, 2, 2},
      {"Right", geAccess, 2, 3, Move::Right, 3, 3},
      {"Up", geAccess, 2, 3, Move::Up, 2, 2},
      {"Down", geAccess, 2, 2, Move::Down, 2, 3},
      {"click", geAccess, 1, 1, Move::Click, 3, 3},
      {"double click", geAccess, 3, 3, Move::DoubleClick, 1, 2},
      {"Tab, editor closed", geNormal, 1, 1, Move::Tab, 2, 1},
      {"click, editor closed", geNormal, 2, 2, Move::Click, 3, 4},
      {"Return, editor closed", geExcel, 2, 2, Move::Return, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Collects Qt warnings raised during the case; the list must be empty at the end.
    testing_support::QtWarnings warnings;
    GridForm f;
    for (int row = 1; row < f.grid->RowCount(); ++row)
      for (int col = 1; col < f.grid->ColCount(); ++col) f.grid->SetCells(col, row, Own(col, row));
    f.grid->SetGridMode(c.mode);
    f.grid->FocusCell(c.col, c.row);
    // geNormal and geExcel grids open the editor only on F2.
    if (!f.grid->Editing()) f.Key(Qt::Key_F2);
    ASSERT_TRUE(f.grid->Editing());
    // Puts the caret after the text, so "X" appends: (1, 1) becomes "c1r1X".
    f.Key(Qt::Key_End);
    f.Type("X");
    // Left and Right leave an editor whose text is wholly selected.
    if (c.move == Move::Left || c.move == Move::Right) f.grid->InplaceEditor()->selectAll();
    switch (c.move) {
      case Move::Tab: f.Key(Qt::Key_Tab); break;
      case Move::Backtab: f.Key(Qt::Key_Backtab, Qt::ShiftModifier); break;
      case Move::Return: f.Key(Qt::Key_Return); break;
      case Move::Left: f.Key(Qt::Key_Left); break;
      case Move::Right: f.Key(Qt::Key_Right); break;
      case Move::Up: f.Key(Qt::Key_Up); break;
      case Move::Down: f.Key(Qt::Key_Down); break;
      case Move::Click: f.Click(c.toCol, c.toRow); break;
      case Move::DoubleClick: {
        // One fixed row and column, as the Click helper works out from the grid.
        const QModelIndex i = f.grid->model()->index(c.toRow - 1, c.toCol - 1);
        QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, f.grid->visualRect(i).center());
        break;
      }
    }
    EXPECT_EQ(f.grid->Col(), c.toCol);
    EXPECT_EQ(f.grid->Row(), c.toRow);
    EXPECT_EQ(f.grid->Cells(c.col, c.row), Own(c.col, c.row) + "X") << "the typed cell keeps what was typed";
    EXPECT_EQ(f.grid->Cells(c.toCol, c.toRow), Own(c.toCol, c.toRow)) << "the cell moved to is untouched";
    // Grids not in geAccess mode close the editor on the move, so F2 reopens it on the target
    // cell.
    if (c.mode != geAccess) {
      EXPECT_FALSE(f.grid->Editing());
      f.Key(Qt::Key_F2);
    }
    ASSERT_TRUE(f.grid->Editing());
    EXPECT_EQ(f.grid->InplaceEditor()->text().toStdString(), Own(c.toCol, c.toRow));

    // Esc gives back the text from before the editing began.
    f.Key(Qt::Key_End);
    f.Type("YZ");
    EXPECT_EQ(f.grid->Cells(c.toCol, c.toRow), Own(c.toCol, c.toRow) + "YZ");
    f.Key(Qt::Key_Escape);
    // Esc restores the text from before YZ, e.g. "c2r1YZ" back to "c2r1".
    EXPECT_EQ(f.grid->Cells(c.toCol, c.toRow), Own(c.toCol, c.toRow));
    EXPECT_EQ(f.grid->Editing(), c.mode == geAccess) << "only a geAccess grid keeps its editor";
    if (f.grid->Editing()) {
      EXPECT_EQ(f.grid->InplaceEditor()->text().toStdString(), Own(c.toCol, c.toRow));
    }
    EXPECT_EQ(f.grid->Cells(c.col, c.row), Own(c.col, c.row) + "X") << "Esc reverts only its own cell";
    EXPECT_EQ(warnings.Texts(), std::vector<std::string>{});
  }
}

TEST(StringGrid, EscRevertsTheOwnersViewOfTheCellToo) {
  GridForm f;
  f.grid->SetGridMode(geAccess);
  f.grid->SetCells(2, 2, "old");
  std::vector<std::string> heard;
  f.grid->OnBeforeSetEditText = [&](TovStringGrid&, int, int, const std::string& value) { heard.push_back(value); };
  f.grid->FocusCell(2, 2);
  f.Key(Qt::Key_End);
  f.Type("er");
  f.Key(Qt::Key_Escape);
  // Each typed key is announced, and the Esc restore is announced as well.
  EXPECT_EQ(heard, (std::vector<std::string>{"olde", "older", "old"})) << "the owner hears the text come back";
  f.Key(Qt::Key_Escape);
  EXPECT_EQ(heard.size(), 3u) << "nothing to give back twice";
}
