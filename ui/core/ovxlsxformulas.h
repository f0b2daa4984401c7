// ovxlsxformulas: the formulas of a workbook package kept true as the
// sheet model changes it: sheets renamed or deleted, cells written over,
// ranges copied, and the book saved with its formulas to be worked out
// again when it is opened.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/ovformularefs.h"
#include "ui/core/ovxlsxpackage.h"

// References to sheet `from` made references to sheet `to`.
TSheetMapper SheetRenamed(const std::string& from, const std::string& to);
// A copy's references to the sheet it was copied from made references to
// the copy; spans of sheets stay, as the spreadsheet program's sheet copy
// leaves them.
TSheetMapper SheetCopied(const std::string& source, const std::string& copy);
// References to sheet `deleted` of the book's sheets `order` (as they were
// before it went) made #REF!; a 3-D span that ended on it ends on the
// sheet next to it inside the span.
TSheetMapper SheetDeleted(std::vector<std::string> order, const std::string& deleted);

// References to sheet `deleted` made references to the span `into` (as
// MapFormulaSheets takes a span), other spans as SheetDeleted leaves them.
TSheetMapper SheetReplaced(std::vector<std::string> order, const std::string& deleted, TSheetSpan into);

// The references to sheet `sheet` in every formula of the book mapped by
// `map`: the cells' of every worksheet (shared and array formulas
// included), validations', conditional formats' and hyperlinks', the
// defined names' (print areas and titles among them), the charts' and the
// tables', and the sheet of the pivot caches' sources (a cache reads one
// sheet: one replaced by a span takes its first sheet and is refreshed
// there on opening, one gone is left #REF!). What does not change stays as
// read.
void MapBookFormulaSheets(TWorkbookPackage& book, const std::string& sheet, const TSheetMapper& map);

// The structured references of every formula of the book (as above)
// changed by `changes`.
void MapBookTables(TWorkbookPackage& book, const std::vector<TTableRefChange>& changes);
// The same, in the formulas of `sheet` and of the parts `parts` (its
// charts and tables) only.
void MapSheetTables(TWorkbookPackage& book, TWorksheetData& sheet, const std::vector<std::string>& parts,
                    const std::vector<TTableRefChange>& changes);

// The references to sheets in the formulas of `sheet` (as MapSheetTables
// reaches them) and of the parts `parts` mapped by `map`.
void MapSheetFormulaSheets(TWorkbookPackage& book, TWorksheetData& sheet, const std::vector<std::string>& parts,
                           const TSheetMapper& map);

// Before cells of `range` are written over: a shared formula whose first
// cell lies there is given to each of its other cells as a formula of its
// own, so that they keep their formulas.
void UnshareFormulasIn(TWorksheetData& sheet, const TCellRange& range);

// Formulas of cells copied from one sheet: each moved as the spreadsheet
// program's range copy moves it.
class TFormulaCopier {
 public:
  // Cells of `block` of `source` are copied.
  TFormulaCopier(const TWorksheetData& source, const TCellRange& block);
  // `cell` of (row, column) as it lands `rows` down and `columns` right: a
  // formula of its own with its relative references moved; an array
  // formula with its range moved (as values when the block holds only part
  // of it); a data table's cell as its value. Returns the range of an array
  // formula copied as one.
  std::optional<TCellRange> Copy(int row, int column, xlsx::TCell& cell, int rows, int columns) const;

 private:
  struct TMaster {
    int Row = 0, Column = 0;
    std::string Text;
  };
  std::map<std::string, TMaster> masters_;  // shared formulas by si
  TCellRange block_;
};

// The ranges a sheet's array formulas fill, by their rows, so that a cell
// is placed without looking at every array.
class TArrayIndex {
 public:
  explicit TArrayIndex(const TWorksheetData& sheet);
  void Add(const TCellRange& range);
  void Remove(const TCellRange& range);
  // The range that holds the cell, or none.
  const TCellRange* At(int row, int column) const;
  // The ranges that meet `area`, each once.
  std::vector<TCellRange> Meeting(const TCellRange& area) const;
  // Every range, each once.
  std::vector<TCellRange> All() const;

 private:
  // Ranges of up to kIndexedRows rows are found through each of their
  // rows (by their left column); taller ones, which forms hardly hold, by
  // a look at each.
  static constexpr int kIndexedRows = 4096;
  std::map<int, std::map<int, TCellRange>> rows_;
  std::vector<TCellRange> tall_;
};

// The sheet's array formulas, read from its cells on first use.
TArrayIndex& ArraysOf(TWorksheetData& sheet);

// Before the cells of `area` are written: an array formula whose range
// lies partly in it refuses the write, as the spreadsheet program does; one
// wholly inside goes, its results with it.
void ClearArraysFor(TWorksheetData& sheet, const TCellRange& area);

// Whether the cell holds a formula or one of an array formula's results.
bool HoldsFormula(TWorksheetData& sheet, int row, int column);

// Before a changed book is written: the cached results of formulas, which
// the spreadsheet programs would show as they are, are dropped in every
// sheet that has formulas (but those whose inputs all lie in other books,
// which the programs may not reach), and the book asks for a full
// calculation when it is opened and for its pivot tables over sheets to be
// refreshed.
void AskRecalculation(TWorkbookPackage& book);
