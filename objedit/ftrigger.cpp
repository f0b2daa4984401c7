/*
 * The editor of one trigger. setupUi lays out the firing-condition group (table owner and name,
 * timing, event, updated columns, correlation names, condition) above a memo of triggered
 * statements, and adds the grant and cross-reference pages. LoadObject reads one catalogue row for
 * the data source, schema and name, plus a second query for the column list of an UPDATE trigger,
 * and sets the controls from them. BuildCreateDDL turns the controls into a TTriggerDef for
 * TriggerCreateLines, and BuildStatements puts a DROP in front of that text, or in front of the
 * Source page's text, when the trigger already exists. Compile checks the input, previews, runs
 * and reloads. Event() is the one reading of the event radios that TriggerTypeClick,
 * BuildCreateDDL and Compile all use.
 */
#include "objedit/ftrigger.h"

#include <QGridLayout>

#include <algorithm>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/dsymfoware.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovddlhooks.h"
#include "app/core/ovkinds.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/fsourcecore.h"
#include "objedit/ffldlist.h"
#include "objedit/rcross.h"
#include "objedit/rgrant.h"
#include "platform/qstr.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

// Icon of the field-list button, an index into the main image list.
constexpr int kFieldImage = 12;
// Help context handed to SetHelpContext in the constructor.
constexpr int kTriggerHelp = 11200;
// Kind passed to GetObjectNames, so the table combo lists only tables of the chosen owner.
constexpr const char* kTableKindName = "TABLE";
// Set on a logon's window once it was told that triggers never fire there.
constexpr const char* kTriggerNoteShown = "orvStandinTriggerNoteShown";

// Parameters are bound in order from LoadObject's values: data source, schema, trigger name. The
// constant STATUS and DESCRIPTION columns hold positions 9 and 10, so the statements stay at 11
// and the orientation at 12, as TTriggerColumn expects.
constexpr const char* kTriggerSql =
    "SELECT TRIM(TRIG_SCHEMA_NAME), TRIM(TRIG_NAME), TRIM(COND_TIMING), TRIM(EVENT_MANIPURATION), "
    "TRIM(EVENT_OBJ_SCH_NAME), TRIM(EVENT_OBJ_TBL_NAME), TRIM(COND_REF_OLD_TABLE), TRIM(COND_REF_NEW_TABLE), "
    "ACTION_CONDITION, 'ENABLED' STATUS, ' ' DESCRIPTION, ACTION_STMT_LIST, TRIM(ACTION_ORIENTATION) FROM "
    "RDBII_SYSTEM.RDBII_TRIGGER  WHERE TRIM(TRIG_DB_NAME) = :DATABASE AND TRIM(TRIG_SCHEMA_NAME) = :OWNER AND "
    "TRIM(TRIG_NAME) = :NAME WITH OPTION LOCK_MODE(NO LOCK)";
// Gives one row per column of an UPDATE trigger whose column list was written out
// (COL_LIST_IS_IMPLCT = 'NO'). A trigger without such a list gives no rows. The column name is at
// position kTriggerColumnName.
constexpr const char* kTriggerColumnsSql =
    "SELECT TRIM(B.TRIG_SCHEMA_NAME), TRIM(B.TRIG_NAME), TRIM(B.EVENT_OBJ_SCH_NAME), TRIM(B.EVENT_OBJ_TBL_NAME), "
    "TRIM(C.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_TRIG_COLUMNS A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_TRIGGER B ON "
    "A.TRIG_DB_CODE = B.TRIG_DB_CODE AND A.TRIG_SCHEMA_CODE = B.TRIG_SCHEMA_CODE AND A.TRIG_CODE = B.TRIG_CODE "
    "LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COLUMN C ON B.EVENT_OBJ_SCH_CODE = C.SCHEMA_CODE AND "
    "B.EVENT_OBJ_TBL_CODE = C.TABLE_CODE AND A.EVENT_OBJ_COL_CODE = C.COLUMN_CODE WHERE TRIM(B.TRIG_DB_NAME) = "
    ":DATABASE AND TRIM(B.TRIG_SCHEMA_NAME) = :OWNER AND TRIM(B.TRIG_NAME) = :NAME AND "
    "TRIM(B.COL_LIST_IS_IMPLCT) = 'NO' WITH OPTION LOCK_MODE(NO LOCK)";

// Columns of the trigger query.
enum TTriggerColumn {
  // Positions in kTriggerSql's select list. Positions 0 and 1 (schema and name) and 9 and 10 are
  // never read.
  kTimingColumn = 2,
  kEventColumn = 3,
  kTableOwnerColumn = 4,
  kTableNameColumn = 5,
  kOldColumn = 6,
  kNewColumn = 7,
  kConditionColumn = 8,
  kStatementsColumn = 11,
  kOrientationColumn = 12,
};
// Position of the column name in kTriggerColumnsSql.
constexpr size_t kTriggerColumnName = 4;

// Catalogue words are matched by containment, so padding or extra words around BEFORE, INSERT or
// ROW do not stop a match.
bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// An edit whose input is forced to upper case. Used for the updated columns, the correlation names
// and the condition.
TovStrEdit* UpperEdit(QWidget* parent, const char* name) {
  auto* edit = new TovStrEdit(parent);
  edit->setObjectName(name);
  edit->SetCharCase(ecUpperCase);
  return edit;
}

TovRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
  auto* button = new TovRadioButton(Q(caption), parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

// Hands the base editor the trigger kind, the caption stem "TRIGGER - " and the DROP TRIGGER stem.
const TEditorKind TfrmTrigger::kKind{okTrigger, "TRIGGER - ", true, kTriggerSizeKey, "DROP TRIGGER ", false};

// setupUi runs after the base constructor because it fills tabDefine and uses txtName and
// cmbSchema, which the base creates.
TfrmTrigger::TfrmTrigger(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kTriggerPageModes) {
  setupUi();
  SetHelpContext(kTriggerHelp);
}

// On the Define page the assist works in the statement memo; on any other page it works in the
// source memo.
void TfrmTrigger::CodeAssist(int x, int y) {
  CodeAssistFor(ActivePage() == TEditorPage::Define ? *txtBody : *txtSource, qrySQL, x, y);
}

void TfrmTrigger::setupUi() {
  grpHead = new QGroupBox(Q("起動条件"), tabDefine);
  grpHead->setObjectName("grpHead");
  // Each refill keeps what the user typed. The text is saved, the list is rebuilt under a signal
  // blocker so clearing it does not count as an edit, and the text is restored even when it is not
  // in the new list.
  cmbTableOwner = new TRefillingCombo(grpHead, [this] {
    std::vector<std::string> schemas;
    ConnectionWindow->GetSchemaList(schemas, false);
    const QString text = cmbTableOwner->currentText();
    const QSignalBlocker quiet(cmbTableOwner);
    cmbTableOwner->clear();
    for (const std::string& schema : schemas) cmbTableOwner->addItem(Q(schema));
    cmbTableOwner->setCurrentText(text);
  });
  cmbTableOwner->setObjectName("cmbTableOwner");
  cmbTableName = new TRefillingCombo(grpHead, [this] {
    std::vector<std::string> tables;
    // The table list follows the owner currently typed, trimmed, so changing the owner changes the
    // tables offered on the next refill.
    ConnectionWindow->GetObjectNames(tables, Trim(cmbTableOwner->currentText().toStdString()), kTableKindName);
    const QString text = cmbTableName->currentText();
    const QSignalBlocker quiet(cmbTableName);
    cmbTableName->clear();
    for (const std::string& table : tables) cmbTableName->addItem(Q(table));
    cmbTableName->setCurrentText(text);
  });
  cmbTableName->setObjectName("cmbTableName");
  for (TovComboBox* combo : {cmbTableOwner, cmbTableName}) {
    // Editable so that names missing from the lists can still be typed.
    combo->setEditable(true);
    combo->SetCharCase(ecUpperCase);
  }
  rdoBefore = Radio(grpHead, "rdoBefore", "前");
  rdoAfter = Radio(grpHead, "rdoAfter", "後");
  auto* timing = new QWidget(grpHead);
  auto* timingLayout = new QHBoxLayout(timing);
  timingLayout->setContentsMargins(0, 0, 0, 0);
  // Adding a radio to this container's layout reparents it, so the two timing radios exclude each
  // other and not the event radios.
  timingLayout->addWidget(rdoBefore);
  timingLayout->addWidget(rdoAfter);
  // A new trigger starts as BEFORE INSERT; LoadObject overrides both for an existing one.
  rdoBefore->setChecked(true);
  rdoInsert = Radio(grpHead, "rdoInsert", "INSERT");
  rdoDelete = Radio(grpHead, "rdoDelete", "DELETE");
  rdoUpdate = Radio(grpHead, "rdoUpdate", "UPDATE");
  auto* events = new QWidget(grpHead);
  auto* eventLayout = new QHBoxLayout(events);
  eventLayout->setContentsMargins(0, 0, 0, 0);
  for (TovRadioButton* button : {rdoInsert, rdoDelete, rdoUpdate}) eventLayout->addWidget(button);
  rdoInsert->setChecked(true);
  lblUpdCol = new QLabel(Q("変更列"), grpHead);
  txtUpdCol = UpperEdit(grpHead, "txtUpdCol");
  btnField = new QToolButton(grpHead);
  btnField->setObjectName("btnField");
  btnField->setIcon(imgMain().Icon(kFieldImage));
  btnField->setToolTip(Q("項目一覧"));
  txtOld = UpperEdit(grpHead, "txtOld");
  txtNew = UpperEdit(grpHead, "txtNew");
  chkRow = new TovCheckBox(Q("行トリガー"), grpHead);
  chkRow->setObjectName("chkRow");
  chkRow->setChecked(true);
  // Hidden and checked at first. LoadObject sets it from the catalogue's orientation, and it
  // decides both def.Row and whether the condition edit is enabled.
  chkRow->setVisible(false);
  lblWhen = new QLabel(Q("\u3000制限"), grpHead);
  txtWhen = UpperEdit(grpHead, "txtWhen");

  auto* grid = new QGridLayout(grpHead);
  grid->addWidget(new QLabel(Q("スキーマ"), grpHead), 0, 0);
  grid->addWidget(cmbTableOwner, 0, 1);
  grid->addWidget(new QLabel(Q("テーブル"), grpHead), 0, 2);
  grid->addWidget(cmbTableName, 0, 3);
  grid->addWidget(new QLabel(Q("タイミング"), grpHead), 1, 0);
  grid->addWidget(timing, 1, 1);
  grid->addWidget(events, 1, 2, 1, 2);
  grid->addWidget(lblUpdCol, 2, 0);
  grid->addWidget(txtUpdCol, 2, 1, 1, 2);
  grid->addWidget(btnField, 2, 3, Qt::AlignLeft);
  grid->addWidget(new QLabel(Q("\u3000相関名"), grpHead), 3, 0);
  auto* names = new QWidget(grpHead);
  auto* namesLayout = new QHBoxLayout(names);
  namesLayout->setContentsMargins(0, 0, 0, 0);
  namesLayout->addWidget(new QLabel(Q("旧"), names));
  namesLayout->addWidget(txtOld);
  namesLayout->addWidget(new QLabel(Q("新"), names));
  namesLayout->addWidget(txtNew);
  grid->addWidget(names, 3, 1, 1, 3);
  grid->addWidget(chkRow, 4, 0);
  // The label shares cell (4,0) with the hidden check box, so only the label shows there.
  grid->addWidget(lblWhen, 4, 0);
  grid->addWidget(txtWhen, 4, 1, 1, 3);
  txtBody = new TovMemo(tabDefine);
  txtBody->setObjectName("txtBody");
  // Typing in the statement memo marks the editor changed.
  txtBody->OnChange = [this] { MarkChanged(); };
  auto* layout = new QVBoxLayout(tabDefine);
  layout->addWidget(grpHead);
  layout->addWidget(txtBody, 1);

  // Creates the grant and cross-reference pages and stores them in the four members.
  AddFramePages(tabGrant, fraGrant, tabCross, fraCross);

  for (QWidget* control : std::initializer_list<QWidget*>{cmbTableOwner, cmbTableName, rdoBefore, rdoAfter,
                                                          txtUpdCol, txtOld, txtNew, txtWhen})
    WatchChanges(control);
  // The event radios are not watched like the other controls. Their click goes through
  // TriggerTypeClick, which also marks the change and sets which edits are enabled.
  for (TovRadioButton* button : {rdoInsert, rdoDelete, rdoUpdate})
    connect(button, &QAbstractButton::clicked, this, [this] { TriggerTypeClick(); });
  connect(chkRow, &QAbstractButton::clicked, this, [this] { chkRowClick(); });
  connect(btnField, &QToolButton::clicked, this, [this] { RunReported([this] { btnFieldClick(); }); });
  txtName->AutoSave = true;
  cmbSchema->AutoSave = true;
  // Applies the enabling for the default INSERT, then clears the changed mark that
  // TriggerTypeClick has just set.
  TriggerTypeClick();
  SetChanged(false);
}

// None stands for no checked event radio; Compile refuses it on the Define page.
TTriggerEvent TfrmTrigger::Event() const {
  if (rdoInsert->isChecked()) return TTriggerEvent::Insert;
  if (rdoDelete->isChecked()) return TTriggerEvent::Delete;
  if (rdoUpdate->isChecked()) return TTriggerEvent::Update;
  return TTriggerEvent::None;
}

void TfrmTrigger::TriggerTypeClick() {
  MarkChanged();
  const TTriggerEvent event = Event();
  const bool update = event == TTriggerEvent::Update;
  // The updated-column edit, its label and the field button are usable only for UPDATE.
  for (QWidget* control : std::initializer_list<QWidget*>{txtUpdCol, lblUpdCol, btnField}) control->setEnabled(update);
  txtOld->setEnabled(TriggerUsesOld(event));
  txtNew->setEnabled(TriggerUsesNew(event));
  // Leaving UPDATE clears the column list, so it cannot reach the DDL of an INSERT or DELETE
  // trigger.
  if (!update) txtUpdCol->clear();
}

void TfrmTrigger::chkRowClick() {
  MarkChanged();
  txtWhen->setEnabled(chkRow->isChecked());
  lblWhen->setEnabled(chkRow->isChecked());
}

// The field list starts from the columns already typed. If the choice comes back unchanged, the
// typed text is left in its own form.
void TfrmTrigger::btnFieldClick() {
  const std::string oldText = txtUpdCol->text().toStdString();
  const std::vector<std::string> before = SplitColumnList(oldText);
  std::vector<std::string> names = before;
  ShowFieldList(*ConnectionWindow, Trim(cmbTableOwner->currentText().toStdString()),
                Trim(cmbTableName->currentText().toStdString()), names);
  if (names == before) return;
  // The text is rebuilt from the chosen names and the old text. It is written and marked changed
  // only if the result differs from what was there.
  const std::string text = JoinChosenColumns(names, oldText);
  if (text != oldText) {
    txtUpdCol->setText(Q(text));
    MarkChanged();
  }
}

void TfrmTrigger::Opening(const TOpenArgs& args) {
  // Runs only when opening a new trigger, which has no name; an existing one is filled by
  // LoadObject instead.
  if (!args.Name.empty()) return;
  std::vector<std::string> schemas;
  ConnectionWindow->GetSchemaList(schemas, false);
  const QSignalBlocker quietOwner(cmbTableOwner);
  for (const std::string& schema : schemas) cmbTableOwner->addItem(Q(schema));
  // The schema asked for is selected only when it is in the list; otherwise the owner is left
  // blank. The blockers keep this filling from counting as an edit.
  const bool listed = std::find(schemas.begin(), schemas.end(), args.Schema) != schemas.end();
  cmbTableOwner->setCurrentText(listed ? Q(args.Schema) : QString());
  const QSignalBlocker quietName(cmbTableName);
  cmbTableName->setCurrentText(Q(args.Table));
}

bool TfrmTrigger::LoadObject() {
  // These three values bind the parameters of both trigger queries.
  const std::vector<std::string> values{ConnectionWindow->Module().Connection.DataSource, SchemaName(), ObjectName()};
  TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kTriggerSql, values);
  // No catalogue row means the trigger is not there, and the load fails.
  if (q.Eof()) return false;
  const std::string timing = q.AsString(kTimingColumn), event = q.AsString(kEventColumn);
  const std::string owner = q.AsString(kTableOwnerColumn), table = q.AsString(kTableNameColumn);
  const std::string oldName = q.AsString(kOldColumn), newName = q.AsString(kNewColumn);
  const std::string condition = q.AsString(kConditionColumn), statements = q.AsString(kStatementsColumn);
  const bool row = Holds(q.AsString(kOrientationColumn), "ROW");
  if (Holds(timing, "BEFORE")) rdoBefore->setChecked(true);
  if (Holds(timing, "AFTER")) rdoAfter->setChecked(true);
  if (Holds(event, "INSERT")) rdoInsert->setChecked(true);
  if (Holds(event, "DELETE")) rdoDelete->setChecked(true);
  if (Holds(event, "UPDATE")) rdoUpdate->setChecked(true);
  // Runs after the radios are set, so UPDATE enables the column edit before it is filled, and any
  // other event clears it.
  TriggerTypeClick();
  // Only UPDATE triggers have a column list. When the list is implicit the query returns no rows
  // and LoadedColumnList gets an empty vector.
  if (rdoUpdate->isChecked()) {
    std::vector<std::string> columns;
    for (TovSQLQuery& c = ConnectionWindow->OpenSQLParams(kTriggerColumnsSql, values); !c.Eof(); c.Next())
      columns.push_back(c.AsString(kTriggerColumnName));
    ShowCatalogueText(*txtUpdCol, LoadedColumnList(columns));
  }
  ShowCatalogueText(*cmbTableOwner, owner);
  ShowCatalogueText(*cmbTableName, table);
  ShowCatalogueText(*txtOld, oldName);
  ShowCatalogueText(*txtNew, newName);
  chkRow->setChecked(row);
  chkRowClick();
  // A condition is shown only for a row trigger; a statement trigger shows an empty condition.
  ShowCatalogueText(*txtWhen, row ? condition : std::string());
  txtBody->Lines().SetTextStr(statements);
  // Clearing the undo history keeps the load itself from being undone, and the caret goes back to
  // the top.
  txtBody->GetUndoObj().Clear();
  txtBody->SetRowCol(0, 0);
  return true;
}

void TfrmTrigger::FinishLoad() {
  // A new trigger has no grants or cross references to load yet.
  if (IsNew) return;
  LoadFramePage(*fraGrant, *fraCross);
}

// Appends to `lines` without clearing them; BuildStatements relies on this to keep its DROP in
// front.
void TfrmTrigger::BuildCreateDDL(std::vector<std::string>& lines) {
  const std::string schema = SchemaName();
  TTriggerDef def;
  def.SchemaPrefix = SchemaPrefix(schema);
  def.Name = ObjectName();
  def.Timing = rdoBefore->isChecked() ? TTriggerTiming::Before
               : rdoAfter->isChecked() ? TTriggerTiming::After
                                       : TTriggerTiming::None;
  def.Event = Event();
  def.UpdateColumns = Trim(txtUpdCol->text().toStdString());
  // The table's schema prefix is worked out relative to the trigger's own schema by
  // SchemaPrefixFor.
  def.TablePrefix = SchemaPrefixFor(Trim(cmbTableOwner->currentText().toStdString()), schema);
  def.Table = Trim(cmbTableName->currentText().toStdString());
  def.OldName = Trim(txtOld->text().toStdString());
  def.NewName = Trim(txtNew->text().toStdString());
  def.Row = chkRow->isChecked();
  def.When = Trim(txtWhen->text().toStdString());
  const std::vector<std::string> body = SourceTextLines(txtBody->Lines().GetTextStr());
  // A blank memo leaves Body empty rather than passing blank lines.
  if (!BlankSource(body)) def.Body = body;
  const std::vector<std::string> create = TriggerCreateLines(def, AppOption.Separator);
  lines.insert(lines.end(), create.begin(), create.end());
}

// The Source page shows the CREATE text alone, with no DROP in front.
std::vector<std::string> TfrmTrigger::SourceLines() {
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  return lines;
}

// For an existing trigger S.T on the Define page the list is: DROP TRIGGER statement, separator,
// then the CREATE lines. The Grant page gives only grant DDL, and any other page gives an empty
// list.
std::vector<std::string> TfrmTrigger::BuildStatements(TEditorPage page) {
  std::vector<std::string> list;
  if (!IsNew && (page == TEditorPage::Define || page == TEditorPage::Source))
    list = {DropTriggerStatement(SchemaName(), ObjectName()), AppOption.Separator};
  if (page == TEditorPage::Define) BuildCreateDDL(list);
  else if (page == TEditorPage::Source) {
    const std::vector<std::string> source = SourceTextLines(txtSource->Lines().GetTextStr());
    list.insert(list.end(), source.begin(), source.end());
  } else if (page == TEditorPage::Grant) {
    fraGrant->BuildGrantDDL(list);
  }
  return list;
}

void TfrmTrigger::Compile(QObject*) {
  // Flushing first commits an edit still pending in the focused control before the controls are
  // read.
  FlushActiveControl();
  const TEditorPage page = ActivePage();
  const auto refuse = [](const char* message, QWidget* control) {
    MsgBox(message, MB_ICONWARNING);
    control->setFocus();
  };
  // The table and event checks apply only to the Define page; Source text runs as typed.
  if (!CheckNames()) return;
  if (page == TEditorPage::Define && Trim(cmbTableName->currentText().toStdString()).empty())
    return refuse(kTableNameMissing, cmbTableName);
  if (page == TEditorPage::Define && Event() == TTriggerEvent::None) return refuse(kTriggerEventMissing, rdoInsert);
  std::vector<std::string> list = BuildStatements(page);
  // An empty list ends the compile with a warning and a reload of the page.
  if (StatementsEmpty(list)) {
    MsgBox(kNothingChanged, MB_ICONWARNING);
    SetIsNew(false);
    LoadActivePage();
    return;
  }
  const std::string schema = SchemaName(), name = ObjectName();
  // On the Define and Grant pages the user can cancel at the preview. The Source page runs without
  // one.
  if (page != TEditorPage::Source && !ShowDDLPreview(list, schema, name)) return;
  TovConnectionWindow& connection = *ConnectionWindow;
  // Only an existing trigger compiled from Define or Source is dropped and made again, so only
  // that run goes through RunRecreate.
  const bool recreates = !IsNew && page != TEditorPage::Grant;
  // The source is saved before the run for an existing trigger, and again after the run in every
  // case.
  if (!IsNew) SaveSourceBefore(connection, schema, name, okTrigger);
  const auto run = [&] { connection.ExecScript(list, false); };
  if (recreates)
    RunRecreate(run);
  else
    run();
  MsgBox(kCompiled, MB_ICONINFORMATION);
  QWidget* logon = connection.Window();
  // The flag is kept on the logon's window, so every trigger editor on that logon shares it and
  // the note appears once per logon.
  if (page != TEditorPage::Grant && connection.Module().Connection.ServedByStandin() &&
      !logon->property(kTriggerNoteShown).toBool()) {
    logon->setProperty(kTriggerNoteShown, true);
    MsgBox(kTriggersNeverFire, MB_ICONINFORMATION);
  }
  SaveSourceAfter(connection, schema, name, okTrigger);
  SetIsNew(false);
  LoadActivePage();
}

// Registers both the interactive editor and the script writer, each built on TfrmTrigger.
void RegisterTriggerEditor() {
  RegisterObjectEditor(okTrigger, &TovObjectEditor::CreateEditor<TfrmTrigger>,
                       &TovObjectEditor::CreateScript<TfrmTrigger>);
}

#include "moc_ftrigger.cpp"
