// textcodec: text that the program reads from files and tools, as UTF-8.
#pragma once

#include <memory>
#include <string>

class QStringDecoder;

namespace platform {

// The bytes as they are when they are valid UTF-8, else converted from
// CP932, the code page of files written by the Windows editions; a byte
// CP932 cannot decode becomes U+FFFD.
std::string DecodeUtf8OrCp932(std::string bytes);
// The same, line by line (a line ending at LF, the LF kept): in a file
// that mostly holds UTF-8, one damaged or CP932 line is read as CP932 and
// the other lines stay as they are.
std::string DecodeLinesUtf8OrCp932(std::string bytes);

// DecodeLinesUtf8OrCp932 in place for one text after another: the text's
// room, the room it is decoded in and the CP932 converter keep from one to
// the next, so a reader of many files takes no new memory for each,
// converted or not.
class TLinesDecoder {
 public:
  TLinesDecoder();
  ~TLinesDecoder();
  TLinesDecoder(const TLinesDecoder&) = delete;
  TLinesDecoder& operator=(const TLinesDecoder&) = delete;
  void DecodeInPlace(std::string& text);

 private:
  std::string decoded_;
  std::unique_ptr<QStringDecoder> cp932_;  // made for the first text that needs it
};

}  // namespace platform
