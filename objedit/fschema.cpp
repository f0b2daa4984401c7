/*
 * Edits a schema whose one editable property is its comment. LoadObject reads the comment by
 * database code and schema name. FinishLoad stores that text as the edit's saved text.
 * BuildStatements writes a DROP first for an existing schema when SchemaNeedsDrop says so, then
 * either the CREATE lines built from the comment or the edited source text.
 */
#include "objedit/fschema.h"

#include <QGridLayout>
#include <QLabel>

#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/qstr.h"
#include "ui/ovstdctl.h"

namespace {

// Binds :DB_CODE and :OBJ_NAME in the order LoadObject passes them: DBCode, then the schema name;
// only comments of type 'SC' are read.
constexpr const char* kCommentSql =
    " SELECT COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT CMM , RDBII_SYSTEM.RDBII_SCHEMA SCH WHERE 0 = 0 AND "
    "CMM.DB_CODE = SCH.DB_CODE AND CMM.SCHEMA_CODE = SCH.SCHEMA_CODE AND CMM.COMMENT_TYPE = 'SC' AND SCH.DB_CODE "
    "= :DB_CODE AND SCH.SCHEMA_NAME = :OBJ_NAME WITH OPTION LOCK_MODE(NO LOCK) ";

}  // namespace

const TEditorKind TfrmSchema::kKind{kSchemaKind, kSchemaStem, false, kSchemaSizeKey, "DROP SCHEMA ", false};

TfrmSchema::TfrmSchema(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kPlainPageModes) {
  // Set before any load, since LoadObject binds it into kCommentSql.
  DBCode = owner.GetDBCode(owner.Module().GetDataSourceName());
  txtComment = new TovStrEdit(tabDefine);
  txtComment->setObjectName("txtComment");
  // Comments keep their case.
  txtComment->SetCharCase(ecNormal);
  auto* layout = new QGridLayout(tabDefine);
  layout->addWidget(new QLabel(Q("コメント"), tabDefine), 0, 0);
  layout->addWidget(txtComment, 0, 1);
  layout->setRowStretch(1, 1);
  WatchChanges(txtComment);
}

bool TfrmSchema::LoadObject() {
  // Every row puts its comment, the last one wins; none leaves it as it was.
  for (TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kCommentSql, {DBCode, ObjectName()}); !q.Eof(); q.Next())
    txtComment->setText(Q(q.AsString(size_t{0})));
  return true;
}

// The saved text is the baseline that txtComment->Modified() is reported against in NeedsDrop.
void TfrmSchema::FinishLoad() { txtComment->SaveText(); }

// The CREATE lines come from SchemaCreateLines with the comment as typed, and a separator line
// follows.
void TfrmSchema::BuildCreateDDL(std::vector<std::string>& list) {
  const std::vector<std::string> lines = SchemaCreateLines(ObjectName(), txtComment->text().toStdString());
  list.insert(list.end(), lines.begin(), lines.end());
  list.push_back(AppOption.Separator);
}

void TfrmSchema::BuildDropDDL(std::vector<std::string>& list) {
  list.push_back(DropSchemaStatement(ObjectName()));
  list.push_back(AppOption.Separator);
}

bool TfrmSchema::NeedsDrop() {
  // Hands SchemaNeedsDrop four facts: new or not, script mode, whether the Source page is active,
  // and whether the comment was modified.
  return SchemaNeedsDrop({IsNew, ScriptMode, ActivePage() == TEditorPage::Source, txtComment->Modified()});
}

std::vector<std::string> TfrmSchema::SourceLines() {
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  return lines;
}

// The DROP is added only for an existing schema. An existing schema with its comment edited on the
// Define page yields the DROP lines followed by the CREATE lines; on the Source page the DROP is
// followed by the edited text.
std::vector<std::string> TfrmSchema::BuildStatements(TEditorPage page) {
  std::vector<std::string> list;
  if (!IsNew && NeedsDrop()) BuildDropDDL(list);
  if (page != TEditorPage::Source) {
    BuildCreateDDL(list);
    return list;
  }
  const std::vector<std::string> source = EditedSource();
  list.insert(list.end(), source.begin(), source.end());
  return list;
}

#include "moc_fschema.cpp"
