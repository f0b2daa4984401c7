#include <QFileInfo>

#include <cctype>
#include <deque>
#include <map>

#include "ui/core/ovxlsxpackage.h"

// Parts that hang on others through relationships: what a copied sheet
// takes with it, what a deleted sheet leaves behind, and the type of the
// workbook part.

using namespace xlsx;

namespace {

constexpr const char* kPartsRelType = "Type";
constexpr const char* kPartsRelTarget = "Target";
constexpr const char* kExternalMode = "External";
// Relationship types end alike in the transitional and the strict schemas.
// Shared between a sheet and its copy: a picture never changes.
const char* const kSharedRelTypes[] = {"/image", "/media", "/video", "/audio"};
// A pivot table's cache and name are the workbook's: a copy would need
// ones of its own. (Tables are copied, and named anew by the sheet copy.)
const char* const kLeftOutRelTypes[] = {"/pivotTable"};
constexpr const char* kVbaProjectRel = "/vbaProject";

// The workbook part's type by the extension of the file written.
constexpr const char* kWorkbookMainType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
struct TWorkbookFileType {
  const char* Extension;
  const char* Type;
  bool Macros;
};
constexpr TWorkbookFileType kWorkbookFileTypes[] = {
    {"xlsx", kWorkbookMainType, false},
    {"xltx", "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml", false},
    {"xlsm", "application/vnd.ms-excel.sheet.macroEnabled.main+xml", true},
    {"xltm", "application/vnd.ms-excel.template.macroEnabled.main+xml", true},
};
constexpr const char* kMacrosRefused =
    "マクロを含むブックは .xlsx 形式では保存できません。.xlsm 形式のファイル名を指定して下さい。";

bool TypeEndsWithAny(const std::string& type, const auto& ends) {
  for (const char* end : ends)
    if (std::string_view(type).ends_with(end)) return true;
  return false;
}

std::string FolderOf(const std::string& part) { return part.substr(0, part.rfind('/') + 1); }

// `target` as a relationship of a part in `from`'s folder names it.
std::string RelativeTarget(const std::string& from, const std::string& target) {
  std::string folder = FolderOf(from);
  std::string up;
  while (!folder.empty() && target.rfind(folder, 0) != 0) {
    folder.pop_back();
    folder = FolderOf(folder);
    up += "../";
  }
  return up + target.substr(folder.size());
}

struct TRelation {
  std::string Type;
  std::string Part;  // the target as a part name; empty for an external one
};

// The part a copy of `part` takes: the same folder and kind, the first free
// number ("drawing1.xml" -> "drawing2.xml").
std::string FreeCopyName(TWorkbookPackage& package, const std::string& part) {
  const std::string folder = FolderOf(part);
  const std::string name = part.substr(folder.size());
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  std::string stem = name.substr(0, dot);
  while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();
  for (int n = 1;; ++n) {
    const std::string candidate = folder + stem + std::to_string(n) + extension;
    if (!package.FindPart(candidate)) return candidate;
  }
}

// What `part` refers to; the workbook's relationships as they stand now.
std::vector<TRelation> RelationsOf(TWorkbookPackage& package, const std::string& part) {
  pugi::xml_document read;
  const pugi::xml_document* rels = &package.WorkbookRels;
  if (part != package.WorkbookPart) {
    const std::string* bytes = package.FindPart(RelsPartOf(part));
    if (!bytes) return {};
    ParseXml(read, *bytes, package.Path);
    rels = &read;
  }
  std::vector<TRelation> relations;
  for (const pugi::xml_node& rel : Children(Root(*rels), "Relationship")) {
    const bool external = Attr(rel, "TargetMode") == kExternalMode;
    relations.push_back({Attr(rel, kPartsRelType), external ? "" : ResolveTarget(part, Attr(rel, kPartsRelTarget))});
  }
  return relations;
}

// Every part reached from `starts` through relationships.
std::set<std::string> Reached(TWorkbookPackage& package, const std::vector<std::string>& starts) {
  std::set<std::string> reached;
  std::deque<std::string> waiting(starts.begin(), starts.end());
  while (!waiting.empty()) {
    const std::string part = waiting.front();
    waiting.pop_front();
    for (const TRelation& r : RelationsOf(package, part)) {
      if (!r.Part.empty() && package.FindPart(r.Part) && reached.insert(r.Part).second) waiting.push_back(r.Part);
    }
  }
  return reached;
}

std::string OverrideType(const pugi::xml_document& types, const std::string& part) {
  for (const pugi::xml_node& o : Children(Root(types), "Override")) {
    if (SameName(Attr(o, "PartName"), "/" + part)) return Attr(o, "ContentType");
  }
  return {};
}

// Gives `copy` the relationships of `source`; a part it refers to that is
// not shared is copied too and queued for its own relationships.
std::set<std::string> CopyRelations(TWorkbookPackage& package, const std::string& source, const std::string& copy,
                                    std::map<std::string, std::string>& copied,
                                    std::deque<std::pair<std::string, std::string>>& waiting) {
  const std::string* bytes = package.FindPart(RelsPartOf(source));
  if (!bytes) return {};
  pugi::xml_document rels;
  ParseXml(rels, *bytes, package.Path);
  std::set<std::string> kept;
  for (pugi::xml_node rel : Children(Root(rels), "Relationship")) {
    const std::string type = Attr(rel, kPartsRelType);
    if (TypeEndsWithAny(type, kLeftOutRelTypes)) {
      Root(rels).remove_child(rel);
      continue;
    }
    kept.insert(Attr(rel, "Id"));
    if (Attr(rel, "TargetMode") == kExternalMode) continue;
    const std::string target = ResolveTarget(source, Attr(rel, kPartsRelTarget));
    std::string now = target;
    if (!TypeEndsWithAny(type, kSharedRelTypes) && package.FindPart(target)) {
      auto found = copied.find(target);
      if (found == copied.end()) {
        const std::string name = FreeCopyName(package, target);
        found = copied.emplace(target, name).first;
        std::string partBytes = *package.FindPart(target);
        package.SetPart(name, std::move(partBytes));
        const std::string contentType = OverrideType(package.ContentTypes, target);
        if (!contentType.empty()) package.AddOverride(name, contentType.c_str());
        waiting.emplace_back(target, name);
      }
      now = found->second;
    }
    SetAttr(rel, kPartsRelTarget, RelativeTarget(copy, now));
  }
  package.SetPart(RelsPartOf(copy), XmlText(rels));
  return kept;
}

}  // namespace

std::set<std::string> TWorkbookPackage::CopyRelatedParts(const std::string& source, const std::string& copy,
                                                         std::vector<std::string>& copies) {
  // Each part is copied once, however often it is referred to; a reference
  // back to the source leads to the copy. Walked by a queue: a package's
  // chain of parts may be long.
  std::map<std::string, std::string> copied{{source, copy}};
  std::deque<std::pair<std::string, std::string>> waiting;
  const std::set<std::string> kept = CopyRelations(*this, source, copy, copied, waiting);
  while (!waiting.empty()) {
    const auto [from, to] = waiting.front();
    waiting.pop_front();
    copies.push_back(to);
    CopyRelations(*this, from, to, copied, waiting);
  }
  return kept;
}

void TWorkbookPackage::RemovePartTree(const std::string& part) {
  const std::set<std::string> led = Reached(*this, {part});
  // Some programs give relationship parts overrides of their own.
  const auto remove = [&](const std::string& name) {
    RemovePart(name);
    RemovePart(RelsPartOf(name));
    RemoveOverride(name);
    RemoveOverride(RelsPartOf(name));
  };
  remove(part);
  // Still reached from the package's root: another sheet's picture.
  const std::set<std::string> live = Reached(*this, {""});
  for (const std::string& name : led) {
    if (!live.count(name) && name != part) remove(name);
  }
}

void TWorkbookPackage::SetWorkbookTypeFor(const std::string& path) {
  const std::string extension = S(QFileInfo(Q(path)).suffix().toLower());
  const TWorkbookFileType* wanted = &kWorkbookFileTypes[0];
  for (const TWorkbookFileType& t : kWorkbookFileTypes)
    if (extension == t.Extension) wanted = &t;
  if (!wanted->Macros && RelOfType(kVbaProjectRel)) Fail(kMacrosRefused);
  for (pugi::xml_node o : Children(Root(ContentTypes), "Override")) {
    if (!SameName(Attr(o, "PartName"), "/" + WorkbookPart)) continue;
    if (Attr(o, "ContentType") != wanted->Type) {
      SetAttr(o, "ContentType", wanted->Type);
      TypesChanged = true;
    }
    return;
  }
  AddOverride(WorkbookPart, wanted->Type);
}
