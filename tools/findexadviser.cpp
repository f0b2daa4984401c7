/*
 * Proposes indexes for a SELECT, UPDATE or DELETE that is typed or recalled from the SQL history.
 * Analysis parses the statement and runs an access-plan trace to learn which indexes the plan
 * uses. It lists each referenced table's existing indexes, with type, keys and used state, in
 * lstIndex, and lists column combinations built from the WHERE conditions in lstNewIndex, marking
 * those that an existing index already matches. A proposal not yet created can be renamed, created
 * through a DDL preview, or tested: the statement is timed from the database trace before and
 * after the index is built, and the index is then dropped again. Creating or dropping an index
 * reruns the analysis, so both lists show the catalogue as it now is.
 */
#include "tools/findexadviser.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "admin/fadmin.h"
#include "app/core/fmainactcore.h"
#include "app/core/fobjectreport.h"
#include "app/core/ovatexit.h"
#include "app/core/ovddlhooks.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/core/zarursql.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/core/indexkeyread.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "sqlwork/core/fsqllogcore.h"
#include "sqlwork/core/rexplancore.h"
#include "sqlwork/fsqllog.h"
#include "sqlwork/ovconncombo.h"
#include "sqlwork/sqlactions.h"
#include "tools/core/fsqlcatchcore.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/ovtoolbar.h"

namespace {

constexpr char kIndexadviserTitle[] = "インデックスアドバイザ";
constexpr char kIndexadviserSizeKey[] = "INDEXADVISER";
constexpr char kColCountValue[] = "ColCount";
constexpr int kDefaultColCount = 2;
constexpr int kIndexadviserHelpContext = 30100;
constexpr int kIndexadviserWindowImage = 46;
constexpr int kTableImage = 45;
constexpr int kIndexImage = 46;
constexpr int kIndexadviserDesignWidth = 760;
constexpr int kIndexadviserDesignHeight = 560;
constexpr int kIndexadviserNameWidth = 220;
constexpr int kIndexadviserTypeWidth = 120;
// Room beside a column's text for the cell's margins on both sides.
constexpr int kCellTextPadding = 16;
constexpr int kStateWidth = 110;
constexpr int kTypeItem = 0;
constexpr int kParamItem = 1;
constexpr int kStateItem = 2;
constexpr int kSchemaItem = 3;  // hidden: the index's schema
// Connection level from which ProposalDDL's DSI and default-index-size handling depends on
// LevelReduced.
constexpr int kFirstNewerLevel = 10;
// An existing index that the plan does not use is drawn in this colour, its name and its columns
// alike.
const QColor kUnusedColour = Qt::red;
// A proposal that an existing index already matches is drawn in this colour.
const QColor kCreatedColour = Qt::gray;

constexpr TActionSpec kIndexadviserExec = {"解析(&E)", "解析|SQL文を解析してインデックスを提案します。", 28};
constexpr TActionSpec kPrev = {"前(&P)", "前|前のSQL文を表示します。", 29};
constexpr TActionSpec kNext = {"次(&N)", "次|次のSQL文を表示します。", 30};
constexpr TActionSpec kLog = {"履歴(&L)", "履歴|SQL文の履歴を表示します。", 86};
constexpr TActionSpec kCreate = {"作成", "作成|インデックスを作成します。", 15};
constexpr TActionSpec kIndexadviserTest = {"テスト", "テスト|インデックス作成前後の実行時間を比較します。", 43};
constexpr TActionSpec kNameChange = {"インデックス名の変更", "インデックス名の変更|インデックス名を変更します。", kNoActionImage};
constexpr TActionSpec kIndexOpen = {"開く(&O)", "開く|インデックスを開きます。", 17};
constexpr TActionSpec kIndexDelete = {"削除(&D)", "削除|インデックスを削除します。", 41};

constexpr char kColCountWarning[] = "作成するインデックス列の上限数は1以上の整数で入力して下さい。";
constexpr char kParseError[] = "この SQL を解析することは出来ません。";
constexpr char kNotAnalysable[] = "この SQL を解析することが出来ません。";
constexpr char kNoTable[] = "対象のテーブルが見つかりません。";
constexpr char kNoDefinition[] = "定義情報を読み込めませんでした。";
constexpr char kDeleteUsed[] = "インデックスを削除しますか？";
constexpr char kDeleteUnused[] = "このインデックスが他のSQLで使用される場合もありますが、\r\nインデックスを削除しますか？";
constexpr char kDeleted[] = "インデックスが削除されました。";
constexpr char kIndexadviserTestQuestion[] =
    "作成前と作成後でコストを比較します。\r\n(インデックスを作成し、比較後にインデックスを削除します。)\r\nよろしいですか？";
constexpr char kRenameCaption[] = "インデックス名の変更";
constexpr char kRenamePrompt[] = "新しいインデックス名を入力して下さい。";

constexpr char kTableQuery[] =
    "SELECT 'TABLE' OBJECT_TYP FROM RDBII_SYSTEM.RDBII_TABLE  WHERE SCHEMA_NAME = :OWNER AND TABLE_NAME = :NAME";
constexpr char kUniqueKeyQuery[] =
    "SELECT TRIM(A.COLUMN_NAME),B.OBJECT_CODE FROM RDBII_SYSTEM.RDBII_COLUMN A,RDBII_SYSTEM.RDBII_COLUMN_USAGE B "
    "WHERE A.DB_CODE = :DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE AND A.TABLE_CODE = :TABLE_CODE AND A.COLUMN_CODE = "
    "B.COLUMN_CODE AND B.DB_CODE = A.DB_CODE AND B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE  = A.TABLE_CODE AND "
    "B.LIST_TYPE = 'U' AND B.OBJECT_CODE IN (SELECT CONSTRAINT_CODE FROM RDBII_SYSTEM.RDBII_CONSTRAINT C WHERE "
    "B.DB_CODE = A.DB_CODE AND B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE  = A.TABLE_CODE AND C.CONSTRAINT_TYPE = "
    "'UK') ORDER BY B.OBJECT_CODE, B.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";
constexpr char kIndexQuery[] =
    "SELECT TRIM(B.SCHEMA_NAME), TRIM(A.INDEX_DSO_NAME), A.INDEX_DSO_CODE FROM RDBII_SYSTEM.RDBII_INDEX A LEFT OUTER "
    "JOIN RDBII_SYSTEM.RDBII_SCHEMA B ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE  WHERE A.DB_CODE = "
    ":DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE AND A.TABLE_CODE  = :TABLE_CODE  WITH OPTION LOCK_MODE(NO LOCK)";
constexpr char kColumnQuery[] =
    "SELECT TRIM(COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE "
    "AND TABLE_CODE = :TABLE_CODE AND COLUMN_NAME = :COLUMN_NAME";
constexpr char kIndexSizeQuery[] =
    "SELECT PARAMETER_VALUE FROM RDBII_SYSTEM.RDBII_SYS_PRM WHERE PARAMETER_NAME = 'DEFAULT_INDEX_SIZE' AND KIND = "
    "'SYS'";

// Shared by every adviser, as the program keeps them.
TDefIdxSize DefIdxSize;

// Commits any open transaction on the connection, so the catalogue reads and the plan trace start
// outside one.
void CommitOpen(TovConnectionWindow& connection) {
  TovSQLConnection& c = connection.Module().Connection;
  if (c.InTransaction()) c.CommitTrans();
}

// Builds the header of a four-column tree (name, type, parameters, state), with the parameter
// column taking the spare width.
QHeaderView* MakeHeader(QWidget* parent, const QStringList& titles) {
  auto* model = new QStandardItemModel(0, static_cast<int>(titles.size()), parent);
  model->setHorizontalHeaderLabels(titles);
  auto* header = new QHeaderView(Qt::Horizontal, parent);
  header->setModel(model);
  header->resizeSection(0, kIndexadviserNameWidth);
  // The type column shows its longest text whole.
  const int typeText = header->fontMetrics().horizontalAdvance(QString::fromLatin1(kNonUniqueIndexText));
  header->resizeSection(1, std::max(kIndexadviserTypeWidth, typeText + kCellTextPadding));
  header->resizeSection(3, kStateWidth);
  header->setSectionResizeMode(2, QHeaderView::Stretch);
  return header;
}

// The column texts of a row take its own colour, as its name does.
void DrawInRowColour(TovTreeView& tree, TovTreeNode& node, int index, QStyle::State state, const QRect& rect,
                     bool& defaultDraw, QPainter& painter) {
  (void)tree;
  const QVariant colour = node.data(0, Qt::ForegroundRole);
  // Selected rows and rows without a set colour keep the default drawing; other rows are drawn
  // here with a two-pixel margin on each side.
  if ((state & QStyle::State_Selected) || !colour.canConvert<QBrush>()) return;
  defaultDraw = false;
  painter.save();
  painter.setPen(colour.value<QBrush>().color());
  painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::TextSingleLine, node.SubItem(index));
  painter.restore();
}

// Finds a top-level row by its exact text, such as "S.T" for a table written with its schema, and
// returns null when there is none.
TovTreeNode* TopRow(TovTreeView& tree, const std::string& text) {
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    if (tree.topLevelItem(i)->text(0).toStdString() == text) return static_cast<TovTreeNode*>(tree.topLevelItem(i));
  return nullptr;
}

// Collects the names of all index rows under all table rows of a tree, so proposal names can be
// kept apart from every name already shown.
std::vector<std::string> LevelOneTexts(TovTreeView& tree) {
  std::vector<std::string> texts;
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    for (int j = 0; j < tree.topLevelItem(i)->childCount(); ++j)
      texts.push_back(tree.topLevelItem(i)->child(j)->text(0).toStdString());
  return texts;
}

// Joins with ", ", so {A, B} gives "A, B"; this is the form that a proposal's parameter text is
// compared against.
std::string Joined(const std::vector<std::string>& columns) {
  std::string text;
  for (const std::string& c : columns) text += (text.empty() ? "" : ", ") + c;
  return text;
}

}  // namespace

TfrmIndexAdviser* TfrmIndexAdviser::Open(TovConnectionWindow& connection) { return new TfrmIndexAdviser(connection); }

TfrmIndexAdviser::TfrmIndexAdviser(TovConnectionWindow& connection) : TovForm(connection) {
  setObjectName("frmIndexAdviser");
  SetDesignSize(kIndexadviserDesignWidth, kIndexadviserDesignHeight);
  SetHelpContext(kIndexadviserHelpContext);
  setupUi();
  // qryTest runs the timed statement and qryAssist serves code assist; both are registered with
  // the form.
  AddQuery(&qryTest);
  AddQuery(&qryAssist);
  CreateTaskButton();
  SetImageIndex(kIndexadviserWindowImage);
  setWindowIcon(imgMain().Icon(kIndexadviserWindowImage));
  FillConnectionCombo(*cmbDBName, MainWindow(), connection.Window());
  // Applies the combo's current entry as this form's connection and caption.
  cmbDBNameChange();
  TaskButtonClick();
}

void TfrmIndexAdviser::setupUi() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  actExec = MakeAction(this, kIndexadviserExec);
  actPrev = MakeAction(this, kPrev);
  actNext = MakeAction(this, kNext);
  actLog = MakeAction(this, kLog);
  actExit = MakeAction(this, kExitAction);
  actCreate = MakeAction(this, kCreate);
  actTest = MakeAction(this, kIndexadviserTest);
  actNameChange = MakeAction(this, kNameChange);
  mnuIndexOpen = MakeAction(this, kIndexOpen);
  mnuIndexDelete = MakeAction(this, kIndexDelete);

  tolCmd = new QToolBar(this);
  tolCmd->setObjectName("tolCmd");
  tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QAction* action : {actExec, actPrev, actNext, actLog, actExit}) tolCmd->addAction(action);
  SetTextButtonWidths(*tolCmd, {actExec, actPrev, actNext, actLog, actExit});
  tolCmd->addWidget(new QLabel(QString::fromUtf8("\u3000データベース"), this));
  cmbDBName = new TovComboBox(this);
  cmbDBName->setObjectName("cmbDBName");
  cmbDBName->setEditable(false);
  tolCmd->addWidget(cmbDBName);
  tolCmd->addWidget(new QLabel(QString::fromUtf8("\u3000作成するインデックス列の上限数"), this));
  txtColCount = new TovNumEdit(this);
  txtColCount->setObjectName("txtColCount");
  txtColCount->setText(QString::number(kDefaultColCount));
  tolCmd->addWidget(txtColCount);
  layout->addWidget(tolCmd);

  auto* splitter = splPanels = new QSplitter(Qt::Vertical, this);
  txtSQL = new TovMemo(splitter);
  txtSQL->setObjectName("txtSQL");
  // Builds one list panel: a separate header above a tree that draws its sub-items in the row
  // colour and sends its keys to eventFilter.
  auto tree = [&](const QStringList& titles, QHeaderView*& header, TovTreeView*& list, const char* name) {
    auto* panel = new QWidget(splitter);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    header = MakeHeader(panel, titles);
    list = new TovTreeView(panel);
    list->setObjectName(name);
    list->SetHeaderControl(header);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->OnCustomDrawSubItem = DrawInRowColour;
    list->installEventFilter(this);
    box->addWidget(header);
    box->addWidget(list, 1);
  };
  tree({"現在のインデックス", "タイプ", "パラメータ", "使用 / 未使用"}, hedIndex, lstIndex, "lstIndex");
  tree({"作成するインデックス", "タイプ", "パラメータ", "未作成/作成済"}, hedNewIndex, lstNewIndex, "lstNewIndex");
  layout->addWidget(splitter, 1);

  auto* pnlButton = new QWidget(this);
  auto* buttons = new QHBoxLayout(pnlButton);
  buttons->addStretch(1);
  btnCreate = new QToolButton(pnlButton);
  btnCreate->setObjectName("btnCreate");
  btnCreate->setDefaultAction(actCreate);
  btnTest = new QToolButton(pnlButton);
  btnTest->setObjectName("btnTest");
  btnTest->setDefaultAction(actTest);
  for (QToolButton* button : {btnCreate, btnTest}) {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumWidth(kTextButtonWidth);
    buttons->addWidget(button);
  }
  layout->addWidget(pnlButton);

  popIndex = new QMenu(this);
  popIndex->addAction(mnuIndexOpen);
  popIndex->addAction(mnuIndexDelete);
  lstIndex->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstIndex, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popIndex->popup(lstIndex->viewport()->mapToGlobal(at)); });
  popNewIndex = new QMenu(this);
  for (QAction* action : {actCreate, actTest, actNameChange}) popNewIndex->addAction(action);
  lstNewIndex->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstNewIndex, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popNewIndex->popup(lstNewIndex->viewport()->mapToGlobal(at)); });

  // Binds an action to a member handler that runs through RunReported.
  const auto on = [this](QAction* action, void (TfrmIndexAdviser::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { RunReported([this, handler] { (this->*handler)(); }); });
  };
  on(actExec, &TfrmIndexAdviser::actExecExecute);
  on(actPrev, &TfrmIndexAdviser::actPrevExecute);
  on(actNext, &TfrmIndexAdviser::actNextExecute);
  on(actLog, &TfrmIndexAdviser::actLogExecute);
  on(actCreate, &TfrmIndexAdviser::actCreateExecute);
  on(actTest, &TfrmIndexAdviser::actTestExecute);
  on(actNameChange, &TfrmIndexAdviser::actNameChangeExecute);
  on(mnuIndexOpen, &TfrmIndexAdviser::mnuIndexOpenClick);
  on(mnuIndexDelete, &TfrmIndexAdviser::mnuIndexDeleteClick);
  // Exit closes the form's frame, not only the form.
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });
  connect(cmbDBName, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { cmbDBNameChange(); }); });
  connect(txtColCount, &QLineEdit::textChanged, this, [this] { txtColCountChange(); });
  connect(lstIndex, &QTreeWidget::itemDoubleClicked, this, [this] { RunReported([this] { mnuIndexOpenClick(); }); });
  connect(lstNewIndex, &QTreeWidget::itemDoubleClicked, this,
          [this] { RunReported([this] { actNameChangeExecute(); }); });
  for (TovTreeView* list : {lstIndex, lstNewIndex})
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // Enablement depends on which widget has focus, so it is recomputed on each focus change as well
  // as on selection and text changes.
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
  txtSQL->OnTextChange = [this] { UpdateActions(); };
  UpdateActions();
}

// ---- state ----

TovTreeNode* TfrmIndexAdviser::SelectedProposal() const {
  auto* node = static_cast<TovTreeNode*>(lstNewIndex->currentItem());
  // Only an index row under a table row whose state is still not created counts; table rows and
  // created matches return null.
  if (!node || !node->parent() || node->SubItem(kStateItem).toStdString() != kNotCreatedText) return nullptr;
  return node;
}

TovTreeNode* TfrmIndexAdviser::SelectedIndex() const {
  auto* node = static_cast<TovTreeNode*>(lstIndex->currentItem());
  // The no-index placeholder has no sub-items, so only real indexes can be opened or deleted.
  if (!node || !node->parent() || node->SubItemCount() == 0) return nullptr;
  return node;
}

void TfrmIndexAdviser::UpdateActions() {
  const std::string text = txtSQL->Text();
  // Analysis needs text beyond a lone line break.
  actExec->setEnabled(!text.empty() && text != "\r\n" && text != "\n");
  QWidget* focus = QApplication::focusWidget();
  // Create, test and rename act only while the proposal list or its buttons have focus, so they do
  // not fire from the SQL memo or the index list.
  const bool focused = focus == lstNewIndex || focus == btnCreate || focus == btnTest;
  const bool proposal = SelectedProposal() != nullptr;
  for (QAction* action : {actCreate, actTest, actNameChange}) action->setEnabled(focused && proposal);
  // The pop-up's items follow the row alone.
  for (QAction* action : popNewIndex->actions()) action->setVisible(true);
  const bool index = SelectedIndex() != nullptr;
  mnuIndexOpen->setEnabled(index);
  mnuIndexDelete->setEnabled(index);
}

void TfrmIndexAdviser::cmbDBNameChange() {
  // An entry without a connection leaves the form on its current connection.
  TovConnectionWindow* connection = ConnectionOfEntry(*cmbDBName, cmbDBName->currentIndex());
  if (!connection) return;
  SetConnectionWindow(connection);
  setWindowTitle(Q(TfrmAdmin::CaptionOf(kIndexadviserTitle, *connection)));
  SetTaskCaption(TfrmAdmin::LabelOf(*connection));
}

void TfrmIndexAdviser::DBChange(QObject* sender) {
  (void)sender;
  // When the combo can no longer be refilled, the form's window is closed.
  if (!RefillConnectionCombo(*cmbDBName, MainWindow())) Frame()->close();
}

void TfrmIndexAdviser::LoadWindowSize() {
  LoadWindowSizeFrom(kIndexadviserSizeKey);
  // A squeezed existing-index panel takes half of each neighbour.
  QList<int> sizes = splPanels->sizes();
  // For example, sizes 300, 0, 200 become 150, 250, 100.
  if (sizes.size() == 3 && sizes[1] == 0) {
    const int fromSQL = sizes[0] / 2, fromProposals = sizes[2] / 2;
    splPanels->setSizes({sizes[0] - fromSQL, fromSQL + fromProposals, sizes[2] - fromProposals});
  }
  platform::KeyScope key(AppRegistry);
  // The column limit is read from the same key as the window size; a stored value below 1 becomes
  // 1.
  if (AppRegistry.OpenKey(GuiKey(kIndexadviserSizeKey), true))
    txtColCount->SetInteger(std::max(1, AppRegistry.ReadIntegerDef(kColCountValue, kDefaultColCount)));
}

void TfrmIndexAdviser::SaveWindowSize() { SaveWindowSizeTo(kIndexadviserSizeKey); }

void TfrmIndexAdviser::closeEvent(QCloseEvent* event) {
  {
    platform::KeyScope key(AppRegistry);
    // The column limit is written on each close, whatever its value.
    if (AppRegistry.OpenKey(GuiKey(kIndexadviserSizeKey), true)) AppRegistry.WriteInteger(kColCountValue, txtColCount->AsInteger());
  }
  TovForm::closeEvent(event);
}

void TfrmIndexAdviser::CodeAssist(int x, int y) { CodeAssistFor(*txtSQL, qryAssist, x, y); }

void TfrmIndexAdviser::txtColCountChange() {
  // Only the exact text "0" warns; the text is then selected so the next key replaces it.
  if (txtColCount->text() != "0") return;
  MsgBox(kColCountWarning, MB_ICONWARNING);
  txtColCount->selectAll();
}

bool TfrmIndexAdviser::eventFilter(QObject* watched, QEvent* event) {
  // In the existing-index list, Enter opens and Delete drops the selected index; other keys pass
  // on.
  if (watched == lstIndex && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RunReported([this] { mnuIndexOpenClick(); });
      return true;
    }
    if (key == Qt::Key_Delete) {
      RunReported([this] { mnuIndexDeleteClick(); });
      return true;
    }
  }
  return TovForm::eventFilter(watched, event);
}

// ---- history ----

void TfrmIndexAdviser::LoadLogEntry(int index) {
  // Replaces the memo with a history entry, or leaves it empty for a negative index, and resets
  // modified state, undo and caret so the entry counts as unedited.
  txtSQL->Clear();
  if (index >= 0) txtSQL->Lines().Assign(ReadSQLLogEntry(index));
  txtSQL->SetModified(false);
  txtSQL->GetUndoObj().Clear();
  txtSQL->SetRow(0);
  txtSQL->SetCol(0);
}

void TfrmIndexAdviser::actPrevExecute() {
  const int index = PrevLogIndex(LogIndex, static_cast<int>(SQLLogFiles.size()));
  // An unchanged index means the end of the history was reached, and the memo is left as it is.
  if (index == LogIndex) return;
  LogIndex = index;
  LoadLogEntry(index);
}

void TfrmIndexAdviser::actNextExecute() {
  const int index = NextLogIndex(LogIndex, static_cast<int>(SQLLogFiles.size()));
  if (index == LogIndex) return;
  LogIndex = index;
  LoadLogEntry(index);
}

void TfrmIndexAdviser::actLogExecute() {
  const int index = ShowSQLLog(this);
  // A cancelled history dialog returns a negative index and changes nothing.
  if (index < 0) return;
  LogIndex = index;
  LoadLogEntry(index);
}

// ---- analysis ----

TfrmIndexAdviser::TTableRef TfrmIndexAdviser::TableRef(const std::string& written, const std::string& alias) const {
  TTableRef ref;
  // "S.T" gives schema S, table T and row text "S.T"; "T" gives the login user's schema and row
  // text "T".
  const size_t dot = written.find('.');
  if (dot != std::string::npos) {
    ref.Schema = EraseStr(written.substr(0, dot));
    ref.Table = EraseStr(written.substr(dot + 1));
    ref.Row = ref.Schema + "." + ref.Table;
  } else {
    // A table without schema is the login user's.
    ref.Schema = ConnectionWindow->Module().GetUserName();
    ref.Table = EraseStr(written);
    ref.Row = ref.Table;
  }
  ref.Alias = EraseStr(alias);
  return ref;
}

bool TfrmIndexAdviser::TableExists(const TTableRef& ref) {
  // True when the catalogue has a table with that schema and name.
  return !ConnectionWindow->OpenSQLParams(kTableQuery, {ref.Schema, ref.Table}).Eof();
}

namespace {

struct TTableCodes {
  std::string Db, Schema, Table;
};

// Resolves the database, schema and table codes of the data source that key every later catalogue
// query.
TTableCodes CodesOf(TovConnectionWindow& connection, const std::string& schema, const std::string& table) {
  const std::string dataSource = connection.Module().GetDataSourceName();
  TTableCodes codes{connection.GetDBCode(dataSource), connection.GetSchemaCode(dataSource, schema),
                    connection.GetTableCode(dataSource, schema, table)};
  // A missing code ends the analysis without a word.
  if (codes.Db.empty() || codes.Schema.empty() || codes.Table.empty()) throw EAbort();
  return codes;
}

}  // namespace

void TfrmIndexAdviser::actExecExecute() {
  // Without a connection nothing is analysed.
  if (!ConnectionWindow) return;
  statementText_ = txtSQL->Text();
  // A zero column limit is refused before any work is done.
  if (txtColCount->AsInteger() == 0) {
    MsgBox(kColCountWarning, MB_ICONWARNING);
    txtColCount->setFocus();
    return;
  }
  const TSqlWaitCursor wait;
  // An edited statement is added to the SQL history when history is kept, and the history position
  // moves to entry 0.
  if (txtSQL->Modified() && AppOption.SQLBuf > 0) {
    std::vector<std::string> lines;
    for (int i = 0; i < txtSQL->Lines().GetCount(); ++i) lines.push_back(txtSQL->Lines().Get(i));
    RecordSQLLog(lines);
    LogIndex = 0;
  }
  // Cleared so the next run does not log the same text again.
  txtSQL->SetModified(false);
  const std::string selected = txtSQL->SelText();
  std::vector<std::string> lines;
  {
    // A selection is analysed on its own; without one, the whole memo text is analysed.
    const std::string text = selected.empty() ? statementText_ : selected;
    size_t from = 0;
    // Splits on \n and drops a trailing \r, so "A\r\nB" gives A and B, and text ending in a line
    // break gives a final empty line.
    while (from <= text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(from, end - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      from = end + 1;
    }
  }
  StripSQLComments(lines, true);
  std::string sql;
  // After comments are stripped, the lines are joined again with CRLF.
  for (const std::string& line : lines) sql += (sql.empty() ? "" : "\r\n") + line;
  // Each SELECT*FROM is rewritten as SELECT * FROM before parsing; the search resumes at the
  // rewritten text, which no longer matches.
  for (size_t at = sql.find("SELECT*FROM"); at != std::string::npos; at = sql.find("SELECT*FROM", at))
    sql.replace(at, std::char_traits<char>::length("SELECT*FROM"), "SELECT * FROM");
  TovSQLParts parts;
  int kind = sqlKindNone;
  try {
    // A parse failure shows its message and ends the run with both lists untouched.
    kind = AnalyzeSQL(sql, parts, kParseError);
  } catch (const ESQLParseError& e) {
    MsgBox(e.what(), MB_ICONWARNING);
    return;
  }
  // Only SELECT, UPDATE and DELETE are analysed; blank text or any other kind is refused before
  // the lists are cleared.
  if (Trim(sql).empty() || (kind != sqlKindSelect && kind != sqlKindUpdate && kind != sqlKindDelete)) {
    MsgBox(kNotAnalysable, MB_ICONWARNING);
    return;
  }
  lstIndex->clear();
  lstNewIndex->clear();
  TovSQLConnection& logon = ConnectionWindow->Module().Connection;
  // The trace runs statementText_, the memo's full text, with the logon's data source, user and
  // password; the callback commits any open transaction on this connection.
  const TPlanTraceResult plan = RunAccessPlanTrace(Trim(statementText_), {logon.DataSource, logon.UserName, logon.Password},
                                                   [this] { CommitOpen(*ConnectionWindow); });
  // A trace that did not run shows its message only if there is one, while a run that returned no
  // plan lines shows its message in every case.
  if (!plan.Ran) {
    if (!plan.Message.empty()) MsgBox(plan.Message, MB_ICONERROR);
    return;
  }
  if (plan.Lines.empty()) {
    MsgBox(plan.Message, MB_ICONERROR);
    return;
  }
  // Existing indexes are listed first, because proposals are matched against the rows they add.
  ShowExistingIndexes(parts, PlanUsedIndexes(plan.Lines));
  ShowProposals(parts);
  lstIndex->expandAll();
  lstNewIndex->expandAll();
  UpdateActions();
}

void TfrmIndexAdviser::ShowExistingIndexes(const TovSQLParts& parts, const std::vector<TovIndexList>& used) {
  // Painting is off while rows are added and is turned back on when the function leaves, also on
  // an exception.
  lstIndex->setUpdatesEnabled(false);
  const AtExit update([this] { lstIndex->setUpdatesEnabled(true); });
  bool found = false;
  for (int t = 0; t < parts.Tables.Count(); ++t) {
    const TTableRef ref = TableRef(parts.Tables.GetName(t), parts.Tables.GetValue(t));
    // A table that appears twice in the statement is listed once.
    if (!TableExists(ref) || TopRow(*lstIndex, ref.Row)) continue;
    found = true;
    auto* top = new TovTreeNode(lstIndex, QStringList{Q(ref.Row)});
    top->setIcon(0, imgMain().Icon(kTableImage));
    CommitOpen(*ConnectionWindow);
    const TTableCodes codes = CodesOf(*ConnectionWindow, ref.Schema, ref.Table);
    std::map<std::string, std::vector<std::string>> uniqueKeys;
    // Unique-key columns are grouped by constraint code in ordinal order, so a key on (A, B) gives
    // one entry holding A, then B.
    for (TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kUniqueKeyQuery, {codes.Db, codes.Schema, codes.Table});
         !q.Eof(); q.Next())
      uniqueKeys[q.AsString(size_t{1})].push_back(q.AsString(size_t{0}));
    struct TIndexRow {
      std::string Schema, Name, Code;
    };
    std::vector<TIndexRow> indexes;
    for (TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kIndexQuery, {codes.Db, codes.Schema, codes.Table}); !q.Eof();
         q.Next())
      indexes.push_back({q.AsString(size_t{0}), q.AsString(size_t{1}), q.AsString(size_t{2})});
    CommitOpen(*ConnectionWindow);
    // A table without indexes gets one red placeholder row that has no sub-items.
    if (indexes.empty()) {
      auto* none = new TovTreeNode(top, QStringList{kNoIndexRow});
      none->setForeground(0, kUnusedColour);
      continue;
    }
    for (const TIndexRow& index : indexes) {
      // Every key as the index editor shows it: an expression or a
      // descending key as written, a column by its name.
      const std::vector<TIndexKey> keys =
          ReadIndexKeys(*ConnectionWindow, {codes.Db, codes.Schema, index.Code, codes.Table});
      std::vector<std::string> shown;
      std::vector<std::string> columns;
      for (const TIndexKey& key : keys) {
        shown.push_back(IndexKeyShown(key));
        if (key.Written.empty()) columns.push_back(key.Column);
      }
      // An index is unique when its keys are the columns of a unique key,
      // each ascending.
      const bool unique = columns.size() == keys.size() &&
                          std::any_of(uniqueKeys.begin(), uniqueKeys.end(),
                                      [&](const auto& key) { return key.second == columns; });
      // An index counts as used when the plan's index list holds its schema and name.
      const bool isUsed = std::find(used.begin(), used.end(), TovIndexList{index.Schema, index.Name}) != used.end();
      auto* node = new TovTreeNode(top, QStringList{Q(index.Name)});
      node->setIcon(0, imgMain().Icon(kIndexImage));
      // Sub-items are added in the order of kTypeItem, kParamItem, kStateItem and the hidden
      // kSchemaItem.
      node->AddSubItem(unique ? kUniqueIndexText : kNonUniqueIndexText);
      node->AddSubItem(Q(Joined(shown)));
      node->AddSubItem(isUsed ? kUsedText : kUnusedText);
      node->AddSubItem(Q(index.Schema));
      if (!isUsed) node->setForeground(0, kUnusedColour);
    }
  }
  // Shown when none of the statement's tables exists.
  if (!found) MsgBox(kNoTable, MB_ICONERROR);
}

void TfrmIndexAdviser::ShowProposals(const TovSQLParts& parts) {
  // The WHERE words are grouped into conditions once and reused for each table.
  std::vector<TovNewIndexList> conditions = ConditionList(parts.WhereWords);
  // The typed column limit is passed to CyclicProposals for each group.
  const int k = txtColCount->AsInteger();
  for (int t = 0; t < parts.Tables.Count(); ++t) {
    const TTableRef ref = TableRef(parts.Tables.GetName(t), parts.Tables.GetValue(t));
    if (!TableExists(ref)) continue;
    const TTableCodes codes = CodesOf(*ConnectionWindow, ref.Schema, ref.Table);
    // Given to GroupColumns so it can test a column against this table in the catalogue.
    const auto hasColumn = [&](const std::string& column) {
      return !ConnectionWindow->OpenSQLParams(kColumnQuery, {codes.Db, codes.Schema, codes.Table, column}).Eof();
    };
    for (int g = 0; g < GroupCount(conditions); ++g) {
      const std::vector<std::string> columns = GroupColumns(conditions, g, ref.Table, ref.Alias, hasColumn);
      for (const std::string& proposal : CyclicProposals(columns, k)) {
        // The table row is created only with its first proposal, so tables without proposals are
        // not listed.
        TovTreeNode* top = TopRow(*lstNewIndex, ref.Row);
        if (!top) {
          top = new TovTreeNode(lstNewIndex, QStringList{Q(ref.Row)});
          top->setIcon(0, imgMain().Icon(kTableImage));
        }
        // Names already shown in either list, including earlier proposals of this run, are passed
        // to ProposalName so the new name differs from all of them.
        std::vector<std::string> taken = LevelOneTexts(*lstIndex);
        for (const std::string& name : LevelOneTexts(*lstNewIndex)) taken.push_back(name);
        std::string name = ProposalName(ref.Table, taken);
        std::string type = kNonUniqueIndexText;
        std::string state = kNotCreatedText;
        // An existing index whose key text equals the proposal lends it its name and type and
        // marks it created; the table row is looked up by its upper-cased text.
        if (TovTreeNode* existing = TopRow(*lstIndex, UpperCase(ref.Row))) {
          for (int i = 0; i < existing->childCount(); ++i) {
            auto* index = static_cast<TovTreeNode*>(existing->child(i));
            if (index->SubItemCount() == 0 || index->SubItem(kParamItem).toStdString() != proposal) continue;
            name = index->text(0).toStdString();
            type = index->SubItem(kTypeItem).toStdString();
            state = kCreatedText;
            break;
          }
        }
        auto* node = new TovTreeNode(top, QStringList{Q(name)});
        node->setIcon(0, imgMain().Icon(kIndexImage));
        node->AddSubItem(Q(type));
        node->AddSubItem(Q(proposal));
        node->AddSubItem(Q(state));
        // Created proposals are greyed, and SelectedProposal rejects them.
        if (state == kCreatedText) node->setForeground(0, kCreatedColour);
      }
    }
  }
}

// ---- existing indexes ----

void TfrmIndexAdviser::mnuIndexOpenClick() {
  TovTreeNode* node = SelectedIndex();
  if (!node || !ConnectionWindow) return;
  // Opens the index by its hidden schema sub-item, which can differ from the table's schema.
  OpenObject(*ConnectionWindow, kIndexKind, node->SubItem(kSchemaItem).toStdString(), node->text(0).toStdString(), 0, 0,
             0);
}

void TfrmIndexAdviser::mnuIndexDeleteClick() {
  TovTreeNode* node = SelectedIndex();
  if (!node || !ConnectionWindow) return;
  const bool used = node->SubItem(kStateItem).toStdString() == kUsedText;
  // An unused index gets a warning that other statements may still use it; No is the default
  // button.
  if (MsgBox(used ? kDeleteUsed : kDeleteUnused, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  // The DSO is the index's own schema's, which need not be the login's.
  ConnectionWindow->ExecSQL("DROP DSO " + QuoteIdent(node->SubItem(kSchemaItem).toStdString()) + "." +
                            QuoteIdent(node->text(0).toStdString()) + " CASCADE");
  // The analysis is rerun, so the dropped index leaves the lists before the confirmation appears.
  actExecExecute();
  MsgBox(kDeleted, MB_ICONINFORMATION);
}

// ---- proposals ----

std::vector<std::string> TfrmIndexAdviser::ProposalDDL(const TovTreeNode& proposal) {
  // Schema and table come from the proposal's table row; a row without a dot names a table of the
  // login user.
  const std::string row = proposal.parent()->text(0).toStdString();
  const size_t dot = row.find('.');
  const std::string schema = dot == std::string::npos ? ConnectionWindow->Module().GetUserName() : row.substr(0, dot);
  const std::string table = dot == std::string::npos ? row : row.substr(dot + 1);
  const int level = ConnectionWindow->Level();
  const bool reduced = ConnectionWindow->LevelReduced();
  TIndexDDLInput input{level, reduced, schema, row, QuoteIdent(proposal.text(0).toStdString()),
                       proposal.SubItem(kParamItem).toStdString(), {}, nullptr, {}, AppOption.Separator};
  // DSI names are read unless the level is kFirstNewerLevel or higher and reduced; empty names are
  // skipped.
  if (!(level >= kFirstNewerLevel && reduced)) {
    std::vector<std::string> dsis;
    ConnectionWindow->GetTableDSIList(dsis, schema, table);
    for (const std::string& dsi : dsis)
      if (!dsi.empty()) input.DSIs.push_back(dsi);
  }
  std::vector<std::string> report;
  // The table report is read only when there are DSIs and the connection is not remote; a failed
  // read shows a message and leaves the report empty.
  if (!input.DSIs.empty() && !ConnectionWindow->IsRemote()) {
    bool ok = false;
    report = TableReport(*ConnectionWindow, table, TableReportControl(schema, table), ok);
    if (!ok) {
      MsgBox(kNoDefinition, MB_ICONERROR);
      report.clear();
    }
  }
  // SpaceOf refers to report by reference and is used only by BuildIndexDDL before this function
  // returns.
  input.SpaceOf = [&report](const std::string& dsi) { return ReportDSISpace(report, dsi); };
  // Default index sizes are refreshed from the system parameter only at newer, unreduced levels
  // with DSIs; otherwise the values last read by any adviser are used.
  if (level >= kFirstNewerLevel && !reduced && !input.DSIs.empty()) {
    TovSQLQuery& q = ConnectionWindow->OpenSQL(kIndexSizeQuery);
    if (!q.Eof()) ReadDefIdxSize(q.AsString(size_t{0}), DefIdxSize);
  }
  input.Sizes = DefIdxSize;
  return BuildIndexDDL(input);
}

void TfrmIndexAdviser::actCreateExecute() {
  TovTreeNode* proposal = SelectedProposal();
  if (!proposal || !ConnectionWindow) return;
  std::vector<std::string> lines = ProposalDDL(*proposal);
  // The DDL runs only when the preview is accepted, and the analysis is rerun either way.
  if (ShowDDLPreview(lines, ConnectionWindow->Module().GetUserName(), proposal->text(0).toStdString())) {
    try {
      RunDDLExecAndWait(*ConnectionWindow, lines);
    } catch (const EAbort&) {
      // A stopped run still leaves the analysis to show what exists.
    }
  }
  actExecExecute();
}

void TfrmIndexAdviser::actNameChangeExecute() {
  TovTreeNode* proposal = static_cast<TovTreeNode*>(lstNewIndex->currentItem());
  // Same checks as SelectedProposal: only a proposal row that is not yet created can be renamed.
  if (!proposal || !proposal->parent() || proposal->SubItem(kStateItem).toStdString() != kNotCreatedText) return;
  platform::InputRequest request;
  request.caption = kRenameCaption;
  request.prompt = kRenamePrompt;
  request.value = proposal->text(0).toStdString();
  // A blank name reopens the prompt, cancelling keeps the old name, and a new name is stored as
  // typed.
  while (platform::Dialogs().ShowInput(request)) {
    if (Trim(request.value).empty()) continue;
    proposal->setText(0, Q(request.value));
    return;
  }
}

// ---- test ----

std::string TfrmIndexAdviser::ReadTraceTime(const std::string& folder) {
  // Takes the last record time for the statement from the newest trace file in folder; a missing
  // file warns, and an unreadable one gives an empty time.
  const std::optional<std::string> file = LatestTraceFile(folder);
  if (!file) {
    MsgBox(kTraceFileMissing, MB_ICONWARNING);
    return {};
  }
  const std::optional<std::vector<std::string>> lines = LoadTraceLines(*file);
  return lines ? LastRecordTime(*lines, statementText_) : std::string();
}

std::string TfrmIndexAdviser::MeasureStatement(const std::string& folder) {
  TovSQLConnection& connection = ConnectionWindow->Module().Connection;
  // The run gets a transaction of its own, so any open work is committed first.
  if (connection.InTransaction()) connection.CommitTrans();
  connection.BeginTrans();
  // Rolled back whatever happens: the measured run changes no row, also
  // with AutoCommit on.
  {
    const AtExit rollback([&connection] {
      if (connection.InTransaction()) connection.RollbackTrans();
    });
    qryTest.SetConnection(&connection);
    qryTest.SetParamCheck(false);
    qryTest.SetSQL(Trim(statementText_));
    qryTest.ExecSQL();
    qryTest.Close();
  }
  // The time is read after the statement has run and has been rolled back.
  return ReadTraceTime(folder);
}

void TfrmIndexAdviser::actTestExecute() {
  TovTreeNode* proposal = SelectedProposal();
  if (!proposal || !ConnectionWindow) return;
  if (MsgBox(kIndexadviserTestQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The data source's trace folder as the SQL capture finds it: the one
  // kept for it, else asked for once and kept; cancelled, nothing is run.
  const std::optional<std::string> folder = ResolveTraceFolder(ConnectionWindow->Module().GetDataSourceName());
  // Without a folder nothing is measured or created.
  if (!folder) return;
  const std::string row = proposal->parent()->text(0).toStdString();
  const std::string name = QuoteIdent(proposal->text(0).toStdString());
  std::string before, after;
  {
    const TSqlWaitCursor wait;
    // The order is fixed: time without the index, build it from the same DDL that Create uses,
    // time again, then drop it.
    before = MeasureStatement(*folder);
    const std::vector<std::string> lines = ProposalDDL(*proposal);
    // Drops the proposal by its table row and quoted name, in a transaction of its own that is
    // committed.
    const auto drop = [&] {
      TovSQLConnection& connection = ConnectionWindow->Module().Connection;
      if (connection.InTransaction()) connection.CommitTrans();
      connection.BeginTrans();
      ConnectionWindow->ExecSQL(DropProposalSQL(ConnectionWindow->Level(), row, name));
      if (connection.InTransaction()) connection.CommitTrans();
    };
    try {
      // A failure in the script or in the second timing is handled below.
      ConnectionWindow->ExecScript(lines, false);
      after = MeasureStatement(*folder);
    } catch (const std::exception& failure) {
      // What the script made goes again; the failure is still the one shown.
      std::string message = failure.what();
      try {
        drop();
      } catch (const std::exception& dropFailure) {
        message += std::string("\r\n") + dropFailure.what();
      }
      // The rethrown error carries the original message and, when the drop also failed, that
      // message after a line break.
      throw std::runtime_error(message);
    }
    // On success the index is dropped before the result is shown.
    drop();
  }
  // Both times are formatted together; either one is empty when its trace could not be read.
  MsgBox(TestResultText(before, after), MB_OK);
}

#include "moc_findexadviser.cpp"
