/*
 * Restores DSIs or the dictionary from dumps. CheckRestoreInput names the first wrong field.
 * DumpInformationCommand and DumpMatches let the caller confirm that a dump holds what is to be
 * restored. RunRestore runs the inhibit, recovery and release steps through the caller's TToolRun
 * via Logged. The dictionary instead goes through RunDictionaryRestore, which writes
 * DictionaryScriptText as a shell script and hands the program's end to the port.
 */
#include "admin/core/fimpcore.h"

#include <QString>
#include <QStringList>

#include "admin/core/admincore.h"
#include "app/core/zarur.h"
#include "platform/process.h"

namespace {

constexpr size_t kDumpInformationLines = 9;
constexpr char kDsiDumpCommand[] = "rdbdmp";
constexpr char kDsiDumpKind[] = "DSI";
constexpr char kDictionaryDumpCommand[] = "rdbdmpdic";
constexpr char kDictionaryDumpKind[] = "DIC";

bool Holds(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// The text as one word of a POSIX shell.
std::string ShellWord(const std::string& text) {
  // Wraps the text in single quotes and writes each quote inside it as '\'' (close, escaped quote,
  // reopen), so it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Logged {
  const TToolRun& run;
  TToolSequence& out;

  // The command is always recorded, but its printed lines reach the log only when logged is set;
  // spoke reports whether the tool printed anything.
  bool Call(const std::string& command, bool failOnEmpty, bool logged, bool* spoke = nullptr) {
    std::vector<std::string> lines;
    out.Commands.push_back(command);
    const bool ok = run(command, lines, failOnEmpty);
    if (logged) out.Log.insert(out.Log.end(), lines.begin(), lines.end());
    if (spoke) *spoke = !lines.empty();
    return ok;
  }
  // An inhibit succeeds only when the tool said nothing at all.
  bool Inhibit(const std::string& target) {
    bool spoke = false;
    return Call("rdbinh -i " + target, false, true, &spoke) && !spoke;
  }
};

}  // namespace

std::optional<TInputError> CheckRestoreInput(const TRestoreInput& in) {
  const bool control = in.Mode == bmDsiList || in.Mode == bmExtent;
  // Modes from bmDsi to bmDictionary need an input file with a folder; the list and extent modes
  // call it a backup control file in their messages.
  if (in.Mode >= bmDsi && in.Mode <= bmDictionary) {
    if (Trimmed(in.File).empty())
      return TInputError{control ? "バックアップ制御ファイル名を入力して下さい。" : "入力ファイル名を入力して下さい。",
                         bfFile};
    if (!HasFolderAndName(in.File))
      return TInputError{control ? "バックアップ制御ファイルの指定が正しくありません。"
                                 : "入力ファイルの指定が正しくありません。",
                         bfFile};
  }
  if ((in.Mode == bmDsi || in.Mode == bmExtent) && in.Dsi.empty())
    return TInputError{"出力するDSIを指定して下さい。", bfDsi};
  if (in.Mode != bmDictionary && in.Mode >= bmDsi && Trimmed(in.WorkDir).empty())
    return TInputError{"ワークファイルパスを入力して下さい。", bfWorkDir};
  return std::nullopt;
}

std::string DumpInformationCommand(const std::string& file) { return "rdbdvinf -r " + platform::QuoteArgument(file) + " -h -a"; }

// The DSI's dump must name the data source too: the recovery inhibits the
// DSI before it reads the dump, so a dump of another data source's DSI of
// the same name would cost the user access for nothing.
bool DumpMatches(const std::vector<std::string>& lines, int mode, const std::string& dsiTarget) {
  if (lines.size() != kDumpInformationLines) return false;
  const std::string& last = lines.back();
  if (mode == bmDictionary) return Holds(last, kDictionaryDumpCommand) && Holds(last, kDictionaryDumpKind);
  // The last word is compared without regard to case, so a last line ending "db.dsi1" matches the
  // target "DB.DSI1".
  const QStringList words = QString::fromStdString(last).split(' ', Qt::SkipEmptyParts);
  return Holds(last, kDsiDumpCommand) && Holds(last, kDsiDumpKind) && !words.isEmpty() &&
         words.back().compare(QString::fromStdString(dsiTarget), Qt::CaseInsensitive) == 0;
}

TRestoreRun RunRestore(const TRestoreInput& in, const TToolRun& run) {
  TRestoreRun result;
  Logged calls{run, result.Sequence};
  const std::string work = platform::QuotePathArgument(in.WorkDir);
  const std::string dsi = platform::QuoteArgument(in.DataSource + "." + in.Dsi);
  switch (in.Mode) {
    case bmDsi:
    case bmExtent: {
      // An inhibit that fails or prints anything returns before the recovery, with End still
      // Silent.
      if (!calls.Inhibit(dsi)) return result;
      const std::string source = in.Mode == bmDsi ? DumpFileArgument(in.File) : platform::QuotePathArgument(Trimmed(in.File));
      const bool recovered = calls.Call("rdbrcv -L -i " + dsi + " -f " + source + " -w " + work, false, true);
      // Only a failed recovery is followed by rdbpmt, and its output stays out of the log.
      if (!recovered) calls.Call("rdbpmt -i " + dsi, false, false);
      result.End = recovered ? TRestoreEnd::Completed : TRestoreEnd::Failed;
      return result;
    }
    case bmDsiList: {
      std::vector<std::string> inhibited;
      bool failed = false;
      for (const std::string& line : in.ListLines) {
        const std::string name = DsiListName(line);
        if (SkipsDsiListLine(name)) continue;
        if (!calls.Inhibit(platform::QuoteArgument(name))) {
          failed = true;
          break;
        }
        inhibited.push_back(name);
      }
      // A list that names no DSI still runs the recovery; once an inhibit has failed, the recovery
      // is skipped.
      const bool recovered =
          !failed && calls.Call("rdbrcv -L -t " + platform::QuotePathArgument(in.File) + " -w " + work, true, true);
      // Each inhibited DSI is released, whether recovered or not, without logging the output.
      for (const std::string& name : inhibited) calls.Call("rdbrls -i " + platform::QuoteArgument(name), false, false);
      result.End = recovered ? TRestoreEnd::Completed : TRestoreEnd::Failed;
      return result;
    }
    default:
      // The dictionary mode and any other mode run nothing here and count as completed.
      result.End = TRestoreEnd::Completed;
      return result;
  }
}

// The dump is given in its name@folder form, shell-quoted so that blanks or quotes in it stay one
// word. stty's errors are discarded, so without a terminal saved is empty and nothing is restored.
std::string DictionaryScriptText(const std::string& dumpFile) {
  // Waits for one key where a terminal shows the script; without one the
  // read ends at once.
  return "#!/bin/sh\n"
         "rdbstop -mc\n"
         "rdbrcvdic -L -f " + ShellWord(DumpFileName(dumpFile)) + "\n"
         "rdbstart\n"
         "echo ディクショナリの復元処理が終了しました\n"
         "echo 何かキーを押すと終了します\n"
         "saved=$(stty -g 2>/dev/null)\n"
         "stty -icanon -echo min 1 2>/dev/null\n"
         "dd bs=1 count=1 >/dev/null 2>&1\n"
         "[ -n \"$saved\" ] && stty \"$saved\" 2>/dev/null\n"
         "exit 0\n";
}

bool RunDictionaryRestore(const std::string& workFolder, const std::string& dumpFile,
                          const TDictionaryRestorePort& port) {
  // Only a Yes to the question goes on; the notice's answer is ignored.
  if (port.Ask(kDictionaryQuestion, MB_YESNO | MB_ICONWARNING) != IDYES) return false;
  port.Ask(kDictionaryNotice, MB_ICONWARNING);
  // The state is saved on a best-effort basis: the restore must go on even
  // when, say, the registry file cannot be written.
  try {
    port.SaveState();
  } catch (const std::exception&) {
  }
  // The script is written and started before EndProgram is called.
  const std::string script = workFolder + kDictionaryScript;
  port.WriteScript(script, DictionaryScriptText(dumpFile));
  port.StartScript(script);
  port.EndProgram();
  return true;
}
