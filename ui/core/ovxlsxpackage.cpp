/*
 * Holds a workbook archive in memory as named byte parts and turns the parts that matter into
 * parsed XML: content types, the workbook, its relationships, styles and shared strings, each
 * sheet's part loaded only when asked for. Read or New sets up the package; Load moves a sheet's
 * rows, cells, columns and merged ranges out of its DOM into TWorksheetData and empties sheetData;
 * SheetXml reverses this by splicing generated cell XML into the serialized DOM at a random mark.
 * The flags StructureChanged, RelsChanged, TypesChanged, StylesDirty and each sheet's Dirty decide
 * which parts Save writes anew. Save then drops the calculation chain if anything changed, zips
 * every part in memory and hands the bytes to a whole-file save.
 */
#include "ui/core/ovxlsxpackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
#include <sstream>

#include "platform/savefile.h"
#include "platform/textwidth.h"

// The package of a workbook: its zip parts, the XML they hold, reading a
// sheet's cells out of its part and writing them back, and saving.

using namespace xlsx;

namespace {

// ---- package names and types ----
constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr const char* kRootRelsPart = "_rels/.rels";
// Both the namespace a root may declare for relationship ids (see RelPrefix) and the prefix AddRel
// puts before a type end such as "/styles" to form the full type.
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
// Both bounds count decompressed bytes as ReadPackage reads them, not the sizes the archive claims
// for its entries.
constexpr zip_uint64_t kMaxPackageSize = 1ull << 30;
// Each entry is read through one buffer of this size, so the bounds are checked after every chunk
// instead of after a whole entry.
constexpr size_t kReadChunk = 64 * 1024;
// The deepest part of a workbook (a sheet's extensions) nests about ten
// deep; a part nesting far deeper is no part of a workbook.
constexpr int kMaxPartDepth = 64;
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
// A new workbook relates only its styles; the content types, workbook and its relationships are
// written by Save, since New sets all three change flags.
constexpr const char* kNewWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";
// Stands as Path of a new workbook until Save gives it a real one, so messages built with FileName
// name this.
constexpr const char* kNewBookName = "Book";
// Children of a worksheet that come after its merged cells, in order.
const char* const kAfterMergeCells[] = {
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins",
    "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
    "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects",
    "controls", "webPublishItems", "tableParts", "extLst"};

// Only the last component of the path goes into messages, e.g. "/home/u/a.xlsx" gives "a.xlsx".
std::string FileName(const std::string& path) { return S(QFileInfo(Q(path)).fileName()); }

// Text for an XML element or attribute.
std::string EscapeXml(std::string_view text) {
  // Each character other than the five handled is copied unchanged; an apostrophe needs no escape
  // because every attribute written here is quoted with double quotes.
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
constexpr std::string_view kEscapedUnderscore = "_x005F_";

// The length check comes first so the indexed reads below stay inside the text; `at` must not
// exceed the size. "_x0041_" gives true, "_x00G1_" and "_x004_" give false.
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
// Tab, LF and CR pass; other characters below kFirstPrintable, and the non-characters U+FFFE and
// U+FFFF, are refused.
bool IsXmlChar(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= kFirstPrintable && (c < kNotCharFirst || c > kNotCharLast));
}

// Bytes that are no UTF-8 character hold no character a workbook could keep:
// each is written as the replacement character.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace

namespace xlsx {

// Every failure in this file is raised as an EWorkbookError carrying a message for the user.
[[noreturn]] void Fail(const std::string& message) { throw EWorkbookError(message); }

[[noreturn]] void NotAWorkbook(const std::string& path) {
  // The message names the file only, never its folder.
  Fail(FileName(path) + " はExcelブック(.xlsx)として読めません。");
}

[[noreturn]] void XlsRefused(const std::string& path) {
  Fail(FileName(path) + " はExcel 97-2003形式(.xls)のため読み書きできません。.xlsx形式のファイルを指定して下さい。");
}

// "x:row" gives "row"; a name without a colon is returned whole.
std::string_view LocalName(std::string_view tag) {
  const size_t colon = tag.find(':');
  return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

// "x:row" gives "x"; a name without a colon gives an empty prefix.
std::string_view Prefix(std::string_view tag) {
  const size_t colon = tag.find(':');
  return colon == std::string_view::npos ? std::string_view() : tag.substr(0, colon);
}

// Elements are matched by their local names: a package may give the main
// namespace a prefix.
std::vector<pugi::xml_node> Children(const pugi::xml_node& parent, std::string_view local) {
  // The matches are gathered first, so a caller may remove them while going through the list, as
  // Load does with cols and mergeCells.
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
    if (e.type() == pugi::node_element && LocalName(e.name()) == local) found.push_back(e);
  }
  return found;
}

// Gives the first match or a null node; pugixml treats a null node as empty, so chains such as
// Child(Child(a, "b"), "c") need no checks between steps.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
    if (e.type() == pugi::node_element && LocalName(e.name()) == local) return e;
  }
  return {};
}

bool HasChildElements(const pugi::xml_node& parent) {
  for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
    if (e.type() == pugi::node_element) return true;
  }
  return false;
}

// Depth first with an explicit stack, so no nesting depth can exhaust the call stack. `visit` sees
// each child element with its local name and returns whether to descend into it; the children of
// one element are visited in order, but their subtrees are entered last first.
void ForEachElementBelow(const pugi::xml_node& root,
                         const std::function<bool(pugi::xml_node, std::string_view)>& visit) {
  std::vector<pugi::xml_node> stack{root};
  while (!stack.empty()) {
    const pugi::xml_node e = stack.back();
    stack.pop_back();
    for (pugi::xml_node child = e.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element && visit(child, LocalName(child.name()))) stack.push_back(child);
  }
}

pugi::xml_node Root(const pugi::xml_document& doc) { return doc.document_element(); }

// Names a new element with the root's prefix, so it lands in the same namespace: a root
// "x:worksheet" makes "cols" into "x:cols".
std::string QualifiedName(const pugi::xml_document& doc, std::string_view local) {
  const std::string_view prefix = Prefix(Root(doc).name());
  return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
}

// An attribute that is present but empty gives "", not the fallback.
std::string Attr(const pugi::xml_node& element, const char* name, const char* fallback) {
  const pugi::xml_attribute a = element.attribute(name);
  return a ? a.value() : fallback;
}

// An existing attribute keeps its position and takes the new value; a missing one is appended
// last.
void SetAttr(pugi::xml_node element, const char* name, const std::string& value) {
  pugi::xml_attribute a = element.attribute(name);
  if (!a) a = element.append_attribute(name);
  a.set_value(value.c_str());
}

void SetAttr(pugi::xml_node element, const char* name, int value) { SetAttr(element, name, std::to_string(value)); }

// The relationship id attribute (r:id, whatever its prefix) of an element.
std::string RelIdOf(const pugi::xml_node& element) {
  // Gives the attribute's name, such as "r:id", not its value; Read then reads the value by that
  // name. A plain "id" is no relationship id.
  for (const pugi::xml_attribute& a : element.attributes()) {
    const std::string_view name = a.name();
    if (LocalName(name) == "id" && name != "id") return std::string(name);
  }
  return {};
}

// The prefix the document's root gives the relationships namespace,
// declared there when it gives none.
std::string RelPrefix(pugi::xml_document& doc) {
  pugi::xml_node root = Root(doc);
  for (const pugi::xml_attribute& a : root.attributes()) {
    const std::string_view name = a.name();
    if (name.starts_with("xmlns:") && std::string_view(a.value()) == kRelNamespace) {
      return std::string(LocalName(name));
    }
  }
  // When "r" is already bound to another namespace, "rr", "rrr" and so on are tried until one is
  // free.
  std::string prefix = "r";
  while (root.attribute(("xmlns:" + prefix).c_str())) prefix += "r";
  SetAttr(root, ("xmlns:" + prefix).c_str(), kRelNamespace);
  return prefix;
}

void ParseXml(pugi::xml_document& doc, const std::string& bytes, const std::string& path) {
  // Text of white space alone is a cell's value; the declaration is written
  // back with the part.
  constexpr unsigned kParseOptions = pugi::parse_full | pugi::parse_ws_pcdata;
  // Bytes that do not parse, or a document with no element, make the whole package unreadable.
  if (!doc.load_buffer(bytes.data(), bytes.size(), kParseOptions) || !Root(doc)) NotAWorkbook(path);
  // Walked without recursion: the parser builds any depth, this refuses it.
  int depth = 0;
  // Each step into a first child adds one to depth and each climb back removes one, so depth is
  // the nesting of the current node; the walk ends when the climb passes the document node.
  for (pugi::xml_node n = doc.first_child(); n;) {
    if (n.first_child()) {
      if (++depth > kMaxPartDepth) NotAWorkbook(path);
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    if (n) n = n.next_sibling();
  }
}

std::string XmlText(const pugi::xml_document& doc) {
  // Written as UTF-8, whatever the part was read in.
  const pugi::xml_node declaration = doc.first_child();
  // A declaration without an encoding is kept as it is.
  if (declaration.type() == pugi::node_declaration && declaration.attribute("encoding")) {
    declaration.attribute("encoding").set_value("UTF-8");
  }
  std::ostringstream out;
  // Documents parsed from the built-in strings carry no declaration; one is put before them, and
  // format_no_declaration keeps pugixml from adding a second.
  if (declaration.type() != pugi::node_declaration) out << kXmlDeclaration;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(out).str();
}

// Formulas and other cell children are kept as this raw text and written back verbatim by
// CellsXml.
std::string NodeXml(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
  return std::move(out).str();
}

// Every child goes, child elements included, so the element afterwards holds the text alone.
void SetElementText(pugi::xml_node element, const std::string& text) {
  while (element.first_child()) element.remove_child(element.first_child());
  element.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Invalid UTF-8 (DecodeUtf8 gives length 0) counts as a character XML cannot hold.
bool AllXmlChars(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t length = DecodeUtf8(text, i, code);
    if (length == 0 || !IsXmlChar(code)) return false;
    i += length;
  }
  return true;
}

// Worked example: a text holding U+0001 becomes "_x0001_"; a text that is itself "_x0041_" becomes
// "_x005F_x0041_", which CellTextUnescaped turns back into "_x0041_" because after the escaped "_"
// it finds no escape at "x".
std::string CellTextEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Where the text's own "_" stand: whether one starts an escape shows only
  // in what follows it in the output, escapes of later characters included.
  std::vector<size_t> underscores;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t length = DecodeUtf8(text, i, c);
    // One replacement character stands for each byte that starts no valid sequence, and the walk
    // moves on by that one byte.
    if (length == 0) {
      out += kReplacementUtf8;
      ++i;
      continue;
    }
    if (!IsXmlChar(c)) {
      char code[kEscapeLength + 1];
      // The code point goes out as four upper-case hex digits between "_x" and "_".
      std::snprintf(code, sizeof code, "_x%04X_", static_cast<unsigned>(c));
      out += code;
    } else {
      // Positions are recorded in the output, where they shift by every escape written before
      // them.
      if (c == '_') underscores.push_back(out.size());
      out.append(text, i, length);
    }
    i += length;
  }
  // A reader takes an escaped "_" whole, so each decision stands on the
  // output as built; applied from the end, earlier positions keep.
  for (auto at = underscores.rbegin(); at != underscores.rend(); ++at) {
    if (IsEscapeAt(out, *at)) out.replace(*at, 1, kEscapedUnderscore);
  }
  return out;
}

// Each escape becomes its character in UTF-8, e.g. "_x0009_" a tab; every other byte is copied, so
// invalid UTF-8 passes through unchanged.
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
  // A leading "/" names the part from the package root: "/xl/styles.xml" gives "xl/styles.xml".
  // Otherwise the target is joined to the source's folder and ".." is resolved: "../media/a.png"
  // seen from "xl/drawings/d.xml" gives "xl/media/a.png". With no slash in source, rfind gives
  // npos, npos + 1 wraps to 0, and the folder is empty.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  const std::string folder = source.substr(0, source.rfind('/') + 1);
  return S(QDir::cleanPath(Q(folder + target)));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a part in the package root, such as
// "a.xml", gives "_rels/a.xml.rels".
std::string RelsPartOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + name + ".rels";
}

// from_chars refuses a leading '+', so it is skipped here; "-3" is accepted. An empty text, a lone
// "+", trailing characters such as "12a" or a value out of int range give false.
bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const char* first = text.data();
  if (first != end && *first == '+') ++first;
  auto [stop, ec] = std::from_chars(first, end, value);
  return ec == std::errc() && stop == end && first != end;
}

// "B3" -> row 3, column 2; false when the text names no cell.
bool ParseCellName(std::string_view name, int& row, int& column) {
  // Letters are upper-cased first, so "b3" names row 3, column 2. The row must lie in
  // 1..kMaxSheetRows; the column is not bounded here, so LoadRows checks it against
  // kMaxSheetColumns itself.
  size_t letters = 0;
  while (letters < name.size() && std::isalpha(static_cast<unsigned char>(name[letters]))) ++letters;
  std::string columnName(name.substr(0, letters));
  std::transform(columnName.begin(), columnName.end(), columnName.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  column = ColumnIndex(columnName);
  return column > 0 && ParseInt(name.substr(letters), row) && row >= 1 && row <= kMaxSheetRows;
}

// A second colon makes the reference invalid, and so does a colon with nothing after it.
bool ParseRange(std::string_view ref, TCellRange& range) {
  const size_t colon = ref.find(':');
  if (colon != std::string_view::npos && ref.find(':', colon + 1) != std::string_view::npos) return false;
  if (!ParseCellName(ref.substr(0, colon), range.Top, range.Left)) return false;
  range.Bottom = range.Top;
  range.Right = range.Left;
  if (colon != std::string_view::npos && !ParseCellName(ref.substr(colon + 1), range.Bottom, range.Right)) {
    return false;
  }
  // Corners may come in any order: "C5:A1" gives Top 1, Left 1, Bottom 5, Right 3.
  if (range.Bottom < range.Top) std::swap(range.Bottom, range.Top);
  if (range.Right < range.Left) std::swap(range.Right, range.Left);
  return true;
}

// A range of one cell gives the single name, e.g. "B2", not "B2:B2".
std::string RangeName(const TCellRange& r) {
  const std::string first = CellName(r.Top, r.Left);
  return r.Top == r.Bottom && r.Left == r.Right ? first : first + ":" + CellName(r.Bottom, r.Right);
}

// Part names match regardless of case, so "XL/Workbook.xml" finds "xl/workbook.xml".
bool SameName(const std::string& a, const std::string& b) { return Q(a).compare(Q(b), Qt::CaseInsensitive) == 0; }

}  // namespace xlsx

// ---- parts ----

std::string* TWorkbookPackage::FindPart(const std::string& name) {
  // The pointer points into Parts and holds only until Parts next grows or shrinks through SetPart
  // or RemovePart.
  for (auto& [partName, bytes] : Parts) {
    if (SameName(partName, name)) return &bytes;
  }
  return nullptr;
}
// A replaced part keeps its name's spelling and its place; a new part goes last, so the archive
// keeps the order in which parts were first set.
void TWorkbookPackage::SetPart(const std::string& name, std::string bytes) {
  if (std::string* found = FindPart(name)) {
    *found = std::move(bytes);
  } else {
    Parts.emplace_back(name, std::move(bytes));
  }
}
// Every part matching the name regardless of case is removed, duplicates included.
void TWorkbookPackage::RemovePart(const std::string& name) {
  std::erase_if(Parts, [&](const auto& part) { return SameName(part.first, name); });
}
// A missing part makes the package unreadable; the reference holds as long as the pointer FindPart
// gives.
const std::string& TWorkbookPackage::PartBytes(const std::string& name) {
  if (std::string* found = FindPart(name)) return *found;
  NotAWorkbook(Path);
}

// ---- relationships and content types ----

pugi::xml_node TWorkbookPackage::SheetsElement() const { return Child(Root(Workbook), "sheets"); }

// Gives the first relationship of the workbook whose type ends so, or a null node.
pugi::xml_node TWorkbookPackage::RelOfType(const char* typeEnd) const {
  for (const pugi::xml_node& rel : Children(Root(WorkbookRels), "Relationship")) {
    if (std::string_view(rel.attribute("Type").value()).ends_with(typeEnd)) return rel;
  }
  return {};
}
// The lowest free number is taken: with rId1 and rId3 in use, rId2.
std::string TWorkbookPackage::NewRelId() const {
  std::set<std::string> used;
  for (const pugi::xml_node& rel : Children(Root(WorkbookRels), "Relationship")) used.insert(Attr(rel, "Id"));
  for (int n = 1;; ++n) {
    const std::string id = "rId" + std::to_string(n);
    if (!used.count(id)) return id;
  }
}
// Relative to the workbook part's folder.
std::string TWorkbookPackage::RelTarget(const std::string& part) const {
  // With the workbook at "xl/workbook.xml", "xl/styles.xml" becomes "styles.xml" and
  // "docProps/x.xml" becomes the absolute "/docProps/x.xml".
  const std::string folder = WorkbookPart.substr(0, WorkbookPart.rfind('/') + 1);
  return part.rfind(folder, 0) == 0 ? part.substr(folder.size()) : "/" + part;
}
// The type is always built from kRelNamespace, whatever namespace the package used for its other
// relationships.
void TWorkbookPackage::AddRel(const std::string& id, const std::string& type, const std::string& part) {
  pugi::xml_node rel = Root(WorkbookRels).append_child(QualifiedName(WorkbookRels, "Relationship").c_str());
  SetAttr(rel, "Id", id);
  SetAttr(rel, "Type", std::string(kRelNamespace) + type);
  SetAttr(rel, "Target", RelTarget(part));
  RelsChanged = true;
}
// The removal runs before the ||, so each match is removed; RelsChanged becomes true only when
// something was removed.
void TWorkbookPackage::RemoveRel(const std::string& id) {
  for (const pugi::xml_node& rel : Children(Root(WorkbookRels), "Relationship")) {
    if (Attr(rel, "Id") == id) RelsChanged = Root(WorkbookRels).remove_child(rel) || RelsChanged;
  }
}
// Override part names are absolute, hence the leading "/" that package part names lack.
void TWorkbookPackage::AddOverride(const std::string& part, const char* type) {
  pugi::xml_node o = Root(ContentTypes).append_child(QualifiedName(ContentTypes, "Override").c_str());
  SetAttr(o, "PartName", "/" + part);
  SetAttr(o, "ContentType", type);
  TypesChanged = true;
}
// Names are compared regardless of case, and every matching Override is removed.
void TWorkbookPackage::RemoveOverride(const std::string& part) {
  for (const pugi::xml_node& o : Children(Root(ContentTypes), "Override")) {
    if (SameName(Attr(o, "PartName"), "/" + part)) TypesChanged = Root(ContentTypes).remove_child(o) || TypesChanged;
  }
}

// ---- reading the parts ----

pugi::xml_node TWorkbookPackage::StyleSheet() {
  // Loaded once, at the first call. A workbook without styles is given a styles part beside the
  // workbook part, e.g. "xl/styles.xml", with its relationship, content type and the built-in
  // sheet; it is marked dirty and structural so that Save writes all of them.
  if (!StylesLoaded) {
    StylesLoaded = true;
    const pugi::xml_node rel = RelOfType(kStylesRel);
    if (!rel) {
      StylesPart = ResolveTarget(WorkbookPart, "styles.xml");
      AddRel(NewRelId(), kStylesRel, StylesPart);
      AddOverride(StylesPart, kStylesType);
      ParseXml(Styles, kNewStyles, Path);
      StylesDirty = true;
      StructureChanged = true;
    } else {
      StylesPart = ResolveTarget(WorkbookPart, Attr(rel, "Target"));
      ParseXml(Styles, PartBytes(StylesPart), Path);
    }
  }
  return Root(Styles);
}
// Calling this may create the styles part, as StyleSheet shows.
std::vector<pugi::xml_node> TWorkbookPackage::CellXfs() { return Children(Child(StyleSheet(), "cellXfs"), "xf"); }

namespace {

// The text of a string item, its runs' texts one after another; white
// space alone is text too.
std::string InlineText(const pugi::xml_node& is) {
  // Only children named "t" and "r" count, and of each run only its first "t"; other children,
  // such as phonetic runs, add nothing.
  std::string text;
  for (pugi::xml_node e = is.first_child(); e; e = e.next_sibling()) {
    const std::string_view local = LocalName(e.name());
    if (local == "t") text += e.text().get();
    if (local == "r") text += Child(e, "t").text().get();
  }
  return text;
}

// A style the styles part defines; any other stands for the default one,
// so that a style added later never takes its place.
int KnownStyle(std::string_view text, int styleCount) {
  // With styleCount 5, "3" gives 3, while "7", "-1" and "x" all give 0.
  int style = 0;
  if (!ParseInt(text, style) || style < 0 || style >= styleCount) return 0;
  return style;
}

}  // namespace

// A row without "r" takes the previous row's number plus one, and a cell without "r" the previous
// column plus one; a row number out of range or a cell naming another row makes the package
// unreadable.
void TWorkbookPackage::LoadRows(TWorksheetData& sheet, const pugi::xml_node& data, int styleCount) {
  int lastRow = 0;
  for (const pugi::xml_node& rowElement : Children(data, "row")) {
    int r = lastRow + 1;
    if (rowElement.attribute("r") && !ParseInt(rowElement.attribute("r").value(), r)) NotAWorkbook(Path);
    if (r < 1 || r > kMaxSheetRows) NotAWorkbook(Path);
    lastRow = r;
    TRowData& row = sheet.Rows[r];
    for (const pugi::xml_attribute& a : rowElement.attributes()) {
      const std::string_view name = a.name();
      // The style index is clamped through KnownStyle; "spans" is dropped here and CellsXml never
      // writes it.
      if (name == "s") {
        row.Attributes.emplace_back(name, std::to_string(KnownStyle(a.value(), styleCount)));
      } else if (name != "r" && name != "spans") {
        row.Attributes.emplace_back(name, a.value());
      }
    }
    int lastColumn = 0;
    for (const pugi::xml_node& c : Children(rowElement, "c")) {
      int cellRow = r;
      int column = lastColumn + 1;
      if (c.attribute("r") && (!ParseCellName(c.attribute("r").value(), cellRow, column) || cellRow != r)) {
        NotAWorkbook(Path);
      }
      // ParseCellName does not bound the column, so this check keeps every stored column within
      // the sheet.
      if (column > kMaxSheetColumns) NotAWorkbook(Path);
      lastColumn = column;
      TCell cell;
      cell.Type = Attr(c, "t");
      cell.Style = KnownStyle(Attr(c, "s", "0"), styleCount);
      for (const pugi::xml_attribute& a : c.attributes()) {
        const std::string_view name = a.name();
        if (name != "r" && name != "s" && name != "t") cell.Attributes.emplace_back(name, a.value());
      }
      for (pugi::xml_node part = c.first_child(); part; part = part.next_sibling()) {
        if (part.type() != pugi::node_element) continue;
        const std::string_view local = LocalName(part.name());
        // Formula children are kept as raw XML and several of them are concatenated, to be written
        // back before the value.
        if (local == "f") {
          cell.Formula += NodeXml(part);
        } else if (local == "v") {
          cell.Value = part.text().get();
        } else {
          // An inline string's text becomes the cell's value while its XML is kept in Rest; any
          // other child, such as an extension list, is kept in Rest alone.
          if (local == "is") cell.Value = InlineText(part);
          cell.Rest += NodeXml(part);
        }
      }
      // A second cell with the same column in one row replaces the first.
      row.Cells[column] = std::move(cell);
    }
  }
}

// Calling it again does nothing, so the DOM is emptied only once.
void TWorkbookPackage::Load(TWorksheetData& sheet) {
  if (sheet.Loaded) return;
  ParseXml(sheet.Dom, PartBytes(sheet.PartName), Path);
  pugi::xml_node root = Root(sheet.Dom);
  // A part whose root is no worksheet, such as a chart sheet, fails with a message naming the
  // sheet.
  if (LocalName(root.name()) != "worksheet") Fail("シート " + sheet.Name + " にはセルがありません。");
  pugi::xml_node data = Child(root, "sheetData");
  if (!data) NotAWorkbook(Path);
  // Reading the style count may create the styles part.
  const int styleCount = static_cast<int>(CellXfs().size());
  LoadRows(sheet, data, styleCount);
  // The cells are written back in place of the emptied element.
  while (data.first_child()) data.remove_child(data.first_child());
  // Each <col> range is spread into one entry per column: min 2, max 4 gives columns 2, 3 and 4,
  // each with a copy of the attributes. The element is then removed, and SheetXml builds it again
  // before sheetData.
  for (const pugi::xml_node& cols : Children(root, "cols")) {
    for (const pugi::xml_node& col : Children(cols, "col")) {
      int min = 0, max = 0;
      if (!ParseInt(col.attribute("min").value(), min) || !ParseInt(col.attribute("max").value(), max) || min < 1 ||
          max > kMaxSheetColumns || max < min) {
        NotAWorkbook(Path);
      }
      TAttributes attributes;
      for (const pugi::xml_attribute& a : col.attributes()) {
        const std::string name = a.name();
        if (name == "style") {
          attributes[name] = std::to_string(KnownStyle(a.value(), styleCount));
        } else if (name != "min" && name != "max") {
          attributes[name] = a.value();
        }
      }
      for (int column = min; column <= max; ++column) sheet.Columns[column] = attributes;
    }
    root.remove_child(cols);
  }
  // Merged ranges that do not parse are dropped without a message; the element is removed and
  // SheetXml rebuilds it.
  for (const pugi::xml_node& merges : Children(root, "mergeCells")) {
    for (const pugi::xml_node& merge : Children(merges, "mergeCell")) {
      TCellRange range;
      if (ParseRange(merge.attribute("ref").value(), range)) sheet.Merges.push_back(range);
    }
    root.remove_child(merges);
  }
  sheet.Loaded = true;
}

// Loaded once; with no shared strings relationship the list stays empty. An index in a cell's
// value is a position in this list.
const std::vector<std::string>& TWorkbookPackage::Strings() {
  if (StringsLoaded) return SharedStrings;
  StringsLoaded = true;
  const pugi::xml_node rel = RelOfType(kSharedStringsRel);
  if (!rel) return SharedStrings;
  const std::string part = ResolveTarget(WorkbookPart, Attr(rel, "Target"));
  pugi::xml_document doc;
  ParseXml(doc, PartBytes(part), Path);
  for (const pugi::xml_node& si : Children(Root(doc), "si")) SharedStrings.push_back(InlineText(si));
  return SharedStrings;
}

// ---- writing a sheet ----

namespace {

// Where merged cells go: before the first child that follows them.
pugi::xml_node FirstAfterMergeCells(const pugi::xml_node& root) {
  // Gives the first element whose local name is listed in kAfterMergeCells, or a null node when
  // none exists, in which case merged cells go last.
  for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    const std::string_view local = LocalName(e.name());
    for (const char* n : kAfterMergeCells)
      if (local == n) return e;
  }
  return {};
}

// Starts at the far corners and narrows with every row that has cells, taking the first and last
// column of each row; rows 2 (cells B..D) and 5 (cell A) give A2:D5. A sheet with no cells gives a
// default range.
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

// `p` is the root's prefix with its colon, or empty. A row is written even when it holds no cells;
// a style of 0 and an empty type are left out.
std::string CellsXml(const TWorksheetData& sheet, const std::string& p) {
  std::string out;
  auto open = [&](const char* tag) { out.append("<").append(p).append(tag); };
  auto close = [&](const char* tag) { out.append("</").append(p).append(tag).append(">"); };
  open("sheetData>");
  for (const auto& [r, row] : sheet.Rows) {
    open("row r=\"");
    out.append(std::to_string(r)).append("\"");
    for (const auto& [name, value] : row.Attributes) {
      out.append(" ").append(name).append("=\"").append(EscapeXml(value)).append("\"");
    }
    out.append(">");
    for (const auto& [column, cell] : row.Cells) {
      open("c r=\"");
      out.append(CellName(r, column)).append("\"");
      if (cell.Style != 0) out.append(" s=\"").append(std::to_string(cell.Style)).append("\"");
      if (!cell.Type.empty()) out.append(" t=\"").append(EscapeXml(cell.Type)).append("\"");
      for (const auto& [name, value] : cell.Attributes) {
        out.append(" ").append(name).append("=\"").append(EscapeXml(value)).append("\"");
      }
      out.append(">").append(cell.Formula);
      // An inline string with no kept XML has a value set here and gets a new <is><t> with
      // preserved spaces; with kept XML that XML is written as read and Value is not used.
      if (cell.Type == "inlineStr" && cell.Rest.empty()) {
        open("is>");
        open("t xml:space=\"preserve\">");
        out.append(EscapeXml(cell.Value));
        close("t");
        close("is");
      } else if (cell.Type == "inlineStr") {
        out.append(cell.Rest);
      } else {
        // An empty value writes no <v> at all.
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

// Needs the sheet loaded: sheetData must be empty and the columns and merged ranges must sit in
// the sheet data, not in the DOM.
std::string TWorkbookPackage::SheetXml(TWorksheetData& sheet) {
  pugi::xml_node root = Root(sheet.Dom);
  const std::string_view prefix = Prefix(root.name());
  const std::string p = prefix.empty() ? std::string() : std::string(prefix) + ":";
  // Columns and merged cells go back where the format wants them.
  std::vector<pugi::xml_node> added;
  pugi::xml_node data = Child(root, "sheetData");
  // Consecutive columns with attributes equal to the run's first become one <col>: columns 2, 3, 4
  // alike and 6 alike give min 2 max 4, then min 6 max 6, since the gap at 5 ends the run.
  if (!sheet.Columns.empty()) {
    pugi::xml_node cols = root.insert_child_before(QualifiedName(sheet.Dom, "cols").c_str(), data);
    for (auto it = sheet.Columns.begin(); it != sheet.Columns.end();) {
      auto end = std::next(it);
      while (end != sheet.Columns.end() && end->first == std::prev(end)->first + 1 && end->second == it->second) {
        ++end;
      }
      pugi::xml_node col = cols.append_child(QualifiedName(sheet.Dom, "col").c_str());
      SetAttr(col, "min", it->first);
      SetAttr(col, "max", std::prev(end)->first);
      for (const auto& [name, value] : it->second) SetAttr(col, name.c_str(), value);
      it = end;
    }
    added.push_back(cols);
  }
  if (!sheet.Merges.empty()) {
    const pugi::xml_node after = FirstAfterMergeCells(root);
    const std::string name = QualifiedName(sheet.Dom, "mergeCells");
    // The merged cells take their place before the first element the format puts after them.
    pugi::xml_node merges = after ? root.insert_child_before(name.c_str(), after) : root.append_child(name.c_str());
    SetAttr(merges, "count", static_cast<int>(sheet.Merges.size()));
    for (const TCellRange& range : sheet.Merges) {
      SetAttr(merges.append_child(QualifiedName(sheet.Dom, "mergeCell").c_str()), "ref", RangeName(range));
    }
    added.push_back(merges);
  }
  pugi::xml_node dimension = Child(root, "dimension");
  // The dimension, if present, is set to the range UsedRange computes from the sheet data.
  if (dimension) SetAttr(dimension, "ref", RangeName(UsedRange(sheet)));
  // The cells take the place of a mark no text of the part can hold.
  const std::string mark = "orv-cells-" + std::to_string(QRandomGenerator::global()->generate64());
  // The mark is a processing instruction inside the emptied sheetData, so serialization places it
  // exactly where the cells belong.
  pugi::xml_node placeholder = data.append_child(pugi::node_pi);
  placeholder.set_name(mark.c_str());
  // Once the text is taken, the mark and the added elements are removed, leaving the DOM as Load
  // left it so that SheetXml can run again.
  std::string xml = XmlText(sheet.Dom);
  data.remove_child(placeholder);
  for (const pugi::xml_node& element : added) root.remove_child(element);
  const std::string printed = "<?" + mark + "?>";
  const size_t at = xml.find(printed);
  // A mark missing from the text makes the package unreadable.
  if (at == std::string::npos) NotAWorkbook(Path);
  const std::string cells = CellsXml(sheet, p);
  // The emptied element around the mark is written as the cells' own.
  const size_t open = xml.rfind('<', at - 1);
  const size_t close = xml.find('>', at + printed.size());
  if (open == std::string::npos || close == std::string::npos) NotAWorkbook(Path);
  xml.replace(open, close + 1 - open, cells);
  return xml;
}

// ---- the file ----

namespace {
// Every entry of the archive, bounded in size.
std::vector<std::pair<std::string, std::string>> ReadPackage(const std::string& path) {
  // Entries whose names end in "/" are folders and are skipped; entries with the same name are all
  // kept, and FindPart then finds the first.
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) NotAWorkbook(path);
  std::unique_ptr<zip_t, decltype(&zip_discard)> owner(archive, &zip_discard);
  std::vector<std::pair<std::string, std::string>> parts;
  zip_uint64_t total = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<char> buffer(kReadChunk);
  for (zip_int64_t i = 0; i < count; ++i) {
    // ZIP_FL_ENC_GUESS lets libzip decide the encoding of each stored name.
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
      // The limits are checked after every chunk, so an oversized entry fails before it is read
      // whole.
      if (bytes.size() > kMaxPartSize || total > kMaxPackageSize) NotAWorkbook(path);
    }
    parts.emplace_back(partName, std::move(bytes));
  }
  return parts;
}

// Only the first four bytes are compared; a file that cannot be opened or is shorter gives false,
// and zip_open then decides.
bool StartsWithCompoundMagic(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[sizeof kCompoundFileMagic] = {};
  const ssize_t read = ::read(fd, head, sizeof head);
  ::close(fd);
  return read == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kCompoundFileMagic, sizeof head) == 0;
}
}  // namespace

// The order matters: the file must exist, a compound file is refused before unzipping, then come
// content types, root relationships, the workbook named by the officeDocument relationship (the
// last one wins), its relationships, and last each sheet's part.
void TWorkbookPackage::Read(const std::string& path) {
  if (!QFileInfo(Q(path)).isFile()) Fail(path + " が存在しません。");
  if (StartsWithCompoundMagic(path)) XlsRefused(path);
  Path = path;
  Parts = ReadPackage(path);
  ParseXml(ContentTypes, PartBytes(kContentTypesPart), path);
  pugi::xml_document rootRels;
  ParseXml(rootRels, PartBytes(kRootRelsPart), path);
  for (const pugi::xml_node& rel : Children(Root(rootRels), "Relationship")) {
    if (std::string_view(rel.attribute("Type").value()).ends_with(kOfficeDocumentRel)) {
      // Resolved from the package root, since the source is empty.
      WorkbookPart = ResolveTarget("", Attr(rel, "Target"));
    }
  }
  if (WorkbookPart.empty()) NotAWorkbook(path);
  ParseXml(Workbook, PartBytes(WorkbookPart), path);
  if (LocalName(Root(Workbook).name()) != "workbook") NotAWorkbook(path);
  ParseXml(WorkbookRels, PartBytes(RelsPartOf(WorkbookPart)), path);
  for (const pugi::xml_node& s : Children(SheetsElement(), "sheet")) {
    auto sheet = std::make_unique<TWorksheetData>();
    sheet->Name = Attr(s, "name");
    sheet->SheetElement = s;
    // The sheet's relationship id is read under the attribute name RelIdOf gives, e.g. "r:id".
    const std::string id = Attr(s, RelIdOf(s).c_str());
    for (const pugi::xml_node& rel : Children(Root(WorkbookRels), "Relationship")) {
      if (Attr(rel, "Id") == id) sheet->PartName = ResolveTarget(WorkbookPart, Attr(rel, "Target"));
    }
    // Each sheet must resolve to a part that exists; a package without sheets fails below as well.
    if (sheet->PartName.empty() || !FindPart(sheet->PartName)) NotAWorkbook(path);
    Sheets.push_back(std::move(sheet));
  }
  if (Sheets.empty()) NotAWorkbook(path);
}

// The workbook, its relationships and the content types get empty bytes only to fix their places
// in the archive; Save fills them because all three change flags are set.
void TWorkbookPackage::New() {
  Path = kNewBookName;
  WorkbookPart = "xl/workbook.xml";
  ParseXml(ContentTypes, kNewContentTypes, Path);
  ParseXml(Workbook, kNewWorkbook, Path);
  ParseXml(WorkbookRels, kNewWorkbookRels, Path);
  // The package order puts the content types first.
  SetPart(kContentTypesPart, "");
  SetPart(kRootRelsPart, std::string(kXmlDeclaration) + kNewRootRels);
  SetPart(WorkbookPart, "");
  SetPart(RelsPartOf(WorkbookPart), "");
  SetPart("xl/styles.xml", std::string(kXmlDeclaration) + kNewStyles);
  StructureChanged = RelsChanged = TypesChanged = true;
}

namespace {
// Folders made while saving are readable and writable by their owner only.
constexpr mode_t kNewFolderMode = 0700;

// Each missing folder of `folder` is made the user's alone.
bool MakeFolders(const QString& folder) {
  const QFileInfo info(folder);
  if (info.isDir()) return true;
  if (info.exists() || !MakeFolders(info.absolutePath())) return false;
  return ::mkdir(QFile::encodeName(folder).constData(), kNewFolderMode) == 0 || QFileInfo(folder).isDir();
}

// A zip archive built in memory: the file is written by the program's
// whole-file save, so no temporary of libzip's is ever left beside it.
class TMemoryZip {
 public:
  // Builds an empty buffer source and opens a new archive on it. If opening fails, the source is
  // freed and Fail throws from the constructor, so the destructor never runs.
  explicit TMemoryZip(const std::string& failed) : failed_(failed) {
    zip_error_t error;
    zip_error_init(&error);
    memory_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (memory_) {
      archive_ = zip_open_from_source(memory_, ZIP_TRUNCATE, &error);
      // The archive's close drops its hold; ours keeps the bytes readable.
      if (archive_) zip_source_keep(memory_);
      else zip_source_free(memory_);
    }
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!archive_) Fail(failed_ + reason);
  }
  // If Bytes was never reached, the archive is discarded unwritten; freeing the source drops the
  // hold taken in the constructor.
  ~TMemoryZip() {
    if (archive_) zip_discard(archive_);
    zip_source_free(memory_);
  }
  TMemoryZip(const TMemoryZip&) = delete;
  TMemoryZip& operator=(const TMemoryZip&) = delete;

  // The bytes stay the caller's until Bytes has been called.
  void Add(const std::string& name, const std::string& bytes) {
    // The buffer is not copied (freep 0), so the string must outlive the zip_close in Bytes; the
    // same name replaces an earlier entry because of ZIP_FL_OVERWRITE.
    zip_source_t* source = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
    if (!source || zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (source) zip_source_free(source);
      Fail(failed_ + zip_strerror(archive_));
    }
  }
  // Closes the archive and gives the package's bytes.
  std::string Bytes() {
    // zip_close writes the whole archive into the memory source; archive_ is cleared only on
    // success, so a failed close still leaves it to the destructor to discard.
    if (zip_close(archive_) != 0) Fail(failed_ + zip_strerror(archive_));
    archive_ = nullptr;
    std::string bytes;
    // The size is found by seeking to the end, and all of it is read from the start; a short read
    // or a failed seek leaves size at -1.
    if (zip_source_open(memory_) != 0) Fail(failed_ + zip_error_strerror(zip_source_error(memory_)));
    zip_int64_t size = -1;
    if (zip_source_seek(memory_, 0, SEEK_END) == 0) size = zip_source_tell(memory_);
    if (size >= 0 && zip_source_seek(memory_, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<size_t>(size));
      if (zip_source_read(memory_, bytes.data(), static_cast<zip_uint64_t>(size)) != size) size = -1;
    }
    // The reason is taken before closing the source, while its error is still set.
    const std::string reason = zip_error_strerror(zip_source_error(memory_));
    zip_source_close(memory_);
    if (size < 0) Fail(failed_ + reason);
    return bytes;
  }

 private:
  std::string failed_;
  zip_source_t* memory_ = nullptr;
  zip_t* archive_ = nullptr;
};
}  // namespace

void TWorkbookPackage::Save(const std::string& path) {
  const QFileInfo target(Q(path));
  const std::string failed = path + " に保存できませんでした。";
  // Missing folders are made first; if they cannot be made nothing is written.
  if (!MakeFolders(target.absolutePath())) Fail(failed);
  // The parts that changed are written anew; the rest as they were read.
  SetWorkbookTypeFor(path);
  // Styles or workbook changes count as changes even when no sheet is dirty.
  bool changed = StructureChanged || StylesDirty;
  for (const auto& sheet : Sheets) {
    if (sheet->Dirty) {
      // Only dirty sheets are rebuilt; the others keep the bytes they were read with.
      SetPart(sheet->PartName, SheetXml(*sheet));
      changed = true;
    }
  }
  if (StylesDirty) SetPart(StylesPart, XmlText(Styles));
  // The calculation chain goes with its part, its content type and its relationship, and RemoveRel
  // then marks the relationships changed, so they are written below.
  if (changed) {
    // The calculation chain names cells of the sheets as they were; the
    // spreadsheet program builds it again.
    const pugi::xml_node chain = RelOfType(kCalcChainRel);
    if (chain) {
      const std::string part = ResolveTarget(WorkbookPart, Attr(chain, "Target"));
      RemovePart(part);
      RemoveOverride(part);
      RemoveRel(Attr(chain, "Id"));
    }
  }
  // These three parts are written after the calculation chain is removed, so they no longer name
  // it.
  if (StructureChanged) SetPart(WorkbookPart, XmlText(Workbook));
  if (RelsChanged) SetPart(RelsPartOf(WorkbookPart), XmlText(WorkbookRels));
  if (TypesChanged) SetPart(kContentTypesPart, XmlText(ContentTypes));

  // The archive is built only after every SetPart, because Add keeps pointers into the strings of
  // Parts, which must not change until Bytes has run.
  TMemoryZip archive(failed);
  // Parts enter the archive in the order of Parts, so a new workbook has its content types first.
  for (const auto& [name, bytes] : Parts) archive.Add(name, bytes);
  // A new workbook is a document like any other the user makes: it takes
  // the umask; a replaced one keeps the permissions of the user's own file.
  if (const int error = platform::SaveFileWhole(path, archive.Bytes()); error != 0)
    Fail(failed + platform::SaveFailureReason(path, error));
  // Path names the new file only after it has been saved without error.
  Path = path;
}
