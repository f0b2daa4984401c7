/*
 * Tests the settings store: Registry opens keys by backslash paths under a root, reads and writes
 * typed values and saves the user's store to a file, while RegStore is the lower-level tree that
 * loads, merges and flushes that file. Each test gets a private settings folder from TempSettings,
 * whose Restart stands between writes and reads as a restart of the program, and whose scripted
 * dialogs collect any message the store shows. The cases cover typed round trips, case-insensitive
 * names, ordering, path bounds, atomic and private saves, salvage of damaged files, failed saves,
 * and two copies saving the same file without losing each other's changes.
 */
#include "platform/regstore.h"

#include "tests/common/child_steps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/platform/temp_settings.h"

namespace {

using platform::RegDataType;
using platform::Registry;
using platform::RegistryError;
using platform::RegRoot;

// Reads the whole file in binary; a missing file yields an empty string, because the stream then
// copies nothing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates the parent folder first, so a test can place a store before any Registry has made its
// folder.
void WriteFile(const std::string& path, const std::string& text) {
  QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
  std::ofstream(path, std::ios::binary) << text;
}

TEST(RegStore, TypedValuesSurviveARestart) {
  testing_support::TempSettings env;
  // Sixteen raw bytes, high ones included, to check that a binary value comes back byte for byte.
  const unsigned char rect[16] = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80};
  // Quotes, a backslash, CR LF, '=', a tab, a control byte and non-ASCII text, all of which the
  // text file must keep intact.
  const std::string tricky = "a \"quoted\" \\ text\r\nwith = and 日本語\t\x01";
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tessavar\\ORV", true));
    reg.WriteInteger("Version", 80004);
    reg.WriteInteger("Negative", -5);
    reg.WriteBool("Flag", true);
    reg.WriteString("Text", tricky);
    reg.WriteString("Empty", "");
    reg.WriteBinaryData("Rect", rect, sizeof rect);
    // 45678.25 is exact in binary, so an equal comparison checks that the float round trips.
    reg.WriteFloat("When", 45678.25);
    reg.CloseKey();
  }
  // The reads below must come from the file, not from memory.
  env.Restart();
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Tessavar\\ORV", false));
  EXPECT_EQ(reg.ReadInteger("Version"), 80004);
  EXPECT_EQ(reg.ReadInteger("Negative"), -5);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_EQ(reg.ReadString("Text"), tricky);
  EXPECT_EQ(reg.ReadString("Empty"), "");
  // An empty string is still a stored value, not an absent one.
  EXPECT_TRUE(reg.ValueExists("Empty"));
  unsigned char back[16] = {};
  EXPECT_EQ(reg.ReadBinaryData("Rect", back, sizeof back), 16);
  EXPECT_EQ(std::memcmp(back, rect, sizeof rect), 0);
  EXPECT_DOUBLE_EQ(reg.ReadFloat("When"), 45678.25);
  EXPECT_EQ(reg.GetDataType("Version"), RegDataType::Dword);
  EXPECT_EQ(reg.GetDataType("Text"), RegDataType::String);
  EXPECT_EQ(reg.GetDataType("Rect"), RegDataType::Binary);
  // Absent values report an Unknown type and a size of -1 instead of raising.
  EXPECT_EQ(reg.GetDataType("Missing"), RegDataType::Unknown);
  EXPECT_EQ(reg.GetDataSize("Rect"), 16);
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  // No message means neither the save nor the reload reported damage or a failure.
  EXPECT_TRUE(env.Dialogs().messages.empty());
}

TEST(RegStore, ReadsOfMissingOrMistypedValuesRaise) {
  testing_support::TempSettings env;
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
  reg.WriteString("Text", "12");
  reg.WriteInteger("Number", 12);
  unsigned char big[17] = {};
  reg.WriteBinaryData("Big", big, sizeof big);
  // Each typed read raises on a missing value or one of another type; ReadString alone returns an
  // empty string for a missing value, yet still raises for a dword.
  EXPECT_THROW(reg.ReadInteger("Missing"), RegistryError);
  EXPECT_THROW(reg.ReadInteger("Text"), RegistryError);
  EXPECT_THROW(reg.ReadBool("Text"), RegistryError);
  EXPECT_THROW(reg.ReadString("Number"), RegistryError);
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_THROW(reg.ReadFloat("Number"), RegistryError);
  EXPECT_THROW(reg.ReadFloat("Big"), RegistryError);  // not 8 bytes
  unsigned char buf[16];
  // A 17-byte value does not fit a 16-byte buffer, so the read raises instead of truncating.
  EXPECT_THROW(reg.ReadBinaryData("Big", buf, sizeof buf), RegistryError);
  EXPECT_THROW(reg.ReadBinaryData("Number", buf, sizeof buf), RegistryError);
  try {
    reg.ReadInteger("Text");
  } catch (const RegistryError& e) {
    // The error message names the value in quotes.
    EXPECT_NE(std::string(e.what()).find("'Text'"), std::string::npos);
  }
}

TEST(RegStore, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  testing_support::TempSettings env;
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Tessavar\\ORV", true));
  reg.WriteInteger("Version", 1);
  // Written in capitals, this replaces the value above, while the name keeps its first spelling,
  // as GetValueNames shows.
  reg.WriteInteger("VERSION", 2);
  reg.CloseKey();
  // Key paths match without regard to case, like value names.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tessavar\\orv", false));
  EXPECT_EQ(reg.ReadInteger("version"), 2);
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"Version"});
  EXPECT_TRUE(reg.DeleteValue("VerSion"));
  EXPECT_FALSE(reg.ValueExists("Version"));
  reg.CloseKey();
  // Deleting the only value leaves the keys above it in place.
  EXPECT_TRUE(reg.KeyExists("\\software\\TESSAVAR"));
}

TEST(RegStore, ValuesListInCreationOrderAndSubkeysInRegistryOrder) {
  testing_support::TempSettings env;
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\List", true));
    // Values written in this order must list in the same order, not sorted.
    for (const char* n : {"zeta", "alpha", "Mid"}) reg.WriteString(n, "");
    // The expected order sorts subkey names as text, so "10" comes before "2".
    for (const char* k : {"2", "10", "b", "0", "A", "1"}) ASSERT_TRUE(reg.CreateKey(k));
    reg.CloseKey();
  }
  env.Restart();
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\List", false));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"zeta", "alpha", "Mid"}));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"0", "1", "10", "2", "A", "b"}));
}

TEST(RegStore, KeysOpenRelativeAndDeleteWithTheirSubtree) {
  testing_support::TempSettings env;
  Registry reg;
  // Opening without create fails for a key that does not exist yet.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Tessavar\\ORV", false));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Tessavar\\ORV", true));
  // A path without a leading backslash opens relative to the current key.
  ASSERT_TRUE(reg.OpenKey("GUI\\MAIN", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Tessavar\\ORV\\GUI\\MAIN");
  reg.WriteInteger("Left", 3);
  // A leading backslash starts again from the root.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Tessavar\\ORV", false));
  EXPECT_TRUE(reg.HasSubKeys());
  // Deleting a key takes its subkeys and values with it; a second delete returns false.
  EXPECT_TRUE(reg.DeleteKey("GUI"));
  EXPECT_FALSE(reg.DeleteKey("GUI"));
  reg.CloseKey();
  EXPECT_FALSE(reg.KeyExists("\\Software\\Tessavar\\ORV\\GUI\\MAIN"));
  // OpenKeyReadOnly also fails once the key is gone.
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\Tessavar\\ORV\\GUI"));
}

// The deepest and longest key paths a file may hold are stored and read
// back; one beyond either bound is neither opened for creation nor saved.
TEST(RegStore, KeyPathsBeyondTheBoundsAreRefused) {
  testing_support::TempSettings env;
  std::string deepest, deeper;
  // kMaxKeyDepth parts of "\\k" reach the depth bound exactly; deeper adds one part beyond it.
  for (size_t i = 0; i < platform::kMaxKeyDepth; ++i) deepest += "\\k";
  deeper = deepest + "\\k";
  // Two names and the separator between them fill the path exactly.
  const std::string half(platform::kMaxKeyPathBytes / 2, 'x');
  const std::string longest = "\\" + half + "\\" + half.substr(1);
  // longer is one byte longer than longest; with an even bound of 10, half is five bytes and the
  // names plus separator come to 5 + 1 + 4 = 10.
  const std::string longer = "\\" + half + "\\" + half;
  {
    Registry reg;
    // Each bound-filling path is created and given a value, so the save must write it and the
    // reload read it back.
    for (const std::string& key : {deepest, longest}) {
      ASSERT_TRUE(reg.OpenKey(key, true)) << key.size();
      reg.WriteInteger("N", 1);
    }
    // One past either bound is refused both by OpenKey with create and by CreateKey.
    EXPECT_FALSE(reg.OpenKey(deeper, true));
    EXPECT_FALSE(reg.OpenKey(longer, true));
    EXPECT_FALSE(reg.CreateKey(deeper));
    EXPECT_FALSE(reg.CreateKey(longer));
    reg.CloseKey();
  }
  env.Restart();
  Registry reg;
  for (const std::string& key : {deepest, longest}) {
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.ReadInteger("N"), 1);
  }
  // After the restart neither over-long key exists, so neither was saved.
  EXPECT_FALSE(reg.KeyExists(deeper));
  EXPECT_FALSE(reg.KeyExists(longer));
  reg.CloseKey();
  EXPECT_TRUE(env.Dialogs().messages.empty());
}

TEST(RegStore, SaveReplacesTheFileAtomically) {
  testing_support::TempSettings env;
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\A", true));
  reg.WriteInteger("N", 1);
  reg.CloseKey();
  const std::string path = env.UserStore();
  const std::string first = ReadFile(path);
  // The store writes an integer as a dword line, which is how the file is searched here.
  ASSERT_NE(first.find("dword \"N\" 1"), std::string::npos);
  // A hard link keeps the old file: a save that wrote in place would change it.
  const std::string link = env.Path("old-link");
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  ASSERT_TRUE(reg.OpenKey("\\Software\\A", false));
  reg.WriteInteger("N", 2);
  reg.CloseKey();
  // The link still holds the first content, so the save wrote a new file and renamed it over the
  // old path instead of rewriting it.
  EXPECT_EQ(ReadFile(link), first);
  EXPECT_NE(ReadFile(path).find("dword \"N\" 2"), std::string::npos);
  // Only the store file remains in its folder, so the save left no temporary file behind.
  const QStringList left = QDir(QString::fromStdString(path.substr(0, path.rfind('/')))).entryList(QDir::Files);
  EXPECT_EQ(left, QStringList{"current_user.registry"});
}

// A key line `depth` keys deep, each named `name`.
std::string KeyLine(size_t depth, const std::string& name) {
  std::string line = "key";
  for (size_t i = 0; i < depth; ++i) line += " \"" + name + "\"";
  return line + "\n";
}

TEST(RegStore, DamagedFileKeepsWhatWasReadBeforeTheDamageIsKeptAsideAndIsReportedOnce) {
  // A valid header and one key with one value; the cases that append damage after these lines
  // check that they are still read.
  const std::string kSaved = "# Tessavar registry store 1\nkey \"Logons\" \"1\"\nsz \"UserID\" \"SCOTT\"\n";
  struct Case {
    std::string text;
    bool keepsSaved;  // the key "Logons\1" was read before the damage
    bool keepsA;      // the key "A" was read before the damage
  };
  // The first four cases are damaged from the start, so nothing is kept. The rest put a bad line
  // after key A: an out-of-range dword, a non-hex binary, a float line the store rejects, a
  // cut-off last line, a key too deep and a key name too long.
  const std::vector<Case> cases = {
      {"", false, false},                                                   // empty
      {"garbage\n", false, false},                                          // no header
      {"# Tessavar registry store 1\ndword \"N\" 1\n", false, false},       // value before a key
      {"# Tessavar registry store 1\nkey \"A\nsz \"x\" \"y\"\n", false, false},  // unclosed quote
      {kSaved + "key \"A\"\ndword \"N\" 99999999999\n", true, true},
      {kSaved + "key \"A\"\nbinary \"B\" \"0g\"\n", true, true},
      {kSaved + "key \"A\"\nfloat \"F\" 1\n", true, true},
      {kSaved + "key \"A\"\nsz \"Cut\" \"no end", true, true},            // a bad last line
      {kSaved + "key \"A\"\n" + KeyLine(platform::kMaxKeyDepth + 1, "k") + "dword \"N\" 1\n", true, true},
      {kSaved + "key \"A\"\n" + KeyLine(1, std::string(platform::kMaxKeyPathBytes + 1, 'x')), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testing_support::TempSettings env;
    // The damaged text is in place before any Registry loads the store.
    WriteFile(env.UserStore(), c.text);
    Registry reg;
    EXPECT_EQ(reg.OpenKey("\\A", false), c.keepsA);
    reg.CloseKey();
    // A write and close must still save despite the damage.
    ASSERT_TRUE(reg.OpenKey("\\Software\\New", true));
    reg.WriteInteger("N", 7);
    reg.CloseKey();
    // The load and the save together show exactly one message.
    ASSERT_EQ(env.Dialogs().messages.size(), 1u);
    EXPECT_NE(env.Dialogs().messages[0].text.find("壊れた箇所より前の設定だけを読み込みました"), std::string::npos);
    // The damaged file is kept aside, unchanged, under a ".damaged" name.
    EXPECT_EQ(ReadFile(env.UserStore() + ".damaged"), c.text);
    env.Restart();
    Registry reread;
    ASSERT_TRUE(reread.OpenKey("\\Software\\New", false));
    EXPECT_EQ(reread.ReadInteger("N"), 7);
    // After the restart the file written by the save holds the new value and whatever was
    // salvaged.
    ASSERT_EQ(reread.OpenKey("\\Logons\\1", false), c.keepsSaved);
    if (c.keepsSaved) {
      EXPECT_EQ(reread.ReadString("UserID"), "SCOTT");
    }
    reread.CloseKey();
    // No second message, because the reload finds the rewritten file whole.
    EXPECT_EQ(env.Dialogs().messages.size(), 1u);
  }
}

TEST(RegStore, SalvagedValuesAreSavedAtOnceSoARestartFindsThem) {
  testing_support::TempSettings env;
  // Nothing is written in this run, so Logons\\1 can reach the restart only if the salvage itself
  // was saved.
  WriteFile(env.UserStore(), "# Tessavar registry store 1\nkey \"Logons\" \"1\"\nsz \"Password\" \"x\"\nbad line\n");
  EXPECT_TRUE(Registry().KeyExists("\\Logons\\1"));
  env.Restart();
  EXPECT_TRUE(Registry().KeyExists("\\Logons\\1"));
  EXPECT_EQ(env.Dialogs().messages.size(), 1u);
}

TEST(RegStore, StoreIsPrivateToTheUser) {
  testing_support::TempSettings env;
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\A", true));
  reg.WriteString("Password", "secret");
  reg.CloseKey();
  struct stat folder {};
  struct stat file {};
  ASSERT_EQ(::stat(env.UserStore().substr(0, env.UserStore().rfind('/')).c_str(), &folder), 0);
  ASSERT_EQ(::stat(env.UserStore().c_str(), &file), 0);
  // The folder is open only to its owner and the file only readable and writable by its owner,
  // since values such as passwords are stored.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
}

// A save that cannot be written is shown once; nothing raises, the run goes
// on, and the pending changes reach the file once it can be written again.
TEST(RegStore, FailingSaveIsShownOnceNeverRaisesAndIsRetried) {
  testing_support::TempSettings env;
  // A file where the store's folder belongs: no save can succeed, even as root.
  const std::string folder = env.UserStore().substr(0, env.UserStore().rfind('/'));
  WriteFile(folder, "not a folder");
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\A", true));
    reg.WriteInteger("N", 1);
    // CloseKey saves; its failure is shown, not thrown.
    EXPECT_NO_THROW(reg.CloseKey());
    platform::KeyScope scope(reg);
    ASSERT_TRUE(reg.OpenKey("\\Software\\A", true));
    reg.WriteInteger("M", 2);
  }
  // Both writes failed to save, yet only one message was shown.
  ASSERT_EQ(env.Dialogs().messages.size(), 1u);
  EXPECT_NE(env.Dialogs().messages[0].text.find("保存できません"), std::string::npos);
  EXPECT_EQ(env.Dialogs().messages[0].flags, 0x10u);
  // Removing the blocking file lets the next save create the folder.
  ASSERT_EQ(::unlink(folder.c_str()), 0);
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\B", true));
  // This fresh Registry's save also writes N and M from before, so the pending changes outlived
  // the Registry that made them.
  reg.CloseKey();
  env.Restart();
  ASSERT_TRUE(reg.OpenKey("\\Software\\A", false));
  EXPECT_EQ(reg.ReadInteger("N"), 1);
  EXPECT_EQ(reg.ReadInteger("M"), 2);
}

// Two running copies of the program: each loads the store before either
// saves, then they save in turn. Every change of both survives, deletions
// included.
TEST(RegStore, TwoRunningCopiesNeverLoseEachOthersChanges) {
  testing_support::TempSettings env;
  {
    Registry seed;
    ASSERT_TRUE(seed.OpenKey("\\ORV\\DATABASE\\0", true));
    seed.WriteString("UserID", "OLD");
    ASSERT_TRUE(seed.OpenKey("\\ORV\\GUI\\MAIN", true));
    seed.WriteInteger("Width", 100);
    seed.CloseKey();
  }
  env.Restart();
  // Ready must hold before forking, so both processes share a working handshake.
  const TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The second copy: its own stores, loaded now.
    platform::ForgetSharedStores();
    Registry reg;
    bool ok = reg.OpenKey("\\ORV\\DATABASE", false);
    // The child has loaded before it signals, so both loads precede any save.
    steps.TellParent();
    // ok chains every step, so any failure in the child shows as exit code 1 rather than as an
    // assertion inside the forked process.
    ok = ok && steps.AwaitParent();
    ok = ok && reg.OpenKey("\\ORV\\DATABASE\\2", true);
    reg.WriteString("UserID", "SECOND");
    reg.CloseKey();
    ok = ok && reg.OpenKey("\\ORV\\GUI\\OBJECT", true);
    reg.WriteInteger("TreeWidth", 222);
    reg.CloseKey();
    steps.TellParent();
    ::_exit(ok ? 0 : 1);
  }
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\ORV\\DATABASE", false));
  reg.CloseKey();
  ASSERT_TRUE(steps.AwaitChild());  // both copies have loaded the store
  ASSERT_TRUE(reg.OpenKey("\\ORV\\DATABASE\\1", true));
  reg.WriteString("UserID", "FIRST");
  reg.CloseKey();
  // Key 0 was loaded by both copies; its deletion must survive the child's later save.
  ASSERT_TRUE(reg.DeleteKey("\\ORV\\DATABASE\\0"));
  ASSERT_TRUE(steps.TellChild());
  ASSERT_TRUE(steps.AwaitChild());  // the second copy has saved
  // This save comes after the child's and must keep the child's additions while writing the
  // parent's change.
  ASSERT_TRUE(reg.OpenKey("\\ORV\\GUI\\MAIN", true));
  reg.WriteInteger("Width", 300);
  reg.CloseKey();
  EXPECT_TRUE(TChildSteps::EndedWell(child));

  env.Restart();
  Registry after;
  ASSERT_TRUE(after.OpenKey("\\ORV\\DATABASE", false));
  // Key 0 stays deleted, and the new keys of both copies exist.
  EXPECT_EQ(after.GetKeyNames(), (std::vector<std::string>{"1", "2"}));
  ASSERT_TRUE(after.OpenKey("\\ORV\\DATABASE\\2", false));
  EXPECT_EQ(after.ReadString("UserID"), "SECOND");
  ASSERT_TRUE(after.OpenKey("\\ORV\\GUI\\MAIN", false));
  EXPECT_EQ(after.ReadInteger("Width"), 300);
  ASSERT_TRUE(after.OpenKey("\\ORV\\GUI\\OBJECT", false));
  EXPECT_EQ(after.ReadInteger("TreeWidth"), 222);
  after.CloseKey();
}

TEST(RegStore, ASecondDamagedFileDoesNotReplaceTheFirstCopy) {
  testing_support::TempSettings env;
  WriteFile(env.UserStore(), "first\n");
  // Loading damaged text sets it aside as .damaged.
  EXPECT_FALSE(Registry().KeyExists("\\A"));
  env.Restart();
  WriteFile(env.UserStore(), "second\n");
  EXPECT_FALSE(Registry().KeyExists("\\A"));
  // The second damaged file gets a numbered name, so the first copy stays.
  EXPECT_EQ(ReadFile(env.UserStore() + ".damaged"), "first\n");
  EXPECT_EQ(ReadFile(env.UserStore() + ".damaged.1"), "second\n");
}

TEST(RegStore, LocalMachineRootIsReadOnly) {
  testing_support::TempSettings env;
  WriteFile(env.Path("etc") + "/Tessavar/local_machine.registry",
            "# Tessavar registry store 1\nkey \"Software\" \"VELMORA\"\nsz \"Path\" \"/opt\"\n");
  // The LocalMachine root reads its file from the etc folder of the test environment.
  Registry reg(RegRoot::LocalMachine);
  // In this root, create fails for a missing key, while an existing key still opens with create.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Other", true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\VELMORA", true));
  EXPECT_EQ(reg.ReadString("Path"), "/opt");
  // Writing raises and deleting returns false.
  EXPECT_THROW(reg.WriteString("Path", "x"), RegistryError);
  EXPECT_FALSE(reg.DeleteKey("\\Software"));
  reg.CloseKey();
}

// A save of the settings killed before its rename leaves a copy of the
// store, saved logons included, beside it; the next save removes it.
TEST(RegStore, ASaveRemovesTheCopyAKilledSaveLeft) {
  testing_support::TempSettings env;
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\ORV\\DATABASE\\0", true));
    reg.WriteString("UserID", "ADMIN");
    reg.CloseKey();
  }
  const QFileInfo store(QString::fromStdString(env.UserStore()));
  const QString leftover = store.filePath() + ".orvsave.k1LLed";
  QFile::copy(store.filePath(), leftover);
  QFile file(leftover);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The leftover copy is dated a day back before the restart.
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
  file.close();
  env.Restart();
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\ORV\\DATABASE\\0", true));
  reg.WriteString("UserID", "OTHER");
  reg.CloseKey();
  // Only the store file remains in its folder; the leftover copy is gone.
  EXPECT_EQ(store.dir().entryList(QDir::Files), QStringList{store.fileName()});
}

}  // namespace

namespace {

// Two copies of the program, each with its own store loaded before either
// saves, hold two settings in two keys. Each changes what its case says and
// then saves as the option save does: it writes back every setting it
// holds, changed or not, closing (and so saving) each key in turn, so that
// the second key is written after the file was read again. A setting the
// file lacked was taken as its default, as the option load does.
TEST(RegStore, WritingBackValuesACopyNeverChangedKeepsTheOtherCopysNewerOnes) {
  // Two keys under one parent, each holding a dword N.
  const std::vector<std::string> kKeys[] = {{"ORV", "FIRST"}, {"ORV", "SECOND"}};
  constexpr int32_t kLoaded = 1;
  struct Case {
    const char* name;
    bool fileBefore;  // false: the first start of both
    int firstChanges;   // the key whose setting the first copy changes
    int secondChanges;  // the same key: the later save wins
    bool firstSavesFirst;
    int32_t expected[2];
  };
  // For example, in the first case the first copy sets SECOND to 2 and the second sets FIRST to 3;
  // each also writes back the other key unchanged as kLoaded, yet both new values survive, giving
  // {3, 2}. In the fourth case both change SECOND, the second saves last with 3, and FIRST stays
  // kLoaded.
  const Case cases[] = {
      {"different settings, first saves first", true, 1, 0, true, {3, 2}},
      {"different settings, second saves first", true, 1, 0, false, {3, 2}},
      {"different settings at the first start", false, 0, 1, true, {2, 3}},
      {"one setting, first saves first", true, 1, 1, true, {kLoaded, 3}},
      {"one setting, second saves first", true, 1, 1, false, {kLoaded, 2}},
      {"one setting at the first start", false, 0, 0, false, {2, kLoaded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempSettings env;
    const std::string path = env.UserStore();
    if (c.fileBefore) {
      platform::RegStore seed(path, false);
      // Seeds both keys with kLoaded, so the copies load a file that holds them.
      for (const auto& key : kKeys) seed.SetValue(key, {"N", RegDataType::Dword, kLoaded, {}});
      ASSERT_TRUE(seed.Flush());
    }
    platform::RegStore first(path, false);
    // Both stores load the file before either saves.
    platform::RegStore second(path, false);
    struct Copy {
      platform::RegStore& store;
      int32_t held[2];
    };
    Copy copies[] = {{first, {kLoaded, kLoaded}}, {second, {kLoaded, kLoaded}}};
    for (Copy& copy : copies)
      for (const auto& key : kKeys) copy.store.NoteRead(key, {"N", RegDataType::Dword, kLoaded, {}});
    copies[0].held[c.firstChanges] = 2;
    // Each copy holds its new value only in the key its case names; the other key stays kLoaded.
    copies[1].held[c.secondChanges] = 3;
    auto save = [&](Copy& copy) {
      for (int k = 0; k < 2; ++k) {
        copy.store.SetValue(kKeys[k], {"N", RegDataType::Dword, static_cast<uint32_t>(copy.held[k]), {}});
        ASSERT_TRUE(copy.store.Flush());
      }
    };
    save(copies[c.firstSavesFirst ? 0 : 1]);
    save(copies[c.firstSavesFirst ? 1 : 0]);
    platform::RegStore after(path, false);
    for (int k = 0; k < 2; ++k) {
      const platform::RegKey* key = &after.Root();
      // Walks the key path from the root; a missing part leaves null, which the next assertion
      // catches.
      for (const auto& part : kKeys[k]) key = key ? key->Sub(part) : nullptr;
      ASSERT_NE(key, nullptr);
      ASSERT_NE(key->Value("N"), nullptr);
      EXPECT_EQ(key->Value("N")->dword, static_cast<uint32_t>(c.expected[k])) << "key " << k;
    }
  }
}

}  // namespace
