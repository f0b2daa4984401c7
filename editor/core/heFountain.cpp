/*
 * Holds the syntax-colouring options and the scanner that splits one row of cells into tokens. A
 * TFountain builds its brackets, reserve-word list and reserve colour in AfterConstruction, and
 * hooks their OnChange to one TNotifyEventList that passes option changes on to listeners.
 * TFountainParser picks a method by the class of the cell at FP, or by a token kind carried over
 * from the row before. Next leaves each token between FTokenPtr and FSourcePtr. The RowState
 * methods load a row's carried state, scan the row, and work out what the next row inherits, such
 * as a bracket still open or the tail of a token broken by a wrapped line.
 */
#include "editor/core/heFountain.h"

#include <QChar>

#include <algorithm>
#include <stdexcept>

namespace {

const char* const kTooManyBrackets = "TFountainBracketCollection\r\nYou can not add item over 14";
const char* const kNeedFountain = "TFountainParser.Create need instance of TFountain";

// First-character classes of the cells outside ASCII; ASCII cells are their
// own class.
enum : int {
  // Classes start just past the last ASCII code, so one method table indexes both ASCII codes and
  // these classes.
  ccNarrowSymbol = 0x80,  // other narrow characters and invalid bytes
  ccNarrowLetter,         // letters and digits outside ASCII
  ccWideSymbol,
  ccWideKana,  // full-width digits and Latin letters, hiragana, katakana
  ccKanji,
  ccHalfPunctuation,
  ccHalfKatakana,
};
constexpr int kLastAscii = 0x7F;

constexpr char32_t kLongVowel = 0x30FC;       // ー
constexpr char32_t kMinusSign = 0x2212;       // −
constexpr char32_t kFullMinus = 0xFF0D;       // － (CP932's minus)
constexpr char32_t kFullComma = 0xFF0C;       // ，
constexpr char32_t kFullFullStop = 0xFF0E;    // ．

constexpr TCodeRange kFullDigits{0xFF10, 0xFF19};
constexpr TCodeRange kFullUpper{0xFF21, 0xFF3A};
constexpr TCodeRange kFullLower{0xFF41, 0xFF5A};
constexpr TCodeRange kHiragana{0x3041, 0x3096};
constexpr TCodeRange kKatakana{0x30A1, 0x30FA};
constexpr TCodeRange kKatakanaExtension{0x31F0, 0x31FF};
constexpr TCodeRange kKanjiBlocks[] = {{0x4E00, 0x9FFF}, {0x3400, 0x4DBF}, {0xF900, 0xFAFF}};
constexpr TCodeRange kHalfPunctuation{0xFF61, 0xFF65};
constexpr TCodeRange kHalfKatakana{0xFF66, 0xFF9F};

// The run kind a wide character starts (14-17), 0 for none.
int KanaKind(char32_t c) {
  if (kFullDigits.Holds(c)) return toDBInt;
  if (kFullUpper.Holds(c) || kFullLower.Holds(c)) return toDBAlph;
  if (kHiragana.Holds(c)) return toDBHira;
  if (kKatakana.Holds(c) || kKatakanaExtension.Holds(c)) return toDBKana;
  return 0;
}

// Characters that continue a run of the kind without starting one.
bool InsideRun(int kind, char32_t c) {
  // A full-width comma and full stop extend a digit run, as in "１，０００".
  if (kind == toDBInt) return c == kFullComma || c == kFullFullStop;
  if (kind == toDBHira || kind == toDBKana) return c == kLongVowel || c == kMinusSign || c == kFullMinus;
  return false;
}

bool IsKanji(char32_t c) {
  return std::any_of(std::begin(kKanjiBlocks), std::end(kKanjiBlocks), [c](const TCodeRange& r) { return r.Holds(c); });
}

bool IsAscii(const TCell& cell) { return cell.Type == TCellType::Single && cell.Code <= kLastAscii; }
bool IsNarrowLetter(const TCell& cell) {
  // Codes from kInvalidByteCode up are never letters here.
  return cell.Type == TCellType::Single && cell.Code > kLastAscii && cell.Code < kInvalidByteCode &&
         QChar::isLetterOrNumber(cell.Code);
}
// A set of ASCII characters, looked up by code.
struct TAsciiSet {
  std::array<bool, kLastAscii + 1> Has{};
  constexpr explicit TAsciiSet(std::string_view chars) {
    for (const char c : chars) Has[static_cast<unsigned char>(c)] = true;
  }
};

// Code 0 is never a member, and non-ASCII cells are turned away before Has is indexed.
bool InAsciiSet(const TCell& cell, const TAsciiSet& set) { return IsAscii(cell) && cell.Code != 0 && set.Has[cell.Code]; }

constexpr TAsciiSet kDigits{"0123456789"};
constexpr TAsciiSet kHexDigits{"0123456789ABCDEFabcdef"};
constexpr TAsciiSet kWordChars{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"};
constexpr TAsciiSet kMailChars{
    "!$%&*,-./0123456789;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_abcdefghijklmnopqrstuvwxyz~"};
constexpr TAsciiSet kUrlChars{"#%&+-./0123456789:=?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~"};

bool IsDigitCell(const TCell& cell) { return InAsciiSet(cell, kDigits); }
bool IsHexCell(const TCell& cell) { return InAsciiSet(cell, kHexDigits); }
// Word runs also take letters and digits outside ASCII.
bool IsWordCell(const TCell& cell) { return InAsciiSet(cell, kWordChars) || IsNarrowLetter(cell); }
bool IsMailCell(const TCell& cell) { return InAsciiSet(cell, kMailChars); }
bool IsUrlCell(const TCell& cell) { return InAsciiSet(cell, kUrlChars); }
bool IsKanjiCell(const TCell& cell) { return cell.Type != TCellType::Single && IsKanji(cell.Code); }
bool IsHalfKatakanaCell(const TCell& cell) { return cell.Type == TCellType::Single && kHalfKatakana.Holds(cell.Code); }

}  // namespace

// ---- colours and brackets ----

void TFountainColor::SetBkColor(TColor value) {
  // Each setter stores and notifies only when the value differs.
  if (FBkColor == value) return;
  FBkColor = value;
  Changed();
}

void TFountainColor::SetColor(TColor value) {
  if (FColor == value) return;
  FColor = value;
  Changed();
}

void TFountainColor::SetStyle(TFontStyles value) {
  if (FStyle == value) return;
  FStyle = value;
  Changed();
}

void TFountainColor::Assign(const TFountainColor& source) {
  FBkColor = source.FBkColor;
  FColor = source.FColor;
  FStyle = source.FStyle;
  // Assign always notifies, once for all three fields.
  Changed();
}

TFountainColorItem::TFountainColorItem(TCollection* collection)
    : TCollectionItem(collection), FItemColor(std::make_unique<TFountainColor>()) {
  // In a notifying collection, colour changes go to the collection's ChangedProc and reach its
  // OnChange through Update. In any other collection they report nowhere.
  if (auto* notifying = dynamic_cast<TNotifyCollection*>(collection)) {
    FItemColor->OnChange = notifying->ChangedProcEvent();
  }
}

void TFountainColorItem::Assign(const TCollectionItem& source) {
  if (auto* item = dynamic_cast<const TFountainColorItem*>(&source)) FItemColor->Assign(*item->FItemColor);
}

void TFountainBracketItem::SetLeftBracket(const std::string& value) {
  // The comparison uses the UTF-8 form, so setting the same text again changes nothing.
  if (FLeftBracket.Utf8() == value) return;
  FLeftBracket = TCellString::FromUtf8(value);
  Changed();
}

void TFountainBracketItem::SetRightBracket(const std::string& value) {
  if (FRightBracket.Utf8() == value) return;
  FRightBracket = TCellString::FromUtf8(value);
  Changed();
}

void TFountainBracketItem::Assign(const TCollectionItem& source) {
  if (auto* item = dynamic_cast<const TFountainBracketItem*>(&source)) {
    // The brackets are copied silently; the colour Assign that follows sends the one change
    // notification.
    FLeftBracket = item->FLeftBracket;
    FRightBracket = item->FRightBracket;
  }
  TFountainColorItem::Assign(source);
}

TFountainBracketItem* TFountainBracketCollection::Add() {
  // At kMaxBrackets items, it throws and adds nothing.
  if (Count() >= kMaxBrackets) throw std::length_error(kTooManyBrackets);
  return static_cast<TFountainBracketItem*>(AddItem(std::make_unique<TFountainBracketItem>(this)));
}

void TFountainBracketCollection::Assign(const TFountainBracketCollection& source) {
  // Clear opens its own bracket inside this one, so the whole copy ends in one OnChange at
  // EndUpdate.
  BeginUpdate();
  Clear();
  for (int i = 0; i < source.Count(); ++i) Add()->Assign(*source.GetItem(i));
  EndUpdate();
}

void EnumProperties(TPersistent* object, const TPropProc& proc) {
  // The walk is depth first. proc sees every property, null ones too, before that property's
  // object is walked, and a collection's items are walked after the collection's own properties.
  for (const TPropInfo& prop : object->ObjectProperties()) {
    proc(object, prop);
    if (!prop.Value) continue;
    EnumProperties(prop.Value, proc);
    if (auto* collection = dynamic_cast<TCollection*>(prop.Value)) {
      for (int i = 0; i < collection->Count(); ++i) EnumProperties(collection->Item(i), proc);
    }
  }
}

// ---- the fountain ----

void TFountain::AfterConstruction() {
  // Order matters. The base call builds the file-extension list. The notify list must exist before
  // CreateBrackets and CreateFountainColor, which read it. The reserve list is hooked before
  // InitReserveWordList, so changes made during init already reach listeners.
  TFileExtComponent::AfterConstruction();
  FNotifyEventList = std::make_unique<TNotifyEventList>(this);
  FBrackets = CreateBrackets();
  InitBrackets();
  FReserveWordList = CreateFileExtList();
  FReserveWordList->OnChange = FNotifyEventList->ChangedProcEvent();
  InitReserveWordList();
  CreateReserve();
}

std::unique_ptr<TFountainColor> TFountain::CreateFountainColor() {
  auto color = std::make_unique<TFountainColor>();
  // Only colours built here pass their changes on to the fountain's listeners.
  color->OnChange = FNotifyEventList->ChangedProcEvent();
  return color;
}

void TFountain::CreateReserve() { FReserve = CreateFountainColor(); }

std::unique_ptr<TFountainBracketCollection> TFountain::CreateBrackets() {
  auto brackets = std::make_unique<TFountainBracketCollection>(this);
  brackets->OnChange = FNotifyEventList->ChangedProcEvent();
  return brackets;
}

void TFountain::SetReserveWordList(const std::vector<std::string>& words) { FReserveWordList->Assign(words); }

std::unique_ptr<TFountainParser> TFountain::CreateParser() { return GetParserClass()(this); }

void TFountain::HasItalicProc(TPersistent*, const TPropInfo& prop) {
  // The flag is set by any TFountainColor property with fsItalic.
  if (auto* color = dynamic_cast<TFountainColor*>(prop.Value); color && (color->Style() & fsItalic)) {
    FHasItalic = true;
  }
}

bool TFountain::HasItalic(TPersistent* object) {
  // The flag is cleared first, so the result covers this walk only.
  FHasItalic = false;
  EnumProperties(object, [this](TPersistent* instance, const TPropInfo& prop) { HasItalicProc(instance, prop); });
  return FHasItalic;
}

void TFountain::SetColorProc(TPersistent*, const TPropInfo& prop) {
  auto* color = dynamic_cast<TFountainColor*>(prop.Value);
  if (!color) return;
  // Each mask bit selects one field to copy.
  if (FColorFlag & kSetBkColor) color->SetBkColor(FColor.BkColor());
  if (FColorFlag & kSetColor) color->SetColor(FColor.Color());
  if (FColorFlag & kSetStyle) color->SetStyle(FColor.Style());
}

void TFountain::WalkSetColor(TPersistent* root, const TFountainColor& color, int mask) {
  // The colour and mask go into members because the walk's callback reads them there.
  FColor.Assign(color);
  FColorFlag = mask;
  // The bracket holds listeners back until the walk ends; EndUpdate then notifies once, even if no
  // colour changed.
  FNotifyEventList->BeginUpdate();
  EnumProperties(root, [this](TPersistent* instance, const TPropInfo& prop) { SetColorProc(instance, prop); });
  FNotifyEventList->EndUpdate();
}

// ---- the scanner ----

// What a scanner reads before its first row.
const TCellString kNoText;

// FBuffer starts at kNoText, so reads before the first RowStateIn see an empty text. A null
// fountain throws before any table is built.
TFountainParser::TFountainParser(TFountain* fountain) : FBuffer(&kNoText), FFountain(fountain) {
  if (!fountain) throw std::invalid_argument(kNeedFountain);
  InitMethodTable();
}

void TFountainParser::SetMethod(int first, int last, TProc proc) {
  // Both ends are inclusive.
  for (int i = first; i <= last; ++i) FMethodTable[static_cast<size_t>(i)] = proc;
}

void TFountainParser::SetTokenMethod(int kind, TProc proc) { FTokenMethodTable[static_cast<size_t>(kind)] = proc; }

void TFountainParser::InitMethodTable() {
  // Defaults come first: every entry starts as SymbolProc, and the later calls overwrite single
  // entries. Running the defaults last would erase them.
  SetMethod(0, kTokenKindCount - 1, &TFountainParser::SymbolProc);
  SetMethod(0, 0, &TFountainParser::NullProc);
  SetMethod('\t', '\t', &TFountainParser::TabProc);
  SetMethod('\n', '\n', &TFountainParser::LFProc);
  SetMethod('\r', '\r', &TFountainParser::CRProc);
  SetMethod('0', '9', &TFountainParser::NumberProc);
  SetMethod('A', 'Z', &TFountainParser::AnkProc);
  SetMethod('_', '_', &TFountainParser::AnkProc);
  SetMethod('a', 'z', &TFountainParser::AnkProc);
  SetMethod(ccNarrowLetter, ccNarrowLetter, &TFountainParser::AnkProc);
  SetMethod(ccWideSymbol, ccWideSymbol, &TFountainParser::DBSymbolProc);
  SetMethod(ccWideKana, ccWideKana, &TFountainParser::KanaProc);
  SetMethod(ccKanji, ccKanji, &TFountainParser::KanjiProc);
  SetMethod(ccHalfPunctuation, ccHalfPunctuation, &TFountainParser::KanaSymbolProc);
  SetMethod(ccHalfKatakana, ccHalfKatakana, &TFountainParser::KatakanaProc);

  for (int kind = 0; kind < kTokenKindCount; ++kind) SetTokenMethod(kind, &TFountainParser::SymbolProc);
  SetTokenMethod(toInteger, &TFountainParser::NumberProc);
  SetTokenMethod(toFloat, &TFountainParser::NumberProc);
  SetTokenMethod(toBracket, &TFountainParser::BracketProc);
  SetTokenMethod(toComment, &TFountainParser::CommentProc);
  SetTokenMethod(toReserve, &TFountainParser::ReserveWordProc);
  SetTokenMethod(toAnk, &TFountainParser::AnkProc);
  SetTokenMethod(toDBSymbol, &TFountainParser::DBSymbolProc);
  // The four wide-kana kinds share KanaProc, which tells them apart by the first cell.
  for (int kind = toDBInt; kind <= toDBKana; ++kind) SetTokenMethod(kind, &TFountainParser::KanaProc);
  SetTokenMethod(toDBKanji, &TFountainParser::KanjiProc);
  SetTokenMethod(toKanaSymbol, &TFountainParser::KanaSymbolProc);
  SetTokenMethod(toKana, &TFountainParser::KatakanaProc);
  SetTokenMethod(toUrl, &TFountainParser::UrlProc);
  SetTokenMethod(toMail, &TFountainParser::MailProc);
  SetTokenMethod(toHex, &TFountainParser::HexProc);
  SetTokenMethod(toSingleQuotation, &TFountainParser::SingleQuotationProc);
  SetTokenMethod(toDoubleQuotation, &TFountainParser::DoubleQuotationProc);
}

int TFountainParser::CellClass(int p) const {
  // Past the end the class is 0, which dispatches NullProc and gives toEof.
  if (p >= FCells.Length()) return 0;
  const TCell cell = FCells.Cell(p);
  if (IsAscii(cell)) return static_cast<int>(cell.Code);
  // A lead cell opens a wide character. Kana kinds are tested before kanji, and any other wide
  // character is a wide symbol.
  if (cell.Type == TCellType::Lead) {
    if (KanaKind(cell.Code) != 0) return ccWideKana;
    return IsKanji(cell.Code) ? ccKanji : ccWideSymbol;
  }
  if (cell.Type == TCellType::Single) {
    if (kHalfPunctuation.Holds(cell.Code)) return ccHalfPunctuation;
    if (kHalfKatakana.Holds(cell.Code)) return ccHalfKatakana;
    if (IsNarrowLetter(cell)) return ccNarrowLetter;
  }
  // Trail cells and the remaining single cells land here.
  return ccNarrowSymbol;
}

bool TFountainParser::AtRowEnd(int p) const {
  const char32_t c = At(p);
  return c == 0 || c == '\r' || c == '\n';
}

// A lead cell counts as two cells, itself and its trail, so stepping never stops inside a wide
// character.
int TFountainParser::Step(int p) const { return FCells.TypeAt(p) == TCellType::Lead ? 2 : 1; }

// Both code and cell type must match at each position; with ignoreCase both sides are folded. An
// empty s always matches.
bool TFountainParser::MatchFrom(int p, const TCellString& s, bool ignoreCase) const {
  for (int k = 0; k < s.Length(); ++k) {
    const TCell cell = FCells.Cell(p + k);
    const char32_t want = ignoreCase ? FoldCase(s.Cell(k).Code) : s.Cell(k).Code;
    if ((ignoreCase ? FoldCase(cell.Code) : cell.Code) != want || cell.Type != s.Cell(k).Type) return false;
  }
  return true;
}

void TFountainParser::SkipBlanks() {
  // Skips every code from 1 to 8 and from 10 up to the space. Code 0 and tab stop it, so a tab
  // becomes its own token.
  for (char32_t c = At(FP); (c >= 1 && c <= '\b') || (c >= '\n' && c <= ' '); c = At(++FP)) {
  }
}

int TFountainParser::Next() {
  SkipBlanks();
  FTokenPtr = FP;
  // Set when the state carried a token over from the previous row; QuotedProc reads it.
  FIsContinuation = FWrappedByte != 0;
  // Checked in order: end of row, then a carried tail, then a new token, and otherwise the open
  // bracket continues.
  if (AtRowEnd(FP)) FToken = toEof;
  else if (FWrappedByte != 0) WrappedTokenProc();
  else if (FBracketIndex < 0) NextToken();
  else BracketProc();
  FSourcePtr = FP;
  return FToken;
}

void TFountainParser::NextToken() {
  // A bracket's left side takes precedence over the cell's class.
  if (FBracketIndex < 0 && IsBracketStart()) BracketProc();
  else (this->*FMethodTable[static_cast<size_t>(CellClass(FP))])();
}

void TFountainParser::WrappedTokenProc() {
  if (FRemain > 0) {
    FToken = FWrappedByte;
    // The next FRemain cells belong to a token begun on the previous row, so they are passed as
    // that kind without being classified, stopping at the row's end.
    for (const int end = FTokenPtr + FRemain; FP < end && !AtRowEnd(FP);) FP += Step(FP);
    // A carried bracket tail closes the bracket; FLastBracketIndex keeps which one it was.
    if (FToken == toBracket) {
      FLastBracketIndex = FBracketIndex;
      FBracketIndex = kNoBracket;
    }
  } else {
    (this->*FTokenMethodTable[static_cast<size_t>(FWrappedByte)])();
  }
  // Carried state is used once.
  FWrappedByte = 0;
  FRemain = 0;
}

bool TFountainParser::IsBracketStart() {
  // Brackets are tried in collection order, and the first left side that matches wins.
  const TFountainBracketCollection& brackets = FFountain->Brackets();
  for (int i = 0; i < brackets.Count(); ++i) {
    const TCellString& left = brackets.GetItem(i)->LeftCells();
    if (MatchAt(FP, left, false)) {
      FBracketIndex = i;
      FP += left.Length();
      return true;
    }
  }
  return false;
}

void TFountainParser::BracketProc() {
  const TFountainBracketCollection& brackets = FFountain->Brackets();
  // With no open bracket, a stale index or an empty right side, the result is toEof and FP does
  // not move.
  if (FBracketIndex < 0 || FBracketIndex >= brackets.Count() || brackets.GetItem(FBracketIndex)->RightCells().IsEmpty()) {
    FToken = toEof;
    return;
  }
  FToken = toBracket;
  FLastBracketIndex = FBracketIndex;
  const TCellString& right = brackets.GetItem(FBracketIndex)->RightCells();
  // If no right side appears on this row, FBracketIndex stays open and the next call resumes
  // inside the bracket.
  while (!AtRowEnd(FP)) {
    if (MatchAt(FP, right, false)) {
      FP += right.Length();
      FBracketIndex = kNoBracket;
      return;
    }
    FP += Step(FP);
  }
}

bool TFountainParser::IsMail() {
  if (!IsMailCell(FCells.CellAt(FP)) || At(FP) == '@') return false;
  bool afterAt = false;
  for (int p = FP; p < FCells.Length(); ++p) {
    if (At(p) == '.' && afterAt) {
      FP = p + 1;
      return true;
    }
    if (!IsMailCell(FCells.Cell(p))) return false;
    if (At(p) == '@') afterAt = true;
  }
  return false;
}

void TFountainParser::MailProc() {
  FToken = toMail;
  PassWhile(IsMailCell);
}

bool TFountainParser::IsUrl() {
  // The prefixes are built once, on the first call.
  static const TCellString kPrefixes[] = {TCellString::FromUtf8("ftp:"), TCellString::FromUtf8("http:"),
                                          TCellString::FromUtf8("https:"), TCellString::FromUtf8("www.")};
  for (const TCellString& prefix : kPrefixes) {
    if (MatchAt(FP, prefix, false)) {
      // On a match, FP is already past the prefix when UrlProc continues.
      FP += prefix.Length();
      return true;
    }
  }
  return false;
}

void TFountainParser::UrlProc() {
  FToken = toUrl;
  PassWhile(IsUrlCell);
}

void TFountainParser::ReserveWordProc() {
  (this->*FMethodTable[static_cast<size_t>(CellClass(FP))])();
  FToken = toReserve;
}

void TFountainParser::NullProc() { FToken = toEof; }

void TFountainParser::TabProc() {
  FToken = toTab;
  ++FP;
}

void TFountainParser::LFProc() {
  FToken = toEof;
  ++FP;
}

void TFountainParser::CRProc() {
  FToken = toEof;
  ++FP;
  // CR followed by LF is taken as one break.
  if (At(FP) == '\n') ++FP;
}

void TFountainParser::CommentProc() {
  FToken = toComment;
  while (!AtRowEnd(FP)) FP += Step(FP);
}

void TFountainParser::HexProc() {
  FToken = toHex;
  PassWhile(IsHexCell);
}

// For "12.5e-3": digits "12", then '.' followed by '5' makes it a float, digits "5", and
// exponentAt sees 'e', '-' and '3', giving 2. FP moves past "e-" and the digit "3".
void TFountainParser::NumberProc() {
  FToken = toInteger;
  PassWhile(IsDigitCell);
  // An exponent: "E" or "e", a sign, digits.
  const auto exponentAt = [this](int p) {
    // Returns the length of the 'E' plus an optional sign when a digit follows, else 0. So "e+5"
    // gives 2, "e5" gives 1, and "2e" stays the integer "2".
    if (At(p) != 'E' && At(p) != 'e') return 0;
    const int sign = (At(p + 1) == '+' || At(p + 1) == '-') ? 1 : 0;
    return IsDigitCell(FCells.CellAt(p + 1 + sign)) ? 1 + sign : 0;
  };
  const auto passExponent = [&] {
    if (const int head = exponentAt(FP)) {
      FToken = toFloat;
      FP += head;
      PassWhile(IsDigitCell);
    }
  };
  if (At(FP) == '.') {
    FToken = toFloat;
    const char32_t after = At(FP + 1);
    // When the dot is followed by neither a digit nor an exponent, the token is toFloat for the
    // digits alone, and FP stays on the dot.
    if (!((after >= '0' && after <= '9') || after == 'E' || after == 'e')) return;
    ++FP;
    PassWhile(IsDigitCell);
  }
  passExponent();
}

void TFountainParser::AnkProc() {
  FToken = toAnk;
  PassWhile(IsWordCell);
}

void TFountainParser::DBSymbolProc() {
  FToken = toDBSymbol;
  FP += Step(FP);
}

void TFountainParser::KanaProc() {
  const char32_t first = At(FP);
  // A non-lead cell, or a wide character that starts no kind, is scanned as one wide symbol.
  const int kind = FCells.TypeAt(FP) == TCellType::Lead ? KanaKind(first) : 0;
  if (kind == 0) {
    DBSymbolProc();
    return;
  }
  FToken = kind;
  // The minus sign U+2212 is narrow, yet it belongs to kana runs.
  const auto inRun = [&](int p) {
    // The run goes on over lead cells of the same kind, or over any non-trail cell that InsideRun
    // admits. So "カー" stays one katakana token, and a hiragana cell ends it.
    return (FCells.TypeAt(p) == TCellType::Lead && KanaKind(At(p)) == kind) ||
           (FCells.TypeAt(p) != TCellType::Trail && InsideRun(kind, At(p)));
  };
  while (inRun(FP)) FP += Step(FP);
}

void TFountainParser::KanjiProc() {
  FToken = toDBKanji;
  PassWhile(IsKanjiCell);
}

void TFountainParser::KanaSymbolProc() {
  FToken = toKanaSymbol;
  ++FP;
}

void TFountainParser::KatakanaProc() {
  FToken = toKana;
  PassWhile(IsHalfKatakanaCell);
}

void TFountainParser::SymbolProc() {
  FToken = toSymbol;
  FP += Step(FP);
}

void TFountainParser::QuotedProc(char32_t quote) {
  // On a continuation the row starts inside the quote, so there is no opening quote to step over.
  if (!FIsContinuation) ++FP;
  PassQuoted([quote](char32_t c) { return c == quote; });
}

void TFountainParser::SingleQuotationProc() {
  FToken = toSingleQuotation;
  QuotedProc('\'');
}

void TFountainParser::DoubleQuotationProc() {
  FToken = toDoubleQuotation;
  QuotedProc('"');
}

bool TFountainParser::IsReserveWord() {
  // Only a fresh token can be a reserve word, and the check must follow Next so FSourcePtr marks
  // the token's end.
  if (FIsContinuation || FToken == toEof || FToken == toBracket || FToken == toComment) return false;
  const TStringList& words = FFountain->ReserveWordList();
  if (words.Count() == 0) return false;
  // Cell positions become byte offsets into the row's UTF-8, so the list is searched with the
  // token's own text, ignoring case.
  const size_t begin = FBuffer->ByteOffset(FTokenPtr);
  return words.Contains(std::string_view(FBuffer->Utf8()).substr(begin, FBuffer->ByteOffset(FSourcePtr) - begin));
}

void TFountainParser::ReserveKind(int& kind) {
  if (IsReserveWord()) kind = toReserve;
}

const TTokenKinds& TFountainParser::WrapContinueKinds() const {
  static const TTokenKinds kinds = [] {
    TTokenKinds k;
    // These kinds carry over to the next row whole, not by a count of cells.
    k.set(toComment).set(toSingleQuotation).set(toDoubleQuotation);
    return k;
  }();
  return kinds;
}

const TTokenKinds& TFountainParser::RowContinueKinds() const {
  static const TTokenKinds kinds = TTokenKinds().set(toComment);
  return kinds;
}

void TFountainParser::RowStateIn(const TCellString& text, const TRowAttributeData& state) {
  // Only a pointer is kept, so text must outlive the scan of this row.
  FBuffer = &text;
  FCells = TCellView(text);
  FP = FTokenPtr = FSourcePtr = 0;
  // The last bracket is unknown until a bracket is met on this row.
  FLastBracketIndex = kBracketNotComputed;
  FRowAttribute = state.RowAttribute;
  FPrevRowAttribute = state.PrevRowAttribute;
  FBracketIndex = state.BracketIndex;
  FElementIndex = state.ElementIndex;
  FRemain = state.Remain;
  FDataA = state.DataA;
  FWrappedByte = state.WrappedByte;
  FDataB = state.DataB;
  FDataStr = state.DataStr;
}

void TFountainParser::RowEndState(TRowAttributeData& state) const {
  // Keeps the open bracket, element index and DataB, and clears the carried tail.
  state.BracketIndex = FBracketIndex;
  state.ElementIndex = FElementIndex;
  state.DataB = FDataB;
  state.Remain = 0;
  state.WrappedByte = 0;
}

bool TFountainParser::RowStateScans(const TCellString& own, const TRowAttributeData& state) const {
  // A row inside a carried comment is not scanned.
  if (RowContinueKinds().test(static_cast<size_t>(state.WrappedByte))) return false;
  for (int i = 0; i < own.Length(); ++i) {
    // Only the space counts as blank, and an empty row returns false.
    if (own.Cell(i).Code != ' ') return true;
  }
  return false;
}

void TFountainParser::RowStateOut(int row, const TRowAttributeStringList& rows, TRowAttributeData& state) {
  if (RowContinueKinds().test(static_cast<size_t>(state.WrappedByte))) {
    // A comment carries on only across a wrap.
    if (state.RowAttribute != raWrapped) state.WrappedByte = 0;
    state.Remain = 0;
    return;
  }
  // Rows are read into the scanner's own strings: a pass over a loaded text
  // keeps no cells of the rows.
  const TCellString& own = rows.Peek(row, FRowText);
  // A row of blanks leaves the state as it is.
  if (!RowStateScans(own, state)) return;
  // The last row has no next row to join.
  const bool wrapped = state.RowAttribute == raWrapped && row + 1 < rows.GetCount();
  // Joined only for a wrapped row: copying every row would double the cost.
  if (wrapped) {
    // Joining lets a token split by the wrap scan whole; own.Length() still marks where this row
    // ends.
    FJoinedText = own;
    FJoinedText += rows.Peek(row + 1, FNextRowText);
  }
  RowStateIn(wrapped ? FJoinedText : own, state);
  const bool nextWrapped = row + 1 < rows.GetCount() && rows.Rows(row + 1) == raWrapped;
  // Next runs until RowStateStep reports the row done.
  while (!RowStateStep(Next(), own.Length(), nextWrapped, state)) {
  }
}

bool TFountainParser::RowStateStep(int kind, int length, bool nextWrapped, TRowAttributeData& state) {
  if (kind == toEof) {
    state.Remain = 0;
    state.WrappedByte = 0;
    return true;
  }
  state.BracketIndex = FBracketIndex;
  // A token that ends within the row is recorded, and scanning goes on.
  if (FSourcePtr <= length) {
    state.ElementIndex = FElementIndex;
    state.DataB = FDataB;
    return false;
  }
  // The token runs past the row's end.
  state.Remain = 0;
  state.WrappedByte = 0;
  // A token that starts at or past the row's end belongs wholly to the next row.
  if (FTokenPtr >= length) {
    state.BracketIndex = kNoBracket;
    return true;
  }
  state.ElementIndex = FElementIndex;
  const int inNextRow = FSourcePtr - length;
  if (FToken == toBracket) {
    state.BracketIndex = FLastBracketIndex;
    const TCellString& right = FFountain->Brackets().GetItem(FLastBracketIndex)->RightCells();
    if (FBracketIndex == kNoBracket && inNextRow < right.Length()) {
      state.WrappedByte = toBracket;
      state.Remain = inNextRow;
    }
    return true;
  }
  int token = FToken;
  // The reserve test sees the whole joined token.
  ReserveKind(token);
  state.WrappedByte = token;
  // For "prin" wrapped onto "t(x)", the token "print" ends at 5 in a joined length of 8. The tail
  // count is 1, so the next row passes "t" with the carried kind.
  if (!WrapContinueKinds().test(static_cast<size_t>(token)) && (FSourcePtr < FCells.Length() || !nextWrapped)) {
    state.Remain = inNextRow;
  }
  return true;
}
