/*
 * Runs a DDL statement list in its own window while the main window beneath it is disabled. Run
 * creates the window, remembers the active MDI child and focused widget, disables the main window
 * with a wait cursor and starts RunBatches at once. RunBatches takes one batch at a time off the
 * list's head, logs it and executes it; a failure while chkErrorStop is checked throws with the
 * window still open. Every window is kept in a static list that Wait polls until empty. closeEvent
 * asks before abandoning an unfinished run, then re-enables the main window and restores its
 * active child and focus.
 */
#include "objedit/fddlexec.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/objwindows.h"
#include "platform/qstr.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

constexpr const char* kCaption = "スクリプト実行";
constexpr const char* kExecBoundsKey = "LOG";
constexpr const char* kAbandonQuestion = "処理を中断しますか？";
// While a rebuild's stage waits here its transaction holds the table.
constexpr const char* kRebuildAbandonQuestion =
    "処理を中断しますか？\r\n"
    "はい: 実行中の段階を取り消します。退避テーブルを作る段階ならテーブルは元のままです。その後の段階なら、テーブルを"
    "再作成前の定義で作り直し、退避テーブルのデータ、オブジェクトと権限を戻します。\r\n"
    "いいえ: この画面に戻ります。答えるまで、この段階はテーブルを占有し、別のプログラムの更新は待たされます。";
constexpr const char* kCancelCaption = "中止(&A)";
constexpr const char* kFinishedCaption = "終了(&X)";
constexpr int kExecIcon = 10;
constexpr int kExecClientWidth = 600;
constexpr int kExecClientHeight = 400;

// A function-local static, so the list exists before the first window and is shared by Run, Wait
// and Windows.
std::vector<TfrmDDLExec*>& OpenWindows() {
  static std::vector<TfrmDDLExec*> windows;
  return windows;
}

}  // namespace

TfrmDDLExec::TfrmDDLExec(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("frmDDLExec");
  // A closed window deletes itself; the destructor then erases it from the list again, where
  // closeEvent already did, and the second erase finds nothing.
  setAttribute(Qt::WA_DeleteOnClose);
  setupUi();
  OpenWindows().push_back(this);
}

TfrmDDLExec::~TfrmDDLExec() { std::erase(OpenWindows(), this); }

std::vector<TfrmDDLExec*> TfrmDDLExec::Windows() { return OpenWindows(); }

void TfrmDDLExec::setupUi() {
  setWindowTitle(Q(kCaption));
  setWindowIcon(imgMain().Icon(kExecIcon));
  txtLog = new TovMemo(this);
  txtLog->setObjectName("txtLog");
  txtLog->SetReadOnly(true);
  chkErrorStop = new TovCheckBox(Q("エラー発生時に処理を中断する"), this);
  chkErrorStop->setObjectName("chkErrorStop");
  chkErrorStop->setChecked(true);
  btnOK = new QPushButton(Q("継続(&U)"), this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton(Q(kCancelCaption), this);
  btnCancel->setObjectName("btnCancel");
  // btnOK resumes only in the continuable mode; errors of the resumed run go through RunReported.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (Mode == TDDLRun::Continuable) RunReported([this] { RunBatches(); });
  });
  connect(btnCancel, &QPushButton::clicked, this, &TfrmDDLExec::btnCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkErrorStop);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(txtLog, 1);
  layout->addLayout(buttons);
  resize(kExecClientWidth, kExecClientHeight);
}

void TfrmDDLExec::Run(TovConnectionWindow& connection, std::vector<std::string>& list, TDDLRun run) {
  QWidget* main = MainFormWidget();
  auto* form = new TfrmDDLExec(main);
  form->Mode = run;
  // Outside the continuable mode chkErrorStop is ticked and locked and btnOK hidden, so the first
  // failure ends the run.
  if (run != TDDLRun::Continuable) {
    form->chkErrorStop->setChecked(true);
    form->chkErrorStop->setEnabled(false);
    form->btnOK->setVisible(false);
  }
  if (main) {
    if (auto* area = main->findChild<QMdiArea*>()) form->returnTo_ = area->activeSubWindow();
    // Disabled, the main window forgets where its focus was; activated
    // again without one, it would focus the first window of its area.
    form->returnFocus_ = main->focusWidget();
    main->setCursor(Qt::WaitCursor);
    main->setEnabled(false);
    // A window of its own stays usable inside the disabled one.
    form->setEnabled(true);
    main->installEventFilter(form);
  }
  ApplyEditorOptionsVariant(*form->txtLog, TEditorOptionsVariant::PlainText);
  form->txtLog->SetReadOnly(true);
  form->Connection = &connection;
  form->List = &list;
  form->ErrorCount = 0;
  CentreOnMainForm(*form);
  LoadFormBounds(*form, kExecBoundsKey);
  form->show();
  // RunBatches runs inside Run, so a stopping failure's exception reaches Run's caller.
  form->RunBatches();
}

void TfrmDDLExec::Wait() {
  while (!OpenWindows().empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TfrmDDLExec::AddLog(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) txtLog->Lines().Add(line);
  // The newest line in view: the caret at the start of the last line.
  txtLog->SetRowCol(std::max(0, txtLog->Lines().GetCount() - 1), 0);
}

void TfrmDDLExec::RunBatches() {
  btnOK->setEnabled(false);
  txtLog->setFocus();
  // Each batch leaves the list as it is taken, so after a stop the list holds only batches not yet
  // run, and btnOK resumes after the failed one.
  while (std::optional<std::vector<std::string>> batch = TakeDDLBatch(*List, AppOption.Separator)) {
    AddLog(*batch);
    try {
      Connection->ExecSQL(CrLfText(*batch));
      AddLog({kDDLSucceeded, ""});
    } catch (const std::exception& e) {
      std::vector<std::string> lines{kDDLFailed};
      for (const std::string& line : MessageLines(e.what())) lines.push_back(line);
      lines.push_back("");
      AddLog(lines);
      ++ErrorCount;
      // Unticked, a failure is only counted and the loop goes on. Ticked, the throw skips Finish,
      // so Finished stays false and a close asks first.
      if (chkErrorStop->isChecked()) {
        btnOK->setEnabled(Mode == TDDLRun::Continuable);
        btnOK->setFocus();
        throw EStatementAbort(e.what());
      }
    }
  }
  Finish();
}

void TfrmDDLExec::Finish() {
  // With no errors and the CloseDDL option the window closes itself; Finished is already true, so
  // no question is asked.
  AddLog({kDDLCompleted, DDLErrorCountLine(ErrorCount)});
  btnCancel->setText(Q(kFinishedCaption));
  btnCancel->setFocus();
  Finished = true;
  if (ErrorCount == 0 && AppOption.CloseDDL) close();
}

bool TfrmDDLExec::eventFilter(QObject* watched, QEvent* event) {
  // Once the main window's activation is done, not inside it.
  if (event->type() == QEvent::WindowActivate && watched == parentWidget() && isVisible())
    QMetaObject::invokeMethod(
        this,
        [this] {
          raise();
          activateWindow();
        },
        Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

void TfrmDDLExec::btnCancelClick() {
  QCoreApplication::processEvents();
  close();
}

void TfrmDDLExec::closeEvent(QCloseEvent* event) {
  if (!Finished) {
    // A rebuild stage gets its own question because its transaction holds the table meanwhile; the
    // default button is No.
    const char* question = Mode == TDDLRun::RebuildStage ? kRebuildAbandonQuestion : kAbandonQuestion;
    if (MsgBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
      event->ignore();
      return;
    }
    // Set so the close is not asked about again.
    Finished = true;
  }
  // Filter, cursor and enabled state of the main window are undone on every accepted close; the
  // remembered child and focus come back only if their QPointers still hold them, the focus only
  // if its widget is enabled.
  if (QWidget* main = MainFormWidget()) {
    main->removeEventFilter(this);
    main->unsetCursor();
    main->setEnabled(true);
  }
  if (returnTo_ && returnTo_->mdiArea()) returnTo_->mdiArea()->setActiveSubWindow(returnTo_);
  if (returnFocus_ && returnFocus_->isEnabled()) returnFocus_->setFocus(Qt::OtherFocusReason);
  SaveFormBounds(*this, kExecBoundsKey);
  std::erase(OpenWindows(), this);
  event->accept();
}

#include "moc_fddlexec.cpp"
