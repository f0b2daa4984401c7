#include "ui/core/ovxlsxformulas.h"

#include <QStringConverter>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "platform/qstr.h"

// Formulas live in the cells' <f> elements, in a sheet's validations,
// conditional formats and sparklines, in the workbook's defined names and
// in the charts' references.

using namespace xlsx;

namespace book_formulas {

constexpr const char* kChartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
// A pivot table's cache names the range it summarises: a sheet and a range
// or a defined name, in its worksheet source.
constexpr const char* kPivotCacheType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml";
constexpr std::string_view kPivotCacheSource = "cacheSource";
constexpr std::string_view kPivotWorksheetSource = "worksheetSource";
constexpr const char* kPivotSheet = "sheet";
constexpr const char* kPivotRange = "ref";
constexpr const char* kPivotRefresh = "refreshOnLoad";
constexpr std::string_view kRefError = "#REF!";
// Relationship types end alike in the transitional and the strict schemas.
constexpr std::string_view kWorksheetRelEnd = "/worksheet";
// Elements of a sheet, beside its cells, and of a chart that hold a
// formula's text.
constexpr std::string_view kSheetFormulaElements[] = {"formula", "formula1", "formula2", "f"};
// Parts beside the sheets whose elements hold formulas: charts' ranges,
// tables' calculated columns and totals.
struct TFormulaPartKind {
  const char* Type;
  std::span<const std::string_view> Elements;
};
constexpr std::string_view kChartFormulaElements[] = {"f"};
constexpr std::string_view kTableFormulaElements[] = {"calculatedColumnFormula", "totalsRowFormula"};
constexpr TFormulaPartKind kFormulaParts[] = {
    {kChartType, kChartFormulaElements},
    {kTableContentType, kTableFormulaElements}};
// A hyperlink to a place in the book names it in an attribute.
constexpr std::string_view kHyperlinks = "hyperlinks";
constexpr std::string_view kHyperlink = "hyperlink";
constexpr const char* kHyperlinkPlace = "location";
// Children of a workbook that come after its calculation properties.
constexpr std::string_view kAfterCalcPr[] = {"oleSize",      "customWorkbookViews", "pivotCaches",
                                             "smartTagPr",   "smartTagTypes",       "webPublishing",
                                             "fileRecoveryPr", "webPublishObjects", "extLst"};
constexpr const char* kSharedType = "shared";
constexpr const char* kArrayType = "array";
constexpr const char* kDataTableType = "dataTable";

// A cell's <f> element out of the cell's record.
struct TFormulaXml {
  pugi::xml_document Doc;
  pugi::xml_node F;

  explicit TFormulaXml(const std::string& xml) {
    Doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    F = Doc.document_element();
  }
  std::string Type() const { return Attr(F, "t"); }
  std::string Text() const { return F.text().get(); }
  bool IsSharedMaster() const { return Type() == kSharedType && F.attribute("ref"); }
  bool IsSharedDependent() const { return Type() == kSharedType && !F.attribute("ref"); }
  // The element as a formula of its cell's own with `text`.
  std::string Own(const std::string& text) {
    for (const char* name : {"t", "ref", "si"}) F.remove_attribute(name);
    SetElementText(F, text);
    return NodeXml(F);
  }
};

bool MayBeShared(const TCell& cell) { return cell.Formula.find(kSharedType) != std::string::npos; }

bool Contains(const TCellRange& range, int row, int column) {
  return row >= range.Top && row <= range.Bottom && column >= range.Left && column <= range.Right;
}

bool IsWorksheet(const TWorkbookPackage& book, const TWorksheetData& sheet) {
  if (sheet.Loaded) return true;
  const std::string id = Attr(sheet.SheetElement, RelIdOf(sheet.SheetElement).c_str());
  for (const pugi::xml_node& rel : Children(Root(book.WorkbookRels), "Relationship")) {
    if (Attr(rel, "Id") == id) return std::string_view(rel.attribute("Type").value()).ends_with(kWorksheetRelEnd);
  }
  return false;
}

// Rewrites the text of every element below `root` whose local name is one
// of `locals`; true when any changed.
bool RewriteElements(pugi::xml_node root, std::span<const std::string_view> locals,
                     const std::function<std::string(std::string_view)>& rewrite) {
  bool changed = false;
  ForEachElementBelow(root, [&](pugi::xml_node child, std::string_view local) {
    if (std::find(locals.begin(), locals.end(), local) == locals.end() || HasChildElements(child)) return true;
    const std::string text = child.text().get();
    const std::string rewritten = rewrite(text);
    if (rewritten != text) {
      SetElementText(child, rewritten);
      changed = true;
    }
    return false;
  });
  return changed;
}

// A part's text as UTF-8 characters: a part stored as UTF-16 (or UTF-32)
// decoded, and character references ("&#19968;", "&#x4E00;") written as
// the characters they stand for, so that a name is found in a part
// however the part spells it.
std::string PartCharacters(const std::string& bytes) {
  constexpr char16_t kFirstCharacter = '<';
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const auto encoding = QStringConverter::encodingForData(view, kFirstCharacter);
  std::string text = bytes;
  if (encoding && *encoding != QStringConverter::Utf8) {
    QStringDecoder decoder(*encoding);
    text = QString(decoder.decode(view)).toStdString();
  }
  constexpr std::string_view kReference = "&#";
  if (text.find(kReference) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t found = text.find(kReference, at);
    const size_t end = found == std::string::npos ? std::string::npos : text.find(';', found);
    if (end == std::string::npos) {
      out.append(text, at);
      break;
    }
    out.append(text, at, found - at);
    std::string_view digits(text.data() + found + kReference.size(), end - found - kReference.size());
    constexpr int kDecimal = 10, kHex = 16;
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex) digits.remove_prefix(1);
    uint32_t number = 0;
    const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, hex ? kHex : kDecimal);
    const char32_t code = number;
    if (ec == std::errc() && stop == digits.data() + digits.size() && !digits.empty() && QChar::isPrint(code)) {
      out += QString::fromUcs4(&code, 1).toStdString();
    } else {
      out.append(text, found, end + 1 - found);
    }
    at = end + 1;
  }
  return out;
}

// Whether a text may hold a reference to a sheet: a quick look that spares
// parsing formulas that cannot. Where a name's reference may differ from
// the name in more than ASCII case (letters with case beyond ASCII, an
// apostrophe doubled when quoted, characters XML escapes), every text may.
class TMentionFilter {
 public:
  explicit TMentionFilter(const std::string& name) : name_(AsciiLower(name)) {
    const QString q = Q(name);
    usable_ = std::none_of(q.begin(), q.end(), [](QChar c) {
      return c == '\'' || c == '&' || c == '<' || c == '>' || c == '"' ||
             (c.unicode() >= kFirstNonAscii && (c.toLower() != c || c.toUpper() != c));
    });
  }
  bool MayMention(std::string_view text) const {
    if (!usable_) return true;
    return std::search(text.begin(), text.end(), name_.begin(), name_.end(), [](char a, char b) {
             return AsciiLower(a) == b;
           }) != text.end();
  }

 private:
  static constexpr char16_t kFirstNonAscii = 0x80;
  static char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  static std::string AsciiLower(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
  }
  std::string name_;
  bool usable_ = false;
};

// Whether a sheet part not yet read has a formula element: "<f" or
// "<prefix:f" followed by a blank, ">" or "/".
bool HasFormulaElement(const std::string& bytes) {
  for (size_t at = bytes.find('f', 1); at != std::string::npos && at + 1 < bytes.size(); at = bytes.find('f', at + 1)) {
    const char after = bytes[at + 1];
    if (after != '>' && after != '/' && !std::isspace(static_cast<unsigned char>(after))) continue;
    if (bytes[at - 1] == '<') return true;
    if (bytes[at - 1] != ':') continue;
    const size_t open = bytes.rfind('<', at);
    if (open == std::string::npos) continue;
    const bool prefixed = std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                                      bytes.begin() + static_cast<std::ptrdiff_t>(at) - 1, [](char c) {
                                        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
                                               c == '.';
                                      });
    if (prefixed) return true;
  }
  return false;
}

constexpr const char* kPartOfArray = "配列の一部を変更することはできません。";

bool MayBeArray(const TCell& cell) { return cell.Formula.find(kArrayType) != std::string::npos; }

// The range of an array formula's first cell; none for any other cell.
std::optional<TCellRange> ArrayRangeOf(const TCell& cell) {
  if (!MayBeArray(cell)) return std::nullopt;
  const TFormulaXml f(cell.Formula);
  TCellRange range;
  if (f.Type() != kArrayType || !ParseRange(Attr(f.F, "ref"), range)) return std::nullopt;
  return range;
}

bool RangeWithin(const TCellRange& inner, const TCellRange& outer) {
  return inner.Top >= outer.Top && inner.Bottom <= outer.Bottom && inner.Left >= outer.Left &&
         inner.Right <= outer.Right;
}

bool RangesMeet(const TCellRange& a, const TCellRange& b) {
  return a.Top <= b.Bottom && b.Top <= a.Bottom && a.Left <= b.Right && b.Left <= a.Right;
}

// The cells of `sheet` in `range`, each given to `visit`.
template <typename Visit>
void ForCellsIn(TWorksheetData& sheet, const TCellRange& range, Visit visit) {
  for (auto r = sheet.Rows.lower_bound(range.Top); r != sheet.Rows.end() && r->first <= range.Bottom; ++r) {
    auto& cells = r->second.Cells;
    for (auto c = cells.lower_bound(range.Left); c != cells.end() && c->first <= range.Right; ++c) visit(c->second);
  }
}

void ClearResult(TWorksheetData& sheet, TCell& cell) {
  if (cell.Value.empty() && cell.Type.empty()) return;
  cell.Value.clear();
  cell.Type.clear();
  sheet.Dirty = true;
}

// A formula whose inputs all lie in other books keeps its result: a
// program that reads the file may not reach those books.
bool ReadsOtherBooksOnly(const TCell& cell) {
  if (cell.Formula.find('[') == std::string::npos) return false;
  const TFormulaXml f(cell.Formula);
  return ReadsOnlyOtherBooks(f.Text());
}

// Drops the cached results of a loaded sheet's formulas and of the cells
// its array formulas fill; true when the sheet has formulas. Each cell is
// looked at once, each array's cells once more.
bool DropCachedResults(TWorksheetData& sheet) {
  bool any = false;
  for (auto& [r, row] : sheet.Rows) {
    for (auto& [c, cell] : row.Cells) {
      if (cell.Formula.empty()) continue;
      any = true;
      if (!ReadsOtherBooksOnly(cell)) ClearResult(sheet, cell);
    }
  }
  for (const TCellRange& range : ArraysOf(sheet).All()) {
    ForCellsIn(sheet, range, [&](TCell& cell) { ClearResult(sheet, cell); });
  }
  return any;
}

void AskFullCalculationOnLoad(TWorkbookPackage& book) {
  pugi::xml_node root = Root(book.Workbook);
  pugi::xml_node calc = Child(root, "calcPr");
  if (!calc) {
    pugi::xml_node after;
    for (pugi::xml_node e = root.first_child(); e && !after; e = e.next_sibling()) {
      if (e.type() != pugi::node_element) continue;
      if (std::find(std::begin(kAfterCalcPr), std::end(kAfterCalcPr), LocalName(e.name())) != std::end(kAfterCalcPr)) {
        after = e;
      }
    }
    const std::string name = QualifiedName(book.Workbook, "calcPr");
    calc = after ? root.insert_child_before(name.c_str(), after) : root.append_child(name.c_str());
  }
  const std::string_view full = calc.attribute("fullCalcOnLoad").value();
  if (full == "1" || full == "true") return;
  SetAttr(calc, "fullCalcOnLoad", "1");
  book.StructureChanged = true;
}

}  // namespace book_formulas

TSheetMapper SheetRenamed(const std::string& from, const std::string& to) {
  return [from, to](const TSheetSpan& span) -> std::optional<TSheetSpan> {
    TSheetSpan renamed = span;
    if (SameName(span.First, from)) renamed.First = to;
    if (!span.Last.empty() && SameName(span.Last, from)) renamed.Last = to;
    return renamed;
  };
}

TSheetMapper SheetCopied(const std::string& source, const std::string& copy) {
  return [source, copy](const TSheetSpan& span) -> std::optional<TSheetSpan> {
    if (!span.Last.empty() || !SameName(span.First, source)) return span;
    return TSheetSpan{copy, {}, {}};
  };
}

TSheetMapper SheetDeleted(std::vector<std::string> order, const std::string& deleted) {
  return [order = std::move(order), deleted](const TSheetSpan& span) -> std::optional<TSheetSpan> {
    const bool firstGone = SameName(span.First, deleted);
    if (span.Last.empty()) return firstGone ? std::nullopt : std::optional(span);
    const bool lastGone = SameName(span.Last, deleted);
    if (!firstGone && !lastGone) return span;
    auto indexOf = [&](const std::string& name) {
      const auto at = std::find_if(order.begin(), order.end(), [&](const std::string& s) { return SameName(s, name); });
      return at == order.end() ? -1 : static_cast<int>(at - order.begin());
    };
    const int first = indexOf(span.First);
    const int last = indexOf(span.Last);
    if (first < 0 || last < 0 || first == last) return std::nullopt;
    const int step = first < last ? 1 : -1;
    TSheetSpan kept{order[static_cast<size_t>(firstGone ? first + step : first)],
                    order[static_cast<size_t>(lastGone ? last - step : last)]};
    if (kept.First == kept.Last) kept.Last.clear();
    return kept;
  };
}

TSheetMapper SheetReplaced(std::vector<std::string> order, const std::string& deleted, TSheetSpan into) {
  TSheetMapper gone = SheetDeleted(std::move(order), deleted);
  return [gone = std::move(gone), deleted, into = std::move(into)](const TSheetSpan& span) -> std::optional<TSheetSpan> {
    if (span.Last.empty() && SameName(span.First, deleted)) return into;
    return gone(span);
  };
}

namespace book_formulas {

// A formula's new text.
using TRewrite = std::function<std::string(std::string_view)>;

// The formulas of a loaded sheet that `filter` lets through (all when
// none): its cells', its other elements' (validations, conditional
// formats, sparklines) and its hyperlinks' places.
void RewriteSheetFormulas(TWorksheetData& sheet, const TMentionFilter* filter, const TRewrite& rewrite) {
  const auto passes = [&](std::string_view text) { return !filter || filter->MayMention(text); };
  for (auto& [r, row] : sheet.Rows) {
    for (auto& [c, cell] : row.Cells) {
      if (cell.Formula.empty() || !passes(cell.Formula)) continue;
      TFormulaXml f(cell.Formula);
      const std::string text = f.Text();
      if (text.empty()) continue;
      const std::string rewritten = rewrite(text);
      if (rewritten == text) continue;
      SetElementText(f.F, rewritten);
      cell.Formula = NodeXml(f.F);
      sheet.Dirty = true;
    }
  }
  const auto passed = [&](std::string_view text) { return passes(text) ? rewrite(text) : std::string(text); };
  if (RewriteElements(Root(sheet.Dom), kSheetFormulaElements, passed)) sheet.Dirty = true;
  for (pugi::xml_node link : Children(Child(Root(sheet.Dom), kHyperlinks), kHyperlink)) {
    const std::string place = Attr(link, kHyperlinkPlace);
    if (place.empty()) continue;
    const std::string rewritten = passed(place);
    if (rewritten == place) continue;
    SetAttr(link, kHyperlinkPlace, rewritten);
    sheet.Dirty = true;
  }
}

// The formulas of a part beside the sheets (a chart, a table).
void RewritePartFormulas(TWorkbookPackage& book, const std::string& part, const TFormulaPartKind& kind,
                         const TMentionFilter* filter, const TRewrite& rewrite) {
  if (!book.FindPart(part) || (filter && !filter->MayMention(PartCharacters(book.PartBytes(part))))) return;
  pugi::xml_document doc;
  ParseXml(doc, book.PartBytes(part), book.Path);
  const auto passed = [&](std::string_view text) {
    return !filter || filter->MayMention(text) ? rewrite(text) : std::string(text);
  };
  if (RewriteElements(Root(doc), kind.Elements, passed)) book.SetPart(part, XmlText(doc));
}

// Every formula of the book that may name `name`, rewritten.
void RewriteBookFormulas(TWorkbookPackage& book, const std::string& name, const TRewrite& rewrite) {
  const TMentionFilter filter(name);
  for (const auto& s : book.Sheets) {
    if (!IsWorksheet(book, *s)) continue;
    if (!s->Loaded && !filter.MayMention(PartCharacters(book.PartBytes(s->PartName)))) continue;
    book.Load(*s);
    RewriteSheetFormulas(*s, &filter, rewrite);
  }
  for (const pugi::xml_node& definedName : Children(Child(Root(book.Workbook), "definedNames"), "definedName")) {
    const std::string text = definedName.text().get();
    if (!filter.MayMention(text)) continue;
    const std::string rewritten = rewrite(text);
    if (rewritten == text) continue;
    SetElementText(definedName, rewritten);
    book.StructureChanged = true;
  }
  for (const pugi::xml_node& type : Children(Root(book.ContentTypes), "Override")) {
    for (const TFormulaPartKind& kind : kFormulaParts) {
      if (Attr(type, "ContentType") == kind.Type) {
        RewritePartFormulas(book, Attr(type, "PartName").substr(1), kind, &filter, rewrite);
      }
    }
  }
}

// The pivot caches' parts.
std::vector<std::string> PivotCacheParts(TWorkbookPackage& book) {
  std::vector<std::string> parts;
  for (const pugi::xml_node& type : Children(Root(book.ContentTypes), "Override")) {
    const std::string part = Attr(type, "PartName").substr(1);
    if (Attr(type, "ContentType") == kPivotCacheType && book.FindPart(part)) parts.push_back(part);
  }
  return parts;
}

// A pivot cache's worksheet source, or none.
pugi::xml_node WorksheetSource(const pugi::xml_document& cache) {
  return Child(Child(Root(cache), kPivotCacheSource), kPivotWorksheetSource);
}

// The sheet of every pivot cache over sheet `sheet` mapped by `map`: a
// sheet renamed is named anew; one replaced by a span of sheets gives the
// cache the span's first sheet (a cache reads one range), to be refreshed
// there when the book is opened; one gone leaves the cache's range #REF!,
// as the references to it.
void MapPivotCacheSheets(TWorkbookPackage& book, const std::string& sheet, const TSheetMapper& map) {
  const TMentionFilter filter(sheet);
  for (const std::string& part : PivotCacheParts(book)) {
    if (!filter.MayMention(PartCharacters(book.PartBytes(part)))) continue;
    pugi::xml_document cache;
    ParseXml(cache, book.PartBytes(part), book.Path);
    pugi::xml_node source = WorksheetSource(cache);
    const std::string named = Attr(source, kPivotSheet);
    if (named.empty() || !SameName(named, sheet)) continue;
    const std::optional<TSheetSpan> mapped = map({named, {}, {}});
    if (!mapped) {
      source.remove_attribute(kPivotSheet);
      SetAttr(source, kPivotRange, std::string(kRefError));
    } else {
      SetAttr(source, kPivotSheet, mapped->First);
      if (!mapped->Last.empty()) SetAttr(Root(cache), kPivotRefresh, "1");
    }
    book.SetPart(part, XmlText(cache));
  }
}

// Every pivot cache over a sheet's range is refreshed when the book is
// opened: the cells it summarises have changed.
void AskPivotRefresh(TWorkbookPackage& book) {
  for (const std::string& part : PivotCacheParts(book)) {
    pugi::xml_document cache;
    ParseXml(cache, book.PartBytes(part), book.Path);
    const std::string_view refresh = Root(cache).attribute(kPivotRefresh).value();
    if (!WorksheetSource(cache) || refresh == "1" || refresh == "true") continue;
    SetAttr(Root(cache), kPivotRefresh, "1");
    book.SetPart(part, XmlText(cache));
  }
}

}  // namespace book_formulas

void MapBookFormulaSheets(TWorkbookPackage& book, const std::string& sheet, const TSheetMapper& map) {
  book_formulas::RewriteBookFormulas(book, sheet,
                                     [&](std::string_view formula) { return MapFormulaSheets(formula, map); });
  book_formulas::MapPivotCacheSheets(book, sheet, map);
}

void MapBookTables(TWorkbookPackage& book, const std::vector<TTableRefChange>& changes) {
  for (const TTableRefChange& change : changes) {
    book_formulas::RewriteBookFormulas(book, change.Table,
                                       [&](std::string_view formula) { return MapTableReferences(formula, {change}); });
  }
}

namespace book_formulas {

// The formulas of `sheet` and of the parts `parts` beside it.
void RewriteSheetAndParts(TWorkbookPackage& book, TWorksheetData& sheet, const std::vector<std::string>& parts,
                          const TRewrite& rewrite) {
  book.Load(sheet);
  RewriteSheetFormulas(sheet, nullptr, rewrite);
  for (const std::string& part : parts) {
    for (const pugi::xml_node& type : Children(Root(book.ContentTypes), "Override")) {
      if (!SameName(Attr(type, "PartName"), "/" + part)) continue;
      for (const TFormulaPartKind& kind : kFormulaParts) {
        if (Attr(type, "ContentType") == kind.Type) RewritePartFormulas(book, part, kind, nullptr, rewrite);
      }
    }
  }
}

}  // namespace book_formulas

void MapSheetTables(TWorkbookPackage& book, TWorksheetData& sheet, const std::vector<std::string>& parts,
                    const std::vector<TTableRefChange>& changes) {
  book_formulas::RewriteSheetAndParts(book, sheet, parts,
                                      [&](std::string_view formula) { return MapTableReferences(formula, changes); });
}

void MapSheetFormulaSheets(TWorkbookPackage& book, TWorksheetData& sheet, const std::vector<std::string>& parts,
                           const TSheetMapper& map) {
  book_formulas::RewriteSheetAndParts(book, sheet, parts,
                                      [&](std::string_view formula) { return MapFormulaSheets(formula, map); });
}

void UnshareFormulasIn(TWorksheetData& sheet, const TCellRange& range) {
  using namespace book_formulas;
  struct TMaster {
    int Row, Column;
    std::string Text;
  };
  std::map<std::string, TMaster> masters;
  for (auto r = sheet.Rows.lower_bound(range.Top); r != sheet.Rows.end() && r->first <= range.Bottom; ++r) {
    const auto& cells = r->second.Cells;
    for (auto c = cells.lower_bound(range.Left); c != cells.end() && c->first <= range.Right; ++c) {
      if (!MayBeShared(c->second)) continue;
      const TFormulaXml f(c->second.Formula);
      if (f.IsSharedMaster()) masters[Attr(f.F, "si")] = {r->first, c->first, f.Text()};
    }
  }
  if (masters.empty()) return;
  for (auto& [r, row] : sheet.Rows) {
    for (auto& [c, cell] : row.Cells) {
      if (!MayBeShared(cell) || Contains(range, r, c)) continue;
      TFormulaXml f(cell.Formula);
      if (!f.IsSharedDependent()) continue;
      const auto master = masters.find(Attr(f.F, "si"));
      if (master == masters.end()) continue;
      cell.Formula = f.Own(MoveFormula(master->second.Text, r - master->second.Row, c - master->second.Column));
      sheet.Dirty = true;
    }
  }
}

TFormulaCopier::TFormulaCopier(const TWorksheetData& source, const TCellRange& block) : block_(block) {
  using namespace book_formulas;
  for (const auto& [r, row] : source.Rows) {
    for (const auto& [c, cell] : row.Cells) {
      if (!MayBeShared(cell)) continue;
      const TFormulaXml f(cell.Formula);
      if (f.IsSharedMaster()) masters_[Attr(f.F, "si")] = {r, c, f.Text()};
    }
  }
}

std::optional<TCellRange> TFormulaCopier::Copy(int row, int column, TCell& cell, int rows, int columns) const {
  using namespace book_formulas;
  if (cell.Formula.empty()) return std::nullopt;
  TFormulaXml f(cell.Formula);
  const std::string type = f.Type();
  std::optional<std::string> copied;
  std::optional<TCellRange> array;
  if (type == kSharedType) {
    if (const auto master = masters_.find(Attr(f.F, "si")); master != masters_.end()) {
      const TMaster& m = master->second;
      copied = f.Own(MoveFormula(m.Text, row - m.Row + rows, column - m.Column + columns));
    }
  } else if (type == kArrayType) {
    TCellRange range;
    if (ParseRange(Attr(f.F, "ref"), range) && RangeWithin(range, block_) && range.Top + rows >= 1 &&
        range.Left + columns >= 1 && range.Bottom + rows <= kMaxSheetRows && range.Right + columns <= kMaxSheetColumns) {
      array = TCellRange{range.Top + rows, range.Left + columns, range.Bottom + rows, range.Right + columns};
      SetAttr(f.F, "ref", RangeName(*array));
      SetElementText(f.F, MoveFormula(f.Text(), rows, columns));
      copied = NodeXml(f.F);
    }
  } else if (type != kDataTableType && f.F) {
    SetElementText(f.F, MoveFormula(f.Text(), rows, columns));
    copied = NodeXml(f.F);
  }
  if (copied) {
    cell.Formula = *copied;
    return array;
  }
  // A data table's results, an array formula the block holds only part
  // of, or a formula whose first cell is gone copy as values.
  cell.Formula.clear();
  if (cell.Type == "str") cell.Type = "inlineStr";
  return std::nullopt;
}

TArrayIndex::TArrayIndex(const TWorksheetData& sheet) {
  using namespace book_formulas;
  for (const auto& [r, row] : sheet.Rows) {
    for (const auto& [c, cell] : row.Cells) {
      if (const auto range = ArrayRangeOf(cell)) Add(*range);
    }
  }
}

void TArrayIndex::Add(const TCellRange& range) {
  if (range.Bottom - range.Top >= kIndexedRows) {
    tall_.push_back(range);
    return;
  }
  for (int r = range.Top; r <= range.Bottom; ++r) rows_[r][range.Left] = range;
}

void TArrayIndex::Remove(const TCellRange& range) {
  if (range.Bottom - range.Top >= kIndexedRows) {
    std::erase(tall_, range);
    return;
  }
  for (int r = range.Top; r <= range.Bottom; ++r) {
    const auto row = rows_.find(r);
    if (row == rows_.end()) continue;
    row->second.erase(range.Left);
    if (row->second.empty()) rows_.erase(row);
  }
}

const TCellRange* TArrayIndex::At(int row, int column) const {
  using namespace book_formulas;
  if (const auto r = rows_.find(row); r != rows_.end()) {
    auto at = r->second.upper_bound(column);
    if (at != r->second.begin() && Contains((--at)->second, row, column)) return &at->second;
  }
  for (const TCellRange& range : tall_) {
    if (Contains(range, row, column)) return &range;
  }
  return nullptr;
}

std::vector<TCellRange> TArrayIndex::Meeting(const TCellRange& area) const {
  using namespace book_formulas;
  std::vector<TCellRange> found;
  std::set<std::pair<int, int>> seen;  // by first cell
  for (auto r = rows_.lower_bound(area.Top); r != rows_.end() && r->first <= area.Bottom; ++r) {
    auto at = r->second.upper_bound(area.Left);
    if (at != r->second.begin()) --at;
    for (; at != r->second.end() && at->first <= area.Right; ++at) {
      if (RangesMeet(at->second, area) && seen.emplace(at->second.Top, at->second.Left).second) found.push_back(at->second);
    }
  }
  for (const TCellRange& range : tall_) {
    if (RangesMeet(range, area)) found.push_back(range);
  }
  return found;
}

std::vector<TCellRange> TArrayIndex::All() const {
  std::vector<TCellRange> all = tall_;
  for (const auto& [r, row] : rows_) {
    for (const auto& [c, range] : row) {
      if (range.Top == r) all.push_back(range);
    }
  }
  return all;
}

TArrayIndex& ArraysOf(TWorksheetData& sheet) {
  if (!sheet.Arrays) sheet.Arrays = std::make_shared<TArrayIndex>(sheet);
  return *sheet.Arrays;
}

void ClearArraysFor(TWorksheetData& sheet, const TCellRange& area) {
  using namespace book_formulas;
  TArrayIndex& arrays = ArraysOf(sheet);
  std::vector<TCellRange> meeting;
  if (area.Top == area.Bottom && area.Left == area.Right) {
    if (const TCellRange* range = arrays.At(area.Top, area.Left)) meeting.push_back(*range);
  } else {
    meeting = arrays.Meeting(area);
  }
  // Every range is judged before any goes, so that a refused write
  // changes nothing.
  for (const TCellRange& range : meeting) {
    if (!RangeWithin(range, area)) Fail(kPartOfArray);
  }
  for (const TCellRange& range : meeting) {
    ForCellsIn(sheet, range, [&](TCell& cell) {
      cell.Formula.clear();
      ClearResult(sheet, cell);
    });
    arrays.Remove(range);
    sheet.Dirty = true;
  }
}

bool HoldsFormula(TWorksheetData& sheet, int row, int column) {
  if (const auto r = sheet.Rows.find(row); r != sheet.Rows.end()) {
    if (const auto c = r->second.Cells.find(column); c != r->second.Cells.end() && !c->second.Formula.empty()) {
      return true;
    }
  }
  return ArraysOf(sheet).At(row, column) != nullptr;
}

void AskRecalculation(TWorkbookPackage& book) {
  using namespace book_formulas;
  bool any = false;
  for (const auto& sheet : book.Sheets) {
    if (!IsWorksheet(book, *sheet)) continue;
    if (!sheet->Loaded && !HasFormulaElement(PartCharacters(book.PartBytes(sheet->PartName)))) continue;
    book.Load(*sheet);
    any = DropCachedResults(*sheet) || any;
  }
  if (any) AskFullCalculationOnLoad(book);
  AskPivotRefresh(book);
}
