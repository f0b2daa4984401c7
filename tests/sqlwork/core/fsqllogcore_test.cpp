/*
 * Checks the SQL history: a recording writes its statement to a numbered entry file SQLLOG<n>.SQL
 * in AppOption.TempDir, puts that name at the head of the global SQLLogFiles list (index 0 is the
 * newest) and writes the list to the kSQLLogIndex file. The fixture resets AppOption and
 * SQLLogFiles around each test, because the functions under test read and change these globals.
 * Further tests read entries back, step between them, move, remove and search them, and save, load
 * and merge the index. Forked child processes check two programs sharing one work folder, and a
 * recording killed partway through its saves.
 */
#include "sqlwork/core/fsqllogcore.h"

#include "tests/common/child_steps.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/core/ovreg.h"
#include "app/core/ovsqllog.h"
#include "app/core/zarur.h"
#include "platform/savefile.h"
#include "tests/platform/temp_settings.h"

namespace {

using Lines = std::vector<std::string>;

// Gives each test a fresh work folder inside the temporary settings, a history buffer of 32 and an
// empty list; the destructor clears the global list again so no later test starts with this test's
// entries.
class SQLLogTest : public testing::Test {
 protected:
  SQLLogTest() {
    AppOption = {};
    AppOption.TempDir = env.Path("work") + "/";
    // SQLBuf caps how many entries the list keeps, and the recording tests below show it also
    // bounds the numbers an entry file may take.
    AppOption.SQLBuf = 32;
    SQLLogFiles.clear();
  }
  ~SQLLogTest() override { SQLLogFiles.clear(); }

  // TempDir ends with a slash, so a bare file name can be appended directly.
  std::string Work(const std::string& name) const { return AppOption.TempDir + name; }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    // Tests remove the whole work folder between cases, and an ofstream does not create missing
    // folders.
    QDir().mkpath(QString::fromStdString(AppOption.TempDir));
    std::ofstream(Work(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(Work(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return QFile::exists(QString::fromStdString(Work(name))); }
  // Entries SQLLOG<n>.SQL for the numbers in order, each file holding "-- <n>".
  void History(const std::vector<int>& numbers) {
    // The first number given becomes index 0, the newest entry, so History({3, 2, 1}) leaves
    // SQLLOG1 as the oldest.
    SQLLogFiles.clear();
    for (int n : numbers) {
      const std::string name = "SQLLOG" + std::to_string(n) + ".SQL";
      WriteBytes(name, "-- " + std::to_string(n) + "\r\n");
      SQLLogFiles.push_back(name);
    }
  }

  testing_support::TempSettings env;
};

Lines Names(const std::vector<int>& numbers) {
  Lines names;
  for (int n : numbers) names.push_back("SQLLOG" + std::to_string(n) + ".SQL");
  return names;
}

// Counts from first to last inclusive, downwards when step is negative; last must be reachable
// from first in whole steps. For example, Range(32, 2, -1) gives the 31 values 32 down to 2.
std::vector<int> Range(int first, int last, int step) {
  std::vector<int> out;
  for (int n = first; n != last + step; n += step) out.push_back(n);
  return out;
}

// A recording drops the oldest entry when the list is full, then takes the smallest number from 1
// to SQLBuf that no listed name uses. With buffer 3 and {3, 2, 1}, dropping 1 frees it, giving {1,
// 3, 2}; with {1, 3} nothing is dropped and 2 wins. With 32 entries and buffer 5, one drop still
// leaves 1 to 5 in use, so nothing is written.
TEST_F(SQLLogTest, RecordingTakesTheFirstFreeNumberAfterDroppingTheOldest) {
  struct Case {
    const char* what;
    int buffer;
    Lines before;
    Lines after;
    // A null value means no entry is written and no index file appears.
    const char* written;  // the entry file written, or none
  };
  const Case cases[] = {
      {"first entry", 32, {}, Names({1}), "SQLLOG1.SQL"},
      {"full list reuses the oldest's number", 3, Names({3, 2, 1}), Names({1, 3, 2}), "SQLLOG1.SQL"},
      {"a smaller free number wins", 3, Names({1, 3}), Names({2, 1, 3}), "SQLLOG2.SQL"},
      {"switched off", 0, Names({3, 2, 1}), Names({3, 2, 1}), nullptr},
      {"lowered to 5, numbers 1-5 in use: only the drop", 5, Names(Range(1, 32, 1)), Names(Range(1, 31, 1)),
       nullptr},
      {"lowered to 5, the oldest was 1", 5, Names(Range(32, 1, -1)),
       [] {
         Lines l = Names({1});
         for (const std::string& n : Names(Range(32, 2, -1))) l.push_back(n);
         return l;
       }(),
       "SQLLOG1.SQL"},
      {"names compare without case", 32, {"sqllog1.sql"}, {"SQLLOG2.SQL", "sqllog1.sql"}, "SQLLOG2.SQL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty folder, so an index found afterwards was written by this
    // recording.
    QDir(QString::fromStdString(AppOption.TempDir)).removeRecursively();
    AppOption.SQLBuf = c.buffer;
    SQLLogFiles = c.before;
    RecordSQLLog({"SELECT 1", "FROM T"});
    EXPECT_EQ(SQLLogFiles, c.after);
    if (c.written) {
      EXPECT_EQ(ReadBytes(c.written), "SELECT 1\r\nFROM T\r\n");
      // The index holds the list exactly as it stands after the recording.
      EXPECT_EQ(ReadBytes(kSQLLogIndex), ListToText(c.after));
    } else {
      // A run that records nothing does not save the index either.
      EXPECT_FALSE(Exists(kSQLLogIndex));
    }
  }
}

// Each run drops one entry, so 27 runs take the 32 entries down to SQLLOG1 to SQLLOG5, with no
// free number in 1 to 5. The 28th run drops SQLLOG5, the oldest, and reuses 5 at the head.
TEST_F(SQLLogTest, LoweredBufferShrinksTheListRunByRun) {
  AppOption.SQLBuf = 5;
  History(Range(1, 32, 1));  // SQLLOG1 newest, SQLLOG32 oldest
  for (int run = 0; run < 27; ++run) RecordSQLLog({"x"});
  EXPECT_EQ(SQLLogFiles, Names({1, 2, 3, 4, 5}));
  RecordSQLLog({"x"});
  EXPECT_EQ(SQLLogFiles, Names({5, 1, 2, 3, 4}));
}

// Every line, the empty one included, is written with a CRLF ending; reading back splits on those
// endings and returns the lines without them.
TEST_F(SQLLogTest, EntriesAreUtf8WithCrLfAndReadBackAsLines) {
  RecordSQLLog({"SELECT '日本' FROM T", "", "WHERE A = 1"});
  EXPECT_EQ(ReadBytes("SQLLOG1.SQL"), "SELECT '日本' FROM T\r\n\r\nWHERE A = 1\r\n");
  EXPECT_EQ(ReadSQLLogEntry(0), (Lines{"SELECT '日本' FROM T", "", "WHERE A = 1"}));
}

// A recording that cannot write throws, and the in-memory list keeps its old order and length.
TEST_F(SQLLogTest, AFailedWriteLeavesTheHistoryAsItWas) {
  History({3, 2, 1});
  AppOption.SQLBuf = 3;
  // A file where the work folder should be: no folder, no entry file can be
  // made there (also for root, whom a read-only folder would not stop).
  const std::string blocked = env.Path("blocked");
  std::ofstream(blocked) << "file";
  AppOption.TempDir = blocked + "/work/";
  try {
    RecordSQLLog({"SELECT 1"});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The work folder cannot be made: it is named with the system's reason.
    const std::string head = "フォルダ " + blocked + "/work を使用できません。（";
    // A find from position 0 that returns 0 checks that the message starts with the expected head.
    EXPECT_EQ(std::string(e.what()).rfind(head, 0), 0u) << e.what();
    // The message must be longer than the head plus the closing bracket, so the system's reason is
    // not empty.
    EXPECT_GT(std::string(e.what()).size(), head.size() + std::string("）").size()) << "the system's reason";
  }
  EXPECT_EQ(SQLLogFiles, Names({3, 2, 1}));
}

TEST_F(SQLLogTest, EntriesReadAsUtf8ElseCp932AndUnreadableOnesAreEmpty) {
  // This file has no final line break, but it still reads as two lines.
  WriteBytes("SQLLOG1.SQL", "SELECT '\xE6\x97\xA5'\r\nFROM T");
  // Both entries are expected to read as the same text, which shows that a file whose bytes are
  // not UTF-8 is read as CP932 instead.
  WriteBytes("SQLLOG2.SQL", "SELECT '\x93\xFA'\r\n");
  WriteBytes("outside.SQL", "SECRET\r\n");
  // A missing file, a name that climbs out of the work folder, an empty name, a negative index and
  // an index one past the end of the list all give no lines.
  SQLLogFiles = {"SQLLOG1.SQL", "SQLLOG2.SQL", "SQLLOG9.SQL", "../work/outside.SQL", ""};
  EXPECT_EQ(ReadSQLLogEntry(0), (Lines{"SELECT '日'", "FROM T"}));
  EXPECT_EQ(ReadSQLLogEntry(1), (Lines{"SELECT '日'"}));
  EXPECT_EQ(ReadSQLLogEntry(2), Lines{}) << "missing file";
  EXPECT_EQ(ReadSQLLogEntry(3), Lines{}) << "a path leading out of the work folder";
  EXPECT_EQ(ReadSQLLogEntry(4), Lines{});
  EXPECT_EQ(ReadSQLLogEntry(-1), Lines{});
  EXPECT_EQ(ReadSQLLogEntry(5), Lines{});
}

// Prev moves towards older entries (higher index) and Next towards newer ones. An index at or past
// the oldest stays where it is on Prev, and on Next it counts as count - 1: index 7 of 3 gives 1.
// Next from index 0 gives -1, which empties the editor.
TEST(SQLLogStepping, PrevAndNextStayInsideTheList) {
  struct Case {
    int logIndex;
    int count;
    int prev;
    int next;
  };
  const Case cases[] = {
      {-1, 3, 0, -1},  // fresh window: 前 shows the newest, 次 does nothing
      {0, 3, 1, -1},   // newest: 次 empties the editor
      {1, 3, 2, 0},
      {2, 3, 2, 1},    // oldest: 前 does nothing
      {3, 3, 3, 1},    // one past the end counts as the oldest
      {7, 3, 7, 1},
      {-1, 0, -1, -1},
      {0, 0, 0, -1},   // every entry removed: 次 empties the editor
      {4, 1, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logIndex << " of " << c.count);
    EXPECT_EQ(PrevLogIndex(c.logIndex, c.count), c.prev);
    EXPECT_EQ(NextLogIndex(c.logIndex, c.count), c.next);
  }
}

// This is the window's case: its saved index can point past a list that has since shrunk.
TEST_F(SQLLogTest, StepsAfterRemovalsLoadEntriesOfTheListAsItNowIs) {
  History({5, 4, 3, 2, 1});
  int logIndex = 4;  // the window shows the oldest, SQLLOG1
  std::vector<TSQLLogItem> items = SQLLogItems();
  // Positions 1 to 3 in {5, 4, 3, 2, 1} are SQLLOG4, SQLLOG3 and SQLLOG2, leaving {5, 1}.
  RemoveSQLLogEntries(items, {1, 2, 3});
  ASSERT_EQ(SQLLogFiles, Names({5, 1}));
  EXPECT_EQ(PrevLogIndex(logIndex, 2), logIndex) << "past the end: already the oldest";
  // With two entries, Next from the past-the-end index 4 gives 0, the newest, SQLLOG5.
  logIndex = NextLogIndex(logIndex, 2);
  EXPECT_EQ(logIndex, 0);
  EXPECT_EQ(ReadSQLLogEntry(logIndex), Lines{"-- 5"});
  logIndex = PrevLogIndex(logIndex, 2);
  EXPECT_EQ(ReadSQLLogEntry(logIndex), Lines{"-- 1"});
}

// An entry's list text is its first five lines joined by one space each, with inner spaces kept:
// "SELECT *" and "  FROM T" become "SELECT *   FROM T". An empty file and a missing file both give
// empty text.
TEST_F(SQLLogTest, ListLinesShowFiveLinesJoinedByBlanks) {
  WriteBytes("SQLLOG1.SQL", "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\n");
  WriteBytes("SQLLOG2.SQL", "SELECT *\r\n  FROM T\r\n");
  WriteBytes("SQLLOG3.SQL", "");
  SQLLogFiles = {"SQLLOG1.SQL", "SQLLOG2.SQL", "SQLLOG3.SQL", "SQLLOG4.SQL"};
  const std::vector<TSQLLogItem> items = SQLLogItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].Text, "L1 L2 L3 L4 L5");
  EXPECT_EQ(items[1].Text, "SELECT *   FROM T");
  EXPECT_EQ(items[2].Text, "");
  EXPECT_EQ(items[3].Text, "") << "unreadable";
  for (const TSQLLogItem& item : items) EXPECT_FALSE(item.Marked);
}

// Exactly one selected entry swaps with its neighbour, and Index reports its new position. No
// selection, or an entry already at the edge, gives -1; two or more selected sets TooMany and
// moves nothing.
TEST_F(SQLLogTest, MovesSwapOneEntryWithItsNeighbour) {
  struct Case {
    const char* what;
    std::vector<int> selected;
    TSQLLogDirection direction;
    TSQLLogMove result;
    std::vector<int> after;
  };
  using enum TSQLLogDirection;
  const Case cases[] = {
      {"up", {1}, Up, {false, 0}, {2, 3, 1}},
      {"down", {1}, Down, {false, 2}, {3, 1, 2}},
      {"first up", {0}, Up, {false, -1}, {3, 2, 1}},
      {"last down", {2}, Down, {false, -1}, {3, 2, 1}},
      {"two selected", {0, 1}, Down, {true, -1}, {3, 2, 1}},
      {"none selected", {}, Down, {false, -1}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    History({3, 2, 1});
    std::vector<TSQLLogItem> items = SQLLogItems();
    // Marks SQLLOG2 so the loop below can check that the mark stays with that entry wherever it
    // moves.
    items[1].Marked = true;
    const TSQLLogMove result = MoveSQLLogEntry(items, c.selected, c.direction);
    EXPECT_EQ(result.TooMany, c.result.TooMany);
    EXPECT_EQ(result.Index, c.result.Index);
    EXPECT_EQ(SQLLogFiles, Names(c.after));
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].Text, "-- " + std::to_string(c.after[i])) << i;
      EXPECT_EQ(items[i].Marked, c.after[i] == 2) << "the mark travels with its entry";
    }
  }
}

// Positions {3, 0, 9, 3} remove SQLLOG5 and SQLLOG2 once each; the duplicate 3 and the
// out-of-range 9 take nothing. The files stay on disk, and the items shrink along with the list.
TEST_F(SQLLogTest, RemovalTakesEverySelectedEntryAndKeepsTheFiles) {
  History({5, 4, 3, 2, 1});
  std::vector<TSQLLogItem> items = SQLLogItems();
  RemoveSQLLogEntries(items, {3, 0, 9, 3});
  EXPECT_EQ(SQLLogFiles, Names({4, 3, 1}));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].Text, "-- 1");
  EXPECT_TRUE(Exists("SQLLOG5.SQL"));
  EXPECT_TRUE(Exists("SQLLOG2.SQL"));
}

// A search clears earlier marks and marks the entries whose text contains the term, ignoring case.
// The entry whose file is gone keeps its old mark. A blank term returns false and leaves every
// mark as it was.
TEST_F(SQLLogTest, SearchMarksEntriesHoldingTheTextInAnyCase) {
  WriteBytes("SQLLOG1.SQL", "Select A\r\nFROM T\r\n");
  WriteBytes("SQLLOG2.SQL", "INSERT INTO T VALUES (1)\r\n");
  WriteBytes("SQLLOG3.SQL", "-- ｓｅｌｅｃｔ\r\n");
  WriteBytes("SQLLOG4.SQL", "-- 日本語の表\r\nselect 1 from 日本\r\n");
  SQLLogFiles = {"SQLLOG1.SQL", "SQLLOG2.SQL", "SQLLOG3.SQL", "SQLLOG4.SQL", "SQLLOG9.SQL"};
  std::vector<TSQLLogItem> items = SQLLogItems();
  items[1].Marked = true;  // from an earlier search
  items[4].Marked = true;  // its file is gone
  EXPECT_TRUE(SearchSQLLog(items, "select"));
  const bool marks[] = {true, false, false, true, true};
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].Marked, marks[i]) << i;

  EXPECT_TRUE(SearchSQLLog(items, "ｓｅｌｅｃｔ"));
  EXPECT_TRUE(items[2].Marked) << "full-width letters upper-cased too";
  EXPECT_TRUE(SearchSQLLog(items, "日本"));
  EXPECT_TRUE(items[3].Marked);
  EXPECT_FALSE(items[0].Marked);

  EXPECT_FALSE(SearchSQLLog(items, "  \t "));
  EXPECT_TRUE(items[3].Marked) << "a blank search changes nothing";
}

// Names are written one per line with CRLF endings, and a missing index loads as an empty list.
TEST_F(SQLLogTest, IndexIsSavedAndLoadedAsOneNameALine) {
  SQLLogFiles = Names({3, 1});
  SaveSQLLogIndex();
  EXPECT_EQ(ReadBytes(kSQLLogIndex), "SQLLOG3.SQL\r\nSQLLOG1.SQL\r\n");
  SQLLogFiles.clear();
  LoadSQLLogIndex();
  EXPECT_EQ(SQLLogFiles, Names({3, 1}));
  QFile::remove(QString::fromStdString(Work(kSQLLogIndex)));
  LoadSQLLogIndex();
  EXPECT_TRUE(SQLLogFiles.empty());
}

// Two programs, each started with the same history, record a statement
// each and save the index at exit, the second's records and saves coming
// after the first's: both statements are in the history under names of
// their own, and an entry one program removed does not come back.
TEST_F(SQLLogTest, TwoProgramsRecordingKeepBothStatements) {
  History({2, 1});
  SaveSQLLogIndex();
  // Paired Tell and Await calls make the parent and the child take turns, so the child records and
  // saves only after the parent has removed SQLLOG1, and the parent records only after the child
  // has saved.
  const TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child loads the same index {2, 1} as the parent, before either side changes it.
    LoadSQLLogIndex();
    bool ok = steps.TellParent() && steps.AwaitParent();
    try {
      RecordSQLLog({"SELECT 'CHILD' FROM T"});
      SaveSQLLogIndex();
    } catch (const std::exception&) {
      ok = false;
    }
    // This last signal releases the parent's second wait only after the child's index is on disk.
    ok = ok && steps.TellParent();
    ::_exit(ok ? 0 : 1);
  }
  LoadSQLLogIndex();
  ASSERT_TRUE(steps.AwaitChild());  // both programs have loaded the index
  std::vector<TSQLLogItem> items = SQLLogItems();
  RemoveSQLLogEntries(items, {1});  // SQLLOG1, removed here only
  ASSERT_TRUE(steps.TellChild());
  ASSERT_TRUE(steps.AwaitChild());
  // The parent's own list is now {2}, so 1 is the smallest free number. The old SQLLOG1 file is
  // overwritten, and its "-- 1" must not reappear.
  RecordSQLLog({"SELECT 'PARENT' FROM T"});
  SaveSQLLogIndex();
  EXPECT_TRUE(TChildSteps::EndedWell(child));

  SQLLogFiles.clear();
  LoadSQLLogIndex();
  EXPECT_EQ(SQLLogFiles, Names({1, 3, 2})) << "the parent's entry, the child's, the older one";
  std::vector<std::string> texts;
  for (const TSQLLogItem& item : SQLLogItems()) texts.push_back(item.Text);
  EXPECT_EQ(texts, (Lines{"SELECT 'PARENT' FROM T", "SELECT 'CHILD' FROM T", "-- 2"}));
}

// The entry files in the work folder, by name.
QStringList EntryFiles(const std::string& folder) {
  // Only names matching the entry pattern are listed, so the files the start must leave alone are
  // not counted.
  QStringList names = QDir(QString::fromStdString(folder)).entryList({"SQLLOG*.SQL"}, QDir::Files | QDir::Hidden);
  // Sorting makes the comparison ignore order, since the list is newest first.
  names.sort();
  return names;
}

QStringList Sorted(const Lines& names) {
  QStringList list;
  for (const std::string& name : names) list.push_back(QString::fromStdString(name));
  list.sort();
  return list;
}

// A recording killed at any step of its two saves (its entry, then the
// index): at the next start every statement reported recorded is in the
// history, and every entry file in the work folder is one it shows.
TEST_F(SQLLogTest, ARecordingKilledAtAnyStepLosesAtMostItsOwnStatement) {
  using platform::SaveStep;
  // A recording saves twice, first its entry file and then the index, and each save passes through
  // the same four steps.
  constexpr int kSavesOfARecording = 2;
  for (int save = 0; save < kSavesOfARecording; ++save) {
    for (const SaveStep step : {SaveStep::Created, SaveStep::Appended, SaveStep::Synced, SaveStep::Renamed}) {
      SCOPED_TRACE((save == 0 ? "entry" : "index") + std::string(" killed at step ") +
                   std::to_string(static_cast<int>(step)));
      // Each round starts from an empty folder holding SQLLOG1 and an index naming it.
      QDir(QString::fromStdString(AppOption.TempDir)).removeRecursively();
      History({1});
      SaveSQLLogIndex();
      const TChildSteps steps;
      ASSERT_TRUE(steps.Ready());
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        LoadSQLLogIndex();
        // This recording finishes and is reported to the parent before the hook is set, so its
        // statement must survive the kill.
        RecordSQLLog({"SELECT 'REPORTED' FROM T"});
        if (!steps.TellParent()) ::_exit(1);
        int seen = 0;
        // Both saves reach every step, so counting the times the step is reached kills the process
        // during the entry save when save is 0 and during the index save when save is 1.
        platform::SetSaveStepHook([&](SaveStep reached) {
          if (reached == step && seen++ == save) ::kill(::getpid(), SIGKILL);
        });
        RecordSQLLog({"SELECT 'KILLED' FROM T"});
        ::_exit(0);
      }
      const bool reported = steps.AwaitChild();
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the recording reached its step";
      ASSERT_TRUE(reported);

      SQLLogFiles.clear();
      LoadSQLLogIndex();
      Lines texts;
      for (const TSQLLogItem& item : SQLLogItems()) texts.push_back(item.Text);
      // The index names the killed entry only once its own rename has happened; the entry file is
      // complete once its rename has happened, or at any step of the index save.
      const bool indexed = save == 1 && step == SaveStep::Renamed;
      const bool entryWhole = save == 1 || step == SaveStep::Renamed;
      // An entry written whole but not yet indexed may be taken back or
      // dropped: its recording was never reported.
      if (indexed) {
        EXPECT_EQ(texts, (Lines{"SELECT 'KILLED' FROM T", "SELECT 'REPORTED' FROM T", "-- 1"}));
      } else if (entryWhole && texts.size() == 3) {
        EXPECT_EQ(texts.front(), "SELECT 'KILLED' FROM T");
      } else {
        EXPECT_EQ(texts, (Lines{"SELECT 'REPORTED' FROM T", "-- 1"}));
      }
      // After loading, every entry file left in the folder is one the history lists.
      EXPECT_EQ(EntryFiles(AppOption.TempDir), Sorted(SQLLogFiles)) << "no entry file the history does not show";
      // The index on disk is rewritten to match whatever the load took back or removed.
      EXPECT_EQ(TextToList(ReadBytes(kSQLLogIndex)), SQLLogFiles) << "the index names what the history shows";
    }
  }
}

// An entry file no index names: newer than the index, a recording cut
// short before its index was written (taken back, newest first); older, an
// entry removed from the history or dropped from its end (its file goes).
TEST_F(SQLLogTest, TheStartTakesBackCutShortEntriesAndRemovesUnlistedOnes) {
  // A buffer of 4 lets the second load below drop an entry.
  AppOption.SQLBuf = 4;
  History({3, 2, 1});
  std::vector<TSQLLogItem> items = SQLLogItems();
  // Position 1 in {3, 2, 1} is SQLLOG2, so the saved index names {3, 1}.
  RemoveSQLLogEntries(items, {1});  // SQLLOG2, removed by the user
  SaveSQLLogIndex();
  // Writes a file and sets its access time to the index's modification time and its modification
  // time the given number of seconds away from it; a negative number makes the file older than the
  // index.
  const auto aged = [&](const std::string& name, int seconds) {
    WriteBytes(name, "-- " + name + "\r\n");
    struct stat index {};
    ASSERT_EQ(::stat(Work(kSQLLogIndex).c_str(), &index), 0);
    const timespec times[2] = {index.st_mtim, {index.st_mtim.tv_sec + seconds, index.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Work(name).c_str(), times, 0), 0);
  };
  // Older than the index and not listed, so the load deletes this file.
  aged("SQLLOG2.SQL", -1);
  aged("SQLLOG7.SQL", -5);  // dropped from the end long ago
  // Files newer than the index are taken back newest first, so SQLLOG6 at +2 comes before SQLLOG5
  // at +1.
  aged("SQLLOG5.SQL", 1);
  aged("SQLLOG6.SQL", 2);
  // A leading zero in the number means the load leaves this file alone, like the .txt file.
  aged("SQLLOG05.SQL", 3);  // no name of the program's
  aged("notes.txt", 3);
  SQLLogFiles.clear();
  LoadSQLLogIndex();
  // The four entries fill the buffer of 4 exactly, so nothing drops yet.
  EXPECT_EQ(SQLLogFiles, Names({6, 5, 3, 1}));
  EXPECT_EQ(ReadBytes(kSQLLogIndex), "SQLLOG6.SQL\r\nSQLLOG5.SQL\r\nSQLLOG3.SQL\r\nSQLLOG1.SQL\r\n");
  EXPECT_EQ(EntryFiles(AppOption.TempDir), (QStringList{"SQLLOG05.SQL", "SQLLOG1.SQL", "SQLLOG3.SQL", "SQLLOG5.SQL", "SQLLOG6.SQL"}));
  EXPECT_TRUE(Exists("notes.txt"));

  // Taken back past the SQLBuf setting: the oldest entries drop, files and all.
  aged("SQLLOG8.SQL", 1);
  SQLLogFiles.clear();
  LoadSQLLogIndex();
  EXPECT_EQ(SQLLogFiles, Names({8, 6, 5, 3}));
  EXPECT_FALSE(Exists("SQLLOG1.SQL"));

  // An index that cannot be read touches nothing.
  ASSERT_EQ(::chmod(Work(kSQLLogIndex).c_str(), 0), 0);
  // A process running as root can still read the file, so the checks run only when reading is
  // really refused.
  if (::access(Work(kSQLLogIndex).c_str(), R_OK) != 0) {
    // Were the index read, this older unlisted file would be deleted.
    aged("SQLLOG9.SQL", -1);
    SQLLogFiles.clear();
    LoadSQLLogIndex();
    EXPECT_TRUE(SQLLogFiles.empty());
    EXPECT_TRUE(Exists("SQLLOG9.SQL"));
  }
}

// The merge takes the list as loaded at start (known), this program's list now (mine) and the
// index now on disk (stored). Traced from the cases: known {2, 1}, mine {3, 2, 1} and stored {4,
// 2, 1} give {3, 4, 2, 1}; an entry missing from either side is removed.
TEST(SQLLogMerge, EachProgramsAdditionsRemovalsAndOrderAreKept) {
  struct Case {
    const char* what;
    std::vector<int> known;
    std::vector<int> mine;
    std::vector<int> stored;
    std::vector<int> merged;
  };
  const Case cases[] = {
      {"nothing changed", {2, 1}, {2, 1}, {2, 1}, {2, 1}},
      {"each added one", {2, 1}, {3, 2, 1}, {4, 2, 1}, {3, 4, 2, 1}},
      {"removed here", {3, 2, 1}, {3, 1}, {3, 2, 1}, {3, 1}},
      {"removed there", {3, 2, 1}, {3, 2, 1}, {2, 1}, {2, 1}},
      {"reordered here", {3, 2, 1}, {1, 3, 2}, {4, 3, 2, 1}, {4, 1, 3, 2}},
      {"an older program's list without a known index", {}, {2, 1}, {2, 3}, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MergeSQLLogIndex(Names(c.known), Names(c.mine), Names(c.stored)), Names(c.merged));
  }
  // The merged list keeps this program's spelling of a name that differs from the others only in
  // case.
  EXPECT_EQ(MergeSQLLogIndex({"SQLLOG1.SQL"}, {"sqllog1.sql"}, {"SQLLOG1.SQL"}), Lines{"sqllog1.sql"})
      << "names compare without case";
}

}  // namespace
