/*
 * Tests the restore core. RunRestore runs against a scripted tool runner and reports how it ended:
 * Completed, Failed or Silent. DumpMatches decides whether a dump-information output describes the
 * target, and CheckRestoreInput reports a bad input in a fixed order. RunDictionaryRestore runs
 * through a port that records each step, which checks the order: question, notice, state save,
 * script write, script start, program end.
 */
#include "admin/core/fimpcore.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/zarur.h"
#include "tests/admin/core/tool_script.h"

namespace {

using Lines = std::vector<std::string>;
using testing_admin::ToolAnswer;
using testing_admin::ToolScript;

// The outputs a recovery is answered with when it succeeds and when it fails.
const Lines kRecovered = {"rdbrcvが正常終了しました 復帰コード 00"};
const Lines kRecoveryFailed = {"rdbrcvが異常終了しました 復帰コード 12"};

// The work directory holds a semicolon and a blank, so the -w argument must come out quoted as one
// argument.
TRestoreInput RestoreDsi(int mode) {
  TRestoreInput in;
  in.Mode = mode;
  in.DataSource = "DB01";
  in.Dsi = in.DsiText = "DSI1";
  in.File = "/bk/DSI1.DMP";
  in.WorkDir = "/work;/work 2";
  return in;
}

// In list mode, File is the control file the recovery receives with -t.
TRestoreInput RestoreList(const Lines& lines) {
  TRestoreInput in = RestoreDsi(bmDsiList);
  in.File = "/bk/ctrl.txt";
  in.ListLines = lines;
  return in;
}

// count lines, all "filler" except the last; the default of nine matters because DumpMatches
// refuses eight or ten lines and reads the last one.
Lines Information(const std::string& last, size_t count = 9) {
  Lines lines(count - 1, "filler");
  lines.push_back(last);
  return lines;
}

struct RestoreCase {
  const char* name;
  TRestoreInput in;
  std::vector<ToolAnswer> answers;
  Lines calls;
  TRestoreEnd end;
};

TEST(Restore, RunsItsToolsInOrderAndSaysHowItEnded) {
  // Each restore inhibits with rdbinh first. Only a failed recovery calls rdbpmt, and an inhibit
  // that prints or fails ends Silent with nothing more run. In a list, a printing inhibit on the
  // third line releases A and B and ends Failed rather than Silent. A list recovery with no output
  // still releases what it inhibited.
  const RestoreCase cases[] = {
      {"a recovered DSI needs no permit", RestoreDsi(bmDsi), {{"rdbrcv", true, kRecovered}},
       {"rdbinh -i DB01.DSI1", "rdbrcv -L -i DB01.DSI1 -f DSI1.DMP@/bk -w \"/work;/work 2\""},
       TRestoreEnd::Completed},
      {"a failed recovery gives access back", RestoreDsi(bmDsi), {{"rdbrcv", false, kRecoveryFailed}},
       {"rdbinh -i DB01.DSI1", "rdbrcv -L -i DB01.DSI1 -f DSI1.DMP@/bk -w \"/work;/work 2\"", "rdbpmt -i DB01.DSI1"},
       TRestoreEnd::Failed},
      {"a talkative inhibit stops silently", RestoreDsi(bmDsi), {{"rdbinh", true, {"rdbinh: 閉塞中です"}}},
       {"rdbinh -i DB01.DSI1"}, TRestoreEnd::Silent},
      {"a failing inhibit stops silently", RestoreDsi(bmExtent), {{"rdbinh", false, {}}}, {"rdbinh -i DB01.DSI1"},
       TRestoreEnd::Silent},
      {"the extent recovers from the trimmed control file",
       [] {
         // The surrounding blanks are trimmed and the control file is passed as written, not in
         // name@folder form.
         TRestoreInput in = RestoreDsi(bmExtent);
         in.File = " /bk/space.txt ";
         return in;
       }(),
       {{"rdbrcv", true, kRecovered}},
       {"rdbinh -i DB01.DSI1", "rdbrcv -L -i DB01.DSI1 -f /bk/space.txt -w \"/work;/work 2\""},
       TRestoreEnd::Completed},
      {"a list: every DSI inhibited, one recovery, every DSI released",
       RestoreList({"DB01.A /bk/A.DMP", "# DB01.B", "", "DB01.C /bk/C.DMP"}),
       {{"rdbrcv", true, kRecovered}},
       {"rdbinh -i DB01.A", "rdbinh -i DB01.C", "rdbrcv -L -t /bk/ctrl.txt -w \"/work;/work 2\"", "rdbrls -i DB01.A",
        "rdbrls -i DB01.C"},
       TRestoreEnd::Completed},
      {"a list releases up to the last inhibited line",
       RestoreList({"DB01.A x", "DB01.B x", "DB01.C x", "DB01.D x"}),
       {{"rdbinh -i DB01.C", true, {"rdbinh: 閉塞中です"}}},
       {"rdbinh -i DB01.A", "rdbinh -i DB01.B", "rdbinh -i DB01.C", "rdbrls -i DB01.A", "rdbrls -i DB01.B"},
       TRestoreEnd::Failed},
      {"a list recovery that prints nothing failed", RestoreList({"DB01.A x"}), {},
       {"rdbinh -i DB01.A", "rdbrcv -L -t /bk/ctrl.txt -w \"/work;/work 2\"", "rdbrls -i DB01.A"},
       TRestoreEnd::Failed},
  };
  // Only the calls and the end are checked here; the log is checked separately.
  for (const RestoreCase& c : cases) {
    ToolScript script(c.answers);
    const TRestoreRun run = RunRestore(c.in, script.Runner());
    EXPECT_EQ(script.calls, c.calls) << c.name;
    EXPECT_EQ(run.End, c.end) << c.name;
  }
}

// rdbpmt's printed line is left out of the log; only the recovery's output is kept.
TEST(Restore, OnlyTheInhibitsAndRecoveriesAreLogged) {
  ToolScript script({{"rdbrcv", false, kRecoveryFailed}, {"rdbpmt", true, {"rdbpmt: 解除しました"}}});
  const TRestoreRun run = RunRestore(RestoreDsi(bmDsi), script.Runner());
  EXPECT_EQ(run.Sequence.Log, kRecoveryFailed);
}

TEST(Restore, ADumpFileMustDescribeWhatIsRestored) {
  struct Case {
    const char* name;
    Lines lines;
    int mode;
    bool matches;
  };
  // The target must be a whole word ("DSI10" fails) of the same data source, compared without
  // regard to case. In DSI mode, an rdbdmpdic line matches only when it names the full DB01.DSI1.
  // Dictionary mode needs the RDBII_DICTIONARY line, and no output never matches.
  const Case cases[] = {
      {"the DSI's dump", Information("rdbdmp    DSI   DB01.DSI1"), bmDsi, true},
      {"eight lines", Information("rdbdmp    DSI   DB01.DSI1", 8), bmDsi, false},
      {"ten lines", Information("rdbdmp    DSI   DB01.DSI1", 10), bmDsi, false},
      {"another DSI", Information("rdbdmp    DSI   DB01.DSI2"), bmDsi, false},
      {"a DSI whose name holds the DSI's", Information("rdbdmp    DSI   DB01.DSI10"), bmDsi, false},
      {"the same DSI of another data source", Information("rdbdmp    DSI   DB02.DSI1"), bmDsi, false},
      {"the target in another case", Information("rdbdmp    DSI   db01.dsi1"), bmDsi, true},
      {"a dictionary dump in mode 0", Information("rdbdmpdic DIC   RDBII_DICTIONARY"), bmDsi, false},
      {"a dictionary dump naming the DSI text in mode 0", Information("rdbdmpdic DSI DIC DSI1"), bmDsi, false},
      {"a dictionary dump naming the DSI in mode 0", Information("rdbdmpdic DSI DIC DB01.DSI1"), bmDsi, true},
      {"the dictionary's dump", Information("rdbdmpdic DIC   RDBII_DICTIONARY"), bmDictionary, true},
      {"a DSI dump for the dictionary", Information("rdbdmp    DSI   DB01.DSI1"), bmDictionary, false},
      {"no output", {}, bmDsi, false},
  };
  for (const Case& c : cases) EXPECT_EQ(DumpMatches(c.lines, c.mode, "DB01.DSI1"), c.matches) << c.name;
  // A file path with a blank is double-quoted.
  EXPECT_EQ(DumpInformationCommand("/my dumps/A.DMP"), "rdbdvinf -r \"/my dumps/A.DMP\" -h -a");
}

TEST(Restore, ChecksItsInputsInOrder) {
  struct Case {
    int mode;
    std::string file, dsi, work;
    std::optional<TInputError> error;
  };
  // The file is checked first, for presence and then for a folder, then the DSI, then a blank or
  // empty work directory. List mode uses the control file's messages and needs no DSI, and the
  // dictionary needs only an absolute file.
  const Case cases[] = {
      {bmDsi, "", "D", "/w", TInputError{"入力ファイル名を入力して下さい。", bfFile}},
      {bmDsi, "A.DMP", "D", "/w", TInputError{"入力ファイルの指定が正しくありません。", bfFile}},
      {bmDsi, "/A.DMP", "", "/w", TInputError{"出力するDSIを指定して下さい。", bfDsi}},
      {bmDsi, "/A.DMP", "D", " ", TInputError{"ワークファイルパスを入力して下さい。", bfWorkDir}},
      {bmDsi, "/A.DMP", "D", "/w", std::nullopt},
      {bmDsiList, "", "", "/w", TInputError{"バックアップ制御ファイル名を入力して下さい。", bfFile}},
      {bmDsiList, "c.txt", "", "/w", TInputError{"バックアップ制御ファイルの指定が正しくありません。", bfFile}},
      {bmDsiList, "/c.txt", "", "", TInputError{"ワークファイルパスを入力して下さい。", bfWorkDir}},
      {bmExtent, "/c.txt", "", "/w", TInputError{"出力するDSIを指定して下さい。", bfDsi}},
      {bmDictionary, "DIC.DMP", "", "", TInputError{"入力ファイルの指定が正しくありません。", bfFile}},
      {bmDictionary, "/DIC.DMP", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    TRestoreInput in;
    in.Mode = c.mode;
    in.File = c.file;
    in.Dsi = c.dsi;
    in.WorkDir = c.work;
    EXPECT_EQ(CheckRestoreInput(in), c.error) << c.mode << " " << c.file;
  }
}

// The dictionary restore's steps, recorded.
struct DictionaryPort {
  // Each callback appends a step line so the test sees the order. Ask returns answer and records
  // the box flags, SaveState throws when saveFails is set, and WriteScript keeps the script text.
  TDictionaryRestorePort Port() {
    TDictionaryRestorePort port;
    port.Ask = [this](const std::string& text, unsigned flags) {
      steps.push_back("ask " + text + " " + std::to_string(flags));
      return answer;
    };
    port.SaveState = [this] {
      steps.push_back("save");
      if (saveFails) throw std::runtime_error("registry");
    };
    port.WriteScript = [this](const std::string& path, const std::string& text) {
      steps.push_back("write " + path);
      script = text;
    };
    port.StartScript = [this](const std::string& path) { steps.push_back("start " + path); };
    port.EndProgram = [this] { steps.push_back("end"); };
    return port;
  }
  // The reply every question gets; IDNO stops the restore after the first question.
  int answer = IDYES;
  bool saveFails = false;
  Lines steps;
  std::string script;
};

TEST(DictionaryRestore, NoWritesNothingAndYesWritesTheScriptAndEndsTheProgram) {
  DictionaryPort no;
  no.answer = IDNO;
  EXPECT_FALSE(RunDictionaryRestore("/tmp/orv/", "/bk/DIC.DMP", no.Port()));
  // A "no" answer asks only the question and returns false; nothing is saved, written or started.
  EXPECT_EQ(no.steps, (Lines{"ask " + std::string(kDictionaryQuestion) + " " + std::to_string(MB_YESNO | MB_ICONWARNING)}));

  DictionaryPort yes;
  yes.saveFails = true;  // ignored: the restore goes on
  // The failing save is passed over. The script is written as ovimp.sh in the given directory,
  // started, and then the program ends.
  EXPECT_TRUE(RunDictionaryRestore("/tmp/orv/", "/my bk/it's.DMP", yes.Port()));
  EXPECT_EQ(yes.steps, (Lines{"ask " + std::string(kDictionaryQuestion) + " " + std::to_string(MB_YESNO | MB_ICONWARNING),
                              "ask " + std::string(kDictionaryNotice) + " " + std::to_string(MB_ICONWARNING), "save",
                              "write /tmp/orv/ovimp.sh", "start /tmp/orv/ovimp.sh", "end"}));
  // The apostrophe is quoted in shell style as '\'' and the file goes in name@folder form, between
  // the stop and start lines; the script opens with a shebang.
  EXPECT_NE(yes.script.find("rdbstop -mc\nrdbrcvdic -L -f 'it'\\''s.DMP@/my bk'\nrdbstart\n"), std::string::npos);
  EXPECT_NE(yes.script.find("echo ディクショナリの復元処理が終了しました\necho 何かキーを押すと終了します\n"),
            std::string::npos);
  EXPECT_EQ(yes.script.rfind("#!/bin/sh\n", 0), 0u);
}

}  // namespace
