#include "standin/symfoware/tools/monitors.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/tools/tablereport.h"

namespace symfoware::tools {

namespace {

constexpr char kElapsedNow[] = "00:00:00";
// How long rdbterm waits for a living session to say it has ended, and
// how often it looks; a running statement is interrupted within a moment,
// and its rollback fits the wait.
constexpr std::chrono::milliseconds kEndWait{3000};
constexpr std::chrono::milliseconds kEndLook{50};
constexpr size_t kFixtureLimit = 1024 * 1024;
constexpr int kLockProcessWord = 2;
constexpr int kLockSessionWord = 3;
constexpr int kSessionProcessWord = 1;
constexpr int kSessionSessionWord = 2;
constexpr long long kUnit = 1024;
// Bytes in the largest unit that divides them: G, M, K.
constexpr std::array<std::pair<char, long long>, 3> kSizeUnits = {
    {{'G', kUnit * kUnit * kUnit}, {'M', kUnit * kUnit}, {'K', kUnit}}};

QString FilePath(const std::string& folder, const char* name) {
  return QString::fromStdString(folder) + "/" + name;
}

// The fixture lists are read as plain files only, to a bounded size.
QStringList FileLines(const QString& path) {
  const std::optional<std::string> bytes = ReadPlainFile(path.toStdString(), kFixtureLimit);
  if (!bytes) return {};
  QStringList lines = QString::fromStdString(*bytes).split('\n');
  for (QString& line : lines) line.remove('\r');
  while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.pop_back();
  return lines;
}

void WriteLines(const QString& path, const QStringList& lines) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + path.toStdString());
  for (const QString& line : lines) file.write((line + "\n").toUtf8());
}

QStringList Words(const QString& line) { return line.split(' ', Qt::SkipEmptyParts); }

// The process and, when given, the session a line names by its words.
bool Names(const QString& line, int processWord, int sessionWord, const QString& process, const QString& session) {
  const QStringList words = Words(line);
  if (words.size() <= processWord || words[processWord] != process) return false;
  return session.isEmpty() || (words.size() > sessionWord && words[sessionWord] == session);
}

void Append(std::vector<std::string>& lines, const QStringList& more) {
  for (const QString& line : more) lines.push_back(line.toStdString());
}

// Columns of the session and lock lines, as wide as the headings'.
constexpr int kStateWidth = 8;
constexpr int kUserWidth = 8;
constexpr int kPidWidth = 5;
constexpr int kSidWidth = 3;
constexpr long long kSecondsPerMinute = 60;
constexpr long long kSecondsPerHour = 3600;

// A field of a line, whose readers split at blanks: one word, whatever
// the name.
QString Word(const std::string& text) { return QString::fromStdString(ReportField(text)); }

// "hh:mm:ss" of a count of seconds.
QString Elapsed(long long seconds) {
  seconds = std::max(0LL, seconds);
  return QString("%1:%2:%3")
      .arg(seconds / kSecondsPerHour, 2, 10, QChar('0'))
      .arg(seconds % kSecondsPerHour / kSecondsPerMinute, 2, 10, QChar('0'))
      .arg(seconds % kSecondsPerMinute, 2, 10, QChar('0'));
}

const char kGrantedLock[] = "GRANT";
const char kWaitedLock[] = "WAIT";
// A DSI held for writing.
const char kExclusivePurpose[] = "EX";
// The units a lock is on: a table's DSI, or the catalogue (the dictionary).
const char kDsiUnit[] = "DSI";
const char kDictionaryUnit[] = "DIC";

// A session's lock of a unit, held or waited for, with its purpose.
std::string LockLine(const char* state, const TLiveSession& session, const char* unit, const std::string& purpose) {
  return QString("%1%2  %3  %4  ODBC  %5  %6   %7")
      .arg(QLatin1String(state), -kStateWidth)
      .arg(Word(session.User), -kUserWidth)
      .arg(session.Pid, -kPidWidth)
      .arg(session.Sid, -kSidWidth)
      .arg(Word(session.Module), QLatin1String(unit), Word(purpose))
      .toStdString();
}

// A unit's heading line: "DSI-name : <database>.<unit>".
std::string UnitLine(const std::string& database, const std::string& unit) {
  return "DSI-name : " + ReportField(database + "." + unit);
}

// The schemas (the catalogue among them) whose files a living session's
// transaction holds for writing, of those in `schemas`.
std::set<std::string> FilesWritten(const std::string& folder, const TLiveSession& session,
                                   const std::set<std::string>& schemas) {
  std::set<std::string> written;
  for (const std::string& schema : schemas)
    if (HoldsWriteLock(session.Pid, SchemaFilePath(folder, schema))) written.insert(schema);
  return written;
}

std::string SizeText(long long bytes) {
  for (const auto& [unit, size] : kSizeUnits)
    if (bytes >= size && bytes % size == 0) return std::to_string(bytes / size) + unit;
  return std::to_string(bytes);
}

}  // namespace

Report Sessions(const std::vector<std::string>& folders, const std::string& ownUser, long long ownProcess) {
  Report report;
  report.lines = {"RDBII rdbps プロセス情報", "", "User      Pid    Sid  Status  Time      Type    Module",
                  "--------  -----  ---  ------  --------  ------  ----------"};
  const long long now = std::time(nullptr);
  for (const std::string& folder : folders) {
    Append(report.lines, FileLines(FilePath(folder, kSessionFile)));
    const std::vector<TLiveSession> live = LiveSessions(folder);
    // A session logged on waits for its program's next statement.
    for (const TLiveSession& session : live)
      report.lines.push_back(QString("%1  %2  %3  WAIT    %4  ODBC    %5")
                                 .arg(Word(session.User), -kUserWidth)
                                 .arg(session.Pid, -kPidWidth)
                                 .arg(session.Sid, -kSidWidth)
                                 .arg(Elapsed(now - session.LoggedOn), Word(session.Module))
                                 .toStdString());
  }
  report.lines.push_back(QString("%1 %2 0 RUN %3 RDBCMD rdbps")
                             .arg(Word(ownUser), QString::number(ownProcess), kElapsedNow)
                             .toStdString());
  return report;
}

// Whether a session of a folder is still listed.
bool Listed(const std::string& folder, const TLiveSession& session) {
  const std::vector<TLiveSession> live = LiveSessions(folder);
  return std::any_of(live.begin(), live.end(), [&](const TLiveSession& other) {
    return other.Pid == session.Pid && other.Sid == session.Sid;
  });
}

// Whether every session asked to end has ended within the wait.
bool AwaitEnd(const std::vector<std::pair<std::string, TLiveSession>>& asked) {
  const auto deadline = std::chrono::steady_clock::now() + kEndWait;
  for (;;) {
    if (std::none_of(asked.begin(), asked.end(), [](const auto& a) { return Listed(a.first, a.second); }))
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kEndLook);
  }
}

Report EndSession(const std::vector<std::string>& folders, const std::string& target) {
  const QString text = QString::fromStdString(target);
  const QString process = text.section('/', 0, 0);
  const QString session = text.section('/', 1);
  bool ended = false;
  for (const std::string& folder : folders) {
    const QString sessionPath = FilePath(folder, kSessionFile);
    QStringList sessions = FileLines(sessionPath);
    const qsizetype before = sessions.size();
    sessions.removeIf([&](const QString& line) {
      return Names(line, kSessionProcessWord, kSessionSessionWord, process, session);
    });
    if (sessions.size() == before) continue;
    ended = true;
    WriteLines(sessionPath, sessions);
    const QString lockPath = FilePath(folder, kLockFile);
    QStringList locks = FileLines(lockPath);
    locks.removeIf([&](const QString& line) {
      return Names(line, kLockProcessWord, kLockSessionWord, process, session);
    });
    if (QFile::exists(lockPath)) WriteLines(lockPath, locks);
  }
  // The living sessions are asked to end and do so themselves: their
  // open transactions go as they end.
  bool pidOk = false, sidOk = session.isEmpty();
  const long long pid = process.toLongLong(&pidOk);
  const long long sid = sidOk ? 0 : session.toLongLong(&sidOk);
  std::vector<std::pair<std::string, TLiveSession>> asked;
  bool refused = false;
  for (const std::string& folder : folders)
    for (const TLiveSession& live : pidOk && sidOk ? LiveSessions(folder) : std::vector<TLiveSession>())
      if (live.Pid == pid && (session.isEmpty() || live.Sid == sid)) {
        if (RequestEnd(folder, live))
          asked.emplace_back(folder, live);
        else
          refused = true;
      }
  if (!ended && asked.empty() && !refused) return {{"qdg12345e:プロセス(" + target + ")は存在しません"}, false};
  const bool acknowledged = AwaitEnd(asked);
  if (refused) return {{"qdg12346e:プロセス(" + target + ")に切断を要求できません"}, false};
  // A session busy outside any statement, or in a commit SQLite cannot
  // stop, has not answered: it is not reported ended.
  if (!acknowledged)
    return {{"qdg13295w:プロセス(" + target + ")に切断を要求しましたが、まだ切断されていません。"
             "次の文または確定の開始時にトランザクションを取り消して切断されます"},
            true};
  return {{"qdg13294i:プロセス(" + target + ")を切断しました"}, true};
}

Report Locks(const std::vector<std::string>& folders) {
  Report report;
  report.lines = {"RDBII rdblkinf ロック情報", "Status  Uid    Pid   Sid  Type  Module   Unit  Purpose", ""};
  for (const std::string& folder : folders) {
    Append(report.lines, FileLines(FilePath(folder, kLockFile)));
    const std::vector<TLiveSession> live = LiveSessions(folder);
    if (live.empty()) continue;
    const CatalogueReader& catalogue = OpenCatalogue(folder);
    const std::vector<std::string> databases = catalogue.Column("SELECT DB_NAME FROM RDBII_DATABASE ORDER BY DB_CODE", {});
    const std::string database = databases.empty() ? std::string() : databases.front();
    // The schema files some session waits for.
    std::set<std::string> waitedFiles;
    for (const TLiveSession& waiter : live) waitedFiles.insert(waiter.Waiting.begin(), waiter.Waiting.end());
    // The tables a session holds by LOCK TABLE or by its DDL, shared or
    // exclusive, and those its transaction has written while it still holds
    // their schema's file for writing (SQLite locks a file whole, so the
    // DSI is held exclusively); each followed by the sessions that wait for
    // it, for the table's lock or for its schema's file. A file waited for
    // where the holder lists no table of it (the catalogue, which DDL
    // writes) is listed as a unit of its own.
    for (const TLiveSession& holder : live) {
      std::set<std::string> schemas = waitedFiles;
      for (const TTableName& written : holder.Written) schemas.insert(written.first);
      const std::set<std::string> files = FilesWritten(folder, holder, schemas);
      std::map<TTableName, std::string> held = holder.Locks;
      for (const TTableName& written : holder.Written)
        if (files.contains(written.first)) held[written] = kExclusivePurpose;
      const auto waitLines = [&](const std::function<const std::string*(const TLiveSession&)>& waits) {
        for (const TLiveSession& waiter : live)
          if (&waiter != &holder)
            if (const std::string* purpose = waits(waiter))
              report.lines.push_back(LockLine(kWaitedLock, waiter, kDsiUnit, *purpose));
      };
      const std::string exclusive = kExclusivePurpose;
      std::set<std::string> listedFiles;
      for (const auto& [name, purpose] : held) {
        const Storage storage = StorageOf(catalogue, {0, name.first, name.second, {}}, "", kTableDsoType);
        // A table made in the open transaction, or a view, is its own unit.
        const std::vector<std::string> dsis = storage.dsis.empty() ? std::vector{name.second} : storage.dsis;
        listedFiles.insert(name.first);
        for (const std::string& dsi : dsis) {
          report.lines.push_back(UnitLine(database, dsi));
          report.lines.push_back(LockLine(kGrantedLock, holder, kDsiUnit, purpose));
          waitLines([&](const TLiveSession& waiter) -> const std::string* {
            if (const auto wait = waiter.LockWaits.find(name); wait != waiter.LockWaits.end()) return &wait->second;
            return waiter.Waiting.contains(name.first) && files.contains(name.first) ? &exclusive : nullptr;
          });
        }
      }
      for (const std::string& file : files) {
        if (listedFiles.contains(file) || !waitedFiles.contains(file)) continue;
        const char* unit = file == kCatalogueSchema ? kDictionaryUnit : kDsiUnit;
        report.lines.push_back(UnitLine(database, file));
        report.lines.push_back(LockLine(kGrantedLock, holder, unit, exclusive));
        for (const TLiveSession& waiter : live)
          if (&waiter != &holder && waiter.Waiting.contains(file))
            report.lines.push_back(LockLine(kWaitedLock, waiter, unit, exclusive));
      }
    }
  }
  return report;
}

Report LogFiles(QSqlDatabase& catalogue) {
  QSqlQuery q(catalogue);
  if (!q.exec("SELECT TEMPORARY_LOG_STATUS, AI_LOG_SIZE, AI_LOG_PATH, BI_LOG_SIZE, BI_LOG_PATH, LOG_INDEX_PATH "
              "FROM RDBII_TEMP_LOG ORDER BY LOG_GROUP_NAME") ||
      !q.next())
    return {{"rdblog: ログ管理ファイルがありません"}, false};
  auto text = [&](int column) { return q.value(column).toString().trimmed().toStdString(); };
  auto size = [&](int column) { return SizeText(q.value(column).toLongLong()); };
  // The values follow the colons directly.
  return {{"Status       :" + text(0), "Ai           :" + size(1) + " " + text(2),
           "Bi           :" + size(3) + " " + text(4), "Index        :" + SizeText(0) + " " + text(5)},
          true};
}

}  // namespace symfoware::tools
