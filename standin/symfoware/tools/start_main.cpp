// What every stand-in tool name runs. orv asks rdbprt for a table's
// definition report once per table (the storage lines of each table's
// DDL), so that report is printed here, from SQLite alone, without
// loading Qt; every other call, and any report this start cannot make
// exactly as the full tool does, goes on in the full tool beside this
// program with the same arguments and tool name.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <strings.h>

#include "standin/symfoware/tools/tablereport.h"
#include "standin/symfoware/tools/toolstart.h"

namespace {

using symfoware::tools::LocalDatabase;

constexpr char kQuickTool[] = "rdbprt";
constexpr char kFullTool[] = "symfoware-tool-full";
constexpr char kOwnExecutable[] = "/proc/self/exe";

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The control text, trimmed; nothing unless it is plain ASCII, which reads
// the same in every encoding the full tool tries.
std::optional<std::string> AsciiControlText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!IsAscii(text)) return std::nullopt;
  const char* blanks = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::nullopt;
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The report of "rdbprt -d <db> -m DEF -f <file>" naming a table, printed
// with its return-code line; nothing when the full tool is to answer.
std::optional<int> QuickTableReport(int argc, char* argv[]) {
  const std::string tool = FileName(argv[0]);
  if (tool != kQuickTool || std::getenv(symfoware::tools::kFailEnvironment) ||
      std::getenv(symfoware::tools::kLogEnvironment))
    return std::nullopt;
  const symfoware::tools::Options o = symfoware::tools::ParseOptions(argc, argv);
  const auto mode = o.values.find("-m");
  const auto database = o.values.find("-d");
  const auto file = o.values.find("-f");
  if (mode == o.values.end() || mode->second != "DEF" || database == o.values.end() ||
      database->second.empty() || !IsAscii(database->second))
    return std::nullopt;
  const std::string path = file != o.values.end() ? file->second : o.bare.empty() ? std::string() : o.bare.front();
  const std::optional<std::string> control = AsciiControlText(path);
  if (!control) return std::nullopt;
  static const std::regex kTable(R"re(^\s*TABLE\s*\(\s*"?([^."\s]+)"?\s*\.\s*"?([^)"\s]+)"?\s*\)\s*$)re",
                                 std::regex::ECMAScript | std::regex::icase);
  std::smatch m;
  if (!std::regex_match(*control, m, kTable)) return std::nullopt;
  try {
    const std::vector<LocalDatabase> databases = symfoware::tools::LocalDatabases();
    if (!std::all_of(databases.begin(), databases.end(), [](const LocalDatabase& d) { return IsAscii(d.name); }))
      return std::nullopt;
    const auto found = std::find_if(databases.begin(), databases.end(), [&](const LocalDatabase& d) {
      return strcasecmp(d.name.c_str(), database->second.c_str()) == 0;
    });
    if (found == databases.end()) return std::nullopt;
    symfoware::tools::Report report = symfoware::tools::TableDefinitionOf(symfoware::tools::OpenCatalogue(found->folder), found->name, m[1].str(), m[2].str());
    if (!report.ok) return std::nullopt;
    report.lines.push_back(symfoware::tools::ReturnCodeLine(tool, true, 0));
    symfoware::tools::Print(stdout, report.lines, true);
    return 0;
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
  if (const std::optional<int> code = QuickTableReport(argc, argv)) return *code;
  const std::string full = FullToolPath();
  execv(full.c_str(), argv);
  std::fprintf(stderr, "%s: %s: %s\n", FileName(argv[0]).c_str(), full.c_str(), std::strerror(errno));
  return symfoware::tools::kFailureCode;
}
