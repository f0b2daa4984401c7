#include "sqlwork/fsql.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/fmainactcore.h"
#include "app/core/ovlinebreak.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/memory.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "sqlwork/core/fexecscrcore.h"
#include "sqlwork/core/fsqllogcore.h"
#include "sqlwork/fsqllog.h"
#include "sqlwork/ovconncombo.h"
#include "sqlwork/ovsqlbld.h"
#include "sqlwork/rexplan.h"
#include "sqlwork/runbar.h"
#include "sqlwork/sqlactions.h"
#include "ui/core/rdatacore.h"
#include "ui/ovgrid.h"
#include "ui/ovmenubar.h"
#include "ui/ovpages.h"
#include "ui/ovstdctl.h"
#include "ui/ovtoolbar.h"
#include "ui/zarurctl.h"

namespace {

constexpr char kSqlCaption[] = "SQL 実行";
constexpr char kSqlCaptionPrefix[] = "SQL 実行 - ";
constexpr char kSqlSizeKey[] = "EXECSQL";
constexpr char kSQLHeightValue[] = "SQLHeight";
constexpr char kColWidthKey[] = "SQL";
constexpr char kDefaultScriptName[] = "Script.sql";
constexpr char kSavedMessage[] = "ファイルに出力しました。";
constexpr char kTypedTextQuestion[] = "情報が変更されています。保存しますか？";
constexpr char kBinaryQuestion[] = "\nはテキストファイルではないようです。テキストとして開きますか？";
// The reading's progress counts kilobytes.
constexpr int64_t kProgressUnit = 1024;
constexpr char kPlanCaption[] = "実行計画";
constexpr char kPlanHint[] = "実行計画|実行計画を表示します。";
constexpr int kSqlWindowImage = 10;
constexpr int kSqlHelp = 30100;
constexpr int kSQLPanelMinHeight = 30;
// The editor keeps three quarters of the room under the tool bar.
constexpr int kSqlHeightQuarters = 4;
constexpr int kSqlPaneQuarters = 3;
// The bind-variable grid takes a third of the editor panel.
constexpr int kParamGridShare = 3;
constexpr int kSqlNameColumn = 0;
constexpr int kValueColumn = 1;

constexpr TActionSpec kSqlExec = {"実行(&E)",
                               "入力したSQL文を実行します。|入力したSQL文を実行します。"
                               "複数のSQLを実行する場合は/(スラッシュ)行で区切ります。",
                               28};
constexpr TActionSpec kPrev = {"前(&P)", "前の履歴を表示します。|前の履歴を表示します。", 29};
constexpr TActionSpec kNext = {"次(&N)", "次の履歴を表示します。|次の履歴を表示します。", 30};
constexpr TActionSpec kLog = {"履歴(&L)",
                              "過去に実行したSQL文を一覧表示します。|過去に実行したSQL文を一覧表示します。", 86};
constexpr TActionSpec kOpen = {"開く(&O)", "開く|SQLスクリプトファイルを開きます。", 17};
constexpr TActionSpec kSave = {"保存(&S)", "保存|入力したSQL文をスクリプトファイルとして保存します。", 18};
constexpr TActionSpec kSqlExit = {"終了(&X)", "画面を閉じます。|画面を閉じます。", 42};

// Offset of the name cells' texts from the cell's left and top.
constexpr int kNameCellMargin = 2;

// The name cells of the bind-variable grid look like buttons and are never
// typed into.
class TParamNameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->fillRect(option.rect, option.palette.button());
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->drawText(option.rect.adjusted(kNameCellMargin, kNameCellMargin, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
  }
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

int KiloBytes(int64_t bytes) { return static_cast<int>(bytes / kProgressUnit); }

}  // namespace

TfrmSQL::TfrmSQL(TovConnectionWindow& connection) : TovForm(connection) {
  setObjectName("frmSQL");
  setWindowTitle(QString::fromUtf8(kSqlCaption));
  SetDesignSize(kRunWindowWidth, kRunWindowHeight);
  setupUi();
  ShowRunWindow(*this, kSqlWindowImage, kSqlHelp);
  fraData->ColWidthKey = kColWidthKey;
  AddQuery(&qrySQL);
  FillConnections();
  if (const int entry = EntryOfWindow(*cmbDBName, connection.Window()); entry >= 0) cmbDBName->setCurrentIndex(entry);
  cmbDBNameSelect();
  // The first size shows the whole bar.
  if (const int wide = RunBarWidth(*this, *tolCmd); wide > width()) SetDesignSize(wide, height());
  txtSeparater->setText(Q(AppOption.Separator));
  actExecUpdate();
  actSaveUpdate();
  TaskButtonClick();
  txtSQL->setFocus();
}

void TfrmSQL::setupUi() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  MakeActions(*this, {{actExec, kSqlExec},
                      {actPrev, kPrev},
                      {actNext, kNext},
                      {actLog, kLog},
                      {actOpen, kOpen},
                      {actSave, kSave},
                      {actExit, kSqlExit}});

  mnuMain = AddRunMenu(*this, "SQL実行(&O)", actExec);
  mnuMain->addSeparator();
  mnuMain->addActions({actPrev, actNext, actLog});
  mnuMain->addSeparator();
  mnuMain->addActions({actOpen, actSave});

  tolCmd = AddRunBar(*this, {actExec, actPrev, actNext, actLog, actExit});
  btnExplan = new QToolButton(tolCmd);
  btnExplan->setText(QString::fromUtf8(kPlanCaption));
  btnExplan->setCheckable(true);
  btnExplan->setToolTip(Q(ShortHint(kPlanHint)));
  btnExplan->setStatusTip(Q(LongHint(kPlanHint)));
  btnExplan->setMinimumWidth(kTextButtonWidth);
  tolCmd->addWidget(btnExplan);
  tolCmd->addSeparator();
  for (QAction* action : {actOpen, actSave}) {
    tolCmd->addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(action)))
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  const TRunBarTail tail = AddRunBarTail(*tolCmd, *this);
  pnlName = tail.NameLabel;
  cmbDBName = tail.DataSource;
  lblSeparater = tail.SeparatorLabel;
  txtSeparater = tail.Separator;
  txtSeparater->SetCharCase(ecUpperCase);
  layout->addWidget(tolCmd);

  splSQL = new QSplitter(Qt::Vertical, this);
  splSQL->setChildrenCollapsible(false);
  pnlSQL = new QWidget(splSQL);
  pnlSQL->setMinimumHeight(kSQLPanelMinHeight);
  auto* sqlLayout = new QHBoxLayout(pnlSQL);
  sqlLayout->setContentsMargins(0, 0, 0, 0);
  splParam = new QSplitter(Qt::Horizontal, pnlSQL);
  txtSQL = new TovMemo(splParam);
  ShowCaretInStatusBar(*txtSQL);
  grdParam = new TovStringGrid(splParam);
  grdParam->SetColCount(2);
  grdParam->SetRowCount(2);
  grdParam->SetFixedRows(1);
  grdParam->SetFixedCols(0);
  grdParam->hide();
  sqlLayout->addWidget(setupBuilder(splParam));
  pagData = new TovPageControl(splSQL);
  fraData = new TfraData(*this, Connection(), pagData);
  pagData->addTab(fraData, QString::fromUtf8(kResultPageCaption));
  // A result page's frame is made when the page is first shown.
  pagData->MakePage = [this](int index) -> QWidget* {
    TResultPage& page = resultPages_[static_cast<size_t>(index - 1)];
    auto* frame = new TfraData(std::move(page.Kept), pagData->PageParent());
    frame->setObjectName(QStringLiteral("fraData") + QString::number(page.Statement));
    return frame;
  };
  pagExplan = new QTabWidget(splSQL);
  tabExplan = new QWidget();
  auto* explanLayout = new QVBoxLayout(tabExplan);
  explanLayout->setContentsMargins(0, 0, 0, 0);
  fraExplan = new TfraExplan(*this, tabExplan);
  explanLayout->addWidget(fraExplan);
  pagExplan->addTab(tabExplan, QString::fromUtf8(kPlanCaption));
  pagExplan->hide();
  splSQL->addWidget(pnlSQL);
  splSQL->addWidget(pagData);
  splSQL->addWidget(pagExplan);
  layout->addWidget(splSQL, 1);

  connect(actExec, &QAction::triggered, this, [this] { RunReported([this] { actExecExecute(nullptr); }); });
  ConnectReported<TfrmSQL>(*this, {{actPrev, &TfrmSQL::actPrevExecute},
                                    {actNext, &TfrmSQL::actNextExecute},
                                    {actLog, &TfrmSQL::actLogExecute},
                                    {actOpen, &TfrmSQL::actOpenExecute},
                                    {actSave, &TfrmSQL::actSaveExecute}});
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });
  connect(cmbDBName, &QComboBox::activated, this, [this] { cmbDBNameSelect(); });
  connect(btnExplan, &QToolButton::toggled, this, [this] { btnExplanClick(); });
  txtSQL->OnTextChange = [this] {
    actExecUpdate();
    actSaveUpdate();
    SQLDesign->UpdateEnabled();
  };
  // Only the value column is typed into.
  grdParam->setItemDelegateForColumn(kSqlNameColumn, new TParamNameDelegate(grdParam));
  connect(grdParam->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // A key typed at once after a click on the value cell opens its editor
    // with that key: a click on the current cell waits for no double click.
    grdParam->setEditTriggers(current.column() == kValueColumn
                                  ? QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
  });
}

TovSQLConnection* TfrmSQL::Connection() const {
  return ConnectionWindow ? &ConnectionWindow->Module().Connection : nullptr;
}

std::vector<std::string> TfrmSQL::EditorLines() const {
  std::vector<std::string> lines;
  const TEditorStrings& editorLines = txtSQL->Lines();
  lines.reserve(static_cast<size_t>(editorLines.GetCount()));
  for (int i = 0; i < editorLines.GetCount(); ++i) lines.push_back(editorLines.Get(i));
  return lines;
}

// ---- the run ----

void TfrmSQL::actExecExecute(QObject* sender) {
  (void)sender;
  struct TAfterRun {
    TovMemo& editor;
    ~TAfterRun() { editor.CloseCodeAssist(); }
  } after{*txtSQL};
  TSqlWaitCursor wait;
  // The whole text goes into the history, also when a selection runs.
  if (txtSQL->Modified() && AppOption.SQLBuf > 0) {
    RecordSQLLog(EditorLines());
    LogIndex = 0;
  }
  txtSQL->SetModified(false);
  KeepText();
  const std::string selected = txtSQL->SelText();
  // A selection's lines are counted from the editor row it starts on.
  runFirstRow_ = 0;
  if (AppOption.UsePartial && !selected.empty()) {
    const std::string before = txtSQL->Text().substr(0, static_cast<size_t>(txtSQL->SelStart()));
    for (size_t at = before.find(kLineBreak); at != std::string::npos; at = before.find(kLineBreak, at + 2))
      ++runFirstRow_;
  }
  std::vector<std::string> lines = EditorLines();
  std::vector<std::string> breaks;
  if (!fileBreaks_.empty() && txtSQL->Rows().TextSerial() == fileSerial_) {
    breaks = EditedLineBreaks(lines, fileLines_, fileBreaks_);
    breaks.erase(breaks.begin(), breaks.begin() + std::min<ptrdiff_t>(runFirstRow_, std::ssize(breaks)));
  }
  Runner.Run(ExecutedLines(std::move(lines), selected, AppOption.UsePartial), txtSeparater->text().toStdString(),
             btnExplan->isChecked() ? static_cast<TPlanFramePort*>(this) : nullptr, runFirstRow_, breaks);
  // A script's lines and each statement's working state are freed now;
  // what is shown stays.
  platform::ReturnFreeMemory();
}

void TfrmSQL::btnExplanClick() {
  // The plan page takes the results' place and room.
  QList<int> sizes = splSQL->sizes();
  const bool plan = btnExplan->isChecked();
  pagData->setVisible(!plan);
  pagExplan->setVisible(plan);
  if (sizes.size() > 2) {
    std::swap(sizes[1], sizes[2]);
    splSQL->setSizes(sizes);
  }
  txtSQL->CloseCodeAssist();
}

std::vector<std::string> TfrmSQL::SetPlanSQL(const std::string& text) {
  fraExplan->SetSQL(text);
  std::vector<std::string> names;
  for (const TovParameter& parameter : fraExplan->qryData.Parameters()) names.push_back(parameter.Name);
  return names;
}

void TfrmSQL::ExecutePlan() {
  try {
    fraExplan->Execute();
  } catch (const EAbort&) {
  }
}

void TfrmSQL::actExecUpdate() {
  // Enough of the text to tell it from one line break.
  actExec->setEnabled(ExecEnabled(txtSQL->Lines().GetTextHead(std::string_view(kLineBreak).size() + 1)));
}

TTransactionPort& TfrmSQL::Transactions() {
  if (!ConnectionWindow) throw EDatabaseError(kNotConnected);
  return transactions_.emplace(ConnectionWindow->Module().Connection);
}

void TfrmSQL::ForEachKeptResult(const std::function<void(TResultData&)>& step) {
  for (const TResultPage& page : resultPages_) step(*page.Result);
  if (spare_) step(*spare_);
}

void TfrmSQL::DiscardResults() {
  // A change typed into a result is written before its page goes.
  ForEachKeptResult([](TResultData& result) { result.CloseData(); });
  pagData->removePagesFrom(1);
  resultPages_.clear();
  spare_.reset();
  current_ = nullptr;
}

std::vector<std::string> TfrmSQL::PrepareStatement(int index, bool ownFrame, const std::string& text,
                                                   bool paramCheck) {
  // Each result kept grows the heap a little; its pages come in at once.
  platform::PrefaultHeapGrowth();
  TResultData* result = &fraData->Result();
  if (!ownFrame) {
    // A statement without a result set leaves its result to the next one:
    // only result sets take pages, and a page makes its frame when first
    // shown.
    if (!spare_) {
      spare_ = std::make_unique<TResultData>(*this, Connection());
      spare_->ColWidthKey = kColWidthKey;
    }
    // The grids of the run's pages stand as the first page's do.
    spare_->VerticalShown = fraData->VerticalShown;
    spareStatement_ = index;
    result = spare_.get();
  }
  current_ = result;
  result->CloseData();
  result->AfterOpenClose();
  result->qryData.Close();
  result->qryData.ClearParameters();
  result->qryData.SetParamCheck(paramCheck);
  result->qryData.SetSQL(text);
  std::vector<std::string> names;
  for (const TovParameter& parameter : result->qryData.Parameters()) names.push_back(parameter.Name);
  return names;
}

void TfrmSQL::BindValues(const std::vector<std::string>& values) {
  // A plan run has no statement frame; its values go to the plan's query.
  std::vector<TovParameter>& parameters = (current_ ? current_->qryData : fraExplan->qryData).Parameters();
  for (size_t i = 0; i < parameters.size() && i < values.size(); ++i) parameters[i].Value = Q(values[i]);
}

void TfrmSQL::OpenResult(const std::string& text) {
  current_->SetSQL(text);
  current_->SetEditing(!current_->cdsData.ReadOnly && current_->UpdateMode());
  current_->OpenData();
}

void TfrmSQL::AddResultPage(const std::string& caption) {
  // Only the spare holds a result after the first.
  resultPages_.push_back({spare_.get(), std::move(spare_), spareStatement_});
  pagData->addTab(Q(caption));
}

int TfrmSQL::ExecStatement() {
  current_->SetSQL("");
  return current_->qryData.ExecSQL();
}

void TfrmSQL::FinishStatement() {
  if (current_->cdsData.ReadOnly) current_->SetUpdateMode(false);
}

void TfrmSQL::ShowErrorPosition(int firstLine, int lastLine, const std::string& message) {
  txtSQL->setFocus();
  TovForm::ShowErrorPosition(*txtSQL, qrySQL, firstLine + runFirstRow_, lastLine + runFirstRow_, message);
}

void TfrmSQL::SetStatusText(const std::string& text) {
  if (MainWindow()) MainWindow()->SetStatusText(kStatusMessagePanel, text);
}

TParamGrid TfrmSQL::ParamGrid() const {
  TParamGrid grid;
  grid.Visible = !grdParam->isHidden();
  for (int row = 1; row < grdParam->RowCount(); ++row) {
    grid.Names.push_back(grdParam->Cells(kSqlNameColumn, row));
    grid.Values.push_back(grdParam->Cells(kValueColumn, row));
  }
  return grid;
}

void TfrmSQL::ShowParamGrid(const TParamGrid& grid) {
  if (!grid.Visible) {
    grdParam->hide();
    return;
  }
  // Shown before it is sized and focused: a hidden grid has no width, and
  // bringing the value cell into view there scrolls its titles away.
  if (grdParam->isHidden()) {
    grdParam->show();
    const int width = pnlSQL->width() / kParamGridShare;
    splParam->setSizes({pnlSQL->width() - width, width});
    // The value column fills the client area: a wider one scrolls the
    // names out of view as soon as a value cell is shown whole.
    grdParam->setColumnWidth(kValueColumn, grdParam->viewport()->width() - grdParam->columnWidth(kSqlNameColumn) - 1);
  }
  grdParam->SetRowCount(static_cast<int>(grid.Names.size()) + 1);
  grdParam->SetCells(kSqlNameColumn, 0, kBindNameCaption);
  grdParam->SetCells(kValueColumn, 0, kBindValueCaption);
  for (size_t r = 0; r < grid.Names.size(); ++r) {
    grdParam->SetCells(kSqlNameColumn, static_cast<int>(r) + 1, grid.Names[r]);
    grdParam->SetCells(kValueColumn, static_cast<int>(r) + 1, grid.Values[r]);
  }
  grdParam->SetFixedRows(1);
  grdParam->FocusCell(kValueColumn, 1);
}

int TfrmSQL::LastLineIndex() const { return txtSQL->Lines().GetCount() - 1; }

// ---- history ----

void TfrmSQL::LoadLogEntry(int index) {
  TSqlWaitCursor wait;
  txtSQL->Clear();
  txtSQL->Lines().Assign(ReadSQLLogEntry(index));
  // An entry run unchanged is not recorded again.
  txtSQL->SetModified(false);
  txtSQL->GetUndoObj().Clear();
  txtSQL->SetRow(0);
  txtSQL->SetCol(0);
  KeepText();
  RebuildDesign();
}

void TfrmSQL::actPrevExecute() {
  const int index = PrevLogIndex(LogIndex, static_cast<int>(SQLLogFiles.size()));
  if (index != LogIndex) {
    LogIndex = index;
    LoadLogEntry(index);
  }
  txtSQL->CloseCodeAssist();
}

void TfrmSQL::actNextExecute() {
  const int index = NextLogIndex(LogIndex, static_cast<int>(SQLLogFiles.size()));
  if (index != LogIndex) {
    LogIndex = index;
    // Past the newest entry the editor is left empty.
    if (index >= 0)
      LoadLogEntry(index);
    else
      txtSQL->Clear();
  }
  txtSQL->CloseCodeAssist();
}

void TfrmSQL::actLogExecute() {
  const int index = ShowSQLLog(this);
  if (index < 0) return;
  LogIndex = index;
  LoadLogEntry(index);
}

// ---- files ----

// A file that looks binary is read only when the user says so; Esc stops
// the reading, and the files read before stay in the editor. The editor's
// text, and its undo, go only when the first file has been read: a file
// declined or a reading stopped leaves the text as it was.
void TfrmSQL::LoadFiles(std::vector<std::string> fileNames) {
  std::sort(fileNames.begin(), fileNames.end());
  std::vector<std::string> lines;
  std::vector<std::string> breaks;
  TProgressPace pace;
  bool shown = false;
  const auto progress = [&](int64_t done, int64_t total) {
    if (!pace.Due()) return true;
    if (MainWindow()) MainWindow()->ShowProgress(KiloBytes(done), KiloBytes(total));
    shown = true;
    return !IsEscapePressed();
  };
  const auto clearProgress = [&] {
    if (shown) SetStatusText("");
  };
  try {
    for (const std::string& name : fileNames) {
      constexpr int kAskFlags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
      if (platform::StartsAsBinary(name) && MsgBox(name + kBinaryQuestion, kAskFlags) != IDYES) continue;
      const std::optional<std::string> text = platform::ReadTextFile(name, progress, platform::CtrlZ::EndsText);
      if (!text) break;
      for (std::string& line : StatementLines(*text)) lines.push_back(std::move(line));
      for (const TScriptLine& line : ScriptFileLines(*text)) breaks.emplace_back(line.End);
      breaks.resize(lines.size());
      txtSQL->Lines().Assign(lines);
      fileLines_ = lines;
      fileBreaks_ = breaks;
      fileSerial_ = txtSQL->Rows().TextSerial();
      txtSQL->GetUndoObj().Clear();
      txtSQL->SetRow(0);
      txtSQL->SetCol(0);
      KeepText();
    }
  } catch (...) {
    clearProgress();
    throw;
  }
  clearProgress();
  RebuildDesign();
}

void TfrmSQL::actOpenExecute() {
  const platform::FileRequest request{platform::FileDialogKind::Open, "", "", "", kSQLFileFilter};
  const std::vector<std::string> names = platform::Dialogs().ShowFiles(request);
  if (!names.empty()) LoadFiles(names);
}

std::string TfrmSQL::StatementSeparator() const { return NextRunSeparator(txtSeparater->text().toStdString()); }

void TfrmSQL::WMDropFiles(const std::vector<std::string>& fileNames) { LoadFiles(fileNames); }

void TfrmSQL::actSaveExecute() { SaveTextAs(); }

bool TfrmSQL::SaveTextAs() {
  const platform::FileRequest request{platform::FileDialogKind::Save, "", "", kDefaultScriptName, kSQLFileFilter};
  const std::optional<std::string> name = platform::Dialogs().ShowFile(request);
  if (!name) return false;
  txtSQL->Lines().SaveToFile(*name);
  KeepText();
  MsgBox(kSavedMessage, MB_ICONINFORMATION);
  return true;
}

void TfrmSQL::KeepText() { keptText_ = txtSQL->Text(); }

void TfrmSQL::actSaveUpdate() { actSave->setEnabled(!txtSQL->Lines().GetTextHead(1).empty()); }

void TfrmSQL::dragEnterEvent(QDragEnterEvent* event) { AcceptUrlDrag(*event); }

void TfrmSQL::dropEvent(QDropEvent* event) {
  const std::vector<std::string> names = DroppedFiles(*event);
  if (!names.empty()) RunReported([&] { WMDropFiles(names); });
}

// ---- connections ----

void TfrmSQL::FillConnections() { FillConnectionCombo(*cmbDBName, MainWindow()); }

void TfrmSQL::cmbDBNameSelect() {
  const int index = cmbDBName->currentIndex();
  if (index < 0) return;
  TovConnectionWindow* connection = ConnectionOfEntry(*cmbDBName, index);
  if (!connection) return;
  SetConnectionWindow(connection);
  // Closing the connection window closes its SQL windows first.
  SetFormOwner(this, connection->Window());
  // The plan tool runs on the local server only.
  btnExplan->setEnabled(!connection->IsRemote());
  if (connection->IsRemote()) btnExplan->setChecked(false);
  TovSQLConnection* sql = &connection->Module().Connection;
  SQLDesign->SetConnection(connection);
  fraData->SetConnection(sql);
  ForEachKeptResult([sql](TResultData& result) {
    if (TfraData* frame = result.Frame())
      frame->SetConnection(sql);
    else
      result.SetConnection(sql);
  });
  const std::string label = cmbDBName->itemText(index).toStdString();
  setWindowTitle(Q(kSqlCaptionPrefix + label));
  SetTaskCaption(label);
}

// The window follows its connection window itself, not the entry's text:
// two logons of one user to one data source share a label.
void TfrmSQL::DBChange(QObject* sender) {
  (void)sender;
  TovConnectionWindow* current = ConnectionOfEntry(*cmbDBName, cmbDBName->currentIndex());
  if (!RefillConnectionCombo(*cmbDBName, MainWindow(), current ? current->Window() : nullptr)) Frame()->close();
}

// ---- window ----

bool TfrmSQL::CloseQuery() {
  // Typed text is kept or given up by the user, never dropped unasked.
  if (txtSQL->Text() != keptText_) {
    const int answer = MsgBox(kTypedTextQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
      bool saved = false;
      RunReported([this, &saved] { saved = SaveTextAs(); });
      if (!saved) return false;
    }
  }
  // No change typed into a result is left behind unwritten.
  RunReported([this] {
    fraData->CloseData();
    ForEachKeptResult([](TResultData& result) { result.CloseData(); });
  });
  fraData->grdData1->SetDataSet(nullptr);
  fraData->grdData2->SetDataSet(nullptr);
  SetStatusText("");
  return TovForm::CloseQuery();
}

void TfrmSQL::LoadWindowSize() {
  LoadWindowSizeFrom(kSqlSizeKey);
  platform::KeyScope key(AppRegistry);
  if (AppRegistry.OpenKey(GuiKey(kSqlSizeKey), true)) {
    const int room = std::max(height() - tolCmd->height(), 0);
    const int quarter = room / kSqlHeightQuarters;
    // A height stored from a squeezed window would leave the editor no rows.
    const int least = std::max(pnlSQL->minimumSizeHint().height(), kSQLPanelMinHeight);
    int sqlHeight = AppRegistry.ReadIntegerDef(kSQLHeightValue, kSqlPaneQuarters * quarter);
    if (sqlHeight <= least) sqlHeight = kSqlPaneQuarters * quarter;
    sqlHeight = std::min(sqlHeight, room);
    splSQL->setSizes({sqlHeight, room - sqlHeight});
    LoadBuildSize(sqlHeight);
  }
  grdParam->hide();
}

void TfrmSQL::SaveWindowSize() {
  SaveWindowSizeTo(kSqlSizeKey);
  platform::KeyScope key(AppRegistry);
  if (AppRegistry.OpenKey(GuiKey(kSqlSizeKey), true)) {
    AppRegistry.WriteInteger(kSQLHeightValue, pnlSQL->height());
    SaveBuildSize();
  }
}

void TfrmSQL::CodeAssist(int x, int y) { CodeAssistFor(*txtSQL, qrySQL, x, y); }

#include "moc_fsql.cpp"
