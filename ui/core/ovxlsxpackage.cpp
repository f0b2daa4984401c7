#include "ui/core/ovxlsxpackage.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/textwidth.h"

// The package of a workbook: its zip parts, the XML they hold, reading a
// sheet's cells out of its part and writing them back, and saving.

using namespace xlsx;

namespace {

// ---- package names and types ----
constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr const char* kRootRelsPart = "_rels/.rels";
constexpr const char* kRelNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
// Relationship types end alike in the transitional and the strict schemas.
constexpr const char* kOfficeDocumentRel = "/officeDocument";
constexpr const char* kStylesRel = "/styles";
constexpr const char* kSharedStringsRel = "/sharedStrings";
constexpr const char* kCalcChainRel = "/calcChain";

// A package read from outside is bounded, so that a crafted archive cannot
// make the program take all memory.
constexpr zip_uint64_t kMaxPartSize = 256ull << 20;
constexpr zip_uint64_t kMaxPackageSize = 1ull << 30;
constexpr size_t kReadChunk = 64 * 1024;
// The leading bytes of a compound file, which an ".xls" workbook is.
constexpr unsigned char kCompoundFileMagic[] = {0xD0, 0xCF, 0x11, 0xE0};

// ---- the minimal parts of a new workbook ----
constexpr const char* kNewContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";
constexpr const char* kNewRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
constexpr const char* kNewWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets/></workbook>";
constexpr const char* kNewWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";
constexpr const char* kNewBookName = "Book";
// Children of a worksheet that come after its merged cells, in order.
const char* const kAfterMergeCells[] = {
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins",
    "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
    "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects",
    "controls", "webPublishItems", "tableParts", "extLst"};

std::string FileName(const std::string& path) { return S(QFileInfo(Q(path)).fileName()); }

// Text for an XML element or attribute.
std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;  // a parser reads a bare CR as LF
      default: out += c;
    }
  }
  return out;
}

// Cell texts keep what XML cannot carry in the spreadsheet's own escape
// _xHHHH_; a text that looks like an escape has its "_" escaped.
constexpr size_t kEscapeLength = 7;  // _xHHHH_
constexpr size_t kEscapeDigits = 4;
constexpr int kHexBase = 16;

bool IsEscapeAt(std::string_view text, size_t at) {
  if (text.size() - at < kEscapeLength || text[at] != '_' || text[at + 1] != 'x' ||
      text[at + kEscapeLength - 1] != '_') {
    return false;
  }
  const std::string_view digits = text.substr(at + 2, kEscapeDigits);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Characters an XML document can hold; the UTF-8 decoder already refuses surrogates.
constexpr char32_t kNotCharFirst = 0xFFFE;
constexpr char32_t kNotCharLast = 0xFFFF;
bool IsXmlChar(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= kFirstPrintable && (c < kNotCharFirst || c > kNotCharLast));
}

// Bytes that are no UTF-8 character hold no character a workbook could keep:
// each is written as the replacement character.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace

namespace xlsx {

[[noreturn]] void Fail(const std::string& message) { throw EWorkbookError(message); }

[[noreturn]] void NotAWorkbook(const std::string& path) {
  Fail(FileName(path) + " はExcelブック(.xlsx)として読めません。");
}

[[noreturn]] void XlsRefused(const std::string& path) {
  Fail(FileName(path) + " はExcel 97-2003形式(.xls)のため読み書きできません。.xlsx形式のファイルを指定して下さい。");
}

QString LocalName(const QString& tag) {
  const qsizetype colon = tag.indexOf(':');
  return colon < 0 ? tag : tag.mid(colon + 1);
}

QString Prefix(const QString& tag) {
  const qsizetype colon = tag.indexOf(':');
  return colon < 0 ? QString() : tag.left(colon);
}

// Elements are matched by their local names: a package may give the main
// namespace a prefix.
std::vector<QDomElement> Children(const QDomNode& parent, const QString& local) {
  std::vector<QDomElement> found;
  for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    if (LocalName(e.tagName()) == local) found.push_back(e);
  }
  return found;
}

QDomElement Child(const QDomNode& parent, const QString& local) {
  for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    if (LocalName(e.tagName()) == local) return e;
  }
  return {};
}

QDomElement NewElement(QDomDocument& doc, const QString& local) {
  const QString prefix = Prefix(doc.documentElement().tagName());
  return doc.createElement(prefix.isEmpty() ? local : prefix + ":" + local);
}

// The relationship id attribute (r:id, whatever its prefix) of an element.
QString RelIdOf(const QDomElement& element) {
  const QDomNamedNodeMap attributes = element.attributes();
  for (int i = 0; i < attributes.count(); ++i) {
    const QDomAttr a = attributes.item(i).toAttr();
    if (LocalName(a.name()) == "id" && a.name() != "id") return a.name();
  }
  return {};
}

// The prefix the document's root gives the relationships namespace,
// declared there when it gives none.
QString RelPrefix(QDomDocument& doc) {
  QDomElement root = doc.documentElement();
  const QDomNamedNodeMap attributes = root.attributes();
  for (int i = 0; i < attributes.count(); ++i) {
    const QDomAttr a = attributes.item(i).toAttr();
    if (a.name().startsWith("xmlns:") && a.value() == kRelNamespace) return LocalName(a.name());
  }
  QString prefix = "r";
  while (root.hasAttribute("xmlns:" + prefix)) prefix += "r";
  root.setAttribute("xmlns:" + prefix, kRelNamespace);
  return prefix;
}

QDomDocument ParseXml(const std::string& bytes, const std::string& path) {
  QDomDocument doc;
  if (!doc.setContent(QByteArray::fromStdString(bytes), false) || doc.documentElement().isNull()) NotAWorkbook(path);
  return doc;
}

std::string XmlText(const QDomDocument& doc) {
  QString text = doc.toString(-1);
  if (!text.startsWith("<?xml")) text.prepend(kXmlDeclaration);
  return S(text);
}

std::string NodeXml(const QDomNode& node) {
  QString text;
  QTextStream out(&text);
  node.save(out, -1);
  return S(text);
}

void SetElementText(QDomDocument& doc, QDomElement element, const QString& text) {
  while (element.hasChildNodes()) element.removeChild(element.firstChild());
  element.appendChild(doc.createTextNode(text));
}

bool AllXmlChars(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t length = DecodeUtf8(text, i, code);
    if (length == 0 || !IsXmlChar(code)) return false;
    i += length;
  }
  return true;
}

std::string CellTextEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t length = DecodeUtf8(text, i, c);
    if (length == 0) {
      out += kReplacementUtf8;
      ++i;
      continue;
    }
    if (!IsXmlChar(c)) {
      char code[kEscapeLength + 1];
      std::snprintf(code, sizeof code, "_x%04X_", static_cast<unsigned>(c));
      out += code;
    } else if (IsEscapeAt(text, i)) {
      out += "_x005F_";
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

std::string CellTextUnescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (IsEscapeAt(text, i)) {
      unsigned code = 0;
      std::from_chars(text.data() + i + 2, text.data() + i + 2 + kEscapeDigits, code, kHexBase);
      const char32_t character = code;
      out += S(QString::fromUcs4(&character, 1));
      i += kEscapeLength;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The part a relationship target names, seen from the folder of `source`.
std::string ResolveTarget(const std::string& source, const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  const std::string folder = source.substr(0, source.rfind('/') + 1);
  return S(QDir::cleanPath(Q(folder + target)));
}

std::string RelsPartOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + name + ".rels";
}

bool ParseInt(const QString& text, int& value) {
  bool ok = false;
  value = text.toInt(&ok);
  return ok;
}

// "B3" -> row 3, column 2; false when the text names no cell.
bool ParseCellName(const QString& name, int& row, int& column) {
  qsizetype letters = 0;
  while (letters < name.size() && name[letters].isLetter()) ++letters;
  column = ColumnIndex(S(name.left(letters).toUpper()));
  return column > 0 && ParseInt(name.mid(letters), row) && row >= 1 && row <= kMaxSheetRows;
}

bool ParseRange(const QString& ref, TCellRange& range) {
  const QStringList ends = ref.split(':');
  if (ends.size() > 2) return false;
  if (!ParseCellName(ends[0], range.Top, range.Left)) return false;
  range.Bottom = range.Top;
  range.Right = range.Left;
  if (ends.size() == 2 && !ParseCellName(ends[1], range.Bottom, range.Right)) return false;
  if (range.Bottom < range.Top) std::swap(range.Bottom, range.Top);
  if (range.Right < range.Left) std::swap(range.Right, range.Left);
  return true;
}

std::string RangeName(const TCellRange& r) {
  const std::string first = CellName(r.Top, r.Left);
  return r.Top == r.Bottom && r.Left == r.Right ? first : first + ":" + CellName(r.Bottom, r.Right);
}

bool SameName(const std::string& a, const std::string& b) { return Q(a).compare(Q(b), Qt::CaseInsensitive) == 0; }

}  // namespace xlsx

// ---- parts ----

std::string* TWorkbookPackage::FindPart(const std::string& name) {
  for (auto& [partName, bytes] : Parts) {
    if (SameName(partName, name)) return &bytes;
  }
  return nullptr;
}
void TWorkbookPackage::SetPart(const std::string& name, std::string bytes) {
  if (std::string* found = FindPart(name)) {
    *found = std::move(bytes);
  } else {
    Parts.emplace_back(name, std::move(bytes));
  }
}
void TWorkbookPackage::RemovePart(const std::string& name) {
  std::erase_if(Parts, [&](const auto& part) { return SameName(part.first, name); });
}
const std::string& TWorkbookPackage::PartBytes(const std::string& name) {
  if (std::string* found = FindPart(name)) return *found;
  NotAWorkbook(Path);
}

// ---- relationships and content types ----

QDomElement TWorkbookPackage::SheetsElement() const { return Child(Workbook.documentElement(), "sheets"); }

QDomElement TWorkbookPackage::RelOfType(const char* typeEnd) const {
  for (const QDomElement& rel : Children(WorkbookRels.documentElement(), "Relationship")) {
    if (rel.attribute("Type").endsWith(typeEnd)) return rel;
  }
  return {};
}
std::string TWorkbookPackage::NewRelId() const {
  std::set<QString> used;
  for (const QDomElement& rel : Children(WorkbookRels.documentElement(), "Relationship"))
    used.insert(rel.attribute("Id"));
  for (int n = 1;; ++n) {
    if (!used.count(QString("rId%1").arg(n))) return "rId" + std::to_string(n);
  }
}
// Relative to the workbook part's folder.
std::string TWorkbookPackage::RelTarget(const std::string& part) const {
  const std::string folder = WorkbookPart.substr(0, WorkbookPart.rfind('/') + 1);
  return part.rfind(folder, 0) == 0 ? part.substr(folder.size()) : "/" + part;
}
void TWorkbookPackage::AddRel(const std::string& id, const std::string& type, const std::string& part) {
  QDomElement rel = WorkbookRels.createElement("Relationship");
  rel.setAttribute("Id", Q(id));
  rel.setAttribute("Type", Q(std::string(kRelNamespace) + type));
  rel.setAttribute("Target", Q(RelTarget(part)));
  WorkbookRels.documentElement().appendChild(rel);
}
void TWorkbookPackage::RemoveRel(const QString& id) {
  for (const QDomElement& rel : Children(WorkbookRels.documentElement(), "Relationship")) {
    if (rel.attribute("Id") == id) WorkbookRels.documentElement().removeChild(rel);
  }
}
void TWorkbookPackage::AddOverride(const std::string& part, const char* type) {
  QDomElement o = ContentTypes.createElement("Override");
  o.setAttribute("PartName", Q("/" + part));
  o.setAttribute("ContentType", type);
  ContentTypes.documentElement().appendChild(o);
}
void TWorkbookPackage::RemoveOverride(const std::string& part) {
  for (const QDomElement& o : Children(ContentTypes.documentElement(), "Override")) {
    if (SameName(S(o.attribute("PartName")), "/" + part)) ContentTypes.documentElement().removeChild(o);
  }
}

// ---- reading the parts ----

QDomElement TWorkbookPackage::StyleSheet() {
  if (!StylesLoaded) {
    StylesLoaded = true;
    const QDomElement rel = RelOfType(kStylesRel);
    if (rel.isNull()) {
      StylesPart = ResolveTarget(WorkbookPart, "styles.xml");
      AddRel(NewRelId(), kStylesRel, StylesPart);
      AddOverride(StylesPart, kStylesType);
      Styles = ParseXml(kNewStyles, Path);
      StylesDirty = true;
      StructureChanged = true;
    } else {
      StylesPart = ResolveTarget(WorkbookPart, S(rel.attribute("Target")));
      Styles = ParseXml(PartBytes(StylesPart), Path);
    }
  }
  return Styles.documentElement();
}
std::vector<QDomElement> TWorkbookPackage::CellXfs() { return Children(Child(StyleSheet(), "cellXfs"), "xf"); }

namespace {

QString InlineText(const QDomElement& is) {
  QString text;
  for (QDomElement e = is.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    const QString local = LocalName(e.tagName());
    if (local == "t") text += e.text();
    if (local == "r") text += Child(e, "t").text();
  }
  return text;
}

// A style the styles part defines; any other stands for the default one,
// so that a style added later never takes its place.
int KnownStyle(const QString& text, int styleCount) {
  int style = 0;
  if (!ParseInt(text, style) || style < 0 || style >= styleCount) return 0;
  return style;
}

}  // namespace

void TWorkbookPackage::LoadRows(TWorksheetData& sheet, const QDomElement& data, int styleCount) {
  int lastRow = 0;
  for (const QDomElement& rowElement : Children(data, "row")) {
    int r = lastRow + 1;
    if (rowElement.hasAttribute("r") && !ParseInt(rowElement.attribute("r"), r)) NotAWorkbook(Path);
    if (r < 1 || r > kMaxSheetRows) NotAWorkbook(Path);
    lastRow = r;
    TRowData& row = sheet.Rows[r];
    const QDomNamedNodeMap attributes = rowElement.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
      const QDomAttr a = attributes.item(i).toAttr();
      if (a.name() == "s") {
        row.Attributes.emplace_back(a.name(), QString::number(KnownStyle(a.value(), styleCount)));
      } else if (a.name() != "r" && a.name() != "spans") {
        row.Attributes.emplace_back(a.name(), a.value());
      }
    }
    int lastColumn = 0;
    for (const QDomElement& c : Children(rowElement, "c")) {
      int cellRow = r;
      int column = lastColumn + 1;
      if (c.hasAttribute("r") && (!ParseCellName(c.attribute("r"), cellRow, column) || cellRow != r)) {
        NotAWorkbook(Path);
      }
      if (column > kMaxSheetColumns) NotAWorkbook(Path);
      lastColumn = column;
      TCell cell;
      cell.Type = S(c.attribute("t"));
      cell.Style = KnownStyle(c.attribute("s", "0"), styleCount);
      for (QDomElement part = c.firstChildElement(); !part.isNull(); part = part.nextSiblingElement()) {
        const QString local = LocalName(part.tagName());
        if (local == "f") {
          cell.Formula += NodeXml(part);
        } else if (local == "v") {
          cell.Value = S(part.text());
        } else {
          if (local == "is") cell.Value = S(InlineText(part));
          cell.Rest += NodeXml(part);
        }
      }
      row.Cells[column] = std::move(cell);
    }
  }
}

void TWorkbookPackage::Load(TWorksheetData& sheet) {
  if (sheet.Loaded) return;
  sheet.Dom = ParseXml(PartBytes(sheet.PartName), Path);
  QDomElement root = sheet.Dom.documentElement();
  if (LocalName(root.tagName()) != "worksheet") Fail("シート " + sheet.Name + " にはセルがありません。");
  QDomElement data = Child(root, "sheetData");
  if (data.isNull()) NotAWorkbook(Path);
  const int styleCount = static_cast<int>(CellXfs().size());
  LoadRows(sheet, data, styleCount);
  // The cells are written back in place of the emptied element.
  while (data.hasChildNodes()) data.removeChild(data.firstChild());
  for (const QDomElement& cols : Children(root, "cols")) {
    for (const QDomElement& col : Children(cols, "col")) {
      int min = 0, max = 0;
      if (!ParseInt(col.attribute("min"), min) || !ParseInt(col.attribute("max"), max) || min < 1 ||
          max > kMaxSheetColumns || max < min) {
        NotAWorkbook(Path);
      }
      TAttributes attributes;
      const QDomNamedNodeMap list = col.attributes();
      for (int i = 0; i < list.count(); ++i) {
        const QDomAttr a = list.item(i).toAttr();
        if (a.name() == "style") {
          attributes[a.name()] = QString::number(KnownStyle(a.value(), styleCount));
        } else if (a.name() != "min" && a.name() != "max") {
          attributes[a.name()] = a.value();
        }
      }
      for (int column = min; column <= max; ++column) sheet.Columns[column] = attributes;
    }
    root.removeChild(cols);
  }
  for (const QDomElement& merges : Children(root, "mergeCells")) {
    for (const QDomElement& merge : Children(merges, "mergeCell")) {
      TCellRange range;
      if (ParseRange(merge.attribute("ref"), range)) sheet.Merges.push_back(range);
    }
    root.removeChild(merges);
  }
  sheet.Loaded = true;
}

const std::vector<std::string>& TWorkbookPackage::Strings() {
  if (StringsLoaded) return SharedStrings;
  StringsLoaded = true;
  const QDomElement rel = RelOfType(kSharedStringsRel);
  if (rel.isNull()) return SharedStrings;
  const std::string part = ResolveTarget(WorkbookPart, S(rel.attribute("Target")));
  const QDomDocument doc = ParseXml(PartBytes(part), Path);
  for (const QDomElement& si : Children(doc.documentElement(), "si")) SharedStrings.push_back(S(InlineText(si)));
  return SharedStrings;
}

// ---- writing a sheet ----

namespace {

// Where merged cells go: before the first child that follows them.
QDomNode FirstAfterMergeCells(const QDomElement& root) {
  for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    const QString local = LocalName(e.tagName());
    for (const char* n : kAfterMergeCells)
      if (local == n) return e;
  }
  return {};
}

TCellRange UsedRange(const TWorksheetData& sheet) {
  TCellRange used{kMaxSheetRows, kMaxSheetColumns, 1, 1};
  bool any = false;
  for (const auto& [r, row] : sheet.Rows) {
    if (row.Cells.empty()) continue;
    any = true;
    used.Top = std::min(used.Top, r);
    used.Bottom = std::max(used.Bottom, r);
    used.Left = std::min(used.Left, row.Cells.begin()->first);
    used.Right = std::max(used.Right, row.Cells.rbegin()->first);
  }
  return any ? used : TCellRange{};
}

std::string CellsXml(const TWorksheetData& sheet, const std::string& p) {
  std::string out;
  auto open = [&](const char* tag) { out.append("<").append(p).append(tag); };
  auto close = [&](const char* tag) { out.append("</").append(p).append(tag).append(">"); };
  open("sheetData>");
  for (const auto& [r, row] : sheet.Rows) {
    open("row r=\"");
    out.append(std::to_string(r)).append("\"");
    for (const auto& [name, value] : row.Attributes) {
      out.append(" ").append(S(name)).append("=\"").append(EscapeXml(S(value))).append("\"");
    }
    out.append(">");
    for (const auto& [column, cell] : row.Cells) {
      open("c r=\"");
      out.append(CellName(r, column)).append("\"");
      if (cell.Style != 0) out.append(" s=\"").append(std::to_string(cell.Style)).append("\"");
      if (!cell.Type.empty()) out.append(" t=\"").append(EscapeXml(cell.Type)).append("\"");
      out.append(">").append(cell.Formula);
      if (cell.Type == "inlineStr" && cell.Rest.empty()) {
        open("is>");
        open("t xml:space=\"preserve\">");
        out.append(EscapeXml(cell.Value));
        close("t");
        close("is");
      } else if (cell.Type == "inlineStr") {
        out.append(cell.Rest);
      } else {
        if (!cell.Value.empty()) {
          open("v>");
          out.append(EscapeXml(cell.Value));
          close("v");
        }
        out.append(cell.Rest);
      }
      close("c");
    }
    close("row");
  }
  close("sheetData");
  return out;
}

}  // namespace

std::string TWorkbookPackage::SheetXml(TWorksheetData& sheet) {
  QDomElement root = sheet.Dom.documentElement();
  const QString prefix = Prefix(root.tagName());
  const std::string p = prefix.isEmpty() ? std::string() : S(prefix) + ":";
  // Columns and merged cells go back where the format wants them.
  std::vector<QDomElement> added;
  if (!sheet.Columns.empty()) {
    QDomElement cols = NewElement(sheet.Dom, "cols");
    for (auto it = sheet.Columns.begin(); it != sheet.Columns.end();) {
      auto end = std::next(it);
      while (end != sheet.Columns.end() && end->first == std::prev(end)->first + 1 && end->second == it->second) {
        ++end;
      }
      QDomElement col = NewElement(sheet.Dom, "col");
      col.setAttribute("min", it->first);
      col.setAttribute("max", std::prev(end)->first);
      for (const auto& [name, value] : it->second) col.setAttribute(name, value);
      cols.appendChild(col);
      it = end;
    }
    added.push_back(root.insertBefore(cols, Child(root, "sheetData")).toElement());
  }
  if (!sheet.Merges.empty()) {
    QDomElement merges = NewElement(sheet.Dom, "mergeCells");
    merges.setAttribute("count", static_cast<int>(sheet.Merges.size()));
    for (const TCellRange& range : sheet.Merges) {
      QDomElement merge = NewElement(sheet.Dom, "mergeCell");
      merge.setAttribute("ref", Q(RangeName(range)));
      merges.appendChild(merge);
    }
    added.push_back(root.insertBefore(merges, FirstAfterMergeCells(root)).toElement());
  }
  QDomElement dimension = Child(root, "dimension");
  if (!dimension.isNull()) dimension.setAttribute("ref", Q(RangeName(UsedRange(sheet))));
  std::string xml = XmlText(sheet.Dom);
  for (const QDomElement& element : added) root.removeChild(element);
  const std::string placeholder = "<" + p + "sheetData/>";
  const size_t at = xml.find(placeholder);
  if (at == std::string::npos) NotAWorkbook(Path);
  xml.replace(at, placeholder.size(), CellsXml(sheet, p));
  return xml;
}

// ---- the file ----

namespace {
// Every entry of the archive, bounded in size.
std::vector<std::pair<std::string, std::string>> ReadPackage(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) NotAWorkbook(path);
  std::unique_ptr<zip_t, decltype(&zip_discard)> owner(archive, &zip_discard);
  std::vector<std::pair<std::string, std::string>> parts;
  zip_uint64_t total = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<char> buffer(kReadChunk);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name) NotAWorkbook(path);
    const std::string partName = name;
    if (partName.empty() || partName.back() == '/') continue;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!file) NotAWorkbook(path);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> fileOwner(file, &zip_fclose);
    std::string bytes;
    for (;;) {
      const zip_int64_t read = zip_fread(file, buffer.data(), buffer.size());
      if (read < 0) NotAWorkbook(path);
      if (read == 0) break;
      bytes.append(buffer.data(), static_cast<size_t>(read));
      total += static_cast<zip_uint64_t>(read);
      if (bytes.size() > kMaxPartSize || total > kMaxPackageSize) NotAWorkbook(path);
    }
    parts.emplace_back(partName, std::move(bytes));
  }
  return parts;
}

bool StartsWithCompoundMagic(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[sizeof kCompoundFileMagic] = {};
  const ssize_t read = ::read(fd, head, sizeof head);
  ::close(fd);
  return read == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kCompoundFileMagic, sizeof head) == 0;
}
}  // namespace

void TWorkbookPackage::Read(const std::string& path) {
  if (!QFileInfo(Q(path)).isFile()) Fail(path + " が存在しません。");
  if (StartsWithCompoundMagic(path)) XlsRefused(path);
  Path = path;
  Parts = ReadPackage(path);
  ContentTypes = ParseXml(PartBytes(kContentTypesPart), path);
  const QDomDocument rootRels = ParseXml(PartBytes(kRootRelsPart), path);
  for (const QDomElement& rel : Children(rootRels.documentElement(), "Relationship")) {
    if (rel.attribute("Type").endsWith(kOfficeDocumentRel)) {
      WorkbookPart = ResolveTarget("", S(rel.attribute("Target")));
    }
  }
  if (WorkbookPart.empty()) NotAWorkbook(path);
  Workbook = ParseXml(PartBytes(WorkbookPart), path);
  if (LocalName(Workbook.documentElement().tagName()) != "workbook") NotAWorkbook(path);
  WorkbookRels = ParseXml(PartBytes(RelsPartOf(WorkbookPart)), path);
  for (const QDomElement& s : Children(SheetsElement(), "sheet")) {
    auto sheet = std::make_unique<TWorksheetData>();
    sheet->Name = S(s.attribute("name"));
    sheet->SheetElement = s;
    const QString id = s.attribute(RelIdOf(s));
    for (const QDomElement& rel : Children(WorkbookRels.documentElement(), "Relationship")) {
      if (rel.attribute("Id") == id) sheet->PartName = ResolveTarget(WorkbookPart, S(rel.attribute("Target")));
    }
    if (sheet->PartName.empty() || !FindPart(sheet->PartName)) NotAWorkbook(path);
    Sheets.push_back(std::move(sheet));
  }
  if (Sheets.empty()) NotAWorkbook(path);
}

void TWorkbookPackage::New() {
  Path = kNewBookName;
  WorkbookPart = "xl/workbook.xml";
  ContentTypes = ParseXml(kNewContentTypes, Path);
  Workbook = ParseXml(kNewWorkbook, Path);
  WorkbookRels = ParseXml(kNewWorkbookRels, Path);
  // The package order puts the content types first.
  SetPart(kContentTypesPart, "");
  SetPart(kRootRelsPart, std::string(kXmlDeclaration) + kNewRootRels);
  SetPart(WorkbookPart, "");
  SetPart(RelsPartOf(WorkbookPart), "");
  SetPart("xl/styles.xml", std::string(kXmlDeclaration) + kNewStyles);
}

namespace {
// Removes the file it names unless released.
class TTempFile {
 public:
  explicit TTempFile(std::string path) : path_(std::move(path)) {}
  ~TTempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const std::string& Path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;

// A replaced file keeps its permissions; a new one gets the usual ones.
mode_t TargetMode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & kPermissionBits;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}
}  // namespace

void TWorkbookPackage::Save(const std::string& path) {
  const QFileInfo target(Q(path));
  const std::string failed = path + " に保存できませんでした。";
  if (!QDir().mkpath(target.absolutePath())) Fail(failed);
  // The parts that changed are written anew; the rest as they were read.
  bool changed = StructureChanged || StylesDirty;
  for (const auto& sheet : Sheets) {
    if (sheet->Dirty) {
      SetPart(sheet->PartName, SheetXml(*sheet));
      changed = true;
    }
  }
  if (StylesDirty) SetPart(StylesPart, XmlText(Styles));
  if (changed) {
    // The calculation chain names cells of the sheets as they were; the
    // spreadsheet program builds it again.
    const QDomElement chain = RelOfType(kCalcChainRel);
    if (!chain.isNull()) {
      const std::string part = ResolveTarget(WorkbookPart, S(chain.attribute("Target")));
      RemovePart(part);
      RemoveOverride(part);
      RemoveRel(chain.attribute("Id"));
    }
    SetPart(WorkbookPart, XmlText(Workbook));
    SetPart(RelsPartOf(WorkbookPart), XmlText(WorkbookRels));
    SetPart(kContentTypesPart, XmlText(ContentTypes));
  }

  std::string pattern = S(target.absolutePath()) + "/." + S(target.fileName()) + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) Fail(failed + std::strerror(errno));
  ::close(fd);
  TTempFile temp(pattern);
  int error = 0;
  zip_t* archive = zip_open(temp.Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) Fail(failed);
  for (const auto& [name, bytes] : Parts) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (source) zip_source_free(source);
      const std::string reason = zip_strerror(archive);
      zip_discard(archive);
      Fail(failed + reason);
    }
  }
  if (zip_close(archive) != 0) {
    const std::string reason = zip_strerror(archive);
    zip_discard(archive);
    Fail(failed + reason);
  }
  if (::chmod(temp.Path().c_str(), TargetMode(path)) != 0 || ::rename(temp.Path().c_str(), path.c_str()) != 0) {
    Fail(failed + std::strerror(errno));
  }
  temp.Release();
  Path = path;
}
