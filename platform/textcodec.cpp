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
// A two-byte CP932 character grows by half in UTF-8.
constexpr size_t kTwoByteGrowth = 2;

// Bytes known not to be UTF-8, from CP932, appended to `text`; without the
// converter they stay. The converter gives an undecodable byte as SUB: the
// bytes are decoded between their own SUBs, so every SUB it gives becomes
// U+FFFD.
void AppendFromCp932(QStringDecoder& decoder, std::string_view bytes, std::string& text) {
  if (!decoder.isValid()) {
    text += bytes;
    return;
  }
  for (size_t start = 0;;) {
    const size_t sub = bytes.find(static_cast<char>(kSubstitute), start);
    const std::string_view piece = bytes.substr(start, sub == std::string_view::npos ? sub : sub - start);
    decoder.resetState();
    QString decoded = decoder.decode(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    decoded.replace(QChar(kSubstitute), QChar(QChar::ReplacementCharacter));
    const QByteArray utf8 = decoded.toUtf8();
    text.append(utf8.constData(), static_cast<size_t>(utf8.size()));
    if (sub == std::string_view::npos) return;
    text += static_cast<char>(kSubstitute);
    start = sub + 1;
  }
}

// The lines of `bytes` appended to `text`, each as it is when it is UTF-8,
// else from CP932.
void AppendLines(QStringDecoder& decoder, std::string_view bytes, std::string& text) {
  for (size_t start = 0; start < bytes.size();) {
    const size_t lf = bytes.find('\n', start);
    const size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
    const std::string_view line = bytes.substr(start, end - start);
    if (IsValidUtf8(line))
      text += line;
    else
      AppendFromCp932(decoder, line, text);
    start = end;
  }
}

}  // namespace

std::string DecodeUtf8OrCp932(std::string bytes) {
  if (IsValidUtf8(bytes)) return bytes;
  QStringDecoder decoder(kFallbackEncoding);
  std::string text;
  AppendFromCp932(decoder, bytes, text);
  return text;
}

std::string DecodeLinesUtf8OrCp932(std::string bytes) {
  if (IsValidUtf8(bytes)) return bytes;
  QStringDecoder decoder(kFallbackEncoding);
  std::string text;
  text.reserve(bytes.size());
  AppendLines(decoder, bytes, text);
  return text;
}

TLinesDecoder::TLinesDecoder() = default;
TLinesDecoder::~TLinesDecoder() = default;

void TLinesDecoder::DecodeInPlace(std::string& text) {
  if (IsValidUtf8(text)) return;
  if (!cp932_) cp932_ = std::make_unique<QStringDecoder>(kFallbackEncoding);
  decoded_.clear();
  // Room for a text of two-byte characters, which take three in UTF-8:
  // growing while decoding would copy what is decoded so far. Room not
  // written to costs no memory.
  decoded_.reserve(text.size() + text.size() / kTwoByteGrowth);
  AppendLines(*cp932_, text, decoded_);
  // The text keeps the larger room: a converted text that outgrew its own
  // trades places with the room it was decoded in, which is kept for the
  // next text to be decoded into; otherwise it is copied back.
  if (decoded_.capacity() > text.capacity())
    text.swap(decoded_);
  else
    text.assign(decoded_);
}

}  // namespace platform
