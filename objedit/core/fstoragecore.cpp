/*
 * Reads the storage layout of a table or an index out of the table report and writes that layout
 * back as CREATE DSO, CREATE DSI and scope statements. Reading first trims every line into a
 * TReport. It then takes the table-level values up to the DSI section and lists the DSI names.
 * Finally a TBlockReader walks each DSI's blocks to fill its row and to append to the allocation
 * rows shared by all DSIs of the object. The Load functions run the report only on a local
 * connection and pass its lines to these readers. The Build functions turn a TTableStorage or
 * TIndexStorage back into statement lines, using the caller's separator between statements.
 */
#include "objedit/core/fstoragecore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <stdexcept>
#include <utility>

#include "app/core/fobjectcore.h"
#include "app/core/fobjectreport.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"

namespace {

using Lines = std::vector<std::string>;

// Table-level labels.
constexpr const char* kTypeLabel = "Type          ...... ";
// Once a table's type is this, ReadTableLine reads only its used spaces and its preserve option.
constexpr const char* kTemporaryType = "GLOBAL TEMPORARY";
constexpr const char* kStructureTitle = "Data structure information";
constexpr const char* kStructureTypeLabel = "Type                ...... ";
constexpr const char* kDataPageLabel = "Page size(DATA)     ...... ";
constexpr const char* kPrimePageLabel = "Page size(PRIME)    ...... ";
constexpr const char* kOverflowPageLabel = "Page size(OVERFLOW) ...... ";
constexpr const char* kOrderLabel = "Order               ...... ";
// An order value other than this marks the storage as ordered; so does a report with no order
// line, since an empty optional also differs from it.
constexpr const char* kOrderOff = "0";
// The value 1 is part of the label, so only a precedence of 1 sets Precedence.
constexpr const char* kPrecedenceLabel = "Precedence          ...... 1";
constexpr const char* kClusterTitle = "Cluster key information";
constexpr const char* kNotUniqueLabel = "Type      ...... NOT UNIQUE";
constexpr const char* kRuleTitle = "Rule information";
constexpr const char* kDivideTitle = "Divide condition";
// A divide-condition line holding ")=(" means list partitioning, and one holding ")BETWEEN(" means
// range partitioning; only the first such line in the divide section counts.
constexpr const char* kListMark = ")=(";
constexpr const char* kRangeMark = ")BETWEEN(";
constexpr const char* kUsedSpaceTitle = "Used database space information";
constexpr const char* kPreserveNo = "Preserve option    ...... NO";
constexpr const char* kPreserveYes = "Preserve option    ...... YES";
constexpr const char* kDsiTitle = "DSI information";
// Lines starting with this are headings of a numbered list and are skipped when items are
// collected.
constexpr const char* kHeading = "No.";
constexpr const char* kYes = "YES";

// DSI blocks. A table block line is "No. n" padded to the label's column.
constexpr const char* kDsiNameLabel = "DSI name ...... ";
// Table block lines are matched by comparing at this offset, not by searching, so a DSI name label
// placed elsewhere in a line does not start a table block.
constexpr size_t kBlockLabelColumn = 14;  // 0-based: byte 15
constexpr const char* kDivideValueLabel = "Divide value";
constexpr const char* kAlarmTitle = "Alarm information";
constexpr const char* kAlarmLabel = "Alarm point     ...... ";
constexpr const char* kExpandLabel = "expand point    ...... ";
constexpr const char* kAllocationSizeLabel = "allocation size ...... ";
constexpr const char* kStandByTitle = "Stand by Database space information";
constexpr const char* kAllocationTitle = "Allocation information";
constexpr const char* kTargetLabel = "Allocation target ...... ";
constexpr const char* kScopeTitle = "Scope information";
constexpr const char* kBaseDsiTitle = "Base DSI information";
constexpr size_t kBaseDsiItemOffset = 2;  // a heading line comes between
constexpr const char* kDsiDegenerateLabel = "Index degenerate  ...... ";
constexpr const char* kDsiRealignmentLabel = "Index realignment ...... ";

// The index DSO.
constexpr const char* kDsoNameLabel = "DSO name ...... ";
constexpr const char* kBasePageLabel = "Page size(BASE)     ...... ";
constexpr const char* kIndexPageLabel = "Page size(INDEX)    ...... ";
constexpr const char* kDegenerateLabel = "Index degenerate    ...... ";
constexpr const char* kRealignmentLabel = "Index realignment   ...... ";

// The top bits of a UTF-8 byte that continues a character.
constexpr unsigned char kUtf8LeadMask = 0xC0;
constexpr unsigned char kUtf8Continuation = 0x80;

// Units read from the report become their first letter plus this suffix, so "800(K byte)" gives
// the value 800 and the unit KB.
constexpr const char* kUnitSuffix = "B";
constexpr const char* kKiloUnit = "KB";
// Sizes in KB of the units that are summed across units.
constexpr std::array<std::pair<const char*, long long>, 3> kUnitKilobytes{
    {{"KB", 1}, {"MB", 1024}, {"GB", 1024 * 1024}}};

bool LineHas(const std::string& line, const char* label) { return line.find(label) != std::string::npos; }
// The value after a starts-with label, trimmed.
std::string ValueAfterHead(const std::string& line, const char* label) {
  // The label's length is cut off without checking that the line starts with it; every caller
  // tests starts_with first.
  return Trim(line.substr(std::string(label).size()));
}
// The text after the first blank, trimmed; empty when there is none.
std::string ItemAfterBlank(const std::string& line) {
  // For a list line such as "1 SPACE1 800(K byte)", the leading number and its blank are dropped,
  // giving "SPACE1 800(K byte)".
  const size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : Trim(line.substr(blank));
}
// The number of a size value ("800(K byte)"), number only.
std::string SizeNumber(const std::string& value) { return Trim(value.substr(0, value.find('('))); }
// A value without a parenthesis gets the unit "B". Otherwise the first character inside the
// parenthesis names the unit: "800(K byte)" gives {"800", "KB"}, and "5(M byte)" gives {"5",
// "MB"}.
TStorageSize SizeOf(const std::string& value) {
  const size_t open = value.find('(');
  if (open == std::string::npos) return {Trim(value), kUnitSuffix};
  return {Trim(value.substr(0, open)), Trim(value.substr(open + 1, 1)) + kUnitSuffix};
}

// The report's lines, trimmed; the last line is never part of a section.
class TReport {
 public:
  // Every line is trimmed once here, so all label tests below run against trimmed text; labels
  // ending in a blank still match, because a value follows them.
  explicit TReport(const Lines& lines) {
    lines_.reserve(lines.size());
    for (const std::string& line : lines) lines_.push_back(Trim(line));
  }
  const std::string& operator[](size_t i) const { return lines_[i]; }
  size_t Size() const { return lines_.size(); }
  // The end of every section: the last line.
  size_t Last() const { return lines_.empty() ? 0 : lines_.size() - 1; }
  // The first line in [from, to) that matches, or `to`.
  size_t Find(size_t from, size_t to, const std::function<bool(const std::string&)>& match) const {
    for (size_t i = from; i < to; ++i)
      if (match(lines_[i])) return i;
    return to;
  }
  // Returns Last() when no empty line follows, so a list with no blank line after it runs up to
  // the line before the last.
  size_t EmptyFrom(size_t from) const {
    return Find(from, Last(), [](const std::string& line) { return line.empty(); });
  }
  // The item lines of the list that starts at `from`, headings skipped.
  Lines Items(size_t from) const {
    Lines items;
    // Headings are tested against the whole line, but each item keeps only the text after its
    // first blank, so an item line with no blank gives an empty item.
    const size_t end = EmptyFrom(from);
    for (size_t i = from; i < end; ++i)
      if (!lines_[i].starts_with(kHeading)) items.push_back(ItemAfterBlank(lines_[i]));
    return items;
  }

 private:
  Lines lines_;
};

// The whole text must be an integer, because from_chars must consume every character. So "12 " or
// an empty text throws, with the text in the message, and a value beyond long long also throws
// through the error code.
long long SizeInteger(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty())
    throw std::runtime_error("'" + text + "' は有効な整数値ではありません。");
  return value;
}
// Only KB, MB and GB are known; any other unit throws, including the plain "B" of a value without
// parentheses.
long long KilobytesPer(const std::string& unit) {
  for (const auto& [name, kilobytes] : kUnitKilobytes)
    if (unit == name) return kilobytes;
  throw std::runtime_error("'" + unit + "' は有効な単位ではありません。");
}

// Adds an allocation entry ("SPACE1 1024(K byte)"), summing it into the row
// of the same DSI, kind and space. Sizes of different units are summed in KB.
void AddAllocation(std::vector<TStorageAllocation>& rows, const std::string& dsi, const std::string& kind,
                   const std::string& item) {
  // When the item has no blank, the whole item is the space and the size stays empty. The first
  // entry for a DSI, kind and space keeps its size text and unit as read. Later entries in the
  // same unit add their numbers: 1024 KB and 512 KB give 1536 KB. Mixed units are both converted
  // to KB: 1 MB and 512 KB give 1536, and the row's unit becomes KB.
  const size_t blank = item.find(' ');
  const std::string space = item.substr(0, blank);
  const TStorageSize size = blank == std::string::npos ? TStorageSize{} : SizeOf(item.substr(blank));
  auto same = std::find_if(rows.begin(), rows.end(), [&](const TStorageAllocation& row) {
    return row.Dsi == dsi && row.Kind == kind && row.Space == space;
  });
  if (same == rows.end()) {
    rows.push_back({dsi, kind, space, size.Value, size.Unit});
    return;
  }
  if (same->Unit == size.Unit) {
    same->Size = std::to_string(SizeInteger(same->Size) + SizeInteger(size.Value));
    return;
  }
  same->Size = std::to_string(SizeInteger(same->Size) * KilobytesPer(same->Unit) +
                              SizeInteger(size.Value) * KilobytesPer(size.Unit));
  same->Unit = kKiloUnit;
}

// Whether the line names the DSI after "DSI name ...... " and nothing else.
bool NamesAfter(const std::string& line, const char* label, const std::string& name) {
  // The text after the label is trimmed and compared whole, so DSI1 does not match a line naming
  // DSI10.
  const size_t at = line.find(label);
  return at != std::string::npos && Trim(line.substr(at + std::string(label).size())) == name;
}
// A "No." heading line that carries `label` at the block label's column.
bool HeadingWithLabel(const std::string& line, const char* label) {
  // A line shorter than the column cannot carry the label; compare then checks the label's bytes
  // starting at that column.
  return line.starts_with(kHeading) && line.size() >= kBlockLabelColumn &&
         line.compare(kBlockLabelColumn, std::string(label).size(), label) == 0;
}
bool IsTableBlockLine(const std::string& line) { return HeadingWithLabel(line, kDsiNameLabel); }
bool IsTableBlockOf(const std::string& line, const std::string& name) {
  // The name is the trimmed rest of the line after the label at the block column.
  return IsTableBlockLine(line) && Trim(line.substr(kBlockLabelColumn + std::string(kDsiNameLabel).size())) == name;
}
// Index blocks are found by the label anywhere in the line, unlike table blocks, which need it at
// the block column.
bool IsIndexBlockLine(const std::string& line) { return LineHas(line, kDsiNameLabel); }

// The divide columns of a divide-condition line: from its second character
// (a wide first one is passed over whole) to the one before its first ")".
std::string DivideColumnsOf(const std::string& line) {
  // Starting at the second byte skips the first character; if that character is multibyte UTF-8,
  // its continuation bytes are skipped too. For example, "(C1, C2)=(...)" gives "C1, C2". With no
  // closing parenthesis, the rest of the line is taken.
  size_t from = line.empty() ? 0 : 1;
  while (from < line.size() && (static_cast<unsigned char>(line[from]) & kUtf8LeadMask) == kUtf8Continuation) ++from;
  const size_t close = line.find(')', from);
  return Trim(line.substr(from, close == std::string::npos ? std::string::npos : close - from));
}

// Reads the blocks of one DSI into its row and the allocation rows.
class TBlockReader {
 public:
  // The reader keeps references to the report and to the shared allocation rows, so both must
  // outlive it. The degenerate and realignment values it collects carry over across calls to Read.
  // ReadIndexStorage makes a new reader for each DSI, so for an index these values start empty for
  // every DSI.
  TBlockReader(const TReport& report, bool index, std::vector<TStorageAllocation>& allocations)
      : r_(report), index_(index), allocations_(allocations) {}

  // Every line naming this DSI starts a block, which runs to the next block line of any DSI.
  // Setting i to end - 1 resumes the scan at that next block line. For an index DSI, the option
  // comes from the realignment and degenerate values seen in its blocks.
  void Read(size_t from, TStorageDsi& row) {
    const auto isBlockLine = index_ ? IsIndexBlockLine : IsTableBlockLine;
    for (size_t i = from; i < r_.Last(); ++i) {
      const bool ofThisDsi = index_ ? NamesAfter(r_[i], kDsiNameLabel, row.Name) : IsTableBlockOf(r_[i], row.Name);
      if (!ofThisDsi) continue;
      const size_t end = r_.Find(i + 1, r_.Last(), isBlockLine);
      ReadBlock(i + 1, end, row);
      i = end - 1;
    }
    if (index_) row.Option = OptionOf(realignment_, degenerate_);
  }

  // Realignment YES wins over degenerate, and with neither set to YES the option is
  // kIndexNoOption. The values are compared exactly, so any text other than YES counts as no.
  static std::string OptionOf(const std::string& realignment, const std::string& degenerate) {
    if (realignment == kYes) return kIndexRealignment;
    return degenerate == kYes ? kIndexDegenerate : kIndexNoOption;
  }

 private:
  void ReadBlock(size_t from, size_t end, TStorageDsi& row) {
    for (size_t i = from; i < end; ++i) {
      const std::string& line = r_[i];
      // The divide value is the text between the first parentheses of the line after the label, so
      // "(100)" gives 100. If that line has no closing parenthesis, DivideValue is left as it was.
      if (!index_ && LineHas(line, kDivideValueLabel) && i + 1 < r_.Last()) {
        const std::string& next = r_[i + 1];
        const size_t open = next.find('(');
        const size_t close = open == std::string::npos ? open : next.find(')', open);
        if (close != std::string::npos) row.DivideValue = Trim(next.substr(open + 1, close - open - 1));
      } else if (LineHas(line, kAlarmTitle)) {
        // The alarm section ends at the block end or at the next empty line, whichever comes
        // first, and the block scan resumes at that line.
        i = ReadAlarm(i + 1, std::min(end, r_.EmptyFrom(i + 1)), row) - 1;
      } else if (index_ ? line.starts_with(kAllocationTitle) : LineHas(line, kAllocationTitle)) {
        // The section also ends at a second allocation title, which would
        // otherwise count its entries twice; the scope inside stays visible.
        const size_t stop = r_.Find(
            i + 1, end, [](const std::string& l) { return LineHas(l, kAlarmTitle) || LineHas(l, kAllocationTitle); });
        // The entries are stored under this DSI's name, and the kind comes from the target
        // headings inside the section.
        ReadAllocations(i + 1, stop, row.Name);
      } else if (!index_ && LineHas(line, kScopeTitle)) {
        // Only the first item of the scope list is kept as the DSI's scope.
        const Lines scopes = r_.Items(i + 1);
        if (!scopes.empty()) row.Scope = scopes.front();
      } else if (index_ && line.starts_with(kBaseDsiTitle) && i + kBaseDsiItemOffset < r_.Last()) {
        // The table DSI's line sits two lines below the title, and only the text after its first
        // blank is kept.
        row.TableDsi = ItemAfterBlank(r_[i + kBaseDsiItemOffset]);
      } else if (index_ && line.starts_with(kDsiDegenerateLabel)) {
        degenerate_ = ValueAfterHead(line, kDsiDegenerateLabel);
      } else if (index_ && line.starts_with(kDsiRealignmentLabel)) {
        realignment_ = ValueAfterHead(line, kDsiRealignmentLabel);
      }
    }
  }

  // Returns end, so the caller's loop continues from the end of the alarm section. Each stand-by
  // space becomes an expand allocation row with no size, and ExpansionLine later lists these
  // spaces.
  size_t ReadAlarm(size_t from, size_t end, TStorageDsi& row) {
    for (size_t i = from; i < end; ++i) {
      const std::string& line = r_[i];
      if (line.starts_with(kAlarmLabel)) {
        row.Alarm = SizeOf(ValueAfterHead(line, kAlarmLabel));
      } else if (line.starts_with(kExpandLabel)) {
        row.Expand = SizeOf(ValueAfterHead(line, kExpandLabel));
      } else if (line.starts_with(kAllocationSizeLabel)) {
        row.Allocation = SizeOf(ValueAfterHead(line, kAllocationSizeLabel));
      } else if (line.starts_with(kStandByTitle)) {
        for (const std::string& space : r_.Items(i + 1))
          allocations_.push_back({row.Name, kAllocExpand, space, {}, {}});
      }
    }
    return end;
  }

  // A target heading sets the kind for the used-space lists that follow it; a list found before
  // any target heading is stored with an empty kind.
  void ReadAllocations(size_t from, size_t end, const std::string& dsi) {
    std::string kind;
    for (size_t i = from; i < end; ++i) {
      const std::string& line = r_[i];
      if (HeadingWithLabel(line, kTargetLabel)) {
        kind = Trim(line.substr(kBlockLabelColumn + std::string(kTargetLabel).size()));
      } else if (index_ ? line.starts_with(kUsedSpaceTitle) : LineHas(line, kUsedSpaceTitle)) {
        for (const std::string& item : r_.Items(i + 1)) AddAllocation(allocations_, dsi, kind, item);
      }
    }
  }

  const TReport& r_;
  bool index_;
  std::vector<TStorageAllocation>& allocations_;
  std::string degenerate_;
  std::string realignment_;
};

// The table-level labels, read up to the DSI section.
struct TTableLevel {
  // Holds the reading state while ReadTableLine walks the lines. InStructure and InDivide say
  // which section the current line is in, and DivideFound keeps only the first divide condition.
  // The cluster columns and the order value are turned into storage fields after the walk.
  TTableStorage Storage;
  std::string Type;
  std::string StructureType;
  TPartitioning Partitioning = TPartitioning::None;
  bool InStructure = false;
  bool InDivide = false;
  bool DivideFound = false;
  std::vector<std::string> ClusterColumns;
  std::optional<std::string> OrderValue;
};

// Once the type is GLOBAL TEMPORARY, each later line is read only for used spaces, whose items
// split at their first blank into name and size, and for the preserve option. Otherwise the
// structure and divide titles switch sections, and a line is read as a structure item only while
// the structure section is open.
void ReadTableLine(const TReport& r, size_t i, TTableLevel& t) {
  const std::string& line = r[i];
  if (line.starts_with(kTypeLabel)) {
    t.Type = ValueAfterHead(line, kTypeLabel);
    return;
  }
  const bool temporary = t.Type == kTemporaryType;
  if (temporary) {
    if (line.starts_with(kUsedSpaceTitle)) {
      for (const std::string& item : r.Items(i + 1)) {
        const size_t blank = item.find(' ');
        t.Storage.TemporarySpaces.push_back(
            {Trim(item.substr(0, blank)), blank == std::string::npos ? std::string() : Trim(item.substr(blank))});
      }
    } else if (LineHas(line, kPreserveNo)) {
      t.Storage.PreserveRows = false;
    } else if (LineHas(line, kPreserveYes)) {
      t.Storage.PreserveRows = true;
    }
    return;
  }
  if (line.starts_with(kStructureTitle)) {
    t.InStructure = true;
    t.InDivide = false;
  } else if (line.starts_with(kDivideTitle)) {
    t.InDivide = true;
    t.InStructure = false;
  } else if (t.InDivide && !t.DivideFound && (LineHas(line, kListMark) || LineHas(line, kRangeMark))) {
    t.DivideFound = true;
    t.Partitioning = LineHas(line, kListMark) ? TPartitioning::List : TPartitioning::Range;
    t.Storage.DivideColumns = DivideColumnsOf(line);
  } else if (t.InStructure) {
    TTableStorage& s = t.Storage;
    if (line.starts_with(kStructureTypeLabel)) {
      t.StructureType = ValueAfterHead(line, kStructureTypeLabel);
    } else if (line.starts_with(kDataPageLabel)) {
      s.DataPageSize = SizeNumber(ValueAfterHead(line, kDataPageLabel));
    } else if (line.starts_with(kPrimePageLabel)) {
      s.PrimePageSize = ValueAfterHead(line, kPrimePageLabel);
    } else if (line.starts_with(kOverflowPageLabel)) {
      s.OverflowPageSize = ValueAfterHead(line, kOverflowPageLabel);
    } else if (line.starts_with(kOrderLabel)) {
      t.OrderValue = ValueAfterHead(line, kOrderLabel);
    } else if (LineHas(line, kPrecedenceLabel)) {
      s.Precedence = true;
    } else if (line.starts_with(kClusterTitle)) {
      // Cluster columns run up to the next empty line; a NOT UNIQUE line sets the flag instead of
      // adding a column.
      for (size_t j = i + 1; j < r.EmptyFrom(i + 1); ++j) {
        if (r[j].starts_with(kNotUniqueLabel))
          s.NotUnique = true;
        else if (!r[j].starts_with(kHeading))
          t.ClusterColumns.push_back(ItemAfterBlank(r[j]));
      }
    } else if (line.starts_with(kRuleTitle) && i + 1 < r.Last()) {
      // The rule is the whole line after the title, already trimmed by TReport.
      s.Rule = r[i + 1];
    }
  }
}

TStorageDsi DsiNamed(const std::string& name) {
  TStorageDsi row;
  row.Name = name;
  return row;
}

// Items are joined with the separator placed between them, so {"A", "B"} gives "A, B".
std::string Joined(const std::vector<std::string>& items, const std::string& separator = ", ") {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// Returns r.Size() when the report has no DSI title.
size_t DsiSectionStart(const TReport& r) {
  const size_t at = r.Find(0, r.Size(), [](const std::string& line) { return line.starts_with(kDsiTitle); });
  return at;
}

}  // namespace

// The partitioning adds 0, 1 or 2 to the base kind of SEQUENTIAL or RANDOM. OBJECT ignores
// partitioning, and any other structure type, including an empty one, maps to kStorageTemporary.
int StorageKindOf(const std::string& structureType, TPartitioning partitioning) {
  const int step = partitioning == TPartitioning::None ? 0 : partitioning == TPartitioning::List ? 1 : 2;
  if (structureType == "SEQUENTIAL") return kStorageSequential + step;
  if (structureType == "RANDOM") return kStorageRandom + step;
  if (structureType == "OBJECT") return kStorageObject;
  return kStorageTemporary;
}

// Returns nullopt when BaseDsoName finds no base DSO. Table-level lines are read up to the DSI
// title or the last line, whichever comes first. The DSI names come from the list under the title,
// and each DSI's blocks are then searched from that title onwards. With no DSI section, the list
// stays empty and no block is read.
std::optional<TTableStorage> ReadTableStorage(const std::vector<std::string>& lines) {
  const std::optional<std::string> dso = BaseDsoName(lines);
  if (!dso) return std::nullopt;
  const TReport r(lines);
  const size_t found = DsiSectionStart(r);
  TTableLevel t;
  t.Storage.DsoName = *dso;
  for (size_t i = 0; i < std::min(found, r.Last()); ++i) ReadTableLine(r, i, t);
  TTableStorage& s = t.Storage;
  s.Order = t.OrderValue != kOrderOff;
  s.ClusterKey = Joined(t.ClusterColumns);
  s.Kind = StorageKindOf(t.StructureType, t.Partitioning);

  const size_t dsiStart = found == r.Size() ? 0 : found;
  if (found != r.Size()) {
    for (const std::string& name : r.Items(dsiStart + 1)) s.Dsis.push_back(DsiNamed(name));
  }
  TBlockReader blocks(r, false, s.Allocations);
  for (TStorageDsi& row : s.Dsis) blocks.Read(dsiStart, row);
  return s;
}

// The DSO's section starts at the last line naming it, or at the top when none does. Page sizes
// and the DSO-level options are read until the DSI title, whose list supplies the DSI names.
// Blocks are then searched from the end of that list, with a fresh reader for each DSI.
TIndexStorage ReadIndexStorage(const std::vector<std::string>& lines, const std::string& dsoName) {
  const TReport r(lines);
  size_t start = 0;
  for (size_t i = 0; i < r.Size(); ++i)
    if (NamesAfter(r[i], kDsoNameLabel, dsoName)) start = i;
  TIndexStorage s;
  s.DsoName = dsoName;
  std::string degenerate;
  std::string realignment;
  size_t listEnd = r.Size();
  for (size_t i = start; i < r.Last(); ++i) {
    const std::string& line = r[i];
    if (line.starts_with(kBasePageLabel)) {
      s.BasePageSize = ValueAfterHead(line, kBasePageLabel);
    } else if (line.starts_with(kIndexPageLabel)) {
      s.IndexPageSize = ValueAfterHead(line, kIndexPageLabel);
    } else if (line.starts_with(kDegenerateLabel)) {
      degenerate = ValueAfterHead(line, kDegenerateLabel);
    } else if (line.starts_with(kRealignmentLabel)) {
      realignment = ValueAfterHead(line, kRealignmentLabel);
    } else if (line.starts_with(kDsiTitle)) {
      for (const std::string& name : r.Items(i + 1)) s.Dsis.push_back(DsiNamed(name));
      listEnd = r.EmptyFrom(i + 1);
      break;
    }
  }
  s.Option = TBlockReader::OptionOf(realignment, degenerate);
  for (TStorageDsi& row : s.Dsis) TBlockReader(r, true, s.Allocations).Read(listEnd, row);
  return s;
}

// Names are kept in report order with duplicates dropped; a report without the DSI title gives an
// empty list.
std::vector<std::string> ReadDsiList(const std::vector<std::string>& lines) {
  const TReport r(lines);
  const size_t title = DsiSectionStart(r);
  std::vector<std::string> names;
  if (title == r.Size()) return names;
  for (const std::string& name : r.Items(title + 1))
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

namespace {

// Runs the table's report on a local connection and hands its lines on.
TReportResult WithTableReport(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                              const std::function<void(const std::vector<std::string>&)>& read) {
  // A remote connection returns Skipped without running the report. A failed report returns Failed
  // without calling read, so the caller's output keeps its earlier value.
  if (window.IsRemote()) return TReportResult::Skipped;
  bool ok = false;
  const std::vector<std::string> lines = TableReport(window, table, TableReportControl(schema, table), ok);
  if (!ok) return TReportResult::Failed;
  read(lines);
  return TReportResult::Read;
}

}  // namespace

TReportResult LoadTableStorage(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                               std::optional<TTableStorage>& storage) {
  return WithTableReport(window, schema, table,
                         [&](const std::vector<std::string>& lines) { storage = ReadTableStorage(lines); });
}

TReportResult LoadIndexStorage(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                               const std::string& dsoName, TIndexStorage& storage) {
  return WithTableReport(window, schema, table,
                         [&](const std::vector<std::string>& lines) { storage = ReadIndexStorage(lines, dsoName); });
}

TReportResult LoadDsiList(TovConnectionWindow& window, const std::string& tableSchema, const std::string& table,
                          std::vector<std::string>& names) {
  // Clearing the list first means that Skipped and Failed both leave it empty; a blank schema or
  // table name skips the report.
  names.clear();
  const std::string schema = Trim(tableSchema);
  const std::string name = Trim(table);
  if (schema.empty() || name.empty()) return TReportResult::Skipped;
  return WithTableReport(window, schema, name,
                         [&](const std::vector<std::string>& lines) { names = ReadDsiList(lines); });
}

namespace {

// Continuation lines of an allocation list line up under the first space.
constexpr size_t kDataIndent = 17;
constexpr size_t kPrimeIndent = 21;
constexpr size_t kOverflowIndent = 13;
constexpr size_t kIndexIndent = 10;

// KB gives K and MB gives M; any other unit adds no letter.
std::string UnitLetter(const std::string& unit) {
  if (unit == "KB") return "K";
  if (unit == "MB") return "M";
  return {};
}
// For example, 800 and KB give 800K.
std::string Sized(const std::string& size, const std::string& unit) { return size + UnitLetter(unit); }

// The columns of a divide-column or cluster-key edit, each quoted: pieces
// before a comma are kept even when blank, the last one only when not.
std::vector<std::string> EditColumns(const std::string& text) {
  // "A, ,B" gives three quoted columns with an empty middle one, while "A,B," gives two; an empty
  // or blank text gives none.
  std::vector<std::string> columns;
  size_t from = 0;
  for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', from)) {
    columns.push_back(QuoteIdent(Trim(text.substr(from, comma - from))));
    from = comma + 1;
  }
  const std::string last = Trim(text.substr(from));
  if (!last.empty()) columns.push_back(QuoteIdent(last));
  return columns;
}

bool IsBlank(const std::string& text) { return Trim(text).empty(); }

// The allocation lines of one kind: the first with its head, each further
// one indented under it.
void AddAllocationLines(const std::vector<TStorageAllocation>& rows, const std::string& dsi, const char* kind,
                        const std::string& head, size_t indent, std::vector<std::string>& out) {
  // Rows are written in the order they were read: the first matching row follows the head, and
  // each later row's space is indented to start under the first space.
  bool first = true;
  for (const TStorageAllocation& row : rows) {
    if (row.Dsi != dsi || row.Kind != kind) continue;
    out.push_back((first ? head : std::string(indent, ' ')) + QuoteIdent(row.Space) + " SIZE " +
                  Sized(row.Size, row.Unit));
    first = false;
  }
}

// With no expand rows for the DSI, expansion is turned off. Otherwise the spaces are listed, then
// ALARM and CAPACITY when their values are not blank, and finally SIZE with the allocation size.
std::string ExpansionLine(const std::vector<TStorageAllocation>& rows, const TStorageDsi& dsi) {
  std::vector<std::string> spaces;
  for (const TStorageAllocation& row : rows)
    if (row.Dsi == dsi.Name && row.Kind == kAllocExpand) spaces.push_back(QuoteIdent(row.Space));
  if (spaces.empty()) return ",FORMAT EXPAND OFF";
  std::string line = ",FORMAT EXPAND ON " + Joined(spaces);
  if (!IsBlank(dsi.Alarm.Value)) line += " ALARM " + Sized(dsi.Alarm.Value, dsi.Alarm.Unit);
  if (!IsBlank(dsi.Expand.Value)) line += " CAPACITY " + Sized(dsi.Expand.Value, dsi.Expand.Unit);
  return line + " SIZE " + Sized(dsi.Allocation.Value, dsi.Allocation.Unit);
}

// Kinds not taken by the sequential or object cases get the RANDOM form with both page sizes, the
// cluster key and the rule.
std::string TableTypeLine(const TTableStorage& s) {
  switch (s.Kind) {
    case kStorageSequential:
    case kStorageSequentialList:
    case kStorageSequentialRange:
      // ORDER is written as 1 or 0, and PRECEDENCE(1) only when set, before the parenthesis
      // closes.
      return "TYPE SEQUENTIAL(PAGESIZE(" + s.DataPageSize + ")" + (s.Order ? ", ORDER(1)" : ", ORDER(0)") +
             (s.Precedence ? ", PRECEDENCE(1))" : ")");
    case kStorageObject:
      return "TYPE OBJECT(PAGESIZE(" + s.DataPageSize + "))";
    default: {
      std::string line = "TYPE RANDOM(PAGESIZE1(" + s.PrimePageSize + ")" + ", PAGESIZE2(" + s.OverflowPageSize + ")";
      const std::vector<std::string> cluster = EditColumns(s.ClusterKey);
      // The cluster key text is split back into quoted columns, so a key read as "C1, C2" becomes
      // a list of two quoted names.
      if (!cluster.empty()) line += ", CLUSTER (" + Joined(cluster) + ")" + (s.NotUnique ? " NOT UNIQUE" : "");
      if (!IsBlank(s.Rule)) line += ", RULE(" + Trim(s.Rule) + ")";
      return line + ")";
    }
  }
}

bool IsPartitioned(int kind) {
  return kind == kStorageSequentialList || kind == kStorageSequentialRange || kind == kStorageRandomList ||
         kind == kStorageRandomRange;
}
bool IsRangePartitioned(int kind) { return kind == kStorageSequentialRange || kind == kStorageRandomRange; }

}  // namespace

void BuildTableStorageDDL(const TTableStorage& s, const std::string& schemaPrefix, const std::string& name,
                          const std::string& separator, std::vector<std::string>& out) {
  // Only kinds strictly between kStorageDefault and kStorageTemporary produce statements.
  if (s.Kind <= kStorageDefault || s.Kind >= kStorageTemporary) return;
  const std::string dso = Trim(s.DsoName);
  // With a blank DSO name, no CREATE DSO is written, and the DSI statements below carry an empty
  // DSO name.
  if (!dso.empty()) {
    out.push_back("CREATE DSO " + QuoteIdent(dso));
    // The prefix is quoted already; quoting it again would break a lower-case
    // schema.
    out.push_back("FROM " + Trim(schemaPrefix) + QuoteIdent(Trim(name)));
    out.push_back(TableTypeLine(s));
    const std::vector<std::string> divide = EditColumns(s.DivideColumns);
    // Each divide column gets one ? marker: two columns under range give WHERE (C1, C2) BETWEEN
    // (?, ?) AND (?, ?), and under list give WHERE (C1, C2) = (?, ?).
    if (IsPartitioned(s.Kind) && !divide.empty()) {
      const std::string marks = "(" + Joined(std::vector<std::string>(divide.size(), "?")) + ")";
      const std::string columns = "WHERE (" + Joined(divide) + ")";
      out.push_back(IsRangePartitioned(s.Kind) ? columns + " BETWEEN " + marks + " AND " + marks
                                               : columns + " = " + marks);
    }
    out.push_back(separator);
  }
  // Scopes are gathered in first-seen order without duplicates. Each is then dropped and created
  // again with every named DSI that shares it.
  std::vector<std::string> scopes;
  for (const TStorageDsi& dsi : s.Dsis) {
    if (IsBlank(dsi.Name)) continue;
    out.push_back("CREATE DSI " + QuoteIdent(dsi.Name) + " DSO " + (dso.empty() ? dso : QuoteIdent(dso)));
    if (!IsBlank(dsi.DivideValue)) out.push_back("USING (" + dsi.DivideValue + ")");
    AddAllocationLines(s.Allocations, dsi.Name, kAllocData, "ALLOCATE DATA ON ", kDataIndent, out);
    AddAllocationLines(s.Allocations, dsi.Name, kAllocPrime, "ALLOCATE    PRIME ON ", kPrimeIndent, out);
    AddAllocationLines(s.Allocations, dsi.Name, kAllocOverflow, ",OVERFLOW ON ", kOverflowIndent, out);
    out.push_back(ExpansionLine(s.Allocations, dsi));
    out.push_back(separator);
    if (!IsBlank(dsi.Scope) && std::find(scopes.begin(), scopes.end(), dsi.Scope) == scopes.end())
      scopes.push_back(dsi.Scope);
  }
  for (const std::string& scope : scopes) {
    std::vector<std::string> members;
    for (const TStorageDsi& dsi : s.Dsis)
      if (!IsBlank(dsi.Name) && dsi.Scope == scope) members.push_back(QuoteIdent(dsi.Name));
    out.push_back("DROP SCOPE " + QuoteIdent(scope));
    out.push_back(separator);
    out.push_back("CREATE SCOPE " + QuoteIdent(scope) + " DSI(" + Joined(members) + ")");
    out.push_back(separator);
  }
}

// A key's written text, when present, is used as it is; otherwise its column name is quoted.
std::string IndexKeyText(const TIndexKey& key) { return key.Written.empty() ? QuoteIdent(key.Column) : key.Written; }

void BuildIndexStorageDDL(const TIndexStorage& s, const std::string& tableSchema, const std::string& table,
                          const std::vector<TIndexKey>& keyList, const std::vector<std::string>& tableDsis,
                          const std::string& separator, std::vector<std::string>& out) {
  std::vector<std::string> keys;
  for (const TIndexKey& key : keyList) keys.push_back(IndexKeyText(key));
  out.push_back("CREATE DSO " + QuoteIdent(s.DsoName));
  out.push_back("INDEX ON " + QuoteIdent(Trim(tableSchema)) + "." + QuoteIdent(Trim(table)) + "(" + Joined(keys) + ")");
  // Realignment is tested first, so it is the one written if both could apply; kIndexNoOption adds
  // nothing.
  const std::string option = s.Option == kIndexRealignment  ? ", REALIGNMENT"
                             : s.Option == kIndexDegenerate ? ", DEGENERATE"
                                                            : "";
  out.push_back("TYPE BTREE(PAGESIZE1(" + s.BasePageSize + "), PAGESIZE2(" + s.IndexPageSize + ")" + option + ")");
  // The separator comes before each DSI statement, closing the statement written before it; DSIs
  // with blank names are skipped.
  for (const TStorageDsi& dsi : s.Dsis) {
    if (IsBlank(dsi.Name)) continue;
    out.push_back(separator);
    out.push_back("CREATE DSI " + QuoteIdent(dsi.Name) + " INDEX DSO " + QuoteIdent(s.DsoName));
    if (dsi.Option == kIndexRealignment) out.push_back("OPTION(REALIGNMENT)");
    if (dsi.Option == kIndexDegenerate) out.push_back("OPTION(DEGENERATE)");
    // BASE is written only when the table has more than one DSI.
    if (tableDsis.size() > 1) out.push_back("BASE " + QuoteIdent(dsi.TableDsi));
    AddAllocationLines(s.Allocations, dsi.Name, kAllocBase, "ALLOCATE BASE ON ", kDataIndent, out);
    AddAllocationLines(s.Allocations, dsi.Name, kAllocIndex, ",INDEX ON ", kIndexIndent, out);
    out.push_back(ExpansionLine(s.Allocations, dsi));
  }
}

// In script mode the script option's Storage flag decides; otherwise the application's
// ShowStorageSource option does.
bool TableStorageWanted(bool scriptMode) { return scriptMode ? ScriptOption.Storage : AppOption.ShowStorageSource; }
