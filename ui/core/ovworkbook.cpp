#include "ui/core/ovworkbook.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include "ui/core/ovdbgridcore.h"
#include "ui/core/ovxlsxpackage.h"

// The sheet model of a workbook: its sheets, their cells and the styles
// that give cells their number formats.

using namespace xlsx;

namespace {

constexpr const char* kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
// Relationship types end alike in the transitional and the strict schemas.
constexpr const char* kWorksheetRel = "/worksheet";

// ---- the sheet ----
constexpr qsizetype kMaxSheetNameLength = 31;
constexpr const char* kForbiddenNameChars = ":\\/?*[]";
constexpr const char* kReservedSheetName = "history";
constexpr qsizetype kMaxCellTextLength = 32767;  // UTF-16 units the spreadsheet keeps in a cell
// Column widths are stored in the file as characters of the standard font
// plus its cell padding: width = trunc((chars x digit + padding) / digit x
// 256) / 256, with the 7-pixel digit of an 11-point font.
constexpr double kMaxDigitWidth = 7;
constexpr double kCellPadding = 5;
constexpr double kWidthSteps = 256;
constexpr double kDefaultColumnWidth = 8.43;
constexpr double kHundredths = 100;
constexpr int kDoublePrecision = 17;

// ---- values ----
constexpr const char* kDateNumberFormat = "yyyy/mm/dd";
constexpr const char* kDateTimeNumberFormat = "yyyy/mm/dd hh:mm:ss";
constexpr const char* kGeneralNumberFormat = "General";
constexpr int kFirstCustomFormatId = 164;

// Formats the spreadsheet knows by number without listing them.
struct TBuiltinFormat {
  int Id;
  const char* Code;
};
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
constexpr const char* kNewSheetName = "Sheet";
// Children of a worksheet that come before its sheet views.
const char* const kBeforeSheetViews[] = {"sheetPr", "dimension"};

std::string NumberText(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

bool Intersects(const TCellRange& a, const TCellRange& b) {
  return a.Top <= b.Bottom && b.Top <= a.Bottom && a.Left <= b.Right && b.Left <= a.Right;
}

bool Inside(const TCellRange& inner, const TCellRange& outer) {
  return inner.Top >= outer.Top && inner.Bottom <= outer.Bottom && inner.Left >= outer.Left &&
         inner.Right <= outer.Right;
}

void CheckCell(int row, int column) {
  if (row < 1 || row > kMaxSheetRows || column < 1 || column > kMaxSheetColumns) {
    Fail("セル位置がシートの範囲を超えています (" + std::to_string(row) + ", " + std::to_string(column) + ")");
  }
}

// A formula's references to sheet `from`, bare (Name!) or quoted
// ('Name'!), made references to sheet `to`.
QString RenameSheetReferences(QString formula, const std::string& from, const std::string& to) {
  const QString quoted = "'" + Q(to).replace("'", "''") + "'!";
  const QRegularExpression reference(
      "(?<![\\w.'])" + QRegularExpression::escape(Q(from)) + "!|'" +
          QRegularExpression::escape(Q(from).replace("'", "''")) + "'!",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return formula.replace(reference, quoted);
}

double StoredWidth(double characters) {
  return std::trunc((characters * kMaxDigitWidth + kCellPadding) / kMaxDigitWidth * kWidthSteps) / kWidthSteps;
}

}  // namespace

void CheckWorkbookPath(const std::string& path) {
  if (QFileInfo(Q(path)).suffix().compare("xls", Qt::CaseInsensitive) == 0) XlsRefused(path);
}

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
  std::map<std::pair<int, int>, int> StyleCache;  // (style, format id) -> style
  std::map<int, std::string> StyleFormats;        // style -> its format code
  std::map<std::string, int> FormatIds;           // format code -> id

  // ---- sheets ----
  QDomElement WorkbookView();
  int ActiveIndex();
  int IndexOf(const TWorksheetData* sheet) const;
  TWorksheetData& SheetAt(int index);
  std::string NewPartName();
  std::string NewSheetId() const;
  void CheckSheetName(const std::string& name, const TWorksheetData* self) const;
  // Sheet-local names follow their sheets' places; a deleted sheet's go.
  void ShiftLocalNames(int from, int by);
  void InsertSheet(std::unique_ptr<TWorksheetData> sheet, int before);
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

QDomElement TovWorkbook::TImpl::WorkbookView() {
  QDomElement views = Child(Workbook.documentElement(), "bookViews");
  if (views.isNull()) {
    views = NewElement(Workbook, "bookViews");
    Workbook.documentElement().insertBefore(views, SheetsElement());
  }
  QDomElement view = Child(views, "workbookView");
  if (view.isNull()) view = views.appendChild(NewElement(Workbook, "workbookView")).toElement();
  return view;
}
int TovWorkbook::TImpl::ActiveIndex() {
  int active = 0;
  ParseInt(WorkbookView().attribute("activeTab", "0"), active);
  return std::clamp(active, 0, std::max(0, static_cast<int>(Sheets.size()) - 1));
}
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
std::string TovWorkbook::TImpl::NewPartName() {
  for (int n = 1;; ++n) {
    const std::string name = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
    if (!FindPart(name)) return name;
  }
}
std::string TovWorkbook::TImpl::NewSheetId() const {
  int max = 0;
  for (const QDomElement& s : Children(SheetsElement(), "sheet")) {
    int id = 0;
    if (ParseInt(s.attribute("sheetId"), id)) max = std::max(max, id);
  }
  return std::to_string(max + 1);
}
void TovWorkbook::TImpl::CheckSheetName(const std::string& name, const TWorksheetData* self) const {
  ::CheckSheetName(name);
  for (const auto& sheet : Sheets) {
    if (sheet.get() != self && SameName(sheet->Name, name)) Fail("シート名 \"" + name + "\" はすでに使われています。");
  }
}
void TovWorkbook::TImpl::ShiftLocalNames(int from, int by) {
  QDomElement names = Child(Workbook.documentElement(), "definedNames");
  for (QDomElement name : Children(names, "definedName")) {
    int local = 0;
    if (!name.hasAttribute("localSheetId") || !ParseInt(name.attribute("localSheetId"), local)) continue;
    if (by < 0 && local == from) {
      names.removeChild(name);
    } else if (local >= from) {
      name.setAttribute("localSheetId", local + by);
    }
  }
  if (!names.isNull() && names.firstChildElement().isNull()) Workbook.documentElement().removeChild(names);
}
void TovWorkbook::TImpl::InsertSheet(std::unique_ptr<TWorksheetData> sheet, int before) {
  QDomElement sheets = SheetsElement();
  const std::vector<QDomElement> elements = Children(sheets, "sheet");
  if (before < static_cast<int>(elements.size())) {
    sheets.insertBefore(sheet->SheetElement, elements[static_cast<size_t>(before)]);
  } else {
    sheets.appendChild(sheet->SheetElement);
  }
  const int active = ActiveIndex();
  const bool wasEmpty = Sheets.empty();
  Sheets.insert(Sheets.begin() + before, std::move(sheet));
  ShiftLocalNames(before, 1);
  if (!wasEmpty && active >= before) WorkbookView().setAttribute("activeTab", active + 1);
  StructureChanged = true;
}
std::unique_ptr<TWorksheetData> TovWorkbook::TImpl::NewSheetData(const std::string& name, const std::string& xml) {
  auto sheet = std::make_unique<TWorksheetData>();
  sheet->Name = name;
  sheet->PartName = NewPartName();
  const std::string id = NewRelId();
  AddRel(id, kWorksheetRel, sheet->PartName);
  AddOverride(sheet->PartName, kWorksheetType);
  sheet->SheetElement = NewElement(Workbook, "sheet");
  sheet->SheetElement.setAttribute("name", Q(name));
  sheet->SheetElement.setAttribute("sheetId", Q(NewSheetId()));
  sheet->SheetElement.setAttribute(RelPrefix(Workbook) + ":id", Q(id));
  SetPart(sheet->PartName, xml);
  return sheet;
}

// ---- styles ----

int TovWorkbook::TImpl::FormatIdOf(int style) {
  const std::vector<QDomElement> xfs = CellXfs();
  if (style < 0 || style >= static_cast<int>(xfs.size())) return 0;
  int id = 0;
  ParseInt(xfs[static_cast<size_t>(style)].attribute("numFmtId", "0"), id);
  return id;
}
std::string TovWorkbook::TImpl::FormatCode(int id) {
  for (const QDomElement& f : Children(Child(StyleSheet(), "numFmts"), "numFmt")) {
    if (f.attribute("numFmtId").toInt() == id) return S(f.attribute("formatCode"));
  }
  for (const TBuiltinFormat& b : kBuiltinFormats)
    if (b.Id == id) return b.Code;
  return kGeneralNumberFormat;
}
int TovWorkbook::TImpl::FormatId(const std::string& code) {
  for (const TBuiltinFormat& b : kBuiltinFormats)
    if (code == b.Code) return b.Id;
  QDomElement root = StyleSheet();
  QDomElement formats = Child(root, "numFmts");
  int max = kFirstCustomFormatId - 1;
  for (const QDomElement& f : Children(formats, "numFmt")) {
    if (S(f.attribute("formatCode")) == code) return f.attribute("numFmtId").toInt();
    max = std::max(max, f.attribute("numFmtId").toInt());
  }
  if (formats.isNull()) formats = root.insertBefore(NewElement(Styles, "numFmts"), root.firstChild()).toElement();
  QDomElement format = NewElement(Styles, "numFmt");
  format.setAttribute("numFmtId", max + 1);
  format.setAttribute("formatCode", Q(code));
  formats.appendChild(format);
  formats.setAttribute("count", static_cast<int>(Children(formats, "numFmt").size()));
  StylesDirty = true;
  return max + 1;
}
int TovWorkbook::TImpl::StyleWithFormat(int style, const std::string& code) {
  auto known = FormatIds.find(code);
  if (known == FormatIds.end()) known = FormatIds.emplace(code, FormatId(code)).first;
  const int id = known->second;
  const auto key = std::make_pair(style, id);
  if (auto found = StyleCache.find(key); found != StyleCache.end()) return found->second;
  if (FormatIdOf(style) == id) return StyleCache[key] = style;
  const std::vector<QDomElement> xfs = CellXfs();
  if (xfs.empty()) NotAWorkbook(Path);
  QDomElement wanted =
      xfs[static_cast<size_t>(std::clamp(style, 0, static_cast<int>(xfs.size()) - 1))].cloneNode(true).toElement();
  wanted.setAttribute("numFmtId", id);
  wanted.setAttribute("applyNumberFormat", "1");
  const std::string wantedXml = NodeXml(wanted);
  int result = -1;
  for (size_t i = 0; i < xfs.size() && result < 0; ++i) {
    if (NodeXml(xfs[i]) == wantedXml) result = static_cast<int>(i);
  }
  if (result < 0) {
    QDomElement list = Child(StyleSheet(), "cellXfs");
    list.appendChild(wanted);
    result = static_cast<int>(xfs.size());
    list.setAttribute("count", result + 1);
    StylesDirty = true;
  }
  StyleCache[key] = result;
  return result;
}
const std::string& TovWorkbook::TImpl::StyleFormatCode(int style) {
  auto found = StyleFormats.find(style);
  if (found == StyleFormats.end()) found = StyleFormats.emplace(style, FormatCode(FormatIdOf(style))).first;
  return found->second;
}
bool TovWorkbook::TImpl::IsTextStyle(int style) { return StyleFormatCode(style) == kTextNumberFormat; }

// ---- the sheet ----

const std::string& TovWorksheet::Name() const { return data_->Name; }

void TovWorksheet::SetName(const std::string& name) {
  TovWorkbook::TImpl& book = *book_->impl_;
  book.CheckSheetName(name, data_);
  // Names that point into the sheet follow it.
  QDomElement names = Child(book.Workbook.documentElement(), "definedNames");
  for (const QDomElement& n : Children(names, "definedName")) {
    SetElementText(book.Workbook, n, RenameSheetReferences(n.text(), data_->Name, name));
  }
  data_->Name = name;
  data_->SheetElement.setAttribute("name", Q(name));
  book.StructureChanged = true;
}

void TovWorksheet::Activate() {
  TovWorkbook::TImpl& book = *book_->impl_;
  const int index = book.IndexOf(data_);
  QDomElement view = book.WorkbookView();
  view.setAttribute("activeTab", index);
  int first = 0;
  if (ParseInt(view.attribute("firstSheet"), first) && first > index) view.setAttribute("firstSheet", index);
  // One selected tab: several would group the sheets.
  for (const auto& sheet : book.Sheets) {
    if (!sheet->Loaded && sheet.get() != data_ &&
        book.PartBytes(sheet->PartName).find("tabSelected") == std::string::npos) {
      continue;
    }
    book.Load(*sheet);
    for (QDomElement sheetView : Children(Child(sheet->Dom.documentElement(), "sheetViews"), "sheetView")) {
      if (sheet.get() == data_) {
        sheetView.setAttribute("tabSelected", "1");
      } else {
        sheetView.removeAttribute("tabSelected");
      }
    }
    sheet->Dirty = true;
  }
  book.StructureChanged = true;
}

void TovWorksheet::Select(int row, int column) {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  QDomElement root = data_->Dom.documentElement();
  QDomElement views = Child(root, "sheetViews");
  if (views.isNull()) {
    views = NewElement(data_->Dom, "sheetViews");
    QDomNode after;
    for (const char* name : kBeforeSheetViews)
      if (!Child(root, name).isNull()) after = Child(root, name);
    if (after.isNull()) {
      root.insertBefore(views, root.firstChild());
    } else {
      root.insertAfter(views, after);
    }
  }
  QDomElement view = Child(views, "sheetView");
  if (view.isNull()) {
    view = views.appendChild(NewElement(data_->Dom, "sheetView")).toElement();
    view.setAttribute("workbookViewId", "0");
  }
  std::vector<QDomElement> selections = Children(view, "selection");
  if (selections.empty()) selections.push_back(view.appendChild(NewElement(data_->Dom, "selection")).toElement());
  const QString cell = Q(CellName(row, column));
  for (QDomElement selection : selections) {
    selection.setAttribute("activeCell", cell);
    selection.setAttribute("sqref", cell);
  }
  data_->Dirty = true;
}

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
    if (!ParseInt(Q(cell.Value), index) || index < 0 || index >= static_cast<int>(strings.size())) return {};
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

namespace {
// The style a new cell takes: its row's when the row has one, else its
// column's.
int EffectiveStyle(const TWorksheetData& sheet, int row, int column) {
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

// The spreadsheet keeps no more of a text in one cell.
std::string CutToCellLimit(const std::string& text) {
  const QString q = Q(text);
  return q.size() > kMaxCellTextLength ? S(q.left(kMaxCellTextLength)) : text;
}
}  // namespace

void TovWorksheet::SetValue(int row, int column, const TCellValue& value) {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  data_->Dirty = true;
  if (value.Kind == TCellValue::TKind::Empty) {
    auto r = data_->Rows.find(row);
    if (r == data_->Rows.end()) return;
    auto c = r->second.Cells.find(column);
    if (c != r->second.Cells.end()) c->second = TCell{{}, {}, c->second.Style, {}, {}};
    return;
  }
  const int style = EffectiveStyle(*data_, row, column);
  TCell cell{{}, {}, style, {}, {}};
  switch (value.Kind) {
    case TCellValue::TKind::Number:
      cell.Value = NumberText(value.Number);
      break;
    case TCellValue::TKind::Text:
      cell.Type = "inlineStr";
      cell.Value = CellTextEscaped(CutToCellLimit(value.Text));
      break;
    case TCellValue::TKind::Boolean:
      cell.Type = "b";
      cell.Value = value.Number != 0 ? "1" : "0";
      break;
    case TCellValue::TKind::Date:
    case TCellValue::TKind::DateTime:
      cell.Value = NumberText(value.Number);
      cell.Style = book.StyleWithFormat(
          style, value.Kind == TCellValue::TKind::Date ? kDateNumberFormat : kDateTimeNumberFormat);
      break;
    case TCellValue::TKind::Empty:
      break;
  }
  data_->Rows[row].Cells[column] = std::move(cell);
}

void TovWorksheet::SetText(int row, int column, const std::string& text) {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  SetValue(row, column, TypedValue(text, book.IsTextStyle(EffectiveStyle(*data_, row, column))));
}

void TovWorksheet::SetValues(int row, int column, const TCellValues& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t j = 0; j < values[i].size(); ++j) {
      SetValue(row + static_cast<int>(i), column + static_cast<int>(j), values[i][j]);
    }
  }
}

void TovWorksheet::PasteText(int row, int column, const std::string& text) {
  const TPasteLines lines = ParsePasteText(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t j = 0; j < lines[i].size(); ++j) {
      SetText(row + static_cast<int>(i), column + static_cast<int>(j), lines[i][j]);
    }
  }
}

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
  std::vector<std::tuple<int, int, TCell>> cells;
  for (auto r = data_->Rows.lower_bound(source.Top); r != data_->Rows.end() && r->first <= source.Bottom; ++r) {
    for (auto c = r->second.Cells.lower_bound(source.Left); c != r->second.Cells.end() && c->first <= source.Right;
         ++c) {
      TCell cell = c->second;
      // A formula would need its references moved: the copy keeps its value.
      if (!cell.Formula.empty()) {
        cell.Formula.clear();
        if (cell.Type == "str") cell.Type = "inlineStr";
      }
      cells.emplace_back(r->first + dr, c->first + dc, std::move(cell));
    }
  }
  std::vector<TCellRange> merges;
  for (const TCellRange& m : data_->Merges) {
    if (Inside(m, source)) merges.push_back({m.Top + dr, m.Left + dc, m.Bottom + dr, m.Right + dc});
  }
  const TCellRange destination{row, column, source.Bottom + dr, source.Right + dc};
  for (auto r = to.data_->Rows.lower_bound(destination.Top);
       r != to.data_->Rows.end() && r->first <= destination.Bottom; ++r) {
    auto& rowCells = r->second.Cells;
    rowCells.erase(rowCells.lower_bound(destination.Left), rowCells.upper_bound(destination.Right));
  }
  std::erase_if(to.data_->Merges, [&](const TCellRange& m) { return Intersects(m, destination); });
  for (auto& [r, c, cell] : cells) to.data_->Rows[r].Cells[c] = std::move(cell);
  to.data_->Merges.insert(to.data_->Merges.end(), merges.begin(), merges.end());
  to.data_->Dirty = true;
}

double TovWorksheet::ColumnWidth(int column) const {
  CheckCell(1, column);
  book_->impl_->Load(*data_);
  const auto c = data_->Columns.find(column);
  double stored = 0;
  if (c != data_->Columns.end()) {
    if (auto w = c->second.find("width"); w != c->second.end()) stored = w->second.toDouble();
  }
  if (stored <= 0) return kDefaultColumnWidth;
  const double characters = (stored * kMaxDigitWidth - kCellPadding) / kMaxDigitWidth;
  return std::round(characters * kHundredths) / kHundredths;
}

void TovWorksheet::SetColumnWidth(int column, double width) {
  CheckCell(1, column);
  if (!(width >= 0)) Fail("列幅が正しくありません。");
  book_->impl_->Load(*data_);
  TAttributes& attributes = data_->Columns[column];
  attributes["width"] = QString::number(width == 0 ? 0 : StoredWidth(width), 'g', kDoublePrecision);
  attributes["customWidth"] = "1";
  data_->Dirty = true;
}

void TovWorksheet::SetColumnNumberFormat(int column, const std::string& format) {
  CheckCell(1, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  TAttributes& attributes = data_->Columns[column];
  int style = 0;
  if (auto s = attributes.find("style"); s != attributes.end()) ParseInt(s->second, style);
  attributes["style"] = QString::number(book.StyleWithFormat(style, format));
  // A column entry without a width would show the column at none.
  if (attributes.find("width") == attributes.end()) {
    attributes["width"] = QString::number(StoredWidth(kDefaultColumnWidth), 'g', kDoublePrecision);
  }
  for (auto& [r, row] : data_->Rows) {
    if (auto c = row.Cells.find(column); c != row.Cells.end()) {
      c->second.Style = book.StyleWithFormat(c->second.Style, format);
    }
  }
  data_->Dirty = true;
}

void TovWorksheet::SetRowNumberFormat(int row, const std::string& format) {
  CheckCell(row, 1);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  TRowData& data = data_->Rows[row];
  int style = 0;
  for (const auto& [name, value] : data.Attributes)
    if (name == "s") ParseInt(value, style);
  std::erase_if(data.Attributes, [](const auto& a) { return a.first == "s" || a.first == "customFormat"; });
  data.Attributes.emplace_back("s", QString::number(book.StyleWithFormat(style, format)));
  data.Attributes.emplace_back("customFormat", "1");
  for (auto& [column, cell] : data.Cells) cell.Style = book.StyleWithFormat(cell.Style, format);
  data_->Dirty = true;
}

std::string TovWorksheet::NumberFormat(int row, int column) const {
  CheckCell(row, column);
  TovWorkbook::TImpl& book = *book_->impl_;
  book.Load(*data_);
  return book.StyleFormatCode(EffectiveStyle(*data_, row, column));
}

// ---- the workbook ----

TovWorkbook::TovWorkbook(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
TovWorkbook::~TovWorkbook() = default;

std::unique_ptr<TovWorkbook> TovWorkbook::Open(const std::string& path) {
  CheckWorkbookPath(path);
  auto impl = std::make_unique<TImpl>();
  impl->Read(path);
  return std::unique_ptr<TovWorkbook>(new TovWorkbook(std::move(impl)));
}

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

TovWorksheet TovWorkbook::Sheet(int index) { return TovWorksheet(*this, impl_->SheetAt(index)); }

std::unique_ptr<TovWorksheet> TovWorkbook::FindSheet(const std::string& name) {
  for (const auto& sheet : impl_->Sheets) {
    if (SameName(sheet->Name, name)) return std::make_unique<TovWorksheet>(*this, *sheet);
  }
  return nullptr;
}

TovWorksheet TovWorkbook::ActiveSheet() { return Sheet(impl_->ActiveIndex()); }
int TovWorkbook::ActiveSheetIndex() const { return impl_->ActiveIndex(); }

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
// The copy of a sheet has no relationships of its own: what points at the
// source's drawings, comments, tables or printer settings is left out.
void DropRelationships(QDomElement root) {
  std::vector<QDomElement> linked;
  std::vector<QDomElement> stack{root};
  while (!stack.empty()) {
    QDomElement e = stack.back();
    stack.pop_back();
    const QString id = RelIdOf(e);
    if (!id.isEmpty()) {
      if (LocalName(e.tagName()) == "pageSetup") {
        e.removeAttribute(id);
      } else {
        linked.push_back(e);
        continue;
      }
    }
    for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
      stack.push_back(child);
    }
  }
  for (const QDomElement& e : linked) {
    QDomNode parent = e.parentNode();
    parent.removeChild(e);
    if (parent != root && parent.toElement().firstChildElement().isNull()) parent.parentNode().removeChild(parent);
  }
}
}  // namespace

TovWorksheet TovWorkbook::CopySheet(int index, int before) {
  TImpl& book = *impl_;
  TWorksheetData& source = book.SheetAt(index);
  if (before < 0 || before > SheetCount()) {
    Fail("シートのインデックスが範囲を超えています (" + std::to_string(before) + ")");
  }
  book.Load(source);
  // "<name> (2)", or the next number free, kept within a name's length.
  std::string name;
  for (int n = 2; name.empty(); ++n) {
    const QString suffix = QString(" (%1)").arg(n);
    const std::string candidate = S(Q(source.Name).left(kMaxSheetNameLength - suffix.size()) + suffix);
    if (!FindSheet(candidate)) name = candidate;
  }
  auto copy = book.NewSheetData(name, "");
  copy->Dom = source.Dom.cloneNode(true).toDocument();
  copy->Rows = source.Rows;
  copy->Columns = source.Columns;
  copy->Merges = source.Merges;
  copy->Loaded = true;
  copy->Dirty = true;
  QDomElement root = copy->Dom.documentElement();
  DropRelationships(root);
  for (QDomElement view : Children(Child(root, "sheetViews"), "sheetView")) view.removeAttribute("tabSelected");
  const int sourceIndex = index >= before ? index + 1 : index;
  book.InsertSheet(std::move(copy), before);
  // The source's own names (print area, print titles) are the copy's too.
  QDomElement names = Child(book.Workbook.documentElement(), "definedNames");
  for (const QDomElement& n : Children(names, "definedName")) {
    if (n.attribute("localSheetId") != QString::number(sourceIndex)) continue;
    QDomElement copied = n.cloneNode(true).toElement();
    copied.setAttribute("localSheetId", before);
    SetElementText(book.Workbook, copied, RenameSheetReferences(copied.text(), source.Name, name));
    names.insertAfter(copied, n);
  }
  TovWorksheet sheet = Sheet(before);
  sheet.Activate();
  return sheet;
}

void TovWorkbook::DeleteSheet(int index) {
  TImpl& book = *impl_;
  TWorksheetData& sheet = book.SheetAt(index);
  if (SheetCount() == 1) Fail("ブックには少なくとも1枚のシートが必要です。");
  const int active = book.ActiveIndex();
  book.SheetsElement().removeChild(sheet.SheetElement);
  book.RemoveRel(sheet.SheetElement.attribute(RelIdOf(sheet.SheetElement)));
  book.RemoveOverride(sheet.PartName);
  book.RemovePart(sheet.PartName);
  book.RemovePart(RelsPartOf(sheet.PartName));
  book.Sheets.erase(book.Sheets.begin() + index);
  book.ShiftLocalNames(index, -1);
  book.StructureChanged = true;
  Sheet(active > index ? active - 1 : std::min(active, SheetCount() - 1)).Activate();
}

void TovWorkbook::SaveAs(const std::string& path) {
  CheckWorkbookPath(path);
  impl_->Save(path);
}
