/*
 * Provides the editor window for one index, including its table, its ordered key columns and its
 * storage. The constructor builds a definition page, a storage page that holds the storage frame,
 * and an output menu for printing or saving the script. LoadObject reads the index and its table
 * from the catalogue, fills the key list and, on a local connection, the storage frame. FinishLoad
 * then records the combo texts, the frame state and the key list text as the baseline that
 * NeedsDrop compares against. BuildCreateDDL writes either a CREATE INDEX form or the frame's DSO
 * statements, depending on the connection level, and BuildStatements puts a drop in front when an
 * existing index must be recreated.
 */
#include "objedit/findex.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/fobjectcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/indexkeyread.h"
#include "objedit/rstorage.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "ui/celltip.h"
#include "ui/fprint.h"
#include "ui/ovimages.h"
#include "ui/ovresize.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

constexpr int kAddImage = 32;
constexpr int kRemoveImage = 33;
// Connection level from which default index sizes are read and new indexes get initial storage;
// below it a remote index cannot be loaded, and an empty space is refused.
constexpr int kFirstDsoLevel = 10;
// Each key list is half the definition page wide less this.
constexpr int kListMargin = 40;
// Object type passed to GetObjectNames, so the table-name drop-down offers tables only.
constexpr const char* kTableTypeName = "TABLE";
// A key list item's text as written, when it is no column.
constexpr int kWrittenKeyRole = Qt::UserRole;

// Binds the DB code, schema code and index name in that order and joins the index row to its table
// row; the enum below names the columns read from it.
constexpr const char* kIndexSql =
    "SELECT TRIM(B.INDEX_DSO_NAME) INDEX_DSO_NAME, TRIM(B.INDEX_DSO_NAME) INDEX_DSO_NAME, ' ' DUMMY2, B.DB_CODE, "
    "A.SCHEMA_CODE, A.TABLE_CODE, TRIM(A.SCHEMA_NAME), TRIM(A.TABLE_NAME), A.TABLE_TYPE , B.SCHEMA_CODE, "
    "B.INDEX_DSO_CODE FROM RDBII_SYSTEM.RDBII_INDEX B, RDBII_SYSTEM.RDBII_TABLE A WHERE A.DB_CODE = B.DB_CODE AND "
    "A.SCHEMA_CODE = B.SCHEMA_CODE AND A.TABLE_CODE = B.TABLE_CODE AND B.DB_CODE = :DB_CODE AND B.SCHEMA_CODE = "
    ":SCHEMA_CODE AND TRIM(B.INDEX_DSO_NAME) = :INDEX_DSO_NAME";
// Fields of the index query.
enum : size_t {
  // Positions in the select list of kIndexSql; for example, kTableTypeField 8 is A.TABLE_TYPE and
  // kIndexCodeField 10 is B.INDEX_DSO_CODE.
  kDsoField = 0,
  kDbCodeField = 3,
  kTableCodeField = 5,
  kTableSchemaField = 6,
  kTableNameField = 7,
  kTableTypeField = 8,
  kIndexSchemaCodeField = 9,
  kIndexCodeField = 10
};
// Column names of one table in ordinal order, which become the items of lstTabCol.
constexpr const char* kTableColumnsSql =
    "SELECT TRIM(COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = "
    ":SCHEMA_CODE AND TABLE_CODE = :TABLE_CODE ORDER BY ORDINAL_POSITION";
// Only the first row is used; its value is parsed into DefIdxSize.
constexpr const char* kDefaultSizesSql =
    "SELECT PARAMETER_VALUE FROM RDBII_SYSTEM.RDBII_SYS_PRM WHERE PARAMETER_NAME = 'DEFAULT_INDEX_SIZE' AND KIND = "
    "'SYS'";
// The data source is bound, never pasted between quotes.
constexpr const char* kFirstSpaceSql =
    "SELECT DISTINCT TRIM(OBJECT_NAME)  FROM RDBII_SYSTEM.RDBII_OBJECT WHERE OBJECT_ID = '2' AND DB_NAME = :DB_NAME "
    "ORDER BY 1";

// Puts a newline after each item, so an empty list gives "" and items A, B give "A\nB\n";
// comparing two results therefore catches added, removed and reordered keys.
std::string ListText(const TovListBox& list) {
  std::string text;
  for (int i = 0; i < list.count(); ++i) text += list.item(i)->text().toStdString() + "\n";
  return text;
}

// True when an item's text equals the given text exactly; this keeps duplicate columns out of the
// key list.
bool Contains(const TovListBox& list, const QString& text) { return !list.findItems(text, Qt::MatchExactly).isEmpty(); }

// New items, sorted, for an editable box whose typed text stays.
void RefillItems(TovComboBox& combo, std::vector<std::string> items) {
  // Items are sorted in std::string byte order.
  std::sort(items.begin(), items.end());
  // Clearing and refilling emits no change signals while the blocker lives.
  const QSignalBlocker quiet(&combo);
  // The typed text is read before clear() empties it and is put back afterwards, even when it
  // matches no item.
  const QString text = combo.currentText();
  combo.clear();
  for (const std::string& item : items) combo.addItem(Q(item));
  combo.setCurrentText(text);
}

// Returns an empty string when there is no row, otherwise the trimmed first column.
std::string FirstValue(TovSQLQuery& q) { return q.Eof() ? std::string() : Trim(q.AsString(size_t{0})); }

// Enter, Delete and double-clicks on the key lists.
class TKeyFilter : public QObject {
 public:
  // The filter is parented to the list it watches, so it is destroyed with that list.
  TKeyFilter(QObject* parent, int key, std::function<void()> act) : QObject(parent), key_(key), act_(std::move(act)) {}
  // Consumes a press of the one matching key so the list does not handle it as well; every other
  // event passes on.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == key_) {
      act_();
      return true;
    }
    return false;
  }

 private:
  int key_;
  std::function<void()> act_;
};

}  // namespace

const TEditorKind TfrmIndex::kKind{kIndexKind, kIndexStem, true, kIndexSizeKey, "DROP DSO ", true};
// Shared by every index editor: GetDefIdxSize fills it and initIdxStrage reads it.
TDefIdxSize TfrmIndex::DefIdxSize;

TfrmIndex::TfrmIndex(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kIndexPageModes) {
  setupUi();
  // The data source as typed at logon, for the window and its script alike.
  cmbDatabase->addItem(Q(owner.Module().Connection.DataSource));
  cmbDatabase->setCurrentIndex(0);
  // A change in the storage frame marks the window changed, and a reverted frame clears the
  // changed flag.
  fraStorage->OnSetChanged = [this](bool changed) {
    if (changed)
      MarkChanged();
    else
      SetChanged(false);
  };
}

void TfrmIndex::setupUi() {
  cmbDatabase = new TovComboBox(pnlName);
  cmbDatabase->setObjectName("cmbDatabase");
  cmbDatabase->setEditable(false);
  pnlName->layout()->addWidget(new QLabel(Q("データベース"), pnlName));
  pnlName->layout()->addWidget(cmbDatabase);

  lblTableName = new QLabel(Q("テーブル"), tabDefine);
  lblTableName->setObjectName("lblTableName");
  // The table's schema drops down the schemas, its name the tables of that schema.
  cmbTableOwner = new TRefillingCombo(tabDefine, [this] {
    std::vector<std::string> schemas;
    ConnectionWindow->GetSchemaList(schemas, false);
    RefillItems(*cmbTableOwner, schemas);
  });
  cmbTableOwner->setObjectName("cmbTableOwner");
  cmbTableName = new TRefillingCombo(tabDefine, [this] {
    std::vector<std::string> tables;
    // Uses the owner text trimmed at the moment of refill, so a new owner changes the tables
    // offered the next time.
    ConnectionWindow->GetObjectNames(tables, Trim(cmbTableOwner->currentText().toStdString()), kTableTypeName);
    RefillItems(*cmbTableName, tables);
  });
  cmbTableName->setObjectName("cmbTableName");
  // Both combos are editable and set to upper case.
  for (TovComboBox* combo : {cmbTableOwner, cmbTableName}) {
    combo->SetCharCase(ecUpperCase);
    combo->setEditable(true);
  }
  ShowNamesWhole(*cmbTableOwner);
  lstIdxCol = new TovListBox(tabDefine);
  lstIdxCol->setObjectName("lstIdxCol");
  lstTabCol = new TovListBox(tabDefine);
  lstTabCol->setObjectName("lstTabCol");
  // Extended selection lets several columns move in one add or remove.
  for (TovListBox* list : {lstIdxCol, lstTabCol}) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  btnIns = new QToolButton(tabDefine);
  btnIns->setObjectName("btnIns");
  btnIns->setIcon(imgMain().Icon(kAddImage));
  btnIns->setToolTip(Q("追加"));
  btnDel = new QToolButton(tabDefine);
  btnDel->setObjectName("btnDel");
  btnDel->setIcon(imgMain().Icon(kRemoveImage));
  btnDel->setToolTip(Q("削除"));
  // Grid row 0 holds the table row across three columns, row 1 the captions, and row 2 the key
  // list, the buttons and the table columns.
  auto* layout = new QGridLayout(tabDefine);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(lblTableName);
  tableRow->addWidget(cmbTableOwner);
  tableRow->addWidget(cmbTableName, 1);
  layout->addLayout(tableRow, 0, 0, 1, 3);
  layout->addWidget(new QLabel(Q("インデックスの列"), tabDefine), 1, 0);
  layout->addWidget(new QLabel(Q("テーブルの列"), tabDefine), 1, 2);
  layout->addWidget(lstIdxCol, 2, 0);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnIns, 0, Qt::AlignHCenter);
  buttons->addWidget(btnDel, 0, Qt::AlignHCenter);
  buttons->addStretch();
  layout->addLayout(buttons, 2, 1);
  layout->addWidget(lstTabCol, 2, 2);
  // The lists are sized by rule on every resize; the buttons take the rest.
  layout->setColumnStretch(1, 1);
  // The horizontal size hint is ignored, so the fixed list widths set on resize do not force the
  // page wider.
  tabDefine->setSizePolicy(QSizePolicy::Ignored, tabDefine->sizePolicy().verticalPolicy());
  WatchResize(*tabDefine, [this] { tabDefineResize(); });

  tabStorage = new QWidget(pagObject);
  tabStorage->setObjectName("tabStorage");
  fraStorage = new TfraStorage(*this, tabStorage);
  (new QVBoxLayout(tabStorage))->addWidget(fraStorage);
  AddPage(TEditorPage::Storage, tabStorage, kStoragePageCaption);

  actOutput = MakeAction(this, "actOutput", "出力(&P)",
                         "オブジェクトの情報を外部に出力します。|オブジェクトの情報を外部に出力します。", kImageOutput);
  actPrint = MakeAction(this, "actPrint", "印刷(&P)", "印刷|オブジェクトの情報を印刷します。", kImagePrint);
  actSave = MakeAction(this, "actSave", "ファイル保存(&S)", "ファイル保存|プログラムソースをファイルに保存します。",
                       kImageSave);
  popOutput = new QMenu(this);
  popOutput->setObjectName("popOutput");
  popOutput->addAction(actPrint);
  popOutput->addAction(actSave);
  actOutput->setMenu(popOutput);
  tolCmd->insertAction(actExit, actOutput);
  // With instant popup, a click on the Output button opens its menu instead of triggering the
  // action.
  if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput)))
    button->setPopupMode(QToolButton::InstantPopup);
  connect(actPrint, &QAction::triggered, this, [this] { RunReported([this] { actPrintExecute(); }); });
  connect(actSave, &QAction::triggered, this, [this] { RunReported([this] { actSaveExecute(); }); });

  // Buttons, double-clicks, Return on the table list and Delete on the key list all lead to the
  // same add and remove methods.
  connect(btnIns, &QToolButton::clicked, this, [this] { AddKeyColumns(); });
  connect(btnDel, &QToolButton::clicked, this, [this] { RemoveKeyColumns(); });
  connect(lstTabCol, &QListWidget::itemDoubleClicked, this, [this] { AddKeyColumns(); });
  connect(lstIdxCol, &QListWidget::itemDoubleClicked, this, [this] { RemoveKeyColumns(); });
  lstTabCol->installEventFilter(new TKeyFilter(lstTabCol, Qt::Key_Return, [this] { AddKeyColumns(); }));
  lstIdxCol->installEventFilter(new TKeyFilter(lstIdxCol, Qt::Key_Delete, [this] { RemoveKeyColumns(); }));
  // Picking from the drop-down and finishing typing both reach the handlers, so one edit can call
  // them twice; TableOwnerLeft skips a reload when the schema code is unchanged.
  connect(cmbTableOwner, &QComboBox::activated, this, [this] { RunReported([this] { TableOwnerLeft(); }); });
  connect(cmbTableName, &QComboBox::activated, this, [this] { RunReported([this] { TableNameLeft(); }); });
  connect(cmbTableOwner->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { RunReported([this] { TableOwnerLeft(); }); });
  connect(cmbTableName->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { RunReported([this] { TableNameLeft(); }); });
  for (TovComboBox* combo : {cmbTableOwner, cmbTableName}) WatchChanges(combo);
}

void TfrmIndex::tabDefineResize() {
  // Example: a page 500 wide gives each list 500/2-40 = 210; a page below 80 wide clamps the width
  // to 0.
  const int width = std::max(0, tabDefine->width() / 2 - kListMargin);
  for (TovListBox* list : {lstIdxCol, lstTabCol}) list->setFixedWidth(width);
}

bool TfrmIndex::CreateIndexForm() const {
  TovConnectionWindow& c = *ConnectionWindow;
  return UsesCreateIndexForm(c.Level(), c.LevelReduced(), c.IsRemote());
}

// Items that carry kWrittenKeyRole become as-written keys, and the rest become column keys from
// their text, all in list order.
std::vector<TIndexKey> TfrmIndex::KeyColumns() const {
  std::vector<TIndexKey> keys;
  for (int i = 0; i < lstIdxCol->count(); ++i) {
    const QListWidgetItem& item = *lstIdxCol->item(i);
    const QVariant written = item.data(kWrittenKeyRole);
    keys.push_back(written.isValid() ? TIndexKey::AsWritten(written.toString().toStdString())
                                     : TIndexKey(item.text().toStdString()));
  }
  return keys;
}

void TfrmIndex::Opening(const TOpenArgs& args) {
  // A new index defaults its table owner to the editor's schema, and its DSO name comes from the
  // open arguments.
  cmbTableOwner->setCurrentText(cmbSchema->currentText());
  cmbTableName->setCurrentText(Q(args.Table));
  LoadTableColumns();
  fraStorage->txtDSOnameIdx->setText(Q(args.Name));
  if (ConnectionWindow->Level() >= kFirstDsoLevel) GetDefIdxSize();
}

void TfrmIndex::GetDefIdxSize() {
  TovSQLQuery& q = ConnectionWindow->OpenSQL(kDefaultSizesSql);
  if (!q.Eof()) ReadDefIdxSize(q.AsString(size_t{0}), DefIdxSize);
}

// Binds the data source name and returns the first trimmed name, or an empty string when no row is
// found.
std::string TfrmIndex::FirstSpace() {
  TovSQLQuery& q =
      ConnectionWindow->OpenSQLParams(kFirstSpaceSql, {ConnectionWindow->Module().GetDataSourceName()});
  return FirstValue(q);
}

// Reads the frame's storage, fills it from the name, default sizes and first space, and writes it
// back.
void TfrmIndex::initIdxStrage() {
  TIndexStorage storage = fraStorage->IndexStorage();
  InitIndexStorage(storage, ObjectName(), DefIdxSize, FirstSpace());
  fraStorage->SetIndexStorage(storage);
}

void TfrmIndex::PrepareLoad() {
  fraStorage->Init(SchemaName(), ObjectName());
  // Only a remote connection with no space chosen fetches one; a name not already in the list is
  // added before it is selected.
  if (fraStorage->cmbTBS->currentText().isEmpty() && ConnectionWindow->IsRemote()) {
    TovSQLQuery& q =
        ConnectionWindow->OpenSQLParams(kRemoteFirstSpaceSql, {ConnectionWindow->Module().GetDataSourceName()});
    const std::string space = FirstValue(q);
    if (!space.empty()) {
      if (fraStorage->cmbTBS->findText(Q(space)) < 0) fraStorage->cmbTBS->addItem(Q(space));
      fraStorage->cmbTBS->setCurrentText(Q(space));
    }
  }
}

bool TfrmIndex::LoadObject() {
  TovConnectionWindow& c = *ConnectionWindow;
  // Below kFirstDsoLevel a remote index is refused: the message is skipped in script mode, the
  // changed flag is cleared, and loading aborts.
  if (c.Level() < kFirstDsoLevel && c.IsRemote()) {
    if (!ScriptMode) MsgBox(kOldRemoteIndex, MB_ICONERROR);
    SetChanged(false);
    throw EAbort();
  }
  cmbTableOwner->setCurrentText(cmbSchema->currentText());
  // The codes are looked up from the database combo text, not the trimmed text.
  const std::string dbCode = c.GetDBCode(cmbDatabase->currentText().toStdString());
  const std::string schemaCode = c.GetSchemaCode(cmbDatabase->currentText().toStdString(), SchemaName());
  TovSQLQuery& index = c.OpenSQLParams(kIndexSql, {dbCode, schemaCode, ObjectName()});
  // No catalogue row means the index does not exist, and false is returned.
  if (index.Eof()) return false;
  const std::string dso = index.AsString(kDsoField);
  // The order of ReadIndexKeys' arguments is DB code, index schema code, index code, table code.
  const std::vector<std::string> keyArgs{index.AsString(kDbCodeField), index.AsString(kIndexSchemaCodeField),
                                         index.AsString(kIndexCodeField), index.AsString(kTableCodeField)};
  const std::string tableSchema = index.AsString(kTableSchemaField);
  const std::string tableName = index.AsString(kTableNameField);
  // The trimmed table type is later passed into the CREATE INDEX lines.
  TableType = Trim(index.AsString(kTableTypeField));
  const std::vector<TIndexKey> keys = ReadIndexKeys(c, keyArgs);
  ShowCatalogueText(*cmbTableOwner, tableSchema);
  ShowCatalogueText(*cmbTableName, tableName);
  LoadTableColumns();
  lstIdxCol->clear();
  // A key other than an ascending column is shown and written as it stands;
  // the list cannot edit it, only take it out.
  for (const TIndexKey& key : keys) {
    auto* item = new QListWidgetItem(Q(IndexKeyShown(key)), lstIdxCol);
    // Only keys with written text carry the role that KeyColumns reads back.
    if (!key.Written.empty()) item->setData(kWrittenKeyRole, Q(key.Written));
  }
  // The storage frame is filled from the catalogue only on local connections.
  if (!c.IsRemote()) {
    fraStorage->Init(SchemaName(), ObjectName());
    ShowCatalogueText(*fraStorage->txtDSOnameIdx, dso);
    // A script is written whole or not at all: from a report cut short it
    // would make another index than this one.
    if (!fraStorage->LoadIndexStorage(SchemaName(), cmbTableName->currentText().toStdString()) && ScriptMode)
      throw EAbort();
  }
  return true;
}

void TfrmIndex::FinishLoad() {
  // A new index gets its table's columns, and at kFirstDsoLevel or above, initial storage.
  if (IsNew) {
    LoadTableColumns();
    if (ConnectionWindow->Level() >= kFirstDsoLevel) initIdxStrage();
  }
  // These snapshots are the baseline NeedsDrop compares against, so they must follow every load
  // step.
  cmbTableOwner->SaveText();
  cmbTableName->SaveText();
  fraStorage->SaveState();
  KeyListText = ListText(*lstIdxCol);
}

void TfrmIndex::LoadTableColumns() {
  // Cleared first, so a blank owner or table, or any code that is not found, leaves the list
  // empty.
  lstTabCol->clear();
  const std::string owner = Trim(cmbTableOwner->currentText().toStdString());
  const std::string table = Trim(cmbTableName->currentText().toStdString());
  if (owner.empty() || table.empty()) return;
  TovConnectionWindow& c = *ConnectionWindow;
  const std::string database = cmbDatabase->currentText().toStdString();
  const std::string dbCode = c.GetDBCode(database);
  const std::string schemaCode = c.GetSchemaCode(database, owner);
  const std::string tableCode = c.GetTableCode(database, owner, table);
  // The schema code is recorded even when a later lookup fails, and TableOwnerLeft compares
  // against it.
  columnsSchemaCode_ = schemaCode;
  if (dbCode.empty() || schemaCode.empty() || tableCode.empty()) return;
  for (TovSQLQuery& q = c.OpenSQLParams(kTableColumnsSql, {dbCode, schemaCode, tableCode}); !q.Eof(); q.Next())
    lstTabCol->addItem(Q(q.AsString(size_t{0})));
}

void TfrmIndex::TableOwnerLeft() {
  const std::string owner = Trim(cmbTableOwner->currentText().toStdString());
  // No reload happens while either name is blank or when the owner's schema code matches the one
  // last loaded.
  if (owner.empty() || Trim(cmbTableName->currentText().toStdString()).empty()) return;
  if (ConnectionWindow->GetSchemaCode(cmbDatabase->currentText().toStdString(), owner) == columnsSchemaCode_) return;
  LoadTableColumns();
}

void TfrmIndex::TableNameLeft() { LoadTableColumns(); }

void TfrmIndex::AddKeyColumns() {
  // Adds columns at the end in the order selectedItems returns them, skipping ones already keyed;
  // each added column marks the window changed.
  for (QListWidgetItem* item : lstTabCol->selectedItems()) {
    if (Contains(*lstIdxCol, item->text())) continue;
    lstIdxCol->addItem(item->text());
    MarkChanged();
  }
}

void TfrmIndex::RemoveKeyColumns() {
  for (QListWidgetItem* item : lstIdxCol->selectedItems()) {
    // Deleting a QListWidgetItem takes it out of its list.
    delete item;
    MarkChanged();
  }
}

void TfrmIndex::BuildCreateDDL(std::vector<std::string>& list) {
  std::vector<std::string> lines;
  if (CreateIndexForm()) {
    TovConnectionWindow& c = *ConnectionWindow;
    // The last flag is true only at a reduced level exactly equal to kFirstDsoLevel.
    lines = CreateIndexLines({SchemaPrefix(SchemaName()), Trim(cmbTableName->currentText().toStdString()),
                              ObjectName(), KeyColumns(), TableType, fraStorage->cmbTBS->currentText().toStdString(),
                              c.LevelReduced() && c.Level() == kFirstDsoLevel});
  } else if (!fraStorage->BuildIndexStorageDDL(lines, cmbTableOwner->currentText().toStdString(),
                                               cmbTableName->currentText().toStdString(), KeyColumns())) {
    return;
  }
  // The separator follows only a non-empty block of lines.
  if (lines.empty()) return;
  list.insert(list.end(), lines.begin(), lines.end());
  list.push_back(AppOption.Separator);
}

void TfrmIndex::BuildDropDDL(std::vector<std::string>& list) {
  // The drop uses the DSO name from the storage frame, not ObjectName().
  list.push_back(DropIndexStatement(fraStorage->txtDSOnameIdx->text().toStdString()));
  list.push_back(AppOption.Separator);
}

bool TfrmIndex::NeedsDrop() {
  // The key list is compared as text, so reordering keys alone also counts as a change.
  return IndexNeedsDrop({IsNew, ScriptMode, ActivePage() == TEditorPage::Source, fraStorage->IsChanged(),
                         cmbTableOwner->Modified(), cmbTableName->Modified(), ListText(*lstIdxCol) != KeyListText});
}

std::vector<std::string> TfrmIndex::SourceLines() {
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  return lines;
}

bool TfrmIndex::CheckDefinition() {
  // Storage defaults are filled before the checks run.
  initIdxStrage();
  // The checks run in order (space below kFirstDsoLevel, table name, keys), and the first one that
  // fails shows its page.
  if (ConnectionWindow->Level() < kFirstDsoLevel && fraStorage->cmbTBS->currentText().isEmpty()) {
    MsgBox(kSpaceMissing, MB_ICONWARNING);
    pagObject->setCurrentWidget(tabStorage);
    fraStorage->cmbTBS->setFocus();
    return false;
  }
  if (Trim(cmbTableName->currentText().toStdString()).empty()) {
    MsgBox(lblTableName->text().toStdString() + kNameSuffixMissing, MB_ICONWARNING);
    pagObject->setCurrentWidget(tabDefine);
    return false;
  }
  if (lstIdxCol->count() == 0) {
    MsgBox(kKeysMissing, MB_ICONWARNING);
    pagObject->setCurrentWidget(tabDefine);
    lstIdxCol->setFocus();
    return false;
  }
  return true;
}

std::vector<std::string> TfrmIndex::BuildStatements(TEditorPage page) {
  std::vector<std::string> list;
  // An existing index that needs recreating is dropped first.
  if (!IsNew && NeedsDrop()) BuildDropDDL(list);
  if (page == TEditorPage::Source) {
    // On the source page the editor text is sent line for line, as written.
    for (int i = 0; i < txtSource->Lines().GetCount(); ++i) list.push_back(txtSource->Lines().Get(i));
  } else {
    BuildCreateDDL(list);
  }
  return list;
}

bool TfrmIndex::CompileCloses() const {
  TovConnectionWindow& c = *ConnectionWindow;
  return IndexCompileCloses(c.Level(), c.LevelReduced(), c.IsRemote());
}

bool TfrmIndex::ReloadsWhenNothingChanged() const { return !CompileCloses(); }

bool TfrmIndex::Compiled() {
  // Returns false after closing the window; otherwise the shown name takes the DSO name.
  if (CompileCloses()) {
    // Only a run without error gets here: a failed one keeps the window.
    MsgBox(kScriptRunFinished, MB_ICONINFORMATION);
    SetChanged(false);
    Frame()->close();
    return false;
  }
  txtName->setText(fraStorage->txtDSOnameIdx->text());
  return true;
}

void TfrmIndex::RunDelete(bool) {
  TovSQLConnection& connection = ConnectionWindow->Module().Connection;
  // An open transaction is committed first, so the drop runs in a transaction of its own and is
  // committed.
  if (connection.InTransaction()) connection.CommitTrans();
  connection.BeginTrans();
  ConnectionWindow->ExecSQL(DropIndexStatement(fraStorage->txtDSOnameIdx->text().toStdString()));
  if (connection.InTransaction()) connection.CommitTrans();
}

void TfrmIndex::ChangedIsNew() {
  TovObjectEditor::ChangedIsNew();
  // The storage page is hidden at a reduced level.
  pagObject->setTabVisible(pagObject->indexOf(tabStorage), !ConnectionWindow->LevelReduced());
}

void TfrmIndex::ActionsUpdated() {
  // Output is enabled only for a saved, existing index.
  const bool enabled = !Changed && !IsNew;
  for (QAction* action : {actOutput, actPrint, actSave}) action->setEnabled(enabled);
}

void TfrmIndex::actPrintExecute() {
  // The print title is schema.name, and the lines are the same create DDL the script uses.
  const std::string title = SchemaName() + "." + ObjectName();
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  PrintWithDialog(title, [&](TfrmPrint&) {
    BeginPrintJob();
    PrintLines(title, lines, true);
    EndPrintJob();
  });
}

void TfrmIndex::actSaveExecute() {
  // The default file name is built from the last directory used, the schema and the object name.
  const platform::FileRequest request{platform::FileDialogKind::Save, kSaveAsTitle, "",
                                      IndexSaveFileName(AppOption.FileDir, SchemaName(), ObjectName()),
                                      kSqlFileFilter};
  const std::optional<std::string> path = platform::Dialogs().ShowFile(request);
  // A cancelled dialog writes nothing.
  if (!path) return;
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  platform::WriteTextFile(*path, CrLfText(lines));
  MsgBox(kScriptSaved, MB_ICONINFORMATION);
  // The chosen directory is remembered with a trailing slash for the next save.
  AppOption.FileDir = QFileInfo(Q(*path)).absolutePath().toStdString() + "/";
}

// Registers both the editor factory and the script factory for the index kind.
void RegisterIndexEditor() {
  RegisterObjectEditor(kIndexKind, &TovObjectEditor::CreateEditor<TfrmIndex>,
                       &TovObjectEditor::CreateScript<TfrmIndex>);
}

#include "moc_findex.cpp"
