#include "platform/textfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

QStringList FolderEntries(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

TEST(TextFile, ATextReadAndSavedUnchangedReadsBackTheSame) {
  struct Case {
    std::string bytes;
    std::string text;
    std::string editorText;
  };
  // The text as a file's reader sees it, and as the editor's file load
  // sees it (a Ctrl-Z ends the text there alone).
  const Case cases[] = {
      {"SELECT 1\x1A", "SELECT 1\x1A", "SELECT 1"},
      {"SELECT 1\x1A\x1A", "SELECT 1\x1A\x1A", "SELECT 1"},
      {"SELECT 1\r\n\x1A-- after the end mark", "SELECT 1\r\n\x1A-- after the end mark", "SELECT 1\r\n"},
      {"SELECT 1\xFF", "SELECT 1\xEF\xBF\xBD", "SELECT 1\xEF\xBF\xBD"},  // 0xFF is no CP932 character: U+FFFD, not SUB
      {"-- \x93\xFA\x96\x7B\r\nSELECT 1\xFF\x1A", "-- 日本\r\nSELECT 1\xEF\xBF\xBD\x1A",
       "-- 日本\r\nSELECT 1\xEF\xBF\xBD"},
      {"SELECT '日本'\rFROM T\n", "SELECT '日本'\rFROM T\n", "SELECT '日本'\rFROM T\n"},
      // One line that is not UTF-8 leaves the others as they are.
      {"SELECT '日本'\r\n-- \x93\xFA\r\nSELECT '\xFF日本'\r\nSELECT 2", "SELECT '日本'\r\n-- 日\r\nSELECT '\xEF\xBF\xBD譌･譛ｬ'\r\nSELECT 2",
       "SELECT '日本'\r\n-- 日\r\nSELECT '\xEF\xBF\xBD譌･譛ｬ'\r\nSELECT 2"},
      {"", "", ""},
  };
  QTemporaryDir dir;
  const std::string path = dir.filePath("script.sql").toStdString();
  for (const Case& c : cases) {
    for (const platform::CtrlZ ctrlZ : {platform::CtrlZ::Kept, platform::CtrlZ::EndsText}) {
      const std::string& text = ctrlZ == platform::CtrlZ::Kept ? c.text : c.editorText;
      WriteBytes(path, c.bytes);
      const std::string first = platform::ReadTextFile(path, ctrlZ);
      EXPECT_EQ(first, text) << c.bytes;
      platform::WriteTextFile(path, first);
      EXPECT_EQ(platform::ReadTextFile(path, ctrlZ), first) << c.bytes;
    }
  }
  // A folder's files read into one text kept from file to file, after a
  // file longer than a read: each file gives its own text, nothing of the
  // one before, in the same room, also after a CP932 file.
  QTemporaryDir longFolder, caseFolder;
  const std::string longer = std::string(3'000'000, 'z') + "\n";
  WriteBytes(longFolder.filePath("long.txt").toStdString(), longer);
  for (size_t i = 0; i < std::size(cases); ++i)
    WriteBytes(caseFolder.filePath(QString("%1.txt").arg(i)).toStdString(), cases[i].bytes);
  platform::TTextReader reader;
  platform::TFolderFiles longFiles(longFolder.path().toStdString(), ".txt");
  ASSERT_NE(longFiles.Next(), nullptr);
  const std::string_view first = longFiles.ReadText(reader);
  EXPECT_EQ(first, longer);
  platform::TFolderFiles caseFiles(caseFolder.path().toStdString(), ".txt");
  size_t read = 0;
  while (const platform::TFolderEntry* entry = caseFiles.Next()) {
    const Case& c = cases[std::stoul(std::string(entry->Name))];
    const std::string_view text = caseFiles.ReadText(reader);
    EXPECT_EQ(text, c.text) << c.bytes;
    EXPECT_EQ(text.data(), first.data()) << c.bytes;
    ++read;
  }
  EXPECT_EQ(read, std::size(cases));
}

// A folder's entries as the trace readers see them: names by their ending
// in any case, links followed, what cannot be read told apart from files,
// and a file read whole when it grew after it was listed.
TEST(TextFile, FolderEntriesByTheirEndingAndKind) {
  QTemporaryDir dir;
  const auto at = [&](const char* name) { return dir.filePath(name).toStdString(); };
  const std::string record = "SELECT 1\n";
  WriteBytes(at("a.trc"), record);
  WriteBytes(at("B.TRC"), "SELECT 2\n");
  WriteBytes(at(".hidden.Trc"), "SELECT 3\n");
  WriteBytes(at("a.trc.bak"), "no");
  WriteBytes(at("trc"), "no");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.trc"));
  ASSERT_EQ(::symlink("a.trc", at("link.trc").c_str()), 0);
  ASSERT_EQ(::symlink("missing", at("dangling.trc").c_str()), 0);
  ASSERT_EQ(::mkfifo(at("pipe.trc").c_str(), 0600), 0);
  // A time with milliseconds, read through the link too.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("a.trc").c_str(), times, 0), 0);

  // Each entry's kind and text (a file's, else what reading it threw).
  using Seen = std::pair<platform::EntryKind, std::string>;
  constexpr char kRefused[] = "refused";
  const std::map<std::string, Seen> expected = {
      {"a.trc", {platform::EntryKind::File, record}},
      {"B.TRC", {platform::EntryKind::File, "SELECT 2\n"}},
      {".hidden.Trc", {platform::EntryKind::File, "SELECT 3\n"}},
      {"link.trc", {platform::EntryKind::File, record}},
      {"folder.trc", {platform::EntryKind::Directory, kRefused}},
      {"dangling.trc", {platform::EntryKind::Other, kRefused}},
      {"pipe.trc", {platform::EntryKind::Other, kRefused}},
  };
  std::map<std::string, Seen> seen;
  platform::TTextReader reader;
  platform::TFolderFiles files(dir.path().toStdString(), ".trc");
  while (const platform::TFolderEntry* entry = files.Next()) {
    const std::string name(entry->Name);
    EXPECT_EQ(files.Path(), at(name.c_str()));
    if (name == "a.trc" || name == "link.trc") {
      EXPECT_EQ(entry->LastWrite, 1'700'000'000'123) << name;
    }
    std::string text;
    try {
      text = files.ReadText(reader);
    } catch (const std::runtime_error& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(files.Path() + ": ")) << error.what();
      text = kRefused;
    }
    seen[name] = {entry->Kind, text};
  }
  EXPECT_EQ(seen, expected);

  // A file that grows between its listing and its reading is read whole.
  QTemporaryDir growing;
  const std::string path = growing.filePath("g.trc").toStdString();
  WriteBytes(path, record);
  platform::TFolderFiles one(growing.path().toStdString(), ".trc");
  ASSERT_NE(one.Next(), nullptr);
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100'000, 'x');
  EXPECT_EQ(one.ReadText(reader), record + std::string(100'000, 'x'));
  EXPECT_EQ(one.Next(), nullptr);

  platform::TFolderFiles missing(growing.filePath("none").toStdString(), ".trc");
  EXPECT_EQ(missing.Next(), nullptr);
}

TEST(TextFile, ReadingReportsEachBlockAndStopsWhenTold) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("big.sql").toStdString();
  const std::string text(100000, 'x');
  WriteBytes(path, text);
  std::vector<int64_t> done;
  EXPECT_EQ(platform::ReadTextFile(path, [&](int64_t read, int64_t total) {
              EXPECT_EQ(total, static_cast<int64_t>(text.size()));
              done.push_back(read);
              return true;
            }),
            text);
  ASSERT_GE(done.size(), 2u);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), static_cast<int64_t>(text.size()));

  int calls = 0;
  EXPECT_EQ(platform::ReadTextFile(path, [&](int64_t, int64_t) { return ++calls < 2; }), std::nullopt);
  EXPECT_EQ(calls, 2);
}

// Reads that give less than was asked (a pipe's, a network file system's,
// Linux's 2 GiB cap on one read) never end the text early, whatever size
// the file was said to have.
TEST(TextFile, TheKeptReaderReadsToTheEndInShortReads) {
  // A pipe holds 64 KiB: the reader meets short reads whatever the writer does.
  constexpr size_t kChunk = 4096;
  constexpr size_t kTotal = 300'000;
  std::string bytes(kTotal, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    size_t statedSize;
  };
  const Case cases[] = {
      {"the size it holds", kTotal},
      {"a size the file has since outgrown", kChunk},
      {"no size at all", 0},
      {"a size larger than it holds", kTotal * 2},
  };
  std::string text = "room left from an earlier file";
  // A reader that stops early must fail the case, not leave the writer
  // waiting: its end is closed first, and the writer gives up.
  const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
      for (size_t at = 0; at < bytes.size(); at += kChunk)
        if (::write(fds[1], bytes.data() + at, std::min(kChunk, bytes.size() - at)) < 0) break;
      ::close(fds[1]);
    });
    EXPECT_EQ(platform::ReadOpenFile(fds[0], c.statedSize, text), 0) << c.name;
    ::close(fds[0]);
    writer.join();
    EXPECT_EQ(text.size(), kTotal) << c.name;
    EXPECT_TRUE(text == bytes) << c.name;
  }
  std::signal(SIGPIPE, oldHandler);
}

TEST(TextFile, ANulInTheFirstBlockMarksABinaryFile) {
  struct Case {
    std::string bytes;
    bool binary;
  };
  constexpr size_t kFirstBlock = 8192;
  const Case cases[] = {
      {"SELECT 1\r\n", false},
      {std::string("MZ\x90\0\x03", 5), true},
      {std::string(kFirstBlock - 1, 'a') + '\0', true},
      {std::string(kFirstBlock, 'a') + '\0', false},
      {"", false},
  };
  QTemporaryDir dir;
  const std::string path = dir.filePath("file").toStdString();
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    EXPECT_EQ(platform::StartsAsBinary(path), c.binary) << c.bytes.size();
  }
  EXPECT_THROW(platform::StartsAsBinary(dir.filePath("missing").toStdString()), std::runtime_error);
}

TEST(TextFile, AFailedWriteNamesItsCauseAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("script.sql").toStdString();
  platform::WriteTextFile(path, "SELECT 1");
  // A file-size limit fails the write as a full disk does, with its own cause.
  constexpr rlim_t kLimit = 4096;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = kLimit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    platform::WriteTextFile(path, std::string(kLimit * 4, 'x'));
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(message, "ファイル " + path + " に書き込めません。（File too large）");
  EXPECT_EQ(Bytes(path), "SELECT 1");
  EXPECT_EQ(FolderEntries(dir), QStringList{"script.sql"}) << "no temporary file stays";
}

TEST(TextFile, SavingThroughALinkReplacesTheFileItLeadsTo) {
  QTemporaryDir dir;
  const std::string target = dir.filePath("script.sql").toStdString();
  const std::string link = dir.filePath("link.sql").toStdString();
  platform::WriteTextFile(target, "SELECT 1");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  platform::WriteTextFile(link, "SELECT 2");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
  EXPECT_EQ(Bytes(target), "SELECT 2");
}

TEST(TextFile, ASaveRemovesWhatKilledSavesLeftAndSparesOneUnderWay) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("script.sql").toStdString();
  platform::WriteTextFile(path, "SELECT 1");
  const std::string big(64 << 20, 'x');
  // Saves killed while they write, as a crash or a power cut ends them.
  constexpr int kKills = 3;
  for (int kill = 0; kill < kKills; ++kill) {
    const QStringList before = FolderEntries(dir);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) platform::WriteTextFile(path, big);
    }
    while (FolderEntries(dir).size() == before.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  QStringList left = FolderEntries(dir);
  left.removeAll("script.sql");
  ASSERT_EQ(left.size(), kKills);
  // Two of them were left long ago; the third may be another program's save
  // that is still writing, and stays until it is as old.
  const QDateTime longAgo = QDateTime::currentDateTime().addDays(-1);
  for (int i = 0; i + 1 < left.size(); ++i) {
    QFile file(dir.filePath(left[i]));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
  }
  platform::WriteTextFile(path, "SELECT 2");
  EXPECT_EQ(FolderEntries(dir), (QStringList{"script.sql", left.back()}));
  EXPECT_EQ(platform::ReadTextFile(path), "SELECT 2");
}

}  // namespace
