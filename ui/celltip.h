// celltip: a cell whose text its column cuts short shows the whole text in
// a tool tip while the mouse rests on it, as a type name such as
// "NCHAR VARYING" in a narrow column of a grid.
#pragma once

class QAbstractItemView;
class QEvent;

// Answers a tool-tip request of the view's viewport: the whole text of a
// cut cell, else no tip. False for any other event, and for a cell whose
// model gives a tool tip of its own.
bool ShowCutCellText(const QAbstractItemView& view, QEvent& event);
