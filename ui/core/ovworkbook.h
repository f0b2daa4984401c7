// ovworkbook: spreadsheet workbooks of our own over the Office Open XML
// package (.xlsx), in place of the spreadsheet program the reports drive.
// A workbook is opened from a file or added anew; its sheets are named,
// added, copied and deleted; cells take values one by one, as 2-D arrays or
// as pasted TAB / CR LF text typed as a user's input would be; ranges copy
// with their formats; columns take widths and number formats, rows number
// formats. Saving writes a new package beside the target and then replaces
// it, so a failed save keeps the old file. A book saved with changes has its
// formulas worked out again when it is opened.
//
// What a workbook does not change stays as it was read: parts it never
// touches are written back byte for byte, and a sheet it changes keeps its
// every element but the cells. Rows and columns count from 1, as the
// spreadsheet program's Cells(row, column) does.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/ovcellnames.h"
#include "ui/core/ovformularefs.h"

// The extension of the spreadsheet files the program writes.
inline constexpr const char* kExcelExt = ".XLSX";
// The number format that keeps a cell's input as text.
inline constexpr const char* kTextNumberFormat = "@";
// The format code of a cell without a number format of its own.
inline constexpr const char* kGeneralNumberFormat = "General";

// A value as the spreadsheet holds it. Dates and date-times are numbers of
// days since 1899-12-30 shown in a date format.
struct TCellValue {
  enum class TKind { Empty, Number, Text, Boolean, Date, DateTime };
  TKind Kind = TKind::Empty;
  double Number = 0;
  std::string Text;

  static TCellValue OfNumber(double value) { return {TKind::Number, value, {}}; }
  static TCellValue OfText(std::string value) { return {TKind::Text, 0, std::move(value)}; }
  friend bool operator==(const TCellValue&, const TCellValue&) = default;
};
using TCellValues = std::vector<std::vector<TCellValue>>;

// How a typed input reads: a number (not with leading zeros nor more than 15
// significant digits, which the spreadsheet would lose), one of the
// program's date or date-time texts, else text; in a text-formatted cell
// always text.
TCellValue TypedValue(const std::string& text, bool textFormat);

// Raise EWorkbookError with the message a user sees when a workbook could
// not be read or written under `path` for its format (an ".xls" file), or
// when `name` is no sheet name the format allows; so a caller can refuse
// before it writes anything.
void CheckWorkbookPath(const std::string& path);
void CheckSheetName(const std::string& name);

class TovWorkbook;
struct TWorksheetData;

class TovWorksheet {
 public:
  TovWorksheet(TovWorkbook& book, TWorksheetData& data) : book_(&book), data_(&data) {}

  const std::string& Name() const;
  // Refuses a name the format forbids or another sheet of the book has.
  // Every formula, defined name, validation, conditional format and chart
  // that names the sheet names it anew.
  void SetName(const std::string& name);
  // Makes this the book's active sheet.
  void Activate();
  // Moves the sheet's selection to one cell.
  void Select(int row, int column);

  TCellValue Value(int row, int column) const;
  // Whether the cell holds a formula or one of an array formula's results:
  // its value is the result the file holds, none once the book was saved
  // with changes (the reading program works it out anew).
  bool HasFormula(int row, int column) const;
  // A cell written over that held the first cell of a shared formula
  // leaves the formula's other cells theirs. A write into part of an array
  // formula's cells is refused (EWorkbookError) before anything is
  // written, as the spreadsheet program refuses it; writes that cover
  // an array formula's cells wholly replace it. The same holds for the
  // writes of many cells and for copies.
  void SetValue(int row, int column, const TCellValue& value);
  // A value typed into the cell (TypedValue).
  void SetText(int row, int column, const std::string& text);
  // The rows of `values` from (row, column) on.
  void SetValues(int row, int column, const TCellValues& values);
  // The rows of `texts` from (row, column) on, each typed into its cell
  // (SetText); a missing text empties its cell.
  using TTextGrid = std::vector<std::vector<std::optional<std::string>>>;
  void SetTexts(int row, int column, const TTextGrid& texts);
  // TAB-separated cells in CR LF-ended lines (a cell in double quotes may
  // hold TAB, line breaks and doubled quotes) from (row, column) on, each
  // typed as TypedValue says under its cell's format.
  void PasteText(int row, int column, const std::string& text);

  // Copies values, formats and merged cells of `source` so that its top left
  // cell lands on (row, column) of `target` (this sheet when none, else a
  // sheet of the same book). A formula copies with its relative references
  // moved by the copy's offset and its absolute ones kept, as the
  // spreadsheet program's range copy does; values copy as values. Within
  // one sheet notes, conditional formats and validations copy with their
  // cells (a rule's ranges grow over the copy), and a merge that runs from the
  // block down to the copy (a column merged beside the body rows) grows
  // over it, as a row insert grows it; a merge the copy would cut otherwise
  // is refused (EWorkbookError, naming its range) before anything changes.
  void CopyRange(const TCellRange& source, int row, int column, TovWorksheet* target = nullptr);

  // Column widths in characters of the standard font, as the spreadsheet
  // program shows them.
  double ColumnWidth(int column) const;
  void SetColumnWidth(int column, double width);
  // The number format of a column or a row: the format of its cells and of
  // the cells typed into it later.
  void SetColumnNumberFormat(int column, const std::string& format);
  void SetRowNumberFormat(int row, const std::string& format);
  // The number format code of a cell as shown ("General" when none).
  std::string NumberFormat(int row, int column) const;

 private:
  // Before a grid of `rows` is written from (row, column): array formulas
  // met are cleared or the write refused (ClearArraysFor).
  template <typename Rows>
  void ClearArraysForGrid(int row, int column, const Rows& rows);

  TovWorkbook* book_;
  TWorksheetData* data_;
};

class TovWorkbook {
 public:
  ~TovWorkbook();
  TovWorkbook(const TovWorkbook&) = delete;
  TovWorkbook& operator=(const TovWorkbook&) = delete;

  // An existing .xlsx file. An ".xls" file, a file that is no workbook
  // package, or a broken package raises EWorkbookError.
  static std::unique_ptr<TovWorkbook> Open(const std::string& path);
  // A new workbook of `sheets` empty sheets named "Sheet1" ...
  static std::unique_ptr<TovWorkbook> Add(int sheets = 1);

  int SheetCount() const;
  TovWorksheet Sheet(int index);  // 0-based
  // The sheet of this name (case does not count), or none.
  std::unique_ptr<TovWorksheet> FindSheet(const std::string& name);
  TovWorksheet ActiveSheet();
  int ActiveSheetIndex() const;
  // A new empty sheet before the active one, named "Sheet<n>" with the
  // first n not in use; it becomes the active sheet.
  TovWorksheet AddSheet();
  // A copy of sheet `index` placed before sheet `before` (at the end when
  // `before` is the sheet count), named "<name> (2)" or the next free
  // number; it becomes the active sheet. The copy keeps cells, formats,
  // merged cells, widths, views, page settings, the source's print area,
  // pictures, drawings, comments and tables (parts of its own for each; a
  // table named as the source's with "_2", "_3" ..., and the copy's
  // formulas naming the copy's tables). Each name of the book that refers
  // to the source gets a name of the copy's own that refers to the copy;
  // the copy's formulas, conditional formats, validations and charts that
  // refer to the source refer to the copy.
  TovWorksheet CopySheet(int index, int before);
  // Refuses to delete the last sheet. Handles of the deleted sheet are void;
  // its drawings, comments, tables and other parts go with it unless
  // another sheet refers to them. What referred to it or its tables is left
  // #REF!.
  void DeleteSheet(int index);
  // Deletes sheet `index` as DeleteSheet does, but what referred to it
  // refers to the sheets `first` .. `last` (indexes before the deletion,
  // side by side, the deleted one not among them) wherever a formula can
  // take a span of sheets: as an argument of a function that sums or counts
  // over sheets. Elsewhere it is left #REF!.
  void DeleteSheetInto(int index, int first, int last);

  // Writes the workbook as an .xlsx file (an .xlsm or a template by the
  // target's extension); the target's folder is made when missing. An
  // ".xls" target is refused, and so is a workbook with macros for a file
  // that cannot hold them. A new file takes the user's umask.
  void SaveAs(const std::string& path);

 private:
  friend class TovWorksheet;
  struct TImpl;
  void RemoveSheet(int index, const std::optional<TSheetSpan>& into);
  explicit TovWorkbook(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
};
