// The names typed into the object editors: one the catalogue cannot hold,
// or with a blank other than one typed, a control character or a double
// quote in it, is refused with the program's message naming the name and
// the character before anything runs, in every editor that names an object.
#include <gtest/gtest.h>

#include "app/core/fobjddlcore.h"
#include "app/core/ovkinds.h"
#include "app/core/ovoptions.h"
#include "objedit/core/findexcore.h"
#include "objedit/core/fseqcore.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/fviewcore.h"
#include "objedit/core/objeditcore.h"
#include "objedit/core/frolecore.h"
#include "objedit/core/fschemacore.h"
#include "objedit/findex.h"
#include "objedit/frole.h"
#include "objedit/fschema.h"
#include "objedit/fseq.h"
#include "objedit/fsource.h"
#include "objedit/ftable.h"
#include "objedit/ftrigger.h"
#include "objedit/fview.h"
#include "tests/objedit/objedit_fixture.h"
#include "tests/objedit/objname_cases.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {
namespace {

class ObjectNameTest : public ObjEditTest {
 protected:
  template <class T>
  T* New(TfrmObject& window, int kind) {
    TOpenArgs args;
    args.Schema = "S1";
    args.Kind = kind;
    args.Table = "T";
    return qobject_cast<T*>(TovObjectEditor::CreateEditor<T>(window, args));
  }
  // The messages shown for the name typed and compiled.
  Lines TypeAndCompile(TovObjectEditor& editor, const QString& name) {
    env.Dialogs().messages.clear();
    testing_objname::TypeNameAndCompile(editor, name);
    return Boxes();
  }
};

TEST_F(ObjectNameTest, NamesTheCatalogueCannotHoldOrTheServerCannotTakeAreRefusedBeforeAnythingRuns) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.T (A INTEGER)");
  symfoware::ClearStatementJournal();
  const QString wide36 = testing_objname::Wide36();
  struct Editor {
    const char* kind;
    TovObjectEditor* editor;
  };
  const std::vector<Editor> editors{
      {"table", New<TfrmTable>(*window, kTableKind)},
      {"index", New<TfrmIndex>(*window, kIndexKind)},
      {"view", New<TfrmView>(*window, kViewKind)},
      {"sequence", New<TfrmSeq>(*window, kSequenceKind)},
      {"trigger", New<TfrmTrigger>(*window, okTrigger)},
      {"schema", New<TfrmSchema>(*window, kSchemaKind)},
      {"role", New<TfrmRole>(*window, kRoleKind)},
      {"procedure", New<TfrmProcedureSource>(*window, okProcedure)},
      {"function", New<TfrmFunctionSource>(*window, okFunction)},
  };
  for (const Editor& e : editors) {
    SCOPED_TRACE(e.kind);
    ASSERT_NE(e.editor, nullptr);
    for (const testing_objname::TRefusedName& c : testing_objname::RefusedNames()) {
      SCOPED_TRACE(c.Name.toStdString());
      EXPECT_EQ(TypeAndCompile(*e.editor, c.Name), Lines{c.Message});
      EXPECT_TRUE(e.editor->txtName->hasFocus());
    }
  }
  EXPECT_TRUE(Journal().empty()) << "nothing ran";

  // 36 columns of wide characters fit, as does a blank inside a name: the
  // table's own checks follow.
  EXPECT_EQ(TypeAndCompile(*editors.front().editor, wide36), Lines{kNoColumns});
  EXPECT_EQ(TypeAndCompile(*editors.front().editor, QString(kMaxNameColumns, 'N')), Lines{kNoColumns});
  for (const QString& name : testing_objname::BlankNames())
    EXPECT_EQ(TypeAndCompile(*editors.front().editor, name), Lines{kNoColumns}) << name.toStdString();
}

// A reserved word is a name too, when written in quotes: every editor
// writes it quoted, so its statements make, change, grant and drop that
// object on the server, and a routine's source reaches a table of that name.
TEST_F(ObjectNameTest, AReservedWordNamesAnObjectThroughEveryEditorsCompile) {
  TfrmObject* window = Logon();
  const auto compiled = [&](TovObjectEditor& editor) {
    symfoware::ClearStatementJournal();
    const Lines previewed = PreviewedCompile(editor);
    for (const std::string& line : Journal()) EXPECT_EQ(line.rfind("failed: ", 0), std::string::npos) << line;
    EXPECT_FALSE(editor.IsNew);
    return previewed.empty() ? std::string() : previewed.front();
  };
  const auto skeleton = [](auto& editor, const char* name) {
    editor.txtName->SaveText();
    editor.txtName->setText(name);
    editor.txtNameExit(false);
  };

  auto* table = New<TfrmTable>(*window, kTableKind);
  ASSERT_NE(table, nullptr);
  Edit(*table->txtName, "SELECT");
  table->grdColumn->SetEditText(kColName, 1, "A");
  table->grdColumn->SetEditText(kColType, 1, "INTEGER");
  EXPECT_EQ(compiled(*table), "CREATE TABLE S1.\"SELECT\"");
  Edit(*table->txtComment, "予約語");
  EXPECT_EQ(compiled(*table), "ALTER TABLE S1.\"SELECT\" COMMENT '予約語'");
  for (const std::string& line : GrantLines({{"PUBLIC", "SELECT", "NO"}}, {kTableKind, "S1", "SELECT"}, "S1", "ADMIN",
                                            kSchemaAlways, separator_))
    if (line != separator_) window->ExecSQL(line);
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE GRANTEE = 'PUBLIC'"), "1");

  auto* sequence = New<TfrmSeq>(*window, kSequenceKind);
  ASSERT_NE(sequence, nullptr);
  Edit(*sequence->txtName, "VALUE");
  EXPECT_EQ(compiled(*sequence), "CREATE SEQUENCE S1.\"VALUE\"");

  auto* role = New<TfrmRole>(*window, kRoleKind);
  ASSERT_NE(role, nullptr);
  Edit(*role->txtName, "ROLE");
  EXPECT_EQ(compiled(*role), "CREATE ROLE \"ROLE\"");

  auto* view = New<TfrmView>(*window, kViewKind);
  ASSERT_NE(view, nullptr);
  skeleton(*view, "FROM");
  EXPECT_EQ(view->txtSource->Lines().Get(0), "CREATE VIEW S1.\"FROM\" AS");
  view->txtSource->Lines().SetTextStr("CREATE VIEW S1.\"FROM\" AS\r\nSELECT A FROM S1.\"SELECT\"\r\n;");
  EXPECT_EQ(compiled(*view), "CREATE VIEW S1.\"FROM\" AS");

  auto* procedure = New<TfrmProcedureSource>(*window, okProcedure);
  ASSERT_NE(procedure, nullptr);
  skeleton(*procedure, "CALL");
  EXPECT_EQ(procedure->txtSource->Lines().Get(0).rfind("CREATE PROCEDURE S1.\"CALL\" ", 0), 0u);
  procedure->txtSource->Lines().SetTextStr(
      "CREATE PROCEDURE S1.\"CALL\"()\r\nBEGIN\r\n  DELETE FROM S1.\"SELECT\";\r\nEND\r\n;");
  compiled(*procedure);
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PROC WHERE PROCEDURE_NAME = 'CALL'"), "1");

  // Their deletes name them as they are.
  symfoware::ClearStatementJournal();
  for (TovObjectEditor* editor : std::vector<TovObjectEditor*>{procedure, view, sequence, role}) {
    env.Dialogs().QueueMessage(IDYES);
    editor->actDelete->trigger();
  }
  EXPECT_EQ(Journal(), (Lines{"DROP PROCEDURE S1.\"CALL\" CASCADE", "DROP VIEW S1.\"FROM\"", "DROP SEQUENCE S1.\"VALUE\"",
                              "DROP ROLE \"ROLE\""}));
}

}  // namespace
}  // namespace testing_objedit
