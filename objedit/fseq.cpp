/*
 * Edits a sequence: start, range, increment, cycle and order flags, cache counts, and a grant
 * page. LoadObject fills the controls and, when needed, reads the current value into current_.
 * FinishLoad stores each control's baseline and keeps the start as loaded in loadedStart_. A
 * Define-page compile drops the sequence and creates it again. CreatedDefinition hands
 * RecreatedStart the loaded start and current_ so the new sequence's START WITH can follow the old
 * numbering, and grant-back statements restore the privileges the DROP removes. CheckDefinition
 * vets the start before anything runs, and actInc advances the sequence with NEXTVAL and reloads
 * the page.
 */
#include "objedit/fseq.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/core/fgrantback.h"
#include "objedit/rgrant.h"
#include "platform/qstr.h"
#include "ui/ovstdctl.h"

namespace {

constexpr int kIncImage = 32;

// The numeric columns are cast to VARCHAR(19) so they are read as text; their order matches the
// field enum below.
constexpr const char* kSequenceSql =
    "SELECT CAST(START_WITH_VAL AS VARCHAR(19)), CAST(MIN_VAL AS VARCHAR(19)), CAST(MAX_VAL AS VARCHAR(19)), "
    "CAST(INCREMENT_VAL AS VARCHAR(19)), CYCLE_SPEC, ORDER_SPEC, CAST(CACHE_VAL AS VARCHAR(19)), "
    "CAST(CACHE_MIN_VAL AS VARCHAR(19)) FROM RDBII_SYSTEM.RDBII_SEQUENCE WHERE SCHEMA_NAME = :OWNER AND "
    "SEQUENCE_NAME = :NAME";
// Positions in kSequenceSql's select list, from START_WITH_VAL at 0 to CACHE_MIN_VAL at 7.
enum : size_t { kStartField, kMinField, kMaxField, kIncField, kCycleField, kOrderField, kCacheField, kKeepField };
// The data source, schema and name are bound, never pasted between quotes.
constexpr const char* kCurrentSql =
    "SELECT A.SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ A, RDBII_SYSTEM.RDBII_SEQUENCE B WHERE A.DB_CODE = "
    "B.DB_CODE AND A.SEQ_CODE = B.SEQUENCE_CODE AND B.DB_NAME = :DB_NAME AND B.SCHEMA_NAME = :SCHEMA_NAME AND "
    "B.SEQUENCE_NAME = :SEQUENCE_NAME";
// Appended after the quoted schema.name; selecting NEXTVAL advances the sequence by one increment.
constexpr const char* kNextvalFrom = ".NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE";

// Start, range and increment accept a minus sign; the two cache counts are created without one.
TovNumEdit* NumEdit(QWidget* parent, const char* name, bool minus) {
  auto* edit = new TovNumEdit(parent);
  edit->setObjectName(name);
  edit->SetAllowMinus(minus);
  return edit;
}

// Trimmed text of an edit, as every definition field is read.
std::string TextOf(const TovNumEdit& edit) { return Trim(edit.text().toStdString()); }

}  // namespace

const TEditorKind TfrmSeq::kKind{kSequenceKind, kSequenceStem, true, kSequenceSizeKey, "DROP SEQUENCE ", true};

TfrmSeq::TfrmSeq(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kSequencePageModes) { setupUi(); }

void TfrmSeq::setupUi() {
  lblLastNo = new QLabel(Q("初 期 値"), tabDefine);
  lblLastNo->setObjectName("lblLastNo");
  txtLastNo = NumEdit(tabDefine, "txtLastNo", true);
  txtMin = NumEdit(tabDefine, "txtMin", true);
  txtMax = NumEdit(tabDefine, "txtMax", true);
  txtInc = NumEdit(tabDefine, "txtInc", true);
  txtCacheAlloc = NumEdit(tabDefine, "txtCacheAlloc", false);
  txtCacheRetent = NumEdit(tabDefine, "txtCacheRetent", false);
  // Defaults for a new sequence; LoadObject overwrites them for an existing one.
  txtLastNo->setText(Q(kDefaultStart));
  txtMin->setText(Q(kDefaultMin));
  txtMax->setText(Q(kDefaultMax));
  txtInc->setText(Q(kDefaultIncrement));
  chkCycle = new TovCheckBox(Q("繰り返し"), tabDefine);
  chkCycle->setObjectName("chkCycle");
  chkOrder = new TovCheckBox(Q("順序保証"), tabDefine);
  chkOrder->setObjectName("chkOrder");
  lblCurrent = new QLabel(Q("現 在 値"), tabDefine);
  lblCurrent->setObjectName("lblCurrent");
  pnlCurrent = new QLabel(Q(kUnknownCurrent), tabDefine);
  pnlCurrent->setObjectName("pnlCurrent");
  pnlCurrent->setFrameShape(QFrame::Panel);
  pnlCurrent->setFrameShadow(QFrame::Sunken);
  // One action serves both the object menu and the button: the button triggers the action, and its
  // enabled state follows the action's, which is all ActionsUpdated sets.
  actInc = MakeAction(this, "actInc", "加算(&I)", "加算|SEQUENCEの現在値に増分値を加算します。", kIncImage);
  btnInc = new QPushButton(actInc->text(), tabDefine);
  btnInc->setObjectName("btnInc");
  btnInc->setToolTip(actInc->toolTip());
  connect(actInc, &QAction::triggered, this, [this] { RunReported([this] { actIncExecute(); }); });
  connect(btnInc, &QPushButton::clicked, actInc, &QAction::trigger);
  connect(actInc, &QAction::changed, btnInc, [this] { btnInc->setEnabled(actInc->isEnabled()); });
  mnuObject->addSeparator();
  mnuObject->addAction(actInc);

  auto* layout = new QGridLayout(tabDefine);
  int row = 0;
  layout->addWidget(lblLastNo, row, 0);
  layout->addWidget(txtLastNo, row++, 1);
  layout->addWidget(new QLabel(Q("範囲(最小)"), tabDefine), row, 0);
  layout->addWidget(txtMin, row++, 1);
  layout->addWidget(new QLabel(Q("\u3000\u3000(最大)"), tabDefine), row, 0);
  layout->addWidget(txtMax, row++, 1);
  layout->addWidget(new QLabel(Q("増\u3000\u3000分"), tabDefine), row, 0);
  layout->addWidget(txtInc, row++, 1);
  layout->addWidget(chkCycle, row++, 1);
  layout->addWidget(chkOrder, row++, 1);
  layout->addWidget(new QLabel(Q("キャッシュ"), tabDefine), row++, 0);
  layout->addWidget(new QLabel(Q("割当数"), tabDefine), row, 0);
  layout->addWidget(txtCacheAlloc, row++, 1);
  layout->addWidget(new QLabel(Q("保持数"), tabDefine), row, 0);
  layout->addWidget(txtCacheRetent, row++, 1);
  layout->addWidget(lblCurrent, row, 0);
  layout->addWidget(pnlCurrent, row, 1);
  layout->addWidget(btnInc, row++, 2);
  layout->setRowStretch(row, 1);
  layout->setColumnStretch(3, 1);
  // Only these eight controls are watched; the current-value panel and the button never mark the
  // editor changed.
  for (QWidget* control : std::initializer_list<QWidget*>{txtLastNo, txtMin, txtMax, txtInc, chkCycle, chkOrder,
                                                          txtCacheAlloc, txtCacheRetent})
    WatchChanges(control);

  tabGrant = new QWidget(pagObject);
  tabGrant->setObjectName("tabGrant");
  fraGrant = new TfraGrant(tabGrant);
  fraGrant->setObjectName("fraGrant");
  (new QVBoxLayout(tabGrant))->addWidget(fraGrant);
  // Grant edits mark the editor changed like the definition controls do.
  fraGrant->OnChange = [this] { MarkChanged(); };
  AddPage(TEditorPage::Grant, tabGrant, kGrantPageCaption);
}

// Fields come from trimmed control texts; the schema is passed through SchemaPrefix.
TSequenceDef TfrmSeq::Definition() const {
  return {SchemaPrefix(SchemaName()), ObjectName(),  TextOf(*txtLastNo),        TextOf(*txtMin),
          TextOf(*txtMax),            TextOf(*txtInc), chkCycle->isChecked(),     chkOrder->isChecked(),
          TextOf(*txtCacheAlloc),     TextOf(*txtCacheRetent)};
}

// Returns false when the catalogue has no such sequence. Cycle and order are checked only when
// their trimmed flag equals kSequenceFlagOn. The current value is read except in a script that
// does not resume numbering, and the grant frame loads only when the Grant page is active.
bool TfrmSeq::LoadObject() {
  TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kSequenceSql, {SchemaName(), ObjectName()});
  if (q.Eof()) return false;
  txtLastNo->setText(Q(Trim(q.AsString(kStartField))));
  txtMin->setText(Q(Trim(q.AsString(kMinField))));
  txtMax->setText(Q(Trim(q.AsString(kMaxField))));
  txtInc->setText(Q(Trim(q.AsString(kIncField))));
  chkCycle->setChecked(Trim(q.AsString(kCycleField)) == kSequenceFlagOn);
  chkOrder->setChecked(Trim(q.AsString(kOrderField)) == kSequenceFlagOn);
  txtCacheAlloc->setText(Q(CacheShown(q.AsString(kCacheField))));
  txtCacheRetent->setText(Q(CacheShown(q.AsString(kKeepField))));
  if (!ScriptMode || ResumesNumbering()) LoadCurrentValue();
  if (ActivePage() == TEditorPage::Grant) fraGrant->Load(SchemaName(), ObjectName());
  return true;
}

void TfrmSeq::LoadCurrentValue() {
  // Reset to unknown first, so no row, or a query that throws, leaves current_ empty and the panel
  // showing kUnknownCurrent.
  current_.reset();
  pnlCurrent->setText(Q(kUnknownCurrent));
  try {
    TovSQLQuery& q = ConnectionWindow->OpenSQLParams(
        kCurrentSql, {ConnectionWindow->Module().Connection.DataSource, SchemaName(), ObjectName()});
    if (q.Eof()) return;
    current_ = Trim(q.AsString(size_t{0}));
    pnlCurrent->setText(Q(*current_));
  } catch (const std::exception&) {
    // A value that cannot be read stays unknown.
    current_.reset();
  }
}

// Baselines for every definition control; loadedStart_ is the start as loaded, which
// RecreatedStart compares against the start typed now.
void TfrmSeq::FinishLoad() {
  for (TovNumEdit* edit : {txtLastNo, txtMin, txtMax, txtInc, txtCacheAlloc, txtCacheRetent}) edit->SaveText();
  chkCycle->SaveState();
  chkOrder->SaveState();
  loadedStart_ = TextOf(*txtLastNo);
}

// True only for a script run alone with row insertion switched on; outside script mode it is
// always false.
bool TfrmSeq::ResumesNumbering() const { return ScriptMode && ScriptArgs().RunsAlone && ScriptOption.Insert; }

void TfrmSeq::BuildCreateDDL(std::vector<std::string>& list) {
  // A script that carries the rows goes on from this sequence's current
  // value, so its numbers are never handed out twice beside those rows.
  const std::vector<std::string> lines =
      SequenceCreateLines(ResumesNumbering() ? CreatedDefinition() : Definition());
  list.insert(list.end(), lines.begin(), lines.end());
  list.push_back(AppOption.Separator);
}

void TfrmSeq::BuildDropDDL(std::vector<std::string>& list) {
  list.push_back(DropSequenceStatement(SchemaName(), ObjectName()));
  list.push_back(AppOption.Separator);
}

std::vector<std::string> TfrmSeq::SourceLines() {
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  return lines;
}

// Source page: the edited text only. Grant page: grant DDL only. Define page: a DROP for an
// existing sequence, the CREATE from CreatedDefinition, a separator, then grant-back statements.
// The grant-back texts are read here, before any statement of the list runs, while the privileges
// still exist.
std::vector<std::string> TfrmSeq::BuildStatements(TEditorPage page) {
  if (page == TEditorPage::Source) return EditedSource();
  std::vector<std::string> list;
  if (page == TEditorPage::Grant) {
    fraGrant->BuildGrantDDL(list);
  } else {
    if (!IsNew) BuildDropDDL(list);
    const std::vector<std::string> lines = SequenceCreateLines(CreatedDefinition());
    list.insert(list.end(), lines.begin(), lines.end());
    list.push_back(AppOption.Separator);
    // The DROP takes the sequence's privileges with it: they are given back.
    if (!IsNew) {
      const std::vector<std::string> grants =
          GrantBackStatements(*ConnectionWindow, okSequence, SchemaName(), ObjectName(), AppOption.Separator);
      list.insert(list.end(), grants.begin(), grants.end());
    }
  }
  return list;
}

// A new sequence keeps the start as typed; an existing one takes its start from RecreatedStart,
// given the loaded start and current value.
TSequenceDef TfrmSeq::CreatedDefinition() const {
  TSequenceDef def = Definition();
  if (!IsNew) def.Start = RecreatedStart(def, loadedStart_, current_).Start;
  return def;
}

// Only the Define page is checked. An out-of-range start warns, focuses the start field and stops
// the compile. An exhausted start only informs, and the compile goes on.
bool TfrmSeq::CheckDefinition() {
  if (ActivePage() != TEditorPage::Define) return true;
  // Checked before the DROP runs: a START WITH the server refuses would
  // leave the sequence dropped.
  if (!StartWithinRange(CreatedDefinition())) {
    MsgBox(kStartOutOfRange, MB_ICONWARNING);
    txtLastNo->setFocus();
    return false;
  }
  if (!IsNew && RecreatedStart(Definition(), loadedStart_, current_).Exhausted)
    MsgBox(kExhaustedStartKept, MB_ICONINFORMATION);
  return true;
}

// Does nothing while disabled, that is while edits are pending or the sequence is new. The query
// is opened and closed only to run NEXTVAL; both names go through QuoteIdent. LoadActivePage then
// shows the new current value.
void TfrmSeq::actIncExecute() {
  if (!actInc->isEnabled()) return;
  TovSQLQuery& q = ConnectionWindow->OpenSQL("SELECT " + QuoteIdent(SchemaName()) + "." + QuoteIdent(ObjectName()) +
                                             kNextvalFrom);
  q.Close();
  LoadActivePage();
}

// Disabled while edits are pending, so the reload that follows an increment cannot overwrite them.
void TfrmSeq::ActionsUpdated() { actInc->setEnabled(!Changed && !IsNew); }

void TfrmSeq::ChangedIsNew() {
  TovObjectEditor::ChangedIsNew();
  lblLastNo->setText(Q("初 期 値"));
  // A new sequence has no current value, so its panel, label and increment button are hidden.
  for (QWidget* w : std::initializer_list<QWidget*>{lblCurrent, pnlCurrent, btnInc}) w->setVisible(!IsNew);
}

void RegisterSequenceEditor() {
  // Registers the editor factory and the script writer under kSequenceKind.
  RegisterObjectEditor(kSequenceKind, &TovObjectEditor::CreateEditor<TfrmSeq>,
                       &TovObjectEditor::CreateScript<TfrmSeq>);
}

#include "moc_fseq.cpp"
