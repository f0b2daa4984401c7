// textfile: whole text files read and written as the program keeps text:
// read as UTF-8, a line that is not UTF-8 as CP932; written as UTF-8, replacing the file only
// once the new text is written whole. Every place that reads a text file
// into an editor or a list reads it here, so a text saved unchanged reads
// back the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/textcodec.h"

namespace platform {

// Told after each block read: the bytes read so far and the file's size;
// false stops the reading.
using ReadProgress = std::function<bool(int64_t done, int64_t total)>;

// What a Ctrl-Z byte is: a character like any other, or the end of the
// text (the end-of-file mark of old Windows text files, which the editor's
// file load honours).
enum class CtrlZ { Kept, EndsText };

// The file's text as UTF-8: a line that is not UTF-8 is read as CP932, in
// which a byte CP932 cannot decode becomes U+FFFD, never a control
// character. Throws std::runtime_error "<path>: <system's reason>" when it
// cannot be read.
std::string ReadTextFile(const std::string& path, CtrlZ ctrlZ = CtrlZ::Kept);
// The same, telling `progress` after each block; nothing when it stopped
// the reading.
std::optional<std::string> ReadTextFile(const std::string& path, const ReadProgress& progress,
                                        CtrlZ ctrlZ = CtrlZ::Kept);

// What a reader of many text files keeps from one file to the next: the
// text and its decoder (TLinesDecoder), so that it takes no new memory for
// each file, CP932 or not.
class TTextReader {
 private:
  friend class TFolderFiles;
  std::string text_;
  TLinesDecoder decoder_;
};

// What a folder entry is, links followed: a link that leads nowhere, a pipe
// or a device is Other, which has no text to read.
enum class EntryKind { Directory, File, Other };

struct TFolderEntry {
  std::string_view Name;  // valid until the next entry
  EntryKind Kind = EntryKind::Other;
  int64_t LastWrite = 0;  // milliseconds since the epoch; not known for a directory
};

// The entries of a folder whose names end with a suffix (ASCII letters in
// any case), in the order the file system gives them, and their texts. The
// folder is opened once and every entry is found relative to it; a file is
// opened as it is listed and its status read from the open file, so that
// the file read is the one described and a reader of many small files pays
// little more than a file's open, status, read and close.
class TFolderFiles {
 public:
  TFolderFiles(const std::string& folder, std::string_view suffix);
  ~TFolderFiles();
  TFolderFiles(const TFolderFiles&) = delete;
  TFolderFiles& operator=(const TFolderFiles&) = delete;

  // The next entry; nothing after the last, and at once when the folder
  // cannot be listed.
  const TFolderEntry* Next();
  // The path of the current entry: the folder, "/" and its name.
  std::string Path() const;
  // The text of the current entry, a File, as ReadTextFile reads it; it
  // stays in `reader` until its next read. Throws std::runtime_error
  // "<path>: <system's reason>" when the file cannot be read.
  std::string_view ReadText(TTextReader& reader);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};
// The open file `fd` from where it stands to its end into `text`, whose
// room is used again: what it held is written over and only bytes past its
// present size are zeroed. `size` (the file's size as last read) only
// sizes the room: reading goes on until a read gives nothing, however
// little one read gives. 0, or the system's error number.
int ReadOpenFile(int fd, size_t size, std::string& text);

// True when the file's first block holds a NUL byte, which no text file
// does: the file is most likely not text. Throws as ReadTextFile.
bool StartsAsBinary(const std::string& path);
// Replaces the file with `text`; on failure the old file stays and
// std::runtime_error with the program's message and the system's reason
// (CannotWriteText) is thrown.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace platform
