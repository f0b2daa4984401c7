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

// The sheets a reference's prefix names: one sheet, or a 3-D span from
// First to Last.
struct TSheetSpan {
  std::string First;
  std::string Last;  // empty for one sheet
  friend bool operator==(const TSheetSpan&, const TSheetSpan&) = default;
};

// What becomes of the sheets of a reference: the same span keeps the
// reference as written, another span renames it, none makes it #REF!.
using TSheetMapper = std::function<std::optional<TSheetSpan>(const TSheetSpan&)>;

// Where a reference to one sheet may become one to a span of sheets: only
// as an argument of a function that sums or counts over them (a cell's
// formula), or anywhere (a defined name's). Elsewhere it becomes #REF!.
enum class TSpanUse { InFunctions, Anywhere };

// `formula` with its references to sheets of this book mapped; references
// into other books stay.
std::string MapFormulaSheets(std::string_view formula, const TSheetMapper& map,
                             TSpanUse spans = TSpanUse::InFunctions);

// `formula` as it reads copied `rows` down and `columns` right: relative
// parts of its references move, absolute ($) parts stay, and a reference
// moved off the sheet becomes #REF!.
std::string MoveFormula(std::string_view formula, int rows, int columns);

// The prefix "Name!" or "'Name'!" the spreadsheet program writes for a
// span of sheets: quoted when a name holds anything but ASCII letters,
// digits, "_" and ".", starts with a digit or could be read as a cell;
// an apostrophe inside is doubled.
std::string SheetPrefix(const TSheetSpan& span);
