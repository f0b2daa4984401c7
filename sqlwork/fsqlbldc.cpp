/*
 * Edits one join between two tables of the SQL builder in a modal dialog. The constructor builds
 * one column drop-down per table and a row of radio buttons for the comparison operators, then
 * LoadConnect fills them from the join. ShowSQLBldConnect runs the dialog and calls StoreConnect
 * only when it is accepted, which writes the two columns and the operator back into the join. The
 * delete button has the designer remove the join, clears the dialog's pointer to it and accepts,
 * so the StoreConnect that follows writes nothing.
 */
#include "sqlwork/fsqlbldc.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

#include "platform/helpviewer.h"
#include "platform/qstr.h"
#include "sqlwork/core/ovsqlbldmodel.h"
#include "ui/ovstdctl.h"

namespace {

constexpr char kConditionCaption[] = "結合";
constexpr int kConditionHelp = 51100;
constexpr int kConditionDropDownRows = 20;
// The choices in the order of the join operators.
constexpr std::array<const char*, joCount> kOperatorChoices = {"＝", "＞", ">=", "＜", "<=", "<>"};

std::string GroupCaption(const TovSQLBuildTable& table) { return " " + table.Table + " の列選択 "; }

// Refills the combo with the table's column names, leaving out the kAllColumns entry, then selects
// the entry that matches column exactly and case-sensitively. When nothing matches, findText gives
// -1 and no entry is selected, so a later currentText is empty.
void FillColumns(TovComboBox& combo, const TovSQLBuildTable& table, const std::string& column) {
  combo.clear();
  for (const TBuildColumn& item : table.Items)
    if (item.Name != kAllColumns) combo.addItem(Q(item.Name));
  combo.setCurrentIndex(combo.findText(Q(column), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace

TfrmSQLBldConnect::TfrmSQLBldConnect(QWidget* owner, TovSQLDesigner& designer, TovSQLBuildConnect& join)
    : QDialog(owner), designer_(designer), join_(&join) {
  setObjectName("frmSQLBldConnect");
  setWindowTitle(QString::fromUtf8(kConditionCaption));
  setProperty(platform::kHelpContextProperty, kConditionHelp);
  auto* root = new QVBoxLayout(this);
  auto* tables = new QHBoxLayout;
  grpTable1 = new QGroupBox(this);
  grpTable2 = new QGroupBox(this);
  cmbColumn1 = new TovComboBox(grpTable1);
  cmbColumn2 = new TovComboBox(grpTable2);
  // Both pairs get the same setup; the combos are not editable, so a column can only be picked
  // from the table's own list.
  for (auto [group, combo] : {std::pair{grpTable1, cmbColumn1}, std::pair{grpTable2, cmbColumn2}}) {
    combo->setEditable(false);
    combo->setMaxVisibleItems(kConditionDropDownRows);
    (new QVBoxLayout(group))->addWidget(combo);
    tables->addWidget(group);
  }
  root->addLayout(tables);
  rdoConnectType = new QGroupBox(" 結合条件 ", this);
  rdoConnectTypeItems = new QButtonGroup(this);
  auto* choices = new QHBoxLayout(rdoConnectType);
  // Each radio button's id is its operator's index. This lets LoadConnect find the button with
  // button(Operator) and StoreConnect read the operator back with checkedId, so kOperatorChoices
  // must keep the order of the operator values.
  for (int op = 0; op < joCount; ++op) {
    auto* choice = new QRadioButton(QString::fromUtf8(kOperatorChoices[op]), rdoConnectType);
    rdoConnectTypeItems->addButton(choice, op);
    choices->addWidget(choice);
  }
  root->addWidget(rdoConnectType);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton("OK", this);
  btnCancel = new QPushButton("キャンセル", this);
  btnDelete = new QPushButton("削除", this);
  btnHelp = new QPushButton("ヘルプ", this);
  for (QPushButton* button : {btnOk, btnCancel, btnDelete, btnHelp}) buttons->addWidget(button);
  root->addLayout(buttons);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  // Help is asked for the way a user's F1 would ask for it: the button takes focus and receives a
  // synthetic F1 key press.
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    btnHelp->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(btnHelp, &f1);
  });
  // LoadConnect dereferences the join's Table1 and Table2, so the join passed in must have both
  // tables set.
  LoadConnect();
}

void TfrmSQLBldConnect::LoadConnect() {
  grpTable1->setTitle(Q(GroupCaption(*join_->Table1)));
  grpTable2->setTitle(Q(GroupCaption(*join_->Table2)));
  FillColumns(*cmbColumn1, *join_->Table1, join_->Column1);
  FillColumns(*cmbColumn2, *join_->Table2, join_->Column2);
  // An operator outside 0 to joCount-1 has no button, so no radio button is checked, and
  // StoreConnect then falls back to joEqual.
  if (QAbstractButton* choice = rdoConnectTypeItems->button(join_->Operator)) choice->setChecked(true);
}

void TfrmSQLBldConnect::StoreConnect() {
  // join_ is null after the delete button removed the join; there is nothing left to write into.
  if (!join_) return;
  join_->Column1 = cmbColumn1->currentText().toStdString();
  join_->Column2 = cmbColumn2->currentText().toStdString();
  // checkedId is -1 when no button is checked.
  join_->Operator = rdoConnectTypeItems->checkedId() < 0 ? joEqual : rdoConnectTypeItems->checkedId();
}

void TfrmSQLBldConnect::btnDeleteClick() {
  // The join is removed before the pointer is cleared and the dialog accepted, so
  // ShowSQLBldConnect's StoreConnect sees null and skips the write.
  designer_.RemoveJoin(*join_);
  join_ = nullptr;
  accept();
}

// Returns true for any accepted dialog, including one closed by deleting the join; the edits are
// stored only in that case.
bool ShowSQLBldConnect(QWidget* owner, TovSQLDesigner& designer, TovSQLBuildConnect& join) {
  TfrmSQLBldConnect dialog(owner, designer, join);
  const bool ok = dialog.exec() == QDialog::Accepted;
  if (ok) dialog.StoreConnect();
  return ok;
}

#include "moc_fsqlbldc.cpp"
