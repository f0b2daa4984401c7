// The SQL window's builder pane: the canvas with its tool bar and pop-up,
// the column grid with its tool bar, the kind menu, the pane's heights and
// the tables dropped on the canvas. The builder itself is ovsqlbld.
#include <QActionGroup>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/fmainactcore.h"
#include "app/core/ovkinds.h"
#include "app/core/ovreg.h"
#include "app/core/workspacecore.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "sqlwork/fsql.h"
#include "sqlwork/fsqlbldc.h"
#include "sqlwork/ftablelist.h"
#include "sqlwork/ovsqlbld.h"
#include "sqlwork/runbar.h"
#include "sqlwork/sqlactions.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"

namespace {

constexpr char kBuildSizeKey[] = "EXECSQL";
constexpr char kShowBuildValue[] = "ShowBuild";
constexpr char kBuildHeightValue[] = "BuildHeight";
constexpr char kDesignHeightValue[] = "DesignHeight";
constexpr char kShowDesignHint[] = "SQLビルダ|SQLビルダを表示します。";
constexpr int kShowDesignImage = 110;
constexpr char kSQLTypeCaption[] = "SQLタイプ選択";
constexpr int kSQLTypeImage = 10;
constexpr char kViewNamePrompt[] = "ビュー名";
constexpr TActionSpec kInsTable = {"テーブル追加(&I)", "テーブル追加", 39};
constexpr TActionSpec kDelTable = {"テーブル削除(&D)", "テーブル削除", 40};
constexpr TActionSpec kInsColumn = {"", "列の追加", 39};
constexpr TActionSpec kDelColumn = {"", "列の削除", 40};
constexpr TActionSpec kUpColumn = {"", "上に移動", 35};
constexpr TActionSpec kDownColumn = {"", "下に移動", 36};
// The splitters keep this much of the pane and of the canvas.
constexpr int kBuildMinHeight = 60;
// A quarter of the room under the tool bar: the editor panel three, the
// pane two and the canvas one.
constexpr int kBuildHeightQuarters = 4;
constexpr int kBuildSQLQuarters = 3;
constexpr int kBuildQuarters = 2;
// The grid's rows are the font's size and this much more.
constexpr int kRowHeightExtra = 6;
constexpr const char* kKindNames[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE VIEW"};

// Builds a fixed-pitch font of the named family; a size of zero or less keeps the font's default
// point size.
QFont FixedFont(const std::string& name, int size) {
  QFont font(Q(name));
  if (size > 0) font.setPointSize(size);
  font.setFixedPitch(true);
  return font;
}

// The splitter's first pane gets the height, its next shown pane the rest.
void SetFirstHeight(QSplitter& splitter, int height) {
  // A pane just shown has not had its layout yet.
  if (QLayout* layout = splitter.parentWidget()->layout()) layout->activate();
  // refresh makes the splitter take account of panes just shown or hidden before its sizes are
  // read.
  splitter.refresh();
  QList<int> sizes = splitter.sizes();
  int total = 0;
  for (int size : sizes) total += size;
  // Finds the first shown pane after the first one. Every other pane gets zero, the first gets
  // height, and the found pane gets the rest of the current total, never below zero. For example,
  // sizes {300, 0, 200} with pane 1 hidden and height 120 become {120, 0, 380}. With no shown pane
  // after the first, the sizes stay as they are.
  for (int i = 1; i < sizes.size(); ++i) {
    if (splitter.widget(i)->isHidden()) continue;
    sizes.fill(0);
    sizes[0] = height;
    sizes[i] = std::max(total - height, 0);
    splitter.setSizes(sizes);
    return;
  }
}

}  // namespace

// Builds the builder pane hidden and returns splBuild, which holds that pane above editorPane.
// Inside the pane, splDesign holds the canvas panel (tool bar and designer view) above the column
// panel (tool bar and grid). All actions and designer callbacks are wired here.
QSplitter* TfrmSQL::setupBuilder(QWidget* editorPane) {
  btnShowDesign = new QToolButton(tolCmd);
  btnShowDesign->setCheckable(true);
  btnShowDesign->setIcon(imgMain().Icon(kShowDesignImage));
  btnShowDesign->setToolTip(Q(ShortHint(kShowDesignHint)));
  btnShowDesign->setStatusTip(Q(LongHint(kShowDesignHint)));
  // The show-design button goes in front of the action after actSave. When actSave is the last
  // action, value() yields null and the button is appended at the end.
  tolCmd->insertWidget(tolCmd->actions().value(tolCmd->actions().indexOf(actSave) + 1), btnShowDesign);

  splBuild = new QSplitter(Qt::Vertical, pnlSQL);
  // Together with the minimum heights below, non-collapsible splitters keep each pane at least
  // kBuildMinHeight high while the user drags.
  splBuild->setChildrenCollapsible(false);
  pnlBuild = new QWidget(splBuild);
  pnlBuild->setMinimumHeight(kBuildMinHeight);
  auto* buildLayout = new QVBoxLayout(pnlBuild);
  buildLayout->setContentsMargins(0, 0, 0, 0);
  splDesign = new QSplitter(Qt::Vertical, pnlBuild);
  splDesign->setChildrenCollapsible(false);
  buildLayout->addWidget(splDesign);

  pnlDesign = new QWidget(splDesign);
  pnlDesign->setMinimumHeight(kBuildMinHeight);
  auto* designLayout = new QVBoxLayout(pnlDesign);
  designLayout->setContentsMargins(0, 0, 0, 0);
  designLayout->setSpacing(0);
  tolDesign = new QToolBar(pnlDesign);
  actInsTable = MakeAction(this, kInsTable);
  actDelTable = MakeAction(this, kDelTable);
  btnSQLType = new QToolButton(tolDesign);
  btnSQLType->setText(QString::fromUtf8(kSQLTypeCaption));
  btnSQLType->setToolTip(QString::fromUtf8(kSQLTypeCaption));
  btnSQLType->setIcon(imgMain().Icon(kSQLTypeImage));
  popSQLType = new QMenu(this);
  auto* kinds = new QActionGroup(popSQLType);
  std::vector<QAction*> kindItems;
  for (const char* name : kKindNames) {
    QAction* item = popSQLType->addAction(name);
    item->setCheckable(true);
    kinds->addAction(item);
    kindItems.push_back(item);
  }
  // The items follow kKindNames, so the item at index kind-1 belongs to kind; both connections
  // below depend on that order.
  mnuSQLSelect = kindItems[0];
  mnuSQLInsert = kindItems[1];
  mnuSQLUpdate = kindItems[2];
  mnuSQLDelete = kindItems[3];
  mnuSQLCreate = kindItems[4];
  tolDesign->addAction(actInsTable);
  tolDesign->addAction(actDelTable);
  tolDesign->addWidget(btnSQLType);
  SQLDesign = new TovSQLDesignerView(pnlDesign);
  SQLDesign->setObjectName("SQLDesign");
  SQLDesign->setFont(FixedFont(AppOption.DiagramFontName, AppOption.DiagramFontSize));
  SQLDesign->setContextMenuPolicy(Qt::CustomContextMenu);
  popSQLDesign = new QMenu(this);
  popSQLDesign->addActions({actInsTable, actDelTable});
  designLayout->addWidget(tolDesign);
  designLayout->addWidget(SQLDesign, 1);

  pnlColumn = new QWidget(splDesign);
  pnlColumn->setMinimumHeight(kBuildMinHeight);
  auto* columnLayout = new QVBoxLayout(pnlColumn);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);
  tolColumn = new QToolBar(pnlColumn);
  btnInsColumn = MakeAction(this, kInsColumn);
  btnDelColumn = MakeAction(this, kDelColumn);
  btnUpColumn = MakeAction(this, kUpColumn);
  btnDownColumn = MakeAction(this, kDownColumn);
  tolColumn->addActions({btnInsColumn, btnDelColumn, btnUpColumn, btnDownColumn});
  grdColumn = new TovStringGrid(pnlColumn);
  grdColumn->setObjectName("grdColumn");
  const QFont gridFont = FixedFont(AppOption.GridFontName, AppOption.GridFontSize);
  grdColumn->setFont(gridFont);
  grdColumn->verticalHeader()->setDefaultSectionSize(QFontInfo(gridFont).pointSize() + kRowHeightExtra);
  columnLayout->addWidget(tolColumn);
  columnLayout->addWidget(grdColumn, 1);
  splDesign->addWidget(pnlDesign);
  splDesign->addWidget(pnlColumn);

  // Gives the canvas the grid and the SQL editor to work on, then sets each builder column of the
  // grid to its edit style.
  SQLDesign->SetGrid(grdColumn);
  SQLDesign->SetSQLText(txtSQL);
  grdColumn->SetGridMode(geAccess);
  grdColumn->SetEditStyle(bcExpression, gePickList);
  grdColumn->SetEditStyle(bcShow, geCheckBox);
  grdColumn->SetEditStyle(bcSort, geDropList);
  grdColumn->SetEditStyle(bcGroup, geDropList);

  splBuild->addWidget(pnlBuild);
  splBuild->addWidget(editorPane);
  // The pane starts hidden; it appears through the show-design button or through LoadBuildSize.
  pnlBuild->hide();

  connect(btnShowDesign, &QToolButton::clicked, this, [this] { RunReported([this] { btnShowDesignClick(); }); });
  ConnectReported<TfrmSQL>(*this, {{actInsTable, &TfrmSQL::actInsTableExecute},
                                    {actDelTable, &TfrmSQL::actDelTableExecute},
                                    {btnInsColumn, &TfrmSQL::btnInsColumnClick},
                                    {btnDelColumn, &TfrmSQL::btnDelColumnClick},
                                    {btnUpColumn, &TfrmSQL::btnUpColumnClick},
                                    {btnDownColumn, &TfrmSQL::btnDownColumnClick}});
  connect(btnSQLType, &QToolButton::clicked, this, [this] {
    // Before the menu pops up, the item for the model's current kind is checked; kinds count from
    // 1, hence the minus one.
    popSQLType->actions().value(SQLDesign->Model().SQLType() - 1)->setChecked(true);
    popSQLType->popup(btnSQLType->mapToGlobal(btnSQLType->rect().bottomLeft()));
  });
  // kind is captured by value, so each menu item keeps its own kind.
  for (int kind = sqlKindSelect; kind <= sqlKindCreateView; ++kind)
    connect(kindItems[kind - 1], &QAction::triggered, this, [this, kind] { RunReported([&] { mnuSQLTypeClick(kind); }); });
  connect(SQLDesign, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    popSQLDesign->popup(SQLDesign->mapToGlobal(at));
  });
  // OnChange refreshes whether the two table actions are enabled; calling it once here gives them
  // the right state from the start.
  SQLDesign->OnChange = [this] {
    actInsTableUpdate();
    actDelTableUpdate();
  };
  SQLDesign->OnChange();
  SQLDesign->OnConnectDblClick = [this](TovSQLBuildConnect& join) {
    RunReported([&] { SQLDesignConnectDblClick(join); });
  };
  SQLDesign->OnDragOver = [this](const QMimeData& data) { return SQLDesignDragOver(data); };
  SQLDesign->OnDragDrop = [this](const QMimeData& data) { RunReported([&] { SQLDesignDragDrop(data); }); };
  return splBuild;
}

// The height under the command tool bar, never below zero.
int TfrmSQL::RoomHeight() const { return std::max(height() - tolCmd->height(), 0); }

// splDesign lies in pnlBuild, a pane of splBuild, and SetFirstHeight splits whatever total a
// splitter has right now, so the outer splitters are set first.
void TfrmSQL::SetBuildHeights(int sqlHeight, int buildHeight, int designHeight) {
  SetFirstHeight(*splSQL, sqlHeight);
  SetFirstHeight(*splBuild, buildHeight);
  SetFirstHeight(*splDesign, designHeight);
}

void TfrmSQL::btnShowDesignClick() {
  // The room is split into quarters; for example, a room of 800 gives 200, so 600 for the SQL
  // panel, 400 for the builder pane and 200 for the canvas.
  const int quarter = RoomHeight() / kBuildHeightQuarters;
  if (btnShowDesign->isChecked()) {
    pnlBuild->show();
    SetBuildHeights(kBuildSQLQuarters * quarter, kBuildQuarters * quarter, quarter);
  } else {
    // Taken before hiding: the builder pane's last height moves from splSQL's first pane to its
    // second.
    const int build = pnlBuild->height();
    pnlBuild->hide();
    const QList<int> sizes = splSQL->sizes();
    if (sizes.size() > 1) splSQL->setSizes({sizes[0] - build, sizes[1] + build});
  }
  // Code assist is closed after the layout change, and the canvas is parsed again from the SQL
  // text if the pane is now shown.
  txtSQL->CloseCodeAssist();
  RebuildDesign();
}

// The canvas is parsed from the SQL text only while the pane is shown; hidden, it is left as it
// is.
void TfrmSQL::RebuildDesign() {
  if (!pnlBuild->isHidden()) SQLDesign->ParseSQL();
}

void TfrmSQL::LoadBuildSize(int sqlHeight) {
  const int quarter = RoomHeight() / kBuildHeightQuarters;
  const bool shown = AppRegistry.ReadBoolDef(kShowBuildValue, false);
  {
    // The blocker keeps the button from emitting signals while it is set to the stored state.
    const QSignalBlocker blocker(btnShowDesign);
    btnShowDesign->setChecked(shown);
  }
  pnlBuild->setVisible(shown);
  // The stored pane height, by default two quarters, is capped at sqlHeight and kept at least
  // kBuildMinHeight. The canvas height is then capped at the pane's height and kept at least that
  // minimum. For example, sqlHeight 500 with 700 stored gives 500, and a stored canvas height of
  // 30 becomes 60.
  const int build = std::max(std::min(AppRegistry.ReadIntegerDef(kBuildHeightValue, kBuildQuarters * quarter), sqlHeight),
                             kBuildMinHeight);
  const int design =
      std::max(std::min(AppRegistry.ReadIntegerDef(kDesignHeightValue, quarter), build), kBuildMinHeight);
  SetBuildHeights(sqlHeight, build, design);
}

// Writes the shown state and the current pixel heights of the pane and canvas panel under the
// value names LoadBuildSize reads.
void TfrmSQL::SaveBuildSize() {
  AppRegistry.WriteBool(kShowBuildValue, btnShowDesign->isChecked());
  AppRegistry.WriteInteger(kBuildHeightValue, pnlBuild->height());
  AppRegistry.WriteInteger(kDesignHeightValue, pnlDesign->height());
}

// ---- tables ----

void TfrmSQL::actInsTableUpdate() { actInsTable->setEnabled(SQLDesign->Model().CanInsertTable()); }

// The enabled state is worked out again first, so a trigger that arrives after the model changed
// still obeys CanInsertTable. Without a connection window, or with no names picked, nothing
// happens; otherwise the model change goes through Apply.
void TfrmSQL::actInsTableExecute() {
  actInsTableUpdate();
  if (!actInsTable->isEnabled() || !ConnectionWindow) return;
  const std::vector<std::string> names = ShowTableList(this, *ConnectionWindow);
  if (names.empty()) return;
  SQLDesign->Apply([&] { SQLDesign->Model().InsertTables(names); });
}

void TfrmSQL::actDelTableUpdate() { actDelTable->setEnabled(SQLDesign->Model().SelectedTable() != nullptr); }

void TfrmSQL::actDelTableExecute() {
  if (TovSQLBuildTable* table = SQLDesign->Model().SelectedTable()) SQLDesign->RemoveTable(*table);
}

// Only an accepted dialog, including one that deleted the join, rebuilds the SQL text.
void TfrmSQL::SQLDesignConnectDblClick(TovSQLBuildConnect& join) {
  if (!ShowSQLBldConnect(this, SQLDesign->Model(), join)) return;
  SQLDesign->BuildSQL();
}

bool TfrmSQL::SQLDesignDragOver(const QMimeData& data) const { return data.hasFormat(kObjectDragFormat); }

void TfrmSQL::SQLDesignDragDrop(const QMimeData& data) {
  const int table = ObjectKindFromName("TABLE");
  const int view = ObjectKindFromName("VIEW");
  // A table the catalogue does not know ends the drop without a rebuild.
  bool added = false;
  // Of the dropped objects only tables and views are inserted, each named schema.name; the SQL is
  // rebuilt once after all of them, and not at all when none qualified.
  for (const TDraggedObject& object : DecodeDraggedObjects(data.data(kObjectDragFormat))) {
    if (object.Kind != table && object.Kind != view) continue;
    SQLDesign->InsertTable(object.Schema + "." + object.Name);
    added = true;
  }
  if (added) SQLDesign->BuildSQL();
}

// ---- the kind ----

void TfrmSQL::mnuSQLTypeClick(int kind) {
  // Only CREATE VIEW needs a name. It is asked for first, with the model's current view name
  // filled in, and cancelling leaves the kind unchanged; other kinds pass an empty name.
  std::string viewName;
  if (kind == sqlKindCreateView) {
    platform::InputRequest request;
    request.caption = kApplicationTitle;
    request.prompt = kViewNamePrompt;
    request.value = SQLDesign->Model().ViewName;
    if (!platform::Dialogs().ShowInput(request)) return;
    viewName = request.value;
  }
  SQLDesign->Apply([&] { SQLDesign->Model().ChooseSQLType(kind, viewName); });
}

// ---- the grid's rows ----

void TfrmSQL::btnInsColumnClick() {
  grdColumn->setFocus();
  // A current row below 1 counts as row 1, so the insert always gets a row of at least 1.
  const int row = std::max(grdColumn->Row(), 1);
  SQLDesign->Apply([&] { SQLDesign->Model().InsertRow(row); });
}

void TfrmSQL::btnDelColumnClick() {
  const int row = std::max(grdColumn->Row(), 1);
  // The grid takes focus only when the deleted row is not the grid's last row.
  if (row < grdColumn->RowCount() - 1) grdColumn->setFocus();
  SQLDesign->Apply([&] { SQLDesign->Model().DeleteRow(row); });
}

void TfrmSQL::btnUpColumnClick() {
  const int row = grdColumn->Row();
  bool moved = false;
  // The grid's current row follows the entry only when the model reports that it moved; at the
  // top, nothing changes.
  SQLDesign->Apply([&] { moved = SQLDesign->Model().MoveRowUp(row); });
  if (moved) grdColumn->SetRow(row - 1);
}

void TfrmSQL::btnDownColumnClick() {
  const int row = grdColumn->Row();
  bool moved = false;
  SQLDesign->Apply([&] { moved = SQLDesign->Model().MoveRowDown(row); });
  if (moved) grdColumn->SetRow(row + 1);
}
