/*
 * Edits one table: a define page with its comment, a grid of columns and a tree of constraints,
 * indexes and triggers, plus storage, grant and cross pages. LoadObject reads the table head and
 * columns into the grid. FinishLoad then fills the tree, takes the loaded state as the baseline
 * and builds the table's create text. BuildStatements turns the active page into statements: grant
 * text, the typed source, or a rebuild or alter script chosen by NeedsRebuild against that
 * baseline. Grid row 0 is the header and the last row is an empty entry row that Columns skips.
 * filling_ keeps the grid's own writes out of CellEdited. CreateScript writes a table's script
 * straight from the catalogue, with no window.
 */
#include "objedit/ftable.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethod>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/fmainactcore.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/fobjreportcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/ovoptions.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "app/ovforms.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/findexcore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftableddl.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/core/rstoragecore.h"
#include "objedit/fconst.h"
#include "objedit/findex.h"
#include "objedit/ftrigger.h"
#include "objedit/rcross.h"
#include "objedit/rgrant.h"
#include "objedit/rstorage.h"
#include "objedit/tabledrop.h"
#include "platform/qstr.h"
#include "ui/celltip.h"
#include "ui/fmemo.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"

namespace {

// Indexes into the main image list for the column toolbar's four actions.
constexpr int kColInsertImage = 39;
constexpr int kColDeleteImage = 40;
constexpr int kColUpImage = 35;
constexpr int kColDownImage = 36;
constexpr int kConstOpenImage = 17;
constexpr int kConstDeleteImage = 41;
// These three also tag tree nodes by kind: the value is kept under kNodeImageRole and read back by
// NodeImage, and the switches in mnuConstOpenClick and mnuConstNewClick branch on it.
constexpr int kConstraintImage = 66;
constexpr int kIndexImage = 46;
constexpr int kTriggerImage = 57;
// Default pixel height of each grid row.
constexpr int kColumnRowHeight = 18;
// The constraint tree's header: name, kind, then the parameters in the rest.
struct TConstSection {
  const char* Caption;
  int Width;
};
// The last section's width is never applied: setupTree sizes every section but the last, which
// stretches over the rest.
constexpr TConstSection kConstSections[] = {{"名前", 180}, {"タイプ", 120}, {"パラメータ", 0}};
// With no saved height, the constraint pane gets a third of the splitter; for example, a 600 px
// splitter gives 200 to the pane and 400 to the grid.
constexpr int kConstHeightThirds = 3;
// Role under which each tree node keeps its image index, so a node's kind is known without reading
// its text.
constexpr int kNodeImageRole = Qt::UserRole;
// Registry value, under the kind's size key, holding the constraint pane's height between
// sessions.
constexpr const char* kConstHeightValue = "ConstHeight";
// Dynamic property on an inplace editor that already has its upper-casing connection.
constexpr const char* kUpperProperty = "orvUpperCase";
// Column 6 takes the client width the others leave, less this margin.
constexpr int kColumnMargin = 5;

// The primary key's columns in key order.
constexpr const char* kKeyOrderSql =
    "SELECT TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN A, RDBII_SYSTEM.RDBII_COLUMN_USAGE B, "
    "RDBII_SYSTEM.RDBII_CONSTRAINT C WHERE A.DB_CODE = :DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE AND A.TABLE_CODE = "
    ":TABLE_CODE AND B.DB_CODE = A.DB_CODE AND B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE = A.TABLE_CODE AND "
    "B.COLUMN_CODE = A.COLUMN_CODE AND B.LIST_TYPE = 'U' AND C.DB_CODE = A.DB_CODE AND C.SCHEMA_CODE = A.SCHEMA_CODE "
    "AND C.TABLE_CODE = A.TABLE_CODE AND C.CONSTRAINT_CODE = B.OBJECT_CODE AND C.CONSTRAINT_TYPE = 'PK' ORDER BY "
    "B.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";
// Schema and name of each trigger whose event table has the given codes. The parameters are filled
// from the codes TableCodes returns.
constexpr const char* kTriggerNamesSql =
    "SELECT TRIM(TRIG_SCHEMA_NAME), TRIM(TRIG_NAME) FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_DB_CODE = :DB_CODE "
    "AND EVENT_OBJ_SCH_CODE = :SCHEMA_CODE AND EVENT_OBJ_TBL_CODE = :TABLE_CODE WITH OPTION LOCK_MODE(NO LOCK)";
// Messages for the tree's delete item: a question before the drop and a notice after it, one pair
// for indexes and one for triggers.
constexpr const char* kIndexQuestion = "インデックスを削除しますか？";
constexpr const char* kIndexDeleted = "インデックスが削除されました。";
constexpr const char* kTriggerQuestion = "トリガーを削除しますか？";
constexpr const char* kTriggerDeleted = "トリガーが削除されました。";
constexpr const char* kCrossPageCaption = "相関";

// The tree's three roots in their order.
struct TRootNode {
  const char* Text;
  int Image;
};
// LoadConstraints reaches the constraint, index and trigger roots as roots[0], roots[1] and
// roots[2], so this order must match.
constexpr std::array<TRootNode, 3> kRootNodes{{{"CONSTRAINT", kConstraintImage},
                                               {"INDEX", kIndexImage},
                                               {"TRIGGER", kTriggerImage}}};

}  // namespace

// The kind that registration and the window-size keys use for the table editor.
const TEditorKind TfrmTable::kKind = kTableEditorKind;

// lowerNames_ is read once from the options and decides whether name and type cells are
// upper-cased as they are typed. The storage callback is set after setupUi, because fraStorage is
// created there.
TfrmTable::TfrmTable(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kTablePageModes) {
  lowerNames_ = AppOption.UserLowerName;
  setupUi();
  // A storage change marks the window changed; a report of no change clears the window's changed
  // flag.
  fraStorage->OnSetChanged = [this](bool changed) {
    if (changed)
      MarkChanged();
    else
      SetChanged(false);
  };
}

// Lays out the define page from top to bottom (comment row, column toolbar, then a vertical
// splitter with the grid above the constraint pane) and then adds the storage, grant, cross, data
// and output pages.
void TfrmTable::setupUi() {
  auto* layout = new QVBoxLayout(tabDefine);
  auto* commentRow = new QHBoxLayout;
  commentRow->addWidget(new QLabel(Q("コメント"), tabDefine));
  txtComment = new TovStrEdit(tabDefine);
  txtComment->setObjectName("txtComment");
  commentRow->addWidget(txtComment, 1);
  layout->addLayout(commentRow);
  WatchChanges(txtComment);

  ToolBar1 = new QToolBar(tabDefine);
  ToolBar1->setObjectName("ToolBar1");
  btnColInsert = MakeAction(this, "btnColInsert", "", "列の追加", kColInsertImage);
  btnColDelete = MakeAction(this, "btnColDelete", "", "列の削除", kColDeleteImage);
  actColUp = MakeAction(this, "actColUp", "", "上へ移動", kColUpImage);
  actColDown = MakeAction(this, "actColDown", "", "下へ移動", kColDownImage);
  for (QAction* action : {btnColInsert, btnColDelete, actColUp, actColDown}) ToolBar1->addAction(action);
  layout->addWidget(ToolBar1);
  connect(btnColInsert, &QAction::triggered, this, [this] { btnColInsertClick(); });
  connect(btnColDelete, &QAction::triggered, this, [this] { btnColDeleteClick(); });
  connect(actColUp, &QAction::triggered, this, [this] { actColUpExecute(); });
  connect(actColDown, &QAction::triggered, this, [this] { actColDownExecute(); });

  // LoadWindowSize restores this splitter's two sizes, and SaveWindowSize records the lower pane's
  // height.
  spl1 = new QSplitter(Qt::Vertical, tabDefine);
  spl1->setObjectName("spl1");
  grdColumn = new TovStringGrid(spl1);
  grdColumn->setObjectName("grdColumn");
  pnlConst = new QWidget(spl1);
  pnlConst->setObjectName("pnlConst");
  // The header is its own widget above the tree. setupTree hands it to the tree and hides the
  // tree's own header.
  hedConst = new QHeaderView(Qt::Horizontal, pnlConst);
  hedConst->setObjectName("hedConst");
  lstConst = new TovTreeView(pnlConst);
  lstConst->setObjectName("lstConst");
  auto* constLayout = new QVBoxLayout(pnlConst);
  constLayout->setSpacing(0);
  constLayout->addWidget(hedConst);
  constLayout->addWidget(lstConst, 1);
  layout->addWidget(spl1, 1);
  // setupGrid and setupTree run only after grdColumn, hedConst and lstConst exist, since they wire
  // signals on them.
  setupGrid();
  setupTree();

  tabStorage = new QWidget(pagObject);
  tabStorage->setObjectName("tabStorage");
  fraStorage = new TfraStorage(*this, tabStorage);
  (new QVBoxLayout(tabStorage))->addWidget(fraStorage);
  AddPage(TEditorPage::Storage, tabStorage, kStoragePageCaption);
  tabGrant = new QWidget(pagObject);
  tabGrant->setObjectName("tabGrant");
  fraGrant = new TfraGrant(tabGrant);
  (new QVBoxLayout(tabGrant))->addWidget(fraGrant);
  // Grant edits mark the window changed; the cross page has no change hook here.
  fraGrant->OnChange = [this] { MarkChanged(); };
  AddPage(TEditorPage::Grant, tabGrant, kGrantPageCaption);
  tabCross = new QWidget(pagObject);
  tabCross->setObjectName("tabCross");
  fraCross = new TfraCross(tabCross);
  (new QVBoxLayout(tabCross))->addWidget(fraCross);
  AddPage(TEditorPage::Cross, tabCross, kCrossPageCaption);
  setupDataPage();
  setupOutput();
}

// Row 0 is the fixed header and row 1 the first entry row, so a new table starts with two rows:
// the header and one empty row to type in.
void TfrmTable::setupGrid() {
  grdColumn->SetColCount(kTableGridCols);
  grdColumn->SetFixedCols(0);
  grdColumn->SetFixedRows(1);
  grdColumn->SetRowCount(2);
  grdColumn->verticalHeader()->setDefaultSectionSize(kColumnRowHeight);
  grdColumn->SetGridMode(geAccess);
  for (int col = 0; col < kTableGridCols; ++col) {
    grdColumn->SetCells(col, 0, kTableGridHeaders[static_cast<size_t>(col)]);
    grdColumn->setColumnWidth(col, kTableGridWidths[static_cast<size_t>(col)]);
  }
  // Key and not-null are check boxes; grdColumnSelectCell refuses them, so their text editor is
  // always read-only.
  grdColumn->SetEditStyle(kColKey, geCheckBox);
  grdColumn->SetEditStyle(kColType, gePickList);
  grdColumn->SetEditStyle(kColNotNull, geCheckBox);
  grdColumn->SetEditStyle(kColDefault, geEllipsis);
  grdColumn->SetEditStyle(kColComment, geEllipsis);
  // The entry row gets the cells of an empty column before SaveData is called on the grid.
  ClearRow(1);
  grdColumn->SaveData();
  // Runs each time the inplace editor opens. A cell that grdColumnSelectCell refuses gets a
  // read-only editor, and focus goes back to the grid.
  grdColumn->OnShowEditor = [this](TovStringGrid&, int col, int row, TovInplaceEditor& editor) {
    if (!grdColumnSelectCell(col, row)) {
      grdColumn->setFocus();
      editor.setReadOnly(true);
      return;
    }
    editor.setReadOnly(false);
    // Types and lengths are plain letters and digits: no input method there.
    const bool plain = col == kColType || col == kColSize;
    // Resetting the input method before it is switched off drops any half-composed text.
    if (plain && editor.testAttribute(Qt::WA_InputMethodEnabled)) QGuiApplication::inputMethod()->reset();
    editor.setAttribute(Qt::WA_InputMethodEnabled, !plain);
    // The editor may be shown again for the same cell: one converter each.
    if ((col == kColName || col == kColType) && !lowerNames_ && !editor.property(kUpperProperty).toBool()) {
      editor.setProperty(kUpperProperty, true);
      connect(&editor, &QLineEdit::textEdited, &editor, [&editor](const QString& text) {
        if (text != text.toUpper()) editor.setText(text.toUpper());
      });
    }
  };
  // Each resize of the grid's viewport re-stretches the comment column over the width that is
  // left.
  OnResize(*grdColumn->viewport(), [this] { FormResize(); });
  // Only the type column has a pick list. The type names are read into TypeNames on the first
  // drop-down and reused after that.
  grdColumn->OnGetPickListitems = [this](int col, int, std::vector<std::string>& items) {
    if (col != kColType) return;
    if (TypeNames.empty()) GetDataTypeList(TypeNames);
    items = TypeNames;
  };
  grdColumn->OnEditButtonClick = [this](TovStringGrid&) { grdColumnEditButtonClick(); };
  // Changes of the current cell and inserted or removed rows all refresh the move actions through
  // ActionsUpdated.
  connect(grdColumn->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ActionsUpdated(); });
  connect(grdColumn->model(), &QAbstractItemModel::rowsInserted, this, [this] { ActionsUpdated(); });
  connect(grdColumn->model(), &QAbstractItemModel::rowsRemoved, this, [this] { ActionsUpdated(); });
  // While filling_ is set, the grid's own writes go unreported, so only user edits reach
  // CellEdited.
  connect(grdColumn->model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex&) {
            // The model counts from the first row below the header.
            if (!filling_ && from.isValid()) CellEdited(from.column(), from.row() + grdColumn->FixedRows());
          });
}

// The header model exists only to carry the captions; the tree itself has one column, and hedConst
// serves as its header.
void TfrmTable::setupTree() {
  auto* sections = new QStandardItemModel(0, static_cast<int>(std::size(kConstSections)), hedConst);
  for (size_t i = 0; i < std::size(kConstSections); ++i)
    sections->setHorizontalHeaderItem(static_cast<int>(i), new QStandardItem(Q(kConstSections[i].Caption)));
  hedConst->setModel(sections);
  // Every section but the last is sized from kConstSections, because the i + 1 bound stops one
  // short; the last section stretches.
  for (size_t i = 0; i + 1 < std::size(kConstSections); ++i)
    hedConst->resizeSection(static_cast<int>(i), kConstSections[i].Width);
  hedConst->setStretchLastSection(true);
  lstConst->SetHeaderControl(hedConst);
  lstConst->setColumnCount(1);
  lstConst->setHeaderHidden(true);
  // The selected node stays white on the highlight when the tree has no focus.
  QPalette colours = lstConst->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    // Both groups take the active highlight colour, so the selection looks the same whether or not
    // the tree has focus.
    colours.setColor(group, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
  }
  lstConst->setPalette(colours);
  lstConst->setContextMenuPolicy(Qt::CustomContextMenu);
  popConst = new QMenu(this);
  popConst->setObjectName("popConst");
  mnuConstOpen = popConst->addAction(imgMain().Icon(kConstOpenImage), Q("開く(&O)"));
  mnuConstDelete = popConst->addAction(imgMain().Icon(kConstDeleteImage), Q("削除(&D)"));
  mnuConstNew = popConst->addAction(Q("新規作成(&N)"));
  // Each menu action, and a double click, goes through RunReported.
  connect(mnuConstOpen, &QAction::triggered, this, [this] { RunReported([this] { mnuConstOpenClick(); }); });
  connect(mnuConstDelete, &QAction::triggered, this, [this] { RunReported([this] { mnuConstDeleteClick(); }); });
  connect(mnuConstNew, &QAction::triggered, this, [this] { RunReported([this] { mnuConstNewClick(); }); });
  // A right click first makes the node under the cursor current, so that popConstPopup and the
  // chosen action work on that node. A click on empty space keeps the node that was current
  // before.
  connect(lstConst, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QTreeWidgetItem* item = lstConst->itemAt(at)) lstConst->setCurrentItem(item);
    popConstPopup();
    popConst->popup(lstConst->viewport()->mapToGlobal(at));
  });
  connect(lstConst, &QTreeWidget::itemDoubleClicked, this, [this] { RunReported([this] { mnuConstOpenClick(); }); });
}

// For example, with a viewport 800 px wide and columns before the comment column summing to 600,
// the comment column gets 800 - 600 - 5 = 195. Below zero it stays at 0.
void TfrmTable::FormResize() {
  int used = kColumnMargin;
  for (int col = 0; col < kColComment; ++col) used += grdColumn->columnWidth(col);
  grdColumn->setColumnWidth(kColComment, std::max(grdColumn->viewport()->width() - used, 0));
}

// ---- the table as the window holds it ----

std::vector<TTableColumn> TfrmTable::Columns() const {
  // Reads rows 1 to RowCount - 2, skipping the header and the trailing entry row; with RowCount 5
  // that is rows 1 to 3, three columns. The name and type cells' objects carry what SetRow stored
  // for each row.
  std::vector<TTableColumn> columns;
  for (int row = 1; row < grdColumn->RowCount() - 1; ++row) {
    std::array<std::string, kTableGridCols> cells;
    for (int col = 0; col < kTableGridCols; ++col) cells[static_cast<size_t>(col)] = grdColumn->Cells(col, row);
    columns.push_back(ColumnOfCells(cells, grdColumn->Objects(kColName, row).toInt(),
                                    grdColumn->Objects(kColType, row).toString().toStdString()));
  }
  return columns;
}

// Unique constraints come from the tree's child nodes (sub-item 1 holds the columns). Checks and
// foreign keys come from the lists LoadConstraints kept, because the tree shows them only as text.
TTableDefinition TfrmTable::Definition() const {
  TTableDefinition table;
  table.Schema = SchemaName();
  table.Name = ObjectName();
  table.Comment = txtComment->text().toStdString();
  table.Columns = Columns();
  for (int i = 0; i < lstConst->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = lstConst->topLevelItem(i);
    for (int j = 0; j < root->childCount(); ++j) {
      auto* node = static_cast<TovTreeNode*>(root->child(j));
      if (NodeImage(*node) == kConstraintImage && node->SubItem(0) == "UNIQUE")
        table.UniqueConstraints.push_back(node->SubItem(1).toStdString());
    }
  }
  table.Checks = checks_;
  table.ForeignKeys = foreignKeys_;
  table.Storage = fraStorage->TableStorage();
  table.Space = fraStorage->cmbTBS->currentText().toStdString();
  return table;
}

// The create text carries storage only when TableStorageWanted allows it for the current script
// mode; the rebuild text always carries it.
void TfrmTable::BuildCreateDDL(std::vector<std::string>& list) {
  BuildCreateText(list, TableStorageWanted(ScriptMode));
}

void TfrmTable::BuildRebuildDDL(std::vector<std::string>& list) { BuildCreateText(list, true); }

// Holds the wait cursor for the whole build.
void TfrmTable::BuildCreateText(std::vector<std::string>& list, bool storage) {
  TSqlWaitCursor wait;
  TovConnectionWindow& c = *ConnectionWindow;
  const TTableDdlContext context{SchemaPrefix(SchemaName()), AppOption.Separator, c.Level(), c.LevelReduced(),
                                 c.IsRemote(), storage};
  BuildTableCreateDDL(Definition(), context, list);
}

// Compares the current Definition with loadedComment_ and loadedColumns_, the baseline FinishLoad
// took, so the alter text depends on FinishLoad having run.
void TfrmTable::BuildAlterDDL(std::vector<std::string>& list) {
  TSqlWaitCursor wait;
  TovConnectionWindow& c = *ConnectionWindow;
  const TTableDdlContext context{SchemaPrefix(SchemaName()), AppOption.Separator, c.Level(), c.LevelReduced(),
                                 c.IsRemote(), false};
  BuildTableAlterDDL(Definition(), loadedComment_, loadedColumns_, context, list);
}

void TfrmTable::BuildDropDDL(std::vector<std::string>& list, bool cascade) {
  BuildTableDropDDL(SchemaName(), ObjectName(), cascade, AppOption.Separator, list);
}

// Gathers the window's state for the plain NeedsRebuild rule, including the storage frame's
// changed flag and both column lists.
bool TfrmTable::NeedsRebuild() {
  TRebuildTest test;
  test.IsNew = IsNew;
  test.ScriptMode = ScriptMode;
  test.SourcePage = ActivePage() == TEditorPage::Source;
  test.StorageChanged = fraStorage->IsChanged();
  test.Columns = Columns();
  test.LoadedColumns = loadedColumns_;
  return ::NeedsRebuild(test);
}

// Renames the object in the given lines; FinishLoad uses it to turn loadedCreate_ into CopyDDL.
void TfrmTable::changeObjectname(std::vector<std::string>& lines) { ChangeObjectName(lines, CopyTimeStamp); }

// Runs over every row from 1 on, the entry row included, and writes the result of AutoQuoteDefault
// back into each default cell.
void TfrmTable::QuoteDefaults() {
  for (int row = 1; row < grdColumn->RowCount(); ++row)
    grdColumn->SetCells(kColDefault, row, AutoQuoteDefault(grdColumn->Cells(kColDefault, row)));
}

// ---- loading ----

bool TfrmTable::TableCodes(std::vector<std::string>& codes) {
  // Returns false when the table head can't be read; callers then leave their lists or tree
  // branches empty.
  std::optional<TTableHead> head = ReadTableHead(*ConnectionWindow, SchemaName(), ObjectName());
  if (!head) return false;
  codes = std::move(head->Codes);
  return true;
}

// For a new table on a remote connection, the storage combo preselects the first space read for
// the connection's data source, adding it to the combo if it is missing.
void TfrmTable::PrepareLoad() {
  fraStorage->Init(SchemaName(), ObjectName());
  if (IsNew && ConnectionWindow->IsRemote()) {
    TovSQLQuery& q =
        ConnectionWindow->OpenSQLParams(kRemoteFirstSpaceSql, {ConnectionWindow->Module().Connection.DataSource});
    if (!q.Eof()) {
      const QString space = Q(Trim(q.AsString(size_t{0})));
      if (fraStorage->cmbTBS->findText(space) < 0) fraStorage->cmbTBS->addItem(space);
      fraStorage->cmbTBS->setCurrentText(space);
    }
  }
}

// Reads the head first. On failure the changed flag is cleared and false is returned before the
// grid is touched. Then storage is read, and the columns are loaded into the grid under filling_.
bool TfrmTable::LoadObject() {
  TovConnectionWindow& c = *ConnectionWindow;
  std::optional<TTableHead> head;
  CatalogueRead(c, [&] { head = ReadTableHead(c, SchemaName(), ObjectName()); });
  if (!head) {
    SetChanged(false);
    // The protocol keeps a script quiet; a table script says so as well.
    if (ScriptMode) MsgBox(kLoadFailed, MB_ICONERROR);
    return false;
  }
  txtComment->setText(Q(head->Comment));
  // A script without storage lines starts no report for a base table:
  // nothing it writes comes from it.
  const bool report = !ScriptMode || TableStorageWanted(ScriptMode) || head->Temporary;
  // Unread on purpose only for a script that has no use for it.
  storageRead_ = c.IsRemote() || (report ? fraStorage->LoadTableStorage() : true);
  std::vector<TTableColumn> columns;
  CatalogueRead(c, [&] { columns = ReadTableColumns(c, head->Codes); });
  filling_ = true;
  grdColumn->ClearData();
  // Header, one row per column and the entry row: three columns give five rows, with columns in
  // rows 1 to 3 and row 4 left empty.
  grdColumn->SetRowCount(static_cast<int>(columns.size()) + 2);
  for (size_t k = 0; k < columns.size(); ++k) SetRow(static_cast<int>(k) + 1, columns[k]);
  ClearRow(grdColumn->RowCount() - 1);
  filling_ = false;
  grdColumn->FocusCell(kColName, 1);
  return true;
}

// The tree, conditions and key columns load before SaveText, SaveState and SaveData record the
// baseline. loadedComment_ and loadedColumns_ are copied for the alter text at the same point.
// Grant and cross load only if their page is the active one.
void TfrmTable::FinishLoad() {
  LoadConstraints();
  if (!IsNew) {
    LoadDataConditions();
    LoadKeyColumns();
  }
  txtComment->SaveText();
  fraStorage->SaveState();
  grdColumn->SaveData();
  loadedComment_ = txtComment->text().toStdString();
  loadedColumns_ = Columns();
  if (!IsNew && ActivePage() == TEditorPage::Grant) fraGrant->Load(SchemaName(), ObjectName());
  if (!IsNew && ActivePage() == TEditorPage::Cross) fraCross->Load(SchemaName(), ObjectName());
  if (!IsNew) {
    // loadedCreate_ is the rebuild text with its storage; CopyDDL is the same text with the name
    // changed.
    loadedCreate_.clear();
    BuildRebuildDDL(loadedCreate_);
    CopyDDL = loadedCreate_;
    changeObjectname(CopyDDL);
    // Keeps the loaded table's code, shape and basis as read now.
    const TLoadedTable loaded = ReadLoadedTable(*ConnectionWindow, SchemaName(), ObjectName());
    loadedCode_ = loaded.Code;
    loadedShape_ = loaded.Shape;
    loadedBasis_ = loaded.Basis;
  }
  // A table another program rebuilds, or asks about, is shown half-made:
  // it opens read-only, saying why (its compile refuses as well).
  if (!IsNew && !ScriptMode) {
    // The result is a message to show, and empty when nothing else holds the table.
    const std::string held = RebuildHeldElsewhere(*ConnectionWindow, SchemaName(), ObjectName());
    if (!held.empty()) {
      MsgBox(held, MB_ICONWARNING);
      grdColumn->setEnabled(false);
      ToolBar1->setEnabled(false);
    }
  }
}

// Writes the cells and widens the type column to the widest type shown, never narrowing it. Each
// row also stores its ReadPosition on the name cell and its column code on the type cell.
void TfrmTable::SetRow(int row, const TTableColumn& column) {
  const auto cells = CellsOfColumn(column);
  for (int col = 0; col < kTableGridCols; ++col) grdColumn->SetCells(col, row, cells[static_cast<size_t>(col)]);
  // A type name shows whole ("NCHAR VARYING", "INTERVAL YEAR TO MONTH").
  const int typeWidth = CellWidthFor(*grdColumn, Q(cells[kColType]));
  if (typeWidth > grdColumn->columnWidth(kColType)) {
    grdColumn->setColumnWidth(kColType, typeWidth);
    FormResize();
  }
  grdColumn->SetObjects(kColName, row, column.ReadPosition);
  grdColumn->SetObjects(kColType, row, Q(column.ColumnCode));
}

// A blank TTableColumn also resets the row's stored position and code to their empty values.
void TfrmTable::ClearRow(int row) { SetRow(row, TTableColumn{}); }

std::vector<std::string> TfrmTable::SourceLines() {
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  return lines;
}

// The grant page yields only grant text, with no default quoting. Every other page auto-quotes
// defaults first, which rewrites the grid's cells. The source page takes the typed text; any other
// page gets rebuild or alter text.
std::vector<std::string> TfrmTable::BuildStatements(TEditorPage page) {
  if (page == TEditorPage::Grant) {
    std::vector<std::string> list;
    fraGrant->BuildGrantDDL(list);
    return list;
  }
  if (AppOption.DefaultAutoQuote) QuoteDefaults();
  std::vector<std::string> list;
  if (page == TEditorPage::Source) {
    for (int i = 0; i < txtSource->Lines().GetCount(); ++i) list.push_back(txtSource->Lines().Get(i));
    // A source shown without its storage keeps the table's own.
    if (!TableStorageWanted(ScriptMode) && !SplitCompileStages(list).Second) {
      std::vector<std::string> create;
      BuildRebuildDDL(create);
      if (const std::optional<std::vector<std::string>> storage = SplitCompileStages(create).Second)
        list.insert(list.end(), storage->begin(), storage->end());
    }
    return list;
  }
  if (NeedsRebuild())
    BuildRebuildDDL(list);
  else
    BuildAlterDDL(list);
  return list;
}

// TResume turns updates back on at each return, the early ones included. checks_ and foreignKeys_
// are cleared so that Definition never carries old entries. The three roots are always built; a
// new table or an unreadable head leaves them empty.
void TfrmTable::LoadConstraints() {
  lstConst->setUpdatesEnabled(false);
  struct TResume {
    TovTreeView* tree;
    ~TResume() { tree->setUpdatesEnabled(true); }
  } resume{lstConst};
  lstConst->clear();
  checks_.clear();
  foreignKeys_.clear();
  std::vector<TovTreeNode*> roots;
  for (const TRootNode& root : kRootNodes) {
    auto* node = new TovTreeNode(lstConst);
    node->setText(0, Q(root.Text));
    node->setIcon(0, imgMain().Icon(root.Image));
    node->setData(0, kNodeImageRole, root.Image);
    roots.push_back(node);
  }
  if (IsNew) return;
  std::vector<std::string> codes;
  if (!TableCodes(codes)) return;
  TovConnectionWindow& c = *ConnectionWindow;
  // Sub-item 0 holds the kind, 1 the columns, condition or key text, 2 the constraint code and 3
  // the schema; mnuConstOpenClick reads sub-items 2 and 3. Unique nodes have no name of their own.
  auto child = [](TovTreeNode* parent, const std::string& text, int image, const std::vector<std::string>& subs) {
    auto* node = new TovTreeNode(parent);
    node->setText(0, Q(text));
    node->setIcon(0, imgMain().Icon(image));
    node->setData(0, kNodeImageRole, image);
    for (const std::string& sub : subs) node->AddSubItem(Q(sub));
  };
  std::vector<TUniqueConstraint> uniques;
  std::vector<TTableIndex> indexes;
  // Constraints and indexes are read in one catalogue read, and the triggers in a second one.
  CatalogueRead(c, [&] {
    uniques = ReadUniqueConstraints(c, codes);
    checks_ = ReadCheckConstraints(c, codes);
    foreignKeys_ = ReadForeignKeys(c, codes);
    indexes = ReadTableIndexes(c, codes);
  });
  std::vector<std::pair<std::string, std::string>> triggers;
  CatalogueRead(c, [&] {
    for (TovSQLQuery& q = c.OpenSQLParams(kTriggerNamesSql, codes); !q.Eof(); q.Next())
      triggers.emplace_back(q.AsString(size_t{0}), q.AsString(1));
  });
  for (const TUniqueConstraint& u : uniques)
    child(roots[0], "", kConstraintImage, {"UNIQUE", u.Columns, u.Code, ""});
  for (const TCheckConstraint& check : checks_)
    child(roots[0], check.Name, kConstraintImage, {kCheckNode, check.Condition, check.Code, ""});
  for (const TForeignKey& key : foreignKeys_)
    child(roots[0], key.Name, kConstraintImage, {kForeignKeyNode, ForeignKeyText(key), key.Code, ""});
  for (const TTableIndex& index : indexes)
    child(roots[1], index.Name, kIndexImage, {"INDEX", index.Columns, "", SchemaName()});
  for (const auto& [schema, name] : triggers) child(roots[2], name, kTriggerImage, {"TRIGGER", "", "", schema});
  lstConst->expandAll();
}

// ---- the column grid ----

bool TfrmTable::grdColumnSelectCell(int col, int row) {
  // The type cell opens only once the row has a name; the size cell opens only for a type that
  // IsSizedType accepts.
  switch (col) {
    case kColKey:
    case kColNotNull:
      return false;
    case kColType:
      return !grdColumn->Cells(kColName, row).empty();
    case kColSize:
      return IsSizedType(grdColumn->Cells(kColType, row));
    default:
      return true;
  }
}

// Ticking the key also ticks not-null. Text typed into any other column of the entry row turns
// that row into a column: for example, RowCount 3 becomes 4, row 2's position is set to 0 and row
// 3 is cleared as the new entry row. filling_ keeps these writes out of dataChanged, and
// MarkChanged runs only for a cell that CellModified reports.
void TfrmTable::CellEdited(int col, int row) {
  filling_ = true;
  if (col == kColKey && grdColumn->Cells(kColKey, row) == kChecked) grdColumn->SetCells(kColNotNull, row, kChecked);
  const bool entryRow = row == grdColumn->RowCount() - 1;
  if (entryRow && !grdColumn->Cells(col, row).empty() && col != kColKey && col != kColNotNull) {
    grdColumn->SetRowCount(grdColumn->RowCount() + 1);
    grdColumn->SetObjects(kColName, row, 0);
    ClearRow(grdColumn->RowCount() - 1);
  }
  filling_ = false;
  if (grdColumn->CellModified(col, row)) MarkChanged();
}

// Edits the current cell in a memo dialog and writes back only on OK with changed text, through
// SetEditText.
void TfrmTable::grdColumnEditButtonClick() {
  const int col = grdColumn->Col();
  const int row = grdColumn->Row();
  std::string text = grdColumn->Cells(col, row);
  const std::string before = text;
  if (ShowMemoDialog(text) == mrOk && text != before) grdColumn->SetEditText(col, row, text);
}

// Inserts at the current row, never above row 1. Inserting alone does not mark the window changed.
void TfrmTable::btnColInsertClick() {
  grdColumn->setFocus();
  const int row = std::max(grdColumn->Row(), 1);
  filling_ = true;
  grdColumn->InsertRow(row);
  ClearRow(row);
  filling_ = false;
}

// Neither the header nor the entry row can be deleted. If the current row lands on the last row
// afterwards, that row is cleared.
void TfrmTable::btnColDeleteClick() {
  const int row = grdColumn->Row();
  if (row < 1 || row >= grdColumn->RowCount() - 1) return;
  grdColumn->setFocus();
  filling_ = true;
  grdColumn->DeleteRow(row);
  if (grdColumn->Row() == grdColumn->RowCount() - 1) ClearRow(grdColumn->RowCount() - 1);
  filling_ = false;
  grdColumn->viewport()->update();
  MarkChanged();
}

// Only rows 2 to RowCount - 2 move up; with RowCount 5 that is rows 2 and 3, so row 1 stays first
// and the entry row never moves.
void TfrmTable::actColUpExecute() {
  const int row = grdColumn->Row();
  if (!(row > 1 && row < grdColumn->RowCount() - 1)) return;
  grdColumn->MoveRow(row, row - 1);
  grdColumn->FocusCell(grdColumn->Col(), row - 1);
  MarkChanged();
}

// Only rows 1 to RowCount - 3 move down; with RowCount 5 that is rows 1 and 2, so no column drops
// below the entry row.
void TfrmTable::actColDownExecute() {
  const int row = grdColumn->Row();
  if (!(row >= 1 && row < grdColumn->RowCount() - 2)) return;
  grdColumn->MoveRow(row, row + 1);
  grdColumn->FocusCell(grdColumn->Col(), row + 1);
  MarkChanged();
}

// ---- the constraints tree ----

int TfrmTable::NodeImage(const TovTreeNode& node) const { return node.data(0, kNodeImageRole).toInt(); }

// Returns only child nodes, never a root, and nothing for a new table.
TovTreeNode* TfrmTable::SelectedChild() const {
  QTreeWidgetItem* item = lstConst->currentItem();
  if (!item || !item->parent() || IsNew) return nullptr;
  return static_cast<TovTreeNode*>(item);
}

// Everything starts disabled. Open turns on for a child node, delete only for index and trigger
// children, and new for any current node, taking that node's icon so that it shows the kind to be
// made.
void TfrmTable::popConstPopup() {
  for (QAction* item : {mnuConstOpen, mnuConstDelete, mnuConstNew}) item->setEnabled(false);
  mnuConstNew->setIcon(QIcon());
  QTreeWidgetItem* item = lstConst->currentItem();
  if (IsNew || !item) return;
  if (TovTreeNode* node = SelectedChild()) {
    mnuConstOpen->setEnabled(true);
    mnuConstDelete->setEnabled(NodeImage(*node) != kConstraintImage);
  }
  mnuConstNew->setEnabled(true);
  mnuConstNew->setIcon(item->icon(0));
}

// Indexes and triggers open by name, with the schema from sub-item 3. Constraints open by the code
// in sub-item 2, since unique nodes carry no name.
void TfrmTable::mnuConstOpenClick() {
  TovTreeNode* node = SelectedChild();
  if (!node) return;
  const std::string name = node->text(0).toStdString();
  const std::string schema = node->SubItem(3).toStdString();
  switch (NodeImage(*node)) {
    case kIndexImage: {
      const TOpenArgs args{schema, name, kIndexKind, static_cast<uint8_t>(AppOption.OpenMode), 0, ObjectName()};
      TovObjectEditor::CreateEditor<TfrmIndex>(*ConnectionWindow, args);
      break;
    }
    case kTriggerImage: {
      const TOpenArgs args{schema, name, okTrigger, static_cast<uint8_t>(AppOption.OpenMode), 0, ""};
      TovObjectEditor::CreateEditor<TfrmTrigger>(*ConnectionWindow, args);
      break;
    }
    default: {
      // The constraint editor needs the table, which OpenObject does not carry.
      const TOpenArgs args{SchemaName(), node->SubItem(2).toStdString(), kConstraintKind, 0, 0, ObjectName()};
      TovObjectEditor::CreateEditor<TfrmConst>(*ConnectionWindow, args);
      break;
    }
  }
}

// The drop runs straight on the connection, and the tree is reloaded after it. Constraint nodes
// return early, with no drop and no reload.
void TfrmTable::mnuConstDeleteClick() {
  TovTreeNode* node = SelectedChild();
  if (!node) return;
  const std::string name = node->text(0).toStdString();
  const int flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
  if (NodeImage(*node) == kIndexImage) {
    if (MsgBox(kIndexQuestion, flags) != IDYES) return;
    ConnectionWindow->ExecSQL(DropIndexStatement(name));
    MsgBox(kIndexDeleted, MB_ICONINFORMATION);
  } else if (NodeImage(*node) == kTriggerImage) {
    if (MsgBox(kTriggerQuestion, flags) != IDYES) return;
    ConnectionWindow->ExecSQL("DROP TRIGGER " + QuoteIdent(node->SubItem(3).toStdString()) + "." + QuoteIdent(name));
    MsgBox(kTriggerDeleted, MB_ICONINFORMATION);
  } else {
    return;
  }
  LoadConstraints();
}

// The kind comes from the current node's image, so a root and its children open the same editor.
// Anything that is not an index or a trigger opens the constraint editor for this table.
void TfrmTable::mnuConstNewClick() {
  QTreeWidgetItem* item = lstConst->currentItem();
  if (IsNew || !item) return;
  switch (item->data(0, kNodeImageRole).toInt()) {
    case kIndexImage: {
      const TOpenArgs args{SchemaName(), "", kIndexKind, 0, 0, ObjectName()};
      TovObjectEditor::CreateEditor<TfrmIndex>(*ConnectionWindow, args);
      break;
    }
    case kTriggerImage: {
      const TOpenArgs args{SchemaName(), "", okTrigger, 0, 0, ObjectName()};
      TovObjectEditor::CreateEditor<TfrmTrigger>(*ConnectionWindow, args);
      break;
    }
    default: {
      const TOpenArgs args{SchemaName(), "", kConstraintKind, 0, 0, ObjectName()};
      TovObjectEditor::CreateEditor<TfrmConst>(*ConnectionWindow, args);
      break;
    }
  }
}

// ---- the window ----

void TfrmTable::ChangedIsNew() {
  // The storage tab is hidden while the connection's level is reduced.
  TovObjectEditor::ChangedIsNew();
  pagObject->setTabVisible(pagObject->indexOf(tabStorage), !ConnectionWindow->LevelReduced());
}

// actColUpUpdate and actColDownUpdate, whenever the current row or the
// row count changes.
void TfrmTable::ActionsUpdated() {
  // Uses the same row bounds as actColUpExecute and actColDownExecute. Output, print and save are
  // enabled only for a saved table with no unsaved change.
  const int row = grdColumn->Row();
  actColUp->setEnabled(row > 1 && row < grdColumn->RowCount() - 1);
  actColDown->setEnabled(row >= 1 && row < grdColumn->RowCount() - 2);
  const bool output = !Changed && !IsNew;
  for (QAction* action : {actOutput, actPrint, actSave}) action->setEnabled(output);
  for (QAction* item : reportItems_)
    if (mnuObject->actions().contains(item)) item->setEnabled(!IsNew);
  // The generator is another subsystem's: enabled once it is registered.
  actDataGenerate->setEnabled(!IsNew && DataGenerateRegistered());
}

// Fills KeyColumns in primary key order. It stays empty when the head can't be read or the table
// has no primary key.
void TfrmTable::LoadKeyColumns() {
  KeyColumns.clear();
  std::vector<std::string> codes;
  if (!TableCodes(codes)) return;
  TovConnectionWindow& c = *ConnectionWindow;
  CatalogueRead(c, [&] {
    for (TovSQLQuery& q = c.OpenSQLParams(kKeyOrderSql, codes); !q.Eof(); q.Next()) KeyColumns.push_back(q.AsString(size_t{0}));
  });
}

// The transactional delete runs inside DropTableUnderItsLock.
void TfrmTable::RunDelete(bool cascade) {
  DropTableUnderItsLock(*ConnectionWindow, SchemaName(), ObjectName(), [&] { DeleteInTransaction(cascade); });
}

// The grid gets the splitter height left after the saved or one-third pane height, never below
// zero; for example, room 600 with a saved 250 gives {350, 250}.
void TfrmTable::LoadWindowSize() {
  TovObjectEditor::LoadWindowSize();
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kKind.SizeKey), true)) return;
  const int room = spl1->height();
  const int constHeight = AppRegistry.ReadIntegerDef(kConstHeightValue, room / kConstHeightThirds);
  spl1->setSizes({std::max(room - constHeight, 0), constHeight});
}

// Records the pane's current height for LoadWindowSize.
void TfrmTable::SaveWindowSize() {
  TovObjectEditor::SaveWindowSize();
  platform::KeyScope key(AppRegistry);
  if (AppRegistry.OpenKey(GuiKey(kKind.SizeKey), true)) AppRegistry.WriteInteger(kConstHeightValue, pnlConst->height());
}

// Builds a script from the catalogue alone, with no editor window. A failed read shows the message
// and aborts with EAbort. Both a new schema and a new name are needed to rename the table.
void TfrmTable::CreateScript(TovConnectionWindow& owner, const TScriptArgs& args, std::ostream& stream) {
  // The keys alone need no storage report.
  const bool storage = !args.ClosingKeysOnly && TableStorageWanted(true);
  std::optional<TTableDefinition> table = ReadTableDefinition(owner, args.Schema, args.Name, storage);
  if (!table) {
    // The protocol keeps a script quiet; a table script says so as well.
    MsgBox(kLoadFailed, MB_ICONERROR);
    throw EAbort();
  }
  // A script runs elsewhere: a rebuild's mark written there would hold a
  // table no rebuild works on.
  if (IsRebuildMark(table->Comment)) table->Comment.clear();
  if (!args.NewSchema.empty() && !args.NewName.empty()) {
    table->Schema = args.NewSchema;
    table->Name = args.NewName;
  }
  const std::string prefix =
      SchemaPrefixText(table->Schema, table->Schema, true, ScriptOption.Schema, owner.Module().GetUserName());
  const TTableDdlContext context{prefix,           AppOption.Separator, owner.Level(), owner.LevelReduced(),
                                 owner.IsRemote(), storage,             args.RunsAlone};
  std::vector<std::string> lines;
  // Runs in both branches, before any text is built from the same table.
  const std::vector<TForeignKey> closing = TakeForeignKeysTo(*table, args.LaterTables);
  // A closing-keys pass writes only the foreign keys to later tables and none of the create text.
  if (args.ClosingKeysOnly) {
    BuildForeignKeyAddDDL(*table, closing, context, lines);
    stream << CrLfText(lines);
    return;
  }
  BuildTableCreateDDL(*table, context, lines);
  DeleteEmptyLines(lines);
  stream << CrLfText(lines);
  // Rows and then indexes follow the create text when they are asked for.
  if (args.IncludeRows) WriteRows(owner, args, stream);
  if (args.IncludeIndexes) WriteIndexes(owner, args.Schema, args.Name, stream);
}

// Registers the editor factory, the script writer and both report writers under the table kind.
void RegisterTableEditor() {
  RegisterObjectEditor(kTableKind, &TovObjectEditor::CreateEditor<TfrmTable>, &TfrmTable::CreateScript);
  RegisterObjectReport(kTableKind, {&TfrmTable::CreateReportFile, &TfrmTable::CreateReportSheet});
}

#include "moc_ftable.cpp"
