#include "platform/savefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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

// A replaced file keeps the permissions of the user's own regular file
// only; what another account's file or a link holds is not handed on.
TEST(SaveFile, AReplacedFileKeepsOnlyTheModeOfTheUsersOwnFile) {
  const UmaskScope mask(kOpenUmask);
  QTemporaryDir dir;
  constexpr uid_t kOtherAccount = 65534;
  const auto file = [&](const std::string& name, mode_t mode, bool foreign) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path) << "old";
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    if (foreign && ::chown(path.c_str(), kOtherAccount, kOtherAccount) != 0) return std::string();
    return path;
  };
  struct Case {
    std::string saved;    // the name saved to
    std::string written;  // where the new bytes land
    mode_t mode;
  };
  const std::string own = file("own.sql", 0640, false);
  std::vector<Case> cases = {{own, own, 0640}};
  // Another account's files, where this account may give files away.
  const std::string foreign = file("foreign.sql", 0666, true);
  const std::string foreignTarget = file("foreign target.sql", 0666, true);
  const std::string link = dir.filePath("link.sql").toStdString();
  if (!foreign.empty() && !foreignTarget.empty() && ::symlink(foreignTarget.c_str(), link.c_str()) == 0) {
    cases.push_back({foreign, foreign, 0644});
    cases.push_back({link, foreignTarget, 0644});
  }
  for (const Case& c : cases) {
    ASSERT_EQ(platform::SaveFileWhole(c.saved, "new"), 0) << c.saved;
    EXPECT_EQ(ModeOf(c.written), c.mode) << c.saved;
    EXPECT_EQ(Contents(c.written), "new") << c.saved;
    struct stat st {};
    ASSERT_EQ(::lstat(c.written.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid()) << "the new file is the user's own";
  }
}

// A file written in parts reaches its name whole or not at all; a full
// disk (here a file-size limit) leaves the old bytes and no temporary file.
TEST(SaveFile, AFileWrittenInPartsIsReplacedWholeOrNotAtAll) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("all.sql").toStdString();
  const std::string old(3000, 'o');
  ASSERT_EQ(platform::SaveFileWhole(path, old), 0);
  {
    platform::WholeFileWriter writer(path, true);
    writer.Append("A;");
    EXPECT_EQ(Contents(path), old) << "nothing reaches the name before the commit";
    writer.Append("B;");
    EXPECT_EQ(writer.Commit(), 0);
  }
  EXPECT_EQ(Contents(path), old + "A;B;");
  {
    platform::WholeFileWriter dropped(path);
    dropped.Append("never");
  }
  EXPECT_EQ(Contents(path), old + "A;B;") << "a writer not committed changes nothing";

  struct Case {
    bool keepOld;
    size_t parts;
  };
  for (const Case c : {Case{true, 1}, Case{false, 4}}) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{old.size() / 2, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    int error = 0;
    {
      platform::WholeFileWriter writer(path, c.keepOld);
      for (size_t i = 0; i < c.parts; ++i) writer.Append(std::string(old.size(), 'n'));
      error = writer.Commit();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(error, EFBIG) << c.keepOld;
    EXPECT_EQ(Contents(path), old + "A;B;") << c.keepOld;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file stays";
  }
}

// A folder made under `base` with exactly `mode`, whatever the umask.
std::string MadeFolder(const std::string& base, const std::string& name, mode_t mode) {
  const std::string path = base + "/" + name;
  EXPECT_EQ(::mkdir(path.c_str(), mode), 0) << name;
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << name;
  return path;
}

// A note as a save leaves it: the temporary file's path and, once the file
// is made, its device and inode numbers.
std::string NoteFor(const std::string& temp, bool made = true) {
  struct stat st {};
  if (!made || ::lstat(temp.c_str(), &st) != 0) return temp + "\n";
  return temp + "\n" + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + "\n";
}

// The journal of an ended program names the temporary files its saves
// left; only the very files those saves made go: the user's own regular
// files of a temporary's name, in the noted folder reached without a link,
// with the noted device and inode, and not held by a running save.
TEST(SaveFile, TheJournalRemovesOnlyTheTemporaryFilesItsSavesMade) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const std::string journal = base + "/journal";
  ASSERT_EQ(::mkdir(journal.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((base + "/real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((base + "/real").c_str(), (base + "/dirlink").c_str()), 0);
  const auto made = [&](const std::string& name) {
    std::ofstream(base + "/" + name) << "x";
    return base + "/" + name;
  };
  struct Case {
    std::string file;  // what the note names
    std::string note;
    bool kept;
  };
  std::vector<Case> cases;
  const auto add = [&](const std::string& file, bool kept) { cases.push_back({file, NoteFor(file), kept}); };
  add(made("report.xlsx.orvsave.k1LLed"), false);
  add(made("report.xlsx"), true);          // no temporary file's name
  add(made("notes.orvsave.short"), true);  // nor this
  const std::string linked = base + "/linked.sql.orvsave.BBBBBB";
  ASSERT_EQ(::symlink(made("kept.sql").c_str(), linked.c_str()), 0);
  add(linked, true);
  const std::string foreign = made("foreign.sql.orvsave.CCCCCC");
  if (::chown(foreign.c_str(), 65534, 65534) == 0) add(foreign, true);
  // Through a linked folder: the file in the folder the link leads to stays.
  made("real/report.xlsx.orvsave.DDDDDD");
  const std::string throughLink = base + "/dirlink/report.xlsx.orvsave.DDDDDD";
  add(throughLink, true);
  // A user's file of a temporary's name that no save made: the kill came
  // before the save's own file was made, or after the name was taken by
  // another file.
  const std::string users = made("plan.sql.orvsave.EEEEEE");
  cases.push_back({users, NoteFor(users, false), true});
  const std::string replaced = made("plan.sql.orvsave.FFFFFF");
  const std::string staleNote = NoteFor(replaced);
  // Moved away, the noted file keeps its inode, so the new one has another.
  ASSERT_EQ(::rename(replaced.c_str(), (base + "/moved away").c_str()), 0);
  made("plan.sql.orvsave.FFFFFF");
  cases.push_back({replaced, staleNote, true});
  int number = 0;
  for (const Case& c : cases) std::ofstream(journal + "/" + std::to_string(number++)) << c.note;
  // The kill came before its temporary file was made.
  std::ofstream(journal + "/" + std::to_string(number++)) << base << "/gone.sql.orvsave.AAAAAA\n";
  // A save still running holds its note.
  const std::string running = made("running.sql.orvsave.GGGGGG");
  const std::string heldNote = journal + "/" + std::to_string(number++);
  std::ofstream(heldNote) << NoteFor(running);
  const int held = ::open(heldNote.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const pid_t cleaner = ::fork();
  ASSERT_GE(cleaner, 0);
  if (cleaner == 0) {
    platform::RemoveJournaledSaves(journal);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(cleaner, &status, 0), cleaner);
  ::close(held);
  for (const Case& c : cases) {
    struct stat st {};
    EXPECT_EQ(::lstat(c.file.c_str(), &st) == 0, c.kept) << c.file;
  }
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(base + "/kept.sql")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(base + "/real/report.xlsx.orvsave.DDDDDD")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(running)));
  EXPECT_EQ(QDir(QString::fromStdString(journal)).entryList(QDir::Files), QStringList{QFileInfo(QString::fromStdString(heldNote)).fileName()})
      << "the ended saves' notes go with them";
}

// A replaced file keeps its permission bits only: the new bytes never run
// with the rights a setuid or setgid bit gave the old ones.
TEST(SaveFile, AReplacedFileLosesItsSpecialBits) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("tool.sh").toStdString();
  struct Case {
    mode_t before, after;
  };
  const Case cases[] = {{04755, 0755}, {02755, 0755}, {01755, 0755}, {06750, 0750}};
  for (const bool inParts : {false, true}) {
    for (const Case& c : cases) {
      std::ofstream(path) << "old";
      ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
      ASSERT_EQ(ModeOf(path), c.before);
      if (inParts) {
        platform::WholeFileWriter writer(path, true);
        writer.Append("new");
        ASSERT_EQ(writer.Commit(), 0);
      } else {
        ASSERT_EQ(platform::SaveFileWhole(path, "new"), 0);
      }
      EXPECT_EQ(ModeOf(path), c.after) << std::oct << c.before << (inParts ? " in parts" : "");
    }
  }
}

// A link on the way to a document's name is followed only where no other
// account could have put it: the user's own, or the folder owner's where
// nobody else may change it. Another is refused, named with what it leads
// to, and the file it leads to keeps its bytes.
TEST(SaveFile, ALinkIsFollowedOnlyWhereNoOtherAccountCouldHavePutIt) {
  if (::getuid() != 0) GTEST_SKIP() << "another account's link needs root to be made";
  constexpr uid_t kOtherAccount = 65534;
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const auto folder = [&](const std::string& name, mode_t mode, uid_t owner) {
    const std::string path = MadeFolder(base, name, mode);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    return path;
  };
  const std::string home = folder("home", 0700, 0);
  const std::string shared = folder("shared", 01777, 0);
  const std::string open = folder("open", 0777, 0);
  const std::string theirs = folder("theirs", 0755, kOtherAccount);
  const auto link = [](const std::string& target, const std::string& at, uid_t owner) {
    EXPECT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
    return at;
  };
  struct Case {
    std::string saved;  // the name saved to
    std::string file;   // the user's file a link leads to
    std::string refused;  // the link refused, or none
  };
  std::vector<Case> cases;
  const auto keep = [&](const std::string& name) {
    const std::string path = home + "/" + name;
    std::ofstream(path) << "keep";
    EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
    return path;
  };
  std::string file = keep("a.txt");
  cases.push_back({link(file, shared + "/out.file", kOtherAccount), file, shared + "/out.file"});
  file = keep("b.txt");
  cases.push_back({link(file, shared + "/mine.file", 0), file, ""});
  file = keep("c.txt");
  cases.push_back({link(file, open + "/out.file", kOtherAccount), file, open + "/out.file"});
  file = keep("d.txt");
  cases.push_back({link(file, theirs + "/out.file", kOtherAccount), file, ""});
  // A folder on the way, and a second link of a chain.
  file = keep("e.txt");
  cases.push_back({link(home, shared + "/dir", kOtherAccount) + "/e.txt", file, shared + "/dir"});
  file = keep("f.txt");
  link(file, shared + "/f.file", kOtherAccount);
  cases.push_back({link(shared + "/f.file", home + "/chain", 0), file, shared + "/f.file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    const int error = platform::SaveFileWhole(c.saved, "new");
    EXPECT_EQ(Contents(c.file), c.refused.empty() ? "new" : "keep");
    if (c.refused.empty()) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(ModeOf(c.file), 0600u) << "the user's file keeps its mode";
      continue;
    }
    EXPECT_EQ(error, EACCES);
    char target[PATH_MAX] = {};
    ASSERT_GT(::readlink(c.refused.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(platform::CannotWriteText(c.saved, error), "ファイル " + c.saved + " に書き込めません。（" + c.refused +
                                                              " は他の利用者のシンボリックリンクです。リンク先: " +
                                                              target + "）");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(c.refused)).isSymLink());
  }
  for (const std::string& place : {shared, open, home})
    for (const QString& name : QDir(QString::fromStdString(place)).entryList(QDir::Files | QDir::Hidden | QDir::System))
      EXPECT_FALSE(name.contains(".orvsave.")) << "no temporary file is left: " << name.toStdString();
}


// A folder the program cannot call its own is refused with the program's
// message, and nothing is changed in it.
TEST(Folders, AForeignOpenOrLinkedFolderIsRefused) {
  const UmaskScope mask(kOpenUmask);
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const auto made = [&](const std::string& name, mode_t mode) { return MadeFolder(base, name, mode); };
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

// A folder the program runs files from is refused, before anything is made
// in it, when a folder above it is open to others' changes.
TEST(Folders, AnUnsharedFolderHasNoFolderAboveItThatOthersMayChange) {
  const UmaskScope mask(kOpenUmask);
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const auto made = [&](const std::string& name, mode_t mode) { return MadeFolder(base, name, mode); };
  struct Case {
    std::string parent;
    const char* reason;  // none: taken
  };
  std::vector<Case> cases = {
      {made("open", 0777), "他の利用者も書き込めるフォルダです"},
      {made("group", 0775), "他の利用者も書き込めるフォルダです"},
      {made("sticky", 01777), nullptr},
      {made("own", 0755), nullptr},
  };
  const std::string foreign = made("foreign", 0755);
  if (::chown(foreign.c_str(), 65534, 65534) == 0) cases.push_back({foreign, "他の利用者のフォルダです"});
  for (const Case& c : cases) {
    const std::string work = c.parent + "/work/temp/";
    if (c.reason == nullptr) {
      EXPECT_NO_THROW(platform::RequireUnsharedFolder(work)) << c.parent;
      EXPECT_EQ(ModeOf(c.parent + "/work/temp"), 0700u) << c.parent;
      continue;
    }
    try {
      platform::RequireUnsharedFolder(work);
      ADD_FAILURE() << c.parent << " was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "フォルダ " + c.parent + " を使用できません。（" + c.reason + "）");
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(c.parent + "/work"))) << "nothing is made in it";
  }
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
