#include "ui/core/ovxlsxnotes.h"

#include <QStringList>

#include <string_view>

// A note's text is a <comment> of the comments part, found by its cell
// name; its box a VML shape of the legacy drawing, found by its row and
// column (counted from 0) and placed by its anchor.

using namespace xlsx;

namespace sheet_notes {

// Relationship types end alike in the transitional and the strict schemas.
constexpr std::string_view kCommentsRelEnd = "/comments";
constexpr std::string_view kVmlRelEnd = "/vmlDrawing";
constexpr const char* kExternalTarget = "External";
constexpr const char* kNoteObject = "Note";
constexpr const char* kShapeIdPrefix = "_x0000_s";
// The anchor: left column, its offset, top row, its offset, right column,
// its offset, bottom row, its offset.
constexpr int kAnchorFields = 8;
constexpr int kAnchorLeftColumn = 0, kAnchorTopRow = 2, kAnchorRightColumn = 4, kAnchorBottomRow = 6;

std::string RelatedPart(TWorkbookPackage& book, const std::string& sheetPart, std::string_view typeEnd) {
  const std::string* bytes = book.FindPart(RelsPartOf(sheetPart));
  if (!bytes) return {};
  pugi::xml_document rels;
  ParseXml(rels, *bytes, book.Path);
  for (const pugi::xml_node& rel : Children(Root(rels), "Relationship")) {
    if (!std::string_view(rel.attribute("Type").value()).ends_with(typeEnd) ||
        Attr(rel, "TargetMode") == kExternalTarget) {
      continue;
    }
    const std::string part = ResolveTarget(sheetPart, Attr(rel, "Target"));
    if (book.FindPart(part)) return part;
  }
  return {};
}

bool Within(const TCellRange& range, int row, int column) {
  return row >= range.Top && row <= range.Bottom && column >= range.Left && column <= range.Right;
}

int ItemNumber(const pugi::xml_node& parent, std::string_view local) {
  int value = -1;
  ParseInt(std::string_view(Child(parent, local).text().get()), value);
  return value;
}

// The VML shapes of notes (their items by local name, whatever their
// prefix: "x:Row") with their cells (1-based).
struct TNoteShape {
  pugi::xml_node Shape;
  int Row = 0, Column = 0;
};

std::vector<TNoteShape> NoteShapes(const pugi::xml_document& vml) {
  std::vector<TNoteShape> shapes;
  for (const pugi::xml_node& shape : Children(Root(vml), "shape")) {
    const pugi::xml_node data = Child(shape, "ClientData");
    if (Attr(data, "ObjectType") != kNoteObject) continue;
    shapes.push_back({shape, ItemNumber(data, "Row") + 1, ItemNumber(data, "Column") + 1});
  }
  return shapes;
}

// A shape id the drawing does not use yet.
std::string FreeShapeId(const pugi::xml_document& vml, int& next) {
  for (;; ++next) {
    const std::string id = kShapeIdPrefix + std::to_string(next);
    bool used = false;
    for (const pugi::xml_node& shape : Children(Root(vml), "shape")) used = used || Attr(shape, "id") == id;
    if (!used) return id;
  }
}

// The box moved with its cell.
void MoveAnchor(pugi::xml_node data, int rows, int columns) {
  pugi::xml_node anchor = Child(data, "Anchor");
  if (!anchor) return;
  QStringList fields = QString::fromUtf8(anchor.text().get()).split(',');
  if (fields.size() != kAnchorFields) return;
  for (const auto& [at, by] : {std::pair{kAnchorLeftColumn, columns}, std::pair{kAnchorRightColumn, columns},
                               std::pair{kAnchorTopRow, rows}, std::pair{kAnchorBottomRow, rows}}) {
    fields[at] = QString::number(std::max(0, fields[at].trimmed().toInt() + by));
  }
  SetElementText(anchor, S(fields.join(", ")));
}

}  // namespace sheet_notes

void CopyCellNotes(TWorkbookPackage& book, const TWorksheetData& sheet, const TCellRange& block, int rows, int columns) {
  using namespace sheet_notes;
  const std::string commentsPart = RelatedPart(book, sheet.PartName, kCommentsRelEnd);
  if (commentsPart.empty()) return;
  const TCellRange landing{block.Top + rows, block.Left + columns, block.Bottom + rows, block.Right + columns};
  pugi::xml_document comments;
  ParseXml(comments, book.PartBytes(commentsPart), book.Path);
  pugi::xml_node list = Child(Root(comments), "commentList");
  std::vector<pugi::xml_node> copied, replaced;
  for (const pugi::xml_node& comment : Children(list, "comment")) {
    int row = 0, column = 0;
    if (!ParseCellName(Attr(comment, "ref"), row, column)) continue;
    if (Within(block, row, column)) copied.push_back(comment);
    if (Within(landing, row, column)) replaced.push_back(comment);
  }
  if (copied.empty() && replaced.empty()) return;
  // Taken before any goes: the landing may overlap the block.
  pugi::xml_document taken;
  for (const pugi::xml_node& comment : copied) taken.append_copy(comment);
  for (const pugi::xml_node& comment : replaced) list.remove_child(comment);
  for (pugi::xml_node comment : taken.children()) {
    int row = 0, column = 0;
    ParseCellName(Attr(comment, "ref"), row, column);
    pugi::xml_node added = list.append_copy(comment);
    SetAttr(added, "ref", CellName(row + rows, column + columns));
    // An id of the note's own is the note's alone.
    for (pugi::xml_attribute a = added.first_attribute(); a;) {
      const pugi::xml_attribute next = a.next_attribute();
      if (LocalName(a.name()) == "uid" || std::string_view(a.name()) == "shapeId") added.remove_attribute(a);
      a = next;
    }
  }
  book.SetPart(commentsPart, XmlText(comments));

  const std::string vmlPart = RelatedPart(book, sheet.PartName, kVmlRelEnd);
  if (vmlPart.empty()) return;
  pugi::xml_document vml;
  ParseXml(vml, book.PartBytes(vmlPart), book.Path);
  std::vector<TNoteShape> from, gone;
  for (const TNoteShape& s : NoteShapes(vml)) {
    if (Within(block, s.Row, s.Column)) from.push_back(s);
    if (Within(landing, s.Row, s.Column)) gone.push_back(s);
  }
  pugi::xml_document boxes;
  for (const TNoteShape& s : from) boxes.append_copy(s.Shape);
  for (const TNoteShape& s : gone) s.Shape.parent().remove_child(s.Shape);
  int next = 1;
  for (pugi::xml_node box : boxes.children()) {
    pugi::xml_node added = Root(vml).append_copy(box);
    SetAttr(added, "id", FreeShapeId(vml, next));
    added.remove_attribute("o:spid");
    pugi::xml_node data = Child(added, "ClientData");
    SetElementText(Child(data, "Row"), std::to_string(ItemNumber(data, "Row") + rows));
    SetElementText(Child(data, "Column"), std::to_string(ItemNumber(data, "Column") + columns));
    MoveAnchor(data, rows, columns);
  }
  book.SetPart(vmlPart, XmlText(vml));
}
