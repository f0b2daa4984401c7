/*
 * A backup tool window that collects a mode, an output file, an output DSI, a list or space file
 * and a stop-if-exists flag, checks them and runs the backup on the window's connection. Open
 * returns early when BringForward succeeds for this title and connection, and otherwise creates a
 * window. The constructor restores the last choices from ExpOption and then calls rdoModeClick so
 * that only the controls the mode uses are enabled. Accepted choices go back to ExpOption only
 * after the user confirms. The log tab then shows the run's output, and only the window's height
 * is remembered between sessions.
 */
#include "admin/fexp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "platform/qstr.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"

namespace {

constexpr char kExpTitle[] = "バックアップ";
constexpr char kExpSizeKey[] = "EXPORT";
constexpr int kExpWindowImage = 7;
// The window keeps this width; only its height is remembered.
constexpr int kFixedWidth = 489;
constexpr int kExpDesignHeight = 330;
constexpr char kListFileLabel[] = "DSI指定ファイル";
constexpr char kSpaceFileLabel[] = "データベーススペース指定ファイル";

}  // namespace

void TfrmExp::Open(TovConnectionWindow& connection) {
  if (BringForward<TfrmExp>(kExpTitle, connection)) return;
  new TfrmExp(connection);
}

TfrmExp::TfrmExp(TovConnectionWindow& connection) : TfrmToolAdmin(connection, kExpTitle) {
  setObjectName("frmExp");
  SetDesignSize(kFixedWidth, kExpDesignHeight);
  setupUi();
  CreateTaskButton();
  setWindowIcon(imgMain().Icon(kExpWindowImage));
  StartOn(connection);
  txtExpFile->setText(Q(ExpOption.ExpFile));
  cmbOutDsi->setEditText(Q(ExpOption.OutDsi));
  chkErrStop->setChecked(ExpOption.ErrStop);
  // A stored mode outside 0 to kBackupModes-1 is ignored, so the radio button that ModePages left
  // checked stays checked.
  if (ExpOption.Mode >= 0 && ExpOption.Mode < kBackupModes) rdoMode[ExpOption.Mode]->setChecked(true);
  // This must run after the mode is restored, so that the enabled controls match the restored
  // mode.
  rdoModeClick();
  TaskButtonClick();
}

void TfrmExp::setupUi() {
  SetupToolBar([this] { btnExecClick(); });
  const TModePages m = ModePages("pagExp", rdoMode, [this] { rdoModeClick(); });
  pagExp = m.Pages;
  tabSelect = m.Select;
  tabLog = m.Log;
  txtExpFile = FileRow(*m.Grid, 0, lblExpFile, "出力先", btnExpFile);
  txtExpFile->setObjectName("txtExpFile");
  cmbOutDsi = DsiRow(*m.Grid, 1, lblOutDsi, "cmbOutDsi");
  txtCtrlFile = FileRow(*m.Grid, 2, lblCtrlFile, kListFileLabel, btnCtrlFile);
  txtCtrlFile->setObjectName("txtCtrlFile");
  chkErrStop = new TovCheckBox("出力先がすで存在する場合に中断する", tabSelect);
  chkErrStop->setObjectName("chkErrStop");
  m.Page->addWidget(chkErrStop);
  m.Page->addStretch(1);

  connect(btnExpFile, &QToolButton::clicked, this,
          [this] { BrowseFile(*txtExpFile, platform::FileDialogKind::Save, kDumpFileFilter); });
  connect(btnCtrlFile, &QToolButton::clicked, this,
          [this] { BrowseFile(*txtCtrlFile, platform::FileDialogKind::Open, kTextFileFilter); });
}

int TfrmExp::CheckedMode() const { return CheckedIndex(rdoMode); }

void TfrmExp::rdoModeClick() {
  const int mode = CheckedMode();
  // Each mode enables its own set of rows. The export file is used by bmDsi and bmDictionary, the
  // control file by bmDsiList and bmExtent, and the DSI by bmDsi and bmExtent. For example,
  // bmExtent disables the export file, labels the control row as the space file and enables the
  // DSI.
  const bool file = mode == bmDsi || mode == bmDictionary;
  for (QWidget* w : std::initializer_list<QWidget*>{lblExpFile, txtExpFile, btnExpFile}) w->setEnabled(file);
  if (mode == bmDsiList) lblCtrlFile->setText(kListFileLabel);
  if (mode == bmExtent) lblCtrlFile->setText(kSpaceFileLabel);
  const bool control = mode == bmDsiList || mode == bmExtent;
  for (QWidget* w : std::initializer_list<QWidget*>{lblCtrlFile, txtCtrlFile, btnCtrlFile}) w->setEnabled(control);
  const bool dsi = mode == bmDsi || mode == bmExtent;
  lblOutDsi->setEnabled(dsi);
  cmbOutDsi->setEnabled(dsi);
}

TBackupInput TfrmExp::Input() const {
  TBackupInput in;
  in.Mode = CheckedMode();
  in.DataSource = DataSourceName();
  // The DSI is trimmed for checking and running. The option saved after confirmation keeps the
  // text as typed, so " A " runs as "A" but is stored as " A ".
  in.Dsi = cmbOutDsi->currentText().trimmed().toStdString();
  in.ExpFile = txtExpFile->text().toStdString();
  in.CtrlFile = txtCtrlFile->text().toStdString();
  in.ErrStop = chkErrStop->isChecked();
  return in;
}

void TfrmExp::btnExecClick() {
  TBackupInput in = Input();
  if (const std::optional<TInputError> error = CheckBackupInput(in)) {
    // The widget is picked by error->Field. Fields 2 and 3 both point at the control file.
    QWidget* controls[] = {txtExpFile, cmbOutDsi, txtCtrlFile, txtCtrlFile};
    Refuse(error->Message, *tabSelect, *controls[error->Field]);
    return;
  }
  // The default button is No, so pressing Enter does not start a backup.
  if (MsgBox(kExportQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  // The options are saved before the run, so they are kept even when the backup fails.
  ExpOption.Mode = in.Mode;
  ExpOption.ExpFile = in.ExpFile;
  ExpOption.OutDsi = cmbOutDsi->currentText().toStdString();
  ExpOption.ErrStop = in.ErrStop;
  StartLog();
  TToolSequence run;
  try {
    // The list file is read inside the try, so a failure to read it also shows the failure box
    // before the error propagates.
    if (in.Mode == bmDsiList) in.ListLines = ListFileLines(in.CtrlFile);
    run = RunBackup(in, ToolRun());
  } catch (...) {
    // The summary comes first, the error's own message after it.
    MsgBox(kExportFailed, MB_ICONWARNING);
    throw;
  }
  SetLog(run.Log);
  MsgBox(run.Success ? kExportDone : kExportFailed, run.Success ? MB_ICONINFORMATION : MB_ICONWARNING);
}

void TfrmExp::LoadWindowSize() {
  LoadWindowSizeFrom(kExpSizeKey);
  // Only the height is remembered; the width is the window's own, except
  // in a maximised or minimised frame, which keeps the area's.
  QWidget* frame = Frame();
  if (frame->isMaximized() || frame->isMinimized()) return;
  // The frame's width is worked out from the fixed content width, while the frame keeps its loaded
  // height.
  frame->resize(FrameSizeFor(*frame, *this, QSize(kFixedWidth, height())).width(), frame->height());
}

void TfrmExp::SaveWindowSize() { SaveWindowSizeTo(kExpSizeKey); }

#include "moc_fexp.cpp"
