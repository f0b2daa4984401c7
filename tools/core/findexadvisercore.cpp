/*
 * Finds which indexes a query plan used, proposes index keys from a query's search conditions,
 * writes the statements that create or drop those indexes, and compares run times taken before and
 * after. PlanUsedIndexes walks the plan text with three nested flags. ConditionList numbers
 * conditions into OR groups, and GroupColumns then claims each group's columns table by table.
 * CyclicProposals and ProposalName turn those columns into keys and free names. ReportDSIList and
 * ReportDSISpace feed BuildIndexDDL its storage. LastRecordTime and TestResultText read the latest
 * trace record and format the change in run time.
 */
#include "tools/core/findexadvisercore.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/core/zarur.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "sqlwork/core/ovsqlbldmodel.h"
#include "tools/core/fsqlcatchcore.h"

namespace {

constexpr char kMainQuery[] = "Main query";
constexpr char kSubquery[] = "Subquery";
constexpr char kEnvironment[] = "Execution environment";
// A line of this many '=' characters closes a query block in the plan, as the environment heading
// does.
constexpr size_t kRuleWidth = 79;
// A line holding any of these marks a plan node; element lines count only after one has been seen.
constexpr const char* kNodeMarks[] = {" : SCAN", " : M-JOIN", " : F-JOIN", " : N-JOIN", " : GROUP", " : UPDATE"};
// Each element heading starts a fresh element, clearing the schema and scan type gathered for the
// previous one.
constexpr const char* kElementMarks[] = {"] SCAN ELEMENT",         "] MERGE JOIN ELEMENT",      "] FETCH JOIN ELEMENT",
                                         "] NESTED LOOP JOIN ELEMENT", "] INSERT ELEMENT",     "] DELETE ELEMENT",
                                         "] UPDATE ELEMENT",       "] OUTPUT ELEMENT",          "] GROUPING ELEMENT",
                                         "] TRIGGER EXECUTION ELEMENT"};
constexpr char kTableName[] = "table name";
constexpr char kScanType[] = "scan type";
constexpr char kDsoName[] = "dso name";
constexpr char kIndexScan[] = "INDEX TABLE SCAN";
constexpr char kOr[] = "OR";
constexpr char kIndexPrefix[] = "IDX_";
// The first repeat of a name gets suffix 2, so a table gives "IDX_T", then "IDX_T2", "IDX_T3".
constexpr int kFirstRepeat = 2;
constexpr char kDsiInformation[] = "DSI information";
constexpr char kNumberHead[] = "No.";
constexpr char kDsiNameLead[] = "DSI name ...... ";
constexpr char kUsedSpace[] = "Used database space information";
// The value sits two lines below the space heading, past the column header.
constexpr size_t kSpaceLineBelow = 2;
constexpr char kIndexadviserTotalTimeLead[] = "Total Time   :";
constexpr char kTotalTimeText[] = "Total Time   : ";
constexpr int64_t kIndexadviserMillisPerSecond = 1000;
constexpr int64_t kIndexadviserSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;

// Case-sensitive substring test.
bool Has(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

template <size_t N>
bool HasAny(const std::string& line, const char* const (&marks)[N]) {
  return std::any_of(std::begin(marks), std::end(marks), [&](const char* m) { return Has(line, m); });
}

// Every caller tests Has with the same text first, so the mark is known to occur in the line.
std::string After(const std::string& line, const char* what) {
  return line.substr(line.find(what) + std::char_traits<char>::length(what));
}

// Takes the text up to the first blank after trimming, or all of it when there is no blank: "
// IDX1 (x)" gives "IDX1".
std::string FirstWord(const std::string& text) {
  const std::string trimmed = Trim(text);
  return trimmed.substr(0, trimmed.find(' '));
}

// Removes only spaces; tabs and line breaks stay.
std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

}  // namespace

// Position 0 is taken to be the opening quote. A doubled quote yields one quote and a single quote
// ends the name, so "a""b" in quotes gives a"b. Text after the closing quote is dropped.
std::string ExtractDQuote(const std::string& quoted) {
  std::string name;
  for (size_t i = 1; i < quoted.size(); ++i) {
    if (quoted[i] != '"') {
      name += quoted[i];
    } else if (i + 1 < quoted.size() && quoted[i + 1] == '"') {
      name += '"';
      ++i;
    } else {
      break;
    }
  }
  return name;
}

// A quoted identifier keeps its case and loses its quotes, while a bare one is upper-cased:
// `"Ab";` gives Ab and `ab` gives AB.
std::string EraseStr(const std::string& name) {
  std::string text = name;
  if (!text.empty() && text.back() == ';') text.pop_back();
  if (!text.empty() && text.front() == '"') return ExtractDQuote(text);
  return UpperCase(text);
}

// Returns one entry per element whose scan type contains INDEX TABLE SCAN, pairing the schema with
// the first word after "dso name". The scan type line must come before the dso name line within
// the element, or the index is not recorded.
std::vector<TovIndexList> PlanUsedIndexes(const std::vector<std::string>& lines) {
  std::vector<TovIndexList> used;
  const std::string rule(kRuleWidth, '=');
  bool block = false, node = false, section = false;
  std::string schema, scanType;
  // The last line is never read.
  const size_t end = lines.empty() ? 0 : lines.size() - 1;
  for (size_t i = 0; i < end; ++i) {
    const std::string& line = lines[i];
    // A new query heading opens a block and clears the node and element states, so marks from an
    // earlier query never carry over.
    if (Has(line, kMainQuery) || Has(line, kSubquery)) {
      block = true;
      node = section = false;
      continue;
    }
    if (!block) continue;
    // Closing a block leaves the node and element flags as they are; nothing is read until the
    // next heading resets them.
    if (Has(line, rule.c_str()) || Has(line, kEnvironment)) {
      block = false;
      continue;
    }
    if (HasAny(line, kNodeMarks)) node = true;
    if (!node) continue;
    if (HasAny(line, kElementMarks)) {
      section = true;
      schema.clear();
      scanType.clear();
      continue;
    }
    if (!section) continue;
    if (Has(line, kTableName)) {
      const std::string table = Trim(After(line, kTableName));
      // The schema is the table text before its first dot, or the whole text when there is no dot.
      schema = table.substr(0, table.find('.'));
    }
    if (Has(line, kScanType)) scanType = Trim(After(line, kScanType));
    if (Has(line, kDsoName) && scanType.find(kIndexScan) != std::string::npos)
      used.push_back({schema, FirstWord(After(line, kDsoName))});
  }
  return used;
}

// Each OR word raises the group number, and the OR word itself then falls in the new group. So
// "a.x", "OR", "y" gives groups 0, 1 and 1, and groups never decrease along the list.
std::vector<TovNewIndexList> ConditionList(const std::vector<std::string>& words) {
  std::vector<TovNewIndexList> conditions;
  int group = 0;
  for (const std::string& word : words) {
    if (SameText(word, kOr)) ++group;
    const size_t dot = word.find('.');
    if (dot != std::string::npos)
      conditions.push_back({EraseStr(word.substr(0, dot)), group, EraseStr(word.substr(dot + 1)), false});
    else
      conditions.push_back({"", group, EraseStr(word), false});
  }
  return conditions;
}

// Relies on groups only rising along the list, so the last entry has the highest group. An empty
// list still counts one group.
int GroupCount(const std::vector<TovNewIndexList>& conditions) {
  return conditions.empty() ? 1 : conditions.back().Group + 1;
}

// Claims the group's unmatched conditions that belong to this table. Qualified ones must equal the
// alias, or the table name when there is no alias, exactly as EraseStr produced them. Unqualified
// ones are claimed when hasColumn says the table has the column. Marking them Matched keeps a
// later call for another table from claiming them again, so the order of calls over tables decides
// ownership.
std::vector<std::string> GroupColumns(std::vector<TovNewIndexList>& conditions, int group, const std::string& table,
                                      const std::string& alias, const std::function<bool(const std::string&)>& hasColumn) {
  std::vector<std::string> columns;
  const std::string& qualifier = alias.empty() ? table : alias;
  for (TovNewIndexList& entry : conditions) {
    if (entry.Group != group || entry.Matched) continue;
    const bool belongs = entry.Table.empty() ? hasColumn(entry.Column) : entry.Table == qualifier;
    if (!belongs) continue;
    entry.Matched = true;
    // Columns repeated within the group, ignoring case, are listed once.
    if (std::none_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameText(c, entry.Column); }))
      columns.push_back(entry.Column);
  }
  return columns;
}

// Gives one key per starting column, each of k consecutive columns wrapping around the end. For
// columns a, b, c and k = 2 this gives "a, b", "b, c", "c, a". k is clamped to the column count,
// and k <= 0 or no columns gives none.
std::vector<std::string> CyclicProposals(const std::vector<std::string>& columns, int k) {
  std::vector<std::string> proposals;
  const size_t n = columns.size();
  const size_t taken = std::min(static_cast<size_t>(std::max(k, 0)), n);
  for (size_t start = 0; start < n && taken > 0; ++start) {
    std::string text;
    for (size_t j = 0; j < taken; ++j) text += (j ? ", " : "") + columns[(start + j) % n];
    proposals.push_back(text);
  }
  return proposals;
}

// Comparison is case-sensitive: with "IDX_T" and "IDX_T2" taken, table T gets "IDX_T3".
std::string ProposalName(const std::string& table, const std::vector<std::string>& taken) {
  const std::string base = kIndexPrefix + table;
  std::string name = base;
  for (int n = kFirstRepeat; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
    name = base + std::to_string(n);
  return name;
}

// After each "DSI information" heading, reads rows up to the first blank line and skips "No."
// header rows. Each row gives the text after its first blank, and a row without a blank gives
// nothing. Names are listed once, in first-seen order.
std::vector<std::string> ReportDSIList(const std::vector<std::string>& lines) {
  std::vector<std::string> dsis;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!Trim(lines[i]).starts_with(kDsiInformation)) continue;
    for (++i; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
      const std::string line = Trim(lines[i]);
      if (line.starts_with(kNumberHead)) continue;
      const size_t blank = line.find(' ');
      const std::string name = blank == std::string::npos ? std::string() : Trim(line.substr(blank + 1));
      if (!name.empty() && std::find(dsis.begin(), dsis.end(), name) == dsis.end()) dsis.push_back(name);
    }
  }
  return dsis;
}

// Finds the first line naming the DSI, then the first space heading after it. It returns the first
// word after the first blank on the line two below that heading. Any missing step gives an empty
// result.
std::string ReportDSISpace(const std::vector<std::string>& lines, const std::string& dsi) {
  const std::string lead = kDsiNameLead + dsi;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!Has(lines[i], lead.c_str())) continue;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      if (!Trim(lines[j]).starts_with(kUsedSpace)) continue;
      if (j + kSpaceLineBelow >= lines.size()) return {};
      const std::string line = Trim(lines[j + kSpaceLineBelow]);
      const size_t blank = line.find(' ');
      return blank == std::string::npos ? std::string() : FirstWord(line.substr(blank + 1));
    }
    return {};
  }
  return {};
}

namespace {
// The table of an analysis row ("schema.table", or "table" of `schema`) as a
// statement names it, so that the server reads exactly those names.
std::string RowTable(const std::string& row, const std::string& schema) {
  const size_t dot = row.find('.');
  // Without a dot the given schema is used as it stands, while the table part still goes through
  // EraseStr.
  const std::string s = dot == std::string::npos ? schema : EraseStr(row.substr(0, dot));
  const std::string t = EraseStr(dot == std::string::npos ? row : row.substr(dot + 1));
  return QuoteIdent(s) + "." + QuoteIdent(t);
}
}  // namespace

// An empty result means no statement can be built. Below level 10, one plain CREATE INDEX placed
// in the space of the single DSI is built. From level 10 on, a DSO and one DSI per entry are
// built. Each statement is followed by Separator.
std::vector<std::string> BuildIndexDDL(const TIndexDDLInput& in) {
  std::vector<std::string> lines;
  const std::string& n = in.Name;
  const std::string table = RowTable(in.TableRow, in.Schema);
  const std::string keyed = "CREATE INDEX " + table + "." + n + " KEY(" + in.Columns + ")";
  // Without storage management the index gets the server's storage.
  if (in.Level >= 10 && in.LevelReduced) return {keyed, in.Separator};
  // With no DSI there is no storage to name, so nothing is built.
  if (in.DSIs.empty()) return lines;
  if (in.Level < 10) {
    if (in.DSIs.size() != 1) return lines;
    return {keyed + " ON " + QuoteIdent(in.SpaceOf(in.DSIs[0])), in.Separator};
  }
  lines = {"CREATE DSO " + n, "INDEX ON " + table + "(" + in.Columns + ")",
           "TYPE BTREE (PAGESIZE1(" + in.Sizes.BasePageSize + "), PAGESIZE2(" + in.Sizes.IndexPageSize + "), REALIGNMENT)",
           in.Separator};
  // With several DSIs each gets a numbered name and its own BASE clause: name IDX_T over two DSIs
  // gives DSIs IDX_T_0 and IDX_T_1.
  const bool several = in.DSIs.size() > 1;
  for (size_t k = 0; k < in.DSIs.size(); ++k) {
    const std::string& d = in.DSIs[k];
    const std::string p = QuoteIdent(in.SpaceOf(d));
    std::string head = "CREATE DSI " + n;
    if (several) head.append("_").append(std::to_string(k));
    lines.push_back(head.append(" INDEX DSO ").append(n));
    lines.push_back("OPTION(REALIGNMENT)");
    if (several) lines.push_back("BASE " + QuoteIdent(d));
    lines.push_back("ALLOCATE BASE ON " + p + " SIZE " + in.Sizes.BaseAllocation + "K");
    lines.push_back(",INDEX ON " + p + " SIZE " + in.Sizes.IndexAllocation + "K");
    lines.push_back(",FORMAT EXPAND OFF");
    lines.push_back(in.Separator);
  }
  return lines;
}

std::string DropProposalSQL(int level, const std::string& tableRow, const std::string& name) {
  // From level 10 on, the index was built as a DSO, so dropping the DSO with CASCADE removes its
  // DSIs as well.
  if (level >= 10) return "DROP DSO " + name + " CASCADE";
  const std::string table =
      tableRow.find('.') == std::string::npos ? QuoteIdent(EraseStr(tableRow)) : RowTable(tableRow, "");
  return "DROP INDEX " + table + "." + name;
}

// Turns each CR LF into a blank and then removes all blanks, so two texts of the same statement
// compare equal however they were laid out. A lone LF and tabs are kept.
std::string TraceStatementKey(const std::string& statement) {
  std::string text;
  for (size_t i = 0; i < statement.size(); ++i) {
    if (statement.compare(i, 2, "\r\n") == 0) {
      text += ' ';
      ++i;
    } else {
      text += statement[i];
    }
  }
  return Trim(WithoutBlanks(text));
}

// Looks only at the last statement record of the file. It returns its time only when that record's
// statement, with spaces removed, matches `statement`, and otherwise returns empty without trying
// earlier records.
std::string LastRecordTime(const std::vector<std::string>& lines, const std::string& statement) {
  // The first line of the file never starts the record looked at.
  for (size_t i = lines.size(); i-- > 1;) {
    if (!Trim(lines[i]).starts_with(kStatementMarker)) continue;
    std::string joined;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      if (Trim(lines[j]).starts_with(kIndexadviserTotalTimeLead)) {
        if (joined != TraceStatementKey(statement)) return {};
        std::string time = lines[j];
        // The lead is found ignoring case, and then '(' becomes '.' and ')' is removed: "Total
        // Time   : 00:00:01(234)" gives "00:00:01.234".
        const size_t lead = UpperCase(time).find(UpperCase(kTotalTimeText));
        if (lead != std::string::npos) time.erase(lead, std::char_traits<char>::length(kTotalTimeText));
        if (const size_t open = time.find('('); open != std::string::npos) time[open] = '.';
        if (const size_t close = time.find(')'); close != std::string::npos) time.erase(close, 1);
        return Trim(time);
      }
      joined += WithoutBlanks(lines[j]);
    }
    // A last record with no Total Time line gives an empty result.
    return {};
  }
  return {};
}

// The newest plain file by last write time wins; on equal times the one met first is kept.
std::optional<std::string> LatestTraceFile(const std::string& folder) {
  std::optional<std::string> latest;
  int64_t when = 0;
  platform::TFolderFiles files(folder, kTraceFileSuffix);
  while (const platform::TFolderEntry* entry = files.Next()) {
    // Only a plain file has a text to read: a pipe would hold the reading.
    if (entry->Kind != platform::EntryKind::File) continue;
    if (!latest || entry->LastWrite > when) {
      latest = files.Path();
      when = entry->LastWrite;
    }
  }
  return latest;
}

namespace {

// "hh:nn:ss.zzz" in milliseconds; an unreadable or empty text counts 0.
int64_t TimeMillis(const std::string& text) {
  int h = 0, m = 0, s = 0, z = 0;
  char end = 0;
  // Exactly four numbers must be read: a trailing character makes five and a short text fewer, and
  // both count 0. "00:01:02.345" gives 62345.
  if (std::sscanf(text.c_str(), "%d:%d:%d.%d%c", &h, &m, &s, &z, &end) != 4) return 0;
  return ((h * kIndexadviserSecondsPerMinute + m) * kIndexadviserSecondsPerMinute + s) * kIndexadviserMillisPerSecond + z;
}

// Formats as "hh:mm:ss:zzz", with hours not wrapped at a day: 62345 gives "00:01:02:345".
std::string DifferenceText(int64_t millis) {
  const int64_t seconds = millis / kIndexadviserMillisPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%03lld", static_cast<long long>(seconds / kSecondsPerHour),
                static_cast<long long>(seconds / kIndexadviserSecondsPerMinute % kIndexadviserSecondsPerMinute),
                static_cast<long long>(seconds % kIndexadviserSecondsPerMinute), static_cast<long long>(millis % kIndexadviserMillisPerSecond));
  return text;
}

}  // namespace

std::string TestResultText(const std::string& before, const std::string& after) {
  // Positive means the run after was slower. With before 00:00:02.000 and after 00:00:01.500 the
  // difference is -500, shown as "-00:00:00:500". An unreadable time counts 0.
  const int64_t difference = TimeMillis(after) - TimeMillis(before);
  // Appended piecewise: "+" + text trips a false overlap warning.
  std::string result;
  if (difference == 0)
    result = " ±0";
  else
    result.append(difference > 0 ? "+" : "-").append(DifferenceText(difference > 0 ? difference : -difference));
  // The result text uses CR LF line ends.
  return "              【テスト結果】              \r\n\r\n[インデックス作成前]　　" + before +
         "\r\n[インデックス作成後]　　" + after + "\r\n-------------------------\r\n[　 　 　結果      　] 　" + result +
         "\r\n\r\n※単位：実行時間";
}
