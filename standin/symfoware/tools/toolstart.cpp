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

}  // namespace

std::string CatalogueFile(const std::string& folder) {
  return folder + (folder.back() == '/' ? "" : "/") + kCatalogueSchema + kSchemaFileSuffix;
}

void VisitLocalDatabases(const std::function<bool(const LocalDatabase&)>& stop) {
  for (const platform::OdbcDataSource& source : platform::ListOdbcDataSources()) {
    std::optional<std::string> driver = platform::OdbcDataSourceAttribute(source.name, kDriverAttribute);
    std::optional<std::string> folder = platform::OdbcDataSourceAttribute(source.name, kDatabaseAttribute);
    if (!driver || !IsStandinDriver(*driver) || !folder || folder->empty()) continue;
    const std::string catalogue = CatalogueFile(*folder);
    if (access(catalogue.c_str(), F_OK) != 0) continue;
    const CatalogueReader& reader = OpenCatalogue(*folder);
    // A file without the database table is no catalogue: skipped like a
    // data source of another driver.
    std::optional<std::vector<std::string>> names =
        reader.ColumnIfValid("SELECT DB_NAME FROM RDBII_DATABASE ORDER BY DB_CODE");
    if (!names) continue;
    for (const std::string& name : *names)
      if (stop({name, *folder})) return;
  }
}

std::vector<LocalDatabase> LocalDatabases() {
  std::vector<LocalDatabase> databases;
  VisitLocalDatabases([&](const LocalDatabase& database) {
    databases.push_back(database);
    return false;
  });
  return databases;
}

Options ParseOptions(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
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
    std::fputs(lines[i].c_str(), stream);
    if (i + 1 < lines.size() || lastLineBreak) std::fputs(kLineBreak, stream);
  }
  std::fflush(stream);
}

bool SilentOnSuccess(const std::string& tool) {
  static const std::vector<std::string> kSilent = {"rdblkinf", "rdbrtr", "rdbrls", "rdbinh", "rdbpmt", "rdbdvinf"};
  return std::find(kSilent.begin(), kSilent.end(), tool) != kSilent.end();
}

std::string ReturnCodeLine(const std::string& tool, bool ok, int code) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", code);
  return tool + (ok ? "が正常終了しました" : "が異常終了しました") + " 復帰コード " + digits;
}

}  // namespace symfoware::tools
