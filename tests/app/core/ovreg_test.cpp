/*
 * Tests the loading and saving of the program's settings through TovRegistry and the shared
 * registry-like store in a temporary settings file. Each fixture run resets the option globals and
 * editor property set, and Restart simulates a new program start that reads only what was
 * persisted. FirstStartStore lists, key by key, the values and order a first start must write, and
 * the other tests change stored values to check round trips, fallbacks to defaults, version
 * cleanup, short-cuts, scrambled passwords, reserved words and work spaces. The last two tests
 * fork processes to check that concurrent saves merge and that a killed save leaves all or none of
 * its changes.
 */
#include "app/core/ovreg.h"

#include "tests/common/child_steps.h"

#include <algorithm>
#include <map>

#include <QString>

#include "app/core/ovkinds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/core/zarur.h"
#include "editor/core/EditorProp.h"
#include "platform/savefile.h"
#include "tests/common/fresh_options.h"
#include "tests/platform/temp_settings.h"

namespace {

using platform::RegDataType;

// A fresh run: settings in a temporary folder, globals as before LoadOptions.
class OptionsTest : public ::testing::Test {
 protected:
  // env is a member, so the temporary settings exist before this body runs.
  OptionsTest() {
    InitFolders();
    ResetGlobals();
  }
  static void ResetGlobals() {
    testing_support::FreshOptions();
    // LoadOptions adds to EditorReserveWords, so it must start empty for the counts in the
    // reserved-word test to hold.
    EditorReserveWords.clear();
  }
  // A new property set is made too, so editor settings loaded in the previous run cannot leak into
  // the next one.
  void Restart() {
    env.Restart();
    ResetGlobals();
    prop = Make<TovMemoProp>();
  }
  // The empty key names the option key itself; Sub("TRACE") gives kOptionKey followed by "\TRACE".
  static std::string Sub(const std::string& key) { return key.empty() ? kOptionKey : std::string(kOptionKey) + "\\" + key; }

  testing_support::TempSettings env;
  // The main window's editor property set, holder of the editor settings.
  std::unique_ptr<TovMemoProp> prop = Make<TovMemoProp>();
};

// Only the first occurrence of each mark is replaced, which suffices because each entry holds at
// most one mark.
std::string Expand(std::string text) {
  for (const auto& [mark, folder] : {std::pair<std::string, std::string>{"{user}", UserDir}, {"{share}", ShareDir}}) {
    const auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), folder);
  }
  return text;
}

// What the first start leaves in each key after SaveOptions, in order:
// value name, type (d DWORD, s string, x binary) and data.
struct Stored {
  const char* name;
  char type;
  // Data as text: decimal for DWORDs, a string that may hold a {user} or {share} mark, or
  // lowercase hex of the bytes for binary values.
  const char* data;
};
struct KeyContents {
  // Relative to kOptionKey; the empty string stands for the option key itself.
  const char* key;
  std::vector<Stored> values;
};

// Built once on first call; the order of keys and of values within each key matters because
// ExpectStored compares by position.
const std::vector<KeyContents>& FirstStartStore() {
  static const std::vector<KeyContents> store = {
      {"",
       {{"Version", 'd', "80004"},
        {"TreeSort", 'd', "0"},
        {"ShowLevel0", 'd', "1"},
        {"ShowLevel1", 'd', "1"},
        {"TypeTable", 'd', "1"},
        {"TypeIndex", 'd', "1"},
        {"TypeView", 'd', "1"},
        {"TypeProc", 'd', "1"},
        {"TypeFunc", 'd', "1"},
        {"TypeTrigger", 'd', "1"},
        {"TypeSeq", 'd', "1"},
        {"OpenMode", 'd', "0"},
        {"UserFirst", 'd', "0"},
        {"TreeData", 'd', "0"},
        {"Progress", 'd', "1"},
        {"RowSelect", 'd', "0"},
        {"DelErr", 'd', "0"},
        {"Find", 'd', "1"},
        {"FindAuto", 'd', "1"},
        {"DefaultAutoQuote", 'd', "0"},
        {"ShowDDL", 'd', "0"},
        {"CloseDDL", 'd', "1"},
        {"BackupData", 'd', "1"},
        {"ShowStorageSource", 'd', "1"},
        {"ShowColumnSource", 'd', "1"},
        {"SaveBeforeSource", 'd', "0"},
        {"SaveBeforeSrcDialog", 'd', "0"},
        {"SaveBeforeSrcRenum", 'd', "0"},
        {"SaveBeforeSrcHead", 'd', "0"},
        {"SaveBeforeSrcDir", 's', "{share}"},
        {"SaveAfterSource", 'd', "0"},
        {"SaveAfterSrcDialog", 'd', "0"},
        {"SaveAfterSrcRenum", 'd', "0"},
        {"SaveAfterSrcHead", 'd', "0"},
        {"SaveAfterSrcDir", 's', "{share}"},
        {"DataFontSize", 'd', "10"},
        {"DataFontName", 's', "ＭＳ ゴシック"},
        {"DataShowMode", 'd', "0"},
        {"DataColWidthV", 'd', "30"},
        {"DataColWidthH", 'd', "20"},
        {"ShowWhereGrid", 'd', "1"},
        {"WhereAutoQuote", 'd', "1"},
        {"ShowNull", 'd', "1"},
        {"DefTopRecord", 'd', "1000"},
        {"DateFormat", 's', "yyyy/MM/dd"},
        {"Separator", 's', ";"},
        {"SQLBuf", 'd', "32"},
        {"UsePartial", 'd', "1"},
        {"DiagramFontSize", 'd', "9"},
        {"DiagramFontName", 's', "ＭＳ ゴシック"},
        {"GridFontSize", 'd', "9"},
        {"GridFontName", 's', "ＭＳ ゴシック"},
        {"PasteTitle", 'd', "0"},
        {"PasteColumn", 'd', "0"},
        {"PasteDialog", 'd', "0"},
        {"FileDir", 's', "{user}"},
        {"ExcelDir", 's', "{user}"},
        {"ScrExecDir", 's', ""},
        {"ExcelSheet", 's', ""},
        {"ExcelForm", 's', ""},
        {"ExcelTop", 'd', "0"},
        {"ExcelLeft", 'd', "0"},
        {"ExcelFormMatrix", 's', "{share}xlsdef/ovmatrix.xls"},
        {"ExcelMatrixRow", 'd', "60"},
        {"ExcelMatrixCol", 'd', "30"},
        {"ExcelTitle", 'd', "0"},
        {"ExcelMode", 'd', "0"},
        {"ExcelRefresh", 'd', "0"},
        {"ExcelDialog", 'd', "0"},
        {"CrossLevel", 'd', "3"},
        {"DataGenCommit", 'd', "50"},
        {"OutputBuf", 'd', "65535"},
        {"OracleHome", 's', ""},
        {"UpdateToCommit", 'd', "1"},
        {"UpdateMode", 'd', "1"},
        {"ScriptErrStop", 'd', "0"},
        {"ScriptCompDel", 'd', "0"},
        {"UserLowerName", 'd', "0"},
        {"CodeAssist", 'd', "1"},
        {"TempDir", 's', "{share}temp/"},
        {"AutoCommit", 'd', "1"},
        {"PerformMode", 'd', "1"},
        {"PerformDay", 'd', "30"},
        {"PerformDialog", 'd', "1"},
        {"SleepTime", 'd', "70"}}},
      {"PRINTOPTION",
       {{"Orientation", 'd', "0"},
        {"LeftMargin", 'd', "20"},
        {"TopMargin", 'd', "20"},
        {"RightMargin", 'd', "20"},
        {"BottomMargin", 'd', "20"},
        {"FontName", 's', "ＭＳ ゴシック"},
        {"FontSize", 'd', "10"}}},
      {"TEXTOUT",
       {{"OneScript", 'd', "0"},
        {"SubDir", 'd', "0"},
        {"SameName", 'd', "1"},
        {"Path", 's', "{user}"},
        {"NameTable", 's', ""},
        {"Schema", 'd', "2"},
        {"Index", 'd', "0"},
        {"Insert", 'd', "0"},
        {"InsertMode", 'd', "0"},
        {"Storage", 'd', "1"},
        {"Grant", 'd', "0"},
        {"GrantMode", 'd', "0"},
        {"NullLine", 'd', "0"}}},
      {"EXPORT", {{"ExpFile", 's', ""}, {"Mode", 'd', "0"}, {"OutDsi", 's', ""}, {"ErrStop", 'd', "1"}}},
      {"IMPORT",
       {{"FileName", 's', "{user}EXPDAT.DMP"}, {"Mode", 'd', "0"}, {"InDsi", 's', ""}, {"WorkDir", 's', "{share}temp"}}},
      {"LOADER",
       {{"OutFormat", 'd', "0"},
        {"OutFile", 's', "{user}DataFile.dat"},
        {"OutDsi", 's', ""},
        {"OutDataFormat", 'd', "0"},
        {"OutNull", 'd', "0"},
        {"InFile", 's', "{user}DataFile.dat"},
        {"InDsi", 's', ""},
        {"IdxMisiyo", 'd', "0"},
        {"InDataFormat", 'd', "0"},
        {"InNull", 'd', "0"},
        {"DlmEnable", 'd', "0"},
        {"RangeExsist", 'd', "0"},
        {"DlmChar", 's', ","},
        {"QuoteChar", 'd', "0"},
        {"Error", 'd', "0"},
        {"ErrRec", 'd', "1"},
        {"ErrFile", 's', "{user}ErrorFile.txt"}}},
      {"STATSPACK",
       {{"STATSPACK", 's', ""},
        {"SQLPLUS", 's', ""},
        {"REPORT", 's', "{user}REPORT.LST"},
        {"PURGE", 's', ""},
        {"TRUNCATE", 's', ""}}},
      {"TRACE",
       {{"Path", 's', ""},
        {"TKPROF", 'd', "0"},
        {"Explan", 'd', "1"},
        {"PlanUser", 's', ""},
        {"PlanPass", 's', ""},
        {"PlanTable", 's', ""},
        {"Aggregate", 'd', "1"},
        {"Sys", 'd', "0"},
        {"Sort", 's', ""},
        {"Print", 's', ""},
        {"TrcPgm", 's', "/BIN/TKPROF.EXE"}}},
      {"COMP", {{"Equrl", 'd', "1"}, {"NotEqurl", 'd', "1"}, {"Only1", 'd', "1"}, {"Only2", 'd', "1"}}},
      {"PERFORM", {{"LastAutoSave", 'x', "0000000000000000"}}},
      {"DBINFO", {{"RdbFile", 's', ""}, {"SysFile", 's', ""}}},
      {"LOCK", {{"AlertPath", 's', ""}}},
      {"FORMAT",
       {{"Indent", 'd', "4"},
        {"ItemReturn", 'd', "0"},
        {"ReservePos", 'd', "0"},
        {"CommaPos", 'd', "0"},
        {"AndPos", 'd', "0"},
        {"ReserveTrans", 'd', "0"},
        {"ItemTrans", 'd', "0"}}},
      {"DBTEST",
       {{"Session", 'd', "10"}, {"SpanTime", 'd', "0"}, {"UserId", 's', ""}, {"Password", 's', ""}, {"Error", 'd', "1"}}},
      {"EDITOR",
       {{"FontName", 's', "FixedSys"},
        {"FontSize", 'd', "10"},
        {"FontColor", 'd', "4278190088"},
        {"Color", 'd', "4278190085"},
        {"AutoIndent", 'd', "0"},
        {"BackSpaceUnIndent", 'd', "0"},
        {"FreeCaret", 'd', "0"},
        {"InTab", 'd', "0"},
        {"NextLine", 'd', "1"},
        {"TabIndent", 'd', "0"},
        {"SoftTab", 'd', "0"},
        {"TabSize", 'd', "8"},
        {"SelMove", 'd', "1"},
        {"ShowRecNo", 'd', "1"},
        {"ShowRuler", 'd', "1"},
        {"RulerSize", 'd', "10"},
        {"EOFColor", 'd', "536870911"},
        {"CRColor", 'd', "8421376"},
        {"ULColor", 'd', "536870911"},
        {"TABColor", 'd', "12632256"},
        {"SemiSpaceColor", 'd', "536870911"},
        {"SpaceColor", 'd', "12632256"},
        {"CommentColor", 'd', "32768"},
        {"CommentBkColor", 'd', "536870911"},
        {"ConstColor", 'd', "536870911"},
        {"ConstBkColor", 'd', "536870911"},
        {"ReserveColor", 'd', "16711680"},
        {"ReserveBkColor", 'd', "536870911"},
        {"SearchColor", 'd', "536870911"},
        {"SearchBkColor", 'd', "12632256"}}},
  };
  return store;
}

// Two lowercase digits per byte, high nibble first, so the byte 0xA5 becomes "a5".
std::string HexOf(const std::string& bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Walks the stored tree one backslash-separated segment at a time, starting at index 1 so the
// path's first character is skipped; for "\A\B" it visits "A" (start 1, end 2), then "B" (start 3,
// end 4), and it stops at start 5. Returns null as soon as a segment is missing.
const platform::RegKey* StoredKey(const std::string& path) {
  const platform::RegKey* key = &platform::SharedStore(platform::RegRoot::CurrentUser).Root();
  size_t start = 1;
  while (key && start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    key = key->Sub(path.substr(start, end - start));
    start = end + 1;
  }
  return key;
}

// The values of a key as stored, in order.
void ExpectStored(const std::string& path, const std::vector<Stored>& values) {
  const platform::RegKey* stored = StoredKey(path);
  ASSERT_NE(stored, nullptr);
  // The count is asserted first so that the loop below indexes within both lists.
  ASSERT_EQ(stored->values.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const auto& want = values[i];
    const auto& got = stored->values[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    switch (want.type) {
      case 'd':
        EXPECT_EQ(got.type, RegDataType::Dword);
        // DWORDs are compared as unsigned decimals, so a value such as 4278190088 must match in
        // full.
        EXPECT_EQ(std::to_string(got.dword), want.data);
        break;
      case 's':
        EXPECT_EQ(got.type, RegDataType::String);
        EXPECT_EQ(got.data, Expand(want.data));
        break;
      default:
        EXPECT_EQ(got.type, RegDataType::Binary);
        EXPECT_EQ(HexOf(got.data), want.data);
    }
  }
}

TEST_F(OptionsTest, FirstStartStoresEveryDefaultInTheSpecifiedOrderAndForm) {
  // With no stored settings, the load fills in defaults and the save writes them all; Restart then
  // makes the checks read the persisted file.
  LoadOptions(*prop);
  SaveOptions(*prop);
  Restart();
  for (const auto& key : FirstStartStore()) {
    SCOPED_TRACE(key.key);
    ExpectStored(Sub(key.key), key.values);
  }
  // The short-cuts: every action's value, in load order, with the form's keys.
  const platform::RegKey* shortcuts = StoredKey(Sub("SHORTCUT"));
  ASSERT_NE(shortcuts, nullptr);
  ASSERT_EQ(shortcuts->values.size(), 68u);
  // The short-cut values follow the action order of DefaultShortCuts, with each action's default
  // keys as data.
  for (size_t i = 0; i < DefaultShortCuts().size(); ++i) {
    EXPECT_EQ(shortcuts->values[i].name, DefaultShortCuts()[i].Name);
    EXPECT_EQ(shortcuts->values[i].data, DefaultShortCuts()[i].Keys);
  }
  EXPECT_EQ(shortcuts->Value("ViewSQL")->data, "Ctrl+S");
  EXPECT_EQ(shortcuts->Value("ObjectDelete")->data, "Del");
  EXPECT_EQ(shortcuts->Value("DBCommit")->data, "");
  ASSERT_NE(StoredKey(Sub("RESERVE")), nullptr);
  // ExcelExt must not be written at all.
  EXPECT_EQ(StoredKey(Sub(""))->Value("ExcelExt"), nullptr);
}

TEST_F(OptionsTest, EveryStoredValueIsLoadedAndWrittenBackFromItsOwnField) {
  LoadOptions(*prop);
  SaveOptions(*prop);
  // Change every stored value so that no two fields could swap unseen; the
  // editor property set keeps these within their ranges (even, 2..8, 8..10).
  const std::map<std::string, int32_t> editorInRange = {{"TabSize", 6}, {"RulerSize", 8}};
  platform::RegStore& store = platform::SharedStore(platform::RegRoot::CurrentUser);
  TovRegistry reg;
  for (const auto& key : FirstStartStore()) {
    // The values are copied, because the writes below change the stored key being read.
    const std::vector<platform::RegValue> values = StoredKey(Sub(key.key))->values;
    ASSERT_TRUE(reg.OpenKey(Sub(key.key), false));
    for (const auto& v : values) {
      // Version is kept by the program itself, and the two passwords are stored scrambled, so
      // plain rewrites of them would not survive the round trip.
      if (v.name == "Version" || v.name == "PlanPass" || v.name == "Password") continue;
      if (v.type == RegDataType::Dword) {
        const auto inRange = key.key == std::string("EDITOR") ? editorInRange.find(v.name) : editorInRange.end();
        // XOR with 1 changes every DWORD to a different value, such as 0 to 1, 4 to 5 or 30 to 31;
        // TabSize and RulerSize are given in-range values instead because 8 would become 9 and 10
        // would become 11.
        reg.WriteInteger(v.name, inRange != editorInRange.end() ? inRange->second : static_cast<int32_t>(v.dword ^ 1));
      }
      // An empty string becomes "x\r\n" to check that line breaks survive; others just gain an
      // "x", such as "{share}temp/" becoming "{share}temp/x".
      if (v.type == RegDataType::String) reg.WriteString(v.name, v.data.empty() ? "x\r\n" : v.data + "x");
      if (v.type == RegDataType::Binary) {
        const double when = 45000.5;
        // The binary value gets the raw bytes of a double, which must load as LastAutoSave.
        reg.WriteBinaryData(v.name, &when, sizeof when);
      }
    }
  }
  ASSERT_TRUE(reg.OpenKey(Sub("SHORTCUT"), false));
  for (const auto& v : StoredKey(Sub("SHORTCUT"))->values) reg.WriteString(v.name, v.data + "x");
  reg.CloseKey();
  // The whole changed store, which a load followed by a save must reproduce exactly.
  const std::string changed = store.Serialize();

  Restart();
  LoadOptions(*prop);
  EXPECT_EQ(AppOption.TempDir, ShareDir + "temp/x");
  EXPECT_EQ(AppOption.ShowLevel0, false);
  EXPECT_EQ(AppOption.TreeSort, 1);
  EXPECT_EQ(AppOption.OpenMode, 1);
  // OracleHome was empty, so it is now "x\r\n", kept with its line break.
  EXPECT_EQ(OracleHome, "x\r\n");
  // NameTable was empty, so its text "x\r\n" splits into one item, because a trailing break adds
  // no empty entry.
  EXPECT_EQ(ScriptOption.NameTable, std::vector<std::string>{"x"});
  // Indent was 4 and is now 4 ^ 1 = 5.
  EXPECT_EQ(FormatOption.Indent, 5);
  EXPECT_DOUBLE_EQ(PerformOption.LastAutoSave, 45000.5);
  EXPECT_EQ(ShortCuts[5].Keys, "Ctrl+Zx");
  SaveOptions(*prop);
  Restart();
  // Byte-identical output shows that each field read its own value and wrote it back unchanged.
  EXPECT_EQ(platform::SharedStore(platform::RegRoot::CurrentUser).Serialize(), changed);
}

// Wrong types and empty text must not stop the load: each affected option keeps its default, and
// no message is shown.
TEST_F(OptionsTest, UnreadableOrEmptyValuesFallBackToTheirDefaults) {
  {
    TovRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kOptionKey, true));
    // The current version is written so that the old-version cleanup plays no part here.
    reg.WriteInteger("Version", kOptionVersion);
    reg.WriteString("DateFormat", "");
    // A DWORD setting stored as text is not converted, so the default 10 stays rather than 12.
    reg.WriteString("DataFontSize", "12");
    reg.WriteInteger("Separator", 5);
    reg.WriteBinaryData("ShowNull", "\x00", 1);
    ASSERT_TRUE(reg.OpenKey(Sub("FORMAT"), true));
    reg.WriteString("CommaPos", "1");
    ASSERT_TRUE(reg.OpenKey(Sub("TRACE"), true));
    // An empty stored password loads as empty.
    reg.WriteString("PlanPass", "");
    ASSERT_TRUE(reg.OpenKey(Sub("TEXTOUT"), true));
    reg.WriteString("NameTable", "DSN1=NAMES1\r\nDSN2=NAMES2");
    ASSERT_TRUE(reg.OpenKey(Sub("PERFORM"), true));
    // A DWORD where binary data is expected leaves LastAutoSave at 0.
    reg.WriteInteger("LastAutoSave", 3);
    reg.CloseKey();
  }
  Restart();
  LoadOptions(*prop);
  EXPECT_EQ(AppOption.DateFormat, "yyyy/MM/dd");
  EXPECT_EQ(AppOption.DataFontSize, 10);
  EXPECT_EQ(AppOption.Separator, ";");
  EXPECT_TRUE(AppOption.ShowNull);
  EXPECT_EQ(FormatOption.CommaPos, 0);
  EXPECT_EQ(TrcOption.PlanPass, "");
  EXPECT_EQ(ScriptOption.NameTable, (std::vector<std::string>{"DSN1=NAMES1", "DSN2=NAMES2"}));
  EXPECT_DOUBLE_EQ(PerformOption.LastAutoSave, 0);
  // With TempDir at its default, WorkDir is that folder without its trailing slash.
  EXPECT_EQ(ImpOption.WorkDir, ShareDir + "temp");
  EXPECT_EQ(TrcOption.TrcPgm, "/BIN/TKPROF.EXE");
  EXPECT_TRUE(env.Dialogs().messages.empty());
}

// Some defaults are derived at load time from other stored settings.
TEST_F(OptionsTest, DefaultsThatFollowOtherSettings) {
  {
    TovRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kOptionKey, true));
    reg.WriteString("TempDir", "/work/tmp/");
    reg.WriteString("OracleHome", "/opt/oracle");
    reg.CloseKey();
  }
  LoadOptions(*prop);
  // "/work/tmp/" loses its trailing slash to become the import work folder.
  EXPECT_EQ(ImpOption.WorkDir, "/work/tmp");
  // The trace program default is OracleHome followed by "/BIN/TKPROF.EXE".
  EXPECT_EQ(TrcOption.TrcPgm, "/opt/oracle/BIN/TKPROF.EXE");
}

TEST_F(OptionsTest, OldSettingsLoseTheirWindowLayoutsOnce) {
  struct Case {
    int32_t stored;
    bool guiKept;
    int32_t after;
  };
  // Stored versions below 80004, including 0, lose GUI\MAIN and are raised to 80004, so the
  // removal happens once; 80004 and higher keep the layout and are not lowered.
  for (const Case c : {Case{80003, false, 80004}, Case{0, false, 80004}, Case{80004, true, 80004}, Case{90000, true, 90000}}) {
    SCOPED_TRACE(c.stored);
    Restart();
    {
      TovRegistry reg;
      ASSERT_TRUE(reg.OpenKey(Sub("GUI\\MAIN"), true));
      reg.WriteInteger("Left", 1);
      ASSERT_TRUE(reg.OpenKey(kOptionKey, true));
      reg.WriteInteger("Version", c.stored);
      reg.CloseKey();
    }
    LoadOptions(*prop);
    TovRegistry reg;
    EXPECT_EQ(reg.KeyExists(Sub("GUI\\MAIN")), c.guiKept);
    ASSERT_TRUE(reg.OpenKey(kOptionKey, false));
    EXPECT_EQ(reg.ReadInteger("Version"), c.after);
    reg.CloseKey();
  }
}

TEST_F(OptionsTest, AnEmptiedShortCutStaysEmptyAndAMissingOneKeepsTheFormsKey) {
  {
    TovRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Sub("SHORTCUT"), true));
    reg.WriteString("ViewSQL", "");         // removed by the user
    reg.WriteString("DBCommit", "Ctrl+M");  // added by the user
    // A DWORD where key text is expected counts as unreadable and is replaced by the action's
    // default keys.
    reg.WriteInteger("EditCopy", 3);        // unreadable
    reg.CloseKey();
  }
  LoadOptions(*prop);
  // Yields "?" for an action not in ShortCuts, so a missing action fails the checks visibly.
  auto keysOf = [](const std::string& name) {
    for (const auto& sc : ShortCuts)
      if (sc.Name == name) return sc.Keys;
    return std::string("?");
  };
  // An empty string is a user's removal and is kept, unlike a missing or unreadable value, which
  // takes the default.
  EXPECT_EQ(keysOf("ViewSQL"), "");
  EXPECT_EQ(keysOf("DBCommit"), "Ctrl+M");
  EXPECT_EQ(keysOf("EditCopy"), "Ctrl+C");
  EXPECT_EQ(keysOf("EditUndo"), "Ctrl+Z");
  SaveOptions(*prop);
  Restart();
  LoadOptions(*prop);
  // The empty short-cut survives a save and a fresh load.
  EXPECT_EQ(keysOf("ViewSQL"), "");
}

TEST_F(OptionsTest, PlanPassIsStoredScrambled) {
  LoadOptions(*prop);
  TrcOption.PlanPass = "tiger";
  SaveOptions(*prop);
  TovRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Sub("TRACE"), false));
  const std::string stored = reg.ReadString("PlanPass");
  reg.CloseKey();
  // Five characters are stored as 132, so the password never appears in the stored text.
  EXPECT_EQ(stored.size(), 132u);
  EXPECT_EQ(UnscramblePassword(stored), "tiger");
  Restart();
  LoadOptions(*prop);
  EXPECT_EQ(TrcOption.PlanPass, "tiger");
}

TEST_F(OptionsTest, DBTestPasswordIsStoredScrambledAndAnOldClearOneStillReads) {
  LoadOptions(*prop);
  DBTestOption.Password = "tiger";
  SaveOptions(*prop);
  TovRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Sub("DBTEST"), false));
  const std::string stored = reg.ReadString("Password");
  EXPECT_EQ(stored.find("tiger"), std::string::npos);
  EXPECT_EQ(UnscramblePassword(stored), "tiger");
  reg.CloseKey();
  // As an older release left it: in clear text, even of scrambling letters.
  for (const std::string clear : {"tiger", "]~@<;_=[", "p@ss word"}) {
    TovRegistry old;
    ASSERT_TRUE(old.OpenKey(Sub("DBTEST"), false));
    old.WriteString("Password", clear);
    old.CloseKey();
    Restart();
    LoadOptions(*prop);
    EXPECT_EQ(DBTestOption.Password, clear);
  }
}

TEST_F(OptionsTest, ReservedWordsAreValueNamesSortedAndRewritten) {
  {
    TovRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Sub("RESERVE"), true));
    // Reserved words are value names with empty data; "SELECT" is also a built-in word.
    for (const char* w : {"zeta", "Alpha", "SELECT"}) reg.WriteString(w, "");
    reg.CloseKey();
  }
  LoadOptions(*prop);
  // The built-in words are appended and the whole list sorted, duplicates kept.
  std::vector<std::string> builtIn;
  GetReservedWords(builtIn);
  // Built-in and stored words are merged with duplicates kept, so SELECT appears twice and the
  // size grows by exactly 3.
  EXPECT_EQ(EditorReserveWords.size(), builtIn.size() + 3);
  EXPECT_EQ(std::count(EditorReserveWords.begin(), EditorReserveWords.end(), "zeta"), 1);
  EXPECT_EQ(std::count(EditorReserveWords.begin(), EditorReserveWords.end(), "SELECT"), 2);
  // The order ignores case: ABSOLUTE precedes Alpha because B sorts before L, and zeta precedes
  // ZONE because E sorts before O.
  EXPECT_EQ(EditorReserveWords.front(), "ABSOLUTE");
  EXPECT_EQ(EditorReserveWords.back(), "ZONE");
  EXPECT_TRUE(std::is_sorted(EditorReserveWords.begin(), EditorReserveWords.end(),
                             [](const std::string& a, const std::string& b) {
                               return QString::fromStdString(a).compare(QString::fromStdString(b),
                                                                         Qt::CaseInsensitive) < 0;
                             }));
  // The words saved are those of the editor property set, where the user
  // edits them.
  prop->ReserveWordList().Assign({"ONE", "TWO"});
  SaveOptions(*prop);
  TovRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Sub("RESERVE"), false));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_EQ(reg.ReadString("ONE"), "");
  reg.CloseKey();
}

TEST_F(OptionsTest, WorkSpacesLoadInListingOrderAndSaveRenumbered) {
  {
    TovRegistry reg;
    // Subkeys are made out of order; "1" gets no ObjectType so that its default shows.
    for (const char* n : {"2", "10", "0", "1"}) {
      ASSERT_TRUE(reg.OpenKey(Sub("WORKSPACE\\") + n, true));
      reg.WriteString("Title", std::string("T") + n);
      if (std::strcmp(n, "1") != 0) reg.WriteInteger("ObjectType", 47);
    }
    reg.CloseKey();
  }
  // Listing order sorts the names as text: "0", "1", "10", "2".
  LoadWorkSpace();
  ASSERT_EQ(WorkSpaces.size(), 4u);
  EXPECT_EQ(WorkSpaces[0].Title, "T0");
  EXPECT_EQ(WorkSpaces[1].Title, "T1");
  // A missing ObjectType loads as 45, the code for TABLE.
  EXPECT_EQ(WorkSpaces[1].ObjectType, 45);
  EXPECT_EQ(WorkSpaces[2].Title, "T10");
  EXPECT_EQ(WorkSpaces[3].Title, "T2");
  // The save renumbers the entries 0 to 3 in list order, so "10" becomes "3" and key 10 is gone
  // after the restart.
  SaveWorkSpace();
  Restart();
  LoadWorkSpace();
  ASSERT_EQ(WorkSpaces.size(), 4u);
  EXPECT_EQ(WorkSpaces[2].Title, "T10");
  EXPECT_EQ(WorkSpaces[3].Title, "T2");
  TovRegistry reg;
  EXPECT_TRUE(reg.KeyExists(Sub("WORKSPACE\\3")));
  EXPECT_FALSE(reg.KeyExists(Sub("WORKSPACE\\10")));
}

TEST(OptionLists, TextFormSplitsAtAnyLineBreakAndEndsWithCrLf) {
  // Each item ends with CRLF, including the last; an empty list gives an empty string.
  EXPECT_EQ(ListToText({"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(ListToText({}), "");
  // CRLF, LF and CR each end a line, and a trailing break adds no empty item, while an empty line
  // between two breaks does.
  EXPECT_EQ(TextToList("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(TextToList("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(TextToList("").empty());
}

}  // namespace

namespace {

TEST_F(OptionsTest, EditorSettingsRoundTripThroughTheEditorPropertySet) {
  // 0x0000FF, 0x1FFFFFFF (no colour), 0x123456, 0x654321.
  const std::vector<Stored> written = {
      {"FontName", 's', "ＭＳ ゴシック"}, {"FontSize", 'd', "12"},           {"TabSize", 'd', "4"},
      {"FreeCaret", 'd', "1"},           {"EOFColor", 'd', "255"},          {"CRColor", 'd', "536870911"},
      {"CommentColor", 'd', "1193046"},  {"CommentBkColor", 'd', "6636321"}, {"SearchBkColor", 'd', "536870911"}};
  {
    TovRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Sub("EDITOR"), true));
    // Colours are parsed as unsigned and written as their 32-bit int, so 536870911 is stored
    // exactly.
    for (const Stored& v : written) {
      if (v.type == 's') reg.WriteString(v.name, v.data);
      else reg.WriteInteger(v.name, static_cast<int32_t>(std::stoul(v.data)));
    }
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(Sub("RESERVE"), true));
    reg.WriteString("MYWORD", "");
    reg.CloseKey();
  }
  LoadOptions(*prop);
  EXPECT_EQ(prop->Font().Name, "ＭＳ ゴシック");
  EXPECT_EQ(prop->Font().Size, 12);
  EXPECT_EQ(prop->Caret().TabSpaceCount(), 4);
  EXPECT_TRUE(prop->Caret().FreeCaret);
  // A mark shows exactly when it has a colour.
  EXPECT_TRUE(prop->Marks().EofMark().Visible());
  EXPECT_FALSE(prop->Marks().RetMark().Visible());
  EXPECT_EQ(prop->Marks().RetMark().Color(), clNone);
  EXPECT_TRUE(prop->Marks().SpaceMark().Visible());
  EXPECT_EQ(prop->View().Colors().Hit().BkColor(), clNone);
  // The settings the program fixes.
  EXPECT_TRUE(prop->Caret().KeepCaret);
  EXPECT_FALSE(prop->Imagebar().Values().Visible);
  // These values are set by the load whatever the store holds.
  EXPECT_EQ(prop->Leftbar().Values().Column, 5);
  EXPECT_EQ(prop->ScrollBars(), ssBoth);
  EXPECT_EQ(prop->View().Commenter(), "--");
  ASSERT_EQ(prop->View().Brackets().Count(), 1);
  // The single bracket is the block comment; its background comes from CommentBkColor.
  auto* comment = static_cast<TFountainBracketItem*>(prop->View().Brackets().Item(0));
  EXPECT_EQ(comment->LeftBracket(), "/*");
  EXPECT_EQ(comment->ItemColor().BkColor(), 0x654321u);
  int index = 0;
  // Find matches "myword" to the stored MYWORD, so the lookup ignores case.
  EXPECT_TRUE(prop->ReserveWordList().Find("myword", index));
  LoadOptions(*prop);
  // A second load still leaves one bracket, so loading replaces the bracket rather than adding
  // another.
  EXPECT_EQ(prop->View().Brackets().Count(), 1);

  // Saved from the property set alone (the key is gone): every value comes
  // back as stored, the rest at its default, but for what changed there;
  // marks keep no colour.
  {
    TovRegistry reg;
    // With the key deleted, the save can only rebuild EDITOR from the property set.
    ASSERT_TRUE(reg.DeleteKey(Sub("EDITOR")));
  }
  prop->Caret().SetTabSpaceCount(6);
  SaveOptions(*prop);
  std::vector<Stored> expected;
  for (const auto& key : FirstStartStore())
    if (std::string(key.key) == "EDITOR") expected = key.values;
  // The expected values are the first-start defaults, overridden by each written value and then by
  // the new TabSize.
  for (Stored& v : expected) {
    for (const Stored& w : written)
      if (std::string(w.name) == v.name) v = w;
    if (std::string(v.name) == "TabSize") v.data = "6";
  }
  ExpectStored(Sub("EDITOR"), expected);
  TovRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Sub("RESERVE"), false));
  const std::vector<std::string> names = reg.GetValueNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "MYWORD"), names.end());
}

// Two programs on one settings file, each started before the other saved:
// each changes one option (in keys saved early and late) and saves all its
// options at exit, in either order. Both changes stay; where both changed
// the same option, the later save's value does. The second program is a
// process of its own, as a second orv would be.
TEST_F(OptionsTest, TwoProgramsSavingTheirOptionsKeepEachOthersChanges) {
  struct Case {
    const char* name;
    bool fileBefore;     // false: the first start of both
    bool sameOption;     // the child changes the parent's option too
    bool childSavesFirst;
  };
  const Case cases[] = {
      {"different options, child first", true, false, true},
      {"different options, parent first", true, false, false},
      {"different options at the first start", false, false, true},
      {"the same option, child first", true, true, true},
      {"the same option, parent first", true, true, false},
  };
  constexpr int32_t kParentIndent = 7;
  constexpr int32_t kChildIndent = 9;
  constexpr int32_t kChildTreeSort = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // The settings file is removed so that the first-start case has no file at all.
    std::remove(env.UserStore().c_str());
    if (c.fileBefore) {
      LoadOptions(*prop);
      SaveOptions(*prop);
      Restart();
    }
    // The handshake object is made before fork so that parent and child share it.
    const TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    // The child runs LoadOptions itself, so both processes start from the same file before either
    // saves.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LoadOptions(*prop);
      // The child signals that it has loaded, then waits for the parent's turn before changing and
      // saving.
      bool ok = steps.TellParent() && steps.AwaitParent();
      // The root key is saved first, the FORMAT key late.
      if (c.sameOption) FormatOption.Indent = kChildIndent;
      else AppOption.TreeSort = kChildTreeSort;
      SaveOptions(*prop);
      ok = ok && steps.TellParent();
      ::_exit(ok ? 0 : 1);
    }
    LoadOptions(*prop);
    // The parent changes Indent only after both have loaded, so neither load sees the other's
    // change.
    ASSERT_TRUE(steps.AwaitChild());  // both programs have loaded
    FormatOption.Indent = kParentIndent;
    // The order of the two saves is chosen per case; the result must keep the child's TreeSort
    // and, for the shared Indent, the value of whichever save came later.
    if (c.childSavesFirst) {
      ASSERT_TRUE(steps.TellChild());
      ASSERT_TRUE(steps.AwaitChild());
      SaveOptions(*prop);
    } else {
      SaveOptions(*prop);
      ASSERT_TRUE(steps.TellChild());
      ASSERT_TRUE(steps.AwaitChild());
    }
    // The child must have exited with status 0, meaning every handshake step succeeded.
    EXPECT_TRUE(TChildSteps::EndedWell(child));

    Restart();
    LoadOptions(*prop);
    if (c.sameOption) {
      EXPECT_EQ(FormatOption.Indent, c.childSavesFirst ? kParentIndent : kChildIndent);
    } else {
      EXPECT_EQ(FormatOption.Indent, kParentIndent);
      EXPECT_EQ(AppOption.TreeSort, kChildTreeSort);
    }
  }
}

// A settings save is one whole-file write, however many keys it changes:
// killed at any step of it, the next start finds all of its changes or
// none of them.
TEST_F(OptionsTest, ASettingsSaveIsOneWriteAndAKillLeavesAllOrNoneOfIt) {
  using platform::SaveStep;
  int writes = 0;
  // Counts the completed renames, each of which is one whole-file write.
  platform::SetSaveStepHook([&](SaveStep step) { writes += step == SaveStep::Renamed ? 1 : 0; });
  LoadOptions(*prop);
  const int atLoad = writes;
  SaveOptions(*prop);
  platform::SetSaveStepHook(nullptr);
  // A first start's load may itself write the file, but at most once.
  EXPECT_LE(atLoad, 1) << "the first start's load";
  EXPECT_EQ(writes - atLoad, 1) << "the save of every key";
  const int32_t oldTreeSort = AppOption.TreeSort;
  const int32_t oldIndent = FormatOption.Indent;
  constexpr int32_t kNewTreeSort = 2;
  constexpr int32_t kNewIndent = 9;
  // In each pass a child process kills itself on reaching one step of its save.
  for (const SaveStep step : {SaveStep::Created, SaveStep::Appended, SaveStep::Synced, SaveStep::Renamed}) {
    SCOPED_TRACE("killed at step " + std::to_string(static_cast<int>(step)));
    Restart();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LoadOptions(*prop);
      // The root key is saved first, the FORMAT key late.
      AppOption.TreeSort = kNewTreeSort;
      FormatOption.Indent = kNewIndent;
      // The step is captured by value because the hook outlives this loop pass in the child.
      platform::SetSaveStepHook([step](SaveStep reached) {
        if (reached == step) ::kill(::getpid(), SIGKILL);
      });
      SaveOptions(*prop);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died by the signal, proving the save reached that step.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save reached its step";
    Restart();
    LoadOptions(*prop);
    // Only a kill after the rename leaves the new values; a kill at any earlier step must leave
    // both old values.
    const bool saved = step == SaveStep::Renamed;
    // The new values must differ from the old so that each outcome can be told apart.
    ASSERT_NE(oldTreeSort, kNewTreeSort);
    ASSERT_NE(oldIndent, kNewIndent);
    EXPECT_EQ(AppOption.TreeSort == kNewTreeSort, saved);
    EXPECT_EQ(FormatOption.Indent == kNewIndent, saved);
    if (saved) {
      // Back to the old values for the next step.
      AppOption.TreeSort = oldTreeSort;
      FormatOption.Indent = oldIndent;
      SaveOptions(*prop);
      Restart();
      LoadOptions(*prop);
      ASSERT_EQ(FormatOption.Indent, oldIndent);
    }
  }
}

}  // namespace
