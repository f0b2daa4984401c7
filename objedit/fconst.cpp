/*
 * Builds the constraint editor and applies its changes by rebuilding the table. PrepareLoad fills
 * the constraint's column list and the table's column list from the catalog and looks for a CHECK
 * or FOREIGN KEY constraint of the same code; ShowKind then either locks the lists or leaves them
 * open for a UNIQUE constraint. Compile and delete both go through RebuildTable. It checks the
 * inputs, reads the table as loaded, and takes from ChangedTableScript the table's generated
 * script with the constraint line edited. It then hands that script, the loaded CREATE TABLE,
 * indexes, grants and, when data is kept, the row-copy statements to RunTableRebuild. DeleteMode,
 * set for the span of actDeleteExecute, decides whether ChangedTableScript builds a new line.
 */
#include "objedit/fconst.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <sstream>

#include "app/core/ovatexit.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/ftableddl.h"
#include "objedit/ffldlist.h"
#include "objedit/ftablecompile.h"
#include "platform/qstr.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"

namespace {

constexpr const char* kConstraintStem = "CONSTRAINT - ";
constexpr const char* kConstraintSizeKey = "CONST";
constexpr const char* kUniquePage = "PRIMARY KEY";

// The table's column names, trimmed, in column order; the parameter vector passed with it follows
// the placeholders' order: data source, schema, table.
constexpr const char* kTableColumnSql =
    "SELECT TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN A, RDBII_SYSTEM.RDBII_TABLE B WHERE A.DB_CODE = "
    "B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.TABLE_CODE = B.TABLE_CODE AND B.DB_NAME = :DB_NAME AND "
    "B.SCHEMA_NAME = :SCHEMA_NAME AND B.TABLE_NAME = :TABLE_NAME ORDER BY ORDINAL_POSITION";
// The columns the constraint with OBJECT_CODE uses, in the constraint's own order; PrepareLoad
// passes the object name as that code, then data source, schema and table, matching the
// placeholders' order.
constexpr const char* kConstraintColumnSql =
    "SELECT DISTINCT TRIM(A.COLUMN_NAME), B.ORDINAL_POSITION FROM RDBII_SYSTEM.RDBII_COLUMN A, "
    "RDBII_SYSTEM.RDBII_COLUMN_USAGE B, RDBII_SYSTEM.RDBII_TABLE C WHERE A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = "
    "B.SCHEMA_CODE AND A.TABLE_CODE = B.TABLE_CODE AND A.COLUMN_CODE = B.COLUMN_CODE AND B.DB_CODE = C.DB_CODE AND "
    "B.SCHEMA_CODE = C.SCHEMA_CODE AND B.TABLE_CODE = C.TABLE_CODE AND B.OBJECT_CODE = :OBJECT_CODE AND C.DB_NAME = "
    ":DB_NAME AND C.SCHEMA_NAME = :SCHEMA_NAME AND C.TABLE_NAME = :TABLE_NAME ORDER BY B.ORDINAL_POSITION";
// Unlike the two queries above this binds codes, not names: TableCodes' database, schema and table
// codes, then the constraint's object code appended in ChangedTableScript; only usage rows of list
// type 'U' are read, without locks, in position order.
constexpr const char* kUniqueKeySql =
    "SELECT TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN A, RDBII_SYSTEM.RDBII_COLUMN_USAGE B, "
    "RDBII_SYSTEM.RDBII_CONSTRAINT C WHERE A.DB_CODE = :DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE AND A.TABLE_CODE = "
    ":TABLE_CODE AND A.COLUMN_CODE = B.COLUMN_CODE AND B.OBJECT_CODE = :OBJECT_CODE AND B.DB_CODE = A.DB_CODE AND "
    "B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE = A.TABLE_CODE AND B.LIST_TYPE = 'U' AND B.OBJECT_CODE = "
    "CONSTRAINT_CODE AND C.DB_CODE = B.DB_CODE AND C.SCHEMA_CODE = B.SCHEMA_CODE AND C.TABLE_CODE = B.TABLE_CODE "
    "ORDER BY C.CONSTRAINT_TYPE, B.OBJECT_CODE, B.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";

}  // namespace

const TEditorKind TfrmConst::kKind{kConstraintKind, kConstraintStem, true, kConstraintSizeKey, "", false};

// The base editor gets the constraint kind and plain page modes; setupUi then lays out the define
// page.
TfrmConst::TfrmConst(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kPlainPageModes) { setupUi(); }

// There is no Source page. The define page gets a disabled table row, a one-page tab widget whose
// tab text ShowKind sets by kind, a hidden definition label, and the two column lists with the
// four move actions between them.
void TfrmConst::setupUi() {
  RemovePage(TEditorPage::Source);
  auto* layout = new QVBoxLayout(tabDefine);
  pnlObj = new QWidget(tabDefine);
  pnlObj->setObjectName("pnlObj");
  auto* objRow = new QHBoxLayout(pnlObj);
  objRow->setContentsMargins(0, 0, 0, 0);
  objRow->addWidget(new QLabel(Q("テーブル"), pnlObj));
  cmbTableName = new TovComboBox(pnlObj);
  cmbTableName->setObjectName("cmbTableName");
  objRow->addWidget(cmbTableName, 1);
  // The table comes from the open arguments, so its row only shows it.
  pnlObj->setEnabled(false);
  layout->addWidget(pnlObj);
  pagType = new QTabWidget(tabDefine);
  pagType->setObjectName("pagType");
  pagType->tabBar()->hide();
  tabPrimary = new QWidget(pagType);
  tabPrimary->setObjectName("tabPrimary");
  pagType->addTab(tabPrimary, Q(kUniquePage));
  layout->addWidget(pagType, 1);
  auto* page = new QVBoxLayout(tabPrimary);
  lblDefinition = new QLabel(tabPrimary);
  lblDefinition->setObjectName("lblDefinition");
  lblDefinition->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblDefinition->setWordWrap(true);
  lblDefinition->hide();
  page->addWidget(lblDefinition);
  auto* lists = new QHBoxLayout;
  page->addLayout(lists, 1);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(Q("制約の列"), tabPrimary));
  lstIdxCol = new QListWidget(tabPrimary);
  lstIdxCol->setObjectName("lstIdxCol");
  // Several columns can be selected so one move takes them all.
  lstIdxCol->setSelectionMode(QAbstractItemView::ExtendedSelection);
  left->addWidget(lstIdxCol, 1);
  lists->addLayout(left, 1);
  auto* buttons = new QToolBar(tabPrimary);
  buttons->setOrientation(Qt::Vertical);
  btnInsAll = MakeAction(this, "btnInsAll", "", "全て追加", kImageMoveAllIn);
  btnIns = MakeAction(this, "btnIns", "", "追加", kImageMoveIn);
  btnDel = MakeAction(this, "btnDel", "", "削除", kImageMoveOut);
  btnDelAll = MakeAction(this, "btnDelAll", "", "全て削除", kImageMoveAllOut);
  for (QAction* action : {btnInsAll, btnIns, btnDel, btnDelAll}) buttons->addAction(action);
  lists->addWidget(buttons);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(Q("テーブルの列"), tabPrimary));
  lstTabCol = new QListWidget(tabPrimary);
  lstTabCol->setObjectName("lstTabCol");
  lstTabCol->setSelectionMode(QAbstractItemView::ExtendedSelection);
  right->addWidget(lstTabCol, 1);
  lists->addLayout(right, 1);
  connect(btnIns, &QAction::triggered, this, [this] { btnInsClick(); });
  connect(btnInsAll, &QAction::triggered, this, [this] { btnInsAllClick(); });
  connect(btnDel, &QAction::triggered, this, [this] { btnDelClick(); });
  connect(btnDelAll, &QAction::triggered, this, [this] { btnDelAllClick(); });
  // Double-clicking a table column adds it, double-clicking a constraint column removes it, both
  // through the same handlers as the buttons.
  connect(lstTabCol, &QListWidget::itemDoubleClicked, this, [this] { btnInsClick(); });
  connect(lstIdxCol, &QListWidget::itemDoubleClicked, this, [this] { btnDelClick(); });
  // A click alone marks the editor changed.
  connect(lstTabCol, &QListWidget::itemClicked, this, [this] { MarkChanged(); });
  connect(lstIdxCol, &QListWidget::itemClicked, this, [this] { MarkChanged(); });
  // Delete is a rebuild without the constraint, not a DROP.
  disconnect(actDelete, &QAction::triggered, this, nullptr);
  // With every handler of this window taken off the action first, actDeleteExecute is the only one
  // it triggers here, run inside RunReported.
  connect(actDelete, &QAction::triggered, this, [this] { RunReported([this] { actDeleteExecute(); }); });
}

// The name edit is hidden and its panel disabled, so the constraint's name cannot be typed in this
// editor.
void TfrmConst::Opening(const TOpenArgs& args) {
  TableName = args.Table;
  cmbTableName->setCurrentText(Q(args.Table));
  txtName->hide();
  pnlName->setEnabled(false);
}

// Database, schema and table codes in that order, looked up by name through the connection window;
// kUniqueKeySql expects them first, in this order.
std::vector<std::string> TfrmConst::TableCodes() {
  TovConnectionWindow& c = *ConnectionWindow;
  const std::string database = c.Module().Connection.DataSource;
  return {c.GetDBCode(database), c.GetSchemaCode(database, SchemaName()),
          c.GetTableCode(database, SchemaName(), TableName)};
}

// Both lists are cleared first, so a reload does not append. A new constraint reads only the
// table's columns. check_ and foreignKey_ are cleared and, for an existing object, set from a
// CHECK or FOREIGN KEY constraint whose code equals the object name (the last match read wins);
// when neither is found the editor treats the constraint as UNIQUE.
void TfrmConst::PrepareLoad() {
  cmbTableName->setCurrentText(Q(TableName));
  lstIdxCol->clear();
  lstTabCol->clear();
  TovConnectionWindow& c = *ConnectionWindow;
  const std::string database = c.Module().GetDataSourceName();
  if (!IsNew)
    for (TovSQLQuery& q = c.OpenSQLParams(kConstraintColumnSql, {ObjectName(), database, SchemaName(), TableName});
         !q.Eof(); q.Next())
      lstIdxCol->addItem(Q(q.AsString(size_t{0})));
  for (TovSQLQuery& q = c.OpenSQLParams(kTableColumnSql, {database, SchemaName(), TableName}); !q.Eof(); q.Next())
    lstTabCol->addItem(Q(q.AsString(size_t{0})));
  check_.reset();
  foreignKey_.reset();
  if (!IsNew) {
    const std::vector<std::string> codes = TableCodes();
    for (const TCheckConstraint& check : ReadCheckConstraints(c, codes))
      if (check.Code == ObjectName()) check_ = check;
    for (const TForeignKey& key : ReadForeignKeys(c, codes))
      if (key.Code == ObjectName()) foreignKey_ = key;
  }
  ShowKind();
}

// fixed is true for a CHECK or FOREIGN KEY constraint: the tab text and definition label describe
// it, and both lists and all four move buttons are disabled, so only a delete can change it. For a
// UNIQUE constraint the label stays hidden and everything is enabled.
void TfrmConst::ShowKind() {
  const bool fixed = check_ || foreignKey_;
  pagType->setTabText(0, Q(check_ ? kCheckNode : foreignKey_ ? kForeignKeyNode : kUniquePage));
  if (check_) lblDefinition->setText(Q(std::string(kCheckNode) + "(" + check_->Condition + ")"));
  if (foreignKey_) lblDefinition->setText(Q(ForeignKeyText(*foreignKey_)));
  lblDefinition->setVisible(fixed);
  for (QWidget* list : {static_cast<QWidget*>(lstIdxCol), static_cast<QWidget*>(lstTabCol)}) list->setEnabled(!fixed);
  for (QAction* button : {btnInsAll, btnIns, btnDel, btnDelAll}) button->setEnabled(!fixed);
}

// Adding walks the table list in order and appends each chosen column the constraint list does not
// hold yet, so added columns follow table order: constraint [B], table [A,B,C] all chosen gives
// [B,A,C]. Removing walks backwards so takeItem does not shift the indices still to visit; the
// taken item is deleted because takeItem hands it back.
void TfrmConst::Move(bool toConstraint, bool all) {
  if (toConstraint) {
    const std::vector<std::string> present = ConstraintColumns();
    for (int i = 0; i < lstTabCol->count(); ++i) {
      QListWidgetItem* item = lstTabCol->item(i);
      if (!all && !item->isSelected()) continue;
      if (std::find(present.begin(), present.end(), item->text().toStdString()) == present.end())
        lstIdxCol->addItem(item->text());
    }
  } else {
    for (int i = lstIdxCol->count() - 1; i >= 0; --i)
      if (all || lstIdxCol->item(i)->isSelected()) delete lstIdxCol->takeItem(i);
  }
  MarkChanged();
}

// The four buttons map onto Move: toward the constraint or back, the selected items or all of
// them.
void TfrmConst::btnInsClick() { Move(true, false); }
void TfrmConst::btnInsAllClick() { Move(true, true); }
void TfrmConst::btnDelClick() { Move(false, false); }
void TfrmConst::btnDelAllClick() { Move(false, true); }

std::vector<std::string> TfrmConst::ConstraintColumns() const { return ListTexts(*lstIdxCol); }

// The active control's pending edit is flushed first so the checks see it. Table and schema are
// always needed; an empty constraint list passes only in DeleteMode, where the line is to go. Each
// failure shows its warning and focuses the control to correct.
bool TfrmConst::CheckConstraint() {
  FlushActiveControl();
  if (cmbTableName->currentText().isEmpty()) {
    MsgBox(kTableMissing, MB_ICONWARNING);
    cmbTableName->setFocus();
    return false;
  }
  if (SchemaName().empty()) {
    MsgBox(kSchemaMissing, MB_ICONWARNING);
    cmbSchema->setFocus();
    return false;
  }
  if (!DeleteMode && lstIdxCol->count() == 0) {
    MsgBox(kColumnsMissing, MB_ICONWARNING);
    lstIdxCol->setFocus();
    return false;
  }
  return true;
}

std::optional<std::vector<std::string>> TfrmConst::ChangedTableScript() {
  // The script the rebuild edits does not depend on the user's TEXTOUT
  // options: the schema named, storage and indexes on, no rows, blank lines kept.
  const TScriptOption kept = ScriptOption;
  // The guard puts the user's script options back when this method leaves, on any return.
  const AtExit restore([&] { ScriptOption = kept; });
  ScriptOption.Schema = kSchemaAlways;
  ScriptOption.Storage = true;
  ScriptOption.Index = true;
  ScriptOption.Insert = false;
  ScriptOption.NullLine = false;
  std::ostringstream stream;
  GenerateDDL(*ConnectionWindow, kTableKind, SchemaName(), TableName, stream, "", "");
  std::vector<std::string> script;
  // The generated text is split on CR LF; trailing empty lines are dropped so the script ends on
  // its last statement line.
  for (const QString& line : Q(stream.str()).split("\r\n")) script.push_back(line.toStdString());
  while (!script.empty() && script.back().empty()) script.pop_back();
  QualifyScript(script, SchemaName());
  // The qualified script as read is kept; RebuildTable splits it for the loaded CREATE TABLE and
  // indexes.
  tableScript_ = script;
  TConstraintChange change;
  // A CHECK or FOREIGN KEY constraint can only be removed: its current line, one or several for a
  // CHECK, is rebuilt as the script writes it, and no NewLine is set.
  if (check_ || foreignKey_) {
    // Only deleted: its line goes as the script wrote it.
    if (!DeleteMode) {
      MsgBox(kNothingChanged, MB_ICONINFORMATION);
      return std::nullopt;
    }
    const std::vector<std::string> lines =
        check_ ? CheckConstraintLines(*check_)
               : std::vector<std::string>{ForeignKeyLine(*foreignKey_, SchemaName(), QuoteIdent(SchemaName()) + ".")};
    change.CurrentLine = lines.front();
    change.CurrentLines = lines.size();
    std::optional<std::vector<std::string>> changed = ChangeConstraintLine(script, change);
    if (!changed) MsgBox(kLoadFailed, MB_ICONERROR);
    return changed;
  }
  // Outside DeleteMode the new UNIQUE line is built from the list; in DeleteMode NewLine stays
  // empty.
  if (!DeleteMode) change.NewLine = UniqueLine(ConstraintColumns());
  // For an existing constraint the current line is rebuilt from the catalog's columns; a new line
  // equal to it means nothing to run, so the message shows and the editor is marked not new. For a
  // new constraint CurrentLine stays empty.
  if (!IsNew) {
    std::vector<std::string> current;
    std::vector<std::string> args = TableCodes();
    args.push_back(ObjectName());
    for (TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kUniqueKeySql, args); !q.Eof(); q.Next())
      current.push_back(q.AsString(size_t{0}));
    change.CurrentLine = UniqueLine(current);
    if (change.NewLine && *change.NewLine == change.CurrentLine) {
      MsgBox(kNothingChanged, MB_ICONINFORMATION);
      SetIsNew(false);
      return std::nullopt;
    }
  }
  std::optional<std::vector<std::string>> changed = ChangeConstraintLine(script, change);
  // Without the table's CREATE TABLE or the constraint's line nothing may run.
  if (!changed) MsgBox(kLoadFailed, MB_ICONERROR);
  return changed;
}

// Only a rebuild that ran through clears the new and changed flags; a stopped or failed one leaves
// the edits in place to try again.
void TfrmConst::Compile(QObject*) {
  if (RebuildTable()) {
    SetIsNew(false);
    SetChanged(false);
  }
}

bool TfrmConst::RebuildTable() {
  // A failed check has shown its message already, so nothing else is said here.
  if (!CheckConstraint()) return false;
  TovConnectionWindow& window = *ConnectionWindow;
  // The table as its script is read: the rebuild stops, under its lock,
  // if another program changed it meanwhile.
  const TLoadedTable loadedTable = ReadLoadedTable(window, SchemaName(), TableName);
  const std::optional<std::vector<std::string>> changed = ChangedTableScript();
  if (!changed) return false;
  // The table part of the script is the edit; its indexes are kept as the
  // table compile keeps any re-created table's.
  const TTableScriptParts loaded = SplitTableScript(tableScript_);
  // c gathers what the table compile needs: the edited table statements, the loaded CREATE TABLE
  // and indexes for the way back, the copy's DDL, the grants and, with data kept, the statements
  // that move rows through the copy.
  TTableCompile c;
  c.Schema = SchemaName();
  c.Name = TableName;
  c.Separator = AppOption.Separator;
  c.Remote = window.IsRemote();
  c.Rebuild = true;
  c.KeepData = AppOption.BackupData;
  c.LoadedCode = loadedTable.Code;
  c.LoadedShape = loadedTable.Shape;
  c.Basis = loadedTable.Basis;
  c.Statements = SplitTableScript(*changed).Table;
  c.LoadedCreate = loaded.Table;
  if (!StatementsEmpty(loaded.Indexes)) c.Indexes.push_back(loaded.Indexes);
  // One stamp for every name of the copy.
  const std::string stamp = CopyTimeStamp();
  // The copy's DDL starts as the loaded CREATE TABLE; ChangeObjectName renames it with the one
  // stamp, and CopyTableName reads that name back below.
  c.CopyDDL = c.LoadedCreate;
  ChangeObjectName(c.CopyDDL, [&] { return stamp; });
  c.Grants = ReadTableGrants(window, c.Schema, c.Name);
  if (c.KeepData) {
    // Each stored column is mapped to itself (same name and code), since a constraint change
    // leaves the columns as they are.
    const std::vector<TStoredColumn> stored = ReadStoredColumns(window, c.Schema, c.Name);
    std::vector<TEditedColumn> same;
    for (const TStoredColumn& column : stored) same.push_back({column.Name, column.Code, column.Name});
    c.Restore = RestoreStatement(c.Schema, c.Name, CopyTableName(c.CopyDDL), stored, same, c.Separator);
    c.TakeIn = TakeInStatement(c.Schema, c.Name, CopyTableName(c.CopyDDL), stored, same, c.Separator);
    // Rows that would find no column: nothing runs rather than lose them.
    if (c.Restore.empty()) {
      MsgBox(kLoadFailed, MB_ICONERROR);
      return false;
    }
  }
  // Only the Compiled outcome counts as success; any other returns false.
  return RunTableRebuild(window, c, !c.KeepData, true) == TTableCompileOutcome::Compiled;
}

// Does nothing while the action is disabled. DeleteMode holds only while the rebuild runs; the
// guard clears it however RebuildTable leaves, so a later Compile builds a new line again.
void TfrmConst::actDeleteExecute() {
  if (!actDelete->isEnabled()) return;
  DeleteMode = true;
  const AtExit clear([this] { DeleteMode = false; });
  // Only a constraint that is gone closes the window; a stopped or failed
  // rebuild leaves it as it was.
  if (!RebuildTable()) return;
  SetChanged(false);
  Frame()->close();
}

// The editor is created through TovObjectEditor::CreateEditor<TfrmConst> for kConstraintKind.
void RegisterConstraintEditor() {
  RegisterObjectEditor(kConstraintKind, &TovObjectEditor::CreateEditor<TfrmConst>, nullptr);
}

#include "moc_fconst.cpp"
