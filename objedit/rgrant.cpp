/*
 * Shows which users and roles hold privileges on one database object and lets the user change them
 * before the change is turned into GRANT statements. Load reads the grants from the catalogue and
 * builds rows_ through BuildGranteeRows, with one list item per row kept in items_. Each item
 * stores its row index, so sorting by a header does not lose the link to rows_. Selecting items
 * fills the check list from the selected rows; clicking a check writes the boxes back into every
 * selected row. BuildGrantDDL reads the rows in their shown order.
 */
#include "objedit/rgrant.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <iterator>

#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/ovmsg.h"
#include "app/core/ovoptions.h"
#include "app/ovforms.h"
#include "objedit/objwindows.h"
#include "platform/qstr.h"
#include "ui/ovchklst.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"

namespace {

// Header section widths in pixels, for the name column and for each privilege column.
constexpr int kNameColumnWidth = 200;
constexpr int kPrivilegeColumnWidth = 90;
// Row height given to each entry of the privilege check list.
constexpr int kCheckRowHeight = 16;
// An item keeps the index of its row: a click on a header sorts the items.
constexpr int kRowRole = Qt::UserRole;
constexpr const char* kShowModeItems[] = {"権限付与済みのユーザーのみ表示", "全てのユーザーを表示"};
// The legend's blanks are ideographic spaces.
constexpr const char* kLegend = "\u3000* : 権限付与済\u3000G : GRANT OPTION\u3000";

}  // namespace

TfraGrant::TfraGrant(QWidget* parent) : QWidget(parent) { setupUi(); }

void TfraGrant::setupUi() {
  pnlTop = new QWidget(this);
  pnlTop->setObjectName("pnlTop");
  rdoShowMode = new QGroupBox(Q(" 表示対象 "), pnlTop);
  rdoShowMode->setObjectName("rdoShowMode");
  // Button ids are the indexes into kShowModeItems, so ShowMode's 0 and 1 match the two labels.
  showModes_ = new QButtonGroup(rdoShowMode);
  auto* modeLayout = new QVBoxLayout(rdoShowMode);
  int index = 0;
  for (const char* item : kShowModeItems) {
    auto* radio = new QRadioButton(Q(item), rdoShowMode);
    showModes_->addButton(radio, index++);
    modeLayout->addWidget(radio);
  }
  // Mode 0 starts checked, so checkedId is not -1 before the user picks a mode.
  showModes_->button(0)->setChecked(true);
  // idClicked comes only from clicks, not from setChecked, so SetShowMode changes the mode without
  // a reload.
  connect(showModes_, &QButtonGroup::idClicked, this, [this] { rdoShowModeClick(); });

  grpGrantOption = new QGroupBox(Q(" 選択したユーザーの権限 / GRANT OPTION "), pnlTop);
  grpGrantOption->setObjectName("grpGrantOption");
  chkGrant = new TovCheckListBox(grpGrantOption);
  chkGrant->setObjectName("chkGrant");
  // The check list stays disabled until some row is selected, and every Load disables it again.
  chkGrant->setEnabled(false);
  chkGrant->setBackgroundRole(QPalette::Button);
  chkGrant->setAutoFillBackground(true);
  // Both boxes of an entry lead to the same handler, which reads all left and right states, the
  // privilege and its GRANT OPTION as the group's title shows.
  chkGrant->OnClickCheckL = [this](TovCheckListBox&) { chkGrantClick(); };
  chkGrant->OnClickCheckR = [this](TovCheckListBox&) { chkGrantClick(); };
  (new QVBoxLayout(grpGrantOption))->addWidget(chkGrant);

  lblComment = new QLabel(Q(kLegend), pnlTop);
  lblComment->setObjectName("lblComment");
  lblComment->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* groups = new QHBoxLayout;
  groups->addWidget(rdoShowMode);
  groups->addWidget(grpGrantOption, 1);
  auto* topLayout = new QVBoxLayout(pnlTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addLayout(groups);
  topLayout->addWidget(lblComment);

  lstGrant = new TovListView(this);
  lstGrant->setObjectName("lstGrant");
  lstGrant->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstGrant->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstGrant->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstGrant->setRootIsDecorated(false);
  // Only the name column exists until BuildColumns adds one column per privilege.
  lstGrant->setHeaderLabels({Q("ユーザー名")});
  lstGrant->header()->resizeSection(0, kNameColumnWidth);
  connect(lstGrant->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) { lstGrantSelectItem(!selected.isEmpty()); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlTop);
  layout->addWidget(lstGrant, 1);
}

void TfraGrant::BuildColumns() {
  // The order of columns_ fixes list column c+1, check entry c, Marks[c] and the box index c for
  // one privilege.
  columns_ = GrantPrivilegesOf(objectKind_);
  QStringList headers{Q("ユーザー名")};
  for (const TGrantPrivilege& p : columns_) headers << Q(p.Keyword);
  lstGrant->setHeaderLabels(headers);
  lstGrant->header()->resizeSection(0, kNameColumnWidth);
  for (int c = 1; c < headers.size(); ++c) {
    lstGrant->header()->resizeSection(c, kPrivilegeColumnWidth);
    lstGrant->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  }
  // Entries are only appended, so this must run once; Load ensures that by calling it only while
  // objectKind_ is 0.
  for (const TGrantPrivilege& p : columns_) {
    chkGrant->addItem(Q(p.Item));
    // The zero width in the size hint leaves the width to the list; only the row height is set.
    chkGrant->item(chkGrant->count() - 1)->setSizeHint(QSize(0, kCheckRowHeight));
  }
}

int TfraGrant::ShowMode() const { return showModes_->checkedId(); }

void TfraGrant::SetShowMode(int mode) {
  if (QAbstractButton* button = showModes_->button(mode)) button->setChecked(true);
}

void TfraGrant::Load(const std::string& schema, const std::string& name) {
  TovForm* owner = OwningForm(*this);
  // With no owning form nothing is cleared or loaded, and the old rows stay.
  if (!owner) return;
  connection_ = owner->ConnectionWindow;
  schema_ = schema;
  name_ = name;
  // The object kind is taken from the form's image index on the first Load only, so later loads
  // keep the same columns.
  if (objectKind_ == 0) {
    objectKind_ = owner->ImageIndex;
    BuildColumns();
  }
  // The blocker lasts for the whole method, so clearing and refilling the list never calls
  // lstGrantSelectItem while rows_ and items_ are being rebuilt.
  const QSignalBlocker quiet(lstGrant->selectionModel());
  lstGrant->setUpdatesEnabled(false);
  lstGrant->clear();
  rows_.clear();
  // rows_ and items_ stay parallel: items_[r] always shows rows_[r].
  items_.clear();
  try {
    TovConnectionWindow& window = *connection_;
    std::vector<std::string> users, roles;
    window.GetUserList(users, true);
    window.GetRoleList(roles);
    const std::string database = window.Module().GetDataSourceName();
    const std::string dbCode = window.GetDBCode(database);
    const std::string schemaCode = window.GetSchemaCode(database, schema);
    const std::string objectCode = ObjectCode(database);
    qryGrant.SetConnection(&window.Module().Connection);
    qryGrant.SetSQL(kGrantSql);
    // The three codes are given twice, bound in order; the loop stops at whichever list is
    // shorter, so extra parameters stay unset.
    const std::string values[] = {dbCode, schemaCode, objectCode, dbCode, schemaCode, objectCode};
    for (size_t i = 0; i < std::size(values) && i < qryGrant.Parameters().size(); ++i)
      qryGrant.Parameters()[i].Value = Q(values[i]);
    qryGrant.Open();
    std::vector<TGrantCatalogueRow> catalogue;
    for (; !qryGrant.Eof(); qryGrant.Next())
      catalogue.push_back({qryGrant.AsString(size_t{0}), qryGrant.AsString(1), qryGrant.AsString(2)});
    qryGrant.Close();
    // Passing ShowMode() == 1, the mode that shows every user, decides whether users without
    // grants are listed too.
    rows_ = BuildGranteeRows(users, roles, window.Module().GetUserName(), columns_, catalogue, ShowMode() == 1);
  } catch (...) {
    lstGrant->setUpdatesEnabled(true);
    chkGrant->setEnabled(false);
    throw;
  }
  for (size_t r = 0; r < rows_.size(); ++r) {
    auto* item = new QTreeWidgetItem(lstGrant);
    items_.push_back(item);
    // The row index is stored before any sort can move the item, and SelectedRows and Rows read it
    // back.
    item->setData(0, kRowRole, static_cast<int>(r));
    item->setText(0, Q(rows_[r].Name));
    item->setIcon(0, imgMain().Icon(rows_[r].Image));
    for (size_t c = 0; c < columns_.size(); ++c) item->setTextAlignment(static_cast<int>(c) + 1, Qt::AlignCenter);
    ShowRow(r);
  }
  lstGrant->setUpdatesEnabled(true);
  chkGrant->setEnabled(false);
}

std::string TfraGrant::ObjectCode(const std::string& database) {
  switch (objectKind_) {
    case okTable:
    case okView:
      return connection_->GetTableCode(database, schema_, name_);
    case okProcedure:
    case okFunction:
      return GetRoutineCode(database, schema_, name_);
    case okTrigger:
      return GetTriggerCode(database, schema_, name_);
    case okSequence:
      return GetSequenceCode(database, schema_, name_);
    default:
      // Other kinds give an empty code, which is still bound into the grant query.
      return {};
  }
}

std::string TfraGrant::LookupCode(const char* sql, const std::string& database, const std::string& schema,
                                  const std::string& name) {
  TovSQLQuery& q = connection_->OpenSQLParams(sql, {database, schema, name});
  // The code is the first column of the first row, or empty when the lookup finds no row.
  return q.Eof() ? std::string() : q.AsString(size_t{0});
}

std::string TfraGrant::GetRoutineCode(const std::string& database, const std::string& schema, const std::string& name) {
  return LookupCode(kRoutineCodeSql, database, schema, name);
}

std::string TfraGrant::GetTriggerCode(const std::string& database, const std::string& schema, const std::string& name) {
  return LookupCode(kTriggerCodeSql, database, schema, name);
}

std::string TfraGrant::GetSequenceCode(const std::string& database, const std::string& schema,
                                       const std::string& name) {
  return LookupCode(kSequenceCodeSql, database, schema, name);
}

void TfraGrant::ShowRow(size_t row) {
  QTreeWidgetItem* item = items_[row];
  // Marks must hold one entry per column; Marks[c] shows in list column c+1.
  for (size_t c = 0; c < columns_.size(); ++c) item->setText(static_cast<int>(c) + 1, Q(rows_[row].Marks[c]));
}

// The result holds indexes into rows_, read from each selected item's stored index, in the list's
// current order.
std::vector<int> TfraGrant::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < lstGrant->topLevelItemCount(); ++i)
    if (lstGrant->topLevelItem(i)->isSelected()) rows.push_back(lstGrant->topLevelItem(i)->data(0, kRowRole).toInt());
  return rows;
}

void TfraGrant::rdoShowModeClick() {
  // A mode change reloads through the form's message rather than by calling Load directly.
  if (TovForm* owner = OwningForm(*this)) SendFormMessage(owner, kMsgReload);
}

void TfraGrant::lstGrantSelectItem(bool selecting) {
  const std::vector<int> selected = SelectedRows();
  chkGrant->setEnabled(!selected.empty());
  // When the selection only shrank, the boxes keep their last states.
  if (!selecting) return;
  // SelectionBoxes merges the selected rows into one left and one right state per privilege
  // column.
  const TGrantBoxes boxes = SelectionBoxes(rows_, selected, columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    chkGrant->SetStateL(static_cast<int>(i), boxes.Left[i]);
    chkGrant->SetStateR(static_cast<int>(i), boxes.Right[i]);
  }
}

void TfraGrant::chkGrantClick() {
  if (TovForm* owner = OwningForm(*this)) owner->SetChanged(true);
  if (OnChange) OnChange();
  TGrantBoxes boxes;
  for (size_t i = 0; i < columns_.size(); ++i) {
    boxes.Left.push_back(chkGrant->StateL(static_cast<int>(i)));
    boxes.Right.push_back(chkGrant->StateR(static_cast<int>(i)));
  }
  const std::vector<int> selected = SelectedRows();
  // The current box states are written into every selected row, and only those rows are redrawn.
  ApplyBoxes(rows_, selected, boxes);
  for (int r : selected) ShowRow(static_cast<size_t>(r));
}

void TfraGrant::BuildGrantDDL(std::vector<std::string>& list) const {
  ::BuildGrantDDL(list, objectKind_, schema_, name_, columns_, Rows(), AppOption.Separator);
}

std::vector<TGranteeRow> TfraGrant::Rows() const {
  std::vector<TGranteeRow> shown;
  for (int i = 0; i < lstGrant->topLevelItemCount(); ++i)
    shown.push_back(rows_[static_cast<size_t>(lstGrant->topLevelItem(i)->data(0, kRowRole).toInt())]);
  return shown;
}

#include "moc_rgrant.cpp"
