// ovxlsxtables: the tables (list objects) of a workbook's sheets. A table
// lives in a part of its own that its sheet refers to; its name and id are
// the book's once, its columns are named by its header cells, and
// formulas name it by structured references. A sheet copy takes its tables
// under names of their own, a deleted sheet's tables leave #REF! where
// they were named, and header cells written over rename their columns.
#pragma once

#include <string>
#include <vector>

#include "ui/core/ovxlsxpackage.h"

// The names of the tables on the sheet of part `sheetPart`.
std::vector<std::string> SheetTableNames(TWorkbookPackage& book, const std::string& sheetPart);

// After `copy` was made of a sheet, with `copies` the parts copied with it:
// each copied table takes an id and a name free in the book (its name
// followed by "_2", "_3" ...), and the copy's formulas, charts and tables
// name the copy's tables.
void RenameCopiedTables(TWorkbookPackage& book, TWorksheetData& copy, const std::vector<std::string>& copies);

// Before a changed book is written: in every sheet written to, a table's
// columns take the names its header cells show. A header cell left empty
// shows its column's name again; a name a column before it has takes a
// number ("名前2"); a number is held as the text it shows. Formulas
// naming a renamed column name it anew.
void NameTableColumnsByHeaders(TWorkbookPackage& book);
