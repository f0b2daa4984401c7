/*
 * Implements the test-data generation window for one table. It loads the table's columns, keys and
 * CHECK/FOREIGN KEY hints, lets the user pick a generation rule per column on a stack of rule
 * pages, and runs either a real generation into the table or a test run into a temporary table
 * whose rows are then shown. Each column's rule lives in cols_[i].Rule; the controls only show the
 * current column's rule. StoreColumnRule writes the controls back after each edit, while the
 * loading_ flag stops that write-back whenever code rather than the user is filling the controls.
 * Settings() gathers the mode, counts and rules into the document that is checked, saved per table
 * under ShareDir and handed to the runners.
 */
#include "tools/fdatagen.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "app/core/ovatexit.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "objedit/core/fconstraints.h"
#include "platform/qstr.h"
#include "sqlwork/sqlactions.h"
#include "tools/core/fdatagenport.h"
#include "tools/toolsmodal.h"
#include "ui/celltip.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

constexpr char kDatagenCaption[] = "データ生成ツール";
constexpr char kDatagenSizeKey[] = "DATAGENERATE";
constexpr int kDatagenHelpContext = 21200;
constexpr int kDatagenWindowImage = 103;
constexpr int kKeyImage = 46;
constexpr int kDatagenClientWidth = 720;
constexpr int kDatagenClientHeight = 560;
constexpr int kToolButtonWidth = 78;
constexpr int kCountDigits = 8;
constexpr int kDatagenNumberDigits = 18;
constexpr int kPercentMax = 100;
// The default date range runs from today to one month later.
constexpr int kMonthAhead = 1;
constexpr char kOptionPage[] = "オプション";
constexpr char kResultPage[] = " 結果";
constexpr char kEscapeHint[] = "[ESC]キーを押すと処理を中断";
constexpr char kRunQuestion[] = "データを生成します。よろしいですか？";
constexpr char kDatagenTestQuestion[] =
    "データ生成のテストを行い、生成されるデータを表示します。\r\n(実際にテーブルにはデータは生成されません。)よろしいですか？";
constexpr char kLoadQuestion[] = "前回の設定値を読み込みますか？";
constexpr char kSequenceUnit[] = "増分値";
constexpr char kRoundingUnit[] = "丸め単位";
constexpr char kTemplateExtension[] = ".txt";
// The server level from which TestTableSpace asks for the table's own space before falling back to
// the first DB space.
constexpr int32_t kServerLevelWithSpaces = 10;

constexpr TActionSpec kExecute = {"実行(&E)", "実行|データを生成します。", 28};
constexpr TActionSpec kDatagenTest = {"テスト(&T)", "テスト|生成されるデータを表示します。", 43};

// The columns of the column list.
enum TDatagenListColumn { lcName, lcType, lcNotNull, lcKind, lcSummary, lcCount };
constexpr int kDatagenNameWidth = 160;
constexpr int kDatagenTypeWidth = 160;
constexpr int kKindWidth = 140;

// The rule pages, one per group of kinds.
enum TRulePage { rpNone, rpNumber, rpDate, rpString, rpValues, rpFixed, rpTemplate, rpLink, rpParent };

// Kinds not listed here, dgNone among them, show the empty page.
TRulePage PageOfKind(int32_t kind) {
  switch (kind) {
    case dgSequence:
    case dgRandomNumber: return rpNumber;
    case dgDateSequence:
    case dgRandomDate: return rpDate;
    case dgRandomString: return rpString;
    case dgPick: return rpValues;
    case dgFixed: return rpFixed;
    case dgTemplate: return rpTemplate;
    case dgLink: return rpLink;
    case dgParent: return rpParent;
    default: return rpNone;
  }
}

// Only these four exact type names count as character types, and only they show the prefix
// controls.
bool IsCharacterType(const std::string& type) {
  return type == "CHAR" || type == "NCHAR" || type == "CHAR VARYING" || type == "NCHAR VARYING";
}
// A prefix test, so any type name that begins with TIMESTAMP matches.
bool IsTimestampType(const std::string& type) { return type.rfind("TIMESTAMP", 0) == 0; }

// Refills a combo while keeping its text. The current text is saved, the list is rebuilt with
// signals blocked so no store or restyle handler fires, and the text is set back. leadingEmpty
// puts a blank first entry, which the template lists use so that no template can be chosen.
void Fill(TovComboBox* box, const std::vector<std::string>& items, bool leadingEmpty = false) {
  const QString text = box->currentText();
  const QSignalBlocker quiet(box);
  box->clear();
  if (leadingEmpty) box->addItem(QString());
  for (const std::string& item : items) box->addItem(Q(item));
  box->setCurrentText(text);
}

std::string DatagenText(const TovComboBox* box) { return box->currentText().trimmed().toStdString(); }

// A fresh seed per run: the rows of two runs differ.
uint64_t RunSeed() {
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

// The form opens in its own window that stays on top. The UI is built before ConnectControls, so
// every control exists when the signals are connected. Columns are not loaded here:
// ShowDataGenerate calls LoadColumns, and the settings offer waits for the first show.
TfrmDataGenerate::TfrmDataGenerate(TovConnectionWindow& connection, const std::string& schema,
                                   const std::string& table)
    : TovForm(connection.Window(), TPlace::OwnWindow), schema_(schema), table_(table) {
  setObjectName("frmDataGenerate");
  setWindowTitle(kDatagenCaption);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowIcon(imgMain().Icon(kDatagenWindowImage));
  SetImageIndex(kDatagenWindowImage);
  SetDesignSize(kDatagenClientWidth, kDatagenClientHeight);
  setupUi();
  SetHelpContext(kDatagenHelpContext);
  ConnectControls();
}

TfrmDataGenerate::~TfrmDataGenerate() = default;

void TfrmDataGenerate::setupUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  actExecute = MakeAction(this, kExecute);
  actTest = MakeAction(this, kDatagenTest);
  actExit = MakeAction(this, kExitAction);
  tolMain = new QToolBar(this);
  tolMain->setObjectName("tolMain");
  tolMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QAction* action : {actExecute, actTest, actExit}) {
    tolMain->addAction(action);
    tolMain->widgetForAction(action)->setMinimumWidth(kToolButtonWidth);
  }
  auto* names = new QWidget(tolMain);
  auto* nameLayout = new QHBoxLayout(names);
  cmbSchema = new TovComboBox(names);
  cmbSchema->setObjectName("cmbSchema");
  cmbSchema->SetCharCase(ecUpperCase);
  ShowNamesWhole(*cmbSchema);
  txtName = new TovStrEdit(names);
  txtName->setObjectName("txtName");
  txtName->SetCharCase(ecUpperCase);
  nameLayout->addWidget(new QLabel("スキーマ", names));
  nameLayout->addWidget(cmbSchema);
  nameLayout->addWidget(new QLabel("名前", names));
  nameLayout->addWidget(txtName);
  // Schema and name are displayed but disabled; ShowDataGenerate fills them with the target table.
  names->setEnabled(false);
  tolMain->addWidget(names);
  root->addWidget(tolMain);

  pgcMain = new QTabWidget(this);
  pgcMain->setObjectName("pgcMain");
  tabOption = new QWidget(pgcMain);
  auto* option = new QVBoxLayout(tabOption);
  option->addWidget(BuildModeGroup(tabOption));
  lstColumn = new TovListView(tabOption);
  lstColumn->setObjectName("lstColumn");
  lstColumn->setColumnCount(lcCount);
  lstColumn->setHeaderLabels({"項目名", "データ型", "必須", "設定値", "パラメータ"});
  lstColumn->setRootIsDecorated(false);
  lstColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstColumn->setColumnWidth(lcName, kDatagenNameWidth);
  lstColumn->setColumnWidth(lcType, kDatagenTypeWidth);
  lstColumn->setColumnWidth(lcKind, kKindWidth);
  option->addWidget(lstColumn, 1);
  option->addWidget(BuildRulePanel(tabOption));
  pgcMain->addTab(tabOption, kOptionPage);

  tabResult = new QWidget(pgcMain);
  auto* result = new QVBoxLayout(tabResult);
  txtLog = new TovMemo(tabResult);
  txtLog->setObjectName("txtLog");
  txtLog->SetReadOnly(true);
  result->addWidget(txtLog, 1);
  // The data frame works on the module's own connection, the same one the runs use.
  fraData = new TfraData(*this, &ConnectionWindow->Module().Connection, tabResult);
  fraData->setObjectName("fraData");
  result->addWidget(fraData, 1);
  lblEscape = new QLabel(kEscapeHint, tabResult);
  lblEscape->setObjectName("lblEscape");
  // The hint is shown only while a run is in progress, through RunWithEscapeHint.
  lblEscape->setVisible(false);
  result->addWidget(lblEscape);
  pgcMain->addTab(tabResult, kResultPage);
  root->addWidget(pgcMain, 1);
}

QWidget* TfrmDataGenerate::BuildModeGroup(QWidget* parent) {
  auto* group = new QGroupBox(" データ生成方法 ", parent);
  auto* layout = new QGridLayout(group);
  rdoNormal = new QRadioButton("通常のデータ生成", group);
  rdoNormal->setObjectName("rdoNormal");
  // Normal generation is the default; rdoMaster is checked only when a loaded document sets mode
  // 1.
  rdoNormal->setChecked(true);
  txtCount = new TovNumEdit(group);
  txtCount->setObjectName("txtCount");
  txtCount->setMaxLength(kCountDigits);
  layout->addWidget(rdoNormal, 0, 0);
  layout->addWidget(new QLabel("作成件数", group), 0, 1);
  layout->addWidget(txtCount, 0, 2);
  // The parent-dependent controls stay hidden: a settings document chooses that mode.
  pnlMaster = new QWidget(group);
  auto* master = new QGridLayout(pnlMaster);
  rdoMaster = new QRadioButton("親テーブルのデータに従属するデータを作成", pnlMaster);
  cmbMasterSchema = new TovComboBox(pnlMaster);
  cmbMasterSchema->setObjectName("cmbMasterSchema");
  ShowNamesWhole(*cmbMasterSchema);
  cmbMasterTable = new TovComboBox(pnlMaster);
  cmbMasterTable->setObjectName("cmbMasterTable");
  txtCountFrom = new TovNumEdit(pnlMaster);
  txtCountFrom->setMaxLength(kCountDigits);
  txtCountTo = new TovNumEdit(pnlMaster);
  txtCountTo->setMaxLength(kCountDigits);
  master->addWidget(rdoMaster, 0, 0, 1, 4);
  master->addWidget(new QLabel("親テーブル名", pnlMaster), 1, 0);
  master->addWidget(cmbMasterSchema, 1, 1);
  master->addWidget(cmbMasterTable, 1, 2);
  master->addWidget(new QLabel("親テーブル１件あたりの子テーブルの件数", pnlMaster), 2, 0);
  master->addWidget(txtCountFrom, 2, 1);
  master->addWidget(new QLabel("～", pnlMaster), 2, 2);
  master->addWidget(txtCountTo, 2, 3);
  pnlMaster->setVisible(false);
  layout->addWidget(pnlMaster, 1, 0, 1, 3);
  return group;
}

QWidget* TfrmDataGenerate::BuildRulePanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  auto* head = new QHBoxLayout;
  cmbSetType = new TovComboBox(panel);
  cmbSetType->setObjectName("cmbSetType");
  cmbSetType->setEditable(false);
  // The kind combo stays disabled until SelectColumn fills it for a column.
  cmbSetType->setEnabled(false);
  updNull = new QSpinBox(panel);
  updNull->setObjectName("updNull");
  updNull->setRange(0, kPercentMax);
  head->addWidget(new QLabel("設定値", panel));
  head->addWidget(cmbSetType, 1);
  head->addWidget(new QLabel("NULL比率(%)", panel));
  head->addWidget(updNull);
  layout->addLayout(head);
  pnlPages = new QStackedWidget(panel);
  pnlPages->setObjectName("pnlPages");
  layout->addWidget(pnlPages);
  // The pages must exist before their minimum size hint is taken below.
  BuildPages();
  // The rule's pages take the least room they need, the column list the
  // rest: a page's wish to grow (a list of fixed values) would otherwise
  // leave the columns two or three rows.
  pnlPages->setMaximumHeight(pnlPages->minimumSizeHint().height());
  return panel;
}

// Adds one page per TRulePage value in enum order, starting with an empty page for rpNone. The
// widget order must stay in step with that enum, because PageOfKind's result is used directly as
// the stacked index.
void TfrmDataGenerate::BuildPages() {
  const auto page = [this] {
    auto* widget = new QWidget(pnlPages);
    pnlPages->addWidget(widget);
    return widget;
  };
  page();  // rpNone

  QWidget* number = page();
  auto* n = new QGridLayout(number);
  txtNumFrom = new TovNumEdit(number);
  txtNumTo = new TovNumEdit(number);
  txtMarume = new TovNumEdit(number);
  for (TovNumEdit* edit : {txtNumFrom, txtNumTo, txtMarume}) {
    // The number fields accept a minus sign and up to kDatagenNumberDigits characters.
    edit->SetAllowMinus(true);
    edit->setMaxLength(kDatagenNumberDigits);
  }
  txtNumFrom->setObjectName("txtNumFrom");
  txtNumTo->setObjectName("txtNumTo");
  txtMarume->setObjectName("txtMarume");
  // SetTypeChanged and ApplyKindControls switch this label between the increment and the rounding
  // unit.
  lblMarume = new QLabel(kSequenceUnit, number);
  chkZeros = new TovCheckBox("全桁埋める ( 前ゼロを追加 )", number);
  chkZeros->setObjectName("chkZeros");
  chkPrefix = new TovCheckBox("接頭句をつける", number);
  chkPrefix->setObjectName("chkPrefix");
  txtPrefix = new TovStrEdit(number);
  txtPrefix->setObjectName("txtPrefix");
  n->addWidget(new QLabel("値範囲", number), 0, 0);
  n->addWidget(txtNumFrom, 0, 1);
  n->addWidget(new QLabel("～", number), 0, 2);
  n->addWidget(txtNumTo, 0, 3);
  n->addWidget(lblMarume, 1, 0);
  n->addWidget(txtMarume, 1, 1);
  n->addWidget(chkZeros, 2, 0, 1, 2);
  n->addWidget(chkPrefix, 3, 0);
  n->addWidget(txtPrefix, 3, 1);

  QWidget* date = page();
  auto* d = new QGridLayout(date);
  dtpDateFrom = new QDateTimeEdit(date);
  dtpDateFrom->setObjectName("dtpDateFrom");
  dtpDateTo = new QDateTimeEdit(date);
  dtpDateTo->setObjectName("dtpDateTo");
  for (QDateTimeEdit* edit : {dtpDateFrom, dtpDateTo}) edit->setCalendarPopup(true);
  cmbDateType = new TovComboBox(date);
  cmbDateType->setObjectName("cmbDateType");
  cmbDateType->setEditable(false);
  for (const std::string& name : DataGenDateKindNames) cmbDateType->addItem(Q(name));
  d->addWidget(new QLabel("値範囲", date), 0, 0);
  d->addWidget(dtpDateFrom, 0, 1);
  d->addWidget(new QLabel("～", date), 0, 2);
  d->addWidget(dtpDateTo, 0, 3);
  d->addWidget(new QLabel("設定内容", date), 1, 0);
  d->addWidget(cmbDateType, 1, 1, 1, 3);

  QWidget* string = page();
  auto* s = new QGridLayout(string);
  cmbStrType = new TovComboBox(string);
  cmbStrType->setObjectName("cmbStrType");
  cmbStrType->setEditable(false);
  for (const std::string& name : DataGenStringKindNames) cmbStrType->addItem(Q(name));
  chkStrFull = new TovCheckBox("全桁埋める", string);
  chkStrFull->setObjectName("chkStrFull");
  lblStrDigit = new QLabel("最大桁数", string);
  txtStrDigit = new TovNumEdit(string);
  txtStrDigit->setObjectName("txtStrDigit");
  s->addWidget(new QLabel("設定内容", string), 0, 0);
  s->addWidget(cmbStrType, 0, 1);
  s->addWidget(chkStrFull, 1, 0);
  s->addWidget(lblStrDigit, 2, 0);
  s->addWidget(txtStrDigit, 2, 1);

  QWidget* values = page();
  auto* v = new QVBoxLayout(values);
  v->addWidget(new QLabel("項目にセットする値の一覧を作成して下さい。", values));
  grdIn = new TovStringGrid(values);
  grdIn->setObjectName("grdIn");
  grdIn->SetColCount(1);
  grdIn->SetFixedCols(0);
  grdIn->SetFixedRows(0);
  // The grid starts with one empty row; typing into the last row adds the next one.
  grdIn->SetRowCount(1);
  grdIn->SetGridMode(geAccess);
  v->addWidget(grdIn);

  QWidget* fixed = page();
  auto* f = new QVBoxLayout(fixed);
  f->addWidget(new QLabel("固定値・SELECT文・FUNCTION名を入力して下さい。", fixed));
  f->addWidget(new QLabel("※１ 文字型の固定値を指定する場合は、値をシングルクォーテーション(')で囲む必要があります", fixed));
  f->addWidget(new QLabel("※２ SELECT 文を指定する場合は、文を ( ) で囲む必要があります。", fixed));
  txtVariable = new TovMemo(fixed);
  txtVariable->setObjectName("txtVariable");
  f->addWidget(txtVariable);

  QWidget* words = page();
  auto* w = new QGridLayout(words);
  cmbTemplate1 = new TovComboBox(words);
  cmbTemplate1->setObjectName("cmbTemplate1");
  cmbTemplate2 = new TovComboBox(words);
  cmbTemplate2->setObjectName("cmbTemplate2");
  for (TovComboBox* box : {cmbTemplate1, cmbTemplate2}) box->setEditable(false);
  txtTemplateSep = new TovStrEdit(words);
  txtTemplateSep->setObjectName("txtTemplateSep");
  w->addWidget(new QLabel("テンプレート1", words), 0, 0);
  w->addWidget(cmbTemplate1, 0, 1);
  w->addWidget(new QLabel("テンプレート2", words), 1, 0);
  w->addWidget(cmbTemplate2, 1, 1);
  w->addWidget(new QLabel("区切り文字", words), 2, 0);
  w->addWidget(txtTemplateSep, 2, 1);

  QWidget* link = page();
  auto* l = new QGridLayout(link);
  cmbLinkOwner = new TovComboBox(link);
  cmbLinkOwner->setObjectName("cmbLinkOwner");
  cmbLinkTable = new TovComboBox(link);
  cmbLinkTable->setObjectName("cmbLinkTable");
  cmbLinkColumn = new TovComboBox(link);
  cmbLinkColumn->setObjectName("cmbLinkColumn");
  for (TovComboBox* box : {cmbLinkOwner, cmbLinkTable, cmbLinkColumn}) box->SetCharCase(ecUpperCase);
  ShowNamesWhole(*cmbLinkOwner);
  l->addWidget(new QLabel("リンクテーブル名", link), 0, 0);
  l->addWidget(cmbLinkOwner, 0, 1);
  l->addWidget(cmbLinkTable, 0, 2);
  l->addWidget(new QLabel("項目名", link), 1, 0);
  l->addWidget(cmbLinkColumn, 1, 1, 1, 2);

  QWidget* parentPage = page();
  auto* p = new QGridLayout(parentPage);
  cmbColumn = new TovComboBox(parentPage);
  cmbColumn->setObjectName("cmbColumn");
  cmbColumn->setEditable(false);
  p->addWidget(new QLabel("項目名", parentPage), 0, 0);
  p->addWidget(cmbColumn, 0, 1);
}

// There are two kinds of handler. `store` writes the controls back into the current column's rule.
// `restyle` serves controls that change which other controls apply: it skips while loading_,
// re-applies the enabling rules, then stores. StoreColumnRule also returns while loading_, so
// neither kind writes while ShowColumnRule fills the controls.
void TfrmDataGenerate::ConnectControls() {
  connect(actExecute, &QAction::triggered, this, [this] { RunReported([this] { actExecuteExecute(); }); });
  connect(actTest, &QAction::triggered, this, [this] { RunReported([this] { btnTestClick(); }); });
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  // Moving the current row loads that column's allowed kinds and rule into the controls.
  connect(lstColumn, &QTreeWidget::currentItemChanged, this, [this] {
    RunReported([this] { SelectColumn(lstColumn->indexOfTopLevelItem(lstColumn->currentItem())); });
  });
  connect(cmbSetType, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { SetTypeChanged(); }); });
  const auto store = [this] { RunReported([this] { StoreColumnRule(); }); };
  const auto restyle = [this] {
    RunReported([this] {
      if (loading_) return;
      ApplyKindControls();
      StoreColumnRule();
    });
  };
  connect(updNull, &QSpinBox::valueChanged, this, store);
  for (TovNumEdit* edit : {txtNumFrom, txtNumTo, txtMarume, txtStrDigit}) connect(edit, &QLineEdit::textChanged, this, store);
  for (TovStrEdit* edit : {txtPrefix, txtTemplateSep}) connect(edit, &QLineEdit::textChanged, this, store);
  for (TovCheckBox* box : {chkZeros, chkPrefix, chkStrFull}) connect(box, &QCheckBox::toggled, this, restyle);
  connect(cmbStrType, &QComboBox::currentIndexChanged, this, restyle);
  connect(cmbDateType, &QComboBox::currentIndexChanged, this, store);
  for (QDateTimeEdit* edit : {dtpDateFrom, dtpDateTo}) connect(edit, &QDateTimeEdit::dateTimeChanged, this, store);
  for (TovComboBox* box : {cmbTemplate1, cmbTemplate2, cmbLinkOwner, cmbLinkTable, cmbLinkColumn, cmbColumn})
    connect(box, &QComboBox::currentTextChanged, this, store);
  txtVariable->OnChange = store;
  grdIn->OnBeforeSetEditText = [this](TovStringGrid&, int, int row, const std::string& value) {
    // Typing into the last row opens the next one.
    if (row == grdIn->RowCount() - 1 && !value.empty()) grdIn->SetRowCount(grdIn->RowCount() + 1);
  };
  // Edits in the pick grid reach the rule through the model's dataChanged signal.
  connect(grdIn->model(), &QAbstractItemModel::dataChanged, this, store);
  // "0" is no greatest length; the fill flag clears it.
  connect(txtStrDigit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text == "0") txtStrDigit->clear();
  });
  // Turning the fill flag on clears the greatest length; that field is also disabled while the
  // flag is on.
  connect(chkStrFull, &QCheckBox::toggled, this, [this](bool on) {
    if (on) txtStrDigit->clear();
  });
  FillDropDowns();
}

// Lists are fetched on each drop-down from the connection captured here, so they follow what is
// currently typed in the owner and table combos. The parent-column combo is refilled instead
// whenever the parent table text changes.
void TfrmDataGenerate::FillDropDowns() {
  TovConnectionWindow* connection = ConnectionWindow;
  cmbMasterSchema->OnDropDown = [this, connection] {
    std::vector<std::string> users;
    connection->GetUserList(users, false);
    Fill(cmbMasterSchema, users);
  };
  cmbMasterTable->OnDropDown = [this, connection] {
    std::vector<std::string> tables;
    connection->GetObjectNames(tables, DatagenText(cmbMasterSchema), "TABLE");
    Fill(cmbMasterTable, tables);
  };
  cmbLinkOwner->OnDropDown = [this, connection] {
    std::vector<std::string> schemas;
    connection->GetSchemaList(schemas, false);
    Fill(cmbLinkOwner, schemas);
  };
  cmbLinkTable->OnDropDown = [this, connection] {
    std::vector<std::string> tables;
    std::vector<std::string> views;
    connection->GetObjectNames(tables, DatagenText(cmbLinkOwner), "TABLE");
    connection->GetObjectNames(views, DatagenText(cmbLinkOwner), "VIEW");
    tables.insert(tables.end(), views.begin(), views.end());
    Fill(cmbLinkTable, tables);
  };
  // Reads the first field of kDataGenColumnSQL for a schema and table and skips NULL values; both
  // the link column drop-down and the parent column list use it.
  const auto columnsOf = [connection](const std::string& schema, const std::string& table) {
    std::vector<std::string> names;
    TovSQLQuery& q = connection->OpenSQLParams(
        kDataGenColumnSQL, {connection->Module().GetDataSourceName(), schema, table});
    for (q.First(); !q.Eof(); q.Next())
      if (!q.Value(0).isNull()) names.push_back(q.AsString(size_t{0}));
    return names;
  };
  cmbLinkColumn->OnDropDown = [this, columnsOf] {
    Fill(cmbLinkColumn, columnsOf(DatagenText(cmbLinkOwner), DatagenText(cmbLinkTable)));
  };
  connect(cmbMasterTable, &QComboBox::currentTextChanged, this, [this, columnsOf] {
    RunReported([&] { Fill(cmbColumn, columnsOf(DatagenText(cmbMasterSchema), DatagenText(cmbMasterTable))); });
  });
}

// The settings offer runs once, after the first show; settingsOffered_ prevents it on later shows.
void TfrmDataGenerate::showEvent(QShowEvent* event) {
  TovForm::showEvent(event);
  if (settingsOffered_) return;
  settingsOffered_ = true;
  RunReported([this] { LoadSettings(); });
}

void TfrmDataGenerate::LoadWindowSize() { LoadWindowSizeFrom(kDatagenSizeKey); }
void TfrmDataGenerate::SaveWindowSize() { SaveWindowSizeTo(kDatagenSizeKey); }

bool TfrmDataGenerate::InKey(const std::string& column) const {
  // A column counts as a key when it is in the primary key or in the unique list; names are
  // compared exactly.
  return std::find(primaryKey_.begin(), primaryKey_.end(), column) != primaryKey_.end() || InUnique(column);
}

bool TfrmDataGenerate::InUnique(const std::string& column) const {
  return std::find(unique_.begin(), unique_.end(), column) != unique_.end();
}

// Reloads everything about the table. Rows that DataGenColumnFromRow rejects get no list item, so
// index i of cols_ matches list row i throughout the window. Then the PK and UK column lists are
// read per constraint code, one constraint hint is derived per column, PK columns get the key
// icon, and the template lists are refilled.
void TfrmDataGenerate::LoadColumns() {
  TSqlWaitCursor wait;
  cols_.clear();
  lstColumn->clear();
  const std::string database = ConnectionWindow->Module().GetDataSourceName();
  TovSQLQuery& columns = ConnectionWindow->OpenSQLParams(kDataGenColumnSQL, {database, schema_, table_});
  for (columns.First(); !columns.Eof(); columns.Next()) {
    std::vector<QVariant> row;
    for (size_t i = 0; i < columns.Fields().size(); ++i) row.push_back(columns.Value(i));
    std::optional<TColParams> col = DataGenColumnFromRow(row);
    if (!col) continue;
    auto* item = new QTreeWidgetItem(lstColumn);
    item->setText(lcName, Q(col->ColumnName));
    item->setText(lcType, Q(col->TypeText));
    item->setText(lcNotNull, col->NotNull ? "Y" : "");
    item->setTextAlignment(lcNotNull, Qt::AlignCenter);
    cols_.push_back(std::move(*col));
  }
  std::vector<std::pair<std::string, std::string>> constraints;
  TovSQLQuery& keys = ConnectionWindow->OpenSQLParams(kDataGenConstraintSQL, {database, schema_, table_});
  for (keys.First(); !keys.Eof(); keys.Next())
    constraints.emplace_back(TrimBlanks(keys.AsString(size_t{0})), keys.AsString(size_t{1}));
  for (const auto& [type, code] : constraints) {
    // Only PK and UK constraints are used; every other type is skipped.
    std::vector<std::string>* list = type == "PK" ? &primaryKey_ : type == "UK" ? &unique_ : nullptr;
    if (!list) continue;
    list->clear();
    TovSQLQuery& names = ConnectionWindow->OpenSQLParams(kDataGenKeyColumnSQL, {database, schema_, table_, code});
    for (names.First(); !names.Eof(); names.Next()) list->push_back(names.AsString(size_t{0}));
  }
  // What the table's CHECK and FOREIGN KEY constraints allow each column.
  const std::string dataSource = ConnectionWindow->Module().Connection.DataSource;
  // The database, schema and table codes, in that order, identify the table to the constraint
  // readers.
  const std::vector<std::string> codes{ConnectionWindow->GetDBCode(dataSource),
                                       ConnectionWindow->GetSchemaCode(dataSource, schema_),
                                       ConnectionWindow->GetTableCode(dataSource, schema_, table_)};
  const std::vector<TForeignKey> foreignKeys = ReadForeignKeys(*ConnectionWindow, codes);
  const std::vector<TCheckConstraint> checks = ReadCheckConstraints(*ConnectionWindow, codes);
  hints_.clear();
  // hints_ runs parallel to cols_, one entry per column.
  for (const TColParams& col : cols_) hints_.push_back(DataGenConstraintHint(col, foreignKeys, checks));
  for (size_t i = 0; i < cols_.size(); ++i)
    if (std::find(primaryKey_.begin(), primaryKey_.end(), cols_[i].ColumnName) != primaryKey_.end())
      lstColumn->topLevelItem(static_cast<int>(i))->setIcon(lcName, imgMain().Icon(kKeyImage));
  FillTemplateLists();
}

// Template names are the .txt files in the data-generation folder under ShareDir. Both template
// combos get a blank first entry and keep their current text.
void TfrmDataGenerate::FillTemplateLists() {
  std::vector<std::string> names;
  for (const TDocFile& file : ListDocFiles(DocFolder(ShareDir, kDataGenFolder), kTemplateExtension))
    names.push_back(file.Name);
  for (TovComboBox* box : {cmbTemplate1, cmbTemplate2}) Fill(box, names, true);
}

// Resets every column to a fresh rule named after the column and applies the default for its type
// and key status with the current time. It then narrows the rule by the column's constraint hint;
// the i < hints_.size() guard skips columns without a hint.
void TfrmDataGenerate::AssignDefaultRules() {
  const QDateTime now = QDateTime::currentDateTime();
  for (size_t i = 0; i < cols_.size(); ++i) {
    TColParams& col = cols_[i];
    col.Rule = TDataGenColumn{};
    col.Rule.Name = col.ColumnName;
    AssignDefaultRule(col, InKey(col.ColumnName), now);
    if (i < hints_.size()) ApplyConstraintHint(col, hints_[i], InKey(col.ColumnName));
  }
}

// The settings file is read only when it exists and the user agrees; otherwise every column gets
// default rules. The mode radios are set afterwards from mode_, which in this window is changed
// only by a loaded document.
void TfrmDataGenerate::LoadSettings() {
  const std::string path = DataGenPath(ShareDir, table_);
  bool loaded = false;
  if (QFile::exists(Q(path)) && MsgBox(kLoadQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    TDataGenDocument doc = Settings();
    // The document starts from the current Settings(), with every rule reset to a bare named one,
    // so fields missing from the file stay at their defaults rather than at the column's current
    // rule.
    for (TDataGenColumn& rule : doc.Columns) {
      TDataGenColumn cleared;
      cleared.Name = rule.Name;
      rule = std::move(cleared);
    }
    // Whatever the file holds up to a failure is kept; the failure is not shown.
    try {
      ReadDataGenDocument(path, doc);
    } catch (const std::exception&) {
    }
    mode_ = doc.Mode;
    txtCount->SetInteger(doc.Count);
    cmbMasterSchema->setCurrentText(Q(doc.MastOwner));
    cmbMasterTable->setCurrentText(Q(doc.MastTable));
    txtCountFrom->SetInteger(doc.CountF);
    txtCountTo->SetInteger(doc.CountT);
    // Rules are matched by position. Table columns beyond the file's count keep the rule they
    // already had, and extra rules in the file are ignored.
    for (size_t i = 0; i < cols_.size() && i < doc.Columns.size(); ++i) cols_[i].Rule = doc.Columns[i];
    loaded = true;
  }
  if (!loaded) AssignDefaultRules();
  rdoMaster->setChecked(mode_ == 1);
  rdoNormal->setChecked(mode_ != 1);
  // Walks from the last column to the first, making each one current, showing its rule and storing
  // it back. Every list row thus gets its kind and summary text, and every rule passes once
  // through the controls. Walking backwards leaves the first column current at the end.
  for (int row = static_cast<int>(cols_.size()) - 1; row >= 0; --row) {
    lstColumn->setCurrentItem(lstColumn->topLevelItem(row));
    SelectColumn(row);
    StoreColumnRule();
  }
}

// Each rule's Name is forced to its column name, so a stale name in a loaded rule never reaches
// the saved document.
TDataGenDocument TfrmDataGenerate::Settings() const {
  TDataGenDocument doc;
  doc.Mode = mode_;
  doc.Count = txtCount->AsInteger();
  doc.MastOwner = DatagenText(cmbMasterSchema);
  doc.MastTable = DatagenText(cmbMasterTable);
  doc.CountF = txtCountFrom->AsInteger();
  doc.CountT = txtCountTo->AsInteger();
  for (const TColParams& col : cols_) {
    doc.Columns.push_back(col.Rule);
    doc.Columns.back().Name = col.ColumnName;
  }
  return doc;
}

void TfrmDataGenerate::SaveSettings() {
  // A settings file that cannot be written costs only the next offer.
  try {
    WriteDataGenDocument(ShareDir, table_, Settings());
  } catch (const std::exception&) {
  }
}

// Lists the kinds this column may use, given the column, its key status and the parent mode.
// Signals are blocked so SetTypeChanged does not react to the half-built list; ShowColumnRule then
// selects the stored kind.
void TfrmDataGenerate::SelectColumn(int row) {
  if (row < 0 || row >= static_cast<int>(cols_.size())) return;
  const TColParams& col = cols_[static_cast<size_t>(row)];
  // shownKinds_ maps combo indexes to kinds, and CurrentKind reads them back through it.
  shownKinds_ = AllowedKinds(col, InKey(col.ColumnName), mode_ == 1);
  {
    const QSignalBlocker quiet(cmbSetType);
    cmbSetType->clear();
    for (int32_t kind : shownKinds_) cmbSetType->addItem(Q(DataGenRuleNames[static_cast<size_t>(kind)]));
  }
  cmbSetType->setEnabled(true);
  ShowColumnRule();
}

// Reads the current item rather than taking a row, so callers must make the column current first.
// loading_ stays set for the whole fill and AtExit clears it even on an exception, so the change
// signals fired here store nothing.
void TfrmDataGenerate::ShowColumnRule() {
  const int row = lstColumn->indexOfTopLevelItem(lstColumn->currentItem());
  if (row < 0 || row >= static_cast<int>(cols_.size())) return;
  const TColParams& col = cols_[static_cast<size_t>(row)];
  const TDataGenColumn& rule = col.Rule;
  loading_ = true;
  AtExit done([this] { loading_ = false; });
  const auto kind = std::find(shownKinds_.begin(), shownKinds_.end(), rule.SetType);
  // A stored kind that is not among the allowed kinds falls back to the first allowed one.
  cmbSetType->setCurrentIndex(kind == shownKinds_.end() ? 0 : static_cast<int>(kind - shownKinds_.begin()));
  updNull->setValue(rule.NullPar);
  // A value of zero is shown as an empty field rather than "0".
  const auto number = [](double value) { return value == 0 ? QString() : Q(DataGenNumberText(value)); };
  txtNumFrom->setText(number(rule.NumFrom));
  txtNumTo->setText(number(rule.NumTo));
  txtMarume->setText(number(rule.Marume));
  // StrFull serves both the number page's zero fill and the string page's fill box;
  // StoreColumnRule reads whichever box belongs to the kind.
  chkZeros->setChecked(rule.StrFull);
  chkPrefix->setChecked(rule.FlgPrefix);
  txtPrefix->setText(Q(rule.StrPrefix));
  // A negative StrType shows the first string kind.
  cmbStrType->setCurrentIndex(std::max(rule.StrType, 0));
  chkStrFull->setChecked(rule.StrFull);
  txtStrDigit->setText(Q(rule.StrDigit));
  cmbDateType->setCurrentIndex(rule.DateType);
  // An invalid stored date leaves the picker as it was, initially today or one month ahead.
  if (rule.DateFrom.isValid()) dtpDateFrom->setDateTime(rule.DateFrom);
  if (rule.DateTo.isValid()) dtpDateTo->setDateTime(rule.DateTo);
  // The grid gets one row more than there are values, keeping the empty row that typing expands.
  grdIn->SetRowCount(static_cast<int>(rule.Variable.size()) + 1);
  for (int i = 0; i < grdIn->RowCount(); ++i)
    grdIn->SetCells(0, i, i < static_cast<int>(rule.Variable.size()) ? rule.Variable[static_cast<size_t>(i)] : "");
  std::string fixedText;
  // The memo shows the values line by line only for a fixed rule and is emptied for other kinds;
  // the pick grid above is filled from Variable whatever the kind.
  if (rule.SetType == dgFixed)
    for (const std::string& line : rule.Variable) fixedText += (fixedText.empty() ? "" : "\n") + line;
  txtVariable->Lines().SetTextStr(fixedText);
  cmbTemplate1->setCurrentText(Q(rule.Temp1));
  cmbTemplate2->setCurrentText(Q(rule.Temp2));
  txtTemplateSep->setText(Q(rule.TempSep));
  cmbLinkOwner->setCurrentText(Q(rule.LinkOwner));
  cmbLinkTable->setCurrentText(Q(rule.LinkTable));
  cmbLinkColumn->setCurrentText(Q(rule.LinkColumn));
  // The link page and the parent page both show the same LinkColumn field.
  cmbColumn->setCurrentText(Q(rule.LinkColumn));
  pnlPages->setCurrentIndex(PageOfKind(rule.SetType));
  ApplyKindControls();
}

int32_t TfrmDataGenerate::CurrentKind() const {
  const int index = cmbSetType->currentIndex();
  // dgNone is returned when nothing is selected or the index lies outside shownKinds_.
  return index < 0 || index >= static_cast<int>(shownKinds_.size()) ? dgNone : shownKinds_[static_cast<size_t>(index)];
}

// Runs on a user's choice of kind. It switches the page and sets kind-specific starting values
// with loading_ raised, so those changes store nothing; it then re-applies the enabling rules and
// stores once. It does nothing while ShowColumnRule is filling.
void TfrmDataGenerate::SetTypeChanged() {
  if (loading_) return;
  const int32_t kind = CurrentKind();
  {
    loading_ = true;
    AtExit done([this] { loading_ = false; });
    pnlPages->setCurrentIndex(PageOfKind(kind));
    // A sequence disables the upper bound and labels the unit field as the increment; random
    // numbers enable both bounds and call it the rounding unit.
    if (kind == dgSequence || kind == dgRandomNumber) {
      txtNumTo->setEnabled(kind == dgRandomNumber);
      lblMarume->setText(kind == dgSequence ? kSequenceUnit : kRoundingUnit);
    } else if (kind == dgDateSequence) {
      cmbDateType->setCurrentIndex(kDataGenDateOnly);
    } else if (kind == dgRandomString && cmbStrType->currentIndex() < 0) {
      cmbStrType->setCurrentIndex(dsLetters);
    } else if (kind == dgFixed || kind == dgNone) {
      // Fixed and none rules start with a NULL ratio of 0.
      updNull->setValue(0);
    }
  }
  ApplyKindControls();
  StoreColumnRule();
}

// Decides which controls apply from the column's type name, its NOT NULL and unique status and the
// current kind. loading_ is restored to its earlier value on exit, so this works both inside
// ShowColumnRule and on its own.
void TfrmDataGenerate::ApplyKindControls() {
  const int row = lstColumn->indexOfTopLevelItem(lstColumn->currentItem());
  if (row < 0 || row >= static_cast<int>(cols_.size())) return;
  const TColParams& col = cols_[static_cast<size_t>(row)];
  const std::string& type = col.TypeName;
  const int32_t kind = CurrentKind();
  const bool wasLoading = loading_;
  loading_ = true;
  AtExit done([this, wasLoading] { loading_ = wasLoading; });
  txtNumTo->setEnabled(kind == dgRandomNumber);
  lblMarume->setText(kind == dgSequence ? kSequenceUnit : kRoundingUnit);
  // A NULL ratio is allowed only for a nullable, non-unique column whose kind is neither none nor
  // fixed; otherwise it is forced to 0.
  updNull->setEnabled(!col.NotNull && !InUnique(col.ColumnName) && kind != dgNone && kind != dgFixed);
  if (!updNull->isEnabled()) updNull->setValue(0);
  // The digit controls apply only to string kinds up to dsFullWidth in cmbStrType's order.
  const bool digitsShown = cmbStrType->currentIndex() <= dsFullWidth;
  lblStrDigit->setVisible(digitsShown);
  txtStrDigit->setVisible(digitsShown);
  txtStrDigit->setEnabled(!chkStrFull->isChecked());
  lblStrDigit->setEnabled(!chkStrFull->isChecked());
  chkZeros->setEnabled(!DataGenIsNumericType(type));
  const bool prefixShown = IsCharacterType(type);
  chkPrefix->setVisible(prefixShown);
  txtPrefix->setVisible(prefixShown);
  txtPrefix->setEnabled(chkPrefix->isChecked());
  if (type == "DATE") cmbDateType->setCurrentIndex(kDataGenDateOnly);
  // The date kind can be chosen only for TIME and TIMESTAMP columns and not for a date sequence; a
  // DATE column is fixed to date only just above.
  cmbDateType->setEnabled(kind != dgDateSequence && (type == "TIME" || IsTimestampType(type)));
  dtpDateFrom->setEnabled(type == "DATE" || IsTimestampType(type));
  dtpDateTo->setEnabled(dtpDateFrom->isEnabled());
  // A date sequence has no end date.
  dtpDateTo->setVisible(kind != dgDateSequence);
  // Disabled text fields are cleared, so their values do not survive into the stored rule.
  for (QLineEdit* edit : std::initializer_list<QLineEdit*>{txtNumTo, txtStrDigit, txtPrefix})
    if (!edit->isEnabled()) edit->clear();
  // An empty link owner defaults to the table's own schema.
  if (kind == dgLink && DatagenText(cmbLinkOwner).empty()) cmbLinkOwner->setCurrentText(Q(schema_));
}

// Returns every cell of the single column with the trailing empty rows, the open row included,
// dropped; empty cells between values are kept.
std::vector<std::string> TfrmDataGenerate::GridLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < grdIn->RowCount(); ++i) lines.push_back(grdIn->Cells(0, i));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Builds a fresh rule from the controls for the current kind only, so fields belonging to other
// kinds fall back to their defaults on each store. NullPar is taken for every kind. The row's kind
// and summary columns are then updated.
void TfrmDataGenerate::StoreColumnRule() {
  if (loading_) return;
  QTreeWidgetItem* item = lstColumn->currentItem();
  const int row = lstColumn->indexOfTopLevelItem(item);
  if (row < 0 || row >= static_cast<int>(cols_.size())) return;
  TColParams& col = cols_[static_cast<size_t>(row)];
  TDataGenColumn rule;
  rule.Name = col.ColumnName;
  rule.SetType = CurrentKind();
  switch (rule.SetType) {
    case dgSequence:
    case dgRandomNumber:
      rule.NumFrom = static_cast<double>(txtNumFrom->AsFloat());
      rule.NumTo = static_cast<double>(txtNumTo->AsFloat());
      rule.Marume = static_cast<double>(txtMarume->AsFloat());
      // Check boxes count only where they apply: zero fill only when enabled, the prefix only when
      // shown.
      rule.StrFull = chkZeros->isEnabled() && chkZeros->isChecked();
      rule.FlgPrefix = chkPrefix->isVisible() && chkPrefix->isChecked();
      rule.StrPrefix = rule.FlgPrefix ? txtPrefix->text().toStdString() : std::string();
      break;
    case dgRandomString:
      rule.StrType = cmbStrType->currentIndex();
      rule.StrFull = chkStrFull->isChecked();
      rule.StrDigit = txtStrDigit->text().toStdString();
      break;
    case dgDateSequence:
    case dgRandomDate:
      rule.DateType = cmbDateType->currentIndex();
      rule.DateFrom = dtpDateFrom->dateTime();
      rule.DateTo = dtpDateTo->dateTime();
      break;
    case dgPick: rule.Variable = GridLines(); break;
    case dgFixed: {
      for (int i = 0; i < txtVariable->Lines().GetCount(); ++i) rule.Variable.push_back(txtVariable->Lines().Get(i));
      break;
    }
    case dgTemplate:
      rule.Temp1 = DatagenText(cmbTemplate1);
      rule.Temp2 = DatagenText(cmbTemplate2);
      rule.TempSep = txtTemplateSep->text().toStdString();
      break;
    case dgLink:
      rule.LinkOwner = DatagenText(cmbLinkOwner);
      rule.LinkTable = DatagenText(cmbLinkTable);
      rule.LinkColumn = DatagenText(cmbLinkColumn);
      break;
    case dgParent: rule.LinkColumn = DatagenText(cmbColumn); break;
    default: break;
  }
  rule.NullPar = updNull->value();
  col.Rule = std::move(rule);
  item->setText(lcKind, Q(DataGenRuleNames[static_cast<size_t>(col.Rule.SetType)]));
  item->setText(lcSummary, Q(ColumnRuleSummary(col)));
}

// Tests an expression by opening the probe from FixedValueProbeSQL in a fresh transaction. Any
// open transaction is committed first, and on exit the probe's transaction is rolled back and a
// new one begun, whatever happened. A database error means the expression does not work; other
// exceptions propagate.
bool TfrmDataGenerate::FixedValueWorks(const std::string& expression) {
  TovSQLConnection& connection = ConnectionWindow->Module().Connection;
  if (connection.InTransaction()) connection.CommitTrans();
  connection.BeginTrans();
  AtExit rollback([&connection] {
    RunReported([&connection] {
      if (connection.InTransaction()) connection.RollbackTrans();
      connection.BeginTrans();
    });
  });
  try {
    TovSQLQuery probe(&connection);
    probe.SetParamCheck(false);
    probe.SetSQL(FixedValueProbeSQL(expression));
    probe.Open();
    probe.Close();
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}

// The first problem from InputCheck is shown and its control focused. A string-digit problem
// focuses that field without changing tabs; the others switch to the option tab first, and a
// column problem makes that column's row current.
bool TfrmDataGenerate::CheckInput() {
  const std::optional<TDataGenProblem> problem =
      InputCheck(Settings(), cols_, [this](const std::string& expression) { return FixedValueWorks(expression); });
  if (!problem) return true;
  MsgBox(problem->Message, MB_OK | MB_ICONWARNING);
  if (problem->Focus == TDataGenFocus::StrDigit) {
    txtStrDigit->setFocus();
    return false;
  }
  pgcMain->setCurrentWidget(tabOption);
  switch (problem->Focus) {
    case TDataGenFocus::Count: txtCount->setFocus(); break;
    case TDataGenFocus::MasterTable: cmbMasterTable->setFocus(); break;
    case TDataGenFocus::ChildCount: txtCountFrom->setFocus(); break;
    default:
      if (problem->Column >= 0) lstColumn->setCurrentItem(lstColumn->topLevelItem(problem->Column));
      lstColumn->setFocus();
      break;
  }
  return false;
}

// Shows either the log memo or the data frame, never both, and brings the result tab forward.
void TfrmDataGenerate::ShowLog(bool log) {
  txtLog->setVisible(log);
  fraData->setVisible(!log);
  pgcMain->setCurrentWidget(tabResult);
}

void TfrmDataGenerate::AppendLog(const std::string& line) {
  txtLog->Lines().Add(line);
  // The last row in sight, a wrapped line's last part with it.
  txtLog->SetRowCol(std::max(0, txtLog->Rows().GetCount() - 1), 0);
}

// The steps are: commit the active edit, check, confirm, save the settings, run. Settings are
// saved only after the confirmation, so a cancelled run leaves the file as it was.
void TfrmDataGenerate::actExecuteExecute() {
  FlushActiveControl();
  if (!CheckInput()) return;
  if (MsgBox(kRunQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  SaveSettings();
  ShowLog(true);
  RunWithEscapeHint(&TfrmDataGenerate::RunGeneration);
}

// The hint is hidden by AtExit even when the run throws.
void TfrmDataGenerate::RunWithEscapeHint(void (TfrmDataGenerate::*run)()) {
  lblEscape->setVisible(true);
  AtExit hide([this] { lblEscape->setVisible(false); });
  (this->*run)();
}

// The log is cleared before a normal run but kept in parent mode. Template words are loaded into
// the columns, the INSERT and link queries are built, and the port gets Escape polling, log output
// and an error prompt that also returns the user's ignore-later choice.
void TfrmDataGenerate::RunGeneration() {
  TSqlWaitCursor wait;
  if (mode_ != 1) txtLog->Lines().Clear();
  TovSQLConnection& connection = ConnectionWindow->Module().Connection;
  const TDataGenDocument settings = Settings();
  LoadTemplateWords(cols_, ShareDir);
  // The empty last argument inserts into the table itself; the test run passes its temporary table
  // here.
  const std::string insert = BuildInsertSQL(cols_, schema_, table_, "");
  const std::vector<std::string> links = BuildLinkQueries(cols_);
  TSeededRandom random(RunSeed());
  TDataGenQueryPort port(
      connection, cols_, links, mode_ == 1 ? DataGenParentSQL(settings.MastOwner, settings.MastTable) : std::string(),
      random,
      {IsEscapePressed, [this](const std::string& line) { AppendLog(line); },
       [](bool& ignoreLater) {
         // The ignore-later box starts unchecked on each prompt.
         TCheckList checks{{kDataGenIgnoreErrors, false}};
         const int answer = MsgBoxWithChecks(kDataGenErrorQuestion, MB_YESNO | MB_ICONWARNING, checks);
         ignoreLater = checks.front().checked;
         return answer == IDYES;
       }});
  TovMainWindow* main = MainWindow();
  if (main) main->ShowProgress(0, 0);
  // The finishing steps run however the run ends; their own failure is shown.
  AtExit finish([&] {
    RunReported([&] {
      if (main) main->ShowObjectCount();
      port.FreeQueries();
      if (connection.InTransaction()) connection.RollbackTrans();
      connection.BeginTrans();
    });
  });
  TDataGenRowInput input;
  input.ShortDateFormat = ShortDateFormat;
  if (mode_ == 1)
    RunDependent(cols_, insert, settings.CountF, settings.CountT, AppOption.DataGenCommit, random, input, port);
  else
    RunNormal(cols_, insert, settings.Count, AppOption.DataGenCommit, random, input, port);
}

// Picks the space for the temporary table. At or above kServerLevelWithSpaces it uses the table's
// own space when the query returns a non-empty one; otherwise it takes the first DB space, or an
// empty string when there is none.
std::string TfrmDataGenerate::TestTableSpace() {
  // A server without storage management places it on its default space.
  if (ConnectionWindow->LevelReduced()) return {};
  if (ConnectionWindow->Level() >= kServerLevelWithSpaces) {
    TovSQLQuery& q = ConnectionWindow->OpenSQLParams(
        kDataGenTableSpaceSQL, {ConnectionWindow->Module().GetDataSourceName(), schema_, table_});
    if (!q.Eof() && !q.AsString(size_t{0}).empty()) return q.AsString(size_t{0});
  }
  std::vector<std::string> spaces;
  ConnectionWindow->GetDBSpaceList(spaces);
  return spaces.empty() ? std::string() : spaces.front();
}

void TfrmDataGenerate::btnTestClick() {
  FlushActiveControl();
  if (!CheckInput()) return;
  if (MsgBox(kDatagenTestQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  SaveSettings();
  // False shows the data frame instead of the log.
  ShowLog(false);
  RunWithEscapeHint(&TfrmDataGenerate::RunTestRows);
}

// Creates the test table, named from the table and the current time, between commits, and an
// AtExit drops it between commits whatever happens. The INSERT targets the test table. The port
// writes no log and its error prompt always answers false. In parent mode a runner exception is
// shown in a message and the run returns; in normal mode it propagates.
void TfrmDataGenerate::RunTestRows() {
  TSqlWaitCursor wait;
  TovSQLConnection& connection = ConnectionWindow->Module().Connection;
  const TDataGenDocument settings = Settings();
  const std::string name = DataGenTestTableName(table_, QDateTime::currentDateTime());
  const std::string target = DataGenTestTarget(schema_, name);
  ConnectionWindow->ExecSQL("COMMIT");
  ConnectionWindow->ExecSQL(DataGenTestCreateSQL(schema_, name, cols_, TestTableSpace()));
  ConnectionWindow->ExecSQL("COMMIT");
  // The temporary table goes whatever happens to the rows.
  AtExit drop([&] {
    RunReported([&] {
      ConnectionWindow->ExecSQL("COMMIT");
      ConnectionWindow->ExecSQL("DROP TABLE " + target);
      ConnectionWindow->ExecSQL("COMMIT");
    });
  });
  LoadTemplateWords(cols_, ShareDir);
  const std::string insert = BuildInsertSQL(cols_, schema_, table_, target);
  const std::vector<std::string> links = BuildLinkQueries(cols_);
  TSeededRandom random(RunSeed());
  TDataGenQueryPort port(
      connection, cols_, links, mode_ == 1 ? DataGenParentSQL(settings.MastOwner, settings.MastTable) : std::string(),
      random, {IsEscapePressed, [](const std::string&) {}, [](bool&) { return false; }});
  AtExit free([&port] { RunReported([&port] { port.FreeQueries(); }); });
  // A transaction is begun only when none is open.
  if (!connection.InTransaction()) connection.BeginTrans();
  const TDataGenTestPlan plan{mode_ == 1, settings.Count, settings.CountF, settings.CountT};
  TDataGenRowInput input;
  input.ShortDateFormat = ShortDateFormat;
  if (mode_ == 1) {
    try {
      RunTest(cols_, insert, plan, random, input, port);
    } catch (const std::exception& error) {
      MsgBox(error.what(), MB_OK);
      return;
    }
  } else {
    RunTest(cols_, insert, plan, random, input, port);
  }
  // Read before the commit that empties the temporary table.
  fraData->SetSQL("SELECT * FROM " + target);
  fraData->PrepareSQL();
  fraData->OpenData();
  // All of its at most 100 rows, so that no cursor holds the table it drops.
  fraData->cdsData.RecordCount();
  fraData->SetEditing(false);
}

// Builds the window and turns the data frame into a viewer: its queries are closed, the update,
// export, insert and delete buttons are hidden and title sorting is off. It sets the target names
// and a one-month date range, loads the columns, applies the control options and shows the form
// modally. QPointer and AtExit delete the form on return or exception, and delete nothing if the
// form is already gone.
void ShowDataGenerate(TovConnectionWindow& connection, const std::string& schema, const std::string& table) {
  QPointer<TfrmDataGenerate> form = new TfrmDataGenerate(connection, schema, table);
  AtExit release([&form] { delete form.data(); });
  form->fraData->qryData.Close();
  form->fraData->qryLob.Close();
  form->ShowLog(true);
  form->fraData->setVisible(false);
  for (QAction* button : {form->fraData->btnUpdate, form->fraData->btnExcel, form->fraData->btnCopy,
                          form->fraData->btnIns, form->fraData->btnDel})
    if (button) button->setVisible(false);
  // Title clicks sort nothing here.
  if (form->fraData->grdData1) form->fraData->grdData1->OnTitleClick = nullptr;
  if (form->fraData->grdData2) form->fraData->grdData2->OnTitleClick = nullptr;
  form->cmbSchema->setCurrentText(Q(schema));
  form->cmbMasterSchema->setCurrentText(Q(schema));
  form->txtName->setText(Q(table));
  form->pgcMain->setCurrentWidget(form->tabOption);
  // The range starts at midnight today.
  const QDateTime today(QDate::currentDate(), QTime(0, 0));
  form->dtpDateFrom->setDateTime(today);
  form->dtpDateTo->setDateTime(today.addMonths(kMonthAhead));
  form->LoadColumns();
  ApplyControlOptions(form->grdIn);
  ApplyEditorOptionsVariant(*form->txtLog, TEditorOptionsVariant::WrappedLog);
  ApplyEditorOptionsVariant(*form->txtVariable, TEditorOptionsVariant::Bare);
  form->grdIn->ClearData();
  ShowModalForm(*form, connection.Window());
}

#include "moc_fdatagen.cpp"
