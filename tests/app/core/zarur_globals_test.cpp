/*
 * Tests the process-wide folder settings, the private permissions and link refusal for the files
 * kept there, and the reversible password scrambling. ResolveFolders is checked as a pure
 * function; InitFolders, SaveSQLLogIndex and SaveWhereHistory run against the temporary locations
 * that TempSettings supplies. Tests that set the global SQLLogFiles clear it again so later tests
 * start with an empty list.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "app/core/ovreg.h"
#include "app/core/ovsqllog.h"
#include "app/core/ovwhere.h"
#include "app/core/zarur.h"
#include "tests/platform/temp_settings.h"

namespace {

TEST(Folders, ResolveWithTrailingSlashAndFallBackToTheProgramFolder) {
  struct Case {
    std::string exe, docs, data;
    std::string program, user, share;
  };
  // Each folder gains a trailing slash, and the data folder gains "ORV/": for
  // "/home/u/.local/share" ShareDir becomes "/home/u/.local/share/ORV/". An empty documents folder
  // falls back to the program folder. An empty data folder also gives the program folder, with no
  // "ORV/" added.
  const Case cases[] = {
      {"/opt/orv/bin/orv", "/home/u/Documents", "/home/u/.local/share", "/opt/orv/bin/", "/home/u/Documents/",
       "/home/u/.local/share/ORV/"},
      {"/orv", "/home/u/Documents/", "/data/", "/", "/home/u/Documents/", "/data/ORV/"},
      {"/opt/orv/orv", "", "/d", "/opt/orv/", "/opt/orv/", "/d/ORV/"},
      {"/opt/orv/orv", "/docs", "", "/opt/orv/", "/docs/", "/opt/orv/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe + " | " + c.docs + " | " + c.data);
    const TovFolders f = ResolveFolders(c.exe, c.docs, c.data);
    EXPECT_EQ(f.ProgramDir, c.program);
    EXPECT_EQ(f.UserDir, c.user);
    EXPECT_EQ(f.ShareDir, c.share);
  }
}

TEST(Folders, InitFoldersCreatesTheUserAndSharedFolders) {
  testing_support::TempSettings env;
  InitFolders();
  // The expected paths show that InitFolders takes the documents and data locations from the
  // settings env provides.
  EXPECT_EQ(UserDir, env.Path("docs") + "/");
  EXPECT_EQ(ShareDir, env.Path("data") + "/ORV/");
  // ProgramDir is the folder of the running test binary.
  EXPECT_TRUE(ProgramDir.ends_with("/tests/app/"));
  EXPECT_TRUE(QDir(QString::fromStdString(UserDir)).exists());
  EXPECT_TRUE(QDir(QString::fromStdString(ShareDir)).exists());
}

// A first start under the usual umask: the program's own folders and the
// files it keeps there are the user's alone; a folder found open is closed.
TEST(Folders, AFirstStartMakesTheProgramsFoldersAndFilesPrivate) {
  testing_support::TempSettings env;
  const mode_t saved = ::umask(022);
  // The data parent exists beforehand, so the mode checked is the one InitFolders gives the ORV
  // folder it creates itself.
  QDir().mkpath(QString::fromStdString(env.Path("data")));
  InitFolders();
  AppOption.TempDir = ShareDir + "temp/";
  LoadSQLLogIndex();
  SQLLogFiles = {"SQLLOG1.SQL"};
  SaveSQLLogIndex();
  ::umask(saved);
  // Returns only the permission bits. A path that cannot be stat'ed gives 0, which fails every
  // comparison below.
  const auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  };
  EXPECT_EQ(mode(ShareDir), 0700u);
  EXPECT_EQ(mode(ShareDir + "temp"), 0700u);
  EXPECT_EQ(mode(ShareDir + "temp/" + kSQLLogIndex), 0600u);
  EXPECT_EQ(mode(UserDir), 0755u) << "the documents folder is the user's to set";
  // Opens the shared folder to others to show that a later InitFolders narrows an existing folder
  // back to 0700.
  ASSERT_EQ(::chmod(ShareDir.c_str(), 0755), 0);
  InitFolders();
  EXPECT_EQ(mode(ShareDir), 0700u);
  // Clears the global list so later tests do not save this entry.
  SQLLogFiles.clear();
}

// Links planted at the fixed names of the history files are not followed:
// the save fails with its message and what the link leads to stays.
TEST(Folders, HistoryFilesAreNeverWrittenThroughALink) {
  testing_support::TempSettings env;
  AppOption.TempDir = env.Path("work") + "/";
  QDir().mkpath(QString::fromStdString(AppOption.TempDir));
  const std::string victim = env.Path("victim.txt");
  { std::ofstream(victim) << "keep"; }
  const auto plant = [&](const std::string& name) {
    // Each link points at victim, so any write that follows a link would replace "keep".
    ASSERT_EQ(::symlink(victim.c_str(), (AppOption.TempDir + name).c_str()), 0) << name;
  };
  plant(kSQLLogIndex);
  SQLLogFiles = {"SQLLOG1.SQL"};
  EXPECT_THROW(SaveSQLLogIndex(), std::runtime_error);
  SQLLogFiles.clear();
  // "%.%.ini" is the history file name this test expects for schema "%" and table "%".
  plant("%.%.ini");
  EXPECT_THROW(SaveWhereHistory("%", "%", {"NAME LIKE 'A%'"}), std::runtime_error);
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep");
}

// Texts made by an independent implementation of the scheme, with the key
// and the three fillers chosen.
struct Vector {
  std::string password;
  // These are passed to ScramblePasswordWith in this order: the key and then the three fillers.
  int key, filler1, filler2, filler3;
  std::string text;
};
// The cases cover an ASCII password, a key of 0 with fillers at 15 and 0, and a multi-byte
// password. Each text must come out exactly and must also unscramble back to its password.
const Vector kVectors[] = {
    {"Pw", 5, 3, 7, 11,
     "[>[=_;<@~]?#!,.:|>[=_;<@~]?#!,.:|>[=_;<@~]?#!,.:|>[=_;<@~]?#!,.?,_<[?|:.,!#?]~@<;_=[>|:.,!#?]~@<;_=[>|:.,!#?]~@<;"
     "_=[>|:.,!#?]~@<;_=."},
    {"tiger", 0, 15, 0, 15,
     "]<@~]?#!,.:|>[=_;<@~]?#!,.:|>[=_;<@~]?#!,.:|>[=_;<@~]?#!,.:|!.:||]?=,.:>[>|:.,!#?]~@<;_=[>|:.,!#?]~@<;_=[>|:.,!#?]~@"
     "<;_=[>|:.,!#?]~?"},
    {"パス", 15, 0, 9, 2,
     "|@~]?#!,.:|>[=_;<@~]?#!,.:|>[=_;<@~]?#!,.:|>[=_;<@~]?#!,.:|~!@,:??];_;[[?[>|:.,!#?]~@<;_=[>|:.,!#?]~@<;_=[>|:.,!#?]~"
     "@<;_=[>|:.,!#?]@"},
};

TEST(PasswordScrambling, FixedVectorsScrambleAndUnscramble) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.password);
    EXPECT_EQ(ScramblePasswordWith(v.password, v.key, v.filler1, v.filler2, v.filler3), v.text);
    EXPECT_EQ(UnscramblePassword(v.text), v.password);
  }
}

// Six scrambles of one password must differ at least once, so ScramblePassword draws its key and
// fillers anew on each call. Every text uses only the 16 symbols in alphabet. It is 132 characters
// long, or 144 for a 70-byte password. Leading and trailing blanks do not survive the round trip.
TEST(PasswordScrambling, RandomTextsRoundTripWithTheSpecifiedLength) {
  const std::string alphabet = "]~@<;_=[>|:.,!#?";
  struct Case {
    std::string password;
    size_t length;
    std::string back;
  };
  const Case cases[] = {
      {"x", 132, "x"},
      {std::string(70, 'a'), 144, std::string(70, 'a')},
      {"pass word ", 132, "pass word"},  // the own trailing blank is lost with the padding
      {"  lead", 132, "lead"},
      {"日本語パスワード", 132, "日本語パスワード"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    std::set<std::string> texts;
    for (int i = 0; i < 6; ++i) {
      const std::string text = ScramblePassword(c.password);
      EXPECT_EQ(text.size(), c.length);
      EXPECT_EQ(text.find_first_not_of(alphabet), std::string::npos);
      EXPECT_EQ(UnscramblePassword(text), c.back);
      texts.insert(text);
    }
    EXPECT_GT(texts.size(), 1u);
  }
}

// Empty input scrambles to empty. Texts too short to hold a password unscramble to empty. Text in
// no valid form still decodes to at most 64 bytes rather than failing.
TEST(PasswordScrambling, EmptyShortAndForeignTextsDoNotFail) {
  EXPECT_EQ(ScramblePassword(""), "");
  EXPECT_EQ(UnscramblePassword(""), "");
  EXPECT_EQ(UnscramblePassword("a"), "");
  EXPECT_EQ(UnscramblePassword("]~@"), "");
  const std::string foreign(132, 'Z');
  const std::string decoded = UnscramblePassword(foreign);  // some bytes, no failure
  EXPECT_LE(decoded.size(), 64u);
}

}  // namespace
