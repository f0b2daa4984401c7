#include "app/core/ovrunner.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

#include "app/core/ovlinebreak.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qstr.h"
#include "platform/savefile.h"

namespace {

constexpr char kListDatabases[] = "rdbprt -m DB";
constexpr int kDatabaseListHeadings = 2;
constexpr size_t kDatabaseNameField = 1;
constexpr int kLocal = 0;
constexpr int kRemote = 1;

const char kPathDelimiter = '/';
// A program's own work folder is this prefix and its process id; its lock
// file, held while the program runs, is in it.
constexpr char kOwnFolderPrefix[] = "orv.";
constexpr char kOwnFolderLock[] = ".lock";
// The save journal of the program, in its own folder.
constexpr char kSaveJournal[] = "saving";
// A start clearing a dead program's folder of the same number may remove
// the folder while it is being taken: taken again, a few times.
constexpr int kOwnFolderTries = 3;

// This program's own folder, whether or not it is made yet.
std::string OwnFolderPath() {
  return WorkFolder() + kOwnFolderPrefix + std::to_string(::getpid()) + kPathDelimiter;
}

// The lock file of an own folder, opened (created with `create`); -1 with
// errno set when that fails.
int OpenOwnFolderLock(const std::string& folder, bool create) {
  return ::open((folder + kOwnFolderLock).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0),
                platform::kPrivateFileMode);
}

// The locked file is still the one at the lock's name.
bool StillNamed(int fd, const std::string& folder) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::lstat((folder + kOwnFolderLock).c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The process id of an own folder's name ("orv.<digits>"); none otherwise.
std::optional<pid_t> OwnFolderProcess(const QString& name) {
  if (!name.startsWith(QLatin1String(kOwnFolderPrefix))) return std::nullopt;
  const QString digits = name.mid(static_cast<qsizetype>(std::strlen(kOwnFolderPrefix)));
  bool number = false;
  const long long pid = digits.toLongLong(&number);
  // Only the name this program gives: no sign, no leading zero.
  if (!number || pid <= 0 || QString::number(pid) != digits) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// The user's own folder `name` in the open folder `parent`, opened where it
// stands (never through a link); -1 otherwise.
int OpenOwnFolderAt(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::getuid())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes the user's own files and folders in the open folder `folder`,
// walking it by its descriptor: a link, or anything of another account's,
// stays (with the folder that holds it).
void RemoveOwnEntries(int folder) {
  const int listed = ::dup(folder);
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!entries) {
    if (listed >= 0) ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::getuid()) continue;
    if (S_ISREG(st.st_mode)) {
      ::unlinkat(folder, name, 0);
    } else if (S_ISDIR(st.st_mode)) {
      const platform::Descriptor inner(OpenOwnFolderAt(folder, name));
      if (!inner.Valid()) continue;
      RemoveOwnEntries(inner.Get());
      ::unlinkat(folder, name, AT_REMOVEDIR);
    }
  }
  ::closedir(entries);
}

// Removes an own folder whose program has ended: the user's folder with the
// user's lock file in it, and the lock free. A folder without the lock is
// none the program made. Everything in it is reached through the folder's
// descriptor.
void RemoveIfLeft(int work, const std::string& name) {
  const platform::Descriptor folder(OpenOwnFolderAt(work, name.c_str()));
  if (!folder.Valid()) return;
  const platform::Descriptor lock(::openat(folder.Get(), kOwnFolderLock, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!lock.Valid()) return;
  struct stat st {};
  // Removed while the lock is held: a program taking the folder of the
  // same number waits for the lock, finds its file gone and makes it anew.
  if (::fstat(lock.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
      ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0) {
    const platform::Descriptor journal(OpenOwnFolderAt(folder.Get(), kSaveJournal));
    if (journal.Valid()) platform::RemoveJournaledSaves(journal.Get());
    RemoveOwnEntries(folder.Get());
    ::unlinkat(work, name.c_str(), AT_REMOVEDIR);
  }
}

// True while the database-space window's control file asks for a pause.
bool DbSpaceBeingCreated() {
  QFile file(Q(OwnFolderPath() + kDbSpaceControlFile));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const std::string head = file.read(static_cast<qint64>(sizeof(kDbSpaceCreating) - 1)).toStdString();
  return head == kDbSpaceCreating;
}

void PauseWhileDbSpaceCreated() {
  if (DbSpaceBeingCreated()) std::this_thread::sleep_for(std::chrono::milliseconds(AppOption.SleepTime));
}

// Runs the tool and appends its lines; false when it could not start.
bool CollectOutput(const std::string& commandLine, std::vector<std::string>& lines, bool pause) {
  const platform::ProcessRun run =
      platform::RunProcess(commandLine, pause ? std::function<void()>(PauseWhileDbSpaceCreated) : nullptr);
  if (!run.started) return false;
  for (const std::string& line : run.lines) lines.push_back(platform::DecodeToolOutput(line));
  return true;
}

}  // namespace

TSqlWaitCursor::TSqlWaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
  // Within another wait the cursor is busy already: a run's statements
  // each open one, and each change of cursor visits every window.
  const QCursor* current = shown_ ? QGuiApplication::overrideCursor() : nullptr;
  shown_ = shown_ && (current == nullptr || current->shape() != Qt::BusyCursor);
  if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

TSqlWaitCursor::~TSqlWaitCursor() {
  if (shown_) QGuiApplication::restoreOverrideCursor();
}

// An empty work folder stays empty (the current folder), never the root.
std::string WorkFolder() {
  const std::string& folder = AppOption.TempDir;
  return folder.empty() || folder.back() == kPathDelimiter ? folder : folder + kPathDelimiter;
}

std::string OwnWorkFolder() {
  static std::map<std::string, int> held;  // own folder -> its lock, never released
  const std::string folder = OwnFolderPath();
  if (held.contains(folder) && StillNamed(held[folder], folder)) return folder;
  // Nobody else may rename the work folder or put a folder in its place.
  platform::RequireUnsharedFolder(WorkFolder());
  for (int attempt = 0; attempt < kOwnFolderTries; ++attempt) {
    platform::RequirePrivateFolder(folder);
    const int fd = OpenOwnFolderLock(folder, true);
    if (fd < 0) throw std::runtime_error(platform::CannotWriteText(folder + kOwnFolderLock, errno));
    if (::flock(fd, LOCK_EX) == 0 && StillNamed(fd, folder)) {
      if (held.contains(folder)) ::close(held[folder]);
      held[folder] = fd;
      return folder;
    }
    ::close(fd);
  }
  throw std::runtime_error(platform::CannotWriteText(folder + kOwnFolderLock, EAGAIN));
}

void RemoveLeftoverWorkFiles() {
  platform::RequireUnsharedFolder(WorkFolder());
  const QStringList names = QDir(Q(WorkFolder()))
                                .entryList({QString(kOwnFolderPrefix) + '*'},
                                           QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::Hidden);
  const std::string folder = WorkFolder().empty() ? std::string(".") : WorkFolder();
  const platform::Descriptor work(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!work.Valid()) return;
  for (const QString& name : names) {
    const std::optional<pid_t> pid = OwnFolderProcess(name);
    if (!pid || *pid == ::getpid()) continue;
    RemoveIfLeft(work.Get(), name.toStdString());
  }
}

void StartSaveJournal() {
  const std::string journal = OwnWorkFolder() + kSaveJournal;
  platform::RequirePrivateFolder(journal);
  platform::SetSaveJournal(journal);
}

std::optional<std::string> FailingReturnCodeLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find(kReturnCodeWord) == std::string::npos) continue;
    if (line.find(kReturnCodeSuccess) != std::string::npos) return std::nullopt;
    return line;
  }
  return std::nullopt;
}

std::string WriteTempFile(const std::string& fileName, const std::string& text) {
  const std::string path = OwnWorkFolder() + fileName;
  const std::string folder = path.substr(0, path.rfind(kPathDelimiter) + 1);
  platform::RequirePrivateFolder(folder);
  platform::WriteWorkFile(path, text + kLineBreak);
  return platform::QuotePathArgument(path);
}

bool RunCommand(const std::string& commandLine, std::vector<std::string>& lines, bool failOnEmpty) {
  TSqlWaitCursor wait;
  if (!CollectOutput(commandLine, lines, true)) return false;
  if (failOnEmpty && lines.empty()) return false;
  if (std::optional<std::string> failure = FailingReturnCodeLine(lines)) {
    MsgBox(kCommandFailed + *failure, MB_ICONERROR);
    return false;
  }
  return true;
}

bool RunCommandQuiet(const std::string& commandLine, std::vector<std::string>& lines) {
  TSqlWaitCursor wait;
  if (!CollectOutput(commandLine, lines, false)) return false;
  return !FailingReturnCodeLine(lines).has_value();
}

bool ListsLocalDatabase(const std::vector<std::string>& lines, const std::string& dataSource) {
  if (ListToText(lines).find(kReturnCodeSuccess) == std::string::npos) return false;
  const std::string name = UpperCase(dataSource);
  for (const TAryStr& row : SplitListToArray(lines, ' ', kDatabaseListHeadings))
    if (row.size() > kDatabaseNameField && Trim(row[kDatabaseNameField]) == name) return true;
  return false;
}

int IsRemoteDataSource(const std::string& dataSource) {
  TSqlWaitCursor wait;
  try {
    std::vector<std::string> lines;
    if (RunCommandQuiet(kListDatabases, lines) && ListsLocalDatabase(lines, dataSource)) return kLocal;
  } catch (...) {
    // The probe never fails visibly: any failure means remote.
  }
  return kRemote;
}
