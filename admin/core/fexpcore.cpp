/*
 * Runs a backup through the export tools. CheckBackupInput names the first wrong field of the
 * window's input. RunBackup composes one mode's commands and passes each to the caller's TToolRun
 * through Calls, which records every command and its printed lines in the returned TToolSequence.
 * Each mode retains, dumps, then releases, and Success is set only when that mode's dump and
 * release steps succeed.
 */
#include "admin/core/fexpcore.h"

#include <QString>

#include "admin/core/admincore.h"
#include "platform/process.h"

namespace {

constexpr char kCommentMark = '#';
// The retain and release of the dictionary.
constexpr char kRetainDictionary[] = "rdbrtr -z -rw";
constexpr char kReleaseDictionary[] = "rdbrls -z -rw";
// Unless the user asked to stop on an existing output, it is overwritten.
constexpr char kOverwrite[] = " -e -y";

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// One call: its command kept, its lines logged.
struct Calls {
  const TToolRun& run;
  TToolSequence& out;

  // The result and the lines printed.
  bool Call(const std::string& command, bool failOnEmpty, std::vector<std::string>* printed = nullptr) {
    std::vector<std::string> lines;
    // The command is recorded before it runs, so a failing call still shows in Commands, and its
    // lines go to the log whatever the result.
    out.Commands.push_back(command);
    const bool ok = run(command, lines, failOnEmpty);
    Append(out.Log, lines);
    if (printed) *printed = lines;
    return ok;
  }
  // A retain succeeds only when the tool said nothing at all.
  bool Retain(const std::string& command) {
    std::vector<std::string> lines;
    return Call(command, false, &lines) && lines.empty();
  }
};

}  // namespace

// Takes the first word of a list line: "DB.DSI1  x" gives "DB.DSI1". A line of one word and no
// blank gives an empty name, so that line is skipped.
std::string DsiListName(const std::string& line) {
  const std::string trimmed = Trimmed(line);
  const size_t blank = trimmed.find(' ');
  if (blank == std::string::npos) return {};
  return Trimmed(trimmed.substr(0, blank));
}

bool SkipsDsiListLine(const std::string& name) { return name.empty() || name.front() == kCommentMark; }

// "/a" and "dir/file" pass; "dir/" and "file" do not.
bool HasFolderAndName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash != std::string::npos && slash + 1 < path.size();
}

// "/data/x.dmp" gives "x.dmp@/data", "/x" gives "x@/", and a name without a folder, such as "x",
// gives "x@".
std::string DumpFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path + "@";
  // The root keeps its separator.
  const std::string folder = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
  return path.substr(slash + 1) + "@" + folder;
}

// A name beginning with "-" gets "./", which the tool joins to the folder.
std::string DumpFileArgument(const std::string& path) { return platform::QuotePathArgument(DumpFileName(path)); }

std::optional<TInputError> CheckBackupInput(const TBackupInput& in) {
  if (in.Mode == bmDsi || in.Mode == bmDictionary) {
    if (Trimmed(in.ExpFile).empty()) return TInputError{"出力ファイル名を入力して下さい。", bfFile};
    if (!HasFolderAndName(in.ExpFile)) return TInputError{"出力ファイルの指定が正しくありません。", bfFile};
  }
  if ((in.Mode == bmDsi || in.Mode == bmExtent) && in.Dsi.empty())
    return TInputError{"出力するDSIを指定して下さい。", bfDsi};
  if (in.Mode == bmDsiList && Trimmed(in.CtrlFile).empty())
    return TInputError{"DSI指定ファイルを入力して下さい。", bfCtrlFile};
  if (in.Mode == bmExtent && Trimmed(in.CtrlFile).empty())
    return TInputError{"データベーススペース指定ファイルを入力して下さい。", bfCtrlFile};
  return std::nullopt;
}

TToolSequence RunBackup(const TBackupInput& in, const TToolRun& run) {
  TToolSequence out;
  Calls calls{run, out};
  // Every dump gets " -N"; the overwrite options are added only when ErrStop is off.
  const std::string option = std::string(" -N") + (in.ErrStop ? "" : kOverwrite);
  const std::string dsi = platform::QuoteArgument(in.DataSource + "." + in.Dsi);
  switch (in.Mode) {
    case bmDsi:
    case bmExtent: {
      // A failed or talkative retain ends the run before anything is dumped or released, leaving
      // Success false.
      if (!calls.Retain("rdbrtr -i " + dsi)) return out;
      const std::string target = in.Mode == bmDsi ? DumpFileArgument(in.ExpFile) : platform::QuotePathArgument(in.CtrlFile);
      const bool dumped = calls.Call("rdbdmp -i " + dsi + " -f " + target + option, true);
      // The release runs even after a failed dump, so the DSI is not left retained.
      const bool released = calls.Call("rdbrls -i " + dsi, false);
      out.Success = dumped && released;
      return out;
    }
    case bmDsiList: {
      std::vector<std::string> retained;
      bool failed = false;
      for (const std::string& line : in.ListLines) {
        const std::string name = DsiListName(line);
        if (SkipsDsiListLine(name)) continue;
        // Retains stop at the first failure. The names retained before it are still released
        // below, and the dump is skipped by the short-circuit on failed.
        if (!calls.Retain("rdbrtr -i " + platform::QuoteArgument(name))) {
          failed = true;
          break;
        }
        retained.push_back(name);
      }
      // A list that names no DSI backs up nothing.
      if (retained.empty()) return out;
      const bool dumped = !failed && calls.Call("rdbdmp -t " + platform::QuotePathArgument(in.CtrlFile) + option, true);
      bool released = true;
      for (const std::string& name : retained) released = calls.Call("rdbrls -i " + platform::QuoteArgument(name), false);
      out.Success = !failed && dumped && released;
      return out;
    }
    case bmDictionary: {
      if (!calls.Retain(kRetainDictionary)) return out;
      const bool dumped = calls.Call("rdbdmpdic -f " + DumpFileArgument(in.ExpFile) + option, true);
      const bool released = calls.Call(kReleaseDictionary, false);
      out.Success = dumped && released;
      return out;
    }
    // Any other mode runs nothing and reports no success.
    default:
      return out;
  }
}
