// ovxlsxnotes: the notes (comments) of a sheet's cells. A note lives twice:
// its text in the sheet's comments part, its box in the sheet's legacy
// drawing. Cells copied within a sheet take their notes with them.
#pragma once

#include "ui/core/ovxlsxpackage.h"

// The notes of the cells of `block` of `sheet` copied `rows` down and
// `columns` right, over the notes the cells there had; nothing when the
// sheet has no notes.
void CopyCellNotes(TWorkbookPackage& book, const TWorksheetData& sheet, const TCellRange& block, int rows, int columns);
