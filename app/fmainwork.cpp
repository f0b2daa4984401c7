// The main window's workspace list: the stored favourite objects of the
// open connections, filled from the registry on every refresh, fed by drags
// from a connection window's object list, and opened again from here. The
// entry rules are workspacecore's; every change is saved at once.
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovreg.h"
#include "app/core/workspacecore.h"
#include "app/core/zarur.h"
#include "app/fmain.h"
#include "app/fobject.h"
#include "app/fobjtree.h"
#include "app/ovforms.h"
#include "platform/qstr.h"
#include "ui/ovcomctrls.h"

namespace {

constexpr const char* kWorkSpaceHint =
    "頻繁に利用するオブジェクトを登録する事で、すばやくオブジェクト情報を参照できます。";
// The title an item had when the list was filled: an edit that ends with
// another text renames the entry.
constexpr int kTitleRole = Qt::UserRole + 1;
// Column 0 carries the title; these three carry the entry's identity, which EntryOf and the drag
// data read back, so they must match the order of kWorkSpaceColumns.
constexpr int kNameColumn = 1;
constexpr int kSchemaColumn = 2;
constexpr int kConnectColumn = 3;

// One header caption with its starting width in pixels; setupWorkSpace makes one column per entry
// of kWorkSpaceColumns and gives column i the width of entry i.
struct TColumnDef {
  const char* Caption;
  int Width;
};
// Index 0 is the editable title, and indexes 1 to 3 must stay in line with kNameColumn,
// kSchemaColumn and kConnectColumn.
constexpr TColumnDef kWorkSpaceColumns[] = {{"タイトル", 200}, {"オブジェクト名", 160}, {"スキーマ", 160}, {"データベース", 160}};

// One entry of the position submenu: Name is the action's object name, by which popWorkSpacePopup
// finds it again to set its check, and Align is the value handed to WorkSpaceAlign and compared
// with workSpaceAlign_.
struct TAlignItem {
  const char* Name;
  const char* Caption;
  int32_t Align;
};
constexpr TAlignItem kAlignItems[] = {{"mnuWSAlignTop", "上(&T)", kAlignTop},
                                      {"mnuWSAlignBottom", "下(&B)", kAlignBottom},
                                      {"mnuWSAlignLeft", "左(&L)", kAlignLeft},
                                      {"mnuWSAlignRight", "右(&R)", kAlignRight}};

// Builds a row's identity from its three text cells and the kind kept as the item's image; the
// title in column 0 is not part of it, so a renamed row still yields the same entry.
TWorkSpaceItem EntryOf(const QTreeWidgetItem& item) {
  return {ItemImage(item), item.text(kNameColumn).toStdString(), item.text(kSchemaColumn).toStdString(),
          item.text(kConnectColumn).toStdString()};
}

// The selected items in list order.
std::vector<QTreeWidgetItem*> SelectedItems(const QTreeWidget& list) {
  std::vector<QTreeWidgetItem*> items;
  // Going over the top-level items, rather than asking for selectedItems(), gives the order the
  // list shows, whatever order the items were picked in.
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = list.topLevelItem(i); item->isSelected()) items.push_back(item);
  return items;
}

}  // namespace

// Sets the list up once: columns, multiple selection, drags in and out and the two event filters,
// then builds the pop-up whose actions popWorkSpacePopup later looks up by object name, so the
// names given here and those it asks for must agree.
void TfrmMain::setupWorkSpace() {
  QStringList captions;
  for (const TColumnDef& column : kWorkSpaceColumns) captions << column.Caption;
  lstWorkSpace->setColumnCount(static_cast<int>(captions.size()));
  lstWorkSpace->setHeaderLabels(captions);
  for (int i = 0; i < lstWorkSpace->columnCount(); ++i) lstWorkSpace->setColumnWidth(i, kWorkSpaceColumns[i].Width);
  lstWorkSpace->setRootIsDecorated(false);
  lstWorkSpace->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // With no edit trigger, title editing starts only from WorkSpaceRename's editItem call, although
  // RefreshWorkSpace marks every item editable.
  lstWorkSpace->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstWorkSpace->setDragEnabled(true);
  // Drops need the widget and its viewport both to accept them; the drag events themselves arrive
  // at the viewport, where eventFilter answers them.
  lstWorkSpace->setAcceptDrops(true);
  lstWorkSpace->viewport()->setAcceptDrops(true);
  lstWorkSpace->setWhatsThis(kWorkSpaceHint);
  // A drag out carries the selected entries in the same format as a connection window's object
  // list; eventFilter refuses that drag when it comes back onto this list.
  lstWorkSpace->SetDragData(
      [this] {
        std::vector<TDraggedObject> objects;
        for (const QTreeWidgetItem* item : SelectedItems(*lstWorkSpace)) {
          const TWorkSpaceItem entry = EntryOf(*item);
          objects.push_back({entry.Connect, entry.Schema, entry.ObjectName, entry.ObjectType});
        }
        return EncodeDraggedObjects(objects);
      },
      kObjectDragFormat);
  // The viewport filter receives the drag events and the list filter the key presses; eventFilter
  // tells them apart by watched.
  lstWorkSpace->viewport()->installEventFilter(this);
  lstWorkSpace->installEventFilter(this);
  // A double click opens every selected row, not only the clicked one, on the page chosen by the
  // OpenMode option.
  connect(lstWorkSpace, &QTreeWidget::itemDoubleClicked, this,
          [this] { WorkSpaceOpen(static_cast<uint8_t>(AppOption.OpenMode)); });
  // itemChanged fires for any data change of an item, which is why WorkSpaceTitleEdited filters it
  // and RefreshWorkSpace blocks signals while filling.
  connect(lstWorkSpace, &QTreeWidget::itemChanged, this, &TfrmMain::WorkSpaceTitleEdited);

  popWorkSpace = new QMenu(this);
  popWorkSpace->setObjectName("popWorkSpace");
  // Adds one action to the pop-up under its object name and connects its handler; the action is
  // returned so the style entries can be made checkable.
  const auto item = [this](const char* name, const char* caption, std::function<void()> run) {
    QAction* action = popWorkSpace->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, std::move(run));
    return action;
  };
  // Each open command acts on every selected row whose connection window is open; the rest are
  // passed over.
  item("mnuWSOpenDefine", "定義情報を開く(&O)", [this] { WorkSpaceOpen(kPageDefinition); });
  item("mnuWSOpenSource", "ソースを開く(&S)", [this] { WorkSpaceOpen(kPageSource); });
  item("mnuWSOpenData", "データを開く(&T)", [this] { WorkSpaceOpen(kPageData); });
  item("mnuWSOpenDataTop", "データを開く(件数指定)(&M)", [this] { WorkSpaceOpenDataTop(); });
  item("mnuWSExec", "実行(&E)", [this] { WorkSpaceExec(); });
  item("mnuWSRename", "名前の変更(&R)", [this] { WorkSpaceRename(); });
  popWorkSpace->addSeparator();
  item("mnuWSDelete", "ワークスペースからオブジェクトを削除する(&D)", [this] { WorkSpaceDelete(); });
  popWorkSpace->addSeparator();
  QMenu* align = popWorkSpace->addMenu("表示位置(&A)");
  align->menuAction()->setObjectName("mnuWSAlign");
  // A QActionGroup is exclusive by default, so at most one position stays checked.
  auto* alignGroup = new QActionGroup(align);
  for (const TAlignItem& place : kAlignItems) {
    QAction* action = align->addAction(place.Caption);
    action->setObjectName(place.Name);
    action->setCheckable(true);
    alignGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, place] { WorkSpaceAlign(place.Align); });
  }
  auto* styleGroup = new QActionGroup(popWorkSpace);
  for (const bool icons : {true, false}) {
    QAction* action = item(icons ? "mnuWSIcon" : "mnuWSReport", icons ? "アイコン表示(&V)" : "リスト表示(&L)",
                           [this, icons] { SetWorkSpaceStyle(icons); });
    action->setCheckable(true);
    styleGroup->addAction(action);
  }
  // The enabled and checked states are worked out afresh each time the menu is about to show.
  connect(popWorkSpace, &QMenu::aboutToShow, this, &TfrmMain::popWorkSpacePopup);
  lstWorkSpace->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the requested position is in viewport coordinates, hence the mapping through
  // the viewport.
  connect(lstWorkSpace, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popWorkSpace->popup(lstWorkSpace->viewport()->mapToGlobal(pos)); });
}

// Keeps only entries whose connection label belongs to an open connection window; passing a window
// as leftOut leaves its entries out as if it were closed, and nullptr keeps every open connection.
void TfrmMain::RefreshWorkSpace(const QWidget* leftOut) {
  std::vector<std::string> labels;
  for (const TConnectionEntry& entry : ConnectionEntries())
    if (entry.ConnectionWindow != leftOut) labels.push_back(entry.Label);
  LoadWorkSpace();
  // Without the blocker each setText and setData below would reach WorkSpaceTitleEdited through
  // itemChanged.
  const QSignalBlocker blocker(lstWorkSpace);
  lstWorkSpace->setUpdatesEnabled(false);
  lstWorkSpace->clear();
  for (const TovWorkSpace& entry : ShownWorkSpaceEntries(WorkSpaces, labels)) {
    auto* item = new QTreeWidgetItem(lstWorkSpace);
    item->setText(0, Q(entry.Title));
    item->setData(0, kTitleRole, Q(entry.Title));
    // The kind is stored as the item's image; EntryOf and popWorkSpacePopup read it back with
    // ItemImage.
    SetItemImage(*item, entry.ObjectType);
    item->setText(kNameColumn, Q(entry.ObjectName));
    item->setText(kSchemaColumn, Q(entry.Schema));
    item->setText(kConnectColumn, Q(entry.Connect));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  lstWorkSpace->sortItems(0, Qt::AscendingOrder);
  lstWorkSpace->setUpdatesEnabled(true);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstWorkSpace->viewport()) {
    // Enter and move are answered alike, and returning true keeps the tree's own drag handling out
    // of it.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(event);
      const std::vector<TDraggedObject> objects = DecodeDraggedObjects(drag->mimeData()->data(kObjectDragFormat));
      // A drag is taken only when it decodes to at least one object, does not start in this list,
      // and the first object's connection window is open; the first object speaks for all of them,
      // as in lstWorkSpaceDragDrop.
      const bool accepted = !objects.empty() && drag->source() != lstWorkSpace &&
                            FindConnection(objects.front().Connect) != nullptr;
      accepted ? drag->acceptProposedAction() : drag->ignore();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      // A drop is accepted only when lstWorkSpaceDragDrop understood it; a drop from this list is
      // swallowed.
      if (drop->source() != lstWorkSpace && lstWorkSpaceDragDrop(*drop->mimeData())) drop->acceptProposedAction();
      return true;
    }
  }
  // While a title is being edited, Return and Delete are left to the editor.
  if (watched == lstWorkSpace && event->type() == QEvent::KeyPress &&
      !lstWorkSpace->Editing()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      WorkSpaceOpen(static_cast<uint8_t>(AppOption.OpenMode));
      return true;
    }
    if (key == Qt::Key_Delete) {
      WorkSpaceDelete();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// True means the drop was understood, even when every object was already stored and nothing was
// saved.
bool TfrmMain::lstWorkSpaceDragDrop(const QMimeData& data) {
  const std::vector<TDraggedObject> objects = DecodeDraggedObjects(data.data(kObjectDragFormat));
  // Only the list of a connection window that is open gives entries.
  if (objects.empty() || !FindConnection(objects.front().Connect)) return false;
  bool added = false;
  for (const TDraggedObject& o : objects)
    added = AddWorkSpaceEntry(WorkSpaces, {o.Kind, o.Name, o.Schema, objects.front().Connect}) || added;
  if (added) {
    SaveWorkSpace();
    RefreshWorkSpace(nullptr);
  }
  return true;
}

// Rows whose connection is not open, or is not a TfrmObject, are skipped without a word.
void TfrmMain::WorkSpaceOpen(uint8_t mode) {
  for (const QTreeWidgetItem* item : SelectedItems(*lstWorkSpace)) {
    const TWorkSpaceItem entry = EntryOf(*item);
    if (auto* connection = qobject_cast<TfrmObject*>(FindConnection(entry.Connect)))
      connection->OpenObject(entry.ObjectType, entry.Schema, entry.ObjectName, mode, 0, 0);
  }
}

// The row count is asked anew for each row whose connection is open; cancelling it ends the whole
// command, while rows without an open connection are skipped before any question.
void TfrmMain::WorkSpaceOpenDataTop() {
  for (const QTreeWidgetItem* item : SelectedItems(*lstWorkSpace)) {
    const TWorkSpaceItem entry = EntryOf(*item);
    auto* connection = qobject_cast<TfrmObject*>(FindConnection(entry.Connect));
    if (!connection) continue;
    const std::optional<int> count = AskRowCount(kApplicationTitle);
    if (!count) return;
    connection->OpenObject(entry.ObjectType, entry.Schema, entry.ObjectName, kPageData, 0, *count);
  }
}

// Each row gets its own request with the kind as decimal text in Text; an exception from one row
// is shown and the loop goes on with the next.
void TfrmMain::WorkSpaceExec() {
  const TActionHandler* run = ActionHandler(kExecProcCommand);
  if (!run) return;
  for (const QTreeWidgetItem* item : SelectedItems(*lstWorkSpace)) {
    const TWorkSpaceItem entry = EntryOf(*item);
    TActionRequest request;
    request.Connection = AsConnectionWindow(FindConnection(entry.Connect));
    if (!request.Connection) continue;
    request.Schema = entry.Schema;
    request.Name = entry.ObjectName;
    request.Text = std::to_string(entry.ObjectType);
    try {
      (*run)(request);
    } catch (const std::exception& e) {
      MsgBox(e.what(), MB_ICONERROR);
    }
  }
}

// Only the current row is edited, and only when it is also selected.
void TfrmMain::WorkSpaceRename() {
  QTreeWidgetItem* item = lstWorkSpace->currentItem();
  if (item && item->isSelected()) lstWorkSpace->editItem(item, 0);
}

// Only column 0 counts, and text equal to the stored title is no rename. Renaming "A" to "B" sets
// kTitleRole to "B" under a blocker, since setData emits itemChanged again, then saves if
// RenameWorkSpaceEntry reports a change; rows are not re-sorted here.
void TfrmMain::WorkSpaceTitleEdited(QTreeWidgetItem* item, int column) {
  if (column != 0) return;
  const std::string title = item->text(0).toStdString();
  if (title == item->data(0, kTitleRole).toString().toStdString()) return;
  {
    const QSignalBlocker blocker(lstWorkSpace);
    item->setData(0, kTitleRole, Q(title));
  }
  if (RenameWorkSpaceEntry(WorkSpaces, EntryOf(*item), title)) SaveWorkSpace();
}

// Saves and refreshes even when no row is selected.
void TfrmMain::WorkSpaceDelete() {
  std::vector<TWorkSpaceItem> items;
  for (const QTreeWidgetItem* item : SelectedItems(*lstWorkSpace)) items.push_back(EntryOf(*item));
  RemoveWorkSpaceEntries(WorkSpaces, items);
  SaveWorkSpace();
  RefreshWorkSpace(nullptr);
}

// A hidden list keeps its place; the rows are refilled only when some MDI child window is open.
void TfrmMain::WorkSpaceAlign(int32_t align) {
  if (lstWorkSpace->isHidden()) return;
  SetWorkSpacePlace(align, workSpaceSize_);
  if (!mdiArea->subWindowList().isEmpty()) RefreshWorkSpace(nullptr);
}

void TfrmMain::SetWorkSpaceStyle(bool icons) {
  workSpaceStyle_ = icons ? kWorkSpaceIcons : kWorkSpaceDetails;
  lstWorkSpace->SetListStyle(icons);
}

// The current row's kind comes first when it is selected, then the other selected kinds in list
// order.
void TfrmMain::popWorkSpacePopup() {
  std::vector<int32_t> kinds;
  const QTreeWidgetItem* current = lstWorkSpace->currentItem();
  if (current && current->isSelected()) kinds.push_back(ItemImage(*current));
  for (const QTreeWidgetItem* item : SelectedItems(*lstWorkSpace))
    if (item != current) kinds.push_back(ItemImage(*item));
  for (const auto& [name, enabled] : WorkSpacePopupState(kinds, !lstWorkSpace->isHidden()))
    if (auto* action = popWorkSpace->findChild<QAction*>(Q(name))) action->setEnabled(enabled);
  // findChild searches children recursively, so it also reaches the position actions held by the
  // submenu.
  for (const TAlignItem& place : kAlignItems)
    popWorkSpace->findChild<QAction*>(place.Name)->setChecked(place.Align == workSpaceAlign_);
  popWorkSpace->findChild<QAction*>("mnuWSIcon")->setChecked(workSpaceStyle_ == kWorkSpaceIcons);
  popWorkSpace->findChild<QAction*>("mnuWSReport")->setChecked(workSpaceStyle_ != kWorkSpaceIcons);
}
