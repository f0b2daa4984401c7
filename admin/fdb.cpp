/*
 * Shows database information on three pages of a tab control, reloading only the current page on a
 * tab change, on refresh, on either show button or the find button, and on Return in the find box.
 * The general page reads the configuration file named in its edit and fills four two-column grids.
 * The parameter page lists system parameters from the catalogue or, without information views,
 * from the ENV file. The log file page builds a tree of log groups and files from the catalogue or
 * from a command's report. Both queries are registered with the form and rebound to each
 * connection by Bind, and paths that read without error are kept in DbOption for later windows.
 */
#include "admin/fdb.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QPainter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "admin/core/admincore.h"
#include "app/core/ovoptions.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "sqlwork/sqlactions.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"

namespace {

constexpr char kDbTitle[] = "データベース情報";
constexpr int kDbWindowImage = 1;
constexpr int kFindImage = 23;
constexpr int kGroupImage = 72;
constexpr int kFileImage = 71;
constexpr int kDbDesignWidth = 680;
constexpr int kDbDesignHeight = 520;
constexpr int kGridColWidth = 312;
constexpr int kGridRowHeight = 17;
constexpr int kSetteiHeight = 50;
constexpr int kNameColumnWidth = 250;
constexpr int kValueColumnGap = 25;
constexpr int kLogNameWidth = 200;
constexpr int kLogSizeWidth = 110;
constexpr int kLogStateWidth = 70;
constexpr int kLogColumns = 4;
// Colour of an active log group's name and of its whole row in the tree.
constexpr QColor kActiveColor = QColor(255, 0, 0);
constexpr char kActiveStatus[] = "ACTIVE";
// Shown as the free size of report logs, which carry none.
constexpr char kNoFreeSize[] = "-----";
constexpr char kFileFilter[] = "すべてのファイル(*.*) (*)";

constexpr char kBufferMissing[] = "RDB情報ファイルが見つかりませんでした。";
constexpr char kConfigReadFailed[] = "RDB情報ファイルの読み込みに失敗しました。";
constexpr char kEnvReadFailed[] = "システムパラメタファイルの読み込みに失敗しました。";
constexpr char kLogReadFailed[] = "ログファイル情報の読み込みに失敗しました。";

constexpr char kParameterSQL[] =
    "SELECT PARAMETER_NAME, PARAMETER_VALUE FROM RDBII_SYSTEM.RDBII_SYS_PRM WITH OPTION LOCK_MODE(NO LOCK)";
constexpr char kLogFileSQL[] =
    "SELECT TRIM(LOG_GROUP_NAME), TRIM(TEMPORARY_LOG_STATUS), AI_LOG_PATH, AI_LOG_SIZE, FREE_AI_SIZE, BI_LOG_PATH, "
    "BI_LOG_SIZE, FREE_BI_SIZE, LOG_INDEX_PATH FROM RDBII_SYSTEM.RDBII_TEMP_LOG WITH OPTION LOCK_MODE(NO LOCK)";
// Field indexes of kLogFileSQL's select list, in its order; a change to one needs the same change
// to the other.
enum TLogField { lfGroup, lfStatus, lfAiPath, lfAiSize, lfAiFree, lfBiPath, lfBiSize, lfBiFree, lfIndexPath };

constexpr TActionSpec kDbRefresh = {"最新(&R)", "最新|表示内容を最新の状態に変更します。", 16};

// Each label array sets its grid's row count in GeneralPage and its first column in ReloadGeneral.
const char* const kBufferLabels[] = {"共用バッファメモリ量(MB)"};
const char* const kCoreLabels[] = {"コアファイル出力フォルダ", "パフォーマンスデータ出力フォルダ",
                                   "レポートファイル出力フォルダ", "レポートファイル出力量(B)"};
const char* const kMemoryLabels[] = {"プロジェクトコード", "共用メモリ量(KB)", "デーモン多重度"};
const char* const kIOLabels[] = {"DBスペース割当リーダ・ライタ数", "NWファイルのDBスペース割当リーダ・ライタ数"};

// A grid without the focus draws its selected cells in its normal colours,
// so that the selection shows only in the grid being worked in.
void ShowSelection(TovStringGrid& grid, bool focused) {
  // The palette starts from the style's standard one each time, so regaining focus brings the
  // normal highlight back.
  QPalette palette = grid.style()->standardPalette();
  if (!focused)
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      // Highlight is set to the background and highlighted text to the normal text, in both active
      // and inactive groups, so selected cells look unselected.
      palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
      palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
  grid.setPalette(palette);
}

TovStringGrid* MakeGrid(QWidget* parent, int rows) {
  auto* grid = new TovStringGrid(parent);
  grid->SetColCount(2);
  grid->SetRowCount(rows);
  grid->SetFixedRows(0);
  grid->SetFixedCols(0);
  grid->horizontalHeader()->setDefaultSectionSize(kGridColWidth);
  grid->verticalHeader()->setMinimumSectionSize(kGridRowHeight);
  grid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  // The value column takes the rest of the width, so no scroll bar ever
  // covers the rows: the grid is as high as its rows and its frame.
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height is set once from the rows at creation: four rows of 17 pixels give 68 plus twice
  // the frame width.
  grid->setFixedHeight(grid->verticalHeader()->length() + 2 * grid->frameWidth());
  ShowSelection(*grid, false);
  return grid;
}

template <size_t N>
void WriteLabels(TovStringGrid& grid, const char* const (&labels)[N]) {
  // Label i goes to column 0 of row i; the value column is left alone.
  for (size_t i = 0; i < N; ++i) grid.SetCells(0, static_cast<int>(i), labels[i]);
}

QToolButton* TextButton(QWidget* parent, const char* text) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  return button;
}

// A label, a path edit with its browse button and the button that reads it.
QWidget* FileRow(QWidget* parent, const char* label, TovStrEdit*& edit, QToolButton*& browse, QToolButton*& show) {
  auto* row = new QWidget(parent);
  auto* layout = new QGridLayout(row);
  // Row 0 holds the label across all three columns; row 1 holds the edit, the browse button and
  // the show button.
  layout->addWidget(new QLabel(label, row), 0, 0, 1, 3);
  edit = new TovStrEdit(row);
  browse = TextButton(row, "...");
  show = TextButton(row, "表示");
  layout->addWidget(edit, 1, 0);
  layout->addWidget(browse, 1, 1);
  layout->addWidget(show, 1, 2);
  return row;
}

TovTreeNode* AddLogNode(TovTreeView& tree, TovTreeNode* parent, const std::string& text, int image,
                        const std::vector<std::string>& subItems) {
  // A null parent makes a top-level node; the sub-items fill the columns after the name in order:
  // size, free size and state.
  auto* node = parent ? new TovTreeNode(parent, QStringList{Q(text)}) : new TovTreeNode(&tree, QStringList{Q(text)});
  node->setIcon(0, imgMain().Icon(image));
  for (const std::string& sub : subItems) node->AddSubItem(Q(sub));
  return node;
}

}  // namespace

void TfrmDB::Open(TovConnectionWindow& connection) {
  // An open window on this connection is brought forward instead of a second one being made.
  if (BringForward<TfrmDB>(kDbTitle, connection)) return;
  new TfrmDB(connection);
}

TfrmDB::TfrmDB(TovConnectionWindow& connection) : TfrmAdmin(connection, kDbTitle) {
  setObjectName("frmDB");
  SetDesignSize(kDbDesignWidth, kDbDesignHeight);
  setupUi();
  CreateTaskButton();
  SetImageIndex(kDbWindowImage);
  setWindowIcon(imgMain().Icon(kDbWindowImage));
  AddQuery(&qryParameter);
  AddQuery(&qryLogFile);
  qryParameter.SetSQL(kParameterSQL);
  qryLogFile.SetSQL(kLogFileSQL);
  // Without a file of the user's, a local server's own is proposed.
  std::string rdbFile = DbOption.RdbFile;
  // A remembered file wins; otherwise a local server's own file is looked up by data source name,
  // and a remote server starts with an empty path.
  if (rdbFile.empty() && !connection.IsRemote()) rdbFile = FindRdbConfigFile(connection.Module().GetDataSourceName());
  txtRdbFile->setText(Q(rdbFile));
  txtSysFile->setText(Q(DbOption.SysFile));
  {
    // Blocked so that choosing the first page does not reload before StartOn has bound the queries
    // to the connection.
    const QSignalBlocker blocker(pagDB);
    pagDB->setCurrentWidget(tabGeneral);
  }
  StartOn(connection);
  TaskButtonClick();
}

void TfrmDB::setupUi() {
  actRefresh = MakeAction(this, kDbRefresh);
  actExit = MakeAction(this, kExitAction);
  connect(actRefresh, &QAction::triggered, this, [this] { RunReported([this] { Reload(this); }); });
  // Exit closes the MDI frame that holds the form.
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });
  for (QAction* action : {actRefresh, actExit}) AddToolAction(action);

  pagDB = new QTabWidget(this);
  pagDB->setObjectName("pagDB");
  tabGeneral = GeneralPage();
  tabParam = ParameterPage();
  tabLogFile = LogFilePage();
  pagDB->addTab(tabGeneral, "全般");
  pagDB->addTab(tabParam, "ｼｽﾃﾑﾊﾟﾗﾒｰﾀ");
  pagDB->addTab(tabLogFile, "ログファイル");
  // Each page is read afresh whenever it is shown.
  connect(pagDB, &QTabWidget::currentChanged, this, [this] { RunReported([this] { Reload(this); }); });
  layout_->addWidget(pagDB, 1);

  const auto reload = [this] { RunReported([this] { Reload(this); }); };
  connect(btnRdbShow, &QToolButton::clicked, this, reload);
  connect(btnSysShow, &QToolButton::clicked, this, reload);
  connect(btnFind, &QToolButton::clicked, this, reload);
  connect(txtFind, &QLineEdit::returnPressed, this, reload);
  connect(btnRdbFile, &QToolButton::clicked, this, [this] { BrowseInto(*txtRdbFile); });
  connect(btnSysFile, &QToolButton::clicked, this, [this] { BrowseInto(*txtSysFile); });
}

QWidget* TfrmDB::GeneralPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(FileRow(page, "RDBシステム構成ファイル(cfgファイル)", txtRdbFile, btnRdbFile, btnRdbShow));
  // Captions and grid members side by side, with their row counts in rows[] in the same order.
  const std::pair<const char*, TovStringGrid**> grids[] = {
      {"共用バッファ", &grdBuffer}, {"コア設定", &grdCore}, {"共用メモリ", &grdMemory}, {"I/O多重度", &grdIO}};
  const int rows[] = {std::size(kBufferLabels), std::size(kCoreLabels), std::size(kMemoryLabels),
                      std::size(kIOLabels)};
  for (size_t i = 0; i < std::size(grids); ++i) {
    layout->addWidget(new QLabel(grids[i].first, page));
    *grids[i].second = MakeGrid(page, rows[i]);
    (*grids[i].second)->installEventFilter(this);
    layout->addWidget(*grids[i].second);
  }
  layout->addStretch(1);
  return page;
}

QWidget* TfrmDB::ParameterPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  pnlFind = new QWidget(page);
  auto* find = new QHBoxLayout(pnlFind);
  find->setContentsMargins(0, 0, 0, 0);
  txtFind = new TovStrEdit(pnlFind);
  txtFind->SetCharCase(ecUpperCase);
  txtFind->WantReturns = false;  // Enter searches
  btnFind = new QToolButton(pnlFind);
  btnFind->setIcon(imgMain().Icon(kFindImage));
  btnFind->setToolTip("検索");
  find->addWidget(txtFind, 1);
  find->addWidget(btnFind);
  layout->addWidget(pnlFind);
  pnlSettei = FileRow(page, "システム動作環境ファイル(ENVファイル)", txtSysFile, btnSysFile, btnSysShow);
  pnlSettei->setFixedHeight(kSetteiHeight);
  layout->addWidget(pnlSettei);
  lstParameter = new TovListView(page);
  lstParameter->setObjectName("lstParameter");
  SetupAdminList(*lstParameter, {{"パラメータ名", kNameColumnWidth, false}, {"値", 0, false}});
  // Filtered so that Ctrl+C copies the selected parameter.
  lstParameter->installEventFilter(this);
  layout->addWidget(lstParameter, 1);
  return page;
}

QWidget* TfrmDB::LogFilePage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->setSpacing(0);
  // The model only carries the four column captions and their alignments, for the header view that
  // the tree uses as its header.
  logSections_ = new QStandardItemModel(0, kLogColumns, this);
  logSections_->setHorizontalHeaderLabels({"グループ／ファイル名", "サイズ(KB)", "空きサイズ(KB)", "LOG状態"});
  // Both size columns are right-aligned.
  for (int section : {1, 2})
    logSections_->setHeaderData(section, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
  hedLogFile = new QHeaderView(Qt::Horizontal, page);
  hedLogFile->setModel(logSections_);
  const int widths[] = {kLogNameWidth, kLogSizeWidth, kLogSizeWidth, kLogStateWidth};
  for (int i = 0; i < kLogColumns; ++i) hedLogFile->resizeSection(i, widths[i]);
  lstLogFile = new TovTreeView(page);
  lstLogFile->setObjectName("lstLogFile");
  lstLogFile->SetHeaderControl(hedLogFile);
  lstLogFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // An active log is drawn red, its columns with it.
  lstLogFile->OnCustomDrawSubItem = [](TovTreeView&, TovTreeNode& node, int, QStyle::State state, const QRect&,
                                       bool&, QPainter& painter) {
    // A selected row keeps the selection's text colour; only unselected rows whose state is ACTIVE
    // turn red.
    if (!(state & QStyle::State_Selected) && node.SubItem(2) == kActiveStatus) painter.setPen(kActiveColor);
  };
  layout->addWidget(hedLogFile);
  layout->addWidget(lstLogFile, 1);
  return page;
}

void TfrmDB::Bind(TovConnectionWindow& connection) {
  qryParameter.SetConnection(&connection.Module().Connection);
  qryLogFile.SetConnection(&connection.Module().Connection);
}

void TfrmDB::BrowseInto(TovStrEdit& edit) {
  platform::FileRequest request;
  request.kind = platform::FileDialogKind::Open;
  // The dialog opens in the folder of the current path and proposes that path; cancelling leaves
  // the edit as it was.
  const QFileInfo current(edit.text());
  request.directory = current.absolutePath().toStdString();
  request.fileName = edit.text().toStdString();
  request.filter = kFileFilter;
  if (const std::optional<std::string> path = platform::Dialogs().ShowFile(request)) edit.setText(Q(*path));
}

void TfrmDB::Reload(QObject* sender) {
  (void)sender;
  const TSqlWaitCursor cursor;
  ShowCaption();
  QWidget* page = pagDB->currentWidget();
  // Only the current page reloads, and FormResize then fits its columns.
  if (page == tabGeneral)
    ReloadGeneral();
  else if (page == tabParam)
    ReloadParameters();
  else if (page == tabLogFile)
    ReloadLogFiles();
  FormResize();
}

// ---- general page ----

void TfrmDB::ClearGeneralValues() {
  // Only the value column is emptied; the labels stay.
  for (TovStringGrid* grid : {grdBuffer, grdCore, grdMemory, grdIO})
    for (int row = 0; row < grid->RowCount(); ++row) grid->SetCells(1, row, "");
}

void TfrmDB::ReloadGeneral() {
  const std::string path = txtRdbFile->text().toStdString();
  // With no path the page is left as it was.
  if (path.empty()) return;
  WriteLabels(*grdBuffer, kBufferLabels);
  WriteLabels(*grdCore, kCoreLabels);
  WriteLabels(*grdMemory, kMemoryLabels);
  WriteLabels(*grdIO, kIOLabels);
  ClearGeneralValues();
  // The value cell of each configuration key, in the keys' order.
  const std::pair<TovStringGrid*, int> cells[kConfigValueKeys] = {
      {grdCore, 0}, {grdCore, 1}, {grdCore, 2}, {grdCore, 3}, {grdMemory, 0},
      {grdMemory, 1}, {grdMemory, 2}, {grdIO, 0}, {grdIO, 1}};
  TRdbConfig config;
  try {
    config = ReadRdbConfig(path);
  } catch (const EDbInfoError& e) {
    MsgBox(e.what(), MB_ICONERROR);
    return;
  } catch (const std::exception&) {
    MsgBox(kConfigReadFailed, MB_ICONERROR);
    return;
  }
  // The path is remembered as soon as the configuration reads, even if the buffer file below is
  // missing.
  DbOption.RdbFile = path;
  // Raw values go in first, so they stay on view if the buffer file turns out to be missing.
  for (int k = 0; k < kConfigValueKeys; ++k) cells[k].first->SetCells(1, cells[k].second, config.Values[k]);
  // With the buffer file missing, a message is shown and the grids keep the raw values with an
  // empty buffer cell.
  if (config.BufferFile.empty() || !QFileInfo(Q(config.BufferFile)).isFile()) {
    MsgBox(kBufferMissing, MB_ICONERROR);
    return;
  }
  try {
    const long long kilobytes = BufferKilobytes(TextToList(platform::ReadTextFile(config.BufferFile)));
    grdBuffer->SetCells(1, 0, BufferMegabytes(kilobytes));
    // Defaults are filled in by level, taking kLastLevelWithoutViews when there is no connection
    // window; the values are then written again.
    ApplyConfigDefaults(config.Values, ConnectionWindow ? ConnectionWindow->Level() : kLastLevelWithoutViews);
    for (int k = 0; k < kConfigValueKeys; ++k) cells[k].first->SetCells(1, cells[k].second, config.Values[k]);
  } catch (const std::exception&) {
    MsgBox(kConfigReadFailed, MB_ICONERROR);
    // A failure here empties all values, including those written before.
    ClearGeneralValues();
  }
}

// ---- system parameter page ----

void TfrmDB::ReloadParameters() {
  const bool catalogue = ConnectionWindow && HasInformationViews(ConnectionWindow->Level());
  // The ENV file row is hidden when the catalogue supplies the parameters.
  pnlSettei->setVisible(!catalogue);
  const std::string find = txtFind->text().toStdString();
  lstParameter->setUpdatesEnabled(false);
  lstParameter->clear();
  // These columns only feed AddAdminRow; the list's own columns were set up in ParameterPage.
  const std::vector<TAdminColumn> columns = {{"", 0, false}, {"", 0, false}};
  try {
    if (catalogue) {
      qryParameter.Open();
      for (qryParameter.First(); !qryParameter.Eof(); qryParameter.Next()) {
        const std::string name = qryParameter.AsString(0);
        // Catalogue rows are filtered here by ParameterMatches; the ENV path passes the find text
        // to ReadEnvFile instead.
        if (ParameterMatches(name, find)) AddAdminRow(*lstParameter, columns, {name, qryParameter.AsString(1)}, false);
      }
      qryParameter.Close();
    } else if (const std::string path = txtSysFile->text().toStdString(); !path.empty()) {
      try {
        for (const TParameter& parameter : ReadEnvFile(path, find))
          AddAdminRow(*lstParameter, columns, {parameter.Name, parameter.Value}, false);
        // The ENV path is remembered only after a read without error.
        DbOption.SysFile = path;
      } catch (const EDbInfoError& e) {
        MsgBox(e.what(), MB_ICONERROR);
      } catch (const std::exception&) {
        MsgBox(kEnvReadFailed, MB_ICONERROR);
      }
    }
  } catch (...) {
    qryParameter.Close();
    lstParameter->setUpdatesEnabled(true);
    throw;
  }
  lstParameter->setUpdatesEnabled(true);
  // CustomSort runs once drawing is back on, over the full list.
  lstParameter->CustomSort();
}

void TfrmDB::CopyParameter() {
  QTreeWidgetItem* item = lstParameter->currentItem();
  if (!item || !item->isSelected()) return;
  // Name and value, separated by a tab.
  QApplication::clipboard()->setText(item->text(0) + "\t" + item->text(1));
}

bool TfrmDB::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
    for (TovStringGrid* grid : {grdBuffer, grdCore, grdMemory, grdIO})
      if (watched == grid) ShowSelection(*grid, event->type() == QEvent::FocusIn);
  const bool press = event->type() == QEvent::KeyPress;
  // For Ctrl+C on a selected parameter, ShortcutOverride is taken first so that no shortcut of the
  // same key fires, and the copy happens on the key press itself. Both events stop here.
  if (watched == lstParameter && (press || event->type() == QEvent::ShortcutOverride)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier && lstParameter->currentItem() &&
        lstParameter->currentItem()->isSelected()) {
      // The row goes before any short-cut of the same key.
      event->accept();
      if (press) CopyParameter();
      return true;
    }
  }
  return TfrmAdmin::eventFilter(watched, event);
}

// ---- log file page ----

void TfrmDB::ReloadLogFiles() {
  lstLogFile->setUpdatesEnabled(false);
  // The tree is rebuilt from nothing with drawing off, and drawing comes back on whether the load
  // ends or throws.
  lstLogFile->clear();
  try {
    if (ConnectionWindow && HasInformationViews(ConnectionWindow->Level()))
      LogFilesFromCatalogue();
    else
      LogFilesFromReport();
  } catch (...) {
    qryLogFile.Close();
    lstLogFile->setUpdatesEnabled(true);
    throw;
  }
  lstLogFile->setUpdatesEnabled(true);
}

void TfrmDB::LogFilesFromCatalogue() {
  qryLogFile.Open();
  // Rows sharing a group go under one node found by its text: two rows for group G1 give one G1
  // node with six file rows. The group's state comes from its first row.
  for (qryLogFile.First(); !qryLogFile.Eof(); qryLogFile.Next()) {
    const std::string group = qryLogFile.AsString(lfGroup);
    const std::string status = qryLogFile.AsString(lfStatus);
    TovTreeNode* node = nullptr;
    for (int i = 0; i < lstLogFile->topLevelItemCount() && !node; ++i)
      if (lstLogFile->topLevelItem(i)->text(0).toStdString() == group)
        node = static_cast<TovTreeNode*>(lstLogFile->topLevelItem(i));
    if (!node) {
      node = AddLogNode(*lstLogFile, nullptr, group, kGroupImage, {"", "", status});
      if (status == kActiveStatus) node->setForeground(0, kActiveColor);
    }
    // Catalogue sizes are read as numbers and converted by CatalogueLogKilobytes.
    const auto kilobytes = [this](int field) {
      return CatalogueLogKilobytes(qryLogFile.Value(field).toDouble());
    };
    AddLogNode(*lstLogFile, node, qryLogFile.AsString(lfAiPath), kFileImage, {kilobytes(lfAiSize), kilobytes(lfAiFree), ""});
    AddLogNode(*lstLogFile, node, qryLogFile.AsString(lfBiPath), kFileImage, {kilobytes(lfBiSize), kilobytes(lfBiFree), ""});
    AddLogNode(*lstLogFile, node, qryLogFile.AsString(lfIndexPath), kFileImage, {"", "", ""});
    node->setExpanded(true);
    // With the progress option on, the tree repaints after each row so the load shows as it goes.
    if (AppOption.Progress) lstLogFile->repaint();
  }
  qryLogFile.Close();
}

void TfrmDB::LogFilesFromReport() {
  // Any open transaction is committed before the command runs.
  CommitOpenTransaction();
  std::vector<std::string> lines;
  // RunCommand's result is not used; whether the report was found decides what is shown.
  RunCommand(kLogCommand, lines, true);
  const TLogReport report = ParseLogReport(lines);
  if (!report.Found) {
    // The command's own lines are shown when there are any, the fixed message otherwise.
    MsgBox(lines.empty() ? kLogReadFailed : ListToText(lines), MB_ICONERROR);
    return;
  }
  // The report yields one group, shown as system, with its state.
  TovTreeNode* system = AddLogNode(*lstLogFile, nullptr, "system", kGroupImage, {"", "", report.Status});
  if (report.Status == kActiveStatus) system->setForeground(0, kActiveColor);
  for (const TLogFile& file : report.Files) AddLogNode(*lstLogFile, system, file.Path, kFileImage, {file.Size, kNoFreeSize, ""});
  // The index file is added only when the report names one.
  if (!report.IndexPath.empty()) AddLogNode(*lstLogFile, system, report.IndexPath, kFileImage, {"", "", ""});
  system->setExpanded(true);
}

// ---- layout ----

void TfrmDB::resizeEvent(QResizeEvent* event) {
  TfrmAdmin::resizeEvent(event);
  FormResize();
}

// Only the page on view is fitted; the other page is fitted when a tab change reloads it.
void TfrmDB::FormResize() {
  if (pagDB->currentWidget() == tabParam)
    lstParameter->setColumnWidth(1, std::max(lstParameter->width() - lstParameter->columnWidth(0) - kValueColumnGap, 0));
  if (pagDB->currentWidget() == tabLogFile) {
    int others = 0;
    for (int i = 1; i < hedLogFile->count(); ++i) others += hedLogFile->sectionSize(i);
    // The name column takes the header's width less the other three: 600 - (110 + 110 + 70) = 310
    // at the designed widths.
    hedLogFile->resizeSection(0, std::max(hedLogFile->width() - others, 0));
  }
}

#include "moc_fdb.cpp"
