/*
 * Builds the non-modal find or replace dialog from one layout for both kinds: for a plain find,
 * the replace text box, the direction group and the two replace buttons are hidden. The buttons
 * only emit the dialog's FindRequested, ReplaceRequested and ReplaceAllRequested signals, and the
 * receiver reads the settings through FindText, ReplaceText and MatchCase.
 */
#include "ui/ovfinddlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TovFindDialog::TovFindDialog(TKind kind, QWidget* owner) : QDialog(owner) {
  const bool replace = kind == TKind::Replace;
  setObjectName(replace ? "dlgReplace" : "dlgFind");
  setWindowTitle(replace ? "置換" : "検索");
  // Non-modal: the owner keeps taking input while the dialog is shown.
  setModal(false);
  auto* grid = new QGridLayout(this);
  txtFind = new QLineEdit(this);
  // The labels lend their accelerators to the boxes beside them.
  auto* findLabel = new QLabel("検索する文字列(&N):", this);
  findLabel->setBuddy(txtFind);
  grid->addWidget(findLabel, 0, 0);
  grid->addWidget(txtFind, 0, 1);
  txtReplace = new QLineEdit(this);
  auto* replaceLabel = new QLabel("置換後の文字列(&P):", this);
  replaceLabel->setBuddy(txtReplace);
  grid->addWidget(replaceLabel, 1, 0);
  grid->addWidget(txtReplace, 1, 1);
  txtReplace->setVisible(replace);
  replaceLabel->setVisible(replace);

  chkWholeWord = new QCheckBox("単語単位で探す(&W)", this);
  chkWholeWord->hide();
  chkCase = new QCheckBox("大文字と小文字を区別する(&C)", this);
  grid->addWidget(chkCase, 2, 0);
  auto* direction = new QGroupBox("方向", this);
  auto* directionLayout = new QHBoxLayout(direction);
  rdoUp = new QRadioButton("上へ(&U)", direction);
  rdoDown = new QRadioButton("下へ(&D)", direction);
  // Down is the starting direction; the group is shown only for the replace kind.
  rdoDown->setChecked(true);
  directionLayout->addWidget(rdoUp);
  directionLayout->addWidget(rdoDown);
  grid->addWidget(direction, 2, 1);
  direction->setVisible(replace);

  auto* buttons = new QVBoxLayout;
  btnFind = new QPushButton("次を検索(&F)", this);
  // As the default button, Find is pressed by Enter in either text box.
  btnFind->setDefault(true);
  buttons->addWidget(btnFind);
  btnReplace = new QPushButton("置換して次に(&R)", this);
  btnReplaceAll = new QPushButton("すべて置換(&A)", this);
  btnReplace->setVisible(replace);
  btnReplaceAll->setVisible(replace);
  buttons->addWidget(btnReplace);
  buttons->addWidget(btnReplaceAll);
  auto* cancel = new QPushButton("キャンセル", this);
  buttons->addWidget(cancel);
  buttons->addStretch();
  // The button column spans the three rows on the right, and the stretch keeps the buttons at its
  // top.
  grid->addLayout(buttons, 0, 2, 3, 1);

  connect(btnFind, &QPushButton::clicked, this, &TovFindDialog::FindRequested);
  connect(btnReplace, &QPushButton::clicked, this, &TovFindDialog::ReplaceRequested);
  connect(btnReplaceAll, &QPushButton::clicked, this, &TovFindDialog::ReplaceAllRequested);
  // Cancel rejects the dialog; the other buttons leave it open and only signal.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The texts come back as std::string through QString::toStdString, which gives UTF-8.
std::string TovFindDialog::FindText() const { return txtFind->text().toStdString(); }

void TovFindDialog::SetFindText(const std::string& text) { txtFind->setText(QString::fromStdString(text)); }

std::string TovFindDialog::ReplaceText() const { return txtReplace->text().toStdString(); }

bool TovFindDialog::MatchCase() const { return chkCase->isChecked(); }

#include "moc_ovfinddlg.cpp"
