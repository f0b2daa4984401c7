/*
 * Finds the XDG folders from the environment, falling back to user-dirs.dirs, $HOME or the
 * account's home directory, and gives an empty text when none is usable. The folder checks report
 * problems as message texts built by FolderText, where an empty text means the folder is ready.
 * RequirePrivateFolder and CreatePrivateFolder share PrivateFolderProblem, which creates missing
 * parts 0700 and judges the opened descriptor. RequireUnsharedFolder first runs
 * SharedParentProblem over the ancestors, resolved through links, and only then the private check
 * that creates folders.
 */
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

constexpr const char* kUserDirsFile = "user-dirs.dirs";
constexpr const char* kDocumentsKey = "XDG_DOCUMENTS_DIR=";
constexpr const char* kHomeMarker = "$HOME";
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kOthersBits = 0077;
constexpr mode_t kOthersWriteBits = 0022;
// The system's account owns the folders above every user's.
constexpr uid_t kSystemAccount = 0;
constexpr char kFolderIsLink[] = "シンボリックリンクです";
constexpr char kFolderNotOwn[] = "他の利用者のフォルダです";
constexpr char kFolderWritableByOthers[] = "他の利用者も書き込めるフォルダです";

// A relative or empty value is ignored, as the XDG rules ask, so each caller falls back to its
// next source.
bool Absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string WithoutFinalSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "フォルダ <path> を使用できません。（<reason>）", as a file's write failure reads.
std::string FolderText(const std::string& folder, const std::string& reason) {
  return "フォルダ " + folder + " を使用できません。（" + reason + "）";
}


// The documents line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string DocumentsFromUserDirs() {
  const std::string config = ConfigHome();
  if (config.empty()) return {};
  QFile file(QString::fromStdString(config + "/" + kUserDirsFile));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QTextStream in(&file);
  while (!in.atEnd()) {
    const std::string line = in.readLine().trimmed().toStdString();
    // A prefix test: only a line starting with the key is taken, so a commented line starting with
    // '#' is skipped.
    if (line.rfind(kDocumentsKey, 0) != 0) continue;
    std::string value = line.substr(std::string(kDocumentsKey).size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With HOME "/home/u", "$HOME/Documents" becomes "/home/u/Documents"; a relative HOME gives
    // nothing rather than a relative path.
    if (value.rfind(kHomeMarker, 0) == 0) {
      const std::string home = EnvironmentVariable("HOME");
      if (!Absolute(home)) return {};
      value = home + value.substr(std::string(kHomeMarker).size());
    }
    // The first key line decides; a value still not absolute (another variable, say) gives empty
    // so that DocumentsFolder falls back to $HOME.
    return Absolute(value) ? value : std::string();
  }
  return {};
}

}  // namespace

std::string EnvironmentVariable(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string ExecutablePath() {
  std::error_code ec;
  // On Linux this link names the running executable; any error gives an empty text.
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string DocumentsFolder() {
  const std::string env = EnvironmentVariable("XDG_DOCUMENTS_DIR");
  if (Absolute(env)) return WithoutFinalSlash(env);
  const std::string listed = DocumentsFromUserDirs();
  if (!listed.empty()) return WithoutFinalSlash(listed);
  const std::string home = EnvironmentVariable("HOME");
  return Absolute(home) ? WithoutFinalSlash(home) + "/Documents" : std::string();
}

std::string SharedDataFolder() {
  const std::string data = EnvironmentVariable("XDG_DATA_HOME");
  if (Absolute(data)) return WithoutFinalSlash(data);
  const std::string home = EnvironmentVariable("HOME");
  return Absolute(home) ? WithoutFinalSlash(home) + "/.local/share" : std::string();
}

bool CreateFolder(const std::string& path) { return QDir().mkpath(QString::fromStdString(path)); }

namespace {

// The program's message of a refusal; empty when the folder is ready.
std::string PrivateFolderProblem(const std::string& path) {
  const std::string folder = WithoutFinalSlash(path);
  // Only an empty path gets here, since the root stays "/".
  if (folder.empty()) return FolderText(path, std::strerror(ENOENT));
  // Starting at 1 skips the root: for "/a/b" the parts are "/a", then the whole "/a/b" once find
  // returns npos. An existing part is accepted as it stands; the judging below is of the last one
  // only.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
      return FolderText(part, std::strerror(errno));
    if (slash == std::string::npos) break;
  }
  // Opened without following a link, so what is judged is what is used.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Saved before lstat can overwrite errno.
    const int error = errno;
    struct stat st {};
    // A link makes O_NOFOLLOW fail; it is reported as a link rather than by the system's error
    // text.
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return FolderText(folder, kFolderIsLink);
    return FolderText(folder, std::strerror(error));
  }
  struct stat st {};
  std::string problem;
  // Owner first, then write bits, which are refused rather than removed because others may already
  // have put files there; only read and enter bits are tightened, so 0755 becomes 0700 while 0775
  // is refused.
  if (::fstat(fd, &st) != 0)
    problem = FolderText(folder, std::strerror(errno));
  else if (st.st_uid != ::getuid())
    problem = FolderText(folder, kFolderNotOwn);
  else if ((st.st_mode & kOthersWriteBits) != 0)
    problem = FolderText(folder, kFolderWritableByOthers);
  else if ((st.st_mode & kOthersBits) != 0 && ::fchmod(fd, kPrivateFolderMode) != 0)
    problem = FolderText(folder, std::strerror(errno));
  ::close(fd);
  return problem;
}

// The refusal of the first folder above `folder` that another account
// could change; empty when there is none. What exists of the path is
// judged where it really is, links above it resolved.
std::string SharedParentProblem(const std::string& folder) {
  std::error_code failed;
  std::filesystem::path existing = std::filesystem::absolute(folder, failed);
  if (failed) return FolderText(folder, failed.message());
  // A folder that exists is judged itself by PrivateFolderProblem, so the walk starts at its
  // parent; otherwise it climbs to the nearest existing ancestor, stopping at the root.
  const bool whole = std::filesystem::exists(existing, failed);
  existing = whole ? existing.parent_path() : existing;
  while (!std::filesystem::exists(existing, failed) && existing.has_relative_path()) existing = existing.parent_path();
  // Links are resolved so each real folder above is judged, not the name through which it is
  // reached.
  std::filesystem::path real = std::filesystem::canonical(existing, failed);
  if (failed) return FolderText(existing.string(), failed.message());
  for (;; real = real.parent_path()) {
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) return FolderText(real.string(), std::strerror(errno));
    // Root-owned folders such as /home are accepted.
    if (st.st_uid != ::getuid() && st.st_uid != kSystemAccount) return FolderText(real.string(), kFolderNotOwn);
    // A sticky folder such as /tmp lets others add entries but not remove or rename another
    // user's, so it passes.
    if ((st.st_mode & kOthersWriteBits) != 0 && (st.st_mode & S_ISVTX) == 0)
      return FolderText(real.string(), kFolderWritableByOthers);
    // The root was judged and passed: no problem anywhere above.
    if (!real.has_relative_path()) return {};
  }
}

}  // namespace

void RequireUnsharedFolder(const std::string& path) {
  // The ancestors are judged before RequirePrivateFolder creates anything in them.
  if (std::string problem = SharedParentProblem(WithoutFinalSlash(path)); !problem.empty())
    throw std::runtime_error(problem);
  RequirePrivateFolder(path);
}

void RequirePrivateFolder(const std::string& path) {
  if (std::string problem = PrivateFolderProblem(path); !problem.empty()) throw std::runtime_error(problem);
}

// The refusal's message is dropped; the caller only learns that it failed.
bool CreatePrivateFolder(const std::string& path) { return PrivateFolderProblem(path).empty(); }

// The rule PrivateFolderProblem applies, without its tightening: others may still read.
bool OwnedByUserAlone(const struct stat& st) { return st.st_uid == ::getuid() && (st.st_mode & kOthersWriteBits) == 0; }

std::string ConfigHome() {
  const std::string config = EnvironmentVariable("XDG_CONFIG_HOME");
  // Returned as given, a final slash kept, unlike the fallbacks below.
  if (Absolute(config)) return config;
  std::string home = EnvironmentVariable("HOME");
  if (!Absolute(home)) {
    // Used when HOME is unset or relative; a missing account gives an empty text.
    const passwd* account = getpwuid(getuid());
    home = account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
  }
  return Absolute(home) ? WithoutFinalSlash(home) + "/.config" : std::string();
}

}  // namespace platform
