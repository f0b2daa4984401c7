#include "platform/savefile.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/descriptor.h"

namespace platform {
namespace {

// The temporary file of a save is "<target>.orvsave.<6 letters or digits>":
// a pattern no user names a file by, so removing its leftovers is safe.
constexpr char kSaveInfix[] = ".orvsave.";
constexpr size_t kSuffixLength = 6;
constexpr char kSuffixCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kCreateTries = 100;
// Files created new get these permissions under the umask, as any editor's.
constexpr mode_t kNewFileMode = 0666;
// What the temporary file has until it is complete.
constexpr mode_t kTemporaryMode = 0600;
// A replaced file keeps these of the old one's bits: never setuid, setgid
// or sticky, which would make the new bytes run with the file's rights.
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kStrictestUmask = 0077;
constexpr char kProcessStatus[] = "/proc/self/status";
constexpr char kUmaskField[] = "Umask:";
constexpr int kOctal = 8;
// The path the system gives an open descriptor.
constexpr char kOpenFolderPath[] = "/proc/self/fd/";
// Links followed in one name at most, as the system's own limit.
constexpr int kMaxLinks = 40;
// A save in progress touches its file with every write; one untouched this
// long belongs to a save that ended without finishing (another process may
// be saving the same file just now).
constexpr qint64 kStaleSeconds = 10 * 60;
// Parts given to a writer are held until this much is there, so a file
// written line by line costs few system calls.
constexpr size_t kHeldBytes = 64 << 10;
// Old bytes are copied into the temporary file in pieces of this size.
constexpr size_t kCopyBytes = 64 << 10;
// A note is the temporary file's full path on its first line and, once the
// file is made, the file's device and inode numbers on the second.
constexpr char kNoteLineBreak = '\n';
constexpr size_t kNoteBytes = PATH_MAX + 64;

std::string RandomSuffix() {
  std::string suffix;
  for (size_t i = 0; i < kSuffixLength; ++i)
    suffix += kSuffixCharacters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kSuffixCharacters - 1))];
  return suffix;
}

// "<something>.orvsave.<6 letters or digits>", a save's temporary file.
bool IsSaveTemporaryName(std::string_view name) {
  const size_t infix = name.rfind(kSaveInfix);
  if (infix == std::string_view::npos || infix == 0) return false;
  const std::string_view suffix = name.substr(infix + sizeof kSaveInfix - 1);
  if (suffix.size() != kSuffixLength) return false;
  for (const char c : suffix)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool OwnRegular(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::getuid(); }

// A link another account may have put in a folder is followed only when
// that account could not have: the link is the user's, or it is the
// folder owner's and nobody else may write in the folder but under the
// sticky rule (the system's own rule for shared folders, kept whatever the
// system is set to).
bool SafeToFollow(const struct stat& link, const struct stat& folder) {
  if (link.st_uid == ::getuid()) return true;
  if (link.st_uid != folder.st_uid) return false;
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

std::string LinkText(int folder, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  target.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return target;
}

std::deque<std::string> PartsOf(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

// Where a save writes: its folder, held open, and the name in it; or why
// it may not, with the link not followed.
struct SavePlace {
  Descriptor folder;
  std::string name;
  std::string shownFolder;  // the folder as the path walked names it
  int error = 0;
  std::string link, target;
};

namespace {

// Walks `path` a part at a time from an open folder, so that what is
// judged is what is written: every link on the way must be safe to follow
// (SafeToFollow), and a link at the last name is refused with ELOOP
// unless `followLastLink`. A refused link gives EACCES, as the system's
// own refusal does.
SavePlace PlaceOf(const std::string& path, bool followLastLink) {
  SavePlace place;
  if (path.empty()) {
    place.error = ENOENT;
    return place;
  }
  const bool absolute = path.front() == '/';
  place.folder = Descriptor(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  place.shownFolder = absolute ? "/" : "";
  std::deque<std::string> parts = PartsOf(path);
  int links = 0;
  while (place.folder.Valid() && !parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    struct stat st {};
    if (::fstatat(place.folder.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) {
        place.name = std::move(part);
        return place;
      }
      place.error = errno;
      return place;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat folder {};
      if ((last && !followLastLink) || ++links > kMaxLinks) {
        place.error = ELOOP;
        return place;
      }
      const std::string target = LinkText(place.folder.Get(), part);
      if (::fstat(place.folder.Get(), &folder) != 0 || !SafeToFollow(st, folder)) {
        place.error = EACCES;
        place.link = Joined(place.shownFolder, part);
        place.target = target;
        return place;
      }
      if (target.empty()) {
        place.error = ENOENT;
        return place;
      }
      std::deque<std::string> more = PartsOf(target);
      parts.insert(parts.begin(), more.begin(), more.end());
      if (target.front() == '/') {
        place.folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        place.shownFolder = "/";
      }
      if (parts.empty()) break;  // a link to "/" or "."
      continue;
    }
    if (last && !S_ISDIR(st.st_mode)) {
      place.name = std::move(part);
      return place;
    }
    place.folder = Descriptor(::openat(place.folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!place.folder.Valid()) {
      place.error = errno;
      return place;
    }
    place.shownFolder = Joined(place.shownFolder, part);
  }
  place.error = place.folder.Valid() ? EISDIR : errno;
  return place;
}

// The folder's path as the system names the open folder (no link in it),
// for the journal: the next start runs elsewhere.
std::string FolderPath(const SavePlace& place) {
  std::string path(PATH_MAX, '\0');
  const std::string own = kOpenFolderPath + std::to_string(place.folder.Get());
  const ssize_t n = ::readlink(own.c_str(), path.data(), path.size());
  if (n > 0 && path.front() == '/') {
    path.resize(static_cast<size_t>(n));
    return path;
  }
  char current[PATH_MAX];
  if (!place.shownFolder.empty() && place.shownFolder.front() == '/') return place.shownFolder;
  return ::getcwd(current, sizeof current) ? Joined(current, place.shownFolder) : place.shownFolder;
}

// The entries of an open folder (a descriptor of its own, so `folder`
// stays open); none when it cannot be read.
DIR* OpenListing(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* entries = ::fdopendir(fd);
  if (!entries) ::close(fd);
  return entries;
}

// Removes this file's temporary files that belong to no running save: the
// user's regular files of the exact name shape, untouched for long.
void RemoveStaleSaves(const SavePlace& place) {
  DIR* entries = OpenListing(place.folder.Get());
  if (!entries) return;
  const int folder = ::dirfd(entries);
  const std::string prefix = place.name + kSaveInfix;
  const qint64 limit = QDateTime::currentSecsSinceEpoch() - kStaleSeconds;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    struct stat st {};
    // Only this file's own: the name has nothing between it and the suffix.
    if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix) || !IsSaveTemporaryName(name))
      continue;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && OwnRegular(st) && st.st_mtime < limit)
      ::unlinkat(folder, name.c_str(), 0);
  }
  ::closedir(entries);
}

std::function<void(SaveStep)>& StepHook() {
  static std::function<void(SaveStep)> hook;
  return hook;
}

void Reached(SaveStep step) {
  if (StepHook()) StepHook()(step);
}

// The journal's folder and the number of its next note.
struct Journal {
  std::mutex lock;
  std::string folder;
  unsigned long next = 0;
};
Journal& SaveJournal() {
  static Journal journal;
  return journal;
}

}  // namespace

// A save's note in the journal, locked while the save runs so that no
// clean-up takes it for an ended one's. The note is an aid for the next
// start only: a save goes on without it (its leftover then waits for the
// age rule).
class SaveNote {
 public:
  SaveNote() {
    Journal& journal = SaveJournal();
    const std::lock_guard<std::mutex> guard(journal.lock);
    if (journal.folder.empty()) return;
    path_ = journal.folder + "/" + std::to_string(journal.next++);
    fd_ = Descriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kTemporaryMode));
    if (!fd_.Valid() || ::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) Drop();
  }
  ~SaveNote() { Drop(); }
  SaveNote(const SaveNote&) = delete;
  SaveNote& operator=(const SaveNote&) = delete;

  // Names the temporary file before it is made, so a kill at any later
  // moment leaves it findable; then, once made, the file itself.
  void Name(const std::string& temp) { Write(temp + kNoteLineBreak); }
  void Name(const std::string& temp, const struct stat& made) {
    Write(temp + kNoteLineBreak + std::to_string(made.st_dev) + ' ' + std::to_string(made.st_ino) + kNoteLineBreak);
  }

 private:
  void Write(const std::string& text) {
    if (!fd_.Valid()) return;
    if (::ftruncate(fd_.Get(), 0) != 0 ||
        ::pwrite(fd_.Get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
      Drop();
  }
  // Gone from the journal before its lock is let go.
  void Drop() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    fd_.Reset();
  }

  std::string path_;
  Descriptor fd_;
};

namespace {

int SyncFolderAt(int at, const char* name) {
  const Descriptor folder(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return errno;
  return ::fsync(folder.Get()) == 0 ? 0 : errno;
}

int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

// One save: where it writes, its temporary file and note.
struct WholeFileSave {
  SavePlace place;
  std::optional<mode_t> mode;
  std::string temp;  // its name in the place's folder
  std::optional<SaveNote> note;
  std::string held;
  Descriptor fd;
  int error = 0;

  WholeFileSave(SavePlace where, std::optional<mode_t> permissions) : place(std::move(where)), mode(permissions) {
    if (place.error != 0) {
      error = place.error;
      return;
    }
    RemoveStaleSaves(place);
    const std::string folder = FolderPath(place);
    note.emplace();
    for (int attempt = 0; attempt < kCreateTries && !fd.Valid(); ++attempt) {
      temp = place.name + kSaveInfix + RandomSuffix();
      note->Name(Joined(folder, temp));
      fd = Descriptor(::openat(place.folder.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               kTemporaryMode));
      if (!fd.Valid()) error = errno;
      if (!fd.Valid() && error != EEXIST) break;
    }
    if (!fd.Valid()) {
      temp.clear();
      return;
    }
    error = 0;
    struct stat made {};
    if (::fstat(fd.Get(), &made) == 0) note->Name(Joined(folder, temp), made);
    Reached(SaveStep::Created);
  }
  ~WholeFileSave() {
    fd.Reset();
    if (!temp.empty()) ::unlinkat(place.folder.Get(), temp.c_str(), 0);
  }
  WholeFileSave(const WholeFileSave&) = delete;
  WholeFileSave& operator=(const WholeFileSave&) = delete;

  void Flush() {
    if (error != 0 || held.empty()) return;
    error = WriteAll(fd.Get(), held);
    held.clear();
    if (error == 0) Reached(SaveStep::Appended);
  }
  void Put(std::string_view bytes) {
    if (error != 0) return;
    held.append(bytes);
    if (held.size() >= kHeldBytes) Flush();
  }
  // The bytes of the file now at the name come first.
  void KeepOld() {
    const Descriptor old(::openat(place.folder.Get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!old.Valid()) {
      if (errno != ENOENT) error = errno;
      return;
    }
    std::string piece(kCopyBytes, '\0');
    while (error == 0) {
      const ssize_t n = ::read(old.Get(), piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      Put(std::string_view(piece.data(), static_cast<size_t>(n)));
    }
  }
  // Permissions of the new file: those of the user's own regular file
  // standing at the name, else those of a new file. Another account's
  // file gives nothing of its permissions away.
  mode_t ReplacedMode() const {
    struct stat old {};
    if (::fstatat(place.folder.Get(), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && OwnRegular(old))
      return old.st_mode & kPermissionBits;
    return kNewFileMode & ~CurrentUmask();
  }
  int Finish() {
    Flush();
    if (error == 0 && ::fchmod(fd.Get(), mode ? *mode : ReplacedMode()) != 0) error = errno;
    if (error == 0 && ::fsync(fd.Get()) != 0) error = errno;
    if (error == 0) Reached(SaveStep::Synced);
    if (fd.Reset() != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(place.folder.Get(), temp.c_str(), place.folder.Get(), place.name.c_str()) != 0)
      error = errno;
    if (error != 0) return error;
    temp.clear();
    Reached(SaveStep::Renamed);
    // The new name is on the disk only once its folder is: until then a
    // power cut brings the old file back.
    error = SyncFolderAt(place.folder.Get(), ".");
    if (error == 0) Reached(SaveStep::FolderSynced);
    return error;
  }
};

WholeFileWriter::WholeFileWriter(const std::string& path, bool keepOld)
    : save_(std::make_unique<WholeFileSave>(PlaceOf(path, true), std::nullopt)) {
  if (keepOld && save_->error == 0) save_->KeepOld();
}

WholeFileWriter::~WholeFileWriter() = default;

void WholeFileWriter::Append(std::string_view bytes) { save_->Put(bytes); }

int WholeFileWriter::Error() const { return save_->error; }

int WholeFileWriter::Commit() {
  if (save_->error != 0 || !save_->fd.Valid()) return save_->error != 0 ? save_->error : EBADF;
  return save_->Finish();
}

namespace {

int Replace(SavePlace place, std::string_view bytes, std::optional<mode_t> mode) {
  WholeFileSave save(std::move(place), mode);
  if (save.error != 0) return save.error;
  save.Put(bytes);
  return save.Finish();
}

// An absolute folder opened without following any link on the way; none
// when it cannot be.
Descriptor OpenFolderWithoutLinks(const std::string& path) {
  if (path.empty() || path.front() != '/') return {};
  Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& part : PartsOf(path)) {
    if (part == ".." || !folder.Valid()) return {};
    folder = Descriptor(::openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return folder;
}

// Removes the temporary file an ended save's note names, when it is the
// very file that save made: the note gives its device and inode numbers,
// and it is still the user's regular file of a temporary's name in the
// noted folder, reached without links.
void RemoveNotedTemporary(const std::string& note) {
  const size_t pathEnd = note.find(kNoteLineBreak);
  if (pathEnd == std::string::npos) return;
  const std::string temp = note.substr(0, pathEnd);
  const std::string identity = note.substr(pathEnd + 1);
  char* rest = nullptr;
  const unsigned long long device = std::strtoull(identity.c_str(), &rest, 10);
  if (rest == identity.c_str() || *rest != ' ') return;
  const char* inodeText = rest + 1;
  const unsigned long long inode = std::strtoull(inodeText, &rest, 10);
  if (rest == inodeText || *rest != kNoteLineBreak) return;
  const size_t slash = temp.rfind('/');
  if (slash == std::string::npos) return;
  const std::string name = temp.substr(slash + 1);
  if (!IsSaveTemporaryName(name)) return;
  const Descriptor folder = OpenFolderWithoutLinks(slash == 0 ? "/" : temp.substr(0, slash));
  struct stat st {};
  if (folder.Valid() && ::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && OwnRegular(st) &&
      st.st_dev == device && st.st_ino == inode)
    ::unlinkat(folder.Get(), name.c_str(), 0);
}

}  // namespace

mode_t CurrentUmask() {
  // The file's size is 0 to stat, so it is read as a stream to its end.
  std::ifstream status(kProcessStatus);
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with(kUmaskField)) continue;
    try {
      const unsigned long mask = std::stoul(line.substr(sizeof kUmaskField - 1), nullptr, kOctal);
      return static_cast<mode_t>(mask) & ALLPERMS;
    } catch (const std::exception&) {
      return kStrictestUmask;
    }
  }
  return kStrictestUmask;
}

int SaveFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode) {
  return Replace(PlaceOf(path, true), bytes, mode);
}

int SaveWorkFile(const std::string& path, std::string_view bytes, mode_t mode) {
  return Replace(PlaceOf(path, false), bytes, mode);
}

int SyncFolder(const std::string& folder) { return SyncFolderAt(AT_FDCWD, folder.c_str()); }

void WriteFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode) {
  if (const int error = SaveFileWhole(path, bytes, mode); error != 0)
    throw std::runtime_error(CannotWriteText(path, error));
}

void WriteWorkFile(const std::string& path, std::string_view bytes, mode_t mode) {
  if (const int error = SaveWorkFile(path, bytes, mode); error != 0)
    throw std::runtime_error(CannotWriteText(path, error));
}

std::string SaveFailureReason(const std::string& path, int error) {
  if (error == EACCES) {
    const SavePlace place = PlaceOf(path, true);
    if (!place.link.empty())
      return place.link + " は他の利用者のシンボリックリンクです。リンク先: " + place.target;
  }
  return std::strerror(error);
}

std::string CannotWriteText(const std::string& path, int error) {
  return "ファイル " + path + " に書き込めません。（" + SaveFailureReason(path, error) + "）";
}

void SetSaveJournal(const std::string& folder) {
  Journal& journal = SaveJournal();
  const std::lock_guard<std::mutex> guard(journal.lock);
  journal.folder = folder;
  while (journal.folder.size() > 1 && journal.folder.back() == '/') journal.folder.pop_back();
}

void RemoveJournaledSaves(int journal) {
  DIR* notes = OpenListing(journal);
  if (!notes) return;
  const int folder = ::dirfd(notes);
  while (const dirent* entry = ::readdir(notes)) {
    const std::string name = entry->d_name;
    struct stat st {};
    if (name == "." || name == ".." || ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !OwnRegular(st))
      continue;
    const Descriptor note(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // A note a running save holds is its own.
    if (!note.Valid() || ::fstat(note.Get(), &st) != 0 || !OwnRegular(st) || ::flock(note.Get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    std::string text(kNoteBytes, '\0');
    const ssize_t n = ::read(note.Get(), text.data(), text.size());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    RemoveNotedTemporary(text);
    ::unlinkat(folder, name.c_str(), 0);
  }
  ::closedir(notes);
}

void RemoveJournaledSaves(const std::string& folder) {
  const Descriptor journal(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (journal.Valid()) RemoveJournaledSaves(journal.Get());
}

void SetSaveStepHook(std::function<void(SaveStep)> hook) { StepHook() = std::move(hook); }

}  // namespace platform
