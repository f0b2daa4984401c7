/*
 * Tests the session list core. SessionList parses a process report into TSessionRow records and,
 * from level 10 up, falls back to a catalogue callback when the report yields no rows.
 * ProcessIdCaption pads process IDs so that they sort as text, and IsOwnProgramRow spots the
 * logged-on user's own program. KillSession builds a termination command, runs it through a
 * caller-supplied runner and turns the output into messages.
 */
#include "admin/core/fsessioncore.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// A report of just these four lines has no session rows.
const Lines kHeading = {"RDBII rdbps プロセス情報", "", "User      Pid    Sid  Status  Time      Type    Module",
                        "--------  -----  ---  ------  --------  ------  ----------"};

// Appends the body lines after the heading.
Lines Report(const Lines& body) {
  Lines lines = kHeading;
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

// The catalogue row builder trims state and user and puts "----" in place of a session ID.
const TSessionRow kCatalogueRow = CatalogueSessionRow(31, " ACTIVE ", "HR ", "00:01", "ODBC", "orv/orv");

struct ListCase {
  const char* name;
  Lines report;
  int level;
  std::vector<TSessionRow> rows;
};

// The report tool's own line (type RDBCMD, module rdbps) is left out. The closing status line ends
// the parse, and so does a line whose process ID is not a number, keeping the rows read before it.
TEST(SessionList, RowsOfTheReportOrOfTheCatalogue) {
  // Process IDs are right-aligned to eight characters.
  const TSessionRow hr{"    4711", "12", "WAIT", "HR", "00:05:13", "ODBC", "orv/orv"};
  const TSessionRow scott{"       7", "13", "RUN", "SCOTT", "00:00:02", "ODBC", "sqlapp"};
  const ListCase cases[] = {
      {"four lines at level 9", kHeading, 9, {}},
      {"four lines at level 10", kHeading, 10, {kCatalogueRow}},
      {"fewer lines at level 11", {"RDBII rdbps"}, 11, {kCatalogueRow}},
      {"no output at level 9", {}, 9, {}},
      {"own line hidden, trailer ends",
       Report({"HR        4711   12   WAIT    00:05:13  ODBC    orv/orv",
               "HR        5002   14   RUN     00:00:00  RDBCMD  rdbps",
               "SCOTT     7      13   RUN     00:00:02  ODBC    sqlapp",
               "rdbpsが正常終了しました 復帰コード 00"}),
       10,
       {hr, scott}},
      {"malformed line ends the parse",
       Report({"HR        4711   12   WAIT    00:05:13  ODBC    orv/orv", "HR x 13 RUN 00:00:02 ODBC sqlapp",
               "SCOTT     7      13   RUN     00:00:02  ODBC    sqlapp"}),
       10,
       {hr}},
      {"only the own line at level 10", Report({"HR 5002 14 RUN 00:00:00 RDBCMD rdbps"}), 10, {kCatalogueRow}},
  };
  for (const ListCase& c : cases) {
    // Counts the catalogue calls so the test can check when the fallback runs.
    int asked = 0;
    const auto rows = SessionList(c.report, c.level, [&] {
      ++asked;
      return std::vector<TSessionRow>{kCatalogueRow};
    });
    EXPECT_EQ(rows, c.rows) << c.name;
    // The catalogue is asked exactly once, and only above level 9 when the report gave no rows. At
    // level 9 empty output stays empty.
    EXPECT_EQ(asked, c.level > 9 && c.rows == std::vector<TSessionRow>{kCatalogueRow} ? 1 : 0) << c.name;
  }
}

// Padding puts "       7" before "      12", whereas unpadded "7" sorts after "12".
TEST(SessionList, CaptionsSortNumerically) {
  EXPECT_EQ(ProcessIdCaption(7), "       7");
  EXPECT_LT(ProcessIdCaption(7), ProcessIdCaption(12));
  EXPECT_EQ(kCatalogueRow.SessionId, "----");
  EXPECT_EQ(kCatalogueRow.State, "ACTIVE");
  EXPECT_EQ(kCatalogueRow.User, "HR");
}

// The user matches the login ignoring case and surrounding blanks. The module match is
// case-sensitive and accepts a leading directory, as in /opt/orv/orv.
TEST(SessionList, OwnProgramRowsOfTheLoggedOnUser) {
  struct Case {
    const char* module;
    const char* user;
    const char* login;
    bool own;
  } cases[] = {
      {"orv/orv", "HR", "hr", true},       {"/opt/orv/orv", " HR ", "HR", true}, {"orv/orv", "SCOTT", "hr", false},
      {"sqlapp", "HR", "HR", false},        {"ORV/orv", "HR", "HR", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOwnProgramRow(c.module, c.user, c.login), c.own) << c.module << " " << c.user << " " << c.login;
}

// The process ID is trimmed into "rdbterm -p pid/sid", and a session of "----" or "" leaves just
// the ID. Success needs the runner to succeed and some line to contain "qdg13294i:". A failed
// runner adds the bare failure text first, and a missing success line adds the failure text plus
// each output line, each followed by CR LF.
TEST(KillSession, CommandAndOutcome) {
  struct Case {
    const char* name;
    const char* process;
    const char* session;
    bool runs;
    Lines output;
    std::string command;
    Lines messages;
  } cases[] = {
      {"with a session ID", "    4711", "12", true, {"qdg13294i:プロセス(4711/12)を切断しました"}, "rdbterm -p 4711/12", {}},
      {"from the catalogue", "      31", "----", true, {"x qdg13294i: ok"}, "rdbterm -p 31", {}},
      {"no success line", "4711", "12", true, {"rdbterm failed"}, "rdbterm -p 4711/12",
       {"コマンドの実行に失敗しました。\r\nrdbterm failed\r\n"}},
      {"runner failure", "4711", "12", false, {"復帰コード 12"}, "rdbterm -p 4711/12",
       {"コマンドの実行に失敗しました。", "コマンドの実行に失敗しました。\r\n復帰コード 12\r\n"}},
      {"runner failure with the line", "4711", "", false, {"qdg13294i:"}, "rdbterm -p 4711",
       {"コマンドの実行に失敗しました。"}},
  };
  for (const Case& c : cases) {
    std::string sent;
    // The runner gets the command and fills the output lines by reference. It returns whether the
    // command ran.
    const Lines messages = KillSession(c.process, c.session, [&](const std::string& command, Lines& lines) {
      sent = command;
      lines = c.output;
      return c.runs;
    });
    EXPECT_EQ(sent, c.command) << c.name;
    EXPECT_EQ(messages, c.messages) << c.name;
  }
}

// A user or program named with blanks or line breaks, as the tool writes
// it escaped, reads back exactly.
TEST(SessionList, NamesWrittenEscapedReadBackExactly) {
  // Escapes in the user and module decode to a space and a line feed without splitting the line.
  const std::vector<TSessionRow> rows = ParseSessions(Report(
      {"A\\x20B\\x0AC  4711   12   WAIT    00:05:13  ODBC    orv\\x20x/orv", "rdbpsが正常終了しました 復帰コード 00"}));
  EXPECT_EQ(rows, (std::vector<TSessionRow>{{"    4711", "12", "WAIT", "A B\nC", "00:05:13", "ODBC", "orv x/orv"}}));
}

}  // namespace
