/*
 * Edits the storage settings of a table or an index: storage kind, database space, DSO options,
 * DSIs, allocations and temporary spaces. Init must run first; it fills the choice lists once and
 * applies the default kind. cmbStorageTypeChange asks StorageLayoutFor what to show, picks one of
 * seven stacked pages and changes the grids for an index. SetTableStorage and SetIndexStorage load
 * values into the widgets, TableStorage and IndexStorage read them back, and the Build methods
 * turn them into statements. SaveState takes a snapshot that IsChanged compares against, and every
 * edit reports through SetChanged to OnSetChanged or to the owning form.
 */
#include "objedit/rstorage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "objedit/core/objeditcore.h"
#include "objedit/ffldlist.h"
#include "objedit/objeditor.h"
#include "platform/qstr.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"
#include "ui/ovresize.h"
#include "ui/ovstdctl.h"

namespace {

// What an index's DSO and DSI statements cannot do without: the page sizes
// and a named DSI with a space to allocate on.
bool IndexStorageWhole(const TIndexStorage& s) {
  const auto named = [](const TStorageDsi& dsi) { return !Trim(dsi.Name).empty(); };
  const auto placed = [](const TStorageAllocation& a) { return !Trim(a.Space).empty(); };
  // Any one blank value makes the result false, and so does a DSI list with no named entry or an
  // allocation list with no space; for example, two DSIs where only the second is named still
  // pass.
  return !Trim(s.DsoName).empty() && !Trim(s.BasePageSize).empty() && !Trim(s.IndexPageSize).empty() &&
         std::any_of(s.Dsis.begin(), s.Dsis.end(), named) &&
         std::any_of(s.Allocations.begin(), s.Allocations.end(), placed);
}

// Image indexes handed to imgMain().Icon for the tool buttons.
constexpr int kFieldListImage = 12;
constexpr int kInsertImage = 39;
constexpr int kStorageDeleteImage = 40;
constexpr int kCaptionWidth = 149;  // the edits of a panel leave room for its caption and button
constexpr int kGridSpareRows = 2;   // the header and the spare row
constexpr const char* kPageCaption = "格納領域";
constexpr const char* kFieldListHint = "項目一覧";

// A non-editable combo, so the user can only pick one of its items.
TovComboBox* DropList(QWidget* parent, const char* name) {
  auto* combo = new TovComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(false);
  return combo;
}

// Edits turn input to upper case unless upper is false, as it is for the index DSO name.
TovStrEdit* Edit(QWidget* parent, const char* name, bool upper = true) {
  auto* edit = new TovStrEdit(parent);
  edit->setObjectName(name);
  if (upper) edit->SetCharCase(ecUpperCase);
  return edit;
}

QToolButton* Button(QWidget* parent, const char* name, int image, const char* hint = nullptr) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(imgMain().Icon(image));
  if (hint) button->setToolTip(Q(hint));
  return button;
}

// Selects the item equal to the text, none when there is no such item.
void SelectItem(TovComboBox& combo, const std::string& text) { combo.setCurrentIndex(combo.findText(Q(text))); }

// Every cell of the row, from column 0 to the last column.
std::vector<std::string> Row(const TovStringGrid& grid, int row) {
  std::vector<std::string> cells;
  for (int col = 0; col < grid.ColCount(); ++col) cells.push_back(grid.Cells(col, row));
  return cells;
}

// Cells from the first data row to the last row, so the blank spare row at the end is included.
std::vector<std::string> Column(const TovStringGrid& grid, int col) {
  std::vector<std::string> cells;
  for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) cells.push_back(grid.Cells(col, row));
  return cells;
}

// The data rows of a grid, the spare row left out.
bool RowIsEmpty(const TovStringGrid& grid, int row) {
  // True only when every cell of the row is empty; the readers skip such rows, which drops the
  // spare row and any blank row in between.
  for (int col = 0; col < grid.ColCount(); ++col)
    if (!grid.CellIsEmpty(col, row)) return false;
  return true;
}

// Empties a grid and gives it the rows, a header and a spare row.
void FillGrid(TovStringGrid& grid, const std::vector<std::vector<std::string>>& rows) {
  grid.ClearData();
  // Row 0 is the header, rows 1 to n hold the data and row n+1 is the spare; for example, 3 rows
  // give a row count of 5.
  grid.SetRowCount(static_cast<int>(rows.size()) + kGridSpareRows);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size() && static_cast<int>(c) < grid.ColCount(); ++c)
      grid.SetCells(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
}

// The divide-condition panel: its edit and its column-list button.
QGroupBox* WherePanel(QWidget* tab, const char* name, const char* editName, const char* buttonName,
                      TovStrEdit*& edit, QToolButton*& button) {
  // The edit and button are handed back through the references, so they land in the caller's
  // fields.
  auto* panel = new QGroupBox(Q(" 分割条件"), tab);
  panel->setObjectName(name);
  auto* row = new QHBoxLayout(panel);
  edit = Edit(panel, editName);
  button = Button(panel, buttonName, kFieldListImage, kFieldListHint);
  row->addWidget(edit);
  row->addWidget(button);
  row->addStretch();
  return panel;
}

void AddLabelled(QGridLayout& layout, int row, QWidget* parent, const char* caption, QWidget* control) {
  layout.addWidget(new QLabel(Q(caption), parent), row, 0);
  layout.addWidget(control, row, 1);
}

}  // namespace

TfraStorage::TfraStorage(TovForm& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setObjectName("fraStorage");
  setupUi();
  // Pick-list columns are set after setupUi has made the grids; SetIndexGridLayout later turns
  // several of them into drop lists.
  grdTemp->SetEditStyle(0, gePickList);
  for (int col : {3, 5, 7, 8}) grdDSImain->SetEditStyle(col, gePickList);
  for (int col : {0, 1, 2, 4}) grdDSIsub->SetEditStyle(col, gePickList);
}

QWidget* TfraStorage::SeqPage(const char* name, TovStrEdit*& dso, TovComboBox*& page, TovCheckBox*& order,
                              TovCheckBox*& precedence, TovStrEdit** where, QToolButton** whereButton) {
  auto* tab = new QWidget(pagStorage);
  tab->setObjectName(name);
  auto* group = new QGroupBox(Q("DSO"), tab);
  auto* grid = new QGridLayout(group);
  // A non-null where marks the partition page, which takes the partition widget names and a
  // divide-condition panel.
  dso = Edit(group, where ? "txtDSOnameSeqPartition" : "txtDSOnameSeq");
  page = DropList(group, where ? "cmbPageSizePartition" : "cmbPageSizeSeq");
  order = new TovCheckBox(Q("削除領域の再使用"), group);
  order->setObjectName(where ? "chkOrderPartition" : "chkOrderSeq");
  precedence = new TovCheckBox(Q("コミットデータ即時読込み"), group);
  precedence->setObjectName(where ? "chkPrecedencePartition" : "chkPrecedenceSeq");
  AddLabelled(*grid, 0, group, "名前", dso);
  AddLabelled(*grid, 1, group, "ページ長(KB)", page);
  grid->addWidget(order, 2, 1);
  grid->addWidget(precedence, 3, 1);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(group);
  // whereButton must be non-null whenever where is, since both are written together.
  if (where) layout->addWidget(WherePanel(tab, "pnlSeqWhere", "txtSeqWhere", "btnFieldSeqWhere", *where, *whereButton));
  return tab;
}

QWidget* TfraStorage::RandPage(const char* name, TovStrEdit*& dso, TovComboBox*& prime, TovComboBox*& over,
                               TovStrEdit*& cluster, TovCheckBox*& notUnique, QToolButton*& clusterButton,
                               TovStrEdit*& rule, TovStrEdit** where, QToolButton** whereButton) {
  // As with SeqPage, a non-null where makes the partition page with its own names and a
  // divide-condition panel.
  const bool partition = where != nullptr;
  auto* tab = new QWidget(pagStorage);
  tab->setObjectName(name);
  auto* group = new QGroupBox(Q("DSO"), tab);
  auto* grid = new QGridLayout(group);
  dso = Edit(group, partition ? "txtDSOnameRandPartition" : "txtDSOnameRandNormal");
  prime = DropList(group, partition ? "cmbPageSizeRandPrime" : "cmbPageSizeNormalPrime");
  over = DropList(group, partition ? "cmbPageSizeRandOver" : "cmbPageSizeNormalOver");
  AddLabelled(*grid, 0, group, "名前", dso);
  AddLabelled(*grid, 1, group, "ページ長(PRIME)(KB)", prime);
  AddLabelled(*grid, 2, group, "ページ長(OVERFLOW)(KB)", over);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(group);
  auto* clusterPanel = new QGroupBox(Q(" 表のクラスタキー"), tab);
  clusterPanel->setObjectName(partition ? "pnlClusterPartition" : "pnlClusterNormal");
  auto* clusterRow = new QHBoxLayout(clusterPanel);
  cluster = Edit(clusterPanel, partition ? "txtClusterPartition" : "txtClusterNormal");
  notUnique = new TovCheckBox(Q("NOT UNIQUE"), clusterPanel);
  notUnique->setObjectName(partition ? "chkNotUniquePartition" : "chkNotUniqueNormal");
  clusterButton =
      Button(clusterPanel, partition ? "btnFieldCluster" : "btnFieldRandNormal", kFieldListImage, kFieldListHint);
  clusterRow->addWidget(cluster);
  clusterRow->addWidget(notUnique);
  clusterRow->addWidget(clusterButton);
  clusterRow->addStretch();
  layout->addWidget(clusterPanel);
  auto* rulePanel = new QGroupBox(Q(" 格納規則"), tab);
  rulePanel->setObjectName(partition ? "pnlRulePartition" : "pnlRuleNormal");
  rule = Edit(rulePanel, partition ? "txtRulePartition" : "txtRuleNormal");
  auto* ruleRow = new QHBoxLayout(rulePanel);
  ruleRow->addWidget(rule);
  ruleRow->addStretch();
  layout->addWidget(rulePanel);
  if (partition)
    layout->addWidget(WherePanel(tab, "pnlRandWhere", "txtRandWhere", "btnFieldRandWhere", *where, *whereButton));
  return tab;
}

void TfraStorage::setupUi() {
  pnlStorageType = new QWidget(this);
  pnlStorageType->setObjectName("pnlStorageType");
  auto* typeLayout = new QGridLayout(pnlStorageType);
  typeLayout->setContentsMargins(0, 0, 0, 0);
  lblStorageType = new QLabel(Q("格納方法"), pnlStorageType);
  cmbStorageType = DropList(pnlStorageType, "cmbStorageType");
  lblTBS = new QLabel(Q("データベーススペース"), pnlStorageType);
  // The combo is given cmbTBSDropDown, which rebuilds its items from the connection's space list.
  cmbTBS = new TRefillingCombo(pnlStorageType, [this] { cmbTBSDropDown(); });
  cmbTBS->setObjectName("cmbTBS");
  cmbTBS->setEditable(false);
  typeLayout->addWidget(lblStorageType, 0, 0);
  typeLayout->addWidget(cmbStorageType, 0, 1);
  typeLayout->addWidget(lblTBS, 1, 0);
  typeLayout->addWidget(cmbTBS, 1, 1);

  pagStorage = new QStackedWidget(this);
  pagStorage->setObjectName("pagStorage");
  // The normal sequential page gets no divide panel, so txtSeqWhere is set only by the partition
  // page.
  tabSeqNormal = SeqPage("tabSeqNormal", txtDSOnameSeq, cmbPageSizeSeq, chkOrderSeq, chkPrecedenceSeq, nullptr, nullptr);
  tabSeqPartition = SeqPage("tabSeqPartition", txtDSOnameSeqPartition, cmbPageSizePartition, chkOrderPartition,
                            chkPrecedencePartition, &txtSeqWhere, &btnFieldSeqWhere);
  tabRandNormal = RandPage("tabRandNormal", txtDSOnameRandNormal, cmbPageSizeNormalPrime, cmbPageSizeNormalOver,
                           txtClusterNormal, chkNotUniqueNormal, btnFieldRandNormal, txtRuleNormal, nullptr, nullptr);
  tabRandPartition = RandPage("tabRandPartition", txtDSOnameRandPartition, cmbPageSizeRandPrime, cmbPageSizeRandOver,
                              txtClusterPartition, chkNotUniquePartition, btnFieldCluster, txtRulePartition,
                              &txtRandWhere, &btnFieldRandWhere);
  tabObject = new QWidget(pagStorage);
  tabObject->setObjectName("tabObject");
  {
    auto* group = new QGroupBox(Q("DSO"), tabObject);
    auto* grid = new QGridLayout(group);
    txtDSOnameObj = Edit(group, "txtDSOnameObj");
    cmbPageSizeObj = DropList(group, "cmbPageSizeObj");
    AddLabelled(*grid, 0, group, "名前", txtDSOnameObj);
    AddLabelled(*grid, 1, group, "ページ長(KB)", cmbPageSizeObj);
    (new QVBoxLayout(tabObject))->addWidget(group);
  }
  tabTemp = new QWidget(pagStorage);
  tabTemp->setObjectName("tabTemp");
  {
    grdTemp = new TovStringGrid(tabTemp);
    grdTemp->setObjectName("grdTemp");
    SetupGrid(*grdTemp, TStorageGrid::Temp);
    btnTempIns = Button(tabTemp, "btnTempIns", kInsertImage);
    btnTempDel = Button(tabTemp, "btnTempDel", kStorageDeleteImage);
    grpOnCommit = new QGroupBox(Q("データ保持期間"), tabTemp);
    grpOnCommit->setObjectName("grpOnCommit");
    rdoTransaction = new TovRadioButton(Q("トランザクション内有効"), grpOnCommit);
    rdoTransaction->setObjectName("rdoTransaction");
    rdoSession = new TovRadioButton(Q("セション内有効"), grpOnCommit);
    rdoSession->setObjectName("rdoSession");
    auto* radios = new QVBoxLayout(grpOnCommit);
    radios->addWidget(rdoTransaction);
    radios->addWidget(rdoSession);
    auto* layout = new QGridLayout(tabTemp);
    layout->addWidget(grdTemp, 0, 0, 3, 1);
    layout->addWidget(btnTempIns, 0, 1);
    layout->addWidget(btnTempDel, 1, 1);
    layout->addWidget(grpOnCommit, 0, 2, 3, 1);
  }
  tabIndex = new QWidget(pagStorage);
  tabIndex->setObjectName("tabIndex");
  {
    auto* group = new QGroupBox(Q("DSO"), tabIndex);
    auto* grid = new QGridLayout(group);
    txtDSOnameIdx = Edit(group, "txtDSOnameIdx", false);
    cmbPageSizeIdxData = DropList(group, "cmbPageSizeIdxData");
    cmbPageSizeIdxIndex = DropList(group, "cmbPageSizeIdxIndex");
    cmbDegenRealgn = DropList(group, "cmbDegenRealgn");
    AddLabelled(*grid, 0, group, "名前", txtDSOnameIdx);
    AddLabelled(*grid, 1, group, "ページ長(DATA)(KB)", cmbPageSizeIdxData);
    AddLabelled(*grid, 2, group, "ページ長(INDEX)(KB)", cmbPageSizeIdxIndex);
    AddLabelled(*grid, 3, group, "縮退/再配置", cmbDegenRealgn);
    (new QVBoxLayout(tabIndex))->addWidget(group);
  }
  // Pages are later picked by pointer in cmbStorageTypeChange, so their order here does not
  // matter.
  for (QWidget* tab : {tabSeqNormal, tabSeqPartition, tabRandNormal, tabRandPartition, tabObject, tabTemp, tabIndex}) {
    tab->setWindowTitle(Q(kPageCaption));
    pagStorage->addWidget(tab);
  }
  // Only the temporary page has its caption cleared, after the loop has set it on all seven.
  tabTemp->setWindowTitle(QString());
  for (TovStrEdit* edit : WidthRuledEdits()) {
    // The panel takes the page's width; its edit follows it by rule.
    QWidget& panel = *edit->parentWidget();
    // Ignoring the horizontal size hint lets the panel take the page's width instead of growing
    // with its edit.
    panel.setSizePolicy(QSizePolicy::Ignored, panel.sizePolicy().verticalPolicy());
    // Any of the six panels resizing recomputes the widths of all six edits.
    WatchResize(panel, [this] { pagStorageResize(); });
  }

  pnlDSI = new QGroupBox(Q("DSI"), this);
  pnlDSI->setObjectName("pnlDSI");
  grdDSImain = new TovStringGrid(pnlDSI);
  grdDSImain->setObjectName("grdDSImain");
  SetupGrid(*grdDSImain, TStorageGrid::DsiMain);
  grdDSIsub = new TovStringGrid(pnlDSI);
  grdDSIsub->setObjectName("grdDSIsub");
  SetupGrid(*grdDSIsub, TStorageGrid::DsiSub);
  btnDSImainIns = Button(pnlDSI, "btnDSImainIns", kInsertImage);
  btnDSImainDel = Button(pnlDSI, "btnDSImainDel", kStorageDeleteImage);
  btnDSIsubIns = Button(pnlDSI, "btnDSIsubIns", kInsertImage);
  btnDSIsubDel = Button(pnlDSI, "btnDSIsubDel", kStorageDeleteImage);
  auto* dsiLayout = new QGridLayout(pnlDSI);
  dsiLayout->addWidget(grdDSImain, 0, 0, 2, 1);
  dsiLayout->addWidget(btnDSImainIns, 0, 1);
  dsiLayout->addWidget(btnDSImainDel, 1, 1);
  dsiLayout->addWidget(grdDSIsub, 2, 0, 2, 1);
  dsiLayout->addWidget(btnDSIsubIns, 2, 1);
  dsiLayout->addWidget(btnDSIsubDel, 3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlStorageType);
  layout->addWidget(pagStorage);
  layout->addWidget(pnlDSI, 1);

  // Editing.
  connect(cmbStorageType, &QComboBox::activated, this, [this] { cmbStorageTypeChange(); });
  // Edits report through MarkIfModified, so once the form is marked changed, typing back the old
  // text does not clear it.
  for (TovStrEdit* edit : TableDsoEdits())
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { MarkIfModified(edit->Modified()); });
  connect(txtDSOnameIdx, &QLineEdit::textEdited, this, [this] { MarkIfModified(txtDSOnameIdx->Modified()); });
  connect(cmbPageSizeSeq, &QComboBox::activated, this, [this] { MarkIfModified(cmbPageSizeSeq->Modified()); });
  for (TovComboBox* combo : {cmbPageSizeIdxData, cmbPageSizeIdxIndex})
    connect(combo, &QComboBox::currentTextChanged, this, [this, combo] { MarkIfModified(combo->Modified()); });
  // A change in the space or in the degenerate/realign combo always marks the form changed,
  // whether or not its value differs from the snapshot.
  for (TovComboBox* combo : {cmbTBS, cmbDegenRealgn})
    connect(combo, &QComboBox::currentTextChanged, this, [this] { SetChanged(true); });
  for (TovRadioButton* radio : {rdoTransaction, rdoSession})
    connect(radio, &QAbstractButton::clicked, this, [this] { SetChanged(true); });
  const std::pair<QToolButton*, TovStrEdit*> fieldButtons[] = {{btnFieldSeqWhere, txtSeqWhere},
                                                               {btnFieldRandNormal, txtClusterNormal},
                                                               {btnFieldCluster, txtClusterPartition},
                                                               {btnFieldRandWhere, txtRandWhere}};
  for (const auto& [button, edit] : fieldButtons)
    connect(button, &QToolButton::clicked, this, [this, edit] { RunReported([&] { btnFieldClick(*edit); }); });
  const std::pair<QToolButton*, TovStringGrid*> inserts[] = {
      {btnTempIns, grdTemp}, {btnDSImainIns, grdDSImain}, {btnDSIsubIns, grdDSIsub}};
  // The captured grid pointer picks which grid the button adds a row to.
  for (const auto& [button, grid] : inserts) connect(button, &QToolButton::clicked, this, [this, g = grid] { InsertRow(*g); });
  const std::pair<QToolButton*, TovStringGrid*> deletes[] = {
      {btnTempDel, grdTemp}, {btnDSImainDel, grdDSImain}, {btnDSIsubDel, grdDSIsub}};
  for (const auto& [button, grid] : deletes) connect(button, &QToolButton::clicked, this, [this, g = grid] { DeleteRow(*g); });
}

void TfraStorage::SetupGrid(TovStringGrid& grid, TStorageGrid kind) {
  // The headers depend on the grid kind: DsiMain, DsiSub, and anything else gets the
  // temporary-space headers.
  const std::vector<std::string> headers =
      kind == TStorageGrid::DsiMain  ? std::vector<std::string>(kDsiTableHeaders.begin(), kDsiTableHeaders.end())
      : kind == TStorageGrid::DsiSub ? std::vector<std::string>(kAllocationHeaders.begin(), kAllocationHeaders.end())
                                     : std::vector<std::string>(kTemporaryHeaders.begin(), kTemporaryHeaders.end());
  grid.SetColCount(static_cast<int>(headers.size()));
  // A new grid holds the header row and one spare row.
  grid.SetRowCount(kGridSpareRows);
  grid.SetFixedRows(1);
  grid.SetFixedCols(0);
  grid.Header().Assign(headers);
  grid.SetGridMode(geAccess);
  grid.OnGetPickListitems = [this, kind](int col, int row, std::vector<std::string>& items) {
    // The header row offers no items.
    if (row < 1) return;
    TStoragePickSources sources;
    sources.DsiNames = Column(*grdDSImain, 0);
    sources.Scopes = Column(*grdDSImain, kDsiScopeCol);
    // The space list is fetched again each time a list opens; DSI names and scopes come from the
    // main grid's current data, and table DSIs from the last LoadDSIList.
    RefreshSpaces();
    sources.Spaces = spaces_;
    sources.TableDsis = tableDsis_;
    items = StoragePickList(kind, col, OwnerKind, GetStorageKind(), sources);
  };
  grid.OnBeforeSetEditText = [this](TovStringGrid& sender, int col, int row, const std::string& value) {
    // NeedsSpareRow decides whether this edit adds a row, so that a blank row remains at the end.
    if (NeedsSpareRow(value, row, sender.RowCount())) sender.SetRowCount(sender.RowCount() + 1);
    // A new allocation kind repaints the row's size and unit.
    if (col == kAllocationKindCol) sender.viewport()->update();
    // The handler runs before the text is stored, so comparing with the old cell tells whether the
    // value changes.
    MarkIfModified(sender.Modified() || sender.Cells(col, row) != value);
  };
  if (kind == TStorageGrid::DsiSub) {
    grid.OnShowEditor = [](TovStringGrid& sender, int col, int row, TovInplaceEditor& editor) {
      // Whether a cell can be edited depends on its column and the row's allocation kind.
      editor.setReadOnly(!AllocationCellEditable(col, sender.Cells(kAllocationKindCol, row)));
    };
    // The size and unit of a stand-by row are painted as read-only.
    grid.OnCellBackground = [&grid](int col, int row) -> std::optional<QColor> {
      // Header rows and editable cells keep the default background; every other cell takes the
      // button colour.
      if (row < grid.FixedRows() || AllocationCellEditable(col, grid.Cells(kAllocationKindCol, row))) return std::nullopt;
      return grid.palette().color(QPalette::Button);
    };
  }
}

void TfraStorage::SetIndexGridLayout() {
  grdDSImain->Header().Assign({kDsiIndexHeaders.begin(), kDsiIndexHeaders.end()});
  for (size_t col = 0; col < kDsiIndexWidths.size(); ++col) {
    grdDSImain->setColumnWidth(static_cast<int>(col), kDsiIndexWidths[col]);
    // In the index layout columns 2, 4 and every column from kDsiTableDsiCol on become drop lists,
    // and the rest plain text.
    const bool dropList = col == 2 || col == 4 || col >= kDsiTableDsiCol;
    grdDSImain->SetEditStyle(static_cast<int>(col), dropList ? geDropList : geSimple);
  }
  for (int col : {0, 1, 2, 4}) grdDSIsub->SetEditStyle(col, geDropList);
  // The allocation size stays plain text while the other listed columns become drop lists.
  grdDSIsub->SetEditStyle(kAllocationSizeCol, geSimple);
}

std::vector<TovStrEdit*> TfraStorage::TableDsoEdits() const {
  // The five table DSO edits share one name: SetTableStorage writes it to all of them, and each
  // reports its edits.
  return {txtDSOnameSeq, txtDSOnameSeqPartition, txtDSOnameRandNormal, txtDSOnameRandPartition, txtDSOnameObj};
}

std::vector<TovComboBox*> TfraStorage::PageSizeCombos() const {
  // cmbPageSizeIdxIndex is not in this list, so Init, SaveState and IsChanged name it separately.
  return {cmbPageSizeSeq,       cmbPageSizePartition, cmbPageSizeNormalPrime, cmbPageSizeNormalOver,
          cmbPageSizeRandPrime, cmbPageSizeRandOver,  cmbPageSizeObj,         cmbPageSizeIdxData};
}

void TfraStorage::SetChanged(bool changed) {
  // A set OnSetChanged replaces the owning form's own flag.
  if (OnSetChanged)
    OnSetChanged(changed);
  else
    owner_.SetChanged(changed);
}

// The flag is never cleared while the form is already changed: with Changed true and modified
// false it stays true.
void TfraStorage::MarkIfModified(bool modified) { SetChanged(owner_.Changed || modified); }

void TfraStorage::Init(const std::string& schema, const std::string& name) {
  SchemaName = schema;
  ObjectName = name;
  TableName = name;
  // OwnerKind -1 means not yet initialised; later calls only update the names, so the lists are
  // filled once.
  if (OwnerKind != -1) return;
  OwnerKind = owner_.ImageIndex;
  {
    // The blocker keeps the filling quiet; cmbStorageTypeChange is then called directly, and
    // through its SetChanged(true) Init marks the form changed.
    const QSignalBlocker quiet(cmbStorageType);
    for (const char* text : kStorageKindTexts) cmbStorageType->addItem(Q(text));
    cmbStorageType->setCurrentIndex(kStorageDefault);
  }
  cmbStorageTypeChange();
  std::vector<TovComboBox*> sizes = PageSizeCombos();
  sizes.push_back(cmbPageSizeIdxIndex);
  for (TovComboBox* combo : sizes) {
    // Blocking keeps the index page-size combos from reporting a change while filling; index -1
    // leaves nothing selected.
    const QSignalBlocker quiet(combo);
    for (const char* item : kPageSizeItems) combo->addItem(Q(item));
    combo->setCurrentIndex(-1);
  }
  chkOrderSeq->setChecked(false);
  chkPrecedenceSeq->setChecked(false);
  const QSignalBlocker quiet(cmbDegenRealgn);
  for (const char* item : kIndexOptionItems) cmbDegenRealgn->addItem(Q(item));
  cmbDegenRealgn->setCurrentIndex(-1);
}

void TfraStorage::RefreshSpaces() {
  // Without a connection window spaces_ keeps its previous list.
  if (!owner_.ConnectionWindow) return;
  owner_.ConnectionWindow->GetDBSpaceList(spaces_);
}

void TfraStorage::cmbTBSDropDown() {
  RefreshSpaces();
  // Rebuilding the items would fire currentTextChanged and mark the form changed, hence the
  // blocker.
  const QSignalBlocker quiet(cmbTBS);
  const QString current = cmbTBS->currentText();
  cmbTBS->clear();
  for (const std::string& space : spaces_) cmbTBS->addItem(Q(space));
  // The previous space is selected again when it is still listed, or nothing when it is gone.
  cmbTBS->setCurrentIndex(cmbTBS->findText(current));
}

void TfraStorage::cmbStorageTypeChange() {
  TovConnectionWindow* connection = owner_.ConnectionWindow;
  const int kind = GetStorageKind();
  // Without a connection the layout is chosen for level 0 and a local database.
  const TStorageLayout layout = StorageLayoutFor(OwnerKind, kind, connection ? connection->Level() : 0,
                                                 connection && connection->IsRemote());
  pnlStorageType->setVisible(layout.TypePanelVisible);
  lblStorageType->setVisible(layout.KindVisible);
  cmbStorageType->setVisible(layout.KindVisible);
  lblTBS->setVisible(layout.SpaceVisible);
  cmbTBS->setVisible(layout.SpaceVisible);
  lblTBS->setEnabled(layout.SpaceEnabled);
  cmbTBS->setEnabled(layout.SpaceEnabled);
  // The reduced height is used when the layout asks for a smaller type panel.
  pnlStorageType->setFixedHeight(layout.TypePanelReduced ? kTypePanelReducedHeight : kTypePanelHeight);
  cmbTBSDropDown();
  {
    // The space of the first allocation row when the list has it, else the first.
    const QSignalBlocker quiet(cmbTBS);
    const int at = cmbTBS->findText(Q(grdDSIsub->Cells(2, 1)));
    // An empty list leaves nothing selected.
    cmbTBS->setCurrentIndex(at >= 0 ? at : (cmbTBS->count() > 0 ? 0 : -1));
  }
  const std::pair<TStoragePage, QWidget*> pages[] = {
      {TStoragePage::SeqNormal, tabSeqNormal},     {TStoragePage::SeqPartition, tabSeqPartition},
      {TStoragePage::RandNormal, tabRandNormal},   {TStoragePage::RandPartition, tabRandPartition},
      {TStoragePage::Object, tabObject},           {TStoragePage::Temp, tabTemp},
      {TStoragePage::Index, tabIndex}};
  for (const auto& [page, widget] : pages)
    if (page == layout.Page) pagStorage->setCurrentWidget(widget);
  pagStorage->setVisible(layout.PagesVisible);
  // A height of 0 or less keeps the pages' previous fixed height.
  if (layout.PagesHeight > 0) pagStorage->setFixedHeight(layout.PagesHeight);
  pnlDSI->setVisible(layout.DsiVisible);
  // Index grid headers, widths and edit styles are applied only when the layout asks for them.
  if (layout.IndexLayout) SetIndexGridLayout();
  pagStorageResize();
  // Every call, including those from Init and SetTableStorage, marks the form changed.
  SetChanged(true);
}

std::vector<TovStrEdit*> TfraStorage::WidthRuledEdits() const {
  return {txtSeqWhere, txtClusterNormal, txtRuleNormal, txtClusterPartition, txtRulePartition, txtRandWhere};
}

void TfraStorage::pagStorageResize() {
  for (TovStrEdit* edit : WidthRuledEdits())
    edit->setFixedWidth(std::max(0, edit->parentWidget()->width() - kCaptionWidth));
}

// The kind is derived from the combo's current text, not its index, since LoadTableStorage can
// remove an item.
int TfraStorage::GetStorageKind() const { return StorageKindOfText(cmbStorageType->currentText().toStdString()); }

TTableStorage TfraStorage::TableStorage() const {
  TTableStorage s;
  s.Kind = GetStorageKind();
  auto text = [](const QLineEdit* e) { return e->text().toStdString(); };
  auto combo = [](const QComboBox* c) { return c->currentText().toStdString(); };
  // Only the page of the current kind is read; list and range kinds share one page, and any kind
  // not listed here, such as temporary, gets no DSO values.
  switch (s.Kind) {
    case kStorageSequential:
      s.DsoName = text(txtDSOnameSeq);
      s.DataPageSize = combo(cmbPageSizeSeq);
      s.Order = chkOrderSeq->isChecked();
      s.Precedence = chkPrecedenceSeq->isChecked();
      break;
    case kStorageSequentialList:
    case kStorageSequentialRange:
      s.DsoName = text(txtDSOnameSeqPartition);
      s.DataPageSize = combo(cmbPageSizePartition);
      s.Order = chkOrderPartition->isChecked();
      s.Precedence = chkPrecedencePartition->isChecked();
      s.DivideColumns = text(txtSeqWhere);
      break;
    case kStorageRandom:
      s.DsoName = text(txtDSOnameRandNormal);
      s.PrimePageSize = combo(cmbPageSizeNormalPrime);
      s.OverflowPageSize = combo(cmbPageSizeNormalOver);
      s.ClusterKey = text(txtClusterNormal);
      s.NotUnique = chkNotUniqueNormal->isChecked();
      s.Rule = text(txtRuleNormal);
      break;
    case kStorageRandomList:
    case kStorageRandomRange:
      s.DsoName = text(txtDSOnameRandPartition);
      s.PrimePageSize = combo(cmbPageSizeRandPrime);
      s.OverflowPageSize = combo(cmbPageSizeRandOver);
      s.ClusterKey = text(txtClusterPartition);
      s.NotUnique = chkNotUniquePartition->isChecked();
      s.Rule = text(txtRulePartition);
      s.DivideColumns = text(txtRandWhere);
      break;
    case kStorageObject:
      s.DsoName = text(txtDSOnameObj);
      s.DataPageSize = combo(cmbPageSizeObj);
      break;
    default:
      break;
  }
  // All three grids are read whatever the kind, starting below the header and skipping empty rows.
  for (int row = 1; row < grdDSImain->RowCount(); ++row)
    if (!RowIsEmpty(*grdDSImain, row)) s.Dsis.push_back(DsiOfRow(Row(*grdDSImain, row), false));
  for (int row = 1; row < grdDSIsub->RowCount(); ++row)
    if (!RowIsEmpty(*grdDSIsub, row)) s.Allocations.push_back(AllocationOfRow(Row(*grdDSIsub, row)));
  for (int row = 1; row < grdTemp->RowCount(); ++row)
    if (!RowIsEmpty(*grdTemp, row)) s.TemporarySpaces.push_back({grdTemp->Cells(0, row), grdTemp->Cells(1, row)});
  // PreserveRows is true only when the session radio is checked.
  s.PreserveRows = rdoSession->isChecked();
  return s;
}

TIndexStorage TfraStorage::IndexStorage() const {
  TIndexStorage s;
  s.DsoName = txtDSOnameIdx->text().toStdString();
  s.BasePageSize = cmbPageSizeIdxData->currentText().toStdString();
  s.IndexPageSize = cmbPageSizeIdxIndex->currentText().toStdString();
  s.Option = cmbDegenRealgn->currentText().toStdString();
  for (int row = 1; row < grdDSImain->RowCount(); ++row)
    if (!RowIsEmpty(*grdDSImain, row)) s.Dsis.push_back(DsiOfRow(Row(*grdDSImain, row), true));
  for (int row = 1; row < grdDSIsub->RowCount(); ++row)
    if (!RowIsEmpty(*grdDSIsub, row)) s.Allocations.push_back(AllocationOfRow(Row(*grdDSIsub, row)));
  return s;
}

void TfraStorage::SetTableStorage(const TTableStorage& s) {
  std::vector<std::vector<std::string>> rows;
  // The DSI and allocation grids are refilled for every kind.
  for (const TStorageDsi& dsi : s.Dsis) rows.push_back(RowOfDsi(dsi, false));
  FillGrid(*grdDSImain, rows);
  rows.clear();
  for (const TStorageAllocation& a : s.Allocations) rows.push_back(RowOfAllocation(a));
  FillGrid(*grdDSIsub, rows);
  // The temporary grid and radios change only for the temporary kind; otherwise they keep their
  // values.
  if (s.Kind == kStorageTemporary) {
    rows.clear();
    for (const TTemporarySpace& t : s.TemporarySpaces) rows.push_back({t.Space, t.Users});
    FillGrid(*grdTemp, rows);
    (s.PreserveRows ? rdoSession : rdoTransaction)->setChecked(true);
  } else {
    // Every page takes the values, so that another kind keeps them.
    // A name read back keeps its case, as the table's own name does.
    for (TovStrEdit* edit : TableDsoEdits()) {
      // A name with lower-case letters switches the edits to normal case, and nothing in this code
      // switches them back.
      if (UpperCase(s.DsoName) != s.DsoName) edit->SetCharCase(ecNormal);
      edit->setText(Q(s.DsoName));
    }
    // SelectItem clears a combo whose value is not among its items.
    for (TovComboBox* combo : {cmbPageSizeSeq, cmbPageSizePartition, cmbPageSizeObj}) SelectItem(*combo, s.DataPageSize);
    for (TovComboBox* combo : {cmbPageSizeNormalPrime, cmbPageSizeRandPrime}) SelectItem(*combo, s.PrimePageSize);
    for (TovComboBox* combo : {cmbPageSizeNormalOver, cmbPageSizeRandOver}) SelectItem(*combo, s.OverflowPageSize);
    for (TovCheckBox* box : {chkOrderSeq, chkOrderPartition}) box->setChecked(s.Order);
    for (TovCheckBox* box : {chkPrecedenceSeq, chkPrecedencePartition}) box->setChecked(s.Precedence);
    for (TovStrEdit* edit : {txtSeqWhere, txtRandWhere}) edit->setText(Q(s.DivideColumns));
    for (TovStrEdit* edit : {txtClusterNormal, txtClusterPartition}) edit->setText(Q(s.ClusterKey));
    for (TovCheckBox* box : {chkNotUniqueNormal, chkNotUniquePartition}) box->setChecked(s.NotUnique);
    for (TovStrEdit* edit : {txtRuleNormal, txtRulePartition}) edit->setText(Q(s.Rule));
  }
  {
    const QSignalBlocker quiet(cmbStorageType);
    // s.Kind indexes kStorageKindTexts and must be in range; a kind whose text was removed from
    // the combo leaves nothing selected.
    cmbStorageType->setCurrentIndex(cmbStorageType->findText(Q(kStorageKindTexts[static_cast<size_t>(s.Kind)])));
  }
  // The kind was set with signals blocked, so the layout is applied here; this also marks the form
  // changed.
  cmbStorageTypeChange();
}

void TfraStorage::SetIndexStorage(const TIndexStorage& s) {
  if (UpperCase(s.DsoName) != s.DsoName) txtDSOnameIdx->SetCharCase(ecNormal);
  txtDSOnameIdx->setText(Q(s.DsoName));
  SelectItem(*cmbPageSizeIdxData, s.BasePageSize);
  SelectItem(*cmbPageSizeIdxIndex, s.IndexPageSize);
  SelectItem(*cmbDegenRealgn, s.Option);
  std::vector<std::vector<std::string>> rows;
  for (const TStorageDsi& dsi : s.Dsis) rows.push_back(RowOfDsi(dsi, true));
  FillGrid(*grdDSImain, rows);
  rows.clear();
  for (const TStorageAllocation& a : s.Allocations) rows.push_back(RowOfAllocation(a));
  FillGrid(*grdDSIsub, rows);
}

bool TfraStorage::LoadTableStorage() {
  TSqlWaitCursor wait;
  // The default kind is removed from the choices before reading; if it was selected, nothing is
  // selected until SetTableStorage picks the loaded kind.
  const int standard = cmbStorageType->findText(Q(kStorageKindTexts[kStorageDefault]));
  if (standard >= 0) {
    const QSignalBlocker quiet(cmbStorageType);
    const bool selected = cmbStorageType->currentIndex() == standard;
    cmbStorageType->removeItem(standard);
    if (selected) cmbStorageType->setCurrentIndex(-1);
  }
  cmbTBSDropDown();
  std::optional<TTableStorage> storage;
  // On failure a message is shown and false returned; on success without any storage the widgets
  // are left as they are and true is returned.
  if (::LoadTableStorage(*owner_.ConnectionWindow, SchemaName, ObjectName, storage) == TReportResult::Failed) {
    MsgBox(kLoadFailed, MB_ICONERROR);
    return false;
  }
  if (storage) SetTableStorage(*storage);
  return true;
}

bool TfraStorage::LoadIndexStorage(const std::string& schema, const std::string& table) {
  TSqlWaitCursor wait;
  cmbTBSDropDown();
  // Both grids are emptied first, so after a failure they stay empty.
  FillGrid(*grdDSImain, {});
  FillGrid(*grdDSIsub, {});
  TIndexStorage storage;
  const TReportResult result =
      ::LoadIndexStorage(*owner_.ConnectionWindow, schema, table, txtDSOnameIdx->text().toStdString(), storage);
  // A report cut short may still read, without the values the statements need.
  if (result == TReportResult::Failed || (result == TReportResult::Read && !IndexStorageWhole(storage))) {
    MsgBox(kLoadFailed, MB_ICONERROR);
    return false;
  }
  // A result that is neither Failed nor Read returns true with the grids left empty.
  if (result == TReportResult::Read) SetIndexStorage(storage);
  return true;
}

bool TfraStorage::LoadDSIList(std::vector<std::string>& list, const std::string& tableOwner,
                              const std::string& tableName) {
  TSqlWaitCursor wait;
  const bool read = ::LoadDsiList(*owner_.ConnectionWindow, tableOwner, tableName, list) != TReportResult::Failed;
  if (!read) MsgBox(kLoadFailed, MB_ICONERROR);
  // tableDsis_ is replaced even after a failure, with whatever the list then holds.
  tableDsis_ = list;
  return read;
}

void TfraStorage::SaveState() {
  // Takes the snapshot that IsChanged's Modified checks compare against; the widget lists here and
  // in IsChanged must stay the same.
  for (TovComboBox* combo : PageSizeCombos()) combo->SaveText();
  for (TovComboBox* combo : {cmbStorageType, cmbTBS, cmbPageSizeIdxIndex, cmbDegenRealgn}) combo->SaveText();
  for (TovStrEdit* edit : TableDsoEdits()) edit->SaveText();
  for (TovStrEdit* edit : {txtDSOnameIdx, txtSeqWhere, txtRandWhere, txtClusterNormal, txtClusterPartition,
                           txtRuleNormal, txtRulePartition})
    edit->SaveText();
  for (TovCheckBox* box : {chkOrderSeq, chkOrderPartition, chkPrecedenceSeq, chkPrecedencePartition,
                           chkNotUniqueNormal, chkNotUniquePartition})
    box->SaveState();
  for (TovStringGrid* grid : {grdTemp, grdDSImain, grdDSIsub}) grid->SaveData();
  for (TovRadioButton* radio : {rdoTransaction, rdoSession}) radio->SaveState();
}

// Returns true at the first widget that differs from its SaveState snapshot.
bool TfraStorage::IsChanged() const {
  for (TovComboBox* combo : PageSizeCombos())
    if (combo->Modified()) return true;
  for (TovComboBox* combo : {cmbStorageType, cmbTBS, cmbPageSizeIdxIndex, cmbDegenRealgn})
    if (combo->Modified()) return true;
  for (TovStrEdit* edit : TableDsoEdits())
    if (edit->Modified()) return true;
  for (TovStrEdit* edit : {txtDSOnameIdx, txtSeqWhere, txtRandWhere, txtClusterNormal, txtClusterPartition,
                           txtRuleNormal, txtRulePartition})
    if (edit->Modified()) return true;
  for (TovCheckBox* box : {chkOrderSeq, chkOrderPartition, chkPrecedenceSeq, chkPrecedencePartition,
                           chkNotUniqueNormal, chkNotUniquePartition})
    if (box->Modified()) return true;
  for (TovStringGrid* grid : {grdTemp, grdDSImain, grdDSIsub})
    if (grid->Modified()) return true;
  return rdoTransaction->Modified() || rdoSession->Modified();
}

void TfraStorage::BuildStorageDDL(std::vector<std::string>& list, const std::string& schemaPrefix,
                                  const std::string& name) {
  TSqlWaitCursor wait;
  // Nothing is added unless the form's script mode wants table storage.
  if (!TableStorageWanted(owner_.ScriptMode)) return;
  BuildTableStorageDDL(TableStorage(), schemaPrefix, name, AppOption.Separator, list);
}

bool TfraStorage::BuildIndexStorageDDL(std::vector<std::string>& list, const std::string& tableOwner,
                                       const std::string& tableName, const std::vector<TIndexKey>& keys) {
  TSqlWaitCursor wait;
  // A blank owner or table name returns false before any query, and nothing is added.
  if (Trim(tableOwner).empty() || Trim(tableName).empty()) return false;
  std::vector<std::string> tableDsis;
  // Without the table's DSIs the index's BASE lines would be left out.
  if (!LoadDSIList(tableDsis, tableOwner, tableName)) return false;
  ::BuildIndexStorageDDL(IndexStorage(), tableOwner, tableName, keys, tableDsis, AppOption.Separator, list);
  return true;
}

void TfraStorage::btnFieldClick(TovStrEdit& edit) {
  std::vector<std::string> columns;
  // The current text is split on commas and empty pieces are dropped before the field list opens
  // with them.
  for (const std::string& piece : CommaPieces(edit.text().toStdString())) {
    if (!piece.empty()) columns.push_back(piece);
  }
  const std::vector<std::string> before = columns;
  ShowFieldList(*owner_.ConnectionWindow, SchemaName, TableName, columns);
  // An unchanged selection leaves the text exactly as typed.
  if (columns == before) return;
  std::string text;
  // Columns are quoted and joined with ", ", so columns A and B give QuoteIdent(A) + ", " +
  // QuoteIdent(B).
  for (const std::string& column : columns) text += (text.empty() ? "" : ", ") + QuoteIdent(column);
  // An empty result is not written, so removing every column keeps the old text.
  if (!text.empty() && text != edit.text().toStdString()) edit.setText(Q(text));
}

void TfraStorage::InsertRow(TovStringGrid& grid) {
  grid.setFocus();
  // The row goes in at the current row, or at the first data row when the cursor is on the header.
  grid.InsertRow(std::max(grid.Row(), grid.FixedRows()));
}

void TfraStorage::DeleteRow(TovStringGrid& grid) {
  // CanDeleteGridRow judges from the row count alone; when it refuses, nothing is deleted or
  // marked changed.
  if (!CanDeleteGridRow(grid.RowCount())) return;
  grid.setFocus();
  grid.DeleteRow(std::max(grid.Row(), grid.FixedRows()));
  SetChanged(true);
}

#include "moc_rstorage.cpp"
