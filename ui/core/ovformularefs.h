// ovformularefs: the references in a spreadsheet formula's text. A small
// lexer knows strings, quoted and bare sheet names, 3-D spans of sheets,
// cells, ranges, whole columns and rows, error values, external books and
// table columns; the rewriters change references as the spreadsheet
// program does when a sheet is renamed or deleted and when a formula is
// copied elsewhere, and leave every other character as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The sheets a reference's prefix names: one sheet, or a 3-D span from
// First to Last.
struct TSheetSpan {
  std::string First;
  std::string Last;  // empty for one sheet
  // The sheets of the span in order, where known: a span whose names need
  // quotes is written as one reference a sheet, which every spreadsheet
  // program reads, rather than as "'First:Last'!", which only one does.
  std::vector<std::string> Sheets = {};
  friend bool operator==(const TSheetSpan&, const TSheetSpan&) = default;
};

// What becomes of the sheets of a reference: the same span keeps the
// reference as written, another span renames it, none makes it #REF!.
using TSheetMapper = std::function<std::optional<TSheetSpan>(const TSheetSpan&)>;

// `formula` with its references to sheets of this book mapped; references
// into other books stay. A reference to one sheet mapped to a span of
// sheets takes it only as an argument of a function that sums or counts
// over sheets; elsewhere (and in a defined name, where the spreadsheet
// programs read no span alike) it becomes #REF!.
std::string MapFormulaSheets(std::string_view formula, const TSheetMapper& map);

// What becomes of a table that structured references ("明細表[件数]",
// "明細表[[#This Row],[件数]]") name: it takes NewName, or it is gone
// (NewName empty) and each reference to it becomes #REF!; its columns of
// Columns (old name, new name) take their new names.
struct TTableRefChange {
  std::string Table;
  std::string NewName;
  std::vector<std::pair<std::string, std::string>> Columns;
};

// `formula` with its structured references to the tables of `changes`
// changed; names compare without case.
std::string MapTableReferences(std::string_view formula, const std::vector<TTableRefChange>& changes);

// Whether every input of `formula` lies in other books: it refers to
// cells of other books only, and names nothing of this book (no cell,
// defined name or table).
bool ReadsOnlyOtherBooks(std::string_view formula);

// `formula` as it reads copied `rows` down and `columns` right: relative
// parts of its references move, absolute ($) parts stay, and a reference
// moved off the sheet becomes #REF!.
std::string MoveFormula(std::string_view formula, int rows, int columns);

// The prefix "Name!" or "'Name'!" the spreadsheet program writes for a
// span of sheets: quoted when a name holds anything but ASCII letters,
// digits, "_" and ".", starts with a digit or could be read as a cell;
// an apostrophe inside is doubled.
std::string SheetPrefix(const TSheetSpan& span);
