#include "platform/savefile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/folders.h"
#include "platform/regstore.h"
#include "platform/textfile.h"
#include "tests/platform/temp_settings.h"

namespace {

constexpr mode_t kOpenUmask = 022;
constexpr mode_t kPermissions = 07777;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & kPermissions : 0;
}

// Sets the umask for the scope, as a user's shell would have it.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t old_;
};

TEST(SaveFile, NewFilesFollowTheUmaskAndOldOnesKeepTheirMode) {
  const UmaskScope mask(kOpenUmask);
  EXPECT_EQ(platform::CurrentUmask(), kOpenUmask);
  EXPECT_EQ(platform::CurrentUmask(), kOpenUmask) << "reading the mask leaves it as it was";
  QTemporaryDir dir;
  const std::string document = dir.filePath("document.sql").toStdString();
  ASSERT_EQ(platform::SaveFileWhole(document, "SELECT 1"), 0);
  EXPECT_EQ(ModeOf(document), 0644u);
  ASSERT_EQ(::chmod(document.c_str(), 0600), 0);
  ASSERT_EQ(platform::SaveFileWhole(document, "SELECT 2"), 0);
  EXPECT_EQ(ModeOf(document), 0600u);
  EXPECT_EQ(Contents(document), "SELECT 2");
}

TEST(SaveFile, WorkFilesArePrivateAndNeverWrittenThroughALink) {
  const UmaskScope mask(kOpenUmask);
  QTemporaryDir dir;
  const std::string work = dir.filePath("plan2N.rdbexecsql").toStdString();
  ASSERT_EQ(platform::SaveWorkFile(work, "1"), 0);
  EXPECT_EQ(ModeOf(work), 0600u);
  ASSERT_EQ(::chmod(work.c_str(), 0644), 0);
  ASSERT_EQ(platform::SaveWorkFile(work, "2"), 0);
  EXPECT_EQ(ModeOf(work), 0600u) << "a wider work file is made private again";

  // Another user's link at a work file's name: refused, its target kept.
  const std::string target = dir.filePath("victim.txt").toStdString();
  std::ofstream(target) << "keep";
  ASSERT_EQ(::unlink(work.c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), work.c_str()), 0);
  EXPECT_EQ(platform::SaveWorkFile(work, "overwritten"), ELOOP);
  EXPECT_THROW(platform::WriteWorkFile(work, "overwritten"), std::runtime_error);
  EXPECT_EQ(Contents(target), "keep");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(work)).isSymLink());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
      << "no temporary file is left";
}

TEST(Folders, PrivateFoldersAreMadeAndTightened) {
  const UmaskScope mask(kOpenUmask);
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  ASSERT_TRUE(platform::CreatePrivateFolder(base + "/ORV/temp/"));
  EXPECT_EQ(ModeOf(base + "/ORV"), 0700u);
  EXPECT_EQ(ModeOf(base + "/ORV/temp"), 0700u);
  ASSERT_EQ(::chmod((base + "/ORV/temp").c_str(), 0755), 0);
  ASSERT_TRUE(platform::CreatePrivateFolder(base + "/ORV/temp"));
  EXPECT_EQ(ModeOf(base + "/ORV/temp"), 0700u);
  std::ofstream(base + "/file") << "x";
  EXPECT_FALSE(platform::CreatePrivateFolder(base + "/file"));
}

// A folder the program cannot call its own is refused with the program's
// message, and nothing is changed in it.
TEST(Folders, AForeignOpenOrLinkedFolderIsRefused) {
  const UmaskScope mask(kOpenUmask);
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const auto made = [&](const std::string& name, mode_t mode) {
    const std::string path = base + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), mode), 0) << name;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << name;
    return path;
  };
  // Another account's folder: one made here and given away, or, without
  // the right to give it away, the root folder.
  std::string foreign = made("foreign", 0700);
  constexpr uid_t kOtherAccount = 65534;
  if (::chown(foreign.c_str(), kOtherAccount, kOtherAccount) != 0) foreign = "/";
  const std::string own = made("own", 0700);
  const std::string link = base + "/link";
  ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
  struct Case {
    std::string folder;
    const char* reason;
    mode_t modeAfter;
  };
  const Case cases[] = {
      {foreign, "他の利用者のフォルダです", 0},
      {made("open to all", 0777), "他の利用者も書き込めるフォルダです", 0777},
      {made("open to the group", 0770), "他の利用者も書き込めるフォルダです", 0770},
      {link + "/", "シンボリックリンクです", 0},
  };
  for (const Case& c : cases) {
    try {
      platform::RequirePrivateFolder(c.folder);
      ADD_FAILURE() << c.folder << " was taken";
    } catch (const std::runtime_error& e) {
      std::string shown = c.folder;
      while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
      EXPECT_EQ(std::string(e.what()), "フォルダ " + shown + " を使用できません。（" + c.reason + "）");
    }
    EXPECT_FALSE(platform::CreatePrivateFolder(c.folder)) << c.folder;
    if (c.modeAfter != 0) {
      EXPECT_EQ(ModeOf(c.folder), c.modeAfter) << c.folder;
    }
  }
  EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
  EXPECT_EQ(ModeOf(own), 0700u);
  EXPECT_NO_THROW(platform::RequirePrivateFolder(own));
}

// While the settings store is saved again and again, a process that watches
// its folder never finds a file there that others could read.
TEST(SaveFile, TheSettingsStoreNeverShowsAReadableTemporaryFile) {
  const UmaskScope mask(kOpenUmask);
  testing_support::TempSettings env;
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\A", true));
    reg.WriteString("Password", "secret");
    reg.CloseKey();
  }
  const std::string folder = env.UserStore().substr(0, env.UserStore().rfind('/'));
  constexpr int kSaves = 60;
  const std::string big(256 << 10, 'x');
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < kSaves; ++i) {
      platform::Registry reg;
      if (!reg.OpenKey("\\Software\\A", true)) ::_exit(1);
      reg.WriteString("Big", big + std::to_string(i));
      reg.CloseKey();
    }
    ::_exit(0);
  }
  int seen = 0;
  std::string readable;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    DIR* entries = ::opendir(folder.c_str());
    ASSERT_NE(entries, nullptr);
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::lstat((folder + "/" + name).c_str(), &st) != 0) continue;  // renamed meanwhile
      ++seen;
      if (S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0) readable = name;
    }
    ::closedir(entries);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(seen, 0);
  EXPECT_EQ(readable, "") << "a file others could read was seen";
}

}  // namespace
