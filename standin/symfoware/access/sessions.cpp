#include "standin/symfoware/access/sessions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string_view>

#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kSharedFolderMode = 02770;
constexpr mode_t kModeBits = 07777;
constexpr mode_t kFileMode = 0600;
// Others may not write the folder of the records.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr char kLockSuffix[] = ".lock";
constexpr char kRecordSuffix[] = ".session";
constexpr char kPartSuffix[] = ".part";
constexpr char kRequestSuffix[] = ".end";
constexpr char kOwnProgram[] = "/proc/self/comm";
// A record lists a transaction's tables; more than this is nobody's.
constexpr size_t kRecordLimit = 4 * 1024 * 1024;
// Lines added to a record's end: beyond its size written whole
// (or this, for a small one) it is written whole again.
constexpr size_t kLeastAdded = 4096;
// The system's lock table, whose flock lines name the process that holds
// each lock: "<n>: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> ...".
constexpr char kLockTablePath[] = "/proc/locks";
constexpr char kFlockKind[] = "FLOCK";
constexpr char kLockTableWaiter[] = "->";
constexpr size_t kFileIdText = 64;
constexpr size_t kLockTablePiece = 64 * 1024;
// The record's lines: a word, a TAB, the values separated by TABs.
constexpr char kUserWord[] = "USER";
constexpr char kModuleWord[] = "MODULE";
constexpr char kLoggedOnWord[] = "LOGON";
constexpr char kWrittenWord[] = "WRITTEN";
constexpr char kWaitingWord[] = "WAITING";
constexpr char kLockWord[] = "LOCK";
// "UNLOCK", the schema and the table: a hold listed before is let go of.
constexpr char kUnlockWord[] = "UNLOCK";
constexpr size_t kUnlockFields = 3;
constexpr char kLockWaitWord[] = "LOCKWAIT";
// "LOCKFILE", the device and the inode.
constexpr char kLockFileWord[] = "LOCKFILE";
constexpr size_t kLockFileFields = 3;
// "LOCK", the purpose, the schema and the table.
constexpr size_t kLockFields = 4;
constexpr char kSeparator = '\t';

std::atomic<long long> sessionCount{0};

// A descriptor closed with its object.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string Joined(const std::string& folder, const std::string& name) {
  return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
}

std::string OwnProgram() {
  std::ifstream comm(kOwnProgram);
  std::string name;
  std::getline(comm, name);
  return name;
}


// Whether an open file is a plain file of this account.
bool OwnPlainFile(int fd, struct stat& info) {
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// A file of the records folder opened for reading, never through a link
// nor waiting for a writer (a FIFO): -1 when it is not a sessions' file
// (a plain file of this account, or of the group that shares the folder).
int OpenOwnFile(int dir, const std::string& name, struct stat& info) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !SessionsFile(dir, info)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Up to `limit` bytes of an open file.
std::string ReadBounded(int fd, size_t limit) {
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// A whole number written in digits alone.
bool Digits(std::string_view text, long long& value) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "<pid>.<sid><suffix>", the only names the session files have.
bool SessionOfName(const std::string& name, const char* suffix, TLiveSession& session) {
  if (!name.ends_with(suffix)) return false;
  const std::string_view stem(name.data(), name.size() - std::strlen(suffix));
  const size_t dot = stem.find('.');
  if (dot == std::string_view::npos) return false;
  return Digits(stem.substr(0, dot), session.Pid) && Digits(stem.substr(dot + 1), session.Sid) && session.Pid > 0;
}

std::string SessionStem(long long pid, long long sid) { return std::to_string(pid) + '.' + std::to_string(sid); }

// Whether process `pid` holds the flock of the open lock file: a lock
// planted by another process in a record's name is nobody's session.
bool HeldBy(int fd, long long pid) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  char id[kFileIdText];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  const std::string holder = std::to_string(pid);
  // The table is read in pieces, and a lock that moved meanwhile may be
  // missed in one reading: it is read again before the lock is taken for
  // another's.
  for (int reading = 0; reading < kLockTableReadings; ++reading) {
    const TFd table(::open(kLockTablePath, O_RDONLY | O_CLOEXEC));
    if (table.Get() < 0) return false;
    std::string text;
    char buffer[kLockTablePiece];
    for (ssize_t n; (n = ::read(table.Get(), buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string number, kind, advisory, access, lockPid, file;
      fields >> number >> kind;
      if (kind == kLockTableWaiter || kind != kFlockKind) continue;
      fields >> advisory >> access >> lockPid >> file;
      if (lockPid == holder && file == id) return true;
    }
  }
  return false;
}

enum class TLockState { NotOurs, Free, Held, HeldByItsProcess };

// Whether the lock file names a living session: locked by the process its
// name says, so its lock cannot be shared. Only a free lock is a dead
// session's.
TLockState LockState(int dir, const std::string& name, long long pid) {
  struct stat info {};
  const TFd fd(OpenOwnFile(dir, name, info));
  if (fd.Get() < 0) return TLockState::NotOurs;
  if (::flock(fd.Get(), LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd.Get(), LOCK_UN);
    return TLockState::Free;
  }
  if (errno != EWOULDBLOCK) return TLockState::NotOurs;
  return HeldBy(fd.Get(), pid) ? TLockState::HeldByItsProcess : TLockState::Held;
}

// A name as a record line holds it: a TAB, a line's end or the escape
// in it (a quoted name may hold any) is escaped, so no name reads as
// another line or field.
constexpr char kEscape = '\\';
std::string Escaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == kEscape || c == kSeparator || c == '\n') out += kEscape;
    out += c == kSeparator ? 't' : c == '\n' ? 'n' : c;
  }
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kSeparator) {
      fields.emplace_back();
    } else if (line[i] == kEscape && i + 1 < line.size()) {
      ++i;
      fields.back() += line[i] == 't' ? kSeparator : line[i] == 'n' ? '\n' : line[i];
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

// A line of the record: its word and values, escaped, separated by TABs.
std::string Line(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (const std::string_view field : fields) {
    if (!line.empty()) line += kSeparator;
    line += Escaped(field);
  }
  return line + '\n';
}

// A record as its session wrote it: its first line names the user. False
// for anything else.
bool ReadRecord(int dir, const std::string& name, TLiveSession& session) {
  struct stat info {};
  const TFd fd(OpenOwnFile(dir, name, info));
  if (fd.Get() < 0) return false;
  std::string bytes = ReadBounded(fd.Get(), kRecordLimit);
  // A line being added meanwhile, or cut by the bound, is not read yet.
  const size_t lastEnd = bytes.rfind('\n');
  bytes.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  std::istringstream record(bytes);
  bool first = true;
  for (std::string line; std::getline(record, line); first = false) {
    const std::vector<std::string> f = Fields(line);
    if (first && (f.size() < 2 || f[0] != kUserWord)) return false;
    if (f.size() < 2) continue;
    if (f[0] == kUserWord) session.User = f[1];
    if (f[0] == kModuleWord) session.Module = f[1];
    if (f[0] == kLoggedOnWord) session.LoggedOn = std::atoll(f[1].c_str());
    if (f[0] == kWrittenWord && f.size() > 2) session.Written.insert({f[1], f[2]});
    if (f[0] == kWaitingWord) session.Waiting.insert(f[1]);
    long long device = 0, inode = 0;
    if (f[0] == kLockFileWord && f.size() >= kLockFileFields && Digits(f[1], device) && Digits(f[2], inode))
      session.LockFile = TLockFileId{static_cast<unsigned long long>(device), static_cast<unsigned long long>(inode)};
    if ((f[0] == kLockWord || f[0] == kLockWaitWord) && f.size() >= kLockFields)
      (f[0] == kLockWord ? session.Locks : session.LockWaits)[{f[2], f[3]}] = f[1];
    if (f[0] == kUnlockWord && f.size() >= kUnlockFields) session.Locks.erase({f[1], f[2]});
  }
  return !first;
}

// Removes a file of the folder only when it is a plain file of this
// account whose contents are what a session writes there: a request and a
// lock are empty, a record reads as one.
void RemoveOwn(int dir, const std::string& name, bool record) {
  struct stat info {};
  const TFd fd(OpenOwnFile(dir, name, info));
  if (fd.Get() < 0) return;
  TLiveSession read;
  if (record ? !ReadRecord(dir, name, read) : info.st_size != 0) return;
  ::unlinkat(dir, name.c_str(), 0);
}

std::vector<TLiveSession> Records(int dir, bool sweep);

}  // namespace

// Nothing in a link's target is read or removed. A data source shared
// with a group on purpose shares its records folder likewise: its maker
// makes it the group's (2770), and the group's members take it.
int OpenSessionFolder(const std::string& folder, bool make) {
  const std::string records = Joined(folder, kSessionFolder);
  const std::optional<gid_t> group = SharedGroup(folder);
  if (make && ::mkdir(records.c_str(), group ? kSharedFolderMode : kFolderMode) != 0 && errno != EEXIST) return -1;
  const int fd = ::open(records.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  const bool own = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
  // Whatever the umask, or the folder's mode before the sharing.
  if (own && group && (info.st_gid != *group || (info.st_mode & kModeBits) != kSharedFolderMode) &&
      (info.st_gid == *group || ::fchown(fd, static_cast<uid_t>(-1), *group) == 0) &&
      ::fchmod(fd, kSharedFolderMode) == 0)
    ::fstat(fd, &info);
  const bool ours = group && info.st_gid == *group;
  const mode_t others = ours ? S_IWOTH : kOthersWrite;
  if (!S_ISDIR(info.st_mode) || !(own || ours) || (info.st_mode & others) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TSessionRecord::TSessionRecord(const std::string& folder, const std::string& user) {
  dir_ = OpenSessionFolder(folder, true);
  signals_.emplace(dir_);
  if (dir_ < 0) return;
  // What a session that died left behind goes first.
  Records(dir_, true);
  session_.Pid = ::getpid();
  session_.Sid = ++sessionCount;
  session_.User = user;
  const std::string program = OwnProgram();
  session_.Module = program + '/' + program;
  session_.LoggedOn = std::time(nullptr);
  const std::string stem = SessionStem(session_.Pid, session_.Sid);
  // Locked before it has its name, so a lock file is never seen unlocked
  // while its session lives; made new, never opened as found.
  const std::string part = stem + kLockSuffix + kPartSuffix;
  ::unlinkat(dir_, part.c_str(), 0);
  lock_ = ::openat(dir_, part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kFileMode);
  if (lock_ < 0) return;
  // The group's members read it where they share the folder.
  ::fchmod(lock_, SessionsFileMode(dir_));
  if (::flock(lock_, LOCK_EX | LOCK_NB) != 0 || ::renameat(dir_, part.c_str(), dir_, (stem + kLockSuffix).c_str()) != 0) {
    ::close(lock_);
    lock_ = -1;
    ::unlinkat(dir_, part.c_str(), 0);
    return;
  }
  stem_ = stem;
  Write();
}

TSessionRecord::~TSessionRecord() {
  End();
  if (dir_ >= 0) ::close(dir_);
}

bool TSessionRecord::EndRequested() const {
  if (stem_.empty()) return false;
  return endLook_(*signals_, [this] {
    struct stat request;
    return ::fstatat(dir_, (stem_ + kRequestSuffix).c_str(), &request, AT_SYMLINK_NOFOLLOW) == 0 &&
           SessionsFile(dir_, request);
  });
}

// The request goes before the record, so that whoever waits for the
// record to go finds nothing left behind.
void TSessionRecord::End() {
  if (stem_.empty()) return;
  for (const char* suffix : {kRequestSuffix, kRecordSuffix, kLockSuffix})
    ::unlinkat(dir_, (stem_ + suffix).c_str(), 0);
  ::close(lock_);
  lock_ = -1;
  if (file_ >= 0) ::close(file_);
  file_ = -1;
  stem_.clear();
}

void TSessionRecord::AddWritten(const std::vector<TTableName>& tables) {
  if (stem_.empty()) return;
  std::string added;
  for (const TTableName& table : tables)
    if (session_.Written.insert(table).second) added += Line({kWrittenWord, table.first, table.second});
  if (!added.empty()) Add(added);
}

void TSessionRecord::ClearWritten() {
  if (stem_.empty() || session_.Written.empty()) return;
  session_.Written.clear();
  Write();
}

void TSessionRecord::SetWaiting(const std::set<std::string>& schemas) {
  if (stem_.empty() || schemas == session_.Waiting) return;
  session_.Waiting = schemas;
  Write();
}

void TSessionRecord::ChangeTableLocks(const std::map<TTableName, std::string>& changed,
                                      const std::map<TTableName, std::string>& waiting) {
  if (stem_.empty()) return;
  std::string added;
  for (const auto& [table, purpose] : changed) {
    const auto listed = session_.Locks.find(table);
    if (purpose.empty() ? listed == session_.Locks.end() : listed != session_.Locks.end() && listed->second == purpose)
      continue;
    if (purpose.empty()) {
      session_.Locks.erase(listed);
      added += Line({kUnlockWord, table.first, table.second});
    } else {
      session_.Locks[table] = purpose;
      added += Line({kLockWord, purpose, table.first, table.second});
    }
  }
  if (waiting != session_.LockWaits) {
    session_.LockWaits = waiting;
    Write();
    return;
  }
  if (!added.empty()) Add(added);
}

void TSessionRecord::Add(const std::string& lines) {
  if (file_ < 0 || addedBytes_ + lines.size() > std::max(wholeBytes_, kLeastAdded) ||
      ::write(file_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
    Write();
    return;
  }
  addedBytes_ += lines.size();
}

void TSessionRecord::SetLockFile(const TLockFileId& file) {
  if (stem_.empty() || session_.LockFile == file) return;
  session_.LockFile = file;
  Write();
}

// Whole or not at all: a monitor reading meanwhile sees the old record or
// the new one. A record that cannot be written leaves the old one.
void TSessionRecord::Write() {
  std::string bytes = Line({kUserWord, session_.User}) + Line({kModuleWord, session_.Module}) +
                      Line({kLoggedOnWord, std::to_string(session_.LoggedOn)});
  for (const TTableName& table : session_.Written) bytes += Line({kWrittenWord, table.first, table.second});
  for (const std::string& schema : session_.Waiting) bytes += Line({kWaitingWord, schema});
  for (const auto* locks : {&session_.Locks, &session_.LockWaits})
    for (const auto& [table, purpose] : *locks)
      bytes += Line({locks == &session_.Locks ? kLockWord : kLockWaitWord, purpose, table.first, table.second});
  if (const std::optional<TLockFileId>& file = session_.LockFile)
    bytes += Line({kLockFileWord, std::to_string(file->Device), std::to_string(file->Inode)});
  const std::string part = stem_ + kRecordSuffix + kPartSuffix;
  ::unlinkat(dir_, part.c_str(), 0);
  const int fd =
      ::openat(dir_, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kFileMode);
  if (fd < 0) return;
  ::fchmod(fd, SessionsFileMode(dir_));
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (!written || ::renameat(dir_, part.c_str(), dir_, (stem_ + kRecordSuffix).c_str()) != 0) {
    ::close(fd);
    ::unlinkat(dir_, part.c_str(), 0);
    return;
  }
  // Kept open for the changes added to its end.
  if (file_ >= 0) ::close(file_);
  file_ = fd;
  wholeBytes_ = bytes.size();
  addedBytes_ = 0;
}

namespace {

// The living sessions' records; with `sweep`, the files of sessions that
// died are removed, and requests for sessions that are gone.
std::vector<TLiveSession> Records(int dir, bool sweep) {
  std::vector<TLiveSession> sessions;
  const int listed = ::dup(dir);
  if (listed < 0) return sessions;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listed), &::closedir);
  if (!entries) {
    ::close(listed);
    return sessions;
  }
  ::rewinddir(entries.get());
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string name = entry->d_name;
    TLiveSession session;
    if (sweep && SessionOfName(name, kRequestSuffix, session)) {
      struct stat lock;
      const std::string lockName = SessionStem(session.Pid, session.Sid) + kLockSuffix;
      if (::fstatat(dir, lockName.c_str(), &lock, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        RemoveOwn(dir, name, false);
      continue;
    }
    if (!SessionOfName(name, kLockSuffix, session)) continue;
    const std::string stem = SessionStem(session.Pid, session.Sid);
    const TLockState lock = LockState(dir, name, session.Pid);
    if (lock != TLockState::HeldByItsProcess) {
      if (sweep && lock == TLockState::Free) {
        RemoveOwn(dir, stem + kRequestSuffix, false);
        RemoveOwn(dir, stem + kRecordSuffix, true);
        RemoveOwn(dir, name, false);
      }
      continue;
    }
    if (ReadRecord(dir, stem + kRecordSuffix, session)) sessions.push_back(std::move(session));
  }
  std::sort(sessions.begin(), sessions.end(), [](const TLiveSession& a, const TLiveSession& b) {
    return std::pair(a.Pid, a.Sid) < std::pair(b.Pid, b.Sid);
  });
  return sessions;
}

}  // namespace

std::string NamedSession(const TLiveSession& session) {
  return "利用者 " + session.User + " (プログラム " + session.Module + ", プロセスID " + std::to_string(session.Pid) + ")";
}

std::vector<TLiveSession> LiveSessions(const std::string& folder) {
  const TFd dir(OpenSessionFolder(folder, false));
  if (dir.Get() < 0) return {};
  return Records(dir.Get(), false);
}

bool RequestEnd(const std::string& folder, const TLiveSession& session) {
  const TFd dir(OpenSessionFolder(folder, false));
  if (dir.Get() < 0) return false;
  const std::string name = SessionStem(session.Pid, session.Sid) + kRequestSuffix;
  const int fd =
      ::openat(dir.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kFileMode);
  struct stat request;
  if (fd >= 0) ::fchmod(fd, SessionsFileMode(dir.Get()));
  const bool waits = fd >= 0 ? ::close(fd) == 0
                             : errno == EEXIST && ::fstatat(dir.Get(), name.c_str(), &request, AT_SYMLINK_NOFOLLOW) == 0 &&
                                   SessionsFile(dir.Get(), request);
  // The session looks for it before its next statement.
  if (waits) TFolderSignals(dir.Get()).Raise();
  return waits;
}

std::optional<std::string> ReadPlainFile(const std::string& path, size_t limit) {
  const TFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (fd.Get() < 0 || !OwnPlainFile(fd.Get(), info)) return std::nullopt;
  return ReadBounded(fd.Get(), limit);
}

}  // namespace symfoware
