/*
 * Lets the user pick which schemas a connection's object tree shows. The dialog lists the
 * connection's schemas as unchecked check items, and LoadChecks ticks those found in the stored
 * list for the data source. SaveChecks writes the ticked names back under the object tree key.
 * ShowSchemaFilter runs these steps in order and saves only if the dialog is accepted. OK accepts
 * only when at least one schema is ticked.
 */
#include "admin/fproject.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "admin/core/objtoolcore.h"
#include "admin/dialogbuttons.h"
#include "app/core/fobjtreecore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "platform/qstr.h"

namespace {

constexpr char kCaption[] = "表示スキーマ設定";
constexpr char kNothingChecked[] = "所属するユーザーを最低一つは選択して下さい。";

}  // namespace

// Parented to the connection's window and kept on top of other windows.
TfrmProject::TfrmProject(TovConnectionWindow& connection)
    : QDialog(connection.Window(), Qt::Dialog | Qt::WindowStaysOnTopHint), connection_(connection) {
  setObjectName("frmProject");
  setupUi();
  std::vector<std::string> schemas;
  // The items must exist before LoadChecks runs, so the schemas are listed here in the
  // constructor, after setupUi has created the list.
  connection_.GetSchemaList(schemas, false);
  for (const std::string& schema : schemas) {
    auto* item = new QListWidgetItem(Q(schema), chkUserList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void TfrmProject::setupUi() {
  setWindowTitle(QString::fromUtf8(kCaption));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8("表示するスキーマ"), this));
  chkUserList = new QListWidget(this);
  chkUserList->setObjectName("chkUserList");
  layout->addWidget(chkUserList, 1);
  // Only OK is connected here; Cancel is left as AddDialogButtons sets it up.
  const TDialogButtons buttons = AddDialogButtons(*this, *layout, "OK", true);
  btnOk = buttons.Ok;
  btnCancel = buttons.Cancel;
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TfrmProject::LoadChecks() {
  const std::vector<std::string> stored = ReadStoredSchemaList(connection_.Module().GetDataSourceName());
  for (int i = 0; i < chkUserList->count(); ++i) {
    QListWidgetItem* item = chkUserList->item(i);
    // A schema is ticked only if its text matches a stored name exactly. Stored names not in the
    // list are dropped on the next save, since only ticked items are written.
    const bool checked = std::find(stored.begin(), stored.end(), item->text().toStdString()) != stored.end();
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmProject::SaveChecks() {
  std::vector<std::string> names;
  for (int i = 0; i < chkUserList->count(); ++i)
    if (chkUserList->item(i)->checkState() == Qt::Checked) names.push_back(chkUserList->item(i)->text().toStdString());
  TovRegistry reg;  // the key closes with the object
  reg.OpenKey(ObjectTreeKey(connection_.Module().GetDataSourceName()), true);
  reg.WriteString(kSchemaFilterValue, SchemaFilterText(names));
}

// Accepts at the first ticked item. With none ticked, it warns, returns focus to the list and
// leaves the dialog open.
void TfrmProject::btnOkClick() {
  for (int i = 0; i < chkUserList->count(); ++i)
    if (chkUserList->item(i)->checkState() == Qt::Checked) {
      accept();
      return;
    }
  MsgBox(kNothingChecked, MB_ICONWARNING);
  chkUserList->setFocus();
}

// Returns true only if the dialog was accepted and the choice saved; cancelling leaves the stored
// list unchanged.
bool ShowSchemaFilter(TovConnectionWindow& connection) {
  TfrmProject form(connection);
  form.LoadChecks();
  // The dialog lives on the stack, so its check states can still be read after exec returns.
  if (form.exec() != QDialog::Accepted) return false;
  form.SaveChecks();
  return true;
}

#include "moc_fproject.cpp"
