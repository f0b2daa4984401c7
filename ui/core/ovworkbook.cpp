/*
 * Implements the workbook and worksheet handles over an xlsx package held by TImpl, which covers
 * the workbook XML with its sheets element, definedNames and book view, the styles part, and one
 * TWorksheetData per sheet. A sheet's part is read only when a method needs it, so the methods
 * that touch cells, columns or views call Load first. Cells, columns and merges are then edited as
 * maps and vectors, and views are edited in the sheet's XML. Edits mark the sheet Dirty, the
 * styles StylesDirty or the book StructureChanged, and SaveAs uses these marks to decide whether
 * to rename table columns and ask for recalculation. Adding, copying, renaming and removing sheets
 * keep the sheet elements, relationships, sheet-local names, active tab and formula references in
 * step with the Sheets vector.
 */
#include "ui/core/ovworkbook.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include "ui/core/ovdbgridcore.h"
#include "ui/core/ovxlsxformulas.h"
#include "ui/core/ovxlsxnotes.h"
#include "ui/core/ovxlsxpackage.h"
#include "ui/core/ovxlsxrules.h"
#include "ui/core/ovxlsxtables.h"

// The sheet model of a workbook: its sheets, their cells and the styles
// that give cells their number formats.

using namespace xlsx;

namespace {

// AddOverride registers this as the content type of each new sheet part that NewSheetData makes.
constexpr const char* kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
// Relationship types end alike in the transitional and the strict schemas.
constexpr const char* kWorksheetRel = "/worksheet";

// ---- the sheet ----
constexpr qsizetype kMaxSheetNameLength = 31;
// CheckSheetName looks for each character of a sheet name in this text, and any one of them
// refuses the name.
constexpr const char* kForbiddenNameChars = ":\\/?*[]";
// This is compared with SameName, so any spelling that SameName takes as equal is refused as well.
constexpr const char* kReservedSheetName = "history";
constexpr qsizetype kMaxCellTextLength = 32767;  // UTF-16 units the spreadsheet keeps in a cell
// Column widths are stored in the file as characters of the standard font
// plus its cell padding: width = trunc((chars x digit + padding) / digit x
// 256) / 256, with the 7-pixel digit of an 11-point font.
constexpr double kMaxDigitWidth = 7;
// StoredWidth and ColumnWidth use these together. 8.43 characters is stored as trunc((8.43 x 7 +
// 5) / 7 x 256) / 256 = trunc(2340.94) / 256 = 9.140625. It reads back as (9.140625 x 7 - 5) / 7 =
// 8.4263, which rounds to 8.43.
constexpr double kCellPadding = 5;
constexpr double kWidthSteps = 256;
constexpr double kDefaultColumnWidth = 8.43;
// ColumnWidth rounds to hundredths so the small loss from truncating to 1/256 does not show, as in
// the 8.43 example.
constexpr double kHundredths = 100;
// Seventeen significant digits let QString::number write any double so that it reads back as the
// same value.
constexpr int kDoublePrecision = 17;
// Whole numbers below this are written digit by digit (15 significant
// digits, what the spreadsheet keeps).
constexpr double kExactWholeNumbers = 1e15;

// ---- values ----
constexpr const char* kDateNumberFormat = "yyyy/mm/dd";
// Value reports a cell as a date or a date-time only when its style's format code is exactly one
// of these two texts. SetValue gives these formats only to cells whose format is General.
constexpr const char* kDateTimeNumberFormat = "yyyy/mm/dd hh:mm:ss";
// Format ids below this are the built-in ones. FormatId numbers a new format one past the largest
// custom id found, and never below this.
constexpr int kFirstCustomFormatId = 164;

// Formats the spreadsheet knows by number without listing them.
struct TBuiltinFormat {
  int Id;
  const char* Code;
};
// FormatCode falls back on this table for an id the styles part does not list. FormatId looks here
// first, so a built-in code never gets a custom entry. An id missing from both, such as 5, reads
// as General. Id 14's code is yyyy/m/d rather than kDateNumberFormat, so Value reads a cell with
// that format as a plain number.
constexpr TBuiltinFormat kBuiltinFormats[] = {
    {0, "General"},        {1, "0"},           {2, "0.00"},       {3, "#,##0"},        {4, "#,##0.00"},
    {9, "0%"},             {10, "0.00%"},      {11, "0.00E+00"},  {12, "# ?/?"},       {13, "# ?\?/??"},
    {14, "yyyy/m/d"},      {15, "d-mmm-yy"},   {16, "d-mmm"},     {17, "mmm-yy"},      {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"}, {20, "h:mm"},       {21, "h:mm:ss"},   {22, "yyyy/m/d h:mm"}, {45, "mm:ss"},
    {46, "[h]:mm:ss"},     {47, "mm:ss.0"},    {48, "##0.0E+0"},  {49, "@"},
};

// ---- the parts of a new sheet ----
constexpr const char* kNewSheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"13.5\"/><sheetData/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "</worksheet>";
// New sheets are named this plus a number. Add gives Sheet1 to SheetN, and AddSheet gives the
// smallest number not already taken.
constexpr const char* kNewSheetName = "Sheet";
// Children of a worksheet that come before its sheet views.
const char* const kBeforeSheetViews[] = {"sheetPr", "dimension"};

// The shortest text that reads back as the same number, but a whole number
// the spreadsheet shows exactly is written with all its digits (100000,
// not 1e+05), as the programs that read the file write it.
std::string NumberText(double value) {
  // A whole number below 1e15 in fixed notation takes at most 15 digits and a sign. If to_chars
  // still runs out of room, the result is 0.
  char buffer[32];
  // For example, 100000.0 is whole and small, so fixed notation gives 100000. 1e15 fails the
  // bound, so the shortest form gives 1e+15. 0.25 is not whole and gives 0.25.
  const bool whole = std::trunc(value) == value && std::fabs(value) < kExactWholeNumbers;
  auto [end, ec] = whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                         : std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

// Bounds are inclusive on all four sides, so A1:B2 and B2:C3 intersect through their shared cell
// B2.
bool Intersects(const TCellRange& a, const TCellRange& b) {
  return a.Top <= b.Bottom && b.Top <= a.Bottom && a.Left <= b.Right && b.Left <= a.Right;
}

// A range equal to `outer` counts as inside it.
bool Inside(const TCellRange& inner, const TCellRange& outer) {
  return inner.Top >= outer.Top && inner.Bottom <= outer.Bottom && inner.Left >= outer.Left &&
         inner.Right <= outer.Right;
}

// Rows and columns count from 1. Zero, negative numbers and anything past the sheet's limits are
// refused, with the position in the message.
void CheckCell(int row, int column) {
  if (row < 1 || row > kMaxSheetRows || column < 1 || column > kMaxSheetColumns) {
    Fail("セル位置がシートの範囲を超えています (" + std::to_string(row) + ", " + std::to_string(column) + ")");
  }
}

// The merged cells a range copy makes: those inside the block, moved with
// it; and, within one sheet, those that run from the block down into or
// up to the copy below it (a note column beside the body rows), kept and
// grown over the copy as a row insert grows them. A merge the copy would
// cut otherwise is refused with its range, as the spreadsheet program
// refuses to change part of a merged cell.
struct TCopiedMerges {
  std::vector<TCellRange> Moved;
  std::vector<std::pair<size_t, TCellRange>> Grown;  // index among the sheet's merges, new range
};
// Worked example: copying source A2:C3 to A4:C5 on the same sheet gives dr 2 and dc 0. Merge A2:B2
// lies inside the source and moves to A4:B4. Merge C1:C3 crosses the source's top, stays within
// its columns, starts above row 4 and ends on row 3, just above the copy, so it grows to C1:C5.
// Merge D2:E3 does not touch the source and is not looked at.
TCopiedMerges CopiedMerges(const std::vector<TCellRange>& merges, const TCellRange& source,
                           const TCellRange& destination, bool sameSheet) {
  TCopiedMerges copied;
  const int dr = destination.Top - source.Top, dc = destination.Left - source.Left;
  for (size_t i = 0; i < merges.size(); ++i) {
    const TCellRange& m = merges[i];
    // An inside merge is moved whether or not the target is the same sheet.
    if (Inside(m, source)) {
      copied.Moved.push_back({m.Top + dr, m.Left + dc, m.Bottom + dr, m.Right + dc});
      continue;
    }
    if (!Intersects(m, source)) continue;
    // A merge is grown only when nothing moves sideways and it stays within the source's columns.
    // It must also start above the destination and end no more than one row short of it, so
    // growing it leaves no gap.
    const bool runsDown = sameSheet && dc == 0 && m.Left >= source.Left && m.Right <= source.Right &&
                          m.Top < destination.Top && m.Bottom + 1 >= destination.Top;
    if (runsDown) {
      // A merge that already reaches below the copy keeps its own bottom.
      copied.Grown.emplace_back(i, TCellRange{m.Top, m.Left, std::max(m.Bottom, destination.Bottom), m.Right});
    } else if (sameSheet && Intersects(m, destination)) {
      Fail("結合セル " + RangeName(m) + " の一部だけを変更することはできません。");
    }
  }
  return copied;
}

// StoredWidth(0) would be trunc(5 / 7 x 256) / 256 = 182 / 256 = 0.7109375. That is why
// SetColumnWidth writes a zero width as 0 without calling this.
double StoredWidth(double characters) {
  return std::trunc((characters * kMaxDigitWidth + kCellPadding) / kMaxDigitWidth * kWidthSteps) / kWidthSteps;
}

}  // namespace

// QFileInfo's suffix is the text after the last dot, and it is compared without case. Book.XLS is
// refused, while book.xlsx and book.xls.xlsx pass.
void CheckWorkbookPath(const std::string& path) {
  if (QFileInfo(Q(path)).suffix().compare("xls", Qt::CaseInsensitive) == 0) XlsRefused(path);
}

// A name is refused in any of these cases: it has characters XML cannot hold, or is empty, or is
// longer than 31 UTF-16 units; it starts or ends with an apostrophe; it matches the reserved name
// under SameName; or it has a character below kFirstPrintable or from the forbidden set.
void CheckSheetName(const std::string& name) {
  const QString q = Q(name);
  const bool forbidden = !AllXmlChars(name) || q.isEmpty() || q.size() > kMaxSheetNameLength || q.startsWith('\'') || q.endsWith('\'') ||
                         SameName(name, kReservedSheetName) || std::any_of(q.begin(), q.end(), [](QChar c) {
                           return c.unicode() < kFirstPrintable || QString(kForbiddenNameChars).contains(c);
                         });
  if (forbidden) Fail("\"" + name + "\" はシート名に使用できません。");
}

// The workbook: its package with the sheets and styles on it.
struct TovWorkbook::TImpl : TWorkbookPackage {
  // Holds StyleWithFormat's answers, so each (style, format id) pair is worked out against cellXfs
  // only once.
  std::map<std::pair<int, int>, int> StyleCache;  // (style, format id) -> style
  // Holds StyleFormatCode's answers. A std::map does not move its entries when others are added,
  // so the references StyleFormatCode hands out stay valid.
  std::map<int, std::string> StyleFormats;        // style -> its format code
  // Maps a format code to its id, so StyleWithFormat calls FormatId, with its scan of numFmts,
  // only once per code.
  std::map<std::string, int> FormatIds;           // format code -> id

  // ---- sheets ----
  pugi::xml_node WorkbookView();
  int ActiveIndex();
  int IndexOf(const TWorksheetData* sheet) const;
  TWorksheetData& SheetAt(int index);
  std::string NewPartName();
  std::string NewSheetId() const;
  void CheckSheetName(const std::string& name, const TWorksheetData* self) const;
  // Sheet-local names follow their sheets' places; a deleted sheet's go.
  void ShiftLocalNames(int from, int by);
  // `before` becomes the sheet's index once it is inserted, and runs from 0 up to the current
  // sheet count.
  void InsertSheet(std::unique_ptr<TWorksheetData> sheet, int before);
  // Makes the part, the relationship, the content-type override and the sheet element for a new
  // sheet, but leaves adding it to Sheets to InsertSheet.
  std::unique_ptr<TWorksheetData> NewSheetData(const std::string& name, const std::string& xml);

  // ---- styles ----
  int FormatIdOf(int style);
  std::string FormatCode(int id);
  int FormatId(const std::string& code);
  // The style like `style` but with the number format `code`.
  int StyleWithFormat(int style, const std::string& code);
  // Styles and formats once defined never change, so what a style shows is
  // kept: a paste asks it once a cell.
  const std::string& StyleFormatCode(int style);
  bool IsTextStyle(int style);
};

// ---- sheets ----

pugi::xml_node TovWorkbook::TImpl::WorkbookView() {
  // Makes bookViews, placed before the sheets element, and workbookView when they are missing, so
  // every caller gets a view to set attributes on. Even ActiveIndex, which only reads, can add
  // them to the workbook XML.
  pugi::xml_node root = Root(Workbook);
  pugi::xml_node views = Child(root, "bookViews");
  if (!views) views = root.insert_child_before(QualifiedName(Workbook, "bookViews").c_str(), SheetsElement());
  pugi::xml_node view = Child(views, "workbookView");
  if (!view) view = views.append_child(QualifiedName(Workbook, "workbookView").c_str());
  return view;
}
int TovWorkbook::TImpl::ActiveIndex() {
  int active = 0;
  // A missing activeTab reads as 0. The clamp keeps the index on an existing sheet: activeTab 7
  // with three sheets gives 2, and with no sheets the range is 0 to 0.
  ParseInt(Attr(WorkbookView(), "activeTab", "0"), active);
  return std::clamp(active, 0, std::max(0, static_cast<int>(Sheets.size()) - 1));
}
// Sheets are matched by pointer, not by name. The result is -1 when the sheet is not in this book.
int TovWorkbook::TImpl::IndexOf(const TWorksheetData* sheet) const {
  for (size_t i = 0; i < Sheets.size(); ++i) {
    if (Sheets[i].get() == sheet) return static_cast<int>(i);
  }
  return -1;
}
TWorksheetData& TovWorkbook::TImpl::SheetAt(int index) {
  if (index < 0 || index >= static_cast<int>(Sheets.size())) {
    Fail("シートのインデックスが範囲を超えています (" + std::to_string(index) + ")");
  }
  return *Sheets[static_cast<size_t>(index)];
}
// The first free number is taken, so with sheet1.xml and sheet3.xml present, a new part is named
// sheet2.xml.
std::string TovWorkbook::TImpl::NewPartName() {
  for (int n = 1;; ++n) {
    const std::string name = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
    if (!FindPart(name)) return name;
  }
}
// Returns one past the largest sheetId that parses, so ids below it are not reused: with ids 1 and
// 4, the next is 5.
std::string TovWorkbook::TImpl::NewSheetId() const {
  int max = 0;
  for (const pugi::xml_node& s : Children(SheetsElement(), "sheet")) {
    int id = 0;
    if (ParseInt(s.attribute("sheetId").value(), id)) max = std::max(max, id);
  }
  return std::to_string(max + 1);
}
// `self` is skipped, so a sheet can be renamed to a name that SameName takes as equal to its
// current one.
void TovWorkbook::TImpl::CheckSheetName(const std::string& name, const TWorksheetData* self) const {
  ::CheckSheetName(name);
  for (const auto& sheet : Sheets) {
    if (sheet.get() != self && SameName(sheet->Name, name)) Fail("シート名 \"" + name + "\" はすでに使われています。");
  }
}
// Worked example: deleting sheet 2 (from 2, by -1) removes the names local to sheet 2 and moves
// those of sheets 3 and 4 to 2 and 3. Inserting at 1 (by 1) moves local 1 to 2 and 2 to 3. Names
// with no localSheetId, or one that does not parse, are left alone.
void TovWorkbook::TImpl::ShiftLocalNames(int from, int by) {
  pugi::xml_node names = Child(Root(Workbook), "definedNames");
  for (pugi::xml_node name : Children(names, "definedName")) {
    int local = 0;
    if (!name.attribute("localSheetId") || !ParseInt(name.attribute("localSheetId").value(), local)) continue;
    if (by < 0 && local == from) {
      names.remove_child(name);
    } else if (local >= from) {
      SetAttr(name, "localSheetId", local + by);
    }
  }
  // A definedNames element left empty by the removals is taken out of the workbook.
  if (names && !HasChildElements(names)) Root(Workbook).remove_child(names);
}
// NewSheetData appended the element last, so it moves only when `before` names an existing
// position that is not already this element.
void TovWorkbook::TImpl::InsertSheet(std::unique_ptr<TWorksheetData> sheet, int before) {
  pugi::xml_node sheets = SheetsElement();
  const std::vector<pugi::xml_node> elements = Children(sheets, "sheet");
  if (before < static_cast<int>(elements.size()) && elements[static_cast<size_t>(before)] != sheet->SheetElement) {
    sheets.insert_move_before(sheet->SheetElement, elements[static_cast<size_t>(before)]);
  }
  // This is read before the insert because ActiveIndex clamps to the current count. With active
  // tab 2 and an insert before 1, activeTab becomes 3, so the same sheet stays active. When
  // inserting into an empty book, nothing shifts.
  const int active = ActiveIndex();
  const bool wasEmpty = Sheets.empty();
  Sheets.insert(Sheets.begin() + before, std::move(sheet));
  ShiftLocalNames(before, 1);
  if (!wasEmpty && active >= before) SetAttr(WorkbookView(), "activeTab", active + 1);
  StructureChanged = true;
}
std::unique_ptr<TWorksheetData> TovWorkbook::TImpl::NewSheetData(const std::string& name, const std::string& xml) {
  auto sheet = std::make_unique<TWorksheetData>();
  sheet->Name = name;
  sheet->PartName = NewPartName();
  const std::string id = NewRelId();
  AddRel(id, kWorksheetRel, sheet->PartName);
  AddOverride(sheet->PartName, kWorksheetType);
  // Placed last; InsertSheet moves it where the sheet goes.
  sheet->SheetElement = SheetsElement().append_child(QualifiedName(Workbook, "sheet").c_str());
  SetAttr(sheet->SheetElement, "name", name);
  // NewSheetId runs while the new element still has no sheetId, so only the other sheets' ids
  // count.
  SetAttr(sheet->SheetElement, "sheetId", NewSheetId());
  SetAttr(sheet->SheetElement, (RelPrefix(Workbook) + ":id").c_str(), id);
  SetPart(sheet->PartName, xml);
  return sheet;
}

// ---- styles ----

int TovWorkbook::TImpl::FormatIdOf(int style) {
  // A style outside cellXfs, including a negative one, reads as format 0.
  const std::vector<pugi::xml_node> xfs = CellXfs();
  if (style < 0 || style >= static_cast<int>(xfs.size())) return 0;
  int id = 0;
  ParseInt(Attr(xfs[static_cast<size_t>(style)], "numFmtId", "0"), id);
  return id;
}
// The styles part's own numFmts are searched before the built-in table, so an id the file defines
// keeps the file's code. An id known to neither reads as General.
std::string TovWorkbook::TImpl::FormatCode(int id) {
  for (const pugi::xml_node& f : Children(Child(StyleSheet(), "numFmts"), "numFmt")) {
    int fid = -1;
    if (ParseInt(f.attribute("numFmtId").value(), fid) && fid == id) return Attr(f, "formatCode");
  }
  for (const TBuiltinFormat& b : kBuiltinFormats)
    if (b.Id == id) return b.Code;
  return kGeneralNumberFormat;
}
// Worked example: with custom ids 164 and 170 present and the code not found, the new id is 171.
// With no numFmts element at all, the new id is 164 and the element is made as the first child of
// styleSheet. An id that does not parse counts as 0, so it does not raise the maximum.
int TovWorkbook::TImpl::FormatId(const std::string& code) {
  for (const TBuiltinFormat& b : kBuiltinFormats)
    if (code == b.Code) return b.Id;
  pugi::xml_node root = StyleSheet();
  pugi::xml_node formats = Child(root, "numFmts");
  int max = kFirstCustomFormatId - 1;
  for (const pugi::xml_node& f : Children(formats, "numFmt")) {
    int fid = 0;
    ParseInt(f.attribute("numFmtId").value(), fid);
    if (Attr(f, "formatCode") == code) return fid;
    max = std::max(max, fid);
  }
  if (!formats) formats = root.prepend_child(QualifiedName(Styles, "numFmts").c_str());
  pugi::xml_node format = formats.append_child(QualifiedName(Styles, "numFmt").c_str());
  SetAttr(format, "numFmtId", max + 1);
  SetAttr(format, "formatCode", code);
  // Keeps count equal to the number of numFmt children.
  SetAttr(formats, "count", static_cast<int>(Children(formats, "numFmt").size()));
  StylesDirty = true;
  return max + 1;
}
// Worked example: asking for style 3, which has format id 0, with yyyy/mm/dd, which FormatId gives
// id 164. Style 3's xf is copied with numFmtId 164 and applyNumberFormat 1. If xf 7 serializes to
// exactly that XML, 7 is returned; otherwise the copy is appended as the last xf. Either way, (3,
// 164) is cached.
int TovWorkbook::TImpl::StyleWithFormat(int style, const std::string& code) {
  auto known = FormatIds.find(code);
  if (known == FormatIds.end()) known = FormatIds.emplace(code, FormatId(code)).first;
  const int id = known->second;
  const auto key = std::make_pair(style, id);
  if (auto found = StyleCache.find(key); found != StyleCache.end()) return found->second;
  // A style that already has the id is its own answer, whether or not it carries
  // applyNumberFormat.
  if (FormatIdOf(style) == id) return StyleCache[key] = style;
  const std::vector<pugi::xml_node> xfs = CellXfs();
  // Checked before the clamp below, which needs at least one xf.
  if (xfs.empty()) NotAWorkbook(Path);
  pugi::xml_document scratch;
  pugi::xml_node wanted =
      scratch.append_copy(xfs[static_cast<size_t>(std::clamp(style, 0, static_cast<int>(xfs.size()) - 1))]);
  SetAttr(wanted, "numFmtId", id);
  SetAttr(wanted, "applyNumberFormat", "1");
  const std::string wantedXml = NodeXml(wanted);
  int result = -1;
  // The match is on serialized text, so attribute order counts as well as attribute values.
  for (size_t i = 0; i < xfs.size() && result < 0; ++i) {
    if (NodeXml(xfs[i]) == wantedXml) result = static_cast<int>(i);
  }
  if (result < 0) {
    pugi::xml_node list = Child(StyleSheet(), "cellXfs");
    list.append_copy(wanted);
    // The new xf's index is the count read before it was appended.
    result = static_cast<int>(xfs.size());
    SetAttr(list, "count", result + 1);
    StylesDirty = true;
  }
  StyleCache[key] = result;
  return result;
}
// Looks up by style index. The first call for a style reads cellXfs and numFmts, and later calls
// read only the map.
const std::string& TovWorkbook::TImpl::StyleFormatCode(int style) {
  auto found = StyleFormats.find(style);
  if (found == StyleFormats.end()) found = StyleFormats.emplace(style, FormatCode(FormatIdOf(style))).first;
  return found->second;
}
bool TovWorkbook::TImpl::IsTextStyle(int style) { return StyleFormatCode(style) == kTextNumberFormat; }

// ---- the sheet ----

const std::string& TovWorksheet::Name() const { return data_->Name; }

// The name is checked before anything changes, so a refused name leaves the book as it was.
// Formulas are remapped while data_->Name still holds the old name, and only when the text
// differs. The attribute and StructureChanged are set either way.
void TovWorksheet::SetName(const std::string& name) {
  TovWorkbook::TImpl& book = *book_->impl_;
  book.CheckSheetName(name, data_);
  // Whatever refers to the sheet follows it.
  if (name != data_->Name) {
    MapBookFormulaSheets(book, data_->Name, SheetRenamed(data_->Name, name));
  }
  data_->Name = name;
  SetAttr(data_->SheetElement, "name", name);
  book.StructureChanged = true;
}

namespace {
// Whether a sheet part not yet read shows its tab selected: its views are
// read up to the cells, where the part's views end.
bool TabSelectedInPart(const std::string& bytes) {
  // Reads the raw bytes in place without building the sheet's model, so an unloaded sheet is not
  // loaded just to learn its tab state. Reading stops at sheetData or at the first XML error, and
  // returns what was seen up to that point.
  QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
  bool selected = false;
  while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"sheetData") break;
    if (xml.name() == u"sheetView") {
      const QStringView value = xml.attributes().value("tabSelected");
      // Any one sheetView marked 1 or true counts as selected.
      selected = selected || value == u"1" || value == u"true";
    }
  }
  return selected;
}
}  // namespace

void TovWorksheet::Activate() {
  TovWorkbook::TImpl& book = *book_->impl_;
  const int index = book.IndexOf(data_);
  pugi::xml_node view = book.WorkbookView();
  int first = 0;
  // The first tab shown in the tab strip moves back to the active one when it lies past it:
  // firstSheet 3 with index 1 gives activeTab 1 and firstSheet 1. A firstSheet that is missing or
  // does not parse moves nothing.
  const bool firstMoves = ParseInt(view.attribute("firstSheet").value(), first) && first > index;
  // Written only on change, so activating the active sheet does not mark the book as changed.
  if (Attr(view, "activeTab", "0") != std::to_string(index) || firstMoves) {
    SetAttr(view, "activeTab", index);
    if (firstMoves) SetAttr(view, "firstSheet", index);
    book.StructureChanged = true;
  }
  // One selected tab: several would group the sheets. A sheet whose tab is
  // as it should be is left as it was read.
  for (const auto& sheet : book.Sheets) {
    // An unloaded sheet whose part already has the wanted tab state is skipped without loading.
    // Any other sheet is loaded and each of its views is set, and it is marked Dirty only when a
    // view changes.
    const bool wanted = sheet.get() == data_;
    if (!sheet->Loaded && TabSelectedInPart(book.PartBytes(sheet->PartName)) == wanted) continue;
    book.Load(*sheet);
    for (pugi::xml_node sheetView : Children(Child(Root(sheet->Dom), "sheetViews"), "sheetView")) {
      const pugi::xml_attribute tab = sheetView.attribute("tabSelected");
      const std::string_view value = tab.value();
      if (wanted && value != "1" && value != "true") {
        SetAttr(sheetView, "tabSelected", "1");
        sheet->Dirty = true;
      } else if (!wanted && tab) {
        sheetView.remove_attribute(tab);
        sheet->Dirty = true;
      }
    }
  }
}

// The sheet's view and its selections are made when missing. Every selection, one per pane, is set
// to the single cell, so that cell is both the active cell and the whole selection.
void TovWorksheet::Select(int row, int column) {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  pugi::xml_node root = Root(data_->Dom);
  pugi::xml_node views = Child(root, "sheetViews");
  if (!views) {
    pugi::xml_node after;
    // When both are present, the later-listed one wins, so sheetViews goes after dimension. When
    // neither is present, sheetViews becomes the first child.
    for (const char* name : kBeforeSheetViews)
      if (Child(root, name)) after = Child(root, name);
    const std::string viewsName = QualifiedName(data_->Dom, "sheetViews");
    views = after ? root.insert_child_after(viewsName.c_str(), after) : root.prepend_child(viewsName.c_str());
  }
  pugi::xml_node view = Child(views, "sheetView");
  if (!view) {
    view = views.append_child(QualifiedName(data_->Dom, "sheetView").c_str());
    SetAttr(view, "workbookViewId", "0");
  }
  std::vector<pugi::xml_node> selections = Children(view, "selection");
  if (selections.empty()) selections.push_back(view.append_child(QualifiedName(data_->Dom, "selection").c_str()));
  const std::string cell = CellName(row, column);
  for (pugi::xml_node selection : selections) {
    SetAttr(selection, "activeCell", cell);
    SetAttr(selection, "sqref", cell);
  }
  data_->Dirty = true;
}

// Shared strings are looked up by index, and an index that does not parse or is out of range reads
// as empty. Inline, formula-string and error cells read as text. A value that does not parse as a
// number reads back as its stored text. A b cell is Boolean with its number. Otherwise an exact
// match on the style's format code decides between Date, DateTime and Number.
TCellValue TovWorksheet::Value(int row, int column) const {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  const auto r = data_->Rows.find(row);
  if (r == data_->Rows.end()) return {};
  const auto c = r->second.Cells.find(column);
  if (c == r->second.Cells.end()) return {};
  const TCell& cell = c->second;
  if (cell.Type == "s") {
    int index = -1;
    const std::vector<std::string>& strings = book.Strings();
    if (!ParseInt(cell.Value, index) || index < 0 || index >= static_cast<int>(strings.size())) return {};
    return TCellValue::OfText(CellTextUnescaped(strings[static_cast<size_t>(index)]));
  }
  if (cell.Type == "inlineStr" || cell.Type == "str" || cell.Type == "e") {
    return TCellValue::OfText(CellTextUnescaped(cell.Value));
  }
  if (cell.Value.empty()) return {};
  double number = 0;
  if (std::from_chars(cell.Value.data(), cell.Value.data() + cell.Value.size(), number).ec != std::errc()) {
    return TCellValue::OfText(cell.Value);
  }
  if (cell.Type == "b") return {TCellValue::TKind::Boolean, number, {}};
  const std::string& format = book.StyleFormatCode(cell.Style);
  if (format == kDateNumberFormat) return {TCellValue::TKind::Date, number, {}};
  if (format == kDateTimeNumberFormat) return {TCellValue::TKind::DateTime, number, {}};
  return TCellValue::OfNumber(number);
}

bool TovWorksheet::HasFormula(int row, int column) const {
  CheckCell(row, column);
  book_->impl_->Load(*data_);
  return HoldsFormula(*data_, row, column);
}

namespace {
// The style a new cell takes: its row's when the row has one, else its
// column's.
int EffectiveStyle(const TWorksheetData& sheet, int row, int column) {
  // A cell that already exists keeps its own style. Otherwise a row's s counts only when
  // customFormat is 1 or true. A row with s=5 but no customFormat falls through to the column's
  // style attribute, and with no column entry the style is 0.
  if (auto r = sheet.Rows.find(row); r != sheet.Rows.end()) {
    if (auto c = r->second.Cells.find(column); c != r->second.Cells.end()) return c->second.Style;
    bool custom = false;
    int style = 0;
    for (const auto& [name, value] : r->second.Attributes) {
      if (name == "customFormat") custom = value == "1" || value == "true";
      if (name == "s") ParseInt(value, style);
    }
    if (custom) return style;
  }
  if (auto c = sheet.Columns.find(column); c != sheet.Columns.end()) {
    int style = 0;
    if (auto s = c->second.find("style"); s != c->second.end()) ParseInt(s->second, style);
    return style;
  }
  return 0;
}

// What a cell written over keeps of its attributes: all but its value's.
std::vector<std::pair<std::string, std::string>> KeptAttributes(const TWorksheetData& sheet, int row, int column) {
  // A new cell keeps no attributes.
  if (auto r = sheet.Rows.find(row); r != sheet.Rows.end()) {
    if (auto c = r->second.Cells.find(column); c != r->second.Cells.end()) return c->second.Attributes;
  }
  return {};
}

// The spreadsheet keeps no more of a text in one cell.
std::string CutToCellLimit(const std::string& text) {
  // The limit counts QString units, so it measures in UTF-16 units.
  const QString q = Q(text);
  return q.size() > kMaxCellTextLength ? S(q.left(kMaxCellTextLength)) : text;
}
}  // namespace

// Array formulas and shared formulas touching the cell are dealt with before the cell changes.
// Setting Empty keeps only an existing cell's style and attributes, and creates no row or cell.
// Dirty is set even when nothing was there.
void TovWorksheet::SetValue(int row, int column, const TCellValue& value) {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  ClearArraysFor(*data_, {row, column, row, column});
  data_->Dirty = true;
  UnshareFormulasIn(*data_, {row, column, row, column});
  if (value.Kind == TCellValue::TKind::Empty) {
    auto r = data_->Rows.find(row);
    if (r == data_->Rows.end()) return;
    auto c = r->second.Cells.find(column);
    if (c != r->second.Cells.end()) c->second = TCell{{}, {}, c->second.Style, {}, {}, c->second.Attributes};
    return;
  }
  const int style = EffectiveStyle(*data_, row, column);
  // Built from the effective style, so a new cell takes its row's or its column's style.
  TCell cell{{}, {}, style, {}, {}, KeptAttributes(*data_, row, column)};
  switch (value.Kind) {
    case TCellValue::TKind::Number:
      cell.Value = NumberText(value.Number);
      break;
    case TCellValue::TKind::Text:
      cell.Type = "inlineStr";
      // The text is cut before it is escaped, so the limit applies to the text itself and not to
      // its escaped form.
      cell.Value = CellTextEscaped(CutToCellLimit(value.Text));
      break;
    case TCellValue::TKind::Boolean:
      cell.Type = "b";
      // Any nonzero number is true.
      cell.Value = value.Number != 0 ? "1" : "0";
      break;
    case TCellValue::TKind::Date:
    case TCellValue::TKind::DateTime:
      cell.Value = NumberText(value.Number);
      // A form's own date or time format stays; the program's goes only
      // where the cell has none.
      if (book.StyleFormatCode(style) == kGeneralNumberFormat) {
        // Only a General cell gets the date or date-time format. A cell with any other format
        // keeps it, and Value then reads its serial back as a number.
        cell.Style = book.StyleWithFormat(
            style, value.Kind == TCellValue::TKind::Date ? kDateNumberFormat : kDateTimeNumberFormat);
      }
      break;
    case TCellValue::TKind::Empty:
      break;
  }
  // operator[] creates the row when it is missing.
  data_->Rows[row].Cells[column] = std::move(cell);
}

void TovWorksheet::SetText(int row, int column, const std::string& text) {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  // Whether the effective style has the text format is passed to TypedValue along with the text.
  SetValue(row, column, TypedValue(text, book.IsTextStyle(EffectiveStyle(*data_, row, column))));
}

// The area spans all the rows and the widest row: two rows of 3 and 1 values placed at row 5,
// column 2 give rows 5 to 6, columns 2 to 4. Checking the two corners checks the whole rectangle.
// Nothing happens when there are no rows or only empty rows.
template <typename Rows>
void TovWorksheet::ClearArraysForGrid(int row, int column, const Rows& rows) {
  size_t width = 0;
  for (const auto& cells : rows) width = std::max(width, cells.size());
  if (rows.empty() || width == 0) return;
  const TCellRange area{row, column, row + static_cast<int>(rows.size()) - 1, column + static_cast<int>(width) - 1};
  CheckCell(area.Top, area.Left);
  CheckCell(area.Bottom, area.Right);
  book_->impl_->Load(*data_);
  ClearArraysFor(*data_, area);
}

// Arrays across the whole grid are cleared once before any cell is written, and each SetValue
// still handles its own cell.
void TovWorksheet::SetValues(int row, int column, const TCellValues& values) {
  ClearArraysForGrid(row, column, values);
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t j = 0; j < values[i].size(); ++j) {
      SetValue(row + static_cast<int>(i), column + static_cast<int>(j), values[i][j]);
    }
  }
}

// A null entry empties its cell, and a present one goes through SetText and its typing.
void TovWorksheet::SetTexts(int row, int column, const TTextGrid& texts) {
  ClearArraysForGrid(row, column, texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = 0; j < texts[i].size(); ++j) {
      const int r = row + static_cast<int>(i);
      const int c = column + static_cast<int>(j);
      if (texts[i][j])
        SetText(r, c, *texts[i][j]);
      else
        SetValue(r, c, {});
    }
  }
}

// The lines from ParsePasteText may differ in length. Each value goes through SetText, so it is
// typed by the cell's effective style.
void TovWorksheet::PasteText(int row, int column, const std::string& text) {
  const TPasteLines lines = ParsePasteText(text);
  ClearArraysForGrid(row, column, lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t j = 0; j < lines[i].size(); ++j) {
      SetText(row + static_cast<int>(i), column + static_cast<int>(j), lines[i][j]);
    }
  }
}

// The destination has the source's size and starts at (row, column). Both ranges are checked at
// their corners before anything is loaded or changed, and a target in another book is refused.
void TovWorksheet::CopyRange(const TCellRange& source, int row, int column, TovWorksheet* target) {
  TovWorksheet& to = target ? *target : *this;
  if (to.book_ != book_) Fail("別のブックへはセルをコピーできません。");
  CheckCell(source.Top, source.Left);
  CheckCell(source.Bottom, source.Right);
  const int dr = row - source.Top;
  const int dc = column - source.Left;
  CheckCell(row, column);
  CheckCell(source.Bottom + dr, source.Right + dc);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  book.Load(*to.data_);
  // Taken first: the target may overlap the source.
  const TFormulaCopier formulas(*data_, source);
  // Each copied cell is keyed by its destination position. The array formulas the copier reports
  // are added only after the destination has been cleared.
  std::vector<std::tuple<int, int, TCell>> cells;
  std::vector<TCellRange> arrays;
  for (auto r = data_->Rows.lower_bound(source.Top); r != data_->Rows.end() && r->first <= source.Bottom; ++r) {
    for (auto c = r->second.Cells.lower_bound(source.Left); c != r->second.Cells.end() && c->first <= source.Right;
         ++c) {
      TCell cell = c->second;
      if (const auto array = formulas.Copy(r->first, c->first, cell, dr, dc)) arrays.push_back(*array);
      cells.emplace_back(r->first + dr, c->first + dc, std::move(cell));
    }
  }
  const TCellRange destination{row, column, source.Bottom + dr, source.Right + dc};
  // Merges are worked out from the source sheet's list as it was before any of the changes below.
  const TCopiedMerges merges = CopiedMerges(data_->Merges, source, destination, to.data_ == data_);
  // A cell a kept merge covers shows nothing: the merge's first cell,
  // above the copy, shows it once.
  std::erase_if(cells, [&](const auto& c) {
    // For example, with C1:C3 grown to C1:C5 over a copy to A4:C5, the copied C4 and C5 are
    // dropped, and those cells stay empty under the merge.
    return std::any_of(merges.Grown.begin(), merges.Grown.end(), [&](const std::pair<size_t, TCellRange>& m) {
      return Intersects(m.second, {std::get<0>(c), std::get<1>(c), std::get<0>(c), std::get<1>(c)});
    });
  });
  // The destination is cleared of arrays, shared formulas and its present cells, so source cells
  // that were empty leave empty cells.
  ClearArraysFor(*to.data_, destination);
  UnshareFormulasIn(*to.data_, destination);
  for (auto r = to.data_->Rows.lower_bound(destination.Top);
       r != to.data_->Rows.end() && r->first <= destination.Bottom; ++r) {
    auto& rowCells = r->second.Cells;
    rowCells.erase(rowCells.lower_bound(destination.Left), rowCells.upper_bound(destination.Right));
  }
  // Grown has entries only when copying within one sheet, so these indexes point into this one
  // list, unchanged since CopiedMerges read it.
  for (const auto& [index, grown] : merges.Grown) data_->Merges[index] = grown;
  std::vector<TCellRange>& kept = to.data_->Merges;
  // Runs after the grown ranges are written back, so those match g.second and stay, while every
  // other merge overlapping the destination is removed.
  std::erase_if(kept, [&](const TCellRange& m) {
    return Intersects(m, destination) && std::none_of(merges.Grown.begin(), merges.Grown.end(), [&](const auto& g) {
             return g.second == m;
           });
  });
  for (auto& [r, c, cell] : cells) to.data_->Rows[r].Cells[c] = std::move(cell);
  for (const TCellRange& array : arrays) ArraysOf(*to.data_).Add(array);
  // Moved merges are added after the removal above, which would otherwise take them out.
  kept.insert(kept.end(), merges.Moved.begin(), merges.Moved.end());
  // Notes and rules are copied only within one sheet.
  if (to.data_ == data_) {
    CopyCellNotes(book, *data_, source, dr, dc);
    CopyCellRules(*data_, source, dr, dc);
  }
  to.data_->Dirty = true;
}

double TovWorksheet::ColumnWidth(int column) const {
  CheckCell(1, column);
  book_->impl_->Load(*data_);
  const auto c = data_->Columns.find(column);
  double stored = 0;
  if (c != data_->Columns.end()) {
    if (auto w = c->second.find("width"); w != c->second.end()) stored = Q(w->second).toDouble();
  }
  if (stored <= 0) return kDefaultColumnWidth;
  const double characters = (stored * kMaxDigitWidth - kCellPadding) / kMaxDigitWidth;
  return std::round(characters * kHundredths) / kHundredths;
}

void TovWorksheet::SetColumnWidth(int column, double width) {
  CheckCell(1, column);
  // Negatives fail this test, and so does NaN, since any comparison with NaN is false.
  if (!(width >= 0)) Fail("列幅が正しくありません。");
  book_->impl_->Load(*data_);
  TAttributes& attributes = data_->Columns[column];
  // Zero is written as 0, and any other width goes through StoredWidth.
  attributes["width"] = S(QString::number(width == 0 ? 0 : StoredWidth(width), 'g', kDoublePrecision));
  attributes["customWidth"] = "1";
  data_->Dirty = true;
}

// The column's style and every present cell in the column get the format. Absent cells later take
// the column's style through EffectiveStyle, unless their row has a custom style of its own.
void TovWorksheet::SetColumnNumberFormat(int column, const std::string& format) {
  CheckCell(1, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  TAttributes& attributes = data_->Columns[column];
  int style = 0;
  if (auto s = attributes.find("style"); s != attributes.end()) ParseInt(s->second, style);
  attributes["style"] = std::to_string(book.StyleWithFormat(style, format));
  // A column entry without a width would show the column at none.
  if (attributes.find("width") == attributes.end()) {
    attributes["width"] = S(QString::number(StoredWidth(kDefaultColumnWidth), 'g', kDoublePrecision));
  }
  for (auto& [r, row] : data_->Rows) {
    if (auto c = row.Cells.find(column); c != row.Cells.end()) {
      c->second.Style = book.StyleWithFormat(c->second.Style, format);
    }
  }
  data_->Dirty = true;
}

// Rows[row] creates the row when it is missing. The old s and customFormat pairs are removed
// before the new ones are added, so each appears once. customFormat 1 is what makes EffectiveStyle
// use the row's s.
void TovWorksheet::SetRowNumberFormat(int row, const std::string& format) {
  CheckCell(row, 1);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  TRowData& data = data_->Rows[row];
  int style = 0;
  for (const auto& [name, value] : data.Attributes)
    if (name == "s") ParseInt(value, style);
  std::erase_if(data.Attributes, [](const auto& a) { return a.first == "s" || a.first == "customFormat"; });
  data.Attributes.emplace_back("s", std::to_string(book.StyleWithFormat(style, format)));
  data.Attributes.emplace_back("customFormat", "1");
  for (auto& [column, cell] : data.Cells) cell.Style = book.StyleWithFormat(cell.Style, format);
  data_->Dirty = true;
}

// Uses the same choice of cell, row and column style that a new cell would get.
std::string TovWorksheet::NumberFormat(int row, int column) const {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  return book.StyleFormatCode(EffectiveStyle(*data_, row, column));
}

// ---- the workbook ----

TovWorkbook::TovWorkbook(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where TImpl is a complete type, because std::unique_ptr's deleter needs it.
TovWorkbook::~TovWorkbook() = default;

// The path is checked before anything is read.
std::unique_ptr<TovWorkbook> TovWorkbook::Open(const std::string& path) {
  CheckWorkbookPath(path);
  auto impl = std::make_unique<TImpl>();
  impl->Read(path);
  return std::unique_ptr<TovWorkbook>(new TovWorkbook(std::move(impl)));
}

// Makes at least one sheet. Each is inserted at its own index i, so the sheets come in order as
// Sheet1, Sheet2 and so on. The book object is made before the first sheet is activated, because
// Sheet needs it.
std::unique_ptr<TovWorkbook> TovWorkbook::Add(int sheets) {
  auto impl = std::make_unique<TImpl>();
  impl->New();
  for (int i = 0; i < std::max(1, sheets); ++i) {
    impl->InsertSheet(impl->NewSheetData(kNewSheetName + std::to_string(i + 1), std::string(kXmlDeclaration) + kNewSheet),
                      i);
  }
  std::unique_ptr<TovWorkbook> book(new TovWorkbook(std::move(impl)));
  book->Sheet(0).Activate();
  return book;
}

int TovWorkbook::SheetCount() const { return static_cast<int>(impl_->Sheets.size()); }

// Returns a handle by value that refers to the sheet data held by the book.
TovWorksheet TovWorkbook::Sheet(int index) { return TovWorksheet(*this, impl_->SheetAt(index)); }

// Returns the first sheet that SameName matches, or null.
std::unique_ptr<TovWorksheet> TovWorkbook::FindSheet(const std::string& name) {
  for (const auto& sheet : impl_->Sheets) {
    if (SameName(sheet->Name, name)) return std::make_unique<TovWorksheet>(*this, *sheet);
  }
  return nullptr;
}

TovWorksheet TovWorkbook::ActiveSheet() { return Sheet(impl_->ActiveIndex()); }
int TovWorkbook::ActiveSheetIndex() const { return impl_->ActiveIndex(); }

// The new sheet goes before the active one. With active sheet 1, the new sheet gets index 1 and
// the old active sheet moves to 2, with InsertSheet moving activeTab along. Activate then makes
// the new sheet active.
TovWorksheet TovWorkbook::AddSheet() {
  std::string name;
  for (int n = 1; name.empty(); ++n) {
    const std::string candidate = kNewSheetName + std::to_string(n);
    if (!FindSheet(candidate)) name = candidate;
  }
  const int before = impl_->ActiveIndex();
  impl_->InsertSheet(impl_->NewSheetData(name, std::string(kXmlDeclaration) + kNewSheet), before);
  TovWorksheet sheet = Sheet(before);
  sheet.Activate();
  return sheet;
}

namespace {
// Elements of a sheet copy whose relationships the copy did not keep
// (tables, pivot tables) are left out.
void DropLostRelationships(pugi::xml_node root, const std::set<std::string>& kept) {
  // Walks the tree depth-first. An element with a relationship attribute whose value is not in
  // `kept` is collected and not descended into. Removal waits until the walk ends, so the walk
  // never sees a changed tree. A parent other than the root that is left with no child elements is
  // removed too, but only one level up.
  std::vector<pugi::xml_node> lost;
  std::vector<pugi::xml_node> stack{root};
  while (!stack.empty()) {
    pugi::xml_node e = stack.back();
    stack.pop_back();
    const std::string id = RelIdOf(e);
    if (!id.empty() && !kept.count(Attr(e, id.c_str()))) {
      lost.push_back(e);
      continue;
    }
    for (const pugi::xml_node& child : e.children()) {
      if (child.type() == pugi::node_element) stack.push_back(child);
    }
  }
  for (const pugi::xml_node& e : lost) {
    pugi::xml_node parent = e.parent();
    parent.remove_child(e);
    if (parent != root && !HasChildElements(parent)) parent.parent().remove_child(parent);
  }
}
}  // namespace

// The copy is named and made, its model is copied from the loaded source, related parts are copied
// and references renamed, and only then is it inserted and activated.
TovWorksheet TovWorkbook::CopySheet(int index, int before) {
  TImpl& book = *impl_;
  TWorksheetData& source = book.SheetAt(index);
  if (before < 0 || before > SheetCount()) {
    Fail("シートのインデックスが範囲を超えています (" + std::to_string(before) + ")");
  }
  book.Load(source);
  // "<name> (2)", or the next number free, kept within a name's length.
  std::string name;
  // For example, Data gives Data (2), or Data (3) if that is taken. A 31-unit name keeps its first
  // 27 units before " (2)", so the result stays within 31.
  for (int n = 2; name.empty(); ++n) {
    const QString suffix = QString(" (%1)").arg(n);
    const std::string candidate = S(Q(source.Name).left(kMaxSheetNameLength - suffix.size()) + suffix);
    if (!FindSheet(candidate)) name = candidate;
  }
  // Uses empty XML because the copy's content is its copied DOM and model, marked Loaded and Dirty
  // below.
  auto copy = book.NewSheetData(name, "");
  copy->Dom.reset(source.Dom);
  copy->Rows = source.Rows;
  copy->Columns = source.Columns;
  copy->Merges = source.Merges;
  copy->Loaded = true;
  copy->Dirty = true;
  pugi::xml_node root = Root(copy->Dom);
  std::vector<std::string> copies;
  DropLostRelationships(root, book.CopyRelatedParts(source.PartName, copy->PartName, copies));
  // The copy's formulas, validations, conditional formats and charts that
  // name the source name the copy, as the spreadsheet program's sheet copy
  // makes them: the copy reads its own figures.
  MapSheetFormulaSheets(book, *copy, copies, SheetCopied(source.Name, name));
  RenameCopiedTables(book, *copy, copies);
  // The copy's views are unselected here, and Activate at the end selects it.
  for (pugi::xml_node view : Children(Child(root, "sheetViews"), "sheetView")) view.remove_attribute("tabSelected");
  // This is the source's index after the copy goes in. Copying sheet 2 to before 1 moves the
  // source to 3, and so does copying it to before 2, since index >= before.
  const int sourceIndex = index >= before ? index + 1 : index;
  book.InsertSheet(std::move(copy), before);
  // The source's own names (print area, print titles) are the copy's too.
  // So is each name of the book that refers to the source, as a name of
  // the copy's own that refers to the copy, as the spreadsheet program's
  // sheet copy gives it: the copy's formulas read the copy's figures.
  const TSheetMapper toCopy = SheetRenamed(source.Name, name);
  pugi::xml_node names = Child(Root(book.Workbook), "definedNames");
  // The snapshot is taken first, so names copied in the loop are not visited again.
  const std::vector<pugi::xml_node> defined = Children(names, "definedName");
  std::vector<std::string> own;
  for (const pugi::xml_node& n : defined) {
    if (Attr(n, "localSheetId") == std::to_string(sourceIndex)) own.push_back(Attr(n, "name"));
  }
  const auto ownName = [&](const std::string& wanted) {
    return std::any_of(own.begin(), own.end(), [&](const std::string& n) { return SameName(n, wanted); });
  };
  for (const pugi::xml_node& n : defined) {
    const bool local = n.attribute("localSheetId");
    if (local && Attr(n, "localSheetId") != std::to_string(sourceIndex)) continue;
    const std::string text = n.text().get();
    const std::string mapped = MapFormulaSheets(text, toCopy);
    // A book-wide name is copied only when mapping changes its text, meaning it refers to the
    // source, and the source has no local name by that name. Names local to the source are always
    // copied.
    if (!local && (mapped == text || ownName(Attr(n, "name")))) continue;
    pugi::xml_node copied = names.insert_copy_after(n, n);
    // `before` is the copy's index, since InsertSheet placed it there.
    SetAttr(copied, "localSheetId", before);
    SetElementText(copied, mapped);
  }
  TovWorksheet sheet = Sheet(before);
  sheet.Activate();
  return sheet;
}

void TovWorkbook::DeleteSheet(int index) { RemoveSheet(index, std::nullopt); }

void TovWorkbook::DeleteSheetInto(int index, int first, int last) {
  TImpl& book = *impl_;
  book.SheetAt(index);
  if (first > last || first == index || last == index || (first < index && last > index)) {
    Fail("シートのインデックスが範囲を超えています (" + std::to_string(first) + ", " + std::to_string(last) + ")");
  }
  TSheetSpan into{book.SheetAt(first).Name, {}, {}};
  if (first != last) {
    into.Last = book.SheetAt(last).Name;
    for (int i = first; i <= last; ++i) into.Sheets.push_back(book.SheetAt(i).Name);
  }
  RemoveSheet(index, into);
}

// The name order and the sheet's table names are taken while the sheet is still in the book,
// before its relationship, element and parts are removed.
void TovWorkbook::RemoveSheet(int index, const std::optional<TSheetSpan>& into) {
  TImpl& book = *impl_;
  TWorksheetData& sheet = book.SheetAt(index);
  // A book keeps at least one sheet.
  if (SheetCount() == 1) Fail("ブックには少なくとも1枚のシートが必要です。");
  const int active = book.ActiveIndex();
  std::vector<std::string> order;
  for (const auto& s : book.Sheets) order.push_back(s->Name);
  const std::string name = sheet.Name;
  const TSheetMapper deleted = into ? SheetReplaced(std::move(order), name, *into) : SheetDeleted(std::move(order), name);
  std::vector<TTableRefChange> tablesGone;
  for (const std::string& table : SheetTableNames(book, sheet.PartName)) tablesGone.push_back({table, {}, {}});
  book.RemoveRel(Attr(sheet.SheetElement, RelIdOf(sheet.SheetElement).c_str()));
  book.SheetsElement().remove_child(sheet.SheetElement);
  book.RemovePartTree(sheet.PartName);
  book.Sheets.erase(book.Sheets.begin() + index);
  book.ShiftLocalNames(index, -1);
  // What referred to the sheet or its tables is left #REF!, as the
  // spreadsheet program leaves it.
  MapBookFormulaSheets(book, name, deleted);
  MapBookTables(book, tablesGone);
  book.StructureChanged = true;
  // An active sheet after the deleted one keeps its place by moving back one. Otherwise the active
  // index is kept within the new count: with three sheets, active sheet 2 and sheet 2 deleted,
  // sheet 1 becomes active.
  Sheet(active > index ? active - 1 : std::min(active, SheetCount() - 1)).Activate();
}

// An unchanged book is saved without renaming table columns or asking for recalculation.
void TovWorkbook::SaveAs(const std::string& path) {
  CheckWorkbookPath(path);
  TImpl& book = *impl_;
  // A changed book's formulas are worked out anew when it is opened.
  if (book.StructureChanged || book.StylesDirty ||
      std::any_of(book.Sheets.begin(), book.Sheets.end(), [](const auto& sheet) { return sheet->Dirty; })) {
    NameTableColumnsByHeaders(book);
    AskRecalculation(book);
  }
  book.Save(path);
}
