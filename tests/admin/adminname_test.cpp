// The user and database space editors refuse the names every object editor
// refuses, with the same message, before anything runs.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

#include "admin/ftbs.h"
#include "admin/fuser.h"
#include "app/core/ovkinds.h"
#include "app/fobjddl.h"
#include "tests/admin/admin_fixture.h"
#include "tests/objedit/objname_cases.h"

namespace testing_admin {
namespace {

using AdminNameTest = AdminProgram;

TEST_F(AdminNameTest, UserAndSpaceNamesAreRefusedAsObjectNamesAreBeforeAnythingRuns) {
  TfrmObject* connection = Logon();
  const std::pair<const char*, int> kinds[] = {{"user", okUser2}, {"database space", okTablespace}};
  std::vector<std::pair<const char*, TovObjectEditor*>> editors;
  for (const auto& [kind, code] : kinds)
    editors.emplace_back(kind, qobject_cast<TovObjectEditor*>(CreateObjectEditor(*connection, code, "", "", 0, 0)));
  // What the windows read as they opened is not the compile's.
  symfoware::ClearStatementJournal();
  std::ofstream(env.Path("calls.log"), std::ios::trunc);
  for (const auto& [kind, editor] : editors) {
    SCOPED_TRACE(kind);
    ASSERT_NE(editor, nullptr);
    for (const testing_objname::TRefusedName& c : testing_objname::RefusedNames()) {
      SCOPED_TRACE(c.Name.toStdString());
      env.Dialogs().messages.clear();
      testing_objname::TypeNameAndCompile(*editor, c.Name);
      EXPECT_EQ(Boxes(), Lines{c.Message});
      EXPECT_TRUE(editor->txtName->hasFocus());
    }
  }
  EXPECT_TRUE(Journal().empty()) << ::testing::PrintToString(Journal());
  EXPECT_TRUE(ToolCalls().empty()) << "no tool ran";
}

}  // namespace
}  // namespace testing_admin
