/*
 * Finds a workbook's table parts, either through the content type overrides or through a sheet's
 * relationships, and parses each one from the package bytes to read or rewrite its names. After a
 * sheet copy, each copied table is renamed to its old name plus "_" and the lowest number from 2
 * that no table name, display name or defined name in the book already uses, compared case-folded.
 * It also takes the next id above the book's largest, and the renames go to MapSheetTables. Before
 * writing, tables on loaded, changed sheets get their columns renamed from the header row, and
 * those renames go to MapBookTables.
 */
#include "ui/core/ovxlsxtables.h"

#include <set>

#include "ui/core/ovformularefs.h"
#include "ui/core/ovxlsxformulas.h"

// Tables are found through their sheets' relationships and the content
// types; a table's name is its display name, which formulas use.

using namespace xlsx;

namespace book_tables {

// Relationship types end alike in the transitional and the strict schemas.
constexpr std::string_view kTableRelEnd = "/table";
// A relationship with this TargetMode points outside the package, so it names no table part.
constexpr const char* kExternalTarget = "External";
constexpr const char* kCopySeparator = "_";
// The number the first duplicate takes, both for copied tables ("T_2") and for column names
// ("Qty2").
constexpr int kFirstCopyNumber = 2;
// A headerRowCount of "0" marks a table without a header row, whose columns are not named from
// cells.
constexpr const char* kNoHeaderRow = "0";

// Names compare without case: a table's and a defined name's share one
// space in the book.
QString Folded(const std::string& name) { return Q(name).toCaseFolded(); }

// The first Override whose PartName matches "/" plus `part`, as SameName compares them, decides; a
// part without an override is not a table.
bool IsTablePart(const TWorkbookPackage& book, const std::string& part) {
  for (const pugi::xml_node& o : Children(Root(book.ContentTypes), "Override")) {
    if (SameName(Attr(o, "PartName"), "/" + part)) return Attr(o, "ContentType") == kTableContentType;
  }
  return false;
}

std::vector<std::string> BookTableParts(TWorkbookPackage& book) {
  std::vector<std::string> parts;
  for (const pugi::xml_node& o : Children(Root(book.ContentTypes), "Override")) {
    // Override part names begin with "/", which is cut off to match the package's own part names.
    const std::string part = Attr(o, "PartName").substr(1);
    if (Attr(o, "ContentType") == kTableContentType && book.FindPart(part)) parts.push_back(part);
  }
  return parts;
}

std::vector<std::string> TablePartsOf(TWorkbookPackage& book, const std::string& sheetPart) {
  // A sheet without a relationships part has no tables; otherwise each internal relationship whose
  // type ends in "/table" is resolved against the sheet part, and targets missing from the package
  // are dropped.
  const std::string* bytes = book.FindPart(RelsPartOf(sheetPart));
  if (!bytes) return {};
  pugi::xml_document rels;
  ParseXml(rels, *bytes, book.Path);
  std::vector<std::string> parts;
  for (const pugi::xml_node& rel : Children(Root(rels), "Relationship")) {
    if (!std::string_view(rel.attribute("Type").value()).ends_with(kTableRelEnd) ||
        Attr(rel, "TargetMode") == kExternalTarget) {
      continue;
    }
    const std::string part = ResolveTarget(sheetPart, Attr(rel, "Target"));
    if (book.FindPart(part)) parts.push_back(part);
  }
  return parts;
}

std::string TableName(const pugi::xml_node& table) {
  // Falls back to the name attribute when there is no display name.
  return Attr(table, "displayName", Attr(table, "name").c_str());
}

// What a header cell shows, and whether it holds it as text; a formula's
// cell shows no name of its own.
struct THeader {
  bool Formula = false;
  bool HeldAsText = false;
  std::string Text;
};

THeader HeaderOf(TWorkbookPackage& book, const TWorksheetData& sheet, int row, int column) {
  // A missing row or cell, or a shared string index that does not parse or is out of range, gives
  // an empty header not held as text.
  const auto r = sheet.Rows.find(row);
  if (r == sheet.Rows.end()) return {};
  const auto c = r->second.Cells.find(column);
  if (c == r->second.Cells.end()) return {};
  const TCell& cell = c->second;
  if (!cell.Formula.empty()) return {true, false, {}};
  if (cell.Type == "s") {
    int index = -1;
    const std::vector<std::string>& strings = book.Strings();
    if (ParseInt(cell.Value, index) && index >= 0 && index < static_cast<int>(strings.size())) {
      return {false, true, CellTextUnescaped(strings[static_cast<size_t>(index)])};
    }
    return {};
  }
  // Inline and formula string values count as text; a boolean shows TRUE or FALSE, and anything
  // else, such as a number, shows its stored value and is not held as text.
  if (cell.Type == "inlineStr" || cell.Type == "str") return {false, true, CellTextUnescaped(cell.Value)};
  if (cell.Type == "b") return {false, false, cell.Value == "1" ? "TRUE" : "FALSE"};
  return {false, false, cell.Value};
}

void SetHeaderText(TWorksheetData& sheet, int row, int column, const std::string& text) {
  // Indexing creates the row and cell when absent; clearing Rest leaves the cell holding only the
  // inline text, and Dirty marks the sheet to be written.
  TCell& cell = sheet.Rows[row].Cells[column];
  cell.Type = "inlineStr";
  cell.Value = CellTextEscaped(text);
  cell.Rest.clear();
  sheet.Dirty = true;
}

// A table's columns named by its header row; the change made, if any.
std::optional<TTableRefChange> NameColumns(TWorkbookPackage& book, TWorksheetData& sheet, pugi::xml_node table) {
  TCellRange ref;
  // Tables without a header row, or with a ref that does not parse, are left unchanged.
  if (Attr(table, "headerRowCount") == kNoHeaderRow || !ParseRange(Attr(table, "ref"), ref)) return std::nullopt;
  TTableRefChange change{TableName(table), TableName(table), {}};
  std::set<QString> taken;
  int column = ref.Left;
  for (pugi::xml_node tableColumn : Children(Child(table, "tableColumns"), "tableColumn")) {
    // Columns pair with header cells left to right from ref.Left; tableColumn elements beyond the
    // ref's width are not visited.
    if (column > ref.Right) break;
    // A name keeps what XML cannot hold as the cell texts do ("_x000A_").
    const std::string stored = Attr(tableColumn, "name");
    const std::string old = CellTextUnescaped(stored);
    const THeader header = HeaderOf(book, sheet, ref.Top, column);
    // A formula or empty header keeps the column's old name, so an emptied header cell gets that
    // name written back.
    const std::string base = header.Formula || header.Text.empty() ? old : header.Text;
    std::string wanted = base;
    // Names taken by earlier columns, compared case-folded, get 2, 3 ... appended to the base:
    // headers Qty, qty, Qty give Qty, qty2, Qty3.
    for (int n = kFirstCopyNumber; taken.count(Folded(wanted)); ++n) wanted = base + std::to_string(n);
    taken.insert(Folded(wanted));
    // The cell is rewritten when it shows another name or holds it as a non-text value, such as a
    // number; formula headers are never touched.
    if (!header.Formula && (!header.HeldAsText || header.Text != wanted)) SetHeaderText(sheet, ref.Top, column, wanted);
    if (wanted != old) {
      SetAttr(tableColumn, "name", CellTextEscaped(wanted));
      // The change pairs the old name as stored, escaped, with the new name unescaped.
      change.Columns.emplace_back(stored, wanted);
    }
    ++column;
  }
  if (change.Columns.empty()) return std::nullopt;
  return change;
}

}  // namespace book_tables

std::vector<std::string> SheetTableNames(TWorkbookPackage& book, const std::string& sheetPart) {
  using namespace book_tables;
  std::vector<std::string> names;
  for (const std::string& part : TablePartsOf(book, sheetPart)) {
    pugi::xml_document table;
    ParseXml(table, book.PartBytes(part), book.Path);
    names.push_back(TableName(Root(table)));
  }
  return names;
}

void RenameCopiedTables(TWorkbookPackage& book, TWorksheetData& copy, const std::vector<std::string>& copies) {
  using namespace book_tables;
  std::set<QString> used;
  int lastId = 0;
  for (const std::string& part : BookTableParts(book)) {
    pugi::xml_document table;
    ParseXml(table, book.PartBytes(part), book.Path);
    used.insert(Folded(TableName(Root(table))));
    used.insert(Folded(Attr(Root(table), "name")));
    int id = 0;
    // Ids that do not parse are ignored; copies get ids counting up from the largest one that
    // does.
    if (ParseInt(Attr(Root(table), "id"), id)) lastId = std::max(lastId, id);
  }
  for (const pugi::xml_node& name : Children(Child(Root(book.Workbook), "definedNames"), "definedName")) {
    used.insert(Folded(Attr(name, "name")));
  }
  std::vector<TTableRefChange> changes;
  for (const std::string& part : copies) {
    // Only copied parts registered as tables are renamed.
    if (!IsTablePart(book, part)) continue;
    pugi::xml_document table;
    ParseXml(table, book.PartBytes(part), book.Path);
    const std::string old = TableName(Root(table));
    std::string name;
    // The name starts empty so the loop runs at least once: a table T, with T_2 taken, becomes
    // T_3.
    for (int n = kFirstCopyNumber; name.empty() || used.count(Folded(name)); ++n) {
      name = old + kCopySeparator + std::to_string(n);
    }
    used.insert(Folded(name));
    SetAttr(Root(table), "id", ++lastId);
    SetAttr(Root(table), "name", name);
    SetAttr(Root(table), "displayName", name);
    book.SetPart(part, XmlText(table));
    changes.push_back({old, name, {}});
  }
  if (!changes.empty()) MapSheetTables(book, copy, copies, changes);
}

void NameTableColumnsByHeaders(TWorkbookPackage& book) {
  using namespace book_tables;
  std::vector<TTableRefChange> changes;
  for (const auto& sheet : book.Sheets) {
    // Only sheets loaded and changed since reading are checked, since only their header cells can
    // differ.
    if (!sheet->Loaded || !sheet->Dirty) continue;
    for (const std::string& part : TablePartsOf(book, sheet->PartName)) {
      pugi::xml_document table;
      ParseXml(table, book.PartBytes(part), book.Path);
      if (const auto change = NameColumns(book, *sheet, Root(table))) {
        book.SetPart(part, XmlText(table));
        changes.push_back(*change);
      }
    }
  }
  MapBookTables(book, changes);
}
