// The names typed into the object editors: one the catalogue cannot hold,
// or with a blank of any kind, a control character or a double quote in
// it, is refused with the program's message before anything runs, in every
// editor that names an object.
#include <gtest/gtest.h>

#include "app/core/ovkinds.h"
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

  // 36 columns of wide characters fit: the table's own checks follow.
  EXPECT_EQ(TypeAndCompile(*editors.front().editor, wide36), Lines{kNoColumns});
  EXPECT_EQ(TypeAndCompile(*editors.front().editor, QString(kMaxNameColumns, 'N')), Lines{kNoColumns});
}

}  // namespace
}  // namespace testing_objedit
