/*
 * Edits report definitions stored as documents in the shared report folder. ListDefinitions reads
 * the file names, ShowTabs builds one empty tab per name, and LoadDefinition fills the shared
 * fields and three item grids from the current tab's document. Edits raise Changed through
 * MarkChanged, while loading_ mutes that during filling done by the code itself. SaveDefinition
 * gathers Fields(), checks them against the other names, writes the document and removes the old
 * file on a rename. Switching tabs or closing asks to save first. ShowXLSSetup runs the form
 * modally and then rebuilds the main window's report menu.
 */
#include "tools/fxlssetup.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/fmaincore.h"
#include "app/core/ovatexit.h"
#include "app/core/ovconst.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "sqlwork/sqlactions.h"
#include "tools/toolsmodal.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"
#include "ui/ovtoolbar.h"

namespace {

constexpr char kXlssetupCaption[] = "レポート定義";
constexpr int kXlssetupHelpContext = 50500;
constexpr int kXlssetupWindowImage = 44;
constexpr int kXlssetupClientWidth = 720;
constexpr int kXlssetupClientHeight = 520;
constexpr int kXlssetupNumberDigits = 5;
constexpr char kLayoutKey[] = "XLSSETUP";
// Indexed like grids; ReadLayout and WriteLayout append the column number to form each width key,
// so column 2 of the second grid is stored as "BODY12".
constexpr const char* kGridLayoutNames[kXlsGridCount] = {"HEADER", "BODY1", "BODY2"};
constexpr char kSaveQuestion[] = "情報が変更されています。保存しますか？";
constexpr char kXlssetupRevertQuestion[] = "全ての変更を取り消しますか？";
// The %s is filled with kXlsDefinitionCaption by MsgBoxFmt in actDeleteExecute.
constexpr char kXlssetupDeleteQuestion[] = "この%sを削除しますか？";
constexpr char kFormTitle[] = "フォームファイルの選択";
constexpr char kXlssetupAllFilesFilter[] = "すべてのファイル(*.*)";

// The columns of an item grid.
constexpr int kColRow = 0;
constexpr int kColCol = 1;
constexpr int kColItem = 2;
constexpr int kGridCols = 3;
constexpr const char* kGridTitles[kGridCols] = {kXlsRowTitle, kXlsColTitle, "表示項目"};
constexpr int kGridWidths[kGridCols] = {40, 40, 160};
// Grid row 0 holds the titles and data starts at row 1; the grid's model counts from the first row
// below the fixed rows, so model row 0 is grid row 1.
constexpr int kTitleRow = 1;
// Rows a grid shows at least below its title: the entry row and one more.
constexpr int kGridVisibleRows = 2;
constexpr int kGridRowPadding = 8;
// The tab of a definition not named yet.
constexpr char kUnnamedTab[] = "（新規）";

constexpr TActionSpec kXlssetupSave = {"登録(&C)", "登録|定義を保存します。", 15};
constexpr TActionSpec kXlssetupAdd = {"追加(&A)", "追加|定義を追加します。", 39};
constexpr TActionSpec kXlssetupDelete = {"削除(&D)", "削除|選択中の定義を削除します。", 40};
constexpr TActionSpec kXlssetupRevert = {"戻す(&R)", "戻す|変更を取り消します。", 16};
constexpr TActionSpec kRowAdd = {"追加", "追加|行を挿入します。", 39};
constexpr TActionSpec kRowDelete = {"削除", "削除|行を削除します。", 40};
constexpr TActionSpec kRowUp = {"上に移動", "上に移動|行を上に移動します。", 35};
constexpr TActionSpec kRowDown = {"下に移動", "下に移動|行を下に移動します。", 36};

// The toolbar is parented to parent, so Qt deletes it with that widget; each action shows its text
// beside its icon.
QToolBar* TextToolBar(QWidget* parent, std::initializer_list<QAction*> actions) {
  auto* bar = new QToolBar(parent);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QAction* action : actions) bar->addAction(action);
  return bar;
}

}  // namespace

TfrmXLSSetup::TfrmXLSSetup(QWidget* owner) : TovForm(owner, TPlace::OwnWindow) {
  setObjectName("frmXLSSetup");
  setWindowTitle(kXlssetupCaption);
  SetDesignSize(kXlssetupClientWidth, kXlssetupClientHeight);
  setupUi();
  SetHelpContext(kXlssetupHelpContext);
  setWindowIcon(imgMain().Icon(kXlssetupWindowImage));
  ConnectControls();
}

// Builds a group box holding a row toolbar and a three-column grid with one fixed title row; the
// item column's drop list gets its entries from OnGetPickListitems, set later in ConnectGrid. The
// returned pointers are owned by their Qt parents.
TfrmXLSSetup::TItemGrid TfrmXLSSetup::MakeGrid(QWidget* parent, const char* caption, const char* name) {
  TItemGrid item;
  item.Group = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* layout = new QVBoxLayout(item.Group);
  item.actAdd = MakeAction(item.Group, kRowAdd);
  item.actDelete = MakeAction(item.Group, kRowDelete);
  item.actUp = MakeAction(item.Group, kRowUp);
  item.actDown = MakeAction(item.Group, kRowDown);
  QToolBar* bar = TextToolBar(item.Group, {item.actAdd, item.actDelete, item.actUp, item.actDown});
  // Small icons: the bar and the grid's rows share the group's height.
  const int icon = bar->style()->pixelMetric(QStyle::PM_SmallIconSize);
  bar->setIconSize(QSize(icon, icon));
  layout->addWidget(bar);
  item.Grid = new TovStringGrid(item.Group);
  item.Grid->setObjectName(name);
  item.Grid->SetColCount(kGridCols);
  item.Grid->SetFixedCols(0);
  item.Grid->SetFixedRows(kTitleRow);
  // Title plus one empty entry row, so even an empty grid has a row to type into.
  item.Grid->SetRowCount(kTitleRow + 1);
  for (int col = 0; col < kGridCols; ++col) {
    item.Grid->SetCells(col, 0, kGridTitles[col]);
    item.Grid->setColumnWidth(col, kGridWidths[col]);
  }
  item.Grid->SetEditStyle(kColItem, geDropList);
  item.Grid->SetGridMode(geAccess);
  // Rows as high as their text needs; tall enough to type into: the
  // title, the entry row and a row above it.
  item.Grid->verticalHeader()->setDefaultSectionSize(item.Grid->fontMetrics().height() + kGridRowPadding);
  // Header height, plus two rows of the default height, plus the horizontal scroll bar, plus the
  // frame on both sides.
  item.Grid->setMinimumHeight(item.Grid->horizontalHeader()->sizeHint().height() +
                              kGridVisibleRows * item.Grid->verticalHeader()->defaultSectionSize() +
                              item.Grid->horizontalScrollBar()->sizeHint().height() + 2 * item.Grid->frameWidth());
  layout->addWidget(item.Grid, 1);
  return item;
}

void TfrmXLSSetup::setupUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  actSave = MakeAction(this, kXlssetupSave);
  actAdd = MakeAction(this, kXlssetupAdd);
  actDelete = MakeAction(this, kXlssetupDelete);
  actRevert = MakeAction(this, kXlssetupRevert);
  actExit = MakeAction(this, kExitAction);
  tolMain = TextToolBar(this, {actSave, actAdd, actDelete, actRevert, actExit});
  tolMain->setObjectName("tolMain");
  // widgetForAction returns the button made for each action, which gives all main buttons the same
  // minimum width.
  for (QAction* action : tolMain->actions()) tolMain->widgetForAction(action)->setMinimumWidth(kTextButtonWidth);
  root->addWidget(tolMain);

  // The tab strip only names the definitions; the fields below serve every tab.
  tabDefinition = new QTabWidget(this);
  tabDefinition->setObjectName("tabDefinition");
  tabDefinition->setDocumentMode(true);
  // Together with page heights of 0 in ShowTabs, this lets the tab bar take only its own height.
  tabDefinition->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  root->addWidget(tabDefinition);

  auto* fields = new QWidget(this);
  auto* fieldLayout = new QVBoxLayout(fields);
  auto* top = new QGridLayout;
  txtName = new TovStrEdit(fields);
  txtName->setObjectName("txtName");
  cmbType = new TovComboBox(fields);
  cmbType->setObjectName("cmbType");
  cmbType->setEditable(false);
  txtXlsFile = new TovStrEdit(fields);
  txtXlsFile->setObjectName("txtXlsFile");
  btnXlsFile = new QToolButton(fields);
  btnXlsFile->setObjectName("btnXlsFile");
  btnXlsFile->setText("フォームファイル");
  txtBodyTop = new TovNumEdit(fields);
  txtBodyTop->setObjectName("txtBodyTop");
  txtBodyTop->setMaxLength(kXlssetupNumberDigits);
  txtBodyCount = new TovNumEdit(fields);
  txtBodyCount->setObjectName("txtBodyCount");
  txtBodyCount->setMaxLength(kXlssetupNumberDigits);
  top->addWidget(new QLabel(kXlsNameCaption, fields), 0, 0);
  top->addWidget(txtName, 0, 1);
  top->addWidget(new QLabel(kXlsTypeCaption, fields), 0, 2);
  top->addWidget(cmbType, 0, 3);
  top->addWidget(btnXlsFile, 1, 0);
  top->addWidget(txtXlsFile, 1, 1, 1, 3);
  top->addWidget(new QLabel("明細開始位置", fields), 2, 0);
  top->addWidget(txtBodyTop, 2, 1);
  top->addWidget(new QLabel("明細行数", fields), 2, 2);
  top->addWidget(txtBodyCount, 2, 3);
  fieldLayout->addLayout(top);
  grpOutput = new QGroupBox(" 複数データ出力時 ", fields);
  auto* outputLayout = new QHBoxLayout(grpOutput);
  rdoOutput = new QButtonGroup(grpOutput);
  rdoOutput->setObjectName("rdoOutput");
  // Ids 0 and 1 are what Fields reads back as OutputType; LoadDefinition checks id 0 as the
  // default.
  int id = 0;
  for (const char* caption : {"別ファイル", "別シート"}) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), grpOutput);
    outputLayout->addWidget(button);
    rdoOutput->addButton(button, id++);
  }
  fieldLayout->addWidget(grpOutput);
  // The header part takes half the width, body part 1 half the height of the other half.
  auto* parts = new QHBoxLayout;
  // ConnectControls walks grids by position and casts each position to TXlsGrid, so these slots
  // must sit at the positions their enum values name.
  grids[xgHeader] = MakeGrid(fields, " 見出部 ", "grdHeader");
  auto* bodies = new QVBoxLayout;
  grids[xgBody1] = MakeGrid(fields, " 明細部1 ", "grdBody1");
  grids[xgBody2] = MakeGrid(fields, " 明細部2 ", "grdBody2");
  bodies->addWidget(grids[xgBody1].Group, 1);
  bodies->addWidget(grids[xgBody2].Group, 1);
  parts->addWidget(grids[xgHeader].Group, 1);
  parts->addLayout(bodies, 1);
  fieldLayout->addLayout(parts, 1);
  root->addWidget(fields, 1);
  // Items follow ReportItems order, so the combo index is the type index that TypeIndex returns;
  // index -1 leaves no type chosen.
  for (int type = 0; type < kXlsTypeCount; ++type) cmbType->addItem(QString::fromUtf8(ReportItems[type].Caption));
  cmbType->setCurrentIndex(-1);
}

void TfrmXLSSetup::ConnectControls() {
  // Each handler runs inside RunReported, including EAbort thrown by LoadDefinition on a bad
  // document.
  const auto run = [this](QAction* action, void (TfrmXLSSetup::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { RunReported([this, handler] { (this->*handler)(); }); });
  };
  run(actSave, &TfrmXLSSetup::actSaveExecute);
  run(actAdd, &TfrmXLSSetup::actAddExecute);
  run(actDelete, &TfrmXLSSetup::actDeleteExecute);
  run(actRevert, &TfrmXLSSetup::actRevertExecute);
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  connect(btnXlsFile, &QToolButton::clicked, this, [this] { RunReported([this] { btnXlsFileClick(); }); });
  connect(tabDefinition, &QTabWidget::currentChanged, this,
          [this](int index) { RunReported([this, index] { tabDefinitionChange(index); }); });
  // setCurrentIndex inside LoadDefinition also fires this signal; cmbTypeChange returns at once
  // then because loading_ is set.
  connect(cmbType, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { cmbTypeChange(); }); });
  // Every field edit marks the definition changed; MarkChanged ignores these while loading_ is
  // set.
  for (QLineEdit* box : std::initializer_list<QLineEdit*>{txtName, txtXlsFile, txtBodyTop, txtBodyCount})
    connect(box, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
  // The tab shows the name as it is typed.
  connect(txtName, &QLineEdit::textChanged, this, [this](const QString& name) {
    // With no tabs the index is -1 and there is no caption to update.
    if (tabDefinition->currentIndex() >= 0)
      tabDefinition->setTabText(tabDefinition->currentIndex(), TabCaption(name.toStdString()));
  });
  // idToggled fires for the button turned off as well as the one turned on; both only mark a
  // change.
  connect(rdoOutput, &QButtonGroup::idToggled, this, [this] { MarkChanged(); });
  // grids is a member array, so the element addresses ConnectGrid captures stay valid for the
  // form's lifetime.
  for (int i = 0; i < kXlsGridCount; ++i) ConnectGrid(grids[static_cast<size_t>(i)], static_cast<TXlsGrid>(i));
}

void TfrmXLSSetup::ConnectGrid(TItemGrid& item, TXlsGrid which) {
  TovStringGrid* grid = item.Grid;
  // The item column's choices depend on the current type and on which grid asks; other columns get
  // no list.
  grid->OnGetPickListitems = [this, which](int col, int, std::vector<std::string>& items) {
    if (col == kColItem) items = XlsGridCaptions(TypeIndex(), which);
  };
  // Only the top-left index of the change is used, converted to a grid row by adding FixedRows.
  connect(grid->model(), &QAbstractItemModel::dataChanged, this, [this, grid](const QModelIndex& from, const QModelIndex&) {
    // The model counts from the first row below the title.
    if (!loading_ && from.isValid()) CellEdited(*grid, from.column(), from.row() + grid->FixedRows());
  });
  // Points into the grids member array, so the lambdas below keep a valid item for as long as the
  // form exists.
  TItemGrid* pointer = &item;
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, pointer] { UpdateGridActions(*pointer); });
  connect(grid->model(), &QAbstractItemModel::rowsInserted, this, [this, pointer] { UpdateGridActions(*pointer); });
  connect(grid->model(), &QAbstractItemModel::rowsRemoved, this, [this, pointer] { UpdateGridActions(*pointer); });
  connect(item.actAdd, &QAction::triggered, this, [this, pointer] { GridAdd(*pointer); });
  connect(item.actDelete, &QAction::triggered, this, [this, pointer] { GridDelete(*pointer); });
  connect(item.actUp, &QAction::triggered, this, [this, pointer] { GridMove(*pointer, -1); });
  connect(item.actDown, &QAction::triggered, this, [this, pointer] { GridMove(*pointer, 1); });
  // Sets the row buttons for the grid's starting state: a title row and an entry row.
  UpdateGridActions(item);
}

// ---- state ----

QString TfrmXLSSetup::TabCaption(const std::string& name) { return Trim(name).empty() ? kUnnamedTab : Q(name); }

void TfrmXLSSetup::MarkChanged() {
  // Fills performed by the code itself must not count as user edits.
  if (loading_) return;
  Changed = true;
  UpdateActions();
}

// Add and Delete need no pending changes, so unsaved edits must first be saved or reverted; Save
// and Revert are offered only when there are changes.
void TfrmXLSSetup::UpdateActions() {
  const bool selected = tabDefinition->currentIndex() >= 0;
  actSave->setEnabled(Changed);
  // The first definition can be added to an empty folder too.
  actAdd->setEnabled(!Changed);
  // Delete also needs a selected tab; with no definitions the index is -1.
  actDelete->setEnabled(selected && !Changed);
  actRevert->setEnabled(Changed);
}

// -1 while no type is chosen.
int TfrmXLSSetup::TypeIndex() const { return cmbType->currentIndex(); }

// XlsOutputChoice decides from the type whether the multiple-output choice applies.
void TfrmXLSSetup::EnableOutput() { grpOutput->setEnabled(XlsOutputChoice(TypeIndex())); }

// ---- the grids ----

void TfrmXLSSetup::ClearGrid(TovStringGrid& grid) {
  grid.ClearData();
  grid.SaveData();
}

void TfrmXLSSetup::FillGrid(TovStringGrid& grid, const std::vector<TXlsRow>& rows) {
  grid.ClearData();
  // Title row, data rows and a trailing empty entry row: two rows give RowCount 4, with titles at
  // 0, data at 1–2 and the entry row at 3.
  grid.SetRowCount(kTitleRow + static_cast<int>(rows.size()) + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = kTitleRow + static_cast<int>(i);
    grid.SetCells(kColRow, row, rows[i].Row);
    grid.SetCells(kColCol, row, rows[i].Col);
    grid.SetCells(kColItem, row, rows[i].Item);
  }
  for (int col = 0; col < kGridCols; ++col) grid.SetCells(col, grid.RowCount() - 1, "");
  grid.SaveData();
}

// Reads every row below the title, the trailing entry row included, in grid order.
std::vector<TXlsRow> TfrmXLSSetup::RowsOf(const TovStringGrid& grid) const {
  std::vector<TXlsRow> rows;
  for (int row = kTitleRow; row < grid.RowCount(); ++row)
    rows.push_back({grid.Cells(kColRow, row), grid.Cells(kColCol, row), grid.Cells(kColItem, row)});
  return rows;
}

// The loading_ guard stops the cells set here from re-entering this method through the dataChanged
// connection.
void TfrmXLSSetup::CellEdited(TovStringGrid& grid, int col, int row) {
  // Typing into the last row opens a new empty one below it.
  if (row == grid.RowCount() - 1 && !grid.Cells(col, row).empty()) {
    loading_ = true;
    grid.SetRowCount(grid.RowCount() + 1);
    for (int c = 0; c < kGridCols; ++c) grid.SetCells(c, grid.RowCount() - 1, "");
    loading_ = false;
  }
  // Marks a change only when the grid reports the cell as modified.
  if (grid.CellModified(col, row)) MarkChanged();
}

// Data rows run from kTitleRow to the row before the entry row. With RowCount 4: row 1 allows add,
// delete and down; row 2 allows add, delete and up; entry row 3 allows only add.
void TfrmXLSSetup::UpdateGridActions(TItemGrid& item) {
  const int row = item.Grid->Row();
  const int last = item.Grid->RowCount() - 1;
  const bool data = row >= kTitleRow && row < last;
  // On the entry row it opens the row for typing.
  item.actAdd->setEnabled(row >= kTitleRow);
  item.actDelete->setEnabled(data);
  item.actUp->setEnabled(data && row > kTitleRow);
  item.actDown->setEnabled(row >= kTitleRow && row < last - 1);
}

// Above the entry row, a new empty row takes the current row's place and keeps the current column
// focused.
void TfrmXLSSetup::GridAdd(TItemGrid& item) {
  TovStringGrid& grid = *item.Grid;
  const int row = grid.Row();
  if (row < kTitleRow) return;
  grid.setFocus();
  if (row == grid.RowCount() - 1) {
    // The entry row is where a new row is typed: its first cell opens.
    grid.FocusCell(kColRow, row);
    return;
  }
  loading_ = true;
  // The cells at row are emptied next under loading_, so the new row neither triggers CellEdited
  // nor carries old text.
  grid.InsertRow(row);
  for (int col = 0; col < kGridCols; ++col) grid.SetCells(col, row, "");
  loading_ = false;
  grid.FocusCell(grid.Col(), row);
  MarkChanged();
  UpdateGridActions(item);
}

// The title and the entry row cannot be deleted, so a grid always keeps its entry row.
void TfrmXLSSetup::GridDelete(TItemGrid& item) {
  TovStringGrid& grid = *item.Grid;
  const int row = grid.Row();
  if (row < kTitleRow || row >= grid.RowCount() - 1) return;
  grid.setFocus();
  loading_ = true;
  grid.DeleteRow(row);
  loading_ = false;
  MarkChanged();
  UpdateGridActions(item);
}

void TfrmXLSSetup::GridMove(TItemGrid& item, int step) {
  TovStringGrid& grid = *item.Grid;
  const int row = grid.Row();
  const int to = row + step;
  // Neither the title nor the last, empty row moves or is passed.
  if (row < kTitleRow || row >= grid.RowCount() - 1 || to < kTitleRow || to >= grid.RowCount() - 1) return;
  loading_ = true;
  grid.MoveRow(row, to);
  loading_ = false;
  grid.FocusCell(grid.Col(), to);
  // The view's index is in model rows, which is the grid row minus FixedRows.
  grid.scrollTo(grid.model()->index(to - grid.FixedRows(), grid.Col()));
  MarkChanged();
  UpdateGridActions(item);
}

// ---- the definitions ----

TXlsFields TfrmXLSSetup::Fields() const {
  // Gathers the on-screen state into one value for CheckXlsFields and XlsDocumentOf.
  TXlsFields fields;
  fields.Name = txtName->text().toStdString();
  fields.XlsFile = txtXlsFile->text().toStdString();
  fields.BodyTop = txtBodyTop->AsInteger();
  fields.BodyCount = txtBodyCount->AsInteger();
  // checkedId is -1 when no button is checked; that case is stored as 0.
  fields.OutputType = std::max(rdoOutput->checkedId(), 0);
  fields.Type = TypeIndex();
  for (size_t i = 0; i < grids.size(); ++i) fields.Grids[i] = RowsOf(*grids[i].Grid);
  return fields;
}

void TfrmXLSSetup::ShowTabs(const std::vector<std::string>& names, int selected) {
  // With signals blocked, rebuilding the tabs and changing the selection never reach
  // tabDefinitionChange; callers load the definition themselves afterwards.
  const QSignalBlocker blocker(tabDefinition);
  while (tabDefinition->count() > 0) {
    QWidget* page = tabDefinition->widget(0);
    tabDefinition->removeTab(0);
    // removeTab leaves the page widget alive, so each page is deleted here.
    delete page;
  }
  for (const std::string& name : names) {
    auto* page = new QWidget(tabDefinition);
    page->setMaximumHeight(0);
    tabDefinition->addTab(page, TabCaption(name));
  }
  names_ = names;
  // selected -1 leaves no tab current, which LoadDefinition treats as no definition.
  tabDefinition->setCurrentIndex(selected);
}

void TfrmXLSSetup::ListDefinitions() {
  std::vector<std::string> names;
  for (const TDocFile& file : ListDocFiles(DocFolder(ShareDir, kReportFolder), kReportExtension))
    names.push_back(file.Name);
  // Selects the first definition, or none when the folder holds no matching documents.
  ShowTabs(names, names.empty() ? -1 : 0);
  LoadDefinition();
}

void TfrmXLSSetup::LoadDefinition() {
  loading_ = true;
  // Runs even when a bad document throws EAbort below, so loading_ never stays set and the actions
  // are refreshed.
  AtExit done([this] {
    loading_ = false;
    UpdateActions();
  });
  // shown_ records which tab's document the fields now hold; the other handlers compare against it
  // and index names_ with it.
  shown_ = tabDefinition->currentIndex();
  txtName->clear();
  txtXlsFile->clear();
  txtBodyTop->clear();
  txtBodyCount->clear();
  rdoOutput->button(0)->setChecked(true);
  cmbType->setCurrentIndex(-1);
  for (TItemGrid& item : grids) ClearGrid(*item.Grid);
  const std::string name = shown_ >= 0 ? names_[static_cast<size_t>(shown_)] : std::string();
  // An empty name, such as the tab added by actAddExecute, leaves every field cleared.
  if (!name.empty()) {
    TXlsDefDocument doc;
    try {
      doc = ReadXlsDefDocument(ReportDefinitionPath(ShareDir, name));
    } catch (const EDocFormatError& e) {
      MsgBox(e.what(), MB_ICONERROR);
      // The fields stay cleared; EAbort ends the calling handler inside RunReported.
      throw EAbort();
    }
    const TXlsFields fields = XlsFieldsOf(name, doc);
    txtName->setText(Q(fields.Name));
    txtXlsFile->setText(Q(fields.XlsFile));
    txtBodyTop->SetInteger(fields.BodyTop);
    txtBodyCount->SetInteger(fields.BodyCount);
    // button() returns null for an unknown id, and the default id 0 then stays checked.
    if (QAbstractButton* button = rdoOutput->button(fields.OutputType)) button->setChecked(true);
    cmbType->setCurrentIndex(fields.Type);
    for (size_t i = 0; i < grids.size(); ++i) FillGrid(*grids[i].Grid, fields.Grids[i]);
  }
  EnableOutput();
  cmbType->SaveText();
  txtName->SaveText();
  // Reset last, after all the fills whose signals loading_ muted.
  Changed = false;
  for (TItemGrid& item : grids) UpdateGridActions(item);
}

// Choosing a type empties all three grids, since their item choices depend on the type.
void TfrmXLSSetup::cmbTypeChange() {
  if (loading_ || !cmbType->Modified()) return;
  Changed = true;
  for (TItemGrid& item : grids) {
    loading_ = true;
    ClearGrid(*item.Grid);
    loading_ = false;
    UpdateGridActions(item);
  }
  cmbType->SaveText();
  // Proposes a name from the type's caption, using names_ for the comparison, only when none is
  // typed; setting it marks a change and renames the tab through textChanged.
  if (txtName->text().isEmpty()) txtName->setText(Q(ProposedXlsName(cmbType->currentText().toStdString(), names_)));
  EnableOutput();
  UpdateActions();
}

bool TfrmXLSSetup::SaveDefinition() {
  const TXlsFields fields = Fields();
  // An empty string for a new definition, so nothing is removed after writing.
  const std::string loaded = shown_ >= 0 ? names_[static_cast<size_t>(shown_)] : std::string();
  std::vector<std::string> others;
  for (size_t i = 0; i < names_.size(); ++i)
    if (static_cast<int>(i) != shown_) others.push_back(names_[i]);
  if (const auto problem = CheckXlsFields(fields, others, loaded)) {
    MsgBox(problem->Message, MB_ICONWARNING);
    switch (problem->Field) {
      case TXlsField::Type: cmbType->setFocus(); break;
      case TXlsField::Name: txtName->setFocus(); break;
      case TXlsField::BodyTop: txtBodyTop->setFocus(); break;
      case TXlsField::BodyCount: txtBodyCount->setFocus(); break;
      case TXlsField::Grid: {
        TovStringGrid* grid = grids[static_cast<size_t>(problem->Grid)].Grid;
        grid->setFocus();
        // A problem at grid row 0 in the row column focuses grid row 1, column kColRow.
        grid->FocusCell(problem->Col ? kColCol : kColRow, kTitleRow + problem->Row);
        break;
      }
    }
    return false;
  }
  const std::string name = Trim(fields.Name);
  WriteXlsDefDocument(ShareDir, name, XlsDocumentOf(fields));
  // A rename moves the definition; a new one has no file to leave.
  const std::string old = Trim(loaded);
  // Renaming "A" to "B" writes B and then removes A's file; a name unchanged after trimming
  // removes nothing.
  if (!old.empty() && old != name) QFile::remove(Q(ReportDefinitionPath(ShareDir, old)));
  txtName->SaveText();
  Changed = false;
  UpdateActions();
  return true;
}

void TfrmXLSSetup::btnXlsFileClick() {
  platform::FileRequest request;
  request.kind = platform::FileDialogKind::Open;
  request.caption = kFormTitle;
  request.directory = DocFolder(ShareDir, kReportFolder);
  request.fileName = txtXlsFile->text().toStdString();
  // Qt separates filter entries with ";;", so the list offers the Excel filter and then all files.
  request.filter = ExcelFileFilter + ";;" + kXlssetupAllFilesFilter;
  // A cancelled dialog returns nothing, and the field keeps its text.
  if (const auto chosen = platform::Dialogs().ShowFile(request)) txtXlsFile->setText(Q(*chosen));
}

void TfrmXLSSetup::actSaveExecute() {
  // Re-listing reads the folder again, selects the first tab and clears Changed.
  if (SaveDefinition()) ListDefinitions();
}

void TfrmXLSSetup::actAddExecute() {
  std::vector<std::string> names = names_;
  names.emplace_back();
  // The empty name shows as kUnnamedTab, and LoadDefinition clears the fields for it.
  ShowTabs(names, static_cast<int>(names.size()) - 1);
  LoadDefinition();
  // Set after loading so that Save and Revert are enabled and leaving the new tab asks first.
  Changed = true;
  UpdateActions();
}

void TfrmXLSSetup::actDeleteExecute() {
  // -1 means no tab is selected.
  if (shown_ < 0) return;
  if (MsgBoxFmt(kXlssetupDeleteQuestion, {kXlsDefinitionCaption}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  const std::string name = names_[static_cast<size_t>(shown_)];
  // The unsaved new tab has an empty name, so nothing is removed; re-listing simply drops it.
  if (!name.empty()) QFile::remove(Q(ReportDefinitionPath(ShareDir, name)));
  ListDefinitions();
}

void TfrmXLSSetup::actRevertExecute() {
  if (MsgBox(kXlssetupRevertQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) ListDefinitions();
}

void TfrmXLSSetup::tabDefinitionChange(int index) {
  // Also returns when the tab bar is being put back to shown_.
  if (index == shown_) return;
  if (Changed) {
    const int answer = MsgBox(kSaveQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDNO) {
      {
        const QSignalBlocker blocker(tabDefinition);
        // Yes and Cancel both restore the previous tab with signals blocked, so this method is not
        // re-entered.
        tabDefinition->setCurrentIndex(shown_);
      }
      // After a save, ListDefinitions selects the first tab rather than the one clicked.
      if (answer == IDYES && SaveDefinition()) ListDefinitions();
      return;
    }
  }
  // Reached on No, which drops the changes, or when there were no changes.
  LoadDefinition();
}

bool TfrmXLSSetup::CloseQuery() {
  FlushActiveControl();
  bool result = true;
  if (Changed) {
    const int answer = MsgBox(kSaveQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
      // Stays false if SaveDefinition refuses the definition or throws inside RunReported, so the
      // window stays open.
      result = false;
      RunReported([this, &result] { result = SaveDefinition(); });
    }
  }
  // The layout is kept while the window still stands.
  if (result) WriteLayout();
  return result;
}

// ---- layout ----

void TfrmXLSSetup::ReadLayout() {
  // Without a stored key the design size and default column widths stay.
  const std::string key = GuiKey(kLayoutKey);
  platform::KeyScope scope(AppRegistry);
  if (!AppRegistry.KeyExists(key) || !AppRegistry.OpenKey(key, false)) return;
  const QRect r = geometry();
  // The current geometry is passed as the fallback for bounds that were never stored.
  const TWindowBounds b = ReadWindowBounds(AppRegistry, {r.x(), r.y(), r.width(), r.height()});
  setGeometry(b.Left, b.Top, b.Width, b.Height);
  for (size_t i = 0; i < grids.size(); ++i)
    for (int col = 0; col < kGridCols; ++col) {
      const std::string name = kGridLayoutNames[i] + std::to_string(col);
      // A width never stored keeps the grid's current width.
      grids[i].Grid->setColumnWidth(col, AppRegistry.ReadIntegerDef(name, grids[i].Grid->columnWidth(col)));
    }
}

void TfrmXLSSetup::WriteLayout() {
  platform::KeyScope scope(AppRegistry);
  // Passing true opens the key, creating it when it does not exist yet.
  if (!AppRegistry.OpenKey(GuiKey(kLayoutKey), true)) return;
  const QRect r = geometry();
  WriteWindowBounds(AppRegistry, {r.x(), r.y(), r.width(), r.height()});
  for (size_t i = 0; i < grids.size(); ++i)
    for (int col = 0; col < kGridCols; ++col)
      AppRegistry.WriteInteger(kGridLayoutNames[i] + std::to_string(col), grids[i].Grid->columnWidth(col));
}

void ShowXLSSetup() {
  TovMainWindow* main = ControlOptionsWindow();
  // Whatever ends the editor, the menu shows what the folder holds.
  AtExit rebuild([main] {
    if (main) main->BuildReportMenu();
  });
  QPointer<TfrmXLSSetup> form = new TfrmXLSSetup(main ? main->Window() : nullptr);
  // The QPointer turns null once the form is destroyed, and ShowModalForm returns only then, so
  // this delete acts only on a form still alive, for example when an exception leaves early.
  AtExit release([&form] { delete form.data(); });
  form->ReadLayout();
  // Inside RunReported, a bad first document does not keep the form from opening.
  RunReported([&form] { form->ListDefinitions(); });
  ShowModalForm(*form, main ? main->Window() : nullptr);
}

#include "moc_fxlssetup.cpp"
