// ovxlsxrules: the conditional formats and data validations of a sheet's
// cells. Each holds the ranges it covers (its sqref) and formulas whose
// relative references are read from the top left cell of those ranges; a
// range copy within the sheet carries them to the copied cells.
#pragma once

#include "ui/core/ovxlsxpackage.h"

// The conditional formats and validations over the cells of `block` of
// `sheet` carried to the cells `rows` down and `columns` right, over those
// the cells there had, as the spreadsheet program's range copy carries
// them: a rule's ranges grow by the copied cells and merge where they
// touch (one rule over E3:E10, not one a row), and relative references of
// its formulas read from each cell as the copied cells' formulas do.
void CopyCellRules(TWorksheetData& sheet, const TCellRange& block, int rows, int columns);
