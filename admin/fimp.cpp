#include "admin/fimp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/ovsqllog.h"
#include "app/core/zarur.h"
#include "editor/core/EditorProp.h"
#include "platform/folders.h"
#include "platform/qstr.h"
#include "platform/savefile.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"

namespace {

constexpr char kImpTitle[] = "復元";
constexpr char kImpSizeKey[] = "IMP";
constexpr int kImpWindowImage = 8;
constexpr int kImpDesignWidth = 489;
constexpr int kImpDesignHeight = 330;
constexpr char kControlFileLabel[] = "バックアップ制御ファイル";
constexpr char kInputFileLabel[] = "入力ファイル";
constexpr char kAnyFilter[] = "すべてのファイル(*.*)|*.*";
constexpr char kFolderCaption[] = "出力先を選択して下さい。";
constexpr char kFolderSeparator[] = ";";
// The desktop's terminal (Debian's alternative) and the script's permissions.
constexpr char kTerminal[] = "x-terminal-emulator";
constexpr char kTerminalRun[] = "-e";
constexpr mode_t kScriptMode = 0700;
// A terminal that cannot open its window (no display, say) ends with an
// error within this time; one still running then shows the script.
constexpr int kTerminalSettleMillis = 1000;
constexpr int kTerminalPollMillis = 20;
constexpr char kNullDevice[] = "/dev/null";
// The checked script's text runs as the shell's command, its path as $0.
constexpr char kShell[] = "/bin/sh";
constexpr char kShellCommand[] = "-c";
// The script holds a few lines; a larger file is none the program wrote.
constexpr off_t kScriptLimit = 64 << 10;

std::string FolderOf(const std::string& path) { return QFileInfo(Q(path)).absolutePath().toStdString(); }

void WriteScript(const std::string& path, const std::string& text) {
  platform::RequireUnsharedFolder(FolderOf(path));
  platform::WriteWorkFile(path, text, kScriptMode);
}

// The script is started only as the user's own file in the user's own
// folder, judged on the descriptor it is opened by (a link at its name is
// refused), and what runs is the text read from that descriptor: nobody
// had a chance to put another one in its place.
std::string CheckedScript(const std::string& path) {
  platform::RequireUnsharedFolder(FolderOf(path));
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(platform::CannotWriteText(path, errno));
  struct stat st {};
  int error = ::fstat(fd, &st) != 0 ? errno : 0;
  if (error == 0 && (!S_ISREG(st.st_mode) || !platform::OwnedByUserAlone(st))) error = EPERM;
  if (error == 0 && st.st_size > kScriptLimit) error = EFBIG;
  std::string text(error == 0 ? static_cast<size_t>(st.st_size) : 0, '\0');
  size_t done = 0;
  while (error == 0 && done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : EIO;
    if (n > 0) done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (error != 0) throw std::runtime_error(platform::CannotWriteText(path, error));
  return text;
}

// A new, empty log of the user's own, never through a link.
void CreateLog(const std::string& log) {
  QFile::remove(Q(log));
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, platform::kPrivateFileMode);
  if (fd < 0) throw std::runtime_error(platform::CannotWriteText(log, errno));
  ::close(fd);
}

// Starts the terminal on the script, its own messages going to the log.
// True when it shows the script: it still runs after the settling time or
// has ended well; false when it could not start or ended with an error.
bool StartedInTerminal(const std::string& terminal, const std::string& path, const std::string& text,
                       const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, kNullDevice, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::string program = terminal;
  std::string run = kTerminalRun;
  std::string shell = kShell;
  std::string command = kShellCommand;
  std::string script = text;
  std::string name = path;
  char* argv[] = {program.data(), run.data(), shell.data(), command.data(), script.data(), name.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, terminal.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  for (int waited = 0; waited < kTerminalSettleMillis; waited += kTerminalPollMillis) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0) return false;
    QThread::msleep(kTerminalPollMillis);
  }
  return true;
}

// In the desktop's terminal when there is one that opens; otherwise without
// one, its output in the log beside it (after what the terminal said).
// Either way it outlives the program.
void StartScript(const std::string& path) {
  const std::string text = CheckedScript(path);
  const std::string log = QFileInfo(Q(path)).dir().filePath(kDictionaryScriptLog).toStdString();
  CreateLog(log);
  const QString terminal = QStandardPaths::findExecutable(kTerminal);
  if (!terminal.isEmpty() && StartedInTerminal(terminal.toStdString(), path, text, log)) return;
  QProcess process;
  process.setProgram(kShell);
  process.setArguments({kShellCommand, Q(text), Q(path)});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(Q(log), QIODevice::Append);
  process.setStandardErrorFile(Q(log), QIODevice::Append);
  if (!process.startDetached()) throw std::runtime_error(path + ": " + process.errorString().toStdString());
}

}  // namespace

void TfrmImp::Open(TovConnectionWindow& connection) {
  if (BringForward<TfrmImp>(kImpTitle, connection)) return;
  new TfrmImp(connection);
}

TfrmImp::TfrmImp(TovConnectionWindow& connection) : TfrmToolAdmin(connection, kImpTitle) {
  setObjectName("frmImp");
  SetDesignSize(kImpDesignWidth, kImpDesignHeight);
  setupUi();
  CreateTaskButton();
  setWindowIcon(imgMain().Icon(kImpWindowImage));
  StartOn(connection);
  txtImpFile->setText(Q(ImpOption.FileName));
  cmbInDsi->setEditText(Q(ImpOption.InDsi));
  txtWorkDir->setText(Q(ImpOption.WorkDir));
  if (ImpOption.Mode >= 0 && ImpOption.Mode < kBackupModes) rdoMode[ImpOption.Mode]->setChecked(true);
  rdoModeClick();
  TaskButtonClick();
}

void TfrmImp::setupUi() {
  SetupToolBar([this] { btnExecClick(); });
  const TModePages m = ModePages("pagImp", rdoMode, [this] { rdoModeClick(); });
  pagImp = m.Pages;
  tabSelect = m.Select;
  tabLog = m.Log;
  txtImpFile = FileRow(*m.Grid, 0, lblImpFile, kInputFileLabel, btnImpFile);
  txtImpFile->setObjectName("txtImpFile");
  cmbInDsi = DsiRow(*m.Grid, 1, lblInDsi, "cmbInDsi");
  txtWorkDir = FileRow(*m.Grid, 2, lblWorkDir, "ワークファイルパス", btnWorkDir);
  txtWorkDir->setObjectName("txtWorkDir");
  m.Grid->addWidget(new QLabel("複数指定の場合は ; 区切りで指定", tabSelect), 3, 1);
  m.Page->addStretch(1);

  connect(btnImpFile, &QToolButton::clicked, this, [this] { btnImpFileClick(); });
  connect(btnWorkDir, &QToolButton::clicked, this, [this] { btnWorkDirClick(); });
}

int TfrmImp::CheckedMode() const { return CheckedIndex(rdoMode); }

void TfrmImp::rdoModeClick() {
  const int mode = CheckedMode();
  lblImpFile->setText(mode == bmDsiList || mode == bmExtent ? kControlFileLabel : kInputFileLabel);
  const bool dsi = mode == bmDsi || mode == bmExtent;
  lblInDsi->setEnabled(dsi);
  cmbInDsi->setEnabled(dsi);
  const bool work = mode == bmDsi || mode == bmDsiList || mode == bmExtent;
  lblWorkDir->setEnabled(work);
  txtWorkDir->setEnabled(work);
}

void TfrmImp::btnImpFileClick() {
  const int mode = CheckedMode();
  BrowseFile(*txtImpFile, platform::FileDialogKind::Open,
             mode == bmDsi || mode == bmDictionary ? kDumpFileFilter : kAnyFilter);
}

void TfrmImp::btnWorkDirClick() {
  platform::FileRequest request;
  request.kind = platform::FileDialogKind::Folder;
  request.caption = kFolderCaption;
  request.directory = txtWorkDir->text().toStdString();
  const std::optional<std::string> folder = platform::Dialogs().ShowFile(request);
  if (!folder) return;
  if (txtWorkDir->text().trimmed().isEmpty())
    txtWorkDir->setText(Q(*folder));
  else
    txtWorkDir->setText(txtWorkDir->text() + kFolderSeparator + Q(*folder));
}

TRestoreInput TfrmImp::Input() const {
  TRestoreInput in;
  in.Mode = CheckedMode();
  in.DataSource = DataSourceName();
  in.DsiText = cmbInDsi->currentText().toStdString();
  in.Dsi = cmbInDsi->currentText().trimmed().toStdString();
  in.File = txtImpFile->text().toStdString();
  in.WorkDir = txtWorkDir->text().toStdString();
  return in;
}

void TfrmImp::btnExecClick() {
  TRestoreInput in = Input();
  if (const std::optional<TInputError> error = CheckRestoreInput(in)) {
    QWidget* controls[] = {txtImpFile, cmbInDsi, txtImpFile, txtWorkDir};
    Refuse(error->Message, *tabSelect, *controls[error->Field]);
    return;
  }
  if (in.Mode == bmDsi || in.Mode == bmDictionary) {
    std::vector<std::string> lines;
    ToolRun()(DumpInformationCommand(in.File), lines, false);
    if (!DumpMatches(lines, in.Mode, in.DataSource + "." + in.Dsi)) {
      Refuse(kDumpFormatWrong, *tabSelect, *txtImpFile);
      return;
    }
  }
  if (MsgBox(kImportQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  ImpOption.FileName = in.File;
  ImpOption.InDsi = in.DsiText;
  ImpOption.WorkDir = in.WorkDir;
  ImpOption.Mode = in.Mode;
  StartLog();
  if (in.Mode == bmDictionary) {
    RestoreDictionary(in.File);
    return;
  }
  if (in.Mode == bmDsiList) in.ListLines = ListFileLines(in.File);
  const TRestoreRun run = RunRestore(in, ToolRun());
  SetLog(run.Sequence.Log);
  if (run.End == TRestoreEnd::Completed) MsgBox(kImportDone, MB_ICONINFORMATION);
  if (run.End == TRestoreEnd::Failed) MsgBox(kImportFailed, MB_ICONWARNING);
}

void TfrmImp::RestoreDictionary(const std::string& dumpFile) {
  TDictionaryRestorePort port;
  port.Ask = [](const std::string& text, unsigned flags) { return MsgBox(text, static_cast<int>(flags)); };
  port.SaveState = [this] {
    SaveWindowSize();
    if (MainWindow()) SaveOptions(MainWindow()->EditorProperties());
    SaveSQLLogIndex();
  };
  port.WriteScript = WriteScript;
  port.StartScript = StartScript;
  // The program ends without the windows' close handling, as the server
  // it talks to is about to stop.
  port.EndProgram = [] { QCoreApplication::exit(0); };
  if (RunDictionaryRestore(WorkFolder(), dumpFile, port)) MsgBox(kImportDone, MB_ICONINFORMATION);
}

void TfrmImp::LoadWindowSize() { LoadWindowSizeFrom(kImpSizeKey); }
void TfrmImp::SaveWindowSize() { SaveWindowSizeTo(kImpSizeKey); }

#include "moc_fimp.cpp"
