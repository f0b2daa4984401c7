// ovxlsxpackage: the Office Open XML package under a workbook: its zip
// parts, the XML documents they hold, and the workbook's state as read from
// them. The sheet model (ovworkbook) and its formulas (ovxlsxformulas)
// build on it; no other unit uses it.
//
// A sheet is parsed when first used: its cells, columns and merged cells
// are taken out of the sheet's document into plain records and written
// back in place when the workbook is saved. What is never changed is
// written back byte for byte.
#pragma once

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/qstr.h"
#include "ui/core/ovcellnames.h"

namespace xlsx {

inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The styles part of a new workbook, or of one read without any.
inline constexpr const char* kNewStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"ＭＳ Ｐゴシック\"/><family val=\"3\"/>"
    "<charset val=\"128\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"標準\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";
inline constexpr char16_t kFirstPrintable = 0x20;
// The content type of a table's part (ovxlsxtables).
inline constexpr const char* kTableContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";

inline std::string S(const QString& text) { return text.toStdString(); }

[[noreturn]] void Fail(const std::string& message);
[[noreturn]] void NotAWorkbook(const std::string& path);
// An ".xls" workbook is of the older binary format, which this layer
// neither reads nor writes.
[[noreturn]] void XlsRefused(const std::string& path);

// Elements are matched by their local names: a package may give the main
// namespace a prefix.
std::string_view LocalName(std::string_view tag);
std::string_view Prefix(std::string_view tag);
std::vector<pugi::xml_node> Children(const pugi::xml_node& parent, std::string_view local);
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local);
bool HasChildElements(const pugi::xml_node& parent);
// Visits every element below `root` with its local name; `visit` answers
// whether to go on into that element's own children.
void ForEachElementBelow(const pugi::xml_node& root,
                         const std::function<bool(pugi::xml_node, std::string_view)>& visit);
// The name of an element of the document's main namespace, with the root's
// prefix.
std::string QualifiedName(const pugi::xml_document& doc, std::string_view local);
pugi::xml_node Root(const pugi::xml_document& doc);
// An attribute's value; `fallback` when the element has none.
std::string Attr(const pugi::xml_node& element, const char* name, const char* fallback = "");
void SetAttr(pugi::xml_node element, const char* name, const std::string& value);
void SetAttr(pugi::xml_node element, const char* name, int value);
// The relationship id attribute (r:id, whatever its prefix) of an element.
std::string RelIdOf(const pugi::xml_node& element);
// The prefix the document's root gives the relationships namespace,
// declared there when it gives none.
std::string RelPrefix(pugi::xml_document& doc);
// Parts are read keeping every text, white space alone included, and
// refused when they nest deeper than any part of a workbook does.
void ParseXml(pugi::xml_document& doc, const std::string& bytes, const std::string& path);
std::string XmlText(const pugi::xml_document& doc);
std::string NodeXml(const pugi::xml_node& node);
void SetElementText(pugi::xml_node element, const std::string& text);

// Characters an XML document can hold, all of them valid UTF-8.
bool AllXmlChars(std::string_view text);
// Cell texts keep what XML cannot carry in the spreadsheet's own escape
// _xHHHH_; a text that looks like an escape has its "_" escaped.
std::string CellTextEscaped(std::string_view text);
std::string CellTextUnescaped(std::string_view text);

// The part a relationship target names, seen from the folder of `source`.
std::string ResolveTarget(const std::string& source, const std::string& target);
std::string RelsPartOf(const std::string& part);

bool ParseInt(std::string_view text, int& value);
// "B3" -> row 3, column 2; false when the text names no cell.
bool ParseCellName(std::string_view name, int& row, int& column);
bool ParseRange(std::string_view ref, TCellRange& range);
std::string RangeName(const TCellRange& r);
// Sheet and part names compare without case.
bool SameName(const std::string& a, const std::string& b);

struct TCell {
  std::string Type;     // the cell's t: "" number, "s" shared string, "inlineStr", "str", "b", "e"
  std::string Value;    // the <v> text; an inline string's text (both escaped as in the file)
  int Style = 0;
  std::string Formula;  // the <f> element as read
  std::string Rest;     // what follows <v> as read (a rich inline string, extensions)
  // The cell's other attributes (cm, vm, ph ...), kept when its value is
  // written over.
  std::vector<std::pair<std::string, std::string>> Attributes;
};

struct TRowData {
  std::vector<std::pair<std::string, std::string>> Attributes;  // all but r and spans
  std::map<int, TCell> Cells;
};

using TAttributes = std::map<std::string, std::string>;

}  // namespace xlsx

class TArrayIndex;

struct TWorksheetData {
  std::string Name;
  std::string PartName;
  pugi::xml_node SheetElement;  // in the workbook part
  bool Loaded = false;
  bool Dirty = false;
  pugi::xml_document Dom;  // the sheet with an empty sheetData, without columns and merged cells
  std::map<int, xlsx::TRowData> Rows;
  std::map<int, xlsx::TAttributes> Columns;  // one entry a column
  std::vector<TCellRange> Merges;
  // The ranges the array formulas fill, worked out from the cells when
  // first asked and kept as cells change (ovxlsxformulas).
  std::shared_ptr<TArrayIndex> Arrays;
};

// The parts of a workbook package and what is read of them.
struct TWorkbookPackage {
  std::string Path;  // where it was read from, for messages
  std::vector<std::pair<std::string, std::string>> Parts;  // name, bytes, in package order
  pugi::xml_document ContentTypes;
  pugi::xml_document Workbook;
  pugi::xml_document WorkbookRels;
  std::string WorkbookPart;
  // The workbook part, its relationships and the content types are written
  // anew only when changed.
  bool StructureChanged = false;
  bool RelsChanged = false;
  bool TypesChanged = false;
  std::vector<std::unique_ptr<TWorksheetData>> Sheets;

  pugi::xml_document Styles;
  std::string StylesPart;
  bool StylesLoaded = false;
  bool StylesDirty = false;

  bool StringsLoaded = false;
  std::vector<std::string> SharedStrings;

  // Reads the package of an .xlsx file: its parts, the workbook and its
  // sheets' names; a file that is no workbook package raises EWorkbookError.
  void Read(const std::string& path);
  // Makes this a new package with its content types, workbook and styles,
  // without sheets.
  void New();
  // Writes the package to `path` through a new file that then replaces it,
  // so that a failed save keeps the old file; the folder is made when
  // missing.
  void Save(const std::string& path);

  // ---- parts, relationships, content types ----
  std::string* FindPart(const std::string& name);
  void SetPart(const std::string& name, std::string bytes);
  void RemovePart(const std::string& name);
  const std::string& PartBytes(const std::string& name);
  pugi::xml_node RelOfType(const char* typeEnd) const;
  std::string NewRelId() const;
  // Relative to the workbook part's folder.
  std::string RelTarget(const std::string& part) const;
  void AddRel(const std::string& id, const std::string& type, const std::string& part);
  void RemoveRel(const std::string& id);
  void AddOverride(const std::string& part, const char* type);
  void RemoveOverride(const std::string& part);
  pugi::xml_node SheetsElement() const;

  // ---- parts that hang on others (ovxlsxparts) ----
  // Gives `copy`, a copy of the part `source`, relationships of its own:
  // drawings, comments with their VML, printer settings and charts are
  // copied to parts of their own (new names, content types, relationships);
  // pictures and external targets are shared; tables are copied (their
  // names and ids are the copier's to make free); pivot tables, whose
  // caches the workbook holds, are left out. Returns the
  // relationship ids `copy` keeps, which are the source's; `copies` gets
  // the names of the parts made.
  std::set<std::string> CopyRelatedParts(const std::string& source, const std::string& copy,
                                         std::vector<std::string>& copies);
  // Removes `part` with its relationships, and every part it led to that no
  // part still in the package refers to.
  void RemovePartTree(const std::string& part);
  // Gives the workbook part the type of a file named `path`: a workbook, a
  // template, or either with macros. A workbook with macros is refused for
  // a file that cannot hold them.
  void SetWorkbookTypeFor(const std::string& path);

  // ---- what the parts hold ----
  // The sheet's cells, columns and merged cells, read on first use.
  void Load(TWorksheetData& sheet);
  const std::vector<std::string>& Strings();
  // The styles part, read on first use, or added when the package has none.
  pugi::xml_node StyleSheet();
  std::vector<pugi::xml_node> CellXfs();
  std::string SheetXml(TWorksheetData& sheet);

 private:
  void LoadRows(TWorksheetData& sheet, const pugi::xml_node& data, int styleCount);
};
