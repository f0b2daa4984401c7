#include "platform/textfile.h"

#include <QFile>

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
// cleared first.
bool ReadBytes(QFile& file, const std::string& path, int64_t block, const ReadProgress& progress, CtrlZ ctrlZ,
               std::string& bytes) {
  const int64_t total = file.size();
  const auto room = static_cast<size_t>(block);
  size_t filled = 0;
  // Room for the last block's read past the end as well: growing the string
  // there would copy the whole text and hold it twice.
  if (bytes.size() < static_cast<size_t>(total) + room) bytes.resize(static_cast<size_t>(total) + room);
  // A file that grew, or one without a size (a pipe), is read to its end.
  for (;;) {
    if (bytes.size() < filled + room) bytes.resize(filled + room);
    const qint64 read = file.read(bytes.data() + filled, block);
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
  QFile file(QString::fromStdString(path));
  // Large reads straight into the text, not through the file's own buffer.
  OpenForReading(file, path, QIODevice::Unbuffered);
  ReadBytes(file, path, kQuietBlockSize, ReadProgress(), CtrlZ::Kept, text);
  text = DecodeLinesUtf8OrCp932(std::move(text));
}

bool StartsAsBinary(const std::string& path) {
  QFile file(QString::fromStdString(path));
  OpenForReading(file, path);
  const QByteArray block = file.read(kBlockSize);
  if (file.error() != QFileDevice::NoError) throw FileError(path, file);
  return block.contains('\0');
}

void WriteTextFile(const std::string& path, const std::string& text) {
  if (const int error = SaveFileWhole(path, text); error != 0) throw FileError(path, std::strerror(error));
}

void WriteWorkTextFile(const std::string& path, const std::string& text) {
  if (const int error = SaveWorkFile(path, text); error != 0) throw FileError(path, std::strerror(error));
}

}  // namespace platform
