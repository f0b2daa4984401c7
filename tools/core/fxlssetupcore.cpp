/*
 * Holds the window-free rules of the Excel report-definition editor: which report items each of
 * the three grids offers per definition type, a free default name for a new definition, the
 * ordered checks run before a save, and the two-way conversion between the editor's text cells and
 * TXlsDefDocument. XlsDocumentOf does no checking of its own: an unparsable row or column cell
 * simply becomes 0. CheckXlsFields is therefore what keeps such cells out of a saved document.
 * XlsFieldsOf goes the other way, writing the numbers back as decimal text and the item indexes as
 * captions.
 */
#include "tools/core/fxlssetupcore.h"

#include <QString>

#include "app/core/ovconst.h"
#include "app/core/zarur.h"

namespace {

// The items each grid offers, by type (rows of the report item table).
const std::array<std::array<std::vector<uint8_t>, kXlsGridCount>, kXlsTypeCount> kGridItems = {{
    {{{4, 7}, {5, 6, 7, 8, 9}, {}}},
    {{{7, 9, 10, 11, 12, 13, 14}, {5, 9, 19, 20, 21, 22, 23, 24, 25}, {5, 26, 27}}},
    {{{7, 9, 13, 14, 15, 16}, {5, 9, 19, 20, 21, 22, 23, 24, 25}, {}}},
}};

// Both names are trimmed first and then compared through QString with Qt::CaseInsensitive, so case
// folding covers more than ASCII; for example " Sales" and "SALES " count as the same name.
bool XlssetupSameName(const std::string& a, const std::string& b) {
  return QString::fromStdString(Trim(a)).compare(QString::fromStdString(Trim(b)), Qt::CaseInsensitive) == 0;
}

// A cell holding a whole number above 0.
bool PositiveNumber(const std::string& text) {
  bool ok = false;
  // Spaces around the number are trimmed before parsing, so " 3 " passes; "3a", "", "0", negatives
  // and numbers beyond int range fail because toInt reports failure or the value is not above 0.
  const int value = QString::fromStdString(text).trimmed().toInt(&ok);
  return ok && value > 0;
}

// The lenient counterpart of PositiveNumber, used only by the conversion: a cell that does not
// parse as an int, a blank one included, becomes 0, and a negative number passes through
// unchanged.
int32_t NumberOf(const std::string& text) {
  bool ok = false;
  const int value = QString::fromStdString(text).trimmed().toInt(&ok);
  return ok ? value : 0;
}

// Rows whose item cell is blank after TrimBlanks are skipped, so the editor's empty rows never
// reach the document; the remaining rows keep their grid order.
std::vector<TReportPlacement> PlacementsOf(const std::vector<TXlsRow>& rows) {
  std::vector<TReportPlacement> placements;
  for (const TXlsRow& row : rows)
    if (!TrimBlanks(row.Item).empty())
      placements.push_back({NumberOf(row.Row), NumberOf(row.Col), FindReportItem(row.Item, kReportItemCaption)});
  return placements;
}

// The inverse of PlacementsOf: each item index is looked up in ReportItems for its caption, and
// the numbers are written as plain decimal text, so Row 3 becomes "3".
std::vector<TXlsRow> RowsOf(const std::vector<TReportPlacement>& placements) {
  std::vector<TXlsRow> rows;
  for (const TReportPlacement& p : placements)
    rows.push_back({std::to_string(p.Row), std::to_string(p.Col), ReportItems[p.Item].Caption});
  return rows;
}

// The refusal `first` with the line that names the field and the value typed.
std::string BadNumber(const char* first, const std::string& place, const std::string& typed) {
  // The refusal and the request line are separated by CRLF. The typed value is added only when
  // something non-blank was typed, and it is appended to the request line rather than placed on a
  // third line.
  std::string text = std::string(first) + "\r\n" + Format(kXlsNumberWanted, {place});
  if (!Trim(typed).empty()) text += Format(kXlsTypedValue, {Trim(typed)});
  return text;
}

// The row number shown is 1-based: index 0 in the header grid names the header caption, row 1, and
// the given column title.
std::string CellPlace(int grid, size_t row, const char* column) {
  return Format(kXlsCellPlace, {kXlsGridCaptions[grid], static_cast<int>(row + 1), column});
}

}  // namespace

std::vector<uint8_t> XlsGridItems(int type, TXlsGrid grid) {
  // A type outside 0..kXlsTypeCount-1, such as the -1 for no type chosen, falls back to row 0. The
  // grid is cast without a check, so it must be one of the three TXlsGrid values.
  const size_t row = type >= 0 && type < kXlsTypeCount ? static_cast<size_t>(type) : 0;
  return kGridItems[row][static_cast<size_t>(grid)];
}

std::vector<std::string> XlsGridCaptions(int type, TXlsGrid grid) {
  std::vector<std::string> captions;
  // The captions come in the same order as XlsGridItems.
  for (uint8_t item : XlsGridItems(type, grid)) captions.push_back(ReportItems[item].Caption);
  return captions;
}

// With kXlsFirstDefinitionType at 1 and three types, only types 1 and 2 give true; 0, negatives
// and 3 or more give false.
bool XlsOutputChoice(int type) { return type >= kXlsFirstDefinitionType && type < kXlsTypeCount; }

// The caption itself is tried first, then caption1, caption2 and so on; each try scans all of
// `existing` with the trimmed, case-insensitive comparison. For example, with "Sheet" and "SHEET1"
// taken, the caption "Sheet" yields "Sheet2". An empty list returns the caption unchanged.
std::string ProposedXlsName(const std::string& caption, const std::vector<std::string>& existing) {
  const auto taken = [&existing](const std::string& name) {
    for (const std::string& e : existing)
      if (XlssetupSameName(e, name)) return true;
    return false;
  };
  std::string name = caption;
  for (int n = 1; taken(name); ++n) name = caption + std::to_string(n);
  return name;
}

std::optional<TXlsProblem> CheckXlsFields(const TXlsFields& fields, const std::vector<std::string>& otherNames,
                                          const std::string& loadedName) {
  // A negative Type is the editor's "none chosen".
  if (fields.Type < 0) return TXlsProblem{Format(kXlsMissingValue, {kXlsTypeCaption}), TXlsField::Type};
  const std::string name = Trim(fields.Name);
  if (name.empty()) return TXlsProblem{Format(kXlsMissingValue, {kXlsNameCaption}), TXlsField::Name};
  if (!IsDocumentName(name)) return TXlsProblem{kInvalidNameMessage, TXlsField::Name};
  // Saving under the name of another definition would overwrite it.
  if (!XlssetupSameName(name, loadedName))
    for (const std::string& other : otherNames)
      if (XlssetupSameName(other, name)) return TXlsProblem{Format(kXlsDuplicate, {kXlsNameCaption}), TXlsField::Name};
  // BodyTop and BodyCount arrive as integers, so their messages carry no typed value (the empty
  // third argument).
  if (fields.BodyTop < 1) return TXlsProblem{BadNumber(kXlsBadRow, kXlsBodyTopCaption, ""), TXlsField::BodyTop};
  if (fields.BodyCount < 1)
    return TXlsProblem{BadNumber(kXlsBadRow, kXlsBodyCountCaption, ""), TXlsField::BodyCount};
  for (int grid = 0; grid < kXlsGridCount; ++grid) {
    const std::vector<TXlsRow>& rows = fields.Grids[static_cast<size_t>(grid)];
    for (size_t i = 0; i < rows.size(); ++i) {
      // A row with a blank item is ignored whatever its number cells hold, in the same way that
      // PlacementsOf drops it.
      if (TrimBlanks(rows[i].Item).empty()) continue;
      // Col false marks the row cell and true the column cell. The row index i is 0-based here,
      // and CellPlace adds 1 for the message.
      if (!PositiveNumber(rows[i].Row))
        return TXlsProblem{BadNumber(kXlsBadRow, CellPlace(grid, i, kXlsRowTitle), rows[i].Row), TXlsField::Grid,
                           grid, static_cast<int>(i), false};
      if (!PositiveNumber(rows[i].Col))
        return TXlsProblem{BadNumber(kXlsBadCol, CellPlace(grid, i, kXlsColTitle), rows[i].Col), TXlsField::Grid,
                           grid, static_cast<int>(i), true};
    }
  }
  return std::nullopt;
}

TXlsDefDocument XlsDocumentOf(const TXlsFields& fields) {
  TXlsDefDocument doc;
  doc.XlsFile = fields.XlsFile;
  doc.BodyTop = fields.BodyTop;
  doc.BodyCount = fields.BodyCount;
  doc.OutputType = fields.OutputType;
  // The max turns a Type of -1 (none chosen) into 0 in the document.
  doc.Type = static_cast<uint8_t>(std::max(fields.Type, 0));
  doc.Header = PlacementsOf(fields.Grids[xgHeader]);
  doc.Body = PlacementsOf(fields.Grids[xgBody1]);
  doc.Body2 = PlacementsOf(fields.Grids[xgBody2]);
  return doc;
}

// A stored type of 3 or more reads back as -1, so CheckXlsFields refuses to save the definition
// until a type is chosen again.
TXlsFields XlsFieldsOf(const std::string& name, const TXlsDefDocument& doc) {
  TXlsFields fields;
  fields.Name = name;
  fields.XlsFile = doc.XlsFile;
  fields.BodyTop = doc.BodyTop;
  fields.BodyCount = doc.BodyCount;
  fields.OutputType = doc.OutputType;
  // Only the three definition types can be chosen.
  fields.Type = doc.Type < kXlsTypeCount ? doc.Type : -1;
  fields.Grids[xgHeader] = RowsOf(doc.Header);
  fields.Grids[xgBody1] = RowsOf(doc.Body);
  fields.Grids[xgBody2] = RowsOf(doc.Body2);
  return fields;
}
