/*
 * Builds the session list from the rdbps -e report, or from catalogue rows when the report gives
 * none. It tags each row with its lock role from the lock report, and builds and checks the
 * rdbterm command that ends a session. Process IDs are kept as right-justified captions, so later
 * steps trim them before comparing or parsing.
 */
#include "admin/core/fsessioncore.h"

#include <QString>

#include <optional>

#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "platform/process.h"

namespace {

constexpr int kHeadingLines = 4;
constexpr int kProcessIdWidth = 8;
constexpr char kOwnModuleMark[] = "orv/";
constexpr char kOwnClientType[] = "RDBCMD";
constexpr char kOwnModule[] = "rdbps";
constexpr char kKillSuccess[] = "qdg13294i:";

// These are the word positions on a report line. kSessionWords is the length short lines are
// padded to.
enum TSessionWord { swUser, swPid, swSid, swState, swElapsed, swType, swModule, kSessionWords };

}  // namespace

// Pads on the left to eight characters and leaves longer numbers whole. For example, 123 becomes
// five spaces followed by "123".
std::string ProcessIdCaption(long long processId) {
  return QString::number(processId).rightJustified(kProcessIdWidth).toStdString();
}

std::vector<TSessionRow> ParseSessions(const std::vector<std::string>& lines) {
  std::vector<TSessionRow> rows;
  const TAryAryStr table = SplitListToArray(lines, ' ');
  for (size_t i = kHeadingLines; i < table.size(); ++i) {
    TAryStr w = table[i];
    w.resize(kSessionWords);
    if (w[swType] == kOwnClientType && w[swModule] == kOwnModule) continue;
    const std::optional<long long> pid = WholeNumber(w[swPid]);
    // A line without a numeric process ID ends the list; every line after it is ignored.
    if (!pid) break;
    rows.push_back({ProcessIdCaption(*pid), w[swSid], w[swState], ReportName(w[swUser]), w[swElapsed], w[swType],
                    ReportName(w[swModule])});
  }
  return rows;
}

TSessionRow CatalogueSessionRow(long long processId, const std::string& status, const std::string& login,
                                const std::string& idle, const std::string& clientType, const std::string& name) {
  return {ProcessIdCaption(processId), kNoSessionId, Trim(status), Trim(login), Trim(idle), Trim(clientType), Trim(name)};
}

std::vector<TSessionRow> SessionList(const std::vector<std::string>& report, int level,
                                     const std::function<std::vector<TSessionRow>()>& catalogueRows) {
  std::vector<TSessionRow> rows = ParseSessions(report);
  // The catalogue query runs only when the report gave no rows and the level has the information
  // views.
  if (rows.empty() && HasInformationViews(level)) rows = catalogueRows();
  return rows;
}

void MarkLockRoles(std::vector<TSessionRow>& rows, const std::vector<TLockRow>& locks) {
  for (TSessionRow& row : rows) {
    bool holds = false, waits = false;
    for (const TLockRow& lock : locks) {
      // Both sides are trimmed because captions are padded. A catalogue row's "----" session ID
      // matches only a lock carrying the same text.
      if (Trim(lock.ProcessId) != Trim(row.ProcessId) || Trim(lock.SessionId) != Trim(row.SessionId)) continue;
      (WaitsForLock(lock) ? waits : holds) = true;
    }
    if (!holds && !waits) continue;
    // A session that both holds and waits gets both roles joined by "・", holder first.
    std::string role = holds ? kHoldsLock : "";
    if (waits) role += std::string(holds ? "・" : "") + kWaitsForLock;
    row.State += " (" + role + ")";
  }
}

std::string KillQuestion(const std::string& processCaption, long long ownProcess) {
  // A caption that is not a number gives an empty optional, which never equals ownProcess, so the
  // plain question is asked.
  if (WholeNumber(Trim(processCaption)) != ownProcess) return kKillQuestion;
  return std::string("指定したプロセスはこのプログラム自身の接続です。切断すると、その接続は使えなくなります。\r\n") +
         kKillQuestion;
}

bool IsOwnProgramRow(const std::string& module, const std::string& user, const std::string& loginUser) {
  // Only the logged-on name is upper-cased; the report's user is trimmed and compared as written.
  return module.find(kOwnModuleMark) != std::string::npos && UpperCase(loginUser) == Trim(user);
}

std::string KillCommand(const std::string& processCaption, const std::string& sessionId) {
  std::string command = "rdbterm -p ";
  std::string target = Trim(processCaption);
  // For example, caption "     123" with session "4" sends 123/4. The catalogue's "----" is not a
  // number, so only the process ID is sent.
  if (const std::optional<long long> sid = WholeNumber(Trim(sessionId))) (target += '/') += std::to_string(*sid);
  return command + platform::QuoteArgument(target);
}

bool KillSucceeded(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.find(kKillSuccess) != std::string::npos) return true;
  return false;
}

std::vector<std::string> KillSession(const std::string& processCaption, const std::string& sessionId,
                                     const TCommandRun& run) {
  std::vector<std::string> messages;
  std::vector<std::string> lines;
  // A failed run usually leaves no success line, so it adds a second message as well.
  if (!run(KillCommand(processCaption, sessionId), lines)) messages.push_back(kKillFailed);
  // The tool's output follows the failure text, so the user sees why it failed.
  if (!KillSucceeded(lines)) messages.push_back(std::string(kKillFailed) + "\r\n" + ListToText(lines));
  return messages;
}
