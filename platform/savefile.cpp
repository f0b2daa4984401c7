#include "platform/savefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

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
constexpr mode_t kStrictestUmask = 0077;
constexpr char kProcessStatus[] = "/proc/self/status";
constexpr char kUmaskField[] = "Umask:";
constexpr int kOctal = 8;
// A save in progress touches its file with every write; one untouched this
// long belongs to a save that ended without finishing (another process may
// be saving the same file just now).
constexpr qint64 kStaleSeconds = 10 * 60;
// Parts given to a writer are held until this much is there, so a file
// written line by line costs few system calls.
constexpr size_t kHeldBytes = 64 << 10;
// Old bytes are copied into the temporary file in pieces of this size.
constexpr size_t kCopyBytes = 64 << 10;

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

// A regular file of the user's own, as it stands at its name (a link is
// not followed).
bool OwnRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

void RemoveStaleSaves(const std::string& path) {
  const QFileInfo target(QString::fromStdString(path));
  const QDateTime limit = QDateTime::currentDateTime().addSecs(-kStaleSeconds);
  const QFileInfoList entries =
      target.dir().entryInfoList({target.fileName() + kSaveInfix + "*"}, QDir::Files | QDir::Hidden | QDir::System);
  // Only this file's own: the name has nothing between it and the suffix.
  const size_t ownLength = target.fileName().toStdString().size() + sizeof kSaveInfix - 1 + kSuffixLength;
  for (const QFileInfo& entry : entries) {
    const std::string name = entry.fileName().toStdString();
    if (name.size() == ownLength && IsSaveTemporaryName(name) && entry.lastModified() < limit &&
        OwnRegularFile(entry.absoluteFilePath().toStdString()))
      QFile::remove(entry.absoluteFilePath());
  }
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

// Notes the temporary file's name before the file is made, so a kill at
// any later moment leaves it findable. The note is an aid for the next
// start only: a save goes on without it (it then waits for the age rule).
std::string WriteNote(std::string note, const std::string& temp) {
  if (note.empty()) {
    Journal& journal = SaveJournal();
    const std::lock_guard<std::mutex> guard(journal.lock);
    if (journal.folder.empty()) return {};
    note = journal.folder + "/" + std::to_string(journal.next++);
  }
  const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kTemporaryMode);
  if (fd < 0) return {};
  const bool written = ::write(fd, temp.data(), temp.size()) == static_cast<ssize_t>(temp.size());
  if (::close(fd) != 0 || !written) {
    ::unlink(note.c_str());
    return {};
  }
  return note;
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

// The journal names files by full path: the next start runs elsewhere.
std::string FullPath(const std::string& path) {
  std::error_code failed;
  const std::filesystem::path full = std::filesystem::absolute(path, failed);
  return failed ? path : full.string();
}

// A link is kept: the file it leads to is the one replaced.
std::string LinkTarget(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Permissions of the file that replaces `path`: those of the user's own
// regular file standing there, else those of a new file. Another account's
// file, or a link, gives nothing of its permissions away.
mode_t ReplacedMode(const std::string& path) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_uid == ::getuid())
    return old.st_mode & ALLPERMS;
  return kNewFileMode & ~CurrentUmask();
}

}  // namespace

// One save: its target (no link any more), its temporary file and note.
struct WholeFileSave {
  std::string target;
  std::optional<mode_t> mode;
  std::string temp;
  std::string note;
  std::string held;
  int fd = -1;
  int error = 0;

  WholeFileSave(std::string path, std::optional<mode_t> permissions) : target(std::move(path)), mode(permissions) {
    RemoveStaleSaves(target);
    for (int attempt = 0; attempt < kCreateTries && fd < 0; ++attempt) {
      temp = FullPath(target + kSaveInfix + RandomSuffix());
      note = WriteNote(note, temp);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kTemporaryMode);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      error = errno;
      temp.clear();
      return;
    }
    Reached(SaveStep::Created);
  }
  ~WholeFileSave() {
    if (fd >= 0) ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
    if (!note.empty()) ::unlink(note.c_str());
  }
  WholeFileSave(const WholeFileSave&) = delete;
  WholeFileSave& operator=(const WholeFileSave&) = delete;

  void Flush() {
    if (error != 0 || held.empty()) return;
    error = WriteAll(fd, held);
    held.clear();
    if (error == 0) Reached(SaveStep::Appended);
  }
  void Put(std::string_view bytes) {
    if (error != 0) return;
    held.append(bytes);
    if (held.size() >= kHeldBytes) Flush();
  }
  // The bytes of the file now at the target come first.
  void KeepOld() {
    const int old = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (old < 0) {
      if (errno != ENOENT) error = errno;
      return;
    }
    std::string piece(kCopyBytes, '\0');
    while (error == 0) {
      const ssize_t n = ::read(old, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      Put(std::string_view(piece.data(), static_cast<size_t>(n)));
    }
    ::close(old);
  }
  int Finish() {
    Flush();
    if (error == 0 && ::fchmod(fd, mode ? *mode : ReplacedMode(target)) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0) Reached(SaveStep::Synced);
    if (::close(fd) != 0 && error == 0) error = errno;
    fd = -1;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error == 0) {
      temp.clear();
      Reached(SaveStep::Renamed);
    }
    return error;
  }
};

WholeFileWriter::WholeFileWriter(const std::string& path, bool keepOld)
    : save_(std::make_unique<WholeFileSave>(LinkTarget(path), std::nullopt)) {
  if (keepOld && save_->error == 0) save_->KeepOld();
}

WholeFileWriter::~WholeFileWriter() = default;

void WholeFileWriter::Append(std::string_view bytes) { save_->Put(bytes); }

int WholeFileWriter::Error() const { return save_->error; }

int WholeFileWriter::Commit() {
  if (save_->error != 0 || save_->fd < 0) return save_->error != 0 ? save_->error : EBADF;
  return save_->Finish();
}

namespace {

int Replace(const std::string& path, std::string_view bytes, std::optional<mode_t> mode) {
  WholeFileSave save(path, mode);
  if (save.error != 0) return save.error;
  save.Put(bytes);
  return save.Finish();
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

int SaveFileWhole(const std::string& linkOrPath, std::string_view bytes, std::optional<mode_t> mode) {
  return Replace(LinkTarget(linkOrPath), bytes, mode);
}

int SaveWorkFile(const std::string& path, std::string_view bytes, mode_t mode) {
  struct stat at {};
  if (::lstat(path.c_str(), &at) == 0 && S_ISLNK(at.st_mode)) return ELOOP;
  return Replace(path, bytes, mode);
}

void WriteFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode) {
  if (const int error = SaveFileWhole(path, bytes, mode); error != 0)
    throw std::runtime_error(CannotWriteText(path, error));
}

void WriteWorkFile(const std::string& path, std::string_view bytes, mode_t mode) {
  if (const int error = SaveWorkFile(path, bytes, mode); error != 0)
    throw std::runtime_error(CannotWriteText(path, error));
}

std::string CannotWriteText(const std::string& path, int error) {
  return "ファイル " + path + " に書き込めません。（" + std::strerror(error) + "）";
}

void SetSaveJournal(const std::string& folder) {
  Journal& journal = SaveJournal();
  const std::lock_guard<std::mutex> guard(journal.lock);
  journal.folder = folder;
  while (journal.folder.size() > 1 && journal.folder.back() == '/') journal.folder.pop_back();
}

void RemoveJournaledSaves(const std::string& folder) {
  DIR* notes = ::opendir(folder.c_str());
  if (!notes) return;
  while (const dirent* entry = ::readdir(notes)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string note = folder + "/" + name;
    if (!OwnRegularFile(note)) continue;
    const int fd = ::open(note.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    std::string temp(PATH_MAX, '\0');
    const ssize_t n = ::read(fd, temp.data(), temp.size());
    ::close(fd);
    temp.resize(n > 0 ? static_cast<size_t>(n) : 0);
    const std::string fileName = temp.substr(temp.rfind('/') + 1);
    if (!temp.empty() && temp[0] == '/' && IsSaveTemporaryName(fileName) && OwnRegularFile(temp))
      ::unlink(temp.c_str());
    ::unlink(note.c_str());
  }
  ::closedir(notes);
}

void SetSaveStepHook(std::function<void(SaveStep)> hook) { StepHook() = std::move(hook); }

}  // namespace platform
