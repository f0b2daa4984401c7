// textcodec: text that the program reads from files and tools, as UTF-8.
#pragma once

#include <string>

namespace platform {

// The bytes as they are when they are valid UTF-8, else converted from
// CP932, the code page of files written by the Windows editions; a byte
// CP932 cannot decode becomes U+FFFD.
std::string DecodeUtf8OrCp932(std::string bytes);
// The same, line by line (a line ending at LF, the LF kept): in a file
// that mostly holds UTF-8, one damaged or CP932 line is read as CP932 and
// the other lines stay as they are.
std::string DecodeLinesUtf8OrCp932(std::string bytes);
// The same in place: a text kept from one file to the next keeps its room,
// converted or not.
void DecodeLinesUtf8OrCp932InPlace(std::string& text);

}  // namespace platform
