// celltip: texts shown whole where their place cuts them short. A cell
// whose column cuts its text shows the whole text in a tool tip while the
// mouse rests on it, as a type name such as "NCHAR VARYING" in a narrow
// column of a grid; a drop-down list is as wide as its longest entry; a
// combo box's face shows its whole text on hover.
#pragma once

class QAbstractItemView;
class QComboBox;
class QEvent;

// Answers a tool-tip request of the view's viewport: the whole text of a
// cut cell, else no tip. False for any other event, and for a cell whose
// model gives a tool tip of its own.
bool ShowCutCellText(const QAbstractItemView& view, QEvent& event);

// The width at which a drop-down list shows each of its entries whole: its
// longest entry, its frame, and the bar of a list longer than the
// `shownRows` it shows at once.
int WholeEntriesWidth(const QAbstractItemView& list, int shownRows);

// The combo box shows its entries whole from now on: its drop-down list
// opens as wide as its longest entry (kept on the screen), and its face,
// where it cuts its text (a long path, a data source's name), shows the
// whole text in a tool tip while the mouse rests on it.
void ShowEntriesWhole(QComboBox& combo);
