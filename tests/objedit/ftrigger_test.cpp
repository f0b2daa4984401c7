// The trigger editor on the stand-in: an UPDATE trigger read from the
// catalogue into its fields and its CREATE text, the script of the same, a
// new trigger of a table and the checks of its compile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSqlQuery>

#include <sstream>

#include "app/core/ovkinds.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/ftrigger.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "tests/objedit/objedit_fixture.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {
namespace {

// Prepared builds a logon whose catalogue already holds trigger TR on S1.T. Text copies a memo's
// lines into a Lines vector so that an editor body can be compared whole with EXPECT_EQ.
class TriggerEditorTest : public ObjEditTest {
 protected:
  // A logon with table S1.T and, in the catalogue, S1.TR: BEFORE UPDATE OF
  // C1, C2 ON S1.T, old and new names O and NEW, a row trigger with a
  // condition.
  TfrmObject* Prepared() {
    TfrmObject* window = Logon();
    window->CatalogLevel = 10;
    window->ExecSQL("CREATE TABLE S1.T (C1 INTEGER, C2 CHAR(4), C3 INTEGER)");
    // The trigger rows go straight into the catalogue's SQLite file rather than through CREATE
    // TRIGGER, so the editor reads exactly the fields inserted here, such as the old name O, the
    // new name NEW and the ROW orientation.
    symfoware::SqliteFile catalogue(symfoware::SchemaFilePath(odbc.Path("ORVTEST"), symfoware::kCatalogueSchema));
    QSqlQuery q(catalogue.Database());
    // This suffix lets the first INSERT copy the database, schema and table codes from S1.T's own
    // catalogue row; if that row were missing, the SELECT would give no row and nothing would be
    // inserted, yet exec would still succeed.
    const std::string table = " FROM RDBII_TABLE T WHERE T.SCHEMA_NAME = 'S1' AND T.TABLE_NAME = 'T'";
    // Both rows carry trigger code 9101, which ties the two RDBII_TRIG_COLUMNS rows to the
    // trigger. The body is joined with CR LF pairs, so it loads as the three lines BEGIN, NULL;
    // and END.
    const std::string statements[] = {
        "INSERT INTO RDBII_TRIGGER SELECT T.DB_CODE, T.DB_NAME, T.SCHEMA_CODE, T.SCHEMA_NAME, 9101, 'TR', 'ADMIN', "
        "T.SCHEMA_CODE, T.SCHEMA_NAME, T.TABLE_CODE, T.TABLE_NAME, 'UPDATE', 'BEFORE', 'O', 'NEW', 'NEW.C1 > 0', "
        "'BEGIN' || char(13) || char(10) || '  NULL;' || char(13) || char(10) || 'END', 'ROW', 'NO', "
        "'2026-01-07 11:00:00'" + table,
        "INSERT INTO RDBII_TRIG_COLUMNS SELECT T.DB_CODE, T.SCHEMA_CODE, 9101, C.COLUMN_CODE FROM RDBII_TABLE T, "
        "RDBII_COLUMN C WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T' AND C.COLUMN_NAME IN ('C1', 'C2')",
    };
    // The statement's text is streamed into the failure message, so a rejected insert names
    // itself.
    for (const std::string& sql : statements) EXPECT_TRUE(q.exec(QString::fromStdString(sql))) << sql;
    return window;
  }
  // Reads the memo by index from 0 to GetCount()-1; an empty memo gives an empty vector.
  static Lines Text(TovMemo& memo) {
    Lines lines;
    for (int i = 0; i < memo.Lines().GetCount(); ++i) lines.push_back(memo.Lines().Get(i));
    return lines;
  }
};

TEST_F(TriggerEditorTest, ATriggerLoadsIntoItsFieldsAndItsCreateText) {
  TfrmObject* window = Prepared();
  // If the editor does not open, the message boxes are printed, because they hold the reason.
  auto* editor = qobject_cast<TfrmTrigger*>(OpenObject(*window, okTrigger, "S1", "TR", 0, 0, 0));
  ASSERT_NE(editor, nullptr) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(editor->windowTitle().toStdString(), "TRIGGER - S1.TR @ ORVTEST");
  EXPECT_TRUE(editor->rdoBefore->isChecked());
  EXPECT_TRUE(editor->rdoUpdate->isChecked());
  // The two column rows come back joined by a comma with no space. The box stays enabled because
  // the event is UPDATE, as the DELETE step below shows.
  EXPECT_EQ(editor->txtUpdCol->text().toStdString(), "C1,C2");
  EXPECT_TRUE(editor->txtUpdCol->isEnabled());
  EXPECT_EQ(editor->cmbTableOwner->currentText().toStdString(), "S1");
  EXPECT_EQ(editor->cmbTableName->currentText().toStdString(), "T");
  EXPECT_EQ(editor->txtOld->text().toStdString(), "O");
  EXPECT_EQ(editor->txtWhen->text().toStdString(), "NEW.C1 > 0");
  // Filling the fields from the catalogue must not count as an edit.
  EXPECT_FALSE(editor->Changed);
  // The expected text names only OLD AS O even though the row also holds the new name NEW, and it
  // ends with the separator line after END.
  const Lines expected{"CREATE TRIGGER S1.TR", "BEFORE UPDATE OF C1,C2", "ON S1.T", "REFERENCING OLD AS O",
                       "FOR EACH ROW WHEN (NEW.C1 > 0)", "BEGIN", "  NULL;", "END", AppOption.Separator};
  Lines built;
  editor->BuildCreateDDL(built);
  EXPECT_EQ(built, expected);

  // The script of the same trigger; with Schema 2 the table in the
  // trigger's own schema goes without its prefix.
  ScriptOption.Schema = kSchemaAlways;
  // rfind(..., 0) == 0 checks that the script starts with these CR LF lines; with kSchemaAlways,
  // the table is written S1.T.
  std::ostringstream script;
  window->GenerateDDL(okTrigger, "S1", "TR", script, "", "");
  EXPECT_EQ(script.str().rfind("CREATE TRIGGER S1.TR\r\nBEFORE UPDATE OF C1,C2\r\nON S1.T\r\n", 0), 0u) << script.str();
  ScriptOption.Schema = kSchemaUnlessOwner;
  std::ostringstream owned;
  window->GenerateDDL(okTrigger, "S1", "TR", owned, "", "");
  EXPECT_NE(owned.str().find("\r\nON T\r\n"), std::string::npos) << owned.str();
  // The option is set back to kSchemaAlways after the owner check.
  ScriptOption.Schema = kSchemaAlways;

  // Choosing DELETE disables the new name and empties the column list.
  editor->rdoDelete->click();
  // A click on a radio button counts as a user change, so Changed turns true.
  EXPECT_TRUE(editor->Changed);
  EXPECT_FALSE(editor->txtNew->isEnabled());
  EXPECT_TRUE(editor->txtOld->isEnabled());
  EXPECT_TRUE(editor->txtUpdCol->text().isEmpty());
}

TEST_F(TriggerEditorTest, ANewTriggerOfATableAndTheChecksOfItsCompile) {
  TfrmObject* window = Prepared();
  TOpenArgs args;
  args.Schema = "S1";
  args.Kind = okTrigger;
  args.Table = "T";
  // With a schema and a table but no object name, CreateEditor opens a new trigger on S1.T.
  auto* editor = qobject_cast<TfrmTrigger*>(TovObjectEditor::CreateEditor<TfrmTrigger>(*window, args));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "TRIGGER - 新規");
  EXPECT_EQ(editor->cmbTableOwner->currentText().toStdString(), "S1");
  EXPECT_EQ(editor->cmbTableName->currentText().toStdString(), "T");
  // A new trigger starts as INSERT, which disables the old name, and its source tab stays hidden.
  EXPECT_TRUE(editor->rdoInsert->isChecked());
  EXPECT_FALSE(editor->txtOld->isEnabled());
  EXPECT_FALSE(editor->pagObject->isTabVisible(editor->pagObject->indexOf(editor->tabSource)));

  // The journal is cleared so that the last check can prove that neither failed compile sent a
  // statement.
  symfoware::ClearStatementJournal();
  editor->txtName->setText("TR2");
  // With an empty table name, Compile stops at its check and shows kTableNameMissing.
  editor->cmbTableName->setCurrentText("");
  editor->Compile(editor);
  EXPECT_EQ(Boxes(), Lines{kTableNameMissing});
  editor->cmbTableName->setCurrentText("T");
  // A Qt radio button in an auto-exclusive group cannot be unchecked by setChecked(false) alone,
  // so exclusivity is turned off first; this leaves no event chosen.
  editor->rdoInsert->setAutoExclusive(false);
  editor->rdoInsert->setChecked(false);
  editor->Compile(editor);
  // Boxes accumulates messages: the first one stays, and kTriggerEventMissing is added after it.
  EXPECT_EQ(Boxes(), (Lines{kTableNameMissing, kTriggerEventMissing}));
  EXPECT_TRUE(Journal().empty());
}


TEST_F(TriggerEditorTest, ATriggerCreatedInTheEditorReloadsWithTheSameFields) {
  TfrmObject* window = Prepared();
  TOpenArgs args;
  args.Schema = "S1";
  args.Kind = okTrigger;
  args.Table = "T";
  auto* editor = qobject_cast<TfrmTrigger*>(TovObjectEditor::CreateEditor<TfrmTrigger>(*window, args));
  ASSERT_NE(editor, nullptr);
  editor->txtName->setText("TR2");
  // rdoUpdate is clicked like a user choice so that the column list set next lands in an enabled
  // box.
  editor->rdoAfter->setChecked(true);
  editor->rdoUpdate->click();
  editor->txtUpdCol->setText("C1,C3");
  editor->txtOld->setText("O");
  editor->txtNew->setText("N");
  editor->txtWhen->setText("N.C1 > O.C1");
  editor->txtBody->Lines().Assign({"INSERT INTO S1.T VALUES (N.C1, 'x', 0);"});
  Lines created;
  // The CREATE text is taken before the compile so that the reloaded trigger's text can be
  // compared with it at the end.
  editor->BuildCreateDDL(created);
  symfoware::ClearStatementJournal();
  // The first previewed line shows that the trigger is made under the schema given in the open
  // arguments.
  const Lines previewed = PreviewedCompile(*editor);
  EXPECT_EQ(previewed.front(), "CREATE TRIGGER S1.TR2") << ::testing::PrintToString(previewed);
  // The first trigger compiled on the logon says the stand-in never fires it.
  EXPECT_EQ(Boxes(), (Lines{kCompiled, kTriggersNeverFire}));
  EXPECT_FALSE(editor->IsNew);
  // Only the CREATE is sent; a new trigger has nothing to drop first.
  EXPECT_EQ(Journal().size(), 1u) << ::testing::PrintToString(Journal());
  editor->close();
  // Pending deferred deletes are flushed so that the closed window is gone before the same trigger
  // is opened again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The trigger is reopened from the catalogue, so each field below has made a full round trip
  // through the server.
  auto* reloaded = qobject_cast<TfrmTrigger*>(OpenObject(*window, okTrigger, "S1", "TR2", 0, 0, 0));
  ASSERT_NE(reloaded, nullptr) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(reloaded->rdoAfter->isChecked());
  EXPECT_TRUE(reloaded->rdoUpdate->isChecked());
  EXPECT_EQ(reloaded->txtUpdCol->text().toStdString(), "C1,C3");
  EXPECT_EQ(reloaded->cmbTableOwner->currentText().toStdString(), "S1");
  EXPECT_EQ(reloaded->cmbTableName->currentText().toStdString(), "T");
  EXPECT_EQ(reloaded->txtOld->text().toStdString(), "O");
  EXPECT_EQ(reloaded->txtNew->text().toStdString(), "N");
  EXPECT_EQ(reloaded->txtWhen->text().toStdString(), "N.C1 > O.C1");
  EXPECT_EQ(Text(*reloaded->txtBody), Lines{"INSERT INTO S1.T VALUES (N.C1, 'x', 0);"});
  Lines again;
  reloaded->BuildCreateDDL(again);
  // The round trip gives back the same CREATE text line for line.
  EXPECT_EQ(again, created);

  // Compiled again on the same logon: said once was enough.
  env.Dialogs().messages.clear();
  Edit(*reloaded->txtWhen, "N.C1 > 1");
  PreviewedCompile(*reloaded);
  EXPECT_EQ(Boxes(), Lines{kCompiled});
}

TEST_F(TriggerEditorTest, TheScriptOfATriggerTheServerKeepsMakesItAgainAfterItsTableIsRebuilt) {
  TfrmObject* window = Prepared();
  // The trigger is made on the server, with its body on the line after CR LF.
  window->ExecSQL("CREATE TRIGGER S1.TR3 BEFORE INSERT ON S1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.C1 > 0)\r\n"
                  "INSERT INTO S1.T VALUES (0, 'y', 1);");
  // The fields are joined with pipes, so the whole row can be compared as one string before and
  // after the rebuild.
  const std::string rows =
      "SELECT TRIG_NAME || '|' || EVENT_OBJ_TBL_NAME || '|' || EVENT_MANIPURATION || '|' || COND_TIMING || '|' || "
      "COND_REF_NEW_TABLE || '|' || ACTION_CONDITION || '|' || ACTION_STMT_LIST || '|' || ACTION_ORIENTATION FROM "
      "RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_NAME = 'TR3'";
  const std::string before = Value(*window, rows);
  EXPECT_EQ(before, "TR3|T|INSERT|BEFORE|N|N.C1 > 0|INSERT INTO S1.T VALUES (0, 'y', 1);|ROW");
  // The script names every schema: the trigger is made again in its own.
  ScriptOption.Schema = kSchemaAlways;
  std::ostringstream script;
  window->GenerateDDL(okTrigger, "S1", "TR3", script, "", "");
  // The expected event line keeps a trailing space after INSERT.
  EXPECT_EQ(script.str().rfind("CREATE TRIGGER S1.TR3\r\nBEFORE INSERT \r\nON S1.T\r\nREFERENCING NEW AS N\r\n", 0), 0u)
      << script.str();
  // A rebuild: the table goes with its triggers and comes back, and the
  // script brings the trigger back as it was.
  window->ExecSQL("DROP TABLE S1.T CASCADE");
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_NAME = 'TR3'"), "0");
  window->ExecSQL("CREATE TABLE S1.T (C1 INTEGER, C2 CHAR(4), C3 INTEGER)");
  Lines lines;
  std::istringstream in(script.str());
  // The script is split at LF and each line is cut at its CR, so the lines reach ExecScript
  // without line ends.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
  window->ExecScript(lines, false);
  // The same joined row, body included, shows that the trigger came back unchanged.
  EXPECT_EQ(Value(*window, rows), before);
  EXPECT_EQ(Value(*window, "SELECT ACTION_STMT_LIST FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_NAME = 'TR3'"),
            "INSERT INTO S1.T VALUES (0, 'y', 1);");
}

TEST_F(TriggerEditorTest, AFailedRecreateLeavesTheTriggerAndACorrectedCompileMakesIt) {
  TfrmObject* window = Prepared();
  window->ExecSQL("CREATE TRIGGER S1.TR3 BEFORE INSERT ON S1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.C1 > 0)\r\n"
                  "INSERT INTO S1.T VALUES (0, 'y', 1);");
  const std::string row =
      "SELECT TRIG_NAME || '|' || EVENT_MANIPURATION || '|' || ACTION_CONDITION || '|' || ACTION_STMT_LIST FROM "
      "RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_NAME = 'TR3'";
  const std::string before = Value(*window, row);
  ASSERT_EQ(before, "TR3|INSERT|N.C1 > 0|INSERT INTO S1.T VALUES (0, 'y', 1);");
  auto* editor = qobject_cast<TfrmTrigger*>(OpenObject(*window, okTrigger, "S1", "TR3", 0, 0, 0));
  ASSERT_NE(editor, nullptr) << ::testing::PrintToString(Boxes());
  // Each Step drives one compile: the condition to type, whether the trigger is dropped outside
  // the editor first, the failure to inject, and the journal, row and IsNew value expected
  // afterwards.
  struct Step {
    const char* what;
    std::string when;
    bool droppedElsewhere;
    const char* failing;  // the statements the server refuses once
    Lines journalHeads;   // the journal, each statement to its first line break
    std::string rowAfter;
    bool newAfter;
  };
  // The steps run in order and share the editor and the server. The second needs the trigger left
  // by the first, and the fourth needs the window that the third turned new. In step one the DROP
  // succeeds and the CREATE fails, yet the row equals before; in step three the DROP fails and no
  // CREATE follows.
  const Step steps[] = {
      {"a refused CREATE: the DROP goes back with it", "N.C1 > 1", false, "^CREATE TRIGGER",
       {"DROP TRIGGER S1.TR3", "failed: CREATE TRIGGER S1.TR3"}, before, false},
      {"compiled again: made", "N.C1 > 1", false, nullptr, {"DROP TRIGGER S1.TR3", "CREATE TRIGGER S1.TR3"},
       "TR3|INSERT|N.C1 > 1|INSERT INTO S1.T VALUES (0, 'y', 1);", false},
      {"dropped elsewhere: the window turns new", "N.C1 > 2", true, nullptr, {"failed: DROP TRIGGER S1.TR3"}, "",
       true},
      {"and the next compile creates it", "N.C1 > 2", false, nullptr, {"CREATE TRIGGER S1.TR3"},
       "TR3|INSERT|N.C1 > 2|INSERT INTO S1.T VALUES (0, 'y', 1);", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.droppedElsewhere) window->ExecSQL("DROP TRIGGER S1.TR3");
    Edit(*editor->txtWhen, step.when);
    symfoware::ClearStatementJournal();
    // A count of 1 makes the matching statement fail only once.
    if (step.failing) symfoware::FailStatementsMatching(step.failing, "JYP9999E injected", 1);
    PreviewedCompile(*editor);
    // The failures are cleared right after the compile so that none carries into the next step.
    symfoware::ClearStatementFailures();
    Lines heads;
    // Each statement is cut at its first CR, so a trigger whose body spans lines is compared by
    // its first line.
    for (const std::string& statement : Journal()) heads.push_back(statement.substr(0, statement.find('\r')));
    EXPECT_EQ(heads, step.journalHeads);
    EXPECT_EQ(Value(*window, row), step.rowAfter);
    EXPECT_EQ(editor->IsNew, step.newAfter);
  }
}

}  // namespace
}  // namespace testing_objedit
