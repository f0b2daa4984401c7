/*
 * Reads template files, where a line that starts with the group mark names a group and a line that
 * starts with the head mark opens a template. Each template runs until the next head or group
 * line. TemplateFileOf indexes the heads in file order. It also records which templates a body
 * names inside <...> placeholders. TemplateText follows those references to gather a template with
 * everything it reaches. TemplateTree builds the group and template tree, with Holding filtering
 * it by a search, and FindTemplateNode finds a node's path in that tree.
 */
#include "sqlwork/core/ftmplatecore.h"

#include <QDir>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "app/core/zarur.h"
#include "platform/textfile.h"
#include "sqlwork/core/ovsqlbld.h"

namespace {

constexpr std::string_view kGroupMark = "%%%";
constexpr std::string_view kHeadMark = "【 ";
constexpr std::string_view kHeadEnd = " 】";
constexpr char kPlaceholderOpen = '<';
constexpr char kPlaceholderClose = '>';

// The placeholders of a line, left to right.
std::vector<std::string> Placeholders(const std::string& line) {
  std::vector<std::string> names;
  size_t open = line.find(kPlaceholderOpen);
  while (open != std::string::npos) {
    // The close is searched after the open. "<<a>" gives "<a" and "<>" gives an empty name. An
    // open with no close after it ends the scan.
    const size_t close = line.find(kPlaceholderClose, open + 1);
    if (close == std::string::npos) break;
    names.push_back(line.substr(open + 1, close - open - 1));
    // The scan resumes after the close, so placeholders never overlap.
    open = line.find(kPlaceholderOpen, close + 1);
  }
  return names;
}

// The lines of a template: its head line up to the next head or group line.
size_t TemplateEnd(const TTemplateFile& file, size_t head) {
  // A head on the file's last line makes a template of the head line alone.
  size_t end = head + 1;
  while (end < file.Lines.size() && TemplateLineKind(file.Lines[end]) == TTemplateLine::Body) ++end;
  return end;
}

// The templates reachable from `entry` through references, `entry` first,
// depth first in placeholder order, each once; an explicit stack, so a
// long chain of references needs no deep call stack.
std::vector<size_t> Collect(const TTemplateFile& file, size_t entry) {
  // `entry` must be below Index.size(); TemplateText checks this before it calls here.
  std::vector<bool> taken(file.Index.size(), false);
  std::vector<size_t> order{entry};
  taken[entry] = true;
  // Each frame: a template and the next of its references to follow.
  std::vector<std::pair<size_t, size_t>> stack{{entry, 0}};
  while (!stack.empty()) {
    auto& [at, next] = stack.back();
    const std::vector<size_t>& references = file.References[at];
    if (next == references.size()) {
      stack.pop_back();
      continue;
    }
    // `next` moves on before the push, because emplace_back may move the frames that `at` and
    // `next` refer to.
    const size_t found = references[next++];
    // Marking a template on its first visit ends cycles: with A referring to B and B to A, the
    // order is [A, B]. With A referring to B and C, and B referring to C, the order is [A, B, C].
    if (taken[found]) continue;
    taken[found] = true;
    order.push_back(found);
    stack.emplace_back(found, 0);
  }
  return order;
}

// Per template: whether its whole text (its own lines and those of every
// template it reaches) holds `text`. A template's own lines are searched
// once; the answer spreads back along the references to every template
// that reaches one holding it.
std::vector<bool> Holding(const TTemplateFile& file, const std::string& text) {
  const size_t count = file.Index.size();
  // The references are inverted here so that a match can travel from a held template up to every
  // template that refers to it.
  std::vector<std::vector<size_t>> referredBy(count);
  for (size_t entry = 0; entry < count; ++entry)
    for (const size_t found : file.References[entry]) referredBy[found].push_back(entry);
  std::vector<bool> holds(count, false);
  std::vector<size_t> pending;
  for (size_t entry = 0; entry < count; ++entry) {
    const size_t head = file.Index[entry].Line;
    const auto first = file.Lines.begin() + static_cast<std::ptrdiff_t>(head);
    const auto last = file.Lines.begin() + static_cast<std::ptrdiff_t>(TemplateEnd(file, head));
    // The head line is searched too, so text found in a template's name also counts.
    if (std::any_of(first, last, [&](const std::string& line) { return line.find(text) != std::string::npos; })) {
      holds[entry] = true;
      pending.push_back(entry);
    }
  }
  while (!pending.empty()) {
    const size_t entry = pending.back();
    pending.pop_back();
    for (const size_t referrer : referredBy[entry]) {
      // A template is pushed only when it is first marked, so each template is handled at most
      // once, even when references form cycles.
      if (holds[referrer]) continue;
      holds[referrer] = true;
      pending.push_back(referrer);
    }
  }
  return holds;
}

}  // namespace

std::vector<std::string> TemplateVersions(const std::string& folder) {
  std::vector<std::string> versions;
  const QString pattern = QString("*") + kTemplateExt;
  for (const QFileInfo& info : QDir(QString::fromStdString(folder)).entryInfoList({pattern}, QDir::Files))
    versions.push_back(info.completeBaseName().toStdString());
  // Versions are named after the file name up to its last dot and sorted bytewise.
  std::sort(versions.begin(), versions.end());
  return versions;
}

TTemplateLine TemplateLineKind(const std::string& line) {
  // The group mark is checked first, so a line that starts with both marks is a group.
  if (line.starts_with(kGroupMark)) return TTemplateLine::Group;
  if (line.starts_with(kHeadMark)) return TTemplateLine::Head;
  return TTemplateLine::Body;
}

std::string TemplateLineName(const std::string& line) {
  switch (TemplateLineKind(line)) {
    case TTemplateLine::Group:
      return line.substr(kGroupMark.size());
    case TTemplateLine::Head: {
      const size_t end = line.find(kHeadEnd, kHeadMark.size());
      // A head line without the closing mark gives an empty name.
      return end == std::string::npos ? std::string() : line.substr(kHeadMark.size(), end - kHeadMark.size());
    }
    case TTemplateLine::Body:
      break;
  }
  return {};
}

TTemplateFile TemplateFileOf(std::vector<std::string> lines) {
  TTemplateFile file;
  file.Lines = std::move(lines);
  std::unordered_map<std::string, size_t> named;
  for (size_t i = 0; i < file.Lines.size(); ++i) {
    if (TemplateLineKind(file.Lines[i]) != TTemplateLine::Head) continue;
    // try_emplace keeps the first of two templates with the same name, so a placeholder with that
    // name always refers to the first one. The later template still gets its own Index entry.
    named.try_emplace(TemplateLineName(file.Lines[i]), file.Index.size());
    file.Index.push_back({TemplateLineName(file.Lines[i]), i});
  }
  file.References.resize(file.Index.size());
  for (size_t entry = 0; entry < file.Index.size(); ++entry) {
    const size_t head = file.Index[entry].Line;
    const size_t end = TemplateEnd(file, head);
    for (size_t line = head + 1; line < end; ++line)
      for (const std::string& name : Placeholders(file.Lines[line]))
        if (const auto found = named.find(name); found != named.end()) file.References[entry].push_back(found->second);
  }
  return file;
}

TTemplateFile ReadTemplateFile(const std::string& path) {
  std::vector<std::string> lines = SQLTextLines(platform::ReadTextFile(path));
  // A last line break ends the last line rather than starting an empty one.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return TemplateFileOf(std::move(lines));
}

std::vector<std::string> TemplateText(const TTemplateFile& file, size_t entry) {
  std::vector<std::string> text;
  if (entry >= file.Index.size()) return text;
  for (const size_t taken_entry : Collect(file, entry)) {
    const size_t head = file.Index[taken_entry].Line;
    text.insert(text.end(), file.Lines.begin() + static_cast<std::ptrdiff_t>(head),
                file.Lines.begin() + static_cast<std::ptrdiff_t>(TemplateEnd(file, head)));
  }
  return text;
}

std::vector<TTemplateNode> TemplateTree(const TTemplateFile& file, const std::string& search) {
  const std::string find = Trim(search);
  // The search is trimmed and matched case-sensitively. A blank search keeps every template.
  const std::vector<bool> kept = find.empty() ? std::vector<bool>(file.Index.size(), true) : Holding(file, find);
  std::vector<TTemplateNode> tree;
  TTemplateNode* group = nullptr;
  size_t entry = 0;
  for (const std::string& line : file.Lines) {
    const TTemplateLine kind = TemplateLineKind(line);
    if (kind == TTemplateLine::Group) {
      // A group node is added even when the search filters out all its templates. Its index field
      // is 0.
      tree.push_back({TemplateLineName(line), true, 0, {}});
      group = &tree.back();
    } else if (kind == TTemplateLine::Head) {
      const size_t at = entry++;
      // Heads are counted in file order, the same order in which TemplateFileOf filled Index, so
      // `at` is the template's Index position.
      if (!kept[at]) continue;
      (group ? group->Children : tree).push_back({file.Index[at].Name, false, at, {}});
    }
  }
  return tree;
}

std::vector<size_t> FindTemplateNode(const std::vector<TTemplateNode>& tree, const std::string& search) {
  std::vector<size_t> path;
  std::function<bool(const std::vector<TTemplateNode>&)> find = [&](const std::vector<TTemplateNode>& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      path.push_back(i);
      // The path holds the child position at each depth. The first match in preorder wins, where a
      // node is a match when its name or any descendant's name matches. An empty search matches
      // the first node and gives {0}.
      if (nodes[i].Name.find(search) != std::string::npos || find(nodes[i].Children)) return true;
      path.pop_back();
    }
    return false;
  };
  // When nothing matches, the path is returned empty.
  if (!find(tree)) path.clear();
  return path;
}
