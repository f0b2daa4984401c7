/*
 * Loads and saves the program's option records under kOptionKey in the registry, and also window
 * sizes, short-cuts, reserved words, the editor settings and the workspace list. Each record is
 * described by a table of Field rows, each pairing a load and a save lambda for one value, and
 * LoadKey and SaveKey walk such a table on one opened subkey. Missing values fall back to defaults
 * that TovRegistry notes as read. The editor settings pass through a temporary TovEditorOption to
 * and from the TEditorProp, and the reserved words are rewritten only when they differ from the
 * list kept at load.
 */
#include "app/core/ovreg.h"

#include <algorithm>
#include <functional>

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "editor/core/EditorProp.h"

namespace {
constexpr const char* kGuiSubKey = "GUI\\";
constexpr const char* kLeftValue = "Left";
constexpr const char* kTopValue = "Top";
constexpr const char* kWidthValue = "Width";
constexpr const char* kHeightValue = "Height";
}  // namespace

// An empty subkey gives the option key itself; otherwise a backslash joins the two, so "EDITOR"
// gives kOptionKey followed by "\EDITOR".
std::string OptionKey(const std::string& subkey) {
  return subkey.empty() ? std::string(kOptionKey) : std::string(kOptionKey) + "\\" + subkey;
}

// Window geometry lives under GUI\<name>, the subtree LoadOptions deletes when the stored Version
// is older than kOptionVersion.
std::string GuiKey(const std::string& name) { return OptionKey(kGuiSubKey + name); }

TWindowSize ReadWindowSize(const TovRegistry& reg, const TWindowSize& current, const TWindowSize& minimum) {
  // A stored value below the minimum falls back to the current size, not to the minimum: with a
  // current width of 800 and a minimum of 300, a stored 120 gives 800 and a stored 640 gives 640.
  const auto read = [&reg](const char* name, int32_t fallback, int32_t least) {
    const int32_t value = reg.ReadIntegerDef(name, fallback);
    return value < least ? fallback : value;
  };
  return {read(kWidthValue, current.Width, minimum.Width), read(kHeightValue, current.Height, minimum.Height)};
}

void WriteWindowSize(TovRegistry& reg, const TWindowSize& size) {
  reg.WriteInteger(kWidthValue, size.Width);
  reg.WriteInteger(kHeightValue, size.Height);
}

// Left and Top are taken as stored with no range check; only width and height go through
// ReadWindowSize's check against its default minimum.
TWindowBounds ReadWindowBounds(const TovRegistry& reg, const TWindowBounds& current) {
  const TWindowSize size = ReadWindowSize(reg, {current.Width, current.Height});
  return {reg.ReadIntegerDef(kLeftValue, current.Left), reg.ReadIntegerDef(kTopValue, current.Top), size.Width,
          size.Height};
}

void WriteWindowBounds(TovRegistry& reg, const TWindowBounds& bounds) {
  reg.WriteInteger(kLeftValue, bounds.Left);
  reg.WriteInteger(kTopValue, bounds.Top);
  WriteWindowSize(reg, {bounds.Width, bounds.Height});
}

// ---- TovRegistry ----

TovRegistry AppRegistry;

// A default taken is what this program loaded: noted, so that writing it
// back unchanged is no change of this program's.
bool TovRegistry::ReadBoolDef(const std::string& name, bool def) const {
  // Any RegistryError raised by the read yields the default, noted as the DWORD 1 or 0.
  try {
    return ReadBool(name);
  } catch (const platform::RegistryError&) {
    NoteRead(DwordValue(name, def ? 1 : 0));
    return def;
  }
}

double TovRegistry::ReadFloatDef(const std::string& name, double def) const {
  try {
    return ReadFloat(name);
  } catch (const platform::RegistryError&) {
    // The default is noted as its raw bytes, sizeof(double) of them, as a binary value.
    NoteRead(BinaryValue(name, &def, sizeof def));
    return def;
  }
}

int32_t TovRegistry::ReadIntegerDef(const std::string& name, int32_t def) const {
  try {
    return ReadInteger(name);
  } catch (const platform::RegistryError&) {
    NoteRead(DwordValue(name, def));
    return def;
  }
}

std::string TovRegistry::ReadStringDef(const std::string& name, const std::string& def) const {
  try {
    // An empty stored string counts as missing and yields the default too: a DateFormat stored as
    // "" reads back as "yyyy/MM/dd", so a text option with a non-empty default cannot be kept
    // empty.
    std::string value = ReadString(name);
    if (!value.empty()) return value;
  } catch (const platform::RegistryError&) {
  }
  NoteRead(StringValue(name, def));
  return def;
}

std::string TovRegistry::ReadStringOr(const std::string& name, const std::string& def) const {
  // Unlike ReadStringDef, a stored empty string is returned as it stands; only a value that is
  // missing or not of string type gives the default.
  if (GetDataType(name) == platform::RegDataType::String) return ReadString(name);
  NoteRead(StringValue(name, def));
  return def;
}

// Valid indexes are 0 to kTypeFlagCount - 1, in the order Table, Index, View, Proc, Func, Trigger,
// Seq; TypeFlag(5) is TypeTrigger.
bool& TovOption::TypeFlag(int index) {
  bool* flags[kTypeFlagCount] = {&TypeTable, &TypeIndex, &TypeView, &TypeProc, &TypeFunc, &TypeTrigger, &TypeSeq};
  return *flags[index];
}

// ---- string lists ----

std::string ListToText(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last one too, ends in CR LF: {"a", "b"} becomes "a\r\nb\r\n", and an empty
  // list an empty text.
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Splits at CR LF, a lone CR or a lone LF, and a final break adds no empty line: "a\r\nb\r\n"
// gives {"a", "b"}, while "a\n\nb" gives {"a", "", "b"}.
std::vector<std::string> TextToList(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // A CR followed by an LF is one break, so the LF is stepped over too; "\n\r" stays two breaks.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

namespace {

// ---- field tables: one row per registry value, in the stored order ----

template <class R>
struct Field {
  // Reads one value into the record from whatever key AppRegistry has open; LoadKey opens the
  // record's subkey first.
  std::function<void(const TovRegistry&, R&)> load;
  std::function<void(TovRegistry&, const R&)> save;  // empty: read only
};

template <class R>
Field<R> Bool(const char* name, bool R::*m, bool def) {
  // Each factory captures the value name, the member pointer and the default by value, so the
  // returned lambdas outlive the call; the name pointer itself must stay valid, as the string
  // literals used here do.
  return {[=](const TovRegistry& reg, R& r) { r.*m = reg.ReadBoolDef(name, def); },
          [=](TovRegistry& reg, const R& r) { reg.WriteBool(name, r.*m); }};
}

template <class R>
Field<R> Int(const char* name, int32_t R::*m, int32_t def) {
  return {[=](const TovRegistry& reg, R& r) { r.*m = reg.ReadIntegerDef(name, def); },
          [=](TovRegistry& reg, const R& r) { reg.WriteInteger(name, r.*m); }};
}

// An enumeration held in one byte, stored as a DWORD.
template <class R>
Field<R> Byte(const char* name, uint8_t R::*m, uint8_t def) {
  // The stored DWORD is cut to its low byte on load: a stored 257 reads as 1.
  return {[=](const TovRegistry& reg, R& r) { r.*m = static_cast<uint8_t>(reg.ReadIntegerDef(name, def)); },
          [=](TovRegistry& reg, const R& r) { reg.WriteInteger(name, r.*m); }};
}

template <class R>
Field<R> Str(const char* name, std::string R::*m, std::string def = {}) {
  // Through ReadStringDef an empty stored text reads as the default, so writing "" does not keep a
  // field empty across a restart when its default is not empty.
  return {[=](const TovRegistry& reg, R& r) { r.*m = reg.ReadStringDef(name, def); },
          [=](TovRegistry& reg, const R& r) { reg.WriteString(name, r.*m); }};
}

template <class R>
Field<R> LoadOnlyStr(const char* name, std::string R::*m) {
  // With no save function SaveKey passes this row over, so the registry keeps whatever it holds.
  return {[=](const TovRegistry& reg, R& r) { r.*m = reg.ReadStringDef(name, {}); }, nullptr};
}

template <class R>
Field<R> List(const char* name, std::vector<std::string> R::*m) {
  // The lines are stored as one text with CR LF after each; a missing or empty text reads as an
  // empty list.
  return {[=](const TovRegistry& reg, R& r) { r.*m = TextToList(reg.ReadStringDef(name, {})); },
          [=](TovRegistry& reg, const R& r) { reg.WriteString(name, ListToText(r.*m)); }};
}

template <class R>
Field<R> Float(const char* name, double R::*m, double def) {
  // Read and written with ReadFloatDef and WriteFloat, so a missing value is noted as the
  // default's raw bytes.
  return {[=](const TovRegistry& reg, R& r) { r.*m = reg.ReadFloatDef(name, def); },
          [=](TovRegistry& reg, const R& r) { reg.WriteFloat(name, r.*m); }};
}

// A password held in plain text and stored scrambled; a clear text that an
// older release stored is read as it stands.
template <class R>
Field<R> Scrambled(const char* name, std::string R::*m) {
  return {[=](const TovRegistry& reg, R& r) {
            const std::string stored = reg.ReadStringDef(name, {});
            // IsScrambledPassword decides per value, so a stored value may be in either form until
            // the next save writes it scrambled.
            r.*m = IsScrambledPassword(stored) ? UnscramblePassword(stored) : stored;
          },
          [=](TovRegistry& reg, const R& r) { reg.WriteString(name, ScramblePassword(r.*m)); }};
}

constexpr const char* kMsGothic = "ＭＳ ゴシック";
// The same code as okTable in ovkinds: the kind a workspace entry takes when its ObjectType is
// missing.
constexpr int32_t kObjectKindTable = 45;
// System colours carry 0xFF in the top byte; the cast keeps the bit pattern in an int32.
constexpr int32_t kClWindowText = static_cast<int32_t>(0xFF000008u);
constexpr int32_t kClWindow = static_cast<int32_t>(0xFF000005u);
constexpr int32_t kClNone = 0x1FFFFFFF;
// Plain colours are laid out 0x00BBGGRR, so the blue byte is the highest: kBlue is pure blue and
// kTeal has blue and green at 0x80.
constexpr int32_t kTeal = 0x808000;
constexpr int32_t kSilver = 0xC0C0C0;
constexpr int32_t kGreen = 0x008000;
constexpr int32_t kBlue = 0xFF0000;

// Built afresh at each load and save, so the defaults that use ShareDir and UserDir take those
// values as they stand at that call.
std::vector<Field<TovOption>> RootFields() {
  using O = TovOption;
  // The row order is the order in which the root values are read and written; the OracleHome row
  // reads into the global beside the record, not into a TovOption member.
  return {
      Int("TreeSort", &O::TreeSort, 0),
      Bool("ShowLevel0", &O::ShowLevel0, true),
      Bool("ShowLevel1", &O::ShowLevel1, true),
      Bool("TypeTable", &O::TypeTable, true),
      Bool("TypeIndex", &O::TypeIndex, true),
      Bool("TypeView", &O::TypeView, true),
      Bool("TypeProc", &O::TypeProc, true),
      Bool("TypeFunc", &O::TypeFunc, true),
      Bool("TypeTrigger", &O::TypeTrigger, true),
      Bool("TypeSeq", &O::TypeSeq, true),
      Byte("OpenMode", &O::OpenMode, 0),
      Bool("UserFirst", &O::UserFirst, false),
      Bool("TreeData", &O::TreeData, false),
      Bool("Progress", &O::Progress, true),
      Bool("RowSelect", &O::RowSelect, false),
      Bool("DelErr", &O::DelErr, false),
      Bool("Find", &O::Find, true),
      Bool("FindAuto", &O::FindAuto, true),
      Bool("DefaultAutoQuote", &O::DefaultAutoQuote, false),
      Bool("ShowDDL", &O::ShowDDL, false),
      Bool("CloseDDL", &O::CloseDDL, true),
      Bool("BackupData", &O::BackupData, true),
      Bool("ShowStorageSource", &O::ShowStorageSource, true),
      Bool("ShowColumnSource", &O::ShowColumnSource, true),
      Bool("SaveBeforeSource", &O::SaveBeforeSource, false),
      Bool("SaveBeforeSrcDialog", &O::SaveBeforeSrcDialog, false),
      Bool("SaveBeforeSrcRenum", &O::SaveBeforeSrcRenum, false),
      Bool("SaveBeforeSrcHead", &O::SaveBeforeSrcHead, false),
      Str("SaveBeforeSrcDir", &O::SaveBeforeSrcDir, ShareDir),
      Bool("SaveAfterSource", &O::SaveAfterSource, false),
      Bool("SaveAfterSrcDialog", &O::SaveAfterSrcDialog, false),
      Bool("SaveAfterSrcRenum", &O::SaveAfterSrcRenum, false),
      Bool("SaveAfterSrcHead", &O::SaveAfterSrcHead, false),
      Str("SaveAfterSrcDir", &O::SaveAfterSrcDir, ShareDir),
      Int("DataFontSize", &O::DataFontSize, 10),
      Str("DataFontName", &O::DataFontName, kMsGothic),
      Int("DataShowMode", &O::DataShowMode, 0),
      Int("DataColWidthV", &O::DataColWidthV, 30),
      Int("DataColWidthH", &O::DataColWidthH, 20),
      Bool("ShowWhereGrid", &O::ShowWhereGrid, true),
      Bool("WhereAutoQuote", &O::WhereAutoQuote, true),
      Bool("ShowNull", &O::ShowNull, true),
      Int("DefTopRecord", &O::DefTopRecord, 1000),
      Str("DateFormat", &O::DateFormat, "yyyy/MM/dd"),
      Str("Separator", &O::Separator, ";"),
      Int("SQLBuf", &O::SQLBuf, 32),
      Bool("UsePartial", &O::UsePartial, true),
      Int("DiagramFontSize", &O::DiagramFontSize, 9),
      Str("DiagramFontName", &O::DiagramFontName, kMsGothic),
      Int("GridFontSize", &O::GridFontSize, 9),
      Str("GridFontName", &O::GridFontName, kMsGothic),
      Byte("PasteTitle", &O::PasteTitle, 0),
      Int("PasteColumn", &O::PasteColumn, 0),
      Bool("PasteDialog", &O::PasteDialog, false),
      Str("FileDir", &O::FileDir, UserDir),
      Str("ExcelDir", &O::ExcelDir, UserDir),
      Str("ScrExecDir", &O::ScrExecDir),
      Str("ExcelSheet", &O::ExcelSheet),
      Str("ExcelForm", &O::ExcelForm),
      Int("ExcelTop", &O::ExcelTop, 0),
      Int("ExcelLeft", &O::ExcelLeft, 0),
      Str("ExcelFormMatrix", &O::ExcelFormMatrix, ShareDir + "xlsdef/ovmatrix.xls"),
      Int("ExcelMatrixRow", &O::ExcelMatrixRow, 60),
      Int("ExcelMatrixCol", &O::ExcelMatrixCol, 30),
      Byte("ExcelTitle", &O::ExcelTitle, 0),
      Int("ExcelMode", &O::ExcelMode, 0),
      Bool("ExcelRefresh", &O::ExcelRefresh, false),
      Bool("ExcelDialog", &O::ExcelDialog, false),
      Int("CrossLevel", &O::CrossLevel, 3),
      Int("DataGenCommit", &O::DataGenCommit, 50),
      Int("OutputBuf", &O::OutputBuf, 65535),
      // OracleHome sits here in the key, beside the record.
      {[](const TovRegistry& reg, O&) { OracleHome = reg.ReadStringDef("OracleHome", {}); },
       [](TovRegistry& reg, const O&) { reg.WriteString("OracleHome", OracleHome); }},
      Bool("UpdateToCommit", &O::UpdateToCommit, true),
      Bool("UpdateMode", &O::UpdateMode, true),
      Bool("ScriptErrStop", &O::ScriptErrStop, false),
      Bool("ScriptCompDel", &O::ScriptCompDel, false),
      Bool("UserLowerName", &O::UserLowerName, false),
      Bool("CodeAssist", &O::CodeAssist, true),
      Str("TempDir", &O::TempDir, ShareDir + "temp/"),
      Bool("AutoCommit", &O::AutoCommit, true),
      Byte("PerformMode", &O::PerformMode, 1),
      Int("PerformDay", &O::PerformDay, 30),
      Bool("PerformDialog", &O::PerformDialog, true),
      LoadOnlyStr("ExcelExt", &O::ExcelExt),
      Int("SleepTime", &O::SleepTime, 70),
  };
}

std::vector<Field<TovPrintOption>> PrintFields() {
  using P = TovPrintOption;
  // Margins default to 20 and the font size to 10; Orientation is held in one byte, stored as a
  // DWORD.
  return {Byte("Orientation", &P::Orientation, 0), Int("LeftMargin", &P::LeftMargin, 20),
          Int("TopMargin", &P::TopMargin, 20),     Int("RightMargin", &P::RightMargin, 20),
          Int("BottomMargin", &P::BottomMargin, 20), Str("FontName", &P::FontName, kMsGothic),
          Int("FontSize", &P::FontSize, 10)};
}

std::vector<Field<TScriptOption>> ScriptFields() {
  using S = TScriptOption;
  // Schema defaults to 2, kSchemaUnlessOwner; NameTable is kept as one CR LF text.
  return {Bool("OneScript", &S::OneScript, false), Bool("SubDir", &S::SubDir, false),
          Bool("SameName", &S::SameName, true),    Str("Path", &S::Path, UserDir),
          List("NameTable", &S::NameTable),        Int("Schema", &S::Schema, 2),
          Bool("Index", &S::Index, false),         Bool("Insert", &S::Insert, false),
          Int("InsertMode", &S::InsertMode, 0),    Bool("Storage", &S::Storage, true),
          Bool("Grant", &S::Grant, false),         Int("GrantMode", &S::GrantMode, 0),
          Bool("NullLine", &S::NullLine, false)};
}

std::vector<Field<TExpOption>> ExpFields() {
  using E = TExpOption;
  // ExpFile and OutDsi default to empty text, and an empty stored text reads as empty again.
  return {Str("ExpFile", &E::ExpFile), Int("Mode", &E::Mode, 0), Str("OutDsi", &E::OutDsi),
          Bool("ErrStop", &E::ErrStop, true)};
}

// Drops one trailing slash, so "d/temp/" gives "d/temp"; only one is removed and a backslash
// stays.
std::string WithoutFinalSlash(std::string folder) {
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

std::vector<Field<TImpOption>> ImpFields() {
  using I = TImpOption;
  // WorkDir's default is the TempDir already in AppOption, so the IMPORT key must be loaded after
  // the root key, as LoadOptions does.
  return {Str("FileName", &I::FileName, UserDir + "EXPDAT.DMP"), Int("Mode", &I::Mode, 0),
          Str("InDsi", &I::InDsi), Str("WorkDir", &I::WorkDir, WithoutFinalSlash(AppOption.TempDir))};
}

std::vector<Field<TLoadOption>> LoaderFields() {
  using L = TLoadOption;
  // The three file defaults sit in UserDir; DlmChar defaults to a comma and ErrRec to 1.
  return {Int("OutFormat", &L::OutFormat, 0),
          Str("OutFile", &L::OutFile, UserDir + "DataFile.dat"),
          Str("OutDsi", &L::OutDsi),
          Int("OutDataFormat", &L::OutDataFormat, 0),
          Bool("OutNull", &L::OutNull, false),
          Str("InFile", &L::InFile, UserDir + "DataFile.dat"),
          Str("InDsi", &L::InDsi),
          Int("IdxMisiyo", &L::IdxMisiyo, 0),
          Int("InDataFormat", &L::InDataFormat, 0),
          Bool("InNull", &L::InNull, false),
          Bool("DlmEnable", &L::DlmEnable, false),
          Bool("RangeExsist", &L::RangeExsist, false),
          Str("DlmChar", &L::DlmChar, ","),
          Int("QuoteChar", &L::QuoteChar, 0),
          Bool("Error", &L::Error, false),
          Int("ErrRec", &L::ErrRec, 1),
          Str("ErrFile", &L::ErrFile, UserDir + "ErrorFile.txt")};
}

std::vector<Field<TStatsOption>> StatsFields() {
  using S = TStatsOption;
  // Only REPORT has a non-empty default; the other four read as empty when missing.
  return {Str("STATSPACK", &S::STATSPACK), Str("SQLPLUS", &S::SQLPLUS), Str("REPORT", &S::REPORT, UserDir + "REPORT.LST"),
          Str("PURGE", &S::PURGE), Str("TRUNCATE", &S::TRUNCATE)};
}

std::vector<Field<TTrcOption>> TraceFields() {
  using T = TTrcOption;
  // TrcPgm's default is built from OracleHome, which the root table reads, so TRACE too must be
  // loaded after the root key.
  return {List("Path", &T::Path),          Bool("TKPROF", &T::TKPROF, false),
          Bool("Explan", &T::Explan, true), Str("PlanUser", &T::PlanUser),
          Scrambled("PlanPass", &T::PlanPass), Str("PlanTable", &T::PlanTable),
          Bool("Aggregate", &T::Aggregate, true), Bool("Sys", &T::Sys, false),
          Str("Sort", &T::Sort),            Str("Print", &T::Print),
          Str("TrcPgm", &T::TrcPgm, OracleHome + "/BIN/TKPROF.EXE")};
}

std::vector<Field<TCompOption>> CompFields() {
  using C = TCompOption;
  // All four filter flags default to true, so a first run shows every kind of comparison result.
  return {Bool("Equrl", &C::Equrl, true), Bool("NotEqurl", &C::NotEqurl, true), Bool("Only1", &C::Only1, true),
          Bool("Only2", &C::Only2, true)};
}

std::vector<Field<TPerformOption>> PerformFields() {
  // The date-time is stored as a binary double through WriteFloat, and defaults to 0.
  return {Float("LastAutoSave", &TPerformOption::LastAutoSave, 0)};
}

// Both file names default to empty text.
std::vector<Field<TDbOption>> DbFields() { return {Str("RdbFile", &TDbOption::RdbFile), Str("SysFile", &TDbOption::SysFile)}; }

// The alert paths are kept as one CR LF text.
std::vector<Field<TLockOption>> LockFields() { return {List("AlertPath", &TLockOption::AlertPath)}; }

std::vector<Field<TFormatOption>> FormatFields() {
  using F = TFormatOption;
  // Indent defaults to 4; every other formatter setting defaults to 0.
  return {Int("Indent", &F::Indent, 4),     Int("ItemReturn", &F::ItemReturn, 0), Int("ReservePos", &F::ReservePos, 0),
          Int("CommaPos", &F::CommaPos, 0), Int("AndPos", &F::AndPos, 0),         Int("ReserveTrans", &F::ReserveTrans, 0),
          Int("ItemTrans", &F::ItemTrans, 0)};
}

std::vector<Field<TDBTestOption>> DBTestFields() {
  using D = TDBTestOption;
  // Session defaults to 10 and Error to true; Password goes through Scrambled both ways.
  return {Int("Session", &D::Session, 10), Int("SpanTime", &D::SpanTime, 0), Str("UserId", &D::UserId),
          Scrambled("Password", &D::Password), Bool("Error", &D::Error, true)};
}

// The EDITOR values as stored, passed on at once to and from the main
// window's editor property set, which holds them. Colours are 0x00BBGGRR or
// system colours (top byte 0xFF), 0x1FFFFFFF for none.
struct TovEditorOption {
  std::string FontName;
  int32_t FontSize = 0;
  int32_t FontColor = 0;
  int32_t Color = 0;
  bool AutoIndent = false;
  bool BackSpaceUnIndent = false;
  bool FreeCaret = false;
  bool InTab = false;
  bool NextLine = false;
  bool TabIndent = false;
  bool SoftTab = false;
  // Passed to the caret's SetTabSpaceCount and read back through TabSpaceCount.
  int32_t TabSize = 0;
  bool SelMove = false;
  bool ShowRecNo = false;
  bool ShowRuler = false;
  // The ruler's gauge range, set with SetGaugeRange.
  int32_t RulerSize = 0;
  // EOFColor to SpaceColor are the six mark colours, in the order kMarkColors lists them.
  int32_t EOFColor = 0;
  int32_t CRColor = 0;
  int32_t ULColor = 0;
  int32_t TABColor = 0;
  int32_t SemiSpaceColor = 0;
  int32_t SpaceColor = 0;
  int32_t CommentColor = 0;
  int32_t CommentBkColor = 0;
  int32_t ConstColor = 0;
  int32_t ConstBkColor = 0;
  int32_t ReserveColor = 0;
  int32_t ReserveBkColor = 0;
  int32_t SearchColor = 0;
  int32_t SearchBkColor = 0;
};

// FontColor and Color default to system colours, and most marks and backgrounds to kClNone, which
// hides a mark through SetMark.
std::vector<Field<TovEditorOption>> EditorFields() {
  using E = TovEditorOption;
  return {Str("FontName", &E::FontName, "FixedSys"),
          Int("FontSize", &E::FontSize, 10),
          Int("FontColor", &E::FontColor, kClWindowText),
          Int("Color", &E::Color, kClWindow),
          Bool("AutoIndent", &E::AutoIndent, false),
          Bool("BackSpaceUnIndent", &E::BackSpaceUnIndent, false),
          Bool("FreeCaret", &E::FreeCaret, false),
          Bool("InTab", &E::InTab, false),
          Bool("NextLine", &E::NextLine, true),
          Bool("TabIndent", &E::TabIndent, false),
          Bool("SoftTab", &E::SoftTab, false),
          Int("TabSize", &E::TabSize, 8),
          Bool("SelMove", &E::SelMove, true),
          Bool("ShowRecNo", &E::ShowRecNo, true),
          Bool("ShowRuler", &E::ShowRuler, true),
          Int("RulerSize", &E::RulerSize, 10),
          Int("EOFColor", &E::EOFColor, kClNone),
          Int("CRColor", &E::CRColor, kTeal),
          Int("ULColor", &E::ULColor, kClNone),
          Int("TABColor", &E::TABColor, kSilver),
          Int("SemiSpaceColor", &E::SemiSpaceColor, kClNone),
          Int("SpaceColor", &E::SpaceColor, kSilver),
          Int("CommentColor", &E::CommentColor, kGreen),
          Int("CommentBkColor", &E::CommentBkColor, kClNone),
          Int("ConstColor", &E::ConstColor, kClNone),
          Int("ConstBkColor", &E::ConstBkColor, kClNone),
          Int("ReserveColor", &E::ReserveColor, kBlue),
          Int("ReserveBkColor", &E::ReserveBkColor, kClNone),
          Int("SearchColor", &E::SearchColor, kClNone),
          Int("SearchBkColor", &E::SearchBkColor, kSilver)};
}


// Reads need no key of their own: a missing key reads every default.
template <class R>
void LoadKey(const std::string& subkey, R& rec, const std::vector<Field<R>>& fields) {
  platform::KeyScope key(AppRegistry);
  // Opens without creating the key; the result is not checked, the defaults covering a missing
  // key.
  AppRegistry.OpenKey(OptionKey(subkey), false);
  for (const auto& f : fields) f.load(AppRegistry, rec);
}

template <class R>
void SaveKey(const std::string& subkey, const R& rec, const std::vector<Field<R>>& fields) {
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(OptionKey(subkey), true);
  // Rows without a save function, such as those from LoadOnlyStr, are passed over.
  for (const auto& f : fields)
    if (f.save) f.save(AppRegistry, rec);
}

constexpr const char* kShortCutKey = "SHORTCUT";
constexpr const char* kReserveKey = "RESERVE";
constexpr const char* kWorkSpaceKey = "WORKSPACE";

// A stored empty text is a short-cut the user removed, not a missing value:
// reading it as missing would bring the removed short-cut back.
void LoadShortCuts() {
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(OptionKey(kShortCutKey), false);
  // Each short-cut's current Keys, the form's default before the first load, is the fallback when
  // the value is missing or not a string.
  for (auto& sc : ShortCuts) sc.Keys = AppRegistry.ReadStringOr(sc.Name, sc.Keys);
}

void SaveShortCuts() {
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(OptionKey(kShortCutKey), true);
  // Every short-cut is written in ShortCuts order, an empty text for one the user removed.
  for (const auto& sc : ShortCuts) AppRegistry.WriteString(sc.Name, sc.Keys);
}

bool CaseInsensitiveLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Only ASCII A to Z fold, and other bytes compare by unsigned value: "Select" and "SELECT"
    // sort as equal, and "abc" sorts before "ABD".
    auto low = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    return low(x) < low(y);
  });
}

// The list as this program loaded it: saved again only when it changed
// here, so that another program's newer list stays.
std::vector<std::string>& LoadedReserveWords() {
  // Built on first use and filled by LoadReserveWords; SaveReserveWords compares with it and
  // refreshes it after each write.
  static std::vector<std::string> words;
  return words;
}

void LoadReserveWords() {
  {
    platform::KeyScope key(AppRegistry);
    AppRegistry.OpenKey(OptionKey(kReserveKey), false);
    // The stored words are the value names of the RESERVE key and replace the whole list.
    EditorReserveWords = AppRegistry.GetValueNames();
  }
  // The built-in words are appended after the stored ones, so stable_sort keeps a stored word
  // ahead of a built-in word equal to it without case; duplicates are not removed.
  GetReservedWords(EditorReserveWords);
  std::stable_sort(EditorReserveWords.begin(), EditorReserveWords.end(), CaseInsensitiveLess);
  LoadedReserveWords() = EditorReserveWords;
}

void SaveReserveWords() {
  // The key check makes a first run, or a deleted RESERVE key, still write the list even when it
  // is unchanged.
  if (EditorReserveWords == LoadedReserveWords() && AppRegistry.KeyExists(OptionKey(kReserveKey))) return;
  LoadedReserveWords() = EditorReserveWords;
  // The key is deleted and rebuilt so that words dropped from the list leave no value behind; each
  // word becomes a value name holding an empty string.
  AppRegistry.DeleteKey(OptionKey(kReserveKey));
  platform::KeyScope key(AppRegistry);
  AppRegistry.OpenKey(OptionKey(kReserveKey), true);
  for (const auto& word : EditorReserveWords) AppRegistry.WriteString(word, "");
}

// What the program fixes in its editors whatever the settings hold.
constexpr TColor kClBtnFace = 0xFF00000F;
constexpr int kLeftbarMargin = 2;
constexpr int kLeftbarColumn = 5;
constexpr int kTextLeftMargin = 2;
constexpr char kCommentOpen[] = "/*";
constexpr char kCommentClose[] = "*/";

TColor ToColor(int32_t value) { return static_cast<TColor>(value); }
int32_t FromColor(TColor value) { return static_cast<int32_t>(value); }

// A mark shows exactly when it has a colour.
void SetMark(TEditorMark& mark, int32_t color) {
  mark.SetColor(ToColor(color));
  // A mark set to clNone keeps that colour and is hidden; PropToEditorOption reads the colour
  // back, not the visibility.
  mark.SetVisible(ToColor(color) != clNone);
}

void SetColor(TFountainColor& target, int32_t color, int32_t bkColor) {
  target.SetColor(ToColor(color));
  target.SetBkColor(ToColor(bkColor));
}

// The mark kinds in the order of the EDITOR colour values.
constexpr TEditorMarks::TKind kMarkKinds[] = {TEditorMarks::mkEof, TEditorMarks::mkRet, TEditorMarks::mkUnderline,
                                              TEditorMarks::mkTab, TEditorMarks::mkSemiSpace, TEditorMarks::mkSpace};
// Must stay index for index with kMarkKinds: both loops walk the two arrays with the same i.
constexpr int32_t TovEditorOption::*kMarkColors[] = {&TovEditorOption::EOFColor,  &TovEditorOption::CRColor,
                                                     &TovEditorOption::ULColor,   &TovEditorOption::TABColor,
                                                     &TovEditorOption::SemiSpaceColor, &TovEditorOption::SpaceColor};


// The EDITOR values and reserved words onto the property set, with the
// settings the program fixes whatever is stored, and back.
void EditorOptionToProp(const TovEditorOption& option, const std::vector<std::string>& words, TEditorProp& prop) {
  // The font is copied, changed and set back whole, so its fields the options do not hold stay as
  // they were.
  TEditorFont font = prop.Font();
  font.Name = option.FontName;
  font.Size = option.FontSize;
  font.Color = ToColor(option.FontColor);
  prop.SetFont(font);
  prop.SetColor(ToColor(option.Color));
  // A reference: the caret fields below are set in the property set itself.
  TEditorCaret& caret = prop.Caret();
  caret.AutoIndent = option.AutoIndent;
  caret.BackSpaceUnIndent = option.BackSpaceUnIndent;
  caret.FreeCaret = option.FreeCaret;
  caret.InTab = option.InTab;
  caret.NextLine = option.NextLine;
  caret.TabIndent = option.TabIndent;
  caret.SoftTab = option.SoftTab;
  caret.SetTabSpaceCount(option.TabSize);
  caret.SelMove = option.SelMove;
  prop.Leftbar().SetVisible(option.ShowRecNo);
  prop.Ruler().SetVisible(option.ShowRuler);
  prop.Ruler().SetGaugeRange(option.RulerSize);
  // Each of the six marks takes its colour by position; at i = 1, mkRet takes CRColor.
  for (size_t i = 0; i < std::size(kMarkKinds); ++i) SetMark(prop.Marks().Mark(kMarkKinds[i]), option.*kMarkColors[i]);
  TEditorColors& colors = prop.View().Colors();
  SetColor(colors.Comment(), option.CommentColor, option.CommentBkColor);
  SetColor(colors.Str(), option.ConstColor, option.ConstBkColor);
  SetColor(colors.Reserve(), option.ReserveColor, option.ReserveBkColor);
  SetColor(colors.Hit(), option.SearchColor, option.SearchBkColor);
  // The reserved words go in after the colours; passing EditorReserveWords here is how LoadOptions
  // hands the merged, sorted list to the editors.
  prop.ReserveWordList().Assign(words);

  // From here the settings are fixed by the program and not stored, so no stored value can change
  // them.
  caret.AutoCursor = true;
  caret.LockScroll = false;
  caret.KeepCaret = true;
  prop.Imagebar().SetVisible(false);
  prop.Leftbar().SetLeftMargin(kLeftbarMargin);
  prop.Leftbar().SetRightMargin(kLeftbarMargin);
  prop.Leftbar().SetColumn(kLeftbarColumn);
  prop.Leftbar().SetBkColor(kClBtnFace);
  prop.SetScrollBars(ssBoth);
  prop.Margin().SetLeft(kTextLeftMargin);
  prop.View().SetCommenter("--");
  prop.View().SetQuotation("'");
  prop.View().SetDoubleQuotation("\"");
  // One comment pair: a second load must not add another.
  TEditorBracketCollection& brackets = prop.View().Brackets();
  brackets.Clear();
  TFountainBracketItem* comment = brackets.Add();
  comment->SetLeftBracket(kCommentOpen);
  comment->SetRightBracket(kCommentClose);
  // The block-comment pair is drawn with the same colours as line comments.
  SetColor(comment->ItemColor(), option.CommentColor, option.CommentBkColor);
}

void PropToEditorOption(TEditorProp& prop, TovEditorOption& option, std::vector<std::string>& words) {
  const TEditorFont font = prop.Font();
  option.FontName = font.Name;
  option.FontSize = font.Size;
  option.FontColor = FromColor(font.Color);
  option.Color = FromColor(prop.Color());
  const TEditorCaret& caret = prop.Caret();
  option.AutoIndent = caret.AutoIndent;
  option.BackSpaceUnIndent = caret.BackSpaceUnIndent;
  option.FreeCaret = caret.FreeCaret;
  option.InTab = caret.InTab;
  option.NextLine = caret.NextLine;
  option.TabIndent = caret.TabIndent;
  option.SoftTab = caret.SoftTab;
  option.TabSize = caret.TabSpaceCount();
  option.SelMove = caret.SelMove;
  // Visibility of the left bar and ruler is read from Values(), the counterpart of the SetVisible
  // calls made at load.
  option.ShowRecNo = prop.Leftbar().Values().Visible;
  option.ShowRuler = prop.Ruler().Values().Visible;
  option.RulerSize = prop.Ruler().Values().GaugeRange;
  // Only the mark colours are saved, not their visibility, so a mark comes back hidden after a
  // restart only when its colour is clNone.
  for (size_t i = 0; i < std::size(kMarkKinds); ++i) option.*kMarkColors[i] = FromColor(prop.Marks().Mark(kMarkKinds[i]).Color());
  TEditorColors& colors = prop.View().Colors();
  option.CommentColor = FromColor(colors.Comment().Color());
  option.CommentBkColor = FromColor(colors.Comment().BkColor());
  option.ConstColor = FromColor(colors.Str().Color());
  option.ConstBkColor = FromColor(colors.Str().BkColor());
  option.ReserveColor = FromColor(colors.Reserve().Color());
  option.ReserveBkColor = FromColor(colors.Reserve().BkColor());
  option.SearchColor = FromColor(colors.Hit().Color());
  option.SearchBkColor = FromColor(colors.Hit().BkColor());
  // The words come back from the property set, so edits made there reach SaveReserveWords through
  // EditorReserveWords.
  words = prop.ReserveWordList().Strings();
}

}  // namespace

void LoadOptions(TEditorProp& prpEditor) {
  const platform::SaveTogether together;
  {
    platform::KeyScope key(AppRegistry);
    AppRegistry.OpenKey(kOptionKey, true);
    // The root key is created when missing; when its Version is below kOptionVersion the GUI
    // subtree is dropped, so stored window geometry starts again from the defaults.
    if (AppRegistry.ReadIntegerDef("Version", 0) < kOptionVersion) {
      AppRegistry.DeleteKey("GUI");
      AppRegistry.WriteInteger("Version", kOptionVersion);
    }
    // The root record is read first: the IMPORT and TRACE defaults take TempDir and OracleHome
    // from it.
    for (const auto& f : RootFields()) f.load(AppRegistry, AppOption);
  }

  LoadKey("PRINTOPTION", PrintOption, PrintFields());
  LoadShortCuts();
  LoadKey("TEXTOUT", ScriptOption, ScriptFields());
  LoadKey("EXPORT", ExpOption, ExpFields());
  LoadKey("IMPORT", ImpOption, ImpFields());
  LoadKey("LOADER", LoadOption, LoaderFields());
  LoadKey("STATSPACK", StatsOption, StatsFields());
  LoadKey("TRACE", TrcOption, TraceFields());
  LoadKey("COMP", CompOption, CompFields());
  LoadKey("PERFORM", PerformOption, PerformFields());
  LoadKey("DBINFO", DbOption, DbFields());
  LoadKey("LOCK", LockOption, LockFields());
  LoadKey("FORMAT", FormatOption, FormatFields());
  LoadKey("DBTEST", DBTestOption, DBTestFields());
  // The reserved words are loaded before EDITOR, so EditorOptionToProp receives the merged, sorted
  // list.
  LoadReserveWords();
  TovEditorOption option;
  // A local record: after this the EDITOR values live only in prpEditor.
  LoadKey("EDITOR", option, EditorFields());
  EditorOptionToProp(option, EditorReserveWords, prpEditor);
}

void SaveOptions(TEditorProp& prpEditor) {
  const platform::SaveTogether together;
  // The empty subkey writes the root values; Version is written only by LoadOptions.
  SaveKey("", AppOption, RootFields());
  SaveKey("PRINTOPTION", PrintOption, PrintFields());
  SaveShortCuts();
  SaveKey("TEXTOUT", ScriptOption, ScriptFields());
  SaveKey("EXPORT", ExpOption, ExpFields());
  SaveKey("IMPORT", ImpOption, ImpFields());
  SaveKey("LOADER", LoadOption, LoaderFields());
  SaveKey("STATSPACK", StatsOption, StatsFields());
  SaveKey("TRACE", TrcOption, TraceFields());
  SaveKey("COMP", CompOption, CompFields());
  SaveKey("PERFORM", PerformOption, PerformFields());
  SaveKey("DBINFO", DbOption, DbFields());
  SaveKey("LOCK", LockOption, LockFields());
  SaveKey("FORMAT", FormatOption, FormatFields());
  SaveKey("DBTEST", DBTestOption, DBTestFields());
  TovEditorOption option;
  // The property set is read back first, filling EditorReserveWords too, so SaveReserveWords after
  // it sees the editor's current list; the other order would compare and save the list as it stood
  // before.
  PropToEditorOption(prpEditor, option, EditorReserveWords);
  SaveKey("EDITOR", option, EditorFields());
  SaveReserveWords();
}

void LoadWorkSpace() {
  const std::string base = OptionKey(kWorkSpaceKey);
  std::vector<std::string> names;
  {
    platform::KeyScope key(AppRegistry);
    // A missing WORKSPACE key leaves the list empty.
    if (AppRegistry.OpenKey(base, false)) names = AppRegistry.GetKeyNames();
  }
  // The list takes one default entry per subkey name, in the order GetKeyNames returns them; a
  // subkey that fails to open leaves its default entry in place.
  WorkSpaces.assign(names.size(), TovWorkSpace{});
  for (size_t i = 0; i < names.size(); ++i) {
    platform::KeyScope key(AppRegistry);
    if (!AppRegistry.OpenKey(base + "\\" + names[i], false)) continue;
    TovWorkSpace& w = WorkSpaces[i];
    // A missing ObjectType reads as 45, the table kind; the text fields read as empty.
    w.ObjectType = AppRegistry.ReadIntegerDef("ObjectType", kObjectKindTable);
    w.Title = AppRegistry.ReadStringDef("Title", {});
    w.Schema = AppRegistry.ReadStringDef("Schema", {});
    w.ObjectName = AppRegistry.ReadStringDef("ObjectName", {});
    w.Connect = AppRegistry.ReadStringDef("Connect", {});
  }
}

void SaveWorkSpace() {
  const std::string base = OptionKey(kWorkSpaceKey);
  const platform::SaveTogether together;
  // The whole WORKSPACE key is deleted first, so removed entries leave no subkey behind.
  AppRegistry.DeleteKey(base);
  for (size_t n = 0; n < WorkSpaces.size(); ++n) {
    const TovWorkSpace& w = WorkSpaces[n];
    platform::KeyScope key(AppRegistry);
    // Entries are written as subkeys "0", "1", "2" and on, in list order.
    AppRegistry.OpenKey(base + "\\" + std::to_string(n), true);
    AppRegistry.WriteInteger("ObjectType", w.ObjectType);
    AppRegistry.WriteString("Title", w.Title);
    AppRegistry.WriteString("Schema", w.Schema);
    AppRegistry.WriteString("ObjectName", w.ObjectName);
    AppRegistry.WriteString("Connect", w.Connect);
  }
}
