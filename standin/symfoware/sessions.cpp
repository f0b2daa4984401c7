/*
 * Keeps an on-disk record of each session of this process in a records folder beneath the given
 * folder, so that other processes can list living sessions and ask one of them to end.
 * Constructing a TSessionRecord first sweeps what dead sessions left behind, then takes an
 * exclusive flock on a "<pid>.<sid>.lock" file that it holds for the session's life. It writes a
 * ".session" record beside that lock, and SetWritten and SetWaiting rewrite the record when their
 * sets change. LiveSessions counts a session as living while its lock cannot be shared. RequestEnd
 * creates an ".end" file, which the owner sees through EndRequested, and End removes all three
 * files.
 */
#include "standin/symfoware/sessions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

namespace symfoware {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr char kLockSuffix[] = ".lock";
constexpr char kRecordSuffix[] = ".session";
constexpr char kPartSuffix[] = ".part";
constexpr char kRequestSuffix[] = ".end";
constexpr char kOwnProgram[] = "/proc/self/comm";
// The record's lines: a word, a TAB, the values separated by TABs.
constexpr char kUserWord[] = "USER";
constexpr char kModuleWord[] = "MODULE";
constexpr char kLoggedOnWord[] = "LOGON";
constexpr char kWrittenWord[] = "WRITTEN";
constexpr char kWaitingWord[] = "WAITING";
constexpr char kSeparator = '\t';

// Process-wide, so records made by several threads of one process get distinct Sids; the first
// record gets Sid 1.
std::atomic<long long> sessionCount{0};

// Adds a slash only when one is needed: ("a", "b") and ("a/", "b") both give "a/b", and ("", "b")
// gives "b".
std::string Joined(const std::string& folder, const std::string& name) {
  return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
}

// Yields an empty name when the file cannot be read, which makes the Module "/".
std::string OwnProgram() {
  std::ifstream comm(kOwnProgram);
  std::string name;
  std::getline(comm, name);
  return name;
}

// Whether the lock file's session lives: its lock cannot be shared.
bool Living(const std::string& lockPath) {
  // A lock file that is gone or cannot be opened counts as a dead session.
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // flock locks belong to the open file description, so this fresh descriptor is refused even by
  // this process's own lock, and its own sessions count as living. Any error other than
  // EWOULDBLOCK counts as dead, and a shared lock that is granted is released by the close.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  // getline yields no trailing empty field, so "A\tB\t" gives {"A", "B"}, and an empty line gives
  // nothing.
  for (std::string field; std::getline(in, field, kSeparator);) fields.push_back(field);
  return fields;
}

// A session's files in the records folder, without their suffixes.
std::string SessionBase(const std::string& records, long long pid, long long sid) {
  // Pid 123 and Sid 4 give "<records>/123.4".
  return Joined(records, std::to_string(pid) + '.' + std::to_string(sid));
}

// "<pid>.<sid>" of a record's name.
bool SessionOfName(const std::string& name, TLiveSession& session) {
  long long pid = 0, sid = 0;
  char end = 0;
  // Exactly two conversions are needed: "123.4" passes, "123" converts only one, and "123.4x"
  // converts a third, so both are rejected.
  if (std::sscanf(name.c_str(), "%lld.%lld%c", &pid, &sid, &end) != 2) return false;
  session.Pid = pid;
  session.Sid = sid;
  return true;
}

void ReadRecord(const std::string& path, TLiveSession& session) {
  std::ifstream record(path);
  // A missing record leaves only Pid and Sid set. A later USER, MODULE or LOGON line overrides an
  // earlier one, and atoll turns a non-numeric LOGON into 0.
  for (std::string line; std::getline(record, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 2) continue;
    if (f[0] == kUserWord) session.User = f[1];
    if (f[0] == kModuleWord) session.Module = f[1];
    if (f[0] == kLoggedOnWord) session.LoggedOn = std::atoll(f[1].c_str());
    if (f[0] == kWrittenWord && f.size() > 2) session.Written.insert({f[1], f[2]});
    if (f[0] == kWaitingWord) session.Waiting.insert(f[1]);
  }
}

// Declared ahead because the constructor sweeps before the definition.
std::vector<TLiveSession> Records(const std::string& folder, bool sweep);

}  // namespace

TSessionRecord::TSessionRecord(const std::string& folder, const std::string& user) {
  const std::string records = Joined(folder, kSessionFolder);
  // On failure, base_ stays empty and the object is inert: EndRequested is false, and the setters
  // and End do nothing.
  if (::mkdir(records.c_str(), kFolderMode) != 0 && errno != EEXIST) return;
  // What a session that died left behind goes first.
  Records(folder, true);
  session_.Pid = ::getpid();
  // The atomic pre-increment keeps concurrent constructors from sharing a Sid.
  session_.Sid = ++sessionCount;
  session_.User = user;
  const std::string program = OwnProgram();
  session_.Module = program + '/' + program;
  session_.LoggedOn = std::time(nullptr);
  const std::string base = SessionBase(records, session_.Pid, session_.Sid);
  // Locked before it has its name, so a lock file is never seen unlocked
  // while its session lives.
  const std::string part = base + kLockSuffix + kPartSuffix;
  lock_ = ::open(part.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (lock_ < 0) return;
  // If the lock or the rename fails, the half-made file is removed and base_ stays empty, so
  // nothing of this session is listed.
  if (::flock(lock_, LOCK_EX | LOCK_NB) != 0 || ::rename(part.c_str(), (base + kLockSuffix).c_str()) != 0) {
    ::close(lock_);
    lock_ = -1;
    ::unlink(part.c_str());
    return;
  }
  // Set only once the named lock file is held; every other member tests base_ to see whether the
  // record is active.
  base_ = base;
  request_ = base + kRequestSuffix;
  // If this first write fails, the session is still listed as living, with empty fields.
  Write();
}

TSessionRecord::~TSessionRecord() { End(); }

bool TSessionRecord::EndRequested() const {
  struct stat request;
  // lstat with S_ISREG means that a symlink or a folder at the request's path is not taken as a
  // request.
  return !base_.empty() && ::lstat(request_.c_str(), &request) == 0 && S_ISREG(request.st_mode);
}

// The request goes before the record, so that whoever waits for the
// record to go finds nothing left behind.
void TSessionRecord::End() {
  // Clearing base_ makes End idempotent, so the destructor after an explicit End does nothing.
  if (base_.empty()) return;
  ::unlink(request_.c_str());
  ::unlink((base_ + kRecordSuffix).c_str());
  ::unlink((base_ + kLockSuffix).c_str());
  ::close(lock_);
  lock_ = -1;
  base_.clear();
}

void TSessionRecord::SetWritten(const std::set<TTableName>& tables) {
  // An unchanged set costs no rewrite.
  if (base_.empty() || tables == session_.Written) return;
  session_.Written = tables;
  Write();
}

void TSessionRecord::SetWaiting(const std::set<std::string>& schemas) {
  if (base_.empty() || schemas == session_.Waiting) return;
  session_.Waiting = schemas;
  Write();
}

// Whole or not at all: a monitor reading meanwhile sees the old record or
// the new one. A record that cannot be written leaves the old one.
void TSessionRecord::Write() const {
  std::ostringstream text;
  text << kUserWord << kSeparator << session_.User << '\n'
       << kModuleWord << kSeparator << session_.Module << '\n'
       << kLoggedOnWord << kSeparator << session_.LoggedOn << '\n';
  for (const TTableName& table : session_.Written)
    text << kWrittenWord << kSeparator << table.first << kSeparator << table.second << '\n';
  for (const std::string& schema : session_.Waiting) text << kWaitingWord << kSeparator << schema << '\n';
  const std::string bytes = text.str();
  const std::string part = base_ + kRecordSuffix + kPartSuffix;
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) return;
  // A short write counts as failure just as an error does.
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // A failed close also counts, so a record whose flush failed never replaces the old one.
  if (::close(fd) != 0 || !written || ::rename(part.c_str(), (base_ + kRecordSuffix).c_str()) != 0)
    ::unlink(part.c_str());
}

namespace {

// The living sessions' records; with `sweep`, those of sessions that died
// are removed, and requests for sessions that are gone.
std::vector<TLiveSession> Records(const std::string& folder, bool sweep) {
  std::vector<TLiveSession> sessions;
  const std::string records = Joined(folder, kSessionFolder);
  // The deleter closes the folder on every return path.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(records.c_str()), &::closedir);
  if (!dir) return sessions;
  const std::string suffix = kLockSuffix;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (sweep && name.ends_with(kRequestSuffix)) {
      const std::string base = Joined(records, name.substr(0, name.size() - std::strlen(kRequestSuffix)));
      struct stat lock;
      // A request is dropped only when its lock file is certainly absent; any other lstat error
      // keeps it.
      if (::lstat((base + kLockSuffix).c_str(), &lock) != 0 && errno == ENOENT)
        ::unlink(Joined(records, name).c_str());
      continue;
    }
    // A lock still named ".lock.part" does not end in ".lock", so a session that is still being
    // set up is never judged here.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const std::string base = Joined(records, stem);
    TLiveSession session;
    // Names that are not "<pid>.<sid>" are skipped, and a sweep leaves them in place.
    if (!SessionOfName(stem, session)) continue;
    if (!Living(Joined(records, name))) {
      if (sweep) {
        ::unlink((base + kRequestSuffix).c_str());
        ::unlink((base + kRecordSuffix).c_str());
        ::unlink(Joined(records, name).c_str());
      }
      continue;
    }
    ReadRecord(base + kRecordSuffix, session);
    sessions.push_back(std::move(session));
  }
  // readdir gives no order, so the sessions are sorted by (Pid, Sid).
  std::sort(sessions.begin(), sessions.end(), [](const TLiveSession& a, const TLiveSession& b) {
    return std::pair(a.Pid, a.Sid) < std::pair(b.Pid, b.Sid);
  });
  return sessions;
}

}  // namespace

// Lists the sessions without removing anything.
std::vector<TLiveSession> LiveSessions(const std::string& folder) { return Records(folder, false); }

bool RequestEnd(const std::string& folder, const TLiveSession& session) {
  const std::string path = SessionBase(Joined(folder, kSessionFolder), session.Pid, session.Sid) + kRequestSuffix;
  // O_EXCL makes the creation fail with EEXIST when a request already exists.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd >= 0) return ::close(fd) == 0;
  struct stat request;
  // A second request for the same session succeeds when the existing request is a regular file;
  // anything else at the path fails. Whether the session lives is not checked.
  return errno == EEXIST && ::lstat(path.c_str(), &request) == 0 && S_ISREG(request.st_mode);
}

}  // namespace symfoware
