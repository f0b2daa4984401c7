// What every stand-in tool name runs. orv asks rdbprt for a table's
// definition report once per table (the storage lines of each table's
// DDL) and for the list of databases at each logon, so those reports are
// printed here, from SQLite alone, without loading Qt; every other call,
// and any report this start cannot make exactly as the full tool does,
// goes on in the full tool beside this program with the same arguments
// and tool name.
#include <pwd.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "standin/symfoware/tools/tablereport.h"
#include "standin/symfoware/tools/toolstart.h"

namespace {

using symfoware::tools::LocalDatabase;

constexpr char kQuickTool[] = "rdbprt";
constexpr char kFullTool[] = "symfoware-tool-full";
constexpr char kOwnExecutable[] = "/proc/self/exe";
// What the full tool trims, and its pattern's \s, in ASCII.
constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr std::string_view kTableKeyword = "TABLE";
// Characters that end a bare name of a control text.
constexpr std::string_view kBareNameEnds = "\".()";
constexpr size_t kReadChunk = 4096;
// The highest character of ASCII.
constexpr unsigned char kLastAscii = 0x7f;
// Room for the user's entry in the password database.
constexpr size_t kUserEntrySize = 4096;

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// ASCII without NUL reads the same in every encoding the full tool tries,
// and compares without case as Qt compares it.
bool IsPlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code != 0 && code <= kLastAscii;
  });
}

// The control text, trimmed; nothing unless it is plain ASCII. Read with C
// stdio, as C++ streams would set up their locale at each start.
std::optional<std::string> AsciiControlText(const std::string& path) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::string text;
  char chunk[kReadChunk];
  size_t length;
  while ((length = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, length);
  if (!IsPlainAscii(text)) return std::nullopt;
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::nullopt;
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

struct TableName {
  std::string schema;
  std::string name;
};

// The names of a control text "TABLE (S.T)" as the full tool reads them
// (ControlNames): each part bare, or in double quotes with a doubled quote
// for one inside. Each part ends where the next one's first character
// stands, so no other reading matches: it is read here in one pass, which
// costs nothing at start where a regular expression's set-up would.
class TableControl {
 public:
  explicit TableControl(const std::string& text) : text_(text) {}

  std::optional<TableName> Names() {
    Blanks();
    if (strncasecmp(text_.c_str() + at_, kTableKeyword.data(), kTableKeyword.size()) != 0) return std::nullopt;
    at_ += kTableKeyword.size();
    Blanks();
    if (!Take('(')) return std::nullopt;
    Blanks();
    TableName names{Part(), {}};
    Blanks();
    if (names.schema.empty() || !Take('.')) return std::nullopt;
    Blanks();
    names.name = Part();
    Blanks();
    if (names.name.empty() || !Take(')')) return std::nullopt;
    Blanks();
    if (at_ != text_.size()) return std::nullopt;
    return names;
  }

 private:
  static bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }
  void Blanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }
  bool Take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // One name: in double quotes, a doubled quote standing for one, or bare
  // up to a blank, a quote, a period or a parenthesis; empty when neither.
  std::string Part() {
    if (!Take('"')) {
      const size_t from = at_;
      while (at_ < text_.size() && !IsBlank(text_[at_]) && kBareNameEnds.find(text_[at_]) == std::string_view::npos)
        ++at_;
      return text_.substr(from, at_ - from);
    }
    std::string name;
    while (at_ < text_.size()) {
      if (text_[at_] == '"' && !(at_ + 1 < text_.size() && text_[at_ + 1] == '"')) {
        ++at_;
        return name;
      }
      if (text_[at_] == '"') ++at_;
      name += text_[at_++];
    }
    return {};
  }

  const std::string& text_;
  size_t at_ = 0;
};

// The driver manager finds the user's own ODBC files through the user's
// entry. Linked statically, this program reads it with the glibc modules
// of its build, which a later glibc may no longer load: without the entry
// the full tool, which loads the modules of the day, answers.
bool UserEntryFound() {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[kUserEntrySize];
  return getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found;
}

// The first database of the asked name, as the full tool finds it; nothing
// when that database is not sure to be the one, since an earlier name not in
// plain ASCII might compare otherwise under Qt's rules.
std::optional<LocalDatabase> AsciiDatabase(const std::string& asked) {
  std::optional<LocalDatabase> found;
  bool sure = true;
  symfoware::tools::VisitLocalDatabases([&](const LocalDatabase& database) {
    sure = IsPlainAscii(database.name);
    if (sure && strcasecmp(database.name.c_str(), asked.c_str()) == 0) found = database;
    return !sure || found.has_value();
  });
  if (!sure) return std::nullopt;
  return found;
}

// Prints a report that ended well with its return-code line.
int PrintReport(const std::string& tool, symfoware::tools::Report report) {
  report.lines.push_back(symfoware::tools::ReturnCodeLine(tool, true, 0));
  symfoware::tools::Print(stdout, report.lines, true);
  return 0;
}

// The report of "rdbprt -m DB", the list of the local databases, which orv
// asks for at every logon; nothing when the full tool is to answer.
std::optional<int> QuickDatabaseList(const std::string& tool) {
  if (!UserEntryFound()) return std::nullopt;
  try {
    return PrintReport(tool, symfoware::tools::DatabaseList(symfoware::tools::LocalDatabases()));
  } catch (const std::exception&) {
    return std::nullopt;  // the full tool reports the error in its own words
  }
}

// The report of "rdbprt -d <db> -m DEF -f <file>" naming a table, or of
// "rdbprt -m DB", printed with its return-code line; nothing when the full
// tool is to answer.
std::optional<int> QuickReport(int argc, char* argv[]) {
  const std::string tool = FileName(argv[0]);
  if (tool != kQuickTool || std::getenv(symfoware::tools::kFailEnvironment) ||
      std::getenv(symfoware::tools::kLogEnvironment))
    return std::nullopt;
  const symfoware::tools::Options o = symfoware::tools::ParseOptions(argc, argv);
  const auto mode = o.values.find("-m");
  if (mode != o.values.end() && mode->second == "DB") return QuickDatabaseList(tool);
  const auto database = o.values.find("-d");
  const auto file = o.values.find("-f");
  if (mode == o.values.end() || mode->second != "DEF" || database == o.values.end() ||
      database->second.empty() || !IsPlainAscii(database->second))
    return std::nullopt;
  const std::string path = file != o.values.end() ? file->second : o.bare.empty() ? std::string() : o.bare.front();
  const std::optional<std::string> control = AsciiControlText(path);
  if (!control) return std::nullopt;
  const std::optional<TableName> table = TableControl(*control).Names();
  if (!table || !UserEntryFound()) return std::nullopt;
  try {
    const std::optional<LocalDatabase> found = AsciiDatabase(database->second);
    if (!found) return std::nullopt;
    const symfoware::tools::CatalogueReader& catalogue = symfoware::tools::OpenCatalogue(found->folder);
    const symfoware::tools::ReadTransaction snapshot(catalogue);
    symfoware::tools::Report report =
        symfoware::tools::TableDefinitionOf(catalogue, found->name, table->schema, table->name);
    if (!report.ok) return std::nullopt;
    return PrintReport(tool, std::move(report));
  } catch (const std::exception&) {
    return std::nullopt;  // the full tool reports the error in its own words
  }
}

// The full tool, beside this program.
std::string FullToolPath() {
  char self[4096];
  const ssize_t length = readlink(kOwnExecutable, self, sizeof self - 1);
  if (length <= 0) return kFullTool;
  const std::string own(self, static_cast<size_t>(length));
  return own.substr(0, own.find_last_of('/') + 1) + kFullTool;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> code = QuickReport(argc, argv)) return *code;
  const std::string full = FullToolPath();
  execv(full.c_str(), argv);
  std::fprintf(stderr, "%s: %s: %s\n", FileName(argv[0]).c_str(), full.c_str(), std::strerror(errno));
  return symfoware::tools::kFailureCode;
}
