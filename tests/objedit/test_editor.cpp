#include "tests/objedit/test_editor.h"

#include <QVBoxLayout>

#include "app/core/odsql.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/rcross.h"
#include "objedit/rgrant.h"
#include "platform/qstr.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {

namespace {

// Kind code shared by the editor's kKind and its registration in RegisterTestEditor, so the table
// kind opens this editor.
constexpr int kTableKind = 45;
// Reads each column's trimmed name, type code and character length for one schema and table, in
// ordinal order, so the text built in LoadObject lists columns as the table declares them.
constexpr const char* kColumnsSql =
    "SELECT TRIM(C.COLUMN_NAME), C.DATA_TYPE, C.CHAR_MAX_LENGTH FROM RDBII_SYSTEM.RDBII_COLUMN C, "
    "RDBII_SYSTEM.RDBII_TABLE T WHERE C.TABLE_CODE = T.TABLE_CODE AND T.SCHEMA_NAME = :SCHEMA "
    "AND T.TABLE_NAME = :NAME ORDER BY C.ORDINAL_POSITION";

// Only the code CH keeps its length, as in ("CH", "10") giving CHAR(10); every other type code
// becomes INTEGER, whatever its length.
std::string TypeText(const std::string& code, const std::string& length) {
  return code == "CH" ? "CHAR(" + length + ")" : "INTEGER";
}

}  // namespace

const TEditorKind TfrmTestEditor::kKind{kTableKind, "TABLE - ", true, "TESTEDIT", "DROP TABLE ", false};
// Each new editor copies this in its constructor, so a test sets it before opening to choose that
// editor's compile variant.
TCompileVariant TfrmTestEditor::NextVariant = TCompileVariant::Previewed;

TfrmTestEditor::TfrmTestEditor(TovConnectionWindow& owner)
    : TovObjectEditor(owner, kKind, kTablePageModes), variant_(NextVariant) {
  txtColumns = new TovStrEdit(tabDefine);
  txtColumns->setObjectName("txtColumns");
  (new QVBoxLayout(tabDefine))->addWidget(txtColumns);
  WatchChanges(txtColumns);
  tabCross = new QWidget(pagObject);
  fraCross = new TfraCross(tabCross);
  (new QVBoxLayout(tabCross))->addWidget(fraCross);
  AddPage(TEditorPage::Cross, tabCross, "相関");
  tabGrant = new QWidget(pagObject);
  fraGrant = new TfraGrant(tabGrant);
  (new QVBoxLayout(tabGrant))->addWidget(fraGrant);
  // A change on the grant page marks the editor changed, as WatchChanges does for the column text.
  fraGrant->OnChange = [this] { MarkChanged(); };
  AddPage(TEditorPage::Grant, tabGrant, "権限");
}

std::string TfrmTestEditor::Qualified() const { return QuoteIdent(SchemaName()) + "." + QuoteIdent(ObjectName()); }

bool TfrmTestEditor::LoadObject() {
  TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kColumnsSql, {SchemaName(), ObjectName()});
  std::string columns;
  // Joins the columns with ", ", e.g. "C1 CHAR(1), C2 INTEGER"; the first column gets no leading
  // separator.
  for (; !q.Eof(); q.Next())
    columns += (columns.empty() ? "" : ", ") + q.AsString(size_t{0}) + " " + TypeText(q.AsString(1), q.AsString(2));
  // No rows means no such table, and the load fails with the text left unchanged.
  if (columns.empty()) return false;
  txtColumns->setText(Q(columns));
  // Keeps the loaded text as the baseline that BuildStatements compares against to see whether the
  // Define page changed.
  txtColumns->SaveText();
  // Only the page showing loads its frame.
  if (ActivePage() == TEditorPage::Cross) fraCross->Load(SchemaName(), ObjectName());
  if (ActivePage() == TEditorPage::Grant) fraGrant->Load(SchemaName(), ObjectName());
  return true;
}

std::vector<std::string> TfrmTestEditor::SourceLines() {
  return {"CREATE TABLE " + Qualified() + " (" + txtColumns->text().toStdString() + ")"};
}

// On the Grant page only the grant frame's DDL is returned. An existing table whose Define text
// still matches its saved text yields no statements. Otherwise an existing table is dropped with
// CASCADE and made again, and a new one is only created; a separator follows each statement. On
// the Source page the source text is run as it stands instead of the text built from the column
// field.
std::vector<std::string> TfrmTestEditor::BuildStatements(TEditorPage page) {
  const std::string& separator = AppOption.Separator;
  if (page == TEditorPage::Grant) {
    std::vector<std::string> list;
    fraGrant->BuildGrantDDL(list);
    return list;
  }
  if (page == TEditorPage::Define && !IsNew && txtColumns->text().toStdString() == txtColumns->SavedText()) return {};
  std::vector<std::string> list;
  if (!IsNew) list = {"DROP TABLE " + Qualified() + " CASCADE", separator};
  const std::vector<std::string> create =
      page == TEditorPage::Source ? std::vector<std::string>{txtSource->Lines().GetTextStr()} : SourceLines();
  list.insert(list.end(), create.begin(), create.end());
  list.push_back(separator);
  return list;
}

// Ties kTableKind to this editor's creation and script functions, so objects of that kind open in
// it.
void RegisterTestEditor() {
  RegisterObjectEditor(kTableKind, &TovObjectEditor::CreateEditor<TfrmTestEditor>,
                       &TovObjectEditor::CreateScript<TfrmTestEditor>);
}

}  // namespace testing_objedit

#include "moc_test_editor.cpp"
