// A template file as a user edited it: the tree a search leaves holds
// exactly the templates whose whole text (with every template it refers
// to) holds the search text, and each shown text starts with its own head.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/zarur.h"
#include "sqlwork/core/ftmplatecore.h"
#include "sqlwork/core/ovsqlbld.h"

namespace {

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void Kept(const std::vector<TTemplateNode>& nodes, std::vector<bool>& kept) {
  for (const TTemplateNode& node : nodes) {
    if (!node.Group) kept.at(node.Entry) = true;
    Kept(node.Children, kept);
  }
}

}  // namespace

// The first line is the search text, the rest the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines = SQLTextLines(std::string(reinterpret_cast<const char*>(data), size));
  if (lines.empty()) return 0;
  const std::string search = lines.front();
  lines.erase(lines.begin());
  const TTemplateFile file = TemplateFileOf(lines);
  std::vector<bool> kept(file.Index.size(), false);
  Kept(TemplateTree(file, search), kept);
  const std::string find = Trim(search);
  for (size_t entry = 0; entry < file.Index.size(); ++entry) {
    const std::vector<std::string> text = TemplateText(file, entry);
    if (text.empty() || text.front() != file.Lines[file.Index[entry].Line]) std::abort();
    if (kept[entry] != (find.empty() || Holds(text, find))) std::abort();
  }
  return 0;
}
