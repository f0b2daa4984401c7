#include "app/core/ovrunner.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovreg.h"
#include "platform/process.h"
#include "platform/savefile.h"
#include "tests/platform/temp_settings.h"
#include "tests/standin/odbc_fixture.h"
#include "ui/core/ovworkbook.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kToolBin = TEST_BINARY_DIR "/standin/symfoware/tools/bin";

TEST(CommandLineSplit, FollowsTheWindowsQuotingRules) {
  struct Case {
    std::string line;
    Lines args;
  };
  const Case cases[] = {
      {"rdbprt -m DB", {"rdbprt", "-m", "DB"}},
      {"  rdbprt\t-m   DB  ", {"rdbprt", "-m", "DB"}},
      {"rdbprt -f \"/tmp/my dir/t.rdbprt\"", {"rdbprt", "-f", "/tmp/my dir/t.rdbprt"}},
      {"\"/opt/sym bin/rdbprt\" -m DB", {"/opt/sym bin/rdbprt", "-m", "DB"}},
      {"t a\"b c\"d", {"t", "ab cd"}},
      {"t \"a\"\"b\"", {"t", "a\"b"}},
      {"t a\\\"b", {"t", "a\"b"}},
      {"t a\\\\\"b c\"", {"t", "a\\b c"}},
      {"t a\\\\b", {"t", "a\\\\b"}},
      {"t \"\"", {"t", ""}},
      {"t -u user/pass word", {"t", "-u", "user/pass", "word"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << c.line;
}

// Names put into a tool's command line reach it as one argument each,
// whatever they hold; plain names are written as they are.
TEST(QuoteArgument, EveryTextComesBackAsOneArgument) {
  const std::string names[] = {"ORVSAMPLE", "MY DSN",  "A\"B",      "A\\",      "A\\\"B", "A;rm -rf ~",
                               "$(id)",     "`id`",    "a'b",       "",           "\t",      "DB.SPACE 1",
                               "日本語 名", "C:\\x\\", "\"\"", "A&&B|C>D"};
  for (const std::string& name : names) {
    const Lines args = platform::SplitCommandLine("rdbinf -p " + platform::QuoteArgument(name) + " -x");
    EXPECT_EQ(args, (Lines{"rdbinf", "-p", name, "-x"})) << name;
  }
  EXPECT_EQ(platform::QuoteArgument("ORVSAMPLE.DBSPACE1"), "ORVSAMPLE.DBSPACE1");
  EXPECT_EQ(platform::QuoteArgument("/tmp/ORV/temp/T.rdbprt"), "/tmp/ORV/temp/T.rdbprt");
}

TEST(QuoteArgument, AFilePathIsNeverTakenForAnOption) {
  const std::pair<const char*, const char*> cases[] = {
      {"-f", "./-f"}, {"-my file", "\"./-my file\""}, {"/tmp/-x", "/tmp/-x"}, {"./-x", "./-x"}, {"data.dat", "data.dat"}};
  for (const auto& [path, argument] : cases) {
    EXPECT_EQ(platform::QuotePathArgument(path), argument) << path;
    EXPECT_EQ(platform::SplitCommandLine("rdbunl " + platform::QuotePathArgument(path)).back(),
              std::string(path).starts_with('-') ? std::string("./") + path : path);
  }
}

TEST(OutputLines, SplitAtLineFeedWithCarriageReturnsRemovedAndTheLastLineKept) {
  platform::OutputLines one(1);
  one.Add(0, "a\r\nb\nc");
  EXPECT_EQ(one.Finish(), (Lines{"a", "b", "c"}));
  platform::OutputLines blank(1);
  blank.Add(0, "a\r\n\r\nb\r\n");
  EXPECT_EQ(blank.Finish(), (Lines{"a", "", "b"}));
  EXPECT_EQ(platform::OutputLines(1).Finish(), Lines{});
}

TEST(OutputLines, ALineUnfinishedOnOneStreamTakesNothingOfTheOther) {
  platform::OutputLines lines(2);
  lines.Add(0, "rdbprt: 復帰");
  lines.Add(1, "warning\r\n");
  lines.Add(0, "コード 12\r\nlast");
  lines.Add(1, "err tail");
  EXPECT_EQ(lines.Finish(), (Lines{"warning", "rdbprt: 復帰コード 12", "last", "err tail"}));
}

TEST(OutputLines, Cp932OutputIsConverted) {
  // "復帰コード 00" in CP932.
  const std::string cp932 = "\x95\x9c\x8b\x41\x83\x52\x81\x5b\x83\x68 00";
  EXPECT_EQ(platform::DecodeToolOutput(cp932), "復帰コード 00");
  EXPECT_EQ(platform::DecodeToolOutput("復帰コード 00"), "復帰コード 00");
}

TEST(ReturnCode, TheFirstReturnCodeLineDecides) {
  struct Case {
    Lines lines;
    std::optional<std::string> failing;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"no code here"}, std::nullopt},
      {{"x", "rdbprtが正常終了しました 復帰コード 00"}, std::nullopt},
      {{"rdbprtが異常終了しました 復帰コード 12"}, "rdbprtが異常終了しました 復帰コード 12"},
      {{"復帰コード 12", "復帰コード 00"}, "復帰コード 12"},
      {{"復帰コード 00", "復帰コード 12"}, std::nullopt},
      {{"復帰コード 0"}, "復帰コード 0"},
      {{"復帰コード  00"}, "復帰コード  00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailingReturnCodeLine(c.lines), c.failing) << ::testing::PrintToString(c.lines);
}

class RunnerTest : public ::testing::Test {
 protected:
  RunnerTest() {
    AppOption = {};
    AppOption.TempDir = env.Path("work") + "/";
    AppOption.SleepTime = 70;
    const char* path = std::getenv("PATH");
    testing_support::TempSettings::Set("PATH", kToolBin + ":" + (path ? path : ""));
    unsetenv("SYMFOWARE_TOOL_FAIL");
  }
  // A test may take every tool off the PATH; the next test of the process
  // finds the PATH this one found.
  ~RunnerTest() override { testing_support::TempSettings::Set("PATH", savedPath_); }

  // A shell one-liner as a command line; the runner itself uses no shell.
  static std::string Shell(const std::string& script) { return "sh -c \"" + script + "\""; }

  void CreateSample() {
    odbc.CreateStandin("ORVUSER", "pw");
  }

  const std::string savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  testing_support::TempSettings env;
  testing_odbc::OdbcFixture odbc;
};

TEST_F(RunnerTest, StandardErrorIsMergedAndCarriageReturnsGo) {
  Lines lines{"kept"};
  ASSERT_TRUE(RunCommand(Shell("printf 'out\\r\\n'; printf 'err\\r\\n' 1>&2"), lines, true));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "kept");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "out"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "err"), 1);
}

TEST_F(RunnerTest, BothPipesAreReadToTheirEndAndTheLastLineIsKept) {
  // Far more than a pipe holds on each stream, so a runner that stops at
  // the process end or reads one pipe only would lose lines or hang.
  const int count = 30000;
  Lines lines;
  ASSERT_TRUE(RunCommand(Shell("yes out | head -n " + std::to_string(count) + "; yes err | head -n " +
                               std::to_string(count) + " 1>&2; printf 'tail'"),
                         lines, true));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "out"), count);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "err"), count);
  EXPECT_EQ(lines.back(), "tail");
}

TEST_F(RunnerTest, AFailingCodeOnAnUnterminatedLastLineIsNotLost) {
  platform::ScriptedDialogs& dialogs = env.Dialogs();
  Lines lines;
  EXPECT_FALSE(RunCommand(Shell("printf 'report\\r\\n復帰コード 12'"), lines, true));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, std::string(kCommandFailed) + "復帰コード 12");
  EXPECT_EQ(dialogs.messages[0].flags & 0xF0u, 0x10u);
  EXPECT_EQ(lines, (Lines{"report", "復帰コード 12"}));
}

TEST_F(RunnerTest, EmptyOutputFailsOnlyOnRequestAndSilently) {
  Lines lines;
  EXPECT_FALSE(RunCommand("true", lines, true));
  EXPECT_TRUE(RunCommand("true", lines, false));
  EXPECT_TRUE(RunCommandQuiet("true", lines));
  EXPECT_TRUE(env.Dialogs().messages.empty());
}

TEST_F(RunnerTest, OutputWithoutAReturnCodeLineAndANonZeroExitSucceeds) {
  Lines lines;
  EXPECT_TRUE(RunCommand(Shell("echo listed; exit 3"), lines, true));
  EXPECT_EQ(lines, Lines{"listed"});
}

TEST_F(RunnerTest, AMissingToolFailsSilently) {
  Lines lines;
  EXPECT_FALSE(RunCommand("rdbno-such-tool -m DB", lines, false));
  EXPECT_FALSE(RunCommandQuiet("rdbno-such-tool -m DB", lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(env.Dialogs().messages.empty());
}

TEST_F(RunnerTest, QuietRunFailsOnACodeWithoutAMessage) {
  Lines lines;
  EXPECT_FALSE(RunCommandQuiet(Shell("echo '復帰コード 08'"), lines));
  EXPECT_TRUE(env.Dialogs().messages.empty());
}

TEST_F(RunnerTest, DatabaseSpaceControlFilePausesEveryPassOfRunCommandOnly) {
  AppOption.SleepTime = 300;
  QFile control(QString::fromStdString(OwnWorkFolder() + kDbSpaceControlFile));
  ASSERT_TRUE(control.open(QIODevice::WriteOnly));
  control.write("CREATE DBSPACE SPACE1 ALLOCATE FILE /x SIZE 10M;\r\n");
  control.close();
  Lines lines;
  QElapsedTimer timer;
  timer.start();
  RunCommandQuiet("true", lines);
  EXPECT_LT(timer.elapsed(), AppOption.SleepTime);
  timer.restart();
  RunCommand("true", lines, false);
  EXPECT_GE(timer.elapsed(), AppOption.SleepTime);
  // Another text, or another case, makes no pause.
  ASSERT_TRUE(control.open(QIODevice::WriteOnly | QIODevice::Truncate));
  control.write("create dbspace SPACE1;\r\n");
  control.close();
  timer.restart();
  RunCommand("true", lines, false);
  EXPECT_LT(timer.elapsed(), AppOption.SleepTime);
}

TEST_F(RunnerTest, WriteTempFileWritesOneLineAndReturnsThePathAsOneArgument) {
  // The program's own folder in the work folder: no other program writes there.
  const std::string base = OwnWorkFolder();
  EXPECT_EQ(base, AppOption.TempDir + "orv." + std::to_string(::getpid()) + "/");
  for (const std::string& sub : {std::string("ctl/t.rdbprt"), std::string("UPPER.TXT")}) {
    const std::string path = WriteTempFile(sub, "TABLE (S.T)");
    EXPECT_EQ(platform::SplitCommandLine("rdbprt -f " + path).back(), base + sub);
    QFile file(QString::fromStdString(base + sub));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "TABLE (S.T)\r\n");
  }
  // Blanks, quotes and backslashes in the work folder never split the
  // path into more arguments.
  for (const std::string& folder : {env.Path("my work") + "/", env.Path("a\\\" -x \\") + "/"}) {
    AppOption.TempDir = folder;
    const std::string path = WriteTempFile("T.rdbprt", "x");
    EXPECT_EQ(platform::SplitCommandLine("rdbprt -f " + path),
              (std::vector<std::string>{"rdbprt", "-f", folder + "orv." + std::to_string(::getpid()) + "/T.rdbprt"}))
        << folder;
  }
}

// A link planted at a work file's fixed name is never followed: the write
// is refused with the program's message and the link's target stays.
TEST_F(RunnerTest, WriteTempFileRefusesALinkAtItsName) {
  const std::string victim = env.Path("victim.txt");
  std::ofstream(victim) << "keep";
  for (const std::string name : {"plan2N.rdbexecsql", "ORVUSER.T1.rdbprt", "routine.txt", "ovimp.sh"}) {
    const std::string link = OwnWorkFolder() + name;
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    try {
      WriteTempFile(name, "DROP TABLE T1");
      ADD_FAILURE() << name << " was written through the link";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), platform::CannotWriteText(link, ELOOP));
    }
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep") << name;
  }
}

// What a killed program left in its own folder goes at the next start: the
// user's folder with the user's lock file in it, the lock free. A folder
// whose program still runs, one without the lock (none the program is
// shown to have made), and anything of another account's stay.
TEST_F(RunnerTest, LeftoverWorkFilesOfEndedProgramsAreRemovedOnly) {
  const std::string work = AppOption.TempDir;
  const std::string own = OwnWorkFolder();
  std::ofstream(own + "T.rdbprt") << "TABLE (S.T)";
  // A process that has ended, and one that runs (this test's parent).
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string endedName = "orv." + std::to_string(ended);
  const std::string runningName = "orv." + std::to_string(::getppid());
  enum class Lock { Free, Held, Missing, Foreign };
  struct Case {
    std::string name;
    Lock lock;
    bool removed;
  };
  constexpr uid_t kOtherAccount = 65534;
  const bool canGiveAway = ::getuid() == 0;
  std::vector<Case> cases = {
      {"orv.999999991", Lock::Free, true},     // killed: its lock went with it
      {"orv.999999992", Lock::Held, false},    // still running
      {endedName, Lock::Missing, false},       // no lock: the user's own folder of that name
      {runningName, Lock::Missing, false},     // a process of that number runs
      {"orv.12x", Lock::Free, false},          // not a program's folder
      {"orvsave.1", Lock::Free, false},
  };
  if (canGiveAway) cases.push_back({"orv.999999993", Lock::Foreign, false});
  std::vector<int> held;
  for (const Case& c : cases) {
    const std::string folder = work + c.name + "/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    std::ofstream(folder + "ORDERS.rdbprt.orvsave.k1LLed") << "TABLE (S.ORDERS)";
    if (c.lock == Lock::Missing) continue;
    std::ofstream(folder + ".lock");
    if (c.lock == Lock::Foreign) {
      ASSERT_EQ(::chown((folder + ".lock").c_str(), kOtherAccount, kOtherAccount), 0);
    }
    if (c.lock == Lock::Held) {
      held.push_back(::open((folder + ".lock").c_str(), O_RDWR | O_CLOEXEC));
      ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0);
    }
  }
  // An ended program's folder that holds another account's file: the
  // user's files go, that file and its folder stay.
  const std::string shared = work + "orv.999999994/";
  if (canGiveAway) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(shared + "sub")));
    std::ofstream(shared + ".lock");
    std::ofstream(shared + "rdbprt.txt") << "TABLE (S.T)";
    std::ofstream(shared + "sub/theirs") << "x";
    ASSERT_EQ(::chown((shared + "sub/theirs").c_str(), kOtherAccount, kOtherAccount), 0);
  }
  // An ended program's folder with links in it: the links stay, and so
  // does all they lead to.
  const std::string linked = work + "orv.999999995/";
  const std::string outside = env.Path("outside") + "/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(linked)));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(outside)));
  std::ofstream(linked + ".lock");
  std::ofstream(outside + "report.xlsx.orvsave.k1LLed") << "the user's";
  ASSERT_EQ(::symlink(outside.c_str(), (linked + "folder").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "report.xlsx.orvsave.k1LLed").c_str(), (linked + "file").c_str()), 0);
  std::ofstream(work + "orv.5") << "a file of that name";
  RemoveLeftoverWorkFiles();
  EXPECT_EQ(QDir(QString::fromStdString(linked)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"file", "folder"}));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(outside + "report.xlsx.orvsave.k1LLed")));
  for (const Case& c : cases)
    EXPECT_EQ(QDir(QString::fromStdString(work + c.name)).exists(), !c.removed) << c.name;
  EXPECT_TRUE(QFile::exists(QString::fromStdString(work + "orv.5")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(own + "T.rdbprt")));
  if (canGiveAway) {
    EXPECT_EQ(QDir(QString::fromStdString(shared)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"sub"});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(shared + "sub/theirs")));
  }
  for (int fd : held) ::close(fd);
}

// A work folder that is not the user's alone, or that sits in a folder
// others may change, is refused before the program's own folder is made
// in it, and the start's clean-up leaves it as it is.
TEST_F(RunnerTest, AWorkFolderOthersMayChangeIsRefused) {
  const auto made = [&](const std::string& name, mode_t mode) {
    const std::string path = env.Path(name);
    EXPECT_EQ(::mkdir(path.c_str(), mode), 0) << name;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << name;
    return path;
  };
  struct Case {
    std::string folder;
    std::string named;  // the folder the message names
    const char* reason;
  };
  const std::string open = made("open", 0777);
  std::vector<Case> cases = {
      {open, open, "他の利用者も書き込めるフォルダです"},
      {made("open/inner", 0700), open, "他の利用者も書き込めるフォルダです"},
  };
  const std::string foreign = made("foreign", 0777);
  if (::chown(foreign.c_str(), 65534, 65534) == 0) cases.push_back({foreign, foreign, "他の利用者のフォルダです"});
  for (const Case& c : cases) {
    AppOption.TempDir = c.folder + "/";
    const std::string left = c.folder + "/orv.999999991/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(left)));
    std::ofstream(left + ".lock");
    const std::string message = "フォルダ " + c.named + " を使用できません。（" + c.reason + "）";
    for (const auto& step : {std::function<void()>([] { OwnWorkFolder(); }), std::function<void()>(RemoveLeftoverWorkFiles)}) {
      try {
        step();
        ADD_FAILURE() << c.folder << " was taken";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
      }
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(c.folder + "/orv." + std::to_string(::getpid()))));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(left + ".lock"))) << c.folder;
  }
}

// A save killed at any of its steps leaves the old file or the new one,
// whole, and the next start removes what it left beside the file, through
// the killed program's save journal.
TEST_F(RunnerTest, ASaveKilledAtAnyStepLeavesAWholeFileAndTheNextStartClearsIt) {
  const std::string out = env.Path("out") + "/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out)));
  const std::string book = out + "report.xlsx";
  const std::string script = out + "all.sql";
  const auto saveBook = [&](const std::string& text) {
    const std::unique_ptr<TovWorkbook> workbook = TovWorkbook::Add(1);
    workbook->Sheet(0).SetText(1, 1, text);
    workbook->SaveAs(book);
  };
  const auto readBook = [&] { return TovWorkbook::Open(book)->Sheet(0).Value(1, 1).Text; };
  const auto readScript = [&] {
    std::ifstream in(script, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  saveBook("old");
  WriteScriptFile(script, TFileMode::Create, "OLD;\n");
  struct Save {
    const char* name;
    std::function<void()> run;
    std::function<std::string()> read;
    std::string before, after;
  };
  const Save saves[] = {
      {"workbook", [&] { saveBook("new"); }, readBook, "old", "new"},
      {"script",
       [&] {
         TScriptFiles files;
         files.Write(script, TFileMode::Append, "NEW1;\n", true);
         files.Write(script, TFileMode::Append, "NEW2;\n", true);
         files.Finish();
       },
       readScript, "OLD;\n", "OLD;\nNEW1;\nNEW2;\n"},
  };
  using platform::SaveStep;
  for (const Save& save : saves) {
    for (const SaveStep step : {SaveStep::Created, SaveStep::Appended, SaveStep::Synced, SaveStep::Renamed}) {
      SCOPED_TRACE(std::string(save.name) + " killed at step " + std::to_string(static_cast<int>(step)));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        StartSaveJournal();
        platform::SetSaveStepHook([step](SaveStep reached) {
          if (reached == step) ::kill(::getpid(), SIGKILL);
        });
        save.run();
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the save reached its step";
      EXPECT_EQ(save.read(), step == SaveStep::Renamed ? save.after : save.before);
      RemoveLeftoverWorkFiles();
      EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files | QDir::Hidden),
                (QStringList{"all.sql", "report.xlsx"}));
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(AppOption.TempDir + "orv." + std::to_string(child))));
      // Back to the old file for the next step.
      if (step == SaveStep::Renamed && save.before == "old") saveBook("old");
      if (step == SaveStep::Renamed && save.before != "old") WriteScriptFile(script, TFileMode::Create, save.before);
    }
  }
}

// Every writer of the user's documents saves through a link only where no
// other account could have put it: another account's link in a shared
// sticky folder is refused, named with what it leads to, and the user's
// file there keeps its bytes; the user's own link leads the save to the
// user's file.
TEST_F(RunnerTest, DocumentsAreSavedThroughTheUsersOwnLinksOnly) {
  if (::getuid() != 0) GTEST_SKIP() << "another account's link needs root to be made";
  constexpr uid_t kOtherAccount = 65534;
  const std::string home = env.Path("private");
  const std::string shared = env.Path("shared");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Writer {
    const char* name;
    std::function<void(const std::string&)> save;
    std::function<bool(const std::string&)> saved;
  };
  const Writer writers[] = {
      {"workbook",
       [](const std::string& path) {
         const std::unique_ptr<TovWorkbook> workbook = TovWorkbook::Add(1);
         workbook->Sheet(0).SetText(1, 1, "new");
         workbook->SaveAs(path);
       },
       [](const std::string& path) { return TovWorkbook::Open(path)->Sheet(0).Value(1, 1).Text == "new"; }},
      {"script", [](const std::string& path) { WriteScriptFile(path, TFileMode::Create, "NEW;\n"); },
       [&](const std::string& path) { return read(path) == "NEW;\n"; }},
      {"one-file script, appended",
       [](const std::string& path) {
         TScriptFiles files;
         files.Write(path, TFileMode::Append, "NEW1;\n", true);
         files.Write(path, TFileMode::Append, "NEW2;\n", true);
         files.Finish();
       },
       [&](const std::string& path) { return read(path) == "keep;\nNEW1;\nNEW2;\n"; }},
      {"text", [](const std::string& path) { platform::WriteFileWhole(path, "NEW"); },
       [&](const std::string& path) { return read(path) == "NEW"; }},
  };
  int number = 0;
  for (const Writer& writer : writers) {
    for (const bool foreign : {true, false}) {
      SCOPED_TRACE(std::string(writer.name) + (foreign ? ", another account's link" : ", the user's link"));
      const std::string file = home + "/keep" + std::to_string(number);
      const std::string link = shared + "/out" + std::to_string(number++);
      std::ofstream(file) << "keep;\n";
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
      ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
      ASSERT_EQ(::lchown(link.c_str(), foreign ? kOtherAccount : 0, foreign ? kOtherAccount : 0), 0);
      std::string refusal;
      try {
        writer.save(link);
      } catch (const std::exception& e) {
        refusal = e.what();
      }
      EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
      if (!foreign) {
        EXPECT_EQ(refusal, "");
        EXPECT_TRUE(writer.saved(file));
        continue;
      }
      EXPECT_NE(refusal.find(link + " は他の利用者のシンボリックリンクです。リンク先: " + file), std::string::npos)
          << refusal;
      EXPECT_EQ(read(file), "keep;\n");
    }
  }
  EXPECT_EQ(QDir(QString::fromStdString(home)).entryList(QDir::Files).size(), static_cast<qsizetype>(number))
      << "no temporary file is left";
}

TEST_F(RunnerTest, LocalDataSourceIsTheOneRdbprtListsInAnyCase) {
  CreateSample();
  EXPECT_EQ(IsRemoteDataSource("ORVTEST"), 0);
  EXPECT_EQ(IsRemoteDataSource("orvtest"), 0);
  EXPECT_EQ(IsRemoteDataSource("OTHER"), 1);
  EXPECT_TRUE(env.Dialogs().messages.empty());
}

TEST_F(RunnerTest, EveryFailureOfTheProbeMeansRemote) {
  CreateSample();
  for (const char* mode : {"silent", "code", "rdbprt:code"}) {
    testing_support::TempSettings::Set("SYMFOWARE_TOOL_FAIL", mode);
    EXPECT_EQ(IsRemoteDataSource("ORVTEST"), 1) << mode;
  }
  // Output on standard error only, or without the last line break, is
  // still read in full.
  for (const char* mode : {"stderr", "nolf", "exit"}) {
    testing_support::TempSettings::Set("SYMFOWARE_TOOL_FAIL", mode);
    EXPECT_EQ(IsRemoteDataSource("ORVTEST"), 0) << mode;
  }
  unsetenv("SYMFOWARE_TOOL_FAIL");
  testing_support::TempSettings::Set("PATH", "/nonexistent");
  EXPECT_EQ(IsRemoteDataSource("ORVTEST"), 1);
  EXPECT_TRUE(env.Dialogs().messages.empty());
}

}  // namespace

TEST(WorkFolderTest, EndsInOneSlashAndNeverBecomesTheRoot) {
  const TovOption saved = AppOption;
  const struct {
    const char* tempDir;
    const char* folder;
  } cases[] = {{"/tmp/w", "/tmp/w/"}, {"/tmp/w/", "/tmp/w/"}, {"", ""}};
  for (const auto& c : cases) {
    AppOption.TempDir = c.tempDir;
    EXPECT_EQ(WorkFolder(), c.folder) << c.tempDir;
  }
  AppOption = saved;
}
