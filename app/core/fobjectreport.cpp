#include "app/core/fobjectreport.h"

#include <QFile>
#include <QString>

#include "app/core/fobjectcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovlinebreak.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/process.h"

namespace {

constexpr char kControlFileSuffix[] = ".rdbprt";

// A report ends with its return-code line and names the table's base DSO;
// output without either is the tool's message, not a report.
bool IsTableReport(const std::vector<std::string>& lines) {
  bool returnCode = false;
  bool baseDso = false;
  for (const std::string& line : lines) {
    returnCode = returnCode || line.find(kReturnCodeWord) != std::string::npos;
    baseDso = baseDso || Trim(line).starts_with(kBaseDsoLabel);
  }
  return returnCode && baseDso;
}

// Removes the control file when the report's run ends, also by an exception.
class TControlFile {
 public:
  explicit TControlFile(std::string path) : path_(std::move(path)) {}
  ~TControlFile() { QFile::remove(QString::fromStdString(path_)); }
  TControlFile(const TControlFile&) = delete;
  TControlFile& operator=(const TControlFile&) = delete;

 private:
  std::string path_;
};

}  // namespace

std::string TableReportControl(const std::string& schema, const std::string& table) {
  return "TABLE (" + QuoteIdent(schema) + "." + QuoteIdent(table) + ")";
}

std::vector<std::string> TableReport(TovConnectionWindow& window, const std::string& fileStem,
                                     const std::string& controlText, bool& ok) {
  const std::string controlName = SanitizeFileName(fileStem) + kControlFileSuffix;
  const TControlFile control(OwnWorkFolder() + controlName);
  const std::string path = WriteTempFile(controlName, controlText);
  TovSQLConnection& connection = window.Module().Connection;
  if (connection.InTransaction()) connection.CommitTrans();
  std::vector<std::string> lines;
  // The control file's path comes quoted already.
  ok = RunCommand("rdbprt -d " + platform::QuoteArgument(window.Module().GetDataSourceName()) + " -m DEF -f " + path,
                  lines, true);
  if (ok && !IsTableReport(lines)) {
    std::string message = kCommandFailed;
    for (const std::string& line : lines) message += line + kLineBreak;
    MsgBox(message, MB_ICONERROR);
    ok = false;
  }
  return lines;
}
