#include "platform/textfile.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/savefile.h"

namespace platform {
namespace {

// The end-of-file mark of old Windows text files.
constexpr char kEndOfFile = '\x1A';
// Files are read in blocks of this size; the first block decides whether
// a file looks binary.
constexpr int64_t kBlockSize = 8192;
// Without progress to tell, a file is read in reads of this size.
constexpr int64_t kQuietBlockSize = int64_t{1} << 20;
// The room past a file's size for the read that finds its end.
constexpr size_t kEndProbe = 1;
// A kept text that must grow takes 1/kRoomToSpare of the file more.
constexpr size_t kRoomToSpare = 8;

std::runtime_error FileError(const std::string& path, const std::string& reason) {
  return std::runtime_error(path + ": " + reason);
}

std::runtime_error FileError(const std::string& path, const QFileDevice& file) {
  return FileError(path, file.errorString().toStdString());
}

void OpenForReading(QFile& file, const std::string& path, QIODevice::OpenMode extra = {}) {
  if (!file.open(QIODevice::ReadOnly | extra)) throw FileError(path, file);
}

// The file's bytes into `bytes`, read in blocks of `block`, telling
// `progress` after each; false when it stopped the reading. What `bytes`
// held is written over, so that its room is used again without being
// cleared first: only bytes past its present size are ever zeroed, and
// those are the file's own, so a kept string costs by what each file holds.
bool ReadBytes(QFile& file, const std::string& path, int64_t block, const ReadProgress& progress, CtrlZ ctrlZ,
               std::string& bytes) {
  const int64_t total = file.size();
  size_t filled = 0;
  // Room for the file and the read that finds its end, so that a file of a
  // known size is never grown into (growing copies the whole text).
  const size_t expected = static_cast<size_t>(total) + kEndProbe;
  if (bytes.size() < expected) bytes.resize(expected);
  // A file that grew, or one without a size (a pipe), is read to its end.
  for (;;) {
    if (bytes.size() == filled) bytes.resize(filled + static_cast<size_t>(block));
    const int64_t room = std::min(block, static_cast<int64_t>(bytes.size() - filled));
    const qint64 read = file.read(bytes.data() + filled, room);
    if (read < 0 || file.error() != QFileDevice::NoError) throw FileError(path, file);
    const size_t start = filled;
    filled += static_cast<size_t>(read);
    const size_t mark =
        ctrlZ == CtrlZ::EndsText ? std::string_view(bytes.data(), filled).find(kEndOfFile, start) : std::string::npos;
    if (mark != std::string::npos) filled = mark;
    if (read == 0 || mark != std::string::npos) break;
    if (progress && !progress(static_cast<int64_t>(filled), total)) return false;
  }
  bytes.resize(filled);
  return true;
}

}  // namespace

std::string ReadTextFile(const std::string& path, CtrlZ ctrlZ) { return *ReadTextFile(path, ReadProgress(), ctrlZ); }

std::optional<std::string> ReadTextFile(const std::string& path, const ReadProgress& progress, CtrlZ ctrlZ) {
  QFile file(QString::fromStdString(path));
  OpenForReading(file, path);
  std::string bytes;
  if (!ReadBytes(file, path, kBlockSize, progress, ctrlZ, bytes)) return std::nullopt;
  return DecodeLinesUtf8OrCp932(std::move(bytes));
}

namespace {

constexpr int64_t kMillisPerSecond = 1000;
constexpr int64_t kNanosPerMilli = 1000000;

int64_t LastWriteMillis(const struct stat& status) {
  return static_cast<int64_t>(status.st_mtim.tv_sec) * kMillisPerSecond + status.st_mtim.tv_nsec / kNanosPerMilli;
}

EntryKind KindOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return EntryKind::Directory;
  return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

bool EndsWithInAnyCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(end.begin(), end.end(), suffix.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

}  // namespace

int ReadOpenFile(int fd, size_t size, std::string& text) {
  const size_t room = size + kEndProbe;
  if (text.size() < room) {
    // A little more room than this file needs, so that the files of about
    // its size that follow fit, rather than twice as much.
    if (text.capacity() < room) text.reserve(room + room / kRoomToSpare);
    text.resize(room);
  }
  size_t filled = 0;
  // Only a read that gives nothing ends the file: one read may give less
  // than was asked (at most 2 GiB on Linux, a network file system's share,
  // a pipe's), and the file may have grown or shrunk since its size was read.
  for (;;) {
    if (text.size() == filled) text.resize(filled + static_cast<size_t>(kQuietBlockSize));
    const ssize_t read = ::read(fd, text.data() + filled, text.size() - filled);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return errno;
    if (read == 0) break;
    filled += static_cast<size_t>(read);
  }
  text.resize(filled);
  return 0;
}

struct TFolderFiles::TState {
  std::string Folder;
  std::string Suffix;
  DIR* Listing = nullptr;
  TFolderEntry Entry;
  int File = -1;  // the current entry, open when it is a file that opened
  size_t Size = 0;
  int Error = 0;  // why the current entry has no open file

  ~TState() {
    CloseFile();
    if (Listing) ::closedir(Listing);
  }

  void CloseFile() {
    if (File >= 0) ::close(File);
    File = -1;
  }

  void Describe(const struct stat& status) {
    Entry.Kind = KindOf(status);
    Entry.LastWrite = LastWriteMillis(status);
    Error = Entry.Kind == EntryKind::Directory ? EISDIR : EINVAL;
  }

  // Opens the entry and describes it by the open file. Never blocks: a
  // file swapped for a pipe since it was listed is opened without waiting
  // for a writer, and then is no File.
  bool Open(const char* name) {
    File = ::openat(::dirfd(Listing), name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status {};
    if (File < 0 || ::fstat(File, &status) != 0) {
      Error = errno;
      CloseFile();
      return false;
    }
    Describe(status);
    if (Entry.Kind != EntryKind::File) CloseFile();
    Size = static_cast<size_t>(status.st_size);
    return true;
  }

  // False when the entry is gone.
  bool Take(const dirent& found) {
    Entry.Name = found.d_name;
    if (found.d_type == DT_DIR) {
      Entry.Kind = EntryKind::Directory;
      Entry.LastWrite = 0;
      Error = EISDIR;
      return true;
    }
    // A plain file: opened straight away, its status read from it.
    if (found.d_type == DT_REG && Open(found.d_name)) return true;
    const int openError = Error;
    // A link (followed; one that leads nowhere is described by itself), a
    // file the file system does not type, or a plain file that did not open.
    struct stat status {};
    if (::fstatat(::dirfd(Listing), found.d_name, &status, 0) != 0 &&
        ::fstatat(::dirfd(Listing), found.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
      return false;
    Describe(status);
    if (Entry.Kind != EntryKind::File) return true;
    if (found.d_type == DT_REG) {
      Error = openError;
      return true;
    }
    // A link to a file: opened only now that it is known not to lead to a
    // device; one that does not open stays described by its target.
    Open(found.d_name);
    return true;
  }
};

TFolderFiles::TFolderFiles(const std::string& folder, std::string_view suffix) : state_(std::make_unique<TState>()) {
  state_->Folder = folder;
  state_->Suffix = suffix;
  state_->Listing = ::opendir(folder.c_str());
}

TFolderFiles::~TFolderFiles() = default;

const TFolderEntry* TFolderFiles::Next() {
  TState& state = *state_;
  state.CloseFile();
  if (!state.Listing) return nullptr;
  while (const dirent* found = ::readdir(state.Listing)) {
    if (EndsWithInAnyCase(found->d_name, state.Suffix) && state.Take(*found)) return &state.Entry;
  }
  return nullptr;
}

std::string TFolderFiles::Path() const {
  const std::string& folder = state_->Folder;
  const bool slash = !folder.empty() && folder.back() != '/';
  return folder + (slash ? "/" : "") + std::string(state_->Entry.Name);
}

std::string_view TFolderFiles::ReadText(TTextReader& reader) {
  const TState& state = *state_;
  if (state.File < 0) throw FileError(Path(), std::strerror(state.Error));
  if (const int error = ReadOpenFile(state.File, state.Size, reader.text_); error != 0)
    throw FileError(Path(), std::strerror(error));
  reader.decoder_.DecodeInPlace(reader.text_);
  return reader.text_;
}

bool StartsAsBinary(const std::string& path) {
  QFile file(QString::fromStdString(path));
  OpenForReading(file, path);
  const QByteArray block = file.read(kBlockSize);
  if (file.error() != QFileDevice::NoError) throw FileError(path, file);
  return block.contains('\0');
}

void WriteTextFile(const std::string& path, const std::string& text) {
  WriteFileWhole(path, text);
}

}  // namespace platform
