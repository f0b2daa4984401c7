// The client SQL trace as the capture reads it: the folder list per data
// source, the record reader over folders of fixture files, the captured
// statement list, and the two reports read back.
#include "tools/core/fsqlcatchcore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/zarursql.h"
#include "tests/ui/core/workbook_fixture.h"
#include "tools/core/fsqlcatchreport.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each entry is a "NAME=folder" line. The name is compared whole and without regard to case
// against the text before the line's first '=', and an empty folder removes the entry.
TEST(TraceFolderList, LookupIgnoresCaseAndSettingReplacesOrRemovesTheLine) {
  std::vector<std::string> list = {"ORVSAMPLE=/data/trace", "other=/x/"};
  EXPECT_EQ(TraceFolderOf(list, "orvsample"), "/data/trace");
  EXPECT_EQ(TraceFolderOf(list, "OTHER"), "/x/");
  EXPECT_EQ(TraceFolderOf(list, "ORV"), "") << "a name is matched whole";
  // Replacing keeps the line in its place and keeps its stored spelling "other"; only the folder
  // after the '=' changes.
  SetTraceFolder(list, "Other", "/y/");
  // A name not yet in the list is appended as a new last line, with the spelling given here.
  SetTraceFolder(list, "NEW", "/n=1/");
  EXPECT_EQ(list, (std::vector<std::string>{"ORVSAMPLE=/data/trace", "other=/y/", "NEW=/n=1/"}));
  EXPECT_EQ(TraceFolderOf(list, "NEW"), "/n=1/") << "only the first '=' separates";
  SetTraceFolder(list, "orvsample", "");
  // Clearing a name that has no line leaves the list unchanged instead of failing.
  SetTraceFolder(list, "NONE", "");
  EXPECT_EQ(list, (std::vector<std::string>{"other=/y/", "NEW=/n=1/"}));
}

// The capacity steps that the test expects: up to 8 the list grows by 4, up to 64 it grows by 16,
// and after that by a quarter of the current size, so 76 + 76/4 = 95. Ninety items therefore need
// eight steps.
TEST(TraceList, GrowsInStepsAndRefusesIndexesOutsideItsItems) {
  TTraceList list;
  std::vector<int> capacities;
  for (int i = 0; i < 90; ++i) {
    list.Add(std::string("S").append(std::to_string(i)));
    // A capacity is recorded only when it differs from the last one recorded, so each growth step
    // appears once.
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
  // Both -1 and 90, which equals Count, fall outside the items. The error text carries the refused
  // index in parentheses.
  for (int bad : {-1, 90}) {
    try {
      list.GetSQL(bad);
      ADD_FAILURE() << bad;
    } catch (const EListError& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("リストのインデックスが範囲を超えています (").append(std::to_string(bad)).append(")"));
    }
  }
  // Insert is range-checked as well, and 91 lies past position 90, the end of the list.
  EXPECT_THROW(list.Insert(91, "X"), EListError);
  EXPECT_THROW(list.SetExecCount(90, 1), EListError);
  // Clear frees the storage as well as the items, so Capacity drops back to 0 and Count does too.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(TraceList, IndexOfFindsTheFirstEqualTextAfterInsertsAndRenames) {
  TTraceList list;
  EXPECT_EQ(list.Add("A"), 0);
  EXPECT_EQ(list.Add("B"), 1);
  EXPECT_EQ(list.Add("A"), 2);
  // A newly added statement starts with an execution count of 0.
  EXPECT_EQ(list.GetExecCount(2), 0);
  EXPECT_EQ(list.IndexOf("A"), 0);
  EXPECT_EQ(list.IndexOf("a"), -1) << "case counts";
  // After this insert the list reads B, A, B, A, so the first A has moved from 0 to 1.
  list.Insert(0, "B");
  EXPECT_EQ(list.IndexOf("B"), 0);
  EXPECT_EQ(list.IndexOf("A"), 1);
  // Renaming index 1 to C leaves B, C, B, A. IndexOf has to see the new text, so the first A is
  // now the one at 3.
  list.SetSQL(1, "C");
  EXPECT_EQ(list.IndexOf("A"), 3);
  EXPECT_EQ(list.IndexOf("C"), 1);
  list.Add("D");
  EXPECT_EQ(list.IndexOf("D"), 4);
}

// One trace file of a fixture: its name, its text and its last-write time
// in seconds after the threshold (negative: before it).
struct TraceFile {
  std::string name;
  std::string text;
  // A value of 0 puts the file exactly at the threshold, which the reader still takes in.
  int seconds = 0;
};

// Builds one complete record: the marker line, the statement, the time line in HH:MM:SS(mmm) form
// and the end line. Each line ends with LF.
std::string Record(const std::string& sql, const std::string& time) {
  return std::string("SQL statement :\n").append(sql).append("\nTotal Time   : ").append(time).append("\nSQL TRACE END\n");
}

// Every fixture's modification time is set relative to this fixed moment, so the results do not
// depend on the clock.
const QDateTime kThreshold(QDate(2026, 12, 1), QTime(9, 0, 0));

class TraceFolder : public testing::Test {
 protected:
  // The time is set only after the content has been written and the file closed, so the write
  // cannot move the time again. Setting it needs the file open, hence the second open.
  void Write(const TraceFile& file) {
    const QString path = dir_.filePath(QString::fromStdString(file.name));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file.text.data(), static_cast<qint64>(file.text.size()));
    out.close();
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    ASSERT_TRUE(out.setFileTime(kThreshold.addSecs(file.seconds), QFileDevice::FileModificationTime));
  }
  // The folder holding these files alone.
  void Fill(const std::vector<TraceFile>& files) {
    // Old plain files are removed first so that one case's files do not leak into the next;
    // subfolders are left in place.
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(dir_.filePath(name));
    for (const TraceFile& file : files) Write(file);
  }
  // The rows read with `summary`, sorted as the list sorts them.
  Rows Read(bool summary, bool* found = nullptr, size_t* cut = nullptr) {
    TTraceList list;
    const bool any = ReadTraceFolder(Folder(), kThreshold, summary, list, nullptr, cut);
    if (found) *found = any;
    Rows rows;
    for (int i = 0; i < list.Count(); ++i) rows.push_back(TraceRow(list, i));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::string Folder() const { return dir_.path().toStdString(); }

  QTemporaryDir dir_;
};

TEST_F(TraceFolder, RecordsOfFixtureFiles) {
  struct Case {
    const char* what;
    std::vector<TraceFile> files;
    bool summary;
    Rows rows;
  };
  // Three copies of one statement taking 0.5, 1.5 and 1.0 s. Folded they give count 3 and the mean
  // (0.5 + 1.5 + 1.0) / 3 = 1.000 s. Times are printed as H:MM:SS.mmm.
  const std::string twice = Record("SELECT A FROM T", "00:00:00(500)") + Record("SELECT A FROM T", "00:00:01(500)") +
                            Record("SELECT A FROM T", "00:00:01(000)");
  // In the midnight case, FIRST's time of 23:59:59.999 makes the reader go on through SECOND's
  // record: FIRST takes 4.000, and SECOND gives no row. In the joining case, the expected text is
  // the two lines run together, with the second line's leading blanks kept.
  const std::vector<Case> cases = {
      {"a file before the threshold adds nothing, one exactly at it is read",
       {{"old.trc", Record("OLD", "00:00:01(000)"), -1}, {"now.trc", Record("NOW", "00:00:02(250)"), 0}},
       true,
       {{"1", "0:00:02.250", "NOW"}}},
      {"folding gives the count and the mean time", {{"a.trc", twice, 5}}, true, {{"3", "0:00:01.000", "SELECT A FROM T"}}},
      {"without folding each record is a row",
       {{"a.trc", twice, 5}},
       false,
       {{"1", "0:00:00.500", "SELECT A FROM T"},
        {"1", "0:00:01.000", "SELECT A FROM T"},
        {"1", "0:00:01.500", "SELECT A FROM T"}}},
      {"statement lines are joined as they stand",
       {{"a.trc", "SQL statement :\nSELECT A\n  FROM T\nTotal Time   : 00:00:01(000)\nSQL TRACE END\n", 1}},
       true,
       {{"1", "0:00:01.000", "SELECT A  FROM T"}}},
      {"an indented marker starts a record, one in the middle of a line does not",
       {{"a.trc",
         "   SQL statement :  \nINDENTED\nTotal Time   : 00:00:01(000)\nSQL TRACE END\n"
         "x SQL statement :\nMIDDLE\nTotal Time   : 00:00:02(000)\nSQL TRACE END\n",
         1}},
       true,
       {{"1", "0:00:01.000", "INDENTED"}}},
      {"a record cut short adds nothing",
       {{"a.trc", Record("WHOLE", "00:00:01(000)") + "SQL statement :\nCUT\nTotal Time   : 00:00:03(000)\n", 1},
        {"b.trc", "SQL statement :\nNO TIME\n", 1}},
       true,
       {{"1", "0:00:01.000", "WHOLE"}}},
      {"a record at 23:59:59.999 takes the next record's time and end",
       {{"a.trc", Record("FIRST", "23:59:59(999)") + Record("SECOND", "00:00:04(000)") + Record("THIRD", "00:00:01(000)"),
         1}},
       true,
       {{"1", "0:00:01.000", "THIRD"}, {"1", "0:00:04.000", "FIRST"}}},
      {"other lines of a record are passed over; CR LF files read alike",
       {{"A.TRC",
         "head\r\nSQL statement :\r\nSELECT B\r\nTotal Time   : 01:02:03(004)\r\n index dso name IX_B\r\nSQL TRACE END\r\n",
         1}},
       true,
       {{"1", "1:02:03.004", "SELECT B"}}},
  };
  for (const Case& c : cases) {
    // The same temporary folder is refilled for each case, so only that case's files are read.
    Fill(c.files);
    EXPECT_EQ(Read(c.summary), c.rows) << c.what;
  }
}

TEST_F(TraceFolder, FolderWithoutFilesOrWithOnlyASubfolderNamedLikeOne) {
  bool found = true;
  EXPECT_TRUE(Read(true, &found).empty());
  // An empty folder reads as false, and the caller uses that to warn.
  EXPECT_FALSE(found) << "no entry at all: the caller warns";
  // The subfolder has a trace-like name, yet it yields no rows; it only makes the folder
  // non-empty.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("x.trc"));
  EXPECT_TRUE(Read(true, &found).empty());
  EXPECT_TRUE(found) << "a subfolder is an entry, so no warning";
}

// Files as a crashed or still running client leaves them: each reads what
// it holds, and only a record cut at a file's end is left out and counted.
TEST_F(TraceFolder, DamagedFilesKeepTheirOtherRecords) {
  struct Case {
    const char* what;
    std::vector<TraceFile> files;
    Rows rows;
    size_t cut;
  };
  // The same whole record is written into both files, so it can fold across files.
  const std::string japanese = Record("SELECT '日本' FROM T", "00:00:01(000)");
  // In the second case, the line that is not UTF-8 gets a row of its own, while the two UTF-8
  // copies in a.trc and b.trc fold to count 2. In the third case, each of the three files ends
  // inside a record, which gives cut = 3.
  const std::vector<Case> cases = {
      {"a Ctrl-Z byte is one more character",
       {{"a.trc", Record("BEFORE", "00:00:01(000)") + "\x1A" + Record("AFTER \x1A", "00:00:02(000)"), 1}},
       {{"1", "0:00:01.000", "BEFORE"}, {"1", "0:00:02.000", "AFTER \x1A"}},
       0},
      {"one line that is not UTF-8 leaves the others UTF-8, so copies still fold",
       {{"a.trc", japanese + "SQL statement :\nSELECT '\x93\xFA' FROM T\xFF\nTotal Time   : 00:00:01(000)\nSQL TRACE END\n",
         1},
        {"b.trc", japanese, 1}},
       {{"1", "0:00:01.000", "SELECT '日' FROM T\xEF\xBF\xBD"}, {"2", "0:00:01.000", "SELECT '日本' FROM T"}},
       0},
      {"a file being written ends inside a time, another inside its statement",
       {{"a.trc", Record("WHOLE", "00:00:01(000)") + "SQL statement :\nCUT\nTotal Time   : 00:0", 1},
        {"b.trc", Record("OTHER", "00:00:02(000)") + "SQL statement :\nNO TIME\n", 1},
        {"c.trc", "SQL statement :\nCUT\nTotal Time   : 00:00:03(000)\n", 1}},
       {{"1", "0:00:01.000", "WHOLE"}, {"1", "0:00:02.000", "OTHER"}},
       3},
  };
  for (const Case& c : cases) {
    Fill(c.files);
    // Starting from 99 shows that the reader sets the count even when it is 0.
    size_t cut = 99;
    EXPECT_EQ(Read(true, nullptr, &cut), c.rows) << c.what;
    EXPECT_EQ(cut, c.cut) << c.what;
  }
  // The cut count is shown to the user through this message.
  EXPECT_EQ(CutTraceRecordsText(3), "ファイルの終わりで途切れているレコード 3 件は読み込んでいません。");
}

// Unlike a cut at a file's end, a bad time elsewhere throws ETraceTimeError. The message quotes
// the time with its parenthesised milliseconds turned into a dot.
TEST_F(TraceFolder, AnUnreadableTimeEndsTheReading) {
  // Damage that is not at the file's end keeps stopping the capture, also
  // a cut time line that a later line follows.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {Record("GOOD", "00:00:01(000)") + Record("BAD", "00:0x:01(000)"), "'00:0x:01.000' は正しい時刻ではありません"},
      {"SQL statement :\nCUT\nTotal Time   : 00:0\n\n", "'00:0.' は正しい時刻ではありません"},
  };
  for (const auto& c : cases) {
    // Each case overwrites a.trc in the same folder; nothing else is there to read.
    Write({"a.trc", c.text, 0});
    TTraceList list;
    try {
      ReadTraceFolder(Folder(), kThreshold, true, list, nullptr);
      ADD_FAILURE() << c.message;
    } catch (const ETraceTimeError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// The label matches without regard to case but must have exactly the spacing shown. Hours must be
// below 24, the milliseconds part is optional and may have at most three digits. For example,
// 12:34:56(789) gives 12·3600000 + 34·60000 + 56·1000 + 789 = 45296789.
TEST(TraceTime, LinesAndTexts) {
  struct Case {
    const char* line;
    int64_t millis;  // -1: refused
  };
  const std::vector<Case> cases = {
      {"Total Time   : 00:00:01(250)", 1250},      {"total time   : 12:34:56(789)", 45296789},
      {"Total Time   : 23:59:59(999)", 86399999},  {"Total Time   : 00:00:01", 1000},
      {"Total Time   : 24:00:00(000)", -1},        {"Total Time   : 00:00:01(2500)", -1},
      {"Total Time   : ", -1},                     {"Total Time : 00:00:01(000)", -1},
  };
  for (const Case& c : cases) {
    if (c.millis < 0)
      EXPECT_THROW(TraceLineMillis(c.line), ETraceTimeError) << c.line;
    else
      EXPECT_EQ(TraceLineMillis(c.line), c.millis) << c.line;
  }
  // The argument is a fraction of a day: 3.0/86400/3 is one second, and 1.5 days prints as 36
  // hours rather than rolling over.
  EXPECT_EQ(TraceTimeText(3.0 / 86400 / 3), "0:00:01.000");
  EXPECT_EQ(TraceTimeText(1.5), "36:00:00.000") << "hours beyond a day stay whole";
}

TEST(TraceReports, TheWorkbookHoldsTheCaptionsAndTheRowsWithLineBreaksAsBlanks) {
  QTemporaryDir dir;
  // The folder "sub" does not exist yet, so writing also has to create it.
  const std::string path = dir.filePath("sub/SQLCATCH.xlsx").toStdString();
  // Line breaks inside a cell become one blank, so the CR LF in the first SQL comes back as
  // "SELECT A, B".
  WriteReportWorkbook(path, {{"COUNT", "実行時間", "SQL"},
                             {{"2", "0:00:01.000", "SELECT A,\r\nB FROM T"}, {"1", "0:00:00.250", "DELETE FROM T"}}});
  // The workbook is read back through openpyxl, and empty cells print as empty text.
  EXPECT_EQ(testing_workbook::RunPython("ws = openpyxl.load_workbook(p).active\n"
                                        "for row in ws.iter_rows(values_only=True):\n"
                                        "    print('|'.join('' if v is None else str(v) for v in row))",
                                        path),
            "COUNT|実行時間|SQL\n2|0:00:01.000|SELECT A, B FROM T\n1|0:00:00.250|DELETE FROM T");
}

TEST(TraceReports, ClipboardTextPutsEachRowOnOneLineAndQuotesWhatWouldShiftColumns) {
  const TReportTable table{{"COUNT", "実行時間", "SQL"},
                           {{"2", "0:00:01.000", "SELECT A,\r\nB FROM T"}, {"1", "0:00:00.250", "SELECT 'x\"' FROM T"}}};
  // The caption row is not copied. With true, fields are comma-separated: a field containing a
  // comma is quoted, an embedded quote is doubled, and each row ends with CR LF.
  EXPECT_EQ(ReportClipboardText(table, true, nullptr, nullptr),
            "2,0:00:01.000,\"SELECT A, B FROM T\"\r\n1,0:00:00.250,\"SELECT 'x\"\"' FROM T\"\r\n");
  // With tabs as separators a comma shifts no column, so that SQL stays unquoted, while the field
  // with a quote is still quoted.
  EXPECT_EQ(ReportClipboardText(table, false, nullptr, nullptr),
            "2\t0:00:01.000\tSELECT A, B FROM T\r\n1\t0:00:00.250\t\"SELECT 'x\"\"' FROM T\"\r\n");
  int rows = 0;
  // The progress callback hears 1 after the first row; the cancel check then answers true, and
  // copying stops with that row kept.
  EXPECT_EQ(ReportClipboardText(table, false, [&] { return rows == 1; }, [&](int n) { rows = n; }),
            "2\t0:00:01.000\tSELECT A, B FROM T\r\n")
      << "Esc keeps the rows copied so far";
}

}  // namespace
