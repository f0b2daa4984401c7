#include "ui/core/ovxlsxrules.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "ui/core/ovformularefs.h"

// A conditional format or validation is an element with its ranges in a
// sqref attribute (the main schema) or a sqref child element (the
// extensions of later versions), and its formulas in child elements.

using namespace xlsx;

namespace cell_rules {

constexpr std::string_view kRuleHolders[] = {"conditionalFormatting", "dataValidation"};
constexpr const char* kSqref = "sqref";
constexpr std::string_view kRuleFormulas[] = {"formula", "formula1", "formula2", "f"};
// Containers that count their validations.
constexpr const char* kCount = "count";
constexpr std::string_view kRefError = "#REF!";

bool Meets(const TCellRange& a, const TCellRange& b) {
  return a.Top <= b.Bottom && b.Top <= a.Bottom && a.Left <= b.Right && b.Left <= a.Right;
}

TCellRange Common(const TCellRange& a, const TCellRange& b) {
  return {std::max(a.Top, b.Top), std::max(a.Left, b.Left), std::min(a.Bottom, b.Bottom), std::min(a.Right, b.Right)};
}

// What of `range` lies outside `cut`: up to four ranges.
std::vector<TCellRange> Without(const TCellRange& range, const TCellRange& cut) {
  if (!Meets(range, cut)) return {range};
  const TCellRange inner = Common(range, cut);
  std::vector<TCellRange> rest;
  if (range.Top < inner.Top) rest.push_back({range.Top, range.Left, inner.Top - 1, range.Right});
  if (inner.Bottom < range.Bottom) rest.push_back({inner.Bottom + 1, range.Left, range.Bottom, range.Right});
  if (range.Left < inner.Left) rest.push_back({inner.Top, range.Left, inner.Bottom, inner.Left - 1});
  if (inner.Right < range.Right) rest.push_back({inner.Top, inner.Right + 1, inner.Bottom, range.Right});
  return rest;
}

// The cells of `ranges` as few ranges as rows of equal column spans make:
// touching and overlapping ranges merge (E3, E4:E9 and E10 give E3:E10).
std::vector<TCellRange> Merged(const std::vector<TCellRange>& ranges) {
  std::set<int> cuts;
  for (const TCellRange& r : ranges) {
    cuts.insert(r.Top);
    cuts.insert(r.Bottom + 1);
  }
  using TSpans = std::vector<std::pair<int, int>>;
  std::vector<std::pair<TCellRange, TSpans>> bands;  // rows (Top, Bottom) and their column spans
  for (auto at = cuts.begin(); at != cuts.end() && std::next(at) != cuts.end(); ++at) {
    const int top = *at, bottom = *std::next(at) - 1;
    TSpans spans;
    for (const TCellRange& r : ranges) {
      if (r.Top <= top && r.Bottom >= bottom) spans.emplace_back(r.Left, r.Right);
    }
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end());
    TSpans joined{spans.front()};
    for (const auto& span : spans) {
      if (span.first <= joined.back().second + 1) {
        joined.back().second = std::max(joined.back().second, span.second);
      } else {
        joined.push_back(span);
      }
    }
    if (!bands.empty() && bands.back().first.Bottom + 1 == top && bands.back().second == joined) {
      bands.back().first.Bottom = bottom;
    } else {
      bands.push_back({{top, 0, bottom, 0}, std::move(joined)});
    }
  }
  std::vector<TCellRange> merged;
  for (const auto& [rows, spans] : bands) {
    for (const auto& [left, right] : spans) merged.push_back({rows.Top, left, rows.Bottom, right});
  }
  return merged;
}

// The cell the rule's formulas are read from: the top left of its ranges.
std::pair<int, int> Anchor(const std::vector<TCellRange>& ranges) {
  int top = kMaxSheetRows, left = kMaxSheetColumns;
  for (const TCellRange& r : ranges) {
    top = std::min(top, r.Top);
    left = std::min(left, r.Left);
  }
  return {top, left};
}

// Where a rule keeps its ranges.
struct TRule {
  pugi::xml_node Holder;
  pugi::xml_node SqrefElement;  // none when in the attribute

  std::string Sqref() const { return SqrefElement ? SqrefElement.text().get() : Attr(Holder, kSqref); }
  void SetSqref(const std::string& text) const {
    if (SqrefElement) {
      SetElementText(SqrefElement, text);
    } else {
      SetAttr(Holder, kSqref, text);
    }
  }
};

std::vector<TRule> RulesOf(const pugi::xml_node& root) {
  std::vector<TRule> rules;
  ForEachElementBelow(root, [&](pugi::xml_node child, std::string_view local) {
    if (std::find(std::begin(kRuleHolders), std::end(kRuleHolders), local) == std::end(kRuleHolders)) return true;
    TRule rule{child, {}};
    if (!child.attribute(kSqref)) rule.SqrefElement = Child(child, kSqref);
    rules.push_back(rule);
    return false;
  });
  return rules;
}

// A sqref's ranges; false when it holds anything else.
bool ParseSqref(const std::string& text, std::vector<TCellRange>& ranges) {
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    TCellRange range;
    if (!ParseRange(word, range)) return false;
    ranges.push_back(range);
  }
  return !ranges.empty();
}

std::string SqrefText(const std::vector<TCellRange>& ranges) {
  std::string text;
  for (const TCellRange& r : ranges) {
    if (!text.empty()) text += ' ';
    text += RangeName(r);
  }
  return text;
}

// Each formula element of a rule.
template <typename Visit>
void ForRuleFormulas(const pugi::xml_node& holder, Visit visit) {
  ForEachElementBelow(holder, [&](pugi::xml_node child, std::string_view local) {
    const bool formula = std::find(std::begin(kRuleFormulas), std::end(kRuleFormulas), local) != std::end(kRuleFormulas);
    if (!formula || HasChildElements(child)) return true;
    visit(child);
    return false;
  });
}

size_t RefErrors(std::string_view text) {
  size_t count = 0;
  for (size_t at = text.find(kRefError); at != std::string_view::npos; at = text.find(kRefError, at + 1)) ++count;
  return count;
}

// Whether the rule's formulas, read from a new top left cell `rows` down
// and `columns` right of the old one, would refer off the sheet.
bool MovesOffSheet(const pugi::xml_node& holder, int rows, int columns) {
  bool off = false;
  ForRuleFormulas(holder, [&](const pugi::xml_node& f) {
    const std::string text = f.text().get();
    off = off || RefErrors(MoveFormula(text, rows, columns)) > RefErrors(text);
  });
  return off;
}

void MoveRuleFormulas(const pugi::xml_node& holder, int rows, int columns) {
  ForRuleFormulas(holder,
                  [&](const pugi::xml_node& f) { SetElementText(f, MoveFormula(f.text().get(), rows, columns)); });
}

// A rule that covers no cell goes, and so do the containers it leaves
// empty; a container that counts its rules counts them anew.
void RemoveRule(pugi::xml_node root, const pugi::xml_node& holder) {
  pugi::xml_node parent = holder.parent();
  parent.remove_child(holder);
  while (parent != root && !HasChildElements(parent)) {
    pugi::xml_node above = parent.parent();
    above.remove_child(parent);
    parent = above;
  }
  if (parent != root && parent.attribute(kCount)) {
    int count = 0;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) ++count;
    }
    SetAttr(parent, kCount, count);
  }
}

}  // namespace cell_rules

void CopyCellRules(TWorksheetData& sheet, const TCellRange& block, int rows, int columns) {
  using namespace cell_rules;
  const TCellRange destination{block.Top + rows, block.Left + columns, block.Bottom + rows, block.Right + columns};
  const pugi::xml_node root = Root(sheet.Dom);
  for (const TRule& rule : RulesOf(root)) {
    std::vector<TCellRange> ranges;
    // A rule whose ranges cannot be read is left as it is.
    if (!ParseSqref(rule.Sqref(), ranges)) continue;
    std::vector<TCellRange> copied, kept;
    for (const TCellRange& r : ranges) {
      if (Meets(r, block)) {
        const TCellRange c = Common(r, block);
        copied.push_back({c.Top + rows, c.Left + columns, c.Bottom + rows, c.Right + columns});
      }
      for (const TCellRange& rest : Without(r, destination)) kept.push_back(rest);
    }
    if (copied.empty() && kept.size() == ranges.size() && std::equal(kept.begin(), kept.end(), ranges.begin())) continue;
    const auto [oldTop, oldLeft] = Anchor(ranges);
    std::vector<TCellRange> covered = kept;
    covered.insert(covered.end(), copied.begin(), copied.end());
    covered = Merged(covered);
    // Copied above or left of a rule whose formulas then refer off the
    // sheet, the copies would show an error and the rule's own cells lose
    // it: the copies go without the rule, as their copied formulas would
    // read #REF!.
    if (!covered.empty() && !copied.empty()) {
      const auto [top, left] = Anchor(covered);
      if (MovesOffSheet(rule.Holder, top - oldTop, left - oldLeft)) covered = Merged(kept);
    }
    sheet.Dirty = true;
    if (covered.empty()) {
      RemoveRule(root, rule.Holder);
      continue;
    }
    const auto [newTop, newLeft] = Anchor(covered);
    if (newTop != oldTop || newLeft != oldLeft) MoveRuleFormulas(rule.Holder, newTop - oldTop, newLeft - oldLeft);
    rule.SetSqref(SqrefText(covered));
  }
}
