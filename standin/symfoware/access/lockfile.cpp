#include "standin/symfoware/access/lockfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include "standin/symfoware/files/folder.h"

namespace symfoware::lockfile {

namespace {

constexpr mode_t kLockFileMode = 0600;
constexpr char kNewPartSuffix[] = ".new";
// How often the lock file is opened again when its name changes meanwhile.
constexpr int kLockFileAttempts = 8;
// The second names: "TABLE_LOCKS@<device>.<inode>".
constexpr char kAnchorPrefix[] = "TABLE_LOCKS@";

// The file's contents: the DDL counters first, mapped (a mapping starts at
// 0 whatever the page size), the first of them marking the file as laid
// out so, its locks' bytes included ("TBLOCKS3": a program that places
// them otherwise takes a file of its own, never this one); then the list,
// an entry each: the name's length (two bytes) and the schema, a zero byte
// and the table. An empty entry is free. Tables share a counter only once
// more are in use at a time than there are.
constexpr size_t kDefineCounters = 512;
constexpr off_t kDefineCountersBytes = static_cast<off_t>(kDefineCounters * sizeof(std::uint64_t));
constexpr std::uint64_t kLayoutMark = 0x3353'4b43'4f4c'4254ULL;
constexpr size_t kLayoutCounters = 1;
constexpr off_t kNamesAt = kDefineCountersBytes;
constexpr size_t kEntryBytes = 256;
constexpr size_t kEntryLengthBytes = 2;
// The entries' bytes of each kind in turn, after the names' byte; none
// reaches the use bytes.
constexpr off_t kFirstSlotByte = kNamesByte + 1;
constexpr off_t kSlotKinds = 3;
constexpr std::uint64_t kMostEntries = static_cast<std::uint64_t>((kFirstUseByte - kFirstSlotByte) / kSlotKinds);

off_t UseByte(std::uint64_t entry) { return kFirstUseByte + static_cast<off_t>(entry); }
off_t EntryAt(std::uint64_t entry) { return kNamesAt + static_cast<off_t>(entry * kEntryBytes); }

// The list's lock, held while it lives (when it could be taken).
class TNamesHeld {
 public:
  explicit TNamesHeld(int fd) : fd_(fd), held_(LockByte(fd, kNamesByte, F_WRLCK, true)) {}
  ~TNamesHeld() {
    if (held_) LockByte(fd_, kNamesByte, F_UNLCK, false);
  }
  TNamesHeld(const TNamesHeld&) = delete;
  TNamesHeld& operator=(const TNamesHeld&) = delete;
  explicit operator bool() const { return held_; }

 private:
  int fd_;
  bool held_;
};

// The entries the file holds now, whole ones (a part of an entry at the
// end, a write cut short, is no entry); none when it cannot be read.
std::optional<std::uint64_t> Entries(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(std::max<off_t>(info.st_size - kNamesAt, 0)) / kEntryBytes;
}

// The names of `count` entries from `first` on, an empty one for a free
// entry; fewer where the file ends before; none when it cannot be read.
std::optional<std::vector<std::string>> Listed(int fd, std::uint64_t first, std::uint64_t count) {
  std::string list(static_cast<size_t>(count) * kEntryBytes, '\0');
  for (size_t read = 0; read < list.size();) {
    const ssize_t got = ::pread(fd, list.data() + read, list.size() - read, EntryAt(first) + static_cast<off_t>(read));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) {
      list.resize(read / kEntryBytes * kEntryBytes);
      break;
    }
    read += static_cast<size_t>(got);
  }
  std::vector<std::string> names;
  names.reserve(list.size() / kEntryBytes);
  for (size_t at = 0; at < list.size(); at += kEntryBytes) {
    const size_t length = static_cast<unsigned char>(list[at]) |
                          static_cast<size_t>(static_cast<unsigned char>(list[at + 1])) << CHAR_BIT;
    // A length no entry holds frees the entry.
    names.push_back(length > LongestName() ? std::string() : list.substr(at + kEntryLengthBytes, length));
  }
  return names;
}

// The names the list holds.
std::optional<std::vector<std::string>> Listed(int fd) {
  const std::optional<std::uint64_t> entries = Entries(fd);
  if (!entries) return std::nullopt;
  return Listed(fd, 0, *entries);
}

// Writes the entry's name; an empty one frees it.
bool Write(int fd, std::uint64_t entry, const std::string& name) {
  char bytes[kEntryBytes] = {};
  bytes[0] = static_cast<char>(name.size() & UCHAR_MAX);
  bytes[1] = static_cast<char>(name.size() >> CHAR_BIT);
  std::memcpy(bytes + kEntryLengthBytes, name.data(), name.size());
  return ::pwrite(fd, bytes, sizeof bytes, EntryAt(entry)) == static_cast<ssize_t>(sizeof bytes);
}

// Lays a new (empty) file out, under the list's lock so that no session
// takes a file half laid out for one of another layout; whether it is
// laid out. Nothing of it needs to outlive a power loss: no session does.
bool LayOut(int fd) {
  const TNamesHeld names(fd);
  struct stat info {};
  if (!names || ::fstat(fd, &info) != 0) return false;
  if (info.st_size == 0 &&
      (::ftruncate(fd, kNamesAt) != 0 || ::pwrite(fd, &kLayoutMark, sizeof kLayoutMark, 0) != sizeof kLayoutMark))
    return false;
  return LaidOut(fd);
}

// Gives the lock file's name to a new empty file, whatever had it (a link
// is replaced, never followed).
void RenewLockFile(int dir) {
  const std::string part = std::string(kLockFileName) + '.' + std::to_string(::getpid()) + kNewPartSuffix;
  ::unlinkat(dir, part.c_str(), 0);
  const int fd = ::openat(dir, part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
  if (fd < 0) return;
  ::close(fd);
  if (::renameat(dir, part.c_str(), dir, kLockFileName) != 0) ::unlinkat(dir, part.c_str(), 0);
}

std::string AnchorName(const TLockFileId& file) {
  return kAnchorPrefix + std::to_string(file.Device) + '.' + std::to_string(file.Inode);
}

// The lock file an anchor's name says it is; nothing for another name.
std::optional<TLockFileId> AnchoredFile(std::string_view name) {
  if (!name.starts_with(kAnchorPrefix)) return std::nullopt;
  name.remove_prefix(std::strlen(kAnchorPrefix));
  const size_t dot = name.find('.');
  TLockFileId file;
  const auto number = [](std::string_view digits, unsigned long long& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
  };
  if (dot == std::string_view::npos || !number(name.substr(0, dot), file.Device) ||
      !number(name.substr(dot + 1), file.Inode))
    return std::nullopt;
  return file;
}

}  // namespace

bool LockByte(int fd, off_t at, short type, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0) return true;
    if (errno != EINTR) return false;
  }
}

size_t LongestName() { return kEntryBytes - kEntryLengthBytes; }

off_t SlotByte(std::uint64_t entry, TSlotByte kind) {
  return kFirstSlotByte + static_cast<off_t>(kind) * static_cast<off_t>(kMostEntries) + static_cast<off_t>(entry);
}

bool LaidOut(int fd) {
  struct stat info {};
  std::uint64_t mark = 0;
  return ::fstat(fd, &info) == 0 && info.st_size >= kNamesAt &&
         ::pread(fd, &mark, sizeof mark, 0) == static_cast<ssize_t>(sizeof mark) && mark == kLayoutMark;
}

int Open(int dir) {
  for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
    const int fd = ::openat(dir, kLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kLockFileMode);
    struct stat opened {}, named {};
    const bool plain = fd >= 0 && ::fstat(fd, &opened) == 0 && SessionsFile(dir, opened);
    // Its maker gives it to the group where the folder is shared.
    if (plain && opened.st_uid == ::geteuid()) ::fchmod(fd, SessionsFileMode(dir));
    const bool same = plain && ::fstatat(dir, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    const bool laidOut = same && LayOut(fd);
    if (laidOut) return fd;
    if (fd >= 0) ::close(fd);
    // A link, anything else than this account's plain file, or a file of
    // another layout gives way to a new file; a file renamed or removed
    // meanwhile is looked for again.
    if (!plain || (same && !laidOut)) RenewLockFile(dir);
  }
  return -1;
}

std::optional<std::uint64_t> EntryOf(int fd, const std::string& name, const std::vector<bool>& known) {
  if (name.empty() || name.size() > LongestName()) return std::nullopt;
  const TNamesHeld names(fd);
  if (!names) return std::nullopt;
  const std::optional<std::uint64_t> entries = Entries(fd);
  if (!entries) return std::nullopt;
  const auto isKnown = [&known](std::uint64_t entry) { return entry < known.size() && known[entry]; };
  // Only the entries not known are read: a session holds many of its own.
  std::vector<std::uint64_t> free;
  std::uint64_t listedEnd = 0;
  for (std::uint64_t first = 0; first < *entries;) {
    if (isKnown(first)) {
      listedEnd = ++first;
      continue;
    }
    std::uint64_t end = first;
    while (end < *entries && !isKnown(end)) ++end;
    const std::optional<std::vector<std::string>> listed = Listed(fd, first, end - first);
    if (!listed) return std::nullopt;
    for (std::uint64_t at = 0; at < listed->size(); ++at) {
      if ((*listed)[at].empty()) free.push_back(first + at);
      if ((*listed)[at] != name) continue;
      if (!LockByte(fd, UseByte(first + at), F_RDLCK, false)) return std::nullopt;
      return first + at;
    }
    listedEnd = first + listed->size();
    if (listed->size() < end - first) break;
    first = end;
  }
  // A free entry nobody uses (as an entry is freed only once nobody did),
  // else a new one at the end.
  const auto unused = std::find_if(free.begin(), free.end(),
                                   [fd](std::uint64_t entry) { return LockByte(fd, UseByte(entry), F_WRLCK, false); });
  const std::uint64_t entry = unused != free.end() ? *unused : listedEnd;
  if (unused == free.end() && (entry >= kMostEntries || !LockByte(fd, UseByte(entry), F_WRLCK, false)))
    return std::nullopt;
  if (!Write(fd, entry, name) || !LockByte(fd, UseByte(entry), F_RDLCK, false)) {
    LockByte(fd, UseByte(entry), F_UNLCK, false);
    return std::nullopt;
  }
  return entry;
}

void LetGo(int fd) noexcept {
  const TNamesHeld names(fd);
  if (!names) return;
  struct flock uses {};
  uses.l_type = F_UNLCK;
  uses.l_whence = SEEK_SET;
  uses.l_start = kFirstUseByte;
  uses.l_len = 0;  // to the end of every range
  ::fcntl(fd, F_OFD_SETLK, &uses);
  const std::optional<std::vector<std::string>> listed = Listed(fd);
  if (!listed) return;
  std::uint64_t kept = 0;
  for (std::uint64_t entry = 0; entry < listed->size(); ++entry) {
    if ((*listed)[entry].empty()) continue;
    // Used by another session: kept.
    if (!LockByte(fd, UseByte(entry), F_WRLCK, false)) {
      kept = entry + 1;
      continue;
    }
    if (!Write(fd, entry, {})) kept = entry + 1;
    LockByte(fd, UseByte(entry), F_UNLCK, false);
  }
  // A file not cut lists free entries, taken up again later.
  if (::ftruncate(fd, EntryAt(kept)) != 0) return;
}

std::uint64_t* MapDefineCounters(int fd) {
  void* mapped = ::mmap(nullptr, kDefineCountersBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return mapped == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(mapped);
}

void UnmapDefineCounters(std::uint64_t* counters) noexcept {
  if (counters) ::munmap(counters, kDefineCountersBytes);
}

size_t DefineCounterOf(std::uint64_t entry) {
  return kLayoutCounters + static_cast<size_t>(entry % (kDefineCounters - kLayoutCounters));
}

bool IsFile(const struct stat& info, const TLockFileId& file) {
  return S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_dev) == file.Device &&
         static_cast<unsigned long long>(info.st_ino) == file.Inode;
}

// The link is made under a name of this process, then renamed over
// whatever had the name (a link is replaced, never followed).
void Anchor(int dir, int fd, const TLockFileId& file) {
  const std::string name = AnchorName(file);
  struct stat named {};
  if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && IsFile(named, file)) return;
  const std::string part = name + '.' + std::to_string(::getpid()) + kNewPartSuffix;
  ::unlinkat(dir, part.c_str(), 0);
  const std::string own = kOwnFiles + std::to_string(fd);
  if (::linkat(AT_FDCWD, own.c_str(), dir, part.c_str(), AT_SYMLINK_FOLLOW) != 0) return;
  ::renameat(dir, part.c_str(), dir, name.c_str());
  // A rename between two names of one file leaves both.
  ::unlinkat(dir, part.c_str(), 0);
}

int OpenAnchored(int dir, const TLockFileId& file) {
  const int fd = ::openat(dir, AnchorName(file).c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0 && IsFile(info, file) && SessionsFile(dir, info) && LaidOut(fd)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

void RemoveStaleAnchors(int dir, const std::vector<TLiveSession>& living, const TLockFileId& kept) {
  const int listed = ::dup(dir);
  if (listed < 0) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listed), &::closedir);
  if (!entries) {
    ::close(listed);
    return;
  }
  ::rewinddir(entries.get());
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::optional<TLockFileId> file = AnchoredFile(entry->d_name);
    if (!file || file->SameFile(kept) || std::any_of(living.begin(), living.end(), [&](const TLiveSession& session) {
          return session.LockFile && session.LockFile->SameFile(*file);
        }))
      continue;
    ::unlinkat(dir, entry->d_name, 0);
  }
}

}  // namespace symfoware::lockfile
