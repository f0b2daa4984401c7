#include "platform/textcodec.h"

#include <QStringDecoder>

#include <string_view>

#include "platform/textwidth.h"

namespace platform {
namespace {

constexpr char kFallbackEncoding[] = "CP932";
// The converter gives bytes it cannot decode as SUB (U+001A), which the
// text reader would take as the end of the file on the next read.
constexpr char16_t kSubstitute = u'\x1A';

bool IsValidUtf8(std::string_view text) {
  char32_t code = 0;
  for (size_t pos = 0; pos < text.size();) {
    pos = SkipAscii(text, pos);
    if (pos == text.size()) break;
    const size_t length = DecodeUtf8(text, pos, code);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// Bytes known not to be UTF-8, from CP932; without the converter they stay.
// The converter gives an undecodable byte as SUB: the bytes are decoded
// between their own SUBs, so every SUB it gives becomes U+FFFD.
std::string FromCp932(QStringDecoder& decoder, std::string_view bytes) {
  if (!decoder.isValid()) return std::string(bytes);
  std::string text;
  for (size_t start = 0;;) {
    const size_t sub = bytes.find(static_cast<char>(kSubstitute), start);
    const std::string_view piece = bytes.substr(start, sub == std::string_view::npos ? sub : sub - start);
    decoder.resetState();
    QString decoded = decoder.decode(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    decoded.replace(QChar(kSubstitute), QChar(QChar::ReplacementCharacter));
    text += decoded.toStdString();
    if (sub == std::string_view::npos) return text;
    text += static_cast<char>(kSubstitute);
    start = sub + 1;
  }
}

}  // namespace

std::string DecodeUtf8OrCp932(std::string bytes) {
  if (IsValidUtf8(bytes)) return bytes;
  QStringDecoder decoder(kFallbackEncoding);
  return FromCp932(decoder, bytes);
}

std::string DecodeLinesUtf8OrCp932(std::string bytes) {
  if (IsValidUtf8(bytes)) return bytes;
  QStringDecoder decoder(kFallbackEncoding);
  const std::string_view all(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (size_t start = 0; start < all.size();) {
    const size_t lf = all.find('\n', start);
    const size_t end = lf == std::string_view::npos ? all.size() : lf + 1;
    const std::string_view line = all.substr(start, end - start);
    if (IsValidUtf8(line))
      text += line;
    else
      text += FromCp932(decoder, line);
    start = end;
  }
  return text;
}

void DecodeLinesUtf8OrCp932InPlace(std::string& text) {
  if (IsValidUtf8(text)) return;
  // Copied back rather than moved in, so that the text keeps its room.
  const std::string decoded = DecodeLinesUtf8OrCp932(text);
  text.assign(decoded);
}

}  // namespace platform
