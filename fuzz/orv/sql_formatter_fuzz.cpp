// The SQL formatter over any text, under each layout and separator, both
// as the SQL window's action and as a routine's source layout: the code
// outside comments and quoted texts keeps its non-blank characters (case
// aside), comments and quoted texts every byte, and the SQL window cuts
// the text into the same statements, formatted once or twice.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/core/ovformat.h"
#include "app/core/ovoptions.h"
#include "bench/sql_corpus.h"
#include "bench/sql_window_cut.h"

namespace {

// The separators the SQL window offers, and a word.
constexpr const char* kSeparators[] = {";", "/", "GO"};
constexpr size_t kSeparatorCount = sizeof kSeparators / sizeof kSeparators[0];

void Check(bool holds) {
  if (!holds) std::abort();
}

// The editors hold their text as Unicode: what they hand over is UTF-8.
bool IsUtf8(const std::string& text) {
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

std::string Block(const std::string& text) {
  std::string laid = text;
  FormatSQLBlock(laid);
  return laid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the options, the second the separator.
  const uint8_t pick = data[0];
  FormatOption = TFormatOption{.Indent = pick & 7,
                               .ItemReturn = (pick >> 3) & 1,
                               .ReservePos = (pick >> 4) & 1,
                               .CommaPos = (pick >> 5) & 1,
                               .AndPos = (pick >> 6) & 1,
                               .ReserveTrans = (pick >> 7) & 1,
                               .ItemTrans = (pick >> 7) & 1};
  const std::string separator = kSeparators[data[1] % kSeparatorCount];
  AppOption.Separator = separator;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (!IsUtf8(text)) return 0;

  const std::string once = FormatSQL(text, separator);
  Check(sql_corpus::Keep(once) == sql_corpus::Keep(text));
  Check(sql_corpus::Cut(once, separator) == sql_corpus::Cut(text, separator));
  Check(sql_corpus::Cut(FormatSQL(once, separator), separator) == sql_corpus::Cut(once, separator));

  // The routine layout keeps what the window keeps, the comments and
  // quoted texts whole.
  const std::string block = Block(text);
  const sql_corpus::Kept before = sql_corpus::Keep(text), after = sql_corpus::Keep(block);
  Check(after.commentTexts == before.commentTexts && after.quoted == before.quoted && after.code == before.code);
  Check(sql_corpus::Cut(block, separator) == sql_corpus::Cut(text, separator));
  Check(sql_corpus::Cut(Block(block), separator) == sql_corpus::Cut(block, separator));
  return 0;
}
