// The table editor's tree opens a trigger in the trigger editor, and a new
// trigger of the table with the table named.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "app/core/ovkinds.h"
#include "objedit/ftable.h"
#include "objedit/ftrigger.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "tests/objedit/objedit_fixture.h"
#include "ui/ovcomctrls.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {
namespace {

class TableTreeTest : public ObjEditTest {};

TEST_F(TableTreeTest, TriggerNodesOpenTheTriggerEditor) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.T (C1 INTEGER, C2 CHAR(4))");
  {
    // The trigger row is written straight into the catalogue, taking T's own database, schema and
    // table codes from RDBII_TABLE so that the trigger belongs to T; the block ends the catalogue
    // handle before the editor is opened.
    symfoware::SqliteFile catalogue(symfoware::SchemaFilePath(odbc.Path("ORVTEST"), symfoware::kCatalogueSchema));
    QSqlQuery q(catalogue.Database());
    ASSERT_TRUE(q.exec("INSERT INTO RDBII_TRIGGER SELECT T.DB_CODE, T.DB_NAME, T.SCHEMA_CODE, T.SCHEMA_NAME, 9101, "
                       "'TR', 'ADMIN', T.SCHEMA_CODE, T.SCHEMA_NAME, T.TABLE_CODE, T.TABLE_NAME, 'INSERT', 'AFTER', "
                       "'', '', '', 'BEGIN' || char(13) || char(10) || '  NULL;' || char(13) || char(10) || 'END', "
                       "'ROW', 'YES', '2026-01-07 11:00:00' FROM RDBII_TABLE T WHERE T.TABLE_NAME = 'T'"));
  }
  const TOpenArgs args{"S1", "T", kTableKind, 0, 0, ""};
  auto* editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, args));
  ASSERT_NE(editor, nullptr);
  // The test relies on the tree's third top-level node being the trigger group, and on the single
  // inserted trigger being its only child.
  QTreeWidgetItem* triggers = editor->lstConst->topLevelItem(2);
  ASSERT_EQ(triggers->childCount(), 1);

  // The popup is raised for the selected trigger node before Open's enabled state is read and
  // triggered; exactly one trigger editor must appear.
  editor->lstConst->setCurrentItem(triggers->child(0));
  editor->popConstPopup();
  EXPECT_TRUE(editor->mnuConstOpen->isEnabled());
  editor->mnuConstOpen->trigger();
  std::vector<TfrmTrigger*> opened = Windows<TfrmTrigger>();
  ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(opened[0]->windowTitle().toStdString(), "TRIGGER - S1.TR @ ORVTEST");

  // New is tested from the group node itself, not from a trigger.
  editor->lstConst->setCurrentItem(triggers);
  editor->popConstPopup();
  EXPECT_TRUE(editor->mnuConstNew->isEnabled());
  editor->mnuConstNew->trigger();
  opened = Windows<TfrmTrigger>();
  ASSERT_EQ(opened.size(), 2u);
  // The order of the two editors is not relied on, so the new one is picked by IsNew and then
  // asserted.
  TfrmTrigger* fresh = opened[1]->IsNew ? opened[1] : opened[0];
  ASSERT_TRUE(fresh->IsNew);
  EXPECT_EQ(fresh->windowTitle().toStdString(), "TRIGGER - 新規");
  EXPECT_EQ(fresh->cmbTableName->currentText().toStdString(), "T");
  EXPECT_EQ(Boxes(), Lines{});
}

}  // namespace
}  // namespace testing_objedit
