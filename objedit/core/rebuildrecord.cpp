/*
 * Rebuild records are kept as JSON documents in private work files, each guarded by a sibling
 * ".lock" file held with flock. A record is written through the platform's work-file save, and
 * read back only after a walk from the work root that checks each folder and the file itself for
 * owner and mode. The record's holder names a process by pid, start time and boot id, so a reused
 * pid or a reboot reads as a holder that is gone. FindRebuildRecords lists candidate paths for
 * ReadOwnRebuildRecord to vet, and LockRebuildRecord then tells whether another program still
 * holds one.
 */
#include "objedit/core/rebuildrecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/folders.h"
#include "platform/savefile.h"
#include "platform/textfile.h"

namespace {

constexpr const char* kRecordSuffix = ".rebuild";
constexpr const char* kLockSuffix = ".lock";
// A refused record is renamed to its path plus this suffix, with a number added when that name is
// taken.
constexpr const char* kAsideSuffix = ".refused";
// Includes the setuid, setgid and sticky bits, so a record passes only when its whole mode is
// exactly 0600.
constexpr mode_t kPermissionBits = 07777;
constexpr const char* kRecordIsLink = "記録がリンクです。";
constexpr const char* kRecordNotFile = "記録が通常のファイルではありません。";
constexpr const char* kRecordNotOwn = "記録の所有者が利用者ではありません。";
constexpr const char* kRecordNotPrivate = "記録のアクセス権が 0600 ではありません。";
constexpr const char* kRecordUnreadable = "記録を読み込めません: ";
constexpr const char* kRecordDamaged = "記録の形式が正しくありません。";
constexpr const char* kFolderNotOwn = "記録のフォルダが利用者のものでないか、他の利用者が書き込めます: ";
constexpr const char* kRecordOutside = "記録が作業フォルダの外にあります。";
constexpr const char* kSavedSuffix = ".SQL";
constexpr const char* kTableFolder = "TABLE";
constexpr const char* kFormatKey = "format";
// ParsedRecord refuses a document whose "format" differs from this.
constexpr int kFormat = 2;
// Mode 0600, given to records and to the lock files that are created.
constexpr mode_t kRecordMode = S_IRUSR | S_IWUSR;
constexpr const char* kLockProblem = "再作成のロックファイルを使えません: ";
constexpr const char* kLineBreakText = "\r\n";
constexpr const char* kLockIsLink = "リンクです。";
constexpr const char* kLockNotFile = "通常のファイルではありません。";
constexpr const char* kLockNotOwn = "所有者が利用者ではありません。";
// Holds an id that changes with each boot; comparing it with a holder's tells a process of an
// earlier boot from a live one.
constexpr const char* kBootIdPath = "/proc/sys/kernel/random/boot_id";
// The field of /proc/<pid>/stat that holds when the process started,
// counted after the command's closing parenthesis (field 2 ends there).
constexpr int kStartedField = 22 - 2;
// The states of a process that ended (its first field there).
constexpr const char* kZombieState = "Z";
constexpr const char* kDeadState = "X";

// Empty when the file cannot be opened; the line comes back trimmed.
std::string FirstLineOf(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readLine().trimmed().toStdString();
}

std::string BootId() { return FirstLineOf(kBootIdPath); }

// When the process started, in clock ticks since the boot; empty when it
// does not run (a process ended but not yet reaped runs no more).
std::string ProcessStarted(pid_t pid) {
  // The command in field 2 may itself hold blanks or ')', so fields are split only after the last
  // ')'. For "7 (a b) S 1 …", fields[0] is "S" (field 3), so fields[i] is field i+3 and fields[19]
  // is field 22.
  const std::string stat = FirstLineOf("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return {};
  const QStringList fields = QString::fromStdString(stat.substr(end + 1)).split(' ', Qt::SkipEmptyParts);
  if (fields.isEmpty() || fields[0] == kZombieState || fields[0] == kDeadState) return {};
  // A stat line too short to reach field 22 gives an empty start, read as not running.
  return fields.size() >= kStartedField ? fields[kStartedField - 1].toStdString() : std::string();
}

QString RecordText(const std::string& text) { return QString::fromStdString(text); }
std::string RecordString(const QJsonValue& value) { return value.toString().toStdString(); }

QJsonArray RecordTexts(const std::vector<std::string>& texts) {
  QJsonArray array;
  for (const std::string& text : texts) array.append(RecordText(text));
  return array;
}
// A missing or non-array value gives an empty list.
std::vector<std::string> RecordTexts(const QJsonValue& value) {
  std::vector<std::string> texts;
  for (const QJsonValue& item : value.toArray()) texts.push_back(RecordString(item));
  return texts;
}

// An absent inventory writes no key, and InventoryOf gives none when the key holds no object, so
// absence survives a write and read.
void PutInventory(QJsonObject& o, const char* key, const std::optional<TTableInventory>& inventory) {
  if (inventory)
    o[key] = QJsonObject{{"columns", RecordTexts(inventory->Columns)}, {"dependents", RecordTexts(inventory->Dependents)}};
}
std::optional<TTableInventory> InventoryOf(const QJsonObject& o, const char* key) {
  if (!o[key].isObject()) return std::nullopt;
  const QJsonObject inventory = o[key].toObject();
  return TTableInventory{RecordTexts(inventory["columns"]), RecordTexts(inventory["dependents"])};
}

// Names written as the kinds are spelt in the record.
constexpr const char* kStepKinds[] = {"DROP", "CREATE", "STORAGE", "ROWS", "KEPT"};

// The kind is stored as the name at the enum's index, so TKind's order must match kStepKinds.
QJsonObject StepObject(const TWayBackStep& step) {
  QJsonObject o;
  o["kind"] = kStepKinds[static_cast<size_t>(step.Kind)];
  o["statements"] = RecordTexts(step.Statements);
  o["item"] = RecordText(step.Item);
  if (step.Needs) o["needs"] = static_cast<qint64>(*step.Needs);
  return o;
}
// `index` is the step's position in the way back. An unknown kind refuses the step, and with it
// the whole record.
std::optional<TWayBackStep> StepOf(const QJsonObject& o, size_t index) {
  TWayBackStep step;
  const std::string kind = RecordString(o["kind"]);
  size_t k = 0;
  while (k < std::size(kStepKinds) && kind != kStepKinds[k]) ++k;
  if (k == std::size(kStepKinds)) return std::nullopt;
  step.Kind = static_cast<TWayBackStep::TKind>(k);
  step.Statements = RecordTexts(o["statements"]);
  step.Item = RecordString(o["item"]);
  if (o.contains("needs")) {
    // A non-integer "needs" reads as -1 and is refused. At index 3 only 0, 1 or 2 pass, and a
    // first step may need none.
    const qint64 needs = o["needs"].toInteger(-1);
    // A step needs one before it.
    if (needs < 0 || static_cast<size_t>(needs) >= index) return std::nullopt;
    step.Needs = static_cast<size_t>(needs);
  }
  return step;
}

// "a/b/x.rebuild" gives "a/b"; a name without a slash gives ".".
std::string RecordFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// The stem is the saved file's name, less a ".SQL" suffix that matches case exactly. For
// "…/T1.SQL" the path is "<folder>/T1.rebuild", then "T1_2.rebuild", "T1_3.rebuild", and so on. A
// name is taken when either the record or its lock exists, so a new record never meets a leftover
// lock. lstat counts a dangling link as taken.
std::string RebuildRecordPath(const std::string& folder, const std::string& savedPath) {
  std::string stem = savedPath.substr(savedPath.find_last_of('/') + 1);
  if (stem.ends_with(kSavedSuffix)) stem.resize(stem.size() - std::string(kSavedSuffix).size());
  const auto taken = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || ::lstat((path + kLockSuffix).c_str(), &st) == 0;
  };
  std::string path = folder + "/" + stem + kRecordSuffix;
  for (int n = 2; taken(path); ++n) path = folder + "/" + stem + "_" + std::to_string(n) + kRecordSuffix;
  return path;
}

namespace {

// The holder is written only when the record has one; the stage goes as its integer value.
QJsonObject RecordObject(const TRebuildRecord& r) {
  QJsonObject o;
  o[kFormatKey] = kFormat;
  o["dataSource"] = RecordText(r.DataSource);
  o["user"] = RecordText(r.User);
  o["schema"] = RecordText(r.Schema);
  o["table"] = RecordText(r.Table);
  o["copy"] = RecordText(r.Copy);
  o["oldColumns"] = RecordTexts(r.OldColumns);
  o["newColumns"] = RecordTexts(r.NewColumns);
  o["saved"] = RecordText(r.Saved);
  o["stage"] = static_cast<int>(r.Stage);
  o["separator"] = RecordText(r.Separator);
  o["remote"] = r.Remote;
  QJsonArray objects;
  for (const TRebuildObject& object : r.Objects)
    objects.append(QJsonObject{{"kind", RecordText(object.Kind)}, {"schema", RecordText(object.Schema)}, {"name", RecordText(object.Name)}});
  o["objects"] = objects;
  o["tableCode"] = RecordText(r.TableCode);
  o["kept"] = RecordTexts(r.Kept);
  QJsonArray unmade;
  for (const size_t step : r.Unmade) unmade.append(static_cast<qint64>(step));
  o["unmade"] = unmade;
  PutInventory(o, "before", r.Before);
  PutInventory(o, "left", r.Left);
  PutInventory(o, "made", r.Made);
  if (r.Holder)
    o["holder"] = QJsonObject{{"pid", static_cast<qint64>(r.Holder->Pid)}, {"started", RecordText(r.Holder->Started)},
                              {"boot", RecordText(r.Holder->Boot)}, {"role", RecordText(r.Holder->Role)}};
  QJsonArray steps;
  for (const TWayBackStep& step : r.WayBack) steps.append(StepObject(step));
  o["wayBack"] = steps;
  o["newStorage"] = RecordTexts(r.NewStorage);
  return o;
}

}  // namespace

// Returns 0 or an errno value. EACCES means the folder could not be made private; otherwise the
// result is SaveWorkFile's.
int WriteRebuildRecord(const std::string& path, const TRebuildRecord& r) {
  const std::string folder = RecordFolder(path);
  if (!platform::CreatePrivateFolder(folder)) return EACCES;
  // A work file: never written through a link someone put in its place.
  const QByteArray bytes = QJsonDocument(RecordObject(r)).toJson(QJsonDocument::Indented);
  return platform::SaveWorkFile(path, std::string_view(bytes.constData(), bytes.size()), kRecordMode);
}

namespace {

// Any failure gives none, with no reason given. The stage must lie between Begun and WentBack,
// every way-back step must parse, and the six identifying fields must be non-empty.
std::optional<TRebuildRecord> ParsedRecord(const QByteArray& bytes) {
  const QJsonDocument document = QJsonDocument::fromJson(bytes);
  if (!document.isObject()) return std::nullopt;
  const QJsonObject o = document.object();
  if (o[kFormatKey].toInt() != kFormat) return std::nullopt;
  TRebuildRecord r;
  r.DataSource = RecordString(o["dataSource"]);
  r.User = RecordString(o["user"]);
  r.Schema = RecordString(o["schema"]);
  r.Table = RecordString(o["table"]);
  r.Copy = RecordString(o["copy"]);
  r.OldColumns = RecordTexts(o["oldColumns"]);
  r.NewColumns = RecordTexts(o["newColumns"]);
  r.Saved = RecordString(o["saved"]);
  // A missing stage reads as -1 and is refused.
  const int stage = o["stage"].toInt(-1);
  if (stage < static_cast<int>(TRebuildStage::Begun) || stage > static_cast<int>(TRebuildStage::WentBack))
    return std::nullopt;
  r.Stage = static_cast<TRebuildStage>(stage);
  r.Separator = RecordString(o["separator"]);
  r.Remote = o["remote"].toBool();
  for (const QJsonValue& item : o["objects"].toArray()) {
    const QJsonObject object = item.toObject();
    r.Objects.push_back({RecordString(object["kind"]), RecordString(object["schema"]), RecordString(object["name"])});
  }
  r.TableCode = RecordString(o["tableCode"]);
  r.Kept = RecordTexts(o["kept"]);
  // A step the record does not have is none of its way back's.
  for (const QJsonValue& step : o["unmade"].toArray())
    if (const qint64 at = step.toInteger(-1); at >= 0) r.Unmade.push_back(static_cast<size_t>(at));
  r.Before = InventoryOf(o, "before");
  r.Left = InventoryOf(o, "left");
  r.Made = InventoryOf(o, "made");
  if (o["holder"].isObject()) {
    const QJsonObject holder = o["holder"].toObject();
    r.Holder = TRebuildHolder{holder["pid"].toInteger(0), RecordString(holder["started"]), RecordString(holder["boot"]),
                              RecordString(holder["role"])};
  }
  // Steps are read in order, so the count read so far is the next step's index for StepOf's
  // "needs" check.
  for (const QJsonValue& item : o["wayBack"].toArray()) {
    std::optional<TWayBackStep> step = StepOf(item.toObject(), r.WayBack.size());
    if (!step) return std::nullopt;
    r.WayBack.push_back(std::move(*step));
  }
  r.NewStorage = RecordTexts(o["newStorage"]);
  // Checked after parsing, so an empty data source, user, schema, table, copy or separator refuses
  // even a record that is otherwise whole.
  if (r.DataSource.empty() || r.User.empty() || r.Schema.empty() || r.Table.empty() || r.Copy.empty() ||
      r.Separator.empty())
    return std::nullopt;
  return r;
}

}  // namespace

// Uses the same object the file holds, in compact form; RebuildRecordFromText parses it with the
// same checks as a file.
std::string RebuildRecordText(const TRebuildRecord& record) {
  return QJsonDocument(RecordObject(record)).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<TRebuildRecord> RebuildRecordFromText(const std::string& text) {
  return ParsedRecord(QByteArray::fromStdString(text));
}

namespace {

// Owns one descriptor, closing it on destruction or reset; a negative value holds none.
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

// Gives none with an empty `problem` only when the record file does not exist; every other refusal
// sets `problem`.
std::optional<TRebuildRecord> ReadOwnRebuildRecord(const std::string& root, const std::string& path,
                                                   std::string& problem) {
  problem.clear();
  // With root "/w/" and path "/w/S/TABLE/x.rebuild", top is "/w" and rest is "S/TABLE/x.rebuild".
  // The '/' check keeps "/wx/…" out.
  const std::string top = root.ends_with('/') ? root.substr(0, root.size() - 1) : root;
  if (top.empty() || path.size() <= top.size() + 1 || path.compare(0, top.size(), top) != 0 || path[top.size()] != '/') {
    problem = kRecordOutside;
    return std::nullopt;
  }
  // Each folder from the root down is opened without following a link in
  // its place and checked as opened.
  TFd dir(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string walked = top;
  std::string rest = path.substr(top.size() + 1);
  struct stat st {};
  // Each pass vets the descriptor just opened, including a failed openat (-1), and names the
  // folder walked so far. The loop stops when rest is the bare file name.
  for (;;) {
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || !platform::OwnedByUserAlone(st)) {
      problem = kFolderNotOwn + walked;
      return std::nullopt;
    }
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) break;
    const std::string name = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
    walked += "/" + name;
    dir.reset(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  // Not blocking: a pipe in the record's place is refused, not waited on.
  TFd file(::openat(dir.get(), rest.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    // ELOOP comes from O_NOFOLLOW when the last name is a link.
    if (errno == ENOENT) return std::nullopt;
    problem = errno == ELOOP ? std::string(kRecordIsLink) : kRecordUnreadable + std::string(std::strerror(errno));
    return std::nullopt;
  }
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = kRecordNotFile;
    return std::nullopt;
  }
  // The file must belong to the effective user.
  if (st.st_uid != ::geteuid()) {
    problem = kRecordNotOwn;
    return std::nullopt;
  }
  if ((st.st_mode & kPermissionBits) != kRecordMode) {
    problem = kRecordNotPrivate;
    return std::nullopt;
  }
  std::string text;
  // Reads the size fstat reported from the descriptor already vetted, not from the path again.
  if (const int error = platform::ReadOpenFile(file.get(), static_cast<size_t>(st.st_size), text); error != 0) {
    problem = kRecordUnreadable + std::string(std::strerror(error));
    return std::nullopt;
  }
  std::optional<TRebuildRecord> record = ParsedRecord(QByteArray::fromStdString(text));
  if (!record) problem = kRecordDamaged;
  return record;
}

// "x.rebuild" goes to "x.rebuild.refused", then "x.rebuild.refused2", "…3". An empty result means
// the rename failed.
std::string SetRebuildRecordAside(const std::string& path) {
  std::string aside = path + kAsideSuffix;
  struct stat st {};
  for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n) aside = path + kAsideSuffix + std::to_string(n);
  // The rename moves a link itself, never what it leads to.
  return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

// Closing the descriptor held before gives up the lock it carried; the moved-from object is left
// holding none.
TRebuildLock& TRebuildLock::operator=(TRebuildLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

TRebuildLock::~TRebuildLock() {
  if (fd_ >= 0) ::close(fd_);
}

// A lock guards its path only while the path still names the locked file, by the same inode and
// device. lstat keeps a link at the path from counting as that file.
bool TRebuildLock::Current() const {
  struct stat held {};
  struct stat there {};
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &there) == 0 && held.st_ino == there.st_ino &&
         held.st_dev == there.st_dev;
}

std::string RebuildLockPath(const std::string& path) { return path + kLockSuffix; }

// There are three outcomes: a held lock; `busy` with an empty lock when another holds it or it
// went stale; or `problem` with an empty lock. `held` takes the descriptor before the checks, so
// each refusal closes it.
TRebuildLock LockRebuildRecord(const std::string& path, bool& busy, std::string& problem) {
  busy = false;
  problem.clear();
  const std::string lock = RebuildLockPath(path);
  const auto refuse = [&](const std::string& why) {
    problem = kLockProblem + lock + kLineBreakText + why;
    return TRebuildLock();
  };
  // Not blocking: a pipe in the lock's place is refused, not waited on.
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kRecordMode);
  if (fd < 0) return refuse(errno == ELOOP ? std::string(kLockIsLink) : std::strerror(errno));
  TRebuildLock held(fd, lock);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse(kLockNotFile);
  if (st.st_uid != ::geteuid()) return refuse(kLockNotOwn);
  // LOCK_NB never waits; EWOULDBLOCK means another open of the file holds the lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      busy = true;
      return {};
    }
    return refuse(std::strerror(errno));
  }
  // A lock file removed by its finished holder while this one opened it
  // locks nothing: the record it guarded is gone too.
  if (!held.Current()) {
    busy = true;
    return {};
  }
  return held;
}

TRebuildHolder ThisProgram(const std::string& role) {
  // Read each time: a forked child is a program of its own.
  return TRebuildHolder{static_cast<long long>(::getpid()), ProcessStarted(::getpid()), BootId(), role};
}

// A holder with this program's own pid lives nowhere else. An empty recorded start never matches a
// running process.
bool HolderLivesElsewhere(const TRebuildHolder& holder) {
  if (holder.Pid <= 0 || holder.Pid == static_cast<long long>(::getpid())) return false;
  // Another boot, or the number now taken by a process started at another
  // time: the holder is gone.
  if (holder.Boot != BootId()) return false;
  const std::string started = ProcessStarted(static_cast<pid_t>(holder.Pid));
  return !started.empty() && started == holder.Started;
}

// Looser than HolderLivesElsewhere: an empty boot or start skips that comparison, so with both
// empty any running process with the pid counts.
bool ProcessRuns(long long pid, const std::string& started, const std::string& boot) {
  if (pid <= 0 || (!boot.empty() && boot != BootId())) return false;
  const std::string now = ProcessStarted(static_cast<pid_t>(pid));
  return !now.empty() && (started.empty() || now == started);
}

// Empty when the process no longer exists.
std::string HolderProgram(const TRebuildHolder& holder) {
  return FirstLineOf("/proc/" + std::to_string(holder.Pid) + "/comm");
}

// The result is ignored, so a lock already gone is no failure.
void RemoveRebuildLock(const std::string& path) { ::unlink(RebuildLockPath(path).c_str()); }

// A record already gone counts as removed; the folder is then synced, and its result returned.
int RemoveRebuildRecord(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  return platform::SyncFolder(RecordFolder(path));
}

std::vector<std::string> FindRebuildRecords(const std::vector<std::string>& roots) {
  std::set<std::string> seen;
  std::vector<std::string> paths;
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    const QDir top(RecordText(root));
    for (const QString& schema : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
      const QDir tables(top.filePath(schema) + "/" + kTableFolder);
      // Links and other files are listed as they are, for the reading to refuse.
      for (const QFileInfo& info :
           tables.entryInfoList({QString("*") + kRecordSuffix}, QDir::Files | QDir::System, QDir::Name)) {
        const std::string path = QDir::cleanPath(info.absoluteFilePath()).toStdString();
        if (!path.empty() && seen.insert(path).second) paths.push_back(path);
      }
    }
  }
  return paths;
}
