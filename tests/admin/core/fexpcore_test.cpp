/*
 * Tests the backup core by handing RunBackup a scripted tool runner from ToolScript and checking
 * three things: the command lines the script received, the commands the run reports, and whether
 * the run succeeded. The table traces the retain, dump, release order for a single DSI, an extent,
 * the dictionary and a DSI list, and shows which steps still run after a failure at each point.
 * Smaller tests cover how a list line names its DSI, the order in which CheckBackupInput reports a
 * missing or malformed input, and how a dump path becomes the tool's file argument.
 */
#include "admin/core/fexpcore.h"

#include <gtest/gtest.h>

#include "tests/admin/core/tool_script.h"

namespace {

using Lines = std::vector<std::string>;
using testing_admin::ToolAnswer;
using testing_admin::ToolScript;

// The output a successful dump is answered with; it is not empty, because a dump that prints
// nothing is judged failed.
const Lines kDumped = {"rdbdmp: DB01.DSI1 を DSI1.DMP@/bk に出力しました", "rdbdmpが正常終了しました 復帰コード 00"};

// A single-DSI input of the given mode with every path filled in; with ErrStop false the dump call
// carries "-N -e -y", and with it true only "-N".
TBackupInput BackupDsi(int mode) {
  TBackupInput in;
  in.Mode = mode;
  in.DataSource = "DB01";
  in.Dsi = "DSI1";
  in.ExpFile = "/bk/DSI1.DMP";
  in.CtrlFile = "/bk/list.txt";
  in.ErrStop = false;
  return in;
}

// A list-mode input whose DSIs come from ListLines; CtrlFile "/bk/list.txt" reaches the dump as
// its -t argument.
TBackupInput BackupList(const Lines& lines) {
  TBackupInput in = BackupDsi(bmDsiList);
  in.ListLines = lines;
  return in;
}

// Each answer is keyed by a tool name or a full command line and gives its success and output;
// calls is the expected command order.
struct BackupCase {
  const char* name;
  TBackupInput in;
  std::vector<ToolAnswer> answers;
  Lines calls;
  bool success;
};

TEST(Backup, RunsItsToolsInOrderAndJudgesTheRun) {
  TBackupInput stop = BackupDsi(bmDsi);
  stop.ErrStop = true;
  TBackupInput blanks = BackupDsi(bmDsi);
  blanks.ExpFile = "/back ups/it's.DMP";
  // Calls with no answer go through, as the empty-answer cases show. A retain that succeeds but
  // prints stops the run before the dump. In the failing list, DB01.B is commented out, so DB01.D
  // is the third line retained; its failure skips the dump and releases only A and C.
  const BackupCase cases[] = {
      {"the DSI trio", BackupDsi(bmDsi), {{"rdbdmp", true, kDumped}},
       {"rdbrtr -i DB01.DSI1", "rdbdmp -i DB01.DSI1 -f DSI1.DMP@/bk -N -e -y", "rdbrls -i DB01.DSI1"}, true},
      {"the stop box gives -N alone", stop, {{"rdbdmp", true, kDumped}},
       {"rdbrtr -i DB01.DSI1", "rdbdmp -i DB01.DSI1 -f DSI1.DMP@/bk -N", "rdbrls -i DB01.DSI1"}, true},
      {"a path with blanks and a quote is one argument", blanks, {{"rdbdmp", true, kDumped}},
       {"rdbrtr -i DB01.DSI1", "rdbdmp -i DB01.DSI1 -f \"it's.DMP@/back ups\" -N -e -y", "rdbrls -i DB01.DSI1"},
       true},
      {"a talkative retain: no dump, no release",
       BackupDsi(bmDsi),
       {{"rdbrtr", true, {"rdbrtr: DSI DB01.DSI1 は他のプロセスで退避中です"}}},
       {"rdbrtr -i DB01.DSI1"},
       false},
      {"a failing retain", BackupDsi(bmDsi), {{"rdbrtr", false, {}}}, {"rdbrtr -i DB01.DSI1"}, false},
      {"a failed dump fails the run though the release succeeds",
       BackupDsi(bmDsi),
       {{"rdbdmp", false, {"rdbdmpが異常終了しました 復帰コード 12"}}},
       {"rdbrtr -i DB01.DSI1", "rdbdmp -i DB01.DSI1 -f DSI1.DMP@/bk -N -e -y", "rdbrls -i DB01.DSI1"},
       false},
      {"a dump that prints nothing fails", BackupDsi(bmDsi), {},
       {"rdbrtr -i DB01.DSI1", "rdbdmp -i DB01.DSI1 -f DSI1.DMP@/bk -N -e -y", "rdbrls -i DB01.DSI1"}, false},
      {"a failing release fails the run", BackupDsi(bmDsi), {{"rdbdmp", true, kDumped}, {"rdbrls", false, {}}},
       {"rdbrtr -i DB01.DSI1", "rdbdmp -i DB01.DSI1 -f DSI1.DMP@/bk -N -e -y", "rdbrls -i DB01.DSI1"}, false},
      {"the extent dumps to the space file", BackupDsi(bmExtent), {{"rdbdmp", true, kDumped}},
       {"rdbrtr -i DB01.DSI1", "rdbdmp -i DB01.DSI1 -f /bk/list.txt -N -e -y", "rdbrls -i DB01.DSI1"}, true},
      {"the dictionary", BackupDsi(bmDictionary), {{"rdbdmpdic", true, kDumped}},
       {"rdbrtr -z -rw", "rdbdmpdic -f DSI1.DMP@/bk -N -e -y", "rdbrls -z -rw"}, true},
      {"a list: every DSI retained, one dump, every DSI released",
       BackupList({"# backup of DB01", "  DB01.DSI1 /bk/DSI1.DMP", "", "DB01.DSI2 /bk/DSI2.DMP", "NOBLANK"}),
       {{"rdbdmp", true, kDumped}},
       {"rdbrtr -i DB01.DSI1", "rdbrtr -i DB01.DSI2", "rdbdmp -t /bk/list.txt -N -e -y", "rdbrls -i DB01.DSI1",
        "rdbrls -i DB01.DSI2"},
       true},
      {"a list whose third line fails: two DSIs released",
       BackupList({"DB01.A x", "#DB01.B x", "DB01.C x", "DB01.D x", "DB01.E x"}),
       {{"rdbrtr -i DB01.D", false, {"rdbrtrが異常終了しました 復帰コード 12"}}, {"rdbdmp", true, kDumped}},
       {"rdbrtr -i DB01.A", "rdbrtr -i DB01.C", "rdbrtr -i DB01.D", "rdbrls -i DB01.A", "rdbrls -i DB01.C"},
       false},
      {"a list of comments only runs nothing", BackupList({"# one", "#two x", "   "}), {}, {}, false},
  };
  // Both the script's record and run.Commands are compared with one list, so the commands the run
  // reports must be the ones it actually ran.
  for (const BackupCase& c : cases) {
    ToolScript script(c.answers);
    const TToolSequence run = RunBackup(c.in, script.Runner());
    EXPECT_EQ(script.calls, c.calls) << c.name;
    EXPECT_EQ(run.Commands, c.calls) << c.name;
    EXPECT_EQ(run.Success, c.success) << c.name;
  }
}

// emptyFails records, per call, whether the runner was told to treat empty output as failure: here
// only the second call, the dump, is. The log joins the dump's and the release's output.
TEST(Backup, OnlyTheDumpCountsEmptyOutputAsFailureAndEveryOutputIsLogged) {
  ToolScript script({{"rdbdmp", true, kDumped}, {"rdbrls", true, {"rdbrlsが正常終了しました 復帰コード 00"}}});
  const TToolSequence run = RunBackup(BackupDsi(bmDsi), script.Runner());
  EXPECT_EQ(script.emptyFails, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(run.Log, (Lines{kDumped[0], kDumped[1], "rdbrlsが正常終了しました 復帰コード 00"}));
}

// The name is the first blank-separated word, after leading blanks. A tab does not separate
// ("DB01.DSI1\tX"), a line with one word has no name, and a "#" line still gives a name, since
// skipping is SkipsDsiListLine's job.
TEST(Backup, ListLinesNameTheirDsiByTheirFirstWord) {
  const std::pair<const char*, const char*> cases[] = {
      {"  DB01.DSI1 C:/BK/DSI1.DMP", "DB01.DSI1"}, {"DB01.DSI1\tX Y", "DB01.DSI1\tX"}, {"DB01.DSI1", ""},
      {"", ""}, {"#DB01.DSI1 x", "#DB01.DSI1"}};
  for (const auto& [line, name] : cases) EXPECT_EQ(DsiListName(line), name) << line;
  EXPECT_TRUE(SkipsDsiListLine(""));
  EXPECT_TRUE(SkipsDsiListLine("#x"));
  EXPECT_FALSE(SkipsDsiListLine("DB01.X"));
}

// A blank file counts as missing, and a path with no folder or no file name is malformed. The file
// is checked before the DSI, list mode checks only its control file, extent mode checks the DSI
// before the control file, and the dictionary needs only the file.
TEST(Backup, ChecksItsInputsInOrder) {
  struct Case {
    int mode;
    std::string file, dsi, ctrl;
    std::optional<TInputError> error;
  };
  const Case cases[] = {
      {bmDsi, " ", "D", "", TInputError{"出力ファイル名を入力して下さい。", bfFile}},
      {bmDsi, "NOFOLDER.DMP", "D", "", TInputError{"出力ファイルの指定が正しくありません。", bfFile}},
      {bmDsi, "/bk/", "D", "", TInputError{"出力ファイルの指定が正しくありません。", bfFile}},
      {bmDsi, "/bk/A.DMP", "", "", TInputError{"出力するDSIを指定して下さい。", bfDsi}},
      {bmDsi, "/bk/A.DMP", "D", "", std::nullopt},
      {bmDsiList, "", "", " ", TInputError{"DSI指定ファイルを入力して下さい。", bfCtrlFile}},
      {bmDsiList, "", "", "/l.txt", std::nullopt},
      {bmExtent, "", "", "", TInputError{"出力するDSIを指定して下さい。", bfDsi}},
      {bmExtent, "", "D", "", TInputError{"データベーススペース指定ファイルを入力して下さい。", bfCtrlFile}},
      {bmDictionary, "", "", "", TInputError{"出力ファイル名を入力して下さい。", bfFile}},
      {bmDictionary, "/bk/DIC.DMP", "", "", std::nullopt},
  };
  // DataSource and ListLines stay at their defaults; only the fields the checks read are set.
  for (const Case& c : cases) {
    TBackupInput in;
    in.Mode = c.mode;
    in.ExpFile = c.file;
    in.Dsi = c.dsi;
    in.CtrlFile = c.ctrl;
    EXPECT_EQ(CheckBackupInput(in), c.error) << c.mode << " " << c.file;
  }
}

}  // namespace

// A file the user names is never taken for an option by the tool.
TEST(Backup, ADumpFileBeginningWithAMinusIsNoOption) {
  // The path is split into name@folder. A name beginning with "-" gets "./" before it, and this
  // one also holds a blank, so the whole argument is double-quoted.
  EXPECT_EQ(DumpFileArgument("/home/u/-t x.dmp"), "\"./-t x.dmp@/home/u\"");
  EXPECT_EQ(DumpFileArgument("/home/u/data.dmp"), "data.dmp@/home/u");
  // DumpFileName adds no "./"; that prefix comes from DumpFileArgument alone.
  EXPECT_EQ(DumpFileName("/-x"), "-x@/");
}
