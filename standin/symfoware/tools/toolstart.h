// What every stand-in tool does around its report, free of Qt so that the
// tools' quick start can use it: the report, the local databases of the
// stand-in data sources, the options, and the printing with the
// return-code line.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace symfoware::tools {

// A report: its lines and whether the tool ended well.
struct Report {
  std::vector<std::string> lines;
  bool ok = true;
};

// One local database: its name and the folder of the catalogue that holds it.
struct LocalDatabase {
  std::string name;
  std::string folder;
};

// Every database of the stand-in data sources, with its folder.
std::vector<LocalDatabase> LocalDatabases();
// The same databases in the same order, each handed to `stop` until it
// returns true: the catalogues after that one are never opened.
void VisitLocalDatabases(const std::function<bool(const LocalDatabase&)>& stop);
// "rdbprt -m DB": two heading lines, then "<n> <NAME>" per database.
Report DatabaseList(const std::vector<LocalDatabase>& databases);

// The catalogue file of a data-source folder.
std::string CatalogueFile(const std::string& folder);

// Options as "-x value" pairs ("-x" alone has an empty value) and the
// words that are no option's value.
struct Options {
  std::map<std::string, std::string> values;  // "-d" -> "DB"
  std::vector<std::string> bare;
};
Options ParseOptions(int argc, char* argv[]);

// Tests tell a tool by these to fail in a given way, and to log its call.
inline constexpr char kFailEnvironment[] = "SYMFOWARE_TOOL_FAIL";
inline constexpr char kLogEnvironment[] = "SYMFOWARE_TOOL_LOG";
// The end of every line the tools write.
inline constexpr char kLineBreak[] = "\r\n";
// The exit code of a tool that ended badly.
inline constexpr int kFailureCode = 8;

// The report's lines, each ended by CR LF, the last one only when asked. A
// CR or LF inside a line is written escaped (as ReportField writes it): no
// text a report holds ever reads as a line of its own.
void Print(FILE* stream, const std::vector<std::string>& lines, bool lastLineBreak);

// A name as a field of a report whose reader splits its lines at blanks:
// each byte that could end a line or a field (a control character, a
// blank, DEL), each character a display may break a line at (the C1
// controls, U+2028, U+2029) and the escape itself are written "\xHH", so
// that no name reads as two fields or as another line, and a reader that
// takes back every "\xHH" has the name exactly. An empty name is "-", and
// a name "-" is escaped.
std::string ReportField(std::string_view name);
// The tools that print no return-code line when they end well.
bool SilentOnSuccess(const std::string& tool);
// "<tool>が正常終了しました 復帰コード 00" or its failure form.
std::string ReturnCodeLine(const std::string& tool, bool ok, int code);

}  // namespace symfoware::tools
