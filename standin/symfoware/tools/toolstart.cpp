#include "standin/symfoware/tools/toolstart.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/odbcenv.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/tools/tablereport.h"

namespace symfoware::tools {

namespace {

constexpr char kDriverAttribute[] = "Driver";
constexpr char kDatabaseAttribute[] = "Database";

// "\xHH" of one byte.
constexpr char kEscape = '\\';
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr unsigned kNibbleBits = 4;
constexpr unsigned char kNibble = 0x0F;
constexpr unsigned char kLastBlankOrControl = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char kEmptyField[] = "-";
// UTF-8 of the C1 controls (C2 80 to C2 9F) and of U+2028 and U+2029
// (E2 80 A8 and E2 80 A9).
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;
constexpr unsigned char kSeparatorLead = 0xE2;
constexpr unsigned char kSeparatorMiddle = 0x80;
constexpr unsigned char kLineSeparatorLast = 0xA8;
constexpr unsigned char kParagraphSeparatorLast = 0xA9;

// Writes one byte as four characters: a backslash, 'x', then the high and low nibble as upper-case
// hex digits; e.g. byte 0x0A has nibbles 0 and 10 and becomes "\x0A".
void AppendEscaped(std::string& out, unsigned char byte) {
  out += kEscape;
  out += 'x';
  out += kHexDigits[byte >> kNibbleBits];
  out += kHexDigits[byte & kNibble];
}

// How many bytes from `at` a report field writes escaped: the whole
// character when it may end a line or a field, else none.
size_t EscapedLength(std::string_view text, size_t at) {
  // Past the end the lambda gives 0, so a lead byte at the very end of the text never matches a
  // multi-byte sequence and is copied as it is.
  const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  const unsigned char c = byte(at);
  // Every byte up to the blank, DEL and the backslash itself take one escaped byte; escaping the
  // backslash is what lets a reader take back every "\xHH" without mistaking a name's own
  // backslash for an escape.
  if (c <= kLastBlankOrControl || c == kDelete || c == kEscape) return 1;
  // A two-byte C1 control such as C2 85 gives 2, so both its bytes are escaped and the character
  // is never half written.
  if (c == kC1Lead && byte(at + 1) >= kC1First && byte(at + 1) <= kC1Last) return 2;
  if (c == kSeparatorLead && byte(at + 1) == kSeparatorMiddle &&
      (byte(at + 2) == kLineSeparatorLast || byte(at + 2) == kParagraphSeparatorLast))
    return 3;
  return 0;
}

}  // namespace

std::string ReportField(std::string_view name) {
  // An empty name would leave an empty field that a reader splitting at blanks could not see, so
  // it is written as the placeholder instead.
  if (name.empty()) return kEmptyField;
  std::string out;
  // A name that is the placeholder itself is written escaped, so it can never be taken for an
  // empty name.
  if (name == kEmptyField) {
    AppendEscaped(out, static_cast<unsigned char>(name.front()));
    return out;
  }
  out.reserve(name.size());
  // When EscapedLength gives 0, one byte is copied and `at` moves by one, and the inner loop runs
  // no times; otherwise the inner loop escapes exactly the bytes of that one character.
  for (size_t at = 0; at < name.size();) {
    const size_t escaped = EscapedLength(name, at);
    if (escaped == 0) out += name[at++];
    for (size_t end = at + escaped; at < end; ++at) AppendEscaped(out, static_cast<unsigned char>(name[at]));
  }
  return out;
}

std::string CatalogueFile(const std::string& folder) {
  // A slash is added only when the folder does not already end in one; VisitLocalDatabases calls
  // this only after checking that the folder is not empty, as back() needs one character.
  return folder + (folder.back() == '/' ? "" : "/") + kCatalogueSchema + kSchemaFileSuffix;
}

void VisitLocalDatabases(const std::function<bool(const LocalDatabase&)>& stop) {
  for (const platform::OdbcDataSource& source : platform::ListOdbcDataSources()) {
    std::optional<std::string> driver = platform::OdbcDataSourceAttribute(source.name, kDriverAttribute);
    std::optional<std::string> folder = platform::OdbcDataSourceAttribute(source.name, kDatabaseAttribute);
    // Data sources of other drivers, and those without a Database folder, are passed over.
    if (!driver || !IsStandinDriver(*driver) || !folder || folder->empty()) continue;
    const std::string catalogue = CatalogueFile(*folder);
    // A folder without its catalogue file is skipped before OpenCatalogue is called for it.
    if (access(catalogue.c_str(), F_OK) != 0) continue;
    const CatalogueReader& reader = OpenCatalogue(*folder);
    // A file without the database table is no catalogue: skipped like a
    // data source of another driver.
    std::optional<std::vector<std::string>> names =
        reader.ColumnIfValid("SELECT DB_NAME FROM RDBII_DATABASE ORDER BY DB_CODE");
    // A stop that returns true ends the whole walk, so the data sources after it are never read.
    if (!names) continue;
    for (const std::string& name : *names)
      if (stop({name, *folder})) return;
  }
}

std::vector<LocalDatabase> LocalDatabases() {
  std::vector<LocalDatabase> databases;
  VisitLocalDatabases([&](const LocalDatabase& database) {
    databases.push_back(database);
    // Returning false keeps the walk going, so every database of every data source is collected.
    return false;
  });
  return databases;
}

Report DatabaseList(const std::vector<LocalDatabase>& databases) {
  Report report;
  report.lines = {"RDBII rdbprt データベース一覧", "No.  Database name"};
  int n = 0;
  // Numbers start at 1; e.g. databases A and B give "1    A" and "2    B".
  for (const LocalDatabase& db : databases) report.lines.push_back(std::to_string(++n) + "    " + db.name);
  return report;
}

Options ParseOptions(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A two-character word starting with '-' takes the next argument as its value unless that
    // argument also starts with '-'. For example, "-d DB -m" gives -d "DB" and -m "". A repeated
    // option keeps its last value, and any other word goes to bare.
    if (arg.size() == 2 && arg[0] == '-' && i + 1 < argc && argv[i + 1][0] != '-')
      options.values[arg] = argv[++i];
    else if (arg.size() == 2 && arg[0] == '-')
      options.values[arg] = "";
    else
      options.bare.push_back(arg);
  }
  return options;
}

void Print(FILE* stream, const std::vector<std::string>& lines, bool lastLineBreak) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line;
    for (const char c : lines[i]) {
      // CR and LF inside a line become "\x0D" and "\x0A", so the only line ends in the output are
      // the kLineBreak ones written below.
      if (c == '\r' || c == '\n')
        AppendEscaped(line, static_cast<unsigned char>(c));
      else
        line += c;
    }
    std::fputs(line.c_str(), stream);
    // Every line but the last is followed by CR LF; the last one is followed by CR LF only when
    // lastLineBreak is set.
    if (i + 1 < lines.size() || lastLineBreak) std::fputs(kLineBreak, stream);
  }
  // Flushing here puts the whole report on the stream before the caller goes on.
  std::fflush(stream);
}

bool SilentOnSuccess(const std::string& tool) {
  // Built once on first call; a tool is matched by its exact name.
  static const std::vector<std::string> kSilent = {"rdblkinf", "rdbrtr", "rdbrls", "rdbinh", "rdbpmt", "rdbdvinf"};
  return std::find(kSilent.begin(), kSilent.end(), tool) != kSilent.end();
}

std::string ReturnCodeLine(const std::string& tool, bool ok, int code) {
  char digits[8];
  // "%02d" pads to two digits, so code 8 gives "08"; the eight-byte buffer holds up to seven
  // characters and snprintf cuts anything longer.
  std::snprintf(digits, sizeof digits, "%02d", code);
  return tool + (ok ? "が正常終了しました" : "が異常終了しました") + " 復帰コード " + digits;
}

}  // namespace symfoware::tools
