#include "platform/textfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/savefile.h"
#include "platform/textcodec.h"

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

void ReadTextFileInto(const std::string& path, std::string& text) {
  // The system's calls alone (open, one status, the reads, close): a reader
  // of many small files, a trace folder, pays for little more than the bytes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(path, std::strerror(errno));
  const struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw FileError(path, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw FileError(path, std::strerror(EISDIR));
  const bool regular = S_ISREG(status.st_mode);
  const size_t size = regular ? static_cast<size_t>(status.st_size) : 0;
  // What `text` held is written over: only bytes past its present size are
  // zeroed, and those are this file's own.
  if (text.size() < size + kEndProbe) text.resize(size + kEndProbe);
  size_t filled = 0;
  for (;;) {
    if (text.size() == filled) text.resize(filled + static_cast<size_t>(kQuietBlockSize));
    const ssize_t read = ::read(fd, text.data() + filled, text.size() - filled);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) throw FileError(path, std::strerror(errno));
    filled += static_cast<size_t>(read);
    // A regular file that gave less than its size and the probe has ended;
    // one that grew, or a pipe, is read until a read gives nothing.
    if (read == 0 || (regular && filled <= size)) break;
  }
  text.resize(filled);
  DecodeLinesUtf8OrCp932InPlace(text);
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
