// celltip: texts shown whole where their place cuts them short. A cell
// whose column cuts its text shows the whole text in a tool tip while the
// mouse rests on it, as a type name such as "NCHAR VARYING" in a narrow
// column of a grid; a drop-down list is as wide as its longest entry; a
// combo box's face shows its whole text on hover.
#pragma once

class QAbstractItemView;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QEvent;
class QString;

// Answers a tool-tip request of the view's viewport: the whole text of a
// cut cell, else no tip. False for any other event, and for a cell whose
// model gives a tool tip of its own.
bool ShowCutCellText(const QAbstractItemView& view, QEvent& event);

// The width a cell of the view needs to show `text` whole, its margins on
// either side as item views draw them.
int CellWidthFor(const QAbstractItemView& view, const QString& text);

// The width at which a drop-down list shows each of its entries whole: its
// longest entry, its frame, and the bar of a list longer than the
// `shownRows` it shows at once.
int WholeEntriesWidth(const QAbstractItemView& list, int shownRows);

// The combo box shows its entries whole from now on: its drop-down list
// opens as wide as its longest entry (kept on the screen), and its face,
// where it cuts its text (a long path, a data source's name), shows the
// whole text in a tool tip while the mouse rests on it.
void ShowEntriesWhole(QComboBox& combo);

// A combo box of names (schemas, tables) is as wide as the longest name it
// lists and never narrower than kNameComboChars characters, so that the
// name on its face is never cut, as the list is filled or refilled.
inline constexpr int kNameComboChars = 18;
void ShowNamesWhole(QComboBox& combo);

// Widens the list's column, where it is narrower than the row's text there
// (with its icon and margins), so that the row's text shows whole.
void WidenColumnToRow(QTreeWidget& list, QTreeWidgetItem& row, int column);
