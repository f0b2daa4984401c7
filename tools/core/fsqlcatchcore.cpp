/*
 * Finds the folder where a data source's SQL trace files are kept, reads those files and totals
 * their statement records. Folders are kept per data source as "name=folder" lines in
 * TrcOption.Path, and a dialog asks for one when none stored exists. ForEachTraceFile hands each
 * recent enough file over as line views. SqlcatchParseRecords finds each statement marker, joins
 * the statement's lines, reads its Total Time and passes statement and milliseconds to a sink.
 * ReadTraceFolder's sink fills a TTraceList, merging equal statements in summary mode through a
 * lazily rebuilt text index, and TraceRow formats one list entry as count, mean time and SQL.
 */
#include "tools/core/fsqlcatchcore.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/core/ovabort.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "app/core/zarursql.h"
#include "platform/dialogs.h"
#include "platform/odbcenv.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "standin/symfoware/session/sqltrace.h"

namespace {

// Found ignoring ASCII case by FindText.
constexpr char kSqlcatchTotalTimeLead[] = "Total Time   : ";
// Message of the thrown ETraceTimeError, filled with the time text after its cleanup.
constexpr char kTimeErrorFormat[] = "'%s' は正しい時刻ではありません";
// "hh:nn:ss" before the milliseconds the trace writes in parentheses.
constexpr size_t kMillisDotPosition = 8;
constexpr int64_t kSqlcatchMillisPerSecond = 1000;
constexpr int64_t kSqlcatchSecondsPerMinute = 60;
constexpr int64_t kSqlcatchMinutesPerHour = 60;
constexpr int64_t kSqlcatchHoursPerDay = 24;
constexpr int kMaxMillisDigits = 3;

// Only ASCII letters are folded; other bytes compare as they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Out-of-range positions fail before any byte is compared.
bool SameTextAt(std::string_view text, size_t at, std::string_view what) {
  if (at + what.size() > text.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (Lower(text[at + i]) != Lower(what[i])) return false;
  return true;
}

// An empty `what` is found at 0.
size_t FindText(std::string_view text, std::string_view what) {
  for (size_t at = 0; at + what.size() <= text.size(); ++at)
    if (SameTextAt(text, at, what)) return at;
  return std::string_view::npos;
}

// Treats every byte up to the space as trimmable, including control characters; bytes of 0x80 and
// above are kept by the unsigned cast.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view text) {
  size_t from = 0, to = text.size();
  while (from < to && IsTrimmed(text[from])) ++from;
  while (to > from && IsTrimmed(text[to - 1])) --to;
  return text.substr(from, to - from);
}

bool Contains(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

// The whole line when it has no '='.
std::string NameOf(const std::string& line) { return line.substr(0, line.find('=')); }

// Reads "h:m:s" with an optional ".zzz" (up to three digits); every part
// digits only.
std::optional<int64_t> ReadTimeOfDay(std::string_view text) {
  // Each part takes one or two digits and must stay below its limit: hours below 24, minutes and
  // seconds below 60.
  const std::array<int64_t, 3> limits = {kSqlcatchHoursPerDay, kSqlcatchMinutesPerHour, kSqlcatchSecondsPerMinute};
  int64_t seconds = 0;
  size_t at = 0;
  for (size_t part = 0; part < limits.size(); ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != ':') return std::nullopt;
      ++at;
    }
    const size_t start = at;
    int64_t value = 0;
    // At most two digits per part, so "123:00:00" reads 12 and then fails at the '3' where a ':'
    // is needed.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 2)
      value = value * 10 + (text[at++] - '0');
    if (at == start || value >= limits[part]) return std::nullopt;
    // Accumulates h, then h*60+m, then (h*60+m)*60+s: "1:02:03" gives 3723 seconds.
    seconds = seconds * (part == 0 ? 1 : limits[part]) + value;
  }
  int64_t millis = 0;
  if (at < text.size() && text[at] == '.') {
    const size_t start = ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    const size_t digits = at - start;
    // A time without milliseconds leaves the dot put before them alone.
    if (digits > static_cast<size_t>(kMaxMillisDigits)) return std::nullopt;
    for (size_t i = 0; i < static_cast<size_t>(kMaxMillisDigits); ++i)
      millis = millis * 10 + (i < digits ? text[start + i] - '0' : 0);
  }
  // Anything left over, such as a trailing blank, rejects the time.
  if (at != text.size()) return std::nullopt;
  return seconds * kSqlcatchMillisPerSecond + millis;
}

}  // namespace

std::string CutTraceRecordsText(size_t count) { return Format(kCutTraceRecords, {std::to_string(count)}); }

// ---- trace folder per data source ----

std::string TraceFolderOf(const std::vector<std::string>& list, const std::string& dataSource) {
  // Matches the text before the first '=' to the data source ignoring case, and returns everything
  // after that '='. The first match wins, and no entry gives empty.
  const std::string wanted = UpperCase(dataSource);
  for (const std::string& line : list)
    if (line.find('=') != std::string::npos && UpperCase(NameOf(line)) == wanted)
      return line.substr(line.find('=') + 1);
  return {};
}

// An empty folder removes the first entry of the data source. An existing entry keeps its own
// spelling of the name, and a new one is appended as the data source is given.
void SetTraceFolder(std::vector<std::string>& list, const std::string& dataSource, const std::string& folder) {
  const std::string wanted = UpperCase(dataSource);
  const auto it = std::find_if(list.begin(), list.end(), [&](const std::string& line) {
    return line.find('=') != std::string::npos && UpperCase(NameOf(line)) == wanted;
  });
  if (folder.empty()) {
    if (it != list.end()) list.erase(it);
  } else if (it != list.end()) {
    *it = NameOf(*it) + "=" + folder;
  } else {
    list.push_back(dataSource + "=" + folder);
  }
}

namespace {

std::optional<std::string> AskTraceFolder(const std::string& start) {
  // Callers take an empty result as no folder chosen.
  return platform::Dialogs().ShowFile({platform::FileDialogKind::Folder, kTraceFolderCaption, start, "", ""});
}

std::string WithoutSlash(std::string folder) {
  // Removes one trailing '/' only.
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

// Where the data source's client writes its trace, as its ODBC entry says;
// empty when it names no folder that exists.
std::string ClientTraceFolder(const std::string& dataSource) {
  // A missing ODBC attribute or a path that is not a folder both give an empty start.
  const std::string folder = platform::OdbcDataSourceAttribute(dataSource, symfoware::kTraceAttribute).value_or("");
  return !folder.empty() && QFileInfo(Q(folder)).isDir() ? folder : std::string();
}

}  // namespace

std::optional<std::string> ResolveTraceFolder(const std::string& dataSource) {
  // A stored folder that still exists is used without asking. Otherwise the chosen folder is
  // stored, and a cancelled dialog returns empty and leaves the stored entry as it was.
  std::string folder = TraceFolderOf(TrcOption.Path, dataSource);
  // No folder kept is no folder, not the current one: the dialog starts
  // where the data source's client writes its trace.
  if (folder.empty() || !QFileInfo(Q(folder)).isDir()) {
    const std::optional<std::string> chosen = AskTraceFolder(ClientTraceFolder(dataSource));
    if (!chosen) return std::nullopt;
    folder = WithoutSlash(*chosen);
    SetTraceFolder(TrcOption.Path, dataSource, folder);
  }
  // Entries written by SelectTraceFolder end in '/', which is removed here.
  return WithoutSlash(folder);
}

// Always asks, starting at the stored folder if it exists. The choice is stored with a trailing
// '/', and false on cancel leaves the entry unchanged.
bool SelectTraceFolder(const std::string& dataSource) {
  const std::string stored = TraceFolderOf(TrcOption.Path, dataSource);
  const std::optional<std::string> chosen =
      AskTraceFolder(QFileInfo(Q(stored)).isDir() ? stored : ClientTraceFolder(dataSource));
  if (!chosen) return false;
  SetTraceFolder(TrcOption.Path, dataSource, WithoutSlash(*chosen) + "/");
  return true;
}

// The warning is shown before EAbort is thrown, so callers only need to unwind.
void AbortOnEscape() {
  if (!IsEscapePressed()) return;
  MsgBox(kProcessAborted, MB_ICONWARNING);
  throw EAbort();
}

namespace {

// The steps of the record parse over any list of lines (the files are read
// as views into their text, callers may hold strings).
template <class Lines>
size_t StatementStartIn(const Lines& lines, size_t from) {
  // Returns the first line from `from` whose trimmed text starts with the statement marker, or
  // lines.size() when there is none.
  for (size_t i = from; i < lines.size(); ++i)
    if (TrimView(lines[i]).starts_with(kStatementMarker)) return i;
  return lines.size();
}

// The statement's lines joined as they stand, with a blank where neither
// side of a line break has one: the words on either side stay apart.
template <class Lines>
size_t StatementIn(const Lines& lines, size_t from, std::string& text) {
  // Stops at the first line holding the Total Time marker and returns its index, or lines.size().
  // "SELECT a" and "FROM t" give "SELECT a FROM t", while "SELECT a " and "FROM t" get no extra
  // blank.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  text.clear();
  size_t i = from;
  for (; i < lines.size() && !Contains(lines[i], kTotalTimeMarker); ++i) {
    const auto& line = lines[i];
    // The first line never gets a leading blank.
    if (i > from && !text.empty() && !blank(text.back()) && !line.empty() && !blank(line.front())) text += ' ';
    text += line;
  }
  return i;
}

// Returns 1 when the file ends inside a record (the one its writer is
// still writing, its last line possibly cut inside the time): that record
// is left out. An unreadable time anywhere else throws. `text` holds each
// statement in turn; a reader of many files keeps its room.
template <class Lines>
size_t SqlcatchParseRecords(const Lines& lines, const TTraceRecordSink& sink, std::string& text) {
  // Each pass finds a statement marker, collects the statement up to its Total Time line, then
  // scans on to the end marker. The next search starts after that end marker.
  size_t i = 0;
  while (true) {
    i = StatementStartIn(lines, i);
    if (i >= lines.size()) return 0;
    i = StatementIn(lines, i + 1, text);
    // The open-record value stays until a time is read; only a read time lets the end marker close
    // the record.
    int64_t millis = kOpenRecordMillis;
    bool closed = false;
    for (; i < lines.size() && !closed; ++i) {
      if (Contains(lines[i], kTotalTimeMarker)) {
        try {
          millis = TraceLineMillis(lines[i]);
        } catch (const ETraceTimeError&) {
          // An unreadable time on the very last line is the record still being written; anywhere
          // else the error goes to the caller.
          if (i + 1 == lines.size()) return 1;
          throw;
        }
      }
      // A record whose time was never read goes on to the next end marker.
      if (Contains(lines[i], kTraceEndMarker) && millis < kOpenRecordMillis) closed = true;
    }
    // The lines ran out before an end marker, so the record is left out and counted as cut.
    if (!closed) return 1;
    sink(text, millis);
  }
}

// The lines of a text as views into it (LF or CR LF ends a line), into
// `lines`, whose room is used again.
void LineViews(std::string_view text, std::vector<std::string_view>& lines) {
  // The views point into `text` and are valid only while it lives. A last line without LF still
  // counts, and a final LF adds no empty line: "a\r\nb" gives "a" and "b".
  lines.clear();
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    size_t cut = end;
    if (cut > from && text[cut - 1] == '\r') --cut;
    lines.push_back(text.substr(from, cut - from));
    from = end + 1;
  }
}

std::optional<std::string> ReadTraceText(const std::string& path) {
  try {
    return platform::ReadTextFile(path);
  } catch (const std::runtime_error&) {
    // The exception is swallowed, so callers only see an empty result.
    return std::nullopt;  // an unreadable file is passed over
  }
}

}  // namespace

std::optional<std::vector<std::string>> LoadTraceLines(const std::string& path) {
  const std::optional<std::string> text = ReadTraceText(path);
  if (!text) return std::nullopt;
  std::vector<std::string_view> views;
  // The views point into the local text, so they are copied into strings that outlive it.
  LineViews(*text, views);
  std::vector<std::string> lines;
  for (std::string_view line : views) lines.emplace_back(line);
  return lines;
}

// ---- records ----

int64_t TraceLineMillis(std::string_view line) {
  // "Total Time   : 00:00:01(234)" loses its lead and parentheses to give "00:00:01234". A dot
  // goes in after the eighth character, giving "00:00:01.234", which is 1234 ms. Only the first
  // '(' and the first ')' are removed, and a text shorter than eight characters gets the dot at
  // its end.
  std::string text(line);
  if (const size_t at = FindText(text, kSqlcatchTotalTimeLead); at != std::string::npos)
    text.erase(at, std::char_traits<char>::length(kSqlcatchTotalTimeLead));
  if (const size_t at = text.find('('); at != std::string::npos) text.erase(at, 1);
  if (const size_t at = text.find(')'); at != std::string::npos) text.erase(at, 1);
  // Built piecewise: an insert in place trips a false overlap warning.
  const size_t dot = std::min(kMillisDotPosition, text.size());
  text = text.substr(0, dot).append(".").append(text, dot, std::string::npos);
  const std::optional<int64_t> millis = ReadTimeOfDay(TrimView(text));
  // The message shows the time text after its cleanup.
  if (!millis) throw ETraceTimeError(Format(kTimeErrorFormat, {text}));
  return *millis;
}

std::string TraceTimeText(double days) {
  // Rounds to the nearest millisecond and formats as "h:mm:ss.zzz", with hours neither padded nor
  // wrapped: 1500 ms gives "0:00:01.500".
  const auto millis = static_cast<int64_t>(std::llround(days * static_cast<double>(kMillisPerDay)));
  const int64_t seconds = millis / kSqlcatchMillisPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld",
                static_cast<long long>(seconds / (kSqlcatchSecondsPerMinute * kSqlcatchMinutesPerHour)),
                static_cast<long long>(seconds / kSqlcatchSecondsPerMinute % kSqlcatchMinutesPerHour),
                static_cast<long long>(seconds % kSqlcatchSecondsPerMinute), static_cast<long long>(millis % kSqlcatchMillisPerSecond));
  return text;
}


// These overloads for strings and for views share the same steps through the templates above.
size_t FindStatementStart(const std::vector<std::string>& lines, size_t from) {
  return StatementStartIn(lines, from);
}

size_t CollectStatement(const std::vector<std::string>& lines, size_t from, std::string& text) {
  return StatementIn(lines, from, text);
}

size_t FindStatementStart(const std::vector<std::string_view>& lines, size_t from) {
  return StatementStartIn(lines, from);
}

size_t CollectStatement(const std::vector<std::string_view>& lines, size_t from, std::string& text) {
  return StatementIn(lines, from, text);
}

// Returns 1 when the last record is open and 0 otherwise; an unreadable time before the last line
// throws ETraceTimeError.
size_t ParseTraceRecords(const std::vector<std::string>& lines, const TTraceRecordSink& sink) {
  std::string text;
  return SqlcatchParseRecords(lines, sink, text);
}

// ---- TTraceList ----

const TTraceItem& TTraceList::At(int index) const {
  // Out of range throws EListError with the index.
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<size_t>(index)];
}

// Shares the const version's range check.
TTraceItem& TTraceList::At(int index) { return const_cast<TTraceItem&>(static_cast<const TTraceList&>(*this).At(index)); }

void TTraceList::MakeRoom() {
  // capacity_ grows through GrowListCapacity only when the list is full; Clear sets it back to 0.
  if (Count() < capacity_) return;
  capacity_ = GrowListCapacity(capacity_);
  items_.reserve(static_cast<size_t>(capacity_));
}

int TTraceList::Add(const std::string& text) {
  MakeRoom();
  items_.push_back({text, 0, 0});
  // While the index is current it stays so. try_emplace keeps the first index of a repeated text,
  // the same one a rebuild would pick.
  if (!indexStale_) index_.try_emplace(text, Count() - 1);
  return Count() - 1;
}

void TTraceList::Insert(int index, const std::string& text) {
  // Count() itself is allowed and appends.
  if (index < 0 || index > Count()) throw EListError(index);
  MakeRoom();
  items_.insert(items_.begin() + index, TTraceItem{text, 0, 0});
  // Every later item shifts, so the index is marked for rebuild instead of patched.
  indexStale_ = true;
}

int TTraceList::IndexOf(const std::string& text) const {
  // Rebuilds the mutable index on demand, even through const, keeping the lowest index of each
  // text. Lookup is exact and case-sensitive, and -1 means absent.
  if (indexStale_) {
    index_.clear();
    for (int i = 0; i < Count(); ++i) index_.try_emplace(items_[static_cast<size_t>(i)].SQL, i);
    indexStale_ = false;
  }
  const auto it = index_.find(text);
  return it == index_.end() ? -1 : it->second;
}

void TTraceList::Clear() {
  items_ = {};
  capacity_ = 0;
  index_.clear();
  indexStale_ = false;
}

const std::string& TTraceList::GetSQL(int index) const { return At(index).SQL; }
void TTraceList::SetSQL(int index, const std::string& text) {
  At(index).SQL = text;
  // Changing a text invalidates the index; counts and times do not touch it.
  indexStale_ = true;
}
int64_t TTraceList::GetExecCount(int index) const { return At(index).ExecCount; }
void TTraceList::SetExecCount(int index, int64_t count) { At(index).ExecCount = count; }
double TTraceList::GetTotalTime(int index) const { return At(index).TotalTime; }
void TTraceList::SetTotalTime(int index, double time) { At(index).TotalTime = time; }

// ---- reading a folder ----

bool ReadTraceFolder(const std::string& folder, const QDateTime& threshold, bool summary, TTraceList& list,
                     const std::function<void()>& step, size_t* cutRecords) {
  // The list is emptied and the cut count zeroed before any file is read.
  list.Clear();
  if (cutRecords) *cutRecords = 0;
  // In summary mode equal statement text adds one run and its time to the existing row; otherwise
  // every record gets its own row. Times are kept as fractions of a day.
  const auto sink = [&](const std::string& sql, int64_t millis) {
    const double days = static_cast<double>(millis) / static_cast<double>(kMillisPerDay);
    const int found = summary ? list.IndexOf(sql) : -1;
    if (found >= 0) {
      list.SetExecCount(found, list.GetExecCount(found) + 1);
      list.SetTotalTime(found, list.GetTotalTime(found) + days);
      return;
    }
    const int added = list.Add(sql);
    list.SetExecCount(added, 1);
    list.SetTotalTime(added, days);
  };
  // One statement buffer serves every file so its room is reused.
  std::string text;
  // The result only says whether the folder listed any entry, even if no record was read.
  return ForEachTraceFile(folder, threshold, step, [&](const std::vector<std::string_view>& lines) {
    const size_t cut = SqlcatchParseRecords(lines, sink, text);
    if (cutRecords) *cutRecords += cut;
  });
}

bool ForEachTraceFile(const std::string& folder, const QDateTime& threshold, const std::function<void()>& step,
                      const std::function<void(const std::vector<std::string_view>&)>& read) {
  // No threshold reads every file.
  const int64_t from = threshold.isValid() ? threshold.toMSecsSinceEpoch() : std::numeric_limits<int64_t>::min();
  platform::TFolderFiles files(folder, kTraceFileSuffix);
  // One file's text at a time, its lines read in place; the text and the
  // lines keep their room from one file to the next.
  platform::TTextReader reader;
  std::vector<std::string_view> lines;
  bool any = false;
  while (const platform::TFolderEntry* entry = files.Next()) {
    // Set and stepped for every entry, before the filter, so `step` runs once per listed entry.
    any = true;
    if (step) step();
    // Entries that are not plain files, and files last written before the threshold, are skipped.
    if (entry->Kind != platform::EntryKind::File || entry->LastWrite < from) continue;
    std::string_view text;
    try {
      text = files.ReadText(reader);
    } catch (const std::runtime_error&) {
      continue;  // an unreadable file is passed over
    }
    LineViews(text, lines);
    // The views are rewritten for the next file, so `read` must not keep them past its call.
    read(lines);
  }
  return any;
}

std::vector<std::string> TraceRow(const TTraceList& list, int index) {
  const int64_t count = list.GetExecCount(index);
  const double total = list.GetTotalTime(index);
  // Shows the mean time per run: 4 runs totalling 2 seconds give "0:00:00.500". Counts of 0 or 1
  // show the total.
  const double time = count > 1 ? total / static_cast<double>(count) : total;
  return {std::to_string(count), TraceTimeText(time), list.GetSQL(index)};
}
