/*
 * Writes CREATE and DROP SEQUENCE text and checks a sequence's numbers. The start is checked
 * against the range implied by the increment, MINVALUE and MAXVALUE. When a sequence is recreated
 * with its start unchanged, the new start is computed from the current value so numbering goes on.
 */
#include "objedit/core/fseqcore.h"

#include <charconv>

#include "app/core/zarur.h"

namespace {

constexpr const char* kNoCache = "0";
constexpr const char* kNoKeepCount = "0";

// The whole trimmed text must parse as a decimal long long; "", "12a" or an overflowing value give
// nullopt.
std::optional<long long> Number(const std::string& text) {
  const std::string trimmed = Trim(text);
  long long value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
  if (trimmed.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> SequenceCreateLines(const TSequenceDef& def) {
  std::vector<std::string> lines{"CREATE SEQUENCE " + def.SchemaPrefix + QuoteTypedIdent(def.Name)};
  if (!def.Increment.empty()) lines.push_back("INCREMENT BY " + def.Increment);
  if (!def.Start.empty()) lines.push_back("START WITH " + def.Start);
  if (!def.Max.empty()) lines.push_back("MAXVALUE " + def.Max);
  if (!def.Min.empty()) lines.push_back("MINVALUE " + def.Min);
  if (def.Cycle) lines.push_back("CYCLE");
  if (!def.CacheAlloc.empty())
    lines.push_back("CACHE " + def.CacheAlloc + ", " + (def.CacheRetent.empty() ? kNoKeepCount : def.CacheRetent));
  if (def.Order) lines.push_back("ORDER");
  return lines;
}

std::string DropSequenceStatement(const std::string& schema, const std::string& name) {
  return "DROP SEQUENCE " + QuoteIdent(schema) + "." + QuoteIdent(name);
}

// A cache size of "0" is shown as blank.
std::string CacheShown(const std::string& value) {
  const std::string trimmed = Trim(value);
  return trimmed == kNoCache ? std::string() : trimmed;
}

namespace {

// MINVALUE and MAXVALUE as the server takes them when they are left out.
constexpr long long kSequenceLimit = 999999999999999999LL;
constexpr long long kAscendingLow = 1;
constexpr long long kDescendingHigh = -1;

struct TRange {
  long long Low, High;
};
// Missing limits take the server defaults: ascending 1 to 999999999999999999, descending
// -999999999999999999 to -1. A step of zero counts as descending.
std::optional<TRange> RangeOf(const TSequenceDef& def) {
  const std::optional<long long> step = Number(def.Increment.empty() ? kDefaultIncrement : def.Increment);
  if (!step) return std::nullopt;
  const bool up = *step > 0;
  const std::optional<long long> min = def.Min.empty() ? (up ? kAscendingLow : -kSequenceLimit) : Number(def.Min);
  const std::optional<long long> max = def.Max.empty() ? (up ? kSequenceLimit : kDescendingHigh) : Number(def.Max);
  if (!min || !max) return std::nullopt;
  return TRange{*min, *max};
}

}  // namespace

// Only an unchanged start with a known current value is recomputed: next is current plus step.
// E.g. current 41, step 1 gives "42". Current 10, step 5, MAXVALUE 12 without CYCLE keeps the
// start flagged true; with CYCLE it restarts at MINVALUE.
TRecreatedStart RecreatedStart(const TSequenceDef& def, const std::string& loadedStart,
                               const std::optional<std::string>& current) {
  if (!current || def.Start != loadedStart) return {def.Start};
  const std::optional<long long> now = Number(*current);
  const std::optional<long long> step = Number(def.Increment.empty() ? kDefaultIncrement : def.Increment);
  const std::optional<TRange> range = RangeOf(def);
  if (!now || !step || !range) return {def.Start};
  long long next = *now + *step;
  if (next > range->High || next < range->Low) {
    if (!def.Cycle) return {def.Start, true};
    next = *step > 0 ? range->Low : range->High;
  }
  return {std::to_string(next)};
}

// A start, increment or limit that does not parse counts as within range.
bool StartWithinRange(const TSequenceDef& def) {
  if (def.Start.empty()) return true;
  const std::optional<long long> start = Number(def.Start);
  const std::optional<TRange> range = RangeOf(def);
  return !start || !range || (*start >= range->Low && *start <= range->High);
}
