/*
 * Runs a list of script files that the user builds, on a connection the user picks. A file browser
 * on the right adds paths to the ordered list on the left, through the select button, by
 * activating a file or by dropping files on the window. The list can be reordered, trimmed and
 * opened. The run itself belongs to RunScriptList, which calls back through the TScriptRunPort
 * methods here to read each file, execute each statement through qryExec, log outcomes, look for
 * Escape and report progress. Logged lines collect in pendingLog_ and reach the editor only in
 * FollowLog, while the connection combo decides which connection qryExec uses and which window
 * owns the runner.
 */
#include "sqlwork/fexecscr.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

#include "app/core/fobjectcore.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovmsg.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "sqlwork/ovconncombo.h"
#include "sqlwork/runbar.h"
#include "sqlwork/sqlactions.h"
#include "ui/celltip.h"
#include "ui/ovmenubar.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"
#include "ui/ovtoolbar.h"

namespace {

// Followed by the chosen connection entry's text, this forms the window caption set in
// cmbDBNameChange.
constexpr char kScriptCaptionPrefix[] = "スクリプト実行 - ";
// How often a run looks for the Escape key, which also repaints the log:
// a data file of many small statements spent most of its time repainting.
constexpr std::chrono::milliseconds kEscapeLookInterval{50};
// Registry key under which both the window size and the two splitter positions are stored, so
// LoadWindowSize and SaveWindowSize must name the same key.
constexpr char kScriptSizeKey[] = "EXECSCRIPT";
constexpr char kHeaderHeightValue[] = "HeaderHeight";
constexpr char kListWidthValue[] = "ListWidth";
// Warning that MoveEntry shows when more than one script entry is selected.
constexpr char kTwoSelected[] = "同時に複数行を移動する事は出来ません。１行だけ選択して下さい。";
constexpr int kScriptWindowImage = 11;
constexpr int kScriptHelp = 30200;
// Floor for the script list's width: it is the widget's minimum, and a smaller stored width is
// raised to it.
constexpr int kScriptListMinWidth = 30;
// At most this many folder entries show at once when the folder box drops down.
constexpr int kFolderRows = 20;
// The log's failed lines carry this mark word (row mark 1).
constexpr uint16_t kErrorMarkWord = 2;
// The entry's ran-cleanly flag.
constexpr int kRanCleanlyRole = Qt::UserRole;

// The file list's columns and texts, as the shell's list shows them.
enum TFileColumn { fcName, fcSize, fcType, fcDate };
// Indexed by TFileColumn, so these texts must stay in the enum's order; headerData only indexes it
// for sections fcName to fcDate.
const char* const kFileHeaders[] = {"名前", "サイズ", "種類", "更新日時"};
constexpr char kFolderType[] = "ファイル フォルダー";
constexpr char kFileType[] = "ファイル";
constexpr char kKilobyteUnit[] = " KB";
// Sizes round up to whole kilobytes, so a 1-byte file shows as 1 KB, 1024 bytes as 1 KB, 1025
// bytes as 2 KB and an empty file as 0 KB.
constexpr qint64 kBytesPerKilobyte = 1024;
// Used for the date column only when the program's ShortDateFormat is empty.
constexpr char kDefaultDateFormat[] = "yyyy/MM/dd";
constexpr char kTimeFormat[] = " hh:mm";

// The folder's files with their sizes in kilobytes (a started one counted
// whole), types by extension and times in the program's date format,
// whatever the desktop's language.
class TScriptFileModel : public QFileSystemModel {
 public:
  using QFileSystemModel::QFileSystemModel;
  // Only the display text of the size, type and date columns is replaced; names, icons and every
  // other role come from the base model.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || index.column() == fcName) return QFileSystemModel::data(index, role);
    const QFileInfo info = fileInfo(index);
    switch (index.column()) {
      case fcSize:
        if (info.isDir()) return QString();
        // Example: a 1500-byte file gives (1500 + 1023) / 1024 = 2, formatted with the Japanese
        // locale's digit grouping and followed by kKilobyteUnit.
        return QLocale(QLocale::Japanese).toString((info.size() + kBytesPerKilobyte - 1) / kBytesPerKilobyte) +
               kKilobyteUnit;
      case fcType:
        if (info.isDir()) return QString(kFolderType);
        // A file named a.sql shows "SQL", a space and kFileType; a file without a suffix shows
        // kFileType alone.
        return info.suffix().isEmpty() ? QString(kFileType) : info.suffix().toUpper() + " " + kFileType;
      case fcDate:
        // The date part follows the program's short date setting, falling back to
        // kDefaultDateFormat, and kTimeFormat appends hours and minutes.
        return info.lastModified().toString(Q(ShortDateFormat.empty() ? kDefaultDateFormat : ShortDateFormat) +
                                            kTimeFormat);
      default:
        return QFileSystemModel::data(index, role);
    }
  }
  // Replaces the horizontal header texts of the four known columns; other sections, orientations
  // and roles fall through to the base model.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= fcName && section <= fcDate)
      return QString(kFileHeaders[section]);
    return QFileSystemModel::headerData(section, orientation, role);
  }
};

// Texts and images that MakeActions in setupUi binds to the act* members.
constexpr TActionSpec kScriptExec = {"実行(&E)", "実行|選択したスクリプトファイルを実行します。", 28};
constexpr TActionSpec kSelect = {"≪", "選択|選択中のスクリプトを実行予定リストに追加します。", kNoActionImage};
constexpr TActionSpec kUp = {"上に移動", "上に移動|選択したスクリプトファイルを上に移動します。", 35};
constexpr TActionSpec kDown = {"下に移動", "下に移動|選択したスクリプトファイルを下に移動します。", 36};
constexpr TActionSpec kDelete = {"削除", "削除|選択したスクリプトファイルを実行予定リストより削除します。", 41};

}  // namespace

// The pointer is not kept: the constructor shows the window itself, and cmbDBNameChange hands it
// to the chosen connection window through SetFormOwner.
void ShowExecScript(TovConnectionWindow& connection) { new TfrmExecScript(connection); }

TfrmExecScript::TfrmExecScript(TovConnectionWindow& connection) : TovForm(connection) {
  setObjectName("frmExecScript");
  SetDesignSize(kRunWindowWidth, kRunWindowHeight);
  setupUi();
  ShowRunWindow(*this, kScriptWindowImage, kScriptHelp);
  AddQuery(&qryExec);
  txtLog->SetReadOnly(true);
  ShowCaretInStatusBar(*txtLog);
  ApplyEditorOptionsVariant(*txtLog, TEditorOptionsVariant::PlainText);
  FillConnectionCombo(*cmbDBName, MainWindow());
  // Preselects the entry of the window the runner was opened from; the direct cmbDBNameChange call
  // then binds qryExec, caption and owner to it, which must happen before any statement runs.
  cmbDBName->setCurrentIndex(EntryOfWindow(*cmbDBName, connection.Window()));
  cmbDBNameChange();
  // The first size shows the whole bar.
  if (const int wide = RunBarWidth(*this, *tolCmd); wide > width()) SetDesignSize(wide, height());
  txtSeparator->setText(Q(AppOption.Separator));
  // An empty stored folder leaves the home folder that setupUi set; a stored folder that no longer
  // exists is passed over by SetFolder.
  if (!AppOption.ScrExecDir.empty()) SetFolder(AppOption.ScrExecDir);
  // With the list still empty, Exec starts disabled until a script is added.
  UpdateActions();
  TaskButtonClick();
}

void TfrmExecScript::setupUi() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Creates each act* member from its spec; they must exist before the menu, the run bar and the
  // connections below use them.
  MakeActions(*this, {{actExec, kScriptExec},
                      {actSelect, kSelect},
                      {actUp, kUp},
                      {actDown, kDown},
                      {actDelete, kDelete},
                      {actExit, kExitAction}});

  mnuMain = AddRunMenu(*this, "スクリプト実行(&O)", actExec);
  tolCmd = AddRunBar(*this, {actExec, actUp, actDown, actDelete, actExit});
  // The run bar's tail supplies the connection combo and the separator edit; their pointers are
  // copied into the form's fields for the other methods.
  const TRunBarTail tail = AddRunBarTail(*tolCmd, *this);
  pnlName = tail.NameLabel;
  cmbDBName = tail.DataSource;
  lblSeparator = tail.SeparatorLabel;
  txtSeparator = tail.Separator;
  layout->addWidget(tolCmd);

  splHeader = new QSplitter(Qt::Vertical, this);
  splHeader->setChildrenCollapsible(false);
  splList = new QSplitter(Qt::Horizontal, splHeader);
  splList->setChildrenCollapsible(false);
  lstScript = new TovListBox(splList);
  lstScript->setObjectName("lstScript");
  lstScript->setMinimumWidth(kScriptListMinWidth);
  lstScript->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Delete and Return or Enter on the script list are taken over by eventFilter.
  lstScript->installEventFilter(this);
  pnlFile = new QWidget(splList);
  auto* fileLayout = new QVBoxLayout(pnlFile);
  fileLayout->setContentsMargins(0, 0, 2, 2);
  auto* folderRow = new QHBoxLayout();
  btnSelect = new QToolButton(pnlFile);
  btnSelect->setDefaultAction(actSelect);
  lblFolder = new QLabel("ファイルの場所", pnlFile);
  cmbFolder = new QComboBox(pnlFile);
  cmbFolder->setEditable(true);
  cmbFolder->setMaxVisibleItems(kFolderRows);
  ShowEntriesWhole(*cmbFolder);
  folderRow->addWidget(btnSelect);
  folderRow->addWidget(lblFolder);
  folderRow->addWidget(cmbFolder, 1);
  fileLayout->addLayout(folderRow);
  fileModel = new TScriptFileModel(this);
  // Files and folders without the . and .. entries; folders stay listed so that activating one
  // opens it.
  fileModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  // setRootPath makes the model load the folder, and setRootIndex then shows that folder's
  // contents rather than the file system's top.
  fileModel->setRootPath(QDir::homePath());
  lstFile = new QTreeView(pnlFile);
  lstFile->setModel(fileModel);
  lstFile->setRootIndex(fileModel->index(QDir::homePath()));
  lstFile->setRootIsDecorated(false);
  lstFile->setItemsExpandable(false);
  // Sorted by the header's own directions, not the view's.
  lstFile->header()->setSectionsClickable(true);
  lstFile->header()->setSortIndicatorShown(true);
  lstFile->sortByColumn(0, Qt::AscendingOrder);
  lstFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The names take the room the size, kind and date columns leave.
  lstFile->header()->setStretchLastSection(false);
  lstFile->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  lstFile->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  fileLayout->addWidget(lstFile, 1);
  // The folder box starts with the home path as edit text only, and no entries until SetFolder
  // fills them.
  cmbFolder->setEditText(QDir::homePath());
  txtLog = new TovMemo(splHeader);
  txtLog->setObjectName("txtLog");
  layout->addWidget(splHeader, 1);

  ConnectReported<TfrmExecScript>(*this, {{actExec, &TfrmExecScript::actExecExecute},
                                           {actSelect, &TfrmExecScript::actSelectExecute},
                                           {actUp, &TfrmExecScript::actUpExecute},
                                           {actDown, &TfrmExecScript::actDownExecute},
                                           {actDelete, &TfrmExecScript::actDeleteExecute}});
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });
  // QComboBox::activated fires only on the user's choice, not on setCurrentIndex, which is why the
  // constructor calls cmbDBNameChange itself.
  connect(cmbDBName, &QComboBox::activated, this, [this] { cmbDBNameChange(); });
  connect(cmbFolder, &QComboBox::textActivated, this, [this](const QString& text) { SetFolder(text.toStdString()); });
  connect(lstScript, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(lstScript, &QListWidget::itemActivated, this, [this] { lstScriptOpen(); });
  connect(lstFile->header(), &QHeaderView::sectionClicked, this, [this](int column) { lstFileColumnClick(column); });
  // The view's selection model exists only after setModel above, so this connection must come
  // after it.
  connect(lstFile->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
  // A folder opens, a file joins the list.
  connect(lstFile, &QTreeView::activated, this, [this](const QModelIndex& index) {
    // For a file, actSelectExecute adds the whole file selection, not only the activated file.
    if (fileModel->isDir(index))
      SetFolder(fileModel->filePath(index).toStdString());
    else
      RunReported([this] { actSelectExecute(); });
  });
}

// ---- the script list ----

std::vector<TScriptEntry> TfrmExecScript::Scripts() const {
  // The list widget is the only store of the script list: entries are read back from its items in
  // row order, with the flag kept under kRanCleanlyRole.
  std::vector<TScriptEntry> entries;
  for (int i = 0; i < lstScript->count(); ++i)
    entries.push_back({lstScript->item(i)->text().toStdString(), lstScript->item(i)->data(kRanCleanlyRole).toBool()});
  return entries;
}

void TfrmExecScript::ShowScripts(const std::vector<TScriptEntry>& entries) {
  // Rebuilds every item from scratch, which also drops the current selection.
  lstScript->clear();
  for (const TScriptEntry& entry : entries) {
    auto* item = new QListWidgetItem(Q(entry.Path), lstScript);
    item->setData(kRanCleanlyRole, entry.RanCleanly);
  }
  UpdateScrollRange();
  UpdateActions();
}

void TfrmExecScript::UpdateScrollRange() {
  // Measures each entry's text in the list's font and lets ScriptListExtent turn the widths into
  // the horizontal scroll extent.
  std::vector<int> widths;
  const QFontMetrics metrics(lstScript->font());
  for (int i = 0; i < lstScript->count(); ++i) widths.push_back(metrics.horizontalAdvance(lstScript->item(i)->text()));
  lstScript->SetHorizontalExtent(ScriptListExtent(widths));
}

void TfrmExecScript::AddScripts(std::vector<std::string> paths) {
  // Only the new paths are sorted, then appended after the present entries, which keep their
  // order; a path already listed is added again, and each new entry starts with its ran-cleanly
  // flag false.
  std::sort(paths.begin(), paths.end());
  std::vector<TScriptEntry> entries = Scripts();
  for (std::string& path : paths) entries.push_back({std::move(path), false});
  ShowScripts(entries);
}

void TfrmExecScript::UpdateActions() {
  // Exec needs at least one entry, Select a selection in the file view, Up and Down exactly one
  // selected entry, and Delete at least one.
  const int selected = static_cast<int>(lstScript->selectedItems().size());
  actExec->setEnabled(lstScript->count() > 0);
  actSelect->setEnabled(lstFile->selectionModel()->hasSelection());
  actUp->setEnabled(selected == 1);
  actDown->setEnabled(selected == 1);
  actDelete->setEnabled(selected > 0);
}

void TfrmExecScript::actSelectExecute() {
  std::vector<std::string> paths;
  // Folders in the selection are skipped; a selection of folders only passes an empty vector,
  // which just redraws the list.
  for (const QModelIndex& index : lstFile->selectionModel()->selectedRows())
    if (!fileModel->isDir(index)) paths.push_back(fileModel->filePath(index).toStdString());
  AddScripts(paths);
}

void TfrmExecScript::MoveEntry(int step) {
  const QList<QListWidgetItem*> selected = lstScript->selectedItems();
  // Two or more selected entries get a warning; none selected returns without a word.
  if (selected.size() > 1) {
    MsgBox(kTwoSelected, MB_ICONWARNING);
    return;
  }
  if (selected.isEmpty()) return;
  const int row = lstScript->row(selected.front());
  const int target = row + step;
  // Moving the first row up or the last row down stops here, e.g. row 0 with step -1 gives target
  // -1.
  if (target < 0 || target >= lstScript->count()) return;
  // takeItem removes the item without deleting it, so the same item and its flag go back at
  // target; e.g. of three entries, row 1 moved down is taken out and inserted at index 2, the end.
  QListWidgetItem* item = lstScript->takeItem(row);
  lstScript->insertItem(target, item);
  // Reselects the moved item so Up or Down can be pressed again at once.
  lstScript->setCurrentItem(item);
  item->setSelected(true);
}

void TfrmExecScript::actUpExecute() { MoveEntry(-1); }
void TfrmExecScript::actDownExecute() { MoveEntry(1); }

void TfrmExecScript::actDeleteExecute() {
  // qDeleteAll deletes the items, and a deleted QListWidgetItem takes itself out of its list.
  qDeleteAll(lstScript->selectedItems());
  UpdateScrollRange();
  UpdateActions();
}

void TfrmExecScript::lstScriptOpen() {
  // Each selected entry is handed to the desktop as a local file URL.
  for (QListWidgetItem* item : lstScript->selectedItems())
    QDesktopServices::openUrl(QUrl::fromLocalFile(item->text()));
}

bool TfrmExecScript::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the script list are handled here; Delete and Return or Enter are consumed
  // so the list does not act on them as well, and every other event goes to TovForm.
  if (watched == lstScript && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete) {
      actDeleteExecute();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      lstScriptOpen();
      return true;
    }
  }
  return TovForm::eventFilter(watched, event);
}

void TfrmExecScript::lstFileColumnClick(int column) {
  // One set of directions for every runner, as long as the program runs.
  static TSortDirections directions;
  // directions.Next picks ascending or descending for this click, so sorting by the same column
  // again turns its direction.
  lstFile->sortByColumn(column, directions.Next(column) ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Dropped names go through AddScripts, so they are sorted among themselves and appended after the
// present entries.
void TfrmExecScript::WMDropFiles(std::vector<std::string> fileNames) { AddScripts(std::move(fileNames)); }

// A drag not accepted here never reaches dropEvent; AcceptUrlDrag makes that choice.
void TfrmExecScript::dragEnterEvent(QDragEnterEvent* event) { AcceptUrlDrag(*event); }

void TfrmExecScript::dropEvent(QDropEvent* event) {
  std::vector<std::string> names = DroppedFiles(*event);
  // A drop that yields no file names changes nothing.
  if (!names.empty()) WMDropFiles(std::move(names));
}

// ---- folders ----

void TfrmExecScript::SetFolder(const std::string& folder) {
  const QFileInfo info(Q(folder));
  // A path that is not an existing folder is ignored, leaving the current folder and the box as
  // they are.
  if (!info.isDir()) return;
  // Relative paths are made absolute, so the model, the view and the box all hold the same path.
  const QString path = info.absoluteFilePath();
  fileModel->setRootPath(path);
  lstFile->setRootIndex(fileModel->index(path));
  // The folder with the folders above it, as the desktop's folder box
  // lists them.
  const QSignalBlocker blocker(cmbFolder);
  cmbFolder->clear();
  // Walks up with cdUp until it fails at the top, e.g. /home/user/sql gives /home/user/sql,
  // /home/user, /home and /.
  for (QDir dir(path);; ) {
    cmbFolder->addItem(dir.absolutePath());
    if (!dir.cdUp()) break;
  }
  // Entry 0 is the folder itself.
  cmbFolder->setCurrentIndex(0);
  UpdateActions();
}

// The model's root path, which SetFolder keeps absolute; before any SetFolder call it is the home
// path from setupUi.
std::string TfrmExecScript::Folder() const { return fileModel->rootPath().toStdString(); }

// ---- the run ----

void TfrmExecScript::actExecExecute() {
  // An empty list does nothing; UpdateActions also keeps Exec disabled then.
  if (lstScript->count() == 0) return;
  // The run works on a copy of the entries, and the list is redrawn from that copy, flags
  // included, only after RunScriptList returns true.
  std::vector<TScriptEntry> entries = Scripts();
  // RunEnded also when the run fails on its way.
  struct TAfterRun {
    TfrmExecScript& form;
    // The destructor runs whether RunScriptList returns or throws, so the log is flushed and the
    // wait cursor dropped on every way out.
    ~TAfterRun() { form.RunEnded(); }
  };
  bool ran = false;
  {
    const TAfterRun after{*this};
    ran = RunScriptList(*this, entries, txtSeparator->text().toStdString());
  }
  // On false, the list and the stored folder are left untouched.
  if (!ran) return;
  ShowScripts(entries);
  // The browser's current folder, not the scripts' own folders, becomes the starting folder that
  // the constructor reads next time.
  AppOption.ScrExecDir = Folder();
}

// Gives the run each script's text, read whole by the platform text-file helper.
std::string TfrmExecScript::ReadScript(const std::string& path) { return platform::ReadTextFile(path); }

void TfrmExecScript::ExecStatement(const std::string& text) {
  // The statement runs as written, no values bound. The log reports it
  // done: with AutoCommit only once it is committed, so nothing of the run
  // stays open; without, it stays in the open transaction for the user's
  // commit or rollback.
  qryExec.Close();
  // Turning parameter checking off and clearing what the previous statement left is what lets the
  // text run as written, with nothing bound.
  qryExec.SetParamCheck(false);
  qryExec.ClearParameters();
  qryExec.SetSQL(text);
  // Without a connection the statement fails with EDatabaseError before anything is executed.
  if (!qryExec.Connection()) throw EDatabaseError(kNotConnected);
  TConnectionTransactions tx(*qryExec.Connection());
  ExecCommitted(tx, AppOption.AutoCommit, [this] { qryExec.ExecSQL(); });
}

void TfrmExecScript::ClearLog() {
  // The run starts: the question is answered.
  waitCursor_.emplace();
  // Lines still pending from an earlier run are dropped together with the visible log.
  pendingLog_.clear();
  txtLog->Clear();
}

void TfrmExecScript::Log(const std::vector<std::string>& lines, bool errorMark) {
  // A call without lines adds nothing, not even an empty piece.
  if (lines.empty()) return;
  // Each error call starts a new piece, and so does a call when nothing is pending; plain lines
  // otherwise join the last piece, e.g. Log(a), Log(b, true), Log(c) gives pieces "a" and "b c",
  // and only b's row gets the mark.
  if (errorMark || pendingLog_.empty()) pendingLog_.push_back({{}, errorMark});
  std::string& text = pendingLog_.back().Text;
  for (const std::string& line : lines) text.append(line).append(kCrLf);
  // Marks the log as behind, so the next FollowLog does the work.
  logFollowed_ = false;
}

// The lines logged go into the log and its caret to its last line when the
// window is next painted: doing so after every statement scrolled a log
// nobody could see yet.
void TfrmExecScript::FollowLog() {
  // Nothing is done while every logged line is already shown.
  if (logFollowed_) return;
  TEditorStrings& log = txtLog->Lines();
  // Lines holds the text to edit and Rows its screen rows; the row count is read before each
  // append so that the mark lands on the piece's first row.
  const TEditorScreenStrings& rows = txtLog->Rows();
  // All pieces are appended inside one update bracket.
  log.BeginUpdate();
  for (TPendingLog& piece : pendingLog_) {
    // The log's last line has its break: the piece starts a row.
    const int first = rows.GetCount();
    // Append breaks the piece's last line itself.
    piece.Text.resize(piece.Text.size() - std::string_view(kCrLf).size());
    log.Append(piece.Text);
    if (piece.ErrorMark) txtLog->PutRowMarks(first, kErrorMarkWord);
  }
  log.EndUpdate();
  pendingLog_.clear();
  txtLog->setFocus();
  // The caret goes to column 0 of the paragraph that holds the last screen row; a negative result,
  // as for an empty log, is raised to row 0.
  txtLog->SetRowCol(std::max(0, rows.ParagraphStart(rows.GetCount() - 1)), 0);
  logFollowed_ = true;
}

bool TfrmExecScript::EscapePressed() {
  const auto now = std::chrono::steady_clock::now();
  // Calls closer together than kEscapeLookInterval answer false at once; the first call always
  // looks, since lastEscapeLook_ starts empty.
  if (lastEscapeLook_ && now - *lastEscapeLook_ < kEscapeLookInterval) return false;
  lastEscapeLook_ = now;
  // Each look also flushes the pending log, so during a run the log catches up at most every 50
  // ms.
  FollowLog();
  return IsEscapePressed();
}

void TfrmExecScript::Progress(int done, int total) {
  // Without a main window the progress is dropped.
  if (MainWindow()) MainWindow()->ShowProgress(done, total);
}

void TfrmExecScript::RunEnded() {
  // Harmless to repeat: a second call finds nothing pending and no cursor to reset.
  FollowLog();
  waitCursor_.reset();
  if (TovMainWindow* main = MainWindow()) main->ShowObjectCount();
}

void TfrmExecScript::ReportError(const std::string& message) {
  // The log is flushed before the message box, so the lines that led to the error are visible
  // behind it.
  FollowLog();
  MsgBox(message, MB_ICONERROR);
}

// ---- connections ----

void TfrmExecScript::cmbDBNameChange() {
  TovConnectionWindow* connection = ConnectionOfEntry(*cmbDBName, cmbDBName->currentIndex());
  // An entry without a connection window leaves the runner bound as it was.
  if (!connection) return;
  SetConnectionWindow(connection);
  // Closing the connection window closes its runners first.
  SetFormOwner(this, connection->Window());
  // From here on statements run on this connection's module, so picking another entry between runs
  // changes the target.
  qryExec.SetConnection(&connection->Module().Connection);
  const std::string label = cmbDBName->currentText().toStdString();
  setWindowTitle(Q(kScriptCaptionPrefix + label));
  SetTaskCaption(label);
}

void TfrmExecScript::DBChange(QObject* sender) {
  (void)sender;
  // The current connection window, if any, is passed to RefillConnectionCombo; when the refill
  // returns false the runner closes itself.
  const QWidget* current = ConnectionWindow ? ConnectionWindow->Window() : nullptr;
  if (!RefillConnectionCombo(*cmbDBName, MainWindow(), current)) Frame()->close();
}

// ---- window ----

void TfrmExecScript::LoadWindowSize() {
  // The window size comes first, because the splitter sizes below are computed from height() and
  // width().
  LoadWindowSizeFrom(kScriptSizeKey);
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kScriptSizeKey), true)) return;
  // room is the height below the run bar, never negative.
  const int room = std::max(height() - tolCmd->height(), 0);
  // The stored header height, or half the window, is raised to the file row's minimum and then cut
  // to room; e.g. height 600, bar 40, stored 700 gives room 560, header 560 and a log of 0.
  const int header = std::max(AppRegistry.ReadIntegerDef(kHeaderHeightValue, height() / 2),
                              splList->minimumSizeHint().height());
  splHeader->setSizes({std::min(header, room), std::max(room - header, 0)});
  // The list width defaults to half the window and never drops below kScriptListMinWidth; the file
  // panel gets the rest.
  const int list = std::max(AppRegistry.ReadIntegerDef(kListWidthValue, width() / 2), kScriptListMinWidth);
  splList->setSizes({list, std::max(width() - list, 0)});
}

void TfrmExecScript::SaveWindowSize() {
  SaveWindowSizeTo(kScriptSizeKey);
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kScriptSizeKey), true)) return;
  // splList's height is what LoadWindowSize reads back as the header height, and the script list's
  // width as the list width.
  AppRegistry.WriteInteger(kHeaderHeightValue, splList->height());
  AppRegistry.WriteInteger(kListWidthValue, lstScript->width());
}

#include "moc_fexecscr.cpp"
