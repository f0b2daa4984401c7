/*
 * A modal GREP dialog that asks for a search word, one of four object scopes and case sensitivity.
 * ShowGrep fills the dialog from a request, runs it and writes the choices back only when it is
 * accepted. On cancel it returns false and leaves the request as it was. The OK button accepts
 * only when GrepWordGiven approves the word; otherwise it warns and puts the focus back on the
 * word field.
 */
#include "admin/fgrep.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "admin/core/objtoolcore.h"
#include "admin/dialogbuttons.h"
#include "app/core/ovmainwin.h"
#include "app/core/zarur.h"
#include "platform/qstr.h"
#include "ui/zarurctl.h"

namespace {

constexpr char kNoWord[] = "検索する文字列を指定して下さい。";
constexpr const char* kScopes[] = {"現在選択中のオブジェクト", "現在一覧表示されているオブジェクト",
                                   "現在選択中のスキーマ、タイプで再検索したオブジェクト", "全てのオブジェクト"};

}  // namespace

// The dialog stays above other windows while it is open.
TfrmGrep::TfrmGrep(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("frmGrep");
  setupUi();
}

void TfrmGrep::setupUi() {
  setWindowTitle("GREP");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8("検索文字列"), this));
  txtGrepWord = new QLineEdit(this);
  txtGrepWord->setObjectName("txtGrepWord");
  layout->addWidget(txtGrepWord);
  auto* group = new QGroupBox(QString::fromUtf8(" 対象オブジェクト "), this);
  auto* groupLayout = new QVBoxLayout(group);
  rdoTarget = new QButtonGroup(this);
  int index = 0;
  // The button ids run 0 to 3 in kScopes order, and they are the values that request.Scope holds.
  for (const char* scope : kScopes) {
    auto* button = new QRadioButton(QString::fromUtf8(scope), group);
    rdoTarget->addButton(button, index++);
    groupLayout->addWidget(button);
  }
  layout->addWidget(group);
  chkCase = new QCheckBox(QString::fromUtf8("大文字小文字を区別する"), this);
  chkCase->setObjectName("chkCase");
  layout->addWidget(chkCase);
  const TDialogButtons buttons = AddDialogButtons(*this, *layout, QString::fromUtf8("開始"), true);
  btnOk = buttons.Ok;
  btnCancel = buttons.Cancel;
  // OK does not accept directly, because btnOkClick checks the word first.
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TfrmGrep::btnOkClick() {
  if (!GrepWordGiven(txtGrepWord->text().toStdString())) {
    MsgBox(kNoWord, MB_ICONWARNING);
    txtGrepWord->setFocus();
    return;
  }
  accept();
}

bool ShowGrep(TGrepRequest& request) {
  TovMainWindow* main = ControlOptionsWindow();
  // The dialog lives on the stack and is parented to the main window when there is one. It is
  // destroyed when ShowGrep returns.
  TfrmGrep form(main ? main->Window() : nullptr);
  form.txtGrepWord->setText(Q(request.Text));
  // A scope with no matching id leaves every button unchecked. In that case checkedId later
  // returns -1.
  if (QAbstractButton* scope = form.rdoTarget->button(request.Scope)) scope->setChecked(true);
  form.chkCase->setChecked(request.CaseSensitive);
  if (form.exec() != QDialog::Accepted) return false;
  // The case flag is read first because GrepWord takes it when it forms the stored text.
  request.CaseSensitive = form.chkCase->isChecked();
  request.Text = GrepWord(form.txtGrepWord->text().toStdString(), request.CaseSensitive);
  request.Scope = form.rdoTarget->checkedId();
  return true;
}

#include "moc_fgrep.cpp"
