/*
 * Shows a sample source file in a read-only memo inside a stay-on-top window that deletes itself
 * when closed. The owner creates it, calls LoadPosition to restore the saved size or maximised
 * state, then calls LoadFile. Closing destroys the window; the destructor saves its position under
 * the SAMPLE registry key and then calls OnDestroy if it is set. InstallSamples copies the shipped
 * samples into the shared folder, and SampleFilePath picks which one a routine kind shows.
 */
#include "objedit/fsample.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ovkinds.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "objedit/core/fsourcecore.h"
#include "platform/gui/screenplace.h"
#include "platform/qstr.h"
#include "platform/savefile.h"
#include "ui/ovimages.h"

namespace {

constexpr const char* kSampleKey = "SAMPLE";
// Values stored under "WindowState": LoadPosition treats 2 as maximised and any other stored
// number as normal.
constexpr int kNormalState = 0;
constexpr int kMaximizedState = 2;
constexpr int kSampleDesignWidth = 480;
constexpr int kSampleDesignHeight = 360;

}  // namespace

TfrmSample::TfrmSample(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("frmSample");
  // Closing deletes the window, so the destructor, and with it SavePosition and OnDestroy, runs on
  // every close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Q("サンプル"));
  // Design size; LoadPosition passes the current size to ReadWindowSize as its default, so it
  // stays when nothing is saved.
  resize(kSampleDesignWidth, kSampleDesignHeight);
  auto* bar = new QToolBar(this);
  btnExit = new QToolButton(bar);
  btnExit->setObjectName("btnExit");
  btnExit->setText(Q("終了(&X)"));
  btnExit->setIcon(imgMain().Icon(kImageExit));
  btnExit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addWidget(btnExit);
  connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
  txtSample = new TovMemo(this);
  txtSample->setObjectName("txtSample");
  txtSample->SetReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar);
  layout->addWidget(txtSample, 1);
}

TfrmSample::~TfrmSample() {
  SavePosition();
  if (OnDestroy) OnDestroy();
}

// Returns without moving the window when the registry key cannot be opened. A maximised state is
// restored alone, with no size or position.
void TfrmSample::LoadPosition() {
  TovRegistry reg;
  if (!reg.OpenKey(GuiKey(kSampleKey), true)) return;
  const int state = reg.ReadIntegerDef("WindowState", kNormalState);
  if (state == kMaximizedState) {
    setWindowState(Qt::WindowMaximized);
    return;
  }
  const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const TWindowSize size = ReadWindowSize(reg, {width(), height()});
  resize(size.Width, size.Height);
  // At the mouse, but whole on the screen however near its edge the mouse is.
  platform::PlaceOnScreen(*this, QCursor::pos() - QPoint(caption, caption));
}

void TfrmSample::SavePosition() {
  TovRegistry reg;
  if (!reg.OpenKey(GuiKey(kSampleKey), true)) return;
  const bool maximized = isMaximized();
  reg.WriteInteger("WindowState", maximized ? kMaximizedState : kNormalState);
  // Bounds are written only for a normal window, so a maximised close keeps the last normal bounds
  // for the next restore.
  if (!maximized) WriteWindowBounds(reg, {x(), y(), width(), height()});
}

// Returns false, keeping the old text, when the path is missing or not a regular file. Read-only
// is lifted only around the load, and undo history is cleared so the load itself cannot be undone.
bool TfrmSample::LoadFile(const std::string& path) {
  if (!QFileInfo(Q(path)).isFile()) return false;
  txtSample->SetReadOnly(false);
  txtSample->Lines().LoadFromFile(path);
  txtSample->SetReadOnly(true);
  txtSample->GetUndoObj().Clear();
  return true;
}

// Does nothing when the shared and program folders are the same. A sample is copied only when the
// shipped file exists and the shared one does not, so a file already in the shared folder is never
// overwritten. A shipped file that cannot be opened is skipped.
void InstallSamples() {
  if (ShareDir == ProgramDir) return;
  for (const char* file : {kProcedureSampleFile, kFunctionSampleFile}) {
    const QString shipped = Q(ProgramDir + file);
    const QString shared = Q(ShareDir + file);
    if (!QFileInfo(shipped).isFile() || QFileInfo::exists(shared)) continue;
    QDir().mkpath(QFileInfo(shared).absolutePath());
    QFile source(shipped);
    if (!source.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = source.readAll();
    // A sample not installed is offered from nowhere, as one never shipped.
    platform::SaveFileWhole(ShareDir + file, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
}

// okFunction selects the function sample, and every other kind gets the procedure sample.
std::string SampleFilePath(int kind) {
  return ShareDir + (kind == okFunction ? kFunctionSampleFile : kProcedureSampleFile);
}

#include "moc_fsample.cpp"
