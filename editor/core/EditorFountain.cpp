/*
 * Implements the editor fountain's colour set, its bracket collection and its scanner. The colour
 * set owns ten colours and borrows the base fountain's reserved-word colour, so the fountain must
 * build the set only after the base exists. Colour, bracket and option changes all report through
 * the fountain's NotifyEventList. The scanner runs its own checks for brackets, mail, URLs,
 * comment openers, quotations, "#" control codes and the hex prefix before the character-class
 * table. TokenToFountainColor then picks one colour for each token kind.
 */
#include "editor/core/EditorFountain.h"

namespace {

// Default selection: navy background, white text.
constexpr TColor kSelectBkColor = 0x800000;
constexpr TColor kSelectColor = 0xFFFFFF;

// Published names, in order, of the owned colours; Reserve stands between
// Mail and Select.
constexpr const char* kOwnedNames[TEditorColors::ecOwnedCount] = {"Ank", "Comment", "DBCS",   "Hit",    "Int",
                                                                   "Mail", "Select", "Str", "Symbol", "Url"};
// In ObjectProperties, Reserve is listed just before the entry at this index, so the published
// order is Ank, Comment, DBCS, Hit, Int, Mail, Reserve, Select, Str, Symbol, Url: eleven entries.
constexpr int kReservePosition = TEditorColors::ecSelect;

bool SameText(const std::string& a, const char* b) { return CompareText(a, b) == 0; }

}  // namespace

TEditorColors::TEditorColors(TFountainColor* reserve) : FReserve(reserve) {
  // Each owned colour reports into this set's own change event. Reserve gets no handler here
  // because it already reports through the fountain.
  for (auto& color : FColors) {
    color = std::make_unique<TEditorColor>();
    color->OnChange = ChangedProcEvent();
  }
  // Grouping both default settings in one update keeps construction to a single change.
  BeginUpdate();
  Select().SetBkColor(kSelectBkColor);
  Select().SetColor(kSelectColor);
  EndUpdate();
}

void TEditorColors::Assign(TEditorColors& source) {
  BeginUpdate();
  // Copies index by index, so both sets pair their owned colours by the same enum order.
  for (int i = 0; i < ecOwnedCount; ++i) FColors[static_cast<size_t>(i)]->Assign(*source.FColors[static_cast<size_t>(i)]);
  // The reserved-word colour reports to the broadcaster itself: hold its
  // report so that the copy ends in one notification.
  const TNotifyEvent report = FReserve->OnChange;
  FReserve->OnChange = {};
  FReserve->Assign(*source.FReserve);
  FReserve->OnChange = report;
  EndUpdate();
}

std::vector<TPropInfo> TEditorColors::ObjectProperties() {
  std::vector<TPropInfo> props;
  for (int i = 0; i < ecOwnedCount; ++i) {
    // Inserts Reserve before the colour at kReservePosition rather than after it.
    if (i == kReservePosition) props.push_back({"Reserve", FReserve});
    props.push_back({kOwnedNames[i], FColors[static_cast<size_t>(i)].get()});
  }
  return props;
}

template <class Set>
void TEditorBracketCollection::SetOnEveryItem(Set set) {
  // With an empty collection this only opens and closes the update.
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) set(GetItem(i)->ItemColor());
  EndUpdate();
}

void TEditorBracketCollection::SetBkColor(TColor value) {
  SetOnEveryItem([value](TFountainColor& c) { c.SetBkColor(value); });
}

void TEditorBracketCollection::SetColor(TColor value) {
  SetOnEveryItem([value](TFountainColor& c) { c.SetColor(value); });
}

void TEditorBracketCollection::SetStyle(TFontStyles value) {
  SetOnEveryItem([value](TFountainColor& c) { c.SetStyle(value); });
}

void TEditorFountain::AfterConstruction() {
  // The base runs first because CreateEditorColors keeps the address of the base's Reserve colour.
  TFountain::AfterConstruction();
  CreateEditorColors();
}

void TEditorFountain::CreateEditorColors() {
  FColors = std::make_unique<TEditorColors>(&Reserve());
  // Routes every colour change to the fountain's list, so editors hear about it as a change to the
  // fountain.
  FColors->OnChange = NotifyEventList().ChangedProcEvent();
}

std::unique_ptr<TFountainBracketCollection> TEditorFountain::CreateBrackets() {
  auto brackets = std::make_unique<TEditorBracketCollection>(this);
  brackets->OnChange = NotifyEventList().ChangedProcEvent();
  return brackets;
}

TFountainParserClass TEditorFountain::GetParserClass() {
  return [](TFountain* fountain) -> std::unique_ptr<TFountainParser> {
    // The cast relies on the factory being handed the fountain that returned it.
    return std::make_unique<TEditorParser>(static_cast<TEditorFountain*>(fountain));
  };
}

void TEditorFountain::SetColorProc(TPersistent* instance, const TPropInfo& prop) {
  // Properties are matched by their published names. Skipping Select and Hit here is what keeps
  // the SetAll calls from changing them.
  if (SameText(prop.Name, kOwnedNames[TEditorColors::ecSelect]) || SameText(prop.Name, kOwnedNames[TEditorColors::ecHit])) {
    return;
  }
  TFountain::SetColorProc(instance, prop);
}

void TEditorFountain::SetAllBkColor(TColor value) {
  // The scratch colour carries only the new value. The flag passed to WalkSetColor names which
  // part of each colour to set.
  TFountainColor color;
  color.SetBkColor(value);
  WalkSetColor(FColors.get(), color, kSetBkColor);
}

void TEditorFountain::SetAllColor(TColor value) {
  TFountainColor color;
  color.SetColor(value);
  WalkSetColor(FColors.get(), color, kSetColor);
}

void TEditorFountain::SetAllStyle(TFontStyles value) {
  TFountainColor color;
  color.SetStyle(value);
  WalkSetColor(FColors.get(), color, kSetStyle);
}

std::vector<TPropInfo> TEditorFountain::ObjectProperties() {
  std::vector<TPropInfo> props = TFountain::ObjectProperties();
  props.push_back({"Colors", FColors.get()});
  return props;
}

void TEditorFountain::SetCellProperty(TCellString& field, const std::string& value) {
  // Compares the UTF-8 bytes, so assigning an equal text neither rebuilds the cells nor notifies.
  if (field.Utf8() == value) return;
  field = TCellString::FromUtf8(value);
  NotifyEventList().Changed();
}

void TEditorFountain::SetFlagProperty(bool& field, bool value) {
  if (field == value) return;
  field = value;
  NotifyEventList().Changed();
}

// ---- the scanner ----

TEditorParser::TEditorParser(TEditorFountain* fountain) : TFountainParser(fountain), FEditorFountain(fountain) {
  // Inside the constructor this resolves to TEditorParser's override, so the three extra token
  // kinds are in the table from the start.
  InitMethodTable();
}

void TEditorParser::InitMethodTable() {
  TFountainParser::InitMethodTable();
  SetTokenMethod(toQuotation, static_cast<TProc>(&TEditorParser::QuotationProc));
  SetTokenMethod(toControlCode, static_cast<TProc>(&TEditorParser::ControlCodeProc));
  SetTokenMethod(toHexControlCode, static_cast<TProc>(&TEditorParser::HexControlCodeProc));
}

void TEditorParser::NextToken() {
  // Each Is check moves FP past its prefix only when it matches. "#$" is tested before "#", so
  // "#$1F" becomes a hex control code and not control code "#" followed by "$1F". A bracket start
  // is looked for only when no bracket is open.
  if (FBracketIndex < 0 && IsBracketStart()) BracketProc();
  else if (FEditorFountain->Mail() && IsMail()) MailProc();
  else if (FEditorFountain->Url() && IsUrl()) UrlProc();
  else if (IsCommenter()) CommentProc();
  else if (IsQuotation()) QuotationProc();
  else if (IsHexControlCode()) HexControlCodeProc();
  else if (IsControlCode()) ControlCodeProc();
  else if (IsHexPrefix()) HexProc();
  else (this->*FMethodTable[static_cast<size_t>(CellClass(FP))])();
}

bool TEditorParser::IsCommenter() {
  const TCellString& commenter = FEditorFountain->CommenterCells();
  if (!MatchAt(FP, commenter, false)) return false;
  FP += commenter.Length();
  return true;
}

bool TEditorParser::IsQuotation() {
  if (!IsQuotationChar(At(FP))) return false;
  FQuote = At(FP);
  // The opening character is kept in FQuote so that QuotationProc closes only on the same
  // character.
  FP += Step(FP);
  return true;
}

void TEditorParser::QuotationProc() {
  if (FEditorFountain->QuotationCells().IsEmpty() || FEditorFountain->DoubleQuotationCells().IsEmpty()) {
    FToken = toEof;
    return;
  }
  FToken = toQuotation;
  // Only the opening character closes: a quoted name may hold "'" and a
  // literal '"'.
  PassQuoted([quote = FQuote](char32_t c) { return c == quote; });
}

bool TEditorParser::IsHexControlCode() {
  if (!FEditorFountain->ControlCode() || At(FP) != '#' || At(FP + 1) != '$') return false;
  FP += 2;
  return true;
}

void TEditorParser::HexControlCodeProc() {
  // HexProc reads the digits; replacing its token kind makes the text take the Str colour instead
  // of Int.
  HexProc();
  FToken = toHexControlCode;
}

bool TEditorParser::IsControlCode() {
  if (!FEditorFountain->ControlCode() || At(FP) != '#') return false;
  ++FP;
  return true;
}

void TEditorParser::ControlCodeProc() {
  FToken = toControlCode;
  while (At(FP) >= '0' && At(FP) <= '9') ++FP;
}

bool TEditorParser::IsHexPrefix() {
  const TCellString& prefix = FEditorFountain->HexPrefixCells();
  if (!MatchAt(FP, prefix, true)) return false;
  FP += prefix.Length();
  return true;
}

TFountainColor* TEditorParser::TokenToFountainColor() {
  TEditorColors& colors = FEditorFountain->Colors();
  // A reserved word takes the Reserve colour whatever its token kind.
  if (IsReserveWord()) return &colors.Reserve();
  switch (FToken) {
    case toSymbol:
      return &colors.Symbol();
    case toInteger:
    case toFloat:
    case toHex:
      return &colors.Int();
    case toBracket: {
      const TFountainBracketCollection& brackets = FEditorFountain->Brackets();
      // A bracket index outside the collection gives no colour rather than an invalid item.
      if (FLastBracketIndex < 0 || FLastBracketIndex >= brackets.Count()) return nullptr;
      return &brackets.GetItem(FLastBracketIndex)->ItemColor();
    }
    case toComment:
      return &colors.Comment();
    case toReserve:
      return &colors.Reserve();
    case toAnk:
      return &colors.Ank();
    case toDBSymbol:
    case toDBInt:
    case toDBAlph:
    case toDBHira:
    case toDBKana:
    case toDBKanji:
    case toKanaSymbol:
    case toKana:
      return &colors.DBCS();
    case toUrl:
      return &colors.Url();
    case toMail:
      return &colors.Mail();
    case toQuotation:
    case toControlCode:
    case toHexControlCode:
      return &colors.Str();
    default:
      return nullptr;
  }
}
