/*
 * Shows every database space of one connection with size and usage columns, draws the usage column
 * as a bar, and opens, scripts or drops the selected spaces. The window keeps its own copy of the
 * column table: the constructor seeds it from kStorageColumns, ReadColumns overlays the registry
 * values, BuildColumns turns the visible entries into header columns tagged with their table
 * index, and Reload fills each cell by reading the tag back from the header. SaveWindowSize maps
 * widths back through the same tags. The unit combo and the column menu both trigger a reload, and
 * every reload rebuilds the columns before it reads usage.
 */
#include "admin/fstorage.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

#include <sstream>

#include "admin/ftbs.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovkinds.h"
#include "app/core/ovoptions.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "platform/qstr.h"
#include "sqlwork/core/fnametblcore.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"
#include "ui/ovlistsel.h"

namespace {

constexpr char kStorageTitle[] = "データベーススペース情報";
constexpr const char* kUnitMB = "MB";
constexpr const char* kUnitKB = "KB";
constexpr int kStorageDesignWidth = 760;
constexpr int kStorageDesignHeight = 400;
constexpr int kTextMargin = 5;
constexpr int kBarInset = 2;
// Magenta fills the whole usage cell as free space; the blue part drawn over it is the used share.
constexpr QColor kFreeColor = QColor(255, 0, 255);
constexpr QColor kUsedColor = QColor(0, 0, 255);
// The descriptor's tag, kept on the list's header item.
constexpr int kTagRole = Qt::UserRole;

// Appends the tag's decimal number to the stem, so a stem "W" with tag 3 gives "W3"; each column
// gets its own width and visibility values.
std::string ValueName(const char* stem, size_t tag) { return stem + std::to_string(tag); }

}  // namespace

// The cell is always filled first with the highlight or base brush. In bar mode the cell is shrunk
// by 2 pixels at top and bottom for the magenta background, then by 2 more for the blue part,
// whose width UsageBarWidth derives from the cell text and the inner width; a width of 0 or less
// draws no blue. For a 20-pixel row the magenta is 16 high and the blue is 12. In text mode the
// text is elided on the right within a 5-pixel margin on each side. save and restore keep the pen
// change from reaching other cells.
void TUsageCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QPalette& palette = option.palette;
  const QString text = index.data(Qt::DisplayRole).toString();
  painter->save();
  painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
  if (bar_) {
    QRect cell = option.rect.adjusted(0, kBarInset, 0, -kBarInset);
    painter->fillRect(cell, kFreeColor);
    cell.adjust(0, kBarInset, 0, -kBarInset);
    cell.setWidth(UsageBarWidth(text.toStdString(), cell.width()));
    if (cell.width() > 0) painter->fillRect(cell, kUsedColor);
  } else {
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    const QRect area = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    // Only the horizontal bits of the item's alignment are kept, defaulting to left; vertical
    // centring is always added.
    Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    if (!align) align = Qt::AlignLeft;
    painter->drawText(area, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine),
                      option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
  }
  painter->restore();
}

void TfrmStorage::Open(TovConnectionWindow& connection) {
  if (BringForward<TfrmStorage>(kStorageTitle, connection)) return;
  new TfrmStorage(connection);
}

TfrmStorage::TfrmStorage(TovConnectionWindow& connection) : TfrmAdminObjects(connection, kStorageTitle) {
  setObjectName("frmStorage");
  SetDesignSize(kStorageDesignWidth, kStorageDesignHeight);
  // The copy supplies the captions and alignments, which ReadColumns never changes.
  for (size_t tag = 0; tag < stCount; ++tag) Columns[tag] = kStorageColumns[tag];
  // The columns are known before the first load, which the combo starts.
  ReadColumns();
  setupUi();
  CreateTaskButton();
  SetImageIndex(kTbsKind);
  setWindowIcon(imgMain().Icon(kTbsKind));
  StartOn(connection);
  TaskButtonClick();
}

void TfrmStorage::setupUi() {
  MakeObjectActions(kTbsKind);

  auto* menuBar = new QMenuBar(this);
  mnuObject = menuBar->addMenu(Q("データベーススペース情報(&O)"));
  mnuObject->setObjectName("mnuObject");
  for (QAction* action : {actNew, actOpen, actScript, actDelete}) mnuObject->addAction(action);
  mnuObject->addSeparator();
  mnuColumns = mnuObject->addMenu(Q("列表示"));
  mnuColumns->setObjectName("mnuColumns");
  layout_->setMenuBar(menuBar);
  for (QAction* action : {actNew, actOpen, actScript, actDelete, actRefresh, actExit}) AddToolAction(action);

  cmbSize = new TovComboBox(this);
  cmbSize->setObjectName("cmbSize");
  cmbSize->setEditable(false);
  cmbSize->addItems({Q(kUnitMB), Q(kUnitKB)});
  // Choosing KB after both items are added moves the current index off MB; the signal is connected
  // only afterwards, so this choice does not trigger a reload.
  cmbSize->setCurrentText(Q(kUnitKB));
  tolCmd->addWidget(cmbSize);
  // Every later change of unit rebuilds the columns and rereads the usage through Reload.
  connect(cmbSize, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { Reload(this); }); });

  MakeObjectList(true);
  // Both delegates are children of the list: one draws plain text, the other the usage bar, and
  // BuildColumns assigns them column by column.
  textCells_ = new TUsageCellDelegate(lstObject, false);
  barCells_ = new TUsageCellDelegate(lstObject, true);
  layout_->addWidget(lstObject, 1);
  UpdateActions();
}

// Without the key every value keeps its built-in default. Each tag's width and visibility fall
// back to kStorageColumns one by one. The name column is forced visible whatever the registry
// says, since the menu offers no way to show it again.
void TfrmStorage::ReadColumns() {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kStorageSizeKey), false)) return;
  for (size_t tag = 0; tag < stCount; ++tag) {
    Columns[tag].Width = AppRegistry.ReadIntegerDef(ValueName(kStorageWidthValue, tag), kStorageColumns[tag].Width);
    Columns[tag].Visible = AppRegistry.ReadBoolDef(ValueName(kStorageVisibleValue, tag), kStorageColumns[tag].Visible);
  }
  Columns[stName].Visible = true;
}

void TfrmStorage::LoadWindowSize() { LoadWindowSizeFrom(kStorageSizeKey); }

void TfrmStorage::SaveWindowSize() {
  SaveWindowSizeTo(kStorageSizeKey);
  // Each header column's tag says which descriptor receives its width, so widths land correctly
  // while columns are hidden; hidden columns keep the width they had. Example: with tag 1 hidden,
  // header column 1 carries tag 2.
  for (int column = 0; column < lstObject->columnCount(); ++column)
    Columns[lstObject->headerItem()->data(column, kTagRole).toUInt()].Width = lstObject->columnWidth(column);
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kStorageSizeKey), true)) return;
  for (size_t tag = 0; tag < stCount; ++tag) {
    AppRegistry.WriteInteger(ValueName(kStorageWidthValue, tag), Columns[tag].Width);
    AppRegistry.WriteBool(ValueName(kStorageVisibleValue, tag), Columns[tag].Visible);
  }
}

// The name column cannot be toggled; any other tag flips its visibility, and Reload rebuilds the
// header and the menu from the new state.
void TfrmStorage::ColListClick(size_t tag) {
  if (tag == stName) return;
  Columns[tag].Visible = !Columns[tag].Visible;
  Reload(this);
}

// Clears the rows and the column menu, adds one checkable action for every tag whether visible or
// not, and collects the visible tags in table order. Header column i then shows descriptor
// shown[i] and stores that tag under kTagRole for Reload and SaveWindowSize. Example: with only
// tags 0, 2 and 3 visible, the list gets three columns whose roles hold 0, 2 and 3.
void TfrmStorage::BuildColumns() {
  lstObject->clear();
  mnuColumns->clear();
  std::vector<size_t> shown;
  for (size_t tag = 0; tag < stCount; ++tag) {
    QAction* item = mnuColumns->addAction(Q(Columns[tag].Caption));
    item->setCheckable(true);
    item->setChecked(Columns[tag].Visible);
    item->setEnabled(tag != stName);
    // Each action captures its own tag; RunReported wraps the call because ColListClick reloads
    // the list.
    connect(item, &QAction::triggered, this, [this, tag] { RunReported([this, tag] { ColListClick(tag); }); });
    if (Columns[tag].Visible) shown.push_back(tag);
  }
  lstObject->setColumnCount(static_cast<int>(shown.size()));
  QTreeWidgetItem* header = lstObject->headerItem();
  for (int column = 0; column < static_cast<int>(shown.size()); ++column) {
    const TStorageColumn& descriptor = Columns[shown[static_cast<size_t>(column)]];
    header->setText(column, Q(descriptor.Caption));
    header->setData(column, kTagRole, static_cast<uint>(shown[static_cast<size_t>(column)]));
    header->setTextAlignment(column, (descriptor.RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    lstObject->setColumnWidth(column, descriptor.Width);
    // The name keeps the list's own drawing.
    TUsageCellDelegate* cells = shown[static_cast<size_t>(column)] == stUsage ? barCells_ : textCells_;
    // Setting nullptr on column 0 also clears any delegate that an earlier build put on that
    // index, since delegates stay attached to column positions.
    lstObject->setItemDelegateForColumn(column, column == 0 ? nullptr : cells);
  }
}

// Runs the space-list command through SpaceToolRunner, which commits an open transaction first,
// then parses the lines in MB or KB according to the combo. A failed run and a failed parse both
// show the same single message and return false.
bool TfrmStorage::ReadUsage(std::vector<TStorageRow>& rows) {
  std::vector<std::string> lines;
  const bool ran =
      SpaceToolRunner(*ConnectionWindow, &lines)(SpaceListCommand(ConnectionWindow->Module().GetDataSourceName()));
  if (ran && ReadStorageUsage(lines, cmbSize->currentText() == kUnitMB, rows)) return true;
  MsgBox(kReportFailed, MB_ICONERROR);
  return false;
}

// Does nothing without a connection window. BuildColumns runs first so the header tags exist; if
// reading fails, the list keeps only its empty header. With AppOption.Progress set, painting stays
// on and the list repaints after each row; otherwise painting is off until every row is in. Cell
// text comes from texts[tag], so the row vector is indexed by table tag, not by screen column.
void TfrmStorage::Reload(QObject*) {
  if (!ConnectionWindow) return;
  const TSqlWaitCursor cursor;
  ShowCaption();
  BuildColumns();
  std::vector<TStorageRow> rows;
  if (!ReadUsage(rows)) {
    UpdateActions();
    return;
  }
  const bool repaint = AppOption.Progress;
  lstObject->setUpdatesEnabled(repaint);
  for (const TStorageRow& texts : rows) {
    auto* row = new QTreeWidgetItem(lstObject);
    row->setIcon(0, imgMain().Icon(kTbsKind));
    for (int column = 0; column < lstObject->columnCount(); ++column) {
      const size_t tag = lstObject->headerItem()->data(column, kTagRole).toUInt();
      row->setText(column, Q(texts[tag]));
      if (Columns[tag].RightAligned) row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (repaint) lstObject->repaint();
  }
  lstObject->setUpdatesEnabled(true);
  lstObject->CustomSort();
  UpdateActions();
}

// Spaces have no schema, so the editor gets an empty one; nothing opens without a connection
// window.
void TfrmStorage::OpenEditor(const std::string& name, uint8_t mode) {
  if (ConnectionWindow) CreateObjectEditor(*ConnectionWindow, kTbsKind, "", name, mode, 0);
}

// A new space opens the editor with an empty name and mode 0.
void TfrmStorage::actNewExecute() { OpenEditor("", 0); }

// Each selected row becomes an item named by its first column; WalkSelection opens one editor per
// item in the configured open mode.
void TfrmStorage::actOpenExecute() {
  if (lstObject->selectedItems().isEmpty()) return;
  const TAdminWalk walk(MainWindow());
  TListSelection list(*lstObject, [](const QTreeWidgetItem& row) {
    return TObjectItem{kTbsKind, "", row.text(0).toStdString()};
  });
  WalkSelection(list, true, walk.Hooks(),
                [this](const TObjectItem& item) { OpenEditor(item.Name, static_cast<uint8_t>(AppOption.OpenMode)); });
}

// Needs a selection, a connection window and a script dialog; cancelling the dialog stops before
// anything is written. Each selected space's DDL is generated into a string stream and written to
// the path that StorageScriptPath builds from the options, the target and the name. The inner
// scope ends the walk and the file set, after Finish, before the completion message is shown.
void TfrmStorage::actScriptExecute() {
  if (lstObject->selectedItems().isEmpty() || !ConnectionWindow || !ScriptOutputDialog()) return;
  std::string target;
  std::string nameTable;  // spaces belong to no schema
  if (!ScriptOutputDialog()(*ConnectionWindow, target, nameTable)) return;
  TovConnectionWindow& connection = *ConnectionWindow;
  const TScriptOption& option = ScriptOption;
  {
    const TAdminWalk walk(MainWindow());
    TListSelection list(*lstObject, [](const QTreeWidgetItem& row) {
      return TObjectItem{kTbsKind, "", row.text(0).toStdString()};
    });
    TScriptFiles files;
    WalkSelection(list, true, walk.Hooks(),
                  [&](const TObjectItem& item) {
                    std::ostringstream ddl;
                    GenerateDDL(connection, kTbsKind, "", item.Name, ddl, "", "");
                    // The one script grows; a file per space is made anew.
                    files.Write(StorageScriptPath(option.OneScript, option.SubDir, target, item.Name),
                                option.OneScript ? TFileMode::Append : TFileMode::Create, ddl.str(),
                                option.OneScript);
                  });
    files.Finish();
  }
  MsgBox(kScriptsWritten, MB_ICONINFORMATION);
}

// The question defaults to No, and the list's signals are blocked during the walk. A false result
// from DropDBSpace sets toolFailed and throws EAbort, so that DeletePasses records a failure. The
// flag is reset for every item, so it reflects only the last item attempted; on a failed outcome
// the error text is shown only when that last failure did not come from the tool.
void TfrmStorage::actDeleteExecute() {
  if (lstObject->selectedItems().isEmpty() || !ConnectionWindow) return;
  if (MsgBox(kDeleteQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  TovConnectionWindow& connection = *ConnectionWindow;
  TDeleteOutcome outcome;
  // A tool that failed has shown its message already.
  bool toolFailed = false;
  {
    const TAdminWalk walk(MainWindow());
    const QSignalBlocker quiet(lstObject);
    TListSelection list(*lstObject, [](const QTreeWidgetItem& row) {
      return TObjectItem{kTbsKind, "", row.text(0).toStdString()};
    });
    outcome = DeletePasses(list, AppOption.DelErr,
                           walk.Hooks(),
                           [&](const TObjectItem& item) {
                             toolFailed = false;
                             if (DropDBSpace(connection, item.Name)) return;
                             toolFailed = true;
                             throw EAbort();
                           });
  }
  UpdateActions();
  if (outcome.End == TDeleteEnd::Failed) {
    if (!toolFailed) MsgBox(outcome.Error, MB_ICONERROR);
    return;
  }
  MsgBox(kDeleted, MB_ICONINFORMATION);
}

#include "moc_fstorage.cpp"
