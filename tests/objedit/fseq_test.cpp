// The sequence editor on the stand-in: a sequence read, stepped forward,
// made again without handing out a number twice, created new, compiled
// from its source page and written as a script.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <sstream>

#include "app/fobjddl.h"
#include "objedit/fseq.h"
#include "tests/objedit/objedit_fixture.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {
namespace {

class SequenceEditorTest : public ObjEditTest {
 protected:
  TfrmSeq* Open(TfrmObject& window, const std::string& name, uint8_t mode = 0) {
    TOpenArgs args{"S1", name, kSequenceKind, mode, 0, ""};
    return qobject_cast<TfrmSeq*>(TovObjectEditor::CreateEditor<TfrmSeq>(window, args));
  }
  static std::string NextValue(TfrmObject& window, const std::string& sequence) {
    return Value(window, "SELECT " + sequence + ".NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
  }
  // What the catalogue holds of sequence S1.<name> and who may use it.
  static Lines Catalogue(TfrmObject& window, const std::string& name) {
    Lines rows;
    const std::string where = "S.SCHEMA_NAME = 'S1' AND S.SEQUENCE_NAME = '" + name + "'";
    for (const std::string& sql :
         {"SELECT CAST(START_WITH_VAL AS VARCHAR(20)) || ' ' || CAST(MIN_VAL AS VARCHAR(20)) || ' ' || "
          "CAST(MAX_VAL AS VARCHAR(20)) || ' ' || CAST(INCREMENT_VAL AS VARCHAR(20)) || ' ' || CYCLE_SPEC || "
          "ORDER_SPEC FROM RDBII_SYSTEM.RDBII_SEQUENCE S WHERE " + where,
          "SELECT P.GRANTEE || ' ' || P.PRIVILEGE_TYPE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, "
          "RDBII_SYSTEM.RDBII_SEQUENCE S WHERE P.TABLE_CODE = S.SEQUENCE_CODE AND " + where + " UNION ALL SELECT "
          "'ROLE ' || R.ROLE_NAME || ' ' || P.PRIVILEGE_TYPE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P, "
          "RDBII_SYSTEM.RDBII_ROLE R, RDBII_SYSTEM.RDBII_SEQUENCE S WHERE R.ROLE_CODE = P.ROLE_CODE AND "
          "P.OBJECT_CODE = S.SEQUENCE_CODE AND " + where + " ORDER BY 1"})
      for (TovSQLQuery& q = window.OpenSQL(sql); !q.Eof(); q.Next()) rows.push_back(q.AsString(size_t{0}));
    return rows;
  }
  // S1.<name> running from 1 to 3 and handed out to its end, with SELECT
  // granted to user U2 and role R1.
  static void MakeExhausted(TfrmObject& window, const std::string& name) {
    window.ExecSQL("CREATE SEQUENCE S1." + name + " INCREMENT BY 1 START WITH 1 MAXVALUE 3 MINVALUE 1");
    for (int i = 0; i < 3; ++i) NextValue(window, "S1." + name);
    window.ExecSQL("GRANT SELECT ON SEQUENCE S1." + name + " TO U2");
    window.ExecSQL("GRANT SELECT ON SEQUENCE S1." + name + " TO ROLE R1");
  }
  TfrmObject* LogonWithGrantees() {
    TfrmObject* window = Logon();
    symfoware::AddUser(window->Module().Connection.Session().Database(), "U2", "pw");
    window->ExecSQL("CREATE ROLE R1");
    symfoware::ClearStatementJournal();
    return window;
  }
};

TEST_F(SequenceEditorTest, AnExistingSequenceStepsForwardAndMadeAgainContinuesItsNumbering) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE SEQUENCE S1.SQ INCREMENT BY 2 START WITH 5 MAXVALUE 1000 MINVALUE 1 CACHE 20, 0 ORDER");
  TfrmSeq* editor = Open(*window, "SQ");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "SEQUENCE - S1.SQ @ ORVTEST");
  EXPECT_EQ(editor->txtLastNo->text().toStdString(), "5");
  EXPECT_EQ(editor->txtInc->text().toStdString(), "2");
  EXPECT_EQ(editor->txtCacheAlloc->text().toStdString(), "20");
  EXPECT_EQ(editor->txtCacheRetent->text().toStdString(), "");  // a stored 0
  EXPECT_TRUE(editor->chkOrder->isChecked());
  EXPECT_FALSE(editor->chkCycle->isChecked());
  // No NEXTVAL yet: no current value.
  EXPECT_EQ(editor->pnlCurrent->text().toStdString(), "(不明)");
  ASSERT_TRUE(editor->btnInc->isEnabled());
  editor->btnInc->click();
  EXPECT_EQ(editor->pnlCurrent->text().toStdString(), "5");
  editor->actInc->trigger();
  EXPECT_EQ(editor->pnlCurrent->text().toStdString(), "7");

  // A change disables the step until it is compiled.
  Edit(*editor->txtMax, "2000");
  EXPECT_FALSE(editor->actInc->isEnabled());
  EXPECT_FALSE(editor->btnInc->isEnabled());
  symfoware::ClearStatementJournal();
  EXPECT_EQ(PreviewedCompile(*editor),
            (Lines{"DROP SEQUENCE S1.SQ", ";", "CREATE SEQUENCE S1.SQ", "INCREMENT BY 2", "START WITH 9",
                   "MAXVALUE 2000", "MINVALUE 1", "CACHE 20, 0", "ORDER", ";"}));
  EXPECT_EQ(Journal().size(), 2u);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(editor->Changed);
  EXPECT_TRUE(editor->actInc->isEnabled());
  EXPECT_EQ(editor->txtMax->text().toStdString(), "2000");
  // The number after the last one issued, not the first value again.
  EXPECT_EQ(NextValue(*window, "S1.SQ"), "9");

  // Script output keeps the catalogue's first value (and names no schema).
  std::ostringstream script;
  TovObjectEditor::CreateScript<TfrmSeq>(*window, {"S1", "SQ", kSequenceKind, "", "", false}, script);
  EXPECT_EQ(script.str(),
            "CREATE SEQUENCE SQ\r\nINCREMENT BY 2\r\nSTART WITH 9\r\nMAXVALUE 2000\r\nMINVALUE 1\r\n"
            "CACHE 20, 0\r\nORDER\r\n;\r\n");
}

// A script written with the rows, as the script output writes it, starts
// at the next value the sequence would give, so the rows' numbers are not
// handed out again; any other script keeps the first value.
TEST_F(SequenceEditorTest, AScriptWithRowsStartsAtTheNextValue) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE SEQUENCE S1.SQ INCREMENT BY 2 START WITH 5 MAXVALUE 1000 MINVALUE 1");
  window->ExecSQL("CREATE SEQUENCE S1.UNUSED INCREMENT BY 2 START WITH 5 MAXVALUE 1000 MINVALUE 1");
  for (const char* given : {"5", "7", "9"}) ASSERT_EQ(NextValue(*window, "S1.SQ"), given);
  struct Case {
    const char* name;
    bool rows;
    bool runsAlone;
    const char* start;
  };
  const std::vector<Case> cases = {
      {"SQ", true, true, "11"},
      {"SQ", false, true, "5"},
      {"SQ", true, false, "5"},
      {"UNUSED", true, true, "5"},
  };
  ScriptOption.Schema = kSchemaAlways;
  std::string resumed;
  for (const Case& c : cases) {
    ScriptOption.Insert = c.rows;
    std::ostringstream script;
    GenerateDDL(*window, kSequenceKind, "S1", c.name, script, "", "", c.runsAlone);
    EXPECT_EQ(script.str(), "CREATE SEQUENCE S1." + std::string(c.name) + "\r\nINCREMENT BY 2\r\nSTART WITH " +
                                c.start + "\r\nMAXVALUE 1000\r\nMINVALUE 1\r\n;\r\n")
        << c.name << " rows " << c.rows << " alone " << c.runsAlone;
    if (c.rows && c.runsAlone && resumed.empty()) resumed = script.str();
  }
  EXPECT_EQ(Boxes(), Lines{});
  // Made again from that script, it goes on after the last number given.
  window->ExecSQL("DROP SEQUENCE S1.SQ");
  Lines lines;
  for (const QString& line : QString::fromStdString(resumed).split("\r\n")) lines.push_back(line.toStdString());
  window->ExecScript(lines, false);
  EXPECT_EQ(NextValue(*window, "S1.SQ"), "11");
}

TEST_F(SequenceEditorTest, ANewSequenceIsCreatedFromTheDefaultsAndItsSourcePageRunsWithoutADrop) {
  TfrmObject* window = Logon();
  TfrmSeq* editor = Open(*window, "");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "SEQUENCE - 新規");
  EXPECT_TRUE(editor->pnlCurrent->isHidden());
  EXPECT_TRUE(editor->btnInc->isHidden());
  EXPECT_FALSE(editor->actInc->isEnabled());
  EXPECT_FALSE(editor->pagObject->isTabVisible(editor->pagObject->indexOf(editor->tabGrant)));
  Edit(*editor->txtName, "NQ");
  Edit(*editor->txtCacheAlloc, "20");
  editor->chkCycle->click();
  EXPECT_EQ(PreviewedCompile(*editor),
            (Lines{"CREATE SEQUENCE S1.NQ", "INCREMENT BY 1", "START WITH 1", "MAXVALUE 999999999999999999",
                   "MINVALUE 1", "CYCLE", "CACHE 20, 0", ";"}));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(editor->IsNew);
  EXPECT_EQ(editor->windowTitle().toStdString(), "SEQUENCE - S1.NQ @ ORVTEST");
  EXPECT_EQ(Value(*window, "SELECT CYCLE_SPEC || CAST(CACHE_VAL AS VARCHAR(20)) || '/' || CAST(CACHE_MIN_VAL AS "
                           "VARCHAR(20)) FROM RDBII_SYSTEM.RDBII_SEQUENCE WHERE SEQUENCE_NAME = 'NQ'"),
            "Y20/0");

  // From the source page: the text alone, no DROP before it.
  TfrmSeq* source = editor;
  source->pagObject->setCurrentWidget(source->tabSource);
  EXPECT_EQ(source->txtSource->Lines().Get(0), "CREATE SEQUENCE S1.NQ");
  source->txtSource->Lines().SetTextStr("CREATE SEQUENCE S1.NQ2 START WITH 3\r\n;");
  symfoware::ClearStatementJournal();
  EXPECT_EQ(PreviewedCompile(*source), (Lines{"CREATE SEQUENCE S1.NQ2 START WITH 3", ";"}));
  EXPECT_EQ(Journal(), (Lines{"CREATE SEQUENCE S1.NQ2 START WITH 3"}));
  EXPECT_EQ(NextValue(*window, "S1.NQ2"), "3");
}

TEST_F(SequenceEditorTest, AnExhaustedSequenceChangedKeepsItsFirstValueAndExistsAfterwardsWithItsGrants) {
  TfrmObject* window = LogonWithGrantees();
  for (const bool autoCommit : {true, false}) {
    SCOPED_TRACE(autoCommit ? "AutoCommit on" : "AutoCommit off");
    AppOption.AutoCommit = true;
    const std::string name = autoCommit ? "EXA" : "EXB";
    MakeExhausted(*window, name);
    AppOption.AutoCommit = autoCommit;
    const Lines before = Catalogue(*window, name);
    ASSERT_EQ(before, (Lines{"1 1 3 1 NN", "ROLE R1 SELECT", "U2 SELECT"}));
    TfrmSeq* editor = Open(*window, name);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->pnlCurrent->text().toStdString(), "3");

    // A first value outside the range is refused before anything runs.
    Edit(*editor->txtLastNo, "4");
    env.Dialogs().messages.clear();
    symfoware::ClearStatementJournal();
    editor->actCompile->trigger();
    EXPECT_EQ(Boxes(), Lines{kStartOutOfRange});
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(Catalogue(*window, name), before);

    // Back at its first value, ORDER ticked: the first value stays, and why.
    Edit(*editor->txtLastNo, "1");
    editor->chkOrder->click();
    env.Dialogs().messages.clear();
    const Lines previewed = PreviewedCompile(*editor);
    EXPECT_EQ(Boxes(), Lines{kExhaustedStartKept});
    EXPECT_EQ(previewed, (Lines{"DROP SEQUENCE S1." + name, ";", "CREATE SEQUENCE S1." + name, "INCREMENT BY 1",
                                "START WITH 1", "MAXVALUE 3", "MINVALUE 1", "ORDER", ";",
                                "GRANT SELECT ON SEQUENCE S1." + name + " TO ROLE R1", ";",
                                "GRANT SELECT ON SEQUENCE S1." + name + " TO U2", ";"}));
    EXPECT_FALSE(editor->Changed);
    EXPECT_FALSE(editor->IsNew);
    AppOption.AutoCommit = true;
    EXPECT_EQ(Catalogue(*window, name), (Lines{"1 1 3 1 NY", "ROLE R1 SELECT", "U2 SELECT"}));
    editor->Discard();
  }
}

TEST_F(SequenceEditorTest, AFailedRecreateLeavesTheSequenceAndACorrectedCompileMakesIt) {
  TfrmObject* window = LogonWithGrantees();
  window->ExecSQL("CREATE SEQUENCE S1.SQ START WITH 5 MAXVALUE 100 MINVALUE 1");
  window->ExecSQL("GRANT SELECT ON SEQUENCE S1.SQ TO U2");
  const Lines before = Catalogue(*window, "SQ");
  ASSERT_EQ(before, (Lines{"5 1 100 1 NN", "U2 SELECT"}));
  TfrmSeq* editor = Open(*window, "SQ");
  ASSERT_NE(editor, nullptr);

  // The server refuses the CREATE: its DROP goes back with it.
  Edit(*editor->txtMax, "200");
  symfoware::ClearStatementJournal();
  symfoware::FailStatementsMatching("^CREATE SEQUENCE", "JYP9999E injected", 1);
  PreviewedCompile(*editor, true);
  symfoware::ClearStatementFailures();
  EXPECT_EQ(Journal(), (Lines{"DROP SEQUENCE S1.SQ",
                              "failed: CREATE SEQUENCE S1.SQ\r\nINCREMENT BY 1\r\nSTART WITH 5\r\nMAXVALUE 200\r\n"
                              "MINVALUE 1"}));
  EXPECT_EQ(Catalogue(*window, "SQ"), before);
  EXPECT_TRUE(editor->Changed);
  EXPECT_FALSE(editor->IsNew);

  // Compiled again, it is made with its grant.
  symfoware::ClearStatementJournal();
  PreviewedCompile(*editor);
  EXPECT_EQ(Journal().size(), 3u);
  EXPECT_EQ(Catalogue(*window, "SQ"), (Lines{"5 1 200 1 NN", "U2 SELECT"}));
  EXPECT_FALSE(editor->Changed);

  // Dropped elsewhere meanwhile: the DROP fails, the window turns new and
  // the next compile creates the sequence.
  window->ExecSQL("DROP SEQUENCE S1.SQ");
  Edit(*editor->txtMax, "300");
  symfoware::ClearStatementJournal();
  PreviewedCompile(*editor, true);
  EXPECT_EQ(Journal(), (Lines{"failed: DROP SEQUENCE S1.SQ"}));
  EXPECT_TRUE(editor->IsNew);
  EXPECT_EQ(editor->windowTitle().toStdString(), "SEQUENCE - 新規");
  EXPECT_TRUE(Catalogue(*window, "SQ").empty());
  symfoware::ClearStatementJournal();
  EXPECT_EQ(PreviewedCompile(*editor), (Lines{"CREATE SEQUENCE S1.SQ", "INCREMENT BY 1", "START WITH 5",
                                              "MAXVALUE 300", "MINVALUE 1", ";"}));
  EXPECT_FALSE(editor->IsNew);
  EXPECT_EQ(Catalogue(*window, "SQ"), (Lines{"5 1 300 1 NN"}));
}

}  // namespace
}  // namespace testing_objedit
