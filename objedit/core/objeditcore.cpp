/*
 * Implements the rules every object editor shares: captions built from the kind's stem, the start
 * page of a mode, the default schema, the steps of a page change, the DROP statement, and name
 * checks. Names are walked as UCS-4 code points through Qt. The checks refuse the double quote and
 * any space, control or format character, except the two typed blanks. The message form shows each
 * invisible character by its U+ code.
 */
#include "objedit/core/objeditcore.h"

#include <algorithm>
#include <string_view>

#include <QChar>
#include <QList>
#include <QString>

#include "app/core/zarur.h"

namespace {
const char kCascade[] = " CASCADE";

// The blanks a user types into a name: the ASCII one and the ideographic one.
bool IsTypedBlank(char32_t c) {
  constexpr char32_t kIdeographicBlank = 0x3000;
  return c == U' ' || c == kIdeographicBlank;
}
}  // namespace

std::string EditorCaption(const TEditorKind& kind, const std::string& schema, const std::string& name,
                          const std::string& dataSource, bool isNew) {
  // A new object's caption ignores the schema, name and data source.
  if (isNew) return kind.Stem + kNewObjectCaption;
  return kind.Stem + (kind.SchemaBound ? schema + "." : std::string()) + name + " @ " + dataSource;
}

std::string EditorMenuCaption(const TEditorKind& kind) {
  constexpr std::string_view kStemEnd = " - ";
  std::string_view name = kind.Stem;
  // "TABLE - " gives "TABLE(&O)"; a stem without " - " is kept whole.
  if (name.ends_with(kStemEnd)) name.remove_suffix(kStemEnd.size());
  return std::string(name) + "(&O)";
}

std::string EditorTaskCaption(const std::string& name, bool isNew) { return isNew ? kNewObjectCaption : name; }

TEditorPage PageOfMode(const TPageModes& modes, uint8_t mode) {
  // The array holds six entries, so any mode above 4 uses the last one: mode 9 gives min(9, 5) =
  // 5.
  const size_t otherModes = modes.size() - 1;
  return modes[std::min<size_t>(mode, otherModes)];
}

bool PageNeedsObject(TEditorPage page) {
  return page == TEditorPage::Source || page == TEditorPage::Cross || page == TEditorPage::Grant;
}

std::string EditorSchema(const std::vector<std::string>& ownSchemas, const std::string& schema) {
  // A given schema wins even when the user does not own it. An empty schema with no owned schemas
  // stays empty.
  if (!schema.empty() || ownSchemas.empty()) return schema;
  return ownSchemas.front();
}

TPageChangeStep PageChangeStep(TPageChangeAnswer answer) {
  // Yes compiles and No drops the edits; Cancel does neither.
  return {answer == TPageChangeAnswer::Yes, answer == TPageChangeAnswer::No};
}

std::string DropStatement(const TEditorKind& kind, const std::string& schema, const std::string& name, bool cascade) {
  std::string text = kind.DropKeyword;
  if (kind.SchemaBound) text += QuoteIdent(schema) + ".";
  text += QuoteIdent(name);
  if (cascade) text += kCascade;
  return text;
}

// Measured in display columns, not bytes.
bool NameFits(const std::string& name) { return DisplayWidth(name) <= kMaxNameColumns; }

std::optional<char32_t> UnusableCharacter(const std::string& name) {
  // Any other blank (the no-break ones, line separators ...), control or
  // format character (zero-width ones, direction marks) is refused: a name
  // holding one looks like another name or like none.
  constexpr char32_t kNameQuote = U'"';
  for (const uint code : QString::fromStdString(name).toUcs4()) {
    const auto c = static_cast<char32_t>(code);
    // The typed blanks are skipped first, since QChar::isSpace would refuse them.
    if (IsTypedBlank(c)) continue;
    const QChar::Category category = QChar::category(c);
    if (c == kNameQuote || QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format)
      return c;
  }
  return std::nullopt;
}

bool UsableName(const std::string& name) { return !UnusableCharacter(name); }

std::string UnusableNameMessage(const char* message, const std::string& name) {
  const std::optional<char32_t> refused = UnusableCharacter(name);
  if (!refused) return message;
  // The code is zero padded to at least four hex digits and upper-cased, e.g. 0x200B gives
  // "U+200B".
  const auto code = [](char32_t c) { return QString("U+%1").arg(static_cast<uint>(c), 4, 16, QChar('0')).toUpper(); };
  // What shows nothing, or moves the text, is shown by its code.
  const auto shows = [](char32_t c) {
    const QChar::Category category = QChar::category(c);
    // This is the same test as UnusableCharacter without the quote, so a refused '"' is shown as
    // itself.
    return IsTypedBlank(c) || (!QChar::isSpace(c) && category != QChar::Other_Control && category != QChar::Other_Format);
  };
  QString shown;
  for (const uint code32 : QString::fromStdString(name).toUcs4()) {
    const auto c = static_cast<char32_t>(code32);
    // A name "A", U+200B, "B" is shown as "A<U+200B>B".
    shown += shows(c) ? QString::fromUcs4(&c, 1) : "<" + code(c) + ">";
  }
  QString character = code(*refused);
  // A refused double quote gives "U+0022 \""; an invisible character gives its code alone.
  if (shows(*refused)) character += " " + QString::fromUcs4(&*refused, 1);
  return std::string(message) + "\r\n" + shown.toStdString() + " : " + character.toStdString();
}

std::optional<std::string> ObjectNameProblem(const std::string& name) {
  // Length is checked before characters, so a long name holding a refused character reports only
  // that it is too long.
  if (!NameFits(name)) return std::string(kNameTooLong);
  if (!UsableName(name)) return UnusableNameMessage(kNameUnusable, name);
  return std::nullopt;
}
