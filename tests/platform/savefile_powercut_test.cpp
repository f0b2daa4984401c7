// Every save of the program's own, a power cut after it returned: the disk
// holds the new file, and no temporary file; a cut at any step before it
// returned holds the old file or the new one whole.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "platform/inifile.h"
#include "platform/regstore.h"
#include "platform/savefile.h"
#include "platform/textfile.h"
#include "tests/common/disk_image.h"

namespace {

// The disk a test's syncs go to; none: the real disk.
testing_disk::TDiskImage* savesDisk = nullptr;

int SyncToImage(const char* call, int fd) {
  if (savesDisk) {
    savesDisk->Synced(testing_disk::SyncedPath(fd));
    return 0;
  }
  using TSync = int (*)(int);
  return reinterpret_cast<TSync>(dlsym(RTLD_NEXT, call))(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return SyncToImage("fsync", fd); }
extern "C" int fdatasync(int fd) { return SyncToImage("fdatasync", fd); }

namespace {

std::string FileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<none>");
}

// The saves, each writing `text` to `path` as the program does.
struct SaveCase {
  const char* name;
  std::function<void(const std::string& path, const std::string& text)> save;
};

const std::vector<SaveCase>& Saves() {
  static const std::vector<SaveCase> saves = {
      {"a document", [](const std::string& p, const std::string& t) { platform::WriteFileWhole(p, t); }},
      {"a work file", [](const std::string& p, const std::string& t) { platform::WriteWorkFile(p, t); }},
      {"a text file", [](const std::string& p, const std::string& t) { platform::WriteTextFile(p, t); }},
      {"a file written in parts",
       [](const std::string& p, const std::string& t) {
         platform::WholeFileWriter writer(p);
         for (const char c : t) writer.Append(std::string_view(&c, 1));
         ASSERT_EQ(writer.Commit(), 0);
       }},
      {"an ini file",
       [](const std::string& p, const std::string& t) {
         platform::IniFile ini(p);
         ini.WriteString("S", "K", t);
         ini.UpdateFile();
       }},
      {"the settings store",
       [](const std::string& p, const std::string& t) {
         platform::RegStore store(p, false);
         store.SetValue({"Software", "Orv"}, {"V", platform::RegDataType::String, 0, t});
         ASSERT_TRUE(store.Flush());
       }},
  };
  return saves;
}

// The names a cut folder holds.
QStringList Entries(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(SaveFilePowerCut, EverySaveIsOnTheDiskWhenItReturns) {
  using platform::SaveStep;
  for (const SaveCase& c : Saves()) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const std::string folder = QDir(dir.path()).canonicalPath().toStdString() + "/files";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = folder + "/saved";
    c.save(path, "old");
    const std::string oldBytes = FileBytes(path);
    // What the disk holds at each step of the save, and after it.
    std::vector<std::pair<SaveStep, std::string>> cuts;
    testing_disk::TDiskImage image(folder);
    savesDisk = &image;
    int n = 0;
    platform::SetSaveStepHook([&](SaveStep step) {
      const std::string target = dir.filePath("cut" + QString::number(n++)).toStdString();
      image.Cut(target);
      cuts.emplace_back(step, target);
    });
    c.save(path, "new");
    platform::SetSaveStepHook(nullptr);
    const std::string after = dir.filePath("after").toStdString();
    image.Cut(after);
    savesDisk = nullptr;
    const std::string newBytes = FileBytes(path);
    ASSERT_NE(newBytes, oldBytes);

    EXPECT_EQ(FileBytes(after + "/saved"), newBytes);
    EXPECT_EQ(Entries(after), Entries(folder)) << "a cut after the save leaves the folder as the save did";
    ASSERT_FALSE(cuts.empty());
    EXPECT_EQ(cuts.back().first, SaveStep::FolderSynced);
    for (const auto& [step, target] : cuts) {
      SCOPED_TRACE(static_cast<int>(step));
      const std::string held = FileBytes(target + "/saved");
      EXPECT_TRUE(held == oldBytes || held == newBytes) << held;
      EXPECT_EQ(held, step == SaveStep::FolderSynced ? newBytes : oldBytes);
      for (const QString& name : Entries(target)) EXPECT_FALSE(name.contains(".orvsave.")) << name.toStdString();
    }
  }
}

}  // namespace
